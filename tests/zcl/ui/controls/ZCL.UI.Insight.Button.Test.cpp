/*
 * Tests a button that opens a search over the controls of its form, from the typed query to the
 * highlight laid over the chosen control. Small container classes stand for pages and groups, and
 * their adapters tell the search how to walk, name and show them. Adapters are registered once for
 * the process, while the form and its controls are built anew for each fixture test. The headless
 * backend supplies clicks, keys, time and pixels, and RunUntilIdle lets pending work finish before
 * its effects are checked. The last two tests check the popup's outline and alignment as plain
 * functions of numbers.
 */
#include <gtest/gtest.h>

#include "rtl/RTL.Strings.h"

#include <vector>

#include "../UiTestSupport.h"
#include "os/OS.Monitors.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Insight.Button.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

namespace {

// A plain windowed container standing for a page or a group: its caption names what lies inside.
class TTestGroup : public TCustomControl {
  ZCL_CLASS(TTestGroup, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  // Static because the adapter is registered by class and sees only the object passed in. It
  // outlives a test, so SetUp resets it.
  static inline bool RefuseToShow = false;
};

// Pages: every page is searched, shown or not.
class TTestPages : public TCustomControl {
  ZCL_CLASS(TTestPages, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
};

class TTestGroupAdapter : public TZCLUIInsightAdapterWinControl {
  ZCL_CLASS(TTestGroupAdapter, TZCLUIInsightAdapterWinControl)
 public:
  // Returning false keeps the group itself out of the results; its caption appears only as part of
  // the path of what lies inside.
  bool GetCaption(TObject*, String& Text) const override {
    Text.clear();
    return false;
  }
  bool GetGroupCaption(TObject* Object, String& Text) const override {
    Text = static_cast<TControl*>(Object)->GetCaption();
    return true;
  }
  // The result tells the caller whether the object could be shown, and a refusal leaves its
  // visibility as it was.
  bool MakeVisible(TObject* Object) const override {
    if (TTestGroup::RefuseToShow) return false;
    static_cast<TControl*>(Object)->SetVisible(true);
    return true;
  }
};

class TTestPagesAdapter : public TZCLUIInsightAdapterWinControl {
  ZCL_CLASS(TTestPagesAdapter, TZCLUIInsightAdapterWinControl)
 public:
  // Adds the children without asking whether they are visible, which is how controls on the hidden
  // General page are still found.
  void EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const override {
    auto* pages = static_cast<TWinControl*>(Object);
    for (Integer i = 0; i < pages->GetControlCount(); ++i) Builder->Add(pages->GetControl(i));
  }
};

class InsightButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Registering a class twice raises an error, and gtest runs this function again when the tests
    // are repeated in one process.
    static bool registered = false;
    if (registered) return;
    registered = true;
    TZCLUIInsight::Register<TTestGroupAdapter>(TTestGroup::StaticClass());
    TZCLUIInsight::Register<TTestPagesAdapter>(TTestPages::StaticClass());
  }
  template <class T>
  T* Add(TWinControl* Parent, const String& Caption, const TRect& R) {
    // The form is the owner whatever the parent is, so resetting Form frees the nested controls
    // too.
    T* c = Create<T>(Form.get());
    c->SetCaption(Caption);
    c->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    c->SetParent(Parent);
    return c;
  }
  void SetUp() override {
    TTestGroup::RefuseToShow = false;
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(100, 100, 500, 300);
    Button = Add<TZCLUIInsightButton>(Form.get(), u"Search", TRect(10, 10, 40, 35));
    auto* pages = Add<TTestPages>(Form.get(), u"", TRect(0, 50, 500, 250));
    // General and Other share one rectangle, as pages do. General holds the group Interface with
    // two check boxes, and Other holds Sounds directly, so the paths have different depths.
    General = Add<TTestGroup>(pages, u"General", TRect(0, 0, 500, 200));
    Other = Add<TTestGroup>(pages, u"Other", TRect(0, 0, 500, 200));
    auto* group = Add<TTestGroup>(General, u"Interface", TRect(10, 10, 300, 150));
    Hints = Add<TZCLCheckBox>(group, u"Show hints", TRect(10, 20, 200, 40));
    // The word "hint" is in this box's hint but not in its caption, so a match here must come from
    // the hint.
    Add<TZCLCheckBox>(group, u"Show toolbar", TRect(10, 50, 200, 70))->SetHint(u"Hint texts appear below");
    Add<TZCLCheckBox>(Other, u"Sounds", TRect(10, 20, 200, 40));
    General->SetVisible(false);  // a page not shown now
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    // Popups go before their form, as they would have closed by then.
    Button->SetDroppedDown(false);
    // The highlight is reached through the button, so it has to be freed before the form takes the
    // button with it.
    Free(Button->GetHighlight());
    Headless::RunUntilIdle();
    Form.reset();
  }
  TZCLUIInsightSearchPopupWindow* Open() {
    Button->SetDroppedDown(true);
    return static_cast<TZCLUIInsightSearchPopupWindow*>(Button->GetDropDown());
  }
  // Returns each result as "text | path", taken from the first two columns in the order shown.
  // UpdateResults is called directly, so the rows can be read without running the message loop.
  static std::vector<String> Rows(TZCLUIInsightSearchPopupWindow* Popup, const String& Query) {
    Popup->GetSearchBox()->SetText(Query);
    Popup->UpdateResults();
    std::vector<String> rows;
    TZCLTreeListNode* root = Popup->GetResults()->GetRootNode();
    for (Integer i = 0; i < root->GetChildrenCount(); ++i)
      rows.push_back(root->GetChild(i)->GetValue(0) + u" | " + root->GetChild(i)->GetValue(1));
    return rows;
  }

