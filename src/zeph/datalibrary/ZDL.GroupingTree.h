#pragma once
// The grouping tree: levels of distinct values (or ranges, or folders) loaded lazily from a
// grouping provider, with paths that find nodes again across reloads, node filters and the
// alphabetic index of the first level. One re-entrant lock guards the whole tree, so a worker
// can load it while the UI thread waits.

#include <memory>
#include <unordered_map>
#include <vector>

#include "zeph/datalibrary/ZDL.Core.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"

struct TZDLGroupingTreeNodeValue {
  TZDLField* Field = nullptr;  // nil only in the root
  Variant Value;               // a range index for ranged levels, a folder path for folders
  Integer Hash = 0;
  // EAssertionFailed for a nil field.
  static TZDLGroupingTreeNodeValue Create(TZDLField* AField, const Variant& AValue, Integer AHash);
  void Reset();
};

// The values from a node up to the first level, and the day its tree was loaded on, so a
// node's date ranges filter what the node shows.
struct TZDLGroupingTreeNodeValues {
  std::vector<TZDLGroupingTreeNodeValue> Items;
  TDateTime Today = 0;  // 0: the current date
};

struct IZDLGroupingTreeDataProviderListener : virtual IInterface {
  RTL_INTERFACE(IZDLGroupingTreeDataProviderListener, IInterface, "{D2A03894-7DB9-420F-AD34-D7E2995D77DD}")
  virtual void DataProviderChanged() = 0;
};

struct IZDLGroupingTreeDataProvider : virtual IInterface {
  RTL_INTERFACE(IZDLGroupingTreeDataProvider, IInterface, "{D24212A6-9B25-4E70-8973-5DA1FA03EF34}")
  virtual void LoadFromXML(TZCLXMLNode* Node) = 0;
  virtual void SaveToXML(TZCLXMLNode* Node) = 0;
  virtual void AddListener(const IPtr<IZDLGroupingTreeDataProviderListener>& Listener) = 0;
  virtual void RemoveListener(const IPtr<IZDLGroupingTreeDataProviderListener>& Listener) = 0;
  // Adds the conditions of the node whose values are given (deepest first); none: the whole tree.
  virtual void PrepareFilter(TZDLFieldFilterGroup* Filter, const TZDLGroupingTreeNodeValues& Values,
                             bool ExcludeChildren) = 0;
  virtual bool HasRootAllNode() = 0;
  virtual bool DependsOnFields(const TZDLFields* Fields) = 0;
  virtual TZDLField* GetAlphabeticIndexField() = 0;
  virtual TZCLSortDirection GetSortDirection(Integer Level) = 0;
  virtual bool GetSortByValue(Integer Level) = 0;
  virtual bool IsEmpty() = 0;
  virtual void PopulateChildren(TZDLGroupingTreeNode* Node) = 0;
};

// A provider whose settings may change while a tree loads hands the tree a frozen copy.
struct IZDLGroupingTreeDataProviderSnapshot : virtual IInterface {
  RTL_INTERFACE(IZDLGroupingTreeDataProviderSnapshot, IInterface, "{7C4E2A91-05B3-4F6D-9A18-3E6B2D0C8F47}")
  virtual IPtr<IZDLGroupingTreeDataProvider> CreateSnapshot() = 0;
};

using TZDLGroupingTreeNodes = TZCLObjectListOf<TZDLGroupingTreeNode>;

class TZDLGroupingTreeNode : public TObject {
  ZCL_CLASS(TZDLGroupingTreeNode, TObject)
 public:
  TZDLGroupingTreeNode(TZDLGroupingTree* AOwner, TZDLGroupingTreeNode* AParent);
  ~TZDLGroupingTreeNode() override;
  // Frees the subtree while the tree's lock still exists.
  void BeforeDestruction() override;

  // Asks the tree's provider for the children; its exceptions are swallowed.
  virtual void Populate();
  // Empties the node and frees its subtree; keeps MayHaveChildren, ImageIndex, ValueIsFullPath.
  virtual void Clear();
  virtual void Lock();
  virtual void Unlock();

  // The child of an equal value (and delimiter), or a new one.
  TZDLGroupingTreeNode* AddChild(TZDLField* Field, const Variant& AValue, Char ADelimiter);
  // Loads and sorts the children on first use; never nil.
  TZDLGroupingTreeNodes* GetChildren();
  bool HasChildren();
  // False only while children may exist that were not loaded yet.
  bool IsChildrenLoaded();
  String GetDisplayText() const;
  Integer GetImageIndex() const;
  Integer GetLevel() const;
  bool IsRoot() const { return FParent == nullptr; }
  bool IsFolder() const;
  // The path: the values and delimiters from the first level down; empty for the root.
  String ToString() const override;
  TZDLGroupingTreeNode* FindChild(TZDLField* Field, const Variant& AValue);
  // Case-insensitive; nil when any part does not match.
  TZDLGroupingTreeNode* FindByPath(StringView Path);
  // The tree must have a provider.
  void BuildFilter(TZDLFieldFilterGroup* Filter, bool ExcludeChildren);
  void CollectValues(TZDLGroupingTreeNodeValues& List);
  void Sort();
  // Merges folder chains that hold nothing but one subfolder.
  void Pack();
  // Clear, then load.
  void Refresh();

