// A program of its own for the font-match cache's tests: fontconfig's configuration is loaded at
// most once per process, so whether a run did without it needs a fresh one.
// Usage: os_font_match_probe <cache file> [--private <font file>] <face>...
// Prints each face's matched family and file, then whether fontconfig's configuration was used.
#include <cstdio>
#include <cstring>

#include "os/OS.Fonts.MatchCache.h"
#include "os/OS.Fonts.h"
#include "os/OS.Gdi.h"
#include "os/OS.Units.h"
#include "rtl/RTL.Units.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  InitializeUnits(OsUnits());
  SetFontMatchCacheFile(UTF8ToString(argv[1]));
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--private") == 0 && i + 1 < argc) {
      if (AddFontResourceExW(UTF8ToString(argv[++i]), FR_PRIVATE, nullptr) <= 0) return 3;
      continue;
    }
    LOGFONTW lf = MakeLogFont(UTF8ToString(argv[i]), -12);
    HFONT font = CreateFontIndirectW(&lf);
    const detail::TRealFont* real = detail::RealizeFont(font);
    std::printf("%s: %s\n", argv[i], real ? StringToUTF8(real->Family).c_str() : "-");
    DeleteObject(font);
  }
  std::printf("configuration %s\n", detail::FontConfigurationUsed() ? "used" : "unused");
  FinalizeUnits();
  return 0;
}
