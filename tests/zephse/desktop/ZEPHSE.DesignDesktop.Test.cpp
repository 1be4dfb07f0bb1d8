#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "os/OS.Dialogs.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.QAT.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.StructureBrowser.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Palette.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// A control with size limits the test chooses and an annotation store for the position lock.
class TLimitedControl : public TZSEControl, public IZSEAnnotations {
  ZCL_CLASS(TLimitedControl, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEAnnotations)
 public:
  using TZSEControl::TZSEControl;
  TZSESizeLimits GetSizeLimits() override { return Limits; }
  void Load(TZCLXMLNode*) override {}
  void Save(TZCLXMLNode*) override {}
  String GetValue(const String& Name) override { return Name == u"PositionLocked" ? Locked : String(); }
  TAlphaColor GetValueAsAlphaColor(const String&) override { return 0x00010203; }
  void SetValue(const String&, const String& Value) override { Locked = Value; }
  void SetValueAsAlphaColor(const String&, TAlphaColor) override {}
  TZSESizeLimits Limits;
  String Locked;
};

struct DesktopTest : THeadlessTest {
  TForm* Host = nullptr;
  TZEPHSEDesignDesktop* Desktop = nullptr;
  TZSEScene* Scene = nullptr;
  TZSELayoutContainer* Container = nullptr;
  TLimitedControl* Control = nullptr;
  std::vector<UINT> Zooms;

  void SetUp() override {
    THeadlessTest::SetUp();
    Host = TCustomForm::CreateNew<TForm>(nullptr);
    Host->SetBounds(0, 0, 600, 400);
    Desktop = ::Create<TZEPHSEDesignDesktop>(Host);
    Desktop->SetParent(Host);
    Desktop->SetBounds(0, 0, 500, 300);
    Desktop->SetBorders(bsNone);
    ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(Desktop)));
    Host->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    ZSESetDesignDesktop(nullptr);
    Free(Scene);
    Free(Host);
    Headless::RunUntilIdle();
    THeadlessTest::TearDown();
  }
  // A 200 x 100 scene with a client container and a 40 x 20 control at (10, 20).
  void MakeScene() {
    Scene = TCustomForm::CreateNew<TZSEScene>(nullptr);
    Scene->SetName(u"Main");
    Scene->SetBounds(0, 0, 200, 100);
    Container = ::Create<TZSELayoutContainer>();
    Container->SetName(u"Client");
    Container->SetAlignment(laClient);
    Container->SetParent(Scene->GetLayout());
    Control = ::Create<TLimitedControl>(nullptr);
    Control->SetName(u"Button");
    Control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    Control->GetPlaceInfo()->GetMargins()->SetValue(TRect(10, 20, 0, 0));
    Control->GetPlaceInfo()->GetSize()->SetValue(TSize(40, 20));
    Control->SetParent(Container);
    Desktop->SetActiveForm(Scene);
    Headless::RunUntilIdle();
  }
  // An inspector beside the desktop, told of its selection, with the control selected.
  TZCLObjectInspector* MakeInspector() {
    auto* inspector = ::Create<TZCLObjectInspector>(Host);
    inspector->SetParent(Host);
    inspector->SetBounds(500, 0, 100, 300);
    Desktop->SetObjectInspector(inspector);
    Desktop->Select(Control);
    return inspector;
  }
  uint32_t Pixel(TPoint P) { return Headless::WindowPixel(Host->GetHandle(), P); }
  TPoint Screen(TPoint DesktopPoint) { return Desktop->ClientToScreen(DesktopPoint); }
};

TEST_F(DesktopTest, ZoomIsClampedAndReportedOncePerChange) {
  Integer fired = 0;
  Desktop->OnZoomFactorChanged = TNotifyEvent(
      &fired, +[](Integer* N, TObject*) { ++*N; });
  Desktop->SetZoomFactor(100);
  EXPECT_EQ(fired, 0);
  struct {
    Integer Set, Stored, Dpi;
  } cases[] = {{50, 100, 96}, {800, 500, 480}, {150, 150, 144}, {200, 200, 192}};
  for (auto c : cases) {
    Desktop->SetZoomFactor(c.Set);
    EXPECT_EQ(Desktop->GetZoomFactor(), c.Stored) << c.Set;
    EXPECT_EQ(Desktop->GetZoomDPI(), c.Dpi) << c.Set;
  }
  fired = 0;
  Desktop->SetZoomFactor(150);
  Desktop->SetZoomFactor(150);
  EXPECT_EQ(fired, 1);
}

// A skin loaded while the desktop is zoomed is drawn once at the zoom, as one loaded at 100 % and
// zoomed after: the same size, DPI and places, and no zoom of the form's own on top; back at
// 100 % it is drawn at 100 %.
TEST_F(DesktopTest, ASkinLoadedWhileZoomedIsTheOneZoomedAfterItsLoad) {
  struct TState {
    TRect Scene, Control;
    Integer Dpi, LayoutDpi, Display, Render;
    bool operator==(const TState&) const = default;
  };
  auto state = [&] {
    return TState{Scene->GetBoundsRect(),
                  Desktop->FormToDesktop(Scene, Control->GetBounds()),
                  Scene->GetCurrentDpi(),
                  Scene->GetLayout()->GetCurrentDpi(),
                  Scene->GetDisplayScale(),
                  Scene->GetRenderScale()};
  };
  // The notices a load gives its forms, then the desktop's layout at its end.
  auto load = [&] {
    Scene->Notify(ZSEFormNotifySkinUnloading);
    Scene->Notify(ZSEFormNotifyLayoutReset);
    Scene->Notify(ZSEFormNotifySkinLoaded);
    Desktop->LayoutForms();
    Headless::RunUntilIdle();
  };
  MakeScene();
  load();
  const TState normal = state();
  Desktop->SetZoomFactor(200);
  const TState zoomedAfter = state();
  EXPECT_EQ(zoomedAfter.Dpi, 192);
  EXPECT_EQ(zoomedAfter.LayoutDpi, 192);
  EXPECT_EQ(zoomedAfter.Display, zoomedAfter.Render) << "no zoom of the form's own";
  EXPECT_EQ(zoomedAfter.Scene.Width(), 2 * normal.Scene.Width());
  EXPECT_EQ(zoomedAfter.Control.Width(), 2 * normal.Control.Width());

  load();
  EXPECT_TRUE(state() == zoomedAfter) << "loaded again at 200 %";
  EXPECT_EQ(Scene->GetZoomBuffer(), nullptr);
  // A new skin's forms, made while zoomed (File > New at 200 %).
  Free(Scene);
  Scene = nullptr;
  MakeScene();
  load();
  EXPECT_TRUE(state() == zoomedAfter) << "made and loaded at 200 %";
  EXPECT_EQ(Scene->GetZoomBuffer(), nullptr);
  Desktop->SetZoomFactor(100);
  EXPECT_TRUE(state() == normal) << "back at 100 %";
}

TEST_F(DesktopTest, OptionsAtTheirDefaultsWriteNoKey) {
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  Desktop->SaveOptions(ini, u"SkinEditor");
  TZCLIniFileSection* section = ini->GetSection(u"SkinEditor", true);
  EXPECT_EQ(section->GetCount(), 0);

  ini->WriteInteger(u"SkinEditor", u"AllowUseShortcuts", 0);
  ini->WriteInteger(u"SkinEditor", u"ZoomFactor", 900);
  Desktop->LoadOptions(ini, u"SkinEditor");
  EXPECT_FALSE(Desktop->GetOptions().AllowUseShortcuts);
  EXPECT_TRUE(Desktop->GetOptions().SnapElementsToGuidelines);  // missing: its default
  EXPECT_EQ(Desktop->GetZoomFactor(), 500);
  Desktop->SetAllowUseShortcuts(true);
  Desktop->SetZoomFactor(100);
  ini->Clear();
  Desktop->SaveOptions(ini, u"SkinEditor");
  EXPECT_EQ(ini->GetSection(u"SkinEditor", true)->GetCount(), 0);
  Free(ini);
}

TEST_F(DesktopTest, BackgroundShowsCheckerUnderTranslucentColours) {
  TZCLResourceColor* color = Desktop->GetDesktopStyle()->GetColorContent1();
  // Opaque: one colour everywhere.
  color->SetValue(0xFF00FF00);
  Desktop->Repaint();
  EXPECT_EQ(Pixel(TPoint(100, 200)), 0xFF00FF00u);
  EXPECT_EQ(Pixel(TPoint(108, 200)), 0xFF00FF00u);
  // The default-colour marker fills nothing: the 8-pixel checker shows alone.
  color->SetValue(0x00010203);
  Desktop->Repaint();
  const uint32_t a = Pixel(TPoint(100, 200)), b = Pixel(TPoint(108, 200)), c = Pixel(TPoint(109, 201));
  EXPECT_NE(a, b);
  EXPECT_EQ(b, c);
  EXPECT_EQ(Pixel(TPoint(116, 200)), a);
  // Translucent: the colour over the checker, so the cells still differ.
  color->SetValue(0x80FF0000);
  Desktop->Repaint();
  EXPECT_NE(Pixel(TPoint(100, 200)), Pixel(TPoint(108, 200)));
  EXPECT_NE(Pixel(TPoint(100, 200)), a);
}

TEST_F(DesktopTest, ActiveFormSitsAtTheContentOriginAndScenesCannotHideThemselves) {
  MakeScene();
  EXPECT_EQ(Scene->GetParent(), Desktop);
  EXPECT_EQ(Scene->GetBoundsRect().TopLeft(), TPoint(8, 8));
  EXPECT_TRUE(Scene->GetVisible());
  Scene->SetSceneVisible(false);  // as a script or a binding would
  EXPECT_TRUE(Scene->GetSceneVisible());
  EXPECT_FALSE(Desktop->CanChangeSceneVisibility(Scene));
}

TEST_F(DesktopTest, ARebuildTakesInFormsMadeBeforeTheDesktopAndHidesThem) {
  MakeScene();
  TZSEScene* other = TCustomForm::CreateNew<TZSEScene>(nullptr);
  other->SetName(u"QFI");
  other->SetBounds(700, 500, 50, 50);
  other->Show();
  Desktop->BeginLoading();
  Desktop->EndLoading();
  EXPECT_EQ(other->GetParent(), Desktop);
  EXPECT_FALSE(other->GetVisible());
  Free(other);
}

// A stored form links the desktop to its neighbours and handlers by name.
TEST_F(DesktopTest, ItsLinksAndEventsArePublished) {
  for (const Char* name :
       {u"ComponentBar", u"DesktopTabs", u"ObjectInspector", u"PopupMenuForGuideline", u"QuickAccessToolbarImages",
        u"QuickAccessToolbarItems", u"RulerHorz", u"RulerVert", u"StructureBrowser", u"StructureBrowserSearchBox",
        u"Style", u"StyleHatch", u"Align", u"PopupMenu", u"OnDblClick", u"OnMouseWheel", u"OnDockChildrenForms",
        u"OnRename", u"OnSelectionChanged", u"OnStructureChanged", u"OnUpdatePlaceInfo", u"OnVisibleChanged",
        u"OnZoomFactorChanged"})
    EXPECT_TRUE(IsPublishedProp(TZEPHSEDesignDesktop::StaticClass(), name)) << StringToUTF8(name);
  EXPECT_NE(GetClass(u"TZEPHSEDesignDesktop"), nullptr);
  // Set by name, a link is the desktop's own, and is dropped with the linked component.
  auto* inspector = ::Create<TZCLObjectInspector>(Host);
  SetObjectProp(Desktop, u"ObjectInspector", inspector);
  EXPECT_EQ(Desktop->GetObjectInspector(), inspector);
  Free(inspector);
  EXPECT_EQ(GetObjectProp(Desktop, u"ObjectInspector"), nullptr);
}

