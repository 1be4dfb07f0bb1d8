/*
 * Tests popup menus, their item kinds and the menu bar with simulated keys, mouse and clock. Popup
 * runs a modal loop and returns once the menu has closed, so a test queues its steps beforehand
 * and Application->OnIdle runs one per idle turn inside the loop. Script does this for popup menus
 * and closes a loop left open; StepOnIdle and OpenByF10 do it for the bar. Steps copy what they
 * see of the menu windows into locals that are checked afterwards. Chosen commands are posted,
 * which is why clicks are checked after a further RunUntilIdle.
 */
#include "zcl/ui/controls/ZCL.UI.Menus.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "ControlsTestSupport.h"
#include "os/OS.Input.h"
#include "rtl/RTL.StringList.h"
#include "support/HeadlessFixture.h"
#include "support/ShownMenu.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"

namespace {

// Records captions in click order. The cast holds because the handler is attached to menu items
// alone.
struct TClicks {
  std::vector<String> Order;
  void Click(TObject* Sender) { Order.push_back(static_cast<TMenuItem*>(Sender)->GetCaption()); }
};

// A form that records the menu-loop messages it receives, in order with the clicks.
class TLoopForm : public TForm {
  ZCL_CLASS(TLoopForm, TForm)
 public:
  using TForm::TForm;
  // Null until a test sets it; while null, messages pass unrecorded.
  std::vector<String>* Journal = nullptr;

 protected:
  void WndProc(TMessage& Message) override {
    if (Journal && Message.Msg == WM_ENTERMENULOOP) Journal->push_back(u"enter");
    if (Journal && Message.Msg == WM_EXITMENULOOP) Journal->push_back(u"exit");
    inherited::WndProc(Message);
  }
};

class MenusTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FForm = TCustomForm::CreateNew<TLoopForm>(nullptr);
    FForm->SetBorderStyle(bsNone);
    FForm->SetBoundsRect(TRect(100, 100, 500, 400));
    FForm->Show();
    Headless::RunUntilIdle();
    // Owned by the form, so freeing the form in TearDown frees the menu as well.
    FMenu = ::Create<TZCLPopupMenu>(FForm);
  }
  void TearDown() override {
    // The idle handler points into this fixture or at a test's deque, so it is cleared before
    // anything else goes.
    Application->OnIdle = nullptr;
    Free(FForm);
    THeadlessTest::TearDown();
  }

  // Adds to the root unless a parent is given; the caption "-" makes a separator. Clicks are
  // recorded in FClicks.
  TMenuItem* Add(const String& Caption, TMenuItem* Parent = nullptr) {
    return MenuItemAdd(Parent ? Parent : FMenu->GetItems(), Caption, TNotifyEvent(&FClicks, &TClicks::Click));
  }

  // Runs the steps one per idle turn of the menu loop; a loop still open afterwards is closed and
  // the test fails.
  void Script(std::vector<std::function<void()>> Steps) {
    FSteps.assign(Steps.begin(), Steps.end());
    FStuck = false;
    Application->OnIdle = TIdleEvent(
        this, +[](MenusTest* T, TObject*, bool& Done) {
          // Done left false asks for another idle turn, so the steps go on without any message
          // arriving.
          Done = false;
          if (!T->FSteps.empty()) {
            // Copied and taken off the queue before it runs, so an idle turn nested in the step
            // gets the next one, not the same again.
            auto step = T->FSteps.front();
            T->FSteps.pop_front();
            step();
          } else if (TZCLMenuPopupWindow* w = T->ShownWindow(); w && w->GetLooper()) {
            // No steps are left and the loop is still open: note it and close the menu, or Popup
            // would not return. Tests whose last step closes nothing rely on this and leave FStuck
            // unchecked.
            T->FStuck = true;
            w->GetLooper()->CloseMenu(nullptr);
          }
        });
  }
  // The root window of the menu the form's components show, whichever it is.
  TZCLMenuPopupWindow* ShownWindow() { return ShownMenuWindow(FForm); }
  // The captions the root window lists.
  std::vector<String> Listed() {
    std::vector<String> out;
    TZCLMenuPopupWindow* w = ShownWindow();
    // Without a window the loop body never runs and the list is empty.
    for (Integer i = 0; w && i < w->GetCount(); ++i) out.push_back(w->GetItem(i)->Item->GetCaption());
    return out;
  }
  TZCLMenuPopupLooper* Looper() { return FMenu->GetMenuWindow() ? FMenu->GetMenuWindow()->GetLooper() : nullptr; }
  static void Key(WORD Vk) { Headless::KeyPress(Vk); }
  // The screen centre of the root window's item.
  TPoint ItemCentre(TZCLMenuWindow* W, Integer Index) {
    // Item bounds are in the window's client coordinates, the simulated mouse works on screen
    // points.
    const TRect b = W->GetItem(Index)->Bounds;
    return W->ClientToScreen(TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
  }

  // Runs the steps one per idle turn of the menu loops to come.
  static void StepOnIdle(std::deque<std::function<void()>>& Steps) {
    // The handler holds a pointer to the caller's deque, which must live as long as idle turns can
    // come. Unlike Script it never closes a menu, so the steps have to do that themselves.
    Application->OnIdle = TIdleEvent(
        &Steps, +[](std::deque<std::function<void()>>* S, TObject*, bool& Done) {
          Done = false;
          if (S->empty()) return;
          auto step = S->front();
          S->pop_front();
          step();
        });
  }

  // Opens the bar's menus by F10 and runs the steps one per idle turn of the menu loop.
  void OpenByF10(TZCLMainMenu* Bar, std::deque<std::function<void()>>& Steps) {
    StepOnIdle(Steps);
    TMessage f10{WM_KEYDOWN, VK_F10, 0, 0};
    EXPECT_TRUE(Bar->IsShortCut(f10));
    // Goes on while no popup window is there or steps remain, but five times at most, so a bar
    // that fails to open ends in a failed check and not in an endless wait.
    for (Integer i = 0; i < 5 && (Bar->GetPopupWindow() == nullptr || !Steps.empty()); ++i) Headless::RunUntilIdle();
  }

  TLoopForm* FForm = nullptr;
  TZCLPopupMenu* FMenu = nullptr;
  TClicks FClicks;
  std::deque<std::function<void()>> FSteps;
  bool FStuck = false;
};

