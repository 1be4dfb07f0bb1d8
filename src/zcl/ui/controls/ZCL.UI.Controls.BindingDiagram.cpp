/*
 * Lays out, draws and handles the mouse for a diagram of object cards whose pins are joined by
 * routed links. A model change reaches DataChanged, becomes change flags, and a structural one
 * makes the root view info rebuild its view infos from the model. Layout then places the cards,
 * routes links around them and measures the content; hit testing, painting and dragging read the
 * rectangles and paths this leaves behind. Cards must be placed before links are routed, because
 * the router builds its grid from card bounds. View infos hold raw pointers into the model and are
 * discarded on each rebuild, while selection and the edited link are kept as model pointers.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingCards.h"

namespace {

// Compound-control change flags of the model's kinds.
TZCLCompoundControlChanges ChangesOf(TZCLPersistentChanges Kinds) {
  // Structure asks for a rebuild of the view infos plus a new layout, position asks only for the
  // layout, and content maps to its own flag. The kinds are tested one by one, so a combined
  // change yields the union of their flags.
  TZCLCompoundControlChanges flags = 0;
  if (Kinds & DiagramChangeStructure) flags |= ChangeStruct | ChangeSize;
  if (Kinds & DiagramChangePosition) flags |= ChangeSize;
  if (Kinds & DiagramChangeContent) flags |= ChangeContent;
  return flags;
}

// Rounds up to a multiple of ten: 11 gives 20 and 20 stays 20. Integer division truncates, so the
// negative branch cuts toward zero, which is also upward: -15 gives -10.
Integer SnapUp10(Integer V) { return V >= 0 ? (V + 9) / 10 * 10 : -((-V) / 10 * 10); }

// One-pixel-high strip through the middle row of a connector. For a connector of height 9 at top 0
// it covers row 4, the same row InputPoint and OutputPoint compute, so a routed path meets the pin
// without a step. An empty rectangle stays empty, which AddObject relies on to skip missing
// connectors.
TRect CentreStrip(const TRect& C) {
  if (C.IsEmpty()) return TRect();
  const Integer top = C.Top + (C.Height() - 1) / 2;
  return TRect(C.Left, top, C.Right, top + 1);
}

// The widest line gives the width and the line count gives the height. An empty text still counts
// as one line, and a trailing line feed adds one more empty line.
TSize MultiLineExtent(TCanvas* Canvas, const String& Text) {
  TSize size{0, 0};
  size_t start = 0;
  const Integer lineHeight = Canvas->TextHeight(u"Qq");
  while (true) {
    size_t end = Text.find(u'\n', start);
    String line = Text.substr(start, end == String::npos ? String::npos : end - start);
    // The split is at line feeds only, so the carriage return of a CR LF pair is cut here to keep
    // it out of the measured width.
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    size.cx = std::max(size.cx, Canvas->TextWidth(line));
    size.cy += lineHeight;
    if (end == String::npos) break;
    start = end + 1;
  }
  return size;
}

// Position of a coordinate in a sorted list, found by binary search. The value must have been put
// there by Insert; a missing one raises an exception instead of giving a neighbouring index.
Integer IndexOf(const std::vector<Integer>& Index, Integer Value) {
  auto it = std::lower_bound(Index.begin(), Index.end(), Value);
  if (it == Index.end() || *it != Value) throw EInvalidArgument(u"Specified rect was not indexed");
  return Integer(it - Index.begin());
}

// Keeps the list sorted and free of duplicates, which IndexOf needs. Every insertion in the middle
// shifts the later indexes, so indexes may only be taken once all coordinates are in.
void Insert(std::vector<Integer>& Index, Integer Value) {
  auto it = std::lower_bound(Index.begin(), Index.end(), Value);
  if (it == Index.end() || *it != Value) Index.insert(it, Value);
}

}  // namespace

// ---- options and style ------------------------------------------------------------------------

void TZCLBindingDiagramCustomOptions::DoChanged(TZCLPersistentChanges Changes) {
  // Options without an owner have nothing to refresh. Structure and position kinds alter the
  // layout and need a full refresh; other kinds get by with a repaint.
  if (!FOwner) return;
  if (Changes & (DiagramChangeStructure | DiagramChangePosition))
    FOwner->FullRefresh();
  else
    FOwner->Invalidate();
}

// Copies the switches straight into the fields, so this method itself sends no change notice. A
// source of another class goes to the inherited method.
void TZCLBindingDiagramOptionsBehavior::DoAssign(TPersistent* Source) {
  if (auto* o = dynamic_cast<TZCLBindingDiagramOptionsBehavior*>(Source)) {
    AllowCreateLinks = o->AllowCreateLinks;
    AllowDeleteLinks = o->AllowDeleteLinks;
    AllowDeleteObjects = o->AllowDeleteObjects;
    AllowEditLinks = o->AllowEditLinks;
    AllowMoveObjects = o->AllowMoveObjects;
    return;
  }
  inherited::DoAssign(Source);
}

void TZCLBindingDiagramOptionsBehavior::DeclareProperties(TClassDeclaration<TZCLBindingDiagramOptionsBehavior>& D) {
  using C = TZCLBindingDiagramOptionsBehavior;
  D.Property(u"AllowCreateLinks", &C::AllowCreateLinks, &C::AllowCreateLinks).Default(true);
  D.Property(u"AllowDeleteLinks", &C::AllowDeleteLinks, &C::AllowDeleteLinks).Default(true);
  D.Property(u"AllowDeleteObjects", &C::AllowDeleteObjects, &C::AllowDeleteObjects).Default(true);
  D.Property(u"AllowEditLinks", &C::AllowEditLinks, &C::AllowEditLinks).Default(true);
  D.Property(u"AllowMoveObjects", &C::AllowMoveObjects, &C::AllowMoveObjects).Default(true);
}

// Negative widths are stored as 0, which means automatic: PlaceObjects then keeps the natural
// width of each card.
void TZCLBindingDiagramOptionsView::SetCardWidth(Integer Value) {
  SetIntegerField(FCardWidth, std::max(0, Value), DiagramChangeStructure);
}
// 0 means automatic here too: Rebuild then derives the row height from the font. The pixel value
// is computed only in Rebuild, so a change has to count as structural.
void TZCLBindingDiagramOptionsView::SetRowHeight(Integer Value) {
  SetIntegerField(FRowHeight, std::max(0, Value), DiagramChangeStructure);
}
// The caption size is cached in each object view info, so hiding or showing captions needs new
// view infos and not just a new layout.
void TZCLBindingDiagramOptionsView::SetShowCaption(bool Value) {
  SetBooleanField(FShowCaption, Value, DiagramChangeStructure | DiagramChangePosition);
}

// Goes through the setters, so the clamping and the change notices apply to assigned values as
// well.
void TZCLBindingDiagramOptionsView::DoAssign(TPersistent* Source) {
  if (auto* o = dynamic_cast<TZCLBindingDiagramOptionsView*>(Source)) {
    SetRowHeight(o->FRowHeight);
    SetCardWidth(o->FCardWidth);
    SetShowCaption(o->FShowCaption);
    return;
  }
  inherited::DoAssign(Source);
}

void TZCLBindingDiagramOptionsView::DeclareProperties(TClassDeclaration<TZCLBindingDiagramOptionsView>& D) {
  using C = TZCLBindingDiagramOptionsView;
  D.Property(u"CardWidth", &C::GetCardWidth, &C::SetCardWidth).Default(0);
  D.Property(u"RowHeight", &C::GetRowHeight, &C::SetRowHeight).Default(0);
  D.Property(u"ShowCaption", &C::GetShowCaption, &C::SetShowCaption).Default(true);
}

void TZCLStyleBindingDiagram::InitializeResources() {
  inherited::InitializeResources();
  InitializeCardColors(u"Diagram");
}

// Fills the whole rectangle with the border colour and then all but the outermost pixel with the
// content colour, leaving a one-pixel ring. It serves both cards and the small connector squares.
void TZCLStyleBindingDiagram::DrawObjectFrame(TCanvas* Canvas, const TRect& R) {
  FillRectAlpha(Canvas, R, GetColorObjectBorder()->GetValue());
  TRect inner = R;
  inner.Inflate(-1, -1);
  FillRectAlpha(Canvas, inner, GetColorObjectContent()->GetValue());
}

// ---- view infos -------------------------------------------------------------------------------

void TZCLBindingDiagramObjectPinViewInfo::Calculate(const TRect& R, Integer Scale4, Integer Scale2) {
  Bounds = R;
  const Integer b = Scale4;
  auto square = [&](Integer Left, Integer Right) {
    const Integer w = Right - Left;
    const Integer top = R.Top + (R.Height() - w) / 2;
    return TRect(Left, top, Right, top + w);
  };
  const TZCLBindingDiagramPinMode mode = Pin->GetMode();
  // A side the pin does not offer gets an empty rectangle, and hit testing, drawing and grid
  // building all take emptiness as "no such connector".
  InputConnector = mode.Contains(pmInput) ? square(R.Left - b - 2, R.Left + b - 1) : TRect();
  OutputConnector = mode.Contains(pmOutput) ? square(R.Right - b + 1, R.Right + b + 2) : TRect();
  CaptionRect = R;
  CaptionRect.Left += Scale4 + Scale2;
  CaptionRect.Right -= Scale4 + Scale2;
}

TRect TZCLBindingDiagramObjectPinViewInfo::InputConnectorCentre() const { return CentreStrip(InputConnector); }
TRect TZCLBindingDiagramObjectPinViewInfo::OutputConnectorCentre() const { return CentreStrip(OutputConnector); }
// The leftmost pixel column of the connector, at mid height. OutputPoint mirrors it with Right -
// 1, since the right edge is exclusive.
TPoint TZCLBindingDiagramObjectPinViewInfo::InputPoint() const {
  return TPoint(InputConnector.Left, (InputConnector.Top + InputConnector.Bottom) / 2);
}
TPoint TZCLBindingDiagramObjectPinViewInfo::OutputPoint() const {
  return TPoint(OutputConnector.Right - 1, (OutputConnector.Top + OutputConnector.Bottom) / 2);
}

// Builds one pin view info per model pin, in model order, and owns them. The links of the pins are
// filled in later by Rebuild.
TZCLBindingDiagramObjectViewInfo::TZCLBindingDiagramObjectViewInfo(TZCLBindingDiagramObject* AObject,
                                                                   TZCLBindingDiagramSubClassViewInfo* ARoot)
    : Object(AObject), Root(ARoot) {
  for (Integer i = 0; i < Object->PinCount(); ++i)
    Pins.push_back(new TZCLBindingDiagramObjectPinViewInfo(Object->GetPin(i), this));
}

TZCLBindingDiagramObjectViewInfo::~TZCLBindingDiagramObjectViewInfo() {
  for (auto* pin : Pins) delete pin;
}

// Smallest card size that shows the caption and every pin caption in full. It must run before
// Calculate, which reads the CaptionSize left behind here.
TSize TZCLBindingDiagramObjectViewInfo::NaturalSize(TCanvas* Canvas) {
  TZCLBindingDiagramSubClass* sub = Root->Owner();
  const Integer s2 = sub->ScaleValue(2), s4 = sub->ScaleValue(4);
  const Integer rowHeight = Root->GetRowHeightPx();
  // The caption is measured once per view info; later layouts, such as those during a drag, reuse
  // the size until Rebuild creates a new view info.
  if (!CaptionSizeKnown) {
    CaptionSize = TSize(0, 0);
    if (sub->GetOptionsView()->GetShowCaption()) {
      Canvas->GetFont()->Assign(sub->GetFont());
      Canvas->GetFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
      CaptionSize = MultiLineExtent(Canvas, Object->GetCaption());
      CaptionSize.cx += 2 * s2;
      CaptionSize.cy += 2 * s2;
      // Leaves room beside the caption for the remove button and makes the caption at least one
      // row high.
      if (Object->Removable && sub->GetOptionsBehavior()->AllowDeleteObjects) {
        CaptionSize.cx += rowHeight;
        CaptionSize.cy = std::max(CaptionSize.cy, rowHeight);
      }
    }
    CaptionSizeKnown = true;
  }
  // The caption pass may have left the bold font selected, so the normal font is set again before
  // pins are measured.
  Canvas->GetFont()->Assign(sub->GetFont());
  Integer pinWidth = 0;
  for (auto* pin : Pins) pinWidth = std::max(pinWidth, Canvas->TextWidth(pin->Pin->GetCaption()) + 2 * s2);
  // The 4 * s4 + 4 covers two side margins of s4, the 2-pixel content inset on both sides and the
  // s4 that a pin caption gives up at either end. With s2 = 2, s4 = 4 and an 80-pixel pin text the
  // card is 84 + 20 = 104 wide: frame 96, content 92, and the caption rectangle after its insets
  // is again 80.
  return TSize(std::max(CaptionSize.cx, pinWidth) + 4 * s4 + 4, CaptionSize.cy + Integer(Pins.size()) * rowHeight + 4);
}

// Splits the card from the outside in: Bounds includes the side margins where connectors stick
// out, Frame is the visible box, Content lies 2 pixels inside it. The caption takes the top and
// the pins share the rest.
void TZCLBindingDiagramObjectViewInfo::Calculate(const TRect& R) {
  TZCLBindingDiagramSubClass* sub = Root->Owner();
  const Integer s2 = sub->ScaleValue(2), s4 = sub->ScaleValue(4);
  Bounds = R;
  Frame = TRect(R.Left + s4, R.Top, R.Right - s4, R.Bottom);
  Content = Frame;
  Content.Inflate(-2, -2);
  CaptionRect = TRect(Content.Left, Content.Top, Content.Right, Content.Top + CaptionSize.cy);
  // An empty RemoveButton is how drawing and hit testing learn that the object cannot be removed
  // here, so it is cleared before the conditions are tested. Without a caption there is no place
  // for it.
  RemoveButton = TRect();
  if (Object->Removable && sub->GetOptionsBehavior()->AllowDeleteObjects && sub->GetOptionsView()->GetShowCaption()) {
    const Integer side = CaptionRect.Height();
    const Integer h = Root->GetRowHeightPx();
    const Integer top = CaptionRect.Top + (side - h) / 2;
    RemoveButton = TRect(CaptionRect.Right - side, top, CaptionRect.Right, top + h);
    RemoveButton.Inflate(-3 * s2, -3 * s2);
  }
  const Integer n = Integer(Pins.size());
  // Leaving early also avoids a division by zero in the step below.
  if (n == 0) return;
  const Integer top = CaptionRect.Bottom;
  const Integer step = (Content.Bottom - top) / n;
  for (Integer i = 0; i < n; ++i) {
    const Integer y = top + i * step;
    // The last pin reaches down to the content edge and takes the remainder of the division: 50
    // pixels for 3 pins give rows of 16, 16 and 18.
    Pins[size_t(i)]->Calculate(TRect(Content.Left, y, Content.Right, i == n - 1 ? Content.Bottom : y + step), s4, s2);
  }
}

// Expects a freshly routed path, which runs from the target pin at index 0 to the source pin at
// the last index. It shortens the path in place for each arrow, so calling it twice on one path
// would shorten the line twice. RouteLinks calls it right after Route.
void TZCLBindingDiagramLinkViewInfo::CalculateArrowsAndBounds(Integer Scale3, Integer Scale6) {
  const Integer a = Scale3;
  HasSourceArrow = HasTargetArrow = false;
  if (Path.GetCount() == 0) {
    Bounds = TRect();
    return;
  }
  // Bit 2 puts an arrow at the source end, bit 1 at the target end. With a = 3 and a last point of
  // (205, 50) the two-pixel tip is at x = 205, rows 49 and 50, and the base at x = 208, rows 47 to
  // 52. The line end then moves to 208 so that it stops at the base and does not run under the
  // tip.
  if (Link->GetArrows() & 2) {
    TPoint L = Path[Path.GetCount() - 1];
    SourceArrow[0] = TPoint(L.X, L.Y);
    SourceArrow[1] = TPoint(L.X, L.Y - 1);
    SourceArrow[2] = TPoint(L.X + a, L.Y + a - 1);
    SourceArrow[3] = TPoint(L.X + a, L.Y - a);
    L.X += a;
    Path.SetItem(Path.GetCount() - 1, L);
    HasSourceArrow = true;
  }
  if (Link->GetArrows() & 1) {
    TPoint F = Path[0];
    TargetArrow[0] = TPoint(F.X, F.Y);
    TargetArrow[1] = TPoint(F.X, F.Y - 1);
    TargetArrow[2] = TPoint(F.X - a, F.Y + a - 1);
    TargetArrow[3] = TPoint(F.X - a, F.Y - a);
    F.X -= a;
    Path.SetItem(0, F);
    HasTargetArrow = true;
  }
  // Starts from an inverted rectangle so that the first point sets all four edges.
  TRect b(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (Integer i = 0; i < Path.GetCount(); ++i) {
    const TPoint& p = Path[i];
    b = TRect(std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X), std::max(b.Bottom, p.Y));
  }
  // The margin equals the tolerance used around a segment in hit testing, so the quick Bounds test
  // does not reject a point that a segment would accept. It also covers the arrows.
  b.Inflate(Scale6, Scale6);
  Bounds = b;
}

// ---- routing ----------------------------------------------------------------------------------

void TZCLBindingDiagramComplexPathBuilder::AddRect(const TRect& R) {
  Insert(FX, R.Left);
  Insert(FX, R.Right);
  Insert(FY, R.Top);
  Insert(FY, R.Bottom);
}

// Adds the grid lines on which links may run: the card edges, a lane at FMargin around the frame,
// and the connector rows. Without the grown rectangle there would be no free lane beside a lone
// card.
void TZCLBindingDiagramComplexPathBuilder::AddObject(TZCLBindingDiagramObjectViewInfo* Object) {
  AddRect(Object->Bounds);
  TRect grown = Object->Frame;
  grown.Inflate(FMargin, FMargin);
  AddRect(grown);
  for (auto* pin : Object->Pins) {
    if (!pin->InputConnector.IsEmpty()) AddRect(pin->InputConnectorCentre());
    if (!pin->OutputConnector.IsEmpty()) AddRect(pin->OutputConnectorCentre());
  }
}

// Turns pixel edges into grid indexes. Each edge must have been added with AddRect before,
// otherwise IndexOf throws.
TRect TZCLBindingDiagramComplexPathBuilder::IndexRect(const TRect& R) const {
  return TRect(IndexOf(FX, R.Left), IndexOf(FY, R.Top), IndexOf(FX, R.Right), IndexOf(FY, R.Bottom));
}

// One cell for each crossing of a vertical and a horizontal line, stored row by row. A cell is 0
// when free, -1 when blocked and positive when the wave has reached it. It must follow the last
// AddRect, because new lines change both the width and the indexes.
void TZCLBindingDiagramComplexPathBuilder::SizeGrid() { FGrid.assign(FX.size() * FY.size(), 0); }

// Blocks the crossings inside the rectangle and on its edges, right and bottom included, so links
// cannot run along a card's border.
void TZCLBindingDiagramComplexPathBuilder::MarkObstacle(const TRect& R) {
  const TRect i = IndexRect(R);
  for (Integer r = i.Top; r <= i.Bottom; ++r)
    for (Integer c = i.Left; c <= i.Right; ++c) FGrid[size_t(r) * FX.size() + size_t(c)] = -1;
}

// Claims a cell for the wave. It returns false outside the grid, on an obstacle and on a cell
// already reached, which is why a cell keeps the smallest step number.
bool TZCLBindingDiagramComplexPathBuilder::Mark(Integer C, Integer R, Integer V) {
  if (C < 0 || R < 0 || C >= Integer(FX.size()) || R >= Integer(FY.size())) return false;
  Integer& cell = FGrid[size_t(R) * FX.size() + size_t(C)];
  if (cell != 0) return false;
  cell = V;
  return true;
}

void TZCLBindingDiagramComplexPathBuilder::ResetWave() {
  for (Integer& cell : FGrid)
    if (cell != -1) cell = 0;
}

// Merges straight runs: after (0,0), (5,0), (5,5) the point (5,9) replaces (5,5) and adds no
// corner. Merging starts with the third stored point, so the first two points of a path stay as
// they were added.
void TZCLBindingDiagramComplexPathBuilder::AppendPoint(TZCLListOf<TPoint>& Path, const TPoint& P) {
  const Integer n = Path.GetCount();
  if (n >= 3) {
    const TPoint& a = Path[n - 2];
    const TPoint& b = Path[n - 1];
    if ((a.X == b.X && P.X == b.X) || (a.Y == b.Y && P.Y == b.Y)) {
      Path.SetItem(n - 1, P);
      return;
    }
  }
  Path.Add(P);
}

// Builds one grid for all cards, shared by the links of the pass. The order is fixed: all lines
// first, then the cells, then the obstacles, which need final indexes.
void TZCLBindingDiagramComplexPathBuilder::Prepare(const std::vector<TZCLBindingDiagramObjectViewInfo*>& Objects,
                                                   Integer Margin) {
  FMargin = Margin;
  FX.clear();
  FY.clear();
  FX.reserve(Objects.size() * 8);
  FY.reserve(Objects.size() * 8);
  for (auto* object : Objects) AddObject(object);
  SizeGrid();
  for (auto* object : Objects) MarkObstacle(object->Bounds);
}

// Finds a path by flooding the grid from the source and walking back from the target along falling
// step numbers. The result has the fewest grid steps, not necessarily the fewest pixels. The
// source pin must have an output connector and the target pin an input connector, because only
// existing connectors were put in the grid.
void TZCLBindingDiagramComplexPathBuilder::Route(TZCLListOf<TPoint>& Path, TZCLBindingDiagramObjectPinViewInfo* Source,
                                                 TZCLBindingDiagramObjectPinViewInfo* Target) {
  const TRect s = IndexRect(Source->OutputConnectorCentre());
  const TRect t = IndexRect(Target->InputConnectorCentre());
  const Integer cols = Integer(FX.size()), rows = Integer(FY.size());
  // The wave starts on the connector's right edge, which is also the card's blocked right edge,
  // and aims for the grid line just left of the target connector. If that connector lies on the
  // first grid line the target column is -1, hence the targetInside checks.
  const TPoint start(s.Right, s.Top), target(t.Left - 1, t.Top);
  const TPoint tp = Target->InputPoint(), sp = Source->OutputPoint();
  Path.Clear();
  auto at = [&](Integer C, Integer R) -> Integer& { return FGrid[size_t(R) * FX.size() + size_t(C)]; };
  auto inside = [&](Integer C, Integer R) { return C >= 0 && R >= 0 && C < cols && R < rows; };
  // The two end cells get their values back after the wave, so that obstacles under them stay
  // obstacles for the later links of the pass.
  const bool targetInside = inside(target.X, target.Y);
  const Integer savedStart = at(start.X, start.Y);
  const Integer savedTarget = targetInside ? at(target.X, target.Y) : 0;
  // The start cell normally lies on its own card's obstacle, so it is opened by hand with step
  // number 1. The target cell is opened too, as another card may cover it. When both are the same
  // cell, the 0 written second wins and no wave forms.
  at(start.X, start.Y) = 1;
  if (targetInside) at(target.X, target.Y) = 0;
  // The wave spreads one ring per step from the cells the last step reached (each cell is
  // reached once); the cells it marked are kept to be cleared afterwards.
  const size_t width = FX.size();
  FWave.clear();
  FWave.push_back(size_t(start.Y) * width + size_t(start.X));
  for (size_t first = 0, i = 1;; ++i) {
    const size_t last = FWave.size();
    // Only the ring added by the previous step is expanded. Cells holding i hand i + 1 to their
    // free neighbours, so the numbers grow by one per grid step from the source.
    for (size_t k = first; k < last; ++k) {
      if (FGrid[FWave[k]] != Integer(i)) continue;  // the start cell when it is the target too
      const Integer c = Integer(FWave[k] % width), r = Integer(FWave[k] / width);
      const TPoint next[] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
      for (const TPoint& n : next)
        if (Mark(n.X, n.Y, Integer(i) + 1)) FWave.push_back(size_t(n.Y) * width + size_t(n.X));
    }
    first = last;
    // Stops when a step has added nothing, meaning the target cannot be reached, or as soon as the
    // target carries a number.
    if (FWave.size() == last || (targetInside && at(target.X, target.Y) > 0)) break;
  }
  AppendPoint(Path, tp);
  bool traced = false;
  if (targetInside && at(target.X, target.Y) > 0) {
    TPoint cell = target;
    Integer v = at(target.X, target.Y);
    while (true) {
      AppendPoint(Path, TPoint(FX[size_t(cell.X)], FY[size_t(cell.Y)]));
      if (v == 1) {
        traced = true;
        break;
      }
      // Steps to a neighbour whose number is one lower until 1, the start, is reached. Where
      // several qualify the order left, right, up, down decides, so equal layouts give equal
      // routes.
      const TPoint next[] = {{cell.X - 1, cell.Y}, {cell.X + 1, cell.Y}, {cell.X, cell.Y - 1}, {cell.X, cell.Y + 1}};
      bool found = false;
      for (const TPoint& n : next)
        if (inside(n.X, n.Y) && at(n.X, n.Y) == v - 1) {
          cell = n;
          --v;
          found = true;
          break;
        }
      if (!found) break;
    }
  }
  // Fallback when no way was found: across to the middle, up or down, and across again, ignoring
  // cards. With the target at x = 300 and the source at 200 the vertical part runs at x = 250.
  if (!traced) {
    const Integer mx = (tp.X + sp.X) / 2;
    AppendPoint(Path, TPoint(mx, tp.Y));
    AppendPoint(Path, TPoint(mx, sp.Y));
  }
  AppendPoint(Path, sp);
  // The start cell is in FWave as well, so the cells are cleared first and the saved values put
  // back afterwards; the other way round the start would lose its obstacle mark.
  for (size_t cell : FWave) FGrid[cell] = 0;
  at(start.X, start.Y) = savedStart;
  if (targetInside) at(target.X, target.Y) = savedTarget;
}

// Only the margin is kept, because the grid is built anew for each link in Route.
void TZCLBindingDiagramSimplePathBuilder::Prepare(const std::vector<TZCLBindingDiagramObjectViewInfo*>&,
                                                  Integer Margin) {
  FMargin = Margin;
}

// Routes on a small grid made of the two end cards alone, so the cost of a link does not grow with
// the number of cards, but its line may pass behind other cards. When both pins belong to one
// card, adding it twice is harmless since Insert drops duplicates.
void TZCLBindingDiagramSimplePathBuilder::Route(TZCLListOf<TPoint>& Path, TZCLBindingDiagramObjectPinViewInfo* Source,
                                                TZCLBindingDiagramObjectPinViewInfo* Target) {
  FX.clear();
  FY.clear();
  AddObject(Source->Owner);
  AddObject(Target->Owner);
  SizeGrid();
  MarkObstacle(Source->Owner->Bounds);
  MarkObstacle(Target->Owner->Bounds);
  inherited::Route(Path, Source, Target);
}

// ---- root view info -----------------------------------------------------------------------------

TZCLBindingDiagramSubClassViewInfo::TZCLBindingDiagramSubClassViewInfo(TZCLBindingDiagramSubClass* ASubClass)
    : TZCLCompoundControlScrollContainerViewInfo(ASubClass) {}

TZCLBindingDiagramSubClassViewInfo::~TZCLBindingDiagramSubClassViewInfo() { ClearCells(); }

TZCLBindingDiagramSubClass* TZCLBindingDiagramSubClassViewInfo::Owner() const {
  return static_cast<TZCLBindingDiagramSubClass*>(FSubClass);
}

// The pins' Links lists point to the same link view infos without deleting them here; both kinds
// are destroyed together so that no such pointer outlives the call.
void TZCLBindingDiagramSubClassViewInfo::ClearCells() {
  for (auto* link : FLinks) delete link;
  for (auto* object : FObjects) delete object;
  FLinks.clear();
  FObjects.clear();
}

TZCLBindingDiagramObjectViewInfo* TZCLBindingDiagramSubClassViewInfo::FindObject(
    const TZCLBindingDiagramObject* Object) const {
  for (auto* o : FObjects)
    if (o->Object == Object) return o;
  return nullptr;
}

TZCLBindingDiagramLinkViewInfo* TZCLBindingDiagramSubClassViewInfo::FindLink(const TZCLBindingDiagramLink* Link) const {
  for (auto* l : FLinks)
    if (l->Link == Link) return l;
  return nullptr;
}

// Recreates the view infos from the model and computes the values that stay fixed between
// rebuilds: margin, row height and colours. Pointers to the former view infos are invalid
// afterwards.
void TZCLBindingDiagramSubClassViewInfo::Rebuild() {
  TZCLBindingDiagramSubClass* sub = Owner();
  ClearCells();
  FMargin = sub->ScaleValue(13);
  const Integer rowHeight = sub->GetOptionsView()->GetRowHeight();
  if (rowHeight > 0) {
    FRowHeightPx = sub->ScaleValue(rowHeight);
  } else {
    TCanvas* canvas = MeasureCanvas();
    canvas->GetFont()->Assign(sub->GetFont());
    FRowHeightPx = canvas->TextHeight(u"Qq") + 2 * sub->ScaleValue(2);
  }
  // The palette is filled only when empty, so link colours survive rebuilds until ResourceChanged
  // clears it.
  if (FPalette.GetCount() == 0) FPalette.Populate(sub->GetStyle()->GetColorLinkBaseColor()->GetAsColor());
  TZCLBindingDiagramData* data = sub->GetData();
  for (Integer i = 0; i < data->ObjectCount(); ++i)
    FObjects.push_back(new TZCLBindingDiagramObjectViewInfo(data->GetObject(i), this));
  // Maps a model pin to its view info, so the objects must already be in FObjects. It gives null
  // for a missing pin, and such a link is later neither routed nor drawn.
  auto pinInfo = [&](TZCLBindingDiagramObjectPin* Pin) -> TZCLBindingDiagramObjectPinViewInfo* {
    if (TZCLBindingDiagramObjectViewInfo* o = Pin ? FindObject(Pin->GetOwner()) : nullptr)
      for (auto* p : o->Pins)
        if (p->Pin == Pin) return p;
    return nullptr;
  };
  for (Integer i = 0; i < data->LinkCount(); ++i) {
    TZCLBindingDiagramLink* link = data->GetLink(i);
    // Colours follow the link's index and repeat: with 8 colours, link 9 gets colour 1.
    auto* info = new TZCLBindingDiagramLinkViewInfo(link, FPalette[i % FPalette.GetCount()]);
    info->Source = pinInfo(link->GetSourcePin());
    info->Target = pinInfo(link->GetTargetPin());
    if (info->Source) info->Source->Links.push_back(info);
    // Incoming links go to the front and outgoing ones to the back, so their stripes lie near the
    // matching connector. Links added as in 0, out 1, in 2 end up as 2, 0, 1.
    if (info->Target) info->Target->Links.insert(info->Target->Links.begin(), info);
    FLinks.push_back(info);
  }
}

// Computes card rectangles in content coordinates without changing the model. With a margin of 13
// a position of (23, 40) is snapped to (30, 40) and the card starts at (43, 53).
void TZCLBindingDiagramSubClassViewInfo::PlaceObjects() {
  TZCLBindingDiagramSubClass* sub = Owner();
  const Integer W = sub->ScaleValue(sub->GetOptionsView()->GetCardWidth());
  TCanvas* canvas = MeasureCanvas();
  for (auto* o : FObjects) {
    const TPoint p = o->Object->GetPosition();
    TSize size = o->NaturalSize(canvas);
    if (W > 0) size.cx = W;
    const Integer x = SnapUp10(p.X) + FMargin, y = SnapUp10(p.Y) + FMargin;
    o->Calculate(TRect(x, y, x + size.cx, y + size.cy));
  }
}

// Picks the router by link count: the shared grid with all cards as obstacles up to the limit, the
// per-link grid above it. Card bounds must be final by now.
void TZCLBindingDiagramSubClassViewInfo::RouteLinks() {
  if (FLinks.empty()) return;
  TZCLBindingDiagramSubClass* sub = Owner();
  TObjectHolder<TZCLBindingDiagramLinkCustomPathBuilder> builder(
      Integer(FLinks.size()) <= BindingDiagramComplexRoutingLimit
          ? static_cast<TZCLBindingDiagramLinkCustomPathBuilder*>(Create<TZCLBindingDiagramComplexPathBuilder>())
          : Create<TZCLBindingDiagramSimplePathBuilder>());
  builder->Prepare(FObjects, FMargin);
  for (auto* link : FLinks) {
    if (!link->Source || !link->Target) continue;
    // While an object is dragged, only the links attached to it are routed again and the others
    // keep their last path. The full refresh at the end of the drag brings those up to date.
    if (DraggedObject && link->Source->Owner->Object != DraggedObject && link->Target->Owner->Object != DraggedObject)
      continue;
    builder->Route(link->Path, link->Source, link->Target);
    link->CalculateArrowsAndBounds(sub->ScaleValue(3), sub->ScaleValue(6));
  }
}

void TZCLBindingDiagramSubClassViewInfo::Calculate(const TRect& R, TZCLCompoundControlChanges Changes) {
  // Must come before the inherited calculation, as the layout works on FObjects and FLinks and
  // would otherwise use view infos of the former structure.
  if (Changes & ChangeStruct) Rebuild();
  inherited::Calculate(R, Changes);
}

// Places, routes, then measures; each step reads the result of the one before. The content size
// counts from the origin to the farthest card or link edge.
void TZCLBindingDiagramSubClassViewInfo::CalculateContentLayout() {
  PlaceObjects();
  RouteLinks();
  Integer right = 0, bottom = 0;
  for (auto* o : FObjects) right = std::max(right, o->Bounds.Right), bottom = std::max(bottom, o->Bounds.Bottom);
  for (auto* l : FLinks) right = std::max(right, l->Bounds.Right), bottom = std::max(bottom, l->Bounds.Bottom);
  FContentSize = TSize(right, bottom);
}

bool TZCLBindingDiagramSubClassViewInfo::IsHighlighted(TZCLBindingDiagramLinkViewInfo* Link) const {
  TZCLBindingDiagramSubClass* sub = Owner();
  return sub->GetSelectedObject() == Link->Link || sub->GetHoveredObject() == Link->Link;
}

// Sets the hit object in order of precedence: connector, link stripe on a pin, card, and last the
// link lines. Background hits keep this view info as the hit object, which CreateDragObject turns
// into scrolling.
void TZCLBindingDiagramSubClassViewInfo::DoCalculateHitTest(TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(HitTest);
  HitTest->SetHitObjectData(u"ViewInfo", this);
  if (HitTest->HitObject != this) return;  // a scroll bar
  TZCLBindingDiagramSubClass* sub = Owner();
  // From client to content coordinates, the space in which all card and link rectangles are
  // stored.
  const TPoint p(HitTest->HitPoint.X - FClientBounds.Left + FViewport.X,
                 HitTest->HitPoint.Y - FClientBounds.Top + FViewport.Y);
  const Integer s6 = sub->ScaleValue(6);
  // Backwards, because later cards are painted over earlier ones and the topmost must win.
  for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it) {
    TZCLBindingDiagramObjectViewInfo* o = *it;
    for (auto* pin : o->Pins) {
      for (const TRect* c : {&pin->InputConnector, &pin->OutputConnector}) {
        if (c->IsEmpty()) continue;
        const TPoint centre((c->Left + c->Right) / 2, (c->Top + c->Bottom) / 2);
        // The grab area is a square of 6 scaled pixels to each side of the centre, a little larger
        // than the drawn connector. It is tested before the stripes, which it partly overlaps.
        if (TRect(centre.X - s6, centre.Y - s6, centre.X + s6, centre.Y + s6).Contains(p)) {
          HitTest->HitObject = pin->Pin;
          if (sub->GetOptionsBehavior()->AllowCreateLinks) HitTest->Cursor = crDragLink;
          return;
        }
      }
      const Integer n = Integer(pin->Links.size());
      // Stripes are ignored while a drag is active, so the pin row then counts as part of its
      // card. The stripe width must match the one used in DrawObject, or a click would pick a
      // different link than the one seen.
      if (pin->Bounds.Contains(p) && n > 0 && !sub->GetDragAndDropController()->GetIsActive()) {
        // The last stripe reaches the right edge: its index is clamped to the last link.
        const Integer index = std::min(n - 1, (p.X - pin->Bounds.Left) / std::max(1, pin->Bounds.Width() / n));
        TZCLBindingDiagramLinkViewInfo* link = pin->Links[size_t(index)];
        HitTest->HitObject = link->Link;
        HitTest->HintData.Text = link->Link->Hint;
        return;
      }
    }
    if (o->Content.Contains(p)) {
      HitTest->HitObject = o->Object;
      HitTest->HintData.Text = o->Object->GetHint().empty() ? o->Object->GetCaption() : o->Object->GetHint();
      if (!o->RemoveButton.IsEmpty() && o->RemoveButton.Contains(p)) {
        HitTest->Cursor = crHandPoint;
        HitTest->SetHitObjectData(BindingDiagramHitRemoveButton, o->Object);
      }
      return;
    }
    // Ending the search here keeps links that pass beneath the margin from being hit; the point
    // counts as background.
    if (o->Bounds.Contains(p)) return;  // the side margins
  }
  for (auto it = FLinks.rbegin(); it != FLinks.rend(); ++it) {
    TZCLBindingDiagramLinkViewInfo* l = *it;
    if (!l->Bounds.Contains(p)) continue;
    for (Integer i = 1; i < l->Path.GetCount(); ++i) {
      const TPoint& a = l->Path[i - 1];
      const TPoint& b = l->Path[i];
      // Routed segments are horizontal or vertical, so the rectangle spanned by the two ends is
      // the segment itself, and inflating it gives the tolerance.
      TRect r(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
      r.Inflate(s6, s6);
      if (r.Contains(p)) {
        HitTest->HitObject = l->Link;
        HitTest->HintData.Text = l->Link->Hint;
        return;
      }
    }
  }
}

void TZCLBindingDiagramSubClassViewInfo::DrawLink(TCanvas* Canvas, TZCLBindingDiagramLinkViewInfo* L) {
  // A path needs two points to be a line. The link being edited is left out because the rubber
  // line of the drag stands in for it.
  if (L->Path.GetCount() < 2 || L->Link == EditedLink) return;
  Canvas->GetPen()->SetColor(L->Color);
  Canvas->GetPen()->SetWidth(IsHighlighted(L) ? 3 : 1);
  std::vector<TPoint> points;
  for (Integer i = 0; i < L->Path.GetCount(); ++i) points.push_back(L->Path[i]);
  Canvas->Polyline(points);
  // Back to a thin pen before the arrows, so the highlight width does not enlarge their outline.
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(L->Color);
  if (L->HasSourceArrow) Canvas->Polygon(std::vector<TPoint>(L->SourceArrow, L->SourceArrow + 4));
  if (L->HasTargetArrow) Canvas->Polygon(std::vector<TPoint>(L->TargetArrow, L->TargetArrow + 4));
}

// Paints in content coordinates from back to front: frame, selection, caption, remove button, then
// for each pin the stripes, the text and the connectors.
void TZCLBindingDiagramSubClassViewInfo::DrawObject(TCanvas* Canvas, TZCLBindingDiagramObjectViewInfo* O) {
  TZCLBindingDiagramSubClass* sub = Owner();
  TZCLStyleBindingDiagram* style = sub->GetStyle();
  const Integer s2 = sub->ScaleValue(2);
  style->DrawObjectFrame(Canvas, O->Frame);
  if (sub->GetSelectedObject() == O->Object) style->DrawSelection(Canvas, O->Frame);
  if (!O->CaptionRect.IsEmpty()) {
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->GetBrush()->SetColor(style->GetColorObjectCaption()->GetAsColor());
    Canvas->FillRect(O->CaptionRect);
    TRect text = O->CaptionRect;
    // Keeps the caption text from running under the remove button.
    if (!O->RemoveButton.IsEmpty()) text.Right = O->RemoveButton.Left;
    text.Inflate(-s2, -s2);
    Canvas->GetFont()->Assign(sub->GetFont());
    Canvas->GetFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
    Canvas->GetFont()->SetColor(style->GetColorObjectCaptionText()->GetAsColor());
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    TextDraw(Canvas, O->Object->GetCaption(), text, taCenter, taVerticalCenter, true, false, true);
  }
  if (!O->RemoveButton.IsEmpty()) {
    const TRect& r = O->RemoveButton;
    const TAlphaColor c = TAlphaColorHelper::FromColor(style->GetColorObjectCaptionText()->GetAsColor());
    TZCLCairoPaintCanvas* render = SharedPaintRender();
    render->BeginPaint(Canvas);
    render->DrawLine(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom), c, 2.0f, ssSolid);
    render->DrawLine(float(r.Right), float(r.Top), float(r.Left), float(r.Bottom), c, 2.0f, ssSolid);
    render->EndPaint();
  }
  for (auto* pin : O->Pins) {
    const Integer n = Integer(pin->Links.size());
    if (n > 0) {
      // Same division as in hit testing, with the last stripe taking the remainder: 100 pixels for
      // 3 links give 33, 33 and 34.
      const Integer w = pin->Bounds.Width() / n;
      for (Integer i = 0; i < n; ++i) {
        TZCLBindingDiagramLinkViewInfo* link = pin->Links[size_t(i)];
        const TRect stripe(pin->Bounds.Left + i * w, pin->Bounds.Top,
                           i == n - 1 ? pin->Bounds.Right : pin->Bounds.Left + (i + 1) * w, pin->Bounds.Bottom);
        FillRectAlpha(Canvas, stripe, TAlphaColorHelper::FromColor(link->Color, IsHighlighted(link) ? 128 : 48));
      }
    }
    Canvas->GetFont()->Assign(sub->GetFont());
    Canvas->GetFont()->SetColor(style->GetColorText()->GetAsColor());
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    TextDraw(Canvas, pin->Pin->GetCaption(), pin->CaptionRect, taLeftJustify, taVerticalCenter, true);
    for (const auto& [c, side] : {std::pair{&pin->InputConnector, pmInput}, std::pair{&pin->OutputConnector, pmOutput}}) {
      if (c->IsEmpty()) continue;
      style->DrawObjectFrame(Canvas, *c);
      if (pin->Highlight.Contains(side))
        FillRectAlpha(Canvas, *c, TAlphaColorHelper::FromColor(style->GetColorObjectDragHighlight()->GetAsColor(), 255));
    }
  }
}

// Moves the window origin so that the drawing code can use content coordinates unchanged, and
// restores it for whatever is painted next. Links come first so that cards cover the lines passing
// behind them.
void TZCLBindingDiagramSubClassViewInfo::DrawContent(TCanvas* Canvas) {
  const TPoint origin(FClientBounds.Left - FViewport.X, FClientBounds.Top - FViewport.Y);
  const TPoint saved = MoveWindowOrg(Canvas->GetHandle(), origin);
  for (auto* link : FLinks) DrawLink(Canvas, link);
  for (auto* object : FObjects) DrawObject(Canvas, object);
  RestoreWindowOrg(Canvas->GetHandle(), saved);
}

namespace {

// Moves a card with the pointer. DraggedObject limits routing to the card's own links for as long
// as the drag lasts.
class TZCLBindingDiagramObjectDragObject : public TZCLCompoundControlDragObject {
 public:
  TZCLBindingDiagramObjectDragObject(TZCLBindingDiagramSubClassViewInfo* ARoot, TZCLBindingDiagramObject* AObject)
      : FRoot(ARoot), FObject(AObject) {}
  bool DragStart() override {
    FRoot->DraggedObject = FObject;
    FRoot->Owner()->SetSelectedObject(nullptr);
    return true;
  }
  void DragMove(const TPoint&, Integer& DeltaX, Integer& DeltaY) override {
    const TPoint p = FObject->GetPosition();
    // Positions are kept from going below zero, and the deltas are rewritten to the distance
    // really moved. From x = 5 a delta of -12 gives x = 0 and reports -5.
    const TPoint next(std::max(0, std::max(0, p.X) + DeltaX), std::max(0, std::max(0, p.Y) + DeltaY));
    DeltaX = next.X - std::max(0, p.X);
    DeltaY = next.Y - std::max(0, p.Y);
    FObject->SetPosition(next);
  }
  void DragFinished(bool) override {
    // Must be reset before the refresh, otherwise RouteLinks would still skip the links not
    // attached to this card.
    FRoot->DraggedObject = nullptr;
    FRoot->Owner()->FullRefresh();
  }

 private:
  TZCLBindingDiagramSubClassViewInfo* FRoot;
  TZCLBindingDiagramObject* FObject;
};

// Pans the diagram: the viewport moves against the pointer so that the content follows it.
class TZCLBindingDiagramScrollDragObject : public TZCLCompoundControlDragObject {
 public:
  explicit TZCLBindingDiagramScrollDragObject(TZCLBindingDiagramSubClassViewInfo* ARoot) : FRoot(ARoot) {}
  bool DragStart() override {
    FRoot->Owner()->SetSelectedObject(nullptr);
    return true;
  }
  void DragMove(const TPoint&, Integer& DeltaX, Integer& DeltaY) override {
    UpdateCursor(crSizeAll);
    const TPoint before = FRoot->GetViewport();
    FRoot->SetViewport(TPoint(before.X - DeltaX, before.Y - DeltaY));
    // Reports what the viewport really did, read back after the call: starting at 10 with a delta
    // of 25, a viewport that stops at 0 yields 10.
    DeltaX = before.X - FRoot->GetViewport().X;
    DeltaY = before.Y - FRoot->GetViewport().Y;
  }

 private:
  TZCLBindingDiagramSubClassViewInfo* FRoot;
};

// Creating a link from a pin, or moving one end of a link: a rubber line from the fixed pin to
// the pointer, and the pin under the pointer as the drop target when it offers the other side.
class TZCLBindingDiagramCustomLinkDragObject : public TZCLCompoundControlDragObject {
 public:
  TZCLBindingDiagramCustomLinkDragObject(TZCLBindingDiagramSubClassViewInfo* ARoot,
                                         TZCLBindingDiagramObjectPinViewInfo* AOrigin, bool AOriginOutput)
      : FRoot(ARoot), FOrigin(AOrigin), FOriginOutput(AOriginOutput) {}
  // Refuses the drag when the origin pin lacks the needed side. FEnd starts on the origin, so the
  // rubber line has no length until the first move.
  bool DragStart() override {
    if (!FOrigin->Pin->GetMode().Contains(FOriginOutput ? pmOutput : pmInput)) return false;
    FRoot->Owner()->SetSelectedObject(nullptr);
    FEnd = ConnectionPoint(FOrigin, FOriginOutput);
    FOrigin->Highlight.Include(FOriginOutput ? pmOutput : pmInput);
    return true;
  }
  void DragMove(const TPoint& P, Integer&, Integer&) override {
    TZCLBindingDiagramObjectPinViewInfo* pin = FRoot->Owner()->PinAt(P);
    // The old target loses its highlight before FTarget is replaced, as afterwards nothing would
    // point to it.
    if (FTarget) FTarget->Highlight = {};
    FTarget = pin && Acceptable(pin) ? pin : nullptr;
    if (FTarget) FTarget->Highlight.Include(FOriginOutput ? pmInput : pmOutput);
    // Over an acceptable pin the line snaps to its connector, otherwise it follows the pointer.
    FEnd = FTarget ? ConnectionPoint(FTarget, !FOriginOutput) : P;
    UpdateCursor(FTarget ? crDrag : crNoDrop);
    FRoot->Owner()->Invalidate();
  }
  void Draw(TCanvas* Canvas) override {
    const TPoint start = ConnectionPoint(FOrigin, FOriginOutput);
    Canvas->GetPen()->SetColor(FRoot->Owner()->GetStyle()->GetColorObjectDragHighlight()->GetAsColor());
    Canvas->GetPen()->SetWidth(1);
    Canvas->MoveTo(start.X, start.Y);
    Canvas->LineTo(FEnd.X, FEnd.Y);
  }
  TZCLBindingDiagramObjectPinViewInfo* GetTarget() const { return FTarget; }

 protected:
  // Works on pin view infos, so it must run before a model change can lead to a rebuild that
  // deletes them.
  void ClearHighlights() {
    FOrigin->Highlight = {};
    if (FTarget) FTarget->Highlight = {};
  }
  // A drop is allowed on a pin that offers the opposite side, belongs to another object and is not
  // yet linked to the origin in the same direction.
  virtual bool Acceptable(TZCLBindingDiagramObjectPinViewInfo* Pin) {
    if (!Pin->Pin->GetMode().Contains(FOriginOutput ? pmInput : pmOutput)) return false;
    if (Pin->Owner == FOrigin->Owner) return false;
    TZCLBindingDiagramData* data = FRoot->Owner()->GetData();
    return FOriginOutput ? !data->ContainsLink(FOrigin->Pin, Pin->Pin) : !data->ContainsLink(Pin->Pin, FOrigin->Pin);
  }
  // Client coordinates.
  TPoint ConnectionPoint(TZCLBindingDiagramObjectPinViewInfo* Pin, bool Output) const {
    const TPoint p =
        Output ? TPoint(Pin->OutputConnector.Right, (Pin->OutputConnector.Top + Pin->OutputConnector.Bottom) / 2)
               : TPoint(Pin->InputConnector.Left, (Pin->InputConnector.Top + Pin->InputConnector.Bottom) / 2);
    const TRect& client = FRoot->GetClientBounds();
    return TPoint(p.X + client.Left - FRoot->GetViewport().X, p.Y + client.Top - FRoot->GetViewport().Y);
  }
  // Together with TargetOf this puts the two pins in source and target order, whichever end the
  // drag began at.
  TZCLBindingDiagramObjectPin* SourceOf(TZCLBindingDiagramObjectPinViewInfo* Target) const {
    return FOriginOutput ? FOrigin->Pin : Target->Pin;
  }
  TZCLBindingDiagramObjectPin* TargetOf(TZCLBindingDiagramObjectPinViewInfo* Target) const {
    return FOriginOutput ? Target->Pin : FOrigin->Pin;
  }
  TZCLBindingDiagramSubClassViewInfo* FRoot;
  TZCLBindingDiagramObjectPinViewInfo* FOrigin;
  bool FOriginOutput;
  TZCLBindingDiagramObjectPinViewInfo* FTarget = nullptr;
  TPoint FEnd;
};

class TZCLBindingDiagramCreateLinkDragObject : public TZCLBindingDiagramCustomLinkDragObject {
 public:
  using TZCLBindingDiagramCustomLinkDragObject::TZCLBindingDiagramCustomLinkDragObject;
  void DragFinished(bool Canceled) override {
    TZCLBindingDiagramSubClass* sub = FRoot->Owner();
    sub->BeginUpdate();
    {
      // Ends the update on leaving the block, also when an event handler throws. The repaint below
      // therefore happens after the update is closed.
      TScopeGuard endUpdate([sub] { sub->EndUpdate(); });
      ClearHighlights();
      if (!Canceled && FTarget) {
        TZCLBindingDiagramObjectPin* source = SourceOf(FTarget);
        TZCLBindingDiagramObjectPin* target = TargetOf(FTarget);
        // The creating event can refuse the link; only an accepted one is added to the model and
        // announced.
        if (sub->DoLinkCreating(source, target)) sub->DoLinkCreated(sub->GetData()->AddLink(source, target));
      }
    }
    sub->Invalidate();
  }
};

// Moves one end of an existing link; the other end is the origin. It keeps the model link and
// model pin, not their view infos. Both ends must be resolved in the view info, which
// CreateDragObject checks beforehand.
class TZCLBindingDiagramEditLinkDragObject : public TZCLBindingDiagramCustomLinkDragObject {
 public:
  TZCLBindingDiagramEditLinkDragObject(TZCLBindingDiagramSubClassViewInfo* ARoot, TZCLBindingDiagramLinkViewInfo* ALink,
                                       TZCLBindingDiagramObjectPinViewInfo* AOrigin, bool AOriginOutput)
      : TZCLBindingDiagramCustomLinkDragObject(ARoot, AOrigin, AOriginOutput),
        FLink(ALink->Link),
        FMovingPin(AOriginOutput ? ALink->Target->Pin : ALink->Source->Pin) {}
  bool DragStart() override {
    if (!TZCLBindingDiagramCustomLinkDragObject::DragStart()) return false;
    FRoot->EditedLink = FLink;
    return true;
  }
  void DragFinished(bool Canceled) override {
    // Makes the link visible again on every outcome, cancelled or refused included.
    FRoot->EditedLink = nullptr;
    ClearHighlights();
    TZCLBindingDiagramSubClass* sub = FRoot->Owner();
    if (!Canceled && FTarget) {
      TZCLBindingDiagramObjectPin* source = SourceOf(FTarget);
      TZCLBindingDiagramObjectPin* target = TargetOf(FTarget);
      if (sub->DoLinkChanging(FLink, source, target)) {
        // Both pins are set within one update of the link. Only one of them differs, as the
        // origin's pin is passed back unchanged.
        FLink->BeginUpdate();
        FLink->SetSourcePin(source);
        FLink->SetTargetPin(target);
        FLink->EndUpdate();
        sub->DoLinkChanged(FLink);
      }
    }
    sub->Invalidate();
  }

 protected:
  // The pin the link is already attached to is accepted too, although the base check would reject
  // it as an existing link; this lets the user drop the end back where it was.
  bool Acceptable(TZCLBindingDiagramObjectPinViewInfo* Pin) override {
    return Pin->Pin == FMovingPin || TZCLBindingDiagramCustomLinkDragObject::Acceptable(Pin);
  }

 private:
  TZCLBindingDiagramLink* FLink;
  TZCLBindingDiagramObjectPin* FMovingPin;
};

// Squared distance; comparing two of them needs no square root.
Integer Distance2(const TPoint& A, const TPoint& B) { return (A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y); }

TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

}  // namespace

// Finds a drop target for link drags. The whole pin row counts, widened to the outer edges of its
// connectors, so the user need not hit the small square. The topmost card is searched first.
TZCLBindingDiagramObjectPinViewInfo* TZCLBindingDiagramSubClass::PinAt(const TPoint& ClientPoint) {
  TZCLBindingDiagramSubClassViewInfo* root = GetRoot();
  const TPoint p(ClientPoint.X - root->GetClientBounds().Left + root->GetViewport().X,
                 ClientPoint.Y - root->GetClientBounds().Top + root->GetViewport().Y);
  const auto& objects = root->GetObjects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    for (auto* pin : (*it)->Pins) {
      TRect r = pin->Bounds;
      if (!pin->InputConnector.IsEmpty()) r.Left = pin->InputConnector.Left;
      if (!pin->OutputConnector.IsEmpty()) r.Right = pin->OutputConnector.Right;
      if (r.Contains(p)) return pin;
    }
  return nullptr;
}

// Chooses the drag by what was hit: a connector creates a link, a link is edited, a card is moved,
// the background scrolls. A null result means no drag, for instance when the matching option is
// off.
TZCLCompoundControlDragObject* TZCLBindingDiagramSubClassViewInfo::CreateDragObject(TZCLHitTestInfo* HitTest) {
  TZCLBindingDiagramOptionsBehavior* options = Owner()->GetOptionsBehavior();
  const TPoint p = ToContent(TPoint(HitTest->HitPoint.X - FClientBounds.Left, HitTest->HitPoint.Y - FClientBounds.Top));
  if (auto* pin = dynamic_cast<TZCLBindingDiagramObjectPin*>(HitTest->HitObject)) {
    if (!options->AllowCreateLinks || pin->GetMode().Empty()) return nullptr;
    TZCLBindingDiagramObjectViewInfo* owner = FindObject(pin->GetOwner());
    TZCLBindingDiagramObjectPinViewInfo* info = nullptr;
    for (auto* candidate : owner ? owner->Pins : std::vector<TZCLBindingDiagramObjectPinViewInfo*>())
      if (candidate->Pin == pin) info = candidate;
    if (!info) return nullptr;
    const bool leftHalf = p.X < (info->Bounds.Left + info->Bounds.Right) / 2;
    // The half of the pin that was grabbed decides the side, unless the pin does not offer it. An
    // output-only pin grabbed on its left half still starts from the output.
    const bool input =
        (leftHalf && pin->GetMode().Contains(pmInput)) || (!leftHalf && !pin->GetMode().Contains(pmOutput));
    return new TZCLBindingDiagramCreateLinkDragObject(this, info, !input);
  }
  if (auto* link = dynamic_cast<TZCLBindingDiagramLink*>(HitTest->HitObject)) {
    TZCLBindingDiagramLinkViewInfo* view = FindLink(link);
    if (!options->AllowEditLinks || !view || !view->Source || !view->Target) return nullptr;
    // The nearer end moves; the other one is the origin.
    const bool sourceMoves =
        Distance2(p, Centre(view->Source->OutputConnector)) < Distance2(p, Centre(view->Target->InputConnector));
    return sourceMoves ? new TZCLBindingDiagramEditLinkDragObject(this, view, view->Target, false)
                       : new TZCLBindingDiagramEditLinkDragObject(this, view, view->Source, true);
  }
  if (auto* object = dynamic_cast<TZCLBindingDiagramObject*>(HitTest->HitObject))
    return options->AllowMoveObjects ? new TZCLBindingDiagramObjectDragObject(this, object) : nullptr;
  if (HitTest->HitObject == this) return new TZCLBindingDiagramScrollDragObject(this);
  return nullptr;
}

// ---- sub-class ----------------------------------------------------------------------------------

TZCLBindingDiagramSubClass::TZCLBindingDiagramSubClass(TComponent* AOwner) : TZCLCompoundControlSubClass(AOwner) {
  FStyle = Create<TZCLStyleBindingDiagram>(static_cast<TObject*>(this));
  FData = Create<TZCLBindingDiagramData>();
  FData->OnChanged = TDelegate<void(TObject*, TZCLPersistentChanges)>(this, &TZCLBindingDiagramSubClass::DataChanged);
  FOptionsBehavior = Create<TZCLBindingDiagramOptionsBehavior>(this);
  FOptionsView = Create<TZCLBindingDiagramOptionsView>(this);
}

TZCLBindingDiagramSubClass::~TZCLBindingDiagramSubClass() {
  Free(FOptionsView);
  Free(FOptionsBehavior);
  // Unsubscribes first, so that changes reported while the model is being freed do not call into
  // an object under destruction.
  FData->OnChanged = {};
  Free(FData);
  Free(FStyle);
}

TZCLCompoundControlCustomViewInfo* TZCLBindingDiagramSubClass::CreateViewInfo() {
  return new TZCLBindingDiagramSubClassViewInfo(this);
}

Integer TZCLBindingDiagramSubClass::ScaleValue(Integer Value) { return ScaleByDPI(Value, GetCurrentDpi()); }

// A structural change may have removed the selected object, so the pointer is dropped before
// anything can use it. The field is set directly, without raising OnSelectionChanged.
void TZCLBindingDiagramSubClass::DataChanged(TObject*, TZCLPersistentChanges Changes) {
  if (Changes & DiagramChangeStructure) FSelectedObject = nullptr;
  Changed(ChangesOf(Changes));
}

void TZCLBindingDiagramSubClass::ProcessChanges(TZCLCompoundControlChanges Flags) {
  inherited::ProcessChanges(Flags);
  Invalidate();
}

// Takes a model object, a link or null. An unchanged value returns early, so the event fires only
// on a real change, and the handler already sees the new selection.
void TZCLBindingDiagramSubClass::SetSelectedObject(TObject* Value) {
  if (FSelectedObject == Value) return;
  FSelectedObject = Value;
  if (OnSelectionChanged) OnSelectionChanged(this);
  Invalidate();
}

// Starts from acceptance, so without a handler the change goes through; a handler can refuse it
// through the last argument. DoLinkCreating works the same way.
bool TZCLBindingDiagramSubClass::DoLinkChanging(TZCLBindingDiagramLink* Link, TZCLBindingDiagramObjectPin* NewSourcePin,
                                                TZCLBindingDiagramObjectPin* NewTargetPin) {
  bool accept = true;
  if (OnLinkChanging) OnLinkChanging(this, Link, NewSourcePin, NewTargetPin, accept);
  return accept;
}

void TZCLBindingDiagramSubClass::DoLinkChanged(TZCLBindingDiagramLink* Link) {
  if (OnLinkChanged) OnLinkChanged(this, Link);
}

bool TZCLBindingDiagramSubClass::DoLinkCreating(TZCLBindingDiagramObjectPin* SourcePin,
                                                TZCLBindingDiagramObjectPin* TargetPin) {
  bool accept = true;
  if (OnLinkCreating) OnLinkCreating(this, SourcePin, TargetPin, accept);
  return accept;
}

void TZCLBindingDiagramSubClass::DoLinkCreated(TZCLBindingDiagramLink* Link) {
  if (OnLinkCreated) OnLinkCreated(this, Link);
}

// Needs the option and the consent of the handler, in that order. The link is freed here, so
// callers must not use the pointer afterwards.
void TZCLBindingDiagramSubClass::DeleteLink(TZCLBindingDiagramLink* Link) {
  if (!Link || !FOptionsBehavior->AllowDeleteLinks) return;
  bool accept = true;
  if (OnLinkRemoving) OnLinkRemoving(this, Link, accept);
  if (accept) Free(Link);
}

// Besides the option, the object itself must be marked Removable. Both the remove button and the
// Delete key end up here, so the conditions hold for either.
void TZCLBindingDiagramSubClass::DeleteObject(TZCLBindingDiagramObject* Object) {
  if (!Object || !FOptionsBehavior->AllowDeleteObjects || !Object->Removable) return;
  bool accept = true;
  if (OnObjectRemoving) OnObjectRemoving(this, Object, accept);
  if (accept) Free(Object);
}

void TZCLBindingDiagramSubClass::DeleteSelection() {
  if (auto* object = dynamic_cast<TZCLBindingDiagramObject*>(FSelectedObject))
    DeleteObject(object);
  else if (auto* link = dynamic_cast<TZCLBindingDiagramLink*>(FSelectedObject))
    DeleteLink(link);
}

// The Delete key is handled here and not passed on, even when nothing is selected.
void TZCLBindingDiagramSubClass::ProcessKeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_DELETE) {
    DeleteSelection();
    return;
  }
  inherited::ProcessKeyDown(Key, Shift);
}

void TZCLBindingDiagramSubClass::ProcessMouseClick(TMouseButton Button, TShiftState Shift) {
  inherited::ProcessMouseClick(Button, Shift);
  TZCLHitTestInfo* hit = GetHitTest();
  // The remove button goes first and returns at once, because the hit object may be freed by then
  // and must not become the selection.
  if (auto* object = dynamic_cast<TZCLBindingDiagramObject*>(hit->GetHitObjectData(BindingDiagramHitRemoveButton))) {
    DeleteObject(object);
    return;
  }
  // Only cards and links can be selected; a click on a connector or on the background clears the
  // selection.
  TObject* selected = nullptr;
  if (dynamic_cast<TZCLBindingDiagramObject*>(hit->HitObject) || dynamic_cast<TZCLBindingDiagramLink*>(hit->HitObject))
    selected = hit->HitObject;
  SetSelectedObject(selected);
}

void TZCLBindingDiagramSubClass::ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) {
  GetRoot()->ScrollByMouseWheel(Direction, Shift);
}

void TZCLBindingDiagramSubClass::SetTargetDPI(Integer DPI) {
  if (DPI > 0 && DPI != FDPI) {
    // Model positions are rescaled from the old DPI to the new one, so FDPI may only be updated
    // afterwards. The comparison keeps a repeated call from scaling them twice.
    FData->ScaleObjects(DPI, FDPI);
    FDPI = DPI;
  }
  inherited::SetTargetDPI(DPI);
  FStyle->SetTargetDPI(DPI);
}

void TZCLBindingDiagramSubClass::ResourceChanged() {
  // Emptying the palette makes the next Rebuild derive link colours from the current style. The
  // root view info may not exist yet.
  if (GetRoot()) GetRoot()->ClearPalette();
  inherited::ResourceChanged();
}

// ---- control ------------------------------------------------------------------------------------

TZCLBindingDiagram::TZCLBindingDiagram(TComponent* AOwner) : TZCLCompoundControl(AOwner) {
  SetDoubleBuffered(true);
  SetFocusOnClick(true);
  // Added to the inherited style flags so that none of them is lost.
  SetControlStyle(GetControlStyle() + TControlStyle{csAcceptsControls});
  SetBounds(GetLeft(), GetTop(), 400, 300);
}

TZCLCompoundControlSubClass* TZCLBindingDiagram::CreateSubClass() { return Create<TZCLBindingDiagramSubClass>(this); }

void TZCLBindingDiagram::SetBorders(TZCLBorders Value) {
  if (FBorders == Value) return;
  FBorders = Value;
  // The content offset depends on FBorders, so the bounds are updated with the new value before
  // the diagram is laid out again.
  BoundsChanged();
  GetDiagramSubClass()->FullRefresh();
}

TRect TZCLBindingDiagram::GetContentOffset() { return BindingCardsContentOffset(FBorders, GetCurrentPPI()); }

void TZCLBindingDiagram::Paint() {
  // Background and borders go first, as the inherited call paints the diagram over them.
  GetStyle()->Draw(GetCanvas(), GetClientRect(), GetTransparent(), FBorders);
  inherited::Paint();
}

void TZCLBindingDiagram::DeclareProperties(TClassDeclaration<TZCLBindingDiagram>& D) {
  using T = TZCLBindingDiagram;
  DeclareBindingCardsProperties(D, [] {});
  D.Property(u"OnLinkChanged", &T::GetOnLinkChanged, &T::SetOnLinkChanged);
  D.Property(u"OnLinkChanging", &T::GetOnLinkChanging, &T::SetOnLinkChanging);
  D.Property(u"OnLinkCreated", &T::GetOnLinkCreated, &T::SetOnLinkCreated);
  D.Property(u"OnLinkCreating", &T::GetOnLinkCreating, &T::SetOnLinkCreating);
  D.Property(u"OnLinkRemoving", &T::GetOnLinkRemoving, &T::SetOnLinkRemoving);
  D.Property(u"OnObjectRemoving", &T::GetOnObjectRemoving, &T::SetOnObjectRemoving);
  D.Property(u"OnSelectionChanged", &T::GetOnSelectionChanged, &T::SetOnSelectionChanged);
}

void RegisterBindingDiagramClasses() {
  RegisterPropertiesLazily<TZCLBindingDiagramOptionsBehavior>();
  RegisterPropertiesLazily<TZCLBindingDiagramOptionsView>();
  RegisterPropertiesLazily<TZCLBindingDiagram>();
  RegisterClasses({TZCLStyleBindingDiagram::StaticClass(), TZCLBindingDiagram::StaticClass()});
}
