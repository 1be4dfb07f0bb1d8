/*
 * Joins a storage, its controller and a shared list of background tasks. A fetch that starts in
 * the controller adds a task whose cancel procedure leads back to the controller, and the finish
 * of that fetch removes it. Each addition or removal passes through OnChanged to the storage,
 * which tells its listeners while the list's lock is still held. The storage registers its
 * preimage factory after construction and withdraws it in its destructor. The controller has to be
 * destroyed before the storage, because its BeforeDestruction still works on the storage's list.
 */
#include "zeph/musiclibrary/ZEPH.ML.Types.h"

#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Threading.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.Preimage.h"

// ---------------------------------------------------------------------------------------------
// Background tasks

TZEPHMLBackgroundTask::TZEPHMLBackgroundTask(Integer AID, const String& ACaption, TCancelProc ACancelProc)
    : FCancelProc(std::move(ACancelProc)), FCaption(ACaption), FID(AID) {}

void TZEPHMLBackgroundTask::Cancel() {
  // The procedure may drop the last reference to this task from the list.
  IPtr<IZEPHMLBackgroundTask> self(this);
  TCancelProc proc = std::move(FCancelProc);
  // A moved-from std::function may still hold a target, so it is emptied explicitly. CanCancel
  // then answers false even while the procedure runs, and a second Cancel does nothing.
  FCancelProc = nullptr;
  if (proc) proc();
}

bool TZEPHMLBackgroundTask::CanCancel() { return static_cast<bool>(FCancelProc); }

TZEPHMLBackgroundTasks::TZEPHMLBackgroundTasks()
    : FLock(Create<TZCLCriticalSection>(this, u"BackgroundTasks")) {}

TZEPHMLBackgroundTasks::~TZEPHMLBackgroundTasks() {
  // The tasks are released while the lock still exists.
  FItems.clear();
  Free(FLock);
}

void TZEPHMLBackgroundTasks::Add(const IPtr<IZEPHMLBackgroundTask>& Task) {
  TZCLLockGuard guard(*FLock);
  FItems.push_back(Task);
  if (OnChanged) OnChanged(this);
}

void TZEPHMLBackgroundTasks::Remove(Integer ID) {
  TZCLLockGuard guard(*FLock);
  // Searching from the end matters when tasks of one kind overlap: with kinds 1, 2, 1 in the list,
  // Remove(1) erases index 2 and leaves index 0.
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i]->GetID() == ID) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      if (OnChanged) OnChanged(this);
      return;
    }
}

// The result is the live list, not a copy, so it may be read only until the matching Unlock. The
// lock does not stop the enumerating thread itself from adding or removing, which would invalidate
// its iterators.
const std::vector<IPtr<IZEPHMLBackgroundTask>>& TZEPHMLBackgroundTasks::Lock() {
  FLock->Enter();
  return FItems;
}

void TZEPHMLBackgroundTasks::Unlock() { FLock->Leave(); }

// ---------------------------------------------------------------------------------------------
// Storage

TZEPHMLCustomDataStorage::TZEPHMLCustomDataStorage(TComponent* AOwner)
    : TZDLDataStorage(AOwner), FBackgroundTasks(Create<TZEPHMLBackgroundTasks>()) {
  FBackgroundTasks->OnChanged = {this, &TZEPHMLCustomDataStorage::BackgroundTasksChangeHandler};
}

TZEPHMLCustomDataStorage::~TZEPHMLCustomDataStorage() {
  // Preimages of this storage's factory leave the storage while its provider still exists.
  if (FPreimageFactory) TZEPHPlaylistPreimageRepository::Unregister(FPreimageFactory);
  // Detached first, so that nothing that happens while the list is freed reaches a storage being
  // destroyed.
  FBackgroundTasks->OnChanged = {};
  Free(FBackgroundTasks);
}

void TZEPHMLCustomDataStorage::AfterConstruction() {
  TZDLDataStorage::AfterConstruction();
  // Called here and not in the constructor, where a derived class's override would not be reached
  // yet. An override may return null, and then nothing is registered.
  FPreimageFactory = CreatePreimageFactory();
  if (FPreimageFactory) TZEPHPlaylistPreimageRepository::Register(FPreimageFactory);
}

void TZEPHMLCustomDataStorage::BeforeDestruction() {
  MarkDestroying();
  TZDLDataStorage::BeforeDestruction();
}

TZEPHPlaylistPreimageFactory* TZEPHMLCustomDataStorage::CreatePreimageFactory() {
  return new TZEPHMLPlaylistPreimageFactory(this);
}

// Two storages of the same class share this ID unless the class overrides it.
String TZEPHMLCustomDataStorage::GetID() const { return ClassName(); }

void TZEPHMLCustomDataStorage::LangChanged() {
  TZDLDataStorage::LangChanged();
  if (!GetProvider()) return;
  for (TZDLField* field : *GetProvider()->GetFields())
    field->SetCaption(LangGet(u"ZEPHML", field->GetName(), field->GetCaption()));
}

void TZEPHMLCustomDataStorage::BackgroundTasksChangeHandler(TObject*) {
  // Runs on whatever thread changed the list, inside its lock, so a listener must not wait here
  // for another thread that needs the list.
  GetListeners()->Enum<IZEPHMLListenerBackgroundTasks>(
      [](const IPtr<IZEPHMLListenerBackgroundTasks>& L) { L->BackgroundTasksChanged(); });
}

