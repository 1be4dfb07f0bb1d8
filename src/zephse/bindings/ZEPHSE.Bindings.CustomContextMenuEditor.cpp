/*
 * Edits a custom context menu by taking its items out of the menu and into a tree. Execute calls
 * Load, which takes the XML snapshot and then empties the menu item by item into nodes; at the end
 * Apply links the items together again in the tree's shape, or Cancel frees them and loads the
 * snapshot. Meanwhile the items have no parent item, and the node destructor depends on that: it
 * frees an item only when nothing holds it. Test attaches the items just for the popup and
 * detaches them afterwards. The focused node drives the inspector and decides where new items go.
 */
#include "zephse/bindings/ZEPHSE.Bindings.CustomContextMenuEditor.h"

#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"


namespace {

bool IsLinkItem(TMenuItem* Item) { return dynamic_cast<TZCLMenuItemLink*>(Item) != nullptr; }

// The link test comes first, so a link item gets image 2 even if it also counts as a line. A null
// item gets 0.
Integer ImageIndexOf(TMenuItem* Item) {
  if (IsLinkItem(Item)) return 2;
  return Item && Item->IsLine() ? 1 : 0;
}

// The three node images in the order of ImageIndexOf; a missing resource leaves the list empty.
void AddNodeImages(TZCLImageList* List) {
  try {
    TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
    image->LoadFromResource(nullptr, u"MENUNODES_16", u"BITMAP");
    TBitmap bitmap;
    image->SaveToBitmap(&bitmap);
    // The pictures are drawn on the rows: their alpha (straight) stays, not a black ground.
    if (bitmap.GetPixelFormat() == TPixelFormat::pf32bit) bitmap.SetAlphaFormat(afDefined);
    List->AddBitmap(&bitmap);
  } catch (const Exception&) {
  }
}

}  // namespace

// ---- TZEPHSECustomMenuState -------------------------------------------------------------------

TZEPHSECustomMenuState::TZEPHSECustomMenuState()
    : FDocument(Create<TZCLXMLDocument>()), FResources(new TZSESkinResources()), FSchema(new TZSESchema(FResources)) {}

// The schema goes first because it was built on FResources.
TZEPHSECustomMenuState::~TZEPHSECustomMenuState() {
  Free(FSchema);
  Free(FResources);
  Free(FDocument);
}

// Each call adds another "item" node, while Restore reads node 0, so a state object serves for one
// snapshot.
void TZEPHSECustomMenuState::Save(TZSECustomContextMenu* Menu) { FSchema->Save(Menu, FDocument->Add(u"item")); }

// Needs an earlier Save. References can be resolved only after loading, when the items exist; they
// are looked up by name in the manager, and a name that is not found there, or is not a component,
// resolves to null.
void TZEPHSECustomMenuState::Restore(TZSECustomContextMenu* Menu) {
  FSchema->Load(Menu, FDocument->GetNode(0));
  FSchema->ResolveReferences([](const String& Name) -> TComponent* {
    TZSEManager* manager = TZSEManager::Instance();
    return manager ? dynamic_cast<TComponent*>(manager->FindObject(Name)) : nullptr;
  });
}

// ---- TZEPHSECustomMenuTreeListNode ------------------------------------------------------------

TZEPHSECustomMenuTreeListNode::~TZEPHSECustomMenuTreeListNode() {
  TMenuItem* item = GetItem();
  // An item with a parent belongs to the menu, which is the case after Apply, so closing the
  // dialog then leaves it alive. One without a parent is held by this node alone and would
  // otherwise be left behind.
  if (item && !item->GetParent()) Free(item);
}

String TZEPHSECustomMenuTreeListNode::GetValue(Integer) {
  TMenuItem* item = GetItem();
  if (!item) return String();
  if (!item->GetCaption().empty()) return item->GetCaption();
  if (!item->GetName().empty()) return item->GetName();
  return u"<TMenuItem>";
}

// ---- TZEPHSECustomContextMenuEditorDialog -----------------------------------------------------

TZEPHSECustomContextMenuEditorDialog::TZEPHSECustomContextMenuEditorDialog(TComponent* AOwner)
    : TZCLLocalizableForm(AOwner), FState(Create<TZEPHSECustomMenuState>()) {}

