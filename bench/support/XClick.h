#pragma once
// The benchmark's own connection to an X server: clicks injected through XTest and a small area
// of the screen read back, to time a click until its repaint has reached the server. Xlib stays
// in the source file, its macros clash with the window layer's names.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TXClickTarget {
  int X = 0, Y = 0;                     // where to click, screen pixels
  int ProbeX = 0, ProbeY = 0;           // the screen area the selection repaints
  int ProbeWidth = 0, ProbeHeight = 0;  // (the target and its frame)
};

class TXClick {
 public:
  // Opens the connection; false, with the reason in Error, without the server or XTest.
  bool Open(const std::string& Display, std::string& Error);
  ~TXClick();
  TXClick() = default;
  TXClick(const TXClick&) = delete;
  TXClick& operator=(const TXClick&) = delete;

  void MovePointer(int X, int Y);
  // A left click (press and release) at the pointer, sent at once.
  void Click();
  // The pixels of a screen area (one GetImage round trip).
  bool Grab(int X, int Y, int Width, int Height, std::vector<uint32_t>& Pixels);

 private:
  void* FDisplay = nullptr;
};

// Times clicks that alternate between the two targets, from the injected click until the
// clicked target's area on the server shows other pixels than before, as manual time. Pump runs
// the toolkit's event loop once (it must not block). A click that repaints nothing within two
// seconds ends the benchmark with an error.
void RunClickToRepaint(benchmark::State& State, TXClick& X, const TXClickTarget (&Targets)[2],
                       const std::function<void()>& Pump);
