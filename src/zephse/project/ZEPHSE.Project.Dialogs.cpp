/*
 * Runs the file choosers for projects and images, and reads or writes the chosen image. Open and
 * save share ExecuteFileDialog, which picks the starting folder and changes the caller's name only
 * when the user accepts. Loading goes through ReadImageFile first, so an image is touched only
 * after the file has proved readable.
 */
#include "zephse/project/ZEPHSE.Project.Dialogs.h"

#include "os/OS.Files.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"

namespace {

// The starting folder for choosers whose caller passes none.
String GProjectFolder;

}  // namespace

String NewSkinName() { return u"NewSkin" + TZEPHSEProjectFormat::GetExtension(); }

String ProjectFolder() { return GProjectFolder; }

void SetProjectFolder(const String& Folder) { GProjectFolder = Folder; }

bool ExecuteFileDialog(const String& Filter, const String& MRUKey, bool Save, String& FileName, HWND Owner,
                       const String& Folder) {
  TObjectHolder<TZCLFileDialog> dialog(Create<TZCLFileDialog>(nullptr));
  bool result = false;
  // Only opening demands an existing file; a save may name a new one.
  if (!Save) dialog->SetOptions(dialog->GetOptions().Include(ofFileMustExist));
  dialog->SetFilter(Filter);
  dialog->SetFileName(FileName);
  dialog->SetMRUId(MRUKey);
  // A key that remembers no folder yet starts where the user's files are, not wherever the chooser
  // would (the home folder).
  if (zcFileDialogFolderOf(FileName).empty() && dialog->GetInitialDir().empty())
    dialog->SetInitialDir(Folder.empty() ? ProjectFolder() : Folder);
  result = dialog->Execute(Save, Owner);
  if (result) FileName = dialog->GetFileName();
  return result;
}

bool OpenFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner) {
  return ExecuteFileDialog(Filter, MRUKey, false, FileName, Owner);
}

bool SaveFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner, const String& Folder) {
  return ExecuteFileDialog(Filter, MRUKey, true, FileName, Owner, Folder);
}

bool SelectImageFile(String& FileName, HWND Owner) {
  // The chooser starts without a name, so what the caller passes in is not shown. It is
  // overwritten only on success.
  String name;
  if (!OpenFileDialog(u"All Textures (*.bmp;*.png;*.jpg;*.gif)|*.bmp;*.png;*.jpg;*.gif;", u"SelectImage", name,
                      Owner))
    return false;
  FileName = name;
  return true;
}

// Loads the whole file and decodes it once as a trial. True leaves Data at position 0, ready for
// the real load. False means the failure has been logged and, if ZEPHSEShowErrorDialog is set,
// shown.
bool ReadImageFile(const String& FileName, TMemoryStream& Data) {
  try {
    Data.LoadFromFile(FileName);
    TObjectHolder<TZCLSkinImage> probe(Create<TZCLSkinImage>());
    probe->LoadFromStream(Data);
    if (probe->Empty()) {
      // Shorter than any header, the layered image reads nothing: the decoders say what it is.
      Data.SetPosition(0);
      TZCLImage picture;
      picture.LoadFromStream(Data);
    }
    Data.SetPosition(0);
    return true;
  } catch (const EAbort&) {
    // An abort is the silent exception, so it passes on without a log entry or a dialog.
    throw;
  } catch (const Exception& E) {
    // The user is told what the file is; the class and the stack are for the log.
    LogWriteException(DefaultLogFile(), u"ZEPHSE", E, FileName);
    if (ZEPHSEShowErrorDialog)
      ZEPHSEShowErrorDialog(Format(ZEPHSEMessage(76, u"Cannot load the image \"%s\"."), {FileName}) + u"\r\n" +
                            E.GetMessage());
  }
  return false;
}

bool LoadImageFromFile(TZCLSkinImage* Image, HWND Owner) {
  String name;
  TMemoryStream data;
  // The order keeps Image unchanged when the user cancels or the file cannot be decoded.
  if (!SelectImageFile(name, Owner) || !ReadImageFile(name, data)) return false;
  Image->LoadFromStream(data);
  return true;
}

void SaveImageAs(TZCLSkinImage* Image, const String& FileName) {
  TZCLImageFormatClass format = TZCLImageFormatRepository::FindByExtension(ExtractFileExt(FileName));
  // An unknown or absent extension is written as PNG under the name as given: "a.xyz" keeps its
  // name but holds PNG data.
  if (!format) format = TZCLImageFormatPNG::Class();
  Image->SaveToFile(FileName, format);
}

bool SaveImageToFile(TZCLSkinImage* Image, HWND Owner) {
  String name;
  // Uses the same key as SelectImageFile, so opening and saving images share what the chooser
  // remembers.
  if (!SaveFileDialog(u"Portable Network Graphics (*.png)|*.png;|Bitmaps (*.bmp;)|*.bmp;", u"SelectImage", name, Owner))
    return false;
  SaveImageAs(Image, name);
  return true;
}
