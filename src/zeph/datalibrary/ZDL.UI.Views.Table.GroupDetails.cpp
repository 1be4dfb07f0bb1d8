/*
 * Lays out, draws and hit-tests the details of groups, a picture with text and mark items below
 * it, and the panel that shows them left of the rows. The content splits its area between panel
 * and rows, then has the panel rebuild its blocks from the row cells and place rows and blocks on
 * one vertical axis. One view info serves all blocks: it is laid out once without a group and
 * bound to a group when a cell needs it, so its layout must not depend on group data. The titled
 * variants add a title cell wherever the title changes from one group to the next.
 */
#include "zeph/datalibrary/ZDL.UI.Views.Table.GroupDetails.h"

#include <algorithm>
#include <cstdint>

#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"
#include "zeph/base/ZBL.UI.RatingStars.h"

namespace {
// M holds four distances, one for each side, not a rectangle. The result can be inverted when R is
// smaller than the margins.
TRect Shrunk(const TRect& R, const TRect& M) { return TRect(R.Left + M.Left, R.Top + M.Top, R.Right - M.Right, R.Bottom - M.Bottom); }

// The number travels in the pointer slot of the hit data, so readers must cast it back and never
// dereference it.
void SetHitValue(TZCLHitTestInfo* HitTest, const String& Key, Integer Value) {
  HitTest->SetHitObjectData(Key, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value)));
}

// The header view info of the column that shows Field, if any.
TZCLTreeListColumnViewInfo* ColumnViewInfoOf(TZDLTableViewSubClass* View, TZDLField* Field) {
  TZDLTableViewColumn* column = View->GetTableColumns()->FindByField(Field);
  return column ? View->GetContent()->GetColumnBar()->FindColumnViewInfo(column) : nullptr;
}

bool IsHotShortLink(TZDLTableViewSubClass* View, TObject* Owner, Integer Field) {
  // Without the test of Owner, an unbound item would match a view that has no hot link, as both
  // owners would be null.
  return Owner && View->GetShortLinksActive() && View->GetHotShortLinkOwner() == Owner &&
         View->GetHotShortLinkField() == Field;
}
}  // namespace

// ---- items ----------------------------------------------------------------------------------

String TZDLTableViewGroupDetailsViewItem::GetText() const {
  // During layout no group is bound and the text is empty, which is why heights come from the font
  // and not from the text.
  TZDLTableViewGroup* group = Owner->GetGroup();
  return group ? group->DetailsText(Index) : String();
}

Integer TZDLTableViewGroupDetailsViewItem::GetHeight() { return Owner->LineHeight; }

void TZDLTableViewGroupDetailsViewItem::Draw(TCanvas* Canvas) {
  const bool hot = IsHotShortLink(Owner->GetView(), Owner->GetGroup(), Index);
  // The canvas is shared with the items drawn next, so the style is remembered here and put back
  // after the underlined text.
  const TFontStyles styles = Canvas->GetFont()->GetStyle();
  if (hot) {
    TFontStyles underlined = styles;
    underlined.Include(fsUnderline);
    Canvas->GetFont()->SetStyle(underlined);
  }
  TextDraw(Canvas, GetText(), Bounds, taLeftJustify, taVerticalCenter, true);
  if (hot) Canvas->GetFont()->SetStyle(styles);
}

// P is relative to the cell and Origin is the cell's position in the view. True means only that P
// lies in this item's row, which ends the caller's search; beside the text it returns true without
// filling HitTest.
bool TZDLTableViewGroupDetailsViewItem::CalculateHitTest(const TPoint& P, const TPoint& Origin, TZCLHitTestInfo* HitTest) {
  if (!Bounds.Contains(P)) return false;
  TZDLTableViewSubClass* view = Owner->GetView();
  TZDLTableViewGroup* group = Owner->GetGroup();
  const String text = GetText();
  TCanvas* canvas = MeasureCanvas();
  // The measuring canvas is shared, so the font has to be set before the text is measured.
  Owner->PrepareFontFor(canvas);
  const TSize size = CanvasTextSize(canvas, text);
  const TRect textRect(Bounds.Left, Bounds.Top, Bounds.Left + size.cx, Bounds.Top + size.cy);
  if (!textRect.Contains(P)) return true;
  // A hint is offered only for text that is cut off: 180 pixels of text in an item 150 wide gets
  // one, 120 pixels does not.
  if (Bounds.Width() < size.cx) {
    HitTest->HintData.Text = text;
    TRect screen = Bounds;
    screen.Offset(Origin.X, Origin.Y);
    HitTest->HintData.ScreenBounds = view->ClientToScreenRect(screen);
  }
  HitTest->HitObject = group;
  if (TZCLTreeListColumnViewInfo* column = ColumnViewInfoOf(view, Item.Field))
    HitTest->SetHitObjectData(u"ColumnViewInfo", column);
  HitTest->SetHitObjectFlag(ZDLHitGroupItem, true);
  TZDLTableViewCustomGroupDetailsViewInfo* owner = Owner;
  // Runs for any hit on the text, since it also fills HitTest. When a short link is under P, the
  // first row of the group replaces the group as hit object; a group without rows stays the hit
  // object itself.
  if (CalculateShortLinkHitTest(view, HitTest, text, Bounds, P, [owner](TCanvas* C) { owner->PrepareFontFor(C); },
                                group, Index) &&
      group && group->GetLinks()->GetCount() > 0)
    HitTest->HitObject = group->GetLinks()->First();
  return true;
}

