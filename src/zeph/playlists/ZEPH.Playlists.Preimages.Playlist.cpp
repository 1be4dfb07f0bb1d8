/*
 * Fills a playlist from another playlist, which a single string names as either a file or an
 * internet address. CreateTask copies that string into a task; the task downloads the data or
 * opens the file, picks a matching reader, and the reader hands each entry to a receiver that adds
 * it to the task's list. The test for an address also decides whether a watcher is created.
 * Loading and saving keep the string in a "URI" node and the synchronisation flags in attributes.
 */
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.h"

#include <memory>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"
#include "zcl/base/ZCL.Web.Http.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/playlists/ZEPH.Playlists.Types.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.Dialog.h"

namespace {
// Reads the source playlist into Files; the address is taken once, when the run starts.
class TZEPHPlaylistBasedPreimageTask : public TZEPHPlaylistCustomPreimageTask {
 public:
  explicit TZEPHPlaylistBasedPreimageTask(TZEPHPlaylistBasedPreimage* APreimage)
      : TZEPHPlaylistCustomPreimageTask(APreimage), FURI(APreimage->GetURI()) {}

 protected:
  // When no reader suits the source, nothing is added and no error is raised here.
  void Gather() override {
    IPtr<IZEPHPlaylistItemsReceiver> receiver(Create<TReceiver>(FFiles));
    std::unique_ptr<TZEPHPlaylistFormatCustomTextReader> reader;
    if (zcIsURL(FURI)) {
      TBytesStream data;
      // The request completes before the next line uses the data; the lambda lets a cancelled task
      // break off the download.
      TZCLHttp::Check(TZCLHttp::Get(FURI)->OnData(&data)->RunNoThread([this] { return IsCanceled(); }));
      // The download leaves the position behind the written data, so it is rewound for the reader
      // to see the first byte.
      data.SetPosition(0);
      if (!TZEPHPlaylistFormats::CreateReaderByContent(&data, reader)) return;
      // Relative entries resolve against the address's folder.
      const size_t cut = FURI.find_last_of(u":\\/");
      // With an address ending in "/lists/a.m3u" the cut is at the last slash, and cut + 1
      // characters keep everything up to and including "/lists/". If no separator were found, npos
      // + 1 would wrap to 0 and give an empty path.
      reader->AddSearchPath(FURI.substr(0, cut + 1));
      reader->Read(nullptr, receiver.get());
    } else if (TZEPHPlaylistFormats::CreateReader(FURI, reader)) {
      reader->Read(nullptr, receiver.get());
    }
  }

 private:
  class TReceiver : public TInterfacedObject, public IZEPHPlaylistItemsReceiver {
    RTL_INTERFACES(TInterfacedObject, IZEPHPlaylistItemsReceiver)
   public:
    explicit TReceiver(TZCLStringList* AFiles) : FFiles(AFiles) {}
    // Groups of the source are not carried over; only its entries are.
    void AddGroup(const String&, bool) override {}
    void AddItem(const String& FileName, TZEPHPlaylistCustomItem* Item, Integer) override {
      IPtr<IZBLFileInfo> info;
      // An entry without an item is added by name alone. Otherwise the information is copied, so
      // the list does not depend on the item after this call.
      if (Item != nullptr) {
        auto* copy = Create<TZBLFileInfo>();
        // The keeper is made before the copy is filled, so the record already has an owner if
        // Assign throws.
        info = IPtr<IZBLFileInfo>(Create<TZBLFileInfoKeeper>(copy));
        copy->Assign(Item);
      }
      FFiles->Add(FileName, nullptr, info.get());
    }

   private:
    TZCLStringList* FFiles;
  };
  String FURI;
};
}  // namespace

TZEPHPlaylistBasedPreimage::TZEPHPlaylistBasedPreimage(TZEPHPlaylistPreimageFactory* AFactory)
    : TZEPHPlaylistCustomAutoSyncPreimage(AFactory) {}

// Synchronisation is cancelled here, while FURI and this class's overrides still exist, rather
// than left to the base destructor.
TZEPHPlaylistBasedPreimage::~TZEPHPlaylistBasedPreimage() { CancelSync(); }

TZEPHPlaylistCustomPreimageTask* TZEPHPlaylistBasedPreimage::CreateTask() {
  return new TZEPHPlaylistBasedPreimageTask(this);
}

IPtr<IZCLFileSystemWatcherTask> TZEPHPlaylistBasedPreimage::CreateWatcher() {
  // A null result means there is nothing to watch.
  if (FURI.empty() || zcIsURL(FURI)) return nullptr;
  return TZCLFileSystemWatcher::AddFileTask(
      FURI, TZCLFileSystemWatcherEvent(static_cast<TZEPHPlaylistCustomAutoSyncPreimage*>(this),
                                       &TZEPHPlaylistBasedPreimage::WatcherChanged));
}

void TZEPHPlaylistBasedPreimage::AssignSource(TZEPHPlaylistCustomPreimage* Source) {
  // A source of another kind leaves the current address as it is.
  if (auto* source = dynamic_cast<TZEPHPlaylistBasedPreimage*>(Source)) FURI = source->FURI;
}

void TZEPHPlaylistBasedPreimage::LoadSourceFromNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  const String uri = Node->GetNodeValue(u"URI");
  // An empty address is not converted, so it stays empty and IsEmpty still holds.
  FURI = Context != nullptr && !uri.empty() ? Context->ConvertFileName(uri) : uri;
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  FAutoSyncOnStartup = attributes->GetValueAsBoolean(u"autoSyncOnStartup", false);
  // The setter comes after FURI is loaded, so anything it starts works with the new source.
  SetAutoSyncOnChanges(attributes->GetValueAsBoolean(u"autoSyncOnChanges", false));
}

void TZEPHPlaylistBasedPreimage::SaveToNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  TZEPHPlaylistCustomAutoSyncPreimage::SaveToNode(Node, Context);
  Node->GetAttributes()->AddString(u"autoSyncOnChanges", FAutoSyncOnChanges ? u"1" : u"0");
  Node->GetAttributes()->AddString(u"autoSyncOnStartup", FAutoSyncOnStartup ? u"1" : u"0");
  Node->Add(u"URI")->SetNodeValue(Context != nullptr ? Context->ConvertFileName(FURI) : FURI);
}

TZEPHPlaylistCustomPreimage* TZEPHPlaylistBasedPreimageFactory::CreatePreimage() {
  return new TZEPHPlaylistBasedPreimage(this);
}

String TZEPHPlaylistBasedPreimageFactory::GetName() {
  // Counting the parts from zero, part 4 is "Playlist", after two empty parts, "Folders" and
  // "Music library".
  return LangGetPlayerMsgPart(143, 4, u"||Folders|Music library|Playlist");
}

void detail::PlaylistPreimagesPlaylistInitialization() {
  TZEPHPlaylistPreimageRepository::Register(new TZEPHPlaylistBasedPreimageFactory());
}

bool TZEPHPlaylistBasedPreimage::ExecuteDialog(void* OwnerWindow) {
  // FindControl turns the window handle into the control that becomes the dialog's owner; for a
  // window that belongs to no control it returns null.
  TObjectHolder<TZEPHPlaylistPreimageDialog> dialog(TCustomForm::CreateNew<TZEPHPlaylistPreimageDialog>(
      static_cast<TComponent*>(FindControl(static_cast<HWND>(OwnerWindow)))));
  dialog->LoadFrom(this);
  if (dialog->ShowModal() != mrOk) return false;
  dialog->SaveTo(this);
  return true;
}
