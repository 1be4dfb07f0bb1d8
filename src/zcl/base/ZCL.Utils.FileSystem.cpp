/*
 * Keeps a list of search folders and supplies path text functions, file queries, folder
 * enumeration and file streams. Nearly all path functions work on the text alone and split at "/",
 * while a few also recognise stored Windows drive, network and URL forms. Enumeration works as a
 * cursor: zcFindFirst allocates the record, zcFindNext advances it and frees it at the end, and a
 * loop that leaves early has to call zcFindClose itself. The stream helpers put a buffer over
 * TZCLFileStream, which owns the descriptor from zcFileOpen and reads errno when that open fails,
 * so errno must survive until then.
 */
#include "zcl/base/ZCL.Utils.FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"

// Search paths

namespace {
// Any non-null object marks a recursive folder; the address is never dereferenced.
TObject* RecursiveFlag(bool Recursive) { return Recursive ? reinterpret_cast<TObject*>(1) : nullptr; }
}  // namespace

TZCLSearchPaths::TZCLSearchPaths() : FPaths(new TZCLStringList()) {}

TZCLSearchPaths::TZCLSearchPaths(TChangeEvent OnChange) : TZCLSearchPaths() { this->OnChange = OnChange; }

TZCLSearchPaths::~TZCLSearchPaths() { delete FPaths; }

// The recursive flag is kept in the object slot of the folder's own list entry, so the two cannot
// get out of step when entries are deleted.
void TZCLSearchPaths::Add(const String& Path, bool Recursive) {
  FPaths->AddObject(IncludeTrailingPathDelimiter(Path), RecursiveFlag(Recursive));
  Changed(1);
}

void TZCLSearchPaths::Delete(Integer Index) {
  // An index out of range is ignored and reports no change.
  if (Index < 0 || Index >= FPaths->GetCount()) return;
  FPaths->Delete(Index);
  Changed(1);
}

void TZCLSearchPaths::Clear() {
  FPaths->Clear();
  Changed(1);
}

