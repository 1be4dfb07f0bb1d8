/*
 * Calculates, draws and hit-tests the parts of a compound control in two ways. In the view-info
 * tree each box keeps its own bounds, and containers pass the work down to children they own. Long
 * lists instead keep a light cell per row and lend a shared cell view info to each row in turn.
 * Cells are placed in content coordinates, and the owner's origin is added for drawing and hit
 * tests. Both look only at the visible range, so UpdateVisibleBounds has to run after rows are
 * added, resized or scrolled.
 */
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ViewInfo.h"

#include <algorithm>

#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"

namespace {
// Pushes a clip rectangle and pops it when leaving the scope; Visible is false when nothing of
// the rectangle can be drawn (then nothing was pushed).
struct TClipScope {
  HDC DC;
  HRGN Saved = nullptr;
  bool Visible;
  TClipScope(TCanvas* Canvas, const TRect& R) : DC(Canvas->GetHandle()) { Visible = ClipRegionPush(DC, R, Saved); }
  ~TClipScope() {
    // Nothing was pushed when Visible is false, so a pop here would remove a clip that belongs to
    // the caller. Doing it in the destructor also restores the clip when drawing throws.
    if (Visible) ClipRegionPop(DC, Saved);
  }
};

// std::partition_point over [Begin, End), sought outward from Hint in doubling steps: a scroll
// moves the visible range by a few rows, so the search reads the cells beside the last answer
// instead of a bisection's probes spread over the whole list.
template <class It, class Pred>
It PartitionPointNear(It Begin, It End, It Hint, Pred P) {
  // P must hold for a prefix of the range and fail for the rest. Hint may be stale or equal End;
  // it is clamped, and End is not dereferenced. Example with 100 items, Hint 10 and answer 14: 10
  // passes, 12 passes, 15 fails, and the final search covers just 13 and 14.
  Hint = std::clamp(Hint, Begin, End);
  if (Hint != End && P(*Hint)) {
    It known = Hint + 1;  // everything before passes
    for (std::ptrdiff_t step = 1;; step *= 2) {
      // Checked before probe is formed, so the iterator cannot run past End; the short remainder
      // is searched directly.
      if (End - known <= step) return std::partition_point(known, End, P);
      const It probe = known + step;
      if (!P(*probe)) return std::partition_point(known, probe, P);
      known = probe + 1;
    }
  }
  It fails = Hint;  // it and everything after fail
  for (std::ptrdiff_t step = 1;; step *= 2) {
    if (fails - Begin <= step) return std::partition_point(Begin, fails, P);
    const It probe = fails - step;
    if (P(*probe)) return std::partition_point(probe + 1, fails, P);
    fails = probe;
  }
}
}  // namespace

// ---- view infos -----------------------------------------------------------------------------

void TZCLCompoundControlCustomViewInfo::Calculate(const TRect& R, TZCLCompoundControlChanges Changes) {
  // Stored first because DoCalculate takes only the flags and reads the rectangle from FBounds.
  FBounds = R;
  DoCalculate(Changes);
}

bool TZCLCompoundControlCustomViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  // A miss returns before anything is written, so a container can try the next child with the same
  // record.
  if (!FBounds.Contains(HitTest->HitPoint)) return false;
  DoCalculateHitTest(HitTest);
  return true;
}

void TZCLCompoundControlCustomViewInfo::Draw(TCanvas* Canvas) {
  if (IsRectVisible(Canvas, FBounds)) DoDraw(Canvas);
}

void TZCLCompoundControlCustomViewInfo::DrawTo(TCanvas* Canvas, Integer X, Integer Y) {
  const int saved = CanvasSaveDC(Canvas);
  try {
    // Shifts the canvas by the difference between the wanted and the own corner: bounds at (10,
    // 20) drawn to (0, 0) move it by (-10, -20). FBounds stays unchanged, so hit tests are not
    // affected.
    MoveWindowOrg(Canvas->GetHandle(), TPoint(X - FBounds.Left, Y - FBounds.Top));
    Draw(Canvas);
  } catch (...) {
    CanvasRestoreDC(Canvas, saved);
    throw;
  }
  CanvasRestoreDC(Canvas, saved);
}

