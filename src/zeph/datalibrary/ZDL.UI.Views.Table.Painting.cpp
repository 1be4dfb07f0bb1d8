/*
 * Styles, paints, measures and hit-tests a table view with column headers, rows, group headers, a
 * banner, group details and album thumbnails. The style holds colours, fonts, margins and textures
 * in numbered slots, and the painter turns them into drawing calls and DPI-scaled sizes for the
 * view-info classes. The root view info picks a content object by view mode, lays out the banner
 * above it, draws the banner and side part after it and hit-tests in the reverse order. The
 * painter caches its star images and preview placeholder, so Reset must run before a changed
 * style, zoom or DPI can show in them.
 */
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"

#include <algorithm>
#include <cstdint>

#include "zeph/datalibrary/ZDL.UI.Views.Table.AlbumThumbnails.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.GroupDetails.h"

#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ScrollBars.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zeph/base/ZBL.UI.RatingStars.h"

namespace {
// M is used as four side widths, not as a rectangle: R (0,0,100,20) with M (4,2,4,2) gives
// (4,2,96,18). Nothing is clamped, so margins wider than R turn the result inside out.
TRect Shrunk(const TRect& R, const TRect& M) { return TRect(R.Left + M.Left, R.Top + M.Top, R.Right - M.Right, R.Bottom - M.Bottom); }

// Each side is scaled on its own, because M holds four independent margins.
TRect Scaled(const TRect& M, Integer DPI) {
  return TRect(ScaleByDPI(M.Left, DPI), ScaleByDPI(M.Top, DPI), ScaleByDPI(M.Right, DPI), ScaleByDPI(M.Bottom, DPI));
}

// The cast is unchecked, so it holds only for sub classes that really are table views.
TZDLTableViewSubClass* ViewOf(TZCLCompoundControlSubClass* SubClass) { return static_cast<TZDLTableViewSubClass*>(SubClass); }
TZDLTableViewSubClass* ZDLView(TZCLCompoundControlSubClass* SubClass) { return ViewOf(SubClass); }

// Hit-test values are kept in the object slots of the hit test.
void SetHitValue(TZCLHitTestInfo* HitTest, const String& Key, Integer Value) {
  // The integer itself is stored as the pointer value, so this slot must never be dereferenced or
  // freed as an object. ZDLHitValue reverses the cast.
  HitTest->SetHitObjectData(Key, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(Value)));
}
}  // namespace

// Reads back a number stored by SetHitValue. A stored 0 and a null slot both give 0, so test the
// matching hit flag first: the first short link has index 0 too.
Integer ZDLHitValue(TZCLHitTestInfo* HitTest, const String& Key) {
  return static_cast<Integer>(reinterpret_cast<std::intptr_t>(HitTest->GetHitObjectData(Key)));
}

// ---- style ----------------------------------------------------------------------------------

