/*
 * Drives the window layer with synthetic mouse, wheel and key events and checks which window hears
 * which message, with what parameters. The tests create windows, feed events through Headless,
 * call RunUntilIdle to have them dispatched, and then read the recorded messages: Find gives the
 * records of one message with their parameters, Messages an ordered list of message numbers. A
 * null window makes both look across windows. The log also holds what creating and focusing
 * windows caused, so many tests clear it after their set-up. Focus, capture, activation, key state
 * and cursor are checked beside the log, since they outlive a single message.
 */
#include "os/OS.Input.h"

#include "os/OS.Timers.h"
#include "support/HeadlessFixture.h"

namespace {

class InputTest : public THeadlessTest {};

// Builds the reply of a window's message handler: Result for the one message Wanted, an empty
// optional for others. Empty leaves the message to the usual handling, so a window can override a
// single answer and behave normally otherwise.
std::optional<LRESULT> Answer(UINT Wanted, LRESULT Result, UINT Msg) {
  if (Msg == Wanted) return Result;
  return std::nullopt;
}

TEST_F(InputTest, MouseMessagesCarryClientCoordinatesAndButtonFlags) {
  HWND parent = Create(Bounds(100, 100, 300, 200));
  HWND child = Create(Bounds(10, 20, 100, 50), WS_CHILD | WS_VISIBLE, 0, parent);
  Headless::RunUntilIdle();
  Log.clear();
  // The child starts at screen (100 + 10, 100 + 20) = (110, 120). The press at (115, 125)
  // therefore reads as (5, 5) in its client coordinates, and the move to x 120 reads as 10.
  Headless::MouseDown(TPoint(115, 125));
  Headless::MouseMove(TPoint(120, 130));
  Headless::RunUntilIdle();
  auto down = Find(child, WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(down[0].LParam), 5);
  EXPECT_EQ(GET_Y_LPARAM(down[0].LParam), 5);
  EXPECT_EQ(down[0].WParam & MK_LBUTTON, MK_LBUTTON);
  auto move = Find(child, WM_MOUSEMOVE);
  ASSERT_FALSE(move.empty());
  EXPECT_EQ(GET_X_LPARAM(move.back().LParam), 10);
  // The held flag is the sign bit of GetKeyState's result, so a negative value means down. Buttons
  // are read through the same call as keys.
  EXPECT_TRUE(GetKeyState(VK_LBUTTON) < 0);
  Headless::MouseUp(TPoint(120, 130));
  Headless::RunUntilIdle();
  EXPECT_FALSE(GetKeyState(VK_LBUTTON) < 0);
  // WM_SETCURSOR came first with HTCLIENT and the message number.
  auto setCursor = Find(child, WM_SETCURSOR);
  ASSERT_FALSE(setCursor.empty());
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(setCursor[0].LParam)), HTCLIENT);
}

