/*
 * Runs the files scanner over small temporary trees: by itself, behind its progress dialog, and
 * through playlists and their controller. The scanner's own tests run it in the current thread
 * with a receiver that records its callbacks, so the results are complete when the call returns.
 * Most playlist tests add files in the background instead, so they serve main-thread calls until
 * the entries arrive, and wait for an idle pool before the playlist and the folder go away. The
 * format registration and the playlist options are shared by the process, so the fixture sets them
 * up before a test and resets them after it.
 */
#include "zeph/playlists/ZEPH.FilesScanner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.SyncObjs.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.FilesScanner.Dialog.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

// Records what the scanner reports. Only bare file names are kept, so expected lists need not
// mention the temporary folder. Each end is stored with its flag, so a vector holding a single
// false means that the scan ended exactly once and was not cancelled.
class FoundFiles : public TInterfacedObject, public IZEPHFilesScannerReceiver {
  RTL_INTERFACES(TInterfacedObject, IZEPHFilesScannerReceiver)
 public:
  void Finished(bool Canceled) override { Ends.push_back(Canceled); }
  void FileFound(const String& FileName, IZBLFileInfo*) override { Files.push_back(zcExtractFileName(FileName)); }
  void Progress(const String&, Integer, Integer) override { ++Progresses; }
  void Started(TZCLTask*) override {}
  std::vector<String> Files;
  std::vector<bool> Ends;
  int Progresses = 0;
};

struct ScanTree : ::testing::Test {
  void SetUp() override {
    char pattern[] = "/tmp/zeph-fscan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    // "*.gz" belongs to the format so that archive names get as far as the ignored extensions; a
    // name no format claims could not show what that filter does. The returned pointer is kept
    // because TearDown unregisters by it.
    Mp3 = GetFileManager()->GetKnownFormats()->Register(u"MP3 test", u"*.mp3;*.gz;", 0);
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
    // With automatic sorting off, entries stay in the order they were added unless a test asks for
    // sorting.
    PlaylistCommonSettings()->SetOption(zpoAutoSortAddingFiles, false);
  }
  void TearDown() override {
    GetFileManager()->GetKnownFormats()->Unregister(Mp3);
    // The options are set to true outright, so a test may leave them in either state.
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, true);
    PlaylistCommonSettings()->SetOption(zpoAutoSortAddingFiles, true);
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
    std::filesystem::remove_all(Folder);
  }
  void Write(const std::string& Name) const {
    // Makes the parent folders too, so a nested name such as "sub/.AppleDouble/c.mp3" can be
    // written in one call.
    std::filesystem::create_directories(std::filesystem::path(Folder + "/" + Name).parent_path());
    std::ofstream(Folder + "/" + Name) << "x";
  }
  String Path(const std::string& Name) const { return UTF8ToString(Folder + "/" + Name); }
  std::unique_ptr<TZEPHFileManagerExpandAttributes> Recursive() const {
    std::unique_ptr<TZEPHFileManagerExpandAttributes> a(Create<TZEPHFileManagerExpandAttributes>());
    a->Add(String(zfeaRecursive), true);
    // A directory listing has no fixed order by itself; sorting the children makes the order of
    // found files predictable.
    a->Add(String(zfeaSortChildren), true);
    return a;
  }
  // Serves main-thread calls until Done holds or about ten seconds passed.
  template <class F>
  static void ServeUntil(F&& Done) {
    TEvent never;
    // Running out of rounds is not reported, so the caller has to check the awaited state itself
    // afterwards. Done is tested before each wait, so a condition that already holds costs no
    // time.
    for (int i = 0; i < 2000 && !Done(); ++i) WaitForMainThreadServing({&never}, false, 5);
  }
  // Both counts matter: a task still waiting in the queue is not active yet, but it can still
  // deliver files later.
  static bool PoolIdle() { return TaskDispatcher()->GetActiveCount() == 0 && TaskDispatcher()->GetQueuedCount() == 0; }
  std::string Folder;
  TZEPHFileManagerKnownFormatInfo* Mp3 = nullptr;
};