void TZDLStyleTableView::DeclareProperties(TClassDeclaration<TZDLStyleTableView>& D) {
  // The numbers are slot indexes and must agree with those used in InitializeResources and the
  // painter. Each resource kind has its own numbering, which is why 10 can be both a font and a
  // texture.
  D.Property(u"GroupDetailsColor", 40, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"GroupDetailsColorBorder", 41, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"GroupDetailsColorText", 42, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ThumbnailsContentSeparator", 43, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"GroupDetailsTitleFont", 10, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"GroupDetailsContentOffsets", 2, &TZCLStyle::GetMargins, &TZCLStyle::SetMargins);
  D.Property(u"ThumbnailsContentOffsets", 3, &TZCLStyle::GetMargins, &TZCLStyle::SetMargins);
  D.Property(u"ThumbnailsContentPadding", 4, &TZCLStyle::GetMargins, &TZCLStyle::SetMargins);
  D.Property(u"GroupDetailsTitleOffsets", 5, &TZCLStyle::GetMargins, &TZCLStyle::SetMargins);
  D.Property(u"ColumnHeaderFilterButton", 10, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"GroupDetailsPreviewArea", 11, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"Marks", 12, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"ThumbnailsExpandButton", 13, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"GroupDetailsAllowResize", &TZDLStyleTableView::GetGroupDetailsAllowResize,
             &TZDLStyleTableView::SetGroupDetailsAllowResize)
      .Default(false);
  D.Property(u"GroupDetailsMinWidth", &TZDLStyleTableView::GetGroupDetailsMinWidth,
             &TZDLStyleTableView::SetGroupDetailsMinWidth)
      .Default(0);
  D.Property(u"GroupDetailsWidth", &TZDLStyleTableView::GetGroupDetailsWidth, &TZDLStyleTableView::SetGroupDetailsWidth)
      .Default(200);
  D.Property(u"ThumbnailsCellSpacing", &TZDLStyleTableView::GetThumbnailsCellSpacing,
             &TZDLStyleTableView::SetThumbnailsCellSpacing)
      .Default(8);
}

// Gives the slots of DeclareProperties their resource names and defaults. Colours 14 and 15 also
// get defaults here, although DeclareProperties does not list them.
void TZDLStyleTableView::InitializeResources() {
  inherited::InitializeResources();
  GetColor(14)->InitializeDefault(u"ZDLTable.Colors.RowHovered", claNone);
  GetColor(15)->InitializeDefault(u"ZDLTable.Colors.RowHoveredText", TAlphaColor(0xFF0000FF));
  GetColor(40)->InitializeDefault(u"ZDLTable.Colors.GroupDetails", TAlphaColor(0xFFF0F0F0));
  GetColor(41)->InitializeDefault(u"ZDLTable.Colors.GroupDetailsBorder", TAlphaColor(0xFFC0C0C0));
  GetColor(42)->InitializeDefault(u"ZDLTable.Colors.GroupDetailsText", TAlphaColor(0xFF0000FF));
  // claDefault acts as a marker rather than a colour to paint: ThumbnailsSeparatorColor replaces
  // it with colour 9.
  GetColor(43)->InitializeDefault(u"ZDLTable.Colors.ThumbnailsContentSeparator", claDefault);
  GetFont(10)->InitializeDefault(u"TreeList.Fonts.GroupHeader");
  GetMargins(2)->InitializeDefault(u"ZDLTable.Margins.GroupDetailsContentOffsets", TRect(4, 4, 4, 4));
  GetMargins(3)->InitializeDefault(u"ZDLTable.Margins.ThumbnailsContentOffsets", TRect(8, 8, 8, 8));
  GetMargins(4)->InitializeDefault(u"", TRect());
  GetMargins(5)->InitializeDefault(u"ZDLTable.Margins.GroupDetailsTitleOffsets", TRect(4, 12, 4, 4));
  ZDLLoadBitmapTexture(GetTexture(10), u"ZDLTable.Textures.FilterButton", u"TZDLTABLEVIEW_FILTERBUTTON", 2, isCenter);
  GetTexture(11)->InitializeDefault(u"");
  ZDLLoadBitmapTexture(GetTexture(12), u"ZDLTable.Textures.Marks", u"TZDLTABLEVIEW_MARKS", 6, isStretch);
  GetTexture(13)->InitializeDefault(u"");
}

// Writes the four plain fields directly instead of through the setters, so no notification is sent
// for each one. The limits still hold because the source's own setters applied them. A source of
// another class gets only the inherited handling.
void TZDLStyleTableView::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* source = dynamic_cast<TZDLStyleTableView*>(Source)) {
    FGroupDetailsAllowResize = source->FGroupDetailsAllowResize;
    FGroupDetailsMinWidth = source->FGroupDetailsMinWidth;
    FGroupDetailsWidth = source->FGroupDetailsWidth;
    FThumbnailsCellSpacing = source->FThumbnailsCellSpacing;
  }
}

// Reports a change of a plain value through the same ResourceChanged call for all setters. They
// reach it only after the stored value has really changed.
void TZDLStyleTableView::StyleChanged() { ResourceChanged(this, nullptr); }

void TZDLStyleTableView::SetGroupDetailsAllowResize(bool Value) {
  if (Value == FGroupDetailsAllowResize) return;
  FGroupDetailsAllowResize = Value;
  StyleChanged();
}

void TZDLStyleTableView::SetGroupDetailsMinWidth(Integer Value) {
  // A negative minimum becomes 0. Setting the current width again then lifts it to the new
  // minimum: width 200 with minimum 250 becomes 250. Lowering the minimum later does not bring the
  // 200 back.
  FGroupDetailsMinWidth = std::max(0, Value);
  SetGroupDetailsWidth(FGroupDetailsWidth);
}

void TZDLStyleTableView::SetGroupDetailsWidth(Integer Value) {
  // The limit is applied before the comparison, so asking for 50 when both minimum and width are
  // 250 counts as no change and sends no notification.
  Value = std::max(Value, FGroupDetailsMinWidth);
  if (Value == FGroupDetailsWidth) return;
  FGroupDetailsWidth = Value;
  StyleChanged();
}

void TZDLStyleTableView::SetThumbnailsCellSpacing(Integer Value) {
  Value = std::max(0, Value);
  if (Value == FThumbnailsCellSpacing) return;
  FThumbnailsCellSpacing = Value;
  StyleChanged();
}

// ---- painter --------------------------------------------------------------------------------

TZDLTableViewPainter::TZDLTableViewPainter(TZDLTableViewSubClass* AView)
    : TZCLTreeListCustomViewInfo(AView), FStars(Create<TZBLRatingStars>()) {}

// The painter owns the stars object it created in its constructor.
TZDLTableViewPainter::~TZDLTableViewPainter() { Free(FStars); }

TZDLStyleTableView* TZDLTableViewPainter::Style() const { return static_cast<TZDLStyleTableView*>(GetTreeList()->GetStyle()); }

// Drops the cached placeholder and rebuilds the star images from the Marks texture at the current
// DPI. The placeholder is only marked as not ready here; GetPreviewPlaceholder makes it again at
// its next use.
void TZDLTableViewPainter::Reset() {
  FPlaceholder = nullptr;
  FPlaceholderReady = false;
  FStars->Build(Style()->GetMarks()->GetImage(FSubClass->GetCurrentDpi(), TZCLBoolean::Default));
}

