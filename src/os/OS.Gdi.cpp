/*
 * Draws GDI style on 32-bit pixel surfaces: pens, brushes, bitmaps and device contexts are
 * reference-counted objects behind handles, and a DC holds the selected ones together with its
 * origins, colours and clip. A drawing call, directly or through another one, sets up a TPaint,
 * which turns the DC into a target surface, a clip and an offset in surface coordinates; it then
 * resolves the brush or pen and writes pixels clip box by clip box. Logical coordinates become
 * device ones by adding ViewportOrg and subtracting WindowOrg, and surface ones by adding
 * DeviceOrigin as well. Clips are kept in device coordinates. Surface access has to be opened
 * before pixels are touched and closed afterwards, because cairo and deferred fills work on the
 * same memory.
 */
#include "os/OS.Gdi.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "os/OS.Fonts.h"
#include "os/OS.Surface.h"

using detail::TGdiKind;
using detail::TGdiObject;

namespace {

// --- Objects -----------------------------------------------------------------------------------

constexpr uint32_t OpaquePixel(COLORREF Color) {
  // COLORREF keeps red in the low byte while a surface pixel keeps it in bits 16 to 23, so the
  // bytes change places: RGB(255, 0, 0) is 0x0000FF and becomes 0xFFFF0000.
  return 0xFF000000u | (uint32_t(GetRValue(Color)) << 16) | (uint32_t(GetGValue(Color)) << 8) | GetBValue(Color);
}

// Style decides which fields count: Color for a solid brush, Pattern for BS_PATTERN, neither for
// BS_NULL. Pattern holds PatternHeight rows of PatternWidth pixels without gaps.
struct TBrushObject : TGdiObject {
  TBrushObject() : TGdiObject(TGdiKind::Brush) {}
  UINT Style = BS_SOLID;
  COLORREF Color = 0;
  // Differs from a brush made with CreateSolidBrush(0) in the alpha: this one writes 0x00000000,
  // the other 0xFF000000.
  bool ZeroFill = false;  // the stock black brush: all bytes 0
  bool DCBrush = false;   // DC_BRUSH: the DC's brush colour
  std::vector<uint32_t> Pattern;
  int PatternWidth = 0, PatternHeight = 0;
  // Follows the GetObject contract: a null buffer asks for the size needed, a buffer that is too
  // small gets nothing and 0. The hatch field is reported as 0 for pattern brushes too.
  int Describe(int Size, void* Buffer) const override {
    if (!Buffer) return sizeof(LOGBRUSH);
    if (Size < int(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH lb{Style, Color, 0};
    std::memcpy(Buffer, &lb, sizeof lb);
    return sizeof lb;
  }
};

// Style and Width are kept as requested; ResolvePen and PenWidthOf turn them into what is drawn.
struct TPenObject : TGdiObject {
  TPenObject() : TGdiObject(TGdiKind::Pen) {}
  UINT Style = PS_SOLID;
  // May be 0, which CreatePen lets through and GetObject reports back; drawing raises it to 1.
  int Width = 1;
  COLORREF Color = 0;
  bool DCPen = false;
  int Describe(int Size, void* Buffer) const override {
    if (!Buffer) return sizeof(LOGPEN);
    if (Size < int(sizeof(LOGPEN))) return 0;
    LOGPEN lp{Style, TPoint(Width, 0), Color};
    std::memcpy(Buffer, &lp, sizeof lp);
    return sizeof lp;
  }
};

// A bitmap is a handle around a TSurface; a memory DC that has it selected draws straight into
// that surface.
struct TBitmapObject : TGdiObject {
  TBitmapObject() : TGdiObject(TGdiKind::Bitmap) {}
  ~TBitmapObject() override {
    if (OwnsSurface) delete Surface;
  }
  TSurface* Surface = nullptr;
  // False for a bitmap made by CreateBitmapOnSurface: the surface then belongs to the caller and
  // has to outlive the handle.
  bool OwnsSurface = true;
  int Describe(int Size, void* Buffer) const override {
    if (!Buffer) return sizeof(BITMAP);
    if (Size < int(sizeof(BITMAP))) return 0;
    // The bits pointer leads into the live surface, not to a copy, so it is good no longer than
    // the surface itself.
    BITMAP bm{0, Surface->GetWidth(), Surface->GetHeight(), Surface->GetStride(), 1, 32, Surface->GetBits()};
    std::memcpy(Buffer, &bm, sizeof bm);
    return sizeof bm;
  }
};

// Registration is what makes the handle valid: a handle is the address of the TGdiObject base, and
// GdiObjectOf looks it up again. That is why the creators cast to TGdiObject before casting to the
// handle type.
template <class T>
T* NewObject() {
  T* object = new T;
  detail::RegisterGdiObject(object);
  return object;
}

// Gives null both for an unknown handle and for one of another kind, so a caller that tests the
// result has checked both. The cast relies on Kind being set by the matching constructor.
template <class T, TGdiKind Kind>
T* ObjectAs(const void* Handle) {
  TGdiObject* object = detail::GdiObjectOf(Handle);
  return object && object->Kind == Kind ? static_cast<T*>(object) : nullptr;
}
TBrushObject* BrushOf(const void* H) { return ObjectAs<TBrushObject, TGdiKind::Brush>(H); }
TBitmapObject* BitmapOf(const void* H) { return ObjectAs<TBitmapObject, TGdiKind::Bitmap>(H); }

// Indexed by the stock constants themselves. Slots without an object stay null, and GetStockObject
// passes that null on.
struct TStockObjects {
  TGdiObject* Objects[20] = {};
  TBitmapObject* DefaultBitmap = nullptr;
};

// The initialisation of a function-level static runs once even when several threads arrive
// together. The table is not deleted, so DCs destroyed late in the process can still refer to it.
TStockObjects& Stock() {
  // Built once and never changed: immutable after construction.
  static TStockObjects* stock = [] {
    auto* s = new TStockObjects;
    auto brush = [](COLORREF c, UINT style = BS_SOLID) {
      auto* b = NewObject<TBrushObject>();
      b->Color = c;
      b->Style = style;
      b->Stock = true;
      return b;
    };
    auto pen = [](COLORREF c, UINT style = PS_SOLID) {
      auto* p = NewObject<TPenObject>();
      p->Color = c;
      p->Style = style;
      p->Stock = true;
      return p;
    };
    s->Objects[WHITE_BRUSH] = brush(RGB(255, 255, 255));
    s->Objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
    s->Objects[GRAY_BRUSH] = brush(RGB(128, 128, 128));
    s->Objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
    auto* black = brush(0);
    black->ZeroFill = true;
    s->Objects[BLACK_BRUSH] = black;
    s->Objects[NULL_BRUSH] = brush(0, BS_NULL);
    s->Objects[WHITE_PEN] = pen(RGB(255, 255, 255));
    s->Objects[BLACK_PEN] = pen(0);
    s->Objects[NULL_PEN] = pen(0, PS_NULL);
    // White is just the colour GetObject reports for this brush. Painting takes DCBrushColor from
    // the DC, so one shared object serves DCs with different colours; the DC pen works the same
    // way.
    auto* dcBrush = brush(RGB(255, 255, 255));
    dcBrush->DCBrush = true;
    s->Objects[DC_BRUSH] = dcBrush;
    auto* dcPen = pen(0);
    dcPen->DCPen = true;
    s->Objects[DC_PEN] = dcPen;
    // A memory DC starts with this one-pixel bitmap, so it has a target, if a tiny one, until a
    // real bitmap is selected.
    s->DefaultBitmap = NewObject<TBitmapObject>();
    s->DefaultBitmap->Surface = new TSurface(1, 1);
    s->DefaultBitmap->Stock = true;
    return s;
  }();
  return *stock;
}

// --- Device contexts ---------------------------------------------------------------------------

struct TDCState {
  // The part of a DC that SaveDC and RestoreDC carry over. Copying the struct copies bare
  // pointers: a copy that is to live on needs HoldState for its objects and its own Clip, or two
  // states would release the same things.
  TGdiObject* Pen = nullptr;
  TGdiObject* Brush = nullptr;
  TGdiObject* Font = nullptr;
  TGdiObject* Bitmap = nullptr;
  COLORREF TextColor = 0;
  COLORREF BkColor = RGB(255, 255, 255);
  int BkMode = OPAQUE;
  // WindowOrg is subtracted and ViewportOrg added on the way to device coordinates. BrushOrg is in
  // device coordinates, Position in logical ones.
  TPoint WindowOrg, ViewportOrg, BrushOrg, Position;
  int StretchMode = BLACKONWHITE;
  int PolyFillMode = ALTERNATE;
  UINT TextAlign = 0;
  COLORREF DCBrushColor = RGB(255, 255, 255);
  COLORREF DCPenColor = 0;
  pixman_region32_t* Clip = nullptr;  // device coordinates; null: none
};

// Null stands for "no clip" and stays null. The source is only read; the const_cast just suits
// pixman's parameter type.
pixman_region32_t* CopyRegion(const pixman_region32_t* Source) {
  if (!Source) return nullptr;
  auto* r = new pixman_region32_t;
  pixman_region32_init(r);
  pixman_region32_copy(r, const_cast<pixman_region32_t*>(Source));
  return r;
}
// Sets the caller's pointer to null, so freeing the same slot twice does nothing the second time.
void FreeRegion(pixman_region32_t*& R) {
  if (R) {
    pixman_region32_fini(R);
    delete R;
    R = nullptr;
  }
}

// Takes one hold for each slot; DropState gives the same four back. The Bitmap slot of a surface
// DC is null, so both are also called with a null object.
void HoldState(TDCState& S) {
  detail::AddSelection(S.Pen);
  detail::AddSelection(S.Brush);
  detail::AddSelection(S.Font);
  detail::AddSelection(S.Bitmap);
}
// Leaves the four object pointers as they were although their holds are gone. The state has to be
// overwritten or thrown away next, as RestoreDC and the destructor do.
void DropState(TDCState& S) {
  detail::ReleaseSelection(S.Pen);
  detail::ReleaseSelection(S.Brush);
  detail::ReleaseSelection(S.Font);
  detail::ReleaseSelection(S.Bitmap);
  FreeRegion(S.Clip);
}

// A DC is either a view on a fixed surface or a memory DC drawing into its selected bitmap.
// DeviceOrigin and SystemClip lie outside State, so RestoreDC does not bring back older values of
// them.
struct TDCObject : TGdiObject {
  TDCObject() : TGdiObject(TGdiKind::DC) {}
  // Saved levels that were not restored still hold their objects and clips, so they are dropped
  // along with the current state.
  ~TDCObject() override {
    DropState(State);
    for (auto& s : Saved) DropState(s);
    FreeRegion(SystemClip);
  }
  TSurface* Surface = nullptr;  // fixed surface of a surface DC; memory DCs use the bitmap's
  bool Memory = false;
  TPoint DeviceOrigin;
  pixman_region32_t* SystemClip = nullptr;  // device coordinates
  TDCState State;
  std::vector<TDCState> Saved;

  // Looked up anew on each call, so selecting another bitmap redirects a memory DC at once. The
  // cast holds because SelectObject puts nothing but bitmap objects into that slot.
  TSurface* Target() const {
    if (Memory) {
      auto* bitmap = static_cast<TBitmapObject*>(State.Bitmap);
      return bitmap ? bitmap->Surface : nullptr;
    }
    return Surface;
  }
  // The sum that takes a logical point to a surface pixel. With DeviceOrigin 100, WindowOrg 10 and
  // ViewportOrg 5 the offset is 95, so logical x 20 lands on surface x 115.
  TPoint Offset() const {
    return TPoint(DeviceOrigin.X - State.WindowOrg.X + State.ViewportOrg.X,
                  DeviceOrigin.Y - State.WindowOrg.Y + State.ViewportOrg.Y);
  }
  // What the DC may draw on, in device coordinates, without the application clip.
  void DeviceArea(pixman_region32_t* Out) const {
    // Initialises Out, so callers pass a raw region and must finish it. The surface is shifted
    // back by the device origin: a surface 200 wide with origin 50 covers device x from -50 to
    // 150. Without a target the area is empty.
    TSurface* s = Target();
    pixman_region32_init_rect(Out, -DeviceOrigin.X, -DeviceOrigin.Y, s ? s->GetWidth() : 0, s ? s->GetHeight() : 0);
    if (SystemClip) pixman_region32_intersect(Out, Out, SystemClip);
  }
  // The effective clip in device coordinates.
  void DeviceClip(pixman_region32_t* Out) const {
    // Out is initialised here through DeviceArea. Since the application clip can only shrink that
    // area, the result stays within the surface, which the unchecked pixel access in TPaint
    // depends on.
    DeviceArea(Out);
    if (State.Clip) pixman_region32_intersect(Out, Out, State.Clip);
  }
};

TDCObject* DCOf(HDC DC) { return ObjectAs<TDCObject, TGdiKind::DC>(DC); }

// The new object is held before the old one is released. Selecting the object that is already in
// the slot therefore cannot bring its count to zero in between.
void Select(TGdiObject*& Slot, TGdiObject* Object) {
  detail::AddSelection(Object);
  TGdiObject* old = Slot;
  Slot = Object;
  detail::ReleaseSelection(old);
}

// Needs Memory to be set already, because only a memory DC receives the default bitmap. The slots
// start out null, so the first Select has no earlier object to release.
void InitState(TDCObject* dc) {
  Select(dc->State.Pen, Stock().Objects[BLACK_PEN]);
  Select(dc->State.Brush, Stock().Objects[WHITE_BRUSH]);
  Select(dc->State.Font, detail::GdiObjectOf(GetStockObject(SYSTEM_FONT)));
  if (dc->Memory) Select(dc->State.Bitmap, Stock().DefaultBitmap);
}

// --- Painting ----------------------------------------------------------------------------------

// One drawing call: the target surface, the effective clip in surface coordinates and the
// logical-to-surface offset. Flushes cairo before and marks the surface dirty after.
class TPaint {
 public:
  // A paint for solid fills (ForFill) leaves deferred fills alone: FillBoxes defers its own or
  // reaches the pixels through the surface's accessors, which write them first.
  explicit TPaint(HDC DC, bool ForFill = false) : FDC(DCOf(DC)) {
    // Must come before the early returns, since the destructor finishes the region in every case.
    // DeviceClip initialises it again later; an empty region owns no memory, so nothing is lost.
    pixman_region32_init(&Clip);
    if (!FDC) return;
    Surface = FDC->Target();
    // Leaves FActive false while FDC is set: ValidDC then says yes and Ok says no, which separates
    // a bad handle from a DC that has no pixels.
    if (!Surface || Surface->IsEmpty()) return;
    FDC->DeviceClip(&Clip);
    // From device to surface coordinates. From here on, Clip and Offset both speak of surface
    // pixels.
    pixman_region32_translate(&Clip, FDC->DeviceOrigin.X, FDC->DeviceOrigin.Y);
    Offset = FDC->Offset();
    if (ForFill)
      Surface->BeginFill();
    else
      Surface->BeginAccess();
    FActive = true;
  }
  ~TPaint() {
    // Only an access that was really begun is ended; a paint that returned early has not opened
    // one.
    if (FActive) Surface->EndAccess();
    pixman_region32_fini(&Clip);
  }
  TPaint(const TPaint&) = delete;
  TPaint& operator=(const TPaint&) = delete;

  // Ok means there are pixels and access to them is open. ValidDC only means the handle was a DC;
  // many calls fail on the latter and report success without drawing when just the former is
  // missing.
  bool Ok() const { return FActive; }
  bool ValidDC() const { return FDC != nullptr; }
  TDCObject* DC() const { return FDC; }

  // Calls F(x1, y1, x2, y2) for each clip box inside the surface rectangle.
  template <class F>
  void ForEachBox(const TRect& R, F&& Fn) const {
    // Empty and inverted rectangles produce no call. The boxes of a pixman region do not overlap,
    // so each pixel is visited once, which inverting operations need. A clip box from 0 to 100 and
    // a rectangle from 90 to 120 give 90 to 100.
    if (!FActive || R.Right <= R.Left || R.Bottom <= R.Top) return;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&Clip), &n);
    for (int i = 0; i < n; ++i) {
      int x1 = std::max(boxes[i].x1, R.Left), y1 = std::max(boxes[i].y1, R.Top);
      int x2 = std::min(boxes[i].x2, R.Right), y2 = std::min(boxes[i].y2, R.Bottom);
      if (x2 > x1 && y2 > y1) Fn(x1, y1, x2, y2);
    }
  }
  // Calls F(x1, y1, x2, y2) for each box of (Region in surface coordinates) ∩ clip.
  template <class F>
  void ForEachRegionBox(pixman_region32_t* Region, F&& Fn) const {
    // Intersects into a temporary region, so neither the caller's region nor the clip is changed.
    if (!FActive) return;
    pixman_region32_t r;
    pixman_region32_init(&r);
    pixman_region32_intersect(&r, Region, const_cast<pixman_region32_t*>(&Clip));
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&r, &n);
    for (int i = 0; i < n; ++i) Fn(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
    pixman_region32_fini(&r);
  }
  // Doubles as the bounds check for single pixels: the clip lies within the surface, so a visible
  // point has memory behind it. Also false when the paint is not active.
  bool Visible(int X, int Y) const {
    return FActive && pixman_region32_contains_point(const_cast<pixman_region32_t*>(&Clip), X, Y, nullptr);
  }
  // No check of its own; coordinates must come from a clip box or have passed Visible.
  uint32_t* Pixel(int X, int Y) const { return Surface->GetScanLine(Y) + X; }

