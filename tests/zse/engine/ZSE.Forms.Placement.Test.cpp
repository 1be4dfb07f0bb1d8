#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zse/engine/ZSE.Forms.Input.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Forms.Placement.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

TMonitorDesc Monitor(const TRect& Bounds, const TRect& Work, bool Primary = true) {
  TMonitorDesc m;
  m.Bounds = Bounds;
  m.WorkArea = Work;
  m.Primary = Primary;
  return m;
}

const TRect Screen1(0, 0, 1000, 800);

TEST(ZsePlaceAnchors, RightAnchorKeepsItsOffsetAfterTheWorkAreaChanged) {
  TZSEFormPlaceAnchors anchors(nullptr);
  const TRect margins(3, 3, 3, 3);
  // The body ends 10 pixels from the right of the work area.
  anchors.Capture(TRect(597, 97, 993, 303), margins, {Monitor(Screen1, Screen1)});
  EXPECT_EQ(anchors.GetMagnets(), ZSEAnchorRight);
  EXPECT_EQ(anchors.GetOffsets().Right, 10);
  // The work area shrinks by 100 on the right: the offset is scaled by 900 / 1000.
  const TRect placed = anchors.Apply(TRect(597, 97, 993, 303), margins, {}, {Monitor(Screen1, TRect(0, 0, 900, 800))});
  EXPECT_EQ(placed.Right - margins.Right, 900 - 9);
  EXPECT_EQ(placed.Width(), 396);
  EXPECT_EQ(placed.Top, 97);
}

TEST(ZsePlaceAnchors, UnanchoredFormOnlyFitsOntoTheWorkArea) {
  TZSEFormPlaceAnchors anchors(nullptr);
  anchors.Capture(TRect(300, 300, 400, 400), TRect(), {Monitor(Screen1, Screen1)});
  EXPECT_EQ(anchors.GetMagnets(), 0);
  EXPECT_EQ(anchors.Apply(TRect(300, 300, 400, 400), TRect(), {}, {Monitor(Screen1, Screen1)}), TRect(300, 300, 400, 400));
  EXPECT_EQ(anchors.Apply(TRect(950, 300, 1050, 400), TRect(), {}, {Monitor(Screen1, Screen1)}), TRect(900, 300, 1000, 400));
}

TEST(ZsePlaceAnchors, MissingMonitorMeansThePrimaryAndSettingsRoundTrip) {
  const std::vector<TMonitorDesc> monitors = {Monitor(TRect(1000, 0, 2000, 800), TRect(1000, 0, 2000, 800), false),
                                              Monitor(Screen1, Screen1, true)};
  TZCLIniFileSection section(u"Main");
  section.WriteRect(u"PositionMagnets", TRect(1, 1, 0, 0));
  section.WriteRect(u"PositionMagnetOffsets", TRect(5, 6, 0, 0));
  section.WriteInteger(u"ScreenIndex", 7);
  TZSEFormPlaceAnchors anchors(nullptr);
  anchors.LoadSettings(&section, monitors);
  EXPECT_EQ(anchors.GetScreenSize(), TSize(1000, 800));  // the primary monitor's bounds by default
  EXPECT_EQ(anchors.Apply(TRect(1500, 500, 1600, 600), TRect(), {}, monitors), TRect(5, 6, 105, 106));

  TZCLIniFileSection saved(u"Main");
  anchors.SaveSettings(&saved);
  EXPECT_EQ(saved.ReadRect(u"PositionMagnets"), TRect(1, 1, 0, 0));
  EXPECT_EQ(saved.ReadInteger(u"ScreenIndex", 0), 7);
}

// Stored numbers out of any screen's range are damage: they take the default, and placing with
// what is left never overflows.
TEST(ZsePlaceAnchors, OutOfRangeSettingsTakeTheDefault) {
  const std::vector<TMonitorDesc> monitors = {Monitor(Screen1, Screen1)};
  TZCLIniFileSection section(u"Main");
  section.WriteRect(u"PositionMagnets", TRect(1, 1, 1, 1));
  section.WriteRect(u"PositionMagnetOffsets", TRect(5, 6, 2147483647, -2147483647 - 1));
  section.WriteRect(u"ScreenSize", TRect(-2147483647 - 1, 0, 2147483647, 7));
  TZSEFormPlaceAnchors anchors(nullptr);
  anchors.LoadSettings(&section, monitors);
  EXPECT_EQ(anchors.GetOffsets(), TRect());
  EXPECT_EQ(anchors.GetScreenSize(), TSize(1000, 800));
  // A tiny stored screen scales large offsets far out: they stop at a bound.
  section.WriteRect(u"PositionMagnetOffsets", TRect(1 << 20, 0, 0, 0));
  section.WriteRect(u"ScreenSize", TRect(0, 0, 1, 1));
  anchors.LoadSettings(&section, monitors);
  EXPECT_EQ(anchors.GetOffsets().Left, 1 << 20);
  const TRect placed = anchors.Apply(TRect(10, 10, 110, 110), TRect(), {}, monitors);
  EXPECT_EQ(placed.Right, 1000);
}

TEST(ZsePin, SidesAndScreenEdges) {
  TZSEPinGeometry g;
  g.Master = TRect(700, 100, 1000, 300);
  g.Limits.MinWidth = 100;
  g.Limits.MinHeight = 50;
  g.Available = Screen1;
  // Right of the master, stretched to its height.
  EXPECT_EQ(ZSEPinBoundsAtSide(g, 2), TRect(1000, 100, 1100, 300));
  EXPECT_EQ(ZSEPinBoundsAtSide(g, 3), TRect(700, 300, 1000, 350));
  // Off the right edge: stays there unless told to prevent it, then moves left.
  Integer side = -1;
  EXPECT_EQ(ZSEPinCalculateBounds(g, 2, &side).Left, 1000);
  EXPECT_EQ(side, 2);
  g.PreventExceedScreenEdges = true;
  EXPECT_EQ(ZSEPinCalculateBounds(g, 2, &side), TRect(600, 100, 700, 300));
  EXPECT_EQ(side, 0);
  // Without stretching (old skins) the form is centred below the master.
  g.Stretch = false;
  EXPECT_EQ(ZSEPinBoundsAtSide(g, 3), TRect(800, 300, 900, 350));
}

TEST(ZseToolbarRect, StripsAreAtLeastTwentyPixels) {
  const TRect area(0, 0, 1000, 800);
  EXPECT_EQ(ZSEToolbarCalculateRect(area, 0, TSize(5, 5), {}), TRect(0, 0, 20, 800));
  EXPECT_EQ(ZSEToolbarCalculateRect(area, 1, TSize(60, 5), {}), TRect(940, 0, 1000, 800));
  EXPECT_EQ(ZSEToolbarCalculateRect(area, 3, TSize(5, 5), {0, 30, 0, 0}), TRect(0, 770, 1000, 800));
}

TEST(ZseStoredPosition, ScaledFromTheStoredDpiAndZeroMeansMissing) {
  const TRect stored(10, 20, 210, 120);
  EXPECT_EQ(ZSEStoredPositionToDpi(stored, 96, 144), TRect(10, 20, 310, 170));
  for (Integer bad : {0, -96}) EXPECT_EQ(ZSEStoredPositionToDpi(stored, bad, 144), stored) << bad;
}

// ---- pointer geometry ----

TEST(ZseSizingCode, BorderPoints) {
  TZSESizingBorder b;
  b.Client = TRect(0, 0, 100, 80);
  b.MagnetMargins = TRect(2, 2, 2, 2);
  struct TCase {
    TPoint P;
    Byte Code;
  };
  const TCase cases[] = {{{50, 40}, 0}, {{1, 40}, 0},  {{3, 40}, 2},  {{97, 40}, 3}, {{50, 3}, 4},  {{50, 76}, 1},
                         {{3, 3}, 5},   {{96, 3}, 6},  {{3, 76}, 7},  {{96, 76}, 8}, {{8, 40}, 0}};
  for (const TCase& c : cases) EXPECT_EQ(ZSEGetSizingCode(b, c.P), c.Code) << c.P.X << "," << c.P.Y;
  EXPECT_EQ(ZSESizingCursor(5), crSizeNWSE);
  EXPECT_EQ(ZSESizingCursor(6), crSizeNESW);

  // No border width, no sizing.
  TZSESizingBorder none = b;
  none.Width = 0;
  EXPECT_EQ(ZSEGetSizingCode(none, TPoint(3, 40)), 0);
  // Min = max width: no horizontal sizing.
  TZSESizingBorder fixed = b;
  fixed.Horizontal = false;
  EXPECT_EQ(ZSEGetSizingCode(fixed, TPoint(3, 40)), 0);
  EXPECT_EQ(ZSEGetSizingCode(fixed, TPoint(3, 3)), 4);
  // Toolbar at the left edge: only the right border; at the top: only the bottom.
  TZSESizingBorder left = b;
  left.ToolbarEdge = 0;
  EXPECT_EQ(ZSEGetSizingCode(left, TPoint(3, 40)), 0);
  EXPECT_EQ(ZSEGetSizingCode(left, TPoint(97, 40)), 3);
  EXPECT_EQ(ZSEGetSizingCode(left, TPoint(50, 3)), 0);
  TZSESizingBorder top = b;
  top.ToolbarEdge = 2;
  EXPECT_EQ(ZSEGetSizingCode(top, TPoint(50, 76)), 1);
  EXPECT_EQ(ZSEGetSizingCode(top, TPoint(50, 3)), 0);
}

TEST(ZseWheel, DeltasBecomeNotchesPerElement) {
  TZSEWheelAccumulator wheel;
  int a = 0, b = 0;
  std::vector<bool> notches;
  auto record = [&](bool up) { notches.push_back(up); };
  wheel.Feed(&a, 60, record);
  wheel.Feed(&a, 60, record);
  EXPECT_EQ(notches, std::vector<bool>{true});
  notches.clear();
  wheel.Feed(&a, 60, record);
  wheel.Feed(&b, 60, record);  // another element starts afresh
  EXPECT_TRUE(notches.empty());
  wheel.Feed(&b, -300, record);
  EXPECT_EQ(notches, (std::vector<bool>{false, false}));
  EXPECT_EQ(wheel.GetRemainder(), -0);
}

TEST(ZseResize, ClampsToLimitsAndSnapsVisibleEdges) {
  // Right edge towards a line at 506 with a right margin of 4: the visible edge lands on it.
  TZSEResizeTracker right(TRect(100, 100, 400, 300), 3, TRect(0, 0, 4, 0), TSize(50, 100), TSize(), 7);
  right.VerticalLines = {506};
  right.Move(TPoint(105, 0));  // visible edge at 501, 5 from the line
  EXPECT_EQ(right.GetRect().Right, 510);
  // Bottom edge with a minimum height of 100: stops there.
  TZSEResizeTracker bottom(TRect(100, 100, 400, 300), 1, TRect(), TSize(50, 100), TSize(), 7);
  const TPoint applied = bottom.Move(TPoint(0, -250));
  EXPECT_EQ(bottom.GetRect().Height(), 100);
  EXPECT_EQ(applied, TPoint(0, -100));
  // Top-left corner within a maximum of 320 x 220.
  TZSEResizeTracker corner(TRect(100, 100, 400, 300), 5, TRect(), TSize(), TSize(320, 220), 7);
  corner.Move(TPoint(-50, -50));
  EXPECT_EQ(corner.GetRect(), TRect(80, 80, 400, 300));
}

}  // namespace

