#pragma once
// The editor's open and save dialogs: each remembers its last folder under a key of its own, and
// images are chosen and written the same way everywhere.

#include "os/OS.Types.h"
#include "rtl/RTL.Forward.h"
#include "rtl/RTL.Types.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"

// "NewSkin" and the current project extension.
String NewSkinName();
// The folder of the open project's file, empty for a project never saved; the project manager
// keeps it. UI thread.
String ProjectFolder();
void SetProjectFolder(const String& Folder);
// On OK FileName becomes the chosen name; an open dialog accepts only an existing file. The dialog
// starts in FileName's folder when it names one, else in the folder last chosen under MRUKey, else
// in Folder (the project's folder when Folder is empty).
bool ExecuteFileDialog(const String& Filter, const String& MRUKey, bool Save, String& FileName, HWND Owner = nullptr,
                       const String& Folder = String());
bool OpenFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner = nullptr);
bool SaveFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner = nullptr,
                    const String& Folder = String());
bool SelectImageFile(String& FileName, HWND Owner = nullptr);
// The bytes of the image file FileName, in Data from its start, when a layered image loads them.
// Otherwise (no image of a known format, a damaged or unreadable file) the error dialog names the
// file and says why, the log keeps the details, and the result is False.
bool ReadImageFile(const String& FileName, TMemoryStream& Data);
// The layered image loads the chosen file. False when none was chosen, or when the file could not
// be loaded (reported as ReadImageFile does; the image is left as it was).
bool LoadImageFromFile(TZCLSkinImage* Image, HWND Owner = nullptr);
// In the format registered for the chosen name's extension, PNG when there is none.
bool SaveImageToFile(TZCLSkinImage* Image, HWND Owner = nullptr);
// The save itself, for callers that have the name already.
void SaveImageAs(TZCLSkinImage* Image, const String& FileName);