// Builds file information without reading a file. Duration is in milliseconds and Size in bytes,
// while the filters below take seconds and KiB: 30 stands against 30000, and 100 against 102400.
IZBLFileInfo* InfoOf(Cardinal Duration, Int64 Size) {
  auto* info = Create<TZBLFileInfo>();
  info->GetStreamInfo().Duration = Duration;
  info->SetFileSize(Size);
  return Create<TZBLFileInfoKeeper>(info);
}

}  // namespace

TEST_F(ScanTree, SkipsFolderMarkersAndFiltersDurationSizeAndExtensions) {
  for (const char* name : {"a.mp3", "__MACOSX/b.mp3", "sub/.AppleDouble/c.mp3", "sub/._d.mp3", "sub/e.mp3",
                           "x.tar.gz", "y.gz"})
    Write(name);
  std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
  items->Add(UTF8ToString(Folder));
  IPtr<FoundFiles> found(Create<FoundFiles>());
  auto* scanner = new TZEPHFilesScanner(found.get(), items.get(), Recursive().get());
  // A two-part extension refuses "x.tar.gz" but leaves "y.gz" alone. Of the seven files, three
  // fall to the folder and name markers and one to this filter, which leaves three found and three
  // progress calls.
  scanner->IgnoredExts = u"*.tar.gz;";
  TZCLTaskDispatcher::RunInCurrentThread(scanner);
  // This part checks which files are found, not their order.
  std::sort(found->Files.begin(), found->Files.end());
  EXPECT_EQ(found->Files, (std::vector<String>{u"a.mp3", u"e.mp3", u"y.gz"}));
  EXPECT_EQ(found->Ends, std::vector<bool>{false});
  EXPECT_EQ(found->Progresses, 3);

  // Filters: more than 30 s and more than 100 KiB; a single extension refuses ".tar.gz" too.
  struct Case {
    const char* Name;
    Cardinal Duration;
    Int64 Size;
  } cases[] = {{"t30.mp3", 30000, 200000}, {"t31.mp3", 31999, 200000}, {"s100.mp3", 60000, 102400},
               {"s101.mp3", 60000, 103424}, {"x.tar.gz", 60000, 200000}};
  items->Clear();
  // The limits themselves do not pass: 30000 ms is exactly 30 s and 102400 bytes are exactly 100
  // KiB, so both are refused, while 31999 ms and 103424 bytes (101 KiB) get through. The archive
  // would pass both filters and falls to its extension alone.
  for (const Case& c : cases) {
    Write(c.Name);
    // The files hold a single character, so the durations and sizes being compared can come only
    // from the information attached to each item.
    items->Add(Path(c.Name), nullptr, InfoOf(c.Duration, c.Size));
  }
  // A new receiver for each run, so that ends and progress calls from the previous scan are not
  // counted again.
  found = IPtr<FoundFiles>(Create<FoundFiles>());
  scanner = new TZEPHFilesScanner(found.get(), items.get(), nullptr);
  scanner->GetDurationFilter()->Enabled = true;
  scanner->GetDurationFilter()->Value = 30;
  scanner->GetSizeFilter()->Enabled = true;
  scanner->GetSizeFilter()->Value = 100;
  scanner->IgnoredExts = u"*.gz;";
  TZCLTaskDispatcher::RunInCurrentThread(scanner);
  EXPECT_EQ(found->Files, (std::vector<String>{u"t31.mp3", u"s101.mp3"}));

  // Nothing collected: no progress, and the end at once.
  items->Clear();
  // The folder does not exist, so there is nothing to expand. The receiver must still hear of the
  // end once, since whoever started the scan depends on it.
  items->Add(Path("missing-folder/"));
  found = IPtr<FoundFiles>(Create<FoundFiles>());
  TZCLTaskDispatcher::RunInCurrentThread(new TZEPHFilesScanner(found.get(), items.get(), nullptr));
  EXPECT_EQ(found->Progresses, 0);
  EXPECT_EQ(found->Ends, std::vector<bool>{false});
}