// Replaces the list with the parts of Text, which are separated by ";". The first character of a
// part is its flag, where "0" means not recursive and anything else recursive: "1/music/;0/tmp/"
// gives "/music/" with subfolders and "/tmp/" without. ToString writes the same form.
void TZCLSearchPaths::FromString(const String& Text) {
  BeginUpdate();
  try {
    Clear();
    size_t start = 0;
    // The last part has no ";" after it, so end becomes the text's size and start then moves one
    // past it, which ends the loop. An empty part, as after a final ";", has length 0 and adds
    // nothing.
    while (start <= Text.size()) {
      size_t end = Text.find(u';', start);
      if (end == String::npos) end = Text.size();
      // A part of the flag alone names no folder; adding it would add the root.
      if (end - start > 1) Add(Text.substr(start + 1, end - start - 1), Text[start] != u'0');
      start = end + 1;
    }
  } catch (...) {
    // BeginUpdate needs its EndUpdate on this way out too, or the list would stay in its updating
    // state.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

String TZCLSearchPaths::ToString() const {
  String result;
  for (Integer i = 0; i < FPaths->GetCount(); ++i) {
    if (i > 0) result += u';';
    result += GetRecursive(i) ? u'1' : u'0';
    result += FPaths->GetStrings(i);
  }
  return result;
}

bool TZCLSearchPaths::Overlaps(const String& Path) const {
  // Compared with trailing delimiters on both sides, so "/mus" does not overlap "/music/".
  const String path = IncludeTrailingPathDelimiter(Path);
  for (Integer i = 0; i < FPaths->GetCount(); ++i) {
    const String folder = FPaths->GetStrings(i);
    // Tested both ways, so a listed "/music/" overlaps "/music/rock/" below it as well as "/"
    // above it.
    if (StartsText(folder, path) || StartsText(path, folder)) return true;
  }
  return false;
}

// The caller owns the returned list. It holds the folders alone, without their recursive flags.
TZCLStringList* TZCLSearchPaths::CreatePathList() const {
  auto* list = new TZCLStringList();
  for (Integer i = 0; i < FPaths->GetCount(); ++i) list->Add(FPaths->GetStrings(i));
  return list;
}

Integer TZCLSearchPaths::GetCount() const { return FPaths->GetCount(); }

String TZCLSearchPaths::GetPath(Integer Index) const {
  return Index >= 0 && Index < FPaths->GetCount() ? FPaths->GetStrings(Index) : String();
}

bool TZCLSearchPaths::GetRecursive(Integer Index) const {
  return Index >= 0 && Index < FPaths->GetCount() && FPaths->GetObjects(Index) != nullptr;
}

void TZCLSearchPaths::DoAssign(TPersistent* Source) {
  auto* other = dynamic_cast<TZCLSearchPaths*>(Source);
  if (other == nullptr) {
    inherited::DoAssign(Source);
    return;
  }
  // Must come before Clear, which would otherwise empty the very list that is about to be copied.
  if (other == this) return;
  FPaths->Clear();
  for (Integer i = 0; i < other->GetCount(); ++i)
    FPaths->AddObject(other->GetPath(i), RecursiveFlag(other->GetRecursive(i)));
  Changed(1);
}

void TZCLSearchPaths::DoChanged(TZCLPersistentChanges) {
  if (OnChange) OnChange(this);
}

// Path text

namespace {
// Only "/" ends a component: ":" and "\" are ordinary characters of Linux names ("AC:DC").
// Paths stored on Windows are mapped (MapStoredPath) where they are read.
constexpr StringView kFolderDelims = u"/";
// The space stands beside the dot so that a dot inside ordinary text does not start an extension:
// in "Mr. Smith" the search from the right stops at the space, and the name has none.
constexpr StringView kExtDelims = u" ./";

bool IsSlash(Char C) { return C == u'/'; }
// Either delimiter of a stored Windows form ("\\server\share", "C:\\x" of a URL).
bool IsStoredSlash(Char C) { return C == u'\\' || C == u'/'; }
bool IsAsciiAlnum(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9'); }
bool IsAsciiLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

// A stored Windows drive path: a letter, ":" and a delimiter or nothing ("C:\x", "C:/x", "C:").
// "a:b.mp3" is a Linux name.
bool IsStoredDrivePath(StringView Path) {
  return Path.size() >= 2 && Path[1] == u':' && IsAsciiLetter(Path[0]) && (Path.size() == 2 || IsStoredSlash(Path[2]));
}

// Length of the scheme of a URL ("http" in "http://x"), 0 when Text is not of that form.
size_t UrlSchemeLength(StringView Text) {
  size_t i = 0;
  while (i < Text.size() && IsAsciiAlnum(Text[i])) ++i;
  // Both characters after the ":" are read below, so i + 2 must be a valid index. "http:/" has 6
  // characters and i = 4, which gives 0.
  if (i == 0 || i + 2 >= Text.size() || Text[i] != u':') return 0;
  const Char a = Text[i + 1], b = Text[i + 2];
  return IsStoredSlash(a) && a == b ? i : 0;
}
}  // namespace

String zcIncludeTrailingPathDelimiter(const String& Path) {
  // An empty path stays empty; adding the delimiter would turn "no folder" into the root.
  if (Path.empty() || IsSlash(Path.back())) return Path;
  return Path + u'/';
}

String zcExcludeTrailingPathDelimiter(const String& Path) {
  // The root "/" stays: without it the path would name the current folder.
  if (Path.size() > 1 && IsSlash(Path.back())) return Path.substr(0, Path.size() - 1);
  return Path;
}

// Returns the position of the last delimiter counted from 1, or 0 when there is none. The same
// number is the length of the text up to and including it: "/a/b" gives 3, so substr(0, 3) is
// "/a/" and substr(3) is "b". The callers rely on both readings.
Integer zcLastDelimiter(StringView Delimiters, StringView Text) {
  // Every file name and extension asks: ASCII delimiters are looked up in a bit set.
  uint64_t ascii[2] = {0, 0};
  for (Char d : Delimiters)
    if (d < 128) ascii[d >> 6] |= uint64_t(1) << (d & 63);
  for (size_t i = Text.size(); i > 0; --i) {
    const Char c = Text[i - 1];
    // A character from 128 up has no bit in the set and is looked up in Delimiters itself.
    if (c < 128 ? (ascii[c >> 6] >> (c & 63)) & 1 : Delimiters.find(c) != StringView::npos)
      return static_cast<Integer>(i);
  }
  return 0;
}

String zcExtractFilePath(const String& Path) { return Path.substr(0, zcLastDelimiter(kFolderDelims, Path)); }

// Linux folders differ by case ("/A/" is not "/a/"), so prefixes compare exactly.
bool zcShortenToCommonPath(String& Path, const String& FileName) {
  // Path loses its last component until it is a prefix of FileName: "/music/rock/" against
  // "/music/jazz/a.mp3" becomes "/music/". Path should end in "/", since the comparison is by
  // characters and "/mus" would pass as a prefix of "/music/a". Two absolute paths share at least
  // "/"; with nothing in common Path is cleared.
  while (!Path.empty() && !StartsStr(Path, FileName)) {
    String parent = zcExtractFilePath(Path.substr(0, Path.size() - 1));
    if (parent.size() >= Path.size()) break;
    Path = std::move(parent);
  }
  if (!Path.empty() && StartsStr(Path, FileName)) return true;
  Path.clear();
  return false;
}

bool zcReduceToCommonPath(String& Path, const String& FileName) { return zcShortenToCommonPath(Path, FileName); }

String zcExtractFileName(const String& Path) { return Path.substr(zcLastDelimiter(kFolderDelims, Path)); }

String zcExtractFileDir(const String& Path) {
  const Integer i = zcLastDelimiter(kFolderDelims, Path);
  if (i == 0) return String();
  // The delimiter is dropped except where it is the root or follows another one: "/a/b" gives
  // "/a", but "/a" gives "/" and "/a//b" gives "/a//".
  if (i == 1 || IsSlash(Path[i - 2])) return Path.substr(0, i);
  return Path.substr(0, i - 1);
}

String zcExtractFileDirName(const String& Path) { return zcExtractFileName(zcExtractFileDir(Path)); }

// Walks back one component per round. For "/a/b/c.mp3" and Count 2, pos goes from 10 to 5 and then
// to 3, which leaves "b/c.mp3". A Count larger than the number of components gives the whole path
// without its outer delimiters.
String zcExtractLastPathParts(const String& Path, Integer Count) {
  Integer pos = static_cast<Integer>(Path.size());
  for (Integer k = 0; k < Count && pos > 0; ++k) {
    // Steps over the delimiter found in the round before; otherwise the search would find it again
    // and pos would stay where it is.
    if (IsSlash(Path[pos - 1])) --pos;
    pos = zcLastDelimiter(kFolderDelims, StringView(Path).substr(0, pos));
  }
  size_t first = pos, last = Path.size();
  while (first < last && IsSlash(Path[first])) ++first;
  while (last > first && IsSlash(Path[last - 1])) --last;
  return Path.substr(first, last - first);
}

String zcRemoveLongPathPrefix(const String& Path) {
  // The longer prefix is tested first because the shorter one also matches it. "\\?\UNC\server\x"
  // becomes "\\server\x".
  if (StartsText(u"\\\\?\\UNC\\", Path)) return u"\\\\" + Path.substr(8);
  if (StartsText(u"\\\\?\\", Path)) return Path.substr(4);
  return Path;
}

String zcExtractFileDrive(const String& Path) {
  if (IsStoredDrivePath(Path)) return Path.substr(0, 2);
  // Has to precede the network test, since this prefix also begins with two backslashes and would
  // give "\\?" as the drive.
  if (StartsText(u"\\\\?\\", Path)) return zcExtractFileDrive(zcRemoveLongPathPrefix(Path));
  if (zcIsNetworkPath(Path)) {
    // Only the server is taken, not the share: "\\server\share\a" gives "\\server". A Linux path
    // reaches the end of the function and gives an empty string.
    size_t end = 2;
    while (end < Path.size() && !IsStoredSlash(Path[end])) ++end;
    return Path.substr(0, end);
  }
  return String();
}

namespace {
// zcLastDelimiter(kExtDelims, Text) with the set tested inline: a scan asks for extensions of
// every file several times, and building the set cost more than the few characters looked at.
static_assert(kExtDelims == StringView(u" ./"));
Integer LastExtDelimiter(StringView Text) {
  for (size_t i = Text.size(); i > 0; --i)
    switch (Text[i - 1]) {
      // These cases have to change together with kExtDelims; the assertion above stops the build
      // when only the constant is edited.
      case u' ':
      case u'.':
      case u'/':
        return static_cast<Integer>(i);
      default:
        break;
    }
  return 0;
}
}  // namespace

// On success Start is the index just after the dot and End the index just past the extension.
// "/a/b.tar.gz" gives 9 and 11; with DoubleExtension Start becomes 5, which covers "tar.gz". On
// false the two values describe no extension and must not be used. A name that begins with its
// only dot, such as ".profile", counts as all extension.
bool zcGetFileExtRange(const String& Path, Integer& Start, Integer& End, bool DoubleExtension) {
  End = static_cast<Integer>(Path.size());
  if (zcIsURL(Path)) {
    const size_t q = Path.rfind(u'?');
    if (q != String::npos) End = static_cast<Integer>(q);
  }
  Start = LastExtDelimiter(StringView(Path).substr(0, End));
  if (Start == 0 || Path[Start - 1] != u'.') return false;
  if (DoubleExtension) {
    const Integer prev = LastExtDelimiter(StringView(Path).substr(0, Start - 1));
    if (prev > 0 && Path[prev - 1] == u'.') Start = prev;
  }
  return true;
}

String zcExtractFileExt(const String& Path, bool DoubleExtension) {
  Integer start, end;
  if (!zcGetFileExtRange(Path, start, end, DoubleExtension)) return String();
  // Start - 1 is the index of the dot, so the result includes it.
  return Path.substr(start - 1, end - start + 1);
}

String zcExtractFileFormat(const String& Path) {
  const String ext = zcExtractFileExt(Path);
  return ext.empty() ? String() : AnsiUpperCase(StringView(ext).substr(1));
}

String zcExtractFileNameWithoutExt(const String& Path) {
  const String name = zcExtractFileName(Path);
  Integer start, end;
  return zcGetFileExtRange(name, start, end) ? name.substr(0, start - 1) : name;
}

String zcChangeFileExt(const String& Path, const String& NewExt, bool DoubleExtension) {
  Integer start, end;
  if (!zcGetFileExtRange(Path, start, end, DoubleExtension)) return Path + NewExt;
  return Path.substr(0, start - 1) + NewExt + Path.substr(end);
}

bool zcHasDoubleFileExt(const String& Path) {
  Integer s1, e1, s2, e2;
  // The two starts differ only when a second dotted part was accepted: "b.tar.gz" gives 6 and 2,
  // "b.gz" gives 2 both times.
  return zcGetFileExtRange(Path, s1, e1, false) && zcGetFileExtRange(Path, s2, e2, true) && s1 != s2;
}

// ExtFilter has the form "*.mp3;*.ogg;", and the last entry needs its ";" as well, because a match
// must end with one. Ext comes with its dot, and case is ignored.
bool zcIsFileExtInList(const String& ExtFilter, const String& Ext) {
  // The shortest entry that can match is a star, one character and ";".
  if (ExtFilter.size() < 3 || Ext.empty()) return false;
  // Runs several times per enumerated file: an allocation-free scan when both texts are ASCII.
  Char high = 0;
  size_t at = 0;
#if defined(__SSE2__)
  // The filters are long lists of formats: eight characters at a time.
  __m128i any = _mm_setzero_si128();
  // All characters are merged with OR, so one test at the end tells whether a bit above the ASCII
  // range occurred anywhere.
  for (; at + 8 <= ExtFilter.size(); at += 8)
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ExtFilter.data() + at)));
  const __m128i beyond = _mm_and_si128(any, _mm_set1_epi16(static_cast<short>(0xFF80)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF) high = 128;
#endif
  // Goes on where the blocks stopped, or reads the whole filter when there was no block loop.
  for (; at < ExtFilter.size(); ++at) high |= ExtFilter[at];
  for (Char c : Ext) high |= c;
  // The folding below knows only A to Z, so any other letters take the slower route through
  // AnsiUpperCase.
  if (high >= 128) return AnsiUpperCase(ExtFilter).find(AnsiUpperCase(u"*" + Ext + u";")) != String::npos;
  const auto fold = [](Char C) { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; };
  const size_t n = Ext.size(), size = ExtFilter.size();
  const Char* filter = ExtFilter.data();
  // A match is '*', the extension and ';': only stars with room for both are candidates.
  const auto matches = [&](size_t Star) {
    // The length is checked before the character is read. Requiring ";" at this place also rejects
    // partial matches: ".mp" against "*.mp3;" finds "3" there.
    if (Star + n + 1 >= size || filter[Star + n + 1] != u';') return false;
    size_t i = 0;
    while (i < n && fold(filter[Star + 1 + i]) == fold(Ext[i])) ++i;
    return i == n;
  };
  size_t star = 0;
#if defined(__SSE2__)
  const __m128i asterisk = _mm_set1_epi16(static_cast<short>(u'*'));
  for (; star + 8 <= size; star += 8) {
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(filter + star)), asterisk)));
    while (mask != 0) {
      // The mask has two bits for each 16-bit character, so the bit index is halved: a mask of
      // 0x000C has its lowest bit at 2, which is character 1 of the block.
      const unsigned lane = static_cast<unsigned>(__builtin_ctz(mask)) / 2;
      mask &= mask - 1;  // the two bytes of the lane
      mask &= mask - 1;
      if (matches(star + lane)) return true;
    }
  }
