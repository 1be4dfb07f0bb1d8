/*
 * Provides the GDI font calls on top of fontconfig, FreeType, HarfBuzz and cairo. Creating a font
 * only stores its description; the first RealizeFont on the handle finds a face, either among the
 * recently realised ones, by turning an upright twin, or through MatchFace and MakeRealFont.
 * MatchFace answers from the kept matches when it can, and otherwise asks fontconfig and remembers
 * the reply. The shared state sits in one TFontState behind a recursive lock, which the helpers in
 * the unnamed namespace expect their callers to hold. A change of substitutes, private fonts or
 * configuration empties the recent list, while handles already realised keep the face they have.
 */
#include "os/OS.Fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <harfbuzz/hb-ft.h>
#include <harfbuzz/hb.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "os/OS.Fonts.MatchCache.h"
#include "os/OS.Gdi.h"

using detail::TGdiKind;
using detail::TGdiObject;
using detail::TRealFont;

namespace {

// Folds A to Z only; other letters stay as they are, so names that differ in the case of an
// accented letter count as different.
String Lower(const String& S) {
  String r = S;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = Char(c - u'A' + u'a');
  return r;
}

// The kept matches of earlier runs (OS.Fonts.MatchCache): consulted while the program named a file
// and the installed fonts are the system's.
struct TMatchCache {
  std::string FileName;   // empty: no cache
  bool Loaded = false;    // the file was read (or found unusable) since it was named
  bool Bypassed = false;  // the configuration was replaced: its answers are not the system's
  // Set when Matches differ from the file. It is cleared after a successful write, so a failed one
  // is tried again at the next save.
  bool Changed = false;
  // What the answers depend on, taken when fontconfig first answers: the stamp of the
  // configuration then, and each answer's font file when it was added.
  bool Stamped = false;
  detail::TFontMatchStamp Configuration;
  // Keyed by path, so that several matches from one font file share a stamp.
  std::map<std::string, detail::TFileStamp> FontFiles;
  std::map<detail::TFontMatchKey, detail::TFontMatchAnswer> Matches;
};

struct TPrivateFont {
  std::string Path;
  bool Temporary = false;  // written from memory: deleted on removal
  int Faces = 0;
};

// Process-wide font state: the FreeType library, substitutions and private fonts. Created on
// first use (or by the unit's initialisation) and guarded by one lock.
struct TFontState {
  // Recursive because locked functions call others that lock again: RealizeFont holds it around
  // Realize, and MatchFace below that calls GetFontSubstitute.
  std::recursive_mutex Lock;
  FT_Library Library = nullptr;
  std::map<String, String> Substitutes;  // lower-case family -> replacement
  std::vector<std::unique_ptr<TPrivateFont>> Private;
  HFONT StockFonts[18] = {};
  // Fallback faces by file, size and rendering, and the face chosen per font and code point.
  std::map<std::string, std::unique_ptr<TRealFont>> FallbackFaces;
  // Points into FallbackFaces, so a face must not be erased there while a choice names it. A null
  // entry records that no usable face was found for the code point.
  std::map<std::string, const TRealFont*> FallbackChoice;
  // Recently realised descriptions, newest last: a canvas switching between fonts makes a new
  // handle at each switch, and matching plus opening the face again costs far more than the
  // text it measures. Emptied whenever the installed fonts or substitutions change.
  std::vector<std::pair<LOGFONTW, std::shared_ptr<const TRealFont>>> Recent;
  TMatchCache MatchCache;
  std::atomic<bool> ConfigurationUsed{false};
  TFontState() {
    FT_Init_FreeType(&Library);
    // The keys must be in lower case, since lookups go through Lower; a key with a capital would
    // not be found.
    for (const char16_t* name : {u"segoe ui", u"tahoma", u"ms shell dlg 2", u"ms shell dlg", u"ms sans serif",
                                 u"microsoft sans serif", u"arial"})
      Substitutes[name] = u"sans-serif";
    Substitutes[u"courier new"] = u"monospace";
    Substitutes[u"times new roman"] = u"serif";
  }
};

TFontState& State() {
  static TFontState* state = new TFontState;  // the fonts of live handles may outlive the unit
  return *state;
}

// fontconfig loads its configuration on the first call (thread-safe), not at start: a start
// whose matches all come from the match cache never pays for it.
FcConfig* Config() {
  // Relaxed order is enough, as the flag publishes no other data.
  State().ConfigurationUsed.store(true, std::memory_order_relaxed);
  return FcConfigGetCurrent();
}

void AddPrivateToConfig(FcConfig* Config, const TPrivateFont& Font) {
  FcConfigAppFontAddFile(Config, reinterpret_cast<const FcChar8*>(Font.Path.c_str()));
}

struct TFontObject : TGdiObject {
  TFontObject() : TGdiObject(TGdiKind::Font) {}
  LOGFONTW Log{};
  // Set once Real is final; the state's lock guards the realizing. A once-flag would cost a
  // wake-up system call for every font handle, and the controls make thousands at start.
  std::atomic<bool> Realized{false};
  // Shared with the recent list, so it outlives being dropped there. It stays null when no face
  // could be matched or opened.
  std::shared_ptr<const TRealFont> Real;
  int Describe(int Size, void* Buffer) const override {
    // A null buffer asks for the size needed; a buffer too small for the whole structure gets
    // nothing and returns 0.
    if (!Buffer) return sizeof(LOGFONTW);
    if (Size < int(sizeof(LOGFONTW))) return 0;
    std::memcpy(Buffer, &Log, sizeof Log);
    return sizeof Log;
  }
};

int FcWeightFor(LONG Weight) {
  // Weight 0 means "don't care" in GDI and becomes 400. The clamp keeps the rest in the OpenType
  // range, so 1200 counts as 1000, before the conversion to fontconfig's own scale.
  if (Weight <= 0) Weight = FW_NORMAL;
  return FcWeightFromOpenType(std::clamp<int>(Weight, 1, 1000));
}

// A face as matching found it, from fontconfig or from the cache. The defaults stand in for values
// the matched pattern does not report, as most of those lookups go unchecked.
struct TMatch {
  std::string File;
  int Index = 0;
  String Family;
  int Weight = FC_WEIGHT_REGULAR;
  int Slant = FC_SLANT_ROMAN;
};

// --- The match cache -----------------------------------------------------------------------------

bool MatchCacheUsable(const TFontState& FontState) {
  const TMatchCache& cache = FontState.MatchCache;
  return !cache.FileName.empty() && !cache.Bypassed && FontState.Private.empty();
}

void LoadMatchCache(TMatchCache& Cache) {
  if (Cache.Loaded) return;
  // Set before reading, so that an absent or stale file is tried once and not at each match.
  Cache.Loaded = true;
  detail::TFontMatchCacheData data;
  // The cheap tests come first: the stat calls run only for a file that parsed and was written
  // under the same library version. On failure the cache stays empty, and new matches will replace
  // the file's content.
  if (!detail::LoadFontMatchCacheFile(Cache.FileName, data) || data.Stamp.LibraryVersion != uint32_t(FcGetVersion()) ||
      !detail::FontMatchStampCurrent(data.Stamp))
    return;
  // The recorded stamps are taken over without another stat, since they have just been found equal
  // to the files. SaveMatchCache needs them to write these answers again.
  for (const auto& [key, answer] : data.Matches) {
    auto it = std::lower_bound(data.Stamp.Files.begin(), data.Stamp.Files.end(), answer.File,
                               [](const detail::TFileStamp& F, const std::string& Path) { return F.Path < Path; });
    Cache.FontFiles.emplace(answer.File, *it);  // the parser saw it there
  }
  Cache.Matches = std::move(data.Matches);
}

// Loaded stays true, so the file just given up is not read again, and the emptied map sends the
// next match to fontconfig.
void DropMatchCache(TMatchCache& Cache) {
  Cache.Matches.clear();
  Cache.FontFiles.clear();
  Cache.Changed = true;
}

// Every file and folder whose change could change fontconfig's answers: the configuration files
// read and their folders, the user's configuration places (absent ones too, so that creating one
// counts) and every font folder.
std::vector<std::string> ConfigurationPaths(FcConfig* Config) {
  std::vector<std::string> paths;
  // Copies the strings out before the list is freed, as they belong to it.
  auto add = [&](FcStrList* List, bool Parents) {
    if (!List) return;
    while (FcChar8* item = FcStrListNext(List)) {
      std::string path = reinterpret_cast<const char*>(item);
      // A new file beside a configuration file shows in the folder's times, so the folder is
      // watched too. "/etc/fonts/fonts.conf" adds "/etc/fonts"; a file directly under the root
      // adds no parent.
      if (Parents && path.rfind('/') != std::string::npos && path.rfind('/') > 0)
        paths.push_back(path.substr(0, path.rfind('/')));
      paths.push_back(std::move(path));
    }
    FcStrListDone(List);
  };
  add(FcConfigGetConfigFiles(Config), true);
  add(FcConfigGetConfigDirs(Config), false);
  add(FcConfigGetFontDirs(Config), false);
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME wins when set and not empty, then HOME with "/.config". With neither, the
  // string stays empty and no user place is added.
  std::string userConfig = configHome && *configHome ? configHome : home && *home ? std::string(home) + "/.config" : "";
  if (!userConfig.empty())
    for (const char* tail : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
      paths.push_back(userConfig + tail);
  if (home && *home)
    for (const char* tail : {"/.fonts.conf", "/.fonts.conf.d"}) paths.push_back(std::string(home) + tail);
  return paths;
}

void RememberMatch(TMatchCache& Cache, const detail::TFontMatchKey& Key, const TMatch& Match) {
  detail::TFontMatchAnswer& answer = Cache.Matches[Key];
  answer.File = Match.File;
  answer.Index = Match.Index;
  answer.Family = StringToUTF8(Match.Family);
  answer.Weight = Match.Weight;
  answer.Slant = Match.Slant;
  // A file already stamped keeps its first stamp. If it changed since, the older stamp goes to
  // disk and the next start sees the difference.
  Cache.FontFiles.try_emplace(Match.File, detail::StampFile(Match.File));
  Cache.Changed = true;
}

void SaveMatchCache(TMatchCache& Cache) {
  // Without a configuration stamp a later run could not tell whether the answers still hold, so
  // nothing is written before fontconfig has been asked once.
  if (!Cache.Changed || !Cache.Stamped || Cache.FileName.empty()) return;
  detail::TFontMatchCacheData data;
  data.Stamp = Cache.Configuration;
  // Going through a map yields the paths sorted and once each, which the parser insists on. Where
  // a path is in both sets, the configuration's stamp stays, because emplace does not overwrite.
  std::map<std::string, detail::TFileStamp> files;
  for (const detail::TFileStamp& f : Cache.Configuration.Files) files.emplace(f.Path, f);
  for (const auto& [path, stamp] : Cache.FontFiles) files.emplace(path, stamp);
  data.Stamp.Files.clear();
  for (auto& [path, stamp] : files) data.Stamp.Files.push_back(stamp);
  data.Matches = Cache.Matches;
  if (detail::SaveFontMatchCacheFile(Cache.FileName, data)) Cache.Changed = false;
}

// --- Matching ------------------------------------------------------------------------------------

// FromCache tells that the answer came from the match cache.
bool MatchFace(const LOGFONTW& Log, TMatch& Out, bool& FromCache) {
  TFontState& state = State();
  FromCache = false;
  String family = LogFontFaceName(Log);
  // Substitution is a single step: the replacement is not looked up again. As the key holds the
  // replaced name, a changed substitute leads to another key and leaves the kept matches valid.
  String substitute = GetFontSubstitute(family);
  if (!substitute.empty()) family = substitute;
  // The low two bits hold the pitch and the high four the family. A value of 0x31 is fixed by both
  // tests; when fixed and roman both apply, fixed wins.
  const bool fixed = (Log.lfPitchAndFamily & 3) == FIXED_PITCH || (Log.lfPitchAndFamily & 0xF0) == FF_MODERN;
  const bool roman = (Log.lfPitchAndFamily & 0xF0) == FF_ROMAN;
  detail::TFontMatchKey key;
  key.Family = StringToUTF8(family);
  key.Generic = fixed ? "monospace" : roman ? "serif" : "sans-serif";
  key.Weight = FcWeightFor(Log.lfWeight);
  key.Slant = Log.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
  // Decided once, so that the lookup, the stamping and the remembering below agree.
  const bool cached = MatchCacheUsable(state);
  if (cached) {
    TMatchCache& cache = state.MatchCache;
    LoadMatchCache(cache);
    auto it = cache.Matches.find(key);
    if (it != cache.Matches.end()) {
      Out.File = it->second.File;
      Out.Index = it->second.Index;
      Out.Family = UTF8ToString(it->second.Family);
      Out.Weight = it->second.Weight;
      Out.Slant = it->second.Slant;
      FromCache = true;
      return true;
    }
  }
  // Reached only when the cache has no answer; the first time, this is where fontconfig's
  // configuration gets loaded.
  FcConfig* config = Config();
  if (cached && !state.MatchCache.Stamped) {
    // Right after the load, so that the stamp describes what fontconfig read.
    state.MatchCache.Configuration = detail::MakeFontMatchStamp(uint32_t(FcGetVersion()), ConfigurationPaths(config));
    state.MatchCache.Stamped = true;
  }
  FcPattern* pattern = FcPatternCreate();
  // fontconfig prefers families in the order they were added, so the wanted name must come before
  // the generic one.
  if (!key.Family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.Family.c_str()));
  // A weak generic fallback, so that a missing family ends on the configured default face.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.Generic.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, key.Weight);
  FcPatternAddInteger(pattern, FC_SLANT, key.Slant);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must run before FcFontMatch: the first applies the configuration's rules,
  // the second fills in what is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* matchedFamily = nullptr;
  // The strings fetched here point into the match, so they are copied to Out before it is
  // destroyed.
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    Out.File = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &Out.Index);
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch)
      Out.Family = UTF8ToString(reinterpret_cast<const char*>(matchedFamily));
    FcPatternGetInteger(match, FC_WEIGHT, 0, &Out.Weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &Out.Slant);
  }
  FcPatternDestroy(match);
  if (ok && cached) RememberMatch(state.MatchCache, key, Out);
  return ok;
}

