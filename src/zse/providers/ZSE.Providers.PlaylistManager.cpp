/*
 * Exposes the playlist controller to bindings as named services of two global providers. The tab
 * service keeps FTabs, its own ordered list of playlists and groups, and brings it up to date from
 * controller notifications before telling its clients. While no group run exists, tab and
 * controller indices match and single changes are applied directly; otherwise the list is built
 * anew and compared. User actions go the other way, from a tab item to controller calls. The queue
 * services hold no state and read the queue at each call.
 */
#include "zse/providers/ZSE.Providers.PlaylistManager.h"

#include <memory>

#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.h"
#include "zeph/playlists/ZEPH.Playlists.Strings.h"

namespace {

// The playlist module's options as this program fixes them.
constexpr bool kAskNewPlaylistName = true;
constexpr bool kOpenDroppedPlaylists = true;
constexpr bool kInsertDroppedFiles = false;

const String kAutoName = u"<AutoName>";

TZSEProviderPlaylistManager* GPlaylistManager = nullptr;
TZSEProviderQueue* GQueue = nullptr;

// Files dropped while a playlist view drags its entries leave the active playlist as it is.
bool ActivateDropped() { return PlaylistController()->GetDraggedData() == nullptr; }

// Null when there is no controller; the queue services then report a disabled queue of size 0.
TZEPHPlaylistQueue* Queue() {
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  return controller ? controller->GetQueue() : nullptr;
}

TObjectHolder<TZCLStringList> MakeFileList(const std::vector<String>& Files) {
  TObjectHolder<TZCLStringList> list(Create<TZCLStringList>());
  for (const String& file : Files) list->Add(file);
  return list;
}

// "<count> / <duration> / <size>" of the playlist and the share already played, "0.0%"; the
// share is empty without a duration.
String SummaryLine(TZEPHPlaylistStorage* Storage, String& Percent) {
  const TZEPHPlaylistStatistics& stats = Storage->GetStatistics();
  Percent = stats.PlayedPercentText();
  // The duration is divided by 1000 to get seconds: a total of 3725000 becomes 3725.0, which is 1
  // hour, 2 minutes and 5 seconds.
  return IntToStr(stats.Total.Count) + u" / " +
         TZCLTimeFormat::Format(static_cast<Single>(stats.Total.Duration / 1000.0),
                                TimePart(tpHours) | TimePart(tpMinutes) | TimePart(tpSeconds), u":", false) +
         u" / " + zcFormatSize(stats.Total.Size);
}

class TZSEProviderQueueServiceEnabled : public TZSEBindingProviderCustomService,
                                        public IZSEBindingServiceHint,
                                        public IZSEBindingServiceDataBoolean,
                                        public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderQueueServiceEnabled, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceDataBoolean,
                 IZSEBindingServiceAction)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  String GetHint() override { return TZSEProviderQueue::Hint(GetBooleanValue()); }
  bool GetBooleanValue() override { return Queue() && Queue()->GetEnabled(); }
  void Execute() override {
    // Only the queue is changed here. Clients hear of it when the controller reports zpccQueue to
    // TZSEProviderQueue.
    if (TZEPHPlaylistQueue* queue = Queue()) queue->SetEnabled(!queue->GetEnabled());
  }
};

class TZSEProviderQueueServiceSize : public TZSEBindingProviderCustomService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderQueueServiceSize, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  Integer GetIntegerValue() override { return Queue() ? Queue()->Count() : 0; }
};

void StartPlaylistManager() {
  // The manager comes first: its services ask for the controller through PlaylistController(),
  // while the queue provider joins the listeners only if a controller already exists.
  if (!GPlaylistManager) {
    GPlaylistManager = Create<TZSEProviderPlaylistManager>(nullptr);
    GPlaylistManager->SetName(u"prvPlaylistManager");
  }
  if (!GQueue) {
    GQueue = Create<TZSEProviderQueue>(nullptr);
    GQueue->SetName(u"prvQueue");
  }
}

void StopPlaylistManager() {
  FreeAndNil(GQueue);
  FreeAndNil(GPlaylistManager);
}

}  // namespace