void ZDLDrawImage(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image, Integer Flags) {
  // A missing picture or an area without size is a normal case and draws nothing, so callers need
  // no check of their own.
  if (!Image || R.IsEmpty()) return;
  try {
    // Only ZDLImageDrawProportional keeps the aspect ratio; every other flag value stretches the
    // picture to fill R.
    Image->DrawOnCanvas(Canvas, R, Flags == ZDLImageDrawProportional ? afmProportionalStretch : afmStretch,
                        ZEPH_QUALITY_HIGH, false);
  } catch (const Exception&) {
    // A picture that cannot be drawn leaves its place empty.
  }
}

TRect TZDLTableViewPainter::GetPreviewAreaMargins() { return Style()->GetGroupDetailsPreviewArea()->GetContentOffsets(); }

// Renders frame 0 of the preview texture into a picture and caches it until Reset. A null result
// means that the style has no usable texture, and DrawThumbnailPreview then leaves the place
// empty.
IPtr<IZBLImage> TZDLTableViewPainter::GetPreviewPlaceholder() {
  if (FPlaceholderReady) return FPlaceholder;
  // Set before the work begins, so that a null result is remembered as well and the texture is not
  // examined again at each paint.
  FPlaceholderReady = true;
  TZCLResourceTexture* texture = Style()->GetGroupDetailsPreviewArea();
  if (texture->IsEmpty()) return FPlaceholder;
  const TSize frame = texture->GetFrameSize();
  if (frame.cx <= 0 || frame.cy <= 0) return FPlaceholder;
  TZCLBitmap bitmap(frame.cx, frame.cy);
  texture->Draw(bitmap.GetCanvas(), bitmap.GetClientRect(), 0);
  IPtr<IZBLImage> image(Create<TZBLImage>(static_cast<TBitmap*>(&bitmap)));
  // Combines zoom and DPI into one percentage. Zoom 100 at 144 DPI gives 150, so a frame 64 pixels
  // wide becomes 96.
  const Integer factor = MulDiv(ZDLView(FSubClass)->GetZoom(), FSubClass->GetCurrentDpi(), 96);
  image->Resize(TSize(MulDiv(frame.cx, factor, 100), MulDiv(frame.cy, factor, 100)));
  FPlaceholder = image;
  return FPlaceholder;
}

void TZDLTableViewPainter::DrawGroupDetailsBackground(TCanvas* Canvas, const TRect& R) {
  FillRectAlpha(Canvas, R, Style()->GetGroupDetailsColor()->GetValue());
  // The border is the last pixel column inside R and is painted after the fill, which would
  // otherwise cover it.
  FillRectAlpha(Canvas, TRect(R.Right - 1, R.Top, R.Right, R.Bottom), Style()->GetGroupDetailsColorBorder()->GetValue());
}

// Layers the preview: frame 0 lies beneath, the picture sits inside the texture's content offsets,
// and frame 1, if there is one, goes on top so that it can overlap the picture's edges.
void TZDLTableViewPainter::DrawGroupDetailsPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image) {
  TZCLResourceTexture* texture = Style()->GetGroupDetailsPreviewArea();
  texture->Draw(Canvas, R, 0);
  ZDLDrawImage(Canvas, Shrunk(R, GetPreviewAreaMargins()), Image, ZDLImageDrawProportional);
  if (texture->GetFrameCount() > 1) texture->Draw(Canvas, R, 1);
}

void TZDLTableViewPainter::DrawGroupDetailsSeparator(TCanvas* Canvas, const TRect& R) {
  FillRectAlpha(Canvas, R, Style()->GetGroupDetailsColorBorder()->GetValue());
}

void TZDLTableViewPainter::PrepareGroupDetailsFont(TCanvas* Canvas) {
  GetTreeList()->PrepareFont(Canvas, -1);
  // The colour is set after PrepareFont so that preparing the font cannot overwrite it.
  Canvas->GetFont()->SetColor(Style()->GetGroupDetailsColorText()->GetAsColor());
}

void TZDLTableViewPainter::PrepareGroupDetailsTitleFont(TCanvas* Canvas) {
  GetTreeList()->PrepareFont(Canvas, TZDLStyleTableView::GroupDetailsTitleFontIndex);
}

// Chooses between three cases: colour 10 when not selected, colour 12 when selected and focused,
// and otherwise the row selection colour, which depends on whether the control has the focus.
// PrepareThumbnailFont makes the same choice for the text, so change both together to keep text
// and background matched.
void TZDLTableViewPainter::DrawThumbnailBackground(TCanvas* Canvas, const TRect& R, bool Selected, bool Focused) {
  TZDLStyleTableView* style = Style();
  TAlphaColor color = style->GetColor(10)->GetValue();
  if (Selected) color = Focused ? style->GetColor(12)->GetValue() : style->GetRowSelectedColor(FSubClass->IsFocused());
  FillRectAlpha(Canvas, R, color);
}

TAlphaColor TZDLTableViewPainter::ThumbnailsSeparatorColor() {
  const TAlphaColor color = Style()->GetThumbnailsContentSeparator()->GetValue();
  return color == claDefault ? Style()->GetColor(9)->GetValue() : color;
}

