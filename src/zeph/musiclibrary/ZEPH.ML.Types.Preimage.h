#pragma once
// The music-library preimage: a playlist filled with the file names of the library's records that
// pass a filter (with its sort order and limit). It follows the library: a data change the filter
// depends on, an edit of the filter, or a new day for filters on recent days restarts a short
// timer, after which the playlist is resynchronized. Each music-library storage has one factory.

#include "zeph/musiclibrary/ZEPH.ML.Types.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.h"
#include "zcl/base/ZCL.Base.Forward.h"

class TZEPHMLPlaylistPreimageFactory : public TZEPHPlaylistPreimageFactory {
  ZCL_CLASS(TZEPHMLPlaylistPreimageFactory, TZEPHPlaylistPreimageFactory)
 public:
  explicit TZEPHMLPlaylistPreimageFactory(TZEPHMLCustomDataStorage* AStorage) : FStorage(AStorage) {}
  TZEPHPlaylistCustomPreimage* CreatePreimage() override;
  // The storage's ID.
  String GetID() override;
  // Item 3 of message 143, " - ", the storage's caption.
  String GetName() override;
  TZEPHMLCustomDataStorage* GetStorage() const { return FStorage; }

 private:
  TZEPHMLCustomDataStorage* FStorage;
};

class TZEPHMLPlaylistPreimage : public TZEPHPlaylistCustomPreimage, public IZDLDataStorageListener {
  ZCL_CLASS(TZEPHMLPlaylistPreimage, TZEPHPlaylistCustomPreimage)
  RTL_INTERFACES(TZEPHPlaylistCustomPreimage, IZDLDataStorageListener)
 public:
  explicit TZEPHMLPlaylistPreimage(TZEPHMLPlaylistPreimageFactory* AFactory);
  ~TZEPHMLPlaylistPreimage() override;

  bool IsAutoSync() override { return true; }
  // An empty filter stands for the whole library.
  bool IsEmpty() override { return false; }
  // Not while the stored filter could not be read: the playlist keeps what it has.
  void Synchronize() override;
  TZEPHPlaylistCustomPreimageTask* CreateTask() override;
  void FactoryRemoved() override;
  bool ExecuteDialog(void* OwnerWindow) override;
  bool HasDialog() override { return true; }

  void DataChanged(TZDLDataChanges* Changes) override;
  void GroupingTreePresetChanged() override {}
  void GroupingTreePresetsChanged() override {}
  void StructureChanged() override {}

  // Cancels a running task first; the preimage listens to the storage it follows.
  void SetDataStorage(TZEPHMLCustomDataStorage* Value);
  TZEPHMLCustomDataStorage* GetDataStorage() const { return FDataStorage; }
  TZDLFilter* GetFilter() const { return FFilter; }
  TZCLTimer* GetSyncTimer() const { return FSyncTimer; }
  void RestartSyncTimer();
  // The day changed: filters on recent days resynchronize.
  void TimestampTick();
  // The stored filter that could not be read (kept to be saved as it was), or nil.
  TZCLXMLNode* GetUnreadFilter() const { return FUnreadFilter; }

 protected:
  void DoAssign(TZEPHPlaylistCustomPreimage* Source) override;
  void LoadFromNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) override;
  void SaveToNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) override;

 private:
  void FilterChanged(TObject*);
  void SyncTimerTick(TObject*);
  // Reads the filter from Node's "group"; on failure keeps a copy of that element and tells the
  // user when Report is set.
  void LoadFilter(TZCLXMLNode* Node, bool Report);
  void SetUnreadFilter(const TZCLXMLNode* Group);
  TZCLTimer* FSyncTimer = nullptr;
  TZEPHMLCustomDataStorage* FDataStorage = nullptr;
  TZDLFilter* FFilter = nullptr;
  TZCLXMLNode* FUnreadFilter = nullptr;  // owned
  bool FLoadingFilter = false;
};

// Lists the files of a copy of the preimage's filter, taken when the task is made.
class TZEPHMLPlaylistPreimageTask : public TZEPHPlaylistCustomPreimageTask {
  ZCL_CLASS(TZEPHMLPlaylistPreimageTask, TZEPHPlaylistCustomPreimageTask)
 public:
  explicit TZEPHMLPlaylistPreimageTask(TZEPHMLPlaylistPreimage* APreimage);
  ~TZEPHMLPlaylistPreimageTask() override;
  // The "FileName" texts of the records the filter selects; nothing without that field.
  virtual void ListFiles(TZDLDataProvider* Provider);

 protected:
  void Gather() override;

 private:
  TZDLDataProvider* FProvider = nullptr;
  TZDLFilter* FFilter = nullptr;
};

// The live music-library preimages and a one-minute timer that tells them when the day changed.
class TZEPHMLPlaylistPreimageTimestampController {
 public:
  TZEPHMLPlaylistPreimageTimestampController() = delete;
  static void Initialize();
  static void Finalize();
  static void Register(TZEPHMLPlaylistPreimage* Preimage);
  static void Unregister(TZEPHMLPlaylistPreimage* Preimage);
  // One tick of the timer: a new day reaches every registered preimage.
  static void Tick();
};

namespace detail {
void MLTypesPreimageInitialization();
void MLTypesPreimageFinalization();
}  // namespace detail