// ---- playlist manager ------------------------------------------------------------------------------

TZSEProviderPlaylistManager::TZSEProviderPlaylistManager(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  GetBinding()->RegisterService(u"Action", new TZSEProviderPlaylistManagerServiceTabControl(this));
  GetBinding()->RegisterService(u"ActivePlaylistName", new TZSEProviderPlaylistManagerServiceActivePlaylistName(this));
  GetBinding()->RegisterService(u"SingleMode", new TZSEProviderPlaylistManagerServiceSingleMode(this));
}

TZSEProviderPlaylistManagerCustomService::TZSEProviderPlaylistManagerCustomService(TZSEProviderPlaylistManager* AOwner)
    : TZSEBindingProviderCustomService(AOwner) {
  PlaylistController()->AddListener(static_cast<IZEPHPlaylistControllerListener*>(this));
}

TZSEProviderPlaylistManagerCustomService::~TZSEProviderPlaylistManagerCustomService() {
  // The lookup tolerates a controller that is already gone, in which case there is no listener
  // list left to leave.
  if (TZEPHPlaylistController* controller = PlaylistControllerIfExists())
    controller->RemoveListener(static_cast<IZEPHPlaylistControllerListener*>(this));
}

// Passing this limits the notice to the one service whose value changed, unlike the ChangedAll of
// the queue provider.
void TZSEProviderPlaylistManagerCustomService::Announce() { Provider()->GetBinding()->Changed(this); }

String TZSEProviderPlaylistManagerServiceActivePlaylistName::GetTextValue() {
  TZEPHPlaylistStorage* active = PlaylistController()->GetActiveStorage();
  return active ? active->GetName() : String();
}

// ---- tabs ------------------------------------------------------------------------------------------

using TTabs = TZSEProviderPlaylistManagerServiceTabControl;

// Rebuild depends on this to recognise a freshly built group as the tab already shown, although
// the two are different objects.
bool TTabs::TGroup::Equals(const TObject* Other) const {
  const auto* group = dynamic_cast<const TGroup*>(Other);
  return group && group->ClassType() == ClassType() && group->Name == Name && group->GetCount() == GetCount();
}

// Only groups belong to the list. The cast inspects every item, so the playlists listed here must
// still be alive when the list is freed.
void TTabs::TGroups::BeforeDestruction() {
  for (Integer i = 0; i < GetCount(); ++i)
    if (auto* group = dynamic_cast<TGroup*>(Get(i))) Free(group);
  TZCLList::BeforeDestruction();
}

TTabs::TZSEProviderPlaylistManagerServiceTabControl(TZSEProviderPlaylistManager* AOwner)
    : TZSEProviderPlaylistManagerCustomService(AOwner), FTabs(BuildItems()) {}

TTabs::~TZSEProviderPlaylistManagerServiceTabControl() { Free(FTabs); }

// Adds the playlists one by one and folds each finished run at the end of the list into a group.
// With A ungrouped and active, B and C in one group and D in another, the list reaches [A, B, C];
// the flush at D then cuts it to [A] and adds the group of B and C, and D follows. The caller owns
// the result.
TTabs::TGroups* TTabs::BuildItems() {
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* active = controller->GetActiveStorage();
  TZEPHPlaylistStorage* playing = controller->GetPlayingStorage();
  auto* result = Create<TGroups>();
  result->PlayingItem = playing;
  String runName;
  Integer runCount = 0;
  bool runActive = false, runPlaying = false;
  // A run of two or more with a name collapses into a group, unless it holds the active playlist,
  // which always keeps a tab of its own.
  auto flush = [&] {
    // A lone playlist and neighbours without a group name keep their separate tabs.
    if (runCount <= 1 || runName.empty()) return;
    // Set even when the run stays open for the active playlist: activating another playlist would
    // collapse it, so ControllerChanged has to know that a rebuild is needed.
    result->HasGroups = true;
    if (runActive) return;
    auto* group = Create<TGroup>(runName);
    // The flush runs before the next playlist is added, so the run is exactly the last runCount
    // items. With 3 items and a run of 2, it starts at index 1.
    const Integer first = result->GetCount() - runCount;
    for (Integer i = first; i < result->GetCount(); ++i) group->Add(static_cast<TZEPHPlaylistStorage*>(result->Get(i)));
    result->SetCount(first);
    result->Add(group);
    // The playing playlist no longer has a tab of its own, so the mark moves to the group that
    // took it in.
    if (runPlaying) result->PlayingItem = group;
  };
  for (Integer i = 0; i < controller->Count(); ++i) {
    TZEPHPlaylistStorage* storage = controller->Storages(i);
    // The first playlist needs its own test because an empty group name equals the initial
    // runName. The flush it causes finds a count of 0 and returns.
    if (i == 0 || storage->GetGroupName() != runName) {
      flush();
      runName = storage->GetGroupName();
      runCount = 0;
      runActive = runPlaying = false;
    }
    result->Add(storage);
    ++runCount;
    runActive = runActive || storage == active;
    runPlaying = runPlaying || storage == playing;
  }
  // The last run has no following playlist to end it, so it is closed here.
  flush();
  return result;
}