Integer TZDLTableViewGroupDetailsMarkViewItem::GetStarsWidth() { return Owner->GetView()->GetPainter()->GetMarkSize().cx; }

Integer TZDLTableViewGroupDetailsMarkViewItem::GetHeight() {
  // The taller of text line and stars, so neither is cut: a line of 15 with stars of 18 gives 18.
  return std::max(Owner->LineHeight, Owner->GetView()->GetPainter()->GetMarkSize().cy);
}

void TZDLTableViewGroupDetailsMarkViewItem::Draw(TCanvas* Canvas) {
  // The text is read with invariant separators whatever the user's locale is; empty or unreadable
  // text counts as 0.
  const Single value = Single(StrToFloatDef(GetText(), 0, TFormatSettings::Invariant()));
  Owner->GetView()->GetPainter()->DrawMark(Canvas, TRect(Bounds.Left, Bounds.Top, Bounds.Left + GetStarsWidth(), Bounds.Bottom),
                                           value, Owner->Selected);
}

bool TZDLTableViewGroupDetailsMarkViewItem::CalculateHitTest(const TPoint& P, const TPoint& Origin,
                                                              TZCLHitTestInfo* HitTest) {
  if (!Bounds.Contains(P)) return false;
  const Integer width = GetStarsWidth();
  const TRect strip(Bounds.Left, Bounds.Top, Bounds.Left + width, Bounds.Bottom);
  // Right of the stars the row is still taken, but nothing can be clicked there.
  if (!strip.Contains(P)) return true;
  // The hint shows the group's present mark, while the value stored under "mark" below is the one
  // at the pointer.
  HitTest->HintData.Text = GetText();
  TRect screen = strip;
  screen.Offset(Origin.X, Origin.Y);
  HitTest->HintData.ScreenBounds = Owner->GetView()->ClientToScreenRect(screen);
  SetHitValue(HitTest, u"mark", TZBLRatingStars::ValueFromX(P.X - strip.Left, width));
  HitTest->SetHitObjectFlag(ZDLHitGroupItem, true);
  HitTest->SetHitObjectFlag(ZDLHitMark, true);
  HitTest->HitObject = Owner->GetGroup();
  HitTest->Cursor = crHandPoint;
  return true;
}

// ---- the shared view info of a block --------------------------------------------------------

TZDLTableViewCustomGroupDetailsViewInfo::TZDLTableViewCustomGroupDetailsViewInfo(IZCLCompoundControlSubClassContent* AOwner,
                                                                                 TZDLTableViewSubClass* AView)
    : TZCLCompoundControlBaseCheckableContentCellViewInfo(AOwner), FView(AView) {}

TZDLTableViewCustomGroupDetailsViewInfo::~TZDLTableViewCustomGroupDetailsViewInfo() { ClearItems(); }

void TZDLTableViewCustomGroupDetailsViewInfo::ClearItems() {
  for (auto* item : FItems) Free(item);
  FItems.clear();
}

// The order matters: CalculateLayout needs the offsets, and the items take their height from
// LineHeight, so the font is measured before they are created. The rectangle starts with height 0
// because the height is the result. Calling this again replaces the old items.
void TZDLTableViewCustomGroupDetailsViewInfo::CalculateFor(Integer AWidth) {
  ClearItems();
  ContentOffsets = GetContentOffsets();
  TCanvas* canvas = MeasureCanvas();
  PrepareFont(canvas);
  LineHeight = CanvasTextSize(canvas, u"Qq").cy;
  FWidth = AWidth;
  CalculateLayout(Shrunk(TRect(0, 0, AWidth, 0), ContentOffsets));
  FHeight = LayoutHeight();
}

