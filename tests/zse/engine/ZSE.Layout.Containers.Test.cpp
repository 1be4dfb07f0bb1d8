/*
 * Checks split views, scroll views, dock sites and tabbed groups by building a small item tree
 * under a fresh root, running a layout pass and reading back rectangles, positions and visibility.
 * A shared fixture creates the root, swaps in a hook for dock sites and offers helpers to add an
 * item and to lay out the tree. State goes through an in-memory INI file or an XML document, so
 * saving and loading are checked without touching the disk. Binding services are looked up by
 * name, and a recording client keeps a log of what a provider announces. The last part puts a
 * split view on a real form over the headless backend to see when painting happens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

// A splitter 4 pixels thick at 96 DPI (the texture's frame in a skin).
class TTestSplitView : public TZSELayoutSplitView {
  ZCL_CLASS(TTestSplitView, TZSELayoutSplitView)
 public:
  // A plain field, so writing it starts no layout: tests that change it call Layout before they
  // read the splitter's rectangle.
  Integer Thickness = 4;
  // Multiplying before dividing keeps the integer result exact: 4 * 192 / 96 is 8, and 4 * 96 / 96
  // is 4.
  Integer GetSplitterThickness() override { return Thickness * GetCurrentDpi() / 96; }
};

// Forms made here count as the skin manager's (the hook stands in for the manager).
struct ContainersFixture : ::testing::Test {
  // Owned by the fixture. Items parented below it are freed together with it, so tests free just
  // what stands outside the tree.
  TZSELayout* Root = nullptr;
  // The hook is static and outlives a test, so its former value is kept here and put back
  // afterwards.
  std::function<bool(TZSEBaseForm*)> SavedHook;
  void SetUp() override {
    SavedHook = TZSELayoutDockSite::IsSkinManagerForm;
    TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm*) { return true; };
    Root = Create<TZSELayout>(nullptr);
  }
  void TearDown() override {
    // The tree goes first, while the replacement hook is still set, so dock sites are destroyed
    // under the same answer they were built with.
    Free(Root);
    TZSELayoutDockSite::IsSkinManagerForm = SavedHook;
  }

  // Creates an item and hands it to its parent, which then owns it. The parent comes before the
  // alignment, so the item takes its place among siblings that already exist. The minimal size is
  // given at 96 DPI, and 0 means no minimum in that direction.
  template <class T>
  T* Add(TZSELayoutCustomItem* Parent, TZSELayoutAlignment Alignment, Integer MinW = 0, Integer MinH = 0) {
    auto* item = Create<T>();
    item->SetParent(Parent);
    item->SetAlignment(Alignment);
    item->GetSizeMinimal()->SetValue(TSize(MinW, MinH));
    return item;
  }
  // Resetting the layout state first makes a repeated call with the same rectangle lay out anew.
  // The hide and show tests depend on this, as they change an item and then pass equal bounds
  // again.
  void Layout(const TRect& R) {
    Root->ResetLayoutState();
    Root->SetBounds(R);
  }
};

using SplitView = ContainersFixture;
using ScrollView = ContainersFixture;
using DockSite = ContainersFixture;

TEST_F(SplitView, FixedValueIsStoredAt96Dpi) {
  auto* view = Add<TTestSplitView>(Root, laClient);
  auto* left = Add<TZSELayoutItem>(view, laLeft, 100);
  auto* rest = Add<TZSELayoutItem>(view, laClient);
  Layout(TRect(0, 0, 600, 100));
  // One docked pane beside one client pane gives mode 1. The value is then an extra on top of the
  // docked pane's minimal width, so 50 yields 100 + 50 = 150.
  ASSERT_EQ(view->GetSplitMode(), 1);
  view->SetSplitValue(50);
  // Setting the value moves the panes at once; no further Layout call is needed before reading
  // their bounds.
  EXPECT_EQ(left->GetBounds().Width(), 150);
  EXPECT_EQ(view->GetSplitterRect(), TRect(150, 0, 154, 100));
  EXPECT_EQ(rest->GetBounds().Left, 154);

  // Doubling the DPI doubles the minimum to 200 and the value to 100, which gives the width of
  // 300. The stored value stays 50, so it does not depend on the monitor it was set on.
  Root->SetCurrentDpi(192);
  Layout(TRect(0, 0, 1200, 200));
  EXPECT_EQ(view->GetSplitValue(), 100);
  EXPECT_EQ(view->GetStoredSplitValue(), 50);
  EXPECT_EQ(left->GetBounds().Width(), 300);

  // Beyond the end stops at the room left; before the start gives 0.
  view->BeginSplitterDrag(TPoint(301, 10));
  // The drag began at 301, inside the splitter that now spans 300 to 308. Both targets lie far
  // outside the view, so the two ends of the range are reached.
  view->DragSplitterTo(TPoint(5000, 10));
  // Of the 1200 pixels, 200 belong to the first pane's minimum and 8 to the splitter, which leaves
  // 992 for the value.
  EXPECT_EQ(view->GetSplitValue(), 1200 - 200 - 8);
  view->DragSplitterTo(TPoint(-5000, 10));
  EXPECT_EQ(view->GetSplitValue(), 0);
  view->EndSplitterDrag();
}

// Two client panes give mode 2, where the value expresses a share of the free length instead of
// pixels. At 0 the first pane has no height, and at 100 it takes half of the room left beside the
// splitter.
TEST_F(SplitView, ProportionalDividesByPercentSteps) {
  auto* view = Add<TTestSplitView>(Root, laClient);
  view->SetLayoutDirection(ldVertical);
  auto* a = Add<TZSELayoutItem>(view, laClient);
  auto* b = Add<TZSELayoutItem>(view, laClient);
  Layout(TRect(0, 0, 100, 204));
  ASSERT_EQ(view->GetSplitMode(), 2);
  EXPECT_TRUE(view->GetVertical());
  EXPECT_EQ(a->GetBounds().Height(), 0);
  view->SetSplitValue(100);
  EXPECT_EQ(a->GetBounds().Height(), 100);  // half of 204 - 4
  // The second pane starts below the first pane and the splitter, 100 + 4 = 104, and runs to the
  // view's end at 204.
  EXPECT_EQ(b->GetBounds(), TRect(0, 104, 100, 204));
  view->SetSplitValue(-100);
  EXPECT_EQ(a->GetBounds().Height(), 0);
  view->SetSplitValue(250);
  EXPECT_EQ(view->GetSplitValue(), 250);  // the number is kept; the layout clamps it to 100
  EXPECT_EQ(a->GetBounds().Height(), 100);

  // Hiding a pane leaves no pair: the splitter goes and the other fills the view.
  b->SetVisible(false);
  // The mode and the rectangles follow a pane's visibility after a layout pass, so one is run
  // before they are read.
  Layout(TRect(0, 0, 100, 204));
  EXPECT_EQ(view->GetSplitMode(), 0);
  EXPECT_TRUE(view->GetSplitterRect().IsEmpty());
  EXPECT_EQ(a->GetBounds(), TRect(0, 0, 100, 204));
}

// With a height of 4 and a splitter of 4, the length to divide is zero. The drag must not divide
// by it, and it ends at the value 0 although 40 was set before.
TEST_F(SplitView, DragWithoutRoomKeepsTheValue) {
  auto* view = Add<TTestSplitView>(Root, laClient);
  view->SetLayoutDirection(ldVertical);
  Add<TZSELayoutItem>(view, laClient);
  Add<TZSELayoutItem>(view, laClient);
  view->SetSplitValue(40);
  // The view is exactly as high as its splitter: no length to divide by.
  Layout(TRect(0, 0, 100, 4));
  view->BeginSplitterDrag(TPoint(50, 1));
  view->DragSplitterTo(TPoint(50, 3));
  EXPECT_EQ(view->GetSplitValue(), 0);
  // The calculation is also called directly, without a view. A second argument of 0 yields 0,
  // while 50 out of 100 yields 100, the value that puts the divide in the middle.
  EXPECT_EQ(ZSESplitProportionalValue(10, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(ZSESplitProportionalValue(50, 100, 0, 0, 0, 0), 100);
}

// A hidden view stores its size without the splitter: shown again, it asks for that size and its
// minimal size adds the splitter once, so it does not grow by the splitter each time.
TEST_F(SplitView, HidingAndShowingKeepsTheSize) {
  auto* view = Add<TTestSplitView>(Root, laLeft);
  Add<TZSELayoutItem>(view, laLeft, 100);
  Add<TZSELayoutItem>(view, laClient);
  Add<TZSELayoutItem>(Root, laClient);
  Layout(TRect(0, 0, 600, 100));
  ASSERT_EQ(view->GetSplitMode(), 1);
  // The view's width comes from its content: 100 for the docked pane's minimum plus 4 for the
  // splitter.
  ASSERT_EQ(view->GetBounds().Width(), 104);
  // Two rounds, because an error here would add up: if the stored size held the splitter too, the
  // view would come back at 108 and then wider still. The round number is printed when a check
  // fails.
  for (Integer round = 1; round <= 2; ++round) {
    view->SetVisible(false);
    Layout(TRect(0, 0, 600, 100));
    EXPECT_EQ(view->GetStoredSize().cx, 100) << round;
    view->SetVisible(true);
    Layout(TRect(0, 0, 600, 100));
    EXPECT_EQ(view->GetBounds().Width(), 104) << round;
  }
}

// The splitter is an element of the view: hit before the panes, and a left-button drag on it
// moves the split as the pointer goes.
TEST_F(SplitView, TheSplitterElementIsHitFirstAndDragsTheSplit) {
  auto* view = Add<TTestSplitView>(Root, laClient);
  auto* left = Add<TZSELayoutItem>(view, laLeft, 100);
  Add<TZSELayoutItem>(view, laClient);
  Layout(TRect(0, 0, 600, 100));
  // Puts the splitter at 150 to 154, the position that the points below are measured against.
  view->SetSplitValue(50);
  TZSELayoutSplitViewSplitter* splitter = view->GetSplitter();
  ASSERT_EQ(splitter->GetBounds(), TRect(150, 0, 154, 100));
  // Asks from the root, as real input would, and starts with a fresh info for each point so that
  // no earlier answer lingers.
  auto hit = [&](TPoint P) {
    TZSELayoutHitTestInfo info;
    info.Point = P;
    Root->HitTest(info);
    return info.Control;
  };
  EXPECT_EQ(hit(TPoint(152, 50)), splitter);
  // The point lies on the left pane, but a plain layout item is no control, so the hit test
  // reports none.
  EXPECT_EQ(hit(TPoint(140, 50)), nullptr);
  EXPECT_EQ(splitter->GetCursorAt(TPoint()), crHSplit);
  EXPECT_NE(GetPropInfo(view, u"TextureSplitter"), nullptr) << "skins store the splitter's image";

  // Points reach the element in its own coordinates, which move with it.
  auto local = [&](TPoint P) { return TPoint(P.X - splitter->GetBounds().Left, P.Y - splitter->GetBounds().Top); };
  // The second press of a double click starts no drag.
  splitter->MouseDown(TMouseButton::Left, TShiftState{ssLeft, ssDouble}, local(TPoint(152, 50)));
  EXPECT_FALSE(view->GetDragging());
  // No drag is under way after the double click, so this move leaves the width at 150.
  splitter->MouseMove({}, local(TPoint(162, 50)));
  EXPECT_EQ(left->GetBounds().Width(), 150);
  // Pressed 2 pixels into the splitter. The grip offset is kept during the drag, so the width
  // grows by the pointer's way alone: from 152 to 182 is 30, and 150 + 30 = 180.
  splitter->MouseDown(TMouseButton::Left, {}, local(TPoint(152, 50)));
  splitter->MouseMove({}, local(TPoint(162, 50)));
  // The splitter already stands at 160 after the first move, so the same screen point is now 22 in
  // its coordinates, where it would have been 32 before. The helper reads the bounds anew on each
  // call for this reason.
  splitter->MouseMove({}, local(TPoint(182, 50)));
  EXPECT_EQ(left->GetBounds().Width(), 180);
  splitter->MouseUp(TMouseButton::Left, {}, local(TPoint(182, 50)));
  EXPECT_FALSE(view->GetDragging());
  splitter->MouseMove({}, local(TPoint(250, 50)));
  EXPECT_EQ(left->GetBounds().Width(), 180) << "no drag without the button";

  // The point tested below, 182, lies inside the former splitter at 180 to 184, so hiding it is
  // what changes the answer.
  view->SetShowSplitter(false);
  Layout(TRect(0, 0, 600, 100));
  EXPECT_NE(hit(TPoint(182, 50)), splitter) << "a hidden splitter takes no input";

  // Without a splitter texture the splitter is 0 pixels thick, yet the user still drags it.
  view->SetShowSplitter(true);
  view->Thickness = 0;
  Layout(TRect(0, 0, 600, 100));
  ASSERT_EQ(view->GetSplitterRect(), TRect(180, 0, 180, 100));
  // Both points lie 3 pixels from the line at 180, outside the empty rectangle, so the hit zone
  // has to be wider than the splitter itself.
  EXPECT_EQ(hit(TPoint(183, 50)), splitter);
  EXPECT_EQ(hit(TPoint(177, 50)), splitter);
  // Pressed at 183 and released at 203, a way of 20 pixels, which takes the pane from 180 to 200.
  splitter->MouseDown(TMouseButton::Left, {}, local(TPoint(183, 50)));
  splitter->MouseMove({}, local(TPoint(203, 50)));
  splitter->MouseUp(TMouseButton::Left, {}, local(TPoint(203, 50)));
  EXPECT_EQ(left->GetBounds().Width(), 200);
}

TEST_F(SplitView, HitZoneAndSettings) {
  auto* view = Add<TTestSplitView>(Root, laClient);
  Add<TZSELayoutItem>(view, laTop, 0, 30);
  Add<TZSELayoutItem>(view, laClient);
  view->Thickness = 2;
  Layout(TRect(0, 0, 100, 100));
  EXPECT_EQ(view->GetSplitterRect(), TRect(0, 30, 100, 32));
  // The splitter spans 30 to 32, so its centre is at 31 and 4 pixels to either side reach from 27
  // to 35. The point at 27 is just inside, and 36 is outside.
  EXPECT_TRUE(view->SplitterHitTest(TPoint(10, 27)));  // 8 pixels about the centre line
  EXPECT_FALSE(view->SplitterHitTest(TPoint(10, 36)));

  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  // The section does not exist yet, so loading has to leave the defaults: a shown splitter and the
  // value 0.
  view->LoadSettings(ini, u"Main.Split");
  EXPECT_TRUE(view->GetShowSplitter());
  EXPECT_EQ(view->GetSplitValue(), 0);
  view->SetSplitValue(12);
  view->SetShowSplitter(false);
  view->SaveSettings(ini, u"Main.Split");
  EXPECT_EQ(ini->ReadInteger(u"Main.Split", u"SplitValue", 0), 12);
  // The fallback passed here is the opposite of the expected answer, so a missing key would fail
  // the check. The next line uses the same trick to prove that its key is absent.
  EXPECT_FALSE(ini->ReadBool(u"Main.Split", u"Splitter", true));
  EXPECT_FALSE(ini->ReadBool(u"Main.Split", u"Visible", false));  // equal to its default: deleted
  Free(ini);
}

TEST_F(ScrollView, PositionIsClampedToTheContent) {
  auto* view = Add<TZSELayoutScrollView>(Root, laClient);
  auto* content = Add<TZSELayoutItem>(view, laTop, 50, 1000);
  Layout(TRect(0, 0, 200, 300));
  TZSEScrollInfo info;
  ASSERT_TRUE(view->GetScrollInfo(true, info));
  // The range counts from 0, so 1000 pixels of content end at 999.
  EXPECT_EQ(info.Max, 999);
  EXPECT_EQ(info.Page, 300);
  EXPECT_FALSE(view->GetScrollInfo(false, info));  // fits horizontally
  // The farthest position is 1000 - 300 = 700. The content is narrower than the view, so the
  // requested 40 across becomes 0.
  view->ScrollTo(TPoint(40, 900));
  EXPECT_EQ(view->GetScrollPosition(), TPoint(0, 700));
  EXPECT_EQ(content->GetBounds().Top, -700);

  // Panning: the content follows the pointer.
  view->ScrollTo(TPoint(0, 100));
  // The last argument carries the phase: 1 begins the pan, 0 moves and 4 ends it. The pointer goes
  // up by 50, so the position grows from 100 to 150.
  view->Pan(TPoint(10, 200), 1);
  view->Pan(TPoint(10, 150), 0);
  view->Pan(TPoint(10, 150), 4);
  EXPECT_EQ(view->GetScrollPosition(), TPoint(0, 150));

  // Growing the view to the content re-clamps at the next layout.
  Layout(TRect(0, 0, 200, 1000));
  EXPECT_EQ(view->GetScrollPosition(), TPoint(0, 0));
}

// The view's minimum is its own minimal size with its margins, as any item's; of its content only
// the maximum passes on.
TEST_F(ScrollView, ItTakesItsOwnMinimumAndTheContentsMaximum) {
  auto* view = Add<TZSELayoutScrollView>(Root, laClient, 40, 30);
  view->GetAlignmentMargins()->SetValue(TRect(5, 6, 7, 8));
  Add<TZSELayoutItem>(view, laTop, 50, 1000);
  const TZSESizeLimits l = view->GetSizeLimits();
  // The margins add 5 + 7 = 12 across and 6 + 8 = 14 down. The content's minimum of 50 by 1000
  // would show up here if it were passed on.
  EXPECT_EQ(l.MinWidth, 40 + 12);
  EXPECT_EQ(l.MinHeight, 30 + 14);
  EXPECT_EQ(l.MaxHeight, 1000 + 14);
  EXPECT_EQ(view->GetContentSize(), TSize(50, 1000));
}

TEST_F(ScrollView, WheelStepFollowsTheDpi) {
  auto* view = Add<TZSELayoutScrollView>(Root, laClient);
  // The content exceeds the view in both directions; otherwise the clamping would hold one of the
  // positions at 0.
  Add<TZSELayoutItem>(view, laTop, 2000, 2000);
  Root->SetCurrentDpi(144);
  Layout(TRect(0, 0, 300, 300));
  view->WheelStep(true, false);
  // The step scales with the DPI: 14 at 96 makes 14 * 144 / 96 = 21. The first argument picks
  // forward or back, the second the horizontal axis.
  EXPECT_EQ(view->GetScrollPosition(), TPoint(0, 21));
  view->WheelStep(true, true);
  EXPECT_EQ(view->GetScrollPosition(), TPoint(21, 21));
  view->WheelStep(false, false);
  EXPECT_EQ(view->GetScrollPosition(), TPoint(21, 0));
}

TEST_F(DockSite, AllowedFormsDefaultAndRestrictions) {
  auto* site = Add<TZSELayoutDockSite>(Root, laClient);
  site->SetName(u"Site");
  // Created without an owner, so the test has to free both forms itself.
  auto* a = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* b = TCustomForm::CreateNew<TZSEForm>(nullptr);
  a->SetName(u"A");
  b->SetName(u"B");
  site->GetAllowedForms()->Add(a);
  site->GetAllowedForms()->Add(b);
  site->GetAllowedForms()->SetDefault(b);
  EXPECT_TRUE(site->IsDefault(b));
  EXPECT_FALSE(site->IsDefault(a));
  // Allowing forms does not show the site; without a docked form it stays hidden.
  EXPECT_FALSE(site->GetVisible());

  // NoUndocking on an empty site docks its default form, which then cannot leave.
  site->SetRestriction(ldsrNoUndocking);
  EXPECT_EQ(site->GetDockedForm(), b);
  EXPECT_TRUE(b->GetDocked());
  EXPECT_THROW(site->Undock(), EZSEDockSiteCannotReleaseForm);
  // NoDocking: nothing is accepted and the docked form leaves at once.
  site->SetRestriction(ldsrNoDocking);
  EXPECT_EQ(site->GetDockedForm(), nullptr);
  EXPECT_FALSE(b->GetDocked());
  EXPECT_FALSE(site->CanAccept(a));
  // Caught by hand instead of with EXPECT_THROW, because the message is checked too: it names the
  // site first and the refused form second.
  try {
    site->Dock(a);
    FAIL() << "docked";
  } catch (const EZSEDockSiteCannotAcceptForm& e) {
    EXPECT_EQ(e.GetMessage(), u"The \"Site\" docksite cannot accept the \"A\" form");
  }
  // Lifted before the forms are freed, so they leave a site that restricts nothing.
  site->SetRestriction(ldsrNone);
  Free(a);
  Free(b);
}

// The list accepts the same form more than once, so destroying a form has to clear every entry as
// well as the default and the docked form. A pointer left behind in one of these places would
// dangle.
TEST_F(DockSite, DestroyedFormLeavesEveryEntry) {
  auto* site = Add<TZSELayoutDockSite>(Root, laClient);
  auto* a = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* b = TCustomForm::CreateNew<TZSEForm>(nullptr);
  TZSELayoutDockSiteForms* forms = site->GetAllowedForms();
  forms->Add(a);
  forms->Add(b);
  forms->Add(a);
  forms->SetDefault(a);
  // Removing takes the first entry only.
  forms->Remove(a);
  EXPECT_EQ(forms->GetCount(), 2);
  // One entry for the form remains, so it can stay the default.
  EXPECT_EQ(forms->GetDefault(), a);
  forms->Add(a);
  // Shown first, so that the check after docking proves that docking itself took the window away.
  a->SetFormVisible(true);
  site->Dock(a);
  EXPECT_FALSE(a->GetVisible());  // drawn by the host, not in a window of its own
  EXPECT_TRUE(site->GetVisible());
  Free(a);
  // Three entries stood in the list, two of them for the destroyed form, which leaves one.
  EXPECT_EQ(forms->GetCount(), 1);
  EXPECT_EQ(forms->GetItem(0), b);
  EXPECT_EQ(forms->GetDefault(), nullptr);
  EXPECT_EQ(site->GetDockedForm(), nullptr);
  EXPECT_FALSE(site->GetVisible());
  Free(b);
}

// An empty site is normally hidden. Highlighting shows it as a target, yet it must not take the
// pointer, even at a point well inside its bounds.
TEST_F(DockSite, HighlightedSiteShowsButIsNotHit) {
  auto* site = Add<TZSELayoutDockSite>(Root, laClient);
  site->SetHighlighted(true);
  EXPECT_TRUE(site->GetVisible());
  Layout(TRect(0, 0, 100, 100));
  EXPECT_FALSE(site->HitTestSelf(TPoint(50, 50)));
  site->SetHighlighted(false);
  EXPECT_FALSE(site->GetVisible());
}

}  // namespace

namespace {

// Adds a group with three pages to the common root. The base SetUp must run first, because it
// creates the root that the group is attached to; the base TearDown frees the group and its pages
// with that root.
struct TabbedGroup : ContainersFixture {
  TZSELayoutTabbedGroup* Group = nullptr;
  // Held in the order of the group's page indexes. Tests that free the pages do so near their end
  // and do not use these pointers afterwards.
  TZSELayoutContainer* Pages[3] = {};
  void SetUp() override {
    ContainersFixture::SetUp();
    Group = Add<TZSELayoutTabbedGroup>(Root, laClient);
    // Names matter beyond error output: the chosen page is remembered, saved and loaded by name.
    const Char* names[3] = {u"P0", u"P1", u"P2"};
    for (int i = 0; i < 3; ++i) {
      Pages[i] = Add<TZSELayoutContainer>(Group, laClient);
      Pages[i]->SetName(names[i]);
    }
  }
  // Compares each page with the expected state, so it fails when the wanted page is hidden and
  // also when a second page is visible.
  bool OnlyVisible(int Index) const {
    for (int i = 0; i < 3; ++i)
      if (Pages[i]->GetVisible() != (i == Index)) return false;
    return true;
  }
};

TEST_F(TabbedGroup, OnePageIsShownAndRequestsAreClamped) {
  EXPECT_EQ(Group->GetPageCount(), 3);
  EXPECT_EQ(Group->GetPageIndex(), 0);  // the first page added
  EXPECT_TRUE(OnlyVisible(0));
  Group->SetPageIndex(1);
  EXPECT_TRUE(OnlyVisible(1));
  // An explicit switch is remembered as the user's choice, by the page's name.
  EXPECT_EQ(Group->GetUserSelectedPage(), u"P1");
  // Hiding the active page is overruled; showing another page switches to it.
  Pages[1]->SetVisible(false);
  EXPECT_TRUE(Pages[1]->GetVisible());
  Pages[2]->SetVisible(true);
  EXPECT_EQ(Group->GetPageIndex(), 2);
  EXPECT_TRUE(OnlyVisible(2));
  Group->SetPageIndex(-5);
  EXPECT_EQ(Group->GetPageIndex(), 0);
  Group->SetPageIndex(99);
  EXPECT_EQ(Group->GetPageIndex(), 2);
}

TEST_F(TabbedGroup, DisabledPagesLeaveAndComeBackToTheUsersChoice) {
  Group->SetPageIndex(1);
  // The page leaves the list, so P0 and P2 remain and index 1 now means P2. The user's choice of
  // P1 is remembered, which lets the group return to it once the page is enabled again.
  Pages[1]->SetEnabled(false);
  EXPECT_EQ(Group->GetPageCount(), 2);
  // Scripts and the inspector read both counts: the items and the pages among them.
  for (const auto& [name, count] : {std::pair<StringView, Int64>{u"Count", 3}, {u"PageCount", 2}}) {
    // Looked up by name at run time, as a script would do it. The expected count is printed on
    // failure to tell the two properties apart.
    PPropInfo info = GetPropInfo(Group, name);
    ASSERT_NE(info, nullptr) << count;
    EXPECT_TRUE(info->IsReadOnly());
    EXPECT_EQ(GetOrdProp(Group, info), count);
  }
  EXPECT_EQ(Group->GetActivePage(), Pages[2]);  // the page that moved into its place
  EXPECT_FALSE(Pages[1]->GetVisible());
  Pages[1]->SetVisible(true);  // a disabled page cannot be shown
  EXPECT_FALSE(Pages[1]->GetVisible());
  Pages[1]->SetEnabled(true);
  EXPECT_EQ(Group->GetActivePage(), Pages[1]);
  // Removing every page leaves no active page.
  for (auto* p : Pages) Free(p);
  // The freed pages have detached themselves from the group, so TearDown will not free them a
  // second time.
  EXPECT_EQ(Group->GetPageIndex(), -1);
}

TEST_F(TabbedGroup, StateAndAnimationChoice) {
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  // Written in lower case on purpose: the lookup of a page's name ignores case.
  ini->WriteString(u"G", u"ActivePage", u"p2");
  Group->LoadSettings(ini, u"G");
  EXPECT_EQ(Group->GetPageIndex(), 2);
  ini->WriteString(u"G", u"ActivePage", u"Missing");
  Group->LoadSettings(ini, u"G");
  // A name that matches no page falls back to the first page and does not keep page 2, which was
  // active before.
  EXPECT_EQ(Group->GetPageIndex(), 0);
  Group->SaveSettings(ini, u"G");
  EXPECT_EQ(ini->ReadString(u"G", u"ActivePage", u""), u"P0");
  Free(ini);

  // The time is limited to the range 0 to 5000, at both ends.
  Group->SetAnimationTime(7000);
  EXPECT_EQ(Group->GetAnimationTime(), 5000);
  Group->SetAnimationTime(-1);
  EXPECT_EQ(Group->GetAnimationTime(), 0);
  EXPECT_FALSE(Group->CanAnimate());
  bool reversed = false;
  Group->SetAnimation(tgaSlideHorizontal);
  // The caller owns the animator, so it is held in a smart pointer, and each reset frees the
  // former one before the next check.
  std::unique_ptr<TZCLFramesAnimator> a(Group->CreateSwitchAnimator(0, 2, reversed));
  EXPECT_NE(dynamic_cast<TZCLAnimatorSlideRightToLeft*>(a.get()), nullptr);
  a.reset(Group->CreateSwitchAnimator(2, 0, reversed));
  // Going to a higher index slides right to left and going back slides the other way, so the
  // direction follows the order of the pages.
  EXPECT_NE(dynamic_cast<TZCLAnimatorSlideLeftToRight*>(a.get()), nullptr);
  Group->SetAnimation(tgaPaperSlide);
  a.reset(Group->CreateSwitchAnimator(2, 0, reversed));
  // Here the way back is signalled through the output flag.
  EXPECT_TRUE(reversed);

  // The easing is a published enumeration, so skins and the inspector set it by name.
  EXPECT_EQ(GetEnumProp(Group, u"AnimationTransitionMode"), u"ateAccelerateDecelerate");
  SetEnumProp(Group, u"AnimationTransitionMode", u"ateTanh");
  EXPECT_EQ(Group->GetAnimationTransitionMode(), ateTanh);
}

TEST_F(TabbedGroup, AnimatedSwitchDrawsThroughTheAnimation) {
  Group->SetAnimation(tgaFade);
  Group->SetAnimationTime(100);
  // Gives the group a real size before the switch, so there is an area to animate.
  Layout(TRect(0, 0, 40, 30));
  Group->SetPageIndex(1);
  TZSEAnimation* animation = nullptr;
  // Animations are found by the object they belong to, so the group itself is the key.
  EXPECT_TRUE(TZSEAnimations::Find(Group, animation));
  // Stopped explicitly, so that the next search can find nothing but an animation started by the
  // later switch.
  TZSEAnimations::Stop(Group);
  EXPECT_FALSE(TZSEAnimations::Find(Group, animation));

  // With the interface's animations turned off, pages switch at once.
  UIAnimationsEnabled = false;
  Group->SetPageIndex(2);
  // The result is taken into a local so the global switch is restored before it is checked; later
  // tests then see animations enabled again.
  const bool animated = TZSEAnimations::Find(Group, animation);
  UIAnimationsEnabled = true;
  EXPECT_FALSE(animated);
  EXPECT_TRUE(OnlyVisible(2));
}

TEST_F(ContainersFixture, ContainerStateKeepsVisibilityAndStoredSize) {
  auto* c = Add<TZSELayoutContainer>(Root, laTop);
  c->SetName(u"Panel1");
  EXPECT_EQ(c->GetActualDisplayName(), u"Panel1");
  c->SetDisplayName(u"Library");
  EXPECT_EQ(c->GetActualDisplayName(), u"Library");
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  ini->WritePoint(u"F.Panel1", u"SizeStored", TPoint(100, 50));
  ini->WriteBool(u"F.Panel1", u"Visible", false);
  // Set before loading, because sizes are stored at 96 DPI and scaled on reading: 100 by 50
  // becomes 200 by 100.
  Root->SetCurrentDpi(192);
  c->LoadSettings(ini, u"F.Panel1");
  EXPECT_FALSE(c->GetVisible());
  EXPECT_EQ(c->GetStoredSize(), TSize(200, 100));
  c->SetVisible(true);
  c->SaveSettings(ini, u"F.Panel1");
  // The file held this key with false, so saving has to delete it and not merely skip writing it.
  EXPECT_FALSE(ini->ExistsKey(u"F.Panel1", u"Visible"));  // equal to InitialVisible
  // Scaled back to 96 DPI on saving, so a round trip at any one scale leaves the numbers as they
  // were.
  EXPECT_EQ(ini->ReadPoint(u"F.Panel1", u"SizeStored"), TPoint(100, 50));
  // Auto-hidden containers never store their visibility.
  c->SetAutoHide(true);
  c->SetVisible(false);
  c->SaveSettings(ini, u"F.Panel1");
  EXPECT_FALSE(ini->ExistsKey(u"F.Panel1", u"Visible"));
  Free(ini);
}

// A hidden container that the state shows comes back at the size the state stored for it.
TEST_F(ContainersFixture, AContainerTheStateShowsAsksForItsStoredSize) {
  auto* c = Add<TZSELayoutContainer>(Root, laTop);
  c->SetName(u"Panel1");
  Layout(TRect(0, 0, 200, 100));
  // Hidden after a layout pass 200 pixels wide, so the request for 30 by 40 below can come from
  // the loaded state alone.
  c->SetVisible(false);
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  ini->WritePoint(u"F.Panel1", u"SizeStored", TPoint(30, 40));
  ini->WriteBool(u"F.Panel1", u"Visible", true);
  // Takes the parent's section and adds the item's own name, which is how it arrives at F.Panel1.
  c->LoadSettingsTree(ini, u"F");
  EXPECT_TRUE(c->GetVisible());
  EXPECT_EQ(c->GetRequestedSize(), TSize(30, 40));
  Free(ini);
}

}  // namespace

#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

TEST_F(DockSite, AllowedFormsAreStoredByName) {
  auto* a = TCustomForm::CreateNew<TZSEForm>(nullptr);
  auto* b = TCustomForm::CreateNew<TZSEForm>(nullptr);
  a->SetName(u"Playlist");
  b->SetName(u"Library");
  auto* site = Add<TZSELayoutDockSite>(Root, laClient);
  site->SetName(u"Site");
  site->GetAllowedForms()->Add(a);
  site->GetAllowedForms()->Add(b);
  site->GetAllowedForms()->SetDefault(b);
  // The schema and the document are used for both directions; the forms must stay alive until
  // loading is done, as they are looked up by name.
  TZSESchema schema;
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  Root->SaveToXML(doc->Add(u"layout"), &schema);

  // Loading finds the forms by name; a name of no form is skipped, and so is a default that
  // is not among them.
  TZCLXMLNode* allowed = nullptr;
  // Walks the whole document, since the test does not rely on how deep the list is written. It is
  // a std::function because the lambda has to call itself.
  std::function<void(TZCLXMLNode*)> find = [&](TZCLXMLNode* n) {
    for (Integer i = 0; i < n->GetCount(); ++i) {
      TZCLXMLNode* c = n->GetNode(i);
      if (c->GetAttributes()->GetValue(u"name") == u"AllowedForms") allowed = c;
      find(c);
    }
  };
  find(doc->GetNode(0));
  ASSERT_NE(allowed, nullptr);
  EXPECT_EQ(allowed->GetAttributes()->GetValue(u"default"), u"Library");
  allowed->Add(u"form")->GetAttributes()->SetValue(u"name", u"Nowhere");
  TZSELayout* back = Create<TZSELayout>(nullptr);
  back->LoadFromXML(doc->GetNode(0), &schema);
  TZSELayoutCustomItem* item = nullptr;
  // The cast on the next line needs this item to be a dock site, which holds because the name
  // belongs to the one saved above.
  ASSERT_TRUE(back->FindItem(u"Site", item));
  TZSELayoutDockSiteForms* forms = static_cast<TZSELayoutDockSite*>(item)->GetAllowedForms();
  // The added name matches no form, so three entries in the document give two in the list, in
  // their saved order.
  ASSERT_EQ(forms->GetCount(), 2);
  EXPECT_EQ(forms->GetItem(0), a);
  EXPECT_EQ(forms->GetDefault(), b);
  // The loaded layout goes before the forms that its site refers to.
  Free(back);
  Free(doc);
  Free(a);
  Free(b);
}

}  // namespace

namespace {

// Records what a provider tells its clients: changed services and, as a tab control, pages.
class TRecordingClient : public TInterfacedObject, public IZSEBindingClient, public IZSEBindingClientTabControl {
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient, IZSEBindingClientTabControl)
 public:
  // Service changes are logged under the bare service name. Page events carry a leading mark, so
  // the two kinds can share one log.
  void Changed(TComponent*, const String& ServiceName) override { Log.push_back(ServiceName); }
  void ItemAdded(TObject* Item) override { Record(u"+", Item); }
  void ItemsChanged(TObject* Item) override { Record(u"*", Item); }
  void ItemChanged(TObject* Item) override { Record(u"~", Item); }
  // The new index stands between the mark and the name: P2 moved to index 2 is logged as >2P2.
  void ItemMoved(TObject* Item, Integer NewIndex) override { Record(u">" + IntToStr(NewIndex), Item); }
  void ItemRemoved(TObject* Item) override { Record(u"-", Item); }
  // Searches everything logged since the client was created. A hit proves that an event came at
  // some time, not when or how often.
  bool Saw(const String& Entry) const { return std::find(Log.begin(), Log.end(), Entry) != Log.end(); }
  std::vector<String> Log;

 private:
  // The casts are unchecked, so this holds just for items that are layout containers, as the pages
  // here are. The step to TComponent selects that base's GetName.
  void Record(const String& Kind, TObject* Item) {
    Log.push_back(Kind + static_cast<TComponent*>(static_cast<TZSELayoutContainer*>(Item))->GetName());
  }
};

// Asks the provider for a service by name and by interface type, so one name can offer several
// interfaces. The pointer starts out empty and stays so when nothing is found, which is why tests
// assert it before longer use.
template <class I>
IPtr<I> Service(IZSEBindingProvider* Provider, const String& Name) {
  IPtr<I> service;
  GetBindingService(Provider, Name, service);
  return service;
}

TEST_F(ContainersFixture, ContainerServicesReadAndToggle) {
  auto* c = Add<TZSELayoutContainer>(Root, laTop);
  c->SetVisible(true);
  IPtr<TRecordingClient> client(Create<TRecordingClient>());
  c->AddClient(client.get());
  // The lookup ignores case, while the notification further down arrives under the service's own
  // spelling.
  auto active = Service<IZSEBindingServiceDataBoolean>(c, u"isactive");
  ASSERT_TRUE(active);
  EXPECT_FALSE(active->GetBooleanValue());
  c->SetActive(true);
  EXPECT_TRUE(active->GetBooleanValue());
  EXPECT_TRUE(client->Saw(u"IsActive"));

  auto visibility = Service<IZSEBindingServiceAction>(c, u"Visibility");
  ASSERT_TRUE(visibility);
  // Executing toggles the state: the first call hides the container, and the second shows it
  // again.
  visibility->Execute();
  EXPECT_FALSE(c->GetVisible());
  EXPECT_FALSE(Service<IZSEBindingServiceDataBoolean>(c, u"Visibility")->GetBooleanValue());
  EXPECT_TRUE(client->Saw(u"Visibility"));
  visibility->Execute();
  EXPECT_TRUE(c->GetVisible());
  // Detached before the test lets go of its reference to the client.
  c->RemoveClient(client.get());
}

TEST_F(TabbedGroup, ServicesFollowTheActivePage) {
  IPtr<TRecordingClient> client(Create<TRecordingClient>());
  Group->AddClient(client.get());
  Pages[1]->SetDisplayName(u"Second");
  EXPECT_TRUE(client->Saw(u"~P1"));  // bound tab controls re-read the caption

  auto scroll = Service<IZSEBindingServiceActionScroll>(Group, u"ActivePage");
  ASSERT_TRUE(scroll);
  // Each starting value differs from the expected one, so an output that the service fails to
  // write would be noticed.
  Integer max = 0, min = -1, page = 0, step = 0, position = -1;
  scroll->GetScrollInfo(max, min, page, step, position);
  // Pages map to a scroll range from 0 to the last index 2, with a page and a step of 1.
  EXPECT_EQ((std::vector<Integer>{max, min, page, step, position}), (std::vector<Integer>{2, 0, 1, 1, 0}));
  position = 1;
  // The position is passed by reference and comes back corrected, which the request for 99 below
  // shows by returning 2.
  scroll->SetPosition(position);
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(Group, u"ActivePage")->GetTextValue(), u"Second");
  EXPECT_TRUE(client->Saw(u"ActivePage"));
  position = 99;
  scroll->SetPosition(position);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(Group, u"ActivePage")->GetIntegerValue(), 2);

  // The page's own visibility service cannot hide the active page; showing another switches.
  Service<IZSEBindingServiceAction>(Pages[2], u"Visibility")->Execute();
  EXPECT_TRUE(OnlyVisible(2));
  Service<IZSEBindingServiceAction>(Pages[0], u"Visibility")->Execute();
  EXPECT_EQ(Group->GetPageIndex(), 0);

  auto pages = Service<IZSEBindingServiceTabControl>(Group, u"Pages");
  ASSERT_TRUE(pages);
  std::vector<String> captions;
  pages->EnumItems([&](TObject* Item) { captions.push_back(pages->GetItemCaption(Item)); });
  // A page without a display name is listed under its name, so just the second entry differs.
  EXPECT_EQ(captions, (std::vector<String>{u"P0", u"Second", u"P2"}));
  pages->SetActiveItem(Pages[1], 0);
  EXPECT_EQ(pages->GetActiveItem(), Pages[1]);

  Pages[2]->SetEnabled(false);
  // To clients, disabling a page looks like its removal. Enabling it again reports an addition and
  // then a move to its place.
  EXPECT_TRUE(client->Saw(u"-P2"));
  Pages[2]->SetEnabled(true);
  EXPECT_TRUE(client->Saw(u"+P2"));
  EXPECT_TRUE(client->Saw(u">2P2"));
  Group->RemoveClient(client.get());

  for (auto* p : Pages) Free(p);
  // Without pages the text is empty and the index is -1, so bound controls still get an answer.
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(Group, u"ActivePage")->GetTextValue(), u"");
  EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(Group, u"ActivePage")->GetIntegerValue(), -1);
}

TEST_F(TabbedGroup, PagesNeverStoreTheirVisibility) {
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  // Obeying this key would switch pages, as showing a page makes it active. The size in the same
  // section is still taken.
  ini->WriteBool(u"G.P1", u"Visible", true);
  ini->WritePoint(u"G.P1", u"SizeStored", TPoint(10, 20));
  Pages[1]->LoadSettings(ini, u"G.P1");
  EXPECT_TRUE(OnlyVisible(0));  // the group decides
  EXPECT_EQ(Pages[1]->GetStoredSize(), TSize(10, 20));
  Pages[0]->SaveSettings(ini, u"G.P0");
  EXPECT_FALSE(ini->ExistsKey(u"G.P0", u"Visible"));
  Free(ini);
}

TEST_F(SplitView, SplitterVisibilityService) {
  auto* view = Add<TTestSplitView>(Root, laClient);
  Add<TZSELayoutItem>(view, laLeft, 100);
  Add<TZSELayoutItem>(view, laClient);
  Layout(TRect(0, 0, 600, 100));
  IPtr<TRecordingClient> client(Create<TRecordingClient>());
  view->AddClient(client.get());
  auto action = Service<IZSEBindingServiceAction>(view, u"SplitterVisibility");
  ASSERT_TRUE(action);
  action->Execute();
  EXPECT_FALSE(view->GetShowSplitter());
  EXPECT_FALSE(Service<IZSEBindingServiceDataBoolean>(view, u"SplitterVisibility")->GetBooleanValue());
  EXPECT_TRUE(client->Saw(u"SplitterVisibility"));
  // The service changes the setting, and the rectangle is read after another layout pass.
  Layout(TRect(0, 0, 600, 100));
  EXPECT_TRUE(view->GetSplitterRect().IsEmpty());
  view->RemoveClient(client.get());
}

TEST_F(ScrollView, ScrollBarServicesAndMakeVisible) {
  auto* view = Add<TZSELayoutScrollView>(Root, laClient);
  auto* content = Add<TZSELayoutItem>(view, laTop, 50, 1000);
  Root->SetCurrentDpi(192);
  Layout(TRect(0, 0, 200, 300));
  // Minimal sizes are at 96 DPI: the content is 2000 high here.
  auto vert = Service<IZSEBindingServiceActionScroll>(view, u"ScrollBarVert");
  auto horz = Service<IZSEBindingServiceAccessibility>(view, u"ScrollBarHorz");
  ASSERT_TRUE(vert && horz);
  Integer max = 0, min = -1, page = 0, step = 0, position = -1;
  vert->GetScrollInfo(max, min, page, step, position);
  // The content is 2000 high, so the range ends at 1999. The step of 28 is the 21 of the wheel
  // test scaled from 144 to 192 DPI.
  EXPECT_EQ((std::vector<Integer>{max, min, page, step, position}), (std::vector<Integer>{1999, 0, 300, 28, 0}));
  EXPECT_TRUE(Service<IZSEBindingServiceAccessibility>(view, u"ScrollBarVert")->GetAccessible());
  // The content is 100 wide at this scale and fits into 200, so there is nothing to scroll across.
  EXPECT_FALSE(horz->GetAccessible());
  position = 5000;
  vert->SetPosition(position);
  // The corrected position, 2000 - 300 = 1700, is written back to the caller.
  EXPECT_EQ(position, 1700);

  // Mode 0 scrolls just enough; an element taller than the view is aligned to its top; a
  // request from inside the content reaches the view.
  view->ScrollTo(TPoint(0, 0));
  view->MakeVisible(TRect(0, 400, 10, 450), 0);
  // The rectangle ends at 450 and the view shows 300, so scrolling by 150 just brings its lower
  // edge into sight.
  EXPECT_EQ(view->GetScrollPosition().Y, 150);
  view->MakeVisible(TRect(0, 600, 10, 1200), 0);
  // Rectangles are relative to the visible area, so the top at 600 is added to the current
  // position of 150, giving 750.
  EXPECT_EQ(view->GetScrollPosition().Y, 150 + 600);
  view->ScrollTo(TPoint(0, 0));
  auto* inner = Add<TZSELayoutItem>(content, laTop, 10, 10);
  inner->SetVisible(true);
  Layout(TRect(0, 0, 200, 300));
  // Mode 1 aligns the top of the rectangle with the top of the view, although less movement would
  // have made it visible.
  content->MakeVisible(TRect(0, 1000, 10, 1100), 1);
  EXPECT_EQ(view->GetScrollPosition().Y, 1000);
  // A pan in progress wins.
  view->Pan(TPoint(5, 5), 1);
  view->MakeVisible(TRect(0, 0, 10, 10), 1);
  EXPECT_EQ(view->GetScrollPosition().Y, 1000);
  // Ends the pan, so that the view is not left in the middle of one.
  view->Pan(TPoint(-1, -1), 4);
}

}  // namespace

#include "os/backends/headless/OS.Headless.h"
#include "zse/engine/ZSE.Forms.h"

namespace {

// Counts the times its layout is drawn.
class TPaintCountingForm : public TZSEForm {
  ZCL_CLASS(TPaintCountingForm, TZSEForm)
 public:
  using TZSEForm::TZSEForm;
  Integer Paints = 0;
  void PaintLayout(TZSERenderBuffer* Buffer) override {
    // Counted ahead of the inherited drawing, which still runs, so the form behaves as usual.
    ++Paints;
    TZSEForm::PaintLayout(Buffer);
  }
};

// The split follows the pointer on screen: each step of a drag is painted at once, not when the
// message queue next runs idle.
TEST(SplitViewOnAForm, EachStepOfADragIsPaintedAtOnce) {
  auto* form = TCustomForm::CreateNew<TPaintCountingForm>(nullptr);
  form->SetBounds(100, 100, 600, 100);
  auto* view = Create<TTestSplitView>();
  view->SetParent(form->GetLayout());
  view->SetAlignment(laClient);
  auto* left = Create<TZSELayoutItem>();
  left->SetParent(view);
  left->SetAlignment(laLeft);
  left->GetSizeMinimal()->SetValue(TSize(100, 0));
  auto* rest = Create<TZSELayoutItem>();
  rest->SetParent(view);
  rest->SetAlignment(laClient);
  form->SetFormVisible(true);
  view->SetSplitValue(50);
  // Works off the layout and painting still pending from the set-up, so they cannot be counted as
  // part of the drag.
  Headless::RunUntilIdle();
  TZSELayoutSplitViewSplitter* splitter = view->GetSplitter();
  ASSERT_EQ(splitter->GetBounds().Left, 150);
  // In the splitter's own coordinates: 2 pixels in from its left edge and halfway down.
  const TPoint grip(2, 50);
  splitter->MouseDown(TMouseButton::Left, {}, grip);
  // Read after the press, so a repaint caused by the press itself does not count.
  const Integer painted = form->Paints;
  // The message queue is not run between this move and the checks, so a higher count must come
  // from painting inside the call.
  splitter->MouseMove({}, TPoint(grip.X + 30, grip.Y));
  EXPECT_EQ(left->GetBounds().Width(), 180);
  EXPECT_GT(form->Paints, painted);
  splitter->MouseUp(TMouseButton::Left, {}, TPoint(grip.X + 30, grip.Y));
  Free(form);
}

}  // namespace
