/*
 * Keeps a playlist in memory together with its groups, order of play, focus, file and undo
 * snapshots. An edit runs between BeginEdit and EndEdit: the first takes the undo snapshot, opens
 * an update bracket and cancels the tags scan, and the change is reported through Changed and
 * RequestLayout. When the outermost bracket closes, invalid groups are rebuilt, the order of play
 * is renewed, listeners are told and a waiting scan may start. A playlist with a file holds just
 * its summary until EnsureLoaded reads the entries. Entries, groups and playlist share the FState
 * bits, the pending flags and FInternalChanges.
 */
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zeph/playlists/ZEPH.Playlists.Service.Adapters.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/OS.Input.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Threading.Sorting.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "rtl/RTL.Streams.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.FilesRemover.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.Helpers.h"
#include "zeph/playlists/ZEPH.Playlists.Strings.h"

namespace {
// One generator serves the shuffled order of play, the random insert position and the list
// shuffles. It is seeded on the first call, so later calls continue one sequence instead of
// restarting it.
std::mt19937& Random() {
  static std::mt19937 generator(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return generator;
}

// Durations are kept in milliseconds while the formatter is given seconds: 215000 is passed on as
// 215.0.
String DurationText(Int64 Milliseconds) {
  return TZCLTimeFormat::Format(static_cast<Single>(Milliseconds) / 1000.0f,
                                TimePart(tpHours) | TimePart(tpMinutes) | TimePart(tpSeconds), u":", false);
}

// Whatever case rule the caller's list has: file names differing in case are two files.
bool ContainsFileName(const TZCLStringList* List, const String& Name) {
  for (Integer i = 0; i < List->GetCount(); ++i)
    if (List->GetStrings(i) == Name) return true;
  return false;
}

// An error the playlist answers itself, in the debug log (nothing while it is off), with the
// playlist's ID and what it was doing.
void LogPlaylistError(const TZEPHPlaylistStorage* Storage, const Exception& E, StringView Context) {
  LogWriteException(DefaultLogFile(), u"Playlist", E, Storage->GetID(), Context);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry

TZEPHPlaylistItem::TZEPHPlaylistItem(TZEPHPlaylistStorage* AStorage) : FStorage(AStorage) {}

// The order matters: outside links and the playlist's pointers to the entry (focus, scan job) go
// first, while the entry is still whole, and the group link goes last. During ClearContent the
// manager and the list are skipped, because the manager has been told once for the whole playlist
// and the list is itself freeing its entries.
TZEPHPlaylistItem::~TZEPHPlaylistItem() {
  TZCLObjectLinks::Release(this);
  FStorage->EntryDestroying(this);
  if (!FStorage->IsClearing()) {
    if (FStorage->GetManager() != nullptr) FStorage->GetManager()->EntryRemoving(this);
    // DeleteEntries takes the entry out of the list before freeing it and names it as the unlisted
    // one, so the linear search below is spared there. An entry freed in another way still has to
    // leave the list here, or the list would keep a dangling pointer.
    if (!FStorage->IsUnlisted(this)) {
      TZEPHPlaylistItems* items = FStorage->GetItems();
      const Integer index = items->IndexOf(this);
      if (index >= 0) items->ExtractByIndex(index);
    }
  }
  SetGroup(nullptr);
}

// Keeps both sides of the membership in step: the old group's list loses the entry, the new one
// gets it at its end, and both cached durations are dropped. The search in the old group is
// linear. Code that walks a group's list while calling this must expect that list to shrink.
void TZEPHPlaylistItem::SetGroup(TZEPHPlaylistGroup* Value) {
  if (FGroup == Value) return;
  if (FGroup != nullptr) {
    FGroup->FItems->Extract(this);
    FGroup->InvalidateDuration();
  }
  FGroup = Value;
  if (FGroup != nullptr) {
    FGroup->FItems->Add(this);
    FGroup->InvalidateDuration();
  }
}

// Takes no entry out of a previous group, which spares a search for every entry. The caller must
// have emptied the old groups' lists first, as GroupConsecutive does; otherwise the entry would
// stand in two lists.
void TZEPHPlaylistItem::AttachToGroup(TZEPHPlaylistGroup* Value) {
  FGroup = Value;
  FGroup->FItems->Add(this);
  FGroup->InvalidateDuration();
}

Integer TZEPHPlaylistItem::GetIndex() const { return FStorage->GetItems()->IndexOf(const_cast<TZEPHPlaylistItem*>(this)); }

// An entry without a group answers with its position in the whole list.
Integer TZEPHPlaylistItem::GetIndexInGroup() const {
  return FGroup != nullptr ? FGroup->GetItems()->IndexOf(const_cast<TZEPHPlaylistItem*>(this)) : GetIndex();
}

// A known duration wins even for a stream. Without one a stream shows "Radio", and a file not
// scanned yet shows nothing.
String TZEPHPlaylistItem::GetDurationText() const {
  const Cardinal duration = GetStreamInfo().Duration;
  if (duration > 0) return DurationText(duration);
  if (HasItemFlag(zpifIsInternetStream)) return u"Radio";
  return String();
}

// An empty string stands for "not formatted yet", so a template that yields nothing is formatted
// again at each call. The text stays until ClearDisplayTexts, which runs when the entry's
// information, the line formats or the playlist's content changes.
const String& TZEPHPlaylistItem::GetDisplayText() {
  if (FDisplayText.empty())
    FDisplayText = TZEPHPlaylistItemFormatStringFactory::Format(FStorage->GetSettings()->GetFormatMainLine(), this,
                                                                zfcfDisplayForms);
  return FDisplayText;
}

// The cases are ordered by weight: a missing file hides everything else, a stream shows its
// address, and the template is used for the rest. The result is a reference, which is why the
// fixed text is a static.
const String& TZEPHPlaylistItem::GetDisplayText2() {
  static const String notFound = u"< not found >";
  if (HasItemFlag(zpifFileNotFound)) return notFound;
  if (HasItemFlag(zpifIsInternetStream)) return GetFileName();
  if (FDisplayText2.empty())
    FDisplayText2 = TZEPHPlaylistItemFormatStringFactory::Format(FStorage->GetSettings()->GetFormatSecondLine(), this,
                                                                 zfcfDisplayForms);
  if (CoreIsDebugMode()) {
    // The order of play shows beside each entry while the player is debugged; not cached, the
    // cursor moves without touching the entries.
    static thread_local String debugText;
    // The buffer is shared by the entries asked on this thread, so the returned reference holds
    // its text just until the next call here.
    debugText = Format(u"%d (>%d) %s", {GetPlaybackQueueIndex(), FStorage->GetPlaybackCursor(), FDisplayText2});
    return debugText;
  }
  return FDisplayText2;
}

void TZEPHPlaylistItem::ClearDisplayTexts() {
  FDisplayText.clear();
  FDisplayText2.clear();
}

bool TZEPHPlaylistItem::IsFirstInGroup() const { return FGroup != nullptr && FGroup->GetItems()->First() == this; }
bool TZEPHPlaylistItem::IsLastInGroup() const { return FGroup != nullptr && FGroup->GetItems()->Last() == this; }
bool TZEPHPlaylistItem::IsPlaying() const { return FPlaybackQueueIndex == FStorage->GetPlaybackCursor(); }
bool TZEPHPlaylistItem::IsVisible() const { return FGroup == nullptr || FGroup->GetExpanded(); }

String TZEPHPlaylistItem::GetDisplayTitle() const {
  const String& title = GetValue(fitTitle);
  return title.empty() ? DisplayTitleFromFileName(GetFileName()) : title;
}

// A stream is judged by its title, since it may have no duration at all. A file needs reading when
// either its duration or its sample rate is still zero.
bool TZEPHPlaylistItem::NeedsInfo() const {
  if (HasItemFlag(zpifIsInternetStream)) return GetTitle().empty();
  return GetStreamInfo().Duration == 0 || GetStreamInfo().SampleRate == 0;
}

// For a file the zero duration is what makes NeedsInfo true again. Tags and sample rate stay as
// they are, so the row keeps showing them meanwhile.
void TZEPHPlaylistItem::ResetInfo() {
  GetStreamInfo().Duration = 0;
  SetFileSize(0);
}

// Selecting an entry opens its group, so that a newly selected row is not hidden. Deselecting
// leaves the group alone, and TZEPHPlaylistGroup::SetExpanded relies on that when it collapses.
void TZEPHPlaylistItem::SetSelected(bool Value) {
  if (IsSelected() == Value) return;
  SetItemFlag(zpifSelected, Value);
  if (Value && FGroup != nullptr) FGroup->SetExpanded(true);
  Changed(zpcSelection);
}

// The group is left before FStorage changes, because groups belong to one playlist. The entry
// arrives ungrouped at the end of the new list.
void TZEPHPlaylistItem::MoveToStorage(TZEPHPlaylistStorage* AStorage) {
  if (AStorage == nullptr || AStorage == FStorage) return;
  SetGroup(nullptr);
  FStorage->GetItems()->Extract(this);
  FStorage = AStorage;
  FStorage->GetItems()->Add(this);
}

// The bracket joins the steps into one round of notices. The old selection is cleared before this
// entry is selected, and the focused group is set before AutoCollapse, which keeps that group open
// and closes the others.
void TZEPHPlaylistItem::Focus(bool MakeVisible) {
  FStorage->BeginUpdate();
  FStorage->DeselectAll();
  FStorage->SetFocusedObject(this);
  FStorage->SetFocusedGroup(FGroup);
  FStorage->AutoCollapse();
  FStorage->Changed(zpcFocus | (MakeVisible ? zpcMakeVisible : 0));
  SetSelected(true);
  FStorage->EndUpdate();
}

void TZEPHPlaylistItem::MoveTo(Integer Index) { FStorage->MoveEntry(this, Index); }

// FMark caches the library's answer, and zero there means "not asked yet". A failed query or an
// empty mark is stored as FileMarkFromInt(0). With no library nothing is stored, so one that
// becomes available later is still asked.
Byte TZEPHPlaylistItem::GetMark() {
  TZEPHFileManager* manager = GetFileManager();
  if (manager->GetMusicLibrary() == nullptr) return 0;
  if (FMark == 0) {
    TZEPHFileMark mark = 0;
    FMark = manager->TryGetFileMark(GetFileName(), mark) && mark != 0 ? mark : FileMarkFromInt(0);
  }
  return FMark;
}

HRESULT TZEPHPlaylistItem::SetMark(Byte Value) { return GetFileManager()->SetFileMark(GetFileName(), Value); }

void TZEPHPlaylistItem::Changed(Word Flags) {
  // Work on other threads, and the scan's results, report through the end of the scan instead.
  if (!IsMainThread() || FStorage->IsTakingScanResults()) return;
  // The group's name is formatted from the entry's own values, so changed information can move the
  // entry to another group.
  if (Flags & zpcEntryInfo) FStorage->InvalidateGroups();
  FStorage->Changed(Flags);
}

void TZEPHPlaylistItem::DoChanged() {
  ClearDisplayTexts();
  Changed(zpcEntryInfo);
}

// The URL flag is read after the base class has handled the new name. The cached mark belonged to
// the old file, and zeroing it makes GetMark ask again.
void TZEPHPlaylistItem::FileNameChanged() {
  TZEPHPlaylistCustomItem::FileNameChanged();
  FMark = 0;
  SetItemFlag(zpifIsInternetStream, HasItemFlag(zpifIsURL) && GetFileManager()->IsForeignURL(GetFileName()));
}

// Two flags are reported from here. Selection sends its own notice in SetSelected, and other flags
// pass silently.
void TZEPHPlaylistItem::FlagChanged(Word Flag) {
  if (Flag == zpifPlaybackSwitch)
    Changed(zpcPlaybackSwitch);
  else if (Flag == zpifFileNotFound)
    Changed(zpcFileState);
}

// ---------------------------------------------------------------------------------------------
// Entry lists

void TZEPHPlaylistItems::AddRange(const TZEPHPlaylistItems* List) {
  SetCapacity(GetCount() + List->GetCount());
  for (Integer i = 0; i < List->GetCount(); ++i) Add(List->Get(i));
}

// A negative index finds nothing: -1 marks an entry without a place in the order of play and would
// otherwise match the first such entry.
TZEPHPlaylistItem* TZEPHPlaylistItems::GetByPlaybackQueueIndex(Integer Index) const {
  if (Index < 0) return nullptr;
  for (Integer i = 0; i < GetCount(); ++i)
    if (Get(i)->GetPlaybackQueueIndex() == Index) return Get(i);
  return nullptr;
}

// Finds the smallest index above the given one, so gaps do no harm: with 0, 3 and 7 in the queue,
// 1 leads to 3, 7 leads to null, and -1 leads to the first entry.
TZEPHPlaylistItem* TZEPHPlaylistItems::GetNextInPlaybackQueue(Integer Index) const {
  TZEPHPlaylistItem* best = nullptr;
  for (Integer i = 0; i < GetCount(); ++i) {
    const Integer q = Get(i)->GetPlaybackQueueIndex();
    if (q != -1 && q > Index && (best == nullptr || q < best->GetPlaybackQueueIndex())) best = Get(i);
  }
  return best;
}

Integer TZEPHPlaylistItems::GetMaxPlaybackQueueIndex() const {
  Integer result = -1;
  for (Integer i = 0; i < GetCount(); ++i) result = std::max(result, Get(i)->GetPlaybackQueueIndex());
  return result;
}

// An empty list counts as full.
bool TZEPHPlaylistItems::HasFullPlaybackQueue() const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (Get(i)->GetPlaybackQueueIndex() == -1) return false;
  return true;
}

// Entries without a place are passed over, and the rest must rise strictly: 0, -1, 1, 2 is in
// order, while 0, 2, 1 and a repeated index are not. Load uses this to tell whether a stored
// playlist was shuffled.
bool TZEPHPlaylistItems::IsPlaybackQueueOutOfOrder() const {
  Integer last = -1;
  for (Integer i = 0; i < GetCount(); ++i) {
    const Integer q = Get(i)->GetPlaybackQueueIndex();
    if (q == -1) continue;
    if (q <= last) return true;
    last = q;
  }
  return false;
}

// The hash rejects most entries cheaply, and the exact comparison settles collisions. A negative
// From starts at the beginning; a failed search sets Index to -1.
bool TZEPHPlaylistItems::FindByFileName(const String& FileName, Integer From, Integer& Index) const {
  const Cardinal hash = ZEPHPlaylistFileNameHash(FileName);
  for (Integer i = std::max(From, 0); i < GetCount(); ++i) {
    TZEPHPlaylistItem* item = Get(i);
    if (item->GetFileNameHash() == hash && item->GetFileName() == FileName) {
      Index = i;
      return true;
    }
  }
  Index = -1;
  return false;
}

void TZEPHPlaylistItems::ClearDisplayTexts() {
  for (Integer i = 0; i < GetCount(); ++i) Get(i)->ClearDisplayTexts();
}

// Gives the entries the indexes 0, 1, 2 and so on in list order and moves Cursor along with its
// entry. If the entry at the cursor is gone, the next one in the old order marks the place.
// Returns whether an index changed, not whether the cursor moved.
bool TZEPHPlaylistItems::RenumberPlaybackQueue(Integer& Cursor) {
  TZEPHPlaylistItem* current = nullptr;
  if (Cursor >= 0) {
    current = GetByPlaybackQueueIndex(Cursor);
    if (current == nullptr) current = GetNextInPlaybackQueue(Cursor);
  }
  const Integer oldCursor = Cursor;
  bool changed = false;
  Integer i = 0;
  for (Integer k = 0; k < GetCount(); ++k) {
    TZEPHPlaylistItem* item = Get(k);
    if (item == current) {
      const Integer old = item->GetPlaybackQueueIndex();
      Cursor = i;
      // Here the cursor's own entry was removed and this is its successor. One index is left free
      // for the cursor, so that stepping forward reaches the successor instead of passing it. With
      // 0, 1, 2, 3, the cursor at 1 and that entry deleted, the rest stay 0, 2, 3 and the cursor
      // stays 1.
      if (oldCursor < old) ++i;
    }
    if (item->GetPlaybackQueueIndex() != i) changed = true;
    item->SetPlaybackQueueIndex(i);
    ++i;
  }
  // Nothing is left behind the cursor's old place, so it goes past the last entry: with three
  // entries it becomes 3 and no entry follows it.
  if (current == nullptr && Cursor >= 0) Cursor = i;
  return changed;
}

// Without Reset the entries up to the cursor keep their indexes, so what was played stays played,
// and the rest are drawn anew; a queue already complete is left alone. With the cursor at 1, the
// entries at 0 and 1 stay and the others get 2, 3 and on. With Reset the whole list is drawn from
// 0.
bool TZEPHPlaylistItems::ShufflePlaybackQueue(Integer& Cursor, bool Reset, bool CurrentFirst) {
  if (GetCount() == 0 || (!Reset && HasFullPlaybackQueue())) return false;
  // Taken before the cursor is reset, since the entry can be found only through the old value.
  TZEPHPlaylistItem* current = GetByPlaybackQueueIndex(Cursor);
  if (Reset) Cursor = -1;
  Integer next = Cursor + 1;
  std::vector<std::pair<TZEPHPlaylistItem*, Integer>> pending;  // entry and list position
  for (Integer i = 0; i < GetCount(); ++i) {
    const Integer q = Get(i)->GetPlaybackQueueIndex();
    if (q < 0 || q >= next) pending.emplace_back(Get(i), i);
  }
  Integer lastPosition = -2;
  bool firstPick = true;
  while (!pending.empty()) {
    size_t pick = 0;
    // A pick that directly follows the previous one in the list is refused twice, to keep
    // neighbouring tracks apart. The third draw is accepted whatever it is, so the loop ends even
    // when just the neighbour remains.
    for (int attempt = 1; attempt <= 3; ++attempt) {
      pick = std::uniform_int_distribution<size_t>(0, pending.size() - 1)(Random());
      if (firstPick || attempt == 3 || pending[pick].second != lastPosition + 1) break;
    }
    firstPick = false;
    pending[pick].first->SetPlaybackQueueIndex(next++);
    lastPosition = pending[pick].second;
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  // After a full redraw the current entry is either moved to index 0, with the cursor on it, or
  // kept from being first: if it was drawn first it goes to the end, so that it is not played
  // twice in a row.
  if (Reset && current != nullptr) {
    if (CurrentFirst) {
      MovePlaybackQueueIndex(-1, current);
      Cursor = 0;
    } else if (current->GetPlaybackQueueIndex() == 0 && GetCount() > 1) {
      MovePlaybackQueueIndex(GetMaxPlaybackQueueIndex(), current);
    }
  }
  return true;
}

// Puts Entry right behind the one now at Target and shifts those between. Moving towards the end
// it lands on Target, moving towards the start on Target + 1. With A0 B1 C2 D3, moving A to 2
// gives B0 C1 A2 D3, and moving D to 0 gives A0 D1 B2 C3. A Target of -1 makes Entry the first;
// equal positions change nothing.
void TZEPHPlaylistItems::MovePlaybackQueueIndex(Integer Target, TZEPHPlaylistItem* Entry) {
  const Integer old = Entry->GetPlaybackQueueIndex();
  if (old < Target) {
    for (Integer i = 0; i < GetCount(); ++i) {
      const Integer q = Get(i)->GetPlaybackQueueIndex();
      if (q >= old && q <= Target) Get(i)->SetPlaybackQueueIndex(q - 1);
    }
    Entry->SetPlaybackQueueIndex(Target);
  } else if (Target < old) {
    for (Integer i = 0; i < GetCount(); ++i) {
      const Integer q = Get(i)->GetPlaybackQueueIndex();
      if (q >= Target + 1 && q <= old) Get(i)->SetPlaybackQueueIndex(q + 1);
    }
    Entry->SetPlaybackQueueIndex(Target + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Groups

TZEPHPlaylistGroup::TZEPHPlaylistGroup(TZEPHPlaylistGroups* AOwner, const String& AName, Cardinal ANameHash)
    : FOwner(AOwner), FName(AName), FNameHash(ANameHash), FItems(new TZEPHPlaylistItems(false)) {}

// The playlist's pointers to this group are cleared before it goes, and its entries are detached
// rather than freed, since they belong to the playlist's list.
TZEPHPlaylistGroup::~TZEPHPlaylistGroup() {
  TZCLObjectLinks::Release(this);
  TZEPHPlaylistStorage* storage = FOwner->GetStorage();
  if (storage->FFocusedGroup == this) storage->FFocusedGroup = nullptr;
  if (storage->FFocusedObject == this) storage->FFocusedObject = nullptr;
  Detach();
  delete FItems;
}

TZEPHPlaylistStorage* TZEPHPlaylistGroup::GetStorage() const { return FOwner->GetStorage(); }
Integer TZEPHPlaylistGroup::GetIndex() const { return FOwner->IndexOf(const_cast<TZEPHPlaylistGroup*>(this)); }

// The sum is kept until an entry joins, leaves or changes; a negative value means it has to be
// added up again.
Int64 TZEPHPlaylistGroup::GetDuration() {
  if (FDuration < 0) {
    FDuration = 0;
    for (Integer i = 0; i < FItems->GetCount(); ++i) FDuration += FItems->Get(i)->GetStreamInfo().Duration;
  }
  return FDuration;
}

// The caption is formatted from the group's first entry at each call and is not the stored name
// used for matching. A group without entries has no caption.
String TZEPHPlaylistGroup::GetDisplayText() const {
  TZEPHPlaylistItem* first = FItems->First();
  if (first == nullptr) return String();
  return TZEPHPlaylistItemFormatStringFactory::Format(GetStorage()->GetSettings()->GetGroupFormatLine(), first,
                                                      zfcfDisplayForms | zfcfFileDirAsParentDir);
}

String TZEPHPlaylistGroup::ToString() const {
  const Int64 duration = const_cast<TZEPHPlaylistGroup*>(this)->GetDuration();
  return Format(u"%s (%d / %s)", {GetDisplayText(), FItems->GetCount(), duration > 0 ? DurationText(duration) : String()});
}

// 0 means no entry is switched on, 1 means all are, 2 means some are. An empty group answers 0.
Integer TZEPHPlaylistGroup::GetSwitchState() const {
  Integer on = 0;
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (FItems->Get(i)->GetSwitch()) ++on;
  if (on == 0) return 0;
  return on == FItems->GetCount() ? 1 : 2;
}

// A mixed group is switched on as a whole; only a group that is fully on is switched off.
void TZEPHPlaylistGroup::ToggleSwitch() { SetSwitch(GetSwitchState() != 1); }

void TZEPHPlaylistGroup::SetSwitch(bool Value) {
  GetStorage()->BeginUpdate();
  for (Integer i = 0; i < FItems->GetCount(); ++i) FItems->Get(i)->SetSwitch(Value);
  GetStorage()->EndUpdate();
}

bool TZEPHPlaylistGroup::AllSelected() const {
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (!FItems->Get(i)->IsSelected()) return false;
  return true;
}

void TZEPHPlaylistGroup::SetSelected(bool Value) {
  GetStorage()->BeginUpdate();
  for (Integer i = 0; i < FItems->GetCount(); ++i) FItems->Get(i)->SetSelected(Value);
  GetStorage()->Changed(zpcSelection);
  GetStorage()->EndUpdate();
}

// Collapsing hides the rows, so a partly selected group loses its selection, while a fully
// selected one keeps it and stays selected as a group.
void TZEPHPlaylistGroup::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  if (!Value && !AllSelected()) {
    // Deselecting must not re-expand the group through the entries' selection rule.
    for (Integer i = 0; i < FItems->GetCount(); ++i) FItems->Get(i)->SetSelected(false);
  }
  FExpanded = Value;
  GetStorage()->InvalidateLayout();
}

// The back pointers are cleared directly: SetGroup would search and shorten this same list for
// each entry.
void TZEPHPlaylistGroup::Detach() {
  for (Integer i = FItems->GetCount() - 1; i >= 0; --i) FItems->Get(i)->FGroup = nullptr;
  FItems->Clear();
  FDuration = -1;
}

TZEPHPlaylistGroups::~TZEPHPlaylistGroups() { Clear(); }

// The name is put in upper case first, so that names equal under SameText have equal hashes;
// FindOrAdd depends on that. The length is given in bytes, not characters.
Cardinal TZEPHPlaylistGroups::HashName(StringView Name) {
  const String upper = UpperCase(Name);
  return TZCLHashBobJenkins::HashLittle(upper.data(), upper.size() * sizeof(Char), 0);
}

// A hash of zero asks for it to be computed here. No search is made for a group of the same name,
// so one name can occur more than once, which grouping by neighbours needs.
TZEPHPlaylistGroup* TZEPHPlaylistGroups::Add(const String& Name, Cardinal NameHash) {
  auto* group = new TZEPHPlaylistGroup(this, Name, NameHash != 0 ? NameHash : HashName(Name));
  TZCLObjectList::Add(group);
  return group;
}

TZEPHPlaylistGroup* TZEPHPlaylistGroups::FindOrAdd(const String& Name) {
  const Cardinal hash = HashName(Name);
  for (Integer i = 0; i < GetCount(); ++i)
    if (Get(i)->GetNameHash() == hash && SameText(Get(i)->GetName(), Name)) return Get(i);
  return Add(Name, hash);
}

void TZEPHPlaylistGroups::InvalidateDurations() {
  for (Integer i = 0; i < GetCount(); ++i) Get(i)->InvalidateDuration();
}

// Empty groups go first, since the next step needs each group's first entry. The remaining groups
// are then put in the order in which their first entries stand in the playlist.
void TZEPHPlaylistGroups::Rebuild() {
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (Get(i)->GetItems()->GetCount() == 0) Delete(i);
  for (Integer i = 0; i < GetCount(); ++i) Get(i)->OrderIndex = Get(i)->GetItems()->First()->GetIndex();
  std::stable_sort(GetList(), GetList() + GetCount(), [](Pointer a, Pointer b) {
    return static_cast<TZEPHPlaylistGroup*>(a)->OrderIndex < static_cast<TZEPHPlaylistGroup*>(b)->OrderIndex;
  });
}

// Entries let go of their groups before the groups are freed, so that none is left pointing at a
// freed one.
void TZEPHPlaylistGroups::Clear() {
  for (Integer i = 0; i < GetCount(); ++i) Get(i)->Detach();
  TZCLObjectList::Clear();
  Rebuild();
}

// ---------------------------------------------------------------------------------------------
// Playlist

TZEPHPlaylistStorage::TZEPHPlaylistStorage(TZEPHPlaylistStorageManager* AManager)
    : FManager(AManager),
      FItems(new TZEPHPlaylistItems(true)),
      FGroups(new TZEPHPlaylistGroups(this)),
      FSettings(new TZEPHPlaylistSettings()),
      FListeners(new TZCLListenerList()) {
  FHistory = new TZEPHPlaylistStorageHistory(this);
  FSettings->AddListener(this);
  TGUID guid;
  CreateGUID(guid);
  FID = FManager != nullptr ? FManager->MakeUniqueID(GUIDToString(guid)) : GUIDToString(guid);
}

// The state bits come early, so that nothing below starts a layout or restores a focus. The scan
// is stopped, with a wait, before the entries go, since it refers to them. Listeners hear of the
// removal while the content is still there. The preimage is detached before it is deleted.
TZEPHPlaylistStorage::~TZEPHPlaylistStorage() {
  TZCLObjectLinks::Release(this);
  FSettings->RemoveListener(this);
  FState |= zpsRebuilding | zpsDestroying;
  CancelTagsScan();
  FListeners->Enum<IZEPHPlaylistStorageRemoveListener>(
      [&](const IPtr<IZEPHPlaylistStorageRemoveListener>& L) { L->Removing(this); });
  FFocusedGroup = nullptr;
  FFocusedObject = nullptr;
  ClearContent();
  delete FHistory;
  FHistory = nullptr;
  if (FPreimage != nullptr) {
    FPreimage->SetStorage(nullptr);
    delete FPreimage;
    FPreimage = nullptr;
  }
  delete FGroups;
  delete FItems;
  delete FListeners;
  delete FSettings;
}

TZEPHPlaylistItem* TZEPHPlaylistStorage::AddEntry(const String& FileName) {
  auto* item = Create<TZEPHPlaylistItem>(this);
  item->SetFileName(FileName);
  FItems->Add(item);
  FState |= zpsNeedsScan;
  Changed(zpcItemList);
  // A change made from outside may break the sorted order, so the template no longer describes the
  // list. While FInternalChanges is raised, the operation in progress decides about the template
  // itself.
  if (FInternalChanges == 0) FSortingTemplate.clear();
  RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
  return item;
}

// Hash must be the file name hash of OldName: entries are compared by it first and by the exact
// name after.
void TZEPHPlaylistStorage::RenameFileInEntries(const String& OldName, Cardinal Hash, const String& NewName) {
  // A playlist not shown yet is loaded first: its entries would otherwise keep the old name.
  if (!EnsureLoaded()) return;
  BeginUpdate();
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHPlaylistItem* item = FItems->Get(i);
    if (item->GetFileNameHash() == Hash && item->GetFileName() == OldName) {
      item->SetFileName(NewName);
      item->Changed(zpcEntryInfo);
    }
  }
  EndUpdate();
}

// Frees the entries but leaves the undo history and the preimage. The clearing bit keeps each
// entry's destructor from telling the manager and searching the list, so the manager is told once
// here, before anything is freed. Groups are emptied before the entries go. SaveFocus opens a
// bracket that RestoreFocus closes, so both depend on the same keepFocus.
void TZEPHPlaylistStorage::ClearContent() {
  const bool keepFocus = (FState & zpsDestroying) == 0;
  TZEPHPlaylistFocusInfo focus;
  if (keepFocus) focus = SaveFocus();
  CancelTagsScan();
  FState |= zpsClearing;
  if (FManager != nullptr) {
    if (GetPlaybackCursorItem() != nullptr) {
      bool restart = false;
      FManager->PlayingEntryRemoving(false, GetPlaybackCursorItem(), restart);
    }
    FManager->StorageClearing(this);
  }
  FFocusedObject = nullptr;
  FGroups->Clear();
  FItems->Clear();
  FUserReordered = false;
  FState &= ~zpsClearing;
  UpdateAutoName();
  if (keepFocus) RestoreFocus(focus);
}

void TZEPHPlaylistStorage::SetName(const String& Value) {
  const bool asksAuto = Value.empty() || Value == u"<AutoName>";
  // Giving an automatically named playlist its present name explicitly is not a repeat: "Jazz"
  // over an automatic "Jazz" goes on and makes the name fixed.
  if (Value == FName && (!FNameIsAutoSet || asksAuto)) return;
  FNameIsAutoSet = asksAuto;
  if (asksAuto)
    UpdateAutoName();
  else
    StoreName(Value);
}

// An unloaded or half-loaded playlist does not hold its full set of entries, so a name derived
// then could be wrong.
void TZEPHPlaylistStorage::UpdateAutoName() {
  if (FNameIsAutoSet && FLoaded && !(FState & (zpsDestroying | zpsLoading)))
    StoreName(TZEPHPlaylistStorageAutoNameHelper::GetName(this));
}

void TZEPHPlaylistStorage::StoreName(const String& Value) {
  if (Value == FName) return;
  FName = Value;
  // An ID with this prefix lasts until the playlist gets another name; then a new GUID takes its
  // place.
  if (StartsStr(u"{AUTO-", FID)) {
    TGUID guid;
    CreateGUID(guid);
    FID = FManager != nullptr ? FManager->MakeUniqueID(GUIDToString(guid)) : GUIDToString(guid);
  }
  // While a file is being loaded its name is just taken over. Renaming then would move the very
  // file being read.
  if (FLoaded && !(FState & zpsLoading)) {
    SetModified(true);
    RenameFile();
  }
  Changed(zpcName);
}

void TZEPHPlaylistStorage::SetID(const String& Value) {
  // The check for the same ID comes before the manager is asked: MakeUniqueID would find this very
  // playlist as the holder and give out a different one.
  if (Value.empty() || Value == FID) return;
  FID = FManager != nullptr ? FManager->MakeUniqueID(Value) : Value;
  SetModified(true);
}

void TZEPHPlaylistStorage::SetRemark(const String& Value) {
  if (Value == FRemark) return;
  FRemark = Value;
  Changed(zpcRemark);
}

void TZEPHPlaylistStorage::SetGroupName(const String& Value) {
  if (Value == FGroupName) return;
  FGroupName = Value;
  Changed(zpcGroupName);
}

void TZEPHPlaylistStorage::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  // Save skips a playlist that is not loaded, so the content is read first and the new state can
  // reach the file.
  if (!(FState & zpsLoading)) EnsureLoaded();
  FReadOnly = Value;
  Changed(zpcReadOnly);
}

bool TZEPHPlaylistStorage::IsDefault() const { return SameText(FName, u"Default"); }

// Listeners are told when the playlist becomes modified, not when the mark is cleared. The notice
// goes out at once, even inside an update bracket.
void TZEPHPlaylistStorage::SetModified(bool Value) {
  if (Value == FModified) return;
  FModified = Value;
  if (Value) {
    const Word flags = zpcModified;
    FListeners->Enum<IZEPHPlaylistStorageChangeListener>(
        [&](const IPtr<IZEPHPlaylistStorageChangeListener>& L) { L->Changed(this, flags, nullptr); });
  }
}

void TZEPHPlaylistStorage::NotifyUpdateLock() {
  FListeners->Enum<IZEPHPlaylistStorageUpdateLockListener>(
      [&](const IPtr<IZEPHPlaylistStorageUpdateLockListener>& L) { L->UpdateLockChanged(this); });
}

// Brackets nest; listeners hear of the lock when the outermost one opens and again when it closes.
void TZEPHPlaylistStorage::BeginUpdate() {
  if (++FUpdateCount == 1) NotifyUpdateLock();
}

void TZEPHPlaylistStorage::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (FUpdateCount == 1) {
    ++FUpdateCount;
    // The layout comes before the notices, because it raises content changes itself, and it is
    // forced, since the count is not yet zero. Listeners may change the playlist again, so the
    // round repeats until nothing is pending.
    do {
      RunLayout(true);
      ProcessChanges();
    } while (FPendingChanges != 0);
    --FUpdateCount;
  }
  if (--FUpdateCount == 0) {
    NotifyUpdateLock();
    // While a scan runs the mark stays: entries added meanwhile are scanned when it ends.
    if ((FState & zpsNeedsScan) && FTagsScanTask == nullptr) {
      // This has to come after the count has reached zero, as StartTagsScan refuses to run inside
      // a bracket. With the option off, the mark is dropped and no scan starts.
      if (PlaylistCommonSettings()->GetOption(zpoAutoScanPlaylists)) StartTagsScan(0);
      FState &= ~zpsNeedsScan;
    }
  }
}

void TZEPHPlaylistStorage::Changed(Word Flags) {
  FPendingChanges |= Flags;
  if (FUpdateCount == 0) ProcessChanges();
}

// Delivers the collected flags. Derived state is brought up to date first, so a listener already
// sees new statistics, order of play and durations. Calling it with pending changes on another
// thread throws.
void TZEPHPlaylistStorage::ProcessChanges() {
  while (FPendingChanges != 0) {
    if (!IsMainThread()) throw Exception(ClassName() + u": Synchronization Error");
    if (FPendingChanges & zpcInvalidatesStatistics) FStatisticsValid = false;
    if (FPendingChanges & zpcSetsModified) SetModified(true);
    if (FPendingChanges & zpcContent) {
      FItems->ClearDisplayTexts();
      RenewPlaybackOrder(false, true);
    }
    if (FPendingChanges & zpcPlaybackCursor) AutoCollapse();
    if (FPendingChanges & zpcInvalidatesDurations) FGroups->InvalidateDurations();
    // Listeners run inside the bracket: what they change is collected for the next round.
    ++FUpdateCount;
    // Read here and not at the top, so that flags raised by the steps above, such as the order of
    // play changed by RenewPlaybackOrder, go out in the same round.
    const Word flags = FPendingChanges;
    FPendingChanges = 0;
    FListeners->Enum<IZEPHPlaylistStorageChangeListener>(
        [&](const IPtr<IZEPHPlaylistStorageChangeListener>& L) { L->Changed(this, flags, nullptr); });
    --FUpdateCount;
    // Inside an outer bracket its EndUpdate repeats the round.
    if (FUpdateCount > 0) break;
  }
}

// Records what has to be rebuilt. Inside a bracket the work waits for EndUpdate, so adding a
// thousand entries regroups once.
void TZEPHPlaylistStorage::RequestLayout(Word Bits) {
  FState |= Bits & (zpsGroupsInvalid | zpsLayoutInvalid);
  if (FUpdateCount == 0) RunLayout(false);
}

// The rebuilding bit stops the brackets opened by Regroup and RestoreFocus from entering here
// again. The focus is saved because regrouping may delete the focused group or hide the focused
// entry. The request bits are cleared after Regroup, which also covers those raised while it
// collapses groups.
void TZEPHPlaylistStorage::RunLayout(bool Force) {
  if ((FUpdateCount > 0 && !Force) || (FState & (zpsRebuilding | zpsDestroying)) ||
      !(FState & (zpsGroupsInvalid | zpsLayoutInvalid)))
    return;
  FState |= zpsRebuilding;
  const TZEPHPlaylistFocusInfo focus = SaveFocus();
  if (FState & zpsGroupsInvalid) Regroup();
  FState &= ~(zpsGroupsInvalid | zpsLayoutInvalid);
  Changed(zpcContent);
  RestoreFocus(focus);
  FState &= ~zpsRebuilding;
}

// New grouping settings just mark the groups as invalid; RunLayout rebuilds them now, or the end
// of an open bracket does.
void TZEPHPlaylistStorage::SettingsChanged(Byte Kinds) {
  if ((Kinds & zpskCommonOption) && FHistory != nullptr) FHistory->CheckAllowed();
  if (Kinds & zpskLineFormats) FItems->ClearDisplayTexts();
  if (Kinds & zpskGrouping) FState |= zpsGroupsInvalid;
  RunLayout(false);
  SetModified(true);
}

void TZEPHPlaylistStorage::SetPlaybackCursorAutoBookmark(Integer Value) {
  if (Value == FBookmark) return;
  // Moves the difference from remaining to played instead of adding up the list again: from 10000
  // to 10500, played gains 500 and remaining loses 500. This must match how GetStatistics splits
  // the playing entry.
  if (FStatisticsValid && FItems->GetByPlaybackQueueIndex(FPlaybackCursor) != nullptr) {
    const Integer delta = Value - FBookmark;
    FStatistics.Played.Duration += delta;
    FStatistics.Remaining.Duration -= delta;
  }
  FBookmark = Value;
  Changed(zpcPlaybackPosition);
}

// The share is multiplied by 100 here: 30000 of 120000 is 25. Without a known total the text is
// empty, which also avoids dividing by zero.
String TZEPHPlaylistStatistics::PlayedPercentText() const {
  if (Total.Duration <= 0) return String();
  return FormatFloat(u"0.0%", static_cast<Double>(Played.Duration) * 100.0 / static_cast<Double>(Total.Duration));
}

// Added up on demand and kept until a change flag drops it, so repeated calls are cheap. A
// playlist not loaded yet is loaded for this.
const TZEPHPlaylistStatistics& TZEPHPlaylistStorage::GetStatistics() {
  if (FStatisticsValid) return FStatistics;
  EnsureLoaded();
  FStatistics = TZEPHPlaylistStatistics();
  FStatistics.Total.Count = FItems->GetCount();
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHPlaylistItem* item = FItems->Get(i);
    const Int64 d = item->GetStreamInfo().Duration;
    const Int64 s = item->GetFileSize();
    FStatistics.MaxDuration = std::max(FStatistics.MaxDuration, d);
    FStatistics.Total.Duration += d;
    FStatistics.Total.Size += s;
    if (item->IsSelected()) {
      ++FStatistics.Selected.Count;
      FStatistics.Selected.Duration += d;
      FStatistics.Selected.Size += s;
    }
    const Integer q = item->GetPlaybackQueueIndex();
    if (q < FPlaybackCursor) {
      ++FStatistics.Played.Count;
      FStatistics.Played.Duration += d;
      FStatistics.Played.Size += s;
    } else if (q == FPlaybackCursor) {
      // The playing entry is split at the bookmark and enters neither count: with a duration of
      // 200000 and a bookmark of 50000, played gets 50000 and remaining 150000.
      FStatistics.Remaining.Duration += d - FBookmark;
      FStatistics.Played.Duration += FBookmark;
    } else if (item->GetSwitch()) {
      ++FStatistics.Remaining.Count;
      FStatistics.Remaining.Duration += d;
      FStatistics.Remaining.Size += s;
    }
  }
  FStatisticsValid = true;
  return FStatistics;
}

// ---------------------------------------------------------------------------------------------
// File

void TZEPHPlaylistStorage::Init(const String& Name, const String& FileName, const String& Remark) {
  // For a playlist with a file just the summary is read here, and the entries wait for
  // EnsureLoaded. Without a file there is nothing to wait for, so it counts as loaded and gets a
  // new ID.
  FRemark = Remark;
  FFileName = FileName;
  FLoaded = FileName.empty();
  if (!FLoaded) {
    FFileSummary.Reset();
    std::unique_ptr<TZEPHPlaylistFormatCustomTextReader> reader;
    try {
      if (TZEPHPlaylistFormats::CreateReader(FileName, reader)) reader->Read(&FFileSummary, nullptr);
    } catch (const Exception& E) {
      LogPlaylistError(this, E, u"SummaryRead");
    }
    FShuffled = FFileSummary.Shuffled;
    FReadOnly = FFileSummary.ReadOnly;
    FNameIsAutoSet = FFileSummary.NameIsAutoSet;
    // The caller's name comes first, then the one in the file, then the file's own name. The field
    // is set directly, as SetName could replace the ID and send a notice for what is no change.
    FName = !Name.empty() ? Name : !FFileSummary.Name.empty() ? FFileSummary.Name : zcExtractFileNameWithoutExt(FileName);
    FCustomValues = FFileSummary.Custom;
    SetID(FFileSummary.ID);
  } else {
    TGUID guid;
    CreateGUID(guid);
    SetID(GUIDToString(guid));
    SetName(Name);
    if (FManager != nullptr) FManager->StorageInitialized(this);
  }
  ClearContent();
}

// Filling in the entries marks the playlist as modified, though it equals its file at that moment,
// so the mark is cleared. False means the file could not be read and the playlist stays unloaded.
bool TZEPHPlaylistStorage::EnsureLoaded() {
  if (FLoaded) return true;
  if (!Load(FFileName)) return false;
  FModified = false;
  return true;
}

bool TZEPHPlaylistStorage::Load(const String& FileName) {
  BeginUpdate();
  // Set before reading, so that an EnsureLoaded reached from inside does not start loading again.
  // The catch below takes it back.
  FLoaded = true;
  FState |= zpsLoading;
  ClearContent();
  bool ok = true;
  try {
    std::unique_ptr<TZEPHPlaylistFormatCustomTextReader> reader;
    if (TZEPHPlaylistFormats::CreateReader(FileName, reader)) {
      TZEPHPlaylistSummary summary;
      ++FInternalChanges;
      try {
        reader->Read(&summary, this);
      } catch (...) {
        --FInternalChanges;
        throw;
      }
      --FInternalChanges;
      if (summary.NameIsAutoSet)
        SetName(u"<AutoName>");
      else if (!summary.Name.empty())
        SetName(summary.Name);
      SetID(summary.ID);
      SetReadOnly(summary.ReadOnly);
      // The fields are set directly, because SetPlaybackCursor would reset the bookmark to zero
      // and send notices.
      FPlaybackCursor = summary.PlaybackCursor;
      FBookmark = summary.PlaybackCursorAutoBookmark;
      FPlaybackTempo = summary.PlaybackTempo;
      FCustomValues = FFileSummary.Custom;
      FUserReordered = summary.UserReordered;
      FSortingTemplate = summary.SortingTemplate;
      TObjectHolder<TZCLIniFileSection> settings(reader->ReadSettings());
      if (settings) {
        FSettings->Load(settings.Get());
      } else {
        // A file without settings of its own follows the common ones for line formats, grouping
        // and view.
        FSettings->BeginUpdate();
        for (Cardinal flag : {zpsfInheritLineFormats, zpsfInheritGrouping, zpsfInheritViewFlags}) FSettings->SetFlag(flag, true);
        FSettings->EndUpdate();
      }
      std::vector<Byte> preimage;
      if (reader->ReadPreimage(preimage))
        SetPreimage(TZEPHPlaylistPreimageRepository::CreatePreimage(this, preimage, reader.get()));
      else
        SetPreimage(nullptr);
      // With two or more entries the order of play itself tells: indexes 0, 2, 1 down the list
      // mean shuffled. Fewer entries cannot show it, so the stored flag is used.
      FShuffled = FItems->GetCount() < 2 ? summary.Shuffled : FItems->IsPlaybackQueueOutOfOrder();
    }
    if (FManager != nullptr) FManager->StorageInitialized(this);
  } catch (const Exception& E) {
    // A file that cannot be read is not this playlist's content: nothing of it is kept and the
    // playlist stays unloaded, so it is neither saved over nor deleted as empty.
    LogPlaylistError(this, E, u"ContentLoad");
    ClearContent();
    FLoaded = false;
    ok = false;
  }
  FState &= ~zpsLoading;
  FState |= zpsNeedsScan;
  FPendingChanges &= ~zpcModified;
  // SetPreimage does not synchronize while the loading bit is set, so a pending synchronization is
  // looked for here, after the bit is cleared.
  if (ok) ActivatePreimage();
  EndUpdate();
  return ok;
}

void TZEPHPlaylistStorage::AddGroup(const String& Name, bool Expanded) {
  FGroups->FindOrAdd(Name)->SetExpanded(Expanded);
}

// For readers of playlist files: the entry goes behind the others and joins the last group made so
// far. Unlike AddEntry it asks for no regrouping, since the reader supplies the groups.
void TZEPHPlaylistStorage::AddItem(const String& FileName, TZEPHPlaylistCustomItem* Item, Integer PlaybackQueueIndex) {
  auto* entry = Create<TZEPHPlaylistItem>(this);
  if (Item != nullptr) entry->Assign(Item);
  if (entry->GetFileName() != FileName) entry->SetFileName(FileName);
  entry->SetPlaybackQueueIndex(PlaybackQueueIndex);
  FItems->Add(entry);
  if (FGroups->Last() != nullptr) entry->SetGroup(FGroups->Last());
  FState |= zpsNeedsScan;
  Changed(zpcItemList);
  if (FInternalChanges == 0) FSortingTemplate.clear();
}

// Without a path from the manager the playlist's own path is returned unchanged, so it must
// already end with a delimiter: GetStorageFileName appends the name directly.
String TZEPHPlaylistStorage::GetStoragePath() const {
  if (FManager == nullptr || FManager->GetStoragePath().empty()) return FStoragePath;
  return zcIncludeTrailingPathDelimiter(FManager->GetStoragePath());
}

String TZEPHPlaylistStorage::GetStorageFileName() const {
  return GetStoragePath() + zcValidateFileName(FName) + u".zephpl4";
}

bool TZEPHPlaylistStorage::IsInStorageFolder() const {
  const String path = GetStoragePath();
  // File names compare exactly on Linux: ".../PLAYLISTS/x" is not in ".../Playlists/".
  return !path.empty() && StartsStr(path, FFileName);
}

// A file in the storage folder is moved to match the new name. One elsewhere is left where it is
// and forgotten, and the next Save makes a new file in the folder. The present name is compared
// before a unique one is sought, as the file would otherwise collide with itself.
void TZEPHPlaylistStorage::RenameFile() {
  if (GetStoragePath().empty()) return;
  String newName = GetStorageFileName();
  if (FFileName == newName) return;  // a case-only change is a rename on Linux
  if (IsInStorageFolder() && zcFileExists(FFileName)) {
    newName = zcGetUniqueFileName(newName);
    if (zcMoveFile(FFileName, newName)) FFileName = newName;
  } else {
    FFileName.clear();
  }
}

// A playlist worth keeping is saved first, so that the recycle bin receives its latest state;
// others are deleted outright. A file outside the storage folder stays on disk.
void TZEPHPlaylistStorage::DeleteFile() {
  const bool keep = IsWorthKeeping();
  if (FLoaded && keep) Save();
  if (!FFileName.empty() && IsInStorageFolder()) {
    if (keep)
      TZCLRecycleBin::Delete(FFileName);
    else
      zcDeleteFile(FFileName);
  }
  FFileName.clear();
}

// The empty list of an unloaded playlist says nothing about its file, so the test for emptiness
// applies only to a loaded one. A preimage also counts as content.
bool TZEPHPlaylistStorage::IsWorthKeeping() const {
  TZEPHPlaylistCommonSettings* common = PlaylistCommonSettings();
  if (IsDefault() && !common->GetOption(zpoSaveDefaultPlaylist)) return false;
  if (FLoaded && FItems->GetCount() == 0 && FPreimage == nullptr && !common->GetOption(zpoSaveEmptyPlaylists))
    return false;
  return true;
}

// An unloaded playlist answers with what was read from its file, without loading it. The custom
// values are not filled in for a loaded one; SaveTo adds them.
void TZEPHPlaylistStorage::GetFileSummary(TZEPHPlaylistSummary& Summary) {
  if (!FLoaded) {
    Summary = FFileSummary;
    return;
  }
  Summary.Reset();
  Summary.ID = FID;
  Summary.Name = FName;
  Summary.NameIsAutoSet = FNameIsAutoSet;
  Summary.PlaybackCursor = FPlaybackCursor;
  Summary.PlaybackCursorAutoBookmark = FBookmark;
  Summary.PlaybackTempo = FPlaybackTempo;
  Summary.ReadOnly = FReadOnly;
  Summary.Preimage = FPreimage != nullptr;
  Summary.PreimageAutoSync = FPreimage != nullptr && FPreimage->IsAutoSync();
  const TZEPHPlaylistStatistics& st = GetStatistics();
  Summary.ContentFiles = st.Total.Count;
  Summary.ContentDuration = st.Total.Duration;
  Summary.ContentSize = st.Total.Size;
  Summary.SortingTemplate = FSortingTemplate;
  Summary.UserReordered = CanEdit() && FUserReordered;
  Summary.Shuffled = FShuffled;
}

void TZEPHPlaylistStorage::Save() {
  // Without a storage folder the playlist keeps no file; an unloaded one has nothing new.
  if (!FLoaded || GetStoragePath().empty()) return;
  try {
    if (!FFileName.empty()) {
      if (IsInStorageFolder() && !EndsText(u".zephpl4", FFileName)) {
        zcDeleteFile(FFileName);
        FFileName.clear();
      } else if (!IsInStorageFolder()) {
        FFileName.clear();
      }
    }
    if (FFileName.empty()) FFileName = zcGetUniqueFileName(GetStorageFileName());
    if (FModified || !zcFileExists(FFileName)) {
      SaveTo(FFileName, PlaylistCommonSettings()->GetOption(zpoSaveAbsoluteFileNames));
      // Reached only if SaveTo did not throw, so after a failed write the playlist still counts as
      // modified and the next Save tries again.
      FModified = false;
    }
  } catch (const Exception& E) {
    LogPlaylistError(this, E, u"ContentSave");
  }
}

// Writes a temporary file beside the target and swaps it in at the end, so an error while writing
// leaves the old file whole. The prefix goes before the name and keeps the extension, by which the
// writer is chosen.
void TZEPHPlaylistStorage::SaveTo(const String& FileName, bool AbsoluteFileNames) {
  if (!EnsureLoaded()) return;
  const String temp = zcExtractFilePath(FileName) + u".~" + zcExtractFileName(FileName);
  if (!TZEPHPlaylistFormats::HasWriter(temp)) return;
  {
    // The writer and the stream live in this block, so the file is closed before it replaces the
    // target.
    TFileStream file(temp, fmCreate);
    std::unique_ptr<TZEPHPlaylistFormatCustomTextWriter> writer(TZEPHPlaylistFormats::CreateWriter(temp, &file));
    if (!AbsoluteFileNames) {
      // A writer that records its own base path gets the entries' common folder, so that a list
      // kept away from its files still names them relatively.
      const String folder = zcExtractFilePath(FileName);
      String base;
      // Entries below the playlist's own folder are written relative to that folder. With the list
      // in /a/lists/ and the music in /a/music/, a writer that records its base gets the music
      // folder instead.
      if (!writer->StoresBasePath() || !FItems->GetCommonPath(base, true) || base.empty() || StartsStr(folder, base))
        base = folder;
      writer->SetBasePath(base);
    }
    writer->SetFileName(FileName);
    TZEPHPlaylistSummary summary;
    GetFileSummary(summary);
    summary.Custom = FCustomValues;
    writer->WriteSummary(summary);
    TZCLIniFileSection settings;
    FSettings->Save(&settings);
    writer->WriteSettings(&settings);
    TZEPHPlaylistGroup* last = nullptr;
    for (Integer i = 0; i < FItems->GetCount(); ++i) {
      TZEPHPlaylistItem* item = FItems->Get(i);
      // A group is written when it changes along the list, so a group split into two runs is
      // written twice.
      if (item->GetGroup() != last && item->GetGroup() != nullptr)
        writer->WriteGroup(item->GetGroup()->GetName(), item->GetGroup()->GetExpanded());
      last = item->GetGroup();
      writer->WriteItem(item, item->GetPlaybackQueueIndex());
    }
    if (auto* preimage = dynamic_cast<TZEPHPlaylistCustomPreimage*>(FPreimage)) {
      TZCLXMLDocument document;
      preimage->SaveToXML(&document, writer.get());
      TBytesStream bytes;
      document.SaveToStreamDefault(&bytes);
      const TBytes& data = bytes.GetBytes();
      // Just the part up to the stream's size is taken, since its buffer may be longer than what
      // was written.
      writer->WritePreimage(std::vector<Byte>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytes.GetSize())));
    }
    writer->EndWrite();
  }
  if (!zcReplaceFile(temp, FileName)) throw Exception(u"Cannot replace " + FileName);
}

