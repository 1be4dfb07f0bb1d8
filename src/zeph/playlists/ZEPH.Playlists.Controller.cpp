/*
 * Keeps the open playlists together with the active one, the playing one and the playback queue,
 * and passes changes between them and the outside. Playlists are created through CreateStorage and
 * closed through ClosePlaylist; each reports back through the Changed and Removing notices. Those
 * become calls to registered listeners, chosen by interface, and to the single event handlers such
 * as OnChanged and OnPlay. Active and playing playlist are separate: one can be shown while
 * another plays. FDestroying silences the controller's own change reports and the creation of a
 * default playlist during teardown.
 */
#include "zeph/playlists/ZEPH.Playlists.Controller.h"

#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {
TZEPHPlaylistController* GController = nullptr;
TZEPHInputQueryProc GInputQuery = nullptr;
}  // namespace

// The handle is read only when the window already exists, since asking a VCL control for its
// handle creates one. Otherwise the dialog gets no owner window.
bool PlaylistInputQuery(TComponent* Owner, const String& Caption, const String& Prompt, String& Value) {
  auto* owner = dynamic_cast<TWinControl*>(Owner);
  return TZCLInputQueryDialog::Execute(Caption, Prompt, Value,
                                       owner != nullptr && owner->HandleAllocated() ? owner->GetHandle() : nullptr);
}

// Passing null brings back PlaylistInputQuery.
void SetPlaylistInputQuery(TZEPHInputQueryProc Proc) { GInputQuery = Proc; }

// Created at the first call; code that must not bring the controller to life uses
// PlaylistControllerIfExists.
TZEPHPlaylistController* PlaylistController() {
  if (GController == nullptr) GController = new TZEPHPlaylistController();
  return GController;
}

TZEPHPlaylistController* PlaylistControllerIfExists() { return GController; }

void detail::PlaylistControllerInitialization() { RegisterPropertiesLazily<TZEPHPlaylistController>(); }

void detail::PlaylistControllerFinalization() {
  // The pointer is cleared only after the destructor has run, so a call to PlaylistController
  // during teardown gets this object and does not create a second one.
  delete GController;
  GController = nullptr;
}

// ---------------------------------------------------------------------------------------------

void TZEPHPlaylistController::DeclareProperties(TClassDeclaration<TZEPHPlaylistController>& D) {
  D.Property(u"PlaybackMode", &TZEPHPlaylistController::GetPlaybackMode, &TZEPHPlaylistController::SetPlaybackMode)
      .Default(ppmJumpToNext);
  D.Property(u"RepeatSingleFilePlaylists", &TZEPHPlaylistController::GetRepeatSingleFilePlaylists,
             &TZEPHPlaylistController::SetRepeatSingleFilePlaylists)
      .Default(false);
}

TZEPHPlaylistController::TZEPHPlaylistController()
    : FQueue(new TZEPHPlaylistQueue()), FListeners(new TZCLListenerList()) {
  FQueue->AddListener(this);
  TZBLFileChangeNotifier::Instance()->GetListeners()->Add(IPtr<IInterface>(static_cast<IZBLFileChangeNotification*>(this)));
}

// The order matters. FDestroying comes first, to keep the removals below from creating a default
// playlist. All playlists are marked before any goes, and the queue and listener list are deleted
// last because the Removing and EntryRemoving notices still use them.
TZEPHPlaylistController::~TZEPHPlaylistController() {
  FDestroying = true;
  TZBLFileChangeNotifier::Instance()->GetListeners()->Remove(
      IPtr<IInterface>(static_cast<IZBLFileChangeNotification*>(this)));
  FQueue->RemoveListener(this);
  for (Integer i = 0; i < FStorages->GetCount(); ++i) FStorages->Get(i)->SetStateBits(zpsManagerDestroying, true);
  FStorages->Clear();
  delete FListeners;
  delete FQueue;
}

void TZEPHPlaylistController::AddListener(IInterface* Listener) { FListeners->Add(IPtr<IInterface>(Listener)); }

