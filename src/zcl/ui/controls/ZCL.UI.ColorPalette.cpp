/*
 * Shows a grid of colour cells and lets the user pick one with the mouse. Changes to items or
 * options arrive at ItemsChanged, which has the view info rebuild its list of cells and fits the
 * control's size to the grid. Painting, hit testing and the hint all read that list, so it must be
 * rebuilt whenever size, colours or options change. The selection is a colour value and not an
 * index. Office style hangs a column of tints under each item, while classic style wraps the items
 * into rows.
 */
#include "zcl/ui/controls/ZCL.UI.ColorPalette.h"

#include <algorithm>

#include "os/OS.Gdi.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- items --------------------------------------------------------------------------------------

void TZCLColorPaletteItem::DeclareProperties(TClassDeclaration<TZCLColorPaletteItem>& D) {
  D.Property(u"Color", &TZCLColorPaletteItem::GetColor, &TZCLColorPaletteItem::SetColor).Default(0);
}

void TZCLColorPaletteItem::Assign(TPersistent* Source) {
  // Goes through SetColor, so copying an equal colour notifies nobody.
  if (auto* source = dynamic_cast<TZCLColorPaletteItem*>(Source))
    SetColor(source->FColor);
  else
    inherited::Assign(Source);
}

void TZCLColorPaletteItem::SetColor(TAlphaColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // False reports a change to this item alone, which reaches ItemsChanged as a change without
  // layout.
  Changed(false);
}

TZCLColorPaletteItems::TZCLColorPaletteItems(TZCLColorPalette* AOwner)
    : TCollection(TZCLColorPaletteItem::StaticClass()), FOwner(AOwner) {}

TPersistent* TZCLColorPaletteItems::GetOwner() const { return FOwner; }

TZCLColorPaletteItem* TZCLColorPaletteItems::Add(TAlphaColor Color) {
  // Adding the item and setting its colour count as one change, so the palette is not laid out in
  // between.
  BeginUpdate();
  auto* item = TCollection::Add<TZCLColorPaletteItem>();
  item->SetColor(Color);
  EndUpdate();
  return item;
}

