/*
 * Presents a music library to skins through named binding services and passes the library's events
 * on to them. The services keep almost no state: they read the library or the manager's
 * FBackgroundTask each time they are asked. Listener calls from the library come into the manager,
 * which announces the service names concerned and, for the data sources, also tells the tab
 * clients what happened to which item. The shown background task is chosen in
 * UpdateBackgroundTask, which runs on library events and on each timer tick, and SetBackgroundTask
 * announces it when it is a different one. BeforeDestruction must end the listening and the timer
 * before the manager goes.
 */
#include "zse/providers/ZSE.Providers.MusicLibrary.h"

#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zse/engine/ZSE.Bindings.h"

namespace {

// The cast is unchecked, so the services that use it must be created with the manager as their
// owner, as its constructor does.
TZSEMusicLibraryManager* ManagerOf(TObject* Owner) { return static_cast<TZSEMusicLibraryManager*>(Owner); }

class TZSEMusicLibraryManagerActiveDataSource : public TZSEMusicLibraryCustomService,
                                                public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEMusicLibraryManagerActiveDataSource, TZSEMusicLibraryCustomService)
  RTL_INTERFACES(TZSEMusicLibraryCustomService, IZSEBindingServiceDataText)
 public:
  using TZSEMusicLibraryCustomService::TZSEMusicLibraryCustomService;
  // The library has an active data source until it frees this provider.
  String GetTextValue() override { return Library()->GetActiveDataSourceChecked()->GetStorage()->GetCaption(); }
};

// The tabs are the library's data source objects themselves, handed out as plain TObject and cast
// back when a client returns one. An item that is null or of another class has no caption and
// takes no files.
class TZSEMusicLibraryManagerServiceDataSources : public TZSEBindingProviderCustomTabControlService {
  ZCL_CLASS(TZSEMusicLibraryManagerServiceDataSources, TZSEBindingProviderCustomTabControlService)
 public:
  using TZSEBindingProviderCustomTabControlService::TZSEBindingProviderCustomTabControlService;
  String GetMenuCaption() override { return LangGet(u"ZEPHML.Controls", u"DataSourceList", u"Data sources"); }
  bool CanDropOnItem(TObject* Item) override {
    // The interface is asked for only to learn whether the storage has it; DropFilesOnItem asks
    // again for itself.
    IPtr<IZEPHMLDataStorageDropFiles> drop;
    return DataSource(Item) && Supports(DataSource(Item)->GetStorage(), drop);
  }
  bool CanMoveItems() override { return true; }
  TObject* GetActiveItem() override { return Library()->GetActiveDataSource(); }
  void MoveItem(TObject* Item, Integer NewIndex) override { Library()->MoveDataSource(DataSource(Item), NewIndex); }
  String GetItemCaption(TObject* Item) override {
    return DataSource(Item) ? DataSource(Item)->GetStorage()->GetCaption() : String();
  }
  void SetActiveItem(TObject* Item, Integer) override { Library()->SetActiveDataSource(DataSource(Item)); }
  void DropFilesOnItem(TObject* Item, const std::vector<String>& Files) override {
    IPtr<IZEPHMLDataStorageDropFiles> drop;
    if (DataSource(Item) && Supports(DataSource(Item)->GetStorage(), drop)) drop->DropFiles(Files);
  }
  void EnumItems(const TZSEBindingItemProc& Proc) override {
    // Items go out in library order, so an item's place here matches the index that MoveItem is
    // given.
    for (Integer i = 0; i < Library()->DataSourceCount(); ++i) Proc(Library()->GetDataSource(i));
  }

 private:
  TZEPHMusicLibrary* Library() const { return ManagerOf(FOwner)->GetLibrary(); }
  static TZEPHMusicLibraryDataSource* DataSource(TObject* Item) {
    return dynamic_cast<TZEPHMusicLibraryDataSource*>(Item);
  }
};

class TZSEMusicLibraryManagerServiceTask : public TZSEBindingProviderCustomService, public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEMusicLibraryManagerServiceTask, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataText)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  String GetTextValue() override {
    // The caption is read afresh from the task at each call, so a caption that changes while the
    // task runs shows at the next announcement from the timer.
    const IPtr<IZEPHMLBackgroundTask>& task = ManagerOf(FOwner)->GetBackgroundTask();
    return task ? task->GetCaption() : String();
  }
};

