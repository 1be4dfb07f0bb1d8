#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.StringList.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"

namespace {

struct TFormDeleter {
  void operator()(TObject* Obj) const { Free(Obj); }
};

class BindingSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(100, 100, 600, 400);
    Surface = Create<TZCLBindingSurface>(Form.get());
    Surface->SetParent(Form.get());
    Surface->SetBounds(0, 0, 600, 400);
    Surface->GetFont()->SetName(u"DejaVu Sans");
    Surface->GetTarget()->SetCaption(u"Target");
    for (const char16_t* pin : {u"Action", u"Position", u"Visibility"}) Surface->GetTarget()->GetProperties()->Add(pin);
    for (const char16_t* name : {u"A", u"B"}) {
      TZCLBindingSurfaceObject* card = Surface->GetSources()->Add(name)->GetData();
      for (const char16_t* pin : {u"Value", u"Scroll"}) card->GetProperties()->Add(pin);
    }
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Form.reset();
    Headless::RunUntilIdle();
  }
  TZCLBindingSurfaceObject* T() const { return Surface->GetTarget(); }
  TZCLBindingSurfaceObject* S(Integer I) const { return Surface->GetSources()->Card(I); }
  TZCLBindingSurfaceObjectProperty* Row(TZCLBindingSurfaceObject* Card, Integer I) const {
    return (*Card->GetProperties())[I];
  }
  TZCLBindingSurfaceLink* Link(Integer S1, Integer SRow, Integer TRow) {
    return Surface->GetLinks()->Add(S(S1), T(), Row(S(S1), SRow), Row(T(), TRow));
  }
  TPoint RowCentre(TZCLBindingSurfaceObject* Card, Integer I) const {
    const TRect r = Card->GetPropertyRect(I);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  TPoint Screen(const TPoint& P) const { return Surface->ClientToScreen(P); }
  // Input at client points of the surface, each delivered before the next.
  void Move(const TPoint& P) { Headless::MouseMove(Screen(P)), Headless::RunUntilIdle(); }
  void Down(const TPoint& P) { Headless::MouseDown(Screen(P)), Headless::RunUntilIdle(); }
  void Up(const TPoint& P) { Headless::MouseUp(Screen(P)), Headless::RunUntilIdle(); }
  void Drag(const TPoint& From, const TPoint& To, bool Cancel = false) {
    Move(From);
    Down(From);
    Move(TPoint(From.X + 10, From.Y));
    Move(To);
    if (Cancel) Headless::KeyPress(VK_ESCAPE), Headless::RunUntilIdle();
    Up(To);
    Headless::RunUntilIdle();
  }
  std::unique_ptr<TForm, TFormDeleter> Form;
  TZCLBindingSurface* Surface = nullptr;
};

TEST_F(BindingSurfaceTest, OptionsClampAndCardsAreRowsPlusCaptionHigh) {
  TZCLBindingSurfaceOptionsView* view = Surface->GetOptionsView();
  view->SetCardWidth(5);
  view->SetDragDropIndicatorSize(0);
  view->SetIndentBetweenCards(-3);
  view->SetRowHeight(-1);
  EXPECT_EQ(view->GetCardWidth(), 10);
  EXPECT_EQ(view->GetDragDropIndicatorSize(), 1);
  EXPECT_EQ(view->GetIndentBetweenCards(), 0);
  EXPECT_EQ(view->GetRowHeight(), 0);
  view->SetCardWidth(200);
  view->SetIndentBetweenCards(8);
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(Surface->GetFont());
  const Integer row = canvas->TextHeight(u"Qq") + 4;
  EXPECT_EQ(T()->GetBounds().Height(), 4 * row + 4);
  EXPECT_EQ(S(0)->GetBounds().Height(), 3 * row + 4);
  EXPECT_EQ(T()->GetBounds().Width(), 200);
  // Source cards stack at the right with the indent between them; the link area lies between.
  EXPECT_EQ(S(1)->GetBounds().Top, S(0)->GetBounds().Bottom + 8);
  EXPECT_EQ(S(0)->GetBounds().Right, 598);
  EXPECT_EQ(Surface->GetLinkArea(), TRect(202, 2, 398, S(1)->GetBounds().Bottom + 8));
  view->SetRowHeight(20);
  EXPECT_EQ(T()->GetBounds().Height(), 84);
}

