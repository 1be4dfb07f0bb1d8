#include "ControlsTestForm.h"

#include "support/PublishedNames.h"
#include "zse/controls/ZSE.Controls.Buttons.h"

namespace {

using namespace ctltest;

TEST(Buttons, FrameSelection) {
  const struct {
    Integer State, PerState, Frames;
    bool Enabled, Pressed, Hot;
    Integer Expected;
  } cases[] = {
      {2, 4, 12, true, false, true, 9},    // state 2, hot
      {3, 4, 12, true, false, true, 1},    // state 3 needs 16 frames: state 0's hot frame
      {1, 4, 12, true, true, true, 6},     // pressed beats hot
      {1, 4, 12, false, true, true, 7},    // disabled beats everything
      {1, 3, 12, false, false, false, 3},  // disabled without a frame for it: the normal one
      {1, 2, 12, true, true, false, 2},    // pressed without a frame for it
      {1, 2, 12, true, false, true, 3},
      {2, 1, 12, true, true, true, 2},     // one frame per state shows it for every look
      {-1, 4, 12, true, false, false, 0},  // no frames before state 0
      {0, 4, 0, true, false, true, 1},     // no texture
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZSEButtonFrame(c.State, c.PerState, c.Frames, c.Enabled, c.Pressed, c.Hot), c.Expected)
        << c.State << "/" << c.PerState << " " << c.Enabled << c.Pressed << c.Hot;
}

// The names a skin's script and the inspector find on the skin controls.
TEST(Buttons, PublishedNames) {
  ExpectPublished({
      {TZSEButton::StaticClass(), u"DisplayText", tkUString, true},
      {TZSEButton::StaticClass(), u"Caption", tkUString},
  });
  // The text shown: the caption, literally.
  TZSEButton* button = Create<TZSEButton>(nullptr);
  button->SetCaption(u"Play %title%");
  EXPECT_EQ(GetStrProp(button, u"DisplayText"), u"Play %title%");
  Free(button);
}

struct ButtonForm : ControlsForm {
  TTestSource* Source = nullptr;
  TZSEButton* Button = nullptr;
  void SetUp() override {
    ControlsForm::SetUp();
    Source = Create<TTestSource>(nullptr);
    Button = Add<TZSEButton>(10, 10, TSize(20, 10));
    Button->SetAllowFading(false);
    SetFrameStrip(Button->GetSkin(), 12, 20, 10);
    Button->GetBindings()->AddLink(Source, u"State", u"State");
  }
  void TearDown() override {
    ControlsForm::TearDown();
    Free(Source);
  }
  Integer ShownFrame() { return FrameOfPixel(Pixel(15, 15)); }
  // The pointer comes to the button first, as it would.
  void Press() {
    Pixel(0, 0);  // painted: the layered window takes input only where it has pixels
    Headless::MouseMove(Screen(15, 15));
    Headless::MouseDown(Screen(15, 15));
    Headless::RunUntilIdle();
  }
};

// A caption cut to the button's width is its hint; a hint of its own, formatted with its pin's
// value, stays.
TEST_F(ButtonForm, ACutCaptionIsTheHintUnlessTheButtonHasOne) {
  const String caption = u"A caption far wider than the button";
  Button->SetCaption(caption);
  TZSEHintData data;
  Button->GetHint(TPoint(5, 5), data);
  EXPECT_EQ(data.Text, caption);
  Button->SetCaption(u"");
  data.Reset();
  Button->GetHint(TPoint(5, 5), data);
  EXPECT_EQ(data.Text, u"");

  Button->SetCaption(caption);
  Button->GetBindings()->AddLink(Source, u"State", u"Hint");
  Button->SetHint(u"Volume %v");
  Source->SetState(7);
  data.Reset();
  Button->GetHint(TPoint(5, 5), data);
  EXPECT_EQ(data.Text, u"Volume 7");
}

TEST_F(ButtonForm, DrawsTheFrameOfItsStateAndLook) {
  Source->SetState(2);
  EXPECT_EQ(ShownFrame(), 8);
  Headless::MouseMove(Screen(15, 15));
  Headless::RunUntilIdle();
  EXPECT_EQ(Button->GetFrameIndex(), 9);
  EXPECT_EQ(ShownFrame(), 9);
  Press();
  EXPECT_EQ(ShownFrame(), 10);
  Headless::MouseUp(Screen(15, 15));
  Headless::RunUntilIdle();
  EXPECT_EQ(ShownFrame(), 9);
  Source->SetState(3);  // beyond the texture
  EXPECT_EQ(ShownFrame(), 1);
  Button->SetEnabled(false);
  EXPECT_EQ(ShownFrame(), 3);
  Button->SetEnabled(true);
  Button->SetFramesPerState(1);
  Source->SetState(5);
  EXPECT_EQ(ShownFrame(), 5);
  Source->SetFlashing(true);  // not linked: no change
  Headless::MouseMove(Screen(150, 50));
  Headless::RunUntilIdle();
  Button->SetFramesPerState(4);
  Button->GetBindings()->AddLink(Source, u"Flashing", u"Flashing");
  Source->SetState(0);
  EXPECT_EQ(ShownFrame(), 1);  // flashing looks hot
}

TEST_F(ButtonForm, HoldRepeatsTheClickActionWithoutAClick) {
  Button->GetBindings()->AddLink(Source, u"Click", u"Action");
  Button->GetBindings()->AddLink(Source, u"Click", u"ActionOnHold");
  const UInt64 start = Headless::Clock()->NowMs();
  Press();
  EXPECT_TRUE(Button->IsHolding());
  Headless::Advance(350);
  Headless::MouseUp(Screen(15, 15));
  Headless::RunUntilIdle();
  const std::vector<UInt64> expected = {start + 100, start + 200, start + 300};
  EXPECT_EQ(Source->Click().Times, expected);
  EXPECT_FALSE(Button->IsHolding());
}

TEST_F(ButtonForm, LongClickFiresOnceAtASecondAndAShortPressClicks) {
  Button->GetBindings()->AddLink(Source, u"Click", u"Action");
  Button->GetBindings()->AddLink(Source, u"Hold", u"ActionOnHold");
  Button->GetBindings()->AddLink(Source, u"LongClick", u"ActionOnLongClick");
  const UInt64 start = Headless::Clock()->NowMs();
  Press();
  Headless::Advance(1250);
  Headless::MouseUp(Screen(15, 15));
  Headless::RunUntilIdle();
  EXPECT_EQ(Source->LongClick().Times, std::vector<UInt64>{start + 1000});
  EXPECT_EQ(Source->Hold().Times, (std::vector<UInt64>{start + 1000, start + 1100, start + 1200}));
  EXPECT_EQ(Source->Click().Runs, 0);

  // Released before the second: a plain click.
  Headless::Advance(1000);  // no double click
  Press();
  Headless::Advance(500);
  Headless::MouseUp(Screen(15, 15));
  Headless::RunUntilIdle();
  EXPECT_EQ(Source->Click().Runs, 1);
  EXPECT_EQ(Source->LongClick().Runs, 1);
}

TEST_F(ButtonForm, DisablingAHeldButtonStopsTheHold) {
  Button->GetBindings()->AddLink(Source, u"Hold", u"ActionOnHold");
  Press();
  ASSERT_TRUE(Button->IsHolding());
  Button->SetEnabled(false);
  Headless::Advance(1200);
  EXPECT_FALSE(Button->IsHolding());
  EXPECT_FALSE(Button->IsPressed());
  EXPECT_EQ(Source->Hold().Runs, 0);
  Headless::MouseUp(Screen(15, 15));
  Headless::RunUntilIdle();
}

TEST_F(ButtonForm, ADragRestingOverTheButtonClicksIt) {
  Button->GetBindings()->AddLink(Source, u"Click", u"Action");
  Button->DragEnter(nullptr);  // not asked for
  Headless::Advance(1500);
  EXPECT_EQ(Source->Click().Runs, 0);
  Button->SetClickOnDragOver(true);
  EXPECT_TRUE(Button->AcceptsDrop());
  Button->DragEnter(nullptr);
  Headless::Advance(900);
  Button->DragLeave(nullptr);
  Headless::Advance(500);
  EXPECT_EQ(Source->Click().Runs, 0);
  Button->DragEnter(nullptr);
  Headless::Advance(2500);
  EXPECT_EQ(Source->Click().Runs, 1);  // once
}

TEST_F(ButtonForm, CaptionIsDrawnLiterallyCentredInTheStateFont) {
  Button->GetPlaceInfo()->GetSize()->SetValue(TSize(180, 40));
  Button->SetCaption(u"%title 50%");
  EXPECT_EQ(Button->GetDisplayText(), u"%title 50%");
  for (Integer look = 0; look < 4; ++look) Button->GetFonts()->GetFont(look)->SetColor(0xFFFFFFFF);
  Button->GetFonts()->GetFont(1)->SetSize(Button->GetFonts()->GetFont(0)->GetSize() + 8);
  Pixel(0, 0);
  const TRect normal = Button->GetTextRect();
  EXPECT_EQ(Button->GetShownText(), u"%title 50%");
  EXPECT_NEAR(normal.Left + normal.Right, 180, 1);
  EXPECT_NEAR(normal.Top + normal.Bottom, 40, 1);
  // Some caption pixel is white (green full); the frame's pixels carry no green.
  auto hasText = [&](const TRect& r) {
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x)
        if (((Headless::WindowPixel(Form->GetHandle(), TPoint(10 + x, 10 + y)) >> 8) & 0xFF) > 128) return true;
    return false;
  };
  EXPECT_TRUE(hasText(normal));
  // The hot look's bigger font measures the caption anew.
  Headless::MouseMove(Screen(15, 15));
  Headless::RunUntilIdle();
  ASSERT_EQ(Button->GetFrameIndex(), 1);
  Pixel(0, 0);
  EXPECT_GT(Button->GetTextRect().Width(), normal.Width());
}

