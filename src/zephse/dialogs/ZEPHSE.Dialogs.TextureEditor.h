#pragma once
// The texture editor: the modal dialog over one picture-like value of a skin (a skin texture, a
// repository texture or glyph, a skin image set or a bitmap). It edits a private copy through a
// value adapter, shows the image for the chosen DPI in the zoomable preview with draggable guides,
// and writes the copy back on Apply or OK; Cancel restores the value as it was on opening. Image
// sets are exported and imported as one PNG per DPI, named "<base>@<scale>x.png". UI thread.

#include <functional>

#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// Scaled file names. Parsing looks at the name after its folder: a "@" before the first "x", and
// between them a decimal number with "." or "," as separator; DPI = number x 96, rounded. False
// unless both are there and the DPI is above 0. Base is the folder and the part before "@".
bool ParseScaledFileName(const String& FileName, String& Base, Integer& DPI);
// The base (parsed, else the name without extension) + "@<DPI / 96 with two decimals>x" + the
// extension; the decimals always follow ".", whatever the locale.
String BuildScaledFileName(const String& FileName, Integer DPI);

class TZEPHSETextureEditorForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSETextureEditorForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSETextureEditorForm(TComponent* AOwner);
  ~TZEPHSETextureEditorForm() override;
  void BeforeDestruction() override;

  // EInvalidArgument before any dialog for a value of a class the adapters do not take. The
  // settings come from and go to Config (the editor's configuration file) when given.
  static bool Execute(TPersistent* Value, TZCLIniFile* Config = nullptr);
  // Takes the adapter (freed with the form).
  static bool Execute(TZEPHSETextureEditorValueAdapter* Adapter, TZCLIniFile* Config = nullptr);

  void Initialize(TZEPHSETextureEditorValueAdapter* Adapter);
  void LoadSettings(TZCLIniFile* Ini);
  void SaveSettings(TZCLIniFile* Ini);
  void Apply();

  // The image for exactly the chosen DPI; null when the set has none (image edits are off then).
  TZCLSkinImageSetItem* CurrentImage() const;
  TZCLSkinImageSet* CurrentImageSet() const;
  Integer GetCurrentDPI() const { return FDPI; }
  void SetCurrentDPI(Integer Value);
  bool GetModified() const { return FModified; }
  TZEPHSETextureEditorValueAdapter* GetAdapter() const { return FAdapter; }

  // Image edits all pass here: the texture takes its own copy of the images first.
  void ModifyImage(const std::function<void(TZCLSkinImage*)>& Proc);
  void ModifyTexture(const std::function<void(TZSETexture*)>& Proc);
  // Kept within the frame (Top, Left), then within what is left (Right, Bottom).
  void EditMargins(TRect Margins);
  void EditTiles(TZCLSkinImageTiledAreas Areas);
  void ExportAll(const String& FileName);
  void ImportAll(const String& FileName);
  // Loads a file into the current image, choosing frames for an image that was empty.
  void OpenFile(const String& FileName);

  // The controls, for the tests and the localization.
  TZEPHSESkinImagePreview* siPreview;
  TZCLComboBox* cbResources;
  TZCLGroupBox* gbResources;
  TZCLGroupBox* gbColoration;
  TZCLComboBox* ccbColor;
  TZCLComboBox* ccbColorationMode;
  TZCLGroupBox* gbHitTest;
  TZCLComboBox* cbbHitTestMode;
  TZCLLabel* L1;
  TZCLSpinEdit* seHitTestMask;
  TZCLGroupBox* gbMask;
  TZCLComboBox* ccbMaskMode;
  TZCLLabel* L2;
  TZCLSpinEdit* seMaskLayer;
  TZCLGroupBox* gbCover;
  TZCLLabel* L3;
  TZCLSpinEdit* seCoverLayer;
  TZCLCheckBox* cbAllowColoration;
  TZCLCheckBox* cbScalable;
  TZCLCheckBox* cbShowGrid;
  TZCLCheckBox* cbPreviewAllFrames;
  TZCLSpinEdit* seFrame;
  TZCLSpinEdit* seZoom;
  TZCLButton* btnCopyFrameToClipboard;
  TZCLButton* btnRecoverAlpha;
  TZCLPanel* pnlColor;
  TZCLComboBox* cbImageSet;
  TZCLButton* bOpen;
  TZCLButton* bSave;
  TZCLButton* bCopy;
  TZCLButton* bPaste;
  TZCLButton* btnClear;
  TZCLGroupBox* gbFrames;
  TZCLComboBox* cbFrameLayout;
  TZCLLabel* lbFrameCount;
  TZCLSpinEdit* seFramesTotal;
  TZCLGroupBox* gbSizingParams;
  TZCLLabel* lbStretchMode;
  TZCLComboBox* cbStretchMode;
  TZCLLabel* lbSizeMode;
  TZCLComboBox* cbSizeMode;
  TZCLPanel* pMargins;
  TZCLSpinEdit* seMargineTop;
  TZCLSpinEdit* seMargineLeft;
  TZCLSpinEdit* seMargineRight;
  TZCLSpinEdit* seMargineBottom;
  TZCLButton* btnReset2;
  TZCLPanel* pTilePoint;
  TZCLLabel* lbTileMode;
  TZCLComboBox* cbTileMode;
  TZCLLabel* lbTile1;
  TZCLSpinEdit* seTile1;
  TZCLSpinEdit* seTile1Width;
  TZCLLabel* lbTile2;
  TZCLSpinEdit* seTile2;
  TZCLSpinEdit* seTile2Width;
  TZCLButton* btnReset3;
  TZCLGroupBox* gbContentOffsets;
  TZCLSpinEdit* seContentOffsetTop;
  TZCLSpinEdit* seContentOffsetLeft;
  TZCLSpinEdit* seContentOffsetRight;
  TZCLSpinEdit* seContentOffsetBottom;
  TZCLButton* btnReset1;
  TZCLButton* btnOk;
  TZCLButton* btnCancel;
  TZCLButton* btnApply;
  TActionList* FActions;
  TAction* acOpen;
  TAction* acSave;
  TAction* acCopy;
  TAction* acPaste;

 protected:
  void LocalizeForm() override;

 private:
  void CreateControls();
  // Proc's changes of the working texture reach the controls once, at the end.
  void UpdateTexture(const std::function<void()>& Proc);
  // ModifyImage over the whole set: adding, deleting or loading images of other densities.
  void ModifyImageSet(const std::function<void(TZCLSkinImageSet*)>& Proc);
  void AdapterChanged(TObject* Sender);
  void LoadControls();
  // Also the form's own idle update of its controls' actions.
  void UpdateActions() override;
  void FillImageSetCombo();
  // The colour picker over Color; true when the user confirmed.
  bool PickColor(TAlphaColor& Color);
  bool Loading() const { return FLoading > 0; }

  // Handlers.
  void OpenExecute(TObject* Sender);
  void SaveExecute(TObject* Sender);
  void CopyExecute(TObject* Sender);
  void PasteExecute(TObject* Sender);
  void ImportAllClick(TObject* Sender);
  void ExportAllClick(TObject* Sender);
  void ClearClick(TObject* Sender);
  void RecoverAlphaClick(TObject* Sender);
  void CopyFrameClick(TObject* Sender);
  void FrameLayoutChange(TObject* Sender);
  void ConvertLayoutClick(TObject* Sender);
  void FramesTotalChange(TObject* Sender);
  void StretchModeChange(TObject* Sender);
  void SizeModeChange(TObject* Sender);
  void TileModeChange(TObject* Sender);
  void MarginsChange(TObject* Sender);
  void TilesChange(TObject* Sender);
  void ResetSizingClick(TObject* Sender);
  void ContentOffsetsChange(TObject* Sender);
  void ResetOffsetsClick(TObject* Sender);
  void AllowColorationClick(TObject* Sender);
  void ScalableClick(TObject* Sender);
  void ColorChange(TObject* Sender);
  void PickColorClick(TObject* Sender);
  void ColorationModeChange(TObject* Sender);
  void LayersChange(TObject* Sender);
  void ResourcesChange(TObject* Sender);
  void NewResourceClick(TObject* Sender);
  void ImageSetChange(TObject* Sender);
  void AddImageClick(TObject* Sender);
  void DeleteImageClick(TObject* Sender);
  void PreviewOptionsChange(TObject* Sender);
  void FrameChange(TObject* Sender);
  void ZoomChange(TObject* Sender);
  void BackgroundClick(TObject* Sender);
  void BackgroundPaint(TObject* Sender);
  void ApplyClick(TObject* Sender);
  void PreviewEditMargins(TObject* Sender, const TRect& Margins);
  void PreviewEditTiles(TObject* Sender, const TZCLSkinImageTiledAreas& Areas);
  void IndexDisplayText(TObject* Sender, const Variant& Value, String& Text);

  TZEPHSETextureEditorValueAdapter* FAdapter = nullptr;  // owned
  Integer FDPI = 96;
  Integer FLoading = 0;
  bool FModified = false;
  bool FApplied = false;
};

namespace detail {
void TextureEditorInit();
}  // namespace detail
