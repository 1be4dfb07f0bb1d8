// The live preview of the running editor: its player actions, as a skin's buttons run them, reach
// the running lines, the visualization and the files of the demonstration playlists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "program/ProgramFixture.h"
#include "rtl/RTL.SyncObjs.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.FilesRemover.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Queue.h"
#include "zephse/preview/ZEPHSE.Preview.Companions.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "zse/controls/ZSE.Controls.RunningLine.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/providers/ZSE.Providers.Actions.Special.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zse/providers/ZSE.Providers.RunningLine.h"

namespace {

struct PreviewTest : TProgramTest {
  TZSEMainScene* Main() { return dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm")); }
  // The preview's own main form, which holds the player's actions.
  static TZSEAction* Action(const char16_t* Name) {
    auto* scene = dynamic_cast<TComponent*>(SkinManager()->FindForm(u"ZEPHMainForm"));
    return scene ? dynamic_cast<TZSEAction*>(scene->FindComponent(Name)) : nullptr;
  }
  // A control of class T on a client container of the skin's main form.
  template <class T>
  T* AddControl(const char16_t* Name) {
    auto* client = ::Create<TZSELayoutContainer>();
    client->SetName(SkinManager()->GenerateUniqueName(u"Client"));
    client->SetAlignment(laClient);
    client->SetParent(Main()->GetLayout());
    auto* control = ::Create<T>(nullptr);
    control->SetName(Name);
    control->GetPlaceInfo()->GetSize()->SetValue(TSize(120, 20));
    control->SetParent(client);
    RunUntilIdle();
    return control;
  }
};

// Play and Stop start the running lines over: the text slides in from the top again.
TEST_F(PreviewTest, PlayAndStopSlideTheRunningLinesInAgain) {
  StartEditor();
  ASSERT_NE(Main(), nullptr);
  TZSERunningLineController::Instance()->SetText(u"Artist - Title");
  auto* line = AddControl<TZSERunningLine>(u"Line");
  for (const char16_t* action : {u"acPlayerPlay", u"acPlayerStop"}) {
    SCOPED_TRACE(StringToUTF8(action));
    for (int i = 0; i < 400 && line->IsShowing(); ++i) TZSERunningLineController::Instance()->GetTimer()->DoTimer();
    ASSERT_FALSE(line->IsShowing()) << "the text never settles";
    ASSERT_NE(Action(action), nullptr);
    Action(action)->Execute();
    EXPECT_TRUE(line->IsShowing());
    EXPECT_EQ(line->GetTextPosition().Y, -line->GetHeight());
  }
}

// The skin's full-screen action of the preview's visualization switches full screen on and off.
TEST_F(PreviewTest, TheVisualizationsFullScreenActionToggles) {
  StartEditor();
  ASSERT_NE(Action(u"acPlayerPlay"), nullptr);
  Action(u"acPlayerPlay")->Execute();
  TZEPHSEVisualProvider* provider = TZEPHSEProviders::VisualProvider();
  ASSERT_NE(provider, nullptr);
  IPtr<IZSEBindingServiceAction> fullScreen;
  ASSERT_TRUE(GetBindingService(provider, u"FullScreen", fullScreen));
  fullScreen->Execute();
  EXPECT_TRUE(provider->GetFullScreen());
  fullScreen->Execute();
  RunUntilIdle();
  EXPECT_FALSE(provider->GetFullScreen());
  EXPECT_EQ(provider->GetFullScreenForm(), nullptr);
  Action(u"acPlayerStop")->Execute();
}

int GUpdates = 0;

// A skin's toggle action for a child form follows that form on the editor's idle update, as no
// control's action link updates it: it finds the form (so that running it, as the skin's button
// does, reaches the form) and its check and state follow the form's visibility. A skin action's
// OnUpdate runs there too.
TEST_F(PreviewTest, SkinActionsAreUpdatedWhileTheEditorIdles) {
  StartEditor();
  TZSEScene* child = SkinManager()->CreateForm(u"Equalizer");
  ASSERT_NE(child, nullptr);
  auto* toggle = ::Create<TZSEToggleContainerVisibilityAction>(Main());
  toggle->SetName(u"acToggleEqualizer");
  toggle->SetItem(child->GetLayout());
  // A skin's own toggle is one of its providers, which no form owns.
  auto* skinToggle = static_cast<TZSEToggleContainerVisibilityAction*>(
      SkinManager()->CreateProvider(u"acSkinToggle", TZSEToggleContainerVisibilityAction::StaticClass()));
  skinToggle->SetItem(child->GetLayout());
  auto* plain = ::Create<TZSEAction>(Main());
  plain->SetName(u"acCounted");
  GUpdates = 0;
  plain->OnUpdate = TNotifyEvent([](TObject*) { ++GUpdates; });
  // The message loop's idle turn, after what is queued.
  RunUntilIdle();
  Application->HandleMessage();
  RunUntilIdle();
  EXPECT_EQ(toggle->GetForm(), child);
  EXPECT_TRUE(toggle->GetEnabled());
  EXPECT_TRUE(toggle->GetVisible());
  EXPECT_EQ(toggle->GetChecked(), child->GetSceneVisible());
  EXPECT_EQ(toggle->GetStateIndex(), child->GetSceneVisible() ? 1 : 0);
  EXPECT_GT(GUpdates, 0);
  EXPECT_EQ(skinToggle->GetForm(), child);
  EXPECT_TRUE(skinToggle->GetEnabled());
  Free(skinToggle);
  Free(plain);
  Free(toggle);
}

// A skin under test never touches the designer's files: the preview's "delete physically" actions
// are plain actions with tag 0 that ask nothing and delete nothing, neither the entries nor the
// files behind them.
TEST_F(PreviewTest, DeletePhysicallyActionsLeaveTheEntriesAndTheirFiles) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zephse-delete-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "data");
  const char* oldDataHome = getenv("XDG_DATA_HOME");
  const std::string savedDataHome = oldDataHome ? oldDataHome : "";
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  const auto savedAsk = TZEPHFilesRemoverTool::Ask;
  TScopeGuard restore([&] {
    TZEPHFilesRemoverTool::Ask = savedAsk;
    if (oldDataHome) setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(folder);
  });
  StartEditor();
  Integer asked = 0;
  TZEPHFilesRemoverTool::Ask = [&](void*, const String&, const String&) {
    ++asked;
    return true;
  };

  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* list = controller->NewPlaylist(u"Files", true);
  std::vector<std::filesystem::path> files;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
    files.push_back(folder / name);
    std::ofstream(files.back()) << "x";
    list->AddEntry(UTF8ToString(files.back().string()));
  }
  TZEPHPlaylistItems* items = list->GetItems();
  IPtr<IZEPHPlaybackQueueItemInternal> item(::Create<TZEPHPlaybackQueueItem>());
  item->SetEntry(items->Get(1), list);
  controller->PlaybackStarted(item.get());
  for (Integer i : {0, 1}) items->Get(i)->SetSelected(true);

  for (const char16_t* name : {u"acPlaylistDeleteSelectedPhysically", u"acPlayableFileDeletePhysically"}) {
    SCOPED_TRACE(StringToUTF8(name));
    TZSEAction* action = Action(name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetTag(), 0);
    action->Execute();
    RunUntilIdle();
  }
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(items->GetCount(), 3);
  EXPECT_EQ(controller->GetPlayingEntry(), items->Get(1));
  for (const auto& file : files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_FALSE(std::filesystem::exists(folder / "data/Trash"));
}