namespace {

TEST(ZseFormSizing, TheFormsBorderFollowsItsSettings) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetBounds(0, 0, 100, 80);
  form->SetMagnetRectOffsets(TRect(2, 2, 2, 2));
  const TRect client = form->GetClientRect();
  const TPoint left(3, client.Height() / 2), corner(client.Width() - 4, client.Height() - 4);
  EXPECT_EQ(form->GetSizingCode(left), 2);
  EXPECT_EQ(form->GetSizingCode(corner), 8);
  form->SetSizingHitTestAreaWidth(-3);
  EXPECT_EQ(form->GetSizingHitTestAreaWidth(), 0);
  EXPECT_EQ(form->GetSizingCode(left), 0);
  form->SetSizingHitTestAreaWidth(5);
  // Min = max width: no horizontal sizing, the corner sizes vertically only.
  form->GetConstraints()->SetMinWidth(100);
  form->GetConstraints()->SetMaxWidth(100);
  EXPECT_EQ(form->GetSizingCode(left), 0);
  EXPECT_EQ(form->GetSizingCode(corner), 1);
  form->SetLocked(true);
  EXPECT_EQ(form->GetSizingCode(corner), 0);
  Free(form);
}

}  // namespace

namespace {

// A stored DPI of 0 or less is as good as none: the position is taken as it is.
TEST(ZseFormSettings, PositionComesBackAtTheStoredDpi) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetName(u"Library");
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  struct TCase {
    const Char* Dpi;
    TRect Expected;
  };
  // The test screen is 96 DPI; 48 stored means the size doubles.
  const TCase cases[] = {{u"48", TRect(100, 100, 300, 180)}, {u"0", TRect(100, 100, 200, 140)},
                         {u"-5", TRect(100, 100, 200, 140)}, {nullptr, TRect(100, 100, 200, 140)}};
  for (const TCase& c : cases) {
    ini->DeleteSection(u"Library");
    ini->WriteRect(u"Library", u"Position", TRect(100, 100, 200, 140));
    if (c.Dpi) ini->WriteString(u"Library", u"DPI", c.Dpi);
    form->LoadSettings(ini);
    EXPECT_EQ(form->GetBoundsRect(), c.Expected) << (c.Dpi ? StringToUTF8(c.Dpi) : "missing");
  }
  form->SetLocked(true);
  form->SaveSettings(ini);
  EXPECT_TRUE(ini->ReadBool(u"Library", u"Locked", false));
  EXPECT_EQ(ini->ReadInteger(u"Library", u"DPI", 0), 96);
  EXPECT_EQ(ini->ReadRect(u"Library", u"Position"), TRect(100, 100, 200, 140));
  Free(ini);
  Free(form);
}

// Without a stored position the body of the initial size is centred on the main window's monitor.
TEST(ZseFormSettings, NoStoredPositionCentresTheInitialSize) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetName(u"Library");
  form->GetInitialSize()->SetValue(TSize(100, 50));
  form->SetMagnetRectOffsets(TRect(4, 2, 6, 8));
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  ini->WriteBool(u"Library", u"Locked", false);
  const TRect area = Screen->GetPrimaryMonitor()->GetBoundsRect();
  const Integer cx = area.Left + area.Width() / 2, cy = area.Top + area.Height() / 2;
  form->LoadSettings(ini);
  // The body (90 by 40) sits in the middle; the margins lie around it.
  EXPECT_EQ(form->GetBoundsRect(), TRect(cx - 45 - 4, cy - 20 - 2, cx + 45 + 6, cy + 20 + 8));
  form->GetConstraints()->SetMinWidth(150);
  form->LoadSettings(ini);
  EXPECT_EQ(form->GetWidth(), 150) << "never below the minimum size";
  Free(ini);
  Free(form);
}

}  // namespace

namespace {

struct UserGestures : ::testing::Test {
  TZSEForm* Form = nullptr;
  TZSEForm* Other = nullptr;
  void SetUp() override {
    Form = TCustomForm::CreateNew<TZSEForm>(nullptr);
    Form->SetBounds(200, 200, 200, 100);
    Form->SetVisible(true);
    Other = TCustomForm::CreateNew<TZSEForm>(nullptr);
    Other->SetBounds(600, 150, 100, 300);
    Other->SetVisible(true);
  }
  void TearDown() override {
    Free(Other);
    Free(Form);
    EngineSnapEnabled = true;
  }
};

TEST_F(UserGestures, ResizeAppliesOnlyAtFinish) {
  const TRect before = Form->GetBoundsRect();
  {
    TZSEFormResizer resizer(Form, TPoint(400, 250), 3);
    EXPECT_EQ(resizer.GetCursor(), crSizeWE);
    resizer.Move(TPoint(500, 260));
    EXPECT_EQ(resizer.GetRect().Right, 500);
    EXPECT_EQ(Form->GetBoundsRect(), before);
  }  // cancelled: freed without finishing
  EXPECT_EQ(Form->GetBoundsRect(), before);

  // Within 7 pixels of the other form's left edge the right edge snaps onto it.
  TZSEFormResizer resizer(Form, TPoint(400, 250), 3);
  resizer.Move(TPoint(595, 250));
  EXPECT_EQ(resizer.GetRect().Right, 600);
  resizer.Finish();
  EXPECT_EQ(Form->GetBoundsRect(), TRect(200, 200, 600, 300));
  // Without snapping it goes where the pointer goes.
  EngineSnapEnabled = false;
  TZSEFormResizer free(Form, TPoint(600, 250), 3);
  free.Move(TPoint(595, 250));
  EXPECT_EQ(free.GetRect().Right, 595);
}

TEST_F(UserGestures, MoveFollowsThePointerAndDocksAtTheEdge) {
  EngineSnapEnabled = false;
  TZSEFormDragger dragger(Form, TPoint(20, 10));
  dragger.Move(TPoint(250, 230));
  EXPECT_EQ(Form->GetBoundsRect().TopLeft(), TPoint(230, 220));
  dragger.Move(TPoint(260, 240));
  EXPECT_EQ(Form->GetBoundsRect().TopLeft(), TPoint(240, 230));
  dragger.Finish();
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);

  TZSEFormDragger toEdge(Form, TPoint(20, 10));
  const TRect area = Screen->GetWorkAreaRect();
  toEdge.Move(TPoint(area.Left + 2, 300));
  toEdge.Finish();
  EXPECT_EQ(Form->GetPlacementKind(), fpkToolBar);
  EXPECT_EQ(Form->GetToolBar()->GetEdge(), 0);
}

// Windows meet at what the user sees: a form moved near another snaps with its visible body
// against the other's, the transparent margins of the two windows overlapping.
TEST_F(UserGestures, AMovedFormSnapsAtTheVisibleBodies) {
  Form->SetMagnetRectOffsets(TRect(10, 10, 10, 10));
  Other->SetMagnetRectOffsets(TRect(6, 6, 6, 6));
  TZSEFormDragger dragger(Form, TPoint(20, 10));
  // The body's right edge 3 pixels short of the other's body (at 606).
  dragger.Move(TPoint(606 - 3 - 190 + 20, 210));
  dragger.Finish();
  EXPECT_EQ(Form->GetBoundsRect().Right - 10, 606);
  EXPECT_EQ(Form->GetBoundsRect().Top, 200);
}

}  // namespace

namespace {

TEST(ZseMasterForm, CyclesAreIgnored) {
  auto* a = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* b = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* c = TCustomForm::CreateNew<TZSEForm>(nullptr);
  b->SetMasterForm(a);
  c->SetMasterForm(b);
  a->SetMasterForm(c);  // c depends on a
  EXPECT_EQ(a->GetMasterForm(), nullptr);
  a->SetMasterForm(a);
  EXPECT_EQ(a->GetMasterForm(), nullptr);
  Free(a);
  EXPECT_EQ(b->GetMasterForm(), nullptr);  // freed masters are forgotten
  Free(c);
  Free(b);
}

}  // namespace

namespace {

TEST(ZseFormVisibility, AFormShowsOnlyWithItsMaster) {
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* child = TCustomForm::CreateNew<TZSEForm>(nullptr);
  child->SetMasterForm(master);
  child->SetFormVisible(true);
  EXPECT_TRUE(child->GetFormVisible());
  EXPECT_FALSE(child->GetVisible());  // the master is hidden
  master->SetFormVisible(true);
  EXPECT_TRUE(child->GetVisible());
  master->SetVisible(false);  // the master's window hidden by other means
  EXPECT_FALSE(child->GetVisible());
  master->SetVisible(true);
  EXPECT_TRUE(child->GetVisible());
  // Docked: drawn by its host, no window of its own.
  child->SetDockedState(true);
  EXPECT_FALSE(child->GetVisible());
  child->SetDockedState(false);
  EXPECT_TRUE(child->GetVisible());
  Free(child);
  Free(master);
}

}  // namespace

#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

// Forms of the skin manager store their visibility; the hook stands in for the manager.
struct FormState : ::testing::Test {
  TZSEForm* Form = nullptr;
  TZCLIniFile* Ini = nullptr;
  std::function<bool(TZSEBaseForm*)> SavedHook;
  void SetUp() override {
    SavedHook = TZSELayoutDockSite::IsSkinManagerForm;
    TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return true; };
    Form = TCustomForm::CreateNew<TZSEForm>(nullptr);
    Form->SetName(u"Library");
    Form->SetBounds(100, 100, 200, 80);
    Ini = TZCLIniFile::CreateInMemory();
  }
  void TearDown() override {
    Free(Ini);
    Free(Form);
    TZSELayoutDockSite::IsSkinManagerForm = SavedHook;
  }
  TZSEForm* Reload() {
    auto* other = TCustomForm::CreateNew<TZSEForm>(nullptr);
    other->SetName(u"Library");
    other->LoadSettings(Ini);
    return other;
  }
};

TEST_F(FormState, MaximizedAndRestoredKeepTheNormalBounds) {
  const TRect normal = Form->GetBoundsRect();
  Form->Maximize();
  ASSERT_EQ(Form->GetPlacementKind(), fpkMaximized);
  EXPECT_EQ(Form->GetRestoredBounds(), normal);
  Form->SaveSettings(Ini);
  EXPECT_EQ(Ini->ReadRect(u"Library", u"Position"), normal);
  EXPECT_EQ(Ini->ReadInteger(u"Library", u"WindowState", -1), 3);

  TZSEForm* back = Reload();
  EXPECT_EQ(back->GetPlacementKind(), fpkMaximized);
  EXPECT_EQ(back->GetRestoredBounds(), normal);
  back->ToggleMaximize();
  EXPECT_EQ(back->GetPlacementKind(), fpkNormal);
  EXPECT_EQ(back->GetBoundsRect(), normal);
  EXPECT_TRUE(back->GetFormVisible());
  Free(back);

  // A form that may not maximize ignores the request and a stored maximized state.
  Form->Restore();
  Form->GetConstraints()->SetMaxWidth(500);
  Form->Maximize();
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);
  Form->SetBounds(10, 10, 50, 50);
  Form->SetFormVisible(false);
  Form->LoadSettings(Ini);
  EXPECT_EQ(Form->GetBoundsRect(), TRect(10, 10, 60, 60));
  EXPECT_FALSE(Form->GetFormVisible());
}

