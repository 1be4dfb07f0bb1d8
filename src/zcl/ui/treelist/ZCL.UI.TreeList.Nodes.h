/*
 * Defines pointer lists, the interface through which nodes reach their tree list, and the node
 * classes built on both. A node holds its state and links and passes changes to IZCLTreeList,
 * which creates nodes, fills in on-demand children and is told before a node goes away. The
 * abstract node leaves value storage to subclasses, and the string node supplies it with a vector.
 * Lists never free their items; nodes free their children.
 */
#pragma once
// Tree list nodes: a tree under an invisible root that the tree list owns, with check, expand
// and select states, values per column, groups and children supplied on demand. Nodes talk to
// their tree list only through IZCLTreeList.

#include <functional>
#include <vector>

#include "rtl/RTL.Lists.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.SubClass.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// Thrown by SetParent for a move that would form a cycle and by SetIndex for a position out of
// range.
RTL_EXCEPTION(EZCLTreeListException, Exception);

// Tree list change flags beyond the compound-control ones.
inline constexpr Cardinal TreeListChangeChecked = 0x10;
// Single bits, to be combined with others: StructureChanged(true) sends this one and the group
// flag, 0x40 | 0x80 = 0xC0, together with ChangeStruct.
inline constexpr Cardinal TreeListChangeSort = 0x40;
inline constexpr Cardinal TreeListChangeGroup = 0x80;

// EListError "List index out of bounds (%d)", as the generic lists raise it.
[[noreturn]] inline void TreeListIndexError(Integer Index) { TList::Error(u"List index out of bounds (%d)", Index); }

// A plain list of pointers that owns nothing.
template <class T>
class TZCLTreeListPointerList {
 public:
  // Destroying a list doesn't call Removed for the items still in it; Clear does.
  virtual ~TZCLTreeListPointerList() = default;
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  T* operator[](Integer Index) const {
    if (Index < 0 || Index >= GetCount()) TreeListIndexError(Index);
    return FItems[size_t(Index)];
  }
  T* First() const { return FItems.empty() ? nullptr : FItems.front(); }
  T* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  Integer Add(T* Item) {
    FItems.push_back(Item);
    return GetCount() - 1;
  }
  // Index isn't checked here: it must be from 0 to GetCount(), where GetCount() appends.
  void Insert(Integer Index, T* Item) { FItems.insert(FItems.begin() + Index, Item); }
  void Delete(Integer Index) {
    // Read first: this checks the range before the erase and keeps the item for Removed, which
    // runs when the list no longer holds it.
    T* item = (*this)[Index];
    FItems.erase(FItems.begin() + Index);
    Removed(item);
  }
  // Linear search for the first match, so Contains and Remove also cost a pass over the list.
  Integer IndexOf(const T* Item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i] == Item) return Integer(i);
    return -1;
  }
  bool Contains(const T* Item) const { return IndexOf(Item) >= 0; }
  // Takes out the first match only and returns the index it had, or -1 if the item wasn't there.
  Integer Remove(const T* Item) {
    const Integer index = IndexOf(Item);
    if (index >= 0) Delete(index);
    return index;
  }
  // To is the final position, counted after the item is taken out: Move(0, 2) on A B C D gives B C
  // D, then B C A D. Both indexes must be below GetCount(). Removed isn't called.
  void Move(Integer From, Integer To) {
    T* item = (*this)[From];
    FItems.erase(FItems.begin() + From);
    Insert(To, item);
  }
  void Clear() {
    std::vector<T*> items;
    // Emptied before the callbacks, so Removed sees an empty list and can't disturb the loop,
    // which walks the local copy.
    items.swap(FItems);
    for (T* item : items) Removed(item);
  }
  void SetCapacity(Integer Value) { FItems.reserve(size_t(Value)); }
  // Direct access for callers that reorder or edit in bulk; items erased this way don't reach
  // Removed.
  std::vector<T*>& Items() { return FItems; }
  const std::vector<T*>& Items() const { return FItems; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 protected:
  // An item left the list (deleted, removed or cleared; not moved).
  virtual void Removed(T*) {}

 private:
  std::vector<T*> FItems;
};

using TZCLTreeListColumnList = TZCLTreeListPointerList<TZCLTreeListColumn>;

// The columns the rows are sorted by, first to last: a column that leaves it is no longer sorted.
class TZCLTreeListSortByList : public TZCLTreeListColumnList {
 protected:
  void Removed(TZCLTreeListColumn* Column) override;
};

// Adds check states over a set of nodes. It holds a node's children, but also any other selection
// of nodes, since it owns none of them.
class TZCLTreeListNodeList : public TZCLTreeListPointerList<TZCLTreeListNode> {
 public:
  // Any item is the node or one of its ancestors.
  bool IsChild(TZCLTreeListNode* Node) const;
  void GetCheckedCount(Integer& Checked, Integer& Unchecked) const;
  TCheckBoxState GetCheckBoxState() const;
  void SetCheckBoxState(TCheckBoxState State);
  void UpdateRootIndexes();
};

