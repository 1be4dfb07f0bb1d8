/*
 * Refills a playlist from its source and keeps the source's settings as XML. Synchronize runs a
 * pool task that gathers names; its end is carried to the main thread, where SyncCompleted hands
 * the list to the storage. FUpdateCount is raised for the whole run and inside update blocks, and
 * while it is above zero a change only sets FSyncPending. Factories sit in one shared list from
 * which stored preimages are recreated by class ID; a factory and its preimages point at each
 * other, so each side's destructor tells the other.
 */
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.h"

#include <algorithm>
#include <memory>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"
#include "zcl/base/ZCL.Utils.Messaging.h"

namespace {
// Null before the first Register and after Finalize. The list owns its factories: Unregister and
// Finalize delete them.
std::vector<TZEPHPlaylistPreimageFactory*>* GFactories = nullptr;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Task

TZEPHPlaylistCustomPreimageTask::TZEPHPlaylistCustomPreimageTask(TZEPHPlaylistCustomPreimage* APreimage)
    : FFiles(Create<TZCLStringList>()), FPreimage(APreimage) {
  FFiles->SetCapacity(10240);
}

TZEPHPlaylistCustomPreimageTask::~TZEPHPlaylistCustomPreimageTask() { Free(FFiles); }

// Names gathered before an exception stay in FFiles, but Failed makes SyncCompleted ignore them.
void TZEPHPlaylistCustomPreimageTask::Execute() {
  try {
    Gather();
  } catch (...) {
    // A source that could not be read is not an empty source: the playlist stays as it is.
    Failed = true;
  }
}

void TZEPHPlaylistCustomPreimageTask::Complete() {
  TZCLTask::Complete();
  // IsCanceled and Failed are read when the lambda runs, not when it is queued, so a cancel that
  // reached the task by then still counts.
  TZCLMainThread::RunProc([this] { FPreimage->SyncCompleted(FFiles, IsCanceled(), Failed); }, true);
}

// ---------------------------------------------------------------------------------------------
// Preimage

TZEPHPlaylistCustomPreimage::TZEPHPlaylistCustomPreimage(TZEPHPlaylistPreimageFactory* AFactory) : FFactory(AFactory) {
  if (FFactory != nullptr) FFactory->PreimageCreated(this);
}

// The factory must forget this object before its memory goes, or its own destructor would call
// FactoryRemoved on a dead preimage; a running task holds a raw pointer here too, hence the
// cancel.
TZEPHPlaylistCustomPreimage::~TZEPHPlaylistCustomPreimage() {
  TZCLObjectLinks::Release(this);
  if (FFactory != nullptr) FFactory->PreimageDestroyed(this);
  CancelSync();
}

String TZEPHPlaylistCustomPreimage::GetID() const { return FFactory != nullptr ? FFactory->GetID() : String(); }

// Two preimages are equal when kind and saved XML match byte for byte, so run state such as
// FSyncPending plays no part.
bool TZEPHPlaylistCustomPreimage::IsEqual(TZEPHPlaylistStorageAbstractPreimage* Other) {
  auto* other = dynamic_cast<TZEPHPlaylistCustomPreimage*>(Other);
  if (other == nullptr || other->GetID() != GetID()) return false;
  TBytesStream a;
  TBytesStream b;
  SaveToStream(&a);
  other->SaveToStream(&b);
  return a.GetSize() == b.GetSize() && a.GetBytes() == b.GetBytes();
}

void TZEPHPlaylistCustomPreimage::StorageChanged() {
  if (FStorage != nullptr) FStorage->Changed(zpcPreimage);
}

void TZEPHPlaylistCustomPreimage::CheckPendingSync() {
  if (FSyncPending && FUpdateCount == 0) Synchronize();
}

void TZEPHPlaylistCustomPreimage::Synchronize() {
  // A refused call leaves FSyncPending as it was, so the wish survives until a later
  // CheckPendingSync.
  if (FStorage == nullptr || FStorage->GetPreimage() != this || FStorage->GetReadOnly() || IsEmpty()) return;
  FSyncPending = false;
  if (FTaskHandle != 0) return;
  FStorage->CancelTagsScan();
  ++FUpdateCount;
  FTaskHandle = TaskDispatcher()->Run(CreateTask());
}

void TZEPHPlaylistCustomPreimage::SyncCompleted(TZCLStringList* Files, bool Canceled, bool Failed) {
  try {
    // The storage may have got another preimage while the task ran; this list would then come from
    // the wrong source.
    if (!Canceled && !Failed && FStorage != nullptr && FStorage->GetPreimage() == this) {
      FTaskHandle = 0;
      FStorage->SyncFromList(Files, FSortingTemplate);
    }
  } catch (...) {
    // Both are reset before the exception goes on; otherwise the preimage would stay busy and no
    // pending run could start again.
    FTaskHandle = 0;
    --FUpdateCount;
    throw;
  }
  FTaskHandle = 0;
  --FUpdateCount;
}

// FUpdateCount is left alone here, as lowering it is SyncCompleted's part. With no pool left only
// the handle is cleared.
void TZEPHPlaylistCustomPreimage::CancelSync() {
  if (FTaskHandle == 0) return;
  const TObjHandle handle = FTaskHandle;
  if (TZCLTaskDispatcher* pool = TaskDispatcherIfExists()) pool->Cancel(handle, true);
  FTaskHandle = 0;
}

// Only the outermost end acts: 2 to 1 does nothing, 1 to 0 starts a pending run through
// Invalidate. A call at zero is ignored.
void TZEPHPlaylistCustomPreimage::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (FUpdateCount-- == 1 && FSyncPending) Invalidate();
}