TEST_F(FormState, RestoreFitsOntoTheWorkAreaAndAStateNoLongerAllowedIsLeft) {
  Form->SetBounds(100, 100, 200, 80);
  Form->SetMagnetRectOffsets(TRect(5, 5, 5, 5));
  Form->Maximize();
  ASSERT_EQ(Form->GetPlacementKind(), fpkMaximized);
  const TRect work = Screen->MonitorFromRect(TRect(100, 100, 300, 180))->GetWorkareaRect();
  Form->Restore(TPoint(work.Left - 500, work.Bottom - 10), nullptr);
  // Only the transparent margins may stand out of the work area.
  EXPECT_EQ(Form->GetBoundsRect(), TRect(work.Left - 5, work.Bottom + 5 - 80, work.Left - 5 + 200, work.Bottom + 5));

  // Moving a toolbar brings back its normal size under the pointer, held at the same relative point.
  Form->SetMagnetRectOffsets(TRect());
  Form->SetBounds(300, 300, 200, 80);
  Form->DockToEdge(2);
  const TRect strip = Form->GetBoundsRect();
  const TPoint press(strip.Width() / 2, strip.Height() / 2);
  delete new TZSEFormDragger(Form, press);
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);
  EXPECT_EQ(Form->GetWidth(), 200);
  EXPECT_EQ(Form->GetLeft(), strip.Left + strip.Width() / 2 - 100);

  Form->DockToEdge(2);
  ASSERT_EQ(Form->GetPlacementKind(), fpkToolBar);
  Form->Notify(ZSEFormNotifyLayoutReset);
  EXPECT_EQ(Form->GetPlacementKind(), fpkToolBar) << "an allowed edge stays";
  Form->GetToolBar()->SetAllowedEdges(1);
  Form->Notify(ZSEFormNotifyLayoutReset);
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);
}

// A shown toolbar in the fixed pin mode holds its strip: the work area of its monitor shrinks by
// it until the form leaves that mode, hides or goes away.
TEST(ZseFormAppBar, AFixedToolbarHoldsItsStripOfTheWorkArea) {
  auto* bar = TCustomForm::CreateNew<TZSEForm>(nullptr);
  bar->SetBounds(100, 100, 300, 30);
  bar->SetVisible(true);
  TMonitor* monitor = Screen->MonitorFromRect(bar->GetBoundsRect());
  const TRect work = monitor->GetWorkareaRect();
  bar->DockToEdge(2);
  EXPECT_FALSE(bar->GetAppBarRegistered()) << "a new toolbar hides at its edge";
  bar->GetToolBar()->SetPinMode(1);
  ASSERT_EQ(bar->GetToolBar()->GetPinMode(), 1);
  EXPECT_TRUE(bar->GetAppBarRegistered());
  EXPECT_EQ(bar->GetBoundsRect(), TRect(monitor->GetBoundsRect().Left, monitor->GetBoundsRect().Top,
                                        monitor->GetBoundsRect().Right, monitor->GetBoundsRect().Top + 30));
  EXPECT_EQ(monitor->GetWorkareaRect().Top, std::max(work.Top, monitor->GetBoundsRect().Top + 30));
  bar->GetToolBar()->SetPinMode(2);
  EXPECT_FALSE(bar->GetAppBarRegistered());
  EXPECT_EQ(monitor->GetWorkareaRect(), work);
  bar->GetToolBar()->SetPinMode(1);
  EXPECT_TRUE(bar->GetAppBarRegistered());
  bar->SetVisible(false);
  EXPECT_EQ(monitor->GetWorkareaRect(), work) << "a hidden bar holds nothing";
  bar->SetVisible(true);
  EXPECT_NE(monitor->GetWorkareaRect(), work);
  Free(bar);
  EXPECT_EQ(monitor->GetWorkareaRect(), work) << "nor one that went away";
}

// A registered bar keeps no entry in the task bar: it loses its owner and becomes a tool window
// until it leaves the mode, then both come back.
TEST(ZseFormAppBar, ARegisteredBarIsAToolWindowWithoutOwner) {
  auto* owner = TCustomForm::CreateNew<TZSEForm>(nullptr);
  owner->SetBounds(400, 300, 200, 100);
  owner->SetVisible(true);
  auto* bar = TCustomForm::CreateNew<TZSEForm>(nullptr);
  bar->SetBounds(100, 100, 300, 30);
  bar->SetVisible(true);
  const HWND h = bar->GetHandle();
  SetWindowLongPtr(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->GetHandle()));
  ASSERT_FALSE(GetWindowLong(h, GWL_EXSTYLE) & LONG(WS_EX_TOOLWINDOW));
  bar->DockToEdge(2);
  bar->GetToolBar()->SetPinMode(1);
  ASSERT_TRUE(bar->GetAppBarRegistered());
  EXPECT_TRUE(GetWindowLong(h, GWL_EXSTYLE) & LONG(WS_EX_TOOLWINDOW));
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_HWNDPARENT), 0);
  bar->GetToolBar()->SetPinMode(2);
  ASSERT_FALSE(bar->GetAppBarRegistered());
  EXPECT_FALSE(GetWindowLong(h, GWL_EXSTYLE) & LONG(WS_EX_TOOLWINDOW));
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(owner->GetHandle()));
  Free(bar);
  Free(owner);
}

// A form at no screen edge is in pin mode 0, whatever is asked: a form docked for the first time
// is an auto-hide bar, and a fixed bar that leaves its edge gives up the fixed mode.
TEST_F(FormState, APinModeNeedsAPlaceAtAnEdge) {
  Form->SetFormVisible(true);
  TZSEFormToolBar* bar = Form->GetToolBar();
  EXPECT_EQ(bar->GetPinMode(), 0);
  for (Integer mode : {1, 2}) {
    bar->SetPinMode(mode);
    EXPECT_EQ(bar->GetPinMode(), 0) << mode;
  }
  Form->DockToEdge(2);
  ASSERT_EQ(Form->GetPlacementKind(), fpkToolBar);
  EXPECT_EQ(bar->GetPinMode(), 0);
  EXPECT_FALSE(Form->GetAppBarRegistered());
  bar->SetPinMode(1);
  EXPECT_EQ(bar->GetPinMode(), 1);
  EXPECT_TRUE(Form->GetAppBarRegistered());
  Form->Undock();
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);
  EXPECT_EQ(bar->GetPinMode(), 0) << "the fixed mode went with the edge";
  EXPECT_FALSE(Form->GetAppBarRegistered());
  // Floating at an edge is no fixed mode: it stays with the form that leaves.
  Form->DockToEdge(2);
  bar->SetPinMode(2);
  Form->Undock();
  EXPECT_EQ(bar->GetPinMode(), 2);
  bar->SetPinMode(1);
  EXPECT_EQ(bar->GetPinMode(), 0);
}

TEST_F(FormState, ToolbarModeIsStoredAndComesBack) {
  const TRect normal = Form->GetBoundsRect();
  Form->SetFormVisible(true);
  Form->DockToEdge(0);
  Form->GetToolBar()->SetPinMode(2);
  ASSERT_EQ(Form->GetPlacementKind(), fpkToolBar);
  // The form takes the strip at the left of its monitor's work area, keeping its width.
  TMonitor* monitor = Screen->MonitorFromRect(normal);
  const TRect work = monitor->GetWorkareaRect();
  EXPECT_EQ(Form->GetToolBar()->GetMonitor(), monitor->GetMonitorNum());
  EXPECT_EQ(Form->GetBoundsRect(), TRect(work.Left, work.Top, work.Left + normal.Width(), work.Bottom));
  Form->SaveSettings(Ini);
  const TRect stored = Ini->ReadRect(u"Library", u"ToolbarMode");
  EXPECT_EQ(stored.Left, monitor->GetMonitorNum());  // the toolbar's monitor
  EXPECT_EQ(stored.Top, 0);    // the edge
  EXPECT_EQ(stored.Right, 2);  // the mode
  EXPECT_EQ(stored.Bottom, Form->GetWidth());
  EXPECT_EQ(Ini->ReadRect(u"Library", u"Position"), normal);

  TZSEForm* back = Reload();
  EXPECT_EQ(back->GetPlacementKind(), fpkToolBar);
  EXPECT_EQ(back->GetToolBar()->GetEdge(), 0);
  EXPECT_EQ(back->GetToolBar()->GetPinMode(), 2);
  EXPECT_EQ(back->GetRestoredBounds(), normal);
  back->Undock();
  EXPECT_EQ(back->GetBoundsRect(), normal);
  Free(back);

  // An edge the form no longer allows: it floats at its stored place, shown as stored.
  auto* other = TCustomForm::CreateNew<TZSEForm>(nullptr);
  other->SetName(u"Library");
  other->GetToolBar()->SetAllowedEdges(0b1110);
  other->LoadSettings(Ini);
  EXPECT_EQ(other->GetPlacementKind(), fpkNormal);
  EXPECT_EQ(other->GetBoundsRect(), normal);
  EXPECT_TRUE(other->GetFormVisible());
  Free(other);
}

// A minimized form is stored in the state it will come back in: maximized when it was maximized.
TEST_F(FormState, AMinimizedFormIsStoredInTheStateItComesBackIn) {
  const TRect normal = Form->GetBoundsRect();
  struct TCase {
    bool Maximized;
    Integer Stored;
    TZSEFormPlacementKind Back;
  } cases[] = {{true, 3, fpkMaximized}, {false, 2, fpkNormal}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Maximized ? "maximized" : "normal");
    Form->SetFormVisible(true);
    if (c.Maximized) Form->Maximize();
    Form->SetWindowState(wsMinimized);
    ASSERT_EQ(Form->GetPlacementKind(), fpkMinimized);
    EXPECT_EQ(Form->IsRestoreMaximized(), c.Maximized);
    Form->SaveSettings(Ini);
    EXPECT_EQ(Ini->ReadInteger(u"Library", u"WindowState", -1), c.Stored);
    EXPECT_EQ(Ini->ReadRect(u"Library", u"Position"), normal);
    TZSEForm* back = Reload();
    EXPECT_EQ(back->GetPlacementKind(), c.Back);
    EXPECT_EQ(back->GetNormalBounds(), normal);
    Free(back);
    Form->Restore();
    ASSERT_EQ(Form->GetPlacementKind(), fpkNormal);
  }
}