// The tree list as nodes, groups and columns see it.
struct IZCLTreeList : virtual IInterface {
  RTL_INTERFACE(IZCLTreeList, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7401}")
  virtual void BeginLongOperation() = 0;
  virtual void EndLongOperation() = 0;
  virtual void BeginUpdate() = 0;
  // Updates nest: AddChild with values opens one and calls the plain AddChild, which opens
  // another. An implementation has to count the calls and finish at the last EndUpdate.
  virtual void EndUpdate() = 0;
  virtual void Changed(Cardinal Flags) = 0;
  virtual bool GetCustomizingColumnOrder() = 0;
  virtual bool GetCustomizingColumnVisibility() = 0;
  virtual Integer GetColumnWidth(TZCLTreeListColumn* Column) = 0;
  // AddChild links the returned node in with SetParent, and the parent then frees it along with
  // its other children.
  virtual TZCLTreeListNode* CreateNode() = 0;
  virtual TZCLTreeListNodeList* GetAbsoluteVisibleNodes() = 0;
  virtual bool GetAutoCheckParents() = 0;
  virtual bool GetAutoCheckChildren() = 0;
  virtual TZCLTreeListColumnList* GetGroupByList() = 0;
  virtual TPersistent* GetObject() = 0;
  virtual TZCLTreeListNode* GetRootNode() = 0;
  virtual TZCLTreeListSortByList* GetSortByList() = 0;
  // The last step of a node's QueryInterface; false there becomes E_NOINTERFACE.
  virtual bool QueryChildInterface(TObject* Object, const TGUID& IID, void** Intf) = 0;
  virtual void GroupRemoving(TZCLTreeListGroup* Group) = 0;
  // The column is about to be freed: nothing of the list may refer to it afterwards.
  virtual void ColumnRemoving(TZCLTreeListColumn* Column) = 0;
  virtual void DoNodeChecked(TZCLTreeListNode* Node) = 0;
  // Called within a long operation and an update, and expected to add the children to Node before
  // it returns, as they are counted right after.
  virtual void DoGetNodeChildren(TZCLTreeListNode* Node) = 0;
  // Called while the node is being destroyed, after its children, values and group link are gone;
  // references to it must be dropped here.
  virtual void NodeRemoving(TZCLTreeListNode* Node) = 0;
  virtual void NodeSetSelected(TZCLTreeListNode* Node, bool& Selected) = 0;
  // ValueIndex is the value that changed, or -1 when all values were cleared.
  virtual void NodeValuesChanged(Integer ValueIndex) = 0;
};

// The first child and the parent of a row, for walking.
struct IZCLTreeNodeLink : virtual IInterface {
  RTL_INTERFACE(IZCLTreeNodeLink, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7402}")
  virtual TObject* GetLinkChild() = 0;
  // May be a group instead of a node, so callers must test the type of the result.
  virtual TObject* GetLinkParent() = 0;
};

