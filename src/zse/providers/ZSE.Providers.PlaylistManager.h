#pragma once
// The queue provider ("prvQueue"): whether the playback queue is on (with a toggle action) and
// its size.

#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zse/providers/ZSE.Providers.h"

class TZSEProviderQueue : public TZSECustomProvider, public IZEPHPlaylistControllerListener {
  ZCL_CLASS(TZSEProviderQueue, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZEPHPlaylistControllerListener)
 public:
  explicit TZSEProviderQueue(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // A changed queue announces every service.
  void ControllerChanged(Byte Kinds) override;
  // The queue hint: "N20", then " [", the off or on part of message 17, "]".
  static String Hint(bool Enabled);
};

TZSEProviderQueue* ProviderQueue();

void ProvidersPlaylistManagerInitialization();
void ProvidersPlaylistManagerFinalization();
