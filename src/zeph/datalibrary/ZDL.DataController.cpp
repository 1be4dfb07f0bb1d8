/*
 * Loads a grouping tree and a table of rows from a storage on worker tasks and keeps both in step
 * with the presets, filters, search text and data changes that the UI thread sets. A request marks
 * the tree or the table outdated and, unless a lock counter is raised, replaces the running task
 * with a new one. A finished tree load restores the selected path, builds the grouping filter from
 * it and so leads on to the table fetch. Tasks report back through main-thread calls, so the
 * flags, task handles and listeners are handled there. A task must have ended before its tree or
 * table is changed elsewhere.
 */
#include "zeph/datalibrary/ZDL.DataController.h"

#include <algorithm>
#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"

// --- tasks ---------------------------------------------------------------------------------------

class TZDLDataControllerCustomTask : public TZCLTask {
  ZCL_CLASS(TZDLDataControllerCustomTask, TZCLTask)
 public:
  explicit TZDLDataControllerCustomTask(TZDLDataController* AController) : FController(AController) {}

 protected:
  // Not owned. BeforeDestruction cancels both fetches and waits for them, so a task does not
  // outlive the controller it points to.
  TZDLDataController* FController;
};

// Loads the grouping tree on a worker. Execute touches the tree data alone; all controller state
// is left to GroupingTreeDataFetched, which Complete calls on the main thread.
class TZDLDataControllerFetchGroupingTreeTask : public TZDLDataControllerCustomTask {
  ZCL_CLASS(TZDLDataControllerFetchGroupingTreeTask, TZDLDataControllerCustomTask)
 public:
  // KeepIndex is taken when the fetch starts: the UI thread may change the preset meanwhile.
  TZDLDataControllerFetchGroupingTreeTask(TZDLDataController* AController, bool AKeepIndex)
      : TZDLDataControllerCustomTask(AController), FKeepIndex(AKeepIndex) {}
  // Runs with no other thread touching the tree: the controller waits for this task before it
  // changes the tree or its provider.
  void Execute() override {
    if (IsCanceled()) return;
    try {
      TZDLDataControllerTreeData* tree = FController->FGroupingTreeData;
      tree->Refresh();
      // With the index emptied, GroupingTreeDataFetched no longer finds the current letter in it
      // and resets that letter to 0.
      if (!FKeepIndex) tree->GetAlphabeticIndex()->Clear();
    } catch (...) {
    }
  }
  void Complete() override {
    // The lambda gets copies and no pointer to the task, so it does not depend on how long the
    // task lives. The handle lets the controller tell a current load from a replaced one.
    TZDLDataController* controller = FController;
    const TObjHandle handle = GetHandle();
    const bool canceled = IsCanceled();
    TZCLMainThread::RunProc([controller, handle, canceled] { controller->GroupingTreeDataFetched(handle, canceled); },
                            true, controller);
    TZDLDataControllerCustomTask::Complete();
  }

 private:
  bool FKeepIndex;
};

// Reads the table, either from the start or, with Continue, as a further page behind the rows
// already there. The worker fills the table itself, while the field list, the filter and all
// reports go through main-thread calls.
class TZDLDataControllerFetchDataTask : public TZDLDataControllerCustomTask {
  ZCL_CLASS(TZDLDataControllerFetchDataTask, TZDLDataControllerCustomTask)
 public:
  TZDLDataControllerFetchDataTask(TZDLDataController* AController, bool AContinue)
      : TZDLDataControllerCustomTask(AController), Fields(Create<TZDLFields>()), Continue(AContinue) {}
  ~TZDLDataControllerFetchDataTask() override { Free(Fields); }

  void Execute() override {
    TZDLDataController* c = FController;
    TZDLAdvancedFilter* filter = nullptr;
    // What the views need and the filter are read on the UI thread, which owns them.
    TZCLMainThread::RunProc(
        [&] {
          c->FListeners->DoGetRequiredFieldsForTable(Fields);
          for (TZDLField* field : *c->GetDataProvider()->GetFields())
            if (field->HasFlag(fflRequired)) Fields->Add(field);
          // Listeners may leave null entries and name a field twice. Both must go before the count
          // below is compared, or a duplicate would make the table look as if it lacked a column.
          Fields->Remove(nullptr);
          Fields->RemoveDuplicates();
          // A page has the table's columns: a new column needs every row again.
          if (Continue && c->FTableData->CountFieldsIn(Fields) < Fields->GetCount()) Continue = false;
          c->FListeners->DoFetchTableDataStarted(Continue);
          filter = c->BuildTableFilter();
        },
        true, c);
    TZDLDataTable* table = c->FTableData;
    // The filter goes when the try block ends, before Finish; Finish reports to the listeners
    // and may raise itself, so it is called on both paths rather than from a guard.
    try {
      TObjectHolder<TZDLAdvancedFilter> heldFilter(filter);
      if (!Continue) table->Clear();
      // After Clear this is 0; on a further page it is the number of rows already reported. Finish
      // takes it as the index of the first new row.
      ReportedCount = table->GetRowCount();
      // The callback lets the provider ask during the read whether the task was canceled. With no
      // field asked for, nothing is read.
      if (Fields->GetCount() > 0) c->GetDataProvider()->Fetch(table, filter, [this] { return IsCanceled(); }, Fields);
    } catch (...) {
      Finish();
      throw;
    }
    Finish();
  }