TEST_F(InputTest, CaptureRoutesMouseMessagesAndAnnouncesItsLoss) {
  HWND a = Create(Bounds(0, 0, 100, 100));
  HWND b = Create(Bounds(200, 0, 100, 100));
  Headless::RunUntilIdle();
  // The capture goes to a although the cursor will be over b, so position alone would give the
  // wrong receiver.
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  Log.clear();
  Headless::MouseMove(TPoint(250, 10));
  Headless::Click(TPoint(250, 10));
  Headless::RunUntilIdle();
  EXPECT_EQ(Messages(b, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}).size(), 0u);
  EXPECT_EQ(Messages(a, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(GET_X_LPARAM(Find(a, WM_LBUTTONDOWN)[0].LParam), 250);  // client coordinates of the capture window

  SetCapture(b);
  // The old holder is told during SetCapture and ReleaseCapture, so the log can be read without
  // RunUntilIdle. LParam names the window that takes over: b here, null after the release.
  auto changed = Find(a, WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].LParam, reinterpret_cast<LPARAM>(b));
  ReleaseCapture();
  changed = Find(b, WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].LParam, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, HitTestTransparentPassesTheClickBelow) {
  HWND below = Create(Bounds(0, 0, 200, 200));
  // This popup covers (50, 50) to (150, 150) and lies above the first window. HTTRANSPARENT tells
  // the hit test to go on to what is beneath.
  HWND above = Create(Bounds(50, 50, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr,
                      [](HWND, UINT m, WPARAM, LPARAM) { return Answer(WM_NCHITTEST, HTTRANSPARENT, m); });
  HWND child = Create(Bounds(0, 0, 50, 50), WS_CHILD | WS_VISIBLE, 0, below,
                      [](HWND, UINT m, WPARAM, LPARAM) { return Answer(WM_NCHITTEST, HTTRANSPARENT, m); });
  Headless::RunUntilIdle();
  EXPECT_EQ(WindowFromPoint(TPoint(60, 60)), below);
  EXPECT_EQ(WindowFromPoint(TPoint(10, 10)), below);  // the transparent child gives it to its parent
  Log.clear();
  Headless::Click(TPoint(60, 60));
  // The two clicks lie 50 pixels apart on each axis, so the second cannot count as a double click
  // and both arrive as WM_LBUTTONDOWN.
  Headless::Click(TPoint(10, 10));
  Headless::RunUntilIdle();
  EXPECT_EQ(Find(below, WM_LBUTTONDOWN).size(), 2u);
  EXPECT_TRUE(Find(above, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Find(child, WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, ClickThroughLayeredTransparentWindowsAndDisabledWindows) {
  HWND below = Create(Bounds(0, 0, 200, 200));
  // The popup lies over (10, 10), yet the two extended styles together take it out of the hit test
  // without any answer from its procedure.
  Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TRANSPARENT);
  HWND disabledChild = Create(Bounds(150, 150, 40, 40), WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, below);
  Headless::RunUntilIdle();
  EXPECT_EQ(WindowFromPoint(TPoint(10, 10)), below);
  Log.clear();
  // (160, 160) is inside the disabled child, which spans (150, 150) to (190, 190). The click is
  // not lost: it goes to the enabled parent.
  Headless::Click(TPoint(160, 160));
  Headless::RunUntilIdle();
  EXPECT_TRUE(Find(disabledChild, WM_LBUTTONDOWN).empty());
  EXPECT_EQ(Find(below, WM_LBUTTONDOWN).size(), 1u);
  // A disabled top-level window gets no input at all.
  EnableWindow(below, 0);
  Log.clear();
  Headless::Click(TPoint(20, 20));
  Headless::KeyPress('A');
  Headless::RunUntilIdle();
  EXPECT_TRUE(Messages(below, {WM_LBUTTONDOWN, WM_KEYDOWN, WM_CHAR}).empty());
}

TEST_F(InputTest, NoActivatePopupTakesNeitherActivationNorFocus) {
  struct TCase {
    const char* Name;
    DWORD ExStyle;
    // When set, the popup refuses activation by its answer to WM_MOUSEACTIVATE; otherwise the
    // extended style alone has to prevent it.
    bool AnswerNoActivate;
  };
  for (const TCase& c : {TCase{"WS_EX_NOACTIVATE", WS_EX_NOACTIVATE | WS_EX_TOPMOST, false},
                         TCase{"MA_NOACTIVATE", WS_EX_TOPMOST, true}}) {
    SCOPED_TRACE(c.Name);
    HWND main = Create(Bounds(0, 0, 400, 300));
    SetFocus(main);
    ASSERT_EQ(GetActiveWindow(), main);
    ASSERT_EQ(GetFocus(), main);
    // Created without WS_VISIBLE, because the showing must go through SW_SHOWNOACTIVATE: an owned
    // popup that is created visible becomes active. The handler refers to the loop's c, which
    // holds because the popup is destroyed before the case ends.
    HWND popup = Create(Bounds(50, 50, 100, 100), WS_POPUP, c.ExStyle, main,
                        [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                          if (c.AnswerNoActivate) return Answer(WM_MOUSEACTIVATE, MA_NOACTIVATE, m);
                          return std::nullopt;
                        });
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetTopWindow(nullptr), popup);
    Log.clear();
    Headless::Click(TPoint(60, 60));
    Headless::RunUntilIdle();
    EXPECT_EQ(Find(popup, WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    // The end state alone would miss a focus that left and came back, so no window may have heard
    // of any change during the click.
    EXPECT_TRUE(Messages(nullptr, {WM_KILLFOCUS, WM_SETFOCUS, WM_ACTIVATE, WM_NCACTIVATE}).empty());
    // Also clears the screen for the next case, which puts its windows at the same place.
    DestroyWindow(main);  // and the owned popup
    EXPECT_FALSE(IsWindow(popup));
  }
}

TEST_F(InputTest, ClickActivatesAnInactiveWindowAndFocusFollows) {
  HWND a = Create(Bounds(0, 0, 100, 100));
  HWND b = Create(Bounds(200, 0, 100, 100));
  // Makes b active explicitly, so that the click at (10, 10) is sure to meet an inactive window.
  SetActiveWindow(b);
  ASSERT_EQ(GetActiveWindow(), b);
  Log.clear();
  Headless::Click(TPoint(10, 10));
  Headless::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  auto activate = Find(a, WM_ACTIVATE);
  ASSERT_EQ(activate.size(), 1u);
  // The low word tells how the activation came about: by click, not by a call. LParam names the
  // window that lost it.
  EXPECT_EQ(LOWORD(activate[0].WParam), WA_CLICKACTIVE);
  EXPECT_EQ(activate[0].LParam, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(Find(b, WM_KILLFOCUS).size(), 1u);
  // Activation order: the old window hears first.
  EXPECT_EQ(Messages(nullptr, {WM_ACTIVATE}), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATE}));
  // Of the two WM_ACTIVATE messages, one belongs to each window; the first record must be that of
  // b, which is being deactivated.
  EXPECT_EQ(Find(nullptr, WM_ACTIVATE)[0].Window, b);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskAndWithinTimeAndDistance) {
  constexpr UINT D = WM_LBUTTONDOWN, DD = WM_LBUTTONDBLCLK;
  struct TCase {
    const char* Name;
    const Char* Class;
    // Time on the test clock. The limit is inclusive: 500 still makes a double click, 501 does
    // not.
    UInt64 Pause;  // before the second click
    // Horizontal distance from x 510: 2 pixels still pair with the first click, 3 do not.
    int Shift;     // of the second and third click
    std::vector<UINT> Expected;
  };
  // Three clicks: a double click is never followed by another one.
  for (const TCase& c : {TCase{"double-click class", DblClkClass, 0, 0, {D, DD, D}},
                         TCase{"plain class", PlainClass, 0, 0, {D, D, D}},
                         TCase{"too slow", DblClkClass, 501, 0, {D, D, DD}},
                         TCase{"just in time", DblClkClass, 500, 0, {D, DD, D}},
                         TCase{"too far", DblClkClass, 0, 3, {D, D, DD}},
                         TCase{"close enough", DblClkClass, 0, 2, {D, DD, D}}}) {
    SCOPED_TRACE(c.Name);
    HWND h = Create(Bounds(500, 500, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr, nullptr, c.Class);
    Headless::Click(TPoint(510, 510));
    Headless::RunUntilIdle();
    // The pause is made by moving the test clock, so nothing sleeps. It must follow RunUntilIdle,
    // so that the first click is handled at the earlier time.
    Headless::Clock()->Advance(c.Pause);
    Headless::Click(TPoint(510 + c.Shift, 510));
    Headless::Click(TPoint(510 + c.Shift, 510));
    Headless::RunUntilIdle();
    EXPECT_EQ(Messages(h, {D, DD}), c.Expected);
    DestroyWindow(h);
    Log.clear();
    // Moves well beyond the limit of 500, so that the first click of the next case cannot pair
    // with the last one of this case, which fell at nearly the same spot.
    Headless::Clock()->Advance(1000);
  }
}

TEST_F(InputTest, WheelCarriesNotchesAndScreenPoint) {
  HWND h = Create(Bounds(100, 100, 100, 100));
  // The amount counts notches and one notch is a delta of 120, so -2 arrives as -240. The further
  // argument of the next call turns it into a horizontal wheel message.
  Headless::Wheel(TPoint(150, 160), -2);
  Headless::Wheel(TPoint(150, 160), 1, true);
  Headless::RunUntilIdle();
  auto v = Find(h, WM_MOUSEWHEEL);
  auto hz = Find(h, WM_MOUSEHWHEEL);
  ASSERT_EQ(v.size(), 1u);
  ASSERT_EQ(hz.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(v[0].WParam), -240);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(hz[0].WParam), 120);
  // Wheel messages carry screen coordinates, unlike button messages: in client coordinates of this
  // window the point would be (50, 60).
  EXPECT_EQ(GET_X_LPARAM(v[0].LParam), 150);
  EXPECT_EQ(GET_Y_LPARAM(v[0].LParam), 160);
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndTranslateToCharacters) {
  HWND h = Create(Bounds(0, 0, 100, 100));
  HWND edit = Create(Bounds(0, 0, 50, 20), WS_CHILD | WS_VISIBLE, 0, h);
  SetFocus(edit);
  Log.clear();
  // Three cases in one run: Shift+A gives a capital, B alone a small letter though its key code is
  // the capital, and Alt+F takes the system-key route.
  Headless::KeyDown(VK_SHIFT);
  Headless::KeyPress('A');
  Headless::KeyUp(VK_SHIFT);
  Headless::KeyPress('B');
  Headless::KeyDown(VK_MENU);
  Headless::KeyPress('F');
  Headless::KeyUp(VK_MENU);
  Headless::RunUntilIdle();
  std::u16string chars;
  // WParam holds one UTF-16 unit. The F typed with Alt arrives as WM_SYSCHAR and so stays out of
  // this string.
  for (const auto& m : Find(edit, WM_CHAR)) chars += static_cast<Char>(m.WParam);
  EXPECT_EQ(chars, u"Ab");
  auto sysKeys = Find(edit, WM_SYSKEYDOWN);
  ASSERT_EQ(sysKeys.size(), 2u);  // Alt itself and Alt+F
  EXPECT_EQ(sysKeys[1].WParam, WPARAM('F'));
  EXPECT_EQ(Find(edit, WM_SYSCHAR).size(), 1u);
  // Alt+F asks the top-level window for its menu with the character.
  auto keyMenu = Find(h, WM_SYSCOMMAND);
  ASSERT_EQ(keyMenu.size(), 1u);
  // The low four bits of a WM_SYSCOMMAND parameter are reserved for the system, so they are masked
  // off before comparing.
  EXPECT_EQ(keyMenu[0].WParam & 0xFFF0, SC_KEYMENU);
  // A small f, since Shift was released before Alt+F was pressed.
  EXPECT_EQ(keyMenu[0].LParam, LPARAM(u'f'));
  EXPECT_FALSE(GetKeyState(VK_MENU) < 0);
}

// Ctrl+Enter closes the window on the press: the releases find no window, yet Ctrl and Enter
// must not read as held afterwards.
TEST_F(InputTest, KeysReleasedAfterTheirWindowWentAreUpAgain) {
  HWND h = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr,
                  [](HWND Window, UINT Msg, WPARAM WParam, LPARAM) -> std::optional<LRESULT> {
                    // Ctrl's press has been handled before Enter's, so its state can be read while
                    // Enter is being processed.
                    if (Msg == WM_KEYDOWN && WParam == VK_RETURN && GetKeyState(VK_CONTROL) < 0) {
                      // The window goes away inside its own procedure. Returning 0 ends the
                      // handling here, so the press is not passed on with a handle that is no
                      // longer valid.
                      DestroyWindow(Window);
                      return 0;
                    }
                    return std::nullopt;
                  });
  SetActiveWindow(h);
  SetFocus(h);
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyDown(VK_RETURN);
  Headless::RunUntilIdle();
  ASSERT_FALSE(IsWindow(h));
  Headless::KeyUp(VK_RETURN);
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);
  EXPECT_FALSE(GetKeyState(VK_RETURN) < 0);
  Byte state[256] = {};
  // One byte per virtual key, with 0x80 as the held flag. The whole table is read as well, since
  // it must agree with GetKeyState.
  ASSERT_TRUE(GetKeyboardState(state));
  EXPECT_FALSE(state[VK_CONTROL] & 0x80);
}

TEST_F(InputTest, KeyboardAndMouseHooksMayDiscardInput) {
  // Static because the hooks are lambdas turned into plain function pointers, which cannot
  // capture. The reset on the next line makes a repeated run in one process count from zero.
  static int keys, mice;
  keys = mice = 0;
  // A nonzero result discards the key. The top bit of the hook's LParam is set for a release, so
  // Alt's press passes and its release is taken. The comma counts the call before the decision is
  // made, so discarded keys are counted too.
  HHOOK kh = SetWindowsHookEx(
      WH_KEYBOARD,
      [](int, WPARAM vk, LPARAM lParam) -> LRESULT {
        // Escape both ways, and Alt's release only.
        return ++keys, vk == VK_ESCAPE || (vk == VK_MENU && (static_cast<uint64_t>(lParam) & 0x80000000u)) ? 1 : 0;
      },
      nullptr, GetUiThreadId());
  // For mouse hooks WParam is the message number. The right press is discarded while its release
  // goes through, which the log must show further down.
  HHOOK mh = SetWindowsHookEx(
      WH_MOUSE, [](int, WPARAM msg, LPARAM) -> LRESULT { return ++mice, msg == WM_RBUTTONDOWN ? 1 : 0; }, nullptr,
      GetUiThreadId());
  HWND h = Create(Bounds(0, 0, 100, 100));
  SetFocus(h);
  Log.clear();
  Headless::KeyPress(VK_ESCAPE);
  Headless::KeyPress(VK_RETURN);
  Headless::KeyPress(VK_MENU);
  Headless::Click(TPoint(5, 5), TMouseButton::Right);
  Headless::RunUntilIdle();
  // Both hooks belong to the UI thread and not to the window, so left in place they would go on
  // filtering input in later tests.
  UnhookWindowsHookEx(kh);
  UnhookWindowsHookEx(mh);
  // Three keys, each with a press and a release, make six calls.
  EXPECT_EQ(keys, 6);
  // A key released where a hook took the release is not held any more.
  EXPECT_FALSE(GetKeyState(VK_MENU) < 0);
  // A lower bound: press and release are certain, and mouse moves may be counted as well.
  EXPECT_GE(mice, 2);
  // Return is the one key left here: Escape was discarded and Alt's press comes as WM_SYSKEYDOWN.
  EXPECT_EQ(Messages(h, {WM_KEYDOWN}), (std::vector<UINT>{WM_KEYDOWN}));
  EXPECT_EQ(Find(h, WM_KEYDOWN)[0].WParam, WPARAM(VK_RETURN));
  EXPECT_TRUE(Find(h, WM_RBUTTONDOWN).empty());
  EXPECT_EQ(Find(h, WM_RBUTTONUP).size(), 1u);
}

// The default handling of a right release asks for a context menu at the screen point; a child
// that does not answer passes the request to its parent, naming itself.
TEST_F(InputTest, ARightReleaseAsksForTheContextMenuUpTheParentChain) {
  HWND parent = Create(Bounds(100, 100, 300, 200));
  HWND child = Create(Bounds(10, 20, 100, 50), WS_CHILD | WS_VISIBLE, 0, parent);
  Headless::RunUntilIdle();
  Log.clear();
  Headless::MouseDown(TPoint(115, 125), TMouseButton::Right);
  Headless::RunUntilIdle();
  // The press alone must not ask for a menu; the request belongs to the release.
  EXPECT_TRUE(Find(child, WM_CONTEXTMENU).empty());
  Headless::MouseUp(TPoint(115, 125), TMouseButton::Right);
  Headless::RunUntilIdle();
  for (HWND window : {child, parent}) {
    auto menu = Find(window, WM_CONTEXTMENU);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].WParam, reinterpret_cast<WPARAM>(child));
    // The screen point itself, where the button message carries (5, 5) in the child's client
    // coordinates.
    EXPECT_EQ(TPoint(GET_X_LPARAM(menu[0].LParam), GET_Y_LPARAM(menu[0].LParam)), TPoint(115, 125));
  }
  // The request grows out of the default handling of the release, so it must be logged after it.
  EXPECT_EQ(Messages(child, {WM_RBUTTONUP, WM_CONTEXTMENU}), (std::vector<UINT>{WM_RBUTTONUP, WM_CONTEXTMENU}));
}

