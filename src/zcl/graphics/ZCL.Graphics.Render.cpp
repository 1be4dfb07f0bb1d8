/*
 * Implements the part of the 2D renderer that needs no drawing backend: ties between resources and
 * their render, images made from DIBs and pictures, cached and tiled drawing, and rounded
 * rectangles. The work is reduced to abstract calls such as CreateImage, DrawImage and AddArc,
 * which a derived render supplies. A resource remembers its render by address and by a random id,
 * and DrawImageCached relies on that pair to decide whether a cached image can still be used.
 */
#include "zcl/graphics/ZCL.Graphics.Render.h"

#include <random>

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"

// ---- resources --------------------------------------------------------------------------------

TZCL2DRenderResource::TZCL2DRenderResource(TZCL2DRender* AOwner)
    : Owner(AOwner), OwnerId(AOwner != nullptr ? AOwner->GetId() : 0) {}

// After this IsValidFor is false for any render, so DrawImageCached makes a new image in place of
// a released one.
void TZCL2DRenderResource::Release() {
  Owner = nullptr;
  OwnerId = 0;
}

// The id is compared as well as the address, because a new render may be allocated where a
// destroyed one stood. Owner is compared but not dereferenced here, so it may point to a render
// that is already gone.
bool TZCL2DRenderResource::IsValidFor(const TZCL2DRenderResource* Resource, const TZCL2DRender* Render) {
  return Resource != nullptr && Render != nullptr && Resource->Owner == Render && Resource->OwnerId == Render->GetId();
}

TZCL2DRenderImage::~TZCL2DRenderImage() {
  delete OwnedObject;
  delete[] static_cast<TZCLPixel32*>(OwnedBits);
}

// Three sides are added as lines and FigureClose supplies the left one.
void TZCL2DRenderPath::AddRectangle(const TRect& R) {
  FigureStart();
  AddLine(float(R.Left), float(R.Top), float(R.Right), float(R.Top));
  AddLine(float(R.Right), float(R.Top), float(R.Right), float(R.Bottom));
  AddLine(float(R.Right), float(R.Bottom), float(R.Left), float(R.Bottom));
  FigureClose();
}

void TZCL2DRenderPath::AddRoundRect(const TRect& R, float RX, float RY) {
  // A rectangle 30 wide with RX 20 gets RX 10, which leaves a straight run of 10 between the two
  // arcs. An empty or inverted rectangle gives a radius of zero or less and takes the plain path
  // below.
  RX = std::min(RX, R.Width() / 3.0f);
  RY = std::min(RY, R.Height() / 3.0f);
  if (RX <= 0 || RY <= 0) {
    AddRectangle(R);
    return;
  }
  const float l = float(R.Left), t = float(R.Top), r = float(R.Right), b = float(R.Bottom);
  // The outline runs clockwise from the top left, and each arc starts where the line before it
  // ended. The top right arc starts at 270 degrees, the point (r - RX, t), and sweeps 90 degrees
  // to (r, t + RY).
  FigureStart();
  AddLine(l + RX, t, r - RX, t);
  AddArc(r - RX, t + RY, RX, RY, 270, 90);
  AddLine(r, t + RY, r, b - RY);
  AddArc(r - RX, b - RY, RX, RY, 0, 90);
  AddLine(r - RX, b, l + RX, b);
  AddArc(l + RX, b - RY, RX, RY, 90, 90);
  AddLine(l, b - RY, l, t + RY);
  AddArc(l + RX, t + RY, RX, RY, 180, 90);
  FigureClose();
}

// ---- TZCL2DRender -----------------------------------------------------------------------------

namespace {
// Ids start at 1 because 0 marks a resource without a render. The generator is shared by the
// threads that create renders, hence the lock.
Integer NewRenderId() {
  static std::mt19937 generator{std::random_device{}()};
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  return std::uniform_int_distribution<Integer>(1, 2147483647)(generator);
}
}  // namespace

TZCL2DRender::TZCL2DRender() : FId(NewRenderId()), FLock(new TZCLCriticalSection()) {}

TZCL2DRender::~TZCL2DRender() { delete FLock; }

void TZCL2DRender::BeginPaint(HDC DC) {
  TRect clip;
  GetClipBox(DC, &clip);
  BeginPaint(DC, clip, clip);
}

// HighIndex is the last valid index, so 3 means four points. This base version joins the points
// with straight lines and does not use the tension.
void TZCL2DRender::DrawCurve(TAlphaColor Color, const TPoint* Points, Integer HighIndex, float, float Width) {
  DrawLines(Points, HighIndex + 1, Color, Width, ssSolid);
}

void TZCL2DRender::FillCurve(TAlphaColor Color, const TPoint* Points, Integer HighIndex, float) {
  FillPolygon(Points, HighIndex, Color);
}

