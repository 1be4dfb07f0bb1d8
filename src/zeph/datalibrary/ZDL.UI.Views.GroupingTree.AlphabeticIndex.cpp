/*
 * Builds, measures, paints and hit-tests a bar of letter cells above the grouping tree. A
 * structural change makes the cells anew from the data controller's letter index, a size change
 * lays them out in rows, and scrolling moves TopRow and asks for another layout. The root view
 * info calculates the bar before the tree, because the tree's area begins at the bar's bottom. The
 * bar owns its cells and its painter, while the cells point back to the bar. Hit testing leaves a
 * cell in HitObject together with a flag, and the view's mouse handlers act on that pair.
 */
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.AlphabeticIndex.h"

#include <algorithm>

#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {
// Moves each edge inwards by its own margin: (0, 0, 100, 40) with margins (2, 2, 2, 4) gives (2,
// 2, 98, 36). Margins larger than the rectangle give an inverted one.
TRect Shrunk(const TRect& R, const TRect& M) { return TRect(R.Left + M.Left, R.Top + M.Top, R.Right - M.Right, R.Bottom - M.Bottom); }
}  // namespace

// ---- style ----------------------------------------------------------------------------------

void TZDLGroupingTreeViewStyle::DeclareProperties(TClassDeclaration<TZDLGroupingTreeViewStyle>& D) {
  // The numbers are slots shared with the getters in the header and with InitializeResources, so a
  // slot has to change in all three places. Textures and fonts are numbered apart.
  D.Property(u"AlphabeticIndex", 5, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"AlphabeticIndexCell", 6, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"AlphabeticIndexScroller", 7, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"AlphabeticIndexScrollerGlyph", 8, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"AlphabeticIndexCellFont", 2, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"AlphabeticIndexCellFontHot", 3, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"AlphabeticIndexCellFontSelected", 4, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  // The default has to stay equal to the initial value of FIndent.
  D.Property(u"AlphabeticIndexIndentBetweenCells", &TZDLGroupingTreeViewStyle::GetAlphabeticIndexIndentBetweenCells,
             &TZDLGroupingTreeViewStyle::SetAlphabeticIndexIndentBetweenCells)
      .Default(1);
}

void TZDLGroupingTreeViewStyle::InitializeResources() {
  inherited::InitializeResources();
  ZDLLoadBitmapTexture(GetTexture(5), u"ZDLGroupingTree.Textures.AlphabeticIndex", u"TZDLGROUPPINGTREE_ALPHABETICINDEX",
                       1, isStretch, true, TRect(0, 0, 0, 4), TRect(2, 2, 2, 4));
  ZDLLoadBitmapTexture(GetTexture(6), u"ZDLGroupingTree.Textures.AlphabeticIndexCell",
                       u"TZDLGROUPPINGTREE_ALPHABETICINDEX_CELL", 4, isStretch, false, TRect(2, 2, 2, 2),
                       TRect(2, 2, 2, 2));
  // The scroller shares the cell's bitmap but has a texture name of its own, so it can be styled
  // apart from the cells.
  ZDLLoadBitmapTexture(GetTexture(7), u"ZDLGroupingTree.Textures.AlphabeticIndexScroller",
                       u"TZDLGROUPPINGTREE_ALPHABETICINDEX_CELL", 4, isStretch, false, TRect(2, 2, 2, 2),
                       TRect(2, 2, 2, 2));
  // The count of 8 covers the frames DrawScroller asks for: 0 to 3 for the upward glyph and 4 to 7
  // for the downward one.
  ZDLLoadBitmapTexture(GetTexture(8), u"ZDLGroupingTree.Textures.AlphabeticIndexScrollerGlyph",
                       u"TZDLGROUPPINGTREE_ALPHABETICINDEX_SCROLLERS", 8, isCenter);
  GetFont(2)->InitializeDefault(u"");
  GetFont(3)->InitializeDefault(u"");
  // The selected letter is bold by default, which is why CalculateBar measures its sample letter
  // in bold.
  GetFont(4)->InitializeDefault(u"Common.Fonts.Bold");
}

void TZDLGroupingTreeViewStyle::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  // A source of another class leaves the indent as it is. The field is written directly, so the
  // setter's notification is not raised from here.
  if (auto* source = dynamic_cast<TZDLGroupingTreeViewStyle*>(Source)) FIndent = source->FIndent;
}

