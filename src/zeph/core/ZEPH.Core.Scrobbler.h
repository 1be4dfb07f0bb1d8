#pragma once
// What the player asks of a scrobbler plugin (which reports played tracks to an online service)
// and of a plugin's settings dialog. The program contains no scrobbler: a plugin registers the
// service with the core. The service object also answers IZEPHPropertyList: 32-bit property 1
// is whether scrobbling is on, 2 whether the current track is liked (Booleans, written 1 or 0).

#include "os/OS.Types.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"

constexpr Integer ZEPH_SCROBBLER_PROP_SCROBBLING = 1;
constexpr Integer ZEPH_SCROBBLER_PROP_TRACK_LIKED = 2;
// Variant properties of the track information a scrobbler hands its listeners: two texts.
constexpr Integer ZEPH_SCROBBLER_INFO_WIKI = 2;
constexpr Integer ZEPH_SCROBBLER_INFO_WIKI_TAGS = 3;

// A listener is a plain interface the service asks for the listener interfaces below.
struct IZEPHServiceScrobbler : virtual IInterface {
  RTL_INTERFACE(IZEPHServiceScrobbler, IInterface, "{0C7E5D2B-6A41-4F4C-9B2E-3E1A7D5C8F01}")
  virtual HRESULT AddListener(IInterface* Listener) = 0;
  virtual HRESULT RemoveListener(IInterface* Listener) = 0;
};

struct IZEPHScrobblerListenerState : virtual IInterface {
  RTL_INTERFACE(IZEPHScrobblerListenerState, IInterface, "{0C7E5D2B-6A41-4F4C-9B2E-3E1A7D5C8F02}")
  virtual void StateChanged() = 0;
  virtual void TrackScrobbled() = 0;
  virtual void TrackLikedChanged() = 0;
};

struct IZEPHScrobblerListenerTrackInfo : virtual IInterface {
  RTL_INTERFACE(IZEPHScrobblerListenerTrackInfo, IInterface, "{0C7E5D2B-6A41-4F4C-9B2E-3E1A7D5C8F03}")
  // Info may be null.
  virtual void TrackInfoChanged(IZEPHPropertyList2* Info) = 0;
};

// The settings dialog of a plugin; its identifier is the text "ZEPHExtrnOptDlg" in 16 bytes.
struct IZEPHPluginSettingsDialog : virtual IInterface {
  RTL_INTERFACE(IZEPHPluginSettingsDialog, IInterface, "{4850455A-7845-7274-6E4F-7074446C6700}")
  virtual HRESULT ShowSettings(HWND ParentWindow) = 0;
};
