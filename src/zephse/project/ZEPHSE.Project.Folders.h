#pragma once
// A project as a folder of ordinary files (documents, PNG images with their sizing parameters
// beside them, fonts, language files, scripts, a preview picture and a notes file), written
// from and read into an in-memory skin.

#include "zcl/base/ZCL.Classes.h"
#include "zse/engine/ZSE.Skins.h"

class TZEPHSEExportHelper : public TObject {
  ZCL_CLASS(TZEPHSEExportHelper, TObject)
 public:
  // Folder ends with a path delimiter. A file whose name would leave the folder (a delimiter,
  // "." or "..") stops the export with the path error; files written so far stay.
  static void Export(TZSESkin* Skin, const String& Folder, bool ImagesAsPNG, const TZCLProgressEvent& Progress);
};

class TZEPHSEImportHelper : public TObject {
  ZCL_CLASS(TZEPHSEImportHelper, TObject)
 public:
  // Clears the skin and reads the folder; the version stays 0 without a "Schema.xml" whose
  // root holds a "skin" element.
  static void Import(TZSESkin* Skin, const String& Folder);
};
