/*
 * Covers the helper routines for controls: conversions and key tests, paging and scrolling
 * arithmetic, batched placement, canvas state, focus, and the options that glue a second control
 * to an owner. The gluing tests use an owner that lays itself out whenever its bounds change: it
 * starts from its full area and lets the options place the glued control and take that space away.
 * If the glued control is moved by others, the owner is laid out again later, from the message
 * queue. Tests of that kind must therefore run the queue before they look at the result.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"

namespace {

TEST(ControlUtils, PlainRoutines) {
  // The three values lie on a line from 15 to 255, so 50 percent gives 15 + 120 = 135 and even 0
  // percent is not fully transparent.
  EXPECT_EQ(PercentToAlpha(0), 15);
  EXPECT_EQ(PercentToAlpha(50), 135);
  EXPECT_EQ(PercentToAlpha(100), 255);

  EXPECT_TRUE(IsDropDownKey(VK_DOWN, TShiftState{ssAlt}));
  EXPECT_TRUE(IsDropDownKey(VK_F4, TShiftState{}));
  // F4 opens the list only without Ctrl, and the Down key only together with Alt.
  EXPECT_FALSE(IsDropDownKey(VK_F4, TShiftState{ssCtrl}));
  EXPECT_FALSE(IsDropDownKey(VK_DOWN, TShiftState{}));

  // Mouse buttons are ignored in the comparison, but the modifier keys must agree exactly: an
  // extra Shift or a missing Alt fails.
  EXPECT_TRUE(ShiftStateMatches(TShiftState{ssCtrl}, TShiftState{ssCtrl, ssLeft}));
  EXPECT_FALSE(ShiftStateMatches(TShiftState{ssCtrl}, TShiftState{ssCtrl, ssShift}));
  EXPECT_FALSE(ShiftStateMatches(TShiftState{ssCtrl, ssAlt}, TShiftState{ssCtrl}));
  EXPECT_EQ(ShiftStateToKeys(TShiftState{ssShift, ssCtrl, ssRight}), MK_SHIFT | MK_CONTROL | MK_RBUTTON);

  // The visible range is 3 to 12. The first step goes to the edge of the range, and from the edge
  // it goes on by 12 - 3 = 9, to 21 or to -6. The result is not limited, so the caller has to do
  // that. With a first row of -1 the position stays where it is.
  EXPECT_EQ(CalcPageTarget(5, 3, 12, true), 12);
  EXPECT_EQ(CalcPageTarget(12, 3, 12, true), 21);
  EXPECT_EQ(CalcPageTarget(3, 3, 12, false), -6);
  EXPECT_EQ(CalcPageTarget(7, 3, 12, false), 3);
  EXPECT_EQ(CalcPageTarget(7, -1, 12, true), 7);

  struct TScroll {
    TRect Item, View;
    // Mode 0 scrolls as little as needed: an item ending at 110 in a view ending at 100 needs 10.
    // Mode 1 brings the item's start to the view's start. Mode 2 centres it: the centres at 90 and
    // 50 give 40.
    Integer Mode;
    TPoint Expected;
  } scrolls[] = {
      {TRect(0, 90, 10, 110), TRect(0, 0, 10, 100), 0, TPoint(0, 10)},
      {TRect(0, 20, 10, 30), TRect(0, 0, 10, 100), 0, TPoint(0, 0)},
      {TRect(0, -20, 10, -10), TRect(0, 0, 10, 100), 0, TPoint(0, -20)},
      {TRect(0, 50, 10, 300), TRect(0, 0, 10, 100), 0, TPoint(0, 50)},  // larger than the view: its start
      {TRect(0, 40, 10, 60), TRect(0, 0, 10, 100), 1, TPoint(0, 40)},
      {TRect(0, 80, 10, 100), TRect(0, 0, 10, 100), 2, TPoint(0, 40)},
  };
  for (const auto& s : scrolls) EXPECT_EQ(CalcScrollDelta(s.Item, s.View, s.Mode), s.Expected) << s.Mode;

  EXPECT_EQ(BooleanToCheckState(TZCLBoolean::Default), cbGrayed);
  EXPECT_EQ(BooleanToCheckState(TZCLBoolean::True), cbChecked);
  EXPECT_EQ(CheckStateToBoolean(cbUnchecked), TZCLBoolean::False);
  EXPECT_EQ(CheckStateToBoolean(cbGrayed), TZCLBoolean::Default);
  // The second flag matters only when the first is set, so an unchecked state is never shown as
  // grayed.
  EXPECT_EQ(CheckStateFromFlags(true, true), cbGrayed);
  EXPECT_EQ(CheckStateFromFlags(false, true), cbUnchecked);

  // At 144 DPI the indent adds 8 to the width of 10, while a rectangle without width stays at 0
  // and gets no indent.
  EXPECT_EQ(GetRectWidthWithIndent(TRect(0, 0, 10, 5), 144), 18);
  EXPECT_EQ(GetRectWidthWithIndent(TRect(0, 0, 0, 5), 144), 0);
  // The threshold is asked for and not written as a number, so the checks hold for whatever value
  // the routine gives. A distance equal to it already counts, in either direction.
  const Integer threshold = GetDragThreshold(96);
  EXPECT_FALSE(IsDragThresholdExceeded(threshold - 1, 0, 96));
  EXPECT_TRUE(PointDistance(TPoint(0, 0), TPoint(0, -threshold), 96));
  EXPECT_EQ(GetDragThreshold(192), threshold * 2);
}

// An edit-like owner that lays out its glued control whenever its bounds change.
class TGlueOwner : public TZCLCustomControl {
  ZCL_CLASS(TGlueOwner, TZCLCustomControl)
 public:
  // The options belong to this control, which creates them with itself as the owner and frees them
  // in its destructor.
  explicit TGlueOwner(TComponent* AOwner) : TZCLCustomControl(AOwner), FSub(new TZCLSubControlOptions(this)) {}
  ~TGlueOwner() override { Free(FSub); }
  static void DeclareProperties(TClassDeclaration<TGlueOwner>& D) {
    D.Property(u"SubControl", &TGlueOwner::GetSubControl, &TGlueOwner::SetSubControl);
  }
  TZCLSubControlOptions* GetSubControl() const { return FSub; }
  // Copies the values into the existing options object. The object itself is never exchanged, so
  // pointers to it stay good for the owner's lifetime.
  void SetSubControl(TZCLSubControlOptions* Value) { FSub->Assign(Value); }
  TRect Content;
  // Goes up with every bounds change, which lets a test see when a new layout happened.
  Integer Layouts = 0;

 protected:
  void BoundsChanged() override {
    inherited::BoundsChanged();
    ++Layouts;
    // Content must start from the full size each time, because Align takes the glued control's
    // space off the rectangle it is given and would otherwise take it off again and again.
    Content = TRect(0, 0, GetWidth(), GetHeight());
    if (FSub) FSub->Align(Content);
  }

 private:
  TZCLSubControlOptions* FSub = nullptr;
};

class SubControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class's properties are registered before the first owner is created.
    RegisterProperties<TGlueOwner>();
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(0, 0, 500, 300);
    Edit = Create<TGlueOwner>(static_cast<TComponent*>(Form.get()));
    Edit->SetParent(Form.get());
    Edit->SetBounds(100, 50, 200, 20);
    Label = Create<TZCLGraphicControl>(static_cast<TComponent*>(Form.get()));
    Label->SetParent(Form.get());
    Label->SetBounds(0, 0, 40, 14);
  }
  void TearDown() override { Form.reset(); }
  TOwned<TForm> Form;
  TGlueOwner* Edit = nullptr;
  TZCLGraphicControl* Label = nullptr;
};

TEST_F(SubControlTest, GluedControlTakesItsSide) {
  TZCLSubControlOptions* sub = GetSubControlOptions(Edit);
  ASSERT_EQ(sub, Edit->GetSubControl());
  sub->SetPosition(mLeft);
  sub->SetControl(Label);
  // The label takes the left end of the owner's bounds and is centred in the height: 50 + (20 -
  // 14) / 2 = 53.
  EXPECT_EQ(Label->GetBoundsRect(), TRect(100, 53, 140, 67));  // its own height, centred
  EXPECT_EQ(Edit->Content.Left, 45);                           // width + 5
  sub->SetAlign(TZCLBoolean::True);
  EXPECT_EQ(Label->GetBoundsRect(), TRect(100, 50, 140, 70));  // the edit's full height
  sub->SetAlign(TZCLBoolean::Default);
  Label->SetHeight(14);  // it kept the full height it was given
  sub->SetPosition(mTop);
  EXPECT_EQ(Label->GetTop(), 50);
  EXPECT_EQ(Edit->Content.Top, 16);  // height + 2

  Integer w = 200, h = 20;
  // With the label on top only the height changes, by the label's 14 and the gap of 2. Subtracting
  // must undo the addition exactly, or repeated size calculations would drift.
  sub->AddToOwnerSize(w, h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 36);
  sub->SubtractFromOwnerSize(w, h);
  EXPECT_EQ(h, 20);
}

// Above or below the owner the glued control spans the owner's width; only Align False keeps
// its own width.
TEST_F(SubControlTest, GluedControlAboveOrBelowSpansTheOwnerUnlessAlignIsFalse) {
  TZCLSubControlOptions* sub = Edit->GetSubControl();
  sub->SetControl(Label);
  // The width grows with each case, since setting the same bounds again would not cause a new
  // layout.
  Integer width = 200;
  for (TZCLBorder side : {mTop, mBottom}) {
    for (TZCLBoolean align : {TZCLBoolean::Default, TZCLBoolean::False, TZCLBoolean::True}) {
      // An earlier case may have stretched the label to the owner's width. Without this reset the
      // case with Align False would keep that width and not 40.
      Label->SetWidth(40);
      sub->SetAlign(align);
      sub->SetPosition(side);
      Edit->SetBounds(100, 50, ++width, 20);  // a new layout for each case
      EXPECT_EQ(Label->GetLeft(), 100) << side << " " << Integer(align);
      EXPECT_EQ(Label->GetWidth(), align == TZCLBoolean::False ? 40 : width) << side << " " << Integer(align);
    }
  }
}

TEST_F(SubControlTest, MovingTheGluedControlRelaysTheOwnerAfterTheMessage) {
  TZCLSubControlOptions* sub = Edit->GetSubControl();
  sub->SetControl(Label);
  // Gluing the label may leave a layout waiting in the queue. It is let through first, so that the
  // count below belongs to the move alone.
  Headless::RunUntilIdle();
  const Integer before = Edit->Layouts;
  Label->SetBounds(5, 5, 40, 14);
  EXPECT_EQ(Edit->Layouts, before);  // not inside the move
  Headless::RunUntilIdle();
  EXPECT_GT(Edit->Layouts, before);
  EXPECT_EQ(Label->GetLeft(), 260);  // back at the right side: 300 - 40
}

TEST_F(SubControlTest, OwnerAndItsParentsCannotBeGlued) {
  TZCLSubControlOptions* sub = Edit->GetSubControl();
  // Neither the owner nor a control that contains it is accepted, because its position would then
  // depend on its own layout.
  EXPECT_THROW(sub->SetControl(Edit), EInvalidArgument);
  EXPECT_THROW(sub->SetControl(Form.get()), EInvalidArgument);
  sub->SetControl(Label);
  // The fixture's Label pointer is dead from here on and must not be used again in this test.
  Free(Label);  // the options forget it
  EXPECT_EQ(sub->GetControl(), nullptr);
}

// Counts the moves its window reports.
class TMoveCounter : public TZCLCustomControl {
  ZCL_CLASS(TMoveCounter, TZCLCustomControl)
 public:
  using TZCLCustomControl::TZCLCustomControl;
  Integer Moves = 0;

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_WINDOWPOSCHANGING) ++Moves;
    inherited::WndProc(Message);
  }
};

TEST(DeferPlacement, MovesOnlyWhatChanged) {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(0, 0, 600, 400);
  std::vector<TMoveCounter*> controls;
  TZCLDeferPlacementUpdate batch;
  for (int i = 0; i < 10; ++i) {
    auto* c = Create<TMoveCounter>(static_cast<TComponent*>(form.get()));
    c->SetParent(form.get());
    c->SetBounds(i * 50, 0, 40, 30);
    c->HandleNeeded();
    // Placing the control and creating its window can report moves of their own, so counting
    // starts after both.
    c->Moves = 0;
    controls.push_back(c);
    // The entry asks for the bounds the control already has, and Apply must leave such a control
    // alone.
    batch.Add(c, c->GetBoundsRect());
  }
  auto* graphic = Create<TZCLGraphicControl>(static_cast<TComponent*>(form.get()));
  graphic->SetParent(form.get());
  batch.Apply();
  for (TMoveCounter* c : controls) EXPECT_EQ(c->Moves, 0);

  batch.Add(controls[3], TRect(0, 100, 40, 130));
  batch.Add(controls[3], TRect(10, 100, 50, 130));  // replaces the entry
  // A graphic control has no window to move, yet the same batch has to place it together with the
  // windowed ones.
  batch.Add(graphic, TRect(5, 200, 105, 230));
  // Before Apply the batch answers with the planned bounds, here those of the second entry, while
  // the control itself has not moved.
  EXPECT_EQ(batch.GetBounds(controls[3]), TRect(10, 100, 50, 130));
  batch.Apply();
  EXPECT_EQ(controls[3]->GetBoundsRect(), TRect(10, 100, 50, 130));
  EXPECT_EQ(controls[4]->Moves, 0);
  EXPECT_EQ(graphic->GetBoundsRect(), TRect(5, 200, 105, 230));
}

// A restore puts back the DC's objects of the save; the canvas then selects its own again, so
// it draws with its current font and brush.
TEST(ControlUtils, RestoredCanvasDrawsWithItsCurrentObjects) {
  TBitmap bitmap;
  bitmap.SetSize(60, 60);
  TCanvas* canvas = bitmap.GetCanvas();
  canvas->GetFont()->SetHeight(-8);
  canvas->GetBrush()->SetColor(clRed);
  const TSize small = canvas->TextExtent(u"W");
  canvas->TextOut(0, 0, u"W");
  const int saved = CanvasSaveDC(canvas);
  canvas->GetFont()->SetHeight(-30);
  canvas->GetBrush()->SetColor(clBlue);
  const TSize big = canvas->TextExtent(u"W");
  // Drawing here makes the large font and the blue brush the ones in use, so the restore really
  // has something to take away from the canvas.
  canvas->TextOut(0, 0, u"W");
  // If both fonts had the same height, the comparison after the restore would prove nothing.
  ASSERT_GT(big.cy, small.cy);
  CanvasRestoreDC(canvas, saved);
  EXPECT_EQ(canvas->TextExtent(u"W").cy, big.cy);
  canvas->TextOut(0, 30, u"W");
  // The text's background is filled with the brush colour, so the corner of the text cell shows
  // which brush was used. Red would mean the one from before the save.
  EXPECT_EQ(canvas->GetPixel(0, 30), clBlue);
}

TEST(ControlUtils, FocusAndCreation) {
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(0, 0, 300, 200);
  TZCLCustomControl* control = nullptr;
  // The routine hands back the new control through its first argument, with the form as owner and
  // the bounds and anchors already set.
  CreateControl(control, form.get(), TRect(10, 10, 110, 60), alNone, TAnchors{akLeft, akTop, akRight});
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetOwner(), form.get());
  EXPECT_EQ(control->GetBoundsRect(), TRect(10, 10, 110, 60));
  EXPECT_EQ(control->GetAnchors(), (TAnchors{akLeft, akTop, akRight}));
  EXPECT_TRUE(IsChildOrSelf(control, form.get()));
  EXPECT_FALSE(IsChildOrSelf(form.get(), control));
  EXPECT_FALSE(SafeSetFocus(nullptr));
  // A window must be visible to take the focus, so the form is shown and the queue run before the
  // attempt.
  form->Show();
  Headless::RunUntilIdle();
  control->SetTabStop(true);
  EXPECT_TRUE(SafeSetFocus(control));
  EXPECT_EQ(GetFocusedWindow(), control->GetHandle());
  // The control sits at (10, 10) in the form, so its point (1, 2) is the form's (11, 12).
  EXPECT_EQ(MapPointBetweenControls(control, form.get(), TPoint(1, 2)), TPoint(11, 12));
}

}  // namespace