class TZSEMusicLibraryManagerServiceTaskCancelAction : public TZSEBindingProviderCustomService,
                                                       public IZSEBindingServiceHint,
                                                       public IZSEBindingServiceAccessibility,
                                                       public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEMusicLibraryManagerServiceTaskCancelAction, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  String GetHint() override { return LangGetPlayerMsg(70, u"Cancel"); }
  bool GetAccessible() override {
    const IPtr<IZEPHMLBackgroundTask>& task = ManagerOf(FOwner)->GetBackgroundTask();
    return task && task->CanCancel();
  }
  void Execute() override {
    // The same test that enables the action also ensures that there is a task to cancel below.
    if (!GetAccessible()) return;
    // The cancel may change the task list and so the shown task: hold this one.
    IPtr<IZEPHMLBackgroundTask> task = ManagerOf(FOwner)->GetBackgroundTask();
    task->Cancel();
    // If the cancelled task is still the first one, SetBackgroundTask sees no change and announces
    // nothing, so the action is announced here to have CanCancel read again.
    ManagerOf(FOwner)->GetBinding()->Changed(u"BackgroundTaskCancelAction");
  }
};

class TZSEMusicLibraryManagerServiceTaskCount : public TZSEBindingProviderCustomService,
                                                public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEMusicLibraryManagerServiceTaskCount, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  // Counts the shown task and not the storage's list: with three tasks waiting the value is still
  // 1.
  Integer GetIntegerValue() override { return ManagerOf(FOwner)->GetBackgroundTask() ? 1 : 0; }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Grouping presets

TZEPHMusicLibrary* TZSEMusicLibraryCustomService::Library() const { return ManagerOf(FOwner)->GetLibrary(); }

// The menu is made once and kept between popups, so it is freed here with the service.
TZSEMusicLibraryManagerServiceGroupingTreePresets::~TZSEMusicLibraryManagerServiceGroupingTreePresets() { Free(FMenu); }

String TZSEMusicLibraryManagerServiceGroupingTreePresets::GetTextValue() {
  TZEPHMusicLibraryDataSource* source = Library()->GetActiveDataSource();
  TZDLDataStorageGroupingTreePreset* preset = source ? source->GetGroupingTreePreset() : nullptr;
  return preset ? preset->GetDisplayName() : String();
}

bool TZSEMusicLibraryManagerServiceGroupingTreePresets::Show(Integer, const TPoint& Point, const TRect& R,
                                                             TComponent* Element) {
  TZEPHMusicLibraryDataSource* source = Library()->GetActiveDataSource();
  if (!source) return false;
  if (!FMenu) FMenu = TZSEPopupMenus::CreateMenu();
  // The menu is refilled at each popup, so that the presets and the check mark are those of the
  // data source active now.
  FMenu->GetItems()->Clear();
  TZDLDataStorageGroupingTreePresets* presets = source->GetGroupingTreePresets();
  for (Integer i = 0; i < presets->GetCount(); ++i) {
    TZDLDataStorageGroupingTreePreset* preset = presets->GetItem(i);
    auto* item = Create<TMenuItem>(FMenu);
    item->SetCaption(preset->GetDisplayName());
    // The tag carries the bare preset pointer, which keeps nothing alive; ItemClick looks it up in
    // the list before using it.
    item->SetTag(reinterpret_cast<NativeInt>(preset));
    item->SetChecked(preset == source->GetGroupingTreePreset());
    item->OnClick = {this, &TZSEMusicLibraryManagerServiceGroupingTreePresets::ItemClick};
    FMenu->GetItems()->Add(item);
  }
  ShowPopupMenu(FMenu, false, Point, R, nullptr, Element);
  return true;
}

void TZSEMusicLibraryManagerServiceGroupingTreePresets::ItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  // The source is fetched again because another one may have become active since the menu was
  // filled. Its preset list then lacks the tagged pointer and the click does nothing.
  TZEPHMusicLibraryDataSource* source = Library()->GetActiveDataSource();
  if (!item || !source) return;
  // The preset must still be one of the active data source's.
  auto* preset = reinterpret_cast<TZDLDataStorageGroupingTreePreset*>(item->GetTag());
  if (source->GetGroupingTreePresets()->IndexOf(preset) >= 0) source->SetGroupingTreePreset(preset);
}

// ---------------------------------------------------------------------------------------------
// Provider

TZSEMusicLibraryManager::TZSEMusicLibraryManager(TZEPHMusicLibrary* ALibrary)
    : TZSECustomProvider(ALibrary), FLibrary(ALibrary) {
  FLibrary->GetListeners()->Add(SelfListener());
  // Remembers that Remove is still due, so that BeforeDestruction leaves the list just once.
  FListening = true;
  SetName(u"prvMusicLibraryManager");
  // SetBackgroundTask switches this timer on while there is a task to show and off when there is
  // none.
  FBackgroundTaskTimer = Create<TZCLTimer>(TNotifyEvent{this, &TZSEMusicLibraryManager::BackgroundTaskTimerTick},
                                           100u, false, false);
  TZSEBindingProvider* binding = GetBinding();
  // The names must match those passed to Changed elsewhere in this file, or the announcements
  // would miss their service.
  binding->RegisterService(u"ActiveDataSource", Create<TZSEMusicLibraryManagerActiveDataSource>(this));
  binding->RegisterService(u"DataSources", Create<TZSEMusicLibraryManagerServiceDataSources>(this));
  binding->RegisterService(u"GroupingPresets", Create<TZSEMusicLibraryManagerServiceGroupingTreePresets>(this));
  binding->RegisterService(u"BackgroundTask", Create<TZSEMusicLibraryManagerServiceTask>(this));
  binding->RegisterService(u"BackgroundTaskCancelAction", Create<TZSEMusicLibraryManagerServiceTaskCancelAction>(this));
  binding->RegisterService(u"BackgroundTaskCount", Create<TZSEMusicLibraryManagerServiceTaskCount>(this));
}

