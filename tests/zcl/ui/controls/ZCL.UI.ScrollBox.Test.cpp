/*
 * Checks how a scroll box works out its bars from its children and moves those children as the
 * bars change. Tests put children or a border on the fixture's box, then compare positions, sizes
 * and visibility with values worked out from a 300 x 300 client area. Scrolling is driven by
 * direct calls, by headless wheel input and by moving the focus. Input and focus changes are
 * followed by Headless::RunUntilIdle before their results are read.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"

namespace {

using namespace testskin;

// A shown borderless form at (100, 100) with a scroll box whose client area is 300 x 300 while
// no bar shows (no frame).
class ScrollBoxTest : public testskin::FormTest {
 public:
  ScrollBoxTest() : FormTest(500, 500) {}
  void SetUp() override {
    FormTest::SetUp();
    Box = Create<TZCLScrollBox>(Form.get());
    Box->SetResourceCollection(Skin.Get());
    Box->SetBorders(bsNone);
    Box->SetParent(Form.get());
    Box->SetBounds(0, 0, 300, 300);
    Form->Show();
    Headless::RunUntilIdle();
  }
  // The parent is set last, so the box first meets the child with its bounds, alignment and
  // anchors already in place.
  TZCLPanel* AddChild(const TRect& R, TAlign Align = alNone, TAnchors Anchors = TAnchors{akLeft, akTop}) {
    auto* child = Create<TZCLPanel>(Form.get());
    child->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    child->SetAlign(Align);
    child->SetAnchors(Anchors);
    child->SetParent(Box);
    return child;
  }

  TTestSkin Skin;
  TZCLScrollBox* Box = nullptr;
};

// The child's bottom edge gives Max 500 and the client height gives Page 300. The furthest
// position is Max - Page + 1 = 201, where the second ScrollBy stops. The child started at 0, so
// its Top is the position negated.
TEST_F(ScrollBoxTest, TallContentShowsTheVerticalBarAndScrollsChildrenByItsChange) {
  TZCLPanel* child = AddChild(TRect(10, 0, 110, 500));
  TZCLInnerScrollBar* bar = Box->GetVertScrollBar();
  EXPECT_TRUE(bar->GetVisible());
  EXPECT_FALSE(Box->GetHorzScrollBar()->GetVisible());
  EXPECT_FALSE(Box->GetSizeGrip()->GetVisible());
  EXPECT_EQ(bar->GetMin(), 0);
  EXPECT_EQ(bar->GetMax(), 500);
  EXPECT_EQ(bar->GetPage(), 300);
  // The bar takes 15 pixels at the right edge, leaving 285. The child ends at 110, so no
  // horizontal bar is needed, and without both bars there is no grip.
  EXPECT_EQ(bar->GetBoundsRect(), TRect(285, 0, 300, 300));
  EXPECT_EQ(Box->GetClientWidth() - bar->GetWidth(), 285);

  Box->ScrollBy(0, -120);
  EXPECT_EQ(bar->GetPosition(), 120);
  EXPECT_EQ(child->GetTop(), -120);
  // Past the end only what the bar allows happens.
  Box->ScrollBy(0, -1000);
  EXPECT_EQ(bar->GetPosition(), 201);
  EXPECT_EQ(child->GetTop(), -201);

  // Growing the box past the content hides the bar and scrolls the children fully back.
  Box->SetBounds(0, 0, 300, 600);
  EXPECT_FALSE(bar->GetVisible());
  EXPECT_EQ(bar->GetPosition(), 0);
  EXPECT_EQ(child->GetTop(), 0);
}

TEST_F(ScrollBoxTest, ContentSizeCountsRightAlignedAndLeftAnchoredChildrenOnly) {
  struct TCase {
    TAlign Align;
    TAnchors Anchors;
    Integer Width;
  } cases[] = {
      {alNone, TAnchors{akLeft, akTop}, 200},         // its right edge
      {alRight, TAnchors{akLeft, akTop}, 50},         // its width
      {alNone, TAnchors{akLeft, akTop, akRight}, 0},  // stretches with the box: not counted
      {alNone, TAnchors{akRight, akTop}, 0},
  };
  for (const TCase& c : cases) {
    // One rectangle serves every case: its right edge is 200 and its width 50, so the result tells
    // which of the two was counted.
    TZCLPanel* child = AddChild(TRect(150, 10, 200, 60), c.Align, c.Anchors);
    EXPECT_EQ(Box->CalculateContentSize().cx, c.Width) << int(c.Align);
    // The child has to go before the next case, or it would still count in that case's content
    // size.
    Free(child);
  }
  TZCLPanel* wide = AddChild(TRect(0, 0, 400, 20));
  AddChild(TRect(0, 0, 50, 10), alRight);
  // 400 for the left-anchored panel's right edge plus 50 for the right-aligned panel's width.
  EXPECT_EQ(Box->CalculateContentSize().cx, 450);
  EXPECT_TRUE(Box->GetHorzScrollBar()->GetVisible());
  (void)wide;
}

TEST_F(ScrollBoxTest, BothBarsShowTheGripAndTheWheelPicksABar) {
  AddChild(TRect(0, 0, 600, 600));
  EXPECT_TRUE(Box->GetSizeGrip()->GetVisible());
  EXPECT_EQ(Box->GetSizeGrip()->GetBoundsRect(), TRect(285, 285, 300, 300));
  // The form stands at (100, 100), so this screen point is (100, 100) inside the box. One notch
  // down scrolls by 16.
  Headless::Wheel(TPoint(200, 200), -1);
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetVertScrollBar()->GetPosition(), 16);
  EXPECT_EQ(Box->GetHorzScrollBar()->GetPosition(), 0);
  Headless::KeyDown(VK_SHIFT);
  Headless::Wheel(TPoint(200, 200), -1);
  Headless::KeyUp(VK_SHIFT);
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetHorzScrollBar()->GetPosition(), 16);
}

TEST_F(ScrollBoxTest, FocusScrollsTheControlIntoViewThroughItsEditBox) {
  auto* top = Create<TZCLEdit>(Form.get());
  top->SetParent(Box);
  top->SetBounds(10, 10, 100, 21);
  auto* below = Create<TZCLEdit>(Form.get());
  below->SetParent(Box);
  below->SetBounds(10, 450, 100, 21);
  Headless::RunUntilIdle();
  // The bottom edge is at 450 + 21 = 471, so the box scrolls by 471 - 300 = 171, which leaves the
  // upper edit at 10 - 171 = -161.
  below->SetFocus();
  Headless::RunUntilIdle();
  // The edit box, not only its inner edit, comes into view at the bottom.
  EXPECT_EQ(below->GetTop() + below->GetHeight(), 300);
  // Scrolled back just far enough: its top edge meets the client area's.
  top->SetFocus();
  Headless::RunUntilIdle();
  EXPECT_EQ(top->GetTop(), 0);
  EXPECT_EQ(Box->GetVertScrollBar()->GetPosition(), 10);
}

TEST_F(ScrollBoxTest, BordersTakeATwoPixelFrame) {
  Box->SetBorders(bsSingle);
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetClientWidth(), 296);
  const uint32_t frame = Headless::WindowPixel(Form->GetHandle(), TPoint(0, 150)) & 0xFFFFFF;
  const TColor c = Box->GetStyle()->GetColorBorder1()->GetAsColor();
  // TColor keeps red in its lowest byte while the window pixel keeps blue there, so the outer
  // bytes are swapped: 0x112233 becomes 0x332211.
  EXPECT_EQ(frame, uint32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
  Box->SetBorders(bsNone);
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetClientWidth(), 300);
}

}  // namespace
