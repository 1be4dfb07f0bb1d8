#include "zse/engine/ZSE.ErrorDialog.h"

#include "os/OS.Dialogs.h"
#include "os/OS.Input.h"
#include "os/OS.System.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

// ---- glyph -------------------------------------------------------------------------------------

void TZEPHErrorGlyph::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect r = GetClientRect();
  canvas->GetBrush()->SetColor(static_cast<TColor>(0x2020D0));
  canvas->GetPen()->SetColor(static_cast<TColor>(0x1010A0));
  canvas->Ellipse(r);
  canvas->GetPen()->SetColor(static_cast<TColor>(0xFFFFFF));
  canvas->GetPen()->SetWidth(3);
  const Integer inset = r.Width() * 3 / 10;
  canvas->MoveTo(r.Left + inset, r.Top + inset);
  canvas->LineTo(r.Right - inset, r.Bottom - inset);
  canvas->MoveTo(r.Right - inset, r.Top + inset);
  canvas->LineTo(r.Left + inset, r.Bottom - inset);
}

// ---- dialog ------------------------------------------------------------------------------------

TZEPHErrorDialog::TZEPHErrorDialog(TComponent* AOwner) : TZCLForm(AOwner) {
  SetCaption(u"Error");
  SetBorderIcons({biSystemMenu});
  SetPosition(poMainFormCenter);
  SetDoubleBuffered(true);
  SetClientSize(TPoint(480, 142));
  GetConstraints()->SetMinHeight(180);
  GetConstraints()->SetMinWidth(300);

  FIcon = Create<TZEPHErrorGlyph>(this);
  FIcon->SetBounds(8, 8, 32, 32);
  FIcon->SetParent(this);

  FReport = Create<TZCLMemo>(static_cast<TComponent*>(this));
  FReport->SetName(u"seReport");
  FReport->SetAlignWithMargins(true);
  // The library's own margins (at 96 DPI): they are pushed into the alignment margins at every scale.
  TZCLMargins* margins = FReport->GetMargins();
  margins->SetLeft(44);
  margins->SetTop(8);
  margins->SetRight(8);
  margins->SetBottom(40);
  FReport->SetAlign(alClient);
  FReport->SetBorders(bsNone);
  FReport->SetReadOnly(true);
  FReport->SetScrollBars(ssVertical);
  FReport->SetParent(this);
  FReport->SetTabOrder(0);
  FReport->OnKeyDown = TKeyEvent(this, &TZEPHErrorDialog::ReportKeyDown);

  FOkButton = Create<TZCLButton>(static_cast<TComponent*>(this));
  FOkButton->SetName(u"btnOk");
  FOkButton->SetBounds(191, GetClientHeight() - 33, 98, 25);
  FOkButton->SetAnchors({akBottom});
  // The stored caption gives way to the common dialogs' OK text of the current language.
  const String& ok = TZCLDialogsStrs::ButtonCaptions[dbOK];
  FOkButton->SetCaption(ok.empty() ? String(u"Ok") : ok);
  FOkButton->SetDefault(true);
  FOkButton->SetModalResult(mrOk);
  FOkButton->SetParent(this);
  FOkButton->SetTabOrder(1);
}

// The memo wants every key, Enter and Escape too: they still close the dialog.
void TZEPHErrorDialog::ReportKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN && Key != VK_ESCAPE) return;
  Key = 0;
  if (GetFormState().Contains(fsModal))
    SetModalResult(mrOk);
  else
    Close();
}

void TZEPHErrorDialog::ApplyColors() {
  TZCLForm::ApplyColors();
  // The report reads as part of the dialog: drawn on the dialog's own background.
  FReport->GetStyle()->GetColorContent()->SetAsColor(GetColor());
}

void TZEPHErrorDialog::DoShow() {
  TZCLForm::DoShow();
  MessageBeep(0x30);
}

void ShowErrorDialogEx(const String& Text, const String& Caption, TComponent* Owner) {
  TObjectHolder<TZEPHErrorDialog> dialog(TCustomForm::CreateNew<TZEPHErrorDialog>(Owner));
  dialog->SetCaption(Caption);
  dialog->GetReport()->SetText(Text);
  dialog->ShowModal();
}

void ShowErrorDialog(const String& Text, TComponent* Owner) {
  TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
  // Before the main window has its caption (an error while the program starts) the program's
  // title names the dialog.
  String caption = main ? main->GetCaption() : String();
  if (caption.empty() && Application) caption = Application->GetTitle();
  ShowErrorDialogEx(Text, caption, Owner);
}