// By slot, ItemsChanged tells of a changed tab (nil: any) and ItemChanged of the focused one.
template <class F>
void TTabs::NotifyClients(F&& Proc) {
  Provider()->GetBinding()->EnumClients<IZSEBindingClientTabControl>(
      [&](const IPtr<IZSEBindingClientTabControl>& Client) { Proc(Client.get()); });
}

void TTabs::Rebuild() {
  TGroups* built = BuildItems();
  // Items are compared by value, so an equal group counts as unchanged. A different playing tab
  // alone is enough to replace the whole list.
  bool differ = built->GetCount() != FTabs->GetCount() || !Safe::Equals(built->PlayingItem, FTabs->PlayingItem);
  for (Integer i = 0; !differ && i < built->GetCount(); ++i) differ = !Safe::Equals(FTabs->Get(i), built->Get(i));
  if (differ) {
    // Clients are told of removals from the last tab to the first, so the positions of the tabs
    // still to be removed do not shift. This happens before the swap, while the old items still
    // exist.
    for (Integer i = FTabs->GetCount() - 1; i >= 0; --i) {
      TObject* item = FTabs->Get(i);
      NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemRemoved(item); });
    }
    std::swap(FTabs, built);
    for (Integer i = 0; i < FTabs->GetCount(); ++i) {
      TObject* item = FTabs->Get(i);
      NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemAdded(item); });
    }
  } else {
    // The flag can change while the tabs look the same: if the active playlist's neighbour joins
    // its group, both keep their tabs but a run now exists.
    FTabs->HasGroups = built->HasGroups;
  }
  // After a swap this is the old list, otherwise the unused new one. It is freed only after
  // clients were told to drop the old items.
  Free(built);
  NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemsChanged(nullptr); });
}

// A null item is accepted and a group is refused; a playlist decides by whether it can be edited.
bool TTabs::CanDropOnItem(TObject* Item) {
  if (!Item) return true;
  if (auto* storage = dynamic_cast<TZEPHPlaylistStorage*>(Item)) return storage->CanEdit();
  return false;
}

// The active playlist can be returned as a tab item directly, because BuildItems does not collapse
// the run that holds it.
TObject* TTabs::GetActiveItem() { return PlaylistController()->GetActiveStorage(); }