// From the keyboard, Shift+F10 and the menu key ask for the context menu at (-1,-1) up the same
// chain; Shift+F10 does not open the menu bar, F10 alone still does.
TEST_F(InputTest, ShiftF10AndTheMenuKeyAskForTheContextMenu) {
  HWND parent = Create(Bounds(100, 100, 300, 200));
  HWND child = Create(Bounds(10, 20, 100, 50), WS_CHILD | WS_VISIBLE, 0, parent);
  SetFocus(child);
  Headless::RunUntilIdle();
  Log.clear();
  Headless::KeyDown(VK_SHIFT);
  Headless::KeyPress(VK_F10);
  Headless::KeyUp(VK_SHIFT);
  Headless::KeyPress(VK_APPS);
  Headless::RunUntilIdle();
  for (HWND window : {child, parent}) {
    auto menu = Find(window, WM_CONTEXTMENU);
    // Two requests per window: one from Shift+F10, one from the menu key.
    ASSERT_EQ(menu.size(), 2u);
    for (const auto& m : menu) {
      EXPECT_EQ(m.WParam, reinterpret_cast<WPARAM>(child));
      // The macros sign-extend each 16-bit half, so the coordinates come back as -1 and not as
      // 65535.
      EXPECT_EQ(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)), TPoint(-1, -1));
    }
  }
  // Must be checked before the plain F10 below, which adds the one menu request that is expected.
  EXPECT_TRUE(Find(parent, WM_SYSCOMMAND).empty());
  Headless::KeyPress(VK_F10);
  Headless::RunUntilIdle();
  ASSERT_EQ(Find(parent, WM_SYSCOMMAND).size(), 1u);
  EXPECT_EQ(Find(parent, WM_SYSCOMMAND)[0].WParam & 0xFFF0, SC_KEYMENU);
  EXPECT_EQ(Find(child, WM_CONTEXTMENU).size(), 2u);
}

