/*
 * Keeps track of background requests for extra file information and shuts them down in order. A
 * task enters its service's pending list in its constructor and leaves it in its destructor, so an
 * empty list means that no task object is left. Terminate builds on this: it raises a flag,
 * cancels what is listed and waits for the list to drain. Before that, a task hands over its
 * result in Complete, on the main thread if it was created there.
 */
#include "zeph/musiclibrary/ZEPH.FileManager.Services.h"

#include <thread>
#include <vector>

#include "rtl/RTL.RegularExpressions.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZTL.Utils.h"

// ---- TZEPHAbstractExtraFileInfoServiceImpl --------------------------------------------------------

TZEPHAbstractExtraFileInfoServiceImpl::TZEPHAbstractExtraFileInfoServiceImpl()
    : FPendingTasks(Create<TZCLThreadListOf<TZEPHAbstractExtraFileInfoTask*>>()) {}

TZEPHAbstractExtraFileInfoServiceImpl::~TZEPHAbstractExtraFileInfoServiceImpl() { Free(FPendingTasks); }

void TZEPHAbstractExtraFileInfoServiceImpl::BeforeDestruction() {
  // The wait needs FPendingTasks, which the destructor frees, so it has to be over before
  // destruction goes on.
  Terminate();
  inherited::BeforeDestruction();
}

void TZEPHAbstractExtraFileInfoServiceImpl::RegisterTask(TZEPHAbstractExtraFileInfoTask* Task) {
  FPendingTasks->Add(Task);
}

void TZEPHAbstractExtraFileInfoServiceImpl::UnregisterTask(TZEPHAbstractExtraFileInfoTask* Task) {
  FPendingTasks->Remove(Task);
}

void TZEPHAbstractExtraFileInfoServiceImpl::CancelTask(TObjHandle Handle, bool Wait) {
  if (Handle) TaskDispatcher()->Cancel(Handle, Wait);
}

void TZEPHAbstractExtraFileInfoServiceImpl::WaitForTask(TObjHandle Handle) {
  if (Handle) TaskDispatcher()->WaitFor(Handle);
}

void TZEPHAbstractExtraFileInfoServiceImpl::Terminate() {
  // Set before anything is cancelled, so that a running ForEachProvider stops before its next
  // provider.
  FTerminating.store(true, std::memory_order_release);
  // The handles are copied under the lock and cancelled outside it: a queued task completes and
  // frees itself inside Cancel, and leaves the list on the way.
  std::vector<TObjHandle> handles;
  {
    TZCLListOf<TZEPHAbstractExtraFileInfoTask*>* list = FPendingTasks->LockList();
    for (Integer i = 0; i < list->GetCount(); ++i) handles.push_back(list->GetItem(i)->GetHandle());
    FPendingTasks->UnlockList();
  }
  for (TObjHandle handle : handles) CancelTask(handle, false);
  for (;;) {
    TObjHandle handle = 0;
    {
      TZCLListOf<TZEPHAbstractExtraFileInfoTask*>* list = FPendingTasks->LockList();
      const bool empty = list->GetCount() == 0;
      if (!empty) handle = list->GetItem(0)->GetHandle();
      FPendingTasks->UnlockList();
      if (empty) return;
    }
    // A task made just before the service terminated may not be queued yet (no handle), or may
    // be ending: it leaves the list as it is freed.
    if (handle) WaitForTask(handle);
    if (handle == 0 || FPendingTasks->GetCount() > 0) {
      // A task created on the main thread delivers through TZCLMainThread and stays listed until
      // that call has run. When this loop occupies the main thread, it must run such calls itself
      // or the list would never drain.
      if (IsMainThread()) TZCLMainThread::CheckSynchronize();
      std::this_thread::yield();
    }
  }
}

// ---- TZEPHAbstractExtraFileInfoTask ------------------------------------------------------------

TZEPHAbstractExtraFileInfoTask::TZEPHAbstractExtraFileInfoTask(TZEPHAbstractExtraFileInfoServiceImpl* AService)
    : FCreatedOnMainThread(IsMainThread()), FService(AService), FServiceRef(AService) {
  // From here on Terminate can see the task, although the derived constructors have yet to run.
  FService->RegisterTask(this);
}

TZEPHAbstractExtraFileInfoTask::~TZEPHAbstractExtraFileInfoTask() { FService->UnregisterTask(this); }

void TZEPHAbstractExtraFileInfoTask::Complete() {
  inherited::Complete();
  auto deliver = [this] {
    try {
      Deliver();
    } catch (...) {
      // A receiver's failure must not stop the pool; the result is simply lost.
    }
  };
  // The thread that created the task decides, not the one that completes it.
  if (FCreatedOnMainThread)
    TZCLMainThread::RunProc(deliver, true);
  else
    deliver();
}

void TZEPHAbstractExtraFileInfoTask::CleanArtistAndTitle(TZBLCustomFileInfo* FileInfo) {
  static const TRegEx parenthesized(u" ?\\([^()]*\\)");
  static const TRegEx spaces(u"[ ]{2,}");
  String title = FileInfo->GetTitle();
  String artists = FileInfo->GetArtist();
  TZTLMetaDataResolver::Process(title, artists);
  const size_t semicolon = artists.find(u';');
  // "A; B" gives "A"; without a semicolon the whole text stays.
  String artist = semicolon == String::npos ? artists : artists.substr(0, semicolon);
  auto clean = [](const String& Text) {
    // Remarks go first because removing one can leave two spaces behind. A match takes one leading
    // space and the innermost brackets in a single pass, so "Song (Live) Mix" becomes "Song Mix",
    // but "A (b (c))" becomes "A (b)".
    String text = spaces.Replace(parenthesized.Replace(Text, u""), u" ");
    std::replace(text.begin(), text.end(), u'`', u'\'');
    return text;
  };
  FileInfo->SetValue(fitArtist, clean(artist));
  FileInfo->SetValue(fitTitle, clean(title));
}

// ---- TZEPHExtraFileInfoRequestProxy --------------------------------------------------------------

void TZEPHExtraFileInfoRequestProxy::Cancel() {
  // The exchange hands the handle to one caller, so a repeated or simultaneous Cancel finds zero
  // and does nothing.
  if (const TObjHandle handle = FTaskHandle.exchange(0)) TaskDispatcher()->Cancel(handle, false);
}

void detail::RaiseServiceNotAvailable(StringView ClassName) {
  throw Exception(u"The %s service is not available", {String(ClassName)});
}
