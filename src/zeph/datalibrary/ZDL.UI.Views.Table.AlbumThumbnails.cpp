/*
 * Lays out a table's groups as equally sized thumbnails that flow left to right in lines, with the
 * rows of an expanded group listed under its thumbnail. One shared thumbnail view info is measured
 * first. PopulateViewItems turns nodes and groups into a flat list of cells, and MeasureCells
 * gives each cell its position in that list's order. Arrow keys, sideways scrolling and the
 * selection rectangle work from those stored positions, so they rely on the layout having run. A
 * cell's data is either a group (thumbnail) or a node (row), and lookups compare that pointer.
 */
#include "zeph/datalibrary/ZDL.UI.Views.Table.AlbumThumbnails.h"

#include <algorithm>

#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"

namespace {
// The tree list's selection mode that selects.
constexpr Integer SelectModeSelect = 1;

TZCLCompoundControlBaseContentCell* MakeCell(TObject* Data, TZCLCompoundControlBaseContentCellViewInfo* ViewInfo) {
  return new TZDLTableViewAlbumThumbnailsContentCell(Data, ViewInfo);
}

// A group without rows counts as not selected; otherwise the loop would find no unselected row and
// report an empty group as selected.
bool AllRowsSelected(TZCLTreeListGroup* Group) {
  TZCLTreeListNodeList* links = Group->GetLinks();
  if (links->GetCount() == 0) return false;
  for (TZCLTreeListNode* node : *links)
    if (!node->GetSelected()) return false;
  return true;
}
}  // namespace

// MeasureCells stores Width 0 for table rows and the real width for thumbnails, so zero here means
// that the inherited bounds apply.
TRect TZDLTableViewAlbumThumbnailsContentCell::GetBounds() const {
  if (Width == 0) return inherited::GetBounds();
  return TRect(Left, Top, Left + Width, Top + Height);
}

// ---- thumbnail ------------------------------------------------------------------------------

TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo(
    IZCLCompoundControlSubClassContent* AOwner, TZDLTableViewSubClass* AView)
    : TZDLTableViewCustomGroupDetailsViewInfo(AOwner, AView) {
  ExpandButtonVisible = true;
}

Integer TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::GetCellWidth() {
  return static_cast<TZDLTableViewViewInfo*>(FView->GetViewInfo())->GetCellWidth();
}

// One view info serves all thumbnails, so Selected is worked out afresh each time it is bound to a
// group. With no group, as when CalculateContentLayout only measures, it is false.
void TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::Initialize(TObject* AData) {
  inherited::Initialize(AData);
  TZDLTableViewGroup* group = GetGroup();
  Selected = group && AllRowsSelected(group);
}

// The FData test matters when nothing is focused: a view info without data would otherwise match
// the null FocusedObject and count as focused.
bool TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::IsGroupFocused() {
  return FData && FView->FocusedObject == FData && FView->IsFocused();
}

TRect TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::GetContentOffsets() {
  return static_cast<TZDLStyleTableView*>(FView->GetStyle())->GetMargins(3)->GetValue();
}

void TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::PrepareFont(TCanvas* Canvas) {
  FView->GetPainter()->PrepareThumbnailFont(Canvas, Selected, IsGroupFocused());
}

void TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::DrawPreview(TCanvas* Canvas, const TRect& R,
                                                                           const IPtr<IZBLImage>& Image) {
  FView->GetPainter()->DrawThumbnailPreview(Canvas, R, Image);
}

void TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::CreateItems(TRect& R,
                                                                           TZDLDataStorageTableViewGroupDetails* Settings) {
  TZDLTableViewPainter* painter = FView->GetPainter();
  const TSize size = painter->GetThumbnailExpandButtonSize();
  // The inherited call receives R by reference and may change it, so the full area is kept here
  // for placing the button.
  const TRect top = R;
  inherited::CreateItems(R, Settings);
  if (FItems.empty()) {
    const TRect padding = painter->GetThumbnailsContentPadding();
    // Without text items the button goes over the picture, in its bottom right corner, moved
    // inwards by the content padding.
    ExpandButtonRect = TRect(PreviewRect.Right - size.cx, PreviewRect.Bottom - size.cy, PreviewRect.Right, PreviewRect.Bottom);
    ExpandButtonRect.Offset(-padding.Right, -padding.Bottom);
    return;
  }
  // The button sits at the right of the items, centred on them; the items give way to it.
  const Integer itemsTop = top.Top, itemsBottom = FItems.back()->Bounds.Bottom;
  // With items spanning 100 to 140 and a button 16 high, the top is 100 + (40 - 16) / 2 = 112,
  // which leaves 12 above and below.
  const Integer buttonTop = itemsTop + (itemsBottom - itemsTop - size.cy) / 2;
  ExpandButtonRect = TRect(top.Right - size.cx, buttonTop, top.Right, buttonTop + size.cy);
  const Integer right = ExpandButtonRect.Left - ScaleByDPI(5, FView->GetCurrentDpi());
  // The lower limit keeps a very narrow thumbnail from giving an item a right edge left of its
  // left edge; such an item just becomes empty.
  for (auto* item : FItems) item->Bounds.Right = std::max(item->Bounds.Left, right);
}

void TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::DoDraw(TCanvas* Canvas) {
  TZDLTableViewGroup* group = GetGroup();
  if (!group) return;
  TZDLTableViewPainter* painter = FView->GetPainter();
  const bool expanded = group->GetExpanded();
  TRect r(0, 0, FWidth, FHeight);
  // MeasureCells leaves one cell spacing between a thumbnail line and the rows below it. An
  // expanded thumbnail paints over that gap as well, so that it visibly connects to its rows.
  if (expanded) r.Bottom += painter->GetThumbnailsCellSpacing();
  painter->DrawThumbnailBackground(Canvas, r, Selected, IsGroupFocused());
  // Images are requested while drawing, so a group asks for its picture only once its thumbnail is
  // painted. The preview below gets whatever the group holds at that moment.
  if (group->ImageState == 0) FView->RequestGroupImage(group);
  DrawPreview(Canvas, PreviewRect, group->Image);
  PrepareFont(Canvas);
  DrawItems(Canvas);
  painter->DrawThumbnailExpandButton(Canvas, ExpandButtonRect, expanded, Selected);
  if (expanded) {
    painter->DrawThumbnailFrame(Canvas, r);
    // The frame joins the rows below: nothing drawn later covers it.
    ClipRegionExclude(Canvas->GetHandle(), r);
  }
}

void TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo::DoCalculateHitTest(const TPoint& P, const TRect& Bounds,
                                                                                  TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(P, Bounds, HitTest);
  // The button is also marked as part of the group item, but returns before the group hit test,
  // which handles the rest of the thumbnail.
  if (HitTest->GetHitObjectFlag(HitFlagExpandButton)) {
    HitTest->SetHitObjectFlag(ZDLHitGroupItem, true);
    return;
  }
  // The picture is the thumbnail's own: a click or double click on it is one on the group.
  CalculateGroupHitTest(P, Bounds, HitTest, false);
}

// ---- rows -----------------------------------------------------------------------------------

void TZDLTableViewAlbumThumbnailsNodeViewInfo::Initialize(TObject* AData) {
  inherited::Initialize(AData);
  TZCLTreeListNode* node = GetNode();
  // A node outside any group gets -1. DoDraw compares the index with the first and last positions
  // to decide on separators.
  IndexInGroup = node && node->GetGroup() ? node->GetGroup()->GetLinks()->IndexOf(node) : -1;
}

void TZDLTableViewAlbumThumbnailsNodeViewInfo::DoDraw(TCanvas* Canvas) {
  inherited::DoDraw(Canvas);
  TZCLTreeListNode* node = GetNode();
  if (!node) return;
  auto* view = static_cast<TZDLTableViewSubClass*>(GetTreeList());
  if (HorzGridLine) view->GetStyle()->DrawGridline(Canvas, TRect(0, FHeight, FWidth, FHeight + 1), mTop);
  if (!node->GetGroup()) return;
  TZDLTableViewPainter* painter = view->GetPainter();
  // The first row's separator lies one pixel above the row, in the gap under the thumbnails, while
  // the last row's lies on its own bottom pixel. A group with a single row has index 0 and count
  // 1, so it gets both.
  if (IndexInGroup == 0) painter->DrawThumbnailsSeparator(Canvas, TRect(0, -1, FWidth, 0));
  if (IndexInGroup == node->GetGroup()->GetLinks()->GetCount() - 1)
    painter->DrawThumbnailsSeparator(Canvas, TRect(0, FHeight - 1, FWidth, FHeight));
}

// ---- content --------------------------------------------------------------------------------

