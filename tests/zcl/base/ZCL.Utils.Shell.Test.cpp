/*
 * Drives the shell helpers and checks what they launch, move, request or parse. One fixture
 * replaces the process-wide launcher with a recorder, so the tests compare what would have been
 * opened. Another points XDG_DATA_HOME at a temporary folder, so deletions land in a private
 * trash. The launcher, environment variables, registry cache and power host outlive a single test,
 * so whoever changes one puts it back. Item ID lists obtained from TPIDLHelper belong to the
 * caller and go back through DisposePIDL.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "os/OS.Desktop.h"
#include "os/OS.Registry.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Registry.h"
#include "zcl/base/ZCL.Utils.Shell.h"

namespace fs = std::filesystem;

namespace {

String U(const std::string& Text) { return UTF8ToString(Text); }

// The temporary stream closes at the end of the statement, so the one-byte file is complete on
// return.
void Touch(const std::string& Path) { std::ofstream(Path) << "x"; }

// Takes ownership of List and frees it, so the caller's pointer is dead afterwards. A null list
// gives an empty vector, which lets failed calls be checked by size.
std::vector<String> Names(TZCLStringList* List) {
  std::unique_ptr<TZCLStringList> owned(List);
  return owned ? owned->ToArray() : std::vector<String>{};
}

// Records launches instead of starting anything.
class ShellLaunches : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetShellLauncher hands back the launcher it replaces. The new one captures this, so TearDown
    // must put the old one back before the fixture is destroyed. Returning true makes the openers
    // report success.
    FPrevious = detail::SetShellLauncher([this](const String& File, const String& Params) {
      Launched.push_back(File + u"|" + Params);
      return true;
    });
  }
  void TearDown() override { detail::SetShellLauncher(FPrevious); }
  std::vector<String> Launched;
  detail::TShellLauncher FPrevious;
};

TEST_F(ShellLaunches, TextsGoToTheRightOpener) {
  const String folder = U(TempDir());
  // An empty name is refused even with parameters. A mailto address, matched in either case, loses
  // its parameters, while a program path keeps them.
  EXPECT_FALSE(ShellOpenFileOrURL(u"", u"-x"));
  EXPECT_TRUE(ShellOpenFileOrURL(u"mailto:someone@example.org", u"ignored"));
  EXPECT_TRUE(ShellOpenFileOrURL(u"MAILTO:x@example.org", u""));
  EXPECT_TRUE(ShellOpenFileOrURL(u"/usr/bin/prog", u"-a \"b c\""));
  ShellOpenURL(u"");
  ShellOpenURL(u"example.org/page");
  ShellOpenURL(u"see //host/share");
  ShellOpenURL(folder);
  // Eight calls leave six entries, because the two with empty text never reach the launcher.
  EXPECT_EQ(Launched,
            (std::vector<String>{u"mailto:someone@example.org|", u"MAILTO:x@example.org|", u"/usr/bin/prog|-a \"b c\"",
                                 u"https://example.org/page|", u"see //host/share|", folder + u"|"}));
}

TEST_F(ShellLaunches, ExecuteOpensOnTheMainThreadLater) {
  ShellExecute(u"https://example.org");
  EXPECT_TRUE(Launched.empty());
  // ShellExecute has merely queued a message so far. Pumping that message number for the messaging
  // window delivers it and triggers the launch.
  zcProcessMessages(TZCLMessaging::GetWindow(), TZCLMainThread::GetMessageNumber());
  EXPECT_EQ(Launched, (std::vector<String>{u"https://example.org|"}));
}

TEST(ZclShell, RunStartsProgramsAndRefusesMissingNames) {
  EXPECT_TRUE(ShellRun(u"/bin/true", u""));
  // A bare name is found as well as a full path, and a program that does not exist is reported by
  // the call itself.
  EXPECT_TRUE(ShellRun(u"true", u"--ignored"));
  EXPECT_FALSE(ShellRun(u"/nonexistent/zeph-program", u""));
  EXPECT_FALSE(ShellRun(u"", u""));
}

TEST(ZclShell, FileListTextEndsEachNameWithAZero) {
  TZCLStringList list;
  list.AddStrings({u"/a/", u"/b", u"", u"/c"});
  // The trailing slash of "/a/" is dropped and the empty entry skipped. The explicit length of 9,
  // three names of two characters plus a zero each, keeps the zeros that would otherwise end the
  // literal after "/a".
  EXPECT_EQ(ShellFileListToText(&list), String(u"/a\0/b\0/c\0", 9));
  EXPECT_EQ(ShellFileListToText(nullptr), u"");
}

// The trash lives under a private XDG data home.
class ShellFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset variable is remembered as an empty string, which TearDown turns back into an unset
    // one.
    FOld = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    Dir = TempDir();
    setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
  }
  void TearDown() override {
    if (FOld.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", FOld.c_str(), 1);
  }
  std::string Dir, FOld;
};

TEST_F(ShellFiles, RecycleBinMovesToTheTrashAndReportsMissingFiles) {
  Touch(Dir + "/one.txt");
  Touch(Dir + "/two.txt");
  // One call takes several names separated by line breaks and returns 0 when all of them went.
  EXPECT_EQ(TZCLRecycleBin::Delete(U(Dir + "/one.txt\r\n" + Dir + "/two.txt")), 0);
  EXPECT_FALSE(fs::exists(Dir + "/one.txt"));
  EXPECT_TRUE(fs::exists(Dir + "/data/Trash/files/one.txt"));
  EXPECT_TRUE(fs::exists(Dir + "/data/Trash/info/two.txt.trashinfo"));
  const HRESULT missing = TZCLRecycleBin::Delete(U(Dir + "/absent.txt"));
  // A failed delete comes back as an HRESULT that wraps a Win32 error: 0x8007 in the high word,
  // and 2, file not found, in the low word.
  EXPECT_EQ(static_cast<uint32_t>(missing) >> 16, 0x8007u);
  EXPECT_EQ(static_cast<uint32_t>(missing), 0x80070002u);
}

TEST_F(ShellFiles, OperationsCopyMoveRenameAndDelete) {
  const String src = U(Dir + "/src.txt"), folder = U(Dir + "/folder");
  Touch(Dir + "/src.txt");
  fs::create_directory(Dir + "/folder");
  // Each name in a list ends with a zero character, so a single source needs one too, and two
  // sources are written as name, zero, name, zero.
  const String z(1, u'\0');
  EXPECT_EQ(ShellFileOperation(src + z, folder + z, 1, 7), 0);  // copy into the folder
  EXPECT_TRUE(fs::exists(Dir + "/folder/src.txt"));
  EXPECT_EQ(ShellFileOperation(src + z, U(Dir + "/renamed.txt") + z, 3, 7), 0);
  EXPECT_TRUE(fs::exists(Dir + "/renamed.txt"));
  EXPECT_FALSE(fs::exists(Dir + "/src.txt"));
  Touch(Dir + "/other.txt");
  // The low word 0xB7 is 183, the Win32 code for a target that already exists. The refused rename
  // leaves other.txt in place for the move below.
  EXPECT_EQ(static_cast<uint32_t>(ShellFileOperation(U(Dir + "/other.txt") + z, U(Dir + "/renamed.txt") + z, 3, 7)),
            0x800700B7u);  // the target exists: nothing is overwritten
  // Operation 0 moves both sources into "moved", which does not exist yet and is created on the
  // way.
  EXPECT_EQ(ShellFileOperation(U(Dir + "/renamed.txt") + z + U(Dir + "/other.txt") + z, U(Dir + "/moved") + z, 0, 7),
            0);
  EXPECT_TRUE(fs::exists(Dir + "/moved/renamed.txt"));
  EXPECT_TRUE(fs::exists(Dir + "/moved/other.txt"));
  // Flags 6 differ from the 7 used above by the lowest bit alone. With that bit clear, operation 2
  // deletes the folder without leaving a copy in the trash.
  EXPECT_EQ(ShellFileOperation(U(Dir + "/moved") + z, u"", 2, 6), 0);  // no undo: gone for good
  EXPECT_FALSE(fs::exists(Dir + "/moved"));
  EXPECT_FALSE(fs::exists(Dir + "/data/Trash/files/moved"));
  // An unknown operation and a copy without a target both end as 0x80070057, invalid argument.
  EXPECT_EQ(static_cast<uint32_t>(ShellFileOperation(folder + z, u"", 9, 0)), 0x80070057u);
  EXPECT_EQ(static_cast<uint32_t>(ShellFileOperation(folder + z, u"", 1, 0)), 0x80070057u);
}

TEST(ZclShell, WhatThisSystemLacksFailsByResult) {
  String target = u"x";
  // The target starts as "x" to prove that a failed resolve clears it and does not leave the old
  // text behind.
  EXPECT_FALSE(ShellResolveLink(u"/tmp/Player.LNK", target));
  EXPECT_EQ(target, u"");
  EXPECT_FALSE(ShellResolveLink(u"/tmp/player.txt", target));
  // No power host is installed in this test, so kind 0, which is valid, fails just like the
  // unknown kind 5.
  EXPECT_FALSE(ShellShutdown(5));
  EXPECT_FALSE(ShellShutdown(0));
  EXPECT_FALSE(ShellEnableShutdownPrivilege());
  EXPECT_FALSE(ShellIsLibraryPath(U(TempDir())));
  EXPECT_TRUE(ShellIsLibraryPath(u"::{031E4825}\\Music.library-ms"));
  TZCLStringList paths;
  // Of the three calls only the last adds a path: a library expands to nothing here, and so does
  // an empty string.
  ShellExpandPath(u"::{031E4825}\\Music.library-ms", &paths);
  ShellExpandPath(u"", &paths);
  ShellExpandPath(u"/music/", &paths);
  EXPECT_EQ(paths.ToArray(), (std::vector<String>{u"/music/"}));
  TZCLShellSearchPaths search;
  search.Add(u"::{031E4825}\\Music.library-ms", true);
  search.Add(u"/music", false);
  // The library is dropped from the search paths, and "/music" comes out with a trailing
  // delimiter.
  EXPECT_EQ(Names(search.CreatePathList()), (std::vector<String>{u"/music/"}));
  // An unknown folder number falls back to the temporary path.
  EXPECT_EQ(ShellGetSpecialFolderPath(9999), zcGetTempPath());
  const String music = ShellGetMusicPath();
  ASSERT_FALSE(music.empty());
  EXPECT_EQ(music.back(), u'/');
  EXPECT_EQ(ShellGetAppDataPath().back(), u'/');
}

TEST(ZclShell, ShutdownAsksTheSessionManagerForEachKind) {
  struct TRecorder : TPowerHost {
    // The list lives outside the recorder because InstallPowerHost takes ownership of the host. It
    // can still be read after the host has been replaced.
    std::vector<std::pair<TPowerAction, bool>>* Requests;
    bool Agree = true;
    bool Request(TPowerAction Action, bool Force) override {
      Requests->emplace_back(Action, Force);
      return Agree;
    }
  };
  std::vector<std::pair<TPowerAction, bool>> requests;
  auto host = std::make_unique<TRecorder>();
  host->Requests = &requests;
  // This raw pointer is valid until InstallPowerHost(nullptr) below and must not be used after
  // that.
  TRecorder* recorder = host.get();
  InstallPowerHost(std::move(host));
  EXPECT_TRUE(ShellEnableShutdownPrivilege());
  // 0 power off, 1 log off, 2 hibernate, 3 sleep, 4 restart; the exits are forced if hung.
  for (Integer kind = 0; kind <= 5; ++kind) EXPECT_EQ(ShellShutdown(kind), kind != 5) << kind;
  using R = std::pair<TPowerAction, bool>;
  // Six calls give five requests, since kind 5 is turned down before the host is asked.
  EXPECT_EQ(requests, (std::vector<R>{{TPowerAction::PowerOff, true},
                                      {TPowerAction::LogOff, true},
                                      {TPowerAction::Hibernate, false},
                                      {TPowerAction::Suspend, false},
                                      {TPowerAction::Reboot, true}}));
  recorder->Agree = false;  // refused: the result says so
  EXPECT_FALSE(ShellShutdown(3));
  InstallPowerHost(nullptr);
  EXPECT_FALSE(ShellShutdown(3));
  // Five requests from the loop and the refused one make 6. The call made after the host was
  // removed adds none.
  EXPECT_EQ(requests.size(), 6u);
}

TEST(ZclShell, HiddenFilesFollowTheExplorerSetting) {
  const std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", TempDir().c_str(), 1);
  // The registry caches what it has read, so it is reset after each change of XDG_CONFIG_HOME.
  // Otherwise keys from the previous location would still be served.
  RegistryResetCache();
  const String key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  HKEY advanced = RegistryCreateKey(HKEY_CURRENT_USER, key);
  ASSERT_NE(advanced, nullptr);
  bool seen[2] = {};
  // Value 1 shows hidden files and 2 hides them, stored at seen[0] and seen[1]. The second write
  // must take effect at once, because the cache is not reset in between.
  for (int32_t value : {1, 2}) {
    RegSetValueEx(advanced, u"Hidden", REG_DWORD, reinterpret_cast<const Byte*>(&value), 4);
    seen[value - 1] = ShellShowHiddenFiles();
  }
  RegistryCloseKey(advanced);
  if (old.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  RegistryResetCache();
  EXPECT_TRUE(seen[0]);
  EXPECT_FALSE(seen[1]);
}

TEST(ZclShell, ReturnedStringsReadFromEachFormAndDropQuestionMarksBeforeDigits) {
  struct TCase {
    String Wide;
    String Expected;
  };
  // In text that starts with a question mark, each mark before a digit goes, so "?12?3" becomes
  // "123". "?A" and a lone "?" stay, and so does "a?1", which starts with another character.
  const TCase cases[] = {{u"?1 GB", u"1 GB"}, {u"?A", u"?A"}, {u"?", u"?"}, {u"?12?3", u"123"}, {u"a?1", u"a?1"}};
  for (const TCase& c : cases) {
    STRRET ret;
    // uType is left as constructed, which the test expects to mean the wide form. The pointer
    // belongs to c.Wide, so StrRetToString must not free it.
    ret.pOleStr = c.Wide.c_str();
    EXPECT_EQ(TPIDLHelper::StrRetToString(nullptr, ret), c.Expected);
  }
  STRRET cstr;
  cstr.uType = STRRET_CSTR;
  std::memset(cstr.cStr, 'z', sizeof cstr.cStr);  // no terminator: bounded by the record
  EXPECT_EQ(TPIDLHelper::StrRetToString(nullptr, cstr).size(), sizeof cstr.cStr);
  // The offset form stops at the end of the first item.
  const Byte id[] = {6, 0, 'a', 'b', 'c', 'd', 0, 0};
  STRRET offset;
  offset.uType = STRRET_OFFSET;
  // The offset counts from the start of the item, including its two size bytes: id[3] is 'b', and
  // reading stops at byte 6, where the item ends.
  offset.uOffset = 3;
  EXPECT_EQ(TPIDLHelper::StrRetToString(id, offset), u"bcd");
  // Offset 40 lies beyond the 6-byte item and gives an empty string instead of a read outside it.
  offset.uOffset = 40;
  EXPECT_EQ(TPIDLHelper::StrRetToString(id, offset), u"");
}

// "::" marks a namespace path only where the path does not start at the root: a folder of that
// name is expanded, parsed and browsed as any other.
TEST(ZclShell, FoldersNamedWithTwoColonsAreFileSystemPaths) {
  const String dir = zcIncludeTrailingPathDelimiter(U(TempDir())) + u"a::b/";
  ASSERT_TRUE(zcMakePath(dir));
  EXPECT_FALSE(ShellIsLibraryPath(dir));
  // The inner folder does not exist, so the answer comes from the text of the path and not from
  // the disk.
  EXPECT_FALSE(ShellIsLibraryPath(dir + u"c::d"));
  TZCLStringList paths;
  ShellExpandPath(dir, &paths);
  EXPECT_EQ(paths.ToArray(), (std::vector<String>{dir}));
  TZCLShellSearchPaths search;
  search.Add(dir, true);
  EXPECT_EQ(Names(search.CreatePathList()), (std::vector<String>{dir}));
  PItemIDList id = TPIDLHelper::GetPIDLFromPath(nullptr, dir);
  ASSERT_NE(id, nullptr);
  TZCLShellFolder folder(id);
  // The folder reports its path without the trailing delimiter that dir carries.
  EXPECT_EQ(folder.Path(), zcExcludeTrailingPathDelimiter(dir));
  EXPECT_TRUE(folder.IsFileSystem());
  TPIDLHelper::DisposePIDL(id);
  std::filesystem::remove(StringToUTF8(dir));
}

TEST(ZclShell, ItemIDListsJoinSplitAndResolvePaths) {
  PItemIDList a = TPIDLHelper::PIDLFromComponents({u"home", u"user"});
  PItemIDList b = TPIDLHelper::PIDLFromComponents({u"\u4E00"});
  // Each item takes a 2-byte size plus 8 bytes for its four characters, and a 2-byte zero closes
  // the list, which makes 22.
  EXPECT_EQ(TPIDLHelper::GetPIDLSize(a), 2u + 10 + 10);
  EXPECT_EQ(TPIDLHelper::GetPIDLSize(nullptr), 0u);
  PItemIDList joined = TPIDLHelper::ConcatPIDLs(a, b);
  // b holds one item, so removing the last item of the joined list must give back a, byte for
  // byte.
  PItemIDList parent = TPIDLHelper::GetParentPIDL(joined);
  EXPECT_EQ(TPIDLHelper::GetPIDLSize(parent), TPIDLHelper::GetPIDLSize(a));
  EXPECT_EQ(std::memcmp(parent, a, TPIDLHelper::GetPIDLSize(a)), 0);
  // A null list counts as empty when lists are joined.
  PItemIDList alone = TPIDLHelper::ConcatPIDLs(nullptr, b);
  EXPECT_EQ(std::memcmp(alone, b, TPIDLHelper::GetPIDLSize(b)), 0);
  PItemIDList desktop = TPIDLHelper::GetDesktopPIDL();
  EXPECT_EQ(TPIDLHelper::GetParentPIDL(desktop), nullptr);
  TZCLShellFolder node(joined);
  EXPECT_EQ(node.ParsingName(), u"/home/user/\u4E00");
  // DisposePIDL takes the pointer by reference and sets it to null, which the check on a confirms.
  for (PItemIDList* id : {&a, &b, &joined, &parent, &alone, &desktop}) TPIDLHelper::DisposePIDL(*id);
  EXPECT_EQ(a, nullptr);

  const String dir = U(TempDir());
  PItemIDList fromPath = TPIDLHelper::GetPIDLFromPath(nullptr, dir);
  ASSERT_NE(fromPath, nullptr);
  TZCLShellFolder folder(fromPath);
  EXPECT_EQ(folder.Path(), zcExcludeTrailingPathDelimiter(dir));
  EXPECT_TRUE(folder.IsFileSystem());
  EXPECT_FALSE(folder.IsLibrary());
  TPIDLHelper::DisposePIDL(fromPath);
  EXPECT_EQ(TPIDLHelper::GetPIDLFromPath(nullptr, dir + u"/absent"), nullptr);
  EXPECT_EQ(TPIDLHelper::GetPIDLFromPath(nullptr, u"relative/path"), nullptr);
  // The item claims 3 bytes, two of them its own size, which leaves one byte of content. The
  // constructor throws instead of accepting such a list.
  const Byte damaged[] = {3, 0, 'a', 0, 0};
  EXPECT_THROW(TZCLShellFolder{damaged}, EArgumentException);
}

TEST(ZclShell, FoldersEnumerateTheirSubfolders) {
  const std::string dir = TempDir();
  // "/a" has to come before "/a/deeper", because create_directory makes one level at a time. "/b"
  // is made first so that the order of the results shows sorting.
  for (const char* sub : {"/b", "/a", "/.hidden", "/a/deeper"}) fs::create_directory(dir + sub);
  Touch(dir + "/file.txt");
  PItemIDList id = TPIDLHelper::GetPIDLFromPath(nullptr, U(dir));
  ASSERT_NE(id, nullptr);
  TZCLShellFolder folder(id);
  // The list can go right away, since the folder no longer depends on it.
  TPIDLHelper::DisposePIDL(id);
  struct TCollect {
    TZCLShellFolder* Parent;
    std::vector<std::unique_ptr<TZCLShellFolder>> Children;
    // Enum passes ownership of each Item to the callback, which builds a child from it and then
    // disposes of it.
    void Add(PItemIDList Item) {
      Children.emplace_back(new TZCLShellFolder(Parent, Item));
      TPIDLHelper::DisposePIDL(Item);
    }
  } visible{&folder, {}}, all{&folder, {}};
  folder.Enum(nullptr, false, {&visible, &TCollect::Add});
  folder.Enum(nullptr, true, {&all, &TCollect::Add});
  // Only "a" and "b" are visible, and the full run adds ".hidden". The plain file appears in
  // neither. This must be an ASSERT because the children are indexed below.
  ASSERT_EQ(visible.Children.size(), 2u);
  EXPECT_EQ(all.Children.size(), 3u);
  TZCLShellFolder& a = *visible.Children[0];
  EXPECT_EQ(a.DisplayName(), u"a");
  EXPECT_EQ(a.Path(), U(dir + "/a"));
  EXPECT_TRUE(a.HasSubFolders());
  EXPECT_FALSE(visible.Children[1]->HasSubFolders());
  EXPECT_TRUE(a.Attributes() & SFGAO_FOLDER);
  EXPECT_LT(folder.CompareIDs(a.GetRelativeID(), visible.Children[1]->GetRelativeID()), 0);
  EXPECT_EQ(TZCLShellFolder::Root()->ParsingName(), u"/");
}

// A "Shell IDList Array": count, count + 1 offsets, then the ID lists.
std::vector<Byte> IDListArray(const std::vector<String>& Parent, const std::vector<std::vector<String>>& Items) {
  std::vector<std::vector<Byte>> ids;
  // The parent list goes in first, so entry 0 of the offset table points to it and entry i + 1 to
  // item i.
  for (const std::vector<String>* parts : {&Parent}) {
    PItemIDList id = TPIDLHelper::PIDLFromComponents(*parts);
    ids.emplace_back(id, id + TPIDLHelper::GetPIDLSize(id));
    TPIDLHelper::DisposePIDL(id);
  }
  for (const std::vector<String>& item : Items) {
    PItemIDList id = TPIDLHelper::PIDLFromComponents(item);
    ids.emplace_back(id, id + TPIDLHelper::GetPIDLSize(id));
    TPIDLHelper::DisposePIDL(id);
  }
  // The header is sized before any list is appended, so the block size always equals the next
  // list's offset. With two items there are three lists, and the first starts at 4 + 12 = 16.
  std::vector<Byte> block(4 + 4 * ids.size());
  const int32_t count = static_cast<int32_t>(Items.size());
  std::memcpy(block.data(), &count, 4);
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint32_t offset = static_cast<uint32_t>(block.size());
    std::memcpy(block.data() + 4 + 4 * i, &offset, 4);
    block.insert(block.end(), ids[i].begin(), ids[i].end());
  }
  return block;
}

TEST(ZclShell, IDListArraysGiveFileNamesAndRejectDamage) {
  const std::string dir = TempDir();
  std::vector<String> parent;
  // relative_path drops the leading root, which must not become a component of its own.
  for (const fs::path& part : fs::path(dir).relative_path()) parent.push_back(U(part.string()));
  const std::vector<Byte> good = IDListArray(parent, {{u"one.txt"}, {u"sub", u"two.txt"}});
  TCustomMemoryStream stream(good.data(), static_cast<NativeInt>(good.size()));
  TZCLStringList* files = nullptr;
  ASSERT_TRUE(TPIDLHelper::ShellIDListToFiles(&stream, files));
  EXPECT_EQ(Names(files), (std::vector<String>{U(dir + "/one.txt"), U(dir + "/sub/two.txt")}));

  // Damages a copy of the good block: position 0 is the count, 4 the parent offset and 8 the
  // offset of the first item.
  auto withInt = [&](size_t at, uint32_t value) {
    std::vector<Byte> block = good;
    std::memcpy(block.data() + at, &value, 4);
    return block;
  };
  struct TCase {
    const char* What;
    std::vector<Byte> Block;
    bool Result;
    size_t Names;
  };
  // A bad count or parent fails the whole call, while a bad item is skipped and the call succeeds
  // if another one remains. Count 0x3FFFFFFF is chosen because 4 * (count + 1) is 0x100000000,
  // which wraps to 0 in 32 bits.
  const TCase cases[] = {
      {"empty", {}, false, 0},
      {"count 0", withInt(0, 0), false, 0},
      {"negative count", withInt(0, 0x80000000u), false, 0},
      {"count past the offsets", withInt(0, 0x3FFFFFFFu), false, 0},
      {"parent offset past the end", withInt(4, 100000), false, 0},
      {"item offset past the end", withInt(8, 0xFFFFFFF0u), true, 1},
      {"item naming the parent", IDListArray(parent, {{}, {u"ok"}}), true, 1},
      {"escaping item", IDListArray(parent, {{u".."}, {u"ok"}}), true, 1},
      {"item with a separator", IDListArray(parent, {{u"a/b"}}), false, 0},
      {"cut off", std::vector<Byte>(good.begin(), good.end() - 3), true, 1},
      {"missing parent folder", IDListArray({u"zeph-absent-folder"}, {{u"x"}}), false, 0},
  };
  for (const TCase& c : cases) {
    // The extra byte gives the empty case a real buffer too, and memcpy is skipped there because
    // data() of an empty vector may be null.
    std::unique_ptr<Byte[]> copy(new Byte[c.Block.size() + 1]);
    if (!c.Block.empty()) std::memcpy(copy.get(), c.Block.data(), c.Block.size());
    TCustomMemoryStream in(copy.get(), static_cast<NativeInt>(c.Block.size()));
    // Names has freed the previous list, so without this reset a failing case would pass a
    // dangling pointer on to it.
    files = nullptr;
    EXPECT_EQ(TPIDLHelper::ShellIDListToFiles(&in, files), c.Result) << c.What;
    EXPECT_EQ(Names(files).size(), c.Names) << c.What;
  }
}

}  // namespace