  TZDLFields* Fields;
  bool Continue;
  Integer ReportedCount = 0;

 private:
  // Settles the result in one main-thread call, so listeners see the task handle, the paging state
  // and the rows already up to date. The lambda captures by reference, which needs the call to
  // have run before Finish returns.
  void Finish() {
    TZDLDataController* c = FController;
    const TObjHandle handle = GetHandle();
    TZCLMainThread::RunProc(
        [&] {
          // A cancel has already zeroed the handle, and a newer fetch may have stored its own,
          // which must stay.
          if (c->FTableTask == handle) c->FTableTask = 0;
          // Dropping the state of a canceled read means that no later page can be continued from a
          // half-read one.
          if (IsCanceled()) c->FTableData->State = nullptr;
          c->FTablePaged = c->FTableData->HasAnyState();
          const Integer count = c->FTableData->GetRowCount();
          // Row numbers are inclusive: if 200 rows were there and the table now has 300, listeners
          // are told 200 to 299. A fetch that brought no rows reports no progress.
          if (count > ReportedCount) {
            c->FListeners->DoFetchTableDataProgress(ReportedCount, count - 1);
            ReportedCount = count;
          }
          c->FListeners->DoFetchTableDataFinished(IsCanceled());
          if (Fields->GetCount() > 0) c->FFlags &= ~TZDLDataController::kTableOutdated;
        },
        true, c);
  }
};

// --- bookmarks -----------------------------------------------------------------------------------

TZDLDataControllerBookmarks::~TZDLDataControllerBookmarks() { Clear(); }

// Takes ownership of Stream and frees the one it replaces. Adding the same stream under its own
// key again must not free it, hence the comparison. A new key starts with a null slot.
void TZDLDataControllerBookmarks::Add(const String& Key, TMemoryStream* Stream) {
  TMemoryStream*& slot = FItems[Key];
  if (slot != Stream) Free(slot);
  slot = Stream;
}

// Returns null for an unknown key. The stream stays owned by the list and is gone after Remove,
// Clear or an Add that replaces it.
TMemoryStream* TZDLDataControllerBookmarks::Get(const String& Key) const {
  auto it = FItems.find(Key);
  return it == FItems.end() ? nullptr : it->second;
}

void TZDLDataControllerBookmarks::Remove(const String& Key) {
  auto it = FItems.find(Key);
  if (it == FItems.end()) return;
  Free(it->second);
  FItems.erase(it);
}

void TZDLDataControllerBookmarks::Clear() {
  for (auto& [key, stream] : FItems) Free(stream);
  FItems.clear();
}

// Replaces the current bookmarks with those of the section. An entry that can't be read, whether
// ReadStream returns false or raises, is dropped and the others still load.
void TZDLDataControllerBookmarks::ConfigLoad(TZCLIniFile* Ini, const String& Section) {
  Clear();
  Ini->EnumKeys(Section, [&](const String& Key) {
    auto* stream = Create<TMemoryStream>();
    bool decoded = false;
    try {
      decoded = Ini->ReadStream(Section, Key, stream);
    } catch (const Exception&) {
    }
    if (decoded) {
      stream->SetPosition(0);
      Add(Key, stream);
    } else {
      Free(stream);
    }
  });
}

void TZDLDataControllerBookmarks::ConfigSave(TZCLIniFile* Ini, const String& Section) {
  // Without this, bookmarks removed since the last save would stay in the section and come back on
  // the next load.
  Ini->DeleteSection(Section);
  for (auto& [key, stream] : FItems) {
    // Readers of Get share this stream object and may have left its position anywhere, so it is
    // rewound before it is written.
    stream->SetPosition(0);
    Ini->WriteStream(Section, key, stream);
  }
}

// --- listeners -----------------------------------------------------------------------------------

void TZDLDataControllerListeners::DoAlphabeticIndexChanged() {
  // Listeners are registered as plain IInterface; the template argument of Enum names the
  // interface through which an event is delivered. The other Do methods work the same way.
  Enum<IZDLDataControllerAlphabeticIndexListener>(
      [](const IPtr<IZDLDataControllerAlphabeticIndexListener>& L) { L->AlphabeticIndexChanged(); });
}