// A row of the tree with its states and links. GetValue and GetValuesCount are pure, so a subclass
// decides where values live or how they are computed. The node must not outlive its tree list,
// which it calls even during destruction.
class TZCLTreeListNode : public TZCLUnknownObject,
                         public IZCLTreeNodeLink,
                         public IZCLSelectableObject,
                         public IZCLExpandableObject,
                         public IZCLCheckableObject,
                         public IZCLObjectLinksSupport {
  ZCL_CLASS(TZCLTreeListNode, TZCLUnknownObject)
 public:
  using TCreateSignature = void(IZCLTreeList* ATreeList);
  using TFilter = std::function<bool(TZCLTreeListNode*)>;

  explicit TZCLTreeListNode(IZCLTreeList* ATreeList);
  ~TZCLTreeListNode() override;
  void BeforeDestruction() override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  virtual bool HasChildren();
  virtual String GetValue(Integer Index) = 0;
  virtual Integer GetValuesCapacity() { return 0; }
  virtual Integer GetValuesCount() = 0;
  virtual void SetValuesCapacity(Integer) {}
  // Throws ENotSupportedException unless overridden, and so do AddValue and AddValues, which end
  // up here.
  virtual void SetValue(Integer Index, const String& Value);
  virtual Integer AddValue(const String& Value);
  virtual void Clear();
  virtual void DeleteChildren();
  virtual void ClearValues() {}

  TZCLTreeListNode* AddChild();
  TZCLTreeListNode* AddChild(std::initializer_list<String> Values);
  Integer AddValues(std::initializer_list<String> Values);
  void Assign(TZCLTreeListNode* Source);

  // For a top-level row this is the invisible root, not null.
  TZCLTreeListNode* GetParent() const { return FParent; }
  void SetParent(TZCLTreeListNode* Value);
  Integer GetIndex() const;
  void SetIndex(Integer Value);
  Integer GetLevel() const;
  Integer GetChildrenCount();
  TZCLTreeListNode* GetChild(Integer Index);
  void SetChildrenCapacity(Integer Value);
  bool IsChild(TZCLTreeListNode* Node) const;
  TZCLTreeListNode* NextSibling() const;
  TZCLTreeListNode* PrevSibling() const;
  TZCLTreeListNode* TopLevelNode();
  bool IsVisible() const;
  Integer AbsoluteVisibleIndex();
  // The created children, without loading on-demand ones; may be null.
  TZCLTreeListNodeList* GetChildrenList() const { return FChildren; }

  // A grayed node counts as not checked.
  bool GetChecked() override { return GetCheckState() == cbChecked; }
  void SetChecked(bool Value) override;
  TCheckBoxState GetCheckState();
  TCheckBoxState GetChildrenCheckState();
  void SetChildrenCheckState(TCheckBoxState Value);
  // A disabled node is drawn with the disabled text colour.
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetCheckBoxEnabled() const { return FCheckBoxEnabled; }
  void SetCheckBoxEnabled(bool Value);
  bool GetExpanded() override { return FExpanded; }
  void SetExpanded(bool Value) override;
  bool GetSelected() override { return FSelected; }
  void SetSelected(bool Value) override;
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  TZCLTreeListGroup* GetGroup() const { return FGroup; }
  void SetGroup(TZCLTreeListGroup* Value);
  bool GetHasChildrenFlag() const { return FHasChildrenFlag; }
  // Set to true to have children requested on first need; this has an effect on loading only while
  // there is no child list. It sends no change notice.
  void SetHasChildrenFlag(bool Value) { FHasChildrenFlag = Value; }
  IZCLTreeList* GetTreeList() const { return FTreeList; }
  // Assign copies the bare pointer, so both nodes then refer to the same data; the node doesn't
  // free it.
  void* Data = nullptr;
  NativeInt Tag = 0;
  // Position written by UpdateRootIndexes, -1 before that. It isn't adjusted when nodes move, so
  // the list has to be renumbered.
  Integer RootIndex = -1;

  bool Find(TZCLTreeListNode*& Node, const TFilter& Filter, bool Recursive);
  bool Find(TZCLTreeListNode*& Node, void* AData, bool Recursive);
  bool Find(TZCLTreeListNode*& Node, NativeInt ATag, bool Recursive);
  bool Find(TZCLTreeListNode*& Node, const String& Text, Integer ColumnIndex, bool Recursive);
  TZCLTreeListNode* FindNode(void* AData, bool Recursive);
  TZCLTreeListNode* FindNode(const String& Text, Integer ColumnIndex, bool Recursive);
  void ForEach(const std::function<void(TZCLTreeListNode*)>& Proc, bool Recursive);
  void ExpandCollapseChildren(bool Expand, bool Recursive);

  // IZCLCheckableObject, IZCLExpandableObject
  bool CanCheck() override { return FCheckBoxEnabled; }
  bool CanToggle() override { return HasChildren(); }
  // IZCLTreeNodeLink
  TObject* GetLinkChild() override;
  TObject* GetLinkParent() override;

 protected:
  // Runs inside Assign's update, after Clear. An override for extra fields should also call this
  // one, which copies the states, values and children.
  virtual void DoAssign(TZCLTreeListNode* Source);
  // Must come before any read of FChildren that should include on-demand children.
  void CheckChildrenLoaded();
  void StructureChanged(bool Resort);

  IZCLTreeList* FTreeList;
  // Null until the first child is added and again after DeleteChildren; an empty list is
  // different, as it stops on-demand loading.
  TZCLTreeListNodeList* FChildren = nullptr;
  TZCLTreeListNode* FParent = nullptr;
  TZCLTreeListGroup* FGroup = nullptr;
  bool FCheckBoxEnabled = true;
  bool FEnabled = true;
  // The node's own mark. What is shown may differ, because GetCheckState can take the state from
  // the children.
  bool FChecked = false;
  bool FExpanded = false;
  bool FHasChildrenFlag = false;
  bool FSelected = false;
  Integer FImageIndex = -1;

 private:
  friend class TZCLTreeListGroup;
  friend class TZCLTreeListGroups;
};

// Stores values as strings by index. Reads out of range give an empty string, and writes past the
// end extend the storage.
class TZCLTreeListStringNode : public TZCLTreeListNode {
  ZCL_CLASS(TZCLTreeListStringNode, TZCLTreeListNode)
 public:
  using TZCLTreeListNode::TZCLTreeListNode;
  String GetValue(Integer Index) override;
  // The stored value, not copied: for this class only, as a subclass may compute GetValue.
  const String& GetStoredValue(Integer Index) const;
  Integer GetValuesCapacity() override;
  Integer GetValuesCount() override;
  void SetValuesCapacity(Integer Count) override;
  void SetValue(Integer Index, const String& Value) override;
  void ClearValues() override;

 private:
  std::vector<String> FValues;
};
