#pragma once
// The global providers of the playlist controller: "prvPlaylistManager" (the playlists as tabs,
// consecutive playlists of one group collapsed into a group tab; the active playlist's name; the
// single-playlist mode) and "prvQueue" (whether the playback queue is on, with a toggle action,
// and its size).

#include "zse/providers/ZSE.Providers.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"

class TZSEProviderPlaylistManager : public TZSECustomProvider {
  ZCL_CLASS(TZSEProviderPlaylistManager, TZSECustomProvider)
 public:
  // Registers "Action", "ActivePlaylistName" and "SingleMode".
  explicit TZSEProviderPlaylistManager(TComponent* AOwner);
};

// The base of the playlist manager's services: a controller listener from construction to
// destruction.
class TZSEProviderPlaylistManagerCustomService : public TZSEBindingProviderCustomService,
                                                 public IZEPHPlaylistControllerListener {
  ZCL_CLASS(TZSEProviderPlaylistManagerCustomService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZEPHPlaylistControllerListener)
 public:
  explicit TZSEProviderPlaylistManagerCustomService(TZSEProviderPlaylistManager* AOwner);
  ~TZSEProviderPlaylistManagerCustomService() override;

 protected:
  TZSEProviderPlaylistManager* Provider() const { return static_cast<TZSEProviderPlaylistManager*>(FOwner); }
  void Announce();
};

class TZSEProviderPlaylistManagerServiceSingleMode : public TZSEProviderPlaylistManagerCustomService,
                                                     public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSEProviderPlaylistManagerServiceSingleMode, TZSEProviderPlaylistManagerCustomService)
  RTL_INTERFACES(TZSEProviderPlaylistManagerCustomService, IZSEBindingServiceDataBoolean)
 public:
  using TZSEProviderPlaylistManagerCustomService::TZSEProviderPlaylistManagerCustomService;
  bool GetBooleanValue() override { return PlaylistController()->GetSingleMode(); }
  void ControllerChanged(Byte Kinds) override {
    if (Kinds & zpccSingleMode) Announce();
  }
};

class TZSEProviderPlaylistManagerServiceActivePlaylistName : public TZSEProviderPlaylistManagerCustomService,
                                                             public IZSEBindingServiceDataText,
                                                             public IZEPHPlaylistStorageContainerListener {
  ZCL_CLASS(TZSEProviderPlaylistManagerServiceActivePlaylistName, TZSEProviderPlaylistManagerCustomService)
  RTL_INTERFACES(TZSEProviderPlaylistManagerCustomService, IZSEBindingServiceDataText,
                 IZEPHPlaylistStorageContainerListener)
 public:
  using TZSEProviderPlaylistManagerCustomService::TZSEProviderPlaylistManagerCustomService;
  String GetTextValue() override;
  void ControllerChanged(Byte Kinds) override {
    if (Kinds & zpccActiveStorage) Announce();
  }
  void StorageAdded(TZEPHPlaylistStorage*) override {}
  // Any playlist's new name: announced without asking whether it is the active one.
  void StorageChanged(TZEPHPlaylistStorage*, Word Flags, void*) override {
    if (Flags & zpcName) Announce();
  }
  void StorageMoved(TZEPHPlaylistStorage*, Integer, Integer) override {}
  void StorageRemoved(TZEPHPlaylistStorage*) override {}
};

// "Action": the playlists as tabs. An item is a playlist or a TGroup.
class TZSEProviderPlaylistManagerServiceTabControl : public TZSEProviderPlaylistManagerCustomService,
                                                     public IZSEBindingServiceTabControl,
                                                     public IZEPHPlaylistStorageContainerListener2 {
  ZCL_CLASS(TZSEProviderPlaylistManagerServiceTabControl, TZSEProviderPlaylistManagerCustomService)
  RTL_INTERFACES(TZSEProviderPlaylistManagerCustomService, IZSEBindingServiceTabControl,
                 IZEPHPlaylistStorageContainerListener, IZEPHPlaylistStorageContainerListener2)
 public:
  // A run of two or more neighbouring playlists with one group name, shown as one tab.
  class TGroup : public TZEPHPlaylistStorages {
    ZCL_CLASS(TGroup, TZEPHPlaylistStorages)
   public:
    explicit TGroup(const String& AName) : Name(AName) { SetOwnObjects(false); }
    // Same class, same name and as many playlists; the playlists themselves are not compared.
    bool Equals(const TObject* Other) const override;
    String Name;
  };

  // The tabs in order: playlists (not owned) and groups (owned).
  class TGroups : public TZCLList {
    ZCL_CLASS(TGroups, TZCLList)
   public:
    // Frees the groups (the list empties itself before its destructor runs).
    void BeforeDestruction() override;
    TObject* Get(Integer Index) const { return static_cast<TObject*>(GetItems(Index)); }
    // At least one run of two or more playlists with one non-empty group name, collapsed or not.
    bool HasGroups = false;
    // The playing playlist's tab: the playlist or the group that holds it.
    TObject* PlayingItem = nullptr;
  };

  explicit TZSEProviderPlaylistManagerServiceTabControl(TZSEProviderPlaylistManager* AOwner);
  ~TZSEProviderPlaylistManagerServiceTabControl() override;

  TGroups* GetTabs() const { return FTabs; }
  // Builds the tabs anew and tells the clients when they differ.
  void Rebuild();
  // Direction < 0 activates a group's last playlist, otherwise its first.
  void SelectItem(TObject* Item, Integer Direction);

  // IZSEBindingServiceTabControl
  bool IsActiveItemClickClosing() override { return false; }
  bool CanDropOnItem(TObject* Item) override;
  bool CanMoveItems() override { return true; }
  TObject* GetActiveItem() override;
  TObject* GetPlayingItem() override { return FTabs->PlayingItem; }
  void MoveItem(TObject* Item, Integer NewIndex) override;
  String GetItemCaption(TObject* Item) override;
  String GetItemHint(TObject* Item) override;
  void SetActiveItem(TObject* Item, Integer Direction) override { SelectItem(Item, Direction); }
  void CloseItem(TObject* Item) override;
  // Asks for the new playlist's name.
  void NewItem() override;
  void DropFilesOnItem(TObject* Item, const std::vector<String>& Files) override;
  void DropFilesAsNewItem(Integer Index, const std::vector<String>& Files, const String& Name) override;
  void EnumItems(const TZSEBindingItemProc& Proc) override;

  // Listeners
  void ControllerChanged(Byte Kinds) override;
  void StorageAdded(TZEPHPlaylistStorage* Storage) override;
  void StorageChanged(TZEPHPlaylistStorage* Storage, Word Flags, void* Reserved) override;
  void StorageMoved(TZEPHPlaylistStorage* Storage, Integer OldIndex, Integer NewIndex) override;
  void StorageRemoved(TZEPHPlaylistStorage* Storage) override;
  void FocusActiveStorage(TZEPHPlaylistStorage* Storage) override;

  static TGroups* BuildItems();

 private:
  template <class F>
  void NotifyClients(F&& Proc);
  // The controller index of a tab index.
  Integer ControllerIndex(Integer TabIndex) const;

  TGroups* FTabs;
  bool FReordering = false;
};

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

TZSEProviderPlaylistManager* ProviderPlaylistManager();
TZSEProviderQueue* ProviderQueue();

void ProvidersPlaylistManagerInitialization();
void ProvidersPlaylistManagerFinalization();
