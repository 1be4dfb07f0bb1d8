#pragma once
// The base of the provider that shows what plays next: the next entry of the playback queue as
// text (optionally through a file-information template) and the queue position as
// "position / count". A descendant gathers the data (UpdateState) and feeds it in.

#include "zse/providers/ZSE.Providers.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/playlists/ZEPH.Playlists.Forward.h"

class TZSEProviderCustomPlaybackQueue : public TZSECustomProvider {
  ZCL_CLASS(TZSEProviderCustomPlaybackQueue, TZSECustomProvider)
 public:
  explicit TZSEProviderCustomPlaybackQueue(TComponent* AOwner);
  ~TZSEProviderCustomPlaybackQueue() override;
  static void DeclareProperties(TClassDeclaration<TZSEProviderCustomPlaybackQueue>& D);

  void ActiveChanged(bool Active) override;
  // Gathers the next entry and the queue position: SetNextTrack, SetStatus.
  virtual void UpdateState() = 0;

  bool GetEnabled() const { return FEnabled; }
  // Announces every service when the value changes.
  void SetEnabled(bool Value);
  // Entry may be null. A freed entry is forgotten, so a new entry at its address is new.
  void SetNextTrack(TZEPHPlaylistItem* Entry);
  void SetStatus(Integer Position, Integer Count);

  TZEPHPlaylistItem* GetNextTrack() const { return FNextTrack; }
  Integer GetNextTrackIndex() const { return FNextTrackIndex; }
  const TZBLFileInfo* GetNextTrackFileInfo() const { return FNextTrackFileInfo; }
  const String& GetNextTrackText() const { return FNextTrackText; }
  Integer GetStatusPosition() const { return FStatusPosition; }
  Integer GetStatusCount() const { return FStatusCount; }

 private:
  bool FEnabled = false;
  TZEPHPlaylistItem* FNextTrack = nullptr;  // a weak link
  Integer FNextTrackIndex = -1;
  TZBLFileInfo* FNextTrackFileInfo;
  String FNextTrackText;
  Integer FStatusPosition = 0;
  Integer FStatusCount = 0;
};

void ProvidersPlaybackQueueInitialization();