namespace {
// A FLAC file of ten seconds titled "Listed".
std::string SmallFlac() {
  auto block = [](char Type, const std::string& Body) {
    const size_t n = Body.size();
    // A FLAC metadata block starts with its type byte and a 24-bit length, highest byte first: a
    // body of 34 bytes gives 0, 0, 34.
    return std::string{Type, char(n >> 16), char(n >> 8), char(n)} + Body;
  };
  // The explicit length is needed because the literal contains zero bytes and would otherwise end
  // at the first of them.
  std::string info("\x10\x00\x10\x00\0\0\0\0\0\0\x0A\xC4\x42\xF0\x00\x06\xBA\xA8", 18);
  // Brings the body to 18 + 16 = 34 bytes, the fixed size of FLAC's stream information block.
  info += std::string(16, '\0');
  const std::string comment = "TITLE=Listed";
  // Lengths inside the comment block are 32-bit with the lowest byte first, unlike the block
  // header. "TITLE=Listed" has 12 characters, written as 12, 0, 0, 0; a single significant byte is
  // enough only for comments shorter than 256 characters.
  std::string comments = std::string("\1\0\0\0x\1\0\0\0", 9) + char(comment.size()) + std::string(3, '\0') + comment;
  // The high bit in the second block's type marks it as the last metadata block. The filler after
  // it only gives the file a body and counts towards the expected size.
  return "fLaC" + block(0, info) + block('\x84', comments) + std::string(1000, '\xAA');
}

// Turns each found file into one line of name, title, duration and size, so that two scans can be
// compared as plain lists. A missing information object and a keeper with nothing inside both read
// as "-".
class FoundInfo : public TInterfacedObject, public IZEPHFilesScannerReceiver {
  RTL_INTERFACES(TInterfacedObject, IZEPHFilesScannerReceiver)
 public:
  void Finished(bool) override {}
  void FileFound(const String& FileName, IZBLFileInfo* FileInfo) override {
    TZBLCustomFileInfo* info = FileInfo ? FileInfo->GetFileInfo() : nullptr;
    Found.push_back(zcExtractFileName(FileName) + u" " +
                    (info ? info->GetTitle() + u" " + IntToStr(info->GetStreamInfo().Duration) + u" " +
                                IntToStr(info->GetFileSize())
                          : String(u"-")));
  }
  void Progress(const String&, Integer, Integer) override {}
  void Started(TZCLTask*) override {}
  std::vector<String> Found;
};
}  // namespace

// A file found in a folder's listing reads as the same file named alone; a file no format claims
// comes without information either way.
// A marker counts only as a whole path part's start, after a "/" (a backslash is a name character).
TEST(FilesScanner, SkippedPathsAreMarkersAfterADelimiter) {
  const struct {
    const char16_t* Path;
    bool Skipped;
  } cases[] = {{u"/a/__MACOSX/b.mp3", true},    {u"/a/.AppleDouble/b.mp3", true},
               {u"/a/._b.mp3", true},            {u"/a\\._b.mp3", false},
               {u"C:\\a\\.AppleDouble\\b.mp3", false},
               {u"__MACOSX/b.mp3", false},       {u"._b.mp3", false},
               {u"/a/x__MACOSX/b.mp3", false},   {u"/a/.Apple/b.mp3", false},
               {u"/a/_b.mp3", false},            {u"/a/.b.mp3", false},
               {u"/a/b.mp3/", false},            {u"", false}};
  // Near misses are covered as well: "/a/x__MACOSX/b.mp3" has the marker in the middle of a part,
  // and "/a/.Apple/b.mp3" has only the beginning of one.
  for (const auto& c : cases) EXPECT_EQ(TZEPHFilesScanner::IsSkippedPath(c.Path), c.Skipped) << StringToUTF8(c.Path);
}