// ---------------------------------------------------------------------------------------------
// Grouping and order of play

void TZEPHPlaylistStorage::Regroup() {
  // The three modes exclude each other: without grouping the groups are dropped, by name the list
  // itself is reordered, and otherwise neighbours are grouped and the list stays as it is.
  BeginUpdate();
  if (!FSettings->GetGroupingFlag(zpsfGrouping))
    FGroups->Clear();
  else if (FSettings->GetGroupingFlag(zpsfGroupByName))
    GroupByName();
  else
    GroupConsecutive();
  AutoCollapse();
  Changed(zpcContent);
  EndUpdate();
}

namespace {

// A group is named from the entry's full folder, so folders that only share their last name stay
// apart; only the caption shows the short "%FileDir" form.
String GroupNameOf(const String& Format, TZEPHPlaylistItem* Item) {
  return TZEPHPlaylistItemFormatStringFactory::Format(Format, Item, zfcfDisplayForms);
}

}  // namespace

// Entries of one name form a group as long as they are neighbours: A A B A gives the groups A, B
// and A.
void TZEPHPlaylistStorage::GroupConsecutive() {
  const String& format = FSettings->GetGroupFormatLine();
  // Only the lists are emptied. Each entry still points to its old group, from which the expanded
  // state is read below; Rebuild then deletes the old groups, which have no entries left.
  for (Integer i = 0; i < FGroups->GetCount(); ++i) FGroups->Get(i)->GetItems()->Clear();
  TZEPHPlaylistGroup* current = nullptr;
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHPlaylistItem* item = FItems->Get(i);
    const String name = GroupNameOf(format, item);
    if (current == nullptr || !SameText(current->GetName(), name)) {
      current = FGroups->Add(name);
      TZEPHPlaylistGroup* previous = item->GetGroup();
      // The first entry of a new group brings along the expanded state of its old group, if that
      // had the same name, so regrouping does not reopen what the user closed.
      if (previous != nullptr && previous != current && SameText(previous->GetName(), name))
        current->SetExpandedState(previous->GetExpanded());
    }
    item->AttachToGroup(current);
  }
  FGroups->Rebuild();
}