TEST(MenuTexts, ShortCutTextsFollowTheirTable) {
  // Modifiers come out in a fixed order, Shift before Ctrl before Alt, however they were combined.
  // The bare numbers are virtual key codes: 0xB3 is play/pause, 0x63 numpad 3 and 0x13 Pause.
  const std::pair<TShortCut, const char16_t*> cases[] = {
      {TShortCut(scAlt | scCtrl | VK_F5), u"Ctrl+Alt+F5"},
      {0xB3, u"Media Play/Pause"},
      {0, u""},
      {TShortCut(scCtrl | scShift | 'S'), u"Shift+Ctrl+S"},
      {0x63, u"Num 3"},
      {0x13, u"Break"},
  };
  for (auto [shortCut, text] : cases) EXPECT_EQ(TZCLShortCut::ToText(shortCut), text) << shortCut;
  EXPECT_EQ(MenuTextWithShortCut(u"", TShortCut(scCtrl | 'O')), u"Ctrl+O");
  EXPECT_EQ(MenuTextWithShortCut(u"Open", 0), u"Open");
  EXPECT_EQ(MenuTextWithShortCut(u"Open", TShortCut(scCtrl | 'O')), u"Open (Ctrl+O)");
  // Each ampersand is doubled, so none is taken for an accelerator mark: one becomes two, two
  // become four.
  EXPECT_EQ(MenuEscapeText(u"A & B&&"), u"A && B&&&&");
}

// After the frame count the arguments are checked, radio and hot; -1 means the gutter has no frame
// for that state.
TEST(MenuTexts, CheckMarksComeFromTheGutterFrames) {
  // Gutter of 10 frames: unchecked hot check item 7, checked radio 4; 6 frames: no unchecked radio.
  EXPECT_EQ(TZCLStylePopupMenu::CheckMarkFrame(10, false, false, true), 7);
  EXPECT_EQ(TZCLStylePopupMenu::CheckMarkFrame(10, true, true, false), 4);
  EXPECT_EQ(TZCLStylePopupMenu::CheckMarkFrame(6, false, true, false), -1);
  EXPECT_EQ(TZCLStylePopupMenu::CheckMarkFrame(10, true, false, true), 3);
}

TEST(MenuTexts, AShowDelayOfZeroOrOneBecomesOneMillisecond) {
  EXPECT_EQ(TZCLMenuPopupLooper::MenuShowDelay(0), 1u);
  EXPECT_EQ(TZCLMenuPopupLooper::MenuShowDelay(1), 1u);
  EXPECT_EQ(TZCLMenuPopupLooper::MenuShowDelay(400), 400u);
}

TEST_F(MenusTest, SeparatorsAreNeverLeadingDoubledOrTrailingAndHiddenItemsAreLeftOut) {
  struct TCase {
    std::vector<String> Captions;
    std::vector<String> Expected;
  };
  // In the third case the hidden item leaves two separators side by side, which must merge into
  // one.
  const TCase cases[] = {
      {{u"A", u"-", u"-", u"B", u"-"}, {u"A", u"-", u"B"}},
      {{u"-", u"A"}, {u"A"}},
      {{u"A", u"-", u"hidden", u"-", u"B"}, {u"A", u"-", u"B"}},
  };
  for (const TCase& c : cases) {
    FMenu->GetItems()->Clear();
    for (const String& caption : c.Captions) Add(caption)->SetVisible(caption != u"hidden");
    std::vector<String> listed;
    // The step closes nothing; Script's handler ends the loop after it.
    Script({[&] { listed = Listed(); }});
    FMenu->Popup(150, 150);
    EXPECT_EQ(listed, c.Expected);
  }
}