void TZCLColorPaletteItems::Populate(TZCLColorPaletteStyle Style) {
  // The outer update holds back the ones inside Add, so refilling leads to one layout and not one
  // per colour. The catch block ends the update before passing the exception on, or the collection
  // would stay locked.
  BeginUpdate();
  try {
    Clear();
    for (TAlphaColor c : Style == cpsOffice ? ColorPaletteOfficeColors() : ColorPaletteClassicColors()) Add(c);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLColorPaletteItems::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  // A null Item means the collection as a whole changed, so the number of cells may differ and the
  // layout must be redone.
  if (FOwner) FOwner->ItemsChanged(Item == nullptr);
}

const std::vector<TAlphaColor>& ColorPaletteOfficeColors() {
  using H = TAlphaColorHelper;
  static const std::vector<TAlphaColor> colors = {
      H::FromARGB(255, 0, 0, 255),     H::FromARGB(255, 0, 255, 0),     H::FromARGB(255, 255, 0, 0),
      H::FromARGB(255, 255, 255, 0),   H::FromARGB(255, 255, 0, 255),   H::FromARGB(255, 0, 255, 255),
      H::FromARGB(255, 0, 0, 128),     H::FromARGB(255, 0, 128, 0),     H::FromARGB(255, 128, 0, 0),
      H::FromARGB(255, 128, 128, 0),   H::FromARGB(255, 128, 0, 128),   H::FromARGB(255, 0, 128, 128),
      H::FromARGB(255, 255, 255, 255), H::FromARGB(255, 128, 128, 128), H::FromARGB(255, 0, 0, 0),
  };
  return colors;
}

// The twenty static entries of the system's default logical palette, in palette order.
const std::vector<TAlphaColor>& ColorPaletteClassicColors() {
  using H = TAlphaColorHelper;
  static const std::vector<TAlphaColor> colors = {
      H::FromARGB(255, 0, 0, 0),       H::FromARGB(255, 128, 0, 0),     H::FromARGB(255, 0, 128, 0),
      H::FromARGB(255, 128, 128, 0),   H::FromARGB(255, 0, 0, 128),     H::FromARGB(255, 128, 0, 128),
      H::FromARGB(255, 0, 128, 128),   H::FromARGB(255, 192, 192, 192), H::FromARGB(255, 192, 220, 192),
      H::FromARGB(255, 166, 202, 240), H::FromARGB(255, 255, 251, 240), H::FromARGB(255, 160, 160, 164),
      H::FromARGB(255, 128, 128, 128), H::FromARGB(255, 255, 0, 0),     H::FromARGB(255, 0, 255, 0),
      H::FromARGB(255, 255, 255, 0),   H::FromARGB(255, 0, 0, 255),     H::FromARGB(255, 255, 0, 255),
      H::FromARGB(255, 0, 255, 255),   H::FromARGB(255, 255, 255, 255),
  };
  return colors;
}

// ---- options ------------------------------------------------------------------------------------

namespace {
constexpr TZCLPersistentChanges kLayoutChange = 1;
}

void TZCLColorPaletteOptionsView::DeclareProperties(TClassDeclaration<TZCLColorPaletteOptionsView>& D) {
  using C = TZCLColorPaletteOptionsView;
  D.Property(u"CellSize", &C::GetCellSize, &C::SetCellSize).Default(16);
  D.Property(u"CellSpacing", &C::GetCellSpacing, &C::SetCellSpacing).Default(-1);
  D.Property(u"Style", &C::GetStyle, &C::SetStyle).Default(cpsOffice);
  D.Property(u"StyleOfficeTintCount", &C::GetStyleOfficeTintCount, &C::SetStyleOfficeTintCount).Default(5);
}

void TZCLColorPaletteOptionsView::SetCellSize(Integer Value) {
  // At least 1, because Calculate divides by the scaled size in classic style.
  SetIntegerField(FCellSize, std::max(Value, 1), kLayoutChange);
}

void TZCLColorPaletteOptionsView::SetCellSpacing(Integer Value) {
  // A negative value is stored as -1, which asks Calculate to derive the spacing from the width; 0
  // makes the cells touch.
  SetIntegerField(FCellSpacing, std::max(Value, -1), kLayoutChange);
}

void TZCLColorPaletteOptionsView::SetStyle(TZCLColorPaletteStyle Value) {
  if (FStyle == Value) return;
  // Changes the arrangement only. The items keep their colours until Populate is called.
  FStyle = Value;
  Changed(kLayoutChange);
}

void TZCLColorPaletteOptionsView::SetStyleOfficeTintCount(Integer Value) {
  // At least one tint, so the first-row and last-row borders in CalculateOffice have a cell to go
  // on.
  SetIntegerField(FStyleOfficeTintCount, EnsureRange(Value, 1, 10), kLayoutChange);
}

void TZCLColorPaletteOptionsView::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZCLColorPaletteOptionsView*>(Source);
  if (!source) return inherited::DoAssign(Source);
  // Uses the setters, so ranges are kept and each value that differs reports its own change.
  SetStyle(source->FStyle);
  SetCellSize(source->FCellSize);
  SetCellSpacing(source->FCellSpacing);
  SetStyleOfficeTintCount(source->FStyleOfficeTintCount);
}

void TZCLColorPaletteOptionsView::DoChanged(TZCLPersistentChanges) {
  // The options report just layout changes, so the mask needs no look.
  if (FOwner) FOwner->ItemsChanged(true);
}

// ---- style --------------------------------------------------------------------------------------