LONG RoundL(double V) { return static_cast<LONG>(std::lround(V)); }

void ComputeMetrics(TRealFont& F) {
  FT_Face face = F.Face;
  const double upem = face->units_per_EM ? face->units_per_EM : 2048;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // FreeType marks a missing OS/2 table with version 0xFFFF; the face's general values then serve.
  // Its descender is negative below the baseline, hence the sign.
  double winAscent = os2 && os2->version != 0xFFFF ? os2->usWinAscent : face->ascender;
  double winDescent = os2 && os2->version != 0xFFFF ? os2->usWinDescent : -face->descender;
  // Some fonts leave the Windows values at zero, which would make the division for a positive
  // height fail.
  if (winAscent + winDescent <= 0) {
    winAscent = face->ascender;
    winDescent = -face->descender;
  }
  const LONG h = F.Log.lfHeight;
  // A negative height is the em size itself: -12 gives 12 pixels. A positive one is the cell,
  // ascent plus descent: 24 with 1000 units per em and a cell of 1200 units gives 24 * 1000 / 1200
  // = 20 pixels. Zero takes 12.
  F.EmPixels = h < 0 ? -h : h > 0 ? h * upem / (winAscent + winDescent) : 12.0;
  const double scale = F.EmPixels / upem;
  TEXTMETRICW& m = F.Metrics;
  m.tmAscent = RoundL(winAscent * scale);
  m.tmDescent = RoundL(winDescent * scale);
  // Gives the descent what the ascent leaves, so that the cell is exactly as high as asked. With a
  // height of 10, parts of 7.5 and 2.5 would round to 8 and 3, a cell of 11; the descent becomes 2
  // instead.
  if (h > 0 && h >= m.tmAscent) m.tmDescent = h - m.tmAscent;
  m.tmHeight = m.tmAscent + m.tmDescent;
  m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - RoundL(F.EmPixels));
  if (hhea) {
    // The part of the line gap that the Windows cell does not already cover. With a gap of 250, a
    // Windows cell of 1200 and a hhea height of 800 + 200, 250 - 200 = 50 units remain, or 1 pixel
    // at a scale of 0.02.
    double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    m.tmExternalLeading = std::max<LONG>(0, RoundL(gap * scale));
  }
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    m.tmAveCharWidth = RoundL(os2->xAvgCharWidth * scale);
  else
    m.tmAveCharWidth = RoundL(F.EmPixels / 2);
  m.tmMaxCharWidth = RoundL((hhea ? hhea->advance_Width_Max : face->max_advance_width) * scale);
  m.tmWeight = F.Log.lfWeight > 0 ? F.Log.lfWeight : FW_NORMAL;
  m.tmOverhang = 0;
  m.tmDigitizedAspectX = 96;
  m.tmDigitizedAspectY = 96;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFFFC;
  m.tmDefaultChar = 0x1F;
  m.tmBreakChar = 0x20;
  m.tmItalic = F.Log.lfItalic ? 1 : 0;
  m.tmUnderlined = F.Log.lfUnderline ? 1 : 0;
  m.tmStruckOut = F.Log.lfStrikeOut ? 1 : 0;
  // The GDI flag is the reverse of its name: TMPF_FIXED_PITCH set means a variable pitch.
  m.tmPitchAndFamily = Byte((FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                            (F.Log.lfPitchAndFamily & 0xF0));
  m.tmCharSet = F.Log.lfCharSet;
  F.UnderlineThickness = std::max<int>(1, RoundL(face->underline_thickness * scale));
  // FreeType gives the centre of the underline, negative below the baseline; this turns it into
  // the distance down to the upper edge. At a scale of 0.02, position -100 and thickness 50 give 2
  // - 0.5 = 1.5, so 2 pixels.
  F.UnderlinePosition = std::max<int>(1, RoundL(-face->underline_position * scale - F.UnderlineThickness / 2.0));
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    F.StrikeOutThickness = std::max<int>(1, RoundL(os2->yStrikeoutSize * scale));
    F.StrikeOutPosition = RoundL(os2->yStrikeoutPosition * scale) + F.StrikeOutThickness / 2;
  } else {
    F.StrikeOutThickness = F.UnderlineThickness;
    F.StrikeOutPosition = RoundL(m.tmAscent / 3.0);
  }
}

