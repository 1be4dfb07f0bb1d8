/*
 * Keeps one provider loaded with the focused entry of the active playlist. Controller and storage
 * notifications, as well as activation, all lead to Update, which looks up the entry and passes it
 * to SetItem, where unneeded loads are dropped. The core's start and stop procedures create and
 * free the single instance.
 */
#include "zse/providers/ZSE.Providers.PlaylistFileInfo.h"

#include "zcl/base/ZCL.ObjectLinks.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

TZSEProviderPlaylistFileInfo* GPlaylistFileInfo = nullptr;

void StartPlaylistFileInfo() {
  // A repeated start keeps the existing instance, so pointers already handed out stay valid.
  if (GPlaylistFileInfo) return;
  GPlaylistFileInfo = Create<TZSEProviderPlaylistFileInfo>(nullptr);
  GPlaylistFileInfo->SetName(u"prvPlaylistFileInfo");
}

void StopPlaylistFileInfo() { FreeAndNil(GPlaylistFileInfo); }

constexpr Byte ActivePlaylistChanged = 1;
// This flag is bit 8 and does not fit in a Byte, so it can only be tested against the Word flags
// of StorageChanged.
constexpr Word FocusChanged = 256;

}  // namespace

TZSEProviderPlaylistFileInfo::TZSEProviderPlaylistFileInfo(TComponent* AOwner) : TZSEProviderFileInfo(AOwner) {}

TZSEProviderPlaylistFileInfo::~TZSEProviderPlaylistFileInfo() = default;

void TZSEProviderPlaylistFileInfo::AfterConstruction() {
  TZSEProviderFileInfo::AfterConstruction();
  // The provider starts with the core, before anything else asks for the controller.
  PlaylistController()->AddListener(static_cast<IZEPHPlaylistControllerListener*>(this));
  Update();
}

void TZSEProviderPlaylistFileInfo::BeforeDestruction() {
  if (TZEPHPlaylistController* controller = PlaylistControllerIfExists())
    controller->RemoveListener(static_cast<IZEPHPlaylistControllerListener*>(this));
  // The link refers to this object's own field, so it has to be dropped before the object goes
  // away.
  TZCLObjectLinks::UnregisterWeakReference(FCurrentItem);
  TZSEProviderFileInfo::BeforeDestruction();
}

void TZSEProviderPlaylistFileInfo::ActiveChanged(bool Active) {
  TZSEProviderFileInfo::ActiveChanged(Active);
  // Focus changes were skipped while no binding used the provider, so the entry is looked up again
  // on activation.
  if (Active) Update();
}

void TZSEProviderPlaylistFileInfo::Update() {
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  TZEPHPlaylistStorage* playlist = controller ? controller->GetActiveStorage() : nullptr;
  SetItem(playlist ? dynamic_cast<TZEPHPlaylistItem*>(playlist->GetFocusedObject()) : nullptr);
}

void TZSEProviderPlaylistFileInfo::SetItem(TZEPHPlaylistItem* Item) {
  // Without clients FCurrentItem is left as it was. If the focus moves from entry A to B
  // meanwhile, the field still holds A, so the Update on activation sees a difference and loads B.
  if (Item == FCurrentItem || !GetBinding()->HasClients()) return;
  TZCLObjectLinks::UnregisterWeakReference(FCurrentItem);
  if (Item) TZCLObjectLinks::RegisterWeakReference(Item, FCurrentItem);
  LoadFileInfo(Item);
}

void TZSEProviderPlaylistFileInfo::ControllerChanged(Byte Kinds) {
  if (Kinds & ActivePlaylistChanged) Update();
}

void TZSEProviderPlaylistFileInfo::StorageChanged(TZEPHPlaylistStorage* Storage, Word Flags, void*) {
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  // Focus moves in playlists other than the active one do not affect the shown entry.
  if ((Flags & FocusChanged) && controller && Storage == controller->GetActiveStorage()) Update();
}

TZSEProviderPlaylistFileInfo* ProviderPlaylistFileInfo() { return GPlaylistFileInfo; }

void ProvidersPlaylistFileInfoInitialization() {
  TZEPHCore::Instance()->RegisterStartStopProcs(&StartPlaylistFileInfo, &StopPlaylistFileInfo);
}

void ProvidersPlaylistFileInfoFinalization() {
  // The stop procedure is withdrawn first so the core does not call it later. The direct call
  // below does nothing harmful if the core has already stopped, because FreeAndNil left the
  // pointer null.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) core->UnregisterStopProc(&StopPlaylistFileInfo);
  StopPlaylistFileInfo();
}
