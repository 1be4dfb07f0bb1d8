#pragma once
// The standard grouping provider (levels of fields with sort directions, and a filter over the
// whole tree, stored as XML) and the field helpers that decide how a level groups its values:
// one node per value, fixed ranges of durations, sizes and dates, or a hierarchy of folders.

#include <vector>

#include "zeph/datalibrary/ZDL.GroupingTree.h"
#include "zcl/base/ZCL.Base.Forward.h"

class TZDLGroupingTreeFieldHelper : public TObject {
  ZCL_CLASS(TZDLGroupingTreeFieldHelper, TObject)
 public:
  // Today: the day whose date ranges apply (0: the current date). ParentNode is nil for a helper
  // that only builds filters.
  using TCreateSignature = void(TZDLField*, TZDLGroupingTreeNode*, TDateTime);
  TZDLGroupingTreeFieldHelper(TZDLField* AField, TZDLGroupingTreeNode* AParentNode, TDateTime AToday);

  virtual void AddValue(const Variant& AValue);
  virtual void BuildFilter(TZDLFieldFilterGroup* Filter, const Variant& AValue, bool ExcludeChildren);
  virtual String GetDisplayText(const Variant& AValue);

  TZDLField* GetField() const { return FField; }
  TZDLGroupingTreeNode* GetParentNode() const { return FParentNode; }
  bool HasNextLevel = false;

 protected:
  TZDLField* FField;
  TZDLGroupingTreeNode* FParentNode;
  TDateTime FToday;
};

using TZDLGroupingTreeFieldHelperClass = TClass;

class TZDLGroupingTreeRangedFieldHelper : public TZDLGroupingTreeFieldHelper {
  ZCL_CLASS(TZDLGroupingTreeRangedFieldHelper, TZDLGroupingTreeFieldHelper)
 public:
  struct TRange {
    Variant Low;   // inclusive
    Variant High;  // exclusive
    String Caption;
  };
  using TZDLGroupingTreeFieldHelper::TZDLGroupingTreeFieldHelper;

  // The first range holding the value decides; a value in none adds nothing.
  void AddValue(const Variant& AValue) override;
  // Low <= x < High, exactly what the range's node holds; an index without a range adds nothing.
  void BuildFilter(TZDLFieldFilterGroup* Filter, const Variant& AValue, bool ExcludeChildren) override;
  String GetDisplayText(const Variant& AValue) override;
  void AddRange(const String& Caption, const Variant& Low, const Variant& High);
  Integer GetCount() const { return static_cast<Integer>(FRanges.size()); }
  const TRange& GetRange(Integer Index) const { return FRanges.at(static_cast<size_t>(Index)); }

 private:
  const TRange* RangeOf(const Variant& Index) const;
  std::vector<TRange> FRanges;
};

class TZDLGroupingTreeDurationFieldHelper : public TZDLGroupingTreeRangedFieldHelper {
  ZCL_CLASS(TZDLGroupingTreeDurationFieldHelper, TZDLGroupingTreeRangedFieldHelper)
 public:
  using TZDLGroupingTreeRangedFieldHelper::TZDLGroupingTreeRangedFieldHelper;
  void AfterConstruction() override;
};

class TZDLGroupingTreeFileSizeFieldHelper : public TZDLGroupingTreeRangedFieldHelper {
  ZCL_CLASS(TZDLGroupingTreeFileSizeFieldHelper, TZDLGroupingTreeRangedFieldHelper)
 public:
  using TZDLGroupingTreeRangedFieldHelper::TZDLGroupingTreeRangedFieldHelper;
  void AfterConstruction() override;
};

class TZDLGroupingTreeDateTimeRangedFieldHelper : public TZDLGroupingTreeRangedFieldHelper {
  ZCL_CLASS(TZDLGroupingTreeDateTimeRangedFieldHelper, TZDLGroupingTreeRangedFieldHelper)
 public:
  using TZDLGroupingTreeRangedFieldHelper::TZDLGroupingTreeRangedFieldHelper;
  void AfterConstruction() override;
};

