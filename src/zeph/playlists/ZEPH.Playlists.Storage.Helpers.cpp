/*
 * Does the longer work around a playlist: formatting entries through templates, finding a name,
 * scanning tags, sorting, and adding files in the background. Formatting and sorting borrow
 * contexts from small lock-free pools, where taking a pointer out of a slot also takes ownership
 * of it. The two background tasks read files on a worker thread but touch the playlist only
 * through TZCLMainThread::RunProc. Entries or the playlist itself may vanish meanwhile, so
 * EntryGone and StorageRemoving clear the pointers, and the main-thread steps test them before
 * use.
 */
#include "zeph/playlists/ZEPH.Playlists.Storage.Helpers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Threading.Sorting.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Expressions.FormatString.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/playlists/ZEPH.FilesScanner.Dialog.h"
#include "rtl/RTL.Format.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"
#include "zeph/playlists/ZEPH.Playlists.Strings.h"

namespace {
std::atomic<TZEPHPlaylistItemFormatStringFactory*> GFactory{nullptr};
constexpr int kPoolSize = 4;
// An empty slot is null. A context is in a slot or with one caller, never both, so no lock is
// needed.
std::atomic<TZEPHPlaylistItemFormatStringContext*> GPool[kPoolSize];
}  // namespace

void TZEPHPlaylistItemFormatStringFactory::RegisterFunctions() {
  // The inherited set is registered first, so that the names removed below are gone from the
  // finished set.
  TZEPHFileInfoFormatStringFactory::RegisterFunctions();
  RegisterMacro(u"Custom", {this, &TZEPHPlaylistItemFormatStringFactory::MacroCustom}, 0);
  for (const char16_t* name : {u"AlbumGain", u"Catalog", u"Conductor", u"Copyright", u"DiskTotal", u"EncodedBy",
                               u"ISRC", u"Link", u"Lyrics", u"TrackGain", u"TrackTotal"})
    Unregister(name);
}

String TZEPHPlaylistItemFormatStringFactory::GetComment(TZBLFileInfoFormatStringContext* Context) {
  return zcReplaceLineBreaks(TZEPHFileInfoFormatStringFactory::GetComment(Context), u" ");
}

void TZEPHPlaylistItemFormatStringFactory::MacroCustom(String& Value, TZCLExpressionContext Context) {
  // A context of another type, or one without an entry, gives an empty text.
  auto* context = dynamic_cast<TZEPHPlaylistItemFormatStringContext*>(ContextOf(Context));
  Value = context != nullptr && context->Entry != nullptr ? context->Entry->GetCustomText() : String();
}

TZEPHPlaylistItemFormatStringFactory* TZEPHPlaylistItemFormatStringFactory::Instance() {
  if (TZEPHPlaylistItemFormatStringFactory* factory = GFactory.load(std::memory_order_acquire)) return factory;
  TZCLCustomExpressionFactory::CreateSingleton(GFactory);
  // Read back from GFactory, so that threads arriving here together all use the one instance
  // stored there.
  return GFactory.load();
}

// To be called after the last Format, which would otherwise create the factory anew and put its
// context back into the pool.
void TZEPHPlaylistItemFormatStringFactory::FinalizeInstance() {
  for (auto& slot : GPool) Free(slot.exchange(nullptr));
  Free(GFactory.exchange(nullptr));
}

// Evaluates the template for one entry and can run on several threads at once. With four calls
// under way the slots are empty, so a fifth creates its own context; on return, whichever finds no
// free slot has its context freed by the holder.
String TZEPHPlaylistItemFormatStringFactory::Format(const String& Template, TZEPHPlaylistItem* Entry,
                                                    Byte ContextFlags) {
  TObjectHolder<TZEPHPlaylistItemFormatStringContext> context;
  for (auto& slot : GPool)
    if (TZEPHPlaylistItemFormatStringContext* pooled = slot.exchange(nullptr)) {
      context.Reset(pooled);
      break;
    }
  if (!context) context.Reset(Create<TZEPHPlaylistItemFormatStringContext>());
  context->Entry = Entry;
  context->Setup(Entry, -1, -1);
  context->Flags = ContextFlags;
  String result = VarToStr(Instance()->Evaluate(Template, context.Get()));
  // Back to the pool when a slot is free; a context that fails goes with the holder.
  context->Entry = nullptr;
  for (auto& slot : GPool) {
    // Set anew for each slot, because a failed compare_exchange_strong overwrites it with the
    // pointer it found.
    TZEPHPlaylistItemFormatStringContext* expected = nullptr;
    if (slot.compare_exchange_strong(expected, context.Get())) {
      // The pool owns the context now; without the release the holder would free it as well.
      context.Release();
      break;
    }
  }
  return result;
}