// An inactive playlist only gets the mark and catches up when CheckPendingSync is called.
void TZEPHPlaylistCustomPreimage::Invalidate() {
  FSyncPending = true;
  if (FStorage != nullptr && FStorage->IsActive()) CheckPendingSync();
}

void TZEPHPlaylistCustomPreimage::DoAssign(TZEPHPlaylistCustomPreimage* Source) {
  FSortingTemplate = Source->FSortingTemplate;
}

// The update block folds the changes that DoAssign makes into at most one run, at EndUpdate.
void TZEPHPlaylistCustomPreimage::Assign(TZEPHPlaylistCustomPreimage* Source) {
  if (Source == nullptr) return;
  BeginUpdate();
  DoAssign(Source);
  EndUpdate();
}

TZEPHPlaylistCustomPreimage* TZEPHPlaylistCustomPreimage::Clone() {
  if (FFactory == nullptr) return nullptr;
  TZEPHPlaylistCustomPreimage* copy = FFactory->CreatePreimage();
  copy->Assign(this);
  return copy;
}

// A missing attribute falls back to the storage's template, so the storage has to be set before
// loading for that to work.
void TZEPHPlaylistCustomPreimage::LoadFromNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext*) {
  FSortingTemplate = Node->GetAttributes()->GetValueDef(
      u"SortingTemplate", FStorage != nullptr ? FStorage->GetSortingTemplate() : String());
}

void TZEPHPlaylistCustomPreimage::SaveToNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext*) {
  Node->GetAttributes()->AddString(u"SortingTemplate", FSortingTemplate);
}