#endif
  // Covers the last characters that do not fill a block of eight, or the whole filter without
  // SSE2.
  for (; star < size; ++star)
    if (filter[star] == u'*' && matches(star)) return true;
  return false;
}

// Double quotes become apostrophes, other reserved characters become Replacement or vanish when
// that is 0, and control characters are dropped. With "_" the name AC/DC: "Live" turns into AC_DC_
// 'Live'. The result can be empty, which callers have to expect.
String zcValidateFileName(const String& Name, Char Replacement) {
  String result;
  result.reserve(Name.size());
  for (Char c : Name) {
    if (c == u'"') {
      result += u'\'';
    } else if (StringView(u"\\<>*:?|/").find(c) != StringView::npos) {
      if (Replacement != u'\0') result += Replacement;
    } else if (c >= 32) {
      result += c;
    }
  }
  size_t first = 0, last = result.size();
  while (first < last && result[first] == u' ') ++first;
  while (last > first && result[last - 1] == u' ') --last;
  result = result.substr(first, std::min<size_t>(last - first, 260));
  // Checked last, because dropping characters can produce these names: ".:." without a replacement
  // becomes "..".
  if (result == u"." || result == u"..") return String();
  return result;
}

String zcToWindowsPath(const String& Path) {
  String result = Path;
  for (Char& c : result)
    if (c == u'/') c = u'\\';
  return result;
}

