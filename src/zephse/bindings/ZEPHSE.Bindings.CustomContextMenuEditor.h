#pragma once
// The editor of one custom context menu of the live skin: its items and link items in a tree
// (added, removed, moved by drag and drop), the focused item in an object inspector, the menu's
// hint behind Parameters, and a try-out of the menu. While it is open the tree's nodes hold the
// items. Save gives the tree's structure to the menu; Close frees what the dialog made and
// rebuilds the menu from an XML snapshot taken when the dialog opened.

#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/providers/ZSE.Providers.Forward.h"

// The snapshot of a menu: its whole schema form in a document of its own.
class TZEPHSECustomMenuState : public TObject {
  ZCL_CLASS(TZEPHSECustomMenuState, TObject)
 public:
  TZEPHSECustomMenuState();
  ~TZEPHSECustomMenuState() override;
  void Save(TZSECustomContextMenu* Menu);
  // Loads the menu from the snapshot and resolves its references by name through the skin.
  void Restore(TZSECustomContextMenu* Menu);

 private:
  TZCLXMLDocument* FDocument;
  TZSESkinResources* FResources;
  TZSESchema* FSchema;
};

// A node of the structure tree: Data is its menu item, which the node frees when no menu item
// holds it any more.
class TZEPHSECustomMenuTreeListNode : public TZCLTreeListNode {
  ZCL_CLASS(TZEPHSECustomMenuTreeListNode, TZCLTreeListNode)
 public:
  using TZCLTreeListNode::TZCLTreeListNode;
  ~TZEPHSECustomMenuTreeListNode() override;
  TMenuItem* GetItem() const { return static_cast<TMenuItem*>(Data); }
  // The caption, else the name, else "<TMenuItem>".
  String GetValue(Integer Index) override;
  Integer GetValuesCount() override { return 1; }
};

class TZEPHSECustomContextMenuEditorDialog : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSECustomContextMenuEditorDialog, TZCLLocalizableForm)
 public:
  explicit TZEPHSECustomContextMenuEditorDialog(TComponent* AOwner);
  ~TZEPHSECustomContextMenuEditorDialog() override;
  void AfterConstruction() override;
  String GetLocalizedSection() override { return u"ZEPHSECustomContextMenuEditorDialog"; }
  bool CanCloseByEscape() override { return true; }

  // True on Save.
  static bool Execute(HWND OwnerWindow, TZSECustomContextMenu* Menu);

  void Load(TZSECustomContextMenu* Menu);
  // The tree's structure into the menu.
  void Apply();
  // Frees the dialog's items and rebuilds the menu from the snapshot.
  void Cancel();
  // Also the form's own idle update of its controls' actions.
  void UpdateActions() override;

  TZCLTreeList* GetTree() const { return tvStructure; }
  TZCLObjectInspector* GetInspector() const { return tvObjectInspector; }
  TZCLButton* GetOkButton() const { return btnOK; }
  TZCLButton* GetCancelButton() const { return btnCancel; }
  TZCLButton* GetParamsButton() const { return btnParams; }
  TZCLButton* GetAddButton() const { return btnAdd; }
  TZCLButton* GetAddSubItemButton() const { return btnAddSubItem; }
  TZCLButton* GetRemoveButton() const { return btnRemove; }
  TZCLButton* GetTestButton() const { return btnTest; }
  TAction* GetAddSubItemLinkAction() const { return acAddSubItemLink; }
  TAction* GetAddLinkAction() const { return acAddLink; }
  // The tree's node images: 0 item, 1 separator, 2 link item.
  TZCLImageList* GetImages() const { return ilImages; }

  void acAddExecute(TObject* Sender);
  void acAddLinkExecute(TObject* Sender);
  void acRemoveExecute(TObject* Sender);
  void btnParamsClick(TObject* Sender);
  void btnTestClick(TObject* Sender);
  void tvObjectInspectorPropertyAdd(TObject* Sender, TObject* AObject, PPropInfo APropInfo, bool& AAllow);
  void tvObjectInspectorPropertyChanged(TObject* Sender, TObject* AObject, PPropInfo APropInfo,
                                        TZCLPropertyEditor* AProperty);
  void tvStructureDragSortingNodeOver(TObject* Sender, TZCLTreeListNode* ANode,
                                      TZCLTreeListDropTargetInsertMode AMode, bool& AAllowed);
  void tvStructureFocusedNodeChanged(TObject* Sender);
  void tvStructureGetNodeClass(TObject* Sender, TClass& AClass);
  void tvStructureSelectionChanged(TObject* Sender);

 protected:
  void LocalizeForm() override;

 private:
  TZCLTreeListNode* NewItemParent(bool SubItem);
  void AddNode(TMenuItem* Item, bool SubItem);
  TZCLTreeListNode* AddItemNode(TZCLTreeListNode* Parent, TMenuItem* Item);
  void MoveIntoTree(TZCLTreeListNode* Parent, TMenuItem* Item);
  void DetachAll(TMenuItem* Item);

  TZSECustomContextMenu* FMenu = nullptr;
  TZEPHSECustomMenuState* FState;  // owned
  TZEPHBackground* Background = nullptr;
  TZCLTreeList* tvStructure = nullptr;
  TZCLPanel* pnlProperties = nullptr;
  TZCLObjectInspector* tvObjectInspector = nullptr;
  TZCLPanel* pnlToolbar = nullptr;
  TZCLButton* btnAdd = nullptr;
  TZCLButton* btnAddSubItem = nullptr;
  TZCLButton* btnRemove = nullptr;
  TZCLButton* btnTest = nullptr;
  TZCLButton* btnOK = nullptr;
  TZCLButton* btnCancel = nullptr;
  TZCLButton* btnParams = nullptr;
  TActionList* alActions = nullptr;
  TAction* acAdd = nullptr;
  TAction* acAddSubItem = nullptr;
  TAction* acAddLink = nullptr;
  TAction* acAddSubItemLink = nullptr;
  TAction* acRemove = nullptr;
  TZCLPopupMenu* pmStructure = nullptr;
  TZCLImageList* ilImages = nullptr;
};