void TZEPHPlaylistController::RemoveListener(IInterface* Listener) {
  if (FListeners != nullptr) FListeners->Remove(IPtr<IInterface>(Listener));
}

// One list holds listeners of several kinds; the type given to Enum selects the interface that is
// called.
template <class F>
void TZEPHPlaylistController::EnumContainerListeners(F&& Proc) {
  FListeners->Enum<IZEPHPlaylistStorageContainerListener>(
      [&](const IPtr<IZEPHPlaylistStorageContainerListener>& L) { Proc(L.get()); });
}

void TZEPHPlaylistController::NotifyChanged() {
  if (OnChanged.Assigned()) OnChanged(this);
}

void TZEPHPlaylistController::DoChanged(Byte Kinds) {
  if (FDestroying) return;
  FListeners->Enum<IZEPHPlaylistControllerListener>(
      [&](const IPtr<IZEPHPlaylistControllerListener>& L) { L->ControllerChanged(Kinds); });
  // Moves the focus to the playing entry only when its playlist is not the active one, so the
  // focus in the list the user is working in stays where it is.
  if ((Kinds & zpccPlaybackStarted) && FPlayingStorage != FActiveStorage) {
    if (TZEPHPlaylistItem* entry = GetPlayingEntry()) entry->Focus(true);
  }
  NotifyChanged();
}

TZEPHPlaylistStorage* TZEPHPlaylistController::CreateStorage(const String& FileName, const String& Name,
                                                             const String& Remark) {
  // In single mode an existing playlist is reused, not joined by a second. If it cannot be edited,
  // Abort leaves by an exception, so callers get no null result and their following steps do not
  // run.
  if (FSingleMode && Count() > 0) {
    TZEPHPlaylistStorage* first = FStorages->First();
    if (!first->CanEdit()) {
      if (OnCannotModify.Assigned()) OnCannotModify(this);
      Abort();
    }
    first->Init(Name, FileName);
    return first;
  }
  // The holder frees the playlist if Init raises. The listener is added before Init, so changes
  // reported during it already reach the controller.
  TObjectHolder<TZEPHPlaylistStorage> held(Create<TZEPHPlaylistStorage>(this));
  TZEPHPlaylistStorage* storage = held.Get();
  storage->GetListeners()->Add(IPtr<IInterface>(static_cast<IZEPHPlaylistStorageChangeListener*>(this)));
  storage->Init(Name, FileName, Remark);
  // Ownership passes to the list here; the raw pointer stays valid. Listeners are told afterwards
  // and so find the playlist in the list.
  FStorages->Add(held.Release());
  DoStorageAdded(storage);
  return storage;
}

// Listeners hear of the playlist before it can become active. The first playlist becomes active
// here even when the caller asked for no activation.
void TZEPHPlaylistController::DoStorageAdded(TZEPHPlaylistStorage* Storage) {
  EnumContainerListeners([&](IZEPHPlaylistStorageContainerListener* L) { L->StorageAdded(Storage); });
  if (FActiveStorage == nullptr) SetActiveStorage(Storage);
  NotifyChanged();
}

TZEPHPlaylistStorage* TZEPHPlaylistController::NewPlaylist(const String& Name, bool Activate) {
  TZEPHPlaylistStorage* storage = CreateStorage(String(), Name, String());
  if (Activate) SetActiveStorage(storage);
  return storage;
}

// False means the user cancelled, and Storage is then null. Without asking, the name "<AutoName>"
// is passed on as it is.
bool TZEPHPlaylistController::NewPlaylistAsk(TZEPHPlaylistStorage*& Storage, TComponent* Owner, bool Ask) {
  Storage = nullptr;
  String name = u"<AutoName>";
  if (Ask) {
    TZEPHInputQueryProc query = GInputQuery != nullptr ? GInputQuery : PlaylistInputQuery;
    if (!query(Owner, LangGetPlayerMsg(1, u"New playlist"), LangGetPlayerMsg(2, u"Name:"), name)) return false;
  }
  Storage = NewPlaylist(name, true);
  return true;
}

