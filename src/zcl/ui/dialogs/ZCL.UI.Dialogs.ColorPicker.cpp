/*
 * Keeps a colour picker and an office palette on the same colour and writes the result into the
 * caller's variable. Execute runs the dialog: Prepare keeps the variable's address and first
 * value, the two change handlers mirror one control into the other, and DoApply or DoCancel writes
 * the picked or the saved colour. Registration also hooks the dialog into the property editors.
 */
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"

#include <algorithm>

#include "zcl/ui/controls/ZCL.UI.ColorPalette.h"
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"

namespace {
constexpr Integer PanelPadding = 2;
// Not scaled: the palette lines up with the picker's gamut, whose frame is not scaled either.
constexpr Integer PaletteIndent = 8;
}  // namespace

void TZCLColorPickerDialog::AfterConstruction() {
  inherited::AfterConstruction();
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBorderStyle(bsDialog);
  SetDoubleBuffered(true);
}

void TZCLColorPickerDialog::CreateControls() {
  FPanel = Create<TZCLPanel>(static_cast<TComponent*>(this));
  FPanel->SetBorders({});
  FPanel->GetPadding()->SetAll(PanelPadding);
  FPanel->SetParent(this);

  FPicker = Create<TZCLColorPicker>(static_cast<TComponent*>(this));
  FPicker->SetBorders({});
  FPicker->SetParent(FPanel);
  FPicker->SetOnColorChanged(TNotifyEvent(this, &TZCLColorPickerDialog::PickerColorChanged));

  FPalette = Create<TZCLColorPalette>(static_cast<TComponent*>(this));
  FPalette->SetFocusOnClick(true);
  TZCLColorPaletteOptionsView* view = FPalette->GetOptionsView();
  view->SetStyle(cpsOffice);
  view->SetCellSize(24);
  view->SetCellSpacing(2);
  view->SetStyleOfficeTintCount(4);
  FPalette->SetParent(FPanel);
  FPalette->OnColorChanged = TNotifyEvent(this, &TZCLColorPickerDialog::PaletteColorChanged);

  // The buttons come from the base class; Prepare relies on FButtonApply being there after this
  // call.
  inherited::CreateControls();
}

void TZCLColorPickerDialog::Prepare(TAlphaColor& Color, bool AllowEditAlpha, const String& Caption,
                                    TZCLDialogApplyProc OnApply) {
  FTarget = &Color;
  FSavedColor = Color;
  FOnApply = std::move(OnApply);
  SetCaption(Caption.empty() ? String(u"Color") : Caption);
  CreateControls();
  FButtonApply->SetVisible(bool(FOnApply));
  FPalette->GetItems()->Populate(cpsOffice);
  FPicker->GetOptions()->SetAllowEditAlpha(AllowEditAlpha);
  FPicker->SetColor(Color);
  SetActiveControl(FPicker);
  // Loading the colour above may run the change handlers, which mark the dialog as modified, so
  // the mark is cleared last.
  SetModified(false);
}

void TZCLColorPickerDialog::PaletteColorChanged(TObject*) {
  DoModified();
  FPicker->SetColor(FPalette->GetColor());
}

void TZCLColorPickerDialog::PickerColorChanged(TObject*) {
  DoModified();
  // The palette stays quiet when the colour is its own, which ends the exchange.
  FPalette->SetColor(FPicker->GetColor());
}

// Stacks picker and palette in the panel and hands the rest of R to the base class. At 96 DPI with
// a 300 x 200 picker and a 250 x 120 palette, the palette goes to (10, 205), inner is max(300,
// 261) = 300 and the panel becomes 304 x 330. R then starts 8 below the panel and ends at its
// right edge.
void TZCLColorPickerDialog::CalculateLayout(TRect& R) {
  const Integer pad = Scaled(PanelPadding), margin = Scaled(3);
  const Integer pickerW = FPicker->GetWidth(), pickerH = FPicker->GetHeight();
  FPicker->SetBounds(pad, pad, pickerW, pickerH);
  FPalette->SetBounds(pad + PaletteIndent, pad + pickerH + margin, FPalette->GetWidth(), FPalette->GetHeight());
  const Integer inner = std::max(pickerW, PaletteIndent + FPalette->GetWidth() + margin);
  FPanel->SetBounds(R.Left, R.Top, inner + 2 * pad, FPalette->GetBoundsRect().Bottom + margin + pad);
  R.Top = FPanel->GetBoundsRect().Bottom + Scaled(8);
  R.Right = FPanel->GetBoundsRect().Right;
  inherited::CalculateLayout(R);
}

void TZCLColorPickerDialog::DoApply() {
  // Written before the callback runs, so that it finds the new colour in the variable. FSavedColor
  // stays as Prepare set it, so a later cancel undoes several applies at once.
  if (FTarget) *FTarget = FPicker->GetColor();
  inherited::DoApply();
  if (FOnApply) FOnApply();
}

void TZCLColorPickerDialog::DoCancel() {
  // Without a callback there was no preview to undo. The comparison makes a second call do
  // nothing: after the Cancel button, Execute calls this again.
  if (!FOnApply || !FTarget || *FTarget == FSavedColor) return;
  *FTarget = FSavedColor;
  FOnApply();
}

bool TZCLColorPickerDialog::Execute(TAlphaColor& Color, bool AllowEditAlpha, HWND Owner, const String& Caption,
                                    TZCLDialogApplyProc OnApply) {
  return ExecuteDialog<TZCLColorPickerDialog>(
      Owner, [&](TZCLColorPickerDialog* Dialog) { Dialog->Prepare(Color, AllowEditAlpha, Caption, std::move(OnApply)); },
      [](TZCLColorPickerDialog* Dialog, bool Confirmed) {
        // Escape and closing the window end the loop without the Cancel button.
        if (!Confirmed) Dialog->DoCancel();
      });
}

bool TZCLColorPickerDialog::Execute(TAlphaColor& Color, HWND Owner, const String& Caption) {
  return Execute(Color, true, Owner, Caption, nullptr);
}

TAlphaColor TZCLColorPickerDialog::Select(TAlphaColor Color, HWND Owner, const String& Caption) {
  // The dialog edits this copy, and Color keeps the value to return on cancel.
  TAlphaColor result = Color;
  return Execute(result, Owner, Caption) ? result : Color;
}

void RegisterColorPickerDialogClasses() {
  RegisterClass(TZCLColorPickerDialog::StaticClass());
  // The inspector's colour editors open this dialog unless someone installed another.
  if (!TZCLPropertyEditorDialogs::ColorPicker)
    TZCLPropertyEditorDialogs::ColorPicker = [](TAlphaColor& Color, bool HasAlpha) {
      return TZCLColorPickerDialog::Execute(Color, HasAlpha);
    };
}

// With the hook empty, a later registration installs the dialog again.
void FinalizeColorPickerDialog() { TZCLPropertyEditorDialogs::ColorPicker = nullptr; }