void TZCLStyleColorPalette::DeclareProperties(TClassDeclaration<TZCLStyleColorPalette>& D) {
  D.Property(u"ColorBorder1", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorBorder2", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorHatch1", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorHatch2", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorSelectedBorder1", 4, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorSelectedBorder2", 5, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZCLStyleColorPalette::InitializeResources() {
  // The slot numbers must match DeclareProperties. Both second border colours refer to the same
  // resource, so by default a selected cell stands out through ColorSelectedBorder1.
  GetColor(0)->InitializeAsRef(u"Common.Colors.Border1", false);
  GetColor(1)->InitializeAsRef(u"Common.Colors.Border2", false);
  GetColor(2)->InitializeAsColor(u"Common.Colors.Hatch1", clWhite);
  GetColor(3)->InitializeAsColor(u"Common.Colors.Hatch2", TColor(RGB(191, 191, 191)));
  GetColor(4)->InitializeAsRef(u"Common.Colors.Text", false);
  GetColor(5)->InitializeAsRef(u"Common.Colors.Border2", false);
}

// ---- view info ----------------------------------------------------------------------------------

TAlphaColor ColorPaletteTint(TAlphaColor Color, Integer Index, Integer Count) {
  using H = TAlphaColorHelper;
  Single h = 0, s = 0, l = 0;
  // Components 2, 1 and 0 are red, green and blue; 3 is alpha, which the tint takes over
  // unchanged.
  TZCLColors::RGBToHSL(H::GetComponent(Color, 2), H::GetComponent(Color, 1), H::GetComponent(Color, 0), h, s, l);
  // Falls from light to dark and stays strictly between 0 and 1. With Count 5, index 0 gives 5/6
  // and index 4 gives 1/6, so pure blue with lightness 0.5 gets tints from about 0.92 down to
  // 0.58. Hue and saturation are kept.
  const Single x = 1 - Single(Index + 1) / Single(Count + 1);
  // 0.49 rather than 0.5 keeps the darkest tints of dark colours apart from mid grey.
  const Single lightness = l >= 0.8f ? 0.8f + 0.2f * x : l >= 0.5f ? 0.5f + 0.5f * x : 0.49f * x;
  Byte r = 0, g = 0, b = 0;
  TZCLColors::HSLToRGB(h, s, lightness, r, g, b);
  return H::FromARGB(H::GetComponent(Color, 3), r, g, b);
}

void TZCLColorPaletteViewInfo::Calculate(const TRect& R) {
  // Starts from nothing, which also ends the life of pointers handed out earlier by HitTest.
  FCells.clear();
  FWidth = FHeight = 0;
  TZCLColorPaletteOptionsView* o = FPalette->GetOptionsView();
  const Integer dpi = FPalette->GetCurrentPPI();
  const Integer b = ScaleByDPI(o->GetCellSize(), dpi);
  const Integer n = FPalette->GetItems()->GetCount();
  // Automatic spacing needs at least two items, which also keeps n - 1 from being zero. Office
  // style spreads the spare width over the gaps: 15 cells of 16 in a width of 300 give (300 - 240)
  // / 14 = 4. Classic style shares out what is left after whole cells.
  Integer s = 0;
  if (o->GetCellSpacing() >= 0)
    s = ScaleByDPI(o->GetCellSpacing(), dpi);
  else if (n >= 2)
    s = o->GetStyle() == cpsOffice ? (R.Width() - b * n) / (n - 1) : (R.Width() % b) / (n - 1);
  // A control too narrow for its cells gives a negative result; the cells then touch, and the grid
  // comes out wider than R.
  s = std::max(s, 0);
  if (o->GetStyle() == cpsOffice)
    CalculateOffice(R, b, s);
  else
    CalculateClassic(R, b, s);
}

void TZCLColorPaletteViewInfo::CalculateOffice(const TRect& R, Integer b, Integer s) {
  const Integer n = FPalette->GetItems()->GetCount();
  if (n == 0) return;
  const Integer tints = FPalette->GetOptionsView()->GetStyleOfficeTintCount();
  // Tints overlap by 2 pixels so that neighbours share a frame. With b 16, s 4 and 5 tints the
  // height is 16 + 4 + 70 + 2 = 92, which is where the last tint, starting at 76, ends.
  FWidth = b * n + (n - 1) * s;
  FHeight = b + s + tints * (b - 2) + 2;
  for (Integer i = 0; i < n; ++i) {
    const TAlphaColor color = FPalette->GetItems()->GetItem(i)->GetColor();
    const Integer left = R.Left + i * (b + s);
    FCells.push_back({color, TRect(left, R.Top, left + b, R.Top + b), {mLeft, mTop, mRight, mBottom}});
    // No colour means no tints; the column stays blank below, but the grid's height does not
    // change.
    if (color == claNone) continue;
    for (Integer k = 0; k < tints; ++k) {
      const Integer top = R.Top + b + s + k * (b - 2);
      // The column has one outer frame: inner tints get only their sides, the first adds the top
      // and the last the bottom. A single tint gets all four.
      TZCLBorders borders{mLeft, mRight};
      if (k == 0) borders.Include(mTop);
      if (k == tints - 1) borders.Include(mBottom);
      FCells.push_back({ColorPaletteTint(color, k, tints), TRect(left, top, left + b, top + b), borders});
    }
  }
}

void TZCLColorPaletteViewInfo::CalculateClassic(const TRect& R, Integer b, Integer s) {
  Integer x = R.Left, y = R.Top;
  for (Integer i = 0; i < FPalette->GetItems()->GetCount(); ++i) {
    // The first cell of a row is placed even if it does not fit; without that test a control
    // narrower than one cell would add an empty row before it.
    if (x > R.Left && x + b > R.Right) {
      x = R.Left;
      y += b + s;
    }
    const TRect cell(x, y, x + b, y + b);
    FCells.push_back({FPalette->GetItems()->GetItem(i)->GetColor(), cell, {mLeft, mTop, mRight, mBottom}});
    // The widest row counts, and the size is measured from R's corner, without a trailing gap.
    FWidth = std::max(FWidth, cell.Right - R.Left);
    FHeight = std::max(FHeight, cell.Bottom - R.Top);
    x += b + s;
  }
}

void TZCLColorPaletteViewInfo::Draw(TCanvas* Canvas) {
  TZCLStyleColorPalette* style = FPalette->GetStyle();
  const HDC dc = Canvas->GetHandle();
  // The clip regions cut out below must not outlive this call, so the device context is saved and
  // restored.
  const int saved = SaveDC(dc);
  for (const TZCLColorPaletteItemViewInfo& cell : FCells) {
    // Painted first so that it shows through a colour that is not fully opaque.
    DrawCheckerboard(dc, cell.Bounds, style->GetColorHatch1()->GetAsColor(), style->GetColorHatch2()->GetAsColor(), 4);
    FillRectAlpha(Canvas, cell.Bounds, cell.Color);
    DrawDoubleFrame(Canvas, cell.Bounds, style->GetColorBorder1()->GetAsColor(), style->GetColorBorder2()->GetAsColor(),
                    cell.Borders);
    // Compares colours, so each cell with the chosen colour is framed, and none if the colour is
    // not in the grid.
    if (cell.Color == FPalette->GetColor()) {
      DrawDoubleFrame(Canvas, cell.Bounds, style->GetColorSelectedBorder1()->GetAsColor(),
                      style->GetColorSelectedBorder2()->GetAsColor(), {mLeft, mTop, mRight, mBottom});
      // Later cells overlap by the frame; they must not paint over the selection.
      ExcludeClipRect(dc, cell.Bounds.Left, cell.Bounds.Top, cell.Bounds.Right, cell.Bounds.Bottom);
    }
  }
  RestoreDC(dc, saved);
}

// Where two tints overlap, the first match wins, so the shared pixels belong to the upper one. The
// pointer leads into FCells and holds only until the next Calculate.
const TZCLColorPaletteItemViewInfo* TZCLColorPaletteViewInfo::HitTest(const TPoint& P) const {
  for (const TZCLColorPaletteItemViewInfo& cell : FCells)
    if (cell.Bounds.Contains(P)) return &cell;
  return nullptr;
}

// ---- the control --------------------------------------------------------------------------------

TZCLColorPalette::TZCLColorPalette(TComponent* AOwner) : TZCLCustomControl(AOwner) {
  FStyle = Create<TZCLStyleColorPalette>(static_cast<TObject*>(this));
  FItems = new TZCLColorPaletteItems(this);
  FViewInfo = new TZCLColorPaletteViewInfo(this);
  FOptionsView = new TZCLColorPaletteOptionsView(this);
  SetDoubleBuffered(true);
  TControlStyle style = GetControlStyle();
  // Draw leaves the gaps between cells unpainted, so the control must not claim to cover its whole
  // area.
  style.Exclude(csOpaque);
  SetControlStyle(style);
  // Comes last because ItemsChanged ignores changes until the view info and options exist.
  FItems->Populate(cpsOffice);
}

TZCLColorPalette::~TZCLColorPalette() {
  // Goes first and is set to null, so changes reported while the items are being freed stop at the
  // test in ItemsChanged.
  Free(FOptionsView);
  FOptionsView = nullptr;
  delete FViewInfo;
  FViewInfo = nullptr;
  Free(FItems);
  FItems = nullptr;
  Free(FStyle);
}

void TZCLColorPalette::DeclareProperties(TClassDeclaration<TZCLColorPalette>& D) {
  using C = TZCLColorPalette;
  D.Property(u"Color", &C::GetColor, &C::SetColor).Default(0);
  D.Property(u"DoubleBuffered", &C::GetDoubleBuffered, &C::SetDoubleBuffered).Default(true);
  D.Property(u"FocusOnClick", &C::GetFocusOnClick, &C::SetFocusOnClick).Default(false);
  D.Property(u"Items", &C::GetItems, &C::SetItems);
  D.Property(u"OptionsView", &C::GetOptionsView, &C::SetOptionsView);
  D.Property(u"ResourceCollection", &C::GetResourceCollection, &C::SetResourceCollection);
  D.Property(u"Style", &C::GetStyle, &C::SetStyle);
  D.Event(u"OnColorChanged", &C::OnColorChanged);
}

void TZCLColorPalette::SetColor(TAlphaColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // Fires for changes from code as well as from the mouse, with FColor already updated.
  if (OnColorChanged) OnColorChanged(this);
  Invalidate();
}

bool TZCLColorPalette::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (!FViewInfo || !FOptionsView) return false;
  // Lays the cells out for the proposed width. Callers that end up with another size have to
  // calculate again, as ItemsChanged does.
  FViewInfo->Calculate(TRect(0, 0, NewWidth, NewHeight));
  NewWidth = FViewInfo->GetWidth();
  NewHeight = FViewInfo->GetHeight();
  return true;
}

