#pragma once
// The modal window that shows a long error text (a message with its stack trace, the problems a
// validation found): an error glyph, a read-only report that scrolls, and an OK button.

#include "vcl/VCL.Controls.h"
#include "zcl/ui/ZCL.UI.Forms.h"

class TZCLButton;
class TZCLMemo;

// The error glyph: a red disc with a white cross.
class TZEPHErrorGlyph : public TGraphicControl {
  ZCL_CLASS(TZEPHErrorGlyph, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override;
};

class TZEPHErrorDialog : public TZCLForm {
  ZCL_CLASS(TZEPHErrorDialog, TZCLForm)
 public:
  explicit TZEPHErrorDialog(TComponent* AOwner);
  TZEPHErrorGlyph* GetIcon() const { return FIcon; }
  // Read-only, so the text can be selected and copied; Enter and Escape in it close the dialog.
  TZCLMemo* GetReport() const { return FReport; }
  TZCLButton* GetOkButton() const { return FOkButton; }
  // Escape closes the dialog also when it is not modal.
  bool CanCloseByEscape() override { return true; }
  void ApplyColors() override;

 protected:
  // The warning sound plays as the dialog shows.
  void DoShow() override;

 private:
  void ReportKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  TZEPHErrorGlyph* FIcon;
  TZCLMemo* FReport;
  TZCLButton* FOkButton;
};

// Shows the text modally in a new dialog owned by Owner, with that caption.
void ShowErrorDialogEx(const String& Text, const String& Caption, TComponent* Owner);
// With the caption of the application's main form.
void ShowErrorDialog(const String& Text, TComponent* Owner);
