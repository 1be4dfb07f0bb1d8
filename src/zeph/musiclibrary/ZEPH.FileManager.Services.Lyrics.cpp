/*
 * Serves lyrics requests in background tasks and wraps timed-text containers as lyrics objects
 * that plugins can use. A plugin enters through GetLyrics and the program through RequestLyrics;
 * both end in Request, which starts a task. The task's Execute lets providers fill one result
 * object, and Deliver hands that object to the receiver and the procedure. Initialization creates
 * the global options and the service and registers them with the core before requests can run;
 * finalization takes this apart again, with unregistration first.
 */
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.h"

#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.BuiltInExtensions.h"

namespace {
// Flags of IZEPHServiceFileStreaming: create a file for writing.
constexpr Cardinal StreamCreate = 1;

TZEPHLyricsSearchOptions* GGlobalOptions = nullptr;
// A plain pointer for typed access; GServiceRef holds the reference that keeps the service alive,
// so the two are set and cleared together.
TZEPHServiceLyricsImpl* GService = nullptr;
IPtr<IInterface> GServiceRef;
IPtr<IZEPHExtensionLyricsProvider> GFileBasedProvider;

String TextOf(IZEPHLyrics* Lyrics) { return Lyrics ? PropertyListReadString(Lyrics, ZEPH_LYRICS_TEXT) : String(); }

// Answers false, with Service nil, when there is no core or it offers no streaming; callers turn
// that into E_NOTIMPL.
bool GetFileStreaming(IPtr<IZEPHServiceFileStreaming>& Service) {
  Service = nullptr;
  TZEPHCore* core = TZEPHCore::InstanceIfExists();
  void* obj = nullptr;
  if (!core || core->QueryInterface(IIDOf<IZEPHServiceFileStreaming>(), &obj) != S_OK || !obj) return false;
  // QueryInterface has already counted a reference for the caller, so the pointer is adopted
  // rather than counted a second time.
  Service = IPtr<IZEPHServiceFileStreaming>::Adopt(static_cast<IZEPHServiceFileStreaming*>(obj));
  return true;
}
}  // namespace

// ---- search options ------------------------------------------------------------------------------

void TZEPHLyricsSearchOptions::DeclareProperties(TClassDeclaration<TZEPHLyricsSearchOptions>& D) {
  using C = TZEPHLyricsSearchOptions;
  // The defaults declared here have to agree with the field initializers in the class; change both
  // together.
  D.Property(u"SearchFiles", &C::GetSearchFiles, &C::SetSearchFiles).Default(true);
  D.Property(u"FileMasks", &C::GetFileMasks, &C::SetFileMasks);
  D.Property(u"SearchInternet", &C::GetSearchInternet, &C::SetSearchInternet).Default(false);
  D.Property(u"AutoSaveToFile", &C::GetAutoSaveToFile, &C::SetAutoSaveToFile).Default(false);
  D.Property(u"ReadFromTags", &C::GetReadFromTags, &C::SetReadFromTags).Default(true);
}

// A nil source fails the cast as well and leaves the options as they are.
void TZEPHLyricsSearchOptions::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZEPHLyricsSearchOptions*>(Source);
  if (!source) return;
  FSearchFiles = source->FSearchFiles;
  SetFileMasks(source->FFileMasks);
  FSearchInternet = source->FSearchInternet;
  FAutoSaveToFile = source->FAutoSaveToFile;
  FReadFromTags = source->FReadFromTags;
}

// "a\r\nb" is stored as "a;b". An empty line leaves an empty mask between two separators, which
// the file provider skips.
void TZEPHLyricsSearchOptions::SetFileMasks(const String& Value) { FFileMasks = zcStringReplace(Value, u"\r\n", u";"); }

TZEPHLyricsSearchOptions* GlobalLyricsSearchOptions() { return GGlobalOptions; }

// ---- the lyrics object ------------------------------------------------------------------------------

TZEPHSubTitlesAdapter::TZEPHSubTitlesAdapter() : TZEPHSubTitlesAdapter(Create<TZBLSubTitles>(), soOwned) {}