const cairo_user_data_key_t GFaceKey{};

// Opens the matched face twice (metrics and shaping; rendering) at the font's size. EmPixels
// above 0 overrides the size the description gives (fallback faces take the base font's).
std::unique_ptr<TRealFont> MakeRealFont(const LOGFONTW& Log, const TMatch& Match, double EmPixels) {
  auto real = std::make_unique<TRealFont>();
  real->Log = Log;
  TFontState& state = State();
  if (FT_New_Face(state.Library, Match.File.c_str(), Match.Index, &real->Face) != 0) {
    // The destructor closes whatever Face holds, so it must be null after a failed open.
    real->Face = nullptr;
    return nullptr;
  }
  // cairo sets sizes on the face it draws with, which would disturb the size the shaper relies on;
  // hence the second face.
  FT_Face renderFace = nullptr;
  if (FT_New_Face(state.Library, Match.File.c_str(), Match.Index, &renderFace) != 0) return nullptr;
  real->Family = Match.Family;
  real->Monochrome = Log.lfQuality == NONANTIALIASED_QUALITY;
  real->LoadFlags = real->Monochrome ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : FT_LOAD_DEFAULT;
  // Emboldening is for a semi-bold or heavier request that ended on a lighter face. A request of
  // 700 matched by a regular face gets it; one matched by a demi-bold face does not, or it would
  // be thickened twice.
  real->SyntheticBold = Log.lfWeight >= FW_SEMIBOLD && Match.Weight < FC_WEIGHT_DEMIBOLD;
  // Only an upright match is slanted; an oblique or italic one leans already.
  real->SyntheticItalic = Log.lfItalic && Match.Slant == FC_SLANT_ROMAN;
  ComputeMetrics(*real);
  // Comes after ComputeMetrics, which sets EmPixels from the description, and before the face is
  // sized. The metrics themselves keep the description's size.
  if (EmPixels > 0) real->EmPixels = EmPixels;
  // The size is in 1/64 of a point, and at 72 dpi a point is a pixel: 12.5 pixels become 800. A
  // width of 0 means the same as the height.
  FT_Set_Char_Size(real->Face, 0, FT_F26Dot6(std::lround(real->EmPixels * 64)), 72, 72);
  // Created once the size is set, because the shaper takes its scale from the face at that moment.
  // It holds its own reference to the face.
  real->Shaper = hb_ft_font_create_referenced(real->Face);
  hb_ft_font_set_load_flags(real->Shaper, real->LoadFlags);
  real->CairoFace = cairo_ft_font_face_create_for_ft_face(renderFace, real->LoadFlags);
  // cairo does not close a FreeType face handed to it. Tied to the cairo face as user data, it is
  // closed when the last reference goes, which may be after this object if a turned font shares
  // it.
  cairo_font_face_set_user_data(real->CairoFace, &GFaceKey, renderFace,
                                [](void* face) { FT_Done_Face(static_cast<FT_Face>(face)); });
  unsigned synth = 0;
  if (real->SyntheticBold) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
  if (real->SyntheticItalic) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  if (synth) cairo_ft_font_face_set_synthesize(real->CairoFace, synth);
  return real;
}

