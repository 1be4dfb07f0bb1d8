#pragma once
// The text-field editor: a larger editor for a skin text with a live preview as the skin shows
// it, and a completion list that inserts references to the skin's localized texts and, where
// the text allows formatting, the tags of the text layout. It edits a string only. UI thread.

#include "vcl/VCL.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"

class TZEPHSETextFieldEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSETextFieldEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSETextFieldEditorDialog(TComponent* AOwner);

  // True on OK; Text then holds the edited text. Title (the property's name) follows the caption.
  static bool Execute(HWND OwnerWindow, const String& Title, String& Text, bool FormattingAllowed);

  void Load(const String& Text, bool FormattingAllowed);
  String GetText() const;

  TSourceEdit* GetEditor() const { return SynEdit; }
  TCompletionProposal* GetCompletion() const { return SynCompletionProposal; }
  TZCLLabel* GetPlainPreview() const { return lbPlainPreview; }
  TZCLFormattedLabel* GetFormattedPreview() const { return lbFormattedPreview; }
  TSynHelperHighlighter* GetHighlighter() const { return FHighlighter; }

 private:
  void FillCompletion();
  void UpdatePreview();
  void EditorChange(TObject* Sender);
  void acApplyExecute(TObject* Sender);
  void acCloseExecute(TObject* Sender);
  void CompletionExecute(TObject* Sender, bool& CanExecute);
  void CompletionCode(TObject* Sender, String& Value, TShiftState Shift, Integer Index, Char EndToken, bool& Handled);

  TZCLSynEditFrame* SynEditFrame;
  TSourceEdit* SynEdit;
  TZCLPanel* pnlPreview;
  TZCLSplitter* spPreview;
  TZCLLabel* lbPlainPreview;
  TZCLFormattedLabel* lbFormattedPreview;
  TZCLPanel* pnlBottomBar;
  TZCLLabel* lbAutoCompleteNotes;
  TZCLButton* btnOK;
  TZCLButton* btnCancel;
  TCompletionProposal* SynCompletionProposal;
  TActionList* alActions;
  TSynHelperHighlighter* FHighlighter = nullptr;
  bool FFormatting = false;
};

namespace detail {
void TextFieldEditorInit();
}  // namespace detail
