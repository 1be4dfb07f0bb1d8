#pragma once
// Fakes of lyrics providers and of the album-art service, answering at once or later (from a
// worker, when released), and a scratch folder of media and lyrics files.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include "support/TestSupport.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.h"

// A gate that workers wait at until the test opens it or their task is cancelled. The wait gives
// up after a long time so a fault shows as a failure rather than a hang.
class TTestGate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen = true;
    FChanged.notify_all();
  }
  // Holds back the workers that come from now on.
  void Close() {
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen = false;
  }
  // False when it gave up.
  bool Wait(IZEPHTaskOwner* Owner) {
    std::unique_lock<std::mutex> lock(FMutex);
    for (int i = 0; i < 10000; ++i) {
      if (FOpen || (Owner && Owner->IsCanceled())) return true;
      FChanged.wait_for(lock, std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FOpen = false;
};

// Answers with Text (LRC) when it has one; records its name in Log when asked.
class TFakeLyricsProvider : public TInterfacedObject, public IZEPHExtensionLyricsProvider {
  ZCL_CLASS(TFakeLyricsProvider, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionLyricsProvider)
 public:
  TFakeLyricsProvider(char AName, Integer ACategory, const String& AText, std::vector<char>* ALog,
                      TTestGate* AGate = nullptr)
      : FName(AName), FCategory(ACategory), FText(AText), FLog(ALog), FGate(AGate) {}
  HRESULT Get(IZEPHTaskOwner* Owner, IZEPHFileInfo*, Integer, IZEPHLyrics* Lyrics) override {
    {
      std::lock_guard<std::mutex> lock(LogLock);
      if (FLog) FLog->push_back(FName);
    }
    if (FGate && !FGate->Wait(Owner)) GaveUp = true;
    if (FText.empty() || (Owner && Owner->IsCanceled())) return E_FAIL;
    return Lyrics->LoadFromString(MakePluginString(FText).get(), ZEPH_LYRICS_FORMAT_LRC);
  }
  Integer GetCategory() override { return FCategory; }
  static inline std::mutex LogLock;
  static inline std::atomic<bool> GaveUp{false};

 private:
  char FName;
  Integer FCategory;
  String FText;
  std::vector<char>* FLog;
  TTestGate* FGate;
};

// A program file-information object for FileName with artist and title.
inline IPtr<IZEPHFileInfo> MakeFileInfo(const String& FileName, const String& Artist = String(),
                                        const String& Title = String()) {
  auto* record = Create<TZBLFileInfo>();
  record->SetFileName(FileName);
  record->SetValue(fitArtist, Artist);
  record->SetValue(fitTitle, Title);
  return IPtr<IZEPHFileInfo>(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(record, true)));
}

// Runs the calls workers queued for the main thread until Done or the pool has nothing left.
template <class F>
void PumpUntil(F&& Done) {
  for (int i = 0; i < 100000 && !Done(); ++i) {
    TZCLMainThread::CheckSynchronize();
    std::this_thread::yield();
  }
}

// The core's file manager serves file streams, and the lyrics service is found through it.
class TServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Core = TZEPHCore::Instance();
    void* obj = nullptr;
    if (Core->QueryInterface(IIDOf<IZEPHServiceFileStreaming>(), &obj) == S_OK && obj)
      static_cast<IZEPHServiceFileStreaming*>(obj)->_Release();
    else
      GetFileManager()->RegisterServices(Core);
    Dir = UTF8ToString(TempDir()) + u"/";
  }
  void WriteFile(const String& Name, const std::string& Text) {
    std::ofstream(StringToUTF8(Dir + Name), std::ios::binary) << Text;
  }

  TZEPHCore* Core = nullptr;
  String Dir;
};
