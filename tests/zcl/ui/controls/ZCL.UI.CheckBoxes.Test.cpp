/*
 * Exercises check boxes and radio boxes on a headless form: how clicks and setters change their
 * state, how they affect other controls, and how they size themselves. A fixture puts each control
 * on one shared form with a test skin, and a small counter bound to OnClick tells which control
 * heard a click. Where real mouse input is sent, the form must be shown and the message loop run
 * first, since the layout supplies the click points, and the loop is run again before any result
 * is read.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"

namespace {

using namespace testskin;

struct TClickCounter {
  Integer Clicks = 0;
  void Click(TObject*) { ++Clicks; }
};

class CheckBoxTest : public testskin::FormTest {
 public:
  CheckBoxTest() : FormTest(300, 200) {}
  template <class T>
  T* Add(TWinControl* Parent, Integer Top, const String& Caption) {
    // The form is the owner even when another control is the parent. The parent decides only where
    // the box sits and, for radio boxes, which siblings form its group.
    auto* box = Create<T>(Form.get());
    box->SetResourceCollection(Skin.Get());
    box->SetParent(Parent);
    // For a box that sizes itself the 100 x 20 is only a starting size; the mark and caption then
    // set the width and height.
    box->SetBounds(10, Top, 100, 20);
    box->SetCaption(Caption);
    return box;
  }
  void Show() {
    Form->Show();
    Headless::RunUntilIdle();
  }
  TTestSkin Skin;
};

TEST_F(CheckBoxTest, ClicksCycleTheStates) {
  auto* box = Add<TZCLCheckBox>(Form.get(), 10, u"Box");
  // Grayed counts as not checked, and a click takes it straight to checked although AllowGrayed is
  // still off.
  box->SetState(cbGrayed);
  EXPECT_FALSE(box->GetChecked());
  box->Click();
  EXPECT_EQ(box->GetState(), cbChecked);

  box->SetAllowGrayed(true);
  // The cycle continues from checked, where the click above left the box, so grayed comes first.
  const TCheckBoxState expected[] = {cbGrayed, cbUnchecked, cbChecked};
  for (TCheckBoxState s : expected) {
    box->Click();
    EXPECT_EQ(box->GetState(), s);
  }
  box->SetChecked(false);
  EXPECT_EQ(box->GetState(), cbUnchecked);
}

TEST_F(CheckBoxTest, MouseClickOnTheMarkTogglesAndClickBesideFallsThrough) {
  auto* box = Add<TZCLCheckBox>(Form.get(), 10, u"Box");
  // Must come before SetWidth: an automatically sized box would shrink to its mark and caption,
  // and the later click at x = 190 would miss the box altogether instead of testing its empty
  // part.
  box->SetAutoSize(false);
  box->SetWidth(200);
  TClickCounter boxClicks, formClicks;
  box->OnClick = TNotifyEvent(&boxClicks, &TClickCounter::Click);
  Form->OnClick = TNotifyEvent(&formClicks, &TClickCounter::Click);
  Show();
  const TRect mark = box->GetCheckBoxSubClass()->GetButtonRect();
  ASSERT_EQ(mark.Width(), 13);
  // The mark's rectangle is in the box's client coordinates while the headless mouse works in
  // screen coordinates, so each click point is offset by this origin.
  const TPoint origin = box->ClientToScreen(TPoint(0, 0));
  Headless::Click(TPoint(origin.X + mark.Left + 3, origin.Y + mark.Top + 3));
  Headless::RunUntilIdle();
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(boxClicks.Clicks, 1);
  // Far right of the caption: not the box's.
  Headless::Click(TPoint(origin.X + 190, origin.Y + 10));
  Headless::RunUntilIdle();
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(boxClicks.Clicks, 1);
  // One click in total also proves that the earlier click on the mark was not passed on to the
  // form.
  EXPECT_EQ(formClicks.Clicks, 1);
}

TEST_F(CheckBoxTest, RadioBoxUnchecksItsGroupOnItsParentQuietly) {
  auto* panel = Create<TZCLContainer>(Form.get());
  panel->SetParent(Form.get());
  panel->SetBounds(150, 0, 150, 200);
  auto* a = Add<TZCLRadioBox>(Form.get(), 10, u"A");
  auto* b = Add<TZCLRadioBox>(Form.get(), 40, u"B");
  auto* other = Add<TZCLRadioBox>(Form.get(), 70, u"Other group");
  // Same parent as a and b but another group, while the box on the panel keeps the default group
  // under another parent. Each differs from a in one respect only.
  other->SetGroupIndex(1);
  auto* elsewhere = Add<TZCLRadioBox>(panel, 10, u"Elsewhere");
  TClickCounter aClicks;
  a->OnClick = TNotifyEvent(&aClicks, &TClickCounter::Click);
  // All three stay checked together. If parent or group index were ignored, checking one of them
  // would already clear another.
  for (auto* box : {a, other, elsewhere}) box->SetChecked(true);
  b->Click();
  EXPECT_FALSE(a->GetChecked());
  EXPECT_TRUE(b->GetChecked());
  EXPECT_TRUE(other->GetChecked());
  EXPECT_TRUE(elsewhere->GetChecked());
  // The handler was bound before a was checked by code and then unchecked by b, so neither change
  // raises its OnClick.
  EXPECT_EQ(aClicks.Clicks, 0);
  // A radio box only checks.
  b->Click();
  EXPECT_TRUE(b->GetChecked());
}

TEST_F(CheckBoxTest, WithoutCheckMarkNoToggleNoFocusDefaultCursor) {
  auto* box = Add<TZCLCheckBox>(Form.get(), 10, u"Box");
  EXPECT_EQ(box->GetCursor(), crHandPoint);
  box->SetShowCheckMark(false);
  EXPECT_EQ(box->GetCursor(), crDefault);
  // The cursor followed from hiding the mark, so it is not a value to be stored with the form.
  EXPECT_FALSE(box->IsCursorStored());
  EXPECT_FALSE(box->GetTabStop());
  EXPECT_FALSE(box->GetFocusOnClick());
  box->Click();
  EXPECT_FALSE(box->GetChecked());
  // Sets of mutually exclusive flags.
  box->SetShowLine(true);
  // Whichever of the two flags is set last wins and clears the other, in both directions.
  box->SetWordWrap(true);
  EXPECT_FALSE(box->GetShowLine());
  box->SetShowLine(true);
  EXPECT_FALSE(box->GetWordWrap());
}

TEST_F(CheckBoxTest, SubControlIsEnabledOnlyWhileChecked) {
  auto* box = Add<TZCLCheckBox>(Form.get(), 10, u"Limit");
  auto* edit = Create<TEdit>(Form.get());
  edit->SetParent(Form.get());
  edit->SetBounds(0, 0, 60, 20);
  box->GetSubControl()->SetControl(edit);
  Show();
  EXPECT_FALSE(edit->GetEnabled());
  edit->SetEnabled(true);  // from outside: the rule wins
  EXPECT_FALSE(edit->GetEnabled());
  box->SetChecked(true);
  EXPECT_TRUE(edit->GetEnabled());
  // The edit needs the box to be both enabled and checked. The check survives disabling, so
  // enabling the box again is enough to bring the edit back.
  box->SetEnabled(false);
  EXPECT_FALSE(edit->GetEnabled());
  box->SetEnabled(true);
  EXPECT_TRUE(edit->GetEnabled());
  // Below the box, lined up with the caption.
  box->GetSubControl()->SetPosition(mBottom);
  // The caption starts after the 13 pixel mark and a 5 pixel gap, so the edit is indented by 18
  // from the box's left side.
  EXPECT_EQ(edit->GetLeft(), box->GetLeft() + 13 + 5);
  EXPECT_GT(edit->GetTop(), box->GetTop());
}

TEST_F(CheckBoxTest, AutoSizeMeasuresMarkAndCaption) {
  auto* box = Add<TZCLCheckBox>(Form.get(), 10, u"Caption");
  const TSize text = MeasureTextSize(box->GetFont(), u"Caption");
  // Mark 13, gap 5, 4 extra around the text, then the text itself: a caption 40 pixels wide would
  // give 62.
  EXPECT_EQ(box->GetWidth(), 13 + 5 + 4 + text.cx);
  EXPECT_EQ(box->GetHeight(), std::max(text.cy + 2, 13));
  box->SetCaption(u"");
  // With no caption the gap and the extra 4 pixels go too, leaving the mark alone.
  EXPECT_EQ(box->GetWidth(), 13);
  EXPECT_EQ(box->GetHeight(), 13 + 2 > text.cy + 2 ? 13 : text.cy + 2);
}

TEST_F(CheckBoxTest, FollowsTheCheckedStateOfItsAction) {
  auto* action = Create<TAction>(Form.get());
  action->SetChecked(true);
  auto* box = Add<TZCLCheckBox>(Form.get(), 10, u"Box");
  // The action is already checked when it is linked, so the box has to take over its state at once
  // and not only on the next change.
  box->SetAction(action);
  EXPECT_TRUE(box->GetChecked());
  action->SetChecked(false);
  EXPECT_FALSE(box->GetChecked());
  action->SetChecked(true);
  EXPECT_TRUE(box->GetChecked());
}

TEST_F(CheckBoxTest, InplaceCheckBoxReadsAndWritesTheValueText) {
  TZCLInplaceInfo info;
  info.Parent = Form.get();
  info.Bounds = TRect(0, 0, 100, 20);
  info.TextBounds = TRect(4, 0, 100, 20);
  TOwned<TZCLInplaceCheckBox> box(Create<TZCLInplaceCheckBox>(info));
  // The left side comes from TextBounds, not from Bounds, which starts at 0.
  EXPECT_EQ(box->GetLeft(), 4);
  // Any number but zero reads as true, as "2" shows; a word that is neither True nor a number,
  // such as "yes", reads as false.
  struct Case {
    const char16_t* Text;
    bool Checked;
  } cases[] = {{u"True", true}, {u"False", false}, {u"2", true}, {u"0", false}, {u"yes", false}};
  for (const Case& c : cases) {
    box->InplaceSetValue(c.Text);
    EXPECT_EQ(box->GetChecked(), c.Checked);
    // The caption is normalised and does not echo the input: "2" comes back as "True" and "yes" as
    // "False".
    EXPECT_EQ(box->GetCaption(), c.Checked ? u"True" : u"False");
  }
}

}  // namespace
