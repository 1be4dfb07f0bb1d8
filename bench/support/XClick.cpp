/*
 * Injects pointer events into an X server over a separate connection and polls a screen area until
 * its pixels differ, which gives the time from click to visible repaint. Open must succeed before
 * the other calls, since they use the display it stores. RunClickToRepaint moves the pointer, lets
 * the toolkit settle, grabs a reference image, clicks, then alternates Pump and Grab until the two
 * images differ.
 */
#include "support/XClick.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <chrono>

namespace {
Display* Dpy(void* P) { return static_cast<Display*>(P); }
}  // namespace

bool TXClick::Open(const std::string& Name, std::string& Error) {
  FDisplay = XOpenDisplay(Name.c_str());
  if (!FDisplay) {
    Error = "cannot open X display " + Name;
    return false;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  // On failure the display stays open and the destructor closes it.
  if (!XTestQueryExtension(Dpy(FDisplay), &event, &error, &major, &minor)) {
    Error = "the X server has no XTest extension";
    return false;
  }
  return true;
}

TXClick::~TXClick() {
  if (FDisplay) XCloseDisplay(Dpy(FDisplay));
}

void TXClick::MovePointer(int X, int Y) {
  XTestFakeMotionEvent(Dpy(FDisplay), -1, X, Y, CurrentTime);
  // Waits until the server has processed the motion, so a later click lands at the new position.
  XSync(Dpy(FDisplay), False);
}

void TXClick::Click() {
  XTestFakeButtonEvent(Dpy(FDisplay), 1, True, CurrentTime);
  XTestFakeButtonEvent(Dpy(FDisplay), 1, False, CurrentTime);
  // Sends the events without waiting for a reply, so the caller can start pumping at once.
  XFlush(Dpy(FDisplay));
}

bool TXClick::Grab(int X, int Y, int Width, int Height, std::vector<uint32_t>& Pixels) {
  Display* d = Dpy(FDisplay);
  XImage* image = XGetImage(d, DefaultRootWindow(d), X, Y, Width, Height, AllPlanes, ZPixmap);
  if (!image) return false;
  Pixels.resize(static_cast<size_t>(Width) * Height);
  // Read in place where the server's format allows: the probe runs between the toolkit's pumps,
  // and its own time should be small beside theirs (a pixel at a time costs tens of microseconds).
  if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && std::endian::native == std::endian::little) {
    for (int y = 0; y < Height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
      // The mask drops the unused top byte, which could otherwise differ between two grabs of the
      // same picture. Rows are stepped by bytes_per_line because they may be padded.
      for (int x = 0; x < Width; ++x) Pixels[static_cast<size_t>(y) * Width + x] = row[x] & 0xFFFFFF;
    }
  } else {
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) Pixels[static_cast<size_t>(y) * Width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
  }
  XDestroyImage(image);
  return true;
}

void RunClickToRepaint(benchmark::State& State, TXClick& X, const TXClickTarget (&Targets)[2],
                       const std::function<void()>& Pump) {
  using Clock = std::chrono::steady_clock;
  std::vector<uint32_t> before, now;
  auto settle = [&] {
    for (int i = 0; i < 20; ++i) Pump();
  };
  // Select the second target first, so that every timed click changes the selection.
  X.MovePointer(Targets[1].X, Targets[1].Y);
  X.Click();
  settle();
  size_t next = 0;
  for (auto _ : State) {
    const TXClickTarget& t = Targets[next];
    // Alternates 0, 1, 0, and so on; the first timed click hits target 0 because target 1 was
    // selected above.
    next ^= 1;
    // Outside the time: the pointer onto the target (hover repaints settle) and the area before.
    X.MovePointer(t.X, t.Y);
    settle();
    if (!X.Grab(t.ProbeX, t.ProbeY, t.ProbeWidth, t.ProbeHeight, before)) {
      State.SkipWithError("GetImage failed");
      break;
    }
    const Clock::time_point start = Clock::now();
    X.Click();
    bool changed = false;
    while (Clock::now() - start < std::chrono::seconds(2)) {
      Pump();
      // A failed grab counts as no change and is retried until the time limit.
      if (X.Grab(t.ProbeX, t.ProbeY, t.ProbeWidth, t.ProbeHeight, now) && now != before) {
        changed = true;
        break;
      }
    }
    const Clock::time_point end = Clock::now();
    if (!changed) {
      State.SkipWithError("the click did not repaint the clicked item within two seconds");
      break;
    }
    // Takes effect only if the benchmark is registered with UseManualTime.
    State.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
