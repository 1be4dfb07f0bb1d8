#pragma once
// What the services of extra file information (album art, lyrics) share: the service that keeps
// its providers and pending tasks, the background task that serves one request and hands the
// result back on the right thread, the receiver proxy through which a caller cancels, and the
// look-up of a service through the core.

#include <atomic>
#include <functional>

#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zeph/core/ZEPH.Core.Services.Threads.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/media/ZEPH.Media.Forward.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"

// The file-name property of a plugin file-information object.
constexpr Integer ZEPH_FILEINFO_FILE_NAME = 18;

// Implemented by every service of extra file information.
struct IZEPHCustomExtraFileInfoServiceImpl : virtual IInterface {
  RTL_INTERFACE(IZEPHCustomExtraFileInfoServiceImpl, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0C10}")
  // Wait: for a running task, without time limit.
  virtual void Cancel(TObjHandle TaskHandle, bool Wait) = 0;
  virtual bool HasProviders(Integer Category) = 0;
  virtual void WaitFor(TObjHandle TaskHandle) = 0;
};

struct IZEPHExtraFileInfoRequestProxy : virtual IInterface {
  RTL_INTERFACE(IZEPHExtraFileInfoRequestProxy, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0C11}")
  virtual void Cancel() = 0;
  virtual void SetTaskHandle(TObjHandle Handle) = 0;
};

// The pending tasks of a service and their shutdown.
class TZEPHAbstractExtraFileInfoServiceImpl : public TInterfacedObject,
                                              public virtual IZEPHCustomExtraFileInfoServiceImpl {
  ZCL_CLASS(TZEPHAbstractExtraFileInfoServiceImpl, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHCustomExtraFileInfoServiceImpl)
 public:
  TZEPHAbstractExtraFileInfoServiceImpl();
  ~TZEPHAbstractExtraFileInfoServiceImpl() override;
  void BeforeDestruction() override;

  void RegisterTask(TZEPHAbstractExtraFileInfoTask* Task);
  void UnregisterTask(TZEPHAbstractExtraFileInfoTask* Task);
  void CancelTask(TObjHandle Handle, bool Wait);
  void WaitForTask(TObjHandle Handle);
  // Starts no task from now on, cancels every pending task and waits until all are gone.
  void Terminate();
  bool IsTerminating() const { return FTerminating.load(std::memory_order_acquire); }
  Integer GetPendingCount() const { return FPendingTasks->GetCount(); }

  // IZEPHCustomExtraFileInfoServiceImpl
  void Cancel(TObjHandle TaskHandle, bool Wait) override { CancelTask(TaskHandle, Wait); }
  void WaitFor(TObjHandle TaskHandle) override { WaitForTask(TaskHandle); }

 private:
  // The tasks themselves: each is alive while listed (it leaves the list as it is freed), so its
  // handle can be read under the list's lock.
  TZCLThreadListOf<TZEPHAbstractExtraFileInfoTask*>* FPendingTasks;
  std::atomic<bool> FTerminating{false};
};

// A service whose providers are extensions of interface T, walked from the newest. Core message
// 8211 terminates it.
template <class T>
class TZEPHCustomExtraFileInfoServiceImpl : public TZEPHAbstractExtraFileInfoServiceImpl,
                                            public IZEPHServiceAttrExtendable {
  using TSelf = TZEPHCustomExtraFileInfoServiceImpl<T>;
  ZCL_CLASS(TZEPHCustomExtraFileInfoServiceImpl, TZEPHAbstractExtraFileInfoServiceImpl)
  RTL_INTERFACES(TZEPHAbstractExtraFileInfoServiceImpl, IZEPHServiceAttrExtendable)
 public:
  // Hooked into the dispatcher of the core, when there is one.
  TZEPHCustomExtraFileInfoServiceImpl();
  ~TZEPHCustomExtraFileInfoServiceImpl() override;

  // The category a provider reports.
  virtual Integer GetCategory(T* Provider) = 0;
  // An extension that does not support T is ignored.
  void RegisterExtension(IInterface* Extension) override;
  void UnregisterExtension(IInterface* Extension) override;

  // From the newest provider of Category to the oldest, until Callback answers true (success);
  // stops with failure when the list ends, the service terminates or Owner is cancelled. Each
  // provider is taken under the lock and called outside it.
  bool ForEachProvider(Integer Category, IZEPHTaskOwner* Owner, const std::function<bool(T* Provider)>& Callback);
  bool HasProviders(Integer Category) override {
    return ForEachProvider(Category, nullptr, [](T*) { return true; });
  }
  // The hook the service keeps in the core's dispatcher.
  IZEPHMessageHook* GetMessageHook() const { return FMessageHook.get(); }

 private:
  class TMessageHandler : public TInterfacedObject, public IZEPHMessageHook {
    ZCL_CLASS(TMessageHandler, TInterfacedObject)
    RTL_INTERFACES(TInterfacedObject, IZEPHMessageHook)
   public:
    explicit TMessageHandler(TSelf* AService) : FService(AService) {}
    void CoreMessage(Cardinal Message, Integer, void*, HRESULT&) override {
      if (Message == 8211 && FService) FService->Terminate();
    }
    TSelf* FService;
  };
  IPtr<T> Supported(IInterface* Extension);

  TMessageHandler* FMessageHandler;
  IPtr<IZEPHMessageHook> FMessageHook;
  IPtr<IZEPHServiceMessageDispatcher> FDispatcher;
  TZCLThreadListOf<IPtr<T>>* FProviders;
};

