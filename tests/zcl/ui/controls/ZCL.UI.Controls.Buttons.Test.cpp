/*
 * Checks push buttons at two levels. The ButtonSubClassTest cases drive a bare TZCLButtonSubClass
 * with flags, keys and mouse points while a fake owner supplies its style, font and coordinates,
 * and then read back its state, rectangles, click count or a drawn pixel. The ButtonControl cases
 * put real buttons on a borderless form, inject input through Headless in screen coordinates, and
 * let RunUntilIdle settle it before they look at handler counts. UIAnimationsEnabled is global to
 * both groups, so a test that changes it has to leave it true for the next one.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/ShownMenu.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.DragDrop.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"

namespace {

using namespace testskin;

// A host of a button sub-class that records what the sub-class asks of it.
class TFakeButtonOwner : public TZCLUnknownObject, public IZCLButtonOwner {
  ZCL_CLASS(TFakeButtonOwner, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLButtonOwner)
 public:
  // The style is created without an owner component, so nothing else frees it and the destructor
  // has to.
  explicit TFakeButtonOwner(TZCLCustomResourceCollection* Skin)
      : Style(Create<TZCLStyleButton>(static_cast<TObject*>(nullptr))), Font(new TFont) {
    Style->SetCollection(Skin);
  }
  ~TFakeButtonOwner() override {
    Free(Style);
    Free(Font);
  }
  // 96 DPI is the unscaled size, so the pixel distances expected by the layout test apply as
  // written.
  Integer GetCurrentDpi() override { return 96; }
  bool IsControlEnabled() override { return true; }
  void InvalidateRect(const TRect&) override { ++Invalidations; }
  void UpdateControl() override {}
  // Client and screen coordinates are the same here, so points given to the sub-class need no
  // offset.
  TPoint ControlClientToScreen(const TPoint& P) override { return P; }
  TPoint ControlScreenToClient(const TPoint& P) override { return P; }
  TFont* ButtonOwnerGetFont() override { return Font; }
  TCustomImageList* ButtonOwnerGetImages() override { return nullptr; }
  TZCLStyleButton* ButtonOwnerGetStyle() override { return Style; }
  void ButtonOwnerRecalculate() override { ++Recalculations; }

  TZCLStyleButton* Style;
  TFont* Font;
  Integer Invalidations = 0;
  Integer Recalculations = 0;
};

class ButtonSubClassTest : public ::testing::Test {
 public:
  void SetUp() override {
    // With animations off a state change shows its final frame at once, which DrawnColor relies
    // on.
    UIAnimationsEnabled = false;
    Owner = std::make_unique<TFakeButtonOwner>(Skin.Get());
    Sub = new TZCLButtonSubClass(Owner.get());
    // The tests' mouse points refer to this 60 by 30 area: (10, 10) is inside it and (100, 10) is
    // outside.
    Sub->Calculate(TRect(0, 0, 60, 30));
    Sub->OnClick = TZCLCustomButtonSubClass::TClickEvent(this, &ButtonSubClassTest::Clicked);
  }
  void TearDown() override {
    // The sub-class holds a pointer to Owner, so it goes first; Owner and then Skin are destroyed
    // later with the fixture, in reverse order of declaration.
    Free(Sub);
    UIAnimationsEnabled = true;
  }
  void Clicked(TZCLCustomButtonSubClass*) { ++Clicks; }
  // Runs as a click handler, while the sub-class is still inside its own MouseUp. Clearing Sub
  // keeps TearDown from freeing the same object again.
  void FreeSub(TZCLCustomButtonSubClass*) {
    Free(Sub);
    Sub = nullptr;
  }
  // Paints the button on a bitmap of the size given in SetUp and samples one pixel near the
  // corner, which is compared with the skin's FrameColor to tell which frame was drawn.
  TColor DrawnColor() {
    TZCLBitmap bitmap(60, 30);
    Sub->Draw(bitmap.GetCanvas());
    return bitmap.GetCanvas()->GetPixel(5, 5);
  }

  TTestSkin Skin;
  std::unique_ptr<TFakeButtonOwner> Owner;
  TZCLButtonSubClass* Sub = nullptr;
  Integer Clicks = 0;
};

// The rows fix the precedence of flags: without bfEnabled the state is disabled whatever else is
// set, and bfDown gives pressed even with hover and focus. bfDefault alone looks the same as
// focused.
TEST_F(ButtonSubClassTest, StateRuleChoosesTheFrameOfThePart) {
  struct Case {
    std::vector<TZCLButtonFlag> On;
    std::vector<TZCLButtonFlag> Off;
    Byte Part;
    TZCLButtonState State;
  } cases[] = {
      {{}, {}, 0, bstNormal},
      {{bfHover}, {}, 0, bstHover},
      {{bfFocused}, {}, 1, bstFocused},
      {{bfDefault}, {}, 0, bstFocused},
      {{bfDown}, {}, 0, bstPressed},  // held down without the mouse
      {{bfDown, bfHover, bfFocused}, {}, 2, bstPressed},
      {{bfPressed, bfHover, bfDown, bfFocused, bfDefault}, {bfEnabled}, 0, bstDisabled},
      {{bfHover, bfDown}, {bfEnabled}, 1, bstDisabled},
  };
  for (const Case& c : cases) {
    Sub->Part = c.Part;
    // All rows share one sub-class, so the flags of the previous row are cleared and bfEnabled is
    // set again before the row's own flags are applied.
    for (auto f : {bfPressed, bfHover, bfFocused, bfDown, bfDefault}) Sub->SetFlag(f, false);
    Sub->SetFlag(bfEnabled, true);
    for (auto f : c.On) Sub->SetFlag(f, true);
    for (auto f : c.Off) Sub->SetFlag(f, false);
    EXPECT_EQ(Sub->GetState(), c.State);
    // Each part has five consecutive frames, one per state, so part 1 starts at frame 5 and the
    // pressed frame of part 2 is 10 + bstPressed.
    EXPECT_EQ(DrawnColor(), FrameColor(kButton, c.State + 5 * c.Part)) << int(c.State) << " part " << int(c.Part);
  }
}

// A click needs Space down and then Space up. Escape between the two cancels the press, a lone
// Space up does nothing, and Enter is not handled at this level; the form tests cover it.
TEST_F(ButtonSubClassTest, KeyboardPressReleaseAndCancel) {
  struct Case {
    std::vector<std::pair<bool, Word>> Keys;  // (down, key)
    Integer Clicks;
  } cases[] = {
      {{{true, VK_SPACE}, {false, VK_SPACE}}, 1},
      {{{true, VK_SPACE}, {false, VK_ESCAPE}, {false, VK_SPACE}}, 0},
      {{{false, VK_SPACE}}, 0},
      {{{true, VK_RETURN}, {false, VK_RETURN}}, 0},
  };
  for (const Case& c : cases) {
    Clicks = 0;
    for (auto [down, key] : c.Keys) down ? Sub->KeyDown(key) : Sub->KeyUp(key);
    EXPECT_EQ(Clicks, c.Clicks);
    // A press left over from one row would turn the next row's Space up into a click, so each
    // sequence has to end released.
    EXPECT_FALSE(Sub->HasFlag(bfPressed));
  }
}

TEST_F(ButtonSubClassTest, MouseLeavingWhileHeldKeepsPressAndOnlyAReleaseInsideClicks) {
  Sub->MouseMove(TShiftState(), TPoint(10, 10));
  EXPECT_EQ(Sub->GetState(), bstHover);
  Sub->MouseDown(TMouseButton::Left, TPoint(10, 10));
  // Moving out with the button held drops the hover flag but not the press, so the state remains
  // pressed until the release.
  Sub->MouseMove(TShiftState{ssLeft}, TPoint(100, 10));
  EXPECT_FALSE(Sub->HasFlag(bfHover));
  EXPECT_EQ(Sub->GetState(), bstPressed);
  Sub->MouseUp(TMouseButton::Left, TPoint(100, 10));
  EXPECT_EQ(Clicks, 0);
  Sub->MouseDown(TMouseButton::Right, TPoint(10, 10));
  Sub->MouseUp(TMouseButton::Right, TPoint(10, 10));
  EXPECT_EQ(Clicks, 0);
  Sub->MouseDown(TMouseButton::Left, TPoint(10, 10));
  // The release point may differ from the press point as long as it is inside the button.
  Sub->MouseUp(TMouseButton::Left, TPoint(12, 12));
  EXPECT_EQ(Clicks, 1);
  // Losing the focus releases a pressed button without a click.
  Sub->SetFlag(bfFocused, true);
  Sub->KeyDown(VK_SPACE);
  Sub->SetFlag(bfFocused, false);
  // The focus loss has already cancelled the press, so this key up finds nothing to complete and
  // the count stays at 1.
  Sub->KeyUp(VK_SPACE);
  EXPECT_EQ(Clicks, 1);
}

// MouseUp calls OnClick, which deletes the sub-class, so MouseUp must not touch its members once
// the handler has returned.
TEST_F(ButtonSubClassTest, ClickHandlerThatFreesTheButtonEndsCleanly) {
  Sub->OnClick = TZCLCustomButtonSubClass::TClickEvent(this, &ButtonSubClassTest::FreeSub);
  Sub->MouseDown(TMouseButton::Left, TPoint(10, 10));
  Sub->MouseUp(TMouseButton::Left, TPoint(10, 10));
  EXPECT_EQ(Sub, nullptr);
}

// The animation manager is searched with the sub-class as key: no entry means the frame switched
// at once. Gaining focus or hover registers none, while losing hover does. GetState reports the
// new state immediately, even while the fade is running.
TEST_F(ButtonSubClassTest, LeavingHoverFadesOtherChangesSwitchAtOnce) {
  UIAnimationsEnabled = true;
  TZCLAnimation* animation = nullptr;
  Sub->SetFlag(bfFocused, true);
  EXPECT_FALSE(AnimationManager()->Find(Sub, animation));
  Sub->SetFlag(bfHover, true);
  EXPECT_FALSE(AnimationManager()->Find(Sub, animation));
  Sub->SetFlag(bfHover, false);  // hover -> focused fades
  EXPECT_TRUE(AnimationManager()->Find(Sub, animation));
  EXPECT_EQ(Sub->GetState(), bstFocused);
}

TEST_F(ButtonSubClassTest, LayoutOfArrowAndSplitParts) {
  Sub->HasArrow = true;
  Sub->Calculate(TRect(0, 0, 100, 25));
  // From the right edge, 1 pixel of border and 5 of padding put the arrow's right side at 94. It
  // is 7 wide, so its left side is 87, and the text ends at 87 - 5 - 1 = 81.
  EXPECT_EQ(Sub->GetArrowRect().Right, 100 - 1 - 5);
  EXPECT_EQ(Sub->GetArrowRect().Width(), 7);
  EXPECT_EQ(Sub->GetTextRect().Right, Sub->GetArrowRect().Left - 5 - 1);
  Sub->Part = 2;
  Sub->Calculate(TRect(80, 0, 100, 25));
  // As part 2 the button is all arrow: its rectangle is the bounds less 1 pixel on each side, and
  // no width is left for text.
  EXPECT_EQ(Sub->GetArrowRect(), TRect(81, 1, 99, 24));
  EXPECT_TRUE(Sub->GetTextRect().Width() <= 0);
}

// Counting target for TNotifyEvent, used for buttons, menu items and actions alike. Click ignores
// the sender, so each source that must be told apart needs its own instance.
class TFreeOnClick {
 public:
  TZCLSimpleButton* Button = nullptr;
  Integer Clicks = 0;
  void Click(TObject*) { ++Clicks; }
};

TEST(ButtonControl, ClicksModalResultAndDialogKeys) {
  // These tests have no fixture to restore the flag, so each one sets it back on its last line.
  // EXPECT failures do not leave the function; a failing ASSERT would, and animations would stay
  // off for later tests.
  UIAnimationsEnabled = false;
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(100, 100, 300, 200);
  // Without a border the client area starts at the form's own corner, so a screen point is the
  // form point plus (100, 100).
  form->SetBorderStyle(bsNone);
  // The form passed here owns the button and destroys it; SetParent below makes the form the
  // control that shows it.
  auto* ok = Create<TZCLSimpleButton>(form.get());
  ok->SetParent(form.get());
  ok->SetBounds(10, 10, 80, 25);
  ok->SetDefault(true);
  ok->SetModalResult(1);
  auto* cancel = Create<TZCLSimpleButton>(form.get());
  cancel->SetParent(form.get());
  cancel->SetBounds(10, 50, 80, 25);
  cancel->SetCancel(true);
  EXPECT_EQ(ok->GetWidth(), 80);
  TFreeOnClick okProbe, cancelProbe;
  ok->OnClick = TNotifyEvent(&okProbe, &TFreeOnClick::Click);
  cancel->OnClick = TNotifyEvent(&cancelProbe, &TFreeOnClick::Click);
  form->Show();
  Headless::RunUntilIdle();

  // Form point (30, 20), inside the OK button, which spans 10 to 90 by 10 to 35.
  Headless::Click(TPoint(130, 120));
  Headless::RunUntilIdle();
  EXPECT_EQ(okProbe.Clicks, 1);
  // The click copies the button's modal result to the form, even though the form was opened with
  // Show.
  EXPECT_EQ(form->GetModalResult(), 1);

  // The focus is on the Default button: Enter clicks it, Escape the Cancel button.
  Headless::KeyPress(VK_RETURN);
  Headless::RunUntilIdle();
  EXPECT_EQ(okProbe.Clicks, 2);
  Headless::KeyPress(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_EQ(cancelProbe.Clicks, 1);
  // Another button focused: Enter clicks that one.
  cancel->SetFocus();
  Headless::RunUntilIdle();
  // The default mark leaves the OK button while another button has the focus, which is why Enter
  // now goes to the focused one.
  EXPECT_FALSE(ok->GetSubClass()->HasFlag(bfDefault));
  Headless::KeyPress(VK_RETURN);
  Headless::RunUntilIdle();
  EXPECT_EQ(cancelProbe.Clicks, 2);
  EXPECT_EQ(okProbe.Clicks, 2);
  UIAnimationsEnabled = true;
}

// A button in automatic drag mode drags when pressed, and is not clicked; the target's handlers
// decide the drop and the drag cursor is the source's. A manual one clicks as ever.
TEST(ButtonControl, AutomaticDragModeDragsInsteadOfClicking) {
  struct TProbe {
    Integer Clicks = 0, Starts = 0, Drops = 0, Ends = 0;
    TObject* EndTarget = nullptr;
    void Click(TObject*) { ++Clicks; }
    void StartDrag(TObject*) { ++Starts; }
    // A drop is delivered to a target that accepts the drag, so DragDrop depends on this answer.
    void DragOver(TObject*, TObject*, Integer, Integer, TDragState, bool& Accept) { Accept = true; }
    void DragDrop(TObject*, TObject*, Integer, Integer) { ++Drops; }
    void EndDrag(TObject*, TObject* Target, Integer, Integer) { ++Ends, EndTarget = Target; }
  };
  for (TDragMode mode : {dmAutomatic, dmManual}) {
    TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
    form->SetBounds(100, 100, 300, 200);
    form->SetBorderStyle(bsNone);
    auto* source = Create<TZCLSimpleButton>(form.get());
    source->SetParent(form.get());
    source->SetBounds(10, 10, 80, 25);
    auto* target = Create<TZCLSimpleButton>(form.get());
    target->SetParent(form.get());
    target->SetBounds(10, 100, 80, 25);
    TProbe probe;
    source->OnClick = TNotifyEvent(&probe, &TProbe::Click);
    // The properties are found by name at run time, so the compiler does not notice if one is
    // renamed.
    SetOrdProp(source, u"DragMode", mode);
    SetOrdProp(source, u"DragCursor", crMultiDrag);
    source->OnStartDrag = TStartDragEvent(&probe, &TProbe::StartDrag);
    source->OnEndDrag = TEndDragEvent(&probe, &TProbe::EndDrag);
    target->OnDragOver = TDragOverEvent(&probe, &TProbe::DragOver);
    target->OnDragDrop = TDragDropEvent(&probe, &TProbe::DragDrop);
    form->Show();
    Headless::RunUntilIdle();
    Headless::MouseMove(TPoint(150, 120));
    Headless::MouseDown(TPoint(150, 120));
    Headless::RunUntilIdle();
    // Form point (50, 115), inside the target, which spans 100 to 125 vertically; the press was at
    // (50, 20) in the source.
    Headless::MouseMove(TPoint(150, 215));
    Headless::RunUntilIdle();
    // Cursor and activity are read before the button is released, because the release ends the
    // drag.
    const TCursor cursor = DragManager::Cursor();
    const bool dragging = DragManager::Active();
    Headless::MouseUp(TPoint(150, 215));
    Headless::RunUntilIdle();
    if (mode == dmAutomatic) {
      EXPECT_TRUE(dragging);
      EXPECT_EQ(cursor, crMultiDrag);
      EXPECT_EQ(probe.Starts, 1);
      EXPECT_EQ(probe.Drops, 1);
      EXPECT_EQ(probe.Ends, 1);
      EXPECT_EQ(probe.EndTarget, target);
    } else {
      EXPECT_FALSE(dragging);
      EXPECT_EQ(probe.Starts + probe.Drops + probe.Ends, 0);
    }
    EXPECT_EQ(probe.Clicks, 0) << "released outside the button";
    Headless::Click(TPoint(150, 120));
    Headless::RunUntilIdle();
    // In automatic mode even a press and release on the spot is a drag: it raises no click, but
    // OnEndDrag fires again and Ends goes from 1 to 2. In manual mode the same input is an
    // ordinary click.
    EXPECT_EQ(probe.Clicks, mode == dmAutomatic ? 0 : 1);
    EXPECT_EQ(probe.Ends, mode == dmAutomatic ? 2 : 0);
  }
}

TEST(ButtonControl, SplitButtonMainPartRunsTheDefaultItemArrowPartDropsDown) {
  UIAnimationsEnabled = false;
  // Declared before the form so that it is destroyed after it, since the button uses this resource
  // collection.
  TTestSkin skin;
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(100, 100, 300, 200);
  form->SetBorderStyle(bsNone);
  auto* button = Create<TZCLButton>(form.get());
  button->SetResourceCollection(skin.Get());
  button->SetParent(form.get());
  button->SetBounds(0, 0, 100, 25);
  button->SetKind(sbkDropDownButton);
  auto* menu = Create<TPopupMenu>(form.get());
  auto* item = Create<TMenuItem>(menu);
  menu->GetItems()->Add(item);
  TFreeOnClick itemProbe, arrowProbe;
  item->OnClick = TNotifyEvent(&itemProbe, &TFreeOnClick::Click);
  button->SetDropDownMenu(menu);
  form->Show();
  Headless::RunUntilIdle();
  // The arrow part takes the last 20 of the 100 pixels, so screen x 140 hits the main part and x
  // 190 the arrow.
  EXPECT_EQ(button->GetArrowSubClass()->GetBounds(), TRect(80, 0, 100, 25));

  {
    TShownMenu shown(form.get());
    Headless::Click(TPoint(140, 110));  // main part, no default item: the menu drops down
    Headless::RunUntilIdle();
    EXPECT_EQ(shown.Items, std::vector<TMenuItem*>{item});
  }
  // The menu records which control opened it, so handlers can tell where the popup came from.
  EXPECT_EQ(menu->GetPopupComponent(), button);
  EXPECT_EQ(itemProbe.Clicks, 0);
  // With a default item the same click on the main part runs that item.
  item->SetDefault(true);
  Headless::Click(TPoint(140, 110));
  Headless::RunUntilIdle();
  EXPECT_EQ(itemProbe.Clicks, 1);
  button->OnDropDownClick = TNotifyEvent(&arrowProbe, &TFreeOnClick::Click);
  Headless::Click(TPoint(190, 110));  // the arrow part
  Headless::RunUntilIdle();
  EXPECT_EQ(arrowProbe.Clicks, 1);
  // The arrow click raises OnDropDownClick and leaves the default item alone.
  EXPECT_EQ(itemProbe.Clicks, 1);
  UIAnimationsEnabled = true;
}

TEST(ButtonControl, FollowsItsActionAndItsImageWhileLinked) {
  UIAnimationsEnabled = false;
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(100, 100, 300, 200);
  form->SetBorderStyle(bsNone);
  auto* action = Create<TAction>(form.get());
  action->SetCaption(u"&Go");
  action->SetHint(u"Go there");
  action->SetImageIndex(3);
  TFreeOnClick executed;
  action->SetOnExecute(TNotifyEvent(&executed, &TFreeOnClick::Click));
  auto* button = Create<TZCLSimpleButton>(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 80, 25);
  // Linking takes over the action's caption, hint and image index.
  button->SetAction(action);
  EXPECT_EQ(button->GetCaption(), u"&Go");
  EXPECT_EQ(button->GetHint(), u"Go there");
  EXPECT_EQ(button->GetImageIndex(), 3);
  // An image index that comes from the action is not stored with the button.
  EXPECT_FALSE(button->IsImageIndexStored());
  form->Show();
  Headless::RunUntilIdle();
  Headless::Click(TPoint(130, 120));
  Headless::RunUntilIdle();
  EXPECT_EQ(executed.Clicks, 1);
  // The image follows the action while the button shows the action's image.
  action->SetImageIndex(4);
  EXPECT_EQ(button->GetImageIndex(), 4);
  // An index of the button's own breaks the image link: it is stored from now on, and the action's
  // change to 5 leaves it at 7.
  button->SetImageIndex(7);
  EXPECT_TRUE(button->IsImageIndexStored());
  action->SetImageIndex(5);
  EXPECT_EQ(button->GetImageIndex(), 7);
  // Disabling the action disables the linked button too, so the next click does not execute it.
  action->SetEnabled(false);
  EXPECT_FALSE(button->GetEnabled());
  Headless::Click(TPoint(130, 120));
  Headless::RunUntilIdle();
  EXPECT_EQ(executed.Clicks, 1);
  UIAnimationsEnabled = true;
}

TEST(ButtonControl, AcceleratorFocusesAndClicksOnlyAButtonThatCanTakeTheFocus) {
  UIAnimationsEnabled = false;
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBounds(100, 100, 300, 200);
  form->SetBorderStyle(bsNone);
  auto* first = Create<TZCLSimpleButton>(form.get());
  first->SetParent(form.get());
  first->SetBounds(10, 10, 80, 25);
  first->SetCaption(u"First");
  auto* apply = Create<TZCLSimpleButton>(form.get());
  apply->SetParent(form.get());
  apply->SetBounds(10, 50, 80, 25);
  apply->SetCaption(u"&Apply");
  TFreeOnClick firstProbe, applyProbe;
  first->OnClick = TNotifyEvent(&firstProbe, &TFreeOnClick::Click);
  apply->OnClick = TNotifyEvent(&applyProbe, &TFreeOnClick::Click);
  form->Show();
  Headless::RunUntilIdle();
  // Clicks is a running total over the rows, not a count per row: the two accepted keys bring it
  // to 1 and then 2.
  struct Case {
    bool Enabled;
    Char Key;
    Integer Clicks;
    bool Focused;
  } cases[] = {
      {true, u'x', 0, false},  // no accelerator for x
      {false, u'a', 0, false},
      {true, u'a', 1, true},
      {true, u'A', 2, true},  // either case
  };
  for (const Case& c : cases) {
    apply->SetEnabled(c.Enabled);
    // Focus starts on the other button in each row, so finding it on the Apply button proves that
    // the accelerator moved it.
    first->SetFocus();
    Headless::RunUntilIdle();
    // The virtual key code of a letter is its upper-case character, so 'a' and 'A' send the same
    // key and differ in the character passed with it.
    Headless::KeyPress(WORD(std::toupper(int(c.Key))), c.Key);
    Headless::RunUntilIdle();
    EXPECT_EQ(applyProbe.Clicks, c.Clicks) << char(c.Key) << c.Enabled;
    EXPECT_EQ(apply->Focused(), c.Focused) << char(c.Key) << c.Enabled;
  }
  EXPECT_EQ(firstProbe.Clicks, 0);
  UIAnimationsEnabled = true;
}

}  // namespace
