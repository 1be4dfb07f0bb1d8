#pragma once
// The editor's data module: its image lists (one per DPI step, light and dark, each decoded from
// its bitmap where first used), its own style resources in a light and a dark collection behind
// one switching collection, the customizable desktop colours with their defaults, and the hatch
// that paints colour swatches. The application creates it before the main window; forms find its
// components by name ("dmSkinEditorData.<name>"). UI thread.

#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Forward.h"

// Indexes of the colour resources in both collections.
inline constexpr Integer SkinEditorColorMagnifierGridline = 12;
inline constexpr Integer SkinEditorColorDesktopBackground = 13;
inline constexpr Integer SkinEditorColorDesktopGuidelines = 14;
inline constexpr Integer SkinEditorColorTextureBackground = 15;

class TdmSkinEditorData : public TDataModule, public IZCLApplicationListener {
  ZCL_CLASS(TdmSkinEditorData, TDataModule)
  RTL_INTERFACES(TDataModule, IZCLApplicationListener)
 public:
  explicit TdmSkinEditorData(TComponent* AOwner);
  ~TdmSkinEditorData() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Mode 0 light, 1 dark.
  TZCLResourceColor* GetColorResource(Integer Mode, Integer Index) const;
  TAlphaColor GetColor(Integer Mode, Integer Index) const;
  void SetColor(Integer Mode, Integer Index, TAlphaColor Value);
  // The stored value of a custom colour (slot 0 guidelines, 1 desktop, 2 magnifier gridline,
  // 3 texture background).
  TAlphaColor GetDefaultColor(Integer Mode, Integer Slot) const { return FDefaults[Mode][Slot]; }

  // The eight custom colours, as signed 32-bit decimal ARGB; a missing key keeps the default.
  void LoadColors(TZCLIniFile* Ini, const String& Section);
  void SaveColors(TZCLIniFile* Ini, const String& Section);

  // A swatch of Color over the hatch's checkerboard, so that transparency shows.
  void PaintColorSwatch(TCanvas* Canvas, const TRect& R, TAlphaColor Color);
  // A replacer for Form's image lists at its DPI and the current appearance (owned by the caller).
  TZCLImageListReplacer* CreateImageListReplacer(TComponent* Form);
  void SetDarkMode(bool Dark);

  TZCLResourceCollection* GetResourceCollection() const { return FCollection; }
  TZCLResourceCollection* GetResourceCollectionLight() const { return FLight; }
  TZCLResourceCollection* GetResourceCollectionDark() const { return FDark; }
  TZCLImageList* GetImageList(const String& Name) const;
  // The resource-state images (own value, reference) in the variant for Form's DPI and the
  // current appearance.
  TZCLImageList* GetResourceStateImages(TComponent* Form) const;
  TZCLStyleHatch* GetHatch() const { return FHatch; }

  // IZCLApplicationListener
  void Changed(Byte Changes) override;

 private:
  void CreateImageLists();
  void FillCollection(TZCLResourceCollection* Collection, bool Dark);
  TZCLResourceCollection* FCollection;
  TZCLResourceCollection* FLight;
  TZCLResourceCollection* FDark;
  TZCLStyleHatch* FHatch = nullptr;
  TAlphaColor FDefaults[2][4] = {};
  bool FListening = false;
};

// The module the application made; null before and after.
TdmSkinEditorData* dmSkinEditorData();

namespace detail {
void SkinEditorDataInit();
}  // namespace detail
