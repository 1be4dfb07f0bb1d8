/*
 * Hands out shared fonts looked up by description and gathers the installed font families on a
 * background thread. All data sits in one state object made on demand: GetFont finds or builds a
 * font under its lock, while the loader fills the family list without the lock and readers join
 * the thread before touching it. Substitution is applied while a description is being built, not
 * during lookup. Finalize stops the loader and then destroys the state with every font in it.
 */
#include "zcl/graphics/ZCL.Graphics.FontCache.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "os/OS.Fonts.h"
#include "os/OS.Gdi.h"
#include "os/OS.Text.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Threading.h"

bool operator==(const TZCLFontData& A, const TZCLFontData& B) {
  return A.Charset == B.Charset && A.Height == B.Height && A.Orientation == B.Orientation && A.Pitch == B.Pitch &&
         A.Quality == B.Quality && A.Style == B.Style && A.TargetDPI == B.TargetDPI && AnsiSameText(A.Name, B.Name);
}

// Each field is fed separately, with the running hash as the next seed, so padding bytes never
// enter. A field added to the description has to be added here and to operator==.
Cardinal TZCLFontData::Hash() const {
  Cardinal h = 0;
  auto feed = [&h](const void* Data, size_t Size) { h = TZCLHashBobJenkins::HashLittle(Data, Size, h); };
  feed(&Charset, 1);
  feed(&Height, 4);
  feed(&Orientation, 4);
  feed(&Pitch, 1);
  feed(&Quality, 1);
  feed(&Style, 1);
  feed(&TargetDPI, 4);
  const std::string name = StringToUTF8(AnsiLowerCase(Name));
  feed(name.data(), name.size());
  return h;
}

namespace {
// Lock guards Fonts and the start and join of the loader. The loader itself never takes it, which
// is why joining while holding it cannot deadlock.
struct TFontCacheState {
  TZCLCriticalSection Lock;
  std::unordered_map<TZCLFontData, std::unique_ptr<TFont>, TZCLFontDataHasher> Fonts;
  std::vector<String> Families;
  std::thread Loader;
  std::atomic<bool> Cancelled{false};
  bool LoaderStarted = false;
  bool LoaderJoined = false;
  TZCLFontSubstitution Substitution = nullptr;
};

TFontCacheState* GState = nullptr;

// Creation is not synchronised, so the first call has to be over before several threads use the
// cache; Initialize does nothing but force it.
TFontCacheState& State() {
  if (GState == nullptr) GState = new TFontCacheState();
  return *GState;
}
}  // namespace

TZCLFontData TZCLFontData::FromFont(TFont* Font) {
  TZCLFontData data;
  data.Charset = Font->GetCharset();
  data.Height = Font->GetHeight();
  data.Name = Font->GetName();
  data.Orientation = Font->GetOrientation();
  data.Pitch = static_cast<Byte>(Font->GetPitch());
  data.Quality = static_cast<Byte>(Font->GetQuality());
  data.Style = static_cast<Byte>(Font->GetStyle().ToInteger());
  // The height is taken as it stands, and 96 makes GetFont apply no scaling to it.
  data.TargetDPI = 96;
  if (TZCLFontSubstitution sub = State().Substitution) sub(data.Name, data.Height);
  return data;
}

Integer FontHeightToCharHeight(TFont* Font, Integer Height) {
  if (Height < 0) return Height;
  HDC dc = CreateCompatibleDC(nullptr);
  TFont probe;
  probe.Assign(Font);
  probe.SetPixelsPerInch(96);
  probe.SetHeight(Height);
  HGDIOBJ old = SelectObject(dc, ToGdiObject(probe.GetHandle()));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Character height is the cell height less the internal leading: a cell of 16 with leading 3
  // gives -13. The old font is selected back first because probe deletes its handle on return.
  if (Height == 0) return -std::abs(static_cast<Integer>(tm.tmHeight - tm.tmInternalLeading));
  return -static_cast<Integer>(tm.tmHeight - tm.tmInternalLeading);
}

void FontSetHeightForDPI(TFont* Font, Integer Height, Integer Dpi) {
  if (Dpi > 0 && Dpi != 96) {
    if (Height >= 0) Height = FontHeightToCharHeight(Font, Height);
    // At 144 dpi a height of -12 becomes -18. At 96 dpi, or for a Dpi of 0 or less, the height
    // passes through unchanged and a cell height stays one.
    Height = MulDiv(Height, Dpi, 96);
  }
  Font->SetHeight(Height);
}