Integer TZDLTableViewCustomGroupDetailsViewInfo::LayoutHeight() const {
  // The layout already starts below the top offset, so only the bottom one is added. Without items
  // the block ends at the picture.
  return (FItems.empty() ? PreviewRect.Bottom : FItems.back()->Bounds.Bottom) + ContentOffsets.Bottom;
}

Integer TZDLTableViewCustomGroupDetailsViewInfo::MeasureHeight() { return LayoutHeight(); }

void TZDLTableViewCustomGroupDetailsViewInfo::CalculateLayout(TRect R) {
  const TRect m = FView->GetPainter()->GetPreviewAreaMargins();
  // Chooses the height so that the picture is square once its margins are taken off. With a width
  // of 150, margins of 5 left and right and 4 above and below, the height is 150 + 8 - 10 = 148
  // and the inside 140 by 140.
  PreviewRect = TRect(R.Left, R.Top, R.Right, R.Top + R.Width() + m.Top + m.Bottom - m.Left - m.Right);
  R.Top = PreviewRect.Bottom + 2;
  // Without a controller there are no settings, and the block consists of the picture alone.
  if (TZDLDataController* controller = FView->GetDataController())
    CreateItems(R, controller->GetStorage()->GetGroupDetails());
}

TClass TZDLTableViewCustomGroupDetailsViewInfo::GetItemClass(const TZDLDataStorageTableViewGroupDetailsItem& Item) {
  if (dynamic_cast<TZDLMarkField*>(Item.Field)) return TZDLTableViewGroupDetailsMarkViewItem::StaticClass();
  return TZDLTableViewGroupDetailsViewItem::StaticClass();
}

void TZDLTableViewCustomGroupDetailsViewInfo::CreateItems(TRect& R, TZDLDataStorageTableViewGroupDetails* Settings) {
  for (Integer i = 0; i < Settings->GetCount(); ++i) {
    const auto& setting = Settings->GetItem(i);
    TZDLTableViewGroupDetailsViewItem* item =
        GetItemClass(setting)->InheritsFrom(TZDLTableViewGroupDetailsMarkViewItem::StaticClass())
            ? new TZDLTableViewGroupDetailsMarkViewItem(this, i, setting)
            : new TZDLTableViewGroupDetailsViewItem(this, i, setting);
    FItems.push_back(item);
    item->Bounds = TRect(R.Left, R.Top, R.Right, R.Top + item->GetHeight());
    R.Top = item->Bounds.Bottom + 2;
  }
}

void TZDLTableViewCustomGroupDetailsViewInfo::DrawItems(TCanvas* Canvas) {
  for (auto* item : FItems) item->Draw(Canvas);
}

void TZDLTableViewCustomGroupDetailsViewInfo::CalculateGroupHitTest(const TPoint& P, const TRect& Bounds,
                                                                     TZCLHitTestInfo* HitTest, bool PictureClickable) {
  TZDLTableViewGroup* group = GetGroup();
  if (!group) return;
  // The picture is tested first and ends the search even when P hits only its margin or the
  // picture is not clickable.
  if (PreviewRect.Contains(P)) {
    if (PictureClickable && Shrunk(PreviewRect, FView->GetPainter()->GetPreviewAreaMargins()).Contains(P)) {
      // The view info itself stands for the picture, so a hit on it can be told from a hit on the
      // group.
      HitTest->HitObject = this;
      HitTest->SetHitObjectFlag(ZDLHitGroupPreview, true);
      if (group->ImageState != 2 || group->Image) HitTest->Cursor = crHandPoint;
    }
    return;
  }
  // Set for everything outside the picture, even where no item is hit.
  HitTest->SetHitObjectFlag(ZDLHitGroupItem, true);
  for (auto* item : FItems)
    if (item->CalculateHitTest(P, Bounds.TopLeft(), HitTest)) break;
}

TZCLCompoundControlDragObject* TZDLTableViewCustomGroupDetailsViewInfo::CreateDragObject(TZCLHitTestInfo* HitTest) {
  if (auto* group = dynamic_cast<TZCLTreeListGroup*>(HitTest->HitObject)) return new TZCLTreeListGroupDragObject(group);
  return nullptr;
}

// ---- the panel's block ----------------------------------------------------------------------