void TZCLColorPalette::ItemsChanged(bool Layout) {
  if (!FViewInfo || !FOptionsView || GetComponentState().Contains(csDestroying)) return;
  if (Layout) {
    // The grid's size is the control's size whatever AutoSize says.
    Integer w = GetWidth(), h = GetHeight();
    // May leave the cells laid out for the old size, which is why they are calculated once more
    // after SetBounds.
    CanAutoSize(w, h);
    if (w != GetWidth() || h != GetHeight())
      SetBounds(GetLeft(), GetTop(), w, h);
  }
  // A changed colour keeps the layout but its cells take the new colour (and tints).
  FViewInfo->Calculate(TRect(0, 0, GetWidth(), GetHeight()));
  Invalidate();
}

void TZCLColorPalette::BoundsChanged() {
  inherited::BoundsChanged();
  if (!FViewInfo || !FOptionsView || GetComponentState().Contains(csDestroying)) return;
  Integer w = GetWidth(), h = GetHeight();
  CanAutoSize(w, h);
  // SetBounds leads back here with the new size. In office style a width of 300 with 15 cells of
  // 16 becomes 296, which again gives a spacing of 4 and so 296, and the repetition stops.
  if (w != GetWidth() || h != GetHeight()) SetBounds(GetLeft(), GetTop(), w, h);
}