// The same font but for its angle: the same face at the same size.
bool SameLogFontUnturned(const LOGFONTW& A, const LOGFONTW& B) {
  // Field by field rather than by memory: characters behind the name's terminating zero may differ
  // without meaning anything.
  return A.lfHeight == B.lfHeight && A.lfWidth == B.lfWidth && A.lfWeight == B.lfWeight &&
         A.lfItalic == B.lfItalic && A.lfUnderline == B.lfUnderline && A.lfStrikeOut == B.lfStrikeOut &&
         A.lfCharSet == B.lfCharSet && A.lfOutPrecision == B.lfOutPrecision &&
         A.lfClipPrecision == B.lfClipPrecision && A.lfQuality == B.lfQuality &&
         A.lfPitchAndFamily == B.lfPitchAndFamily && LogFontFaceName(A) == LogFontFaceName(B);
}

bool SameLogFont(const LOGFONTW& A, const LOGFONTW& B) {
  return A.lfEscapement == B.lfEscapement && A.lfOrientation == B.lfOrientation && SameLogFontUnturned(A, B);
}

// Real's font at Log's angle: only the drawing turns, by Log's escapement, so the faces, the
// shaper and the metrics are Real's own, shared rather than loaded and measured again.
std::unique_ptr<TRealFont> TurnedRealFont(const TRealFont& Real, const LOGFONTW& Log) {
  auto turned = std::make_unique<TRealFont>();
  turned->Log = Log;
  turned->Family = Real.Family;
  turned->EmPixels = Real.EmPixels;
  // Each of the two objects closes the face in its destructor, so the sharing needs a reference of
  // its own; the same goes for the shaper and the cairo face below.
  FT_Reference_Face(Real.Face);
  turned->Face = Real.Face;
  turned->Shaper = hb_font_reference(Real.Shaper);
  turned->CairoFace = cairo_font_face_reference(Real.CairoFace);
  turned->Monochrome = Real.Monochrome;
  turned->SyntheticBold = Real.SyntheticBold;
  turned->SyntheticItalic = Real.SyntheticItalic;
  turned->Metrics = Real.Metrics;
  turned->UnderlinePosition = Real.UnderlinePosition;
  turned->UnderlineThickness = Real.UnderlineThickness;
  turned->StrikeOutPosition = Real.StrikeOutPosition;
  turned->StrikeOutThickness = Real.StrikeOutThickness;
  turned->LoadFlags = Real.LoadFlags;
  // The advances are read only after a nonzero state was seen with acquire, and published here
  // with release in the same way. With a state of 0 nothing is copied.
  if (const int ascii = Real.AsciiState.load(std::memory_order_acquire); ascii != 0) {
    turned->AsciiAdvance = Real.AsciiAdvance;
    turned->AsciiState.store(ascii, std::memory_order_release);
  }
  return turned;
}

