#pragma once
// The emulated player of the live preview: a player state, a position on a fixed 320-second
// track and 20 equalizer bands, answered over the player's property messages and announced with
// the player's events, so that a skin's providers and controls react as in the player.

#include "rtl/RTL.Interfaces.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"

// Player states.
constexpr Byte PreviewStateStopped = 0;
constexpr Byte PreviewStatePaused = 1;
constexpr Byte PreviewStatePlaying = 2;

struct IZEPHSEPlayerEmulator : virtual IInterface {
  RTL_INTERFACE(IZEPHSEPlayerEmulator, IInterface, "{778EA83F-76A7-434A-937D-80EDEB5E3C98}")
  virtual Byte GetState() = 0;
  virtual void SetState(Byte State) = 0;
  // While not stopped the playing-file provider gets a fresh demonstration record; stopped, none.
  virtual void UpdatePlayingFileInfo() = 0;
};

class TZEPHSEPlayerEmulator : public TInterfacedObject, public IZEPHMessageHook, public IZEPHSEPlayerEmulator {
  ZCL_CLASS(TZEPHSEPlayerEmulator, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMessageHook, IZEPHSEPlayerEmulator)
 public:
  static constexpr Integer BandCount = 20;
  static constexpr Single TrackDuration = 320.0f;
  static constexpr Single SelectionStart = 64.0f;
  static constexpr Single SelectionFinish = 96.0f;

  TZEPHSEPlayerEmulator();
  ~TZEPHSEPlayerEmulator() override;

  // IZEPHMessageHook: properties 4111 to 4114 and 4133; everything else is left untouched.
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
  // IZEPHSEPlayerEmulator
  Byte GetState() override { return FState; }
  void SetState(Byte State) override;
  void UpdatePlayingFileInfo() override;

  Single GetPosition() const { return FPosition; }
  Single GetBand(Integer Index) const { return FBands[Index]; }
  // Runs (1 s a tick) exactly while playing.
  TZCLTimer* GetTimer() const { return FTimer; }

 private:
  // Stores the position and sends 8208 and 8213, as the player does when it moves by itself.
  void SetPosition(Single Value);
  void TimerTick(TObject*);

  Single FBands[BandCount] = {};
  Single FPosition = 0;
  Byte FState = PreviewStateStopped;
  TZCLTimer* FTimer;  // owned
};
