/*
 * Fills a playlist from a music library filter and keeps it up to date. Changes to the filter, to
 * the library's data or to the calendar day restart one timer, whose tick invalidates the
 * preimage; a task then runs a copy of the filter against the provider and collects file names. A
 * filter that cannot be read, or that has no storage to give it fields, is kept as XML in
 * FUnreadFilter: it blocks synchronization and is saved back unchanged. The timestamp controller
 * holds a list of live preimages, which register in their constructor and unregister in their
 * destructor.
 */
#include "zeph/musiclibrary/ZEPH.ML.Types.Preimage.h"

#include <algorithm>
#include <vector>

#include "rtl/RTL.DateTime.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.PreimageSettings.h"

namespace {
// State shared by all preimages between Initialize and Finalize. The pointers are not owned, and
// Day is the last day number the timer saw.
struct TTimestampState {
  std::vector<TZEPHMLPlaylistPreimage*> Preimages;
  TZCLTimer* Timer = nullptr;
  Integer Day = 0;
  void TimerTick(TObject*) { TZEPHMLPlaylistPreimageTimestampController::Tick(); }
};
TTimestampState* GTimestamps = nullptr;

Integer Today() { return static_cast<Integer>(Now().Value); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Factory

TZEPHPlaylistCustomPreimage* TZEPHMLPlaylistPreimageFactory::CreatePreimage() {
  return new TZEPHMLPlaylistPreimage(this);
}

String TZEPHMLPlaylistPreimageFactory::GetID() { return FStorage->GetID(); }

String TZEPHMLPlaylistPreimageFactory::GetName() {
  return LangGetPlayerMsgPart(143, 3, u"||Folders|Music library|Playlist") + u" - " + FStorage->GetCaption();
}

// ---------------------------------------------------------------------------------------------
// Preimage

TZEPHMLPlaylistPreimage::TZEPHMLPlaylistPreimage(TZEPHMLPlaylistPreimageFactory* AFactory)
    : TZEPHPlaylistCustomPreimage(AFactory) {
  // The storage comes first because the filter is built on its provider.
  SetDataStorage(AFactory->GetStorage());
  FFilter = Create<TZDLFilter>(FDataStorage->GetProvider());
  FFilter->OnChanged = {this, &TZEPHMLPlaylistPreimage::FilterChanged};
  FSyncTimer = Create<TZCLTimer>(TNotifyEvent{this, &TZEPHMLPlaylistPreimage::SyncTimerTick}, 300u, false, false);
  FSyncPending = true;
  TZEPHMLPlaylistPreimageTimestampController::Register(this);
}

TZEPHMLPlaylistPreimage::~TZEPHMLPlaylistPreimage() {
  // The order matters: the task is cancelled and the preimage unregistered before the timer goes,
  // and the filter's handler is detached before the filter is freed, so no late event can reach
  // the freed timer.
  CancelSync();
  TZEPHMLPlaylistPreimageTimestampController::Unregister(this);
  Free(FSyncTimer);
  SetDataStorage(nullptr);
  FFilter->OnChanged = {};
  Free(FFilter);
  Free(FUnreadFilter);
}

void TZEPHMLPlaylistPreimage::SetDataStorage(TZEPHMLCustomDataStorage* Value) {
  if (Value == FDataStorage) return;
  // A running task holds the old storage's provider, so it is cancelled before the storage is
  // replaced. Passing null only detaches the preimage.
  CancelSync();
  const IPtr<IInterface> self(static_cast<IZDLDataStorageListener*>(this));
  if (FDataStorage) FDataStorage->GetListeners()->Remove(self);
  FDataStorage = Value;
  if (FDataStorage) FDataStorage->GetListeners()->Add(self);
}

void TZEPHMLPlaylistPreimage::FactoryRemoved() {
  // The filter's fields go with the storage's provider: keep the filter as stored XML.
  if (!FUnreadFilter && FFilter->GetProvider()) {
    TZCLXMLNode node;
    FFilter->SaveToXML(&node);
    if (TZCLXMLNode* group = node.FindNode(u"group")) SetUnreadFilter(group);
  }
  // The handler is detached before Clear, because FilterChanged would discard the XML just stored
  // and restart the timer.
  FFilter->OnChanged = {};
  FFilter->Clear();
  SetDataStorage(nullptr);
  TZEPHPlaylistCustomPreimage::FactoryRemoved();
}

void TZEPHMLPlaylistPreimage::Synchronize() {
  // In both cases the filter cannot be evaluated, and returning here leaves the playlist's entries
  // as they are.
  if (FUnreadFilter || !FDataStorage) return;
  TZEPHPlaylistCustomPreimage::Synchronize();
}

TZEPHPlaylistCustomPreimageTask* TZEPHMLPlaylistPreimage::CreateTask() { return new TZEPHMLPlaylistPreimageTask(this); }

void TZEPHMLPlaylistPreimage::RestartSyncTimer() {
  // Switching the timer off and on starts its delay again, so a burst of changes leads to one
  // synchronization after the last of them.
  FSyncTimer->SetEnabled(false);
  FSyncTimer->SetEnabled(true);
}

void TZEPHMLPlaylistPreimage::SyncTimerTick(TObject*) {
  // The timer is stopped at its first tick and so works as a one-shot.
  FSyncTimer->SetEnabled(false);
  Invalidate();
}

void TZEPHMLPlaylistPreimage::FilterChanged(TObject*) {
  // A filter set anew replaces one that could not be read.
  if (!FLoadingFilter) FreeAndNil(FUnreadFilter);
  if (FDataStorage) RestartSyncTimer();
}

void TZEPHMLPlaylistPreimage::DataChanged(TZDLDataChanges* Changes) {
  for (TZDLField* field : *Changes->GetFields())
    if (FFilter->IsEmpty() || FFilter->IsUsingField(field)) {
      RestartSyncTimer();
      return;
    }
}

void TZEPHMLPlaylistPreimage::TimestampTick() {
  // A condition relative to the current date can match other files on a new day although no data
  // has changed.
  if (FDataStorage && FFilter->IsTimeDependent()) RestartSyncTimer();
}

void TZEPHMLPlaylistPreimage::SetUnreadFilter(const TZCLXMLNode* Group) {
  if (!FUnreadFilter) FUnreadFilter = Create<TZCLXMLNode>();
  // The group is assigned to a node of the preimage's own, since callers pass nodes from trees
  // that are local to them.
  FUnreadFilter->Assign(Group);
}

void TZEPHMLPlaylistPreimage::LoadFilter(TZCLXMLNode* Node, bool Report) {
  FreeAndNil(FUnreadFilter);
  TZCLXMLNode* group = nullptr;
  // Only direct children are searched, and the first one named group is taken.
  for (Integer i = 0; i < Node->GetCount() && !group; ++i)
    if (Node->GetNode(i)->GetNodeName() == u"group") group = Node->GetNode(i);
  if (!FDataStorage) {
    // Without a storage there are no fields to read the filter with, so it waits as XML and
    // SaveToNode writes it back.
    if (group) SetUnreadFilter(group);
    return;
  }
  // The flag tells FilterChanged that the changes come from stored data and not from a filter set
  // anew. It is reset on both the normal and the failure path.
  FLoadingFilter = true;
  try {
    FFilter->LoadFromXML(Node);
  } catch (const Exception& E) {
    FLoadingFilter = false;
    // What was read stays in the filter, but the playlist keeps its entries and the stored
    // filter is saved back as it was, until a filter is set anew.
    if (group) SetUnreadFilter(group);
    if (Report && Application) Application->MessageBox(E.GetMessage(), String(), MB_ICONWARNING);
    return;
  }
  FLoadingFilter = false;
}

void TZEPHMLPlaylistPreimage::LoadFromNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  TZEPHPlaylistCustomPreimage::LoadFromNode(Node, Context);
  LoadFilter(Node, true);
}

bool TZEPHMLPlaylistPreimage::ExecuteDialog(void* OwnerWindow) {
  if (!FDataStorage) return false;
  TObjectHolder<TZEPHMLPreimageDialog> dialog(TCustomForm::CreateNew<TZEPHMLPreimageDialog>(
      static_cast<TComponent*>(FindControl(static_cast<HWND>(OwnerWindow)))));
  bool accepted = false;
  dialog->Setup(this);
  // The result is true only for OK. Settings written with Apply stay in the preimage even when the
  // dialog is then cancelled and false is returned.
  accepted = dialog->ShowModal() == mrOk;
  return accepted;
}

void TZEPHMLPlaylistPreimage::SaveToNode(TZCLXMLNode* Node, IZEPHPlaylistFilerContext* Context) {
  TZEPHPlaylistCustomPreimage::SaveToNode(Node, Context);
  // The unread XML takes precedence over the live filter, which may hold only part of it. With
  // neither XML nor a storage, no filter is written.
  if (FUnreadFilter)
    Node->Add(u"group")->Assign(FUnreadFilter);
  else if (FDataStorage)
    FFilter->SaveToXML(Node);
}

void TZEPHMLPlaylistPreimage::DoAssign(TZEPHPlaylistCustomPreimage* Source) {
  TZEPHPlaylistCustomPreimage::DoAssign(Source);
  auto* source = dynamic_cast<TZEPHMLPlaylistPreimage*>(Source);
  if (!source || source == this) return;
  if (source->FUnreadFilter || source->FFilter->GetProvider() != FFilter->GetProvider() || !FDataStorage) {
    // Through the stored form: the source's fields may belong to another provider.
    TZCLXMLNode node;
    if (source->FUnreadFilter)
      node.Add(u"group")->Assign(source->FUnreadFilter);
    else if (source->FDataStorage)
      source->FFilter->SaveToXML(&node);
    // Report is false, so copying a filter that cannot be read shows no message box.
    LoadFilter(&node, false);
    if (FDataStorage && !FUnreadFilter) RestartSyncTimer();
    return;
  }
  // Both filters use the same provider here, so their fields match and no detour through XML is
  // needed.
  FFilter->Assign(source->FFilter);
}

// ---------------------------------------------------------------------------------------------
// Task

TZEPHMLPlaylistPreimageTask::TZEPHMLPlaylistPreimageTask(TZEPHMLPlaylistPreimage* APreimage)
    : TZEPHPlaylistCustomPreimageTask(APreimage) {
  // Without a storage the task keeps a null provider, and Gather then adds nothing.
  if (TZEPHMLCustomDataStorage* storage = APreimage->GetDataStorage()) {
    FProvider = storage->GetProvider();
    // The worker reads its own copy: the UI thread may edit the filter meanwhile.
    FFilter = Create<TZDLFilter>(FProvider);
    FFilter->Assign(APreimage->GetFilter());
  }
}

// Only the filter copy is freed, as the provider is borrowed from the storage.
TZEPHMLPlaylistPreimageTask::~TZEPHMLPlaylistPreimageTask() { Free(FFilter); }

void TZEPHMLPlaylistPreimageTask::Gather() {
  if (FProvider) ListFiles(FProvider);
}

void TZEPHMLPlaylistPreimageTask::ListFiles(TZDLDataProvider* Provider) {
  TZDLField* field = Provider->FieldByName(u"FileName");
  if (!field) return;
  // The callback lets the query see a cancellation while it runs. A null result adds no files.
  TObjectHolder<TZDLDataRequestResult> result(Provider->Select(field, FFilter, [this] { return IsCanceled(); }));
  if (!result) return;
  // Values are read at the field's own index, not at 0, although only one field is requested.
  const size_t column = static_cast<size_t>(field->GetIndex());
  for (bool more = result->First(); more; more = result->Next())
    if (result->CurrentRow)
      FFiles->Add(result->CurrentRow->Values.Read(column, [](const Variant& V) { return VarToStr(V); }));
}

// ---------------------------------------------------------------------------------------------
// Timestamp controller

void TZEPHMLPlaylistPreimageTimestampController::Initialize() {
  if (GTimestamps) return;
  GTimestamps = new TTimestampState();
  // Today is recorded before the timer exists, so its first tick does not count as a change of
  // day.
  GTimestamps->Day = Today();
  GTimestamps->Timer = Create<TZCLTimer>(TNotifyEvent{GTimestamps, &TTimestampState::TimerTick}, 60000u, true, false);
}

void TZEPHMLPlaylistPreimageTimestampController::Finalize() {
  if (!GTimestamps) return;
  // The timer goes first because its handler points into the state deleted next.
  Free(GTimestamps->Timer);
  delete GTimestamps;
  GTimestamps = nullptr;
}

void TZEPHMLPlaylistPreimageTimestampController::Register(TZEPHMLPlaylistPreimage* Preimage) {
  // While the controller is not initialized the call is ignored, and that preimage gets no day
  // ticks.
  if (GTimestamps) GTimestamps->Preimages.push_back(Preimage);
}

void TZEPHMLPlaylistPreimageTimestampController::Unregister(TZEPHMLPlaylistPreimage* Preimage) {
  if (!GTimestamps) return;
  std::vector<TZEPHMLPlaylistPreimage*>& list = GTimestamps->Preimages;
  list.erase(std::remove(list.begin(), list.end(), Preimage), list.end());
}

void TZEPHMLPlaylistPreimageTimestampController::Tick() {
  if (!GTimestamps) return;
  const Integer today = Today();
  // The test is for a different day, not a later one. With 45000 stored, ticks return here until
  // the day reads 45001, and a clock set back to 44999 also counts as a change.
  if (today == GTimestamps->Day) return;
  GTimestamps->Day = today;
  // The loop runs over a copy, so a preimage that registers or unregisters during a tick does not
  // invalidate the iteration.
  const std::vector<TZEPHMLPlaylistPreimage*> list = GTimestamps->Preimages;
  for (TZEPHMLPlaylistPreimage* preimage : list) preimage->TimestampTick();
}

void detail::MLTypesPreimageInitialization() { TZEPHMLPlaylistPreimageTimestampController::Initialize(); }

void detail::MLTypesPreimageFinalization() { TZEPHMLPlaylistPreimageTimestampController::Finalize(); }