// Kept small because the list is searched from one end to the other. A font pushed out lives on in
// the handles that use it.
constexpr size_t RecentFontsLimit = 16;

void ForgetRealizedFonts(TFontState& FontState) { FontState.Recent.clear(); }

// Fills Font.Real, or leaves it null when no face matches or opens; such failures do not enter the
// recent list.
void Realize(TFontObject& Font) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  auto& recent = state.Recent;
  for (auto it = recent.begin(); it != recent.end(); ++it)
    if (SameLogFont(it->first, Font.Log)) {
      Font.Real = it->second;
      // Moves the hit to the end, so that the front stays the least recently used: a hit on A
      // turns A B C into B C A.
      std::rotate(it, it + 1, recent.end());
      return;
    }
  // A turned font (a vertical ruler's text) next to its upright twin.
  auto twin = std::find_if(recent.rbegin(), recent.rend(), [&](const auto& r) {
    return r.second && r.second->Face && SameLogFontUnturned(r.first, Font.Log);
  });
  if (twin != recent.rend()) {
    // The twin must be used before the list is trimmed, as it may be the very entry erased.
    Font.Real = TurnedRealFont(*twin->second, Font.Log);
    if (recent.size() >= RecentFontsLimit) recent.erase(recent.begin());
    recent.emplace_back(Font.Log, Font.Real);
    return;
  }
  TMatch match;
  bool fromCache = false;
  if (!MatchFace(Font.Log, match, fromCache)) return;
  Font.Real = MakeRealFont(Font.Log, match, 0);
  if (!Font.Real && fromCache) {
    // The kept answer's face no longer opens: none of the cache is trusted, fontconfig answers.
    DropMatchCache(state.MatchCache);
    // The cache is empty now, so this asks fontconfig, and the new answer is remembered in place
    // of the old. There is no third try.
    if (!MatchFace(Font.Log, match, fromCache)) return;
    Font.Real = MakeRealFont(Font.Log, match, 0);
  }
  if (!Font.Real) return;
  if (recent.size() >= RecentFontsLimit) recent.erase(recent.begin());
  recent.emplace_back(Font.Log, Font.Real);
}