  TSurface* Surface = nullptr;
  pixman_region32_t Clip;
  TPoint Offset;

 private:
  TDCObject* FDC;
  bool FActive = false;
};

// A brush resolved for one call: a constant pixel or a pattern anchored at the brush origin.
struct TBrushFill {
  // The state of a null brush, and of no brush at all: the fill functions return without touching
  // a pixel.
  bool Empty = true;
  uint32_t Solid = 0;
  const TBrushObject* Pattern = nullptr;
  int OrgX = 0, OrgY = 0;  // surface coordinates of the pattern's (0, 0)
  // The remainder of a negative number is negative in C++, so it is moved up by one period. With
  // the origin at 5 and a pattern 8 wide, x 2 gives -3 and then column 5.
  uint32_t At(int X, int Y) const {
    if (!Pattern) return Solid;
    int px = (X - OrgX) % Pattern->PatternWidth, py = (Y - OrgY) % Pattern->PatternHeight;
    if (px < 0) px += Pattern->PatternWidth;
    if (py < 0) py += Pattern->PatternHeight;
    return Pattern->Pattern[size_t(py) * Pattern->PatternWidth + px];
  }
};

// The result borrows the brush object for patterns and must not outlive it. The size test before
// choosing a pattern keeps the divisions in At away from zero; a pattern brush without a size
// falls back to its colour.
TBrushFill ResolveBrush(const TPaint& P, const TBrushObject* Brush) {
  TBrushFill f;
  if (!Brush || Brush->Style == BS_NULL) return f;
  f.Empty = false;
  if (Brush->Style == BS_PATTERN && Brush->PatternWidth > 0 && Brush->PatternHeight > 0) {
    f.Pattern = Brush;
    // The brush origin counts in device coordinates, so only the device origin is added. Moving
    // the window or viewport origin does not shift the pattern.
    f.OrgX = P.DC()->DeviceOrigin.X + P.DC()->State.BrushOrg.X;
    f.OrgY = P.DC()->DeviceOrigin.Y + P.DC()->State.BrushOrg.Y;
  } else if (Brush->ZeroFill) {
    f.Solid = 0;
  } else {
    f.Solid = OpaquePixel(Brush->DCBrush ? P.DC()->State.DCBrushColor : Brush->Color);
  }
  return f;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The processor is asked once and the answer kept, as this is tested for each blend.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Solid boxes are first offered to the surface as a deferred fill and written at once when it
// declines. Pattern boxes are written pixel by pixel, because each pixel depends on its position.
void FillBoxes(const TPaint& P, const TRect& SurfaceRect, const TBrushFill& F) {
  if (F.Empty) return;
  const int width = P.Surface->GetWidth();
  P.ForEachBox(SurfaceRect, [&](int x1, int y1, int x2, int y2) {
    if (!F.Pattern) {
      // A large fill waits for the next one over it or for the copy that presents it.
      if (!P.Surface->DeferFill(TRect(x1, y1, x2, y2), F.Solid))
        FillPixelRows(P.Pixel(x1, y1), size_t(width), x2 - x1, y2 - y1, F.Solid);
      // Ends the work on this box only; the lambda is called again for the next one.
      return;
    }
    for (int y = y1; y < y2; ++y) {
      uint32_t* row = P.Pixel(0, y);
      for (int x = x1; x < x2; ++x) row[x] = F.At(x, y);
    }
  });
}

// Unlike FillBoxes this writes at once and defers nothing, and it fetches row pointers itself. Its
// callers therefore open their TPaint in the ordinary way, not with ForFill.
void FillRegion(const TPaint& P, pixman_region32_t* SurfaceRegion, const TBrushFill& F) {
  if (F.Empty) return;
  P.ForEachRegionBox(SurfaceRegion, [&](int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y) {
      uint32_t* row = P.Pixel(0, y);
      for (int x = x1; x < x2; ++x) row[x] = F.Pattern ? F.At(x, y) : F.Solid;
    }
  });
}

// Puts swapped corners in order before shifting, so a negative extent still covers pixels: left
// 30, right 10 and offset 5 give 15 to 35. FillRect does not use it, because there an inverted
// rectangle has to stay empty.
TRect ToSurface(const TPaint& P, int L, int T, int R, int B) {
  return TRect(std::min(L, R) + P.Offset.X, std::min(T, B) + P.Offset.Y, std::max(L, R) + P.Offset.X,
               std::max(T, B) + P.Offset.Y);
}

// The code is a truth table: bit number 4P + 2S + D holds the result for those three input bits.
// The source matters when two entries that differ in S alone differ in value. 0xCC shifted by 2 is
// 0x33, and the XOR masked with 0x33 is 0x33, so it is used; for 0xF0 the masked result is 0.
bool RopUsesSource(uint8_t Code) { return (((Code >> 2) ^ Code) & 0x33) != 0; }
// Compares entries four apart, which differ in P alone: 0xF0 gives 0x0F and is a pattern
// operation, 0xCC gives 0.
bool RopUsesPattern(uint8_t Code) { return (((Code >> 4) ^ Code) & 0x0F) != 0; }
// Compares neighbouring entries, which differ in D alone: 0x55 gives 0x55 and reads the
// destination, 0xCC gives 0 and overwrites it.
bool RopUsesDest(uint8_t Code) { return (((Code >> 1) ^ Code) & 0x55) != 0; }

// The ternary raster operation of P(attern), S(ource) and D(estination), bitwise on the colour
// bytes. Alpha is not a colour: an operation that reads the destination keeps its alpha (so
// inverting an opaque surface leaves it opaque), one that reads the source takes the source's,
// and pattern-only operations apply to the pattern's alpha (BLACKNESS gives all zeros).
uint32_t Rop3(uint8_t Code, uint32_t P, uint32_t S, uint32_t D) {
  // Collects one term for each set bit of the code, namely the positions where P, S and D have
  // just that combination. For 0xCC the bits 2, 3, 6 and 7 are set, the four with S = 1, and their
  // union is S itself.
  uint32_t result = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(Code & (1u << i))) continue;
    uint32_t m = ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    result |= m;
  }
  const uint32_t alpha = RopUsesDest(Code) ? D : RopUsesSource(Code) ? S : result;
  return (result & 0x00FFFFFFu) | (alpha & 0xFF000000u);
}

// Pen pixels for one-pixel lines: solid or the platform's cosmetic dash patterns.
struct TPenDraw {
  // Step lives as long as this struct. Passing the same one through several lines lets a dash
  // pattern run on around the corners instead of starting again.
  bool Empty = true;
  uint32_t Pixel = 0;
  int Width = 1;
  const bool* Dashes = nullptr;
  int DashLength = 0;
  int Step = 0;
  // Advances the pattern, so it has to be called once for every pixel of the line, hidden ones
  // included.
  bool On() {
    if (!Dashes) return true;
    bool on = Dashes[Step % DashLength];
    ++Step;
    return on;
  }
};