void TZDLDataControllerListeners::DoGroupingDataChanged() {
  Enum<IZDLDataControllerGroupingDataListener>(
      [](const IPtr<IZDLDataControllerGroupingDataListener>& L) { L->GroupingDataChanged(); });
}

void TZDLDataControllerListeners::DoGroupingSelectionChanged(TZDLGroupingTreeNode* Node, bool Unchanged) {
  // Unchanged is true when the same selection is applied again only because the table has to be
  // read anew.
  Enum<IZDLDataControllerGroupingDataListener>(
      [&](const IPtr<IZDLDataControllerGroupingDataListener>& L) { L->GroupingSelectionChanged(Node, Unchanged); });
}

void TZDLDataControllerListeners::DoFetchGroupingTreeDataStarted() {
  Enum<IZDLDataControllerFetchDataForGroupingTreeListener>(
      [](const IPtr<IZDLDataControllerFetchDataForGroupingTreeListener>& L) { L->FetchGroupingDataStarted(); });
}

void TZDLDataControllerListeners::DoFetchGroupingTreeDataFinished(bool Canceled) {
  Enum<IZDLDataControllerFetchDataForGroupingTreeListener>(
      [&](const IPtr<IZDLDataControllerFetchDataForGroupingTreeListener>& L) { L->FetchGroupingDataFinished(Canceled); });
}

void TZDLDataControllerListeners::DoFetchTableDataStarted(bool Continue) {
  Enum<IZDLDataControllerFetchDataForTableListener>(
      [&](const IPtr<IZDLDataControllerFetchDataForTableListener>& L) { L->FetchTableDataStarted(Continue); });
}

void TZDLDataControllerListeners::DoFetchTableDataProgress(Integer FirstNewRow, Integer LastRow) {
  Enum<IZDLDataControllerFetchDataForTableListener>([&](const IPtr<IZDLDataControllerFetchDataForTableListener>& L) {
    L->FetchTableDataProgress(FirstNewRow, LastRow);
  });
}

void TZDLDataControllerListeners::DoFetchTableDataFinished(bool Canceled) {
  Enum<IZDLDataControllerFetchDataForTableListener>(
      [&](const IPtr<IZDLDataControllerFetchDataForTableListener>& L) { L->FetchTableDataFinished(Canceled); });
}

void TZDLDataControllerListeners::DoGetRequiredFieldsForTable(TZDLFields* Fields) {
  // One list is passed to all users in turn, so it can end up with duplicates and nulls. Callers
  // clean it before they count it.
  Enum<IZDLDataControllerTableDataUser>(
      [&](const IPtr<IZDLDataControllerTableDataUser>& L) { L->GetRequiredFields(Fields); });
}

void TZDLDataControllerListeners::DoSmartRefresh(const TZDLFields* Fields) {
  Enum<IZDLDataControllerTableSmartRefresh>(
      [&](const IPtr<IZDLDataControllerTableSmartRefresh>& L) { L->SmartRefresh(Fields); });
}

void TZDLDataControllerListeners::DoStructureChanged() {
  Enum<IZDLDataControllerStructureChangeListener>(
      [](const IPtr<IZDLDataControllerStructureChangeListener>& L) { L->StructureChanged(); });
}

// --- controller ----------------------------------------------------------------------------------

TZDLDataController::TZDLDataController(TZDLDataStorage* AStorage)
    : TZCLComponent(nullptr), FBookmarks(Create<TZDLDataControllerBookmarks>()), FStorage(AStorage) {
  FStorage->GetListeners()->Add(IPtr<IInterface>(static_cast<IZDLDataStorageListener*>(this)));
  FListeners = Create<TZDLDataControllerListeners>();
  FGroupingFilter = Create<TZDLAdvancedFilter>(GetDataProvider());
  FGroupingFilter->SetOperation(fgoAND);
  FChangesTimer = Create<TZCLTimer>(TNotifyEvent{this, &TZDLDataController::ChangesTimer}, 500u, false, false);
  FTableData = Create<TZDLDataTable>(GetDataProvider());
  FGroupingTreeData = Create<TZDLDataControllerTreeData>();
  // Only fields flagged for value filtering get an entry. The map keeps these keys until
  // destruction; resetting a filter empties its values but leaves the entry.
  for (TZDLField* field : *GetDataProvider()->GetFields())
    if (field->HasFlag(fflValueFilter)) FColumnFilters[field] = Create<TZDLFieldFilterByArray>(GetDataProvider(), field);
}

