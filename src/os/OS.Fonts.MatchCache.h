#pragma once
// The font matches of earlier runs, kept in a file, so that a start whose fonts were all matched
// before never loads fontconfig's configuration (dozens of files parsed, the font caches mapped).
// Each entry holds fontconfig's answer for one request. The file also holds a stamp of what those
// answers depend on: every configuration file and folder fontconfig read (and the user's, absent
// ones too), every font folder, the font file of each answer, the library version and the
// environment that enters matching. The stamp is compared with stat calls alone; any difference
// drops the whole file.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "rtl/RTL.Types.h"

// Names the file that keeps the matches (the program's profile holds it): a match asked for again
// is answered from it while the stamp holds. No file (the default, and an empty name): every
// match asks fontconfig, as before. The file is written when it changed, by SaveFontMatchCache
// and at the fonts' finalisation. Bypassed while private fonts are installed and once
// UseFontConfiguration replaced the configuration. (Kept with the font state, OS.Fonts.cpp.)
void SetFontMatchCacheFile(const String& FileName);
void SaveFontMatchCache();

namespace detail {

// True once this process asked for fontconfig's configuration, which loads it on first use.
bool FontConfigurationUsed();

// A request as matching sees it: the family after substitution, the generic family it falls back
// to, fontconfig's weight and slant.
struct TFontMatchKey {
  std::string Family;  // UTF-8
  std::string Generic;
  int Weight = 0;
  int Slant = 0;
  bool operator<(const TFontMatchKey& Other) const {
    return std::tie(Family, Generic, Weight, Slant) < std::tie(Other.Family, Other.Generic, Other.Weight, Other.Slant);
  }
};

struct TFontMatchAnswer {
  std::string File;
  int Index = 0;
  std::string Family;  // the matched family, UTF-8
  int Weight = 0;
  int Slant = 0;
};

// A file or folder as stat saw it; an absent one is kept too, so that its creation counts.
struct TFileStamp {
  std::string Path;
  bool Exists = false;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;  // the inode's change time: a file put back with its old mtime still differs
  uint64_t Size = 0;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp StampFile(const std::string& Path);

struct TFontMatchStamp {
  uint32_t LibraryVersion = 0;
  std::vector<std::pair<std::string, std::string>> Environment;  // name, "=" + value or "" when unset
  std::vector<TFileStamp> Files;                                 // sorted by path, each once
  bool operator==(const TFontMatchStamp&) const = default;
};
// The environment variables that enter fontconfig's configuration and default language.
std::vector<std::pair<std::string, std::string>> FontMatchEnvironment();
// The stamp of the given paths now (sorted, each once), with the environment and LibraryVersion.
TFontMatchStamp MakeFontMatchStamp(uint32_t LibraryVersion, std::vector<std::string> Paths);
// True when every file of Stamp and the environment are still as recorded.
bool FontMatchStampCurrent(const TFontMatchStamp& Stamp);

struct TFontMatchCacheData {
  TFontMatchStamp Stamp;
  std::map<TFontMatchKey, TFontMatchAnswer> Matches;
};

// The file's bytes; ParseFontMatchCache rejects anything it did not write whole: a foreign or
// damaged file, a cut one, counts beyond its size, an answer whose font file the stamp lacks.
std::string WriteFontMatchCache(const TFontMatchCacheData& Data);
bool ParseFontMatchCache(const void* Bytes, size_t Size, TFontMatchCacheData& Data);
// The checksum that ends the file, over every byte before it.
uint64_t FontMatchCacheChecksum(const void* Bytes, size_t Size);

// Reads and parses the file; false when it is absent or unusable.
bool LoadFontMatchCacheFile(const std::string& Path, TFontMatchCacheData& Data);
// Writes beside Path and renames over it, so that a reader never sees half a file.
bool SaveFontMatchCacheFile(const std::string& Path, const TFontMatchCacheData& Data);

}  // namespace detail
