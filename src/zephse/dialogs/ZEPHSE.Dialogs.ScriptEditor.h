#pragma once
// The script editor: the modal dialog in which every script of a skin is written. It edits a
// working copy of the script in a source editor with Pascal highlighting and code completion,
// compiles it on request, and writes the text back only when confirmed. UI thread.

#include "rtl/RTL.Delegates.h"
#include "vcl/VCL.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"

class TZEPHSEScriptEditorForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEScriptEditorForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEScriptEditorForm(TComponent* AOwner);
  ~TZEPHSEScriptEditorForm() override;

  // True when confirmed: the script then holds the editor's text (compiled or not). A
  // parameters handler shows the Parameters button.
  static bool Execute(TZSEScript* Script, const String& Caption, const TNotifyEvent& ParamsHandler = TNotifyEvent());

  // Prepares the dialog for Script (not shown).
  void Load(TZSEScript* Script, const String& Caption, const TNotifyEvent& ParamsHandler);
  // The editor's text into the working script and that into Script.
  void Save(TZSEScript* Script);
  void Compile();
  void ApplyStyling();

  TSourceEdit* GetEditor() const { return synMemo; }
  TZCLSynEditFrame* GetFrame() const { return SynEditFrame; }
  TCompletionProposal* GetCompletion() const { return synAutoComplite; }
  const TAutoCompleteList& GetCompletionEntries() const { return FEntries; }
  TZSEScript* GetWorkingScript() const { return FScript; }
  TZCLValidationLabel* GetStatus() const { return lbValidationStatus; }
  TZCLButton* GetCompileButton() const { return btnCompile; }
  TZCLButton* GetParamsButton() const { return btnParams; }
  bool GetModified() const { return FModified; }
  TPascalHighlighter* GetHighlighter(bool Night) const { return Night ? synPascalNightMode : synPascal; }

  bool CloseQuery() override;
  // The completion popup and the highlighter follow the style too (a dark-mode switch while open).
  void ApplyColors() override;

 private:
  void UpdateState();
  void ShowStatus(const String& Text, Byte Icon);
  void EditorChange(TObject* Sender);
  void acCompileExecute(TObject* Sender);
  void acImportExecute(TObject* Sender);
  void acExportExecute(TObject* Sender);
  void acCloseExecute(TObject* Sender);
  void acApplyExecute(TObject* Sender);
  void CompletionExecute(TObject* Sender, bool& CanExecute);
  void CompletionCode(TObject* Sender, String& Value, TShiftState Shift, Integer Index, Char EndToken, bool& Handled);
  void CompletionAfter(TObject* Sender, const String& Value, TShiftState Shift, Integer Index, Char EndToken);
  TAction* NewAction(const String& Name, const String& Caption, Word ShortCut, void (TZEPHSEScriptEditorForm::*Handler)(TObject*));

  TZCLSynEditFrame* SynEditFrame;
  TSourceEdit* synMemo = nullptr;
  TPascalHighlighter* synPascal;
  TPascalHighlighter* synPascalNightMode;
  TCompletionProposal* synAutoComplite = nullptr;
  // The completion popup's colours before styling, put back before each restyling.
  std::vector<std::function<void()>> FPopupDesign;
  TZCLButton* btnApply;
  TZCLButton* btnClose;
  TZCLButton* btnCompile;
  TZCLButton* btnImport;
  TZCLButton* btnExport;
  TZCLButton* btnParams;
  TZCLValidationLabel* lbValidationStatus;
  TZCLLabel* lbAutoCompleteNotes;
  TActionList* alActions;
  TAction* acCompile;
  TAction* acImport;
  TAction* acExport;
  TZSEScript* FScript = nullptr;  // owned while loaded
  TAutoCompleteList FEntries;
  bool FModified = false;
  bool FLoading = false;
};

namespace detail {
void ScriptEditorInit();
}  // namespace detail