  TOwned<TForm> Form;
  TZCLUIInsightButton* Button = nullptr;
  TTestGroup* General = nullptr;
  TTestGroup* Other = nullptr;
  TZCLCheckBox* Hints = nullptr;
};

TEST_F(InsightButtonTest, FindsControlsByCaptionAndHintWithTheirGroupPath) {
  TZCLUIInsightSearchPopupWindow* popup = Open();
  ASSERT_NE(popup, nullptr);
  const std::vector<String> expected{u"Show hints | General \u00BB Interface",
                                     u"Hint texts appear below | General \u00BB Interface"};
  EXPECT_EQ(Rows(popup, u"hint"), expected);
  // Words are matched separately and in any order, but within one text: "Show toolbar" has "show"
  // in its caption and "hint" only in its hint, so it is not listed.
  EXPECT_EQ(Rows(popup, u"show hint"), (std::vector<String>{u"Show hints | General \u00BB Interface"}));
  EXPECT_EQ(Rows(popup, u"hint show"), Rows(popup, u"show hint"));
  // Part of a word is enough and case does not matter: "sound" finds "Sounds".
  EXPECT_EQ(Rows(popup, u"sound"), (std::vector<String>{u"Sounds | Other"}));
  EXPECT_TRUE(Rows(popup, u"").empty());
  // Reopened, the popup shows the last query and its results again.
  Rows(popup, u"hint");
  Headless::RunUntilIdle();  // the rows are painted: text above, path below
  EXPECT_GT(popup->GetResults()->GetOptionsView()->GetNodes()->GetHeight(), 20);
  Button->SetDroppedDown(false);
  Headless::RunUntilIdle();
  popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetSearchBox()->GetText(), u"hint");
  EXPECT_EQ(popup->GetResults()->GetRootNode()->GetChildrenCount(), 2);
}

// The search opens ready for typing: a click on the button gives the search box the keyboard,
// and the words typed next are the query.
TEST_F(InsightButtonTest, TheSearchBoxTakesTheKeyboardWhenTheSearchOpens) {
  // A simulated mouse click rather than SetDroppedDown, so that focus moves as it does for a user.
  Headless::Click(Button->ClientToScreen(TPoint(Button->GetWidth() / 2, Button->GetHeight() / 2)));
  Headless::RunUntilIdle();
  auto* popup = static_cast<TZCLUIInsightSearchPopupWindow*>(Button->GetDropDown());
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->GetVisible());
  EXPECT_TRUE(popup->GetSearchBox()->Focused());
  // The virtual key code of a letter is its upper-case character, hence the capitals. The text is
  // compared in lower case, so the shift state does not matter.
  for (Char c : String(u"SOUND")) Headless::KeyPress(Word(c));
  Headless::RunUntilIdle();
  EXPECT_EQ(LowerCase(popup->GetSearchBox()->GetText()), u"sound");
  Button->SetDroppedDown(false);
  Headless::RunUntilIdle();

  // Its key opens it from anywhere in the form, ready for typing too.
  Button->SetShortCut(VK_F6);
  Headless::Advance(1000);  // past the pause a closed drop-down keeps before it opens again
  Headless::KeyPress(VK_F6);
  Headless::RunUntilIdle();
  popup = static_cast<TZCLUIInsightSearchPopupWindow*>(Button->GetDropDown());
  ASSERT_NE(popup, nullptr) << "F6 opened no search";
  EXPECT_TRUE(popup->GetSearchBox()->Focused());
}

