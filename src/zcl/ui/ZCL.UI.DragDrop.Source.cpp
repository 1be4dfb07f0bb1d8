/*
 * Offers data as a drag source and runs the drag itself. A TZCLDropSource answers the target's
 * format queries by asking its providers in list order, and a provider writes its data into a
 * storage medium only when GetData asks for it. The file providers read names and streams through
 * a shared data object that loads its list on first use and keeps the streams it creates. Execute
 * brackets the drag loop with the handler's begin and end calls on the main thread, and
 * ExecuteInThread does the same from a worker thread and then frees the source.
 */
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "os/OS.Clipboard.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Clipboard.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Messaging.h"

namespace {
// Atomic because Execute may run on a drag thread while IsDragging is asked from another.
std::atomic<Integer> GDragCount{0};

FORMATETC RegisteredFormat(StringView Name, DWORD Storage = TYMED_HGLOBAL) {
  FORMATETC format = MakeFormatEtc(RegisterClipboardFormat(Name));
  format.tymed = Storage;
  return format;
}

void StoreBlock(STGMEDIUM& Medium, HGLOBAL Block) {
  Medium.tymed = TYMED_HGLOBAL;
  Medium.hGlobal = Block;
}

void PutDword(Byte* At, uint32_t Value) { std::memcpy(At, &Value, sizeof(Value)); }
}  // namespace

// ---- providers ---------------------------------------------------------------------------------

bool TZCLDragDropDataProvider::IsSupported(const FORMATETC& Format) {
  // The request may name more storage kinds than the provider has, but must include the provider's
  // own: a request of TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4 = 5) matches a provider of
  // TYMED_ISTREAM, since 5 & 4 is 4.
  const FORMATETC own = GetFormat();
  return Format.cfFormat == own.cfFormat && (Format.tymed & own.tymed) == own.tymed;
}

void TZCLDragDropDataProviders::Clear() {
  // The list owns its providers, so one that was added must not be freed elsewhere.
  for (TZCLDragDropDataProvider* p : FItems) Free(p);
  FItems.clear();
}

// Works on an in-memory file of its own, which the destructor frees; Ini stays with the caller and
// may be null, which gives an empty configuration.
TZCLDragDropDataProviderConfig::TZCLDragDropDataProviderConfig(TZCLIniFile* Ini) : FIni(TZCLIniFile::CreateInMemory()) {
  if (Ini) FIni->Assign(Ini);
}

TZCLDragDropDataProviderConfig::~TZCLDragDropDataProviderConfig() { Free(FIni); }

FORMATETC TZCLDragDropDataProviderConfig::GetFormat() { return RegisteredFormat(u"text/zeph-config"); }

bool TZCLDragDropDataProviderConfig::Store(STGMEDIUM& Medium, const FORMATETC&) {
  TMemoryStream stream;
  FIni->SaveToStreamUTF16(&stream);
  HGLOBAL block = TZCLGlobalMemory::Alloc(stream.GetMemory(), static_cast<size_t>(stream.GetSize()));
  if (!block) return false;
  StoreBlock(Medium, block);
  return true;
}

FORMATETC TZCLDragDropDataProviderFiles::GetFormat() { return MakeFormatEtc(CF_HDROP); }

bool TZCLDragDropDataProviderFiles::IsAvailable() { return FData && FData->GetCount() > 0; }

bool TZCLDragDropDataProviderFiles::Store(STGMEDIUM& Medium, const FORMATETC&) {
  std::vector<String> names;
  const Integer count = FData ? FData->GetCount() : 0;
  for (Integer i = 0; i < count; ++i) names.push_back(FData->GetName(i));
  // An empty list is refused, so GetData goes on to the next provider instead of handing out an
  // empty drop block.
  return !names.empty() && StoreFiles(names, Medium);
}

bool TZCLDragDropDataProviderFiles::StoreFiles(const std::vector<String>& Names, STGMEDIUM& Medium) {
  HGLOBAL block = CreateFileDropBlock(Names);
  if (!block) return false;
  StoreBlock(Medium, block);
  return true;
}

FORMATETC TZCLDragDropDataProviderFileURIs::GetFormat() { return RegisteredFormat(u"text/zeph-uri-list"); }

FORMATETC TZCLDragDropDataProviderFileStream::GetFormat() {
  FORMATETC format = RegisteredFormat(u"FileContents", TYMED_ISTREAM);
  // Each file has its own provider, told apart by lindex; the clipboard format alone is the same
  // for all of them.
  format.lindex = FIndex;
  return format;
}

bool TZCLDragDropDataProviderFileStream::IsSupported(const FORMATETC& Format) {
  return inherited::IsSupported(Format) && Format.lindex == FIndex;
}

