/*
 * Keeps copies of recently read file records and hands them out again while the file's attributes
 * stay the same. Add appends under the lock, so the list runs from oldest to newest, and both
 * trimming and purging rely on that order. Find compares fresh attributes with the stored ones and
 * removes an entry that no longer fits. Entries also expire by age through a timer, which Add
 * restarts by way of the main thread's queue.
 */
#include "zeph/media/ZEPH.FileManager.Cache.h"

#include <atomic>

#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"

namespace {
std::atomic<TZEPHFileInfoCache::TClock> GClock{nullptr};

TDateTime ClockNow() {
  const TZEPHFileInfoCache::TClock clock = GClock.load();
  return clock ? clock() : Now();
}

class TCacheItem : public TObject {
 public:
  TCacheItem(TDateTime AAdded, const TZEPHFileInfoCacheAttributes& AAttributes, TZBLCustomFileInfo* AInfo,
             const String& AFileName)
      : Added(AAdded), Attributes(AAttributes), Info(AInfo), FileName(AFileName) {}
  ~TCacheItem() override { Free(Info); }
  TDateTime Added;
  TZEPHFileInfoCacheAttributes Attributes;
  TZBLCustomFileInfo* Info;  // owned
  String FileName;
};
}  // namespace

void TZEPHFileInfoCacheAttributes::Fill(const String& FileName) {
  // A record passed to Find and then to Add is filled once, so both see the same state. It must
  // not be reused for another file name, because the old data would stay.
  if (Flags & 2) return;
  if (zcFileGetData(FileName, Data)) {
    Flags = 3;
  } else {
    Data.Clear();
    Flags = 2;
  }
}

bool operator==(const TZEPHFileInfoCacheAttributes& A, const TZEPHFileInfoCacheAttributes& B) {
  return A.Flags == B.Flags && A.Data.Attributes == B.Data.Attributes &&
         A.Data.CreationTime.Value == B.Data.CreationTime.Value &&
         A.Data.LastAccessTime.Value == B.Data.LastAccessTime.Value &&
         A.Data.LastWriteTime.Value == B.Data.LastWriteTime.Value && A.Data.Size == B.Data.Size;
}

void TZEPHFileInfoCache::SetClock(TClock Clock) { GClock.store(Clock); }

// Dates count in days, so the life time of ten minutes is 10 / 1440, about 0.0069.
TZEPHFileInfoCache::TZEPHFileInfoCache()
    : FTimer(new TZCLTimer(TNotifyEvent(this, &TZEPHFileInfoCache::PurgeTimer), 60000, false, false)),
      FEntries(new TZCLObjectList(true)),
      FLock(new TZCLCriticalSection(this)),
      FLifeTime(10.0 / MinsPerDay) {}

TZEPHFileInfoCache::~TZEPHFileInfoCache() {
  {
    TZCLLockGuard guard(*FLock);
    // A queued RestartTimer would otherwise run on a destroyed object. The guard's block ends
    // before FLock is freed, since the guard still has to release it.
    TZCLMainThread::RemoveQueuedMethod(TThreadMethod(this, &TZEPHFileInfoCache::RestartTimer));
    FreeAndNil(FTimer);
  }
  Free(FEntries);
  Free(FLock);
}

Integer TZEPHFileInfoCache::GetCount() const {
  TZCLLockGuard guard(*FLock);
  return FEntries->GetCount();
}

void TZEPHFileInfoCache::SetCapacity(Integer Value) {
  TZCLLockGuard guard(*FLock);
  FCapacity = Value < 1 ? 1 : Value;
  TrimToCapacity();
}

// The caller holds the lock. Index 0 is the oldest entry.
void TZEPHFileInfoCache::TrimToCapacity() {
  while (FEntries->GetCount() > FCapacity) FEntries->Delete(0);
}

void TZEPHFileInfoCache::Add(const String& FileName, const TZBLCustomFileInfo* Info,
                             TZEPHFileInfoCacheAttributes& Attributes) {
  if (!Info || TZEPHFileURI::IsVirtual(FileName)) return;
  Attributes.Fill(FileName);
  if (!Attributes.Found()) return;
  // The file query and the copy are made before the lock is taken, so other threads don't wait for
  // them.
  TZBLCustomFileInfo* copy = Info->Clone();
  {
    TZCLLockGuard guard(*FLock);
    FEntries->Add(new TCacheItem(ClockNow(), Attributes, copy, FileName));
    TrimToCapacity();
  }
  TZCLMainThread::Queue(TThreadMethod(this, &TZEPHFileInfoCache::RestartTimer));
}

bool TZEPHFileInfoCache::Find(const String& FileName, TZBLCustomFileInfo* Target,
                              TZEPHFileInfoCacheAttributes& Attributes) {
  if (!Target) return false;
  TZCLLockGuard guard(*FLock);
  for (Integer i = 0; i < FEntries->GetCount(); ++i) {
    auto* item = static_cast<TCacheItem*>(FEntries->GetItems(i));
    if (item->FileName != FileName) continue;
    // The file system is asked only after a name matches, so a plain miss costs no disk access.
    Attributes.Fill(FileName);
    if (Attributes == item->Attributes && item->Info->InheritsFrom(Target->ClassType())) {
      Target->Assign(item->Info);
      return true;
    }
    // Changed attributes or an unsuitable record class remove the entry. The search ends there,
    // and a newer entry of the same name is left for the next call.
    FEntries->Delete(i);
    return false;
  }
  return false;
}

void TZEPHFileInfoCache::Purge() {
  TZCLLockGuard guard(*FLock);
  const TDateTime limit = ClockNow() - FLifeTime;
  for (Integer i = FEntries->GetCount() - 1; i >= 0; --i) {
    if (static_cast<TCacheItem*>(FEntries->GetItems(i))->Added < limit) {
      // Everything before an expired entry is at least as old. With ages of 12, 11 and 3 minutes,
      // index 2 stays, index 1 is expired, and 1 and 0 are deleted.
      for (Integer k = i; k >= 0; --k) FEntries->Delete(k);
      break;
    }
  }
  if (FTimer) FTimer->SetEnabled(FEntries->GetCount() > 0);
}

void TZEPHFileInfoCache::PurgeTimer(TObject*) { Purge(); }

void TZEPHFileInfoCache::RestartTimer() {
  TZCLLockGuard guard(*FLock);
  if (FTimer) FTimer->Restart();
}
