/*
 * Drawing helpers over a GDI device context and the canvas that wraps it: text measuring and
 * placement, clipping, fills, frames, arrows and tiles. Text goes through one function that
 * readies the DC's font and background before the raw handle is used. Temporary clipping follows a
 * fixed order of save, narrow, draw and pop, with the saved regions borrowed from a small atomic
 * pool. Colours with alpha are painted by the shared Cairo renderer between BeginPaint and
 * EndPaint, while FillRectColor uses the canvas brush and leaves it changed. The two shared
 * canvases are built on first use and live until TZCLRegionManager::Finalize.
 */
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

#include <atomic>
#include <cstring>

#include "os/OS.Fonts.h"
#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Text.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"

namespace {
// The canvas's DC with its font selected and its text background following the brush: text drawn
// on the DC directly would otherwise keep the background mode a solid brush (an arrow, a fill) left
// behind, and a later bsClear caption would come out as an opaque bar.
HDC PreparedDC(TCanvas* Canvas) {
  // The measured size is thrown away; the call is there to make the canvas select its current font
  // into the DC.
  Canvas->TextExtent(String());
  HDC dc = Canvas->GetHandle();
  const TBrush* brush = Canvas->GetBrush();
  SetBkMode(dc, brush->GetStyle() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE);
  // A COLORREF is 0x00BBGGRR, so the top byte is cleared.
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(brush->GetColor())) & 0x00FFFFFF);
  return dc;
}

TCanvas* GScreenCanvas = nullptr;
TCanvas* GMeasureCanvas = nullptr;
}  // namespace

// ---- shared canvases --------------------------------------------------------------------------

TZCLScreenCanvas::~TZCLScreenCanvas() { FreeHandle(); }

// Does nothing while the canvas is locked. The canvas drops its objects and the handle before
// ReleaseDC, so it never holds a DC that has gone back to the system.
void TZCLScreenCanvas::FreeHandle() {
  if (!HandleAllocated() || GetLockCount() > 0) return;
  HDC dc = GetHandle();
  DeselectHandles();
  SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
}

// A null window gives the DC of the whole screen; DCX_LOCKWINDOWUPDATE lets it draw even while
// LockWindowUpdate holds a window.
void TZCLScreenCanvas::CreateHandle() { SetHandle(GetDCEx(nullptr, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE)); }

TZCLMeasureCanvas::~TZCLMeasureCanvas() { FreeHandle(); }

// The DC belongs to the bitmap's canvas, so it is only detached here, not released, and this must
// happen before the bitmap is deleted.
void TZCLMeasureCanvas::FreeHandle() {
  if (HandleAllocated()) {
    DeselectHandles();
    SetHandle(nullptr);
  }
  if (FBitmap != nullptr) {
    FBitmap->GetCanvas()->Unlock();
    delete FBitmap;
    FBitmap = nullptr;
  }
}

// Borrows the DC of a 1 x 1 bitmap, which is enough because only text is measured on it. The
// bitmap's canvas stays locked for as long as its DC is lent out; FreeHandle unlocks it.
void TZCLMeasureCanvas::CreateHandle() {
  if (FBitmap == nullptr) {
    FBitmap = new TZCLBitmap(1, 1, TPixelFormat::pf32bit, false);
    FBitmap->GetCanvas()->Lock();
  }
  SetHandle(FBitmap->GetCanvas()->GetHandle());
}

TCanvas* ScreenCanvas() {
  if (GScreenCanvas == nullptr) GScreenCanvas = new TZCLScreenCanvas();
  return GScreenCanvas;
}

TCanvas* MeasureCanvas() {
  if (GMeasureCanvas == nullptr) GMeasureCanvas = new TZCLMeasureCanvas();
  return GMeasureCanvas;
}

// ---- regions ----------------------------------------------------------------------------------

TZCLRegion::TZCLRegion() : FHandle(CreateRectRgn(0, 0, 0, 0)) {}
TZCLRegion::TZCLRegion(const TRect& R) : FHandle(CreateRectRgnIndirect(R)) {}
TZCLRegion::~TZCLRegion() { DeleteObject(FHandle); }

TRect TZCLRegion::GetBounds() const {
  TRect r;
  GetRgnBox(FHandle, &r);
  return r;
}

// Relies on the region type GetRgnBox returns, not on the box it fills in.
bool TZCLRegion::IsEmpty() const {
  TRect r;
  return GetRgnBox(FHandle, &r) == NULLREGION;
}

void TZCLRegion::CombineRect(const TRect& R, TZCLRegionOperation Operation) {
  if (Operation == roCopy) {
    SetRectRgn(FHandle, R.Left, R.Top, R.Right, R.Bottom);
    return;
  }
  // The operation's value is the index, so the values other than roCopy must stay 0 to 3 in the
  // order union, intersection, xor, difference.
  static const int kModes[] = {RGN_OR, RGN_AND, RGN_XOR, RGN_DIFF};
  CombineRegionWithRect(FHandle, R, kModes[Operation]);
}

void TZCLRegion::Reset() { SetRectRgn(FHandle, 0, 0, 0, 0); }

