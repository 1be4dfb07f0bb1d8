/*
 * Tests the memo as an outer control that draws the frame and hosts an inner edit window, two
 * skinned scroll bars and a size grip. The traffic runs both ways: keys and caret moves in the
 * inner memo must show in the bars, and scroll events from the bars must move the inner memo.
 * MemoTest shows the form and drains the message queue before a test starts; after simulated input
 * a test runs until idle again before it reads the result.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "os/OS.ScrollBars.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.ExtCtrls.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"

namespace {

using namespace testskin;

// Each line ends in a break, so the memo sees one line more than Count: 40 gives 41, the last one
// empty.
String NumberedLines(Integer Count) {
  String text;
  for (Integer i = 0; i < Count; ++i) text += u"line " + IntToStr(i) + u"\r\n";
  return text;
}

// A shown borderless form at (100, 100) with a memo of 200 x 100 showing its vertical bar.
class MemoTest : public testskin::FormTest {
 public:
  void SetUp() override {
    FormTest::SetUp();
    Memo = Create<TZCLMemo>(Form.get());
    Memo->SetResourceCollection(Skin.Get());
    Memo->SetParent(Form.get());
    Memo->SetBounds(0, 0, 200, 100);
    Memo->SetScrollBars(ssVertical);
    Memo->OnChange = TNotifyEvent(this, &MemoTest::Changed);
    Form->Show();
    Headless::RunUntilIdle();
  }
  void Changed(TObject*) { ++Changes; }
  TZCLInnerMemo* Inner() { return Memo->GetInnerMemo(); }
  // Reads the position the inner window itself holds, to compare with the skinned bar's.
  Integer InnerScrollPos() { return GetScrollPos(Inner()->GetHandle(), SB_VERT); }

  TTestSkin Skin;
  TZCLMemo* Memo = nullptr;
  Integer Changes = 0;
};

TEST_F(MemoTest, InnerMemoKeepsLinesCaretAndTheFrameStaysOutside) {
  Memo->GetLines()->Add(u"first");
  Memo->GetLines()->Add(u"second");
  EXPECT_EQ(Memo->GetLines()->GetCount(), 2);
  EXPECT_EQ(Memo->GetText(), u"first\r\nsecond\r\n");
  EXPECT_EQ(Memo->GetLines()->GetStrings(1), u"second");
  EXPECT_GE(Changes, 1);
  Memo->SetCaretPos(TPoint(3, 1));
  EXPECT_EQ(Memo->GetCaretPos(), TPoint(3, 1));
  // Seven characters for "first" and its two-character break, plus column 3.
  EXPECT_EQ(Inner()->GetSelStart(), 10);
  // The inner memo fills the client area inside the 2-pixel frame, left of the vertical bar.
  EXPECT_EQ(Memo->GetClientWidth(), 196);
  EXPECT_TRUE(Memo->GetVertScrollBar()->GetVisible());
  EXPECT_FALSE(Memo->GetHorzScrollBar()->GetVisible());
  EXPECT_EQ(Inner()->GetBoundsRect(), TRect(0, 0, 196 - Memo->GetVertScrollBar()->GetWidth(), 96));
  // Typing a line break splits the line; ReadOnly stops typing.
  Memo->SetFocus();
  Headless::RunUntilIdle();
  Headless::KeyPress(VK_RETURN, u'\r');
  Headless::RunUntilIdle();
  EXPECT_EQ(Memo->GetLines()->GetStrings(1), u"sec");
  EXPECT_EQ(Memo->GetLines()->GetStrings(2), u"ond");
  Memo->SetReadOnly(true);
  Headless::TypeText(u"x");
  Headless::RunUntilIdle();
  EXPECT_EQ(Memo->GetLines()->GetCount(), 3);
}

TEST_F(MemoTest, BarIsDisabledWhileTheTextFitsAndFollowsKeys) {
  Memo->SetText(u"one\r\ntwo");
  EXPECT_FALSE(Memo->GetVertScrollBar()->GetEnabled());
  Memo->SetText(NumberedLines(40));
  TZCLInnerScrollBar* bar = Memo->GetVertScrollBar();
  EXPECT_TRUE(bar->GetEnabled());
  const Integer visible = Inner()->GetVisibleLines();
  EXPECT_EQ(bar->GetMax(), 40);  // 41 lines with the empty one after the last break
  EXPECT_EQ(bar->GetPage(), visible);
  EXPECT_EQ(bar->GetPosition(), 0);
  // Moving the caret past the bottom scrolls the memo; the bar follows.
  Memo->SetFocus();
  Headless::RunUntilIdle();
  for (Integer i = 0; i < visible + 2; ++i) Headless::KeyPress(VK_DOWN);
  Headless::RunUntilIdle();
  EXPECT_EQ(Inner()->GetTopLine(), 3);
  EXPECT_EQ(bar->GetPosition(), 3);
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyPress(VK_END);
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  // The last full page starts at 41 - visible, which is Max - Page + 1 with Max 40 as the last
  // line index.
  EXPECT_EQ(bar->GetPosition(), 41 - visible);
  EXPECT_EQ(InnerScrollPos(), 41 - visible);
}

TEST_F(MemoTest, DraggedBarDrivesTheMemoAndALineStepIsOneLine) {
  Memo->SetText(NumberedLines(40));
  TZCLInnerScrollBar* bar = Memo->GetVertScrollBar();
  // With a small change of 1 the step below could not be told from the bar's own.
  ASSERT_GE(bar->GetSmallChange(), 2);
  // A line step: one text line, whatever the bar's small change.
  bar->GetSubClass()->Scroll(scLineDown);
  EXPECT_EQ(Inner()->GetTopLine(), 1);
  EXPECT_EQ(bar->GetPosition(), 1);
  // Dragging tracks continuously, then the bar takes the memo's real position.
  Integer position = 20;
  Memo->GetVertScrollBar()->OnScroll(bar, scTrack, position);
  EXPECT_EQ(Inner()->GetTopLine(), 20);
  // The handler takes the position by reference and writes back where the memo really stopped,
  // here the last full page instead of 500.
  position = 500;
  Memo->GetVertScrollBar()->OnScroll(bar, scPosition, position);
  EXPECT_EQ(position, 41 - Inner()->GetVisibleLines());
  EXPECT_EQ(Inner()->GetTopLine(), position);
  EXPECT_EQ(bar->GetPosition(), position);

  // With the mouse: the thumb dragged up to the top scrolls the memo back with it.
  const TRect thumb = bar->GetSubClass()->GetThumb()->Bounds;
  const TPoint grab = bar->ClientToScreen(TPoint(thumb.Left + thumb.Width() / 2, thumb.Top + thumb.Height() / 2));
  Headless::MouseMove(grab);
  Headless::MouseDown(grab);
  // 60 pixels is enough to bring the thumb from the bottom to the top; the memo must follow before
  // the button is released.
  Headless::MouseMove(TPoint(grab.X, grab.Y - 60));
  Headless::RunUntilIdle();
  EXPECT_EQ(Inner()->GetTopLine(), 0);
  Headless::MouseUp(TPoint(grab.X, grab.Y - 60));
  Headless::RunUntilIdle();
  EXPECT_EQ(bar->GetPosition(), 0);
  EXPECT_EQ(InnerScrollPos(), 0);
}

TEST_F(MemoTest, SetTextLimitedFallsBackToTheFirst20000Characters) {
  // The text exceeds the limit of 25000, so plain assignment throws; the 20000 characters kept by
  // SetTextLimited fit below it.
  Memo->SetMaxLength(25000);
  const String text(30000, u'a');
  EXPECT_THROW(Memo->GetLines()->SetText(text), EOutOfResources);
  EXPECT_NO_THROW(Memo->SetTextLimited(text));
  EXPECT_EQ(Memo->GetText().size(), 20000u);
  Memo->SetTextLimited(u"short");
  EXPECT_EQ(Memo->GetText(), u"short");
}

TEST_F(MemoTest, FrameShowsTheFocusedBorderColour) {
  // A TColor holds red in its low byte, WindowPixel in its third: 0x0000FF becomes 0xFF0000.
  auto rgb = [](TColor C) { return uint32_t(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); };
  const uint32_t normal = rgb(Memo->GetStyle()->GetBorderColor(false));
  const uint32_t focused = rgb(Memo->GetStyle()->GetBorderColor(true));
  // Equal colours would let both pixel checks below pass without any change of the frame.
  ASSERT_NE(normal, focused);
  auto* other = Create<TEdit>(Form.get());
  other->SetParent(Form.get());
  other->SetBounds(250, 10, 100, 21);
  Memo->SetFocus();
  Headless::RunUntilIdle();
  EXPECT_TRUE(Inner()->Focused());
  EXPECT_EQ(Headless::WindowPixel(Form->GetHandle(), TPoint(0, 50)) & 0xFFFFFF, focused);
  other->SetFocus();
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(Form->GetHandle(), TPoint(0, 50)) & 0xFFFFFF, normal);
}

TEST_F(MemoTest, ScrollBarsFollowTheStyle) {
  Memo->SetScrollBars(ssBoth);
  EXPECT_TRUE(Memo->GetHorzScrollBar()->GetVisible());
  EXPECT_TRUE(Memo->GetSizeGrip()->GetVisible());
  Memo->SetText(String(300, u'w'));
  EXPECT_TRUE(Memo->GetHorzScrollBar()->GetEnabled());
  Memo->SetScrollBars(ssNone);
  EXPECT_FALSE(Memo->GetHorzScrollBar()->GetVisible());
  EXPECT_FALSE(Memo->GetVertScrollBar()->GetVisible());
  // Without a vertical bar the inner memo takes the full client width, 200 less 2 pixels on either
  // side.
  EXPECT_EQ(Inner()->GetWidth(), 196);
}

}  // namespace
