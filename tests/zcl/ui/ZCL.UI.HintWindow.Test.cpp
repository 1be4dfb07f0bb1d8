/*
 * Checks the hint window's size, place, font text and DPI, then the controller that shows and
 * hides it after a delay. The window tests call the hint directly. The controller tests share a
 * fixture with an active form, one control and prepared hint data; they feed Update and move the
 * headless clock with Advance, so no real time passes. Monitors, the cursor and the application's
 * ShowHint are global, and a test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/backends/headless/OS.Headless.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"

namespace {

TOwned<TZCLHintWindow> NewHint() {
  return TOwned<TZCLHintWindow>(Create<TZCLHintWindow>(static_cast<TComponent*>(nullptr)));
}

TEST(HintWindow, StaysInsideTheMonitor) {
  auto hint = NewHint();
  EXPECT_EQ(hint->GetStyle()->CreateRegion(TRect(0, 0, 50, 20)), nullptr);  // square corners
  const TRect size = hint->CalcHintRect(640, u"Some hint", nullptr);
  EXPECT_GT(size.Width(), 16);

  // Near the right edge: ends at the monitor's right edge.
  hint->ShowHintAt(u"Some hint", TRect(1900, 100, 1910, 110), 0, 2);
  EXPECT_EQ(hint->GetBoundsRect().Right, 1920);
  EXPECT_TRUE(IsWindowVisible(hint->GetHandle()));
  hint->HideHint();
  EXPECT_FALSE(IsWindowVisible(hint->GetHandle()));

  // Near the bottom: above the cursor.
  Headless::MouseMove(TPoint(500, 1070));
  Headless::RunUntilIdle();
  // The point lies 5 pixels below the pointer at 1070. The hint has to clear the pointer itself,
  // hence the limit of 1070 below.
  hint->ShowAtPoint(u"Another hint", TPoint(500, 1075));
  EXPECT_LE(hint->GetBoundsRect().Bottom, 1070);
  EXPECT_GE(hint->GetTop(), 0);
}

// The text form puts italic in the lowest bit, where the style set has bold.
TEST(HintWindow, FontTextKeepsItalicAndBoldApart) {
  auto hint = NewHint();
  // The last number of the text is a set of bits: 1 is italic, 2 is bold, and 15 = 1 + 2 + 4 + 8
  // is all four styles. The third field is the font height.
  const struct {
    const Char* Text;
    TFontStyles Styles;
  } cases[] = {{u"DejaVu Sans,0,-13,1", {fsItalic}},
               {u"DejaVu Sans,0,-13,2", {fsBold}},
               {u"DejaVu Sans,0,-13,15", {fsBold, fsItalic, fsUnderline, fsStrikeOut}}};
  for (const auto& c : cases) {
    hint->UpdateFont(c.Text);
    EXPECT_EQ(hint->GetFont()->GetStyle(), c.Styles) << StringToUTF8(c.Text);
    EXPECT_EQ(hint->GetFont()->GetHeight(), -13);
    // Writing the font back must give the same text, so the bits are mapped in both directions.
    EXPECT_EQ(HintFontText(hint->GetFont()), c.Text);
  }
}

TEST(HintWindow, LongWordsWrapAtAThirdOfTheScreen) {
  auto hint = NewHint();
  String text;
  for (int i = 0; i < 60; ++i) text += u"word ";
  // 640 is a third of the 1920 pixel wide screen. It limits the text, so the window may be a
  // little wider.
  const TRect r = hint->CalcHintRect(640, text, nullptr);
  EXPECT_LE(r.Width(), 640 + 16);
  EXPECT_GT(r.Height(), 40);  // several rows, no height limit
}

TEST(HintWindow, MeasuredAtTheDpiOfTheTargetMonitor) {
  SetMonitors(THeadlessConfig::Dual(96, 144).Monitors);
  auto hint = NewHint();
  EXPECT_EQ(hint->GetCurrentPPI(), 96);
  hint->ShowHintAt(u"Hint", TRect(2000, 100, 2100, 120), 0, 2);
  EXPECT_EQ(hint->GetCurrentPPI(), 144);
  hint->HideHint();
  // The window goes before the monitors are changed back, so it does not see that change. The
  // monitor set is global and later tests expect the single one.
  hint.reset();
  SetMonitors(THeadlessConfig::Single(96).Monitors);
}

TEST(HintWindow, ControlsReplaceThePlainHintWindow) {
  TOwned<TZCLCustomControl> control(Create<TZCLCustomControl>(static_cast<TComponent*>(nullptr)));
  THintInfo info;
  // Starts from the plain class; the control swaps it in the record that the message points to.
  info.HintWindowClass = THintWindow::StaticClass();
  control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintWindowClass, TZCLHintWindow::StaticClass());
}

class TTestController : public TZCLHintController {
  ZCL_CLASS(TTestController, TZCLHintController)
 public:
  using TZCLHintController::TZCLHintController;
  // Set by the fixture, so a test decides which control, and with it which form, the hint belongs
  // to.
  TControl* Owner = nullptr;

 protected:
  TControl* GetOwnerControl(TObject*, const TZCLHintData&) override { return Owner; }
};

class HintControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 300, 200);
    Control = Create<TZCLCustomControl>(static_cast<TComponent*>(Form.get()));
    Control->SetParent(Form.get());
    Form->Show();
    // The controller shows hints only for an active form, so the form is brought to the front and
    // the activation processed before the controller exists.
    SetForegroundWindow(Form->GetHandle());
    Headless::RunUntilIdle();
    Controller.reset(Create<TTestController>(static_cast<TComponent*>(nullptr)));
    Controller->Owner = Control;
    Data = InitHintInfo();
    Data.Delay = 300;
    Data.Text = u"[B]Part[/B] of the control";
    Data.ScreenBounds = TRect(120, 120, 160, 140);
  }
  void TearDown() override {
    // The controller goes first, since it refers to a control that the form owns and frees.
    Controller.reset();
    Form.reset();
  }
  TOwned<TForm> Form;
  TZCLCustomControl* Control = nullptr;
  TOwned<TTestController> Controller;
  TZCLHintData Data;
};

TEST_F(HintControllerTest, WaitsShowsAndHidesAfterThePause) {
  ASSERT_TRUE(Form->GetActive());
  Controller->Update(Control, TPoint(130, 130), Data);
  Headless::Advance(200);
  EXPECT_FALSE(Controller->IsShown());
  // Another point of the same object restarts the delay.
  Controller->Update(Control, TPoint(131, 130), Data);
  Headless::Advance(200);
  EXPECT_FALSE(Controller->IsShown());
  Headless::Advance(150);
  ASSERT_TRUE(Controller->IsShown());
  ASSERT_NE(Controller->GetHintWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(Controller->GetHintWindow()->GetHandle()));
  // Goes 50 beyond the pause, so the check does not depend on the exact tick.
  Headless::Advance(Cardinal(Application->GetHintHidePause()) + 50);
  EXPECT_FALSE(Controller->IsShown());
  EXPECT_EQ(Controller->GetHintWindow(), nullptr);
}

TEST_F(HintControllerTest, HidesWhenTheFormLosesTheActivation) {
  Controller->Update(Control, TPoint(130, 130), Data);
  Headless::Advance(310);
  ASSERT_TRUE(Controller->IsShown());
  TOwned<TForm> other(TCustomForm::CreateNew<TForm>(nullptr));
  other->Show();
  SetForegroundWindow(other->GetHandle());
  Headless::RunUntilIdle();
  ASSERT_FALSE(Form->GetActive());
  Headless::Advance(20);
  EXPECT_FALSE(Controller->IsShown());
  // Nothing is shown for an inactive form.
  Controller->Update(Control, TPoint(140, 130), Data);
  Headless::Advance(400);
  EXPECT_FALSE(Controller->IsShown());
}

TEST_F(HintControllerTest, EmptyTextOrHintsOffShowNothing) {
  TZCLHintData empty = Data;
  empty.Text.clear();
  Controller->Update(Control, TPoint(130, 130), empty);
  Headless::Advance(400);
  EXPECT_FALSE(Controller->IsShown());
  Application->SetShowHint(false);
  // A different point from the one above, so this counts as a new request and not as a repeat.
  Controller->Update(Control, TPoint(131, 130), Data);
  Headless::Advance(400);
  EXPECT_FALSE(Controller->IsShown());
  Application->SetShowHint(true);
}

// A hint without bounds sits just below what the cursor shows: a picture whose last visible row
// lies 17 rows below its hot spot puts the hint 17 pixels below the pointer, not a cursor's box.
TEST_F(HintControllerTest, AtTheCursorTheHintSitsBelowTheCursorsPicture) {
  std::vector<uint32_t> pixels(16 * 32, 0);
  // One opaque column from row 3 to row 19, with the hot spot at row 3. The first free row is 20,
  // and 20 - 3 = 17 is the distance expected below.
  for (int y = 3; y < 20; ++y) pixels[size_t(y) * 16 + 4] = 0xFF000000u;
  HCURSOR cursor = CreateCursorFromPixels(pixels.data(), 16, 32, 2, 3);
  HCURSOR previous = SetCursor(cursor);
  TZCLHintData atCursor = Data;
  atCursor.ScreenBounds = TRect();
  Controller->Update(Control, TPoint(130, 130), atCursor);
  Headless::Advance(310);
  ASSERT_TRUE(Controller->IsShown());
  EXPECT_EQ(Controller->GetHintWindow()->GetBoundsRect().Top, 130 + 17);
  // The old cursor is put back first, because a cursor must not be destroyed while it is in use.
  SetCursor(previous);
  DestroyCursor(cursor);
}

}  // namespace
