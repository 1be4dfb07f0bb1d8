/*
 * Keeps a picture as 32-bit pixels that GDI, cairo and plain memory loops all work on. Resize is
 * the way in: it frees the old DC, bitmap, pixel pointer and surface together and creates new
 * ones, so they are valid or null as a set. Methods that write the pixels directly do so between
 * BeginAccess and EndAccess, while drawing goes through the DC or a canvas that borrows it. The
 * bitmap class works differently: it copies its rows into an array, changes that and writes it
 * back.
 */
#include "zcl/graphics/ZCL.Graphics.Dib.h"

#include <cairo.h>

#include <cerrno>
#include <cstring>

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"

namespace {
// The system's last error number and the graphic objects held: a leak of handles shows apart from
// a lack of memory.
String SystemState() {
  // Read before anything else here, since the calls below may change errno.
  const int error = errno;
  return IntToStr(error) + u", gdi: " + IntToStr(Int64(GetGdiObjectCount()));
}
}  // namespace

// SystemState runs while the message is built, so errno must still hold the failure's own number
// at the throw.
ENotEnoughGraphicResources::ENotEnoughGraphicResources(StringView What, Integer Width, Integer Height)
    : EOutOfResources(u"Failed to create %s (%dx%d), %s.\r\nMaybe not enough memory or swap capacity.",
                      {String(What), Width, Height, SystemState()}) {}

// ---- TZCLDibCanvas ----------------------------------------------------------------------------

TZCLDibCanvas::~TZCLDibCanvas() {
  // The DC is only borrowed from the DIB, so the canvas takes its own objects out and lets go of
  // it; FreeHandles deletes the DC afterwards.
  if (HandleAllocated()) {
    DeselectHandles();
    SetHandle(nullptr);
  }
}

void TZCLDibCanvas::CreateHandle() { SetHandle(FDib->GetDC()); }

// ---- TZCLDib ----------------------------------------------------------------------------------

void TZCLDib::CreateHandles(Integer AWidth, Integer AHeight) {
  // Without a positive width and height the DIB stays empty and no error is raised.
  if (AWidth <= 0 || AHeight <= 0) return;
  FDC = CreateCompatibleDC(nullptr);
  if (FDC == nullptr) {
    errno = ENOMEM;  // a DC lacks only memory; an earlier call's error number would mislead
    throw ENotEnoughGraphicResources(u"DibDC", AWidth, AHeight);
  }
  // The sizes are set before the bitmap exists; if creating it fails, FreeHandles puts them back
  // to 0.
  FColorCount = AWidth * AHeight;
  FWidth = Cardinal(AWidth);
  FHeight = Cardinal(AHeight);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = AWidth;
  // A negative height stores the top row first. CoordToIndex and CreateRegion count rows from the
  // top and would read the picture upside down otherwise.
  info.bmiHeader.biHeight = -AHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = DWORD(AWidth) * DWORD(AHeight) * 4;
  void* bits = nullptr;
  // An exception is turned into a null handle, so both kinds of failure share the cleanup below.
  try {
    FHandle = CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  } catch (const Exception&) {
    FHandle = nullptr;
  }
  if (FHandle == nullptr || bits == nullptr) {
    // FreeHandles may overwrite errno, so it is kept across the call for the message.
    const int error = errno;
    if (FHandle == nullptr) bits = nullptr;
    FreeHandles();
    errno = error;
    throw ENotEnoughGraphicResources(u"DIB", AWidth, AHeight);
  }
  FColors = static_cast<TZCLPixel32*>(bits);
  FSurface = GetBitmapSurface(FHandle);
  DeleteObject(ToGdiObject(SelectObject(FDC, FHandle)));
}

// The order matters: the canvas still has objects selected into the DC, and the DC still has the
// bitmap selected, so each must go before what it uses. Calling this on an empty DIB does nothing.
void TZCLDib::FreeHandles() {
  delete FCanvas;
  FCanvas = nullptr;
  if (FDC != nullptr) {
    DeleteDC(FDC);
    if (FHandle != nullptr) DeleteObject(FHandle);
  }
  FHandle = nullptr;
  FDC = nullptr;
  FColors = nullptr;
  FSurface = nullptr;
  FColorCount = 0;
  FWidth = 0;
  FHeight = 0;
}

// Returns true only when the size changed. An equal size keeps the old pixels, so callers wanting
// a blank picture must also call Reset. Negative sizes count as 0: -5 x 16 becomes 0 x 16 and
// empties the DIB.
bool TZCLDib::Resize(Integer AWidth, Integer AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == 0 || AHeight == 0) {
    if (Empty()) return false;
    FreeHandles();
    return true;
  }
  if (Cardinal(AWidth) == FWidth && Cardinal(AHeight) == FHeight) return false;
  // The old picture is gone before the new one is made; if creation throws, the DIB is left empty.
  FreeHandles();
  CreateHandles(AWidth, AHeight);
  return true;
}