void TTabs::MoveItem(TObject* Item, Integer NewIndex) {
  // Without groups a tab index is also a controller index, so the playlist is simply moved, and
  // StorageMoved updates FTabs and the clients.
  if (!FTabs->HasGroups) {
    if (auto* storage = dynamic_cast<TZEPHPlaylistStorage*>(Item)) storage->SetIndex(NewIndex);
    return;
  }
  const Integer index = FTabs->IndexOf(Item);
  // An unknown item, a target outside the list or a move to the same place leaves everything as it
  // is.
  if (index < 0 || NewIndex < 0 || NewIndex >= FTabs->GetCount() || NewIndex == index) return;
  FTabs->Move(index, NewIndex);
  // The playlists follow the tab order.
  try {
    // Groups are expanded in place to get the full playlist order. Moving C to the front of [group
    // of A and B, C] gives C, A, B, which then receive the indices 0, 1 and 2.
    std::vector<TZEPHPlaylistStorage*> order;
    for (Integer i = 0; i < FTabs->GetCount(); ++i) {
      if (auto* group = dynamic_cast<TGroup*>(FTabs->Get(i)))
        for (Integer j = 0; j < group->GetCount(); ++j) order.push_back(group->Get(j));
      else
        order.push_back(static_cast<TZEPHPlaylistStorage*>(FTabs->Get(i)));
    }
    // Each SetIndex below can come back as StorageMoved. Without the flag that would rebuild the
    // tabs from a half-finished order and could free the group being moved.
    FReordering = true;
    for (size_t i = 0; i < order.size(); ++i) order[i]->SetIndex(static_cast<Integer>(i));
  } catch (...) {
    // The flag is cleared on failure too, or later moves would be ignored. FTabs has already
    // changed by now, so the clients hear of the move before the exception goes on.
    FReordering = false;
    NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemMoved(Item, NewIndex); });
    throw;
  }
  FReordering = false;
  NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemMoved(Item, NewIndex); });
}

String TTabs::GetItemCaption(TObject* Item) {
  if (auto* storage = dynamic_cast<TZEPHPlaylistStorage*>(Item)) {
    // The read-only mark takes precedence, so a locked playlist does not also get the arrow.
    if (storage->GetReadOnly()) return GetReadOnlyMark() + storage->GetName();
    if (storage->HasPreimage() && !storage->CanEdit()) return GetArrowText() + storage->GetName();
    return storage->GetName();
  }
  if (auto* group = dynamic_cast<TGroup*>(Item)) return group->Name;
  return String();
}

String TTabs::GetItemHint(TObject* Item) {
  auto* storage = dynamic_cast<TZEPHPlaylistStorage*>(Item);
  auto* group = dynamic_cast<TGroup*>(Item);
  if (!storage && !group) return String();
  TZCLStringBuilder text(128);
  // Each line brings its own leading line break, so the text before it must not end with one.
  auto line = [&](const String& Text) { text.Append(u"\r\n").Append(u"\u2022 ").Append(Text); };
  if (group) {
    text.Append(u"[b]").Append(sPlaylistGroup).Append(u' ').Append(group->Name).Append(u"[/b]");
    text.Append(u" (").Append(group->GetCount()).Append(u")");
    for (Integer i = 0; i < group->GetCount(); ++i) line(group->Get(i)->GetName());
    return text.ToString();
  }
  String percent;
  text.Append(u"[b]").Append(storage->GetName()).Append(u"[/b]").Append(u"\r\n").Append(SummaryLine(storage, percent));
  // The share is left out together with its brackets when SummaryLine returns it empty.
  if (!percent.empty()) text.Append(u" (").Append(percent).Append(u")");
  text.Append(u"[small]");
  if (storage->GetNameIsAutoSet()) line(sPlaylistAutoName);
  if (!storage->GetGroupName().empty()) line(sPlaylistGroup + u" " + storage->GetGroupName());
  if (storage->GetReadOnly()) line(sPlaylistLocked);
  if (storage->HasPreimage()) line(sPlaylistHasPreimage);
  if (storage->GetPlaybackTempo() > 0) line(Format(sPlaylistTempo, {storage->GetPlaybackTempo()}));
  // The playlist's own shuffled state is mentioned only while shuffle is on in the controller.
  if (storage->GetShuffled() && PlaylistController()->GetShuffle()) line(sPlaylistShuffled);
  text.Append(u"[/small]");
  return text.ToString();
}

void TTabs::SelectItem(TObject* Item, Integer Direction) {
  TZEPHPlaylistStorage* target = dynamic_cast<TZEPHPlaylistStorage*>(Item);
  // A group cannot be active itself, so one of its playlists stands in. Activating it opens the
  // run, and stepping backwards therefore lands on the group's last tab.
  if (auto* group = dynamic_cast<TGroup*>(Item)) target = Direction < 0 ? group->Last() : group->First();
  // An item that is neither a playlist nor a group, null included, changes nothing.
  if (target) PlaylistController()->SetActiveStorage(target);
}

