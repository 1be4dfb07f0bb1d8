#pragma once
// The music library's base storage and controller on the data library: the storage keeps a list
// of background tasks (running fetches that users see and may cancel), contributes a playlist
// preimage factory, localizes its fields' captions and is identified by its class name; the
// controller turns its fetches into such tasks. File items carry the file names of chosen records.

#include <functional>
#include <memory>
#include <vector>

#include "zeph/datalibrary/ZDL.DataController.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/playlists/ZEPH.Playlists.Forward.h"

// Kinds of background tasks.
constexpr Integer ZEPHMLTaskGroupingData = 1;
constexpr Integer ZEPHMLTaskTableData = 2;

struct IZEPHMLBackgroundTask : virtual IInterface {
  RTL_INTERFACE(IZEPHMLBackgroundTask, IInterface, "{6D2E8C41-93A5-4F07-B1D8-2C5E7A904F13}")
  virtual void Cancel() = 0;
  virtual bool CanCancel() = 0;
  virtual String GetCaption() = 0;
  virtual Integer GetID() = 0;
};

struct IZEPHMLListenerBackgroundTasks : virtual IInterface {
  RTL_INTERFACE(IZEPHMLListenerBackgroundTasks, IInterface, "{0B7F3A52-6C18-4E9D-A2F4-81D6C3E5B790}")
  virtual void BackgroundTasksChanged() = 0;
};

class TZEPHMLBackgroundTask : public TInterfacedObject, public IZEPHMLBackgroundTask {
  ZCL_CLASS(TZEPHMLBackgroundTask, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMLBackgroundTask)
 public:
  using TCancelProc = std::function<void()>;
  TZEPHMLBackgroundTask(Integer AID, const String& ACaption, TCancelProc ACancelProc);
  // Runs the cancel procedure once and drops it.
  void Cancel() override;
  bool CanCancel() override;
  String GetCaption() override { return FCaption; }
  Integer GetID() override { return FID; }

 private:
  TCancelProc FCancelProc;
  String FCaption;
  Integer FID;
};

// Guarded by a recursive lock; OnChanged runs under it, so a listener on the changing thread may
// enumerate the list again.
class TZEPHMLBackgroundTasks : public TObject {
  ZCL_CLASS(TZEPHMLBackgroundTasks, TObject)
 public:
  TZEPHMLBackgroundTasks();
  ~TZEPHMLBackgroundTasks() override;
  void Add(const IPtr<IZEPHMLBackgroundTask>& Task);
  // The latest task of that kind; nothing when none.
  void Remove(Integer ID);
  // Enters the lock and gives the list for enumeration; Unlock leaves it.
  const std::vector<IPtr<IZEPHMLBackgroundTask>>& Lock();
  void Unlock();

  TNotifyEvent OnChanged;

 private:
  TZCLCriticalSection* FLock;
  std::vector<IPtr<IZEPHMLBackgroundTask>> FItems;
};

class TZEPHMLCustomDataStorage : public TZDLDataStorage {
  ZCL_CLASS(TZEPHMLCustomDataStorage, TZDLDataStorage)
 public:
  explicit TZEPHMLCustomDataStorage(TComponent* AOwner = nullptr);
  ~TZEPHMLCustomDataStorage() override;
  // Creates the provider (base), then registers the preimage factory.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZEPHMLCustomDataStorage>& D);

  virtual TZEPHPlaylistPreimageFactory* CreatePreimageFactory();
  virtual TObject* GetExtension() { return nullptr; }
  // Names the settings section "MusicLibrary." + ID and the preimage's class: the class name.
  virtual String GetID() const;
  virtual void MarkDestroying() { Destroying(); }
  // The presets' display names, then the fields' captions from section "ZEPHML".
  void LangChanged() override;

  TZEPHMLBackgroundTasks* GetBackgroundTasks() const { return FBackgroundTasks; }
  TZEPHPlaylistPreimageFactory* GetPreimageFactory() const { return FPreimageFactory; }

 private:
  void BackgroundTasksChangeHandler(TObject*);
  TZEPHMLBackgroundTasks* FBackgroundTasks;
  TZEPHPlaylistPreimageFactory* FPreimageFactory = nullptr;  // owned by the preimage repository
};

class TZEPHMLCustomDataController : public TZDLDataController,
                                    public IZDLDataControllerFetchDataForGroupingTreeListener,
                                    public IZDLDataControllerFetchDataForTableListener {
  ZCL_CLASS(TZEPHMLCustomDataController, TZDLDataController)
  RTL_INTERFACES(TZDLDataController, IZDLDataControllerFetchDataForGroupingTreeListener,
                 IZDLDataControllerFetchDataForTableListener)
 public:
  explicit TZEPHMLCustomDataController(TZEPHMLCustomDataStorage* AStorage);
  ~TZEPHMLCustomDataController() override;
  // Its tasks leave the storage, as their cancel procedures would outlive the controller.
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZEPHMLCustomDataController>& D);

  void FetchGroupingDataStarted() override;
  void FetchGroupingDataFinished(bool Canceled) override;
  void FetchTableDataStarted(bool Continue) override;
  void FetchTableDataProgress(Integer, Integer) override {}
  void FetchTableDataFinished(bool Canceled) override;
  void Loaded() override;

  TZEPHMLCustomDataStorage* GetMLStorage() const { return FMLStorage; }

 private:
  IPtr<IInterface> SelfListener();
  TZEPHMLBackgroundTask::TCancelProc CancelProc(bool Table);
  TZEPHMLCustomDataStorage* FMLStorage;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Item i: the value that identifies a record and that record's file name.
class TZEPHMLFileItems : public TObject {
  ZCL_CLASS(TZEPHMLFileItems, TObject)
 public:
  explicit TZEPHMLFileItems(Integer Capacity = 0);
  ~TZEPHMLFileItems() override;
  void Add(const Variant& Value, const String& FileName);
  Integer GetCount() const;
  TZCLStringList* GetFileNames() const { return FFileNames; }
  TZDLValues* GetValues() const { return FValues; }

 private:
  TZCLStringList* FFileNames;
  TZDLValues* FValues;
};

namespace detail {
void MLTypesInitialization();
}  // namespace detail