TZDLTableViewAlbumThumbnailsContentViewInfo::TZDLTableViewAlbumThumbnailsContentViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZDLTableViewContentViewInfo(ASubClass, &MakeCell) {
  SetNodeViewInfo(new TZDLTableViewAlbumThumbnailsNodeViewInfo(this));
}

TZDLTableViewAlbumThumbnailsContentViewInfo::~TZDLTableViewAlbumThumbnailsContentViewInfo() {
  // The cells refer to the shared thumbnail view info, so they have to go before it is freed.
  GetCells()->Clear();
  Free(FThumbnail);
}

TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* TZDLTableViewAlbumThumbnailsContentViewInfo::CreateThumbnailViewInfo() {
  return new TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo(this, static_cast<TZDLTableViewSubClass*>(FSubClass));
}

TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* TZDLTableViewAlbumThumbnailsContentViewInfo::GetThumbnailViewInfo() {
  // Created on first use and then kept, so the size measured in CalculateContentLayout holds for
  // every thumbnail cell.
  if (!FThumbnail) FThumbnail = CreateThumbnailViewInfo();
  return FThumbnail;
}

TRect TZDLTableViewAlbumThumbnailsContentViewInfo::CalculateArea(const TRect& R, TZCLCompoundControlChanges Changes) {
  const TRect r = inherited::CalculateArea(R, Changes);
  const TRect padding = static_cast<TZDLTableViewSubClass*>(FSubClass)->GetPainter()->GetThumbnailsContentPadding();
  return TRect(r.Left + padding.Left, r.Top + padding.Top, r.Right - padding.Right, r.Bottom - padding.Bottom);
}

Integer TZDLTableViewAlbumThumbnailsContentViewInfo::GetContentWidth() {
  return std::max(inherited::GetContentWidth(), GetThumbnailViewInfo()->GetWidth());
}

void TZDLTableViewAlbumThumbnailsContentViewInfo::RecreateSubCells() {
  // PopulateViewItems adds a thumbnail only when the group differs from FLastGroup. A value left
  // from the previous pass could equal the first group; with a single group its thumbnail would
  // then vanish on the second pass.
  FLastGroup = nullptr;
  inherited::RecreateSubCells();
}

// Walks the nodes depth first and appends cells in display order. For top nodes in groups A, A, B
// with A collapsed and B expanded, the cells are thumbnail A, thumbnail B, row of B. Rows of one
// group must be adjacent: a group that came up again after another would get a second thumbnail.
void TZDLTableViewAlbumThumbnailsContentViewInfo::PopulateViewItems(TZCLTreeListNode* Parent) {
  TZCLTreeListNodeList* children = Parent->GetChildrenList();
  if (!children) return;
  const bool top = Parent == GetTreeList()->GetRootNode();
  for (TZCLTreeListNode* child : *children) {
    TZCLTreeListGroup* group = child->GetGroup();
    // Only top-level nodes can start a group; children reached through the recursion never add a
    // thumbnail. Ungrouped nodes still update FLastGroup but get no thumbnail.
    if (top && group != FLastGroup) {
      FLastGroup = group;
      if (group) GetCells()->Add(group, GetThumbnailViewInfo());
    }
    // Skips the node together with its children; the group's thumbnail has already been added by
    // then.
    if (group && !group->GetExpanded()) continue;
    GetAbsoluteVisibleNodes()->Add(child);
    GetCells()->Add(child, GetNodeViewInfo());
    if (child->GetExpanded()) PopulateViewItems(child);
  }
}

void TZDLTableViewAlbumThumbnailsContentViewInfo::CalculateContentLayout() {
  TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* thumbnail = GetThumbnailViewInfo();
  // Measured without data, because all thumbnails share one size. This has to come before the
  // inherited layout, since MeasureCells and GetContentWidth read the width and height set here.
  thumbnail->Initialize(nullptr);
  thumbnail->CalculateFor(thumbnail->GetCellWidth());
  inherited::CalculateContentLayout();
  // A view narrower than one thumbnail scrolls sideways instead of showing none.
  if (thumbnail->GetWidth() > GetViewItemsArea().Width())
    FContentSize.cx = std::max<Integer>(FContentSize.cx, thumbnail->GetWidth());
}