void TZDLTableViewPainter::DrawThumbnailsSeparator(TCanvas* Canvas, const TRect& R) {
  FillRectAlpha(Canvas, R, ThumbnailsSeparatorColor());
}

// Falls back to the group header's button when the style has no thumbnail button. Both the size
// and the drawing go through here, so they refer to the same texture.
TZCLResourceTexture* TZDLTableViewPainter::ThumbnailExpandButton() {
  TZCLResourceTexture* own = Style()->GetThumbnailsExpandButton();
  return own->IsEmpty() ? Style()->GetGroupHeaderExpandButton() : own;
}

void TZDLTableViewPainter::DrawThumbnailExpandButton(TCanvas* Canvas, const TRect& R, bool Expanded, bool Selected) {
  TZCLResourceTexture* texture = ThumbnailExpandButton();
  // Frames 0 and 1 are collapsed and expanded; 2 and 3 are the same pair for a selected item. With
  // fewer than four frames the selection is ignored, so a selected expanded button uses frame 3 of
  // a full texture but frame 1 of a short one.
  texture->Draw(Canvas, R, (Expanded ? 1 : 0) + (Selected && texture->GetFrameCount() >= 4 ? 2 : 0));
}

// The placeholder is stretched to fill R, while a real picture keeps its proportions.
void TZDLTableViewPainter::DrawThumbnailPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image) {
  if (Image)
    ZDLDrawImage(Canvas, R, Image, ZDLImageDrawProportional);
  else
    ZDLDrawImage(Canvas, R, GetPreviewPlaceholder(), ZDLImageDrawStretch);
}

void TZDLTableViewPainter::DrawThumbnailFrame(TCanvas* Canvas, const TRect& R) {
  HRGN saved = ClipRegionSave(Canvas->GetHandle());
  // Excludes everything but the outermost pixel columns, so the fill below leaves just a left and
  // a right line. For R from 10 to 50 these are columns 10 and 49. The saved clip region must be
  // restored afterwards, or later drawing on this canvas would stay clipped.
  ClipRegionExclude(Canvas->GetHandle(), TRect(R.Left + 1, R.Top, R.Right - 1, R.Bottom));
  FillRectAlpha(Canvas, R, ThumbnailsSeparatorColor());
  ClipRegionPop(Canvas->GetHandle(), saved);
}

TSize TZDLTableViewPainter::GetThumbnailExpandButtonSize() { return ThumbnailExpandButton()->GetFrameSize(); }

void TZDLTableViewPainter::PrepareThumbnailFont(TCanvas* Canvas, bool Selected, bool Focused) {
  TZDLStyleTableView* style = Style();
  GetTreeList()->PrepareFont(Canvas, -1);
  TColor color = style->GetTextColor(FSubClass->GetEnabled());
  // Colour 13 belongs with background colour 12, and the row selection text colour with the row
  // selection background in DrawThumbnailBackground.
  if (Selected) color = Focused ? style->GetColor(13)->GetAsColor() : style->GetRowSelectedTextColor(FSubClass->IsFocused());
  Canvas->GetFont()->SetColor(color);
}

void TZDLTableViewPainter::DrawColumnFilterButton(TCanvas* Canvas, const TRect& R, bool Active) {
  // Frame 1 marks a filter that is in use, frame 0 an empty one.
  Style()->GetColumnHeaderFilterButton()->Draw(Canvas, R, Active ? 1 : 0);
}

TSize TZDLTableViewPainter::GetColumnFilterButtonSize() { return Style()->GetColumnHeaderFilterButton()->GetFrameSize(); }

void TZDLTableViewPainter::DrawMark(TCanvas* Canvas, const TRect& R, Single Value, bool Selected) {
  // A state count of 0 means the star images are not built yet. Reset builds them on demand, so
  // drawing and measuring work in either order, but it drops the cached placeholder too.
  if (FStars->GetStateCount() == 0) Reset();
  // The separate frames for selected rows need a texture of at least six frames; a smaller one
  // uses the normal frames for selected rows as well.
  const bool selectedFrames = Selected && Style()->GetMarks()->GetFrameCount() > 5;
  FStars->Draw(Canvas, R, Value, selectedFrames ? 4 : 1, selectedFrames ? 3 : 0);
}

TSize TZDLTableViewPainter::GetMarkSize() {
  if (FStars->GetStateCount() == 0) Reset();
  return FStars->GetStarsSize();
}

Integer TZDLTableViewPainter::GetThumbnailsCellSpacing() {
  // The style keeps unscaled values, and scaling happens at each read, so a DPI change needs no
  // update of the style.
  return ScaleByDPI(Style()->GetThumbnailsCellSpacing(), FSubClass->GetCurrentDpi());
}

TRect TZDLTableViewPainter::GetThumbnailsContentPadding() {
  return Scaled(Style()->GetMargins(4)->GetValue(), FSubClass->GetCurrentDpi());
}

TRect TZDLTableViewPainter::GetGroupDetailsTitleOffsets() {
  return Scaled(Style()->GetMargins(5)->GetValue(), FSubClass->GetCurrentDpi());
}

// ---- column headers -------------------------------------------------------------------------

