#pragma once
// The music library: it owns the data sources (a controller over one storage each), keeps them in
// the user's order, makes one of them active and loads each one's settings on its first
// activation, and tells its listeners of added, moved and activated data sources and of the
// active one's grouping data and background tasks.

#include "zeph/musiclibrary/ZEPH.ML.Types.h"

#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"

struct IZEPHMLListenerDataSource : virtual IInterface {
  RTL_INTERFACE(IZEPHMLListenerDataSource, IInterface, "{4E1B9D07-2A6C-4F83-9C15-7D0E3B8A6F21}")
  virtual void DataSourceChanged() = 0;
};

struct IZEPHMLListenerDataSource2 : virtual IInterface {
  RTL_INTERFACE(IZEPHMLListenerDataSource2, IInterface, "{C93A0F5E-71B4-4D28-8E6A-05F2D9C7B134}")
  virtual void DataSourceAdded(TZEPHMusicLibraryDataSource* DataSource) = 0;
  virtual void DataSourceMoved(TZEPHMusicLibraryDataSource* DataSource, Integer NewIndex) = 0;
  // Never sent by the library, which removes no data source.
  virtual void DataSourceRemoved(TZEPHMusicLibraryDataSource* DataSource) = 0;
};

struct IZEPHMLListenerGroupingData : virtual IInterface {
  RTL_INTERFACE(IZEPHMLListenerGroupingData, IInterface, "{7A4C2E91-B05D-4F36-A8E7-3D1C96F04B58}")
  virtual void GroupingDataChanged() = 0;
};

// A controller over the storage it owns; interfaces it lacks are asked of the storage.
class TZEPHMusicLibraryDataSource : public TZEPHMLCustomDataController {
  ZCL_CLASS(TZEPHMusicLibraryDataSource, TZEPHMLCustomDataController)
 public:
  explicit TZEPHMusicLibraryDataSource(TZEPHMLCustomDataStorage* AStorage);
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  TZEPHMLCustomDataStorage* GetStorage() const { return GetMLStorage(); }
  bool GetSettingsLoaded() const { return FSettingsLoaded; }
  void SetSettingsLoaded(bool Value) { FSettingsLoaded = Value; }

 private:
  bool FSettingsLoaded = false;
};

// The library's data sources in the user's order; owns them.
class TZEPHMusicLibraryDataSources : public TZCLObjectList {
  ZCL_CLASS(TZEPHMusicLibraryDataSources, TZCLObjectList)
 public:
  TZEPHMusicLibraryDataSources() : TZCLObjectList(true) {}
  TZEPHMusicLibraryDataSource* GetDataSource(Integer Index) const {
    return static_cast<TZEPHMusicLibraryDataSource*>(GetItems(Index));
  }
};

class TZEPHMusicLibrary : public TZCLComponent,
                          public IZEPHMLListenerBackgroundTasks,
                          public IZDLDataControllerGroupingDataListener {
  ZCL_CLASS(TZEPHMusicLibrary, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZEPHMLListenerBackgroundTasks, IZDLDataControllerGroupingDataListener)
 public:
  // Config is not owned; StorageClass makes the first data source, which becomes active.
  TZEPHMusicLibrary(TZCLIniFile* AConfig, TClass StorageClass);
  ~TZEPHMusicLibrary() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Takes the storage.
  TZEPHMusicLibraryDataSource* AddDataSource(TZEPHMLCustomDataStorage* Storage);
  void SetActiveDataSource(TZEPHMusicLibraryDataSource* DataSource);
  // Unknown data sources and indexes out of range change nothing.
  void MoveDataSource(TZEPHMusicLibraryDataSource* DataSource, Integer NewIndex);
  Integer DataSourceCount() const;
  TZEPHMusicLibraryDataSource* GetDataSource(Integer Index) const;
  Integer IndexOfDataSource(TZEPHMusicLibraryDataSource* DataSource) const;
  TZEPHMusicLibraryDataSource* GetActiveDataSource() const { return FActiveDataSource; }
  // EInvalidOperation "ML: no active data storage (%d, %s)" when there is none.
  TZEPHMusicLibraryDataSource* GetActiveDataSourceChecked() const;
  bool GetPackEmptyGroupingLevels() const { return FPackEmptyGroupingLevels; }
  void SetPackEmptyGroupingLevels(bool Value) { FPackEmptyGroupingLevels = Value; }
  TZCLIniFile* GetConfig() const { return FConfig; }
  TZCLListenerList* GetListeners() const { return FListeners; }

  void NotifyDataSourceAdded(TZEPHMusicLibraryDataSource* DataSource);
  void NotifyDataSourceChanged();
  void NotifyDataSourceMoved(TZEPHMusicLibraryDataSource* DataSource, Integer NewIndex);
  // From the active data source.
  void GroupingDataChanged() override;
  void GroupingSelectionChanged(TZDLGroupingTreeNode*, bool) override {}
  void BackgroundTasksChanged() override;

 private:
  IPtr<IInterface> SelfListener();
  void LoadSettings(TZEPHMusicLibraryDataSource* DataSource);
  TZEPHMusicLibraryDataSource* FActiveDataSource = nullptr;
  bool FPackEmptyGroupingLevels = true;
  TZCLIniFile* FConfig;
  TClass FStorageClass;
  TZCLListenerList* FListeners;
  TZEPHMusicLibraryDataSources* FDataSources;
};
