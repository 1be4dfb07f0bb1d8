/*
 * Exposes a tree list with its columns, groups and nodes to plugins through wrapper objects. Calls
 * from a plugin resolve incoming wrappers to native items, check that this list owns them, act on
 * the list or its subclass, and return items through HandBack. In the other direction, the
 * handlers set by BindEvents turn native arguments into wrappers and call the plugin's event
 * interfaces, dropping a node event when its node has no wrapper. Item wrappers come from the
 * factories that TreeListAdaptersInitialize registers, so it has to run before items can be handed
 * out.
 */
#include "zeph/pluginui/ZEPH.Core.UI.TreeList.h"

#include "rtl/RTL.Exceptions.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.InplaceEdit.h"
#include "zeph/core/ZEPH.Core.Objects.h"

namespace {
// The wrapper of Obj asked for IID; E_NOINTERFACE with nothing when there is no object.
HRESULT HandBack(TObject* Obj, const TGUID& IID, void** Out) {
  // Cleared first, so that a caller who overlooks the error code finds null instead of an old
  // pointer.
  if (Out) *Out = nullptr;
  if (!Obj) return E_NOINTERFACE;
  return TZEPHCoreAdaptersMap::QueryAdapter(Obj, IID, Out);
}

// Used by the event handlers, where a failed lookup must not throw into the control. No object, a
// refused query and an Exception all give an empty pointer, which the handlers test before calling
// the plugin. Adopt takes over the reference the query returned; adding another would leak the
// wrapper.
template <InterfaceType I>
IPtr<I> WrapperOf(TObject* Obj) {
  void* out = nullptr;
  try {
    if (!Obj || TZEPHCoreAdaptersMap::QueryAdapter(Obj, IIDOf<I>(), &out) < 0 || !out) return {};
  } catch (const Exception&) {
    return {};
  }
  return IPtr<I>::Adopt(static_cast<I*>(out));
}

[[noreturn]] void RaiseIndex(Integer Index, Integer Count) {
  throw EListError(Format(u"List index out of bounds (%d).  Count: %d", {Index, Count}));
}

// Accepts 0 to Count - 1. With a Count of 3, index 2 passes, while 3 and -1 raise EListError. An
// empty list rejects every index.
void CheckIndex(Integer Index, Integer Count) {
  if (Index < 0 || Index >= Count) RaiseIndex(Index, Count);
}
}  // namespace

// ---- tree list ------------------------------------------------------------------------------------

TZCLTreeList* TZEPHUITreeList::AsTreeList() const { return dynamic_cast<TZCLTreeList*>(FObject); }
// Needs a live tree list, since the cast result is used unchecked. Code that can run after the
// control is gone has to test AsTreeList first, as UnbindEvents does.
TZCLTreeListSubClass* TZEPHUITreeList::GetSubClass() const { return AsTreeList()->GetSubClass(); }

TComponent* TZEPHUITreeList::CreateComponent(TComponent* Owner) { return Create<TZCLTreeList>(Owner); }

void TZEPHUITreeList::ComponentCreated() {
  TZEPHUIWinControl::ComponentCreated();
  TZCLTreeList* list = AsTreeList();
  TObject* behavior = list->GetOptionsBehavior();
  TObject* selection = list->GetOptionsSelection();
  TObject* customizing = list->GetOptionsCustomizing();
  TZCLTreeListOptionsView* view = list->GetOptionsView();
  TObject* columns = view->GetColumns();
  TObject* nodes = view->GetNodes();
  // Each row ties a property identifier to a named property of one of the list's option objects.
  // The object matters as much as the name: 42 and 57 are both "Height", but of the columns and of
  // the nodes, and 43 and 59 share "Images" in the same way. Plugins address properties by these
  // numbers, so existing ones must keep their meaning.
  const struct {
    Integer ID;
    const char16_t* Name;
    TObject* Object;
  } map[] = {
      {31, u"Deleting", behavior},
      {32, u"Editing", behavior},
      {33, u"FocusCell", selection},
      {34, u"MultiSelect", selection},
      {35, u"ColumnOrder", customizing},
      {36, u"ColumnVisibility", customizing},
      {37, u"AutoCheckChildren", behavior},
      {38, u"Borders", view},
      {39, u"CellHints", behavior},
      {40, u"CheckBoxes", view},
      {41, u"AutoWidth", columns},
      {42, u"Height", columns},
      {43, u"Images", columns},
      {44, u"Visible", columns},
      {45, u"DragSorting", behavior},
      {46, u"DragSortingAllowChangeLevel", behavior},
      {50, u"GridLines", nodes},
      {51, u"GroupHeight", view},
      {52, u"Groups", behavior},
      {53, u"GroupsAllowCollapse", behavior},
      {54, u"GroupsFocusOnClick", behavior},
      {55, u"HotTrack", behavior},
      {56, u"IncSearchColumnIndex", behavior},
      {57, u"Height", nodes},
      {58, u"ImageAlignment", nodes},
      {59, u"Images", nodes},
      {60, u"SortingMode", behavior},
  };
  for (const auto& m : map) MapProperty(m.ID, m.Name, m.Object);
}