// A caption whose state font keeps the default colour, as the palette's new buttons and the
// templates' buttons leave it, is written in the default text colour, black, opaque.
TEST_F(ButtonForm, ACaptionInAFontOfTheDefaultColourIsDrawnInBlack) {
  Button->GetPlaceInfo()->GetSize()->SetValue(TSize(180, 40));
  Button->SetCaption(u"XYZ");
  ASSERT_TRUE(TAlphaColorHelper::IsDefault(Button->GetStateFont()->GetColor()));
  Pixel(0, 0);
  const TRect text = Button->GetTextRect();
  ASSERT_FALSE(text.IsEmpty());
  // The frame's pixels are full blue; the text's are dark.
  Integer ink = 0;
  for (Integer y = text.Top; y < text.Bottom; ++y)
    for (Integer x = text.Left; x < text.Right; ++x)
      ink += (Headless::WindowPixel(Form->GetHandle(), TPoint(10 + x, 10 + y)) & 0xFF) < 96;
  EXPECT_GT(ink, 10);
}

TEST(Buttons, StateFontsFollowTheLook) {
  TZSEButton* b = Create<TZSEButton>(nullptr);
  ctltest::SetFrameStrip(b->GetSkin(), 4, 2, 2);
  EXPECT_EQ(b->GetStateFont(), b->GetFonts()->GetFont(0));
  b->GetFonts()->GetFont(3);
  EXPECT_FALSE(b->GetFonts()->HasVaryingMetrics());
  b->GetFonts()->GetFont(3)->SetSize(20);
  EXPECT_TRUE(b->GetFonts()->HasVaryingMetrics());
  b->SetEnabled(false);
  EXPECT_EQ(b->GetFrameIndex(), 3);
  EXPECT_EQ(b->GetStateFont()->GetSize(), 20);
  Free(b);
}

}  // namespace
