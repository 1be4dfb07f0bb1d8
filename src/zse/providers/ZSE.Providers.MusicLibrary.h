#pragma once
// The music-library provider ("prvMusicLibraryManager"): the library's data sources as tabs, the
// active one's name and grouping presets (a text and a menu), and the first background task of
// the active data source with its cancel action. The music library owns it.

#include "zse/providers/ZSE.Providers.h"
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"

// What a storage may implement to take files dropped on its tab.
struct IZEPHMLDataStorageDropFiles : virtual IInterface {
  RTL_INTERFACE(IZEPHMLDataStorageDropFiles, IInterface, "{8150A96C-B385-CCCC-0000-000000000001}")
  virtual void DropFiles(const std::vector<String>& Files) = 0;
};

// The base of the services that reach the library through their provider.
class TZSEMusicLibraryCustomService : public TZSEBindingProviderCustomService {
  ZCL_CLASS(TZSEMusicLibraryCustomService, TZSEBindingProviderCustomService)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;

 protected:
  TZEPHMusicLibrary* Library() const;
};

// "GroupingPresets": the active data source's current preset, and a menu of its presets.
class TZSEMusicLibraryManagerServiceGroupingTreePresets : public TZSEMusicLibraryCustomService,
                                                          public IZSEBindingServiceMenu,
                                                          public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEMusicLibraryManagerServiceGroupingTreePresets, TZSEMusicLibraryCustomService)
  RTL_INTERFACES(TZSEMusicLibraryCustomService, IZSEBindingServiceMenu, IZSEBindingServiceDataText)
 public:
  using TZSEMusicLibraryCustomService::TZSEMusicLibraryCustomService;
  ~TZSEMusicLibraryManagerServiceGroupingTreePresets() override;
  String GetTextValue() override;
  bool CanShow(Integer) override { return true; }
  // False without an active data source.
  bool Show(Integer Kind, const TPoint& Point, const TRect& R, TComponent* Element) override;
  // Made on the first popup.
  TPopupMenu* GetMenu() const { return FMenu; }

 private:
  void ItemClick(TObject* Sender);
  TPopupMenu* FMenu = nullptr;
};

class TZSEMusicLibraryManager : public TZSECustomProvider,
                                public IZEPHMLListenerGroupingData,
                                public IZEPHMLListenerDataSource2,
                                public IZEPHMLListenerDataSource,
                                public IZEPHMLListenerBackgroundTasks {
  ZCL_CLASS(TZSEMusicLibraryManager, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZEPHMLListenerGroupingData, IZEPHMLListenerDataSource2,
                 IZEPHMLListenerDataSource, IZEPHMLListenerBackgroundTasks)
 public:
  // Owned by the library, which it joins as a listener.
  explicit TZSEMusicLibraryManager(TZEPHMusicLibrary* ALibrary);
  ~TZSEMusicLibraryManager() override;
  void BeforeDestruction() override;

  void DataSourceAdded(TZEPHMusicLibraryDataSource* DataSource) override;
  void DataSourceMoved(TZEPHMusicLibraryDataSource* DataSource, Integer NewIndex) override;
  void DataSourceRemoved(TZEPHMusicLibraryDataSource* DataSource) override;
  void DataSourceChanged() override;
  void GroupingDataChanged() override;
  void BackgroundTasksChanged() override;

  // The active data source's first task, or none.
  void UpdateBackgroundTask();
  const IPtr<IZEPHMLBackgroundTask>& GetBackgroundTask() const { return FBackgroundTask; }
  TZEPHMusicLibrary* GetLibrary() const { return FLibrary; }
  TZCLTimer* GetBackgroundTaskTimer() const { return FBackgroundTaskTimer; }

 private:
  template <class F>
  void TellTabClients(F&& Proc);
  IPtr<IInterface> SelfListener();
  void SetBackgroundTask(const IPtr<IZEPHMLBackgroundTask>& Task);
  void BackgroundTaskTimerTick(TObject*);
  IPtr<IZEPHMLBackgroundTask> FBackgroundTask;
  TZEPHMusicLibrary* FLibrary;
  TZCLTimer* FBackgroundTaskTimer = nullptr;
  bool FListening = false;
};