TEST_F(ScanTree, ListedFilesReadLikeFilesNamedAlone) {
  // Two copies: the information cache keeps what the first run read, by name.
  for (const char* sub : {"/listed", "/named"}) {
    std::filesystem::create_directories(Folder + sub);
    std::ofstream(Folder + sub + "/song.flac", std::ios::binary) << SmallFlac();
    std::ofstream(Folder + sub + "/other.mp3") << "x";
  }
  auto* flac = GetFileManager()->GetKnownFormats()->Register(u"FLAC test", u"*.flac;", 0);
  std::vector<std::vector<String>> runs;
  for (bool listed : {true, false}) {
    std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
    if (listed) {
      items->Add(Path("listed"));
    } else {
      // Named in the order in which the sorted listing yields them, so the two runs can be
      // compared element by element.
      items->Add(Path("named/other.mp3"));
      items->Add(Path("named/song.flac"));
    }
    IPtr<FoundInfo> found(Create<FoundInfo>());
    TZCLTaskDispatcher::RunInCurrentThread(new TZEPHFilesScanner(found.get(), items.get(), Recursive().get()));
    runs.push_back(found->Found);
  }
  // Unregistered before the checks, so nothing below can leave the format behind for other tests.
  GetFileManager()->GetKnownFormats()->Unregister(flac);
  EXPECT_EQ(runs[0], (std::vector<String>{u"other.mp3 -", u"song.flac Listed 10000 " + IntToStr(SmallFlac().size())}));
  EXPECT_EQ(runs[1], runs[0]);
}

namespace {
// Makes the handlers public, so a test can play the scanner's part and send start, progress and
// end by hand without a scan running.
class OpenDialogHelper : public TfrmFilesScannerDialogHelper {
 public:
  using TfrmFilesScannerDialogHelper::HandleFinished;
  using TfrmFilesScannerDialogHelper::HandleProgress;
  using TfrmFilesScannerDialogHelper::HandleStarted;
  using TfrmFilesScannerDialogHelper::TfrmFilesScannerDialogHelper;
};
}  // namespace

TEST(FilesScannerDialog, OpensOnlyAfterASecondAndShowsTheProgressCaption) {
  IPtr<OpenDialogHelper> helper(Create<OpenDialogHelper>(u"Mix - Adding"));
  TZCLSimpleTask task({});
  helper->HandleStarted(&task);
  EXPECT_TRUE(helper->IsTimerArmed());
  helper->HandleFinished(false);  // ended within the second: no window
  EXPECT_FALSE(helper->IsTimerArmed());
  EXPECT_EQ(helper->GetForm(), nullptr);

  helper->HandleStarted(&task);
  // Calling the tick directly stands for the second having passed, so the test does not have to
  // wait for it.
  helper->TimerTick(nullptr);
  ASSERT_NE(helper->GetForm(), nullptr);
  helper->HandleProgress(u"/m/a.mp3", 2, 5);
  EXPECT_EQ(helper->GetForm()->GetCaption(), u"[2/5] Mix - Adding");
  // Two files of five are 2 * 100 / 5 = 40 percent.
  EXPECT_EQ(helper->GetForm()->GetPercent(), 40);
  // A total of zero is a valid input and is shown as it is.
  EXPECT_EQ(TfrmFilesScannerDialog::ProgressCaption(0, 0, u"c"), u"[0/0] c");
  helper->HandleFinished(false);
  EXPECT_EQ(helper->GetForm(), nullptr);
}

TEST(FilesScannerDialog, ShowsTheFileInItsLabelAndCancelsFromItsButton) {
  IPtr<OpenDialogHelper> helper(Create<OpenDialogHelper>(u"Adding"));
  TZCLSimpleTask task({});
  helper->HandleStarted(&task);
  helper->TimerTick(nullptr);
  TfrmFilesScannerDialog* form = helper->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetText(), u"Scanning files...");
  EXPECT_TRUE(form->GetCancelButton()->GetEnabled());
  helper->HandleProgress(u"/m/a.mp3", 1, 4);
  EXPECT_EQ(form->GetText(), u"/m/a.mp3");
  EXPECT_EQ(form->GetPercent(), 25);
  // A path wider than the window gives up middle folders for "...".
  String deep = u"/music";
  // Sixty numbered folders make the path far too wide for the label. The file name at the end must
  // survive the shortening, since it tells the user most.
  for (int i = 0; i < 60; ++i) deep += u"/folder" + IntToStr(i);
  deep += u"/song.mp3";
  helper->HandleProgress(deep, 2, 4);
  EXPECT_LT(form->GetText().size(), deep.size());
  EXPECT_NE(form->GetText().find(u"..."), String::npos) << StringToUTF8(form->GetText());
  EXPECT_TRUE(EndsText(u"song.mp3", form->GetText()));
  struct TCanceled {
    bool Value = false;
    void Handle(TObject*) { Value = true; }
  } canceled;
  // The form's own event is replaced, so the click is seen by the test's object alone.
  form->OnCancel = TNotifyEvent(&canceled, &TCanceled::Handle);
  form->GetCancelButton()->Click();
  EXPECT_TRUE(canceled.Value);
  helper->HandleFinished(true);
}