String zcToUnixPath(const String& Path) {
  String result = Path;
  for (Char& c : result)
    if (c == u'\\') c = u'/';
  return result;
}

bool zcIsURL(const String& Text) { return Text.size() > 3 && UrlSchemeLength(Text) > 0; }

String zcExtractURLScheme(const String& Text) { return Text.substr(0, UrlSchemeLength(Text)); }

bool zcIsNetworkPath(const String& Path) { return Path.size() >= 2 && Path[0] == u'\\' && Path[1] == u'\\'; }

bool zcIsPathWithSlashes(const String& Path) { return Path.find(u'/') != String::npos && !zcIsURL(Path); }

// Whatever matches none of the absolute forms counts as relative, including an empty path and a
// name such as "a:b.mp3".
bool zcIsRelativePath(const String& Path) {
  if (IsStoredDrivePath(Path)) return false;
  if (!Path.empty() && Path[0] == u'/') return false;
  return !zcIsURL(Path) && !zcIsNetworkPath(Path);
}

// Climbs from BaseFolder to the nearest folder that also contains Path, then goes down from there:
// "/m/rock/a.mp3" from "/m/lists" shares "/m/", is one level up, and gives "../rock/a.mp3".
// Without a shared folder, or with an empty BaseFolder, Path is returned unchanged.
String zcExtractRelativePath(const String& Path, const String& BaseFolder) {
  const String base = zcIncludeTrailingPathDelimiter(BaseFolder);
  const String folder = zcExtractFilePath(Path);
  String common = base;
  while (!common.empty() && !StartsStr(common, folder)) {  // case matters, as in zcShortenToCommonPath
    String parent = zcExtractFilePath(zcExcludeTrailingPathDelimiter(common));
    // The root is its own parent here, so without this exit a Path that does not start with "/"
    // would keep the loop running forever.
    if (parent.size() >= common.size()) return Path;
    common = parent;
  }
  if (common.empty()) return Path;
  Integer levels = 0;
  // Each delimiter of the base beyond the shared part is one folder to climb.
  for (size_t i = common.size(); i < base.size(); ++i)
    if (IsSlash(base[i])) ++levels;
  // Far below a shared root the path is kept whole rather than climbing all the way up.
  if (levels > 2 && common == u"/") return Path;
  String result;
  for (Integer i = 0; i < levels; ++i) result += u"../";
  return result + Path.substr(common.size());
}