TZEPHSECustomContextMenuEditorDialog::~TZEPHSECustomContextMenuEditorDialog() { Free(FState); }

// The order of creation matters: actions come before the menus and buttons that use them, and
// Background before the panels placed on it.
void TZEPHSECustomContextMenuEditorDialog::AfterConstruction() {
  inherited::AfterConstruction();
  using T = TZEPHSECustomContextMenuEditorDialog;
  SetCaption(u"Context Menu Editor");
  SetPosition(poMainFormCenter);
  SetClientWidth(784);
  SetClientHeight(561);
  GetConstraints()->SetMinWidth(800);
  GetConstraints()->SetMinHeight(600);

  alActions = Create<TActionList>(this);
  // Both Add actions share one handler, as do both Add Link actions. The handler tells them apart
  // by the tag: 0 adds beside the focused node, 1 adds below it.
  acAdd = PlaceAction(this, alActions, u"acAdd", u"Add", 0, TNotifyEvent(this, &T::acAddExecute), ShortCut(VK_INSERT));
  acAddSubItem = PlaceAction(this, alActions, u"acAddSubItem", u"Add Sub Item", 1, TNotifyEvent(this, &T::acAddExecute),
                             ShortCut(VK_INSERT, scCtrl));
  acAddLink = PlaceAction(this, alActions, u"acAddLink", u"Add Link", 0, TNotifyEvent(this, &T::acAddLinkExecute));
  acAddSubItemLink = PlaceAction(this, alActions, u"acAddSubItemLink", u"Add Sub Item Link", 1,
                                 TNotifyEvent(this, &T::acAddLinkExecute));
  acRemove = PlaceAction(this, alActions, u"acRemove", u"Remove", 0, TNotifyEvent(this, &T::acRemoveExecute));

  pmStructure = Create<TZCLPopupMenu>(this);
  pmStructure->SetName(u"pmStructure");
  PlaceMenuItem(this, pmStructure, u"miAdd", acAdd);
  PlaceMenuItem(this, pmStructure, u"miAddLink", acAddLink);
  PlaceMenuItem(this, pmStructure, u"N1", nullptr);
  PlaceMenuItem(this, pmStructure, u"miAddSubItem", acAddSubItem);
  PlaceMenuItem(this, pmStructure, u"miAddSubItemLink", acAddSubItemLink);
  PlaceMenuItem(this, pmStructure, u"N2", nullptr);
  PlaceMenuItem(this, pmStructure, u"miRemove", acRemove);
  auto* pmAdd = Create<TZCLPopupMenu>(this);
  pmAdd->SetName(u"pmAdd");
  PlaceMenuItem(this, pmAdd, u"miAdd2", acAdd);
  PlaceMenuItem(this, pmAdd, u"miAddLink2", acAddLink);
  // Marks the entry that does the same as a click on the button itself.
  pmAdd->GetItems()->GetItem(0)->SetDefault(true);
  auto* pmAddSubItem = Create<TZCLPopupMenu>(this);
  pmAddSubItem->SetName(u"pmAddSubItem");
  PlaceMenuItem(this, pmAddSubItem, u"miAddSubItem2", acAddSubItem);
  PlaceMenuItem(this, pmAddSubItem, u"miAddSubItemLink2", acAddSubItemLink);
  pmAddSubItem->GetItems()->GetItem(0)->SetDefault(true);

  Background = Create<TZEPHBackground>(this);
  Background->SetName(u"Background");
  Background->SetParent(this);
  Background->SetAlign(alClient);

  pnlToolbar = Create<TZCLPanel>(this);
  pnlToolbar->SetName(u"pnlToolbar");
  pnlToolbar->SetParent(Background);
  pnlToolbar->SetAlign(alBottom);
  pnlToolbar->SetHeight(33);
  // No caption is given because the action assigned next supplies it.
  btnAdd = PlaceButton(this, pnlToolbar, u"btnAdd", TRect(0, 4, 110, 29), String());
  btnAdd->SetAction(acAdd);
  btnAdd->SetKind(sbkDropDownButton);
  btnAdd->SetDropDownMenu(pmAdd);
  btnAddSubItem = PlaceButton(this, pnlToolbar, u"btnAddSubItem", TRect(114, 4, 244, 29), String());
  btnAddSubItem->SetAction(acAddSubItem);
  btnAddSubItem->SetKind(sbkDropDownButton);
  btnAddSubItem->SetDropDownMenu(pmAddSubItem);
  btnRemove = PlaceButton(this, pnlToolbar, u"btnRemove", TRect(248, 4, 338, 29), String());
  btnRemove->SetAction(acRemove);
  btnTest = PlaceButton(this, pnlToolbar, u"btnTest", TRect(384, 4, 474, 29), u"Test");
  btnTest->SetAnchors({akTop, akRight});
  btnTest->OnClick = TNotifyEvent(this, &T::btnTestClick);

  pnlProperties = Create<TZCLPanel>(this);
  pnlProperties->SetName(u"pnlProperties");
  pnlProperties->SetParent(Background);
  pnlProperties->SetAlign(alRight);
  pnlProperties->SetWidth(299);
  tvObjectInspector = Create<TZCLObjectInspector>(this);
  tvObjectInspector->SetName(u"tvObjectInspector");
  tvObjectInspector->SetParent(pnlProperties);
  tvObjectInspector->SetAlign(alClient);
  tvObjectInspector->GetSubClass()->OnPropertyAdd =
      TZCLObjectInspectorPropertyAddEvent(this, &T::tvObjectInspectorPropertyAdd);
  tvObjectInspector->GetSubClass()->OnPropertyChanged =
      TZCLObjectInspectorPropertyChangedEvent(this, &T::tvObjectInspectorPropertyChanged);

  tvStructure = Create<TZCLTreeList>(this);
  tvStructure->SetName(u"tvStructure");
  tvStructure->SetParent(Background);
  tvStructure->SetAlign(alClient);
  tvStructure->SetPopupMenu(pmStructure);
  ilImages = Create<TZCLImageList>(this);
  ilImages->SetName(u"ilImages");
  ilImages->SetSize(16);
  ilImages->SetSourceDPI(96);
  AddNodeImages(ilImages);
  tvStructure->BeginUpdate();
  tvStructure->GetOptionsView()->GetNodes()->SetImages(ilImages);
  tvStructure->GetColumns()->Add(u"");
  tvStructure->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  tvStructure->GetOptionsView()->GetColumns()->SetVisible(false);
  tvStructure->GetOptionsView()->GetNodes()->SetGridLines({});
  tvStructure->GetOptionsBehavior()->SetDeleting(true);
  tvStructure->GetOptionsBehavior()->SetDragSorting(true);
  tvStructure->GetOptionsBehavior()->SetDragSortingAllowChangeLevel(true);
  // Must be set before Load adds the first nodes: a node of the stock class would not free its
  // item or show its caption.
  tvStructure->SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent(this, &T::tvStructureGetNodeClass));
  TZCLTreeListSubClass* sub = tvStructure->GetSubClass();
  sub->OnDragSortingNodeOver = TZCLTreeListDragSortingNodeOverEvent(this, &T::tvStructureDragSortingNodeOver);
  sub->OnFocusedNodeChanged = TNotifyEvent(this, &T::tvStructureFocusedNodeChanged);
  sub->OnSelectionChanged = TNotifyEvent(this, &T::tvStructureSelectionChanged);
  tvStructure->EndUpdate();

  btnParams = PlaceButton(this, Background, u"btnParams", TRect(8, 528, 108, 553), u"Parameters");
  btnParams->OnClick = TNotifyEvent(this, &T::btnParamsClick);
  btnOK = PlaceButton(this, Background, u"btnOK", TRect(612, 528, 692, 553), u"Save");
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  btnCancel = PlaceButton(this, Background, u"btnCancel", TRect(696, 528, 776, 553), u"Close");
  btnCancel->SetModalResult(mrCancel);
  Background->GetFooterControls()->Add(btnParams)->SetIndex(0);
  Background->GetFooterControls()->Add(btnOK);
  Background->GetFooterControls()->Add(btnCancel);
  SetActiveControl(tvStructure);
}