// A rebuild repaints every window on the desktop, not only the desktop around them.
TEST_F(DesktopTest, ARebuildRedrawsTheWindowsOnTheDesktop) {
  MakeScene();
  auto* child = ::Create<TCustomControl>(Host);
  child->SetParent(Desktop);
  child->SetBounds(300, 200, 40, 40);
  Headless::RunUntilIdle();
  TRect dirty;
  ASSERT_FALSE(GetUpdateRect(child->GetHandle(), &dirty, false));
  Desktop->Rebuild();
  EXPECT_TRUE(GetUpdateRect(child->GetHandle(), &dirty, false));
  Headless::RunUntilIdle();
}

TEST_F(DesktopTest, APinnedChildCannotBeShownOnItsOwn) {
  MakeScene();
  TZSEScene* child = TCustomForm::CreateNew<TZSEScene>(nullptr);
  child->SetName(u"Child");
  child->SetCreatedBySkinManager(true);
  child->SetMasterForm(Scene);
  child->GetMasterFormPin()->SetPinned(true);
  try {
    Desktop->SetActiveForm(child);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"The Form cannot be displayed separatelly from the MasterForm");
  }
  EXPECT_EQ(Desktop->GetActiveForm(), Scene);
  // A free child gets a tab of its own when asked to.
  child->GetMasterFormPin()->SetPinned(false);
  EXPECT_THROW(Desktop->SetActiveForm(child), Exception);
  Desktop->SetShowChildrenFormsInSeparateTabs(true);
  Desktop->SetActiveForm(child);
  EXPECT_EQ(Desktop->GetActiveForm(), child);
  Free(child);
  EXPECT_EQ(Desktop->GetActiveForm(), nullptr);
}

TEST_F(DesktopTest, ASelectedSceneHasNoFrameButRedEdgeLines) {
  MakeScene();
  Desktop->GetDesktopStyle()->GetColorContent1()->SetValue(0xFFFFFFFF);
  Desktop->Select(Scene);
  Desktop->Repaint();
  EXPECT_FALSE(Desktop->GetSelectionFrame()->GetVisible());
  // The scene spans (8, 8)-(208, 108): its left and top edges run across the whole desktop.
  EXPECT_EQ(Pixel(TPoint(8, 250)), 0xFFFF0000u);
  EXPECT_EQ(Pixel(TPoint(400, 8)), 0xFFFF0000u);
  EXPECT_EQ(Pixel(TPoint(400, 107)), 0xFFFF0000u);
  EXPECT_EQ(Pixel(TPoint(400, 50)), 0xFFFFFFFFu);
  Desktop->Select(Control);
  EXPECT_TRUE(Desktop->GetSelectionFrame()->GetVisible());
}

// The skin forms are windows over the desktop, yet the guidelines and a selected scene's marks are
// drawn after them: over the scene at (8, 8)-(208, 108) too, and gone from where they were once
// they move, whether a drag, the zoom or an edited scene moved them.
TEST_F(DesktopTest, GuidelinesAndSceneMarksShowOverTheForms) {
  MakeScene();
  Desktop->GetDesktopStyle()->GetColorContent1()->SetValue(0xFFFFFFFF);
  Desktop->GetGuidelines()->SetColor(TColor(0xFF0000));  // blue
  const uint32_t blue = 0xFF0000FFu, red = 0xFFFF0000u;
  TZEPHSEDesignDesktopFormGuideline* g = Desktop->CurrentGuidelines()->Add(40, true);
  Headless::RunUntilIdle();
  const uint32_t scenePixel = Pixel(TPoint(60, 50));
  EXPECT_EQ(Pixel(TPoint(47, 250)), blue);
  EXPECT_EQ(Pixel(TPoint(47, 50)), blue) << "over the scene";
  Desktop->GetDragHelper()->BeginGuidelineDrag(TPoint(47, 50), g, true);
  Desktop->GetDragHelper()->DragTo(TPoint(67, 50));
  Desktop->GetDragHelper()->EndDrag();
  Headless::RunUntilIdle();
  EXPECT_EQ(Pixel(TPoint(67, 50)), blue) << "dragged";
  EXPECT_EQ(Pixel(TPoint(47, 50)), scenePixel) << "left behind";
  Desktop->SetZoomFactor(200);
  Headless::RunUntilIdle();
  EXPECT_EQ(Pixel(TPoint(127, 150)), blue) << "at 200 %";
  EXPECT_EQ(Pixel(TPoint(67, 50)), Pixel(TPoint(69, 50))) << "left behind by the zoom";
  Desktop->SetZoomFactor(100);
  Desktop->CurrentGuidelines()->Clear();
  Headless::RunUntilIdle();
  EXPECT_EQ(Pixel(TPoint(67, 50)), scenePixel) << "cleared";

  // The scene's edges, and dotted frames of its caption area and of its sizing area 5 pixels in.
  auto redIn = [&](TRect Area) {
    Integer count = 0;
    for (Integer y = Area.Top; y < Area.Bottom; ++y)
      for (Integer x = Area.Left; x < Area.Right; ++x) count += Pixel(TPoint(x, y)) == red;
    return count;
  };
  Scene->SetCaptionAreaHeight(20);
  Desktop->Select(Scene);
  Headless::RunUntilIdle();
  EXPECT_EQ(Pixel(TPoint(100, 8)), red) << "top edge";
  EXPECT_EQ(Pixel(TPoint(8, 50)), red) << "left edge";
  EXPECT_EQ(Pixel(TPoint(100, 107)), red) << "bottom edge";
  EXPECT_GT(redIn(TRect(30, 26, 180, 30)), 20) << "caption area";
  EXPECT_GT(redIn(TRect(30, 12, 180, 15)), 20) << "sizing area";
  EXPECT_GT(redIn(TRect(12, 30, 15, 90)), 10) << "sizing area";
  // Edited in the inspector, the scene's caption area moves; the main window then invalidates the
  // desktop.
  Scene->SetCaptionAreaHeight(40);
  Desktop->Invalidate();
  Headless::RunUntilIdle();
  EXPECT_EQ(redIn(TRect(30, 26, 180, 30)), 0) << "the old caption area stays";
  EXPECT_GT(redIn(TRect(30, 46, 180, 50)), 20) << "caption area moved";
  Desktop->Select(Control);
  Headless::RunUntilIdle();
  EXPECT_EQ(redIn(TRect(9, 9, 207, 107)), 0) << "the marks stay after the scene's selection";
}

TEST_F(DesktopTest, GuidelinesPaintAtTheirScreenCoordinateAndRulersPullThemUnderTheMouse) {
  MakeScene();
  Desktop->GetDesktopStyle()->GetColorContent1()->SetValue(0xFFFFFFFF);
  Desktop->GetGuidelines()->SetColor(TColor(0x0000FF));
  Desktop->Select(nullptr);
  TZEPHSEDesignDesktopFormGuideline* g = Desktop->CurrentGuidelines()->Add(40, true);
  Desktop->Repaint();
  EXPECT_EQ(Pixel(TPoint(47, 250)), 0xFFFF0000u);
  EXPECT_EQ(Pixel(TPoint(48, 250)), 0xFFFFFFFFu);
  EXPECT_EQ(Desktop->GetCursorAt(TPoint(47, 250)), crHSplit);

  // At 200 % the line moves out to 88 and a drag of 10 desktop pixels adds 5 skin pixels.
  Desktop->SetZoomFactor(200);
  EXPECT_EQ(g->ScreenCoordinate(), 88);
  Headless::MouseDown(Screen(TPoint(87, 250)));
  Headless::MouseMove(Screen(TPoint(97, 250)));
  Headless::MouseUp(Screen(TPoint(97, 250)));
  Headless::RunUntilIdle();
  EXPECT_EQ(g->GetOffset(), 45);

  // Esc during a drag puts it back; dragging it onto the ruler removes it.
  Desktop->SetZoomFactor(100);
  Desktop->GetDragHelper()->BeginGuidelineDrag(TPoint(52, 250), g, true);
  Desktop->GetDragHelper()->DragTo(TPoint(20, 250));
  EXPECT_EQ(g->GetOffset(), 13);
  auto* adapter =
      dynamic_cast<TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter*>(Desktop->GetDragHelper()->GetAdapter());
  ASSERT_NE(adapter, nullptr);
  ASSERT_NE(adapter->GetHintWindow(), nullptr);
  EXPECT_EQ(adapter->GetHintWindow()->GetCaption(), u"13 px");
  Desktop->GetDragHelper()->KeyDown(VK_ESCAPE);
  EXPECT_EQ(g->GetOffset(), 45);
  Desktop->GetDragHelper()->BeginGuidelineDrag(TPoint(52, 250), g, true);
  Desktop->GetDragHelper()->DragTo(TPoint(-5, 250));
  Desktop->GetDragHelper()->EndDrag();
  EXPECT_EQ(Desktop->CurrentGuidelines()->GetCount(), 0);

  // Scrolled by 40, a press at y = 50 on the horizontal ruler starts the line at the mouse.
  Scene->SetBounds(8, 8, 200, 1000);
  Desktop->ScrollBy(0, -40);
  ASSERT_EQ(Desktop->GetScrollPos().Y, 40);
  Desktop->RulerPress(true, TPoint(50, 50));
  ASSERT_EQ(Desktop->CurrentGuidelines()->GetCount(), 1);
  TZEPHSEDesignDesktopFormGuideline* h = Desktop->CurrentGuidelines()->GetItem(0);
  EXPECT_EQ(h->GetOffset(), 82);
  EXPECT_EQ(h->ScreenCoordinate(), 50);
  // Released over the ruler (above the desktop) it goes, though its offset is still positive.
  Desktop->GetDragHelper()->DragTo(TPoint(50, -3));
  Desktop->GetDragHelper()->EndDrag();
  EXPECT_EQ(Desktop->CurrentGuidelines()->GetCount(), 0);
}

TEST_F(DesktopTest, TheSnapshotSpansTheVisibleForms) {
  MakeScene();
  TBitmap* snapshot = Desktop->CreateSnapshot();
  EXPECT_EQ(snapshot->GetWidth(), 200);
  EXPECT_EQ(snapshot->GetHeight(), 100);
  Free(snapshot);
}

TEST_F(DesktopTest, ViewStateRoundTrips) {
  MakeScene();
  Desktop->CurrentGuidelines()->Add(12, false);
  TZCLXMLDocument* doc = ::Create<TZCLXMLDocument>();
  TZCLXMLNode* root = doc->Add(u"editor");
  Desktop->SaveViewState(root);
  Desktop->GetGuidelines()->Clear();
  Desktop->LoadViewState(root);
  ASSERT_NE(Desktop->GetGuidelines()->Find(u"Main"), nullptr);
  EXPECT_EQ(Desktop->GetGuidelines()->Find(u"Main")->GetItem(0)->GetOffset(), 12);
  // Without "guidelines" the store is emptied.
  root->FindNodeByPath({u"SkinEditor", u"view"})->Clear();
  Desktop->LoadViewState(root);
  EXPECT_EQ(Desktop->CurrentGuidelines()->GetCount(), 0);
  Free(doc);
}

