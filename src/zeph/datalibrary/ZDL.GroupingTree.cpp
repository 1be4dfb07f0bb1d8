/*
 * Keeps a tree of grouped values that loads level by level. The first GetChildren on a node
 * creates its list and calls Populate; the provider answers with AddChild calls, which merge equal
 * values, and the list is sorted before it is returned. For the tree itself Populate also records
 * the day, packs folder chains and builds the alphabetic index. Nodes share the tree's single
 * lock, and methods take it again while calling each other on parents and children, so it has to
 * be re-entrant. Lookups by path or value use GetChildren too and so load what they pass through.
 */
#include "zeph/datalibrary/ZDL.GroupingTree.h"

#include <vector>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Holds a node's tree lock for a scope.
class TNodeLock {
 public:
  explicit TNodeLock(TZDLGroupingTreeNode* ANode) : FNode(ANode) { FNode->Lock(); }
  ~TNodeLock() { FNode->Unlock(); }
  TNodeLock(const TNodeLock&) = delete;
  TNodeLock& operator=(const TNodeLock&) = delete;

 private:
  TZDLGroupingTreeNode* FNode;
};

// A value that cannot be turned into text yields a fixed marker, so building and matching paths go
// on without an exception.
String TextOrError(const Variant& Value) {
  try {
    return VarToStr(Value);
  } catch (const Exception&) {
    return u"!Error";
  }
}
}  // namespace

// AHash must be the field's own hash of AValue: AddChild and FindChild compare hashes first and
// would miss an equal value stored under another hash.
TZDLGroupingTreeNodeValue TZDLGroupingTreeNodeValue::Create(TZDLField* AField, const Variant& AValue, Integer AHash) {
  if (!AField) throw EAssertionFailed(u"Assertion failure");
  return {AField, AValue, AHash};
}

void TZDLGroupingTreeNodeValue::Reset() {
  Field = nullptr;
  Value = Null();
  Hash = 0;
}

// --- node ----------------------------------------------------------------------------------------

TZDLGroupingTreeNode::TZDLGroupingTreeNode(TZDLGroupingTree* AOwner, TZDLGroupingTreeNode* AParent)
    : FOwner(AOwner), FParent(AParent) {}

// Usually nothing is left here, as Clear in BeforeDestruction has already detached the list.
TZDLGroupingTreeNode::~TZDLGroupingTreeNode() { Free(FChildren); }

void TZDLGroupingTreeNode::BeforeDestruction() {
  Clear();
  TObject::BeforeDestruction();
}

void TZDLGroupingTreeNode::Lock() { FOwner->Lock(); }

void TZDLGroupingTreeNode::Unlock() { FOwner->Unlock(); }

// Children added before an exception stay. The list exists by then, so GetChildren does not ask
// the provider again until Clear.
void TZDLGroupingTreeNode::Populate() {
  const IPtr<IZDLGroupingTreeDataProvider> provider = FOwner->GetProvider();
  if (!provider) return;
  try {
    provider->PopulateChildren(this);
  } catch (...) {
  }
}

TZDLGroupingTreeNodes* TZDLGroupingTreeNode::DetachChildren() {
  // The index holds plain pointers to the children and must not outlive them. The list is unhooked
  // before it is freed, so the node never refers to nodes being destroyed.
  FChildIndex.reset();
  return std::exchange(FChildren, nullptr);
}

// A nil list is what marks a node as not loaded, so the next GetChildren starts a new load.
void TZDLGroupingTreeNode::Clear() {
  TNodeLock lock(this);
  Value.Reset();
  Sorted = false;
  Packed = false;
  DisplayText.clear();
  Delimiter = u'\\';
  Free(DetachChildren());
}