// The playlist is named after its file: "/music/rock.m3u" becomes "rock". A negative Index leaves
// it where it was added.
TZEPHPlaylistStorage* TZEPHPlaylistController::OpenPlaylist(const String& FileName, bool Activate, Integer Index) {
  TZEPHPlaylistStorage* storage = CreateStorage(FileName, zcExtractFileNameWithoutExt(FileName), String());
  if (Index >= 0) storage->SetIndex(Index);
  if (Activate) SetActiveStorage(storage);
  return storage;
}

// Index 2 with three files places them at 2, 3 and 4, while -1 is passed on unchanged for each.
// Only the first is activated and returned; an empty list gives null.
TZEPHPlaylistStorage* TZEPHPlaylistController::OpenPlaylists(const TZCLStringList* Files, bool Activate,
                                                             Integer Index) {
  TZEPHPlaylistStorage* first = nullptr;
  for (Integer i = 0; i < Files->GetCount(); ++i) {
    TZEPHPlaylistStorage* storage =
        OpenPlaylist(Files->GetStrings(i), i == 0 && Activate, Index >= 0 ? Index + i : -1);
    if (first == nullptr) first = storage;
  }
  return first;
}

// Does nothing for a playlist that is not in the list, or for a read-only one outside teardown.
// Mode 1 deletes the file, other non-zero modes save it, and 0 chooses between the two. The
// pointer is invalid after a successful close.
void TZEPHPlaylistController::ClosePlaylist(TZEPHPlaylistStorage* Storage, Integer Mode) {
  if (!IsValidStorage(Storage)) return;
  if (Storage->GetReadOnly() && !FDestroying) return;
  // The condition covers both tests before the "?": either the option or a playlist not worth
  // keeping leads to deletion.
  if (Mode == 0)
    Mode = PlaylistCommonSettings()->GetOption(zpoDeleteStorageOnClosing) || !Storage->IsWorthKeeping() ? 1 : 2;
  if (Mode == 1) {
    Storage->DeleteFile();
  } else {
    Storage->Save();
    if (!Storage->GetFileName().empty()) zcFileSetAge(Storage->GetFileName(), 0);
  }
  // The position is taken before the playlist leaves the list, so that it then points to the next
  // one. Of A, B and C, closing B (1) activates C, now at 1; closing C (2) finds only two left and
  // activates B at 1. Closing the sole playlist leaves none active.
  const Integer position = FStorages->IndexOf(Storage);
  FStorages->Extract(Storage);
  if (FActiveStorage == Storage) {
    if (position < Count())
      SetActiveStorage(FStorages->Get(position));
    else if (position == 0)
      FActiveStorage = nullptr;
    else
      SetActiveStorage(FStorages->Get(position - 1));
  }
  // Its Removing notice lets the controller create the default playlist when none is left.
  delete Storage;
}

// Goes from last to first, and mode 0 lets each playlist decide by itself whether its file is
// kept.
void TZEPHPlaylistController::ClosePlaylists(const std::vector<TZEPHPlaylistStorage*>& List) {
  for (auto it = List.rbegin(); it != List.rend(); ++it) ClosePlaylist(*it, 0);
}

// Without a given playlist the active one receives the files; with neither, the result is false.
// Activation comes after adding and does not depend on the result.
bool TZEPHPlaylistController::AddFiles(const TZCLStringList* Files, bool Play, TZEPHPlaylistStorage* Storage,
                                       Integer InsertIndex, bool Activate) {
  TZEPHPlaylistStorage* target = Storage != nullptr ? Storage : FActiveStorage;
  if (target == nullptr) return false;
  // Files dropped from the program's own drag keep the order they were dragged in.
  Byte flags = zpafRecursive | (Play ? zpafPlay : zpafFocus);
  if (PlaylistCommonSettings()->GetOption(zpoAutoSortAddingFiles) && !IsDragging()) flags |= zpafSort;
  const bool result = target->AddFiles(Files, flags, InsertIndex, 0);
  if (Activate) SetActiveStorage(target);
  return result;
}

