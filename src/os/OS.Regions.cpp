/*
 * Keeps a process-wide registry of GDI objects and builds pixel regions on top of it, with pixman
 * doing the set arithmetic. A handle is the object's address, and it resolves only while that
 * address is in the registry, so the region routines can turn away null or deleted handles without
 * touching memory. Shapes such as ellipses and polygons are cut into one-pixel-high spans, which
 * pixman then merges into banded rectangles. Objects selected somewhere carry a count, and
 * deleting one that is still held waits for the last release.
 */
#include "os/OS.Regions.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace detail {

// Clears the tag that the constructor's default initialiser gave the object. Handle lookup does
// not read it; validity comes from the registry.
TGdiObject::~TGdiObject() { Magic = 0; }

// The answer for kinds that do not override it, regions among them: zero bytes, meaning no
// description.
int TGdiObject::Describe(int, void*) const { return 0; }

namespace {
// Lock guards the set itself, not the objects it points to.
struct TGdiRegistry {
  std::mutex Lock;
  std::unordered_set<const void*> Objects;
};
TGdiRegistry& Registry() {
  static TGdiRegistry* registry = new TGdiRegistry;  // lives to process end: handles may outlive units
  return *registry;
}
}  // namespace

// The address is searched for before it is dereferenced, so an arbitrary value is harmless. The
// cast back from void is valid because RegisterGdiObject stores TGdiObject addresses. The lock
// ends with the lookup, so the caller must keep the object alive while using the result.
TGdiObject* GdiObjectOf(const void* Handle) {
  if (!Handle) return nullptr;
  TGdiRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  if (!registry.Objects.count(Handle)) return nullptr;
  return static_cast<TGdiObject*>(const_cast<void*>(Handle));
}

// Taking a TGdiObject pointer fixes which address becomes the handle. Until this has run,
// GdiObjectOf answers null for the object; registering it twice changes nothing, as the registry
// is a set.
void RegisterGdiObject(TGdiObject* Object) {
  TGdiRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  registry.Objects.insert(Object);
}

size_t GdiObjectCount() {
  TGdiRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  // Each entry is dereferenced under the lock, which relies on DestroyGdiObject unregistering an
  // object before freeing it.
  return size_t(std::count_if(registry.Objects.begin(), registry.Objects.end(), [](const void* Handle) {
    return !static_cast<const TGdiObject*>(Handle)->Stock;
  }));
}

// GdiObjectOf takes the registry lock itself and std::mutex is not recursive, so the lookup has to
// happen before the lock below is taken.
bool DestroyGdiObject(const void* Handle) {
  TGdiObject* object = GdiObjectOf(Handle);
  if (!object || object->Stock) return false;
  // A held object stays registered and its handle keeps working. With two holders, the first
  // ReleaseSelection leaves the count at 1 and the second brings it to 0 and frees it. The caller
  // sees success at once.
  if (object->SelectCount > 0) {
    object->DeletePending = true;
    return true;
  }
  {
    // Erase first, then delete, so that no lookup can return freed memory. The inner block drops
    // the lock before the destructor runs.
    TGdiRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    registry.Objects.erase(Handle);
  }
  delete object;
  return true;
}

void AddSelection(TGdiObject* Object) {
  if (Object) ++Object->SelectCount;
}

// Undoes one AddSelection. The object may be gone when this returns, so the caller must not use
// the pointer afterwards.
void ReleaseSelection(TGdiObject* Object) {
  if (!Object) return;
  if (--Object->SelectCount <= 0) {
    // The count must be zero before DestroyGdiObject is called, or it would only mark the object
    // pending again.
    Object->SelectCount = 0;
    if (Object->DeletePending) DestroyGdiObject(Object);
  }
}

// Owns its pixman region: initialised empty here and finished in the destructor. Code that
// rebuilds Region in place must finish the old value first and leave an initialised one behind.
struct TRegionObject : TGdiObject {
  TRegionObject() : TGdiObject(TGdiKind::Region) { pixman_region32_init(&Region); }
  ~TRegionObject() override { pixman_region32_fini(&Region); }
  pixman_region32_t Region;
};

// All kinds share one handle space, so Kind is checked before the downcast; a pen or font handle
// gives null here.
TRegionObject* RegionOf(HRGN Rgn) {
  TGdiObject* object = GdiObjectOf(Rgn);
  return object && object->Kind == TGdiKind::Region ? static_cast<TRegionObject*>(object) : nullptr;
}