TEST_F(InputTest, MouseLeaveIsPostedOnceWhenTheCursorLeaves) {
  HWND a = Create(Bounds(0, 0, 100, 100));
  HWND b = Create(Bounds(100, 0, 100, 100));
  // The cursor has to be inside a before tracking starts, or the leave would come at once, as the
  // last part of this test shows.
  Headless::MouseMove(TPoint(50, 50));
  Headless::RunUntilIdle();
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = a;
  ASSERT_TRUE(TrackMouseEvent(tme));
  Headless::MouseMove(TPoint(60, 50));
  Headless::RunUntilIdle();
  EXPECT_TRUE(Find(a, WM_MOUSELEAVE).empty());
  // Out to b, back into a, and out again. A tracking request serves for one leave, so the second
  // departure posts nothing and the count stays at one.
  Headless::MouseMove(TPoint(150, 50));
  Headless::MouseMove(TPoint(10, 50));
  Headless::RunUntilIdle();
  Headless::MouseMove(TPoint(150, 50));
  Headless::RunUntilIdle();
  EXPECT_EQ(Find(a, WM_MOUSELEAVE).size(), 1u);
  EXPECT_TRUE(Find(b, WM_MOUSELEAVE).empty());
  // Tracking a window the cursor is not over gives the leave at once.
  tme.hwndTrack = a;
  TrackMouseEvent(tme);
  Headless::RunUntilIdle();
  EXPECT_EQ(Find(a, WM_MOUSELEAVE).size(), 2u);
}

