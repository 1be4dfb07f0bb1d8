/*
 * Exercises the view mode that shows a panel of group blocks, each with a picture and item lines,
 * to the left of the rows. It has a plain form and a titled form, where neighbouring groups with
 * an equal first value share a title row. The fixture sets the mode and runs the headless loop
 * until idle, so that the layout is finished before cells are measured. Tests then compare cell
 * rectangles, hit-test points or send mouse input, and read pixels of a painted bitmap. Rectangles
 * in the details view info are relative to a block, so tests add the block's corner.
 */
#include <gtest/gtest.h>

#include "TableViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.GroupDetails.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"

namespace {
struct GroupDetailsFixture : TableViewFixture {
  void SetUp() override {
    TableViewFixture::SetUp();
    Form->SetBounds(0, 0, 1300, 800);
    Host->SetBounds(0, 0, 1200, 700);
  }
  void Enter(bool Titled) {
    // The flag decides which content class the mode builds, so it has to be set before
    // SetViewMode.
    if (Titled) S->Capabilities |= ZDLCapabilityAlbumThumbnails;
    Attach();
    V->SetViewMode(tvmGroupDetails);
    ASSERT_EQ(V->GetViewMode(), tvmGroupDetails);
    Headless::RunUntilIdle();
  }
  // The titled mode with the artist as first details value, so runs of one artist share a title.
  void EnterTitledByArtistAndAlbum() {
    Enter(true);
    // New details items make the view go through its data again, so the mode is set once more
    // after Settle.
    S->GetGroupDetails()->Clear();
    S->GetGroupDetails()->Add(P()->Artist);
    S->GetGroupDetails()->Add(P()->Album);
    Settle();
    Headless::RunUntilIdle();
    V->SetViewMode(tvmGroupDetails);
    Headless::RunUntilIdle();
  }
  TZDLTableViewGroupDetailsContentViewInfo* Content() const {
    return static_cast<TZDLTableViewGroupDetailsContentViewInfo*>(V->GetContent());
  }
  TZDLTableViewGroupDetailsAreaViewInfo* Area() const { return Content()->GetArea(); }
  // The block cell of a group (not its title row).
  TZDLTableViewGroupDetails* Block(TZDLTableViewGroup* Group) const {
    // A title row carries its run's first group as data too, so the data alone can't identify a
    // block; the view info tells the two kinds of cell apart.
    auto* cells = Area()->GetCells();
    for (Integer i = 0; i < cells->GetCount(); ++i)
      if ((*cells)[i]->GetData() == Group && (*cells)[i]->GetViewInfo() == Area()->GetDetailsViewInfo()) return (*cells)[i];
    return nullptr;
  }
  TRect RowOf(TObject* Object) const {
    TZCLCompoundControlBaseContentCell* cell = nullptr;
    // Find fills in the cell only for an object that is laid out; for others the result is an
    // empty rectangle, not a null access. For a group this is its header row.
    return Content()->GetCells()->Find(Object, cell) ? cell->AbsoluteBounds() : TRect();
  }
  std::unique_ptr<TZCLBitmap> Paint() const {
    // The bitmap is as large as the view, so coordinates from AbsoluteBounds address its pixels
    // directly.
    auto bitmap = std::make_unique<TZCLBitmap>(V->GetBounds().Width(), V->GetBounds().Height());
    V->Draw(bitmap->GetCanvas());
    return bitmap;
  }
};
}  // namespace

