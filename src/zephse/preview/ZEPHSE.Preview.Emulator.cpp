/*
 * Plays the part of the player for a preview: it answers property messages and sends the events
 * that follow a change. CoreMessage takes 0 in the low word of Param1 as a read, while bands and
 * position also accept writes. SetState switches the timer, whose ticks move the position through
 * SetPosition, and refreshes the playing-file record. A position written by message is announced
 * as a property change, one set by SetPosition with two events of its own.
 */
#include "zephse/preview/ZEPHSE.Preview.Emulator.h"

#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/media/ZBL.FileInfo.Formatter.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"

namespace {
constexpr Cardinal kTimerInterval = 1000;
// The player's event for a position it set by itself (a seek of its own, a new track).
constexpr Cardinal kEventPositionSet = 8208;
}  // namespace

TZEPHSEPlayerEmulator::TZEPHSEPlayerEmulator()
    : FTimer(Create<TZCLTimer>(TNotifyEvent{this, &TZEPHSEPlayerEmulator::TimerTick}, kTimerInterval, false, false)) {}

TZEPHSEPlayerEmulator::~TZEPHSEPlayerEmulator() { Free(FTimer); }

void TZEPHSEPlayerEmulator::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  const Integer kind = Param1 & 0xFFFF;
  switch (Message) {
    case ZEPH_PROP_EQ_BAND: {
      // The high word is the band and the low word the kind: 0x00130001 writes band 19. The
      // unsigned shift keeps a set top bit from giving a negative index that would pass the range
      // check.
      const Integer band = static_cast<Integer>(static_cast<Cardinal>(Param1) >> 16);
      // Neither a read nor a write is a caller's mistake: refuse it and change nothing.
      if (band >= BandCount || kind > 1) {
        Result = E_INVALIDARG;
        return;
      }
      if (kind == 0) {
        Result = WriteFloatParam(Param2, FBands[band]);
        return;
      }
      Single value = 0;
      HRESULT read = S_OK;
      if (!TryReadFloatParam(Param2, value, read)) {
        Result = E_INVALIDARG;
        return;
      }
      FBands[band] = value;
      CoreSendMessage(ZEPH_EVENT_PROPERTY_CHANGED, static_cast<Integer>(ZEPH_PROP_EQ_BAND), nullptr);
      Result = S_OK;
      return;
    }
    case ZEPH_PROP_STATE:
      Result = WriteIntParam(Param2, FState);
      return;
    case ZEPH_PROP_POSITION: {
      if (kind == 0) {
        Result = WriteFloatParam(Param2, FPosition);
        return;
      }
      Single value = 0;
      HRESULT read = S_OK;
      const bool ok = TryReadFloatParam(Param2, value, read);
      Result = read;
      if (!ok) return;
      FPosition = value;
      CoreSendMessage(ZEPH_EVENT_PROPERTY_CHANGED, static_cast<Integer>(ZEPH_PROP_POSITION), &FPosition);
      return;
    }
    case ZEPH_PROP_DURATION:
      // The duration is fixed, so any other Param1 is answered with S_OK and changes nothing.
      Result = Param1 == 0 ? WriteFloatParam(Param2, TrackDuration) : S_OK;
      return;
    case ZEPH_PROP_SELECTION:
      if (Param1 != 0) {
        Result = S_OK;
        return;
      }
      // Two floats: each through the guarded writer, so a missing pointer is refused.
      Result = WriteFloatParam(Param2, SelectionStart);
      // The second float lies 4 bytes after the first and is written only if the first one was
      // accepted.
      if (Result == S_OK) Result = WriteFloatParam(static_cast<Byte*>(Param2) + 4, SelectionFinish);
      return;
    default:
      return;
  }
}

void TZEPHSEPlayerEmulator::SetState(Byte State) {
  // Setting the same state again sends no events and does not rewind.
  if (State == FState) return;
  FState = State;
  FTimer->SetEnabled(State == PreviewStatePlaying);
  TZEPHSEProviders::SetCoverShown(State != PreviewStateStopped);
  CoreSendMessage(ZEPH_EVENT_STATE_CHANGED, State, nullptr);
  // The rewind follows the state event, so listeners already know of the stop when the position
  // returns to 0.
  if (State == PreviewStateStopped) SetPosition(0);
  UpdatePlayingFileInfo();
}

void TZEPHSEPlayerEmulator::UpdatePlayingFileInfo() {
  TZSEProviderPlayingFileInfo* provider = PlayingFileInfo();
  if (!provider) return;
  if (FState == PreviewStateStopped) {
    provider->LoadFileInfo(nullptr);
    return;
  }
  TObjectHolder<TZBLFileInfoPreview> record(Create<TZBLFileInfoPreview>());
  provider->LoadFileInfo(record.Get());
}

void TZEPHSEPlayerEmulator::SetPosition(Single Value) {
  FPosition = Value;
  CoreSendMessage(kEventPositionSet, 0, nullptr);
  CoreSendMessage(ZEPH_EVENT_POSITION_CHANGED, 0, nullptr);
}

void TZEPHSEPlayerEmulator::TimerTick(TObject*) {
  // The interval is in milliseconds, so a tick adds 1 second. From 319.5 the sum 320.5 exceeds the
  // track and restarts at 0, while exactly 320 is kept until the next tick.
  Single x = FPosition + static_cast<Single>(FTimer->GetInterval()) / 1000.0f;
  if (x > TrackDuration) x = 0;
  SetPosition(x);
}