void TTabs::CloseItem(TObject* Item) {
  if (auto* storage = dynamic_cast<TZEPHPlaylistStorage*>(Item)) {
    PlaylistController()->ClosePlaylist(storage);
  } else if (auto* group = dynamic_cast<TGroup*>(Item)) {
    // Closing changes the tabs, and the group with them: its playlists are copied first.
    std::vector<TZEPHPlaylistStorage*> list;
    for (Integer i = 0; i < group->GetCount(); ++i) list.push_back(group->Get(i));
    PlaylistController()->ClosePlaylists(list);
  }
}

void TTabs::NewItem() {
  TZEPHPlaylistStorage* storage = nullptr;
  PlaylistController()->NewPlaylistAsk(storage, Screen ? Screen->GetActiveForm() : nullptr, kAskNewPlaylistName);
}

void TTabs::DropFilesOnItem(TObject* Item, const std::vector<String>& Files) {
  TZEPHPlaylistStorage* target = dynamic_cast<TZEPHPlaylistStorage*>(Item);
  // Files dropped on a group go into its first playlist.
  if (auto* group = dynamic_cast<TGroup*>(Item)) target = group->First();
  if (!target) return;
  TObjectHolder<TZCLStringList> files = MakeFileList(Files);
  PlaylistController()->AddFiles(files.Get(), kInsertDroppedFiles, target, -1, ActivateDropped());
}

// Translates a tab position for calls that expect a playlist position. With the tabs [group of A
// and B, C], tab 0 gives 0 and tab 1 gives 2, since the group covers two playlists. A negative
// index passes through unchanged and means no particular place.
Integer TTabs::ControllerIndex(Integer TabIndex) const {
  if (TabIndex < 0 || !FTabs->HasGroups) return TabIndex;
  if (TabIndex >= FTabs->GetCount()) return FTabs->GetCount() == 0 ? 0 : ControllerIndex(FTabs->GetCount() - 1) + 1;
  TObject* item = FTabs->Get(TabIndex);
  if (auto* group = dynamic_cast<TGroup*>(item)) return group->First()->GetIndex();
  return static_cast<TZEPHPlaylistStorage*>(item)->GetIndex();
}

void TTabs::DropFilesAsNewItem(Integer Index, const std::vector<String>& Files, const String& Name) {
  // The index is translated before a playlist is created or opened, because the new playlist
  // changes FTabs and with it the meaning of the tab index.
  const Integer index = ControllerIndex(Index);
  TZEPHPlaylistController* controller = PlaylistController();
  TObjectHolder<TZCLStringList> files = MakeFileList(Files);
  // Playlist files are opened as playlists in their own right; other files are gathered in one new
  // playlist below.
  if (kOpenDroppedPlaylists && TZEPHPlaylistFormats::IsPlaylistFiles(Files)) {
    controller->OpenPlaylists(files.Get(), ActivateDropped(), index);
    return;
  }
  TZEPHPlaylistStorage* storage = controller->NewPlaylist(Name.empty() ? kAutoName : Name, false);
  // With a negative index the playlist stays where NewPlaylist put it.
  if (index >= 0) storage->SetIndex(index);
  controller->AddFiles(files.Get(), kInsertDroppedFiles, storage, -1, ActivateDropped());
}

void TTabs::EnumItems(const TZSEBindingItemProc& Proc) {
  for (Integer i = 0; i < FTabs->GetCount(); ++i) Proc(FTabs->Get(i));
}

void TTabs::ControllerChanged(Byte Kinds) {
  if (!(Kinds & (zpccActiveStorage | zpccPlayingStorage))) return;
  // A new active playlist can open one run and collapse another, so with groups the tabs
  // themselves may change and not just their marks.
  if (FTabs->HasGroups) {
    Rebuild();
    return;
  }
  FTabs->PlayingItem = PlaylistController()->GetPlayingStorage();
  NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemsChanged(nullptr); });
}

