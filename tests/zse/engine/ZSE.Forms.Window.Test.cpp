#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.RenderBuffer.h"

namespace {

// A skin form whose left half is opaque red and right half transparent, with one
// half-transparent column at x = 30.
class TPatternForm : public TZSEForm {
  ZCL_CLASS(TPatternForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  Integer Paints = 0;
  Integer Column = 30;
  TRect LastClip;  // where the last paint could draw
  // What of a maximized window lies beyond the work area on each side.
  void SetBeyondWorkArea(Integer Value) { SetMaximizedFrame(Value); }

 protected:
  void PaintLayout(TZSERenderBuffer* Buffer) override {
    ++Paints;
    GetClipBox(Buffer->GetDC(), &LastClip);
    const Integer w = Buffer->GetWidth();
    Buffer->FillRect(TRect(0, 0, w / 2, Buffer->GetHeight()), 0xFFFF0000);
    Buffer->FillRect(TRect(Column, 0, Column + 1, Buffer->GetHeight()), 0x80008000);
  }
};

TZCLDib* MakeAlphaImage(Integer W, Integer H, const std::vector<Byte>& Alpha) {
  auto* dib = new TZCLDib(W, H);
  dib->BeginAccess();
  for (Integer i = 0; i < W * H; ++i) dib->GetColors()[i] = {0, 0, 0, Alpha[static_cast<size_t>(i)]};
  dib->EndAccess();
  return dib;
}

bool Inside(HRGN R, Integer X, Integer Y) { return PtInRegion(R, X, Y) != 0; }

TEST(ZseFormWindow, RegionFromAlphaIsTheUnionOfOpaqueRuns) {
  struct TCase {
    const char* Name;
    Integer W, H;
    std::vector<Byte> Alpha;
    std::vector<TPoint> In, Out;
    TRect Box;
  };
  const std::vector<TCase> cases = {
      {"all transparent", 3, 2, {0, 127, 0, 5, 0, 0}, {{0, 0}}, {{1, 0}, {2, 1}}, TRect(0, 0, 1, 1)},
      {"threshold 128 inside, 127 outside", 3, 1, {127, 128, 255}, {{1, 0}, {2, 0}}, {{0, 0}}, TRect(1, 0, 3, 1)},
      {"run closed at the row's end", 4, 2, {0, 0, 200, 200, 255, 0, 0, 255}, {{2, 0}, {3, 0}, {0, 1}, {3, 1}},
       {{1, 0}, {1, 1}, {2, 1}}, TRect(0, 0, 4, 2)},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TZCLDib> dib(MakeAlphaImage(c.W, c.H, c.Alpha));
    HRGN r = ZSECreateRegionFromAlpha(dib.get());
    for (TPoint p : c.In) EXPECT_TRUE(Inside(r, p.X, p.Y)) << c.Name << " " << p.X << "," << p.Y;
    for (TPoint p : c.Out) EXPECT_FALSE(Inside(r, p.X, p.Y)) << c.Name << " " << p.X << "," << p.Y;
    TRect box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box, c.Box) << c.Name;
    DeleteObject(r);
  }
  HRGN none = ZSECreateRegionFromAlpha(nullptr);
  TRect box;
  GetRgnBox(none, &box);
  EXPECT_EQ(box, TRect(0, 0, 1, 1));
  DeleteObject(none);
}

// Rows of runs of every length around the four pixels tested at a time, with alphas either side
// of the threshold, against the pixels one by one.
TEST(ZseFormWindow, RegionFromAlphaMatchesEveryPixel) {
  std::mt19937 random(11);
  const Byte alphas[] = {0, 127, 128, 255, 1, 200};
  for (int image = 0; image < 40; ++image) {
    const Integer w = 1 + Integer(random() % 41), h = 1 + Integer(random() % 4);
    std::vector<Byte> alpha;
    while (Integer(alpha.size()) < w * h) alpha.insert(alpha.end(), 1 + random() % 9, alphas[random() % 6]);
    alpha.resize(size_t(w * h));
    std::unique_ptr<TZCLDib> dib(MakeAlphaImage(w, h, alpha));
    HRGN r = ZSECreateRegionFromAlpha(dib.get());
    int wrong = 0;
    bool any = false;
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) {
        const bool inside = alpha[size_t(y * w + x)] >= 128;
        any = any || inside;
        wrong += inside != Inside(r, x, y);
      }
    EXPECT_EQ(wrong, any ? 0 : 1) << image;  // with nothing inside the region is the top-left pixel
    DeleteObject(r);
  }
}