// Counts the banded rectangles, not separate shapes: an L-shaped region is one piece but needs two
// rectangles, so it is COMPLEXREGION.
int RegionType(const void* PixmanRegion32) {
  int count =
      pixman_region32_n_rects(const_cast<pixman_region32_t*>(static_cast<const pixman_region32_t*>(PixmanRegion32)));
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void* PixmanRegionOf(HRGN Rgn) {
  TRegionObject* region = RegionOf(Rgn);
  return region ? &region->Region : nullptr;
}

}  // namespace detail

using detail::TRegionObject;

namespace {

HRGN NewRegion() {
  auto* region = new TRegionObject;
  detail::RegisterGdiObject(region);
  // Cast to the base first, so the handle equals the address that was registered and that
  // GdiObjectOf casts back from.
  return reinterpret_cast<HRGN>(static_cast<detail::TGdiObject*>(region));
}

// Accepts corners in either order: (10, 0, 2, 5) becomes (2, 0, 10, 5). Equal edges stay equal, so
// an empty rectangle stays empty.
TRect Normalized(int Left, int Top, int Right, int Bottom) {
  return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
}

// Region must already be initialised, since its old storage is released first. A rectangle without
// width or height leaves a valid empty region.
void SetRect(pixman_region32_t& Region, const TRect& R) {
  pixman_region32_fini(&Region);
  if (R.Right > R.Left && R.Bottom > R.Top)
    pixman_region32_init_rect(&Region, R.Left, R.Top, static_cast<unsigned>(R.Right - R.Left),
                              static_cast<unsigned>(R.Bottom - R.Top));
  else
    pixman_region32_init(&Region);
}

// Builds a region from horizontal spans [x1, x2) per row.
struct TSpanBuilder {
  std::vector<pixman_box32_t> Boxes;
  void Add(int Y, int X1, int X2) {
    // Spans rounded down to nothing, or with crossed ends, are dropped here, so callers need not
    // test for them.
    if (X2 > X1) Boxes.push_back({X1, Y, X2, Y + 1});
  }
  HRGN Make() {
    HRGN result = NewRegion();
    pixman_region32_t* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(result));
    // NewRegion has already initialised the region and init_rects overwrites it, so the old value
    // is finished first. If init_rects fails, the result is a valid empty region.
    pixman_region32_fini(region);
    // Boxes of one row may overlap (winding fill): union them row by row via init_rects,
    // which accepts arbitrary boxes and normalises them.
    if (!pixman_region32_init_rects(region, Boxes.data(), static_cast<int>(Boxes.size()))) pixman_region32_init(region);
    return result;
  }
};

// Pixel rows of an ellipse-cornered rectangle: for each row the inset where the corner
// ellipse (radii Rx, Ry) cuts the row at its centre.
HRGN MakeRounded(TRect R, double Rx, double Ry) {
  TSpanBuilder spans;
  const double height = R.Bottom - R.Top;
  for (int y = R.Top; y < R.Bottom; ++y) {
    // Measured at the row's centre, relative to the top. dy is how far that centre lies beyond the
    // straight part of the side, and stays 0 between the corners.
    double yc = y + 0.5 - R.Top;
    double dy = 0;
    if (yc < Ry)
      dy = Ry - yc;
    else if (yc > height - Ry)
      dy = yc - (height - Ry);
    double inset = 0;
    if (dy > 0 && Ry > 0) {
      // For a 10 x 10 circle the radii are 5. The top row has dy 4.5 and t 0.9, so the inset is 5
      // - 5 * sqrt(0.19), about 2.82, rounded to 3: the span is [3, 7). The max keeps rounding
      // error from giving sqrt a negative argument.
      double t = dy / Ry;
      inset = Rx - Rx * std::sqrt(std::max(0.0, 1.0 - t * t));
    }
    int x1 = R.Left + static_cast<int>(std::lround(inset));
    int x2 = R.Right - static_cast<int>(std::lround(inset));
    spans.Add(y, x1, x2);
  }
  return spans.Make();
}

}  // namespace

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
  HRGN result = NewRegion();
  SetRect(*static_cast<pixman_region32_t*>(detail::PixmanRegionOf(result)), Normalized(Left, Top, Right, Bottom));
  return result;
}

HRGN CreateRectRgnIndirect(const TRect& R) { return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom); }

HRGN CreateRoundRectRgn(int Left, int Top, int Right, int Bottom, int EllipseWidth, int EllipseHeight) {
  TRect r = Normalized(Left, Top, Right, Bottom);
  // The ellipse sizes are full diameters, so they are halved into radii after being limited to the
  // rectangle. A width of 30 on a rectangle 10 wide gives a radius of 5. A zero in either size
  // gives square corners.
  double rx = std::min(std::abs(EllipseWidth), r.Right - r.Left) / 2.0;
  double ry = std::min(std::abs(EllipseHeight), r.Bottom - r.Top) / 2.0;
  return MakeRounded(r, rx, ry);
}

HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom) {
  TRect r = Normalized(Left, Top, Right, Bottom);
  return MakeRounded(r, (r.Right - r.Left) / 2.0, (r.Bottom - r.Top) / 2.0);
}

HRGN CreateEllipticRgnIndirect(const TRect& R) { return CreateEllipticRgn(R.Left, R.Top, R.Right, R.Bottom); }

HRGN CreatePolygonRgn(const TPoint* Points, int Count, int FillMode) {
  // Bad input yields an empty region rather than null, so the caller still gets a handle to
  // delete.
  if (!Points || Count < 3 || (FillMode != ALTERNATE && FillMode != WINDING)) return CreateRectRgn(0, 0, 0, 0);
  int minY = Points[0].Y, maxY = Points[0].Y;
  for (int i = 1; i < Count; ++i) {
    minY = std::min(minY, Points[i].Y);
    maxY = std::max(maxY, Points[i].Y);
  }
  TSpanBuilder spans;
  struct TCross {
    double X;
    int Dir;
  };
  std::vector<TCross> crossings;
  for (int y = minY; y < maxY; ++y) {
    const double yc = y + 0.5;
    crossings.clear();
    for (int i = 0; i < Count; ++i) {
      const TPoint& a = Points[i];
      // The modulo closes the polygon by joining the last point to the first.
      const TPoint& b = Points[(i + 1) % Count];
      // Horizontal edges cross no row centre and would divide by zero below. Vertices are whole
      // numbers and yc ends in .5, so a row never runs exactly through a vertex.
      if (a.Y == b.Y) continue;
      const bool down = b.Y > a.Y;
      const double y0 = down ? a.Y : b.Y, y1 = down ? b.Y : a.Y;
      if (yc < y0 || yc >= y1) continue;
      const double x = a.X + (yc - a.Y) * double(b.X - a.X) / double(b.Y - a.Y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const TCross& l, const TCross& r) { return l.X < r.X; });
    int winding = 0;
    // ALTERNATE fills every other gap between sorted crossings, WINDING those where the running
    // sum is not zero. Directions +1, +1, -1, -1 sum to 1, 2, 1, 0: WINDING fills all three gaps,
    // ALTERNATE the first and third.
    for (size_t i = 0; i + 1 < crossings.size() || (i < crossings.size() && FillMode == WINDING); ++i) {
      bool inside;
      if (FillMode == ALTERNATE) {
        inside = (i % 2) == 0;
      } else {
        winding += crossings[i].Dir;
        inside = winding != 0;
      }
      if (inside && i + 1 < crossings.size()) {
        // Pixel x is inside when its centre x + 0.5 lies in [xa, xb).
        int x1 = static_cast<int>(std::ceil(crossings[i].X - 0.5));
        int x2 = static_cast<int>(std::ceil(crossings[i + 1].X - 0.5));
        spans.Add(y, x1, x2);
      }
    }
  }
  return spans.Make();
}

HRGN ExtCreateRegion(const XFORM* Transform, DWORD Count, const RGNDATA* Data) {
  if (!Data || Count < sizeof(RGNDATAHEADER)) return nullptr;
  if (Data->rdh.iType != RDH_RECTANGLES || Data->rdh.dwSize < sizeof(RGNDATAHEADER)) return nullptr;
  double dx = 0, dy = 0;
  if (Transform) {
    // Compared exactly, so any scaling or rotation is refused, however slight.
    if (Transform->eM11 != 1 || Transform->eM12 != 0 || Transform->eM21 != 0 || Transform->eM22 != 1) return nullptr;
    dx = Transform->eDx;
    dy = Transform->eDy;
  }
  // Never read past the caller's buffer, whatever nCount claims.
  const size_t available = (Count - Data->rdh.dwSize) / sizeof(TRect);
  const size_t n = std::min<size_t>(Data->rdh.nCount, available);
  const auto* base = reinterpret_cast<const unsigned char*>(Data) + Data->rdh.dwSize;
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    TRect r;
    std::memcpy(&r, base + i * sizeof(TRect), sizeof(TRect));
    r = Normalized(r.Left, r.Top, r.Right, r.Bottom);
    if (r.Right > r.Left && r.Bottom > r.Top)
      boxes.push_back({r.Left + int(dx), r.Top + int(dy), r.Right + int(dx), r.Bottom + int(dy)});
  }
  HRGN result = NewRegion();
  auto* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(result));
  pixman_region32_fini(region);
  if (!pixman_region32_init_rects(region, boxes.data(), static_cast<int>(boxes.size()))) pixman_region32_init(region);
  return result;
}