TEST_F(ScanTree, AddingAFolderFocusesItsFirstFileThatPasses) {
  for (const char* name : {"a/._hidden.mp3", "a/one.mp3", "a/two.mp3", "b.mp3"}) Write(name);
  TZEPHPlaylistStorage playlist;
  std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
  items->Add(Path("b.mp3"));
  items->Add(Path("a"));
  // Sorted: the folder comes first and its children in order; the focus follows the folder.
  ASSERT_TRUE(playlist.AddFiles(items.get(), zpafRecursive | zpafFocus | zpafSort, -1, 1));
  ServeUntil([&] { return playlist.GetItems()->GetCount() == 3; });
  ASSERT_EQ(playlist.GetItems()->GetCount(), 3);
  EXPECT_EQ(playlist.GetItems()->Get(2)->GetFileName(), Path("b.mp3"));
  auto* focused = dynamic_cast<TZEPHPlaylistItem*>(playlist.GetFocusedObject());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->GetFileName(), Path("a/one.mp3"));
  // The entries can be there before the task has quite ended, so the pool is given time to empty
  // while the playlist still exists.
  ServeUntil(PoolIdle);
}

// Names differing in case are two files: the focus stays on the one asked for, whichever of the
// twins sorting puts first.
TEST_F(ScanTree, AddedFilesKeepTheFocusOnTheNameAskedForExactly) {
  Write("Song.mp3");
  Write("song.mp3");
  std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
  items->Add(Path("Song.mp3"));
  items->Add(Path("song.mp3"));
  for (Integer focus : {0, 1}) {
    TZEPHPlaylistStorage playlist;
    // A synchronous add has its entries in place on return, so nothing needs serving here. Each
    // focus index gets a new playlist, so the earlier focus cannot influence the result.
    ASSERT_TRUE(playlist.AddFilesEx(items.get(), zpafSynchronous | zpafSort | zpafFocus, nullptr, -1, focus));
    ASSERT_EQ(playlist.GetItems()->GetCount(), 2);
    ASSERT_NE(playlist.GetFocusedEntry(), nullptr);
    EXPECT_EQ(playlist.GetFocusedEntry()->GetFileName(), items->GetStrings(focus));
  }
}

TEST_F(ScanTree, ClosingThePlaylistWhileAddingInsertsNothing) {
  // Many files make it likely that the scan is still under way when the playlist closes.
  for (int i = 0; i < 200; ++i) Write("many/" + std::to_string(i) + ".mp3");
  TZEPHPlaylistController controller;
  TZEPHPlaylistStorage* playlist = controller.NewPlaylist(u"P", true);
  std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
  items->Add(Path("many"));
  ASSERT_TRUE(playlist->AddFiles(items.get(), zpafRecursive));
  controller.ClosePlaylist(playlist, 2);
  // Calls are served until no task is left, so a late insertion would have happened before the
  // checks below.
  ServeUntil(PoolIdle);
  // Closing the last playlist leaves a new "Default" one in its place, and the scan's files must
  // not end up there either.
  ASSERT_EQ(controller.Count(), 1);
  EXPECT_EQ(controller.Storages(0)->GetName(), u"Default");
  EXPECT_EQ(controller.Storages(0)->GetItems()->GetCount(), 0);
}

