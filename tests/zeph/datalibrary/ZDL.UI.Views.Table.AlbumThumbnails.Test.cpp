#include <gtest/gtest.h>

#include "TableViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.AlbumThumbnails.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"

namespace {
struct ThumbnailsFixture : TableViewFixture {
  void SetUp() override {
    TableViewFixture::SetUp();
    Form->SetBounds(0, 0, 1300, 1200);
    Host->SetBounds(0, 0, 720, 1100);
  }
  void Enter() {
    S->Capabilities |= ZDLCapabilityAlbumThumbnails;
    Attach();
    V->SetViewMode(tvmAlbumThumbnails);
    ASSERT_EQ(V->GetViewMode(), tvmAlbumThumbnails);
    Headless::RunUntilIdle();
  }
  TZDLTableViewAlbumThumbnailsContentViewInfo* Content() const {
    return static_cast<TZDLTableViewAlbumThumbnailsContentViewInfo*>(V->GetContent());
  }
  TZDLTableViewAlbumThumbnailsContentCell* CellOf(TObject* Object) const {
    const Integer index = Content()->IndexOf(Object);
    return index < 0 ? nullptr : Content()->GetCell(index);
  }
  // The groups in the order of their thumbnails.
  std::vector<TZDLTableViewGroup*> Groups() const {
    std::vector<TZDLTableViewGroup*> groups;
    for (Integer i = 0; i < Content()->GetCells()->GetCount(); ++i)
      if (Content()->IsThumbnail(i)) groups.push_back(static_cast<TZDLTableViewGroup*>(Content()->GetCell(i)->GetData()));
    return groups;
  }
  Integer Gap() const { return V->GetPainter()->GetThumbnailsCellSpacing(); }
  Integer ThumbHeight() const { return Content()->GetThumbnailViewInfo()->GetHeight(); }
};
}  // namespace

TEST_F(ThumbnailsFixture, ThumbnailsFlowIntoRowsAndAnExpandedGroupListsItsRowsBelowItsRow) {
  Enter();
  const Integer width = Content()->GetViewItemsArea().Width();
  ASSERT_GE(width, 664);  // four 160-pixel thumbnails with 8 between them fit, a fifth needs 832
  ASSERT_LT(width, 832);
  ASSERT_EQ(Content()->GetThumbnailViewInfo()->GetWidth(), 160);
  std::vector<TZDLTableViewGroup*> groups = Groups();
  ASSERT_EQ(groups.size(), 8u);
  const Integer h = ThumbHeight();
  for (Integer i = 0; i < 8; ++i) {
    TZDLTableViewAlbumThumbnailsContentCell* cell = CellOf(groups[size_t(i)]);
    EXPECT_EQ(cell->Left, (i % 4) * 168) << i;
    EXPECT_EQ(cell->Top, i < 4 ? 0 : h + 8) << i;
    EXPECT_EQ(cell->GetBounds().Width(), 160);
  }
  EXPECT_TRUE(V->GetAbsoluteVisibleNodes()->GetCount() == 0);

  // The second group opens: its rows follow its row of thumbnails, the third starts a new row.
  TZDLTableViewGroup* second = groups[1];
  second->SetExpanded(true);
  Headless::RunUntilIdle();
  TZCLTreeListNodeList* rows = second->GetLinks();
  ASSERT_EQ(rows->GetCount(), 1);
  TZDLTableViewAlbumThumbnailsContentCell* row = CellOf(rows->First());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Top, h + 8);
  EXPECT_EQ(row->GetBounds().Left, 0);
  EXPECT_EQ(row->GetBounds().Width(), Content()->GetContentWidth());
  EXPECT_EQ(CellOf(groups[2])->Left, 0);
  EXPECT_EQ(CellOf(groups[2])->Top, row->Top + row->Height + 8);
  EXPECT_EQ(CellOf(groups[5])->Left, 3 * 168);
}