// The DIB owns its bitmap until FreeHandles, which forgets FSurface with it: the surface kept at
// creation is the handle's, without looking the handle up.
void TZCLDib::BeginAccess() const {
  if (FSurface) FSurface->BeginAccess();
}

void TZCLDib::EndAccess() const {
  if (FSurface) FSurface->EndAccess();
}

void TZCLDib::Assign(const TZCLDib* Source) {
  if (Source == this) return;
  if (Source == nullptr || Source->Empty()) {
    Resize(0, 0);
    return;
  }
  Source->BeginAccess();
  AssignBits(Source->FColors, Source->GetWidth(), Source->GetHeight());
}

// Bits must hold AWidth * AHeight packed pixels and must not point into this DIB, because a change
// of size frees that memory before the copy. With null Bits only the size is taken over.
void TZCLDib::AssignBits(const TZCLPixel32* Bits, Integer AWidth, Integer AHeight) {
  Resize(AWidth, AHeight);
  if (Empty() || Bits == nullptr) return;
  BeginAccess();
  std::memcpy(FColors, Bits, size_t(FColorCount) * 4);
  EndAccess();
}

void TZCLDib::AssignGraphic(TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->GetEmpty()) {
    Resize(0, 0);
    return;
  }
  Resize(Graphic->GetWidth(), Graphic->GetHeight());
  // Resize keeps the old pixels when the size is unchanged, and they would show through the
  // drawing.
  Reset();
  if (Graphic->GetSupportsPartialTransparency()) {
    GetCanvas()->Draw(0, 0, Graphic);
  } else if (Graphic->GetTransparent()) {
    BeginAccess();
    // The background becomes opaque fuchsia (B 255, G 0, R 255), which stays wherever the graphic
    // draws nothing and is then turned transparent as the key colour.
    for (Integer i = 0; i < FColorCount; ++i) FColors[i] = {255, 0, 255, 255};
    EndAccess();
    GetCanvas()->Draw(0, 0, Graphic);
    MakeTransparentColor(clFuchsia);
  } else {
    GetCanvas()->Draw(0, 0, Graphic);
    // Reset left every alpha at 0, and plain drawing is not relied on to set it.
    MakeOpaque();
  }
}

// With a width of 10, (3, 2) gives 23. (10, 0) gives -1, not 10, which would be the first pixel of
// the next row.
Integer TZCLDib::CoordToIndex(Integer X, Integer Y) const {
  if (X < 0 || Y < 0 || X >= GetWidth() || Y >= GetHeight()) return -1;
  return X + Y * GetWidth();
}

// Compares raw bytes, alpha included; two empty DIBs are equal.
bool TZCLDib::Equals(const TObject* Obj) const {
  if (Obj == this) return true;
  auto* other = dynamic_cast<const TZCLDib*>(Obj);
  if (other == nullptr || other->FWidth != FWidth || other->FHeight != FHeight) return false;
  if (Empty()) return true;
  BeginAccess();
  other->BeginAccess();
  return std::memcmp(FColors, other->FColors, size_t(FColorCount) * 4) == 0;
}

// Recolours the shape and keeps its alpha; fully transparent pixels stay untouched. The plain
// colour is written first and then scaled by the pixel's own alpha: red at alpha 128 ends with R
// near 128.
void TZCLDib::Fill(TColor Color) {
  const TZCLPixel32 c = TAlphaColorHelper::ToPixel(TAlphaColorHelper::FromColor(Color));
  BeginAccess();
  for (Integer i = 0; i < FColorCount; ++i) {
    TZCLPixel32& p = FColors[i];
    if (p.A == 0) continue;
    p.B = c.B, p.G = c.G, p.R = c.R;
    TZCLColors::Premultiply(p);
  }
  EndAccess();
}

void TZCLDib::Flip(bool Horizontally, bool Vertically) {
  BeginAccess();
  TZCLColors::Flip(FColors, GetWidth(), GetHeight(), Horizontally, Vertically);
  EndAccess();
}

void TZCLDib::Grayscale(bool IncludeKeyColor) {
  BeginAccess();
  TZCLColors::Grayscale(FColors, size_t(FColorCount), IncludeKeyColor);
  EndAccess();
}

void TZCLDib::MakeOpaque() {
  BeginAccess();
  TZCLColors::MakeOpaque(FColors, size_t(FColorCount));
  EndAccess();
}

void TZCLDib::MakeTransparent(TZCLPixel32 Key) {
  BeginAccess();
  TZCLColors::MakeTransparent(FColors, size_t(FColorCount), Key);
  EndAccess();
}