void TZDLTableViewColumnViewInfo::CalculateLayout(const TRect& R) {
  // Cleared first, so that a column whose filter has been removed keeps no old button area.
  FilterButtonRect = TRect();
  if (!GetTableColumn()->Filter) {
    inherited::CalculateLayout(R);
    return;
  }
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  const TRect offsets = style->GetColumnHeader()->GetContentOffsets();
  const TRect content = Shrunk(R, offsets);
  const TSize size = ViewOf(FSubClass)->GetPainter()->GetColumnFilterButtonSize();
  // Centres the button vertically: in a content height of 20, a button 10 high starts 5 below the
  // content top.
  const Integer top = content.Top + (content.Height() - size.cy) / 2;
  FilterButtonRect = TRect(content.Right - size.cx, top, content.Right, top + size.cy);
  TRect rest = R;
  // Adds the right offset back because the inherited layout takes it off again. With R ending at
  // 100, an offset of 4 and a button 16 wide, the button spans 80 to 96 and the rest ends at 82,
  // so the content stops at 78, two pixels before the button.
  rest.Right = FilterButtonRect.Left - 2 + offsets.Right;
  inherited::CalculateLayout(rest);
}

void TZDLTableViewColumnViewInfo::DoDraw(TCanvas* Canvas) {
  inherited::DoDraw(Canvas);
  if (TZDLFieldFilterByArray* filter = GetTableColumn()->Filter)
    ViewOf(FSubClass)->GetPainter()->DrawColumnFilterButton(Canvas, FilterButtonRect, !filter->IsEmpty());
}

// The inherited test decides whether the header is hit at all; the button only adds a flag and a
// cursor to that hit.
bool TZDLTableViewColumnViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  if (!inherited::CalculateHitTest(HitTest)) return false;
  if (GetTableColumn()->Filter && FilterButtonRect.Contains(HitTest->HitPoint)) {
    HitTest->Cursor = crHandPoint;
    HitTest->SetHitObjectFlag(ZDLHitFilterButton, true);
  }
  return true;
}

// A mark column shows stars instead of its text, so its best width is that of the star strip plus
// the row's side offsets: 80 wide stars with offsets of 3 and 3 give 86.
Integer TZDLTableViewColumnViewInfo::GetBestFitWidth() {
  if (!dynamic_cast<TZDLMarkField*>(GetTableColumn()->Field)) return inherited::GetBestFitWidth();
  const TRect offsets = GetTreeList()->GetStyle()->GetRowContentOffsets();
  return ViewOf(FSubClass)->GetPainter()->GetMarkSize().cx + offsets.Left + offsets.Right;
}

TZCLTreeListColumnViewInfo* TZDLTableViewColumnBarViewInfo::CreateColumnViewInfo(TZCLTreeListColumn* Column) {
  return new TZDLTableViewColumnViewInfo(FSubClass, Column);
}

// ---- rows -----------------------------------------------------------------------------------

void TZDLTableViewNodeViewInfo::DoDrawCellValue(TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data) {
  auto* view = ViewOf(FContent->GetTreeList());
  auto* column = static_cast<TZDLTableViewColumn*>(Data.Column);
  if (column && dynamic_cast<TZDLMarkField*>(column->Field)) {
    // Parsed with invariant settings, so the user's decimal separator has no influence. Text that
    // is not a number counts as 0.
    const Single value = Single(StrToFloatDef(Data.Text, 0, TFormatSettings::Invariant()));
    view->GetPainter()->DrawMark(Canvas, Data.Bounds, value, Data.Node && Data.Node->GetSelected());
    return;
  }
  if (column && view->GetShortLinksActive() && view->GetHotShortLinkOwner() == Data.Node &&
      view->GetHotShortLinkField() == column->GetIndex()) {
    // The canvas font is shared with the cells drawn next, so the old style is kept here and put
    // back after the drawing.
    const TFontStyles styles = Canvas->GetFont()->GetStyle();
    TFontStyles underlined = styles;
    underlined.Include(fsUnderline);
    Canvas->GetFont()->SetStyle(underlined);
    inherited::DoDrawCellValue(Canvas, Data);
    Canvas->GetFont()->SetStyle(styles);
    return;
  }
  inherited::DoDrawCellValue(Canvas, Data);
}