String TZEPHPlaylistItemFormatStringContext::GetFileFormat() { return Entry != nullptr ? Entry->GetFileFormat() : String(); }
TZEPHFileMark TZEPHPlaylistItemFormatStringContext::GetMark() {
  return Entry != nullptr ? Entry->GetMark() : TZEPHFileInfoFormatStringContext::GetMark();
}

// Counts from 1 for display, so 0 is left to mean that there is no entry.
Integer TZEPHPlaylistItemFormatStringContext::GetIndex() { return Entry != nullptr ? Entry->GetIndex() + 1 : 0; }
Integer TZEPHPlaylistItemFormatStringContext::GetTotal() {
  return Entry != nullptr ? Entry->GetStorage()->GetItems()->GetCount() : 0;
}

// ---------------------------------------------------------------------------------------------

String TZEPHPlaylistStorageAutoNameHelper::NameFromPath(const String& Path) {
  String name;
  String container;
  if (TZEPHPlaylistFormats::IsPlaylistFile(Path))
    name = zcExtractFileNameWithoutExt(Path);
  else if (zcIsURL(Path))
    name = u"Radio";
  else if (TZEPHFileURI::ParseContainer(Path, container))
    name = zcExtractFileNameWithoutExt(container);
  else if (!Path.empty() && Path.back() == u'/') {  // a folder; a backslash ends a file name on Linux
    name = zcExtractFileName(zcExcludeTrailingPathDelimiter(Path));
    if (name.empty()) name = Path;
  } else
    name = zcExtractFileNameWithoutExt(Path);
  return name.empty() ? sPlaylistNewPlaylist : name;
}

String TZEPHPlaylistStorageAutoNameHelper::GetName(TZEPHPlaylistStorage* Storage) {
  TZEPHPlaylistItems* items = Storage->GetItems();
  if (items->GetCount() == 0) return sPlaylistNewPlaylist;
  const Integer fields[3] = {fitAlbum, fitAlbumArtist, fitArtist};
  String candidates[3];
  // A field stays alive while every entry has the first entry's value, ignoring case. Albums X, X,
  // Y by one artist Z rule out the album and give Z.
  bool alive[3] = {true, true, true};
  for (int f = 0; f < 3; ++f) candidates[f] = items->Get(0)->GetValue(fields[f]);
  for (Integer i = 1; i < items->GetCount(); ++i)
    for (int f = 0; f < 3; ++f)
      if (alive[f] && !SameText(candidates[f], items->Get(i)->GetValue(fields[f]))) alive[f] = false;
  if (alive[0] || alive[1] || alive[2]) {
    // Album goes before artist, and artist before album artist. Fields that are empty in all
    // entries stay alive too, so the trimmed result is tested before it is used; otherwise the
    // common path decides.
    String name = alive[0] && !candidates[0].empty()   ? candidates[0]
                  : alive[2] && !candidates[2].empty() ? candidates[2]
                  : alive[1]                           ? candidates[1]
                                                       : String();
    if (!zcTrim(name).empty()) return name;
  }
  String path;
  if (Storage->GetCommonPath(path) && !path.empty()) return NameFromPath(path);
  return sPlaylistNewPlaylist;
}

// ---------------------------------------------------------------------------------------------
// Tags scan

TZEPHPlaylistStorageTagsScanTask::TZEPHPlaylistStorageTagsScanTask(Integer AMode, TZEPHPlaylistStorage* AStorage)
    : FMode(AMode), FStorage(AStorage), FScratchInfo(Create<TZBLFileInfo>()),
      FMusicLibrary(GetFileManager()->GetMusicLibrary()) {
  TZEPHPlaylistItems* items = FStorage->GetItems();
  // Entries and file names are copied up front, so the worker reads only the copied names. The
  // list keeps its size afterwards, which keeps the job references in Execute valid.
  FJobs.reserve(static_cast<size_t>(items->GetCount()));
  for (Integer i = 0; i < items->GetCount(); ++i) {
    TZEPHPlaylistItem* item = items->Get(i);
    // Mode 1 reads every entry again; otherwise only entries that still need information are
    // taken.
    if (FMode == 1 || item->NeedsInfo()) FJobs.push_back({item, item->GetFileName()});
  }
}

