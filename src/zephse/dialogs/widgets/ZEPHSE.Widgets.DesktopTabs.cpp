/*
 * Draws a tab strip from skin images and runs a picker whose notes are hit-tested, highlighted and
 * painted from geometry computed ahead of time. A changed picker item reports through its
 * collection's Update to RecomputeItems, which rescales every item and repaints. ItemAt and Paint
 * read the stored rectangles, so they are only as current as the last recomputation. Mouse
 * movement maintains the hot item, which decides both the line colour and the item a click
 * reports. The strip shows no page of its own: its content rectangle stays empty.
 */
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {
// The holder frees the image if a step throws; Release then hands it to the caller, who owns it.
TZCLSkinImage* LoadImage(StringView Name, Integer Frames, const TRect& Margins) {
  TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
  image->LoadFromResource(nullptr, Name, u"BITMAP");
  image->SetLayout(ilVertical);
  image->SetFrameCount(Frames);
  image->SetMargins(Margins);
  image->SetStretchMode(isStretch);
  return image.Release();
}
}  // namespace

// ---- desktop tabs ---------------------------------------------------------------------------------

TZEPHSEDesktopTabs::TZEPHSEDesktopTabs(TComponent* AOwner) : TZCLTabControl(AOwner) {}

TZEPHSEDesktopTabs::~TZEPHSEDesktopTabs() {
  Free(FHeader);
  Free(FBackground);
}

void TZEPHSEDesktopTabs::AfterConstruction() {
  // Both images are loaded before the inherited call because the drawing methods use them without
  // a null check. The header's four frames are light, light active, dark and dark active; the
  // background has one light and one dark.
  FHeader = LoadImage(u"DESKTOPTABS_HEADER", 4, TRect(6, 6, 6, 6));
  FBackground = LoadImage(u"DESKTOPTABS_BACKGROUND", 2, TRect(0, 0, 0, 3));
  inherited::AfterConstruction();
}

// A repaint is enough here: the mode only picks image frames and no rectangle depends on it.
void TZEPHSEDesktopTabs::SetDarkMode(bool Value) {
  if (Value == FDarkMode) return;
  FDarkMode = Value;
  Invalidate();
}

// The cast back is valid because AddTab stores a TObject pointer as the tab's data. Index is not
// checked here, so callers pass one below the tab count.
TObject* TZEPHSEDesktopTabs::GetTabData(Integer Index) { return static_cast<TObject*>(GetTabs()->GetTab(Index)->Data); }

void TZEPHSEDesktopTabs::CalculateRects() {
  const TRect client = GetClientRect();
  // The strip keeps 4 pixels free on each side; GetTabMargins uses the bottom gap to lengthen the
  // active tab.
  FTabAreaRect = TRect(client.Left + 4, client.Top + 4, client.Right - 4, client.Bottom - 4);
  FContentRect = TRect();
}

// The bottom margin comes out negative, which extends the tab: a client height of 40 puts the
// area's bottom at 36 and gives 36 - 40 = -4.
TRect TZEPHSEDesktopTabs::GetTabMargins(const TZCLTabViewItem& Item) {
  // The active tab reaches down to the control's bottom edge.
  return Item.Active ? TRect(0, 0, 0, FTabAreaRect.Bottom - GetClientHeight()) : TRect();
}

TRect TZEPHSEDesktopTabs::GetTabTextMargins(const TZCLTabViewItem& Item) {
  TRect r = inherited::GetTabTextMargins(Item);
  // Doubles the inherited bottom margin, for example 3 to 6, for the tab that GetTabMargins makes
  // taller.
  if (Item.Active) r.Bottom += r.Bottom;
  return r;
}

Integer TZEPHSEDesktopTabs::CalculateTabWidth(const TZCLTabViewItem& Item) {
  const Integer width = inherited::CalculateTabWidth(Item);
  // Equals the larger of width and 100, plus 8: 60 gives 108, 100 gives 108 and 150 gives 158.
  return width < 100 ? 108 : width + 8;
}

