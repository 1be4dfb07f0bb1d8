/*
 * Holds the columns and row groups of a tree list: their settings, their order, and the saving and
 * loading of the column layout. A setter stores its value and passes a change flag to the tree
 * list, which owns the sort and group-by lists that columns look themselves up in. Columns have
 * two orders, that of the collection, which keys storage and translation, and a separate drawing
 * order kept in step as columns come and go. Groups are looked up by caption and link to nodes
 * that point back at them, so both sides have to be cleared together. Work that touches several
 * items runs between BeginUpdate and EndUpdate of the tree list.
 */
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"

#include <algorithm>
#include <climits>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Scope guard: the destructor calls EndUpdate, so a return or an exception in the middle of a
// batch still balances the BeginUpdate.
struct TTreeListUpdate {
  IZCLTreeList* TreeList;
  explicit TTreeListUpdate(IZCLTreeList* ATreeList) : TreeList(ATreeList) { TreeList->BeginUpdate(); }
  ~TTreeListUpdate() { TreeList->EndUpdate(); }
};

// One column's record in the stored layout.
constexpr Integer ColumnRecordSize = 7;
}  // namespace

// ---- column ---------------------------------------------------------------------------------

TZCLTreeListColumn::TZCLTreeListColumn(TCollection* ACollection) : TZCLCollectionItem(ACollection) {}

// The setters of AutoBestFit, CanResize and Width change each other's fields, so the order in
// which these properties are applied affects the result.
void TZCLTreeListColumn::DeclareProperties(TClassDeclaration<TZCLTreeListColumn>& D) {
  D.Property(u"AutoBestFit", &TZCLTreeListColumn::GetAutoBestFit, &TZCLTreeListColumn::SetAutoBestFit).Default(false);
  D.Property(u"CanResize", &TZCLTreeListColumn::GetCanResize, &TZCLTreeListColumn::SetCanResize)
      .Stored(&TZCLTreeListColumn::IsCanResizeStored);
  D.Property(u"Caption", &TZCLTreeListColumn::GetCaption, &TZCLTreeListColumn::SetCaption);
  D.Property(u"CompareMode", &TZCLTreeListColumn::GetCompareMode, &TZCLTreeListColumn::SetCompareMode)
      .Default(tlcmSmart);
  D.Property(u"DrawIndex", &TZCLTreeListColumn::GetDrawIndex, &TZCLTreeListColumn::SetDrawIndex)
      .Stored(&TZCLTreeListColumn::IsDrawIndexStored);
  D.Property(u"ImageIndex", &TZCLTreeListColumn::GetImageIndex, &TZCLTreeListColumn::SetImageIndex);
  // The collection's order: for scripts and adapters, never stored.
  D.Property(u"Index", &TZCLTreeListColumn::GetIndex, &TZCLTreeListColumn::SetIndex).Stored(false);
  D.Property(u"Tag", &TZCLTreeListColumn::GetTag, &TZCLTreeListColumn::SetTag);
  D.Property(u"TextAlign", &TZCLTreeListColumn::GetTextAlign, &TZCLTreeListColumn::SetTextAlign);
  D.Property(u"TextVisible", &TZCLTreeListColumn::GetTextVisible, &TZCLTreeListColumn::SetTextVisible);
  D.Property(u"Visible", &TZCLTreeListColumn::GetVisible, &TZCLTreeListColumn::SetVisible);
  D.Property(u"Width", &TZCLTreeListColumn::GetWidth, &TZCLTreeListColumn::SetWidth)
      .Stored(&TZCLTreeListColumn::IsWidthStored);
}

TZCLTreeListColumns* TZCLTreeListColumn::GetColumns() const { return static_cast<TZCLTreeListColumns*>(GetCollection()); }

// A column outside a collection has no tree list to tell, so its setters still store values but
// report nothing.
void TZCLTreeListColumn::ReportChange(Cardinal Flags) {
  if (TZCLTreeListColumns* columns = GetColumns()) columns->GetTreeList()->Changed(Flags);
}