TEST_F(InputTest, SetCursorPosMovesTheMouseAndTheClassCursorIsSet) {
  WNDCLASS c;
  c.lpfnWndProc = RecordingProc;
  c.hCursor = LoadCursor(nullptr, IDC_HAND);
  c.lpszClassName = u"ZTestHandCursor";
  RegisterClass(c);
  HWND h = Create(Bounds(300, 300, 50, 50), WS_POPUP | WS_VISIBLE, 0, nullptr, nullptr, u"ZTestHandCursor");
  // The point lies inside the window, so moving the cursor by call must have the effects of a real
  // move: one WM_MOUSEMOVE, and the hand of the window's class as current cursor.
  SetCursorPos(310, 320);
  Headless::RunUntilIdle();
  TPoint p;
  GetCursorPos(p);
  EXPECT_EQ(p, TPoint(310, 320));
  EXPECT_EQ(Find(h, WM_MOUSEMOVE).size(), 1u);
  EXPECT_EQ(GetCursorId(GetCursor()), IDC_HAND);
  EXPECT_EQ(LoadCursor(nullptr, 12345), nullptr);

  const uint32_t pixels[4] = {0xFF000000u, 0, 0, 0xFFFFFFFFu};
  HCURSOR made = CreateCursorFromPixels(pixels, 2, 2, 5, 1);  // the hot spot is kept inside
  TCursorImage image;
  ASSERT_TRUE(GetCursorImage(made, image));
  // The requested x of 5 lies outside an image 2 pixels wide, so it is brought back to the last
  // column, 1.
  EXPECT_EQ(image.HotX, 1);
  EXPECT_EQ(image.Pixels[3], 0xFFFFFFFFu);
  // Id 0 marks a cursor made from pixels. The reverse holds on the next line: a stock cursor has
  // an id but no image to hand out.
  EXPECT_EQ(GetCursorId(made), 0u);
  EXPECT_FALSE(GetCursorImage(LoadCursor(nullptr, IDC_ARROW), image));
  // Put in use first, so that destroying it has to replace the current cursor as well.
  SetCursor(made);
  EXPECT_TRUE(DestroyCursor(made));
  EXPECT_EQ(GetCursorId(GetCursor()), IDC_ARROW);  // a destroyed cursor is not left in use
  EXPECT_FALSE(DestroyCursor(made));
}