void TZEPHSECustomContextMenuEditorDialog::LocalizeForm() {
  inherited::LocalizeForm();
  // Covers a call that comes before AfterConstruction has made the inspector, for instance from
  // the inherited AfterConstruction.
  if (!tvObjectInspector) return;
  tvObjectInspector->Localize(u"ZEPHSEMainForm", tvObjectInspector->GetName());
  // The text is borrowed from another form's section; if it is missing, the caption set so far
  // stays.
  const String params = LangGet(u"ZEPHSEScriptEditorForm", u"btnParams", String());
  if (!params.empty()) btnParams->SetCaption(params);
}

// Load empties the menu at once, so one of the two closing calls has to follow, or the menu would
// be left without items. Anything but a confirmed close, Escape included, goes to Cancel.
bool TZEPHSECustomContextMenuEditorDialog::Execute(HWND OwnerWindow, TZSECustomContextMenu* Menu) {
  using T = TZEPHSECustomContextMenuEditorDialog;
  return ExecuteDialog<T>(
      OwnerWindow, [&](T* Dialog) { Dialog->Load(Menu); },
      [](T* Dialog, bool Confirmed) {
        if (Confirmed)
          Dialog->Apply();
        else
          Dialog->Cancel();
      });
}

// From here on the node may free Item: its destructor does so whenever Item has no parent at that
// moment.
TZCLTreeListNode* TZEPHSECustomContextMenuEditorDialog::AddItemNode(TZCLTreeListNode* Parent, TMenuItem* Item) {
  TZCLTreeListNode* node = Parent->AddChild();
  node->Data = Item;
  node->SetImageIndex(ImageIndexOf(Item));
  return node;
}