// Automatic fitting and resizing by hand exclude each other. Switching it on takes CanResize away;
// switching it off leaves the width and CanResize as they are, so there is nothing to report.
void TZCLTreeListColumn::SetAutoBestFit(bool Value) {
  if (FAutoBestFit == Value) return;
  FAutoBestFit = Value;
  if (Value) {
    FCanResize = false;
    ReportChange(ChangeSize);
  }
}

// A real change in either direction ends automatic fitting. Since AutoBestFit has already set the
// flag to false, a further SetCanResize(false) returns early and leaves the fitting on.
void TZCLTreeListColumn::SetCanResize(bool Value) {
  if (FCanResize == Value) return;
  FCanResize = Value;
  FAutoBestFit = false;
  ReportChange(ChangeSize);
}

void TZCLTreeListColumn::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  ReportChange(ChangeContent);
}

void TZCLTreeListColumn::SetCompareMode(TZCLTreeListCompareMode Value) {
  if (FCompareMode == Value) return;
  FCompareMode = Value;
  ReportChange(TreeListChangeSort);
}

// The position in the drawing order, not in the collection; hidden columns are counted too. The
// result is -1 without a collection.
Integer TZCLTreeListColumn::GetDrawIndex() const {
  TZCLTreeListColumns* columns = GetColumns();
  return columns ? columns->GetDrawingOrder().IndexOf(this) : -1;
}

void TZCLTreeListColumn::SetDrawIndex(Integer Value) {
  TZCLTreeListColumns* columns = GetColumns();
  if (!columns) return;
  TZCLTreeListColumnList& order = columns->GetDrawingOrder();
  // Out of range positions are clamped: with 4 columns, 10 becomes 3 and -2 becomes 0.
  Value = std::max(0, std::min(Value, order.GetCount() - 1));
  const Integer current = order.IndexOf(this);
  if (current < 0 || current == Value) return;
  order.Move(current, Value);
  ReportChange(ChangeStruct);
}

void TZCLTreeListColumn::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  ReportChange(ChangeLayout);  // the header's image takes room from its caption
}

void TZCLTreeListColumn::SetTextAlign(TAlignment Value) {
  if (FTextAlign == Value) return;
  FTextAlign = Value;
  ReportChange(ChangeContent);
}

void TZCLTreeListColumn::SetTextVisible(bool Value) {
  if (FTextVisible == Value) return;
  FTextVisible = Value;
  ReportChange(ChangeLayout);
}

// The flag is kept even without a collection. With one, the batch lets the reports of
// VisibilityChanged reach the tree list as a single update.
void TZCLTreeListColumn::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  TZCLTreeListColumns* columns = GetColumns();
  if (!columns) return;
  columns->BeginUpdate();
  try {
    VisibilityChanged();
  } catch (...) {
    // Balance the BeginUpdate before passing the exception on, or the tree list would stay locked.
    columns->EndUpdate();
    throw;
  }
  columns->EndUpdate();
}

// Showing or hiding a column that takes part in sorting also asks for a new sort, ahead of the
// structure change.
void TZCLTreeListColumn::VisibilityChanged() {
  if (GetSortByIndex() >= 0) ReportChange(TreeListChangeSort);
  ReportChange(ChangeStruct);
}

// An explicit width ends automatic fitting, even when it equals the current one, because the flag
// is cleared before the comparison. Widths below 2 are raised to 2.
void TZCLTreeListColumn::SetWidth(Integer Value) {
  FAutoBestFit = false;
  Value = std::max(2, Value);
  if (FWidth == Value) return;
  FWidth = Value;
  ReportChange(ChangeSize);
}

