// A skin form on a real X server: its per-pixel alpha (layered) or its region shape (without
// layered windows) decides what of it reaches the screen. The screenshot of each case is
// written as a PPM file beside the test program and its path printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/OS.Backend.h"
#include "os/OS.Input.h"
#include "os/OS.Windows.h"
#include "support/X11Requests.h"
#include "support/Xvfb.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.ErrorDialog.h"
#include "zse/engine/ZSE.Forms.Input.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/x11/ZSE.X11.TestSupport.h"

namespace {

// Left half opaque red; the right half transparent but for an opaque green bar across it.
class TShapedForm : public TZSEForm {
  ZCL_CLASS(TShapedForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;

 protected:
  void PaintLayout(TZSERenderBuffer* Buffer) override {
    const Integer w = Buffer->GetWidth(), h = Buffer->GetHeight();
    Buffer->FillRect(TRect(0, 0, w / 2, h), 0xFFFF0000);
    Buffer->FillRect(TRect(w / 2, h / 2 - 10, w, h / 2 + 10), 0xFF00FF00);
  }
};

// A colour to see exactly, or (Colour kLit) anything but the black root.
constexpr uint32_t kLit = 0xFF000000u;
struct TProbe {
  TPoint At;
  uint32_t Colour;
};

bool Shows(const TXwdImage& Image, const TProbe& P) {
  const uint32_t pixel = Image.Pixel(P.At.X, P.At.Y);
  return P.Colour == kLit ? pixel != 0 && pixel != 0xFFFFFFFFu : pixel == P.Colour;
}

// Waits (the X server answers in its own time) until every probe shows its colour.
void ExpectScreen(const std::string& Name, const std::vector<TProbe>& Probes) {
  TXwdImage image;
  std::string error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ok = false;
  while (!ok && std::chrono::steady_clock::now() < deadline) {
    Settle();
    error.clear();
    if (!CaptureScreen(ZseX11Server().Display(), image, error)) continue;
    ok = true;
    for (const TProbe& p : Probes) ok = ok && Shows(image, p);
  }
  ASSERT_TRUE(error.empty()) << error;
  const std::string path = "zse-forms-x11-" + Name + ".ppm";
  SavePpm(image, path);
  std::printf("screenshot of %s: %s (%dx%d)\n", Name.c_str(), path.c_str(), image.Width, image.Height);
  for (const TProbe& p : Probes)
    EXPECT_TRUE(Shows(image, p)) << Name << " at " << p.At.X << "," << p.At.Y << ": " << std::hex
                                 << image.Pixel(p.At.X, p.At.Y) << " for " << p.Colour;
}

class SkinFormX11 : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!ZseX11SkipReason().empty()) GTEST_SKIP() << ZseX11SkipReason();
    TZSEBaseForm::SetUseLayeredWindows(GetParam());
  }
  void TearDown() override {
    Free(Form);
    Settle();
    TZSEBaseForm::SetUseLayeredWindows(true);
  }
  TShapedForm* Form = nullptr;
};

TEST_P(SkinFormX11, OnlyTheOpaquePartsShow) {
  Form = TCustomForm::CreateNew<TShapedForm>(nullptr);
  Form->SetBounds(100, 80, 200, 120);
  Form->SetVisible(true);
  Form->UpdateContent(true);
  EXPECT_EQ(Form->GetWindowShapeState(), GetParam() ? 2 : 1);
  // Red on the left, the green bar on the right, the black root through the transparent rest.
  ExpectScreen(GetParam() ? "layered" : "region", {{{110, 90}, 0xFF0000},
                                                   {{199, 199}, 0xFF0000},
                                                   {{250, 140}, 0x00FF00},
                                                   {{250, 100}, 0x000000},
                                                   {{290, 190}, 0x000000},
                                                   {{99, 90}, 0x000000}});
}

INSTANTIATE_TEST_SUITE_P(Shape, SkinFormX11, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "Layered" : "Region"; });

// The engine's own forms while the user drags them, outside the designer.
class SkinFormGesturesX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ZseX11SkipReason().empty()) GTEST_SKIP() << ZseX11SkipReason();
    Form = TCustomForm::CreateNew<TShapedForm>(nullptr);
    Form->SetBounds(300, 80, 200, 120);
    Form->SetFormVisible(true);
    Form->UpdateContent(true);
  }
  void TearDown() override {
    Free(Form);
    Settle();
  }
  TShapedForm* Form = nullptr;
};