String zcExpandFileName(const String& Path) {
  // Only paths with "." or ".." components need the system; others are taken as they are. Every
  // file information record names its file through here: the test reads the path in place.
  const auto delimiter = [](Char C) { return C == u'/'; };
  const StringView path(Path);
  const size_t n = path.size();
  bool dotted = path == u"." || path == u"..";
  // Catches a final "." or ".." component, which has no delimiter after it and is missed by the
  // loop below.
  if (!dotted && n >= 2 && path[n - 1] == u'.')
    dotted = delimiter(path[n - 2]) || (n >= 3 && path[n - 2] == u'.' && delimiter(path[n - 3]));
  // Any dot directly before a delimiter counts, which covers "./", "../" and "/./". A name such as
  // "a./b" is caught too and merely goes through ExpandFileName.
  for (size_t dot = path.find(u'.'); !dotted && dot != StringView::npos && dot + 1 < n; dot = path.find(u'.', dot + 1))
    dotted = delimiter(path[dot + 1]);
  if (!dotted) return Path;
  return ExpandFileName(Path);
}

// Numbering starts at 2: when "/m/a.mp3" is taken, "/m/a (2).mp3" is tried next. Nothing is
// created, so the name is free only as of the moment of the look.
String zcGetUniqueFileName(const String& Path) {
  if (zcFileGetAttr(Path) == INVALID_FILE_ATTRIBUTES) return Path;
  const String ext = zcExtractFileExt(Path);
  const String stem = Path.substr(0, Path.size() - ext.size());
  for (Integer n = 2;; ++n) {
    String candidate = stem + u" (" + IntToStr(n) + u")" + ext;
    if (zcFileGetAttr(candidate) == INVALID_FILE_ATTRIBUTES) return candidate;
  }
}

// Files and folders

namespace {
TDateTime FileTimeToLocalDateTime(TFileTime Time) {
  if (Time == 0) return TDateTime();
  const time_t seconds = static_cast<time_t>(FileTimeToUnixTime(Time));
  struct tm local;
  if (!localtime_r(&seconds, &local)) return TDateTime();
  // Seconds are rounded down to an even number, so 37 becomes 36, the same two-second steps that
  // zcFileGetDosAge uses.
  return EncodeDateTime(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                        static_cast<Word>(local.tm_mday), static_cast<Word>(local.tm_hour),
                        static_cast<Word>(local.tm_min), static_cast<Word>(local.tm_sec & ~1), 0);
}
}  // namespace

bool TZCLFileData::Load(const String& Path) { return zcFileGetData(Path, *this); }

bool zcFileGetData(const String& Path, TZCLFileData& Data) {
  // Cleared before anything can fail, so a false result leaves no values of an earlier file
  // behind.
  Data.Clear();
  TFileTime creation = 0, access = 0, write = 0;
  const Cardinal attr = zcFileGetAttr(Path);
  if (attr == INVALID_FILE_ATTRIBUTES || !GetFileTimes(Path, &creation, &access, &write)) return false;
  Data.Attributes = attr;
  Data.CreationTime = FileTimeToLocalDateTime(creation);
  Data.LastAccessTime = FileTimeToLocalDateTime(access);
  Data.LastWriteTime = FileTimeToLocalDateTime(write);
  Data.Size = (attr & faDirectory) ? 0 : FileSize(Path);
  if (Data.Size < 0) Data.Size = 0;
  return true;
}