TEST_F(GroupDetailsFixture, RowsStartLevelWithTheirGroupsBlockAndABlockIsAtLeastItsPanelTall) {
  Enter(false);
  ASSERT_TRUE(dynamic_cast<TZDLTableViewGroupDetailsContentViewInfo*>(V->GetContent()));
  EXPECT_FALSE(dynamic_cast<TZDLTableViewTitledGroupDetailsContentViewInfo*>(V->GetContent()));
  EXPECT_EQ(Area()->GetBounds().Width(), 200);
  EXPECT_EQ(Content()->GetViewItemsArea().Left, Area()->GetBounds().Right);

  // 4 + 192 square preview + 2 + one line + 4.
  TZDLTableViewGroupDetailsViewInfo* details = Area()->GetDetailsViewInfo();
  ASSERT_EQ(details->GetItems().size(), 1u);
  EXPECT_EQ(details->PreviewRect, TRect(4, 4, 196, 196));
  const Integer panel = 198 + details->LineHeight + 4;
  EXPECT_EQ(details->GetHeight(), panel);

  TZDLTableViewGroup* innuendo = GroupOf(u"Innuendo");
  TZDLTableViewGroup* jazz = GroupOf(u"Jazz");
  TZDLTableViewGroupDetails* first = Block(innuendo);
  TZDLTableViewGroupDetails* second = Block(jazz);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(RowOf(innuendo).Top, first->AbsoluteBounds().Top);
  // Two rows need less than the panel: the block keeps the panel's height, empty below the rows.
  EXPECT_EQ(first->Height, panel);
  // The block's height, not that of the rows, places the next group, so Jazz's header moves down
  // with its block.
  EXPECT_EQ(second->Top, first->Top + panel);
  EXPECT_EQ(RowOf(jazz).Top, second->AbsoluteBounds().Top);
  // The plain mode has no title cells, and no group here has rows enough to outgrow the panel, so
  // the cell count times the panel's height is the whole content.
  EXPECT_EQ(Area()->GetContentHeight(), Area()->GetCells()->GetCount() * panel);

  // A collapsed group's block is only its header row, and nothing in it is hit.
  innuendo->SetExpanded(false);
  Headless::RunUntilIdle();
  // The panel's minimum height applies to open groups only; a collapsed one shrinks to the height
  // of its header.
  EXPECT_EQ(Block(innuendo)->Height, RowOf(innuendo).Height());
  const TRect block = Block(innuendo)->AbsoluteBounds();
  V->UpdateHitTest(TPoint(block.Left + 50, block.Top + 5));
  EXPECT_EQ(V->GetHitTest()->HitObject, nullptr);
  EXPECT_FALSE(V->GetHitTest()->GetHitObjectFlag(ZDLHitGroupPreview));
}

TEST_F(GroupDetailsFixture, PreviewItemTextAndTheSpaceBesideItAreHitApart) {
  Enter(false);
  TZDLTableViewGroup* jazz = GroupOf(u"Jazz");
  // Scrolls the group into view before its absolute bounds are read, since the hit points below
  // are built from them.
  V->MakeVisible(jazz);
  Headless::RunUntilIdle();
  const TRect block = Block(jazz)->AbsoluteBounds();
  TZDLTableViewGroupDetailsViewInfo* details = Area()->GetDetailsViewInfo();
  TZCLHitTestInfo* hit = V->GetHitTest();

  V->UpdateHitTest(TPoint(block.Left + 100, block.Top + 100));
  EXPECT_TRUE(hit->GetHitObjectFlag(ZDLHitGroupPreview));
  EXPECT_EQ(hit->HitObject, details);
  EXPECT_EQ(hit->Cursor, crHandPoint);
  jazz->ImageState = 2;  // known to have no picture: no hand
  // The cursor is worked out during the hit test, so the same point has to be tested again to see
  // the new image state.
  V->UpdateHitTest(TPoint(block.Left + 100, block.Top + 100));
  EXPECT_NE(hit->Cursor, crHandPoint);

  const TRect item = details->GetItems()[0]->Bounds;
  // Two pixels inside the item's top left corner lands on the text itself, which is what yields
  // the column below.
  V->UpdateHitTest(TPoint(block.Left + item.Left + 2, block.Top + item.Top + 2));
  EXPECT_TRUE(hit->GetHitObjectFlag(ZDLHitGroupItem));
  EXPECT_EQ(hit->HitObject, jazz);
  auto* column = dynamic_cast<TZCLTreeListColumnViewInfo*>(hit->GetHitObjectData(u"ColumnViewInfo"));
  ASSERT_TRUE(column);
  EXPECT_EQ(static_cast<TZDLTableViewColumn*>(column->GetColumn())->Field, P()->Album);

  // Right of the text's end: the block only.
  V->UpdateHitTest(TPoint(block.Left + item.Right - 2, block.Top + item.Top + 2));
  // The item's line counts as a group item up to its right edge, but only its text carries a
  // column.
  EXPECT_TRUE(hit->GetHitObjectFlag(ZDLHitGroupItem));
  EXPECT_EQ(hit->GetHitObjectData(u"ColumnViewInfo"), nullptr);
  EXPECT_FALSE(hit->GetHitObjectFlag(ZDLHitShortLink));
}