// Leaves a column alone when it is neither resizable nor fitted automatically. The field is
// written directly because SetWidth would switch AutoBestFit off. The column must belong to a
// collection here.
void TZCLTreeListColumn::ApplyBestFit() {
  if (!FCanResize && !FAutoBestFit) return;
  FWidth = std::max(2, GetColumns()->GetTreeList()->GetColumnWidth(this));
  ReportChange(ChangeSize);
}

Integer TZCLTreeListColumn::GetGroupByIndex() const {
  TZCLTreeListColumns* columns = GetColumns();
  return columns ? columns->GetTreeList()->GetGroupByList()->IndexOf(this) : -1;
}

Integer TZCLTreeListColumn::GetSortByIndex() const {
  TZCLTreeListColumns* columns = GetColumns();
  return columns ? columns->GetTreeList()->GetSortByList()->IndexOf(this) : -1;
}

// Follows the drawing order and does not skip hidden columns. An index of 0 or more implies a
// collection, so columns needs no check of its own.
TZCLTreeListColumn* TZCLTreeListColumn::NextSibling() const {
  const Integer index = GetDrawIndex();
  TZCLTreeListColumns* columns = GetColumns();
  return index >= 0 && index + 1 < columns->GetDrawingOrder().GetCount() ? columns->GetDrawingItem(index + 1) : nullptr;
}

TZCLTreeListColumn* TZCLTreeListColumn::PrevSibling() const {
  const Integer index = GetDrawIndex();
  return index > 0 ? GetColumns()->GetDrawingItem(index - 1) : nullptr;
}

// The key uses the collection index, so rearranging the columns on screen does not change which
// text belongs to which column: the third column added reads c[2].
void TZCLTreeListColumn::Localize(const String& Section) {
  SetCaption(LangGet(Section, u"c[" + IntToStr(GetIndex()) + u"]", FCaption));
}

// Copies the fields directly, since the setters would undo each other: SetWidth, for one, clears
// FAutoBestFit. One structure change then covers them all. The sort direction and the drawing
// position of the target stay as they were.
void TZCLTreeListColumn::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZCLTreeListColumn*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FAutoBestFit = source->FAutoBestFit;
  FCanResize = source->FCanResize;
  FCaption = source->FCaption;
  FImageIndex = source->FImageIndex;
  FCompareMode = source->FCompareMode;
  FTextAlign = source->FTextAlign;
  FTextVisible = source->FTextVisible;
  FVisible = source->FVisible;
  FWidth = source->FWidth;
  ReportChange(ChangeStruct);
}

// ---- sort-by list ----------------------------------------------------------------------------

void TZCLTreeListSortByList::Removed(TZCLTreeListColumn* Column) { Column->SortDirection = sdDefault; }

// ---- columns --------------------------------------------------------------------------------

TZCLTreeListColumns::TZCLTreeListColumns(IZCLTreeList* ATreeList)
    : TCollection(TZCLTreeListColumn::StaticClass()), FTreeList(ATreeList) {}

// For descendants with their own column class. It has to derive from TZCLTreeListColumn, because
// items are cast to that type without a check.
TZCLTreeListColumns::TZCLTreeListColumns(IZCLTreeList* ATreeList, TCollectionItemClass AItemClass)
    : TCollection(AItemClass), FTreeList(ATreeList) {}

TPersistent* TZCLTreeListColumns::GetOwner() const { return FTreeList->GetObject(); }

// The tree list is locked outside the collection and released after it, so the Update that the
// collection sends when its own lock ends still falls inside the tree list's batch.
void TZCLTreeListColumns::BeginUpdate() {
  FTreeList->BeginUpdate();
  inherited::BeginUpdate();
}

void TZCLTreeListColumns::EndUpdate() {
  inherited::EndUpdate();
  FTreeList->EndUpdate();
}