TEST_F(FormState, VisibleOnlyForSkinManagerFormsAndTheDefaultPort) {
  Form->SetFormVisible(false);
  Form->GetMasterFormPin()->SetDefaultHorzPort(dhpLeft);
  Form->SaveSettings(Ini);
  EXPECT_FALSE(Ini->ReadBool(u"Library", u"Visible", true));
  EXPECT_EQ(Ini->ReadInteger(u"Library", u"DefaultPort", -1), 2);
  Form->GetMasterFormPin()->SetDefaultHorzPort(dhpUndefined);
  Form->SaveSettings(Ini);
  EXPECT_FALSE(Ini->ExistsKey(u"Library", u"DefaultPort"));

  // An out-of-range port is clamped; the port overrides a horizontal side only.
  Ini->WriteInteger(u"Library", u"DefaultPort", 7);
  Ini->WriteBool(u"Library", u"Visible", true);
  TZSEForm* back = Reload();
  EXPECT_EQ(back->GetMasterFormPin()->GetDefaultHorzPort(), dhpLeft);
  EXPECT_EQ(back->GetMasterFormPin()->GetActualSide(), 0);
  back->GetMasterFormPin()->SetSide(3);
  EXPECT_EQ(back->GetMasterFormPin()->GetActualSide(), 3);
  EXPECT_TRUE(back->GetFormVisible());
  Free(back);

  // A form of the program neither writes nor reads "Visible" and always starts visible.
  TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return false; };
  Form->SetInitialVisible(false);
  EXPECT_TRUE(Form->GetInitialVisible());
  Form->SaveSettings(Ini);
  EXPECT_FALSE(Ini->ExistsKey(u"Library", u"Visible"));
  Ini->WriteBool(u"Library", u"Visible", true);
  Form->LoadSettings(Ini);
  EXPECT_FALSE(Form->GetFormVisible());
}

// Win+Left or Win+Right on the active skin form: the desktop snaps it to that half of the work
// area, which docks it there as a floating toolbar when that edge is allowed; the strip is taken
// when the key goes up. A held key's auto-repeat keeps the move going.
TEST_F(FormState, KeyboardSnappingDocksAtTheEdgeWhenAllowed) {
  struct TCase {
    Byte AllowedEdges;
    bool RepeatWin;
    WORD Arrow;
    bool Docked;
    Integer Edge;
  };
  const TCase cases[] = {
      {15, false, VK_LEFT, true, 0},
      {15, true, VK_RIGHT, true, 1},
      {12, false, VK_LEFT, false, -1},
  };
  Form->SetFormVisible(true);
  Headless::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), Form->GetHandle());
  const TRect work = Screen->GetMonitors(0)->GetWorkareaRect();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arrow == VK_LEFT ? "left" : "right");
    Form->Restore();
    Form->SetBounds(100, 100, 200, 80);
    Form->GetToolBar()->SetAllowedEdges(c.AllowedEdges);
    Form->GetToolBar()->SetPinMode(1);
    InputKey(VK_LWIN, true);
    if (c.RepeatWin) InputKey(VK_LWIN, true, 0, true);
    Headless::RunUntilIdle();
    EXPECT_TRUE(Form->GetSystemMove());
    EXPECT_EQ(TZSEKeyboardSnapHelper::GetForm(), Form);
    InputKey(c.Arrow, true);
    InputKey(c.Arrow, false);
    Headless::RunUntilIdle();
    EXPECT_EQ(Form->GetPlacementKind(), c.Docked ? fpkToolBar : fpkNormal);
    InputKey(VK_LWIN, false);
    Headless::RunUntilIdle();
    EXPECT_FALSE(Form->GetSystemMove());
    EXPECT_EQ(TZSEKeyboardSnapHelper::GetForm(), nullptr);
    if (c.Docked) {
      EXPECT_EQ(Form->GetToolBar()->GetEdge(), c.Edge);
      EXPECT_EQ(Form->GetToolBar()->GetPinMode(), 2);
      EXPECT_EQ(Form->GetBoundsRect(), Form->GetToolBar()->CalculateRect(TSize(200, 80)));
      EXPECT_EQ(Form->GetRestoredBounds(), TRect(100, 100, 300, 180));
    } else {
      // Left to the desktop: the left half of the work area.
      EXPECT_EQ(Form->GetBoundsRect(), TRect(work.Left, work.Top, work.Left + work.Width() / 2, work.Bottom));
    }
  }
}

// A window system that leaves an 8-pixel sizing frame of a maximized window outside the monitor.
class TFramedForm : public TZSEForm {
  ZCL_CLASS(TFramedForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  void UpdateMaximizedFrame() override {
    if (GetWindowState() == wsMaximized) SetMaximizedFrame(8);
  }
};

// Maximized, the transparent margins lie outside the window (the body fills it), less the frame
// the window system hides; the layout follows the content rectangle.
TEST_F(FormState, MaximizedContentHidesTheMarginsAndTheFrame) {
  struct TCase {
    bool Framed;
    Integer Border;
    Integer Outside;  // how far the content reaches beyond each side of the window
  };
  for (const TCase& c : {TCase{false, 0, 5}, TCase{true, 0, 5 - 8}, TCase{false, 3, 5 + 3}}) {
    SCOPED_TRACE(c.Framed ? "framed" : "plain");
    TZSEForm* form = c.Framed ? TCustomForm::CreateNew<TFramedForm>(nullptr) : TCustomForm::CreateNew<TZSEForm>(nullptr);
    form->SetBounds(100, 100, 200, 80);
    form->SetMagnetRectOffsets(TRect(5, 5, 5, 5));
    form->SetBorderWidth(c.Border);
    form->SetFormVisible(true);
    form->FitLayout();
    EXPECT_EQ(form->GetContentRect(), TRect(0, 0, 200, 80));
    form->Maximize();
    ASSERT_EQ(form->GetPlacementKind(), fpkMaximized);
    EXPECT_EQ(form->GetMaximizedFrame(), c.Framed ? 8 : 0);
    const Integer w = form->GetClientWidth(), h = form->GetClientHeight();
    const TRect content(-c.Outside, -c.Outside, w + c.Outside, h + c.Outside);
    EXPECT_EQ(form->GetContentFrame(), TRect(c.Outside, c.Outside, c.Outside, c.Outside));
    EXPECT_EQ(form->GetContentRect(), content);
    EXPECT_EQ(form->GetLayout()->GetBounds(), content);
    form->Restore();
    EXPECT_EQ(form->GetContentRect(), TRect(0, 0, 200, 80));
    EXPECT_EQ(form->GetLayout()->GetBounds(), TRect(0, 0, 200, 80));
    Free(form);
  }
}

// At a screen edge a toolbar hides its margins and its border beyond that edge and both sides
// along it; the content keeps its size, so the side facing away gets the margins pulled in.
TEST_F(FormState, AToolbarPushesItsContentAcrossTheEdge) {
  struct TCase {
    Integer Edge, Dpi;
    TRect Margins, Frame;
  };
  const TCase cases[] = {
      {0, 96, TRect(0, 0, 12, 0), TRect(7, 7, -7, 7)},    {1, 96, TRect(12, 0, 0, 0), TRect(-7, 7, 7, 7)},
      {2, 96, TRect(0, 0, 0, 12), TRect(7, 7, 7, -7)},    {3, 96, TRect(0, 12, 0, 0), TRect(7, -7, 7, 7)},
      {0, 192, TRect(0, 0, 24, 0), TRect(14, 14, -14, 14)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("edge " + std::to_string(c.Edge) + " at " + std::to_string(c.Dpi));
    auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
    form->SetCurrentDpi(c.Dpi);
    form->SetBounds(300, 300, 200, 80);
    form->SetMagnetRectOffsets(TRect(5, 5, 5, 5));
    form->SetBorderWidth(2);
    form->FitLayout();
    EXPECT_EQ(form->GetMagnetMargins(), form->GetBodyOffsets()) << "the border counts only at an edge";
    EXPECT_EQ(form->GetContentFrame(), TRect());
    form->DockToEdge(c.Edge);
    ASSERT_EQ(form->GetPlacementKind(), fpkToolBar);
    EXPECT_EQ(form->GetMagnetMargins(), c.Margins);
    EXPECT_EQ(form->GetContentFrame(), c.Frame);
    const Integer w = form->GetClientWidth(), h = form->GetClientHeight();
    const TRect content(-c.Frame.Left, -c.Frame.Top, w + c.Frame.Right, h + c.Frame.Bottom);
    EXPECT_EQ(c.Edge <= 1 ? content.Width() : content.Height(), c.Edge <= 1 ? w : h) << "across the edge";
    EXPECT_EQ(form->GetLayout()->GetBounds(), content) << "the layout follows the content";
    form->Restore();
    EXPECT_EQ(form->GetContentFrame(), TRect());
    EXPECT_EQ(form->GetLayout()->GetBounds(), TRect(0, 0, 200, 80));
    Free(form);
  }
}

// A strip spans the screen along its edge: a form with a maximum height takes no side edge, one
// with a maximum width no top or bottom edge, a pinned form none; a skin that brings such limits
// ends the toolbar state.
TEST_F(FormState, AllowedEdgesFollowTheSizeLimitsAndThePin) {
  Form->GetConstraints()->SetMaxHeight(120);
  EXPECT_EQ(Form->GetToolBar()->GetAllowedEdges(), 4 | 8);
  Form->DockToEdge(0);
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal) << "no side edge";
  Form->DockToEdge(2);
  ASSERT_EQ(Form->GetPlacementKind(), fpkToolBar);
  Form->GetConstraints()->SetMaxWidth(300);
  EXPECT_EQ(Form->GetToolBar()->GetAllowedEdges(), 0);
  Form->Notify(ZSEFormNotifyLayoutReset);
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);

  Form->GetConstraints()->SetMaxWidth(0);
  Form->GetConstraints()->SetMaxHeight(0);
  EXPECT_EQ(Form->GetToolBar()->GetAllowedEdges(), 15);
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  Form->SetMasterForm(master);
  Form->GetMasterFormPin()->SetPinned(true);
  EXPECT_EQ(Form->GetToolBar()->GetAllowedEdges(), 0) << "pinned beside its master";
  Form->SetMasterForm(nullptr);
  Free(master);
}

TEST(ZseFormBorder, NegativeWidthsAndOffsetsAreZero) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetBorderWidth(-3);
  EXPECT_EQ(form->GetBorderWidth(), 0);
  form->SetMagnetRectOffsets(TRect(-1, 4, -2, 3));
  EXPECT_EQ(form->GetMagnetRectOffsets(), TRect(0, 4, 0, 3));
  Free(form);
}

}  // namespace

