/*
 * Builds and edits the node tree and reports each structural or content change to the tree list
 * through its Changed and Node... calls. Edits made of several steps run inside a TTreeListUpdate
 * bracket, and these brackets nest because one edit calls another. Children marked by
 * FHasChildrenFlag are created only when CheckChildrenLoaded runs, which counting, indexing or
 * expanding triggers, while searching and walking use just the nodes that already exist. A node
 * owns its children and frees them in DeleteChildren, and a group and its nodes refer to each
 * other through SetGroup.
 */
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"

#include "rtl/RTL.Format.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"

namespace {
// Brackets a tree list update; EndUpdate also after an exception.
struct TTreeListUpdate {
  IZCLTreeList* TreeList;
  explicit TTreeListUpdate(IZCLTreeList* ATreeList) : TreeList(ATreeList) { TreeList->BeginUpdate(); }
  ~TTreeListUpdate() { TreeList->EndUpdate(); }
};
}  // namespace

// ---- node list ------------------------------------------------------------------------------

bool TZCLTreeListNodeList::IsChild(TZCLTreeListNode* Node) const {
  for (TZCLTreeListNode* item : *this)
    for (TZCLTreeListNode* n = Node; n; n = n->GetParent())
      if (n == item) return true;
  return false;
}

void TZCLTreeListNodeList::GetCheckedCount(Integer& Checked, Integer& Unchecked) const {
  Checked = Unchecked = 0;
  for (TZCLTreeListNode* item : *this) ++(item->GetChecked() ? Checked : Unchecked);
}

// The state comes from GetChecked of each item, and the scan stops at the first mix: with one item
// checked and one not, both flags are set and the result is cbGrayed. An empty list gives
// cbUnchecked.
TCheckBoxState TZCLTreeListNodeList::GetCheckBoxState() const {
  bool checked = false, unchecked = false;
  for (TZCLTreeListNode* item : *this) {
    (item->GetChecked() ? checked : unchecked) = true;
    if (checked && unchecked) return cbGrayed;
  }
  return checked ? cbChecked : cbUnchecked;
}

void TZCLTreeListNodeList::SetCheckBoxState(TCheckBoxState State) {
  // Grayed is a derived state that can't be applied to items. The empty check also protects the
  // next line, where First() would be null.
  if (State == cbGrayed || GetCount() == 0) return;
  TTreeListUpdate update(First()->GetTreeList());
  for (Integer i = GetCount() - 1; i >= 0; --i) {
    TZCLTreeListNode* node = (*this)[i];
    if (node->GetCheckBoxEnabled()) node->SetChecked(State == cbChecked);
  }
}

void TZCLTreeListNodeList::UpdateRootIndexes() {
  for (Integer i = 0; i < GetCount(); ++i) (*this)[i]->RootIndex = i;
}

// ---- node -----------------------------------------------------------------------------------

TZCLTreeListNode::TZCLTreeListNode(IZCLTreeList* ATreeList) : FTreeList(ATreeList) {}

// Frees just the list object, which owns no nodes; the children themselves went in Clear, called
// from BeforeDestruction.
TZCLTreeListNode::~TZCLTreeListNode() { delete FChildren; }

// Tears the node down before the C++ destructor, in which the virtual ClearValues would no longer
// reach the subclass. Children, values and group go first, so NodeRemoving sees a node without
// them but still with its parent.
void TZCLTreeListNode::BeforeDestruction() {
  Clear();
  SetGroup(nullptr);
  FTreeList->NodeRemoving(this);
  // Freed directly: leave the parent's list when the tree list did not take it out.
  if (FParent && FParent->FChildren) FParent->FChildren->Remove(this);
  TZCLObjectLinks::Release(this);
  inherited::BeforeDestruction();
}

