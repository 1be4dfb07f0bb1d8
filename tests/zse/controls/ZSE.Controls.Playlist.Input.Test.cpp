// The playlist view's keyboard, mouse and type-ahead input.

#include <functional>

#include "PlaylistTestForm.h"
#include "os/OS.Windows.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

using namespace ctltest;

struct PlaylistInput : PlaylistForm {
  TZSEPlaylistView* View = nullptr;
  void Fill(Integer Count) {
    List->BeginUpdate();
    for (Integer i = 0; i < Count; ++i) AddEntry(u"m", String(1, Char(u'A' + i)) + u"song");
    List->EndUpdate();
    View = MakeView(200, 150);
  }
  Integer FocusedIndex() {
    TZSEPlaylistViewItem* row = View->GetNavigator()->GetFocused();
    return row ? row->Index() : -1;
  }
  void Key(Word Key, TShiftState Shift = {}) {
    View->KeyDown(Key, Shift);
    View->KeyUp(Key, Shift);
  }
  void Type(Char C, TShiftState Shift = {}) {
    Word key = Word(C >= u'a' && C <= u'z' ? C - 32 : C);
    View->KeyDown(key, Shift);
    View->KeyChar(C);
    View->KeyUp(key, Shift);
  }
  void Click(Integer Row, TShiftState Shift = {}, TMouseButton Button = mbLeft) {
    const TPoint p = RowPoint(View, Row);
    View->MouseDown(Button, Shift, p);
    View->MouseUp(Button, Shift, p);
  }
};

TEST_F(PlaylistInput, KeysMoveTheFocusAndSelectTheRow) {
  Fill(20);
  const Integer page = View->GetContentViewInfo().LastVisible - View->GetContentViewInfo().FirstVisible;
  ASSERT_GT(page, 1);
  struct TCase {
    Word Key;
    Integer Expected;
  } cases[] = {
      {VK_DOWN, 0},  // nothing focused: the first row
      {VK_UP, 0},    // the first row stays
      {VK_DOWN, 1},
      {VK_END, 19},
      {VK_HOME, 0},
  };
  for (const TCase& c : cases) {
    Key(c.Key);
    EXPECT_EQ(FocusedIndex(), c.Expected) << c.Key;
    EXPECT_EQ(Selected(), List->GetItems()->Get(c.Expected)->GetValue(fitTitle)) << c.Key;
  }
  // Page Down goes to the last visible row, and from there a page (last - first visible) further.
  const TZSEPlaylistViewContentViewInfo& info = View->GetContentViewInfo();
  Integer expected = info.LastVisible;
  Key(VK_NEXT);
  EXPECT_EQ(FocusedIndex(), expected);
  ASSERT_EQ(FocusedIndex(), info.LastVisible);  // made visible without scrolling past it
  expected = FocusedIndex() + (info.LastVisible - info.FirstVisible);
  Key(VK_NEXT);
  EXPECT_EQ(FocusedIndex(), expected);
  Key(VK_HOME);
  // Shift extends from the anchor taken when Shift went down.
  Word shift = VK_SHIFT;
  View->KeyDown(shift, {ssShift});
  Key(VK_DOWN, {ssShift});
  Key(VK_DOWN, {ssShift});
  EXPECT_EQ(Selected(), u"Asong Bsong Csong");
  Key(VK_MULTIPLY);  // inverts every row
  EXPECT_EQ(Selected().size(), String(u"Dsong").size() * 17 + 16);
  Key(u'A', {ssCtrl});
  EXPECT_EQ(List->GetStatistics().Selected.Count, 20);
}

TEST_F(PlaylistInput, AClickOnASelectedRowKeepsTheSelectionUntilRelease) {
  Fill(4);
  Click(0);
  Click(2, {ssCtrl});
  EXPECT_EQ(Selected(), u"Asong Csong");
  const TPoint p = RowPoint(View, 2);
  View->MouseDown(mbLeft, {ssLeft}, p);
  EXPECT_EQ(Selected(), u"Asong Csong");  // a drag could start now
  View->MouseUp(mbLeft, {}, p);
  EXPECT_EQ(Selected(), u"Csong");
  // A right click on a selected row keeps the selection; on another row selects that one.
  Click(1, {ssCtrl});
  Click(2, {}, mbRight);
  EXPECT_EQ(Selected(), u"Bsong Csong");
  Click(3, {}, mbRight);
  EXPECT_EQ(Selected(), u"Dsong");
  // A click on no row clears everything.
  View->MouseDown(mbLeft, {}, TPoint(30, 145));
  EXPECT_EQ(Selected(), u"");
  EXPECT_EQ(View->GetNavigator()->GetFocused(), nullptr);
}

