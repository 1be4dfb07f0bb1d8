#pragma once
// Drives modal dialogs opened through their Execute: while a modal loop idles, the next step runs
// on the modal form in front (a dialog, or a message box it opened). Steps inject clicks and keys;
// the loop then handles them before the next step. A dialog still open when the steps are used up
// is a test failure and is cancelled, so a test never hangs.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"

class TDialogDriver {
 public:
  using TStep = std::function<void(TCustomForm* Form)>;

  explicit TDialogDriver(std::vector<TStep> Steps) : FSteps(std::move(Steps)) {
    FPrevious = Application->OnIdle;
    Application->OnIdle = TIdleEvent(this, &TDialogDriver::Idle);
  }
  // Input a step queued after the dialog closed (the key-up of a Ctrl+Enter) is handled here,
  // so that no modifier stays down for the next test.
  ~TDialogDriver() {
    Application->OnIdle = FPrevious;
    Headless::RunUntilIdle();
    for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if (GetAsyncKeyState(vk) < 0) Headless::KeyUp(vk);
    Headless::RunUntilIdle();
    // A key-up that went to a window destroyed meanwhile leaves the key down for the queue's
    // reader: a live window takes a fresh press and release.
    bool stuck = false;
    for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) stuck = stuck || GetKeyState(vk) < 0;
    if (!stuck) return;
    TForm* sink = TCustomForm::CreateNew<TForm>(nullptr);
    sink->Show();
    sink->SetFocus();
    Headless::RunUntilIdle();
    for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if (GetKeyState(vk) < 0) {
        Headless::KeyDown(vk);
        Headless::KeyUp(vk);
      }
    Headless::RunUntilIdle();
    Free(sink);
    Headless::RunUntilIdle();
  }
  TDialogDriver(const TDialogDriver&) = delete;
  TDialogDriver& operator=(const TDialogDriver&) = delete;

  size_t StepsRun() const { return FNext; }
  bool Done() const { return FNext == FSteps.size(); }

  // The modal form in front: a nested modal loop disables the forms below it, so the one modal
  // form still enabled is the newest.
  static TCustomForm* ModalForm() {
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) {
      TCustomForm* f = Screen->GetForms(i);
      if (f->GetFormState().Contains(fsModal) && f->GetVisible() && f->HandleAllocated() &&
          IsWindowEnabled(f->GetHandle()))
        return f;
    }
    return nullptr;
  }

  static void Click(TControl* Control, TMouseButton Button = TMouseButton::Left) {
    Headless::Click(Control->ClientToScreen(TPoint(Control->GetWidth() / 2, Control->GetHeight() / 2)), Button);
  }
  static void Key(WORD VirtKey, Char Character = 0) { Headless::KeyPress(VirtKey, Character); }
  // A key with Ctrl (or another modifier) held.
  static void KeyWith(WORD Modifier, WORD VirtKey) {
    Headless::KeyDown(Modifier);
    Headless::KeyPress(VirtKey);
    Headless::KeyUp(Modifier);
  }
  static void Type(StringView Text) { Headless::TypeText(Text); }

 private:
  void Idle(TObject* Sender, bool& Done) {
    if (FPrevious) FPrevious(Sender, Done);
    if (Application->GetModalLevel() == 0) return;
    TCustomForm* form = ModalForm();
    if (!form) return;
    if (FNext < FSteps.size()) {
      FIdleWithoutStep = 0;
      TStep step = FSteps[FNext++];
      step(form);
      return;
    }
    if (++FIdleWithoutStep > 20) {
      if (!FFailed) ADD_FAILURE() << "a dialog stayed open after the last step";
      FFailed = true;
      // A question on the way out is answered No, so that the dialog discards and closes.
      form->SetModalResult(form->ClassNameIs(u"TZCLMessageDialog") ? mrNo : mrCancel);
    }
  }

  std::vector<TStep> FSteps;
  size_t FNext = 0;
  Integer FIdleWithoutStep = 0;
  bool FFailed = false;
  TIdleEvent FPrevious;
};