// One group per name, wherever its entries stand: A A B A becomes A A A B in the list. Existing
// groups are found again by name and so keep their expanded state. Groups follow the first
// appearance of their names.
void TZEPHPlaylistStorage::GroupByName() {
  const String& format = FSettings->GetGroupFormatLine();
  for (Integer i = 0; i < FGroups->GetCount(); ++i) FGroups->Get(i)->Detach();
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHPlaylistItem* item = FItems->Get(i);
    item->SetGroup(FGroups->FindOrAdd(GroupNameOf(format, item)));
  }
  FGroups->Rebuild();
  RebuildListFromGroups();
}

// Copies the groups' order back into the list. It counts on each entry being in exactly one group;
// otherwise entries would be lost from the list or stand in it twice.
void TZEPHPlaylistStorage::RebuildListFromGroups() {
  if (!FSettings->GetGroupingFlag(zpsfGrouping)) return;
  // Rewritten in place: the owning list neither frees nor reports its entries meanwhile.
  Pointer* slots = FItems->GetList();
  Integer k = 0;
  for (Integer g = 0; g < FGroups->GetCount(); ++g) {
    TZEPHPlaylistItems* items = FGroups->Get(g)->GetItems();
    for (Integer i = 0; i < items->GetCount() && k < FItems->GetCount(); ++i) slots[k++] = items->Get(i);
  }
  for (Integer g = 0; g < FGroups->GetCount(); ++g) FGroups->Get(g)->OrderIndex = -1;
}