void TZCLCompoundControlCustomViewInfo::Invalidate() { FSubClass->InvalidateRect(FBounds); }

TZCLCompoundControlContainerViewInfo::~TZCLCompoundControlContainerViewInfo() {
  for (auto* child : FChildren) Free(child);
}

Integer TZCLCompoundControlContainerViewInfo::AddCell(TZCLCompoundControlCustomViewInfo* ViewInfo) {
  // Takes ownership: the container frees the view info on a structure change or in its destructor.
  // The returned index is valid until then.
  FChildren.push_back(ViewInfo);
  return ChildCount() - 1;
}

void TZCLCompoundControlContainerViewInfo::RecreateSubCells() {
  // The list is emptied before the children are freed, so nothing that runs during their
  // destruction can reach a half-freed child through FChildren.
  auto children = std::move(FChildren);
  FChildren.clear();
  for (auto* child : children) Free(child);
}

void TZCLCompoundControlContainerViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  inherited::DoCalculate(Changes);
  // Old children go before CalculateSubCells runs, so the layout step never sizes a child that is
  // about to be freed.
  if (Changes & ChangeStruct) RecreateSubCells();
  CalculateSubCells(Changes);
}

void TZCLCompoundControlContainerViewInfo::DoCalculateHitTest(TZCLHitTestInfo* HitTest) {
  // Makes the container itself the hit object first; it remains so when no child contains the
  // point.
  inherited::DoCalculateHitTest(HitTest);
  // Children drawn later win.
  for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it)
    if ((*it)->CalculateHitTest(HitTest)) break;
}

void TZCLCompoundControlContainerViewInfo::DrawContent(TCanvas* Canvas) {
  for (auto* child : FChildren) child->Draw(Canvas);
}

void TZCLCompoundControlContainerViewInfo::DoDraw(TCanvas* Canvas) {
  TClipScope clip(Canvas, FBounds);
  if (clip.Visible) DrawContent(Canvas);
}

// ---- cell view infos ------------------------------------------------------------------------

void TZCLCompoundControlBaseContentCellViewInfo::Calculate(Integer AWidth, Integer AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
}

void TZCLCompoundControlBaseContentCellViewInfo::Initialize(TObject* AData, Integer AHeight) {
  // The height is set before the virtual Initialize(AData) runs, so an override can already use it
  // to lay out the row.
  FHeight = AHeight;
  Initialize(AData);
}

void TZCLCompoundControlBaseContentCellViewInfo::CalculateHitTest(TObject* AData, const TRect& Bounds,
                                                                   TZCLHitTestInfo* HitTest) {
  // The view info may still hold another row's data, so it is loaded with this row before testing.
  // For bounds starting at (10, 100), a hit at (30, 115) is passed on as (20, 15).
  Initialize(AData, Bounds.Height());
  HitTest->HitObject = AData;
  HitTest->SetHitObjectData(u"ViewInfo", this);
  DoCalculateHitTest(TPoint(HitTest->HitPoint.X - Bounds.Left, HitTest->HitPoint.Y - Bounds.Top), Bounds, HitTest);
}

void TZCLCompoundControlBaseContentCellViewInfo::Draw(TCanvas* Canvas, TObject* AData, const TRect& Bounds) {
  const TPoint saved = MoveWindowOrg(Canvas->GetHandle(), Bounds.TopLeft());
  try {
    Initialize(AData, Bounds.Height());
    DoDraw(Canvas);
    // Drawn after DoDraw so that the frame lies on top of the content, and inside the try block
    // because its rectangle is relative to the cell's corner.
    if (HasFocusRect()) {
      TRect r;
      GetFocusRect(r);
      DrawDottedFrame(Canvas, r, GetFocusRectColor());
    }
  } catch (...) {
    RestoreWindowOrg(Canvas->GetHandle(), saved);
    throw;
  }
  RestoreWindowOrg(Canvas->GetHandle(), saved);
}