void FontCopyTo(TFont* Font, TFont* Target) {
  if (Font == Target) return;
  Target->Assign(Font);
  Target->SetHeight(Font->GetHeight());
}

TFont* TZCLFontCache::GetFont(const String& Name, TFontStyles Style, Integer Height, Integer TargetDPI,
                              TFontQuality Quality) {
  TZCLFontData data;
  data.Name = Name;
  data.Style = static_cast<Byte>(Style.ToInteger());
  data.Height = Height;
  data.TargetDPI = TargetDPI;
  data.Quality = static_cast<Byte>(Quality);
  // Runs before the lookup, so a substituted request shares the entry of its replacement. The
  // overload below does not substitute, which keeps FromFont's result from being replaced twice.
  if (TZCLFontSubstitution sub = State().Substitution) sub(data.Name, data.Height);
  return GetFont(data);
}

TFont* TZCLFontCache::GetFont(TZCLFontData Data) {
  TFontCacheState& state = State();
  // Held through creation too, so two threads asking for the same description get one font.
  TZCLLockGuard guard(state.Lock);
  auto found = state.Fonts.find(Data);
  if (found != state.Fonts.end()) return found->second.get();
  auto font = std::make_unique<TFont>();
  font->SetName(Data.Name);
  font->SetOrientation(Data.Orientation);
  font->SetPitch(static_cast<TFontPitch>(Data.Pitch));
  font->SetQuality(static_cast<TFontQuality>(Data.Quality));
  font->SetStyle(TFontStyles::FromInteger(Data.Style));
  font->SetCharset(Data.Charset);
  // Comes after name, style and charset because converting a cell height measures this very font.
  FontSetHeightForDPI(font.get(), Data.Height, Data.TargetDPI);
  TFont* result = font.get();
  state.Fonts.emplace(std::move(Data), std::move(font));
  return result;
}

Integer TZCLFontCache::CachedFontCount() {
  TZCLLockGuard guard(State().Lock);
  return static_cast<Integer>(State().Fonts.size());
}

void TZCLFontCache::StartLoaderCore() {
  TFontCacheState& state = State();
  TZCLLockGuard guard(state.Lock);
  if (state.LoaderStarted) return;
  state.LoaderStarted = true;
  state.Loader = std::thread([&state] {
    std::vector<String> families;
    for (const String& name : GetFontFamilies()) {
      // The flag is seen only between names; a cancelled run still publishes the families gathered
      // so far.
      if (state.Cancelled.load()) break;
      // A leading @ marks the vertical-writing twin of a family, which would only repeat it.
      if (!name.empty() && name[0] != u'@') families.push_back(name.substr(0, 32));
    }
    // Published in one move at the end; the list may be read only after the join.
    state.Families = std::move(families);
  });
}

// Cancelling a loader that never started does nothing, while a plain wait starts it first. The
// thread is joined once, and later calls return at once.
void TZCLFontCache::WaitForLoader(bool Cancel) {
  TFontCacheState& state = State();
  if (!state.LoaderStarted) {
    if (Cancel) return;
    StartLoaderCore();
  }
  if (Cancel) state.Cancelled = true;
  TZCLLockGuard guard(state.Lock);
  if (!state.LoaderJoined && state.Loader.joinable()) {
    state.Loader.join();
    state.LoaderJoined = true;
  }
}

void TZCLFontCache::EnumFonts(const std::function<void(const String&)>& Proc) {
  WaitForLoader(false);
  TZCLLockGuard guard(State().Lock);
  // Proc runs with the lock held, so other threads asking for fonts wait until it returns.
  for (const String& name : State().Families) Proc(name);
}

// Affects only descriptions built from now on; fonts already cached keep their keys.
void TZCLFontCache::SetSubstitution(TZCLFontSubstitution Proc) { State().Substitution = Proc; }

TZCLFontSubstitution TZCLFontCache::GetSubstitution() { return State().Substitution; }

void TZCLFontCache::Initialize() { State(); }

void TZCLFontCache::Finalize() {
  if (GState == nullptr) return;
  // Must precede the delete, since the loader thread holds a reference to the state. Font pointers
  // handed out earlier are invalid afterwards.
  WaitForLoader(true);
  delete GState;
  GState = nullptr;
}
