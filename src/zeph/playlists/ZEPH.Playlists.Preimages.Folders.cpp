/*
 * Builds a playlist from the files under a set of folders. The preimage holds the folder list and
 * the excluded extensions, and a change to either ends in StorageChanged. For each synchronisation
 * CreateTask makes a task with its own copy of these settings; the task has the file manager
 * expand the folders, and the files come back one by one through a receiver, which filters them
 * and adds them to the task's list. The watcher, by contrast, is created on the preimage's own
 * folder list. Loading, saving, assigning and the dialog work on the same two settings plus the
 * synchronisation flags.
 */
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.h"

#include <memory>

#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.Dialog.h"

namespace {
// Gathers the folders' files; the settings are copied at creation on the main thread.
class TZEPHPlaylistFoldersPreimageTask : public TZEPHPlaylistCustomPreimageTask {
 public:
  // FSortChildren is true only when there is no sorting template: with a template, that template
  // decides the order, so sorting during the scan would be wasted.
  explicit TZEPHPlaylistFoldersPreimageTask(TZEPHPlaylistFoldersPreimage* APreimage)
      : TZEPHPlaylistCustomPreimageTask(APreimage),
        FIgnoredExts(APreimage->GetIgnoredExts()),
        FSortChildren(APreimage->GetSortingTemplate().empty()),
        FPaths(Create<TZCLSearchPaths>()),
        FScratch(Create<TZBLFileInfo>()) {
    // The task fills its own list, so editing the preimage's folders during a run does not change
    // what is being scanned.
    FPaths->Assign(APreimage->GetPaths());
  }
  ~TZEPHPlaylistFoldersPreimageTask() override {
    Free(FScratch);
    Free(FPaths);
  }

 protected:
  void Gather() override;

 private:
  // Passes the file manager's calls on to the task. It keeps a plain pointer, so it must not be
  // used after the task is gone.
  class TReceiver : public TInterfacedObject, public IZEPHFileManagerFilesReceiver {
    RTL_INTERFACES(TInterfacedObject, IZEPHFileManagerFilesReceiver)
   public:
    explicit TReceiver(TZEPHPlaylistFoldersPreimageTask* AOwner) : FOwner(AOwner) {}
    void ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool& Stop) override {
      FOwner->ReceiveFile(FileName, Info, Stop);
    }

   private:
    TZEPHPlaylistFoldersPreimageTask* FOwner;
  };
  void ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool& Stop);
  String FIgnoredExts;
  bool FSortChildren;
  TZCLSearchPaths* FPaths;
  // Read into for every file without information; only a successful read is kept, as a copy.
  TZBLFileInfo* FScratch;
};

// The folders go in twice: as search paths in the attributes, together with the list of audio
// extensions, and as the plain path list to expand. The holder frees the list that CreatePathList
// returns.
void TZEPHPlaylistFoldersPreimageTask::Gather() {
  TZEPHFileManager* manager = GetFileManager();
  TObjectHolder<TZEPHFileManagerExpandAttributes> attributes(Create<TZEPHFileManagerExpandAttributes>());
  attributes->Add(String(zfeaSortChildren), FSortChildren);
  attributes->AddSearchPaths(FPaths, true, manager->GetKnownFormats()->GetExtList(zfkmAudio));
  TObjectHolder<TZCLStringList> folders(FPaths->CreatePathList());
  IPtr<IZEPHFileManagerFilesReceiver> receiver(Create<TReceiver>(this));
  bool stop = false;
  manager->ExpandList(folders.Get(), receiver.get(), attributes.Get(), stop);
}

void TZEPHPlaylistFoldersPreimageTask::ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool& Stop) {
  // Set before the filter below, so that a cancelled run also stops on an excluded file.
  Stop = IsCanceled();
  if (!FIgnoredExts.empty()) {
    const String ext = zcExtractFileExt(FileName);
    // Returning here skips this file only; the scan goes on. A file without an extension is never
    // excluded.
    if (!ext.empty() && zcIsFileExtInList(FIgnoredExts, ext)) return;
  }
  IPtr<IZBLFileInfo> info(Info);
  if (info == nullptr) {
    // The scratch record is reused, so it is cleared first to keep one file's tags from showing up
    // on the next. If the read fails, info stays null and the file is still added by its name.
    FScratch->Clear();
    if (Succeeded(GetFileManager()->GetFileInfo(FileName, FScratch, zfiCache))) {
      auto* record = Create<TZBLFileInfo>();
      record->Assign(FScratch);
      info = IPtr<IZBLFileInfo>(Create<TZBLFileInfoKeeper>(record));
    }
  }
  FFiles->Add(FileName, nullptr, info.get());
}
}  // namespace

TZEPHPlaylistFoldersPreimage::TZEPHPlaylistFoldersPreimage(TZEPHPlaylistPreimageFactory* AFactory)
    : TZEPHPlaylistCustomAutoSyncPreimage(AFactory),
      FPaths(new TZCLSearchPaths(TZCLSearchPaths::TChangeEvent(this, &TZEPHPlaylistFoldersPreimage::PathsChanged))) {}

TZEPHPlaylistFoldersPreimage::~TZEPHPlaylistFoldersPreimage() {
  // Synchronisation ends first, because the task and the watcher both refer to this object, and
  // the watcher was also given FPaths.
  CancelSync();
  // The event is detached before the list is freed, so nothing the list does on its way out can
  // reach StorageChanged on a half-destroyed preimage.
  FPaths->OnChange = {};
  Free(FPaths);
}

