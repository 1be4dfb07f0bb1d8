#include "zse/providers/ZSE.Providers.PlaylistManager.h"

#include "zcl/base/ZCL.MUI.h"
#include "zeph/core/ZEPH.Core.h"

namespace {

TZSEProviderQueue* GQueue = nullptr;

TZEPHPlaylistQueue* Queue() {
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  return controller ? controller->GetQueue() : nullptr;
}

class TEnabledService : public TZSEBindingProviderCustomService,
                        public IZSEBindingServiceHint,
                        public IZSEBindingServiceDataBoolean,
                        public IZSEBindingServiceAction {
  ZCL_CLASS(TEnabledService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceDataBoolean,
                 IZSEBindingServiceAction)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  String GetHint() override { return TZSEProviderQueue::Hint(GetBooleanValue()); }
  bool GetBooleanValue() override { return Queue() && Queue()->GetEnabled(); }
  void Execute() override {
    if (TZEPHPlaylistQueue* queue = Queue()) queue->SetEnabled(!queue->GetEnabled());
  }
};

class TSizeService : public TZSEBindingProviderCustomService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TSizeService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  Integer GetIntegerValue() override { return Queue() ? Queue()->Count() : 0; }
};

void StartPlaylistManager() {
  if (GQueue) return;
  GQueue = Create<TZSEProviderQueue>(nullptr);
  GQueue->SetName(u"prvQueue");
}

void StopPlaylistManager() { FreeAndNil(GQueue); }

}  // namespace

TZSEProviderQueue::TZSEProviderQueue(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  GetBinding()->RegisterService(u"Enabled", new TEnabledService(this));
  GetBinding()->RegisterService(u"Size", new TSizeService(this));
}

void TZSEProviderQueue::AfterConstruction() {
  TZSECustomProvider::AfterConstruction();
  if (TZEPHPlaylistController* controller = PlaylistControllerIfExists())
    controller->AddListener(static_cast<IZEPHPlaylistControllerListener*>(this));
}

void TZSEProviderQueue::BeforeDestruction() {
  if (TZEPHPlaylistController* controller = PlaylistControllerIfExists())
    controller->RemoveListener(static_cast<IZEPHPlaylistControllerListener*>(this));
  TZSECustomProvider::BeforeDestruction();
}

void TZSEProviderQueue::ControllerChanged(Byte Kinds) {
  if (Kinds & zpccQueue) GetBinding()->ChangedAll();
}

String TZSEProviderQueue::Hint(bool Enabled) {
  return LangGet(u"ZEPH", u"N20", String()) + u" [" + LangGetMsgPart(17, Enabled ? 1 : 0) + u"]";
}

TZSEProviderQueue* ProviderQueue() { return GQueue; }

void ProvidersPlaylistManagerInitialization() {
  TZEPHCore::Instance()->RegisterStartStopProcs(&StartPlaylistManager, &StopPlaylistManager);
}

void ProvidersPlaylistManagerFinalization() {
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) core->UnregisterStopProc(&StopPlaylistManager);
  StopPlaylistManager();
}