// Either way the playing entry stays current: switched on, it becomes the first of a new random
// order; switched off, the indexes follow the list again and the cursor goes with the entry.
void TZEPHPlaylistStorage::SetShuffled(bool Value) {
  if (Value == FShuffled) return;
  FShuffled = Value;
  BeginUpdate();
  RenewPlaybackOrder(true, true);
  Changed(zpcPlaybackOrder);
  EndUpdate();
}

void TZEPHPlaylistStorage::RenewPlaybackOrder(bool Reset, bool CurrentFirst) {
  // Grouping by name reorders the list, and the order of play follows the list.
  if (FState & zpsGroupsInvalid) RunLayout(true);
  Integer cursor = FPlaybackCursor;
  const bool changed = FShuffled ? FItems->ShufflePlaybackQueue(cursor, Reset, CurrentFirst)
                                 : FItems->RenumberPlaybackQueue(cursor);
  // Written directly: the same entry is current under another index, so its bookmark must survive,
  // and SetPlaybackCursor would zero it. The flag below is likewise added without Changed, to join
  // the round in progress.
  FPlaybackCursor = cursor;
  if (changed) FPendingChanges |= zpcPlaybackOrder;
}

// Negative values are brought to -1, meaning no entry. The bookmark belonged to the previous entry
// and starts again at zero.
void TZEPHPlaylistStorage::SetPlaybackCursor(Integer Value) {
  if (Value < 0) Value = -1;
  if (Value == FPlaybackCursor) return;
  FPlaybackCursor = Value;
  FBookmark = 0;
  Changed(zpcPlaybackCursor | zpcPlaybackPosition);
}