void TZEPHSEDesktopTabs::DrawContentArea(TCanvas* Canvas) {
  // Fills the whole client area, since CalculateRects leaves the content rectangle empty.
  FBackground->Draw(Canvas, GetClientRect(), FDarkMode ? 1 : 0);
}

void TZEPHSEDesktopTabs::DrawTab(TCanvas* Canvas, const TZCLTabViewItem& Item) {
  if (Item.Bounds.IsEmpty()) return;
  Canvas->SetFont(GetFont());
  // Dark mode adds 2 and the active state 1, so an active tab in dark mode takes frame 3. This
  // order has to match the frames in the image.
  FHeader->Draw(Canvas, Item.Bounds, (FDarkMode ? 2 : 0) + (Item.Active ? 1 : 0));
  DrawTabText(Canvas, Item);
}

void TZEPHSEDesktopTabs::DoActiveIndexChanged() {
  inherited::DoActiveIndexChanged();
  // Only a tab the user picked moves the desktop; the desktop sets the active tab itself.
  if (FUserInput && FTabChosen && FActiveIndex >= 0 && FActiveIndex < GetTabs()->GetCount())
    FTabChosen(GetTabData(FActiveIndex));
}

// ---- picker items ---------------------------------------------------------------------------------

TZEPHSEPickerItem::TZEPHSEPickerItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TZEPHSEPickerItem::DeclareProperties(TClassDeclaration<TZEPHSEPickerItem>& D) {
  using T = TZEPHSEPickerItem;
  // These defaults repeat the field initialisers in the header; change both together, or a new
  // item no longer starts at its declared defaults.
  D.Property(u"Color", &T::GetColor, &T::SetColor).Default(static_cast<TColor>(255));
  D.Property(u"NoteX", &T::GetNoteX, &T::SetNoteX).Default(0);
  D.Property(u"NoteY", &T::GetNoteY, &T::SetNoteY).Default(0);
  D.Property(u"PickX", &T::GetPickX, &T::SetPickX).Default(0);
  D.Property(u"PickY", &T::GetPickY, &T::SetPickY).Default(0);
  D.Property(u"NoteSize", &T::GetNoteSize, &T::SetNoteSize).Default(15);
}

// Copies the fields directly and reports once at the end, so the picker recomputes one time
// instead of once per property. The scaled points are not copied, as that recomputation derives
// them for this item's own picker. Other source types go to the base class.
void TZEPHSEPickerItem::Assign(TPersistent* Source) {
  auto* item = dynamic_cast<TZEPHSEPickerItem*>(Source);
  if (!item) {
    inherited::Assign(Source);
    return;
  }
  FColor = item->FColor;
  FNoteX = item->FNoteX;
  FNoteY = item->FNoteY;
  FPickX = item->FPickX;
  FPickY = item->FPickY;
  FNoteSize = item->FNoteSize;
  Changed(false);
}

// Shared by the integer setters: an unchanged value stops here and costs no recomputation or
// repaint.
void TZEPHSEPickerItem::SetValue(Integer& Field, Integer Value) {
  if (Field == Value) return;
  Field = Value;
  Changed(false);
}

void TZEPHSEPickerItem::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed(false);
}
void TZEPHSEPickerItem::SetNoteX(Integer Value) { SetValue(FNoteX, Value); }
void TZEPHSEPickerItem::SetNoteY(Integer Value) { SetValue(FNoteY, Value); }
void TZEPHSEPickerItem::SetPickX(Integer Value) { SetValue(FPickX, Value); }
void TZEPHSEPickerItem::SetPickY(Integer Value) { SetValue(FPickY, Value); }
void TZEPHSEPickerItem::SetNoteSize(Integer Value) { SetValue(FNoteSize, Value); }

