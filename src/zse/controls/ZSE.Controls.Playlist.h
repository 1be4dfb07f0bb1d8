#pragma once
// The playlist control that skins place: the playlist view plus a binding provider whose services
// publish the shown playlist's figures, the quick search, the scroll position and the scanning
// progress.

#include "zse/controls/ZSE.Controls.Playlist.View.h"
#include "zse/providers/ZSE.Providers.Time.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Bindings.SearchHistory.h"
#include "zeph/media/ZEPH.Media.Forward.h"

class TZSEPlaylist : public TZSEPlaylistView,
                     public TZSEBindingProviderDelegate,
                     public IZEPHPlaylistStorageScanningListener {
  ZCL_CLASS(TZSEPlaylist, TZSEPlaylistView)
  RTL_INTERFACES(TZSEPlaylistView, IZSEBindingProvider, IZEPHPlaylistStorageScanningListener)
 public:
  explicit TZSEPlaylist(TComponent* AOwner);
  ~TZSEPlaylist() override;

  // A count, a duration in milliseconds and a size in bytes.
  struct TFigures {
    Integer Count = 0;
    Int64 Duration = 0;
    Int64 Size = 0;
  };
  // The selection's figures when more than one entry is selected and the common settings show
  // them; else, when Remaining is asked for and shown, the remaining figures negated; else the
  // totals. All 0 without a playlist.
  TFigures GetFigures(bool Remaining);
  bool IsScanning() const;
  // The scanning progress as "06% " followed by message 73.
  String ScanningText() const;

  void SetSchemaDefaults() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void BeginSkinLoad() override;
  void EndSkinLoad() override;
  void SetVisible(bool Value) override;
  void LocalizationChanged() override;

  // IZEPHPlaylistStorageScanningListener
  void ScanningBegins(TZEPHPlaylistStorage* Storage) override { ScanningChanged(); }
  void ScanningProgress(TZEPHPlaylistStorage* Storage) override { ScanningChanged(); }
  void ScanningEnd(TZEPHPlaylistStorage* Storage, bool, bool) override { ScanningChanged(); }

 protected:
  void ViewportChanged() override;
  void StatisticsChanged() override;
  void SearchStringChanged() override;

 private:
  void ScanningChanged();
  void Publish(std::initializer_list<const Char*> Names);
};

// The base of the control's own services.
class TZSEPlaylistService : public TZSEBindingProviderCustomService {
  ZCL_CLASS(TZSEPlaylistService, TZSEBindingProviderCustomService)
 public:
  explicit TZSEPlaylistService(TZSEPlaylist* AOwner) : TZSEBindingProviderCustomService(AOwner) {}
  TZSEPlaylist* Control() const { return static_cast<TZSEPlaylist*>(FOwner); }
};

// "%d / %s / %s" (count, duration, size), or the scanning progress; its action toggles
// ShowRemainingDuration.
class TZSEPlaylistServiceContentInfo : public TZSEPlaylistService,
                                       public IZSEBindingServiceHint,
                                       public IZSEBindingServiceDataText,
                                       public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEPlaylistServiceContentInfo, TZSEPlaylistService)
  RTL_INTERFACES(TZSEPlaylistService, IZSEBindingServiceHint, IZSEBindingServiceDataText, IZSEBindingServiceAction)
 public:
  using TZSEPlaylistService::TZSEPlaylistService;
  String GetHint() override;
  String GetTextValue() override;
  void Execute() override;
};

class TZSEPlaylistServiceCount : public TZSEPlaylistService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEPlaylistServiceCount, TZSEPlaylistService)
  RTL_INTERFACES(TZSEPlaylistService, IZSEBindingServiceDataInteger)
 public:
  using TZSEPlaylistService::TZSEPlaylistService;
  Integer GetIntegerValue() override { return Control()->GetFigures(false).Count; }
};

class TZSEPlaylistServiceDuration : public TZSEProviderTimeCustomService {
  ZCL_CLASS(TZSEPlaylistServiceDuration, TZSEProviderTimeCustomService)
 public:
  explicit TZSEPlaylistServiceDuration(TZSEPlaylist* AOwner) : TZSEProviderTimeCustomService(AOwner) {}
  Single GetSeconds() override;
  // "DHMS" without a pattern; the scanning progress while scanning.
  String GetTimeText(const String& Pattern) override;
};

class TZSEPlaylistServiceSize : public TZSEProviderSizeCustomService {
  ZCL_CLASS(TZSEPlaylistServiceSize, TZSEProviderSizeCustomService)
 public:
  explicit TZSEPlaylistServiceSize(TZSEPlaylist* AOwner) : TZSEProviderSizeCustomService(AOwner) {}
  Int64 GetSize() override;
};

class TZSEPlaylistServiceQuickSearch : public TZSEPlaylistService,
                                       public IZSEBindingServiceSearchEdit,
                                       public IZSEBindingServiceSearchHistory {
  ZCL_CLASS(TZSEPlaylistServiceQuickSearch, TZSEPlaylistService)
  RTL_INTERFACES(TZSEPlaylistService, IZSEBindingServiceSearchEdit, IZSEBindingServiceSearchHistory)
 public:
  using TZSEPlaylistService::TZSEPlaylistService;
  // The shared history of quick searches.
  static TZBLRecentList* GetHistory();
  // The number of remembered searches.
  Integer GetSearchSetting() override;
  String GetText() override { return Control()->GetSearchString(); }
  String GetPlaceholder() override;
  // Non-zero: down.
  void Navigate(Byte Direction) override;
  void Activate() override;
  void SetText(const String& Value) override { Control()->SetSearchString(Value); }
  // IZSEBindingServiceSearchHistory: the shared history, which a search edit walks.
  Integer GetHistoryCount() override;
  String GetHistoryItem(Integer Index) override;
  Integer IndexOfHistory(const String& Text) override;
  void AddToHistory(const String& Text) override;
};

// At least 1 while scanning, else 0.
class TZSEPlaylistServiceScanningProgress : public TZSEPlaylistService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEPlaylistServiceScanningProgress, TZSEPlaylistService)
  RTL_INTERFACES(TZSEPlaylistService, IZSEBindingServiceDataInteger)
 public:
  using TZSEPlaylistService::TZSEPlaylistService;
  Integer GetIntegerValue() override;
};

class TZSEPlaylistServiceViewport : public TZSEPlaylistService,
                                    public IZSEBindingServiceActionScroll,
                                    public IZSEBindingServiceAccessibility {
  ZCL_CLASS(TZSEPlaylistServiceViewport, TZSEPlaylistService)
  RTL_INTERFACES(TZSEPlaylistService, IZSEBindingServiceActionScroll, IZSEBindingServiceAccessibility)
 public:
  using TZSEPlaylistService::TZSEPlaylistService;
  void GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step, Integer& Position) override;
  void SetPosition(Integer& Position) override;
  bool GetAccessible() override;
};

// The scroll position in percent of the scrollable range.
class TZSEPlaylistServiceViewportPosition : public TZSEPlaylistService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEPlaylistServiceViewportPosition, TZSEPlaylistService)
  RTL_INTERFACES(TZSEPlaylistService, IZSEBindingServiceDataInteger)
 public:
  using TZSEPlaylistService::TZSEPlaylistService;
  Integer GetIntegerValue() override;
};

void ControlsPlaylistInitialization();
void ControlsPlaylistFinalization();
