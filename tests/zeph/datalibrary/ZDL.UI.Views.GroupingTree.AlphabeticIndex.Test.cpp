/*
 * Drives the alphabetic index bar of the grouping tree view in a headless window and checks its
 * layout, hit tests, scrolling, resizing, dragging and repainting. The fixture adds one artist for
 * each letter from A to Z and attaches the controller; the tests then change the host's width,
 * which decides how many rows the letters wrap into. Mouse input goes straight to the view's
 * methods, and held buttons are timed by advancing a simulated clock. Layout and painting catch up
 * when the idle loop runs, so a test runs it between a change and reading the bar's state.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.AlphabeticIndex.h"

namespace {
struct AlphabeticBarFixture : ViewFixture<TZDLGroupingTreeViewSubClass> {
  // The records are loaded before the controller is attached, and both waits follow, so that the
  // bar has its cells when this returns.
  void Attach() {
    for (Char c = u'A'; c <= u'Z'; ++c) {
      TTestRecord r;
      r.Artist = String(1, c) + u" band";
      r.Title = String(1, c);
      P()->Records.push_back(r);
    }
    Load();
    V->SetDataController(C.get());
    Settle();
    Headless::RunUntilIdle();
  }
  // Asks the view for its current view info on each call, so a test need not rely on a pointer
  // taken before a layout change. The cast is unchecked.
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* Bar() const {
    return static_cast<TZDLGroupingTreeViewViewInfo*>(V->GetViewInfo())->GetAlphabeticIndex();
  }
  void Width(Integer W) {
    Host->SetBounds(0, 0, W, 300);
    Headless::RunUntilIdle();
  }
  // Integer division still gives a point inside any rectangle at least one pixel wide and high:
  // edges 10 and 11 give 10.
  TPoint Centre(const TRect& R) const { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
};
}  // namespace

TEST_F(AlphabeticBarFixture, ScrollersAppearOnlyWhenRowsExceedTheVisibleCount) {
  // Without a controller the bar has no cells and is as high as its content offsets.
  EXPECT_TRUE(Bar()->Cells.empty());
  // 2 is the top content offset and 4 the bottom one; both return in the height formulas below.
  EXPECT_EQ(Bar()->GetBounds().Height(), 2 + 4);
  Attach();
  ASSERT_EQ(V->GetVisibleRowCount(), 4);
  bool sawThree = false, sawScrollers = false;
  // Narrowing the host step by step finds widths that give the wanted row counts without fixing a
  // cell size in the test.
  for (Integer w = 700; w >= 80 && !(sawThree && sawScrollers); w -= 10) {
    Width(w);
    TZDLGroupingTreeViewAlphabeticIndexViewInfo* bar = Bar();
    const Integer step = bar->GetIndent() + bar->CellSize;
    if (bar->RowCount == 3) {
      sawThree = true;
      EXPECT_EQ(bar->ScrollerDown->Bounds.Width(), 0) << w;
      // Each row takes a cell and an indent, with one more indent to close. With an indent of 2
      // and cells of 20, three rows give 3 * 22 + 2 + 6 = 74, while five or more rows stay at the
      // four visible ones, 4 * 22 + 2 + 6 = 96.
      EXPECT_EQ(bar->GetBounds().Height(), 3 * step + bar->GetIndent() + 2 + 4) << w;
    }
    if (bar->RowCount >= 5) {
      sawScrollers = true;
      EXPECT_GT(bar->ScrollerDown->Bounds.Width(), 0) << w;
      EXPECT_EQ(bar->GetBounds().Height(), 4 * step + bar->GetIndent() + 2 + 4) << w;
    }
  }
  // Without these two checks the test would pass even if no width had produced the row counts, as
  // the expectations in the loop would not have run.
  EXPECT_TRUE(sawThree);
  EXPECT_TRUE(sawScrollers);
}

TEST_F(AlphabeticBarFixture, ScrollersHitOnlyWhenTheyCanScrollAndRepeatWhileHeld) {
  Attach();
  V->SetVisibleRowCount(2);
  Width(120);
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* bar = Bar();
  // Five rows with two visible allow a top row of at least 3, so the two repeats below cannot run
  // into the end.
  ASSERT_GE(bar->RowCount, 5);
  ASSERT_EQ(bar->TopRow, 0);
  V->UpdateHitTest(Centre(bar->ScrollerUp->Bounds));
  EXPECT_FALSE(V->GetHitTest()->GetHitObjectFlag(ZDLHitAlphabeticIndexScroller));
  const TPoint down = Centre(bar->ScrollerDown->Bounds);
  V->UpdateHitTest(down);
  EXPECT_TRUE(V->GetHitTest()->GetHitObjectFlag(ZDLHitAlphabeticIndexScroller));

  // Held: once after 400 ms, then every 60 ms; releasing stops it.
  V->MouseDown(TMouseButton::Left, {}, down.X, down.Y);
  // Stopping one millisecond short, then adding it, pins the first repeat to exactly 400 ms.
  Headless::Advance(399);
  EXPECT_EQ(Bar()->TopRow, 0);
  Headless::Advance(1);
  EXPECT_EQ(Bar()->TopRow, 1);
  Headless::Advance(60);
  EXPECT_EQ(Bar()->TopRow, 2);
  V->MouseUp(TMouseButton::Left, {}, down.X, down.Y);
  // Read after the release, so the comparison covers only what the clock does once the button is
  // up.
  const Integer released = Bar()->TopRow;
  Headless::Advance(500);
  EXPECT_EQ(Bar()->TopRow, released);

  // On the last page the down scroller cannot be hit.
  Bar()->SetTopRow(1000);
  Headless::RunUntilIdle();
  // The request for 1000 is cut to the last full page: with 5 rows and 2 visible, the top row
  // becomes 3.
  EXPECT_EQ(Bar()->TopRow, Bar()->RowCount - 2);
  V->UpdateHitTest(Centre(Bar()->ScrollerDown->Bounds));
  EXPECT_FALSE(V->GetHitTest()->GetHitObjectFlag(ZDLHitAlphabeticIndexScroller));
}

// Showing more rows, or fewer rows of letters in a wider bar, pulls a bar scrolled to its end back
// up, and its cells follow: the first shown row sits at the bar's top, the last one stays whole.
TEST_F(AlphabeticBarFixture, AScrolledBarKeepsItsCellsInStepWithTheTopRowWhenItGrows) {
  const struct {
    const char* Change;
    std::function<void(AlphabeticBarFixture*)> Run;
  } cases[] = {
      {"six rows shown", [](AlphabeticBarFixture* f) { f->Bar()->SetVisibleRowCount(6); }},
      {"a wider bar", [](AlphabeticBarFixture* f) { f->Width(140); }},
  };
  Attach();
  Form->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Change);
    // Each case starts from the same four rows and width, since the previous one changed either of
    // them. With 8 rows the bar scrolls to 4, and showing six rows must pull it back to 2.
    Bar()->SetVisibleRowCount(4);
    Width(100);
    ASSERT_GE(Bar()->RowCount, 8);
    Bar()->SetTopRow(1000);
    Headless::RunUntilIdle();
    const Integer scrolled = Bar()->TopRow;
    ASSERT_EQ(scrolled, Bar()->RowCount - 4);
    c.Run(this);
    Headless::RunUntilIdle();
    TZDLGroupingTreeViewAlphabeticIndexViewInfo* bar = Bar();
    ASSERT_LT(bar->TopRow, scrolled);
    EXPECT_EQ(bar->TopRow, std::max(0, bar->RowCount - bar->VisibleRowCount));
    const Integer step = bar->GetIndent() + bar->CellSize;
    const Integer contentTop = bar->GetBounds().Top + 2;  // the bar's top content offset
    TRect last;
    for (auto* cell : bar->Cells)
      if (auto* value = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(cell)) {
        // The cell with letter 0 lies in the first row, so it moves above the content top by one
        // step per scrolled row: a top row of 2 with a step of 22 puts it 44 pixels higher.
        if (value->Letter == 0) EXPECT_EQ(value->Bounds.Top, contentTop - bar->TopRow * step);
        last = value->Bounds;
      }
    // The loop leaves the bounds of the last letter cell here, which must lie wholly inside the
    // bar.
    EXPECT_LE(last.Bottom, bar->GetBounds().Bottom);
    EXPECT_GE(last.Top, contentTop);
  }
}

TEST_F(AlphabeticBarFixture, ClickingALetterSetsTheIndex) {
  Attach();
  Width(600);
  TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo* q = nullptr;
  for (auto* cell : Bar()->Cells)
    if (auto* value = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(cell); value && value->Letter == u'Q')
      q = value;
  ASSERT_TRUE(q);
  const TPoint at = Centre(q->Bounds);
  V->MouseDown(TMouseButton::Left, {}, at.X, at.Y);
  V->MouseUp(TMouseButton::Left, {}, at.X, at.Y);
  Settle();
  EXPECT_EQ(C->GetAlphabeticIndex(), u'Q');
  // The selected letter reports nothing.
  V->UpdateHitTest(at);
  EXPECT_FALSE(V->GetHitTest()->GetHitObjectFlag(ZDLHitAlphabeticIndexLetter));
}

TEST_F(AlphabeticBarFixture, DraggingTheBottomEdgeShowsARowMoreForEveryCellMoved) {
  Attach();
  Width(80);
  Form->Show();
  Headless::RunUntilIdle();
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* bar = Bar();
  // Seven rows leave room to grow to six visible ones, so the drag alone decides the counts below.
  ASSERT_GE(bar->RowCount, 7);
  ASSERT_EQ(bar->VisibleRowCount, 4);
  const Integer cell = bar->CellSize;
  // Two pixels above the bottom lies within the bottom offset of 4, below the cells, where the
  // resize area is hit.
  const TPoint edge(bar->GetBounds().Left + 30, bar->GetBounds().Bottom - 2);
  V->UpdateHitTest(edge);
  EXPECT_TRUE(V->GetHitTest()->GetHitObjectFlag(ZDLHitAlphabeticIndexResize));
  EXPECT_EQ(V->GetHitTest()->Cursor, crVSplit);
  V->MouseDown(TMouseButton::Left, {ssLeft}, edge.X, edge.Y);
  // Dy is measured from the point of the press, not from the last move, and the count is always
  // worked out from the 4 rows shown then. With cells of 20, 41 / 20 adds 2 and gives 6, and -21 /
  // 20 takes away 1 and gives 3.
  const auto moveBy = [&](Integer Dy) {
    V->MouseMove({ssLeft}, edge.X, edge.Y + Dy);
    Headless::RunUntilIdle();
    return Bar()->VisibleRowCount;
  };
  moveBy(6);  // past the drag threshold: the drag starts
  ASSERT_TRUE(V->GetDragAndDropController()->GetIsActive());
  EXPECT_EQ(moveBy(cell - 1), 4);  // less than a cell: no change
  EXPECT_EQ(moveBy(2 * cell + 1), 6);
  EXPECT_EQ(moveBy(-cell - 1), 3);  // truncated toward zero: -1
  EXPECT_EQ(moveBy(-10 * cell), 2);  // never fewer than 2
  V->MouseUp(TMouseButton::Left, {}, edge.X, edge.Y - 10 * cell);
  EXPECT_FALSE(V->GetDragAndDropController()->GetIsActive());
}

TEST_F(AlphabeticBarFixture, ALetterCellDragsOutOfTheViewAsItself) {
  Attach();
  Width(600);
  Form->Show();
  Headless::RunUntilIdle();
  TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo* q = nullptr;
  for (auto* cell : Bar()->Cells)
    if (auto* value = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(cell); value && value->Letter == u'Q')
      q = value;
  ASSERT_TRUE(q);
  auto* controller = V->GetDragAndDropController();
  // Notes the dragged object at the moment the view asks for drop data, so it can be compared with
  // the cell afterwards. Controller must be set before the handler is attached, as Data uses it
  // unchecked.
  struct TProbe : TObject {
    TZCLCompoundControlDragAndDropController* Controller = nullptr;
    TObject* Dragged = nullptr;
    void Data(TObject*, TZCLDropSource*) { Dragged = Controller->GetDropSourceObject(); }
  } probe;
  probe.Controller = controller;
  V->OnDropSourceData = TZCLDropSourceDataEvent(&probe, &TProbe::Data);
  const TPoint at = Centre(q->Bounds);
  V->MouseDown(TMouseButton::Left, {ssLeft}, at.X, at.Y);
  V->MouseMove({ssLeft}, at.X, at.Y + 8);
  Headless::RunUntilIdle();
  EXPECT_TRUE(controller->GetIsActive());
  EXPECT_TRUE(controller->IsDropSourceActive());
  EXPECT_EQ(probe.Dragged, q);
  controller->Cancel();
  EXPECT_FALSE(controller->IsDropSourceActive());
  EXPECT_EQ(C->GetAlphabeticIndex(), 0);  // a drag is no click
}

// The hot frame follows the pointer: entering a cell and leaving it repaint it, and so do pressing
// and releasing a scroller.
TEST_F(AlphabeticBarFixture, HoveringAndPressingRepaintTheCell) {
  Attach();
  V->SetVisibleRowCount(2);
  Width(120);
  Form->Show();
  Headless::RunUntilIdle();
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* bar = Bar();
  TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo* letter = nullptr;
  for (auto* cell : bar->Cells)
    if (auto* value = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(cell); value && value->Letter)
      letter = letter ? letter : value;
  ASSERT_TRUE(letter);
  ASSERT_GT(bar->ScrollerDown->Bounds.Width(), 0);
  // What a step left to be repainted; the window is painted after each.
  const auto repainted = [&](const std::function<void()>& Step) {
    Headless::RunUntilIdle();
    Step();
    TRect dirty;
    GetUpdateRect(Host->GetHandle(), &dirty, false);
    Headless::RunUntilIdle();
    return dirty;
  };
  const TPoint at = Centre(letter->Bounds), below(10, bar->GetBounds().Bottom + 40);
  const TPoint down = Centre(bar->ScrollerDown->Bounds);
  // The order matters: leaving needs the pointer to have entered the letter, and releasing needs
  // the press before it.
  struct TCase {
    const char* Step;
    std::function<void()> Run;
    TRect Cell;
  } cases[] = {
      {"enter", [&] { V->MouseMove({}, at.X, at.Y); }, letter->Bounds},
      {"leave", [&] { V->MouseMove({}, below.X, below.Y); }, letter->Bounds},
      {"press", [&] { V->MouseDown(TMouseButton::Left, {ssLeft}, down.X, down.Y); }, bar->ScrollerDown->Bounds},
      {"release", [&] { V->MouseUp(TMouseButton::Left, {}, down.X, down.Y); }, bar->ScrollerDown->Bounds},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Step);
    const TRect dirty = repainted(c.Run);
    // Only the centre has to be covered, because the update rectangle may span more than the one
    // cell.
    EXPECT_TRUE(dirty.Contains(Centre(c.Cell))) << dirty.Left << "," << dirty.Top << " " << dirty.Right << "," << dirty.Bottom;
  }
}