// Takes item 0 each time, since Remove moves the rest up; this keeps the order and ends when the
// count is 0. Sub items go before their parent is removed: for A with child B, followed by C, the
// nodes are made in the order A, B, C, with B below A.
void TZEPHSECustomContextMenuEditorDialog::MoveIntoTree(TZCLTreeListNode* Parent, TMenuItem* Item) {
  while (Item->GetCount() > 0) {
    TMenuItem* child = Item->GetItem(0);
    TZCLTreeListNode* node = AddItemNode(Parent, child);
    MoveIntoTree(node, child);
    Item->Remove(child);
  }
}

void TZEPHSECustomContextMenuEditorDialog::Load(TZSECustomContextMenu* Menu) {
  FMenu = Menu;
  // The snapshot has to come before MoveIntoTree, which leaves the menu empty.
  FState->Save(Menu);
  tvStructure->BeginUpdate();
  try {
    MoveIntoTree(tvStructure->GetRootNode(), Menu->GetItems());
  } catch (...) {
    // Closes the update on the failing path too, so that the tree is not left locked.
    tvStructure->EndUpdate();
    throw;
  }
  tvStructure->EndUpdate();
  tvStructure->GetRootNode()->ExpandCollapseChildren(true, true);
  UpdateActions();
  // Appends to the present caption, so Load is meant to run once per dialog.
  SetCaption(GetCaption() + u" - " + Menu->GetName());
}

// Rebuilds the menu from the nodes alone, top down and in child order, so moves made by dragging
// count. It expects the menu to be empty, as Load and DetachAll leave it. Afterwards the items
// have parents, and the nodes no longer free them.
void TZEPHSECustomContextMenuEditorDialog::Apply() {
  std::function<void(TZCLTreeListNode*, TMenuItem*)> walk = [&](TZCLTreeListNode* Node, TMenuItem* Parent) {
    for (Integer i = 0; i < Node->GetChildrenCount(); ++i) {
      TZCLTreeListNode* child = Node->GetChild(i);
      auto* item = static_cast<TMenuItem*>(child->Data);
      // A VCL menu item can sit in only one parent and raises an error when added a second time,
      // so it is first taken out of any old one.
      if (item->GetParent()) item->GetParent()->Remove(item);
      Parent->Add(item);
      walk(child, item);
    }
  };
  walk(tvStructure->GetRootNode(), FMenu->GetItems());
}

// Unlinks the items at every depth without freeing them; the nodes still point to them. Going from
// the end avoids shifting the rest, and the order lost here is kept by the tree.
void TZEPHSECustomContextMenuEditorDialog::DetachAll(TMenuItem* Item) {
  while (Item->GetCount() > 0) {
    TMenuItem* child = Item->GetItem(Item->GetCount() - 1);
    DetachAll(child);
    Item->Remove(child);
  }
}