TEST_F(BindingSurfaceTest, DragRulesFollowTheLinkMode) {
  TZCLBindingSurfaceHitTest origin(Surface), current(Surface);
  auto rowHit = [](TZCLBindingSurfaceHitTest& H, TZCLBindingSurfaceObject* Card, Integer Row) {
    H.HitObject = Card;
    H.HitPart = Row;
  };
  Link(0, 0, 0);  // A.Value -> Target.Action
  struct Case {
    TZCLBindingSurfaceLinkMode Mode;
    Integer Source, SourceRow, TargetRow;
    bool Accepted;
  } cases[] = {
      {lmOneToMany, 1, 1, 0, false},                                  // a second link onto a linked target row
      {lmOneToMany, 0, 0, 1, true},   {lmManyToMany, 1, 1, 0, true},  // another source row onto the same target row
      {lmManyToMany, 0, 0, 0, false},                                 // the very same link again
      {lmOneToOne, 0, 0, 1, false},                                   // a linked source row
      {lmOneToOne, 0, 1, 1, true},
  };
  for (const Case& c : cases) {
    Surface->GetOptionsBehavior()->SetLinkMode(c.Mode);
    if (Surface->GetLinks()->GetCount() == 0) Link(0, 0, 0);
    rowHit(origin, S(c.Source), c.SourceRow);
    rowHit(current, T(), c.TargetRow);
    EXPECT_EQ(Surface->CanCreateLink(&origin, &current), c.Accepted) << int(c.Mode) << " " << c.SourceRow;
    EXPECT_EQ(Surface->CanCreateLink(&current, &origin), c.Accepted) << "either direction of the gesture";
  }
  // Row to row on one side is refused.
  rowHit(origin, S(0), 1);
  rowHit(current, S(1), 0);
  EXPECT_FALSE(Surface->CanCreateLink(&origin, &current));
  rowHit(origin, T(), 1);
  rowHit(current, T(), 2);
  EXPECT_FALSE(Surface->CanCreateLink(&origin, &current));
  // A link end dropped back on its own row is refused.
  Surface->GetOptionsBehavior()->SetLinkMode(lmOneToMany);
  TZCLBindingSurfaceLink* link = Link(0, 0, 0);
  origin.HitObject = link;
  origin.HitPoint = TPoint(link->GetBoundsRect().Right - 1, 0);  // the source end
  rowHit(current, S(0), 0);
  EXPECT_FALSE(Surface->CanCreateLink(&origin, &current));
  rowHit(current, S(1), 1);
  EXPECT_TRUE(Surface->CanCreateLink(&origin, &current));
}

TEST_F(BindingSurfaceTest, DraggingRowsCreatesAndMovesLinksThroughTheDragProtocol) {
  std::vector<String> events;
  using E = std::vector<String>;
  Surface->OnCreateLink = {
      &events, +[](E* Log, TObject*, TZCLBindingSurfaceLink* L) {
        Log->push_back(u"create " + L->GetSourceProperty()->GetCaption() + u">" + L->GetTargetProperty()->GetCaption());
      }};
  Surface->OnRemoveLink = {&events, +[](E* Log, TObject*, TZCLBindingSurfaceLink*) { Log->push_back(u"remove"); }};
  Surface->OnUpdateLink = {
      &events, +[](E* Log, TObject*, TZCLBindingSurfaceLink* L) { Log->push_back(u"update " + L->GetExpression()); }};
  Drag(RowCentre(S(0), 1), RowCentre(T(), 2));
  ASSERT_EQ(Surface->GetLinks()->GetCount(), 1);
  TZCLBindingSurfaceLink* link = (*Surface->GetLinks())[0];
  EXPECT_EQ(link->GetTargetProperty(), Row(T(), 2));
  EXPECT_EQ(events, (std::vector<String>{u"create Scroll>Visibility"}));
  EXPECT_EQ(link->GetColor(), (*Surface->GetLinks()->GetPalette())[0]);
  // Escape cancels a drag: nothing changes.
  Drag(RowCentre(S(1), 0), RowCentre(T(), 0), true);
  EXPECT_EQ(Surface->GetLinks()->GetCount(), 1);
  EXPECT_EQ(DragManager::Source(), nullptr);
  // The target end of the link moves to another row; the new link keeps what the owner stored.
  link->SetExpression(u"Value * 2");
  const TColor color = link->GetColor();
  const TRect first = link->GetSegments().front();
  events.clear();
  Drag(TPoint(first.Left + 6, (first.Top + first.Bottom) / 2), RowCentre(T(), 0));
  ASSERT_EQ(Surface->GetLinks()->GetCount(), 1);
  link = (*Surface->GetLinks())[0];
  EXPECT_EQ(link->GetTargetProperty(), Row(T(), 0));
  EXPECT_EQ(link->GetSourceProperty(), Row(S(0), 1));
  EXPECT_EQ(link->GetColor(), color);
  EXPECT_EQ(events, (std::vector<String>{u"remove", u"create Scroll>Action", u"update Value * 2"}));
  // A refused drop shows the no-drop cursor and changes nothing: row to row on the source side.
  Move(RowCentre(S(0), 0));
  Down(RowCentre(S(0), 0));
  Move(RowCentre(S(1), 0));
  EXPECT_TRUE(DragManager::Active());
  EXPECT_EQ(DragManager::Cursor(), crNoDrop);
  Move(RowCentre(T(), 1));
  EXPECT_EQ(DragManager::Cursor(), crDrag);
  Move(RowCentre(S(1), 0));
  Up(RowCentre(S(1), 0));
  EXPECT_EQ(Surface->GetLinks()->GetCount(), 1);
  EXPECT_FALSE(DragManager::Active());
}