// The value is kept unscaled; the painter's GetIndent scales it to the view's DPI on each use.
void TZDLGroupingTreeViewStyle::SetAlphabeticIndexIndentBetweenCells(Integer Value) {
  if (Value == FIndent) return;
  FIndent = Value;
  ResourceChanged(this, nullptr);
}

// ---- cells ----------------------------------------------------------------------------------

void TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo::UpdateHotTrack(Integer Action) {
  // Moving within the cell changes nothing it shows.
  if (Action != 2) Invalidate();
}

// Rows scrolled out of view keep Bounds above or below the bar's content area. Cutting the cell to
// that area keeps such a cell from repainting parts of the tree.
void TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo::Invalidate() {
  TRect shown;
  if (IntersectRect(shown, Bounds, Shrunk(Bar->GetBounds(), Bar->GetPainter()->GetContentOffsets())))
    Bar->GetSubClass()->InvalidateRect(shown);
}

// The "*" cell has letter 0, so it is the selected one while the controller filters by no letter.
// Without a controller no cell is selected.
bool TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo::IsSelected() const {
  TZDLDataController* controller = Bar->View()->GetDataController();
  return controller && Letter == controller->GetAlphabeticIndex();
}

// The timer calls back into this cell, so it must not outlive it; RecreateCells can destroy a
// scroller while its button is held.
TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo::~TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo() {
  Free(RepeatTimer);
}

// With 7 rows and 4 visible, scrolling down is possible at TopRow 0 to 2 and scrolling up at
// TopRow 1 to 3.
bool TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo::CanScroll() const {
  return Delta > 0 ? Bar->TopRow + Bar->VisibleRowCount < Bar->RowCount : Bar->TopRow > 0;
}

// Starts the repeats without scrolling by itself; the single step of a click comes from the view's
// ProcessMouseClick. A press of another button ends repeats that are already running.
void TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo::MouseDown(TMouseButton Button) {
  FreeAndNil(RepeatTimer);
  if (Button != TMouseButton::Left) return;
  Pressed = true;
  RepeatTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo::Tick), 400u);
  Invalidate();
}

// The view calls this on both scrollers for each button release, so a scroller that was not
// pressed returns without repainting.
void TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo::MouseUp() {
  FreeAndNil(RepeatTimer);
  if (!Pressed) return;
  Pressed = false;
  Invalidate();
}

// The first tick comes after the long delay and shortens the interval for those that follow. At
// the last page the timer keeps running, but SetTopRow finds nothing to change.
void TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo::Tick(TObject*) {
  RepeatTimer->SetInterval(60);
  Bar->ScrollBy(Delta);
}

// ---- bar ------------------------------------------------------------------------------------

TZDLGroupingTreeViewAlphabeticIndexViewInfo::TZDLGroupingTreeViewAlphabeticIndexViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZCLTreeListCustomViewInfo(ASubClass),
      FPainter(Create<TZDLGroupingTreeViewAlphabeticIndexPainter>(static_cast<TZDLGroupingTreeViewSubClass*>(ASubClass))) {}

TZDLGroupingTreeViewAlphabeticIndexViewInfo::~TZDLGroupingTreeViewAlphabeticIndexViewInfo() {
  FreeCells();
  Free(FPainter);
}

// ---- painter ------------------------------------------------------------------------------

TZDLGroupingTreeViewStyle* TZDLGroupingTreeViewAlphabeticIndexPainter::Style() const {
  // The cast relies on the view's constructor, which replaces the inherited style object with one
  // of this class.
  return static_cast<TZDLGroupingTreeViewStyle*>(FOwner->GetStyle());
}

void TZDLGroupingTreeViewAlphabeticIndexPainter::DrawBackground(TCanvas* Canvas, const TRect& R) {
  Style()->GetAlphabeticIndex()->Draw(Canvas, R, 0);
}

