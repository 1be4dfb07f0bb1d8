/*
 * Tests label controls on the headless backend. LabelTest puts a TProbeLabel on a borderless form;
 * the probe overrides the drawing and URL-opening hooks, so a test reads which rectangles and
 * colours were drawn and how often a URL would have opened. The other tests work on bare style
 * objects or build a form of their own. Text-dependent sizes are compared with MeasureTextSize
 * instead of fixed numbers, so they do not hang on one font.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ControlsTestSupport.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"

namespace {

using namespace testskin;

// Records what the label draws and opens instead of doing it.
class TProbeLabel : public TZCLLabel {
  ZCL_CLASS(TProbeLabel, TZCLLabel)
 public:
  using TZCLLabel::TZCLLabel;
  struct TDrawn {
    TRect R;
    TColor Color;
  };
  std::vector<TDrawn> Drawn;
  Integer Opened = 0;
  // R goes in and out: DrawEffects narrows it to what is left for the main text, while the
  // effect's own passes reach the DrawText override and land in Drawn.
  void RunEffects(TRect& R) {
    TZCLBitmap bitmap(100, 40);
    DrawEffects(bitmap.GetCanvas(), R);
  }

 protected:
  void DrawText(TCanvas*, const TRect& R, TColor Color) override { Drawn.push_back({R, Color}); }
  void OpenURL() override { ++Opened; }
};

struct TClickCounter {
  Integer Clicks = 0;
  void Click(TObject*) { ++Clicks; }
};

// The form owns the label, so Label is a plain pointer that dies with Form. The form is not shown
// here; a test that needs focus shows it itself.
class LabelTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 300, 200);
    Form->SetBorderStyle(bsNone);
    Label = Create<TProbeLabel>(Form.get());
    Label->SetParent(Form.get());
    Label->SetBounds(10, 10, 100, 40);
    Label->SetCaption(u"Caption");
  }
  TOwned<TForm> Form;
  TProbeLabel* Label = nullptr;
};

TEST(LabelStyle, EffectSizeIsClampedAndLineExcludesWordWrap) {
  TOwned<TZCLStyleLabel> style(Create<TZCLStyleLabel>(static_cast<TObject*>(nullptr)));
  // Sizes are limited to -10..10 with the sign kept: 25 is stored as 10, -25 as -10, and -3 stays.
  struct Case {
    Integer Set, Stored;
  } cases[] = {{25, 10}, {-25, -10}, {10, 10}, {-3, -3}, {0, 0}};
  for (const Case& c : cases) {
    style->SetEffectSize(c.Set);
    EXPECT_EQ(style->GetEffectSize(), c.Stored) << c.Set;
  }
  // Whichever of the two is set last switches the other off, so the style leaves here with
  // ShowLine on, which the copy below must take over.
  style->SetShowLine(true);
  style->SetWordWrap(true);
  EXPECT_FALSE(style->GetShowLine());
  style->SetShowLine(true);
  EXPECT_FALSE(style->GetWordWrap());

  TOwned<TZCLStyleLabel> copy(Create<TZCLStyleLabel>(static_cast<TObject*>(nullptr)));
  style->SetEffect(sleShadow);
  style->SetEffectSize(-4);
  copy->Assign(style.get());
  EXPECT_EQ(copy->GetEffect(), sleShadow);
  EXPECT_EQ(copy->GetEffectSize(), -4);
  EXPECT_TRUE(copy->GetShowLine());
}

// The parent is painted under a label whose content colour turns translucent, however it changes.
TEST_F(LabelTest, OpacityFollowsTheContentColour) {
  auto opaque = [&] { return Label->GetControlStyle().Contains(csOpaque); };
  Label->GetStyle()->GetColorContent()->SetValue(0xFF336699);
  Label->SetTransparent(false);
  EXPECT_TRUE(opaque());
  // The top byte is alpha: 0xFF is opaque, 0x80 about half, so this change alone must drop
  // csOpaque.
  Label->GetStyle()->GetColorContent()->SetValue(0x80336699);
  EXPECT_FALSE(opaque());
  TOwned<TZCLStyleLabel> solid(Create<TZCLStyleLabel>(static_cast<TObject*>(nullptr)));
  solid->GetColorContent()->SetValue(0xFF102030);
  Label->SetStyle(solid.get());
  EXPECT_TRUE(opaque());
  Label->SetTransparent(true);
  EXPECT_FALSE(opaque());
}

TEST_F(LabelTest, EffectsDrawTheShadowColourAroundOrBesideTheText) {
  Label->GetStyle()->GetColorShadow()->SetAsColor(TColor(0x123456));
  // A shadow of 3 takes 3 pixels off the right and bottom, 50 becoming 47 and 30 becoming 27, and
  // draws that rectangle shifted by (3, 3). A negative size takes them off the left and top and
  // shifts the other way. The contour's first pass is the narrowed rectangle moved by (1, 1).
  struct Case {
    TZCLLabelEffect Effect;
    Integer Size;
    size_t Draws;
    TRect Narrowed;
    TRect First;
  } cases[] = {
      // Contour: four corners per step, the text rectangle deflated by the size.
      {sleContour, 2, 8, TRect(12, 12, 48, 28), TRect(13, 13, 49, 29)},
      {sleShadow, 3, 1, TRect(10, 10, 47, 27), TRect(13, 13, 50, 30)},
      {sleShadow, -3, 1, TRect(13, 13, 50, 30), TRect(10, 10, 47, 27)},
      {sleContour, 0, 0, TRect(10, 10, 50, 30), TRect()},
      {sleNone, 4, 0, TRect(10, 10, 50, 30), TRect()},
  };
  for (const Case& c : cases) {
    Label->GetStyle()->SetEffect(c.Effect);
    Label->GetStyle()->SetEffectSize(c.Size);
    Label->Drawn.clear();
    TRect r(10, 10, 50, 30);
    Label->RunEffects(r);
    EXPECT_EQ(r, c.Narrowed) << int(c.Effect) << " " << c.Size;
    ASSERT_EQ(Label->Drawn.size(), c.Draws);
    for (const auto& d : Label->Drawn) EXPECT_EQ(d.Color, TColor(0x123456));
    if (c.Draws) { EXPECT_EQ(Label->Drawn[0].R, c.First); }
  }
}

TEST_F(LabelTest, UrlOpensOnlyWithoutAClickHandlerAndHitsOnlyOverTheText) {
  EXPECT_EQ(Label->GetCursor(), crDefault);
  Label->SetURL(u"https://example.org");
  EXPECT_EQ(Label->GetCursor(), crHandPoint);
  EXPECT_FALSE(Label->IsCursorStored());
  Label->Click();
  EXPECT_EQ(Label->Opened, 1);
  TClickCounter counter;
  // With a handler set, the click goes to it and the URL stays closed, so Opened keeps its 1.
  Label->OnClick = TNotifyEvent(&counter, &TClickCounter::Click);
  Label->Click();
  EXPECT_EQ(Label->Opened, 1);
  EXPECT_EQ(counter.Clicks, 1);

  const TRect text = Label->GetTextRect();
  ASSERT_FALSE(text.IsEmpty());
  // The hit test takes label coordinates packed in lParam; one pixel inside the text counts, the
  // label's top right corner beside it does not.
  EXPECT_NE(Label->Perform(CM_HITTEST, 0, MAKELPARAM(text.Left + 1, text.Top + 1)), 0);
  EXPECT_EQ(Label->Perform(CM_HITTEST, 0, MAKELPARAM(Label->GetWidth() - 1, 0)), 0);

  // A cursor chosen on purpose survives URL changes.
  Label->SetCursor(crIBeam);
  Label->SetURL(u"");
  EXPECT_EQ(Label->GetCursor(), crIBeam);
  EXPECT_TRUE(Label->IsCursorStored());
}

TEST_F(LabelTest, ClickWithoutUrlFocusesTheSubControl) {
  auto* edit = Create<TEdit>(Form.get());
  edit->SetParent(Form.get());
  edit->SetWidth(40);
  Label->GetSubControl()->SetControl(edit);
  Form->Show();
  Headless::RunUntilIdle();
  Label->Click();
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(Label->Opened, 0);
  // The sub-control sits at the right, the text keeps clear of it.
  EXPECT_EQ(edit->GetLeft(), Label->GetLeft() + Label->GetWidth() - 40);
  // The text rectangle is relative to the label, the edit's position to the form, so the label's
  // left is added first.
  EXPECT_LE(Label->GetLeft() + Label->GetTextRect().Right, edit->GetLeft() - 5);
}

TEST_F(LabelTest, AutoSizeFollowsWrapAndLineRules) {
  const TSize one = MeasureTextSize(Label->GetFont(), u"Caption");
  Label->SetAutoSize(true);
  EXPECT_EQ(Label->GetWidth(), one.cx);
  EXPECT_EQ(Label->GetHeight(), one.cy);
  // ShowLine keeps the width.
  Label->SetAutoSize(false);
  Label->SetWidth(200);
  Label->GetStyle()->SetShowLine(true);
  Label->SetAutoSize(true);
  EXPECT_EQ(Label->GetWidth(), 200);
  EXPECT_EQ(Label->GetHeight(), one.cy);
  EXPECT_EQ(Label->GetLineRect().Height(), 2);
  EXPECT_EQ(Label->GetLineRect().Width(), 200);
  // WordWrap wraps at the current width.
  Label->GetStyle()->SetWordWrap(true);
  EXPECT_FALSE(Label->GetStyle()->GetShowLine());
  Label->SetAutoSize(false);
  // Room for one word but not for two, so three words make three lines.
  Label->SetWidth(one.cx + 5);
  Label->SetCaption(u"Caption Caption Caption");
  Label->SetAutoSize(true);
  EXPECT_LE(Label->GetWidth(), one.cx + 5);
  EXPECT_EQ(Label->GetHeight(), 3 * one.cy);
}

TEST(ValidationLabel, EmptyCaptionIsAsLargeAsTheIconArea) {
  // Declared before the form so that it is destroyed after it, as the label works with the skin's
  // collection.
  TTestSkin skin;
  skin.Add(u"Labels.Textures.Icons", kButton, 16, 16, 5);
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  auto* label = Create<TZCLValidationLabel>(form.get());
  label->SetResourceCollection(skin.Get());
  label->SetParent(form.get());
  label->SetCaption(u"");
  label->AdjustSize();
  EXPECT_EQ(label->GetIcon(), vliWarning);
  EXPECT_EQ(label->GetWidth(), 16 + 5);
  EXPECT_EQ(label->GetHeight(), 16);
  label->SetCaption(u"Invalid");
  // Changing the caption resizes the label without another AdjustSize call; 21 is the 16-pixel
  // icon plus the 5 beside it.
  EXPECT_EQ(label->GetWidth(), 21 + MeasureTextSize(label->GetFont(), u"Invalid").cx);
  EXPECT_EQ(label->GetTextRect().Left, 21);
}

}  // namespace
