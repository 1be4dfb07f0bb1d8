#pragma once
// A manual clock for the life of a test fixture: installed when it is made, and the clock it
// replaced (the test program's own manual clock, say) given back when it goes, so that the timers
// of later tests keep running on the clock they were made for.

#include "os/OS.Timers.h"

class TManualClockScope : public TManualClock {
 public:
  explicit TManualClockScope(UInt64 StartMs = 1000) : TManualClock(StartMs), FPrevious(&GetClock()) { SetClock(this); }
  ~TManualClockScope() override { SetClock(FPrevious); }
  TManualClockScope(const TManualClockScope&) = delete;
  TManualClockScope& operator=(const TManualClockScope&) = delete;

 private:
  TClock* FPrevious;
};
