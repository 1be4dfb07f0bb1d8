/*
 * Plugins get reference-counted interfaces here, while each adapter keeps the program's object in
 * the inherited FObject and works on that. Property access arrives with a numeric PropertyID and
 * is answered by the typed DoGet and DoSet overrides. Every adapter but the playlist's only passes
 * calls inward; that one also listens to its storage and holds a list of plugin listeners, so
 * events travel outward through it. TZEPHPlaylistAdapters is the entry point that turns a program
 * object into the interface handed out.
 */
#pragma once
// What plugins see of playlists: adapters of playlists, entries, groups and preimages over the
// program's objects, found through the core's adapter map.

#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/playlists/ZEPH.Playlists.Interfaces.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/playlists/ZEPH.Playlists.Forward.h"

class TZEPHPlaylistItemAdapter : public TZEPHCustomObjectAdapter, public IZEPHPlaylistItemInternal {
  ZCL_CLASS(TZEPHPlaylistItemAdapter, TZEPHCustomObjectAdapter)
  RTL_INTERFACES(TZEPHCustomObjectAdapter, IZEPHPlaylistItemInternal)
 public:
  using TZEPHCustomObjectAdapter::TZEPHCustomObjectAdapter;
  HRESULT ReloadInfo() override;
  // The cast is unchecked: a null FObject comes back as null, but an object of another class would
  // be used as an entry with undefined results.
  TZEPHPlaylistItem* GetItemObject() override { return static_cast<TZEPHPlaylistItem*>(FObject); }

 protected:
  void DoGetValueAsFloat(Integer PropertyID, Double& Value, HRESULT& Result) override;
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  // Unlike the numeric getters there is no Result parameter, so a property without an object can
  // be told only by the pointer returned.
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsFloat(Integer PropertyID, Double Value, HRESULT& Result) override;
  void DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;
};

class TZEPHPlaylistGroupAdapter : public TZEPHCustomObjectAdapter, public IZEPHPlaylistGroup {
  ZCL_CLASS(TZEPHPlaylistGroupAdapter, TZEPHCustomObjectAdapter)
  RTL_INTERFACES(TZEPHCustomObjectAdapter, IZEPHPlaylistGroup)
 public:
  using TZEPHCustomObjectAdapter::TZEPHCustomObjectAdapter;
  // Obj is untyped, so what is stored there has to be the interface named by IID; the compiler
  // cannot catch a mismatch.
  HRESULT GetItem(Integer Index, const TGUID& IID, void** Obj) override;
  Integer GetItemCount() override;

 protected:
  void DoGetValueAsFloat(Integer PropertyID, Double& Value, HRESULT& Result) override;
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) override;
};

// The program's preimages seen by a plugin: they report no changes to plugin listeners.
class TZEPHPlaylistPreimageAdapter : public TZEPHCustomObjectAdapter, public virtual IZEPHPlaylistPreimage {
  ZCL_CLASS(TZEPHPlaylistPreimageAdapter, TZEPHCustomObjectAdapter)
  RTL_INTERFACES(TZEPHCustomObjectAdapter, IZEPHPlaylistPreimage)
 public:
  using TZEPHCustomObjectAdapter::TZEPHCustomObjectAdapter;
  TZEPHPlaylistCustomPreimage* GetPreimage() const;
  HRESULT Done() override { return S_OK; }
  // The listener is not stored and no reference to it is taken, so S_OK does not promise later
  // callbacks.
  HRESULT Attach(IZEPHPlaylistPreimageListener*) override { return S_OK; }
  HRESULT LoadConfig(IZEPHStream* Stream) override;
  HRESULT SaveConfig(IZEPHStream* Stream) override;
  HRESULT ShowDialog(void* OwnerWindow) override;

 protected:
  // Begin and end bracket a batch of changes, so the calls have to stay balanced, including when a
  // step between them fails.
  void DoBeginUpdate() override;
  void DoEndUpdate() override;
  HRESULT DoReset() override;
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;
};