TEST_F(SkinFormGesturesX11, MovingToTheScreenEdgeShowsTheToolbarStripAndSizingAFrame) {
  Form->GetToolBar()->SetAllowedEdges(15);
  auto* mover = new TZSEFormDragger(Form, TPoint(10, 10));
  mover->Move(TPoint(1, 400));
  // The strip the form would take at the left edge, translucent over the black root.
  ExpectScreen("move-to-edge", {{{20, 700}, kLit}, {{20, 10}, kLit}, {{700, 700}, 0x000000}});
  mover->Move(TPoint(600, 400));
  ExpectScreen("move-away", {{{20, 700}, 0x000000}});
  delete mover;

  // Sizing shows a hollow frame around the size the form will take; the form keeps its own
  // until the sizing ends.
  Form->SetBounds(300, 80, 200, 120);
  auto* resizer = new TZSEFormResizer(Form, TPoint(500, 140), 3);
  resizer->Move(TPoint(600, 140));
  // The frame's hole shows the form, and the black root beside it.
  ExpectScreen("size-frame",
               {{{598, 140}, kLit}, {{550, 140}, 0x000000}, {{350, 140}, 0xFF0000}, {{450, 140}, 0x00FF00}});
  resizer->Finish();
  delete resizer;
  ExpectScreen("sized", {{{550, 140}, 0x00FF00}});
}

TEST_F(SkinFormGesturesX11, AShowingSlideDrawsTheContentOnItsWayIn) {
  // Halfway in from the left: the left half of the window is still empty.
  auto* slide = new TZSEFormShowHideAnimation(Form);
  slide->ApplyProgress(50);
  ExpectScreen("slide-half", {{{310, 140}, 0x000000}, {{410, 140}, 0xFF0000}, {{490, 100}, 0xFF0000}});
  slide->ApplyProgress(100);
  ExpectScreen("slide-done", {{{310, 140}, 0xFF0000}, {{450, 140}, 0x00FF00}});
  delete slide;
  // Hiding slides out and the window leaves the screen.
  std::unique_ptr<TZSEFormShowHideAnimation> hide(new TZSEFormShowHideAnimation(Form));
  hide->Run(false, 0);
  ExpectScreen("slid-out", {{{310, 140}, 0x000000}, {{450, 140}, 0x000000}});
}