TZEPHPlaylistStorageTagsScanTask::~TZEPHPlaylistStorageTagsScanTask() { Free(FScratchInfo); }

// Has to run on the main thread like Apply, the only other user of Entry after construction; that
// is why no lock is needed.
void TZEPHPlaylistStorageTagsScanTask::EntryGone(TZEPHPlaylistItem* Entry) {
  for (TJob& job : FJobs)
    if (job.Entry == Entry) job.Entry = nullptr;
}

void TZEPHPlaylistStorageTagsScanTask::ProgressTick(TObject*) {
  // Index 50 of 200 gives 25.0; the lower bound of 1 avoids a division by zero when there are no
  // jobs.
  FStorage->ScanProgress(GetIndex() * 100.0 / std::max<Integer>(GetCount(), 1));
}

// Runs on the main thread and drops the result if the scan was canceled or the entry is gone.
void TZEPHPlaylistStorageTagsScanTask::Apply(TJob& Job, bool Read, bool CheckExists, bool Exists) {
  TZEPHPlaylistItem* entry = Job.Entry;
  // A renamed entry is another file now; the next scan reads it.
  if (IsCanceled() || entry == nullptr || entry->GetFileName() != Job.FileName) return;
  TZEPHPlaylistStorageScanScope scope(FStorage);
  // Only information read counts as a change of the content: the flag tells its own change, and
  // a file still missing would otherwise mark the playlist modified on every scan.
  const bool wasMissing = entry->HasItemFlag(zpifFileNotFound);
  // Cleared first and set again only if the file is found missing. A file that stays missing ends
  // with the same flag and reports nothing; a foreign URL that could not be read is not checked
  // and loses the mark.
  if (wasMissing) entry->SetItemFlag(zpifFileNotFound, false);
  if (Read) {
    entry->Assign(FScratchInfo);
    FChanged = true;
  } else if (CheckExists && !Exists) {
    entry->SetItemFlag(zpifFileNotFound, true);
  }
  if (entry->HasItemFlag(zpifFileNotFound) != wasMissing) FFileStateChanged = true;
}

// For each job it tries the music library (mode 0 only), then the file itself, and if both fail
// asks whether the file exists. Results are applied one by one, so a canceled scan keeps what was
// already applied.
void TZEPHPlaylistStorageTagsScanTask::Execute() {
  TZEPHFileManager* manager = GetFileManager();
  TZCLMainThread::RunProc(
      [this] {
        FStorage->ScanStarted(this);
        FProgressTimer = new TZCLTimer(TNotifyEvent(this, &TZEPHPlaylistStorageTagsScanTask::ProgressTick), 500);
      },
      true);
  std::exception_ptr failure;
  try {
    for (TJob& job : FJobs) {
      if (IsCanceled()) break;
      FScratchInfo->Clear();
      bool read = false;
      bool checkExists = false;
      bool exists = true;
      if (FMode == 0 && FMusicLibrary != nullptr && FMusicLibrary->FillFileInfo(job.FileName, FScratchInfo)) {
        FScratchInfo->SetFileName(job.FileName);
        read = true;
      } else if (Succeeded(manager->GetFileInfo(job.FileName, FScratchInfo, zfiAll))) {
        if (FMode != 0) manager->UpdateLibraryInfo(FScratchInfo);
        // Foreign URLs are never checked for existence, so a stream that does not answer is not
        // marked as missing.
        read = true;
      } else if (!manager->IsForeignURL(job.FileName)) {
        checkExists = true;
        exists = manager->FileExists(job.FileName);
      }
      // Must finish before the loop goes on: the lambda refers to locals of this round, and Apply
      // reads FScratchInfo, which the next round clears.
      TZCLMainThread::RunProc([&] { Apply(job, read, checkExists, exists); }, true);
      FIndex.fetch_add(1, std::memory_order_relaxed);
    }
  } catch (...) {
    // The end is reported all the same; the error then goes on to the pool, which logs it.
    failure = std::current_exception();
  }
  TZCLMainThread::RunProc(
      [this] {
        // The timer goes first, so no progress tick can follow the report that the scan has ended.
        FreeAndNil(FProgressTimer);
        FStorage->ScanEnded(this, FChanged, IsCanceled());
      },
      true);
  if (failure) std::rethrow_exception(failure);
}

