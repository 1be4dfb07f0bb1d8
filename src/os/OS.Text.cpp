/*
 * Measures and draws text for a device context. FontOfDC finds the realized face, Shape splits the
 * text by face and has HarfBuzz turn each stretch into glyphs, and the measuring functions sum the
 * resulting advances. For printable ASCII in a suitable font they skip shaping and read a table
 * that PlainAscii fills once per font. ExtTextOutW places the glyphs and paints them with cairo;
 * DrawTextW breaks text into lines, shortens them and draws through ExtTextOutW. Advances are
 * whole pixels with kerning and ligatures off, which is what lets layout add up widths piece by
 * piece and still match the drawing.
 */
#include "os/OS.Text.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <harfbuzz/hb-aat.h>
#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "os/OS.Gdi.h"

using detail::TRealFont;

namespace {

// FreeType faces and HarfBuzz fonts are not safe for concurrent use; measuring and drawing
// happen on the UI thread, the lock covers the rare other caller.
std::mutex& ShapeLock() {
  // Never deleted, so it stays usable while static objects are destroyed at exit. The mutex is not
  // recursive: code that holds it must not call Shape or PlainAscii, which lock it themselves.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The result of shaping one text. The vectors from Glyphs to YOffset run in parallel, one entry
// per glyph, while UnitAdvance has one entry per UTF-16 unit. A cluster's whole advance sits on
// its first unit and its other units hold 0, so Advance and UnitAdvance both add up to Width. The
// font pointers are borrowed.
struct TGlyphRun {
  std::vector<uint32_t> Glyphs;
  std::vector<const TRealFont*> Fonts;  // the face of each glyph (the font or a fallback)
  std::vector<int> Cluster;             // first code unit of the glyph's cluster
  std::vector<int> Advance;             // whole pixels
  std::vector<double> XOffset, YOffset;
  std::vector<int> UnitAdvance;  // per code unit
  int Width = 0;
};

bool HasGlyph(const TRealFont& Font, uint32_t CodePoint) { return FT_Get_Char_Index(Font.Face, CodePoint) != 0; }

// Code points that never need a face of their own: controls, joiners, variation selectors.
bool IsInvisible(uint32_t C) {
  return C < 0x20 || (C >= 0x7F && C < 0xA0) || (C >= 0x200B && C <= 0x200F) || (C >= 0xFE00 && C <= 0xFE0F) ||
         C == 0xFEFF;
}

// Appends the glyphs of Length units from Start to Run; the caller holds ShapeLock and has sized
// UnitAdvance to Count. The features switched off here must stay the same as in PlainAscii, or its
// table would no longer match shaped text.
void ShapeSegment(const TRealFont& Font, const Char* Text, int Count, int Start, int Length, TGlyphRun& Run) {
  static const hb_feature_t features[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  hb_buffer_t* buffer = hb_buffer_create();
  // HarfBuzz gets the whole text with the segment marked in it, so it sees the neighbouring
  // characters as context and numbers clusters from the start of Text, the index UnitAdvance uses.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(Text), Count, unsigned(Start), Length);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(Font.Shaper, buffer, features, 3);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  for (unsigned i = 0; i < n; ++i) {
    const int cluster = int(std::min<uint32_t>(info[i].cluster, uint32_t(Count - 1)));
    // Positions come in 1/64 pixel. Each advance is rounded by itself (470 / 64 = 7.34 gives 7),
    // so sums are whole pixels; the offsets keep their fraction.
    const int advance = int(std::lround(pos[i].x_advance / 64.0));
    Run.Glyphs.push_back(info[i].codepoint);
    Run.Fonts.push_back(&Font);
    Run.Cluster.push_back(cluster);
    Run.Advance.push_back(advance);
    Run.XOffset.push_back(pos[i].x_offset / 64.0);
    Run.YOffset.push_back(pos[i].y_offset / 64.0);
    Run.UnitAdvance[size_t(cluster)] += advance;
    Run.Width += advance;
  }
  hb_buffer_destroy(buffer);
}

// Shapes the text with the font, and characters the font lacks with fallback faces.
TGlyphRun Shape(const TRealFont& Font, const Char* Text, int Count) {
  TGlyphRun run;
  run.UnitAdvance.assign(size_t(std::max(0, Count)), 0);
  if (Count <= 0 || !Font.Shaper) return run;
  std::lock_guard<std::mutex> guard(ShapeLock());
  // Itemise by face: a character the current face lacks goes to the font or a fallback.
  const TRealFont* current = nullptr;
  int start = 0;
  for (int i = 0; i < Count;) {
    uint32_t c = Text[i];
    int units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Count && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone
      // surrogate goes on as a single unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      units = 2;
    }
    // The requested font wins whenever it has the character. Otherwise the fallback already in use
    // is kept if it can serve, which avoids needless segment changes, and only then is a new one
    // looked up. With no fallback the font stays and shows its missing glyph. Invisible characters
    // stay with the current face so that a joiner or variation selector is shaped together with
    // its base.
    const TRealFont* face = &Font;
    if (!IsInvisible(c) && !HasGlyph(Font, c)) {
      if (current && current != &Font && HasGlyph(*current, c))
        face = current;
      else if (const TRealFont* fallback = detail::FallbackFont(Font, c))
        face = fallback;
    } else if (IsInvisible(c) && current) {
      face = current;
    }
    // A segment ends where the face changes. If only the third of four characters needs a
    // fallback, the segments are [0, 2), [2, 3) and [3, 4), the last one shaped after the loop.
    if (face != current) {
      if (current) ShapeSegment(*current, Text, Count, start, i - start, run);
      current = face;
      start = i;
    }
    i += units;
  }
  ShapeSegment(*current, Text, Count, start, Count - start, run);
  return run;
}

// The type of a lookup of a GSUB or GPOS table (an extension resolved to the type it wraps); 0
// when the table does not say.
unsigned LookupType(hb_blob_t* Table, unsigned Lookup, unsigned ExtensionType) {
  unsigned length = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(hb_blob_get_data(Table, &length));
  // Font tables are big-endian. A read past the end gives 0, so an absent or truncated table
  // yields zeros instead of a read outside the blob.
  auto u16 = [&](size_t At) -> unsigned { return At + 2 <= length ? unsigned(data[At] << 8 | data[At + 1]) : 0; };
  const size_t list = u16(8);
  if (list == 0 || Lookup >= u16(list)) return 0;
  const size_t lookup = list + u16(list + 2 + 2 * Lookup);
  const unsigned type = u16(lookup);
  if (type != ExtensionType) return type;
  unsigned wrapped = 0;
  // An extension lookup stores the real type in each subtable; subtables that disagree leave the
  // type unknown.
  for (unsigned i = 0, n = u16(lookup + 4); i < n; ++i) {
    const unsigned inner = u16(lookup + u16(lookup + 6 + 2 * i) + 2);
    if (wrapped != 0 && inner != wrapped) return 0;
    wrapped = inner;
  }
  return wrapped;
}

// Whether shaping printable ASCII with the font is the nominal glyph of each character at its own
// advance (see TRealFont::AsciiState); fills the advances when it is. It is when, for the lookups
// shaping applies to such a text (Latin or no script, left to right, kerning and ligatures off):
// substitution can reach no other glyph and writes none of these (and no lookup of the face
// deletes one of them), and positioning that involves them only attaches marks, which moves
// offsets and leaves advances alone.
bool PlainAscii(const TRealFont& Font) {
  // AsciiState is 0 until the font has been analysed, then 1 for plain or -1 for not. The second
  // look under the lock catches a thread that finished the work while this one waited.
  if (const int state = Font.AsciiState.load(std::memory_order_acquire)) return state > 0;
  std::lock_guard<std::mutex> guard(ShapeLock());
  if (const int state = Font.AsciiState.load(std::memory_order_relaxed)) return state > 0;
  hb_face_t* face = hb_font_get_face(Font.Shaper);
  bool plain = !hb_aat_layout_has_substitution(face) && !hb_aat_layout_has_positioning(face) &&
               !hb_aat_layout_has_tracking(face);
  hb_set_t* ascii = hb_set_create();
  std::array<int, 95> advances{};
  for (uint32_t c = 0x20; plain && c <= 0x7E; ++c) {
    hb_codepoint_t glyph = 0;
    // Each character needs a glyph in the face itself, since a fallback would bring other
    // advances. Mark glyphs are ruled out because shaping may take their advance away.
    plain = HasGlyph(Font, c) && hb_font_get_nominal_glyph(Font.Shaper, c, &glyph) &&
            hb_ot_layout_get_glyph_class(face, glyph) != HB_OT_LAYOUT_GLYPH_CLASS_MARK;
    hb_set_add(ascii, glyph);
    advances[c - 0x20] = int(std::lround(hb_font_get_glyph_h_advance(Font.Shaper, glyph) / 64.0));
  }
  static const hb_feature_t features[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  hb_set_t* lookups[2] = {hb_set_create(), hb_set_create()};  // GSUB, GPOS
  // Text with letters is shaped as Latin, while digits and punctuation alone leave the script
  // unset, so the lookups of both cases are collected.
  for (hb_script_t script : {HB_SCRIPT_LATIN, HB_SCRIPT_INVALID}) {
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = HB_DIRECTION_LTR;
    props.script = script;
    props.language = hb_language_get_default();
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(face, &props, features, 3, nullptr);
    hb_ot_shape_plan_collect_lookups(plan, HB_OT_TAG_GSUB, lookups[0]);
    hb_ot_shape_plan_collect_lookups(plan, HB_OT_TAG_GPOS, lookups[1]);
    hb_shape_plan_destroy(plan);
  }
  hb_set_t* touched = hb_set_create();
  hb_set_t* output = hb_set_create();
  // Tells whether a lookup involves an ASCII glyph as context, input or output. As a side effect,
  // output is left holding the ASCII glyphs the lookup can produce, which the substitution loop
  // below reads right after the call.
  auto touches = [&](hb_tag_t Table, unsigned Lookup) {
    hb_set_clear(touched);
    hb_set_clear(output);
    hb_ot_layout_lookup_collect_glyphs(face, Table, Lookup, touched, touched, touched, output);
    hb_set_union(touched, output);
    hb_set_intersect(touched, ascii);
    hb_set_intersect(output, ascii);
    return !hb_set_is_empty(touched);
  };
  hb_blob_t* gsub = hb_face_reference_table(face, HB_OT_TAG_GSUB);
  hb_blob_t* gpos = hb_face_reference_table(face, HB_OT_TAG_GPOS);
  // The closure adds every glyph the substitutions can reach from ASCII. If it grows, some
  // character can turn into a foreign glyph. Swaps within ASCII do not make it grow, so the next
  // loop looks for those.
  if (plain) {
    hb_set_t* closure = hb_set_copy(ascii);
    hb_ot_layout_lookups_substitute_closure(face, lookups[0], closure);
    plain = hb_set_is_equal(closure, ascii);
    hb_set_destroy(closure);
  }
  hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
  while (plain && hb_set_next(lookups[0], &lookup)) plain = !touches(HB_OT_TAG_GSUB, lookup) || hb_set_is_empty(output);
  // A multiple substitution may delete a glyph, also when nested in a contextual one.
  for (unsigned i = 0, n = hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GSUB); plain && i < n; ++i) {
    // An unknown type counts as a possible deletion. All lookups of the table are visited, because
    // a nested one need not be among the collected ones.
    const unsigned type = LookupType(gsub, i, 7);
    plain = (type != 2 && type != 0) || !touches(HB_OT_TAG_GSUB, i);
  }
  lookup = HB_SET_VALUE_INVALID;
  while (plain && hb_set_next(lookups[1], &lookup)) {
    const unsigned type = LookupType(gpos, lookup, 9);
    // Types 4 to 6 attach marks and may involve ASCII glyphs as bases. Other types, such as pair
    // adjustment, could change an advance, so they must not touch ASCII.
    plain = (type >= 4 && type <= 6) || !touches(HB_OT_TAG_GPOS, lookup);
  }
  hb_blob_destroy(gpos);
  hb_blob_destroy(gsub);
  hb_set_destroy(output);
  hb_set_destroy(touched);
  hb_set_destroy(lookups[1]);
  hb_set_destroy(lookups[0]);
  hb_set_destroy(ascii);
  // The table must be complete before the release store: a reader that sees a nonzero state uses
  // it without the lock.
  Font.AsciiAdvance = advances;
  Font.AsciiState.store(plain ? 1 : -1, std::memory_order_release);
  return plain;
}

// Whether the text is printable ASCII in a font that measures it from its advances (see PlainAscii).
bool PlainAsciiText(const TRealFont& Font, const Char* Text, int Count) {
  // The cheap scan runs before PlainAscii, so a font is analysed only once such text turns up.
  // Without a shaper the answer is false, and Shape then returns a run of zero width.
  if (!Font.Shaper) return false;
  for (int i = 0; i < Count; ++i)
    if (Text[i] < 0x20 || Text[i] > 0x7E) return false;
  return PlainAscii(Font);
}

// Valid only after PlainAsciiText accepted the text C comes from; 'A' (0x41) reads entry 33.
int AsciiAdvance(const TRealFont& Font, Char C) { return Font.AsciiAdvance[size_t(C - 0x20)]; }

const TRealFont* FontOfDC(HDC DC) {
  const TRealFont* font = detail::RealizeFont(detail::CurrentFont(DC));
  return font && font->Face ? font : nullptr;
}

void SetSource(cairo_t* Cr, COLORREF Color) {
  cairo_set_source_rgb(Cr, GetRValue(Color) / 255.0, GetGValue(Color) / 255.0, GetBValue(Color) / 255.0);
}

void FillBox(cairo_t* Cr, double X, double Y, double W, double H, COLORREF Color) {
  if (W <= 0 || H <= 0) return;
  cairo_save(Cr);
  cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
  SetSource(Cr, Color);
  cairo_rectangle(Cr, X, Y, W, H);
  cairo_fill(Cr);
  cairo_restore(Cr);
}

// A negative Count means the text ends at its first zero unit.
size_t TextLength(const Char* Text, int Count) {
  if (!Text) return 0;
  if (Count >= 0) return size_t(Count);
  size_t n = 0;
  while (Text[n]) ++n;
  return n;
}

}  // namespace

