/*
 * Drives popup menus, a main menu and actions through a form in the headless window system, with
 * synthetic keys, mouse clicks and window messages. A test builds its menus, shows the form with
 * the box focused and then sends input, draining the message queue before it reads the counters.
 * Handlers are small objects on the test's stack, bound to events as an object and method pair.
 * The form owns the components, so freeing it in the teardown releases them.
 */
#include <gtest/gtest.h>

#include "support/HeadlessFixture.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"

namespace {

// A focusable windowed control.
class TMenuBox : public TCustomControl {
  ZCL_CLASS(TMenuBox, TCustomControl)
 public:
  explicit TMenuBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
};

// An event keeps the address of its counter, so a counter must stay alive for as long as input can
// still reach the control or menu it is bound to.
struct TCounter {
  Integer Count = 0;
  void Count1(TObject*) { ++Count; }
};

class MenuFormsTest : public THeadlessTest {
 protected:
  void SetUp() override {
    THeadlessTest::SetUp();
    FForm = TCustomForm::CreateNew<TForm>(nullptr);
    FForm->SetBorderStyle(bsNone);
    FForm->SetBoundsRect(TRect(100, 100, 400, 300));
    FBox = ::Create<TMenuBox>(FForm);
    FBox->SetBoundsRect(TRect(10, 10, 110, 40));
    FBox->SetParent(FForm);
  }
  void TearDown() override {
    // The form goes first, while the headless system is still up. Application outlives a single
    // test, so the idle handler and the update delay are put back here as well, where a failed
    // assertion cannot skip them.
    Free(FForm);
    Application->OnIdle = nullptr;
    Application->SetActionUpdateDelay(0);
    THeadlessTest::TearDown();
  }
  void ShowWithFocusOnTheBox() {
    FForm->Show();
    Headless::RunUntilIdle();
    FBox->SetFocus();
    Headless::RunUntilIdle();
    ASSERT_TRUE(FBox->Focused());
  }
  // Control is held across the key press so that the key arrives as Ctrl+Key. The queue is drained
  // at the end, so the handlers have run by the time this returns.
  static void PressCtrl(Char Key) {
    Headless::KeyDown(VK_CONTROL);
    Headless::KeyPress(Key);
    Headless::KeyUp(VK_CONTROL);
    Headless::RunUntilIdle();
  }

