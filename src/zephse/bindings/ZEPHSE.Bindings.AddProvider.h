#pragma once
// The add-provider dialog: picks the component whose services a binding will use, from every
// named component that owns a binding provider, filtered by a search text and by one of five
// tabs (all, then other providers, layout items and controls, custom providers, forms).

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

class TZEPHSEBindingPropertyEditorAdd : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEBindingPropertyEditorAdd, TZCLLocalizableForm)
 public:
  explicit TZEPHSEBindingPropertyEditorAdd(TComponent* AOwner);
  void AfterConstruction() override;
  // Several may be open at once: the section is fixed, the component stays unnamed.
  String GetLocalizedSection() override { return u"ZEPHSEBindingPropertyEditorAdd"; }
  bool CanCloseByEscape() override { return true; }

  // True on OK with a focused node; Component is then its component.
  static bool Execute(HWND OwnerWindow, TComponent*& Component);
  // The tab chosen last in this run (0 at start).
  static Integer GetLastTab();
  static void SetLastTab(Integer Value);
  // 3 form, 2 custom provider of the skin manager, 1 layout item or skin control, 0 other.
  static Integer KindOf(TComponent* Component);

  // Lists the matching components, sorted, and focuses the exact match or the first node.
  void Fill();
  void CreateTabs();
  // The tab caption of a kind (0..3), or of "all" for -1.
  String TabCaption(Integer Kind);

  TZCLSearchEdit* GetSearchEdit() const { return edSearch; }
  TZCLTabControl* GetTabControl() const { return tcGroups; }
  TZCLTreeList* GetList() const { return lvProviders; }
  TZCLButton* GetOkButton() const { return btnOk; }

  void edSearchKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void edSearchSearch(TObject* Sender);
  void lvProvidersFocusedNodeChanged(TObject* Sender);
  void lvProvidersGetNodeGroup(TObject* Sender, TZCLTreeListNode* Node, String& Group);
  void lvProvidersKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void lvProvidersNodeDblClicked(TObject* Sender, TZCLTreeListNode* Node);
  void tcGroupsTabChanged(TObject* Sender, Integer Index);

 protected:
  void DoShow() override;
  void KeyDown(Word& Key, TShiftState Shift) override;

 private:
  void ClickOk();
  TZCLSearchEdit* edSearch = nullptr;
  TZCLTabControl* tcGroups = nullptr;
  TZCLTreeList* lvProviders = nullptr;
  TZCLButton* btnOk = nullptr;
};
