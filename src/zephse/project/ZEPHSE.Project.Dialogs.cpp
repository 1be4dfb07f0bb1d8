#include "zephse/project/ZEPHSE.Project.Dialogs.h"

#include "os/OS.Files.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/project/ZEPHSE.Project.Format.h"

String NewSkinName() { return u"NewSkin" + TZEPHSEProjectFormat::GetExtension(); }

bool ExecuteFileDialog(const String& Filter, const String& MRUKey, bool Save, String& FileName, HWND Owner) {
  TObjectHolder<TZCLFileDialog> dialog(Create<TZCLFileDialog>(nullptr));
  bool result = false;
  if (!Save) dialog->SetOptions(dialog->GetOptions().Include(ofFileMustExist));
  dialog->SetFilter(Filter);
  dialog->SetFileName(FileName);
  dialog->SetMRUId(MRUKey);
  result = dialog->Execute(Save, Owner);
  if (result) FileName = dialog->GetFileName();
  return result;
}

bool OpenFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner) {
  return ExecuteFileDialog(Filter, MRUKey, false, FileName, Owner);
}

bool SaveFileDialog(const String& Filter, const String& MRUKey, String& FileName, HWND Owner) {
  return ExecuteFileDialog(Filter, MRUKey, true, FileName, Owner);
}

bool SelectImageFile(String& FileName, HWND Owner) {
  String name;
  if (!OpenFileDialog(u"All Textures (*.bmp;*.png;*.jpg;*.gif)|*.bmp;*.png;*.jpg;*.gif;", u"SelectImage", name,
                      Owner))
    return false;
  FileName = name;
  return true;
}

bool LoadImageFromFile(TZCLSkinImage* Image, HWND Owner) {
  String name;
  if (!SelectImageFile(name, Owner)) return false;
  Image->LoadFromFile(name);
  return true;
}

void SaveImageAs(TZCLSkinImage* Image, const String& FileName) {
  TZCLImageFormatClass format = TZCLImageFormatRepository::FindByExtension(ExtractFileExt(FileName));
  if (!format) format = TZCLImageFormatPNG::Class();
  Image->SaveToFile(FileName, format);
}

bool SaveImageToFile(TZCLSkinImage* Image, HWND Owner) {
  String name;
  if (!SaveFileDialog(u"Portable Network Graphics (*.png)|*.png;|Bitmaps (*.bmp;)|*.bmp;", u"SelectImage", name, Owner))
    return false;
  SaveImageAs(Image, name);
  return true;
}
