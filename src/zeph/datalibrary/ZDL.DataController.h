#pragma once
// The data controller: the hub between a data storage and the views that show it. It fetches the
// grouping tree and the table on task-pool workers, hands each result to the UI thread, cancels
// and restarts fetches when their inputs change, gathers bursts of storage changes, keeps the
// views' bookmarks and tells its listeners every step.

#include <map>
#include <vector>

#include "zeph/datalibrary/ZDL.Storage.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Base.Forward.h"

struct IZDLDataControllerAlphabeticIndexListener : virtual IInterface {
  RTL_INTERFACE(IZDLDataControllerAlphabeticIndexListener, IInterface, "{1129EA5C-70FD-4497-B316-BEEA6D0C94E7}")
  virtual void AlphabeticIndexChanged() = 0;
};
struct IZDLDataControllerGroupingDataListener : virtual IInterface {
  RTL_INTERFACE(IZDLDataControllerGroupingDataListener, IInterface, "{3FF9AC6F-6A37-452D-9D89-D3B928498D05}")
  virtual void GroupingDataChanged() = 0;
  virtual void GroupingSelectionChanged(TZDLGroupingTreeNode* Node, bool Unchanged) = 0;
};
struct IZDLDataControllerFetchDataForGroupingTreeListener : virtual IInterface {
  RTL_INTERFACE(IZDLDataControllerFetchDataForGroupingTreeListener, IInterface, "{155FCB80-0E0F-476D-B79C-9ACA1FA23FE1}")
  virtual void FetchGroupingDataStarted() = 0;
  virtual void FetchGroupingDataFinished(bool Canceled) = 0;
};
struct IZDLDataControllerFetchDataForTableListener : virtual IInterface {
  RTL_INTERFACE(IZDLDataControllerFetchDataForTableListener, IInterface, "{62EE1786-D6B9-4247-A6F3-2C6595980C44}")
  virtual void FetchTableDataStarted(bool Continue) = 0;
  virtual void FetchTableDataProgress(Integer FirstNewRow, Integer LastRow) = 0;
  virtual void FetchTableDataFinished(bool Canceled) = 0;
};
struct IZDLDataControllerTableDataUser : virtual IInterface {
  RTL_INTERFACE(IZDLDataControllerTableDataUser, IInterface, "{E3F2B767-BAF1-40DA-87F4-2715F92FDB6A}")
  virtual void GetRequiredFields(TZDLFields* Fields) = 0;
};
struct IZDLDataControllerTableSmartRefresh : virtual IInterface {
  RTL_INTERFACE(IZDLDataControllerTableSmartRefresh, IInterface, "{ECC1DF99-92D1-4D10-BB7B-E5B8255F61AA}")
  virtual void SmartRefresh(const TZDLFields* Fields) = 0;
};
struct IZDLDataControllerStructureChangeListener : virtual IInterface {
  RTL_INTERFACE(IZDLDataControllerStructureChangeListener, IInterface, "{B06F11A7-4668-48BE-8446-08C18E5B8FED}")
  virtual void StructureChanged() = 0;
};

// Saved view states by the class name of the view; owns the streams.
class TZDLDataControllerBookmarks : public TObject {
  ZCL_CLASS(TZDLDataControllerBookmarks, TObject)
 public:
  ~TZDLDataControllerBookmarks() override;
  // Takes the stream; a previous one is freed.
  void Add(const String& Key, TMemoryStream* Stream);
  TMemoryStream* Get(const String& Key) const;
  void Remove(const String& Key);
  void Clear();
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  // Every key of the section as hexadecimal stream text; values that do not decode are skipped.
  void ConfigLoad(TZCLIniFile* Ini, const String& Section);
  // The section holds exactly the current bookmarks afterwards.
  void ConfigSave(TZCLIniFile* Ini, const String& Section);

 private:
  std::map<String, TMemoryStream*> FItems;
};

class TZDLDataControllerListeners : public TZCLListenerList {
  ZCL_CLASS(TZDLDataControllerListeners, TZCLListenerList)
 public:
  void DoAlphabeticIndexChanged();
  void DoGroupingDataChanged();
  void DoGroupingSelectionChanged(TZDLGroupingTreeNode* Node, bool Unchanged);
  void DoFetchGroupingTreeDataStarted();
  void DoFetchGroupingTreeDataFinished(bool Canceled);
  void DoFetchTableDataStarted(bool Continue);
  void DoFetchTableDataProgress(Integer FirstNewRow, Integer LastRow);
  void DoFetchTableDataFinished(bool Canceled);
  void DoGetRequiredFieldsForTable(TZDLFields* Fields);
  void DoSmartRefresh(const TZDLFields* Fields);
  void DoStructureChanged();
};

class TZDLDataControllerTreeData : public TZDLGroupingTree {
  ZCL_CLASS(TZDLDataControllerTreeData, TZDLGroupingTree)
};

class TZDLDataController : public TZCLComponent, public IZDLDataStorageListener {
  ZCL_CLASS(TZDLDataController, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZDLDataStorageListener)
 public:
  explicit TZDLDataController(TZDLDataStorage* AStorage);
  ~TZDLDataController() override;
  // Cancels and waits for both fetches before anything is freed.
  void BeforeDestruction() override;

  virtual void DoConfigLoad(TZCLIniFile* Ini, const String& Section);
  virtual void ConfigSave(TZCLIniFile* Ini, const String& Section);
  virtual void Refresh();

  // The tree and the table are fetched once, after loading.
  void ConfigLoad(TZCLIniFile* Ini, const String& Section);
  void BeginUpdate();
  void EndUpdate();
  void AddListener(const IPtr<IInterface>& Listener);
  void RemoveListener(const IPtr<IInterface>& Listener);

