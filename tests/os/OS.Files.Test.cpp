/*
 * Exercises the file layer on a real file system, from path mapping and splitting through copying,
 * searching and attributes to the private temp folder and library loading. Most cases build their
 * files below the test's temp folder with Dir() and Write(), call the layer, then check its answer
 * against Read(), a second query or a direct POSIX call. Failure is expected as a return value
 * (false, -1, null, an empty path or INVALID_FILE_ATTRIBUTES), not as an exception. Steps inside a
 * case build on the files left by the steps before, so their order matters.
 */
#include "os/OS.Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// Ends in "/", so callers append a bare name to get a full path.
String Dir() { return UTF8ToString(TempDir()) + u"/"; }

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the next call looks at it. Existing content is replaced; a path that cannot be opened is
// silently ignored.
void Write(const String& path, const std::string& text) { std::ofstream(StringToUTF8(path), std::ios::binary) << text; }

// A missing file reads as "", the same as an empty one, so existence has to be checked separately.
std::string Read(const String& path) {
  std::ifstream in(StringToUTF8(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The drive letter is dropped, so paths on C: and D: land under the same root, and a server name
// becomes the first folder. Both spellings of a network path must give the same result.
TEST(Paths, StoredWindowsPathsMapToPlainPaths) {
  struct {
    String stored, mapped;
  } cases[] = {
      {u"C:\\Skins\\Dark\\skin.xml", u"/Skins/Dark/skin.xml"},
      {u"c:\\", u"/"},
      {u"\\\\?\\D:\\very\\long", u"/very/long"},
      {u"\\\\?\\UNC\\server\\share\\a.png", u"/server/share/a.png"},
      {u"\\\\server\\share\\a.png", u"/server/share/a.png"},
      {u"images\\button.png", u"images/button.png"},
      {u"/already/plain", u"/already/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapStoredPath(c.stored), c.mapped) << StringToUTF8(c.stored);
}

TEST(Paths, SplittingAcceptsBothDelimiters) {
  // The cut falls after the last delimiter of either kind, and the delimiters that remain are not
  // converted.
  EXPECT_EQ(ExtractFilePath(u"skins\\dark/skin.xml"), u"skins\\dark/");
  EXPECT_EQ(ExtractFileName(u"skins\\dark\\skin.xml"), u"skin.xml");
  EXPECT_EQ(ExtractFileDir(u"/a/b.txt"), u"/a");
  // The root keeps its slash, while "/a/" in the line above loses it.
  EXPECT_EQ(ExtractFileDir(u"/b.txt"), u"/");
  // The only dot belongs to the folder, so the name has no extension.
  EXPECT_EQ(ExtractFileExt(u"/a.dir/name"), u"");
  EXPECT_EQ(ExtractFileExt(u"archive.tar.gz"), u".gz");
  EXPECT_EQ(ChangeFileExt(u"/x/skin.zephse", u".bak"), u"/x/skin.bak");
  EXPECT_EQ(ChangeFileExt(u"/x/README", u".txt"), u"/x/README.txt");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/x"), u"/x/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/x//"), u"/x");
  // "." vanishes, "b/.." cancels out and the trailing slash survives.
  EXPECT_EQ(ExpandFileName(u"/a/./b/../c/"), u"/a/c/");
  // Going up from the root stays at the root.
  EXPECT_EQ(ExpandFileName(u"/../.."), u"/");
}

TEST(Paths, ContainerNamesNeedAnExistingContainer) {
  String archive = Dir() + u"pack.zip";
  Write(archive, "zip");
  String container, part;
  // The archive must already be on disk here, because the split depends on the part before ":"
  // being a file.
  ASSERT_TRUE(SplitContainerPath(archive + u":images/a.png", container, part));
  EXPECT_EQ(container, archive);
  EXPECT_EQ(part, u"images/a.png");
  // ":" is an ordinary character when the text before it is not a file.
  EXPECT_FALSE(SplitContainerPath(Dir() + u"notes:draft.txt", container, part));
}

// Each call changes what the next one finds: b is copied, overwritten and moved to c, then a
// replaces c, and c is deleted. Moving a call changes the expected results after it.
TEST(Files, CopyMoveDeleteReportByResult) {
  String a = Dir() + u"a.txt", b = Dir() + u"b.txt", c = Dir() + u"sub/c.txt";
  Write(a, "alpha");
  EXPECT_TRUE(CopyFile(a, b, true));
  EXPECT_FALSE(CopyFile(a, b, true));  // exists
  Write(a, "alpha2");
  EXPECT_TRUE(CopyFile(a, b, false));
  EXPECT_EQ(Read(b), "alpha2");
  EXPECT_FALSE(MoveFile(b, c));  // no such folder
  ASSERT_TRUE(ForceDirectories(Dir() + u"sub"));
  EXPECT_TRUE(MoveFile(b, c));
  EXPECT_FALSE(FileExists(b));
  EXPECT_EQ(Read(c), "alpha2");
  EXPECT_FALSE(MoveFile(a, c));  // target exists
  EXPECT_TRUE(MoveFile(a, c, true));
  EXPECT_TRUE(DeleteFile(c));
  EXPECT_FALSE(DeleteFile(c));
  EXPECT_FALSE(DeleteFile(Dir() + u"sub"));  // a folder is no file
  EXPECT_TRUE(DirectoryExists(Dir() + u"sub/"));
  EXPECT_EQ(FileSize(Dir() + u"sub"), -1);
}

// On success the new file is consumed and the old content ends up in the backup. The second call
// has no replacement file to use, so the target must still read "new".
TEST(Files, ReplaceKeepsABackupAndLeavesTheTargetOnFailure) {
  String target = Dir() + u"settings.ini", fresh = Dir() + u"settings.new", backup = Dir() + u"settings.bak";
  Write(target, "old");
  Write(fresh, "new");
  ASSERT_TRUE(ReplaceFile(target, fresh, backup));
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(Read(backup), "old");
  EXPECT_FALSE(FileExists(fresh));
  EXPECT_FALSE(ReplaceFile(target, Dir() + u"missing.new", u""));
  EXPECT_EQ(Read(target), "new");
}

TEST(Files, AttributesFollowPermissionsAndDotNames) {
  String hidden = Dir() + u".hidden", plain = Dir() + u"plain";
  Write(hidden, "");
  Write(plain, "");
  EXPECT_TRUE(FileGetAttr(hidden) & faHidden);
  EXPECT_FALSE(FileGetAttr(plain) & (faHidden | faReadOnly | faDirectory));
  ASSERT_TRUE(FileSetAttr(plain, faReadOnly));
  EXPECT_TRUE(FileGetAttr(plain) & faReadOnly);
  ASSERT_TRUE(FileSetAttr(plain, 0));
  EXPECT_FALSE(FileGetAttr(plain) & faReadOnly);
  EXPECT_EQ(FileGetAttr(Dir() + u"none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(FileGetAttr(u""), INVALID_FILE_ATTRIBUTES);
  // "\" is part of a name here: "ab\" is its own file, and "a\.b" is not hidden.
  Write(Dir() + u"ab\\", "");
  // Were "\" a delimiter, the name would be ".b" and count as hidden.
  Write(Dir() + u"a\\.b", "");
  EXPECT_NE(FileGetAttr(Dir() + u"ab\\"), INVALID_FILE_ATTRIBUTES);
  // Guards against a trailing "\" being trimmed, which would make both names reach the same file.
  EXPECT_EQ(FileGetAttr(Dir() + u"ab"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(FileGetAttr(Dir() + u"a\\.b") & faHidden);
  UInt64 device = 0, inode = 0;
  EXPECT_TRUE(GetFileIdentity(Dir() + u"ab\\", device, inode));
  EXPECT_FALSE(GetFileIdentity(Dir() + u"ab", device, inode));
}

TEST(Files, FileTimesRoundTripThroughTheSystemEpoch) {
  String file = Dir() + u"t.txt";
  Write(file, "x");
  // File times count 100 ns units from 1601, so this is (1700000000 + 11644473600) * 10^7 +
  // 5000000 = 133444736005000000. The half second shows that the round trip keeps fractions.
  TFileTime when = UnixTimeToFileTime(1700000000, 500000000);
  ASSERT_TRUE(SetFileTimes(file, nullptr, &when));
  TFileTime write = 0;
  ASSERT_TRUE(GetFileTimes(file, nullptr, nullptr, &write));
  EXPECT_EQ(write, when);
  // Converting back yields whole seconds; the half second is dropped.
  EXPECT_EQ(FileTimeToUnixTime(when), 1700000000);
  EXPECT_EQ(UnixTimeToFileTime(0), 116444736000000000LL);
}

TEST(Search, MasksMatchIgnoringCaseAndFilterByAttributes) {
  String dir = Dir();
  for (const char16_t* name : {u"a.PNG", u"b.png", u"c.jpg", u".secret.png", u"noext"}) Write(dir + name, "");
  ForceDirectories(dir + u"folder.png");
  // Collects names until FindNext returns nonzero, then sorts them, since a folder has no
  // guaranteed order.
  auto find = [&](StringView mask, DWORD attr) {
    std::vector<String> names;
    TSearchRec rec;
    for (int r = FindFirst(dir + String(mask), attr, rec); r == 0; r = FindNext(rec)) names.push_back(rec.Name);
    FindClose(rec);
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(find(u"*.png", 0), (std::vector<String>{u"a.PNG", u"b.png"}));
  // Attribute bits add hidden entries and folders to the ordinary files; they do not restrict the
  // result to those kinds.
  EXPECT_EQ(find(u"*.png", faHidden | faDirectory), (std::vector<String>{u".secret.png", u"a.PNG", u"b.png", u"folder.png"}));
  EXPECT_EQ(find(u"?.jpg", 0), (std::vector<String>{u"c.jpg"}));
  // "*.*" matches "noext" too, although that name has no dot.
  EXPECT_EQ(find(u"*.*", 0), (std::vector<String>{u"a.PNG", u"b.png", u"c.jpg", u"noext"}));
  TSearchRec rec;
  EXPECT_NE(FindFirst(dir + u"*.gif", 0, rec), 0);
  EXPECT_NE(FindFirst(dir + u"missing/*", 0, rec), 0);
  EXPECT_EQ(rec.FindHandle, nullptr);
}

// A listing reads kinds from the folder where a search looks each entry up: both must agree on
// every kind of entry, also in a folder whose entries cannot be looked up.
TEST(Search, FolderListingAgreesWithASearch) {
  const String dir = Dir() + u"listing/";
  ForceDirectories(dir + u"sub");
  Write(dir + u"a.mp3", "abc");
  Write(dir + u".hidden", "12345");
  // Link targets are relative to the folder holding the link, so the first two resolve and "gone"
  // does not.
  ASSERT_EQ(symlink("a.mp3", StringToUTF8(dir + u"to-file").c_str()), 0);
  ASSERT_EQ(symlink("sub", StringToUTF8(dir + u"to-folder").c_str()), 0);
  ASSERT_EQ(symlink("gone", StringToUTF8(dir + u"dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(StringToUTF8(dir + u"pipe").c_str(), 0600), 0);
  ForceDirectories(dir + u"closed/inner");
  Write(dir + u"closed/f", "x");
  // Turns a search into rows comparable with listed(): folders as "name/", files as "name=size".
  // The dot entries and those marked faSysFile are left out, and sizes become -1 when not asked
  // for.
  const auto searched = [](const String& folder, bool sizes) {
    std::vector<String> rows;
    TSearchRec rec;
    for (int r = FindFirst(folder + u"*", faAnyFile, rec); r == 0; r = FindNext(rec))
      if (rec.Name != u"." && rec.Name != u".." && !(rec.Attr & faSysFile))
        rows.push_back(rec.Name + ((rec.Attr & faDirectory) ? u"/" : u"=" + UTF8ToString(std::to_string(sizes ? rec.Size : -1))));
    FindClose(rec);
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const auto listed = [](const String& folder, bool sizes) {
    std::vector<String> rows;
    std::vector<TFolderEntry> entries;
    EXPECT_TRUE(ListFolder(folder, sizes, entries));
    for (const TFolderEntry& e : entries)
      rows.push_back(e.Name + (e.IsFolder ? u"/" : u"=" + UTF8ToString(std::to_string(sizes ? e.Size : -1))));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  // A link counts as what it points to: to-file has the 3 bytes of a.mp3. The dangling link and
  // the pipe do not appear.
  EXPECT_EQ(listed(dir, true), (std::vector<String>{u".hidden=5", u"a.mp3=3", u"closed/", u"sub/", u"to-file=3",
                                                    u"to-folder/"}));
  EXPECT_EQ(listed(dir, true), searched(dir, true));
  EXPECT_EQ(listed(dir, false), (std::vector<String>{u".hidden=-1", u"a.mp3=-1", u"closed/", u"sub/",
                                                     u"to-file=-1", u"to-folder/"}));
  // Readable but not searchable.
  ASSERT_EQ(chmod(StringToUTF8(dir + u"closed").c_str(), 0400), 0);
  // Without the execute bit names can be read but entries cannot be looked up. Only agreement is
  // checked, not a fixed list.
  for (bool sizes : {false, true}) EXPECT_EQ(listed(dir + u"closed/", sizes), searched(dir + u"closed/", sizes));
  chmod(StringToUTF8(dir + u"closed").c_str(), 0700);
  // Starts with one element, so the last check proves that a failed listing empties the vector.
  std::vector<TFolderEntry> entries(1);
  EXPECT_FALSE(ListFolder(dir + u"missing/", false, entries));
  EXPECT_TRUE(entries.empty());
}

// "*a*a*a*" needs three letters to match, so "aaa" passes and "aa" fails, which tests that stars
// can match nothing.
TEST(Search, MaskTable) {
  struct {
    const char16_t *name, *mask;
    bool match;
  } cases[] = {
      {u"skin.xml", u"*", true},     {u"skin.xml", u"*.XML", true}, {u"skin.xml", u"s*n.x?l", true},
      {u"skin.xml", u"*.xm", false}, {u"aaa", u"*a*a*a*", true},    {u"aa", u"*a*a*a*", false},
      {u"", u"*", true},             {u"x", u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << StringToUTF8(c.name) << " " << StringToUTF8(c.mask);
}

TEST(Files, TempFilesAndFreeSpace) {
  String temp = GetTempFileName(Dir(), u"zt");
  ASSERT_FALSE(temp.empty());
  // The call creates the file as well as choosing its name.
  EXPECT_TRUE(FileExists(temp));
  EXPECT_EQ(GetTempPath().back(), u'/');
  UInt64 freeBytes = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpace(Dir(), &freeBytes, &total));
  EXPECT_GT(total, 0u);
}

TEST(Files, PrivateTempFolderIsTheUsersAlone) {
  const std::string root = TempDir() + "/private-temp";
  ::mkdir(root.c_str(), 0755);
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", root.c_str(), 1);
  const std::string own = root + "/zephse-" + std::to_string(::getuid());
  struct stat info;
  const String path = GetPrivateTempPath();
  EXPECT_EQ(path, UTF8ToString(own + "/"));
  // lstat does not follow links, so this examines the entry itself.
  ASSERT_EQ(::lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::chmod(own.c_str(), 0755);  // widened by someone: narrowed again
  EXPECT_EQ(GetPrivateTempPath(), path);
  ::lstat(own.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A link or a file in its place is refused.
  ::rmdir(own.c_str());
  // The link's target is a folder with mode 0700 made by the same user, so being a link is what
  // gets it refused.
  const std::string elsewhere = root + "/elsewhere";
  ::mkdir(elsewhere.c_str(), 0700);
  ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
  EXPECT_EQ(GetPrivateTempPath(), u"");
  ::unlink(own.c_str());
  Write(UTF8ToString(own), "x");
  EXPECT_EQ(GetPrivateTempPath(), u"");
  ::unlink(own.c_str());
  // An unset variable is removed again rather than left set to an empty value.
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

TEST(Modules, LoadsSystemLibrariesAndReportsMissingOnes) {
  HMODULE z = LoadLibrary(u"libz.so.1");
  ASSERT_NE(z, nullptr);
  EXPECT_NE(GetProcAddress(z, "zlibVersion"), nullptr);
  EXPECT_EQ(GetProcAddress(z, "no_such_symbol"), nullptr);
  EXPECT_TRUE(FreeLibrary(z));
  EXPECT_EQ(LoadLibrary(u"libzephse-missing.so"), nullptr);
}

}  // namespace