// --- Metrics -------------------------------------------------------------------------------------

BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* Metrics) {
  const TRealFont* font = FontOfDC(DC);
  if (!font || !Metrics) return 0;
  *Metrics = font->Metrics;
  return 1;
}

int GetTextFaceW(HDC DC, int Count, Char* Name) {
  const TRealFont* font = FontOfDC(DC);
  if (!font) return 0;
  // The two results count differently. For the family "Sans" a null Name returns 5, the room
  // needed with the terminator; a buffer of 3 receives "Sa" and returns 2, without it.
  if (!Name) return int(font->Family.size()) + 1;
  if (Count <= 0) return 0;
  const int n = std::min<int>(Count - 1, int(font->Family.size()));
  std::copy_n(font->Family.data(), n, Name);
  Name[n] = 0;
  return n;
}

BOOL GetTextExtentPoint32W(HDC DC, const Char* Text, int Count, TSize* Size) {
  const TRealFont* font = FontOfDC(DC);
  if (!font || !Size || Count < 0 || (!Text && Count > 0)) return 0;
  if (Count == 0) {
    *Size = TSize(0, font->Metrics.tmHeight);
    return 1;
  }
  int width = 0;
  if (PlainAsciiText(*font, Text, Count))
    for (int i = 0; i < Count; ++i) width += AsciiAdvance(*font, Text[i]);
  else
    width = Shape(*font, Text, Count).Width;
  *Size = TSize(width, font->Metrics.tmHeight);
  return 1;
}

