/*
 * Connects the player's scrobbler with the bindings of a skin. Notify picks up a scrobbler when
 * the core announces one, SetService attaches or detaches it, and CoreMessage follows the start
 * and end of tracks. The service objects read the scrobbler's properties on demand, and some
 * subscribe to its track information the first time they are read. Each change of scrobbler, track
 * or activity first resets these services and then announces all bindings, so that the next read
 * fetches fresh values and subscribes again.
 */
#include "zse/providers/ZSE.Providers.Scrobbler.h"

#include "rtl/RTL.TypInfo.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.h"

namespace {

constexpr Cardinal kTrackStartedAgain = 8196;  // treated as a track start

// Two interface pointers to one object can differ, so both are first asked for IInterface, which
// by the COM identity rule gives one address per object. If either is null the answer is false.
bool SameObject(IInterface* A, IInterface* B) {
  IPtr<IInterface> a, b;
  return A && B && Supports(A, a) && Supports(B, b) && a.get() == b.get();
}

// Adding and removing both go through this cast, so the scrobbler gets the same pointer each time.
IInterface* AsListener(TZSEProviderScrobblerService* Service) {
  return dynamic_cast<IInterface*>(static_cast<TObject*>(Service));
}

}  // namespace

// ---- TZSEProviderScrobblerService -----------------------------------------------------------------

TZSEProviderScrobblerService::~TZSEProviderScrobblerService() { SetListening(false); }

void TZSEProviderScrobblerService::Reset() { SetListening(false); }

void TZSEProviderScrobblerService::SetListening(bool Value) {
  if (Value == FListening) return;
  // The scrobbler is taken from the owner at this moment, so listening must end while the owner
  // still holds the one it began with.
  IZEPHServiceScrobbler* service = FOwner->GetScrobblerService();
  if (!service) {
    // Without a scrobbler the flag stays false, and the next read tries to subscribe again.
    FListening = false;
    return;
  }
  // Set before the call, so that if the scrobbler reports back at once and a binding reads the
  // value, the nested SetListening(true) returns without subscribing twice.
  FListening = Value;
  if (Value)
    service->AddListener(AsListener(this));
  else
    service->RemoveListener(AsListener(this));
}

void TZSEProviderScrobblerService::NotifyChanged() { FOwner->GetBinding()->Changed(this); }

namespace {

// A Boolean property of the scrobbler's property list, flipped by executing.
bool ReadScrobblerBool(TZSEProviderScrobbler* Owner, Integer Property) {
  IPtr<IZEPHPropertyList> list = Owner->GetPropertyList();
  // Without a scrobbler or its property list the value reads as false.
  return list && PropertyListReadBool(list.get(), Property, false);
}

bool ToggleScrobblerBool(TZSEProviderScrobbler* Owner, Integer Property) {
  IPtr<IZEPHPropertyList> list = Owner->GetPropertyList();
  if (!list) return false;
  // Writes the opposite of the current value and tells no binding. The news comes back from the
  // scrobbler through StateChanged or TrackLikedChanged.
  PropertyListWriteBool(list.get(), Property, !PropertyListReadBool(list.get(), Property, false));
  return true;
}

// Needs no subscription of its own: the provider listens for state changes and announces
// "Scrobbling" in StateChanged.
class TZSEProviderScrobblerStateService : public TZSEProviderScrobblerService,
                                          public IZSEBindingServiceDataBoolean,
                                          public IZSEBindingServiceAccessibility,
                                          public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderScrobblerStateService, TZSEProviderScrobblerService)
  RTL_INTERFACES(TZSEProviderScrobblerService, IZSEBindingServiceDataBoolean, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  using TZSEProviderScrobblerService::TZSEProviderScrobblerService;
  bool GetBooleanValue() override { return ReadScrobblerBool(FOwner, ZEPH_SCROBBLER_PROP_SCROBBLING); }
  bool GetAccessible() override { return FOwner->GetAvailable(); }
  void Execute() override { ToggleScrobblerBool(FOwner, ZEPH_SCROBBLER_PROP_SCROBBLING); }
};