  TZDLGroupingTree* GetOwner() const { return FOwner; }
  TZDLGroupingTreeNode* GetParent() const { return FParent; }
  // The children list as it is, without loading; nil before the first load.
  TZDLGroupingTreeNodes* GetChildrenList() const { return FChildren; }

  // The small members lie together: a large level holds many nodes.
  Char Delimiter = u'\\';
  bool MayHaveChildren = false;
  bool Packed = false;
  bool Sorted = false;
  bool ValueIsFullPath = false;
  Integer ImageIndex = -1;
  // Empty when the node shows its value as its field does.
  String DisplayText;
  TZDLGroupingTreeNodeValue Value;

 protected:
  TZDLGroupingTreeNodes* FChildren = nullptr;
  // Children by value hash, kept once a node has many, so adding a value to a large level does
  // not scan it; rebuilt whenever the children changed other than through AddChild.
  std::unique_ptr<std::unordered_map<Integer, std::vector<TZDLGroupingTreeNode*>>> FChildIndex;
  Integer FIndexedCount = 0;
  TZDLGroupingTree* FOwner;
  TZDLGroupingTreeNode* FParent;

 private:
  String ValueText() const;
  TZDLGroupingTreeNodes* DetachChildren();
};

// The sorted distinct index characters of the first level.
class TZDLGroupingTreeAlphabeticIndex : public TZCLListOf<Char> {
  ZCL_CLASS(TZDLGroupingTreeAlphabeticIndex, TZCLListOf<Char>)
 public:
  TZDLGroupingTreeAlphabeticIndex() : TZCLListOf<Char>(nullptr) {}
  void Build(TZDLGroupingTree* Tree);
};

class TZDLGroupingTree : public TZDLGroupingTreeNode {
  ZCL_CLASS(TZDLGroupingTree, TZDLGroupingTreeNode)
 public:
  TZDLGroupingTree();
  ~TZDLGroupingTree() override;

  // Loads the first level, packs and builds the index; records the load day.
  void Populate() override;
  void Lock() override;
  void Unlock() override;

  TZDLGroupingTreeAlphabeticIndex* GetAlphabeticIndex() const { return FAlphabeticIndex; }
  bool GetPackEmptyGroupingLevels() const { return FPackEmptyGroupingLevels; }
  void SetPackEmptyGroupingLevels(bool Value) { FPackEmptyGroupingLevels = Value; }
  const IPtr<IZDLGroupingTreeDataProvider>& GetProvider() const { return FProvider; }
  void SetProvider(const IPtr<IZDLGroupingTreeDataProvider>& Value) { FProvider = Value; }
  // The day the first level was loaded on (0 before any load): date ranges are that day's.
  TDateTime GetLoadDay() const { return FLoadDay; }
  TZCLCriticalSection* GetCriticalSection() const { return FCriticalSection; }

 private:
  TZDLGroupingTreeAlphabeticIndex* FAlphabeticIndex;
  bool FPackEmptyGroupingLevels = true;
  TZCLCriticalSection* FCriticalSection;
  IPtr<IZDLGroupingTreeDataProvider> FProvider;
  TDateTime FLoadDay = 0;
};

class TZDLGroupingTreeNodeComparer {
 public:
  TZDLGroupingTreeNodeComparer(TZCLSortDirection ASortDirection, bool ASortByValue)
      : SortDirection(ASortDirection), SortByValue(ASortByValue) {}
  Integer Compare(TZDLGroupingTreeNode* Node1, TZDLGroupingTreeNode* Node2) const;
  TZCLSortDirection SortDirection;
  bool SortByValue;
};

// The base of grouping providers: the data provider and the listeners.
class TZDLGroupingTreeCustomDataProvider : public TZCLInterfacedObject, public IZDLGroupingTreeDataProvider {
  ZCL_CLASS(TZDLGroupingTreeCustomDataProvider, TZCLInterfacedObject)
  RTL_INTERFACES(TZCLInterfacedObject, IZDLGroupingTreeDataProvider)
 public:
  explicit TZDLGroupingTreeCustomDataProvider(TZDLDataProvider* ADataProvider);
  ~TZDLGroupingTreeCustomDataProvider() override;

  void LoadFromXML(TZCLXMLNode*) override {}
  void SaveToXML(TZCLXMLNode*) override {}
  void AddListener(const IPtr<IZDLGroupingTreeDataProviderListener>& Listener) override;
  void RemoveListener(const IPtr<IZDLGroupingTreeDataProviderListener>& Listener) override;
  TZDLField* GetAlphabeticIndexField() override { return nullptr; }
  TZCLSortDirection GetSortDirection(Integer) override { return sdAscending; }
  bool GetSortByValue(Integer) override { return false; }

  TZDLDataProvider* GetDataProvider() const { return FDataProvider; }
  // Tells every listener.
  void Changed();

 protected:
  TZDLDataProvider* FDataProvider;
  TZCLListenerList* FListeners;
};