// Compares the item's container with this list's own: the tree list for a node, the column or
// group collection for the others. Null and objects of any other class give false, so callers that
// accept null must deal with it themselves.
bool TZEPHUITreeList::Owns(TObject* Item) const {
  TZCLTreeListSubClass* sub = GetSubClass();
  // The subclass is cast to the interface type so that both sides of the comparison are pointers
  // to the same base.
  if (auto* node = dynamic_cast<TZCLTreeListNode*>(Item)) return node->GetTreeList() == static_cast<IZCLTreeList*>(sub);
  if (auto* column = dynamic_cast<TZCLTreeListColumn*>(Item)) return column->GetColumns() == sub->GetColumns();
  if (auto* group = dynamic_cast<TZCLTreeListGroup*>(Item)) return group->GetGroups() == sub->GetGroups();
  return false;
}

namespace {
template <class T>
T* OwnItem(TObject* Item, bool Owned) {
  // Null passes through although Owns reports false for it, which lets callers treat "no item"
  // separately from "item of another list". The cast below is valid because NodeFrom and
  // ColumnFrom have already checked the class.
  if (Item && !Owned)
    throw EInvalidArgument(
        Format(u"%s that you specified not owned by this TreeList.", {T::StaticClass()->ClassName()}));
  return static_cast<T*>(Item);
}
}  // namespace

// Turns a plugin's wrapper into the native node. It throws for a node of another list, so methods
// that use it must call it inside Checked.
TZCLTreeListNode* TZEPHUITreeList::NodeFrom(IInterface* Node) {
  TObject* node = AdapterGetObjectChecked(Node, TZCLTreeListNode::StaticClass());
  return OwnItem<TZCLTreeListNode>(node, Owns(node));
}

TZCLTreeListColumn* TZEPHUITreeList::ColumnFrom(IInterface* Column) {
  TObject* column = AdapterGetObjectChecked(Column, TZCLTreeListColumn::StaticClass());
  return OwnItem<TZCLTreeListColumn>(column, Owns(column));
}

HRESULT TZEPHUITreeList::AddColumn(const TGUID& IID, void** Column) {
  if (Column) *Column = nullptr;
  return Checked([&] {
    TZCLTreeListColumns* columns = AsTreeList()->GetColumns();
    // Every path has to reach EndUpdate exactly once. If Add throws, the catch block closes the
    // update before passing the exception on; otherwise the columns would stay locked.
    columns->BeginUpdate();
    TZCLTreeListColumn* column = nullptr;
    try {
      column = columns->Add(String());
    } catch (...) {
      columns->EndUpdate();
      throw;
    }
    columns->EndUpdate();
    // The wrapper is requested after the update is closed, so a failure here cannot leave it open.
    // The column stays in the list even if the requested interface is not supported.
    return HandBack(column, IID, Column);
  });
}