TEST_F(BindingSurfaceTest, DraggingACardReordersTheSources) {
  const TRect a = S(0)->GetCaptionRect(), b = S(1)->GetBounds();
  Drag(TPoint(a.Left + 20, (a.Top + a.Bottom) / 2), TPoint(b.Left + 20, b.Bottom - 3));
  EXPECT_EQ(S(0)->GetCaption(), u"B");
  EXPECT_EQ(S(1)->GetCaption(), u"A");
}

TEST_F(BindingSurfaceTest, RemovalsAndTheirEvents) {
  std::vector<String> events;
  using E = std::vector<String>;
  Surface->OnRemoveLink = {&events, +[](E* Log, TObject* Sender, TZCLBindingSurfaceLink* L) {
                             auto* surface = static_cast<TZCLBindingSurface*>(Sender);
                             EXPECT_GE(surface->GetLinks()->IndexOf(L), 0) << "reported before it is freed";
                             Log->push_back(u"link");
                           }};
  Link(0, 0, 0);
  Link(1, 0, 1);
  TZCLBindingSurfaceLink* kept = Link(1, 1, 2);
  // Removing a source card drops its links without OnRemoveLink (the owner confirms).
  Surface->OnCanRemoveObject = [](TObject*, TZCLBindingSurfaceObject*, bool& Allow) { Allow = true; };
  Surface->RemoveItem(S(0));
  EXPECT_EQ(Surface->GetSources()->GetCount(), 1);
  EXPECT_EQ(Surface->GetLinks()->GetCount(), 2);
  EXPECT_TRUE(events.empty());
  Surface->SetSelectedObject(kept);
  Surface->DeleteSelected();
  EXPECT_EQ(events, (std::vector<String>{u"link"}));
  EXPECT_EQ(Surface->GetSelectedObject(), nullptr);
  EXPECT_EQ(Surface->GetLinks()->GetCount(), 1);
  // Replacing rows under a link takes the link out of Links too.
  TZCLStringList* rows = Create<TZCLStringList>();
  rows->Add(u"Other");
  S(0)->GetProperties()->Assign(rows);
  Free(rows);
  EXPECT_EQ(Surface->GetLinks()->GetCount(), 0);
  EXPECT_TRUE(Row(T(), 1)->GetLinks().empty());
  // The Target card is never selected; Delete with nothing selected does nothing.
  Surface->SetSelectedObject(T());
  EXPECT_EQ(Surface->GetSelectedObject(), nullptr);
  Surface->DeleteSelected();
  // A refusing owner keeps the link.
  Link(0, 0, 0);
  Surface->OnCanRemoveLink = [](TObject*, TZCLBindingSurfaceLink*, bool& Allow) { Allow = false; };
  Surface->RemoveItem((*Surface->GetLinks())[0]);
  EXPECT_EQ(Surface->GetLinks()->GetCount(), 1);
  // A changed link mode frees every link.
  Surface->GetOptionsBehavior()->SetLinkMode(lmManyToMany);
  EXPECT_EQ(Surface->GetLinks()->GetCount(), 0);
}

