#pragma once
// The base of skin data providers: a component whose binding answers for it and tells it when the
// first client comes and the last one goes (so that periodic work runs only while something is
// bound); the routines through which providers read and answer player values over the core
// messages; and the localization provider, which names the current language.

#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.MUI.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/providers/ZSE.Providers.Forward.h"

// The binding of a custom provider: after every change of its client list it calls the owner's
// ActiveChanged with whether clients remain (so repeated calls with one value happen).
class TZSECustomProviderBinding : public TZSEBindingProvider {
  ZCL_CLASS(TZSECustomProviderBinding, TZSEBindingProvider)
 public:
  explicit TZSECustomProviderBinding(TZSECustomProvider* AOwner);

 protected:
  void ClientsChanged() override;
};

class TZSECustomProvider : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TZSECustomProvider, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TZSECustomProvider(TComponent* AOwner);
  ~TZSECustomProvider() override;

  TZSEBindingProvider* GetBinding() const { return GetProvider(); }
  // Whether any binding client is attached; called after every change of the client list.
  virtual void ActiveChanged(bool) {}
  // After every change of the client list, also while the provider is being destroyed: what it
  // holds of its clients must not outlive them.
  virtual void ClientsDropped() {}
};

// Equal within Epsilon times the smaller magnitude of the two (at least Epsilon itself).
bool ProviderSameValue(Double A, Double B, Double Epsilon);

// Hooks Hook into the core's message dispatcher (and takes it out again).
void ProviderHookCore(IZEPHMessageHook* Hook);
void ProviderUnhookCore(IZEPHMessageHook* Hook);

// The integer Data points to (a received message's value) or, without Data, the player's property
// Message; Default when the read fails.
Integer GetPlayerIntValue(const void* Data, Cardinal Message, Integer Default);
Single GetPlayerFloatValue(const void* Data, Cardinal Message, Single Default);
// Answers a property message for a value the caller owns: Param1 0 writes Current to Data and
// returns it; otherwise returns the value read from Data (Current when that fails). Result gets
// the outcome of the access.
Integer HandlePlayerPropertyMessage(Integer Param1, void* Data, HRESULT& Result, Integer Current);

// "Name": the current language file's name without folder and extension, in lower case.
class TZSEProviderLocalization : public TZSECustomProvider,
                                 public IZSEBindingServiceDataText,
                                 public IZCLLocalizationListener {
  ZCL_CLASS(TZSEProviderLocalization, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZSEBindingServiceDataText, IZCLLocalizationListener)
 public:
  explicit TZSEProviderLocalization(TComponent* AOwner);
  void BeforeDestruction() override;

  String GetTextValue() override;
  void LanguageChanged() override;
};

// The instance the core's start procedure made ("prvLocalization"); null outside that span.
TZSEProviderLocalization* ProviderLocalization();

// Unit hooks.
void ProvidersInitialization();
void ProvidersFinalization();