// The arrays list one flag per pixel, and bool takes one byte here, so sizeof is the period: 24
// for a dash of 18 on and 6 off, 6 for dots. Other styles return null and are drawn solid.
const bool* DashPattern(UINT Style, int& Length) {
  static const bool dash[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  static const bool dot[] = {1, 1, 1, 0, 0, 0};
  static const bool dashDot[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  static const bool dashDotDot[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  switch (Style) {
    case PS_DASH:
      Length = int(sizeof dash);
      return dash;
    case PS_DOT:
      Length = int(sizeof dot);
      return dot;
    case PS_DASHDOT:
      Length = int(sizeof dashDot);
      return dashDot;
    case PS_DASHDOTDOT:
      Length = int(sizeof dashDotDot);
      return dashDotDot;
    default:
      Length = 0;
      return nullptr;
  }
}

// Comes back Empty for a missing or null pen. Dashes are given to one-pixel pens only; a wider pen
// is drawn solid whatever its style.
TPenDraw ResolvePen(const TPaint& P) {
  TPenDraw d;
  auto* pen = static_cast<TPenObject*>(P.DC()->State.Pen);
  if (!pen || pen->Style == PS_NULL) return d;
  d.Empty = false;
  d.Pixel = OpaquePixel(pen->DCPen ? P.DC()->State.DCPenColor : pen->Color);
  d.Width = std::max(1, pen->Width);
  if (d.Width == 1) d.Dashes = DashPattern(pen->Style, d.DashLength);
  return d;
}

// Bresenham from (X0, Y0) up to, not including, (X1, Y1), surface coordinates.
void DrawLinePixels(const TPaint& P, TPenDraw& Pen, int X0, int Y0, int X1, int Y1) {
  // The pixel at the end is left out only for one-pixel pens. A wide pen goes through cairo, whose
  // round cap reaches past the end point.
  if (Pen.Empty) return;
  if (Pen.Width > 1) {
    // Wide pens: a stroke with round ends, aliased like the platform's.
    cairo_t* cr = cairo_create(P.Surface->GetCairoSurface());
    // The clip boxes are already in surface pixels, the space of a fresh cairo context. When there
    // are none the path is empty, and clipping to it shuts out all drawing.
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&P.Clip), &n);
    for (int i = 0; i < n; ++i)
      cairo_rectangle(cr, boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, Pen.Width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, ((Pen.Pixel >> 16) & 0xFF) / 255.0, ((Pen.Pixel >> 8) & 0xFF) / 255.0,
                          (Pen.Pixel & 0xFF) / 255.0, 1.0);
    // Integer coordinates are pixel corners for cairo; the half moves the stroke to the middle of
    // the pixel.
    cairo_move_to(cr, X0 + 0.5, Y0 + 0.5);
    cairo_line_to(cr, X1 + 0.5, Y1 + 0.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The stroke went through cairo while this paint has direct access open. Beginning access
    // again settles cairo's output before the next pixel is read or written.
    P.Surface->BeginAccess();
    return;
  }
  // dy is kept negative so that one error term serves both axes. From (0, 0) to (4, 2) err starts
  // at 2, and the pixels are (0, 0), (1, 1), (2, 1) and (3, 2).
  int dx = std::abs(X1 - X0), dy = -std::abs(Y1 - Y0);
  int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
  int err = dx + dy;
  int x = X0, y = Y0;
  // Stops before the end point is drawn, so a line whose ends coincide draws nothing.
  while (!(x == X1 && y == Y1)) {
    // On must stand first: were it skipped for hidden pixels, the dash pattern would shift with
    // the clip.
    if (Pen.On() && P.Visible(x, y)) *P.Pixel(x, y) = Pen.Pixel;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

pixman_region32_t* RegionPtr(HRGN R) { return static_cast<pixman_region32_t*>(detail::PixmanRegionOf(R)); }

// Region of a shape in surface coordinates, made by a region constructor in logical ones.
struct TShapeRegion {
  // Owns the region handle and destroys it at the end of the scope. The offset moves a region
  // built in logical coordinates; callers that built it in surface coordinates pass a zero point.
  HRGN Handle = nullptr;
  TShapeRegion(HRGN H, const TPoint& Offset) : Handle(H) {
    if (Handle) OffsetRgn(Handle, Offset.X, Offset.Y);
  }
  ~TShapeRegion() {
    if (Handle) detail::DestroyGdiObject(Handle);
  }
  pixman_region32_t* Get() const { return RegionPtr(Handle); }
};

// Fills the shape with the brush and its outline (shape minus the shape shrunk by the pen
// width) with the pen.
void PaintShape(const TPaint& P, pixman_region32_t* Outer, pixman_region32_t* Inner) {
  // A null Inner means there is no outline, so the brush covers the whole shape. An Inner that
  // exists but is empty means the opposite: the outline fills the shape completely.
  TBrushFill brush = ResolveBrush(P, static_cast<TBrushObject*>(P.DC()->State.Brush));
  TPenDraw pen = ResolvePen(P);
  if (pen.Empty || !Inner) {
    FillRegion(P, Outer, brush);
    return;
  }
  FillRegion(P, Inner, brush);
  pixman_region32_t ring;
  pixman_region32_init(&ring);
  // What remains is the outline alone, so brush and pen do not overlap. A 10 by 6 rectangle with a
  // one-pixel pen has 60 pixels outside and 32 inside, leaving 28 for the pen.
  pixman_region32_subtract(&ring, Outer, Inner);
  TBrushFill penFill;
  penFill.Empty = false;
  penFill.Solid = pen.Pixel;
  FillRegion(P, &ring, penFill);
  pixman_region32_fini(&ring);
}

// 0 says "no outline" to the shape functions. A real pen counts as at least 1, matching
// ResolvePen.
int PenWidthOf(const TPaint& P) {
  auto* pen = static_cast<TPenObject*>(P.DC()->State.Pen);
  if (!pen || pen->Style == PS_NULL) return 0;
  return std::max(1, pen->Width);
}

// Source pixels of a blit, sampled from a DC (or none for pattern-only operations).
struct TSourceView {
  const uint32_t* Bits = nullptr;
  int Width = 0, Height = 0;
  std::vector<uint32_t> Copy;  // when the source overlaps the destination surface
};

}  // namespace

// --- Objects -------------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int Index) {
  // Fonts belong to the font code and do not sit in the stock table. InitState relies on this
  // branch for the initial font.
  switch (Index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      return reinterpret_cast<HGDIOBJ>(detail::StockFont(Index));
    default:
      break;
  }
  if (Index < 0 || Index >= 20) return nullptr;
  return reinterpret_cast<HGDIOBJ>(Stock().Objects[Index]);
}

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object) {
  auto* dc = DCOf(DC);
  TGdiObject* object = detail::GdiObjectOf(Object);
  // An object whose deletion is waiting for its last release cannot be selected again.
  if (!dc || !object || object->DeletePending) return nullptr;
  TGdiObject** slot = nullptr;
  switch (object->Kind) {
    case TGdiKind::Pen:
      slot = &dc->State.Pen;
      break;
    case TGdiKind::Brush:
      slot = &dc->State.Brush;
      break;
    case TGdiKind::Font:
      slot = &dc->State.Font;
      break;
    case TGdiKind::Bitmap:
      // A surface DC draws on its fixed surface and has no bitmap to exchange.
      if (!dc->Memory) return nullptr;
      slot = &dc->State.Bitmap;
      break;
    case TGdiKind::Region:
      // A region is not kept as an object: it is copied into the clip, and the return value is the
      // kind of the resulting clip, not an earlier handle.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(DC, reinterpret_cast<HRGN>(Object))));
    default:
      return nullptr;
  }
  TGdiObject* old = *slot;
  // The old object may be freed by the release if a delete is pending; its handle value is
  // still what the caller gets back, as the platform does.
  HGDIOBJ result = reinterpret_cast<HGDIOBJ>(old);
  Select(*slot, object);
  return result;
}

// The handle is borrowed from the DC and no hold is added. For a surface DC the bitmap is null, as
// its slot is not filled.
HGDIOBJ GetCurrentObject(HDC DC, UINT Kind) {
  auto* dc = DCOf(DC);
  if (!dc) return nullptr;
  switch (Kind) {
    case OBJ_PEN:
      return reinterpret_cast<HGDIOBJ>(dc->State.Pen);
    case OBJ_BRUSH:
      return reinterpret_cast<HGDIOBJ>(dc->State.Brush);
    case OBJ_FONT:
      return reinterpret_cast<HGDIOBJ>(dc->State.Font);
    case OBJ_BITMAP:
      return reinterpret_cast<HGDIOBJ>(dc->State.Bitmap);
    default:
      return nullptr;
  }
}

// DCs are refused here and have to go through DeleteDC.
BOOL DeleteObject(HGDIOBJ Object) {
  TGdiObject* object = detail::GdiObjectOf(Object);
  if (!object || object->Kind == TGdiKind::DC) return 0;
  return detail::DestroyGdiObject(Object) ? 1 : 0;
}

// Each kind describes itself. A null buffer asks for the size, so a caller can call twice: first
// for the size, then for the data.
int GetObject(HGDIOBJ Object, int Size, void* Buffer) {
  TGdiObject* object = detail::GdiObjectOf(Object);
  if (!object) return 0;
  return object->Describe(Size, Buffer);
}

DWORD GetGdiObjectCount() { return DWORD(detail::GdiObjectCount()); }

// A DC reports one of two types, depending on whether it draws into a selected bitmap or onto a
// fixed surface.
DWORD GetObjectType(HGDIOBJ Object) {
  TGdiObject* object = detail::GdiObjectOf(Object);
  if (!object) return 0;
  switch (object->Kind) {
    case TGdiKind::Pen:
      return OBJ_PEN;
    case TGdiKind::Brush:
      return OBJ_BRUSH;
    case TGdiKind::Font:
      return OBJ_FONT;
    case TGdiKind::Bitmap:
      return OBJ_BITMAP;
    case TGdiKind::Region:
      return OBJ_REGION;
    case TGdiKind::DC:
      return static_cast<TDCObject*>(object)->Memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

// Only the three colour bytes are kept, so flags in the high byte of a COLORREF do not get into
// the stored colour.
HBRUSH CreateSolidBrush(COLORREF Color) {
  auto* b = NewObject<TBrushObject>();
  b->Color = Color & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(static_cast<TGdiObject*>(b));
}

// The pixels are copied into the brush, so the bitmap may be changed or deleted afterwards without
// affecting it.
HBRUSH CreatePatternBrush(HBITMAP Bitmap) {
  TBitmapObject* bitmap = BitmapOf(Bitmap);
  if (!bitmap || bitmap->Surface->IsEmpty()) return nullptr;
  auto* b = NewObject<TBrushObject>();
  b->Style = BS_PATTERN;
  TSurface* s = bitmap->Surface;
  // Opens access before the bits are read, so that what was drawn through cairo is in them.
  s->BeginAccess();
  b->PatternWidth = s->GetWidth();
  b->PatternHeight = s->GetHeight();
  b->Pattern.assign(s->GetBits(), s->GetBits() + size_t(s->GetWidth()) * s->GetHeight());
  return reinterpret_cast<HBRUSH>(static_cast<TGdiObject*>(b));
}

// For BS_PATTERN the hatch field carries the bitmap handle. A null brush needs no colour and is
// built directly.
HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush) {
  if (!Brush) return nullptr;
  if (Brush->lbStyle == BS_NULL) {
    auto* b = NewObject<TBrushObject>();
    b->Style = BS_NULL;
    return reinterpret_cast<HBRUSH>(static_cast<TGdiObject*>(b));
  }
  if (Brush->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(Brush->lbHatch));
  // Hatches are drawn solid: nothing in the system uses them.
  return CreateSolidBrush(Brush->lbColor);
}

// Styles outside the range from PS_SOLID to PS_INSIDEFRAME yield null. A negative width becomes 0,
// which is drawn one pixel wide.
HPEN CreatePen(int Style, int Width, COLORREF Color) {
  if (Style < PS_SOLID || Style > PS_INSIDEFRAME) return nullptr;
  auto* p = NewObject<TPenObject>();
  p->Style = UINT(Style);
  p->Width = std::max(0, Width);
  p->Color = Color & 0xFFFFFF;
  return reinterpret_cast<HPEN>(static_cast<TGdiObject*>(p));
}

// A LOGPEN stores its width as a point; only X counts.
HPEN CreatePenIndirect(const LOGPEN* Pen) {
  return Pen ? CreatePen(int(Pen->lopnStyle), Pen->lopnWidth.X, Pen->lopnColor) : nullptr;
}

namespace {
// Owns says whether deleting the bitmap also deletes the surface.
HBITMAP WrapSurface(TSurface* Surface, bool Owns) {
  auto* b = NewObject<TBitmapObject>();
  b->Surface = Surface;
  b->OwnsSurface = Owns;
  return reinterpret_cast<HBITMAP>(static_cast<TGdiObject*>(b));
}
// A failure leaves its reason in errno, as the system's own calls do.
HBITMAP NewBitmap(int Width, int Height, bool OweClear = false) {
  // Zero is allowed and makes an empty surface; negative or oversized extents give EINVAL.
  // Whatever is thrown while the surface is made ends here as ENOMEM, so no exception reaches
  // callers of this C-style interface.
  if (Width < 0 || Height < 0 || Width > TSurface::MaxSurfaceDimension || Height > TSurface::MaxSurfaceDimension) {
    errno = EINVAL;
    return nullptr;
  }
  try {
    return WrapSurface(new TSurface(Width, Height, OweClear), true);
  } catch (...) {
    errno = ENOMEM;
    return nullptr;
  }
}
}  // namespace

// A double buffer is filled or copied over before it is read: its clear is owed until then.
HBITMAP CreateCompatibleBitmap(HDC, int Width, int Height) { return NewBitmap(Width, Height, true); }

// Takes one plane of 32-bit pixels, with rows from the top down and no padding: a 10 by 4 bitmap
// reads 160 bytes from Bits. With null Bits the new surface is left as it was created.
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits) {
  if (Planes != 1 || BitCount != 32) return nullptr;
  HBITMAP result = NewBitmap(Width, Height);
  if (result && Bits) {
    TSurface* s = BitmapOf(result)->Surface;
    if (!s->IsEmpty()) std::memcpy(s->GetBits(), Bits, size_t(Width) * Height * 4);
    // The bits were written directly, so the surface is told that its contents changed.
    s->EndAccess();
  }
  return result;
}

// Only top-down sections are made, which a negative height marks: -100 gives 100 rows. *Bits is
// set to null first, so it is null after a failure too.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, UINT, void** Bits, HANDLE, DWORD) {
  if (Bits) *Bits = nullptr;
  if (!Info) return nullptr;
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  if (h.biBitCount != 32 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) || h.biHeight > 0 ||
      h.biWidth <= 0 || h.biHeight == 0)
    return nullptr;
  HBITMAP result = NewBitmap(h.biWidth, -h.biHeight);
  // The pointer leads into the surface owned by the bitmap and becomes invalid when the bitmap is
  // deleted.
  if (result && Bits) *Bits = BitmapOf(result)->Surface->GetBits();
  return result;
}

HBITMAP CreateBitmapOnSurface(TSurface* Surface) { return Surface ? WrapSurface(Surface, false) : nullptr; }

// The surface is lent, not handed over; the bitmap keeps its ownership.
TSurface* GetBitmapSurface(HBITMAP Bitmap) {
  TBitmapObject* b = BitmapOf(Bitmap);
  return b ? b->Surface : nullptr;
}

namespace {
// Copies Lines rows between a surface and 32-bit memory rows described by Info.
int CopyDIBRows(TSurface* S, UINT StartScan, UINT Lines, void* Bits, const BITMAPINFO* Info, bool ToMemory) {
  // There is no conversion and no scaling, so depth, width and absolute height must match the
  // surface. The result is the number of rows copied, 0 when something does not fit.
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  if (h.biBitCount != 32 || h.biWidth != S->GetWidth() || std::abs(h.biHeight) != S->GetHeight()) return 0;
  const bool bottomUp = h.biHeight > 0;
  const int height = S->GetHeight();
  // Tested before the subtraction below, which is unsigned and would wrap around. With 100 rows, a
  // start at 90 and 50 lines asked for, 10 are copied.
  if (StartScan >= UINT(height)) return 0;
  Lines = std::min<UINT>(Lines, UINT(height) - StartScan);
  S->BeginAccess();
  for (UINT i = 0; i < Lines; ++i) {
    // Scan lines count from the bottom for bottom-up memory, from the top otherwise.
    const int memRow = int(StartScan + i);
    const int surfRow = bottomUp ? height - 1 - memRow : memRow;
    auto* mem = static_cast<unsigned char*>(Bits) + size_t(i) * S->GetStride();
    if (ToMemory)
      std::memcpy(mem, S->GetScanLine(surfRow), S->GetStride());
    else
      std::memcpy(S->GetScanLine(surfRow), mem, S->GetStride());
  }
  S->EndAccess();
  return int(Lines);
}
}  // namespace

// Without a buffer this only fills in the header. The height it reports is positive, so a caller
// that passes the same header back receives the rows bottom-up.
int GetDIBits(HDC, HBITMAP Bitmap, UINT StartScan, UINT Lines, void* Bits, BITMAPINFO* Info, UINT) {
  TBitmapObject* b = BitmapOf(Bitmap);
  if (!b || !Info) return 0;
  if (!Bits) {
    BITMAPINFOHEADER& h = Info->bmiHeader;
    h.biWidth = b->Surface->GetWidth();
    h.biHeight = b->Surface->GetHeight();
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(b->Surface->GetStride() * b->Surface->GetHeight());
    return 1;
  }
  return CopyDIBRows(b->Surface, StartScan, Lines, Bits, Info, true);
}