// The caption is set within the same batch, so the tree list refreshes once for the new column and
// its text.
TZCLTreeListColumn* TZCLTreeListColumns::Add(const String& Caption) {
  BeginUpdate();
  TZCLTreeListColumn* column = nullptr;
  try {
    column = static_cast<TZCLTreeListColumn*>(TCollection::Add());
    column->SetCaption(Caption);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return column;
}

// When captions repeat, the first column in collection order wins.
TZCLTreeListColumn* TZCLTreeListColumns::FindByCaption(const String& Caption) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (zcSameText((*this)[i]->GetCaption(), Caption)) return (*this)[i];
  return nullptr;
}

Integer TZCLTreeListColumns::GetVisibleCount() const {
  Integer result = 0;
  for (Integer i = 0; i < GetCount(); ++i) result += (*this)[i]->GetVisible() ? 1 : 0;
  return result;
}

// With OnlyAutoBestFit false every column is asked, but ApplyBestFit of the column still passes
// over those with a fixed width.
void TZCLTreeListColumns::ApplyBestFit(bool OnlyAutoBestFit) {
  TTreeListUpdate update(FTreeList);
  for (Integer i = 0; i < GetCount(); ++i)
    if (!OnlyAutoBestFit || (*this)[i]->GetAutoBestFit()) (*this)[i]->ApplyBestFit();
}

void TZCLTreeListColumns::Localize(const String& Section) {
  TTreeListUpdate update(FTreeList);
  for (Integer i = 0; i < GetCount(); ++i) (*this)[i]->Localize(Section);
}

// Keeps the drawing order holding the same columns as the collection. A new column is drawn last.
// Any other action means the column is leaving, and it is out of the drawing order before the tree
// list hears of it.
void TZCLTreeListColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  inherited::Notify(Item, Action);
  auto* column = static_cast<TZCLTreeListColumn*>(Item);
  if (Action == cnAdded) {
    FDrawingOrder.Add(column);
  } else {
    FDrawingOrder.Remove(column);
    FTreeList->ColumnRemoving(column);
  }
}

// Item is null when the collection as a whole changed, which calls for a rebuild of the structure
// rather than of sizes.
void TZCLTreeListColumns::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  FTreeList->Changed(Item ? ChangeSize : ChangeStruct);
}

// Writes one record per column in collection order, with no count or version, so the layout only
// fits a tree list with the same columns in the same order. Two-byte values go low byte first: a
// width of 300 is stored as 44, 1.
void TZCLTreeListColumns::SaveToStream(TStream* Stream) const {
  const TZCLTreeListSortByList* sortBy = FTreeList->GetSortByList();
  for (Integer i = 0; i < GetCount(); ++i) {
    TZCLTreeListColumn* column = (*this)[i];
    const Integer sortIndex = sortBy->IndexOf(column);
    const Integer width = column->GetWidth();
    // The direction is stored one lower and wraps, so 0 becomes 255, and loading adds the one
    // back. An unsorted column also writes 255, and its sort index of -1 becomes 255, 255.
    const Byte record[ColumnRecordSize] = {
        Byte(column->GetDrawIndex()),
        Byte(sortIndex >= 0 ? Byte(column->SortDirection) - 1 : 255),
        Byte(sortIndex & 0xFF),
        Byte((sortIndex >> 8) & 0xFF),
        Byte(column->GetVisible() ? 1 : 0),
        Byte(width & 0xFF),
        Byte((width >> 8) & 0xFF),
    };
    Stream->WriteBuffer(record, ColumnRecordSize);
  }
}

