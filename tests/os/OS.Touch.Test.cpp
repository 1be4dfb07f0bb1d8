/*
 * Moves scripted fingers over a window under the virtual clock and checks whether the touches
 * arrive as mouse messages or as a pan. The window may ask for panning when WM_GESTURENOTIFY
 * arrives, and it copies the gestures it is sent into a list that the tests read after the swipe;
 * mouse messages are read from the fixture's log. Both records pile up until a test clears them.
 * The message loop runs until idle after each step of a swipe, so each position is handled at its
 * own clock time.
 */
#include "os/OS.Touch.h"

#include "os/OS.Timers.h"
#include "support/HeadlessFixture.h"

namespace {

struct TGesture {
  DWORD Id;
  DWORD Flags;
  TPoint At;
  UInt64 Arguments;
};

class TouchTest : public THeadlessTest {
 protected:
  // A window that takes the pan bits Want when a finger goes down (none: it never configures).
  HWND Window(DWORD Want) {
    return Create(Bounds(100, 100, 300, 300), WS_POPUP | WS_VISIBLE, 0, nullptr,
                  [this, Want](HWND W, UINT Msg, WPARAM, LPARAM LParam) -> std::optional<LRESULT> {
                    // With Want zero SetGestureConfig is never called, so the window keeps the
                    // default behaviour.
                    if (Msg == WM_GESTURENOTIFY && Want) {
                      GESTURECONFIG config;
                      config.dwID = GID_PAN;
                      config.dwWant = Want;
                      SetGestureConfig(W, 0, 1, &config, sizeof config);
                    }
                    if (Msg == WM_GESTURE) {
                      GESTUREINFO info;
                      EXPECT_TRUE(GetGestureInfo(LParam, info));
                      Gestures.push_back({info.dwID, info.dwFlags, info.ptsLocation, info.ullArguments});
                    }
                    // The handler only watches: even the gesture messages get no result of their
                    // own here.
                    return std::nullopt;
                  });
  }
  // A finger going down at From, moving in Steps equal steps of StepMs each to To, and lifting
  // RestMs later.
  void Swipe(TPoint From, TPoint To, int Steps = 4, UInt64 StepMs = 20, UInt64 RestMs = 0) {
    InputTouch(7, TTouchPhase::Down, From);
    Headless::RunUntilIdle();
    for (int i = 1; i <= Steps; ++i) {
      Headless::Clock()->Advance(StepMs);
      // Each position is worked out from From, multiplying before dividing, so rounding does not
      // add up and the last step lands exactly on To. A move of 10 in 4 steps gives offsets 2, 5,
      // 7, 10.
      InputTouch(7, TTouchPhase::Move, From + TPoint((To.X - From.X) * i / Steps, (To.Y - From.Y) * i / Steps));
      Headless::RunUntilIdle();
    }
    // The finger rests by letting time pass with no further move; with 0 it lifts at the time of
    // the last move.
    Headless::Clock()->Advance(RestMs);
    InputTouch(7, TTouchPhase::Up, To);
    Headless::RunUntilIdle();
  }
  std::vector<DWORD> Ids() const {
    std::vector<DWORD> ids;
    for (const TGesture& g : Gestures) ids.push_back(g.Id);
    return ids;
  }

  std::vector<TGesture> Gestures;
};

TEST_F(TouchTest, TouchesAreTheMouseWhereTheWindowDoesNotPanThatWay) {
  constexpr DWORD vertical = GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY;
  struct TCase {
    DWORD Want;
    TPoint To;  // from (150, 150) in window coordinates
    const char* What;
  } cases[] = {{0, TPoint(150, 250), "a window that never configured"},
               {vertical, TPoint(250, 150), "a sideways drag on a vertical pan"},
               {vertical, TPoint(151, 152), "a tap"}};
  for (const TCase& c : cases) {
    HWND w = Window(c.Want);
    Headless::RunUntilIdle();
    Log.clear();
    Gestures.clear();
    // The window's corner is at (100, 100), so adding that turns window coordinates into the
    // screen coordinates that touches use.
    Swipe(TPoint(250, 250), c.To + TPoint(100, 100));
    EXPECT_TRUE(Gestures.empty()) << c.What;
    auto notify = Find(w, WM_GESTURENOTIFY);
    ASSERT_EQ(notify.size(), 1u) << c.What;
    EXPECT_EQ(GET_X_LPARAM(notify[0].LParam), 250) << c.What;
    EXPECT_EQ(Messages(w, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP})) << c.What;
    auto down = Find(w, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(down[0].LParam), 150) << c.What;  // where the finger went down
    EXPECT_EQ(GET_Y_LPARAM(down[0].LParam), 150) << c.What;
    // A tap's small movement is dropped: the button goes up at 150, not 151, while a drag ends
    // where the finger lifted.
    const bool tap = c.To == TPoint(151, 152);
    EXPECT_EQ(GET_X_LPARAM(Find(w, WM_LBUTTONUP)[0].LParam), tap ? 150 : c.To.X) << c.What;
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) < 0) << c.What;
    DestroyWindow(w);
  }
}