// IZEPHPlaylistPreimage is a virtual base of the parent, which lets an added interface that also
// derives from it virtually share the same subobject instead of bringing a second, ambiguous one.
class TZEPHPlaylistPreimageFoldersAdapter : public TZEPHPlaylistPreimageAdapter, public IZEPHPlaylistPreimageFolders {
  ZCL_CLASS(TZEPHPlaylistPreimageFoldersAdapter, TZEPHPlaylistPreimageAdapter)
  RTL_INTERFACES(TZEPHPlaylistPreimageAdapter, IZEPHPlaylistPreimageFolders)
 public:
  using TZEPHPlaylistPreimageAdapter::TZEPHPlaylistPreimageAdapter;
  HRESULT AddFolder(IZEPHString* Path, Integer Recursive) override;
  HRESULT DeleteFolder(Integer Index) override;
  HRESULT DeleteAllFolders() override;
  HRESULT GetFolder(Integer Index, IPtr<IZEPHString>& Path, Integer& Recursive) override;
  Integer GetFolderCount() override;

 protected:
  HRESULT DoReset() override;
  // This override replaces the parent's for folder preimages, so an ID it does not handle itself
  // reaches the parent only if it is passed on explicitly.
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  // The direct parent has no Int32 setter of its own, so the implementation being overridden is
  // the one inherited from TZEPHCustomObjectAdapter.
  void DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) override;
};

// No interface is added to the parent's, so a plugin reaches whatever is particular to this kind
// of preimage through property IDs alone.
class TZEPHPlaylistBasedPreimageAdapter : public TZEPHPlaylistPreimageAdapter {
  ZCL_CLASS(TZEPHPlaylistBasedPreimageAdapter, TZEPHPlaylistPreimageAdapter)
 public:
  using TZEPHPlaylistPreimageAdapter::TZEPHPlaylistPreimageAdapter;

 protected:
  // Keeps AutoSyncOnChanges as it is.
  HRESULT DoReset() override;
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  void DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) override;
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;
};