int SetDIBits(HDC, HBITMAP Bitmap, UINT StartScan, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT) {
  TBitmapObject* b = BitmapOf(Bitmap);
  if (!b || !Info || !Bits) return 0;
  // The const_cast lets both directions share one function; with ToMemory false the memory is only
  // read.
  return CopyDIBRows(b->Surface, StartScan, Lines, const_cast<void*>(Bits), Info, false);
}

BOOL GdiFlush() { return 1; }

// --- Device contexts ---------------------------------------------------------------------------

HDC CreateSurfaceDC(TSurface* Surface) {
  // The surface is borrowed and must live as long as the DC draws on it. The bitmap slot stays
  // null.
  auto* dc = NewObject<TDCObject>();
  dc->Surface = Surface;
  InitState(dc);
  return reinterpret_cast<HDC>(static_cast<TGdiObject*>(dc));
}

// Memory is set before InitState, which otherwise would not select the default bitmap. The DC
// passed in has no influence.
HDC CreateCompatibleDC(HDC) {
  auto* dc = NewObject<TDCObject>();
  dc->Memory = true;
  InitState(dc);
  return reinterpret_cast<HDC>(static_cast<TGdiObject*>(dc));
}

// The kind is checked first, so a handle of a pen or bitmap is refused rather than destroyed.
BOOL DeleteDC(HDC DC) { return DCOf(DC) && detail::DestroyGdiObject(DC) ? 1 : 0; }

// Moves the zero point of device coordinates on the surface. An application clip already set is
// stored relative to it and so moves along.
void SetDCDeviceOrigin(HDC DC, int X, int Y) {
  if (auto* dc = DCOf(DC)) dc->DeviceOrigin = TPoint(X, Y);
}

TPoint GetDCDeviceOrigin(HDC DC) {
  auto* dc = DCOf(DC);
  return dc ? dc->DeviceOrigin : TPoint();
}

// The region is copied, so the caller keeps its own, and passing none removes the limit.
// SelectClipRgn does not touch this clip; drawing is bounded by both.
void SetDCSystemClip(HDC DC, HRGN Region) {
  auto* dc = DCOf(DC);
  if (!dc) return;
  FreeRegion(dc->SystemClip);
  dc->SystemClip = CopyRegion(RegionPtr(Region));
}

TSurface* GetDCSurface(HDC DC) {
  auto* dc = DCOf(DC);
  return dc ? dc->Target() : nullptr;
}

// The resolution in pixels is that of the target surface, so a new memory DC reports 1 by 1 until
// a bitmap is selected.
int GetDeviceCaps(HDC DC, int Index) {
  auto* dc = DCOf(DC);
  if (!dc) return 0;
  TSurface* s = dc->Target();
  switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case HORZRES:
      return s ? s->GetWidth() : 0;
    case VERTRES:
      return s ? s->GetHeight() : 0;
    default:
      return 0;
  }
}

// Returns the level just saved, counted from 1, which RestoreDC accepts.
int SaveDC(HDC DC) {
  auto* dc = DCOf(DC);
  if (!dc) return 0;
  TDCState copy = dc->State;
  // The copied struct still points to the DC's own clip. Without a separate region, dropping one
  // state would free the clip of the other.
  copy.Clip = CopyRegion(dc->State.Clip);
  HoldState(copy);
  dc->Saved.push_back(copy);
  return int(dc->Saved.size());
}

BOOL RestoreDC(HDC DC, int SavedDC) {
  auto* dc = DCOf(DC);
  if (!dc) return 0;
  // Negative values count back from the newest level: with three levels saved, -1 gives 3 and -3
  // gives 1. A positive value names the level itself, and 0 falls out in the next test.
  int level = SavedDC < 0 ? int(dc->Saved.size()) + 1 + SavedDC : SavedDC;
  if (level < 1 || level > int(dc->Saved.size())) return 0;
  // Levels above the wanted one are discarded, and with them the objects and clips they held.
  while (int(dc->Saved.size()) > level) {
    DropState(dc->Saved.back());
    dc->Saved.pop_back();
  }
  // The current state must let go before it is overwritten, or its holds and its clip would be
  // lost.
  DropState(dc->State);
  dc->State = dc->Saved.back();  // takes over the held selections and the clip
  // TDCState has no destructor, so removing the entry releases nothing; what it held now belongs
  // to the current state.
  dc->Saved.pop_back();
  return 1;
}

namespace {
// One body for the origins and the current position; the member pointer picks the field. Previous
// receives the value from before the change, also when the move is relative.
BOOL SetPoint(HDC DC, TPoint TDCState::*Field, int X, int Y, TPoint* Previous, bool Relative) {
  auto* dc = DCOf(DC);
  if (!dc) return 0;
  TPoint& p = dc->State.*Field;
  if (Previous) *Previous = p;
  p = Relative ? TPoint(p.X + X, p.Y + Y) : TPoint(X, Y);
  return 1;
}
BOOL GetPoint(HDC DC, TPoint TDCState::*Field, TPoint* Out) {
  auto* dc = DCOf(DC);
  if (!dc || !Out) return 0;
  *Out = dc->State.*Field;
  return 1;
}
// Returns the old value, or Fail for a bad handle. Checking the new value is up to the callers.
template <class T>
T SetField(HDC DC, T TDCState::*Field, T Value, T Fail) {
  auto* dc = DCOf(DC);
  if (!dc) return Fail;
  T old = dc->State.*Field;
  dc->State.*Field = Value;
  return old;
}
template <class T>
T GetField(HDC DC, T TDCState::*Field, T Fail) {
  auto* dc = DCOf(DC);
  return dc ? dc->State.*Field : Fail;
}
}  // namespace

// Raising the window origin moves drawing the other way: with x set to 10, logical 10 appears
// where logical 0 was before.
BOOL SetWindowOrgEx(HDC DC, int X, int Y, TPoint* Previous) {
  return SetPoint(DC, &TDCState::WindowOrg, X, Y, Previous, false);
}
BOOL GetWindowOrgEx(HDC DC, TPoint* Origin) { return GetPoint(DC, &TDCState::WindowOrg, Origin); }
BOOL SetViewportOrgEx(HDC DC, int X, int Y, TPoint* Previous) {
  return SetPoint(DC, &TDCState::ViewportOrg, X, Y, Previous, false);
}
BOOL GetViewportOrgEx(HDC DC, TPoint* Origin) { return GetPoint(DC, &TDCState::ViewportOrg, Origin); }
// Adds to the current origin, so successive calls accumulate: 5 and then 3 make 8.
BOOL OffsetViewportOrgEx(HDC DC, int DX, int DY, TPoint* Previous) {
  return SetPoint(DC, &TDCState::ViewportOrg, DX, DY, Previous, true);
}
BOOL OffsetWindowOrgEx(HDC DC, int DX, int DY, TPoint* Previous) {
  return SetPoint(DC, &TDCState::WindowOrg, DX, DY, Previous, true);
}
// Matters to pattern brushes only; solid ones look the same wherever they are anchored.
BOOL SetBrushOrgEx(HDC DC, int X, int Y, TPoint* Previous) {
  return SetPoint(DC, &TDCState::BrushOrg, X, Y, Previous, false);
}
BOOL GetBrushOrgEx(HDC DC, TPoint* Origin) { return GetPoint(DC, &TDCState::BrushOrg, Origin); }

// Stops at device coordinates and leaves DeviceOrigin out, unlike TDCObject::Offset. With
// ViewportOrg 5 and WindowOrg 10, logical 20 becomes 15. A null array is accepted when Count is
// not positive.
BOOL LPtoDP(HDC DC, TPoint* Points, int Count) {
  auto* dc = DCOf(DC);
  if (!dc || (!Points && Count > 0)) return 0;
  for (int i = 0; i < Count; ++i) {
    Points[i].X += dc->State.ViewportOrg.X - dc->State.WindowOrg.X;
    Points[i].Y += dc->State.ViewportOrg.Y - dc->State.WindowOrg.Y;
  }
  return 1;
}

// The exact inverse of LPtoDP, so converting there and back returns the same points.
BOOL DPtoLP(HDC DC, TPoint* Points, int Count) {
  auto* dc = DCOf(DC);
  if (!dc || (!Points && Count > 0)) return 0;
  for (int i = 0; i < Count; ++i) {
    Points[i].X -= dc->State.ViewportOrg.X - dc->State.WindowOrg.X;
    Points[i].Y -= dc->State.ViewportOrg.Y - dc->State.WindowOrg.Y;
  }
  return 1;
}

COLORREF SetTextColor(HDC DC, COLORREF Color) { return SetField(DC, &TDCState::TextColor, Color, CLR_INVALID); }
COLORREF GetTextColor(HDC DC) { return GetField(DC, &TDCState::TextColor, CLR_INVALID); }
COLORREF SetBkColor(HDC DC, COLORREF Color) { return SetField(DC, &TDCState::BkColor, Color, CLR_INVALID); }
COLORREF GetBkColor(HDC DC) { return GetField(DC, &TDCState::BkColor, CLR_INVALID); }
// A mode that is neither of the two leaves the DC as it was and returns 0, the same answer as for
// a bad handle.
int SetBkMode(HDC DC, int Mode) {
  if (Mode != TRANSPARENT && Mode != OPAQUE) return 0;
  return SetField(DC, &TDCState::BkMode, Mode, 0);
}
int GetBkMode(HDC DC) { return GetField(DC, &TDCState::BkMode, 0); }
// HALFTONE makes StretchBlt filter; with the other modes it takes the nearest pixel.
int SetStretchBltMode(HDC DC, int Mode) {
  if (Mode < BLACKONWHITE || Mode > HALFTONE) return 0;
  return SetField(DC, &TDCState::StretchMode, Mode, 0);
}
int GetStretchBltMode(HDC DC) { return GetField(DC, &TDCState::StretchMode, 0); }
// Polygon reads this mode when it turns its points into a region.
int SetPolyFillMode(HDC DC, int Mode) {
  if (Mode != ALTERNATE && Mode != WINDING) return 0;
  return SetField(DC, &TDCState::PolyFillMode, Mode, 0);
}
int GetPolyFillMode(HDC DC) { return GetField(DC, &TDCState::PolyFillMode, 0); }
// Takes effect where the DC_BRUSH stock object is used. The colour is read when a fill is
// resolved, so the brush need not be selected again.
COLORREF SetDCBrushColor(HDC DC, COLORREF Color) { return SetField(DC, &TDCState::DCBrushColor, Color, CLR_INVALID); }
COLORREF SetDCPenColor(HDC DC, COLORREF Color) { return SetField(DC, &TDCState::DCPenColor, Color, CLR_INVALID); }

// Failure needs a value of its own because 0 is the default alignment.
UINT SetTextAlign(HDC DC, UINT Align) { return SetField(DC, &TDCState::TextAlign, Align, UINT(0xFFFFFFFF)); }
UINT GetTextAlign(HDC DC) { return GetField(DC, &TDCState::TextAlign, UINT(0xFFFFFFFF)); }

// --- Clipping ------------------------------------------------------------------------------------

namespace {
// Judges what can really be drawn on, with surface bounds and system clip included. A clip that
// lies wholly outside the surface therefore counts as empty.
int EffectiveClipType(TDCObject* dc) {
  pixman_region32_t r;
  dc->DeviceClip(&r);
  int type = detail::RegionType(&r);
  pixman_region32_fini(&r);
  return type;
}
// The application clip to combine with: the clip itself or, without one, the device area.
pixman_region32_t* ClipForCombine(TDCObject* dc) {
  // Combining needs a region to start from, so a DC without a clip gets its present drawable area
  // as one. From then on GetClipRgn reports a clip, and DeviceArea has done the initialising of
  // the new region.
  if (!dc->State.Clip) {
    dc->State.Clip = new pixman_region32_t;
    dc->DeviceArea(dc->State.Clip);
  }
  return dc->State.Clip;
}
// Leaves out the device origin, because clips are stored in device coordinates; ToSurface is the
// counterpart for pixels. Corners may come in either order.
TRect LogicalToDevice(TDCObject* dc, int L, int T, int R, int B) {
  int dx = dc->State.ViewportOrg.X - dc->State.WindowOrg.X, dy = dc->State.ViewportOrg.Y - dc->State.WindowOrg.Y;
  return TRect(std::min(L, R) + dx, std::min(T, B) + dy, std::max(L, R) + dx, std::max(T, B) + dy);
}
}  // namespace

// The region is taken in device coordinates and copied. A null handle removes the clip, while a
// handle that is not a region fails before the old clip is freed.
int SelectClipRgn(HDC DC, HRGN Region) {
  auto* dc = DCOf(DC);
  if (!dc) return ERROR;
  pixman_region32_t* source = RegionPtr(Region);
  if (Region && !source) return ERROR;
  FreeRegion(dc->State.Clip);
  dc->State.Clip = CopyRegion(source);
  return EffectiveClipType(dc);
}

int ExtSelectClipRgn(HDC DC, HRGN Region, int Mode) {
  auto* dc = DCOf(DC);
  if (!dc) return ERROR;
  // The one mode that accepts a null region; the others need something to combine with.
  if (Mode == RGN_COPY) return SelectClipRgn(DC, Region);
  pixman_region32_t* source = RegionPtr(Region);
  if (!source) return ERROR;
  // Checked before ClipForCombine, so that an unknown mode does not leave a clip behind.
  if (Mode < RGN_AND || Mode > RGN_DIFF) return ERROR;
  pixman_region32_t* clip = ClipForCombine(dc);
  switch (Mode) {
    case RGN_AND:
      pixman_region32_intersect(clip, clip, source);
      break;
    case RGN_OR:
      pixman_region32_union(clip, clip, source);
      break;
    case RGN_DIFF:
      pixman_region32_subtract(clip, clip, source);
      break;
    // Both differences are taken before the clip is overwritten, as each needs its old value. A
    // clip from 0 to 10 and a source from 5 to 15 give 0 to 5 and 10 to 15.
    case RGN_XOR: {
      pixman_region32_t a, b;
      pixman_region32_init(&a);
      pixman_region32_init(&b);
      pixman_region32_subtract(&a, clip, source);
      pixman_region32_subtract(&b, source, clip);
      pixman_region32_union(clip, &a, &b);
      pixman_region32_fini(&a);
      pixman_region32_fini(&b);
      break;
    }
  }
  return EffectiveClipType(dc);
}