// A click on a group's picture opens it with the group's first row; a click on an item does not.
TEST_F(GroupDetailsFixture, AClickOnTheGroupsPictureOpensIt) {
  Enter(false);
  TZDLTableViewGroup* jazz = GroupOf(u"Jazz");
  V->MakeVisible(jazz);
  Headless::RunUntilIdle();
  const TRect block = Block(jazz)->AbsoluteBounds();
  const TPoint picture(block.Left + 100, block.Top + 100);
  // Press and release at one point make a click; the recorded entry is the title of the group's
  // first row.
  V->MouseDown(TMouseButton::Left, {}, picture.X, picture.Y);
  V->MouseUp(TMouseButton::Left, {}, picture.X, picture.Y);
  const String first = VarToStr(static_cast<TZDLTableViewNode*>(jazz->GetLinks()->First())->GetFieldValue(P()->Title));
  EXPECT_EQ(V->PreviewClicks, std::vector<String>{first});

  const TRect item = Area()->GetDetailsViewInfo()->GetItems()[0]->Bounds;
  const TPoint text(block.Left + item.Left + 2, block.Top + item.Top + 2);
  V->MouseDown(TMouseButton::Left, {}, text.X, text.Y);
  V->MouseUp(TMouseButton::Left, {}, text.X, text.Y);
  // Still the single entry from the picture: the click on the text added none.
  EXPECT_EQ(V->PreviewClicks.size(), 1u);
}

TEST_F(GroupDetailsFixture, PanelPaintsItsBackgroundAndBorderBesideTheRows) {
  Enter(false);
  // The second block: the first one's separator lies under the header strip.
  const TRect block = Block(GroupOf(u"Jazz"))->AbsoluteBounds();
  std::unique_ptr<TZCLBitmap> bitmap = Paint();
  // The mask drops the top byte, so that a pixel compares equal to a plain colour value.
  const auto at = [&](Integer X, Integer Y) { return bitmap->GetCanvas()->GetPixel(X, Y) & 0xFFFFFF; };
  // A block's last pixel line, at Bottom - 1, is its separator, so Bottom - 2 is the lowest line
  // that still shows the background.
  const Integer below = block.Bottom - 2;  // under the item line, above the next separator
  EXPECT_EQ(at(block.Left + 100, below), TColor(0xF0F0F0));
  EXPECT_EQ(at(Area()->GetBounds().Right - 1, below), TColor(0xC0C0C0));
  EXPECT_EQ(at(block.Left + 100, block.Top - 1), TColor(0xC0C0C0));  // the separator above a block
  EXPECT_NE(at(Area()->GetBounds().Right + 20, below), TColor(0xF0F0F0));
}