class TZEPHPlaylistStorageAdapter : public TZEPHCustomObjectAdapter,
                                    public IZEPHPlaylist,
                                    public IZEPHPlaylistProperties,
                                    public IZEPHPlaylistStorageActivateListener,
                                    public IZEPHPlaylistStorageChangeListener,
                                    public IZEPHPlaylistStorageRemoveListener,
                                    public IZEPHPlaylistStorageScanningListener {
  ZCL_CLASS(TZEPHPlaylistStorageAdapter, TZEPHCustomObjectAdapter)
  RTL_INTERFACES(TZEPHCustomObjectAdapter, IZEPHPlaylist, IZEPHPlaylistProperties,
                 IZEPHPlaylistStorageActivateListener, IZEPHPlaylistStorageChangeListener,
                 IZEPHPlaylistStorageRemoveListener, IZEPHPlaylistStorageScanningListener)
 public:
  // With the default soReference the adapter does not own the storage and will not free it. The
  // null default allows an adapter without an object, for which GetStorage gives null.
  explicit TZEPHPlaylistStorageAdapter(TObject* AObject = nullptr, TStreamOwnership AOwnership = soReference);
  ~TZEPHPlaylistStorageAdapter() override;
  TZEPHPlaylistStorage* GetStorage() const { return static_cast<TZEPHPlaylistStorage*>(FObject); }
  // The plugin flags of the storage's change flags; 0 sends nothing.
  static Cardinal MapChangeFlags(Word Flags);

  HRESULT AddObject(IInterface* Object, Cardinal Flags, Integer InsertIndex) override;
  HRESULT AddObjects(IZEPHObjectList* Objects, Cardinal Flags, Integer InsertIndex) override;
  HRESULT DeleteItem(IZEPHPlaylistItem* Item) override;
  // A position is good only until the list changes: in A, B, C, once A is deleted, B and C each
  // sit one place lower, so an index kept from before names another item.
  HRESULT DeleteAt(Integer Index) override;
  HRESULT DeleteWhere(Integer Flags, TZEPHPlaylistFilterProc Filter, void* UserData) override;
  HRESULT Clear() override;
  HRESULT SortBy(Integer Mode) override;
  HRESULT SortByTemplate(IZEPHString* Template) override;
  // Compare has to be consistent: if A sorts before B and B before C, A must sort before C, or the
  // resulting order is undefined. UserData must stay valid for the whole call.
  HRESULT SortWith(TZEPHPlaylistCompareProc Compare, void* UserData) override;
  // Each BeginEdit needs its EndEdit, on error paths too.
  HRESULT BeginEdit() override;
  HRESULT EndEdit() override;
  HRESULT Close(Integer Flags) override;
  HRESULT ListFileNames(Integer Flags, IPtr<IZEPHObjectList>& List) override;
  HRESULT MergeGroup(IZEPHPlaylistGroup* Group) override;
  HRESULT Resynchronize() override;
  HRESULT RescanInfo(Integer Flags) override;
  HRESULT GetItem(Integer Index, const TGUID& IID, void** Obj) override;
  Integer GetItemCount() override;
  HRESULT GetGroup(Integer Index, const TGUID& IID, void** Obj) override;
  Integer GetGroupCount() override;
  HRESULT AddListener(IZEPHPlaylistListener* Listener) override;
  HRESULT RemoveListener(IZEPHPlaylistListener* Listener) override;
  // The property list's, reached through either base.
  HRESULT GetValueAsVariant(Integer PropertyID, Variant& Value) override {
    // The class qualifier makes this a non-virtual call; without it the method would call itself
    // without end.
    return TZEPHCustomObjectAdapter::GetValueAsVariant(PropertyID, Value);
  }
  HRESULT SetValueAsVariant(Integer PropertyID, const Variant& Value) override {
    return TZEPHCustomObjectAdapter::SetValueAsVariant(PropertyID, Value);
  }
  // Custom values are keyed by a name string, apart from the numeric PropertyID scheme of the
  // variant calls.
  HRESULT GetCustomValue(IZEPHString* Name, IPtr<IZEPHString>& Value) override;
  HRESULT SetCustomValue(IZEPHString* Name, IZEPHString* Value) override;

  void Activated(TZEPHPlaylistStorage* Storage) override;
  // The storage's 16-bit flags differ from the plugins' 32-bit ones and need MapChangeFlags in
  // between; a change whose flags map to 0 stays unseen by plugins.
  void Changed(TZEPHPlaylistStorage* Storage, Word Flags, void* Reserved) override;
  // A storage held by soReference is not kept alive by this adapter, so GetStorage must not be
  // relied on once the storage is gone.
  void Removing(TZEPHPlaylistStorage* Storage) override;
  void ScanningBegins(TZEPHPlaylistStorage* Storage) override;
  void ScanningProgress(TZEPHPlaylistStorage* Storage) override;
  // HasChanges and Canceled are separate values, so a canceled scan can still report changes.
  void ScanningEnd(TZEPHPlaylistStorage* Storage, bool HasChanges, bool Canceled) override;

 protected:
  // The base's check, then the playlist is loaded.
  bool CheckAccess(HRESULT& Result) override;
  void DoGetValueAsFloat(Integer PropertyID, Double& Value, HRESULT& Result) override;
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  // A 32-bit Integer ends at 2147483647, so a value such as 3000000000 has to be read through this
  // getter.
  void DoGetValueAsInt64(Integer PropertyID, Int64& Value, HRESULT& Result) override;
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;

 private:
  // Body is a forwarding reference, so a lambda can be passed without a copy. Only the declaration
  // stands here, so the definition must be visible wherever it is instantiated.
  template <class F>
  HRESULT Guard(F&& Body);
  HRESULT Add(TZCLStringList* Files, Cardinal Flags, Integer InsertIndex);
  // Nothing behind a raw pointer is released automatically, so the list's lifetime has to be
  // managed explicitly.
  TZCLListenerList* FListeners;
};

// The adapters of program objects, as plugins are given them.
class TZEPHPlaylistAdapters {
 public:
  // With the constructor deleted the class cannot be instantiated and serves only as a holder of
  // static functions.
  TZEPHPlaylistAdapters() = delete;
  static IPtr<IZEPHPlaylistGroup> GetGroupAdapter(TZEPHPlaylistGroup* Group);
  static IPtr<IZEPHPlaylistItem> GetItemAdapter(TZEPHPlaylistItem* Entry);
  // A plugin-based preimage answers its plugin's own object.
  static IPtr<IZEPHPlaylistPreimage> GetPreimageAdapter(TZEPHPlaylistStorageAbstractPreimage* Preimage);
  static IPtr<IZEPHPlaylist> GetPlaylistAdapter(TZEPHPlaylistStorage* Storage);
};

namespace detail {
// Being a plain function, it does nothing until called, so its place in the start-up order is set
// by the caller.
void PlaylistAdaptersInitialization();
}  // namespace detail