// An element of another class is skipped without an error, leaving the settings as they were.
void TZEPHPlaylistCustomPreimage::LoadFromXML(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  TZCLXMLNode* node = Node != nullptr ? Node->FindNode(u"preimage") : nullptr;
  if (node == nullptr || node->GetAttributes()->GetValue(u"class") != GetID()) return;
  BeginUpdate();
  try {
    LoadFromNode(node, Context);
  } catch (...) {
    // Without this the count would stay raised and hold back later runs.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Closing the update block may start a run that was pending, so even saving can set a
// synchronisation going.
void TZEPHPlaylistCustomPreimage::SaveToXML(TZCLXMLNode* Document, IZEPHPlaylistFilerContext* Context) {
  BeginUpdate();
  TZCLXMLNode* node = Document->Add(u"preimage");
  node->GetAttributes()->AddString(u"class", GetID());
  SaveToNode(node, Context);
  EndUpdate();
}

void TZEPHPlaylistCustomPreimage::LoadFromStream(TStream* Stream) {
  TObjectHolder<TZCLXMLDocument> document(TZCLXMLDocument::CreateFromStream(Stream));
  IPtr<IZEPHPlaylistFilerContext> context(Create<TZEPHPlaylistPreimageEmptyContext>());
  LoadFromXML(document.Get(), context.get());
}

// IsEqual compares this output, so a kind's SaveToNode has to write equal settings the same way
// each time.
void TZEPHPlaylistCustomPreimage::SaveToStream(TStream* Stream) {
  TZCLXMLDocument document;
  IPtr<IZEPHPlaylistFilerContext> context(Create<TZEPHPlaylistPreimageEmptyContext>());
  SaveToXML(&document, context.get());
  document.SaveToStreamDefault(Stream);
}

// ---------------------------------------------------------------------------------------------
// Auto-synchronising preimage

TZEPHPlaylistCustomAutoSyncPreimage::~TZEPHPlaylistCustomAutoSyncPreimage() {
  if (FWatcher != nullptr) TZCLFileSystemWatcher::Remove(FWatcher);
}

void TZEPHPlaylistCustomAutoSyncPreimage::StorageChanged() {
  TZEPHPlaylistCustomPreimage::StorageChanged();
  // The old watcher goes first because the storage, the source or the setting may differ now;
  // auto-sync then asks for a fresh gathering.
  if (FWatcher != nullptr) TZCLFileSystemWatcher::Remove(FWatcher);
  if (FStorage != nullptr && FAutoSyncOnChanges) FWatcher = CreateWatcher();
  if (IsAutoSync()) Invalidate();
}

void TZEPHPlaylistCustomAutoSyncPreimage::SetAutoSyncOnChanges(bool Value) {
  if (Value == FAutoSyncOnChanges) return;
  FAutoSyncOnChanges = Value;
  StorageChanged();
}

void TZEPHPlaylistCustomAutoSyncPreimage::WatcherChanged(IZCLFileSystemWatcherTask*) { Invalidate(); }

void TZEPHPlaylistCustomAutoSyncPreimage::DoAssign(TZEPHPlaylistCustomPreimage* Source) {
  TZEPHPlaylistCustomPreimage::DoAssign(Source);
  auto* source = dynamic_cast<TZEPHPlaylistCustomAutoSyncPreimage*>(Source);
  if (source == nullptr) return;
  // Watching stops before the source is replaced, and switching it on again builds the watcher for
  // the new source.
  SetAutoSyncOnChanges(false);
  AssignSource(Source);
  FAutoSyncOnStartup = source->FAutoSyncOnStartup;
  SetAutoSyncOnChanges(source->FAutoSyncOnChanges);
}

void TZEPHPlaylistCustomAutoSyncPreimage::LoadFromNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  TZEPHPlaylistCustomPreimage::LoadFromNode(Node, Context);
  LoadSourceFromNode(Node, Context);
  // Set last, so that a startup flag read by LoadSourceFromNode counts; it also replaces any mark
  // raised while loading. LoadFromXML's EndUpdate then acts on it.
  FSyncPending = FAutoSyncOnStartup;
}

// ---------------------------------------------------------------------------------------------
// Factories and repository

TZEPHPlaylistPreimageFactory::~TZEPHPlaylistPreimageFactory() {
  // Moved out first: a preimage destroyed during the loop erases itself from the emptied member
  // and not from the vector being walked.
  const std::vector<TZEPHPlaylistCustomPreimage*> made = std::move(FPreimages);
  for (TZEPHPlaylistCustomPreimage* preimage : made) preimage->FactoryRemoved();
}

void TZEPHPlaylistPreimageFactory::PreimageDestroyed(TZEPHPlaylistCustomPreimage* Preimage) {
  FPreimages.erase(std::remove(FPreimages.begin(), FPreimages.end(), Preimage), FPreimages.end());
}

void TZEPHPlaylistPreimageRepository::Register(TZEPHPlaylistPreimageFactory* Factory) {
  if (GFactories == nullptr) GFactories = new std::vector<TZEPHPlaylistPreimageFactory*>();
  GFactories->push_back(Factory);
}

// The factory leaves the list before it is deleted, so FindFactory cannot return it while its
// destructor tells its preimages.
void TZEPHPlaylistPreimageRepository::Unregister(TZEPHPlaylistPreimageFactory*& Factory) {
  if (GFactories != nullptr)
    GFactories->erase(std::remove(GFactories->begin(), GFactories->end(), Factory), GFactories->end());
  delete Factory;
  Factory = nullptr;
}

// With equal IDs the factory registered first wins. Factory is null whenever the answer is false.
bool TZEPHPlaylistPreimageRepository::FindFactory(const String& ID, TZEPHPlaylistPreimageFactory*& Factory) {
  Factory = nullptr;
  if (GFactories == nullptr) return false;
  for (TZEPHPlaylistPreimageFactory* f : *GFactories)
    if (f->GetID() == ID) {
      Factory = f;
      return true;
    }
  return false;
}

Integer TZEPHPlaylistPreimageRepository::Count() {
  return GFactories != nullptr ? static_cast<Integer>(GFactories->size()) : 0;
}

TZEPHPlaylistPreimageFactory* TZEPHPlaylistPreimageRepository::GetFactory(Integer Index) {
  return (*GFactories)[static_cast<size_t>(Index)];
}

TZEPHPlaylistCustomPreimage* TZEPHPlaylistPreimageRepository::CreatePreimage(TZEPHPlaylistStorage* Storage,
                                                                            TZCLXMLNode* Node,
                                                                            IZEPHPlaylistFilerContext* Context) {
  TZCLXMLNode* node = Node != nullptr ? Node->FindNode(u"preimage") : nullptr;
  TZEPHPlaylistPreimageFactory* factory = nullptr;
  if (node == nullptr || !FindFactory(node->GetAttributes()->GetValue(u"class"), factory)) return nullptr;
  // The holder deletes a half-loaded preimage if loading raises; Release passes the finished one
  // to the caller.
  TObjectHolder<TZEPHPlaylistCustomPreimage> preimage(factory->CreatePreimage());
  // Before LoadFromXML, since LoadFromNode asks the storage for its default template.
  preimage->SetStorage(Storage);
  preimage->LoadFromXML(Node, Context);
  return preimage.Release();
}

TZEPHPlaylistCustomPreimage* TZEPHPlaylistPreimageRepository::CreatePreimage(TZEPHPlaylistStorage* Storage,
                                                                            const std::vector<Byte>& Document,
                                                                            IZEPHPlaylistFilerContext* Context) {
  TBytesStream stream(TBytes(Document.begin(), Document.end()));
  TObjectHolder<TZCLXMLDocument> document(TZCLXMLDocument::CreateFromStream(&stream));
  return CreatePreimage(Storage, document.Get(), Context);
}

void TZEPHPlaylistPreimageRepository::Finalize() {
  if (GFactories == nullptr) return;
  // The loop walks the live list, so a factory's destructor must not call Unregister.
  for (TZEPHPlaylistPreimageFactory* f : *GFactories) delete f;
  delete GFactories;
  GFactories = nullptr;
}
