/*
 * Drives a slider control through a headless window system: simulated mouse, keyboard and
 * activation input goes in, and position, layout, label text, screen pixels and change
 * notifications are read back. The fixture builds a new form and horizontal slider for each of its
 * tests, which name mouse targets as slider values and turn them into pixels through the slider's
 * current layout. Simulated input is followed by a run until idle, so that its effects have
 * arrived before they are checked. The last test needs no window: it writes sliders to a stream
 * and reads them back into new ones.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ControlsTestSupport.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"

namespace {

// Counts the calls instead of setting a flag, so that a drag that notifies twice is told from one
// that notifies once.
struct TChangeCounter {
  Integer Count = 0;
  void Changed(TObject*) { ++Count; }
};

class SliderTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 300);
    // With no border the client area starts at the form's corner: client x of the slider plus 10
    // plus 100 is the screen x.
    Form->SetBorderStyle(bsNone);
    Slider = Create<TZCLSlider>(Form.get());
    Slider->SetParent(Form.get());
    Slider->SetOrientation(oHorizontal);
    Slider->SetBounds(10, 10, 300, 40);
    Slider->OnChange = TNotifyEvent(&Changes, &TChangeCounter::Changed);
    Form->Show();
    Headless::RunUntilIdle();
  }
  TZCLSliderOptionsValue* Value() { return Slider->GetOptionsValue(); }
  TZCLSliderViewInfo* View() { return Slider->GetViewInfo(); }
  // The client x where the thumb's centre stands at Value.
  Integer XOf(Single V) {
    // The centre travels only the area's width less one thumb. For example, an area 200 wide from
    // x 10, a thumb 20 wide and value 50 in a range of 100 give 10 + 10 + 90 = 110. This holds for
    // a horizontal slider that is not reversed, and only until the layout changes.
    const Integer half = View()->ThumbRect.Width() / 2;
    const Integer free = View()->ThumbArea.Width() - View()->ThumbRect.Width();
    return View()->ThumbArea.Left + half + Integer((V - Value()->GetMin()) / Value()->GetRange() * free);
  }
  // X is not clamped, so a test can aim beyond the slider's ends.
  TPoint Screen(Integer X) { return Slider->ClientToScreen(TPoint(X, View()->ThumbArea.CenterPoint().Y)); }
  // The key goes to the focused control, so the slider must have the focus first.
  void Key(WORD K) {
    Headless::KeyPress(K);
    Headless::RunUntilIdle();
  }

  TOwned<TForm> Form;
  TZCLSlider* Slider = nullptr;
  TChangeCounter Changes;
};

TEST_F(SliderTest, RangeLimitsAndPaginationClampAndRound) {
  Value()->SetMax(-5);
  EXPECT_EQ(Value()->GetMax(), 1);  // at least Min + 1
  Value()->SetMax(100);
  // A minimum above the maximum of 100 stops one below it and does not push the maximum up.
  Value()->SetMin(200);
  EXPECT_EQ(Value()->GetMin(), 99);
  Value()->SetMin(0);
  Value()->SetPage(0);
  EXPECT_FLOAT_EQ(Value()->GetPage(), 0.01f);
  Value()->SetPage(10);
  Value()->SetPaginate(true);
  // Paging rounds to the nearest multiple of 10 with ties going to the even one: 15 is 1.5 pages
  // and becomes 20, 25 is 2.5 pages and becomes 20 too. The last two cases fall outside 0 to 100
  // and end at the limits.
  struct TCase {
    Single In, Out;
  } cases[] = {{14.9f, 10}, {15, 20}, {25, 20}, {-7, 0}, {1000, 100}};
  for (const TCase& c : cases) EXPECT_FLOAT_EQ(Value()->Validate(c.In), c.Out) << c.In;
  Slider->SetPosition(14.9f);
  EXPECT_FLOAT_EQ(Slider->GetPosition(), 10);
  EXPECT_EQ(Slider->GetPositionAsInteger(), 10);
}

TEST_F(SliderTest, DefaultMarkSitsWhereTheThumbCentreStandsAtTheDefault) {
  Value()->SetMin(-100);
  Value()->SetMax(100);
  Value()->SetDefault(0);
  Slider->Calculate();
  // A copy, because the layout is read again after the thumb has moved to the default.
  const TRect mark = View()->DefaultValueMark;
  ASSERT_FALSE(mark.IsEmpty());
  Slider->SetPosition(0);
  EXPECT_EQ(mark.Left, View()->ThumbRect.Left + View()->ThumbRect.Width() / 2);
  // 0 lies halfway between -100 and 100, so the mark belongs in the middle of the track, give or
  // take a pixel of rounding.
  EXPECT_NEAR(mark.Left - View()->TrackRect.Left, View()->TrackRect.Width() / 2, 1);
  // Ticks every Page along the track, on both sides of the thumb area.
  EXPECT_EQ(View()->Ticks.size() % 2, 0u);
  // 21 a side is 200 / 10 + 1, both ends counted, for pages of 10.
  EXPECT_GE(View()->Ticks.size(), 2u * 21);
}

// The default mark is filled with its colour's alpha over the track (the dark skin's mark is
// translucent), not with the colour made opaque.
TEST_F(SliderTest, TheDefaultMarkBlendsItsColourOverTheTrack) {
  Slider->SetPosition(100);  // the thumb away from the mark
  TZCLResourceColor* color = Slider->GetSliderStyle()->GetColorDefaultValue();
  // Reads the same pixel on each call, the one where value 50 stands, whatever default is set. The
  // repaint must have run before the screen is read, or the previous colour would come back.
  auto pixelAt = [&](Single Default, TAlphaColor Color) {
    Value()->SetDefault(Default);
    color->SetValue(Color);
    Slider->Calculate();
    Slider->Invalidate();
    Headless::RunUntilIdle();
    return Headless::ScreenPixel(Slider->ClientToScreen(TPoint(XOf(50), View()->TrackRect.CenterPoint().Y)));
  };
  const Cardinal opaque = pixelAt(50, 0xFFFF0000);
  ASSERT_FALSE(View()->DefaultValueMark.IsEmpty());
  EXPECT_EQ(opaque & 0xFFFFFF, 0xFF0000u);
  // -1 is below the minimum of 0, which removes the mark and leaves the bare track as the
  // background for the blend below.
  const Cardinal track = pixelAt(-1, 0xFFFF0000);  // no mark
  ASSERT_TRUE(View()->DefaultValueMark.IsEmpty());
  const Cardinal half = pixelAt(50, 0x80FF0000);
  for (Integer shift : {16, 8, 0}) {
    // The mark is pure red, so only the channel at bit 16 has 0xFF on top. Over a track channel of
    // 64, red becomes (255 * 128 + 64 * 127) / 255 = 159 and green 64 * 127 / 255 = 31.
    const Integer under = (track >> shift) & 0xFF, over = shift == 16 ? 0xFF : 0;
    EXPECT_NEAR(Integer((half >> shift) & 0xFF), (over * 0x80 + under * 0x7F) / 0xFF, 3) << "channel at bit " << shift;
  }
}

// The events and switches a stored form or a plug-in sets by name.
TEST_F(SliderTest, MouseEventsAndTransparentArePublished) {
  struct TPresses {
    Integer Down = 0, Up = 0;
    void MouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) { ++Down; }
    void MouseUp(TObject*, TMouseButton, TShiftState, Integer, Integer) { ++Up; }
  } presses;
  // Setting the handler by name works only through the published property, which a direct
  // assignment would not prove.
  SetMethodProp(Slider, u"OnMouseDown", TMouseEvent(&presses, &TPresses::MouseDown).AsMethod());
  SetMethodProp(Slider, u"OnMouseUp", TMouseEvent(&presses, &TPresses::MouseUp).AsMethod());
  EXPECT_TRUE(IsPublishedProp(Slider, u"OnDblClick"));
  Headless::Click(Screen(XOf(30)));
  Headless::RunUntilIdle();
  EXPECT_EQ(presses.Down, 1);
  EXPECT_EQ(presses.Up, 1);
  SetOrdProp(Slider, u"Transparent", 1);
  EXPECT_TRUE(Slider->GetTransparent());
}

TEST_F(SliderTest, DraggingWithoutImmediateUpdateNotifiesOnceOnRelease) {
  Slider->GetOptions()->SetImmediateUpdate(false);
  Slider->SetPosition(30);
  EXPECT_EQ(Changes.Count, 0);  // code does not notify without immediate updates
  Headless::MouseDown(Screen(XOf(50)));
  Headless::RunUntilIdle();
  Headless::MouseMove(Screen(XOf(70)));
  Headless::RunUntilIdle();
  EXPECT_TRUE(Slider->GetDragging());
  // During the drag only the shown value follows the mouse; the position keeps 30 until the
  // release commits it.
  EXPECT_FLOAT_EQ(Slider->GetPosition(), 30);
  EXPECT_NEAR(Slider->GetShownValue(), 70, 1);
  EXPECT_EQ(Changes.Count, 0);
  Headless::MouseUp(Screen(XOf(70)));
  Headless::RunUntilIdle();
  EXPECT_NEAR(Slider->GetPosition(), 70, 1);
  EXPECT_EQ(Changes.Count, 1);

  // With immediate updates the position follows the mouse; beyond the ends it clamps.
  Slider->GetOptions()->SetImmediateUpdate(true);
  Headless::Advance(1000);  // not a double click
  Headless::MouseDown(Screen(XOf(50)));
  Headless::RunUntilIdle();
  // Client x -50 is screen x 60, left of the form itself, so the slider gets this move only
  // because it holds the mouse capture.
  Headless::MouseMove(Screen(-50));
  Headless::RunUntilIdle();
  EXPECT_FLOAT_EQ(Slider->GetPosition(), 0);
  Headless::MouseUp(Screen(-50));
  Headless::RunUntilIdle();
  // One notification is left from the first drag; the press at 50 and the move to 0 add at least
  // one each.
  EXPECT_GE(Changes.Count, 3);
}

// A drag whose release is lost (cancel mode, the capture lost to another program) ends at once:
// later hovers leave the thumb where it is.
TEST_F(SliderTest, CancelModeOrALostCaptureEndsTheDrag) {
  struct TCase {
    const char* Name;
    bool Immediate;
    std::function<void(TZCLSlider*)> Lose;
  } cases[] = {
      {"cancel mode", true, [](TZCLSlider* S) { CancelMode(S->GetHandle()); }},
      {"cancel mode, committed on cancel", false, [](TZCLSlider* S) { CancelMode(S->GetHandle()); }},
      {"capture lost", true, [](TZCLSlider*) { InputAppActivation(false); }},
      {"capture taken", false,
       [](TZCLSlider* S) {
         // The parent takes the capture from the slider and then drops it, so no window holds it
         // afterwards.
         SetCapture(S->GetParent()->GetHandle());
         ReleaseCapture();
       }},
  };
  // The value hint shows while dragging (its window must not end the drag) and goes with it.
  struct THint {
    void Get(TObject*, Single Value, String& Hint) { Hint = FloatToStr(Value); }
  } hint;
  Slider->OnGetHint = TZCLSliderGetHintEvent(&hint, &THint::Get);
  for (const TCase& c : cases) {
    Slider->GetOptions()->SetImmediateUpdate(c.Immediate);
    // Starting from 30 shows that the 70 found later comes from this drag and not from the case
    // before.
    Slider->SetPosition(30);
    Headless::Advance(1000);  // not a double click
    Headless::MouseDown(Screen(XOf(50)));
    Headless::RunUntilIdle();
    Headless::MouseMove(Screen(XOf(70)));
    Headless::RunUntilIdle();
    ASSERT_TRUE(Slider->GetDragging()) << c.Name;
    ASSERT_NE(Slider->GetHintWindow(), nullptr) << c.Name;
    c.Lose(Slider);
    Headless::RunUntilIdle();
    EXPECT_FALSE(Slider->GetDragging()) << c.Name;
    EXPECT_EQ(Slider->GetHintWindow(), nullptr) << c.Name;
    // The value reached is kept, not rolled back to 30, even where immediate updates are off and
    // no release has committed it.
    EXPECT_NEAR(Slider->GetPosition(), 70, 1) << c.Name;
    Headless::MouseMove(Screen(XOf(20)));
    Headless::RunUntilIdle();
    EXPECT_NEAR(Slider->GetPosition(), 70, 1) << c.Name;
    // The late release belongs to no drag, so it must not commit 20.
    Headless::MouseUp(Screen(XOf(20)));
    Headless::RunUntilIdle();
    EXPECT_NEAR(Slider->GetPosition(), 70, 1) << c.Name;
    // Undoes the deactivation of the "capture lost" case, so that the next case starts in an
    // active application.
    InputAppActivation(true);
    Headless::RunUntilIdle();
  }
}

TEST_F(SliderTest, RightClickResetsToTheDefaultOnlyWhenItIsInRange) {
  Slider->SetPosition(40);
  // The click is at 80, away from both the position and the default, so a right click handled as a
  // left one would show.
  Headless::Click(Screen(XOf(80)), TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_FLOAT_EQ(Slider->GetPosition(), 40);  // Default -1 lies below Min 0
  Value()->SetDefault(25);
  Headless::Click(Screen(XOf(80)), TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_FLOAT_EQ(Slider->GetPosition(), 25);

  // The magnet snaps a drag that ends near the default.
  Slider->GetOptions()->SetMagnetToDefaultValue(true);
  // One pixel beside the default still gives exactly 25, while 60 in the next check is too far
  // away to be pulled in.
  EXPECT_FLOAT_EQ(Slider->ValueFromPoint(XOf(25) + 1, 20), 25);
  EXPECT_GT(Slider->ValueFromPoint(XOf(60), 20), 50);
}

TEST_F(SliderTest, KeysMoveTheThumbInTheirDirectionWhateverReverseSays) {
  Slider->SetFocus();
  Slider->SetPosition(50);
  // The arrow decides where the thumb goes, and Reverse decides what that does to the value. Right
  // gives 51, but 49 when reversed, since the values then fall towards the right. A vertical
  // slider has its minimum at the top, so Down gives 51, and reversed it is Up that does. Home
  // goes to the left end, which is 100 when reversed.
  struct TCase {
    TZCLOrientation Orientation;
    bool Reverse;
    WORD Key;
    Single Expected;
  } cases[] = {
      {oHorizontal, false, VK_RIGHT, 51}, {oHorizontal, true, VK_RIGHT, 49}, {oHorizontal, false, VK_NEXT, 60},
      {oVertical, false, VK_DOWN, 51},    {oVertical, false, VK_PRIOR, 40},  {oVertical, true, VK_UP, 51},
      {oHorizontal, false, VK_HOME, 0},   {oHorizontal, true, VK_HOME, 100},
  };
  for (const TCase& c : cases) {
    Slider->SetOrientation(c.Orientation);
    Value()->SetReverse(c.Reverse);
    Slider->SetPosition(50);
    Key(c.Key);
    EXPECT_FLOAT_EQ(Slider->GetPosition(), c.Expected) << c.Key << " reverse " << c.Reverse;
  }
  Value()->SetDefault(5);
  Key(VK_DELETE);
  EXPECT_FLOAT_EQ(Slider->GetPosition(), 5);
}

TEST_F(SliderTest, RangeLabelsPutTheMinimumAtTheTopOfAVerticalSlider) {
  Slider->SetOrientation(oVertical);
  Slider->SetBounds(10, 10, 80, 200);
  Slider->GetOptionsLabels()->SetText(TZCLSliderOptionsLabels::MinValueIndex, u"low");
  Slider->GetOptionsLabels()->SetText(TZCLSliderOptionsLabels::MaxValueIndex, u"high");
  // LabelB is the label at the top. Reversing leaves it there and swaps its text, as the check
  // after SetReverse shows.
  EXPECT_EQ(View()->LabelB.Text, u"low");
  EXPECT_LT(View()->LabelB.Rect.Top, View()->ThumbArea.Top);
  EXPECT_GT(View()->LabelA.Rect.Bottom, View()->ThumbArea.Bottom);
  Value()->SetReverse(true);
  EXPECT_EQ(View()->LabelB.Text, u"high");

  Slider->GetOptionsLabels()->SetText(TZCLSliderOptionsLabels::CurrentValueIndex, u"%.1f dB");
  Slider->GetOptionsLabels()->SetWidth(TZCLSliderOptionsLabels::CurrentValueIndex, 40);
  Slider->SetPosition(12.34f);
  EXPECT_EQ(View()->CurrentValueLabel.Text, u"12.3 dB");
  // A negative width is stored as 0.
  Slider->GetOptionsLabels()->SetWidth(TZCLSliderOptionsLabels::CurrentValueIndex, -3);
  EXPECT_EQ(Slider->GetOptionsLabels()->GetWidth(TZCLSliderOptionsLabels::CurrentValueIndex), 0);
}

// The default value streams with the slider, a default of 0 included (a float property's implicit
// default is 0); -1 stands for none.
TEST(SliderStreaming, TheDefaultValueSurvivesSavingAndLoading) {
  for (Single value : {0.0f, -1.0f, 2.5f}) {
    TOwned<TZCLSlider> saved(Create<TZCLSlider>(static_cast<TComponent*>(nullptr)));
    saved->GetOptionsValue()->SetMax(10);
    saved->GetOptionsValue()->SetDefault(value);
    TBytesStream stream;
    WriteComponent(&stream, saved.get());
    // Writing leaves the stream at its end, so reading has to start again from the beginning.
    stream.SetPosition(0);
    TOwned<TZCLSlider> loaded(Create<TZCLSlider>(static_cast<TComponent*>(nullptr)));
    ReadComponent(&stream, loaded.get());
    // An exact comparison works because 0, -1 and 2.5 have exact float representations.
    EXPECT_EQ(loaded->GetOptionsValue()->GetDefault(), value) << value;
    EXPECT_EQ(loaded->GetOptionsValue()->HasDefault(), value >= 0) << value;
  }
}

}  // namespace