// Template is changed only on success; if it does not compile or cannot be inverted, the caller
// keeps its text.
bool TZEPHPlaylistItemFormatStringFactory::InvertTemplate(String& Template) {
  std::unique_ptr<TZCLFormatString> compiled(Instance()->CompileTemplate(Template, false));
  if (compiled == nullptr || !compiled->InvertSortOrder()) return false;
  Template = Trim(compiled->ToString());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sorting, filtering and collecting

TZEPHPlaylistStorageSortByTemplateHelper::TZEPHPlaylistStorageSortByTemplateHelper(const String& Template)
    : FTemplate(TZEPHPlaylistItemFormatStringFactory::Instance()->CompileTemplate(Template, true)) {
  // TakeContext treats a non-null slot as a context to use, so the slots must start as null.
  for (auto& slot : FPool) slot.store(nullptr);
}

TZEPHPlaylistStorageSortByTemplateHelper::~TZEPHPlaylistStorageSortByTemplateHelper() {
  for (auto& slot : FPool) delete slot.exchange(nullptr);
  Free(FTemplate);
}

// The caller owns the context until ReturnContext and must hand it back on every path, exceptions
// included. Entry may be null if the caller sets it later, as SortItems does.
TZEPHPlaylistItemFormatStringContext* TZEPHPlaylistStorageSortByTemplateHelper::TakeContext(TZEPHPlaylistItem* Entry) {
  TZEPHPlaylistItemFormatStringContext* context = nullptr;
  for (auto& slot : FPool)
    if ((context = slot.exchange(nullptr)) != nullptr) break;
  if (context == nullptr) context = new TZEPHPlaylistItemFormatStringContext();
  context->Entry = Entry;
  context->Setup(Entry, -1, -1);
  context->Flags = 0;
  return context;
}

void TZEPHPlaylistStorageSortByTemplateHelper::ReturnContext(TZEPHPlaylistItemFormatStringContext* Context) {
  Context->Entry = nullptr;
  for (auto& slot : FPool) {
    TZEPHPlaylistItemFormatStringContext* expected = nullptr;
    if (slot.compare_exchange_strong(expected, Context)) return;
  }
  delete Context;
}

// Evaluates the template for both entries on each call. SortItems avoids that cost by formatting
// the keys of each entry once.
Integer TZEPHPlaylistStorageSortByTemplateHelper::Compare(TZEPHPlaylistItem* A, TZEPHPlaylistItem* B) {
  if (FTemplate == nullptr) return 0;
  TZEPHPlaylistItemFormatStringContext* a = TakeContext(A);
  TZEPHPlaylistItemFormatStringContext* b = TakeContext(B);
  Integer result = 0;
  try {
    result = FTemplate->Compare(a, b);
  } catch (...) {
    ReturnContext(a);
    ReturnContext(b);
    throw;
  }
  ReturnContext(a);
  ReturnContext(b);
  return result;
}

// Formats the sort keys of all entries, sorts pointers to the rows, then writes the items back in
// the new order. The list is untouched until the last step, so an exception before it leaves the
// old order.
void TZEPHPlaylistStorageSortByTemplateHelper::SortItems(TZEPHPlaylistItems* Items) {
  const Integer count = Items->GetCount();
  if (FTemplate == nullptr || count < 2) return;
  struct Row {
    std::vector<String> Keys;
    Pointer Item;
    Integer Index;
  };
  // Gets its full size here and must not grow: the tasks write to their own rows without a lock,
  // and order holds addresses into it.
  std::vector<Row> rows(static_cast<size_t>(count));
  auto formatKeys = [&](Integer From, Integer To) {
    TZEPHPlaylistItemFormatStringContext* context = TakeContext(nullptr);
    try {
      for (Integer i = From; i < To; ++i) {
        context->Entry = Items->Get(i);
        context->Setup(Items->Get(i), -1, -1);
        rows[static_cast<size_t>(i)] = {FTemplate->SortKeys(context), Items->Get(i), i};
      }
    } catch (...) {
      ReturnContext(context);
      throw;
    }
    ReturnContext(context);
  };
  // Formatting the keys is most of the work: large lists format them on the pool.
  const Integer parts = count >= 4096 ? std::clamp<Integer>(CPUCount(), 1, PoolSize - 1) : 1;
  if (parts <= 1) {
    formatKeys(0, count);
  } else {
    std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
    std::vector<TObjHandle> handles;
    for (Integer p = 0; p < parts; ++p)
      handles.push_back(TaskDispatcher()->Run([&, p](const TZCLTaskCancelCallback&) {
        try {
          // Neighboring parts share a bound, so none is skipped or done twice: 10000 entries in 3
          // parts give 0 to 3333, 3333 to 6666 and 6666 to 10000, each upper bound excluded.
          formatKeys(count * p / parts, count * (p + 1) / parts);
        } catch (...) {
          errors[static_cast<size_t>(p)] = std::current_exception();
        }
      }));
    // All tasks are awaited before any error is thrown, because they refer to local variables of
    // this call.
    for (TObjHandle handle : handles) TaskDispatcher()->WaitFor(handle);
    for (const std::exception_ptr& error : errors)
      if (error) std::rethrow_exception(error);
  }
  const std::vector<bool> reversed = FTemplate->SortKeysReversed();
  std::vector<Pointer> order(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) order[static_cast<size_t>(i)] = &rows[static_cast<size_t>(i)];
  TZCLMultithreadedListSorter::Sort(
      order.data(), count,
      [&](Pointer A, Pointer B) -> Integer {
        const Row& a = *static_cast<const Row*>(A);
        const Row& b = *static_cast<const Row*>(B);
        const Integer c = TZCLFormatString::CompareSortKeys(a.Keys, b.Keys, reversed);
        if (c != 0) return c;
        // Equal keys fall back to the old position, which keeps the sort stable however the sorter
        // splits the work.
        return a.Index < b.Index ? -1 : a.Index > b.Index ? 1 : 0;
      },
      true);
  Pointer* list = Items->GetList();
  for (Integer i = 0; i < count; ++i) list[i] = static_cast<Row*>(order[static_cast<size_t>(i)])->Item;
}

TZEPHPlaylistItemsFilter::TZEPHPlaylistItemsFilter() : FFileNames(new TZCLStringSet(false, 2048)) {}

TZEPHPlaylistItemsFilter::~TZEPHPlaylistItemsFilter() { delete FFileNames; }

void TZEPHPlaylistItemsFilter::AddFiles(const TZCLStringList* Files) {
  for (Integer i = 0; i < Files->GetCount(); ++i) FFileNames->Include(Files->GetStrings(i));
}

bool TZEPHPlaylistItemsFilter::IsSelected(TZEPHPlaylistItem* Entry) { return Entry->IsSelected(); }

// With no files added, every entry counts as not listed.
bool TZEPHPlaylistItemsFilter::IsNotListed(TZEPHPlaylistItem* Entry) const {
  return !FFileNames->Contains(Entry->GetFileName());
}

TZEPHPlaylistStorageFileAddingHelper::TZEPHPlaylistStorageFileAddingHelper(TZCLStringList* AList) : FList(AList) {
  // Reserves room for large additions; the maximum keeps a list that already has more from being
  // cut down.
  FList->SetCapacity(std::max<Integer>(FList->GetCapacity(), 10000));
}

void TZEPHPlaylistStorageFileAddingHelper::ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool&) {
  FList->Add(FileName, nullptr, Info);
}

