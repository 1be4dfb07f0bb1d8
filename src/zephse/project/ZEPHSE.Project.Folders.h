#pragma once
// A project as a folder of ordinary files (documents, PNG images with their sizing parameters
// beside them, fonts, language files, scripts, a preview picture and a notes file), written
// from and read into an in-memory skin.

#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Skins.h"

// An image of the folder form with its sizing parameters published: the parameter document
// "<name>.xml" holds every published property as an attribute of its root element "image". The
// margins, content offsets and tiled areas are rectangle objects (filled from the image before
// saving, applied to it after loading), HitTestMask a Boolean over the mask mode.
class TZSESkinImageHelper : public TZCLSkinImage {
  ZCL_CLASS(TZSESkinImageHelper, TZCLSkinImage)
 public:
  TZSESkinImageHelper();
  ~TZSESkinImageHelper() override;
  static void DeclareProperties(TClassDeclaration<TZSESkinImageHelper>& D);

  TZCLRect* GetContentOffsetsRect() const { return FContentOffsets; }
  TZCLRect* GetMarginsRect() const { return FMargins; }
  // Left, top, right, bottom: the first section's start and size, the second's start and size.
  TZCLRect* GetTiledAreasRect() const { return FTiledAreas; }
  // The rectangle objects from the image, and back.
  void FillRects();
  void ApplyRects();
  // True exactly when the mask mode is not 0; True sets mode 1, False mode 0.
  bool GetHitTestMaskEnabled() const { return GetHitTestMask() != ihtmOpaque; }
  void SetHitTestMaskEnabled(bool Value) { SetHitTestMask(Value ? ihtmMask : ihtmOpaque); }

  void SaveParams(const String& FileName);
  // A document without that root changes nothing; a missing attribute leaves its value.
  void LoadParams(const String& FileName);

 private:
  // The enumerations go by their ordinals, as the folder form has always had them.
  Integer GetLayoutValue() const { return GetLayout(); }
  void SetLayoutValue(Integer Value);
  Integer GetHitTestMaskModeValue() const { return GetHitTestMask(); }
  void SetHitTestMaskModeValue(Integer Value);
  Integer GetStretchModeValue() const { return Integer(GetStretchMode()); }
  void SetStretchModeValue(Integer Value);
  Integer GetTiledAreasModeValue() const { return GetTiledAreasMode(); }
  void SetTiledAreasModeValue(Integer Value);
  Integer GetSizingModeValue() const { return GetSizingMode(); }
  void SetSizingModeValue(Integer Value);
  TZCLRect* FContentOffsets;  // owned
  TZCLRect* FMargins;         // owned
  TZCLRect* FTiledAreas;      // owned
};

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