TZDLDataController::~TZDLDataController() {
  // Comes first, so that the storage can't notify a controller whose members are already freed.
  // The storage itself goes last, since the filters and the table were made with its data
  // provider.
  FStorage->GetListeners()->Remove(IPtr<IInterface>(static_cast<IZDLDataStorageListener*>(this)));
  Free(FChangesTimer);
  Free(FGroupingFilter);
  Free(FGroupingTreeData);
  Free(FTableData);
  Free(FListeners);
  Free(FBookmarks);
  if (FOwnsStorage) Free(FStorage);
}

void TZDLDataController::BeforeDestruction() {
  // Set before the waits below: they can let main-thread calls in, and with this flag up neither
  // fetch method starts another task.
  FDestroying = true;
  if (FChangesTimer) FChangesTimer->SetEnabled(false);
  CancelGroupingTreeFetch(true);
  CancelTableDataFetch(true);
  TZCLComponent::BeforeDestruction();
  TZCLMainThread::RemoveQueuedFor(this);
  // Freed only after both fetches have ended, because BuildTableFilter reads these filters while a
  // table fetch starts.
  for (auto& [field, filter] : FColumnFilters) Free(filter);
  FColumnFilters.clear();
}

// Calls nest and need a matching EndUpdate. While the counters are up, FetchGroupingTree and
// FetchTableData only set their outdated flags. The counters rise before the cancels, so that a
// call served during the wait can't start a new task.
void TZDLDataController::BeginUpdate() {
  ++FLockCount;
  ++FTableFetchLock;
  CancelGroupingTreeFetch(true);
  CancelTableDataFetch(true);
}

void TZDLDataController::EndUpdate() {
  --FLockCount;
  --FTableFetchLock;
  // In a nested update the counters are still above 0 here, so the fetch methods just mark again
  // and return; the outermost EndUpdate starts the work.
  ApplyPendingChanges();
}

void TZDLDataController::AddListener(const IPtr<IInterface>& Listener) {
  // The same listener joins both lists, so it can receive the controller's events and the
  // storage's. RemoveListener has to undo both.
  FListeners->Add(Listener);
  FStorage->GetListeners()->Add(Listener);
}

void TZDLDataController::RemoveListener(const IPtr<IInterface>& Listener) {
  FStorage->GetListeners()->Remove(Listener);
  FListeners->Remove(Listener);
}

void TZDLDataController::ConfigLoad(TZCLIniFile* Ini, const String& Section) {
  BeginUpdate();
  try {
    DoConfigLoad(Ini, Section);
  } catch (...) {
    // A load that failed halfway may have changed some settings already, so everything is marked
    // for reading before the lock is lifted and the exception goes on.
    FFlags = kTreeOutdated | kTableOutdated;
    EndUpdate();
    throw;
  }
  // Must precede EndUpdate, which looks at these flags to decide what to start. The tree is loaded
  // first and its completion brings the table along.
  FFlags = kTreeOutdated | kTableOutdated;
  EndUpdate();
}

void TZDLDataController::DoConfigLoad(TZCLIniFile* Ini, const String& Section) {
  // Goes before the settings below: a preset change reported during this call would run
  // GroupingTreePresetChanged, which clears the filter path, and a path read earlier would be
  // lost.
  FStorage->ConfigLoad(Ini, Section);
  if (FStorage->GetCapabilities() & ZDLCapabilityControllerSettings) {
    FAlphabeticIndex = static_cast<Char>(Ini->ReadInteger(Section, u"AlphabeticIndex", 0));
    FGroupingFilterPath = Ini->ReadString(Section, u"GroupingFilter", String());
    FGroupingFilterExcludeChildren = Ini->ReadBool(Section, u"GroupingFilterExcludeChildren", false);
    FBookmarks->ConfigLoad(Ini, Section + u".Bookmarks");
  }
  Integer mode = 0;
  // Read as text so that a value that is no number gives mode 0 instead of failing. Numbers out of
  // range are clamped: 7 becomes 2 and -1 becomes 0.
  if (!TryStrToInt(Ini->ReadString(Section, u"TableViewMode", u"0"), mode)) mode = 0;
  FTableViewMode = static_cast<TZDLTableViewMode>(std::clamp(mode, 0, 2));
  SetPackEmptyGroupingLevels(Ini->ReadBool(Section, u"PackEmptyGroupingLevels", true));
}

