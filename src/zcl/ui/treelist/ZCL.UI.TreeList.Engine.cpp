// The tree list engine: node class, selection, focus, deletion, change processing and the
// sorting and grouping requests that the sorter carries out.

#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.InplaceEdit.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Sorting.h"

namespace {
using TLockedUpdate = TZCLTreeListLockedUpdate;
using TLongOperation = TZCLTreeListLongOperation;
}  // namespace

// ---- nodes ----------------------------------------------------------------------------------

TZCLTreeListNode* TZCLTreeListSubClass::CreateNode() {
  // The class is settled once and cached, so the handler is asked again only after
  // SetOnGetNodeClass has cleared FNodeClass.
  if (!FNodeClass) FNodeClass = DoGetNodeClass();
  return FNodeClass->Create<TZCLTreeListNode>(static_cast<IZCLTreeList*>(this));
}

// The handler may replace the proposed class, but null or a class not derived from
// TZCLTreeListNode falls back to the string node, so CreateNode can rely on its cast.
TClass TZCLTreeListSubClass::DoGetNodeClass() {
  TClass result = TZCLTreeListStringNode::StaticClass();
  if (FOnGetNodeClass) FOnGetNodeClass(this, result);
  if (!result || !result->InheritsFrom(TZCLTreeListNode::StaticClass())) result = TZCLTreeListStringNode::StaticClass();
  return result;
}

void TZCLTreeListSubClass::SetOnGetNodeClass(const TZCLTreeListGetNodeClassEvent& Value) {
  if (FOnGetNodeClass == Value) return;
  // Existing nodes keep the class they were made with, so the handler can change only while the
  // root has no children. The check comes before any assignment: a refused call leaves the list as
  // it was.
  if (FRoot && FRoot->GetChildrenList() && FRoot->GetChildrenList()->GetCount() > 0)
    throw EInvalidOperation(u"Cannot change class of nodes if nodes are already created");
  FOnGetNodeClass = Value;
  TZCLTreeListNode* root = FRoot;
  // The field is cleared before the old root is freed, so code reached from its destruction finds
  // no root instead of a dying one.
  FRoot = nullptr;
  Free(root);
  // Without this, CreateNode would build the new root from the class cached for the previous
  // handler.
  FNodeClass = nullptr;
  FRoot = CreateNode();
  FRoot->SetHasChildrenFlag(true);
  FRoot->SetExpanded(true);
  Changed(ChangeStruct);
}

void TZCLTreeListSubClass::DoNodeChecked(TZCLTreeListNode* Node) {
  if (OnNodeChecked) OnNodeChecked(this, Node);
}

void TZCLTreeListSubClass::DoGetNodeChildren(TZCLTreeListNode* Node) {
  if (OnGetNodeChildren) OnGetNodeChildren(this, Node);
}

void TZCLTreeListSubClass::NodeValuesChanged(Integer ValueIndex) {
  Cardinal flags = 0x21;
  // Grouping and sorting are requested only when the changed value takes part in them. Bit 0x20,
  // part of the starting value, lets ProcessChanges refit the columns when auto best fit is on.
  if (FSorter && FSorter->IsGroupedBy(ValueIndex)) flags |= TreeListChangeGroup;
  if (GetSorter()->IsSortedBy(ValueIndex)) flags |= TreeListChangeSort;
  Changed(flags);
}

// ---- focus and selection --------------------------------------------------------------------

TZCLTreeListNode* TZCLTreeListSubClass::GetFocusedNode() const {
  if (auto* node = dynamic_cast<TZCLTreeListNode*>(FocusedObject)) return node;
  // A focused group is represented by its first linked node; with nothing focused, the first
  // selected node stands in.
  if (auto* group = dynamic_cast<TZCLTreeListGroup*>(FocusedObject)) return group->GetLinks()->First();
  return FSelection.First();
}

void TZCLTreeListSubClass::SetFocusedNode(TZCLTreeListNode* Node) {
  if (Node != FocusedObject) SetFocusedObject(Node, true, true);
}