TZCLRegionData::TZCLRegionData(Integer ACount) { SetCount(ACount); }
TZCLRegionData::~TZCLRegionData() { delete[] FData; }

// A changed count drops the old rectangles and starts from a zeroed buffer; the same count keeps
// them. The null test lets a first call with 0 still allocate the header, which GetRects and
// CreateRegion rely on.
void TZCLRegionData::SetCount(Integer Value) {
  Value = std::max(Value, 0);
  if (Value == FCount && FData != nullptr) return;
  delete[] FData;
  FCount = Value;
  FData = new Byte[size_t(GetDataSize())]();
  auto* header = reinterpret_cast<RGNDATAHEADER*>(FData);
  // The header is four DWORDs and one rectangle, 16 + 16 = 32 bytes; the rectangles start right
  // after it, where GetRects points.
  header->dwSize = 32;
  header->iType = RDH_RECTANGLES;
  header->nCount = DWORD(FCount);
  header->nRgnSize = 0;
}

// The pointer is valid until SetCount is called with another count, which replaces the buffer.
TRect* TZCLRegionData::GetRects() const { return reinterpret_cast<TRect*>(FData + 32); }

// Writes the bounds into the buffer although the method is const, since the pointer's target may
// change. The caller owns the returned region.
HRGN TZCLRegionData::CreateRegion(const TRect& Bounds) const {
  reinterpret_cast<RGNDATAHEADER*>(FData)->rcBound = Bounds;
  if (FCount == 0) return CreateRectRgn(0, 0, 0, 0);
  return ExtCreateRegion(nullptr, DWORD(GetDataSize()), reinterpret_cast<const RGNDATA*>(FData));
}

namespace {
// Spare regions for reuse; a null slot is free. Handles move in and out by exchange, so two
// threads cannot take the same one.
std::atomic<HRGN> GRegionPool[8];
}

// A pooled region still has the shape its last user left, so the caller must overwrite it before
// relying on its contents.
HRGN TZCLRegionManager::Get() {
  for (auto& slot : GRegionPool)
    if (HRGN region = slot.exchange(nullptr)) return region;
  return CreateRectRgn(0, 0, 0, 0);
}

// Clears the caller's handle, puts it in the first slot and carries whatever it displaced on to
// the next, until a free slot ends the chain. With A in slot 0 and slot 1 free, releasing B leaves
// B in slot 0 and A in slot 1. When all eight are full, the handle pushed out of the last slot is
// deleted.
void TZCLRegionManager::Release(HRGN& Region) {
  HRGN carried = Region;
  Region = nullptr;
  for (auto& slot : GRegionPool) {
    if (carried == nullptr) return;
    carried = slot.exchange(carried);
  }
  if (carried != nullptr) DeleteObject(carried);
}

// Empties the pool and frees the shared canvases too. The pointers are nulled, so a later
// ScreenCanvas or MeasureCanvas call would build a new one.
void TZCLRegionManager::Finalize() {
  for (auto& slot : GRegionPool)
    if (HRGN region = slot.exchange(nullptr)) DeleteObject(region);
  delete GScreenCanvas;
  GScreenCanvas = nullptr;
  delete GMeasureCanvas;
  GMeasureCanvas = nullptr;
}

// ---- clipping ---------------------------------------------------------------------------------

HRGN ClipRegionSave(HDC DC) {
  // The result is null when the DC has no clip region: GetClipRgn returns 1 only if there is one,
  // and otherwise Release pools the handle and clears the variable. ClipRegionPop understands that
  // null.
  HRGN region = TZCLRegionManager::Get();
  if (GetClipRgn(DC, region) != 1) TZCLRegionManager::Release(region);
  return region;
}

// SelectClipRgn works on a copy, so the handle can return to the pool at once; a null region
// removes the clipping. The handle is passed by value, so the caller's variable must not be used
// again until it is reassigned.
void ClipRegionPop(HDC DC, HRGN Region) {
  SelectClipRgn(DC, Region);
  if (Region != nullptr) TZCLRegionManager::Release(Region);
}

// After true the caller must call ClipRegionPop with Saved, even if Saved is null, which means the
// DC had no clipping before. After false the clipping is as it was and there is nothing to undo.
bool ClipRegionPush(HDC DC, const TRect& R, HRGN& Saved) {
  Saved = nullptr;
  if (!IsRectVisible(DC, R)) return false;
  Saved = ClipRegionSave(DC);
  if (IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom) == NULLREGION) {
    ClipRegionPop(DC, Saved);
    Saved = nullptr;
    return false;
  }
  return true;
}

void ClipRegionExclude(HDC DC, const TRect& R) { ExcludeClipRect(DC, R.Left, R.Top, R.Right, R.Bottom); }

// Narrows the clipping for good; a caller that needs the old one back saves it first with
// ClipRegionSave.
bool ClipRegionIntersect(HDC DC, const TRect& R) {
  return IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom) != NULLREGION;
}