// A greyed row (a pin its card lacks) is there for its links only: it goes with the last of them,
// removed or moved to another row, and its card is laid out again without it; a row of the card's
// own stays.
TEST_F(BindingSurfaceTest, AGreyedRowGoesWithItsLastLink) {
  TZCLBindingSurfaceObjectProperty* gone = T()->GetProperties()->Add(u"Gone");
  gone->SetEnabled(false);
  TZCLBindingSurfaceObjectProperty* lost = S(1)->GetProperties()->Add(u"Lost");
  lost->SetEnabled(false);
  TZCLBindingSurfaceLink* first = Surface->GetLinks()->Add(S(0), T(), Row(S(0), 0), gone);
  Surface->GetLinks()->Add(S(1), T(), lost, gone);
  Headless::RunUntilIdle();
  const Integer height = T()->GetBounds().Height();
  Surface->RemoveItem(first);
  EXPECT_EQ(T()->GetProperties()->FindByCaption(u"Gone"), gone) << "another link still ends there";
  EXPECT_EQ(S(0)->GetProperties()->GetCount(), 2);
  // The other link's target end moves to "Action": its source's greyed row stays, the target's goes.
  const TRect segment = (*Surface->GetLinks())[0]->GetSegments().front();
  Drag(TPoint(segment.Left + 6, (segment.Top + segment.Bottom) / 2), RowCentre(T(), 0));
  ASSERT_EQ(Surface->GetLinks()->GetCount(), 1);
  EXPECT_EQ((*Surface->GetLinks())[0]->GetTargetProperty(), Row(T(), 0));
  EXPECT_EQ(T()->GetProperties()->FindByCaption(u"Gone"), nullptr);
  EXPECT_EQ(T()->GetProperties()->GetCount(), 3);
  EXPECT_EQ(T()->GetBounds().Height(), height - T()->GetRowHeight());
  Surface->RemoveItem((*Surface->GetLinks())[0]);
  EXPECT_EQ(S(1)->GetProperties()->FindByCaption(u"Lost"), nullptr);
  EXPECT_EQ(S(1)->GetProperties()->GetCount(), 2);
  EXPECT_EQ(T()->GetProperties()->GetCount(), 3);
}

TEST_F(BindingSurfaceTest, AutoScrollWheelsInsideTheBandsWhileDragging) {
  Surface->GetOptionsView()->SetRowHeight(40);
  for (Integer i = 0; i < 4; ++i) Surface->GetSources()->Add(u"More")->GetData()->GetProperties()->Add(u"Value");
  Headless::RunUntilIdle();
  std::vector<Integer> wheels;
  const TPoint start = RowCentre(S(0), 0);
  Move(start);
  Down(start);
  Move(TPoint(start.X, 380));  // inside the bottom band
  ASSERT_TRUE(Surface->GetDragTimer()->GetEnabled());
  EXPECT_EQ(Surface->GetDragTimerDirection(), -1);
  EXPECT_EQ(Surface->GetDragTimer()->GetInterval(), 100u);
  const Integer before = Surface->GetViewport().Y;
  Headless::Advance(300);
  EXPECT_EQ(Surface->GetViewport().Y, before + 3 * 20) << "three ticks, one notch of 20 pixels each";
  Move(TPoint(start.X, 200));
  EXPECT_FALSE(Surface->GetDragTimer()->GetEnabled());
  Move(TPoint(start.X, 10));
  EXPECT_TRUE(Surface->GetDragTimer()->GetEnabled());
  EXPECT_EQ(Surface->GetDragTimerDirection(), 1);
  Up(TPoint(start.X, 10));
  EXPECT_FALSE(Surface->GetDragTimer()->GetEnabled());
}

TEST_F(BindingSurfaceTest, HintOverACaptionIsTheCaption) {
  const TRect r = S(1)->GetCaptionTextRect();
  EXPECT_EQ(Surface->GetHintAt(TPoint(r.Left + 3, r.Top + 3)), u"B");
  Surface->OnGetHint = [](TObject*, TZCLBindingSurfaceHitTest* H, String& Hint) {
    if (H->HitAtRow()) Hint = H->GetHitProperty()->GetCaption();
  };
  EXPECT_EQ(Surface->GetHintAt(RowCentre(T(), 1)), u"Position");
}

