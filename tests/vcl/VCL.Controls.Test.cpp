/*
 * Builds small trees of controls on a headless desktop and checks how the tree lays itself out,
 * scales, routes keys and mouse input, paints and dispatches messages. Tests build a root with
 * Make, which frees it at the end of the scope, and hang children below it with Child. They then
 * either call the layout methods directly or show the root, inject input through Headless and call
 * RunUntilIdle so that the handlers run. Small control classes record what reaches them in
 * vectors, and the tests compare those with the expected sequence. Injected mouse points are
 * screen coordinates, while the recorded ones are relative to the control, so the origins of root
 * and child have to be subtracted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "os/OS.Codecs.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"

namespace {

// Frees a control at the end of the scope (before the fixture clears the windows).
template <class T>
struct TOwned {
  T* Ptr;
  explicit TOwned(T* P) : Ptr(P) {}
  // Locals are destroyed in reverse order, so a child held by its own TOwned and declared after
  // its parent is freed before that parent.
  ~TOwned() { Free(Ptr); }
  T* operator->() const { return Ptr; }
  // Lets a holder be passed wherever a plain control pointer is expected, such as the Parent
  // argument of Child.
  operator T*() const { return Ptr; }
};

// The holder is returned as a temporary and built directly in the caller's variable, so no copy
// exists and Free runs once. A null Parent leaves the control as a root.
template <class T>
TOwned<T> Make(TWinControl* Parent = nullptr) {
  T* control = Create<T>(nullptr);
  if (Parent) control->SetParent(Parent);
  return TOwned<T>(control);
}

// Bounds and alignment are set before the parent, so the parent's first layout pass already sees
// the final values. The control has no owner and the result is a raw pointer that the tests do not
// free themselves.
template <class T>
T* Child(TWinControl* Parent, TRect Bounds, TAlign Align = alNone) {
  T* control = Create<T>(nullptr);
  control->SetBoundsRect(Bounds);
  control->SetAlign(Align);
  control->SetParent(Parent);
  return control;
}

// A windowed control that fills itself with its colour, and a windowless one.
class TSolid : public TCustomControl {
  ZCL_CLASS(TSolid, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  std::vector<String> Events;

 protected:
  // Filling the whole client area with one colour lets a single pixel tell which control was drawn
  // there.
  void Paint() override {
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
  }
};

class TSolidGraphic : public TGraphicControl {
  ZCL_CLASS(TSolidGraphic, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;
  std::vector<String> Events;
  Integer AutoWidth = -1;  // >= 0: the size CanAutoSize asks for
  Integer AutoHeight = -1;
  // A dimension left at -1 keeps the proposed value. With 50 and 20 set, a proposal of 100 x 100
  // becomes 50 x 20.
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override {
    if (AutoWidth >= 0) NewWidth = AutoWidth;
    if (AutoHeight >= 0) NewHeight = AutoHeight;
    return true;
  }

 protected:
  void Paint() override {
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
  }
  void MouseDown(TMouseButton, TShiftState Shift, Integer X, Integer Y) override {
    // X and Y are relative to this control. The suffix marks the second press of a double click,
    // which arrives here as a further press and not through a separate method.
    Events.push_back(Format(u"down %d,%d%s", {X, Y, String(Shift.Contains(ssDouble) ? u" double" : u"")}));
  }
  void MouseMove(TShiftState, Integer X, Integer Y) override { Events.push_back(Format(u"move %d,%d", {X, Y})); }
  void MouseUp(TMouseButton, TShiftState, Integer X, Integer Y) override {
    Events.push_back(Format(u"up %d,%d", {X, Y}));
  }
  void Click() override { Events.push_back(u"click"); }
};

// A root that records the dialog keys and child keys it is offered and takes the dialog keys.
class TKeyRoot : public TSolid {
  ZCL_CLASS(TKeyRoot, TSolid)
  VCL_MESSAGES()
 public:
  using TSolid::TSolid;
  std::vector<WPARAM> DialogKeys;
  std::vector<WPARAM> ChildKeys;

 protected:
  // The nonzero result tells the sender that the key was taken. There is no call to the inherited
  // handling, so the key goes no further.
  void CMDialogKey(TMessage& Message) {
    DialogKeys.push_back(Message.WParam);
    Message.Result = 1;
  }
  void CMChildKey(TMessage& Message) {
    ChildKeys.push_back(Message.WParam);
    // The lookup starts at the base class's table, past this class's own entry, so the default
    // handling still runs and passes the key on to the parent.
    InheritedMessage(inherited::MessageTable(), Message);
  }
};

const TMessageTable& TKeyRoot::MessageTable() {
  // Built once, on the first call, and linked to the base class's table so that messages without
  // an entry here are looked up there.
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(CM_DIALOGKEY, &TKeyRoot::CMDialogKey),
                                                                VCL_MESSAGE(CM_CHILDKEY, &TKeyRoot::CMChildKey)});
  return table;
}

// A focusable control that may claim the arrow keys.
class TKeyControl : public TSolid {
  ZCL_CLASS(TKeyControl, TSolid)
  VCL_MESSAGES()
 public:
  using TSolid::TSolid;
  bool WantArrows = false;
  std::vector<Word> Keys;

 protected:
  // Key is passed by reference, so it is recorded before the inherited code has a chance to change
  // it.
  void KeyDown(Word& Key, TShiftState Shift) override {
    Keys.push_back(Key);
    inherited::KeyDown(Key, Shift);
  }
  // Answers the question asked before an arrow key is delivered: with the flag the arrow comes to
  // KeyDown, with 0 it is offered as a dialog key instead.
  void WMGetDlgCode(TMessage& Message) { Message.Result = WantArrows ? DLGC_WANTARROWS : 0; }
};

const TMessageTable& TKeyControl::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_GETDLGCODE, &TKeyControl::WMGetDlgCode)});
  return table;
}

class ControlsTest : public THeadlessTest {};

// ---- layout -----------------------------------------------------------------------------------

TEST_F(ControlsTest, AlignFillsTheClientAreaInsidePaddingAndMargins) {
  auto parent = Make<TWinControl>();
  parent->SetBounds(0, 0, 200, 150);
  parent->GetPadding()->SetBounds(5, 5, 5, 5);
  TControl* top = Child<TSolidGraphic>(parent, TRect(0, 0, 10, 20), alTop);
  // Margins count in the layout only with this flag on. The other children leave it off and sit
  // directly against the padding or their neighbour.
  top->SetAlignWithMargins(true);
  top->GetMargins()->SetBounds(1, 2, 3, 4);
  TControl* bottom = Child<TSolidGraphic>(parent, TRect(0, 0, 10, 10), alBottom);
  TControl* left = Child<TSolidGraphic>(parent, TRect(0, 0, 30, 10), alLeft);
  TControl* right = Child<TSolidGraphic>(parent, TRect(0, 0, 40, 10), alRight);
  TControl* client = Child<TSolidGraphic>(parent, TRect(0, 0, 10, 10), alClient);

  // Top takes its margins: 5 + 2 down, 5 + 1 in; the rest starts below its bottom margin.
  EXPECT_EQ(top->GetBoundsRect(), TRect(6, 7, 192, 27));
  // Top and bottom are placed before left and right, so the bottom strip spans the full padded
  // width from 5 to 195, while the side strips fit between 31 and 135.
  EXPECT_EQ(bottom->GetBoundsRect(), TRect(5, 135, 195, 145));
  EXPECT_EQ(left->GetBoundsRect(), TRect(5, 31, 35, 135));
  EXPECT_EQ(right->GetBoundsRect(), TRect(155, 31, 195, 135));
  EXPECT_EQ(client->GetBoundsRect(), TRect(35, 31, 155, 135));

  // The parent grows: everything follows; an alNone child set back keeps its own size.
  parent->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(bottom->GetBoundsRect(), TRect(5, 185, 295, 195));
  EXPECT_EQ(client->GetBoundsRect(), TRect(35, 31, 255, 185));
  client->SetAlign(alNone);
  // The 10 x 10 is the size the child was created with, not the 220 x 154 it filled while aligned
  // to the client area.
  EXPECT_EQ(client->GetWidth(), 10);
  EXPECT_EQ(client->GetHeight(), 10);
}

// A parent squeezed below its edge-aligned children (an unsized panel, a layout being restored)
// and grown again gives them back their depth.
TEST_F(ControlsTest, EdgeAlignedControlsKeepTheirDepthThroughASqueeze) {
  const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
  for (TAlign align : aligns) {
    auto parent = Make<TSolid>();
    parent->SetBounds(0, 0, 100, 100);
    auto* child = Child<TSolid>(parent, TRect(0, 0, 28, 28), align);
    auto* client = Child<TSolid>(parent, TRect(0, 0, 10, 10), alClient);
    parent->Show();
    // The parent is now 10 pixels wide and high, less than the 28 the edge child needs. A layout
    // that stored the squeezed depth would have nothing to restore it from later.
    parent->SetBounds(0, 0, 10, 10);
    // The product is zero when either dimension is, so one check serves both the horizontal and
    // the vertical alignments.
    EXPECT_EQ(client->GetWidth() * client->GetHeight(), 0) << int(align);
    parent->SetBounds(0, 0, 100, 100);
    const bool vertical = align == alTop || align == alBottom;
    EXPECT_EQ(vertical ? child->GetHeight() : child->GetWidth(), 28) << int(align);
    // The client child gets what the restored depth leaves: 100 - 28 = 72.
    EXPECT_EQ(vertical ? client->GetHeight() : client->GetWidth(), 72) << int(align);
  }
}

TEST_F(ControlsTest, AWindowSizedFromOutsideTakesTheNewBoundsAndRealigns) {
  auto root = Make<TSolid>();
  root->SetBounds(100, 100, 200, 100);
  int resized = 0;
  // The unary plus turns the lambda into a plain function pointer. The event passes it the address
  // of the counter as its first argument, so resized has to outlive the root's use of the event.
  root->OnResize = TNotifyEvent(
      &resized, +[](int* Count, TObject*) { ++*Count; });
  auto* panel = Child<TSolid>(root, TRect(0, 0, 10, 30), alBottom);
  root->Show();
  EXPECT_EQ(panel->GetBoundsRect(), TRect(0, 70, 200, 100));
  // Drops any notices from setting up and showing, so that the count below covers the outside
  // change alone.
  resized = 0;
  // Goes to the window handle and bypasses SetBounds, so the control can learn of its new size
  // only from the window's own notification.
  SetWindowPos(root->GetHandle(), nullptr, 120, 90, 300, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(root->GetBoundsRect(), TRect(120, 90, 420, 240));
  // Still 30 deep at the bottom of a 150 high client area, so its top is 120. On the screen that
  // is 90 + 120 = 210, as checked below.
  EXPECT_EQ(panel->GetBoundsRect(), TRect(0, 120, 300, 150));
  EXPECT_EQ(resized, 1);
  TRect r;
  GetWindowRect(panel->GetHandle(), r);
  EXPECT_EQ(r, TRect(120, 210, 420, 240));  // the child's window followed (screen coordinates)
}

TEST_F(ControlsTest, AlignedControlsStackByPositionAndRealignOnceWhenEnabled) {
  auto parent = Make<TWinControl>();
  parent->SetBounds(0, 0, 100, 100);
  // Without this each child would be aligned as soon as it got its parent, and the starting
  // positions that decide the order would be overwritten.
  parent->DisableAlign();
  TControl* second = Child<TSolidGraphic>(parent, TRect(0, 50, 10, 60), alTop);
  TControl* first = Child<TSolidGraphic>(parent, TRect(0, 5, 10, 25), alTop);
  TControl* lowest = Child<TSolidGraphic>(parent, TRect(0, 90, 10, 95), alBottom);
  TControl* upper = Child<TSolidGraphic>(parent, TRect(0, 60, 10, 70), alBottom);
  EXPECT_EQ(first->GetTop(), 5);  // nothing moves while alignment is disabled
  parent->EnableAlign();
  // The starting tops give the order, not the order of creation: 5 comes before 50, so first takes
  // 0 to 20 and second follows from 20 to 30.
  EXPECT_EQ(first->GetBoundsRect(), TRect(0, 0, 100, 20));
  EXPECT_EQ(second->GetBoundsRect(), TRect(0, 20, 100, 30));
  // Bottom-aligned controls stack upwards from the edge. The one that started lowest takes 95 to
  // 100 and the other ends where it begins, at 95.
  EXPECT_EQ(lowest->GetBoundsRect(), TRect(0, 95, 100, 100));
  EXPECT_EQ(upper->GetBoundsRect(), TRect(0, 85, 100, 95));
  // Moving a control above the other re-orders the stack.
  second->SetTop(0);
  // Both tops are 0 at the moment of the move, and the moved control goes ahead: second takes 0 to
  // 10 and first starts at 10.
  EXPECT_EQ(second->GetTop(), 0);
  EXPECT_EQ(first->GetTop(), 10);
}

TEST_F(ControlsTest, AnchorsKeepTheirDistancesWhenTheParentResizes) {
  struct TCase {
    TAnchors Anchors;
    TRect Expected;  // after the parent grows from 200 x 100 to 300 x 160
  };
  // The parent grows by 100 and 60. A child anchored right and bottom moves by that much, from
  // 10,10 to 110,70; one anchored on both sides stretches, so its right edge goes from 60 to 160.
  // With no horizontal anchor the centre moves from 35 of 200 to 52.5 of 300, which puts the left
  // edge at 27.5, rounded to 28.
  const TCase cases[] = {
      {{akLeft, akTop}, TRect(10, 10, 60, 30)},
      {{akRight, akBottom}, TRect(110, 70, 160, 90)},
      {{akLeft, akTop, akRight}, TRect(10, 10, 160, 30)},
      {{akLeft, akTop, akRight, akBottom}, TRect(10, 10, 160, 90)},
      {{akTop}, TRect(28, 10, 78, 30)},  // no horizontal anchor: the centre keeps its proportion
  };
  for (const TCase& c : cases) {
    auto parent = Make<TWinControl>();
    parent->SetBounds(0, 0, 200, 100);
    TControl* child = Child<TSolidGraphic>(parent, TRect(10, 10, 60, 30));
    // Set while the parent is 200 x 100, so the distances to be kept are those to the edges of
    // that size.
    child->SetAnchors(c.Anchors);
    parent->SetBounds(0, 0, 300, 160);
    EXPECT_EQ(child->GetBoundsRect(), c.Expected) << c.Anchors.ToInteger();
    // Back to the old size: the same place as at the start.
    parent->SetBounds(0, 0, 200, 100);
    EXPECT_EQ(child->GetBoundsRect(), TRect(10, 10, 60, 30)) << c.Anchors.ToInteger();
  }
}

TEST_F(ControlsTest, ConstraintsLimitSetBoundsAndAlignment) {
  auto parent = Make<TWinControl>();
  parent->SetBounds(0, 0, 200, 100);
  TControl* child = Child<TSolidGraphic>(parent, TRect(0, 0, 50, 50));
  child->GetConstraints()->SetMinWidth(20);
  child->GetConstraints()->SetMaxHeight(40);
  EXPECT_EQ(child->GetHeight(), 40);  // a new limit applies at once
  child->SetBounds(0, 0, 5, 90);
  // Both requests are out of range: the width of 5 is raised to the minimum of 20 and the height
  // of 90 is cut to the maximum of 40.
  EXPECT_EQ(child->GetWidth(), 20);
  EXPECT_EQ(child->GetHeight(), 40);
  // A maximum below the minimum pulls the minimum down with it.
  child->GetConstraints()->SetMaxWidth(10);
  EXPECT_EQ(child->GetConstraints()->GetMinWidth(), 10);
  EXPECT_EQ(child->GetWidth(), 10);
  // Aligned left, the next control starts where the constrained one really ends.
  child->SetAlign(alLeft);
  TControl* rest = Child<TSolidGraphic>(parent, TRect(0, 0, 1, 1), alClient);
  // Left alignment would stretch the child to the parent's full height of 100, but the maximum of
  // 40 still holds.
  EXPECT_EQ(child->GetBoundsRect(), TRect(0, 0, 10, 40));
  EXPECT_EQ(rest->GetBoundsRect(), TRect(10, 0, 200, 100));
}

TEST_F(ControlsTest, AutoSizeFollowsTheContent) {
  auto parent = Make<TWinControl>();
  parent->SetBounds(0, 0, 200, 100);
  auto* label = Child<TSolidGraphic>(parent, TRect(5, 5, 105, 105));
  label->AutoWidth = 50;
  label->AutoHeight = 20;
  label->SetAutoSize(true);
  EXPECT_EQ(label->GetBoundsRect(), TRect(5, 5, 55, 25));
  label->SetBounds(5, 5, 300, 300);
  // Asking for a larger size has no lasting effect, because SetBounds also runs the proposal
  // through CanAutoSize.
  EXPECT_EQ(label->GetBoundsRect(), TRect(5, 5, 55, 25));
  // Aligned to the top, only the height follows the content.
  label->SetAlign(alTop);
  // The width of 200 comes from the parent even though AutoWidth is 50.
  EXPECT_EQ(label->GetBoundsRect(), TRect(0, 0, 200, 20));

  // A windowed container fits its children and its padding.
  auto box = Make<TWinControl>(parent);
  box->GetPadding()->SetBounds(0, 0, 4, 6);
  Child<TSolidGraphic>(box, TRect(10, 10, 40, 30));
  Child<TSolidGraphic>(box, TRect(0, 20, 20, 50));
  box->SetAutoSize(true);
  // The size reaches to the furthest child edges plus the right and bottom padding: 40 + 4 = 44
  // wide and 50 + 6 = 56 high.
  EXPECT_EQ(box->GetWidth(), 44);
  EXPECT_EQ(box->GetHeight(), 56);
}

TEST_F(ControlsTest, ScalingTo144DpiResizesBoundsFontsAndMarginsOnce) {
  auto parent = Make<TWinControl>();
  parent->SetBounds(10, 20, 200, 100);
  parent->GetFont()->SetHeight(-12);
  TControl* inherits = Child<TSolidGraphic>(parent, TRect(10, 10, 50, 30));
  auto* own = Child<TSolid>(parent, TRect(20, 40, 60, 60));
  // Setting its own height detaches this child from the parent's font, so its font has to be
  // scaled separately.
  own->GetFont()->SetHeight(-20);
  own->GetMargins()->SetBounds(2, 2, 2, 2);
  TControl* anchored = Child<TSolidGraphic>(parent, TRect(150, 80, 190, 90));
  anchored->SetAnchors({akRight, akBottom});
  ASSERT_TRUE(inherits->GetParentFont());

  parent->ScaleForPPI(144);
  EXPECT_EQ(parent->GetCurrentPPI(), 144);
  EXPECT_EQ(inherits->GetCurrentPPI(), 144);
  EXPECT_EQ(own->GetCurrentPPI(), 144);
  // The factor is 144 / 96 = 1.5 and applies to the position as well as the size: 10,20 with 200 x
  // 100 becomes 15,30 with 300 x 150.
  EXPECT_EQ(parent->GetBoundsRect(), TRect(15, 30, 315, 180));
  EXPECT_EQ(inherits->GetBoundsRect(), TRect(15, 15, 75, 45));
  EXPECT_EQ(own->GetBoundsRect(), TRect(30, 60, 90, 90));
  // Scaled like the others, from 150,80 to 225,120. If the parent's growth also moved it through
  // its right and bottom anchors, the shift would count twice.
  EXPECT_EQ(anchored->GetBoundsRect(), TRect(225, 120, 285, 135));
  EXPECT_EQ(parent->GetFont()->GetHeight(), -18);
  // -12 times 1.5 is -18. Scaling the inherited font again on top of the parent's change would
  // give -27.
  EXPECT_EQ(inherits->GetFont()->GetHeight(), -18);
  // Scaling must not count as giving the child a font of its own, or it would stop following the
  // parent.
  EXPECT_TRUE(inherits->GetParentFont());
  EXPECT_EQ(own->GetFont()->GetHeight(), -30);
  EXPECT_EQ(own->GetMargins()->GetLeft(), 3);
  EXPECT_EQ(own->ScaleValue(10), 15);
  // The anchors refer to the new bounds: a later resize keeps the scaled distances.
  parent->SetBounds(15, 30, 400, 150);
  // The parent's width grows from 300 to 400, so the right anchor moves the scaled left edge from
  // 225 to 325.
  EXPECT_EQ(anchored->GetLeft(), 325);
  // The same PPI again changes nothing.
  parent->ScaleForPPI(144);
  EXPECT_EQ(own->GetFont()->GetHeight(), -30);
}

TEST_F(ControlsTest, AParentInsideTheControlIsRefused) {
  auto outer = Make<TWinControl>();
  auto* inner = ::Create<TWinControl>(nullptr);
  inner->SetParent(outer);
  // Accepting this would make a cycle, with outer inside inner and inner inside outer, and a walk
  // up the parents would have no end.
  EXPECT_THROW(outer->SetParent(inner), EInvalidOperation);
  EXPECT_THROW(outer->SetParent(outer), EInvalidOperation);
  // The refused calls leave the tree as it was: outer is still a root and inner still its child.
  EXPECT_EQ(outer->GetParent(), nullptr);
  EXPECT_EQ(inner->GetParent(), outer.Ptr);
}

TEST_F(ControlsTest, ZOrderDecidesWhichOverlappingChildIsHit) {
  auto parent = Make<TWinControl>();
  parent->SetBounds(0, 0, 100, 100);
  TControl* below = Child<TSolidGraphic>(parent, TRect(0, 0, 50, 50));
  TControl* above = Child<TSolidGraphic>(parent, TRect(25, 25, 75, 75));
  // The point lies in both children, and the one added later is in front.
  EXPECT_EQ(parent->ControlAtPos(TPoint(30, 30), false), above);
  above->SendToBack();
  EXPECT_EQ(parent->ControlAtPos(TPoint(30, 30), false), below);
  // Index 0 is the back of the order, which is where SendToBack puts the control.
  EXPECT_EQ(parent->GetControl(0), above);
  above->BringToFront();
  EXPECT_EQ(parent->ControlAtPos(TPoint(30, 30), false), above);
  above->SetVisible(false);
  EXPECT_EQ(parent->ControlAtPos(TPoint(30, 30), false), below);
  // The point lies only in the hidden child. The parent does not return itself, so the result is
  // null.
  EXPECT_EQ(parent->ControlAtPos(TPoint(60, 60), false), nullptr);
}

TEST_F(ControlsTest, TabOrderAndFindNextControl) {
  auto root = Make<TKeyRoot>();
  root->SetBounds(0, 0, 100, 100);
  auto* a = Child<TKeyControl>(root, TRect(0, 0, 10, 10));
  auto* b = Child<TKeyControl>(root, TRect(0, 20, 10, 30));
  auto* c = Child<TKeyControl>(root, TRect(0, 40, 10, 50));
  // The casts give the list a single element type; the three pointers are otherwise of a derived
  // class.
  for (TWinControl* w : {(TWinControl*)a, (TWinControl*)b, (TWinControl*)c}) w->SetTabStop(true);
  // Moving c to the front shifts the others back, which makes the order c, a, b for the searches
  // that follow.
  c->SetTabOrder(0);
  EXPECT_EQ(c->GetTabOrder(), 0);
  EXPECT_EQ(a->GetTabOrder(), 1);
  EXPECT_EQ(root->FindNextControl(a, true, true, false), b);
  EXPECT_EQ(root->FindNextControl(b, true, true, false), c);  // wraps
  // Searching backwards from the first control wraps to the last one.
  EXPECT_EQ(root->FindNextControl(c, false, true, false), b);
  b->SetEnabled(false);
  // The disabled b is skipped, so the search from a wraps straight to c.
  EXPECT_EQ(root->FindNextControl(a, true, true, false), c);
  a->SetTabStop(false);
  // With b disabled and a no longer a tab stop, c is the only candidate left, and the search does
  // not return the control it started from.
  EXPECT_EQ(root->FindNextControl(c, true, true, false), nullptr);
}

// ---- input ------------------------------------------------------------------------------------

TEST_F(ControlsTest, OnlyAControlThatWantsArrowsGetsThem) {
  auto root = Make<TKeyRoot>();
  root->SetBounds(100, 100, 200, 100);
  auto* wants = Child<TKeyControl>(root, TRect(10, 10, 60, 40));
  wants->WantArrows = true;
  auto* plain = Child<TKeyControl>(root, TRect(70, 10, 120, 40));
  root->Show();
  // Lets the messages from showing the window run before keys are injected.
  Headless::RunUntilIdle();

  wants->SetFocus();
  Headless::KeyPress(VK_LEFT);
  Headless::KeyPress(u'A');
  Headless::RunUntilIdle();
  EXPECT_EQ(wants->Keys, (std::vector<Word>{VK_LEFT, u'A'}));
  // The arrow that wants claimed went to its KeyDown and was not offered as a dialog key.
  EXPECT_TRUE(root->DialogKeys.empty());
  EXPECT_EQ(root->ChildKeys, (std::vector<WPARAM>{VK_LEFT, u'A'}));  // CM_CHILDKEY climbs the parents

  plain->SetFocus();
  EXPECT_TRUE(plain->Focused());
  EXPECT_EQ(root->GetFocusedControl(), plain);
  Headless::KeyPress(VK_LEFT);
  Headless::KeyPress(u'B');
  Headless::RunUntilIdle();
  EXPECT_EQ(plain->Keys, (std::vector<Word>{u'B'}));  // the arrow went to the dialog navigation
  // The list was empty before plain got the focus, so this entry is plain's arrow. The letter was
  // not offered as a dialog key.
  EXPECT_EQ(root->DialogKeys, (std::vector<WPARAM>{VK_LEFT}));
}

TEST_F(ControlsTest, FocusChangesRunExitThenEnter) {
  auto root = Make<TKeyRoot>();
  root->SetBounds(100, 100, 200, 100);
  auto* group = Child<TSolid>(root, TRect(0, 0, 100, 100));
  auto* a = Child<TKeyControl>(group, TRect(0, 0, 10, 10));
  auto* b = Child<TKeyControl>(root, TRect(150, 0, 160, 10));
  std::vector<String> log;
  struct TLogger {
    std::vector<String>* Log;
    // The sender arrives as a TObject. The cast relies on the events being hooked to controls
    // alone, which are components and carry the name used in the log.
    void Enter(TObject* S) { Log->push_back(u"enter " + static_cast<TComponent*>(S)->GetName()); }
    void Exit(TObject* S) { Log->push_back(u"exit " + static_cast<TComponent*>(S)->GetName()); }
  } logger{&log};
  group->SetName(u"group");
  a->SetName(u"a");
  b->SetName(u"b");
  for (TWinControl* w : {(TWinControl*)group, (TWinControl*)a, (TWinControl*)b}) {
    w->OnEnter = TNotifyEvent(&logger, &TLogger::Enter);
    w->OnExit = TNotifyEvent(&logger, &TLogger::Exit);
  }
  root->Show();
  a->SetFocus();
  b->SetFocus();
  // Entering runs from the outer control to the inner one and leaving runs the other way. The
  // group gets its exit because b lies outside it; the root is not hooked and so does not appear.
  EXPECT_EQ(log, (std::vector<String>{u"enter group", u"enter a", u"exit a", u"exit group", u"enter b"}));
  // Hiding the focused control's parent drops the record.
  a->SetFocus();
  group->Hide();
  EXPECT_EQ(root->GetFocusedControl(), nullptr);
}

TEST_F(ControlsTest, CaptureKeepsADragOnTheWindowlessControl) {
  auto root = Make<TSolid>();
  root->SetBounds(100, 100, 200, 100);
  auto* knob = Child<TSolidGraphic>(root, TRect(10, 10, 30, 30));
  root->Show();
  Headless::RunUntilIdle();

  Headless::MouseDown(TPoint(115, 115));
  Headless::RunUntilIdle();
  // The knob has no window of its own, so the capture is tracked for the control in addition to
  // the window that receives the mouse.
  EXPECT_EQ(GetCaptureControl(), knob);
  Headless::MouseMove(TPoint(250, 118));  // off the knob, still on the parent
  Headless::RunUntilIdle();
  Headless::MouseMove(TPoint(400, 50));  // off the parent's window
  Headless::RunUntilIdle();
  Headless::MouseUp(TPoint(400, 50));
  Headless::RunUntilIdle();
  EXPECT_EQ(GetCaptureControl(), nullptr);
  // Coordinates stay the knob's; released outside, no click.
  EXPECT_EQ(knob->Events,
            (std::vector<String>{u"move 5,5", u"down 5,5", u"move 140,8", u"move 290,-60", u"up 290,-60"}));

  knob->Events.clear();
  Headless::Advance(2000);  // the next press starts a new click
  Headless::DoubleClick(TPoint(115, 115));
  Headless::RunUntilIdle();
  // The click is reported before the release that causes it. The second press is marked as double,
  // and its release brings no further click.
  EXPECT_EQ(knob->Events,
            (std::vector<String>{u"move 5,5", u"down 5,5", u"click", u"up 5,5", u"down 5,5 double", u"up 5,5"}));
}

TEST_F(ControlsTest, MouseEnterAndLeaveForWindowlessChildren) {
  auto root = Make<TSolid>();
  root->SetBounds(100, 100, 200, 100);
  root->SetName(u"root");
  auto* a = Child<TSolidGraphic>(root, TRect(10, 10, 30, 30));
  auto* b = Child<TSolidGraphic>(root, TRect(40, 10, 60, 30));
  a->SetName(u"a");
  b->SetName(u"b");
  std::vector<String> log;
  struct TLogger {
    std::vector<String>* Log;
    void Enter(TObject* S) { Log->push_back(u"enter " + static_cast<TComponent*>(S)->GetName()); }
    void Leave(TObject* S) { Log->push_back(u"leave " + static_cast<TComponent*>(S)->GetName()); }
  } logger{&log};
  for (TControl* c : {(TControl*)root, (TControl*)a, (TControl*)b}) {
    c->OnMouseEnter = TNotifyEvent(&logger, &TLogger::Enter);
    c->OnMouseLeave = TNotifyEvent(&logger, &TLogger::Leave);
  }
  root->Show();
  Headless::RunUntilIdle();

  // The points visit the root, a twice, b, the root again and then a spot outside every window.
  // The second point inside a must add nothing to the log.
  for (TPoint p :
       {TPoint(105, 105), TPoint(115, 115), TPoint(118, 118), TPoint(145, 115), TPoint(180, 150), TPoint(500, 500)}) {
    Headless::MouseMove(p);
    // A move off every window posts the leave while the input is taken: run once more for it.
    Headless::RunUntilIdle();
    Headless::RunUntilIdle();
  }
  // Each leave comes before the next enter. The root gets a leave when the pointer moves onto a
  // windowless child, although it is still over the root's window. From a to b the pointer jumps
  // across the gap, so the root is not entered between them.
  EXPECT_EQ(log, (std::vector<String>{u"enter root", u"leave root", u"enter a", u"leave a", u"enter b", u"leave b",
                                      u"enter root", u"leave root"}));
  EXPECT_FALSE(a->MouseInClient());
  EXPECT_EQ(GetMouseControl(), nullptr);
}

TEST_F(ControlsTest, TheCursorIsTheWindowlessChildsThenTheControls) {
  auto root = Make<TSolid>();
  root->SetBounds(100, 100, 200, 100);
  root->SetCursor(crIBeam);
  auto* link = Child<TSolidGraphic>(root, TRect(10, 10, 30, 30));
  link->SetCursor(crHandPoint);
  Child<TSolidGraphic>(root, TRect(40, 10, 60, 30));  // crDefault: the parent's
  root->Show();
  // In turn, the child with its own cursor, the child left at the default, which shows the
  // parent's, and the bare root.
  const std::pair<TPoint, uintptr_t> cases[] = {
      {TPoint(115, 115), IDC_HAND}, {TPoint(145, 115), IDC_IBEAM}, {TPoint(250, 150), IDC_IBEAM}};
  for (const auto& [point, expected] : cases) {
    Headless::MouseMove(point);
    Headless::RunUntilIdle();
    EXPECT_EQ(GetCursorId(GetCursor()), expected) << point.X;
  }
}

TEST_F(ControlsTest, WheelGoesToTheFocusedControlThenItsParents) {
  auto root = Make<TKeyRoot>();
  root->SetBounds(100, 100, 200, 100);
  auto* inner = Child<TKeyControl>(root, TRect(10, 10, 60, 40));
  std::vector<String> log;
  struct TLogger {
    std::vector<String>* Log;
    bool Take = false;
    void Up(TObject* S, TShiftState, TPoint, bool& Handled) {
      Log->push_back(u"up " + static_cast<TComponent*>(S)->ClassName());
      // Take stays false, so the control sees the notch but does not claim it, and the search may
      // go on to the parents.
      Handled = Take;
    }
    void Down(TObject* S, TShiftState, TPoint, bool& Handled) {
      Log->push_back(u"down " + static_cast<TComponent*>(S)->ClassName());
      Handled = true;
    }
  } logger{&log};
  inner->OnMouseWheelUp = TMouseWheelUpDownEvent(&logger, &TLogger::Up);
  root->OnMouseWheelDown = TMouseWheelUpDownEvent(&logger, &TLogger::Down);
  root->Show();
  inner->SetFocus();
  Headless::Wheel(TPoint(120, 120), 1);
  Headless::Wheel(TPoint(120, 120), -1);
  Headless::RunUntilIdle();
  // The root has no handler for up, so that notch leaves one entry. The inner control has none for
  // down, so that notch climbs to the root.
  EXPECT_EQ(log, (std::vector<String>{u"up TKeyControl", u"down TKeyRoot"}));
}

// ---- painting ---------------------------------------------------------------------------------

// Builds a 60 x 40 parent with windowed and windowless children, one of them clipped by the
// parent's edge and one overlapping a windowed sibling below it.
void FillScene(TWinControl* Root, bool DoubleBuffered) {
  Root->SetBounds(300, 300, 60, 40);
  Root->SetColor(clBlue);
  Root->SetDoubleBuffered(DoubleBuffered);
  auto* panel = Child<TSolid>(Root, TRect(30, 5, 55, 35));
  panel->SetColor(clLime);
  // Its bounds are relative to the panel at 30,5, so on the root it covers 35,10 to 45,20.
  Child<TSolidGraphic>(panel, TRect(5, 5, 15, 15))->SetColor(clYellow);
  Child<TSolidGraphic>(Root, TRect(5, 5, 25, 20))->SetColor(clRed);
  Child<TSolidGraphic>(Root, TRect(50, 30, 80, 60))->SetColor(clFuchsia);  // cut by the edge
}

// The caller takes over the root and has to free it; both tests put it in a TOwned.
TSolid* PaintScene(bool DoubleBuffered) {
  auto* root = Create<TSolid>(nullptr);
  FillScene(root, DoubleBuffered);
  return root;
}

// The same scene on a borderless form, which paints its background with its colour.
TForm* PaintSceneOnForm(bool DoubleBuffered) {
  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  // Without a border the client area is the full 60 x 40, so the form gives the same picture as
  // the plain control.
  form->SetBorderStyle(bsNone);
  FillScene(form, DoubleBuffered);
  return form;
}

TEST_F(ControlsTest, PaintedChildrenMatchTheReferenceImage) {
  const std::string reference = FixturePath("vcl/data/controls_paint.png");
  // Variant 0 paints directly, 1 through a buffer and 2 on a form. All three have to match the
  // same reference image.
  for (int variant = 0; variant < 3; ++variant) {
    const bool doubleBuffered = variant == 1;
    // The cast gives both branches a common type, since a form and a TSolid have no implicit
    // conversion to each other.
    TOwned<TWinControl> root(variant == 2 ? static_cast<TWinControl*>(PaintSceneOnForm(false))
                                          : PaintScene(doubleBuffered));
    root->Show();
    Headless::RunUntilIdle();
    HWND window = root->GetHandle();
    // With this environment variable set, the direct variant rewrites the reference from its own
    // output, and the other two variants of the same run are then compared with the new image.
    if (std::getenv("ZEPHSE_UPDATE_REFERENCE") && variant == 0) {
      ASSERT_TRUE(Headless::SavePng(window, reference));
    }
    std::ifstream in(reference, std::ios::binary);
    ASSERT_TRUE(in) << reference;
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<Byte> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TDecodedImage image = DecodePng(data);
    // These stop the test on a wrong size, because the loop below indexes the pixels row by row
    // with a fixed width of 60.
    ASSERT_EQ(image.Width, 60);
    ASSERT_EQ(image.Height, 40);
    // Differences are counted and checked once, so a broken picture gives one failure and not up
    // to 2400.
    Integer differing = 0;
    for (Integer y = 0; y < 40; ++y)
      for (Integer x = 0; x < 60; ++x)
        if (Headless::WindowPixel(window, TPoint(x, y)) != image.Pixels[size_t(y * 60 + x)]) ++differing;
    EXPECT_EQ(differing, 0) << (variant == 2 ? "form" : doubleBuffered ? "double-buffered" : "direct");
    // Spot checks that say what the picture holds.
    EXPECT_EQ(Headless::WindowPixel(window, TPoint(1, 1)), 0xFF0000FFu);    // the parent's blue
    EXPECT_EQ(Headless::WindowPixel(window, TPoint(10, 10)), 0xFFFF0000u);  // windowless red
    EXPECT_EQ(Headless::WindowPixel(window, TPoint(37, 12)), 0xFFFFFF00u);  // grandchild yellow
    // The point lies in both the panel and the fuchsia child. The panel shows although it was
    // added first, because a child with a window covers its windowless siblings.
    EXPECT_EQ(Headless::WindowPixel(window, TPoint(52, 32)), 0xFF00FF00u);  // the window covers fuchsia
    EXPECT_EQ(Headless::WindowPixel(window, TPoint(57, 37)), 0xFFFF00FFu);  // fuchsia, clipped at the edge
  }
}

TEST_F(ControlsTest, PaintToDrawsTheControlAndItsChildrenIntoACanvas) {
  TOwned<TSolid> root(PaintScene(false));
  // Just large enough for the 60 x 40 scene at an offset of 10,10.
  TBitmap bitmap(70, 50);
  bitmap.GetCanvas()->GetBrush()->SetColor(clBlack);
  bitmap.GetCanvas()->FillRect(TRect(0, 0, 70, 50));
  // The root has not been shown, so this also covers painting without a visible window.
  root->PaintTo(bitmap.GetCanvas(), 10, 10);
  // Left of and above the offset, the canvas keeps its black.
  EXPECT_EQ(bitmap.GetCanvas()->GetPixel(5, 5), clBlack);
  EXPECT_EQ(bitmap.GetCanvas()->GetPixel(11, 11), clBlue);
  EXPECT_EQ(bitmap.GetCanvas()->GetPixel(20, 20), clRed);
  // The offset is added to each level: 47,22 on the bitmap is 37,12 on the root, inside the yellow
  // grandchild.
  EXPECT_EQ(bitmap.GetCanvas()->GetPixel(47, 22), clYellow);
  EXPECT_EQ(bitmap.GetCanvas()->GetPixel(67, 47), clFuchsia);
}

// ---- dispatch ---------------------------------------------------------------------------------

TEST_F(ControlsTest, HandlersAreFoundThroughTheClassChainAndInheritedHandlingRuns) {
  auto root = Make<TKeyRoot>();
  // Declared after the root, so it is destroyed first and its parent still exists at that point.
  auto child = Make<TKeyControl>(root);
  // TKeyRoot's own handler, then TWinControl's (which passes CM_CHILDKEY to the parent: none).
  EXPECT_EQ(root->Perform(CM_CHILDKEY, 7, 0), 0);
  EXPECT_EQ(root->ChildKeys, (std::vector<WPARAM>{7}));
  // From the child: its parent's handler is reached by the inherited handling.
  child->Perform(CM_CHILDKEY, 8, 0);
  EXPECT_EQ(root->ChildKeys, (std::vector<WPARAM>{7, 8}));
  EXPECT_EQ(root->Perform(CM_DIALOGKEY, VK_TAB, 0), 1);
  // WindowProc can be replaced and chained.
  static TWndMethod saved;
  static int seen = 0;
  saved = child->WindowProc;
  child->WindowProc = TWndMethod(+[](TMessage& M) {
    if (M.Msg == CM_TEXTCHANGED) ++seen;
    // Passes the message on to the former procedure; without this the control would not process
    // anything while the replacement is in place.
    saved(M);
  });
  child->SetText(u"x");
  child->WindowProc = saved;
  EXPECT_EQ(seen, 1);
  // Text goes through the window when there is one, and back.
  root->Show();
  child->SetText(u"Caption");
  EXPECT_EQ(GetWindowText(child->GetHandle()), u"Caption");
  SetWindowText(child->GetHandle(), u"From the window");
  EXPECT_EQ(child->GetText(), u"From the window");
  // The length of "From the window" in characters, without a terminator.
  EXPECT_EQ(child->Perform(WM_GETTEXTLENGTH), 15);
  EXPECT_EQ(GetShortHint(u"Short|Long"), u"Short");
  EXPECT_EQ(GetLongHint(u"Short|Long"), u"Long");
  // Text without a bar serves as the long hint in full.
  EXPECT_EQ(GetLongHint(u"Only"), u"Only");
  EXPECT_TRUE(IsAccel(u'f', u"&File"));
  // A doubled ampersand stands for a literal one, so the F after it is not an accelerator. The
  // check above also shows that case does not matter.
  EXPECT_FALSE(IsAccel(u'f', u"A&&File"));
}

}  // namespace

namespace {

// A windowless control reports its moves to itself the way a window does.
class TMoveWatch : public TGraphicControl {
  ZCL_CLASS(TMoveWatch, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;
  std::vector<TRect> Moves;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_WINDOWPOSCHANGED) {
      // The structure belongs to the sender and is valid during the message, so its values are
      // copied into a rectangle and the pointer is not kept.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      // Turns position and size into edges: 5,6 with 20 x 30 becomes 5,6,25,36.
      Moves.emplace_back(pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy);
    }
    inherited::WndProc(Message);
  }
};

// Counts the font changes a control is told of.
class TFontWatch : public TGraphicControl {
  ZCL_CLASS(TFontWatch, TGraphicControl)
 public:
  using TGraphicControl::TGraphicControl;
  int FontChanges = 0;

 protected:
  void WndProc(TMessage& Message) override {
    // Counted before the inherited handling, which still runs so that the control reacts as usual.
    if (Message.Msg == CM_FONTCHANGED) ++FontChanges;
    inherited::WndProc(Message);
  }
};

// A child that takes its parent's font takes each of its properties when it moves to a parent whose
// font differs in one, and is told of a change only then.
TEST_F(ControlsTest, AChildTakesItsNewParentsFontOnlyWhenItDiffers) {
  struct TCase {
    const char* Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*Change)(TFont* Font);
  };
  // Each entry changes one property of the new parent's font. The first changes none and shows
  // that an equal font causes no notice.
  const TCase cases[] = {
      {"same", [](TFont*) {}},
      {"name", [](TFont* F) { F->SetName(u"Other Sans"); }},
      {"height", [](TFont* F) { F->SetHeight(-23); }},
      {"resolution", [](TFont* F) { F->SetPixelsPerInch(144); }},
      {"style", [](TFont* F) { F->SetStyle({fsItalic}); }},
      {"colour", [](TFont* F) { F->SetColor(clRed); }},
      {"charset", [](TFont* F) { F->SetCharset(0); }},
      {"orientation", [](TFont* F) { F->SetOrientation(900); }},
      {"pitch", [](TFont* F) { F->SetPitch(TFontPitch::fpFixed); }},
      {"quality", [](TFont* F) { F->SetQuality(TFontQuality::fqDraft); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto from = Make<TWinControl>();
    auto to = Make<TWinControl>();
    // Changed before the child arrives, so the notice counted below comes from the move between
    // parents and not from a change to the current parent's font.
    c.Change(to->GetFont());
    TFontWatch* watch = Child<TFontWatch>(from, TRect(0, 0, 10, 10));
    ASSERT_TRUE(watch->GetParentFont());
    // Joining the first parent may already have caused notices; those are not part of the check.
    watch->FontChanges = 0;
    watch->SetParent(to);
    TFont expected;
    expected.Assign(to->GetFont());
    const TFont* font = watch->GetFont();
    EXPECT_EQ(font->GetName(), expected.GetName());
    EXPECT_EQ(font->GetHeight(), expected.GetHeight());
    EXPECT_EQ(font->GetStyle(), expected.GetStyle());
    EXPECT_EQ(font->GetColor(), expected.GetColor());
    EXPECT_EQ(font->GetCharset(), expected.GetCharset());
    EXPECT_EQ(font->GetOrientation(), expected.GetOrientation());
    EXPECT_EQ(font->GetPitch(), expected.GetPitch());
    EXPECT_EQ(font->GetQuality(), expected.GetQuality());
    // One move gives one notice, however the font differs. The conversion to std::string compares
    // the text of the name and not its address.
    EXPECT_EQ(watch->FontChanges, std::string(c.Name) == "same" ? 0 : 1);
    EXPECT_TRUE(watch->GetParentFont());
  }
}

TEST_F(ControlsTest, WindowlessControlsReportTheirMoves) {
  auto parent = Make<TWinControl>();
  TMoveWatch* watch = Child<TMoveWatch>(parent, TRect(0, 0, 10, 10));
  // Child sets bounds and parent while building the control, and any moves reported then are
  // dropped.
  watch->Moves.clear();
  watch->SetBounds(5, 6, 20, 30);
  watch->SetBounds(5, 6, 20, 30);  // unchanged: no notice
  // An assertion that ends the test, because the next line reads the first element.
  ASSERT_EQ(watch->Moves.size(), 1u);
  EXPECT_EQ(watch->Moves[0], TRect(5, 6, 25, 36));
}

}  // namespace