void TZEPHPlaylistFoldersPreimage::PathsChanged(TZCLSearchPaths*) { StorageChanged(); }

bool TZEPHPlaylistFoldersPreimage::IsEmpty() { return FPaths->GetCount() == 0; }

TZEPHPlaylistCustomPreimageTask* TZEPHPlaylistFoldersPreimage::CreateTask() {
  return new TZEPHPlaylistFoldersPreimageTask(this);
}

void TZEPHPlaylistFoldersPreimage::SetIgnoredExts(const String& Value) {
  // An equal value stops here, so setting the same text again causes no notification.
  if (Value == FIgnoredExts) return;
  FIgnoredExts = Value;
  StorageChanged();
}

IPtr<IZCLFileSystemWatcherTask> TZEPHPlaylistFoldersPreimage::CreateWatcher() {
  // WatcherChanged is inherited, so its member pointer has the base class's type; the cast gives
  // the object the matching type.
  return TZCLFileSystemWatcher::AddTask(
      FPaths, TZCLFileSystemWatcherEvent(static_cast<TZEPHPlaylistCustomAutoSyncPreimage*>(this),
                                         &TZEPHPlaylistFoldersPreimage::WatcherChanged),
      zcfwContent | zcfwNames);
}

void TZEPHPlaylistFoldersPreimage::AssignSource(TZEPHPlaylistCustomPreimage* Source) {
  auto* source = dynamic_cast<TZEPHPlaylistFoldersPreimage*>(Source);
  // A source of another kind has no folders to offer, and this preimage keeps its own.
  if (source == nullptr) return;
  FPaths->Assign(source->FPaths);
  SetIgnoredExts(source->FIgnoredExts);
}

void TZEPHPlaylistFoldersPreimage::LoadSourceFromNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  TZCLXMLNode* paths = Node->FindNode(u"paths");
  // Without a "paths" node every setting keeps its current value, the flags included.
  if (paths == nullptr) return;
  TZCLXMLAttributes* attributes = paths->GetAttributes();
  // These fields are assigned directly and before the folders, so a notification from the list
  // finds them already loaded.
  FIgnoredExts = attributes->GetValueDef(u"ignoredExts", String());
  FAutoSyncOnChanges = attributes->GetValueAsBoolean(u"autoSyncOnChanges", false);
  FAutoSyncOnStartup = attributes->GetValueAsBoolean(u"autoSyncOnStartup", false);
  // The update block joins the clearing and all additions into one change.
  FPaths->BeginUpdate();
  FPaths->Clear();
  for (Integer i = 0; i < paths->GetCount(); ++i) {
    TZCLXMLNode* path = paths->GetNode(i);
    const String folder = Context != nullptr ? Context->ConvertFileName(path->GetNodeValue()) : path->GetNodeValue();
    // A folder whose name is empty after conversion is dropped, and a missing "recursive"
    // attribute means no subfolders.
    if (!folder.empty()) FPaths->Add(folder, path->GetAttributes()->GetValueAsBoolean(u"recursive", false));
  }
  FPaths->EndUpdate();
}

void TZEPHPlaylistFoldersPreimage::SaveToNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  TZEPHPlaylistCustomAutoSyncPreimage::SaveToNode(Node, Context);
  TZCLXMLNode* paths = Node->Add(u"paths");
  paths->GetAttributes()->AddString(u"ignoredExts", FIgnoredExts);
  paths->GetAttributes()->AddString(u"autoSyncOnChanges", FAutoSyncOnChanges ? u"1" : u"0");
  paths->GetAttributes()->AddString(u"autoSyncOnStartup", FAutoSyncOnStartup ? u"1" : u"0");
  // The order of the nodes is the order of the list. Two folders, the first with subfolders, give
  // two "path" nodes with recursive "1" and "0".
  for (Integer i = 0; i < FPaths->GetCount(); ++i) {
    TZCLXMLNode* path = paths->Add(u"path");
    path->SetNodeValue(Context != nullptr ? Context->ConvertFileName(FPaths->GetPath(i)) : FPaths->GetPath(i));
    path->GetAttributes()->AddString(u"recursive", FPaths->GetRecursive(i) ? u"1" : u"0");
  }
}

String TZEPHPlaylistFoldersPreimageFactory::GetName() {
  // The parts are counted from zero: the text starts with two empty ones, so part 2 is "Folders".
  return LangGetPlayerMsgPart(143, 2, u"||Folders|Music library|Playlist");
}

void detail::PlaylistPreimagesFoldersInitialization() {
  TZEPHPlaylistPreimageRepository::Register(new TZEPHPlaylistFoldersPreimageFactory());
}

bool TZEPHPlaylistFoldersPreimage::ExecuteDialog(void* OwnerWindow) {
  TObjectHolder<TZEPHPlaylistFoldersPreimageDialog> dialog(
      TCustomForm::CreateNew<TZEPHPlaylistFoldersPreimageDialog>(nullptr));
  dialog->LoadFrom(this);
  if (dialog->ShowModal() != mrOk) return false;
  dialog->SaveTo(this);
  // Called after SaveTo, so it sees all the new settings together.
  StorageChanged();
  return true;
}