// Null for a handle of another GDI kind, so that a pen or brush passed as a font is not read as
// one.
TFontObject* FontOf(const void* Handle) {
  TGdiObject* object = detail::GdiObjectOf(Handle);
  return object && object->Kind == TGdiKind::Font ? static_cast<TFontObject*>(object) : nullptr;
}

}  // namespace

// --- Creation ------------------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* Font) {
  // No matching happens here: a font that is created but never measured or drawn costs only this
  // object.
  if (!Font) return nullptr;
  auto* f = new TFontObject;
  f->Log = *Font;
  // The caller's name may fill the whole field without a terminating zero; its last character is
  // then given up.
  f->Log.lfFaceName[LF_FACESIZE - 1] = 0;
  detail::RegisterGdiObject(f);
  // The handle is the address of the TGdiObject part, hence the cast to the base before the
  // reinterpretation.
  return reinterpret_cast<HFONT>(static_cast<TGdiObject*>(f));
}

HFONT CreateFontW(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic, DWORD Underline,
                  DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision, DWORD Quality,
                  DWORD PitchAndFamily, const String& FaceName) {
  // MakeLogFont sets the default character set, which CharSet replaces below.
  LOGFONTW lf = MakeLogFont(FaceName, Height, Weight, Italic != 0);
  lf.lfWidth = Width;
  lf.lfEscapement = Escapement;
  lf.lfOrientation = Orientation;
  lf.lfUnderline = Underline ? 1 : 0;
  lf.lfStrikeOut = StrikeOut ? 1 : 0;
  lf.lfCharSet = Byte(CharSet);
  lf.lfOutPrecision = Byte(OutPrecision);
  lf.lfClipPrecision = Byte(ClipPrecision);
  lf.lfQuality = Byte(Quality);
  lf.lfPitchAndFamily = Byte(PitchAndFamily);
  return CreateFontIndirectW(&lf);
}

LOGFONTW MakeLogFont(const String& FaceName, LONG Height, LONG Weight, bool Italic) {
  LOGFONTW lf{};
  lf.lfHeight = Height;
  lf.lfWeight = Weight;
  lf.lfItalic = Italic ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  // One place is kept for the terminating zero; a longer name is cut, not refused.
  const size_t n = std::min<size_t>(FaceName.size(), LF_FACESIZE - 1);
  std::copy_n(FaceName.data(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  return lf;
}

String LogFontFaceName(const LOGFONTW& Font) {
  // The bound is tested before the character, so a name that fills the field without a zero ends
  // at LF_FACESIZE.
  size_t n = 0;
  while (n < LF_FACESIZE && Font.lfFaceName[n]) ++n;
  return String(Font.lfFaceName, n);
}

// --- Substitution and configuration -----------------------------------------------------------

void SetFontSubstitute(const String& Family, const String& Replacement) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  // An empty replacement removes the entry, the built-in ones such as "arial" included.
  if (Replacement.empty())
    state.Substitutes.erase(Lower(Family));
  else
    state.Substitutes[Lower(Family)] = Replacement;
  // The recent list is keyed by the description as given, before substitution, so it would go on
  // returning the face of the former name.
  ForgetRealizedFonts(state);
}

String GetFontSubstitute(const String& Family) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  auto it = state.Substitutes.find(Lower(Family));
  return it == state.Substitutes.end() ? String() : it->second;
}

bool UseFontConfiguration(const std::string& Xml) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  // Built completely before it becomes current, so a configuration that fails to parse or build
  // leaves the present one in place.
  FcConfig* config = FcConfigCreate();
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(Xml.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return false;
  }
  // Private fonts belong to a configuration, not to the process, so the new one must be given them
  // again.
  for (auto& f : state.Private) AddPrivateToConfig(config, *f);
  FcConfigSetCurrent(config);
  // Nothing sets this back, so the match cache stays out of use for the rest of the process.
  // Matches gathered earlier can still be saved.
  state.MatchCache.Bypassed = true;
  FcConfigDestroy(config);  // the current configuration holds its own reference
  ForgetRealizedFonts(state);
  return true;
}

// --- Enumeration ---------------------------------------------------------------------------------

std::vector<String> GetFontFamilies() {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(Config(), pattern, objects);
  // Several faces can report the same family; the set keeps each name once and gives the result
  // its order.
  std::set<String> families;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      String name = UTF8ToString(reinterpret_cast<const char*>(family));
      // A leading "@" marks the variant for vertical writing in Windows' naming, not a family of
      // its own.
      if (!name.empty() && name[0] != u'@') families.insert(name);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return {families.begin(), families.end()};
}