class TZSEProviderScrobblerSettingsService : public TZSEProviderScrobblerService,
                                             public IZSEBindingServiceAccessibility,
                                             public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderScrobblerSettingsService, TZSEProviderScrobblerService)
  RTL_INTERFACES(TZSEProviderScrobblerService, IZSEBindingServiceAccessibility, IZSEBindingServiceAction)
 public:
  using TZSEProviderScrobblerService::TZSEProviderScrobblerService;
  bool GetAccessible() override { return FOwner->GetAvailable(); }
  void Execute() override {
    IPtr<IZEPHPluginSettingsDialog> dialog;
    // Opens nothing when the scrobbler offers no settings dialog.
    if (Supports(FOwner->GetScrobblerService(), dialog)) dialog->ShowSettings(TZCLApplication::GetHandle());
  }
};

class TZSEProviderScrobblerTrackIsLikedService : public TZSEProviderScrobblerService,
                                                 public IZEPHScrobblerListenerTrackInfo,
                                                 public IZSEBindingServiceDataBoolean,
                                                 public IZSEBindingServiceAccessibility,
                                                 public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderScrobblerTrackIsLikedService, TZSEProviderScrobblerService)
  RTL_INTERFACES(TZSEProviderScrobblerService, IZEPHScrobblerListenerTrackInfo, IZSEBindingServiceDataBoolean,
                 IZSEBindingServiceAccessibility, IZSEBindingServiceAction)
 public:
  using TZSEProviderScrobblerService::TZSEProviderScrobblerService;
  bool GetBooleanValue() override {
    // Reading the value is what subscribes. After a reset the service stays silent until a binding
    // reads it again.
    SetListening(true);
    return ReadScrobblerBool(FOwner, ZEPH_SCROBBLER_PROP_TRACK_LIKED);
  }
  // Between the end of one track and the start of the next there is nothing to like, so the action
  // is not accessible even with a scrobbler present.
  bool GetAccessible() override { return FOwner->GetAvailable() && FOwner->GetTrackIsCurrent(); }
  void Execute() override { ToggleScrobblerBool(FOwner, ZEPH_SCROBBLER_PROP_TRACK_LIKED); }
  void TrackInfoChanged(IZEPHPropertyList2*) override { NotifyChanged(); }
};

// Keeps the last text the scrobbler delivered, because the wiki data arrives through
// TrackInfoChanged and is not read from the property list on demand. Derived classes only choose
// which property is taken.
class TZSEProviderScrobblerWikiBasedService : public TZSEProviderScrobblerService,
                                              public IZEPHScrobblerListenerTrackInfo,
                                              public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEProviderScrobblerWikiBasedService, TZSEProviderScrobblerService)
  RTL_INTERFACES(TZSEProviderScrobblerService, IZEPHScrobblerListenerTrackInfo, IZSEBindingServiceDataText)
 public:
  using TZSEProviderScrobblerService::TZSEProviderScrobblerService;
  virtual Integer GetPropertyId() const = 0;
  void Reset() override {
    // Drops the text of the previous track. No binding is told here, as RefreshServices announces
    // all of them after the reset.
    FText.clear();
    inherited::Reset();
  }
  String GetTextValue() override {
    // Subscribes before FText is returned, so a text delivered during the subscription is already
    // in the answer.
    SetListening(true);
    return FText;
  }
  void TrackInfoChanged(IZEPHPropertyList2* Info) override {
    String text;
    Variant value;
    // Missing information, a failed read, a null value and a value that cannot be turned into a
    // string all end as an empty text.
    if (Info && Info->GetValueAsVariant(GetPropertyId(), value) == S_OK) {
      try {
        text = value.IsNull() ? String() : value.AsString();
      } catch (const Exception&) {
        text.clear();
      }
    }
    // The same text again is not announced. A new one is stored before NotifyChanged, because
    // bindings read it back through GetTextValue.
    if (text == FText) return;
    FText = text;
    NotifyChanged();
  }

 private:
  String FText;
};

