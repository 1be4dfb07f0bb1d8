/*
 * Lets a plugin decide what a playlist contains. The preimage wraps the plugin's object: it finds
 * the factory by the ID the object reports, attaches itself so that the plugin can announce
 * changes, and passes the dialog and the configuration on to it. A task takes its own reference to
 * the object, asks it for a list, has the adapter helper turn that list into names and lets the
 * file manager expand them into the task's files. Once FactoryRemoved has run, FPlugin is null,
 * which is why the methods test it before use.
 */
#include "zeph/playlists/ZEPH.Playlists.Preimages.Plugins.h"

#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"

namespace {
// Property 1 of the plugin's object holds the factory's ID. This runs while the base class is
// being initialised, so an unknown ID throws before the object is attached to anything.
TZEPHPlaylistPreimageFactory* FactoryOf(IZEPHPlaylistPreimage* PluginObject) {
  const String id = PropertyListReadString(PluginObject, 1);
  TZEPHPlaylistPreimageFactory* factory = nullptr;
  if (!TZEPHPlaylistPreimageRepository::FindFactory(id, factory))
    throw Exception(u"Factory with \"%s\" ID was not found", {id});
  return factory;
}

// Gathers what the plugin lists; the plugin object is taken at creation on the main thread.
class TZEPHPlaylistPluginBasedPreimageTask : public TZEPHPlaylistCustomPreimageTask {
 public:
  // The task's own reference keeps the plugin's object alive even if the preimage lets go of it
  // during a run.
  explicit TZEPHPlaylistPluginBasedPreimageTask(TZEPHPlaylistPluginBasedPreimage* APreimage)
      : TZEPHPlaylistCustomPreimageTask(APreimage), FPlugin(APreimage->GetPlugin()) {}

 protected:
  void Gather() override {
    IPtr<IZEPHPlaylistPreimageFilesSource> source;
    // A plugin's object that cannot list files gives an empty result, not an error.
    if (FPlugin == nullptr || !Supports(FPlugin, source)) return;
    FPreimage->SetSortingTemplate(PropertyListReadString(FPlugin.get(), 4));
    IPtr<TOwner> owner(Create<TOwner>(this));
    Cardinal flags = 0;
    IPtr<IZEPHObjectList> list;
    // ListFiles also fills in flags, which describe both the kind of objects in the list and how
    // they are to be expanded.
    if (!Succeeded(source->ListFiles(owner.get(), flags, list)) || list == nullptr) return;
    TObjectHolder<TZCLStringList> names(Create<TZCLStringList>());
    TZEPHPlaylistStorageAdapterHelper::AddList(names.Get(), flags, list.get());
    TZEPHFileManager* manager = GetFileManager();
    TObjectHolder<TZEPHFileManagerExpandAttributes> attributes(Create<TZEPHFileManagerExpandAttributes>());
    attributes->Add(String(zfeaRecursive), true);
    // Folders in the list are expanded with their subfolders, but without sorting, so the plugin's
    // order is kept.
    attributes->Add(String(zfeaSortChildren), false);
    // The plugin's flags switch things off, hence the reversed tests: with only
    // zppfNoExtensionCheck set, the extension check is false and container expansion stays true.
    attributes->Add(String(zfeaCheckExt), (flags & zppfNoExtensionCheck) == 0);
    attributes->Add(String(zfeaExpandContainers), (flags & zppfNoContainerSplit) == 0);
    attributes->Add(String(zfeaScanForExts), manager->GetKnownFormats()->GetExtList(zfkmAudio));
    bool stop = false;
    manager->ExpandList(names.Get(), owner.get(), attributes.Get(), stop);
  }