void TZEPHSECustomContextMenuEditorDialog::Cancel() {
  // The inspector has to let go first, because the object it shows is about to be freed.
  tvObjectInspector->SetInspectedObject(nullptr);
  // Every item is detached first, so that each node frees its own.
  tvStructure->GetRootNode()->ForEach(
      [](TZCLTreeListNode* Node) {
        auto* item = static_cast<TMenuItem*>(Node->Data);
        if (item && item->GetParent()) item->GetParent()->Remove(item);
      },
      true);
  // Destroys the nodes and with them their items, including those added in this session. This
  // precedes Restore so that the rebuilt items do not meet old ones of the same name.
  tvStructure->GetSubClass()->Clear();
  FState->Restore(FMenu);
}

void TZEPHSECustomContextMenuEditorDialog::UpdateActions() {
  inherited::UpdateActions();
  TZCLTreeListNode* focused = tvStructure->GetFocusedNode();
  const bool selected = tvStructure->GetSubClass()->HasSelection() || focused != nullptr;
  // A link item takes no children; tvStructureDragSortingNodeOver keeps the same rule for
  // dragging.
  const bool canHaveChildren = selected && focused && !IsLinkItem(static_cast<TMenuItem*>(focused->Data));
  acAddSubItem->SetEnabled(canHaveChildren);
  acAddSubItemLink->SetEnabled(canHaveChildren);
  acRemove->SetEnabled(selected);
  btnTest->SetEnabled(tvStructure->GetRootNode()->GetChildrenCount() > 0);
}

// With A holding B and the focus on B, Add goes below A and Add Sub Item below B. Without a
// focused node both go to the top level.
TZCLTreeListNode* TZEPHSECustomContextMenuEditorDialog::NewItemParent(bool SubItem) {
  TZCLTreeListNode* focused = tvStructure->GetFocusedNode();
  if (!focused) return tvStructure->GetRootNode();
  if (SubItem) return focused;
  return focused->GetParent() ? focused->GetParent() : tvStructure->GetRootNode();
}

void TZEPHSECustomContextMenuEditorDialog::AddNode(TMenuItem* Item, bool SubItem) {
  TZCLTreeListNode* parent = NewItemParent(SubItem);
  tvStructure->BeginUpdate();
  TZCLTreeListNode* node = AddItemNode(parent, Item);
  parent->SetExpanded(true);
  tvStructure->EndUpdate();
  // Focusing the new node also loads its item into the inspector, through
  // tvStructureFocusedNodeChanged.
  tvStructure->SetFocusedNode(node);
  UpdateActions();
}

void TZEPHSECustomContextMenuEditorDialog::acAddExecute(TObject* Sender) {
  const bool sub = Sender && static_cast<TComponent*>(Sender)->GetTag() == 1;
  // The menu is the owner, so a saved item outlives the dialog. It has no parent item yet: until
  // Apply it hangs only on its node, which frees it if it is removed.
  AddNode(Create<TZSECustomContextMenuItem>(static_cast<TComponent*>(FMenu)), sub);
}

void TZEPHSECustomContextMenuEditorDialog::acAddLinkExecute(TObject* Sender) {
  const bool sub = Sender && static_cast<TComponent*>(Sender)->GetTag() == 1;
  AddNode(Create<TZSECustomContextMenuItemLink>(static_cast<TComponent*>(FMenu)), sub);
}

void TZEPHSECustomContextMenuEditorDialog::acRemoveExecute(TObject*) {
  // As in Cancel, the inspected item may be among those freed below.
  tvObjectInspector->SetInspectedObject(nullptr);
  // A deleted node frees its item only once no menu item holds it: detach the subtree first.
  TZCLTreeListSubClass* sub = tvStructure->GetSubClass();
  for (Integer i = 0; i < sub->GetSelectedCount(); ++i) {
    auto detach = [](TZCLTreeListNode* N) {
      auto* item = static_cast<TMenuItem*>(N->Data);
      if (item && item->GetParent()) item->GetParent()->Remove(item);
    };
    detach(sub->GetSelected(i));
    // If a selected node lies inside another selected one, its item comes by twice; the parent
    // test in detach makes the second pass do nothing.
    sub->GetSelected(i)->ForEach(detach, true);
  }
  tvStructure->GetSubClass()->DeleteSelected();
  UpdateActions();
}

