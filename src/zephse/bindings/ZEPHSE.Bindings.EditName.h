#pragma once
// The edit-name dialog: asks for the name of a skin object (a new provider or form, or a new name
// for one) and keeps OK disabled while the text is no identifier or names another object of the
// skin. The name the dialog opened with is always accepted. UI thread.

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

class TZEPHSEEditNameForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEEditNameForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEEditNameForm(TComponent* AOwner);

  // True on OK; Name then holds the edited text.
  static bool Execute(HWND OwnerWindow, String& Name);

  // Not empty, ASCII letters, digits and "_" only, and no digit first.
  static bool IsValidName(const String& Name);

  void Load(const String& Name);
  void LocalizeForm() override;

  TZCLEdit* GetEdit() const { return edName; }
  TZCLValidationLabel* GetWarning() const { return lbWarning; }
  TZCLButton* GetOkButton() const { return bOk; }

 private:
  void edNameChanged(TObject* Sender);
  void edNameKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ShowWarning(const String& Text);

  TZCLLabel* lbPrompt;
  TZCLEdit* edName;
  TZCLValidationLabel* lbWarning;
  TZCLButton* bOk;
  TZCLButton* bCancel;
  String FInitialName;
};