// Refines a row hit by the kind of field under the mouse. P is relative to the row, while Bounds
// gives the row's place in the control. Mark fields are tested first, so they still accept a
// rating while short links are active.
void TZDLTableViewNodeViewInfo::DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(P, Bounds, HitTest);
  auto* columnInfo = static_cast<TZCLTreeListColumnViewInfo*>(HitTest->GetHitObjectData(u"ColumnViewInfo"));
  TZCLTreeListNode* node = GetNode();
  if (!columnInfo || !node) return;
  auto* column = static_cast<TZDLTableViewColumn*>(columnInfo->GetColumn());
  TZDLField* field = column->Field;
  if (!field) return;
  auto* view = ViewOf(FContent->GetTreeList());
  TZCLTreeListColumnBarViewInfo* bar = FContent->GetColumnBar();
  // Taking off the column bar's left edge turns the header position into a row coordinate that can
  // be compared with P.
  const Integer left = columnInfo->GetBounds().Left - bar->GetBounds().Left;
  const TRect content = Shrunk(TRect(left, 0, left + columnInfo->Width, FHeight), GetCellMargins(columnInfo));
  if (dynamic_cast<TZDLMarkField*>(field)) {
    SetHitValue(HitTest, u"mark", TZBLRatingStars::ValueFromX(P.X - content.Left, content.Width()));
    HitTest->SetHitObjectFlag(ZDLHitMark, true);
    HitTest->Cursor = crHandPoint;
  } else if (view->GetShortLinksActive()) {
    if (field->GetFlags() & fflGroupable) {
      const String text = node->GetValue(column->GetIndex());
      TCanvas* canvas = MeasureCanvas();
      view->PrepareFont(canvas, -1);
      // Limits the link area to the width of the text, so the blank rest of a wide cell is no
      // link. It also does the vertical check, which CalculateShortLinkHitTest leaves to its
      // caller.
      const TRect strip(content.Left, content.Top, content.Left + CanvasTextSize(canvas, text).cx, content.Bottom);
      if (strip.Contains(P))
        CalculateShortLinkHitTest(
            view, HitTest, text, content, P, [view](TCanvas* Canvas) { view->PrepareFont(Canvas, -1); }, node,
            column->GetIndex());
    }
    // With short links active no hint is shown for the cell, whether or not a link was hit.
    HitTest->HintData = TZCLHintData();
  } else if (field->GetValueKind() == fvkFileName) {
    HitTest->HintData.Text = node->GetValue(column->GetIndex());
    TRect screen = content;
    // Moves the cell from row to control coordinates, which ClientToScreenRect needs.
    screen.Offset(Bounds.Left, Bounds.Top);
    HitTest->HintData.ScreenBounds = view->ClientToScreenRect(screen);
  }
}

// Finds which part of a text separated by semicolons lies under P.X, and stores its index, field
// and owner in the hit test. Returns false, leaving the hit test untouched, when short links are
// off or no part is hit. PrepareFont must select the font the text is drawn with, or the measured
// widths will not fit.
bool CalculateShortLinkHitTest(TZDLTableViewSubClass* View, TZCLHitTestInfo* HitTest, const String& Text,
                               const TRect& R, const TPoint& P, const std::function<void(TCanvas*)>& PrepareFont,
                               TObject* Owner, Integer FieldIndex) {
  if (!View->GetShortLinksActive()) return false;
  TCanvas* canvas = MeasureCanvas();
  if (PrepareFont) PrepareFont(canvas);
  Integer left = R.Left, found = -1, index = 0;
  size_t start = 0;
  while (true) {
    const size_t end = Text.find(u';', start);
    const String part = Text.substr(start, end == String::npos ? String::npos : end - start);
    if (!part.empty()) {
      const Integer width = CanvasTextSize(canvas, part).cx;
      // The search goes on after a match, so on a shared edge the later part wins. With Left 10
      // and "Rock;;Jazz" measuring 30 and 28, Rock covers 10 to 40 and Jazz 40 to 68; X = 40 gives
      // Jazz.
      if (P.X >= left && P.X <= left + width) found = index;
      left += width;
    }
    // Empty parts take no width but still count, so Jazz in "Rock;;Jazz" has index 2. Whoever
    // reads ShortLinkData must split the text in the same way.
    ++index;
    if (end == String::npos) break;
    start = end + 1;
  }
  if (found < 0) return false;
  HitTest->SetHitObjectFlag(ZDLHitShortLink, true);
  SetHitValue(HitTest, u"ShortLinkData", found);
  SetHitValue(HitTest, u"ShortLinkField", FieldIndex);
  HitTest->SetHitObjectData(u"ShortLinkOwner", Owner);
  HitTest->Cursor = crHandPoint;
  return true;
}

// ---- group headers --------------------------------------------------------------------------

String TZDLTableViewGroupViewInfo::GetCaption() {
  auto* group = dynamic_cast<TZDLTableViewGroup*>(FData);
  if (!group) return String();
  const Integer count = group->DetailsCount();
  if (count >= 2) return group->DetailsText(0) + u" / " + group->DetailsText(1);
  return count == 1 ? group->DetailsText(0) : String();
}

void TZDLTableViewGroupViewInfo::DoDraw(TCanvas* Canvas) {
  auto* group = static_cast<TZCLTreeListGroup*>(FData);
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  GetTreeList()->PrepareFont(Canvas, TZCLStyleTreeList::GroupHeaderFontIndex);
  style->DrawGroupHeader(Canvas, BackgroundRect, TZCLBorders{mTop, mBottom});
  // Without a group only the header background is drawn, as both the expanded state and the
  // caption come from the group.
  if (ExpandButtonVisible && group) style->DrawGroupExpandButton(Canvas, ExpandButtonRect, group->GetExpanded());
  if (group) TextDraw(Canvas, GetCaption(), TextRect, taLeftJustify, taVerticalCenter, true);
}

// ---- banner ---------------------------------------------------------------------------------