TZDLGroupingTreeNode* TZDLGroupingTreeNode::AddChild(TZDLField* Field, const Variant& AValue, Char ADelimiter) {
  TNodeLock lock(this);
  Sorted = false;
  const Integer hash = static_cast<Integer>(Field->GetValueHash(AValue));
  // The hash is compared first as a cheap rejection; SameValues decides, since different values
  // may share a hash.
  auto same = [&](TZDLGroupingTreeNode* Child) {
    return Child->Value.Hash == hash && Child->Value.Field == Field && Child->Delimiter == ADelimiter &&
           Field->SameValues(AValue, Child->Value.Value);
  };
  // Short lists are scanned. The 64th child is still added by a scan; the next call finds 64
  // children and builds the index.
  constexpr Integer kIndexFrom = 64;
  std::vector<TZDLGroupingTreeNode*>* bucket = nullptr;
  if (FChildren && FChildren->GetCount() >= kIndexFrom) {
    // A differing count reveals that the list changed outside AddChild. A change that keeps the
    // count goes unnoticed here, so such code must reset the index itself.
    if (!FChildIndex || FIndexedCount != FChildren->GetCount()) {
      FChildIndex = std::make_unique<std::unordered_map<Integer, std::vector<TZDLGroupingTreeNode*>>>();
      for (TZDLGroupingTreeNode* child : *FChildren) (*FChildIndex)[child->Value.Hash].push_back(child);
      FIndexedCount = FChildren->GetCount();
    }
    // Creates an empty bucket for a new hash, so the pointer is also valid for adding the new node
    // below.
    bucket = &(*FChildIndex)[hash];
    for (TZDLGroupingTreeNode* child : *bucket)
      if (same(child)) return child;
  } else if (FChildren) {
    for (TZDLGroupingTreeNode* child : *FChildren)
      if (same(child)) return child;
  }
  auto* node = Create<TZDLGroupingTreeNode>(FOwner, this);
  node->Delimiter = ADelimiter;
  node->Value = TZDLGroupingTreeNodeValue::Create(Field, AValue, hash);
  if (!FChildren) {
    FChildren = Create<TZDLGroupingTreeNodes>(true);
    FChildren->SetCapacity(128);
  }
  FChildren->Add(node);
  if (bucket) {
    bucket->push_back(node);
    ++FIndexedCount;
  }
  return node;
}

// The list is created before Populate, so code running during the load finds it and does not start
// a second one; an empty list counts as loaded. The lock is released on return: a caller that
// walks the list while other threads may change it must hold Lock itself.
TZDLGroupingTreeNodes* TZDLGroupingTreeNode::GetChildren() {
  TNodeLock lock(this);
  if (!FChildren) {
    FChildren = Create<TZDLGroupingTreeNodes>(true);
    FChildren->SetCapacity(128);
    if (IsRoot() || MayHaveChildren) Populate();
    // The index serves the many additions of a load; kept, it would hold a quarter of a large
    // level's memory.
    FChildIndex.reset();
  }
  // Populate may have packed the tree, so sorting comes after it and sees the merged captions.
  if (!Sorted) {
    Sorted = true;
    Sort();
  }
  return FChildren;
}

// Before loading this is only the provider's promise; afterwards the real count decides, so true
// can turn into false.
bool TZDLGroupingTreeNode::HasChildren() {
  TNodeLock lock(this);
  return FChildren ? FChildren->GetCount() > 0 : MayHaveChildren;
}

bool TZDLGroupingTreeNode::IsChildrenLoaded() { return !(HasChildren() && !FChildren); }

String TZDLGroupingTreeNode::GetDisplayText() const {
  if (!DisplayText.empty() || !Value.Field) return DisplayText;
  return Value.Field->GetDisplayText(Value.Value);
}

Integer TZDLGroupingTreeNode::GetImageIndex() const {
  if (ImageIndex >= 0) return ImageIndex;
  return Value.Field ? Value.Field->GetImageIndex() : 0;
}

// The root is -1, which makes its children level 0, the numbering the provider's sort settings are
// asked with.
Integer TZDLGroupingTreeNode::GetLevel() const { return FParent ? FParent->GetLevel() + 1 : -1; }

bool TZDLGroupingTreeNode::IsFolder() const { return Value.Field && Value.Field->GetValueKind() == fvkFileName; }

String TZDLGroupingTreeNode::ValueText() const { return TextOrError(Value.Value); }

// With a folder node C: and C:\Music below it, the lower node gives C:\C:\Music\, because each
// level adds its whole value. FindByPath takes this form apart again.
String TZDLGroupingTreeNode::ToString() const {
  if (IsRoot()) return String();
  auto* self = const_cast<TZDLGroupingTreeNode*>(this);
  TNodeLock lock(self);
  return FParent->ToString() + ValueText() + Delimiter;
}

TZDLGroupingTreeNode* TZDLGroupingTreeNode::FindByPath(StringView Path) {
  TNodeLock lock(this);
  for (TZDLGroupingTreeNode* child : *GetChildren()) {
    const String prefix = child->ValueText() + child->Delimiter;
    // Folders that differ in case are different folders; other values keep their case-blind match.
    if (!zcBeginsWith(Path, prefix, !child->IsFolder())) continue;
    const StringView rest = Path.substr(prefix.size());
    // The first matching child decides; if the rest fails below it, its siblings are not tried.
    return rest.empty() ? child : child->FindByPath(rest);
  }
  return nullptr;
}