TEST_F(DesktopTest, SizingPointsFollowTheControlsSizeLimits) {
  MakeScene();
  Desktop->Select(Control);
  TZEPHSEDesignDesktopSelection* frame = Desktop->GetSelectionFrame();
  ASSERT_TRUE(frame->GetVisible());
  // The frame is the control's rectangle grown by 3: the control sits at (18, 28) on the desktop.
  EXPECT_EQ(frame->GetBoundsRect(), TRect(15, 25, 61, 51));
  for (Integer i = 0; i < 8; ++i) EXPECT_FALSE(frame->GetPointRect(i).IsEmpty()) << i;
  EXPECT_EQ(frame->GetPointRect(1), TRect(0, 0, 7, 7));
  EXPECT_EQ(frame->GetPointRect(5), TRect(39, 19, 46, 26));
  // Dragging the right middle point sizes the control from its right edge.
  Desktop->SetSnapElementsToGuidelines(false);
  const TPoint right = frame->ClientToScreen(frame->GetPointRect(4).CenterPoint());
  Headless::MouseDown(right);
  Headless::MouseMove(TPoint(right.X + 10, right.Y + 3));
  Headless::MouseUp(TPoint(right.X + 10, right.Y + 3));
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(50, 20));
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(10, 20));
  EXPECT_EQ(frame->GetBoundsRect(), TRect(15, 25, 71, 51));

  // Equal minimum and maximum width: only the top and bottom middle points.
  Control->Limits = TZSESizeLimits{40, 0, 40, 0};
  Desktop->UpdateSelection();
  for (Integer i = 0; i < 8; ++i) EXPECT_EQ(frame->GetPointRect(i).IsEmpty(), i != 2 && i != 7) << i;
  // Clicks beside the points fall through to the desktop.
  const TPoint inside = frame->ClientToScreen(TPoint(20, 10));
  EXPECT_EQ(WindowFromPoint(inside), Scene->GetHandle());
  EXPECT_EQ(WindowFromPoint(frame->ClientToScreen(frame->GetPointRect(2).CenterPoint())), frame->GetHandle());
  Control->Limits = TZSESizeLimits{40, 20, 40, 20};
  Desktop->UpdateSelection();
  for (Integer i = 0; i < 8; ++i) EXPECT_TRUE(frame->GetPointRect(i).IsEmpty()) << i;
}

TEST_F(DesktopTest, TheLeftPointStopsAtTheMinimumWidth) {
  MakeScene();
  Control->Limits = TZSESizeLimits{30, 0, 0, 0};
  Desktop->Select(Control);
  TZEPHSEDesignDesktopDragHelper* drag = Desktop->GetDragHelper();
  drag->BeginControlDrag(TPoint(18, 28), dkLeft, Control, true);
  drag->DragTo(TPoint(38, 28));  // 20 to the right: only 10 can go
  drag->EndDrag();
  EXPECT_EQ(Control->GetBounds(), TRect(20, 20, 50, 40));
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(30, 20));
}

TEST_F(DesktopTest, MovingSnapsOntoGuidelinesInTheDirectionOfTheMove) {
  MakeScene();
  Desktop->Select(Control);
  // Positions count from the control's parent (the container at the form's origin).
  TZEPHSEDesignDesktopFormGuideline* g = Desktop->CurrentGuidelines()->Add(0, true);
  g->SetPosition(30);
  ASSERT_EQ(g->GetPosition(), 30);
  TZEPHSEDesignDesktopDragHelper* drag = Desktop->GetDragHelper();
  struct {
    Integer Move, Left;
  } cases[] = {{11, 30}, {2, 12}, {-1, 9}};
  for (auto c : cases) {
    Control->GetPlaceInfo()->GetMargins()->SetValue(TRect(10, 20, 0, 0));
    drag->BeginControlDrag(TPoint(100, 100), dkMove, Control, true);
    drag->DragTo(TPoint(100 + c.Move, 100));
    drag->EndDrag();
    EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().Left, c.Left) << c.Move;
  }
  // Moving away from a guideline does not snap back to it.
  Control->GetPlaceInfo()->GetMargins()->SetValue(TRect(30, 20, 0, 0));
  drag->BeginControlDrag(TPoint(100, 100), dkMove, Control, true);
  drag->DragTo(TPoint(103, 100));
  drag->EndDrag();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().Left, 33);
}

TEST_F(DesktopTest, ShiftLocksOneAxisAndATieIsVertical) {
  MakeScene();
  Desktop->SetSnapElementsToGuidelines(false);
  TZEPHSEDesignDesktopDragHelper* drag = Desktop->GetDragHelper();
  Headless::KeyDown(VK_SHIFT);
  Headless::RunUntilIdle();
  drag->BeginControlDrag(TPoint(100, 100), dkMove, Control, true);
  drag->DragTo(TPoint(105, 105));
  drag->DragTo(TPoint(120, 106));
  drag->EndDrag();
  Headless::KeyUp(VK_SHIFT);
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(10, 26));
}

TEST_F(DesktopTest, KeysNudgeSizeBeepAndSelectTheParent) {
  MakeScene();
  Desktop->SetSnapElementsToGuidelines(false);
  Desktop->SetZoomFactor(200);
  Desktop->Select(Control);
  Desktop->ProcessKey(VK_RIGHT, TShiftState{ssCtrl});
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(15, 20));
  Desktop->ProcessKey(VK_UP, TShiftState{});
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(15, 19));
  Desktop->ProcessKey(VK_DOWN, TShiftState{ssShift});  // sizes from the bottom edge
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(40, 21));

  // The keys reach it when the desktop has the focus.
  Desktop->SetFocus();
  Headless::RunUntilIdle();
  Headless::KeyPress(VK_LEFT);
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(14, 19));

  Control->Locked = u"1";
  Headless::ClearBeeps();
  Desktop->ProcessKey(VK_LEFT, TShiftState{});
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().Left, 14);
  EXPECT_EQ(Headless::Beeps(), std::vector<UINT>{MB_SOUNDASTERISK});

  Desktop->ProcessKey(VK_ESCAPE, TShiftState{});
  EXPECT_EQ(Desktop->GetSelected(), Container);
  Desktop->ProcessKey(VK_ESCAPE, TShiftState{});
  EXPECT_EQ(Desktop->GetSelected(), Scene);
}

// While a sizing point is dragged the keys are the drag's: an arrow starts no nudge beside it, and
// Esc cancels it, the control back as it was and still selected.
TEST_F(DesktopTest, EscapeCancelsTheDragOfASizingPoint) {
  MakeScene();
  Desktop->SetSnapElementsToGuidelines(false);
  Desktop->Select(Control);
  Desktop->SetFocus();
  Headless::RunUntilIdle();
  TZEPHSEDesignDesktopSelection* frame = Desktop->GetSelectionFrame();
  const TPoint right = frame->ClientToScreen(frame->GetPointRect(4).CenterPoint());
  Headless::MouseDown(right);
  Headless::MouseMove(TPoint(right.X + 10, right.Y));
  Headless::RunUntilIdle();
  ASSERT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(50, 20));
  ASSERT_EQ(Desktop->ActiveDragHelper(), frame->GetDragHelper());
  Headless::KeyPress(VK_LEFT);
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(10, 20));
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(50, 20));
  Headless::KeyPress(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_EQ(Desktop->ActiveDragHelper(), nullptr);
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(40, 20));
  EXPECT_EQ(Desktop->GetSelected(), Control);
  // The rest of the gesture changes nothing.
  Headless::MouseMove(TPoint(right.X + 20, right.Y));
  Headless::MouseUp(TPoint(right.X + 20, right.Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetSize()->GetValue(), TSize(40, 20));
  EXPECT_EQ(frame->GetBoundsRect(), TRect(15, 25, 61, 51));
}