TEST_F(MenusTest, TheChosenItemRunsAfterTheFormHeardTheLoopEnd) {
  std::vector<String> journal;
  FForm->Journal = &journal;
  Add(u"One");
  Add(u"Two");
  FMenu->OnClose = TNotifyEvent(&journal, +[](std::vector<String>* J, TObject*) { J->push_back(u"close"); });
  // The empty steps give the loop a turn to handle the key before the next one. The first Down
  // lights One, the second Two.
  Script({[] { Key(VK_DOWN); }, [] {}, [] { Key(VK_DOWN); }, [] {}, [] { Key(VK_RETURN); }});
  EXPECT_FALSE(IsMenuLoopActive());
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  EXPECT_FALSE(IsMenuLoopActive());
  EXPECT_TRUE(FClicks.Order.empty());  // posted, not run yet
  Headless::RunUntilIdle();
  ASSERT_EQ(FClicks.Order.size(), 1u);
  EXPECT_EQ(FClicks.Order[0], u"Two");
  EXPECT_EQ(journal, (std::vector<String>{u"enter", u"exit", u"close"}));
}

TEST_F(MenusTest, KeysWrapOverSeparatorsAndEscapeClosesWithoutCommand) {
  Add(u"A");
  Add(u"-");
  Add(u"B");
  Add(u"-");
  // Nothing is lit at first, so Up goes to the last item, 2; Down wraps to 0 and Up back to 2. The
  // separator at 1 is stepped over, the trailing one is not listed.
  std::vector<Integer> hot;
  auto index = [&] { hot.push_back(FMenu->GetMenuWindow()->GetItemIndex()); };
  Script({[] { Key(VK_UP); }, index, [] { Key(VK_DOWN); }, index, [] { Key(VK_UP); }, index,
          [] { Key(VK_ESCAPE); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  EXPECT_EQ(hot, (std::vector<Integer>{2, 0, 2}));
  Headless::RunUntilIdle();
  EXPECT_TRUE(FClicks.Order.empty());
}

TEST_F(MenusTest, AClickOutsideEveryMenuWindowClosesTheMenuWithoutCommand) {
  Add(u"A");
  // Far from the menu at (150, 150), so the press falls on no menu window. FStuck stays false just
  // if this click closed the loop.
  Script({[] { Headless::Click(TPoint(900, 900)); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  Headless::RunUntilIdle();
  EXPECT_TRUE(FClicks.Order.empty());
}

TEST_F(MenusTest, AMouseClickOnAnItemRunsIt) {
  Add(u"A");
  Add(u"B");
  Script({[this] { Headless::Click(ItemCentre(FMenu->GetMenuWindow(), 1)); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  Headless::RunUntilIdle();
  EXPECT_EQ(FClicks.Order, std::vector<String>{u"B"});
}

TEST_F(MenusTest, ASubmenuOpensAfterTheShowDelayAndItsItemRuns) {
  Add(u"A");
  TMenuItem* sub = Add(u"Sub");
  Add(u"Inner", sub);
  Integer opened = 0;
  // Resting on Sub starts the show delay. After 399 ms there is still one window, after 401 two,
  // so opened becomes 1 * 10 + 2 = 12. The last step clicks the sole item of the top window, the
  // submenu.
  Script({[this] { Headless::MouseMove(ItemCentre(FMenu->GetMenuWindow(), 1)); }, [] {},
          [] { Headless::Clock()->Advance(399); }, [&] { opened = Looper()->GetWindowCount(); },
          [] { Headless::Clock()->Advance(2); }, [] {}, [&] { opened = opened * 10 + Looper()->GetWindowCount(); },
          [this] { Headless::Click(ItemCentre(Looper()->GetTopWindow(), 0)); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  EXPECT_EQ(opened, 12);  // one window before the delay, two after it
  Headless::RunUntilIdle();
  // Opening a submenu clicks its parent item first (where code may fill the sub-items).
  EXPECT_EQ(FClicks.Order, (std::vector<String>{u"Sub", u"Inner"}));
}

TEST_F(MenusTest, AQuitTakenByTheMenuLoopClosesTheMenuAndStillEndsTheApplication) {
  Add(u"A");
  // The menu loop takes WM_QUIT out of the queue, so it has to put it back with the same exit code
  // after closing; otherwise the application's own loop would run on.
  Script({[] { PostQuitMessage(3); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  MSG msg;
  ASSERT_TRUE(PeekMessage(msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MenusTest, NearTheScreenBottomTheMenuOpensAboveTheControl) {
  for (const char16_t* c : {u"A", u"B", u"C", u"D"}) Add(c);
  const TRect work = GetWorkAreaAtPoint(TPoint(10, 10));
  // The control ends five pixels above the work area's bottom, where four items have no room
  // below; the menu then ends 4 pixels above the control's top.
  const TRect control(200, work.Bottom - 30, 300, work.Bottom - 5);
  TRect bounds;
  Script({[&] { bounds = FMenu->GetMenuWindow()->GetBoundsRect(); }});
  FMenu->PopupAt(control);
  EXPECT_EQ(bounds.Bottom, control.Top - 4);
  EXPECT_EQ(bounds.Left, control.Left);
}

TEST_F(MenusTest, APopupAtAPointOpensItsWindowThere) {
  Add(u"A");
  Add(u"B");
  TRect bounds;
  Script({[&] { bounds = FMenu->GetMenuWindow()->GetBoundsRect(); }});
  FMenu->Popup(230, 170);
  EXPECT_EQ(bounds.TopLeft(), TPoint(230, 170));
  EXPECT_GT(bounds.Height(), 0);
}

TEST_F(MenusTest, ATallMenuScrollsWithButtonsWhileTheCursorRestsOnOne) {
  // With no scroll bar texture the automatic mode scrolls with buttons.
  FMenu->GetStyle()->GetTextureScrollBar()->SetOverriden(true);
  ASSERT_TRUE(FMenu->GetStyle()->GetTextureScrollBar()->IsEmpty());
  // 80 items are more than the window can show at once. The letter runs A to Z and the digit
  // counts the rounds, so item 26 is "Item A1".
  for (Integer i = 0; i < 80; ++i) Add(u"Item " + String(1, Char(u'A' + i % 26)) + String(1, Char(u'0' + i / 26)));
  Integer before = -1, after = -1;
  bool upEnabledAtTop = true;
  // The cursor is put on the lower button and then left there. Each 125 ms of clock time, followed
  // by a turn for the loop to react, scrolls one item, so three rounds end at top index 3.
  Script({[&] {
            TZCLMenuPopupWindow* w = FMenu->GetMenuWindow();
            upEnabledAtTop = w->GetTopIndex() > 0;
            const TRect down = w->GetDownButtonRect();
            // ASSERT leaves this step, not the test; before then keeps its -1 and fails the check
            // after Popup.
            ASSERT_FALSE(down.IsEmpty());
            before = w->GetTopIndex();
            Headless::MouseMove(w->ClientToScreen(TPoint(down.Left + 5, down.Top + 2)));
          },
          [] {}, [] { Headless::Clock()->Advance(125); }, [] {}, [] { Headless::Clock()->Advance(125); }, [] {},
          [] { Headless::Clock()->Advance(125); }, [] {},
          [&] { after = FMenu->GetMenuWindow()->GetTopIndex(); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(upEnabledAtTop);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 3);
}

TEST_F(MenusTest, ATallMenuScrollsWithABarWhenItsModeOrItsStyleAsksForOne) {
  testskin::TTestSkin skin;
  skin.Add(u"Popup.Textures.ScrollBar", 20, 12, 12, 1);
  skin.Add(u"Popup.Textures.ScrollBarButtons", 21, 12, 12, 10);
  skin.Add(u"Popup.Textures.ScrollBarThumb", 22, 12, 12, 5);
  // With these textures in the style the automatic mode picks the bar; the buttons mode must still
  // win over them.
  FMenu->GetStyle()->SetCollection(skin.Get());
  for (Integer i = 0; i < 80; ++i) Add(u"Item " + String(1, Char(u'A' + i % 26)) + String(1, Char(u'0' + i / 26)));
  const std::pair<TZCLPopupMenuScrollMode, bool> cases[] = {
      {smAuto, true}, {smScrollButtons, false}, {smScrollBars, true}};
  for (auto [mode, withBar] : cases) {
    FMenu->GetOptions()->SetScrollMode(mode);
    bool hasBar = false, hasButtons = false;
    TRect bar, client;
    // Page and visible start out different, so their comparison below cannot pass unless the step
    // filled them in.
    Integer max = -1, page = -1, visible = -2, topAfterClick = -1, positionAfterClick = -1;
    Script({[&] {
      TZCLMenuPopupWindow* w = FMenu->GetMenuWindow();
      hasButtons = !w->GetDownButtonRect().IsEmpty();
      TZCLScrollBarSubClass* sb = w->GetScrollBar();
      hasBar = sb != nullptr;
      if (!sb) return;
      bar = sb->GetBounds();
      client = w->GetClientRect();
      max = sb->GetMax();
      page = sb->GetPage();
      visible = w->GetVisibleCount();
      // One press on the lower arrow scrolls one item.
      const TPoint arrow = sb->GetButtonForward()->Bounds.CenterPoint();
      // The press goes to the menu window in its client coordinates, and the window has to hand it
      // to the bar.
      w->MouseDown(mbLeft, TShiftState(), arrow.X, arrow.Y);
      w->MouseUp(mbLeft, TShiftState(), arrow.X, arrow.Y);
      topAfterClick = w->GetTopIndex();
      positionAfterClick = sb->GetPosition();
    }});
    FMenu->Popup(150, 150);
    EXPECT_EQ(hasBar, withBar) << Integer(mode);
    EXPECT_EQ(hasButtons, !withBar) << Integer(mode);
    if (!withBar) continue;
    EXPECT_EQ(bar.Width(), 12);
    EXPECT_LE(bar.Right, client.Right);
    EXPECT_GE(bar.Right, client.Right - 8);
    // The range is item indices, 0 to 79, with one page being as many items as are visible.
    EXPECT_EQ(max, 79);
    EXPECT_EQ(page, visible);
    EXPECT_EQ(topAfterClick, 1);
    EXPECT_EQ(positionAfterClick, 1);
  }
  // The skin is local and goes before the menu, so the style lets go of its collection first.
  FMenu->GetStyle()->SetCollection(nullptr);
}

TEST_F(MenusTest, AListItemShowsRadioLinesAndTakesTheClickedIndex) {
  auto* list = ::Create<TZCLMenuListItem>(FMenu);
  list->SetAutoCheck(true);
  for (const char16_t* line : {u"a", u"b", u"c", u"d", u"e"}) list->GetItems()->Add(line);
  list->SetItemIndex(2);
  Integer clicks = 0;
  list->OnClick = TNotifyEvent(&clicks, +[](Integer* C, TObject*) { ++*C; });
  FMenu->GetItems()->Add(list);
  std::vector<bool> checked;
  // The one list item shows as five, one per line, with the line at ItemIndex 2 checked. End and
  // Return then choose the last, index 4.
  Script({[&] {
            TZCLMenuPopupWindow* w = FMenu->GetMenuWindow();
            for (Integer i = 0; i < w->GetCount(); ++i) {
              EXPECT_TRUE(w->GetItem(i)->Item->GetRadioItem());
              checked.push_back(w->GetItem(i)->Item->GetChecked());
            }
          },
          [] { Key(VK_END); }, [] { Key(VK_RETURN); }});
  FMenu->Popup(150, 150);
  EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false, false}));
  Headless::RunUntilIdle();
  EXPECT_EQ(list->GetItemIndex(), 4);
  EXPECT_EQ(clicks, 1);
}

TEST_F(MenusTest, ALinkShowsTheLinkedMenuInPlaceOrAsASubmenuAndNothingOnceItIsGone) {
  auto* other = ::Create<TZCLPopupMenu>(FForm);
  for (const char16_t* c : {u"x", u"y", u"z"}) MenuItemAdd(other->GetItems(), c, TNotifyEvent());
  auto* link = ::Create<TZCLMenuItemLink>(FMenu);
  link->SetCaption(u"More");
  link->SetLink(other);
  FMenu->GetItems()->Add(link);
  std::vector<String> listed;
  Script({[&] { listed = Listed(); }});
  FMenu->Popup(150, 150);
  // In the default mode the linked items take the link's own place, so "More" is not listed.
  EXPECT_EQ(listed, (std::vector<String>{u"x", u"y", u"z"}));

  link->SetExpandMode(lemExpandInSubMenu);
  Script({[&] {
    listed = Listed();
    EXPECT_TRUE(TZCLMenuWindow::HasSubMenu(FMenu->GetMenuWindow()->GetItem(0)->Item));
  }});
  FMenu->Popup(150, 150);
  EXPECT_EQ(listed, std::vector<String>{u"More"});

  // A disabled link hands out nothing, though its menu still exists.
  link->SetEnabled(false);
  std::vector<TMenuItem*> produced;
  link->ExpandItems([&](TMenuItem* I) { produced.push_back(I); });
  EXPECT_TRUE(produced.empty());
  // Freeing the linked menu must clear the link's pointer, which would otherwise dangle; the link
  // then reads as unassigned and has no sub-items.
  Free(other);
  EXPECT_EQ(link->GetLink(), nullptr);
  EXPECT_EQ(link->ToString(), u"[unassigned]");
  EXPECT_FALSE(link->HasSubItems());
}

TEST_F(MenusTest, WithoutClosingOnCheckAnAutoCheckItemTogglesAndTheMenuStaysOpen) {
  FMenu->GetOptions()->SetCloseMenuOnItemCheck(false);
  TMenuItem* item = Add(u"Toggle");
  item->SetAutoCheck(true);
  bool openAfterClick = false;
  // Return checks the item and the loop is still active a turn later; Escape closes it, so FStuck
  // stays false.
  Script({[] { Key(VK_DOWN); }, [] { Key(VK_RETURN); }, [] {}, [&] { openAfterClick = Looper()->GetActive(); },
          [] { Key(VK_ESCAPE); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  EXPECT_TRUE(openAfterClick);
  EXPECT_TRUE(item->GetChecked());
}

TEST_F(MenusTest, ChangingAStyleResourceRecomputesTheItemHeight) {
  TZCLPopupMenuStyle* style = FMenu->GetStyle();
  // Read before the change, so a height remembered from this call would show as stale below.
  const Integer before = style->ItemHeight();
  style->GetFontSelected()->SetHeight(-40);
  style->GetFontNormal()->SetHeight(-40);
  EXPECT_GT(style->ItemHeight(), before);
}

TEST_F(MenusTest, EachItemStateWritesInItsOwnFontsColour) {
  TZCLPopupMenuStyle* style = FMenu->GetStyle();
  style->GetFontNormal()->SetColor(0xFF102030);
  style->GetFontDisabled()->SetColor(0xFF808080);
  style->GetFontSelected()->SetColor(0xFFF0E0D0);
  TOwned<TBitmap> bitmap(::Create<TBitmap>());
  bitmap->SetSize(8, 8);
  TCanvas* canvas = bitmap->GetCanvas();
  // Disabled wins over selected: the last case expects the disabled font's colour.
  const struct {
    bool Selected, Enabled;
    TAlphaColor Colour;
  } cases[] = {{false, true, 0xFF102030}, {true, true, 0xFFF0E0D0}, {false, false, 0xFF808080}, {true, false, 0xFF808080}};
  for (const auto& c : cases) {
    // Reset each time, so a colour left from the previous case cannot pass for this one's.
    canvas->GetFont()->SetColor(clBlack);
    style->AssignFontParams(canvas, c.Selected, false, c.Enabled);
    EXPECT_EQ(canvas->GetFont()->GetColor(), TAlphaColorHelper::ToColor(c.Colour))
        << "selected " << c.Selected << ", enabled " << c.Enabled;
  }
}

TEST_F(MenusTest, AMenuWithNothingToShowDoesNotOpenButStillFiresItsEvents) {
  Add(u"A")->SetVisible(false);
  Integer popups = 0, closes = 0;
  FMenu->OnPopup = TNotifyEvent(&popups, +[](Integer* C, TObject*) { ++*C; });
  FMenu->OnClose = TNotifyEvent(&closes, +[](Integer* C, TObject*) { ++*C; });
  // No script is needed: without a visible item no menu opens and Popup returns by itself.
  FMenu->Popup(150, 150);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(closes, 1);
}

// A plain menu of the class library shows in the menu windows as the library's own menus do:
// its OnPopup fills it before it shows, its visible items are listed, the loop is announced to
// its form, a submenu opens, and the chosen item runs after the loop and after OnClose.
TEST_F(MenusTest, APlainPopupMenuShowsItsItemsAndRunsTheChosenOne) {
  auto* plain = ::Create<TPopupMenu>(FForm);
  std::vector<String> journal;
  FForm->Journal = &journal;
  auto add = [this](TMenuItem* Parent, const String& Caption) {
    return MenuItemAdd(Parent, Caption, TNotifyEvent(&FClicks, &TClicks::Click));
  };
  add(plain->GetItems(), u"Checked")->SetChecked(true);
  add(plain->GetItems(), u"Disabled")->SetEnabled(false);
  add(plain->GetItems(), u"Hidden")->SetVisible(false);
  TMenuItem* sub = add(plain->GetItems(), u"Sub");
  add(sub, u"Inner");
  // Adds an item at each popup, in time for it to be listed at this very opening.
  plain->OnPopup = TNotifyEvent(
      plain, +[](TPopupMenu* M, TObject*) { MenuItemAdd(M->GetItems(), u"Filled on popup", TNotifyEvent()); });
  plain->OnClose = TNotifyEvent(&journal, +[](std::vector<String>* J, TObject*) { J->push_back(u"close"); });
  std::vector<String> listed;
  Integer windows = 0;
  // The hidden item takes no index, so Sub is 2 after Checked and Disabled.
  Script({[&] { listed = Listed(); }, [this] { Headless::Click(ItemCentre(ShownWindow(), 2)); }, [] {},
          [&] { windows = ShownWindow()->GetLooper()->GetWindowCount(); },
          [this] { Headless::Click(ItemCentre(ShownWindow()->GetLooper()->GetTopWindow(), 0)); }});
  plain->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  EXPECT_EQ(listed, (std::vector<String>{u"Checked", u"Disabled", u"Sub", u"Filled on popup"}));
  EXPECT_EQ(windows, 2);
  // Checked before the queue is drained: enter, exit and close are through by the time Popup
  // returns, ahead of the posted click.
  EXPECT_EQ(journal, (std::vector<String>{u"enter", u"exit", u"close"}));
  Headless::RunUntilIdle();
  EXPECT_EQ(FClicks.Order, (std::vector<String>{u"Sub", u"Inner"}));
  // Escape closes it without a command, and nothing of the loop stays behind.
  Script({[] { Key(VK_ESCAPE); }});
  plain->Popup(150, 150);
  EXPECT_FALSE(FStuck);
  Headless::RunUntilIdle();
  EXPECT_EQ(FClicks.Order.size(), 2u);
  EXPECT_EQ(ShownWindow(), nullptr);
}

TEST_F(MenusTest, LosingTheCaptureClosesTheMenu) {
  Add(u"A");
  // The empty step gives the open menu a turn first. Losing the capture must end the loop by
  // itself; if Script had to do it, FStuck would be set.
  Script({[] {}, [] { ReleaseCapture(); }});
  FMenu->Popup(150, 150);
  EXPECT_FALSE(FStuck);
}

TEST_F(MenusTest, TheBarOpensItsMenusByF10AndMovesAlongWithTheArrowKeys) {
  TMenuItem* file = Add(u"&File");
  Add(u"Open", file);
  TMenuItem* edit = Add(u"&Edit");
  Add(u"Copy", edit);
  auto* bar = ::Create<TZCLMainMenu>(FForm);
  bar->SetParent(FForm);
  bar->SetMenu(FMenu);
  Headless::RunUntilIdle();
  ASSERT_EQ(bar->GetCount(), 2);
  EXPECT_EQ(bar->GetItem(1)->Bounds.Left, bar->GetItem(0)->Bounds.Right);
  EXPECT_GT(bar->GetHeight(), 0);
  // The mouse away from the bar, then resting on its first item: Escape leaves that item lit,
  // not dropped down.
  for (const TPoint mouse : {TPoint(900, 900), bar->ClientToScreen(bar->GetItem(0)->Bounds.CenterPoint())}) {
    Headless::MouseMove(mouse);
    Headless::RunUntilIdle();
    std::vector<String> opened;
    auto record = [&, bar] {
      // Records the bar item whose menu is open, or nothing when none is.
      if (TZCLMenuPopupWindow* w = bar->GetPopupWindow()) opened.push_back(w->GetParentItemInfo()->Item->GetCaption());
    };
    // File is open at first, Right moves on to Edit, and after Escape the third record must find
    // no window, so opened holds just the two.
    std::deque<std::function<void()>> steps{record, [] { Key(VK_RIGHT); }, [] {}, [] {}, record,
                                            [] { Key(VK_ESCAPE); }, [] {}, [] {}, record,
                                            [bar] {  // a menu dropped down again: close it
                                              Headless::MouseMove(TPoint(900, 900));
                                              bar->GetPopupWindow()->GetLooper()->CloseMenu(nullptr);
                                            }};
    OpenByF10(bar, steps);
    // The handler points at steps, which ends with this pass.
    Application->OnIdle = nullptr;
    EXPECT_EQ(opened, (std::vector<String>{u"&File", u"&Edit"})) << mouse.X;
    EXPECT_EQ(bar->GetPopupWindow(), nullptr);
    EXPECT_FALSE(IsMenuLoopActive());
    // Puts out the item left lit, so the second mouse position starts from the same state.
    bar->SetItemIndex(-1, mhsProgram);
  }
  // A drop-down near the right edge is moved left to end at the work area's right.
  TRect r;
  bar->CalculatePopupBounds(r, TSize(5000, 10), nullptr);
  EXPECT_EQ(r.Right, GetWorkAreaAtPoint(TPoint(10, 10)).Right);
}

// An item's glyph larger than its place shrinks as a whole: a frame of nine parts keeps no fixed
// borders, so the white middle of black, white, black columns stays in the middle.
TEST_F(MenusTest, TheBarShrinksAnItemsGlyphFrameAsAWhole) {
  auto* item = ::Create<TZCLMenuItem>(FMenu);
  FMenu->GetItems()->Add(item);
  TZCLSkinImageSet* set = item->GetGlyph()->GetImageSet();
  set->BeginUpdate();
  // Two frames of 32 x 8 stacked: red, then 8 black, 16 white and 8 black columns with borders of 8.
  const TZCLPixel32 red{0, 0, 255, 255}, black{0, 0, 0, 255}, white{255, 255, 255, 255};
  // Filled with red first, which stays in frame 0: a red pixel on the bar would mean that the
  // wrong frame was drawn.
  std::vector<TZCLPixel32> pixels(32 * 16, red);
  for (Integer y = 8; y < 16; ++y)
    for (Integer x = 0; x < 32; ++x) pixels[size_t(y * 32 + x)] = x < 8 || x >= 24 ? black : white;
  TZCLSkinImageSetItem* image = set->FindByDPI(96) ? set->FindByDPI(96) : set->Add(96);
  image->LoadFromBits(pixels.data(), 32, 16);
  image->SetLayout(ilVertical);
  image->SetFrameCount(2);
  // Kept at full size, two borders of 8 would fill the 16-pixel place and leave no white.
  image->SetMargins(TRect(8, 0, 8, 0));
  set->EndUpdate();
  item->GetGlyph()->SetFrameIndex(1);
  auto* bar = ::Create<TZCLMainMenu>(FForm);
  bar->SetParent(FForm);
  bar->SetMenu(FMenu);
  Headless::RunUntilIdle();
  ASSERT_EQ(bar->GetCount(), 1);
  // The glyph's place: the item less its padding, 16 wide, where the frame shows at half size.
  const TRect place = bar->GetItem(0)->Bounds;
  // 4 pixels of padding on either side of the 16.
  ASSERT_EQ(place.Width(), 24);
  // X counts from the glyph's left edge. Bar coordinates go over the screen to the form's, as the
  // pixel is read from the form's window.
  auto pixel = [&](Integer X) {
    const TPoint p = FForm->ScreenToClient(bar->ClientToScreen(TPoint(place.Left + 4 + X, place.CenterPoint().Y)));
    return Headless::WindowPixel(FForm->GetHandle(), p) & 0xFFFFFF;
  };
  // At half size the columns are 4 black, 8 white and 4 black, so 1 and 14 fall on black and 8 on
  // white.
  EXPECT_EQ(pixel(1), 0u);
  EXPECT_EQ(pixel(8), 0xFFFFFFu);
  EXPECT_EQ(pixel(14), 0u);
}

// A bitmap is an item's image on the bar as in its measure: drawn in the place measured for it.
TEST_F(MenusTest, TheBarDrawsAnItemsBitmapInItsPlace) {
  TMenuItem* item = Add(u"&File");
  TBitmap* bitmap = item->GetBitmap();
  bitmap->SetPixelFormat(TPixelFormat::pf24bit);
  bitmap->SetSize(16, 16);
  bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
  bitmap->GetCanvas()->FillRect(TRect(0, 0, 16, 16));
  auto* bar = ::Create<TZCLMainMenu>(FForm);
  bar->SetParent(FForm);
  bar->SetMenu(FMenu);
  Headless::RunUntilIdle();
  ASSERT_EQ(bar->GetCount(), 1);
  const TRect place = bar->GetItem(0)->Bounds;
  // The padding of 4 plus half the 16-pixel bitmap leads to its middle.
  const TPoint p = FForm->ScreenToClient(bar->ClientToScreen(TPoint(place.Left + 4 + 8, place.CenterPoint().Y)));
  const Cardinal pixel = Headless::WindowPixel(FForm->GetHandle(), p) & 0xFFFFFF;
  EXPECT_TRUE(pixel == 0xFF0000u || pixel == 0x0000FFu) << std::hex << pixel;
}

// Alt pressed and released alone opens the bar's first menu, Alt with a letter the menu whose
// caption marks that letter: the form hands the key-menu command to the bar among its controls.
TEST_F(MenusTest, AltAloneAndAltWithALetterOpenTheBarsMenus) {
  Add(u"Open", Add(u"&File"));
  Add(u"Copy", Add(u"&Edit"));
  auto* panel = ::Create<TZCLPanel>(FForm);  // the bar needs not be a direct child of the form
  panel->SetParent(FForm);
  panel->SetAlign(alTop);
  auto* bar = ::Create<TZCLMainMenu>(panel);
  bar->SetParent(panel);
  bar->SetMenu(FMenu);
  FForm->SetFocus();
  Headless::RunUntilIdle();
  // A letter of VK_LBUTTON stands for a click on the form while Alt is held: no Alt alone.
  const std::pair<WORD, const Char*> cases[] = {{0, u"&File"}, {'E', u"&Edit"}, {'X', nullptr}, {VK_LBUTTON, nullptr}};
  // No caption marks X, so no menu may open; a null expectation stands for an empty list.
  for (auto [letter, expected] : cases) {
    std::vector<String> opened;
    std::deque<std::function<void()>> steps{[&, bar] {
                                              if (TZCLMenuPopupWindow* w = bar->GetPopupWindow())
                                                opened.push_back(w->GetParentItemInfo()->Item->GetCaption());
                                            },
                                            [] { Key(VK_ESCAPE); }};
    StepOnIdle(steps);
    // Alt goes down, the letter or click follows while it is held, and Alt comes up last. With
    // letter 0 nothing falls in between, which is Alt alone.
    Headless::KeyDown(VK_MENU);
    if (letter == VK_LBUTTON)
      Headless::Click(FForm->ClientToScreen(TPoint(200, 200)));
    else if (letter)
      Headless::KeyPress(letter, Char(letter + 32));
    Headless::KeyUp(VK_MENU);
    for (Integer i = 0; i < 5 && !steps.empty(); ++i) Headless::RunUntilIdle();
    Application->OnIdle = nullptr;
    EXPECT_EQ(opened, expected ? std::vector<String>{expected} : std::vector<String>{}) << char(letter);
    EXPECT_EQ(bar->GetPopupWindow(), nullptr);
    // Leave the bar's menu mode as a click elsewhere would.
    bar->SetItemIndex(-1, mhsProgram);
    Headless::RunUntilIdle();
  }
}

// Fills a submenu as it is about to show, as a recent-files list does.
struct TRecentFiller {
  void Show(TObject* Sender) {
    auto* item = static_cast<TMenuItem*>(Sender);
    // Emptied first, so showing it again does not pile up entries.
    item->Clear();
    MenuItemAdd(item, u"a.zcs5proj", TNotifyEvent());
  }
};

TEST_F(MenusTest, ASubmenuFilledAsTheBarsMenuOpensLeavesTheBarAlone) {
  TMenuItem* file = Add(u"&File");
  auto* recent = ::Create<TZCLMenuItem>(FMenu);
  recent->SetCaption(u"Recent");
  file->Add(recent);
  TRecentFiller filler;
  recent->OnShow = TNotifyEvent(&filler, &TRecentFiller::Show);
  auto* bar = ::Create<TZCLMainMenu>(FForm);
  bar->SetParent(FForm);
  bar->SetMenu(FMenu);
  Headless::RunUntilIdle();
  std::vector<String> opened;
  // No step opens Recent itself: its OnShow comes as File drops down. The item it adds must
  // neither close File's menu nor add to the bar.
  std::deque<std::function<void()>> steps{[&, bar] {
                                            if (TZCLMenuPopupWindow* w = bar->GetPopupWindow())
                                              opened.push_back(w->GetParentItemInfo()->Item->GetCaption());
                                          },
                                          [] { Key(VK_ESCAPE); }};
  OpenByF10(bar, steps);
  EXPECT_EQ(opened, (std::vector<String>{u"&File"}));
  ASSERT_EQ(recent->GetCount(), 1);
  EXPECT_EQ(recent->GetItem(0)->GetCaption(), u"a.zcs5proj");
  EXPECT_EQ(bar->GetCount(), 1);
}

}  // namespace