TZSEMusicLibraryManager::~TZSEMusicLibraryManager() { Free(FBackgroundTaskTimer); }

void TZSEMusicLibraryManager::BeforeDestruction() {
  if (FListening) FLibrary->GetListeners()->Remove(SelfListener());
  FListening = false;
  if (FBackgroundTaskTimer) FBackgroundTaskTimer->SetEnabled(false);
  // The task is dropped directly and not through SetBackgroundTask, which would announce the
  // change to clients during destruction.
  FBackgroundTask = nullptr;
  TZSECustomProvider::BeforeDestruction();
}

// Joining and leaving the listener list both take the pointer from here, so Remove is given the
// same interface as Add.
IPtr<IInterface> TZSEMusicLibraryManager::SelfListener() {
  return IPtr<IInterface>(static_cast<IZEPHMLListenerDataSource*>(this));
}

template <class F>
void TZSEMusicLibraryManager::TellTabClients(F&& Proc) {
  GetBinding()->EnumClients<IZSEBindingClientTabControl>(std::forward<F>(Proc));
}

void TZSEMusicLibraryManager::DataSourceAdded(TZEPHMusicLibraryDataSource* DataSource) {
  TellTabClients([&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemAdded(DataSource); });
}

void TZSEMusicLibraryManager::DataSourceMoved(TZEPHMusicLibraryDataSource* DataSource, Integer NewIndex) {
  // A move leaves the set of tabs as it was but changes their order, so the service is announced
  // as well as the single item.
  GetBinding()->Changed(u"DataSources");
  TellTabClients([&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemMoved(DataSource, NewIndex); });
}

void TZSEMusicLibraryManager::DataSourceRemoved(TZEPHMusicLibraryDataSource* DataSource) {
  TellTabClients([&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemRemoved(DataSource); });
}

void TZSEMusicLibraryManager::DataSourceChanged() {
  // Another active data source brings its own task list, so the shown task is chosen again before
  // the rest is announced.
  UpdateBackgroundTask();
  GetBinding()->Changed(u"ActiveDataSource");
  GetBinding()->Changed(u"DataSources");
  // This may be null when no data source is active, and the clients are then told null.
  TZEPHMusicLibraryDataSource* active = FLibrary->GetActiveDataSource();
  TellTabClients([&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemsChanged(active); });
  GetBinding()->Changed(u"GroupingPresets");
}

void TZSEMusicLibraryManager::GroupingDataChanged() { GetBinding()->Changed(u"GroupingPresets"); }

void TZSEMusicLibraryManager::BackgroundTasksChanged() { UpdateBackgroundTask(); }

void TZSEMusicLibraryManager::UpdateBackgroundTask() {
  IPtr<IZEPHMLBackgroundTask> candidate;
  if (TZEPHMusicLibraryDataSource* source = FLibrary->GetActiveDataSource()) {
    TZEPHMLBackgroundTasks* tasks = source->GetStorage()->GetBackgroundTasks();
    const std::vector<IPtr<IZEPHMLBackgroundTask>>& list = tasks->Lock();
    // The counted pointer is taken while the list is locked, so the task stays alive after Unlock
    // even if the storage removes it from the list.
    if (!list.empty()) candidate = list.front();
    tasks->Unlock();
  }
  // Called after Unlock, so that clients reacting to the announcements don't run inside the lock.
  SetBackgroundTask(candidate);
}

void TZSEMusicLibraryManager::SetBackgroundTask(const IPtr<IZEPHMLBackgroundTask>& Task) {
  // Compares identity, not content: the same task with a new caption changes nothing here, and
  // BackgroundTaskTimerTick announces that caption.
  if (Task.get() == FBackgroundTask.get()) return;
  FBackgroundTask = Task;
  if (FBackgroundTaskTimer) FBackgroundTaskTimer->SetEnabled(Task != nullptr);
  GetBinding()->Changed(u"BackgroundTask");
  GetBinding()->Changed(u"BackgroundTaskCount");
  GetBinding()->Changed(u"BackgroundTaskCancelAction");
}

void TZSEMusicLibraryManager::BackgroundTaskTimerTick(TObject*) {
  // Looks for a new first task before announcing, so a task that has left the list is replaced or
  // cleared first. When none is left, SetBackgroundTask has already announced that and stopped the
  // timer.
  UpdateBackgroundTask();
  if (FBackgroundTask) GetBinding()->Changed(u"BackgroundTask");
}