// Tells three cases apart: -1 for a bad handle, 0 when no clip is set, with the target left alone,
// and 1 after copying. The system clip is not part of the answer.
int GetClipRgn(HDC DC, HRGN Region) {
  auto* dc = DCOf(DC);
  pixman_region32_t* target = RegionPtr(Region);
  if (!dc || !target) return -1;
  if (!dc->State.Clip) return 0;
  pixman_region32_copy(target, dc->State.Clip);
  return 1;
}

// The rectangle is in logical coordinates, unlike the region calls above, and is converted before
// it meets the clip.
int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
  auto* dc = DCOf(DC);
  if (!dc) return ERROR;
  TRect r = LogicalToDevice(dc, Left, Top, Right, Bottom);
  pixman_region32_t* clip = ClipForCombine(dc);
  pixman_region32_intersect_rect(clip, clip, r.Left, r.Top, unsigned(r.Right - r.Left), unsigned(r.Bottom - r.Top));
  return EffectiveClipType(dc);
}

int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
  auto* dc = DCOf(DC);
  if (!dc) return ERROR;
  TRect r = LogicalToDevice(dc, Left, Top, Right, Bottom);
  pixman_region32_t* clip = ClipForCombine(dc);
  // An empty rectangle takes nothing away. The DC has its explicit clip by now all the same.
  if (r.Right > r.Left && r.Bottom > r.Top) {
    pixman_region32_t ex;
    pixman_region32_init_rect(&ex, r.Left, r.Top, unsigned(r.Right - r.Left), unsigned(r.Bottom - r.Top));
    pixman_region32_subtract(clip, clip, &ex);
    pixman_region32_fini(&ex);
  }
  return EffectiveClipType(dc);
}

// Shifts the application clip only; surface bounds and system clip stay, so parts moved beyond
// them become invisible.
int OffsetClipRgn(HDC DC, int DX, int DY) {
  auto* dc = DCOf(DC);
  if (!dc) return ERROR;
  if (dc->State.Clip) pixman_region32_translate(dc->State.Clip, DX, DY);
  return EffectiveClipType(dc);
}

// The bounding box of all that can be drawn on, in logical coordinates. For a clip of several
// pieces it also covers the gaps between them; the return value tells simple from complex.
int GetClipBox(HDC DC, TRect* R) {
  auto* dc = DCOf(DC);
  if (!dc || !R) return ERROR;
  pixman_region32_t r;
  dc->DeviceClip(&r);
  int type = detail::RegionType(&r);
  if (type == NULLREGION) {
    *R = TRect();
  } else {
    const pixman_box32_t* e = pixman_region32_extents(&r);
    // The way back from device to logical coordinates, hence window origin minus viewport origin.
    int dx = dc->State.WindowOrg.X - dc->State.ViewportOrg.X, dy = dc->State.WindowOrg.Y - dc->State.ViewportOrg.Y;
    *R = TRect(e->x1 + dx, e->y1 + dy, e->x2 + dx, e->y2 + dy);
  }
  pixman_region32_fini(&r);
  return type;
}

BOOL RectVisible(HDC DC, const TRect* R) {
  auto* dc = DCOf(DC);
  if (!dc || !R) return 0;
  TRect d = LogicalToDevice(dc, R->Left, R->Top, R->Right, R->Bottom);
  if (d.Right <= d.Left || d.Bottom <= d.Top) return 0;
  pixman_region32_t r;
  dc->DeviceClip(&r);
  pixman_box32_t box{d.Left, d.Top, d.Right, d.Bottom};
  // A partial overlap is enough: anything but "wholly outside" counts as visible.
  bool visible = pixman_region32_contains_rectangle(&r, &box) != PIXMAN_REGION_OUT;
  pixman_region32_fini(&r);
  return visible ? 1 : 0;
}

BOOL PtVisible(HDC DC, int X, int Y) {
  auto* dc = DCOf(DC);
  if (!dc) return 0;
  // A rectangle with both corners on the point is just a way to convert it; only Left and Top are
  // used.
  TRect d = LogicalToDevice(dc, X, Y, X, Y);
  pixman_region32_t r;
  dc->DeviceClip(&r);
  bool visible = pixman_region32_contains_point(&r, d.Left, d.Top, nullptr);
  pixman_region32_fini(&r);
  return visible ? 1 : 0;
}

// --- Drawing -------------------------------------------------------------------------------------

int FillRect(HDC DC, const TRect* R, HBRUSH Brush) {
  TPaint p(DC, true);
  if (!p.ValidDC() || !R) return 0;
  TBrushObject* brush = BrushOf(Brush);
  if (!brush) {
    // A system colour index + 1 given as the brush, as the platform allows.
    auto index = reinterpret_cast<intptr_t>(Brush);
    // Colour indexes arrive shifted by one because 0 would be a null handle: a brush value of 6
    // means system colour 5.
    if (index <= 0 || index > SysColorCount) return 0;
    TBrushFill f;
    f.Empty = false;
    f.Solid = OpaquePixel(GetSysColorValue(int(index - 1)));
    FillBoxes(p, TRect(R->Left + p.Offset.X, R->Top + p.Offset.Y, R->Right + p.Offset.X, R->Bottom + p.Offset.Y), f);
    return 1;
  }
  // A DC without pixels is no error: there is nothing to fill, and the call succeeds.
  if (!p.Ok()) return 1;
  // The platform fills nothing for inverted rectangles.
  FillBoxes(p, TRect(R->Left + p.Offset.X, R->Top + p.Offset.Y, R->Right + p.Offset.X, R->Bottom + p.Offset.Y),
            ResolveBrush(p, brush));
  return 1;
}

// Draws with a brush, one pixel wide, and ignores the pen. The side strips leave out the top and
// bottom rows, so corners are painted once: a 10 by 6 frame takes 10 + 10 + 4 + 4 = 28 pixels.
int FrameRect(HDC DC, const TRect* R, HBRUSH Brush) {
  TPaint p(DC);
  TBrushObject* brush = BrushOf(Brush);
  if (!p.ValidDC() || !R || !brush) return 0;
  if (R->Right <= R->Left || R->Bottom <= R->Top) return 1;
  TBrushFill f = ResolveBrush(p, brush);
  TRect s(R->Left + p.Offset.X, R->Top + p.Offset.Y, R->Right + p.Offset.X, R->Bottom + p.Offset.Y);
  FillBoxes(p, TRect(s.Left, s.Top, s.Right, s.Top + 1), f);
  FillBoxes(p, TRect(s.Left, s.Bottom - 1, s.Right, s.Bottom), f);
  FillBoxes(p, TRect(s.Left, s.Top + 1, s.Left + 1, s.Bottom - 1), f);
  FillBoxes(p, TRect(s.Right - 1, s.Top + 1, s.Right, s.Bottom - 1), f);
  return 1;
}

BOOL InvertRect(HDC DC, const TRect* R) {
  TPaint p(DC);
  if (!p.ValidDC() || !R) return 0;
  // XOR with the three colour bytes keeps the alpha, and doing it a second time restores the
  // picture. That works because the clip boxes do not overlap.
  p.ForEachBox(ToSurface(p, R->Left, R->Top, R->Right, R->Bottom), [&](int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) *p.Pixel(x, y) ^= 0x00FFFFFFu;
  });
  return 1;
}

BOOL DrawFocusRect(HDC DC, const TRect* R) {
  TPaint p(DC);
  if (!p.ValidDC() || !R) return 0;
  TRect s = ToSurface(p, R->Left, R->Top, R->Right, R->Bottom);
  if (s.Right <= s.Left || s.Bottom <= s.Top) return 1;
  // Every other pixel of the one-pixel frame is inverted; drawing it twice removes it.
  auto invert = [&](int x, int y) {
    // The pattern follows surface coordinates, not the corner of the rectangle. Drawing the same
    // rectangle again therefore hits the same pixels.
    if (((x + y) & 1) == 0 && p.Visible(x, y)) *p.Pixel(x, y) ^= 0x00FFFFFFu;
  };
  for (int x = s.Left; x < s.Right; ++x) {
    invert(x, s.Top);
    // In a rectangle one pixel high both edges are the same row; inverting it twice would make it
    // vanish. The test for the right edge below does the same for a width of one.
    if (s.Bottom - 1 > s.Top) invert(x, s.Bottom - 1);
  }
  // Starts below the top row and ends above the bottom one, since the corners have been inverted
  // already.
  for (int y = s.Top + 1; y < s.Bottom - 1; ++y) {
    invert(s.Left, y);
    if (s.Right - 1 > s.Left) invert(s.Right - 1, y);
  }
  return 1;
}

BOOL FillRgn(HDC DC, HRGN Region, HBRUSH Brush) {
  TPaint p(DC);
  pixman_region32_t* region = RegionPtr(Region);
  TBrushObject* brush = BrushOf(Brush);
  if (!p.ValidDC() || !region || !brush) return 0;
  pixman_region32_t r;
  pixman_region32_init(&r);
  // The region comes in logical coordinates and belongs to the caller, so a copy is moved to the
  // surface.
  pixman_region32_copy(&r, region);
  pixman_region32_translate(&r, p.Offset.X, p.Offset.Y);
  FillRegion(p, &r, ResolveBrush(p, brush));
  pixman_region32_fini(&r);
  return 1;
}

BOOL FrameRgn(HDC DC, HRGN Region, HBRUSH Brush, int Width, int Height) {
  TPaint p(DC);
  pixman_region32_t* region = RegionPtr(Region);
  TBrushObject* brush = BrushOf(Brush);
  if (!p.ValidDC() || !region || !brush) return 0;
  pixman_region32_t inner, shifted, frame;
  pixman_region32_init(&inner);
  pixman_region32_init(&shifted);
  pixman_region32_init(&frame);
  pixman_region32_copy(&inner, region);
  // A pixel stays inside only if the region still covers it after a move in each of the four
  // directions. For x from 0 to 10 and Width 2 the moved copies span 2 to 12 and -2 to 8, which
  // leaves 2 to 8 inside and a frame two pixels wide at both ends.
  const int moves[4][2] = {{Width, 0}, {-Width, 0}, {0, Height}, {0, -Height}};
  for (auto& m : moves) {
    pixman_region32_copy(&shifted, region);
    pixman_region32_translate(&shifted, m[0], m[1]);
    pixman_region32_intersect(&inner, &inner, &shifted);
  }
  pixman_region32_subtract(&frame, region, &inner);
  pixman_region32_translate(&frame, p.Offset.X, p.Offset.Y);
  FillRegion(p, &frame, ResolveBrush(p, brush));
  pixman_region32_fini(&inner);
  pixman_region32_fini(&shifted);
  pixman_region32_fini(&frame);
  return 1;
}

BOOL PaintRgn(HDC DC, HRGN Region) {
  auto* dc = DCOf(DC);
  if (!dc) return 0;
  // The selected brush goes back through its handle, so FillRgn checks it like one from a caller.
  return FillRgn(DC, Region, reinterpret_cast<HBRUSH>(dc->State.Brush));
}

BOOL PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop) {
  TPaint p(DC);
  if (!p.ValidDC()) return 0;
  // The truth table sits in bits 16 to 23 of the operation: PATCOPY, 0x00F00021, gives 0xF0.
  const uint8_t code = uint8_t(Rop >> 16);
  if (RopUsesSource(code)) return 0;
  // A negative extent reaches to the left or upwards: X 10 with Width -4 covers 6 to 10.
  TRect s = ToSurface(p, X, Y, X + Width, Y + Height);
  TBrushFill brush = ResolveBrush(p, static_cast<TBrushObject*>(p.DC()->State.Brush));
  // The plain copy can be a block fill. Here a null brush draws nothing, while in the loop below
  // it counts as pattern 0.
  if (code == 0xF0) {  // PATCOPY
    FillBoxes(p, s, brush);
    return 1;
  }
  p.ForEachBox(s, [&](int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        uint32_t* d = p.Pixel(x, y);
        *d = Rop3(code, brush.Empty ? 0 : brush.At(x, y), 0, *d);
      }
  });
  return 1;
}

BOOL Rectangle(HDC DC, int Left, int Top, int Right, int Bottom) {
  TPaint p(DC);
  if (!p.ValidDC()) return 0;
  TRect s = ToSurface(p, Left, Top, Right, Bottom);
  const int w = PenWidthOf(p);
  if (w == 0) {
    // Without a pen the platform fills one pixel less to the right and bottom.
    s.Right -= 1;
    s.Bottom -= 1;
  }
  if (s.Right <= s.Left || s.Bottom <= s.Top) return 1;
  pixman_region32_t outer, inner;
  pixman_region32_init_rect(&outer, s.Left, s.Top, unsigned(s.Right - s.Left), unsigned(s.Bottom - s.Top));
  // An inside remains only if more than two pen widths fit. At 10 by 6 with a pen of 3 the height
  // 6 is not greater than 6, so the inner region stays empty and the pen covers all.
  if (s.Right - s.Left > 2 * w && s.Bottom - s.Top > 2 * w)
    pixman_region32_init_rect(&inner, s.Left + w, s.Top + w, unsigned(s.Right - s.Left - 2 * w),
                              unsigned(s.Bottom - s.Top - 2 * w));
  else
    pixman_region32_init(&inner);
  // Null and an empty region mean different things to PaintShape, so the case without a pen has to
  // pass null.
  PaintShape(p, &outer, w ? &inner : nullptr);
  pixman_region32_fini(&outer);
  pixman_region32_fini(&inner);
  return 1;
}