void TZCLTreeListSubClass::SetFocusedObject(TObject* Object, bool DropSelection, bool MakeVisible) {
  if (Object && Object == FRoot) return;
  // In a disabled list a request to focus a row becomes a request to clear the focus.
  if (!GetEnabled()) Object = nullptr;
  // SelectNone below, and handlers reached by expanding, move focus themselves: those calls must
  // not fight this one.
  if (FFocusChanging) return;
  TLockedUpdate update(this);
  // The destructor resets the flag even when a handler throws. Being declared after the update
  // lock, the guard is destroyed first, so the flag is already down when the lock is released.
  struct TGuard {
    bool& Flag;
    explicit TGuard(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TGuard() { Flag = false; }
  } guard(FFocusChanging);
  // Focus moved by other means ends a search; a filter stays until the user clears it.
  if (FIncSearch->GetMode() != ismFilter) FIncSearch->Cancel();
  // A selection made up of just this object is kept. With A and B selected, focusing A drops both
  // and SelectObject then selects A again.
  if (DropSelection && (FSelection.GetCount() > 1 || (FSelection.GetCount() == 1 && FSelection.First() != Object)))
    SelectNone();
  ExpandParents(Object);
  SelectObject(Object, 1);
  // Focusing a row always drops the focused column, so a caller that wants a column focused must
  // set it after this call.
  const bool columnChanged = FocusedColumn != nullptr;
  FocusedColumn = nullptr;
  const bool objectChanged = FocusedObject != Object;
  FocusedObject = Object;
  // ProcessChanges turns these bits into actions: 0x200 and 0x400 raise the node and column focus
  // events, 0x800 scrolls to the focused object.
  Cardinal flags = ChangeContent;
  if (objectChanged) flags |= 0x200;
  if (columnChanged) flags |= 0x400;
  if (MakeVisible && Object) flags |= 0x800;
  Changed(flags);
}

void TZCLTreeListSubClass::NodeSetSelected(TZCLTreeListNode* Node, bool& Selected) {
  TLockedUpdate update(this);
  // Selected is also the answer to the caller: a disabled list turns a request to select into a
  // deselection.
  Selected = Selected && GetEnabled();
  if (Selected) {
    // Single-select empties the list before adding. The loop ends only because SetSelected(false)
    // takes the node out of FSelection, as the branch below does.
    if (!FOptionsSelection->GetMultiSelect())
      while (FSelection.GetCount() > 0) FSelection.Last()->SetSelected(false);
    FSelection.Add(Node);
  } else {
    for (Integer i = FSelection.GetCount() - 1; i >= 0; --i)
      if (FSelection[i] == Node) {
        FSelection.Delete(i);
        break;
      }
  }
  Changed(0x101);
}

void TZCLTreeListSubClass::SelectNone() {
  TLockedUpdate update(this);
  while (FSelection.GetCount() > 0) FSelection.Last()->SetSelected(false);
  // When SelectNone is called from SetFocusedObject, this nested request returns at the
  // FFocusChanging check and the outer call sets the focus.
  SetFocusedNode(nullptr);
}

void TZCLTreeListSubClass::SelectAll() {
  TZCLTreeListNodeList* rows = GetAbsoluteVisibleNodes();
  if (!rows || rows->GetCount() == 0) return;
  TLockedUpdate update(this);
  // Entries may be null and are skipped. In single-select each row replaces the one before it,
  // which is why the focused node is selected once more afterwards.
  for (TZCLTreeListNode* node : *rows)
    if (node) node->SetSelected(true);
  // Single-select leaves only the focused node selected.
  TObject* focus = FocusedObject ? FocusedObject : rows->First();
  if (auto* node = dynamic_cast<TZCLTreeListNode*>(focus)) node->SetSelected(true);
  // DropSelection must be false here, or focusing one row would undo the selection just made.
  SetFocusedObject(focus, false, true);
}

void TZCLTreeListSubClass::SelectInvert() {
  TZCLTreeListNodeList* rows = GetAbsoluteVisibleNodes();
  if (!rows || rows->GetCount() == 0 || !FOptionsSelection->GetMultiSelect()) return;
  TLockedUpdate update(this);
  for (TZCLTreeListNode* node : *rows)
    if (node) node->SetSelected(!node->GetSelected());
  // With rows A, B, C and only B selected, the inversion leaves A and C and the focus goes to A.
  // When nothing ends up selected, the focus is left alone.
  if (TZCLTreeListNode* first = FSelection.First()) SetFocusedObject(first, false, true);
}

void TZCLTreeListSubClass::ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Item) {
  TLockedUpdate update(this);
  FColumns->ConfigLoad(Ini, Section, Item + u".ColumnsData");
  // A sort order that arrives with the column data must not take effect while sorting is disabled.
  if (FOptionsBehavior->GetSortingMode() == tlsmDisabled) ResetSortingParams();
}

void TZCLTreeListSubClass::Localize(const String& Section) { FColumns->Localize(Section); }

