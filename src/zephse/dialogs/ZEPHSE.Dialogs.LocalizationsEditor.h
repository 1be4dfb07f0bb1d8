#pragma once
// The localizations editor: the skin's own texts as a table of numbered rows and one column per
// language, plus the default language. Modeless and single; it edits a table of its own and
// writes into the skin's localizations only on Apply or OK (the skin is re-localized then).
// Cancel after an Apply puts back what the skin had when the dialog opened. UI thread.

#include <utility>
#include <vector>

#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/engine/ZSE.Skins.Theme.h"

// The texts of a language document's "SkinCustoms" section by ID, in the section's order; keys
// that are no integer are skipped.
using TZEPHSELanguageTexts = std::vector<std::pair<Integer, String>>;
TZEPHSELanguageTexts ReadLanguageTexts(TZCLIniFile* Document);

class TZEPHSELocalizationsEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSELocalizationsEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSELocalizationsEditorDialog(TComponent* AOwner);
  ~TZEPHSELocalizationsEditorDialog() override;

  // Creates and loads the one instance when there is none, then shows it.
  static TZEPHSELocalizationsEditorDialog* Execute(HWND OwnerWindow = nullptr);
  static TZEPHSELocalizationsEditorDialog* Instance();

  String GetLocalizedSection() override { return u"ZEPHSELocalizationsEditor"; }
  // The placement and the table's column layout ("Table") live in this section of the editor's
  // configuration file: read when the dialog opens, written when it closes.
  String GetConfigSection() override { return u"ZEPHSELocalizationsEditor"; }
  bool CanCloseByEscape() override { return true; }
  bool CloseQuery() override;
  // W1's text is a format: the language's or the built-in one, filled with the reference syntax.
  void LocalizeForm() override;

  void Load(const TZSECustomLocalizations& Source);
  void Apply();
  // False when a visible column of that name exists; a hidden one is shown again.
  bool AddLanguage(const String& NameOrPath);
  void RemoveLanguage(TZCLTreeListColumn* Column);
  void RenameLanguage(TZCLTreeListColumn* Column, const String& Name);
  TZCLTreeListNode* AddLine();
  void RemoveSelectedLines();
  // Through the open and save dialogs (folder remembered under "Localizations").
  void Import();
  void Export(TZCLTreeListColumn* Column);
  void ImportFile(const String& FileName, bool AskToReplace = true);
  void ExportColumn(TZCLTreeListColumn* Column, const String& FileName);
  // Writes a column's non-empty cells into Document's "SkinCustoms" section (erased first).
  void WriteColumn(TZCLTreeListColumn* Column, TZCLIniFile* Document);

  // The languages menu for a header column (null: the ID column or no column), its items
  // enabled as they apply; the menu remembers the column.
  TPopupMenu* PrepareLanguagesMenu(TZCLTreeListColumn* Column);
  TZCLTreeListColumn* GetMenuColumn() const;
  TPopupMenu* GetLinesMenu() const { return pmLines; }

  TZCLTreeList* GetTable() const { return tlTable; }
  TZCLComboBox* GetLanguages() const { return cbLanguages; }
  TZCLButton* GetApplyButton() const { return btnApply; }
  TZCLTreeListColumn* FindColumn(const String& Name) const;
  Integer GetHighestID() const { return FHighestID; }
  bool GetModified() const { return FModified; }
  void SetModified(bool Value);

 private:
  void RecalcHighestID();
  TZCLTreeListNode* FindRow(Integer ID) const;
  void FillColumn(TZCLTreeListColumn* Column, TZCLIniFile* Document);
  bool ValidName(const String& Name, const String& Current, bool CaseSensitive);
  void acLanguageAddExecute(TObject* Sender);
  void acLineAddExecute(TObject* Sender);
  void acLineRemoveExecute(TObject* Sender);
  void acEditExecute(TObject* Sender);
  void ActionsUpdate(TObject* Sender);
  void TableContextPopup(TObject* Sender, TPoint MousePos, bool& Handled);
  void miImportClick(TObject* Sender);
  void miExportClick(TObject* Sender);
  void miLanguageRenameClick(TObject* Sender);
  void miLanguageRemoveClick(TObject* Sender);
  TMenuItem* NewItem(TPopupMenu* Menu, const String& Name, const String& Caption, TAction* Action,
                     void (TZEPHSELocalizationsEditorDialog::*Handler)(TObject*) = nullptr);
  void TableEditing(TObject* Sender, Integer ColumnIndex, Integer RowIndex, String& Value);
  void TableEdited(TObject* Sender, Integer ColumnIndex, Integer RowIndex);
  void LanguagesSelect(TObject* Sender);
  void btnApplyClick(TObject* Sender);
  void btnOKClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  TAction* NewAction(const String& Name, const String& Caption, void (TZEPHSELocalizationsEditorDialog::*Handler)(TObject*));

  TZCLTreeList* tlTable;
  TZCLLabel* L1;
  TZCLComboBox* cbLanguages;
  TZCLButton* btnAddLanguage;
  TZCLButton* btnAddLine;
  TZCLValidationLabel* W1;
  TZCLButton* btnApply;
  TZCLButton* btnCancel;
  TZCLButton* btnOK;
  TActionList* alActions;
  TAction* acLanguageAdd;
  TAction* acLineAdd;
  TAction* acLineRemove;
  TAction* acEdit;
  TPopupMenu* pmLines;
  TPopupMenu* pmLanguages;
  TMenuItem* miExport;
  TMenuItem* miLanguageRename;
  TMenuItem* miLanguageRemove;
  TZSECustomLocalizations FSaved;
  Integer FHighestID = 0;
  bool FModified = false;
  bool FApplied = false;
  bool FClosingWithOK = false;
};

namespace detail {
void LocalizationsEditorInit();
void LocalizationsEditorFin();
}  // namespace detail