BOOL GetTextExtentExPointW(HDC DC, const Char* Text, int Count, int MaxExtent, int* Fit, int* Dx, TSize* Size) {
  const TRealFont* font = FontOfDC(DC);
  if (!font || Count < 0 || (!Text && Count > 0)) return 0;
  // Plain ASCII is one glyph per character, each its own cluster.
  const bool plain = PlainAsciiText(*font, Text, Count);
  const TGlyphRun run = plain ? TGlyphRun() : Shape(*font, Text, Count);
  int total = 0, fit = 0;
  bool fitting = true;
  // With advances 5, 6, 7 and MaxExtent 12 the totals are 5, 11, 18, so Fit is 2 while Size
  // reports the full 18. Dx is filled for the fitting units alone when Fit is given, otherwise for
  // all of them. The second half of a surrogate pair adds 0, so a pair fits or fails as a whole.
  for (int i = 0; i < Count; ++i) {
    total += plain ? AsciiAdvance(*font, Text[i]) : run.UnitAdvance[size_t(i)];
    if (fitting && total <= MaxExtent)
      fit = i + 1;
    else
      fitting = false;
    if (Dx && (!Fit || fitting)) Dx[i] = total;
  }
  if (Fit) *Fit = fit;
  if (Size) *Size = TSize(total, font->Metrics.tmHeight);
  return 1;
}