// The application keeps one hint for a control while the pointer stays in it: moving from a card's
// caption onto a row shows the row's hint, and moving along a row keeps it.
TEST_F(BindingSurfaceTest, TheHintFollowsThePointerFromPartToPart) {
  Surface->SetShowHint(true);
  Surface->OnGetHint = [](TObject*, TZCLBindingSurfaceHitTest* H, String& Hint) {
    if (H->HitAtRow()) Hint = H->GetHitProperty()->GetCaption();
  };
  const bool showHint = Application->GetShowHint();
  Application->SetShowHint(true);
  const auto shown = [] {
    THintWindow* hint = Application->GetHintWindow();
    return hint && hint->GetShowing() ? hint->GetCaption() : String();
  };
  const TRect caption = S(1)->GetCaptionTextRect();
  Move(TPoint(caption.Left + 3, caption.Top + 3));
  Headless::Advance(Application->GetHintPause());
  EXPECT_EQ(shown(), u"B");
  const TPoint row = RowCentre(T(), 1);
  Move(row);
  Move(TPoint(row.X + 1, row.Y));
  Headless::Advance(Application->GetHintPause());
  EXPECT_EQ(shown(), u"Position");
  Move(TPoint(row.X + 2, row.Y));
  Headless::Advance(Application->GetHintShortPause());
  EXPECT_EQ(shown(), u"Position");
  Application->CancelHint();
  Application->SetShowHint(showHint);
}

// Removing the selected link through the surface tells the owner that the selection changed.
TEST_F(BindingSurfaceTest, RemovingTheSelectedLinkChangesTheSelection) {
  TZCLBindingSurfaceLink* link = Link(0, 0, 1);
  Surface->SetSelectedObject(link);
  Integer changes = 0;
  Surface->OnSelectionChanged = TNotifyEvent(&changes, +[](Integer* Count, TObject*) { ++*Count; });
  Surface->DeleteSelected();
  EXPECT_EQ(Surface->GetSelectedObject(), nullptr);
  EXPECT_EQ(changes, 1);
}

TEST(BindingSurfaceLayout, CandidateColumnsSpreadOut) {
  EXPECT_EQ(TZCLBindingSurfaceLayoutCalculator::CandidateColumns(8), (std::vector<Integer>{4, 2, 6, 1, 3, 5, 7, 0}));
  EXPECT_EQ(TZCLBindingSurfaceLayoutCalculator::CandidateColumns(5), (std::vector<Integer>{2, 1, 3, 0}));
  EXPECT_TRUE(TZCLBindingSurfaceLayoutCalculator::CandidateColumns(1).empty());
}

TEST_F(BindingSurfaceTest, LinksRunInTracksAndNearlyLevelOnesAreStraight) {
  Surface->GetOptionsView()->SetRowHeight(40);
  // Three links on one target row end at 1/4, 2/4 and 3/4 of it, snapped to the 4-pixel pitch.
  TZCLBindingSurfaceLink* l1 = Link(0, 0, 2);
  TZCLBindingSurfaceLink* l2 = Link(0, 1, 2);
  TZCLBindingSurfaceLink* l3 = Link(1, 0, 2);
  Headless::RunUntilIdle();
  const TRect row = T()->GetPropertyRect(2);
  const Integer top = Surface->GetLinkArea().Top;
  for (auto [link, k] : {std::pair{l1, 1}, std::pair{l2, 2}, std::pair{l3, 3}}) {
    const Integer y = row.Top + k * 40 / 4;
    EXPECT_EQ(link->TargetY, (y - top) / 4 * 4 + top) << k;
  }
  // Each vertical in its own column, none at the same x.
  EXPECT_NE(l1->MiddleX, l2->MiddleX);
  EXPECT_NE(l2->MiddleX, l3->MiddleX);
  // A link whose ends are at most 2 x 4 apart is one bar at the target row's track.
  Surface->GetLinks()->ClearLinks();
  TZCLBindingSurfaceLink* level = Link(0, 0, 0);
  Headless::RunUntilIdle();
  ASSERT_LE(std::abs(level->TargetY - level->SourceY), 8);
  ASSERT_EQ(level->GetSegments().size(), 1u);
  EXPECT_EQ(level->GetSegments()[0],
            TRect(Surface->GetLinkArea().Left, level->TargetY - 1, Surface->GetLinkArea().Right, level->TargetY + 1));
  // Directions add flares and shorten the ends; the selected link is twice as thick.
  Surface->OnGetLinkDirection = [](TObject*, TZCLBindingSurfaceLink*, TZCLBindingSurfaceLinkDirections& D) {
    D = {ldToTarget, ldToSource};
  };
  TZCLBindingSurfaceLink* far = Link(1, 1, 0);
  Surface->SetSelectedObject(far);
  Headless::RunUntilIdle();
  ASSERT_EQ(far->GetSegments().size(), 3u);
  EXPECT_EQ(far->GetSegments()[0].Height(), 4);
  EXPECT_EQ(far->GetSegments()[0].Left, Surface->GetLinkArea().Left + 4);
  EXPECT_EQ(far->GetSegments()[2].Right, Surface->GetLinkArea().Right - 4);
  EXPECT_TRUE(far->GetStartFlare().Visible && far->GetEndFlare().Visible);
  EXPECT_EQ(level->GetSegments()[0].Height(), 2);
}

