/*
 * Stamps files and environment with stat and getenv, and turns a set of font matches with its
 * stamp into one byte string and back. WriteFontMatchCache lays out a magic, a version, the stamp,
 * the matches and a closing checksum through TWriter; ParseFontMatchCache takes the same fields in
 * the same order through TReader, so the two must change together, along with FormatVersion.
 * Parsing checks size, magic and checksum before it reads a field, and hands data out only once
 * the whole file has passed. Whether the stamp still holds is a separate question, which
 * FontMatchStampCurrent answers after a load.
 */
#include "os/OS.Fonts.MatchCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "os/OS.Files.h"

namespace detail {

namespace {

constexpr char Magic[8] = {'Z', 'F', 'M', 'A', 'T', 'C', 'H', '\n'};
constexpr uint32_t FormatVersion = 1;
// Far beyond what a program matches; a larger file is not ours.
constexpr size_t MaxFileSize = 4 << 20;
constexpr uint32_t MaxStringSize = 4096;

class TWriter {
 public:
  void Bytes(const void* P, size_t N) { FOut.append(static_cast<const char*>(P), N); }
  void U8(uint8_t V) { FOut.push_back(char(V)); }
  // Lowest byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00.
  void U32(uint32_t V) {
    for (int i = 0; i < 4; ++i) FOut.push_back(char(V >> (8 * i)));
  }
  void U64(uint64_t V) {
    for (int i = 0; i < 8; ++i) FOut.push_back(char(V >> (8 * i)));
  }
  void I32(int32_t V) { U32(uint32_t(V)); }
  void I64(int64_t V) { U64(uint64_t(V)); }
  void Str(const std::string& S) {
    U32(uint32_t(S.size()));
    FOut += S;
  }
  std::string& Out() { return FOut; }