void TZCLTreeListSubClass::ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item) {
  // The key suffix must stay the same as in ConfigLoad, or saved column settings are no longer
  // found.
  FColumns->ConfigSave(Ini, Section, Item + u".ColumnsData");
}

// ---- deleting, clearing, reloading ----------------------------------------------------------

bool TZCLTreeListSubClass::DoCanDeleteSelected() {
  bool allow = true;
  if (OnCanDeleteSelected) OnCanDeleteSelected(this, allow);
  return allow;
}

void TZCLTreeListSubClass::DeleteSelected() {
  if (!HasSelection() || !DoCanDeleteSelected()) return;
  TLongOperation operation(this);
  TLockedUpdate update(this);
  DoDeleteSelected();
}

void TZCLTreeListSubClass::DoDeleteSelected() {
  // Only the topmost selected nodes: freeing one frees its selected descendants with it.
  TZCLTreeListNodeList victims;
  // Victims are collected first because freeing nodes inside this loop would disturb the list
  // being walked. With a parent and its child both selected, only the parent becomes a victim;
  // freeing both would free the child twice.
  for (TZCLTreeListNode* node : FSelection) {
    bool ancestorSelected = false;
    for (TZCLTreeListNode* p = node->GetParent(); p && p != FRoot; p = p->GetParent())
      if (p->GetSelected()) {
        ancestorSelected = true;
        break;
      }
    if (!ancestorSelected) victims.Add(node);
  }
  // Every selected node goes with its topmost selected ancestor.
  FSelection.Clear();
  for (Integer i = victims.GetCount() - 1; i >= 0; --i) Free(victims[i]);
  // Clearing FSelection directly bypasses NodeSetSelected, so the selection change is reported
  // here.
  Changed(0x100);
}

void TZCLTreeListSubClass::Clear() {
  if (!FRoot) return;
  TLongOperation operation(this);
  TLockedUpdate update(this);
  // Focus, groups, selection and the visible row list all refer to nodes, so they are emptied
  // while the nodes still exist; DeleteChildren comes last.
  SetFocusedObject(nullptr, false, false);
  if (FGroups) FGroups->Clear();
  if (FSelection.GetCount() > 0) {
    // The selected nodes go with the root's children below.
    FSelection.Clear();
    Changed(0x100);
  }
  if (TZCLTreeListContentViewInfo* content = GetContent()) content->GetAbsoluteVisibleNodes()->Clear();
  FRoot->DeleteChildren();
}

void TZCLTreeListSubClass::ReloadData() {
  TLockedUpdate update(this);
  // The focus is remembered as a path because Clear frees the nodes; after the reload it is looked
  // up again by name among the new ones.
  const String path = GetPath(GetFocusedNode());
  Clear();
  FRoot->SetHasChildrenFlag(true);
  FRoot->GetChildrenCount();
  SetFocusedPath(path);
}

// Builds the path from the root down, with a backslash after each name: node b under top-level
// node a gives "a\b\". The root and null give an empty string.
String TZCLTreeListSubClass::GetPath(TZCLTreeListNode* Node) {
  if (!Node || Node == FRoot) return String();
  return GetPath(Node->GetParent()) + GetNodePathName(Node) + u"\\";
}

TZCLTreeListNode* TZCLTreeListSubClass::FindByPath(String Path, bool IgnoreCase, bool Exact) {
  // With a closing separator every name in the path, the last included, is followed by one, so the
  // loop needs no special case for the end.
  if (!Path.empty() && Path.back() != u'\\' && Path.back() != u'/') Path += u'\\';
  TZCLTreeListNode* current = FRoot;
  TZCLTreeListNode* reached = nullptr;
  while (!Path.empty() && current) {
    TZCLTreeListNode* match = nullptr;
    const Integer count = current->GetChildrenCount();
    for (Integer i = 0; i < count && !match; ++i) {
      TZCLTreeListNode* child = current->GetChild(i);
      const String name = GetNodePathName(child);
      // A name must leave room for its separator; this also keeps the index on the next line
      // within the path.
      if (name.size() >= Path.size()) continue;
      const Char next = Path[name.size()];
      // Requiring a separator after the name stops a child "ab" from matching the path "abc\". For
      // "a\b\", child "a" matches and two characters are erased, leaving "b\" for the next level.
      if ((next == u'\\' || next == u'/') && zcCompareStrings(StringView(Path).substr(0, name.size()), name, IgnoreCase) == 0)
        match = child;
    }
    if (!match) break;
    Path.erase(0, GetNodePathName(match).size() + 1);
    reached = current = match;
  }
  // Without Exact the deepest node reached is returned, which is null when not even the first name
  // matched. An empty path gives null either way.
  if (Exact && !Path.empty()) return nullptr;
  return reached;
}