TZDLTableViewBannerText::TZDLTableViewBannerText(TZDLTableViewSubClass* AView)
    : TZCLTextLayout(AView->GetFont()), FView(AView) {}

TColor TZDLTableViewBannerText::GetDefaultTextColor() { return FView->GetStyle()->GetTextColor(true); }

TZDLTableViewBannerViewInfo::~TZDLTableViewBannerViewInfo() { Free(FText); }

// Lays out the banner at the top of R and returns the height it takes, which CalculateArea removes
// from the content area. The text object is created on the first call and then reused.
Integer TZDLTableViewBannerViewInfo::CalculateBanner(const TRect& R) {
  auto* view = ViewOf(FSubClass);
  if (!FText) {
    FText = Create<TZDLTableViewBannerText>(view);
    FText->SetHorzAlignment(taCenter);
    FText->SetOptions(1 | tloWordWrap);
  }
  // The text is set only when it differs, so a repeated layout does not set the same text again.
  if (FText->GetText() != view->GetBannerText()) FText->SetText(view->GetBannerText());
  FText->SetBounds(TRect(R.Left + 8, R.Top + 8, R.Right - 8, R.Bottom - 8));
  FText->Calculate(MeasureCanvas());
  const Integer height = view->GetBannerText().empty() ? 0 : FText->MeasureSize().cy;
  // The 16 pixels are the margins of 8 above and below: a text 30 high gives a banner of 46. An
  // empty text gives height 0, and the empty bounds turn off both drawing and hit testing.
  FBounds = TRect(R.Left, R.Top, R.Right, R.Top + (height > 0 ? height + 16 : 0));
  return FBounds.Height();
}

void TZDLTableViewBannerViewInfo::DoDraw(TCanvas* Canvas) {
  if (FBounds.IsEmpty() || !FText) return;
  TZCLTreeListSubClass* tree = GetTreeList();
  FillRectAlpha(Canvas, FBounds, tree->GetNodeBackgroundColor(false, nullptr));
  tree->GetStyle()->DrawGridline(Canvas, FBounds, mBottom);
  tree->PrepareFont(Canvas, -1);
  FText->Draw(Canvas);
}

bool TZDLTableViewBannerViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  if (!FText || FBounds.IsEmpty() || !FBounds.Contains(HitTest->HitPoint)) return false;
  TZCLTextLayoutBlockHyperlink* link = nullptr;
  // A hyperlink becomes the hit object itself; elsewhere the banner reports itself and still
  // returns true, so the content beneath is not hit.
  if (FText->HitTest(HitTest->HitPoint, link) && link) {
    HitTest->HitObject = link;
    HitTest->SetHitObjectFlag(ZDLHitBannerLink, true);
    HitTest->Cursor = crHandPoint;
  } else {
    HitTest->HitObject = this;
  }
  return true;
}

// ---- drag and drop --------------------------------------------------------------------------

void TZDLTableViewDragAndDropController::ProcessChanges(TZCLCompoundControlChanges Flags) {
  // While a scroll bar thumb is being dragged, structure changes are hidden from the inherited
  // handler; all other changes still reach it.
  if (GetIsActive() && dynamic_cast<TZCLCompoundControlScrollBarThumbnailDragObject*>(GetDragObject()))
    Flags &= ~ChangeStruct;
  inherited::ProcessChanges(Flags);
}

// ---- hit test -------------------------------------------------------------------------------

bool TZDLTableViewHitTest::HitAtActivePart() const {
  for (Integer flag : {HitFlagCheckBox, HitFlagExpandButton, ZDLHitMark, ZDLHitShortLink, ZDLHitBannerLink})
    if (GetHitObjectFlag(flag)) return true;
  return false;
}

// Asks the most specific hit first: the group details area, then a group's details block, then the
// thumbnail surface, and last the inherited rows and headers.
TZCLCompoundControlDragObject* TZDLTableViewHitTest::CreateDragObject() {
  if (auto* area = dynamic_cast<TZDLTableViewGroupDetailsAreaViewInfo*>(HitObject)) return area->CreateDragObject(this);
  if (dynamic_cast<TZCLTreeListGroup*>(HitObject))
    if (auto* block = dynamic_cast<TZDLTableViewCustomGroupDetailsViewInfo*>(GetHitObjectData(u"ViewInfo")))
      return block->CreateDragObject(this);
  auto* thumbnails = dynamic_cast<TZDLTableViewAlbumThumbnailsContentViewInfo*>(FView->GetContent());
  if (thumbnails && HitObject == thumbnails) {
    // A selection rectangle needs cells to select and permission to select several; otherwise no
    // drag starts.
    if (thumbnails->GetCells()->GetCount() == 0 || !FView->GetOptionsSelection()->GetMultiSelect()) return nullptr;
    return new TZDLTableViewAlbumThumbnailsSelectionRectDragObject(thumbnails);
  }
  return inherited::CreateDragObject();
}

