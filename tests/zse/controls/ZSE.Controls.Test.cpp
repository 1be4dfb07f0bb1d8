/*
 * Checks skin controls from their placing arithmetic up to their XML form. The first tests call
 * the placing helper alone, with plain rectangles. Later ones put a small test control into a 100
 * by 50 container and check its bounds, stacking order, events, painting and hit testing after
 * changes to the control or its parent. The XML tests save a container's list of controls, load it
 * again and compare the two. Ownership runs through all of them: a freed handler must vanish from
 * the control that used it, and a control taken out of its container is left to the test to free.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "os/OS.Monitors.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZSE_TEST_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
// This branch belongs to the outer condition, so it is only consulted when the compiler has no
// __has_feature; the macro then tells that the address sanitizer is on.
#define ZSE_TEST_LEAK_CHECK 1
#endif
#ifdef ZSE_TEST_LEAK_CHECK
#include <cxxabi.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Pixels are stored row by row, so (12, 12) in a bitmap 100 wide is entry 12 * 100 + 12 = 1212.
// The point must lie inside the bitmap, as nothing is checked here.
TZCLPixel32 PixelAt(TZCLDib* Dib, Integer X, Integer Y) { return Dib->GetColors()[Y * Dib->GetWidth() + X]; }

// One row of the placing table: the arguments of Place after the parent rectangle, in their order,
// then the rectangle it must return.
struct PlaceCase {
  const char* Name;
  TAnchors Anchors;
  // Holds four distances from the parent's edges rather than a rectangle; a distance counts only
  // when its edge is anchored.
  TRect Margins;
  TSize Size;
  // Smallest width and height, then largest width and height. Zero sets no limit, so {0, 40, 0, 0}
  // only demands a height of 40 and {0, 0, 30, 0} only cuts the width to 30.
  TZSESizeLimits Limits;
  // 96 leaves margins and sizes as given; 192 doubles them.
  Integer Dpi;
  TRect Expected;
};

// Each axis is placed by itself: no anchor centres, one anchor measures from that edge, two
// anchors stretch between the margins. The check after the loop centres a width of 4 in -11 to 0:
// (-11 + 0 - 4) / 2 is -7.5 and must become -8, where plain integer division would give -7.
TEST(PlaceHelper, Placing) {
  // Both sides are odd, so centring an even size leaves a spare pixel and shows which side
  // receives it.
  const TRect parent(0, 0, 101, 51);
  const PlaceCase cases[] = {
      // 101 - 20 = 81 left over: 40 before, 41 after; 51 - 10 = 41: 20 above, 21 below.
      {"centred, odd pixel right and bottom", {}, TRect(), TSize(20, 10), {}, 96, TRect(40, 20, 60, 30)},
      {"near anchors keep the margins", {akLeft, akTop}, TRect(5, 6, 0, 0), TSize(20, 10), {}, 96,
       TRect(5, 6, 25, 16)},
      {"far anchors measure from the far edges", {akRight, akBottom}, TRect(0, 0, 5, 6), TSize(20, 10), {}, 96,
       TRect(76, 35, 96, 45)},
      {"both anchors span", {akLeft, akTop, akRight, akBottom}, TRect(10, 10, 10, 10), TSize(1, 1), {}, 96,
       TRect(10, 10, 91, 41)},
      // Span 31 high, but one frame is 40: the frame wins and passes the bottom margin.
      {"smallest size beats the span", {akLeft, akTop, akRight, akBottom}, TRect(10, 10, 10, 10), TSize(), {0, 40, 0, 0},
       96, TRect(10, 10, 91, 50)},
      {"largest size cuts the span", {akLeft, akRight}, TRect(), TSize(5, 10), {0, 0, 30, 0}, 96, TRect(0, 20, 30, 30)},
      {"margins and size scale with the DPI", {akLeft, akTop}, TRect(5, 5, 0, 0), TSize(20, 10), {}, 192,
       TRect(10, 10, 50, 30)},
      {"negative span becomes empty", {akLeft, akRight}, TRect(60, 0, 60, 0), TSize(0, 10), {}, 96,
       TRect(60, 20, 60, 30)},
      {"extent is capped", {akLeft, akTop}, TRect(), TSize(100000, 10), {}, 96, TRect(0, 0, 0x3FFF, 10)},
  };
  for (const PlaceCase& c : cases)
    EXPECT_EQ(TZSEPlaceHelper::Place(parent, c.Anchors, c.Margins, c.Size, c.Limits, c.Dpi), c.Expected) << c.Name;
  // Centring rounds toward minus infinity left of the origin too.
  EXPECT_EQ(TZSEPlaceHelper::Place(TRect(-11, 0, 0, 10), {}, TRect(), TSize(4, 10), {}, 96).Left, -8);
}

// Derive turns a position in pixels back into margins and a size at 96 DPI. At 192 DPI everything
// halves: left 20 gives 10, top 10 gives 5, right 200 - 80 = 120 gives 60, bottom 100 - 50 = 50
// gives 25. All four margins are filled although only left and top are anchored, and Place then
// returns the rectangle it started from.
TEST(PlaceHelper, DeriveIsTheInverseOfPlace) {
  TZSEPlaceInfo* info = Create<TZSEPlaceInfo>();
  info->SetAnchors({akLeft, akTop});
  TZSEPlaceHelper::Derive(info, TRect(0, 0, 200, 100), TPoint(20, 10), TSize(60, 40), {}, 192);
  EXPECT_EQ(info->GetMargins()->GetValue(), TRect(10, 5, 60, 25));
  EXPECT_EQ(info->GetSize()->GetValue(), TSize(30, 20));
  EXPECT_EQ(TZSEPlaceHelper::Place(TRect(0, 0, 200, 100), info->GetAnchors(), info->GetMargins()->GetValue(),
                                   info->GetSize()->GetValue(), {}, 192),
            TRect(20, 10, 80, 50));
  Free(info);
}

class TCountingHandler : public TZSEEventHandler {
  ZCL_CLASS(TCountingHandler, TZSEEventHandler)
 public:
  using TZSEEventHandler::TZSEEventHandler;
  // Grows with every call until a test sets it back, so a test that checks several cases must
  // clear it before each one.
  Integer Count = 0;
  void Execute(TObject*, TPersistent*) override { ++Count; }
};

// Fills its left half red.
class TZSETestControl : public TZSEControl {
  ZCL_CLASS(TZSETestControl, TZSEControl)
 public:
  using TZSEControl::TZSEControl;
  // Also counts the changes made while the control is being set up; clear it before measuring.
  Integer ChangeCount = 0;
  // Draws in the control's own coordinates, starting at (0, 0), and leaves the right half alone.
  // The uneven picture makes a horizontal flip visible, and the bare half shows whether the
  // background survives.
  void DrawContent(TZSERenderBuffer* Target) override {
    Target->FillRect(TRect(0, 0, GetWidth() / 2, GetHeight()), 0xFFFF0000);
  }

 protected:
  void DoChanged(Byte Flags) override {
    ++ChangeCount;
    TZSEControl::DoChanged(Flags);
  }
};

// Gives each test a fresh visible container at the origin, so a control's bounds equal its offsets
// in the container. Controls still inside at the end go with the container; a test must free only
// those it has taken out.
struct ControlsFixture : ::testing::Test {
  TZSELayoutContainer* Container = nullptr;
  void SetUp() override {
    Container = Create<TZSELayoutContainer>();
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 100, 50));
  }
  void TearDown() override { Free(Container); }
  // The anchors and size are set before the parent, so the control joins the container with its
  // place already complete. It has no owner, which leaves its lifetime to the container.
  TZSETestControl* Add(TAnchors Anchors = {akLeft, akTop}, TSize Size = TSize(20, 10)) {
    auto* control = Create<TZSETestControl>(nullptr);
    control->GetPlaceInfo()->SetAnchors(Anchors);
    control->GetPlaceInfo()->GetSize()->SetValue(Size);
    control->SetParent(Container);
    return control;
  }
};

using Control = ControlsFixture;

// With no anchors the control is centred: (100 - 20) / 2 = 40 from the left, and (200 - 20) / 2 =
// 90 once the container is widened. Neither a new container size nor new anchors need an explicit
// call to place the control again.
TEST_F(Control, JoinsItsContainerAndIsPlaced) {
  TZSETestControl* c = Add({}, TSize(20, 10));
  EXPECT_EQ(c->GetParent(), Container);
  EXPECT_EQ(Container->GetControls().size(), 1u);
  EXPECT_EQ(c->GetBounds(), TRect(40, 20, 60, 30));
  Container->SetBounds(TRect(0, 0, 200, 50));  // the container's layout moved on
  EXPECT_EQ(c->GetBounds(), TRect(90, 20, 110, 30));
  Container->SetBounds(TRect(0, 0, 100, 50));
  c->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  EXPECT_EQ(c->GetBounds(), TRect(0, 0, 20, 10));
  // Leaving the container also gives up the place in its order, hence the -1. From here on the
  // container no longer frees the control, so the test has to.
  c->SetParent(nullptr);
  EXPECT_TRUE(Container->GetControls().empty());
  EXPECT_EQ(c->GetZOrder(), -1);
  Free(c);
}

TEST(ScrollViewControls, ControlsSetTheContentAndScrollWithIt) {
  auto* view = Create<TZSELayoutScrollView>();
  view->SetVisible(true);
  view->SetBounds(TRect(10, 20, 110, 320));  // 100 by 300
  auto* low = Create<TZSETestControl>(nullptr);
  low->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  low->GetPlaceInfo()->GetMargins()->SetValue(TRect(5, 900, 0, 0));
  low->GetPlaceInfo()->GetSize()->SetValue(TSize(20, 50));
  // The content reaches to the lower edge of the control: top margin 900 plus height 50.
  low->SetParent(view);
  // Nothing but the control makes the content 950 high: the view scrolls down to it.
  EXPECT_EQ(view->GetContentSize().cy, 950);
  EXPECT_TRUE(view->ContentExceedsView());
  TZSEScrollInfo info;
  EXPECT_TRUE(view->GetScrollInfo(true, info));
  // Max is the last row, not the number of rows: 950 rows run from 0 to 949. Page is the height of
  // the view.
  EXPECT_EQ(info.Max, 949);
  EXPECT_EQ(info.Page, 300);
  EXPECT_EQ(low->GetBounds(), TRect(15, 920, 35, 970));
  // The furthest position still fills the view: 950 - 300 = 650, so 1000 is cut to that. The
  // control then stands at 20 + 900 - 650 = 270.
  view->ScrollTo(TPoint(0, 1000));
  EXPECT_EQ(view->GetScrollPosition(), TPoint(0, 650));
  EXPECT_EQ(low->GetBounds(), TRect(15, 270, 35, 320)) << "the control moved with the content";
  // Moving the control up shrinks the content; the position is clamped at the next pass.
  low->GetPlaceInfo()->GetMargins()->SetValue(TRect(5, 100, 0, 0));
  EXPECT_EQ(view->GetContentSize().cy, 150);
  // The content size is already new before this call, but the scroll position waits for it.
  // Content of 150 fits into 300, so the position returns to 0 and the control stands at 20 + 100
  // = 120.
  view->Realign();
  EXPECT_EQ(view->GetScrollPosition(), TPoint(0, 0));
  EXPECT_EQ(low->GetBounds(), TRect(15, 120, 35, 170));
  Free(view);
}

// A control can be parented neither to itself nor to an item that holds no controls. The refusal
// has to come before the old parent is left, or the control would end up in no list at all.
TEST_F(Control, RefusedParentsChangeNothing) {
  TZSETestControl* c = Add();
  TZSELayoutItem* plain = Create<TZSELayoutItem>();
  EXPECT_THROW(c->SetParent(c), EInvalidOperation);
  EXPECT_THROW(c->SetParent(plain), EInvalidOperation);
  EXPECT_EQ(c->GetParent(), Container);
  EXPECT_EQ(Container->GetControls().size(), 1u);
  Free(plain);
}

TEST_F(Control, ZOrder) {
  TZSETestControl* a = Add();
  TZSETestControl* b = Add();
  TZSETestControl* c = Add();
  // An index beyond the end means the last place, here 2, while a negative one is ignored. Moving
  // a control closes the gap it leaves, so the others keep their relative order.
  a->SetZOrder(100);
  EXPECT_EQ(Container->GetControls(), (std::vector<TZSECustomVisualItem*>{b, c, a}));
  EXPECT_EQ(a->GetZOrder(), 2);
  c->SetZOrder(-1);  // an invalid index does nothing
  EXPECT_EQ(c->GetZOrder(), 1);
  c->SetZOrder(0);
  EXPECT_EQ(Container->GetControls(), (std::vector<TZSECustomVisualItem*>{c, b, a}));
}

// Between BeginUpdate and EndUpdate the new settings are stored, but the bounds stay as they were
// and DoChanged is not called. The last EndUpdate delivers one change for all three settings and
// places the control: 100 - 30 = 70 and 50 - 20 = 30.
TEST_F(Control, ChangesUnderALockArriveOnce) {
  TZSETestControl* c = Add();
  c->ChangeCount = 0;
  c->BeginUpdate();
  c->GetPlaceInfo()->SetAnchors({akRight, akBottom});
  c->GetPlaceInfo()->GetSize()->SetValue(TSize(30, 20));
  c->SetEnabled(false);
  EXPECT_EQ(c->GetBounds(), TRect(0, 0, 20, 10));
  EXPECT_EQ(c->ChangeCount, 0);
  c->EndUpdate();
  EXPECT_EQ(c->ChangeCount, 1);
  EXPECT_EQ(c->GetBounds(), TRect(70, 30, 100, 50));
}

TEST(ControlProperties, OpacityIsClamped) {
  // Values outside 0 to 255 go to the nearer end; 254 and 255 make sure the top end itself is not
  // cut short.
  const std::pair<Integer, Integer> cases[] = {{300, 255}, {255, 255}, {254, 254}, {128, 128}, {0, 0}, {-3, 0}};
  TZSEControl* c = Create<TZSEControl>(nullptr);
  for (auto [value, expected] : cases) {
    c->SetBlendingModeOpacity(value);
    EXPECT_EQ(c->GetBlendingModeOpacity(), expected) << value;
  }
  Free(c);
}

// OnEnter and OnExit are published: a skin's script finds them by name and sets the control's own.
TEST(ControlProperties, FocusEventsArePublished) {
  // The method is never called; its address together with that of the object only gives the test a
  // handler it can recognise.
  struct TSink : TObject {
    void Notify(TObject*) {}
  } sink;
  const TNotifyEvent handler(&sink, &TSink::Notify);
  TZSEControl* c = Create<TZSEControl>(nullptr);
  for (const auto& [name, event] : {std::pair{u"OnEnter", &TZSEControl::OnEnter}, std::pair{u"OnExit", &TZSEControl::OnExit}}) {
    PPropInfo prop = GetPropInfo(c, name);
    ASSERT_NE(prop, nullptr) << StringToUTF8(name);
    EXPECT_EQ(prop->PropType->Kind, tkMethod);
    // Written through the type information and read back from the member directly, which proves
    // that the published name leads to the right event.
    SetMethodProp(c, name, handler.AsMethod());
    EXPECT_TRUE((c->*event).AsMethod() == handler.AsMethod()) << StringToUTF8(name);
  }
  Free(c);
}

TEST(ControlHandlers, AFreedSiblingIsDroppedFromItsOwnSlotOnly) {
  using TGet = TZSEEventHandler* (TZSEControl::*)() const;
  using TSet = void (TZSEControl::*)(TZSEEventHandler*);
  const std::pair<TGet, TSet> slots[] = {
      {&TZSEControl::GetOnClick, &TZSEControl::SetOnClick},
      {&TZSEControl::GetOnMouseDown, &TZSEControl::SetOnMouseDown},
      {&TZSEControl::GetOnMouseUp, &TZSEControl::SetOnMouseUp},
      {&TZSEControl::GetOnMouseMove, &TZSEControl::SetOnMouseMove},
      {&TZSEControl::GetOnMouseEnter, &TZSEControl::SetOnMouseEnter},
      {&TZSEControl::GetOnMouseLeave, &TZSEControl::SetOnMouseLeave},
  };
  // Handlers of the control's own owner: only the owner tells the control of their removal.
  TComponent* owner = Create<TComponent>(nullptr);
  TZSEControl* c = Create<TZSEControl>(owner);
  std::vector<TZSEEventHandler*> handlers;
  for (const auto& slot : slots) {
    handlers.push_back(Create<TCountingHandler>(owner));
    (c->*slot.second)(handlers.back());
  }
  // After each removal all slots are checked, not just the one concerned. Once handler 2 is freed,
  // slots 0 to 2 must be null and 3 to 5 must still hold their own handlers.
  for (size_t freed = 0; freed < std::size(slots); ++freed) {
    Free(handlers[freed]);
    for (size_t i = 0; i < std::size(slots); ++i)
      EXPECT_EQ((c->*slots[i].first)(), i <= freed ? nullptr : handlers[i]) << "freed " << freed << ", slot " << i;
  }
  // Takes the control with it; the handlers have already left the owner one by one.
  Free(owner);
}

TEST(ControlHandlers, AHandlerServingTwoEventsIsDroppedAfterOneIsCleared) {
  // Handlers of the control's owner and of another: either way the control must not keep the
  // second slot's handler once it is freed.
  for (const bool sameOwner : {true, false}) {
    TComponent* owner = Create<TComponent>(nullptr);
    TComponent* other = Create<TComponent>(nullptr);
    TZSEControl* c = Create<TZSEControl>(owner);
    TZSEEventHandler* handler = Create<TCountingHandler>(sameOwner ? owner : other);
    c->SetOnClick(handler);
    c->SetOnMouseDown(handler);
    // The handler still serves OnMouseDown, so clearing this slot must not end the control's watch
    // on the handler's removal.
    c->SetOnClick(nullptr);
    Free(handler);
    EXPECT_EQ(c->GetOnMouseDown(), nullptr) << "same owner " << sameOwner;
    Free(owner);
    Free(other);
  }
}

// A click needs the left button, a release inside the control and a movement below the system's
// drag distance on both axes. The last case moves a single pixel, from the corner pixel (19, 9) to
// just outside, so only leaving the control can refuse it.
TEST_F(Control, ClickNeedsAReleaseInsideWithoutMoving) {
  TZSETestControl* c = Add();
  TCountingHandler* onClick = Create<TCountingHandler>(nullptr);
  TCountingHandler* onUp = Create<TCountingHandler>(nullptr);
  c->SetOnClick(onClick);
  c->SetOnMouseUp(onUp);
  const Integer threshold = GetSystemMetrics(SM_CXDRAG);
  struct {
    TPoint Down, Up;
    Integer Clicks;
  } cases[] = {
      {TPoint(5, 5), TPoint(5, 5), 1},
      {TPoint(5, 5), TPoint(5 + threshold - 1, 5), 1},
      {TPoint(5, 5), TPoint(5 + threshold, 5), 0},
      {TPoint(5, 5), TPoint(5, 5 + threshold), 0},
      {TPoint(19, 9), TPoint(20, 9), 0},  // outside the control
  };
  for (const auto& k : cases) {
    onClick->Count = 0;
    c->MouseDown(mbLeft, {}, k.Down);
    c->MouseUp(mbLeft, {}, k.Up);
    EXPECT_EQ(onClick->Count, k.Clicks) << k.Up.X << "," << k.Up.Y;
  }
  // The release event runs for every left release, including the three that are no click and the
  // one outside the control.
  EXPECT_EQ(onUp->Count, 5);
  c->MouseDown(mbRight, {}, TPoint(5, 5));
  c->MouseUp(mbRight, {}, TPoint(5, 5));
  EXPECT_EQ(onClick->Count, 0);
  // A freed handler is dropped.
  Free(onClick);
  // The test's own pointer is dangling now, so only the control's slot may be looked at. The press
  // and release that follow must get by without a click handler.
  EXPECT_EQ(c->GetOnClick(), nullptr);
  c->MouseDown(mbLeft, {}, TPoint(5, 5));
  c->MouseUp(mbLeft, {}, TPoint(5, 5));
  Free(onUp);
}

struct PaintCase {
  const char* Name;
  bool FlipH, FlipV;
  Integer Opacity;
  TZCLBlendMode Mode;
};

// The control covers columns 10 to 29 on a blue ground. Column 12 lies in its red half, 25 in the
// half it leaves bare, and 9 just outside it.
TEST_F(Control, PaintsFlippedAndBlendedAtItsPlace) {
  TZSETestControl* c = Add({akLeft, akTop}, TSize(20, 10));
  c->GetPlaceInfo()->GetMargins()->SetValue(TRect(10, 10, 0, 0));
  // Each call paints into a new buffer, so nothing from an earlier setting shows through; the
  // caller frees it.
  auto paint = [&] {
    TZSERenderBuffer* buffer = TZSERenderBuffer::New(100, 50);
    buffer->Reset();
    buffer->FillRect(TRect(0, 0, 100, 50), 0xFF0000FF);
    c->DrawControl(buffer);
    return buffer;
  };
  // Left half red, right half untouched.
  TZSERenderBuffer* b = paint();
  EXPECT_EQ(PixelAt(b, 12, 12).R, 255);
  EXPECT_EQ(PixelAt(b, 25, 12).B, 255);
  EXPECT_EQ(PixelAt(b, 9, 12).B, 255);
  Free(b);

  // Offsets are mirrored within the 20 columns: column 12, offset 2, now shows offset 17, which is
  // bare, and column 25, offset 15, shows offset 4, which is red.
  c->SetFlipHorizontally(true);
  b = paint();
  EXPECT_EQ(PixelAt(b, 12, 12).B, 255);
  EXPECT_EQ(PixelAt(b, 25, 12).R, 255);
  EXPECT_EQ(PixelAt(b, 25, 12).B, 0);
  Free(b);

  c->SetFlipHorizontally(false);
  // Red at 128 of 255 over opaque blue leaves about 128 red and 127 blue; the tolerance of 1
  // allows for rounding. The bare half must stay pure blue, since opacity applies only to what was
  // drawn.
  c->SetBlendingModeOpacity(128);
  b = paint();
  const TZCLPixel32 p = PixelAt(b, 12, 12);
  EXPECT_NEAR(p.R, 128, 1);
  EXPECT_NEAR(p.B, 127, 1);
  EXPECT_EQ(p.A, 255);
  EXPECT_EQ(PixelAt(b, 25, 12).B, 255);
  Free(b);
}

// A flipped or blended paint keeps its layer for the next one. A run that ends without the units'
// finalization (a fuzz run does) must leave every kept layer where the leak check at its end still
// reaches it: the child, a fresh run of this test alone, destroys the static objects as the end of
// a program does, then checks.
TEST_F(Control, KeptLayersOutliveTheStaticObjects) {
#ifndef ZSE_TEST_LEAK_CHECK
  GTEST_SKIP() << "needs the leak sanitizer";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TZSETestControl* c = Add();
  // Partial opacity sends the painting through a layer, which is what this test needs to exist.
  c->SetBlendingModeOpacity(128);
  // The leak check returns nonzero when it finds something and does not end the process, so its
  // result can become the exit code. Leaving with _exit avoids running the exit handlers again.
  EXPECT_EXIT(
      {
        TZSERenderBuffer* buffer = TZSERenderBuffer::New(100, 50);
        c->DrawControl(buffer);
        Free(buffer);
        abi::__cxa_finalize(nullptr);  // the destructors that the end of a program runs
        _exit(__lsan_do_recoverable_leak_check() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Control, HitTestFollowsBoundsAndVisibility) {
  TZSETestControl* c = Add();
  c->GetSkin()->SetHitTestMode(ihtmOpaque);
  TZSELayoutHitTestInfo info;
  info.Point = TPoint(5, 5);
  EXPECT_TRUE(Container->HitTestChildren(info));
  EXPECT_EQ(ZSEControlFromHit(info), c);
  EXPECT_FALSE(c->HitTestControl(TPoint(25, 5), 0));
  c->SetVisible(false);
  // A fresh record, so the hit found before cannot linger and be taken for a new one.
  TZSELayoutHitTestInfo again;
  again.Point = TPoint(5, 5);
  Container->HitTestChildren(again);
  EXPECT_EQ(ZSEControlFromHit(again), nullptr);
}

}  // namespace

namespace {

// A control that belongs to the skin manager and is only linked into containers.
class TZSETestLinkedControl : public TZSEControl {
  ZCL_CLASS(TZSETestLinkedControl, TZSEControl)
 public:
  // The style decides how a container treats the control: it saves a link by name instead of the
  // contents, and lets go of the control when it is itself freed.
  explicit TZSETestLinkedControl(TComponent* AOwner) : TZSEControl(AOwner) { SetControlStyle(ZSEControlStyleLinked); }
};

// Linked controls register with the skin manager.
struct ControlsXml : ControlsFixture {
  void SetUp() override {
    ControlsFixture::SetUp();
    // Loading creates controls from the class name in the XML, which works only for registered
    // classes.
    RegisterClasses({TZSETestControl::StaticClass(), TZSETestLinkedControl::StaticClass()});
    SkinManager();
  }
  void TearDown() override {
    // The controls go first, while their classes are still registered.
    ControlsFixture::TearDown();
    UnRegisterClasses({TZSETestControl::StaticClass(), TZSETestLinkedControl::StaticClass()});
  }
};

TEST_F(ControlsXml, SavesAndLoadsTheControlList) {
  TZSESchema schema;
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* root = doc->Add(u"skin");
  // A container without controls writes no list node at all, not an empty one.
  TZCLXMLNode* empty = root->Add(u"empty");
  Container->SaveControls(empty, &schema);
  EXPECT_EQ(empty->FindNode(u"controls"), nullptr);

  TZSETestControl* a = Add({akLeft, akBottom}, TSize(20, 10));
  a->SetName(u"Alpha");
  a->GetPlaceInfo()->GetMargins()->SetValue(TRect(1, 2, 3, 4));
  a->SetBlendingModeOpacity(100);
  a->GetAnnotations()->SetValue(u"PositionLocked", u"1");
  TZSETestLinkedControl* linked = Create<TZSETestLinkedControl>(nullptr);
  linked->SetName(u"SharedView");
  linked->SetParent(Container);
  TZCLXMLNode* node = root->Add(u"container");
  Container->SaveControls(node, &schema);
  TZCLXMLNode* list = node->FindNode(u"controls");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  TZCLXMLAttributes* first = list->GetNode(0)->GetAttributes();
  EXPECT_EQ(list->GetNode(0)->GetNodeName(), u"control");
  // The class is written without its TZSE prefix, and loading must find it again from this shorter
  // name.
  EXPECT_EQ(first->GetValue(u"class"), u"TestControl");
  EXPECT_EQ(first->GetValue(u"name"), u"Alpha");
  TZCLXMLAttributes* second = list->GetNode(1)->GetAttributes();
  // A linked control is stored by name only; its missing class attribute reads as an empty string.
  EXPECT_EQ(second->GetValue(u"link"), u"SharedView");
  EXPECT_EQ(second->GetValue(u"class"), u"");

  // Unknown classes and links to nothing are skipped; links ignore ASCII case.
  TZCLXMLNode* bogus = list->Add(u"control");
  bogus->GetAttributes()->AddString(u"class", u"NoSuchControl");
  list->Add(u"control")->GetAttributes()->AddString(u"link", u"Nobody");
  // The list now has four entries, of which two can be resolved, so the copy must end up with
  // exactly two controls.
  list->GetNode(1)->GetAttributes()->SetValue(u"link", u"sharedVIEW");

  TZSELayoutContainer* copy = Create<TZSELayoutContainer>();
  copy->SetVisible(true);
  copy->SetBounds(TRect(0, 0, 100, 50));
  copy->LoadControls(node, &schema);
  ASSERT_EQ(copy->GetControls().size(), 2u);
  auto* b = dynamic_cast<TZSETestControl*>(copy->GetControls()[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetName(), u"Alpha");
  EXPECT_EQ(b->GetPlaceInfo()->GetAnchors(), (TAnchors{akLeft, akBottom}));
  EXPECT_EQ(b->GetPlaceInfo()->GetMargins()->GetValue(), TRect(1, 2, 3, 4));
  EXPECT_EQ(b->GetPlaceInfo()->GetSize()->GetValue(), TSize(20, 10));
  EXPECT_EQ(b->GetBlendingModeOpacity(), 100);
  EXPECT_EQ(b->GetAnnotations()->GetValue(u"PositionLocked"), u"1");
  // Anchored left and bottom in a height of 50: the lower edge is 50 - 4 = 46 and the upper 46 -
  // 10 = 36. The top and right margins play no part here but must still survive saving.
  EXPECT_EQ(b->GetBounds(), TRect(1, 36, 21, 46));
  // Loading a link fetches the existing control rather than making another, and so moves it out of
  // the first container.
  EXPECT_EQ(copy->GetControls()[1], linked);
  EXPECT_EQ(linked->GetParent(), copy);

  // Saved again, the list reads the same.
  TZCLXMLNode* again = root->Add(u"again");
  copy->SaveControls(again, &schema);
  ASSERT_EQ(again->FindNode(u"controls")->GetCount(), 2);
  TZCLXMLNode* place = again->FindNode(u"controls")->GetNode(0)->FindNode(u"properties");
  ASSERT_NE(place, nullptr);

  // Freeing the container detaches the linked control instead of freeing it.
  Free(copy);
  EXPECT_EQ(linked->GetParent(), nullptr);
  Free(linked);
  Free(doc);
}

// A control's resize handler is written with it and read back by name; its parent is published
// for the inspector but stored by the nesting of the list alone.
TEST_F(ControlsXml, TheResizeHandlerTravelsWithTheControlAndTheParentIsNotStored) {
  // The name is needed because the saved list refers to the handler by it. Without an owner, the
  // test must free the handler itself.
  TCountingHandler* handler = Create<TCountingHandler>(nullptr);
  handler->SetName(u"Resized");
  TZSETestControl* a = Add();
  a->SetName(u"Alpha");
  a->SetOnResize(handler);
  ASSERT_NE(GetPropInfo(a, u"Parent"), nullptr);
  EXPECT_FALSE(IsStoredProp(a, GetPropInfo(a, u"Parent")));
  TZSESchema schema;
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* node = doc->Add(u"container");
  Container->SaveControls(node, &schema);
  TZCLXMLNode* properties = node->FindNode(u"controls")->GetNode(0)->FindNode(u"properties");
  ASSERT_NE(properties, nullptr);
  std::vector<String> names;
  for (Integer i = 0; i < properties->GetCount(); ++i)
    names.push_back(properties->GetNode(i)->GetAttributes()->GetValue(u"name"));
  EXPECT_NE(std::find(names.begin(), names.end(), u"OnResize"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), u"Parent"), names.end());
  // Empties the container so that the single control counted after loading can only come from the
  // XML.
  Container->ClearControls();

  TZSESchema loading;
  Container->LoadControls(node, &loading);
  // Loading only notes the names of referenced components; the handler is attached in this second
  // step, when the callback turns each name into an object.
  loading.ResolveReferences([&](const String& Name) -> TComponent* { return Name == u"Resized" ? handler : nullptr; });
  ASSERT_EQ(Container->GetControls().size(), 1u);
  EXPECT_EQ(Container->GetControls()[0]->GetOnResize(), handler);
  Container->ClearControls();
  Free(doc);
  Free(handler);
}

// Every control of a loaded list joins the manager's controls, found by name until it is freed.
TEST_F(ControlsXml, ControlsLoadedFromAListAreFoundByName) {
  TZSESchema schema;
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* node = doc->Add(u"container");
  TZSETestControl* a = Add();
  a->SetName(u"Alpha");
  Container->SaveControls(node, &schema);
  // Freeing the control also takes it out of the container and the manager, so the search below
  // must fail and a later find can only be the loaded one.
  Free(a);
  TComponent* found = nullptr;
  EXPECT_FALSE(SkinManager()->FindControl(u"Alpha", found));

  Container->LoadControls(node, &schema);
  ASSERT_EQ(Container->GetControls().size(), 1u);
  // The name was saved as Alpha; the manager's search ignores case.
  ASSERT_TRUE(SkinManager()->FindControl(u"alpha", found));
  EXPECT_EQ(found, Container->GetControls()[0]);
  Container->ClearControls();
  // Clearing the list frees the control, so the manager must no longer find it.
  EXPECT_FALSE(SkinManager()->FindControl(u"Alpha", found));
  Free(doc);
}

}  // namespace
