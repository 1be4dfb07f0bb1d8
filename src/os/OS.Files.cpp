/*
 * Turns path strings into UTF-8 and carries out path splitting, attribute and time queries,
 * copying, searching and library loading through POSIX calls. Most routines keep no state between
 * calls: they hand back a result and leave the reason for a failed system call in errno, which is
 * why several save errno before cleaning up. A search is the exception, since FindFirst stores an
 * open directory in the caller's record, FindNext reads on from it and FindClose releases it.
 * Copies and byte writes go to a temporary file beside the target first, and a rename or link then
 * puts the finished file in place.
 */
#include "os/OS.Files.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/OS.Environment.h"

namespace {
// The result is a temporary, so N(Path).c_str() is valid only until the end of the full expression
// it stands in. Code that needs the bytes longer keeps the std::string in a variable.
std::string N(StringView s) { return StringToUTF8(s); }

// Seconds between 1601-01-01 and 1970-01-01.
constexpr Int64 EpochDelta = 11644473600LL;

// Folds ASCII letters only: "a" (97) becomes "A" (65), while "é" and "É" stay different. Masks and
// stored path prefixes are compared by this rule.
Char FoldCase(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }

size_t LastDelimiter(StringView path) {
  // Counting i from size down to 1 and reading at i - 1 keeps the unsigned index from wrapping
  // below zero, and an empty path skips the loop.
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathDelimiter(path[i - 1])) return i - 1;
  return StringView::npos;
}

// For a link, the callers pass the stat of its target, so the link itself has to be reported
// separately through isLink. A link to a folder thus gets both faDirectory and faSymLink.
DWORD AttributesOf(const struct stat& st, StringView name, bool isLink) {
  DWORD attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  // Read-only means that no write bit is set for anyone. It does not tell whether this process may
  // write: a 0644 file of another user is not marked.
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attr |= faReadOnly;
  if (!name.empty() && name[0] == u'.' && name != u"." && name != u"..") attr |= faHidden;
  if (isLink) attr |= faSymLink;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attr |= faSysFile;
  // faArchive stands for a plain file with nothing else to report, so it does not join other bits:
  // a 0444 file "a.txt" yields 0x01, not 0x21.
  if (attr == 0) attr = faArchive;
  return attr;
}

TFileTime FromTimespec(const timespec& ts) { return UnixTimeToFileTime(ts.tv_sec, ts.tv_nsec); }

// State of one running search, allocated by FindFirst, held in TSearchRec::FindHandle and freed by
// FindClose. A copied TSearchRec shares the pointer, so only one of the copies may be closed.
struct TFindState {
  DIR* Dir = nullptr;
  std::string Folder;
  String Mask;
  DWORD Attr = 0;
};