TEST_F(ThumbnailsFixture, ZoomSizesTheThumbnailsAndANarrowViewStillShowsOne) {
  Enter();
  for (auto [zoom, want] : {std::pair{50, 80}, {200, 320}, {100, 160}}) {
    V->SetZoom(zoom);
    Headless::RunUntilIdle();
    EXPECT_EQ(Content()->GetThumbnailViewInfo()->GetWidth(), want) << zoom;
    EXPECT_EQ(CellOf(Groups()[1])->Left, want + 8) << zoom;
  }
  Host->SetBounds(0, 0, 100, 1100);
  Headless::RunUntilIdle();
  // One thumbnail a row, wider than the view: the content scrolls sideways.
  EXPECT_EQ(CellOf(Groups()[1])->Left, 0);
  EXPECT_EQ(CellOf(Groups()[1])->Top, ThumbHeight() + 8);
  EXPECT_GE(Content()->GetContentSize().cx, 160);
}

TEST_F(ThumbnailsFixture, ExpandButtonSitsBesideTheItemsOrInThePreviewsCorner) {
  Enter();
  TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* thumbnail = Content()->GetThumbnailViewInfo();
  const TSize size = V->GetPainter()->GetThumbnailExpandButtonSize();
  ASSERT_GT(size.cx, 0);
  ASSERT_EQ(thumbnail->GetItems().size(), 1u);
  const TRect item = thumbnail->GetItems()[0]->Bounds;
  EXPECT_EQ(thumbnail->ExpandButtonRect.Right, 160 - 8);
  EXPECT_EQ(thumbnail->ExpandButtonRect.Width(), size.cx);
  EXPECT_EQ(item.Right, thumbnail->ExpandButtonRect.Left - 5);
  EXPECT_LE(thumbnail->ExpandButtonRect.Top, item.Top + (item.Height() - size.cy) / 2 + 1);

  // Other details items change the storage's structure: the view goes through its data again.
  S->GetGroupDetails()->Clear();
  Settle();
  Headless::RunUntilIdle();
  V->SetViewMode(tvmAlbumThumbnails);
  Headless::RunUntilIdle();
  thumbnail = Content()->GetThumbnailViewInfo();
  EXPECT_TRUE(thumbnail->GetItems().empty());
  EXPECT_EQ(thumbnail->ExpandButtonRect.BottomRight(), thumbnail->PreviewRect.BottomRight());

  // A click on the button opens the group.
  TZDLTableViewGroup* group = Groups()[0];
  TRect button = thumbnail->ExpandButtonRect;
  button.Offset(CellOf(group)->AbsoluteBounds().Left, CellOf(group)->AbsoluteBounds().Top);
  V->UpdateHitTest(button.CenterPoint());
  EXPECT_TRUE(V->GetHitTest()->GetHitObjectFlag(HitFlagExpandButton));
  EXPECT_TRUE(V->GetHitTest()->GetHitObjectFlag(ZDLHitGroupItem));
  EXPECT_EQ(V->GetHitTest()->HitObject, group);
}

TEST_F(ThumbnailsFixture, SelectedThumbnailAndTheFrameOfAnExpandedOnePaint) {
  Enter();
  TZDLTableViewGroup* first = Groups()[0];
  TZDLTableViewGroup* second = Groups()[1];
  V->SelectNone();
  second->SetSelected(true);
  first->SetExpanded(true);
  Headless::RunUntilIdle();
  auto bitmap = std::make_unique<TZCLBitmap>(V->GetBounds().Width(), V->GetBounds().Height());
  V->Draw(bitmap->GetCanvas());
  const auto at = [&](TPoint P) { return bitmap->GetCanvas()->GetPixel(P.X, P.Y) & 0xFFFFFF; };
  const TRect selected = CellOf(second)->AbsoluteBounds();
  const TRect plain = CellOf(Groups()[2])->AbsoluteBounds();
  // Background colours are picked in the content offsets, clear of the preview and text.
  EXPECT_NE(at(TPoint(selected.Left + 3, selected.Top + 3)), at(TPoint(plain.Left + 3, plain.Top + 3)));
  // The frame of the open group: its left and right edges only.
  const TRect frame = CellOf(first)->AbsoluteBounds();
  const TColor edge = at(TPoint(frame.Left, frame.Top + 3));
  EXPECT_EQ(at(TPoint(frame.Right - 1, frame.Top + 3)), edge);
  EXPECT_NE(at(TPoint(frame.Left + 3, frame.Top + 3)), edge);
  EXPECT_EQ(at(TPoint(frame.Left + 3, frame.Top + 3)), at(TPoint(plain.Left + 3, plain.Top + 3)));
}

