#pragma once
// The editor of the skin's custom providers: lists them (filtered by name or group), creates one
// of every kind the catalogue knows, renames, deletes, sets a provider's group, edits its
// parameters and its links and shows its usage map. Every command changes the live skin at once;
// there is nothing to cancel. At most one instance exists. UI thread.

#include "vcl/VCL.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zeph/core/ZEPH.Core.Forward.h"

// A row: Data is the provider. The texts come from the provider whenever they are drawn, so a
// rename or a new group shows at the next paint.
class TZEPHSECustomProvidersEditorItem : public TZCLTreeListNode {
  ZCL_CLASS(TZEPHSECustomProvidersEditorItem, TZCLTreeListNode)
 public:
  using TZCLTreeListNode::TZCLTreeListNode;
  TComponent* GetProvider() const { return static_cast<TComponent*>(Data); }
  // 0 the name, 1 the "CustomGroup" annotation, 2 the schema class name, 3 the description.
  String GetValue(Integer Index) override;
  Integer GetValuesCount() override { return 4; }
  // Column 1 only: stored as the provider's "CustomGroup" annotation.
  void SetValue(Integer Index, const String& Value) override;
};

class TZEPHSECustomProvidersEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSECustomProvidersEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSECustomProvidersEditorDialog(TComponent* AOwner);
  ~TZEPHSECustomProvidersEditorDialog() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  String GetLocalizedSection() override { return u"ZEPHSECustomProvidersEditorDialog"; }
  bool CanCloseByEscape() override { return true; }

  // Shows the dialog modally over OwnerWindow (the main window when null), building it first
  // when none is open; its modal result.
  static Integer Execute(HWND OwnerWindow);
  static TZEPHSECustomProvidersEditorDialog* Instance();

  void RebuildList();
  void UpdateActionStates();
  void UpdateWarnings();
  TComponent* GetFocusedProvider() const;
  // The text the table shows as the hint of Node's row.
  String GetRowHint(TZCLTreeListNode* Node) const;

  TZCLTreeList* GetTable() const { return lvTable; }
  TZCLSearchEdit* GetSearchBox() const { return seSearchBox; }
  TZCLPopupMenu* GetCreateMenu() const { return pmAdd; }
  TZCLImageList* GetGlyphs() const { return ilGlyphs; }
  TAction* GetDeleteAction() const { return acDelete; }
  TAction* GetParametersAction() const { return acParameters; }
  TAction* GetLinksAction() const { return acLinks; }
  TAction* GetRenameAction() const { return acRename; }
  TAction* GetMapAction() const { return acMap; }
  TZCLButton* GetCreateButton() const { return btnCreate; }
  TZCLButton* GetCloseButton() const { return btnClose; }

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  TComponent* lvTableEditCreate(TObject* Sender, const TZCLInplaceInfo& Params, bool& Handled);
  void lvTableEdited(TObject* Sender, Integer ColumnIndex, Integer RowIndex);
  void lvTableFocusedNodeChanged(TObject* Sender);
  void lvTableGetNodeClass(TObject* Sender, TClass& AClass);
  void lvTableKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void lvTableMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
  void lvTableNodeDblClicked(TObject* Sender, TZCLTreeListNode* Node);
  void acDeleteExecute(TObject* Sender);
  void acDeleteUpdate(TObject* Sender);
  void acLinksExecute(TObject* Sender);
  void acParametersExecute(TObject* Sender);
  void acRenameExecute(TObject* Sender);
  void acMapExecute(TObject* Sender);
  void btnCloseClick(TObject* Sender);
  void miCreateNewClick(TObject* Sender);
  void seSearchBoxChange(TObject* Sender);

 protected:
  void LocalizeForm() override;

 private:
  void FillCreateMenu();
  void FocusProvider(TComponent* Provider);
  void QueuedRebuild();

  TZCLTreeListNode* FHintNode = nullptr;
  TZEPHBackground* Background = nullptr;
  TZCLSearchEdit* seSearchBox = nullptr;
  TZCLTreeList* lvTable = nullptr;
  TZCLPanel* pnlButtons = nullptr;
  TZCLButton* btnCreate = nullptr;
  TZCLButton* btnEdit = nullptr;
  TZCLButton* btnLinks = nullptr;
  TZCLButton* btnMap = nullptr;
  TZCLButton* btnRename = nullptr;
  TZCLButton* btnDelete = nullptr;
  TZCLButton* btnClose = nullptr;
  TZCLPopupMenu* pmAdd = nullptr;
  TZCLImageList* ilGlyphs = nullptr;
  TActionList* alActions = nullptr;
  TAction* acDelete = nullptr;
  TAction* acParameters = nullptr;
  TAction* acLinks = nullptr;
  TAction* acRename = nullptr;
  TAction* acMap = nullptr;
};