// The entries of a search: files always; folders, hidden and system entries only when asked.
int NextMatch(TSearchRec& F) {
  auto* state = static_cast<TFindState*>(F.FindHandle);
  while (dirent* entry = readdir(state->Dir)) {
    String name = UTF8ToString(entry->d_name);
    // The mask is tested before any look-up, so names that do not match cost no stat call.
    if (!MatchesMask(name, state->Mask)) continue;
    // One look-up per entry, relative to the open folder.
    const int folder = dirfd(state->Dir);
    struct stat st;
    // An entry deleted between readdir and this look-up is passed over and the search goes on.
    if (fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool isLink = S_ISLNK(st.st_mode);
    // The second look-up overwrites st, so size, times and kind below are those of the link's
    // target.
    if (isLink && fstatat(folder, entry->d_name, &st, 0) != 0) continue;  // dangling link
    DWORD attr = AttributesOf(st, name, isLink);
    // Drops an entry that has one of the three special bits the caller did not ask for. With Attr
    // 0 a folder gives 0x10 & ~0 & 0x16 = 0x10 and is skipped; with faAnyFile the result is 0 and
    // it is kept. Read-only and link bits do not exclude anything.
    if (attr & ~state->Attr & (faDirectory | faHidden | faSysFile)) continue;
    F.Name = std::move(name);
    F.Attr = attr;
    F.Size = S_ISDIR(st.st_mode) ? 0 : Int64(st.st_size);
    F.LastWriteTime = FromTimespec(st.st_mtim);
    F.LastAccessTime = FromTimespec(st.st_atim);
    F.CreationTime = FromTimespec(st.st_ctim);  // Linux keeps no creation time here
    return 0;
  }
  return ENOENT;
}

// Copies the bytes, permission bits and times of a source that is not a folder. The temporary file
// lies in the target's folder because rename and link work only within one file system.
bool CopyContents(const std::string& source, const std::string& target, bool failIfExists) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    if (errno == 0) errno = EISDIR;
    return false;
  }
  // Write beside the target and rename, so that a failed copy never leaves a truncated target.
  std::string temp = target + ".zephse-copy";
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take fewer bytes than asked, so the inner loop goes on from done until the whole
    // block is out. An interrupted call is repeated.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  // The close and unlink calls below may change errno, so the value from the copy loop is kept
  // here and put back at the end.
  int saved = errno;
  ::close(in);
  // Some file systems report a failed write only at close, so an error here must stop the
  // temporary file from replacing the target.
  if (::close(out) != 0) ok = false;
  if (ok) {
    timespec times[2] = {st.st_atim, st.st_mtim};
    // Set before the move, so the target appears with the source's times already in place. The
    // result is not tested: failing to set the times does not fail the copy.
    utimensat(AT_FDCWD, temp.c_str(), times, 0);
    if (failIfExists) {
      // link() fails when the target exists, which makes the check and the move one step.
      ok = ::link(temp.c_str(), target.c_str()) == 0;
      saved = errno;
      ::unlink(temp.c_str());
    } else {
      // rename replaces an existing target in one step; a reader sees either the old file or the
      // complete new one.
      ok = ::rename(temp.c_str(), target.c_str()) == 0;
      saved = errno;
    }
  }
  if (!ok) ::unlink(temp.c_str());
  errno = saved;
  return ok;
}
}  // namespace

bool IsPathDelimiter(Char C) { return C == u'/' || C == u'\\'; }