void TZDLDataController::ConfigSave(TZCLIniFile* Ini, const String& Section) {
  FStorage->ConfigSave(Ini, Section);
  // Settings at their default are removed rather than written, matching the defaults in
  // DoConfigLoad. This key therefore exists only with the value false.
  if (GetPackEmptyGroupingLevels())
    Ini->DeleteKey(Section, u"PackEmptyGroupingLevels");
  else
    Ini->WriteBool(Section, u"PackEmptyGroupingLevels", false);
  Ini->WriteInteger(Section, u"TableViewMode", FTableViewMode);
  if (!(FStorage->GetCapabilities() & ZDLCapabilityControllerSettings)) return;
  if (FAlphabeticIndex)
    Ini->WriteInteger(Section, u"AlphabeticIndex", FAlphabeticIndex);
  else
    Ini->DeleteKey(Section, u"AlphabeticIndex");
  if (!FGroupingFilterPath.empty())
    Ini->WriteString(Section, u"GroupingFilter", FGroupingFilterPath);
  else
    Ini->DeleteKey(Section, u"GroupingFilter");
  if (FGroupingFilterExcludeChildren)
    Ini->WriteBool(Section, u"GroupingFilterExcludeChildren", true);
  else
    Ini->DeleteKey(Section, u"GroupingFilterExcludeChildren");
  FBookmarks->ConfigSave(Ini, Section + u".Bookmarks");
}

void TZDLDataController::Refresh() {
  FStorage->Refresh();
  FetchGroupingTree();
}

// The tree has priority and one fetch is enough: a completed tree load marks the table outdated
// and comes back here for it.
void TZDLDataController::ApplyPendingChanges() {
  if (FFlags & kTreeOutdated)
    FetchGroupingTree();
  else if (FFlags & kTableOutdated)
    FetchTableData(false);
}

void TZDLDataController::ChangesTimer(TObject*) {
  // Makes the timer fire once per burst of changes; DataChanged arms it again.
  FChangesTimer->SetEnabled(false);
  ApplyPendingChanges();
}

void TZDLDataController::WaitForCanceled(std::vector<TObjHandle>& Tasks) {
  // Waiting serves main-thread calls, which may cancel again: the list is taken first.
  const std::vector<TObjHandle> tasks = std::exchange(Tasks, {});
  for (TObjHandle task : tasks) TaskDispatcher()->WaitFor(task);
}

// The handle is zeroed before the cancel, so GroupingTreeDataFetched no longer recognizes the task
// and treats it as canceled. Without Wait the task may still be using the tree, so it is
// remembered; a later call with Wait waits for it too, even if no task is current by then.
void TZDLDataController::CancelGroupingTreeFetch(bool Wait) {
  const TObjHandle task = std::exchange(FGroupingTreeTask, 0);
  if (task) TaskDispatcher()->Cancel(task, Wait);
  if (Wait)
    WaitForCanceled(FCanceledTreeTasks);
  else if (task)
    FCanceledTreeTasks.push_back(task);
}

// Follows the same scheme for the table. A task canceled without waiting stays listed until
// someone needs the table to be free.
void TZDLDataController::CancelTableDataFetch(bool Wait) {
  const TObjHandle task = std::exchange(FTableTask, 0);
  if (task) TaskDispatcher()->Cancel(task, Wait);
  if (Wait)
    WaitForCanceled(FCanceledTableTasks);
  else if (task)
    FCanceledTableTasks.push_back(task);
}

void TZDLDataController::FetchGroupingTree() {
  // Marked before the lock check, so a request made during an update is not lost but served by
  // EndUpdate.
  FFlags |= kTreeOutdated;
  if (FLockCount > 0) return;
  // Holds back table fetches until GroupingTreeDataFetched lowers the counter again, on its
  // canceled path too. If a second load replaces a running one, the counter goes from 0 to 1 to 2;
  // the first completion brings it to 1 and the second to 0.
  ++FTableFetchLock;
  CancelGroupingTreeFetch(true);
  CancelTableDataFetch(true);
  FListeners->DoFetchGroupingTreeDataStarted();
  FGroupingFilter->Clear();
  FGroupingFilter->SetOperation(fgoAND);
  FGroupingTreeData->Clear();
  // The load reads a frozen copy of the preset's levels, which the UI thread may edit meanwhile.
  IPtr<IZDLGroupingTreeDataProvider> provider;
  if (TZDLDataStorageGroupingTreePreset* preset = GetGroupingTreePreset()) {
    provider = preset->GetGroupingProvider();
    IPtr<IZDLGroupingTreeDataProviderSnapshot> snapshot;
    if (provider && Supports(provider, snapshot)) provider = snapshot->CreateSnapshot();
  }
  FGroupingTreeData->SetProvider(provider);
  if (FDestroying) return;
  FGroupingTreeTask =
      TaskDispatcher()->Run(Create<TZDLDataControllerFetchGroupingTreeTask>(this, FAlphabeticIndexAvailable));
}