TEST_F(PlaylistInput, CtrlShiftClickSetsTheRangeToTheAnchorsState) {
  for (const Char* t : {u"A1", u"A2", u"A3"}) AddEntry(u"a", t, u"X");
  for (const Char* t : {u"B1", u"B2"}) AddEntry(u"b", t, u"Y");
  Group(u"%Album");
  View = MakeView(200, 300);
  ASSERT_EQ(Rows(View), u"[X] A1 A2 A3 [Y] B1 B2");
  Click(1);
  Click(6, {ssCtrl});
  Click(2, {ssCtrl});
  EXPECT_EQ(Selected(), u"A1 A2 B2");
  View->GetNavigator()->SetAnchor(View->GetItems()->Get(2));
  // The range A2..B1 takes A2's state (selected) and A1 keeps its own; B2 lies outside the range
  // but its expanded group's header inside it: deselected.
  Click(5, {ssCtrl, ssShift});
  EXPECT_EQ(Selected(), u"A1 A2 A3 B1");
}

TEST_F(PlaylistInput, MiddleClickQueuesAndAltMiddleClickRemovesTheFirstOccurrence) {
  Fill(3);
  TZEPHPlaylistQueue* queue = Controller->GetQueue();
  TZEPHPlaylistItem* a = List->GetItems()->Get(0);
  TZEPHPlaylistItem* b = List->GetItems()->Get(1);
  Click(0, {}, mbMiddle);
  queue->Add({b, a}, false);
  ASSERT_EQ(queue->Count(), 3);
  EXPECT_EQ(queue->GetMarkText(a), u"[1+]");
  Click(0, {ssAlt}, mbMiddle);
  ASSERT_EQ(queue->Count(), 2);
  EXPECT_EQ(queue->Items(0), b);
  EXPECT_EQ(queue->Items(1), a);
}

TEST_F(PlaylistInput, AltClickShowsInfoOnlyWhenPressedAndReleasedOnTheSameEntry) {
  Fill(3);
  std::vector<TZEPHPlaylistItem*> shown;
  struct TSink : TObject {
    std::vector<TZEPHPlaylistItem*>* Shown;
    void Show(TObject*, TZEPHPlaylistItem* Item) { Shown->push_back(Item); }
  } sink;
  sink.Shown = &shown;
  View->OnShowInfo = TZSEPlaylistViewShowInfoEvent(&sink, &TSink::Show);
  Click(1, {ssAlt});
  View->MouseDown(mbLeft, {ssAlt}, RowPoint(View, 0));
  View->MouseUp(mbLeft, {ssAlt}, RowPoint(View, 2));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], List->GetItems()->Get(1));
}

TEST_F(PlaylistInput, TypeAheadSelectsTheFirstMatchAndRefusesAMiss) {
  Fill(5);
  Type(u'c');
  EXPECT_EQ(Selected(), u"Csong");
  EXPECT_EQ(View->GetNavigator()->GetIncrementalSearch()->GetText(), u"c");
  Type(u'x');  // matches nothing: not added
  EXPECT_EQ(View->GetNavigator()->GetIncrementalSearch()->GetText(), u"c");
  Type(u's');
  EXPECT_EQ(View->GetNavigator()->GetIncrementalSearch()->GetText(), u"cs");
  Integer start = 0, finish = 0;
  EXPECT_TRUE(View->GetNavigator()->SearchMatch(u"Csong", start, finish));
  EXPECT_EQ(finish, 2);
  Key(VK_ESCAPE);
  EXPECT_EQ(View->GetNavigator()->GetIncrementalSearch()->GetText(), u"");
  // Shift+letter starts no search; the host may refuse a start.
  Type(u'B', {ssShift});
  EXPECT_EQ(View->GetNavigator()->GetIncrementalSearch()->GetText(), u"");
  struct TRefuse : TObject {
    void Start(Word, TShiftState, bool& Accept) { Accept = false; }
  } refuse;
  View->OnStartIncrementalSearch = TZSEPlaylistViewStartSearchEvent(&refuse, &TRefuse::Start);
  Type(u'b');
  EXPECT_EQ(View->GetNavigator()->GetIncrementalSearch()->GetText(), u"");
  EXPECT_EQ(Selected(), u"Csong");
}

