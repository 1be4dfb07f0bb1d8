/*
 * Tests the compound control in a headless window, using a small scrolling list built for the
 * purpose. The control creates a sub-class, which creates the list view. Changes reported to the
 * sub-class are gathered into passes that rebuild the cells, lay them out and work out which rows
 * are visible. Mouse input goes through a hit test to a row or a scroll bar and may start a drag,
 * which can go on as a drop source outside the control. The fixture owns the rows, so the form
 * must go before they do.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "zcl/ui/controls/ControlsTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ScrollBars.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"

namespace {

using namespace testskin;

// Holds nothing: a row matters only as an identity, handed to a cell as its data and expected back
// from the hit test.
class TRow : public TObject {
  ZCL_CLASS(TRow, TObject)
};

// Counts how drags end. The counters are static because the control creates the object itself, so
// a test has to zero them before it counts.
class TTestDragObject : public TZCLCompoundControlDragObject {
  ZCL_CLASS(TTestDragObject, TZCLCompoundControlDragObject)
 public:
  static inline Integer Finished = 0, Canceled = 0, Moves = 0;
  // Auto-scrolling is prepared here because a test later drives it through this object. Returning
  // true lets the drag go ahead.
  bool DragStart() override {
    InitializeAutoScroll();
    return true;
  }
  void DragMove(const TPoint&, Integer&, Integer&) override { ++Moves; }
  // The conditional yields the counter itself, not a copy, so the increment lands in one of the
  // two.
  void DragFinished(bool C) override { ++(C ? Canceled : Finished); }
};

// Draws and hit-tests a row. The list has a single object of this class and lends it to each cell
// in turn, so nothing in it may be kept as belonging to one row.
class TRowViewInfo : public TZCLCompoundControlBaseCheckableContentCellViewInfo, public IZCLDraggableObject {
  ZCL_CLASS(TRowViewInfo, TZCLCompoundControlBaseCheckableContentCellViewInfo)
  RTL_INTERFACES(TZCLCompoundControlBaseCheckableContentCellViewInfo, IZCLDraggableObject)
 public:
  using TZCLCompoundControlBaseCheckableContentCellViewInfo::TZCLCompoundControlBaseCheckableContentCellViewInfo;
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo*) override { return new TTestDragObject(); }
  void Initialize(TObject* AData) override {
    inherited::Initialize(AData);
    // Relative to the row: x = 5 with y 5 pixels into a row hits the box, x = 50 misses it. It is
    // set after the base call, so this is the value that stands.
    CheckBoxRect = TRect(2, 2, 12, 12);
  }

 protected:
  // Solid red, so the paint test can recognise a row by one pixel.
  void DoDraw(TCanvas* Canvas) override { FillRectColor(Canvas, GetBounds(), clRed); }
};

// A scrolling list of rows 20 pixels high.
class TListContent : public TZCLCompoundControlScrollContainerViewInfo, public IZCLCompoundControlSubClassContent {
  ZCL_CLASS(TListContent, TZCLCompoundControlScrollContainerViewInfo)
  RTL_INTERFACES(TZCLCompoundControlScrollContainerViewInfo, IZCLCompoundControlSubClassContent)
 public:
  // Takes the address of the sub-class's row list, not a copy, so rows assigned later are seen at
  // the next rebuild.
  TListContent(TZCLCompoundControlSubClass* ASubClass, std::vector<TRow*>* ARows)
      : TZCLCompoundControlScrollContainerViewInfo(ASubClass), Rows(ARows), Cells(this), RowViewInfo(this) {}
  Integer GetContentWidth() override { return FClientBounds.Width(); }
  TRect GetViewItemsArea() override { return FClientBounds; }
  // Moves the rows up by the scroll offset: with the viewport at 20, row 1 starts at the top of
  // the client area.
  TPoint GetViewItemsOrigin() override { return TPoint(FClientBounds.Left - FViewport.X, FClientBounds.Top - FViewport.Y); }

  // Belongs to the sub-class, which therefore has to outlive this view's use of it.
  std::vector<TRow*>* Rows;
  TZCLCompoundControlContentCellList Cells;
  TRowViewInfo RowViewInfo;

 protected:
  // Builds one cell per row. The list is cleared first, since otherwise each rebuild would add the
  // rows again. A changed row list shows only after a pass that comes through here.
  void RecreateSubCells() override {
    inherited::RecreateSubCells();
    Cells.Clear();
    for (TRow* row : *Rows) Cells.Add(row, &RowViewInfo);
  }
  // Stacks the rows: tops are 0, 20, 40 and so on, and the final top is the content height, 200
  // for ten rows.
  void CalculateContentLayout() override {
    Integer top = 0;
    for (Integer i = 0; i < Cells.GetCount(); ++i) {
      Cells[i]->Top = top;
      Cells[i]->Height = 20;
      top += 20;
    }
    // The width is 0, so the content never needs a horizontal bar.
    FContentSize = TSize(0, top);
    // One measurement serves the whole list, because the rows share this view and are the same
    // size.
    RowViewInfo.Calculate(FClientBounds.Width(), 20);
  }
  void UpdateScrollBars() override {
    inherited::UpdateScrollBars();
    // Must follow the base call: the visible range depends on the client area and viewport as they
    // stand once the bars are settled.
    Cells.UpdateVisibleBounds();
  }
  void DoCalculate(TZCLCompoundControlChanges Changes) override {
    inherited::DoCalculate(Changes);
    // A layout pass may move cells without touching the bars, so the range is worked out again
    // here. Other changes leave it alone.
    if (Changes & ChangeLayout) Cells.UpdateVisibleBounds();
  }
  void DoCalculateHitTest(TZCLHitTestInfo* HitTest) override {
    inherited::DoCalculateHitTest(HitTest);
    // The base class is asked first, then the rows, whose data object becomes the hit object.
    Cells.CalculateHitTest(HitTest);
  }
  void DrawContent(TCanvas* Canvas) override { Cells.Draw(Canvas); }
};

// Records what reaches the sub-class: change flags, wheel steps and the action running during a
// gesture. It can also try to free itself inside a mouse press.
class TTestSubClass : public TZCLCompoundControlSubClass {
  ZCL_CLASS(TTestSubClass, TZCLCompoundControlSubClass)
 public:
  using TZCLCompoundControlSubClass::TZCLCompoundControlSubClass;
  // Plain pointers to rows the fixture owns. Nothing is freed through this list.
  std::vector<TRow*> Rows;
  std::vector<TZCLCompoundControlChanges> Processed;
  Integer WheelDowns = 0, WheelUps = 0;
  std::vector<Byte> GestureActions;
  bool FreeOnMouseDown = false;
  // The cast holds because CreateViewInfo makes no other type. Recreating the view replaces the
  // object, so a pointer taken earlier must not be used afterwards.
  TListContent* Content() const { return static_cast<TListContent*>(GetViewInfo()); }

 protected:
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override { return new TListContent(this, &Rows); }
  // Notes the flags before the base class acts on them, so the list shows them exactly as each
  // pass received them.
  void ProcessChanges(TZCLCompoundControlChanges Flags) override {
    Processed.push_back(Flags);
    inherited::ProcessChanges(Flags);
  }
  void ProcessMouseDown(TMouseButton Button, TShiftState Shift) override {
    // Free is expected to throw while the mouse action runs, so with the flag set the base call
    // below is not reached.
    if (FreeOnMouseDown) Free(this);
    inherited::ProcessMouseDown(Button, Shift);
  }
  void ProcessGesture(const TGestureEventInfo&, bool& Handled) override {
    // Stores the action in force during the gesture, since by the time the test looks it is back
    // to 0.
    GestureActions.push_back(GetCurrentAction());
    Handled = true;
  }
  void ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) override {
    ++(Direction == mwdDown ? WheelDowns : WheelUps);
    // Scrolls as a real list would, so tests can check the step count and the viewport together.
    Content()->ScrollByMouseWheel(Direction, Shift);
  }
};

class TTestCompoundControl : public TZCLCompoundControl {
  ZCL_CLASS(TTestCompoundControl, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  TTestSubClass* Sub() const { return static_cast<TTestSubClass*>(GetSubClass()); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override { return Create<TTestSubClass>(this); }
};

// Gives TNotifyEvent an object and a method to bind to, and counts the calls.
struct TCounter {
  Integer Count = 0;
  void Inc(TObject*) { ++Count; }
};

// Puts the control on a form with a test skin. The form owns the control, so Control is valid only
// as long as Form is.
class CompoundControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A global switch, turned back on in TearDown, so that scrolling and state changes can be
    // checked at once.
    UIAnimationsEnabled = false;
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 300);
    Form->SetBorderStyle(bsNone);
    Control = Create<TTestCompoundControl>(Form.get());
    Control->SetResourceCollection(Skin.Get());
    // The scroll box has a style of its own and needs the skin too: the paint test compares the
    // bar's pixels with it.
    Control->GetSubClass()->GetStyleScrollBox()->SetCollection(Skin.Get());
    Control->SetParent(Form.get());
  }
  void TearDown() override {
    // The form takes the control and its cells with it, and those cells point at the rows. Freeing
    // the rows first would leave the cells dangling.
    Form.reset();
    for (TRow* row : Rows) delete row;
    UIAnimationsEnabled = true;
  }
  // Shows the first Count rows at the given bounds. Row objects are only ever added here, so
  // Rows[i] stays the same object when a later call shows fewer.
  void SetRows(Integer Count, const TRect& Bounds) {
    TTestSubClass* sub = Control->Sub();
    while (Integer(Rows.size()) < Count) Rows.push_back(new TRow);
    sub->Rows.assign(Rows.begin(), Rows.begin() + Count);
    Control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    // The assignment above tells nobody, so the cells are rebuilt here. Without it they would
    // still follow the old list.
    sub->FullRefresh();
  }

  TTestSkin Skin;
  TOwned<TForm> Form;
  TTestCompoundControl* Control = nullptr;
  std::vector<TRow*> Rows;
};

TEST_F(CompoundControlTest, ChangesUnderALockRunOnePass) {
  TTestSubClass* sub = Control->Sub();
  TCounter calculated, updateState;
  sub->OnCalculated = TNotifyEvent(&calculated, &TCounter::Inc);
  sub->OnUpdateState = TNotifyEvent(&updateState, &TCounter::Inc);
  // Drops the passes made during set-up, so that only those caused below are counted.
  sub->Processed.clear();
  sub->BeginUpdate();
  sub->Changed(ChangeSize);
  sub->Changed(ChangeContent);
  EXPECT_TRUE(sub->Processed.empty());
  sub->EndUpdate();
  // The two changes made under the lock arrive as one pass with their flags joined. OnCalculated
  // therefore fires once, against two OnUpdateState calls.
  EXPECT_EQ(sub->Processed, (std::vector<TZCLCompoundControlChanges>{ChangeSize | ChangeContent}));
  EXPECT_EQ(calculated.Count, 1);
  EXPECT_EQ(updateState.Count, 2);
  // A content change alone recalculates nothing and raises no OnCalculated.
  sub->Changed(ChangeContent);
  EXPECT_EQ(calculated.Count, 1);
}

// Covers two refusals: creating a sub-class for an owner that lacks the container interface, and
// freeing one while it handles the mouse.
TEST_F(CompoundControlTest, OwnerWithoutContainerAndFreeingInsideAMouseAction) {
  TOwned<TComponent> plain(Create<TComponent>(static_cast<TComponent*>(nullptr)));
  try {
    TOwned<TTestSubClass> bad(Create<TTestSubClass>(plain.get()));
    FAIL() << "created without a container";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"IZCLCompoundControlSubClassContainer is not supported by specified owner");
  }
  SetRows(3, TRect(0, 0, 200, 100));
  Control->Sub()->FreeOnMouseDown = true;
  try {
    Control->Sub()->MouseDown(TMouseButton::Left, TShiftState{ssLeft}, 50, 5);
    FAIL() << "freed inside a mouse action";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.GetMessage(), u"TTestSubClass cannot be destroyed inside mouse action");
  }
  Control->Sub()->FreeOnMouseDown = false;
  // The exception left the mouse action halfway, yet the current action must be back at 0, or the
  // sub-class would stay undestroyable.
  EXPECT_EQ(Control->Sub()->GetCurrentAction(), 0);
}

// Gestures reach the sub-class as an action of their own, and only while it is enabled.
TEST_F(CompoundControlTest, GesturesRunAsTheirOwnAction) {
  TGestureEventInfo pan;
  pan.GestureID = igiPan;
  EXPECT_TRUE(SendGesture(Control, pan));
  // The action reads 2 while the gesture is handled and is 0 again after it.
  EXPECT_EQ(Control->Sub()->GestureActions, std::vector<Byte>{2});
  EXPECT_EQ(Control->Sub()->GetCurrentAction(), 0);
  Control->Sub()->SetEnabled(false);
  // A disabled sub-class isn't asked at all: the call reports the gesture as unhandled and the
  // record keeps its single entry.
  EXPECT_FALSE(SendGesture(Control, pan));
  EXPECT_EQ(Control->Sub()->GestureActions.size(), 1u);
}

TEST_F(CompoundControlTest, ScrollBarsAppearOnlyForContentLargerThanThePage) {
  SetRows(5, TRect(0, 0, 200, 100));  // exactly one page
  TListContent* content = Control->Sub()->Content();
  // 5 x 20 = 100 fits a page of 100 exactly, and equality must not bring up a bar.
  EXPECT_EQ(content->VisibleScrollBars(), 0);
  EXPECT_EQ(content->GetClientBounds().Width(), 200);
  SetRows(10, TRect(0, 0, 200, 100));
  EXPECT_EQ(content->VisibleScrollBars(), 2);
  // The vertical bar takes 15 of the 200 pixels.
  EXPECT_EQ(content->GetClientBounds().Width(), 185);
  EXPECT_EQ(content->Cells.FirstVisible, 0);
  // Rows 0 to 4 cover pixels 0 to 99. Row 5 begins at 100, just outside the page.
  EXPECT_EQ(content->Cells.LastVisible, 4);
  content->SetViewportY(1000);  // clamped to content - page
  // Ten rows are 200 high, and less the page of 100 that leaves 100 as the furthest offset, which
  // shows rows 5 to 9.
  EXPECT_EQ(content->GetViewport().Y, 100);
  EXPECT_EQ(content->Cells.FirstVisible, 5);
  EXPECT_EQ(content->Cells.LastVisible, 9);
  SetRows(6, TRect(0, 0, 200, 100));  // the content shrinks: so does the viewport
  // Six rows are 120 high, so the limit falls to 20 and the old offset of 100 has to follow it.
  EXPECT_EQ(content->GetViewport().Y, 20);
  content->SetViewportY(-5);
  EXPECT_EQ(content->GetViewport().Y, 0);
}

// The visible range follows the viewport whether it moves by a pixel, a row or the whole list,
// in either direction, and when the list shrinks under it.
TEST_F(CompoundControlTest, VisibleRangeFollowsEveryScroll) {
  SetRows(200, TRect(0, 0, 200, 100));  // rows of 20 in a page of 100: 4,000 high, viewport at most 3,900
  TListContent* content = Control->Sub()->Content();
  // Mixes small steps, steps within a row, long jumps and both ends, so a range updated from its
  // previous value meets each kind of move.
  for (Integer y : {0, 7, 20, 33, 60, 2000, 1990, 1981, 3900, 3899, 0, 1234, 1233, 2, 3880, 100}) {
    SCOPED_TRACE(y);
    content->SetViewportY(y);
    EXPECT_EQ(content->Cells.FirstVisible, y / 20);
    // y + 99 is the last visible pixel. At y = 7 that is 106, so row 5 shows in part and the range
    // is 0 to 5.
    EXPECT_EQ(content->Cells.LastVisible, (y + 99) / 20);
  }
  content->SetViewportY(3900);
  SetRows(12, TRect(0, 0, 200, 100));
  // 12 x 20 - 100 = 140, so the first visible row is 140 / 20 = 7 and the last is row 11.
  EXPECT_EQ(content->GetViewport().Y, 140);
  EXPECT_EQ(content->Cells.FirstVisible, 7);
  EXPECT_EQ(content->Cells.LastVisible, 11);
}

TEST_F(CompoundControlTest, HitTestsCellsCheckBoxesAndScrollBars) {
  SetRows(10, TRect(0, 0, 200, 100));
  TTestSubClass* sub = Control->Sub();
  // y = 45 falls in row 2, which covers 40 to 59, and x = 50 is clear of the check box.
  sub->UpdateHitTest(50, 45);
  EXPECT_EQ(sub->GetHitTest()->HitObject, Rows[2]);
  EXPECT_EQ(sub->GetHitTest()->GetHitObjectData(u"viewinfo"), &sub->Content()->RowViewInfo);
  EXPECT_FALSE(sub->GetHitTest()->GetHitObjectFlag(HitFlagCheckBox));
  sub->UpdateHitTest(5, 45);
  EXPECT_TRUE(sub->GetHitTest()->GetHitObjectFlag(HitFlagCheckBox));
  EXPECT_EQ(sub->GetHitTest()->Cursor, crHandPoint);
  // x = 192 lies in the bar, which covers 185 to 199.
  sub->UpdateHitTest(192, 50);
  EXPECT_TRUE(sub->GetHitTest()->GetHitObjectFlag(HitFlagScrollBar));
  bool handled = false;
  // Over a scroll bar the sub-class marks the request as handled, so no further menu handling is
  // called for.
  sub->ContextPopup(TPoint(192, 50), handled);
  EXPECT_TRUE(handled);
  // A structure change forgets the hovered and pressed objects.
  sub->SetHoveredObject(Rows[1], nullptr);
  sub->SetPressedObject(Rows[1]);
  // The cells are rebuilt, and remembered objects might no longer belong to the list, so both
  // references must be cleared.
  sub->Changed(ChangeStruct);
  EXPECT_EQ(sub->GetHoveredObject(), nullptr);
  EXPECT_EQ(sub->GetPressedObject(), nullptr);
}

TEST_F(CompoundControlTest, PaintsVisibleRowsAndTheBarFromTheSkin) {
  SetRows(10, TRect(0, 0, 200, 100));
  Form->Show();
  // Showing and painting go through the message queue, so it has to run empty before a pixel is
  // read.
  Headless::RunUntilIdle();
  const HWND window = Form->GetHandle();
  // The mask drops the top byte and leaves red, green and blue. The control sits at the form's
  // origin, so list and window coordinates agree.
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(50, 50)) & 0xFFFFFF, 0xFF0000u);
  // The vertical bar: arrows at both ends, thumb below the back arrow.
  auto rgb = [](TColor c) { return uint32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); };
  // rgb swaps the bytes, because a TColor keeps red lowest and a window pixel keeps it highest.
  // Frame 0 is the back arrow at rest and frame 4 the forward arrow.
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(192, 5)) & 0xFFFFFF, rgb(FrameColor(kScrollVertButtons, 0)));
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(192, 95)) & 0xFFFFFF, rgb(FrameColor(kScrollVertButtons, 4)));
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(192, 20)) & 0xFFFFFF, rgb(FrameColor(kScrollVertThumb, 0)));
  Control->SetEnabled(false);
  Headless::RunUntilIdle();
  // Frame 3 is the back arrow's disabled look, so the bar must repaint when the control is
  // disabled.
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(192, 5)) & 0xFFFFFF, rgb(FrameColor(kScrollVertButtons, 3)));
}

TEST_F(CompoundControlTest, DragStartsPastTheThresholdAndAutoScrolls) {
  SetRows(20, TRect(0, 0, 200, 100));
  Form->Show();
  Headless::RunUntilIdle();
  TTestSubClass* sub = Control->Sub();
  Control->SetFocus();
  Headless::RunUntilIdle();
  // The counters are static and may hold values from another test.
  TTestDragObject::Finished = TTestDragObject::Canceled = 0;
  // Below the threshold: a click, no drag.
  Headless::MouseDown(TPoint(150, 130));
  Headless::MouseMove(TPoint(151, 131));
  Headless::MouseUp(TPoint(151, 131));
  Headless::RunUntilIdle();
  EXPECT_EQ(TTestDragObject::Finished + TTestDragObject::Canceled, 0);

  Headless::MouseDown(TPoint(150, 130));
  // 20 pixels down is past the threshold, where the move by one pixel above was not.
  Headless::MouseMove(TPoint(150, 150));
  Headless::RunUntilIdle();
  auto* controller = sub->GetDragAndDropController();
  ASSERT_TRUE(controller->GetIsActive());
  // A negative value scrolls down. By the time the clock has advanced by 300, two wheel steps are
  // expected.
  controller->GetDragObject()->UpdateAutoScroll(-2);
  // Taken as a starting point, so that only the steps caused by the timer are counted.
  const Integer downs = sub->WheelDowns;
  Headless::Advance(300);
  Headless::RunUntilIdle();
  EXPECT_EQ(sub->WheelDowns, downs + 2);
  controller->GetDragObject()->UpdateAutoScroll(0);
  // A speed of 0 must also stop the timer, or the list would go on scrolling during the drag.
  EXPECT_FALSE(controller->GetAutoScrollTimer()->GetEnabled());
  // Escape cancels; the release afterwards finishes nothing more.
  Headless::KeyPress(VK_ESCAPE);
  Headless::MouseUp(TPoint(150, 150));
  Headless::RunUntilIdle();
  EXPECT_EQ(TTestDragObject::Canceled, 1);
  EXPECT_EQ(TTestDragObject::Finished, 0);
}

TEST_F(CompoundControlTest, WheelScrollsByLinesAndShiftScrollsHorizontally) {
  SetRows(20, TRect(0, 0, 200, 100));
  TListContent* content = Control->Sub()->Content();
  Control->Sub()->MouseWheel(mwdDown, TShiftState());
  // Each line moves the view by 5 pixels. The number of lines comes from the system setting and is
  // therefore asked for, not written in.
  EXPECT_EQ(content->GetViewport().Y, 5 * TZCLMouseWheel::GetScrollLines(TShiftState()));
  // Disabled: the wheel still works; locked: it does not.
  Control->SetEnabled(false);
  Control->Sub()->MouseWheel(mwdUp, TShiftState());
  EXPECT_EQ(content->GetViewport().Y, 0);
  Control->Sub()->BeginUpdate();
  // Under a lock the wheel is dropped, not postponed: the offset is still 0 after EndUpdate.
  Control->Sub()->MouseWheel(mwdDown, TShiftState());
  Control->Sub()->EndUpdate();
  EXPECT_EQ(content->GetViewport().Y, 0);
}

TEST_F(CompoundControlTest, ScrollBarThumbDragsSnapsBackAndTrackClicksJump) {
  SetRows(20, TRect(0, 0, 200, 100));  // 400 of content over a page of 100
  TListContent* content = Control->Sub()->Content();
  TZCLCompoundControlScrollBarViewInfo* bar = content->GetVertScrollBar();
  ASSERT_TRUE(bar->GetVisible());
  // 70 of track less a thumb of 70 x 100 / 400 = 18 pixels.
  EXPECT_EQ(bar->GetTrackArea(), TRect(185, 15, 200, 85 - 18));
  // Driven directly, without the controller, so the test chooses the offsets that the thumb
  // receives.
  TZCLCompoundControlScrollBarThumbnailDragObject drag(bar->GetThumb());
  ASSERT_TRUE(drag.DragStart());
  // DragMove may change both offsets, so they are set again before each later call.
  Integer dx = 0, dy = 20;
  drag.DragMove(TPoint(192, 40), dx, dy);
  EXPECT_EQ(dy, 20);
  // 300 of hidden content over 52 of travel: 20 pixels give 300 x 20 / 52, about 115.
  EXPECT_EQ(content->GetViewport().Y, MulDiv(300, 20, 52));
  dx = 0, dy = 500;  // far away: back to the start
  // x = 500 is far to the side of the bar. The thumb and the viewport go back to where the drag
  // began, although dy asks for more.
  drag.DragMove(TPoint(500, 40), dx, dy);
  EXPECT_EQ(content->GetViewport().Y, 0);
  EXPECT_EQ(bar->GetThumb()->GetBounds().Top, 15);
  dx = 0, dy = 500;  // clamped to the end of the track
  drag.DragMove(TPoint(192, 80), dx, dy);
  // dy is cut from 500 to the travel of 52, which puts the viewport at its limit of 300.
  EXPECT_EQ(dy, 52);
  EXPECT_EQ(content->GetViewport().Y, 300);
  drag.DragFinished(true);  // cancelled: the position it started from
  EXPECT_EQ(content->GetViewport().Y, 0);

  TZCLHitTestInfo hit;
  hit.HitPoint = TPoint(192, 60);
  // Shift with a click on the track centres the thumb on the pointer: 18 high and centred on 60,
  // its top lies at 51.
  bar->MouseDown(TMouseButton::Left, TShiftState{ssShift}, &hit);
  EXPECT_EQ(bar->GetThumb()->GetBounds().CenterPoint().Y, 60);
  EXPECT_GT(content->GetViewport().Y, 0);
}

TEST_F(CompoundControlTest, DoubleClickCursorAndDefaultSize) {
  TOwned<TTestCompoundControl> plain(Create<TTestCompoundControl>(static_cast<TComponent*>(nullptr)));
  // Without a parent or bounds, the control starts at 320 x 240.
  EXPECT_EQ(plain->GetWidth(), 320);
  EXPECT_EQ(plain->GetHeight(), 240);
  SetRows(10, TRect(0, 0, 200, 100));
  TTestSubClass* sub = Control->Sub();
  // (5, 5) is inside the check box of row 0, hence the hand.
  EXPECT_EQ(sub->GetCursor(TPoint(5, 5)), crHandPoint);  // on a row's check box
  sub->BeginLongOperation();
  // During a long operation the hourglass wins over the cursor of the object under the pointer.
  EXPECT_EQ(sub->GetCursor(TPoint(5, 5)), crHourGlass);
  sub->EndLongOperation();
  EXPECT_EQ(sub->GetCursor(TPoint(50, 5)), crDefault);
  // A double click on a check box toggles it through the double-click path, and its release
  // makes no click.
  sub->MouseDown(TMouseButton::Left, TShiftState{ssLeft, ssDouble}, 50, 5);
  EXPECT_TRUE(sub->GetMouseDownConsumed());
  sub->MouseUp(TMouseButton::Left, TShiftState(), 50, 5);
  EXPECT_EQ(sub->GetPressedObject(), nullptr);
}

// Uses a bare container with two overlapping children, so the expected order does not depend on
// the list view.
TEST(CompoundViewInfos, ContainerHitTestPrefersLaterChildren) {
  TTestSkin skin;
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  auto* control = Create<TTestCompoundControl>(form.get());
  TZCLCompoundControlSubClass* sub = control->GetSubClass();
  TZCLCompoundControlContainerViewInfo container(sub);
  auto* first = new TZCLCompoundControlCustomViewInfo(sub);
  auto* second = new TZCLCompoundControlCustomViewInfo(sub);
  container.AddCell(first);
  container.AddCell(second);
  container.Calculate(TRect(0, 0, 100, 100), ChangeSize);
  first->Calculate(TRect(0, 0, 60, 60), ChangeSize);
  second->Calculate(TRect(40, 40, 100, 100), ChangeSize);
  TZCLHitTestInfo hit;
  // The children overlap from 40 to 60, and at (50, 50) the one added later wins. (90, 5) is
  // inside the container alone, and (200, 5) is outside everything.
  struct Case {
    TPoint P;
    TObject* Expected;
  } cases[] = {{TPoint(50, 50), second}, {TPoint(10, 10), first}, {TPoint(90, 5), &container}, {TPoint(200, 5), nullptr}};
  for (const Case& c : cases) {
    // Clears the previous hit. The last case expects null and would otherwise still see the
    // container.
    hit.Reset();
    hit.HitPoint = c.P;
    container.CalculateHitTest(&hit);
    EXPECT_EQ(hit.HitObject, c.Expected) << c.P.X << "," << c.P.Y;
  }
}

// Tells when the drop source is gone (it frees itself through the main-thread queue).
class TFreeWatch : public TComponent {
  ZCL_CLASS(TFreeWatch, TComponent)
 public:
  TFreeWatch() : TComponent(nullptr) {}
  bool Freed = false;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    // The component isn't checked, because the drop source is the only one that asks this watch
    // for notice.
    if (Operation == opRemove) Freed = true;
  }
};

// What the controller tells the drag object's operation, and what the sub-class reports.
class TDropSourceProbe : public TZCLUnknownObject, public IZCLDropSourceOperation {
  ZCL_CLASS(TDropSourceProbe, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLDropSourceOperation)
 public:
  // Holds the callbacks in the order they came. Tests compare the whole list or its end.
  std::vector<std::string> Log;
  bool Handle = false;
  TZCLDropSourceActions Allow{dsaCopy};
  bool WriteConfig = false;
  // Stays at -1 until the data event has run, which differs from a source with no providers.
  Integer Providers = -1;
  TZCLCompoundControlDragAndDropController* Controller = nullptr;

  void DropSourceBegin() override { Log.push_back("begin"); }
  void DropSourceDrop(bool&) override { Log.push_back("drop"); }
  void DropSourceEnd(TZCLDropSourceActions Actions, TShiftState) override {
    // An empty action set means that nothing was dropped, and it is logged apart from a real drop.
    Log.push_back(Actions.Empty() ? "end none" : "end");
  }
  // The start event decides whether the source may run: setting Handled refuses it, and so does an
  // empty set of actions.
  void Start(TObject*, bool& Handled, TZCLDropSourceActions& Actions) {
    Log.push_back("start");
    Handled = Handle;
    Actions = Allow;
    // The configuration is written here because it has to be complete before the data is
    // collected.
    if (WriteConfig) Controller->GetDropSourceConfig()->WriteString(u"row", u"index", u"3");
  }
  void Data(TObject*, TZCLDropSource* Source) {
    Providers = Source->GetDataProviders().GetCount();
    // Has the watch told when the source is destroyed, which happens later and outside the test's
    // control.
    Source->FreeNotification(&Watch);
  }
  // Serves the drag's worker until its source is freed.
  void WaitForTheSource() {
    // CheckSynchronize runs what the worker has queued for this thread, and yielding gives the
    // worker time to go on. The count limits the wait, so a source that is never freed fails the
    // test rather than hanging it.
    for (int i = 0; i < 200000 && !Watch.Freed; ++i) {
      TZCLMainThread::CheckSynchronize();
      Headless::RunUntilIdle();
      std::this_thread::yield();
    }
  }
  TFreeWatch Watch;
  void Finish(TObject*, bool Canceled, TShiftState) { Log.push_back(Canceled ? "finish canceled" : "finish"); }
};

TEST_F(CompoundControlTest, DropSourceStartsOnlyWhenAllowedAndEndsTheDragWhenCanceled) {
  SetRows(20, TRect(0, 0, 200, 100));
  Form->Show();
  Headless::RunUntilIdle();
  TTestSubClass* sub = Control->Sub();
  auto* controller = sub->GetDragAndDropController();
  TDropSourceProbe probe;
  probe.Controller = controller;
  // The events hold plain pointers to the probe, so it has to outlive the drag.
  sub->OnDropSourceStart = TZCLDropSourceStartEvent(&probe, &TDropSourceProbe::Start);
  sub->OnDropSourceData = TZCLDropSourceDataEvent(&probe, &TDropSourceProbe::Data);
  sub->OnDropSourceFinish = TZCLDropSourceFinishEvent(&probe, &TDropSourceProbe::Finish);
  TTestDragObject::Finished = TTestDragObject::Canceled = 0;
  Headless::MouseDown(TPoint(150, 130));
  Headless::MouseMove(TPoint(150, 150));
  Headless::RunUntilIdle();
  ASSERT_TRUE(controller->GetIsActive());

  // Refused by the start event or left without actions: the drag stays inside the control.
  struct Case {
    bool Handle;
    TZCLDropSourceActions Allow;
  } refused[] = {{true, {dsaCopy}}, {false, {}}};
  // Either refusal must leave the drag alive inside the control, so the second can use the drag
  // the first one left.
  for (const Case& c : refused) {
    probe.Handle = c.Handle;
    probe.Allow = c.Allow;
    // Leaves an old entry behind to show that a new start empties the configuration, even when it
    // is refused.
    controller->GetDropSourceConfig()->WriteString(u"old", u"key", u"1");
    controller->GetDragObject()->StartDropSource({dsaCopy, dsaMove}, &probe, Rows[1]);
    EXPECT_FALSE(controller->IsDropSourceActive()) << c.Handle;
    EXPECT_TRUE(controller->GetDropSourceConfig()->IsEmpty()) << c.Handle;
    EXPECT_TRUE(controller->GetIsActive());
    EXPECT_NE(controller->GetDragObject(), nullptr);
  }

  // Allowed: the configuration written at the start travels with the data.
  probe.Handle = false;
  probe.Allow = {dsaCopy};
  probe.WriteConfig = true;
  // Drops the entries of the refused starts, so the counts below belong to this start alone.
  probe.Log.clear();
  controller->GetDragObject()->StartDropSource({dsaCopy, dsaMove}, &probe, Rows[1]);
  ASSERT_TRUE(controller->IsDropSourceActive());
  EXPECT_EQ(controller->GetDropSourceObject(), Rows[1]);
  // The configuration is the one provider here.
  EXPECT_EQ(probe.Providers, 1);
  // Cancelling ends the drag as a drop without actions.
  controller->Cancel();
  EXPECT_FALSE(controller->IsDropSourceActive());
  EXPECT_FALSE(controller->GetIsActive());
  EXPECT_EQ(controller->GetDropSourceObject(), nullptr);
  EXPECT_EQ(TTestDragObject::Canceled, 1);
  // Asserted before the log is indexed from its end, since size() - 2 would wrap round on a
  // shorter list.
  ASSERT_GE(probe.Log.size(), 3u);
  EXPECT_EQ(probe.Log.back(), "finish canceled");
  EXPECT_EQ(probe.Log[probe.Log.size() - 2], "end none");
  // The detached drag winds down on its own and tells nobody.
  const size_t told = probe.Log.size();
  Headless::MouseUp(TPoint(150, 150));
  // The probe must not leave scope while the source is still winding down, as the source has its
  // watch registered.
  probe.WaitForTheSource();
  EXPECT_TRUE(probe.Watch.Freed);
  EXPECT_FALSE(IsDragging());
  EXPECT_EQ(probe.Log.size(), told);
}

TEST_F(CompoundControlTest, DropSourceReleasedOverNothingReportsEveryStepThenACanceledFinish) {
  SetRows(20, TRect(0, 0, 200, 100));
  Form->Show();
  Headless::RunUntilIdle();
  TTestSubClass* sub = Control->Sub();
  auto* controller = sub->GetDragAndDropController();
  TDropSourceProbe probe;
  probe.Controller = controller;
  sub->OnDropSourceStart = TZCLDropSourceStartEvent(&probe, &TDropSourceProbe::Start);
  sub->OnDropSourceData = TZCLDropSourceDataEvent(&probe, &TDropSourceProbe::Data);
  sub->OnDropSourceFinish = TZCLDropSourceFinishEvent(&probe, &TDropSourceProbe::Finish);
  TTestDragObject::Finished = TTestDragObject::Canceled = 0;
  Headless::MouseDown(TPoint(150, 130));
  Headless::MouseMove(TPoint(150, 150));
  Headless::RunUntilIdle();
  ASSERT_TRUE(controller->GetIsActive());
  controller->GetDragObject()->StartDropSource({dsaCopy}, &probe, Rows[1]);
  ASSERT_TRUE(controller->IsDropSourceActive());
  // While the drag runs, releases and moves inside the control are not the controller's.
  Headless::MouseUp(TPoint(150, 150));
  // The drop is carried out by a worker and the main thread together, so the test serves both
  // until the controller is done. If the limit runs out first, the check below fails.
  for (int i = 0; i < 200000 && controller->GetIsActive(); ++i) {
    TZCLMainThread::CheckSynchronize();
    Headless::RunUntilIdle();
    std::this_thread::yield();
  }
  EXPECT_FALSE(controller->GetIsActive());
  // A release over nothing still reports the drop, but it ends without an action, and an end
  // without an action finishes as cancelled.
  EXPECT_EQ(probe.Log, (std::vector<std::string>{"start", "begin", "drop", "end none", "finish canceled"}));
  EXPECT_EQ(TTestDragObject::Canceled, 1);
  EXPECT_EQ(TTestDragObject::Finished, 0);
  // The control goes before the source has freed itself: nothing calls back into it.
  Form.reset();
  probe.WaitForTheSource();
  EXPECT_TRUE(probe.Watch.Freed);
}

}  // namespace

TEST_F(CompoundControlTest, ANewViewInfoCreatesItsCellsAtOnce) {
  SetRows(3, TRect(0, 0, 200, 100));
  TTestSubClass* sub = Control->Sub();
  // Leaves only the passes caused by the call below, so back() can't be one from set-up.
  sub->Processed.clear();
  sub->RecreateViewInfo();
  // A bounds-only change would leave the new container without its cells until a structure change.
  ASSERT_FALSE(sub->Processed.empty());
  EXPECT_TRUE(sub->Processed.back() & ChangeStruct);
  EXPECT_EQ(sub->Content()->Cells.GetCount(), 3);
  sub->UpdateHitTest(50, 25);
  // y = 25 lies in row 1. The hit proves that the new cells are laid out as well as created.
  EXPECT_EQ(sub->GetHitTest()->HitObject, Rows[1]);
}