void TZEPHMLCustomDataStorage::DeclareProperties(TClassDeclaration<TZEPHMLCustomDataStorage>& D) {
  D.Property(u"ID", &TZEPHMLCustomDataStorage::GetID);
}

// ---------------------------------------------------------------------------------------------
// Controller

TZEPHMLCustomDataController::TZEPHMLCustomDataController(TZEPHMLCustomDataStorage* AStorage)
    : TZDLDataController(AStorage), FMLStorage(AStorage) {
  AddListener(SelfListener());
}

TZEPHMLCustomDataController::~TZEPHMLCustomDataController() { RemoveListener(SelfListener()); }

// Constructor and destructor both take the listener from here, so the pointer removed is the one
// that was added.
IPtr<IInterface> TZEPHMLCustomDataController::SelfListener() {
  return IPtr<IInterface>(static_cast<IZDLDataControllerFetchDataForTableListener*>(this));
}

// The order matters: clearing FAlive first turns cancel procedures still held elsewhere into
// no-ops, then the base ends the fetches, and only then are leftover tasks taken off the list.
void TZEPHMLCustomDataController::BeforeDestruction() {
  *FAlive = false;
  // The data controller waits for the fetches cancelled without waiting.
  TZDLDataController::BeforeDestruction();
  TZEPHMLBackgroundTasks* tasks = FMLStorage->GetBackgroundTasks();
  bool found = true;
  // Remove takes one task per call, so passes repeat until a scan finds none. With two grouping
  // tasks and one table task, the first pass removes one of each, the second the last grouping
  // task, and the third ends the loop.
  while (found) {
    found = false;
    // The range expression is evaluated once, so one Unlock after the loop balances it.
    for (const IPtr<IZEPHMLBackgroundTask>& task : tasks->Lock())
      if (task->GetID() == ZEPHMLTaskGroupingData || task->GetID() == ZEPHMLTaskTableData) found = true;
    tasks->Unlock();
    if (found) {
      tasks->Remove(ZEPHMLTaskGroupingData);
      tasks->Remove(ZEPHMLTaskTableData);
    }
  }
}

TZEPHMLBackgroundTask::TCancelProc TZEPHMLCustomDataController::CancelProc(bool Table) {
  // The flag is captured by shared pointer and so stays readable after the controller is gone,
  // when a task that someone still holds is cancelled.
  return [this, alive = FAlive, Table] {
    if (!*alive) return;
    if (Table)
      CancelTableDataFetch(false);
    else
      CancelGroupingTreeFetch(false);
  };
}

void TZEPHMLCustomDataController::FetchGroupingDataStarted() {
  FMLStorage->GetBackgroundTasks()->Add(IPtr<IZEPHMLBackgroundTask>(
      Create<TZEPHMLBackgroundTask>(ZEPHMLTaskGroupingData, LangGetPlayerMsg(73, u"Loading..."), CancelProc(false))));
}

void TZEPHMLCustomDataController::FetchGroupingDataFinished(bool) {
  FMLStorage->GetBackgroundTasks()->Remove(ZEPHMLTaskGroupingData);
}

// A continued fetch gets a task of its own too, and its finish removes one task whether or not the
// fetch was cancelled.
void TZEPHMLCustomDataController::FetchTableDataStarted(bool) {
  FMLStorage->GetBackgroundTasks()->Add(IPtr<IZEPHMLBackgroundTask>(
      Create<TZEPHMLBackgroundTask>(ZEPHMLTaskTableData, LangGetPlayerMsg(73, u"Loading..."), CancelProc(true))));
}

void TZEPHMLCustomDataController::FetchTableDataFinished(bool) {
  FMLStorage->GetBackgroundTasks()->Remove(ZEPHMLTaskTableData);
}

void TZEPHMLCustomDataController::Loaded() {
  TZDLDataController::Loaded();
  FMLStorage->Loaded();
}

void TZEPHMLCustomDataController::DeclareProperties(TClassDeclaration<TZEPHMLCustomDataController>& D) {
  D.Property(u"GroupingTreePreset", &TZEPHMLCustomDataController::GetGroupingTreePreset,
             &TZEPHMLCustomDataController::SetGroupingTreePreset);
}

// ---------------------------------------------------------------------------------------------
// File items

TZEPHMLFileItems::TZEPHMLFileItems(Integer Capacity)
    : FFileNames(Create<TZCLStringList>()), FValues(Create<TZDLValues>()) {
  FFileNames->SetCapacity(Capacity);
  FValues->SetCapacity(Capacity);
}

TZEPHMLFileItems::~TZEPHMLFileItems() {
  Free(FValues);
  Free(FFileNames);
}

// Both lists grow together, which lets GetCount ask just one of them. Adding to a single list
// through its getter would break the pairing by index.
void TZEPHMLFileItems::Add(const Variant& Value, const String& FileName) {
  FValues->Add(Value);
  FFileNames->Add(FileName);
}

Integer TZEPHMLFileItems::GetCount() const { return FFileNames->GetCount(); }

void detail::MLTypesInitialization() {
  RegisterPropertiesLazily<TZEPHMLCustomDataStorage>();
  RegisterPropertiesLazily<TZEPHMLCustomDataController>();
}