// Restores the rule that there is a playlist and that one is active. It changes nothing when both
// already hold.
void TZEPHPlaylistController::EnsureDefault() {
  if (FDestroying) return;
  if (Count() == 0)
    NewPlaylist(u"Default", true);
  else if (FActiveStorage == nullptr)
    SetActiveStorage(FStorages->First());
}

void TZEPHPlaylistController::SetPlayingStorage(TZEPHPlaylistStorage* Value) {
  if (Value == FPlayingStorage) return;
  FPlayingStorage = Value;
  // Shuffle is reported too, because with shuffle kept per playlist its value follows the playing
  // playlist.
  DoChanged(zpccPlayingStorage | zpccShuffle);
}

TZEPHPlaylistItem* TZEPHPlaylistController::GetPlayingEntry() const {
  return FPlayingStorage != nullptr ? FPlayingStorage->GetPlaybackCursorItem() : nullptr;
}

// With shuffle per playlist, the playing playlist decides, then the active one; the common value
// serves only when there is neither.
bool TZEPHPlaylistController::GetShuffle() const {
  if (!FShufflePerPlaylist) return FShuffle;
  if (FPlayingStorage != nullptr) return FPlayingStorage->GetShuffled();
  if (FActiveStorage != nullptr) return FActiveStorage->GetShuffled();
  return FShuffle;
}

// Compares the pointer without reading through it, so a playlist that has since been closed can be
// asked about.
bool TZEPHPlaylistController::IsValidStorage(TZEPHPlaylistStorage* Storage) const {
  return Storage != nullptr && FStorages->IndexOf(Storage) >= 0;
}

// Unlike the playlist test, this reads the entry's playlist through the pointer, so the entry must
// still exist.
bool TZEPHPlaylistController::IsValidEntry(TZEPHPlaylistItem* Entry) const {
  return Entry != nullptr && IsValidStorage(Entry->GetStorage()) && Entry->GetStorage()->GetItems()->IndexOf(Entry) >= 0;
}

// The playlist is made active and shown by the listeners before the entry takes the focus within
// it.
void TZEPHPlaylistController::FocusEntry(TZEPHPlaylistItem* Entry) {
  if (!IsValidEntry(Entry)) return;
  TZEPHPlaylistStorage* storage = Entry->GetStorage();
  SetActiveStorage(storage);
  FListeners->Enum<IZEPHPlaylistStorageContainerListener2>(
      [&](const IPtr<IZEPHPlaylistStorageContainerListener2>& L) { L->FocusActiveStorage(storage); });
  Entry->Focus(true);
}

// An entry that has left its playlist is ignored. The playing playlist is set first, and listeners
// get the start notice last, when both playlist and queue have taken note of it. A change of
// playlist therefore sends two notices, the first for the playlist and shuffle.
void TZEPHPlaylistController::PlaybackStarted(IZEPHPlaybackQueueItemInternal* QueueItem) {
  TZEPHPlaylistItem* entry = QueueItem != nullptr ? QueueItem->GetEntry() : nullptr;
  if (!IsValidEntry(entry)) return;
  SetPlayingStorage(entry->GetStorage());
  entry->GetStorage()->PlaybackStarted(QueueItem);
  FQueue->ItemStarted(QueueItem);
  DoChanged(zpccPlaybackStarted);
}

void TZEPHPlaylistController::ActiveStorageChanged() {
  // The base class handles the change first, so listeners are told afterwards.
  TZEPHPlaylistStorageManager::ActiveStorageChanged();
  DoChanged(FShufflePerPlaylist ? zpccActiveStorage | zpccShuffle : zpccActiveStorage);
}

// Restart is passed by reference for the handler to change; without a handler it keeps the
// caller's value.
void TZEPHPlaylistController::PlayingEntryRemoving(bool DeleteFiles, TZEPHPlaylistItem* Entry, bool& Restart) {
  if (OnPlayingEntryRemoving.Assigned()) OnPlayingEntryRemoving(Entry->GetStorage(), DeleteFiles, Entry, Restart);
}