// Returns a descriptor the caller must close, or -1 with errno set. TZCLFileStream builds its
// error message from that errno, so the failures detected here set it by hand.
Integer zcFileOpen(const String& FileName, Word Mode, Cardinal Attributes, bool OpenAlways, Int64* Size) {
  const std::string path = StringToUTF8(FileName);
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  int flags = O_CLOEXEC;
  if ((Mode & fmCreateNew) == fmCreateNew) {
    // O_EXCL makes the open fail when the name already exists, even as a symbolic link. The
    // fmCreate branch below empties an existing file instead.
    flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  } else if ((Mode & fmCreate) == fmCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    // The low two bits of Mode choose the access. OpenAlways creates a missing file but, without
    // O_TRUNC, keeps the content of an existing one.
    flags |= (Mode & 3) == fmOpenRead ? O_RDONLY : (Mode & 3) == fmOpenWrite ? O_WRONLY : O_RDWR;
    if (OpenAlways) flags |= O_CREAT;
  }
  // These rights matter only when the call creates the file, and the process's umask narrows them
  // further. Even with 0444 the descriptor opened here can be written.
  const mode_t rights = (Attributes & faReadOnly) ? 0444 : 0666;
  const int fd = ::open(path.c_str(), flags, rights);
  if (fd < 0) return -1;
  struct stat info;
  const bool known = ::fstat(fd, &info) == 0;
  // Opening a folder for reading succeeds on Linux, so folders have to be refused after the open.
  if (known && S_ISDIR(info.st_mode)) {
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = EISDIR;
    return -1;
  }
  if (Size) *Size = known ? static_cast<Int64>(info.st_size) : -1;
  return fd;
}

Cardinal zcFileGetAttr(const String& Path) { return Path.empty() ? INVALID_FILE_ATTRIBUTES : FileGetAttr(Path); }

bool zcFileGetAttr(const String& Path, Cardinal& Attributes) {
  Attributes = zcFileGetAttr(Path);
  return Attributes != INVALID_FILE_ATTRIBUTES;
}

bool zcFileExists(const String& Path) {
  const Cardinal attr = zcFileGetAttr(Path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & faDirectory);
}

bool zcDirectoryExists(const String& Path) {
  const Cardinal attr = zcFileGetAttr(Path);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & faDirectory);
}

bool zcFileSetAttr(const String& Path, Cardinal Attributes) { return !Path.empty() && FileSetAttr(Path, Attributes); }

// Packs the local write time into 32 bits: the date in the upper half, the time in the lower, with
// seconds halved. 2024-03-15 10:30:20 gives 44, 3 and 15 for a date of 22639, and 10, 30 and 10
// for a time of 21450. A missing file or a year before 1980 gives -1.
Integer zcFileGetDosAge(const String& Path) {
  TFileTime write = 0;
  if (Path.empty() || !GetFileTimes(Path, nullptr, nullptr, &write)) return -1;
  const time_t seconds = static_cast<time_t>(FileTimeToUnixTime(write));
  struct tm t;
  if (!localtime_r(&seconds, &t) || t.tm_year < 80) return -1;
  const Cardinal date = static_cast<Cardinal>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  const Cardinal time = static_cast<Cardinal>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return static_cast<Integer>((date << 16) | time);
}