TZDLGroupingTreeNode* TZDLGroupingTreeNode::FindChild(TZDLField* Field, const Variant& AValue) {
  TNodeLock lock(this);
  if (Field->GetValueKind() == fvkFileName) {
    const String text = TextOrError(AValue);
    const String folder = zcExtractFilePath(text);
    for (TZDLGroupingTreeNode* child : *GetChildren()) {
      const String prefix = child->ValueText() + child->Delimiter;
      if (!zcBeginsWith(folder, prefix, false)) continue;
      return prefix.size() < folder.size() ? child->FindChild(Field, Variant(folder)) : child;
    }
    return nullptr;
  }
  // Other values are looked up among the direct children only, and unlike in AddChild the
  // delimiter does not count.
  const Integer hash = static_cast<Integer>(Field->GetValueHash(AValue));
  for (TZDLGroupingTreeNode* child : *GetChildren())
    if (child->Value.Hash == hash && child->Value.Field == Field && Field->SameValues(AValue, child->Value.Value))
      return child;
  return nullptr;
}

void TZDLGroupingTreeNode::CollectValues(TZDLGroupingTreeNodeValues& List) {
  if (IsRoot()) return;
  TNodeLock lock(this);
  List.Items.push_back(Value);
  // A full path already says where the node lies, so nothing above it is collected.
  if (FParent && !ValueIsFullPath) FParent->CollectValues(List);
}

void TZDLGroupingTreeNode::BuildFilter(TZDLFieldFilterGroup* Filter, bool ExcludeChildren) {
  TNodeLock lock(this);
  TZDLGroupingTreeNodeValues values;
  // A tree loaded yesterday and still shown after midnight keeps filtering by yesterday's ranges.
  values.Today = FOwner->GetLoadDay();
  CollectValues(values);
  FOwner->GetProvider()->PrepareFilter(Filter, values, ExcludeChildren);
}

void TZDLGroupingTreeNode::Sort() {
  const IPtr<IZDLGroupingTreeDataProvider> provider = FOwner->GetProvider();
  if (!FChildren || !provider) return;
  const Integer level = GetLevel() + 1;
  const TZCLSortDirection direction = provider->GetSortDirection(level);
  // Leaves the children in the order they were added.
  if (direction == sdDefault) return;
  const TZDLGroupingTreeNodeComparer comparer(direction, provider->GetSortByValue(level));
  // Nodes that keep no caption of their own get one for the sort, so that each text is made
  // once rather than at every comparison; the comparer sees the same texts either way.
  std::vector<TZDLGroupingTreeNode*> captioned;
  try {
    if (!comparer.SortByValue)
      for (TZDLGroupingTreeNode* child : *FChildren)
        if (child->DisplayText.empty() && child->Value.Field) {
          String text = child->GetDisplayText();
          if (text.empty()) continue;
          // Noted before the caption is set, so no borrowed caption can be missed when they are
          // taken back.
          captioned.push_back(child);
          child->DisplayText = std::move(text);
        }
    FChildren->Sort([&](TZDLGroupingTreeNode* const& A, TZDLGroupingTreeNode* const& B) { return comparer.Compare(A, B); });
  } catch (...) {
    // Swapping with a temporary also gives back the buffer, which clear() may keep. An empty
    // DisplayText must again mean that the field supplies the text.
    for (TZDLGroupingTreeNode* child : captioned) String().swap(child->DisplayText);
    throw;
  }
  for (TZDLGroupingTreeNode* child : captioned) String().swap(child->DisplayText);
}

// Works from the bottom up, so a chain a, b, c first becomes a, b with the value of c, and then a
// alone with that value and the children of c. The root is never merged.
void TZDLGroupingTreeNode::Pack() {
  TNodeLock lock(this);
  Sorted = false;
  if (!FChildren) return;
  for (TZDLGroupingTreeNode* child : *FChildren) child->Pack();
  if (Packed || IsRoot() || FChildren->GetCount() != 1) return;
  TZDLGroupingTreeNode* single = FChildren->GetItem(0);
  if (!IsFolder() || !single->IsFolder()) return;
  const bool captioned = !DisplayText.empty() || !single->DisplayText.empty();
  Value = single->Value;
  // Captions Music and Rock become Music\Rock. If neither node has one, the field's text for the
  // new value serves.
  if (captioned) DisplayText = GetDisplayText() + Delimiter + single->GetDisplayText();
  if (single->HasChildren()) {
    TZDLGroupingTreeNodes* grandChildren = single->GetChildren();
    // Without this, clearing the list would free the nodes just handed over to this one.
    grandChildren->SetOwnObjects(false);
    for (TZDLGroupingTreeNode* node : *grandChildren) FChildren->Add(node);
    grandChildren->Clear();
  }
  // The index may still point to the child freed next.
  FChildIndex.reset();
  FChildren->Delete(0);  // frees the merged child; its children live on here
  // GetLevel, ToString and CollectValues climb through FParent, which still names the freed child.
  for (TZDLGroupingTreeNode* node : *FChildren) node->FParent = this;
  if (FChildren->GetCount() == 0) FreeAndNil(FChildren);
  Packed = true;
}

