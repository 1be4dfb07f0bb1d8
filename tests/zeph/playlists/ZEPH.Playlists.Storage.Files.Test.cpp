#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

struct StorageFolder : ::testing::Test {
  void SetUp() override {
    char pattern[] = "/tmp/zeph-playlists-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    Path = UTF8ToString(Folder + "/");
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  std::unique_ptr<TZEPHPlaylistStorage> NewPlaylist(const String& Name) {
    auto p = std::make_unique<TZEPHPlaylistStorage>();
    p->SetStoragePath(Path);
    p->Init(Name, String());
    return p;
  }
  bool Exists(const std::string& Name) const { return std::filesystem::exists(Folder + "/" + Name); }
  std::string Folder;
  String Path;
};

}  // namespace

TEST_F(StorageFolder, SavesUniqueFilesThroughATemporaryAndLoadsLazily) {
  auto a = NewPlaylist(u"Mix");
  auto b = NewPlaylist(u"Mix");
  for (auto* p : {a.get(), b.get()}) {
    p->AddEntry(u"/m/one.mp3")->SetTitle(u"One");
    p->GetGroups()->FindOrAdd(u"G");
    p->GetItems()->Get(0)->SetGroup(p->GetGroups()->Get(0));
    p->GetGroups()->Get(0)->SetExpanded(false);
    p->AddEntry(u"/m/two.mp3");
    p->Save();
  }
  EXPECT_EQ(a->GetFileName(), Path + u"Mix.zephpl4");
  EXPECT_EQ(b->GetFileName(), Path + u"Mix (2).zephpl4");
  EXPECT_FALSE(Exists(".~Mix.zephpl4"));
  EXPECT_FALSE(a->IsModified());

  TZEPHPlaylistStorage opened;
  opened.SetStoragePath(Path);
  opened.Init(String(), a->GetFileName());
  EXPECT_FALSE(opened.IsLoaded());
  EXPECT_EQ(opened.GetName(), u"Mix");
  ASSERT_TRUE(opened.EnsureLoaded());
  ASSERT_EQ(opened.GetItems()->GetCount(), 2);
  EXPECT_EQ(opened.GetItems()->Get(0)->GetTitle(), u"One");
  ASSERT_NE(opened.GetItems()->Get(0)->GetGroup(), nullptr);
  EXPECT_FALSE(opened.GetItems()->Get(0)->GetGroup()->GetExpanded());
  EXPECT_EQ(opened.GetItems()->Get(1)->GetFileName(), u"/m/two.mp3");
  EXPECT_FALSE(opened.IsModified());
}

TEST_F(StorageFolder, EmptyStoragePathKeepsNoFile) {
  auto p = std::make_unique<TZEPHPlaylistStorage>();
  p->Init(u"Editor", String());
  p->AddEntry(u"/m/one.mp3");
  p->Save();
  EXPECT_EQ(p->GetFileName(), u"");
  EXPECT_TRUE(std::filesystem::is_empty(Folder));
}

TEST_F(StorageFolder, FailedLoadLeavesTheFileAlone) {
  auto a = NewPlaylist(u"Keep");
  a->AddEntry(u"/m/one.mp3");
  a->Save();
  const std::string file = Folder + "/Keep.zephpl4";
  const std::string hidden = Folder + "/hidden";
  std::filesystem::rename(file, hidden);

  TZEPHPlaylistStorage opened;
  opened.SetStoragePath(Path);
  opened.Init(u"Keep", a->GetFileName());
  EXPECT_FALSE(opened.EnsureLoaded());
  EXPECT_FALSE(opened.IsLoaded());
  opened.Save();
  EXPECT_FALSE(Exists("Keep.zephpl4"));  // not written over as an empty playlist

  std::filesystem::rename(hidden, file);
  ASSERT_TRUE(opened.EnsureLoaded());  // the next access tries again
  EXPECT_EQ(opened.GetItems()->GetCount(), 1);
}

TEST_F(StorageFolder, StatisticsOfAPlaylistNotYetReadComeFromItsFile) {
  auto p = NewPlaylist(u"Stats");
  p->AddEntry(u"/m/one.mp3");
  p->AddEntry(u"/m/two.mp3");
  p->AddEntry(u"http://radio.example/stream");
  p->Save();
  TZEPHPlaylistStorage opened;
  opened.SetStoragePath(Path);
  opened.Init(String(), p->GetFileName());
  EXPECT_EQ(opened.GetStatistics().Total.Count, 3);
}