// ---------------------------------------------------------------------------------------------
// Adding in the background

class TZEPHPlaylistStorageAsyncFileAddingTask::TRemoveListener : public TInterfacedObject,
                                                                  public IZEPHPlaylistStorageRemoveListener {
  ZCL_CLASS(TRemoveListener, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHPlaylistStorageRemoveListener)
 public:
  // Holds a plain pointer to the task, so it must leave the playlist's listeners before the task
  // is destroyed; Complete sees to that.
  explicit TRemoveListener(TZEPHPlaylistStorageAsyncFileAddingTask* AOwner) : FOwner(AOwner) {}
  void Removing(TZEPHPlaylistStorage* Storage) override { FOwner->StorageRemoving(Storage); }

 private:
  TZEPHPlaylistStorageAsyncFileAddingTask* FOwner;
};

TZEPHPlaylistStorageAsyncFileAddingTask::TZEPHPlaylistStorageAsyncFileAddingTask(
    TZEPHPlaylistStorage* AStorage, const TZCLStringList* Files, Integer AInsertIndex, Integer AFocusIndex,
    TZEPHFileManagerExpandAttributes* Attributes, Byte AFlags)
    : TZEPHFilesScanner(Create<TfrmFilesScannerDialogHelper>(
                            Format(u"%s - %s", {AStorage->GetName(), LangGetPlayerMsg(93, u"Adding files")})),
                        Files, Attributes),
      FResults(Create<TZCLStringList>()),
      FFocusIndex(AFocusIndex),
      FInsertIndex(AInsertIndex),
      FFlags(AFlags),
      FStorage(AStorage),
      FScratchInfo(Create<TZBLFileInfo>()),
      FListener(static_cast<IZEPHPlaylistStorageRemoveListener*>(Create<TRemoveListener>(this))) {
  FResults->SetCapacity(10000);
  FStorage->GetListeners()->Add(FListener);
}