TRect TZDLGroupingTreeViewAlphabeticIndexPainter::GetContentOffsets() { return Style()->GetAlphabeticIndex()->GetContentOffsets(); }

TRect TZDLGroupingTreeViewAlphabeticIndexPainter::GetCellContentOffsets() {
  return Style()->GetAlphabeticIndexCell()->GetContentOffsets();
}

Integer TZDLGroupingTreeViewAlphabeticIndexPainter::GetIndent() {
  return ScaleByDPI(Style()->GetAlphabeticIndexIndentBetweenCells(), FOwner->GetCurrentDpi());
}

void TZDLGroupingTreeViewAlphabeticIndexPainter::DrawCell(TCanvas* Canvas, const TRect& R, Integer State) {
  Style()->GetAlphabeticIndexCell()->Draw(Canvas, R, State);
}

// States 0, 1 and 2 map to font slots 2, 3 and 4. A slot that yields no font falls back to the
// view's font, so the result does not depend on the style alone.
TFont* TZDLGroupingTreeViewAlphabeticIndexPainter::GetCellFont(Integer State) {
  TZCLResourceFont* font = Style()->GetFont(State == 1 ? 3 : (State == 2 ? 4 : 2));
  return font->GetFont() ? font->GetFont() : FOwner->GetFont();
}

// The glyph goes over the background, so the order matters. A pressed downward scroller uses
// background frame 2 and glyph frame 6.
void TZDLGroupingTreeViewAlphabeticIndexPainter::DrawScroller(TCanvas* Canvas, const TRect& R, bool Down, Integer State) {
  Style()->GetAlphabeticIndexScroller()->Draw(Canvas, R, State);
  Style()->GetAlphabeticIndexScrollerGlyph()->Draw(Canvas, R, Down ? State + 4 : State);
}

// The padding comes from the cell texture; the scroller texture's own offsets play no part in the
// width.
Integer TZDLGroupingTreeViewAlphabeticIndexPainter::GetScrollerWidth() {
  const TRect offsets = GetCellContentOffsets();
  return Style()->GetAlphabeticIndexScrollerGlyph()->GetFrameWidth() + offsets.Left + offsets.Right;
}

// ---- bar ------------------------------------------------------------------------------------

void TZDLGroupingTreeViewAlphabeticIndexViewInfo::FreeCells() {
  // ScrollerDown and ScrollerUp point at objects that are also in Cells, so they are freed here
  // once and then only cleared. The view tests them for null on mouse release.
  for (auto* cell : Cells) Free(cell);
  Cells.clear();
  ScrollerDown = ScrollerUp = nullptr;
}

// The "*" cell has to come first, because LayoutCells opens the first row with it. Without a
// controller the list stays empty, which CalculateBar takes as zero rows.
void TZDLGroupingTreeViewAlphabeticIndexViewInfo::RecreateCells() {
  FreeCells();
  TZDLDataController* controller = View()->GetDataController();
  if (!controller) return;
  Cells.push_back(Create<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo>(this, Char(0)));
  TZDLGroupingTreeAlphabeticIndex* index = controller->GetGroupingTreeData()->GetAlphabeticIndex();
  for (Integer i = 0; i < index->GetCount(); ++i)
    Cells.push_back(Create<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo>(this, index->GetItem(i)));
  Cells.push_back(ScrollerDown = Create<TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo>(this, 1));
  Cells.push_back(ScrollerUp = Create<TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo>(this, -1));
}

Integer TZDLGroupingTreeViewAlphabeticIndexViewInfo::GetIndent() { return FPainter->GetIndent(); }

// The upper limit is applied before the lower one, so fewer rows than may be shown still give 0: 3
// rows with 4 visible give min(Value, -1), then 0. The early return also ends the cycle with
// CalculateBar, which calls this at the end of a layout.
void TZDLGroupingTreeViewAlphabeticIndexViewInfo::SetTopRow(Integer Value) {
  Value = std::max(0, std::min(Value, RowCount - VisibleRowCount));
  if (Value == TopRow) return;
  TopRow = Value;
  FSubClass->Changed(ChangeContent | ChangeSize);
}

