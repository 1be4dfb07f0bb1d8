#pragma once
// The link editor: edits an expression (and optionally a text template) with a legend of the
// variables, operators and functions that inserts any of them on a click, tests the expression
// with values typed for the input variables, and refuses OK while a ticked expression does not
// evaluate. What it offers comes from a presenter (not owned).

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

class TZEPHSEBindingLinkPresenter;

class TZEPHSEBindingLinkEditorForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEBindingLinkEditorForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEBindingLinkEditorForm(TComponent* AOwner);
  void AfterConstruction() override;
  // Several may be open at once: the section is fixed, the component stays unnamed.
  String GetLocalizedSection() override { return u"ZEPHSEBindingLinkEditorForm"; }

  // TextFormat null: no template is edited. True when confirmed with OK.
  static bool Execute(HWND OwnerWindow, TZEPHSEBindingLinkPresenter* Presenter, String& Expression, String* TextFormat);

  void Prepare(TZEPHSEBindingLinkPresenter* Presenter, const String& Expression, const String* TextFormat);
  // The test editors, one per input variable, named "edVariable" + its index in the list.
  void BuildTestEditors();
  // The legend's text: variables, operators and functions as links, by blocks.
  void UpdateHint();
  // Fills lbResult; false (with the error in lbResult) when the expression does not evaluate.
  bool EvaluateExpression();
  // The legend's link: inserts the item at the caret (a function with its brackets and commas).
  void InsertItem(const String& Item);
  // "Max(A,B)" becomes "Max(,)".
  static String ReduceItem(const String& Item);
  static String ToLinkList(const std::vector<String>& Items);
  void LocalizeForm() override;

  TZCLGroupBox* GetTemplateGroup() const { return gbTemplate; }
  TZCLGroupBox* GetExpressionGroup() const { return gbExpression; }
  TZCLSearchEdit* GetFormatLineEdit() const { return edFormatLine; }
  TZCLSearchEdit* GetExpressionEdit() const { return edExpression; }
  TZCLPanel* GetTestPanel() const { return pnlTest; }
  TZCLPanel* GetTestEditorsPanel() const { return pnlTestEditors; }
  TZCLFormattedLabel* GetResultLabel() const { return lbResult; }
  TZCLFormattedLabel* GetLegend() const { return L1; }
  TZCLButton* GetOkButton() const { return btnOk; }
  TZCLButton* GetTestButton() const { return btnTest; }
  // The text of the last warning box the dialog showed.
  const String& GetLastWarning() const { return FLastWarning; }

  void btnOkClick(TObject* Sender);
  void btnTestClick(TObject* Sender);
  void gbExpressionCheckBoxStateChanged(TObject* Sender);

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;

 private:
  void L1LinkExecute(TObject* Sender, const String& Link, bool& Handled);
  void ShowWarning(const String& Text);

  TZEPHSEBindingLinkPresenter* FPresenter = nullptr;
  String FLastWarning;
  TZCLPanel* pnlMain = nullptr;
  TZCLGroupBox* gbTemplate = nullptr;
  TZCLSearchEdit* edFormatLine = nullptr;
  TZCLGroupBox* gbExpression = nullptr;
  TZCLLabel* lbExpression = nullptr;
  TZCLSearchEdit* edExpression = nullptr;
  TZCLPanel* pnlTest = nullptr;
  TZCLButton* btnTest = nullptr;
  TZCLPanel* pnlTestEditors = nullptr;
  TZCLFormattedLabel* lbResult = nullptr;
  TZCLFormattedLabel* L1 = nullptr;
  TZCLButton* btnOk = nullptr;
  TZCLButton* btnCancel = nullptr;
};
