/*
 * Shows a column of check boxes and turns the checked ones into a bit mask of copy options. The
 * constructor gathers the part boxes in FParts, which AllClick and PartClick use to keep the top
 * box and the parts in agreement. GetOptions reads the part boxes only, so the top box adds no bit
 * of its own.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.CopySpecial.h"

#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"

TZEPHSECopySpecialDialog::TZEPHSECopySpecialDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHSECopySpecialDialog");
  SetCaption(u"Copy Special");
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  SetClientWidth(230);
  SetClientHeight(220);
  Integer top = 5;
  auto box = [&](StringView Name, StringView Caption) {
    TZCLCheckBox* result = PlaceControl<TZCLCheckBox>(this, this, Name, 5, top, 220, 19);
    result->SetCaption(String(Caption));
    // Each box moves the next one down by 22, so the eight tops run from 5 to 159 and the last box
    // ends at 178, above the OK button at 190.
    top += 22;
    return result;
  };
  cbAll = box(u"cbAll", u"*");
  cbAll->OnClick = {this, &TZEPHSECopySpecialDialog::AllClick};
  cbBindings = box(u"cbBindings", u"Bindings");
  cbPosition = box(u"cbPosition", u"Position");
  cbColors = box(u"cbColors", u"Colors");
  cbFonts = box(u"cbFonts", u"Fonts");
  cbTextures = box(u"cbTextures", u"Textures");
  cbUsedObjects = box(u"cbUsedObjects", u"Used objects");
  cbAllOther = box(u"cbAllOther", u"All other properties");
  Integer i = 0;
  for (TZCLCheckBox* part : {cbBindings, cbPosition, cbColors, cbFonts, cbTextures, cbUsedObjects, cbAllOther}) {
    part->OnClick = {this, &TZEPHSECopySpecialDialog::PartClick};
    // The list fills FParts exactly; another part needs a larger array, a new full count in
    // PartClick and an entry in GetOptions.
    FParts[i++] = part;
  }
  btnOk = PlaceDialogButton(this, this, u"btnOk", 135, 190, 90, 25, u"OK", mrOk);
  SetActiveControl(cbAll);
}

bool TZEPHSECopySpecialDialog::Execute(TZEPHSECopyOptions& Options, HWND OwnerWindow) {
  return ExecuteDialog<TZEPHSECopySpecialDialog>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(), [](TZEPHSECopySpecialDialog*) {},
      [&](TZEPHSECopySpecialDialog* d, bool ok) {
        // Options is written on OK only, and its value on entry is not read, so the boxes do not
        // start from it.
        if (ok) Options = d->GetOptions() | ZEPHSECopyStandalone;
      });
}

TZEPHSECopyOptions TZEPHSECopySpecialDialog::GetOptions() const {
  TZEPHSECopyOptions result = 0;
  const std::pair<TZCLCheckBox*, TZEPHSECopyOptions> parts[] = {
      {cbBindings, ZEPHSECopyBindings}, {cbColors, ZEPHSECopyColors},       {cbFonts, ZEPHSECopyFonts},
      {cbTextures, ZEPHSECopyTextures}, {cbPosition, ZEPHSECopyPosition},   {cbUsedObjects, ZEPHSECopyUsedObjects},
      {cbAllOther, ZEPHSECopyAllOther},
  };
  for (const auto& [box, option] : parts)
    if (box->GetChecked()) result |= option;
  return result;
}

void TZEPHSECopySpecialDialog::AllClick(TObject*) {
  // A grey box clicked turns checked; every part follows it.
  const bool checked = cbAll->GetChecked();
  for (TZCLCheckBox* part : FParts) part->SetChecked(checked);
}

void TZEPHSECopySpecialDialog::PartClick(TObject*) {
  Integer checked = 0;
  for (TZCLCheckBox* part : FParts) checked += part->GetChecked() ? 1 : 0;
  // The top box sums up the parts: none checked clears it, all seven check it, and 3 of 7 turn it
  // grey.
  cbAll->SetState(checked == 0 ? cbUnchecked : checked == 7 ? cbChecked : cbGrayed);
}

namespace detail {
void CopySpecialInit() { RegisterClasses({TZEPHSECopySpecialDialog::StaticClass()}); }
}  // namespace detail