bool TZCLDragDropDataProviderFileStream::Store(STGMEDIUM& Medium, const FORMATETC& Format) {
  if (!(Format.tymed & TYMED_ISTREAM) || !FData || FIndex < 0 || FIndex >= FData->GetCount()) return false;
  // The stream stays in the data object's list and is freed there, so the adapter is created
  // without ownership.
  IPtr<IStream> stream = CreateStreamAdapter(FData->GetStream(FIndex), false);
  if (!stream) return false;
  Medium.tymed = TYMED_ISTREAM;
  Medium.pstm = stream.detach();  // the medium owns the reference
  return true;
}

FORMATETC TZCLDragDropDataProviderFileStreamDescriptor::GetFormat() {
  return RegisteredFormat(u"FileGroupDescriptorW");
}

bool TZCLDragDropDataProviderFileStreamDescriptor::Store(STGMEDIUM& Medium, const FORMATETC&) {
  const Integer count = FData ? FData->GetCount() : 0;
  if (count <= 0) return false;
  // One count of 4 bytes, then the descriptors back to back: with two files the second starts at 4
  // + DescriptorSize. The zero fill matters, because fields not written below must read as zero
  // and a short name gets its terminator from it.
  std::vector<Byte> bytes(4 + DescriptorSize * static_cast<size_t>(count), 0);
  PutDword(bytes.data(), static_cast<uint32_t>(count));
  for (Integer i = 0; i < count; ++i) {
    Byte* d = bytes.data() + 4 + DescriptorSize * static_cast<size_t>(i);
    PutDword(d, 0x4040);  // the size is given, the name is UTF-16
    TStream* stream = FData->GetStream(i);
    const UInt64 size = stream ? static_cast<UInt64>(stream->GetSize()) : 0;
    // The 64-bit size goes out as two halves, high one first: 5 GiB is 0x140000000, stored as 1
    // and 0x40000000.
    PutDword(d + SizeHighOffset, static_cast<uint32_t>(size >> 32));
    PutDword(d + SizeHighOffset + 4, static_cast<uint32_t>(size));
    const String full = FData->GetName(i);
    // Only "/" ends a folder here: ":" and "\" are characters of a Linux file name.
    const size_t cut = full.find_last_of(u'/');
    // Only the last part of the path is sent: in "/home/a/b.txt" the last slash is at 7, so the
    // name is "b.txt".
    String name = cut == String::npos ? full : full.substr(cut + 1);
    if (name.size() > MaxNameLength) name.resize(MaxNameLength);
    std::memcpy(d + NameOffset, name.data(), name.size() * sizeof(Char));
  }
  HGLOBAL block = TZCLGlobalMemory::Alloc(bytes.data(), bytes.size());
  if (!block) return false;
  StoreBlock(Medium, block);
  return true;
}

// ---- TZCLDropSourceDataFiles -------------------------------------------------------------------

TZCLDropSourceDataFiles::TZCLDropSourceDataFiles(const TZCLStringList* Names) : FNames(Create<TZCLStringList>()) {
  if (Names) FNames->AddStrings(Names);
  // The copied names' objects are not ours: only the streams we make are kept there.
  for (Integer i = 0; i < FNames->GetCount(); ++i) FNames->SetObjects(i, nullptr);
}

TZCLDropSourceDataFiles::~TZCLDropSourceDataFiles() {
  FreeStreams();
  Free(FNames);
}

// Resets each slot after freeing, so a later GetStream creates a new stream instead of returning a
// dead one.
void TZCLDropSourceDataFiles::FreeStreams() {
  for (Integer i = 0; i < FNames->GetCount(); ++i) {
    Free(FNames->GetObjects(i));
    FNames->SetObjects(i, nullptr);
  }
}

// The streams hang on the list's entries, so they must go before Clear drops those entries.
// Without a provider the names given to the constructor stay.
void TZCLDropSourceDataFiles::Load() {
  FreeStreams();
  if (FNamesProvider) {
    FNames->Clear();
    FNamesProvider->GetFiles(FNames);
  }
}

void TZCLDropSourceDataFiles::EnsureLoaded() {
  if (FLoaded) return;
  // Set before Load, so a provider that asks for the count or a name while it fills the list does
  // not start a second load.
  FLoaded = true;
  Load();
}

Integer TZCLDropSourceDataFiles::GetCount() {
  EnsureLoaded();
  return FNames->GetCount();
}

String TZCLDropSourceDataFiles::GetName(Integer Index) {
  EnsureLoaded();
  return FNames->GetStrings(Index);
}