HRESULT TZEPHUITreeList::ClearColumns() {
  return Checked([&] {
    AsTreeList()->GetColumns()->Clear();
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::DeleteColumn(Integer Index) {
  return Checked([&] {
    TZCLTreeListColumns* columns = AsTreeList()->GetColumns();
    CheckIndex(Index, columns->GetCount());
    columns->Delete(Index);
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::GetColumn(Integer Index, const TGUID& IID, void** Column) {
  if (Column) *Column = nullptr;
  return Checked([&] {
    TZCLTreeListColumns* columns = AsTreeList()->GetColumns();
    CheckIndex(Index, columns->GetCount());
    return HandBack((*columns)[Index], IID, Column);
  });
}

Integer TZEPHUITreeList::GetColumnCount() {
  return CheckedCount([&] { return AsTreeList()->GetColumns()->GetCount(); });
}

HRESULT TZEPHUITreeList::Clear() {
  return Checked([&] {
    GetSubClass()->Clear();
    return S_OK;
  });
}

// Deletes a node, column or group, whichever the wrapper stands for. The root node needs a test of
// its own, because Owns only looks at which list a node belongs to and the rest of the tree hangs
// from the root. Whatever is refused gives E_UNEXPECTED and leaves the list unchanged.
HRESULT TZEPHUITreeList::Delete(IInterface* Object) {
  return Checked([&] {
    TObject* object = nullptr;
    if (AdapterGetObject(Object, TObject::StaticClass(), object, false) < 0) return E_UNEXPECTED;
    TZCLTreeListSubClass* sub = GetSubClass();
    // Only this list's own items: the object behind another wrapper (the list itself, its form, an
    // item of another list) is no business of this operation.
    if (!Owns(object) || object == sub->GetRootNode()) return E_UNEXPECTED;
    if (auto* node = dynamic_cast<TZCLTreeListNode*>(object)) {
      Free(node);
      return S_OK;
    }
    if (auto* column = dynamic_cast<TZCLTreeListColumn*>(object)) {
      Free(column);
      return S_OK;
    }
    if (auto* group = dynamic_cast<TZCLTreeListGroup*>(object)) {
      // A group is removed through its collection instead of being freed directly. The structural
      // change is reported inside the same update, so the list deals with both when the update
      // ends.
      sub->BeginUpdate();
      sub->GetGroups()->Remove(group);
      sub->Changed(ChangeStruct);
      sub->EndUpdate();
      return S_OK;
    }
    return E_UNEXPECTED;
  });
}

HRESULT TZEPHUITreeList::GetPath(IInterface* Node, IPtr<IZEPHString>& Path) {
  Path = nullptr;
  return Checked([&] {
    Path = MakePluginString(GetSubClass()->GetPath(NodeFrom(Node)));
    return S_OK;
  });
}

// Not a mirror of GetPath: that one describes whichever node it is given, while this one moves the
// focus to the node the path leads to.
HRESULT TZEPHUITreeList::SetPath(IZEPHString* Path) {
  return Checked([&] {
    GetSubClass()->SetFocusedPath(PluginStringToStr(Path));
    return S_OK;
  });
}

// The root stands above the top-level nodes, so a plugin fills or walks the list by calling Add
// and Get on this wrapper.
HRESULT TZEPHUITreeList::GetRootNode(const TGUID& IID, void** Node) {
  if (Node) *Node = nullptr;
  return Checked([&] { return HandBack(GetSubClass()->GetRootNode(), IID, Node); });
}

HRESULT TZEPHUITreeList::MakeTop(IInterface* Node) {
  return Checked([&] {
    GetSubClass()->MakeTop(NodeFrom(Node));
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::MakeVisible(IInterface* Node) {
  return Checked([&] {
    GetSubClass()->MakeVisible(NodeFrom(Node));
    return S_OK;
  });
}

// Index counts the visible rows from the top of the list, not the children of some node. It is the
// same numbering as the node's row property and the row index in the editing events.
HRESULT TZEPHUITreeList::GetAbsoluteVisibleNode(Integer Index, const TGUID& IID, void** Node) {
  if (Node) *Node = nullptr;
  return Checked([&] {
    TZCLTreeListNodeList* rows = GetSubClass()->GetAbsoluteVisibleNodes();
    CheckIndex(Index, rows->GetCount());
    return HandBack((*rows)[Index], IID, Node);
  });
}

Integer TZEPHUITreeList::GetAbsoluteVisibleNodeCount() {
  return CheckedCount([&] { return GetSubClass()->GetAbsoluteVisibleNodes()->GetCount(); });
}

HRESULT TZEPHUITreeList::DeleteSelected() {
  return Checked([&] {
    // Without a focused node nothing is deleted, and the call still returns S_OK.
    if (GetSubClass()->GetFocusedNode()) GetSubClass()->DeleteSelected();
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::SelectAll() {
  return Checked([&] {
    GetSubClass()->SelectAll();
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::SelectNone() {
  return Checked([&] {
    GetSubClass()->SelectNone();
    return S_OK;
  });
}

// The requested interface also selects the item: the group interface gives the focused group, the
// column interface the focused column, and any other identifier the focused node. If nothing of
// that kind has the focus, HandBack answers E_NOINTERFACE.
HRESULT TZEPHUITreeList::GetFocused(const TGUID& IID, void** Object) {
  if (Object) *Object = nullptr;
  return Checked([&] {
    TZCLTreeListSubClass* sub = GetSubClass();
    if (IID == IIDOf<IZEPHUITreeListGroup>()) return HandBack(sub->GetFocusedGroup(), IID, Object);
    if (IID == IIDOf<IZEPHUITreeListColumn>()) return HandBack(sub->FocusedColumn, IID, Object);
    return HandBack(sub->GetFocusedNode(), IID, Object);
  });
}

// Items that cannot be resolved or are not owned by this list are ignored with S_OK. That includes
// null, for which Owns is false, so this call cannot be used to clear the focus.
HRESULT TZEPHUITreeList::SetFocused(IInterface* Object) {
  return Checked([&] {
    TObject* object = nullptr;
    // An item of another list would stay focused here after that list is gone.
    if (AdapterGetObject(Object, TObject::StaticClass(), object, true) < 0 || !Owns(object)) return S_OK;
    TZCLTreeListSubClass* sub = GetSubClass();
    if (auto* column = dynamic_cast<TZCLTreeListColumn*>(object)) {
      // A column can take the focus only while cell focusing is switched on. With the option off,
      // asking for any column clears the focused column instead.
      sub->SetFocusedColumn(sub->GetOptionsSelection()->GetFocusCell() ? column : nullptr);
    } else if (auto* group = dynamic_cast<TZCLTreeListGroup*>(object)) {
      sub->SetFocusedGroup(group);
    } else if (auto* node = dynamic_cast<TZCLTreeListNode*>(object)) {
      sub->SetFocusedNode(node);
    }
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::GetSelected(Integer Index, const TGUID& IID, void** Node) {
  if (Node) *Node = nullptr;
  return Checked([&] {
    TZCLTreeListSubClass* sub = GetSubClass();
    // A bad index is answered with E_INVALIDARG directly instead of the exception CheckIndex
    // raises. With two nodes selected, 0 and 1 are valid and 2 is refused.
    if (Index < 0 || Index >= sub->GetSelectedCount()) return E_INVALIDARG;
    return HandBack(sub->GetSelected(Index), IID, Node);
  });
}

Integer TZEPHUITreeList::GetSelectedCount() {
  return CheckedCount([&] { return GetSubClass()->GetSelectedCount(); });
}

HRESULT TZEPHUITreeList::GetEditingCell(Integer& ColumnIndex, Integer& RowIndex) {
  return Checked([&] {
    TZCLTreeListEditingController* editing = GetSubClass()->GetEditingController();
    // While nothing is being edited, both outputs keep the caller's values, so they mean something
    // only after S_OK.
    if (!editing || !editing->IsEditing()) return E_FAIL;
    ColumnIndex = editing->GetParams().ColumnIndex;
    RowIndex = editing->GetParams().RowIndex;
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::StartEditing(IInterface* Column) {
  return Checked([&] {
    // Resolved before the focus is looked at, so a column of another list is an error even when no
    // node is focused. With a valid column but no focused node, no editor opens and the result is
    // S_OK.
    TZCLTreeListColumn* column = ColumnFrom(Column);
    TZCLTreeListSubClass* sub = GetSubClass();
    if (TZCLTreeListNode* node = sub->GetFocusedNode()) sub->StartEditing(node, column);
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::StopEditing() {
  return Checked([&] {
    TZCLTreeListSubClass* sub = GetSubClass();
    // The edit ends through Cancel, not by applying it. The focused node is then scrolled back
    // into view.
    sub->GetEditingController()->Cancel();
    if (TZCLTreeListNode* node = sub->GetFocusedNode()) sub->MakeVisible(node);
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::GroupBy(IInterface* Column, LongBool ResetPrevious) {
  return Checked([&] {
    GetSubClass()->GroupBy(ColumnFrom(Column), ResetPrevious != 0);
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::GetGroup(Integer Index, const TGUID& IID, void** Group) {
  if (Group) *Group = nullptr;
  return Checked([&] {
    TZCLTreeList* list = AsTreeList();
    CheckIndex(Index, list->GetGroupCount());
    return HandBack(list->GetGroup(Index), IID, Group);
  });
}

Integer TZEPHUITreeList::GetGroupCount() {
  return CheckedCount([&] { return AsTreeList()->GetGroupCount(); });
}

HRESULT TZEPHUITreeList::Regroup() {
  return Checked([&] {
    GetSubClass()->Regroup();
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::ResetGrouping() {
  return Checked([&] {
    GetSubClass()->ResetGrouping();
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::ResetSorting() {
  return Checked([&] {
    TZCLTreeListSubClass* sub = GetSubClass();
    sub->ResetSortingParams();
    // The header's sort marks go; the order stays.
    sub->Changed(ChangeContent);
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::Sort() {
  return Checked([&] {
    GetSubClass()->Resort();
    return S_OK;
  });
}

HRESULT TZEPHUITreeList::SortBy(IInterface* Column, Integer Direction, LongBool ResetPrevious) {
  return Checked([&] {
    TZCLTreeListColumn* column = ColumnFrom(Column);
    // No column means nothing to sort by, and the present sorting stays as it is.
    if (!column) return S_OK;
    TZCLTreeListSubClass* sub = GetSubClass();
    // Direction 0 steps a column that is already sorted by: ascending, descending, default, then
    // ascending again. A column not yet in the sort list starts ascending, whatever direction it
    // still remembers. Direction 2 is descending, and any other nonzero value leaves the ascending
    // preset. So repeated calls with 0 on a fresh column give ascending, then descending.
    TZCLSortDirection direction = sdAscending;
    if (Direction == 0) {
      if (sub->GetSortByList()->Contains(column)) {
        switch (column->SortDirection) {
          case sdAscending:
            direction = sdDescending;
            break;
          case sdDescending:
            direction = sdDefault;
            break;
          default:
            direction = sdAscending;
        }
      }
    } else if (Direction == 2) {
      direction = sdDescending;
    }
    sub->SortBy(column, direction, ResetPrevious != 0);
    return S_OK;
  });
}

// Shared body of ConfigLoad and ConfigSave. The path is split into an INI section and a key prefix
// before the config object is examined, so a path that cannot be split returns S_OK with nothing
// read or written.
HRESULT TZEPHUITreeList::Config(IInterface* Config, IZEPHString* Path, bool Save) {
  return Checked([&] {
    String section, prefix;
    bool hasPrefix = false;
    if (!TZEPHCustomConfigAdapter::SplitKeyPath(PluginStringToStr(Path), section, prefix, hasPrefix)) return S_OK;
    auto* ini = static_cast<TZCLIniFile*>(AdapterGetObjectChecked(Config, TZCLIniFile::StaticClass()));
    // The lookup above can yield null without throwing, and neither the load nor the save may be
    // given a null file.
    if (!ini) throw EInvalidCast(TZCLIniFile::StaticClass()->ClassName());
    if (Save)
      GetSubClass()->ConfigSave(ini, section, prefix);
    else
      GetSubClass()->ConfigLoad(ini, section, prefix);
    return S_OK;
  });
}

// The qualified call is needed because the parameter Config hides the method of the same name.
HRESULT TZEPHUITreeList::ConfigLoad(IInterface* Config, IZEPHString* Path) { return this->Config(Config, Path, false); }
HRESULT TZEPHUITreeList::ConfigSave(IInterface* Config, IZEPHString* Path) { return this->Config(Config, Path, true); }

// ---- events ---------------------------------------------------------------------------------------

void TZEPHUITreeList::BindEvents() {
  TZEPHUIWinControl::BindEvents();
  TZCLTreeListSubClass* sub = GetSubClass();
  using T = TZEPHUITreeList;
  // Each event hooked here needs its counterpart in UnbindEvents. A hook left behind would let the
  // list call into this wrapper after it has been destroyed.
  sub->OnDragSorting = TNotifyEvent(this, &T::DragSorting);
  sub->OnDragSortingNodeOver = TZCLTreeListDragSortingNodeOverEvent(this, &T::DragSortingNodeOver);
  sub->OnCustomDrawNode = TZCLTreeListCustomDrawNodeEvent(this, &T::CustomDrawNode);
  sub->OnCustomDrawNodeCell = TZCLTreeListCustomDrawNodeCellEvent(this, &T::CustomDrawNodeCell);
  sub->OnGetNodeBackground = TZCLTreeListGetNodeBackgroundEvent(this, &T::GetNodeBackground);
  sub->OnColumnClick = TZCLTreeListColumnClickEvent(this, &T::ColumnClick);
  sub->OnEditCreate = TZCLTreeListEditCreateEvent(this, &T::EditCreate);
  sub->OnEditing = TZCLTreeListEditingEvent(this, &T::EditApply);
  sub->OnCalculated = TNotifyEvent(this, &T::Calculated);
  sub->OnFocusedColumnChanged = TNotifyEvent(this, &T::FocusedColumnChanged);
  sub->OnFocusedNodeChanged = TNotifyEvent(this, &T::FocusedNodeChanged);
  sub->OnNodeChecked = TZCLTreeListNodeEvent(this, &T::NodeChecked);
  sub->OnNodeDblClicked = TZCLTreeListNodeEvent(this, &T::NodeDblClicked);
  sub->OnSelectionChanged = TNotifyEvent(this, &T::SelectionChanged);
  sub->OnSorted = TNotifyEvent(this, &T::Sorted);
}

void TZEPHUITreeList::UnbindEvents() {
  TZEPHUIWinControl::UnbindEvents();
  // GetSubClass would dereference a null list, so unbinding stops here once the control is gone.
  if (!AsTreeList()) return;
  TZCLTreeListSubClass* sub = GetSubClass();
  sub->OnDragSorting = nullptr;
  sub->OnDragSortingNodeOver = nullptr;
  sub->OnCustomDrawNode = nullptr;
  sub->OnCustomDrawNodeCell = nullptr;
  sub->OnGetNodeBackground = nullptr;
  sub->OnColumnClick = nullptr;
  sub->OnEditCreate = nullptr;
  sub->OnEditing = nullptr;
  sub->OnCalculated = nullptr;
  sub->OnFocusedColumnChanged = nullptr;
  sub->OnFocusedNodeChanged = nullptr;
  sub->OnNodeChecked = nullptr;
  sub->OnNodeDblClicked = nullptr;
  sub->OnSelectionChanged = nullptr;
  sub->OnSorted = nullptr;
  // BindEvents above does not set the drop events; they are cleared as well so that none of them
  // outlives the unbinding.
  sub->OnDrop = nullptr;
  sub->OnDropOver = nullptr;
  sub->OnDropSourceData = nullptr;
  sub->OnDropSourceFinish = nullptr;
  sub->OnDropSourceStart = nullptr;
}

// Dragging changes the order too, so a plugin that listens for OnSorted is told after the drag
// event. Sorted ignores its argument, hence the null.
void TZEPHUITreeList::DragSorting(TObject*) {
  if (auto events = Events<IZEPHUITreeListDragSortingEvents>()) events->OnDragSorting(Sender());
  Sorted(nullptr);
}

void TZEPHUITreeList::DragSortingNodeOver(TObject*, TZCLTreeListNode* Node, TZCLTreeListDropTargetInsertMode Mode,
                                          bool& Allowed) {
  auto events = Events<IZEPHUITreeListDragSortingEvents>();
  if (!events) return;
  auto node = WrapperOf<IZEPHUITreeListNode>(Node);
  if (!node) return;
  // Into is the preset, so any mode other than after and before is reported as a drop into the
  // node.
  Integer mode = ZEPH_UI_TREELIST_DROP_INTO;
  if (Mode == dtimAfter) mode = ZEPH_UI_TREELIST_DROP_AFTER;
  if (Mode == dtimBefore) mode = ZEPH_UI_TREELIST_DROP_BEFORE;
  // Starts from the list's own verdict, which the plugin may keep or overturn. Without a listener
  // or a node wrapper the function has already returned and that verdict stands.
  LongBool allow = Allowed ? LongTrue : LongFalse;
  events->OnDragSortingNodeOver(Sender(), node.get(), mode, allow);
  Allowed = allow != 0;
}

void TZEPHUITreeList::CustomDrawNode(TObject*, TCanvas* Canvas, const TRect& R, TZCLTreeListNode* Node, bool& Handled) {
  auto events = Events<IZEPHUITreeListCustomDrawEvents>();
  if (!events) return;
  auto node = WrapperOf<IZEPHUITreeListNode>(Node);
  if (!node) return;
  // The plugin starts from "not handled" and has to claim the drawing itself. Its answer replaces
  // Handled, while the early returns above leave the value the list passed in.
  LongBool handled = LongFalse;
  events->OnCustomDrawNode(Sender(), Canvas->GetHandle(), R, node.get(), handled);
  Handled = handled != 0;
}

void TZEPHUITreeList::CustomDrawNodeCell(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data,
                                         bool& Handled) {
  auto events = Events<IZEPHUITreeListCustomDrawEvents>();
  if (!events) return;
  auto node = WrapperOf<IZEPHUITreeListNode>(Data.Node);
  if (!node) return;
  // Unlike the node, the column is optional: the event is still sent with a null column when there
  // is no wrapper for it.
  auto column = WrapperOf<IZEPHUITreeListColumn>(Data.Column);
  LongBool handled = LongFalse;
  events->OnCustomDrawNodeCell(Sender(), Canvas->GetHandle(), Data.Bounds, node.get(), column.get(), handled);
  Handled = handled != 0;
}

void TZEPHUITreeList::GetNodeBackground(TObject*, TZCLTreeListNode* Node, TAlphaColor& Color) {
  auto events = Events<IZEPHUITreeListCustomDrawEvents>();
  if (!events) return;
  auto node = WrapperOf<IZEPHUITreeListNode>(Node);
  if (!node) return;
  // The color crosses to the plugin as a TColor, which has no alpha channel. On the way back it is
  // made fully opaque, even if the plugin changes nothing: an alpha of 128 returns as 255. When
  // there is no listener or no node wrapper, Color keeps its alpha.
  Cardinal color = Cardinal(TAlphaColorHelper::ToColor(Color));
  events->OnGetNodeBackground(Sender(), node.get(), color);
  Color = TAlphaColorHelper::FromColor(TColor(color), 255);
}

// The last argument is left untouched, so a plugin learns of the click but cannot influence what
// the list does with it.
void TZEPHUITreeList::ColumnClick(TObject*, Integer Index, bool&) {
  if (auto events = Events<IZEPHUITreeListEvents>()) events->OnColumnClick(Sender(), Index);
}

TComponent* TZEPHUITreeList::EditCreate(TObject*, const TZCLInplaceInfo& Params, bool& Handled) {
  auto events = Events<IZEPHUITreeListInplaceEditingEvents>();
  if (!events) return nullptr;
  TZCLTreeListNodeList* rows = GetSubClass()->GetAbsoluteVisibleNodes();
  // RowIndex refers to the visible rows. If it lies outside them, Handled is left alone and the
  // list goes on as if no plugin were listening.
  if (Params.RowIndex < 0 || Params.RowIndex >= rows->GetCount()) return nullptr;
  auto node = WrapperOf<IZEPHUITreeListNode>((*rows)[Params.RowIndex]);
  if (!node) return nullptr;
  LongBool allow = LongTrue;
  events->OnEditCreate(Sender(), node.get(), Params.ColumnIndex, allow);
  // Handled without an editor: none opens; otherwise the list makes its own.
  if (allow == 0) Handled = true;
  return nullptr;
}

void TZEPHUITreeList::EditApply(TObject*, Integer ColumnIndex, Integer RowIndex, String& Value) {
  auto events = Events<IZEPHUITreeListInplaceEditingEvents>();
  if (!events) return;
  TZCLTreeListNodeList* rows = GetSubClass()->GetAbsoluteVisibleNodes();
  if (RowIndex < 0 || RowIndex >= rows->GetCount()) return;
  auto node = WrapperOf<IZEPHUITreeListNode>((*rows)[RowIndex]);
  if (!node) return;
  // The text travels both ways: whatever the string object holds after the call becomes the new
  // cell value, so a plugin can correct or replace the input. If there is no listener or the row
  // is out of range, the typed value stays as it is.
  IPtr<IZEPHString> value = MakePluginString(Value);
  events->OnEditApply(Sender(), node.get(), ColumnIndex, value);
  Value = PluginStringToStr(value.get());
}

void TZEPHUITreeList::Calculated(TObject*) {
  if (auto events = Events<IZEPHUITreeListEvents>()) events->OnCalculated(Sender());
}

void TZEPHUITreeList::FocusedColumnChanged(TObject*) {
  if (auto events = Events<IZEPHUITreeListEvents>()) events->OnFocusedColumnChanged(Sender());
}

void TZEPHUITreeList::FocusedNodeChanged(TObject*) {
  if (auto events = Events<IZEPHUITreeListEvents>()) events->OnFocusedNodeChanged(Sender());
}

void TZEPHUITreeList::NodeChecked(TObject*, TZCLTreeListNode* Node) {
  if (auto events = Events<IZEPHUITreeListEvents>())
    if (auto node = WrapperOf<IZEPHUITreeListNode>(Node)) events->OnNodeChecked(Sender(), node.get());
}

void TZEPHUITreeList::NodeDblClicked(TObject*, TZCLTreeListNode* Node) {
  if (auto events = Events<IZEPHUITreeListEvents>())
    if (auto node = WrapperOf<IZEPHUITreeListNode>(Node)) events->OnNodeDblClicked(Sender(), node.get());
}

void TZEPHUITreeList::SelectionChanged(TObject*) {
  if (auto events = Events<IZEPHUITreeListEvents>()) events->OnSelectionChanged(Sender());
}

void TZEPHUITreeList::Sorted(TObject*) {
  if (auto events = Events<IZEPHUITreeListEvents>()) events->OnSorted(Sender());
}

// ---- items ----------------------------------------------------------------------------------------

TZEPHUITreeListCustomAdapter::TZEPHUITreeListCustomAdapter(TObject* AObject)
    : TZEPHUIComponent(static_cast<TPersistent*>(nullptr), soReference) {
  // The base receives a null object and the item is attached here instead. With soReference the
  // wrapper only refers to the item, which continues to belong to its list.
  SetObject(AObject);
}

void TZEPHUITreeListColumn::ComponentCreated() {
  static constexpr const char16_t* names[] = {u"CanResize", u"Caption",     u"DrawIndex", u"ImageIndex", u"Index",
                                              u"TextAlign", u"TextVisible", u"Visible",   u"Width"};
  // Identifiers follow the position in the array, from 1 for CanResize to 9 for Width. Inserting
  // or reordering names would renumber what plugins already use, so new ones belong at the end.
  for (Integer i = 0; i < Integer(std::size(names)); ++i) MapProperty(i + 1, names[i], FObject);
}

void TZEPHUITreeListGroup::ComponentCreated() {
  static constexpr const char16_t* names[] = {u"Caption", u"CheckBoxState", u"Expanded", u"Index", u"Selected"};
  // The same scheme as for columns: Caption is 1 and Selected is 5.
  for (Integer i = 0; i < Integer(std::size(names)); ++i) MapProperty(i + 1, names[i], FObject);
}

HRESULT TZEPHUITreeListGroup::GetNode(Integer Index, const TGUID& IID, void** Node) {
  if (Node) *Node = nullptr;
  return Checked([&] {
    // The links are the nodes gathered in this group, so Index is a position within the group and
    // not a row of the list. The unchecked cast relies on the wrapper being registered for the
    // group class.
    TZCLTreeListNodeList* links = static_cast<TZCLTreeListGroup*>(FObject)->GetLinks();
    CheckIndex(Index, links->GetCount());
    return HandBack((*links)[Index], IID, Node);
  });
}

Integer TZEPHUITreeListGroup::GetNodeCount() {
  return CheckedCount([&] { return static_cast<TZCLTreeListGroup*>(FObject)->GetLinks()->GetCount(); });
}

// The cast is unchecked and rests on RegisterItem pairing this wrapper with the node class.
TZCLTreeListNode* TZEPHUITreeListNode::AsNode() const { return static_cast<TZCLTreeListNode*>(FObject); }

HRESULT TZEPHUITreeListNode::Add(IPtr<IZEPHUITreeListNode>& Node) {
  Node = nullptr;
  return Checked([&] {
    void* out = nullptr;
    // The child exists as soon as AddChild returns, whatever becomes of its wrapper. Adopt then
    // takes over the reference that HandBack returned, without counting it twice.
    const HRESULT r = HandBack(AsNode()->AddChild(), IIDOf<IZEPHUITreeListNode>(), &out);
    if (out) Node = IPtr<IZEPHUITreeListNode>::Adopt(static_cast<IZEPHUITreeListNode*>(out));
    return r;
  });
}

HRESULT TZEPHUITreeListNode::ClearChildren() {
  return Checked([&] {
    AsNode()->DeleteChildren();
    return S_OK;
  });
}

HRESULT TZEPHUITreeListNode::FindByData(Int64 Data, LongBool Recursive, const TGUID& IID, void** Node) {
  if (Node) *Node = nullptr;
  return Checked([&] {
    TZCLTreeListNode* found = nullptr;
    // The number is converted to a pointer exactly as DoSetValueAsInt64 does when storing it, so
    // equal numbers match even where pointers are narrower than 64 bits. No match gives E_FAIL.
    if (!AsNode()->Find(found, reinterpret_cast<void*>(static_cast<intptr_t>(Data)), Recursive != 0)) return E_FAIL;
    return HandBack(found, IID, Node);
  });
}

HRESULT TZEPHUITreeListNode::FindByValue(Integer ColumnIndex, IZEPHString* Text, LongBool Recursive, const TGUID& IID,
                                         void** Node) {
  if (Node) *Node = nullptr;
  return Checked([&] {
    TZCLTreeListNode* found = nullptr;
    if (!AsNode()->Find(found, PluginStringToStr(Text), ColumnIndex, Recursive != 0)) return E_FAIL;
    return HandBack(found, IID, Node);
  });
}

// Negative indexes walk the tree: -1 is the parent, -2 the next sibling and -3 the previous one.
// From 0 on, Index selects a child. With four children, 3 is the last; 4, like -4, finds nothing
// and ends in E_NOINTERFACE instead of the exception CheckIndex would raise.
HRESULT TZEPHUITreeListNode::Get(Integer Index, const TGUID& IID, void** Node) {
  if (Node) *Node = nullptr;
  return Checked([&] {
    TZCLTreeListNode* node = AsNode();
    TZCLTreeListNode* result = nullptr;
    switch (Index) {
      case -1:
        result = node->GetParent();
        break;
      case -2:
        result = node->NextSibling();
        break;
      case -3:
        result = node->PrevSibling();
        break;
      default:
        if (Index >= 0 && Index < node->GetChildrenCount()) result = node->GetChild(Index);
    }
    return HandBack(result, IID, Node);
  });
}

Integer TZEPHUITreeListNode::GetCount() {
  return CheckedCount([&] { return AsNode()->GetChildrenCount(); });
}

HRESULT TZEPHUITreeListNode::ClearValues() {
  return Checked([&] {
    AsNode()->ClearValues();
    return S_OK;
  });
}

HRESULT TZEPHUITreeListNode::GetValue(Integer ColumnIndex, IPtr<IZEPHString>& Text) {
  Text = nullptr;
  return Checked([&] {
    Text = MakePluginString(AsNode()->GetValue(ColumnIndex));
    return S_OK;
  });
}

HRESULT TZEPHUITreeListNode::SetValue(Integer ColumnIndex, IZEPHString* Text) {
  return Checked([&] {
    AsNode()->SetValue(ColumnIndex, PluginStringToStr(Text));
    return S_OK;
  });
}

HRESULT TZEPHUITreeListNode::GetGroup(const TGUID& IID, void** Group) {
  if (Group) *Group = nullptr;
  // For a node that has no group, HandBack turns the null into E_NOINTERFACE.
  return Checked([&] { return HandBack(AsNode()->GetGroup(), IID, Group); });
}

void TZEPHUITreeListNode::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  TZCLTreeListNode* node = AsNode();
  switch (PropertyID) {
    case ZEPH_UI_TREENODE_PROP_ROW:
      Value = node->GetTreeList()->GetAbsoluteVisibleNodes()->IndexOf(node);
      return;
    case ZEPH_UI_TREENODE_PROP_ENABLED:
      Value = node->GetEnabled();
      return;
    case ZEPH_UI_TREENODE_PROP_CHECKED:
      Value = node->GetChecked();
      return;
    case ZEPH_UI_TREENODE_PROP_CHILDREN_CHECKED:
      // A node without children reports 0 and its children's check state is not asked for.
      Value = node->GetChildrenCount() > 0 ? Integer(node->GetChildrenCheckState()) : 0;
      return;
    case ZEPH_UI_TREENODE_PROP_EXPANDED:
      Value = node->GetExpanded();
      return;
    case ZEPH_UI_TREENODE_PROP_IMAGE_INDEX:
      Value = node->GetImageIndex();
      return;
    case ZEPH_UI_TREENODE_PROP_INDEX:
      Value = node->GetIndex();
      return;
    case ZEPH_UI_TREENODE_PROP_LEVEL:
      Value = node->GetLevel();
      return;
    case ZEPH_UI_TREENODE_PROP_SELECTED:
      Value = node->GetSelected();
      return;
    case ZEPH_UI_TREENODE_PROP_DATA:
      // Only the low 32 bits fit here: a stored 0x100000005 reads as 5. DoGetValueAsInt64 returns
      // the whole value.
      Value = Integer(reinterpret_cast<intptr_t>(node->Data));
      return;
    default:
      TZEPHUITreeListCustomAdapter::DoGetValueAsInt32(PropertyID, Value, Result);
  }
}

void TZEPHUITreeListNode::DoGetValueAsInt64(Integer PropertyID, Int64& Value, HRESULT& Result) {
  // Data is answered before the 32-bit route below, which would cut it short. All other properties
  // are read as 32-bit values and widened, and Value is written only on success, so a failed read
  // leaves the caller's variable alone.
  if (PropertyID == ZEPH_UI_TREENODE_PROP_DATA) {
    Value = Int64(reinterpret_cast<intptr_t>(AsNode()->Data));
    return;
  }
  Integer value = 0;
  DoGetValueAsInt32(PropertyID, value, Result);
  if (Result >= 0) Value = value;
}

void TZEPHUITreeListNode::DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) {
  TZCLTreeListNode* node = AsNode();
  switch (PropertyID) {
    case ZEPH_UI_TREENODE_PROP_ENABLED:
      node->SetEnabled(Value != 0);
      return;
    case ZEPH_UI_TREENODE_PROP_CHECKED:
      node->SetChecked(Value != 0);
      return;
    case ZEPH_UI_TREENODE_PROP_EXPANDED:
      node->SetExpanded(Value != 0);
      return;
    case ZEPH_UI_TREENODE_PROP_IMAGE_INDEX:
      node->SetImageIndex(Value);
      return;
    case ZEPH_UI_TREENODE_PROP_INDEX:
      node->SetIndex(Value);
      return;
    case ZEPH_UI_TREENODE_PROP_SELECTED:
      node->SetSelected(Value != 0);
      return;
    case ZEPH_UI_TREENODE_PROP_DATA:
      // Widened so that Data is stored in one place only. The sign is kept, so -1 reads back as -1
      // through either getter.
      DoSetValueAsInt64(PropertyID, Value, Result);
      return;
    // Unlike the getter, the setter does not pass unknown identifiers on to the base class; they
    // are refused here as well.
    default:
      // The row, the children's check state and the level are read only.
      Result = E_INVALIDARG;
  }
}

void TZEPHUITreeListNode::DoSetValueAsInt64(Integer PropertyID, Int64 Value, HRESULT& Result) {
  // Data must be handled here, because the 32-bit setter sends it back to this method and the two
  // would otherwise call each other without end. Other properties are narrowed to 32 bits on the
  // way.
  if (PropertyID == ZEPH_UI_TREENODE_PROP_DATA) {
    AsNode()->Data = reinterpret_cast<void*>(static_cast<intptr_t>(Value));
    return;
  }
  DoSetValueAsInt32(PropertyID, Integer(Value), Result);
}

// ---- unit -----------------------------------------------------------------------------------------

namespace {
template <class TWrapper, InterfaceType I>
void RegisterItem(TClass AClass) {
  TZEPHCoreAdaptersMap::Register(AClass, [](TObject* AObject, TStreamOwnership) {
    return IPtr<IInterface>(static_cast<I*>(Create<TWrapper>(AObject)));
  });
}
}  // namespace

// Until this has run, HandBack and WrapperOf have no factory from here for columns, groups and
// nodes. Each class registered here must also be removed in TreeListAdaptersFinalize.
void TreeListAdaptersInitialize() {
  RegisterItem<TZEPHUITreeListColumn, IZEPHUITreeListColumn>(TZCLTreeListColumn::StaticClass());
  RegisterItem<TZEPHUITreeListGroup, IZEPHUITreeListGroup>(TZCLTreeListGroup::StaticClass());
  RegisterItem<TZEPHUITreeListNode, IZEPHUITreeListNode>(TZCLTreeListNode::StaticClass());
}

// Has to name the same classes as the registration above, or the map would keep a factory for an
// item class after this unit has shut down.
void TreeListAdaptersFinalize() {
  TZEPHCoreAdaptersMap::Unregister(TZCLTreeListColumn::StaticClass());
  TZEPHCoreAdaptersMap::Unregister(TZCLTreeListGroup::StaticClass());
  TZEPHCoreAdaptersMap::Unregister(TZCLTreeListNode::StaticClass());
}