TZDLTableViewGroupDetailsViewInfo::TZDLTableViewGroupDetailsViewInfo(TZDLTableViewGroupDetailsAreaViewInfo* AArea)
    : TZDLTableViewCustomGroupDetailsViewInfo(AArea, AArea->GetView()), FArea(AArea) {}

TRect TZDLTableViewGroupDetailsViewInfo::GetContentOffsets() {
  return static_cast<TZDLStyleTableView*>(FView->GetStyle())->GetMargins(2)->GetValue();
}

void TZDLTableViewGroupDetailsViewInfo::PrepareFont(TCanvas* Canvas) { FView->GetPainter()->PrepareGroupDetailsFont(Canvas); }

void TZDLTableViewGroupDetailsViewInfo::DrawPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image) {
  FView->GetPainter()->DrawGroupDetailsPreview(Canvas, R, Image);
}

Integer TZDLTableViewGroupDetailsViewInfo::MeasureHeight() {
  TZDLTableViewGroup* group = GetGroup();
  // A collapsed group asks for no height, so CalculateCells adds no space below its row.
  return group && group->GetExpanded() ? LayoutHeight() : 0;
}

void TZDLTableViewGroupDetailsViewInfo::DoDraw(TCanvas* Canvas) {
  TZDLTableViewGroup* group = GetGroup();
  TZDLTableViewPainter* painter = FView->GetPainter();
  if (group && group->GetExpanded()) {
    if (!PreviewRect.IsEmpty()) {
      // The image is requested from drawing, not from layout, so a group that is not painted does
      // not ask for one. Until it arrives, DrawPreview gets whatever Image holds.
      if (group->ImageState == 0) FView->RequestGroupImage(group);
      DrawPreview(Canvas, PreviewRect, group->Image);
    }
    PrepareFont(Canvas);
    DrawItems(Canvas);
  }
  // Lies one pixel above the cell, on the last line of the block before, and is drawn for
  // collapsed groups too.
  painter->DrawGroupDetailsSeparator(Canvas, TRect(0, -1, FWidth, 0));
}

void TZDLTableViewGroupDetailsViewInfo::DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) {
  TZDLTableViewGroup* group = GetGroup();
  if (!group || !group->GetExpanded()) {
    // Nothing is shown for a collapsed group, so a hit object set earlier is taken back.
    HitTest->HitObject = nullptr;
    return;
  }
  CalculateGroupHitTest(P, Bounds, HitTest, true);
}

TZCLCompoundControlDragObject* TZDLTableViewGroupDetailsViewInfo::CreateDragObject(TZCLHitTestInfo* HitTest) {
  if (auto* group = dynamic_cast<TZCLTreeListGroup*>(HitTest->HitObject)) return new TZDLTableViewGroupDetailsDragObject(group);
  return nullptr;
}

void TZDLTableViewTitledGroupDetailsViewInfo::DoDraw(TCanvas* Canvas) {
  TZDLTableViewPainter* painter = FView->GetPainter();
  // The background has to come before the inherited drawing, which would otherwise be painted
  // over.
  painter->DrawGroupDetailsBackground(Canvas, TRect(0, 0, FWidth, FHeight));
  inherited::DoDraw(Canvas);
  // The cast relies on this view info being created only by the titled area. The closing line is
  // as wide as the title, so it runs on below the rows.
  const Integer width = static_cast<TZDLTableViewTitledGroupDetailsAreaViewInfo*>(FArea)->GetTitleViewInfo()->GetWidth();
  painter->DrawGroupDetailsSeparator(Canvas, TRect(0, FHeight - 1, std::max(FWidth, width), FHeight));
}

// ---- title rows -----------------------------------------------------------------------------

String TZDLTableViewGroupDetailsTitleViewInfo::TitleOf(TZDLTableViewGroup* Group) {
  // The title is the first details item; with no group or no items a fixed text stands in for it.
  if (!Group || Group->DetailsCount() == 0) return u"Untitled";
  return Group->DetailsText(0);
}

Integer TZDLTableViewGroupDetailsTitleViewInfo::MeasureTitleHeight() {
  TCanvas* canvas = MeasureCanvas();
  FView->GetPainter()->PrepareGroupDetailsTitleFont(canvas);
  const TRect offsets = FView->GetPainter()->GetGroupDetailsTitleOffsets();
  return CanvasTextSize(canvas, u"Qq").cy + offsets.Top + offsets.Bottom;
}

