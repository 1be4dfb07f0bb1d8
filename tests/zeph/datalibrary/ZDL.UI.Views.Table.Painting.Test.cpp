/*
 * Checks the table view's styling, layout and drawing by comparing measured bounds, pixels of a
 * rendered bitmap and hit-test results. Paint draws the whole view into a bitmap of the same size,
 * so a point computed from view bounds serves both as a pixel position and as a hit-test position.
 * Header and the content cells supply those bounds. After a change to text, colour or data, a test
 * lets the layout catch up through an idle run or a refresh where it needs one, and then measures
 * or paints.
 */
#include <gtest/gtest.h>

#include "TableViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"

namespace {
struct TablePaintingFixture : TableViewFixture {
  // Wide enough for every column.
  void SetUp() override {
    TableViewFixture::SetUp();
    Form->SetBounds(0, 0, 1300, 400);
    Host->SetBounds(0, 0, 1200, 300);
  }
  TZDLTableViewViewInfo* Root() const { return static_cast<TZDLTableViewViewInfo*>(V->GetViewInfo()); }
  TZDLTableViewContentViewInfo* Content() const { return static_cast<TZDLTableViewContentViewInfo*>(V->GetContent()); }
  // Searches the column bar by field and returns nullptr when no column there shows it, so callers
  // assert the result before using its bounds.
  TZDLTableViewColumnViewInfo* Header(TZDLField* Field) const {
    auto* bar = Content()->GetColumnBar();
    for (Integer i = 0; i < bar->ChildCount(); ++i)
      if (static_cast<TZDLTableViewColumnViewInfo*>(bar->GetColumnViewInfo(i))->GetTableColumn()->Field == Field)
        return static_cast<TZDLTableViewColumnViewInfo*>(bar->GetColumnViewInfo(i));
    return nullptr;
  }
  // The view drawn into a bitmap of its size, read back pixel by pixel.
  std::unique_ptr<TZCLBitmap> Paint() const {
    auto bitmap = std::make_unique<TZCLBitmap>(V->GetBounds().Width(), V->GetBounds().Height());
    V->Draw(bitmap->GetCanvas());
    return bitmap;
  }
  // TColor keeps red in the low byte and blue in the third. 0x00B4FF, for example, splits into r
  // 255, g 180, b 0 and counts as gold, while white fails on both green and blue.
  static bool IsGold(TColor C) {
    const Integer r = C & 0xFF, g = (C >> 8) & 0xFF, b = (C >> 16) & 0xFF;
    return r > 200 && g > 140 && g < 220 && b < 90;
  }
};
}  // namespace

TEST_F(TablePaintingFixture, StyleDefaultsAndSetters) {
  auto* style = static_cast<TZDLStyleTableView*>(V->GetStyle());
  EXPECT_EQ(style->GetGroupDetailsColor()->GetValue(), TAlphaColor(0xFFF0F0F0));
  EXPECT_EQ(style->GetMarks()->GetFrameCount(), 6);
  EXPECT_EQ(style->GetColumnHeaderFilterButton()->GetFrameCount(), 2);
  EXPECT_EQ(style->GetGroupDetailsWidth(), 200);
  style->SetGroupDetailsMinWidth(300);
  // The minimum is applied when the width is read: the stored 200 reads as 300, and so does the
  // 250 set next.
  EXPECT_EQ(style->GetGroupDetailsWidth(), 300);
  style->SetGroupDetailsWidth(250);
  EXPECT_EQ(style->GetGroupDetailsWidth(), 300);
  style->SetThumbnailsCellSpacing(-1);
  EXPECT_EQ(style->GetThumbnailsCellSpacing(), 0);

  // The group-details panel: the style's width, or the stored width within the limits.
  style->SetGroupDetailsMinWidth(0);
  style->SetGroupDetailsWidth(200);
  // Without permission to resize, the stored 500 is ignored and the style's 200 wins.
  V->SetGroupDetailsAreaWidth(500);
  EXPECT_EQ(GroupDetailsPanelWidth(V), 200);
  style->SetGroupDetailsAllowResize(true);
  // Columns are stored width, style minimum and expected width. Zero stays zero, 500 is cut to
  // 400, and 100 is raised to the minimum of 150.
  for (auto [stored, minimum, want] : {std::tuple{0, 0, 0}, {500, 0, 400}, {100, 150, 150}}) {
    style->SetGroupDetailsMinWidth(minimum);
    V->SetGroupDetailsAreaWidth(stored);
    EXPECT_EQ(GroupDetailsPanelWidth(V), want) << stored << " " << minimum;
  }
}

