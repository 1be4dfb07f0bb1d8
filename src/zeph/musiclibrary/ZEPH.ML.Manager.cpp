/*
 * Keeps the list of data sources and routes events between them and the library's listeners.
 * AddDataSource wraps a storage in a data source, announces it and activates it if none is active.
 * SetActiveDataSource moves the library's own listener from the old source to the new one, loads
 * settings when needed and then announces the change. Events from the active source are passed on
 * to the library's listeners, which therefore need not register again when another source becomes
 * active.
 */
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

// ---------------------------------------------------------------------------------------------
// Data source

TZEPHMusicLibraryDataSource::TZEPHMusicLibraryDataSource(TZEPHMLCustomDataStorage* AStorage)
    : TZEPHMLCustomDataController(AStorage) {
  OwnStorage();
}

HRESULT TZEPHMusicLibraryDataSource::QueryInterface(const TGUID& IID, void** Obj) {
  const HRESULT own = TZEPHMLCustomDataController::QueryInterface(IID, Obj);
  // Any result other than S_OK falls through to the storage, so an interface obtained this way
  // belongs to the storage object and not to the data source.
  if (own == S_OK || !GetStorage()) return own;
  return GetStorage()->QueryInterface(IID, Obj);
}

// ---------------------------------------------------------------------------------------------
// Library

TZEPHMusicLibrary::TZEPHMusicLibrary(TZCLIniFile* AConfig, TClass StorageClass)
    : TZCLComponent(nullptr),
      FConfig(AConfig),
      FStorageClass(StorageClass),
      FListeners(Create<TZCLListenerList>()),
      FDataSources(Create<TZEPHMusicLibraryDataSources>()) {}

TZEPHMusicLibrary::~TZEPHMusicLibrary() {
  // The listener list outlives the data sources, so it still exists while they and their storages
  // are torn down.
  Free(FDataSources);
  Free(FListeners);
}

void TZEPHMusicLibrary::AfterConstruction() {
  TZCLComponent::AfterConstruction();
  // The first source is added here and not in the constructor, because activating it hands out the
  // library itself as a listener, which needs a complete object.
  AddDataSource(FStorageClass->Create<TZEPHMLCustomDataStorage>(nullptr));
}

void TZEPHMusicLibrary::BeforeDestruction() {
  // The active source is cleared first, and every storage is marked as being destroyed before the
  // destructor frees the first of them.
  FActiveDataSource = nullptr;
  for (Integer i = DataSourceCount() - 1; i >= 0; --i) GetDataSource(i)->GetStorage()->MarkDestroying();
  Destroying();
  TZCLComponent::BeforeDestruction();
}

IPtr<IInterface> TZEPHMusicLibrary::SelfListener() {
  // Adding and removing both use this conversion, so the data source is given the same interface
  // pointer each time.
  return IPtr<IInterface>(static_cast<IZEPHMLListenerBackgroundTasks*>(this));
}

TZEPHMusicLibraryDataSource* TZEPHMusicLibrary::AddDataSource(TZEPHMLCustomDataStorage* Storage) {
  // The holder frees the storage if creating the data source throws.
  TObjectHolder<TZEPHMLCustomDataStorage> storage(Storage);
  TZEPHMusicLibraryDataSource* dataSource = Create<TZEPHMusicLibraryDataSource>(Storage);
  storage.Release();  // the data source owns it now
  FDataSources->Add(dataSource);
  // Listeners hear that the source was added before they hear that it became active.
  NotifyDataSourceAdded(dataSource);
  if (!FActiveDataSource) SetActiveDataSource(dataSource);
  return dataSource;
}

void TZEPHMusicLibrary::SetActiveDataSource(TZEPHMusicLibraryDataSource* DataSource) {
  if (!DataSource || DataSource == FActiveDataSource) return;
  if (FActiveDataSource) {
    FActiveDataSource->RemoveListener(SelfListener());
    FActiveDataSource = nullptr;
  }
  FActiveDataSource = DataSource;
  DataSource->AddListener(SelfListener());
  DataSource->BeginUpdate();
  try {
    if (!DataSource->GetSettingsLoaded()) LoadSettings(DataSource);
    // The library's own setting is applied after the stored ones, so it has the last word.
    DataSource->SetPackEmptyGroupingLevels(FPackEmptyGroupingLevels);
  } catch (...) {
    DataSource->EndUpdate();
    throw;
  }
  DataSource->EndUpdate();
  // This comes after the update has ended, so listeners find the source with its settings in
  // place. If loading throws, no change is announced.
  NotifyDataSourceChanged();
}