TEST_F(ThumbnailsFixture, RubberBandSelectsTheRowsOfEveryThumbnailItTouches) {
  Enter();
  V->GetOptionsSelection()->SetMultiSelect(true);
  Headless::RunUntilIdle();
  std::vector<TZDLTableViewGroup*> groups = Groups();
  // From the gap below the first row, up across the second and third thumbnails.
  const TRect second = CellOf(groups[1])->AbsoluteBounds();
  const TRect third = CellOf(groups[2])->AbsoluteBounds();
  const TPoint from(second.Left + 20, second.Bottom + 3);
  V->UpdateHitTest(from);
  ASSERT_EQ(V->GetHitTest()->HitObject, Content());
  TOwned<TZCLCompoundControlDragObject> drag(V->GetHitTest()->CreateDragObject());
  auto* band = dynamic_cast<TZDLTableViewAlbumThumbnailsSelectionRectDragObject*>(drag.get());
  ASSERT_TRUE(band);
  band->Controller = V->GetDragAndDropController();
  band->StartPoint = from - Content()->GetViewItemsOrigin();
  Integer dx = 0, dy = 0;
  band->DragMove(TPoint(third.Left + 10, third.Bottom - 10), dx, dy);
  std::vector<String> selected;
  for (Integer i = 0; i < V->GetSelectedCount(); ++i)
    selected.push_back(VarToStr(static_cast<TZDLTableViewNode*>(V->GetSelected(i))->GetFieldValue(P()->Album)));
  std::sort(selected.begin(), selected.end());
  std::vector<String> want;
  for (TZDLTableViewGroup* group : {groups[1], groups[2]})
    for (TZCLTreeListNode* node : *group->GetLinks())
      want.push_back(VarToStr(static_cast<TZDLTableViewNode*>(node)->GetFieldValue(P()->Album)));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(selected, want);
  EXPECT_FALSE(Content()->GetSelectionRect().IsEmpty());
  band->DragFinished(false);
  EXPECT_TRUE(Content()->GetSelectionRect().IsEmpty());
}

// Shift+click from one thumbnail to the one after next selects the rows of all three albums, the
// middle one's too.
TEST_F(ThumbnailsFixture, ShiftClickSelectsTheRowsOfEveryThumbnailInTheRange) {
  Enter();
  V->GetOptionsSelection()->SetMultiSelect(true);
  std::vector<TZDLTableViewGroup*> groups = Groups();
  ASSERT_GE(groups.size(), 3u);
  const auto click = [&](TZDLTableViewGroup* Group, TShiftState Shift) {
    const TPoint at = CellOf(Group)->AbsoluteBounds().TopLeft() + TPoint(30, 30);
    V->MouseDown(TMouseButton::Left, Shift + TShiftState{ssLeft}, at.X, at.Y);
    V->MouseUp(TMouseButton::Left, Shift, at.X, at.Y);
    Headless::RunUntilIdle();
  };
  click(groups[0], {});
  Word shift = 16;
  V->KeyDown(shift, {ssShift});
  click(groups[2], {ssShift});
  V->KeyUp(shift, {});
  Integer rows = 0;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(groups[i]->GetSelected());
    for (TZCLTreeListNode* node : *groups[i]->GetLinks()) EXPECT_TRUE(node->GetSelected());
    rows += groups[i]->GetLinks()->GetCount();
  }
  EXPECT_EQ(V->GetSelectedCount(), rows);
  EXPECT_FALSE(groups[3]->GetSelected());
}