void TZEPHSECustomContextMenuEditorDialog::btnParamsClick(TObject*) {
  // The hint goes to the menu straight away, not through Apply. The dialog edits this local copy,
  // so a cancelled prompt changes nothing.
  String hint = FMenu->GetHint();
  const String prompt = LangGet(u"ZEPHSESkinHintsForm", u"C1", u"Hint") + u":";
  TCustomForm* active = Screen->GetActiveForm();
  if (TZCLInputQueryDialog::Execute(FMenu->GetName(), prompt, hint, active ? active->GetHandle() : nullptr))
    FMenu->SetHint(hint);
}

// Shows the menu as Save would build it, then undoes the links. If the items stayed attached, a
// node deleted later would not free its item, and the item would remain in the menu.
void TZEPHSECustomContextMenuEditorDialog::btnTestClick(TObject*) {
  Apply();
  try {
    FMenu->PopupAt(btnTest->ClientToScreen(btnTest->GetClientRect()));
  } catch (...) {
    // The links are undone on failure too, before the exception goes on.
    DetachAll(FMenu->GetItems());
    throw;
  }
  DetachAll(FMenu->GetItems());
}

void TZEPHSECustomContextMenuEditorDialog::tvObjectInspectorPropertyAdd(TObject*, TObject* AObject, PPropInfo APropInfo,
                                                                        bool& AAllow) {
  static const Char* const kLinkProps[] = {u"Bindings", u"Name", u"Link"};
  static const Char* const kItemProps[] = {u"Bindings",        u"Glyph",     u"ImageIndex", u"Name",
                                           u"RadioGroupIndex", u"RadioItem", u"OnClick",    u"Caption"};
  // Starts from a refusal whatever came in, so a property is shown only if it is listed for the
  // item's type: Caption appears for an ordinary item, Link only for a link item.
  AAllow = false;
  auto allow = [&](const auto& Names) {
    for (const Char* name : Names)
      if (APropInfo->Name == name) AAllow = true;
  };
  if (dynamic_cast<TZCLMenuItemLink*>(AObject))
    allow(kLinkProps);
  else
    allow(kItemProps);
}

// An edit can change the kind of a row: a caption of "-" turns a VCL menu item into a line, and
// its image from 0 to 1. The images of the whole tree are refreshed, with no search for the edited
// node.
void TZEPHSECustomContextMenuEditorDialog::tvObjectInspectorPropertyChanged(TObject*, TObject*, PPropInfo,
                                                                            TZCLPropertyEditor*) {
  tvStructure->GetRootNode()->ForEach(
      [](TZCLTreeListNode* Node) { Node->SetImageIndex(ImageIndexOf(static_cast<TMenuItem*>(Node->Data))); }, true);
  tvStructure->Invalidate();
}

void TZEPHSECustomContextMenuEditorDialog::tvStructureDragSortingNodeOver(TObject*, TZCLTreeListNode* ANode,
                                                                          TZCLTreeListDropTargetInsertMode AMode,
                                                                          bool& AAllowed) {
  // Only refuses and otherwise leaves the tree's own verdict. Dropping before or after a link item
  // is not affected.
  if (AMode == dtimInto && ANode && IsLinkItem(static_cast<TMenuItem*>(ANode->Data))) AAllowed = false;
}

void TZEPHSECustomContextMenuEditorDialog::tvStructureFocusedNodeChanged(TObject*) {
  TZCLTreeListNode* focused = tvStructure->GetFocusedNode();
  // With no focused node the inspector is emptied, so it does not go on showing an item that is no
  // longer focused.
  tvObjectInspector->SetInspectedObject(focused ? static_cast<TMenuItem*>(focused->Data) : nullptr);
  UpdateActions();
}

void TZEPHSECustomContextMenuEditorDialog::tvStructureGetNodeClass(TObject*, TClass& AClass) {
  AClass = TZEPHSECustomMenuTreeListNode::StaticClass();
}

void TZEPHSECustomContextMenuEditorDialog::tvStructureSelectionChanged(TObject*) { UpdateActions(); }
