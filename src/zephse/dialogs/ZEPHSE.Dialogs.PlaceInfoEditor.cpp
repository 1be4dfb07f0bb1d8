/*
 * Edits the anchors, margins, size and z-order of one control and shows the outcome in a small
 * preview. Execute has Load copy the control's state into the boxes and spins; Apply writes them
 * back on OK or on the Apply button, and Restore undoes applied changes when the dialog is
 * cancelled. Edits reach Changed, which refreshes the enabled states and the preview without
 * touching the control. FLoading silences these handlers while Load and Reset set values
 * themselves.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.PlaceInfoEditor.h"

#include "zse/controls/ZSE.Controls.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Menus.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Resources.h"

namespace {
// The side arrays here and in the form share the order left, top, right, bottom. So (i + 2) % 4 is
// the opposite side: 0 (left) gives 2 (right), 3 (bottom) gives 1 (top). Reordering one array
// breaks the others.
constexpr TAnchorKind Sides[4] = {akLeft, akTop, akRight, akBottom};
constexpr const Char* BoxNames[4] = {u"cbAnchorLeft", u"cbAnchorTop", u"cbAnchorRight", u"cbAnchorBottom"};
constexpr const Char* SpinNames[4] = {u"seAnchorLeft", u"seAnchorTop", u"seAnchorRight", u"seAnchorBottom"};
constexpr const Char* Captions[4] = {u"Left", u"Top", u"Right", u"Bottom"};

// Wide enough for four digits whole between the spin buttons.
constexpr Integer SpinWidth = 90;

TZCLSpinEdit* NewSpin(TZEPHSEPlaceInfoEditorForm* Form, StringView Name, Integer Left, Integer Top, Integer Max) {
  auto* spin = PlaceControl<TZCLSpinEdit>(Form, Form, Name, Left, Top, SpinWidth, 23);
  spin->GetOptionsValue()->SetMinValue(0);
  spin->GetOptionsValue()->SetMaxValue(Max);
  return spin;
}
}  // namespace

// Draws the container as a grey frame and the control as a white box in it. The brush is cleared
// for the frame and must be made solid again for the box. Without an Editor just the frame
// appears.
void TZEPHSEPlaceInfoPreview::Paint() {
  TCanvas* canvas = GetCanvas();
  TRect frame = GetClientRect();
  frame.Inflate(-2, -2);
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  canvas->GetPen()->SetColor(TColor(0x808080));
  canvas->Rectangle(frame);
  if (!Editor) return;
  const TRect r = Editor->PreviewRect();
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  canvas->GetBrush()->SetColor(clWhite);
  canvas->GetPen()->SetColor(TColor(0xC0C0C0));
  canvas->Rectangle(r);
}

TZEPHSEPlaceInfoEditorForm::TZEPHSEPlaceInfoEditorForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetUpDialog(this, u"ZEPHSEPlaceInfoEditorForm", u"Place Property", poMainFormCenter, 557, 399);
  // FSaved keeps the place info found by Load for Restore, FScratch serves the preview. The form
  // owns both and frees them in its destructor.
  FSaved = Create<TZSEPlaceInfo>();
  FScratch = Create<TZSEPlaceInfo>();
  FScratch->GetMargins()->SetValue(TRect(4, 4, 4, 4));
  FScratch->GetSize()->SetValue(TSize(50, 20));

  // The preview in the middle, an anchor box and its margin on each side of it.
  pbPreview = PlaceControl<TZEPHSEPlaceInfoPreview>(this, this, u"pbPreview", 200, 120, 150, 105);
  pbPreview->Editor = this;
  // Positions in the order of Sides; the margin spin goes 24 pixels below its box.
  const TPoint boxes[4] = {{16, 160}, {230, 40}, {370, 160}, {230, 240}};
  for (Integer i = 0; i < 4; ++i) {
    FBoxes[i] = PlaceControl<TZCLCheckBox>(this, this, BoxNames[i], boxes[i].X, boxes[i].Y, 100, 20);
    FBoxes[i]->SetCaption(Captions[i]);
    FBoxes[i]->OnClick = {this, &TZEPHSEPlaceInfoEditorForm::BoxClick};
    FMargins[i] = NewSpin(this, SpinNames[i], boxes[i].X, boxes[i].Y + 24, 8000);
    FMargins[i]->OnChange = {this, &TZEPHSEPlaceInfoEditorForm::Changed};
  }
  PlaceControl<TZCLLabel>(this, this, u"L2", 16, 300, 60, 16)->SetCaption(u"Size:");
  seWidth = NewSpin(this, u"seWidth", 80, 296, ZSEPlaceInfoMaxSize);
  seHeight = NewSpin(this, u"seHeight", 180, 296, ZSEPlaceInfoMaxSize);
  PlaceControl<TZCLLabel>(this, this, u"L3", 290, 300, 60, 16)->SetCaption(u"Z-order:");
  seZOrder = NewSpin(this, u"seZOrder", 356, 296, 3000);
  for (TZCLSpinEdit* spin : {seWidth, seHeight, seZOrder}) spin->OnChange = {this, &TZEPHSEPlaceInfoEditorForm::Changed};
  W1 = PlaceControl<TZCLValidationLabel>(this, this, u"W1", 16, 330, 520, 20);
  W1->SetCaption(u"The size of this control is fixed by its texture.");
  W1->SetVisible(false);

  btnReset = PlaceCaptioned<TZCLButton>(this, this, u"btnReset", 16, 366, 90, 25, u"Reset");
  btnReset->OnClick = {this, &TZEPHSEPlaceInfoEditorForm::btnResetClick};
  btnOk = PlaceDialogButton(this, this, u"btnOk", 267, 366, 90, 25, u"OK", mrOk);
  btnCancel = PlaceDialogButton(this, this, u"btnCancel", 363, 366, 90, 25, u"Cancel", mrCancel);
  btnApply = PlaceCaptioned<TZCLButton>(this, this, u"btnApply", 459, 366, 90, 25, u"Apply");
  btnApply->OnClick = {this, &TZEPHSEPlaceInfoEditorForm::btnApplyClick};

  auto* actions = Create<TActionList>(static_cast<TComponent*>(this));
  auto* acOK = Create<TAction>(static_cast<TComponent*>(this));
  acOK->SetName(u"acOK");
  // Ctrl+Enter confirms the dialog from any field, through acOKExecute.
  acOK->SetShortCut(ShortCut(VK_RETURN, scCtrl));
  acOK->SetActionList(actions);
  acOK->SetOnExecute({this, &TZEPHSEPlaceInfoEditorForm::acOKExecute});
}

TZEPHSEPlaceInfoEditorForm::~TZEPHSEPlaceInfoEditorForm() {
  Free(FScratch);
  Free(FSaved);
}

// A control without a parent is refused, because its place and z-order are relative to the parent.
// The first callback loads the form, the second applies or restores depending on how it was
// closed.
bool TZEPHSEPlaceInfoEditorForm::Execute(TZSEControl* Control, HWND OwnerWindow) {
  if (!Control || !Control->GetParent()) return false;
  return ExecuteDialog<TZEPHSEPlaceInfoEditorForm>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(), [&](TZEPHSEPlaceInfoEditorForm* form) { form->Load(Control); },
      [&](TZEPHSEPlaceInfoEditorForm* form, bool confirmed) {
        if (confirmed)
          form->Apply(Control);
        else
          form->Restore();
      });
}

// A spin without a value counts as 0.
Integer TZEPHSEPlaceInfoEditorForm::SpinValue(TZCLSpinEdit* Spin) {
  const Variant& v = Spin->GetValue();
  return v.IsNull() ? 0 : static_cast<Integer>(v);
}

void TZEPHSEPlaceInfoEditorForm::Load(TZSEControl* Control) {
  ++FLoading;
  FControl = Control;
  TZSETexture* skin = Control->GetSkin();
  // The size of a texture frame without DPI scaling: 150 pixels at 144 DPI become 100. An empty
  // skin gives 0 x 0, which Reset takes as "no natural size".
  FNaturalSize = skin->IsEmpty() ? TSize()
                                 : TSize(UnscaleByDPI(skin->GetFrameWidth(), Control->GetCurrentDpi()),
                                         UnscaleByDPI(skin->GetFrameHeight(), Control->GetCurrentDpi()));
  // Skin pixels throughout, as the place info stores them: the control is laid out at the
  // desktop's zoom.
  FContainer = TZSEPlaceHelper::SkinArea(Control);
  TZSEPlaceInfo* info = Control->GetPlaceInfo();
  const TAnchors anchors = info->GetAnchors();
  const TRect margins = info->GetMargins()->GetValue();
  const TRect place = TZSEPlaceHelper::SkinRect(Control);
  // The control's present distances from the sides. With the container's right edge at 300 and the
  // control's at 260, the right distance is 40.
  const Integer present[4] = {place.Left, place.Top, FContainer.Right - place.Right, FContainer.Bottom - place.Bottom};
  const Integer stored[4] = {margins.Left, margins.Top, margins.Right, margins.Bottom};
  for (Integer i = 0; i < 4; ++i) {
    const bool on = anchors.Contains(Sides[i]);
    const bool opposite = anchors.Contains(Sides[(i + 2) % 4]);
    FBoxes[i]->SetChecked(on);
    // A free side opposite an anchored one shows where the control stands now.
    FMargins[i]->SetValue(!on && opposite ? present[i] : stored[i]);
  }
  const TZSESizeLimits limits = Control->GetSizeLimits();
  // A width is fixed when there is a maximum and the minimum reaches it: 50 and 50 is fixed, while
  // a maximum of 0 means no limit.
  FCanWidth = !(limits.MaxWidth > 0 && limits.MinWidth >= limits.MaxWidth);
  FCanHeight = !(limits.MaxHeight > 0 && limits.MinHeight >= limits.MaxHeight);
  // Taken before anything can be applied, so Restore returns to the state from before the dialog,
  // however often Apply was pressed.
  FSaved->Assign(info);
  FSavedZOrder = Control->GetZOrder();
  seWidth->SetValue(place.Width());
  seHeight->SetValue(place.Height());
  IPtr<IZSEControlContainer> container;
  Supports(static_cast<TObject*>(Control->GetParent()), container);
  // The highest z-order is one less than the number of controls in the parent: five controls allow
  // 0 to 4. A parent that is not a container leaves just 0. The limit is set before the value, as
  // it replaces the one from the constructor.
  const Integer siblings = container ? static_cast<Integer>(container->GetControls().size()) : 1;
  seZOrder->GetOptionsValue()->SetMaxValue(std::max(0, siblings - 1));
  seZOrder->SetValue(FSavedZOrder);
  FApplied = false;
  FModified = false;
  --FLoading;
  // Called directly because Changed was silenced while the values went in.
  UpdateControls();
}

// Derives the enabled states from the boxes. Between two anchored sides the size follows from the
// margins, so its spin is disabled: 300 wide with margins 10 and 20 leaves 270.
void TZEPHSEPlaceInfoEditorForm::UpdateControls() {
  btnApply->SetEnabled(FModified);
  const bool left = FBoxes[0]->GetChecked(), top = FBoxes[1]->GetChecked();
  const bool right = FBoxes[2]->GetChecked(), bottom = FBoxes[3]->GetChecked();
  seWidth->SetEnabled(FCanWidth && !(left && right));
  seHeight->SetEnabled(FCanHeight && !(top && bottom));
  // The note needs both directions fixed; if one is fixed, its spin is merely disabled.
  W1->SetVisible(!FCanWidth && !FCanHeight);
  for (Integer i = 0; i < 4; ++i) {
    const bool on = FBoxes[i]->GetChecked(), opposite = FBoxes[(i + 2) % 4]->GetChecked();
    // A margin can be edited when its side is anchored or when both sides of the pair are free. It
    // is disabled when just the opposite side is anchored.
    FMargins[i]->SetEnabled(on || on == opposite);
  }
  pbPreview->Invalidate();
}

// Checking a side of a fixed direction unchecks the opposite one. Should that raise a click of its
// own, the box is then unchecked and the block is skipped, so the two cannot chase each other.
void TZEPHSEPlaceInfoEditorForm::BoxClick(TObject* Sender) {
  auto* box = static_cast<TZCLCheckBox*>(Sender);
  if (!FLoading && box->GetChecked()) {
    // A fixed size cannot stretch between opposite sides.
    if (!FCanHeight && box == FBoxes[1]) FBoxes[3]->SetChecked(false);
    if (!FCanHeight && box == FBoxes[3]) FBoxes[1]->SetChecked(false);
    if (!FCanWidth && box == FBoxes[0]) FBoxes[2]->SetChecked(false);
    if (!FCanWidth && box == FBoxes[2]) FBoxes[0]->SetChecked(false);
  }
  Changed(Sender);
}

// FModified governs the Apply button alone; OK applies the values whether or not it is set.
void TZEPHSEPlaceInfoEditorForm::Changed(TObject*) {
  if (FLoading) return;
  FModified = true;
  UpdateControls();
}

// Goes back to left and top anchors and, where the texture has a size and the direction is not
// fixed, to that size. Margins and z-order stay. The handlers are silenced meanwhile, so Changed
// is called once at the end.
void TZEPHSEPlaceInfoEditorForm::Reset() {
  ++FLoading;
  for (Integer i = 0; i < 4; ++i) FBoxes[i]->SetChecked(i < 2);
  if (FNaturalSize.cx != 0 || FNaturalSize.cy != 0) {
    if (FCanHeight) seHeight->SetValue(FNaturalSize.cy);
    if (FCanWidth) seWidth->SetValue(FNaturalSize.cx);
  }
  --FLoading;
  Changed(this);
}

void TZEPHSEPlaceInfoEditorForm::Apply(TZSEControl* Control) {
  Control->SetZOrder(SpinValue(seZOrder));
  TZSEPlaceInfo* info = Control->GetPlaceInfo();
  // Groups anchors, margins and size into one update, so that the control is not laid out from a
  // half-written mix of old and new values.
  info->BeginUpdate();
  TAnchors anchors;
  for (Integer i = 0; i < 4; ++i)
    if (FBoxes[i]->GetChecked()) anchors.Include(Sides[i]);
  info->SetAnchors(anchors);
  info->GetMargins()->SetValue(TRect(SpinValue(FMargins[0]), SpinValue(FMargins[1]), SpinValue(FMargins[2]),
                                     SpinValue(FMargins[3])));
  info->GetSize()->SetValue(TSize(SpinValue(seWidth), SpinValue(seHeight)));
  info->EndUpdate();
  FModified = false;
  UpdateControls();
}

// Without a press of Apply the control has not been changed, and there is nothing to put back.
void TZEPHSEPlaceInfoEditorForm::Restore() {
  if (!FApplied || !FControl) return;
  FControl->SetPlaceInfo(FSaved);
  FControl->SetZOrder(FSavedZOrder);
}

void TZEPHSEPlaceInfoEditorForm::btnApplyClick(TObject*) {
  Apply(FControl);
  FApplied = true;
}

void TZEPHSEPlaceInfoEditorForm::btnResetClick(TObject*) { Reset(); }
void TZEPHSEPlaceInfoEditorForm::acOKExecute(TObject*) { SetModalResult(mrOk); }

// Collects the same values as Apply, but in FScratch, so the preview follows unsaved edits while
// the control stays as it is.
TRect TZEPHSEPlaceInfoEditorForm::PreviewRect() {
  TAnchors anchors;
  for (Integer i = 0; i < 4; ++i)
    if (FBoxes[i]->GetChecked()) anchors.Include(Sides[i]);
  FScratch->SetAnchors(anchors);
  FScratch->GetSize()->SetValue(TSize(SpinValue(seWidth), SpinValue(seHeight)));
  FScratch->GetMargins()->SetValue(
      TRect(SpinValue(FMargins[0]), SpinValue(FMargins[1]), SpinValue(FMargins[2]), SpinValue(FMargins[3])));
  TZSESizeLimits limits;
  const TSize scratch = FScratch->GetSize()->GetValue();
  // A fixed direction is passed as equal minimum and maximum, the same form in which Load
  // recognizes it.
  if (!FCanWidth) limits.MinWidth = limits.MaxWidth = scratch.cx;
  if (!FCanHeight) limits.MinHeight = limits.MaxHeight = scratch.cy;
  // All values are unscaled skin pixels, hence 96 DPI.
  const TRect r = TZSEPlaceHelper::Place(FContainer, anchors, FScratch->GetMargins()->GetValue(), scratch, limits, 96);
  // At least 1, because an empty container would otherwise divide by zero.
  const Integer cw = std::max(1, FContainer.Width()), ch = std::max(1, FContainer.Height());
  const Integer pw = pbPreview->GetWidth(), ph = pbPreview->GetHeight();
  // Multiplies before dividing, since 40 / 300 would already be 0: with a preview 150 wide, 40 *
  // 150 / 300 gives 20. Width and height are scaled separately, so proportions may differ from the
  // real container.
  return TRect(r.Left * pw / cw, r.Top * ph / ch, r.Right * pw / cw, r.Bottom * ph / ch);
}

namespace detail {
void PlaceInfoEditorInit() { RegisterClasses({TZEPHSEPlaceInfoEditorForm::StaticClass()}); }
}  // namespace detail