TEST_F(TouchTest, APanRunsFromBeginToEndAlongItsOwnAxis) {
  HWND w = Window(GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY);
  Headless::RunUntilIdle();
  Log.clear();
  Swipe(TPoint(250, 300), TPoint(260, 220));
  EXPECT_TRUE(Messages(w, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE}).empty());
  // The shortest full run is GID_BEGIN, a pan with GF_BEGIN, a pan with GF_END and GID_END; the
  // indexing below relies on it.
  ASSERT_GE(Gestures.size(), 4u);
  EXPECT_EQ(Gestures.front().Id, GID_BEGIN);
  EXPECT_EQ(Gestures[1].Id, GID_PAN);
  EXPECT_EQ(Gestures[1].Flags, GF_BEGIN);
  EXPECT_EQ(Gestures[1].At, TPoint(250, 300));
  EXPECT_EQ(Gestures.back().Id, GID_END);
  const TGesture& last = Gestures[Gestures.size() - 2];
  EXPECT_EQ(last.Id, GID_PAN);
  EXPECT_EQ(last.Flags, GF_END);  // a slow pan without inertia stops where the finger lifts
  EXPECT_EQ(last.At, TPoint(250, 220));  // vertical only: the sideways part stays out
  for (size_t i = 2; i + 1 < Gestures.size(); ++i) EXPECT_EQ(Gestures[i].Id, GID_PAN);
}

TEST_F(TouchTest, AFlungPanGlidesOnSlowingDownAndARestingFingerDoesNot) {
  constexpr DWORD want = GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_INERTIA;
  Window(want);
  Headless::RunUntilIdle();
  // 80 pixels in 40 ms: 2 pixels per millisecond upwards.
  Swipe(TPoint(250, 300), TPoint(250, 220), 4, 10);
  ASSERT_FALSE(Gestures.empty());
  // A copy, not a reference: the glide appends to Gestures, which may move its elements.
  const TGesture lift = Gestures.back();
  EXPECT_EQ(lift.Flags, GF_INERTIA);
  EXPECT_EQ(lift.At, TPoint(250, 220));
  EXPECT_EQ(GET_Y_LPARAM(static_cast<LPARAM>(lift.Arguments)), -200);  // pixels per 100 ms
  Headless::Advance(5000);
  ASSERT_EQ(Gestures.back().Id, GID_END);
  const TGesture& end = Gestures[Gestures.size() - 2];
  EXPECT_EQ(end.Flags, GF_INERTIA | GF_END);
  // About speed times the time constant further, in steps that shrink.
  EXPECT_LT(end.At.Y, 220 - 500);
  // The glide covers between 500 and 800 pixels; at 2 pixels per millisecond that means a time
  // constant between 250 and 400 ms.
  EXPECT_GT(end.At.Y, 220 - 800);
  int previous = 1 << 30;
  TPoint at = lift.At;
  for (size_t i = 0; i < Gestures.size(); ++i) {
    if (Gestures[i].Id != GID_PAN || !(Gestures[i].Flags & GF_INERTIA) || Gestures[i].At == lift.At) continue;
    const int step = at.Y - Gestures[i].At.Y;
    // Positions are whole pixels, so rounding may make a step one pixel longer than the one
    // before.
    EXPECT_LE(step, previous + 1);
    previous = step;
    at = Gestures[i].At;
  }

  Gestures.clear();
  // The same swipe, but the finger rests 300 ms before lifting, so the pan ends at once without
  // inertia.
  Swipe(TPoint(250, 300), TPoint(250, 220), 4, 10, 300);
  ASSERT_GE(Gestures.size(), 2u);
  EXPECT_EQ(Gestures[Gestures.size() - 2].Flags, GF_END);
  Headless::Advance(1000);
  EXPECT_EQ(Gestures.back().Id, GID_END);
  EXPECT_EQ(Gestures[Gestures.size() - 2].Flags, GF_END);
}

TEST_F(TouchTest, ANewTouchEndsAGlideAndOtherFingersAreIgnored) {
  Window(GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_INERTIA);
  Headless::RunUntilIdle();
  Swipe(TPoint(250, 300), TPoint(250, 220), 4, 10);
  Headless::Advance(50);
  InputTouch(8, TTouchPhase::Down, TPoint(200, 200));
  Headless::RunUntilIdle();
  ASSERT_EQ(Gestures.back().Id, GID_END);
  // The glide has ended by now, so a later change in the count would mean that it went on or that
  // another finger was heard.
  const size_t count = Gestures.size();
  Headless::Advance(1000);
  EXPECT_EQ(Gestures.size(), count);
  // Finger 8 is followed now; finger 9 changes nothing.
  InputTouch(9, TTouchPhase::Down, TPoint(220, 200));
  InputTouch(9, TTouchPhase::Move, TPoint(220, 100));
  Headless::RunUntilIdle();
  EXPECT_EQ(Gestures.size(), count);
  InputTouch(8, TTouchPhase::Move, TPoint(200, 150));
  InputTouch(8, TTouchPhase::Up, TPoint(200, 150));
  Headless::RunUntilIdle();
  EXPECT_EQ(Gestures.back().Id, GID_END);
  // The last entry was already GID_END before finger 8 moved; only the larger count shows that it
  // made a pan of its own.
  EXPECT_GT(Gestures.size(), count);
}

}  // namespace