// Derives the points and the note's rectangle from the 96-DPI values. With note (40, 20) and size
// 15 at 96 DPI, 15 / 2 is 7, so the rectangle runs from (33, 13) to (48, 28).
void TZEPHSEPickerItem::Recompute(Integer DPI) {
  FScaledPick = TPoint(ScaleByDPI(FPickX, DPI), ScaleByDPI(FPickY, DPI));
  FScaledNote = TPoint(ScaleByDPI(FNoteX, DPI), ScaleByDPI(FNoteY, DPI));
  const Integer size = ScaleByDPI(FNoteSize, DPI);
  FNoteRect = TRect(FScaledNote.X - size / 2, FScaledNote.Y - size / 2, 0, 0);
  // Taking the far edges from Left and Top keeps the width at exactly size; adding size / 2 to the
  // centre would lose a pixel for odd sizes.
  FNoteRect.Right = FNoteRect.Left + size;
  FNoteRect.Bottom = FNoteRect.Top + size;
}

TZEPHSEPickerItems::TZEPHSEPickerItems(TZEPHSEPicker* APicker)
    : TCollection(TZEPHSEPickerItem::StaticClass()), FPicker(APicker) {}

TPersistent* TZEPHSEPickerItems::GetOwner() const { return FPicker; }

// Ignores which item changed, because RecomputeItems handles them all and also has to notice when
// the hot item is gone.
void TZEPHSEPickerItems::Update(TCollectionItem*) {
  if (FPicker) FPicker->RecomputeItems();
}

// ---- picker ---------------------------------------------------------------------------------------

TZEPHSEPicker::TZEPHSEPicker(TComponent* AOwner)
    : TZCLGraphicControl(AOwner), FColor(clBtnFace), FItems(new TZEPHSEPickerItems(this)) {}

TZEPHSEPicker::~TZEPHSEPicker() {
  TZEPHSEPickerItems* items = FItems;
  // Cleared before the items are freed, so that an Update raised during their destruction meets
  // the null check in RecomputeItems instead of a half-destroyed collection.
  FItems = nullptr;
  FHotItem = nullptr;
  Free(items);
}

void TZEPHSEPicker::DeclareProperties(TClassDeclaration<TZEPHSEPicker>& D) {
  using T = TZEPHSEPicker;
  D.Property(u"Color", &T::GetBackgroundColor, &T::SetBackgroundColor).Default(clBtnFace);
  D.Property(u"ColorLines", &T::GetColorLines, &T::SetColorLines).Default(static_cast<TColor>(0x808080));
  D.Property(u"ColorLinesFocused", &T::GetColorLinesFocused, &T::SetColorLinesFocused).Default(static_cast<TColor>(0));
  D.Property(u"ColorNoteBackground", &T::GetColorNoteBackground, &T::SetColorNoteBackground)
      .Default(static_cast<TColor>(0xFFFFFF));
  D.Property(u"Items", &T::GetItems, &T::SetItems);
  D.Event(u"OnItemClick", &T::OnItemClick);
  D.Event(u"OnPaint", &T::OnPaint);
}

void TZEPHSEPicker::SetBackgroundColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Invalidate();
}

// Shared by the three line and note colours. Colours do not affect geometry, so a repaint suffices
// without a recomputation.
void TZEPHSEPicker::SetColorValue(TColor& Field, TColor Value) {
  if (Field == Value) return;
  Field = Value;
  Invalidate();
}
void TZEPHSEPicker::SetColorLines(TColor Value) { SetColorValue(FColorLines, Value); }
void TZEPHSEPicker::SetColorLinesFocused(TColor Value) { SetColorValue(FColorLinesFocused, Value); }
void TZEPHSEPicker::SetColorNoteBackground(TColor Value) { SetColorValue(FColorNoteBackground, Value); }

void TZEPHSEPicker::RecomputeItems() {
  // Null during destruction, when the collection may still report changes.
  if (!FItems) return;
  bool hotAlive = false;
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHSEPickerItem* item = FItems->GetPickerItem(i);
    item->Recompute(GetCurrentPPI());
    // Compares addresses only and never reads through FHotItem, which may point to an item that
    // has been deleted.
    hotAlive = hotAlive || item == FHotItem;
  }
  if (!hotAlive) FHotItem = nullptr;
  Invalidate();
}