TEST_F(PlaylistInput, TheWheelScrollsByTheFirstVisibleRow) {
  Fill(20);
  const Integer h = View->GetItems()->Get(0)->Height();
  View->MouseWheel({}, false);
  // The first row ends 4 + h below the content's top.
  EXPECT_EQ(View->GetViewportPosition().Y, 4 + h);
  View->SetViewportPosition(TPoint(0, 4 + h + 5));  // row 1 partly hidden
  View->MouseWheel({}, true);
  EXPECT_EQ(View->GetViewportPosition().Y, 4 + h);
  TMessage message{};
  message.Msg = 0x0115;  // vertical scroll, line down
  message.WParam = 1;
  View->Dispatch(message);
  EXPECT_EQ(View->GetViewportPosition().Y, 4 + 2 * h);
}

}  // namespace

namespace {

using namespace ctltest;

// The hint controller runs only for the active form.
struct PlaylistHint : PlaylistForm {
  void SetUp() override {
    PlaylistForm::SetUp();
    SetForegroundWindow(Form->GetHandle());
    Headless::RunUntilIdle();
  }
  static TZSEPlaylistViewHintController* Hints(TZSEPlaylistView* View) {
    return View->GetNavigator()->GetHintController();
  }
  void MoveTo(const TPoint& P) {
    Headless::MouseMove(Screen(P.X, P.Y));
    Headless::RunUntilIdle();
  }
  static constexpr const Char* Long = u"A title far too long for a row of eighty pixels";
};

TEST_F(PlaylistHint, OnlyCutOffTextsGetTheirWholeTextAsHint) {
  AddEntry(u"m", u"Short");
  AddEntry(u"m", Long);
  ViewFlags(zpvfShowDuration | zpvfShowNumbers | zpvfShowMarks | zpvfSecondLine, false);
  TZSEPlaylistView* view = MakeView(80, 100);
  TZSEPlaylistViewItemList* rows = view->GetItems();
  EXPECT_EQ(Hints(view)->RowHint(rows->Get(0), RowPoint(view, 0, 0, 20)).Text, u"");
  EXPECT_EQ(Hints(view)->RowHint(rows->Get(1), RowPoint(view, 1, 0, 20)).Text, Long);
  // With a second line both lines are shown.
  ViewFlags(zpvfSecondLine, true);
  const TPoint line1 = RowPoint(view, 1, -rows->Get(1)->Height() / 4, 20);
  EXPECT_EQ(Hints(view)->RowHint(rows->Get(1), line1).Text,
            String(Long) + u"\r\n" + List->GetItems()->Get(1)->GetDisplayText2());
}

// The wheel brings another row under a pointer that did not move: its hint follows.
TEST_F(PlaylistHint, TheWheelShowsTheHintOfTheRowThatComesUnderThePointer) {
  AddEntry(u"m", u"Short");
  for (Integer i = 0; i < 12; ++i) AddEntry(u"m", Long);
  ViewFlags(zpvfShowDuration | zpvfShowNumbers | zpvfShowMarks | zpvfSecondLine, false);
  TZSEPlaylistView* view = MakeView(80, 100);
  TZSEPlaylistViewHintController* hints = Hints(view);
  const Cardinal pause = Cardinal(Application->GetHintPause());
  MoveTo(RowPoint(view, 0, 0, 20));
  Headless::Advance(pause + 50);
  ASSERT_FALSE(hints->IsShown());
  view->MouseWheel({}, false);
  ASSERT_GT(view->GetViewportPosition().Y, 0);
  Headless::Advance(pause + 50);
  ASSERT_TRUE(hints->IsShown());
  EXPECT_EQ(hints->GetHintWindow()->GetCaption(), Long);
}

TEST_F(PlaylistHint, ACutOffRowShowsItsTextOverTheRowInTheLineFontAfterThePause) {
  AddEntry(u"m", u"Short");
  AddEntry(u"m", Long);
  ViewFlags(zpvfShowDuration | zpvfShowNumbers | zpvfShowMarks | zpvfSecondLine, false);
  TZSEPlaylistView* view = MakeView(80, 100);
  TZSEFont* line1 = view->GetResources()->GetItemLine1Fonts()->GetFont(TZSEPlaylistViewResourcesItemFonts::Normal);
  line1->SetName(u"DejaVu Serif");
  line1->SetHeight(-15);
  Headless::RunUntilIdle();
  TZSEPlaylistViewHintController* hints = Hints(view);
  const Integer pause = Application->GetHintPause();

  MoveTo(RowPoint(view, 1, 0, 20));
  Headless::Advance(Cardinal(pause - 20));
  EXPECT_FALSE(hints->IsShown());
  Headless::Advance(40);
  ASSERT_TRUE(hints->IsShown());
  TZCLHintWindow* window = hints->GetHintWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window->GetHandle()));
  EXPECT_EQ(window->GetCaption(), Long);
  EXPECT_EQ(window->GetFont()->GetName(), u"DejaVu Serif");
  EXPECT_EQ(window->GetFont()->GetHeight(), line1->GetFont()->GetHeight());
  EXPECT_EQ(window->GetOwner(), static_cast<TComponent*>(Form));
  // Over the row, its text starting where the row's text starts.
  TZSEPlaylistViewItem* row = view->GetItems()->Get(1);
  const TRect text = view->GetItemViewInfo()->Line1Rect;
  const TRect bounds = window->GetBoundsRect();
  EXPECT_EQ(bounds.Left + 8, Screen(row->Origin.X + text.Left, 0).X);
  const Integer rowMiddle = Screen(0, row->Origin.Y + row->Height() / 2).Y;
  EXPECT_LT(bounds.Top, rowMiddle);
  EXPECT_GT(bounds.Bottom, rowMiddle);

  // Over a row whose text fits, no hint: the shown one goes and none follows.
  MoveTo(RowPoint(view, 0, 0, 20));
  EXPECT_FALSE(hints->IsShown());
  EXPECT_EQ(hints->GetHintWindow(), nullptr);
  Headless::Advance(Cardinal(pause + 50));
  EXPECT_FALSE(hints->IsShown());

  // The hint's font follows the skin manager's text scale.
  SkinManager()->SetTextScale(200);
  MoveTo(RowPoint(view, 1, 0, 20));
  Headless::Advance(Cardinal(pause + 50));
  ASSERT_TRUE(hints->IsShown());
  EXPECT_EQ(hints->GetHintWindow()->GetFont()->GetHeight(), -30);
  SkinManager()->SetTextScale(100);
  MoveTo(RowPoint(view, 0, 0, 20));
  EXPECT_FALSE(hints->IsShown());

  // Leaving the view, pressing a button and rebuilding the rows each end a shown hint.
  const std::function<void()> enders[] = {
      [&] {  // to where the form shows nothing, so the pointer leaves it
        MoveTo(TPoint(150, 30));
        Headless::Advance(100);
      },
      [&] { view->MouseDown(mbRight, {}, RowPoint(view, 1, 0, 20)); },
      [&] { view->Changed(true); },
  };
  for (size_t i = 0; i < std::size(enders); ++i) {
    SCOPED_TRACE(i);
    MoveTo(RowPoint(view, 1, 0, 20));
    MoveTo(RowPoint(view, 1, 0, 21));
    Headless::Advance(Cardinal(pause + 10));
    ASSERT_TRUE(hints->IsShown());
    enders[i]();
    EXPECT_FALSE(hints->IsShown());
    EXPECT_EQ(hints->GetHintObject(), nullptr);
  }
}

}  // namespace