TObject* CheckBoxSubPart() {
  // Only the address matters. A function-local static is created on first use and keeps that
  // address until the program ends.
  static TObject marker;
  return &marker;
}

void TZCLCompoundControlBaseCheckableContentCellViewInfo::DoCalculateHitTest(const TPoint& P, const TRect&,
                                                                              TZCLHitTestInfo* HitTest) {
  // The check box is tested first and wins where the two rectangles overlap. A disabled one does
  // not claim the point, which may then still hit the expand button.
  if (CheckBoxRect.Contains(P) && IsCheckBoxEnabled()) {
    HitTest->Cursor = crHandPoint;
    HitTest->SetHitObjectFlag(HitFlagCheckBox, true);
    HitTest->SetHitObjectData(u"SubPart", CheckBoxSubPart());
  } else if (ExpandButtonVisible && ExpandButtonRect.Contains(P)) {
    HitTest->Cursor = crHandPoint;
    HitTest->SetHitObjectFlag(HitFlagExpandButton, true);
  }
}

// ---- cells ----------------------------------------------------------------------------------

TRect TZCLCompoundControlBaseContentCell::GetBounds() const {
  return TRect(0, Top, FViewInfo->GetOwner()->GetContentWidth(), Top + Height);
}

TRect TZCLCompoundControlBaseContentCell::AbsoluteBounds() const {
  TRect r = GetBounds();
  // Turns content into client coordinates: with Top 40, Height 20 and an origin Y of -30, the row
  // covers 10 to 30 in the client area.
  const TPoint origin = FViewInfo->GetOwner()->GetViewItemsOrigin();
  r.Offset(origin.X, origin.Y);
  return r;
}

void TZCLCompoundControlBaseContentCell::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  FViewInfo->CalculateHitTest(FData, AbsoluteBounds(), HitTest);
}

void TZCLCompoundControlBaseContentCell::Draw(TCanvas* Canvas) { FViewInfo->Draw(Canvas, FData, AbsoluteBounds()); }

Integer TZCLCompoundControlBaseContentCell::MeasureHeight() {
  // Loads the row first because the view info is shared. The result is only returned; the caller
  // has to store it in Height.
  FViewInfo->Initialize(FData);
  return FViewInfo->MeasureHeight();
}

// ---- cell list ------------------------------------------------------------------------------

TZCLCompoundControlContentCellList::TZCLCompoundControlContentCellList(IZCLCompoundControlSubClassContent* AOwner,
                                                                       TCellFactory AFactory)
    : FOwner(AOwner), FFactory(AFactory) {}

TZCLCompoundControlContentCellList::~TZCLCompoundControlContentCellList() {
  for (auto* cell : FItems) Free(cell);
  for (auto* cell : FSpare) Free(cell);
}

TZCLCompoundControlBaseContentCell* TZCLCompoundControlContentCellList::Add(
    TObject* Data, TZCLCompoundControlBaseContentCellViewInfo* ViewInfo) {
  TZCLCompoundControlBaseContentCell* cell;
  // Only plain cells are reused. A factory may make cells of another class with fields this code
  // cannot reset, so those are made anew.
  if (!FFactory && !FSpare.empty()) {
    cell = FSpare.back();
    FSpare.pop_back();
    cell->FData = Data;
    cell->FViewInfo = ViewInfo;
    // A reused cell still has its old position, and must look like a new one until layout fills it
    // in.
    cell->Top = cell->Height = 0;
  } else {
    cell = FFactory ? FFactory(Data, ViewInfo) : new TZCLCompoundControlBaseContentCell(Data, ViewInfo);
  }
  FItems.push_back(cell);
  return cell;
}

void TZCLCompoundControlContentCellList::Clear() {
  auto items = std::move(FItems);
  FItems.clear();
  if (FFactory) {
    for (auto* cell : items) Free(cell);
  } else {
    // Kept for the next build; reversed so that it takes them in their old order.
    FSpare.insert(FSpare.end(), items.rbegin(), items.rend());
  }
  // On an empty list this gives FirstVisible 0 and LastVisible -1, so nothing is drawn or hit
  // until the range is updated after the next build. The owner must be able to answer its area and
  // origin here.
  UpdateVisibleBounds();
}

