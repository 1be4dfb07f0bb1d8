/*
 * Follows playlists through the controller that owns them, from creation, opening and naming to
 * closing, and checks both the remaining playlists and the files left on disk. Closing does more
 * than remove: it chooses the next active playlist, keeps at least one in existence, and saves,
 * trashes or deletes the playlist's file. Each test gets its own controller, with its lists folder
 * and the trash inside one temporary folder. Other tests send a file rename through the message
 * hub, answer the name prompt by callback or key press, and read the published properties by name.
 */
#include "zeph/playlists/ZEPH.Playlists.Controller.h"

#include <gtest/gtest.h>

#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.SimpleIPC.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {

struct ControllerFixture : ::testing::Test {
  void SetUp() override {
    char pattern[] = "/tmp/zeph-controller-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    std::filesystem::create_directories(Folder + "/lists");
    std::filesystem::create_directories(Folder + "/data");
    OldDataHome = getenv("XDG_DATA_HOME") != nullptr ? getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (Folder + "/data").c_str(), 1);
    // The member initializer creates the controller before SetUp runs, so the storage path can
    // only be set here, once the folder exists.
    Controller->SetStoragePath(UTF8ToString(Folder + "/lists"));
  }
  void TearDown() override {
    // The controller goes first, while its lists folder and the redirected data folder still
    // exist.
    Controller.reset();
    // The option is shared by the process, and the closing test turns it on.
    PlaylistCommonSettings()->SetOption(zpoDeleteStorageOnClosing, false);
    if (OldDataHome.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", OldDataHome.c_str(), 1);
    std::filesystem::remove_all(Folder);
  }
  bool InLists(const std::string& Name) const { return std::filesystem::exists(Folder + "/lists/" + Name); }
  bool InTrash(const std::string& Name) const { return std::filesystem::exists(Folder + "/data/Trash/files/" + Name); }
  std::string Folder;
  std::string OldDataHome;
  std::unique_ptr<TZEPHPlaylistController> Controller = std::make_unique<TZEPHPlaylistController>();
};

// Takes the place of the name dialog: it fills in the name and returns true for OK, while Cancel
// returns false and leaves the value alone.
bool AnswerRock(TComponent*, const String&, const String&, String& Value) {
  Value = u"Rock";
  return true;
}
bool Cancel(TComponent*, const String&, const String&, String&) { return false; }

}  // namespace

TEST_F(ControllerFixture, ClosingKeepsAnActivePlaylistAndADefault) {
  TZEPHPlaylistStorage* a = Controller->NewPlaylist(u"A", true);
  TZEPHPlaylistStorage* b = Controller->NewPlaylist(u"B", false);
  TZEPHPlaylistStorage* c = Controller->NewPlaylist(u"C", false);
  EXPECT_EQ(Controller->GetActiveStorage(), a);
  // The playlist taking the closed one's place becomes active, else the previous one.
  Controller->ClosePlaylist(a);
  EXPECT_EQ(Controller->GetActiveStorage(), b);
  Controller->SetActiveStorage(c);
  Controller->ClosePlaylist(c);
  EXPECT_EQ(Controller->GetActiveStorage(), b);
  // Closing the last playlist creates "Default", so an active playlist still exists.
  Controller->ClosePlaylist(b);
  ASSERT_EQ(Controller->Count(), 1);
  EXPECT_EQ(Controller->GetActiveStorage()->GetName(), u"Default");

  // A read-only playlist refuses to close.
  Controller->GetActiveStorage()->SetReadOnly(true);
  Controller->ClosePlaylist(Controller->GetActiveStorage());
  EXPECT_EQ(Controller->Count(), 1);
}