namespace {
// Make builds the shape for a surface rectangle inset by a given width; it runs with 0 for the
// outer edge and with the pen width for the inner one. The rectangle is in surface coordinates
// already, hence the zero offsets.
template <class MakeRgn>
BOOL PaintRoundShape(HDC DC, int Left, int Top, int Right, int Bottom, MakeRgn Make) {
  TPaint p(DC);
  if (!p.ValidDC()) return 0;
  TRect s = ToSurface(p, Left, Top, Right, Bottom);
  if (s.Right <= s.Left || s.Bottom <= s.Top) return 1;
  const int w = PenWidthOf(p);
  TShapeRegion outer(Make(s, 0), TPoint());
  if (w == 0) {
    PaintShape(p, outer.Get(), nullptr);
    return 1;
  }
  TShapeRegion inner(Make(s, w), TPoint());
  PaintShape(p, outer.Get(), inner.Get());
  return 1;
}
}  // namespace

// The corner ellipse shrinks with the inset, by the pen width on both sides, so the outline keeps
// an even thickness: a corner width of 20 with a pen of 3 has 14 inside. It stops at 0 for pens
// wider than the rounding.
BOOL RoundRect(HDC DC, int Left, int Top, int Right, int Bottom, int EllipseWidth, int EllipseHeight) {
  return PaintRoundShape(DC, Left, Top, Right, Bottom, [&](const TRect& s, int w) {
    return CreateRoundRectRgn(s.Left + w, s.Top + w, s.Right - w, s.Bottom - w, std::max(0, EllipseWidth - 2 * w),
                              std::max(0, EllipseHeight - 2 * w));
  });
}

BOOL Ellipse(HDC DC, int Left, int Top, int Right, int Bottom) {
  return PaintRoundShape(DC, Left, Top, Right, Bottom, [](const TRect& s, int w) {
    // When the pen leaves no room inside, an empty region makes PaintShape give the whole ellipse
    // to the outline.
    if (s.Right - s.Left <= 2 * w || s.Bottom - s.Top <= 2 * w) return CreateRectRgn(0, 0, 0, 0);
    return CreateEllipticRgn(s.Left + w, s.Top + w, s.Right - w, s.Bottom - w);
  });
}

// Fills first and draws the outline over it, so the pen covers the edge of the filling. The points
// are moved to the surface in a copy, as the caller's array is const.
BOOL Polygon(HDC DC, const TPoint* Points, int Count) {
  TPaint p(DC);
  if (!p.ValidDC() || !Points || Count < 2) return 0;
  std::vector<TPoint> pts(Points, Points + Count);
  for (auto& pt : pts) {
    pt.X += p.Offset.X;
    pt.Y += p.Offset.Y;
  }
  TShapeRegion shape(CreatePolygonRgn(pts.data(), Count, p.DC()->State.PolyFillMode), TPoint());
  FillRegion(p, shape.Get(), ResolveBrush(p, static_cast<TBrushObject*>(p.DC()->State.Brush)));
  TPenDraw pen = ResolvePen(p);
  for (int i = 0; i < Count; ++i) {
    const TPoint& a = pts[i];
    // The remainder leads from the last point back to the first and closes the outline. One pen
    // serves all sides, so dashes run on across the corners.
    const TPoint& b = pts[(i + 1) % Count];
    DrawLinePixels(p, pen, a.X, a.Y, b.X, b.Y);
  }
  return 1;
}

// Stays open, and each segment leaves out its end point, so with a one-pixel pen the last point is
// not drawn. The current position is neither used nor moved.
BOOL Polyline(HDC DC, const TPoint* Points, int Count) {
  TPaint p(DC);
  if (!p.ValidDC() || !Points || Count < 2) return 0;
  TPenDraw pen = ResolvePen(p);
  for (int i = 0; i + 1 < Count; ++i)
    DrawLinePixels(p, pen, Points[i].X + p.Offset.X, Points[i].Y + p.Offset.Y, Points[i + 1].X + p.Offset.X,
                   Points[i + 1].Y + p.Offset.Y);
  return 1;
}

// Kept in logical coordinates: if an origin changes before LineTo, the start of the line moves
// with it.
BOOL MoveToEx(HDC DC, int X, int Y, TPoint* Previous) {
  return SetPoint(DC, &TDCState::Position, X, Y, Previous, false);
}
BOOL GetCurrentPositionEx(HDC DC, TPoint* Position) { return GetPoint(DC, &TDCState::Position, Position); }

// The end point is left out by a one-pixel pen and becomes the start of the next line, so chained
// lines do not draw their joints twice. Each call resolves the pen anew, which restarts a dash
// pattern.
BOOL LineTo(HDC DC, int X, int Y) {
  TPaint p(DC);
  if (!p.ValidDC()) return 0;
  TPoint from = p.DC()->State.Position;
  TPenDraw pen = ResolvePen(p);
  if (p.Ok()) DrawLinePixels(p, pen, from.X + p.Offset.X, from.Y + p.Offset.Y, X + p.Offset.X, Y + p.Offset.Y);
  // Moves even when the DC has no pixels, so that a sequence of lines keeps its positions.
  p.DC()->State.Position = TPoint(X, Y);
  return 1;
}

COLORREF SetPixel(HDC DC, int X, int Y, COLORREF Color) {
  TPaint p(DC);
  const int sx = X + p.Offset.X, sy = Y + p.Offset.Y;
  // Covers a bad handle, a DC without pixels and a clipped point alike, as Visible is false for an
  // inactive paint.
  if (!p.Visible(sx, sy)) return CLR_INVALID;
  *p.Pixel(sx, sy) = OpaquePixel(Color);
  return Color & 0xFFFFFF;
}

COLORREF GetPixel(HDC DC, int X, int Y) {
  TPaint p(DC);
  const int sx = X + p.Offset.X, sy = Y + p.Offset.Y;
  // Reading obeys the clip too: a pixel that could not be drawn cannot be read.
  if (!p.Visible(sx, sy)) return CLR_INVALID;
  uint32_t px = *p.Pixel(sx, sy);
  uint32_t a = px >> 24;
  uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  // Partly transparent pixels store colours multiplied by alpha, and this divides it out with
  // rounding: red 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 is excluded to avoid a
  // division by zero, and the cap holds colours larger than their alpha at 255.
  if (a != 0 && a != 255) {
    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
  }
  return RGB(Byte(r), Byte(g), Byte(b));
}

// --- Blitting ------------------------------------------------------------------------------------

namespace {
// Source pixel rows for a blit: from the source surface, copied when it is the destination
// surface (overlapping copies must read the old pixels).
struct TSourcePixels {
  // Points either into the source surface or into Copy, so it must not be used after the surface
  // goes away. Bounds are those of the surface; the source DC's clip plays no part.
  const uint32_t* Bits = nullptr;
  int Stride = 0;  // pixels
  int Width = 0, Height = 0;
  // Includes the source DC's own offset, so a source with a moved origin is read from the right
  // place.
  int OriginX = 0, OriginY = 0;  // surface coordinates of the requested source (0, 0)
  std::vector<uint32_t> Copy;
  bool Inside(int X, int Y) const { return X >= 0 && Y >= 0 && X < Width && Y < Height; }
  uint32_t At(int X, int Y) const { return Bits[size_t(Y) * Stride + X]; }
};

// With Owed, a source other than the destination hands over the fills it still owes (and keeps
// owing them) for the caller to write from their values; its memory elsewhere is current.
bool GetSource(HDC Source, int SrcX, int SrcY, TSurface* DestSurface, TSourcePixels& Out,
               std::vector<TSurface::TDeferredFill>* Owed = nullptr) {
  TDCObject* dc = DCOf(Source);
  if (!dc) return false;
  TSurface* s = dc->Target();
  if (!s) return false;
  // A surface copied onto itself is read from a snapshot, which needs real pixels everywhere. The
  // fills are therefore written out instead of being passed on.
  if (s == DestSurface) Owed = nullptr;
  if (Owed)
    *Owed = s->ShareDeferredFills(TRect(0, 0, s->GetWidth(), s->GetHeight()));
  else
    s->BeginAccess();
  TPoint off = dc->Offset();
  Out.OriginX = SrcX + off.X;
  Out.OriginY = SrcY + off.Y;
  Out.Width = s->GetWidth();
  Out.Height = s->GetHeight();
  Out.Stride = s->GetWidth();
  if (s == DestSurface && !s->IsEmpty()) {
    Out.Copy.assign(s->GetBits(), s->GetBits() + size_t(s->GetWidth()) * s->GetHeight());
    Out.Bits = Out.Copy.data();
  } else {
    // With owed fills the memory is taken as it is, stale inside the boxes listed in Owed; the
    // caller must not copy those parts from Bits.
    Out.Bits = Owed ? s->GetOwingBits() : s->GetBits();
  }
  return true;
}

// A plain copy of Box (destination surface pixels; the source lies DX, DY away) from a source
// that owes Owed: those parts are filled, the rest copied.
void CopyOwingBox(const TPaint& P, const TSourcePixels& Src, const std::vector<TSurface::TDeferredFill>& Owed, int DX,
                  int DY, const TRect& Box) {
  // Starts as the whole box; each owed piece is cut out of it, and what is left holds true source
  // pixels.
  pixman_region32_t rest;
  pixman_region32_init_rect(&rest, Box.Left, Box.Top, unsigned(Box.Width()), unsigned(Box.Height()));
  for (const TSurface::TDeferredFill& f : Owed) {
    // Source x is destination x + DX, so an owed box goes the other way. An owed box from 50 to 80
    // with DX 40 covers 10 to 40 here; within a Box from 20 to 100 the part from 20 to 40 is
    // filled and the rest copied.
    const TRect cut = IntersectRect(TRect(f.Box.Left - DX, f.Box.Top - DY, f.Box.Right - DX, f.Box.Bottom - DY), Box);
    if (cut.IsEmpty()) continue;
    // A copy's destination is rarely drawn over next: even a clear goes past the caches.
    FillPixelRows(P.Pixel(cut.Left, cut.Top), size_t(P.Surface->GetWidth()), cut.Width(), cut.Height(), f.Pixel, true);
    pixman_region32_t piece;
    pixman_region32_init_rect(&piece, cut.Left, cut.Top, unsigned(cut.Width()), unsigned(cut.Height()));
    pixman_region32_subtract(&rest, &rest, &piece);
    pixman_region32_fini(&piece);
  }
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&rest, &n);
  for (int i = 0; i < n; ++i)
    for (int y = boxes[i].y1; y < boxes[i].y2; ++y)
      std::memcpy(P.Pixel(boxes[i].x1, y), Src.Bits + size_t(y + DY) * Src.Stride + (boxes[i].x1 + DX),
                  size_t(boxes[i].x2 - boxes[i].x1) * 4);
  pixman_region32_fini(&rest);
}
}  // namespace

BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int SrcX, int SrcY, DWORD Rop) {
  const uint8_t code = uint8_t(Rop >> 16);
  // A plain copy reads no destination pixel: what the destination owes where it lands is moot.
  TPaint p(Dest, code == 0xCC);
  if (!p.ValidDC()) return 0;
  // Without a source operand the source DC is not looked at and may be null.
  if (!RopUsesSource(code)) return PatBlt(Dest, X, Y, Width, Height, Rop);
  TSourcePixels src;
  // A plain copy writes the fills the source owes from their values: the source keeps owing them.
  std::vector<TSurface::TDeferredFill> owed;
  if (!GetSource(Source, SrcX, SrcY, p.Surface, src, code == 0xCC ? &owed : nullptr)) return 0;
  // Comes after the source check, so a bad source is an error even if the destination has no
  // pixels.
  if (!p.Ok()) return 1;
  TRect s = ToSurface(p, X, Y, X + Width, Y + Height);
  // The distance from a destination pixel to its source pixel. With a source origin of 30, X 10
  // and an offset of 5 it is 15, so surface pixel 15 reads source pixel 30.
  const int dx = src.OriginX - (X + p.Offset.X), dy = src.OriginY - (Y + p.Offset.Y);
  // Only destination pixels with a source pixel behind them change.
  s = IntersectRect(s, TRect(-dx, -dy, src.Width - dx, src.Height - dy));
  TBrushFill brush;
  if (RopUsesPattern(code)) brush = ResolveBrush(p, static_cast<TBrushObject*>(p.DC()->State.Brush));
  // Must run before the first pixel is written: reaching a row through the surface would first
  // carry out the fills that this copy is about to cover.
  if (code == 0xCC)
    p.ForEachBox(s, [&](int x1, int y1, int x2, int y2) { p.Surface->DiscardDeferred(TRect(x1, y1, x2, y2)); });
  p.ForEachBox(s, [&](int x1, int y1, int x2, int y2) {
    if (!owed.empty()) {
      CopyOwingBox(p, src, owed, dx, dy, TRect(x1, y1, x2, y2));
      return;
    }
    for (int y = y1; y < y2; ++y) {
      uint32_t* d = p.Pixel(0, y);
      // Shifted by dx so that source and destination share the index x. The row may start before
      // the source memory, but s was cut so that x + dx stays within it.
      const uint32_t* sr = src.Bits + size_t(y + dy) * src.Stride + dx;
      if (code == 0xCC)
        std::memcpy(d + x1, sr + x1, size_t(x2 - x1) * 4);
      else
        for (int x = x1; x < x2; ++x) d[x] = Rop3(code, brush.Empty ? 0 : brush.At(x, y), sr[x], d[x]);
    }
  });
  return 1;
}