bool TZCLCompoundControlContentCellList::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  // The extra test against GetCount guards against a visible range that is older than the current
  // items.
  for (Integer i = FirstVisible; i <= LastVisible && i < GetCount(); ++i) {
    TZCLCompoundControlBaseContentCell* cell = FItems[size_t(i)];
    if (cell->AbsoluteBounds().Contains(HitTest->HitPoint)) {
      cell->CalculateHitTest(HitTest);
      return true;
    }
  }
  return false;
}

void TZCLCompoundControlContentCellList::Draw(TCanvas* Canvas) {
  TClipScope clip(Canvas, GetClipRect());
  if (!clip.Visible) return;
  for (Integer i = FirstVisible; i <= LastVisible && i < GetCount(); ++i) FItems[size_t(i)]->Draw(Canvas);
}

bool TZCLCompoundControlContentCellList::Find(TObject* Data, TZCLCompoundControlBaseContentCell*& Cell) const {
  // Rows may carry no data, so a null search would otherwise match the first of them. Cell is left
  // untouched when nothing is found.
  if (!Data) return false;
  for (auto* cell : FItems)
    if (cell->GetData() == Data) {
      Cell = cell;
      return true;
    }
  return false;
}

bool TZCLCompoundControlContentCellList::FindFirstVisible(Integer StartIndex, Integer Direction, TClass DataClass,
                                                          TZCLCompoundControlBaseContentCell*& Cell) const {
  // Direction is the step, 1 for downward and -1 for upward. A start outside the visible range
  // finds nothing.
  for (Integer i = StartIndex; i != -1 && i >= FirstVisible && i <= LastVisible && i < GetCount(); i += Direction) {
    TObject* data = FItems[size_t(i)]->GetData();
    if (data && data->InheritsFrom(DataClass)) {
      Cell = FItems[size_t(i)];
      return true;
    }
  }
  return false;
}

bool TZCLCompoundControlContentCellList::GetCell(Integer Index, TZCLCompoundControlBaseContentCell*& Cell) const {
  if (Index < 0 || Index >= GetCount()) return false;
  Cell = FItems[size_t(Index)];
  return true;
}

Integer TZCLCompoundControlContentCellList::GetContentSize() const {
  if (FItems.empty()) return 0;
  // Both ends include the same origin, which cancels out, so the size does not depend on
  // scrolling. Rows from Top 0 to a last row at Top 80 with Height 20 give 100.
  return FItems.back()->AbsoluteBounds().Bottom - FItems.front()->AbsoluteBounds().Top;
}

void TZCLCompoundControlContentCellList::UpdateVisibleBounds() {
  TRect window = FOwner->GetViewItemsArea();
  // Moves the client area into content coordinates: an area of 0 to 40 with origin Y -30 becomes
  // 30 to 70. With rows 20 high, row 0 ends at 20 and is skipped, row 1 ends at 40 and is first,
  // and row 3 starts at 60 and is last.
  window.Offset(0, -FOwner->GetViewItemsOrigin().Y);
  // The cells are stacked top to bottom, so both ends are found by searching out from the last
  // ones: scrolling a long list costs no more than a short one.
  const Integer count = GetCount();
  const auto begin = FItems.begin();
  const auto first = PartitionPointNear(begin, FItems.end(), begin + std::clamp(FirstVisible, 0, count),
                                        [&](const TZCLCompoundControlBaseContentCell* C) {
                                          return C->Top + C->Height <= window.Top;
                                        });
  FirstVisible = Integer(first - begin);
  const auto last = PartitionPointNear(first, FItems.end(), begin + std::clamp(LastVisible + 1, FirstVisible, count),
                                       [&](const TZCLCompoundControlBaseContentCell* C) { return C->Top < window.Bottom; });
  // The search yields the row after the last visible one, hence the -1. When the view lies below
  // all rows, first is count and last becomes count - 1, an empty range.
  LastVisible = last > first ? Integer(last - FItems.begin()) - 1 : count - 1;
}
