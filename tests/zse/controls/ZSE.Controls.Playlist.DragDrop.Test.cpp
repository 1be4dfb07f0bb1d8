// The playlist view's drag and drop: the drop marker, the internal move asked for by the drag
// loop's thread, the move of Shift or Alt drops, and the rubber band.

#include <atomic>
#include <fstream>
#include <thread>

#include "PlaylistTestForm.h"
#include "os/OS.DragDrop.h"
#include "rtl/RTL.SyncObjs.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/media/ZEPH.FileManager.KnownFormats.h"
#include "zeph/media/ZEPH.FileManager.h"

namespace {

using namespace ctltest;

struct PlaylistDrag : PlaylistForm {
  TZSEPlaylistView* View = nullptr;
  TZSEPlaylistViewDragDropHelper* Drag = nullptr;
  std::vector<TZCLDropSource*> Started;

  void SetUp() override {
    PlaylistForm::SetUp();
    // The drag loop is the test's: the started drag sources are only collected.
    TZSEPlaylistViewDragDropHelper::SetDragRunner([this](TZCLDropSource* Source) { Started.push_back(Source); });
  }
  void TearDown() override {
    if (ZSEPlaylistDragActive()) Drag->DropSourceEnd({}, {});
    TZSEPlaylistViewDragDropHelper::SetDragRunner(nullptr);
    for (TZCLDropSource* source : Started) Free(source);
    PlaylistForm::TearDown();
  }
  void Fill(std::initializer_list<const Char*> Titles, Integer Height = 150) {
    for (const Char* t : Titles) AddEntry(u"m", t);
    ViewFlags(zpvfShowMarks, false);
    View = MakeView(200, Height);
    Drag = View->GetNavigator()->GetDragDrop();
  }
  Integer H() { return View->GetItems()->Get(0)->Height(); }
  // Presses row Index and moves onto row To with the button held: the drag starts.
  void StartDragOf(Integer Index, Integer To) {
    View->MouseDown(mbLeft, {ssLeft}, RowPoint(View, Index));
    View->MouseMove({ssLeft}, RowPoint(View, To));
    ASSERT_EQ(Drag->State, 2);
    Drag->DropSourceBegin();
    View->DragEnter(nullptr);
  }
  void Over(Integer Row, Integer DY, TShiftState Shift = {}) {
    bool accept = false;
    View->DragOver(nullptr, Shift, RowPoint(View, Row, DY), accept);
    EXPECT_TRUE(accept);
  }
  // The drop check runs on another thread, as the drag loop's does; this thread serves it.
  bool DropFromAnotherThread() {
    std::atomic<bool> done{false};
    bool allow = true;
    std::thread loop([&] {
      Drag->DropSourceDrop(allow);
      done = true;
    });
    while (!done) {
      TZCLMainThread::CheckSynchronize();
      Headless::RunUntilIdle();
      std::this_thread::yield();
    }
    loop.join();
    return allow;
  }
};

TEST_F(PlaylistDrag, NoMarkerRightAboveOrBelowTheDraggedEntry) {
  Fill({u"A", u"B", u"C", u"D"});
  StartDragOf(1, 3);
  struct TCase {
    Integer Row, DY;
    TShiftState Shift;
    Integer Index, Position;
  } cases[] = {
      {0, 3, {}, -1, 0},          // below A: right above B
      {2, -3, {}, -1, 0},         // above C: right below B
      {1, 3, {}, -1, 0},          // B itself
      {1, 3, {ssCtrl}, 2, 2},     // with Ctrl a copy may go anywhere
      {3, -3, {}, 3, 1},          // above D
      {3, 3, {}, 4, 2},           // below D
  };
  for (const TCase& c : cases) {
    Over(c.Row, c.DY * H() / 8, c.Shift);
    EXPECT_EQ(Drag->DropIndex, c.Index) << c.Row << " " << c.DY;
    EXPECT_EQ(Drag->DropPosition, c.Position) << c.Row << " " << c.DY;
  }
}

TEST_F(PlaylistDrag, TheDropCheckOfTheDragThreadMovesTheEntriesOnTheUIThread) {
  Fill({u"A", u"B", u"C", u"D"});
  StartDragOf(1, 3);
  EXPECT_TRUE(ZSEPlaylistDragActive());
  EXPECT_EQ(ZSEPlaylistDragSource(), List);
  ASSERT_NE(ZSEPlaylistDraggedData(), nullptr);
  Over(2, H() / 4);  // below C
  Headless::MouseMove(Screen(30, 20));
  EXPECT_FALSE(DropFromAnotherThread());  // moved here, not dropped as files
  EXPECT_EQ(Order(), u"A C B D");
  EXPECT_EQ(Drag->State, 0);
  Drag->DropSourceEnd({}, {});
  EXPECT_FALSE(ZSEPlaylistDragActive());
  EXPECT_EQ(ZSEPlaylistDraggedData(), nullptr);

  // Released right below itself: nothing moves.
  StartDragOf(2, 3);  // B again
  Over(1, H() / 4);   // below C, right above B
  EXPECT_FALSE(DropFromAnotherThread());
  EXPECT_EQ(Order(), u"A C B D");
  Drag->DropSourceEnd({}, {});
}

TEST_F(PlaylistDrag, ShiftOrAltAtTheDropTurnsTheCopyIntoAMove) {
  struct TCase {
    TZCLDropSourceActions Actions;
    TShiftState Shift;
    const Char* Left;
  } cases[] = {
      {{dsaCopy}, {}, u"A B C"},
      {{dsaCopy}, {ssShift}, u"A C"},
      {{dsaCopy}, {ssAlt}, u"A C"},
      {{}, {ssShift}, u"A B C"},  // nothing was dropped
  };
  Fill({});
  for (const TCase& c : cases) {
    List->Clear();
    for (const Char* t : {u"A", u"B", u"C"}) AddEntry(u"m", t);
    List->GetItems()->Get(1)->SetSelected(true);
    Drag->DropSourceBegin();
    Drag->DropSourceEnd(c.Actions, c.Shift);
    EXPECT_EQ(Order(), c.Left);
    EXPECT_FALSE(ZSEPlaylistDragActive());
  }
}

TEST_F(PlaylistDrag, TheMarkerSideIsTakenInContentCoordinates) {
  Fill({u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J"}, 100);
  for (Integer top : {0, 20}) {
    View->GetResources()->GetDisplayAreaOffsets()->SetValue(TRect(0, top, 0, 0));
    for (Integer scroll : {0, 25}) {
      View->SetViewportPosition(TPoint(0, scroll));
      ASSERT_EQ(View->GetViewportPosition().Y, scroll);
      // Just above and just below the middle of row 1.
      Over(1, -1, {ssCtrl});
      EXPECT_EQ(Drag->DropPosition, 1) << top << " " << scroll;
      EXPECT_EQ(Drag->DropIndex, 1);
      Over(1, 1, {ssCtrl});
      EXPECT_EQ(Drag->DropPosition, 2) << top << " " << scroll;
      EXPECT_EQ(Drag->DropIndex, 2);
    }
  }
}

TEST_F(PlaylistDrag, ThePressInTheRightStripStartsARubberBandThatScrolls) {
  Fill({u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L"});
  SetFrameStrip(View->GetResources()->GetTexture(TZSEPlaylistViewResources::ItemMarksTexture), 4, 4, 4);
  ASSERT_EQ(View->GetPainter()->MarksWidth(), 20);
  // Left of the strip a press and move is a drag of the entry; in it, a rubber band.
  const Integer x = 200 - 20;
  View->MouseDown(mbLeft, {ssLeft}, RowPoint(View, 0, 0, x));
  View->MouseMove({ssLeft}, RowPoint(View, 0, 3, x));
  EXPECT_EQ(Drag->State, 2);
  EXPECT_EQ(Drag->Mode, 1);
  EXPECT_TRUE(Started.empty());
  View->MouseMove({ssLeft}, RowPoint(View, 2, 0, x - 10));
  EXPECT_EQ(Selected(), u"A B C");
  EXPECT_FALSE(View->GetSelectionFrame().IsEmpty());

  // Below the viewport it scrolls every 300 ms while the pointer stays there.
  View->MouseMove({ssLeft}, TPoint(x, 160));
  ASSERT_NE(Drag->GetAutoScrollTimer(), nullptr);
  EXPECT_EQ(Drag->GetAutoScrollTimer()->GetInterval(), 300u);
  const Integer start = View->GetViewportPosition().Y;  // the focused row was made visible
  Headless::Advance(299);
  EXPECT_EQ(View->GetViewportPosition().Y, start);
  Headless::Advance(1);
  const Integer first = View->GetViewportPosition().Y;
  EXPECT_GT(first, start);
  Headless::Advance(300);
  EXPECT_GT(View->GetViewportPosition().Y, first);
  View->MouseMove({ssLeft}, TPoint(x, 60));  // back inside: no more scrolling
  const Integer stopped = View->GetViewportPosition().Y;
  Headless::Advance(600);
  EXPECT_EQ(View->GetViewportPosition().Y, stopped);

  View->MouseUp(mbLeft, {}, TPoint(x, 60));
  EXPECT_EQ(Drag->State, 0);
  EXPECT_TRUE(View->GetSelectionFrame().IsEmpty());
  EXPECT_EQ(Drag->GetAutoScrollTimer(), nullptr);
}

}  // namespace

namespace {

using namespace ctltest;

struct PlaylistFileDrop : PlaylistForm {
  TZEPHFileManagerKnownFormatInfo* Mp3 = nullptr;
  void SetUp() override {
    PlaylistForm::SetUp();
    Mp3 = GetFileManager()->GetKnownFormats()->Register(u"MP3 test", u"*.mp3;", 0);
    PlaylistCommonSettings()->SetOption(zpoAutoSortAddingFiles, false);
  }
  void TearDown() override {
    GetFileManager()->GetKnownFormats()->Unregister(Mp3);
    PlaylistCommonSettings()->SetOption(zpoAutoSortAddingFiles, true);
    PlaylistForm::TearDown();
  }
  Integer Asked = 0;
  TZEPHPlaylistDropToPosition Answer = dtpBottom;
  void GetDropToIndex(TObject*, const TPoint&, TZEPHPlaylistDropToPosition& Position, bool&) {
    ++Asked;
    Position = Answer;
  }
  String NewFile(const char* Name) {
    const std::string path = Folder + "/" + Name;
    std::ofstream(path) << "x";
    return UTF8ToString(path);
  }
  // Drops the files from the desktop at the view's point and waits for the playlist to take them.
  void DropFiles(const std::vector<String>& Files, Integer Expected) {
    DropFilesFromDesktop(Files, Screen(50, 20));
    TEvent never;
    for (int i = 0; i < 2000 && List->GetItems()->GetCount() < Expected; ++i)
      WaitForMainThreadServing({&never}, false, 5);
  }
  String Files() {
    String text;
    for (Integer i = 0; i < List->GetItems()->GetCount(); ++i) {
      const String name = List->GetItems()->Get(i)->GetFileName();
      text += (i ? u" " : u"") + name.substr(name.rfind(u'/') + 1);
    }
    return text;
  }
};

TEST_F(PlaylistFileDrop, FilesFromOutsideGoWhereTheHandlerSaysAndAnEmptyPlaylistAsksNobody) {
  TZSEPlaylistView* view = MakeView(200, 150);
  view->OnGetDropToIndex = TZSEPlaylistViewDropToPositionEvent(this, &PlaylistFileDrop::GetDropToIndex);
  DropFiles({NewFile("a.mp3")}, 1);
  EXPECT_EQ(Files(), u"a.mp3");
  EXPECT_EQ(Asked, 0);
  Answer = dtpTop;
  DropFiles({NewFile("b.mp3")}, 2);
  EXPECT_EQ(Files(), u"b.mp3 a.mp3");
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(view->GetNavigator()->GetDragDrop()->DropPosition, 0);  // the marker is gone
}

}  // namespace