namespace {
// Samples the source rectangle into a Width x Height buffer: nearest pixel, or a filtered
// scale for HALFTONE. Negative sizes mirror.
bool SampleSource(const TSourcePixels& Src, int SrcX, int SrcY, int SrcW, int SrcH, int W, int H, bool Filter,
                  std::vector<uint32_t>& Out) {
  const int aw = std::abs(W), ah = std::abs(H), sw = std::abs(SrcW), sh = std::abs(SrcH);
  // Nothing to sample is reported as false, and StretchBlt then draws nothing yet succeeds.
  if (aw == 0 || ah == 0 || sw == 0 || sh == 0) return false;
  // Mirrors only when the signs differ; two negative extents cancel out.
  const bool mirrorX = (W < 0) != (SrcW < 0), mirrorY = (H < 0) != (SrcH < 0);
  // A negative extent reaches back from the start point: SrcX 50 with SrcW -20 covers 30 to 50.
  const int left = SrcW < 0 ? SrcX + SrcW : SrcX, top = SrcH < 0 ? SrcY + SrcH : SrcY;
  Out.assign(size_t(aw) * ah, 0);
  if (Filter) {
    // Copy the source area (clamped to the surface) and scale it with cairo's good filter.
    std::vector<uint32_t> area(size_t(sw) * sh, 0);
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        // OriginX - SrcX is the source DC's offset, and left + x the logical column. Pixels
        // outside the surface keep the 0 they were created with.
        int px = Src.OriginX - SrcX + left + x, py = Src.OriginY - SrcY + top + y;
        if (Src.Inside(px, py)) area[size_t(y) * sw + x] = Src.At(px, py);
      }
    cairo_surface_t* from = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(area.data()),
                                                                CAIRO_FORMAT_ARGB32, sw, sh, sw * 4);
    cairo_surface_t* to = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Out.data()),
                                                              CAIRO_FORMAT_ARGB32, aw, ah, aw * 4);
    cairo_t* cr = cairo_create(to);
    cairo_scale(cr, double(aw) / sw, double(ah) / sh);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Repeats the border pixels outward. Otherwise the filter would mix in transparent pixels at
    // the edges and fade them.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Finishing completes cairo's writing into Out before the buffer is read below or by the
    // caller.
    cairo_surface_finish(to);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    // Mirroring is done on the scaled result, so the filter works the same in all directions.
    if (mirrorX || mirrorY) {
      std::vector<uint32_t> m(Out.size());
      for (int y = 0; y < ah; ++y)
        for (int x = 0; x < aw; ++x)
          m[size_t(y) * aw + x] = Out[size_t(mirrorY ? ah - 1 - y : y) * aw + (mirrorX ? aw - 1 - x : x)];
      Out.swap(m);
    }
    return true;
  }
  for (int y = 0; y < ah; ++y) {
    int ty = mirrorY ? ah - 1 - y : y;
    // Takes the source row under the middle of the destination row. From 2 rows to 4, rows 0 to 3
    // give 2/8, 6/8, 10/8 and 14/8, that is 0, 0, 1, 1; from 4 to 2 it takes 1 and 3. The product
    // is formed in 64 bits, so large extents do not overflow.
    int py = Src.OriginY - SrcY + top + int((int64_t(ty) * 2 + 1) * sh / (2 * int64_t(ah)));
    for (int x = 0; x < aw; ++x) {
      int tx = mirrorX ? aw - 1 - x : x;
      int px = Src.OriginX - SrcX + left + int((int64_t(tx) * 2 + 1) * sw / (2 * int64_t(aw)));
      Out[size_t(y) * aw + x] = Src.Inside(px, py) ? Src.At(px, py) : 0;
    }
  }
  return true;
}

// A memory DC over a temporary buffer, for reusing BitBlt on sampled pixels.
struct TTempSource {
  // The order matters: Surface is built before the DC that draws on it, and the destructor body
  // deletes the DC before Surface goes. The pixel vector belongs to the caller and must outlive
  // this object.
  TSurface Surface;
  HDC DC;
  TTempSource(std::vector<uint32_t>& Bits, int W, int H) : Surface(Bits.data(), W, H), DC(CreateSurfaceDC(&Surface)) {}
  ~TTempSource() { DeleteDC(DC); }
};
}  // namespace

BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int SrcX, int SrcY, int SrcWidth,
                int SrcHeight, DWORD Rop) {
  auto* dc = DCOf(Dest);
  if (!dc) return 0;
  const uint8_t code = uint8_t(Rop >> 16);
  if (!RopUsesSource(code)) return PatBlt(Dest, X, Y, Width, Height, Rop);
  // Equal positive sizes need no sampling. Negative ones do, even when equal, because BitBlt does
  // not mirror its pixels.
  if (Width == SrcWidth && Height == SrcHeight && Width > 0 && Height > 0)
    return BitBlt(Dest, X, Y, Width, Height, Source, SrcX, SrcY, Rop);
  TSourcePixels src;
  // Passing the destination surface makes GetSource take a snapshot when both are the same.
  if (!GetSource(Source, SrcX, SrcY, dc->Target(), src)) return 0;
  std::vector<uint32_t> sampled;
  if (!SampleSource(src, SrcX, SrcY, SrcWidth, SrcHeight, Width, Height, dc->State.StretchMode == HALFTONE, sampled))
    return 1;
  const int aw = std::abs(Width), ah = std::abs(Height);
  TTempSource temp(sampled, aw, ah);
  // SampleSource has done the mirroring, so the result goes down with positive extents from the
  // true left and top: X 100 with Width -40 starts at 60.
  return BitBlt(Dest, Width < 0 ? X + Width : X, Height < 0 ? Y + Height : Y, aw, ah, temp.DC, 0, 0, Rop);
}

int StretchDIBits(HDC DC, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                  int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT, DWORD Rop) {
  if (!DCOf(DC) || !Bits || !Info) return 0;
  const BITMAPINFOHEADER& h = Info->bmiHeader;
  if (h.biBitCount != 32 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biWidth > TSurface::MaxSurfaceDimension ||
      std::abs(h.biHeight) > TSurface::MaxSurfaceDimension)
    return 0;
  const int width = h.biWidth, height = std::abs(h.biHeight);
  // A private copy, since bottom-up rows are turned round in place and the caller's memory must
  // not change.
  std::vector<uint32_t> rows(static_cast<const uint32_t*>(Bits),
                             static_cast<const uint32_t*>(Bits) + size_t(width) * height);
  if (h.biHeight > 0) {
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(rows.begin() + ptrdiff_t(y) * width, rows.begin() + ptrdiff_t(y + 1) * width,
                       rows.begin() + ptrdiff_t(height - 1 - y) * width);
    // In a bottom-up image YSrc counts from the lowest row. With 100 rows, YSrc 10 and a height of
    // 20, the wanted part starts at row 70 after the turn.
    YSrc = height - YSrc - SrcHeight;
  }
  TTempSource source(rows, width, height);
  return StretchBlt(DC, XDest, YDest, DestWidth, DestHeight, source.DC, XSrc, YSrc, SrcWidth, SrcHeight, Rop)
             ? SrcHeight
             : 0;
}

namespace {
// Source pixels (Stride pixels a row, Height rows) from (SrcX, SrcY) over the surface rectangle
// S of the paint, clipped, at the constant alpha. pixman's OVER with a constant mask is exactly
// the arithmetic of a premultiplied blend (rounded division by 255, saturating add), and it is
// vectorised.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZEPHSE_OVER_ROWS 1
// pixman's byte product: (a * b + 128), then (t + t / 256) / 256.
__attribute__((target("avx2"))) inline __m256i MulBytes(__m256i A, __m256i B) {
  // Works on 16-bit lanes; the largest sum, 255 * 255 + 128 = 65153, still fits. The high half of
  // a product with 0x101 equals (t + t / 256) / 256: for 255 times 128, t is 32768 and the result
  // 128.
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(A, B), _mm256_set1_epi16(0x80));
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x101));
}

// The same rounding for one byte, used for the pixels left over after the groups of eight: 200
// times 100 gives t = 20128, then 20206 / 256 = 78.
inline uint32_t MulByte(uint32_t A, uint32_t B) {
  const uint32_t t = A * B + 0x80;
  return ((t >> 8) + t) >> 8;
}

// One row of premultiplied OVER at a constant alpha, byte for byte pixman's result (the source
// scaled by Alpha first, then dest * (255 - alpha) / 255 + source, saturated). Opaque ignores the
// source's alpha. Eight pixels at a time: a small control's blend costs less than pixman's set-up.
__attribute__((target("avx2"))) void OverRow(uint32_t* Dest, const uint32_t* Source, int Count, uint32_t Alpha,
                                             bool Opaque) {
  // Copies the alpha byte of each pixel over all four of its bytes. The shuffle works within
  // 128-bit halves, which is why the indexes appear twice.
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7, 7,
                                          11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
  const __m256i alpha = _mm256_set1_epi16(short(Alpha)), fill = _mm256_set1_epi32(Opaque ? int(0xFF000000u) : 0);
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    __m256i s = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + i)), fill);
    // Bytes are widened to 16 bits, multiplied and packed again. Unpacking and packing both stay
    // within the 128-bit halves, so the pixels end up in their old order.
    if (Alpha != 255)
      s = _mm256_packus_epi16(MulBytes(_mm256_unpacklo_epi8(s, zero), alpha),
                              MulBytes(_mm256_unpackhi_epi8(s, zero), alpha));
    const __m256i a = _mm256_shuffle_epi8(s, spread);
    // All eight pixels are opaque, so nothing of the destination shows through and it need not be
    // read.
    if (_mm256_testc_si256(a, ones)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + i), s);
      continue;
    }
    // Eight pixels that are all zero add nothing and keep the destination fully, so the memory can
    // stay as it is.
    if (_mm256_testz_si256(s, s)) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Dest + i));
    // Flipping the bits of a byte gives 255 minus its value, the share of the destination that
    // remains.
    const __m256i inv = _mm256_xor_si256(a, ones);
    const __m256i kept = _mm256_packus_epi16(MulBytes(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(inv, zero)),
                                             MulBytes(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(inv, zero)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + i), _mm256_adds_epu8(kept, s));
  }
  // The last pixels, up to seven, go through the same arithmetic one by one, so no seam shows
  // where the groups end.
  for (; i < Count; ++i) {
    uint32_t s = Source[i] | (Opaque ? 0xFF000000u : 0);
    if (Alpha != 255)
      s = MulByte(s & 0xFF, Alpha) | MulByte((s >> 8) & 0xFF, Alpha) << 8 | MulByte((s >> 16) & 0xFF, Alpha) << 16 |
          MulByte(s >> 24, Alpha) << 24;
    const uint32_t inv = 255 - (s >> 24), d = Dest[i];
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
      r |= std::min<uint32_t>(MulByte((d >> shift) & 0xFF, inv) + ((s >> shift) & 0xFF), 255) << shift;
    Dest[i] = r;
  }
}

#endif

// (SrcX, SrcY) is the source pixel that falls on the top left corner of S, and Stride also serves
// as the source's width. Without PerPixel the source counts as opaque, and only the constant alpha
// thins it.
void CompositeOver(const TPaint& P, const uint32_t* Bits, int Stride, int Height, bool PerPixel, int SrcX, int SrcY,
                   const TRect& S, uint32_t Alpha) {
#ifdef ZEPHSE_OVER_ROWS
  if (HasAvx2()) {
    // Only where the source has pixels: outside it pixman blends nothing.
    const TRect inside(std::max(S.Left, S.Left - SrcX), std::max(S.Top, S.Top - SrcY),
                       std::min(S.Right, S.Left - SrcX + Stride), std::min(S.Bottom, S.Top - SrcY + Height));
    // The cut rectangle keeps the source index in range: with S from 100 to 200, SrcX 10 and 50
    // source columns it ends at 140, where the last column read is 49.
    P.ForEachBox(inside, [&](int x1, int y1, int x2, int y2) {
      for (int y = y1; y < y2; ++y)
        OverRow(P.Pixel(x1, y), Bits + size_t(SrcY + y - S.Top) * Stride + (SrcX + x1 - S.Left), x2 - x1, Alpha,
                !PerPixel);
    });
    return;
  }
#endif
  pixman_image_t* source = pixman_image_create_bits(PerPixel ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, Stride, Height,
                                                    const_cast<uint32_t*>(Bits), Stride * 4);
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, P.Surface->GetWidth(), P.Surface->GetHeight(),
                                                  P.Surface->GetBits(), P.Surface->GetStride());
  // Spreads 8 bits over 16 so that both ends match: 255 becomes 65535 and 128 becomes 32896.
  pixman_color_t constant{0, 0, 0, uint16_t(Alpha * 257)};
  pixman_image_t* mask = Alpha == 255 ? nullptr : pixman_image_create_solid_fill(&constant);
  // pixman does the clipping here, so the whole of S can be passed in one call.
  pixman_image_set_clip_region32(dest, const_cast<pixman_region32_t*>(&P.Clip));
  pixman_image_composite32(PIXMAN_OP_OVER, source, mask, dest, SrcX, SrcY, 0, 0, S.Left, S.Top, S.Width(), S.Height());
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(source);
  pixman_image_unref(dest);
}
}  // namespace

BOOL AlphaBlend(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int SrcX, int SrcY, int SrcWidth,
                int SrcHeight, BLENDFUNCTION Blend) {
  TPaint p(Dest);
  if (!p.ValidDC() || Blend.BlendOp != AC_SRC_OVER) return 0;
  if (Width < 0 || Height < 0 || SrcWidth < 0 || SrcHeight < 0) return 0;
  TSourcePixels src;
  // If source and destination share a surface, the blend reads a snapshot and not pixels it has
  // already changed.
  if (!GetSource(Source, SrcX, SrcY, p.Surface, src)) return 0;
  // The source rectangle must lie inside the source surface.
  if (src.OriginX < 0 || src.OriginY < 0 || src.OriginX + SrcWidth > src.Width || src.OriginY + SrcHeight > src.Height)
    return 0;
  // Stands after the checks, so that wrong arguments fail even when there is nothing to draw.
  if (Width == 0 || Height == 0 || SrcWidth == 0 || SrcHeight == 0 || !p.Ok()) return 1;
  std::vector<uint32_t> sampled;
  const uint32_t* bits;
  int stride, ox, oy;
  if (Width != SrcWidth || Height != SrcHeight) {
    // Samples the nearest pixel whatever the DC's stretch mode says.
    SampleSource(src, SrcX, SrcY, SrcWidth, SrcHeight, Width, Height, false, sampled);
    bits = sampled.data();
    stride = Width;
    ox = oy = 0;
  } else {
    bits = src.Bits;
    stride = src.Stride;
    ox = src.OriginX;
    oy = src.OriginY;
  }
  const TRect s = ToSurface(p, X, Y, X + Width, Y + Height);
  // The height has to describe the buffer actually passed on: the sampled one is as tall as the
  // destination, the direct one as the source surface.
  const int sourceHeight = sampled.empty() ? src.Height : Height;
  CompositeOver(p, bits, stride, sourceHeight, (Blend.AlphaFormat & AC_SRC_ALPHA) != 0, ox, oy, s,
                Blend.SourceConstantAlpha);
  return 1;
}