void TTabs::StorageAdded(TZEPHPlaylistStorage* Storage) {
  // A playlist with a group name may complete a run with its neighbour, even if there was no group
  // before.
  if (FTabs->HasGroups || !Storage->GetGroupName().empty()) {
    Rebuild();
    return;
  }
  FTabs->Add(Storage);
  NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemAdded(Storage); });
}

void TTabs::StorageChanged(TZEPHPlaylistStorage* Storage, Word Flags, void*) {
  // The group name is tested first because Rebuild ends by telling clients that any tab may have
  // changed, which also covers a new name or mark.
  if (Flags & zpcGroupName)
    Rebuild();
  else if (Flags & (zpcName | zpcReadOnly | zpcPreimage))
    NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemsChanged(Storage); });
}

void TTabs::StorageMoved(TZEPHPlaylistStorage* Storage, Integer OldIndex, Integer NewIndex) {
  // MoveItem has already put the tabs in their final order and tells the clients itself.
  if (FReordering) return;
  if (FTabs->HasGroups) {
    Rebuild();
    return;
  }
  // Both indices are controller positions and serve as tab positions only because there are no
  // groups here; a pair that does not fit the list is ignored.
  if (!FTabs->IsValid(OldIndex) || !FTabs->IsValid(NewIndex)) return;
  FTabs->Move(OldIndex, NewIndex);
  NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemMoved(Storage, NewIndex); });
}

void TTabs::StorageRemoved(TZEPHPlaylistStorage* Storage) {
  if (FTabs->HasGroups) {
    Rebuild();
    return;
  }
  FTabs->Remove(Storage);
  // Cleared before the clients are told, so that GetPlayingItem does not give them the removed
  // playlist.
  if (FTabs->PlayingItem == Storage) FTabs->PlayingItem = nullptr;
  NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemRemoved(Storage); });
}

void TTabs::FocusActiveStorage(TZEPHPlaylistStorage* Storage) {
  NotifyClients([&](IZSEBindingClientTabControl* C) { C->ItemChanged(Storage); });
}

// ---- queue -----------------------------------------------------------------------------------------

TZSEProviderQueue::TZSEProviderQueue(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  GetBinding()->RegisterService(u"Enabled", new TZSEProviderQueueServiceEnabled(this));
  GetBinding()->RegisterService(u"Size", new TZSEProviderQueueServiceSize(this));
}

void TZSEProviderQueue::AfterConstruction() {
  TZSECustomProvider::AfterConstruction();
  // Joins only a controller that already exists; without one the provider receives no queue
  // notices.
  if (TZEPHPlaylistController* controller = PlaylistControllerIfExists())
    controller->AddListener(static_cast<IZEPHPlaylistControllerListener*>(this));
}

void TZSEProviderQueue::BeforeDestruction() {
  if (TZEPHPlaylistController* controller = PlaylistControllerIfExists())
    controller->RemoveListener(static_cast<IZEPHPlaylistControllerListener*>(this));
  TZSECustomProvider::BeforeDestruction();
}

void TZSEProviderQueue::ControllerChanged(Byte Kinds) {
  // The state and the size both come from the queue, so all services are announced together.
  if (Kinds & zpccQueue) GetBinding()->ChangedAll();
}

String TZSEProviderQueue::Hint(bool Enabled) {
  return LangGet(u"ZEPH", u"N20", String()) + u" [" + LangGetPlayerMsgPart(17, Enabled ? 1 : 0, u"off|on") + u"]";
}

TZSEProviderPlaylistManager* ProviderPlaylistManager() { return GPlaylistManager; }

TZSEProviderQueue* ProviderQueue() { return GQueue; }

void ProvidersPlaylistManagerInitialization() {
  TZEPHCore::Instance()->RegisterStartStopProcs(&StartPlaylistManager, &StopPlaylistManager);
}

void ProvidersPlaylistManagerFinalization() {
  // Withdrawing the procedure keeps the core from calling it later. The direct stop covers a core
  // that did not run it, and it finds null pointers if the core did.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) core->UnregisterStopProc(&StopPlaylistManager);
  StopPlaylistManager();
}