// Folders whose names differ only in case are different folders: the names stored relative to the
// list (or to the base folder it records) must lead back to the same files.
TEST_F(StorageFolder, RelativeNamesKeepFoldersThatDifferInCase) {
  const String upper = Path + u"Music/a.mp3", lower = Path + u"music/b.mp3";
  for (const char* list : {"music/list.m3u8", "lists/list.xspf"}) {
    SCOPED_TRACE(list);
    std::filesystem::create_directories(std::filesystem::path(Folder + "/" + list).parent_path());
    auto p = NewPlaylist(u"Case");
    p->AddEntry(upper);
    p->AddEntry(lower);
    const String file = Path + UTF8ToString(list);
    p->SaveTo(file, false);
    TZEPHPlaylistStorage opened;
    opened.Init(String(), file);
    ASSERT_TRUE(opened.EnsureLoaded());
    ASSERT_EQ(opened.GetItems()->GetCount(), 2);
    EXPECT_EQ(opened.GetItems()->Get(0)->GetFileName(), upper);
    EXPECT_EQ(opened.GetItems()->Get(1)->GetFileName(), lower);
  }
}

// File names differing in case name different files: each case below fails when one is taken for
// the other.
TEST_F(StorageFolder, FileNamesDifferingInCaseAreDifferentFiles) {
  // A user's list in ".../PLAYLISTS/" is not in the storage folder ".../Playlists/": saving keeps it.
  std::filesystem::create_directories(Folder + "/Playlists");
  std::filesystem::create_directories(Folder + "/PLAYLISTS");
  std::ofstream(Folder + "/PLAYLISTS/mine.m3u") << "/m/one.mp3\n";
  {
    TZEPHPlaylistStorage mine;
    mine.SetStoragePath(Path + u"Playlists/");
    mine.Init(String(), Path + u"PLAYLISTS/mine.m3u");
    ASSERT_TRUE(mine.EnsureLoaded());
    mine.Save();
    EXPECT_TRUE(Exists("PLAYLISTS/mine.m3u"));
    EXPECT_TRUE(StartsStr(Path + u"Playlists/", mine.GetFileName()));
  }
  // A rename that changes only the case renames the file.
  auto renamed = NewPlaylist(u"Mix");
  renamed->AddEntry(u"/m/one.mp3");
  renamed->Save();
  renamed->SetName(u"MIX");
  EXPECT_EQ(renamed->GetFileName(), Path + u"MIX.zephpl4");
  EXPECT_TRUE(Exists("MIX.zephpl4"));
  EXPECT_FALSE(Exists("Mix.zephpl4"));

  // The real files behind parts of two containers differing in case are both listed.
  std::ofstream(Folder + "/Disc.cue") << "x";
  std::ofstream(Folder + "/disc.cue") << "x";
  auto parts = NewPlaylist(u"Parts");
  parts->AddEntry(Path + u"Disc.cue:Track 1");
  parts->AddEntry(Path + u"disc.cue:Track 1");
  parts->AddEntry(Path + u"disc.cue:Track 2");
  std::unique_ptr<TZCLStringList> real(Create<TZCLStringList>());
  ASSERT_TRUE(parts->GetFileList(zpflRealFiles, real.get()));
  ASSERT_EQ(real->GetCount(), 2);
  EXPECT_EQ(real->GetStrings(0), Path + u"Disc.cue");
  EXPECT_EQ(real->GetStrings(1), Path + u"disc.cue");
}

// With the debug log on (the program's debug switch), the errors a playlist answers itself reach
// it under "Playlist" with the playlist's ID and what it was doing.
TEST_F(StorageFolder, LoadAndSaveErrorsReachTheDebugLog) {
  SetDefaultLogFile(Path + u"debug.log");
  TScopeGuard logOff([] { SetDefaultLogFile(String()); });
  // Its storage folder is gone: the file cannot be written, and the playlist stays modified.
  TZEPHPlaylistStorage lost;
  lost.SetStoragePath(Path + u"gone/");
  lost.Init(u"Lost", String());
  lost.AddEntry(u"/m/one.mp3");
  lost.Save();
  EXPECT_TRUE(lost.IsModified());
  // Its file is gone: neither the summary nor the content can be read.
  const String file = Path + u"missing.zephpl4";
  TZEPHPlaylistStorage missing;
  missing.SetStoragePath(Path);
  missing.Init(u"Missing", file);
  EXPECT_FALSE(missing.EnsureLoaded());

  std::ifstream log(Folder + "/debug.log");
  std::vector<std::string> entries;
  for (std::string line; std::getline(log, line);)
    if (line.find("\tE/Playlist:\t") != std::string::npos)
      entries.push_back(line.substr(line.find("\tE/Playlist:\t") + 13));
  auto logged = [&](const String& Playlist, const std::string& Context) {
    for (const std::string& e : entries)
      if (e.starts_with(StringToUTF8(Playlist) + ": [") && e.find(" at " + Context) != std::string::npos) return true;
    return false;
  };
  ASSERT_FALSE(lost.GetID().empty());
  ASSERT_FALSE(missing.GetID().empty());
  EXPECT_TRUE(logged(lost.GetID(), "ContentSave"));
  EXPECT_TRUE(logged(missing.GetID(), "SummaryRead"));
  EXPECT_TRUE(logged(missing.GetID(), "ContentLoad"));
}