TEST_F(InsightButtonTest, ChoosingAResultShowsItsPageAndMarksTheControl) {
  TZCLUIInsightSearchPopupWindow* popup = Open();
  ASSERT_NE(popup, nullptr);
  // This query leaves one row, so child 0 below is the "Show hints" box on the hidden page.
  Rows(popup, u"show hints");
  TZCLTreeListNode* row = popup->GetResults()->GetRootNode()->GetChild(0);
  popup->SelectResult(row);
  popup->ClosePopup();
  Headless::RunUntilIdle();
  EXPECT_TRUE(General->GetVisible());
  ASSERT_NE(Button->GetHighlight(), nullptr);
  // The highlight is a window of its own, so its bounds are compared in screen coordinates.
  const TPoint origin = Hints->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(Button->GetHighlight()->GetBoundsRect(),
            TRect(origin.X, origin.Y, origin.X + Hints->GetWidth(), origin.Y + Hints->GetHeight()));
  // It blinks at the caret rate between two strengths of red.
  TZCLUIInsightHighlightWindow* marker = Button->GetHighlight();
  std::vector<Integer> strengths{marker->GetAlphaBlendValue()};
  for (int tick = 0; tick < 3; ++tick) {
    // One millisecond more than the blink time carries the clock past the next tick. The strength
    // is 40 at the start and after the first tick, then 20, then 40 again.
    Headless::Advance(GetCaretBlinkTime() + 1);
    strengths.push_back(marker->GetAlphaBlendValue());
  }
  EXPECT_EQ(strengths, (std::vector<Integer>{40, 40, 20, 40}));
}

TEST_F(InsightButtonTest, UnknownObjectsAndTargetsOffScreenRaise) {
  // Builds a candidate by hand from a chain of controls, outermost first, so objects that a search
  // would not list can be tried as well.
  auto select = [&](std::vector<TObject*> Controls) {
    auto* candidate = Create<TZCLUIInsightCandidate>();
    candidate->Controls = std::move(Controls);
    Button->SelectCandidate(candidate);
  };
  TOwned<TComponent> plain(Create<TComponent>(static_cast<TComponent*>(nullptr)));
  // Caught by hand instead of with EXPECT_THROW because the message is checked too. FAIL is
  // reached only if nothing was thrown.
  try {
    select({plain.get()});
    FAIL() << "no adapter";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.GetMessage(), u"Adapter was not found for \"TComponent\"");
  }
  // A page that cannot be shown is marked itself; one that is hidden cannot be found on screen.
  TTestGroup::RefuseToShow = true;
  try {
    // General is hidden since SetUp and now refuses to be shown, so the search for a target stops
    // at it and never gets to Hints. The message therefore names the group's class.
    select({General, Hints});
    FAIL() << "hidden page";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.GetMessage(), u"Cannot find the \"TTestGroup\" object on screen");
  }
  // Other refuses as well but is already visible, so it has bounds on screen and can be marked.
  select({Other});
  EXPECT_NE(Button->GetHighlight(), nullptr);
}

class TTestInsightButton : public TZCLUIInsightButton {
  ZCL_CLASS(TTestInsightButton, TZCLUIInsightButton)
 public:
  using TZCLUIInsightButton::TZCLUIInsightButton;
  String HintAt() {
    String hint = GetHint();
    // DoGetHint changes the text in place, so the plain hint goes in and the hint as displayed
    // comes out.
    DoGetHint(TPoint(), hint);
    return hint;
  }
};

TEST_F(InsightButtonTest, TheShortCutOpensTheSearchAndShowsInTheHint) {
  auto* button = Add<TTestInsightButton>(Form.get(), u"", TRect(50, 10, 80, 35));
  button->SetHint(u"Search");
  EXPECT_EQ(button->HintAt(), u"Search");
  button->SetShortCut(scCtrl | TShortCut('F'));
  ASSERT_NE(button->GetShortCutAction(), nullptr);
  // The expected text is built with the same menu helper, so the test does not depend on how the
  // key is spelled out.
  EXPECT_EQ(button->HintAt(), MenuTextWithShortCut(u"Search", scCtrl | TShortCut('F')));
  button->GetShortCutAction()->Execute();
  EXPECT_TRUE(button->GetDroppedDown());
  button->SetDroppedDown(false);
  // Zero means no shortcut, and the action made for it must go too.
  button->SetShortCut(0);
  EXPECT_EQ(button->GetShortCutAction(), nullptr);
  Headless::RunUntilIdle();
}