TEST_F(ThumbnailsFixture, ArrowKeysMoveBetweenThumbnailsInTwoDimensions) {
  Host->SetBounds(0, 0, 560, 1100);  // three thumbnails a row: rows of 3, 3 and 2
  Enter();
  V->GetOptionsSelection()->SetMultiSelect(true);
  std::vector<TZDLTableViewGroup*> groups = Groups();
  ASSERT_EQ(CellOf(groups[3])->Left, 0);
  ASSERT_EQ(CellOf(groups[6])->Left, 0);
  const auto press = [&](Word Key, TShiftState Shift = TShiftState()) {
    Word k = Key;
    V->KeyDown(k, Shift);
    Headless::RunUntilIdle();
    for (size_t i = 0; i < groups.size(); ++i)
      if (V->FocusedObject == groups[i]) return Integer(i);
    return Integer(-1);
  };
  V->SetFocusedObject(groups[5], true, true);
  EXPECT_EQ(press(40), 7);  // Down into the shorter row: its last thumbnail
  EXPECT_EQ(press(38), 4);  // Up: the same column of the row above
  EXPECT_EQ(press(37), 3);
  EXPECT_EQ(press(37), 3);  // the first of its row: stays, the key is taken
  EXPECT_EQ(press(38), 0);
  EXPECT_EQ(press(38), 0);  // no row above
  EXPECT_EQ(press(39), 1);
  press(16, {ssShift});  // Shift down sets the anchor; Shift+Right extends the selection
  EXPECT_EQ(press(39, {ssShift}), 2);
  EXPECT_TRUE(groups[1]->GetSelected() && groups[2]->GetSelected());
  Word shift = 16;
  V->KeyUp(shift, TShiftState());
  EXPECT_EQ(press(39), 2);  // towards another row: stays

  // Alt+Down opens the focused group, Up closes it; Down from an open group goes to its rows.
  EXPECT_EQ(press(40, {ssAlt}), 2);
  EXPECT_TRUE(groups[2]->GetExpanded());
  Word down = 40;
  V->KeyDown(down, TShiftState());
  EXPECT_EQ(V->FocusedObject, groups[2]->GetLinks()->First());
  V->SetFocusedObject(groups[2], true, true);
  EXPECT_EQ(press(38), 2);
  EXPECT_FALSE(groups[2]->GetExpanded());
}

TEST_F(ThumbnailsFixture, DoubleClickSelectAllAndAResizeKeepTheFocusedThumbnail) {
  Host->SetBounds(0, 0, 720, 500);
  Enter();
  std::vector<TZDLTableViewGroup*> groups = Groups();
  std::vector<TZCLTreeListNode*> clicked;
  struct TRecorder : TObject {
    std::vector<TZCLTreeListNode*>* Into;
    void Clicked(TObject*, TZCLTreeListNode* Node) { Into->push_back(Node); }
  } recorder;
  recorder.Into = &clicked;
  V->OnNodeDblClicked = TZCLTreeListNodeEvent(&recorder, &TRecorder::Clicked);
  const TRect cell = CellOf(groups[1])->AbsoluteBounds();
  V->UpdateHitTest(TPoint(cell.Left + 80, cell.Top + 80));
  V->ProcessMouseDblClick(TMouseButton::Left, TShiftState());
  EXPECT_EQ(clicked, std::vector<TZCLTreeListNode*>{groups[1]->GetLinks()->First()});
  // On the expand button the click is the button's: the group opens, no event.
  TRect button = Content()->GetThumbnailViewInfo()->ExpandButtonRect;
  button.Offset(cell.Left, cell.Top);
  V->UpdateHitTest(button.CenterPoint());
  V->ProcessMouseDblClick(TMouseButton::Left, TShiftState());
  EXPECT_EQ(clicked.size(), 1u);
  groups[1]->SetExpanded(false);
  Headless::RunUntilIdle();

  // Select-all takes the rows of every thumbnail, though no row is laid out.
  V->GetOptionsSelection()->SetMultiSelect(true);
  V->SelectNone();
  V->SelectAll();
  EXPECT_EQ(V->GetSelectedCount(), V->GetRootNode()->GetChildrenCount());

  // The focused thumbnail, shown whole, stays in view when the view narrows to one a row.
  V->SetFocusedObject(groups[7], true, true);
  Headless::RunUntilIdle();
  const TRect area = Content()->GetViewItemsArea();
  ASSERT_TRUE(area.Contains(CellOf(groups[7])->AbsoluteBounds().TopLeft()));
  ASSERT_EQ(V->GetViewport().Y, 0);
  Host->SetBounds(0, 0, 300, 500);
  Headless::RunUntilIdle();
  const TRect shown = CellOf(groups[7])->AbsoluteBounds();
  const TRect narrow = Content()->GetViewItemsArea();
  EXPECT_GT(V->GetViewport().Y, 0);
  EXPECT_GE(shown.Top, narrow.Top);
  EXPECT_LE(shown.Bottom, narrow.Bottom);
}