TEST_F(TablePaintingFixture, BannerTakesItsTextHeightPlusSixteen) {
  Attach();
  TZDLTableViewBannerViewInfo* banner = Content()->GetBanner();
  ASSERT_EQ(V->GetBannerText(), u"memory");
  EXPECT_EQ(banner->GetText()->RowCount(), 1);
  // The expected height is built from the measured text, so the check holds for whatever font is
  // in use; the fixed part is 16 pixels.
  EXPECT_EQ(banner->GetBounds().Height(), banner->GetText()->MeasureSize().cy + 16);
  EXPECT_EQ(Content()->GetBounds().Top, banner->GetBounds().Bottom);
  V->SetBannerText(u"");
  // The banner collapses during the idle run. With no text it takes no space at all, not even the
  // 16 pixels of padding, and the rows move up to the top of the content bounds.
  Headless::RunUntilIdle();
  EXPECT_EQ(banner->GetBounds().Height(), 0);
  EXPECT_EQ(Content()->GetBounds().Top, Root()->GetContentBounds().Top);
}

TEST_F(TablePaintingFixture, BannerTextTakesTheRowsTextColour) {
  Attach();
  V->GetStyle()->GetColor(21)->SetValue(TAlphaColor(0xFFFF0000));  // RowColorText: red
  Headless::RunUntilIdle();
  const TRect banner = Content()->GetBanner()->GetBounds();
  // An empty rectangle would make the pixel loop run zero times, so it is ruled out first.
  ASSERT_FALSE(banner.IsEmpty());
  std::unique_ptr<TZCLBitmap> bitmap = Paint();
  Integer red = 0;
  for (Integer y = banner.Top; y < banner.Bottom; ++y)
    for (Integer x = banner.Left; x < banner.Right; ++x) {
      const TColor c = bitmap->GetCanvas()->GetPixel(x, y);
      // Counts clearly red pixels only; pale, smoothed glyph edges fail the green and blue limits.
      // Asking for more than 20 of them avoids tying the test to exact glyph shapes.
      if ((c & 0xFF) > 150 && ((c >> 8) & 0xFF) < 90 && ((c >> 16) & 0xFF) < 90) ++red;
    }
  EXPECT_GT(red, 20);
}

TEST_F(TablePaintingFixture, FilterButtonShowsItsActiveFrameOnlyWithValues) {
  Attach();
  TZDLTableViewColumnViewInfo* year = Header(P()->Year);
  ASSERT_TRUE(year);
  // Duration has no column filter, so its header reserves no button area.
  EXPECT_TRUE(Header(P()->Duration)->FilterButtonRect.IsEmpty());
  const TRect button = year->FilterButtonRect;
  ASSERT_FALSE(button.IsEmpty());
  const TPoint centre((button.Left + button.Right) / 2, button.Top + 3);  // the funnel's top
  const auto blue = [](TColor C) { return ((C >> 16) & 0xFF) > 150 && (C & 0xFF) < 90; };
  EXPECT_FALSE(blue(Paint()->GetCanvas()->GetPixel(centre.X, centre.Y)));
  C->GetColumnFilter(P()->Year)->GetValues()->AddValue(Variant(1976));
  // Paint renders anew on each call, so the same point shows the other frame as soon as the filter
  // holds a value.
  EXPECT_TRUE(blue(Paint()->GetCanvas()->GetPixel(centre.X, centre.Y)));
  V->UpdateHitTest(centre);
  EXPECT_TRUE(V->GetHitTest()->GetHitObjectFlag(ZDLHitFilterButton));
  EXPECT_EQ(V->GetHitTest()->Cursor, crHandPoint);
}