// Without resizing, the style's width is used. With it, the user's width is capped at twice the
// style width and then raised to the minimum: for style width 200 and minimum 100, a user width of
// 500 gives 400 and one of 50 gives 100. DPI scaling comes last, so all the limits are unscaled
// values.
Integer GroupDetailsPanelWidth(TZDLTableViewSubClass* View) {
  auto* style = static_cast<TZDLStyleTableView*>(View->GetStyle());
  Integer width = style->GetGroupDetailsWidth();
  if (style->GetGroupDetailsAllowResize())
    width = std::max(std::min(View->GetGroupDetailsAreaWidth(), 2 * style->GetGroupDetailsWidth()),
                     style->GetGroupDetailsMinWidth());
  return ScaleByDPI(width, View->GetCurrentDpi());
}

// ---- content and root -----------------------------------------------------------------------

TZDLTableViewContentViewInfo::TZDLTableViewContentViewInfo(TZCLCompoundControlSubClass* ASubClass,
                                                           TZCLCompoundControlContentCellList::TCellFactory ACellFactory)
    : TZCLTreeListContentViewInfo(ASubClass, ACellFactory) {
  // Installs the table's own column bar, group and node classes, which add filter buttons, joined
  // captions, marks and short links.
  SetColumnBar(new TZDLTableViewColumnBarViewInfo(ASubClass));
  SetGroupViewInfo(new TZDLTableViewGroupViewInfo(this));
  SetNodeViewInfo(new TZDLTableViewNodeViewInfo(this));
}

TZDLTableViewContentViewInfo::~TZDLTableViewContentViewInfo() { Free(FBanner); }

TZDLTableViewBannerViewInfo* TZDLTableViewContentViewInfo::CreateBannerViewInfo() {
  return new TZDLTableViewBannerViewInfo(FSubClass);
}

// Created on first use and owned by this object, so drawing and hit testing can ask for the banner
// even before the first layout.
TZDLTableViewBannerViewInfo* TZDLTableViewContentViewInfo::GetBanner() {
  if (!FBanner) FBanner = CreateBannerViewInfo();
  return FBanner;
}

Integer TZDLTableViewContentViewInfo::CalculateBanner(const TRect& R) { return GetBanner()->CalculateBanner(R); }

TRect TZDLTableViewContentViewInfo::CalculateArea(const TRect& R, TZCLCompoundControlChanges) {
  TRect r = R;
  // The banner's height comes off the top; with no banner text this is 0 and the content keeps the
  // whole area.
  r.Top += CalculateBanner(r);
  return r;
}

TZDLTableViewViewInfo::TZDLTableViewViewInfo(TZCLCompoundControlSubClass* ASubClass) : TZCLTreeListViewInfo(ASubClass) {
  auto* view = ViewOf(ASubClass);
  // The content class is picked at construction from the mode in force at that moment.
  // TableContent casts without a check, so every class set here must derive from
  // TZDLTableViewContentViewInfo.
  switch (view->GetViewMode()) {
    case tvmAlbumThumbnails:
      SetContent(new TZDLTableViewAlbumThumbnailsContentViewInfo(ASubClass));
      break;
    case tvmGroupDetails:
      if (view->IsViewModeAvailable(tvmAlbumThumbnails))
        SetContent(new TZDLTableViewTitledGroupDetailsContentViewInfo(ASubClass));
      else
        SetContent(new TZDLTableViewGroupDetailsContentViewInfo(ASubClass));
      break;
    default:
      SetContent(new TZDLTableViewContentViewInfo(ASubClass));
  }
}

TZDLTableViewContentViewInfo* TZDLTableViewViewInfo::TableContent() const {
  return static_cast<TZDLTableViewContentViewInfo*>(GetContent());
}

Integer TZDLTableViewViewInfo::GetCellWidth() {
  auto* view = ViewOf(FSubClass);
  const Integer dpi = FSubClass->GetCurrentDpi();
  switch (view->GetViewMode()) {
    case tvmAlbumThumbnails:
      // DPI scaling comes first and zoom second: an unscaled width of 160 at zoom 150 gives 240.
      return MulDiv(ScaleByDPI(160, dpi), view->GetZoom(), 100);
    case tvmGroupDetails:
      return GroupDetailsPanelWidth(view);
    default:
      return 160;
  }
}

void TZDLTableViewViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  // CalculateArea has to run before the content's layout, because it places the banner and yields
  // the area that is left over.
  GetContent()->Calculate(TableContent()->CalculateArea(GetContentBounds(), Changes), Changes);
}

void TZDLTableViewViewInfo::DoDraw(TCanvas* Canvas) {
  inherited::DoDraw(Canvas);
  // Banner and side part are drawn after the inherited drawing, so they cover whatever it painted
  // in their place.
  TableContent()->GetBanner()->Draw(Canvas);
  TableContent()->DrawSide(Canvas);
}

bool TZDLTableViewViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  if (!FBounds.Contains(HitTest->HitPoint)) return false;
  // Goes from the side part to the banner to the rest, the reverse of the drawing order, so that
  // the part painted on top gets the hit.
  if (TableContent()->CalculateSideHitTest(HitTest)) return true;
  if (TableContent()->GetBanner()->CalculateHitTest(HitTest)) return true;
  return inherited::CalculateHitTest(HitTest);
}

void RegisterTableViewPaintingClasses() { RegisterPropertiesLazily<TZDLStyleTableView>(); }