// Reads the records first and gathers the drawing and sort positions in slots, then applies them
// in order. Moving columns while reading would shift the ones already placed.
void TZCLTreeListColumns::LoadFromStream(TStream* Stream) {
  TTreeListUpdate update(FTreeList);
  TZCLTreeListSortByList* sortBy = FTreeList->GetSortByList();
  // Removal from the sort list resets a column's SortDirection, so the list is emptied before new
  // directions are read. The old sorting is gone even if the stream turns out to be empty.
  sortBy->Clear();
  const Integer count = GetCount();
  std::vector<TZCLTreeListColumn*> display(size_t(count), nullptr), sorting(size_t(count), nullptr);
  for (Integer i = 0; i < count; ++i) {
    Byte record[ColumnRecordSize];
    // A short stream ends the reading; the remaining columns keep their width and visibility, and
    // their slots stay null.
    if (Stream->Read(record, ColumnRecordSize) != ColumnRecordSize) break;
    TZCLTreeListColumn* column = (*this)[i];
    if (FTreeList->GetCustomizingColumnVisibility()) column->SetVisible(record[4] != 0);
    // SetWidth would end automatic fitting, so only columns that can be resized take the stored
    // width.
    if (column->GetCanResize()) column->SetWidth(record[5] | (record[6] << 8));
    const Integer drawIndex = record[0];
    if (drawIndex < count) display[size_t(drawIndex)] = column;
    // The cast restores the sign: 255, 255 reads as -1, meaning not sorted.
    const Integer sortIndex = SmallInt(record[2] | (record[3] << 8));
    if (sortIndex >= 0 && sortIndex < count) {
      sorting[size_t(sortIndex)] = column;
      column->SortDirection = TZCLSortDirection((record[1] + 1) & 0xFF);
    }
  }
  // Positions are filled from the left, so each move leaves the earlier ones settled. With A, B, C
  // stored as C, A, B, moving C to 0 already puts the other two in place. The loop stops at the
  // first gap.
  if (FTreeList->GetCustomizingColumnOrder())
    for (Integer i = 0; i < count && display[size_t(i)]; ++i) display[size_t(i)]->SetDrawIndex(i);
  // Added by ascending sort index, so the primary sort column comes first; a gap ends the list
  // here too.
  for (Integer i = 0; i < count && sorting[size_t(i)]; ++i) sortBy->Add(sorting[size_t(i)]);
  FTreeList->Changed(TreeListChangeSort);
}

// Without a stored entry nothing is loaded, and the current layout and sorting stay.
void TZCLTreeListColumns::ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Key) {
  TMemoryStream stream;
  if (Ini->ReadStream(Section, Key, &stream)) LoadFromStream(&stream);
}

void TZCLTreeListColumns::ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Key) const {
  TMemoryStream stream;
  SaveToStream(&stream);
  Ini->WriteStream(Section, Key, &stream);
}

// ---- groups ---------------------------------------------------------------------------------

TZCLTreeListGroup::TZCLTreeListGroup(const String& ACaption, TZCLTreeListGroups* AOwner)
    : FCaption(ACaption), FLinks(new TZCLTreeListNodeList()), FOwner(AOwner) {}

// BeforeDestruction has already detached the nodes, so only the emptied list is left to free.
TZCLTreeListGroup::~TZCLTreeListGroup() { delete FLinks; }

// Groups are made by the tree list, never stored: these serve scripts and adapters.
void TZCLTreeListGroup::DeclareProperties(TClassDeclaration<TZCLTreeListGroup>& D) {
  using C = TZCLTreeListGroup;
  D.Property(u"Caption", &C::GetCaption).Stored(false);
  D.Property(u"CheckBoxState", &C::GetCheckBoxState, &C::SetCheckBoxState).Stored(false);
  D.Property(u"Expanded", &C::GetExpanded, &C::SetExpanded).Stored(false);
  D.Property(u"Index", &C::GetIndex).Stored(false);
  D.Property(u"Selected", &C::GetSelected, &C::SetSelected).Stored(false);
}

// The tree list is told while the links are still intact. Then each node's back pointer is
// cleared, so that none refers to a freed group. The owner must still be alive, because the tree
// list is reached through it.
void TZCLTreeListGroup::BeforeDestruction() {
  inherited::BeforeDestruction();
  GetTreeList()->GroupRemoving(this);
  for (TZCLTreeListNode* node : *FLinks) node->FGroup = nullptr;
  FLinks->Clear();
  TZCLObjectLinks::Release(this);
}