struct FormWindowFixture : ::testing::Test {
  void SetUp() override {
    TZSEBaseForm::SetUseLayeredWindows(true);
    Form = TCustomForm::CreateNew<TPatternForm>(nullptr);
    Form->SetBounds(50, 40, 40, 20);
  }
  void TearDown() override {
    Free(Form);
    TZSEBaseForm::SetUseLayeredWindows(true);
  }
  TPatternForm* Form = nullptr;
};

TEST_F(FormWindowFixture, APinnedFormLeavesClearWhatLiesUnderItsMaster) {
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  master->SetBounds(100, 100, 300, 200);
  Form->SetBounds(0, 0, 120, 80);
  Form->SetMasterForm(master);
  TZSEFormMasterFormPin* pin = Form->GetMasterFormPin();
  pin->SetMargins(TRect(0, 0, 20, 0));  // tucked 20 pixels under the master's right side
  pin->SetSide(2);
  pin->SetPinned(true);
  ASSERT_EQ(Form->GetBoundsRect(), TRect(380, 100, 500, 180));
  EXPECT_EQ(pin->GetMasterOverlap(), TRect(0, 0, 20, 80));
  Form->SetVisible(true);
  Form->UpdateContent(true);
  const TSurface* shown = GetWindowSurface(Form->GetHandle());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetPixel(5, 5) >> 24, 0u) << "under the master";
  EXPECT_EQ(shown->GetPixel(40, 5) >> 24, 255u) << "beside it";

  // Tucked under the master's left side instead: the content is drawn again, clear there.
  master->SetBounds(200, 100, 300, 200);
  pin->SetSide(0);
  Form->UpdateContent(false);
  EXPECT_EQ(shown->GetPixel(5, 5) >> 24, 255u) << "no longer under the master";
  EXPECT_EQ(shown->GetPixel(110, 5) >> 24, 0u) << "under the master now";
  pin->SetSide(2);
  master->SetBounds(100, 100, 300, 200);
  Form->UpdateContent(false);

  // Zoomed, the touching side takes one more zoomed pixel; unpinned, nothing is under the master.
  Form->SetZoom(2, 1);
  EXPECT_EQ(pin->GetMasterOverlap(), TRect(-2, 0, 20, 80));
  Form->SetZoom(1, 1);
  pin->SetPinned(false);
  EXPECT_TRUE(pin->GetMasterOverlap().IsEmpty());
  Form->SetMasterForm(nullptr);
  Free(master);
}

TEST_F(FormWindowFixture, LayeredFormPresentsItsPixelsWithAlpha) {
  Form->SetVisible(true);
  Form->UpdateContent(true);
  const HWND h = Form->GetHandle();
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & LONG(WS_EX_LAYERED));
  EXPECT_EQ(Form->GetWindowShapeState(), 2);
  EXPECT_TRUE(Form->GetPresented());
  const TSurface* shown = GetWindowSurface(h);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->GetWidth(), 40);
  EXPECT_EQ(shown->GetPixel(0, 0) >> 24, 255u);    // opaque half
  EXPECT_EQ(shown->GetPixel(25, 5) >> 24, 0u);     // transparent half
  EXPECT_EQ(shown->GetPixel(30, 5) >> 24, 0x80u);  // the column keeps its own alpha

  // A lower opacity reaches the next presentation; nothing is painted twice for it.
  const Integer paints = Form->Paints;
  Form->SetAlphaValue(128);
  Form->UpdateContent(false);
  EXPECT_EQ(Form->Paints, paints + 1);
  EXPECT_TRUE(Form->GetPresented());
}