void TZDLDataController::GroupingTreeDataFetched(TObjHandle Task, bool Canceled) {
  // A late completion of a task that was replaced is a canceled one.
  if (FGroupingTreeTask == Task)
    FGroupingTreeTask = 0;
  else
    Canceled = true;
  if (FDestroying) return;
  if (Canceled) {
    // Whoever canceled starts again (or EndUpdate does), so nothing is applied from here.
    FListeners->DoFetchGroupingTreeDataFinished(true);
    --FTableFetchLock;
    return;
  }
  // Marking the table makes SetGroupingFilter below go through even when the path is the same as
  // before, since the filter has to be rebuilt from the new nodes.
  FFlags = static_cast<Byte>((FFlags & ~kTreeOutdated) | kTableOutdated);
  if (!FGroupingTreeData->GetAlphabeticIndex()->Contains(FAlphabeticIndex)) FAlphabeticIndex = 0;
  FListeners->DoAlphabeticIndexChanged();
  FListeners->DoGroupingDataChanged();
  FListeners->DoFetchGroupingTreeDataFinished(false);
  // The old nodes went with the old tree, so the selection survives as a path and is looked up
  // again. A null node stands for no selection.
  TZDLGroupingTreeNode* node = FGroupingFilterPath.empty() ? nullptr : FGroupingTreeData->FindByPath(FGroupingFilterPath);
  SetGroupingFilter(node, FGroupingFilterExcludeChildren);
  // The fetch asked for by SetGroupingFilter was held back by this counter. It is lowered only
  // now, so that ApplyPendingChanges starts one fetch after all listeners have been told.
  --FTableFetchLock;
  ApplyPendingChanges();
}

void TZDLDataController::SetGroupingFilter(TZDLGroupingTreeNode* Node, bool ExcludeChildren) {
  const String path = Node ? Node->ToString() : String();
  if (FGroupingTreeTask != 0) {
    // The running load owns the tree; its completion selects this path in the new tree.
    FGroupingFilterPath = path;
    FGroupingFilterExcludeChildren = ExcludeChildren;
    return;
  }
  // The letter is compared with the one in the filter, not with an earlier member value, because
  // SetAlphabeticIndex changes the member without touching the filter.
  const bool changed = path != FGroupingFilterPath || ExcludeChildren != FGroupingFilterExcludeChildren ||
                       FAlphabeticIndex != FGroupingFilter->GetAlphabeticIndex()->GetChar();
  if (!changed && !(FFlags & kTableOutdated)) return;
  FGroupingFilterPath = path;
  FGroupingFilterExcludeChildren = ExcludeChildren;
  FGroupingFilter->Clear();
  FGroupingFilter->SetOperation(fgoAND);
  IPtr<IZDLGroupingTreeDataProvider> provider = FGroupingTreeData->GetProvider();
  // Before a tree has been given a provider, the preset's own one is used, so that its basic
  // conditions still reach the filter.
  if (!provider && GetGroupingTreePreset()) provider = GetGroupingTreePreset()->GetGroupingProvider();
  if (Node && FGroupingTreeData->GetProvider()) {
    Node->BuildFilter(FGroupingFilter, ExcludeChildren);
  } else if (provider) {
    // With no node selected, the provider prepares the filter from empty node values. The day
    // comes from the tree's load and not from the clock, so that the filter and the displayed tree
    // agree on it.
    TZDLGroupingTreeNodeValues none;
    none.Today = FGroupingTreeData->GetLoadDay();
    provider->PrepareFilter(FGroupingFilter, none, ExcludeChildren);
  }
  FGroupingFilter->GetAlphabeticIndex()->SetField(GetAlphabeticIndexField());
  FGroupingFilter->GetAlphabeticIndex()->SetChar(FAlphabeticIndex);
  FListeners->DoGroupingSelectionChanged(Node, !changed);
  FetchTableData(false);
}

// Returns null when the index is not available or there is no provider; SetGroupingFilter passes
// that on to the filter as it is.
TZDLField* TZDLDataController::GetAlphabeticIndexField() const {
  TZDLDataStorageGroupingTreePreset* preset = GetGroupingTreePreset();
  if (!FAlphabeticIndexAvailable || !preset || !preset->GetGroupingProvider()) return nullptr;
  return preset->GetGroupingProvider()->GetAlphabeticIndexField();
}

// With Continue it reads the next page, otherwise everything from the start. A page request that
// meets a raised lock leaves only the outdated flag behind, so it is later served as a full read.
void TZDLDataController::FetchTableData(bool Continue) {
  if (Continue) {
    // The running fetch owns the table; the views ask again when it has finished.
    if (FTableTask != 0) return;
    WaitForCanceled(FCanceledTableTasks);
    // An empty state means that no page is left to read, so the table is not marked outdated
    // either.
    if (FTableData->IsStateEmpty()) return;
  }
  FFlags |= kTableOutdated;
  if (FTableFetchLock > 0) return;
  CancelTableDataFetch(true);
  if (!GetDataProvider() || FDestroying) return;
  FTableTask = TaskDispatcher()->Run(Create<TZDLDataControllerFetchDataTask>(this, Continue));
}