void TZCLDib::MakeTransparentColor(TColor Color) {
  const auto rgb = static_cast<TColorRef>(ColorToRGB(Color));
  MakeTransparent({GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0});
}

void TZCLDib::Reset() {
  if (Empty()) return;
  BeginAccess();
  std::memset(FColors, 0, size_t(FColorCount) * 4);
  EndAccess();
}

void TZCLDib::ResetRect(const TRect& R) {
  // Goes through the DC, so R is clipped by GDI and may reach past the picture's edges.
  if (FDC == nullptr) return;
  ::FillRect(FDC, &R, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void TZCLDib::DrawBlendEx(HDC DC, const TRect& Dest, const TRect& Source, Byte Alpha) {
  if (FDC == nullptr) return;
  // AC_SRC_ALPHA expects colours already multiplied by their alpha. The Alpha argument scales the
  // whole picture on top of that; 255 leaves it as it is.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, Alpha, AC_SRC_ALPHA};
  AlphaBlend(DC, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), FDC, Source.Left, Source.Top, Source.Width(),
             Source.Height(), blend);
}

void TZCLDib::DrawBlendRect(TCanvas* Canvas, const TRect& Dest, const TRect& Source, Byte Alpha, bool Smooth) {
  // Tested here too, so that no canvas handle is requested when there is nothing to draw.
  if (Empty() || Dest.IsEmpty() || Source.IsEmpty()) return;
  DrawBlendRect(Canvas->GetHandle(), Dest, Source, Alpha, Smooth);
}

void TZCLDib::DrawBlendRect(HDC dc, const TRect& Dest, const TRect& Source, Byte Alpha, bool Smooth) {
  if (Empty() || Dest.IsEmpty() || Source.IsEmpty()) return;
  // Equal sizes need no filtering, so plain AlphaBlend does.
  if (!Smooth || RectEqualSizes(Dest, Source)) {
    DrawBlendEx(dc, Dest, Source, Alpha);
    return;
  }
  TSurface* surface = FSurface;
  cairo_t* cr = detail::BeginCairo(dc);
  if (cr == nullptr || surface == nullptr) {
    // A context that was begun must be ended even when nothing is drawn.
    if (cr) detail::EndCairo(dc, cr);
    return;
  }
  surface->BeginAccess();
  // The paint call below covers the whole clip, so without this clip the padded edges would spread
  // beyond Dest.
  cairo_rectangle(cr, Dest.Left, Dest.Top, Dest.Width(), Dest.Height());
  cairo_clip(cr);
  cairo_translate(cr, Dest.Left, Dest.Top);
  // Maps Source onto Dest: with Source 50 wide from Left 10 and Dest 100 wide, the scale is 2 and
  // the shift -10, so source column 10 lands on Dest.Left.
  cairo_scale(cr, double(Dest.Width()) / Source.Width(), double(Dest.Height()) / Source.Height());
  cairo_set_source_surface(cr, surface->GetCairoSurface(), -Source.Left, -Source.Top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  // Repeats the border pixels outwards; otherwise the bilinear filter would mix in transparency
  // and fade the picture's edges.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, Alpha / 255.0);
  detail::EndCairo(dc, cr);
}

void TZCLDib::DrawCopy(TCanvas* Canvas, const TPoint& P) {
  if (FDC == nullptr) return;
  BitBlt(Canvas->GetHandle(), P.X, P.Y, GetWidth(), GetHeight(), FDC, 0, 0, SRCCOPY);
}

void TZCLDib::DrawCopyStretch(TCanvas* Canvas, const TRect& Dest, bool Smooth) {
  if (FDC == nullptr) return;
  HDC dc = Canvas->GetHandle();
  const bool halftone = Smooth && (Dest.Width() != GetWidth() || Dest.Height() != GetHeight());
  // The mode belongs to the caller's DC, so the old one is kept and restored after the copy.
  const int oldMode = halftone ? SetStretchBltMode(dc, HALFTONE) : 0;
  StretchBlt(dc, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), FDC, 0, 0, GetWidth(), GetHeight(), SRCCOPY);
  if (halftone) SetStretchBltMode(dc, oldMode);
}

// Joins the runs of pixels that are not key-coloured, row by row. The caller owns the region; null
// means the DIB is empty or has no such pixel.
HRGN TZCLDib::CreateRegion() const {
  if (Empty()) return nullptr;
  BeginAccess();
  HRGN result = nullptr;
  for (Integer y = 0; y < GetHeight(); ++y) {
    const TZCLPixel32* row = FColors + size_t(y) * FWidth;
    Integer x = 0;
    while (x < GetWidth()) {
      while (x < GetWidth() && TZCLColors::IsKeyColor(row[x])) ++x;
      const Integer start = x;
      while (x < GetWidth() && !TZCLColors::IsKeyColor(row[x])) ++x;
      if (x > start) {
        // Right and bottom are exclusive: if columns 2 to 4 are visible, x stops at 5 and the run
        // is (2, y, 5, y + 1).
        HRGN run = CreateRectRgn(start, y, x, y + 1);
        if (result == nullptr) {
          result = run;
        } else {
          CombineRgn(result, result, run, RGN_OR);
          DeleteObject(run);
        }
      }
    }
  }
  return result;
}

// The DIB owns the canvas, and a change of size deletes it, so don't keep the pointer across
// Resize or an Assign method.
TZCLDibCanvas* TZCLDib::GetCanvas() {
  if (FCanvas == nullptr) FCanvas = new TZCLDibCanvas(this);
  if (!FCanvas->HandleAllocated()) FCanvas->GetHandle();
  return FCanvas;
}

// ---- TZCLBitmap -------------------------------------------------------------------------------

TZCLBitmap::TZCLBitmap(Integer AWidth, Integer AHeight, TPixelFormat Format, bool Clear) {
  SetPixelFormat(Format);
  SetSize(AWidth, AHeight);
  if (Clear) Reset();
}

TZCLBitmap* TZCLBitmap::CreateFromSize(const TSize& S, TPixelFormat Format, bool Clear) {
  return Create<TZCLBitmap>(S.cx, S.cy, Format, Clear);
}

TZCLBitmap* TZCLBitmap::CreateFromRect(const TRect& R, TPixelFormat Format, bool Clear) {
  return Create<TZCLBitmap>(R.Width(), R.Height(), Format, Clear);
}

void TZCLBitmap::SetSizeRect(const TRect& R) { SetSize(std::max(R.Width(), 0), std::max(R.Height(), 0)); }

// Our bitmaps keep no colour table, so the loaded one needs no fixing up afterwards.
void TZCLBitmap::LoadFromResource(const void* Instance, StringView Name, StringView Type) {
  TResourceStream stream(Instance, Name, Type);
  LoadFromStream(stream);
}

void TZCLBitmap::ApplyColorSchema(const TZCLColorSchema& Schema) {
  if (!Schema.IsAssigned()) return;
  TZCLPixel32DynArray pixels = ReadBitmapPixels(this);
  try {
    TZCLColors::ApplyColorSchemaToPixels(pixels.data(), pixels.size(), Schema);
  } catch (...) {
    // Stores whatever was recoloured before the failure, then passes the exception on.
    WritePixels(pixels);
    throw;
  }
  WritePixels(pixels);
}

void TZCLBitmap::MakeOpaque() {
  TZCLPixel32DynArray pixels = ReadBitmapPixels(this);
  TZCLColors::MakeOpaque(pixels.data(), pixels.size());
  WritePixels(pixels);
}

void TZCLBitmap::MakeTransparent(TColor Color) {
  TZCLPixel32DynArray pixels = ReadBitmapPixels(this);
  if (!GetEmpty()) {
    const auto rgb = static_cast<TColorRef>(ColorToRGB(Color));
    TZCLColors::MakeTransparent(pixels.data(), pixels.size(), {GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0});
  }
  // Switched after the pixels were read and before they are written, so the result lands in rows
  // that hold alpha. An empty bitmap still gets the format.
  SetPixelFormat(TPixelFormat::pf32bit);
  WritePixels(pixels);
}

void TZCLBitmap::Reset() {
  if (GetEmpty()) return;
  const TZCLPixel32DynArray zero(size_t(GetWidth()) * GetHeight());
  WritePixels(zero);
}

// Pixels is packed from the top row down. An array too short for the bitmap is ignored as a whole,
// and Modified is not called.
void TZCLBitmap::WritePixels(const TZCLPixel32DynArray& Pixels) {
  const Integer w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0 || Pixels.size() < size_t(w) * h) return;
  for (Integer y = 0; y < h; ++y) std::memcpy(ScanLine(y), Pixels.data() + size_t(y) * w, size_t(w) * 4);
  Modified();
}

// Returns a packed copy with pixel (x, y) at y * w + x, or an empty array for a null or empty
// bitmap. Each ScanLine row must supply w * 4 bytes; going row by row makes no assumption about
// how rows lie in memory.
TZCLPixel32DynArray ReadBitmapPixels(TBitmap* Bitmap) {
  TZCLPixel32DynArray result;
  if (Bitmap == nullptr || Bitmap->GetEmpty()) return result;
  const Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  result.resize(size_t(w) * h);
  for (Integer y = 0; y < h; ++y) std::memcpy(result.data() + size_t(y) * w, Bitmap->ScanLine(y), size_t(w) * 4);
  return result;
}