// What an X tool prints, run against the test's server.
std::string ToolOutput(const std::string& Command) {
  const std::string line = "DISPLAY=" + ZseX11Server().Display() + " " + Command + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

TEST_F(SkinFormGesturesX11, AFixedToolbarKeepsOtherWindowsOutOfItsStrip) {
  Form->SetCaption(u"zse-strut-bar");
  Form->DockToEdge(2);  // the top edge
  Form->GetToolBar()->SetPinMode(1);
  ASSERT_TRUE(Form->GetAppBarRegistered());
  Settle();
  std::string id = ToolOutput("xdotool search --name zse-strut-bar");
  id = id.substr(0, id.find('\n'));
  ASSERT_FALSE(id.empty()) << "no window named zse-strut-bar";
  const std::string strut = "_NET_WM_STRUT_PARTIAL(CARDINAL) = 0, 0, " + std::to_string(Form->GetHeight()) + ", 0";
  EXPECT_NE(ToolOutput("xprop -id " + id + " _NET_WM_STRUT_PARTIAL").find(strut), std::string::npos)
      << ToolOutput("xprop -id " + id + " _NET_WM_STRUT_PARTIAL");
  // The bar keeps out of the task bar while it holds the strip.
  auto skipsTaskbar = [&] {
    return ToolOutput("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
  };
  EXPECT_TRUE(PumpUntil(skipsTaskbar)) << ToolOutput("xprop -id " + id + " _NET_WM_STATE");
  Form->GetToolBar()->SetPinMode(2);
  Settle();
  EXPECT_EQ(ToolOutput("xprop -id " + id + " _NET_WM_STRUT_PARTIAL").find("CARDINAL"), std::string::npos)
      << "a floating toolbar holds no strip";
  EXPECT_TRUE(PumpUntil([&] { return !skipsTaskbar(); })) << "a floating toolbar is back in the task bar";
}

// The theme's picture of the arrow for the top and bottom edges: 24 by 12 at 96 DPI, red for the
// top edge and green for the bottom one.
void SetVerticalArrow() {
  TZCLSkinImageSet* set = SkinManager()->GetTheme()->GetStyleMisc()->GetFloatArrowVert()->GetImageSet();
  set->ClearItems();
  std::vector<TZCLPixel32> px(24 * 12 * 2, TZCLPixel32{0, 0, 255, 255});
  std::fill(px.begin() + 24 * 12, px.end(), TZCLPixel32{0, 255, 0, 255});
  TZCLSkinImageSetItem* item = set->Add(96);
  item->LoadFromBits(px.data(), 24, 24);
  item->SetLayout(ilVertical);
  item->SetFrameCount(2);
}

// A toolbar hidden at the top edge: the pointer there brings the theme's arrow on screen beside
// it, and a click on the arrow brings the toolbar back.
TEST_F(SkinFormGesturesX11, TheArrowOfAHiddenToolbarShowsAndBringsItBack) {
  SetVerticalArrow();
  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(2);
  Form->GetToolBar()->SetPinMode(2);
  Form->SetVisible(false);
  ExpectScreen("toolbar-hidden", {{{50, 60}, 0x000000}});
  // The pointer comes along the top edge: outside the program's windows the backend follows it
  // by its moves.
  for (const char* x : {"420", "400"}) {
    ASSERT_EQ(RunX11Tool(ZseX11Server().Display(), {"xdotool", "mousemove", x, "0"}), 0);
    TPoint seen;
    GetCursorPos(seen);
  }
  ASSERT_TRUE(PumpUntil([] {
    TZSECustomFloatArrow* arrow = SkinManager()->GetFloatArrow();
    return arrow && arrow->GetTarget() != nullptr;
  })) << "the arrow's check runs every 100 ms while a toolbar exists";
  const TRect r = SkinManager()->GetFloatArrow()->GetBoundsRect();
  EXPECT_EQ(r.Size(), TSize(24, 12));
  EXPECT_EQ(r.Top, 0);
  const TPoint centre(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
  ExpectScreen("float-arrow", {{centre, 0xFF0000}});
  ASSERT_EQ(RunX11Tool(ZseX11Server().Display(),
                       {"xdotool", "mousemove", std::to_string(centre.X), std::to_string(centre.Y), "click", "1"}),
            0);
  EXPECT_TRUE(PumpUntil([this] { return Form->GetVisible(); })) << "a click on the arrow brings the toolbar back";
  ExpectScreen("toolbar-back", {{{50, 60}, 0xFF0000}});
  Form->Undock();
  SkinManager()->GetTheme()->GetStyleMisc()->GetFloatArrowVert()->GetImageSet()->ClearItems();
}

}  // namespace

namespace {

// Pixels of Image inside the screen rectangle R that differ from Background.
Integer CountOther(const TXwdImage& Image, const TRect& R, uint32_t Background) {
  Integer count = 0;
  for (Integer y = R.Top; y < R.Bottom; ++y)
    for (Integer x = R.Left; x < R.Right; ++x)
      if (Image.Pixel(x, y) != Background) ++count;
  return count;
}

TRect ScreenRect(TControl* Control) {
  const TPoint origin = Control->ClientToScreen(TPoint(0, 0));
  return TRect(origin, Control->GetClientWidth(), Control->GetClientHeight());
}

}  // namespace

// The error dialog on screen: the report, the component library's memo, shows the text. (This
// program loads no user-interface skin, so the dialog's own face and the button are not drawn.)
// A form with a master belongs to the master's window on the desktop: it names the master as
// its owner and has no taskbar entry of its own, also after the master's window was made anew.
TEST_F(SkinFormGesturesX11, AnAttachedFormBelongsToItsMastersWindow) {
  const std::string display = ZseX11Server().Display();
  Form->SetCaption(u"zse-master");
  auto* attached = TCustomForm::CreateNew<TShapedForm>(nullptr);
  attached->SetCaption(u"zse-attached");
  attached->SetBounds(520, 80, 100, 60);
  attached->SetMasterForm(Form);
  attached->SetFormVisible(true);
  attached->UpdateContent(true);
  Settle();
  unsigned long master = FindX11WindowByName(display, "zse-master");
  const unsigned long owned = FindX11WindowByName(display, "zse-attached");
  ASSERT_NE(master, 0u);
  ASSERT_NE(owned, 0u);
  EXPECT_EQ(TransientFor(display, owned), master);
  EXPECT_TRUE(HasNetWmState(display, owned, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(HasNetWmState(display, master, "_NET_WM_STATE_SKIP_TASKBAR"));

  Form->RecreateWnd();
  Form->UpdateContent(true);
  Settle();
  master = FindX11WindowByName(display, "zse-master");
  ASSERT_NE(master, 0u);
  EXPECT_EQ(FindX11WindowByName(display, "zse-attached"), owned) << "the attached form's window was made anew";
  EXPECT_EQ(TransientFor(display, owned), master) << "the owner is the master's new window";
  ExpectScreen("attached", {{{530, 90}, 0xFF0000}});
  Free(attached);
}

namespace {

// Filled with one colour, whatever its layout holds.
class TColourForm : public TZSEForm {
  ZCL_CLASS(TColourForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  uint32_t Colour = 0xFFFF0000;

 protected:
  void PaintLayout(TZSERenderBuffer* Buffer) override {
    Buffer->FillRect(TRect(0, 0, Buffer->GetWidth(), Buffer->GetHeight()), Colour);
  }
};

}  // namespace

// A docked form is drawn by its host: what it invalidates is repainted over its whole site on
// screen, also while the host is zoomed to 200 %.
TEST(DockedFormX11, ItsInvalidationRepaintsTheWholeSiteOfAZoomedHost) {
  if (!ZseX11SkipReason().empty()) GTEST_SKIP() << ZseX11SkipReason();
  const auto savedHook = TZSELayoutDockSite::IsSkinManagerForm;
  TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return true; };
  for (const Integer zoom : {1, 2}) {
    SCOPED_TRACE(zoom);
    const std::string name = "docked-zoom" + std::to_string(zoom * 100);
    auto* host = TCustomForm::CreateNew<TColourForm>(nullptr);
    host->SetBounds(100, 300, 200, 120);
    auto* site = Create<TZSELayoutDockSite>();
    site->SetParent(host->GetLayout());
    site->SetAlignment(laClient);
    auto* docked = TCustomForm::CreateNew<TZSEForm>(nullptr);
    docked->SetBounds(0, 0, 100, 60);
    site->GetAllowedForms()->Add(docked);
    host->SetZoom(zoom, 1);
    host->SetFormVisible(true);
    docked->SetFormVisible(true);
    site->Dock(docked);
    host->FitLayout();
    host->UpdateContent(true);
    ExpectScreen(name + "-before", {{{110, 310}, 0xFF0000}, {{290, 410}, 0xFF0000}});
    host->Colour = 0xFF0000FF;
    docked->InvalidateContent();
    // The far corner of the site as well as the near one.
    ExpectScreen(name, {{{110, 310}, 0x0000FF}, {{290, 410}, 0x0000FF}});
    site->Undock();
    Free(docked);
    Free(host);
    Settle();
  }
  TZSELayoutDockSite::IsSkinManagerForm = savedHook;
}

TEST(ErrorDialogX11, TheReportShowsTheText) {
  if (!ZseX11SkipReason().empty()) GTEST_SKIP() << ZseX11SkipReason();
  auto* dialog = TCustomForm::CreateNew<TZEPHErrorDialog>(nullptr);
  dialog->GetReport()->SetText(u"The skin could not be loaded\r\nat frame 1\r\nat frame 2");
  dialog->SetBounds(100, 300, 480, 200);
  dialog->Show();
  const TRect report = ScreenRect(dialog->GetReport());
  // The first lines, and an empty corner of the report for its background.
  const TRect lines(report.Left, report.Top, report.Left + report.Width() / 2, report.Top + 40);
  const TPoint empty(report.Left + report.Width() / 2, report.Bottom - 6);
  TXwdImage image;
  std::string error;
  bool shown = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    Settle();
    if (!CaptureScreen(ZseX11Server().Display(), image, error)) continue;
    const uint32_t background = image.Pixel(empty.X, empty.Y);
    shown = background != 0 && background != 0xFFFFFFFFu && CountOther(image, lines, background) > 40;
  }
  SavePpm(image, "zse-error-dialog-x11.ppm");
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(shown) << "report at " << report.Left << "," << report.Top << ": see zse-error-dialog-x11.ppm";
  Free(dialog);
  Settle();
}
