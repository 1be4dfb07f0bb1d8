#pragma once
// The editor's main window as its dialogs see it: the window they belong to, its caption and the
// texts of the language file's messages.

#include "os/OS.Types.h"
#include "rtl/RTL.Strings.h"

// The window the dialogs belong to, and its caption (the main form's).
HWND ZEPHSEMainWindow();
String ZEPHSEMainCaption();
// Message Number of the language file's section "MSG", else Default. scripts/write-language-file.py
// reads Default at the call site: keep it a literal.
String ZEPHSEMessage(Integer Number, const String& Default);
// The 0-based Index-th "|"-separated part of message Number, else that part of Default.
String ZEPHSEMessagePart(Integer Number, Integer Index, const String& Default);
// Opens a file or address with the user's program. When that cannot start (a missing file, no
// opener program on the desktop), a message box owned by Owner says what failed: False then.
bool ZEPHSEOpenDocument(HWND Owner, const String& Target);