// Returns what Proc returned last, 0 if it ended the enumeration, or 1 when no family fitted. The
// names are collected beforehand, so the font lock is not held by this loop while Proc runs and
// Proc may use font calls.
int EnumFontFamiliesExW(HDC, const LOGFONTW* LogFont, FONTENUMPROCW Proc, LPARAM Data, DWORD) {
  if (!Proc) return 0;
  const String wanted = LogFont ? LogFontFaceName(*LogFont) : String();
  int last = 1;
  for (const String& family : GetFontFamilies()) {
    // An empty name, or no LogFont at all, lists all families; otherwise the comparison ignores
    // the case of A to Z.
    if (!wanted.empty() && Lower(family) != Lower(wanted)) continue;
    LOGFONTW lf = MakeLogFont(family, -12);
    lf.lfCharSet = LogFont ? LogFont->lfCharSet : DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    TEXTMETRICW tm{};
    HFONT font = CreateFontIndirectW(&lf);
    // The metrics are copied before DeleteObject, since they belong to the font. A family whose
    // face cannot be opened is still reported, with zeros.
    if (const TRealFont* real = detail::RealizeFont(font)) tm = real->Metrics;
    DeleteObject(font);
    last = Proc(&lf, &tm, TRUETYPE_FONTTYPE, Data);
    if (!last) break;
  }
  return last;
}

// --- Private fonts -------------------------------------------------------------------------------

namespace {
int CountFaces(const std::string& Path) {
  TFontState& state = State();
  FT_Face face = nullptr;
  // Index -1 makes FreeType examine the file without choosing a face, enough to learn the count: 3
  // for a collection of three. A file it cannot read counts as 0.
  if (FT_New_Face(state.Library, Path.c_str(), -1, &face) != 0) return 0;
  int n = int(face->num_faces);
  FT_Done_Face(face);
  return n;
}

// fontconfig can only clear the application fonts all together, so the ones still in Private are
// added again. The caller takes the removed font out of the list first.
void RebuildPrivateFonts() {
  TFontState& state = State();
  FcConfigAppFontClear(Config());
  for (auto& f : state.Private) AddPrivateToConfig(Config(), *f);
  ForgetRealizedFonts(state);
}

TPrivateFont* AddPrivate(const std::string& Path, bool Temporary) {
  TFontState& state = State();
  // Counted before fontconfig is involved, so a file that is no font is turned away without
  // touching the configuration.
  int faces = CountFaces(Path);
  if (faces <= 0) return nullptr;
  if (!FcConfigAppFontAddFile(Config(), reinterpret_cast<const FcChar8*>(Path.c_str()))) return nullptr;
  ForgetRealizedFonts(state);
  auto font = std::make_unique<TPrivateFont>();
  font->Path = Path;
  font->Temporary = Temporary;
  font->Faces = faces;
  state.Private.push_back(std::move(font));
  // The vector holds pointers, so this address stays the same as it grows; AddFontMemResourceEx
  // hands it out as the handle.
  return state.Private.back().get();
}
}  // namespace

int AddFontResourceExW(const String& FileName, DWORD, void*) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  TPrivateFont* font = AddPrivate(StringToUTF8(FileName), false);
  return font ? font->Faces : 0;
}

BOOL RemoveFontResourceExW(const String& FileName, DWORD, void*) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  const std::string path = StringToUTF8(FileName);
  // Fonts from memory are skipped, as they are removed by handle. A path added twice has two
  // entries: one call takes out one, and the rebuild installs the other again.
  auto it = std::find_if(state.Private.begin(), state.Private.end(),
                         [&](const auto& f) { return !f->Temporary && f->Path == path; });
  if (it == state.Private.end()) return 0;
  state.Private.erase(it);
  RebuildPrivateFonts();
  return 1;
}

HANDLE AddFontMemResourceEx(const void* Data, DWORD Size, void*, DWORD* NumFonts) {
  if (NumFonts) *NumFonts = 0;
  if (!Data || Size == 0) return nullptr;
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  // fontconfig knows fonts by file: the data goes to a private temporary file.
  const char* tmp = std::getenv("TMPDIR");
  // mkstemp replaces the six X in place, so afterwards path holds the name of the file it created.
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zephse-font-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return nullptr;
  // A short write counts as a failure, and the incomplete file is deleted below.
  bool written = ::write(fd, Data, Size) == ssize_t(Size);
  ::close(fd);
  TPrivateFont* font = written ? AddPrivate(path, true) : nullptr;
  if (!font) {
    std::remove(path.c_str());
    return nullptr;
  }
  if (NumFonts) *NumFonts = DWORD(font->Faces);
  return reinterpret_cast<HANDLE>(font);
}

BOOL RemoveFontMemResourceEx(HANDLE Handle) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  // The handle is compared with the addresses in the list and not followed, so an unknown one
  // simply returns 0.
  auto it = std::find_if(state.Private.begin(), state.Private.end(),
                         [&](const auto& f) { return reinterpret_cast<HANDLE>(f.get()) == Handle && f->Temporary; });
  if (it == state.Private.end()) return 0;
  // Deleted before the entry is erased, because the entry owns the path.
  std::remove((*it)->Path.c_str());
  state.Private.erase(it);
  RebuildPrivateFonts();
  return 1;
}

// Looks at the first face only and installs nothing. The result is empty when the data is no font
// or carries no family name.
String GetFontFileFamily(const void* Data, size_t Size) {
  if (!Data || Size == 0) return String();
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(state.Library, static_cast<const FT_Byte*>(Data), FT_Long(Size), 0, &face) != 0)
    return String();
  // The name belongs to the face, so it is converted before the face is closed.
  String family = face->family_name ? UTF8ToString(face->family_name) : String();
  FT_Done_Face(face);
  return family;
}