bool IsRectVisible(HDC DC, const TRect& R) { return !R.IsEmpty() && RectVisible(DC, &R) != 0; }
// Testing for an empty rectangle first avoids asking the canvas for its DC needlessly.
bool IsRectVisible(TCanvas* Canvas, const TRect& R) { return !R.IsEmpty() && IsRectVisible(Canvas->GetHandle(), R); }

// CombineRgn needs an existing target region, hence the empty one. The caller owns the copy.
HRGN CopyRegion(HRGN Region) {
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(result, Region, nullptr, RGN_COPY);
  return result;
}

void CombineRegion(HRGN Target, HRGN Source, int Mode) { CombineRgn(Target, Target, Source, Mode); }

void CombineRegionWithRect(HRGN Target, const TRect& R, int Mode) {
  HRGN rect = CreateRectRgnIndirect(R);
  CombineRgn(Target, Target, rect, Mode);
  DeleteObject(rect);
}

// Once the call succeeds the system owns the region; the caller must neither delete it nor use it
// further.
void SetWindowRegion(HWND Window, HRGN Region, bool Redraw) { SetWindowRgn(Window, Region, Redraw); }

// Shifts later drawing by P, because lowering the window origin moves output the other way: from
// origin (0, 0), P = (10, 5) sets (-10, -5), and logical (0, 0) lands on device (10, 5). The old
// origin is returned for RestoreWindowOrg.
TPoint MoveWindowOrg(HDC DC, const TPoint& P) {
  TPoint origin;
  GetWindowOrgEx(DC, &origin);
  SetWindowOrgEx(DC, origin.X - P.X, origin.Y - P.Y, nullptr);
  return origin;
}

void RestoreWindowOrg(HDC DC, const TPoint& P) { SetWindowOrgEx(DC, P.X, P.Y, nullptr); }

// Turns a region in logical coordinates into the device coordinates clip regions use: with origin
// (-10, -5) it moves by (10, 5).
void OffsetRegionByWindowOrg(HDC DC, HRGN Region) {
  TPoint origin;
  GetWindowOrgEx(DC, &origin);
  OffsetRgn(Region, -origin.X, -origin.Y);
}

// ---- text -------------------------------------------------------------------------------------

namespace {
// Italic fonts overhang their advance: measurements grow by half an average character.
Integer ItalicOverhang(TCanvas* Canvas) {
  if (!Canvas->GetFont()->GetStyle().Contains(fsItalic)) return 0;
  TEXTMETRICW tm{};
  GetTextMetricsW(PreparedDC(Canvas), &tm);
  return static_cast<Integer>(tm.tmAveCharWidth / 2);
}
}  // namespace

// Empty text gives a zero height as well as a zero width. Length is capped at the text's size, so
// a count past the end is allowed.
TSize CanvasTextSizeLen(TCanvas* Canvas, const String& Text, Integer Length) {
  if (Text.empty() || Length <= 0) return TSize();
  TSize size;
  GetTextExtentPoint32W(PreparedDC(Canvas), Text.data(), std::min<Integer>(Length, Integer(Text.size())), &size);
  size.cx += ItalicOverhang(Canvas);
  return size;
}

TSize CanvasTextSize(TCanvas* Canvas, const String& Text) {
  return CanvasTextSizeLen(Canvas, Text, Integer(Text.size()));
}

// Some text has to be measured, as an empty string would give height 0.
Integer CanvasTextHeight(TCanvas* Canvas) { return CanvasTextSize(Canvas, u"Qq").cy; }

// Leaves Font's settings on the shared measuring canvas, so each measurement assigns its own font
// first.
TSize MeasureTextSize(TFont* Font, const String& Text) {
  AssignCanvasFont(MeasureCanvas(), Font);
  return CanvasTextSize(MeasureCanvas(), Text);
}

Integer MeasureFontHeight(TFont* Font) {
  AssignCanvasFont(MeasureCanvas(), Font);
  return CanvasTextHeight(MeasureCanvas());
}

TSize MeasureWrappedText(TCanvas* Canvas, const String& Text, Integer Width) {
  // A width of 0 or less means no limit in practice. DT_CALCRECT draws nothing and only resizes
  // the rectangle.
  TRect r(0, 0, Width <= 0 ? 65535 : Width, 2);
  ::DrawText(PreparedDC(Canvas), Text, &r, DT_CALCRECT | DT_WORDBREAK);
  return r.Size();
}

void CanvasDrawText(TCanvas* Canvas, TRect& R, const String& Text, UINT Format) {
  ::DrawText(PreparedDC(Canvas), Text, &R, Format);
  // Only a measuring call adds the italic overhang, so the width agrees with CanvasTextSize.
  if (Format & DT_CALCRECT) R.Right += ItalicOverhang(Canvas);
}

void CanvasTextOut(TCanvas* Canvas, Integer X, Integer Y, const String& Text, const TRect* Clip) {
  HDC dc = PreparedDC(Canvas);
  // PreparedDC sets an opaque background when the brush is solid; switching it off here keeps the
  // glyphs from being drawn on a filled bar.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  ExtTextOut(dc, X, Y, Clip != nullptr ? ETO_CLIPPED : 0, Clip, Text, nullptr);
  SetBkMode(dc, oldMode);
}