  TForm* FForm = nullptr;
  TMenuBox* FBox = nullptr;
};

TEST_F(MenuFormsTest, ThePopupMenuOfTheFocusedControlTakesShortCutsAndContextRequests) {
  auto* popup = ::Create<TPopupMenu>(FForm);
  auto* item = ::Create<TMenuItem>(FForm);
  item->SetShortCut(TextToShortCut(u"Ctrl+P"));
  TCounter clicks, popups;
  item->OnClick = {&clicks, &TCounter::Count1};
  popup->GetItems()->Add(item);
  popup->OnPopup = {&popups, &TCounter::Count1};
  FBox->SetPopupMenu(popup);
  ShowWithFocusOnTheBox();

  PressCtrl(u'P');
  EXPECT_EQ(clicks.Count, 1);
  // The point is in screen coordinates. The borderless form starts at (100, 100) and the box
  // covers 10..110 by 10..40 in it, so (150, 130) lies over the box.
  FBox->Perform(WM_CONTEXTMENU, WPARAM(FBox->GetHandle()), MAKELPARAM(150, 130));
  EXPECT_EQ(popups.Count, 1);
  EXPECT_EQ(popup->GetPopupComponent(), FBox);
  EXPECT_EQ(popup->GetPopupPoint(), TPoint(150, 130));
  popup->SetAutoPopup(false);
  FBox->Perform(WM_CONTEXTMENU, WPARAM(FBox->GetHandle()), MAKELPARAM(150, 130));
  // The second request is identical to the first, so a count still at 1 shows that AutoPopup alone
  // held the menu back.
  EXPECT_EQ(popups.Count, 1);
}

TEST_F(MenuFormsTest, ARightClickPopsTheMenuOfTheControlOrElseOfItsParentAtThePointer) {
  auto* boxMenu = ::Create<TPopupMenu>(FForm);
  auto* formMenu = ::Create<TPopupMenu>(FForm);
  TCounter boxPopups, formPopups;
  boxMenu->OnPopup = {&boxPopups, &TCounter::Count1};
  formMenu->OnPopup = {&formPopups, &TCounter::Count1};
  FBox->SetPopupMenu(boxMenu);
  FForm->SetPopupMenu(formMenu);
  ShowWithFocusOnTheBox();
  const TPoint onBox = FBox->ClientToScreen(TPoint(20, 10));
  Headless::Click(onBox, TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_EQ(boxPopups.Count, 1);
  EXPECT_EQ(formPopups.Count, 0);
  EXPECT_EQ(boxMenu->GetPopupPoint(), onBox);
  // Without a menu of its own the box passes the request to the form.
  FBox->SetPopupMenuComponent(nullptr);
  Headless::Click(onBox, TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_EQ(boxPopups.Count, 1);
  EXPECT_EQ(formPopups.Count, 1);
  EXPECT_EQ(formMenu->GetPopupPoint(), onBox);
}

// A windowless control has no window of its own: its parent asks for the menu after the release
// and hands the request to the control under the point, then takes it itself.
TEST_F(MenuFormsTest, ARightClickOnAWindowlessControlPopsItsMenuOrElseItsParents) {
  auto* mark = ::Create<TGraphicControl>(FForm);
  mark->SetBoundsRect(TRect(150, 10, 200, 40));
  mark->SetParent(FForm);
  auto* markMenu = ::Create<TPopupMenu>(FForm);
  auto* formMenu = ::Create<TPopupMenu>(FForm);
  TCounter markPopups, formPopups, releases;
  markMenu->OnPopup = {&markPopups, &TCounter::Count1};
  formMenu->OnPopup = {&formPopups, &TCounter::Count1};
  // A mouse-up event passes more arguments than a plain notification, so TCounter::Count1 cannot
  // be bound to it and this adapter forwards to the counter.
  struct TReleases {
    TCounter* Counter;
    void Up(TObject*, TMouseButton, TShiftState, Integer, Integer) { ++Counter->Count; }
  } up{&releases};
  mark->OnMouseUp = {&up, &TReleases::Up};
  mark->SetPopupMenu(markMenu);
  FForm->SetPopupMenu(formMenu);
  ShowWithFocusOnTheBox();
  // (160, 20) falls inside the mark's 150..200 by 10..40 and clear of the box, whose right edge is
  // at 110.
  const TPoint onMark = FForm->ClientToScreen(TPoint(160, 20));
  Headless::Click(onMark, TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_EQ(releases.Count, 1);
  EXPECT_EQ(markPopups.Count, 1);
  EXPECT_EQ(formPopups.Count, 0);
  EXPECT_EQ(markMenu->GetPopupComponent(), mark);
  EXPECT_EQ(markMenu->GetPopupPoint(), onMark);
  mark->SetPopupMenuComponent(nullptr);
  Headless::Click(onMark, TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_EQ(markPopups.Count, 1);
  EXPECT_EQ(formPopups.Count, 1);
  EXPECT_EQ(formMenu->GetPopupPoint(), onMark);
  // A click beside it is the form's own.
  Headless::Click(FForm->ClientToScreen(TPoint(250, 100)), TMouseButton::Right);
  Headless::RunUntilIdle();
  EXPECT_EQ(formPopups.Count, 2);
}

TEST_F(MenuFormsTest, MainMenuActionsRunByShortCutAndFollowTheIdleUpdate) {
  auto* menu = ::Create<TMainMenu>(FForm);
  auto* list = ::Create<TActionList>(FForm);
  auto* action = ::Create<TAction>(FForm);
  action->SetActionList(list);
  action->SetCaption(u"&Build");
  action->SetShortCut(TextToShortCut(u"Ctrl+B"));
  TCounter runs;
  action->SetOnExecute({&runs, &TCounter::Count1});
  // Both actions below share this gate, so closing it disables the menu item and the linked
  // control in a single update. The cast relies on the action passing itself as the sender.
  struct TGate {
    bool Open = true;
    void Update(TObject* Sender) { static_cast<TAction*>(Sender)->SetEnabled(Open); }
  } gate;
  action->OnUpdate = {&gate, &TGate::Update};
  auto* item = ::Create<TMenuItem>(FForm);
  item->SetAction(action);
  menu->GetItems()->Add(item);
  FForm->SetMenu(menu);
  // A control whose action no menu item shows follows the idle update too.
  auto* controlOnly = ::Create<TAction>(FForm);
  controlOnly->SetActionList(list);
  controlOnly->OnUpdate = {&gate, &TGate::Update};
  auto* linked = ::Create<TMenuBox>(FForm);
  linked->SetBoundsRect(TRect(10, 50, 110, 80));
  linked->SetParent(FForm);
  linked->SetAction(controlOnly);
  ShowWithFocusOnTheBox();

  PressCtrl(u'B');
  EXPECT_EQ(runs.Count, 1);
  // An action of the form's list that no menu shows runs by its shortcut as well.
  auto* listOnly = ::Create<TAction>(FForm);
  listOnly->SetActionList(list);
  listOnly->SetShortCut(TextToShortCut(u"Ctrl+L"));
  listOnly->SetOnExecute({&runs, &TCounter::Count1});
  PressCtrl(u'L');
  EXPECT_EQ(runs.Count, 2);
  // The idle update asks the action, which disables the item; its shortcut then does nothing.
  gate.Open = false;
  // With no delay the update belongs to the idle step itself, so the single HandleMessage call
  // below is enough.
  Application->SetActionUpdateDelay(0);
  // The idle step waits for a message afterwards: it gets one.
  Application->OnIdle = TIdleEvent(
      FForm, +[](TForm* Form, TObject*, bool&) { PostMessage(Form->GetHandle(), WM_NULL, 0, 0); });
  Application->HandleMessage();
  // The handler is removed before the queue is drained, because it would post another message at
  // each idle step.
  Application->OnIdle = nullptr;
  Headless::RunUntilIdle();
  EXPECT_FALSE(item->GetEnabled());
  EXPECT_FALSE(linked->GetEnabled());
  PressCtrl(u'B');
  // The count stays at the 2 reached by Ctrl+B and Ctrl+L, so the disabled action did not run
  // again.
  EXPECT_EQ(runs.Count, 2);
}

}  // namespace