TZEPHSubTitlesAdapter::TZEPHSubTitlesAdapter(TZBLSubTitles* ASubTitles, TStreamOwnership AOwnership)
    : TZEPHMappedObjectAdapter(ASubTitles, AOwnership) {
  // Providers fill it on workers; a container belongs to one request at a time.
  FThreadSafe = true;
  // The base constructor has set FObject by now, which the mappings need.
  MapProperties();
}

// Each mapping ties a property number to a named property of the current FObject, so this has to
// run again whenever the container changes. Text and type are not mapped; the variant getter works
// them out.
void TZEPHSubTitlesAdapter::MapProperties() {
  MapProperty(ZEPH_LYRICS_LYRICIST, u"Lyricist", FObject);
  MapProperty(ZEPH_LYRICS_OFFSET, u"Offset", FObject);
  MapProperty(ZEPH_LYRICS_ALBUM, u"Album", FObject);
  MapProperty(ZEPH_LYRICS_TITLE, u"Title", FObject);
  MapProperty(ZEPH_LYRICS_CREATOR, u"Creator", FObject);
  MapProperty(ZEPH_LYRICS_CREATOR_APP, u"CreatorApp", FObject);
  MapProperty(ZEPH_LYRICS_CREATOR_APP_VERSION, u"CreatorAppVersion", FObject);
}

void TZEPHSubTitlesAdapter::SetObject(TObject* AObject) {
  TObject* old = FObject;
  // Decided before the inherited call replaces FObject. Setting the same container again must not
  // free it, so it keeps its ownership.
  const bool ownedOld = FOwnership == soOwned && old && old != AObject;
  inherited::SetObject(AObject);
  // A container handed in later is only lent.
  if (ownedOld) {
    // Freed only after the adapter has moved to the new container, so FObject does not point to a
    // dead object in between.
    Free(old);
    FOwnership = soReference;
  }
  MapProperties();
}

// The exception for an unknown code becomes E_INVALIDARG in the guard around the callers.
TZBLSubTitlesFormatClass TZEPHSubTitlesAdapter::FormatOf(Integer Code) const {
  switch (Code) {
    case ZEPH_LYRICS_FORMAT_TEXT:
      return TZBLSubTitlesFormatTXT::Class();
    case ZEPH_LYRICS_FORMAT_LRC:
      return TZBLSubTitlesFormatLRC::Class();
    case ZEPH_LYRICS_FORMAT_SRT:
      return TZBLSubTitlesFormatSRT::Class();
    default:
      throw EInvalidArgument(ClassName());
  }
}

// Other extensions, and names without one, count as plain text, so the result is a code that
// FormatOf accepts.
Integer TZEPHSubTitlesAdapter::CodeOfFileName(const String& FileName) {
  const String ext = zcExtractFileExt(FileName);
  if (zcSameText(ext, u".lrc")) return ZEPH_LYRICS_FORMAT_LRC;
  if (zcSameText(ext, u".srt")) return ZEPH_LYRICS_FORMAT_SRT;
  return ZEPH_LYRICS_FORMAT_TEXT;
}

// Empties the container but keeps the object, so pointers obtained from GetSubTitles stay valid.
HRESULT TZEPHSubTitlesAdapter::DoReset() {
  GetSubTitles()->Clear();
  return S_OK;
}

// The type is derived from the content at each read: 2 when the container has timestamps,
// otherwise 1.
void TZEPHSubTitlesAdapter::DoGetValueAsVariant(Integer PropertyID, Variant& Value, HRESULT& Result) {
  if (PropertyID == ZEPH_LYRICS_TEXT)
    Value = GetSubTitles()->ToString();
  else if (PropertyID == ZEPH_LYRICS_TYPE)
    Value = GetSubTitles()->HasTimestamps() ? 2 : 1;
  else
    inherited::DoGetValueAsVariant(PropertyID, Value, Result);
}

// Text set as a property is parsed as LRC; a caller that has another format must use
// LoadFromString with its code. The type has no branch here because it follows from the content.
void TZEPHSubTitlesAdapter::DoSetValueAsVariant(Integer PropertyID, const Variant& Value, HRESULT& Result) {
  if (PropertyID == ZEPH_LYRICS_TEXT)
    GetSubTitles()->LoadFromString(Value.AsString(), TZBLSubTitlesFormatLRC::Class());
  else
    inherited::DoSetValueAsVariant(PropertyID, Value, Result);
}