TPoint RectAlignedOrigin(const TRect& R, const TSize& Size, TAlignment Horizontal, TVerticalAlignment Vertical,
                         bool KeepInside) {
  TPoint p;
  switch (Vertical) {
    case taAlignTop:
      p.Y = R.Top;
      break;
    case taAlignBottom:
      p.Y = R.Bottom - Size.cy;
      break;
    default:
      p.Y = (R.Bottom + R.Top - Size.cy) / 2;
      break;
  }
  switch (Horizontal) {
    case taLeftJustify:
      p.X = R.Left;
      break;
    case taRightJustify:
      p.X = R.Right - Size.cx;
      break;
    default:
      p.X = (R.Right + R.Left - Size.cx) / 2;
      break;
  }
  // Clamping comes last, so oversized text starts at the left or top edge and runs over on the far
  // side: 140 wide centred in 0..100 gives (100 - 140) / 2 = -20, which becomes 0.
  if (KeepInside) {
    p.X = std::max(p.X, R.Left);
    p.Y = std::max(p.Y, R.Top);
  }
  return p;
}

// Size must hold the current size of Text on entry; both are updated when the text is cut. Returns
// how many of the original characters remain, not counting the ellipsis, or the full length if the
// text fits.
Integer TextShortenEnd(TCanvas* Canvas, String& Text, TSize& Size, Integer MaxWidth) {
  if (Text.empty() || MaxWidth >= Size.cx) return Integer(Text.size());
  static const String kEllipsis = u"\u2026";
  // Room for the ellipsis is taken off first: 100 pixels with a 12-pixel ellipsis leave 88 for
  // text. At 0 the ellipsis stands alone, even if it is wider than MaxWidth.
  const Integer available = std::max(0, MaxWidth - CanvasTextSize(Canvas, kEllipsis).cx);
  int fit = 0;
  TSize ignored;
  GetTextExtentExPointW(PreparedDC(Canvas), Text.data(), int(Text.size()), available, &fit, nullptr, &ignored);
  fit = std::clamp(fit, 0, int(Text.size()));
  // Never keep the first half of a surrogate pair without its second.
  if (fit > 0 && fit < int(Text.size()) && Text[fit - 1] >= 0xD800 && Text[fit - 1] <= 0xDBFF) --fit;
  Text = Text.substr(0, size_t(fit)) + kEllipsis;
  Size = CanvasTextSize(Canvas, Text);
  return fit;
}

void ShortenPathText(TCanvas* Canvas, Integer MaxWidth, String& Path) {
  // Paths of this system use "/"; names from elsewhere may still use "\\".
  const size_t first = Path.find_first_of(u"\\/");
  if (first == String::npos) return;
  const Char delimiter = Path[first];
  const String head = Path.substr(0, first + 1);
  String tail = Path.substr(first + 1);
  // Each turn drops one more leading folder: "/home/user/a.txt" becomes "/.../user/a.txt", then
  // "/.../a.txt". The loop ends when the last part has no delimiter left, so the file name is kept
  // even if it is still too wide.
  while (CanvasTextSize(Canvas, Path).cx > MaxWidth) {
    const size_t next = tail.find(delimiter);
    if (next == String::npos) break;
    tail = tail.substr(next + 1);
    Path = head + u"..." + delimiter + tail;
  }
}

void TextDraw(TCanvas* Canvas, const String& Text, const TRect& R, TAlignment Horizontal, TVerticalAlignment Vertical,
              bool EndEllipsis, bool KeepTopLeftInside, bool WordWrap) {
  if (Text.empty() || !IsRectVisible(Canvas, R)) return;
  const int oldMode = SetBkMode(PreparedDC(Canvas), TRANSPARENT);
  // Carriage returns and wrapping need DrawText's line layout. Other text is placed as a single
  // line by the branches below, and only there does KeepTopLeftInside count.
  if (Text.find(u'\r') != String::npos || WordWrap) {
    UINT format = 0;
    if (Horizontal == taRightJustify) format |= DT_RIGHT;
    if (Horizontal == taCenter) format |= DT_CENTER;
    if (Vertical == taAlignBottom) format |= DT_BOTTOM;
    if (Vertical == taVerticalCenter) format |= DT_VCENTER;
    if (EndEllipsis) format |= DT_END_ELLIPSIS;
    if (WordWrap) format |= DT_WORDBREAK;
    TRect r = R;
    CanvasDrawText(Canvas, r, Text, format);
  } else if (Horizontal != taLeftJustify || Vertical != taAlignTop || EndEllipsis) {
    // A copy, because TextShortenEnd rewrites the text it is given.
    String text = Text;
    TSize size = CanvasTextSize(Canvas, text);
    if (EndEllipsis) TextShortenEnd(Canvas, text, size, R.Width());
    const TPoint origin = RectAlignedOrigin(R, size, Horizontal, Vertical, KeepTopLeftInside);
    CanvasTextOut(Canvas, origin.X, origin.Y, text, &R);
  } else {
    // Top-left text without an ellipsis needs no measuring.
    CanvasTextOut(Canvas, R.Left, R.Top, Text, &R);
  }
  SetBkMode(Canvas->GetHandle(), oldMode);
}

