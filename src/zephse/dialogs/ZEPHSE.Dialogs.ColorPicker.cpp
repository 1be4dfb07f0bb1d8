/*
 * Edits a colour resource through controls that follow each other, and keeps a clone from which a
 * cancelled session is undone. Load fills the controls, the handlers keep picker, palette, list
 * and slider in step, Apply writes their state to the resource, and Restore assigns the clone
 * back. The text of the resource list decides the meaning: an ID makes the colour a reference, an
 * empty text a fixed colour. FUpdating tells changes made by the code from those of the user, so
 * that showing a referenced colour does not drop the reference.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"

#include <cmath>

#include "rtl/RTL.Format.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ColorPalette.h"
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.MainWindow.h"

namespace {
constexpr Integer CreateResourceImage = 30;
constexpr const Char* DefaultOpacityCaption = u"Opacity: %d";

// Grey stands for the Default value; ValueOf is the inverse, so a state that is loaded and applied
// unchanged gives back the same value.
TCheckBoxState StateOf(TZCLBoolean Value) {
  return Value == TZCLBoolean::Default ? cbGrayed : Value == TZCLBoolean::True ? cbChecked : cbUnchecked;
}

TZCLBoolean ValueOf(TCheckBoxState State) {
  return State == cbGrayed ? TZCLBoolean::Default : State == cbChecked ? TZCLBoolean::True : TZCLBoolean::False;
}
}  // namespace

TZEPHSEColorPickerForm::TZEPHSEColorPickerForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHSEColorPickerForm");
  SetCaption(u"Color Picker");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(510);
  SetClientHeight(660);
  FOpacityCaption = DefaultOpacityCaption;

  GB1 = PlaceCaptioned<TZCLGroupBox>(this, this, u"GB1", 8, 4, 494, 96, u"Resource", TAnchors{akLeft, akTop, akRight});
  cbResources = PlaceControl<TZCLComboBox>(this, GB1, u"cbResources", 10, 24, 474, 23);
  cbResources->SetMode(cbmList);
  cbResources->OnCustomDrawItem = {this, &TZEPHSEColorPickerForm::cbResourcesDrawItem};
  cbResources->OnSelect = {this, &TZEPHSEColorPickerForm::cbResourcesSelect};
  TZCLEditButton* create = cbResources->GetButtons()->Add(String());
  create->SetImageIndex(CreateResourceImage);
  create->OnClick = {this, &TZEPHSEColorPickerForm::cbResourcesButtonClick};
  if (dmSkinEditorData()) cbResources->SetButtonsImages(dmSkinEditorData()->GetImageList(u"ilActionImages"));
  lbOpacity = PlaceControl<TZCLLabel>(this, GB1, u"lbOpacity", 10, 58, 120, 16);
  slOpacity = PlaceControl<TZCLSlider>(this, GB1, u"slOpacity", 140, 54, 344, 24);
  slOpacity->GetOptionsValue()->SetMax(255);
  slOpacity->GetOptionsValue()->SetDefault(255);
  slOpacity->GetOptions()->SetImmediateUpdate(true);
  slOpacity->SetPosition(255);
  // Hooked only after the range and starting position are set, so those calls cannot run the
  // handler, which uses controls that do not exist yet.
  slOpacity->OnChange = {this, &TZEPHSEColorPickerForm::slOpacityChange};

  pnlBackground = PlaceControl<TZCLPanel>(this, this, u"pnlBackground", 8, 106, 494, 482,
                                          TAnchors{akLeft, akTop, akRight, akBottom});
  ColorPicker = PlaceControl<TZCLColorPicker>(this, pnlBackground, u"ColorPicker", 0, 0, 494, 330);
  ColorPicker->SetBorders({});
  ColorPicker->SetOnColorChanged({this, &TZEPHSEColorPickerForm::ColorPickerColorChanged});
  ColorPalette = PlaceControl<TZCLColorPalette>(this, pnlBackground, u"ColorPalette", 0, 336, 494, 150);
  ColorPalette->GetOptionsView()->SetCellSize(24);
  ColorPalette->GetOptionsView()->SetStyleOfficeTintCount(4);
  ColorPalette->GetItems()->Add(0);
  ColorPalette->OnColorChanged = {this, &TZEPHSEColorPickerForm::ColorPaletteColorChanged};

  cbAllowColoration =
      PlaceControl<TZCLCheckBox>(this, this, u"cbAllowColoration", 8, 596, 494, 21, TAnchors{akLeft, akBottom});
  cbAllowColoration->SetCaption(u"Allow coloration");
  cbAllowColoration->SetAllowGrayed(true);
  cbAllowColoration->OnClick = {this, &TZEPHSEColorPickerForm::cbAllowColorationClick};

  btnApply = PlaceControl<TZCLButton>(this, this, u"btnApply", 220, 627, 90, 25, TAnchors{akRight, akBottom});
  btnApply->SetCaption(u"Apply");
  btnApply->OnClick = {this, &TZEPHSEColorPickerForm::btnApplyClick};
  btnCancel = PlaceControl<TZCLButton>(this, this, u"btnCancel", 316, 627, 90, 25, TAnchors{akRight, akBottom});
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnOK = PlaceDialogButton(this, this, u"btnOK", 412, 627, 90, 25, u"OK", mrOk, TAnchors{akRight, akBottom});

  UpdateOpacityLabel();
  TZEPHSEResourcesEditor::PopulateResources(cbResources, TZCLResourceColor::StaticClass());
  UpdateButtons();
}

TZEPHSEColorPickerForm::~TZEPHSEColorPickerForm() { Free(FSaved); }

bool TZEPHSEColorPickerForm::Execute(HWND OwnerWindow, TZCLResourceColor* Resource, bool Simple) {
  if (!Resource) return false;
  return ExecuteDialog<TZEPHSEColorPickerForm>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(), [&](TZEPHSEColorPickerForm* d) { d->Load(Resource, Simple); },
      [](TZEPHSEColorPickerForm* d, bool Confirmed) {
        // An ending without OK goes to Restore, which also takes back what the Apply button or the
        // simple mode wrote while the dialog was open.
        if (Confirmed)
          d->Apply();
        else
          d->Restore();
      });
}

void TZEPHSEColorPickerForm::LocalizeForm() {
  TZCLLocalizableForm::LocalizeForm();
  cbAllowColoration->SetCaption(ZEPHSEMessage(38, cbAllowColoration->GetCaption()));
  cbResources->GetButtons()->GetItem(0)->SetHint(ZEPHSEMessage(42, u"Create a new resource"));
  // The label's caption is a format; the label itself shows it filled in.
  const String format = GetLocalizedText(u"lbOpacity");
  // A translation must hold one integer placeholder, as the default does, because
  // UpdateOpacityLabel formats it with a single number.
  FOpacityCaption = format.empty() ? String(DefaultOpacityCaption) : format;
  UpdateOpacityLabel();
}

void TZEPHSEColorPickerForm::Load(TZCLResourceColor* Resource, bool Simple) {
  FResource = Resource;
  Free(FSaved);
  // The clone is taken before the controls are touched, since in simple mode a picker change
  // already writes to the resource. Freeing the previous clone lets Load run again without a leak.
  FSaved = static_cast<TZCLResourceColor*>(Resource->Clone());
  FSimple = Simple;
  const bool alpha = Resource->GetAllowAlpha();
  ColorPicker->GetOptions()->SetAllowEditAlpha(alpha);
  SetPickerColor(Resource->GetValue());
  slOpacity->SetPosition(Resource->GetOpacity());
  UpdateOpacityLabel();
  slOpacity->SetVisible(alpha);
  lbOpacity->SetVisible(alpha);
  cbAllowColoration->SetState(StateOf(Resource->GetAllowColoration()));
  FUpdating = true;
  cbResources->SetItemIndex(cbResources->GetItems()->IndexOf(Resource->GetID()));
  // An ID missing from the list selects no item, so its text is set directly. Apply reads the ID
  // from the text, and without this OK would turn the reference into a fixed colour.
  if (cbResources->GetText() != Resource->GetID()) cbResources->SetText(Resource->GetID());
  FUpdating = false;
  if (Simple) {
    cbAllowColoration->SetVisible(false);
    btnApply->SetVisible(false);
    GB1->SetVisible(false);
    const Integer shift = GB1->GetHeight();
    SetClientHeight(GetClientHeight() - shift);
    // The picker and palette take the group's place: anchored to both edges, the panel alone
    // would keep its top, leaving a band there, and lose the palette's lower rows at its bottom.
    const TRect r = pnlBackground->GetBoundsRect();
    // At the design size the group is 96 high: the client height falls from 660 to 564 and the
    // anchored panel from 482 to 386. Moving the top from 106 to 10 and adding 96 brings the panel
    // back to 482 with its bottom edge unmoved.
    pnlBackground->SetBounds(r.Left, r.Top - shift, r.Width(), r.Height() + shift);
  }
  // Handlers reached while the controls were being filled may have set the flag, but a freshly
  // loaded resource has no pending edits.
  FModified = false;
  UpdateButtons();
}

// Opacity belongs to references: with an ID the slider and its label are enabled and the create
// button is not, and for a fixed colour it is the reverse. Apply follows the same rule by writing
// 255 when the ID is empty.
void TZEPHSEColorPickerForm::UpdateButtons() {
  const bool referring = !cbResources->GetText().empty();
  if (cbResources->GetButtons()->GetCount() > 0) cbResources->GetButtons()->GetItem(0)->SetEnabled(!referring);
  slOpacity->SetEnabled(referring);
  lbOpacity->SetEnabled(referring);
  // A focused button that goes disabled would leave the keys (Escape, Enter) with nobody.
  if (!FModified && btnApply->Focused() && btnOK->CanFocus()) btnOK->SetFocus();
  btnApply->SetEnabled(FModified);
}

void TZEPHSEColorPickerForm::SetModified() {
  FModified = true;
  UpdateButtons();
}

// The old flag is saved and put back, not just cleared, so a call from inside another guarded
// section does not end that guard early.
void TZEPHSEColorPickerForm::SetPickerColor(TAlphaColor Color) {
  const bool updating = FUpdating;
  FUpdating = true;
  ColorPicker->SetColor(Color);
  FUpdating = updating;
}

TZCLResourceColor* TZEPHSEColorPickerForm::ReferredColor() {
  if (auto* chosen = dynamic_cast<TZCLResourceColor*>(cbResources->GetSelectedObject())) return chosen;
  // An ID the repository does not list may still resolve for the resource itself.
  if (cbResources->GetText().empty() || !FResource) return nullptr;
  return dynamic_cast<TZCLResourceColor*>(FResource->GetReference());
}

void TZEPHSEColorPickerForm::cbResourcesSelect(TObject*) {
  if (FUpdating) return;
  // The guarded setter matters here: a plain SetColor would reach ColorPickerColorChanged with
  // FUpdating false and clear the ID just chosen.
  if (TZCLResourceColor* color = ReferredColor()) SetPickerColor(color->GetValue());
  SetModified();
}

void TZEPHSEColorPickerForm::cbResourcesButtonClick(TObject*) {
  TZCLResourceCollectionItem* item = nullptr;
  if (!TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialogEx(this, TZCLResourceColor::StaticClass(), item)) return;
  auto* color = static_cast<TZCLResourceColor*>(item->GetItemResource());
  // The new resource starts with the colour and coloration on screen. The list is then rebuilt, so
  // the index is looked up afterwards, and the select handler is called directly to make the
  // dialog refer to the new item.
  color->SetAllowColoration(ValueOf(cbAllowColoration->GetState()));
  color->SetValue(ColorPicker->GetColor());
  TZEPHSEResourcesEditor::PopulateResources(cbResources, TZCLResourceColor::StaticClass());
  cbResources->SetItemIndex(cbResources->GetItems()->IndexOf(item->GetResourceID()));
  cbResourcesSelect(cbResources);
}

void TZEPHSEColorPickerForm::cbResourcesDrawItem(TObject*, TCanvas* Canvas, const TRect& R, Integer Index,
                                                 bool& Handled) {
  TZEPHSEResourcesEditor::DrawColorListItem(cbResources, Canvas, R, Index, Handled);
}

void TZEPHSEColorPickerForm::ColorPaletteColorChanged(TObject*) { ColorPicker->SetColor(ColorPalette->GetColor()); }

void TZEPHSEColorPickerForm::ColorPickerColorChanged(TObject*) {
  ColorPalette->SetColor(ColorPicker->GetColor());
  // An edit by the user makes the colour fixed, so the index and ID are cleared, under the guard
  // to keep cbResourcesSelect from acting. During SetPickerColor the flag is already set and the
  // reference survives.
  if (!FUpdating) {
    FUpdating = true;
    cbResources->SetItemIndex(-1);
    cbResources->SetText(String());
    FUpdating = false;
  }
  if (FSimple && FResource) {
    Apply();
    return;
  }
  SetModified();
}

// The percent sign is added after formatting, so the caption needs only the number placeholder:
// position 128 gives 50.2, rounds to 50 and shows "Opacity: 50%" with the default caption.
void TZEPHSEColorPickerForm::UpdateOpacityLabel() {
  const Integer percent = Integer(std::lround(slOpacity->GetPositionAsInteger() * 100.0 / 255.0));
  lbOpacity->SetCaption(Format(FOpacityCaption, {percent}) + u"%");
}

void TZEPHSEColorPickerForm::slOpacityChange(TObject*) {
  const Integer position = slOpacity->GetPositionAsInteger();
  UpdateOpacityLabel();
  if (TZCLResourceColor* color = ReferredColor()) {
    const TAlphaColor value = color->GetValue();
    // The table combines the referenced colour's own alpha, its top byte, with the slider
    // position, while the lower 24 bits stay. For 0x80FF0000 the row is 0x80 and FF0000 is kept.
    // Starting from the reference's value keeps repeated slider moves from adding up.
    const Byte alpha = TZCLColors::PremultiplyTable()[value >> 24][Byte(position)];
    SetPickerColor((value & 0x00FFFFFF) | (TAlphaColor(alpha) << 24));
  }
  SetModified();
}

void TZEPHSEColorPickerForm::cbAllowColorationClick(TObject*) { SetModified(); }

void TZEPHSEColorPickerForm::btnApplyClick(TObject*) { Apply(); }

void TZEPHSEColorPickerForm::Apply() {
  if (!FResource) return;
  // Set before the first write, so that Restore also takes back an Apply that failed halfway.
  FApplied = true;
  const String id = cbResources->GetText();
  FResource->BeginUpdate();
  try {
    if (!FSimple) FResource->SetAllowColoration(ValueOf(cbAllowColoration->GetState()));
    FResource->SetOpacity(id.empty() ? 255 : Byte(slOpacity->GetPositionAsInteger()));
    FResource->SetValue(ColorPicker->GetColor());
    FResource->SetID(id);
  } catch (...) {
    // Both paths end the update, so an exception from a setter cannot leave the BeginUpdate
    // unmatched.
    FResource->EndUpdate();
    throw;
  }
  FResource->EndUpdate();
  FModified = false;
  UpdateButtons();
}

void TZEPHSEColorPickerForm::Restore() {
  if (FApplied && FResource && FSaved) FResource->Assign(FSaved);
}

namespace detail {
void ColorPickerFormInit() { RegisterClasses({TZEPHSEColorPickerForm::StaticClass()}); }
}  // namespace detail

bool TZEPHSEColorPickerForm::ExecuteForColor(HWND OwnerWindow, TAlphaColor& Color) {
  // A temporary resource carries the plain colour through the simple dialog. Color itself is
  // assigned only on OK, so a cancelled pick leaves the caller's value alone; the holder frees the
  // resource on return.
  TObjectHolder<TZCLResourceColor> color(Create<TZCLResourceColor>(static_cast<TObject*>(nullptr)));
  bool picked = false;
  color->InitializeAsRef(String(), true);
  color->SetValue(Color);
  picked = Execute(OwnerWindow, color.Get(), true);
  if (picked) Color = color->GetValue();
  return picked;
}