void TZEPHPlaylistStorage::SetPlaybackCursorEntry(TZEPHPlaylistItem* Entry) {
  SetPlaybackCursor(Entry != nullptr ? Entry->GetPlaybackQueueIndex() : -1);
}

void TZEPHPlaylistStorage::SetPlaybackCursorIndex(Integer Index) {
  SetPlaybackCursorEntry(Index >= 0 && Index < FItems->GetCount() ? FItems->Get(Index) : nullptr);
}

Integer TZEPHPlaylistStorage::GetPlaybackCursorIndex() const {
  TZEPHPlaylistItem* item = GetPlaybackCursorItem();
  return item != nullptr ? item->GetIndex() : -1;
}

// Accepted just for the playing entry of this playlist. The position is kept within the duration:
// 250000 in an entry of 200000 becomes 200000, and an unknown duration gives 0.
void TZEPHPlaylistStorage::SetBookmark(TZEPHPlaylistItem* Entry, Integer Position) {
  if (Entry == nullptr || Entry->GetStorage() != this || !Entry->IsPlaying()) return;
  const Integer duration = static_cast<Integer>(std::min<Cardinal>(Entry->GetStreamInfo().Duration, 0x7FFFFFFF));
  SetPlaybackCursorAutoBookmark(std::clamp(Position, 0, duration));
}

void TZEPHPlaylistStorage::PlaybackStarted(IZEPHPlaybackQueueItemInternal* QueueItem) {
  TZEPHPlaylistItem* entry = QueueItem != nullptr ? QueueItem->GetEntry() : nullptr;
  if (entry == nullptr || entry->GetStorage() != this) return;
  // An entry started from elsewhere in a shuffled playlist is brought right behind the cursor, so
  // the entries skipped over stay ahead: with the cursor at 2, an entry at 7 moves to 3. When
  // nothing was left to play, a new random round is drawn first.
  if (!QueueItem->IsSource(this) && FShuffled) {
    if (entry != GetPlaybackCursorItem() && FItems->GetNextInPlaybackQueue(FPlaybackCursor) == nullptr) {
      SetPlaybackCursor(-1);
      RenewPlaybackOrder(true, true);
    }
    FItems->MovePlaybackQueueIndex(FPlaybackCursor, entry);
    Changed(zpcPlaybackOrder);
  }
  Single offset = 0;
  if (Succeeded(QueueItem->GetOffset(offset))) {
    BeginUpdate();
    // The cursor comes first, because setting it zeroes the bookmark and SetBookmark takes only
    // the entry at the cursor. The offset is in seconds: 12.5 becomes 12500.
    SetPlaybackCursor(entry->GetPlaybackQueueIndex());
    SetBookmark(entry, static_cast<Integer>(std::lround(offset * 1000.0)));
    EndUpdate();
  } else {
    SetPlaybackCursor(entry->GetPlaybackQueueIndex());
  }
}

void TZEPHPlaylistStorage::PlayingEntryRemoving(bool DeleteFiles, bool& Restart) {
  Restart = false;
  TZEPHPlaylistItem* item = GetPlaybackCursorItem();
  if (item != nullptr && FManager != nullptr) FManager->PlayingEntryRemoving(DeleteFiles, item, Restart);
}

// Position counts from one and is found by counting the indexes up to the entry's own, so gaps do
// not matter: with 0, 2 and 3, the entry at 2 is the second of three.
bool TZEPHPlaylistStorage::GetPlayPosition(TZEPHPlaylistItem* Entry, Integer& Position, Integer& Count) {
  Position = 0;
  Count = 0;
  if (!FLoaded || Entry == nullptr || Entry->GetStorage() != this || FItems->IndexOf(Entry) < 0) return false;
  Count = FItems->GetCount();
  for (Integer i = 0; i < Count; ++i)
    if (FItems->Get(i)->GetPlaybackQueueIndex() <= Entry->GetPlaybackQueueIndex()) ++Position;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Focus and selection

TZEPHPlaylistItem* TZEPHPlaylistStorage::GetFocusedEntry() const {
  return dynamic_cast<TZEPHPlaylistItem*>(FFocusedObject);
}

// Takes an entry of this playlist, one of its groups or null; other objects are ignored and the
// old focus stays.
void TZEPHPlaylistStorage::SetFocusedObject(TObject* Value) {
  if (Value == FFocusedObject) return;
  if (auto* entry = dynamic_cast<TZEPHPlaylistItem*>(Value)) {
    if (entry->GetStorage() != this) return;
  } else if (auto* group = dynamic_cast<TZEPHPlaylistGroup*>(Value)) {
    if (FGroups->IndexOf(group) < 0) return;
  } else if (Value != nullptr) {
    return;
  }
  FFocusedObject = Value;
  Changed(zpcFocus);
}

void TZEPHPlaylistStorage::DeselectAll() {
  BeginUpdate();
  // Read straight from the list: a filter deselects every entry at each key, and few are selected.
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    auto* entry = static_cast<TZEPHPlaylistItem*>(FItems->GetList()[i]);
    if (entry->IsSelected()) entry->SetSelected(false);
  }
  EndUpdate();
}

// A focused group is represented by its first entry as the anchor, so there is a place to return
// to even if regrouping deletes the group.
TZEPHPlaylistFocusInfo TZEPHPlaylistStorage::GetFocusInfo() const {
  TZEPHPlaylistFocusInfo info;
  info.Group = dynamic_cast<TZEPHPlaylistGroup*>(FFocusedObject);
  info.Entry = GetFocusedEntry();
  info.Anchor = info.Entry != nullptr ? info.Entry : info.Group != nullptr ? info.Group->GetItems()->First() : nullptr;
  info.AnchorIndex = info.Anchor != nullptr ? FItems->IndexOf(info.Anchor) : -1;
  info.Selected = info.Entry != nullptr ? info.Entry->IsSelected() : info.Group != nullptr && info.Group->AllSelected();
  info.Count = FItems->GetCount();
  return info;
}

// Leaves an update bracket open, and RestoreFocus closes it. The two calls must come in pairs, or
// the playlist stays locked.
TZEPHPlaylistFocusInfo TZEPHPlaylistStorage::SaveFocus() {
  BeginUpdate();
  return GetFocusInfo();
}

// The saved pointers may belong to freed objects, so they are looked up in the lists before they
// are used. If the anchor is gone, the entry now at its index takes the focus, or the last one if
// the list has become shorter. An entry in a collapsed group hands the focus to the group.
void TZEPHPlaylistStorage::RestoreFocus(const TZEPHPlaylistFocusInfo& Info) {
  TObject* target = nullptr;
  if (Info.Group != nullptr && FGroups->IndexOf(Info.Group) >= 0 && Info.Group->GetItems()->GetCount() > 0) {
    target = Info.Group;
  } else {
    TZEPHPlaylistItem* entry = nullptr;
    if (Info.Anchor != nullptr && FItems->IndexOf(Info.Anchor) >= 0)
      entry = Info.Anchor;
    else if (Info.AnchorIndex >= 0 && Info.AnchorIndex < FItems->GetCount())
      entry = FItems->Get(Info.AnchorIndex);
    else if (FItems->GetCount() > 0 && Info.AnchorIndex >= 0)
      entry = FItems->Last();
    target = entry;
    if (entry != nullptr && entry->GetGroup() != nullptr && !entry->GetGroup()->GetExpanded()) target = entry->GetGroup();
  }
  SetFocusedObject(target);
  if (Info.Selected)
    if (auto* entry = dynamic_cast<TZEPHPlaylistItem*>(target)) entry->SetSelected(true);
  EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Group operations

void TZEPHPlaylistStorage::AutoCollapse() {
  // Leaves one group open: the last one focused, or else the one with the playing entry. With
  // neither, the groups are all closed.
  if (!FSettings->GetGroupingFlag(zpsfAutoCollapseGroups)) return;
  BeginUpdate();
  TZEPHPlaylistGroup* target = FFocusedGroup;
  if (target == nullptr) {
    TZEPHPlaylistItem* playing = GetPlaybackCursorItem();
    target = playing != nullptr ? playing->GetGroup() : nullptr;
  }
  for (Integer i = 0; i < FGroups->GetCount(); ++i) FGroups->Get(i)->SetExpanded(FGroups->Get(i) == target);
  EndUpdate();
}

void TZEPHPlaylistStorage::ExpandGroup(TZEPHPlaylistGroup* Group, bool Value) {
  if (Group == nullptr) return;
  BeginUpdate();
  if (Value)
    FFocusedGroup = Group;
  else if (FFocusedGroup == Group)
    FFocusedGroup = nullptr;
  Group->SetExpanded(Value);
  if (Value) AutoCollapse();
  EndUpdate();
}

// With automatic collapsing on, expanding ends with at most one group open again, chosen as
// AutoCollapse does without a focused group.
void TZEPHPlaylistStorage::ExpandAllGroups(bool Value) {
  BeginUpdate();
  EnsureLoaded();
  FFocusedGroup = nullptr;
  for (Integer i = 0; i < FGroups->GetCount(); ++i) FGroups->Get(i)->SetExpanded(Value);
  if (Value) AutoCollapse();
  EndUpdate();
}

// With a group given, the entries of other groups of the same name join it; with null the whole
// playlist is grouped by name.
void TZEPHPlaylistStorage::MergeGroups(TZEPHPlaylistGroup* Group) {
  if (!CanEdit() || (Group != nullptr && FGroups->IndexOf(Group) < 0)) return;
  // An edit like the others: it can be undone, and a running tags scan is cancelled first.
  BeginEdit();
  if (Group != nullptr) {
    bool moved = false;
    for (Integer g = 0; g < FGroups->GetCount(); ++g) {
      TZEPHPlaylistGroup* other = FGroups->Get(g);
      if (other == Group || !SameText(other->GetName(), Group->GetName())) continue;
      TZEPHPlaylistItems* items = other->GetItems();
      for (Integer i = items->GetCount() - 1; i >= 0; --i) {
        items->Get(i)->SetGroup(Group);
        moved = true;
      }
    }
    if (moved) {
      // The emptied groups go first, then the list takes over the groups' order. That is a
      // reordering by the user, and the flag makes a later synchronization respect it.
      FGroups->Rebuild();
      RebuildListFromGroups();
      FUserReordered = true;
      Changed(zpcItemList | zpcContent);
    }
  } else {
    GroupByName();
    Changed(zpcItemList | zpcContent);
  }
  AutoCollapse();
  EndEdit();
}

// ---------------------------------------------------------------------------------------------
// Identity, permissions, preimage

Integer TZEPHPlaylistStorage::GetIndex() const {
  return FManager != nullptr ? FManager->GetStorages()->IndexOf(const_cast<TZEPHPlaylistStorage*>(this)) : -1;
}

void TZEPHPlaylistStorage::SetIndex(Integer Value) {
  if (FManager == nullptr) return;
  const Integer old = GetIndex();
  if (Value < 0 || Value >= FManager->Count() || Value == old) return;
  FManager->GetStorages()->Move(old, Value);
  FManager->StorageMoved(this, old, Value);
}

bool TZEPHPlaylistStorage::IsActive() const { return FManager != nullptr && FManager->GetActiveStorage() == this; }

// A playlist that follows its preimage automatically takes its content from there, so edits by
// hand are refused. An unloaded one is answered from its file's summary without loading.
bool TZEPHPlaylistStorage::CanEdit() const {
  if (FReadOnly) return false;
  if (FLoaded) return FPreimage == nullptr || !FPreimage->IsAutoSync();
  return !FFileSummary.PreimageAutoSync;
}

TZEPHPlaylistStorageAbstractPreimage* TZEPHPlaylistStorage::GetPreimage() {
  if (FPreimage == nullptr && !FLoaded && FFileSummary.Preimage) EnsureLoaded();
  return FPreimage;
}

// Takes ownership of Value and frees the old preimage after detaching it. While loading it opens a
// plain bracket: reading a file is not an edit and must neither take an undo snapshot nor
// synchronize.
void TZEPHPlaylistStorage::SetPreimage(TZEPHPlaylistStorageAbstractPreimage* Value) {
  if (Value == FPreimage) return;
  const bool loading = (FState & zpsLoading) != 0;
  if (loading)
    BeginUpdate();
  else
    BeginEdit();
  if (FPreimage != nullptr) {
    FPreimage->SetStorage(nullptr);
    delete FPreimage;
  }
  FPreimage = Value;
  if (FPreimage != nullptr) FPreimage->SetStorage(this);
  Changed(zpcPreimage);
  if (!loading) SynchronizePreimage();
  if (loading)
    EndUpdate();
  else
    EndEdit();
}

bool TZEPHPlaylistStorage::HasPreimage() const { return FLoaded ? FPreimage != nullptr : FFileSummary.Preimage; }

void TZEPHPlaylistStorage::SynchronizePreimage() {
  if (FReadOnly || !HasPreimage()) return;
  // HasPreimage may have answered from the summary, so the pointer is checked again once the
  // content is loaded.
  if (!EnsureLoaded() || FPreimage == nullptr) return;
  FPreimage->Synchronize();
}

void TZEPHPlaylistStorage::ActivatePreimage() {
  if (FPreimage != nullptr) FPreimage->CheckPendingSync();
}

void TZEPHPlaylistStorageAbstractPreimage::SetStorage(TZEPHPlaylistStorage* Value) {
  if (Value == FStorage) return;
  FStorage = Value;
  StorageChanged();
}

// The classes are compared first, so IsEqual is asked only about an object of its own class.
bool TZEPHPlaylistStorageAbstractPreimage::Equals(TZEPHPlaylistStorageAbstractPreimage* Other) {
  return Other != nullptr && Other->ClassType() == ClassType() && IsEqual(Other);
}

// ---------------------------------------------------------------------------------------------
// Items handed to the player

HRESULT TZEPHPlaybackQueueItem::GetOffset(Single& Seconds) {
  Seconds = FOffset;
  return FOffsetResult;
}

TZEPHPlaylistItem* TZEPHPlaybackQueueItem::GetEntry() { return FItem != nullptr ? FItem->GetItemObject() : nullptr; }

TZBLCustomFileInfo* TZEPHPlaybackQueueItem::GetFileInfo() { return GetEntry(); }

void TZEPHPlaybackQueueItem::SetEntry(TZEPHPlaylistItem* Entry, TObject* Source) {
  IPtr<IZEPHPlaylistItemInternal> item;
  Supports(TZEPHPlaylistAdapters::GetItemAdapter(Entry), item);
  FItem = item;
  FSource = Source;
}

// Entries belong to the main thread, so other threads are turned away with a result code and no
// exception.
bool TZEPHPlaybackQueueItem::CheckAccess(HRESULT& Result) {
  Result = IsMainThread() ? S_OK : E_ACCESSDENIED;
  return Result == S_OK;
}

// A missing offset reads as -1. Writing a negative value back through SetOffset marks it as
// missing again, so a value survives the round trip.
void TZEPHPlaybackQueueItem::DoGetValueAsFloat(Integer PropertyID, Double& Value, HRESULT& Result) {
  if (PropertyID == 2)
    Value = Succeeded(FOffsetResult) ? FOffset : -1;
  else
    TZEPHSimpleObjectAdapter::DoGetValueAsFloat(PropertyID, Value, Result);
}

IPtr<IInterface> TZEPHPlaybackQueueItem::DoGetValueAsObject(Integer PropertyID) {
  if (PropertyID == 1) return IPtr<IZEPHPlaylistItem>(FItem);
  return TZEPHSimpleObjectAdapter::DoGetValueAsObject(PropertyID);
}

void TZEPHPlaybackQueueItem::DoSetValueAsFloat(Integer PropertyID, Double Value, HRESULT& Result) {
  if (PropertyID == 2)
    SetOffset(static_cast<Single>(Value), S_OK);
  else
    TZEPHSimpleObjectAdapter::DoSetValueAsFloat(PropertyID, Value, Result);
}

// Null clears the item. An object that is not one of the playlists' own items is refused with
// E_NOINTERFACE, and the item held before stays.
void TZEPHPlaybackQueueItem::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID != 1) return TZEPHSimpleObjectAdapter::DoSetValueAsObject(PropertyID, Value, Result);
  IPtr<IZEPHPlaylistItemInternal> item;
  if (Value == nullptr)
    FItem = nullptr;
  else if (Supports(Value, item))
    FItem = item;
  else
    Result = E_NOINTERFACE;
}