TEST_F(ControllerFixture, IdentifiersStayUnique) {
  TZEPHPlaylistStorage* a = Controller->NewPlaylist(u"A", false);
  TZEPHPlaylistStorage* b = Controller->NewPlaylist(u"B", false);
  a->SetID(u"{SAME}");
  // The identifier is already taken by the first playlist, which keeps it; the second ends up with
  // a different one, so a search by identifier has one answer.
  b->SetID(u"{SAME}");
  EXPECT_EQ(a->GetID(), u"{SAME}");
  EXPECT_NE(b->GetID(), u"{SAME}");
  EXPECT_EQ(Controller->FindStorageByID(u"{SAME}"), a);
  EXPECT_EQ(Controller->FindStorageByID(u""), nullptr);
  EXPECT_EQ(Controller->GetHistoryFolder(), UTF8ToString(Folder + "/lists/Undo/"));
  // No storage path was set on this controller, so there is no place for a history folder and
  // asking for it throws.
  TZEPHPlaylistController bare;
  EXPECT_THROW(bare.GetHistoryFolder(), EInvalidOperation);
}

TEST_F(ControllerFixture, ClosingSavesTrashesOrDeletesTheFile) {
  TZEPHPlaylistStorage* kept = Controller->NewPlaylist(u"Kept", true);
  kept->AddEntry(u"/m/a.mp3");
  // A playlist with entries is saved on closing even though Save was not called, under its own
  // name in the lists folder.
  Controller->ClosePlaylist(kept);
  EXPECT_TRUE(InLists("Kept.zephpl4"));

  PlaylistCommonSettings()->SetOption(zpoDeleteStorageOnClosing, true);
  TZEPHPlaylistStorage* reopened = Controller->OpenPlaylist(UTF8ToString(Folder + "/lists/Kept.zephpl4"), true);
  EXPECT_EQ(reopened->GetName(), u"Kept");
  Controller->ClosePlaylist(reopened);
  EXPECT_FALSE(InLists("Kept.zephpl4"));
  EXPECT_TRUE(InTrash("Kept.zephpl4"));

  // An empty playlist is not worth keeping: its file is deleted, not trashed.
  PlaylistCommonSettings()->SetOption(zpoDeleteStorageOnClosing, false);
  TZEPHPlaylistStorage* empty = Controller->NewPlaylist(u"Empty", true);
  empty->AddEntry(u"/m/a.mp3");
  empty->Save();
  // The file must exist first, otherwise its absence after closing would prove nothing.
  ASSERT_TRUE(InLists("Empty.zephpl4"));
  empty->GetItems()->Clear();
  Controller->ClosePlaylist(empty);
  EXPECT_FALSE(InLists("Empty.zephpl4"));
  EXPECT_FALSE(InTrash("Empty.zephpl4"));
}