// ---- sorting and grouping -------------------------------------------------------------------

TZCLTreeListSorter* TZCLTreeListSubClass::CreateSorter() { return new TZCLTreeListSorter(this); }

TZCLTreeListSorter* TZCLTreeListSubClass::GetSorter() {
  if (!FSorter) FSorter = CreateSorter();
  return FSorter;
}

// sdDefault takes the column out of the sort order. Outside multi-column mode the previous order
// is dropped even when ResetPrevious is false.
void TZCLTreeListSubClass::SortBy(TZCLTreeListColumn* Column, TZCLSortDirection Direction, bool ResetPrevious) {
  if (!Column) return;
  if (Column->GetColumns() != FColumns) throw EInvalidArgument(u"Column that you specified not owned by this TreeList.");
  TLockedUpdate update(this);
  if (ResetPrevious || FOptionsBehavior->GetSortingMode() != tlsmMulti) ResetSortingParams();
  if (Direction != sdDefault) {
    // A column already in the order keeps its place and only changes direction.
    if (!FSortBy.Contains(Column)) FSortBy.Add(Column);
  } else {
    FSortBy.Remove(Column);
    if (FSortBy.GetCount() == 0) DoSortReset();
  }
  Column->SortDirection = Direction;
  Resort();
}

void TZCLTreeListSubClass::SortByColumnClick(TZCLTreeListColumn* Column, bool ResetOthers) {
  TZCLSortDirection next = sdAscending;
  // Clicks cycle through ascending, descending and unsorted. A column not in FSortBy starts at
  // ascending, whatever direction it still holds.
  if (FSortBy.Contains(Column)) next = Column->SortDirection == sdAscending ? sdDescending : sdDefault;
  SortBy(Column, next, ResetOthers);
}

void TZCLTreeListSubClass::ResetSortingParams() {
  FSortBy.Clear();
}

void TZCLTreeListSubClass::Resort() {
  TLongOperation operation(this);
  // Calling ProcessChanges directly sorts at once, even inside the update lock held by SortBy. A
  // pending group change is therefore included, so the rows are not sorted by outdated groups.
  ProcessChanges(TreeListChangeSort | 0x800 | (GetPendingChanges() & TreeListChangeGroup));
}

void TZCLTreeListSubClass::GroupBy(TZCLTreeListColumn* Column, bool ResetPrevious) {
  if (!Column) return;
  TLockedUpdate update(this);
  if (ResetPrevious) ResetGrouping();
  FGroupBy.Add(Column);
  Changed(0x880);
}

void TZCLTreeListSubClass::ResetGrouping() {
  if (FGroupBy.GetCount() == 0) return;
  FGroupBy.Clear();
  Changed(0x880);
}

// Unlike GroupBy and ResetGrouping, which go through Changed, this regroups immediately.
void TZCLTreeListSubClass::Regroup() { ProcessChanges(0x880); }

bool TZCLTreeListSubClass::DoColumnClick(TZCLTreeListColumn* Column) {
  bool handled = false;
  if (OnColumnClick) OnColumnClick(this, Column->GetIndex(), handled);
  return handled;
}

void TZCLTreeListSubClass::ProcessColumnClick(TMouseButton Button, TShiftState Shift, TZCLTreeListColumn* Column) {
  if (Button != TMouseButton::Left || !Column) return;
  TZCLHitTestInfo* hitTest = GetHitTest();
  // The hit test must still describe this click when the method runs. Any state other than fully
  // checked, a mixed one included, turns into checked.
  if (hitTest->GetHitObjectFlag(HitFlagCheckBox)) {
    TLockedUpdate update(this);
    FRoot->SetChildrenCheckState(FRoot->GetChildrenCheckState() == cbChecked ? cbUnchecked : cbChecked);
    return;
  }
  if (hitTest->GetHitObjectFlag(3) || DoColumnClick(Column)) return;
  // This test comes after DoColumnClick, so the click event is raised even when sorting is
  // disabled.
  if (FOptionsBehavior->GetSortingMode() == tlsmDisabled) return;
  // Ctrl asks to keep the other sort columns, which SortBy honours only in multi-column mode.
  SortByColumnClick(Column, !Shift.Contains(ssCtrl));
}

// ---- events ---------------------------------------------------------------------------------