BOOL GetCharABCWidthsW(HDC DC, UINT First, UINT Last, ABC* Widths) {
  const TRealFont* font = FontOfDC(DC);
  if (!font || !Widths || Last < First) return 0;
  // FT_Load_Glyph overwrites the face's single glyph slot, so the lock must last until the metrics
  // are read. A glyph that fails to load leaves zeros. No fallback face is tried here, unlike in
  // GetCharWidth32W.
  std::lock_guard<std::mutex> guard(ShapeLock());
  for (UINT c = First; c <= Last; ++c) {
    ABC& abc = Widths[c - First];
    abc = {0, 0, 0};
    FT_UInt glyph = FT_Get_Char_Index(font->Face, c);
    if (FT_Load_Glyph(font->Face, glyph, font->LoadFlags) != 0) continue;
    const FT_Glyph_Metrics& m = font->Face->glyph->metrics;
    const int advance = int(std::lround(font->Face->glyph->advance.x / 64.0));
    // The left edge rounds down and the right edge up, so the box covers all the ink. With bearing
    // 70, width 400 and advance 576 in 1/64 pixel, A is 1, B is 8 - 1 = 7 and C is 9 - 1 - 7 = 1.
    // C goes negative when the ink runs past the advance.
    const int a = int(std::floor(m.horiBearingX / 64.0));
    const int b = int(std::ceil((m.horiBearingX + m.width) / 64.0)) - a;
    abc.abcA = a;
    abc.abcB = UINT(std::max(0, b));
    abc.abcC = advance - a - int(abc.abcB);
  }
  return 1;
}

BOOL GetCharWidth32W(HDC DC, UINT First, UINT Last, int* Widths) {
  const TRealFont* font = FontOfDC(DC);
  if (!font || !Widths || Last < First) return 0;
  for (UINT c = First; c <= Last; ++c) {
    Char units[2];
    int n = 1;
    if (c >= 0x10000) {
      // Splits into a surrogate pair, as Shape expects UTF-16: 0x1F600 less 0x10000 is 0xF600,
      // giving D83D and DE00.
      units[0] = Char(0xD800 + ((c - 0x10000) >> 10));
      units[1] = Char(0xDC00 + ((c - 0x10000) & 0x3FF));
      n = 2;
    } else {
      units[0] = Char(c);
    }
    Widths[c - First] = Shape(*font, units, n).Width;
  }
  return 1;
}