HRESULT TZCLTreeListNode::QueryInterface(const TGUID& IID, void** Obj) {
  if (::detail::QueryInterfaceTable<IZCLTreeNodeLink, IZCLSelectableObject, IZCLExpandableObject, IZCLCheckableObject,
                                    IZCLObjectLinksSupport>(this, IID, Obj))
    return S_OK;
  // Interfaces of the node itself win, then inherited ones; the tree list is asked last and can
  // supply further ones for this node.
  if (inherited::QueryInterface(IID, Obj) == S_OK) return S_OK;
  return FTreeList->QueryChildInterface(this, IID, Obj) ? S_OK : E_NOINTERFACE;
}

bool TZCLTreeListNode::HasChildren() { return FHasChildrenFlag || (FChildren && FChildren->GetCount() > 0); }

void TZCLTreeListNode::SetValue(Integer, const String&) { throw ENotSupportedException(ClassName() + u".SetValue"); }

Integer TZCLTreeListNode::AddValue(const String& Value) {
  const Integer index = GetValuesCount();
  SetValue(index, Value);
  return index;
}

// Returns the index of the last value added, or -1 for an empty list.
Integer TZCLTreeListNode::AddValues(std::initializer_list<String> Values) {
  Integer result = -1;
  for (const String& value : Values) result = AddValue(value);
  return result;
}

// Asks the tree list for on-demand children once, and only while no child list exists.
void TZCLTreeListNode::CheckChildrenLoaded() {
  if (!FHasChildrenFlag || FChildren) return;
  FTreeList->BeginLongOperation();
  try {
    TTreeListUpdate update(FTreeList);
    // Cleared before the callback, so a handler that reads this node's children count doesn't
    // start the load again.
    FHasChildrenFlag = false;
    FTreeList->DoGetNodeChildren(this);
    // Now tells what really arrived: if the handler added nothing, the flag stays false and
    // HasChildren turns false.
    FHasChildrenFlag = FChildren && FChildren->GetCount() > 0;
  } catch (...) {
    FTreeList->EndLongOperation();
    throw;
  }
  // The inner block has already closed the update here, so EndUpdate runs before the long
  // operation ends.
  FTreeList->EndLongOperation();
}

void TZCLTreeListNode::StructureChanged(bool Resort) {
  FTreeList->Changed(ChangeStruct | (Resort ? TreeListChangeSort | TreeListChangeGroup : 0));
}

TZCLTreeListNode* TZCLTreeListNode::AddChild() {
  TTreeListUpdate update(FTreeList);
  TZCLTreeListNode* node = FTreeList->CreateNode();
  node->SetParent(this);
  StructureChanged(true);
  return node;
}

TZCLTreeListNode* TZCLTreeListNode::AddChild(std::initializer_list<String> Values) {
  TTreeListUpdate update(FTreeList);
  TZCLTreeListNode* node = AddChild();
  node->SetValuesCapacity(Integer(Values.size()));
  node->AddValues(Values);
  return node;
}

void TZCLTreeListNode::SetParent(TZCLTreeListNode* Value) {
  // Walks up from the new parent; meeting this node there means the move would close a cycle,
  // including the case of a node made its own parent.
  for (TZCLTreeListNode* n = Value; n; n = n->FParent)
    if (n == this) throw EZCLTreeListException(u"Invalid Parent");
  // The same parent is a no-op only if its list really holds this node; otherwise the code goes on
  // and adds it.
  if (Value == FParent && (!Value || (Value->FChildren && Value->FChildren->Contains(this)))) return;
  SetGroup(nullptr);
  if (FParent && FParent->FChildren) FParent->FChildren->Remove(this);
  if (Value) {
    FParent = Value;
    // The parent's state as shown: with AutoCheckParents, the one its children give it.
    if (FTreeList->GetAutoCheckChildren()) FChecked = Value->GetChecked();
    if (!Value->FChildren) Value->FChildren = new TZCLTreeListNodeList();
    Value->FChildren->Add(this);
  }
  StructureChanged(true);
}

Integer TZCLTreeListNode::GetIndex() const {
  return FParent && FParent->FChildren ? FParent->FChildren->IndexOf(this) : -1;
}