TZEPHPlaylistStorageAsyncFileAddingTask::~TZEPHPlaylistStorageAsyncFileAddingTask() {
  Free(FScratchInfo);
  Free(FResults);
}

// Clearing FStorage tells Complete not to touch the playlist. The pool is asked for only if it
// exists, so that a removal does not create one.
void TZEPHPlaylistStorageAsyncFileAddingTask::StorageRemoving(TZEPHPlaylistStorage* Storage) {
  if (Storage != FStorage) return;
  FStorage = nullptr;
  if (TZCLTaskDispatcher* pool = TaskDispatcherIfExists()) pool->Cancel(GetHandle(), false);
}

void TZEPHPlaylistStorageAsyncFileAddingTask::CollectFiles() {
  FFocusFound = false;
  TZEPHFilesScanner::CollectFiles();
}

void TZEPHPlaylistStorageAsyncFileAddingTask::ProcessFiles() {
  // The first pass turned FFocusIndex from a position in the given files into one in the collected
  // list. If no file was accepted for it, -1 stands for no focus; the search then starts again for
  // the second pass.
  if (!FFocusFound) FFocusIndex = -1;
  FFocusFound = false;
  TZEPHFilesScanner::ProcessFiles();
}

bool TZEPHPlaylistStorageAsyncFileAddingTask::CanAddFile(const String& FileName, IZBLFileInfo* FileInfo) {
  if (!TZEPHFilesScanner::CanAddFile(FileName, FileInfo)) return false;
  if (!FFocusFound && FFocusIndex == GetIndex()) {
    // The count before adding is the position this file will get. With focus on item 2 and 11
    // files collected before it, the index becomes 11; if 3 of those are rejected in the second
    // pass, it ends as 8. Only the first accepted file of an item counts, so a folder passes the
    // focus to its first file.
    FFocusIndex = GetPhase() == 0 ? GetFiles()->GetCount() : FResults->GetCount();
    FFocusFound = true;
  }
  return true;
}

void TZEPHPlaylistStorageAsyncFileAddingTask::DoFileFound(const String& FileName, IZBLFileInfo* FileInfo) {
  FResults->Add(FileName, nullptr, FileInfo);
}

IPtr<IZBLFileInfo> TZEPHPlaylistStorageAsyncFileAddingTask::GetFileInfo(const String& FileName, Int64) {
  FScratchInfo->Clear();
  if (Failed(GetFileManager()->GetFileInfo(FileName, FScratchInfo, zfiCache))) return nullptr;
  // The scratch object is cleared on the next call, while FResults keeps the information until the
  // end, so each file needs its own copy.
  auto* copy = Create<TZBLFileInfo>();
  copy->Assign(FScratchInfo);
  return IPtr<IZBLFileInfo>(Create<TZBLFileInfoKeeper>(copy));
}

void TZEPHPlaylistStorageAsyncFileAddingTask::Complete() {
  TZEPHFilesScanner::Complete();
  if (!FFocusFound) FFocusIndex = -1;
  // Whether the playlist still exists is asked on the main thread, where it could be freed.
  TZCLMainThread::RunProc(
      [this] {
        if (FStorage == nullptr) return;
        // The listener is removed even after a cancel, since it points to this task; only the
        // insertion is skipped then.
        FStorage->GetListeners()->Remove(FListener);
        if (!IsCanceled()) FStorage->InsertFiles(FResults, FFlags & ~zpafSort, FInsertIndex, FFocusIndex);
      },
      true);
}
