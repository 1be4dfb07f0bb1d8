#pragma once
// The scrobbler provider ("prvScrobbler"): whether a scrobbler plugin is present, whether it
// scrobbles (and a switch), its settings, whether the playing track was scrobbled, whether it is
// liked (and a switch) and two texts about the track. The plugin's service is found by watching
// the core's service registrations; without it every service is inaccessible or empty.

#include <vector>

#include "zse/providers/ZSE.Providers.h"
#include "zeph/core/ZEPH.Core.Scrobbler.h"
#include "zse/providers/ZSE.Providers.Forward.h"

// The base of the provider's own services. Track services listen to the scrobbler only from
// their first read until the next reset.
class TZSEProviderScrobblerService : public TZCLUnknownObject {
  ZCL_CLASS(TZSEProviderScrobblerService, TZCLUnknownObject)
 public:
  explicit TZSEProviderScrobblerService(TZSEProviderScrobbler* AOwner) : FOwner(AOwner) {}
  ~TZSEProviderScrobblerService() override;
  // Stops listening.
  virtual void Reset();
  bool GetListening() const { return FListening; }
  void SetListening(bool Value);

 protected:
  // Announces this service.
  void NotifyChanged();
  TZSEProviderScrobbler* FOwner;

 private:
  bool FListening = false;
};

class TZSEProviderScrobbler : public TZSECustomProvider,
                              public IZEPHMessageHook,
                              public IZEPHScrobblerListenerState,
                              public IZEPHCoreSystemNotification {
  ZCL_CLASS(TZSEProviderScrobbler, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZEPHMessageHook, IZEPHScrobblerListenerState, IZEPHCoreSystemNotification)
 public:
  // Joins the core's service list (to hear of services added and removed) and its messages.
  explicit TZSEProviderScrobbler(TComponent* AOwner);
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEProviderScrobbler>& D);

  bool GetAvailable() const { return FScrobblerService != nullptr; }
  bool GetTrackIsScrobbled() const { return FTrackIsScrobbled; }
  bool GetTrackIsCurrent() const { return FTrackIsCurrent; }
  IZEPHServiceScrobbler* GetScrobblerService() const { return FScrobblerService.get(); }
  // The scrobbler's property list, or null.
  IPtr<IZEPHPropertyList> GetPropertyList() const;

  // Lets go of the held service (its listeners first), takes Value and announces everything.
  void SetService(IZEPHServiceScrobbler* Value);
  // Resets every own service, then announces all.
  void RefreshServices();
  void ActiveChanged(bool Active) override;

  // IZEPHCoreSystemNotification: a scrobbler added while none is held is taken; the held one
  // removed is let go at once.
  void Notify(Integer Code, IInterface* Object) override;
  // IZEPHMessageHook: track start (8195, 8196) and finish (8197), shutdown (8211).
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
  // IZEPHScrobblerListenerState
  void StateChanged() override;
  void TrackScrobbled() override;
  void TrackLikedChanged() override;

 private:
  void ResetServices();
  std::vector<TZSEProviderScrobblerService*> FOwnServices;  // owned by the binding, in its order
  bool FTrackIsCurrent = false;
  IPtr<IZEPHServiceScrobbler> FScrobblerService;
  bool FTrackIsScrobbled = false;
};

// The instance the unit made; null outside the unit's life.
TZSEProviderScrobbler* ProviderScrobbler();

void ProvidersScrobblerInitialization();
void ProvidersScrobblerFinalization();