class TZSEProviderScrobblerTrackWikiService : public TZSEProviderScrobblerWikiBasedService {
  ZCL_CLASS(TZSEProviderScrobblerTrackWikiService, TZSEProviderScrobblerWikiBasedService)
 public:
  using TZSEProviderScrobblerWikiBasedService::TZSEProviderScrobblerWikiBasedService;
  Integer GetPropertyId() const override { return ZEPH_SCROBBLER_INFO_WIKI; }
};

// Differs from the track wiki service only in the property it asks for.
class TZSEProviderScrobblerTrackWikiTagsService : public TZSEProviderScrobblerTrackWikiService {
  ZCL_CLASS(TZSEProviderScrobblerTrackWikiTagsService, TZSEProviderScrobblerTrackWikiService)
 public:
  using TZSEProviderScrobblerTrackWikiService::TZSEProviderScrobblerTrackWikiService;
  Integer GetPropertyId() const override { return ZEPH_SCROBBLER_INFO_WIKI_TAGS; }
};

}  // namespace

// ---- TZSEProviderScrobbler ------------------------------------------------------------------------

TZSEProviderScrobbler::TZSEProviderScrobbler(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  TZEPHCore::Instance()->RegisterService(static_cast<IZEPHCoreSystemNotification*>(this));
  ProviderHookCore(this);
  // Services added through this helper also go into FOwnServices, so that ResetServices reaches
  // them. The two based on Boolean properties are registered directly, since they read the
  // provider and have nothing to reset.
  auto own = [this](const String& Name, TZSEProviderScrobblerService* Service) {
    FOwnServices.push_back(Service);
    GetBinding()->RegisterService(Name, Service);
  };
  GetBinding()->RegisterService(u"Available", new TZSEBindingProviderBooleanPropertyBasedService(this, u"Available"));
  own(u"Scrobbling", new TZSEProviderScrobblerStateService(this));
  own(u"Settings", new TZSEProviderScrobblerSettingsService(this));
  own(u"TrackIsLiked", new TZSEProviderScrobblerTrackIsLikedService(this));
  GetBinding()->RegisterService(u"TrackIsScrobbled",
                                new TZSEBindingProviderBooleanPropertyBasedService(this, u"TrackIsScrobbled"));
  own(u"TrackWiki", new TZSEProviderScrobblerTrackWikiService(this));
  own(u"TrackWikiTags", new TZSEProviderScrobblerTrackWikiTagsService(this));
}

void TZSEProviderScrobbler::BeforeDestruction() {
  // Both core connections are cut first, so that Notify cannot attach a new scrobbler during the
  // teardown. SetService(nullptr) then removes all listeners while the services and the binding
  // still exist.
  ProviderUnhookCore(this);
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterService(static_cast<IZEPHCoreSystemNotification*>(this));
  SetService(nullptr);
  inherited::BeforeDestruction();
}

void TZSEProviderScrobbler::DeclareProperties(TClassDeclaration<TZSEProviderScrobbler>& D) {
  D.Property(u"Available", &TZSEProviderScrobbler::GetAvailable);
  D.Property(u"TrackIsScrobbled", &TZSEProviderScrobbler::GetTrackIsScrobbled);
}

// Gives an empty pointer when there is no scrobbler or it has no property list, so callers must
// test the result.
IPtr<IZEPHPropertyList> TZSEProviderScrobbler::GetPropertyList() const {
  IPtr<IZEPHPropertyList> list;
  if (FScrobblerService) Supports(FScrobblerService, list);
  return list;
}