void TZDLGroupingTreeViewAlphabeticIndexViewInfo::SetVisibleRowCount(Integer Value) {
  Value = std::clamp(Value, 2, 10);
  // The view holds the lasting value, and CalculateBar copies it back on each pass, so a change
  // made to the bar alone would be lost. If this call has already led to a new layout, the next
  // test returns.
  View()->SetVisibleRowCount(Value);
  if (Value == VisibleRowCount) return;
  VisibleRowCount = Value;
  FSubClass->Changed(ChangeContent | ChangeSize);
}

// Three rows of 20-pixel cells with indent 1 and offsets of 2 and 4 give 3 * 21 + 1 + 6 = 70. With
// no rows only the offsets remain.
void TZDLGroupingTreeViewAlphabeticIndexViewInfo::CalculateHeight() {
  const Integer indent = GetIndent();
  const TRect offsets = FPainter->GetContentOffsets();
  FBounds.Bottom = FBounds.Top + std::min(RowCount, VisibleRowCount) * (indent + CellSize) + (RowCount > 0 ? indent : 0) +
                   offsets.Top + offsets.Bottom;
}

// A width of 0 hides both scrollers: an empty rectangle is skipped in DoDraw and contains no
// point. The height comes first because the strip is split in half. For a strip 85 high and indent
// 1, the upper part spans 0 to 41 and the lower 43 to 85.
void TZDLGroupingTreeViewAlphabeticIndexViewInfo::PlaceScrollers(Integer Width) {
  CalculateHeight();
  const TRect content = Shrunk(FBounds, FPainter->GetContentOffsets());
  const TRect strip(content.Right - Width, content.Top, content.Right, content.Bottom);
  const Integer half = strip.Height() / 2;
  ScrollerDown->Bounds = TRect(strip.Left, strip.Bottom - half, strip.Right, strip.Bottom);
  ScrollerUp->Bounds = TRect(strip.Left, strip.Top, strip.Right, strip.Top + half - GetIndent());
}

void TZDLGroupingTreeViewAlphabeticIndexViewInfo::LayoutCells(const TRect& Area) {
  const Integer indent = GetIndent();
  // Scrolling is done by starting higher: at TopRow 2 with 21 pixels a row, the first row lies 42
  // pixels above the area.
  Integer x = Area.Left, y = Area.Top - TopRow * (indent + CellSize);
  RowCount = 1;
  for (auto* cell : Cells) {
    auto* value = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(cell);
    if (!value) continue;
    if (value->Letter == 0) {
      // The wide cell covers two columns and the gap between them, so the letters after it stay
      // aligned with the rows below.
      value->Bounds = TRect(x, y, x + indent + 2 * CellSize, y + CellSize);
      x += 2 * (indent + CellSize);
      continue;
    }
    // With an area 100 wide, cells of 20 and indent 1, the first row holds "*" and letters at 42
    // and 63; the next would end at 104 and wraps. In an area narrower than a cell each letter
    // gets its own row.
    if (x + CellSize > Area.Right) {
      y += indent + CellSize;
      ++RowCount;
      x = Area.Left;
    }
    value->Bounds = TRect(x, y, x + CellSize, y + CellSize);
    x += indent + CellSize;
  }
}

