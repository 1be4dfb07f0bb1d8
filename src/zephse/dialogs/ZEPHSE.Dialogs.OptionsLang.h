#pragma once
// The language page of the options dialog: the language files of the languages folder in two
// groups (the complete ones, then the additional ones), and the default ANSI code page. Applying
// loads the chosen language at once.

#include <memory>
#include <vector>

#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

class TZCLComboBox;
class TZCLLabel;
class TZCLTreeList;
class TZCLTreeListNode;

// One language file as the page lists it.
struct TZEPHLangBoxItem {
  String FileName;  // without folder
  String Name;
  String Author;
  Integer LangId = 0;
  bool Outdated = false;    // "VersionId" below the program's
  bool Additional = false;  // neither "English.lng" nor "Russian.lng"
  // 0 for the complete languages; additional ones 1 when up to date, 2 when outdated.
  Integer Rank() const { return Additional ? (Outdated ? 2 : 1) : 0; }
};

class TZEPHOptionsFrameLang : public TZEPHOptionsDialogCustomFrameWindow {
  ZCL_CLASS(TZEPHOptionsFrameLang, TZEPHOptionsDialogCustomFrameWindow)
 public:
  explicit TZEPHOptionsFrameLang(TComponent* AOwner);
  ~TZEPHOptionsFrameLang() override;
  static Integer StaticFrameID() { return 15; }
  Integer GetFrameID() const override { return 15; }
  bool LoadOnDemand() const override { return true; }
  String GetLocalizedSection() override { return u"OptionsFrameLang"; }
  void LoadSettings() override;
  void ResetSettings() override;
  void SaveSettings() override;

  // Loads the focused language unless it is the current one, then sets the code page.
  void ApplyLanguage();

  TZCLTreeList* GetLangBox() const { return LangBox; }
  TZCLComboBox* GetCodePageList() const { return cbCodePage; }
  // The item of a language node, or null for a group node.
  TZEPHLangBoxItem* ItemOf(TZCLTreeListNode* Node) const;
  TZCLTreeListNode* FocusedLanguage() const;

 private:
  void FillLanguages();
  void FillCodePages();
  void SelectCodePage(Integer CodePage);
  bool IsCurrent(const TZEPHLangBoxItem* Item) const;
  void LangBoxSelectItem(TObject* Sender);
  void CodePageSelect(TObject* Sender);
  void NodeDblClicked(TObject* Sender, TZCLTreeListNode* Node);

  TZCLTreeList* LangBox;
  TZCLLabel* L1;
  TZCLComboBox* cbCodePage;
  std::vector<std::unique_ptr<TZEPHLangBoxItem>> FItems;
};

namespace detail {
void OptionsLangInit();
}  // namespace detail