// A request served on the task pool; the result is delivered on the requesting thread when that
// was the main thread (the worker waits for it), else on the worker.
class TZEPHAbstractExtraFileInfoTask : public TZEPHCoreAsyncTask {
  ZCL_CLASS(TZEPHAbstractExtraFileInfoTask, TZEPHCoreAsyncTask)
 public:
  explicit TZEPHAbstractExtraFileInfoTask(TZEPHAbstractExtraFileInfoServiceImpl* AService);
  ~TZEPHAbstractExtraFileInfoTask() override;
  // Also runs for a task cancelled before it started.
  void Complete() override;
  // Featured artists leave the title, the first artist stays, parenthesized remarks go, runs of
  // spaces become one, backquotes become apostrophes.
  static void CleanArtistAndTitle(TZBLCustomFileInfo* FileInfo);
  bool GetCreatedOnMainThread() const { return FCreatedOnMainThread; }

 protected:
  virtual void Deliver() = 0;
  TZEPHAbstractExtraFileInfoServiceImpl* GetService() const { return FService; }

 private:
  bool FCreatedOnMainThread;
  TZEPHAbstractExtraFileInfoServiceImpl* FService;
  IPtr<IInterface> FServiceRef;
};

// Lets the requester cancel: the pool task is cancelled without waiting and forgotten.
class TZEPHExtraFileInfoRequestProxy : public TInterfacedObject, public IZEPHExtraFileInfoRequestProxy {
  ZCL_CLASS(TZEPHExtraFileInfoRequestProxy, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtraFileInfoRequestProxy)
 public:
  void Cancel() override;
  void SetTaskHandle(TObjHandle Handle) override { FTaskHandle.store(Handle); }
  TObjHandle GetTaskHandle() const { return FTaskHandle.load(); }

 private:
  std::atomic<TObjHandle> FTaskHandle{0};
};

// The service implementing T, found through the core. TSelf names the class in the error.
template <class TSelf, class T>
class TZEPHCustomExtraFileInfoService {
 public:
  // Nil when the core has none.
  static bool TryGetService(IPtr<T>& Service) {
    Service = nullptr;
    TZEPHCore* core = TZEPHCore::InstanceIfExists();
    if (!core) return false;
    void* obj = nullptr;
    if (core->QueryInterface(IIDOf<T>(), &obj) != S_OK || !obj) return false;
    Service = IPtr<T>::Adopt(static_cast<T*>(obj));
    return true;
  }
  // Raises "The %s service is not available" with TSelf's class name.
  static void GetService(IPtr<T>& Service);
};

namespace detail {
[[noreturn]] void RaiseServiceNotAvailable(StringView ClassName);
}  // namespace detail

template <class TSelf, class T>
void TZEPHCustomExtraFileInfoService<TSelf, T>::GetService(IPtr<T>& Service) {
  if (!TryGetService(Service)) detail::RaiseServiceNotAvailable(TSelf::ServiceClassName);
}

// ---- TZEPHCustomExtraFileInfoServiceImpl<T> ---------------------------------------------------

template <class T>
TZEPHCustomExtraFileInfoServiceImpl<T>::TZEPHCustomExtraFileInfoServiceImpl()
    : FProviders(Create<TZCLThreadListOf<IPtr<T>>>()) {
  FMessageHandler = Create<TMessageHandler>(this);
  FMessageHook = IPtr<IZEPHMessageHook>(FMessageHandler);
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) {
    FDispatcher = IPtr<IZEPHServiceMessageDispatcher>(core->GetDispatcher());
    if (FDispatcher) FDispatcher->Hook(FMessageHook.get());
  }
}

template <class T>
TZEPHCustomExtraFileInfoServiceImpl<T>::~TZEPHCustomExtraFileInfoServiceImpl() {
  FMessageHandler->FService = nullptr;
  if (FDispatcher) FDispatcher->Unhook(FMessageHook.get());
  Free(FProviders);
}

template <class T>
IPtr<T> TZEPHCustomExtraFileInfoServiceImpl<T>::Supported(IInterface* Extension) {
  IPtr<T> provider;
  if constexpr (std::is_same_v<T, IInterface>) {
    provider = IPtr<T>(Extension);
  } else {
    Supports(Extension, provider);
  }
  return provider;
}

template <class T>
void TZEPHCustomExtraFileInfoServiceImpl<T>::RegisterExtension(IInterface* Extension) {
  if (IPtr<T> provider = Supported(Extension)) FProviders->Add(provider);
}

template <class T>
void TZEPHCustomExtraFileInfoServiceImpl<T>::UnregisterExtension(IInterface* Extension) {
  if (IPtr<T> provider = Supported(Extension)) FProviders->Remove(provider);
}

template <class T>
bool TZEPHCustomExtraFileInfoServiceImpl<T>::ForEachProvider(Integer Category, IZEPHTaskOwner* Owner,
                                                             const std::function<bool(T* Provider)>& Callback) {
  Integer index = FProviders->GetCount();
  for (;;) {
    if (IsTerminating() || (Owner && Owner->IsCanceled())) return false;
    IPtr<T> provider;
    {
      TZCLListOf<IPtr<T>>* list = FProviders->BeginRead();
      // Providers removed meanwhile shorten the list: go on from its end.
      index = std::min(index - 1, list->GetCount() - 1);
      if (index >= 0) provider = list->GetItem(index);
      FProviders->EndRead();
    }
    if (index < 0) return false;
    if (provider && GetCategory(provider.get()) == Category && Callback(provider.get())) return true;
  }
}