// An entry is played by its index; a whole playlist is passed with -1, leaving the choice of entry
// to the handler. Other objects are ignored.
void TZEPHPlaylistController::PlayRequest(TObject* Object) {
  if (!OnPlay.Assigned()) return;
  if (auto* entry = dynamic_cast<TZEPHPlaylistItem*>(Object))
    OnPlay(entry->GetStorage(), entry->GetIndex());
  else if (auto* storage = dynamic_cast<TZEPHPlaylistStorage*>(Object))
    OnPlay(storage, -1);
}

void TZEPHPlaylistController::RestartPlayback(TZEPHPlaylistStorage* Storage) {
  if (OnRestartPlayback.Assigned()) OnRestartPlayback(Storage);
}

// Gives a playlist the common shuffle state, unless each keeps its own.
void TZEPHPlaylistController::StorageInitialized(TZEPHPlaylistStorage* Storage) {
  if (!FShufflePerPlaylist) Storage->SetShuffled(GetShuffle());
}

void TZEPHPlaylistController::StorageMoved(TZEPHPlaylistStorage* Storage, Integer OldIndex, Integer NewIndex) {
  EnumContainerListeners([&](IZEPHPlaylistStorageContainerListener* L) { L->StorageMoved(Storage, OldIndex, NewIndex); });
}

void TZEPHPlaylistController::QueueEntries(const std::vector<TZEPHPlaylistItem*>& Entries) { FQueue->Add(Entries, false); }

// The queue refers to entries by pointer, so an entry must leave it before it goes; clearing a
// playlist does the same for all of its entries.
void TZEPHPlaylistController::EntryRemoving(TZEPHPlaylistItem* Entry) { FQueue->Remove(Entry, false); }

void TZEPHPlaylistController::StorageClearing(TZEPHPlaylistStorage* Storage) { FQueue->RemoveStorage(Storage); }

// Container listeners get every change. OnStorageChanged is left out when selection is the only
// flag, but a selection change combined with another flag does reach it.
void TZEPHPlaylistController::Changed(TZEPHPlaylistStorage* Storage, Word Flags, void* Reserved) {
  EnumContainerListeners([&](IZEPHPlaylistStorageContainerListener* L) { L->StorageChanged(Storage, Flags, Reserved); });
  if ((Flags & zpcPlaybackOrder) && Storage == FPlayingStorage) DoChanged(zpccPlayingStorage);
  if (Flags & (zpcReadOnly | zpcPreimage)) NotifyChanged();
  if ((Flags & ~zpcSelection) && OnStorageChanged.Assigned()) OnStorageChanged(this);
}

void TZEPHPlaylistController::Removing(TZEPHPlaylistStorage* Storage) {
  // Both pointers are dropped before listeners are called, so none of them can reach the departing
  // playlist through the controller. The active one is cleared without a notice, the playing one
  // with it.
  if (FActiveStorage == Storage) FActiveStorage = nullptr;
  if (FPlayingStorage == Storage) SetPlayingStorage(nullptr);
  EnumContainerListeners([&](IZEPHPlaylistStorageContainerListener* L) { L->StorageRemoved(Storage); });
  // The playlist is already out of the list when it is closed; freeing the controller skips this.
  if (!FDestroying && FStorages->IndexOf(Storage) < 0) EnsureDefault();
  NotifyChanged();
}

// Handles renames only. The hash of the old name is computed once and handed to each playlist
// along with the name.
void TZEPHPlaylistController::FileChanged(const String& FileName, Byte Kind, const String& NewName) {
  if (Kind != zfckRenamed) return;
  const Cardinal hash = ZEPHPlaylistFileNameHash(FileName);
  for (Integer i = 0; i < FStorages->GetCount(); ++i) FStorages->Get(i)->RenameFileInEntries(FileName, hash, NewName);
}