// A negative offset is stored as "not available", whatever result the caller passes.
void TZEPHPlaybackQueueItem::SetOffset(Single Seconds, HRESULT Result) {
  FOffset = Seconds;
  FOffsetResult = Seconds < 0 ? E_NOTIMPL : Result;
}

// ---------------------------------------------------------------------------------------------
// Manager

TZEPHPlaylistStorageManager::TZEPHPlaylistStorageManager() : FStorages(new TZEPHPlaylistStorages()) {}

TZEPHPlaylistStorageManager::~TZEPHPlaylistStorageManager() { delete FStorages; }

TZEPHPlaylistStorage* TZEPHPlaylistStorageManager::FindStorage(
    const std::function<bool(TZEPHPlaylistStorage*)>& Predicate) const {
  for (Integer i = 0; i < FStorages->GetCount(); ++i)
    if (Predicate(FStorages->Get(i))) return FStorages->Get(i);
  return nullptr;
}

TZEPHPlaylistStorage* TZEPHPlaylistStorageManager::FindStorageByID(const String& ID) const {
  if (ID.empty()) return nullptr;
  return FindStorage([&](TZEPHPlaylistStorage* S) { return S->GetID() == ID; });
}

// An ID that is free is returned as it is. An empty one counts as taken, and new GUIDs are drawn
// until no playlist has the result.
String TZEPHPlaylistStorageManager::MakeUniqueID(const String& ID) const {
  String result = ID;
  while (result.empty() || FindStorageByID(result) != nullptr) {
    TGUID guid;
    CreateGUID(guid);
    result = GUIDToString(guid);
  }
  return result;
}

String TZEPHPlaylistStorageManager::GetHistoryFolder() const {
  if (FStoragePath.empty()) throw EInvalidOperation(u"StoragePath was not set");
  return zcIncludeTrailingPathDelimiter(FStoragePath) + u"Undo/";
}

// A synchronization that waited for this playlist is looked for as it becomes active, before its
// listeners hear of it.
void TZEPHPlaylistStorageManager::SetActiveStorage(TZEPHPlaylistStorage* Value) {
  if (Value == FActiveStorage) return;
  FActiveStorage = Value;
  if (FActiveStorage != nullptr) FActiveStorage->ActivatePreimage();
  ActiveStorageChanged();
}

void TZEPHPlaylistStorageManager::ActiveStorageChanged() {
  if (FActiveStorage == nullptr) return;
  // A local copy keeps the notice on one playlist even if a listener activates another meanwhile.
  TZEPHPlaylistStorage* storage = FActiveStorage;
  storage->GetListeners()->Enum<IZEPHPlaylistStorageActivateListener>(
      [&](const IPtr<IZEPHPlaylistStorageActivateListener>& L) { L->Activated(storage); });
}

// ---------------------------------------------------------------------------------------------
// Tags scan

void TZEPHPlaylistStorage::StartTagsScan(Integer Mode) {
  // Mode 0 leaves a running scan alone; other modes replace it. Inside a bracket the call does
  // nothing, since the list may still be changing and the task takes its entries when it is
  // created.
  if ((FState & zpsDestroying) || FUpdateCount > 0 || (FTagsScanTask != nullptr && Mode == 0) ||
      FItems->GetCount() == 0 || (FPreimage != nullptr && FPreimage->IsBusy()))
    return;
  BeginUpdate();
  CancelTagsScan();
  // Cleared after the cancelling, which sets this very mark.
  FState &= ~zpsNeedsScan;
  // Modes other than 0 drop the cached containers, so that changed files are read anew.
  if (Mode != 0) GetFileManager()->GetContainerCache()->Clear();
  FTagsScanTask = new TZEPHPlaylistStorageTagsScanTask(Mode, this);
  FTagsScanHandle = TaskDispatcher()->Run(FTagsScanTask);
  EndUpdate();
}

// The mark makes the end of the surrounding bracket start a new scan for what was not finished.
// The call waits, so afterwards the entries can be changed or freed without the task at work.
void TZEPHPlaylistStorage::CancelTagsScan() {
  if (FTagsScanTask == nullptr) return;
  FState |= zpsNeedsScan;
  // The wait serves the scan's main-thread calls; a queued task ends without running.
  TaskDispatcher()->Cancel(FTagsScanHandle, true);
  FTagsScanTask = nullptr;
  FTagsScanHandle = 0;
}

void TZEPHPlaylistStorage::EntryDestroying(TZEPHPlaylistItem* Entry) {
  if (FFocusedObject == Entry) FFocusedObject = nullptr;
  if (FTagsScanTask != nullptr) FTagsScanTask->EntryGone(Entry);
}

void TZEPHPlaylistStorage::ScanStarted(TZEPHPlaylistStorageTagsScanTask*) {
  FState |= zpsScanning;
  FScanningProgress = 0;
  if (FState & zpsDestroying) return;
  FListeners->Enum<IZEPHPlaylistStorageScanningListener>(
      [&](const IPtr<IZEPHPlaylistStorageScanningListener>& L) { L->ScanningBegins(this); });
}

void TZEPHPlaylistStorage::ScanProgress(Double Percent) {
  FScanningProgress = Percent;
  if (FState & zpsDestroying) return;
  FListeners->Enum<IZEPHPlaylistStorageScanningListener>(
      [&](const IPtr<IZEPHPlaylistStorageScanningListener>& L) { L->ScanningProgress(this); });
}

void TZEPHPlaylistStorage::ScanEnded(TZEPHPlaylistStorageTagsScanTask* Task, bool HasChanges, bool Canceled) {
  // Cleared before the bracket below, whose end starts a waiting scan only when no task is set. A
  // task that is no longer the current one leaves the fields alone.
  if (FTagsScanTask == Task) {
    FTagsScanTask = nullptr;
    FTagsScanHandle = 0;
  }
  FState &= ~zpsScanning;
  if (FState & zpsDestroying) return;
  // The bracket's end also starts the scan of entries added meanwhile.
  BeginUpdate();
  if (HasChanges) {
    UpdateAutoName();
    Changed(zpcItemList | zpcEntryInfo | zpcFileState);
    InvalidateGroups();
    try {
      AutoSort();
    } catch (const Exception& E) {
      // The scan's results stay; a sort that cannot take its undo snapshot waits for the next edit.
      LogPlaylistError(this, E, u"AutoSort");
    }
  } else if (Task && Task->GetFileStateChanged()) {
    // A file found gone or back changes what the rows show, not the playlist.
    Changed(zpcFileState);
  }
  EndUpdate();
  FListeners->Enum<IZEPHPlaylistStorageScanningListener>(
      [&](const IPtr<IZEPHPlaylistStorageScanningListener>& L) { L->ScanningEnd(this, HasChanges, Canceled); });
}

// ---------------------------------------------------------------------------------------------
// Editing

namespace {
// The files remover: a confirmation, then a background task that moves the files to the trash.
// The question belongs to the program's window the user works in.
struct TRemoverDeleter : IZEPHPlaylistFilesDeleter {
  bool Confirm(const TZCLStringList* Files) override { return TZEPHFilesRemoverTool::Confirm(Files, GetActiveWindow()); }
  void Delete(const TZCLStringList* Files) override { TZEPHFilesRemoverTool::Delete(Files); }
};
TRemoverDeleter GRemoverDeleter;
IZEPHPlaylistFilesDeleter* GFilesDeleter = nullptr;

IZEPHPlaylistFilesDeleter* FilesDeleter() { return GFilesDeleter != nullptr ? GFilesDeleter : &GRemoverDeleter; }
}  // namespace

// Null brings back the built-in remover. The pointer is just stored, so the caller keeps the
// object alive as long as it is set.
void TZEPHPlaylistStorage::SetFilesDeleter(IZEPHPlaylistFilesDeleter* Deleter) { GFilesDeleter = Deleter; }

// The snapshot comes first: it must hold the state before the edit, and if it throws, no update
// bracket is open yet. The scan is cancelled inside the bracket, so its end can start it again.
// With Focus given, SaveFocus opens a second bracket, so EndEdit must be given the same record.
void TZEPHPlaylistStorage::BeginEdit(TZEPHPlaylistFocusInfo* Focus) {
  FHistory->BeginSnapshotAction();
  BeginUpdate();
  CancelTagsScan();
  EnsureLoaded();
  if (Focus != nullptr) *Focus = SaveFocus();
}

void TZEPHPlaylistStorage::EndEdit(TZEPHPlaylistFocusInfo* Focus) {
  // With a focus record this closes only the inner of two brackets; layout and notices follow when
  // RestoreFocus closes the other. The history bracket ends last and so covers them.
  EndUpdate();
  if (Focus != nullptr) RestoreFocus(*Focus);
  FHistory->EndUpdate(false);
}

// Sorting and synchronizing also pass through here by way of Reorder, and the counter keeps them
// from being taken for the user's own order.
void TZEPHPlaylistStorage::MarkUserReordered() {
  if (FInternalChanges > 0) return;
  FSortingTemplate.clear();
  FUserReordered = true;
}

bool TZEPHPlaylistStorage::AddFiles(const TZCLStringList* Files, Byte Flags, Integer InsertIndex, Integer FocusIndex) {
  TObjectHolder<TZEPHFileManagerExpandAttributes> attributes(Create<TZEPHFileManagerExpandAttributes>());
  attributes->Add(String(zfeaScanForExts), GetFileManager()->GetKnownFormats()->GetExtList(zfkmAudio));
  attributes->Add(String(zfeaSortChildren), (Flags & zpafSort) != 0);
  attributes->Add(String(zfeaRecursive), (Flags & zpafRecursive) != 0);
  return AddFilesEx(Files, Flags, attributes.Get(), InsertIndex, FocusIndex);
}

bool TZEPHPlaylistStorage::AddFilesEx(const TZCLStringList* Files, Byte Flags,
                                      TZEPHFileManagerExpandAttributes* Attributes, Integer InsertIndex,
                                      Integer FocusIndex) {
  // An empty list is a success with nothing to do. True from the background path means that the
  // task was handed over, not that files were added.
  if (!CanEdit()) return false;
  if (Files == nullptr || Files->GetCount() == 0) return true;
  FocusIndex = std::clamp(FocusIndex, 0, Files->GetCount() - 1);
  // The focus is looked up by file name: exactly, as Linux compares them.
  TObjectHolder<TZCLStringList> names(Create<TZCLStringList>());
  names->SetIgnoreCase(false);
  names->Assign(const_cast<TZCLStringList*>(Files));
  if (Flags & zpafSort) {
    const String focusName = names->GetStrings(FocusIndex);
    names->SortLogical();
    FocusIndex = std::max<Integer>(names->IndexOf(focusName), 0);
  }
  if (Flags & zpafSynchronous) {
    TObjectHolder<TZCLStringList> expanded(Create<TZCLStringList>());
    expanded->SetIgnoreCase(false);
    const String focusName = names->GetStrings(FocusIndex);
    {
      IPtr<IZEPHFileManagerFilesReceiver> helper(Create<TZEPHPlaylistStorageFileAddingHelper>(expanded.Get()));
      GetFileManager()->ExpandList(names.Get(), helper.get(), Attributes);
    }
    // A name that the expansion replaced by the files inside it is no longer found, so the first
    // file gets the focus.
    FocusIndex = std::max<Integer>(expanded->IndexOf(focusName), 0);
    InsertFiles(expanded.Get(), Flags, InsertIndex, FocusIndex);
    return true;
  }
  TaskDispatcher()->Run(new TZEPHPlaylistStorageAsyncFileAddingTask(this, names.Get(), InsertIndex, FocusIndex,
                                                                     Attributes, Flags));
  return true;
}