TEST_F(BindingSurfaceTest, ALinkWithoutRoomForTwoColumnsStandsMidArea) {
  Surface->GetOptionsView()->SetRowHeight(30);
  Surface->GetOptionsView()->SetCardWidth(282);  // a link area of 32, 12 after the margins: one column
  TZCLBindingSurfaceLink* link = Link(1, 1, 0);
  Headless::RunUntilIdle();
  const TRect area = Surface->GetLinkArea();
  ASSERT_EQ(area.Width(), 32);
  ASSERT_EQ(link->GetSegments().size(), 3u);
  EXPECT_EQ(link->MiddleX, area.Left + 10 + 6);
  EXPECT_GE(link->GetSegments()[1].Left, area.Left);
  EXPECT_LE(link->GetSegments()[1].Right, area.Right);
}

TEST_F(BindingSurfaceTest, ADoubleClickFiresOnDblClickOnce) {
  struct TCounter {
    void Count(TObject*) { ++N; }
    Integer N = 0;
  } counter;
  Surface->OnDblClick = TNotifyEvent(&counter, &TCounter::Count);
  Headless::DoubleClick(Screen(RowCentre(T(), 0)));
  Headless::RunUntilIdle();
  EXPECT_EQ(counter.N, 1);
}

TEST_F(BindingSurfaceTest, PaintsCardsStripesAndLinks) {
  Surface->GetOptionsView()->SetRowHeight(30);
  TZCLBindingSurfaceLink* links[] = {Link(0, 0, 1), Link(0, 1, 1), Link(1, 0, 1)};
  Surface->SetSelectedObject(links[2]);
  Headless::RunUntilIdle();
  TZCLDib* dib = new TZCLDib(600, 400);
  Surface->PaintTo(dib->GetCanvas()->GetHandle(), 0, 0);
  auto pixel = [&](Integer X, Integer Y) {
    const TZCLPixel32 p = dib->GetColors()[dib->CoordToIndex(X, Y)];
    return TColor(p.R | (p.G << 8) | (p.B << 16));
  };
  // The caption strip in the caption colour, the card's frame in the border colour.
  const TRect caption = T()->GetCaptionRect();
  EXPECT_EQ(pixel(caption.Left + 1, caption.Top + 1), TColor(0x404040));
  EXPECT_EQ(pixel(T()->GetBounds().Left, T()->GetBounds().Top + 20), TColor(0x808080));
  // Three links on the target row: three stripes of equal width, each in its link's colour.
  const TRect row = T()->GetPropertyRect(1);
  const Integer w = row.Width() / 3;
  for (Integer i = 0; i < 3; ++i) {
    const TColor seen = pixel(row.Left + i * w + w / 2, row.Bottom - 2);
    const TColor link = links[i]->GetColor();
    const Byte alpha = i == 2 ? 120 : 50;
    EXPECT_NEAR(seen & 0xFF, (((link & 0xFF) * alpha) + 255 * (255 - alpha)) / 255, 3) << i;
  }
  // Links are drawn in their colours: 2 pixels wide, the selected one 4.
  for (Integer i : {0, 2}) {
    const TRect& s = links[i]->GetSegments().front();
    Integer thickness = 0;
    for (Integer y = s.Top - 3; y < s.Bottom + 3; ++y) thickness += pixel(s.Left + 20, y) == links[i]->GetColor();
    EXPECT_EQ(thickness, i == 2 ? 4 : 2) << i;
  }
  delete dib;
}

}  // namespace