// The header strip beside the column headers draws the header texture's top edge only when the
// view has no top border of its own to close it.
TEST_F(GroupDetailsFixture, TheHeaderStripHasATopEdgeOnlyWithoutTheViewsTopBorder) {
  Enter(false);
  // A red frame one pixel wide around a white middle: a red pixel in the painted strip means that
  // an edge was drawn there, a white one that it was left out.
  TZCLBitmap edged(10, 10);
  edged.GetCanvas()->GetBrush()->SetColor(clRed);
  edged.GetCanvas()->FillRect(edged.GetClientRect());
  edged.GetCanvas()->GetBrush()->SetColor(clWhite);
  edged.GetCanvas()->FillRect(TRect(1, 1, 9, 9));
  TZCLResourceTexture* header = V->GetStyle()->GetColumnHeader();
  header->MakeUnique();
  TZCLSkinImageSet* set = header->GetImageSet();
  set->BeginUpdate();
  // Reuses the 96 DPI picture if the style has one, so that the set doesn't end up with two for
  // the same DPI.
  TZCLSkinImageSetItem* item = set->FindByDPI(96) ? set->FindByDPI(96) : set->Add(96);
  item->LoadFromBitmap(&edged);
  item->SetFrameCount(1);
  // Margins of 2 keep the one-pixel frame out of the stretched middle, so the strip's outermost
  // pixels stay pure red.
  item->SetMargins(TRect(2, 2, 2, 2));
  set->EndUpdate();
  const struct {
    TZCLBorders Borders;
    TColor Top;
  } cases[] = {{TZCLBorders{mLeft, mTop, mRight, mBottom}, clWhite}, {TZCLBorders{mLeft, mRight, mBottom}, clRed}};
  for (const auto& c : cases) {
    V->GetOptionsView()->SetBorders(c.Borders);
    Headless::RunUntilIdle();
    const TRect strip = Area()->GetHeaderBounds();
    ASSERT_FALSE(strip.IsEmpty());
    std::unique_ptr<TZCLBitmap> bitmap = Paint();
    // Sampled halfway along the strip, away from the corners, where the side edges would be red in
    // both cases.
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel((strip.Left + strip.Right) / 2, strip.Top) & 0xFFFFFF, c.Top);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(strip.Right - 1, (strip.Top + strip.Bottom) / 2) & 0xFFFFFF, clRed);
  }
}

TEST_F(GroupDetailsFixture, RunsOfGroupsWithOneFirstValueShareATitleRow) {
  EnterTitledByArtistAndAlbum();
  ASSERT_TRUE(dynamic_cast<TZDLTableViewTitledGroupDetailsContentViewInfo*>(V->GetContent()));
  auto* area = static_cast<TZDLTableViewTitledGroupDetailsAreaViewInfo*>(Area());
  std::vector<String> titles;
  auto* cells = area->GetCells();
  for (Integer i = 0; i < cells->GetCount(); ++i)
    if ((*cells)[i]->GetViewInfo() == area->GetTitleViewInfo()) {
      // A title cell covers no rows of the table, which a last row of -1 expresses.
      EXPECT_EQ((*cells)[i]->LastRow, -1);
      titles.push_back(TZDLTableViewGroupDetailsTitleViewInfo::TitleOf(static_cast<TZDLTableViewGroup*>((*cells)[i]->GetData())));
    }
  // Innuendo and Jazz share "Queen"; the unnamed artist still starts a run.
  EXPECT_EQ(titles, (std::vector<String>{u"Queen", u"ABBA", u"Miles Davis", u"", u"Beethoven", u"Pink Floyd", u"Zebra"}));
  // A title row pushes its group's block and rows down by its own height.
  TZDLTableViewGroup* arrival = GroupOf(u"Arrival");
  // Title rows above Arrival shift its block and its rows alike, so the two stay level.
  EXPECT_EQ(RowOf(arrival).Top, Block(arrival)->AbsoluteBounds().Top);
  // Jazz follows Innuendo's block directly, as no title comes between two groups of one run.
  EXPECT_EQ(Block(GroupOf(u"Jazz"))->Top, Block(GroupOf(u"Innuendo"))->Top + Block(GroupOf(u"Innuendo"))->Height);
}