// --- Output --------------------------------------------------------------------------------------

BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const TRect* Rect, const Char* Text, UINT Count, const int* Dx) {
  const TRealFont* font = FontOfDC(DC);
  if (!font || (!Text && Count > 0)) return 0;
  const UINT align = GetTextAlign(DC);
  if (align & TA_UPDATECP) {
    TPoint cp;
    GetCurrentPositionEx(DC, &cp);
    X = cp.X;
    Y = cp.Y;
  }
  if ((Options & ETO_OPAQUE) && Rect) {
    // FillSurfaceRect works in surface pixels, so the logical rectangle is shifted first. The fill
    // precedes the glyphs, which must land on top of it.
    TPoint off = detail::LogicalToSurfaceOffset(DC);
    detail::FillSurfaceRect(DC, TRect(Rect->Left + off.X, Rect->Top + off.Y, Rect->Right + off.X, Rect->Bottom + off.Y),
                            GetBkColor(DC));
  }
  TGlyphRun run = Shape(*font, Text, int(Count));
  // Code-unit positions: the explicit advances when given.
  std::vector<int> unitX(size_t(Count) + 1, 0);
  // unitX[i] is where unit i starts, and the extra last entry is the full width: advances 5 and 6
  // give 0, 5, 11. Dx replaces the natural advances one for one, so it needs Count entries.
  for (UINT i = 0; i < Count; ++i) unitX[i + 1] = unitX[i] + (Dx ? Dx[i] : run.UnitAdvance[i]);
  const int width = unitX[Count];
  const TEXTMETRICW& tm = font->Metrics;
  int x0 = 0;
  // As in Win32, TA_CENTER contains the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so the
  // wider value is compared in full before the single bit is tested.
  if ((align & TA_CENTER) == TA_CENTER)
    x0 = -width / 2;
  else if (align & TA_RIGHT)
    x0 = -width;
  int baseline = tm.tmAscent;
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = 0;
  else if (align & TA_BOTTOM)
    baseline = -tm.tmDescent;
  // The current position moves before BeginCairo, so that it advances even when nothing is
  // visible. Right-aligned text moves it left, and centred text leaves it in place.
  if (align & TA_UPDATECP) {
    int nx = X;
    if ((align & TA_CENTER) != TA_CENTER) nx = (align & TA_RIGHT) ? X - width : X + width;
    MoveToEx(DC, nx, Y, nullptr);
  }
  cairo_t* cr = detail::BeginCairo(DC);
  if (!cr) return 1;  // nothing visible
  if ((Options & ETO_CLIPPED) && Rect) {
    // The clip is set before the translation and rotation below, so the rectangle stays upright in
    // logical coordinates even for rotated text.
    cairo_rectangle(cr, Rect->Left, Rect->Top, Rect->Right - Rect->Left, Rect->Bottom - Rect->Top);
    cairo_clip(cr);
  }
  cairo_translate(cr, X, Y);
  // lfEscapement counts tenths of a degree anticlockwise, while cairo's positive angles turn
  // clockwise with y pointing down, hence the minus: 900 becomes -pi/2. The translation before it
  // makes (X, Y) the pivot.
  if (font->Log.lfEscapement != 0) cairo_rotate(cr, -font->Log.lfEscapement * M_PI / 1800.0);
  if (GetBkMode(DC) == OPAQUE) FillBox(cr, x0, baseline - tm.tmAscent, width, tm.tmHeight, GetBkColor(DC));
  if (!run.Glyphs.empty()) {
    std::vector<cairo_glyph_t> glyphs(run.Glyphs.size());
    int inner = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      // Glyphs after the first of a cluster keep their natural advance within it.
      inner = (i > 0 && run.Cluster[i] == run.Cluster[i - 1]) ? inner + run.Advance[i - 1] : 0;
      glyphs[i].index = run.Glyphs[i];
      // A cluster starts where unitX puts it, which may be the caller's Dx, and inner adds the
      // advances of the glyphs before this one in the cluster. With advances 7 and 3, a third
      // glyph sits 10 pixels in.
      glyphs[i].x = x0 + unitX[size_t(run.Cluster[i])] + inner + run.XOffset[i];
      glyphs[i].y = baseline - run.YOffset[i];
    }
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, font->Monochrome ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    SetSource(cr, GetTextColor(DC));
    // cairo rasterizes from the same FreeType faces that shaping uses. Shape has already released
    // the lock by now, so taking it here cannot block on itself.
    std::lock_guard<std::mutex> guard(ShapeLock());
    // One call per stretch of glyphs from the same face.
    for (size_t from = 0; from < glyphs.size();) {
      size_t to = from + 1;
      while (to < glyphs.size() && run.Fonts[to] == run.Fonts[from]) ++to;
      cairo_set_font_face(cr, run.Fonts[from]->CairoFace);
      cairo_set_font_size(cr, run.Fonts[from]->EmPixels);
      cairo_show_glyphs(cr, glyphs.data() + from, int(to - from));
      from = to;
    }
  }
  if (font->Log.lfUnderline)
    FillBox(cr, x0, baseline + font->UnderlinePosition, width, font->UnderlineThickness, GetTextColor(DC));
  if (font->Log.lfStrikeOut)
    FillBox(cr, x0, baseline - font->StrikeOutPosition, width, font->StrikeOutThickness, GetTextColor(DC));
  detail::EndCairo(DC, cr);
  return 1;
}