void TZCLTreeListNode::SetIndex(Integer Value) {
  if (!FParent || !FParent->FChildren) return;
  TZCLTreeListNodeList* list = FParent->FChildren;
  const Integer current = list->IndexOf(this);
  // Also catches a node that its parent's list doesn't contain. For a list of 3 the valid values
  // are 0 to 2.
  if (current < 0 || Value < 0 || Value >= list->GetCount())
    throw EZCLTreeListException(Format(u"Index out of range (%d).  Must be >= 0 and < %d", {Value, list->GetCount()}));
  if (current == Value) return;
  list->Move(current, Value);
  StructureChanged(true);
}

// Counts the ancestors below the root: a child of the root has level 0, its child level 1. The
// root itself also gives 0.
Integer TZCLTreeListNode::GetLevel() const {
  Integer level = 0;
  for (const TZCLTreeListNode* n = FParent; n && n->FParent; n = n->FParent) ++level;
  return level;
}

Integer TZCLTreeListNode::GetChildrenCount() {
  CheckChildrenLoaded();
  return FChildren ? FChildren->GetCount() : 0;
}

TZCLTreeListNode* TZCLTreeListNode::GetChild(Integer Index) {
  CheckChildrenLoaded();
  if (!FChildren) TreeListIndexError(Index);
  return (*FChildren)[Index];
}

void TZCLTreeListNode::SetChildrenCapacity(Integer Value) {
  if (FChildren) FChildren->SetCapacity(Value);
}

// True at any depth below this node, but false for the node itself, unlike the list's IsChild,
// which counts an item as its own match.
bool TZCLTreeListNode::IsChild(TZCLTreeListNode* Node) const {
  for (const TZCLTreeListNode* n = Node ? Node->FParent : nullptr; n; n = n->FParent)
    if (n == this) return true;
  return false;
}

TZCLTreeListNode* TZCLTreeListNode::NextSibling() const {
  const Integer index = GetIndex();
  // An index of 0 or more proves that FParent and its list exist, so the negative test must come
  // first.
  if (index < 0 || index + 1 >= FParent->FChildren->GetCount()) return nullptr;
  return (*FParent->FChildren)[index + 1];
}

TZCLTreeListNode* TZCLTreeListNode::PrevSibling() const {
  const Integer index = GetIndex();
  return index > 0 ? (*FParent->FChildren)[index - 1] : nullptr;
}

// Stops at the ancestor directly under the root. Called on the root, it returns the root.
TZCLTreeListNode* TZCLTreeListNode::TopLevelNode() {
  TZCLTreeListNode* n = this;
  while (n->FParent && n->FParent->FParent) n = n->FParent;
  return n;
}

// Only ancestors below the root must be expanded; the root's own expanded state is ignored, and so
// is this node's.
bool TZCLTreeListNode::IsVisible() const {
  for (const TZCLTreeListNode* n = FParent; n && n->FParent; n = n->FParent)
    if (!n->FExpanded) return false;
  return true;
}

Integer TZCLTreeListNode::AbsoluteVisibleIndex() { return FTreeList->GetAbsoluteVisibleNodes()->IndexOf(this); }

void TZCLTreeListNode::SetChecked(bool Value) {
  // Compares with the shown state, which may come from the children, not with FChecked.
  if (Value == GetChecked()) return;
  TTreeListUpdate update(FTreeList);
  FChecked = Value;
  // Children go first, so DoNodeChecked is called for them before it is called for this node.
  // On-demand children aren't loaded for this.
  if (FTreeList->GetAutoCheckChildren() && FChildren)
    for (TZCLTreeListNode* child : *FChildren) child->SetChecked(Value);
  FTreeList->DoNodeChecked(this);
  FTreeList->Changed(TreeListChangeChecked);
}

// With AutoCheckParents the state is computed from the existing children, and through their
// GetChecked from deeper levels too. One checked child out of two gives cbGrayed, which GetChecked
// reports as false.
TCheckBoxState TZCLTreeListNode::GetCheckState() {
  if (FChildren && FChildren->GetCount() > 0 && FTreeList->GetAutoCheckParents()) return FChildren->GetCheckBoxState();
  return FChecked ? cbChecked : cbUnchecked;
}

