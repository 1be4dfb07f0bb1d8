/*
 * Shows the countdown window for a power action and carries the action out when the time is up or
 * OK is pressed. Execute builds the form, stores the request and starts the timer; from then on
 * tmTimerTimer drives the display and finally takes the same path as the OK button. Cancelling, by
 * button, Escape or closing the window, goes through acCancel. A running timer is the shared sign
 * that no decision has been made yet, so both decisions stop it before they close the form.
 */
#include "zeph/core/ZEPH.Core.ShutdownDialog.h"

#include <memory>

#include "os/OS.Text.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Services.h"

// ---- form ----------------------------------------------------------------------------------------

namespace {
template <class T>
T* Place(TZEPHShutdownDialogForm* Form, StringView Name, Integer Left, Integer Top, Integer Width, Integer Height) {
  // The form is both owner and parent: as owner it frees the control, as parent it displays it.
  T* control = Create<T>(static_cast<TComponent*>(Form));
  control->SetName(String(Name));
  control->SetParent(Form);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}
// The power glyph; a program built without its resources shows the dialog without it.
void LoadLogo(TPicture* Picture) {
  TObjectHolder<TPngImage> glyph(Create<TPngImage>());
  try {
    TResourceStream stream(u"ZEPHSHUTDOWN32", u"ICON");
    glyph->LoadFromStream(stream);
  } catch (const Exception&) {
    return;
  }
  Picture->SetGraphic(glyph.Get());
}
}  // namespace

TZEPHShutdownDialogForm::TZEPHShutdownDialogForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  // LocalizeForm uses this name as the section of the language file, so changing it would lose the
  // translated texts.
  SetName(u"ZEPHShutdownDialogForm");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(370);
  SetClientHeight(103);
  SetDoubleBuffered(true);
  OnClose = {this, &TZEPHShutdownDialogForm::FormClose};

  lbText = Place<TZCLLabel>(this, u"lbText", 46, 8, 316, 49);
  lbText->SetAutoSize(false);
  lbText->SetAlignmentVert(taAlignTop);
  lbText->GetStyle()->SetWordWrap(true);
  imLogo = Place<TZCLImageBox>(this, u"imLogo", 8, 8, 32, 32);
  imLogo->SetPictureClass(TZCLImagePictureGraphic::StaticClass());
  LoadLogo(static_cast<TZCLImagePictureGraphic*>(imLogo->GetPicture())->GetPicture());

  Actions = Create<TActionList>(this);
  Actions->SetName(u"Actions");
  acCancel = Create<TAction>(this);
  acCancel->SetName(u"acCancel");
  acCancel->SetActionList(Actions);
  acCancel->SetCaption(u"Cancel");
  // The shortcut and the Cancel button share one action, so both run acCancelExecute.
  acCancel->SetShortCut(VK_ESCAPE);
  acCancel->SetOnExecute({this, &TZEPHShutdownDialogForm::acCancelExecute});

  btnOk = Place<TZCLButton>(this, u"btnOk", 88, 70, 98, 25);
  btnOk->SetAnchors(TAnchors{akLeft, akBottom});
  btnOk->SetTabOrder(0);
  btnOk->OnClick = {this, &TZEPHShutdownDialogForm::btnOkClick};
  btnCancel = Place<TZCLButton>(this, u"btnCancel", 192, 70, 98, 25);
  btnCancel->SetAnchors(TAnchors{akLeft, akBottom});
  btnCancel->SetTabOrder(1);
  btnCancel->SetAction(acCancel);
  // Cancel is the default, the cancel button and the focused control at once, so a stray Enter or
  // Escape stops the power action instead of confirming it.
  btnCancel->SetDefault(true);
  btnCancel->SetCancel(true);
  SetActiveControl(btnCancel);

  tmTimer = Create<TZCLTimer>(static_cast<TComponent*>(this));
  tmTimer->SetName(u"tmTimer");
  // Stays off until Execute has stored the action; a tick before that would act on an unset
  // FPowerAction.
  tmTimer->SetEnabled(false);
  tmTimer->SetOnTimer({this, &TZEPHShutdownDialogForm::tmTimerTimer});
}

void TZEPHShutdownDialogForm::LocalizeForm() {
  TZCLLocalizableForm::LocalizeForm();
  // The caption already set serves as the fallback when the language file has no text for it.
  acCancel->SetCaption(LangGet(GetName(), u"btnCancel", acCancel->GetCaption()));
  btnCancel->SetCaption(acCancel->GetCaption());
  if (Application && Application->GetMainForm() && Application->GetMainForm() != this)
    SetCaption(Application->GetMainForm()->GetCaption());
}

TGraphic* TZEPHShutdownDialogForm::GetLogo() const {
  return static_cast<TZCLImagePictureGraphic*>(imLogo->GetPicture())->GetPicture()->GetGraphic();
}

TZEPHShutdownDialogForm* TZEPHShutdownDialogForm::Execute(TZEPHPowerAction Action, bool CloseApplication) {
  auto* form = TCustomForm::CreateNew<TZEPHShutdownDialogForm>(Application);
  form->SetFormStyle(fsStayOnTop);
  // The request has to be stored before the timer starts, because the last tick reads both fields.
  form->FPowerAction = Action;
  form->FCloseApplication = CloseApplication;
  form->ShowCountdown(10);
  form->tmTimer->SetTag(10);
  form->tmTimer->SetEnabled(true);
  form->Show();
  return form;
}

void TZEPHShutdownDialogForm::ShowCountdown(Integer Seconds) {
  lbText->SetCaption(Format(LangGetPlayerMsg(139, u"%s seconds left."), {IntToStr(Seconds)}));
  btnOk->SetCaption(u"OK (" + IntToStr(Seconds) + u")");
}

// Also called by the last timer tick. The timer stops before Close, since FormClose takes a
// running timer for a cancel. The fields are read after Close, which relies on caFree releasing
// the form later and not inside Close.
void TZEPHShutdownDialogForm::btnOkClick(TObject*) {
  tmTimer->SetEnabled(false);
  Close();
  if (FCloseApplication) CoreCloseApplication();
  CorePowerAction(FPowerAction);
}

void TZEPHShutdownDialogForm::acCancelExecute(TObject*) {
  tmTimer->SetEnabled(false);
  Close();
}

// With the timer still running, the window was closed by neither button. acCancelExecute stops the
// timer before it calls Close again, so a nested pass through here does not cancel a second time.
void TZEPHShutdownDialogForm::FormClose(TObject*, TCloseAction& Action) {
  // Closed by the user while counting down: that cancels.
  if (tmTimer->GetEnabled()) acCancel->Execute();
  Action = caFree;
}

// The tag holds the number the next tick shows. A tick at 3 shows 3 and stores 2; the tick that
// finds 0 acts as if OK had been pressed.
void TZEPHShutdownDialogForm::tmTimerTimer(TObject*) {
  const Integer seconds = static_cast<Integer>(tmTimer->GetTag());
  if (seconds != 0)
    ShowCountdown(seconds);
  else
    btnOkClick(this);
  tmTimer->SetTag(seconds - 1);
}