bool zcFileSetAge(const String& Path, Integer Age) {
  if (Path.empty()) return false;
  time_t seconds;
  // An Age of 0 stands for the current time; other values use the packing of zcFileGetDosAge.
  if (Age == 0) {
    seconds = ::time(nullptr);
  } else {
    const Cardinal v = static_cast<Cardinal>(Age);
    struct tm t = {};
    t.tm_year = static_cast<int>((v >> 25) & 0x7F) + 80;
    t.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
    t.tm_mday = static_cast<int>((v >> 16) & 0x1F);
    t.tm_hour = static_cast<int>((v >> 11) & 0x1F);
    t.tm_min = static_cast<int>((v >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((v & 0x1F) * 2);
    // Lets mktime work out whether daylight saving time applied on that date.
    t.tm_isdst = -1;
    // mktime would not reject a month or day of 0 but shift it into the previous year or month, so
    // these are refused first.
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1) return false;
    seconds = ::mktime(&t);
    if (seconds == static_cast<time_t>(-1)) return false;
  }
  const TFileTime write = UnixTimeToFileTime(seconds);
  return SetFileTimes(Path, nullptr, &write);
}

// A file that is missing or cannot be read gives 0, the same as an empty one.
Int64 zcFileSize(const String& Path) {
  const Int64 size = Path.empty() ? -1 : FileSize(Path);
  return size < 0 ? 0 : size;
}

bool zcCopyFile(const String& Source, const String& Target, bool FailIfExists) {
  return CopyFile(Source, Target, FailIfExists);
}

bool zcMoveFile(const String& Source, const String& Target) { return MoveFile(Source, Target); }

bool zcDeleteFile(const String& Path) { return DeleteFile(Path); }

bool zcReplaceFile(const String& NewFile, const String& Target, const String& Backup) {
  // With no target to replace this is a plain move, and no backup is made.
  if (!zcFileExists(Target)) return zcMoveFile(NewFile, Target);
  return ReplaceFile(Target, NewFile, Backup);
}

bool zcReplaceFile(const String& NewFile, const String& Target) { return zcReplaceFile(NewFile, Target, String()); }

bool zcMakePath(const String& Folder) {
  if (Folder.empty()) return false;
  try {
    return ForceDirectories(Folder);
  } catch (const Exception&) {
    return false;
  }
}

// A bare file name has an empty folder part and therefore gives false.
bool zcMakePathForFile(const String& FileName) { return zcMakePath(zcExtractFilePath(FileName)); }

String zcGetCurrentDir() { return zcIncludeTrailingPathDelimiter(GetCurrentDir()); }

bool zcSetCurrentDir(const String& Folder) { return SetCurrentDir(Folder); }

String zcGetTempPath() {
  String path = GetTempPath();
  if (path.empty()) RaiseLastOSError();
  return zcIncludeTrailingPathDelimiter(path);
}

String zcGetPrivateTempPath() {
  String path = GetPrivateTempPath();
  if (path.empty()) RaiseLastOSError();
  // Returned as it comes: unlike zcGetTempPath, no trailing delimiter is added here.
  return path;
}

String zcModuleFileName() { return GetModuleFileName(); }

String zcModulePath() { return zcExtractFilePath(zcModuleFileName()); }

// Enumeration

TZCLFindFileInfo::~TZCLFindFileInfo() {
  // Active is set only after FindFirst succeeded, so a search that never opened is not closed.
  if (Active) FindClose(FindData);
}

namespace {
// Copies the current entry into Info and tells whether it passes the filters. The fields are
// overwritten even for a refused entry, so they are valid only after a true result.
bool AcceptEntry(TZCLFindFileInfo* Info) {
  Info->FileName = Info->FindData.Name;
  Info->FileKind = (Info->FindData.Attr & faDirectory) ? zcfkFolder : zcfkFile;
  Info->Data.Clear();
  if (Info->FileName == u"." || Info->FileName == u"..") return false;
  if (Info->FindData.Attr & faSysFile) return false;
  // Kinds is a bit set indexed by FileKind. The extension filter below applies to files alone;
  // folders pass it whatever their name.
  if (!(Info->Kinds & (1 << Info->FileKind))) return false;
  if (Info->FileKind == zcfkFolder || Info->ExtFilter.empty()) return true;
  return zcIsFileExtInList(Info->ExtFilter, zcExtractFileExt(Info->FileName));
}
}  // namespace

// Folder must already end in its delimiter, as Mask is simply appended. After true the caller
// holds Info until zcFindNext returns false or zcFindClose is called; after false Info is null.
bool zcFindFirst(const String& Folder, const String& ExtFilter, const String& Mask, Byte Kinds,
                 TZCLFindFileInfo*& Info) {
  Info = nullptr;
  if (Kinds == 0) return false;
  auto* info = new TZCLFindFileInfo();
  info->ExtFilter = ExtFilter;
  info->FilePath = Folder;
  info->Kinds = Kinds;
  if (FindFirst(Folder + Mask, faAnyFile, info->FindData) != 0) {
    delete info;
    return false;
  }
  info->Active = true;
  Info = info;
  // The first entry is often "." or one the filters refuse, so the search moves on to the first
  // acceptable one. If there is none, zcFindNext frees the record and clears Info.
  return AcceptEntry(info) || zcFindNext(Info);
}

bool zcFindFirst(const String& Folder, const String& ExtFilter, Byte Kinds, TZCLFindFileInfo*& Info) {
  return zcFindFirst(Folder, ExtFilter, u"*", Kinds, Info);
}

bool zcFindFirst(const String& Folder, Byte Kinds, TZCLFindFileInfo*& Info) {
  return zcFindFirst(Folder, String(), u"*", Kinds, Info);
}

bool zcFindNext(TZCLFindFileInfo*& Info) {
  if (!Info) return false;
  while (FindNext(Info->FindData) == 0)
    if (AcceptEntry(Info)) return true;
  // Closing at the end lets a do-while loop finish without a close of its own; only an early exit
  // needs zcFindClose.
  zcFindClose(Info);
  return false;
}

void zcFindClose(TZCLFindFileInfo*& Info) {
  delete Info;
  Info = nullptr;
}

// Looks for a file, never a folder, whose name equals the last component of Path exactly. FullName
// and Size may be null and are written only when the file is found.
bool zcFindFile(const String& Path, String* FullName, Int64* Size) {
  TSearchRec rec;
  if (Path.empty() || FindFirst(Path, faAnyFile, rec) != 0) return false;
  // The search folds case and reads wildcards; on Linux only the name itself, case kept, is that file.
  const String name = zcExtractFileName(Path);
  bool found = false;
  do {
    if (!(rec.Attr & faDirectory) && rec.Name == name) {
      found = true;
      if (FullName) *FullName = zcExtractFilePath(Path) + rec.Name;
      if (Size) *Size = rec.Size;
    }
  } while (!found && FindNext(rec) == 0);
  FindClose(rec);
  return found;
}

// Goes depth first: the contents of the subfolders are reported before the folder's own entries,
// with one search open per level. The record passed to Proc is valid only during the call, as it
// is reused for the next entry and then freed. An exception from Proc ends the whole enumeration,
// and each level closes its search on the way out.
void zcEnumFiles(const String& Folder, const String& ExtFilter, Byte Kinds, const TZCLEnumFilesProc& Proc,
                 bool Recursive) {
  const String folder = zcIncludeTrailingPathDelimiter(Folder);
  TZCLFindFileInfo* info = nullptr;
  // Subfolders are searched without ExtFilter and whatever Kinds says, so files below them are
  // reached even when only files are wanted.
  if (Recursive && zcFindFirst(folder, zcfkFolders, info)) {
    try {
      do {
        zcEnumFiles(info->GetFullFileName(), ExtFilter, Kinds, Proc, true);
      } while (zcFindNext(info));
    } catch (...) {
      zcFindClose(info);
      throw;
    }
  }
  if (zcFindFirst(folder, ExtFilter, Kinds, info)) {
    try {
      do {
        Proc(info);
      } while (zcFindNext(info));
    } catch (...) {
      zcFindClose(info);
      throw;
    }
  }
}

void zcEnumFiles(const String& Folder, const String& ExtFilter, TStringList* List) {
  zcEnumFiles(
      Folder, ExtFilter, zcfkFiles, [List](TZCLFindFileInfo* Info) { List->Add(Info->GetFullFileName()); }, false);
}

// Streams

TZCLFileStream::TZCLFileStream(const String& AFileName, Word Mode)
    : TZCLFileStream(zcFileOpen(AFileName, Mode, 0), AFileName) {}

// Takes over the descriptor, which the destructor closes. For a negative handle errno must still
// be that of the failed open, so nothing that may change it should run in between.
TZCLFileStream::TZCLFileStream(Integer AHandle, const String& AFileName)
    : THandleStream(AHandle), FFileName(AFileName) {
  if (FHandle < 0) {
    // Saved before the message is built, since that work may change errno.
    const int error = errno;
    throw EFOpenError(u"Cannot open file \"%s\". %s", {AFileName, SysErrorMessage(error)});
  }
}

TZCLFileStream::~TZCLFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

Int64 TZCLFileStream::GetSize() {
  struct stat info;
  return ::fstat(FHandle, &info) == 0 ? static_cast<Int64>(info.st_size) : -1;
}

// Accepts either file stream class. For any other stream the result is false and FileName keeps
// its value.
bool TZCLFileStream::GetFileName(TStream* Stream, String& FileName) {
  TStream* inner = TZCLStreamWrapper::Unwrap(Stream);
  if (auto* own = dynamic_cast<TZCLFileStream*>(inner)) {
    FileName = own->GetFileName();
    return true;
  }
  if (auto* platform = dynamic_cast<TFileStream*>(inner)) {
    FileName = platform->GetFileName();
    return true;
  }
  return false;
}

TZCLBufferedFileStream::TZCLBufferedFileStream(const String& AFileName, Word Mode, Integer BufferSize)
    : TZCLBufferedStream(new TZCLFileStream(AFileName, Mode), soOwned, BufferSize) {}

namespace {
constexpr Integer kFileBufferSize = 0x40000;
}

TZCLBufferedFileStream* StreamCreateFileReader(const String& FileName) {
  // Raises EFOpenError when the file cannot be opened; the overload with a TStream parameter
  // returns false instead. The caller owns the stream.
  return new TZCLBufferedFileStream(FileName, fmOpenRead | fmShareDenyNone, kFileBufferSize);
}

TZCLBufferedFileStream* StreamCreateFileWriter(const String& FileName) {
  // fmCreate empties an existing file as soon as it is opened, before anything is written.
  return new TZCLBufferedFileStream(FileName, fmCreate | fmShareDenyNone, kFileBufferSize);
}

bool StreamCreateFileReader(const String& FileName, TStream*& Stream) {
  // A file that is not there is the common answer here (settings not saved yet): it costs no
  // exception, whose stack capture and unwinding cost more than the look.
  if (zcFileGetAttr(FileName) == INVALID_FILE_ATTRIBUTES) {
    Stream = nullptr;
    return false;
  }
  // The file may still be unreadable, be a folder, or vanish after the look above, so the open can
  // raise all the same.
  try {
    Stream = StreamCreateFileReader(FileName);
    return true;
  } catch (...) {
    Stream = nullptr;
    return false;
  }
}

bool StreamCreateFileWriter(const String& FileName, TStream*& Stream) {
  try {
    Stream = StreamCreateFileWriter(FileName);
    return true;
  } catch (...) {
    Stream = nullptr;
    return false;
  }
}

// False means only that the target could not be created; errors while copying or flushing are
// raised. The holder frees the file stream in both cases.
bool StreamSaveToFile(TStream* Stream, const String& FileName) {
  TObjectHolder<TZCLBufferedFileStream> file;
  try {
    file.Reset(StreamCreateFileWriter(FileName));
  } catch (...) {
    return false;
  }
  // Copying starts at the beginning wherever the source stood, and its former position is not
  // restored.
  Stream->SetPosition(0);
  StreamCopyAll(file.Get(), Stream);
  // Written back here so a write error raises instead of being lost in the destructor.
  file->Flush();
  return true;
}

bool StreamContainerSaveToFile(IZCLStreamContainer* Container, const String& FileName) {
  TStream* stream = Container->LockStream();
  try {
    const bool result = StreamSaveToFile(stream, FileName);
    Container->UnlockStream();
    return result;
  } catch (...) {
    // The container must be unlocked on this path too, because StreamSaveToFile raises on write
    // errors.
    Container->UnlockStream();
    throw;
  }
}