// Every operation answers by result: nothing may cross into a plugin as an exception. An unknown
// format code is an invalid argument.
#define LYRICS_GUARD(Body)            \
  if (!FObject) return E_HANDLE;      \
  try {                               \
    Body                              \
  } catch (const EInvalidArgument&) { \
    return E_INVALIDARG;              \
  } catch (...) {                     \
    return E_UNEXPECTED;              \
  }

// Source must wrap a container of the program: LyricsSubTitles raises for other objects, and the
// guard turns that into an error result.
HRESULT TZEPHSubTitlesAdapter::Assign(IZEPHLyrics* Source) {
  LYRICS_GUARD(GetSubTitles()->Assign(LyricsSubTitles(Source)); return S_OK;)
}

// The copy gets its own container. Lyrics is set only after the copy succeeded, so a failure
// leaves the caller's variable as it was.
HRESULT TZEPHSubTitlesAdapter::Clone(IPtr<IZEPHLyrics>& Lyrics){LYRICS_GUARD({
  IPtr<IZEPHLyrics> clone(static_cast<IZEPHLyrics*>(Create<TZEPHSubTitlesAdapter>()));
  const HRESULT r = clone->Assign(this);
  if (r != S_OK) return r;
  Lyrics = clone;
  return S_OK;
})}

HRESULT TZEPHSubTitlesAdapter::Add(IZEPHString* Text, Integer Start, Integer Finish) {
  LYRICS_GUARD(GetSubTitles()->Add(PluginStringText(Text), Start, Finish); return S_OK;)
}

HRESULT TZEPHSubTitlesAdapter::Delete(Integer Index){LYRICS_GUARD({
  if (Index < 0 || Index >= GetSubTitles()->Count()) return E_INVALIDARG;
  GetSubTitles()->Delete(Index);
  return S_OK;
})}

// When no part matches, Index still receives the negative value and Text is left alone.
HRESULT TZEPHSubTitlesAdapter::Find(Integer Time, Integer& Index, IPtr<IZEPHString>& Text){LYRICS_GUARD({
  Index = GetSubTitles()->FindIndex(Time);
  if (Index < 0) return E_FAIL;
  Text = MakePluginString(GetSubTitles()->Parts(Index)->Text);
  return S_OK;
})}

// Index runs from 0 to Count - 1; outside that range the output arguments are not written.
HRESULT TZEPHSubTitlesAdapter::GetPart(Integer Index, Integer& Start, Integer& Finish,
                                       IPtr<IZEPHString>& Text){LYRICS_GUARD({
  if (Index < 0 || Index >= GetSubTitles()->Count()) return E_INVALIDARG;
  const TZBLSubTitlesPart* part = GetSubTitles()->Parts(Index);
  Start = part->Start;
  Finish = part->Finish;
  Text = MakePluginString(part->Text);
  return S_OK;
})}

HRESULT TZEPHSubTitlesAdapter::GetCount(Integer& Count) {
  LYRICS_GUARD(Count = GetSubTitles()->Count(); return S_OK;)
}

// The format comes from the file name alone, not from the content: "a.SRT" is read as SRT and
// "a.txt" as text. A negative result of the streaming service is passed on unchanged.
HRESULT TZEPHSubTitlesAdapter::LoadFromFile(IZEPHString* FileName){LYRICS_GUARD({
  IPtr<IZEPHServiceFileStreaming> streaming;
  if (!GetFileStreaming(streaming)) return E_NOTIMPL;
  IPtr<IZEPHStream> stream;
  const HRESULT r = streaming->CreateStreamForFile(FileName, 0, -1, -1, stream);
  if (r < 0) return r;
  if (!stream) return E_FAIL;
  return LoadFromStream(stream.get(), CodeOfFileName(PluginStringText(FileName)));
})}

// The format is resolved before the container is touched, so an unknown code leaves the present
// lyrics intact.
HRESULT TZEPHSubTitlesAdapter::LoadFromStream(IZEPHStream* Stream, Integer Format){LYRICS_GUARD({
  if (!Stream) return E_INVALIDARG;
  const TZBLSubTitlesFormatClass format = FormatOf(Format);
  TZEPHStreamWrapper wrapper(Stream);
  GetSubTitles()->LoadFromStream(&wrapper, format);
  return S_OK;
})}