TEST_F(FormWindowFixture, WithoutLayeredWindowsTheRegionFollowsTheAlpha) {
  TZSEBaseForm::SetUseLayeredWindows(false);
  Form->SetVisible(true);
  Form->UpdateContent(true);
  const HWND h = Form->GetHandle();
  EXPECT_FALSE(GetWindowLong(h, GWL_EXSTYLE) & LONG(WS_EX_LAYERED));
  EXPECT_EQ(Form->GetWindowShapeState(), 1);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(h, r), 0);
  EXPECT_TRUE(Inside(r, 0, 0));
  EXPECT_TRUE(Inside(r, 19, 19));
  EXPECT_TRUE(Inside(r, 30, 5));   // alpha 0x80 = 128 belongs to the shape
  EXPECT_FALSE(Inside(r, 20, 0));
  EXPECT_FALSE(Inside(r, 31, 0));
  DeleteObject(r);

  // Switching back: layered again, the region removed.
  TZSEBaseForm::SetUseLayeredWindows(true);
  Form->UpdateContent(true);
  EXPECT_EQ(Form->GetWindowShapeState(), 2);
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & LONG(WS_EX_LAYERED));
}

TEST_F(FormWindowFixture, PaintingIsCollectedUntilTheOutermostEndPaint) {
  Form->SetVisible(true);
  Form->UpdateContent(true);
  const Integer paints = Form->Paints;
  Form->BeginPaint();
  Form->InvalidateContent(TRect(0, 0, 5, 5));
  Form->InvalidateContent(TRect(30, 10, 35, 15));
  Form->UpdateContent(false);
  Form->EndPaint();
  EXPECT_EQ(Form->Paints, paints + 1);
  // Windows are never larger than 8200 pixels; neither is the buffer.
  Form->SetBounds(0, 0, 9000, 10);
  Form->UpdateContent(true);
  EXPECT_EQ(Form->GetRenderBuffer()->GetWidth(), 8200);
}

}  // namespace

namespace {

TEST_F(FormWindowFixture, AZoomedFormRendersSmallerAndShowsStretched) {
  Form->SetVisible(true);
  Form->SetZoom(2, 1);
  ASSERT_NE(Form->GetZoomBuffer(), nullptr);
  EXPECT_EQ(Form->GetRenderBuffer()->GetWidth(), 20);
  EXPECT_EQ(Form->GetRenderBuffer()->GetHeight(), 10);
  EXPECT_EQ(Form->GetZoomBuffer()->GetWidth(), 40);
  EXPECT_EQ(Form->GetContentRect(), TRect(0, 0, 20, 10));
  const TSurface* shown = GetWindowSurface(Form->GetHandle());
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->GetWidth(), 40);
  EXPECT_EQ(shown->GetPixel(18, 5) >> 24, 255u) << "the opaque half of the content covers half the window";
  EXPECT_EQ(shown->GetPixel(30, 5) >> 24, 0u);
  EXPECT_EQ(Form->ClientToContent(TPoint(30, 14)), TPoint(15, 7));
  // Equal scales: the zoom buffer goes.
  Form->SetZoom(3, 3);
  EXPECT_EQ(Form->GetZoomBuffer(), nullptr);
  EXPECT_EQ(Form->GetRenderBuffer()->GetWidth(), 40);
}

// A zoomed form draws again only the zoom steps an invalidation touches and stretches only those
// into the window's buffer, which then holds what a whole repaint would give it.
TEST_F(FormWindowFixture, AZoomedFormRepaintsAndStretchesOnlyWhatChanged) {
  Form->SetBounds(50, 40, 90, 45);
  Form->SetVisible(true);
  Form->SetZoom(3, 2);
  ASSERT_NE(Form->GetZoomBuffer(), nullptr);
  auto shown = [&] {
    TZSERenderBuffer* zoom = Form->GetZoomBuffer();
    zoom->BeginAccess();
    std::vector<uint32_t> pixels(static_cast<size_t>(zoom->GetWidth() * zoom->GetHeight()));
    std::memcpy(pixels.data(), zoom->GetColors(), pixels.size() * 4);
    zoom->EndAccess();
    return pixels;
  };
  Form->Column = 20;
  Form->UpdateContent(true);
  const std::vector<uint32_t> whole = shown();
  Form->Column = 10;
  Form->UpdateContent(true);
  ASSERT_NE(shown(), whole);
  // The column moves from content x 10 to 20: the window's pixels 15 to 31 change, and the filter
  // reaches a few beyond.
  Form->Column = 20;
  const Integer paints = Form->Paints;
  Form->InvalidateContent(TRect(12, 0, 36, 45));
  Form->UpdateContent(false);
  EXPECT_EQ(Form->Paints, paints + 1);
  EXPECT_EQ(Form->LastClip, TRect(8, 0, 24, 30)) << "the steps of the window's x 12 to 36";
  // The filter's fixed-point steps may round a channel the other way.
  const std::vector<uint32_t> part = shown();
  ASSERT_EQ(part.size(), whole.size());
  size_t far = 0;
  for (size_t i = 0; i < part.size(); ++i)
    for (const int shift : {0, 8, 16, 24})
      far += std::abs(int(part[i] >> shift & 0xFF) - int(whole[i] >> shift & 0xFF)) > 1;
  EXPECT_EQ(far, 0u);
}