 private:
  std::string FOut;
};

// Reads fields in sequence and remembers failure: once a read fails, later ones return zeros or
// empty strings. A caller may therefore read several fields and ask Ok once, before using them.
class TReader {
 public:
  TReader(const char* P, size_t N) : FP(P), FEnd(P + N) {}
  bool Ok() const { return FOk; }
  size_t Left() const { return size_t(FEnd - FP); }
  bool Take(void* Out, size_t N) {
    if (!FOk || Left() < N) return FOk = false;
    std::memcpy(Out, FP, N);
    FP += N;
    return true;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Take(&v, 1);
    return v;
  }
  uint32_t U32() {
    unsigned char b[4] = {};
    Take(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  uint64_t U64() {
    // The low half is read in its own statement, because the operands of | have no fixed order of
    // evaluation and the halves could come out swapped.
    const uint64_t low = U32();
    return low | uint64_t(U32()) << 32;
  }
  int32_t I32() { return int32_t(U32()); }
  int64_t I64() { return int64_t(U64()); }
  std::string Str() {
    const uint32_t n = U32();
    if (!FOk || n > MaxStringSize || n > Left()) {
      FOk = false;
      return {};
    }
    std::string s(FP, n);
    FP += n;
    return s;
  }
  // A count of entries of at least MinSize bytes each: one the rest cannot hold is damage.
  uint32_t Count(size_t MinSize) {
    const uint32_t n = U32();
    // Dividing what is left avoids the overflow that n * MinSize could run into. With 100 bytes
    // left and entries of at least 36, a count of 2 passes and 3 fails.
    if (FOk && n > Left() / MinSize) FOk = false;
    return FOk ? n : 0;
  }
  bool Fail() { return FOk = false; }

 private:
  const char* FP;
  const char* FEnd;
  bool FOk = true;
};

void WriteFileStamp(TWriter& W, const TFileStamp& F) {
  W.Str(F.Path);
  W.U8(F.Exists ? 1 : 0);
  W.I64(F.ModifiedNs);
  W.I64(F.ChangedNs);
  W.U64(F.Size);
}

bool ReadFileStamp(TReader& R, TFileStamp& F) {
  F.Path = R.Str();
  const uint8_t exists = R.U8();
  F.Exists = exists == 1;
  F.ModifiedNs = R.I64();
  F.ChangedNs = R.I64();
  F.Size = R.U64();
  // A flag of 2 or more is refused rather than read as true, so that one stamp has just one
  // spelling in bytes.
  return R.Ok() && exists <= 1 && !F.Path.empty() && F.Path[0] == '/' && F.Path.find('\0') == std::string::npos;
}

bool PlainPath(const std::string& S) { return !S.empty() && S[0] == '/' && S.find('\0') == std::string::npos; }

int64_t Nanoseconds(const timespec& T) { return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec; }

}  // namespace

uint64_t FontMatchCacheChecksum(const void* Bytes, size_t Size) {
  const auto* p = static_cast<const unsigned char*>(Bytes);
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (size_t i = 0; i < Size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

TFileStamp StampFile(const std::string& Path) {
  TFileStamp stamp;
  stamp.Path = Path;
  struct stat st;
  // Whatever made stat fail, the stamp keeps zero times and size, so two failures on one path
  // compare equal and the file counts as unchanged.
  if (::stat(Path.c_str(), &st) != 0) return stamp;
  stamp.Exists = true;
  stamp.ModifiedNs = Nanoseconds(st.st_mtim);
  stamp.ChangedNs = Nanoseconds(st.st_ctim);
  stamp.Size = uint64_t(st.st_size);
  return stamp;
}

std::vector<std::pair<std::string, std::string>> FontMatchEnvironment() {
  // The configuration's own location, the folders its relative and user paths start from, and
  // the locale, from which the default language of every request comes.
  static const char* const names[] = {
      "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "HOME",    "XDG_CONFIG_HOME",
      "XDG_DATA_HOME",   "LC_ALL",          "LC_CTYPE",           "LANG",    "LANGUAGE"};
  std::vector<std::pair<std::string, std::string>> environment;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // The "=" keeps a variable set to nothing ("=") apart from an unset one (""), so going from
    // one to the other changes the stamp.
    environment.emplace_back(name, value ? std::string("=") + value : std::string());
  }
  return environment;
}

TFontMatchStamp MakeFontMatchStamp(uint32_t LibraryVersion, std::vector<std::string> Paths) {
  // unique removes only neighbouring duplicates, hence the sort first. The parser also demands
  // this order.
  std::sort(Paths.begin(), Paths.end());
  Paths.erase(std::unique(Paths.begin(), Paths.end()), Paths.end());
  TFontMatchStamp stamp;
  stamp.LibraryVersion = LibraryVersion;
  stamp.Environment = FontMatchEnvironment();
  // Relative and empty paths are left out: the parser would reject the whole file over one of
  // them.
  for (const std::string& path : Paths)
    if (PlainPath(path)) stamp.Files.push_back(StampFile(path));
  return stamp;
}

bool FontMatchStampCurrent(const TFontMatchStamp& Stamp) {
  // The environment is compared first, as it costs no system call; a mismatch saves a stat for
  // each file.
  if (Stamp.Environment != FontMatchEnvironment()) return false;
  return std::all_of(Stamp.Files.begin(), Stamp.Files.end(),
                     [](const TFileStamp& F) { return StampFile(F.Path) == F; });
}

std::string WriteFontMatchCache(const TFontMatchCacheData& Data) {
  TWriter w;
  w.Bytes(Magic, sizeof Magic);
  w.U32(FormatVersion);
  w.U32(Data.Stamp.LibraryVersion);
  w.U32(uint32_t(Data.Stamp.Environment.size()));
  for (const auto& [name, value] : Data.Stamp.Environment) {
    w.Str(name);
    w.Str(value);
  }
  w.U32(uint32_t(Data.Stamp.Files.size()));
  for (const TFileStamp& f : Data.Stamp.Files) WriteFileStamp(w, f);
  w.U32(uint32_t(Data.Matches.size()));
  for (const auto& [key, answer] : Data.Matches) {
    w.Str(key.Family);
    w.Str(key.Generic);
    w.I32(key.Weight);
    w.I32(key.Slant);
    w.Str(answer.File);
    w.I32(answer.Index);
    w.Str(answer.Family);
    w.I32(answer.Weight);
    w.I32(answer.Slant);
  }
  // The sum is computed before U64 appends it, so it covers exactly the bytes ahead of itself.
  w.U64(FontMatchCacheChecksum(w.Out().data(), w.Out().size()));
  return std::move(w.Out());
}

bool ParseFontMatchCache(const void* Bytes, size_t Size, TFontMatchCacheData& Data) {
  Data = TFontMatchCacheData();
  const char* p = static_cast<const char*>(Bytes);
  // The least size is 16: 8 for the magic and 8 for the checksum. It must be tested first, or the
  // subtraction below could wrap and memcmp read past the end.
  if (Size < sizeof Magic + 8 || Size > MaxFileSize || std::memcmp(p, Magic, sizeof Magic) != 0) return false;
  const size_t body = Size - 8;
  TReader tail(p + body, 8);
  if (tail.U64() != FontMatchCacheChecksum(p, body)) return false;
  TReader r(p + sizeof Magic, body - sizeof Magic);
  if (r.U32() != FormatVersion) return false;
  // Filled aside and moved to Data at the very end, so that a failure halfway leaves Data empty.
  TFontMatchCacheData data;
  data.Stamp.LibraryVersion = r.U32();
  // An entry takes at least 8 bytes: two empty strings of 4 length bytes each.
  for (uint32_t i = 0, n = r.Count(8); i < n && r.Ok(); ++i) {
    std::string name = r.Str();
    std::string value = r.Str();
    data.Stamp.Environment.emplace_back(std::move(name), std::move(value));
  }
  // At least 29 bytes: 4 for the path's length, 1 for the flag, 3 times 8 for the times and size.
  for (uint32_t i = 0, n = r.Count(29); i < n && r.Ok(); ++i) {
    TFileStamp f;
    if (!ReadFileStamp(r, f)) return false;
    // Sorted and each once, as written: a lookup below relies on it.
    if (!data.Stamp.Files.empty() && !(data.Stamp.Files.back().Path < f.Path)) return false;
    data.Stamp.Files.push_back(std::move(f));
  }
  // At least 36 bytes: four string lengths and five numbers, 4 bytes each.
  for (uint32_t i = 0, n = r.Count(36); i < n && r.Ok(); ++i) {
    TFontMatchKey key;
    TFontMatchAnswer answer;
    key.Family = r.Str();
    key.Generic = r.Str();
    key.Weight = r.I32();
    key.Slant = r.I32();
    answer.File = r.Str();
    answer.Index = r.I32();
    answer.Family = r.Str();
    answer.Weight = r.I32();
    answer.Slant = r.I32();
    if (!r.Ok() || answer.Index < 0 || !PlainPath(answer.File)) return false;
    // An answer counts only with its font file in the stamp, present when it was written.
    const auto& files = data.Stamp.Files;
    auto it = std::lower_bound(files.begin(), files.end(), answer.File,
                               [](const TFileStamp& F, const std::string& Path) { return F.Path < Path; });
    if (it == files.end() || it->Path != answer.File || !it->Exists) return false;
    // In the order written, each once: one spelling per content.
    if (!data.Matches.empty() && !(data.Matches.rbegin()->first < key)) return false;
    data.Matches.emplace_hint(data.Matches.end(), std::move(key), std::move(answer));
  }
  // This also catches a loop above that stopped on a failed read, and refuses bytes left over
  // after the last match.
  if (!r.Ok() || r.Left() != 0) return false;
  Data = std::move(data);
  return true;
}

bool LoadFontMatchCacheFile(const std::string& Path, TFontMatchCacheData& Data) {
  Data = TFontMatchCacheData();
  std::string bytes;
  return ReadFileBytes(Path, bytes, MaxFileSize) && ParseFontMatchCache(bytes.data(), bytes.size(), Data);
}

// No sync: a file cut by a crash fails its checksum and is merely rebuilt.
bool SaveFontMatchCacheFile(const std::string& Path, const TFontMatchCacheData& Data) {
  return ReplaceFileBytes(Path, WriteFontMatchCache(Data), false);
}

}  // namespace detail