BOOL TextOutW(HDC DC, int X, int Y, const Char* Text, int Count) {
  if (Count < 0) return 0;
  return ExtTextOutW(DC, X, Y, 0, nullptr, Text, UINT(Count), nullptr);
}

// --- DrawText ------------------------------------------------------------------------------------

namespace {

// A no-break space is not listed, so it keeps its neighbours on one line.
bool IsBreakSpace(Char C) { return C == u' ' || C == u'\t'; }

// One paragraph measured once: per-code-unit advances; widths of slices add up (kerning off).
class TMeasure {
 public:
  TMeasure(const TRealFont& Font, bool ExpandTabs, int TabWidth) : FFont(Font), FExpand(ExpandTabs), FTab(TabWidth) {}
  void Load(const String& Text) {
    FText = Text;
    FAdv = Shape(FFont, Text.data(), int(Text.size())).UnitAdvance;
  }
  // Width of [From, To) starting at a line start.
  int Width(size_t From, size_t To) const {
    int x = 0;
    for (size_t i = From; i < To; ++i) x = Next(x, i);
    return x;
  }
  int Next(int X, size_t I) const {
    if (FExpand && FText[I] == u'\t') return FTab > 0 ? (X / FTab + 1) * FTab : X;
    return X + FAdv[I];
  }
  int Advance(size_t I) const { return FAdv[I]; }
  const String& Text() const { return FText; }
  int TextWidth(const String& S) const {
    int x = 0;
    TGlyphRun run = Shape(FFont, S.data(), int(S.size()));
    for (size_t i = 0; i < S.size(); ++i)
      x = (FExpand && S[i] == u'\t') ? (FTab > 0 ? (x / FTab + 1) * FTab : x) : x + run.UnitAdvance[i];
    return x;
  }

 private:
  const TRealFont& FFont;
  bool FExpand;
  int FTab;
  String FText;
  std::vector<int> FAdv;
};

struct TLine {
  String Text;
  int Hotkey = -1;  // index in Text of the underlined character
};

// Strips "&" prefixes: "&&" is "&", "&x" underlines x.
String StripPrefix(const String& S, int& Hotkey) {
  // Hotkey indexes the stripped text, not S: "&File" gives "File" and 0, and "A&&B" gives "A&B"
  // and -1. With several prefixes the last one wins.
  String out;
  Hotkey = -1;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'&' && i + 1 < S.size()) {
      ++i;
      if (S[i] != u'&') Hotkey = int(out.size());
    } else if (S[i] == u'&') {
      continue;  // a lone trailing "&" shows nothing
    }
    out += S[i];
  }
  return out;
}

// The longest prefix of Text that fits with "..." after it, plus the "...".
String EndEllipsis(const TMeasure& M, const String& Text, int MaxWidth) {
  const String dots = u"...";
  const int dotsWidth = M.TextWidth(dots);
  // Works on a copy, so the paragraph loaded in the caller's measure survives.
  TMeasure m = M;
  m.Load(Text);
  size_t keep = 0;
  int x = 0;
  // With 6-pixel letters, dots 9 wide and MaxWidth 30, three letters fit (18 + 9 = 27) and a
  // fourth does not (33). The dots are added even if Text would fit whole, and stand alone when
  // nothing fits beside them.
  for (size_t i = 0; i < Text.size(); ++i) {
    int nx = m.Next(x, i);
    if (nx + dotsWidth > MaxWidth) break;
    x = nx;
    keep = i + 1;
  }
  // Keep surrogate pairs whole.
  if (keep > 0 && keep < Text.size() && Text[keep] >= 0xDC00 && Text[keep] <= 0xDFFF) --keep;
  return Text.substr(0, keep) + dots;
}