BOOL GradientFill(HDC DC, const TRIVERTEX* Vertices, ULONG Count, const void* Mesh, ULONG MeshCount, DWORD Mode) {
  TPaint p(DC);
  if (!p.ValidDC() || !Vertices || !Mesh) return 0;
  if (Mode != GRADIENT_FILL_RECT_H && Mode != GRADIENT_FILL_RECT_V) return 0;
  const auto* rects = static_cast<const GRADIENT_RECT*>(Mesh);
  for (ULONG i = 0; i < MeshCount; ++i) {
    // Indexes are checked as their rectangle comes up, so rectangles before a bad one have been
    // drawn when the call fails.
    if (rects[i].UpperLeft >= Count || rects[i].LowerRight >= Count) return 0;
    TRIVERTEX a = Vertices[rects[i].UpperLeft], b = Vertices[rects[i].LowerRight];
    if (a.x > b.x) std::swap(a.x, b.x);
    if (a.y > b.y) std::swap(a.y, b.y);
    TRect s = ToSurface(p, a.x, a.y, b.x, b.y);
    const bool horizontal = Mode == GRADIENT_FILL_RECT_H;
    const int span = horizontal ? s.Right - s.Left : s.Bottom - s.Top;
    if (span <= 0) continue;
    auto colorAt = [&](int pos) {
      auto mix = [&](COLOR16 c0, COLOR16 c1) {
        // Interpolates the 16-bit channels and keeps the high byte: from 0 to 0xFF00, position 50
        // of 100 gives 0x7F80 and so 0x7F. The last position is span - 1, one step before the
        // second colour.
        int64_t v = c0 + (int64_t(c1) - c0) * pos / span;
        return uint32_t(v >> 8) & 0xFF;
      };
      return (mix(a.Alpha, b.Alpha) << 24) | (mix(a.Red, b.Red) << 16) | (mix(a.Green, b.Green) << 8) |
             mix(a.Blue, b.Blue);
    };
    // The position counts from the edge of the rectangle and not of the clip box, so a partial
    // repaint gets the same colours as a full one.
    p.ForEachBox(s, [&](int x1, int y1, int x2, int y2) {
      for (int y = y1; y < y2; ++y) {
        uint32_t* row = p.Pixel(0, y);
        if (horizontal)
          for (int x = x1; x < x2; ++x) row[x] = colorAt(x - s.Left);
        else
          std::fill(row + x1, row + x2, colorAt(y - s.Top));
      }
    });
  }
  return 1;
}

// --- Helpers for the text unit -------------------------------------------------------------------

namespace detail {

// Gives null when there is nothing to draw on: a bad handle, an empty surface or an empty clip.
// Otherwise the context is clipped to the DC and takes logical coordinates, and it has to go back
// through EndCairo.
cairo_t* BeginCairo(HDC DC) {
  TDCObject* dc = DCOf(DC);
  if (!dc) return nullptr;
  TSurface* s = dc->Target();
  if (!s || s->IsEmpty()) return nullptr;
  pixman_region32_t clip;
  dc->DeviceClip(&clip);
  pixman_region32_translate(&clip, dc->DeviceOrigin.X, dc->DeviceOrigin.Y);
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&clip, &n);
  if (n == 0) {
    pixman_region32_fini(&clip);
    return nullptr;
  }
  cairo_t* cr = cairo_create(s->GetCairoSurface());
  for (int i = 0; i < n; ++i)
    cairo_rectangle(cr, boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
  cairo_clip(cr);
  pixman_region32_fini(&clip);
  TPoint off = dc->Offset();
  // Comes after the clip, whose boxes are surface pixels; translating first would shift them by
  // the offset as well.
  cairo_translate(cr, off.X, off.Y);
  return cr;
}

// Accepts the null that BeginCairo may have returned, so the two can be paired without a test.
void EndCairo(HDC, cairo_t* Cairo) {
  if (Cairo) cairo_destroy(Cairo);
}

TPoint LogicalToSurfaceOffset(HDC DC) {
  TDCObject* dc = DCOf(DC);
  return dc ? dc->Offset() : TPoint();
}

// The handle is borrowed; the DC keeps holding the font.
HFONT CurrentFont(HDC DC) {
  TDCObject* dc = DCOf(DC);
  return dc ? reinterpret_cast<HFONT>(dc->State.Font) : nullptr;
}

// Takes surface coordinates, so the DC's offset is not added again. The clip still applies.
void FillSurfaceRect(HDC DC, const TRect& SurfaceRect, COLORREF Color) {
  TPaint p(DC, true);
  TBrushFill f;
  f.Empty = false;
  f.Solid = OpaquePixel(Color);
  FillBoxes(p, SurfaceRect, f);
}

// False means nothing was drawn. The part read must lie wholly inside Source, which must not be
// the destination's own surface, since no snapshot is taken. Source pixels count as premultiplied.
bool CompositeSurface(HDC Dest, const TRect& DestRect, TSurface* Source, const TPoint& SourcePoint, Byte Alpha) {
  if (!Source || Source->IsEmpty() || DestRect.IsEmpty()) return false;
  if (SourcePoint.X < 0 || SourcePoint.Y < 0 || SourcePoint.X + DestRect.Width() > Source->GetWidth() ||
      SourcePoint.Y + DestRect.Height() > Source->GetHeight())
    return false;
  TPaint p(Dest);
  if (!p.Ok() || p.Surface == Source) return false;
  // Source is read directly as well, so its bits are brought up to date first; as it is not
  // changed, no end of access follows.
  Source->BeginAccess();
  CompositeOver(p, Source->GetBits(), Source->GetWidth(), Source->GetHeight(), true, SourcePoint.X, SourcePoint.Y,
                ToSurface(p, DestRect.Left, DestRect.Top, DestRect.Right, DestRect.Bottom), Alpha);
  return true;
}

namespace {
#ifdef ZEPHSE_OVER_ROWS
// The source column (or row) cairo samples for each device column (row) of S when it paints
// SourceRect stretched over DestRect with the nearest filter, padded: the pattern is set up as
// the skin image renderer sets it, and painted, clipped to a strip through the middle of S (the
// centre decides pixman's rounding of the transform), from an image of the source's indices onto
// the strip, whose pixels are put back afterwards.
bool ProbeStretch(const TPaint& P, const TRect& S, const TRect& DestRect, const TRect& SourceRect, bool Columns,
                  std::vector<int>& Map) {
  const int sw = SourceRect.Width(), sh = SourceRect.Height();
  const int count = Columns ? S.Width() : S.Height();
  // Each pixel of this one-line image carries its own index as its colour. After painting, a
  // destination pixel thus names the source column or row it was taken from.
  std::vector<uint32_t> indices(size_t(Columns ? sw : sh));
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = 0xFF000000u | uint32_t(i);
  // An even extent takes two lines about the centre, an odd one the middle line.
  TRect strip = S;
  if (Columns) {
    strip.Top = S.Top + (S.Height() - 1) / 2;
    strip.Bottom = strip.Top + (S.Height() % 2 == 0 ? 2 : 1);
  } else {
    strip.Left = S.Left + (S.Width() - 1) / 2;
    strip.Right = strip.Left + (S.Width() % 2 == 0 ? 2 : 1);
  }
  std::vector<uint32_t> saved;
  saved.reserve(size_t(strip.Width()) * strip.Height());
  // Cleared first: a pixel cairo leaves alone has no alpha and refuses the probe.
  for (int y = strip.Top; y < strip.Bottom; ++y) {
    saved.insert(saved.end(), P.Pixel(strip.Left, y), P.Pixel(strip.Right, y));
    std::fill(P.Pixel(strip.Left, y), P.Pixel(strip.Right, y), 0u);
  }
  // The cleared strip was written directly, so the surface is handed back before cairo paints on
  // it; BeginAccess further down takes it over again.
  P.Surface->EndAccess();
  cairo_surface_t* image =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(indices.data()), CAIRO_FORMAT_ARGB32,
                                          Columns ? sw : 1, Columns ? 1 : sh, (Columns ? sw : 1) * 4);
  cairo_t* cr = cairo_create(P.Surface->GetCairoSurface());
  cairo_rectangle(cr, strip.Left, strip.Top, strip.Width(), strip.Height());
  cairo_clip(cr);
  cairo_translate(cr, P.Offset.X, P.Offset.Y);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_matrix_t m, scale;
  // A pattern matrix leads from drawing coordinates to the image: first the rectangle's corner is
  // moved to 0, then the size is scaled. With DestRect from 100 to 140 and 20 source columns, x
  // 110 gives 10 * 0.5 = 5.
  cairo_matrix_init_translate(&m, -DestRect.Left, -DestRect.Top);
  cairo_matrix_init_scale(&scale, double(sw) / DestRect.Width(), double(sh) / DestRect.Height());
  cairo_matrix_multiply(&m, &m, &scale);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // The image has a single line across the probed direction. Padding repeats it, so the strip
  // finds a pixel wherever it lies.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  P.Surface->BeginAccess();
  Map.resize(size_t(count));
  bool inside = true;
  for (int i = 0; i < count; ++i) {
    const uint32_t v = Columns ? *P.Pixel(S.Left + i, strip.Top) : *P.Pixel(strip.Left, S.Top + i);
    Map[size_t(i)] = int(v & 0xFFFFFF);
    // A pixel that is not fully opaque or an index beyond the source makes the map unusable. The
    // loop still runs to its end, and the strip is restored in either case.
    inside = inside && (v >> 24) == 0xFF && Map[size_t(i)] < (Columns ? sw : sh);
  }
  auto from = saved.begin();
  for (int y = strip.Top; y < strip.Bottom; from += strip.Width(), ++y)
    std::copy_n(from, strip.Width(), P.Pixel(strip.Left, y));
  return inside;
}
#endif
}  // namespace

// False means the destination looks as before and the caller has to draw in another way; that is
// also the answer without AVX2. When it succeeds, the pixels are blended by OverRow through
// sampling maps taken from cairo itself.
bool CompositeSurfaceStretched(HDC Dest, const TRect& DestRect, TSurface* Source, const TRect& SourceRect, Byte Alpha) {
#ifdef ZEPHSE_OVER_ROWS
  if (!HasAvx2() || !Source || Source->IsEmpty() || DestRect.IsEmpty() || SourceRect.IsEmpty()) return false;
  if (SourceRect.Left < 0 || SourceRect.Top < 0 || SourceRect.Right > Source->GetWidth() ||
      SourceRect.Bottom > Source->GetHeight())
    return false;
  TPaint p(Dest);
  if (!p.Ok() || p.Surface == Source) return false;
  const TRect s = ToSurface(p, DestRect.Left, DestRect.Top, DestRect.Right, DestRect.Bottom);
  // Only a rectangle wholly drawn: a clipped one makes cairo centre its transform elsewhere.
  const pixman_box32_t box{s.Left, s.Top, s.Right, s.Bottom};
  if (s.Left < 0 || s.Top < 0 || s.Right > p.Surface->GetWidth() || s.Bottom > p.Surface->GetHeight() ||
      pixman_region32_contains_rectangle(&p.Clip, &box) != PIXMAN_REGION_IN)
    return false;
  std::vector<int> columns, rows;
  // Nearest sampling treats the two directions separately, so one map of columns and one of rows
  // describe the whole stretch.
  if (!ProbeStretch(p, s, DestRect, SourceRect, true, columns) ||
      !ProbeStretch(p, s, DestRect, SourceRect, false, rows))
    return false;
  Source->BeginAccess();
  const uint32_t* bits = Source->GetBits();
  const size_t stride = size_t(Source->GetWidth());
  // Rows that sample the same source row blend the same stretched row.
  std::vector<uint32_t> line(size_t(s.Width()));
  // Matches no row index, so the first pass builds the line.
  int lineRow = -1;
  for (int y = 0; y < s.Height(); ++y) {
    // When 10 source rows are stretched over 100, the line is put together about 10 times instead
    // of 100.
    if (rows[size_t(y)] != lineRow) {
      lineRow = rows[size_t(y)];
      const uint32_t* from = bits + size_t(SourceRect.Top + lineRow) * stride + SourceRect.Left;
      for (size_t x = 0; x < line.size(); ++x) line[x] = from[columns[x]];
    }
    // Writes the full width without asking for clip boxes, as the rectangle was found to lie
    // wholly inside the clip.
    OverRow(p.Pixel(s.Left, s.Top + y), line.data(), s.Width(), Alpha, false);
  }
  return true;
#else
  (void)Dest, (void)DestRect, (void)Source, (void)SourceRect, (void)Alpha;
  return false;
#endif
}

// The bounding box of the effective clip in surface pixels, empty for a bad handle, a missing
// target or a clip that leaves nothing.
TRect SurfaceClipBox(HDC DC) {
  TDCObject* dc = DCOf(DC);
  if (!dc || !dc->Target()) return TRect();
  pixman_region32_t clip;
  dc->DeviceClip(&clip);
  TRect result;
  if (pixman_region32_not_empty(&clip)) {
    const pixman_box32_t* e = pixman_region32_extents(&clip);
    result = TRect(e->x1 + dc->DeviceOrigin.X, e->y1 + dc->DeviceOrigin.Y, e->x2 + dc->DeviceOrigin.X,
                   e->y2 + dc->DeviceOrigin.Y);
  }
  pixman_region32_fini(&clip);
  return result;
}

}  // namespace detail
