#pragma once
// An album-art service answering every request at once (inside the request) or later (from a
// worker, once the gate opens), registered with the core for a test's span.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ProviderTestSupport.h"
#include "os/OS.Windows.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"

class TGate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen = true;
    FChanged.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait_for(lock, std::chrono::seconds(10), [this] { return FOpen; });
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FOpen = false;
};

class TFakeAlbumArts : public TZEPHAbstractExtraFileInfoServiceImpl, public IZEPHServiceAlbumArtImpl {
  ZCL_CLASS(TFakeAlbumArts, TZEPHAbstractExtraFileInfoServiceImpl)
  RTL_INTERFACES(TZEPHAbstractExtraFileInfoServiceImpl, IZEPHServiceAlbumArtImpl)
 public:
  bool HasProviders(Integer) override { return true; }
  TObjHandle RequestByFileInfo(IZEPHFileInfo*, IZEPHAlbumArtReceiver* Receiver, TZEPHAlbumArtSearchOptions*) override {
    ++Requests;
    IPtr<IZEPHAlbumArtReceiver> receiver(Receiver);
    if (!Later) {
      receiver->Receive(Image.get(), nullptr);
      return 0;
    }
    IPtr<IZEPHImage> image = Image;
    std::shared_ptr<TGate> gate = Gate;
    return TaskDispatcher()->Run([gate, receiver, image](const TZCLTaskCancelCallback&) {
      gate->Wait();
      // As the service does for a request made on the main thread.
      TZCLMainThread::RunProc([&] { receiver->Receive(image.get(), nullptr); });
    });
  }
  TObjHandle RequestByFileName(const String&, IZEPHFileInfo*, IZEPHAlbumArtReceiver*, TZEPHAlbumArtSearchOptions*,
                               Integer) override {
    return 0;
  }

  bool Later = false;
  Integer Requests = 0;
  // A new gate holds back the requests made from then on.
  std::shared_ptr<TGate> Gate = std::make_shared<TGate>();
  IPtr<IZEPHImage> Image;
};

inline IPtr<IZEPHImage> MakeCover() {
  IPtr<IZEPHImage2> image(static_cast<IZEPHImage2*>(Create<TZEPHImageAdapter>()));
  const Cardinal pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  image->LoadFromBits(pixels, 2, 2);
  return image;
}

// Runs the calls workers queued or wait for on the main thread until Done (waited calls are
// cross-thread sends: the queue alone never serves them); a busy machine may take a while to
// start the worker, so it gives up only after a long time (a fault shows as a failure).
template <class F>
void PumpUntil(F&& Done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Done() && std::chrono::steady_clock::now() < limit) {
    TZCLMainThread::CheckSynchronize();
    ServePendingSends();
    std::this_thread::yield();
  }
}

class TAlbumArtFixture : public TPlayerFixture {
 protected:
  void SetUp() override {
    TPlayerFixture::SetUp();
    Arts = Create<TFakeAlbumArts>();
    Arts->Image = MakeCover();
    ArtsRef = IPtr<IInterface>(static_cast<IZEPHServiceAlbumArtImpl*>(Arts));
    TZEPHCore::Instance()->RegisterService(ArtsRef.get());
  }
  void TearDown() override {
    Arts->Gate->Open();
    TZEPHCore::Instance()->UnregisterService(ArtsRef.get());
    PumpUntil([&] { return TaskDispatcher()->GetActiveCount() == 0 && TaskDispatcher()->GetQueuedCount() == 0; });
    ArtsRef = nullptr;
    TPlayerFixture::TearDown();
  }

  TFakeAlbumArts* Arts = nullptr;
  IPtr<IInterface> ArtsRef;
};