void TZDLTableViewGroupDetailsTitleViewInfo::DoDraw(TCanvas* Canvas) {
  FView->GetPainter()->PrepareGroupDetailsTitleFont(Canvas);
  TextDraw(Canvas, TitleOf(dynamic_cast<TZDLTableViewGroup*>(FData)),
           Shrunk(GetBounds(), FView->GetPainter()->GetGroupDetailsTitleOffsets()), taLeftJustify, taVerticalCenter);
}

// ---- the panel ------------------------------------------------------------------------------

TRect TZDLTableViewGroupDetailsCells::GetClipRect() {
  TRect r = TZCLCompoundControlContentCellListOf<TZDLTableViewGroupDetails>::GetClipRect();
  // On to the rows' right edge, never over the scroll bar or the border drawn before the panel.
  if (auto* area = dynamic_cast<TZDLTableViewGroupDetailsAreaViewInfo*>(GetOwner()))
    r.Right = std::max(r.Right, area->GetContent()->GetViewItemsArea().Right);
  return r;
}

TZDLTableViewGroupDetailsAreaViewInfo::TZDLTableViewGroupDetailsAreaViewInfo(TZDLTableViewGroupDetailsContentViewInfo* AContent)
    : TZCLTreeListCustomViewInfo(AContent->GetSubClass()), FContent(AContent), FCells(this) {}

TZDLTableViewGroupDetailsAreaViewInfo::~TZDLTableViewGroupDetailsAreaViewInfo() {
  // The cells refer to the view info, so they go before it does.
  FCells.Clear();
  Free(FDetails);
}

TZDLTableViewGroupDetailsViewInfo* TZDLTableViewGroupDetailsAreaViewInfo::GetDetailsViewInfo() {
  // Created on first use because CreateDetailsViewInfo is virtual; called from the constructor it
  // would not reach the override of a derived area.
  if (!FDetails) FDetails = CreateDetailsViewInfo();
  return FDetails;
}

TZDLTableViewGroupDetailsViewInfo* TZDLTableViewGroupDetailsAreaViewInfo::CreateDetailsViewInfo() {
  return new TZDLTableViewGroupDetailsViewInfo(this);
}

Integer TZDLTableViewGroupDetailsAreaViewInfo::GetWidth() { return GroupDetailsPanelWidth(GetView()); }

TRect TZDLTableViewGroupDetailsAreaViewInfo::GetHeaderBounds() {
  // Reaches from the top of the panel to the start of the rows; the maximum keeps the height from
  // going negative.
  return TRect(FBounds.Left, FBounds.Top, FBounds.Right, std::max(FBounds.Top, FContent->GetViewItemsArea().Top));
}

TRect TZDLTableViewGroupDetailsAreaViewInfo::GetViewItemsArea() {
  return TRect(FBounds.Left, GetHeaderBounds().Bottom, FBounds.Right, FBounds.Bottom);
}

TPoint TZDLTableViewGroupDetailsAreaViewInfo::GetViewItemsOrigin() {
  // Follows the vertical scroll position only, so the panel scrolls with the rows but stays put
  // when they move sideways.
  return TPoint(FBounds.Left, GetViewItemsArea().Top - FContent->GetViewport().Y);
}

void TZDLTableViewGroupDetailsAreaViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  // The layout is rebuilt only for a new size or structure, or the first time; the visible range
  // is refreshed on every call.
  if ((Changes & (ChangeSize | ChangeStruct)) || !FCalculated) CalculateViewInfos();
  FCalculated = true;
  FCells.UpdateVisibleBounds();
}

void TZDLTableViewGroupDetailsAreaViewInfo::CalculateViewInfos() {
  TZDLTableViewGroupDetailsViewInfo* details = GetDetailsViewInfo();
  // Unbound on purpose: the layout measured here is shared by all groups.
  details->Initialize(nullptr);
  details->CalculateFor(FBounds.Width());
}

// A group row opens a block that runs to the row before the next group row. For group, row, row,
// group, row the blocks cover 0 to 2 and 3 to 4. The stored indexes point into the content's
// cells, so this must run again whenever those are rebuilt.
void TZDLTableViewGroupDetailsAreaViewInfo::PopulateCells() {
  FCells.Clear();
  TZCLCompoundControlContentCellList* rows = FContent->GetCells();
  TZDLTableViewGroupDetails* block = nullptr;
  for (Integer i = 0; i < rows->GetCount(); ++i) {
    TZCLCompoundControlBaseContentCell* row = (*rows)[i];
    if (row->GetViewInfo() != FContent->GetGroupViewInfo()) continue;
    auto* group = static_cast<TZDLTableViewGroup*>(row->GetData());
    if (block) block->LastRow = i - 1;
    // Added before the block, because the order of the cells is their order from top to bottom.
    AddTitle(group, i);
    block = static_cast<TZDLTableViewGroupDetails*>(FCells.Add(group, GetDetailsViewInfo()));
    block->FirstRow = i;
  }
  // The last block has no group row after it and is closed here.
  if (block) block->LastRow = rows->GetCount() - 1;
}