TEST_F(DesktopTest, PressingAControlSelectsItAndDraggingMovesIt) {
  MakeScene();
  Desktop->SetSnapElementsToGuidelines(false);
  Headless::Click(Screen(TPoint(300, 250)));  // the empty desktop
  Headless::RunUntilIdle();
  EXPECT_EQ(Desktop->GetSelected(), nullptr);
  Headless::MouseDown(Screen(TPoint(25, 35)));
  Headless::MouseUp(Screen(TPoint(25, 35)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Desktop->GetSelected(), Control);
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(10, 20));
  // Pressed again (not a double click) and dragged: it moves.
  Headless::Advance(1000);
  Headless::MouseDown(Screen(TPoint(25, 35)));
  Headless::MouseMove(Screen(TPoint(40, 35)));
  Headless::MouseUp(Screen(TPoint(40, 35)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(25, 20));
  // Esc while dragging takes the move back; once released, a move stays (there is no undo).
  Headless::Advance(1000);
  Headless::MouseDown(Screen(TPoint(40, 35)));
  Headless::MouseMove(Screen(TPoint(90, 85)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(75, 70));
  Headless::KeyPress(VK_ESCAPE);
  Headless::MouseUp(Screen(TPoint(90, 85)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(25, 20));
  EXPECT_EQ(Desktop->GetSelected(), Control);
}

// A dragged panel damages its old and new places only (not the whole form, nor the desktop under
// the form), and the desktop then shows what a repaint of everything shows.
TEST_F(DesktopTest, ADraggedPanelDamagesItsPlacesOnlyAndShowsAsAFullRepaint) {
  MakeScene();
  Desktop->SetSnapElementsToGuidelines(false);
  auto* panel = ::Create<TZSEPanel>(nullptr);
  panel->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(60, 10, 0, 0));
  panel->GetPlaceInfo()->GetSize()->SetValue(TSize(50, 30));
  panel->SetColor(0xFF3366AA);
  panel->SetParent(Container);
  for (Integer i = 0; i < 4; ++i) {
    auto* c = ::Create<TZSEPanel>(nullptr);
    c->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    c->GetPlaceInfo()->GetMargins()->SetValue(TRect(i * 12, 4 + i * 5, 0, 0));
    c->GetPlaceInfo()->GetSize()->SetValue(TSize(8, 6));
    c->SetColor(0xFF102030u + 0x203010u * TAlphaColor(i));
    c->SetParent(panel);
  }
  Desktop->Select(panel);
  Headless::RunUntilIdle();
  const TRect old = panel->GetBounds();
  const TRect oldFrame = Desktop->GetSelectionFrame()->GetBoundsRect();
  // Moved, not painted yet: the form and the desktop hold the damage.
  panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(75, 22, 0, 0));
  TRect places = UnionRect(old, panel->GetBounds());
  places.Inflate(TZEPHSEDesignDesktopSelection::HalfPoint + 1, TZEPHSEDesignDesktopSelection::HalfPoint + 1);
  TRect update;
  ASSERT_TRUE(GetUpdateRect(Scene->GetHandle(), &update, 0));
  EXPECT_TRUE(places.Contains(update.TopLeft()) && places.Contains(TPoint(update.Right - 1, update.Bottom - 1)))
      << update.Left << "," << update.Top << "," << update.Right << "," << update.Bottom;
  const TRect frames = UnionRect(oldFrame, Desktop->GetSelectionFrame()->GetBoundsRect());
  if (GetUpdateRect(Desktop->GetHandle(), &update, 0)) {
    EXPECT_TRUE(frames.Contains(update.TopLeft()) && frames.Contains(TPoint(update.Right - 1, update.Bottom - 1)))
        << update.Left << "," << update.Top << "," << update.Right << "," << update.Bottom;
  }
  // Dragged on through the helper, which paints each step.
  TZEPHSEDesignDesktopDragHelper* drag = Desktop->GetDragHelper();
  drag->BeginControlDrag(TPoint(100, 50), dkMove, panel, true);
  for (Integer step = 1; step <= 5; ++step) drag->DragTo(TPoint(100 + 7 * step, 50 - 3 * step));
  drag->EndDrag();
  Headless::RunUntilIdle();
  std::vector<uint32_t> shown;
  for (Integer y = 0; y < 120; ++y)
    for (Integer x = 0; x < 220; ++x) shown.push_back(Pixel(TPoint(x, y)));
  Scene->InvalidateContent();
  Desktop->Repaint();
  Headless::RunUntilIdle();
  Integer differ = 0;
  for (Integer y = 0, i = 0; y < 120; ++y)
    for (Integer x = 0; x < 220; ++x, ++i) differ += Pixel(TPoint(x, y)) != shown[i];
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(panel->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(), TPoint(110, 7));
  const TRect now = Desktop->FormToDesktop(Scene, panel->GetBounds());
  EXPECT_EQ(Pixel(TPoint(now.Left + 45, now.Top + 5)), 0xFF3366AAu);
}

struct StructureTest : DesktopTest {
  TZCLTreeList* Tree = nullptr;
  void SetUp() override {
    DesktopTest::SetUp();
    Tree = ::Create<TZCLTreeList>(Host);
    Tree->SetParent(Host);
    Tree->SetBounds(500, 0, 100, 300);
    Tree->GetColumns()->Add(u"Name");
    Desktop->SetStructureBrowser(Tree);
  }
  TZCLTreeListNode* Node(TObject* Data) { return Tree->GetRootNode()->FindNode(Data, true); }
  std::vector<String> Captions() {
    std::vector<String> out;
    Tree->GetRootNode()->ForEach([&](TZCLTreeListNode* N) { out.push_back(N->GetValue(0)); }, true);
    return out;
  }
};

TEST_F(StructureTest, ImagesFollowTheClassesInTheirOrder) {
  struct {
    TZSELayoutCustomItem* Item;
    Integer Image;
  } cases[] = {{::Create<TZSELayoutItem>(), siLayoutItem},       {::Create<TZSELayoutTexture>(), siTexture},
               {::Create<TZSELayoutContainer>(), siContainer},   {::Create<TZSELayoutSplitView>(), siSplitView},
               {::Create<TZSELayoutScrollView>(), siScrollView}, {::Create<TZSELayoutTabbedGroup>(), siTabbedGroup},
               {::Create<TZSELayoutDockSite>(), siDockSite}};
  for (auto c : cases) {
    EXPECT_EQ(TZEPHSEDesignDesktopStructureBuilder::ImageOf(c.Item), c.Image);
    Free(c.Item);
  }
}

TEST_F(StructureTest, TheTreeShowsTheFormAndFollowsTheSelectableKinds) {
  MakeScene();
  auto* panel = ::Create<TZSEPanel>(nullptr);
  panel->SetName(u"Panel");
  panel->SetParent(Container);
  auto* inner = ::Create<TLimitedControl>(nullptr);
  inner->SetName(u"Inner");
  inner->SetParent(panel);
  Desktop->RebuildStructure();
  EXPECT_EQ(Captions(), (std::vector<String>{u"Main", u"Client", u"Button", u"Panel", u"Inner"}));
  EXPECT_EQ(Node(Scene)->GetImageIndex(), siForm);
  EXPECT_FALSE(Node(Scene)->GetCheckBoxEnabled());
  EXPECT_EQ(Node(Container)->GetImageIndex(), siContainer);
  EXPECT_EQ(Node(Control)->GetImageIndex(), siControl);
  EXPECT_EQ(Node(panel)->GetImageIndex(), siControlContainer);
  EXPECT_EQ(Node(inner)->GetParent(), Node(panel));

  Desktop->SetSelectableKinds(ZEPHSESelectControls);  // controls hang under their form
  EXPECT_EQ(Node(Control)->GetParent(), Node(Scene));
  EXPECT_EQ(Node(Container), nullptr);
  Desktop->SetSelectableKinds(ZEPHSESelectLayoutItems);
  EXPECT_EQ(Captions(), (std::vector<String>{u"Main", u"Client"}));
  Desktop->SetSelectableKinds(ZEPHSESelectLayoutItems | ZEPHSESelectControls);

  // Selecting on either side follows on the other; unchecking hides the element.
  Desktop->Select(Control);
  EXPECT_EQ(Tree->GetFocusedNode(), Node(Control));
  Tree->SetFocusedNode(Node(panel));
  EXPECT_EQ(Desktop->GetSelected(), panel);
  std::vector<TComponent*> changed;
  Desktop->OnVisibleChanged = TZEPHSEElementEvent(
      &changed, +[](std::vector<TComponent*>* L, TObject*, TComponent* E) { L->push_back(E); });
  Node(Control)->SetChecked(false);
  EXPECT_FALSE(Control->GetVisible());
  EXPECT_EQ(changed, std::vector<TComponent*>{Control});
  Desktop->ProcessKey(VK_SPACE, TShiftState{});  // toggles the selected panel
  EXPECT_FALSE(panel->GetVisible());
  EXPECT_FALSE(Node(panel)->GetChecked());
}

TEST_F(StructureTest, SearchingKeepsTheAncestorsOpen) {
  MakeScene();
  auto* panel = ::Create<TZSEPanel>(nullptr);
  panel->SetName(u"Panel");
  panel->SetParent(Container);
  auto* inner = ::Create<TLimitedControl>(nullptr);
  inner->SetName(u"DeepKnob");
  inner->SetParent(panel);
  auto* search = ::Create<TZCLSearchEdit>(Host);
  search->SetParent(Host);
  Desktop->SetStructureBrowserSearchBox(search);
  search->SetText(u"deepknob");
  Desktop->RebuildStructure();
  EXPECT_EQ(Captions(), (std::vector<String>{u"Main", u"Client", u"Panel", u"DeepKnob"}));
  EXPECT_TRUE(Node(Scene)->GetExpanded());
  EXPECT_TRUE(Node(Container)->GetExpanded());
  EXPECT_TRUE(Node(panel)->GetExpanded());
  search->SetText(u"");
  Desktop->RebuildStructure();
  EXPECT_EQ(Captions().size(), 5u);
}

TEST_F(StructureTest, SwitchingFormsRestoresOpenAndFocusedNodes) {
  MakeScene();
  TZSEScene* other = TCustomForm::CreateNew<TZSEScene>(nullptr);
  other->SetName(u"Other");
  Desktop->RebuildStructure();
  Tree->GetRootNode()->ExpandCollapseChildren(false, true);
  Node(Scene)->SetExpanded(true);
  Tree->SetFocusedNode(Node(Container));
  Desktop->SetActiveForm(other);
  EXPECT_EQ(Captions(), std::vector<String>{u"Other"});
  Desktop->SetActiveForm(Scene);
  EXPECT_TRUE(Node(Scene)->GetExpanded());
  EXPECT_FALSE(Node(Container)->GetExpanded());
  EXPECT_EQ(Tree->GetFocusedNode(), Node(Container));
  Desktop->SetActiveForm(nullptr);
  Free(other);
}

TEST_F(StructureTest, ModifiedArrowsFromTheTreeNudgeTheSelection) {
  MakeScene();
  Desktop->SetSnapElementsToGuidelines(false);
  Desktop->Select(Control);
  Tree->SetFocus();
  Headless::RunUntilIdle();
  ASSERT_TRUE(Tree->Focused());
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyPress(VK_RIGHT);
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().Left, 15);
  Headless::KeyPress(VK_RIGHT);  // plain arrows stay the tree's
  Headless::RunUntilIdle();
  EXPECT_EQ(Control->GetPlaceInfo()->GetMargins()->GetValue().Left, 15);
}

// One palette kind: a plain skin control, with a recorded initialization.
struct TTestKind : TZEPHSEComponentInfo {
  TClass GetControlClass() const override { return TLimitedControl::StaticClass(); }
  void Initialize(TZSEControl* Control) const override {
    ++Initialized;
    static_cast<TZSEControl*>(Control)->GetPlaceInfo()->GetSize()->SetValue(TSize(16, 8));
  }
  mutable Integer Initialized = 0;
};

struct PaletteTest : DesktopTest {
  TZEPHSEComponentBar* Bar = nullptr;
  TTestKind Kind;
  void SetUp() override {
    DesktopTest::SetUp();
    Desktop->SetBounds(0, 40, 500, 300);
    Bar = ::Create<TZEPHSEComponentBar>(Host);
    Bar->SetParent(Host);
    Bar->SetBounds(0, 0, 600, 40);
    Desktop->SetComponentBar(Bar);
  }
};