TCheckBoxState TZCLTreeListNode::GetChildrenCheckState() {
  CheckChildrenLoaded();
  return FChildren ? FChildren->GetCheckBoxState() : cbUnchecked;
}

void TZCLTreeListNode::SetChildrenCheckState(TCheckBoxState Value) {
  CheckChildrenLoaded();
  if (FChildren) FChildren->SetCheckBoxState(Value);
}

void TZCLTreeListNode::SetCheckBoxEnabled(bool Value) {
  if (FCheckBoxEnabled == Value) return;
  FCheckBoxEnabled = Value;
  FTreeList->Changed(ChangeContent);
}

void TZCLTreeListNode::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  FTreeList->Changed(ChangeContent);
}

void TZCLTreeListNode::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  FExpanded = Value;
  if (Value) CheckChildrenLoaded();
  // Under a collapsed ancestor no row appears or goes away, so no change is reported. Expanding
  // alters no order, hence no resort.
  if (IsVisible()) StructureChanged(false);
}

void TZCLTreeListNode::SetSelected(bool Value) {
  if (FSelected == Value) return;
  TTreeListUpdate update(FTreeList);
  // Value is passed by reference: the tree list may change it, and the line below stores what it
  // left there.
  FTreeList->NodeSetSelected(this, Value);
  FSelected = Value;
}

void TZCLTreeListNode::SetImageIndex(Integer Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  FTreeList->Changed(ChangeContent);
}

// Keeps both sides in step: the node's FGroup and the group's list of links.
void TZCLTreeListNode::SetGroup(TZCLTreeListGroup* Value) {
  if (FGroup == Value) return;
  if (FGroup) FGroup->GetLinks()->Remove(this);
  FGroup = Value;
  if (FGroup) FGroup->GetLinks()->Add(this);
}

void TZCLTreeListNode::Clear() {
  TTreeListUpdate update(FTreeList);
  DeleteChildren();
  ClearValues();
}

void TZCLTreeListNode::DeleteChildren() {
  if (!FChildren) return;
  TTreeListUpdate update(FTreeList);
  TZCLTreeListNodeList* children = FChildren;
  // Detached before the loop: each child's BeforeDestruction then finds no parent list and doesn't
  // remove itself from the one being walked.
  FChildren = nullptr;
  for (Integer i = children->GetCount() - 1; i >= 0; --i) Free((*children)[i]);
  delete children;
  StructureChanged(false);
}

// Clear runs before Source is read, so Source must lie outside this node's own subtree.
void TZCLTreeListNode::Assign(TZCLTreeListNode* Source) {
  TTreeListUpdate update(FTreeList);
  Clear();
  if (Source) DoAssign(Source);
}

// Expects an emptied node, since AddValue appends. Only children that exist in Source are copied,
// and FHasChildrenFlag isn't.
void TZCLTreeListNode::DoAssign(TZCLTreeListNode* Source) {
  Tag = Source->Tag;
  SetChecked(Source->FChecked);
  SetEnabled(Source->FEnabled);
  SetExpanded(Source->FExpanded);
  Data = Source->Data;
  SetImageIndex(Source->FImageIndex);
  const Integer count = Source->GetValuesCount();
  SetValuesCapacity(count);
  for (Integer i = 0; i < count; ++i) AddValue(Source->GetValue(i));
  if (Source->FChildren)
    for (TZCLTreeListNode* child : *Source->FChildren) AddChild()->Assign(child);
}

// Tests all direct children before going deeper: with children A and B, and a1 under A, the order
// is A, B, a1. Node is left unchanged when nothing matches.
bool TZCLTreeListNode::Find(TZCLTreeListNode*& Node, const TFilter& Filter, bool Recursive) {
  if (!FChildren) return false;
  for (TZCLTreeListNode* child : *FChildren)
    if (Filter(child)) {
      Node = child;
      return true;
    }
  if (Recursive)
    for (TZCLTreeListNode* child : *FChildren)
      if (child->Find(Node, Filter, true)) return true;
  return false;
}

