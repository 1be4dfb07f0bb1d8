/*
 * Builds the tray icon component, publishes its plain properties by name and passes its clicks on
 * to plugins. CreateComponent wires both click events, and the picture and popup menu go through
 * the object accessors because they need converting. The balloon handler is the only state added
 * here: each ShowBalloonHint replaces it and UnbindEvents drops it, which happens before the icon
 * is freed.
 */
#include "zeph/pluginui/ZEPH.Core.UI.Tray.h"

#include <memory>

#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/controls/ZCL.UI.TrayIcon.h"

TZCLTrayIcon* TZEPHUITrayIcon::AsTrayIcon() const { return dynamic_cast<TZCLTrayIcon*>(FObject); }

TComponent* TZEPHUITrayIcon::CreateComponent(TComponent* Owner) {
  // The holder frees the icon if one of the setters below throws; Release gives it up only once it
  // is fully set up.
  TObjectHolder<TZCLTrayIcon> icon(Create<TZCLTrayIcon>(Owner));
  if (Application) icon->SetIcon(Application->GetIcon());
  icon->OnBallonHintClick = TNotifyEvent(this, &TZEPHUITrayIcon::BalloonClick);
  icon->OnClick = TNotifyEvent(static_cast<TZEPHUIComponent*>(this), &TZEPHUIComponent::DoChanged);
  icon->SetIconVisible(true);
  icon->SetEnabled(true);
  return icon.Release();
}

void TZEPHUITrayIcon::ComponentCreated() {
  TZCLTrayIcon* icon = AsTrayIcon();
  MapProperty(ZEPH_UI_TRAY_PROP_ID, u"ID", icon);
  MapProperty(ZEPH_UI_TRAY_PROP_HINT, u"Hint", icon);
  MapProperty(ZEPH_UI_TRAY_PROP_ICON_VISIBLE, u"IconVisible", icon);
}

void TZEPHUITrayIcon::UnbindEvents() {
  FBalloonEventsHandler = nullptr;
  // The cast gives null once BeforeDestruction has detached the object, so a later call only
  // clears the handler.
  if (TZCLTrayIcon* icon = AsTrayIcon()) {
    icon->OnBallonHintClick = nullptr;
    icon->OnClick = nullptr;
  }
}

void TZEPHUITrayIcon::BeforeDestruction() {
  UnbindEvents();
  if (TObject* icon = FObject) {
    // Detached before it is freed, so nothing that runs during the icon's destruction can reach it
    // through this wrapper.
    SetObject(nullptr);
    Free(icon);
  }
  TZEPHUIComponent::BeforeDestruction();
}

void TZEPHUITrayIcon::BalloonClick(TObject*) {
  // The local reference keeps the handler alive if OnChanged shows another balloon and so replaces
  // the field.
  IPtr<IInterface> handler = FBalloonEventsHandler;
  IPtr<IZEPHUIChangeEvents> events;
  if (handler && Supports(handler.get(), events)) events->OnChanged(AsSender());
}

HRESULT TZEPHUITrayIcon::ShowBalloonHint(IZEPHString* Title, IZEPHString* Text, Integer Flags,
                                         IInterface* EventsHandler) {
  return Checked([&] {
    // Stored before the balloon appears, so that a click on it finds its own handler; with null,
    // balloon clicks are dropped.
    FBalloonEventsHandler = IPtr<IInterface>(EventsHandler);
    const TZCLTrayIconBalloonKind kind = (Flags & ZEPH_UI_BALLOON_ERROR)     ? tibError
                                         : (Flags & ZEPH_UI_BALLOON_WARNING) ? tibWarning
                                                                             : tibInfo;
    AsTrayIcon()->BalloonHint(PluginStringToStr(Title), PluginStringToStr(Text), kind);
    return S_OK;
  });
}

IPtr<IInterface> TZEPHUITrayIcon::DoGetValueAsObject(Integer PropertyID) {
  if (PropertyID == ZEPH_UI_TRAY_PROP_ICON) return nullptr;
  if (PropertyID == ZEPH_UI_TRAY_PROP_POPUP_MENU) {
    IPtr<IInterface> adapter;
    TZEPHCoreAdaptersMap::GetAdapter(adapter, AsTrayIcon()->GetPopupMenu(), soReference);
    return adapter;
  }
  return TZEPHUIComponent::DoGetValueAsObject(PropertyID);
}

void TZEPHUITrayIcon::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_TRAY_PROP_ICON) {
    // Loaded aside first, so that an object that is no picture leaves the icon as it was.
    TObjectHolder<TIcon> icon(Create<TIcon>());
    Result = LoadIconFromObject(icon.Get(), Value);
    if (Result >= 0) AsTrayIcon()->SetIcon(icon.Get());
    return;
  }
  if (PropertyID == ZEPH_UI_TRAY_PROP_POPUP_MENU) {
    // The cast relies on the class check made by AdapterGetObjectChecked.
    AsTrayIcon()->SetPopupMenu(static_cast<TPopupMenu*>(AdapterGetObjectChecked(Value, TPopupMenu::StaticClass())));
    return;
  }
  TZEPHUIComponent::DoSetValueAsObject(PropertyID, Value, Result);
}