// Asks the group's own interfaces first, then the base class, and last lets the tree list answer
// on behalf of its child.
HRESULT TZCLTreeListGroup::QueryInterface(const TGUID& IID, void** Obj) {
  if (::detail::QueryInterfaceTable<IZCLTreeNodeLink, IZCLSelectableObject, IZCLExpandableObject, IZCLCheckableObject,
                                    IZCLObjectLinksSupport>(this, IID, Obj))
    return S_OK;
  if (inherited::QueryInterface(IID, Obj) == S_OK) return S_OK;
  return GetTreeList()->QueryChildInterface(this, IID, Obj) ? S_OK : E_NOINTERFACE;
}

IZCLTreeList* TZCLTreeListGroup::GetTreeList() const { return FOwner->GetTreeList(); }

void TZCLTreeListGroup::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  FExpanded = Value;
  GetTreeList()->Changed(ChangeStruct);
}

namespace {
// A node counts as selected when it is, and below an expanded node all children count.
bool CountsAsSelected(TZCLTreeListNode* Node) {
  // Children of a collapsed node are ignored, so a selected collapsed node counts even if its
  // children are not selected.
  if (!Node->GetSelected()) return false;
  if (Node->GetExpanded() && Node->GetChildrenList())
    for (TZCLTreeListNode* child : *Node->GetChildrenList())
      if (!CountsAsSelected(child)) return false;
  return true;
}

// Reaches the same nodes that CountsAsSelected examines: children of a collapsed node keep their
// selection state.
void SelectWithChildren(TZCLTreeListNode* Node, bool Value) {
  Node->SetSelected(Value);
  if (Node->GetExpanded() && Node->GetChildrenList())
    for (TZCLTreeListNode* child : *Node->GetChildrenList()) SelectWithChildren(child, Value);
}
}  // namespace

// Computed from the nodes on each call; the first unselected one decides. A group without nodes
// answers true.
bool TZCLTreeListGroup::GetSelected() {
  for (TZCLTreeListNode* node : *FLinks)
    if (!CountsAsSelected(node)) return false;
  return true;
}

void TZCLTreeListGroup::SetSelected(bool Value) {
  TTreeListUpdate update(GetTreeList());
  for (TZCLTreeListNode* node : *FLinks) SelectWithChildren(node, Value);
}

Integer TZCLTreeListGroup::GetIndex() const { return FOwner->IndexOf(this); }

// A group that is no longer in its owner's list has index -1 and so no siblings.
TZCLTreeListGroup* TZCLTreeListGroup::NextSibling() const {
  const Integer index = GetIndex();
  return index >= 0 && index + 1 < FOwner->GetCount() ? (*FOwner)[index + 1] : nullptr;
}

TZCLTreeListGroup* TZCLTreeListGroup::PrevSibling() const {
  const Integer index = GetIndex();
  return index > 0 ? (*FOwner)[index - 1] : nullptr;
}

// Freeing the groups calls back into this object for the tree list, so it has to happen while the
// members still exist.
TZCLTreeListGroups::~TZCLTreeListGroups() { Clear(); }

Integer TZCLTreeListGroups::IndexOf(const TZCLTreeListGroup* Group) const {
  auto it = std::find(FItems.begin(), FItems.end(), Group);
  return it == FItems.end() ? -1 : Integer(it - FItems.begin());
}

// Captions are unique keys: adding one that exists returns the present group and creates nothing.
TZCLTreeListGroup* TZCLTreeListGroups::Add(const String& Caption) {
  if (TZCLTreeListGroup* group = Find(Caption)) return group;
  TZCLTreeListGroup* group = CreateGroup(Caption);
  FItems.push_back(group);
  if (FLockCount == 0) FIndex[Caption] = group;
  return group;
}

