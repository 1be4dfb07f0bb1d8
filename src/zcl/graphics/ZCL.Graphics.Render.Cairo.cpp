/*
 * Draws 2D primitives, images and text with cairo onto a device context, with GDI calls for
 * clipping and text. BeginPaint takes the lock, stores the context in FDC and resets the stage
 * settings; EndPaint clears or restores them and gives the lock back. In between, a cairo drawing
 * step opens a cairo context with Begin, builds a path, hands it to Stroke or Fill and closes with
 * End. World matrix, origin, smoothing and pixel size are members that these steps read. Solid
 * brushes, pens and fonts come from one process-wide cache that owns them, so callers never free
 * what they get from it.
 */
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <functional>

#include "os/OS.Fonts.h"
#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "os/OS.Text.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"

// ---- drawing-resource caches ------------------------------------------------------------------

namespace {
// A pen: width and dash pattern (in multiples of the width).
struct TCairoPen {
  double Width;
  // GetPen has already multiplied the pattern by Width, so these are final lengths: a dash style
  // at Width 2 holds 6 on, 2 off. Empty means a solid line.
  std::vector<double> Dashes;
};

// The font cache's key: a font description, the same key when the descriptions are equal.
struct TFontKey {
  TZCLFontData Data;
  friend bool operator==(const TFontKey& A, const TFontKey& B) { return A.Data == B.Data; }
  // An order for the generic comparer; the cache only tests for equality.
  friend std::strong_ordering operator<=>(const TFontKey& A, const TFontKey& B) {
    if (A.Data == B.Data) return std::strong_ordering::equal;
    return A.Data.Hash() < B.Data.Hash() || (A.Data.Hash() == B.Data.Hash() && A.Data.Name < B.Data.Name)
               ? std::strong_ordering::less
               : std::strong_ordering::greater;
  }
};
}  // namespace

template <>
struct std::hash<TFontKey> {
  // Equal descriptions have to give equal hashes, or a cached font would not be found again.
  // Hashing the same Data that operator== compares keeps the two in step.
  size_t operator()(const TFontKey& Key) const noexcept { return Key.Data.Hash(); }
};