void TZDLGroupingTreeNode::Refresh() {
  Clear();
  GetChildren();
}

// --- tree ----------------------------------------------------------------------------------------

TZDLGroupingTree::TZDLGroupingTree()
    : TZDLGroupingTreeNode(this, nullptr),
      FAlphabeticIndex(Create<TZDLGroupingTreeAlphabeticIndex>()),
      FCriticalSection(Create<TZCLCriticalSection>(this, u"GroupingTree")) {}

// The subtree is gone by now: BeforeDestruction freed it while the lock could still be taken.
TZDLGroupingTree::~TZDLGroupingTree() {
  Free(FAlphabeticIndex);
  Free(FCriticalSection);
}

void TZDLGroupingTree::Lock() { FCriticalSection->Enter(); }

void TZDLGroupingTree::Unlock() { FCriticalSection->Leave(); }

void TZDLGroupingTree::Populate() {
  // Set before the load, so a provider that reads GetLoadDay while adding ranges gets the new day.
  FLoadDay = TDateTime(ZDLDayOf(Now()));
  if (FProvider) {
    TZDLGroupingTreeNode::Populate();
    if (FPackEmptyGroupingLevels) Pack();
  }
  // Comes after packing, as merging can change first-level captions. Without a provider it leaves
  // the index empty.
  FAlphabeticIndex->Build(this);
}

void TZDLGroupingTreeAlphabeticIndex::Build(TZDLGroupingTree* Tree) {
  Clear();
  SetCapacity(26);
  // During the tree's own load the first level is there already; asking for it would recurse.
  TZDLGroupingTreeNodes* level = Tree->GetChildrenList() ? Tree->GetChildrenList() : Tree->GetChildren();
  for (TZDLGroupingTreeNode* node : *level) {
    const Char c = TZDLAlphabeticIndex::GetChar(node->GetDisplayText());
    if (!Contains(c)) Add(c);
  }
  // The level itself is not sorted yet during a load, so the index needs its own order, whatever
  // the level's direction.
  Sort([](const Char& A, const Char& B) { return zcCompareStringsBuf(&A, &B, 1, 1, false); });
}

Integer TZDLGroupingTreeNodeComparer::Compare(TZDLGroupingTreeNode* Node1, TZDLGroupingTreeNode* Node2) const {
  Integer r;
  if (SortByValue) {
    // Node1's field compares both values, so sorting by value expects siblings of one field.
    r = Node1->Value.Field->CompareValues(Node1->Value.Value, Node2->Value.Value);
  } else if (!Node1->DisplayText.empty() && !Node2->DisplayText.empty()) {
    r = zcLogicalCompare(Node1->DisplayText, Node2->DisplayText, true);  // the captions, without copies
  } else {
    r = zcLogicalCompare(Node1->GetDisplayText(), Node2->GetDisplayText(), true);
  }
  return SortDirection == sdDescending ? -r : r;
}

// --- custom grouping provider --------------------------------------------------------------------

TZDLGroupingTreeCustomDataProvider::TZDLGroupingTreeCustomDataProvider(TZDLDataProvider* ADataProvider)
    : FDataProvider(ADataProvider), FListeners(Create<TZCLListenerList>()) {}

TZDLGroupingTreeCustomDataProvider::~TZDLGroupingTreeCustomDataProvider() { Free(FListeners); }

void TZDLGroupingTreeCustomDataProvider::AddListener(const IPtr<IZDLGroupingTreeDataProviderListener>& Listener) {
  FListeners->Add(Listener);
}

void TZDLGroupingTreeCustomDataProvider::RemoveListener(const IPtr<IZDLGroupingTreeDataProviderListener>& Listener) {
  FListeners->Remove(Listener);
}

// The notice carries no details; a listener has to read from the provider again whatever it
// depends on.
void TZDLGroupingTreeCustomDataProvider::Changed() {
  FListeners->Enum<IZDLGroupingTreeDataProviderListener>(
      [](const IPtr<IZDLGroupingTreeDataProviderListener>& L) { L->DataProviderChanged(); });
}