 private:
  // What the plugin and the file manager see of the task.
  class TOwner : public TInterfacedObject, public IZEPHTaskOwner, public IZEPHFileManagerFilesReceiver {
    RTL_INTERFACES(TInterfacedObject, IZEPHTaskOwner, IZEPHFileManagerFilesReceiver)
   public:
    explicit TOwner(TZEPHPlaylistPluginBasedPreimageTask* ATask) : FTask(ATask) {}
    // True is returned as -1, all bits set, which is the usual form of a LongBool.
    LongBool IsCanceled() override { return FTask->IsCanceled() ? -1 : 0; }
    void ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool& Stop) override {
      FTask->GetFiles()->Add(FileName, nullptr, Info);
      // Set after the file is added, so the file that arrives as the run is cancelled is still in
      // the list.
      Stop = FTask->IsCanceled();
    }

   private:
    TZEPHPlaylistPluginBasedPreimageTask* FTask;
  };
  IPtr<IZEPHPlaylistPreimage> FPlugin;
};

}  // namespace

TZEPHPlaylistPluginBasedPreimage::TZEPHPlaylistPluginBasedPreimage(IZEPHPlaylistPreimage* PluginObject)
    : TZEPHPlaylistCustomPreimage(FactoryOf(PluginObject)), FPlugin(PluginObject) {
  // Attached last, because from here on the plugin can call ContentChanged and ConfigChanged,
  // which need a finished preimage.
  FPlugin->Attach(this);
}

TZEPHPlaylistPluginBasedPreimage::~TZEPHPlaylistPluginBasedPreimage() {
  // The running task calls into the plugin, so it is stopped before Done is called and the
  // reference released.
  CancelSync();
  if (FPlugin != nullptr) {
    FPlugin->Done();
    FPlugin = nullptr;
  }
}

bool TZEPHPlaylistPluginBasedPreimage::IsAutoSync() {
  return FPlugin != nullptr && PropertyListReadInt32(FPlugin.get(), 2, 0) != 0;
}

bool TZEPHPlaylistPluginBasedPreimage::HasDialog() {
  return FPlugin != nullptr && PropertyListReadInt32(FPlugin.get(), 3, 0) != 0;
}

bool TZEPHPlaylistPluginBasedPreimage::ExecuteDialog(void* OwnerWindow) {
  return FPlugin != nullptr && Succeeded(FPlugin->ShowDialog(OwnerWindow));
}

TZEPHPlaylistCustomPreimageTask* TZEPHPlaylistPluginBasedPreimage::CreateTask() {
  return new TZEPHPlaylistPluginBasedPreimageTask(this);
}

void TZEPHPlaylistPluginBasedPreimage::FactoryRemoved() {
  // Released before the base class reacts, so IsAutoSync and HasDialog already answer false and
  // the dialog, load and save calls do nothing.
  FPlugin = nullptr;
  TZEPHPlaylistCustomPreimage::FactoryRemoved();
}

HRESULT TZEPHPlaylistPluginBasedPreimage::ContentChanged() {
  // The plugin may call from another thread. Synchronize runs the change on the main thread and
  // returns only when it is done, so the main thread must not be waiting for the caller.
  TThread::Synchronize(nullptr, [this] { Invalidate(); });
  return S_OK;
}

HRESULT TZEPHPlaylistPluginBasedPreimage::ConfigChanged() {
  TThread::Synchronize(nullptr, [this] { StorageChanged(); });
  return S_OK;
}

void TZEPHPlaylistPluginBasedPreimage::DoAssign(TZEPHPlaylistCustomPreimage* Source) {
  TZEPHPlaylistCustomPreimage::DoAssign(Source);
  auto* source = dynamic_cast<TZEPHPlaylistPluginBasedPreimage*>(Source);
  // A configuration makes sense only to the same kind of plugin, so it is copied only when both
  // objects report the same factory ID.
  if (source == nullptr || source->FPlugin == nullptr || FPlugin == nullptr ||
      PropertyListReadString(source->FPlugin.get(), 1) != PropertyListReadString(FPlugin.get(), 1))
    return;
  IPtr<IZEPHStream> stream(Create<TZEPHMemoryStreamAdapter>());
  source->FPlugin->SaveConfig(stream.get());
  // Saving leaves the position at the end of the data; without the rewind LoadConfig would find
  // nothing to read.
  stream->Seek(0, 0);
  FPlugin->LoadConfig(stream.get());
}