HRESULT TZEPHSubTitlesAdapter::LoadFromString(IZEPHString* Text, Integer Format) {
  LYRICS_GUARD(GetSubTitles()->LoadFromString(PluginStringText(Text), FormatOf(Format)); return S_OK;)
}

// The extension chooses the format here too, which is why the task's automatic save gets LRC
// merely by naming its file ".lrc".
HRESULT TZEPHSubTitlesAdapter::SaveToFile(IZEPHString* FileName){LYRICS_GUARD({
  IPtr<IZEPHServiceFileStreaming> streaming;
  if (!GetFileStreaming(streaming)) return E_NOTIMPL;
  IPtr<IZEPHStream> stream;
  const HRESULT r = streaming->CreateStreamForFile(FileName, StreamCreate, -1, -1, stream);
  if (r < 0) return r;
  if (!stream) return E_FAIL;
  return SaveToStream(stream.get(), CodeOfFileName(PluginStringText(FileName)));
})}

// The format is resolved before anything is written, so an unknown code leaves the stream
// untouched.
HRESULT TZEPHSubTitlesAdapter::SaveToStream(IZEPHStream* Stream, Integer Format){LYRICS_GUARD({
  if (!Stream) return E_INVALIDARG;
  const TZBLSubTitlesFormatClass format = FormatOf(Format);
  TZEPHStreamWrapper wrapper(Stream);
  GetSubTitles()->SaveToStream(&wrapper, format);
  return S_OK;
})}

HRESULT TZEPHSubTitlesAdapter::SaveToString(IPtr<IZEPHString>& Text, Integer Format) {
  LYRICS_GUARD(Text = MakePluginString(GetSubTitles()->SaveToString(FormatOf(Format))); return S_OK;)
}

#undef LYRICS_GUARD

// The pointer is borrowed from the lyrics object; do not free it, and keep that object alive while
// using it.
TZBLSubTitles* LyricsSubTitles(IZEPHLyrics* Lyrics) {
  return static_cast<TZBLSubTitles*>(AdapterGetObjectChecked(Lyrics, TZBLSubTitles::StaticClass()));
}

// ---- the service -------------------------------------------------------------------------------------