void TextDrawHighlighted(TCanvas* Canvas, const String& Text, const TRect& R, TAlignment Horizontal,
                         TVerticalAlignment Vertical, bool EndEllipsis, Integer From, Integer To, TColor FillColor,
                         TColor TextColor) {
  if (From >= To) {
    TextDraw(Canvas, Text, R, Horizontal, Vertical, EndEllipsis, false, false);
    return;
  }
  String text = Text;
  TSize size = CanvasTextSize(Canvas, text);
  // Limits the highlight to characters that survived the cut, so it does not cover the ellipsis:
  // if 12 characters remain, a To of 15 becomes 12.
  if (EndEllipsis) To = std::min(To, TextShortenEnd(Canvas, text, size, R.Width()));
  const TPoint origin = RectAlignedOrigin(R, size, Horizontal, Vertical, true);
  const TRect highlight(origin.X + CanvasTextSizeLen(Canvas, text, From).cx, R.Top,
                        origin.X + CanvasTextSizeLen(Canvas, text, To).cx, R.Bottom);
  HDC dc = PreparedDC(Canvas);
  HRGN saved = ClipRegionSave(dc);
  // The whole text is drawn twice at the same origin, first with the highlight clipped out and
  // then clipped to it. A glyph crossing the edge thus shows each part in its own colour, and the
  // spacing does not change.
  ClipRegionExclude(dc, highlight);
  CanvasTextOut(Canvas, origin.X, origin.Y, text, &R);
  ClipRegionPop(dc, saved);
  if (ClipRegionPush(dc, highlight, saved)) {
    FillRectColor(Canvas, highlight, FillColor);
    const TColor oldColor = Canvas->GetFont()->GetColor();
    Canvas->GetFont()->SetColor(TextColor);
    CanvasTextOut(Canvas, origin.X, origin.Y, text, &R);
    Canvas->GetFont()->SetColor(oldColor);
    ClipRegionPop(dc, saved);
  }
}

void TextDrawVertical(TCanvas* Canvas, const String& Text, const TRect& R, TAlignment Horizontal,
                      TVerticalAlignment Vertical, bool EndEllipsis) {
  TFont* font = Canvas->GetFont();
  // Orientation is in tenths of a degree: 900 turns the text a quarter counter-clockwise, so it
  // runs upwards.
  font->SetOrientation(900);
  String text = Text;
  TSize size = CanvasTextSize(Canvas, text);
  // The size is still that of the unturned text, so its width is checked against the rectangle's
  // height.
  if (EndEllipsis) TextShortenEnd(Canvas, text, size, R.Height());
  const TSize turned(size.cy, size.cx);
  // Both tables are indexed by the enumeration values, so their order must match. Text running
  // upwards starts at the bottom, which is why left-justified maps to the bottom edge.
  static const TAlignment kAcross[] = {taLeftJustify, taRightJustify, taCenter};             // by Vertical
  static const TVerticalAlignment kAlong[] = {taAlignBottom, taAlignTop, taVerticalCenter};  // by Horizontal
  const TPoint origin = RectAlignedOrigin(R, turned, kAcross[Vertical], kAlong[Horizontal], false);
  // Drawing starts at the lower end of the turned box. Text of 40 x 12 centred in a 20 x 100
  // rectangle at (0, 0) gets origin (4, 30), is drawn from (4, 70) and runs up to 30.
  CanvasTextOut(Canvas, origin.X, origin.Y + size.cx, text, nullptr);
  font->SetOrientation(0);
}

// ---- fonts ------------------------------------------------------------------------------------

void AssignCanvasFont(TCanvas* Canvas, TFont* Font) {
  Canvas->GetFont()->Assign(Font);
  // Set again after Assign so that the pixel height equals the source's, even if the two fonts
  // differ in pixels per inch.
  Canvas->GetFont()->SetHeight(Font->GetHeight());
}

TColor ColorOrDefault(TColor Color, TColor Fallback) { return Color == clDefault ? Fallback : Color; }

// Creates an object of Font's own class, which the caller owns. The pixels per inch are set before
// Assign so both fonts share a scale when the rest is copied.
TFont* FontClone(TFont* Font) {
  auto* clone = Font->ClassType()->Create<TFont>();
  clone->SetPixelsPerInch(Font->GetPixelsPerInch());
  clone->Assign(Font);
  return clone;
}

void FontAssignScaled(TFont* Font, TFont* Source, Integer SourceDpi, Integer TargetDpi) {
  Font->Assign(Source);
  Integer height = Source->GetHeight();
  // Converts by way of 96 dpi, rounding at each step: -18 at 144 dpi becomes -12, then -24 at 192
  // dpi.
  if (SourceDpi != TargetDpi) {
    if (SourceDpi != 96) height = MulDiv(height, 96, SourceDpi);
    if (TargetDpi != 96) height = MulDiv(height, TargetDpi, 96);
  }
  Font->SetHeight(height);
}

