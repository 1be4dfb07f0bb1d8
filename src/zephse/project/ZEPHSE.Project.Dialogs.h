#pragma once
// The editor's open and save dialogs: each remembers its last folder under a key of its own, and
// images are chosen and written the same way everywhere.

#include "os/OS.Types.h"
#include "rtl/RTL.Types.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"

// "NewSkin" and the current project extension.
String NewSkinName();
// On OK FileName becomes the chosen name; an open dialog accepts only an existing file. The dialog
// starts in the folder last chosen under MRUKey.
bool ExecuteFileDialog(const String& Filter, const String& MRUKey, bool Save, String& FileName, HWND Owner = nullptr);
bool OpenFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner = nullptr);
bool SaveFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner = nullptr);
bool SelectImageFile(String& FileName, HWND Owner = nullptr);
// The layered image loads the chosen file.
bool LoadImageFromFile(TZCLSkinImage* Image, HWND Owner = nullptr);
// In the format registered for the chosen name's extension, PNG when there is none.
bool SaveImageToFile(TZCLSkinImage* Image, HWND Owner = nullptr);
// The save itself, for callers that have the name already.
void SaveImageAs(TZCLSkinImage* Image, const String& FileName);
