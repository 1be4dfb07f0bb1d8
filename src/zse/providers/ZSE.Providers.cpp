/*
 * Connects skin data providers to their binding clients, to the core's messages and to the core's
 * start and stop. A provider creates a binding that calls back into it when its clients change;
 * the player value helpers read a received message's data or, without data, the player's property.
 * The procedures registered in ProvidersInitialization make the one shared localization provider,
 * pass skin loads on to the core as events and set the skin folders. ProvidersFinalization takes
 * the stop procedures out and runs them itself.
 */
#include "zse/providers/ZSE.Providers.h"

#include <algorithm>
#include <cmath>

#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"

// ---- TZSECustomProviderBinding --------------------------------------------------------------------

TZSECustomProviderBinding::TZSECustomProviderBinding(TZSECustomProvider* AOwner) : TZSEBindingProvider(AOwner) {}

void TZSECustomProviderBinding::ClientsChanged() {
  auto* owner = static_cast<TZSECustomProvider*>(GetOwner());
  owner->ClientsDropped();
  // Clients that let go while the provider is being destroyed concern nobody.
  if (owner->GetComponentState().Contains(csDestroying)) return;
  owner->ActiveChanged(HasClients());
}

// ---- TZSECustomProvider ---------------------------------------------------------------------------

TZSECustomProvider::TZSECustomProvider(TComponent* AOwner) : TZCLComponent(AOwner) {
  SetDelegateProvider(new TZSECustomProviderBinding(this));
}

TZSECustomProvider::~TZSECustomProvider() { Free(GetProvider()); }

// ---- player values --------------------------------------------------------------------------------

bool ProviderSameValue(Double A, Double B, Double Epsilon) {
  // With Epsilon 0.01, 100 and 100.5 are equal, as the tolerance is 100 * 0.01 = 1. Near zero the
  // product would shrink to nothing, so Epsilon is the floor: 0 and 0.005 are still equal.
  const Double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * Epsilon, Epsilon);
  return std::fabs(A - B) <= tolerance;
}

void ProviderHookCore(IZEPHMessageHook* Hook) { TZEPHCore::Instance()->GetDispatcher()->Hook(Hook); }

void ProviderUnhookCore(IZEPHMessageHook* Hook) {
  // Hooking needs a running core, but unhooking may come after the core or its dispatcher is gone
  // and then does nothing.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    if (core->GetDispatcher()) core->GetDispatcher()->Unhook(Hook);
}

Integer GetPlayerIntValue(const void* Data, Cardinal Message, Integer Default) {
  if (Data == nullptr) return CorePropertyGetInt(Message, Default);
  // The outcome is dropped here, so a caller cannot tell a failed read from a value that equals
  // Default.
  HRESULT result = S_OK;
  return ReadIntParam(Data, result, Default);
}

Single GetPlayerFloatValue(const void* Data, Cardinal Message, Single Default) {
  if (Data == nullptr) return CorePropertyGetFloat(Message, Default);
  HRESULT result = S_OK;
  return ReadFloatParam(Data, result, Default);
}

// The return value is what the caller should hold afterwards in both directions: a query gives
// Current back unchanged, so the caller can assign the result without testing Param1.
Integer HandlePlayerPropertyMessage(Integer Param1, void* Data, HRESULT& Result, Integer Current) {
  if (Param1 == 0) {
    Result = WriteIntParam(Data, Current);
    return Current;
  }
  return ReadIntParam(Data, Result, Current);
}

// ---- TZSEProviderLocalization ---------------------------------------------------------------------

TZSEProviderLocalization::TZSEProviderLocalization(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  GetBinding()->RegisterService(u"Name", this);
  LangAddListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
}

void TZSEProviderLocalization::BeforeDestruction() {
  // The listener goes while the object is still whole; in a destructor, LanguageChanged could
  // reach a partly destroyed provider.
  LangRemoveListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  inherited::BeforeDestruction();
}

String TZSEProviderLocalization::GetTextValue() {
  // Worked out from the language file at each call, so LanguageChanged has nothing to refresh and
  // just announces "Name". A file called "English.lng" gives "english".
  return LowerCase(zcExtractFileNameWithoutExt(LangFile()->GetFileName()));
}

void TZSEProviderLocalization::LanguageChanged() { GetBinding()->Changed(u"Name"); }

namespace {
TZSEProviderLocalization* GLocalization = nullptr;

void StartLocalization() {
  // A second start keeps the existing instance, so pointers from ProviderLocalization stay valid.
  if (GLocalization) return;
  GLocalization = Create<TZSEProviderLocalization>(nullptr);
  GLocalization->SetName(u"prvLocalization");
}

void StopLocalization() { FreeAndNil(GLocalization); }

// While the core runs, every skin the engine loads is announced to the core's receivers (tab
// controls select their page again).
void StartSkinLoadedNotice() {
  SkinManager()->OnSkinLoaded = [] { CoreSendMessage(ZEPH_EVENT_SKIN_LOADED, 0, nullptr); };
}

void StopSkinLoadedNotice() { SkinManager()->OnSkinLoaded = nullptr; }

// The skins and their settings live where the configuration keeps them: with the profile in the
// user's folder, the user's skins go there too. The folders stay after the core stops, as skins
// still save their settings while the program closes.
void StartSkinFolders() {
  SetSkinFolders(CoreConfigGetPath(ZEPH_PATH_SKINS), CoreConfigGetPath(ZEPH_PATH_PROGRAM_SKINS));
}
}  // namespace

TZSEProviderLocalization* ProviderLocalization() { return GLocalization; }

void ProvidersInitialization() {
  TZEPHCore::Instance()->RegisterStartStopProcs(&StartSkinFolders, nullptr);
  TZEPHCore::Instance()->RegisterStartStopProcs(&StartLocalization, &StopLocalization);
  TZEPHCore::Instance()->RegisterStartStopProcs(&StartSkinLoadedNotice, &StopSkinLoadedNotice);
}

void ProvidersFinalization() {
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) {
    // The stop procedures are unregistered first and then called directly, which also covers a
    // core that no longer exists. Running them after the core already did is harmless: one assigns
    // nullptr again, the other finds GLocalization null.
    core->UnregisterStopProc(&StopSkinLoadedNotice);
    core->UnregisterStopProc(&StopLocalization);
  }
  StopSkinLoadedNotice();
  StopLocalization();
}