void TZCLTreeListSubClass::DoSelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged(this);
}
void TZCLTreeListSubClass::DoFocusedNodeChanged() {
  if (OnFocusedNodeChanged) OnFocusedNodeChanged(this);
}
void TZCLTreeListSubClass::DoFocusedColumnChanged() {
  if (OnFocusedColumnChanged) OnFocusedColumnChanged(this);
}
void TZCLTreeListSubClass::DoSorting() {
  if (OnSorting) OnSorting(this);
}
void TZCLTreeListSubClass::DoGetNodeHeight(TZCLTreeListNode* Node, Integer& Height) {
  if (OnGetNodeHeight) OnGetNodeHeight(this, Node, Height);
}
void TZCLTreeListSubClass::DoSorted() {
  if (OnSorted) OnSorted(this);
}
void TZCLTreeListSubClass::DoSortReset() {
  // Raised by SortBy when the last sort column is removed; ResetSortingParams alone does not raise
  // it.
  if (OnSortReset) OnSortReset(this);
}

// ---- change processing ----------------------------------------------------------------------

void TZCLTreeListSubClass::ProcessChanges(TZCLCompoundControlChanges Flags) {
  // The editing controller hears of the change before rows are sorted or rebuilt; changes of
  // content alone are not passed to it.
  if ((Flags & ~ChangeContent) && FEditingController) FEditingController->ProcessChanges(Flags);
  if ((Flags & ChangeContent) && !GetEnabled() && HasSelection()) SelectNone();
  if (Flags & ChangeStruct) FGroups->RemoveEmpty();
  if (Flags & 0x3000) {
    // A manual order must not be undone by the sort columns.
    ResetSortingParams();
    Flags |= ChangeStruct;
    // With 0x1000 the group order is applied directly. With only 0x2000 the group bit sends the
    // rows through Sort below, now without sort columns.
    if (Flags & 0x1000)
      GetSorter()->ApplyGroupOrder();
    else
      Flags |= TreeListChangeGroup;
  }
  // Rows are rebuilt only when the order may have changed (rebuilding costs as much as the rows),
  // or when a structural change waits behind an update lock: the old rows may show freed nodes.
  if (Flags & (TreeListChangeSort | TreeListChangeGroup)) {
    const bool moved = GetSorter()->Sort((Flags & TreeListChangeGroup) != 0);
    if (moved || (GetPendingChanges() & ChangeStruct)) Flags |= ChangeStruct;
  }
  if (Flags & 0x10000) SetFocusedObject(nullptr, true, true);
  // The steps above settle order and flags before the base class handles them; the steps below
  // look up cells and so must run after it. Bits added from here on reach only the rest of this
  // method.
  inherited::ProcessChanges(Flags);
  if (Flags & ChangeStruct) {
    // A focused row that went away (collapsed or filtered out) hands focus to its nearest shown ancestor.
    if (FocusedObject && GetContent()) {
      TObject* object = FocusedObject;
      TZCLCompoundControlBaseContentCell* cell = nullptr;
      // If A holds B, B holds C, C is focused and A is collapsed, neither C nor B has a cell, so
      // the focus climbs to A. Reaching the root or an object without a link clears the focus.
      while (object && object != FRoot && !GetContent()->GetCells()->Find(object, cell)) {
        IPtr<IZCLTreeNodeLink> link;
        object = Supports(object, link) ? link->GetLinkParent() : nullptr;
      }
      if (object != FocusedObject) SetFocusedObject(object == FRoot ? nullptr : object, false, false);
    }
    if (FocusedColumn && !FocusedColumn->GetVisible()) {
      FocusedColumn = nullptr;
      Flags |= 0x400;
    }
  }
  // Scrolling waits until the focus has been repaired, so it aims at a row that is shown.
  if ((Flags & 0x800) && FocusedObject) ScrollTo(FocusedObject, 0, FocusedColumn);
  if ((Flags & (ChangeSize | ChangeStruct | 0x20)) && FOptionsBehavior->GetAutoBestFit()) FColumns->ApplyBestFit(true);
  // Handlers run after layout, focus and scrolling are settled, so they see the list in its new
  // state.
  if (Flags & 0x100) DoSelectionChanged();
  if (Flags & 0x200) DoFocusedNodeChanged();
  if (Flags & 0x400) DoFocusedColumnChanged();
  // The nested pass started by Resort gets only sort, scroll and pending group bits, so it does
  // not enter this branch again.
  if (Flags & 0x20000) {
    ResetSortingParams();
    Resort();
  }
}
