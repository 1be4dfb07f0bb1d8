/*
 * Gives the music-library tests a storage that runs on in-memory records, and listeners that note
 * what they are told. The storage makes its own provider and fills it with the test records; a
 * request that reaches the provider is counted, then handled by the base class. Tests get at that
 * provider through the storage, for its fields or its count. The recorders keep calls as text in
 * order of arrival, or as a plain number, to be checked afterwards.
 */
#pragma once
// A music-library storage over the data library's in-memory test provider, and the helpers the
// music-library tests share.

#include <algorithm>
#include <atomic>
#include <vector>

#include "zeph/datalibrary/MemoryProvider.h"
#include "rtl/RTL.Numbers.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.h"

// Counts the selections opened on it (from any thread).
class TCountingProvider : public TTestProvider {
  ZCL_CLASS(TCountingProvider, TTestProvider)
 public:
  std::atomic<Integer> Selects{0};

 protected:
  bool ExecuteCore(TZDLDataRequest* Request, TZDLDataSelection*& Selection) override {
    // Counted before the base class runs, so a request that then fails is counted too.
    ++Selects;
    return TTestProvider::ExecuteCore(Request, Selection);
  }
};

class TTestMLStorage : public TZEPHMLCustomDataStorage {
  ZCL_CLASS(TTestMLStorage, TZEPHMLCustomDataStorage)
 public:
  using TZEPHMLCustomDataStorage::TZEPHMLCustomDataStorage;
  TZDLDataProvider* CreateProvider() override {
    // Has to be a TCountingProvider or a descendant, since Data() casts to that type without a
    // check.
    auto* provider = Create<TCountingProvider>();
    provider->Records = TestRecords();
    return provider;
  }
  String GetCaption() override { return Caption; }
  void PopulateBuiltinPresets() override {
    // The presets are built from the provider's own fields, so the provider must exist before this
    // runs.
    TTestProvider* p = Data();
    GetGroupingTreePresets()->AddStandard({p->Artist, p->Album}, u"Artists", ZDLPresetBuiltin);
    GetGroupingTreePresets()->AddStandard({p->Year}, u"Years", ZDLPresetBuiltin);
  }
  TCountingProvider* Data() const { return static_cast<TCountingProvider*>(GetProvider()); }
  String Caption = u"Test library";
};

// A second class, so that two storages have different IDs.
class TOtherMLStorage : public TTestMLStorage {
  ZCL_CLASS(TOtherMLStorage, TTestMLStorage)
 public:
  using TTestMLStorage::TTestMLStorage;
};

// Records the background-task notices it hears.
class TTasksRecorder : public TZCLUnknownObject, public IZEPHMLListenerBackgroundTasks {
  ZCL_CLASS(TTasksRecorder, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHMLListenerBackgroundTasks)
 public:
  void BackgroundTasksChanged() override { ++Count; }
  Integer Count = 0;
};

// The ids of the listed tasks, in order.
inline std::vector<Integer> TaskIDs(TZEPHMLCustomDataStorage* Storage) {
  std::vector<Integer> ids;
  // Ids are copied out while the list is locked, so the result stays usable after Unlock() even if
  // the tasks change.
  for (const IPtr<IZEPHMLBackgroundTask>& task : Storage->GetBackgroundTasks()->Lock()) ids.push_back(task->GetID());
  Storage->GetBackgroundTasks()->Unlock();
  return ids;
}

// Everything the music library tells its listeners, as text.
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"

class TLibraryRecorder : public TZCLUnknownObject,
                         public IZEPHMLListenerDataSource,
                         public IZEPHMLListenerDataSource2,
                         public IZEPHMLListenerGroupingData,
                         public IZEPHMLListenerBackgroundTasks {
  ZCL_CLASS(TLibraryRecorder, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHMLListenerDataSource, IZEPHMLListenerDataSource2, IZEPHMLListenerGroupingData,
                 IZEPHMLListenerBackgroundTasks)
 public:
  void DataSourceChanged() override { Events.push_back(u"changed"); }
  void DataSourceAdded(TZEPHMusicLibraryDataSource* D) override { Events.push_back(u"added " + Name(D)); }
  // A source with ID X and index 2 is noted as "moved X 2".
  void DataSourceMoved(TZEPHMusicLibraryDataSource* D, Integer I) override {
    Events.push_back(u"moved " + Name(D) + u" " + IntToStr(I));
  }
  // Notes no ID, unlike the added and moved events.
  void DataSourceRemoved(TZEPHMusicLibraryDataSource*) override { Events.push_back(u"removed"); }
  void GroupingDataChanged() override { Events.push_back(u"grouping"); }
  // Counted apart from Events, so task notices don't disturb the sequence of texts a test
  // compares.
  void BackgroundTasksChanged() override { ++TaskNotices; }
  static String Name(TZEPHMusicLibraryDataSource* D) { return D->GetStorage()->GetID(); }
  std::vector<String> Events;
  Integer TaskNotices = 0;
};