// Called on the main thread while a fetch starts; the caller owns the result. The grouping filter
// goes into a group of its own, which keeps its operation apart, and each column filter in use
// adds another. One selected node and two filtered columns give three groups joined by AND, before
// Pack.
TZDLAdvancedFilter* TZDLDataController::BuildTableFilter() {
  auto* filter = Create<TZDLAdvancedFilter>(GetDataProvider());
  filter->GetAlphabeticIndex()->Assign(FGroupingFilter->GetAlphabeticIndex());
  filter->SetSearchString(FSearchString);
  filter->GetSortBy()->Assign(FGroupingFilter->GetSortBy());
  filter->SetStart(FGroupingFilter->GetStart());
  filter->SetLimit(FGroupingFilter->GetLimit());
  filter->SetOperation(fgoAND);
  if (FGroupingFilter->GetCount() > 0) filter->AddGroup()->Assign(FGroupingFilter);
  for (auto& [field, column] : FColumnFilters)
    if (!column->IsEmpty()) filter->AddGroup()->AddValues(column->GetValues(), field);
  filter->Pack();
  return filter;
}

// Picks the cheapest answer that is still correct, testing the costliest case first: load the
// tree, read the table, or update the rows in place. Fields that neither the preset, a filter nor
// the table uses cause no work.
void TZDLDataController::DataChanged(TZDLDataChanges* Changes) {
  const TZDLFields* fields = Changes->GetFields();
  TZDLDataStorageGroupingTreePreset* preset = GetGroupingTreePreset();
  if (preset && preset->DependsOnFields(fields)) {
    FFlags |= kTreeOutdated;
  } else if (HasFilteredFields(fields)) {
    FFlags |= kTableOutdated;
  } else if (FTableTask != 0) {
    FFlags |= kTableOutdated;  // the running fetch owns the table; read it again afterwards
  } else if (FTableData->CountFieldsIn(fields) > 0) {
    // An update in place is pointless when a read is already due, and impossible without a key
    // that tells which rows changed.
    if (FFlags != 0 || Changes->Key.IsNull()) {
      FFlags |= kTableOutdated;
    } else {
      // While the rows are being updated, a fetch requested from inside the call may only mark the
      // table, since a worker would write to the same rows.
      ++FTableFetchLock;
      Integer result = 0;
      try {
        result = FStorage->UpdateRows(FTableData, Changes->Key, fields);
      } catch (...) {
        --FTableFetchLock;
        throw;
      }
      --FTableFetchLock;
      // A result of 0 falls back to a full read, and 2 has the views refresh the changed fields.
      // Other results need nothing more.
      if (result == 0)
        FFlags |= kTableOutdated;
      else if (result == 2)
        FListeners->DoSmartRefresh(fields);
    }
  }
  if (FFlags != 0) {
    // Switching the timer off and on restarts its interval, so a quick run of changes is answered
    // by one read after the last of them.
    FChangesTimer->SetEnabled(false);
    FChangesTimer->SetEnabled(true);
  }
}

void TZDLDataController::GroupingTreePresetChanged() {
  TZDLDataStorageGroupingTreePreset* preset = GetGroupingTreePreset();
  // Must be up to date before the fetch below, which hands it to the task. The path is dropped
  // because it belongs to the tree of the former preset.
  FAlphabeticIndexAvailable = preset && preset->HasAlphabeticIndex();
  FGroupingFilterPath.clear();
  FGroupingFilterExcludeChildren = false;
  FetchGroupingTree();
}

void TZDLDataController::SetAlphabeticIndex(Char Value) {
  if (FAlphabeticIndex == Value) return;
  FAlphabeticIndex = Value;
  if (!FAlphabeticIndexAvailable) return;
  // No fetch starts here. The next SetGroupingFilter copies the letter into the filter and, as the
  // table is marked, reads it even if the node is the same.
  FFlags |= kTableOutdated;
  FListeners->DoGroupingDataChanged();
}

void TZDLDataController::WaitForGroupingTree() {
  // Loops because a completion served during the wait may have led to another load, and callers
  // need the tree of the last one.
  while (FGroupingTreeTask != 0) {
    const TObjHandle task = FGroupingTreeTask;
    TaskDispatcher()->WaitFor(task);
    if (FGroupingTreeTask == task) break;  // its completion did not come through; do not spin
  }
}