// Places rows and blocks together, replacing the tops the rows had before. The row heights must
// already be measured.
void TZDLTableViewGroupDetailsAreaViewInfo::CalculateCells() {
  TZCLCompoundControlContentCellList* rows = FContent->GetCells();
  Integer y = 0;
  for (Integer i = 0; i < FCells.GetCount(); ++i) {
    TZDLTableViewGroupDetails* block = FCells[i];
    block->Top = y;
    Integer total = 0;
    for (Integer r = block->FirstRow; r <= block->LastRow && r < rows->GetCount(); ++r) {
      TZCLCompoundControlBaseContentCell* row = (*rows)[r];
      row->Top = y;
      y += row->Height;
      total += row->Height;
    }
    // When the details are taller than the rows, the difference becomes empty space below the last
    // row. Rows of 60 beside details of 200 give 140 extra, and the next block starts 200 further
    // down; rows of 300 give none. A title cell covers no rows, so its whole height is extra and
    // pushes the group below it down.
    const Integer extra = std::max(0, block->MeasureHeight() - total);
    y += extra;
    block->Height = total + extra;
  }
  FCells.UpdateVisibleBounds();
}

Integer TZDLTableViewGroupDetailsAreaViewInfo::GetContentHeight() {
  if (FCells.GetCount() == 0) return 0;
  return FCells[FCells.GetCount() - 1]->Top + FCells[FCells.GetCount() - 1]->Height - FCells[0]->Top;
}

void TZDLTableViewGroupDetailsAreaViewInfo::DrawBackground(TCanvas* Canvas) {
  GetView()->GetPainter()->DrawGroupDetailsBackground(Canvas, GetViewItemsArea());
}

void TZDLTableViewGroupDetailsAreaViewInfo::DoDraw(TCanvas* Canvas) {
  const TRect header = GetHeaderBounds();
  if (!header.IsEmpty()) {
    // The header strip continues the column headers: never a left edge, and a top edge only
    // where the view has no top border of its own.
    const bool top = GetTreeList()->GetOptionsView()->GetBorders().Contains(mTop);
    GetTreeList()->GetStyle()->GetColumnHeader()->DrawClipped(Canvas, header, 0, top ? 12 : 14);
  }
  DrawBackground(Canvas);
  FCells.Draw(Canvas);
}

bool TZDLTableViewGroupDetailsAreaViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  if (!FBounds.Contains(HitTest->HitPoint)) return false;
  HitTest->HitObject = this;
  if (GetHeaderBounds().Contains(HitTest->HitPoint)) return true;
  // The grip at the right edge is tested before the cells and wins over them. It is 6 wide at 96
  // DPI and 9 at 144.
  auto* style = static_cast<TZDLStyleTableView*>(GetTreeList()->GetStyle());
  if (style->GetGroupDetailsAllowResize() &&
      HitTest->HitPoint.X >= FBounds.Right - ScaleByDPI(6, FSubClass->GetCurrentDpi())) {
    HitTest->SetHitObjectFlag(ZDLHitGroupDetailsResize, true);
    HitTest->Cursor = crHSplit;
    return true;
  }
  FCells.CalculateHitTest(HitTest);
  return true;
}

TZCLCompoundControlDragObject* TZDLTableViewGroupDetailsAreaViewInfo::CreateDragObject(TZCLHitTestInfo* HitTest) {
  if (HitTest->GetHitObjectFlag(ZDLHitGroupDetailsResize)) return new TZDLTableViewGroupDetailsAreaResizeDragObject(this);
  return nullptr;
}

// ---- the titled panel -----------------------------------------------------------------------

TZDLTableViewTitledGroupDetailsAreaViewInfo::~TZDLTableViewTitledGroupDetailsAreaViewInfo() {
  // The title cells refer to FTitle, which is freed here before the base destructor gets to clear
  // the cells.
  FCells.Clear();
  Free(FTitle);
}

TZDLTableViewGroupDetailsViewInfo* TZDLTableViewTitledGroupDetailsAreaViewInfo::CreateDetailsViewInfo() {
  return new TZDLTableViewTitledGroupDetailsViewInfo(this);
}

