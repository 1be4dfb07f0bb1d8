/*
 * Asks for the orientation and offset of a guideline and applies the answer to a design desktop's
 * guideline. AddGuideline and MoveGuideline both go through Execute, which loads the dialog from
 * its reference arguments and writes them back only when confirmed. The number typed is a
 * position, which SetPosition takes; the guideline's own offset is read afterwards to decide
 * whether it stays.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.GuidelineEditor.h"

#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"

namespace {
// A guideline placed before the desktop's content cannot be seen or dragged back: it goes.
bool RemoveIfBeforeContent(TZEPHSEDesignDesktopFormGuideline* Guideline) {
  // The stored offset decides, not the position the user typed. Offset 0 is kept and -1 is
  // removed; after a result of true the caller's pointer is dangling.
  if (Guideline->GetOffset() >= 0) return false;
  Free(Guideline);
  return true;
}
}  // namespace

TZEPHSEGuidelineEditorDialog::TZEPHSEGuidelineEditorDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHSEGuidelineEditorDialog");
  SetCaption(u"Guideline");
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  SetClientWidth(313);
  SetClientHeight(178);
  GetPadding()->SetAll(5);

  G1 = PlaceCaptioned<TZCLGroupBox>(this, this, u"G1", 5, 5, 303, 64, u"Orientation");
  R1 = PlaceCaptioned<TZCLRadioBox>(this, G1, u"R1", 10, 24, 135, 25, u"Horizontal");
  R2 = PlaceCaptioned<TZCLRadioBox>(this, G1, u"R2", 155, 24, 135, 25, u"Vertical");

  G2 = PlaceCaptioned<TZCLGroupBox>(this, this, u"G2", 5, 75, 303, 64, u"Offset");
  L1 = PlaceCaptioned<TZCLLabel>(this, G2, u"L1", 10, 28, 135, 16, u"Offset in pixels:");
  seOffset = PlaceControl<TZCLSpinEdit>(this, G2, u"seOffset", 155, 24, 135, 23);
  seOffset->OnKeyDown = {this, &TZEPHSEGuidelineEditorDialog::seOffsetKeyDown};

  btnOk = PlaceDialogButton(this, this, u"btnOk", 218, 148, 90, 25, u"OK", mrOk);
  // The offset has the focus at the start, so it can be typed and confirmed with Return straight
  // away.
  SetActiveControl(seOffset);
}

bool TZEPHSEGuidelineEditorDialog::Execute(HWND OwnerWindow, Integer& Offset, Integer& Orientation,
                                           bool OrientationLocked) {
  return ExecuteDialog<TZEPHSEGuidelineEditorDialog>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(),
      [&](TZEPHSEGuidelineEditorDialog* d) { d->Load(Offset, Orientation, OrientationLocked); },
      [&](TZEPHSEGuidelineEditorDialog* d, bool confirmed) {
        if (!confirmed) return;
        Offset = d->GetOffset();
        Orientation = d->GetOrientation();
      });
}

TZEPHSEDesignDesktopFormGuideline* TZEPHSEGuidelineEditorDialog::AddGuideline(
    TZEPHSEDesignDesktopFormGuidelines* List, HWND OwnerWindow) {
  Integer position = 0, orientation = 0;
  if (!List || !Execute(OwnerWindow, position, orientation, false)) return nullptr;
  // The guideline is added at 0 and then moved, because the answer is a position and has to go in
  // through SetPosition rather than as Add's first argument.
  TZEPHSEDesignDesktopFormGuideline* guideline = List->Add(0, orientation != 0);
  guideline->SetPosition(position);
  return RemoveIfBeforeContent(guideline) ? nullptr : guideline;
}

// The orientation is passed only so that the dialog can show it; it is locked and its returned
// value is not used. The result stays true even when the guideline has been freed, so callers must
// not touch the pointer afterwards.
bool TZEPHSEGuidelineEditorDialog::MoveGuideline(TZEPHSEDesignDesktopFormGuideline* Guideline, HWND OwnerWindow) {
  if (!Guideline) return false;
  Integer position = Guideline->GetPosition(), orientation = Guideline->GetVertical() ? 1 : 0;
  if (!Execute(OwnerWindow, position, orientation, true)) return false;
  Guideline->SetPosition(position);
  RemoveIfBeforeContent(Guideline);
  return true;
}

// Any orientation but 0 selects the vertical box. Locking disables the group but keeps the choice
// checked, so GetOrientation still returns what was loaded.
void TZEPHSEGuidelineEditorDialog::Load(Integer Offset, Integer Orientation, bool OrientationLocked) {
  (Orientation == 0 ? R1 : R2)->SetChecked(true);
  G1->SetEnabled(!OrientationLocked);
  seOffset->SetValue(Offset);
}

// An emptied edit holds a null value, which counts as offset 0.
Integer TZEPHSEGuidelineEditorDialog::GetOffset() const {
  const Variant& v = seOffset->GetValue();
  return v.IsNull() ? 0 : static_cast<Integer>(v);
}

// The spin edit keeps Return for itself, so the default button never sees it.
void TZEPHSEGuidelineEditorDialog::seOffsetKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Only a plain Return confirms; with Shift, Ctrl or Alt held the key goes on to the edit.
  if (Key != VK_RETURN || !Shift.Empty()) return;
  // Clearing the key marks it as handled, so the edit does not process it as well.
  Key = 0;
  SetModalResult(mrOk);
}

Integer TZEPHSEGuidelineEditorDialog::GetOrientation() const { return R1->GetChecked() ? 0 : 1; }

namespace detail {
void GuidelineEditorInit() { RegisterClasses({TZEPHSEGuidelineEditorDialog::StaticClass()}); }
}  // namespace detail
