/*
 * Fills the dialog's controls from a skin form, lets the user change them, and writes them back
 * once the dialog is confirmed. Between Load and Apply the controls themselves hold the state, so
 * Cancel leaves the form as it was. cbMasterSelect and PinChanged keep the enabled state in step:
 * without a master there is no pin, and without a pin there are no indents to edit. The sides and
 * the indents are handled by position, so the order left, top, right, bottom has to match wherever
 * they are built, loaded or applied.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.PlacementEditor.h"

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"

namespace {
// A spin whose value is null counts as 0, so a cleared indent is applied as no indent.
Integer SpinInt(TZCLSpinEdit* Spin) {
  const Variant& v = Spin->GetValue();
  return v.IsNull() ? 0 : static_cast<Integer>(v);
}
}  // namespace

TZEPHSEPlacementEditorForm::TZEPHSEPlacementEditorForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetUpDialog(this, u"ZEPHSEPlacementEditorForm", u"Placement Property", poMainFormCenter, 333, 400);

  gbMaster = PlaceCaptioned<TZCLGroupBox>(this, this, u"gbMaster", 8, 8, 317, 60, u"Master form");
  cbMaster = PlaceControl<TZCLComboBox>(this, gbMaster, u"cbMaster", 8, 24, 297, 23);
  cbMaster->SetMode(cbmList);
  cbMaster->OnSelect = {this, &TZEPHSEPlacementEditorForm::cbMasterSelect};

  gbPinToMaster = PlaceCaptioned<TZCLGroupBox>(this, this, u"gbPinToMaster", 8, 76, 317, 280, u"Pin to master");
  gbPinToMaster->GetCheckBox()->SetVisible(true);
  gbPinToMaster->GetCheckBox()->SetAction(cbaToggleChildrenEnableState);
  gbPinToMaster->OnCheckBoxStateChanged = {this, &TZEPHSEPlacementEditorForm::PinChanged};
  PlaceControl<TZCLLabel>(this, gbPinToMaster, u"lbPosition", 8, 28, 80, 16)->SetCaption(u"Position:");
  cbPosition = PlaceControl<TZCLComboBox>(this, gbPinToMaster, u"cbPosition", 96, 24, 209, 23);
  cbPosition->SetMode(cbmList);
  // The position in this list is the pin's side number: Load selects by GetSide and Apply stores
  // the item index. Reordering the entries would change which side a pin means.
  for (const Char* side : {u"Left", u"Top", u"Right", u"Bottom"}) cbPosition->AddItem(side, nullptr);
  cbAutoPosition = PlaceControl<TZCLCheckBox>(this, gbPinToMaster, u"cbAutoPosition", 8, 56, 297, 36);
  // The caption is wider than the group: the box keeps its place (two lines high) and wraps the
  // caption inside it instead of growing past the group's edge.
  cbAutoPosition->SetAutoSize(false);
  cbAutoPosition->SetWordWrap(true);
  cbAutoPosition->SetCaption(u"Move the window automatically to keep it on the screen");
  cbAutoPosition->SetBounds(8, 56, 297, 36);
  gbIndents = PlaceCaptioned<TZCLGroupBox>(this, gbPinToMaster, u"gbIndents", 8, 100, 297, 168, u"Indents");
  // Laid out as a cross, but indexed left, top, right, bottom, the order in which Load fills the
  // spins and Apply builds the margins.
  const TPoint places[4] = {{8, 64}, {104, 24}, {200, 64}, {104, 104}};
  const Char* names[4] = {u"seIndentLeft", u"seIndentTop", u"seIndentRight", u"seIndentBottom"};
  for (Integer i = 0; i < 4; ++i) {
    FIndents[i] = PlaceControl<TZCLSpinEdit>(this, gbIndents, names[i], places[i].X, places[i].Y, 80, 23);
    FIndents[i]->GetOptionsValue()->SetMinValue(-8000);
    FIndents[i]->GetOptionsValue()->SetMaxValue(8000);
  }
  btnReset = PlaceCaptioned<TZCLButton>(this, gbIndents, u"btnReset", 200, 132, 80, 25, u"Reset");
  btnReset->OnClick = {this, &TZEPHSEPlacementEditorForm::btnResetClick};

  btnOk = PlaceDialogButton(this, this, u"btnOk", 139, 367, 90, 25, u"Apply", mrOk);
  btnCancel = PlaceDialogButton(this, this, u"btnCancel", 235, 367, 90, 25, u"Cancel", mrCancel);

  // Ctrl+Enter runs acApplyExecute, which ends the dialog with the same mrOk as the Apply button.
  auto* actions = Create<TActionList>(static_cast<TComponent*>(this));
  auto* acApply = Create<TAction>(static_cast<TComponent*>(this));
  acApply->SetName(u"acApply");
  acApply->SetShortCut(ShortCut(VK_RETURN, scCtrl));
  acApply->SetActionList(actions);
  acApply->SetOnExecute({this, &TZEPHSEPlacementEditorForm::acApplyExecute});
}

bool TZEPHSEPlacementEditorForm::CanBeMaster(TZSEBaseForm* Form, TZSEBaseForm* Candidate) {
  if (!Candidate || Candidate == Form) return false;
  // Bounded walk: a chain that loops already never reaches Form twice.
  Integer steps = 0;
  // With B's master A and C's master B, asking whether C may be A's master walks C, B, A and
  // refuses; asking whether A may be C's master walks A alone and allows it.
  for (TZSEBaseForm* f = Candidate; f && steps < 10000; f = f->GetMasterForm(), ++steps)
    if (f == Form) return false;
  return true;
}

bool TZEPHSEPlacementEditorForm::Execute(TZSEBaseForm* Form, HWND OwnerWindow) {
  return ExecuteDialog<TZEPHSEPlacementEditorForm>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(), [&](TZEPHSEPlacementEditorForm* d) { d->Load(Form); },
      [&](TZEPHSEPlacementEditorForm* d, bool confirmed) {
        if (confirmed) d->Apply(Form);
      });
}

void TZEPHSEPlacementEditorForm::Load(TZSEBaseForm* Form) {
  cbMaster->GetItems()->Clear();
  // Entry 0 carries a null object and means no master: cbMasterSelect tests for an index above 0,
  // and Apply hands that null to SetMasterForm.
  cbMaster->AddItem(u"-", nullptr);
  TZSEManager* manager = SkinManager();
  for (Integer i = 0; i < manager->GetFormCount(); ++i)
    if (CanBeMaster(Form, manager->GetForm(i))) cbMaster->AddItem(manager->GetForm(i)->GetName(), manager->GetForm(i));
  const Integer master = cbMaster->IndexOfObject(Form->GetMasterForm());
  cbMaster->SetItemIndex(master < 0 ? 0 : master);
  TZSEFormMasterFormPin* pin = Form->GetMasterFormPin();
  gbPinToMaster->GetCheckBox()->SetChecked(pin->GetPinned());
  cbPosition->SetItemIndex(pin->GetSide());
  cbAutoPosition->SetChecked(pin->GetPreventExceedScreenEdges());
  const TRect m = pin->GetMargins();
  const Integer values[4] = {m.Left, m.Top, m.Right, m.Bottom};
  for (Integer i = 0; i < 4; ++i) FIndents[i]->SetValue(values[i]);
  // Both handlers are called directly so that the enabled state fits the loaded values whether or
  // not the setters raised events. cbMasterSelect goes first because it may clear the pin box that
  // PinChanged reads.
  cbMasterSelect(cbMaster);
  PinChanged(gbPinToMaster);
}

void TZEPHSEPlacementEditorForm::cbMasterSelect(TObject*) {
  const bool hasMaster = cbMaster->GetItemIndex() > 0;
  // A pin needs a master, so choosing "-" also clears the pin. Choosing a master again does not
  // bring it back.
  if (!hasMaster) gbPinToMaster->GetCheckBox()->SetChecked(false);
  gbPinToMaster->SetEnabled(hasMaster);
}

void TZEPHSEPlacementEditorForm::PinChanged(TObject*) {
  const bool pinned = gbPinToMaster->GetCheckBox()->GetChecked();
  for (Integer i = 0; i < 4; ++i) FIndents[i]->SetEnabled(pinned);
  btnReset->SetEnabled(pinned);
}

void TZEPHSEPlacementEditorForm::btnResetClick(TObject*) {
  for (TZCLSpinEdit* spin : FIndents) spin->SetValue(0);
}

void TZEPHSEPlacementEditorForm::acApplyExecute(TObject*) { SetModalResult(mrOk); }

// The master is set before the pin's values, which describe the form's place relative to that
// master.
void TZEPHSEPlacementEditorForm::Apply(TZSEBaseForm* Form) {
  Form->SetMasterForm(static_cast<TZSEBaseForm*>(cbMaster->GetSelectedObject()));
  TZSEFormMasterFormPin* pin = Form->GetMasterFormPin();
  pin->SetPinned(gbPinToMaster->GetCheckBox()->GetChecked());
  // An item index of -1, nothing selected, becomes 0, the left side.
  pin->SetSide(std::max(0, cbPosition->GetItemIndex()));
  pin->SetMargins(TRect(SpinInt(FIndents[0]), SpinInt(FIndents[1]), SpinInt(FIndents[2]), SpinInt(FIndents[3])));
  pin->SetPreventExceedScreenEdges(cbAutoPosition->GetChecked());
}

namespace detail {
void PlacementEditorInit() { RegisterClasses({TZEPHSEPlacementEditorForm::StaticClass()}); }
}  // namespace detail