HRESULT TZEPHServiceLyricsImpl::GetLyrics(IZEPHFileInfo* FileInfo, Integer Flags, TZEPHLyricsCallback Callback,
                                          void* UserData, TZEPHTaskHandle& TaskID) {
  try {
    // The callback is wrapped as a receiver so that plugin requests take the same path as the
    // program's own. Nil options select the global ones.
    IPtr<IZEPHLyricsReceiver> receiver(Create<TZEPHLyricsCallbackReceiver>(Callback, UserData));
    TObjHandle task = 0;
    Request(FileInfo, Flags, receiver.get(), nullptr, nullptr, task);
    // Set only once Request has returned, so the callback can run before the caller knows the
    // handle; with the wait flag it is expected to. While the service terminates the handle is 0
    // and the result is still S_OK.
    TaskID = task;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHServiceLyricsImpl::CancelLyrics(TZEPHTaskHandle TaskID, Integer Flags) {
  try {
    // Only the wait bit of Flags is looked at.
    CancelTask(TaskID, (Flags & ZEPH_LYRICS_CANCEL_WAIT) != 0);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

void TZEPHServiceLyricsImpl::Request(IZEPHFileInfo* FileInfo, Integer Flags, IZEPHLyricsReceiver* Receiver,
                                     const TZEPHServiceLyricsReceiveProcRef& ReceiveProc,
                                     TZEPHLyricsSearchOptions* Options, TObjHandle& Task) {
  // Cleared first so that the early return while terminating reports "no task".
  Task = 0;
  if (IsTerminating()) return;
  if (!Options) Options = GlobalLyricsSearchOptions();
  Task =
      TaskDispatcher()->Run(Create<TZEPHServiceLyricsAsyncTask>(this, FileInfo, Flags, Receiver, ReceiveProc, Options));
  if (Flags & ZEPH_LYRICS_REQUEST_WAIT) WaitForTask(Task);
}

// ---- the task ----------------------------------------------------------------------------------------

TZEPHServiceLyricsAsyncTask::TZEPHServiceLyricsAsyncTask(TZEPHServiceLyricsImpl* AService, IZEPHFileInfo* AFileInfo,
                                                         Integer AFlags, IZEPHLyricsReceiver* AReceiver,
                                                         TZEPHServiceLyricsReceiveProcRef AReceiveProc,
                                                         TZEPHLyricsSearchOptions* AOptions)
    : TZEPHAbstractExtraFileInfoTask(AService),
      FFileInfo(AFileInfo),
      FFlags(AFlags),
      FResult(static_cast<IZEPHLyrics*>(Create<TZEPHSubTitlesAdapter>())),
      FOptions(Create<TZEPHLyricsSearchOptions>()),
      FReceiver(AReceiver),
      FReceiveProc(std::move(AReceiveProc)) {
  // The task works on its own copy of the program's records: the requester's object (a
  // plugin's, perhaps) is never touched, however the request ends.
  IPtr<IZEPHFileInfoInternal> internal;
  IPtr<IZEPHFileInfo> clone;
  // Only an object with the internal interface is cloned; otherwise, or when cloning fails,
  // FFileInfo keeps the object from the initializer list.
  if (AFileInfo && Supports(AFileInfo, internal) && AFileInfo->Clone(clone) == S_OK && clone) FFileInfo = clone;
  // Copied, so the requester may change or free its options afterwards. Without any, the new
  // object's own defaults apply.
  if (AOptions) FOptions->Assign(AOptions);
}

TZEPHServiceLyricsAsyncTask::~TZEPHServiceLyricsAsyncTask() { Free(FOptions); }

bool TZEPHServiceLyricsAsyncTask::AskProviders(Integer Category) {
  auto* service = static_cast<TZEPHServiceLyricsImpl*>(GetService());
  return service->ForEachProvider(Category, GetOwner(), [this](IZEPHExtensionLyricsProvider* Provider) {
    // Any result of 0 or more counts as an answer and ends the search; E_FAIL, for example, lets
    // the next provider try. The providers share FResult, so what one leaves in it is what the
    // next one receives.
    return Provider->Get(GetOwner(), FFileInfo.get(), FFlags, FResult.get()) >= 0;
  });
}

// A file answer ends the search, so the Internet is asked only when files are switched off or gave
// none. With the default options only file providers are asked.
void TZEPHServiceLyricsAsyncTask::Execute() {
  if (FOptions->GetSearchFiles() && AskProviders(ZEPH_LYRICS_PROVIDER_FILES)) return;
  if (FOptions->GetSearchInternet() && AskProviders(ZEPH_LYRICS_PROVIDER_INTERNET) && FOptions->GetAutoSaveToFile()) {
    const String name = PropertyListReadString(FFileInfo.get(), ZEPH_FILEINFO_FILE_NAME);
    // "Song.mp3" is saved as "Song.lrc". The result of the save is ignored, so a failed save does
    // not keep the found lyrics from being delivered.
    if (!name.empty()) FResult->SaveToFile(MakePluginString(zcChangeFileExt(name, u".lrc")).get());
  }
}

// Runs its receivers even when nothing was found; they then get the result object without lyrics.
void TZEPHServiceLyricsAsyncTask::Deliver() {
  IPtr<IZEPHFileInfoInternal> internal;
  // Done after the search, so providers have seen artist and title as they stood in the record;
  // cleaning earlier would change the names that file masks expand to.
  if (FFileInfo && Supports(FFileInfo.get(), internal) && internal->GetRecord())
    CleanArtistAndTitle(internal->GetRecord());
  if (FReceiver) FReceiver->Receive(FResult.get());
  if (FReceiveProc) {
    FReceiveProc(TextOf(FResult.get()), PropertyListReadString(FResult.get(), ZEPH_LYRICS_LYRICIST));
  }
}

// ---- receivers -----------------------------------------------------------------------------------------

TZEPHLyricsReceiver::TZEPHLyricsReceiver(TTarget ATarget)
    : FLock(this, u"LyricsReceiver"), FTarget(std::move(ATarget)) {}

// Copies the target under the lock so that Receive can call it with the lock released; a target
// that calls Cancel then does not meet a lock held by its own delivery. The target stays set until
// Cancel.
TZEPHLyricsReceiver::TTarget TZEPHLyricsReceiver::TakeTarget() {
  TZCLLockGuard guard(FLock);
  return FTarget;
}

void TZEPHLyricsReceiver::Receive(IZEPHLyrics* Lyrics) {
  if (TTarget target = TakeTarget()) target(LyricsSubTitles(Lyrics));
}

// The inner block releases the lock before the inherited Cancel, so a Receive on another thread is
// not blocked while that runs.
void TZEPHLyricsReceiver::Cancel() {
  {
    TZCLLockGuard guard(FLock);
    FTarget = nullptr;
  }
  inherited::Cancel();
}

// The text alone decides: lyrics that carry only a title or lyricist also arrive as nil.
void TZEPHLyricsCallbackReceiver::Receive(IZEPHLyrics* Lyrics) {
  if (FCallback) FCallback(TextOf(Lyrics).empty() ? nullptr : Lyrics, FUserData);
}

// ---- the program's access ------------------------------------------------------------------------------

TObjHandle TZEPHServiceLyrics::RequestLyrics(const TZBLCustomFileInfo* FileInfo, IZEPHLyricsReceiver* Receiver,
                                             TZEPHLyricsSearchOptions* Options) {
  IPtr<IZEPHServiceLyricsImpl> service;
  GetService(service);
  // FileInfo must not be nil. The adapter gets a clone, so the caller's record may change or go
  // away while the task runs.
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(FileInfo->Clone(), true)));
  TObjHandle task = 0;
  // Flags 0 means the call does not wait; nil options fall back to the global ones in Request.
  service->Request(info.get(), 0, Receiver, nullptr, Options, task);
  return task;
}

TZEPHServiceLyricsImpl* LyricsServiceInstance() { return GService; }

// ---- unit ------------------------------------------------------------------------------------------------

void detail::LyricsInitialization() {
  // The property declarations are registered before the first options object is created.
  RegisterPropertiesLazily<TZEPHLyricsSearchOptions>();
  GGlobalOptions = Create<TZEPHLyricsSearchOptions>();
  TZEPHCore* core = TZEPHCore::Instance();
  // Lets the core create an empty lyrics object when asked for the interface.
  core->RegisterCreateObjectProc(IIDOf<IZEPHLyrics>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHLyrics*>(Create<TZEPHSubTitlesAdapter>()));
  });
  // Lets the core wrap an existing container as a lyrics object, with the ownership the caller
  // states.
  TZEPHCoreAdaptersMap::Register(TZBLSubTitles::StaticClass(), [](TObject* AObject, TStreamOwnership AOwnership) {
    return IPtr<IInterface>(
        static_cast<IZEPHLyrics*>(Create<TZEPHSubTitlesAdapter>(static_cast<TZBLSubTitles*>(AObject), AOwnership)));
  });
  GService = Create<TZEPHServiceLyricsImpl>();
  GServiceRef = IPtr<IInterface>(static_cast<IZEPHServiceLyrics*>(GService));
  core->RegisterService(GServiceRef.get());
  // The provider follows the service because it is registered as an extension of that service. The
  // reference is kept for finalization, which needs it to unregister.
  GFileBasedProvider = TZEPHLyricsServiceBuiltInExtensions::Register(core);
}

void detail::LyricsFinalization() {
  // The core may already be gone, in which case there is nothing to unregister from. The provider
  // leaves before its service, the reverse of initialization.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) {
    if (GFileBasedProvider) core->UnregisterServiceExtension(IIDOf<IZEPHServiceLyrics>(), GFileBasedProvider.get());
    if (GServiceRef) core->UnregisterService(GServiceRef.get());
  }
  GFileBasedProvider = nullptr;
  // Must come before GServiceRef is released, since that may destroy the service GService points
  // to.
  if (GService) GService->Terminate();
  GService = nullptr;
  GServiceRef = nullptr;
  TZEPHCoreAdaptersMap::Unregister(TZBLSubTitles::StaticClass());
  // Freed after the service was terminated, because the file provider reads the global masks while
  // a task runs.
  Free(GGlobalOptions);
  GGlobalOptions = nullptr;
}