TZCL2DRenderImage* TZCL2DRender::CreateImageFromDib(TZCLDib* Dib, TZCL2DRenderSourceUsage Usage) {
  if (Dib == nullptr || Dib->Empty()) return nullptr;
  Dib->BeginAccess();
  // For suOwn the bits are passed as a reference and the DIB itself is attached to the image
  // below, which keeps the pixels alive as long as the image. When no image results, the DIB stays
  // with the caller.
  TZCL2DRenderImage* image = CreateImage(Dib->GetColors(), Dib->GetWidth(), Dib->GetHeight(), afPremultiplied2D,
                                         Usage == suOwn ? suReference : Usage);
  if (Usage == suOwn && image != nullptr) image->OwnedObject = Dib;
  return image;
}

TZCL2DRenderImage* TZCL2DRender::CreateImageFromImage(TZCLImage* Image, TZCL2DRenderSourceUsage Usage) {
  if (Image == nullptr || Image->Empty()) return nullptr;
  // A copy is made by cloning the whole picture, after which the three usages share one path that
  // refers to the pixels of source. Until the image exists, a clone belongs to this method and is
  // deleted on failure; the caller's own picture is left alone.
  TZCLImage* source = Usage == suCopy ? Image->Clone() : Image;
  TZCL2DRenderAlphaFormat format = afPremultiplied2D;
  if (source->GetPixelFormat() == TZCLImagePixelFormat::Rgb32) format = afIgnored2D;
  if (source->GetPixelFormat() == TZCLImagePixelFormat::Argb32) format = afDefined2D;
  TZCL2DRenderImage* image = nullptr;
  try {
    image = CreateImage(source->GetPixels().data(), source->GetWidth(), source->GetHeight(), format, suReference);
  } catch (...) {
    if (source != Image) delete source;
    throw;
  }
  if (image == nullptr) {
    if (source != Image) delete source;
    return nullptr;
  }
  if (Usage != suReference) image->OwnedObject = source;
  return image;
}

TZCL2DRenderImageAttributes* TZCL2DRender::CreateImageAttributes() { return new TZCL2DRenderImageAttributes(this); }

void TZCL2DRender::DrawImageCached(TZCLDib* Dib, const TRect& Dest, TZCL2DRenderImage** Cached) {
  if (Cached == nullptr) {
    TObjectHolder<TZCL2DRenderImage> image(CreateImageFromDib(Dib, suReference));
    if (!image) return;
    DrawImage(image.Get(), Dest, TRect(0, 0, image->Width, image->Height), 255);
    return;
  }
  // Validity is judged by the render alone, so a caller that switches to another DIB has to drop
  // the cached image itself.
  if (!TZCL2DRenderResource::IsValidFor(*Cached, this)) {
    delete *Cached;
    *Cached = CreateImageFromDib(Dib, suReference);
  }
  if (*Cached != nullptr) DrawImage(*Cached, Dest, TRect(0, 0, (*Cached)->Width, (*Cached)->Height), 255);
}

void TZCL2DRender::TileImage(TZCL2DRenderImage* Image, const TRect& Dest, const TRect& Source,
                             TZCL2DRenderImageAttributes* Attributes) {
  const Integer tw = Source.Width(), th = Source.Height();
  // Rounded up so that a partial tile covers the rest: a Dest 100 wide with tiles of 30 takes 4
  // columns, the last from 90 to 120, and the clip cuts it at 100.
  const Integer cols = DivCeil(Dest.Width(), tw), rows = DivCeil(Dest.Height(), th);
  void* saved = nullptr;
  if (!IntersectClip(Dest, saved)) return;
  try {
    for (Integer row = 0; row < rows; ++row)
      for (Integer col = 0; col < cols; ++col) {
        const TRect tile(Dest.Left + col * tw, Dest.Top + row * th, Dest.Left + (col + 1) * tw,
                         Dest.Top + (row + 1) * th);
        DrawImageWithAttributes(Image, tile, Source, Attributes);
      }
  } catch (...) {
    RestoreClip(saved);
    throw;
  }
  RestoreClip(saved);
}

void TZCL2DRender::FillAndDrawPolygon(const TPoint* Points, Integer HighIndex, TAlphaColor FillColor,
                                      TAlphaColor FrameColor, float Width, TZCL2DRenderStrokeStyle Style) {
  FillPolygon(Points, HighIndex, FillColor);
  DrawPolygon(Points, HighIndex, FrameColor, Width, Style);
}

// The origin moves against the drawing: from (0, 0), a move by (10, 5) stores (-10, -5). Passing
// the returned value to SetOrigin undoes the move.
TPoint TZCL2DRender::ModifyOrigin(Integer DX, Integer DY) {
  const TPoint old = FOrigin;
  FOrigin = TPoint(FOrigin.X - DX, FOrigin.Y - DY);
  return old;
}

TPoint TZCL2DRender::SetOrigin(const TPoint& P) {
  const TPoint old = FOrigin;
  FOrigin = P;
  return old;
}