// Creates the stream on first request and returns the same one afterwards, so the size in the
// descriptor and the contents come from one object. An index out of range gives null; a valid
// index whose stream cannot be made gives an empty stream, which reads as a file of size 0.
TStream* TZCLDropSourceDataFiles::GetStream(Integer Index) {
  EnsureLoaded();
  if (Index < 0 || Index >= FNames->GetCount()) return nullptr;
  if (auto* kept = static_cast<TStream*>(FNames->GetObjects(Index))) return kept;
  TStream* stream = CreateStream(Index);
  if (!stream) stream = Create<TMemoryStream>();
  FNames->SetObjects(Index, stream);
  return stream;
}

TStream* TZCLDropSourceDataFiles::CreateStream(Integer Index) {
  IPtr<IZCLDropSourceDataProviderStreams> streams;
  if (FNamesProvider && Supports(FNamesProvider.get(), streams)) return streams->CreateStream(Index, GetName(Index));
  return nullptr;
}

// ---- TZCLDropFormatEtcList ---------------------------------------------------------------------

HRESULT TZCLDropFormatEtcList::Next(UINT Count, FORMATETC* Formats, UINT* Fetched) {
  // With three formats left, a request for five copies three, reports 3 in Fetched and returns
  // S_FALSE.
  UINT copied = 0;
  while (copied < Count && FIndex < FFormats.size()) Formats[copied++] = FFormats[FIndex++];
  if (Fetched) *Fetched = copied;
  return copied == Count ? S_OK : S_FALSE;
}

HRESULT TZCLDropFormatEtcList::Skip(UINT Count) {
  // Stops at the end of the list: at position 2 of 3, skipping 4 moves to 3 and returns S_FALSE,
  // while skipping 1 lands on the end exactly and returns S_OK.
  const bool beyond = FIndex + Count > FFormats.size();
  FIndex = std::min(FFormats.size(), FIndex + Count);
  return beyond ? S_FALSE : S_OK;
}

HRESULT TZCLDropFormatEtcList::Reset() {
  FIndex = 0;
  return S_OK;
}

HRESULT TZCLDropFormatEtcList::Clone(IEnumFORMATETC** Enum) {
  // The copy starts at the current position, not at the first format.
  if (!Enum) return E_INVALIDARG;
  *Enum = IPtr<IEnumFORMATETC>(Create<TZCLDropFormatEtcList>(FFormats, FIndex)).detach();
  return S_OK;
}

// ---- TZCLDropSource ----------------------------------------------------------------------------

TZCLDropSource::TZCLDropSource(TComponent* AControl, IZCLDropSourceOperation* AHandler)
    : TZCLComponent(nullptr), FControl(AControl), FHandler(AHandler) {
  // Asks to be told when the control is destroyed; Notification then lets go of the handler.
  if (FControl) FControl->FreeNotification(this);
}

HRESULT TZCLDropSource::QueryInterface(const TGUID& IID, void** Obj) {
  // Own drag interfaces come first, then the inherited ones; whatever remains is passed to the
  // handler, so its interfaces can be reached through the source.
  if (::detail::QueryInterfaceTable<IDataObject, IDropSource>(this, IID, Obj)) return S_OK;
  if (inherited::QueryInterface(IID, Obj) == S_OK) return S_OK;
  if (FHandler) return FHandler->QueryInterface(IID, Obj);
  return E_NOINTERFACE;
}

void TZCLDropSource::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) ReleaseHandler();
}

void TZCLDropSource::ReleaseHandler() {
  // Also takes effect during a drag: with the handler gone, the next QueryContinueDrag cancels it.
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = nullptr;
  FHandler.reset();
}

bool TZCLDropSource::Execute() {
  ++GDragCount;
  // Lowers the count on every way out, including an exception.
  struct TCountGuard {
    ~TCountGuard() { --GDragCount; }
  } guard;
  if (FHandler)
    TZCLMainThread::RunProc([this] {
      // Checked again on the main thread, because the control may have gone, and the handler with
      // it, before this call gets its turn.
      if (FHandler) FHandler->DropSourceBegin();
    });
  FDropActions = TZCLDropSourceActions();
  auto notifyEnd = [this] {
    TZCLMainThread::RunProc([this] {
      if (FHandler) FHandler->DropSourceEnd(FDropActions, FShiftState);
    });
  };
  // The handler gets its end call even when the drag raises; the exception then continues to the
  // caller.
  try {
    DoExecute();
  } catch (...) {
    notifyEnd();
    throw;
  }
  notifyEnd();
  return !FDropActions.Empty();
}