// Height 0 leaves the choice to the system; the value is replaced by the one stored in the created
// font, or left alone if that cannot be read.
void FontResolveHeight(TFont* Font) {
  if (Font->GetHeight() != 0) return;
  LOGFONTW lf{};
  if (GetObject(Font->GetHandle(), sizeof lf, &lf) > 0) Font->SetHeight(static_cast<Integer>(lf.lfHeight));
}

// ---- fills and frames -------------------------------------------------------------------------

void FillRectColor(TCanvas* Canvas, const TRect& R, TColor Color) {
  // clNone draws nothing and leaves the brush alone; any other colour leaves it solid, which
  // PreparedDC later turns into an opaque text background.
  if (Color == clNone) return;
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(Color);
  Canvas->FillRect(R);
}

void FillRectBlack(HDC DC, const TRect& R) {
  ::FillRect(DC, &R, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void FillRectAlpha(TCanvas* Canvas, const TRect& R, TAlphaColor Color, Integer Radius) {
  if (!TAlphaColorHelper::IsValid(Color)) return;
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(Canvas);
  try {
    if (Radius < 1) {
      render->FillRectangle(R, Color);
    } else {
      TObjectHolder<TZCL2DRenderPath> path(render->CreatePath());
      path->AddRoundRect(R, float(Radius), float(Radius));
      render->SetGeometrySmoothing(2);
      render->SetPixelOffset(1);
      render->FillPath(path.Get(), Color);
      // The renderer is shared, so smoothing and pixel offset go back to 0 for the next user.
      render->SetGeometrySmoothing(0);
      render->SetPixelOffset(0);
      path.Reset();
    }
  } catch (...) {
    // The shared renderer must not stay inside a paint when drawing fails, so the paint is ended
    // before the exception goes on.
    render->EndPaint();
    throw;
  }
  render->EndPaint();
}

void FillGradient(TCanvas* Canvas, const TRect& R, TColor Color1, TColor Color2, bool Vertical) {
  if (Color1 == clNone) {
    FillRectColor(Canvas, R, Color2);
  } else if (Color2 == clNone || Color1 == Color2) {
    FillRectColor(Canvas, R, Color1);
  } else {
    FillGradientAlpha(Canvas, R, TAlphaColorHelper::FromColor(Color1), TAlphaColorHelper::FromColor(Color2), Vertical);
  }
}

void FillGradientAlpha(TCanvas* Canvas, const TRect& R, TAlphaColor Color1, TAlphaColor Color2, bool Vertical) {
  // If one colour is not valid the other fills the rectangle evenly; if neither is, FillRectAlpha
  // draws nothing.
  if (Color1 == Color2 || !TAlphaColorHelper::IsValid(Color1)) {
    FillRectAlpha(Canvas, R, Color2);
  } else if (!TAlphaColorHelper::IsValid(Color2)) {
    FillRectAlpha(Canvas, R, Color1);
  } else {
    TZCLCairoPaintCanvas* render = SharedPaintRender();
    render->BeginPaint(Canvas);
    render->FillRectangleByGradient(R, Color1, Color2, Vertical);
    render->EndPaint();
  }
}

namespace {
// Clips out the inside and then lets FillProc fill the whole of R, so only the border strips are
// painted. One fill also means translucent corners are not blended twice. Sides missing from
// Borders are not deflated and get no strip: a 10 x 10 square with all four sides at thickness 1
// leaves out 1..9 both ways.
template <class TFill>
void FrameBorders(TCanvas* Canvas, const TRect& R, TZCLBorders Borders, Integer Thickness, TFill FillProc) {
  HDC dc = Canvas->GetHandle();
  HRGN saved = ClipRegionSave(dc);
  TRect inner = R;
  RectDeflateByBorders(inner, Thickness, Borders);
  ClipRegionExclude(dc, inner);
  FillProc();
  ClipRegionPop(dc, saved);
}
}  // namespace

void DrawFrameBorders(TCanvas* Canvas, const TRect& R, TColor Color, TZCLBorders Borders, Integer Thickness) {
  if (Color == clNone) return;
  FrameBorders(Canvas, R, Borders, Thickness, [&] { FillRectColor(Canvas, R, Color); });
}

void DrawFrameBordersAlpha(TCanvas* Canvas, const TRect& R, TAlphaColor Color, TZCLBorders Borders, Integer Thickness) {
  if (!TAlphaColorHelper::IsValid(Color)) return;
  FrameBorders(Canvas, R, Borders, Thickness, [&] { FillRectAlpha(Canvas, R, Color); });
}

void DrawFrame(TCanvas* Canvas, const TRect& R, TColor Color, Integer Thickness) {
  DrawFrameBorders(Canvas, R, Color, TZCLBorders{mLeft, mTop, mRight, mBottom}, Thickness);
}

void DrawFrameAlpha(TCanvas* Canvas, const TRect& R, TAlphaColor Color, Integer Thickness) {
  DrawFrameBordersAlpha(Canvas, R, Color, TZCLBorders{mLeft, mTop, mRight, mBottom}, Thickness);
}

void DrawDoubleFrame(TCanvas* Canvas, const TRect& R, TColor Outer, TColor Inner, TZCLBorders Borders) {
  DrawFrameBorders(Canvas, R, Outer, Borders, 1);
  TRect inner = R;
  // Moves in only on the sides that were drawn, so the second line touches the first.
  RectDeflateByBorders(inner, 1, Borders);
  DrawFrameBorders(Canvas, inner, Inner, Borders, 1);
}

void DrawDoubleFrameAlpha(TCanvas* Canvas, const TRect& R, TAlphaColor Outer, TAlphaColor Inner, TZCLBorders Borders) {
  DrawFrameBordersAlpha(Canvas, R, Outer, Borders, 1);
  TRect inner = R;
  RectDeflateByBorders(inner, 1, Borders);
  DrawFrameBordersAlpha(Canvas, inner, Inner, Borders, 1);
}

void DrawDownTriangle(HDC DC, const TRect& R, TColor Color, const TSize& Size) {
  const Integer x = (R.Left + R.Right - Size.cx) / 2, y = (R.Top + R.Bottom - Size.cy) / 2;
  // The tip lies one row further down because a region leaves out its bottom edge. For a 20 x 20
  // rectangle at (0, 0) and size 7 x 4 the points are (6, 8), (13, 8) and (9, 13).
  const TPoint points[3] = {{x, y}, {x + Size.cx, y}, {x + Size.cx / 2, y + Size.cy + 1}};
  HRGN region = CreatePolygonRgn(points, 3, WINDING);
  HBRUSH brush = CreateSolidBrush(TColorRef(ColorToRGB(Color)));
  FillRgn(DC, region, brush);
  DeleteObject(brush);
  DeleteObject(region);
}

void UpdateLayeredWindowAlpha(HWND Window, HDC SourceDC, const TRect& R, Byte Alpha) {
  const LONG exStyle = GetWindowLong(Window, GWL_EXSTYLE);
  // UpdateLeveredWindow works only on a window with the layered style, so it is added if absent.
  if ((exStyle & LONG(WS_EX_LAYERED)) == 0) SetWindowLong(Window, GWL_EXSTYLE, exStyle | LONG(WS_EX_LAYERED));
  const TPoint position = R.TopLeft(), source(0, 0);
  const TSize size = R.Size();
  // AC_SRC_ALPHA expects source pixels premultiplied by their own alpha; Alpha then fades the
  // whole picture on top of that.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, Alpha, AC_SRC_ALPHA};
  UpdateLayeredWindow(Window, &position, &size, GetDCSurface(SourceDC), &source, 0, &blend, ULW_ALPHA);
}

void DrawSelectionRect(TCanvas* Canvas, const TRect& R, TAlphaColor Color) {
  if (R.IsEmpty()) return;
  // The fill keeps the colour but replaces its alpha by 100 of 255, so 0xFF3399FF becomes
  // 0x643399FF; the frame uses the same colour fully opaque.
  FillRectAlpha(Canvas, R, (Color & 0x00FFFFFF) | (TAlphaColor(100) << 24));
  DrawFrame(Canvas, R, TAlphaColorHelper::ToColor(Color | 0xFF000000), 1);
}

void DrawDottedFrame(TCanvas* Canvas, const TRect& R, TColor Color) {
  // A default colour falls back to the font's, and to the window text colour if the font has none
  // of its own.
  if (Color == clDefault) Color = Canvas->GetFont()->GetColor();
  if (Color == clDefault) Color = clWindowText;
  if (Color == clNone) return;
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(Canvas);
  render->DrawRectangle(R, TAlphaColorHelper::FromColor(Color), 1, ssDot);
  render->EndPaint();
}

// The result is a two-by-two-cell tile that repeats without a seam, with Color2 at the top left.
// The caller owns the bitmap.
TZCLBitmap* CreateCheckerboardBitmap(Integer CellSize, TColor Color1, TColor Color2) {
  auto* bitmap = new TZCLBitmap(2 * CellSize, 2 * CellSize, TPixelFormat::pf24bit, false);
  TCanvas* c = bitmap->GetCanvas();
  FillRectColor(c, TRect(0, 0, CellSize, CellSize), Color2);
  FillRectColor(c, TRect(CellSize, CellSize, 2 * CellSize, 2 * CellSize), Color2);
  FillRectColor(c, TRect(CellSize, 0, 2 * CellSize, CellSize), Color1);
  FillRectColor(c, TRect(0, CellSize, CellSize, 2 * CellSize), Color1);
  return bitmap;
}

void DrawCheckerboard(HDC DC, const TRect& R, TColor Color1, TColor Color2, Integer CellSize) {
  if (R.IsEmpty() || CellSize <= 0) return;
  // Cells start at the rectangle's top-left corner.
  const TColorRef c1 = TColorRef(ColorToRGB(Color1)), c2 = TColorRef(ColorToRGB(Color2));
  HBRUSH b1 = CreateSolidBrush(c1), b2 = CreateSolidBrush(c2);
  for (Integer y = R.Top, row = 0; y < R.Bottom; y += CellSize, ++row)
    for (Integer x = R.Left, col = 0; x < R.Right; x += CellSize, ++col) {
      // Cells at the right and bottom are cut to the rectangle: 20 pixels with cells of 8 give
      // widths 8, 8 and 4.
      const TRect cell(x, y, std::min(x + CellSize, R.Right), std::min(y + CellSize, R.Bottom));
      ::FillRect(DC, &cell, (row + col) % 2 == 0 ? b2 : b1);
    }
  DeleteObject(b1);
  DeleteObject(b2);
}

void DrawCheckerboardDefault(HDC DC, const TRect& R) { DrawCheckerboard(DC, R, 0xFFFFFF, 0xBFBFBF, 8); }

void DrawColorPreview(TCanvas* Canvas, const TRect& R, TAlphaColor Color) {
  DrawColorPreviewEx(Canvas, R, Color, 0x808080, 0xFFFFFF, 0xBFBFBF);
}

void DrawColorPreviewEx(TCanvas* Canvas, const TRect& R, TAlphaColor Color, TColor Frame1, TColor Frame2,
                        TColor Checker2) {
  DrawFrame(Canvas, R, Frame1, 1);
  TRect inner = R;
  inner.Inflate(-1, -1);
  DrawFrame(Canvas, inner, Frame2, 1);
  inner.Inflate(-1, -1);
  if (Color == claDefault) {
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    const TColor oldColor = Canvas->GetFont()->GetColor();
    Canvas->GetFont()->SetColor(Frame1);
    FillRectColor(Canvas, inner, Frame2);
    TextDraw(Canvas, u"?", inner, taCenter, taVerticalCenter);
    Canvas->GetFont()->SetColor(oldColor);
  } else {
    DrawCheckerboard(Canvas->GetHandle(), inner, Frame2, Checker2, 4);
    FillRectAlpha(Canvas, inner, Color);
  }
  // The preview stays excluded from the clipping on return, so later drawing on this canvas leaves
  // it intact until the caller restores the clip region.
  ClipRegionExclude(Canvas->GetHandle(), R);
}

// Directions 0 and 1 are the sideways arrows. At 96 dpi s is 2, giving 3 x 5 for them and 5 x 3
// for the others; at 144 dpi s is 3, giving 4 x 7 and 7 x 4.
TSize ArrowSize(Integer Direction, Integer Dpi) {
  const Integer s = MulDiv(2, Dpi, 96);
  return Direction <= 1 ? TSize(s + 1, 2 * s + 1) : TSize(2 * s + 1, s + 1);
}

void DrawArrow(TCanvas* Canvas, const TRect& R, TColor Color, Integer Direction, Integer Dpi) {
  if (Direction < 0 || Direction > 3) return;
  const Integer s = MulDiv(2, Dpi, 96);
  TRect box = R;
  RectCenter(box, ArrowSize(Direction, Dpi));
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(Color);
  // Builds the arrow from s + 1 strokes one pixel thick, each two pixels longer than the last: 1,
  // 3 and 5 at 96 dpi, starting at the tip. Directions 0 to 3 point left, right, up and down.
  for (Integer i = 0; i <= s; ++i) {
    TRect stroke;
    switch (Direction) {
      case 0:
        stroke = TRect(box.Left + i, box.Top + s - i, box.Left + i + 1, box.Top + s + i + 1);
        break;
      case 1:
        // Right and down start on the line just past the box, as the arrows always stood.
        stroke = TRect(box.Right - i, box.Top + s - i, box.Right - i + 1, box.Top + s + i + 1);
        break;
      case 2:
        stroke = TRect(box.Left + s - i, box.Top + i, box.Left + s + i + 1, box.Top + i + 1);
        break;
      default:
        stroke = TRect(box.Left + s - i, box.Bottom - i, box.Left + s + i + 1, box.Bottom - i + 1);
        break;
    }
    Canvas->FillRect(stroke);
  }
}

void StretchBltRect(HDC DestDC, HDC SourceDC, const TRect& Dest, const TRect& Source) {
  StretchBlt(DestDC, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), SourceDC, Source.Left, Source.Top,
             Source.Width(), Source.Height(), SRCCOPY);
}

void TileBitBlt(HDC DestDC, HDC SourceDC, const TRect& Dest, const TRect& Source) {
  if (Dest.IsEmpty() || Source.IsEmpty()) return;
  HRGN saved;
  // Whole tiles are copied, so clipping to Dest cuts off what the last column and row would paint
  // outside.
  if (!ClipRegionPush(DestDC, Dest, saved)) return;
  const Integer sw = Source.Width(), sh = Source.Height();
  // Rounded up to cover the remainder: a width of 100 with 30-pixel tiles takes 4 columns, and the
  // last 20 pixels are clipped.
  const Integer cols = DivCeil(Dest.Width(), sw), rows = DivCeil(Dest.Height(), sh);
  for (Integer row = 0; row < rows; ++row)
    for (Integer col = 0; col < cols; ++col)
      BitBlt(DestDC, Dest.Left + col * sw, Dest.Top + row * sh, sw, sh, SourceDC, Source.Left, Source.Top, SRCCOPY);
  ClipRegionPop(DestDC, saved);
}