namespace {
// Adds the files through the controller while the program's own drag runs.
class TAddWhileDragging : public TInterfacedObject, public IZCLDropSourceOperation {
  RTL_INTERFACES(TInterfacedObject, IZCLDropSourceOperation)
 public:
  TAddWhileDragging(TZEPHPlaylistController* AController, TZCLStringList* AFiles)
      : Controller(AController), Files(AFiles) {}
  void DropSourceBegin() override {
    // Recorded so that the test can prove a drag was in progress; without that, the unsorted order
    // would show nothing.
    Dragging = IsDragging();
    Controller->AddFiles(Files, false);
  }
  // Refusing the drop ends the operation without handing anything over; only the files added at
  // its start matter.
  void DropSourceDrop(bool& AllowDrop) override { AllowDrop = false; }
  void DropSourceEnd(TZCLDropSourceActions, TShiftState) override {}
  TZEPHPlaylistController* Controller;
  TZCLStringList* Files;
  bool Dragging = false;
};
}  // namespace

TEST_F(ScanTree, AutoSortingOfAddedFilesWaitsForNoDragOfTheProgram) {
  Write("d/b.mp3");
  Write("d/a.mp3");
  PlaylistCommonSettings()->SetOption(zpoAutoSortAddingFiles, true);
  TZEPHPlaylistController controller;
  std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
  items->Add(Path("d/b.mp3"));
  items->Add(Path("d/a.mp3"));
  auto order = [](TZEPHPlaylistStorage* P) {
    String r;
    // Joins the bare names, so the order of two entries reads as one string such as "a.mp3b.mp3".
    for (Integer i = 0; i < P->GetItems()->GetCount(); ++i) r += zcExtractFileName(P->GetItems()->Get(i)->GetFileName());
    return r;
  };
  TZEPHPlaylistStorage* plain = controller.NewPlaylist(u"Plain", true);
  ASSERT_TRUE(controller.AddFiles(items.get(), false));
  ServeUntil([&] { return plain->GetItems()->GetCount() == 2; });
  EXPECT_EQ(order(plain), u"a.mp3b.mp3");

  // Becomes the active playlist, so the same two files now go here instead of into the first one.
  TZEPHPlaylistStorage* dragged = controller.NewPlaylist(u"Dragged", true);
  IPtr<TAddWhileDragging> operation(Create<TAddWhileDragging>(&controller, items.get()));
  TZCLDropSource* source = CreateDropSource(operation.get(), nullptr);
  source->Execute();
  Free(source);
  EXPECT_TRUE(operation->Dragging);
  ServeUntil([&] { return dragged->GetItems()->GetCount() == 2; });
  // The order as given, b before a: files added during the program's own drag are not sorted,
  // although the option is on.
  EXPECT_EQ(order(dragged), u"b.mp3a.mp3");
  ServeUntil(PoolIdle);
  PlaylistCommonSettings()->SetOption(zpoAutoSortAddingFiles, false);
}

TEST_F(ScanTree, TheControllerAddsToTheActivePlaylistAndAsksToPlay) {
  Write("c/b.mp3");
  Write("c/a.mp3");
  TZEPHPlaylistController controller;
  struct Host {
    TZEPHPlaylistStorage* Played = nullptr;
    void Play(TZEPHPlaylistStorage* Storage, Integer) { Played = Storage; }
  } host;
  controller.OnPlay = TZEPHPlaylistPlayEvent(&host, &Host::Play);
  std::unique_ptr<TZCLStringList> items(Create<TZCLStringList>());
  items->Add(Path("c"));
  // Without an active playlist there is no target, so the call reports false and creates none.
  EXPECT_FALSE(controller.AddFiles(items.get(), true));  // no playlist yet
  TZEPHPlaylistStorage* playlist = controller.NewPlaylist(u"P", true);
  ASSERT_TRUE(controller.AddFiles(items.get(), true));
  ServeUntil([&] { return playlist->GetItems()->GetCount() == 2; });
  ASSERT_EQ(playlist->GetItems()->GetCount(), 2);
  EXPECT_EQ(host.Played, playlist);
  ServeUntil(PoolIdle);
}
