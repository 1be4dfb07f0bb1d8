#pragma once
// The notification text service: the one place that holds the short text the player shows in its
// skin for a moment (core message 3 shows or hides it), and tells the skin elements listening to
// it. Texts are dropped until the host reports that it may show them (event 8210).

#include "rtl/RTL.Interfaces.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"
#include "zcl/base/ZCL.Base.Forward.h"

// The service's identity among the core's services; extensions registered with the core under
// this identifier become its listeners.
struct IZSEServiceNotificaion : virtual IInterface {
  RTL_INTERFACE(IZSEServiceNotificaion, IInterface, "{5C0B5E1A-3E6F-4F31-9E55-0D4B7A6C2E01}")
};

struct IZSEServiceNotificaionClient : virtual IInterface {
  RTL_INTERFACE(IZSEServiceNotificaionClient, IInterface, "{5C0B5E1A-3E6F-4F31-9E55-0D4B7A6C2E02}")
  virtual void NotificationTextChanged(const String& Text) = 0;
};

class TZSEServiceNotification : public TInterfacedObject,
                                public IZSEServiceNotificaion,
                                public IZEPHServiceAttrExtendable,
                                public IZEPHMessageHook {
  ZCL_CLASS(TZSEServiceNotification, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEServiceNotificaion, IZEPHServiceAttrExtendable, IZEPHMessageHook)
 public:
  static constexpr Cardinal HideDelay = 2000;

  // Hooks itself into the core's message dispatcher.
  TZSEServiceNotification();
  ~TZSEServiceNotification() override;
  // Takes itself out of the dispatcher (the dispatcher holds a reference until then).
  void Unhook();

  // Nothing until Ready. An auto-hiding text disappears HideDelay ms after the last request.
  void SetText(const String& Text, bool AutoHide);
  // Works whether Ready or not.
  void Hide();
  const String& GetText() const { return FText; }
  bool GetReady() const { return FReady; }

  // IZEPHServiceAttrExtendable
  void RegisterExtension(IInterface* Extension) override;
  void UnregisterExtension(IInterface* Extension) override;
  // IZEPHMessageHook: message 3 (Param2 the text, none hides; Param1 0 hides it after a delay)
  // and event 8210.
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

 private:
  void ChangeText(const String& Text);
  void HideTimerTick(TObject* Sender);

  TZCLListenerList* FListeners;  // owned
  String FText;
  bool FReady = false;
  bool FHooked = false;
  TZCLTimer* FHideTimer;  // owned
};

// The instance the unit registered with the core; null outside the unit's life.
TZSEServiceNotification* ServiceNotification();

void ProvidersNotificationInitialization();
void ProvidersNotificationFinalization();
