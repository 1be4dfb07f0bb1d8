#pragma once
// The language page of the options dialog: the language files of the languages folder in two
// groups (the complete ones, then the additional ones), and the default ANSI code page. Applying
// loads the chosen language at once.

#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.CardView.h"

// One language file as the page lists it: caption its "Name", line its "Author", image its icon.
// The two group rows are items too, with IsGroup set and only a caption.
class TZEPHLangBoxItem : public TZEPHCardViewItem {
  ZCL_CLASS(TZEPHLangBoxItem, TZEPHCardViewItem)
 public:
  using TZEPHCardViewItem::TZEPHCardViewItem;
  bool CanDelete() override { return false; }
  String FileName;  // without folder
  String Name;
  String Author;
  Integer LangId = 0;
  bool Outdated = false;    // "VersionId" below the program's
  bool Additional = false;  // neither "English.lng" nor "Russian.lng"
  bool IsGroup = false;
  // 0 for the complete languages; additional ones 1 when up to date, 2 when outdated.
  Integer Rank() const { return Additional ? (Outdated ? 2 : 1) : 0; }
};

class TZEPHLangBoxSubClass : public TZEPHCardViewSubClass {
  ZCL_CLASS(TZEPHLangBoxSubClass, TZEPHCardViewSubClass)
 public:
  using TZEPHCardViewSubClass::TZEPHCardViewSubClass;
  TZEPHCardViewSubClassNodeViewInfo* CreateNodeViewInfo(TZCLTreeListContentViewInfo* Content) override;
  // Group rows are as high as the tree list's group headers.
  void DoGetNodeHeight(TZCLTreeListNode* Node, Integer& Height) override;

 protected:
  TClass GetItemClass() override { return TZEPHLangBoxItem::StaticClass(); }
};

// The languages in list form: group rows, then one row per language file.
class TZEPHLangBox : public TZEPHCustomCardView {
  ZCL_CLASS(TZEPHLangBox, TZEPHCustomCardView)
 public:
  using TZEPHCustomCardView::TZEPHCustomCardView;
  void AfterConstruction() override;

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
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

  TZEPHLangBox* GetLangBox() const { return LangBox; }
  TZCLComboBox* GetCodePageList() const { return cbCodePage; }
  // The item of a language node, or null for a group row.
  TZEPHLangBoxItem* ItemOf(TZCLTreeListNode* Node) const;
  TZCLTreeListNode* FocusedLanguage() const;
  // The group captions and the code page list follow the language too.
  void LocalizeForm() override;

 private:
  void FillLanguages();
  String GroupCaption(Integer Group);
  void FillCodePages();
  void SelectCodePage(Integer CodePage);
  bool IsCurrent(const TZEPHLangBoxItem* Item) const;
  void LangBoxSelectItem(TObject* Sender);
  void CodePageSelect(TObject* Sender);
  void NodeDblClicked(TObject* Sender, TZCLTreeListNode* Node);

  TZEPHLangBox* LangBox = nullptr;
  TZCLLabel* L1 = nullptr;
  TZCLComboBox* cbCodePage = nullptr;
};

namespace detail {
void OptionsLangInit();
}  // namespace detail