void SetFontMatchCacheFile(const String& FileName) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  TMatchCache& cache = state.MatchCache;
  const std::string name = StringToUTF8(FileName);
  // Naming the same file again must not throw away the matches already loaded.
  if (name == cache.FileName) return;
  // Saved while FileName still holds the former name, so pending matches go to the file they were
  // gathered for.
  SaveMatchCache(cache);
  cache.FileName = name;
  // The new file is read at the next match. Stamped and Configuration stay as they are: they
  // describe what fontconfig loaded in this process, whichever file keeps the answers.
  cache.Loaded = false;
  cache.Changed = false;
  cache.Matches.clear();
  cache.FontFiles.clear();
}

void SaveFontMatchCache() {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  SaveMatchCache(state.MatchCache);
}

void FontsInitialization() { State(); }

void FontsFinalization() {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  SaveMatchCache(state.MatchCache);
  for (auto& f : state.Private)
    if (f->Temporary) std::remove(f->Path.c_str());
  // RebuildPrivateFonts calls Config, which would load the whole configuration at exit; without
  // private fonts that is avoided.
  if (!state.Private.empty()) {
    state.Private.clear();
    RebuildPrivateFonts();
  }
}

namespace detail {

// Releases one reference of each kind; what a turned font shares stays alive until its last user
// goes. Members are null where MakeRealFont gave up early.
TRealFont::~TRealFont() {
  if (Shaper) hb_font_destroy(Shaper);
  if (CairoFace) cairo_font_face_destroy(CairoFace);
  if (Face) FT_Done_Face(Face);
}

// Finds a face that has CodePoint in the style and size of Base, or null. The state owns the
// result, so callers must not free it.
const TRealFont* FallbackFont(const TRealFont& Base, uint32_t CodePoint) {
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  // Holds what the face depends on besides its file: two bases alike in all of this can share
  // fallback faces.
  const std::string style = StringToUTF8(Base.Family) + "|" + std::to_string(Base.EmPixels) + "|" +
                            std::to_string(Base.LoadFlags) + "|" + std::to_string(Base.Log.lfWeight) + "|" +
                            std::to_string(int(Base.Log.lfItalic));
  const std::string choiceKey = style + "|" + std::to_string(CodePoint);
  auto chosen = state.FallbackChoice.find(choiceKey);
  if (chosen != state.FallbackChoice.end()) return chosen->second;
  const TRealFont* result = nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(StringToUTF8(Base.Family).c_str()));
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, CodePoint);
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  // The pattern keeps its own hold on the set, so this one can go at once.
  FcCharSetDestroy(charset);
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFor(Base.Log.lfWeight));
  FcPatternAddInteger(pattern, FC_SLANT, Base.Log.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult fcResult;
  FcPattern* match = FcFontMatch(Config(), pattern, &fcResult);
  FcPatternDestroy(pattern);
  if (match) {
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    // fontconfig returns its nearest font even when none has the character, so the coverage must
    // be checked here.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, CodePoint) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      TMatch m;
      m.File = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(match, FC_INDEX, 0, &m.Index);
      FcChar8* family = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        m.Family = UTF8ToString(reinterpret_cast<const char*>(family));
      FcPatternGetInteger(match, FC_WEIGHT, 0, &m.Weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &m.Slant);
      const std::string faceKey = m.File + "|" + std::to_string(m.Index) + "|" + style;
      auto& face = state.FallbackFaces[faceKey];
      // Code points served by the same file and style share one face. If it did not open, the
      // entry stays null and the next code point that leads here tries again.
      if (!face) face = MakeRealFont(Base.Log, m, Base.EmPixels);
      result = face.get();
    }
    FcPatternDestroy(match);
  }
  // A failure is stored too, so a character no font has does not cost a new match each time it is
  // drawn.
  state.FallbackChoice[choiceKey] = result;
  return result;
}

const TRealFont* RealizeFont(HFONT Font) {
  TFontObject* font = FontOf(Font);
  if (!font) return nullptr;
  // Acquire pairs with the release store below: a thread that sees true here also sees the
  // finished Real, without taking the lock.
  if (!font->Realized.load(std::memory_order_acquire)) {
    std::lock_guard<std::recursive_mutex> guard(State().Lock);
    // Another thread may have realised the font while this one waited. The lock gives the
    // ordering, so relaxed is enough.
    if (!font->Realized.load(std::memory_order_relaxed)) {
      Realize(*font);
      // Set after a failure as well, so a font without a face returns null from then on and is not
      // matched again.
      font->Realized.store(true, std::memory_order_release);
    }
  }
  return font->Real.get();
}

bool FontConfigurationUsed() { return State().ConfigurationUsed.load(std::memory_order_relaxed); }

HFONT StockFont(int Index) {
  if (Index < 0 || Index >= 18) return nullptr;
  TFontState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.Lock);
  if (!state.StockFonts[Index]) {
    const bool fixed = Index == OEM_FIXED_FONT || Index == ANSI_FIXED_FONT;
    // Indexes other than the two fixed ones get the dialog font, which the built-in substitutes
    // turn into sans-serif. The height of -11 asks for an em of 11 pixels.
    LOGFONTW lf = MakeLogFont(fixed ? u"monospace" : u"MS Shell Dlg 2", -11);
    if (fixed) lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    HFONT font = CreateFontIndirectW(&lf);
    GdiObjectOf(font)->Stock = true;
    state.StockFonts[Index] = font;
  }
  return state.StockFonts[Index];
}

}  // namespace detail