TEST_F(InputTest, FocusMovesWithKillBeforeSetAndDisablingCancelsModes) {
  HWND form = Create(Bounds(0, 0, 200, 200));
  HWND first = Create(Bounds(0, 0, 50, 20), WS_CHILD | WS_VISIBLE, 0, form);
  HWND second = Create(Bounds(0, 30, 50, 20), WS_CHILD | WS_VISIBLE, 0, form);
  EXPECT_EQ(SetFocus(first), form);  // the shown form had taken the focus itself
  Log.clear();
  EXPECT_EQ(SetFocus(second), first);
  ASSERT_EQ(Messages(nullptr, {WM_KILLFOCUS, WM_SETFOCUS}), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  // Each message names the other side: the kill tells who gains the focus, the set who lost it.
  EXPECT_EQ(Find(first, WM_KILLFOCUS)[0].WParam, reinterpret_cast<WPARAM>(second));
  EXPECT_EQ(Find(second, WM_SETFOCUS)[0].WParam, reinterpret_cast<WPARAM>(first));

  // The window now holds both focus and capture, so disabling it has to take away both.
  SetCapture(second);
  Log.clear();
  // EnableWindow returns whether the window was disabled before the call: 0 here, 1 when it is
  // enabled again at the end.
  EXPECT_EQ(EnableWindow(second, 0), 0);  // it was enabled
  EXPECT_EQ(Messages(second, {WM_KILLFOCUS, WM_CANCELMODE, WM_CAPTURECHANGED, WM_ENABLE}),
            (std::vector<UINT>{WM_KILLFOCUS, WM_CANCELMODE, WM_CAPTURECHANGED, WM_ENABLE}));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(second));
  EXPECT_EQ(EnableWindow(second, 1), 1);
}

TEST_F(InputTest, DestroyingTheActiveWindowActivatesItsOwner) {
  HWND owner = Create(Bounds(0, 0, 300, 300));
  HWND dialog = Create(Bounds(50, 50, 100, 100), WS_POPUP | WS_VISIBLE, 0, owner);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
  DestroyWindow(dialog);
  EXPECT_EQ(GetActiveWindow(), owner);
  // Takes activation from the whole application. No other window inherits it, so active window and
  // focus both become null.
  InputAppActivation(false);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(Find(owner, WM_ACTIVATEAPP).empty());
}

}  // namespace
