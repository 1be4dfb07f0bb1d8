#pragma once
// The file-information provider of the focused entry of the active playlist
// ("prvPlaylistFileInfo"). It follows the playlist controller only while a binding uses it.

#include "zse/providers/ZSE.Providers.FileInfo.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"

class TZSEProviderPlaylistFileInfo : public TZSEProviderFileInfo,
                                     public IZEPHPlaylistStorageContainerListener,
                                     public IZEPHPlaylistControllerListener {
  ZCL_CLASS(TZSEProviderPlaylistFileInfo, TZSEProviderFileInfo)
  RTL_INTERFACES(TZSEProviderFileInfo, IZEPHPlaylistStorageContainerListener, IZEPHPlaylistControllerListener)
 public:
  explicit TZSEProviderPlaylistFileInfo(TComponent* AOwner);
  ~TZSEProviderPlaylistFileInfo() override;
  // Joins the controller's listeners and takes the focused entry.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  void ActiveChanged(bool Active) override;
  // The active playlist's focused entry, or none (a group header, no playlist).
  void Update();
  // Loads Item (null clears) when it is new and a binding uses the provider.
  void SetItem(TZEPHPlaylistItem* Item);
  TZEPHPlaylistItem* GetCurrentItem() const { return FCurrentItem; }

  void ControllerChanged(Byte Kinds) override;
  void StorageAdded(TZEPHPlaylistStorage*) override {}
  void StorageChanged(TZEPHPlaylistStorage* Storage, Word Flags, void* Reserved) override;
  void StorageMoved(TZEPHPlaylistStorage*, Integer, Integer) override {}
  void StorageRemoved(TZEPHPlaylistStorage*) override {}

 private:
  // A weak link: a freed entry is forgotten, so a new entry at its address is new.
  TZEPHPlaylistItem* FCurrentItem = nullptr;
};

TZSEProviderPlaylistFileInfo* ProviderPlaylistFileInfo();

void ProvidersPlaylistFileInfoInitialization();
void ProvidersPlaylistFileInfoFinalization();
