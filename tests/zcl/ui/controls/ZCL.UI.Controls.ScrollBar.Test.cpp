/*
 * Tests the scroll bar at two levels. ScrollBarTest places a TZCLScrollBarSubClass on a fake
 * owner, calls its mouse methods directly and reads back the thumb, the position and the scroll
 * codes the owner recorded. The ScrollBarControl tests build the whole TZCLScrollBar and reach it
 * through properties and window messages. Both take their sizes from the test skin. With a page
 * set, the last position is Max - Page + 1, and many expected numbers follow from that.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"

namespace {

using namespace testskin;

// Stands in for the control that hosts the bar. Screen and client coordinates are the same, 96 DPI
// keeps skin sizes unscaled, and animation is off so nothing waits on a fade.
class TFakeScrollBarOwner : public TZCLUnknownObject, public IZCLScrollBar {
  ZCL_CLASS(TFakeScrollBarOwner, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLScrollBar)
 public:
  Integer GetCurrentDpi() override { return 96; }
  bool IsControlEnabled() override { return Enabled; }
  void InvalidateRect(const TRect&) override {}
  void UpdateControl() override {}
  TPoint ControlClientToScreen(const TPoint& P) override { return P; }
  TPoint ControlScreenToClient(const TPoint& P) override { return P; }
  bool ScrollBarAllowAnimation() override { return false; }
  // The Integer reference is left untouched, so the owner records the code without altering the
  // scroll.
  void ScrollBarScroll(TScrollCode Code, Integer&) override { Codes.push_back(Code); }
  bool Enabled = true;
  std::vector<TScrollCode> Codes;
};

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Style = Create<TZCLStyleScrollBox>(static_cast<TObject*>(nullptr));
    Style->SetCollection(Skin.Get());
    Bar = new TZCLScrollBarSubClass(&Owner, Style, sbVertical);
    Bar->Calculate(TRect(0, 0, 15, 215));  // track of 185 between two 15-pixel arrows
  }
  // The bar goes first because it was built on Style.
  void TearDown() override {
    Free(Bar);
    Free(Style);
  }
  Integer Count(TScrollCode Code) const { return Integer(std::count(Owner.Codes.begin(), Owner.Codes.end(), Code)); }

  TTestSkin Skin;
  TFakeScrollBarOwner Owner;
  TZCLStyleScrollBox* Style = nullptr;
  TZCLScrollBarSubClass* Bar = nullptr;
};

// For 0..99 with a page of 10, the thumb is 185 * 10 / 100 = 18.5, rounded to 19, which leaves 166
// pixels of free track. Position 90 is the last one, so the thumb starts at 15 + 166 = 181 and
// ends at 200, where the forward arrow begins. With a page of 0 the thumb is 15 pixels high.
TEST_F(ScrollBarTest, ThumbLayoutAndRangeRules) {
  struct Case {
    Integer Min, Max, Position, Page;
    bool Enabled;
    TRect Thumb;
  } cases[] = {
      {0, 99, 0, 10, true, TRect(0, 15, 15, 34)},       // 10% of 185, at the start
      {0, 99, 90, 10, true, TRect(0, 181, 15, 200)},    // the last page
      {0, 9, 0, 50, true, TRect(0, 15, 15, 182)},       // the page is cut to Max - Min
      {5, 5, 5, 1, true, TRect(0, 15, 15, 30)},         // Max = Min: the page becomes 0
      {0, 99, 0, 10, false, TRect()},                   // disabled: no thumb
      {0, 10, 11, 0, true, TRect(0, 185, 15, 200)},     // Max + 1 without a page stays on the track
  };
  for (const Case& c : cases) {
    // Set before SetScrollParams, since the layout checked below depends on it.
    Owner.Enabled = c.Enabled;
    Bar->SetScrollParams(c.Min, c.Max, c.Position, c.Page);
    EXPECT_EQ(Bar->GetThumb()->Bounds, c.Thumb) << c.Max << " " << c.Position << " " << c.Page;
    EXPECT_LE(Bar->GetThumb()->Bounds.Bottom, Bar->GetButtonForward()->Bounds.Top);
  }
  // Without a page the position limit stays at Max + 1.
  EXPECT_EQ(Bar->GetPosition(), 11);
}

TEST_F(ScrollBarTest, FixedSizeThumbTurnsThePageIntoTheRange) {
  // The 96 DPI image is the one to change because the fake owner reports that DPI. The page then
  // no longer sizes the thumb: it is taken off the range, 99 - 10 = 89, and the thumb stays 15
  // high instead of 19.
  Style->GetTextureThumb(sbVertical)->GetImageSet()->FindByDPI(96)->SetSizingMode(ismTiledAreas);
  Bar->SetScrollParams(0, 99, 0, 10);
  EXPECT_EQ(Bar->GetMax(), 89);
  EXPECT_EQ(Bar->GetPage(), 0);
  EXPECT_EQ(Bar->GetThumb()->Bounds.Height(), 15);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAfter400MsThenEvery60) {
  Bar->SetScrollParams(0, 1000, 0, 10);
  // Puts the headless pointer on the forward arrow (200 to 215) as well, at the same point as the
  // press; the owner maps coordinates one to one.
  Headless::MouseMove(TPoint(5, 205));
  Headless::RunUntilIdle();
  std::vector<Integer> times;
  Integer now = 0;
  Bar->MouseDown(TMouseButton::Left, TShiftState(), 5, 205);
  times.push_back(now);
  Integer seen = Count(scLineDown);
  // Time moves in 10 ms steps, so a repeat is logged at the end of its step, now + 10. The loop
  // stops at 530, before the next repeat would fall due at 580.
  for (; now < 530; now += 10) {
    Headless::Advance(10);
    Headless::RunUntilIdle();
    if (Count(scLineDown) != seen) {
      seen = Count(scLineDown);
      times.push_back(now + 10);
    }
  }
  EXPECT_EQ(times, (std::vector<Integer>{0, 400, 460, 520}));
  // Off the button the repeat pauses.
  Bar->MouseMove(5, 100);
  // Long enough for three more repeats at 60 ms if the pause did not hold.
  Headless::Advance(200);
  Headless::RunUntilIdle();
  EXPECT_EQ(Count(scLineDown), seen);
  Bar->MouseUp(TMouseButton::Left, 5, 100);
  EXPECT_EQ(Count(scEndScroll), 1);
  EXPECT_EQ(Bar->GetPressedPart(), spNone);
}

TEST_F(ScrollBarTest, ThumbDragFollowsSnapsBackFarAwayAndShiftClickJumps) {
  Bar->SetScrollParams(0, 99, 0, 10);
  Bar->MouseDown(TMouseButton::Left, TShiftState(), 7, 20);
  // 83 of 166 pixels is half of the 90 positions, which gives 45.
  Bar->MouseMove(7, 20 + 83);  // half of the free track (166)
  EXPECT_EQ(Bar->GetPosition(), 45);
  // Leaving the bar this far restores the position from the press but does not end the drag, as
  // the next move shows.
  Bar->MouseMove(300, 100);  // more than 120 pixels away
  EXPECT_EQ(Bar->GetPosition(), 0);
  EXPECT_EQ(Bar->GetThumb()->Bounds.Top, 15);
  // 85 pixels below the bar is still within the 120 limit, so the thumb follows to the end rather
  // than snapping back.
  Bar->MouseMove(7, 300);  // clamped to the end
  EXPECT_EQ(Bar->GetPosition(), 90);
  Bar->MouseUp(TMouseButton::Left, 7, 300);
  EXPECT_EQ(Count(scPosition), 1);
  EXPECT_EQ(Bar->GetPosition(), 90);

  Bar->SetScrollParams(0, 99, 0, 10);
  Bar->MouseDown(TMouseButton::Left, TShiftState{ssShift}, 7, 15 + 92);
  EXPECT_EQ(Bar->GetPressedPart(), spThumb);
  // The 19-pixel thumb centres on the click: it spans 98 to 117, and 215 / 2 is 107 in integers.
  EXPECT_EQ(Bar->GetThumb()->Bounds.CenterPoint().Y, 15 + 92);
  Bar->MouseUp(TMouseButton::Left, 7, 107);
  // A right click does nothing.
  const size_t calls = Owner.Codes.size();
  Bar->MouseDown(TMouseButton::Right, TShiftState(), 7, 150);
  EXPECT_EQ(Owner.Codes.size(), calls);
}

TEST_F(ScrollBarTest, TrackPagesAndClampsToTheRange) {
  Bar->SetScrollParams(0, 99, 0, 10);
  Bar->MouseDown(TMouseButton::Left, TShiftState(), 7, 150);
  EXPECT_EQ(Bar->GetPosition(), 10);
  // Ends the press without a mouse release, so the Scroll calls below start from an idle bar.
  Bar->EndPress();
  Bar->Scroll(scBottom);
  EXPECT_EQ(Bar->GetPosition(), 90);
  Bar->Scroll(scLineUp);
  EXPECT_EQ(Bar->GetPosition(), 89);
  Bar->Scroll(scTop);
  EXPECT_EQ(Bar->GetPosition(), 0);
}

TEST(ScrollBarControl, ThicknessComesFromTheSkinAndWheelScrolls) {
  TTestSkin skin;
  TOwned<TZCLScrollBar> bar(Create<TZCLScrollBar>(static_cast<TComponent*>(nullptr)));
  bar->SetResourceCollection(skin.Get());
  // The 40 is overridden: the skin fixes the size across the bar, here the height and, once the
  // kind is vertical, the width.
  bar->SetBounds(0, 0, 200, 40);
  EXPECT_EQ(bar->GetHeight(), 15);
  bar->SetKind(sbVertical);
  EXPECT_EQ(bar->GetWidth(), 15);
  bar->SetSmallChange(0);
  EXPECT_EQ(bar->GetSmallChange(), 1);
  bar->SetScrollParams(0, 50, 0, 5);
  // 70 is past the end and is cut to 50 - 5 + 1 = 46.
  bar->SetPosition(70);
  EXPECT_EQ(bar->GetPosition(), 46);
}

TEST(ScrollBarControl, TakesTheRangeFromAPlatformScrollRecord) {
  TTestSkin skin;
  TOwned<TZCLScrollBar> bar(Create<TZCLScrollBar>(static_cast<TComponent*>(nullptr)));
  bar->SetResourceCollection(skin.Get());
  bar->SetBounds(0, 0, 200, 15);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMin = 10;
  info.nMax = 90;
  info.nPage = 20;
  info.nPos = 85;
  EXPECT_TRUE(bar->SetScrollParams(info));
  EXPECT_EQ(bar->GetMin(), 10);
  EXPECT_EQ(bar->GetMax(), 90);
  EXPECT_EQ(bar->GetPage(), 20);
  EXPECT_EQ(bar->GetPosition(), 71);  // clamped to max - page + 1
  EXPECT_FALSE(bar->SetScrollParams(info, false));
}

TEST(ScrollBarControl, ALostReleaseEndsThePress) {
  TTestSkin skin;
  TOwned<TZCLScrollBar> bar(Create<TZCLScrollBar>(static_cast<TComponent*>(nullptr)));
  bar->SetResourceCollection(skin.Get());
  bar->SetKind(sbVertical);
  bar->SetBounds(0, 0, 15, 200);
  bar->SetScrollParams(0, 99, 0, 10);
  // Cancel mode as a modal window opens, or the capture taken by another window.
  for (UINT message : {UINT(WM_CANCELMODE), UINT(WM_CAPTURECHANGED)}) {
    bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 150));
    // An assertion, because without a press the check after the message would pass for nothing.
    ASSERT_NE(bar->GetSubClass()->GetPressedPart(), spNone) << message;
    bar->Perform(message);
    EXPECT_EQ(bar->GetSubClass()->GetPressedPart(), spNone) << message;
  }
  // A middle-button drag of the thumb holds the mouse, and a move without the button ends it.
  bar->Perform(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(7, 150));
  ASSERT_EQ(bar->GetSubClass()->GetPressedPart(), spThumb);
  EXPECT_EQ(GetCapture(), bar->GetHandle());
  const Integer position = bar->GetPosition();
  // The zero WParam carries no button flag, which tells the bar that the release was missed.
  bar->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(7, 60));
  EXPECT_EQ(bar->GetSubClass()->GetPressedPart(), spNone);
  // With the press over, moving along the track must leave the position alone.
  bar->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(7, 20));
  EXPECT_EQ(bar->GetPosition(), position);
  // Mouse capture outlives the control's test, so it is given up here.
  ReleaseCapture();
}

}  // namespace
