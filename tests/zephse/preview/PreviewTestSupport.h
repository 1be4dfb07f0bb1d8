#pragma once
// What the preview tests share: the preview runtime installed once for the program (as the main
// window does), a hook that records the player's events, and a fixture that starts every test with
// the emulated player stopped at 0. Timers run on the headless backend's manual clock
// (Headless::Advance).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zephse/preview/ZEPHSE.Preview.Emulator.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"

// Records the player's state and position events as "message:param1" (other units' events, such
// as the playing file's, are left out).
class TEventRecorder : public TInterfacedObject, public IZEPHMessageHook {
  ZCL_CLASS(TEventRecorder, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMessageHook)
 public:
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT&) override {
    if (Message != 8198 && Message != 8199 && Message != 8208 && Message != 8213) return;
    Log.push_back(std::to_string(Message) + ":" + std::to_string(Param1));
    Pointers.push_back(Param2);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> log;
    log.swap(Log);
    Pointers.clear();
    return log;
  }
  std::vector<std::string> Log;
  std::vector<void*> Pointers;
};

class TPreviewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TZEPHSEProviders::CreateEmulators();
    TZEPHSEProviders::SetPlayerState(PreviewStateStopped);
    Single zero = 0;
    CoreSendMessage(ZEPH_PROP_POSITION, 1, &zero);
    Recorder = IPtr<TEventRecorder>(Create<TEventRecorder>());
    TZEPHCore::Instance()->GetDispatcher()->Hook(Recorder.get());
  }
  void TearDown() override {
    TZEPHCore::Instance()->GetDispatcher()->Unhook(Recorder.get());
    TZEPHSEProviders::SetPlayerState(PreviewStateStopped);
  }

  static IZEPHSEPlayerEmulator* Emulator() { return TZEPHSEProviders::PlayerEmulator(); }
  static Single ReadFloat(Cardinal Property, Integer Param1 = 0) {
    Single value = -1;
    EXPECT_EQ(CoreSendMessage(Property, Param1, &value), S_OK);
    return value;
  }

  IPtr<TEventRecorder> Recorder;
};