// Keeps the last separator and what follows, and shortens the part before it from its end:
// "docs/letters/note.txt" may become "docs/l.../note.txt". The tail is never cut, so the result
// can still be too wide. Without a folder part the end is shortened instead.
String PathEllipsis(const TMeasure& M, const String& Text, int MaxWidth) {
  size_t sep = Text.find_last_of(u"\\/");
  if (sep == String::npos || sep == 0) return EndEllipsis(M, Text, MaxWidth);
  const String tail = Text.substr(sep);
  const String dots = u"...";
  const int tailWidth = M.TextWidth(dots + tail);
  String head = Text.substr(0, sep);
  while (!head.empty() && M.TextWidth(head) + tailWidth > MaxWidth) head.pop_back();
  return head + dots + tail;
}

}  // namespace

int DrawTextW(HDC DC, const Char* Text, int Count, TRect* Rect, UINT Format) {
  const TRealFont* font = FontOfDC(DC);
  if (!font || !Rect) return 0;
  const size_t length = TextLength(Text, Count);
  String text(Text ? Text : u"", length);
  const TEXTMETRICW& tm = font->Metrics;
  const int lineHeight = tm.tmHeight + ((Format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const int maxWidth = Rect->Right - Rect->Left;
  const bool singleLine = (Format & DT_SINGLELINE) != 0;
  const bool wordBreak = (Format & DT_WORDBREAK) && !singleLine;
  const bool noPrefix = (Format & DT_NOPREFIX) != 0;
  TMeasure measure(*font, (Format & DT_EXPANDTABS) != 0, 8 * std::max<int>(1, tm.tmAveCharWidth));

  // Paragraphs.
  std::vector<String> paragraphs;
  if (singleLine) {
    String flat;
    // Line breaks are dropped, not turned into spaces: "a\nb" is drawn as "ab".
    for (Char c : text)
      if (c != u'\r' && c != u'\n') flat += c;
    paragraphs.push_back(flat);
  } else {
    String current;
    for (size_t i = 0; i < text.size(); ++i) {
      // CR, LF and the pair CR LF each count as one break. A break at the end yields a last empty
      // paragraph, which takes up a line.
      if (text[i] == u'\r' || text[i] == u'\n') {
        paragraphs.push_back(current);
        current.clear();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        current += text[i];
      }
    }
    paragraphs.push_back(current);
  }

  // Lines: prefixes stripped, then word-broken.
  std::vector<TLine> lines;
  for (const String& raw : paragraphs) {
    int hotkey = -1;
    String para = noPrefix ? raw : StripPrefix(raw, hotkey);
    if ((Format & DT_HIDEPREFIX)) hotkey = -1;
    if (!wordBreak) {
      lines.push_back({para, hotkey});
      continue;
    }
    measure.Load(para);
    size_t start = 0;
    const size_t n = para.size();
    if (n == 0) lines.push_back({String(), -1});
    while (start < n) {
      // Greedy: take words (a word with its trailing spaces) while the visible part fits.
      size_t end = start, lastFit = start;
      while (end < n) {
        size_t wordEnd = end;
        while (wordEnd < n && !IsBreakSpace(para[wordEnd])) ++wordEnd;
        size_t spaceEnd = wordEnd;
        while (spaceEnd < n && IsBreakSpace(para[spaceEnd])) ++spaceEnd;
        // With 6-pixel characters and maxWidth 45, "one two three" takes "one" (18), then "one
        // two" (42), and stops at 78. The first word of a line is accepted even when too wide, so
        // start moves forward on each round and the loop ends.
        if (measure.Width(start, wordEnd) <= maxWidth || lastFit == start) {
          if (measure.Width(start, wordEnd) > maxWidth && lastFit == start && (Format & DT_EDITCONTROL)) {
            // A word wider than the line breaks between characters in edit controls.
            size_t k = start;
            int x = 0;
            while (k < wordEnd) {
              int nx = measure.Next(x, k);
              // At least one character is taken however narrow the rectangle is, again so that the
              // loop advances.
              if (nx > maxWidth && k > start) break;
              x = nx;
              ++k;
            }
            lastFit = k;
            break;
          }
          lastFit = spaceEnd;
          end = spaceEnd;
          if (measure.Width(start, wordEnd) > maxWidth) break;
        } else {
          break;
        }
      }
      // Spaces at the break are consumed but not drawn, so they do not disturb centred or
      // right-aligned lines.
      size_t visibleEnd = lastFit;
      while (visibleEnd > start && IsBreakSpace(para[visibleEnd - 1])) --visibleEnd;
      // The paragraph's hotkey index becomes relative to the line that shows it; the other lines
      // get -1.
      int lineHotkey = (hotkey >= int(start) && hotkey < int(visibleEnd)) ? hotkey - int(start) : -1;
      lines.push_back({para.substr(start, visibleEnd - start), lineHotkey});
      start = lastFit;
    }
  }

  // Ellipses.
  const bool endEllipsis = (Format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  const int rectHeight = Rect->Bottom - Rect->Top;
  if (!(Format & DT_CALCRECT) && !singleLine && lines.size() > 1 && lineHeight > 0) {
    // Counts whole lines, but at least one: a height of 50 with 16-pixel lines gives 3.
    const size_t fitting = size_t(std::max(1, rectHeight / lineHeight));
    if (lines.size() > fitting) {
      if (wordBreak && endEllipsis) {
        lines.resize(fitting);
        TLine& last = lines.back();
        // The dots also mark that further lines were cut, so they appear even if this line would
        // fit. A hotkey that now falls on them is dropped.
        last.Text = EndEllipsis(measure, last.Text, maxWidth);
        if (last.Hotkey >= int(last.Text.size()) - 3) last.Hotkey = -1;
      } else if (Format & DT_EDITCONTROL) {
        lines.resize(fitting);  // no partly visible last line
      }
    }
  }
  // Shortening happens before the widths are taken, so DT_CALCRECT reports the size of the
  // shortened text. A shortened line loses its underline, because its index may no longer point at
  // the same character.
  for (TLine& line : lines) {
    if (measure.TextWidth(line.Text) <= maxWidth) continue;
    if (Format & DT_PATH_ELLIPSIS)
      line.Text = PathEllipsis(measure, line.Text, maxWidth);
    else if (endEllipsis)
      line.Text = EndEllipsis(measure, line.Text, maxWidth);
    else
      continue;
    line.Hotkey = -1;
  }

  int widest = 0;
  std::vector<int> widths;
  for (const TLine& line : lines) {
    widths.push_back(measure.TextWidth(line.Text));
    widest = std::max(widest, widths.back());
  }
  const int textHeight = int(lines.size()) * lineHeight;
  if (Format & DT_CALCRECT) {
    Rect->Right = Rect->Left + widest;
    Rect->Bottom = Rect->Top + textHeight;
    return textHeight;
  }

  int y = Rect->Top;
  // Vertical alignment applies to single-line text alone. For a rectangle from 20 to 50 and a
  // 16-pixel line, y is 20 + 14 / 2 = 27, and the result is 7 + 16 = 23, the distance from the top
  // of the rectangle to the end of the text.
  if (singleLine) {
    if (Format & DT_VCENTER)
      y = Rect->Top + (rectHeight - lineHeight) / 2;
    else if (Format & DT_BOTTOM)
      y = Rect->Bottom - lineHeight;
  }
  const int result = y - Rect->Top + textHeight;

  // RestoreDC at the end undoes both the clip and the alignment, so no path may return in between.
  const int saved = SaveDC(DC);
  if (!(Format & DT_NOCLIP)) IntersectClipRect(DC, Rect->Left, Rect->Top, Rect->Right, Rect->Bottom);
  // The positions below are left edges and line tops; the caller's alignment or a current-position
  // flag would shift them.
  SetTextAlign(DC, TA_LEFT | TA_TOP);
  for (size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
    const TLine& line = lines[i];
    int x = Rect->Left;
    if (Format & DT_CENTER)
      x = Rect->Left + (maxWidth - widths[i]) / 2;
    else if (Format & DT_RIGHT)
      x = Rect->Right - widths[i];
    if (Format & DT_EXPANDTABS) {
      // Tabs: each segment at its tab stop.
      size_t start = 0;
      measure.Load(line.Text);
      int segX = 0;
      // Runs one step past the end to draw the last segment. With 6-pixel letters and stops every
      // 40, "ab\tc" draws "ab" at 0, the tab moves from 12 to 40, and "c" is drawn there.
      for (size_t k = 0; k <= line.Text.size(); ++k) {
        if (k == line.Text.size() || line.Text[k] == u'\t') {
          ExtTextOutW(DC, x + segX, y, 0, nullptr, line.Text.data() + start, UINT(k - start), nullptr);
          if (k < line.Text.size()) segX = measure.Next(measure.Width(0, k), k);
          start = k + 1;
        }
      }
    } else {
      ExtTextOutW(DC, x, y, 0, nullptr, line.Text.data(), UINT(line.Text.size()), nullptr);
    }
    if (line.Hotkey >= 0 && line.Hotkey < int(line.Text.size())) {
      // The measure may hold another text by now, so the line is loaded again before the
      // underlined character's position and width are read.
      measure.Load(line.Text);
      const int ux = x + measure.Width(0, size_t(line.Hotkey));
      const int uw = measure.Advance(size_t(line.Hotkey));
      TPoint off = detail::LogicalToSurfaceOffset(DC);
      const int uy = y + tm.tmAscent + font->UnderlinePosition;
      detail::FillSurfaceRect(DC, TRect(ux + off.X, uy + off.Y, ux + uw + off.X, uy + font->UnderlineThickness + off.Y),
                              GetTextColor(DC));
    }
  }
  RestoreDC(DC, saved);
  return result;
}