// Returns after one edit holding the whole list. FocusCountdown falls by one for each file, and
// the entry met at zero is the one to focus. InsertIndex moves on while it is a real position, so
// the files keep their order: three files at 5 go to 5, 6 and 7.
bool TZEPHPlaylistStorage::InsertFiles(const TZCLStringList* Files, Byte Flags, Integer InsertIndex,
                                       Integer FocusCountdown) {
  if (!CanEdit() || Files == nullptr || Files->GetCount() == 0) return false;
  TObjectHolder<TZCLStringList> sorted;
  // With automatic sorting on, AutoSort below orders the playlist, so sorting the files first
  // would be wasted.
  if ((Flags & zpafSort) && !PlaylistCommonSettings()->GetOption(zpoAutoSortPlaylists)) {
    sorted.Reset(Create<TZCLStringList>());
    sorted->Assign(const_cast<TZCLStringList*>(Files));
    sorted->SortLogical();
    Files = sorted.Get();
  }
  BeginEdit();
  TZEPHPlaylistItem* focusEntry = nullptr;
  const Integer countBefore = FItems->GetCount();
  try {
    // Decided once here, before the counter is raised; with the counter raised, the same call
    // inside InsertEntry does nothing.
    if (InsertIndex != -1) MarkUserReordered();
    std::vector<TZEPHPlaylistItem*> queued;
    ++FInternalChanges;
    const TZEPHPlaylistFocusInfo focus = SaveFocus();
    FItems->SetCapacity(FItems->GetCount() + Files->GetCount());
    for (Integer i = 0; i < Files->GetCount(); ++i) {
      const String& name = Files->GetStrings(i);
      TZEPHPlaylistItem* entry = nullptr;
      Integer found = -1;
      if ((Flags & zpafSkipPresent) && FItems->FindByFileName(name, 0, found))
        entry = FItems->Get(found);
      else
        entry = InsertEntry(name, dynamic_cast<IZBLFileInfo*>(Files->GetInterfaces(i)), InsertIndex);
      if (Flags & zpafQueue) queued.push_back(entry);
      if (FocusCountdown == 0) focusEntry = entry;
      if (InsertIndex >= 0) ++InsertIndex;
      --FocusCountdown;
    }
    if ((Flags & zpafQueue) && FManager != nullptr) FManager->QueueEntries(queued);
    UpdateAutoName();
    FState |= zpsNeedsScan;
    RestoreFocus(focus);
    --FInternalChanges;
    if ((Flags & zpafFocus) && focusEntry != nullptr) focusEntry->Focus(true);
    AutoSort();
  } catch (...) {
    if (FInternalChanges > 0) --FInternalChanges;
    EndEdit();
    throw;
  }
  EndEdit();
  if ((Flags & zpafPlay) && FManager != nullptr) {
    // A playlist that was empty and asked for no focus is started as a whole; otherwise the chosen
    // entry is played. Both wait until the edit is closed and the order of play is current.
    if (((Flags & zpafFocus) || countBefore > 0) && focusEntry != nullptr)
      FManager->PlayRequest(focusEntry);
    else
      FManager->PlayRequest(this);
  }
  return true;
}

TZEPHPlaylistItem* TZEPHPlaylistStorage::InsertEntry(const String& FileName, IZBLFileInfo* Info, Integer Index) {
  auto* entry = Create<TZEPHPlaylistItem>(this);
  if (Info != nullptr && Info->GetFileInfo() != nullptr) entry->Assign(Info->GetFileInfo());
  if (Index != -1) MarkUserReordered();
  // Set after Assign, so that the given name wins over a name the information may bring along.
  entry->SetFileName(FileName);
  const Integer count = FItems->GetCount();
  Integer position;
  // Both values append. They differ in that -3 marks the playlist as ordered by the user, while -1
  // does not.
  if (Index == -1 || Index == -3)
    position = count;
  else if (Index == -2)
    position = count == 0 ? 0 : std::uniform_int_distribution<Integer>(0, count - 1)(Random());
  else
    position = std::clamp(Index, 0, count);
  FItems->Insert(position, entry);
  FState |= zpsNeedsScan;
  Changed(zpcItemList);
  if (FInternalChanges == 0) FSortingTemplate.clear();
  RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
  return entry;
}

void TZEPHPlaylistStorage::DeleteEntries(const std::vector<TZEPHPlaylistItem*>& Entries, bool DeleteFiles,
                                         Integer Confirm, const TZCLStringList* FileList) {
  // A synchronization may remove entries where CanDelete would refuse, but this exception does not
  // extend to the files.
  if ((!(FSyncingFromList && !DeleteFiles) && !CanDelete(DeleteFiles)) || Entries.empty()) return;
  TObjectHolder<TZCLStringList> ownList;
  if (FileList == nullptr) {
    ownList.Reset(Create<TZCLStringList>());
    for (TZEPHPlaylistItem* entry : Entries) ownList->Add(entry->GetFileName());
    FileList = ownList.Get();
  }
  // A negative Confirm leaves the choice to the manager's setting, or asks if there is no manager;
  // zero does not ask. The question is put only when files are deleted, and before the playlist is
  // touched.
  const bool confirm = Confirm < 0 ? (FManager == nullptr || FManager->GetConfirmDeletion()) : Confirm > 0;
  if (DeleteFiles && confirm && !FilesDeleter()->Confirm(FileList)) return;
  std::vector<std::pair<Integer, TZEPHPlaylistItem*>> doomed;
  if (Entries.size() < 16) {
    for (TZEPHPlaylistItem* entry : Entries) {
      const Integer index = FItems->IndexOf(entry);
      if (index >= 0) doomed.emplace_back(index, entry);
    }
  } else {
    // One pass over the list instead of a search per entry.
    std::unordered_set<TZEPHPlaylistItem*> wanted(Entries.begin(), Entries.end());
    for (Integer i = 0; i < FItems->GetCount() && doomed.size() < wanted.size(); ++i)
      if (wanted.count(FItems->Get(i)) != 0) doomed.emplace_back(i, FItems->Get(i));
  }
  // From the highest index down, so that a removal does not shift those still to come: of 2 and 5,
  // 5 goes first and 2 is still right.
  std::sort(doomed.begin(), doomed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ++FInternalChanges;
  TZEPHPlaylistFocusInfo focus;
  bool restart = false;
  BeginEdit(&focus);
  try {
    TZEPHPlaylistItem* playing = GetPlaybackCursorItem();
    // The manager is told while the playing entry still exists, and its answer on restarting is
    // used after the edit is closed.
    if (playing != nullptr && FManager != nullptr &&
        std::find(Entries.begin(), Entries.end(), playing) != Entries.end())
      FManager->PlayingEntryRemoving(DeleteFiles, playing, restart);
    for (const auto& [index, entry] : doomed) {
      // An index counts only if it still holds the entry found there before; otherwise the wrong
      // entry would be freed.
      if (FItems->GetItems(index) != entry) continue;
      // The entry's destructor drops it from the playback queue; out of the list already, it
      // need not look for itself there (a search each would make large deletions quadratic).
      FItems->ExtractByIndex(index);
      FUnlistedEntry = entry;
      Free(entry);
      FUnlistedEntry = nullptr;
      // The saved focus follows the shift: with the anchor at 6, removing 4 and 2 brings it to 4.
      // RestoreFocus uses this index if the anchor itself was deleted.
      if (index < focus.AnchorIndex) --focus.AnchorIndex;
    }
    Changed(zpcItemList);
    RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
    if (DeleteFiles) FilesDeleter()->Delete(FileList);
  } catch (...) {
    EndEdit(&focus);
    --FInternalChanges;
    throw;
  }
  EndEdit(&focus);
  --FInternalChanges;
  if (restart && FItems->GetCount() > 0 && FManager != nullptr) FManager->RestartPlayback(this);
  UpdateAutoName();
}

void TZEPHPlaylistStorage::DeleteByFilter(const std::function<bool(TZEPHPlaylistItem*)>& Filter, bool DeleteFiles,
                                          Integer Confirm) {
  if (!CanDelete(DeleteFiles) || !EnsureLoaded()) return;
  // The entries are collected first, since deleting during the walk would move those not yet
  // looked at.
  std::vector<TZEPHPlaylistItem*> accepted;
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (Filter(FItems->Get(i))) accepted.push_back(FItems->Get(i));
  DeleteEntries(accepted, DeleteFiles, Confirm);
}

void TZEPHPlaylistStorage::DeleteEntry(TZEPHPlaylistItem* Entry, bool DeleteFiles) {
  if (!CanDelete(DeleteFiles) || Entry == nullptr || Entry->GetStorage() != this) return;
  DeleteEntries({Entry}, DeleteFiles, -1);
}

void TZEPHPlaylistStorage::DeleteSelected(bool DeleteFiles) {
  DeleteByFilter(TZEPHPlaylistItemsFilter::IsSelected, DeleteFiles, -1);
}

void TZEPHPlaylistStorage::Clear() {
  if (!CanEdit()) return;
  TZEPHPlaylistFocusInfo focus;
  BeginEdit(&focus);
  ClearContent();
  Changed(zpcItemList);
  RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
  EndEdit(&focus);
}

void TZEPHPlaylistStorage::MoveEntry(TZEPHPlaylistItem* Entry, Integer Index) {
  if (!CanEdit() || Entry == nullptr || Entry->GetStorage() != this) return;
  const Integer from = Entry->GetIndex();
  if (from < 0) return;
  Index = std::clamp(Index, 0, FItems->GetCount() - 1);
  if (from == Index) return;
  TZEPHPlaylistFocusInfo focus;
  BeginEdit(&focus);
  FItems->Move(from, Index);
  Changed(zpcItemList);
  if (FInternalChanges == 0) FSortingTemplate.clear();
  RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
  EndEdit(&focus);
}

void TZEPHPlaylistStorage::MoveEntries(Integer Index, const std::vector<TZEPHPlaylistItem*>& Entries) {
  if (!CanEdit() || Index < 0 || Index > FItems->GetCount()) return;
  TZEPHPlaylistFocusInfo focus;
  BeginEdit(&focus);
  MarkUserReordered();
  // Index refers to the list before the move. Taken places are set to null instead of being
  // erased, so Index stays right until the insertion; the nulls go afterwards. Moving A to 3 in A
  // B C D gives B C A D. The length is the same in the end, so the copy back fits.
  std::vector<Pointer> slots(FItems->GetList(), FItems->GetList() + FItems->GetCount());
  std::vector<Pointer> moving;
  for (TZEPHPlaylistItem* entry : Entries) {
    const Integer at = FItems->IndexOf(entry);
    // An entry given twice finds its place already null and is moved once.
    if (at < 0 || slots[static_cast<size_t>(at)] == nullptr) continue;
    slots[static_cast<size_t>(at)] = nullptr;
    moving.push_back(entry);
  }
  slots.insert(slots.begin() + Index, moving.begin(), moving.end());
  slots.erase(std::remove(slots.begin(), slots.end(), nullptr), slots.end());
  std::copy(slots.begin(), slots.end(), FItems->GetList());
  Changed(zpcItemList | zpcContent);
  if (FInternalChanges == 0) FSortingTemplate.clear();
  RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
  EndEdit(&focus);
}

void TZEPHPlaylistStorage::Sort(const TCompare& Compare) {
  if (CanEdit()) DoSort(Compare, false, false);
}

// Only the read-only state refuses here, so a playlist that synchronizes itself can be sorted too;
// its preimage is given the template as well.
void TZEPHPlaylistStorage::SortByTemplate(const String& Template) {
  if (FReadOnly) return;
  TZEPHPlaylistFocusInfo focus;
  BeginEdit(&focus);
  if (auto* preimage = dynamic_cast<TZEPHPlaylistCustomPreimage*>(FPreimage)) preimage->SetSortingTemplate(Template);
  FSortingTemplate = Template;
  Resort();
  EndEdit(&focus);
}

// A template that can be inverted is sorted by again and so stays in force. Otherwise the list is
// just turned round: without a comparison the positions alone decide, and A B C becomes C B A.
void TZEPHPlaylistStorage::InvertSorting() {
  String inverted = FSortingTemplate;
  if (!inverted.empty() && TZEPHPlaylistItemFormatStringFactory::InvertTemplate(inverted))
    SortByTemplate(inverted);
  else if (CanEdit())
    DoSort(nullptr, true, true);
}

// The raised counter keeps Reorder from clearing the template and from marking the list as ordered
// by hand. Without a template the order is left alone.
void TZEPHPlaylistStorage::Resort() {
  if (FSortingTemplate.empty()) return;
  ++FInternalChanges;
  try {
    TZEPHPlaylistStorageSortByTemplateHelper helper(FSortingTemplate);
    Reorder([&] { helper.SortItems(FItems); });
  } catch (...) {
    --FInternalChanges;
    throw;
  }
  --FInternalChanges;
  FUserReordered = false;
}

void TZEPHPlaylistStorage::AutoSort() {
  if (FPreimage != nullptr || PlaylistCommonSettings()->GetOption(zpoAutoSortPlaylists)) Resort();
}

void TZEPHPlaylistStorage::DoSort(const TCompare& Compare, bool Reverse, bool Multithreaded) {
  Reorder([&] {
    for (Integer i = 0; i < FItems->GetCount(); ++i) FItems->Get(i)->SortIndex = i;
    TZCLMultithreadedListSorter::Sort(
        FItems->GetList(), FItems->GetCount(),
        [&](Pointer A, Pointer B) -> Integer {
          auto* a = static_cast<TZEPHPlaylistItem*>(A);
          auto* b = static_cast<TZEPHPlaylistItem*>(B);
          Integer c = Compare ? Compare(a, b) : 0;
          // Equal entries are told apart by their old positions, which keeps their order even when
          // the sort runs on several threads. Reverse turns this round too, so equal entries also
          // change places.
          if (c == 0) c = a->SortIndex < b->SortIndex ? -1 : a->SortIndex > b->SortIndex ? 1 : 0;
          return Reverse ? -c : c;
        },
        Multithreaded);
  });
}

// The common frame for a new order: undo, focus, flags and layout are handled here, and Procedure
// just rearranges the list. If it throws, the edit is still closed.
void TZEPHPlaylistStorage::Reorder(const std::function<void()>& Procedure) {
  TZEPHPlaylistFocusInfo focus;
  BeginEdit(&focus);
  try {
    MarkUserReordered();
    Procedure();
    Changed(zpcItemList);
    if (FInternalChanges == 0) FSortingTemplate.clear();
    RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
  } catch (...) {
    EndEdit(&focus);
    throw;
  }
  EndEdit(&focus);
}

void TZEPHPlaylistStorage::ShuffleList(Pointer* Data, Integer Count) {
  // Each position swaps with a random one from itself to the end, so earlier places are settled as
  // it goes. A list of none or one stays as it is.
  for (Integer i = 0; i + 1 < Count; ++i)
    std::swap(Data[i], Data[std::uniform_int_distribution<Integer>(i, Count - 1)(Random())]);
}

// Mode 0 mixes the whole list. Otherwise bit 1 mixes the order of the groups and bit 2 the entries
// inside each, so 3 does both; without grouping these do nothing.
void TZEPHPlaylistStorage::Shuffle(Integer Mode) {
  if (!CanEdit()) return;
  const bool grouping = FSettings->GetGroupingFlag(zpsfGrouping);
  if (!grouping && Mode != 0) return;
  Reorder([&] {
    if (Mode == 0) {
      ShuffleList(FItems->GetList(), FItems->GetCount());
      return;
    }
    // The groups must match the entries before they are shuffled, because the list is then
    // rewritten from them; the open bracket would otherwise put off the regrouping.
    RunLayout(true);
    if (Mode & 1) ShuffleList(FGroups->GetList(), FGroups->GetCount());
    if (Mode & 2)
      for (Integer g = 0; g < FGroups->GetCount(); ++g) {
        TZEPHPlaylistItems* items = FGroups->Get(g)->GetItems();
        ShuffleList(items->GetList(), items->GetCount());
      }
    RebuildListFromGroups();
  });
}

namespace {
// Entries by file name (compared exactly, as Linux names are), for merging a file list in linear time.
class TZEPHPlaylistFileNameIndex {
 public:
  // Stores positions, not entries, in list order, so the index holds only as long as the existing
  // entries stay in their places.
  explicit TZEPHPlaylistFileNameIndex(TZEPHPlaylistItems* AItems) : FItems(AItems) {
    FBuckets.reserve(static_cast<size_t>(FItems->GetCount()));
    for (Integer i = 0; i < FItems->GetCount(); ++i) FBuckets[FItems->Get(i)->GetFileNameHash()].push_back(i);
  }
  // The first entry of that name; with Take it is not found again.
  Integer Find(const String& Name, bool Take) {
    auto bucket = FBuckets.find(ZEPHPlaylistFileNameHash(Name));
    if (bucket == FBuckets.end()) return -1;
    std::vector<Integer>& indexes = bucket->second;
    for (auto it = indexes.begin(); it != indexes.end(); ++it) {
      if (FItems->Get(*it)->GetFileName() != Name) continue;
      const Integer index = *it;
      if (Take) indexes.erase(it);
      return index;
    }
    return -1;
  }
  void Add(Integer Index) { FBuckets[FItems->Get(Index)->GetFileNameHash()].push_back(Index); }

 private:
  TZEPHPlaylistItems* FItems;
  std::unordered_map<Cardinal, std::vector<Integer>> FBuckets;
};
}  // namespace

// Information that came with the file is taken over, and the name is set again after it. Without
// any, a size that differs from the file's present one resets the entry, so the scan reads it
// again.
void TZEPHPlaylistStorage::UpdateEntryFromFile(TZEPHPlaylistItem* Entry, const TZCLStringList* Files, Integer Index) {
  auto* info = dynamic_cast<IZBLFileInfo*>(Files->GetInterfaces(Index));
  if (info != nullptr && info->GetFileInfo() != nullptr) {
    Entry->Assign(info->GetFileInfo());
    Entry->SetFileName(Files->GetStrings(Index));
  } else if (GetFileManager()->GetFileSize(Entry->GetFileName()) != Entry->GetFileSize()) {
    Entry->ResetInfo();
  }
}

// Makes the playlist hold the given files. An order made by the user is kept, with missing files
// removed and new ones added at the end, unless a template is given or the preimage overrides it.
// Otherwise the list takes the order of Files and is then sorted by the template, if there is one.
void TZEPHPlaylistStorage::SyncFromList(const TZCLStringList* Files, const String& Template) {
  if (FReadOnly || Files == nullptr) return;
  TZEPHPlaylistFocusInfo focus;
  ++FInternalChanges;
  try {
    BeginEdit(&focus);
    try {
      const bool userOrder = Template.empty() && CanEdit() && FUserReordered;
      if (userOrder && !(FPreimage != nullptr && FPreimage->OverridesUserOrder())) {
        TZEPHPlaylistItemsFilter filter;
        filter.AddFiles(Files);
        std::vector<TZEPHPlaylistItem*> gone;
        for (Integer i = 0; i < FItems->GetCount(); ++i)
          if (filter.IsNotListed(FItems->Get(i))) gone.push_back(FItems->Get(i));
        DeleteEntries(gone, false, 0);
        // Each name updates the first entry of that name; new entries go last.
        TZEPHPlaylistFileNameIndex index(FItems);
        for (Integer i = 0; i < Files->GetCount(); ++i) {
          const String& name = Files->GetStrings(i);
          const Integer found = index.Find(name, false);
          if (found >= 0) {
            UpdateEntryFromFile(FItems->Get(found), Files, i);
          } else {
            InsertEntry(name, dynamic_cast<IZBLFileInfo*>(Files->GetInterfaces(i)), -1);
            // InsertEntry put the new entry last, and under the open bracket the layout only
            // waits, so its position is the last one. Adding it lets a repeated name in Files find
            // it instead of making a second entry.
            index.Add(FItems->GetCount() - 1);
          }
        }
      } else {
        FUserReordered = false;
        // The list takes the order of Files: each name takes the first entry of that name not
        // yet taken, in the current order; names without one get new entries; entries left over
        // keep their order behind and are deleted.
        TZEPHPlaylistFileNameIndex index(FItems);
        const Integer oldCount = FItems->GetCount();
        // With A B C in the list and C X A in Files, this becomes C X A, then B is added behind as
        // left over and deleted further down.
        std::vector<TZEPHPlaylistItem*> order;
        order.reserve(static_cast<size_t>(std::max(oldCount, Files->GetCount())));
        std::vector<bool> taken(static_cast<size_t>(oldCount), false);
        std::vector<std::pair<TZEPHPlaylistItem*, Integer>> updates;
        for (Integer i = 0; i < Files->GetCount(); ++i) {
          const String& name = Files->GetStrings(i);
          const Integer found = index.Find(name, true);
          if (found >= 0) {
            taken[static_cast<size_t>(found)] = true;
            order.push_back(FItems->Get(found));
            updates.emplace_back(FItems->Get(found), i);
          } else {
            auto* entry = Create<TZEPHPlaylistItem>(this);
            auto* info = dynamic_cast<IZBLFileInfo*>(Files->GetInterfaces(i));
            if (info != nullptr && info->GetFileInfo() != nullptr) entry->Assign(info->GetFileInfo());
            entry->SetFileName(name);
            order.push_back(entry);
            FState |= zpsNeedsScan;
          }
        }
        std::vector<TZEPHPlaylistItem*> extra;
        for (Integer i = 0; i < oldCount; ++i)
          if (!taken[static_cast<size_t>(i)]) extra.push_back(FItems->Get(i));
        order.insert(order.end(), extra.begin(), extra.end());
        // The list only grows here, as each old entry is in order as well, so none is lost or
        // freed. The new slots are filled by the copy that follows.
        FItems->SetCount(static_cast<Integer>(order.size()));
        std::copy(order.begin(), order.end(), FItems->GetList());
        for (const auto& [entry, file] : updates) UpdateEntryFromFile(entry, Files, file);
        if (!extra.empty()) {
          // Lets DeleteEntries pass where edits by hand are refused; it is taken back on an
          // exception too, or later calls would slip through.
          FSyncingFromList = true;
          try {
            DeleteEntries(extra, false, -1);
          } catch (...) {
            FSyncingFromList = false;
            throw;
          }
          FSyncingFromList = false;
        }
        FUserReordered = false;
      }
      Changed(zpcItemList);
      RequestLayout(zpsGroupsInvalid | zpsLayoutInvalid);
      FSortingTemplate = Template;
      Resort();
      UpdateAutoName();
    } catch (...) {
      EndEdit(&focus);
      throw;
    }
    EndEdit(&focus);
  } catch (...) {
    --FInternalChanges;
    StartTagsScan(0);
    throw;
  }
  --FInternalChanges;
  // Started outside the edit, because a scan cannot begin in a bracket. The automatic scan option
  // is not asked here; if the bracket's end has already started a scan, mode 0 leaves it running.
  StartTagsScan(0);
}

// Without a list the call merely asks whether some entry passes the filter, and returns at the
// first one.
bool TZEPHPlaylistStorage::GetFileList(Byte FilterFlags, TZCLStringList* List) {
  if (!EnsureLoaded()) return false;
  TZEPHFileManager* manager = GetFileManager();
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHPlaylistItem* entry = FItems->Get(i);
    String name = entry->GetFileName();
    if ((FilterFlags & zpflNoURLs) && entry->HasItemFlag(zpifIsURL)) continue;
    if ((FilterFlags & zpflSelected) && !entry->IsSelected()) continue;
    if ((FilterFlags & zpflVisible) && !entry->IsVisible()) continue;
    if ((FilterFlags & zpflRealFiles) && TZEPHFileURI::IsVirtual(name)) {
      name = manager->GetRealFileName(name);
      // Several virtual entries can lead to one real file, which is listed once.
      if (List != nullptr && ContainsFileName(List, name)) continue;
    }
    if ((FilterFlags & zpflExisting) && !manager->FileExists(name)) continue;
    if (List == nullptr) return true;
    IPtr<IZBLFileInfo> info;
    if (FilterFlags & zpflWithInfo) {
      // The list gets a copy of the information, so it stays usable after the entry changes or is
      // freed.
      auto* copy = Create<TZBLFileInfo>();
      copy->Assign(entry);
      info = IPtr<IZBLFileInfo>(Create<TZBLFileInfoKeeper>(copy));
    }
    List->Add(name, nullptr, info.get());
  }
  return List != nullptr && List->GetCount() > 0;
}