TZCLTreeListGroup* TZCLTreeListGroups::Find(const String& Caption) const {
  auto it = FIndex.find(Caption);
  return it == FIndex.end() ? nullptr : it->second;
}

// The group leaves the list and the caption index before it is freed, so code called during its
// destruction no longer finds it here. Index must be valid.
void TZCLTreeListGroups::Delete(Integer Index) {
  TZCLTreeListGroup* group = FItems[size_t(Index)];
  FItems.erase(FItems.begin() + Index);
  if (FLockCount == 0) FIndex.erase(group->GetCaption());
  Free(group);
}

void TZCLTreeListGroups::Clear() {
  for (Integer i = GetCount() - 1; i >= 0; --i) Delete(i);
}

// Detaches the nodes but keeps the groups, with their expanded state, ready to be filled again.
// RemoveEmpty drops those that stay without nodes.
void TZCLTreeListGroups::ClearLinks() {
  for (TZCLTreeListGroup* group : FItems) {
    for (TZCLTreeListNode* node : *group->GetLinks()) node->FGroup = nullptr;
    group->GetLinks()->Clear();
  }
}

void TZCLTreeListGroups::SetExpanded(bool Value) {
  TTreeListUpdate update(FTreeList);
  for (Integer i = GetCount() - 1; i >= 0; --i) FItems[size_t(i)]->SetExpanded(Value);
}

// Index counts positions in the list before the move, and the moved groups take the order given in
// Groups. Moving A and C to 3 in A, B, C, D gives B, A, C, D. The caption index needs no change,
// since it maps to the groups and not to positions.
void TZCLTreeListGroups::Move(Integer Index, const std::vector<TZCLTreeListGroup*>& Groups) {
  // Both checks run before anything changes, so a refused move leaves the order intact.
  for (TZCLTreeListGroup* group : Groups)
    if (IndexOf(group) < 0) throw EInvalidArgument(u"The group has different owner");
  if (Index < 0 || Index > GetCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  ++FLockCount;
  std::vector<TZCLTreeListGroup*> items = FItems;
  // Moved groups are blanked rather than erased, so Index still points at the intended place when
  // they are inserted; the blanks are removed afterwards.
  for (auto& slot : items)
    if (std::find(Groups.begin(), Groups.end(), slot) != Groups.end()) slot = nullptr;
  items.insert(items.begin() + Index, Groups.begin(), Groups.end());
  items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
  FItems = std::move(items);
  --FLockCount;
  FTreeList->Changed(0x1000);
}

// Runs backwards because Delete shifts the items that follow.
void TZCLTreeListGroups::RemoveEmpty() {
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (FItems[size_t(i)]->GetLinks()->GetCount() == 0) Delete(i);
}

void TZCLTreeListGroups::Remove(TZCLTreeListGroup* Group) {
  const Integer index = IndexOf(Group);
  if (index >= 0) Delete(index);
}

// Orders groups by the root index of the first node in each, after refreshing those indexes. First
// nodes at 5, none and 2 give the order 2, 5, none: empty groups sort last, and the stable sort
// keeps their relative order.
void TZCLTreeListGroups::SortByNodeOrder() {
  if (TZCLTreeListNode* root = FTreeList->GetRootNode())
    if (root->GetChildrenList()) root->GetChildrenList()->UpdateRootIndexes();
  for (TZCLTreeListGroup* group : FItems)
    group->SortData = group->GetLinks()->GetCount() ? group->GetLinks()->First()->RootIndex : INT_MAX;
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](TZCLTreeListGroup* a, TZCLTreeListGroup* b) { return a->SortData < b->SortData; });
}

// Only the column is also registered as a class, since groups are made at run time and not stored.
void RegisterTreeListColumnClasses() {
  RegisterPropertiesLazily<TZCLTreeListColumn>();
  RegisterPropertiesLazily<TZCLTreeListGroup>();
  RegisterClasses({TZCLTreeListColumn::StaticClass()});
}