TEST_F(ControllerFixture, RenamedFilesReachEveryPlaylist) {
  TZEPHPlaylistStorage* a = Controller->NewPlaylist(u"A", false);
  TZEPHPlaylistStorage* b = Controller->NewPlaylist(u"B", false);
  a->AddEntry(u"/m/old.mp3");
  b->AddEntry(u"/m/other.mp3");
  b->AddEntry(u"/M/OLD.mp3");
  b->AddEntry(u"/m/old.mp3");
  // A playlist opened from a file and not shown yet is renamed too.
  const std::string listFile = Folder + "/opened.m3u";
  {
    std::FILE* f = std::fopen(listFile.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Only the first line is the renamed file; the second differs in case and has to stay as it
    // is.
    std::fputs("/m/old.mp3\n/m/Old.mp3\n", f);
    std::fclose(f);
  }
  TZEPHPlaylistStorage* opened = Controller->OpenPlaylist(UTF8ToString(listFile), false);
  ASSERT_NE(opened, nullptr);
  // Makes sure the playlist's contents have not been read yet, which is the state this part of the
  // test is about.
  ASSERT_FALSE(opened->IsLoaded());
  // The old and new names travel in one text separated by "|". The checks follow without serving
  // any calls, so the rename has to be complete when Send returns.
  TZCLIPCHub::Send(TZCLIPCHub::GetMessageID(u"ZEPH:FileChanged"), u"/m/old.mp3|1|/m/new.mp3");
  EXPECT_EQ(a->GetItems()->Get(0)->GetFileName(), u"/m/new.mp3");
  // Names differing in case are other files on Linux.
  EXPECT_EQ(b->GetItems()->Get(0)->GetFileName(), u"/m/other.mp3");
  EXPECT_EQ(b->GetItems()->Get(1)->GetFileName(), u"/M/OLD.mp3");
  EXPECT_EQ(b->GetItems()->Get(2)->GetFileName(), u"/m/new.mp3");
  ASSERT_EQ(opened->GetItems()->GetCount(), 2);
  EXPECT_EQ(opened->GetItems()->Get(0)->GetFileName(), u"/m/new.mp3");
  EXPECT_EQ(opened->GetItems()->Get(1)->GetFileName(), u"/m/Old.mp3");
}

TEST_F(ControllerFixture, NamePromptAndPlaybackStart) {
  TZEPHPlaylistStorage* created = nullptr;
  SetPlaylistInputQuery(Cancel);
  EXPECT_FALSE(Controller->NewPlaylistAsk(created, nullptr));
  // A cancelled prompt leaves the caller's pointer as it was.
  EXPECT_EQ(created, nullptr);
  SetPlaylistInputQuery(AnswerRock);
  ASSERT_TRUE(Controller->NewPlaylistAsk(created, nullptr));
  // The query is global, so the replacement is removed before later tests that expect the real
  // dialog.
  SetPlaylistInputQuery(nullptr);
  EXPECT_EQ(created->GetName(), u"Rock");
  EXPECT_EQ(Controller->GetActiveStorage(), created);

  TZEPHPlaylistStorage* other = Controller->NewPlaylist(u"Other", false);
  TZEPHPlaylistItem* entry = other->AddEntry(u"/m/x.mp3");
  other->AddEntry(u"/m/y.mp3");
  // The queue item ties the entry to its playlist, which is how the controller learns that
  // playback began outside the active one.
  IPtr<IZEPHPlaybackQueueItemInternal> item(Create<TZEPHPlaybackQueueItem>());
  item->SetEntry(entry, other);
  Controller->PlaybackStarted(item.get());
  EXPECT_EQ(Controller->GetPlayingStorage(), other);
  EXPECT_EQ(Controller->GetPlayingEntry(), entry);
  // Started outside the active playlist, the entry takes the focus in its own.
  EXPECT_EQ(other->GetFocusedObject(), entry);

  // Closing the playing playlist forgets it.
  Controller->ClosePlaylist(other, 2);
  EXPECT_EQ(Controller->GetPlayingStorage(), nullptr);
}

TEST_F(ControllerFixture, TheNamePromptIsTheProgramsInputDialog) {
  TZEPHPlaylistStorage* created = nullptr;
  // The key is pressed before the call, since the dialog holds the call until it is answered.
  Headless::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(Controller->NewPlaylistAsk(created, nullptr));
  EXPECT_EQ(created, nullptr);
  Headless::KeyPress(VK_RETURN);
  ASSERT_TRUE(Controller->NewPlaylistAsk(created, nullptr));
  ASSERT_NE(created, nullptr);
  // Nothing was typed, so Enter accepts the name the dialog suggests, and that must not be empty.
  EXPECT_FALSE(created->GetName().empty());
}

TEST_F(ControllerFixture, PublishesPlaybackModeAndRepeatOfSingleFilePlaylists) {
  // The properties are looked up by their text names, so renaming one would break this lookup
  // while the code still compiles.
  PPropInfo mode = GetPropInfo(Controller.get(), u"PlaybackMode");
  PPropInfo repeat = GetPropInfo(Controller.get(), u"RepeatSingleFilePlaylists");
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(repeat, nullptr);
  EXPECT_TRUE(mode->HasDefault());
  EXPECT_EQ(mode->Default, ppmJumpToNext);
  // A new controller must hold the declared default; writing by name then has to show in the
  // ordinary getter.
  EXPECT_EQ(GetEnumProp(Controller.get(), mode), u"ppmJumpToNext");
  SetEnumProp(Controller.get(), mode, u"ppmStopOnEnd");
  EXPECT_EQ(Controller->GetPlaybackMode(), ppmStopOnEnd);
  EXPECT_TRUE(repeat->HasDefault());
  EXPECT_EQ(repeat->Default, 0);
  // A boolean property is handled as an ordinal, 0 for false and 1 for true.
  SetOrdProp(Controller.get(), repeat, 1);
  EXPECT_TRUE(Controller->GetRepeatSingleFilePlaylists());
}