TEST_F(GroupDetailsFixture, TitleRowsAndTheLinesUnderTitledBlocksRunAcrossTheRows) {
  // The name is replaced before the view is attached, so that the rows it loads already carry the
  // long text.
  for (Integer i : {0, 1, 2}) P()->Records[size_t(i)].Artist = u"Queen with a name far longer than the panel is wide";
  EnterTitledByArtistAndAlbum();
  auto* area = static_cast<TZDLTableViewTitledGroupDetailsAreaViewInfo*>(Area());
  auto* cells = area->GetCells();
  ASSERT_GT(cells->GetCount(), 0);
  ASSERT_EQ((*cells)[0]->GetViewInfo(), area->GetTitleViewInfo());
  const TRect title = (*cells)[0]->AbsoluteBounds();
  const TRect block = Block(GroupOf(u"Innuendo"))->AbsoluteBounds();
  const Integer right = area->GetBounds().Right;
  std::unique_ptr<TZCLBitmap> bitmap = Paint();
  const auto at = [&](Integer X, Integer Y) { return bitmap->GetCanvas()->GetPixel(X, Y) & 0xFFFFFF; };
  // The title's text goes on past the panel.
  Integer dark = 0;
  // Starts two pixels past the panel to keep clear of its border, then counts dark pixels over the
  // title's height; more than 20 of them means that text was drawn there.
  for (Integer x = right + 2; x < right + 150; ++x)
    for (Integer y = title.Top; y < title.Bottom; ++y)
      if ((at(x, y) & 0xFF) < 100) ++dark;
  EXPECT_GT(dark, 20);
  // The line under the block runs under the group's rows too.
  EXPECT_EQ(at(right + 60, block.Bottom - 1), TColor(0xC0C0C0));
  // The columns just right of the rows are compared at the line's height and three pixels above
  // it: a line running over the scroll bar would make the two differ.
  const Integer rowsRight = Content()->GetViewItemsArea().Right;
  // ...but not over the scroll bar beside them.
  for (Integer x = rowsRight; x < rowsRight + 6; ++x) EXPECT_EQ(at(x, block.Bottom - 1), at(x, block.Bottom - 4)) << x;
  // A group header of the titled mode looks as in the plain mode.
  const auto headerPixels = [&](TZCLBitmap* B) {
    // Looked up on each call, because Jazz's header sits at another height once the title rows are
    // gone.
    const TRect header = RowOf(GroupOf(u"Jazz"));
    std::vector<TColor> pixels;
    for (Integer y = header.Top; y < header.Bottom; ++y)
      for (Integer x = header.Left; x < header.Right; x += 3) pixels.push_back(B->GetCanvas()->GetPixel(x, y));
    return pixels;
  };
  // Has to be taken before the mode changes below, which replace the content that was painted.
  const std::vector<TColor> titled = headerPixels(bitmap.get());
  S->Capabilities &= ~ZDLCapabilityAlbumThumbnails;
  // Going through the default mode makes the view build its content anew, now without the
  // capability and so in the plain form.
  V->SetViewMode(tvmDefault);
  V->SetViewMode(tvmGroupDetails);
  Settle();
  Headless::RunUntilIdle();
  ASSERT_FALSE(dynamic_cast<TZDLTableViewTitledGroupDetailsContentViewInfo*>(V->GetContent()));
  // Equal vectors also mean equal header sizes, since the number of sampled pixels depends on the
  // width and height.
  EXPECT_EQ(headerPixels(Paint().get()), titled);
}

TEST_F(GroupDetailsFixture, DraggingThePanelsEdgeResizesItAtTheViewsDpi) {
  auto* style = static_cast<TZDLStyleTableView*>(V->GetStyle());
  style->SetGroupDetailsAllowResize(true);
  Enter(false);
  V->SetGroupDetailsAreaWidth(200);
  // The width is kept in units of 96 DPI: 200 at 192 DPI is laid out as 400 pixels, while
  // GetGroupDetailsAreaWidth still counts in the unscaled unit.
  V->SetTargetDPI(192);
  Headless::RunUntilIdle();
  ASSERT_EQ(Area()->GetBounds().Width(), 400);
  // Three pixels inside the panel's right edge still counts as the resize grip.
  V->UpdateHitTest(TPoint(Area()->GetBounds().Right - 3, Area()->GetViewItemsArea().Top + 50));
  TZCLHitTestInfo* hit = V->GetHitTest();
  EXPECT_TRUE(hit->GetHitObjectFlag(ZDLHitGroupDetailsResize));
  EXPECT_EQ(hit->Cursor, crHSplit);
  TOwned<TZCLCompoundControlDragObject> drag(hit->CreateDragObject());
  auto* resize = dynamic_cast<TZDLTableViewGroupDetailsAreaResizeDragObject*>(drag.get());
  ASSERT_TRUE(resize);
  ASSERT_TRUE(resize->DragStart());
  // The distance is in pixels of the view's DPI: 50 at 192 DPI adds 25, so 200 becomes 225.
  Integer dx = 50, dy = 0;
  resize->DragMove(TPoint(), dx, dy);
  EXPECT_EQ(V->GetGroupDetailsAreaWidth(), 225);
  // -500 pixels are -250 units, which would give 225 - 250 = -25; the width stops at 0.
  dx = -500;
  resize->DragMove(TPoint(), dx, dy);
  EXPECT_EQ(V->GetGroupDetailsAreaWidth(), 0);
}