// A maximized window reaches beyond the work area by its sizing frame: only the body, on the work
// area, is drawn; the whole window still takes its shape from the buffer.
TEST_F(FormWindowFixture, AMaximizedFormDrawsOnlyItsBodyOnTheWorkArea) {
  Form->SetVisible(true);
  Form->Maximize();
  ASSERT_EQ(Form->GetWindowState(), wsMaximized);
  Form->SetBeyondWorkArea(4);
  Form->UpdateContent(true);
  const TRect client = Form->GetClientRect();
  EXPECT_EQ(Form->LastClip, TRect(4, 4, client.Right - 4, client.Bottom - 4));
  Form->SetMagnetRectOffsets(TRect(3, 3, 3, 3));
  Form->UpdateContent(true);
  EXPECT_EQ(Form->LastClip, TRect(4, 4, client.Right - 4, client.Bottom - 4)) << "the margins lie beyond the window";
}

// Only the program's main form minimizes: any other has no taskbar entry to come back from, so
// the desktop's own minimize (a shortcut) is refused. A floating toolbar that is minimized counts
// as minimized.
TEST_F(FormWindowFixture, OnlyTheMainFormMinimizes) {
  Form->SetVisible(true);
  ASSERT_FALSE(Form->CanMinimize());
  Form->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(Form->GetWindowState(), wsNormal);
  EXPECT_FALSE(IsIconic(Form->GetHandle()));
  Form->DockToEdge(2);
  Form->GetToolBar()->SetPinMode(2);
  ASSERT_EQ(Form->GetPlacementKind(), fpkToolBar);
  Form->SetWindowState(wsMinimized);
  EXPECT_EQ(Form->GetPlacementKind(), fpkMinimized);
  Form->SetWindowState(wsNormal);
  EXPECT_EQ(Form->GetPlacementKind(), fpkToolBar);
}