// The order of steps matters: prefixes go first, then slashes are turned, then the drive is cut,
// and a doubled leading slash is reduced last. "\\?\C:\Skins\a.png" becomes "C:\Skins\a.png",
// "C:/Skins/a.png" and finally "/Skins/a.png".
String MapStoredPath(StringView Path) {
  String p(Path);
  auto starts = [&](StringView prefix) {
    if (p.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (FoldCase(p[i]) != FoldCase(prefix[i])) return false;
    return true;
  };
  // The longer UNC prefix must be tested first, since the plain "\\?\" prefix matches it too. Its
  // 8 characters are replaced by two backslashes, so "\\?\UNC\server\share" ends up as
  // "/server/share" like any network name.
  if (starts(u"\\\\?\\UNC\\")) p = u"\\\\" + p.substr(8);
  else if (starts(u"\\\\?\\")) p = p.substr(4);
  for (Char& c : p)
    if (c == u'\\') c = u'/';
  // A bare "C:" becomes the root. "C:a" has no slash after the drive and becomes the relative path
  // "a".
  if (p.size() >= 2 && p[1] == u':' && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')))
    p = p.size() == 2 ? String(u"/") : p.substr(2);
  if (p.size() >= 2 && p[0] == u'/' && p[1] == u'/') p = p.substr(1);
  return p;
}

// Splits at the last ":", so "a:b:c" asks whether "a:b" is a file. An empty container or part is
// refused, and on false both outputs keep their old values.
bool SplitContainerPath(StringView Path, String& Container, String& Part) {
  size_t colon = Path.rfind(u':');
  if (colon == StringView::npos || colon == 0 || colon + 1 >= Path.size()) return false;
  StringView container = Path.substr(0, colon);
  if (!FileExists(container)) return false;
  Container = String(container);
  Part = String(Path.substr(colon + 1));
  return true;
}

String IncludeTrailingPathDelimiter(StringView Path) {
  String result(Path);
  // An empty path becomes "/", the root. Callers that mean the current folder by an empty string
  // must replace it first, as FindFirst and ListFolder do with "./".
  if (result.empty() || !IsPathDelimiter(result.back())) result.push_back(PathDelim);
  return result;
}

String ExcludeTrailingPathDelimiter(StringView Path) {
  String result(Path);
  while (result.size() > 1 && IsPathDelimiter(result.back())) result.pop_back();
  return result;
}

String ExtractFilePath(StringView Path) {
  size_t i = LastDelimiter(Path);
  return i == StringView::npos ? String() : String(Path.substr(0, i + 1));
}

String ExtractFileDir(StringView Path) {
  size_t i = LastDelimiter(Path);
  if (i == StringView::npos) return {};
  // For a path directly under the root, such as "/a", the delimiter itself is the folder; cutting
  // it would leave an empty string.
  if (i == 0) return String(Path.substr(0, 1));
  return String(Path.substr(0, i));
}

String ExtractFileName(StringView Path) {
  size_t i = LastDelimiter(Path);
  return String(i == StringView::npos ? Path : Path.substr(i + 1));
}

// Scans back from the end and stops at a delimiter, so the dot in "a.b/c" is not taken for an
// extension. A name such as ".profile" is returned whole.
String ExtractFileExt(StringView Path) {
  for (size_t i = Path.size(); i > 0; --i) {
    Char c = Path[i - 1];
    if (c == u'.') return String(Path.substr(i - 1));
    if (IsPathDelimiter(c)) break;
  }
  return {};
}

String ChangeFileExt(StringView Path, StringView Extension) {
  String ext = ExtractFileExt(Path);
  // Cuts the old extension by its length: "x/skin.png" has 10 characters, 4 of them extension, so
  // "x/skin" stays and Extension is appended as given. Extension must bring its own dot.
  return String(Path.substr(0, Path.size() - ext.size())) + String(Extension);
}

bool IsRelativePath(StringView Path) { return Path.empty() || !IsPathDelimiter(Path[0]); }

// Works on text alone, so the path need not exist. With "/home/u" as current folder, "../a/./b/"
// is joined to "/home/u/../a/./b/", ".." removes "u", "." is dropped, and the result is
// "/home/a/b/".
String ExpandFileName(StringView Path) {
  const bool absolute = !Path.empty() && Path[0] == PathDelim;
  String full = absolute ? String(Path) : IncludeTrailingPathDelimiter(GetCurrentDir()) + String(Path);
  std::vector<String> parts;
  String part;
  auto push = [&] {
    if (part == u"..") {
      // A ".." at the root has nothing to remove and is ignored, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    part.clear();
  };
  // Only "/" separates: a "\" here is part of a name, stored paths having been mapped.
  for (Char c : full) {
    if (c == PathDelim)
      push();
    else
      part.push_back(c);
  }
  // The last component has no delimiter after it, so it is pushed here. After a trailing "/" the
  // part is empty and this adds nothing.
  push();
  String result;
  for (const String& p : parts) result += u"/" + p;
  if (result.empty()) result = u"/";
  if (!full.empty() && full.back() == PathDelim && result != u"/") result += u"/";
  return result;
}

// Only "/" ends a name here: "ab\" is a file of its own, not the folder "ab".
static String WithoutTrailingSlashes(StringView Path) {
  // The length test keeps a lone "/" intact, so the root does not turn into an empty path.
  String result(Path);
  while (result.size() > 1 && result.back() == PathDelim) result.pop_back();
  return result;
}

String GetCanonicalPath(StringView Path) {
  char buffer[PATH_MAX];
  if (!realpath(N(Path).c_str(), buffer)) return {};
  return UTF8ToString(buffer);
}

bool GetFileIdentity(StringView Path, UInt64& Device, UInt64& Inode) {
  struct stat st;
  // Trailing slashes are removed because stat refuses "file/" with ENOTDIR when the name is a
  // regular file.
  if (Path.empty() || stat(N(WithoutTrailingSlashes(Path)).c_str(), &st) != 0) return false;
  Device = static_cast<UInt64>(st.st_dev);
  Inode = static_cast<UInt64>(st.st_ino);
  return true;
}

DWORD FileGetAttr(StringView Path) {
  if (Path.empty()) return INVALID_FILE_ATTRIBUTES;
  const String path = WithoutTrailingSlashes(Path);
  std::string p = N(path);
  struct stat st;
  // lstat looks at the name itself to detect a link; the stat below then refills st from the
  // target. A dangling link fails there and counts as unreadable, so FileExists is false for it.
  bool isLink = lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (stat(p.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  // The name after the last "/": "a\.b" is one name here, not a hidden ".b".
  const size_t slash = path.rfind(PathDelim);
  return AttributesOf(st, slash == String::npos ? path : path.substr(slash + 1), isLink);
}

bool FileSetAttr(StringView Path, DWORD Attributes) {
  std::string p = N(Path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Read-only clears the write bit for everyone, but undoing it restores only the owner's: 0666
  // becomes 0444 and then 0644.
  if (Attributes & faReadOnly) mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else mode |= S_IWUSR;
  return chmod(p.c_str(), mode) == 0;
}

bool FileExists(StringView Path) {
  DWORD attr = FileGetAttr(Path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & faDirectory);
}

bool DirectoryExists(StringView Path) {
  DWORD attr = FileGetAttr(Path);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & faDirectory);
}

Int64 FileSize(StringView Path) {
  struct stat st;
  if (stat(N(Path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return Int64(st.st_size);
}

TFileTime UnixTimeToFileTime(Int64 Seconds, Int64 Nanoseconds) {
  // One tick is 100 ns, so second 0 of 1970 becomes 116444736000000000 and 150 ns adds 1 tick, the
  // remainder being dropped.
  return (Seconds + EpochDelta) * 10000000LL + Nanoseconds / 100;
}

Int64 FileTimeToUnixTime(TFileTime Time) {
  Int64 seconds = Time / 10000000LL;
  // Division rounds toward zero: for Time -1 it gives 0 with remainder -1, and the correction
  // makes it second -1, the one that holds that moment.
  if (Time % 10000000LL < 0) --seconds;  // floor for times before 1601
  return seconds - EpochDelta;
}

// Each output may be null when the caller does not need it. Creation receives the inode's change
// time, the same value a search reports.
bool GetFileTimes(StringView Path, TFileTime* Creation, TFileTime* LastAccess, TFileTime* LastWrite) {
  struct stat st;
  if (stat(N(Path).c_str(), &st) != 0) return false;
  if (Creation) *Creation = FromTimespec(st.st_ctim);
  if (LastAccess) *LastAccess = FromTimespec(st.st_atim);
  if (LastWrite) *LastWrite = FromTimespec(st.st_mtim);
  return true;
}

bool SetFileTimes(StringView Path, const TFileTime* LastAccess, const TFileTime* LastWrite) {
  timespec times[2];
  auto fill = [](timespec& ts, const TFileTime* t) {
    if (!t) {
      ts.tv_sec = 0;
      // A null time is left as it is on disk; UTIME_OMIT tells utimensat to skip it.
      ts.tv_nsec = UTIME_OMIT;
      return;
    }
    Int64 ticks = *t - EpochDelta * 10000000LL;
    Int64 seconds = ticks / 10000000LL, rest = ticks % 10000000LL;
    // tv_nsec must lie between 0 and 999999999, so a time before 1970 borrows a second: ticks -1
    // becomes second -1 with rest 9999999, which is 999999900 ns.
    if (rest < 0) {
      rest += 10000000LL;
      --seconds;
    }
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long(rest * 100);
  };
  fill(times[0], LastAccess);
  fill(times[1], LastWrite);
  return utimensat(AT_FDCWD, N(Path).c_str(), times, 0) == 0;
}

bool CopyFile(StringView Source, StringView Target, bool FailIfExists) {
  std::string target = N(Target);
  // This early test avoids copying a whole file for nothing. A target that appears later is still
  // caught by the link step in CopyContents.
  if (FailIfExists && access(target.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return CopyContents(N(Source), target, FailIfExists);
}

bool MoveFile(StringView Source, StringView Target, bool ReplaceExisting) {
  std::string source = N(Source), target = N(Target);
  if (!ReplaceExisting && access(target.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  if (::rename(source.c_str(), target.c_str()) == 0) return true;
  // EXDEV means that the two names lie on different file systems, where rename cannot work. Any
  // other error is final.
  if (errno != EXDEV) return false;
  if (!CopyContents(source, target, !ReplaceExisting)) return false;
  // The source goes only after the copy is complete. If it cannot be removed, the result is false
  // and both files exist.
  return ::unlink(source.c_str()) == 0;
}

bool DeleteFile(StringView Path) {
  std::string p = N(Path);
  struct stat st;
  // lstat does not follow links, so a link to a folder is itself deleted rather than refused as a
  // folder.
  if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(p.c_str()) == 0;
}

bool ReplaceFile(StringView Replaced, StringView Replacement, StringView Backup) {
  std::string replaced = N(Replaced), replacement = N(Replacement);
  if (access(replaced.c_str(), F_OK) != 0 || access(replacement.c_str(), F_OK) != 0) return false;
  if (!Backup.empty()) {
    // The backup is a second name of the old file: the rename below then swaps atomically.
    std::string backup = N(Backup);
    ::unlink(backup.c_str());
    // Where no hard link can be made, the old file is copied instead. If that fails too, the
    // function returns before Replaced is touched.
    if (::link(replaced.c_str(), backup.c_str()) != 0 && !CopyContents(replaced, backup, false)) return false;
  }
  // Works within one file system only: unlike MoveFile, there is no copy when Replacement lies on
  // another one.
  return ::rename(replacement.c_str(), replaced.c_str()) == 0;
}

bool CreateDir(StringView Path) { return ::mkdir(N(Path).c_str(), 0777) == 0; }

bool RemoveDir(StringView Path) { return ::rmdir(N(Path).c_str()) == 0; }

bool ForceDirectories(StringView Path) {
  if (Path.empty()) return false;
  // Only "/" separates, as in ExpandFileName: "a\b" is one folder, and "ab\" is not "ab".
  String full = WithoutTrailingSlashes(ExpandFileName(Path));
  // Asked of the name itself: DirectoryExists would drop a trailing "\".
  auto isFolder = [&full] {
    struct stat st;
    return stat(N(full).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  if (isFolder()) return true;
  const size_t slash = full.rfind(PathDelim);
  // Creates the parents first by recursion: "/a/b/c" asks for "/a/b", which asks for "/a". There
  // the slash is at index 0, so the recursion ends.
  if (slash != String::npos && slash > 0 && !ForceDirectories(StringView(full).substr(0, slash))) return false;
  // The second isFolder accepts a folder that another process or thread made between the first
  // test and mkdir.
  return CreateDir(full) || isFolder();
}

// On a mismatch the last "*" takes one more character and matching resumes behind it. For "abcab"
// and "*ab", the first "ab" fits but "c" does not, so the star grows until it covers "abc" and the
// final "ab" matches.
bool MatchesMask(StringView Name, StringView Mask) {
  // Iterative wildcard match with backtracking to the last "*".
  size_t n = 0, m = 0, starM = StringView::npos, starN = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && (Mask[m] == u'?' || FoldCase(Mask[m]) == FoldCase(Name[n]))) {
      ++n;
      ++m;
    } else if (m < Mask.size() && Mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (starM != StringView::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == u'*') ++m;
  // "*.*" matches names without a dot too, as on the system.
  if (m + 1 == Mask.size() && Mask[m] == u'.' && m > 0 && Mask[m - 1] == u'*') return true;
  // The same rule lets "skin.*" match the name "skin": the name is used up while ".*" is left
  // over.
  if (m + 2 == Mask.size() && Mask[m] == u'.' && Mask[m + 1] == u'*') return true;
  return m == Mask.size();
}

int FindFirst(StringView Path, DWORD Attr, TSearchRec& F) {
  // Ends a search still held in F, so a record can be reused. FindHandle must therefore be null or
  // valid on entry, which its default value ensures.
  FindClose(F);
  // Only "/" ends the folder: a "\" belongs to the mask's name.
  const size_t slash = Path.rfind(PathDelim);
  String folder(slash == StringView::npos ? StringView() : Path.substr(0, slash + 1));
  String mask(slash == StringView::npos ? Path : Path.substr(slash + 1));
  if (mask.empty()) mask = u"*";
  auto* state = new TFindState;
  state->Folder = N(folder.empty() ? String(u"./") : IncludeTrailingPathDelimiter(folder));
  state->Mask = mask;
  state->Attr = Attr;
  state->Dir = opendir(state->Folder.c_str());
  if (!state->Dir) {
    // Saved before the delete, which could change errno.
    int error = errno;
    delete state;
    return error;
  }
  F.FindHandle = state;
  // Records for the caller which kinds are left out; NextMatch itself filters by state->Attr.
  F.ExcludeAttr = ~Attr & (faDirectory | faHidden | faSysFile);
  int result = NextMatch(F);
  // A search without a first match is closed here, so the caller owes a FindClose only after a
  // result of 0.
  if (result != 0) FindClose(F);
  return result;
}

int FindNext(TSearchRec& F) {
  // No search is open, either because FindFirst failed or because FindClose was called. Reaching
  // the end gives ENOENT instead and leaves the handle open.
  if (!F.FindHandle) return EBADF;
  return NextMatch(F);
}

void FindClose(TSearchRec& F) {
  if (auto* state = static_cast<TFindState*>(F.FindHandle)) {
    closedir(state->Dir);
    delete state;
    // Clearing the handle makes a second FindClose do nothing.
    F.FindHandle = nullptr;
  }
}

bool ListFolder(StringView Folder, bool WithSizes, std::vector<TFolderEntry>& Entries) {
  Entries.clear();
  const std::string path = N(Folder.empty() ? String(u"./") : IncludeTrailingPathDelimiter(Folder));
  DIR* dir = opendir(path.c_str());
  if (!dir) return false;
  const int folder = dirfd(dir);
  // Where entries cannot be looked up (no search right), a search skips them all: so does this.
  const bool searchable = faccessat(folder, ".", X_OK, AT_EACCESS) == 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (!searchable) continue;
    unsigned char type = entry->d_type;
    Int64 size = -1;
    // d_type answers for plain files and folders without a stat call. Links need one for their
    // target's kind, and some file systems report DT_UNKNOWN for every entry.
    if (type == DT_LNK || type == DT_UNKNOWN || (type == DT_REG && WithSizes)) {
      struct stat st;
      if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(st.st_mode) && fstatat(folder, name, &st, 0) != 0) continue;  // dangling link
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      if (type == DT_REG && WithSizes) size = Int64(st.st_size);
    }
    if (type != DT_DIR && type != DT_REG) continue;
    TFolderEntry& e = Entries.emplace_back();
    e.Name = UTF8ToString(name);
    e.IsFolder = type == DT_DIR;
    e.Size = size;
  }
  closedir(dir);
  return true;
}

String GetTempPath() { return GetUserFolder(TUserFolder::Temp); }

String GetPrivateTempPath() {
  const std::string path = N(GetTempPath()) + "zephse-" + std::to_string(::getuid());
  // An existing name is accepted for now; whether it is a folder and whose it is gets tested
  // below.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Checked on the opened folder itself, so the name cannot be swapped between test and use.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Opening a link or a non-folder fails with one of these two codes; both are reported as
    // EPERM, as for a folder owned by someone else.
    if (errno == ELOOP || errno == ENOTDIR) errno = EPERM;
    return {};
  }
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && info.st_uid != ::getuid()) {
    errno = EPERM;
    ok = false;
  }
  // Only a folder with group or other bits is changed: 0755 & 0077 is 0055, so it is narrowed,
  // while 0700 is left alone.
  if (ok && (info.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0) ok = false;
  ::close(fd);
  return ok ? UTF8ToString(path + "/") : String();
}

String GetTempFileName(StringView Folder, StringView Prefix) {
  std::string pattern = N(IncludeTrailingPathDelimiter(Folder)) + N(Prefix) + "XXXXXX";
  // mkstemp creates the file and writes the chosen letters over the six "X" in pattern. The file
  // stays on disk after the close, which keeps the name taken; the caller has to delete it.
  int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return UTF8ToString(pattern);
}

bool GetDiskFreeSpace(StringView Path, UInt64* FreeBytes, UInt64* TotalBytes) {
  struct statvfs st;
  if (statvfs(N(Path).c_str(), &st) != 0) return false;
  // f_bavail counts the blocks open to ordinary users, without those reserved for root. The cast
  // comes first so that the product is computed in 64 bits.
  if (FreeBytes) *FreeBytes = UInt64(st.f_bavail) * st.f_frsize;
  if (TotalBytes) *TotalBytes = UInt64(st.f_blocks) * st.f_frsize;
  return true;
}

String GetCurrentDir() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return {};
  return UTF8ToString(buffer);
}

// The current folder belongs to the whole process, so this changes what relative paths mean in
// every thread, ExpandFileName included.
bool SetCurrentDir(StringView Path) { return chdir(N(Path).c_str()) == 0; }

HMODULE LoadLibrary(StringView Name) {
  if (Name.empty()) return nullptr;
  std::string name = N(Name);
  void* handle = nullptr;
  // A name with a slash is a path and goes straight to dlopen. A bare name is tried in the program
  // folder first, and if it is absent or fails to load there, dlopen searches the system's paths.
  if (name.find('/') == std::string::npos) {
    std::string local = N(GetProgramFolder()) + name;
    if (access(local.c_str(), F_OK) == 0) handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  return static_cast<HMODULE>(handle);
}

void* GetProcAddress(HMODULE Module, const char* Name) { return Module ? dlsym(Module, Name) : nullptr; }

bool FreeLibrary(HMODULE Module) { return Module && dlclose(Module) == 0; }

namespace detail {

bool ReadFileBytes(const std::string& Path, std::string& Bytes, size_t MaxSize) {
  Bytes.clear();
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The size is checked before memory is allocated, so an oversized file costs nothing.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= MaxSize;
  if (ok) {
    Bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < Bytes.size()) {
      const ssize_t n = ::read(fd, Bytes.data() + done, Bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Reading 0 bytes here means that the file became shorter after fstat; done then stays below
      // the size and the read counts as failed.
      if (n <= 0) break;
      done += size_t(n);
    }
    ok = done == Bytes.size();
  }
  ::close(fd);
  if (!ok) Bytes.clear();
  return ok;
}

bool ReplaceFileBytes(const std::string& Path, const std::string& Bytes, bool Sync) {
  std::string temp = Path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < Bytes.size();) {
    const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += size_t(n);
  }
  // Must come before the rename: otherwise a crash could leave the new name pointing at data that
  // never reached the disk.
  if (ok && Sync) ok = ::fsync(fd) == 0;
  // close stands first so that it runs even when ok is already false; the other order would leak
  // the descriptor.
  ok = ::close(fd) == 0 && ok;
  // The rename is tried only after a complete write. If either fails, the temporary file is
  // removed and Path keeps its old contents.
  if (!ok || ::rename(temp.c_str(), Path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace detail