TEST_F(GroupDetailsFixture, PreviewPlaceholderFollowsTheZoomAndIsMadeAgainAfterAReset) {
  Attach();
  TZDLTableViewPainter* painter = V->GetPainter();
  EXPECT_FALSE(painter->GetPreviewPlaceholder());  // no picture in the style: no placeholder
  TZCLBitmap bitmap(20, 20);
  bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
  bitmap.GetCanvas()->FillRect(bitmap.GetClientRect());
  TZCLSkinImageSet* set = static_cast<TZDLStyleTableView*>(V->GetStyle())->GetGroupDetailsPreviewArea()->GetImageSet();
  set->BeginUpdate();
  TZCLSkinImageSetItem* item = set->FindByDPI(96) ? set->FindByDPI(96) : set->Add(96);
  item->LoadFromBitmap(&bitmap);
  item->SetFrameCount(1);
  set->EndUpdate();
  // The painter keeps what it has made, so a new picture or zoom takes effect only after a reset.
  painter->Reset();
  V->SetZoom(150);
  IPtr<IZBLImage> placeholder = painter->GetPreviewPlaceholder();
  ASSERT_TRUE(placeholder);
  // The 20-pixel picture at a zoom of 150 percent gives 30.
  EXPECT_EQ(placeholder->GetSize(), TSize(30, 30));
  EXPECT_EQ(painter->GetPreviewPlaceholder().get(), placeholder.get());  // kept until a reset
  V->SetZoom(200);
  // Drops the 30-pixel image; the next request makes one for the zoom of 200, 20 * 2 = 40.
  painter->Reset();
  EXPECT_EQ(painter->GetPreviewPlaceholder()->GetSize(), TSize(40, 40));
}

// A switch of the view mode frees the panel the resize drag holds: the drag ends first.
TEST_F(GroupDetailsFixture, ASwitchOfTheViewModeCancelsARunningPanelResize) {
  auto* style = static_cast<TZDLStyleTableView*>(V->GetStyle());
  style->SetGroupDetailsAllowResize(true);
  Form->Show();
  // The capability is needed for the switch to album thumbnails further down, not for the resize
  // itself.
  Enter(true);
  V->SetGroupDetailsAreaWidth(200);
  Headless::RunUntilIdle();
  const TPoint edge(Area()->GetBounds().Right - 3, Area()->GetViewItemsArea().Top + 50);
  V->UpdateHitTest(edge);
  ASSERT_TRUE(V->GetHitTest()->GetHitObjectFlag(ZDLHitGroupDetailsResize));
  V->MouseDown(TMouseButton::Left, {ssLeft}, edge.X, edge.Y);
  ASSERT_TRUE(V->GetMouseCapture());
  // The press only captures the mouse; this move of 30 pixels is what turns it into a running
  // drag.
  V->MouseMove({ssLeft}, edge.X + 30, edge.Y);
  TZCLCompoundControlDragAndDropController* drag = V->GetDragAndDropController();
  ASSERT_TRUE(drag->GetIsActive());
  ASSERT_TRUE(dynamic_cast<TZDLTableViewGroupDetailsAreaResizeDragObject*>(drag->GetDragObject()));
  V->SetViewMode(tvmAlbumThumbnails);
  ASSERT_EQ(V->GetViewMode(), tvmAlbumThumbnails);
  EXPECT_FALSE(drag->GetIsActive());
  EXPECT_EQ(drag->GetDragObject(), nullptr);
  // The button is still down as far as the user is concerned, so a move and a release arrive after
  // the switch; they must find no drag object that refers to the freed panel.
  V->MouseMove({ssLeft}, edge.X + 60, edge.Y);
  V->MouseUp(TMouseButton::Left, {}, edge.X + 60, edge.Y);
  Headless::RunUntilIdle();
}