void TZDLTableViewAlbumThumbnailsContentViewInfo::MeasureCells() {
  TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* thumbnail = GetThumbnailViewInfo();
  // With w 100, gap 10 and an area 330 wide, thumbnails land at 0, 110 and 220; a fourth would
  // need 330 + 100 = 430 and starts a new line. With h 120 that line's top is 120 + 10 = 130.
  const Integer w = thumbnail->GetWidth(), h = thumbnail->GetHeight();
  const Integer gap = static_cast<TZDLTableViewSubClass*>(FSubClass)->GetPainter()->GetThumbnailsCellSpacing();
  // The thumbnails flow over the rows' area (the columns may be wider), one at least.
  const Integer width = std::max(GetViewItemsArea().Width(), w);
  const Integer count = GetCells()->GetCount();
  Integer y = 0, i = 0;
  bool afterThumbnails = false;
  while (i < count) {
    if (IsThumbnail(i)) {
      const Integer rowTop = i == 0 ? y : y + gap;
      Integer x = 0;
      // Each outer pass has to place at least one cell or the loop would never end; the x == 0
      // test ensures this. A table row also ends the line, so the thumbnail after an expanded
      // group's rows starts at the left again.
      while (i < count && IsThumbnail(i) && (x == 0 || x + w <= width)) {
        TZDLTableViewAlbumThumbnailsContentCell* cell = GetCell(i++);
        cell->Left = int16_t(x);
        cell->Width = uint16_t(w);
        cell->Top = rowTop;
        cell->Height = h;
        x += w + gap;
      }
      y = rowTop + h;
      afterThumbnails = true;
    } else {
      TZDLTableViewAlbumThumbnailsContentCell* cell = GetCell(i++);
      // The gap is added once, before the first row after a line of thumbnails; the rows that
      // follow touch each other.
      if (afterThumbnails) y += gap;
      afterThumbnails = false;
      cell->Left = 0;
      // Zero marks the cell as a table row for GetBounds.
      cell->Width = 0;
      cell->Top = y;
      cell->Height = cell->MeasureHeight();
      y += cell->Height;
    }
  }
}

Integer TZDLTableViewAlbumThumbnailsContentViewInfo::GetScrollLineDownDelta() {
  // Limits one scroll step to the height of a thumbnail.
  return std::min(inherited::GetScrollLineDownDelta(), GetThumbnailViewInfo()->GetHeight());
}

Integer TZDLTableViewAlbumThumbnailsContentViewInfo::GetScrollLineUpDelta() {
  return std::min(inherited::GetScrollLineUpDelta(), GetThumbnailViewInfo()->GetHeight());
}

// A linear search by data pointer. It gives -1 for null and for objects without a cell, such as
// the rows of a collapsed group.
Integer TZDLTableViewAlbumThumbnailsContentViewInfo::IndexOf(TObject* Object) {
  if (!Object) return -1;
  for (Integer i = 0; i < GetCells()->GetCount(); ++i)
    if ((*GetCells())[i]->GetData() == Object) return i;
  return -1;
}

TPoint TZDLTableViewAlbumThumbnailsContentViewInfo::CalculateScrollToDelta(TObject* Object, Integer Mode,
                                                                           TZCLTreeListColumn* Column) {
  TPoint delta = inherited::CalculateScrollToDelta(Object, Mode, Column);
  const Integer index = IndexOf(Object);
  if (index < 0 || !IsThumbnail(index)) return delta;
  // A thumbnail scrolls sideways by the same rule as rows scroll down.
  const TRect cell = GetCell(index)->AbsoluteBounds();
  const TRect area = GetViewItemsArea();
  // In an area from 0 to 300, a cell from 250 to 350 scrolls by min(50, 250) = 50. In an area only
  // 80 wide, a cell from 20 to 120 scrolls by min(40, 20) = 20: the left edge lines up and is not
  // pushed out of view.
  if (cell.Left < area.Left)
    delta.X = cell.Left - area.Left;
  else if (cell.Right > area.Right)
    delta.X = std::min(cell.Right - area.Right, cell.Left - area.Left);
  else
    delta.X = 0;
  return delta;
}

// ---- keys -----------------------------------------------------------------------------------

