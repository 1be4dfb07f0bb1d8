/*
 * Edits one texture value in a modal form. Execute wraps the value in an adapter, and the
 * texture's controls work on the adapter's working texture, so the value itself stays as it was
 * until Apply writes to it. Handlers read the controls and go through ModifyImage, ModifyImageSet
 * or ModifyTexture; the change notice then comes back through AdapterChanged to LoadControls,
 * which refills the form. FLoading is raised while code fills controls, so that their events are
 * not taken for edits. FDPI selects the image of the set that is shown and edited. Initialize has
 * to run first, since it supplies the adapter.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.SkinImagePreview.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zse/engine/ZSE.Resources.h"

// ---- scaled file names -------------------------------------------------------------------------

bool ParseScaledFileName(const String& FileName, String& Base, Integer& DPI) {
  const String name = zcExtractFileName(FileName);
  const size_t at = name.find(u'@');
  const size_t x = name.find(u'x');
  if (at == String::npos || x == String::npos || at > x) return false;
  // Digits with at most one separator, "." or ",": names exported under any locale read back.
  Int64 whole = 0, fraction = 0, scale = 1;
  // A separator without digits parses to nothing and is refused below, while ".5" passes with a
  // whole part of 0.
  bool separator = false, digits = false;
  for (size_t i = at + 1; i < x; ++i) {
    const Char c = name[i];
    if (c == u'.' || c == u',') {
      if (separator) return false;
      separator = true;
    } else if (c >= u'0' && c <= u'9') {
      digits = true;
      if (!separator) {
        whole = whole * 10 + (c - u'0');
        // The limit stops a long run of digits from overflowing, and keeps the product with 96
        // within an Integer.
        if (whole > 1000000) return false;
      } else if (scale < 1000000) {
        // Up to six decimals count. Further digits are still checked to be digits, but no longer
        // change the value.
        fraction = fraction * 10 + (c - u'0');
        scale *= 10;
      }
    } else {
      return false;
    }
  }
  if (!digits) return false;
  const double value = double(whole) + double(fraction) / double(scale);
  const Int64 dpi = std::llround(value * 96.0);
  // A factor of zero, or one that rounds down to zero, is no density. Base and DPI are written
  // only after this last check, so a failed call leaves both as the caller had them.
  if (dpi <= 0) return false;
  DPI = Integer(dpi);
  Base = zcExtractFilePath(FileName) + name.substr(0, at);
  return true;
}

// Turns a density into a name suffix with two decimals: 120 dpi is 125 hundredths and gives
// "@1.25x", 96 dpi gives "@1.00x". The extension of FileName is kept.
String BuildScaledFileName(const String& FileName, Integer DPI) {
  String base;
  Integer parsed = 0;
  // A scale suffix that the name already has is taken off first, so that exporting under such a
  // name does not add a second one.
  if (!ParseScaledFileName(FileName, base, parsed)) base = zcChangeFileExt(FileName, String());
  const Integer hundredths = MulDiv(DPI, 100, 96);
  return Format(u"%s@%d.%.2dx%s", {base, hundredths / 100, hundredths % 100, zcExtractFileExt(FileName)});
}

// ---- the form ----------------------------------------------------------------------------------

namespace {

// Serves both as the form's name and as the section its settings are kept in, so changing it loses
// the stored settings.
constexpr const Char* kSection = u"ZEPHSETextureEditorForm";
// Of the editor's action images: the horizontal frame layout; the vertical one follows.
constexpr Integer ConvertLayoutImage = 35;

// The class of the repository items the edited value can refer to: the class it resolves its ID
// by, so that a skin texture is offered the plain repository textures as well.
TZCLResourceClass LinkableClass(TZEPHSETextureEditorValueAdapter* Adapter) {
  auto* resource = dynamic_cast<TZCLResource*>(Adapter->GetValue());
  return resource ? resource->GetResourceClass() : nullptr;
}

// An emptied field holds a null Variant, which counts as 0 here instead of being converted.
Integer SpinValue(TZCLSpinEdit* Spin) {
  const Variant& v = Spin->GetValue();
  return v.IsNull() ? 0 : static_cast<Integer>(v);
}

// Creates a spin field with the wide default range 0 to 100000. Callers narrow the range where
// needed and attach OnChange afterwards, so the starting value set here reaches no handler.
TZCLSpinEdit* NewSpin(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top,
                      Integer Width = 56) {
  auto* spin = PlaceControl<TZCLSpinEdit>(Owner, Parent, Name, Left, Top, Width, 23);
  spin->GetOptionsValue()->SetMinValue(0);
  spin->GetOptionsValue()->SetMaxValue(100000);
  spin->SetValue(0);
  return spin;
}

// Creates a pick-only list. The handlers cast the item index straight to an enumeration, so the
// order of Items has to follow the enumeration's order, and a new entry has to go in at the
// matching place.
TZCLComboBox* NewList(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                      std::initializer_list<const Char*> Items) {
  auto* combo = PlaceControl<TZCLComboBox>(Owner, Parent, Name, Left, Top, Width, 23);
  combo->SetMode(cbmList);
  for (const Char* item : Items) combo->GetItems()->Add(item);
  return combo;
}

TZCLButton* NewButton(TComponent* Owner, TWinControl* Parent, StringView Name, StringView Caption, Integer Left,
                      Integer Top, Integer Width = 60) {
  auto* button = PlaceControl<TZCLButton>(Owner, Parent, Name, Left, Top, Width, 25);
  button->SetCaption(String(Caption));
  return button;
}

// All groups share the same left edge and width; callers choose only the top and the height. With
// CheckBox set, the group's own check box enables and disables the controls inside it.
TZCLGroupBox* NewGroup(TComponent* Owner, TWinControl* Parent, StringView Name, StringView Caption, Integer Top,
                       Integer Height, bool CheckBox) {
  auto* group = PlaceControl<TZCLGroupBox>(Owner, Parent, Name, 4, Top, 242, Height);
  group->SetCaption(String(Caption));
  if (CheckBox) {
    group->GetCheckBox()->SetVisible(true);
    group->GetCheckBox()->SetAction(cbaToggleChildrenEnableState);
  }
  return group;
}

// The third, grayed state stands for TZCLBoolean::Default, a value that is neither set nor
// cleared. CheckState is the exact reverse, so a value survives the way to the box and back.
void SetCheckState(TZCLCheckBox* Box, TZCLBoolean Value) {
  Box->SetState(Value == TZCLBoolean::True ? cbChecked : Value == TZCLBoolean::False ? cbUnchecked : cbGrayed);
}

TZCLBoolean CheckState(TZCLCheckBox* Box) {
  return Box->GetState() == cbChecked ? TZCLBoolean::True
         : Box->GetState() == cbUnchecked ? TZCLBoolean::False
                                          : TZCLBoolean::Default;
}

// The frames an image opened into an empty one gets: squares along its longer side.
void GuessFrames(TZCLSkinImage* Image) {
  const Integer w = Image->GetWidth(), h = Image->GetHeight();
  if (w <= 0 || h <= 0) {
    // An image without pixels gets a single frame, which also keeps the division below away from
    // zero.
    Image->SetFrameCount(1);
    return;
  }
  Image->SetLayout(h >= w ? ilVertical : ilHorizontal);
  // An image 16 wide and 64 high becomes 4 stacked frames. The division drops the remainder, so 10
  // by 25 gives 2, and a square image gives 1 frame in the vertical layout.
  Image->SetFrameCount(std::max(std::max(w, h) / std::min(w, h), 1));
}

}  // namespace

// Builds the form with its controls but without a value. The handlers that reach for FAdapter can
// work only after Initialize has supplied it.
TZEPHSETextureEditorForm::TZEPHSETextureEditorForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(kSection);
  SetCaption(u"Texture Property");
  SetBorderStyle(bsSizeable);
  SetPosition(poMainFormCenter);
  SetShowHint(true);
  SetClientWidth(1008);
  SetClientHeight(641);
  SetKeyPreview(true);
  CreateControls();
  // After the layout: a window without a frame grows to the minimum, and the anchored controls follow.
  GetConstraints()->SetMinWidth(1024);
  GetConstraints()->SetMinHeight(680);
}

TZEPHSETextureEditorForm::~TZEPHSETextureEditorForm() = default;

void TZEPHSETextureEditorForm::BeforeDestruction() {
  // The preview points at an image that belongs to the adapter's texture, so it has to let go of
  // it before the adapter is freed.
  if (siPreview) siPreview->SetImage(nullptr);
  // The adapter goes with the form; its listener first.
  if (FAdapter) FAdapter->OnChange = nullptr;
  Free(FAdapter);
  FAdapter = nullptr;
  inherited::BeforeDestruction();
}

// Builds the whole form in code. Range and starting value of a field are set before its handler is
// attached, and the actions come last because they are bound to buttons created further up.
void TZEPHSETextureEditorForm::CreateControls() {
  const TAnchors all{akLeft, akTop, akRight, akBottom};
  // Left column: the texture's own values.
  auto* pnlLeft = PlaceControl<TZCLPanel>(this, this, u"pnlLeft", 0, 0, 250, 600, TAnchors{akLeft, akTop, akBottom});
  gbResources = NewGroup(this, pnlLeft, u"gbResources", u"Resource", 4, 54, false);
  cbResources = PlaceControl<TZCLComboBox>(this, gbResources, u"cbResources", 8, 22, 226, 23);
  cbResources->SetMode(cbmList);
  cbResources->GetButtons()->Add(u"+")->OnClick = {this, &TZEPHSETextureEditorForm::NewResourceClick};
  cbResources->OnSelect = {this, &TZEPHSETextureEditorForm::ResourcesChange};
  gbColoration = NewGroup(this, pnlLeft, u"gbColoration", u"Coloration", 62, 84, true);
  gbColoration->OnCheckBoxStateChanged = {this, &TZEPHSETextureEditorForm::ColorChange};
  ccbColor = PlaceControl<TZCLComboBox>(this, gbColoration, u"ccbColor", 8, 22, 226, 23);
  ccbColor->SetMode(cbmList);
  ccbColor->GetButtons()->Add(u"...")->OnClick = {this, &TZEPHSETextureEditorForm::PickColorClick};
  ccbColor->OnSelect = {this, &TZEPHSETextureEditorForm::ColorChange};
  // The item index is cast to TZCLSkinImageColorationMode in ColorationModeChange.
  ccbColorationMode = NewList(this, gbColoration, u"ccbColorationMode", 8, 52, 226, {u"Tint", u"Hue", u"Coloration"});
  ccbColorationMode->OnSelect = {this, &TZEPHSETextureEditorForm::ColorationModeChange};
  gbHitTest = NewGroup(this, pnlLeft, u"gbHitTest", u"Hit Test", 150, 84, true);
  gbHitTest->OnCheckBoxStateChanged = {this, &TZEPHSETextureEditorForm::LayersChange};
  cbbHitTestMode = NewList(this, gbHitTest, u"cbbHitTestMode", 8, 22, 226, {u"Opaque", u"Mask", u"Transparent"});
  cbbHitTestMode->OnSelect = {this, &TZEPHSETextureEditorForm::LayersChange};
  L1 = PlaceCaptioned<TZCLLabel>(this, gbHitTest, u"L1", 8, 56, 100, 16, u"Frame:");
  seHitTestMask = NewSpin(this, gbHitTest, u"seHitTestMask", 120, 52);
  gbMask = NewGroup(this, pnlLeft, u"gbMask", u"Mask", 238, 84, true);
  gbMask->OnCheckBoxStateChanged = {this, &TZEPHSETextureEditorForm::LayersChange};
  ccbMaskMode = NewList(this, gbMask, u"ccbMaskMode", 8, 22, 226, {u"Apply to all", u"Apply to content"});
  ccbMaskMode->OnSelect = {this, &TZEPHSETextureEditorForm::LayersChange};
  L2 = PlaceCaptioned<TZCLLabel>(this, gbMask, u"L2", 8, 56, 100, 16, u"Frame:");
  seMaskLayer = NewSpin(this, gbMask, u"seMaskLayer", 120, 52);
  gbCover = NewGroup(this, pnlLeft, u"gbCover", u"Cover", 326, 54, true);
  gbCover->OnCheckBoxStateChanged = {this, &TZEPHSETextureEditorForm::LayersChange};
  L3 = PlaceCaptioned<TZCLLabel>(this, gbCover, u"L3", 8, 26, 100, 16, u"Frame:");
  seCoverLayer = NewSpin(this, gbCover, u"seCoverLayer", 120, 22);
  // These three fields show a frame number counted from 1, with 0 for no frame; the texture stores
  // the number minus 1. IndexDisplayText shows the 0 as a dash.
  for (TZCLSpinEdit* spin : {seHitTestMask, seMaskLayer, seCoverLayer}) {
    spin->SetOnGetDisplayText({this, &TZEPHSETextureEditorForm::IndexDisplayText});
    spin->OnChange = {this, &TZEPHSETextureEditorForm::LayersChange};
  }
  cbAllowColoration = PlaceControl<TZCLCheckBox>(this, pnlLeft, u"cbAllowColoration", 8, 552, 236, 19);
  // The grayed state has to be allowed, since it is how the box shows and sets the Default value.
  // The same goes for the Scalable box below.
  cbAllowColoration->SetAllowGrayed(true);
  cbAllowColoration->SetCaption(u"Allow coloration");
  cbAllowColoration->OnClick = {this, &TZEPHSETextureEditorForm::AllowColorationClick};
  cbScalable = PlaceControl<TZCLCheckBox>(this, pnlLeft, u"cbScalable", 8, 574, 236, 19);
  cbScalable->SetAllowGrayed(true);
  cbScalable->SetCaption(u"Scalable");
  cbScalable->OnClick = {this, &TZEPHSETextureEditorForm::ScalableClick};

  // Middle: the preview and its toolbar.
  auto* pnlPreview = PlaceControl<TZCLPanel>(this, this, u"pnlPreview", 250, 0, 508, 600, all);
  cbShowGrid = PlaceCaptioned<TZCLCheckBox>(this, pnlPreview, u"cbShowGrid", 4, 6, 90, 19, u"Show Grid");
  cbPreviewAllFrames = PlaceControl<TZCLCheckBox>(this, pnlPreview, u"cbPreviewAllFrames", 96, 6, 90, 19);
  cbPreviewAllFrames->SetCaption(u"All Frames");
  for (TZCLCheckBox* box : {cbShowGrid, cbPreviewAllFrames})
    box->OnClick = {this, &TZEPHSETextureEditorForm::PreviewOptionsChange};
  seFrame = NewSpin(this, pnlPreview, u"seFrame", 190, 4);
  seFrame->GetOptionsValue()->SetMinValue(1);
  // The upper limit is a placeholder; LoadControls raises it to the frame count of the image
  // shown.
  seFrame->GetOptionsValue()->SetMaxValue(1);
  seFrame->SetValue(1);
  seFrame->OnChange = {this, &TZEPHSETextureEditorForm::FrameChange};
  seZoom = NewSpin(this, pnlPreview, u"seZoom", 260, 4);
  seZoom->GetOptionsValue()->SetMinValue(1);
  // LoadSettings clamps the stored zoom to this same range of 1 to 10, so the two have to change
  // together.
  seZoom->GetOptionsValue()->SetMaxValue(10);
  seZoom->SetValue(1);
  seZoom->OnChange = {this, &TZEPHSETextureEditorForm::ZoomChange};
  btnCopyFrameToClipboard = NewButton(this, pnlPreview, u"btnCopyFrameToClipboard", u"Copy", 330, 3, 50);
  btnCopyFrameToClipboard->OnClick = {this, &TZEPHSETextureEditorForm::CopyFrameClick};
  btnRecoverAlpha = NewButton(this, pnlPreview, u"btnRecoverAlpha", u"Alpha", 384, 3, 50);
  btnRecoverAlpha->OnClick = {this, &TZEPHSETextureEditorForm::RecoverAlphaClick};
  pnlColor = PlaceControl<TZCLPanel>(this, pnlPreview, u"pnlColor", 440, 4, 60, 23);
  pnlColor->OnClick = {this, &TZEPHSETextureEditorForm::BackgroundClick};
  pnlColor->OnPaint = {this, &TZEPHSETextureEditorForm::BackgroundPaint};
  siPreview = PlaceControl<TZEPHSESkinImagePreview>(this, pnlPreview, u"siPreview", 4, 32, 500, 564, all);
  // The background is the editor's own colour, light or dark, when the data module is there.
  if (TdmSkinEditorData* data = dmSkinEditorData()) {
    siPreview->GetPreviewStyle()->SetCollection(data->GetResourceCollection());
    siPreview->GetPreviewStyle()->GetColorContent3()->SetID(u"ZEPHSE.CustomColors.TextureBackground");
  }
  siPreview->OnEditMargins = {this, &TZEPHSETextureEditorForm::PreviewEditMargins};
  siPreview->OnEditTilePoint = {this, &TZEPHSETextureEditorForm::PreviewEditTiles};

  // Right column: the images and their parameters.
  auto* pnlRight =
      PlaceControl<TZCLPanel>(this, this, u"pnlRight", 758, 0, 250, 600, TAnchors{akTop, akRight, akBottom});
  cbImageSet = PlaceControl<TZCLComboBox>(this, pnlRight, u"cbImageSet", 4, 4, 242, 23);
  cbImageSet->SetMode(cbmList);
  // The order of these two buttons matters: the image-set helper enables and disables them by
  // position, 0 for add and 1 for delete.
  cbImageSet->GetButtons()->Add(u"+")->OnClick = {this, &TZEPHSETextureEditorForm::AddImageClick};
  cbImageSet->GetButtons()->Add(u"-")->OnClick = {this, &TZEPHSETextureEditorForm::DeleteImageClick};
  cbImageSet->OnSelect = {this, &TZEPHSETextureEditorForm::ImageSetChange};
  bOpen = NewButton(this, pnlRight, u"bOpen", u"Open", 4, 32, 46);
  bSave = NewButton(this, pnlRight, u"bSave", u"Save", 52, 32, 46);
  bCopy = NewButton(this, pnlRight, u"bCopy", u"Copy", 100, 32, 46);
  bPaste = NewButton(this, pnlRight, u"bPaste", u"Paste", 148, 32, 46);
  btnClear = NewButton(this, pnlRight, u"btnClear", u"Clear", 196, 32, 50);
  btnClear->OnClick = {this, &TZEPHSETextureEditorForm::ClearClick};
  gbFrames = NewGroup(this, pnlRight, u"gbFrames", u"Frames", 62, 84, false);
  cbFrameLayout = NewList(this, gbFrames, u"cbFrameLayout", 8, 22, 226, {u"Horz", u"Vert"});
  TZCLEditButton* convert = cbFrameLayout->GetButtons()->Add(String());
  convert->SetImageIndex(ConvertLayoutImage);
  convert->OnClick = {this, &TZEPHSETextureEditorForm::ConvertLayoutClick};
  if (TdmSkinEditorData* data = dmSkinEditorData())
    cbFrameLayout->SetButtonsImages(data->GetImageList(u"ilActionImages"));
  cbFrameLayout->OnSelect = {this, &TZEPHSETextureEditorForm::FrameLayoutChange};
  lbFrameCount = PlaceCaptioned<TZCLLabel>(this, gbFrames, u"lbFrameCount", 8, 56, 100, 16, u"Count:");
  seFramesTotal = NewSpin(this, gbFrames, u"seFramesTotal", 120, 52);
  seFramesTotal->GetOptionsValue()->SetMinValue(1);
  seFramesTotal->OnChange = {this, &TZEPHSETextureEditorForm::FramesTotalChange};
  gbSizingParams = NewGroup(this, pnlRight, u"gbSizingParams", u"Sizing Params", 150, 250, false);
  lbStretchMode = PlaceCaptioned<TZCLLabel>(this, gbSizingParams, u"lbStretchMode", 8, 26, 60, 16, u"Method:");
  cbStretchMode = NewList(this, gbSizingParams, u"cbStretchMode", 70, 22, 164, {u"Stretch", u"Tile", u"Center"});
  cbStretchMode->OnSelect = {this, &TZEPHSETextureEditorForm::StretchModeChange};
  lbSizeMode = PlaceCaptioned<TZCLLabel>(this, gbSizingParams, u"lbSizeMode", 8, 54, 60, 16, u"Mode:");
  cbSizeMode = NewList(this, gbSizingParams, u"cbSizeMode", 70, 50, 164, {u"Margins", u"Tile Areas"});
  cbSizeMode->OnSelect = {this, &TZEPHSETextureEditorForm::SizeModeChange};
  // This panel and pTilePoint below take up the same place. LoadControls shows one of them,
  // depending on the image's sizing mode.
  pMargins = PlaceControl<TZCLPanel>(this, gbSizingParams, u"pMargins", 4, 78, 234, 160);
  seMargineTop = NewSpin(this, pMargins, u"seMargineTop", 88, 4);
  seMargineLeft = NewSpin(this, pMargins, u"seMargineLeft", 28, 32);
  seMargineRight = NewSpin(this, pMargins, u"seMargineRight", 148, 32);
  seMargineBottom = NewSpin(this, pMargins, u"seMargineBottom", 88, 60);
  for (TZCLSpinEdit* spin : {seMargineTop, seMargineLeft, seMargineRight, seMargineBottom})
    spin->OnChange = {this, &TZEPHSETextureEditorForm::MarginsChange};
  btnReset2 = NewButton(this, pMargins, u"btnReset2", u"Reset", 88, 92);
  // Both Reset buttons of the sizing group share one handler, which clears the margins and the
  // tiled areas together.
  btnReset2->OnClick = {this, &TZEPHSETextureEditorForm::ResetSizingClick};
  pTilePoint = PlaceControl<TZCLPanel>(this, gbSizingParams, u"pTilePoint", 4, 78, 234, 160);
  lbTileMode = PlaceCaptioned<TZCLLabel>(this, pTilePoint, u"lbTileMode", 4, 8, 60, 16, u"Size By:");
  cbTileMode = NewList(this, pTilePoint, u"cbTileMode", 66, 4, 164, {u"Horizontal", u"Vertical"});
  cbTileMode->OnSelect = {this, &TZEPHSETextureEditorForm::TileModeChange};
  lbTile1 = PlaceCaptioned<TZCLLabel>(this, pTilePoint, u"lbTile1", 4, 36, 60, 16, u"Section 1:");
  seTile1 = NewSpin(this, pTilePoint, u"seTile1", 66, 32);
  seTile1Width = NewSpin(this, pTilePoint, u"seTile1Width", 126, 32);
  lbTile2 = PlaceCaptioned<TZCLLabel>(this, pTilePoint, u"lbTile2", 4, 64, 60, 16, u"Section 2:");
  seTile2 = NewSpin(this, pTilePoint, u"seTile2", 66, 60);
  seTile2Width = NewSpin(this, pTilePoint, u"seTile2Width", 126, 60);
  for (TZCLSpinEdit* spin : {seTile1, seTile1Width, seTile2, seTile2Width})
    spin->OnChange = {this, &TZEPHSETextureEditorForm::TilesChange};
  btnReset3 = NewButton(this, pTilePoint, u"btnReset3", u"Reset", 66, 92);
  btnReset3->OnClick = {this, &TZEPHSETextureEditorForm::ResetSizingClick};
  gbContentOffsets = NewGroup(this, pnlRight, u"gbContentOffsets", u"Content Offsets", 404, 124, false);
  seContentOffsetTop = NewSpin(this, gbContentOffsets, u"seContentOffsetTop", 92, 20);
  seContentOffsetLeft = NewSpin(this, gbContentOffsets, u"seContentOffsetLeft", 32, 48);
  seContentOffsetRight = NewSpin(this, gbContentOffsets, u"seContentOffsetRight", 152, 48);
  seContentOffsetBottom = NewSpin(this, gbContentOffsets, u"seContentOffsetBottom", 92, 76);
  for (TZCLSpinEdit* spin : {seContentOffsetTop, seContentOffsetLeft, seContentOffsetRight, seContentOffsetBottom})
    spin->OnChange = {this, &TZEPHSETextureEditorForm::ContentOffsetsChange};
  btnReset1 = NewButton(this, gbContentOffsets, u"btnReset1", u"Reset", 8, 92);
  btnReset1->OnClick = {this, &TZEPHSETextureEditorForm::ResetOffsetsClick};

  // Footer.
  const TAnchors footer{akRight, akBottom};
  btnOk = PlaceDialogButton(this, this, u"btnOk", 714, 608, 90, 25, u"OK", mrOk, footer);
  btnCancel = PlaceDialogButton(this, this, u"btnCancel", 810, 608, 90, 25, u"Cancel", mrCancel, footer);
  btnApply = PlaceCaptioned<TZCLButton>(this, this, u"btnApply", 906, 608, 90, 25, u"Apply", footer);
  btnApply->OnClick = {this, &TZEPHSETextureEditorForm::ApplyClick};

  // Actions.
  FActions = Create<TActionList>(static_cast<TComponent*>(this));
  auto action = [this](StringView Name, StringView Caption, Word Key, TShortCut Modifiers,
                       void (TZEPHSETextureEditorForm::*Handler)(TObject*)) {
    // Buttons and menu items share these actions, so enabling or disabling an action in
    // UpdateActions acts on its button, its menu item and its shortcut at once.
    TAction* result = PlaceAction(this, FActions, Name, String(Caption), TNotifyEvent(this, Handler));
    result->SetShortCut(ShortCut(Key, Modifiers));
    return result;
  };
  acOpen = action(u"acOpen", u"Open", u'O', scCtrl, &TZEPHSETextureEditorForm::OpenExecute);
  acSave = action(u"acSave", u"Save", u'S', scCtrl, &TZEPHSETextureEditorForm::SaveExecute);
  acCopy = action(u"acCopy", u"Copy", u'C', scCtrl, &TZEPHSETextureEditorForm::CopyExecute);
  acPaste = action(u"acPaste", u"Paste", u'V', scCtrl, &TZEPHSETextureEditorForm::PasteExecute);
  // The two whole-set actions are not kept in fields, so UpdateActions does not switch them. Their
  // handlers cope by themselves with a missing image or set.
  TAction* importAll =
      action(u"acImportAll", u"Import all...", u'O', scCtrl | scAlt, &TZEPHSETextureEditorForm::ImportAllClick);
  TAction* exportAll =
      action(u"acExportAll", u"Export all...", u'S', scCtrl | scAlt, &TZEPHSETextureEditorForm::ExportAllClick);
  // The open and save buttons drop down the one-image and the whole-set commands.
  auto menu = [this](StringView Name, std::initializer_list<std::pair<const Char*, TAction*>> Items) {
    auto* result = Create<TPopupMenu>(static_cast<TComponent*>(this));
    result->SetName(String(Name));
    for (const auto& [name, command] : Items) PlaceMenuItem(this, result, name, command);
    // The first item is the command that the button itself runs, and it is marked as the default
    // to show that.
    result->GetItems()->GetItem(0)->SetDefault(true);
    return result;
  };
  bOpen->SetAction(acOpen);
  bOpen->SetKind(sbkDropDownButton);
  bOpen->SetDropDownMenu(menu(u"pmImport", {{u"miImport", acOpen}, {u"miImportAll", importAll}}));
  bSave->SetAction(acSave);
  bSave->SetKind(sbkDropDownButton);
  bSave->SetDropDownMenu(menu(u"pmExport", {{u"miExport", acSave}, {u"miExportAll", exportAll}}));
  bCopy->SetAction(acCopy);
  bPaste->SetAction(acPaste);
}

// Runs the inherited translation first and then sets the texts that come from other keys, so that
// these win. Buttons are reached by position, 0 being the only button that CreateControls gives
// each of the two combos.
void TZEPHSETextureEditorForm::LocalizeForm() {
  inherited::LocalizeForm();
  cbAllowColoration->SetCaption(ZEPHSEMessage(38, u"Allow coloration"));
  cbFrameLayout->GetButtons()->GetItem(0)->SetHint(GetLocalizedText(u"M1"));
  cbResources->GetButtons()->GetItem(0)->SetHint(ZEPHSEMessage(42, u"Create a new resource"));
  for (TZCLButton* button : {btnReset1, btnReset2, btnReset3}) button->SetHint(GetLocalizedText(u"M2"));
  for (TZCLLabel* label : {L1, L2, L3}) label->SetCaption(GetLocalizedText(u"M3"));
  lbStretchMode->SetCaption(LangGet(u"ZEPHSETextureEditorForm", u"lbStretchMode", u"Method:"));
  lbSizeMode->SetCaption(LangGet(u"ZEPHSETextureEditorForm", u"lbSizeMode", u"Mode:"));
  lbTileMode->SetCaption(LangGet(u"ZEPHSETextureEditorForm", u"lbTileMode", u"Size By:"));
  lbTile1->SetCaption(LangGet(u"ZEPHSETextureEditorForm", u"lbTile1", u"Section 1:"));
  lbTile2->SetCaption(LangGet(u"ZEPHSETextureEditorForm", u"lbTile2", u"Section 2:"));
}

// Picks the adapter by the class of the value and hands its ownership on to the other overload. A
// class without an adapter raises before a form is created.
bool TZEPHSETextureEditorForm::Execute(TPersistent* Value, TZCLIniFile* Config) {
  return Execute(TZEPHSETextureEditorValueAdapters::Create(Value), Config);
}

// Takes ownership of Adapter, runs the dialog and returns true for OK alone. After Apply followed
// by Cancel the result is false and the value is back to what it was on opening.
bool TZEPHSETextureEditorForm::Execute(TZEPHSETextureEditorValueAdapter* Adapter, TZCLIniFile* Config) {
  // Holds the adapter while the form is being created, so an exception from the form's constructor
  // does not leak it.
  TObjectHolder<TZEPHSETextureEditorValueAdapter> adapter(Adapter);
  TObjectHolder<TZEPHSETextureEditorForm> form(TCustomForm::CreateNew<TZEPHSETextureEditorForm>(nullptr));
  adapter.Release();  // the form takes it over
  bool confirmed = false;
  // Comes before LoadSettings, which already asks for the current image when it sets up the
  // preview.
  form->Initialize(Adapter);
  form->LoadSettings(Config);
  confirmed = form->ShowModal() == mrOk;
  if (confirmed)
    form->Apply();
  else if (form->FApplied)
    form->FAdapter->Cancel();  // the value is untouched unless something was applied
  form->SaveSettings(Config);
  return confirmed;
}

// Takes over the adapter and fits the form to it: the features decide which groups are visible,
// then the lists are filled and the values loaded.
void TZEPHSETextureEditorForm::Initialize(TZEPHSETextureEditorValueAdapter* Adapter) {
  FAdapter = Adapter;
  FAdapter->OnChange = {this, &TZEPHSETextureEditorForm::AdapterChanged};
  const TZEPHSETextureEditorFeatures features = FAdapter->GetFeatures();
  // A plain bitmap has no image set, so the choice of density and all that concerns frames is
  // hidden for it.
  const bool imageSet = features.Contains(tefImageSet);
  for (TControl* control : std::initializer_list<TControl*>{cbAllowColoration, cbImageSet, gbFrames,
                                                            cbPreviewAllFrames, seFrame})
    control->SetVisible(imageSet);
  gbSizingParams->SetVisible(features.Contains(tefSizing));
  gbMask->SetVisible(features.Contains(tefMask));
  gbCover->SetVisible(features.Contains(tefCover));
  gbHitTest->SetVisible(features.Contains(tefHitTest));
  gbContentOffsets->SetVisible(features.Contains(tefContentOffsets));
  cbScalable->SetVisible(features.Contains(tefScalable));
  gbColoration->SetVisible(features.Contains(tefColoration));
  gbResources->SetVisible(FAdapter->GetResourceClass() != nullptr);
  // Filling the lists must not run their OnSelect handlers, which would write a half-loaded form
  // back to the texture.
  ++FLoading;
  if (FAdapter->GetResourceClass()) TZEPHSEResourcesEditor::PopulateResources(cbResources, LinkableClass(FAdapter));
  TZEPHSEResourcesEditor::PopulateResources(ccbColor, TZCLResourceColor::StaticClass());
  --FLoading;
  // Set before the controls are loaded, so that the texture and CurrentImage work with the same
  // density from the start.
  FAdapter->GetTexture()->SetTargetDPI(FDPI);
  FillImageSetCombo();
  LoadControls();
  // LoadControls marks the form as modified, so the flag is cleared after it; otherwise Apply
  // would be enabled as soon as the form opens.
  FModified = false;
  UpdateActions();
}

// Restores the view options and the window position. Without a configuration the form keeps its
// built-in state.
void TZEPHSETextureEditorForm::LoadSettings(TZCLIniFile* Ini) {
  if (!Ini) return;
  cbShowGrid->SetChecked(Ini->ReadBool(kSection, u"PreviewShowGrid", true));
  cbPreviewAllFrames->SetChecked(Ini->ReadBool(kSection, u"PreviewShowAllFrames", false));
  // The stored number may have been edited by hand, so it is forced into the range of the zoom
  // field.
  seZoom->SetValue(std::clamp(Ini->ReadInteger(kSection, u"PreviewZoom", 1), 1, 10));
  // Pushes the restored options into the preview. LoadControls reads the check boxes back from
  // there, so without this call its next run would undo them.
  PreviewOptionsChange(nullptr);
  ZoomChange(nullptr);
  LoadPosition(Ini);
}

void TZEPHSETextureEditorForm::SaveSettings(TZCLIniFile* Ini) {
  if (!Ini) return;
  Ini->WriteBool(kSection, u"PreviewShowGrid", cbShowGrid->GetChecked());
  Ini->WriteBool(kSection, u"PreviewShowAllFrames", cbPreviewAllFrames->GetChecked());
  Ini->WriteInteger(kSection, u"PreviewZoom", SpinValue(seZoom));
  SavePosition(Ini);
}

// Writes the working texture to the edited value and leaves the form usable, for the Apply button
// as well as for OK.
void TZEPHSETextureEditorForm::Apply() {
  FAdapter->ApplyTo(FAdapter->GetValue());
  // From here on the value differs from its opening state, so a later Cancel has to write the
  // backup back.
  FApplied = true;
  FModified = false;
  UpdateActions();
}

TZCLSkinImageSet* TZEPHSETextureEditorForm::CurrentImageSet() const {
  return FAdapter ? FAdapter->GetTexture()->GetImageSet() : nullptr;
}

// Returns the image of exactly the current density, or null when the set has none. Fetch it again
// after an edit and do not keep the pointer: MakeUnique gives the texture images of its own, and
// the old pointer then refers to the former ones.
TZCLSkinImageSetItem* TZEPHSETextureEditorForm::CurrentImage() const {
  TZCLSkinImageSet* set = CurrentImageSet();
  return set ? set->FindByDPI(FDPI) : nullptr;
}

// Switches the form to another density. The field changes first, because filling the combo and
// loading the controls both look up the image through it.
void TZEPHSETextureEditorForm::SetCurrentDPI(Integer Value) {
  FDPI = Value;
  FAdapter->GetTexture()->SetTargetDPI(Value);
  FillImageSetCombo();
  LoadControls();
}

// Refills the form after a change of the working texture, which is how clamped or derived values
// get back into the fields. While the form is filling its own controls the notice is ignored.
void TZEPHSETextureEditorForm::AdapterChanged(TObject*) {
  if (!Loading()) LoadControls();
}

void TZEPHSETextureEditorForm::FillImageSetCombo() {
  ++FLoading;
  TZEPHSETextureEditorHelper::PopulateImageSetCombo(cbImageSet, CurrentImageSet());
  // Without an image of the current density the index is -1 and nothing is selected.
  cbImageSet->SetItemIndex(cbImageSet->IndexOfObject(CurrentImage()));
  --FLoading;
}

// Copies the whole state of the texture and the current image into the controls. It has to cope
// with a missing image, for which each image field gets a neutral value.
void TZEPHSETextureEditorForm::LoadControls() {
  ++FLoading;
  TZSETexture* texture = FAdapter->GetTexture();
  TZCLSkinImageSetItem* image = CurrentImage();
  const Integer frames = image ? std::max(image->GetFrameCount(), 1) : 1;
  // 1. Frames and the preview.
  const Integer longest = image ? (image->GetLayout() == ilVertical ? image->GetHeight() : image->GetWidth()) : 1;
  // A frame needs at least one pixel along the layout's direction, so a vertical image 64 pixels
  // high allows up to 64 frames. The limit is set before the value, so that the value is not
  // measured against the previous image's limit.
  seFramesTotal->GetOptionsValue()->SetMaxValue(std::max(longest, 1));
  seFramesTotal->SetValue(frames);
  for (TZCLSpinEdit* spin : {seFrame, seHitTestMask, seMaskLayer, seCoverLayer})
    spin->GetOptionsValue()->SetMaxValue(frames);
  // The preview holds the view options, and the boxes only repeat them.
  cbShowGrid->SetChecked(siPreview->GetShowGrid());
  cbPreviewAllFrames->SetChecked(siPreview->GetShowAllFrames());
  seFrame->SetEnabled(!siPreview->GetShowAllFrames() && frames > 1);
  // 2. Content offsets.
  const TRect offsets = image ? image->GetContentOffsets() : TRect();
  seContentOffsetLeft->SetValue(offsets.Left);
  seContentOffsetTop->SetValue(offsets.Top);
  seContentOffsetRight->SetValue(offsets.Right);
  seContentOffsetBottom->SetValue(offsets.Bottom);
  // 3. Layers.
  const TZSETextureAssignedValues assigned = texture->GetAssignedValues();
  gbColoration->GetCheckBox()->SetChecked(assigned.Contains(atavColor));
  // A colour of the texture's own has no repository item, so nothing is selected for it.
  ccbColor->SetItemIndex(ccbColor->IndexOf(texture->GetColorID()));
  ccbColorationMode->SetItemIndex(texture->GetColorMode());
  gbCover->GetCheckBox()->SetChecked(assigned.Contains(atavCover));
  // The stored index starts at 0 and uses -1 for none: index 2 shows as 3, and -1 becomes 0, shown
  // as a dash.
  seCoverLayer->SetValue(texture->GetCoverFrameIndex() + 1);
  gbMask->GetCheckBox()->SetChecked(assigned.Contains(atavMask));
  ccbMaskMode->SetItemIndex(texture->GetMaskMode());
  seMaskLayer->SetValue(texture->GetMaskFrameIndex() + 1);
  gbHitTest->GetCheckBox()->SetChecked(assigned.Contains(atavHitTest));
  seHitTestMask->SetValue(texture->GetHitTestMaskFrameIndex() + 1);
  const bool maskHit = assigned.Contains(atavHitTest) && texture->GetHitTestMode() == ihtmMask;
  // The frame number matters only when hit testing goes by a mask. This comes after the group's
  // check box is set, because that box enables all the controls in the group.
  seHitTestMask->SetEnabled(maskHit);
  L1->SetEnabled(maskHit);
  cbbHitTestMode->SetItemIndex(texture->GetHitTestMode());
  // 4. Frame layout.
  cbFrameLayout->SetItemIndex(image ? image->GetLayout() : 0);
  TZCLEditButton* convert = cbFrameLayout->GetButtons()->GetItem(0);
  convert->SetEnabled(TZEPHSETextureEditorHelper::CanConvertLayout(image));
  // The picture shows the layout the frames have now.
  convert->SetImageIndex(ConvertLayoutImage + (image ? Integer(image->GetLayout()) : 0));
  // 5. Three-state values.
  SetCheckState(cbAllowColoration, texture->GetAllowColoration());
  SetCheckState(cbScalable, texture->GetScalable());
  // 6. Sizing.
  const bool tiled = image && (image->GetSizingMode() == ismTiledAreas ||
                               (image->GetSizingMode() == ismDefault && !image->GetTiledAreas().IsEmpty()));
  // An image left at ismDefault counts as tiled when it has tiled areas, so the panel shows the
  // values that are really there.
  cbSizeMode->SetItemIndex(tiled ? 1 : 0);
  cbStretchMode->SetItemIndex(image ? Integer(image->GetStretchMode()) : 0);
  pTilePoint->SetVisible(tiled);
  pMargins->SetVisible(!tiled);
  cbTileMode->SetItemIndex(image ? image->GetTiledAreasMode() : 0);
  const TZCLSkinImageTiledAreas areas = image ? image->GetTiledAreas() : TZCLSkinImageTiledAreas();
  seTile1->SetValue(areas.Area1Start);
  seTile1Width->SetValue(areas.Area1Size);
  seTile2->SetValue(areas.Area2Start);
  seTile2Width->SetValue(areas.Area2Size);
  const TRect margins = image ? image->GetMargins() : TRect();
  seMargineLeft->SetValue(margins.Left);
  seMargineTop->SetValue(margins.Top);
  seMargineRight->SetValue(margins.Right);
  seMargineBottom->SetValue(margins.Bottom);
  // 7. The repository link.
  cbResources->SetItemIndex(cbResources->IndexOf(texture->GetID()));
  // A new repository item can be created only while the texture is not linked to one already.
  cbResources->GetButtons()->GetItem(0)->SetEnabled(texture->GetID().empty());
  // 8. The preview.
  siPreview->SetImage(image);
  siPreview->ResetView();
  // Without an image of exactly this DPI there is nothing to edit until one is added or chosen.
  for (TControl* control : std::initializer_list<TControl*>{gbFrames, gbSizingParams, gbContentOffsets,
                                                            btnClear, btnRecoverAlpha})
    control->SetEnabled(image != nullptr);
  --FLoading;
  // Every load counts as a change, because AdapterChanged arrives here after each edit. Initialize
  // clears the flag again for the first load.
  FModified = true;
  UpdateActions();
}

// Copying, saving and clearing need pixels, while opening and pasting need only an image to put
// them in, so an empty image can still be filled.
void TZEPHSETextureEditorForm::UpdateActions() {
  inherited::UpdateActions();
  TZCLSkinImageSetItem* image = CurrentImage();
  const bool data = image && !image->Empty();
  acCopy->SetEnabled(data);
  acSave->SetEnabled(data);
  // Narrows what LoadControls has set: that asks only for an image, this also for content. It
  // holds because LoadControls calls this method last.
  btnClear->SetEnabled(data);
  acOpen->SetEnabled(image != nullptr);
  acPaste->SetEnabled(image != nullptr);
  btnApply->SetEnabled(FModified);
}

// The way in for all edits of the current image. Proc receives the image after the texture has
// been given its own copy, so an edit here does not reach the repository item the texture was
// linked to.
void TZEPHSETextureEditorForm::ModifyImage(const std::function<void(TZCLSkinImage*)>& Proc) {
  // Checked before ModifyImageSet is entered, so that without an image to edit the texture does
  // not lose its repository link for nothing.
  if (Loading() || !CurrentImage()) return;
  ModifyImageSet([&](TZCLSkinImageSet*) {
    // Looked up a second time, because MakeUnique has run since the check above and the earlier
    // pointer may belong to the linked item.
    if (TZCLSkinImageSetItem* image = CurrentImage()) Proc(image);
  });
}

// Edits the set as a whole and cuts the repository link first. Use ModifyTexture for values of the
// texture itself, which leaves the link alone.
void TZEPHSETextureEditorForm::ModifyImageSet(const std::function<void(TZCLSkinImageSet*)>& Proc) {
  if (Loading()) return;
  TZSETexture* texture = FAdapter->GetTexture();
  UpdateTexture([&] {
    // The images become the texture's own: it no longer refers to a repository item. An own,
    // edited image lets the texture be coloured, as an overridden texture is by default.
    texture->MakeUnique();
    if (TZCLSkinImageSetItem* image = CurrentImage()) image->SetAllowColoration(true);
    ++FLoading;
    // Shows that the link is gone. The guard around it keeps ResourcesChange from treating the
    // cleared selection as a choice by the user.
    cbResources->SetItemIndex(-1);
    --FLoading;
    Proc(texture->GetImageSet());
  });
  // The combo keeps the images as its items' objects, so it has to be filled again once the set or
  // its images have been replaced.
  FillImageSetCombo();
}

// Bundles the steps of Proc between BeginUpdate and EndUpdate, so listeners do not see the texture
// half changed. An exception closes the update and goes on to the caller; nothing that Proc had
// already done is taken back here.
void TZEPHSETextureEditorForm::UpdateTexture(const std::function<void()>& Proc) {
  TZSETexture* texture = FAdapter->GetTexture();
  texture->BeginUpdate();
  try {
    Proc();
  } catch (...) {
    texture->EndUpdate();
    throw;
  }
  texture->EndUpdate();
}

// Changes values of the texture itself, such as colour, mask or cover, and keeps the link to the
// repository item. The bracket is on the adapter here, and the modified flag is set directly
// instead of being left to the change notice.
void TZEPHSETextureEditorForm::ModifyTexture(const std::function<void(TZSETexture*)>& Proc) {
  if (Loading()) return;
  FAdapter->BeginUpdate();
  try {
    Proc(FAdapter->GetTexture());
  } catch (...) {
    FAdapter->EndUpdate();
    throw;
  }
  FAdapter->EndUpdate();
  FillImageSetCombo();
  FModified = true;
  UpdateActions();
}

// Margins typed into the fields and margins dragged in the preview both pass through here, so the
// same limits hold for both.
void TZEPHSETextureEditorForm::EditMargins(TRect M) {
  TZCLSkinImage* image = CurrentImage();
  if (!image) return;
  const Integer w = image->FrameWidth(), h = image->FrameHeight();
  M.Top = std::clamp(M.Top, 0, h);
  M.Left = std::clamp(M.Left, 0, w);
  // Left and top win over right and bottom. In a frame 20 wide, a left margin of 15 and a right
  // one of 10 become 15 and 5, so opposite margins never overlap.
  M.Right = std::clamp(M.Right, 0, w - M.Left);
  M.Bottom = std::clamp(M.Bottom, 0, h - M.Top);
  ModifyImage([&](TZCLSkinImage* I) { I->SetMargins(M); });
}

void TZEPHSETextureEditorForm::EditTiles(TZCLSkinImageTiledAreas A) {
  TZCLSkinImage* image = CurrentImage();
  if (!image) return;
  const Integer e = image->GetTiledAreasMode() == tpmVertical ? image->GetHeight() : image->GetWidth();
  // Each limit builds on the value clamped before it, so the order of these four lines matters.
  // With an extent of 100, a first area at 30 of size 90 is cut to size 70; the second can then
  // start only at 100 and its size becomes 0. The areas thus stay in order and do not overlap.
  A.Area1Start = std::clamp(A.Area1Start, 0, e);
  A.Area1Size = std::clamp(A.Area1Size, 0, e - A.Area1Start);
  A.Area2Start = std::clamp(A.Area2Start, A.Area1Start + A.Area1Size, e);
  A.Area2Size = std::clamp(A.Area2Size, 0, e - A.Area2Start);
  ModifyImage([&](TZCLSkinImage* I) { I->SetTiledAreas(A); });
}

void TZEPHSETextureEditorForm::OpenFile(const String& FileName) {
  // Read before the image changes: a file that does not load leaves the texture as it was.
  TMemoryStream data;
  if (!CurrentImage() || !ReadImageFile(FileName, data)) return;
  TZCLSkinImageSet* set = CurrentImageSet();
  ModifyImage([&](TZCLSkinImage* I) {
    // Has to be read before loading, since afterwards the image is no longer empty.
    const bool wasEmpty = I->Empty();
    I->LoadFromStream(data);
    TZCLSkinImageSetItem* base = set && set->GetCount() > 0 ? set->GetItem(0) : nullptr;
    if (FDPI != 96 && base && base != I) {
      I->SetLayout(base->GetLayout());
      I->SetFrameCount(base->GetFrameCount());
    } else if (wasEmpty) {
      // Guessing is kept to an image that had no content, so that replacing a picture does not
      // throw away a frame count set by hand.
      GuessFrames(I);
    }
  });
}

// Writes one file per image, each with the scale of its density in the name. The format is PNG
// whatever extension FileName has.
void TZEPHSETextureEditorForm::ExportAll(const String& FileName) {
  TZCLSkinImageSet* set = CurrentImageSet();
  for (Integer i = 0; set && i < set->GetCount(); ++i) {
    TZCLSkinImageSetItem* image = set->GetItem(i);
    image->SaveToFile(BuildScaledFileName(FileName, image->GetDPI()), TZCLImageFormatPNG::Class());
  }
}

// Loads a whole family of files that differ in their scale suffix, found from any one of them. A
// name without a readable suffix is opened as a single image for the current density.
void TZEPHSETextureEditorForm::ImportAll(const String& FileName) {
  String base;
  Integer dpi = 0;
  if (!ParseScaledFileName(FileName, base, dpi)) {
    OpenFile(FileName);
    return;
  }
  // Every sibling whose base name (ignoring case) and extension match and whose suffix parses.
  // Names that differ only in case are different files here: of several for one density, the one
  // spelt as the chosen file wins, else the first by name, so another texture's never replaces it.
  const String ext = zcExtractFileExt(FileName);
  const String baseName = zcExtractFileName(base);
  std::map<Integer, std::pair<bool, String>> byDPI;  // dpi -> (spelt otherwise, name)
  zcEnumFiles(zcExtractFilePath(FileName), String(), zcfkFiles, [&](TZCLFindFileInfo* Info) {
    String otherBase;
    Integer otherDPI = 0;
    const String name = Info->GetFullFileName();
    const String otherExt = zcExtractFileExt(name);
    if (!SameText(otherExt, ext) || !ParseScaledFileName(name, otherBase, otherDPI)) return;
    const String otherName = zcExtractFileName(otherBase);
    if (!SameText(otherName, baseName)) return;
    // A density that the image set does not support is passed over, without giving up the other
    // files.
    if (otherDPI < ZCLSkinImageSetMinDPI || otherDPI > ZCLSkinImageSetMaxDPI) return;
    const std::pair<bool, String> candidate(otherName != baseName || otherExt != ext, name);
    auto [slot, added] = byDPI.emplace(otherDPI, candidate);
    if (!added && candidate < slot->second) slot->second = candidate;
  }, false);
  std::vector<std::pair<Integer, String>> files;
  // The map hands the files over by ascending density, one for each.
  for (const auto& [fileDPI, file] : byDPI) files.emplace_back(fileDPI, file.second);
  // All of them are read first: one that does not load leaves the set as it was.
  std::vector<std::unique_ptr<TMemoryStream>> data;
  for (const auto& file : files) {
    data.push_back(std::make_unique<TMemoryStream>());
    // Nothing has been changed up to this point, so the method can simply return.
    if (!ReadImageFile(file.second, *data.back())) return;
  }
  ModifyImageSet([&](TZCLSkinImageSet* set) {
    for (size_t i = 0; i < files.size(); ++i) {
      const Integer fileDPI = files[i].first;
      // Looked up in the set handed to this callback, which is the texture's own after MakeUnique.
      TZCLSkinImageSetItem* image = set->FindByDPI(fileDPI);
      if (!image) {
        // A new image takes the parameters of the one nearest to 96 dpi, sized to its density.
        TZCLSkinImageSetItem* nearest = set->GetItem(0);
        // The source was fetched before this call, because a new image close to 96 dpi can become
        // the set's first item and would then be its own source.
        image = set->Add(fileDPI);
        image->AssignParams(nearest);
        // AssignParams copies distances in the source's pixels, so offsets and margins are then
        // replaced by scaled ones: 4 pixels at 96 dpi become 6 at 144 dpi.
        image->SetContentOffsets(TZEPHSETextureEditorHelper::ScaleRect(nearest->GetContentOffsets(), fileDPI, nearest->GetDPI()));
        image->SetMargins(TZEPHSETextureEditorHelper::ScaleRect(nearest->GetMargins(), fileDPI, nearest->GetDPI()));
      }
      // An image that was there already gets new content here, but no parameters from another
      // image.
      image->LoadFromStream(*data[i]);
    }
  });
  // Brings the form up to date in any case, since the import may have added or filled the image of
  // the current density.
  LoadControls();
}

// ---- handlers ----------------------------------------------------------------------------------

void TZEPHSETextureEditorForm::OpenExecute(TObject*) {
  String name;
  if (CurrentImage() && SelectImageFile(name, GetHandle())) OpenFile(name);
}

void TZEPHSETextureEditorForm::SaveExecute(TObject*) {
  if (TZCLSkinImage* image = CurrentImage()) SaveImageToFile(image, GetHandle());
}

void TZEPHSETextureEditorForm::CopyExecute(TObject*) {
  if (TZCLSkinImage* image = CurrentImage(); image && !image->Empty())
    TZEPHSETextureEditorHelper::CopyToClipboard(image);
}

void TZEPHSETextureEditorForm::PasteExecute(TObject*) {
  ModifyImage([](TZCLSkinImage* I) { TZEPHSETextureEditorHelper::PasteFromClipboard(I); });
}

void TZEPHSETextureEditorForm::ImportAllClick(TObject*) {
  String name;
  if (CurrentImage() && SelectImageFile(name, GetHandle())) ImportAll(name);
}

void TZEPHSETextureEditorForm::ExportAllClick(TObject*) {
  String name = u"Texture.png";
  if (SaveFileDialog(u"PNG (*.png)|*.png", u"SelectImage", name, GetHandle())) ExportAll(name);
}

void TZEPHSETextureEditorForm::ClearClick(TObject*) {
  ModifyImage([](TZCLSkinImage* I) { I->Clear(); });
}

// Divides the colours of partly transparent pixels by their alpha, which turns premultiplied
// colours back into straight ones.
void TZEPHSETextureEditorForm::RecoverAlphaClick(TObject*) {
  ModifyImage([](TZCLSkinImage* I) {
    // The loop below writes to the pixel memory directly, so the image has to be in its unpacked
    // form before the pixels are fetched.
    I->CheckUnpacked();
    I->SetAlphaFormat(false);
    TZCLPixel32* p = I->GetPixels();
    for (Integer i = 0, n = I->GetWidth() * I->GetHeight(); p && i < n; ++i, ++p) {
      // With alpha 255 the division would change nothing, and with alpha 0 it would divide by
      // zero.
      if (p->A == 0 || p->A == 255) continue;
      // A red of 64 at alpha 128 becomes 64 * 255 / 128 = 127. A colour larger than its alpha
      // would go past 255, such as 200 at alpha 100, and is capped before it is cut to a byte.
      p->R = Byte(std::min(255, p->R * 255 / p->A));
      p->G = Byte(std::min(255, p->G * 255 / p->A));
      p->B = Byte(std::min(255, p->B * 255 / p->A));
    }
    // Writing through the pointer tells the image nothing, so the change has to be reported by
    // hand.
    I->Changed();
  });
}

void TZEPHSETextureEditorForm::CopyFrameClick(TObject*) { siPreview->CopyToClipboard(); }

// Changes only how the existing pixels are divided into frames. ConvertLayoutClick, in contrast,
// redraws the frames in the other arrangement.
void TZEPHSETextureEditorForm::FrameLayoutChange(TObject*) {
  const Integer index = std::max(cbFrameLayout->GetItemIndex(), 0);
  ModifyImage([index](TZCLSkinImage* I) { I->SetLayout(TZCLSkinImageLayout(index)); });
}

void TZEPHSETextureEditorForm::ConvertLayoutClick(TObject*) {
  ModifyImage([](TZCLSkinImage* I) { TZEPHSETextureEditorHelper::ConvertLayout(I); });
}

void TZEPHSETextureEditorForm::FramesTotalChange(TObject*) {
  // An emptied field reads as 0, but an image has at least one frame.
  const Integer count = std::max(SpinValue(seFramesTotal), 1);
  ModifyImage([count](TZCLSkinImage* I) { I->SetFrameCount(count); });
}

void TZEPHSETextureEditorForm::StretchModeChange(TObject*) {
  const Integer index = std::max(cbStretchMode->GetItemIndex(), 0);
  ModifyImage([index](TZCLSkinImage* I) { I->SetStretchMode(TZCLStretchMode(index)); });
}

void TZEPHSETextureEditorForm::SizeModeChange(TObject*) {
  const Integer index = std::max(cbSizeMode->GetItemIndex(), 0);
  // The list has no entry for ismDefault, so its indexes are shifted by one. Choosing an entry
  // therefore always sets an explicit mode.
  ModifyImage([index](TZCLSkinImage* I) { I->SetSizingMode(TZCLSkinImageSizingMode(index + 1)); });
}

void TZEPHSETextureEditorForm::TileModeChange(TObject*) {
  const Integer index = std::max(cbTileMode->GetItemIndex(), 0);
  ModifyImage([index](TZCLSkinImage* I) { I->SetTiledAreasMode(TZCLSkinImageTiledAreasMode(index)); });
}

// Passes all four fields on together, because the limit of one margin depends on the opposite one.
// Values that EditMargins cuts down come back into the fields through LoadControls.
void TZEPHSETextureEditorForm::MarginsChange(TObject*) {
  if (Loading()) return;
  EditMargins(TRect(SpinValue(seMargineLeft), SpinValue(seMargineTop), SpinValue(seMargineRight),
                    SpinValue(seMargineBottom)));
}

void TZEPHSETextureEditorForm::TilesChange(TObject*) {
  // LoadControls fills the four fields one after another; without this check the first would send
  // a mixture of old and new values.
  if (Loading()) return;
  EditTiles({SpinValue(seTile1), SpinValue(seTile1Width), SpinValue(seTile2), SpinValue(seTile2Width)});
}

// Clears margins and tiled areas whichever of the two panels is visible, as two separate edits.
void TZEPHSETextureEditorForm::ResetSizingClick(TObject*) {
  EditMargins(TRect());
  EditTiles({});
}

// Unlike margins, the offsets are not held within the frame here; only the range of the fields
// limits them.
void TZEPHSETextureEditorForm::ContentOffsetsChange(TObject*) {
  const TRect offsets(SpinValue(seContentOffsetLeft), SpinValue(seContentOffsetTop), SpinValue(seContentOffsetRight),
                      SpinValue(seContentOffsetBottom));
  ModifyImage([&](TZCLSkinImage* I) { I->SetContentOffsets(offsets); });
}

void TZEPHSETextureEditorForm::ResetOffsetsClick(TObject*) {
  ModifyImage([](TZCLSkinImage* I) { I->SetContentOffsets(TRect()); });
}

void TZEPHSETextureEditorForm::AllowColorationClick(TObject*) {
  const TZCLBoolean value = CheckState(cbAllowColoration);
  ModifyTexture([value](TZSETexture* T) { T->SetAllowColoration(value); });
}

void TZEPHSETextureEditorForm::ScalableClick(TObject*) {
  const TZCLBoolean value = CheckState(cbScalable);
  ModifyTexture([value](TZSETexture* T) { T->SetScalable(value); });
}

// Serves both the group's check box and the colour list. Unchecking takes the colour out of the
// assigned values and leaves the texture's other values alone.
void TZEPHSETextureEditorForm::ColorChange(TObject*) {
  const bool checked = gbColoration->GetCheckBox()->GetChecked();
  const String id = ccbColor->GetText();
  ModifyTexture([checked, &id](TZSETexture* T) {
    if (checked) {
      T->SetColorID(id);
    } else {
      TZSETextureAssignedValues values = T->GetAssignedValues();
      values.Exclude(atavColor);
      T->SetAssignedValues(values);
    }
  });
}

bool TZEPHSETextureEditorForm::PickColor(TAlphaColor& Color) {
  return TZEPHSEColorPickerForm::ExecuteForColor(GetHandle(), Color);
}

void TZEPHSETextureEditorForm::PickColorClick(TObject*) {
  TAlphaColor color = FAdapter->GetTexture()->GetColor();
  const TAlphaColor before = color;
  // Choosing the same colour again changes nothing, so a link to a colour item of the repository
  // is kept in that case.
  if (!PickColor(color) || color == before) return;
  ++FLoading;
  // The picked colour is no repository item. Clearing the selection under the guard keeps
  // ColorChange from running with an empty choice.
  ccbColor->SetItemIndex(-1);
  --FLoading;
  ModifyTexture([color](TZSETexture* T) {
    // The link to the repository colour goes first, then the texture gets the colour as its own.
    T->SetColorID(String());
    T->SetColor(color);
  });
}

void TZEPHSETextureEditorForm::ColorationModeChange(TObject*) {
  const Integer index = std::max(ccbColorationMode->GetItemIndex(), 0);
  ModifyTexture([index](TZSETexture* T) { T->SetColorMode(TZCLSkinImageColorationMode(index)); });
}

// Serves all the controls of the cover, mask and hit-test groups and writes the three groups
// together. The fields are read before the texture is touched.
void TZEPHSETextureEditorForm::LayersChange(TObject*) {
  if (Loading()) return;
  const bool cover = gbCover->GetCheckBox()->GetChecked();
  const bool mask = gbMask->GetCheckBox()->GetChecked();
  const bool hit = gbHitTest->GetCheckBox()->GetChecked();
  // Back from the numbers shown to stored indexes: 3 becomes frame index 2, and the dash, which is
  // 0, becomes -1 for no frame.
  const Integer coverIndex = SpinValue(seCoverLayer) - 1, maskIndex = SpinValue(seMaskLayer) - 1,
                hitIndex = SpinValue(seHitTestMask) - 1;
  const Integer maskMode = std::max(ccbMaskMode->GetItemIndex(), 0);
  const Integer hitMode = std::max(cbbHitTestMode->GetItemIndex(), 0);
  ModifyTexture([&](TZSETexture* T) {
    TZSETextureAssignedValues removed;
    if (cover)
      T->SetCoverFrameIndex(coverIndex);
    else
      removed.Include(atavCover);
    if (mask) {
      T->SetMaskFrameIndex(maskIndex);
      T->SetMaskMode(TZSETextureMaskMode(maskMode));
    } else {
      removed.Include(atavMask);
    }
    if (hit) {
      T->SetHitTestMode(TZCLSkinImageHitTestMode(hitMode));
      T->SetHitTestMaskFrameIndex(hitIndex);
    } else {
      removed.Include(atavHitTest);
    }
    // Read after the setters above, so that what they have assigned is part of the set, and only
    // the unchecked groups are taken out of it.
    TZSETextureAssignedValues values = T->GetAssignedValues();
    for (TZSETextureAssignedValue v : {atavCover, atavMask, atavHitTest})
      if (removed.Contains(v)) values.Exclude(v);
    T->SetAssignedValues(values);
  });
}

// Links the texture to the chosen repository item. Its images then come from that item, so the
// image list and all the fields are loaded again. The next edit of an image cuts the link through
// ModifyImageSet.
void TZEPHSETextureEditorForm::ResourcesChange(TObject*) {
  if (Loading()) return;
  const String id = cbResources->GetText();
  FAdapter->GetTexture()->SetID(id);
  FillImageSetCombo();
  LoadControls();
}

// Creates a repository item, fills it with the present state of the working texture and links the
// texture to it. The item is written at once and does not wait for OK.
void TZEPHSETextureEditorForm::NewResourceClick(TObject*) {
  TZCLResource* resource = nullptr;
  if (!TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialog(this, FAdapter->GetResourceClass(), resource) ||
      !resource)
    return;
  // The dialog was given the edited value's own class, because ApplyTo raises for an object of
  // another class. LinkableClass, used for the list below, can be a different one.
  FAdapter->ApplyTo(resource);
  ++FLoading;
  TZEPHSEResourcesEditor::PopulateResources(cbResources, LinkableClass(FAdapter));
  // Filling the colour list again drops its selection; LoadControls, reached through
  // ResourcesChange, restores it.
  TZEPHSEResourcesEditor::PopulateResources(ccbColor, TZCLResourceColor::StaticClass());
  --FLoading;
  cbResources->SetItemIndex(cbResources->IndexOfObject(resource));
  ResourcesChange(nullptr);
}

void TZEPHSETextureEditorForm::ImageSetChange(TObject*) {
  if (Loading()) return;
  if (auto* image = dynamic_cast<TZCLSkinImageSetItem*>(cbImageSet->GetSelectedObject()))
    SetCurrentDPI(image->GetDPI());
}

// Adds an image for a density the set does not have yet, on request filled with a scaled copy of
// the set's first image, and then switches the form to it.
void TZEPHSETextureEditorForm::AddImageClick(TObject*) {
  TZSEScaleFactor factor = sf100;
  bool scale = false;
  if (!TZEPHSETextureScaleFactorSelector::Execute(GetCaption(), CurrentImageSet(), factor, scale, GetHandle())) return;
  const Integer dpi = ScaleFactorToDPI(factor);
  ModifyImageSet([&](TZCLSkinImageSet* set) {
    TZCLSkinImageSetItem* image = set->Add(dpi);
    TZCLSkinImageSetItem* base = set->GetItem(0);
    // The first item is read after adding, so it can be the new image itself, which has nothing to
    // be scaled from. An empty base is passed over for the same reason.
    if (scale && base != image && !base->Empty()) TZEPHSETextureEditorHelper::AssignScaled(image, base);
  });
  SetCurrentDPI(dpi);
}

// The combo lists the images in the set's order, so its index serves as the set's index. One image
// has to remain for the selection below, which is why the delete button is enabled only while
// there is more than one.
void TZEPHSETextureEditorForm::DeleteImageClick(TObject*) {
  const Integer index = cbImageSet->GetItemIndex();
  if (index < 0) return;
  ModifyImageSet([&](TZCLSkinImageSet* set) { set->Delete(index); });
  // Fetched again, because the edit has made the images the texture's own.
  TZCLSkinImageSet* set = CurrentImageSet();
  // The image that moved up into the gap is shown next, or the new last one: deleting index 2 of
  // three images leaves two, and min(2, 1) selects index 1.
  SetCurrentDPI(set->GetItem(std::min(index, set->GetCount() - 1))->GetDPI());
}

// Changes the view alone: neither the texture nor the modified flag is touched. A single frame can
// be chosen only when not all are shown and there is more than one.
void TZEPHSETextureEditorForm::PreviewOptionsChange(TObject*) {
  siPreview->SetShowGrid(cbShowGrid->GetChecked());
  siPreview->SetShowAllFrames(cbPreviewAllFrames->GetChecked());
  TZCLSkinImage* image = CurrentImage();
  seFrame->SetEnabled(!cbPreviewAllFrames->GetChecked() && image && image->GetFrameCount() > 1);
}

// The field counts frames from 1, the preview from 0.
void TZEPHSETextureEditorForm::FrameChange(TObject*) { siPreview->SetFrameIndex(SpinValue(seFrame) - 1); }

void TZEPHSETextureEditorForm::ZoomChange(TObject*) { siPreview->SetZoomFactor(SpinValue(seZoom)); }

// Changes the backdrop of the preview, which is not part of the texture. With the data module
// present the colour is stored there, separately for dark mode (1) and light mode (0); otherwise
// it lives only in this preview's style.
void TZEPHSETextureEditorForm::BackgroundClick(TObject*) {
  TZCLResourceColor* background = siPreview->GetPreviewStyle()->GetColorContent3();
  TAlphaColor color = background->GetValue();
  if (!PickColor(color)) return;
  if (TdmSkinEditorData* data = dmSkinEditorData())
    data->SetColor(TZCLApplication::IsDarkMode() ? 1 : 0, SkinEditorColorTextureBackground, color);
  else
    background->SetValue(color);
  siPreview->Invalidate();
  // The small panel paints the same colour as the preview, so both have to be drawn again.
  pnlColor->Invalidate();
}

void TZEPHSETextureEditorForm::BackgroundPaint(TObject*) {
  const TAlphaColor color = siPreview->GetPreviewStyle()->GetColorContent3()->GetValue();
  if (TdmSkinEditorData* data = dmSkinEditorData())
    data->PaintColorSwatch(pnlColor->GetCanvas(), pnlColor->GetClientRect(), color);
  else
    FillRectAlpha(pnlColor->GetCanvas(), pnlColor->GetClientRect(), color);
}

void TZEPHSETextureEditorForm::ApplyClick(TObject*) {
  // The button goes grey: the keys would have no window to go to.
  if (GetActiveControl() == btnApply) SetActiveControl(btnOk);
  // Comes after the focus has moved, since the UpdateActions call inside it is what disables the
  // button.
  Apply();
}

void TZEPHSETextureEditorForm::PreviewEditMargins(TObject*, const TRect& Margins) { EditMargins(Margins); }

void TZEPHSETextureEditorForm::PreviewEditTiles(TObject*, const TZCLSkinImageTiledAreas& Areas) {
  EditTiles(Areas);
}

// Shows 0, which stands for no frame, as a dash. Any other number keeps the text it came with.
void TZEPHSETextureEditorForm::IndexDisplayText(TObject*, const Variant& Value, String& Text) {
  if (Value.IsNull() || static_cast<Integer>(Value) == 0) Text = u"-";
}

namespace detail {
void TextureEditorInit() { RegisterClasses({TZEPHSETextureEditorForm::StaticClass()}); }
}  // namespace detail