void TZCLDropSource::DoExecute() {
  DWORD allowed = 0;
  if (FAllowedActions.Contains(dsaCopy)) allowed |= DROPEFFECT_COPY;
  if (FAllowedActions.Contains(dsaMove)) allowed |= DROPEFFECT_MOVE;
  if (FAllowedActions.Contains(dsaLink)) allowed |= DROPEFFECT_LINK;
  // The window layer runs the loop on the UI thread and sees the user's input there, so no
  // input needs attaching to this thread.
  OleInitialize(nullptr);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = DoDragDrop(this, this, allowed, &effect);
  OleUninitialize();
  // Without a completed drop the actions stay empty, whatever effect holds, and Execute returns
  // false.
  if (result != DRAGDROP_S_DROP) return;
  if (effect & DROPEFFECT_COPY) FDropActions.Include(dsaCopy);
  if (effect & DROPEFFECT_MOVE) FDropActions.Include(dsaMove);
  if (effect & DROPEFFECT_LINK) FDropActions.Include(dsaLink);
}

// Takes over the source: it is freed when the drag ends, so the caller must not use it after this
// call.
void TZCLDropSource::ExecuteInThread() {
  TZCLDropSource* self = this;
  auto run = [self] {
    try {
      self->Execute();
    } catch (...) {
      // A drag that failed has nobody to tell.
    }
    // A source linked to another component by free notification is destroyed on the main thread,
    // since its destruction also touches that component.
    if (!IsMainThread() && self->GetComponentState().Contains(csFreeNotification))
      TZCLMainThread::QueueProc([self] { Free(self); });
    else
      Free(self);
  };
  // Here the drag runs in the calling thread, and the call returns only when it is over.
  if (IsWine()) {
    run();
    return;
  }
  class TDragThread : public TThread {
   public:
    // Created suspended, so that FreeOnTerminate is set before the body can finish; after Start
    // the thread may free itself at any moment.
    explicit TDragThread(TThreadProcedure Body) : TThread(true), FBody(std::move(Body)) {}

   protected:
    void Execute() override { FBody(); }

   private:
    TThreadProcedure FBody;
  };
  auto* thread = Create<TDragThread>(TThreadProcedure(run));
  thread->SetFreeOnTerminate(true);
  thread->Start();
}

HRESULT TZCLDropSource::GetData(const FORMATETC& Format, STGMEDIUM& Medium) {
  Medium = STGMEDIUM();
  for (Integer i = 0; i < FDataProviders.GetCount(); ++i) {
    TZCLDragDropDataProvider* p = FDataProviders.GetItems(i);
    if (p->IsSupported(Format) && p->IsAvailable()) {
      if (p->Store(Medium, Format)) return S_OK;
      // Wipes what a failed provider may have left before the next matching one is tried.
      Medium = STGMEDIUM();
    }
  }
  return DV_E_FORMATETC;
}

HRESULT TZCLDropSource::GetDataHere(const FORMATETC&, STGMEDIUM&) { return E_NOTIMPL; }

HRESULT TZCLDropSource::QueryGetData(const FORMATETC& Format) {
  if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
  for (Integer i = 0; i < FDataProviders.GetCount(); ++i) {
    TZCLDragDropDataProvider* p = FDataProviders.GetItems(i);
    if (p->IsSupported(Format) && p->IsAvailable()) return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT TZCLDropSource::GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& Out) {
  Out.ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TZCLDropSource::SetData(const FORMATETC&, STGMEDIUM& Medium, BOOL Release) {
  // With Release set the medium belongs to this object, so it is released even though the data is
  // refused.
  if (Release) ReleaseStgMedium(Medium);
  return E_NOTIMPL;
}

HRESULT TZCLDropSource::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) {
  // Cleared first, so the caller finds null on every failure.
  if (Enum) *Enum = nullptr;
  if (Direction != DATADIR_GET || !Enum) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (Integer i = 0; i < FDataProviders.GetCount(); ++i)
    if (FDataProviders.GetItems(i)->IsAvailable()) formats.push_back(FDataProviders.GetItems(i)->GetFormat());
  if (formats.empty()) return E_NOTIMPL;
  *Enum = IPtr<IEnumFORMATETC>(Create<TZCLDropFormatEtcList>(std::move(formats))).detach();
  return S_OK;
}

// Escape or a missing handler cancels. The drag goes on while the left or right button is down;
// once both are up, the shift state is kept for DropSourceEnd and the handler may still turn the
// drop down.
HRESULT TZCLDropSource::QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) {
  if (EscapePressed || !FHandler) return DRAGDROP_S_CANCEL;
  if (KeyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
  bool allow = true;
  FShiftState = KeyboardStateToShiftState();
  FHandler->DropSourceDrop(allow);
  return allow ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

HRESULT TZCLDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

TZCLDropSource* CreateDropSource(IZCLDropSourceOperation* Handler, TComponent* Control) {
  return Create<TZCLDropSource>(Control, Handler);
}

// True from before the handler's begin call until after its end call, for a drag on any thread.
bool IsDragging() { return GDragCount.load() > 0; }