void TZSEProviderScrobbler::SetService(IZEPHServiceScrobbler* Value) {
  if (Value == FScrobblerService.get()) return;
  if (FScrobblerService) {
    // The services stop listening before the old scrobbler goes: nothing it holds calls in again.
    ResetServices();
    // The provider's own subscription is separate from those of its services. It brings the state,
    // liked and scrobbled reports.
    FScrobblerService->RemoveListener(static_cast<IZEPHScrobblerListenerState*>(this));
    FScrobblerService = nullptr;
  }
  // A reference is held from here on, so the caller may let go of its own after the call.
  FScrobblerService = IPtr<IZEPHServiceScrobbler>(Value);
  if (FScrobblerService) FScrobblerService->AddListener(static_cast<IZEPHScrobblerListenerState*>(this));
  RefreshServices();
}

void TZSEProviderScrobbler::ResetServices() {
  for (TZSEProviderScrobblerService* service : FOwnServices) service->Reset();
}

void TZSEProviderScrobbler::RefreshServices() {
  // The reset must come before the announcement. Bindings that read their values in answer to
  // ChangedAll subscribe again, and a later reset would undo that.
  ResetServices();
  GetBinding()->ChangedAll();
}

void TZSEProviderScrobbler::ActiveChanged(bool Active) {
  inherited::ActiveChanged(Active);
  // Done on both activation and deactivation, so subscriptions made before the change do not carry
  // over.
  RefreshServices();
}

void TZSEProviderScrobbler::Notify(Integer Code, IInterface* Object) {
  if (Code == CORE_NOTIFY_SERVICE_REGISTERED) {
    IPtr<IZEPHServiceScrobbler> scrobbler;
    // The first scrobbler wins: others that register while one is in use are ignored.
    if (!FScrobblerService && Supports(Object, scrobbler)) SetService(scrobbler.get());
  } else if (Code == CORE_NOTIFY_SERVICE_UNREGISTERED) {
    // Other services unregister through the same code, so the object is compared before the
    // scrobbler is dropped.
    if (FScrobblerService && SameObject(Object, FScrobblerService.get())) SetService(nullptr);
  }
}

void TZSEProviderScrobbler::CoreMessage(Cardinal Message, Integer, void*, HRESULT&) {
  switch (Message) {
    case ZEPH_EVENT_TRACK_STARTED:
    case kTrackStartedAgain:
      // Both flags are set before RefreshServices, because bindings may read them while it
      // announces the change.
      FTrackIsScrobbled = false;
      FTrackIsCurrent = true;
      RefreshServices();
      break;
    case ZEPH_EVENT_TRACK_FINISHED:
      FTrackIsScrobbled = false;
      FTrackIsCurrent = false;
      RefreshServices();
      break;
    case ZEPH_EVENT_RESET:
      // Lets go of the scrobbler and its listeners. Another one is attached only when Notify
      // reports a registration.
      SetService(nullptr);
      break;
    default:
      break;
  }
}

void TZSEProviderScrobbler::StateChanged() { GetBinding()->Changed(u"Scrobbling"); }

void TZSEProviderScrobbler::TrackScrobbled() {
  // Announced once per track: repeated reports are dropped until the start or end of a track
  // clears the flag.
  if (FTrackIsScrobbled) return;
  FTrackIsScrobbled = true;
  GetBinding()->Changed(u"TrackIsScrobbled");
}

void TZSEProviderScrobbler::TrackLikedChanged() { GetBinding()->Changed(u"TrackIsLiked"); }

namespace {
TZSEProviderScrobbler* GScrobbler = nullptr;
}

// Null before ProvidersScrobblerInitialization and after ProvidersScrobblerFinalization.
TZSEProviderScrobbler* ProviderScrobbler() { return GScrobbler; }

void ProvidersScrobblerInitialization() {
  RegisterPropertiesLazily<TZSEProviderScrobbler>();
  // Created without an owner, so the finalization has to free it.
  GScrobbler = Create<TZSEProviderScrobbler>(nullptr);
  GScrobbler->SetName(u"prvScrobbler");
}

void ProvidersScrobblerFinalization() { FreeAndNil(GScrobbler); }
