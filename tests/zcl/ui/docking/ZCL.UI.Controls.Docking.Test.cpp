#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DockingTestSupport.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"

namespace {

using namespace docktest;

TEST(DockGroup, LinearLayoutSharesTheExtentByCustomSizes) {
  struct Case {
    TZCLDockGroupLayout Layout;
    Integer Width, Height;
    std::vector<std::tuple<TAlign, Integer>> Children;  // alignment, custom size along the axis
    std::vector<Integer> Sizes;
  } cases[] = {
      {Horizontal, 600, 300, {{alLeft, 200}, {alRight, 150}, {alClient, 100}}, {200, 150, 250}},
      {Horizontal, 400, 300, {{alLeft, 200}, {alRight, 150}, {alClient, 100}}, {160, 120, 120}},
      {Vertical, 300, 600, {{alClient, 200}}, {597}},
  };
  for (const Case& c : cases) {
    TDockFixture f(c.Width, c.Height);
    f.Site->SetLayout(c.Layout);
    for (size_t i = 0; i < c.Children.size(); ++i) {
      const auto [align, size] = c.Children[i];
      f.Place(Integer(i), f.Site, align, size, size);
    }
    f.Show();
    for (size_t i = 0; i < c.Sizes.size(); ++i) {
      const Integer size = c.Layout == Horizontal ? f.Panels[i]->GetWidth() : f.Panels[i]->GetHeight();
      EXPECT_EQ(size, c.Sizes[i]) << c.Width << " " << i;
    }
    if (c.Layout == Horizontal) {
      // Neighbours across the edges: left | fill | right.
      EXPECT_EQ(f.Panels[0]->GetNeighbour(2), f.Panels[2]);
      EXPECT_EQ(f.Panels[2]->GetNeighbour(2), f.Panels[1]);
      EXPECT_EQ(f.Panels[1]->GetNeighbour(0), f.Panels[2]);
      EXPECT_EQ(f.Panels[0]->GetNeighbour(0), nullptr);
      // The children are normalised: leading, fill, trailing.
      EXPECT_EQ(f.Site->GetControl(1), f.Panels[2]);
    } else {
      EXPECT_EQ(f.Site->GetContentRect().Height(), 3);
    }
  }
}

TEST(DockGroup, HostingTheWrongControlIsRefused) {
  TDockFixture f;
  auto* stranger = Create<TZCLCustomControl>(f.Form.get());
  auto* group = Create<TZCLDockGroup>(f.Form.get());
  struct Case {
    std::function<void()> Act;
    const char16_t* Message;
  } cases[] = {
      {[&] { f.Panels[0]->SetParent(f.Form.get()); }, u"DockPanel can be hosted on DockGroup only"},
      {[&] { stranger->SetParent(f.Site); }, u"Only DockPanel and DockGroup are allowed here"},
      {[&] { group->SetParent(f.Panels[1]); }, u"DockControls are not allowed here"},
  };
  f.Site->InsertDockControl(f.Panels[1], -1, alClient);
  for (const Case& c : cases) {
    try {
      c.Act();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidInsert& e) {
      EXPECT_EQ(e.GetMessage(), c.Message);
    }
  }
}

TEST(DockGroup, TabbedGroupShowsTabsOnlyForTwoVisibleChildrenAndSkipsHiddenOnes) {
  TDockFixture f;
  TZCLDockGroup* tabs = f.NewGroup(f.Site, Tabbed, alClient);
  for (Integer i = 0; i < 3; ++i) f.Place(i, tabs, alClient);
  f.Show();
  EXPECT_EQ(tabs->GetActiveControlIndex(), 0);
  EXPECT_EQ(tabs->GetTabs().size(), 3u);
  EXPECT_FALSE(tabs->GetTabAreaRect().IsEmpty());
  EXPECT_LT(f.Panels[1]->GetTop(), -30000);  // parked off screen
  // Hidden children: the next visible one, else the previous one, else none.
  f.Panels[1]->Hide();
  tabs->SetActiveControlIndex(1);
  EXPECT_EQ(tabs->GetActiveControlIndex(), 2);
  f.Panels[2]->Hide();
  tabs->SetActiveControlIndex(2);
  EXPECT_EQ(tabs->GetActiveControlIndex(), 0);
  Headless::RunUntilIdle();
  EXPECT_TRUE(tabs->GetTabAreaRect().IsEmpty());  // one visible child fills the group
  EXPECT_EQ(f.Panels[0]->GetBoundsRect(), tabs->GetLayoutRect());
  f.Panels[0]->Hide();
  tabs->SetActiveControlIndex(0);
  EXPECT_EQ(tabs->GetActiveControlIndex(), -1);
  // Clicking a tab activates its panel.
  f.Panels[1]->Show();
  f.Panels[2]->Show();
  Headless::RunUntilIdle();
  const TRect tab = tabs->GetTabs().at(1).Bounds;
  Headless::Click(tabs->ClientToScreen(tab.CenterPoint()));
  Headless::RunUntilIdle();
  EXPECT_EQ(tabs->GetActiveControl(), tabs->GetTabs().at(1).Control);
}

TEST(DockGroup, EdgeDragStopsAtTheMinimumSizeAndWaitsForTheMouse) {
  TDockFixture f;
  f.Place(0, f.Site, alLeft, 300);
  f.Place(1, f.Site, alClient);
  f.Show();
  TZCLDockPanel* left = f.Panels[0];
  const Integer minimum = left->GetMinSize();
  // The edge between the two: the right margin of the left panel.
  const TPoint edge = left->ClientToScreen(TPoint(left->GetWidth() - 1, 200));
  Headless::MouseMove(edge);
  Headless::MouseDown(edge);
  Headless::RunUntilIdle();
  EXPECT_EQ(left->GetDragMode(), TZCLDockDragMode::Resize);
  Headless::MouseMove(TPoint(edge.X - 50, edge.Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(left->GetWidth(), 250);
  EXPECT_EQ(left->GetCustomWidth(), 250);
  Headless::MouseMove(TPoint(edge.X - 400, edge.Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(left->GetWidth(), minimum);
  // Coming back: the edge follows only once the mouse passes it again.
  Headless::MouseMove(TPoint(edge.X - 300 + minimum - 10 + 5, edge.Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(left->GetWidth(), minimum);
  Headless::MouseUp(TPoint(edge.X - 300, edge.Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(left->GetDragMode(), TZCLDockDragMode::None);
  // Setting CustomWidth outside a group changes nothing.
  f.Panels[2]->SetCustomWidth(321);
  EXPECT_EQ(f.Panels[2]->GetCustomWidth(), 100);
}

TEST(DockEngine, CentreZoneOfAPanelMakesATabbedGroupWithTheDroppedOneActive) {
  TDockFixture f;
  f.Place(0, f.Site, alLeft, 250);
  f.Place(1, f.Site, alClient);
  f.Place(2, f.Site, alRight, 200);
  f.Show();
  TZCLDockPanel* dragged = f.Panels[2];
  TZCLDockPanel* target = f.Panels[1];
  const TPoint start = f.CaptionPoint(dragged);
  Headless::MouseMove(start);
  Headless::MouseDown(start);
  Headless::RunUntilIdle();
  Headless::MouseMove(TPoint(start.X - 12, start.Y + 12));
  Headless::RunUntilIdle();
  ASSERT_NE(dragged->GetEngine(), nullptr);
  // Over the dragged panel itself only the site's edge zones are shown.
  EXPECT_EQ(dragged->GetEngine()->GetZones().size(), 4u);  // the site has a client-aligned child: no centre
  EXPECT_EQ(FindZone<TZCLDockZoneClient>(dragged->GetEngine(), dragged, -1), nullptr);
  Headless::MouseMove(f.Centre(target));
  Headless::RunUntilIdle();
  ASSERT_NE(dragged->GetEngine(), nullptr);
  auto* centre = FindZone<TZCLDockZoneClient>(dragged->GetEngine(), target, -1);
  ASSERT_NE(centre, nullptr);
  const TPoint onZone = centre->GetBoundsRect().CenterPoint();
  Headless::MouseMove(onZone);
  Headless::RunUntilIdle();
  EXPECT_EQ(dragged->GetEngine()->GetHotZone(), centre);
  EXPECT_TRUE(centre->GetHighlighted());
  f.Release(onZone);
  EXPECT_EQ(dragged->GetEngine(), nullptr);
  auto* group = dynamic_cast<TZCLDockGroup*>(target->GetParent());
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group, f.Site);
  EXPECT_EQ(group->GetLayout(), Tabbed);
  EXPECT_EQ(dragged->GetParent(), group);
  EXPECT_EQ(group->GetActiveControl(), dragged);
  EXPECT_EQ(group->GetAlign(), alClient);  // the target's place and alignment
}

TEST(DockEngine, TopEdgeOfAHorizontalSiteMakesItVerticalWithTheDroppedPanelFirst) {
  TDockFixture f;
  f.Place(0, f.Site, alLeft, 250);
  f.Place(1, f.Site, alClient);
  f.Place(2, f.Site, alRight, 200);
  f.Show();
  TZCLDockPanel* dragged = f.Panels[0];
  const TPoint start = f.CaptionPoint(dragged);
  f.DragTo(start, {f.Centre(f.Panels[1])});
  auto* top = FindZone<TZCLDockZoneSide>(dragged->GetEngine(), f.Site, 1);
  ASSERT_NE(top, nullptr);
  f.DropOn(top);
  EXPECT_EQ(f.Site->GetLayout(), Vertical);
  EXPECT_EQ(f.Site->GetControl(0), dragged);
  auto* rest = dynamic_cast<TZCLDockGroup*>(f.Site->GetControl(1));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->GetLayout(), Horizontal);
  EXPECT_EQ(rest->GetControlCount(), 2);
}

TEST(DockEngine, RefusesTheSideZoneWhereThePanelAlreadyIs) {
  TDockFixture f;
  f.Place(0, f.Site, alClient);
  f.Place(1, f.Site, alClient);
  f.Show();
  auto* centre = new TZCLDockZoneClient(f.Panels[0]);
  auto* right = new TZCLDockZoneClientSide(f.Panels[0], 2, centre);
  auto* left = new TZCLDockZoneClientSide(f.Panels[0], 0, centre);
  EXPECT_FALSE(right->CanDock(f.Panels[1]));
  EXPECT_TRUE(left->CanDock(f.Panels[1]));
  Free(left);
  Free(right);
  Free(centre);
}

TEST(DockEngine, ReleaseOutsideZonesFloatsWhereThePreviewWasAndAnEmptiedWindowGoes) {
  TDockFixture f;
  f.Place(0, f.Site, alLeft, 250);
  f.Place(1, f.Site, alClient);
  f.Show();
  TZCLDockPanel* dragged = f.Panels[0];
  TRect content(0, 0, 0, 0);
  dragged->AdjustClientRect(content);
  const TPoint start = f.CaptionPoint(dragged);
  // Below the host form: no dock control, no zone.
  const TPoint away(start.X + 300, start.Y + 700);
  f.DragTo(start, {away});
  const TRect preview = dragged->GetEngine()->GetSelectionRect();
  f.Release(away);
  ASSERT_EQ(f.Site->GetFloatFormCount(), 1);
  TZCLFloatDockForm* window = f.Site->GetFloatForm(0);
  EXPECT_EQ(dragged->GetParent(), window->GetGroup());
  EXPECT_TRUE(window->GetVisible());
  // The content lands where the preview showed the panel's content.
  const TPoint origin = dragged->ClientToScreen(TPoint(0, 0));
  EXPECT_NEAR(origin.X, preview.Left + content.Left, 1);
  EXPECT_NEAR(origin.Y, preview.Top + content.Top, 1);
  // Docked elsewhere, its only panel leaves the window empty: it releases itself.
  auto* zone = new TZCLDockZoneSide(f.Site, 0);
  zone->Dock(dragged);
  Free(zone);
  Headless::RunUntilIdle();
  EXPECT_EQ(f.Site->GetFloatFormCount(), 0);
  EXPECT_EQ(dragged->GetParent(), f.Site);
}

}  // namespace

namespace {

using namespace docktest;

TEST(DockSideBars, PinningRulesAndThePinButtonReturnsThePanel) {
  TDockFixture f;
  TZCLDockGroup* column = f.NewGroup(f.Site, Vertical, alLeft, u"Column");
  column->SetCustomWidthValue(250);
  f.Place(0, column, alTop, 100, 150);
  f.Place(1, column, alClient);
  f.Place(2, f.Site, alClient);
  f.Show();
  TZCLDockSiteSideBars* bars = f.Site->GetSideBars();
  struct Case {
    std::function<void()> Act;
    const char16_t* Message;
  } cases[] = {
      {[&] { bars->GetBar(0)->Pin(f.Site); }, u"Unable to pin DockSite to side bar"},
      {[&] {
         f.Panels[2]->SetSideBar(bars->GetBar(3));
         bars->GetBar(3)->Pin(f.Panels[2]);
       },
       u"The controls is already pinned"},
  };
  for (const Case& c : cases) {
    try {
      c.Act();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidArgument& e) {
      EXPECT_EQ(e.GetMessage(), c.Message);
    }
  }
  f.Panels[2]->SetSideBar(nullptr);
  EXPECT_EQ(f.Panels[2]->GetParent(), f.Site);
  EXPECT_EQ(f.Panels[2]->GetAlign(), alClient);

  // No tabs: no bars. The top panel of the Vertical column goes to the top bar.
  EXPECT_EQ(f.Site->GetLayoutRect(), f.Site->GetClientRect());
  TZCLDockPanel* p = f.Panels[0];
  p->ClickButton(2);
  EXPECT_EQ(p->GetSideBar(), bars->GetBar(1));
  EXPECT_EQ(p->GetParent(), f.Site);
  EXPECT_EQ(p->GetAlign(), alCustom);
  EXPECT_FALSE(p->GetVisible());
  EXPECT_EQ(bars->GetBar(1)->GetBounds().Height(), f.Site->GetStyle()->GetTabHeight());
  EXPECT_EQ(f.Site->GetLayoutRect().Top, bars->GetBar(1)->GetBounds().Bottom);
  // The group it left is kept for its return.
  Headless::RunUntilIdle();
  EXPECT_EQ(column->GetPinReferenceCount(), 1);
  p->ClickButton(2);
  EXPECT_EQ(p->GetSideBar(), nullptr);
  EXPECT_EQ(p->GetParent(), column);
  EXPECT_EQ(column->GetControl(0), p);
  EXPECT_EQ(p->GetAlign(), alTop);
  EXPECT_TRUE(p->GetVisible());
  EXPECT_EQ(bars->GetBar(1)->GetBounds().Height(), 0);
}

TEST(DockSideBars, HoverSlidesOutAndLeavingHidesWithinHalfASecond) {
  TDockFixture f(800, 600);
  UIAnimationsEnabled = true;
  f.Place(0, f.Site, alLeft, 700);
  f.Place(1, f.Site, alClient);
  f.Show();
  TZCLDockPanel* p = f.Panels[0];
  p->StoreCustomSize();
  p->SetCustomWidthValue(700);
  p->SetSideBar(f.Site->GetSideBars()->GetBar(0));
  Headless::RunUntilIdle();
  TZCLDockSiteSideBarTab* tab = f.Site->GetSideBars()->GetBar(0)->GetTab(0);
  const TPoint onTab = f.Site->ClientToScreen(tab->Bounds.CenterPoint());
  Headless::MouseMove(onTab);
  Headless::RunUntilIdle();
  Headless::Advance(290);
  EXPECT_EQ(f.Site->GetSideBars()->GetShownTab(), nullptr);
  Headless::Advance(20);
  EXPECT_EQ(f.Site->GetSideBars()->GetShownTab(), tab);
  EXPECT_TRUE(f.Site->GetSideBars()->IsAnimating());
  Headless::Advance(100);
  const Integer halfway = p->GetWidth();
  Headless::Advance(150);
  EXPECT_FALSE(f.Site->GetSideBars()->IsAnimating());
  // Never more than 80 % of the inner width, however large the custom width.
  const Integer limit = MulDiv(80, f.Site->GetLayoutRect().Width(), 100);
  EXPECT_EQ(p->GetWidth(), limit);
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, limit);
  // Off the panel and the bar, with the focus elsewhere: hidden within 500 ms.
  f.Panels[1]->SetFocus();
  Headless::MouseMove(f.Site->ClientToScreen(TPoint(f.Site->GetWidth() - 10, 300)));
  Headless::RunUntilIdle();
  Headless::Advance(500);
  Headless::Advance(250);
  EXPECT_EQ(f.Site->GetSideBars()->GetShownTab(), nullptr);
  EXPECT_FALSE(p->GetVisible());
  // Shown in code: no animation, and the focus goes to it.
  p->SetVisible(true);
  EXPECT_EQ(f.Site->GetSideBars()->GetShownTab(), tab);
  EXPECT_FALSE(f.Site->GetSideBars()->IsAnimating());
  // Destroying a pinned panel removes its tab.
  Free(p);
  EXPECT_EQ(f.Site->GetSideBars()->GetBar(0)->GetTabCount(), 0);
  EXPECT_EQ(f.Site->GetSideBars()->GetShownTab(), nullptr);
}

}  // namespace

TEST(DockSite, ControlsComingAndGoingInsideAPanelLeaveTheLayoutAlone) {
  TDockFixture f(600, 400, 2);
  f.Place(0, f.Site, alLeft, 200, 100);
  f.Place(1, f.Site, alClient);
  f.Show();
  const TRect left = f.Panels[0]->GetBoundsRect();
  // The control-list change of a nested control travels up the parents to the site: it names
  // that control, not a panel of the site.
  auto* inner = Create<TZCLPanel>(f.Form.get());
  inner->SetParent(f.Panels[0]);
  for (Integer i = 0; i < 3; ++i) {
    auto* label = Create<TZCLLabel>(f.Form.get());
    label->SetParent(inner);
    Headless::RunUntilIdle();
    Free(label);
    Headless::RunUntilIdle();
  }
  EXPECT_TRUE(f.Panels[0]->GetVisible());
  EXPECT_TRUE(f.Site->GetVisible());
  EXPECT_EQ(f.Panels[0]->GetBoundsRect(), left);
}

// Groups place their children: only the site's position and size go into the form's stream.
TEST(DockSite, OnlyTheSiteStreamsItsPositionWithTheForm) {
  TDockFixture f(600, 400, 2);
  TZCLDockGroup* group = f.NewGroup(f.Site, Vertical, alLeft, u"G1");
  f.Place(0, group, alClient);
  f.Place(1, f.Site, alClient);
  f.Show();
  ASSERT_GT(f.Panels[1]->GetLeft(), 0);
  TMemoryStream binary;
  WriteComponent(&binary, f.Form.get());
  binary.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(&binary, &text);
  const std::string written(static_cast<const char*>(text.GetMemory()), size_t(text.GetSize()));
  // The lines of one object's own block, up to its first nested object or its end.
  auto block = [&](const std::string& Header) {
    const size_t start = written.find(Header);
    if (start == std::string::npos) return std::string();
    const size_t stop = std::min(written.find("object ", start + 1), written.find("end\n", start));
    return written.substr(start, stop - start);
  };
  const std::string site = block("object Site: TZCLDockSite");
  ASSERT_FALSE(site.empty()) << written;
  EXPECT_NE(site.find("Width = 600"), std::string::npos) << site;
  EXPECT_NE(site.find("Height = 400"), std::string::npos) << site;
  for (const char* header : {"object G1: TZCLDockGroup", "object P1: TZCLDockPanel", "object P2: TZCLDockPanel"}) {
    const std::string own = block(header);
    ASSERT_FALSE(own.empty()) << header << "\n" << written;
    for (const char* property : {"Left = ", "Top = ", "Width = ", "Height = "})
      EXPECT_EQ(own.find(std::string("  ") + property), std::string::npos) << property << " in\n" << own;
  }
}

namespace {

using namespace docktest;

// A point of a floating window's own title bar, left of its close button (screen).
TPoint TitlePoint(TZCLFloatDockForm* Window) {
  const TRect title = Window->GetTitleRect();
  return TPoint(Window->GetLeft() + title.Left + 20, Window->GetTop() + title.CenterPoint().Y);
}

// The border is painted all round: the right and bottom edges look like the left and top ones.
void ExpectFramePainted(TZCLFloatDockForm* Window) {
  Headless::RunUntilIdle();
  HWND h = Window->GetHandle();
  const Integer w = Window->GetWidth(), ht = Window->GetHeight(), b = Window->GetFrameWidth();
  const Integer y = Window->GetTitleRect().Bottom + 10, x = w / 2;
  for (Integer i = 0; i < b; ++i) {
    EXPECT_NE(Headless::WindowPixel(h, TPoint(i, y)), 0u) << i;
    EXPECT_EQ(Headless::WindowPixel(h, TPoint(w - 1 - i, y)), Headless::WindowPixel(h, TPoint(i, y))) << i;
    EXPECT_EQ(Headless::WindowPixel(h, TPoint(x, ht - 1 - i)), Headless::WindowPixel(h, TPoint(i, y))) << i;
  }
}

// The window draws its own title bar and sizing border: its title bar starts docking drags (so a
// lone panel, which has no caption bar there, can be moved and docked again), its border sizes the
// window and its group keeps the size, and its close button hides the panels.
TEST(DockFloating, TitleBarDragsAndDocksTheWindowAndTheFrameSizesItsGroup) {
  TDockFixture f;
  f.Place(0, f.Site, alLeft, 250);
  f.Place(1, f.Site, alClient);
  f.Place(2, f.Site, alRight, 200);
  f.Show();
  TZCLDockPanel* lone = f.Panels[0];
  f.FloatAway(lone);
  ASSERT_EQ(f.Site->GetFloatFormCount(), 1);
  TZCLFloatDockForm* window = f.Site->GetFloatForm(0);
  TZCLDockGroup* group = window->GetGroup();
  ASSERT_EQ(lone->GetParent(), group);
  EXPECT_FALSE(lone->HasCaptionBar());
  // The frame: the title bar above the client area, the border around it.
  const TRect frame = window->GetFrameMargins();
  EXPECT_EQ(frame.Top, window->GetTitleRect().Bottom);
  EXPECT_EQ(frame.Left, window->GetFrameWidth());
  EXPECT_EQ(frame.Right, window->GetFrameWidth());
  EXPECT_EQ(frame.Bottom, window->GetFrameWidth());
  EXPECT_EQ(group->GetBoundsRect(), window->GetClientRect());
  ExpectFramePainted(window);

  // Sizing by the bottom-right corner: the group follows and stores the size as its own.
  const TRect before = window->GetBoundsRect();
  const TPoint corner(before.Right - 2, before.Bottom - 2);
  EXPECT_EQ(SendMessage(window->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(corner.X, corner.Y)), HTBOTTOMRIGHT);
  Headless::MouseMove(corner);
  Headless::MouseDown(corner);
  Headless::MouseMove(TPoint(corner.X + 40, corner.Y + 30));
  Headless::MouseUp(TPoint(corner.X + 40, corner.Y + 30));
  Headless::RunUntilIdle();
  EXPECT_EQ(window->GetWidth(), before.Width() + 40);
  EXPECT_EQ(window->GetHeight(), before.Height() + 30);
  EXPECT_EQ(group->GetWidth(), window->GetClientWidth());
  EXPECT_EQ(group->GetCustomWidth(), group->GetWidth());
  EXPECT_EQ(group->GetCustomHeight(), group->GetHeight());
  ExpectFramePainted(window);
  // Moved by the layout, not by a frame drag: the custom size stays.
  const Integer customWidth = group->GetCustomWidth();
  window->SetBounds(window->GetLeft(), window->GetTop(), window->GetWidth() + 10, window->GetHeight());
  EXPECT_EQ(group->GetCustomWidth(), customWidth);

  // The title bar drags the window's content; released outside every zone the window moves there.
  const TRect moved = window->GetBoundsRect();
  const TPoint title = TitlePoint(window);
  EXPECT_EQ(SendMessage(window->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(title.X, title.Y)), HTCAPTION);
  const TPoint elsewhere(title.X + 100, title.Y + 50);
  f.DragTo(title, {elsewhere});
  EXPECT_EQ(group->GetDragMode(), TZCLDockDragMode::Docking);
  ASSERT_NE(group->GetEngine(), nullptr);
  EXPECT_EQ(group->GetEngine()->GetControl(), lone);
  f.Release(TPoint(elsewhere.X + 1, elsewhere.Y));
  ASSERT_EQ(f.Site->GetFloatFormCount(), 1);
  window = f.Site->GetFloatForm(0);
  EXPECT_EQ(lone->GetParent(), window->GetGroup());
  // The preview follows the mouse from where the drag passed its threshold (12 pixels on).
  EXPECT_EQ(window->GetBoundsRect(), TRect(moved.Left + 89, moved.Top + 38, moved.Right + 89, moved.Bottom + 38));
  EXPECT_EQ(window->GetGroup()->GetBoundsRect(), window->GetClientRect());
  ExpectFramePainted(window);

  // Dragged by its title bar onto the site's left edge zone, the panel is docked again and the
  // emptied window goes.
  group = window->GetGroup();
  f.DragTo(TitlePoint(window), {f.Centre(f.Panels[1])});
  ASSERT_NE(group->GetEngine(), nullptr);
  auto* left = FindZone<TZCLDockZoneSide>(group->GetEngine(), f.Site, 0);
  ASSERT_NE(left, nullptr);
  f.DropOn(left);
  EXPECT_EQ(lone->GetParent(), f.Site);
  EXPECT_EQ(f.Site->GetControl(0), lone);
  EXPECT_EQ(f.Site->GetFloatFormCount(), 0);
  EXPECT_TRUE(lone->HasCaptionBar());
}

TEST(DockFloating, CloseButtonOfTheTitleBarHidesThePanels) {
  TDockFixture f;
  f.Place(0, f.Site, alLeft, 250);
  f.Place(1, f.Site, alClient);
  f.Show();
  f.FloatAway(f.Panels[0]);
  ASSERT_EQ(f.Site->GetFloatFormCount(), 1);
  TZCLFloatDockForm* window = f.Site->GetFloatForm(0);
  // At 150 % the frame is measured anew: a wider border, a taller title bar.
  const Integer title96 = window->GetTitleRect().Height();
  window->ScaleForPPI(144);
  Headless::RunUntilIdle();
  EXPECT_EQ(window->GetFrameWidth(), 6);
  EXPECT_GT(window->GetTitleRect().Height(), title96);
  EXPECT_EQ(window->GetFrameMargins(), TRect(6, 6 + window->GetTitleRect().Height(), 6, 6));
  EXPECT_EQ(window->GetGroup()->GetBoundsRect(), window->GetClientRect());
  const TRect close = window->GetCloseButtonRect();
  ASSERT_FALSE(close.IsEmpty());
  ASSERT_GT(close.Left, window->GetTitleRect().Left);
  const TPoint button(window->GetLeft() + close.CenterPoint().X, window->GetTop() + close.CenterPoint().Y);
  EXPECT_EQ(SendMessage(window->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(button.X, button.Y)), HTCLOSE);
  // Pressed and released elsewhere: nothing closes.
  Headless::MouseMove(button);
  Headless::MouseDown(button);
  Headless::MouseMove(TitlePoint(window));
  Headless::MouseUp(TitlePoint(window));
  Headless::RunUntilIdle();
  EXPECT_TRUE(window->GetVisible());
  Headless::MouseMove(button);
  Headless::MouseDown(button);
  Headless::MouseUp(button);
  Headless::RunUntilIdle();
  EXPECT_FALSE(f.Panels[0]->GetVisible());
  EXPECT_FALSE(window->GetVisible());
  EXPECT_EQ(f.Site->GetFloatFormCount(), 1);
}

}  // namespace