namespace {

// Counts the times it lays its content out for painting.
class TCountingHolder : public TZSEForm {
  ZCL_CLASS(TCountingHolder, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  int Paints = 0;

 protected:
  void PaintLayout(TZSERenderBuffer* Buffer) override {
    ++Paints;
    TZSEForm::PaintLayout(Buffer);
  }
};

// A holder form whose dock site takes the scene form by default.
struct DefaultDockSite : FormState {
  TCountingHolder* Holder = nullptr;
  TZSELayoutDockSite* Site = nullptr;
  void SetUp() override {
    FormState::SetUp();
    Holder = TCustomForm::CreateNew<TCountingHolder>(nullptr);
    Holder->SetBounds(400, 100, 200, 100);
    Site = Create<TZSELayoutDockSite>();
    Site->SetName(u"Site");
    Site->SetParent(Holder->GetLayout());
    Site->SetAlignment(laClient);
    Site->GetAllowedForms()->Add(Form);
    Site->GetAllowedForms()->SetDefault(Form);
    Holder->SetFormVisible(true);
    Holder->FitLayout();
  }
  void TearDown() override {
    Free(Form);
    Form = nullptr;
    Free(Holder);
    FormState::TearDown();
  }
};

// Drawn in its host's window, a docked form takes the host's DPI, also when the host moves to a
// monitor of another DPI.
TEST_F(DefaultDockSite, ADockedFormFollowsItsHostsDpi) {
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  const TZSEScaleFactors oldFactors = manifest->GetSupportedScaleFactors();
  manifest->SetSupportedScaleFactors(TZSEScaleFactors{sf100, sf150});  // drawn at 144 DPI, unzoomed
  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> sharper = saved;
  sharper[0].Dpi = 144;
  SetMonitors(sharper);
  ASSERT_EQ(Holder->GetCurrentDpi(), 144);
  Form->SetDocked(true);
  ASSERT_EQ(Form->GetDockSite(), Site);
  EXPECT_EQ(Form->GetCurrentDpi(), 144) << "docked into a host on the sharper monitor";
  // Its own window's monitor does not count while docked.
  Form->Perform(WM_DPICHANGED, static_cast<WPARAM>(MAKELPARAM(96, 96)), 0);
  EXPECT_EQ(Form->GetCurrentDpi(), 144);
  SetMonitors(saved);
  EXPECT_EQ(Form->GetCurrentDpi(), 96) << "the host moved to a monitor of another DPI";
  SetMonitors(sharper);
  EXPECT_EQ(Form->GetCurrentDpi(), 144);
  SetMonitors(saved);
  // The docked form's points are its host's, offset by where it lies in the host.
  const TPoint inHost = Holder->LayoutClientToScreen(TPoint(Form->GetLeft() + 3, Form->GetTop() + 4));
  EXPECT_EQ(Form->LayoutClientToScreen(TPoint(3, 4)), inHost);
  EXPECT_EQ(Form->LayoutScreenToClient(inHost), TPoint(3, 4));
  // Maximized, a docked form leaves its site first; where it lands is where it is placed from now on.
  Form->Maximize();
  EXPECT_FALSE(Form->GetDocked());
  EXPECT_EQ(Form->GetPlacementKind(), fpkMaximized);
  Form->Restore();
  EXPECT_NE(Form->GetPlaceAnchors()->GetScreenIndex(), -1) << "the anchors took the undocked place";
  manifest->SetSupportedScaleFactors(oldFactors);
}

TEST_F(DefaultDockSite, TheDockedPropertyDocksAndUndocksCentred) {
  Form->SetDocked(true);
  EXPECT_TRUE(Form->GetDocked());
  EXPECT_EQ(Site->GetDockedForm(), Form);
  EXPECT_EQ(Form->GetDockSite(), Site);
  Form->SetBoundsRect(TRect(0, 0, 200, 80));  // the size it leaves with
  Form->SetDocked(false);
  EXPECT_FALSE(Form->GetDocked());
  EXPECT_EQ(Site->GetDockedForm(), nullptr);
  const TRect monitor = Screen->MonitorFromRect(Site->GetScreenBounds())->GetBoundsRect();
  EXPECT_EQ(Form->GetBoundsRect(), TRect(monitor.Left + (monitor.Width() - 200) / 2,
                                         monitor.Top + (monitor.Height() - 80) / 2,
                                         monitor.Left + (monitor.Width() - 200) / 2 + 200,
                                         monitor.Top + (monitor.Height() - 80) / 2 + 80));
  // A form the skin manager did not make never docks.
  TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return false; };
  EXPECT_THROW(Form->Dock(Site), EZSEDockingError);
  EXPECT_FALSE(Form->GetDocked());
}

TEST_F(DefaultDockSite, ADockedFormsRepaintIsTheHostsToDo) {
  Form->SetDocked(true);
  Headless::RunUntilIdle();
  Holder->Paints = 0;
  Form->InvalidateContent();
  Headless::RunUntilIdle();
  EXPECT_GT(Holder->Paints, 0);
}

TEST_F(DefaultDockSite, TheDragImageShowsTheSiteADropWouldDockInto) {
  Form->SetFormVisible(true);
  auto* mover = new TZSEFormDragger(Form, TPoint(10, 10));
  mover->Move(TPoint(450, 150));
  ASSERT_EQ(mover->GetTargeting().GetDockSite(), Site);
  ASSERT_NE(mover->GetDragImage(), nullptr);
  EXPECT_TRUE(IsWindowVisible(mover->GetDragImage()->GetHandle()));
  EXPECT_EQ(mover->GetDragImage()->GetBoundsRect(), Site->GetScreenBounds());
  mover->Move(TPoint(900, 500));
  EXPECT_FALSE(IsWindowVisible(mover->GetDragImage()->GetHandle())) << "a plain move shows no image";
  delete mover;
}

// Dragged out of its site over another form, a docked form can still go back: its own site stays
// among the targets.
TEST_F(DefaultDockSite, ADockedFormDraggedOverAnotherFormKeepsItsOwnSiteAsATarget) {
  Form->SetFormVisible(true);
  Form->SetDocked(true);
  ASSERT_TRUE(Form->GetDocked());
  auto* other = TCustomForm::CreateNew<TZSEForm>(nullptr);
  other->SetBounds(100, 400, 200, 100);
  other->SetFormVisible(true);
  auto* mover = new TZSEFormDraggerDocked(Form, TPoint(5, 5));
  mover->Move(TPoint(150, 450));
  EXPECT_EQ(mover->GetTargeting().GetTargetForm(), other);
  const std::vector<TZSELayoutDockSite*>& sites = mover->GetTargeting().GetDockSites();
  EXPECT_NE(std::find(sites.begin(), sites.end(), Site), sites.end());
  delete mover;
  Free(other);
}

TEST_F(DefaultDockSite, SettingsDockAsStoredElseAsTheSiteSays) {
  struct TCase {
    const char16_t* Stored;  // "Docked", null for none
    bool InitialDocked, Docked;
  } cases[] = {{nullptr, true, true}, {nullptr, false, false}, {u"0", true, false}, {u"1", false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(&c - cases);
    Site->SetInitialDocked(c.InitialDocked);
    if (Form->GetDocked()) Form->UndockCentered();
    Ini->Clear();
    Ini->WriteRect(u"Library", u"Position", TRect(10, 10, 210, 90));
    if (c.Stored) Ini->WriteString(u"Library", u"Docked", c.Stored);
    Form->LoadSettings(Ini);
    EXPECT_EQ(Form->GetDocked(), c.Docked);
    EXPECT_EQ(Site->GetDockedForm() == Form, c.Docked);
  }
  // Saved and read back.
  Form->SaveSettings(Ini);
  EXPECT_TRUE(Ini->ReadBool(u"Library", u"Docked", false));
}

}  // namespace

#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// A form of 120 x 80 pinned right of its master at (100, 100, 300, 200).
std::pair<TZSEForm*, TZSEForm*> PinnedRightOfAMaster() {
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  master->SetBounds(100, 100, 300, 200);
  form->SetBounds(0, 0, 120, 80);
  form->SetMasterForm(master);
  form->GetMasterFormPin()->SetSide(2);
  form->GetMasterFormPin()->SetPinned(true);
  return {master, form};
}

TEST(PinnedForm, KeepsBesideItsMasterWhereverEitherMoves) {
  auto [master, form] = PinnedRightOfAMaster();
  TZSEFormMasterFormPin* pin = form->GetMasterFormPin();
  EXPECT_EQ(form->GetBoundsRect(), TRect(400, 100, 520, 180)) << "right of the master, its size kept";
  master->SetBounds(200, 150, 300, 200);
  EXPECT_EQ(form->GetBoundsRect(), TRect(500, 150, 620, 230)) << "carried along";
  form->SetBounds(0, 0, 120, 80);
  EXPECT_EQ(form->GetBoundsRect(), TRect(500, 150, 620, 230)) << "a pinned form is not moved away";

  // Skins from 3.50 on stretch the form along the master's side.
  auto* manifest = Create<TZSESkinManifest>();
  manifest->SetCompatibilityMode(cmv500);
  TZSESkinManifest::SetCurrent(manifest);
  pin->SetSide(3);
  EXPECT_EQ(form->GetBoundsRect(), TRect(200, 350, 500, 430));
  TZSESkinManifest::SetCurrent(nullptr);
  Free(manifest);

  pin->SetPinned(false);
  form->SetBounds(0, 0, 120, 80);
  EXPECT_EQ(form->GetBoundsRect(), TRect(0, 0, 120, 80)) << "unpinned it goes where it is put";
  Free(form);
  Free(master);
}

}  // namespace

#include "zse/engine/ZSE.Animations.h"