TEST_F(PaletteTest, ButtonsAreLaidOutInGroupsBetweenTheCursorAndMoreButtons) {
  Bar->Add(&Kind, 0);
  Bar->Add(&Kind, 0);
  TZEPHSEComponentBarItem* third = Bar->Add(&Kind, 1);
  EXPECT_EQ(Bar->GetCursorItem()->ButtonRect, TRect(6, 6, 34, 34));
  EXPECT_EQ(Bar->GetItem(0)->ButtonRect, TRect(42, 6, 70, 34));
  EXPECT_EQ(Bar->GetItem(1)->ButtonRect, TRect(74, 6, 102, 34));
  EXPECT_TRUE(Bar->GetItem(1)->SeparatorRect.IsEmpty());
  // A new group: 4, the separator, 4.
  EXPECT_EQ(third->SeparatorRect.Left, 110);
  EXPECT_EQ(third->ButtonRect.Left, 110 + third->SeparatorRect.Width() + 4);
  EXPECT_EQ(Bar->GetMoreItem()->ButtonRect, TRect(580, 6, 594, 34));
  EXPECT_EQ(Bar->GetItemsArea().Right, 572);
  EXPECT_EQ(Bar->ItemAt(TPoint(50, 20)), Bar->GetItem(0));

  // The more menu lists every kind, a separator before each later group.
  Bar->FillMoreMenu();
  TMenuItem* items = Bar->GetMoreMenu()->GetItems();
  ASSERT_EQ(items->GetCount(), 4);
  EXPECT_TRUE(items->GetItem(2)->IsLine());
  EXPECT_EQ(items->GetItem(3)->GetCaption(), u"TLimitedControl");
  items->GetItem(3)->Click();
  EXPECT_EQ(Bar->GetChosenItem(), third);
  // Clicking the cursor button clears the choice.
  Headless::Click(Bar->ClientToScreen(TPoint(20, 20)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Bar->GetChosenItem(), nullptr);
  Headless::Click(Bar->ClientToScreen(TPoint(50, 20)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Bar->GetChosenItem(), Bar->GetItem(0));
  Bar->SetChosenItem(Bar->GetMoreItem());
  EXPECT_EQ(Bar->GetChosenItem(), nullptr);
}

// On a bar a little too narrow the last button reaches past the items area: it shows cut off at
// the area's end, and a click on its visible part picks it.
TEST_F(PaletteTest, AButtonReachingPastTheItemsAreaShowsCutOffThere) {
  Bar->SetBounds(0, 0, 580, 40);
  for (int i = 0; i < 16; ++i) Bar->Add(&Kind, i < 15 ? 0 : 1);
  Headless::RunUntilIdle();
  TZEPHSEComponentBarItem* last = Bar->GetItem(15);
  const TRect area = Bar->GetItemsArea();
  ASSERT_LT(last->ButtonRect.Left + 6, area.Right);
  ASSERT_GT(last->ButtonRect.Right, area.Right);
  const TPoint inside(last->ButtonRect.Left + 2, last->ButtonRect.CenterPoint().Y);
  const TPoint past(area.Right + 2, inside.Y);
  const TPoint separator(last->SeparatorRect.CenterPoint());
  auto look = [&](TPoint P) {
    Bar->Repaint();
    return Pixel(Host->ScreenToClient(Bar->ClientToScreen(P)));
  };
  const uint32_t bareInside = look(inside), barePast = look(past);
  EXPECT_NE(look(separator), look(TPoint(last->SeparatorRect.Left - 2, separator.Y)))
      << "the separator before it is not drawn";
  Headless::Click(Bar->ClientToScreen(inside));
  Headless::RunUntilIdle();
  ASSERT_EQ(Bar->GetChosenItem(), last);
  EXPECT_NE(look(inside), bareInside) << "the chosen button does not show";
  EXPECT_EQ(look(past), barePast) << "the button is drawn past the items area";
  // A relayout keeps the choice of a button still partly shown.
  Bar->SetBounds(0, 0, 581, 40);
  EXPECT_EQ(Bar->GetChosenItem(), last);
}

TEST_F(PaletteTest, AButtonTheMouseLeftFadesToItsNormalLookUntilAPress) {
  const bool animations = UIAnimationsEnabled;
  UIAnimationsEnabled = true;
  TZEPHSEComponentBarItem* first = Bar->Add(&Kind, 0);
  TZEPHSEComponentBarItem* second = Bar->Add(&Kind, 0);
  Headless::RunUntilIdle();
  // Beside the glyph, inside the button.
  const TPoint face(first->ButtonRect.Left + 3, (first->ButtonRect.Top + first->ButtonRect.Bottom) / 2);
  auto look = [&] {
    Bar->Repaint();
    return Pixel(Host->ScreenToClient(Bar->ClientToScreen(face)));
  };
  auto over = [&](TZEPHSEComponentBarItem* Item) {
    Headless::MouseMove(Bar->ClientToScreen(Item->ButtonRect.CenterPoint()));
    Headless::RunUntilIdle();
  };
  const uint32_t normal = look();
  over(first);
  const uint32_t hot = look();
  ASSERT_NE(hot, normal);
  over(second);
  TZCLAnimation* animation = nullptr;
  EXPECT_TRUE(AnimationManager()->Find(Bar, animation, first));
  Headless::Advance(100);
  const uint32_t between = look();
  EXPECT_NE(between, hot);
  EXPECT_NE(between, normal);
  Headless::Advance(300);
  EXPECT_EQ(look(), normal);
  EXPECT_FALSE(AnimationManager()->Find(Bar, animation, first));

  // Back onto a button still fading (a later fade of another button would have ended it): a
  // press ends its fade.
  over(first);
  Headless::MouseMove(Bar->ClientToScreen(TPoint(300, 20)));  // no button there
  Headless::RunUntilIdle();
  over(first);
  EXPECT_EQ(look(), hot);
  EXPECT_TRUE(AnimationManager()->Find(Bar, animation, first));
  Headless::MouseDown(Bar->ClientToScreen(first->ButtonRect.CenterPoint()));
  Headless::RunUntilIdle();
  EXPECT_FALSE(AnimationManager()->Find(Bar, animation, first));
  Headless::MouseUp(Bar->ClientToScreen(first->ButtonRect.CenterPoint()));
  UIAnimationsEnabled = animations;
}

// The kind is made in the nearest control holder, from the selection up, that the click lies in;
// else, with a control selected whose panel the click misses, in the one under the click. With the
// form selected (it holds no controls itself) or off every holder nothing is made.
TEST_F(PaletteTest, ADropCreatesTheKindInTheControlHolderTheClickLiesIn) {
  MakeScene();
  TZSEManager* manager = SkinManager();
  // A panel at (100, 10), 80 x 40, in the container, holding a control at (4, 4).
  auto* panel = ::Create<TZSEPanel>(nullptr);
  panel->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(100, 10, 0, 0));
  panel->GetPlaceInfo()->GetSize()->SetValue(TSize(80, 40));
  panel->SetParent(Container);
  auto* inPanel = ::Create<TLimitedControl>(nullptr);
  inPanel->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  inPanel->GetPlaceInfo()->GetMargins()->SetValue(TRect(4, 4, 0, 0));
  inPanel->GetPlaceInfo()->GetSize()->SetValue(TSize(20, 10));
  inPanel->SetParent(panel);
  Headless::RunUntilIdle();
  Bar->Add(&Kind, 0);
  // The form lies at (8, 8) on the desktop.
  struct {
    TComponent* Selected;
    TPoint At;
    TZSECustomVisualItem* Parent;
    TRect Margins;
  } cases[] = {
      {Control, {100, 80}, Container, {92, 72, 0, 0}},
      {Control, {150, 60}, Container, {142, 52, 0, 0}},
      {inPanel, {130, 40}, panel, {22, 22, 0, 0}},
      {inPanel, {40, 90}, Container, {32, 82, 0, 0}},
  };
  std::vector<TZSEControl*> made;
  for (const auto& c : cases) {
    Desktop->Select(c.Selected);
    Bar->SetChosenItem(Bar->GetItem(0));
    EXPECT_TRUE(Desktop->DropComponent(c.At));
    EXPECT_EQ(Bar->GetChosenItem(), nullptr);
    auto* control = dynamic_cast<TZSEControl*>(Desktop->GetSelected());
    if (!control || control == c.Selected) {
      ADD_FAILURE() << "nothing made at " << c.At.X << "," << c.At.Y;
      continue;
    }
    made.push_back(control);
    EXPECT_EQ(control->GetParent(), c.Parent) << c.At.X << "," << c.At.Y;
    EXPECT_EQ(control->GetPlaceInfo()->GetMargins()->GetValue(), c.Margins) << c.At.X << "," << c.At.Y;
  }
  ASSERT_EQ(made.size(), std::size(cases));
  EXPECT_EQ(Kind.Initialized, Integer(std::size(cases)));
  EXPECT_EQ(made[0]->GetOwner(), manager);
  EXPECT_EQ(made[0]->GetPlaceInfo()->GetAnchors(), (TAnchors{akLeft, akTop}));
  EXPECT_NE(made[0]->GetName(), made[1]->GetName());
  EXPECT_FALSE(made[0]->GetName().empty());

  // The form selected, on it or beside it, and a control selected beside the form: nothing is made,
  // the choice is gone.
  for (const auto& [selected, at] : {std::pair<TComponent*, TPoint>{Scene, {100, 80}}, {Scene, {300, 250}},
                                     {Control, {300, 250}}}) {
    Desktop->Select(selected);
    Bar->SetChosenItem(Bar->GetItem(0));
    EXPECT_TRUE(Desktop->DropComponent(at));
    EXPECT_EQ(Bar->GetChosenItem(), nullptr);
    EXPECT_EQ(Desktop->GetSelected(), selected);
  }
  EXPECT_EQ(Kind.Initialized, Integer(std::size(cases)));
  EXPECT_FALSE(Desktop->DropComponent(TPoint(100, 80)));  // nothing chosen
  for (TZSEControl* c : made) Free(c);
  Free(inPanel);
  Free(panel);
}

TEST_F(DesktopTest, TheQuickAccessToolbarStacksItsButtonsBesideTheFrame) {
  MakeScene();
  auto* images = ::Create<TImageList>(Host);
  images->SetWidth(16);
  images->SetHeight(16);
  Desktop->SetQuickAccessToolbarImages(images);
  TZEPHSEDesignDesktopQuickAccessToolbarItems* items = Desktop->GetQuickAccessToolbarItems();
  std::vector<TAction*> actions;
  for (Integer i = 0; i < 6; ++i) {
    auto* item = items->Add<TZEPHSEDesignDesktopQuickAccessToolbarItem>();
    item->SetImageIndex(i);
    if (i == 3) continue;  // no action: no button, no space
    actions.push_back(::Create<TAction>(Host));
    item->SetAction(actions.back());
  }
  TZEPHSEDesignDesktopQuickAccessToolbar* toolbar = Desktop->GetQuickAccessToolbar();
  EXPECT_EQ(toolbar->ButtonSize(), 20);
  EXPECT_EQ(toolbar->GetButtonCount(), 5);
  EXPECT_EQ(TSize(toolbar->GetWidth(), toolbar->GetHeight()), TSize(20, 96));
  EXPECT_EQ(toolbar->GetButton(1)->GetBoundsRect(), TRect(0, 19, 20, 39));

  Desktop->Select(Control);
  Headless::RunUntilIdle();
  ASSERT_TRUE(toolbar->GetVisible());
  EXPECT_EQ(toolbar->GetLeft(), Desktop->GetSelectionFrame()->GetBoundsRect().Right + 1);
  EXPECT_EQ(toolbar->GetTop(), Desktop->GetSelectionFrame()->GetTop());
  toolbar->Repaint();
  const TPoint face = Desktop->ClientToScreen(TPoint(toolbar->GetLeft() + 2, toolbar->GetTop() + 2));
  const TPoint inHost = Host->ScreenToClient(face);
  EXPECT_EQ(Pixel(inHost), 0xFFEBEBEBu);
  EXPECT_EQ(Pixel(TPoint(inHost.X - 2, inHost.Y - 2)), 0xFF000000u);  // the frame
  Headless::MouseMove(face);
  Headless::RunUntilIdle();
  toolbar->GetButton(0)->Repaint();
  EXPECT_EQ(Pixel(inHost), 0xFFFFE6BBu);
  EXPECT_EQ(toolbar->GetButton(0)->GetViewInfo().FaceColor(), TColor(0xBBE6FF));
  EXPECT_EQ(toolbar->GetButton(1)->GetViewInfo().FaceColor(), TColor(0xEBEBEB));

  // Gone with the option, and with the frame.
  Desktop->SetAllowUseShortcuts(false);
  EXPECT_FALSE(toolbar->GetVisible());
  Desktop->SetAllowUseShortcuts(true);
  Desktop->Select(Scene);
  EXPECT_FALSE(toolbar->GetVisible());
  Free(actions[0]);  // a freed action leaves its item
  EXPECT_EQ(toolbar->GetButtonCount(), 4);
}

TEST_F(DesktopTest, TheWheelOverAFormScrollsTheDesktop) {
  MakeScene();
  Scene->SetBounds(8, 8, 900, 900);
  Desktop->Realign();
  Headless::RunUntilIdle();
  // The extent leaves room for the quick access toolbar right of the forms.
  EXPECT_EQ(Desktop->CalculateContentSize(), TSize(908 + Desktop->GetQuickAccessToolbar()->GetWidth() + 4, 908));
  Headless::Wheel(Screen(TPoint(50, 50)), -1);  // one notch down, over the form
  Headless::RunUntilIdle();
  const Integer down = Desktop->GetScrollPos().Y;
  EXPECT_GT(down, 0);
  EXPECT_EQ(Desktop->GetScrollPos().X, 0);
  Headless::KeyDown(VK_CONTROL);
  Headless::Wheel(Screen(TPoint(50, 50)), -1);  // Ctrl belongs to the zoom
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  EXPECT_EQ(Desktop->GetScrollPos().Y, down);
  Headless::KeyDown(VK_SHIFT);
  Headless::Wheel(Screen(TPoint(50, 50)), -1);
  Headless::KeyUp(VK_SHIFT);
  Headless::RunUntilIdle();
  EXPECT_GT(Desktop->GetScrollPos().X, 0);
}

TEST_F(DesktopTest, ADoubleClickOnAGuidelineRunsItsMenusDefaultItem) {
  MakeScene();
  auto* menu = ::Create<TPopupMenu>(Host);
  auto* move = ::Create<TMenuItem>(menu);
  move->SetCaption(u"Move...");
  move->SetDefault(true);
  TComponent* clicked = nullptr;
  struct TRecorder {
    TPopupMenu* Menu;
    TComponent** Out;
    void Click(TObject*) { *Out = Menu->GetPopupComponent(); }
  } recorder{menu, &clicked};
  move->OnClick = TNotifyEvent(&recorder, &TRecorder::Click);
  menu->GetItems()->Add(move);
  Desktop->SetPopupMenuForGuideline(menu);
  TZEPHSEDesignDesktopFormGuideline* g = Desktop->CurrentGuidelines()->Add(300, true);
  Headless::DoubleClick(Screen(TPoint(307, 250)));
  Headless::RunUntilIdle();
  EXPECT_EQ(clicked, g);
  EXPECT_EQ(Desktop->CurrentGuidelines()->GetCount(), 1);  // the press began no removing drag
}

TEST_F(DesktopTest, ARightClickOnTheDesktopPopsTheGuidelinesMenuOnALineElseTheElementMenu) {
  MakeScene();
  struct TPopups {
    Integer Count = 0;
    void Popup(TObject*) { ++Count; }
  } elementPopups, guidelinePopups;
  auto* elements = ::Create<TPopupMenu>(Host);
  auto* guidelines = ::Create<TPopupMenu>(Host);
  elements->OnPopup = TNotifyEvent(&elementPopups, &TPopups::Popup);
  guidelines->OnPopup = TNotifyEvent(&guidelinePopups, &TPopups::Popup);
  Desktop->SetPopupMenu(elements);
  Desktop->SetPopupMenuForGuideline(guidelines);
  TZEPHSEDesignDesktopFormGuideline* g = Desktop->CurrentGuidelines()->Add(300, true);
  Headless::Click(Screen(TPoint(307, 250)), TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_EQ(guidelinePopups.Count, 1);
  EXPECT_EQ(guidelines->GetPopupComponent(), g);
  EXPECT_EQ(elementPopups.Count, 0);
  // Beside the skin's forms, where a control dragged out of its form still has its frame.
  Headless::Click(Screen(TPoint(400, 250)), TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_EQ(elementPopups.Count, 1);
  EXPECT_EQ(elements->GetPopupPoint(), Screen(TPoint(400, 250)));
}

TEST_F(DesktopTest, HoldingAltHandsTheMouseToTheSkin) {
  MakeScene();
  Desktop->Select(Container);
  Desktop->SetFocus();
  Headless::RunUntilIdle();
  ASSERT_TRUE(Desktop->Focused());
  Headless::KeyDown(VK_MENU);
  Headless::RunUntilIdle();
  EXPECT_TRUE(Desktop->GetAltMode());
  EXPECT_FALSE(Desktop->GetSelectionFrame()->GetVisible());
  // The press reaches the form itself: the selection stays.
  Headless::Click(Screen(TPoint(25, 35)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Desktop->GetSelected(), Container);
  Headless::KeyUp(VK_MENU);
  Headless::RunUntilIdle();
  EXPECT_FALSE(Desktop->GetAltMode());
  EXPECT_TRUE(Desktop->GetSelectionFrame()->GetVisible());
  Headless::Advance(1000);
  Headless::Click(Screen(TPoint(25, 35)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Desktop->GetSelected(), Control);
}

// A focusable control of the desktop's window that counts the Alt key messages it gets.
class TAltCounter : public TCustomControl {
  ZCL_CLASS(TAltCounter, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  Integer AltKeys = 0;

 protected:
  void WndProc(TMessage& M) override {
    if ((M.Msg == WM_SYSKEYDOWN || M.Msg == WM_KEYDOWN) && M.WParam == VK_MENU) ++AltKeys;
    TCustomControl::WndProc(M);
  }
};

// Alt is the desktop's from every control of its window but an edit: the key goes no further
// (it never opens the menu bar there), and Alt mode follows it.
TEST_F(DesktopTest, AltBelongsToTheDesktopFromEveryNonEditControlOfItsWindow) {
  MakeScene();
  auto* panel = ::Create<TAltCounter>(Host);
  panel->SetParent(Host);
  panel->SetBounds(500, 0, 100, 200);
  panel->SetTabStop(true);
  auto* edit = ::Create<TZCLSearchEdit>(Host);
  edit->SetParent(Host);
  edit->SetBounds(500, 320, 100, 24);
  for (TWinControl* focus : std::initializer_list<TWinControl*>{panel, edit}) {
    const bool kept = focus == panel;
    SCOPED_TRACE(kept ? "panel" : "edit");
    focus->SetFocus();
    Headless::RunUntilIdle();
    Headless::KeyDown(VK_MENU);
    Headless::RunUntilIdle();
    EXPECT_EQ(Desktop->GetAltMode(), kept);
    Headless::KeyUp(VK_MENU);
    Headless::RunUntilIdle();
    EXPECT_FALSE(Desktop->GetAltMode());
    EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt stays held for the keys after it";
  }
  EXPECT_EQ(panel->AltKeys, 0);
}

// The wheel over a skin form scrolls the desktop where it can scroll; where it cannot, the
// form's own control gets the wheel.
TEST_F(DesktopTest, WheelOverAFormIsTheDesktopsOnlyWhenItScrolls) {
  MakeScene();
  auto wheel = [&] {
    TMessage m{};
    m.Msg = WM_MOUSEWHEEL;
    m.WParam = static_cast<WPARAM>(static_cast<uint16_t>(-WHEEL_DELTA)) << 16;
    const TPoint at = Screen(TPoint(50, 50));
    m.LParam = MAKELPARAM(at.X, at.Y);
    return Desktop->HookMessage(m, Scene);
  };
  EXPECT_FALSE(wheel()) << "the 200 x 100 form fits the desktop";
  Desktop->SetZoomFactor(500);
  Headless::RunUntilIdle();
  EXPECT_TRUE(wheel()) << "the form zoomed to 1000 x 500 scrolls";
  EXPECT_GT(Desktop->GetScrollPos().Y, 0);
}

// On the desktop a form shows at its initial size, zoomed: an edit of the size (the inspector's)
// resizes it at once, and the forms are laid out again.
TEST_F(DesktopTest, InitialSizeEditResizesTheFormAtOnce) {
  MakeScene();
  for (Integer zoom : {100, 150}) {
    SCOPED_TRACE(zoom);
    Desktop->SetZoomFactor(zoom);
    Headless::RunUntilIdle();
    Scene->GetInitialSize()->SetValue(TSize(480, 320));
    EXPECT_EQ(Scene->GetWidth(), MulDiv(480, zoom, 100));
    Scene->GetInitialSize()->SetWidth(400);
    EXPECT_EQ(Scene->GetWidth(), MulDiv(400, zoom, 100));
    EXPECT_EQ(Scene->GetHeight(), MulDiv(320, zoom, 100));
    EXPECT_EQ(Scene->GetBoundsRect().TopLeft(), TPoint(8, 8));
  }
}

// Records what the desktop puts on its tabs.
class TRecordingTabs : public TComponent, public IZEPHSEDesktopTabs {
  ZCL_CLASS(TRecordingTabs, TComponent)
  RTL_INTERFACES(TComponent, IZEPHSEDesktopTabs)
 public:
  using TComponent::TComponent;
  void BeginTabsUpdate() override {}
  void EndTabsUpdate() override {}
  void ClearTabs() override { Tabs.clear(); }
  void AddTab(const String& Caption, TObject* Data) override { Tabs.push_back({Caption, Data}); }
  Integer GetTabCount() override { return static_cast<Integer>(Tabs.size()); }
  TObject* GetTabData(Integer Index) override { return Tabs[static_cast<size_t>(Index)].second; }
  void SetActiveTab(Integer Index) override { Active = Index; }
  void SetTabChosenHandler(const TDelegate<void(TObject*)>& Handler) override { Chosen = Handler; }
  std::vector<std::pair<String, TObject*>> Tabs;
  Integer Active = -2;
  TDelegate<void(TObject*)> Chosen;
};

TEST_F(DesktopTest, TabsListTheFormsShownOnTheirOwn) {
  MakeScene();
  Scene->SetCaption(u"Player");
  SkinManager()->RegisterForm(Scene);
  TZSEScene* child = TCustomForm::CreateNew<TZSEScene>(nullptr);
  child->SetName(u"Child");
  child->SetCaption(u"Playlist");
  child->SetCreatedBySkinManager(true);
  child->SetMasterForm(Scene);
  SkinManager()->RegisterForm(child);
  auto* tabs = ::Create<TRecordingTabs>(Host);
  Desktop->SetDesktopTabs(tabs);
  ASSERT_EQ(tabs->Tabs.size(), 1u);
  EXPECT_EQ(tabs->Tabs[0].first, u"Player");
  EXPECT_EQ(tabs->Active, 0);
  // With separate tabs a free child gets its own, and choosing it shows it.
  Desktop->SetShowChildrenFormsInSeparateTabs(true);
  ASSERT_EQ(tabs->Tabs.size(), 2u);
  EXPECT_EQ(tabs->Tabs[1].second, child);
  tabs->Chosen(child);
  EXPECT_EQ(Desktop->GetActiveForm(), child);
  Desktop->UpdateDesktopTabs();
  EXPECT_EQ(tabs->Active, 1);
  Desktop->SetActiveForm(Scene);
  SkinManager()->UnregisterForm(child);
  SkinManager()->UnregisterForm(Scene);
  Free(child);
}

// A load makes and names elements and forms by the thousand; the tree and the tabs show them all
// once it ends.
TEST_F(StructureTest, WhatALoadMakesShowsInTheTreeAndTabsWhenItEnds) {
  MakeScene();
  Scene->SetCaption(u"Player");
  SkinManager()->RegisterForm(Scene);
  auto* tabs = ::Create<TRecordingTabs>(Host);
  Desktop->SetDesktopTabs(tabs);
  Desktop->BeginLoading();
  auto* panel = ::Create<TZSEPanel>(nullptr);
  panel->SetName(u"Panel");
  panel->SetParent(Container);
  TZSEScene* other = TCustomForm::CreateNew<TZSEScene>(nullptr);
  other->SetCaption(u"Playlist");
  SkinManager()->RegisterForm(other);
  other->SetName(u"Other");
  Scene->SetName(u"Player");
  Desktop->EndLoading();
  Desktop->SetActiveForm(Scene);
  EXPECT_EQ(Captions(), (std::vector<String>{u"Player", u"Client", u"Button", u"Panel"}));
  ASSERT_EQ(tabs->Tabs.size(), 2u);
  EXPECT_EQ(tabs->Tabs[0].second, Scene);
  EXPECT_EQ(tabs->Tabs[1].first, u"Playlist");
  EXPECT_EQ(tabs->Active, 0);
  SkinManager()->UnregisterForm(other);
  SkinManager()->UnregisterForm(Scene);
  Free(other);
}

TEST_F(DesktopTest, TheInspectorShowsTheSelectionAndKeepsItsSearchInTheViewState) {
  MakeScene();
  auto* inspector = MakeInspector();
  EXPECT_EQ(inspector->GetInspectedObject(), Control);
  inspector->GetSubClass()->SetSearchText(u"place");
  TZCLXMLDocument* doc = ::Create<TZCLXMLDocument>();
  TZCLXMLNode* root = doc->Add(u"editor");
  Desktop->SaveViewState(root);
  inspector->GetSubClass()->SetSearchText(u"");
  Desktop->LoadViewState(root);
  EXPECT_EQ(inspector->GetSubClass()->GetSearchText(), u"place");
  EXPECT_EQ(inspector->GetSearchEdit()->GetText(), u"place") << "the box shows the text that filters";
  Free(doc);
  Free(inspector);
  Desktop->Select(Scene);  // the freed inspector is no longer told
}

// The inspector shows names: a rename repaints it, and so does the end of a load that renamed, which
// repaints it once instead of for every element it names.
TEST_F(DesktopTest, TheInspectorRepaintsForRenamesAndOnceForALoad) {
  MakeScene();
  auto* inspector = MakeInspector();
  Headless::RunUntilIdle();
  const HWND shown = inspector->GetControl()->GetHandle();
  TRect update;
  ASSERT_FALSE(GetUpdateRect(shown, &update, 0));
  Control->SetName(u"Renamed");
  EXPECT_TRUE(GetUpdateRect(shown, &update, 0));
  Headless::RunUntilIdle();
  Desktop->BeginLoading();
  Control->SetName(u"RenamedInALoad");
  EXPECT_FALSE(GetUpdateRect(shown, &update, 0)) << "repainted before the load ends";
  Desktop->EndLoading();
  EXPECT_TRUE(GetUpdateRect(shown, &update, 0));
  Desktop->SetObjectInspector(nullptr);
  Free(inspector);
}

// Records what the desktop shows on a ruler.
class TRecordingRuler : public TCustomControl, public IZEPHSERuler {
  ZCL_CLASS(TRecordingRuler, TCustomControl)
  RTL_INTERFACES(TCustomControl, IZEPHSERuler)
 public:
  using TCustomControl::TCustomControl;
  void SetZoom(Integer Percent) override { Zoom = Percent; }
  void SetRange(Integer Start, Integer Length) override { Range = {Start, Length}; }
  void SetHighlight(Integer Start, Integer Length) override { Highlight = {Start, Length}; }
  void SetMousePosition(Integer Value) override { Mouse = Value; }
  Integer Zoom = 0, Mouse = -2;
  std::pair<Integer, Integer> Range, Highlight;
};

// A recording ruler on Host at R, linked to Desktop as its horizontal or vertical ruler.
TRecordingRuler* LinkRuler(TForm* Host, TZEPHSEDesignDesktop* Desktop, const TRect& R, bool Horizontal) {
  auto* ruler = ::Create<TRecordingRuler>(Host);
  ruler->SetParent(Host);
  ruler->SetBounds(R.Left, R.Top, R.Width(), R.Height());
  if (Horizontal)
    Desktop->SetRulerHorz(ruler);
  else
    Desktop->SetRulerVert(ruler);
  return ruler;
}

TEST_F(DesktopTest, RulersMeasureFromTheSelectionsParentAndPullOutGuidelines) {
  Desktop->SetBounds(20, 20, 480, 280);
  TRecordingRuler* horz = LinkRuler(Host, Desktop, TRect(20, 0, 500, 20), true);
  TRecordingRuler* vert = LinkRuler(Host, Desktop, TRect(0, 20, 20, 300), false);
  MakeScene();
  Desktop->SetZoomFactor(200);
  Desktop->Select(Control);
  // The control's parent is the client container at the form's origin (8, 8).
  EXPECT_EQ(horz->Zoom, 200);
  EXPECT_EQ(Desktop->GetReferenceOrigin(), TPoint(8, 8));
  EXPECT_EQ(horz->Range, std::make_pair(8, 472));
  EXPECT_EQ(vert->Range, std::make_pair(8, 272));
  // The 40 x 20 control at (10, 20), in skin pixels whatever the zoom.
  EXPECT_EQ(horz->Highlight, std::make_pair(10, 40));
  EXPECT_EQ(vert->Highlight, std::make_pair(20, 20));
  Headless::MouseMove(Desktop->ClientToScreen(TPoint(48, 28)));
  Headless::RunUntilIdle();
  EXPECT_EQ(horz->Mouse, 20);
  EXPECT_EQ(vert->Mouse, 10);
  // Leaving the desktop (from its form) takes the mark off the rulers.
  Headless::MouseMove(Host->ClientToScreen(TPoint(540, 200)));
  Headless::RunUntilIdle();
  EXPECT_EQ(horz->Mouse, -1);
  EXPECT_EQ(vert->Mouse, -1);

  // A press on the horizontal ruler pulls out a horizontal guideline under the mouse.
  Headless::MouseDown(horz->ClientToScreen(TPoint(100, 10)));
  Headless::MouseMove(Desktop->ClientToScreen(TPoint(100, 60)));
  Headless::MouseUp(Desktop->ClientToScreen(TPoint(100, 60)));
  Headless::RunUntilIdle();
  ASSERT_EQ(Desktop->CurrentGuidelines()->GetCount(), 1);
  TZEPHSEDesignDesktopFormGuideline* g = Desktop->CurrentGuidelines()->GetItem(0);
  EXPECT_FALSE(g->GetVertical());
  EXPECT_EQ(g->ScreenCoordinate(), 60);
  Desktop->SetRulerHorz(nullptr);
  Desktop->SetRulerVert(nullptr);
}

// Moving, sizing, nudging and snapping store the same place at every zoom, and the rulers show
// the same numbers: the mouse moves in desktop pixels, converted once, and the control's place is
// read from its place info, not back from its zoomed bounds edge by edge. An odd place, which
// 150 % does not scale to whole pixels.
TEST_F(DesktopTest, DragsAndNudgesStoreTheSamePlaceAtEveryZoom) {
  TRecordingRuler* horz = LinkRuler(Host, Desktop, TRect(500, 0, 600, 20), true);
  TRecordingRuler* vert = LinkRuler(Host, Desktop, TRect(500, 20, 520, 120), false);
  MakeScene();
  Desktop->Select(Control);
  // Positions count from the container at the form's origin.
  Desktop->CurrentGuidelines()->Add(0, true)->SetPosition(50);
  TZEPHSEDesignDesktopDragHelper* drag = Desktop->GetDragHelper();
  // A drag by (DX, DY) skin pixels: the desktop pixels the mouse moves at the zoom.
  auto mouse = [&](Byte Kind, Integer DX, Integer DY) {
    const Integer dpi = Desktop->GetZoomDPI();
    drag->BeginControlDrag(TPoint(100, 100), Kind, Control, true);
    drag->DragTo(TPoint(100 + ScaleByDPI(DX, dpi), 100 + ScaleByDPI(DY, dpi)));
    drag->EndDrag();
  };
  struct {
    const char* What;
    bool Snap;
    std::function<void()> Run;
    const char* At100;  // margins, size
  } steps[] = {
      {"nudge", false,
       [&] {
         Desktop->ProcessKey(VK_RIGHT, TShiftState{ssCtrl});
         Desktop->ProcessKey(VK_RIGHT, TShiftState{});
         Desktop->ProcessKey(VK_DOWN, TShiftState{});
       },
       "17,22,150,57 33x21"},
      {"size by keys", false,
       [&] {
         Desktop->ProcessKey(VK_RIGHT, TShiftState{ssShift});
         Desktop->ProcessKey(VK_DOWN, TShiftState{ssShift});
       },
       "11,21,155,57 34x22"},
      {"move by mouse", false, [&] { mouse(dkMove, 7, 3); }, "18,24,149,55 33x21"},
      {"size the left edge by mouse", false, [&] { mouse(dkLeft, -5, 0); }, "6,21,156,58 38x21"},
      {"snap the right edge", true, [&] { mouse(dkMove, 1, 0); }, "17,21,150,58 33x21"},
  };
  auto stored = [&] {
    TZSEPlaceInfo* info = Control->GetPlaceInfo();
    const TRect m = info->GetMargins()->GetValue();
    const TSize size = info->GetSize()->GetValue();
    return Format(u"%d,%d,%d,%d %dx%d", {m.Left, m.Top, m.Right, m.Bottom, size.cx, size.cy});
  };
  std::vector<String> at100;
  for (Integer zoom : {100, 150, 200}) {
    Desktop->SetZoomFactor(zoom);
    for (size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE(std::string(steps[i].What) + " at " + std::to_string(zoom) + " %");
      Control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      Control->GetPlaceInfo()->GetMargins()->SetValue(TRect(11, 21, 0, 0));
      Control->GetPlaceInfo()->GetSize()->SetValue(TSize(33, 21));
      Desktop->SetSnapElementsToGuidelines(steps[i].Snap);
      steps[i].Run();
      Headless::RunUntilIdle();
      if (zoom == 100) {
        at100.push_back(stored());
        EXPECT_EQ(at100.back(), UTF8ToString(steps[i].At100));
      } else {
        EXPECT_EQ(stored(), at100[i]);
      }
      // The rulers mark the control where its place info puts it, in skin pixels.
      Desktop->UpdateSelection();
      const TRect m = Control->GetPlaceInfo()->GetMargins()->GetValue();
      const TSize size = Control->GetPlaceInfo()->GetSize()->GetValue();
      EXPECT_EQ(horz->Highlight, std::make_pair(m.Left, size.cx));
      EXPECT_EQ(vert->Highlight, std::make_pair(m.Top, size.cy));
    }
  }
  Desktop->SetRulerHorz(nullptr);
  Desktop->SetRulerVert(nullptr);
}

TEST_F(DesktopTest, ChildFormsDockIntoTheirSitesOnRequest) {
  MakeScene();
  SkinManager()->RegisterForm(Scene);
  auto* site = ::Create<TZSELayoutDockSite>();
  site->SetName(u"Site");
  site->SetParent(Scene->GetLayout());
  TZSEScene* child = TCustomForm::CreateNew<TZSEScene>(nullptr);
  child->SetName(u"Child");
  child->SetCreatedBySkinManager(true);
  child->SetMasterForm(Scene);
  SkinManager()->RegisterForm(child);
  site->GetAllowedForms()->Add(child);
  site->GetAllowedForms()->SetDefault(child);
  std::function<bool(TZSEBaseForm*)> saved = TZSELayoutDockSite::IsSkinManagerForm;
  TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return true; };
  Integer fired = 0;
  Desktop->OnDockChildrenForms = TNotifyEvent(
      &fired, +[](Integer* N, TObject*) { ++*N; });
  Desktop->Select(Control);
  Desktop->SetDockChildren(true);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(child->GetDocked());
  EXPECT_EQ(site->GetDockedForm(), child);
  Desktop->SetDockChildren(false);
  EXPECT_FALSE(child->GetDocked());
  EXPECT_EQ(site->GetDockedForm(), nullptr);
  // Docked by a load before it showed, the form sits in a site with no area yet: undocked, it
  // keeps its own size.
  child->SetFormVisible(false);
  child->SetBounds(0, 0, 140, 100);
  site->Dock(child);
  ASSERT_TRUE(site->GetBounds().IsEmpty());
  Desktop->Rebuild();
  EXPECT_FALSE(child->GetDocked());
  EXPECT_EQ(child->GetBoundsRect().Size(), TSize(140, 100));
  TZSELayoutDockSite::IsSkinManagerForm = saved;
  SkinManager()->UnregisterForm(child);
  SkinManager()->UnregisterForm(Scene);
  Free(child);
}

TEST_F(DesktopTest, ChildFormsArePlacedByTheirPinsAndTheirDockSites) {
  MakeScene();  // 200 x 100
  SkinManager()->RegisterForm(Scene);
  std::vector<TZSEScene*> children;
  auto child = [&](StringView Name, Integer Width, Integer Height) {
    TZSEScene* form = TCustomForm::CreateNew<TZSEScene>(nullptr);
    form->SetName(String(Name));
    form->SetCreatedBySkinManager(true);
    form->SetBounds(0, 0, Width, Height);
    form->SetMasterForm(Scene);
    SkinManager()->RegisterForm(form);
    children.push_back(form);
    return form;
  };
  TZSEScene* left = child(u"Left", 50, 100);
  left->GetMasterFormPin()->SetSide(0);
  left->GetMasterFormPin()->SetMargins(TRect(10, 0, 0, 0));
  left->GetMasterFormPin()->SetPinned(true);
  TZSEScene* top = child(u"Top", 200, 30);
  top->GetMasterFormPin()->SetSide(1);
  top->GetMasterFormPin()->SetPinned(true);
  TZSEScene* docking = child(u"Docking", 120, 40);
  TZSEScene* loose = child(u"Loose", 60, 60);
  auto* site = ::Create<TZSELayoutDockSite>();
  site->SetName(u"Site");
  site->SetParent(Scene->GetLayout());
  site->GetAllowedForms()->Add(docking);
  site->GetAllowedForms()->SetDefault(docking);
  std::function<bool(TZSEBaseForm*)> saved = TZSELayoutDockSite::IsSkinManagerForm;
  TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return true; };
  Desktop->SetActiveForm(nullptr);
  Desktop->SetActiveForm(Scene);
  // The left pin needs 50 - 10 pixels, the top pin 30; the docking child adds its height below.
  EXPECT_EQ(Scene->GetBoundsRect(), TRect(48, 38, 248, 138));
  EXPECT_EQ(left->GetBoundsRect(), TRect(8, 38, 58, 138));
  EXPECT_EQ(top->GetBoundsRect(), TRect(48, 8, 248, 38));
  EXPECT_EQ(docking->GetBoundsRect(), TRect(48, 138, 168, 178));
  // The content spans 240 x 170 from (8, 8): the loose child stands 10 pixels right of it.
  EXPECT_EQ(loose->GetBoundsRect(), TRect(258, 8, 318, 68));
  // The pin's side edited (the inspector's Placement) moves the child at once, and its master
  // back to the left.
  left->GetMasterFormPin()->SetSide(2);
  EXPECT_EQ(Scene->GetBoundsRect(), TRect(8, 38, 208, 138));
  EXPECT_EQ(left->GetBoundsRect(), TRect(208, 38, 258, 138));
  TZSELayoutDockSite::IsSkinManagerForm = saved;
  for (TZSEScene* form : children) {
    SkinManager()->UnregisterForm(form);
    Free(form);
  }
  SkinManager()->UnregisterForm(Scene);
}

}  // namespace

// Hands the loaded skin to the desktop as the editor's main window does.
class TDesktopProjectOwner : public TInterfacedObject, public IZEPHSEProjectOwner {
  ZCL_CLASS(TDesktopProjectOwner, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEProjectOwner)
 public:
  explicit TDesktopProjectOwner(TZEPHSEDesignDesktop* ADesktop) : Desktop(ADesktop) {}
  void ProjectSaving(TZSESkinResources*, bool) override {}
  void ProjectLoading() override { Desktop->BeginLoading(); }
  void ProjectLoaded(TZSESkinResources*) override {
    if (TZSEBaseForm* main = SkinManager()->GetMainForm()) ParentAfterLoad = main->GetParent();
    Desktop->EndLoading();
    if (!Desktop->GetActiveForm()) Desktop->SetActiveForm(SkinManager()->GetMainForm());
  }
  void ProjectFileNameChanged() override {}
  TZEPHSEDesignDesktop* Desktop;
  TWinControl* ParentAfterLoad = nullptr;
};

TEST_F(DesktopTest, ATemplatesMainFormShowsAtItsStoredSize) {
  Host->SetBounds(0, 0, 800, 600);
  Desktop->SetBounds(0, 0, 700, 500);
  IPtr<TDesktopProjectOwner> owner(::Create<TDesktopProjectOwner>(Desktop));
  auto* projects = ::Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  // The player's providers and actions that the templates bind to come with the preview, which
  // this program does not make: the validator's box about them is taken, not shown (the templates'
  // validation is checked where the preview runs).
  std::vector<String> messages;
  const auto previousReport = ZEPHSEShowErrorDialog;
  ZEPHSEShowErrorDialog = [&](const String& Text) { messages.push_back(Text); };
  struct TRestore {
    decltype(ZEPHSEShowErrorDialog) Report;
    ~TRestore() { ZEPHSEShowErrorDialog = Report; }
  } restore{previousReport};
  for (Integer index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    projects->NewFromTemplate(index);
    Headless::RunUntilIdle();
    auto* main = dynamic_cast<TZSEForm*>(SkinManager()->GetMainForm());
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(Desktop->GetActiveForm(), main);
    // Created by the engine while loading, the form lives on the desktop from the start, never
    // as a window of its own.
    EXPECT_EQ(owner->ParentAfterLoad, Desktop);
    EXPECT_EQ(main->GetName(), u"ZEPHMainForm");
    EXPECT_EQ(SkinManager()->GetManifest()->GetCompatibilityMode(), cmvLatest);  // a new skin warns of no older mode
    const TSize stored = main->GetInitialSize()->GetValue();
    EXPECT_GT(stored.cx, 0);
    EXPECT_GT(stored.cy, 0);
    EXPECT_EQ(main->GetBoundsRect(), TRect(8, 8, 8 + stored.cx, 8 + stored.cy));
    Desktop->Repaint();
    // The form, not the desktop around it, from corner to corner (inside the rounded corners a
    // skin may cut out); never a black hole.
    const Integer inset = std::min<Integer>(20, std::min(stored.cx, stored.cy) / 4);
    for (const TPoint p : {TPoint(8 + inset, 8 + inset), TPoint(7 + stored.cx - inset, 7 + stored.cy - inset),
                           TPoint(8 + stored.cx / 2, 8 + stored.cy / 2)}) {
      EXPECT_NE(Pixel(p), Pixel(TPoint(4, 4))) << p.X << "," << p.Y;
      EXPECT_NE(Pixel(p), TColor(0)) << p.X << "," << p.Y;
    }
  }
  projects->Close();
  Free(projects);
  Headless::RunUntilIdle();
}

namespace {

// Every placement a load decides, one line each: the desktop's bars and scroll position, its
// windows (in their order) and every element of every form.
void DescribeItem(TZSECustomVisualItem* Item, const String& Indent, std::vector<String>& Lines) {
  const TRect r = Item->GetBounds();
  Lines.push_back(Format(u"%s%s %s %d,%d,%d,%d %d", {Indent, Item->ClassName(), Item->GetName(), r.Left, r.Top, r.Right,
                                                     r.Bottom, Integer(Item->GetVisible())}));
  IPtr<IZSEControlContainer> container;
  if (Supports(static_cast<TObject*>(Item), container))
    for (TZSECustomVisualItem* control : container->GetControls()) DescribeItem(control, Indent + u"  ", Lines);
  if (auto* layoutItem = dynamic_cast<TZSELayoutCustomItem*>(Item))
    for (Integer i = 0; i < layoutItem->GetCount(); ++i) DescribeItem(layoutItem->GetItem(i), Indent + u"  ", Lines);
}

void DescribeControl(TControl* Control, const String& Indent, std::vector<String>& Lines) {
  const TRect r = Control->GetBoundsRect();
  Lines.push_back(Format(u"%s%s %s %d,%d,%d,%d %d", {Indent, Control->ClassName(), Control->GetName(), r.Left, r.Top,
                                                     r.Right, r.Bottom, Integer(Control->GetVisible())}));
  if (auto* bar = dynamic_cast<TZCLInnerScrollBar*>(Control))
    Lines.push_back(Format(u"%s  range %d..%d page %d at %d",
                           {Indent, bar->GetMin(), bar->GetMax(), bar->GetPage(), bar->GetPosition()}));
  if (auto* parent = dynamic_cast<TWinControl*>(Control))
    for (Integer i = 0; i < parent->GetControlCount(); ++i)
      DescribeControl(parent->GetControl(i), Indent + u"  ", Lines);
}

std::vector<String> DescribeDesktop(TZEPHSEDesignDesktop* Desktop) {
  std::vector<String> lines;
  const TPoint scroll = Desktop->GetScrollPos();
  lines.push_back(Format(u"scrolled %d,%d", {scroll.X, scroll.Y}));
  DescribeControl(Desktop, String(), lines);
  for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i)
    if (auto* form = dynamic_cast<TZSEForm*>(SkinManager()->GetForm(i)))
      DescribeItem(form->GetLayout(), form->GetName() + u": ", lines);
  return lines;
}

}  // namespace

// The desktop aligns once, as a load ends, not for each form the load places on it: the
// forms, their elements, the bars and the scroll position end where aligning at every step put
// them (the desktop's part as recorded from it), whatever the desktop showed before.
TEST_F(DesktopTest, AnOpenedProjectIsPlacedAsAligningAtEveryStepPlacedIt) {
  Host->SetBounds(0, 0, 800, 600);
  Desktop->SetBounds(0, 0, 700, 500);
  IPtr<TDesktopProjectOwner> owner(::Create<TDesktopProjectOwner>(Desktop));
  auto* projects = ::Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  const auto previousReport = ZEPHSEShowErrorDialog;
  ZEPHSEShowErrorDialog = [](const String&) {};  // the template's bindings to the preview (see above)
  struct TRestore {
    decltype(ZEPHSEShowErrorDialog) Report;
    ~TRestore() { ZEPHSEShowErrorDialog = Report; }
  } restore{previousReport};
  // Forms pinned to the main form's sides, loose ones beside it and hidden ones, larger together
  // than the desktop; their elements aligned and anchored every way.
  projects->NewFromTemplate(0);
  TZSEManager* manager = SkinManager();
  TZSEBaseForm* main = manager->GetMainForm();
  for (Integer f = 0; f < 12; ++f) {
    TZSEScene* scene = manager->CreateForm(u"Form" + IntToStr(f));
    scene->GetInitialSize()->SetValue(TSize(300 + 70 * f, 200 + 40 * f));
    if (f % 3 != 0) {
      scene->SetMasterForm(main);
      scene->GetMasterFormPin()->SetSide(f % 4);
      scene->GetMasterFormPin()->SetMargins(TRect(f, 2 * f, 3, 4));
      scene->GetMasterFormPin()->SetPinned(f % 3 == 1);
    }
    auto* client = ::Create<TZSELayoutContainer>();
    client->SetName(u"Client" + IntToStr(f));
    client->SetAlignment(TZSELayoutAlignment(f % 5));
    client->SetParent(scene->GetLayout());
    static const TAnchors anchors[] = {{akLeft, akTop},   {akRight, akBottom}, {akLeft, akTop, akRight, akBottom},
                                       {akLeft, akRight}, {akTop, akBottom},   {}};
    for (Integer i = 0; i < 6; ++i) {
      TZSEControl* control = i % 2 ? static_cast<TZSEControl*>(::Create<TZSEButton>(nullptr))
                                   : static_cast<TZSEControl*>(::Create<TZSEPanel>(nullptr));
      control->SetName((i % 2 ? u"Button" : u"Panel") + IntToStr(f) + u"x" + IntToStr(i));
      control->GetPlaceInfo()->SetAnchors(anchors[(i + f) % 6]);
      control->GetPlaceInfo()->GetMargins()->SetValue(TRect(10 + 30 * i, 8 + 20 * i, 6, 4));
      control->GetPlaceInfo()->GetSize()->SetValue(TSize(40 + i, 30 + f));
      control->SetParent(client);
    }
  }
  const String fileName = UTF8ToString(testing::TempDir()) + u"/many-forms.zcs5proj";
  ASSERT_TRUE(projects->SaveToFile(fileName));
  auto open = [&] {
    projects->OpenFile(fileName);
    Headless::RunUntilIdle();
    return DescribeDesktop(Desktop);
  };

  const std::vector<String> first = open();
  const std::vector<String> recorded = {u"scrolled 0,0",
                                        u"TZEPHSEDesignDesktop  0,0,700,500 1",
                                        u"  TZEPHSEDesignDesktopSelection  0,0,0,0 0",
                                        u"  TZEPHSEDesignDesktopQuickAccessToolbar  0,0,14,0 0",
                                        u"  TZSEScene ZEPHMainForm 584,246,984,396 1",
                                        u"  TZSEScene PlaylistFrame 760,410,1160,670 0",
                                        u"  TZSEScene QFI 810,492,1110,588 0",
                                        u"  TZSEScene TrayControl 828,518,1092,562 0",
                                        u"  TZSEScene DropWheel 899,479,1021,601 0",
                                        u"  TZSEScene Form0 810,440,1110,640 0",
                                        u"  TZSEScene Form1 584,8,954,248 1",
                                        u"  TZSEScene Form2 1991,8,2431,288 1",
                                        u"  TZSEScene Form3 705,380,1215,700 0",
                                        u"  TZSEScene Form4 8,246,588,606 1",
                                        u"  TZSEScene Form5 1991,288,2641,688 1",
                                        u"  TZSEScene Form6 600,320,1320,760 0",
                                        u"  TZSEScene Form7 584,392,1374,872 1",
                                        u"  TZSEScene Form8 1991,688,2851,1208 1",
                                        u"  TZSEScene Form9 495,260,1425,820 0",
                                        u"  TZSEScene Form10 981,246,1981,846 1",
                                        u"  TZSEScene Form11 1991,1208,3061,1848 1",
                                        u"  TZCLInnerScrollBar  0,485,685,500 1",
                                        u"    range 0..3079 page 685 at 0",
                                        u"  TZCLInnerScrollBar  685,0,700,485 1",
                                        u"    range 0..1848 page 485 at 0",
                                        u"  TZCLSizeGrip  685,485,700,500 1"};
  ASSERT_GT(first.size(), recorded.size());
  EXPECT_EQ(std::vector<String>(first.begin(), first.begin() + Integer(recorded.size())), recorded);

  // Each open over the last one, as far down and right as the desktop scrolls, matches an open
  // over an unscrolled desktop at the same zoom.
  for (const Integer zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    Desktop->SetZoomFactor(zoom);
    const std::vector<String> unscrolled = open();
    if (zoom == 100) EXPECT_EQ(unscrolled, first);
    Desktop->ScrollBy(-5000, -5000);
    ASSERT_GT(Desktop->GetScrollPos().X, 0);
    ASSERT_GT(Desktop->GetScrollPos().Y, 0);
    EXPECT_EQ(open(), unscrolled);
  }
  projects->Close();
  Free(projects);
  Headless::RunUntilIdle();
}