void TZCLColorPalette::Paint() {
  inherited::Paint();
  FViewInfo->Draw(GetCanvas());
}

void TZCLColorPalette::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // The button is not looked at, so each one selects. A click in a gap keeps the current colour.
  // The colour is passed by value, so an OnColorChanged handler may rebuild the cells.
  if (const TZCLColorPaletteItemViewInfo* cell = FViewInfo->HitTest(TPoint(X, Y))) SetColor(cell->Color);
}

void TZCLColorPalette::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  UpdateHotCell(TPoint(X, Y));
}

void TZCLColorPalette::MouseLeave() {
  inherited::MouseLeave();
  // Cells start at 0, so this point hits none and clears the hint.
  UpdateHotCell(TPoint(-1, -1));
}

void TZCLColorPalette::UpdateHotCell(const TPoint& P) {
  const TZCLColorPaletteItemViewInfo* cell = FViewInfo->HitTest(P);
  // The cells lie in one vector, so the pointer's distance from the start is the index; -1 stands
  // for no cell.
  const Integer index = cell ? Integer(cell - FViewInfo->GetCells().data()) : -1;
  if (index == FHotCell) return;
  FHotCell = index;
  SetHint(cell ? TAlphaColorHelper::ToString(cell->Color) : String());
  // Ends the hint of the previous cell. The test above keeps moves within one cell from doing this
  // again and again.
  if (Application) Application->CancelHint();
}

void TZCLColorPalette::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  // The style is a separate object, so it is told the new DPI here.
  FStyle->SetTargetDPI(Value);
}

void RegisterColorPaletteClasses() {
  RegisterPropertiesLazily<TZCLColorPaletteItem>();
  RegisterPropertiesLazily<TZCLColorPaletteOptionsView>();
  RegisterPropertiesLazily<TZCLStyleColorPalette>();
  RegisterPropertiesLazily<TZCLColorPalette>();
  // The item and options classes only have their properties registered; the palette creates both
  // itself, the items through its collection.
  RegisterClasses({TZCLColorPalette::StaticClass(), TZCLStyleColorPalette::StaticClass()});
}