// Counts the reports that its visibility was applied.
class TVisibilityForm : public TZSEForm {
  ZCL_CLASS(TVisibilityForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  Integer Applied = 0;

 protected:
  void VisibilityApplied() override { ++Applied; }
};

// A form shown or hidden with its master, its own Visible unchanged, reports the change as a
// change of Visible does (the scene's "Visible" service reads the window).
TEST(ZseFormWindow, AFormShownOrHiddenWithItsMasterReportsIt) {
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* form = TCustomForm::CreateNew<TVisibilityForm>(nullptr);
  master->SetFormVisible(true);
  form->SetMasterForm(master);
  form->SetFormVisible(true);
  ASSERT_TRUE(form->GetVisible());
  const Integer applied = form->Applied;
  master->SetFormVisible(false);
  EXPECT_FALSE(form->GetVisible());
  EXPECT_EQ(form->Applied, applied + 1);
  master->SetFormVisible(true);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(form->Applied, applied + 2);
  form->SetFormVisible(false);
  EXPECT_EQ(form->Applied, applied + 3) << "once for its own change";
  Free(form);
  Free(master);
}

TEST_F(FormWindowFixture, NothingIsPresentedWhileASkinLoads) {
  Form->SetFormVisible(true);
  Form->UpdateContent(true);
  Form->Notify(ZSEFormNotifySkinUnloading);
  EXPECT_TRUE(Form->GetLoading());
  EXPECT_TRUE(Form->GetRenderBuffer()->Empty());  // memory let go
  const Integer paints = Form->Paints;
  Form->InvalidateContent();
  Form->UpdateContent(true);
  EXPECT_EQ(Form->Paints, paints);
  Form->Notify(ZSEFormNotifySkinLoaded);
  EXPECT_FALSE(Form->GetLoading());
  EXPECT_EQ(Form->Paints, paints + 1);
  EXPECT_TRUE(Form->GetPresented());
  EXPECT_TRUE(Form->GetVisible()) << "shown again once drawn";
}

// A hidden form is not drawn when the skin is loaded, but whole when it shows and the loop
// paints, at its size, layered or shaped by a region.
TEST_F(FormWindowFixture, AHiddenFormIsDrawnWhenItShows) {
  for (const bool layered : {true, false}) {
    SCOPED_TRACE(layered ? "layered" : "region");
    TZSEBaseForm::SetUseLayeredWindows(layered);
    Form->SetVisible(false);
    Headless::RunUntilIdle();
    const Integer paints = Form->Paints;
    Form->Notify(ZSEFormNotifySkinUnloading);
    Form->Notify(ZSEFormNotifySkinLoaded);
    EXPECT_EQ(Form->Paints, paints);
    Form->SetVisible(true);
    Headless::RunUntilIdle();
    EXPECT_EQ(Form->Paints, paints + 1);
    ASSERT_NE(Form->GetRenderBuffer(), nullptr);
    EXPECT_EQ(Form->GetRenderBuffer()->GetWidth(), Form->GetClientWidth());
    EXPECT_EQ(Form->GetWindowShapeState(), layered ? 2 : 1);
    const TSurface* shown = GetWindowSurface(Form->GetHandle());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPixel(5, 5) >> 24, 255u);  // the opaque half
  }
}

// A copy of the form (a snapshot of the skin's forms) goes over what lies beneath: its clear
// parts keep it.
TEST_F(FormWindowFixture, ACopyOfTheFormIsDrawnOverWhatLiesBeneath) {
  Form->SetVisible(true);
  Form->UpdateContent(true);
  auto* bitmap = Create<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetSize(40, 20);
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 40; ++x) static_cast<uint32_t*>(bitmap->ScanLine(y))[x] = 0xFF0000FFu;
  Form->PaintTo(bitmap->GetCanvas(), 0, 0);
  EXPECT_EQ(static_cast<uint32_t*>(bitmap->ScanLine(5))[5], 0xFFFF0000u) << "the form's opaque half";
  EXPECT_EQ(static_cast<uint32_t*>(bitmap->ScanLine(5))[25], 0xFF0000FFu) << "what lies beneath its clear half";
  Free(bitmap);
}

bool Topmost(HWND H) { return (GetWindowLong(H, GWL_EXSTYLE) & LONG(WS_EX_TOPMOST)) != 0; }

