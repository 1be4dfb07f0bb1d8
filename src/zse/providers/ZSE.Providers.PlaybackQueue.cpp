/*
 * Publishes the next track and the playback position in the queue as two text services,
 * "NextTrackInfo" and "Status". SetNextTrack and SetStatus store new state and announce the
 * matching service if the provider is enabled. While it is disabled they still store, and
 * SetEnabled then announces everything, so clients catch up. The services hold no data of their
 * own and read the provider on each request.
 */
#include "zse/providers/ZSE.Providers.PlaybackQueue.h"

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

class TQueueService : public TZSEBindingProviderCustomService {
  ZCL_CLASS(TQueueService, TZSEBindingProviderCustomService)
 public:
  explicit TQueueService(TZSEProviderCustomPlaybackQueue* AOwner) : TZSEBindingProviderCustomService(AOwner) {}

 protected:
  // The cast holds because the constructor accepts no other owner type.
  TZSEProviderCustomPlaybackQueue* Provider() const { return static_cast<TZSEProviderCustomPlaybackQueue*>(FOwner); }
};

class TZSEProviderCustomPlaybackQueueNextTrackService : public TQueueService,
                                                        public IZSEBindingServiceDataTextEx,
                                                        public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEProviderCustomPlaybackQueueNextTrackService, TQueueService)
  RTL_INTERFACES(TQueueService, IZSEBindingServiceDataTextEx, IZSEBindingServiceDataText)
 public:
  using TQueueService::TQueueService;
  String GetTextValue() override { return Provider()->GetNextTrack() ? Provider()->GetNextTrackText() : String(); }
  String GetValue(const String& Template) override {
    // An empty template falls back to the stored display text; any other is formatted from the
    // copied file info and index.
    if (!Provider()->GetEnabled() || !Provider()->GetNextTrack()) return String();
    if (Template.empty()) return Provider()->GetNextTrackText();
    return FormatFileInfo(Template, Provider()->GetNextTrackFileInfo(), Provider()->GetNextTrackIndex());
  }
};

class TZSEProviderCustomPlaybackQueueStatusService : public TQueueService, public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEProviderCustomPlaybackQueueStatusService, TQueueService)
  RTL_INTERFACES(TQueueService, IZSEBindingServiceDataText)
 public:
  using TQueueService::TQueueService;
  String GetTextValue() override {
    const Integer position = Provider()->GetStatusPosition();
    const Integer count = Provider()->GetStatusCount();
    // Positions count from 1, and 0 or less means there is nothing to show. Position 3 of 12 gives
    // "3 / 12"; with a count of 0 or less it gives "3 / ?".
    if (!Provider()->GetEnabled() || position <= 0) return String();
    return IntToStr(position) + u" / " + (count > 0 ? IntToStr(count) : String(u"?"));
  }
};

}  // namespace

TZSEProviderCustomPlaybackQueue::TZSEProviderCustomPlaybackQueue(TComponent* AOwner)
    : TZSECustomProvider(AOwner), FNextTrackFileInfo(Create<TZBLFileInfo>()) {
  GetBinding()->RegisterService(u"NextTrackInfo", new TZSEProviderCustomPlaybackQueueNextTrackService(this));
  GetBinding()->RegisterService(u"Status", new TZSEProviderCustomPlaybackQueueStatusService(this));
}

TZSEProviderCustomPlaybackQueue::~TZSEProviderCustomPlaybackQueue() {
  // The registration refers to the FNextTrack field, so it has to end before the field's memory
  // goes away.
  TZCLObjectLinks::UnregisterWeakReference(FNextTrack);
  Free(FNextTrackFileInfo);
}

void TZSEProviderCustomPlaybackQueue::DeclareProperties(TClassDeclaration<TZSEProviderCustomPlaybackQueue>& D) {
  using T = TZSEProviderCustomPlaybackQueue;
  D.Property(u"Enabled", &T::GetEnabled, &T::SetEnabled);
}

void TZSEProviderCustomPlaybackQueue::ActiveChanged(bool Active) {
  TZSECustomProvider::ActiveChanged(Active);
  // State is refreshed on activation if someone is bound to the provider; without clients the work
  // is skipped.
  if (Active && GetBinding()->HasClients()) UpdateState();
}

void TZSEProviderCustomPlaybackQueue::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  // Both services depend on the flag, so both are announced.
  GetBinding()->ChangedAll();
}

void TZSEProviderCustomPlaybackQueue::SetNextTrack(TZEPHPlaylistItem* Entry) {
  // The same entry again returns here, leaving the copied info, index and text as they were.
  if (Entry == FNextTrack) return;
  // The old link is dropped before the field is registered for another entry.
  TZCLObjectLinks::UnregisterWeakReference(FNextTrack);
  if (Entry) {
    TZCLObjectLinks::RegisterWeakReference(Entry, FNextTrack);
    // Info, index and text are copied now, so the services need not go back to the playlist item
    // for them.
    FNextTrackFileInfo->Assign(Entry);
    FNextTrackIndex = Entry->GetIndex();
    FNextTrackText = Entry->GetDisplayText();
  } else {
    FNextTrackFileInfo->Clear();
    FNextTrackIndex = -1;
    FNextTrackText.clear();
  }
  // Comes last, so a client that reads at once finds all fields updated.
  if (FEnabled) GetBinding()->Changed(u"NextTrackInfo");
}

void TZSEProviderCustomPlaybackQueue::SetStatus(Integer Position, Integer Count) {
  // Either number may change alone: 3 of 10 becoming 3 of 11 is announced too.
  if (Position == FStatusPosition && Count == FStatusCount) return;
  FStatusPosition = Position;
  FStatusCount = Count;
  if (FEnabled) GetBinding()->Changed(u"Status");
}

void ProvidersPlaybackQueueInitialization() { RegisterPropertiesLazily<TZSEProviderCustomPlaybackQueue>(); }