TEST_F(TablePaintingFixture, MarkCellDrawsHalfStarsAndHitsTheirValue) {
  Attach();
  V->SelectNone();
  TZDLTableViewNode* node = NodeOf(u"Innuendo");
  // The value is written straight into the record behind the view's back, which is why a full
  // refresh follows.
  node->Record->Values[size_t(P()->Mark->GetIndex())] = Variant(3.5);
  V->FullRefresh();
  TZDLTableViewColumnViewInfo* mark = Header(P()->Mark);
  ASSERT_TRUE(mark);
  // The row must lie inside the drawn area before its cell is looked up and its pixels are read.
  V->MakeVisible(node);
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(Content()->GetCells()->Find(node, cell));
  const TRect row = cell->AbsoluteBounds();
  const TRect margins = V->GetStyle()->GetRowContentOffsets();
  const Integer left = mark->GetBounds().Left + margins.Left, right = mark->GetBounds().Left + mark->Width - margins.Right;
  const TSize stars = V->GetPainter()->GetMarkSize();
  // Five stars of 14 pixels each make 70; the offsets below rely on that step.
  ASSERT_EQ(stars.cx, 70);
  // The stars are centred in the column's content area. With a content width of 100 they would
  // start (100 - 70) / 2 = 15 pixels from its left edge.
  const Integer x0 = left + (right - left - stars.cx) / 2;
  const Integer y = row.Top + (row.Height() - stars.cy) / 2 + 8;
  std::unique_ptr<TZCLBitmap> bitmap = Paint();
  const auto at = [&](Integer X) { return bitmap->GetCanvas()->GetPixel(X, y); };
  for (Integer star : {0, 1, 2}) EXPECT_TRUE(IsGold(at(x0 + 14 * star + 7))) << star;
  // The fourth star covers x0 + 42 to x0 + 55, and a half star is filled up to its middle at x0 +
  // 49. So x0 + 48 is gold, x0 + 51 is not, and neither is the fifth star at x0 + 63.
  EXPECT_TRUE(IsGold(at(x0 + 14 * 3 + 6)));
  EXPECT_FALSE(IsGold(at(x0 + 14 * 3 + 9)));
  EXPECT_FALSE(IsGold(at(x0 + 14 * 4 + 7)));

  // A click over the fifth star asks for 5 stars.
  V->UpdateHitTest(TPoint(x0 + 14 * 4 + 7, y));
  EXPECT_TRUE(V->GetHitTest()->GetHitObjectFlag(ZDLHitMark));
  // The hit value comes from the position, not from the current mark: the fifth star is drawn
  // empty here and still reports 5.
  EXPECT_EQ(ZDLHitValue(V->GetHitTest(), u"mark"), 5);
}

TEST_F(TablePaintingFixture, ShortLinksSplitAtSemicolonsAndThumbnailCellsFollowZoom) {
  Attach();
  V->SetShortLinksActive(true);
  TOwned<TZCLHitTestInfo> hit(Create<TZCLHitTestInfo>());
  TCanvas* canvas = MeasureCanvas();
  // The measuring canvas gets the same font as the callback passed to the hit test, otherwise the
  // part boundaries would not match.
  AssignCanvasFont(canvas, V->GetFont());
  const Integer first = CanvasTextSize(canvas, u"Rock").cx;
  // Returns the index of the part under X, or -1 when no short link is hit. The text starts at 10,
  // and the hit info is reset so that an earlier hit cannot leak into the next call.
  const auto part = [&](Integer X) {
    hit->Reset();
    CalculateShortLinkHitTest(V, hit.get(), u"Rock;Pop", TRect(10, 0, 300, 20), TPoint(X, 5),
                              [&](TCanvas* C) { AssignCanvasFont(C, V->GetFont()); }, V->GetRootNode(), 3);
    return hit->GetHitObjectFlag(ZDLHitShortLink) ? ZDLHitValue(hit.get(), u"ShortLinkData") : -1;
  };
  EXPECT_EQ(part(10), 0);
  EXPECT_EQ(part(10 + first), 1);  // the boundary belongs to the second part; ';' is not measured
  EXPECT_EQ(part(10 + first + CanvasTextSize(canvas, u"Pop").cx + 1), -1);
  V->SetShortLinksActive(false);
  EXPECT_EQ(part(10), -1);

  S->Capabilities |= ZDLCapabilityAlbumThumbnails;
  V->SetViewMode(tvmAlbumThumbnails);
  ASSERT_EQ(V->GetViewMode(), tvmAlbumThumbnails);
  V->SetZoom(150);
  V->SetTargetDPI(144);
  // Zoom and DPI both scale the cell: 150 % times 144 / 96 is 2.25, and 360 / 2.25 leaves 160 for
  // the unscaled width.
  EXPECT_EQ(Root()->GetCellWidth(), 360);
}