void TZEPHSEPicker::SetTargetDPI(Integer DPI) {
  // The inherited call goes first so that GetCurrentPPI, read by RecomputeItems, already reflects
  // the new DPI.
  inherited::SetTargetDPI(DPI);
  RecomputeItems();
}

TZEPHSEPickerItem* TZEPHSEPicker::ItemAt(const TPoint& P) const {
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHSEPickerItem* item = FItems->GetPickerItem(i);
    const TRect r = item->GetNoteRect();
    // Skips notes of zero size, which would otherwise divide by a zero radius below.
    if (r.IsEmpty()) continue;
    // Pixel centres against the ellipse inscribed in the rectangle.
    const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
    // For the rectangle (33, 13) to (48, 28) the radii are 7.5. Pixel (33, 20) gives dx = -7 /
    // 7.5, whose square is 0.87, a hit; corner (33, 13) gives 1.74, a miss.
    const double dx = (P.X + 0.5 - (r.Left + rx)) / rx, dy = (P.Y + 0.5 - (r.Top + ry)) / ry;
    if (dx * dx + dy * dy <= 1.0) return item;
  }
  return nullptr;
}

// Repaints only when the hot item changes, so moving within one note causes no painting.
void TZEPHSEPicker::SetHotItem(TZEPHSEPickerItem* Value) {
  if (Value == FHotItem) return;
  FHotItem = Value;
  Invalidate();
}

void TZEPHSEPicker::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // Must precede the cursor choice, which reads the updated FHotItem.
  SetHotItem(ItemAt(TPoint(X, Y)));
  SetCursor(FHotItem ? crHandPoint : crDefault);
}

void TZEPHSEPicker::MouseLeave() {
  inherited::MouseLeave();
  SetHotItem(nullptr);
}

void TZEPHSEPicker::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Reports the item found by the last mouse move; X and Y are not tested again.
  if (FHotItem && OnItemClick) OnItemClick(this, FHotItem);
}

void TZEPHSEPicker::Paint() {
  TCanvas* canvas = GetCanvas();
  FillRectColor(canvas, GetClientRect(), FColor);
  // The owner draws over the background but under the lines and notes, and before the shared
  // renderer is started.
  if (OnPaint) OnPaint(this);
  if (FItems->GetCount() == 0) return;
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(canvas);
  render->SetGeometrySmoothing(2);
  const TAlphaColor noteBackground = TAlphaColorHelper::FromColor(FColorNoteBackground);
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    TZEPHSEPickerItem* item = FItems->GetPickerItem(i);
    const TAlphaColor line = TAlphaColorHelper::FromColor(item == FHotItem ? FColorLinesFocused : FColorLines);
    const TPoint pick = item->GetScaledPick(), note = item->GetScaledNote();
    const TRect r = item->GetNoteRect();
    // The line ends at the note's centre and is drawn first, so the ellipses cover its inner end.
    render->DrawLine(float(pick.X), float(pick.Y), float(note.X), float(note.Y), line, 1, ssSolid);
    render->FillEllipse(r, noteBackground);
    // The inset of 2 leaves a ring of the note background around the item's colour: a 15-pixel
    // note gets an 11-pixel core. The inset is not scaled with the DPI.
    render->FillEllipse(TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2),
                        TAlphaColorHelper::FromColor(item->GetColor()));
    render->DrawEllipse(r, line, 1, ssSolid);
  }
  // The renderer is shared, so smoothing is set back before it is given up.
  render->SetGeometrySmoothing(0);
  render->EndPaint();
}

namespace detail {
// Properties are registered just for the two classes that declare them. The item class is missing
// from RegisterClasses; its collection receives it in the constructor.
void DesktopTabsInit() {
  RegisterPropertiesLazily<TZEPHSEPickerItem>();
  RegisterPropertiesLazily<TZEPHSEPicker>();
  RegisterClasses({TZEPHSEDesktopTabs::StaticClass(), TZEPHSEPicker::StaticClass(), TZEPHSEZoom::StaticClass()});
}
}  // namespace detail