class TZDLGroupingTreeFileNameFieldHelper : public TZDLGroupingTreeFieldHelper {
  ZCL_CLASS(TZDLGroupingTreeFileNameFieldHelper, TZDLGroupingTreeFieldHelper)
 public:
  TZDLGroupingTreeFileNameFieldHelper(TZDLField* AField, TZDLGroupingTreeNode* AParentNode, TDateTime AToday);
  ~TZDLGroupingTreeFileNameFieldHelper() override;
  void AddValue(const Variant& AValue) override;
  // Begins with the folder path and its delimiter; ExcludeChildren: files directly in it.
  void BuildFilter(TZDLFieldFilterGroup* Filter, const Variant& AValue, bool ExcludeChildren) override;
  String GetDisplayText(const Variant& AValue) override { return VarToStr(AValue); }

 private:
  TZCLStringSet* FSeenFolders;
};

// The helper registry by field class.
class TZDLGroupingTreeFieldHelpers {
 public:
  static TZDLGroupingTreeFieldHelperClass GetHelperClass(TZDLField* Field);
  static TZDLGroupingTreeFieldHelper* CreateHelper(TZDLField* Field, TZDLGroupingTreeNode* ParentNode,
                                                   TDateTime Today = 0);
  static bool IsRanged(TZDLField* Field);
  static void BuildFilter(TZDLFieldFilterGroup* Filter, const TZDLGroupingTreeNodeValue& NodeValue,
                          bool ExcludeChildren, TDateTime Today = 0);
  static void Initialize();
  static void Finalize();
};

// Range caption words.
extern String ZDLCaptionMinutes, ZDLCaptionMonth, ZDLCaptionToday, ZDLCaptionWeek, ZDLCaptionYesterday;

class TZDLGroupingTreeDataStandardProvider : public TZDLGroupingTreeCustomDataProvider,
                                             public IZDLGroupingTreeDataProviderSnapshot {
  ZCL_CLASS(TZDLGroupingTreeDataStandardProvider, TZDLGroupingTreeCustomDataProvider)
  RTL_INTERFACES(TZDLGroupingTreeCustomDataProvider, IZDLGroupingTreeDataProviderSnapshot)
 public:
  explicit TZDLGroupingTreeDataStandardProvider(TZDLDataProvider* ADataProvider);
  ~TZDLGroupingTreeDataStandardProvider() override;

  void LoadFromXML(TZCLXMLNode* Node) override;
  void SaveToXML(TZCLXMLNode* Node) override;
  void PrepareFilter(TZDLFieldFilterGroup* Target, const TZDLGroupingTreeNodeValues& Values,
                     bool ExcludeChildren) override;
  bool HasRootAllNode() override { return true; }
  bool DependsOnFields(const TZDLFields* AFields) override;
  TZDLField* GetAlphabeticIndexField() override;
  // Deeper levels than configured take the last level's direction.
  TZCLSortDirection GetSortDirection(Integer Level) override;
  bool GetSortByValue(Integer Level) override;
  bool IsEmpty() override;
  void PopulateChildren(TZDLGroupingTreeNode* Node) override;
  // A copy with the current levels and filter, which later changes do not reach.
  IPtr<IZDLGroupingTreeDataProvider> CreateSnapshot() override;

  void AddLevel(TZDLField* Field, TZCLSortDirection Direction);
  void ClearLevels();
  Integer GetFieldCount() const { return FFields->GetCount(); }
  // EArgumentOutOfRangeException outside 0 .. count - 1.
  TZDLField* GetField(Integer Index) const;
  TZCLSortDirection GetFieldSortDirection(Integer Index) const;
  const TZDLFields* GetFields() const { return FFields; }
  TZDLFieldFilterGroup* GetFilter() const { return FFilter; }

 private:
  void FieldsNotify(TObject*, TZDLField* const&, TCollectionNotification Action);
  void FilterChanged(TObject*) { Changed(); }
  TZDLFieldFilterGroup* FFilter;
  TZDLFields* FFields;
  std::vector<TZCLSortDirection> FSortDirections;
};