int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
  auto* dest = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Dest));
  auto* a = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Src1));
  auto* b = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Src2));
  // Dest must be an existing region, as its contents are replaced in place. An unknown mode also
  // returns ERROR and leaves it unchanged.
  if (!dest || !a) return ERROR;
  if (Mode != RGN_COPY && !b) return ERROR;
  bool ok = true;
  switch (Mode) {
    case RGN_COPY:
      ok = pixman_region32_copy(dest, a);
      break;
    case RGN_AND:
      ok = pixman_region32_intersect(dest, a, b);
      break;
    case RGN_OR:
      ok = pixman_region32_union(dest, a, b);
      break;
    case RGN_DIFF:
      ok = pixman_region32_subtract(dest, a, b);
      break;
    case RGN_XOR: {
      // Both differences go to temporaries because dest may be one of the sources; writing to it
      // early would spoil the second subtraction.
      pixman_region32_t ab, ba;
      pixman_region32_init(&ab);
      pixman_region32_init(&ba);
      ok = pixman_region32_subtract(&ab, a, b) && pixman_region32_subtract(&ba, b, a) &&
           pixman_region32_union(dest, &ab, &ba);
      pixman_region32_fini(&ab);
      pixman_region32_fini(&ba);
      break;
    }
    default:
      return ERROR;
  }
  return ok ? detail::RegionType(dest) : ERROR;
}

BOOL SetRectRgn(HRGN Rgn, int Left, int Top, int Right, int Bottom) {
  auto* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Rgn));
  if (!region) return 0;
  SetRect(*region, Normalized(Left, Top, Right, Bottom));
  return 1;
}

int OffsetRgn(HRGN Rgn, int DX, int DY) {
  auto* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Rgn));
  if (!region) return ERROR;
  pixman_region32_translate(region, DX, DY);
  return detail::RegionType(region);
}

// Right and bottom edges are exclusive: a region made from (0, 0, 10, 10) contains (9, 9) but not
// (10, 10).
BOOL PtInRegion(HRGN Rgn, int X, int Y) {
  auto* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Rgn));
  return region && pixman_region32_contains_point(region, X, Y, nullptr) ? 1 : 0;
}

BOOL RectInRegion(HRGN Rgn, const TRect* R) {
  auto* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Rgn));
  if (!region || !R) return 0;
  TRect r = Normalized(R->Left, R->Top, R->Right, R->Bottom);
  if (r.Right <= r.Left || r.Bottom <= r.Top) return 0;
  pixman_box32_t box{r.Left, r.Top, r.Right, r.Bottom};
  // Partial overlap is enough; only a rectangle wholly outside gives 0.
  return pixman_region32_contains_rectangle(region, &box) != PIXMAN_REGION_OUT ? 1 : 0;
}

int GetRgnBox(HRGN Rgn, TRect* R) {
  auto* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Rgn));
  if (!region || !R) return ERROR;
  if (!pixman_region32_not_empty(region)) {
    *R = TRect();
    return NULLREGION;
  }
  const pixman_box32_t* e = pixman_region32_extents(region);
  *R = TRect(e->x1, e->y1, e->x2, e->y2);
  return detail::RegionType(region);
}

BOOL EqualRgn(HRGN A, HRGN B) {
  auto* a = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(A));
  auto* b = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(B));
  // ERROR is 0, so an invalid handle reads the same as unequal regions.
  if (!a || !b) return ERROR;
  return pixman_region32_equal(a, b) ? 1 : 0;
}

DWORD GetRegionData(HRGN Rgn, DWORD Count, RGNDATA* Data) {
  auto* region = static_cast<pixman_region32_t*>(detail::PixmanRegionOf(Rgn));
  if (!region) return 0;
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(region, &n);
  // An empty region still needs its 32-byte header; one of two rectangles needs 64 bytes.
  const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + n * sizeof(TRect));
  if (!Data) return needed;
  if (Count < needed) return 0;
  Data->rdh.dwSize = sizeof(RGNDATAHEADER);
  Data->rdh.iType = RDH_RECTANGLES;
  Data->rdh.nCount = static_cast<DWORD>(n);
  Data->rdh.nRgnSize = static_cast<DWORD>(n * sizeof(TRect));
  GetRgnBox(Rgn, &Data->rdh.rcBound);
  auto* out = reinterpret_cast<unsigned char*>(Data) + sizeof(RGNDATAHEADER);
  for (int i = 0; i < n; ++i) {
    TRect r(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
    // Copied as bytes because the target is a char buffer; ExtCreateRegion reads the rectangles
    // back the same way.
    std::memcpy(out + i * sizeof(TRect), &r, sizeof(TRect));
  }
  return Count;
}