TEST_F(InsightButtonTest, ThePopupTakesTheButtonsStylesAndPaintsItsOutline) {
  // The styles are changed before the popup opens. Each part gets a value of its own, so a style
  // handed to the wrong part would show up below.
  Button->GetStyleSearchEdit()->GetColorContent()->SetValue(0xFF123456);
  Button->GetStyleSearchResults()->GetColor(1)->SetValue(0xFF654321);
  Button->GetStyleSearchEditButton()->GetColorText()->SetValue(0xFF00AA00);
  Button->GetStyleSearchResultsScrollBox()->GetTextureSizeGripArea()->SetScalable(TZCLBoolean::False);
  TZCLUIInsightSearchPopupWindow* popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetSearchBox()->GetStyle()->GetColorContent()->GetValue(), 0xFF123456u);
  EXPECT_EQ(popup->GetSearchBox()->GetStyleButton()->GetColorText()->GetValue(), 0xFF00AA00u);
  EXPECT_EQ(popup->GetResults()->GetStyle()->GetColor(1)->GetValue(), 0xFF654321u);
  EXPECT_EQ(popup->GetResults()->GetStyleScrollBox()->GetTextureSizeGripArea()->GetScalable(), TZCLBoolean::False);
  Headless::RunUntilIdle();
  // The button is above: the pointer is at the top, the left edge is the outline, then the fill.
  const Integer y = popup->GetClientHeight() / 2;
  // Drops the alpha byte and brings a TColor, which keeps red in its lowest byte, into the byte
  // order of the pixels read from the window.
  auto rgb = [](TColor C) { return TAlphaColorHelper::FromColor(C) & 0xFFFFFF; };
  // With equal colours the two pixel checks below could not tell outline from fill.
  ASSERT_NE(rgb(popup->GetColor()), rgb(popup->GetBorderColor()));
  EXPECT_EQ(Headless::WindowPixel(popup->GetHandle(), TPoint(0, y)) & 0xFFFFFF, rgb(popup->GetBorderColor()));
  EXPECT_EQ(Headless::WindowPixel(popup->GetHandle(), TPoint(3, y)) & 0xFFFFFF, rgb(popup->GetColor()));
}

TEST(InsightButton, TheOutlinePointsAtTheButton) {
  const TRect r(0, 0, 600, 400);
  // Centre is the button's centre relative to the popup. For (300, -10) and a pointer of 8 the tip
  // is at (300, 0), its base runs from 292 to 308 and the body starts at y = 8. Each outline ends
  // on its first point, which closes it. In the last case a base would start at 4 - 8 = -4,
  // outside the rectangle, and no pointer is drawn.
  struct Case {
    TPoint Centre;
    std::vector<TPoint> Outline;
    TRect Padding;
  } cases[] = {
      // Above the popup: the pointer on top.
      {{300, -10}, {{0, 8}, {292, 8}, {300, 0}, {308, 8}, {600, 8}, {600, 400}, {0, 400}, {0, 8}}, {5, 13, 5, 5}},
      // Below it: the pointer at the bottom.
      {{100, 410}, {{0, 0}, {600, 0}, {600, 392}, {108, 392}, {100, 400}, {92, 392}, {0, 392}, {0, 0}}, {5, 5, 5, 13}},
      // Beside it: a plain rectangle.
      {{4, -10}, {{0, 0}, {600, 0}, {600, 400}, {0, 400}, {0, 0}}, {5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    // The padding is changed in place, from 5 to 5 + 8 = 13 on the pointer's side, so each case
    // needs a fresh one.
    TRect padding(5, 5, 5, 5);
    EXPECT_EQ(InsightPopupOutline(r, c.Centre, 8, padding), c.Outline);
    EXPECT_EQ(padding, c.Padding);
  }
}

TEST(InsightButton, PopupAlignmentFollowsTheButtonsPlace) {
  // In a width of 400 the limits lie at a quarter and three quarters: below 100 gives 0, 100 to
  // 300 inclusive gives 2, and above 300 gives 1.
  struct Case {
    Integer Left, Expected;
  } cases[] = {{0, 0}, {99, 0}, {100, 2}, {200, 2}, {300, 2}, {301, 1}, {390, 1}};
  for (const Case& c : cases) EXPECT_EQ(InsightPopupAlignment(c.Left, 400), c.Expected) << c.Left;
}

}  // namespace
