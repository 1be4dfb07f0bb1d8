// The program's windows (SDL backend) with another program's on a private Xvfb: drags both ways and
// reading the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "XdndPeer.h"
#include "os/OS.Backend.h"
#include "os/OS.Clipboard.h"
#include "os/OS.Desktop.h"
#include "os/OS.DragDrop.h"
#include "os/OS.Input.h"
#include "os/OS.Screen.h"
#include "os/OS.Windows.h"
#include "support/DisplayLoop.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

namespace {

constexpr const Char* TestClass = u"ZXdndTestWindow";

LRESULT TestProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return DefWindowProc(Window, Msg, WParam, LParam);
}

// Takes text: it says so while the data has text, and keeps what is dropped.
class TTextTarget : public TInterfacedObject, public IDropTarget {
  RTL_INTERFACES(TInterfacedObject, IDropTarget)
 public:
  int Enters = 0, Overs = 0, Leaves = 0;
  bool Scrolls = false;  // says it scrolls, as a list near its edge does
  String Text;
  TPoint Point;
  HRESULT DragEnter(IDataObject* Data, DWORD, TPoint, DWORD* Effect) override {
    ++Enters;
    FORMATETC format;
    format.cfFormat = CF_UNICODETEXT;
    FHasText = Data->QueryGetData(format) == S_OK;
    *Effect = FHasText ? (*Effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, TPoint, DWORD* Effect) override {
    ++Overs;
    *Effect = (FHasText ? (*Effect & DROPEFFECT_COPY) : DROPEFFECT_NONE) | (Scrolls ? DROPEFFECT_SCROLL : 0);
    return S_OK;
  }
  HRESULT DragLeave() override {
    ++Leaves;
    return S_OK;
  }
  HRESULT Drop(IDataObject* Data, DWORD, TPoint At, DWORD* Effect) override {
    FORMATETC format;
    format.cfFormat = CF_UNICODETEXT;
    STGMEDIUM medium;
    if (Data->GetData(format, medium) == S_OK) {
      Text = static_cast<const Char*>(GlobalLock(medium.hGlobal));
      GlobalUnlock(medium.hGlobal);
      ReleaseStgMedium(medium);
    }
    Point = At;
    *Effect &= DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  bool FHasText = false;
};

// Drops when the button goes up, as a control's drag does. Moves the pointer at the first question
// and lets the button go once the drag outside had its feedback; records every feedback.
class TScriptedSource : public TInterfacedObject, public IDropSource {
  RTL_INTERFACES(TInterfacedObject, IDropSource)
 public:
  std::function<void()> Move, Release;
  std::vector<DWORD> Feedback;
  HRESULT QueryContinueDrag(BOOL Escape, DWORD Keys) override {
    if (Escape) return DRAGDROP_S_CANCEL;
    if (!(Keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    if (Move) std::exchange(Move, nullptr)();
    // The first feedback is the start's, inside our window; the next one the move's.
    else if (Release && Feedback.size() >= 2) std::exchange(Release, nullptr)();
    return S_OK;
  }
  HRESULT GiveFeedback(DWORD Effect) override {
    Feedback.push_back(Effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  int FAsked = 0;
};

class SdlDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XdndSkipReason().empty()) GTEST_SKIP() << XdndSkipReason();
    WNDCLASS c;
    if (!GetClassInfo(nullptr, TestClass, c)) {
      c.lpfnWndProc = TestProc;
      c.lpszClassName = TestClass;
      RegisterClass(c);
    }
    FPeer = TXdndPeer::Open();
    ASSERT_NE(FPeer, nullptr);
  }
  void TearDown() override {
    for (HWND h : FCreated)
      if (IsWindow(h)) DestroyWindow(h);
    PumpUntil([] { return false; }, 50);
    FPeer.reset();
  }

  HWND Create(int X, int Y, int W, int H) {
    HWND h = CreateWindowEx(0, TestClass, u"xdnd test", WS_POPUP, X, Y, W, H, nullptr);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    FCreated.push_back(h);
    return h;
  }

  std::unique_ptr<TXdndPeer> FPeer;
  std::vector<HWND> FCreated;
};

TEST_F(SdlDesktop, TextFromAnotherProgramIsOfferedAcceptedOrRefusedAndDropped) {
  HWND taking = Create(100, 80, 200, 120);
  HWND refusing = Create(100, 300, 200, 120);  // no target: drags over it are refused
  IPtr<TTextTarget> target(::Create<TTextTarget>());
  ASSERT_EQ(RegisterDragDrop(taking, target.get()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return FPeer->AwareAt(150, 120) && FPeer->AwareAt(150, 350); }));
  (void)refusing;

  const std::string text = "dropped \xE2\x9C\x93 text";
  FPeer->DragText(text, {{150, 350}, {150, 120}, {160, 130}}, true);
  ASSERT_TRUE(PumpUntil([&] { return FPeer->Source().Finished; }));
  const TXdndPeer::TSourceState source = FPeer->Source();
  // The hover feedback follows the window under the pointer: refused, then accepted.
  EXPECT_EQ(source.Accepted, (std::vector<int>{0, 1, 1}));
  EXPECT_TRUE(source.DropAccepted);
  EXPECT_EQ(target->Enters, 1);
  EXPECT_GE(target->Overs, 1);
  EXPECT_EQ(target->Text, u"dropped \u2713 text");
  EXPECT_EQ(target->Point, TPoint(160, 130));

  // A target that scrolls is asked again while the pointer rests; left without a drop, it hears
  // the leave and gets nothing.
  target->Text.clear();
  target->Scrolls = true;
  target->Overs = 0;
  FPeer->DragText(text, {{150, 120}}, false, true);
  EXPECT_TRUE(PumpUntil([&] { return target->Overs >= 3; }));
  FPeer->Release();
  ASSERT_TRUE(PumpUntil([&] { return FPeer->Source().Finished && target->Leaves == 1; }));
  EXPECT_EQ(target->Text, u"");
  RevokeDragDrop(taking);
}

TEST_F(SdlDesktop, FilesDraggedOutReachAnotherProgramsTarget) {
  HWND h = Create(100, 80, 200, 120);
  FPeer->ShowTarget(500, 100, 200, 200);
  ASSERT_TRUE(PumpUntil([&] { return FPeer->AwareAt(150, 120) && FPeer->AwareAt(600, 200); }));
  ASSERT_EQ(RunX11Tool(XdndServer().Display(), {"xdotool", "mousemove", "150", "120", "mousedown", "1"}), 0);
  ASSERT_TRUE(PumpUntil([] { return GetKeyState(VK_LBUTTON) < 0; }));
  SetCapture(h);

  IPtr<IDataObject> data = CreateDataObject({{CF_HDROP, CreateFileDropBlock({u"/tmp/a b.png", u"/tmp/c.zsk"})}});
  IPtr<TScriptedSource> source(::Create<TScriptedSource>());
  source->Move = [] { RunX11Tool(XdndServer().Display(), {"xdotool", "mousemove", "600", "200"}); };
  source->Release = [] { RunX11Tool(XdndServer().Display(), {"xdotool", "mouseup", "1"}); };
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = DoDragDrop(data.get(), source.get(), DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  ReleaseCapture();

  EXPECT_EQ(result, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  ASSERT_TRUE(PumpUntil([&] { return FPeer->Target().Dropped; }));
  const TXdndPeer::TTargetState target = FPeer->Target();
  EXPECT_TRUE(target.Entered);
  EXPECT_GE(target.Positions, 1);
  // The hover feedback came from the other program's answer.
  EXPECT_NE(std::find(source->Feedback.begin(), source->Feedback.end(), DROPEFFECT_COPY), source->Feedback.end());
  EXPECT_EQ(target.Uris, (std::vector<std::string>{"file:///tmp/a%20b.png", "file:///tmp/c.zsk"}));
}

TEST_F(SdlDesktop, TheScreenShowsOtherProgramsWindows) {
  Create(100, 80, 200, 120);
  FPeer->ShowTarget(500, 100, 200, 200);  // green
  ASSERT_TRUE(PumpUntil([&] { return FPeer->AwareAt(600, 200); }));
  const std::vector<uint32_t> green(3, 0xFF00FF00u);
  EXPECT_TRUE(PumpUntil([&] { return ReadScreenPixels(TRect(550, 150, 553, 151)) == green; }));
  EXPECT_EQ(ReadScreenPixels(TRect(700, 150, 701, 151)), std::vector<uint32_t>{0xFF000000u});  // the bare desktop
}

// Over another program's window no input of ours says where the pointer is: the cursor position
// follows it there all the same (the loupe samples there). A position our input gave stands while
// the pointer rests.
TEST_F(SdlDesktop, TheCursorIsFollowedOverOtherProgramsWindows) {
  Create(100, 80, 200, 120);
  FPeer->ShowTarget(500, 100, 200, 200);
  ASSERT_TRUE(PumpUntil([&] { return FPeer->AwareAt(600, 200); }));
  const auto cursor = [] {
    TPoint p;
    GetCursorPos(p);
    return p;
  };
  cursor();
  for (const TPoint at : {TPoint(600, 200), TPoint(650, 260), TPoint(900, 700)}) {
    ASSERT_EQ(RunX11Tool(XdndServer().Display(), {"xdotool", "mousemove", std::to_string(at.X), std::to_string(at.Y)}),
              0);
    EXPECT_TRUE(PumpUntil([&] { return cursor() == at; }))
        << at.X << "," << at.Y << " but " << cursor().X << "," << cursor().Y;
  }
  InputMouseMove(TPoint(20, 30));
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(cursor(), TPoint(20, 30));
}

// A rectangle that reaches past the screen's edge reads what the screen shows within it, and
// black beyond.
TEST_F(SdlDesktop, AReadPastTheScreensEdgeKeepsWhatIsOnTheScreen) {
  Create(100, 80, 200, 120);
  FPeer->ShowTarget(0, 300, 100, 100);  // green, at the left edge
  ASSERT_TRUE(PumpUntil([&] { return FPeer->AwareAt(50, 350); }));
  const std::vector<uint32_t> expected{0xFF000000u, 0xFF000000u, 0xFF00FF00u, 0xFF00FF00u};
  EXPECT_TRUE(PumpUntil([&] { return ReadScreenPixels(TRect(-2, 350, 2, 351)) == expected; }));
}

TEST_F(SdlDesktop, TheFrameFollowsTheDarkModeAttribute) {
  HWND h = Create(100, 80, 200, 120);
  ASSERT_TRUE(PumpUntil([&] { return FPeer->AwareAt(150, 120); }));
  for (BOOL dark : {1, 0}) {
    ASSERT_EQ(DwmSetWindowAttribute(h, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof dark), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return FPeer->TextAt(150, 120, "_GTK_THEME_VARIANT") == (dark ? "dark" : "light"); }));
  }
  const DWORD other = 0;
  EXPECT_EQ(DwmSetWindowAttribute(h, 33, &other, sizeof other), E_INVALIDARG);  // only the dark frame is known
}

}  // namespace