void TZDLDataController::LocateValue(TZDLField* Field, const Variant& Value) {
  FStorage->SelectGroupingTreePresetFor(Field);
  // Selecting a preset may start a tree load, and the node searched for below exists only once
  // that load is done.
  WaitForGroupingTree();
  // An active letter is moved to that of the value, since the old one could hide the rows looked
  // for. Doing it before SetGroupingFilter lets one fetch cover both changes.
  if (FAlphabeticIndex) SetAlphabeticIndex(Field->GetAlphabeticIndex(Value));
  SetGroupingFilter(FGroupingTreeData->GetProvider() ? FGroupingTreeData->FindChild(Field, Value) : nullptr, false);
}

void TZDLDataController::SetSearchString(const String& Value) {
  if (FSearchString == Value) return;
  FSearchString = Value;
  // BuildTableFilter picks up the text when the new fetch starts, so a running fetch is replaced
  // and not altered.
  FetchTableData(false);
}

void TZDLDataController::SetPackEmptyGroupingLevels(bool Value) {
  if (GetPackEmptyGroupingLevels() == Value) return;
  CancelGroupingTreeFetch(true);  // the worker reads the option
  FGroupingTreeData->SetPackEmptyGroupingLevels(Value);
  FetchGroupingTree();
}

bool TZDLDataController::IsTableViewModeAvailable(TZDLTableViewMode Mode) {
  if (Mode == tvmDefault) return true;
  // Groups are made over every row: a paged table's groups would change with each page.
  if (FTablePaged) return false;
  return Mode != tvmAlbumThumbnails || (FStorage->GetCapabilities() & ZDLCapabilityAlbumThumbnails);
}

bool TZDLDataController::HasFilteredFields(const TZDLFields* Fields) const {
  for (TZDLField* field : *Fields)
    if (IsFieldFiltered(field)) return true;
  return false;
}

// A field that has no value filter counts as not filtered, whereas GetColumnFilter raises for it.
bool TZDLDataController::IsFieldFiltered(TZDLField* Field) const {
  auto it = FColumnFilters.find(Field);
  return it != FColumnFilters.end() && !it->second->IsEmpty();
}

bool TZDLDataController::HasColumnFilters() const {
  return std::any_of(FColumnFilters.begin(), FColumnFilters.end(), [](const auto& p) { return !p.second->IsEmpty(); });
}

// The filter stays owned by the controller. Asking for a field that was not flagged for value
// filtering raises EListError.
TZDLFieldFilterByArray* TZDLDataController::GetColumnFilter(TZDLField* Field) const {
  auto it = FColumnFilters.find(Field);
  if (it == FColumnFilters.end()) throw EListError(u"Item not found");
  return it->second;
}

void TZDLDataController::ResetColumnFilter(TZDLField* Field) {
  TZDLFieldFilterByArray* filter = GetColumnFilter(Field);
  if (filter->IsEmpty()) return;
  filter->GetValues()->Clear();
  FetchTableData(false);
}

void TZDLDataController::ResetColumnFilters() {
  bool cleared = false;
  for (auto& [field, filter] : FColumnFilters)
    if (!filter->IsEmpty()) {
      filter->GetValues()->Clear();
      cleared = true;
    }
  // All filters are emptied first, so that one fetch serves them together, and none starts if
  // nothing was set.
  if (cleared) FetchTableData(false);
}

// The caller owns the result; the holder frees it if the provider raises. Only the grouping filter
// is applied, so values hidden by a column filter or the search text are still listed.
TZDLUniqueValues* TZDLDataController::GetUniqueValues(TZDLField* Field) {
  TObjectHolder<TZDLUniqueValues> values(Create<TZDLUniqueValues>());
  values->SetCapacity(10240);
  TObjectHolder<TZDLAdvancedFilter> filter(Create<TZDLAdvancedFilter>(GetDataProvider()));
  filter->Assign(FGroupingFilter);
  GetDataProvider()->PopulateFieldValues(Field, values.Get(), filter.Get());
  return values.Release();
}

void TZDLDataController::CheckRequiredFields() {
  TObjectHolder<TZDLFields> fields(Create<TZDLFields>());
  FListeners->DoGetRequiredFieldsForTable(fields.Get());
  fields->Remove(nullptr);
  fields->RemoveDuplicates();
  // Uses the same cleaned count as the fetch task: with 6 fields required and 5 of them in the
  // table, the table is read again. Extra columns that nobody needs any more cause no read.
  const bool missing = FTableData->CountFieldsIn(fields.Get()) < fields->GetCount();
  fields.Reset();
  if (missing) FetchTableData(false);
}

bool TZDLDataController::GroupsAvailable() { return FStorage->GetCapabilities() & ZDLCapabilityGroups; }

TZDLField* TZDLDataController::FieldByName(StringView Name) const { return GetDataProvider()->FieldByName(Name); }
