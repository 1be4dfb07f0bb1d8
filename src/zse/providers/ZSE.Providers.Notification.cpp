/*
 * Keeps one notification text and tells the registered clients when it changes. Core messages
 * drive it: the show command sets or hides the text, and the ready event must come first for a
 * text to be accepted. A timer hides the text again unless the sender wants it to stay.
 */
#include "zse/providers/ZSE.Providers.Notification.h"

#include "zse/providers/ZSE.Providers.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"

TZSEServiceNotification::TZSEServiceNotification()
    : FListeners(new TZCLListenerList()),
      FHideTimer(Create<TZCLTimer>(TNotifyEvent(this, &TZSEServiceNotification::HideTimerTick), HideDelay, false)) {
  ProviderHookCore(this);
  FHooked = true;
}

TZSEServiceNotification::~TZSEServiceNotification() {
  Free(FHideTimer);
  delete FListeners;
}

void TZSEServiceNotification::Unhook() {
  if (!FHooked) return;
  FHooked = false;
  ProviderUnhookCore(this);
}

void TZSEServiceNotification::SetText(const String& Text, bool AutoHide) {
  // A text that comes too early is dropped, not kept for later.
  if (!FReady) return;
  // Stopping and starting again gives each text the full delay, even when it equals the one shown.
  FHideTimer->SetEnabled(false);
  ChangeText(Text);
  FHideTimer->SetEnabled(AutoHide);
}

void TZSEServiceNotification::Hide() {
  FHideTimer->SetEnabled(false);
  ChangeText(String());
}

void TZSEServiceNotification::ChangeText(const String& Text) {
  if (FText == Text) return;
  FText = Text;
  FListeners->Enum<IZSEServiceNotificaionClient>(
      [&](const IPtr<IZSEServiceNotificaionClient>& Client) { Client->NotificationTextChanged(Text); });
}

void TZSEServiceNotification::HideTimerTick(TObject*) { Hide(); }

void TZSEServiceNotification::RegisterExtension(IInterface* Extension) { FListeners->Add(IPtr<IInterface>(Extension)); }

void TZSEServiceNotification::UnregisterExtension(IInterface* Extension) {
  FListeners->Remove(IPtr<IInterface>(Extension));
}

void TZSEServiceNotification::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  if (Message == ZEPH_CMD_SHOW_NOTIFICATION) {
    Result = S_OK;
    try {
      const auto* text = static_cast<const Char*>(Param2);
      // Param1 of 0 hides the text after the delay, any other value keeps it; a null or empty text
      // hides at once.
      if (text != nullptr && *text != 0)
        SetText(String(text), Param1 == 0);
      else
        Hide();
    } catch (...) {
      Result = E_UNEXPECTED;
    }
  } else if (Message == ZEPH_EVENT_NOTIFICATIONS_READY) {
    FReady = true;
  }
}

namespace {
TZSEServiceNotification* GNotification = nullptr;
}

TZSEServiceNotification* ServiceNotification() { return GNotification; }

void ProvidersNotificationInitialization() {
  GNotification = Create<TZSEServiceNotification>();
  // This reference keeps the object alive until the finalization releases it.
  GNotification->_AddRef();
  TZEPHCore::Instance()->RegisterService(static_cast<IZSEServiceNotificaion*>(GNotification));
}

void ProvidersNotificationFinalization() {
  if (!GNotification) return;
  // Messages and the service registration end before the reference is given up.
  GNotification->Unhook();
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterService(static_cast<IZSEServiceNotificaion*>(GNotification));
  GNotification->_Release();
  GNotification = nullptr;
}