void TZEPHPlaylistStorage::GetSelectedEntries(TZEPHPlaylistItems* List) const {
  Integer selected = 0;
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (FItems->Get(i)->IsSelected()) ++selected;
  List->SetCapacity(List->GetCount() + selected);
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (FItems->Get(i)->IsSelected()) List->Add(FItems->Get(i));
}

// The reset makes the selected files count as unread, and the nonzero mode restarts a running scan
// and clears the container cache.
void TZEPHPlaylistStorage::RescanSelected() {
  BeginUpdate();
  for (Integer i = 0; i < FItems->GetCount(); ++i)
    if (FItems->Get(i)->IsSelected()) FItems->Get(i)->ResetInfo();
  EndUpdate();
  StartTagsScan(2);
}

String TZEPHPlaylistStorage::GetPreimageFolder() {
  auto* folders = dynamic_cast<TZEPHPlaylistFoldersPreimage*>(GetPreimage());
  return folders != nullptr && folders->GetPaths()->GetCount() > 0 ? folders->GetPaths()->GetPath(0) : String();
}

// An empty path removes a folder preimage. A preimage of another kind also reads as an empty path,
// so it is left alone by an empty one and replaced by a real one. SetPreimage takes over the new
// object.
void TZEPHPlaylistStorage::SetPreimageFolder(const String& Path) {
  if (Path == GetPreimageFolder()) return;
  if (Path.empty()) {
    SetPreimage(nullptr);
    return;
  }
  TZEPHPlaylistPreimageFactory* factory = nullptr;
  if (!TZEPHPlaylistPreimageRepository::FindFactory(u"TZEPHPlaylistFoldersPreimage", factory)) return;
  auto* preimage = static_cast<TZEPHPlaylistFoldersPreimage*>(factory->CreatePreimage());
  preimage->GetPaths()->Add(Path, true);
  SetPreimage(preimage);
}

// ---------------------------------------------------------------------------------------------
// Undo history

TZEPHPlaylistStorageHistory::TZEPHPlaylistStorageHistory(TZEPHPlaylistStorage* AStorage)
    : TZBLCustomHistoryManager(5), FStorage(AStorage) {}

// Opens a history bracket in each case, so that the EndUpdate in EndEdit has its counterpart even
// when undo is off or suspended.
void TZEPHPlaylistStorageHistory::BeginSnapshotAction() {
  if (!PlaylistCommonSettings()->GetOption(zpoAllowUndo) || GetSuspended()) {
    BeginUpdate(nullptr);
    return;
  }
  BeginUpdate(new TZBLHistoryAction());
  TZBLHistoryAction* action = GetCurrentAction();
  // In a nested edit the action already has its snapshot. The state before the outermost edit is
  // the one to return to, so no second is taken.
  if (action == nullptr || action->GetCommands()->GetCount() > 0) return;
  try {
    AddCommand(new TZEPHPlaylistStorageHistoryCommand(FStorage));
  } catch (...) {
    // The bracket is closed so that later changes are recorded normally.
    EndUpdate(false);
    throw;
  }
}

void TZEPHPlaylistStorageHistory::CheckAllowed() {
  if (!PlaylistCommonSettings()->GetOption(zpoAllowUndo)) Clear();
}

TZEPHPlaylistStorageHistoryCommand::~TZEPHPlaylistStorageHistoryCommand() {
  if (!FSnapshotFileName.empty()) zcDeleteFile(FSnapshotFileName);
}

void TZEPHPlaylistStorageHistoryCommand::Execute() {
  // Saving brings the file up to the present state, and the snapshot is then simply a copy of it.
  FStorage->Save();
  String folder;
  if (FStorage->GetManager() != nullptr) {
    folder = FStorage->GetManager()->GetHistoryFolder();
  } else {
    if (FStorage->GetStoragePath().empty()) throw EInvalidOperation(u"StoragePath was not set");
    folder = zcIncludeTrailingPathDelimiter(FStorage->GetStoragePath()) + u"Undo/";
  }
  const String snapshot = zcGetUniqueFileName(folder + zcExtractFileNameWithoutExt(FStorage->GetFileName()) + u" - " +
                                              FormatDateTime(u"yyyy.mm.dd hh.nn.ss.zzz", Now()) + u".zephpl4");
  if (!zcDirectoryExists(folder) && !zcMakePath(folder))
    throw EFOpenError(Format(u"History: cannot create \"%s\"", {snapshot}));
  if (!zcCopyFile(FStorage->GetFileName(), snapshot, false))
    throw EFOpenError(Format(u"History: cannot backup \"%s\" (%s)", {FStorage->GetFileName(), snapshot}));
  // Set after the copy has succeeded, so the destructor does not delete a file that was not made
  // by this command.
  FSnapshotFileName = snapshot;
}

// Takes a snapshot of the present state before loading the old one, and the command then holds
// that. Running it again therefore brings back what this call replaced.
void TZEPHPlaylistStorageHistoryCommand::Undo() {
  const String old = FSnapshotFileName;
  Execute();
  if (!FStorage->Load(old)) {
    // Back to the state just saved; the command keeps its old snapshot and the caller learns why.
    const String taken = FSnapshotFileName;
    FStorage->Load(taken);
    FSnapshotFileName = old;
    zcDeleteFile(taken);
    throw EFOpenError(Format(u"History: cannot restore \"%s\"", {old}));
  }
  FStorage->UpdateAutoName();
  // The content now differs from the playlist's own file, which still holds the state saved above,
  // so the next Save has to write it.
  FStorage->SetModified(true);
  zcDeleteFile(old);
}
