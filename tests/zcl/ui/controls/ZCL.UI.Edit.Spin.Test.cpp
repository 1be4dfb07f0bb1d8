/*
 * Tests of the number and time edits with spin buttons, and of the functions that parse, normalise
 * and format a time. The fixture shows one edit of each kind and focuses the time edit, so the
 * number edit starts in its unfocused display state. Key and Type drain the message queue after
 * the input, so that values and texts can be read straight away. Repeats and delayed corrections
 * are brought about by advancing the headless clock.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "os/OS.Dialogs.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.FormatSettings.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"

namespace {

// Serves as the target of any notify event: the fixture binds it to the number edit's OnChange,
// one test to a button's OnClick.
struct TChangeCounter {
  Integer Count = 0;
  void Changed(TObject*) { ++Count; }
};

// A shown form with a number edit and a time edit; the time edit has the focus.
class SpinEditTest : public testskin::FormTest {
 public:
  SpinEditTest() : FormTest(300, 200) {}
  void SetUp() override {
    FormTest::SetUp();
    Spin = Create<TZCLSpinEdit>(Form.get());
    Spin->SetParent(Form.get());
    Spin->SetBounds(10, 10, 150, 21);
    Spin->OnChange = TNotifyEvent(&Changes, &TChangeCounter::Changed);
    Time = Create<TZCLTimeEdit>(Form.get());
    Time->SetParent(Form.get());
    Time->SetBounds(10, 60, 150, 21);
    Form->Show();
    // Comes after Show, as a window that is not visible cannot take the focus. The display format
    // test relies on the number edit being unfocused at first.
    Time->SetFocus();
    Headless::RunUntilIdle();
  }
  // Button bounds are relative to the edit, while the simulated mouse works in screen coordinates.
  TPoint ScreenCentre(TZCLCustomSpinEdit* Edit, TZCLSpinButtonSubClass* Button) {
    return Edit->ClientToScreen(Button->GetBounds().CenterPoint());
  }
  Integer Value() { return Spin->GetValue().AsInteger(); }
  void Key(WORD VirtKey) {
    Headless::KeyPress(VirtKey);
    Headless::RunUntilIdle();
  }
  void Type(StringView Text) {
    Headless::TypeText(Text);
    Headless::RunUntilIdle();
  }

  TZCLSpinEdit* Spin = nullptr;
  TZCLTimeEdit* Time = nullptr;
  TChangeCounter Changes;
};

TEST_F(SpinEditTest, ButtonsSitAtBothEndsAndTheInnerEditBetween) {
  const TRect down = Spin->GetDownButton()->GetBounds(), up = Spin->GetUpButton()->GetBounds();
  EXPECT_EQ(down.Left, 0);
  EXPECT_EQ(up.Right, Spin->GetClientWidth());
  EXPECT_GT(down.Width(), 0);
  // Right is exclusive, so equal edges mean that the inner edit touches both buttons without a gap
  // or an overlap.
  EXPECT_EQ(Spin->GetInnerEdit()->GetLeft(), down.Right);
  EXPECT_EQ(Spin->GetInnerEdit()->GetLeft() + Spin->GetInnerEdit()->GetWidth(), up.Left);
}

// Both inner edits stand their text in the middle, focused (the time edit) or not; a click in the
// middle of the time finds the character there.
TEST_F(SpinEditTest, TheNumberAndTheTimeStandCentred) {
  Spin->SetValue(Variant(Integer(1234)));
  Headless::RunUntilIdle();
  for (TZCLInnerEdit* e : {static_cast<TZCLInnerEdit*>(Spin->GetInnerEdit()), static_cast<TZCLInnerEdit*>(Time->GetInnerEdit())}) {
    SCOPED_TRACE(StringToUTF8(e->GetEditText()));
    const Integer left = e->XFromPos(0);
    // The position after the last character gives the text's right end, so this is the free space
    // behind the text, to be compared with the space before it.
    const Integer right = e->GetClientWidth() - e->XFromPos(Integer(e->GetEditText().size()));
    // Rules out left-aligned text; the tolerance of 2 below allows for rounding and odd widths.
    EXPECT_GT(left, 1);
    EXPECT_NEAR(left, right, 2);
  }
  TZCLInnerTimeEdit* t = Time->GetInnerEdit();
  ASSERT_EQ(t->GetEditText(), u"00:00:00");
  Headless::Click(t->ClientToScreen(TPoint(t->GetClientWidth() / 2, t->GetClientHeight() / 2)));
  Headless::RunUntilIdle();
  // The text has eight characters, so its middle is the boundary before index 4.
  EXPECT_EQ(t->GetCaretPos(), 4);
}

TEST_F(SpinEditTest, AClickStepsOnReleaseAndHoldingRepeatsTenfoldFromTheSixthTick) {
  Spin->GetOptionsValue()->SetIncCount(2);
  const TPoint up = ScreenCentre(Spin, Spin->GetUpButton());
  const TPoint down = ScreenCentre(Spin, Spin->GetDownButton());

  Headless::MouseDown(up);
  Headless::RunUntilIdle();
  EXPECT_EQ(Value(), 0);  // nothing until the release
  Headless::MouseUp(up);
  Headless::RunUntilIdle();
  EXPECT_EQ(Value(), 2);

  Headless::MouseDown(up);
  // The first repeat comes at 600 ms and steps ten times the increment: 2 + 10 * 2 = 22. The next
  // follows 100 ms later and gives 42.
  Headless::Advance(599);
  EXPECT_EQ(Value(), 2);
  Headless::Advance(1);
  EXPECT_EQ(Value(), 22);
  Headless::Advance(100);
  EXPECT_EQ(Value(), 42);
  Headless::MouseUp(up);
  Headless::RunUntilIdle();
  EXPECT_EQ(Value(), 42);  // nothing more on release
  EXPECT_FALSE(Spin->GetAutoRepeat());

  // Released after the wait has run out but before the first repeat: no step at all.
  Headless::MouseDown(down);
  Headless::Advance(550);
  Headless::MouseUp(down);
  // Time goes on after the release to show that no repeat is still running.
  Headless::Advance(500);
  EXPECT_EQ(Value(), 42);

  // Fast clicks step once per click.
  Headless::DoubleClick(down);
  Headless::RunUntilIdle();
  // Both presses of the double click count: 42 - 2 - 2 = 38.
  EXPECT_EQ(Value(), 38);
}

TEST_F(SpinEditTest, ValuesAreClampedTypedAndRounded) {
  TZCLSpinEditOptionsValue* o = Spin->GetOptionsValue();
  // Min and Max say whether a limit of 0 or 10 is set for the case. The integer type rounds 3.6 to
  // 4 and holds 1e12 at the largest 32-bit value; the float type keeps two decimals here.
  struct TCase {
    TZCLSpinEditValueType Type;
    bool Min, Max;
    double In, Expected;
  } cases[] = {
      {evtInteger, true, true, 15, 10},
      {evtInteger, true, true, -3, 0},
      {evtInteger, true, false, 15, 15},  // MinValue alone does not limit from above
      {evtInteger, false, false, 3.6, 4},
      {evtInteger, false, false, 1e12, 2147483647},
      {evtFloat, false, false, 12.3456, 12.35},
  };
  for (const TCase& c : cases) {
    // Forgets the limits of the case before, which would otherwise clamp this one: 1e12 would end
    // at 10.
    o->SetAssignedValues({});
    o->SetValueType(c.Type);
    if (c.Max) o->SetMaxValue(10);
    if (c.Min) o->SetMinValue(0);
    Spin->SetValue(c.In);
    EXPECT_DOUBLE_EQ(Spin->GetValue().AsDouble(), c.Expected) << c.In;
  }
  // The last case left the float type set, so the value is stored as a double.
  EXPECT_EQ(Spin->GetValue().VarType(), varDouble);

  o->SetAssignedValues({});
  o->SetMinValue(8);
  // A maximum below the minimum pulls the minimum down with it, from 8 to 5, so the range never
  // turns round.
  o->SetMaxValue(5);
  EXPECT_EQ(o->GetMinValue().AsInteger(), 5);
  // The precision is held within 1 to 8 decimals.
  o->SetFloatPrecision(12);
  EXPECT_EQ(o->GetFloatPrecision(), 8);
  o->SetFloatPrecision(0);
  EXPECT_EQ(o->GetFloatPrecision(), 1);
}

TEST_F(SpinEditTest, DisplayFormatShowsWhileUnfocusedAndThePlainNumberWhileFocused) {
  Spin->GetOptionsValue()->SetDisplayFormat(u"%s px");
  Spin->SetValue(12);
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"12 px");
  Spin->SetFocus();
  Headless::RunUntilIdle();
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"12");
  Key(VK_UP);
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"13");
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Value(), 11);
  Time->SetFocus();
  Headless::RunUntilIdle();
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"11 px");

  // The handler receives the text already formatted, "11 px", along with the bare value 11.
  // Assigning it refreshes the shown text without a change of value.
  Spin->SetOnGetDisplayText(TZCLEditGetDisplayTextEvent([](TObject*, const Variant& V, String& Text) {
    Text = u"<" + Text + u"|" + V.AsString() + u">";
  }));
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"<11 px|11>");

  // An empty format would show no number at all, so it falls back to the plain "%s".
  Spin->GetOptionsValue()->SetDisplayFormat(u"");
  EXPECT_EQ(Spin->GetOptionsValue()->GetDisplayFormat(), u"%s");
  Spin->GetOptionsValue()->SetValueType(evtFloat);
  Spin->SetOnGetDisplayText({});
  Spin->SetFocus();
  Headless::RunUntilIdle();
  // The float type shows its two decimals even while focused, with the separator of the current
  // format settings.
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), String(u"11") + FormatSettings.DecimalSeparator + u"00");
}

TEST_F(SpinEditTest, TypedTextSetsTheValueAtOnceAndIsNormalisedWithABeepLater) {
  Spin->GetOptionsValue()->SetMinValue(0);
  Spin->GetOptionsValue()->SetMaxValue(100);
  Spin->SetFocus();
  Headless::RunUntilIdle();
  // Drops whatever was counted during the set-up, so that only the keystrokes below count.
  Changes.Count = 0;
  Integer beeps = 0;
  // The sink is shared by the whole process and refers to a local variable, so the previous one is
  // put back at the end.
  const TMessageBeepSink previous = InstallMessageBeepSink([&](UINT) { ++beeps; });
  Type(u"500");
  EXPECT_EQ(Value(), 100);
  EXPECT_EQ(Changes.Count, 3);  // the value follows every keystroke: 5, 50, 100
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"500");
  // The timer exists only while typed text waits to be corrected. After 750 ms it replaces "500"
  // by the clamped "100", beeps once and is gone.
  ASSERT_NE(Spin->GetApplyTimer(), nullptr);
  Headless::Advance(749);
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"500");
  Headless::Advance(1);
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"100");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(Spin->GetApplyTimer(), nullptr);
  InstallMessageBeepSink(previous);
}

// Return commits the typed value and still reaches the form's default button, as in an edit.
TEST_F(SpinEditTest, ReturnCommitsAndReachesTheDefaultButton) {
  Spin->GetOptionsValue()->SetMinValue(0);
  Spin->GetOptionsValue()->SetMaxValue(100);
  auto* ok = new TButton(Form.get());
  ok->SetParent(Form.get());
  ok->SetBounds(10, 100, 75, 25);
  ok->SetDefault(true);
  TChangeCounter clicks;
  ok->OnClick = TNotifyEvent(&clicks, &TChangeCounter::Changed);
  Spin->SetFocus();
  Headless::RunUntilIdle();
  Type(u"500");
  // No time is advanced here: Return itself must turn "500" into "100" instead of leaving it to
  // the timer.
  Key(VK_RETURN);
  EXPECT_EQ(Spin->GetInnerEdit()->GetText(), u"100");
  EXPECT_EQ(clicks.Count, 1);
}

TEST_F(SpinEditTest, TimeEditTypingStepsAndDeletion) {
  TZCLInnerTimeEdit* e = Time->GetInnerEdit();
  EXPECT_EQ(e->GetText(), u"00:00:00");
  Time->SetFocus();
  Headless::RunUntilIdle();

  // 9 over the first digit of 12:00:00 gives 92 hours, shown modulo 24.
  e->SetTimeText(u"12:00:00");
  // The caret stands before the first digit with nothing selected, so typing overwrites digits
  // rather than inserting them, and the text keeps its eight characters.
  e->Select(0, 0);
  Type(u"9");
  EXPECT_EQ(e->GetText(), u"20:00:00");
  EXPECT_EQ(e->GetCaretPos(), 1);
  // Typing skips the colon.
  e->Select(2, 2);
  // The caret is before the colon, so the 4 lands on the tens of the minutes.
  Type(u"4");
  EXPECT_EQ(e->GetText(), u"20:40:00");
  Type(u"x");
  EXPECT_EQ(e->GetText(), u"20:40:00");

  // Up on the minutes of 10:59:30 carries into the hours.
  e->SetTimeText(u"10:59:30");
  e->Select(4, 4);
  Key(VK_UP);
  EXPECT_EQ(e->GetText(), u"11:00:30");
  EXPECT_EQ(e->GetCaretPos(), 4);

  // Backspace at the end zeroes the last digit and moves the caret before it.
  e->SetTimeText(u"12:34:56");
  e->Select(8, 8);
  Key(VK_BACK);
  EXPECT_EQ(e->GetText(), u"12:34:50");
  EXPECT_EQ(e->GetCaretPos(), 7);
  // Deleting a selection sets its digits to zero and keeps the colons. The seconds lie outside it
  // and stay 50.
  e->Select(0, 5);
  Key(VK_DELETE);
  EXPECT_EQ(e->GetText(), u"00:00:50");

  // The spin buttons step the field at the caret and clamp at the day's ends.
  e->SetTimeText(u"00:00:00");
  e->Select(7, 7);
  Time->Spin(-1);
  EXPECT_EQ(e->GetText(), u"00:00:00");
  e->SetTimeText(u"23:59:59");
  e->Select(7, 7);
  // The two ends differ: a step below 00:00:00 stays there, while one second past 23:59:59 gives
  // 00:00:00.
  Time->Spin(1);
  EXPECT_EQ(e->GetText(), u"00:00:00");

  Time->SetTime(EncodeTime(7, 8, 9, 0));
  EXPECT_EQ(e->GetText(), u"07:08:09");
  // The time survives the way through the text, since it holds no fraction of a second.
  EXPECT_DOUBLE_EQ(double(Time->GetTime()), double(EncodeTime(7, 8, 9, 0)));
}

TEST(TimeText, ParseAndNormalize) {
  // Overflow carries upwards and the hours are taken modulo 24. In 00:99:99 the seconds give 1
  // minute and 39 seconds, and the 100 minutes give 1 hour and 40, hence 01:40:39. Letters, an
  // empty text and a lone "1" all come out as zero.
  struct TCase {
    const char16_t* Text;
    const char16_t* Expected;
  } cases[] = {
      {u"92:00:00", u"20:00:00"}, {u"00:99:99", u"01:40:39"}, {u"ab:cd:ef", u"00:00:00"},
      {u"1", u"00:00:00"},        {u"", u"00:00:00"},         {u"23:59:60", u"00:00:00"},
  };
  for (const TCase& c : cases) {
    const TZCLTimeFields t = ParseTimeText(c.Text);
    EXPECT_EQ(FormatTimeText(NormalizeTime(t.Hours, t.Minutes, t.Seconds)), String(c.Expected));
  }
  // A time below zero does not wrap back to 23:59:59 but gives the default fields.
  EXPECT_EQ(NormalizeTime(0, 0, -1), TZCLTimeFields());
}

}  // namespace