namespace {
class TResourcesCache : public TObject {
  ZCL_CLASS(TResourcesCache, TObject)
 public:
  // The caches hold raw pointers and handles, so each needs a handler that frees an entry in the
  // way its kind was created: a cairo reference, a C++ object, a GDI handle.
  TResourcesCache() {
    Brushes.OnRemove = {this, &TResourcesCache::BrushRemoved};
    Pens.OnRemove = {this, &TResourcesCache::PenRemoved};
    Fonts.OnRemove = {this, &TResourcesCache::FontRemoved};
  }
  // Drops only the cache's reference. A cairo context that has the pattern as its source holds its
  // own, so the pattern lives until that context lets go.
  void BrushRemoved(TObject*, void* const& Pattern) { cairo_pattern_destroy(static_cast<cairo_pattern_t*>(Pattern)); }
  void PenRemoved(TObject*, TCairoPen* const& Pen) { delete Pen; }
  void FontRemoved(TObject*, void* const& Font) { DeleteObject(static_cast<HFONT>(Font)); }
  TZCLValueCacheManager<TAlphaColor, void*> Brushes{256};  // cairo patterns
  TZCLValueCacheManager<UInt64, TCairoPen*> Pens{64};
  TZCLValueCacheManager<TFontKey, void*> Fonts{16};  // device fonts
};

TResourcesCache* GCache = nullptr;

// Created at first use, and again after FlushCaches has deleted it, so no start-up call is needed.
TResourcesCache& Cache() {
  if (GCache == nullptr) GCache = new TResourcesCache();
  return *GCache;
}

// The pattern belongs to the cache; callers must not destroy it. The colour is split as alpha,
// red, green, blue from the top byte down: 0x80FF0000 gives red 1.0, green 0, blue 0 and alpha
// 128/255, about 0.5.
cairo_pattern_t* GetSolidBrush(TAlphaColor Color) {
  void* cached = nullptr;
  if (Cache().Brushes.TryGetValue(Color, cached)) return static_cast<cairo_pattern_t*>(cached);
  cairo_pattern_t* pattern = cairo_pattern_create_rgba(((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0,
                                                       (Color & 0xFF) / 255.0, (Color >> 24) / 255.0);
  Cache().Brushes.Add(Color, pattern);
  return pattern;
}

// Returns a record owned by the cache. Stroke uses it at once and does not keep it, as a later
// lookup may push it out.
const TCairoPen* GetPen(TAlphaColor Color, float Width, TZCL2DRenderStrokeStyle Style) {
  UInt64 widthBits;
  std::memcpy(&widthBits, &Width, 4);
  // memcpy fills only four of the eight bytes, so the rest must be cleared before the value
  // becomes part of a key. Width 1.0 has the bits 0x3F800000, which makes the key 0x3F80000000
  // with the style in the low byte.
  widthBits &= 0xFFFFFFFFu;
  // Colour is applied separately; the key holds what the pen record depends on.
  const UInt64 key = (widthBits << 8) | Style;
  (void)Color;
  TCairoPen* pen = nullptr;
  if (Cache().Pens.TryGetValue(key, pen)) return pen;
  pen = new TCairoPen{Width, {}};
  switch (Style) {
    case ssDash:
      pen->Dashes = {3, 1};
      break;
    case ssDot:
      pen->Dashes = {1, 1};
      break;
    case ssDashDot:
      pen->Dashes = {3, 1, 1, 1};
      break;
    case ssDashDotDot:
      pen->Dashes = {3, 1, 1, 1, 1, 1};
      break;
    default:
      break;
  }
  // cairo takes dash lengths in user units, not in line widths. For ssDashDot at Width 2 the
  // pattern {3, 1, 1, 1} becomes {6, 2, 2, 2}.
  for (double& d : pen->Dashes) d *= Width;
  Cache().Pens.Add(key, pen);
  return pen;
}

// The device font of a description: the height as given (the target DPI only tells descriptions
// apart), the face name cut to what a LOGFONT holds.
HFONT CreateFontFromData(const TZCLFontData& Data) {
  LOGFONTW lf{};
  lf.lfHeight = Data.Height;
  lf.lfEscapement = Data.Orientation;
  lf.lfOrientation = Data.Orientation;
  // Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 5 gives a bold,
  // underlined font.
  lf.lfWeight = (Data.Style & 1) != 0 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (Data.Style & 2) != 0;
  lf.lfUnderline = (Data.Style & 4) != 0;
  lf.lfStrikeOut = (Data.Style & 8) != 0;
  lf.lfCharSet = Data.Charset;
  // Turned text asks for TrueType faces only, since raster fonts cannot be rotated to any angle.
  lf.lfOutPrecision = Data.Orientation != 0 ? OUT_TT_ONLY_PRECIS : 0;
  lf.lfQuality = Data.Quality;
  const auto pitch = static_cast<TFontPitch>(Data.Pitch);
  lf.lfPitchAndFamily = pitch == TFontPitch::fpVariable ? VARIABLE_PITCH
                        : pitch == TFontPitch::fpFixed  ? FIXED_PITCH
                                                        : DEFAULT_PITCH;
  // LF_FACESIZE counts the closing zero, so at most 31 characters of the name are copied and the
  // zero goes right after them.
  const size_t n = std::min<size_t>(Data.Name.size(), LF_FACESIZE - 1);
  std::copy_n(Data.Name.data(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  return CreateFontIndirectW(&lf);
}

// The cached device font for Font's description; it belongs to the cache.
HFONT GetFont(TFont* Font) {
  const TFontKey key{TZCLFontData::FromFont(Font)};
  void* cached = nullptr;
  if (Cache().Fonts.TryGetValue(key, cached)) return static_cast<HFONT>(cached);
  HFONT font = CreateFontFromData(key.Data);
  // When no font could be made, the handle of Font itself is used. It is not put into the cache,
  // because the cache would later delete a handle that Font owns.
  if (font == nullptr) return Font->GetHandle();
  Cache().Fonts.Add(key, font);
  return font;
}

bool ValidColor(TAlphaColor Color) { return TAlphaColorHelper::IsValid(Color); }
}  // namespace

void TZCLCairoRender::FinalizeCaches() { FlushCaches(); }

// Patterns, pens and fonts obtained earlier must not be used after this call. The pointer is
// cleared so that the next lookup builds a fresh cache.
void TZCLCairoRender::FlushCaches() {
  delete GCache;
  GCache = nullptr;
}

Integer TZCLCairoRender::CachedResourceCount() {
  return GCache == nullptr ? 0 : GCache->Brushes.GetCount() + GCache->Pens.GetCount() + GCache->Fonts.GetCount();
}

// ---- images and paths -------------------------------------------------------------------------

TZCLCairoRenderImage::~TZCLCairoRenderImage() {
  // Releases the surface but not its pixels: a surface made with
  // cairo_image_surface_create_for_data only borrows them, so they have to stay valid as long as
  // the surface does.
  if (Surface != nullptr) cairo_surface_destroy(Surface);
}

// Angles are in degrees and the sweep is relative to the start; Apply turns them into radians.
// After an arc the figure counts as open, so a following AddLine is joined to it.
void TZCLCairoRenderPath::AddArc(float CX, float CY, float RX, float RY, float StartAngle, float SweepAngle) {
  FItems.push_back({opArc, CX, CY, RX, RY, StartAngle, SweepAngle});
  FNewFigure = false;
}

// The first line of a figure moves to its start point; later ones draw a line there, which joins
// the segments. Lines (0,0)-(10,0) and (10,5)-(0,5) in one figure thus get a connecting edge from
// (10,0) to (10,5).
void TZCLCairoRenderPath::AddLine(float X1, float Y1, float X2, float Y2) {
  FItems.push_back({FNewFigure ? opMove : opLine, X1, Y1, 0, 0, 0, 0});
  FItems.push_back({opLine, X2, Y2, 0, 0, 0, 0});
  FNewFigure = false;
}

void TZCLCairoRenderPath::FigureClose() {
  FItems.push_back({opClose, 0, 0, 0, 0, 0, 0});
  FNewFigure = true;
}

void TZCLCairoRenderPath::FigureStart() { FNewFigure = true; }

// Replays the recorded items into the context's current path without stroking or filling, so one
// path object can serve any number of DrawPath and FillPath calls. Coordinates are in the user
// space that Begin has set up.
void TZCLCairoRenderPath::Apply(cairo_t* Cairo) const {
  constexpr double kRad = M_PI / 180.0;
  for (const TItem& item : FItems) {
    switch (item.Op) {
      case opMove:
        cairo_move_to(Cairo, item.A, item.B);
        break;
      case opLine:
        cairo_line_to(Cairo, item.A, item.B);
        break;
      case opClose:
        cairo_close_path(Cairo);
        break;
      case opArc: {
        // A zero radius would make the scale below singular and put the cairo context into an
        // error state, after which nothing more is drawn. Such arcs, and those with negative
        // radii, are left out.
        if (item.C <= 0 || item.D <= 0) break;
        // The ellipse is a unit circle under a translated and scaled matrix. cairo_restore brings
        // the matrix back but keeps the path, so the pen used later is not stretched with it.
        cairo_save(Cairo);
        cairo_translate(Cairo, item.A, item.B);
        cairo_scale(Cairo, item.C, item.D);
        const double start = item.E * kRad, end = (item.E + item.F) * kRad;
        // The direction follows the sign of the sweep. From 90 with sweep -90 the arc runs back to
        // 0; plain cairo_arc would raise the end angle by a full turn and draw the other 270
        // degrees.
        if (item.F >= 0)
          cairo_arc(Cairo, 0, 0, 1, start, end);
        else
          cairo_arc_negative(Cairo, 0, 0, 1, start, end);
        cairo_restore(Cairo);
        break;
      }
    }
  }
}

// ---- TZCLCairoRender --------------------------------------------------------------------------

TZCLCairoRender::~TZCLCairoRender() = default;

// The lock is held for the paint stage: another thread waits for its end instead of failing.
void TZCLCairoRender::BeginPaint(HDC DC, const TRect&, const TRect&) {
  if (DC == nullptr) throw EInvalidArgument(u"TZCLCairoRender.BeginPaint(0)");
  GetLock()->Enter();
  // The lock keeps other threads out, so a set FDC here means that the stage was begun twice
  // without an EndPaint. Leave undoes just this call's Enter; the running stage keeps its own.
  if (FDC != nullptr) {
    GetLock()->Leave();
    throw EInvalidGraphicOperation(u"Render is already in paint stage");
  }
  FDC = DC;
  // Nothing a drawing step left set (also one that raised) carries into this stage.
  SetStageSettings({});
}

// Collects the settings that belong to one paint stage. FDC and FOrigin are not among them;
// TZCLCairoPaintCanvas stores those two itself when it nests stages.
TZCLCairoRender::TStageSettings TZCLCairoRender::GetStageSettings() const {
  TStageSettings settings;
  std::memcpy(settings.Matrix, FMatrix, sizeof FMatrix);
  settings.PixelSize = FPixelSize;
  settings.Smoothing = FSmoothing;
  settings.ImageSmoothing = FImageSmoothing;
  settings.PixelOffset = FPixelOffset;
  return settings;
}

void TZCLCairoRender::SetStageSettings(const TStageSettings& Settings) {
  std::memcpy(FMatrix, Settings.Matrix, sizeof FMatrix);
  FPixelSize = Settings.PixelSize;
  FSmoothing = Settings.Smoothing;
  FImageSmoothing = Settings.ImageSmoothing;
  FPixelOffset = Settings.PixelOffset;
}

void TZCLCairoRender::EndPaint() {
  // Without a running stage the lock is not held by this render, so leaving it would be wrong. FDC
  // is cleared before the lock is released, so a thread that was waiting in BeginPaint finds it
  // null.
  if (FDC == nullptr) return;
  FDC = nullptr;
  GetLock()->Leave();
}

// Opens a cairo context for one drawing step, or returns null outside a paint stage, in which case
// callers draw nothing. Each context that is not null must go back through End.
cairo_t* TZCLCairoRender::Begin(TContextKind Kind) {
  if (FDC == nullptr) return nullptr;
  cairo_t* cr = detail::BeginCairo(FDC);
  if (cr == nullptr) return nullptr;
  cairo_matrix_t m;
  cairo_matrix_init(&m, FMatrix[0], FMatrix[1], FMatrix[2], FMatrix[3], FMatrix[4], FMatrix[5]);
  cairo_transform(cr, &m);
  // cairo applies the transform added last to the points first, so the origin is subtracted before
  // FMatrix acts. With origin 10 and a scale of 2, x = 12 becomes 2 and then 4.
  cairo_translate(cr, -FOrigin.X, -FOrigin.Y);
  // A line one unit wide on a whole coordinate would straddle two pixels. Moved by half a unit, a
  // line at x = 2 covers 2.0 to 3.0, exactly one column. Fills and images keep their edges on
  // whole coordinates, and offset mode 1 turns the shift off.
  if (Kind == ckStroke && FPixelOffset != 1) cairo_translate(cr, 0.5, 0.5);
  cairo_set_antialias(cr, FSmoothing == 2 ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
  return cr;
}

void TZCLCairoRender::End(cairo_t* Cairo) {
  if (Cairo != nullptr) detail::EndCairo(FDC, Cairo);
}

// Strokes the current path, which cairo_stroke also clears. The width and dashes are in user
// space, so the world transform scales them too.
void TZCLCairoRender::Stroke(cairo_t* Cairo, TAlphaColor Color, float Width, TZCL2DRenderStrokeStyle Style) {
  const TCairoPen* pen = GetPen(Color, Width, Style);
  cairo_set_source(Cairo, GetSolidBrush(Color));
  cairo_set_line_width(Cairo, pen->Width);
  cairo_set_dash(Cairo, pen->Dashes.data(), static_cast<int>(pen->Dashes.size()), 0);
  cairo_stroke(Cairo);
}

void TZCLCairoRender::Fill(cairo_t* Cairo, TAlphaColor Color) {
  cairo_set_source(Cairo, GetSolidBrush(Color));
  cairo_fill(Cairo);
}

void TZCLCairoRender::PolygonPath(cairo_t* Cairo, const TPoint* Points, Integer Count, bool Close) {
  for (Integer i = 0; i < Count; ++i) {
    if (i == 0)
      cairo_move_to(Cairo, Points[i].X, Points[i].Y);
    else
      cairo_line_to(Cairo, Points[i].X, Points[i].Y);
  }
  if (Close) cairo_close_path(Cairo);
}

// Maps a rectangle from drawing coordinates to those the GDI clip calls take, the same way Begin
// does for cairo: first the origin, then FMatrix. The plain shift is returned for an identity
// matrix. Under a rotation the result is the enclosing box, thus larger than the true shape.
TRect TZCLCairoRender::ToDevice(const TRect& R) const {
  TRect r = R;
  r.Offset(-FOrigin.X, -FOrigin.Y);
  if (FMatrix[0] == 1 && FMatrix[1] == 0 && FMatrix[2] == 0 && FMatrix[3] == 1 && FMatrix[4] == 0 && FMatrix[5] == 0)
    return r;
  // The box around the transformed corners, out to whole pixels.
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  for (const TPoint& p : {r.TopLeft(), TPoint(r.Right, r.Top), TPoint(r.Left, r.Bottom), r.BottomRight()}) {
    const double x = FMatrix[0] * p.X + FMatrix[2] * p.Y + FMatrix[4];
    const double y = FMatrix[1] * p.X + FMatrix[3] * p.Y + FMatrix[5];
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  // The limit keeps the conversion to Integer in range when a matrix produces huge values.
  auto whole = [](double V) { return Integer(std::clamp(V, -1e9, 1e9)); };
  return TRect(whole(std::floor(left)), whole(std::floor(top)), whole(std::ceil(right)), whole(std::ceil(bottom)));
}

bool TZCLCairoRender::IsVisible(const TRect& R) {
  if (FDC == nullptr || R.IsEmpty()) return false;
  const TRect r = ToDevice(R);
  return RectVisible(FDC, &r) != 0;
}

// False means that nothing of R is visible; the clip is then unchanged and Saved is null, which
// RestoreClip accepts. After true, Saved must be handed to RestoreClip once, as it owns both the
// box and the region in it.
bool TZCLCairoRender::IntersectClip(const TRect& R, void*& Saved) {
  Saved = nullptr;
  if (!IsVisible(R)) return false;
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when a clip region is set. Otherwise the empty region is dropped and
  // null is saved, which later makes SelectClipRgn remove the clip altogether.
  if (GetClipRgn(FDC, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  const TRect r = ToDevice(R);
  IntersectClipRect(FDC, r.Left, r.Top, r.Right, r.Bottom);
  // A box that marks "no clip before" apart from "nothing saved".
  Saved = new HRGN(saved);
  return true;
}

void TZCLCairoRender::RestoreClip(void* Saved) {
  auto* saved = static_cast<HRGN*>(Saved);
  if (saved == nullptr) return;
  if (FDC != nullptr) SelectClipRgn(FDC, *saved);
  // SelectClipRgn works on a copy of the region, so the saved one is still ours to delete.
  if (*saved != nullptr) DeleteObject(*saved);
  delete saved;
}

void TZCLCairoRender::DrawCurve(TAlphaColor Color, const TPoint* Points, Integer HighIndex, float Tension,
                                float Width) {
  // HighIndex is the index of the last point, not the number of points. A curve needs at least
  // two.
  const Integer count = HighIndex + 1;
  if (count < 2 || Width <= 0) return;
  cairo_t* cr = Begin(ckStroke);
  if (cr == nullptr) return;
  // Cardinal spline: Bezier control points at a third of the tangent scaled by the tension.
  cairo_move_to(cr, Points[0].X, Points[0].Y);
  for (Integer i = 0; i + 1 < count; ++i) {
    // The neighbours of a segment give its tangents; at both ends of the open curve the end point
    // stands in for the missing neighbour.
    const TPoint p0 = Points[i > 0 ? i - 1 : 0], p1 = Points[i], p2 = Points[i + 1],
                 p3 = Points[i + 2 < count ? i + 2 : count - 1];
    // With tension 0.5, t is 1/6. For points (0,0), (30,0), (60,30) the first segment gets the
    // control points (5,0) and (20,-5). Tension 0 puts the control points on the end points, which
    // gives straight lines.
    const double t = Tension / 3.0;
    cairo_curve_to(cr, p1.X + t * (p2.X - p0.X), p1.Y + t * (p2.Y - p0.Y), p2.X - t * (p3.X - p1.X),
                   p2.Y - t * (p3.Y - p1.Y), p2.X, p2.Y);
  }
  Stroke(cr, Color, Width, ssSolid);
  End(cr);
}

void TZCLCairoRender::FillCurve(TAlphaColor Color, const TPoint* Points, Integer HighIndex, float Tension) {
  const Integer count = HighIndex + 1;
  if (count < 2) return;
  cairo_t* cr = Begin(ckFill);
  if (cr == nullptr) return;
  // With the winding rule, parts where the outline overlaps itself in the same direction stay
  // filled; the even-odd rule of FillPolygon would leave them open.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_move_to(cr, Points[0].X, Points[0].Y);
  for (Integer i = 0; i < count; ++i) {
    // The curve is closed, so neighbours wrap around: with four points, index -1 gives 3 and index
    // 4 gives 0. The count is added because % keeps the sign of a negative index. The loop runs
    // once per point, and its last segment leads back to the first.
    auto at = [&](Integer k) { return Points[((k % count) + count) % count]; };
    const TPoint p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    const double t = Tension / 3.0;
    cairo_curve_to(cr, p1.X + t * (p2.X - p0.X), p1.Y + t * (p2.Y - p0.Y), p2.X - t * (p3.X - p1.X),
                   p2.Y - t * (p3.Y - p1.Y), p2.X, p2.Y);
  }
  cairo_close_path(cr);
  Fill(cr, Color);
  End(cr);
}

void TZCLCairoRender::DrawEllipse(float X1, float Y1, float X2, float Y2, TAlphaColor Color, float Width,
                                  TZCL2DRenderStrokeStyle Style) {
  if (!ValidColor(Color) || Width <= 0 || X2 <= X1 || Y2 <= Y1) return;
  cairo_t* cr = Begin(ckStroke);
  if (cr == nullptr) return;
  // Only the path is built under the scaled matrix. Without the restore before Stroke, the pen
  // would be scaled too and the outline would be uneven in width.
  cairo_save(cr);
  cairo_translate(cr, (X1 + X2) / 2.0, (Y1 + Y2) / 2.0);
  cairo_scale(cr, (X2 - X1) / 2.0, (Y2 - Y1) / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  Stroke(cr, Color, Width, Style);
  End(cr);
}

void TZCLCairoRender::FillEllipse(float X1, float Y1, float X2, float Y2, TAlphaColor Color) {
  if (!ValidColor(Color) || X2 <= X1 || Y2 <= Y1) return;
  cairo_t* cr = Begin(ckFill);
  if (cr == nullptr) return;
  // No save and restore is needed here: a fill has no pen to distort, and the context ends with
  // this call.
  cairo_translate(cr, (X1 + X2) / 2.0, (Y1 + Y2) / 2.0);
  cairo_scale(cr, (X2 - X1) / 2.0, (Y2 - Y1) / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  Fill(cr, Color);
  End(cr);
}

void TZCLCairoRender::DrawLine(float X1, float Y1, float X2, float Y2, TAlphaColor Color, float Width,
                               TZCL2DRenderStrokeStyle Style) {
  if (!ValidColor(Color) || Width <= 0) return;
  cairo_t* cr = Begin(ckStroke);
  if (cr == nullptr) return;
  cairo_move_to(cr, X1, Y1);
  cairo_line_to(cr, X2, Y2);
  Stroke(cr, Color, Width, Style);
  End(cr);
}

void TZCLCairoRender::DrawLines(const TPoint* Points, Integer Count, TAlphaColor Color, float Width,
                                TZCL2DRenderStrokeStyle Style) {
  if (!ValidColor(Color) || Width <= 0 || Count <= 0) return;
  cairo_t* cr = Begin(ckStroke);
  if (cr == nullptr) return;
  PolygonPath(cr, Points, Count, false);
  Stroke(cr, Color, Width, Style);
  End(cr);
}

// Returns null for missing bits or an empty size. Usage decides who keeps the pixels: suCopy takes
// a private copy, suOwn takes over the buffer, and otherwise the image only refers to Bits, which
// must then outlive it.
TZCL2DRenderImage* TZCLCairoRender::CreateImage(const TZCLPixel32* Bits, Integer Width, Integer Height,
                                                TZCL2DRenderAlphaFormat Format, TZCL2DRenderSourceUsage Usage) {
  if (Bits == nullptr || Width <= 0 || Height <= 0) return nullptr;
  auto* image = new TZCLCairoRenderImage(this);
  image->Width = Width;
  image->Height = Height;
  // The product is formed in size_t so that a large picture does not overflow Integer.
  const size_t count = size_t(Width) * Height;
  TZCLPixel32* pixels = const_cast<TZCLPixel32*>(Bits);
  // cairo wants premultiplied pixels: straight ones are converted in a private copy.
  if (Usage == suCopy || Format == afDefined2D) {
    auto* copy = new TZCLPixel32[count];
    std::memcpy(copy, Bits, count * 4);
    if (Format == afDefined2D) TZCLColors::Premultiply(copy, count);
    // The owned original is no longer needed once it has been copied. It is released with
    // delete[], so a buffer passed with suOwn must come from new[].
    if (Usage == suOwn) delete[] pixels;
    pixels = copy;
    image->OwnedBits = copy;
  } else if (Usage == suOwn) {
    image->OwnedBits = pixels;
  }
  // RGB24 makes cairo disregard the top byte of each pixel, which is what ignored alpha means.
  // Both formats take four bytes a pixel, so a row of 100 pixels has a stride of 400 bytes.
  image->Surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                       Format == afIgnored2D ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                       Width, Height, Width * 4);
  return image;
}

void TZCLCairoRender::PaintImage(TZCL2DRenderImage* Image, const TRect& Dest, const TRect& Source, Byte Alpha,
                                 TAlphaColor Tint) {
  auto* image = dynamic_cast<TZCLCairoRenderImage*>(Image);
  // The image must be of this render's own kind and valid for it; others are passed over without
  // an error.
  if (image == nullptr || !TZCL2DRenderResource::IsValidFor(image, this)) return;
  if (Dest.IsEmpty() || Source.IsEmpty() || !IsVisible(Dest)) return;
  cairo_t* cr = Begin(ckImage);
  if (cr == nullptr) return;
  // The pixels may have been changed through their pointer, outside cairo; this tells cairo to
  // drop what it may have kept of them.
  cairo_surface_mark_dirty(image->Surface);
  // cairo_paint and cairo_mask cover the whole clip area, so the clip is what keeps the picture
  // inside Dest.
  cairo_rectangle(cr, Dest.Left, Dest.Top, Dest.Width(), Dest.Height());
  cairo_clip(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image->Surface);
  cairo_matrix_t m;
  // A pattern matrix leads from the drawing to the picture, so it maps Dest back to Source. For
  // Source 10..20 drawn into Dest 100..120, x = 110 becomes 10, is scaled by 0.5 to 5 and moved by
  // 10 to 15, the middle of Source.
  cairo_matrix_init_translate(&m, Source.Left, Source.Top);
  cairo_matrix_scale(&m, double(Source.Width()) / Dest.Width(), double(Source.Height()) / Dest.Height());
  cairo_matrix_translate(&m, -Dest.Left, -Dest.Top);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, FImageSmoothing == 2           ? CAIRO_FILTER_GOOD
                                    : RectEqualSizes(Dest, Source) ? CAIRO_FILTER_NEAREST
                                                                   : CAIRO_FILTER_BILINEAR);
  // Samples beyond the edge of the picture repeat the edge pixels; otherwise a stretched picture
  // would fade to transparent along its border.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // The picture serves only as a mask here, so its own colours do not show. The alpha byte of Tint
  // is not used either; Alpha takes its place.
  if (TAlphaColorHelper::IsValid(Tint)) {
    // Every pixel in the tint colour, keeping its alpha scaled by the attributes' alpha.
    cairo_set_source_rgba(cr, ((Tint >> 16) & 0xFF) / 255.0, ((Tint >> 8) & 0xFF) / 255.0, (Tint & 0xFF) / 255.0,
                          Alpha / 255.0);
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    if (Alpha == 255)
      cairo_paint(cr);
    else
      cairo_paint_with_alpha(cr, Alpha / 255.0);
  }
  cairo_pattern_destroy(pattern);
  End(cr);
}

void TZCLCairoRender::DrawImage(TZCL2DRenderImage* Image, const TRect& Dest, const TRect& Source, Byte Alpha) {
  PaintImage(Image, Dest, Source, Alpha, claNone);
}

void TZCLCairoRender::DrawImageWithAttributes(TZCL2DRenderImage* Image, const TRect& Dest, const TRect& Source,
                                              TZCL2DRenderImageAttributes* Attributes) {
  // Attributes that are not valid for this render are ignored and the picture is drawn opaque and
  // untinted.
  if (TZCL2DRenderResource::IsValidFor(Attributes, this))
    PaintImage(Image, Dest, Source, Attributes->GetAlpha(), Attributes->GetTintColor());
  else
    PaintImage(Image, Dest, Source, 255, claNone);
}

void TZCLCairoRender::DrawRectangle(float X1, float Y1, float X2, float Y2, TAlphaColor Color, float Width,
                                    TZCL2DRenderStrokeStyle Style) {
  // Right and bottom are exclusive, so the outline is pulled in by one device pixel. For
  // (0,0)-(10,10) at scale 1 the lines run from 0 to 9, and with the half-unit shift of Begin they
  // cover pixels 0 to 9. The size check comes afterwards, on the reduced rectangle.
  X2 -= FPixelSize;
  Y2 -= FPixelSize;
  if (!ValidColor(Color) || Width <= 0 || X2 <= X1 || Y2 <= Y1) return;
  cairo_t* cr = Begin(ckStroke);
  if (cr == nullptr) return;
  cairo_rectangle(cr, X1, Y1, X2 - X1, Y2 - Y1);
  Stroke(cr, Color, Width, Style);
  End(cr);
}

void TZCLCairoRender::FillRectangleByCheckerboard(const TRect& R, TAlphaColor Color1, TAlphaColor Color2,
                                                  Integer CellSize) {
  if (R.IsEmpty() || CellSize <= 0) return;
  cairo_t* cr = Begin(ckFill);
  if (cr == nullptr) return;
  // The tile holds two by two cells: Color2 at top left and bottom right, Color1 in the other two.
  // Repeated, it makes the whole board with a single fill.
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * CellSize, 2 * CellSize);
  cairo_t* tc = cairo_create(tile);
  cairo_set_source(tc, GetSolidBrush(Color2));
  cairo_rectangle(tc, 0, 0, CellSize, CellSize);
  cairo_rectangle(tc, CellSize, CellSize, CellSize, CellSize);
  cairo_fill(tc);
  cairo_set_source(tc, GetSolidBrush(Color1));
  cairo_rectangle(tc, CellSize, 0, CellSize, CellSize);
  cairo_rectangle(tc, 0, CellSize, CellSize, CellSize);
  cairo_fill(tc);
  cairo_destroy(tc);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  // The tiles are counted from the user-space origin, not from the corner of R, so neighbouring
  // rectangles continue one board. With CellSize 8 the tile is 16 wide, and x = 20 falls at 4
  // within it.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, R.Left, R.Top, R.Width(), R.Height());
  cairo_fill(cr);
  // The pattern holds a reference to the tile and the context one to the pattern, so both of ours
  // can be dropped before End.
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(tile);
  End(cr);
}

void TZCLCairoRender::FillRectangle(float X1, float Y1, float X2, float Y2, TAlphaColor Color) {
  if (!ValidColor(Color) || X2 <= X1 || Y2 <= Y1) return;
  // An opaque rectangle on whole pixels, moved by whole pixels, covers its pixels fully with
  // the colour itself: filled directly, without a cairo context and its conversions.
  const double x1 = X1 + FMatrix[4], y1 = Y1 + FMatrix[5], x2 = X2 + FMatrix[4], y2 = Y2 + FMatrix[5];
  // The sums are tested, not the inputs: X1 = 1.5 with a matrix shift of 0.5 lands on 2 and
  // qualifies. Any scaling or rotation takes the cairo route. The limit of 1e9 keeps the
  // conversions to Integer in range.
  if ((Color >> 24) == 0xFF && FDC != nullptr && FMatrix[0] == 1 && FMatrix[1] == 0 && FMatrix[2] == 0 &&
      FMatrix[3] == 1 && x1 == std::floor(x1) && y1 == std::floor(y1) && x2 == std::floor(x2) && y2 == std::floor(y2) &&
      std::fabs(x1) < 1e9 && std::fabs(y1) < 1e9 && std::fabs(x2) < 1e9 && std::fabs(y2) < 1e9) {
    // The direct fill works in surface coordinates, so the offset from the context's logical
    // coordinates is added here; on the cairo route, Begin deals with the position.
    const TPoint off = detail::LogicalToSurfaceOffset(FDC);
    const TRect r(Integer(x1) - FOrigin.X + off.X, Integer(y1) - FOrigin.Y + off.Y, Integer(x2) - FOrigin.X + off.X,
                  Integer(y2) - FOrigin.Y + off.Y);
    detail::FillSurfaceRect(FDC, r, RGB(Byte(Color >> 16), Byte(Color >> 8), Byte(Color)));
    return;
  }
  cairo_t* cr = Begin(ckFill);
  if (cr == nullptr) return;
  cairo_rectangle(cr, X1, Y1, X2 - X1, Y2 - Y1);
  Fill(cr, Color);
  End(cr);
}

void TZCLCairoRender::FillRectangleByGradient(const TRect& R, TAlphaColor Color1, TAlphaColor Color2, bool Vertical) {
  // The colours run over the rectangle grown by a pixel on each side, so the first and last rows
  // (or columns) are already a step into the gradient.
  if (R.IsEmpty()) return;
  // For R from 0 to 10 the gradient runs from -1 to 11. The centre of the first row, 0.5, then
  // lies at 1.5/12 = 12.5 % and that of the last row at 87.5 %. Only R itself is filled.
  TRect grown = R;
  grown.Inflate(1, 1);
  cairo_t* cr = Begin(ckFill);
  if (cr == nullptr) return;
  cairo_pattern_t* pattern = Vertical ? cairo_pattern_create_linear(0, grown.Top, 0, grown.Bottom)
                                      : cairo_pattern_create_linear(grown.Left, 0, grown.Right, 0);
  auto stop = [pattern](double Offset, TAlphaColor C) {
    C = TAlphaColorHelper::ToARGB(C);
    cairo_pattern_add_color_stop_rgba(pattern, Offset, ((C >> 16) & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0,
                                      (C & 0xFF) / 255.0, (C >> 24) / 255.0);
  };
  stop(0, Color1);
  stop(1, Color2);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, R.Left, R.Top, R.Width(), R.Height());
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
  End(cr);
}

namespace {
// Left and top need no flag, being what DrawText does by default. DT_NOPREFIX makes an ampersand
// appear as written. Bottom and centre go with DT_SINGLELINE unless the text wraps, since a single
// line would rule out the breaks.
UINT TextFormat(TAlignment Horizontal, TVerticalAlignment Vertical, bool WordWrap) {
  UINT format = DT_NOPREFIX;
  if (Horizontal == taRightJustify) format |= DT_RIGHT;
  if (Horizontal == taCenter) format |= DT_CENTER;
  if (Vertical == taAlignBottom) format |= DT_BOTTOM | (WordWrap ? 0 : DT_SINGLELINE);
  if (Vertical == taVerticalCenter) format |= DT_VCENTER | (WordWrap ? 0 : DT_SINGLELINE);
  if (WordWrap) format |= DT_WORDBREAK;
  return format;
}
}  // namespace

// Works outside a paint stage as well, on a temporary context. On input the width of R is the
// limit for wrapping; on return R is the box of the text. DT_CALCRECT measures without drawing. A
// null Font measures with the font already selected in the context.
void TZCLCairoRender::MeasureText(const String& Text, TFont* Font, TRect& R, bool WordWrap) {
  HDC dc = FDC != nullptr ? FDC : CreateCompatibleDC(nullptr);
  HGDIOBJ old = Font != nullptr ? SelectObject(dc, ToGdiObject(GetFont(Font))) : nullptr;
  TRect r = R;
  ::DrawText(dc, Text, &r, DT_CALCRECT | DT_NOPREFIX | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
  if (old != nullptr) SelectObject(dc, old);
  if (dc != FDC) DeleteDC(dc);
  R = r;
}

void TZCLCairoRender::DrawText(const String& Text, const TRect& R, TAlphaColor Color, TFont* Font,
                               TAlignment Horizontal, TVerticalAlignment Vertical, bool WordWrap) {
  if (!ValidColor(Color) || R.IsEmpty() || Text.empty() || FDC == nullptr) return;
  TRect r = R;
  // Text goes straight to the device context and not through Begin, so the origin has to be taken
  // off here. FMatrix plays no part in this step.
  r.Offset(-FOrigin.X, -FOrigin.Y);
  if ((Color >> 24) != 0xFF) {
    DrawTextTranslucent(Text, r, Color, Font, TextFormat(Horizontal, Vertical, WordWrap));
    return;
  }
  HGDIOBJ old = Font != nullptr ? SelectObject(FDC, ToGdiObject(GetFont(Font))) : nullptr;
  const COLORREF oldColor = SetTextColor(FDC, TAlphaColorHelper::ToColor(Color));
  const int oldMode = SetBkMode(FDC, TRANSPARENT);
  ::DrawText(FDC, Text, &r, TextFormat(Horizontal, Vertical, WordWrap));
  // The context belongs to the caller of BeginPaint, so its background mode, text colour and font
  // are put back as they were.
  SetBkMode(FDC, oldMode);
  SetTextColor(FDC, oldColor);
  if (old != nullptr) SelectObject(FDC, old);
}

void TZCLCairoRender::DrawTextTranslucent(const String& Text, const TRect& R, TAlphaColor Color, TFont* Font,
                                          UINT Format) {
  // The device context draws opaque text only: white text on transparent black gives its
  // coverage in the alpha channel, which then masks the colour with its alpha. Only the visible
  // part of R is drawn, so a long text in a small clip costs a small mask.
  TRect area;
  const int clip = GetClipBox(FDC, &area);
  // An empty intersection ends the call before a bitmap is made, so the mask has at least one
  // pixel in each direction.
  if (clip == ERROR || clip == NULLREGION || !IntersectRect(area, area, R)) return;
  HDC dc = CreateCompatibleDC(FDC);
  HBITMAP mask = CreateCompatibleBitmap(FDC, area.Width(), area.Height());
  HBITMAP oldMask = SelectObject(dc, mask);
  HGDIOBJ oldFont = Font != nullptr ? SelectObject(dc, ToGdiObject(GetFont(Font))) : nullptr;
  SetTextColor(dc, 0xFFFFFF);
  SetBkMode(dc, TRANSPARENT);
  TRect r = R;
  // Shifts the text so that the visible part starts at the mask's corner. With R from 0 to 1000
  // and a clip from 300 to 400, the mask is 100 wide and the text starts at -300.
  r.Offset(-area.Left, -area.Top);
  ::DrawText(dc, Text, &r, Format);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  // The bitmap is taken out of the temporary context before that is deleted; the mask itself is
  // still needed below.
  SelectObject(dc, oldMask);
  DeleteDC(dc);
  TSurface* surface = GetBitmapSurface(mask);
  // A plain context without the matrix and origin of Begin: area comes from the clip box and the
  // shifted R, so it is already in the coordinates of FDC.
  cairo_t* cr = detail::BeginCairo(FDC);
  if (cr != nullptr && surface != nullptr) {
    // The coverage in the mask multiplies the alpha of the colour: alpha 0x80 at a half-covered
    // edge pixel gives about a quarter.
    cairo_set_source_rgba(cr, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0,
                          (Color >> 24) / 255.0);
    cairo_mask_surface(cr, surface->GetCairoSurface(), area.Left, area.Top);
  }
  if (cr != nullptr) detail::EndCairo(FDC, cr);
  // cairo reads the mask's surface while drawing, so the bitmap may go only after the context has
  // ended.
  DeleteObject(mask);
}

void TZCLCairoRender::DrawPath(TZCL2DRenderPath* Path, TAlphaColor Color, float Width, TZCL2DRenderStrokeStyle Style) {
  auto* path = dynamic_cast<TZCLCairoRenderPath*>(Path);
  if (path == nullptr || !ValidColor(Color) || Width <= 0) return;
  cairo_t* cr = Begin(ckStroke);
  if (cr == nullptr) return;
  path->Apply(cr);
  Stroke(cr, Color, Width, Style);
  End(cr);
}

void TZCLCairoRender::FillPath(TZCL2DRenderPath* Path, TAlphaColor Color) {
  auto* path = dynamic_cast<TZCLCairoRenderPath*>(Path);
  if (path == nullptr || !ValidColor(Color)) return;
  cairo_t* cr = Begin(ckFill);
  if (cr == nullptr) return;
  // With the even-odd rule, a figure inside another one cuts a hole, whichever way the two were
  // drawn.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  path->Apply(cr);
  Fill(cr, Color);
  End(cr);
}

void TZCLCairoRender::DrawPolygon(const TPoint* Points, Integer HighIndex, TAlphaColor Color, float Width,
                                  TZCL2DRenderStrokeStyle Style) {
  // HighIndex is the last index, so fewer than two points draw nothing. The path is closed, which
  // adds the edge from the last point back to the first.
  if (!ValidColor(Color) || Width <= 0 || HighIndex < 1) return;
  cairo_t* cr = Begin(ckStroke);
  if (cr == nullptr) return;
  PolygonPath(cr, Points, HighIndex + 1, true);
  Stroke(cr, Color, Width, Style);
  End(cr);
}

void TZCLCairoRender::FillPolygon(const TPoint* Points, Integer HighIndex, TAlphaColor Color) {
  if (!ValidColor(Color) || HighIndex < 1) return;
  cairo_t* cr = Begin(ckFill);
  if (cr == nullptr) return;
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  PolygonPath(cr, Points, HighIndex + 1, true);
  Fill(cr, Color);
  End(cr);
}

void TZCLCairoRender::SaveWorldTransform(TZCL2DRenderTransformState& State) {
  std::memcpy(State.M, FMatrix, sizeof FMatrix);
}

void TZCLCairoRender::RestoreWorldTransform(const TZCL2DRenderTransformState& State) {
  std::memcpy(FMatrix, State.M, sizeof FMatrix);
  // The pixel size is derived from the matrix and is not part of the saved state, so it has to be
  // worked out anew after each change of the matrix. DrawRectangle relies on it.
  UpdatePixelSize();
}

void TZCLCairoRender::ModifyWorldTransform(const TXForm& T) {
  // The new transform applies first: M := T x M.
  cairo_matrix_t m, t, r;
  cairo_matrix_init(&m, FMatrix[0], FMatrix[1], FMatrix[2], FMatrix[3], FMatrix[4], FMatrix[5]);
  cairo_matrix_init(&t, T.eM11, T.eM12, T.eM21, T.eM22, T.eDx, T.eDy);
  // cairo_matrix_multiply applies its first operand first. With a current scale of 2 and a T that
  // moves by 10, x = 1 becomes 11 and then 22; the other order would give 12.
  cairo_matrix_multiply(&r, &t, &m);
  // FMatrix keeps the order xx, yx, xy, yy, x0, y0, the one that cairo_matrix_init takes and that
  // matches eM11, eM12, eM21, eM22, eDx, eDy.
  const double values[6] = {r.xx, r.yx, r.xy, r.yy, r.x0, r.y0};
  std::memcpy(FMatrix, values, sizeof FMatrix);
  UpdatePixelSize();
}

void TZCLCairoRender::SetWorldTransform(const TXForm& T) {
  const double values[6] = {T.eM11, T.eM12, T.eM21, T.eM22, T.eDx, T.eDy};
  std::memcpy(FMatrix, values, sizeof FMatrix);
  UpdatePixelSize();
}

// Changes the points in place by FMatrix alone; the origin is not subtracted. Halves are rounded
// away from zero: 2.5 gives 3 and -2.5 gives -3.
void TZCLCairoRender::TransformPoints(TPoint* Points, Integer Count) {
  for (Integer i = 0; i < Count; ++i) {
    const double x = Points[i].X, y = Points[i].Y;
    Points[i].X = static_cast<Integer>(std::lround(FMatrix[0] * x + FMatrix[2] * y + FMatrix[4]));
    Points[i].Y = static_cast<Integer>(std::lround(FMatrix[1] * x + FMatrix[3] * y + FMatrix[5]));
  }
}

void TZCLCairoRender::UpdatePixelSize() {
  // The length of one device pixel in world units, from the images of (0, 0) and (1, 1).
  const double dx = FMatrix[0] + FMatrix[2], dy = FMatrix[1] + FMatrix[3];
  // The shift drops out, so only scale and rotation count. At scale 2 the diagonal is sqrt(8)
  // long, and sqrt(2) / sqrt(8) gives 0.5. If both points fall together, the size is 1 to avoid a
  // division by zero.
  const double d = std::sqrt(dx * dx + dy * dy);
  FPixelSize = d == 0 ? 1.0f : static_cast<float>(std::sqrt(2.0) / d);
}

// Proc gets the bare device context, without FMatrix or FOrigin applied, and must leave it as it
// was for the drawing steps that follow. Outside a paint stage it is not called.
void TZCLCairoRender::ExecuteGdi(const std::function<void(HDC)>& Proc) {
  if (FDC != nullptr) Proc(FDC);
}

// ---- TZCLCairoPaintCanvas ---------------------------------------------------------------------

void TZCLCairoPaintCanvas::BeginPaint(HDC DC) {
  if (DC == nullptr) throw EInvalidArgument(u"TZCLCairoPaintCanvas.BeginPaint(0)");
  // Stages may nest here, unlike in TZCLCairoRender: the state of the outer one is pushed instead
  // of raising an error. The lock is entered once per level, so the same thread must be able to
  // enter it repeatedly, and each BeginPaint needs its own EndPaint.
  GetLock()->Enter();
  FStack.push_back({FDC, FOrigin, GetStageSettings()});
  FDC = DC;
  // The new stage starts with default settings but keeps the current FOrigin, which EndPaint puts
  // back if it has been changed meanwhile.
  SetStageSettings({});
}

void TZCLCairoPaintCanvas::BeginPaint(HDC DC, const TRect&, const TRect&) { BeginPaint(DC); }

void TZCLCairoPaintCanvas::EndPaint() {
  if (FStack.empty()) return;
  // This is a reference into the stack, so everything must be copied out of it before pop_back.
  // Ending the outermost stage brings back the null FDC it was pushed with.
  const TStage& outer = FStack.back();
  FDC = outer.DC;
  FOrigin = outer.Origin;
  SetStageSettings(outer.Settings);
  FStack.pop_back();
  GetLock()->Leave();
}

namespace {
TZCLCairoPaintCanvas* GSharedPaintRender = nullptr;
}

// One render shared by all callers and made at the first call. It belongs to this unit, so callers
// must not delete it.
TZCLCairoPaintCanvas* SharedPaintRender() {
  if (GSharedPaintRender == nullptr) GSharedPaintRender = new TZCLCairoPaintCanvas();
  return GSharedPaintRender;
}

// Meant for the end of the program: pointers from SharedPaintRender are invalid afterwards. The
// render goes first, then the resource caches that its drawing steps use.
void FinalizeSharedPaintRender() {
  delete GSharedPaintRender;
  GSharedPaintRender = nullptr;
  TZCLCairoRender::FinalizeCaches();
}