namespace {

// Counts the slides it runs.
class TSlidingForm : public TZSEForm {
  ZCL_CLASS(TSlidingForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  std::vector<Byte> Directions;

 protected:
  TZSEFormShowHideAnimation* CreateShowHideAnimation() override {
    Byte direction = 255;
    GetSlideDirection(direction);
    Directions.push_back(direction);
    return TZSEForm::CreateShowHideAnimation();
  }
};

// What the window system does to a skin form's window behind the engine's back: a move of a
// pinned form is fitted to its master, a hidden form is not shown, no side grows beyond 8200.
TEST(PinnedForm, TheWindowSystemCannotMoveShowOrOversizeItBehindTheEngine) {
  auto [master, form] = PinnedRightOfAMaster();
  ASSERT_EQ(form->GetBoundsRect(), TRect(400, 100, 520, 180));
  const HWND window = form->GetHandle();
  SetWindowPos(window, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  TRect placed;
  GetWindowRect(window, placed);
  EXPECT_EQ(placed, TRect(400, 100, 520, 180)) << "kept beside its master";

  ASSERT_FALSE(form->GetVisible());
  ShowWindow(window, SW_SHOWNA);
  EXPECT_FALSE(IsWindowVisible(window));

  form->GetMasterFormPin()->SetPinned(false);
  SetWindowPos(window, nullptr, 0, 0, 9000, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(window, placed);
  EXPECT_EQ(placed.Width(), 8200);
  EXPECT_EQ(placed.Height(), 100);
  Free(form);
  Free(master);
}

TEST(FormSlide, APinnedFormSlidesFromItsMasterWhenShownOrHidden) {
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* form = TCustomForm::CreateNew<TSlidingForm>(nullptr);
  master->SetBounds(100, 100, 300, 200);
  master->SetFormVisible(true);
  form->SetMasterForm(master);
  form->GetMasterFormPin()->SetSide(2);
  form->GetMasterFormPin()->SetPinned(true);
  form->SetFormVisible(true);
  EXPECT_TRUE(form->GetVisible());
  form->SetFormVisible(false);
  EXPECT_FALSE(form->GetVisible());
  // Out of the master's right side: the master lies to the left.
  EXPECT_EQ(form->Directions, (std::vector<Byte>{1, 1}));
  Byte direction = 0;
  EXPECT_FALSE(form->GetSlideDirection(direction)) << "only while its wanted visibility changes";

  TZSEBaseForm::SetAnimationsEnabled(false);
  form->SetFormVisible(true);
  TZSEBaseForm::SetAnimationsEnabled(true);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(form->Directions.size(), 2u);
  Free(form);
  Free(master);
}

}  // namespace

#include "os/OS.Monitors.h"
#include "zse/engine/ZSE.Forms.Input.h"

namespace {

TEST(PlaceAnchors, AFormDraggedToTheScreenEdgeKeepsToItWhenTheDisplayChanges) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetBounds(100, 100, 200, 80);
  form->SetFormVisible(true);
  const TRect work = Screen->GetPrimaryMonitor()->GetWorkareaRect();
  // Dragged so that its right side comes within a few pixels of the work area's right.
  auto* mover = new TZSEFormDragger(form, TPoint(10, 10));
  mover->Move(TPoint(work.Right - 200 + 10 - 4, 110));
  mover->Finish();
  delete mover;
  EXPECT_TRUE(form->GetPlaceAnchors()->GetMagnets() & ZSEAnchorRight);
  const Integer gap = work.Right - form->GetBoundsRect().Right;

  // A wider screen: the form stays at the same distance from the right edge.
  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> wider = saved;
  wider[0].Bounds.Right += 640;
  wider[0].WorkArea.Right += 640;
  SetMonitors(wider);
  EXPECT_EQ(form->GetBoundsRect().Right, work.Right + 640 - gap);
  SetMonitors(saved);
  Free(form);
}

// Maximized when the display changes, a form keeps to its screen edge too: it comes back there.
TEST(PlaceAnchors, AMaximizedFormComesBackToItsEdgeOnAChangedDisplay) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  const TRect work = Screen->GetMonitors(0)->GetWorkareaRect();
  form->SetBounds(work.Right - 210, 100, 200, 100);
  form->GetPlaceAnchors()->Capture(form->GetBoundsRect(), TRect(), GetMonitors());
  form->SetFormVisible(true);
  form->Maximize();
  ASSERT_EQ(form->GetPlacementKind(), fpkMaximized);
  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> wider = saved;
  wider[0].Bounds.Right += 640;
  wider[0].WorkArea.Right += 640;
  SetMonitors(wider);
  form->Restore();
  // About 10 pixels from the wider screen's right edge, as before (the restore fits the frame in).
  EXPECT_NEAR(work.Right + 640 - form->GetBoundsRect().Right, 10, 4);
  EXPECT_EQ(form->GetBoundsRect().Size(), TSize(200, 100));
  SetMonitors(saved);
  Free(form);
}

}  // namespace

namespace {

TEST(FormResize, OnlyTheFrameMovesUntilTheSizeIsApplied) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetBounds(100, 100, 200, 80);
  form->SetFormVisible(true);
  auto* resizer = new TZSEFormResizer(form, TPoint(300, 140), 3);
  resizer->Move(TPoint(340, 140));
  ASSERT_NE(resizer->GetDragImage(), nullptr);
  EXPECT_TRUE(IsWindowVisible(resizer->GetDragImage()->GetHandle()));
  EXPECT_FALSE(resizer->GetDragImage()->GetTranslucent()) << "a hollow frame while sizing";
  EXPECT_EQ(resizer->GetDragImage()->GetBoundsRect(), TRect(100, 100, 340, 180));
  EXPECT_EQ(form->GetBoundsRect(), TRect(100, 100, 300, 180));
  resizer->Finish();
  delete resizer;
  EXPECT_EQ(form->GetBoundsRect(), TRect(100, 100, 340, 180));
  Free(form);
}

// An applied resize makes the layout forget the sizes of its hidden items: a panel hidden before
// it comes back at the size the new layout gives it.
TEST(FormResize, AnAppliedResizeForgetsTheStoredSizes) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetBounds(100, 100, 200, 80);
  auto* panel = Create<TZSELayoutItem>();
  panel->GetSizeMinimal()->SetHeight(20);
  panel->SetParent(form->GetLayout());
  form->SetFormVisible(true);
  panel->SetVisible(false);
  ASSERT_FALSE(panel->GetStoredSize().IsZero());
  auto* resizer = new TZSEFormResizer(form, TPoint(300, 110), 3);
  resizer->Move(TPoint(340, 110));
  resizer->Finish();
  delete resizer;
  EXPECT_TRUE(panel->GetStoredSize().IsZero());
  Free(form);
}

}  // namespace

#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// A shown 200 x 80 form at (100, 100) on a first monitor made 144 DPI; the monitors as they were
// go to Saved.
TZSEForm* ShownFormOnASharperMonitor(std::vector<TMonitorDesc>& Saved) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetBounds(100, 100, 200, 80);
  form->SetFormVisible(true);
  Saved = GetMonitors();
  std::vector<TMonitorDesc> sharper = Saved;
  sharper[0].Dpi = 144;
  SetMonitors(sharper);
  return form;
}

TEST(FormDpi, AMoveToAMonitorOfAnotherDpiScalesTheFormAndItsContent) {
  std::vector<TMonitorDesc> saved;
  TZSEForm* form = ShownFormOnASharperMonitor(saved);
  // Shown at the monitor's DPI; a skin without scale factors draws at 96 and is zoomed up to it.
  EXPECT_EQ(form->GetCurrentDpi(), 144);
  EXPECT_EQ(form->GetContentDpi(), 96);
  EXPECT_EQ(form->GetLayout()->GetCurrentDpi(), 96);
  EXPECT_EQ(form->GetBoundsRect(), TRect(100, 100, 400, 220));
  SetMonitors(saved);
  EXPECT_EQ(form->GetCurrentDpi(), 96);
  EXPECT_EQ(form->GetBoundsRect(), TRect(100, 100, 300, 180));
  Free(form);
}

// A form whose layout fixes its size takes that size at the new DPI both ways: the old DPI's
// limits do not hold it back.
TEST(FormDpi, AFixedSizeFormKeepsItsSizeAcrossAMoveToAnotherDpi) {
  auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* body = Create<TZSELayoutItem>();
  body->SetAlignment(laClient);
  body->GetSizeMinimal()->SetValue(TSize(200, 80));
  body->GetSizeMaximal()->SetValue(TSize(200, 80));
  body->SetParent(form->GetLayout());
  form->SetBounds(100, 100, 200, 80);
  form->SetFormVisible(true);
  ASSERT_EQ(form->GetConstraints()->GetMaxWidth(), 200);
  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> sharper = saved;
  sharper[0].Dpi = 144;
  SetMonitors(sharper);
  EXPECT_EQ(form->GetBoundsRect().Size(), TSize(300, 120));
  EXPECT_EQ(form->GetConstraints()->GetMinWidth(), 300);
  SetMonitors(saved);
  EXPECT_EQ(form->GetBoundsRect().Size(), TSize(200, 80));
  EXPECT_EQ(form->GetConstraints()->GetMaxHeight(), 80);
  Free(form);
}

// A form made before a load takes the new skin's scaling for its monitor: a skin drawn for 150%
// renders at the monitor's DPI unzoomed, one drawn for 100% only is zoomed up.
TEST(FormDpi, ALoadedSkinsScaleFactorsRescaleTheFormsThatExist) {
  TZSEManager* manager = SkinManager();
  TZSESkinManifest* manifest = manager->GetManifest();
  const TZSEScaleFactors oldFactors = manifest->GetSupportedScaleFactors();
  std::vector<TMonitorDesc> saved;
  TZSEForm* form = ShownFormOnASharperMonitor(saved);
  struct TCase {
    TZSEScaleFactors Factors;
    Integer ContentDpi, Display, Render;
  } cases[] = {{TZSEScaleFactors{sf100, sf150}, 144, 1, 1}, {TZSEScaleFactors{sf100}, 96, 3, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ContentDpi);
    manager->NotifyUnloading();
    manifest->SetSupportedScaleFactors(c.Factors);
    manager->NotifyLoaded();
    EXPECT_EQ(form->GetCurrentDpi(), 144) << "the window's";
    EXPECT_EQ(form->GetContentDpi(), c.ContentDpi);
    EXPECT_EQ(form->GetDisplayScale(), c.Display);
    EXPECT_EQ(form->GetRenderScale(), c.Render);
  }
  manifest->SetSupportedScaleFactors(oldFactors);
  SetMonitors(saved);
  Free(form);
}

// Window pixels follow the DPI the window is shown at, whatever part of it a zoom makes up: on a
// 144-DPI monitor a form takes the same initial size, keeps to the same screen edge and stores the
// same place whether its skin draws at 150 % or is zoomed up from 100 %; a later start at 96 DPI
// brings it back at its size there.
TEST(FormDpi, WindowSizesFollowTheShownDpiWithOrWithoutAZoom) {
  TZSEManager* manager = SkinManager();
  TZSESkinManifest* manifest = manager->GetManifest();
  const TZSEScaleFactors oldFactors = manifest->GetSupportedScaleFactors();
  const auto savedHook = TZSELayoutDockSite::IsSkinManagerForm;
  TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return true; };
  const std::vector<TMonitorDesc> saved = GetMonitors();
  struct TCase {
    const char* Name;
    Integer Dpi;
    TZSEScaleFactors Factors;
    Integer Display, Render;
  } cases[] = {{"96", 96, TZSEScaleFactors{sf100}, 1, 1},
               {"144 drawn at 150 %", 144, TZSEScaleFactors{sf100, sf150}, 1, 1},
               {"144 zoomed from 100 %", 144, TZSEScaleFactors{sf100}, 3, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TMonitorDesc> monitors = saved;
    monitors[0].Dpi = c.Dpi;
    SetMonitors(monitors);
    auto* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
    form->SetName(u"Library");
    manager->NotifyUnloading();
    manifest->SetSupportedScaleFactors(c.Factors);
    manager->NotifyLoaded();
    ASSERT_EQ(form->GetCurrentDpi(), c.Dpi);
    ASSERT_EQ(form->GetDisplayScale(), c.Display);
    ASSERT_EQ(form->GetRenderScale(), c.Render);
    form->SetMagnetRectOffsets(TRect(10, 10, 10, 10));
    const Integer m = MulDiv(10, c.Dpi, 96), w = MulDiv(200, c.Dpi, 96), h = MulDiv(100, c.Dpi, 96);
    EXPECT_EQ(form->GetMagnetMargins(), TRect(m, m, m, m));

    // The initial size at the shown DPI, its body centred.
    form->GetInitialSize()->SetValue(TSize(200, 100));
    const TRect area(0, 0, 1000, 800);
    EXPECT_EQ(form->CalculateInitialBounds(area), TRect((1000 - w) / 2, (800 - h) / 2, (1000 - w) / 2 + w, (800 - h) / 2 + h));

    // Its body flush with the work area's right edge stays there after the anchors place it again.
    const TRect work = Screen->GetMonitors(0)->GetWorkareaRect();
    form->SetBounds(work.Right - w + m, work.Top + 100, w, h);
    form->CaptureAnchors();
    form->SetBounds(work.Left + 100, work.Top + 100, w, h);
    form->ApplyPlaceAnchors();
    EXPECT_EQ(form->GetBoundsRect().Right - m, work.Right) << "flush with the edge";

    // Stored with the DPI its sizes are at, read back at 96 DPI.
    TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
    form->SaveSettings(ini);
    EXPECT_EQ(ini->ReadInteger(u"Library", u"DPI", 0), c.Dpi);
    EXPECT_EQ(ini->ReadRect(u"Library", u"Position").Width(), w);
    Free(form);
    SetMonitors(saved);
    manifest->SetSupportedScaleFactors(TZSEScaleFactors{sf100});
    auto* back = TCustomForm::CreateNew<TZSEForm>(nullptr);
    back->SetName(u"Library");
    back->LoadSettings(ini);
    EXPECT_EQ(back->GetWidth(), 200);
    EXPECT_EQ(back->GetHeight(), 100);
    Free(back);
    Free(ini);
  }
  manifest->SetSupportedScaleFactors(oldFactors);
  TZSELayoutDockSite::IsSkinManagerForm = savedHook;
}