// A top-level form with a master is owned by the master's window: a popup of its own kind
// (layered, no taskbar button), drawn again in its new window, at the master's opacity; the
// master's next window owns it again, and it outlives the master's.
TEST_F(FormWindowFixture, AnAttachedFormIsOwnedByItsMastersWindow) {
  auto* master = TCustomForm::CreateNew<TPatternForm>(nullptr);
  master->SetBounds(200, 40, 40, 20);
  master->SetFormVisible(true);
  master->SetAlphaValue(200);
  Form->SetFormVisible(true);
  Headless::RunUntilIdle();
  const HWND unowned = Form->GetHandle();
  EXPECT_EQ(GetWindow(unowned, GW_OWNER), nullptr);

  Form->SetMasterForm(master);
  Headless::RunUntilIdle();
  const HWND h = Form->GetHandle();
  EXPECT_NE(h, unowned) << "the window is made anew for its owner";
  EXPECT_EQ(GetWindow(h, GW_OWNER), master->GetHandle());
  const LONG style = GetWindowLong(h, GWL_STYLE), exStyle = GetWindowLong(h, GWL_EXSTYLE);
  EXPECT_TRUE((style & LONG(WS_POPUP)) && !(style & LONG(WS_CHILD)));
  EXPECT_TRUE(exStyle & LONG(WS_EX_LAYERED));
  EXPECT_FALSE(exStyle & LONG(WS_EX_APPWINDOW));
  EXPECT_EQ(Form->GetAlphaValue(), 200);
  EXPECT_TRUE(IsWindowVisible(h));
  const TSurface* shown = GetWindowSurface(h);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetPixel(5, 5) >> 24, 255u) << "the new window shows the content";

  master->RecreateWnd();
  Headless::RunUntilIdle();
  ASSERT_TRUE(IsWindow(h)) << "the master's new window destroyed the attached form's";
  EXPECT_EQ(Form->GetHandle(), h);
  EXPECT_EQ(GetWindow(h, GW_OWNER), master->GetHandle());
  EXPECT_TRUE(IsWindowVisible(h));

  // Hidden with its master, the form shows on its own once the master is gone, owned by nobody.
  master->SetFormVisible(false);
  EXPECT_FALSE(IsWindowVisible(h));
  Free(master);
  EXPECT_EQ(Form->GetMasterForm(), nullptr);
  ASSERT_TRUE(Form->HandleAllocated());
  EXPECT_EQ(GetWindow(Form->GetHandle(), GW_OWNER), nullptr);
  EXPECT_TRUE(IsWindowVisible(Form->GetHandle()));

  // A master that ends while both show.
  auto* ending = TCustomForm::CreateNew<TPatternForm>(nullptr);
  ending->SetBounds(300, 40, 40, 20);
  ending->SetFormVisible(true);
  Form->SetMasterForm(ending);
  ASSERT_EQ(GetWindow(Form->GetHandle(), GW_OWNER), ending->GetHandle());
  Free(ending);
  ASSERT_TRUE(Form->HandleAllocated());
  EXPECT_EQ(GetWindow(Form->GetHandle(), GW_OWNER), nullptr);
  EXPECT_TRUE(IsWindowVisible(Form->GetHandle()));
}

// Whether the window Upper lies above the window Lower.
bool Above(HWND Upper, HWND Lower) {
  for (HWND w = GetWindow(Upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == Lower) return true;
  return false;
}

// The window stays on top by the user's setting, as its master does, and as an auto-hide
// toolbar that slides in over the others; only the setting is what the form stores.
TEST_F(FormWindowFixture, StayOnTopFollowsTheSettingTheMasterAndAnAutoHideToolbar) {
  Form->SetFormVisible(true);
  const HWND h = Form->GetHandle();
  EXPECT_FALSE(Topmost(h));
  // A change that leaves the stay-on-top state as it is leaves the stacking alone.
  TForm* other = TCustomForm::CreateNew<TForm>(nullptr);
  other->SetBoundsRect(TRect(300, 300, 400, 400));
  other->Show();
  ASSERT_TRUE(Above(other->GetHandle(), h));
  Form->GetToolBar()->SetPinMode(2);  // no place: no toolbar on top either way
  EXPECT_TRUE(Above(other->GetHandle(), h));
  Free(other);

  Form->DockToEdge(2);
  Form->GetToolBar()->SetPinMode(0);
  EXPECT_TRUE(Topmost(h)) << "auto-hide toolbar";
  EXPECT_FALSE(Form->GetStayOnTop());
  Form->GetToolBar()->SetPinMode(2);
  EXPECT_FALSE(Topmost(h)) << "toolbar always shown";
  Form->GetToolBar()->SetPinMode(0);
  Form->Undock();
  EXPECT_FALSE(Topmost(h)) << "out of toolbar mode";

  auto* attached = TCustomForm::CreateNew<TPatternForm>(nullptr);
  attached->SetBounds(200, 40, 40, 20);
  attached->SetMasterForm(Form);
  attached->SetFormVisible(true);
  Form->SetStayOnTop(true);
  EXPECT_TRUE(Form->GetStayOnTop());
  EXPECT_TRUE(Topmost(h));
  EXPECT_TRUE(Topmost(attached->GetHandle())) << "an attached form stays with its master";
  attached->RecreateWnd();
  EXPECT_TRUE(Topmost(attached->GetHandle())) << "a new window is made topmost";
  Form->SetStayOnTop(false);
  EXPECT_FALSE(Topmost(h));
  EXPECT_FALSE(Topmost(attached->GetHandle()));
  Free(attached);
}

}  // namespace