// Fixes the width and top from R, then derives the height from the rows. Changes that are neither
// of size nor of structure keep the cells' positions.
Integer TZDLGroupingTreeViewAlphabeticIndexViewInfo::CalculateBar(const TRect& R, TZCLCompoundControlChanges Changes) {
  VisibleRowCount = View()->GetVisibleRowCount();
  FBounds = TRect(R.Left, R.Top, R.Right, R.Top);
  if (Changes & ChangeStruct) RecreateCells();
  if (Cells.empty()) RowCount = 0;
  // An empty list also means that ScrollerDown and ScrollerUp are null, so the layout below must
  // not run.
  if ((Changes & (ChangeSize | ChangeStruct)) && !Cells.empty()) {
    TCanvas* canvas = MeasureCanvas();
    AssignCanvasFont(canvas, View()->GetFont());
    TFontStyles bold = canvas->GetFont()->GetStyle();
    bold.Include(fsBold);
    canvas->GetFont()->SetStyle(bold);
    const TSize w = CanvasTextSize(canvas, u"W");
    const TRect cellOffsets = FPainter->GetCellContentOffsets();
    // Cells are square: a sample of 12 by 16 with offsets of 2 and 2 gives 20.
    CellSize = std::max(w.cx, w.cy) + cellOffsets.Top + cellOffsets.Bottom;
    const Integer scrollerWidth = FPainter->GetScrollerWidth();
    PlaceScrollers(0);
    // Showing the scrollers narrows the area and can add rows, so the layout runs again until
    // their visibility stops changing. For 4 visible rows, 4 needed rows settle at once; 5 show
    // the scrollers, and the narrower second pass still needs at least 5. The guard bounds the
    // loop.
    for (Integer guard = 0; guard < 4; ++guard) {
      const bool shown = ScrollerDown->Bounds.Width() > 0;
      TRect area = Shrunk(FBounds, FPainter->GetContentOffsets());
      if (shown) area.Right = ScrollerDown->Bounds.Left;
      LayoutCells(area);
      PlaceScrollers(VisibleRowCount < RowCount ? scrollerWidth : 0);
      if (shown == (ScrollerDown->Bounds.Width() > 0)) break;
    }
    // More rows shown or fewer rows needed may leave TopRow past the last page; the cells were
    // laid out at the old TopRow, so a clamp lays them out again.
    SetTopRow(TopRow);
  }
  // FBounds was reset to zero height above, so the height is needed again even when the layout was
  // skipped.
  CalculateHeight();
  return FBounds.Bottom;
}

// A point in the bar returns true even where nothing can be clicked, so the root does not pass it
// on to the tree below.
bool TZDLGroupingTreeViewAlphabeticIndexViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  const TPoint p = HitTest->HitPoint;
  if (!FBounds.Contains(p)) return false;
  HitTest->HitObject = this;
  HitTest->SetHitObjectFlag(ZDLHitAlphabeticIndex, true);
  // The resize edge is tested before the cells because it can reach over the last row.
  if (p.Y >= FBounds.Bottom - ScaleByDPI(6, FSubClass->GetCurrentDpi())) {
    HitTest->Cursor = crVSplit;
    HitTest->SetHitObjectFlag(ZDLHitAlphabeticIndexResize, true);
    return true;
  }
  // Cells scrolled out of view still have Bounds, and this test keeps them from being hit in the
  // border.
  if (!Shrunk(FBounds, FPainter->GetContentOffsets()).Contains(p)) return true;
  for (auto* cell : Cells) {
    if (!cell->Bounds.Contains(p)) continue;
    if (auto* value = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(cell)) {
      // The selected letter gets no flag of its own, so clicking it does not set the filter again.
      if (value->IsSelected()) return true;
      HitTest->HitObject = value;
      HitTest->SetHitObjectFlag(ZDLHitAlphabeticIndexLetter, true);
      HitTest->Cursor = crHandPoint;
    } else if (auto* scroller = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo*>(cell);
               scroller && scroller->CanScroll()) {
      HitTest->HitObject = scroller;
      HitTest->SetHitObjectFlag(ZDLHitAlphabeticIndexScroller, true);
      HitTest->Cursor = crHandPoint;
    }
    return true;
  }
  return true;
}

TZCLCompoundControlDragObject* TZDLGroupingTreeViewAlphabeticIndexViewInfo::CreateDragObject(TZCLHitTestInfo* HitTest) {
  if (!HitTest->GetHitObjectFlag(ZDLHitAlphabeticIndexResize)) return nullptr;
  return new TZDLGroupingTreeViewAlphabeticIndexDragObject(this);
}

TZCLCompoundControlDragObject* TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo::CreateDragObject(TZCLHitTestInfo*) {
  return new TZDLGroupingTreeViewAlphabeticIndexValueCellDragObject(this);
}

bool TZDLGroupingTreeViewAlphabeticIndexDragObject::DragStart() {
  // Dragging starts from the rows really shown: a setting of 8 with only 3 rows starts at 3, so
  // the edge responds at once. DragMove divides by CellSize, hence the refusal while it is 0.
  StartRowCount = std::min(Bar->RowCount, Bar->VisibleRowCount);
  return Bar->CellSize > 0;
}