// A size a skin or script gives the form is where the form is placed next time.
TEST_F(FormState, ASizeGivenThroughThePropertyMovesThePlaceAnchors) {
  const TRect work = Screen->MonitorFromRect(Form->GetBoundsRect())->GetWorkareaRect();
  Form->SetBounds(work.Right - 250, 300, 200, 80);
  ASSERT_EQ(Form->GetPlaceAnchors()->GetMagnets(), 0);
  SetOrdProp(Form, u"Width", 245);  // its right side 5 pixels from the work area's
  EXPECT_EQ(Form->GetWidth(), 245);
  EXPECT_NE(Form->GetPlaceAnchors()->GetMagnets(), 0);
}

// Restored across two monitors, the form goes onto the work area of the one under its centre,
// even where the other holds more of it (a short monitor beside a tall one).
TEST_F(FormState, ARestoredFormGoesOntoTheMonitorUnderItsCentre) {
  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> two = saved;
  const TRect left = saved[0].Bounds;
  TMonitorDesc right = saved[0];
  right.Bounds = TRect(left.Right, left.Top, left.Right + 1000, left.Top + 300);
  right.WorkArea = right.Bounds;
  right.Primary = false;
  two.push_back(right);
  SetMonitors(two);
  Form->SetBounds(100, 100, 60, 1200);
  Form->Maximize();
  ASSERT_EQ(Form->GetPlacementKind(), fpkMaximized);
  // 20 of its 60 pixels over the tall monitor's full height, 40 over the short one, its centre there.
  Form->Restore(TPoint(left.Right - 20, left.Top - 400), nullptr);
  EXPECT_EQ(Form->GetLeft(), left.Right) << "fitted onto the short monitor under its centre";
  SetMonitors(saved);
}

TEST_F(FormState, TheRestoreCommandRestoresAMaximizedForm) {
  const TRect normal = Form->GetBoundsRect();
  Form->SetFormVisible(true);
  Form->Maximize();
  ASSERT_EQ(Form->GetPlacementKind(), fpkMaximized);
  Form->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);
  EXPECT_EQ(Form->GetBoundsRect(), normal);
}

// Counts the moves it sees.
class TMoveCountingForm : public TZSEForm {
  ZCL_CLASS(TMoveCountingForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  int Moves = 0;

 protected:
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override {
    ++Moves;
    TZSEForm::MouseMove(Shift, X, Y);
  }
};

TEST(FormInput, AMoveRepeatedAtTheSamePlaceIsDropped) {
  auto* form = TCustomForm::CreateNew<TMoveCountingForm>(nullptr);
  form->SetBounds(100, 100, 200, 80);
  form->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  form->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  form->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
  EXPECT_EQ(form->Moves, 2);
  Free(form);
}

TEST(FormOpacity, TheSkinsTransparencyFollowsTheApplicationsActivity) {
  TZSEManager* manager = SkinManager();
  const Byte options = manager->GetFormAlphaBlendOptions(), value = manager->GetFormAlphaBlendValue();
  manager->SetFormAlphaBlendOptions(2);  // opaque while the application is active
  manager->SetFormAlphaBlendValue(50);
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* attached = TCustomForm::CreateNew<TZSEForm>(nullptr);
  attached->SetMasterForm(master);
  EXPECT_EQ(attached->GetAlphaBlendAnimation(), master->GetAlphaBlendAnimation()) << "one for the whole group";
  master->Perform(ZSEMessageAppActivate, 0, 0);
  master->Notify(ZSEFormNotifySkinLoaded);
  EXPECT_EQ(master->GetAlphaValue(), PercentToAlpha(50));
  EXPECT_EQ(attached->GetAlphaValue(), PercentToAlpha(50));
  master->Perform(ZSEMessageAppActivate, 1, 0);
  EXPECT_EQ(master->GetAlphaValue(), 255);
  EXPECT_EQ(attached->GetAlphaValue(), 255);
  master->Perform(ZSEMessageAppActivate, 0, 0);
  EXPECT_EQ(master->GetAlphaValue(), PercentToAlpha(50));
  manager->SetFormAlphaBlendOptions(options);
  manager->SetFormAlphaBlendValue(value);
  Free(attached);
  Free(master);
}

TEST(FormOpacity, TheGroupStaysOpaqueWhileTheMouseIsOverAnyOfItsForms) {
  TZSEManager* manager = SkinManager();
  const Byte options = manager->GetFormAlphaBlendOptions(), value = manager->GetFormAlphaBlendValue();
  manager->SetFormAlphaBlendOptions(4);  // opaque while the mouse is over the form or its attached forms
  manager->SetFormAlphaBlendValue(50);
  auto* master = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* attached = TCustomForm::CreateNew<TZSEForm>(nullptr);
  master->SetBounds(100, 100, 200, 100);
  attached->SetBounds(300, 100, 100, 100);
  attached->SetMasterForm(master);
  master->Show();
  attached->Show();
  master->Notify(ZSEFormNotifySkinLoaded);
  SetCursorPos(150, 150);
  master->MouseEnter();
  EXPECT_EQ(master->GetAlphaValue(), 255);
  // Onto the attached form: its enter may come before the master's leave.
  SetCursorPos(350, 150);
  attached->MouseEnter();
  master->MouseLeave();
  EXPECT_EQ(attached->GetAlphaValue(), 255) << "the mouse is still over the group";
  SetCursorPos(700, 500);
  attached->MouseLeave();
  EXPECT_EQ(master->GetAlphaValue(), PercentToAlpha(50));
  manager->SetFormAlphaBlendOptions(options);
  manager->SetFormAlphaBlendValue(value);
  Free(attached);
  Free(master);
}

TEST_F(DefaultDockSite, TheSiteFollowsTheDockedFormsLayoutAndGivesItsMargins) {
  Site->GetContentExtends()->SetValue(TRect(1, 2, 3, 4));
  Form->SetFormVisible(true);
  Form->SetDocked(true);
  ASSERT_TRUE(Site->GetVisible());
  EXPECT_EQ(Form->GetDockContentExtends(), TRect(1, 2, 3, 4));
  // The docked form's own limits change: the host lays the site out anew around them.
  Form->GetLayout()->GetSizeMinimal()->SetValue(TSize(150, 60));
  EXPECT_EQ(Site->GetSizeMinimal()->GetValue(), TSize(150 - 1 - 3, 60 - 2 - 4));
  Site->GetContentExtends()->SetValue(TRect(0, 0, 0, 0));
  EXPECT_EQ(Form->GetDockContentExtends(), TRect());
  Site->GetContentExtends()->SetValue(TRect(5, 5, 5, 5));
  Form->SetDocked(false);
  EXPECT_EQ(Form->GetDockContentExtends(), TRect()) << "nothing kept once undocked";
  EXPECT_FALSE(Form->MessageObserver);
}

}  // namespace

