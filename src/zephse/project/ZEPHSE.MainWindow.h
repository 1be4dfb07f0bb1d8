#pragma once
// The editor's main window as its dialogs see it: the window they belong to, its caption and the
// texts of the language file's messages.

#include "os/OS.Types.h"
#include "rtl/RTL.Strings.h"

// The window the dialogs belong to, and its caption (the main form's).
HWND ZEPHSEMainWindow();
String ZEPHSEMainCaption();
// Message Number of the language file's section "MSG", else Default.
String ZEPHSEMessage(Integer Number, const String& Default);