TZDLTableViewGroupDetailsTitleViewInfo* TZDLTableViewTitledGroupDetailsAreaViewInfo::CreateTitleViewInfo() {
  return new TZDLTableViewGroupDetailsTitleViewInfo(this, GetView());
}

TZDLTableViewGroupDetailsTitleViewInfo* TZDLTableViewTitledGroupDetailsAreaViewInfo::GetTitleViewInfo() {
  if (!FTitle) FTitle = CreateTitleViewInfo();
  return FTitle;
}

void TZDLTableViewTitledGroupDetailsAreaViewInfo::CalculateViewInfos() {
  inherited::CalculateViewInfos();
  TZDLTableViewGroupDetailsTitleViewInfo* title = GetTitleViewInfo();
  title->Initialize(nullptr);
  title->FMeasuredHeight = title->MeasureTitleHeight();
  // The title runs across panel and rows, so both widths are added: 200 and 600 give 800.
  title->Calculate(FContent->GetViewItemsArea().Width() + FBounds.Width(), title->FMeasuredHeight);
}

void TZDLTableViewTitledGroupDetailsAreaViewInfo::PopulateCells() {
  // Otherwise a first group with the same title as the last one of the previous run would lose its
  // title cell.
  FLastTitle.clear();
  inherited::PopulateCells();
}

// Neighbouring groups with equal titles share one title cell: titles A, A, B, A give cells before
// the first, third and fourth group.
void TZDLTableViewTitledGroupDetailsAreaViewInfo::AddTitle(TZDLTableViewGroup* Group, Integer Row) {
  const String title = TZDLTableViewGroupDetailsTitleViewInfo::TitleOf(Group);
  if (title == FLastTitle) return;
  FLastTitle = title;
  auto* cell = static_cast<TZDLTableViewGroupDetails*>(FCells.Add(Group, GetTitleViewInfo()));
  cell->FirstRow = Row;
  // An end before the start marks a cell without rows, so the loop in CalculateCells skips it.
  cell->LastRow = -1;
}

// ---- content --------------------------------------------------------------------------------

TZDLTableViewGroupDetailsContentViewInfo::TZDLTableViewGroupDetailsContentViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZDLTableViewContentViewInfo(ASubClass) {}

TZDLTableViewGroupDetailsContentViewInfo::~TZDLTableViewGroupDetailsContentViewInfo() { Free(FArea); }

TZDLTableViewGroupDetailsAreaViewInfo* TZDLTableViewGroupDetailsContentViewInfo::CreateAreaViewInfo() {
  return new TZDLTableViewGroupDetailsAreaViewInfo(this);
}

TZDLTableViewGroupDetailsAreaViewInfo* TZDLTableViewGroupDetailsContentViewInfo::GetArea() {
  if (!FArea) FArea = CreateAreaViewInfo();
  return FArea;
}

TRect TZDLTableViewGroupDetailsContentViewInfo::CalculateArea(const TRect& R, TZCLCompoundControlChanges Changes) {
  // The panel gives way in a narrow view: a panel of 200 in an area of 150 gets 150 and leaves the
  // rows no width. A negative area width counts as 0.
  const Integer width = std::min(GetArea()->GetWidth(), std::max(0, R.Width()));
  PanelBounds = TRect(R.Left, R.Top, R.Left + width, R.Bottom);
  GetArea()->Calculate(PanelBounds, Changes);
  TRect rows = R;
  rows.Left += width;
  // The banner is measured after the panel is cut off, so it lies above the rows only and the
  // panel keeps the full height.
  rows.Top += CalculateBanner(rows);
  return rows;
}

void TZDLTableViewGroupDetailsContentViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  inherited::DoCalculate(Changes);
  // The panel ends where the rows do, above a horizontal scroll bar.
  GetArea()->Calculate(TRect(PanelBounds.Left, PanelBounds.Top, PanelBounds.Right, GetViewItemsArea().Bottom), ChangeLayout);
}

void TZDLTableViewGroupDetailsContentViewInfo::ViewportChanged(Integer DeltaX, Integer DeltaY) {
  inherited::ViewportChanged(DeltaX, DeltaY);
  // The panel has its own cell list, whose visible range would otherwise stay at the old scroll
  // position.
  GetArea()->GetCells()->UpdateVisibleBounds();
}

void TZDLTableViewGroupDetailsContentViewInfo::RecreateSubCells() {
  // The rows come first, because the panel's blocks are built from them.
  inherited::RecreateSubCells();
  GetArea()->PopulateCells();
}