void TZEPHPlaylistPluginBasedPreimage::LoadFromNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext*) {
  if (FPlugin == nullptr) return;
  // Odd or broken text gives the plugin an empty stream.
  std::vector<Byte> bytes;
  ZephHexToBytes(Trim(Node->GetNodeValue()), bytes);
  TCustomMemoryStream memory(bytes.data(), static_cast<NativeInt>(bytes.size()));
  // The adapter only refers to the memory stream, which is a local variable and must not be freed
  // by it.
  IPtr<IZEPHStream> stream(Create<TZEPHStreamAdapter>(&memory, soReference, true));
  FPlugin->LoadConfig(stream.get());
}

void TZEPHPlaylistPluginBasedPreimage::SaveToNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext*) {
  if (FPlugin == nullptr) return;
  IPtr<IZEPHMemoryStream> stream(Create<TZEPHMemoryStreamAdapter>());
  FPlugin->SaveConfig(stream.get());
  const auto* data = static_cast<const Byte*>(stream->GetData());
  // The configuration is stored as hexadecimal text, two digits to a byte, the form LoadFromNode
  // reads back. No data gives an empty value.
  Node->SetNodeValue(data != nullptr ? ZephBytesToHex(data, static_cast<size_t>(stream->GetSize())) : String());
}

// ---------------------------------------------------------------------------------------------

void TZEPHPlaylistStorageAdapterHelper::AddItem(TZCLStringList* List, Cardinal Flags, IInterface* Object) {
  if (Object == nullptr) return;
  if (Flags & zppfFileInfos) {
    IPtr<IZEPHFileInfoInternal> info;
    // An object without file information, or with no record behind it, is left out.
    if (!Supports(Object, info) || info->GetRecord() == nullptr) return;
    auto* copy = Create<TZBLFileInfo>();
    // The holder exists before Assign runs, so the copy is not lost if that throws. The entry
    // keeps the copy and does not depend on the plugin's object.
    IPtr<IZBLFileInfo> holder(Create<TZBLFileInfoKeeper>(copy));
    copy->Assign(info->GetRecord());
    List->Add(copy->GetFileName(), nullptr, holder.get());
    return;
  }
  IPtr<IZEPHString> text;
  // A text object gives only a name, with no information attached.
  if (Supports(Object, text)) List->Add(PluginStringText(text.get()));
}

void TZEPHPlaylistStorageAdapterHelper::AddList(TZCLStringList* List, Cardinal Flags, IZEPHObjectList* ObjectList) {
  if (ObjectList == nullptr) return;
  const Integer count = ObjectList->GetCount();
  // Room is made for the entries already there plus the new ones: 3 and 20 give 23. Skipped
  // objects merely leave some of it unused.
  List->SetCapacity(List->GetCount() + count);
  for (Integer i = 0; i < count; ++i) {
    void* raw = nullptr;
    if (Flags & zppfFileInfos) {
      // The flags decide which interface is asked for. An object that lacks it is skipped, and the
      // rest of the list is still read.
      if (!Succeeded(ObjectList->GetObject(i, IZEPHFileInfoInternal::IID, &raw)) || raw == nullptr) continue;
      // GetObject hands over a reference with the pointer; Adopt takes it without adding another,
      // so it is released exactly once.
      auto info = IPtr<IZEPHFileInfoInternal>::Adopt(static_cast<IZEPHFileInfoInternal*>(raw));
      AddItem(List, Flags, info.get());
    } else {
      if (!Succeeded(ObjectList->GetObject(i, IZEPHString::IID, &raw)) || raw == nullptr) continue;
      auto text = IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(raw));
      AddItem(List, Flags, text.get());
    }
  }
}