// The preview's file library answers every file with the mark 4.5 and stores none: a rating the
// user gives the playing file is refused, and the next file played still shows 4.5. The
// demonstration entries show the marks they were given all the same.
TEST_F(PreviewTest, MarksAreTheFileLibrarysFixedOneAndTheDemonstrationEntriesOwn) {
  StartEditor();
  ASSERT_NE(Action(u"acPlayerPlay"), nullptr);
  Action(u"acPlayerPlay")->Execute();
  TZSEProviderPlayingFileInfo* playing = PlayingFileInfo();
  ASSERT_NE(playing, nullptr);
  ASSERT_TRUE(playing->HasFile());
  IPtr<IZSEBindingServiceRating> mark;
  ASSERT_TRUE(GetBindingService(playing, u"Mark", mark));
  bool flag = false;
  EXPECT_EQ(mark->GetValue(flag), 4.5f);
  EXPECT_TRUE(flag);
  mark->SetValue(3);
  const String file = playing->GetFileInfo()->GetFileName();
  EXPECT_EQ(GetFileManager()->SetFileMark(file, FileMarkFromFloat(2, false)), E_FAIL);
  Action(u"acPlayerStop")->Execute();
  Action(u"acPlayerPlay")->Execute();
  ASSERT_TRUE(playing->HasFile());
  flag = false;
  EXPECT_EQ(mark->GetValue(flag), 4.5f);
  EXPECT_TRUE(flag);
  EXPECT_EQ(GetFileManager()->GetFileMark(file), FileMarkFromFloat(4.5f, true));
  Action(u"acPlayerStop")->Execute();

  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* demo = nullptr;
  for (Integer i = 0; i < controller->Count() && !demo; ++i)
    if (controller->Storages(i)->GetName() == u"Playlist 1") demo = controller->Storages(i);
  ASSERT_NE(demo, nullptr);
  TZEPHPlaylistItems* items = demo->GetItems();
  ASSERT_EQ(items->GetCount(), 10);
  EXPECT_EQ(items->Get(0)->GetMark(), FileMarkFromFloat(2.5f, true));
  EXPECT_EQ(items->Get(1)->GetMark(), FileMarkFromFloat(5, false));
  EXPECT_EQ(items->Get(3)->GetMark(), FileMarkFromFloat(0, false));
}

// A playlist that lists a stream address by a path with "../" in it: the entry names that stream,
// not a file of the program's current folder.
TEST_F(PreviewTest, AStreamAddressInAPlaylistNamesItsStream) {
  StartEditor();
  const std::filesystem::path folder = std::filesystem::path(TempDir()) / "streams";
  std::filesystem::create_directories(folder);
  const std::string url = "http://radio.example/live/../128k.mp3";
  std::ofstream(folder / "radio.m3u") << "#EXTM3U\n" << url << "\n";
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* list = controller->OpenPlaylist(UTF8ToString((folder / "radio.m3u").string()), false);
  ASSERT_NE(list, nullptr);
  list->EnsureLoaded();
  ASSERT_EQ(list->GetItems()->GetCount(), 1);
  EXPECT_EQ(StringToUTF8(list->GetItems()->Get(0)->GetFileName()), url);
  controller->ClosePlaylist(list);
}

}  // namespace