namespace {

TEST_F(FormState, AnAutoHideToolbarLeavesItsEdgeWhenTheProgramIsLeft) {
  Form->SetFormVisible(true);
  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(0);
  ASSERT_TRUE(Form->GetToolBar()->GetDocked());
  Form->GetToolBar()->SetPinMode(1);
  Form->Perform(ZSEMessageAppActivate, 0, 0);
  EXPECT_TRUE(Form->GetVisible()) << "a fixed toolbar stays";
  Form->GetToolBar()->SetPinMode(0);
  Form->Perform(ZSEMessageAppActivate, 1, 0);
  EXPECT_TRUE(Form->GetVisible());
  Form->Perform(ZSEMessageAppActivate, 0, 0);
  EXPECT_FALSE(Form->GetVisible()) << "hidden at its edge until its arrow brings it back";
  EXPECT_FALSE(Form->GetFormVisible()) << "stored hidden";
  Form->UpdateVisibility();
  EXPECT_FALSE(Form->GetVisible()) << "nothing but the arrow brings the strip back";
  Form->BringBack();
  EXPECT_TRUE(Form->GetVisible());
  EXPECT_TRUE(Form->GetFormVisible());
  // The form notice 4 sends it away the same way.
  Form->Notify(ZSEFormNotifyShowEligible);
  EXPECT_FALSE(Form->GetFormVisible());
}

// The same edge of the monitor a toolbar's stored monitor resolves to is the place it has: the
// stored monitor (what "ToolbarMode" saves) stays.
TEST_F(FormState, TheSameEdgeOfTheResolvedMonitorIsTheSamePlace) {
  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(2, 5);  // a monitor that is gone: the primary one is used
  ASSERT_EQ(Form->GetPlacementKind(), fpkToolBar);
  const TRect strip = Form->GetBoundsRect();
  Form->DockToEdge(2, Screen->GetPrimaryMonitor()->GetMonitorNum());
  EXPECT_EQ(Form->GetToolBar()->GetMonitor(), 5);
  EXPECT_EQ(Form->GetBoundsRect(), strip);
}

// A form that asks to be hidden while it is being shown ends up hidden.
class THidingOnShowForm : public TZSEForm {
  ZCL_CLASS(THidingOnShowForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;

 protected:
  void DoShow() override {
    TZSEForm::DoShow();
    SetFormVisible(false);
  }
};

TEST(FormVisibility, AHideAskedForWhileShowingIsDoneAfterwards) {
  auto* form = TCustomForm::CreateNew<THidingOnShowForm>(nullptr);
  form->SetBounds(100, 100, 100, 50);
  form->SetFormVisible(true);
  EXPECT_FALSE(form->GetFormVisible());
  EXPECT_FALSE(form->GetVisible());
  Free(form);
}

// A maximized form stays where the window system keeps it.
TEST_F(FormState, OnlyAnAutoHideToolbarIsDraggedOffItsEdge) {
  Form->SetFormVisible(true);
  EXPECT_TRUE(Form->CanDrag());
  Form->Maximize();
  ASSERT_EQ(Form->GetPlacementKind(), fpkMaximized);
  EXPECT_FALSE(Form->CanDrag()) << "maximized";
  Form->Restore();
  EXPECT_TRUE(Form->CanDrag());
  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(2);
  ASSERT_TRUE(Form->GetToolBar()->GetDocked());
  for (const Integer mode : {1, 0, 2}) {
    Form->GetToolBar()->SetPinMode(mode);
    EXPECT_EQ(Form->CanDrag(), mode != 1) << "mode " << mode;
  }
}

// A press-and-drag on a maximized form, or on a fixed toolbar, still makes a dragger: it brings
// back the normal size under the pointer.
TEST_F(FormState, AMaximizedFormOrAFixedToolbarIsDraggedBackToItsNormalSize) {
  Form->SetFormVisible(true);
  Form->Maximize();
  ASSERT_EQ(Form->GetPlacementKind(), fpkMaximized);
  const TPoint press(Form->GetClientWidth() / 2, Form->GetClientHeight() / 2);
  TZSECustomFormDragger* dragger = Form->CreateDragger(press);
  ASSERT_NE(dragger, nullptr);
  EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);
  EXPECT_EQ(Form->GetWidth(), 200);
  dragger->Move(Form->ClientToScreen(press) + TPoint(30, 30));
  EXPECT_EQ(Form->GetWidth(), 200);
  delete dragger;

  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(2);
  ASSERT_TRUE(Form->GetToolBar()->GetDocked());
  Form->GetToolBar()->SetPinMode(1);
  dragger = Form->CreateDragger(TPoint(Form->GetClientWidth() / 2, Form->GetClientHeight() / 2));
  ASSERT_NE(dragger, nullptr);
  dragger->Move(TPoint(600, 400));
  dragger->Finish();
  delete dragger;
  EXPECT_FALSE(Form->GetToolBar()->GetDocked());
  // Locked, nothing is dragged.
  Form->SetLocked(true);
  EXPECT_EQ(Form->CreateDragger(TPoint(Form->GetClientWidth() / 2, Form->GetClientHeight() / 2)), nullptr);
}

// The root layout's size limits bound the window: a fixed-size form keeps its size, offers no
// sizing border, no maximizing and no toolbar edge.
TEST_F(FormState, TheLayoutsSizeLimitsBoundTheWindow) {
  auto* body = Create<TZSELayoutItem>();
  body->SetParent(Form->GetLayout());
  body->SetAlignment(laClient);
  body->GetSizeMinimal()->SetValue(TSize(150, 60));
  Form->SetFormVisible(true);
  const TSizeConstraints* c = Form->GetConstraints();
  EXPECT_EQ(c->GetMinWidth(), 150);
  EXPECT_EQ(c->GetMinHeight(), 60);
  EXPECT_EQ(c->GetMaxWidth(), 0);
  Form->SetBounds(100, 100, 40, 30);
  EXPECT_EQ(Form->GetWidth(), 150) << "not below the layout's minimum";
  EXPECT_EQ(Form->GetHeight(), 60);
  EXPECT_TRUE(Form->CanMaximize());

  body->GetSizeMaximal()->SetValue(TSize(150, 60));
  EXPECT_EQ(c->GetMaxWidth(), 150);
  EXPECT_EQ(c->GetMaxHeight(), 60);
  EXPECT_FALSE(Form->CanMaximize());
  Form->GetToolBar()->SetAllowedEdges(15);
  EXPECT_EQ(Form->GetToolBar()->GetAllowedEdges(), 0);
  EXPECT_EQ(Form->GetSizingCode(TPoint(2, 30)), 0);
  EXPECT_EQ(Form->GetSizingCode(TPoint(148, 58)), 0);
  Form->SetBounds(100, 100, 400, 300);
  EXPECT_EQ(Form->GetBoundsRect(), TRect(100, 100, 250, 160));
}

// A strip shown at its edge comes to the user; a toolbar or maximized form drops the forms pinned
// to it as its window shows or hides.
TEST_F(FormState, AShownToolbarComesForwardAndSendsItsPinnedFormsAway) {
  TForm* other = TCustomForm::CreateNew<TForm>(nullptr);
  other->SetBoundsRect(TRect(500, 500, 600, 600));
  other->Show();
  auto* pinned = TCustomForm::CreateNew<TZSEForm>(nullptr);
  pinned->SetBounds(300, 100, 100, 80);
  pinned->SetMasterForm(Form);
  pinned->GetMasterFormPin()->SetPinned(true);
  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(2);
  ASSERT_TRUE(Form->GetToolBar()->GetDocked());
  Form->GetToolBar()->SetPinMode(0);  // slides in from its edge
  Form->HandleNeeded();
  SetForegroundWindow(other->GetHandle());
  pinned->SetFormVisible(true);
  Form->SetFormVisible(true);
  EXPECT_TRUE(Form->GetVisible());
  EXPECT_EQ(GetForegroundWindow(), Form->GetHandle());
  EXPECT_FALSE(pinned->GetFormVisible()) << "no room beside a strip";
  Form->Undock();
  ASSERT_EQ(Form->GetPlacementKind(), fpkNormal);
  Form->SetFormVisible(false);
  pinned->SetFormVisible(true);
  Form->Maximize();
  SetForegroundWindow(other->GetHandle());
  Form->SetFormVisible(true);
  EXPECT_FALSE(pinned->GetFormVisible()) << "none beside a maximized form";
  Form->Restore();
  Free(pinned);
  Free(other);
}

}  // namespace

namespace {

// Dragged out of its site onto a monitor of another DPI, a docked form shows and lands at the size
// it has there, scaled once from its own DPI; on its own monitor it keeps its size.
TEST_F(DefaultDockSite, ADockedFormDraggedOntoAnotherMonitorTakesItsDpi) {
  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> two = saved;
  TMonitorDesc right = saved[0];
  right.Bounds.Offset(saved[0].Bounds.Width(), 0);
  right.WorkArea.Offset(saved[0].Bounds.Width(), 0);
  right.Dpi = 144;
  right.Primary = false;
  two.push_back(right);
  SetMonitors(two);
  struct TCase {
    TPoint Drop;
    Integer Dpi;
  } cases[] = {{TPoint(right.Bounds.Left + 300, 300), 144}, {TPoint(100, 500), 96}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dpi);
    Form->SetFormVisible(true);
    Form->SetDocked(true);
    ASSERT_TRUE(Form->GetDocked());
    const TSize docked(Form->GetWidth(), Form->GetHeight());
    const TSize expected(MulDiv(docked.cx, c.Dpi, 96), MulDiv(docked.cy, c.Dpi, 96));
    auto* mover = new TZSEFormDraggerDocked(Form, TPoint(5, 5));
    mover->Move(c.Drop);
    ASSERT_NE(mover->GetDragImage(), nullptr);
    EXPECT_EQ(mover->GetDragImage()->GetBoundsRect(), TRect(TPoint(c.Drop.X - 5, c.Drop.Y - 5), expected.cx, expected.cy));
    mover->Finish();
    delete mover;
    EXPECT_FALSE(Form->GetDocked());
    EXPECT_EQ(Form->GetBoundsRect(), TRect(TPoint(c.Drop.X - 5, c.Drop.Y - 5), expected.cx, expected.cy));
    EXPECT_EQ(Form->GetCurrentDpi(), c.Dpi);
  }
  SetMonitors(saved);
}

}  // namespace

namespace {

// A skin that unloads leaves its maximized forms at their normal bounds, shown or hidden as they were.
TEST_F(FormState, AnUnloadRestoresAMaximizedFormAndShowsNone) {
  const TRect normal = Form->GetBoundsRect();
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "shown" : "hidden");
    Form->SetFormVisible(visible);
    Form->Maximize();
    ASSERT_EQ(Form->GetPlacementKind(), fpkMaximized);
    Form->Notify(ZSEFormNotifySkinUnloading);
    EXPECT_EQ(Form->GetPlacementKind(), fpkNormal);
    EXPECT_EQ(Form->GetBoundsRect(), normal);
    EXPECT_EQ(Form->GetFormVisible(), visible);
    EXPECT_FALSE(Form->GetVisible()) << "a form without a master is hidden while the skin loads";
    Form->Notify(ZSEFormNotifySkinLoaded);
    EXPECT_EQ(Form->GetVisible(), visible) << "and comes back when it has loaded";
  }
}

// While a skin loads, only the forms whose master shows stay shown; a toolbar takes its strip on
// the screens as they are when the load ends.
TEST_F(FormState, ALoadHidesTheFormsWithoutAShownMasterAndRefitsTheToolbar) {
  auto* attached = TCustomForm::CreateNew<TZSEForm>(nullptr);
  attached->SetMasterForm(Form);
  attached->SetFormVisible(true);
  Form->SetFormVisible(true);
  ASSERT_TRUE(attached->GetVisible());
  attached->Notify(ZSEFormNotifySkinUnloading);
  EXPECT_TRUE(attached->GetVisible()) << "its master still shows";
  Form->Notify(ZSEFormNotifySkinUnloading);
  EXPECT_FALSE(Form->GetVisible());
  EXPECT_FALSE(attached->GetVisible()) << "its master went";

  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(1);
  Form->GetToolBar()->SetPinMode(2);
  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> wider = saved;
  wider[0].Bounds.Right += 640;
  wider[0].WorkArea.Right += 640;
  SetMonitors(wider);
  Form->Notify(ZSEFormNotifySkinLoaded);
  attached->Notify(ZSEFormNotifySkinLoaded);
  EXPECT_TRUE(Form->GetVisible());
  EXPECT_TRUE(attached->GetVisible());
  EXPECT_EQ(Form->GetBoundsRect().Right, wider[0].WorkArea.Right + Form->GetMagnetMargins().Right);
  SetMonitors(saved);
  Free(attached);
}

// A toolbar keeps to its screen edge whoever moves it: the window system, or a display that changed.
TEST_F(FormState, AToolbarKeepsToItsEdge) {
  Form->SetFormVisible(true);
  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(1);
  Form->GetToolBar()->SetPinMode(2);
  const TRect strip = Form->GetBoundsRect();
  SetWindowPos(Form->GetHandle(), nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  TRect placed;
  GetWindowRect(Form->GetHandle(), placed);
  EXPECT_EQ(placed, strip) << "a move by the window system";
  EXPECT_EQ(Form->GetBoundsRect(), strip);

  const std::vector<TMonitorDesc> saved = GetMonitors();
  std::vector<TMonitorDesc> wider = saved;
  wider[0].Bounds.Right += 640;
  wider[0].WorkArea.Right += 640;
  SetMonitors(wider);
  TRect moved = strip;
  moved.Offset(640, 0);
  EXPECT_EQ(Form->GetBoundsRect(), moved) << "the right edge of the wider screen";
  SetMonitors(saved);
  EXPECT_EQ(Form->GetBoundsRect(), strip);
}

}  // namespace