void TZDLTableViewGroupDetailsContentViewInfo::MeasureCells() {
  // Supplies the row heights that CalculateCells adds up.
  inherited::MeasureCells();
  GetArea()->CalculateCells();
}

void TZDLTableViewGroupDetailsContentViewInfo::CalculateContentLayout() {
  inherited::CalculateContentLayout();
  // The details of the last group can reach below its last row, and this keeps them within the
  // scroll range. Rows of 60 beside details of 200, with a column bar of 20, need 220.
  FContentSize.cy = std::max<Integer>(FContentSize.cy, GetArea()->GetContentHeight() + GetColumnBarHeight());
}

void TZDLTableViewGroupDetailsContentViewInfo::DrawSide(TCanvas* Canvas) { GetArea()->Draw(Canvas); }

bool TZDLTableViewGroupDetailsContentViewInfo::CalculateSideHitTest(TZCLHitTestInfo* HitTest) {
  return GetArea()->CalculateHitTest(HitTest);
}

// Scrolls by one row height at most, but stops where the next block reaches the top. With rows of
// 20, a block starting 8 below the top gives 8 and one 150 below gives 20. In the last block its
// bottom edge is the target instead.
Integer TZDLTableViewGroupDetailsContentViewInfo::GetScrollLineDownDelta() {
  auto* cells = GetArea()->GetCells();
  if (cells->GetCount() == 0) return inherited::GetScrollLineDownDelta();
  const Integer top = GetViewItemsArea().Top, line = GetNodeHeight();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  Integer delta = 0;
  if (cells->GetCell(cells->FirstVisible + 1, cell))
    delta = cell->AbsoluteBounds().Top - top;
  else if (cells->GetCell(cells->FirstVisible, cell))
    delta = cell->AbsoluteBounds().Bottom - top;
  return std::clamp(delta, 0, line);
}

Integer TZDLTableViewGroupDetailsContentViewInfo::GetScrollLineUpDelta() {
  auto* cells = GetArea()->GetCells();
  if (cells->GetCount() == 0) return inherited::GetScrollLineUpDelta();
  const Integer top = GetViewItemsArea().Top, line = GetNodeHeight();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  // If the first visible block starts above the top edge, its hidden part is the distance, up to
  // one row. If it starts exactly at the edge the distance is 0, and the block before it is tried.
  for (Integer index : {cells->FirstVisible, cells->FirstVisible - 1})
    if (cells->GetCell(index, cell)) {
      const Integer delta = std::clamp(top - cell->AbsoluteBounds().Top, 0, line);
      if (delta > 0) return delta;
    }
  return line;
}

TZDLTableViewTitledGroupDetailsContentViewInfo::TZDLTableViewTitledGroupDetailsContentViewInfo(
    TZCLCompoundControlSubClass* ASubClass)
    : TZDLTableViewGroupDetailsContentViewInfo(ASubClass) {
  // PopulateCells recognises group rows by comparing with this view info, so it is replaced here,
  // before any cells exist.
  SetGroupViewInfo(new TZDLTableViewTitledGroupViewInfo(this));
}

TZDLTableViewGroupDetailsAreaViewInfo* TZDLTableViewTitledGroupDetailsContentViewInfo::CreateAreaViewInfo() {
  return new TZDLTableViewTitledGroupDetailsAreaViewInfo(this);
}

// ---- dragging -------------------------------------------------------------------------------

bool TZDLTableViewGroupDetailsDragObject::DragStart() {
  {
    // The inner scope ends the lock before the inherited call, so the selection has changed to
    // this group alone by the time the drag starts.
    TZCLTreeListLockedUpdate update(GetTreeList());
    GetTreeList()->SelectNone();
    Group->SetSelected(true);
  }
  return inherited::DragStart();
}

bool TZDLTableViewGroupDetailsAreaResizeDragObject::DragStart() {
  Width = Area->GetBounds().Width();
  return true;
}

void TZDLTableViewGroupDetailsAreaResizeDragObject::DragMove(const TPoint&, Integer& DeltaX, Integer& DeltaY) {
  DeltaY = 0;
  // The width is summed in screen pixels and converted as a whole each time, so rounding does not
  // add up over many small moves. At 144 DPI a width of 300 is stored as 200.
  Width += DeltaX;
  TZDLTableViewSubClass* view = Area->GetView();
  view->SetGroupDetailsAreaWidth(MulDiv(Width, 96, view->GetCurrentDpi()));
}