// Counts from the press point, not from the last move, so rounding does not add up: 45 pixels down
// with cells of 20 turns 4 rows into 6.
void TZDLGroupingTreeViewAlphabeticIndexDragObject::DragMove(const TPoint& P, Integer&, Integer&) {
  // Integer division truncates toward zero: less than a cell either way changes nothing.
  Bar->SetVisibleRowCount(StartRowCount + (P.Y - GetMouseDownPoint().Y) / Bar->CellSize);
}

bool TZDLGroupingTreeViewAlphabeticIndexValueCellDragObject::DragStart() {
  StartDropSource(TZCLDropSourceActions{dsaCopy}, this, Cell);
  return true;
}

void TZDLGroupingTreeViewAlphabeticIndexViewInfo::DoDraw(TCanvas* Canvas) {
  if (FBounds.IsEmpty()) return;
  FPainter->DrawBackground(Canvas, FBounds);
  HRGN saved = nullptr;
  // Cells partly or wholly outside the content area are drawn too, and the clip region cuts them
  // off.
  if (!ClipRegionPush(Canvas->GetHandle(), Shrunk(FBounds, FPainter->GetContentOffsets()), saved)) return;
  for (auto* cell : Cells) {
    if (cell->Bounds.IsEmpty()) continue;
    if (auto* value = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo*>(cell)) {
      // Selection wins over hovering.
      const Integer state = value->IsSelected() ? 2 : (FSubClass->GetHoveredObject() == value ? 1 : 0);
      FPainter->DrawCell(Canvas, value->Bounds, state);
      AssignCanvasFont(Canvas, FPainter->GetCellFont(state));
      TextDraw(Canvas, value->Letter ? String(1, value->Letter) : String(u"*"), value->Bounds, taCenter, taVerticalCenter);
    } else if (auto* scroller = dynamic_cast<TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo*>(cell)) {
      // Being unable to scroll wins over pressed, and pressed over hot, so a held scroller turns
      // disabled at the last page.
      const Integer state = !scroller->CanScroll() ? 3 : (scroller->Pressed ? 2 : (FSubClass->GetHoveredObject() == scroller ? 1 : 0));
      FPainter->DrawScroller(Canvas, scroller->Bounds, scroller->Delta > 0, state);
    }
  }
  ClipRegionPop(Canvas->GetHandle(), saved);
}

// ---- root -----------------------------------------------------------------------------------

TZDLGroupingTreeViewViewInfo::TZDLGroupingTreeViewViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZCLTreeListViewInfo(ASubClass) {
  FBar = CreateAlphabeticIndexViewInfo();
}

TZDLGroupingTreeViewViewInfo::~TZDLGroupingTreeViewViewInfo() { Free(FBar); }

TZDLGroupingTreeViewAlphabeticIndexViewInfo* TZDLGroupingTreeViewViewInfo::CreateAlphabeticIndexViewInfo() {
  return new TZDLGroupingTreeViewAlphabeticIndexViewInfo(FSubClass);
}

TRect TZDLGroupingTreeViewViewInfo::GetContentBounds() {
  TRect r = inherited::GetContentBounds();
  // Depends on the bar's current bottom, so the bar has to be calculated first, as DoCalculate
  // does.
  r.Top = std::max(r.Top, FBar->GetBounds().Bottom);
  return r;
}

void TZDLGroupingTreeViewViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  FBar->CalculateBar(FBounds, Changes);
  inherited::DoCalculate(Changes);
}

void TZDLGroupingTreeViewViewInfo::DoDraw(TCanvas* Canvas) {
  inherited::DoDraw(Canvas);
  FBar->Draw(Canvas);
}

bool TZDLGroupingTreeViewViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  // The bar is asked first, so it takes precedence over the tree.
  if (FBar->CalculateHitTest(HitTest)) return true;
  return inherited::CalculateHitTest(HitTest);
}

void RegisterAlphabeticIndexClasses() { RegisterPropertiesLazily<TZDLGroupingTreeViewStyle>(); }
