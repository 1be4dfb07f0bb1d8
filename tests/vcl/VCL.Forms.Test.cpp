/*
 * Drives forms, the screen and the application object through a simulated window system and checks
 * what their events and properties report. A test builds forms through the fixture, queues input
 * with Headless calls, lets RunUntilIdle or ShowModal dispatch it, and then compares the recorded
 * events with the expected list. Handlers are mostly captureless lambdas bound to a TLog on the
 * test's stack, which carries both the answers they give and what they saw. Input for a modal form
 * has to be queued before ShowModal, since that call returns only when its loop has ended. The
 * handlers set on Application reach beyond a single test, so the fixture clears them and frees the
 * forms left over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "os/OS.Icons.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "support/HeadlessFixture.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.AppEvnts.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"

namespace {

// A focusable windowed control.
class TBox : public TCustomControl {
  ZCL_CLASS(TBox, TCustomControl)
 public:
  explicit TBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  // Key codes in order of arrival. A key taken earlier, by a shortcut, a form's preview or dialog
  // navigation, does not show up here, which is how the tests tell who got it.
  std::vector<Word> Keys;
  Integer ActionUpdates = 0;
  // Only counts; the inherited update is not called. The idle test reads the counter to see when
  // action updates ran.
  void InitiateAction() override { ++ActionUpdates; }

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    // Recorded before the inherited call, which gets Key by reference and could change it.
    Keys.push_back(Key);
    inherited::KeyDown(Key, Shift);
  }
};

// A push button as dialogs use it: Enter clicks the default (or focused) one, Escape the cancel
// one, its accelerator clicks it, and a modal result closes its form.
class TTestButton : public TCustomControl {
  ZCL_CLASS(TTestButton, TCustomControl)
  VCL_MESSAGES()
 public:
  explicit TTestButton(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  bool Default = false;
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  Integer Clicks = 0;
  void Click() override {
    ++Clicks;
    inherited::Click();
    // Runs after the inherited Click, so the button's OnClick handler comes before the modal
    // result is set. With mrNone a click leaves the form alone, which the release tests rely on.
    if (ModalResult != mrNone)
      if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  }

 protected:
  // Answers Enter and Escape sent round as dialog keys. Result = 1 marks the key as taken, so it
  // does not reach the focused control; other keys go on to the inherited table, which keeps Tab
  // navigation and the like working.
  void CMDialogKey(TMessage& Message) {
    // LParam carries the key data with the modifier state; Enter or Escape with a modifier held is
    // not treated as a click.
    const bool plain = KeyDataToShiftState(Message.LParam).Empty();
    // Enter works for the default button and also for a button that has the focus without being
    // the default; Escape needs Cancel. A button that cannot take the focus is passed over.
    if (plain && CanFocus() &&
        ((Message.WParam == VK_RETURN && (Default || Focused())) || (Message.WParam == VK_ESCAPE && Cancel))) {
      Click();
      Message.Result = 1;
      return;
    }
    InheritedMessage(inherited::MessageTable(), Message);
  }
  // Takes a character that the caption marks with an ampersand. The focus moves first, so that the
  // click handler already sees this button as the focused one.
  void CMDialogChar(TMessage& Message) {
    if (IsAccel(static_cast<Char>(Message.WParam), GetCaption()) && CanFocus()) {
      SetFocus();
      Click();
      Message.Result = 1;
      return;
    }
    InheritedMessage(inherited::MessageTable(), Message);
  }
};

// Built once, on first use, and linked to the parent class's table, so messages without an entry
// here are looked up there. A new message handler in TTestButton needs its own entry in this list.
const TMessageTable& TTestButton::MessageTable() {
  static const TMessageTable table(
      &inherited::MessageTable(),
      {VCL_MESSAGE(CM_DIALOGKEY, &TTestButton::CMDialogKey), VCL_MESSAGE(CM_DIALOGCHAR, &TTestButton::CMDialogChar)});
  return table;
}

// Makes a control inside Parent without giving it an owner. The bounds are relative to the parent.
// A test that looks a control up by name, or streams it, creates it with the form as owner
// instead.
template <class T>
T* Child(TWinControl* Parent, TRect Bounds) {
  T* control = Create<T>(nullptr);
  control->SetBoundsRect(Bounds);
  control->SetParent(Parent);
  return control;
}

// What the form events of a test saw.
struct TLog {
  std::vector<String> Events;
  // What the OnClose handler puts into its Action argument.
  TCloseAction Action = caHide;
  // The answer for OnCloseQuery; the hint test borrows it as its refuse flag.
  bool CanClose = true;
  // This and ModalLevel start with values the modal test does not expect, so an OnShow that did
  // not run fails the checks.
  bool WasEnabled = true;
  Integer ModalLevel = -1;
  // The form an OnIdle handler works on: the one to end, to free, or to post a message to. The
  // handler that frees the form sets it to null.
  TCustomForm* Modal = nullptr;
  TCustomForm* Other = nullptr;
};

// Keeps a list of the forms to free and resets the application's events after each test. The forms
// in the list must still be alive when TearDown runs.
class FormsTest : public THeadlessTest {
 protected:
  // The test body's locals are gone by now, so Application must not keep handlers bound to them
  // for the next test. The hint is cancelled and the action delay goes back to 0 for the same
  // reason: both are state of the application, not of a form.
  void TearDown() override {
    for (TCustomForm* form : FForms) Free(form);
    Application->OnIdle = nullptr;
    Application->OnException = nullptr;
    Application->OnModalBegin = nullptr;
    Application->OnModalEnd = nullptr;
    Application->OnShowHint = nullptr;
    Application->SetActionUpdateDelay(0);
    Application->CancelHint();
    THeadlessTest::TearDown();
  }

  // A form freed at the end of the test (unless the test frees it).
  TForm* NewForm(TRect Bounds) {
    TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
    // Without a frame the client area starts at the window's corner, so a child at (10, 10) in a
    // form at (100, 100) is at (110, 110) on the screen. The mouse tests count on that.
    form->SetBorderStyle(bsNone);
    form->SetBoundsRect(Bounds);
    FForms.push_back(form);
    return form;
  }
  // Takes a form off the list so that TearDown does not free it a second time. It compares
  // pointers without reading the form, so it may be called before or after Free, and a form not in
  // the list changes nothing.
  void Forget(TCustomForm* Form) { FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end()); }

  // A modal loop that ran out of input ends with this result instead of waiting forever.
  static constexpr TModalResult Stuck = 99;
  // Installs an idle handler that ends Form's modal loop once no input is left. Stuck differs from
  // mrOk and mrCancel, so a test whose input had no effect fails on its result instead of hanging.
  void GuardModalLoop(TLog& Log, TCustomForm* Form) {
    Log.Modal = Form;
    Application->OnIdle = TIdleEvent(
        &Log, +[](TLog* L, TObject*, bool& Done) {
          // Idle can also come while the form is not in its modal loop; no result is set then, as
          // it would have no loop to end.
          if (L->Modal && L->Modal->GetFormState().Contains(fsModal)) L->Modal->SetModalResult(Stuck);
          // Not done means the loop goes round again without waiting for a message, and so notices
          // the result just set.
          Done = false;
        });
  }

  std::vector<TCustomForm*> FForms;
};

// ---- keyboard ---------------------------------------------------------------------------------

TEST_F(FormsTest, TheApplicationsShortCutEventComesBeforeTheFormsAndIsShared) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* box = Child<TBox>(form, TRect(10, 10, 60, 30));
  form->Show();
  Headless::RunUntilIdle();
  ASSERT_TRUE(box->Focused());
  std::vector<String> calls;
  struct TRecorder {
    std::vector<String>* Calls;
    String Name;
    // The key this recorder marks as handled. The form's recorder has 0, which matches neither key
    // pressed here, so it listens and lets the key through.
    Word Takes;
    void Handle(TMessage& Message, bool& Handled) {
      Calls->push_back(Name);
      Handled = static_cast<Word>(Message.WParam) == Takes;
    }
  } own{&calls, u"form", 0}, older{&calls, u"older", VK_F5}, newer{&calls, u"newer", VK_F6};
  form->OnShortCut = TShortCutEvent(&own, &TRecorder::Handle);
  // The order of creation matters: the component created last is asked first.
  auto* first = ::Create<TApplicationEvents>(form);
  first->OnShortCut = TShortCutEvent(&older, &TRecorder::Handle);
  auto* second = ::Create<TApplicationEvents>(form);
  second->OnShortCut = TShortCutEvent(&newer, &TRecorder::Handle);

  Headless::KeyPress(VK_F6);  // the newest takes it: neither the older nor the form hear of it
  Headless::RunUntilIdle();
  EXPECT_EQ(calls, (std::vector<String>{u"newer"}));
  EXPECT_TRUE(box->Keys.empty());
  calls.clear();
  // The newer one declines F5 and the older takes it, so the form's own event stays silent again.
  Headless::KeyPress(VK_F5);
  Headless::RunUntilIdle();
  EXPECT_EQ(calls, (std::vector<String>{u"newer", u"older"}));
  calls.clear();
  Free(first);  // a freed component leaves the chain
  Headless::KeyPress(VK_F5);
  Headless::RunUntilIdle();
  // With the older one gone nobody takes F5: the newer and the form are both asked and decline,
  // and the key goes on to the box. It is the first key the box receives, since the two earlier
  // ones were taken.
  EXPECT_EQ(calls, (std::vector<String>{u"newer", u"form"}));
  EXPECT_EQ(box->Keys, std::vector<Word>{VK_F5});
}

TEST_F(FormsTest, TabMovesTheFocusInTabOrderAndShiftTabBack) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* first = Child<TBox>(form, TRect(10, 10, 60, 30));
  auto* skipped = Child<TBox>(form, TRect(10, 40, 60, 60));
  // Takes the middle control out of the Tab order, so Tab has to go from the first straight to the
  // third.
  skipped->SetTabStop(false);
  auto* third = Child<TBox>(form, TRect(10, 70, 60, 90));
  form->Show();
  Headless::RunUntilIdle();
  ASSERT_TRUE(first->Focused());
  EXPECT_EQ(form->GetActiveControl(), first);

  Headless::KeyPress(VK_TAB);
  Headless::RunUntilIdle();
  EXPECT_TRUE(third->Focused());
  EXPECT_EQ(form->GetActiveControl(), third);
  EXPECT_EQ(Screen->GetActiveControl(), third);

  Headless::KeyPress(VK_TAB);  // wraps around
  Headless::RunUntilIdle();
  EXPECT_TRUE(first->Focused());

  // Shift is held down across the Tab press. Going back from the first control wraps round to the
  // third, the mirror of the step before.
  Headless::KeyDown(VK_SHIFT);
  Headless::KeyPress(VK_TAB);
  Headless::KeyUp(VK_SHIFT);
  Headless::RunUntilIdle();
  EXPECT_TRUE(third->Focused());
  for (TBox* box : {first, third})  // Tab went to the navigation only
    EXPECT_EQ(std::count(box->Keys.begin(), box->Keys.end(), Word(VK_TAB)), 0);

  Free(third);  // the focused control goes: nobody keeps it
  // Both the form and the screen hold a pointer to the focused control, so both must drop it when
  // the control is freed.
  EXPECT_EQ(form->GetActiveControl(), nullptr);
  EXPECT_EQ(Screen->GetActiveControl(), nullptr);
}

TEST_F(FormsTest, TheActiveControlChosenBeforeTheFormShowsGetsTheFocusThen) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  Child<TBox>(form, TRect(10, 10, 60, 30));
  auto* second = Child<TBox>(form, TRect(10, 40, 60, 60));
  auto* hidden = Child<TBox>(form, TRect(10, 70, 60, 90));
  hidden->SetVisible(false);
  // A hidden control cannot take the focus, so choosing it throws and leaves the choice free for
  // the next line.
  EXPECT_THROW(form->SetActiveControl(hidden), EInvalidOperation);
  form->SetActiveControl(second);
  form->Show();
  Headless::RunUntilIdle();
  // Without the choice the first tab stop would have got the focus, as in the Tab test; that is
  // why an extra box comes before the chosen one.
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(form->GetActiveControl(), second);

  // SetFocus on a control of a form not shown yet chooses it the same way.
  TForm* later = NewForm(TRect(450, 100, 700, 300));
  Child<TBox>(later, TRect(10, 10, 60, 30));
  auto* chosen = Child<TBox>(later, TRect(10, 40, 60, 60));
  // There is nothing to focus yet. The call is kept as the form's active control and takes effect
  // on Show.
  chosen->SetFocus();
  later->Show();
  Headless::RunUntilIdle();
  EXPECT_TRUE(chosen->Focused());
}

// Each case runs a whole modal session with two buttons and presses one key; the result and the
// click counts show which button answered.
TEST_F(FormsTest, EnterAndEscapeClickTheDefaultAndCancelButtonsOfAModalForm) {
  struct TCase {
    WORD Key;
    TModalResult Expected;
  };
  for (const TCase& c : {TCase{VK_RETURN, mrOk}, TCase{VK_ESCAPE, mrCancel}}) {
    SCOPED_TRACE(c.Key);
    // Plays the other window of the program, which must be disabled while the dialog is modal. It
    // is not tied to the dialog as owner or popup parent.
    TForm* owner = NewForm(TRect(0, 0, 200, 100));
    owner->Show();
    TForm* dialog = NewForm(TRect(300, 300, 600, 500));
    auto* edit = Child<TBox>(dialog, TRect(10, 10, 100, 30));
    auto* ok = Child<TTestButton>(dialog, TRect(10, 50, 80, 75));
    ok->Default = true;
    ok->ModalResult = mrOk;
    auto* cancel = Child<TTestButton>(dialog, TRect(90, 50, 160, 75));
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    // Handles what showing the first form left in the queue before the key is put in.
    Headless::RunUntilIdle();

    TLog log;
    log.Other = owner;
    GuardModalLoop(log, dialog);
    Application->OnModalBegin = TNotifyEvent(
        &log, +[](TLog* L, TObject*) { L->Events.push_back(u"begin"); });
    Application->OnModalEnd = TNotifyEvent(
        &log, +[](TLog* L, TObject*) { L->Events.push_back(u"end"); });
    dialog->OnShow = TNotifyEvent(
        &log, +[](TLog* L, TObject*) {
          // While modal the other forms take no input.
          L->WasEnabled = IsWindowEnabled(L->Other->GetHandle()) != 0;
          L->ModalLevel = Application->GetModalLevel();
        });
    // The key waits in the queue and is dispatched by the dialog's own loop.
    Headless::KeyPress(c.Key);
    const TModalResult result = dialog->ShowModal();

    EXPECT_EQ(result, c.Expected);
    // The edit box comes first in the Tab order and so has the focus, yet it sees no key: the
    // buttons take Enter and Escape as dialog keys first.
    EXPECT_TRUE(edit->Keys.empty());
    EXPECT_EQ(ok->Clicks, c.Expected == mrOk ? 1 : 0);
    EXPECT_EQ(cancel->Clicks, c.Expected == mrCancel ? 1 : 0);
    EXPECT_FALSE(dialog->GetVisible());
    EXPECT_FALSE(log.WasEnabled);
    EXPECT_EQ(log.ModalLevel, 1);
    // The two events frame the modal state and come once each for a single dialog.
    EXPECT_EQ(log.Events, (std::vector<String>{u"begin", u"end"}));
    EXPECT_EQ(Application->GetModalLevel(), 0);
    EXPECT_TRUE(IsWindowEnabled(owner->GetHandle()));
    Application->OnModalBegin = nullptr;
    Application->OnModalEnd = nullptr;
    // The second case then starts without windows of the first.
    Free(dialog);
    Forget(dialog);
    Free(owner);
    Forget(owner);
  }
}

// The first Enter sets mrOk, but the close query refuses, so the result is dropped and the loop
// goes on. The second Enter clicks again and the query agrees. That makes two clicks and two
// queries, and mrOk comes from the second.
TEST_F(FormsTest, AModalLoopKeepsRunningWhileTheCloseIsRefused) {
  TForm* dialog = NewForm(TRect(300, 300, 600, 500));
  auto* ok = Child<TTestButton>(dialog, TRect(10, 50, 80, 75));
  ok->Default = true;
  ok->ModalResult = mrOk;
  TLog log;
  log.CanClose = false;
  dialog->OnCloseQuery = TCloseQueryEvent(
      &log, +[](TLog* L, TObject*, bool& CanClose) {
        CanClose = L->CanClose;
        L->CanClose = true;  // the second attempt may close
        L->Events.push_back(u"query");
      });
  GuardModalLoop(log, dialog);
  Headless::KeyPress(VK_RETURN);
  // Both presses are queued in advance. Were the second one lost, the guard would end the loop
  // with 99 in place of mrOk.
  Headless::KeyPress(VK_RETURN);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(ok->Clicks, 2);
  EXPECT_EQ(log.Events, (std::vector<String>{u"query", u"query"}));
}

TEST_F(FormsTest, AModalFormFreedInsideItsLoopEndsItWithCancel) {
  TForm* dialog = NewForm(TRect(300, 300, 600, 500));
  // The idle handler frees this form, so the fixture must not.
  Forget(dialog);
  TLog log;
  log.Modal = dialog;
  dialog->OnDestroy = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"destroy"); });
  // No input is queued, so the loop soon goes idle and this handler frees the form while its
  // ShowModal is still on the stack. It takes the place of GuardModalLoop, as there is one OnIdle.
  Application->OnIdle = TIdleEvent(
      &log, +[](TLog* L, TObject*, bool& Done) {
        Free(L->Modal);  // as an owner might
        // A later idle pass must not see the freed form.
        L->Modal = nullptr;
        Done = false;
      });
  // The loop has to notice that its form is gone and return without touching it; the modal level
  // must still fall back to 0.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(log.Events, (std::vector<String>{u"destroy"}));
  EXPECT_EQ(Application->GetModalLevel(), 0);
  TForm* visible = NewForm(TRect(0, 0, 10, 10));
  visible->Show();
  // ShowModal needs a hidden form: one that is already visible is refused with an exception.
  EXPECT_THROW(visible->ShowModal(), EInvalidOperation);
}

// Freeing a form while a popup of its own is active hands the activation back to the form
// on its way out, whose controls have lost their windows: it must not try to focus them.
TEST_F(FormsTest, AFormBeingDestroyedTakesNoActivation) {
  TForm* options = NewForm(TRect(100, 100, 400, 300));
  // Freed by the test itself further down.
  Forget(options);
  auto* menu = ::Create<TBox>(options);
  menu->SetName(u"Menu");
  menu->SetBoundsRect(TRect(10, 10, 60, 30));
  menu->SetParent(options);
  options->Show();
  menu->SetFocus();
  Headless::RunUntilIdle();
  // Owned by options, so it goes with it; that is why it is not made with NewForm and not on the
  // fixture's list.
  TForm* marker = TCustomForm::CreateNew<TForm>(options);
  marker->SetBorderStyle(bsNone);
  marker->SetBoundsRect(TRect(150, 150, 200, 170));
  // Makes options the owner of the marker's window, so that destroying the marker passes the
  // activation to options.
  marker->SetPopupParent(options);
  marker->Show();
  marker->SetFocus();
  Headless::RunUntilIdle();
  // The case is worth testing only if the popup is really active when its parent goes.
  ASSERT_EQ(Screen->GetActiveForm(), marker);
  TLog log;
  // An error raised in a message handler ends here and does not leave Free as an exception, so the
  // log must be checked as well as EXPECT_NO_THROW.
  Application->OnException = TExceptionEvent(
      &log, +[](TLog* L, TObject*, Exception* E) { L->Events.push_back(E->GetMessage()); });
  EXPECT_NO_THROW(Free(options));
  Headless::RunUntilIdle();
  EXPECT_EQ(log.Events, std::vector<String>{});
  // Compares the pointer only; options no longer exists.
  EXPECT_NE(Screen->GetActiveForm(), options);
}

TEST_F(FormsTest, AnAcceleratorReachesTheControlWhoseCaptionMarksIt) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* apply = Child<TTestButton>(form, TRect(10, 10, 80, 35));
  apply->SetCaption(u"&Apply");
  auto* print = Child<TTestButton>(form, TRect(10, 40, 80, 65));
  print->SetCaption(u"&Print");
  auto* literal = Child<TTestButton>(form, TRect(10, 70, 80, 95));
  // The double ampersand stands for a literal one, so the mark that counts is the single one
  // before C.
  literal->SetCaption(u"Fish && &Chips");
  form->Show();
  Headless::RunUntilIdle();
  ASSERT_TRUE(apply->Focused());

  Headless::KeyPress(u'P');  // a plain character: the focused button wants no characters
  Headless::RunUntilIdle();
  EXPECT_EQ(print->Clicks, 1);
  EXPECT_TRUE(print->Focused());

  Headless::KeyDown(VK_MENU);  // Alt and the character
  Headless::KeyPress(u'A');
  Headless::KeyUp(VK_MENU);
  Headless::TypeText(u"&");  // "&&" is no accelerator
  // A lower-case c finds &Chips, so the match does not depend on case.
  Headless::TypeText(u"c");
  Headless::RunUntilIdle();
  EXPECT_EQ(apply->Clicks, 1);
  EXPECT_EQ(literal->Clicks, 1);
  // Still the one click from P: the later characters went to the other buttons although print had
  // the focus at first.
  EXPECT_EQ(print->Clicks, 1);
}

// Shows the order in which a key is offered: first the shortcuts of actions, then the form's
// OnKeyDown, last the focused control.
TEST_F(FormsTest, KeyPreviewAndShortCutsComeBeforeTheFocusedControl) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* box = Child<TBox>(form, TRect(10, 10, 60, 30));
  auto* list = ::Create<TActionList>(form);
  auto* action = ::Create<TAction>(form);
  action->SetActionList(list);
  action->SetShortCut(ShortCut(u'S', scCtrl));
  TLog log;
  action->SetOnExecute(TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"save"); }));
  form->SetKeyPreview(true);
  form->OnKeyDown = TKeyEvent(
      &log, +[](TLog* L, TObject*, Word& Key, TShiftState) {
        // Logs the key code as a string of one character, so X appears as "X" and Ctrl as the
        // character with its code.
        L->Events.push_back(String(1, static_cast<Char>(Key)));
        // Zero tells the form that the key is used up, and the box does not hear of it.
        if (Key == u'X') Key = 0;  // eaten by the form
      });
  form->Show();
  Headless::RunUntilIdle();
  ASSERT_TRUE(box->Focused());

  Headless::KeyPress(u'X');
  Headless::KeyPress(u'Y');
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyPress(u'S');
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  // X was eaten by the form. Y and Ctrl passed through both the form and the box. Ctrl+S was taken
  // by the action before the preview, so S is in neither list and "save" closes the log.
  EXPECT_EQ(box->Keys, (std::vector<Word>{u'Y', VK_CONTROL}));
  EXPECT_EQ(log.Events, (std::vector<String>{u"X", u"Y", String(1, Char(VK_CONTROL)), u"save"}));
}

// ---- closing and releasing --------------------------------------------------------------------

TEST_F(FormsTest, VisibleCannotChangeWhileOnShowRuns) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  TLog log;
  Application->OnException = TExceptionEvent(
      &log, +[](TLog* L, TObject*, Exception* E) { L->Events.push_back(E->GetMessage()); });
  // Hide changes Visible in the middle of the showing, which the form refuses with an exception.
  form->OnShow = TNotifyEvent([](TObject* Sender) { static_cast<TForm*>(Sender)->Hide(); });
  form->Show();
  // The exception ends in OnException, so Show returns normally and the form stays up.
  EXPECT_EQ(log.Events, (std::vector<String>{u"Cannot change Visible in OnShow or OnHide"}));
  EXPECT_TRUE(form->GetVisible());
  EXPECT_TRUE(form->GetShowing());
  EXPECT_TRUE(IsWindowVisible(form->GetHandle()));
}

TEST_F(FormsTest, CloseFollowsCloseQueryAndTheCloseAction) {
  // Visible is the state right after Close; Freed tells whether the form is gone once the loop has
  // run.
  struct TCase {
    bool CanClose;
    TCloseAction Action;
    bool Visible;
    bool Freed;
  };
  const TCase cases[] = {
      {false, caFree, true, false},  // refused: OnClose does not run
      {true, caNone, true, false},     {true, caHide, false, false},
      {true, caFree, true, true},  // freed once the loop runs
      {true, caMinimize, true, false},
  };
  for (const TCase& c : cases) {
    // The number tells a failing case: 10 is added when the close was allowed, the rest is the
    // action's ordinal.
    SCOPED_TRACE(Integer(c.Action) + 10 * c.CanClose);
    ASSERT_EQ(Application->GetMainForm(), nullptr);  // the main form's close would end the program
    TForm* form = NewForm(TRect(100, 100, 400, 300));
    form->Show();
    TLog log;
    log.CanClose = c.CanClose;
    log.Action = c.Action;
    form->OnCloseQuery = TCloseQueryEvent(
        &log, +[](TLog* L, TObject*, bool& CanClose) { CanClose = L->CanClose; });
    form->OnClose = TCloseEvent(
        &log, +[](TLog* L, TObject*, TCloseAction& Action) {
          // The handler starts with hiding as the proposed action and overwrites it with the one
          // under test.
          EXPECT_EQ(Action, caHide);
          Action = L->Action;
          L->Events.push_back(u"close");
        });
    form->OnDestroy = TNotifyEvent(
        &log, +[](TLog* L, TObject*) { L->Events.push_back(u"destroy"); });
    form->Close();
    EXPECT_EQ(form->GetVisible(), c.Visible);
    // Checked before the loop runs: one "close" if the query agreed, nothing if it refused. Even
    // caFree has not destroyed the form at this point.
    EXPECT_EQ(log.Events.size(), c.CanClose ? 1u : 0u);
    if (c.Action == caMinimize && c.CanClose) {
      EXPECT_EQ(form->GetWindowState(), wsMinimized);
    }
    Headless::RunUntilIdle();
    // Only caFree leaves "destroy" as the last event, and only after pending messages were
    // handled.
    EXPECT_EQ(!log.Events.empty() && log.Events.back() == u"destroy", c.Freed);
    // With caFree the pointer is already dead here. In the other cases this Free logs "destroy"
    // too, but after the check and while log still exists.
    if (!c.Freed) Free(form);
    Forget(form);
  }
}

TEST_F(FormsTest, AReleasedFormIsGoneOnceTheLoopRuns) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* button = Child<TTestButton>(form, TRect(10, 10, 80, 35));
  form->Show();
  Headless::RunUntilIdle();
  TLog log;
  form->OnDestroy = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"destroy"); });
  // Released from inside a handler of one of its own controls: the handler finishes first.
  button->OnClick = TNotifyEvent(
      &log, +[](TLog* L, TObject* Sender) {
        // Release puts off the destruction, so the button and its form stay valid until this
        // handler has returned. A direct Free would pull them away from under the running click.
        GetParentForm(static_cast<TControl*>(Sender))->Release();
        L->Events.push_back(u"clicked");
      });
  Headless::KeyPress(VK_RETURN);  // the focused button
  Headless::RunUntilIdle();
  // The form died in the loop above, so it must leave the list before TearDown.
  Forget(form);
  EXPECT_EQ(log.Events, (std::vector<String>{u"clicked", u"destroy"}));
  for (Integer i = 0; i < Screen->GetFormCount(); ++i) EXPECT_NE(Screen->GetForms(i), form);
}

TEST_F(FormsTest, ReleaseInsideTheFormsOwnModalLoopEndsItAndFreesTheFormAfterwards) {
  TForm* dialog = NewForm(TRect(300, 300, 600, 500));
  auto* button = Child<TTestButton>(dialog, TRect(10, 10, 80, 35));
  TLog log;
  // If Release did not end the loop, the guard would, and the result would be 99 instead of
  // mrCancel.
  GuardModalLoop(log, dialog);
  dialog->OnDestroy = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"destroy"); });
  button->OnClick = TNotifyEvent(
      &log, +[](TLog* L, TObject* Sender) {
        // Two things follow: the modal loop ends with mrCancel, and the destruction waits for a
        // later run of the message loop. This differs from a direct Free inside the loop, where
        // the form is gone when ShowModal returns.
        GetParentForm(static_cast<TControl*>(Sender))->Release();
        L->Events.push_back(u"released");
      });
  Headless::KeyPress(VK_RETURN);
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(log.Events, (std::vector<String>{u"released"}));  // still there for the caller
  // The destruction put off by Release happens here.
  Headless::RunUntilIdle();
  Forget(dialog);
  EXPECT_EQ(log.Events, (std::vector<String>{u"released", u"destroy"}));
}

TEST_F(FormsTest, AltAndACharacterOpenTheMainMenusItem) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  Child<TBox>(form, TRect(10, 10, 60, 30));
  auto* menu = ::Create<TMainMenu>(form);
  auto* file = ::Create<TMenuItem>(form);
  file->SetCaption(u"&File");
  menu->GetItems()->Add(file);
  TLog log;
  file->OnClick = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"file"); });
  form->SetMenu(menu);
  form->Show();
  Headless::RunUntilIdle();
  // Alt stays down over both characters. X finds no item and must not stop F from working after
  // it.
  Headless::KeyDown(VK_MENU);
  Headless::KeyPress(u'X');  // no item has it
  Headless::KeyPress(u'F');
  Headless::KeyUp(VK_MENU);
  Headless::RunUntilIdle();
  EXPECT_EQ(log.Events, (std::vector<String>{u"file"}));
}

TEST_F(FormsTest, PositionPlacesTheFormWhenFirstShown) {
  TForm* owner = NewForm(TRect(100, 100, 500, 400));
  owner->Show();
  struct TCase {
    TPosition Position;
    TPoint Expected;
  };
  // The work area of the 1920 x 1080 monitor ends above the 40-pixel task bar.
  for (const TCase& c : {TCase{poDesigned, TPoint(5, 6)}, TCase{poScreenCenter, TPoint(860, 420)},
                         TCase{poOwnerFormCenter, TPoint(200, 150)}}) {
    // Names the position of a failing case by its ordinal.
    SCOPED_TRACE(Integer(c.Position));
    // The owner is what poOwnerFormCenter measures against. The form is freed at the end of each
    // round, so it is not put on the fixture's list.
    auto* form = ::Create<TForm>(owner);
    form->SetBorderStyle(bsNone);
    form->SetBounds(5, 6, 200, 200);
    form->SetPosition(c.Position);
    form->Show();
    // Screen centre: the work area is 1920 x 1040, so a 200 x 200 form goes to (1920 - 200) / 2 =
    // 860 and (1040 - 200) / 2 = 420. Owner centre: the owner is 400 x 300 at (100, 100), which
    // gives 100 + 100 = 200 and 100 + 50 = 150. poDesigned keeps the 5 and 6 set above.
    EXPECT_EQ(form->GetBoundsRect().TopLeft(), c.Expected);
    form->Hide();
    // Moved while hidden; were the form placed again on the next Show, the 7 would be lost in the
    // two centred cases.
    form->SetLeft(7);
    form->Show();  // only the first showing places it
    EXPECT_EQ(form->GetLeft(), 7);
    Free(form);
  }
}

TEST_F(FormsTest, DataModulesJoinTheScreenUntilFreed) {
  TLog log;
  auto* module = TDataModule::CreateNew<TDataModule>(nullptr);
  // Stops the test if the list is empty, since the next line reads entry 0.
  ASSERT_EQ(Screen->GetDataModuleCount(), 1);
  EXPECT_EQ(Screen->GetDataModules(0), module);
  module->OnDestroy = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"destroy"); });
  Free(module);
  EXPECT_EQ(Screen->GetDataModuleCount(), 0);
  EXPECT_EQ(log.Events, (std::vector<String>{u"destroy"}));
  // With the list empty, index 0 is out of range and throws instead of returning null.
  EXPECT_THROW(Screen->GetDataModules(0), EListError);
}

TEST_F(FormsTest, AFormIsBuiltFromAComponentStream) {
  // The reader finds a component's class by the name in the stream, so TBox has to be registered
  // before reading.
  RegisterClass(TBox::StaticClass());
  TForm* source = NewForm(TRect(10, 20, 330, 260));
  source->SetName(u"Dialog");
  source->SetCaption(u"Options");
  source->SetBorderStyle(bsDialog);
  source->SetPosition(poScreenCenter);
  source->SetKeyPreview(true);
  // Owned by the form and named, unlike the controls made by Child, so that the copy can be found
  // with FindComponent after reading.
  auto* box = ::Create<TBox>(source);
  box->SetName(u"Box1");
  box->SetBounds(5, 6, 70, 20);
  box->SetParent(source);
  TMemoryStream stream;
  WriteComponent(&stream, source);
  // Writing leaves the position at the end; without the rewind there would be nothing to read.
  stream.SetPosition(0);

  // No existing instance is passed, so the reader creates the form from the class in the stream.
  auto* copy = dynamic_cast<TForm*>(ReadComponent(&stream, nullptr));
  ASSERT_NE(copy, nullptr);
  // The copy has no owner; the list makes TearDown free it.
  FForms.push_back(copy);
  EXPECT_EQ(copy->GetCaption(), u"Options");
  EXPECT_EQ(copy->GetBorderStyle(), bsDialog);
  EXPECT_EQ(copy->GetPosition(), poScreenCenter);
  EXPECT_TRUE(copy->GetKeyPreview());
  EXPECT_FALSE(copy->GetVisible());
  auto* boxCopy = dynamic_cast<TBox*>(copy->FindComponent(u"Box1"));
  ASSERT_NE(boxCopy, nullptr);
  // The parent is restored apart from the owner: FindComponent proves the one, this line the
  // other.
  EXPECT_EQ(boxCopy->GetParent(), copy);
  // Bounds were set as position and size, so the rectangle ends at 5 + 70 = 75 and 6 + 20 = 26.
  EXPECT_EQ(boxCopy->GetBoundsRect(), TRect(5, 6, 75, 26));
}

TEST_F(FormsTest, FormPropertiesReachItsWindow) {
  TForm* owner = NewForm(TRect(0, 0, 200, 200));
  TForm* form = NewForm(TRect(300, 300, 600, 500));
  form->SetBorderStyle(bsDialog);
  form->SetFormStyle(fsStayOnTop);
  form->SetPopupParent(owner);
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(128);
  form->Show();
  const HWND handle = form->GetHandle();
  // Not set by the test: giving a popup parent switches the mode to explicit.
  EXPECT_EQ(form->GetPopupMode(), pmExplicit);
  EXPECT_EQ(GetWindow(handle, GW_OWNER), owner->GetHandle());
  const DWORD style = static_cast<DWORD>(GetWindowLong(handle, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLong(handle, GWL_EXSTYLE));
  // WS_CAPTION consists of two bits, so it is compared with the whole mask; a test for non-zero
  // would accept a plain border.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  EXPECT_NE(exStyle & WS_EX_DLGMODALFRAME, 0u);
  EXPECT_NE(exStyle & WS_EX_TOPMOST, 0u);
  Byte alpha = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(handle, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 128);

  form->SetBorderStyle(bsSizeable);  // made again with the new frame
  // The handle is asked for again because the change of border may replace the window; the one
  // saved above is not used from here on.
  EXPECT_NE(static_cast<DWORD>(GetWindowLong(form->GetHandle(), GWL_STYLE)) & WS_THICKFRAME, 0u);
  form->SetWindowState(wsMaximized);
  EXPECT_TRUE(IsZoomed(form->GetHandle()));
  // Restores through the system command, as the window's own button would, so WindowState must
  // follow a change the form did not start.
  SendMessage(form->GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(form->GetWindowState(), wsNormal);

  // The owner's window made anew (the window system destroys owned windows with their owner):
  // the form keeps its window, owned by the new one.
  const HWND kept = form->GetHandle();
  // Another border style makes the owner build its window again, while the owned form is visible.
  owner->SetBorderStyle(bsSingle);
  ASSERT_TRUE(IsWindow(kept));
  EXPECT_EQ(form->GetHandle(), kept);
  EXPECT_EQ(GetWindow(kept, GW_OWNER), owner->GetHandle());
  EXPECT_TRUE(IsWindowVisible(kept));

  Free(owner);  // the popup parent goes: the form forgets it
  Forget(owner);
  EXPECT_EQ(form->GetPopupParent(), nullptr);
  // The mode set implicitly with the popup parent falls back together with it.
  EXPECT_EQ(form->GetPopupMode(), pmNone);
}

// ---- screen -----------------------------------------------------------------------------------

TEST_F(FormsTest, ScreenListsFormsInZOrderWithTheActiveOneFirst) {
  TForm* a = NewForm(TRect(0, 0, 200, 200));
  TForm* b = NewForm(TRect(300, 0, 500, 200));
  // The only control of a, so it is the one that gets the focus whenever a becomes active.
  auto* boxA = Child<TBox>(a, TRect(10, 10, 50, 30));
  TLog log;
  a->OnActivate = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"A on"); });
  a->OnDeactivate = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"A off"); });
  b->OnActivate = TNotifyEvent(
      &log, +[](TLog* L, TObject*) { L->Events.push_back(u"B on"); });
  a->Show();
  b->Show();
  Headless::RunUntilIdle();
  EXPECT_EQ(Screen->GetActiveForm(), b);
  EXPECT_EQ(Screen->GetFocusedForm(), b);
  // The form shown last is in front and active, so it is entry 0.
  EXPECT_EQ(Screen->GetForms(0), b);
  EXPECT_EQ(Screen->GetForms(1), a);
  EXPECT_TRUE(b->GetActive());
  EXPECT_FALSE(a->GetActive());

  // The point is inside a but outside boxA, which ends at (50, 30). The click activates the form,
  // and the focus still goes to its active control.
  Headless::Click(TPoint(100, 100));  // a click activates the form under it
  Headless::RunUntilIdle();
  EXPECT_EQ(Screen->GetActiveForm(), a);
  EXPECT_EQ(Screen->GetForms(0), a);
  EXPECT_EQ(Screen->GetActiveControl(), boxA);
  // Showing b first switches a off and then b on; the click brings a back. b has no OnDeactivate
  // handler, so its leaving is not in the list.
  EXPECT_EQ(log.Events, (std::vector<String>{u"A on", u"A off", u"B on", u"A on"}));

  // Shown without activation: in front, but the active form stays.
  TForm* c = NewForm(TRect(600, 0, 700, 100));
  c->SetShowWithoutActivation(true);
  c->Show();
  Headless::RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(c->GetHandle()));
  EXPECT_EQ(Screen->GetActiveForm(), a);
  // Asks the window system as well, since Screen could be right while the window underneath had
  // been activated.
  EXPECT_EQ(GetActiveWindow(), a->GetHandle());

  Free(a);
  Forget(a);
  // Only the pointer is compared. The active form was freed, so Screen must drop both it and its
  // focused control.
  EXPECT_NE(Screen->GetForms(0), a);
  EXPECT_NE(Screen->GetActiveControl(), boxA);
}

TEST_F(FormsTest, ScreenAnswersMonitorsCursorsAndFonts) {
  SetMonitors(THeadlessConfig::Dual(96, 144).Monitors);
  ASSERT_EQ(Screen->GetMonitorCount(), 2);
  TMonitor* right = Screen->MonitorFromPoint(TPoint(2000, 10));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->GetMonitorNum(), 1);
  EXPECT_EQ(right->GetPixelsPerInch(), 144);
  EXPECT_FALSE(right->GetPrimary());
  EXPECT_EQ(Screen->MonitorFromRect(TRect(1900, 0, 2300, 100)), right);  // the larger share
  // With mdNull a point on no monitor gives null instead of a nearby monitor.
  EXPECT_EQ(Screen->MonitorFromPoint(TPoint(-500, 10), mdNull), nullptr);
  EXPECT_TRUE(Screen->GetPrimaryMonitor()->GetPrimary());
  // The screen reports the DPI of the primary monitor, although the second one has 144.
  EXPECT_EQ(Screen->GetPixelsPerInch(), 96);

  EXPECT_EQ(Screen->GetCursors(crHourGlass), LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(Screen->GetCursors(crDefault), LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(Screen->GetCursors(42), LoadCursor(nullptr, IDC_ARROW));  // unknown: the arrow
  EXPECT_EQ(Screen->GetCursors(crNone), nullptr);  // no cursor at all
  EXPECT_EQ(Screen->GetCursors(crSQLWait), LoadCursor(nullptr, IDC_WAIT));
  // Four opaque black pixels, enough for a cursor of 2 x 2.
  const uint32_t pixels[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  HCURSOR own = CreateCursorFromPixels(pixels, 2, 2, 0, 0);
  // The screen takes the cursor over: clearing the entry destroys it, so the test must not destroy
  // it itself.
  Screen->SetCursors(42, own);
  EXPECT_EQ(Screen->GetCursors(42), own);
  Screen->SetCursors(42, nullptr);  // destroys it
  EXPECT_EQ(Screen->GetCursors(42), LoadCursor(nullptr, IDC_ARROW));

  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  // Puts the cursor back, as Screen is shared with other tests.
  Screen->SetCursor(crDefault);

  EXPECT_GT(Screen->GetFonts()->GetCount(), 0);
}

// ---- hints ------------------------------------------------------------------------------------

TEST_F(FormsTest, AHintShowsAfterThePauseAndHidesAfterTheHidePause) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* box = Child<TBox>(form, TRect(10, 10, 110, 40));
  // The part before the bar is for the hint window, the part after it for Application's hint text.
  // Both are checked below.
  box->SetHint(u"Short|Long text");
  box->SetShowHint(true);
  form->Show();
  Headless::RunUntilIdle();
  Application->SetHintPause(500);
  Application->SetHintHidePause(2500);

  // The box covers (110, 110) to (210, 140) on the screen, so this point is inside it.
  Headless::MouseMove(TPoint(130, 120));
  Headless::RunUntilIdle();
  Application->HandleMessage();  // idle: the long hint of the control under the mouse
  EXPECT_EQ(Application->GetHint(), u"Long text");
  Headless::Advance(499);
  THintWindow* hint = Application->GetHintWindow();
  // Before the first showing there may be no hint window at all, or one that is not showing;
  // either will do.
  EXPECT_TRUE(!hint || !hint->GetShowing());
  Headless::Advance(1);
  // Fetched again, because the window may have been created just now by the last millisecond of
  // the pause.
  hint = Application->GetHintWindow();
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->GetShowing());
  EXPECT_TRUE(IsWindowVisible(hint->GetHandle()));
  EXPECT_EQ(hint->GetCaption(), u"Short");
  EXPECT_GE(hint->GetTop(), 120);                   // below the cursor
  EXPECT_EQ(GetActiveWindow(), form->GetHandle());  // the hint took no activation
  // A frame around the hint colour.
  const auto argb = [](TColor Color) {
    // A COLORREF keeps red in its lowest byte, while the pixels read back are ARGB with blue
    // lowest, so the channels are put together in the other order.
    const COLORREF c = static_cast<COLORREF>(ColorToRGB(Color));
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  };
  EXPECT_EQ(Headless::WindowPixel(hint->GetHandle(), TPoint(0, 0)), argb(clWindowFrame));
  // The last row and column belong to the frame, so two in from the size is the first pixel inside
  // it.
  EXPECT_EQ(Headless::WindowPixel(hint->GetHandle(), TPoint(hint->GetWidth() - 2, hint->GetHeight() - 2)),
            argb(clInfoBk));

  Headless::Advance(2499);
  EXPECT_TRUE(hint->GetShowing());
  // 2499 + 1 reaches the hide pause of 2500 exactly.
  Headless::Advance(1);
  EXPECT_FALSE(hint->GetShowing());
  // Moving inside the same control does not bring it back.
  Headless::MouseMove(TPoint(135, 121));
  Headless::Advance(1000);
  EXPECT_FALSE(hint->GetShowing());

  // Another program taking the activation hides a hint at once.
  Application->CancelHint();
  // After CancelHint the same control counts as new, so even a move of one pixel starts the pause
  // again.
  Headless::MouseMove(TPoint(136, 121));
  Headless::Advance(500);
  ASSERT_TRUE(hint->GetShowing());
  InputAppActivation(false);
  Headless::RunUntilIdle();
  EXPECT_FALSE(hint->GetShowing());
  EXPECT_FALSE(Application->GetActive());
  // Gives the activation back so that the tests after this one find an active application.
  InputAppActivation(true);
  Headless::RunUntilIdle();
}

TEST_F(FormsTest, MovingFromOneHintToTheNextTakesTheShortPause) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* first = Child<TBox>(form, TRect(10, 10, 110, 40));
  first->SetHint(u"First");
  first->SetShowHint(true);
  auto* second = Child<TBox>(form, TRect(10, 50, 110, 80));
  second->SetHint(u"Second");
  second->SetShowHint(true);
  form->Show();
  Headless::RunUntilIdle();
  Headless::MouseMove(TPoint(130, 120));
  Headless::Advance(Application->GetHintPause());
  ASSERT_NE(Application->GetHintWindow(), nullptr);
  EXPECT_EQ(Application->GetHintWindow()->GetCaption(), u"First");

  Headless::MouseMove(TPoint(130, 160));
  // A hint is already showing, so the second control waits for the short pause and not for the
  // full one.
  Headless::Advance(Application->GetHintShortPause());
  EXPECT_TRUE(Application->GetHintWindow()->GetShowing());
  EXPECT_EQ(Application->GetHintWindow()->GetCaption(), u"Second");

  // Inside the form but outside both boxes; leaving a control that has a hint hides the window
  // without any further wait.
  Headless::MouseMove(TPoint(390, 290));  // no hint here
  Headless::RunUntilIdle();
  EXPECT_FALSE(Application->GetHintWindow()->GetShowing());
}

TEST_F(FormsTest, AControlMayRefuseOrChangeItsHintInHintShow) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* box = Child<TBox>(form, TRect(10, 10, 110, 40));
  box->SetHint(u"Tip");
  box->SetShowHint(true);
  form->Show();
  Headless::RunUntilIdle();
  TLog log;
  Application->OnShowHint = TShowHintEvent(
      &log, +[](TLog* L, String& HintStr, bool& CanShow, THintInfo& Info) {
        // Logs the text before it is changed, to show what the application proposed.
        L->Events.push_back(HintStr);
        EXPECT_EQ(Info.HintWindowClass, HintWindowClass);
        HintStr = u"Changed";
        // CanClose serves as the refuse flag here: true means no hint.
        CanShow = !L->CanClose;
      });
  log.CanClose = true;  // refuse first
  Headless::MouseMove(TPoint(130, 120));
  Headless::Advance(Application->GetHintPause());
  EXPECT_TRUE(!Application->GetHintWindow() || !Application->GetHintWindow()->GetShowing());
  log.CanClose = false;
  // Makes the application forget that it has already asked for this control; otherwise moving
  // inside it would not ask again.
  Application->CancelHint();
  Headless::MouseMove(TPoint(131, 120));
  Headless::Advance(Application->GetHintPause());
  Application->OnShowHint = nullptr;
  ASSERT_NE(Application->GetHintWindow(), nullptr);
  EXPECT_EQ(Application->GetHintWindow()->GetCaption(), u"Changed");
  // The second call starts from "Tip" again, although the first one wrote "Changed": the handler
  // alters one showing, not the control's hint.
  EXPECT_EQ(log.Events, (std::vector<String>{u"Tip", u"Tip"}));
}

TEST_F(FormsTest, NoHintWithoutAHidePause) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* box = Child<TBox>(form, TRect(10, 10, 110, 40));
  box->SetHint(u"Tip");
  box->SetShowHint(true);
  form->Show();
  Headless::RunUntilIdle();
  Application->SetHintHidePause(0);
  Headless::MouseMove(TPoint(130, 120));
  // The extra 100 goes past the pause, so a hint that was merely late would be caught.
  Headless::Advance(Application->GetHintPause() + 100);
  // The pause belongs to the application and TearDown does not reset it, so the test does.
  Application->SetHintHidePause(2500);
  EXPECT_TRUE(!Application->GetHintWindow() || !Application->GetHintWindow()->GetShowing());
}

// ---- application ------------------------------------------------------------------------------

TEST_F(FormsTest, IdleUpdatesActionsOfVisibleFormsAfterTheDelay) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* box = Child<TBox>(form, TRect(10, 10, 110, 40));
  // This form is never shown; its box must get no updates.
  TForm* hidden = NewForm(TRect(100, 100, 400, 300));
  auto* hiddenBox = Child<TBox>(hidden, TRect(10, 10, 110, 40));
  form->Show();
  Headless::RunUntilIdle();
  // Each idle pass posts a message, so that its wait ends at once.
  TLog log;
  // Used only as the target for the posted message; nothing is modal in this test.
  log.Modal = form;
  Application->OnIdle = TIdleEvent(
      &log, +[](TLog* L, TObject*, bool& Done) {
        PostMessage(L->Modal->GetHandle(), WM_NULL, 0, 0);
        // Done lets the idle pass go on to the action update and then wait; the message posted
        // above ends that wait.
        Done = true;
      });
  // The loop may already have run updates while the form was shown, so the test counts from here.
  const Integer before = box->ActionUpdates;
  Application->SetActionUpdateDelay(0);
  Application->HandleMessage();  // idle: the update at once
  EXPECT_EQ(box->ActionUpdates, before + 1);
  Application->HandleMessage();  // the posted message

  Application->SetActionUpdateDelay(100);
  Application->HandleMessage();  // idle: the update waits for the delay
  // Takes the message posted by the idle pass before it, as the second HandleMessage above did.
  Application->HandleMessage();
  EXPECT_EQ(box->ActionUpdates, before + 1);
  Headless::Advance(99);
  EXPECT_EQ(box->ActionUpdates, before + 1);
  // 99 + 1 reaches the delay of 100, and the update comes from the clock alone, without another
  // HandleMessage.
  Headless::Advance(1);
  EXPECT_EQ(box->ActionUpdates, before + 2);
  EXPECT_EQ(hiddenBox->ActionUpdates, 0);
}

TEST_F(FormsTest, ExceptionsOfHandlersReachOnExceptionAndTheLoopGoesOn) {
  TForm* form = NewForm(TRect(100, 100, 400, 300));
  auto* button = Child<TTestButton>(form, TRect(10, 10, 80, 35));
  form->Show();
  Headless::RunUntilIdle();
  TLog log;
  Application->OnException = TExceptionEvent(
      &log, +[](TLog* L, TObject*, Exception* E) { L->Events.push_back(E->GetMessage()); });
  button->OnClick = TNotifyEvent([](TObject*) { throw EConvertError(u"bad value"); });
  Headless::KeyPress(VK_RETURN);
  Headless::RunUntilIdle();
  // EAbort is the silent exception: it ends the handler like any other but is not reported.
  button->OnClick = TNotifyEvent([](TObject*) { throw EAbort(u"silent"); });
  Headless::KeyPress(VK_RETURN);
  Headless::RunUntilIdle();
  EXPECT_EQ(log.Events, (std::vector<String>{u"bad value"}));
  // Clicks is raised before the handler runs, so both throwing clicks count. The second one also
  // shows that the loop survived the first exception.
  EXPECT_EQ(button->Clicks, 2);
}

// ---- scaling ----------------------------------------------------------------------------------

TEST_F(FormsTest, AFormMovedToA144DpiMonitorScalesOnce) {
  SetMonitors(THeadlessConfig::Dual(96, 144).Monitors);
  TForm* form = NewForm(TRect(100, 100, 500, 400));
  // Set on the form only; the box is expected to follow it with its own font below.
  form->GetFont()->SetHeight(-12);
  auto* box = Child<TBox>(form, TRect(10, 20, 110, 50));
  form->Show();
  Headless::RunUntilIdle();
  ASSERT_EQ(form->GetPixelsPerInch(), 96);
  TLog log;
  form->OnAfterMonitorDpiChanged = TDelegate<void(TObject*, Integer, Integer)>(
      &log, +[](TLog* L, TObject*, Integer Old, Integer New) {
        L->Events.push_back(Format(u"%d>%d", {Old, New}));
      });

  // Moves the form to the second monitor while its size is still given in 96-DPI pixels.
  form->SetBounds(2100, 100, 400, 300);
  Headless::RunUntilIdle();
  EXPECT_EQ(form->GetPixelsPerInch(), 144);
  EXPECT_EQ(form->GetCurrentPPI(), 144);
  // The factor is 144 / 96 = 1.5: 400 x 300 becomes 600 x 450, which from (2100, 100) ends at
  // (2700, 550).
  EXPECT_EQ(form->GetBoundsRect(), TRect(2100, 100, 2700, 550));  // the suggested rectangle
  // 10, 20, 110 and 50 times 1.5. Bounds are scaled edge by edge with the form, relative to the
  // parent.
  EXPECT_EQ(box->GetBoundsRect(), TRect(15, 30, 165, 75));
  EXPECT_EQ(form->GetFont()->GetHeight(), -18);
  // -12 times 1.5 is -18. A second scaling, once by itself and once through the form, would show
  // as -27.
  EXPECT_EQ(box->GetFont()->GetHeight(), -18);
  EXPECT_EQ(log.Events, (std::vector<String>{u"96>144"}));

  form->SetBounds(2200, 150, 600, 450);  // another place on the same monitor
  Headless::RunUntilIdle();
  // Values as before: scaling depends on a change of DPI, not on a move.
  EXPECT_EQ(box->GetBoundsRect(), TRect(15, 30, 165, 75));
  EXPECT_EQ(form->GetFont()->GetHeight(), -18);
  EXPECT_EQ(log.Events.size(), 1u);

  // A form first shown on the 144-DPI monitor takes its DPI then.
  TForm* other = NewForm(TRect(2000, 600, 2200, 700));
  auto* otherBox = Child<TBox>(other, TRect(10, 20, 110, 50));
  other->Show();
  // Checked without running the loop, so the scaling has to be finished inside Show.
  EXPECT_EQ(other->GetPixelsPerInch(), 144);
  EXPECT_EQ(otherBox->GetBoundsRect(), TRect(15, 30, 165, 75));
  // 200 x 100 becomes 300 x 150 while the corner stays at (2000, 600).
  EXPECT_EQ(other->GetBoundsRect(), TRect(2000, 600, 2300, 750));
}

TEST_F(FormsTest, AFormShowsItsOwnIconElseTheApplications) {
  TForm* form = NewForm(Bounds(10, 10, 100, 80));
  form->Show();
  // Asks the window for its big icon, as the system would, and returns the width, or 0 if there is
  // none. The form's property is not consulted, so this shows what really reached the window.
  auto shownSize = [&] {
    int w = 0, h = 0;
    HICON shown = reinterpret_cast<HICON>(SendMessage(form->GetHandle(), WM_GETICON, ICON_BIG, 0));
    return GetIconSize(shown, w, h) ? w : 0;
  };
  EXPECT_EQ(shownSize(), 0);
  auto iconOf = [](Integer Size) {
    TBitmap bitmap;
    bitmap.SetSize(Size, Size);
    auto icon = std::make_unique<TIcon>();
    icon->AddImage(&bitmap);
    return icon;
  };
  // Sizes 3 and 5 serve as marks that tell the two icons apart. The temporary icon dies at the end
  // of the statement, so what the window shows afterwards cannot depend on it.
  Application->SetIcon(iconOf(3).get());
  // The form was already showing: the application's new icon must reach existing windows too.
  EXPECT_EQ(shownSize(), 3);
  form->SetIcon(iconOf(5).get());
  EXPECT_EQ(shownSize(), 5);
  form->SetIcon(nullptr);  // emptied: back to the application's
  EXPECT_EQ(shownSize(), 3);
  Application->SetIcon(nullptr);
  // With neither icon set the window is back to none, as at the start.
  EXPECT_EQ(shownSize(), 0);
}

}  // namespace