  void FetchGroupingTree();
  void FetchTableData(bool Continue);
  void ApplyPendingChanges();
  // Without Wait the task may still run: it is waited for before the next waiting cancel of its
  // kind and before the controller is freed, as it still reads and writes the controller's data.
  void CancelGroupingTreeFetch(bool Wait);
  void CancelTableDataFetch(bool Wait);
  bool IsFetchingGroupingTree() const { return FGroupingTreeTask != 0; }
  TObjHandle GetGroupingTreeTask() const { return FGroupingTreeTask; }
  TObjHandle GetTableTask() const { return FTableTask; }

  void SetAlphabeticIndex(Char Value);
  void SetGroupingFilter(TZDLGroupingTreeNode* Node, bool ExcludeChildren);
  void LocateValue(TZDLField* Field, const Variant& Value);
  void SetSearchString(const String& Value);
  void SetPackEmptyGroupingLevels(bool Value);
  void SetTableViewMode(TZDLTableViewMode Value) { FTableViewMode = Value; }
  bool IsTableViewModeAvailable(TZDLTableViewMode Mode);

  bool HasFilteredFields(const TZDLFields* Fields) const;
  bool IsFieldFiltered(TZDLField* Field) const;
  bool HasColumnFilters() const;
  // EListError for a field without a value filter.
  TZDLFieldFilterByArray* GetColumnFilter(TZDLField* Field) const;
  void ResetColumnFilter(TZDLField* Field);
  void ResetColumnFilters();
  // The distinct values under the grouping filter (search and column filters do not apply);
  // owned by the caller.
  TZDLUniqueValues* GetUniqueValues(TZDLField* Field);
  void CheckRequiredFields();
  bool GroupsAvailable();
  TZDLField* FieldByName(StringView Name) const;
  void BeginDataChanges() { FStorage->BeginDataChanges(); }
  void EndDataChanges() { FStorage->EndDataChanges(); }

  // Storage notifications.
  void DataChanged(TZDLDataChanges* Changes) override;
  void GroupingTreePresetChanged() override;
  void GroupingTreePresetsChanged() override {}
  void StructureChanged() override { FListeners->DoStructureChanged(); }

  TZDLDataStorageGroupingTreePreset* GetGroupingTreePreset() const { return FStorage->GetGroupingTreePreset(); }
  void SetGroupingTreePreset(TZDLDataStorageGroupingTreePreset* Value) { FStorage->SetGroupingTreePreset(Value); }
  TZDLDataStorageGroupingTreePresets* GetGroupingTreePresets() const { return FStorage->GetGroupingTreePresets(); }
  bool GetPackEmptyGroupingLevels() const { return FGroupingTreeData->GetPackEmptyGroupingLevels(); }
  TZDLDataProvider* GetDataProvider() const { return FStorage->GetProvider(); }
  Char GetAlphabeticIndex() const { return FAlphabeticIndex; }
  TZDLField* GetAlphabeticIndexField() const;
  const String& GetSearchString() const { return FSearchString; }
  TZDLTableViewMode GetTableViewMode() const { return FTableViewMode; }
  TZDLDataStorage* GetStorage() const { return FStorage; }
  TZDLDataTable* GetTableData() const { return FTableData; }
  TZDLDataControllerTreeData* GetGroupingTreeData() const { return FGroupingTreeData; }
  TZDLAdvancedFilter* GetGroupingFilter() const { return FGroupingFilter; }
  const String& GetGroupingFilterPath() const { return FGroupingFilterPath; }
  bool GetGroupingFilterExcludeChildren() const { return FGroupingFilterExcludeChildren; }
  TZDLDataControllerBookmarks* GetBookmarks() const { return FBookmarks; }
  Byte GetFlags() const { return FFlags; }

 protected:
  // The storage is freed last, after everything of the controller that still speaks to it.
  void OwnStorage() { FOwnsStorage = true; }

 private:
  friend class TZDLDataControllerFetchGroupingTreeTask;
  friend class TZDLDataControllerFetchDataTask;
  static constexpr Byte kTreeOutdated = 1, kTableOutdated = 2;
  void ChangesTimer(TObject*);
  void GroupingTreeDataFetched(TObjHandle Task, bool Canceled);
  // A new filter for a table fetch; owned by the caller.
  TZDLAdvancedFilter* BuildTableFilter();
  void WaitForGroupingTree();
  static void WaitForCanceled(std::vector<TObjHandle>& Tasks);

  Byte FFlags = 0;
  Integer FLockCount = 0;
  TObjHandle FGroupingTreeTask = 0;
  Integer FTableFetchLock = 0;
  TObjHandle FTableTask = 0;
  std::vector<TObjHandle> FCanceledTreeTasks;   // canceled without waiting
  std::vector<TObjHandle> FCanceledTableTasks;  // canceled without waiting
  Char FAlphabeticIndex = 0;
  bool FAlphabeticIndexAvailable = false;
  bool FDestroying = false;
  bool FOwnsStorage = false;
  // The table holds a page or was continued; kept on the UI thread while a fetch writes the table.
  bool FTablePaged = false;
  TZDLDataControllerBookmarks* FBookmarks;
  TZCLTimer* FChangesTimer = nullptr;
  TZDLDataControllerTreeData* FGroupingTreeData = nullptr;
  TZDLDataTable* FTableData = nullptr;
  TZDLDataStorage* FStorage;
  std::map<TZDLField*, TZDLFieldFilterByArray*> FColumnFilters;
  TZDLAdvancedFilter* FGroupingFilter = nullptr;
  String FGroupingFilterPath;
  bool FGroupingFilterExcludeChildren = false;
  TZDLDataControllerListeners* FListeners = nullptr;
  String FSearchString;
  TZDLTableViewMode FTableViewMode = tvmDefault;
};