bool TZDLTableViewAlbumThumbnailsContentViewInfo::ProcessKeyDown(Word Key, TShiftState Shift) {
  constexpr Word Left = 37, Up = 38, Right = 39, Down = 40;
  if (Key < Left || Key > Down) return false;
  TZCLTreeListSubClass* tree = GetTreeList();
  const Integer count = GetCells()->GetCount();
  if (!tree->FocusedObject) {
    // With no focus yet, the first cell takes it, but the key is still reported as not handled.
    if (count > 0) tree->SetFocusedObject(GetCell(0)->GetData(), true, true);
    return false;
  }
  auto* group = dynamic_cast<TZCLTreeListGroup*>(tree->FocusedObject);
  const Integer current = IndexOf(group);
  // Only a focused thumbnail is handled here. For a focused row the cast gives null, IndexOf
  // returns -1 and the key is reported as not handled.
  if (!group || current < 0) return false;
  // Up on an expanded group collapses it instead of moving the focus, and Alt+Down expands a
  // collapsed one.
  if ((Key == Up && group->GetExpanded()) || (Key == Down && Shift.Contains(ssAlt) && !group->GetExpanded())) {
    tree->ToggleExpanded(group);
    return true;
  }
  const Integer top = GetCell(current)->Top;
  if (Key == Left || Key == Right) {
    const Integer target = std::clamp(current + (Key == Left ? -1 : 1), 0, count - 1);
    // Cells of one line share the same Top, so this stops Left and Right at the line's ends. The
    // key counts as handled even when the focus stays.
    if (target != current && GetCell(target)->Top == top) tree->MoveFocus(GetCell(target)->GetData(), Shift);
    return true;
  }
  // Across to the next (or previous) row, then along it to the column of the focused thumbnail;
  // a shorter row ends at its last cell.
  const Integer step = Key == Down ? 1 : -1;
  // Columns have the same Left in every line, so an exact comparison finds the one below or above.
  // With three per line and index 1 focused, Down skips index 2, passes 3 at Left 0 and stops at 4
  // at Left 110. If the next line is a table row, that row is taken, whatever the column.
  const Integer left = GetCell(current)->Left;
  Integer i = current + step;
  while (i >= 0 && i < count && GetCell(i)->Top == top) i += step;
  TZDLTableViewAlbumThumbnailsContentCell* found = nullptr;
  if (i >= 0 && i < count) {
    const Integer rowTop = GetCell(i)->Top;
    for (; i >= 0 && i < count && GetCell(i)->Top == rowTop; i += step) {
      found = GetCell(i);
      if (found->Left == left) break;
    }
  }
  if (found) tree->MoveFocus(found->GetData(), Shift);
  return true;
}

// ---- rubber band ----------------------------------------------------------------------------

bool TZDLTableViewAlbumThumbnailsSelectionRectDragObject::DragStart() {
  // Kept relative to the content's origin, not the window, so the anchor stays on the same cell
  // when the view scrolls during the drag.
  StartPoint = GetMouseDownPoint() - Content->GetViewItemsOrigin();
  return true;
}

void TZDLTableViewAlbumThumbnailsSelectionRectDragObject::DragMove(const TPoint& P, Integer&, Integer&) {
  UpdateAutoScrollDirection(P, Content->GetViewItemsArea());
  const TPoint current = P - Content->GetViewItemsOrigin();
  const TRect band(std::min(StartPoint.X, current.X), std::min(StartPoint.Y, current.Y), std::max(StartPoint.X, current.X),
                   std::max(StartPoint.Y, current.Y));
  Content->SetSelectionRect(band);
  auto* tree = static_cast<TZCLTreeListSubClass*>(GetSubClass());
  TZCLTreeListLockedUpdate update(tree);
  // The selection is rebuilt on each move, so cells that the band no longer covers drop out.
  // Selections made before the drag are lost too. The lock above holds these many changes together
  // as one update.
  tree->SelectNone();
  for (Integer i = 0; i < Content->GetCells()->GetCount(); ++i) {
    TZDLTableViewAlbumThumbnailsContentCell* cell = Content->GetCell(i);
    const TRect r = cell->GetBounds();
    // Strict comparisons leave out cells that merely touch the band's edge. A band without width
    // still selects: at 50 it lies inside a cell from 0 to 100, as 0 < 50 and 50 < 100.
    if (r.Left < band.Right && band.Left < r.Right && r.Top < band.Bottom && band.Top < r.Bottom)
      tree->SelectObject(cell->GetData(), SelectModeSelect);
  }
}

// Only the band is removed, whether or not the drag was completed; the selection stays as the last
// move left it.
void TZDLTableViewAlbumThumbnailsSelectionRectDragObject::DragFinished(bool) { Content->SetSelectionRect(TRect()); }