void TZEPHMusicLibrary::LoadSettings(TZEPHMusicLibraryDataSource* DataSource) {
  // The flag is set before loading, so a load that fails, or a library without a config, is not
  // tried again at the next activation. A storage with the ID Local reads from
  // "MusicLibrary.Local".
  DataSource->SetSettingsLoaded(true);
  if (FConfig) DataSource->ConfigLoad(FConfig, u"MusicLibrary." + DataSource->GetStorage()->GetID());
}

void TZEPHMusicLibrary::MoveDataSource(TZEPHMusicLibraryDataSource* DataSource, Integer NewIndex) {
  const Integer index = IndexOfDataSource(DataSource);
  if (index < 0 || NewIndex < 0 || NewIndex >= DataSourceCount()) return;
  // With three sources the valid indexes are 0 to 2. Moving a source to its present place leaves
  // the list alone but still notifies.
  if (index != NewIndex) FDataSources->Move(index, NewIndex);
  NotifyDataSourceMoved(DataSource, NewIndex);
}

Integer TZEPHMusicLibrary::DataSourceCount() const { return FDataSources->GetCount(); }

TZEPHMusicLibraryDataSource* TZEPHMusicLibrary::GetDataSource(Integer Index) const {
  return FDataSources->GetDataSource(Index);
}

Integer TZEPHMusicLibrary::IndexOfDataSource(TZEPHMusicLibraryDataSource* DataSource) const {
  return DataSource ? FDataSources->IndexOf(DataSource) : -1;
}

TZEPHMusicLibraryDataSource* TZEPHMusicLibrary::GetActiveDataSourceChecked() const {
  // The message gives the number of sources and then -1 during destruction or 0 otherwise, so "(1,
  // -1)" points to a call made while the library was shutting down.
  if (!FActiveDataSource)
    throw EInvalidOperation(u"ML: no active data storage (" + IntToStr(DataSourceCount()) + u", " +
                            (GetComponentState().Contains(csDestroying) ? u"-1" : u"0") + u")");
  return FActiveDataSource;
}

void TZEPHMusicLibrary::NotifyDataSourceAdded(TZEPHMusicLibraryDataSource* DataSource) {
  // Added and moved go to the second listener interface and activation to the first. Neither
  // derives from the other, so a listener that wants all of these events implements both.
  FListeners->Enum<IZEPHMLListenerDataSource2>(
      [&](const IPtr<IZEPHMLListenerDataSource2>& L) { L->DataSourceAdded(DataSource); });
}

void TZEPHMusicLibrary::NotifyDataSourceChanged() {
  FListeners->Enum<IZEPHMLListenerDataSource>([](const IPtr<IZEPHMLListenerDataSource>& L) { L->DataSourceChanged(); });
}

void TZEPHMusicLibrary::NotifyDataSourceMoved(TZEPHMusicLibraryDataSource* DataSource, Integer NewIndex) {
  FListeners->Enum<IZEPHMLListenerDataSource2>(
      [&](const IPtr<IZEPHMLListenerDataSource2>& L) { L->DataSourceMoved(DataSource, NewIndex); });
}

void TZEPHMusicLibrary::GroupingDataChanged() {
  FListeners->Enum<IZEPHMLListenerGroupingData>(
      [](const IPtr<IZEPHMLListenerGroupingData>& L) { L->GroupingDataChanged(); });
}

void TZEPHMusicLibrary::BackgroundTasksChanged() {
  FListeners->Enum<IZEPHMLListenerBackgroundTasks>(
      [](const IPtr<IZEPHMLListenerBackgroundTasks>& L) { L->BackgroundTasksChanged(); });
}