bool TZCLTreeListNode::Find(TZCLTreeListNode*& Node, void* AData, bool Recursive) {
  return Find(Node, [AData](TZCLTreeListNode* n) { return n->Data == AData; }, Recursive);
}

bool TZCLTreeListNode::Find(TZCLTreeListNode*& Node, NativeInt ATag, bool Recursive) {
  return Find(Node, [ATag](TZCLTreeListNode* n) { return n->Tag == ATag; }, Recursive);
}

bool TZCLTreeListNode::Find(TZCLTreeListNode*& Node, const String& Text, Integer ColumnIndex, bool Recursive) {
  return Find(Node, [&](TZCLTreeListNode* n) { return zcSameText(n->GetValue(ColumnIndex), Text); }, Recursive);
}

TZCLTreeListNode* TZCLTreeListNode::FindNode(void* AData, bool Recursive) {
  TZCLTreeListNode* node = nullptr;
  return Find(node, AData, Recursive) ? node : nullptr;
}

TZCLTreeListNode* TZCLTreeListNode::FindNode(const String& Text, Integer ColumnIndex, bool Recursive) {
  TZCLTreeListNode* node = nullptr;
  return Find(node, Text, ColumnIndex, Recursive) ? node : nullptr;
}

// Calls Proc for a node before its children. Proc must not add or remove children of the node
// being walked, as that would invalidate the loop's iterators.
void TZCLTreeListNode::ForEach(const std::function<void(TZCLTreeListNode*)>& Proc, bool Recursive) {
  if (!FChildren) return;
  for (TZCLTreeListNode* child : *FChildren) {
    Proc(child);
    if (Recursive) child->ForEach(Proc, true);
  }
}

// Because the callback runs before the descent, on-demand children loaded by SetExpanded are
// themselves expanded in a recursive call.
void TZCLTreeListNode::ExpandCollapseChildren(bool Expand, bool Recursive) {
  ForEach([Expand](TZCLTreeListNode* n) { n->SetExpanded(Expand); }, Recursive);
}

TObject* TZCLTreeListNode::GetLinkChild() { return FChildren ? FChildren->First() : nullptr; }

// A grouped node reports its group as parent, so walking up passes through the group rows.
TObject* TZCLTreeListNode::GetLinkParent() { return FGroup ? static_cast<TObject*>(FGroup) : FParent; }

// ---- string node ----------------------------------------------------------------------------

String TZCLTreeListStringNode::GetValue(Integer Index) { return GetStoredValue(Index); }

const String& TZCLTreeListStringNode::GetStoredValue(Integer Index) const {
  // Static, so the reference returned for an index out of range stays valid after the call.
  static const String empty;
  if (Index < 0 || Index >= Integer(FValues.size())) return empty;
  return FValues[size_t(Index)];
}

Integer TZCLTreeListStringNode::GetValuesCapacity() { return Integer(FValues.capacity()); }

Integer TZCLTreeListStringNode::GetValuesCount() { return Integer(FValues.size()); }

void TZCLTreeListStringNode::SetValuesCapacity(Integer Count) {
  // Only grows: a count at or below the number of stored values is ignored, so no value is lost.
  if (Integer(FValues.capacity()) != Count && Count > Integer(FValues.size())) FValues.reserve(size_t(Count));
}

void TZCLTreeListStringNode::SetValue(Integer Index, const String& Value) {
  if (Index < 0) return;
  if (Index < Integer(FValues.size()) && FValues[size_t(Index)] == Value) return;
  // Gaps become empty strings: setting index 3 with one value stored makes the size 4 and leaves 1
  // and 2 empty.
  if (Index >= Integer(FValues.size())) FValues.resize(size_t(Index) + 1);
  FValues[size_t(Index)] = Value;
  FTreeList->NodeValuesChanged(Index);
}

void TZCLTreeListStringNode::ClearValues() {
  if (FValues.capacity() == 0) return;
  // The swap gives the memory back, which clear() would not; -1 then reports that the values as a
  // whole changed, not a single index.
  std::vector<String>().swap(FValues);
  FTreeList->NodeValuesChanged(-1);
}
