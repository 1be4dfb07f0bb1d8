/*
 * Holds the state of one file (tags, stream data, mark, cover and lyrics) and serves it to skin
 * elements through named binding services. LoadInfo is the centre: it cancels what is running,
 * clears the old state, copies the new record and, if asked to, starts the requests for lyrics and
 * cover. The results come back through LyricsReceived and AlbumArtReceived, which replace the
 * state under FLock and then announce it. The services read the provider at the time of the call.
 * The mark is looked up on demand and refreshed by core messages.
 */
#include "zse/providers/ZSE.Providers.FileInfo.h"

#include <cmath>

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.Helpers.h"

namespace {

class TFileInfoService : public TZSEBindingProviderCustomService {
  ZCL_CLASS(TFileInfoService, TZSEBindingProviderCustomService)
 public:
  explicit TFileInfoService(TZSEProviderFileInfo* AOwner) : TZSEBindingProviderCustomService(AOwner) {}

 protected:
  TZSEProviderFileInfo* Provider() const { return static_cast<TZSEProviderFileInfo*>(FOwner); }
  // Works without a loaded file too: FFileInfo is created in the constructor and later cleared or
  // refilled, not replaced.
  const TZBLStreamInfo& Stream() const { return Provider()->GetFileInfo()->GetStreamInfo(); }
};

class TZSEProviderFileInfoBitrateService : public TFileInfoService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderFileInfoBitrateService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceDataInteger)
 public:
  using TFileInfoService::TFileInfoService;
  Integer GetIntegerValue() override { return Stream().Bitrate; }
};

class TZSEProviderFileInfoDurationService : public TFileInfoService,
                                            public IZSEBindingServiceDataText,
                                            public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderFileInfoDurationService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceDataText, IZSEBindingServiceDataInteger)
 public:
  using TFileInfoService::TFileInfoService;
  // Cuts off the part of a second: 215900 gives 215. GetTextValue formats this same number, so
  // text and number agree.
  Integer GetIntegerValue() override { return static_cast<Integer>(Stream().Duration / 1000); }
  String GetTextValue() override {
    return TZCLTimeFormat::Format(static_cast<Single>(GetIntegerValue()),
                                  TimePart(tpHours) | TimePart(tpMinutes) | TimePart(tpSeconds), u":", false);
  }
};

class TZSEProviderFileInfoFreqService : public TFileInfoService,
                                        public IZSEBindingServiceDataText,
                                        public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderFileInfoFreqService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceDataText, IZSEBindingServiceDataInteger)
 public:
  using TFileInfoService::TFileInfoService;
  // Whole kilohertz with the rest cut off: 44100 gives 44. The text pads it to three digits, as
  // "044".
  Integer GetIntegerValue() override { return static_cast<Integer>(Stream().SampleRate / 1000); }
  String GetTextValue() override { return FormatFloat(u"000", GetIntegerValue()); }
};

class TZSEProviderFileInfoBitDepthService : public TFileInfoService,
                                            public IZSEBindingServiceDataText,
                                            public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderFileInfoBitDepthService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceDataText, IZSEBindingServiceDataInteger)
 public:
  using TFileInfoService::TFileInfoService;
  // The sign of the bit depth marks floating-point samples and isn't part of the number: -32 gives
  // 32 here and "32 bit float" as text. A depth of 0 gives an empty text.
  Integer GetIntegerValue() override { return std::abs(static_cast<Integer>(Stream().BitDepth)); }
  String GetTextValue() override {
    const Integer depth = Stream().BitDepth;
    if (depth == 0) return String();
    return IntToStr(std::abs(depth)) + u" bit" + (depth < 0 ? u" float" : u"");
  }
};

// The provider's lines of the debug log (written only while debug logging is on).
void DebugLog(const String& Text) { LogWrite(DefaultLogFile(), u"prvFileInfo", Text); }

const Char* BoolText(bool Value) { return Value ? u"True" : u"False"; }

class TZSEProviderFileInfoAlbumArtService : public TFileInfoService,
                                            public IZSEBindingServiceImage,
                                            public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderFileInfoAlbumArtService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceImage, IZSEBindingServiceAction)
 public:
  using TFileInfoService::TFileInfoService;
  bool GetAccessible() override { return Provider()->GetAlbumArt() != nullptr; }
  void Prepare() override {}
  void Draw(TZSERenderBuffer* Target, const TRect& R) override {
    // Without a cover, or when it couldn't be drawn, there is no buffer and the target stays as it
    // was. The buffer belongs to the provider's cache and must not be freed here.
    if (TZSERenderBuffer* buffer = Provider()->GetCoverBuffer(R)) Target->DrawDib(R, buffer, 255, TZCLBlendMode{});
  }
  TSize GetImageSize() override { return Provider()->GetAlbumArtSize(); }
  Integer GetState() override { return 0; }
  void Execute() override { Provider()->ShowAlbumArt(); }
};

class TZSEProviderFileInfoMarkService : public TFileInfoService,
                                        public IZSEBindingServiceRating,
                                        public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderFileInfoMarkService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceRating, IZSEBindingServiceDataInteger)
 public:
  using TFileInfoService::TFileInfoService;
  // The low six bits of a mark hold tenths of a star, and 0x40 is a separate flag. 45 gives 4 here
  // and 4.5 from GetValue; 0x6D, which is 0x40 + 45, gives the same numbers with Flag set.
  Integer GetIntegerValue() override { return (Provider()->GetMark() & 0x3F) / 10; }
  Single GetValue(bool& Flag) override {
    const Byte mark = Provider()->GetMark();
    Flag = (mark & 0x40) != 0;
    return static_cast<Single>(mark & 0x3F) / 10;
  }
  void SetValue(Single Value) override { Provider()->SetMark(Value); }
};

class TZSEProviderFileInfoMarkAvailableService : public TFileInfoService, public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSEProviderFileInfoMarkAvailableService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceDataBoolean)
 public:
  using TFileInfoService::TFileInfoService;
  // Tells skins whether a mark can be offered. SetMark is less strict and tests just for a loaded
  // file.
  bool GetBooleanValue() override {
    return GetFileManager()->GetMusicLibrary() && Provider()->HasFile() &&
           !zcIsURL(Provider()->GetFileInfo()->GetFileName());
  }
};

class TZSEProviderFileInfoSourceService : public TFileInfoService, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderFileInfoSourceService, TFileInfoService)
  RTL_INTERFACES(TFileInfoService, IZSEBindingServiceDataInteger)
 public:
  using TFileInfoService::TFileInfoService;
  Integer GetIntegerValue() override { return zcIsURL(Provider()->GetFileInfo()->GetFileName()) ? 2 : 0; }
};

}  // namespace

TZSEProviderFileInfo::TZSEProviderFileInfo(TComponent* AOwner)
    : TZSECustomProvider(AOwner),
      FCoverCache(Create<TZCLValueCacheManager<TRect, TZSERenderBuffer*>>(4)),
      FFileInfo(Create<TZBLPlayingFileInfo>()),
      FLock(Create<TZCLCriticalSection>(this, u"Lock")),
      FLyrics(Create<TZBLSubTitles>()) {
  // The cache holds plain pointers, so without this handler removed buffers would leak. It has to
  // be set again whenever a new cache is made.
  FCoverCache->OnRemove = {this, &TZSEProviderFileInfo::CoverRemoved};
  TZSEBindingProvider* binding = GetBinding();
  binding->RegisterService(u"FileInfo", this);
  binding->RegisterService(u"Bitrate", new TZSEProviderFileInfoBitrateService(this));
  binding->RegisterService(u"Duration", new TZSEProviderFileInfoDurationService(this));
  binding->RegisterService(u"CoverArt", new TZSEProviderFileInfoAlbumArtService(this));
  binding->RegisterService(u"SampleRate", new TZSEProviderFileInfoFreqService(this));
  binding->RegisterService(u"BitDepth", new TZSEProviderFileInfoBitDepthService(this));
  binding->RegisterService(u"Mark", new TZSEProviderFileInfoMarkService(this));
  binding->RegisterService(u"MarkAvailable", new TZSEProviderFileInfoMarkAvailableService(this));
  binding->RegisterService(u"Source", new TZSEProviderFileInfoSourceService(this));
  // Hooked last, so that a message finds the members and services in place.
  ProviderHookCore(this);
}

void TZSEProviderFileInfo::BeforeDestruction() {
  // First no more messages, then no more results: the receivers' callbacks hold a plain this
  // pointer. Both steps have to come before the destructor frees FLock and FFileInfo, which they
  // use.
  ProviderUnhookCore(this);
  CancelRequests();
  TZSECustomProvider::BeforeDestruction();
}

TZSEProviderFileInfo::~TZSEProviderFileInfo() {
  Free(FCoverCache);
  Free(FFileInfo);
  Free(FLyrics);
  Free(FLock);
}

// Value can be null, as GetCoverBuffer stores failed attempts as well.
void TZSEProviderFileInfo::CoverRemoved(TObject*, TZSERenderBuffer* const& Value) { Free(Value); }

TZCLCustomExpressionFactory* TZSEProviderFileInfo::GetFormatter() {
  return TZEPHFileInfoFormatStringFactory::Instance();
}

void TZSEProviderFileInfo::AlbumArtChanged() { GetBinding()->Changed(u"CoverArt"); }

// Leaves out "CoverArt", whose announcement may have to wait for a request; LoadInfo decides that.
void TZSEProviderFileInfo::InfoChanged() {
  for (const Char* name : {u"Bitrate", u"SampleRate", u"BitDepth", u"Duration", u"Source"}) GetBinding()->Changed(name);
  MarkChanged();
  TextChanged();
}

// Includes "FileInfo", so that texts made by FormatText are refreshed when the mark changes.
void TZSEProviderFileInfo::MarkChanged() {
  for (const Char* name : {u"Mark", u"MarkAvailable", u"FileInfo"}) GetBinding()->Changed(name);
}

void TZSEProviderFileInfo::TextChanged() { GetBinding()->Changed(u"FileInfo"); }

void TZSEProviderFileInfo::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT&) {
  switch (Message) {
    // Param2 carries a file name and Param1 its mark. Messages about other files are passed over.
    case 8204: {
      if (!Param2 || !HasFile()) return;
      const String name(static_cast<const Char*>(Param2));
      // File names are case-sensitive here: "A.flac" and "a.flac" are two files.
      if (name == FFileInfo->GetFileName()) UpdateMark(Param1 <= 0 ? 0 : FileMarkFromInt(Param1));
      break;
    }
    case 8206:
      // 0 means not looked up rather than no mark, so the next GetMark asks the file manager
      // again.
      if (HasFile()) UpdateMark(0);
      break;
    case 8211:
      CancelRequests();
      break;
    default:
      break;
  }
}

// Copies the other provider's record and cover and requests nothing. A null or empty Source clears
// this provider.
void TZSEProviderFileInfo::LoadFrom(TZSEProviderFileInfo* Source) {
  if (Source && Source->HasFile())
    LoadInfo(Source->FFileInfo, Source->FAlbumArt.get(), false);
  else
    LoadInfo(nullptr, nullptr, true);
}

void TZSEProviderFileInfo::LoadFileInfo(const TZBLCustomFileInfo* Record) { LoadInfo(Record, nullptr, true); }

// Replaces the whole state; a null Record leaves the provider empty. The lock is held from the
// first change to the last announcement, so a result from another thread can't mix with a
// half-loaded state.
void TZSEProviderFileInfo::LoadInfo(const TZBLCustomFileInfo* Record, IZEPHImage* Image, bool Fetch) {
  // Image may belong to a provider whose state is about to be copied: hold it first.
  IPtr<IZEPHImage> image(Image);
  DebugLog(u"LoadInfo(" + (Record ? Record->GetFileName() : String(u"nil")) + u")");
  bool pending = false;
  {
    TZCLLockGuard locked(*FLock);
    NotifyAlbumArtChanging();
    // Cancelled before the state is touched, so that an answer for the previous file doesn't end
    // up in the new one.
    CancelRequests();
    // Buffers are stored by rectangle alone, so an old one would show the previous cover at the
    // same place. A new cache rules that out.
    Free(FCoverCache);
    FCoverCache = Create<TZCLValueCacheManager<TRect, TZSERenderBuffer*>>(4);
    FCoverCache->OnRemove = {this, &TZSEProviderFileInfo::CoverRemoved};
    FAlbumArt = nullptr;
    FMarkCache = 0;
    FLyrics->Clear();
    FFileInfo->Clear();
    FFileInfo->SetFileName(String());
    if (Record) {
      FFileInfo->Assign(Record);
      FAlbumArt = image;
      // A file without a title gets one derived from its name. This changes the provider's copy;
      // Record stays as it is.
      if (FFileInfo->GetValue(fitTitle).empty())
        FFileInfo->SetValue(fitTitle, DisplayTitleFromFileName(FFileInfo->GetFileName()));
      if (Fetch) {
        InternalFetchLyrics();
        if (!image) InternalFetchAlbumArt(false);
        // A request that was answered at once has already cleared FAlbumArtRequest. If it is still
        // set, AlbumArtReceived announces the cover later, and announcing here would make clients
        // show a missing cover in between.
        pending = FAlbumArtRequest != nullptr;
      }
    }
    InfoChanged();
    if (!pending) AlbumArtChanged();
  }
}

void TZSEProviderFileInfo::InternalFetchAlbumArt(bool Reload) {
  DebugLog(u"FetchAlbumArt(" + FFileInfo->GetFileName() + u")");
  TObjectHolder<TZEPHAlbumArtSearchOptions> options(Create<TZEPHAlbumArtSearchOptions>());
  // A private copy, because Reload switches the cache off for this one request and the global
  // options must keep their setting.
  options->CopyFrom(GlobalAlbumArtSearchOptions());
  if (Reload) options->SetUseCache(false);
  IPtr<TZEPHAlbumArtReceiver> receiver(Create<TZEPHAlbumArtReceiver>(
      [this](IZEPHImage* Image, IZEPHImageContainer* Container) { AlbumArtReceived(Image, Container); }));
  FAlbumArtRequest = receiver;
  // The search gets its own copy of the record, as FFileInfo can be cleared or refilled while it
  // runs.
  auto* record = Create<TZBLFileInfo>();
  record->Assign(FFileInfo);
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(record, true)));
  // If the request throws, the receiver is forgotten, so no request that failed to start is left
  // looking like a pending one.
  TScopeGuard forgetRequest([this] { FAlbumArtRequest = nullptr; });
  // A result delivered inside the request has already released FAlbumArtRequest: the handle
  // goes to the local reference.
  receiver->SetTaskHandle(TZEPHServiceAlbumArts::RequestByFileInfo(info.get(), receiver.get(), options.Get()));
  forgetRequest.Dismiss();
}

void TZSEProviderFileInfo::AlbumArtReceived(IZEPHImage* Image, IZEPHImageContainer* Container) {
  IPtr<IZEPHImage> kept;
  // Takes the picture from Image or Container. If kept is null, the provider has no cover from
  // here on.
  TZEPHImageHelper::GetImage(kept, Image, Container);
  {
    TZCLLockGuard locked(*FLock);
    DebugLog(String(u"AlbumArtReceived(") + BoolText(kept != nullptr) + u")");
    Free(FCoverCache);
    FCoverCache = Create<TZCLValueCacheManager<TRect, TZSERenderBuffer*>>(4);
    FCoverCache->OnRemove = {this, &TZSEProviderFileInfo::CoverRemoved};
    FAlbumArtRequest = nullptr;
    FAlbumArt = kept;
    FFileInfo->SetAlbumArt(nullptr);
  }
  // Placed after the guard, so this method doesn't hold the lock while clients react. When the
  // result arrives inside LoadInfo, the outer guard still does.
  AlbumArtChanged();
}

void TZSEProviderFileInfo::InternalFetchLyrics() {
  const String& text = FFileInfo->GetValue(fitLyrics);
  // Lyrics from the tags win when the options allow it and the tag has text; no request is made
  // then.
  if (GlobalLyricsSearchOptions()->GetReadFromTags() && !text.empty()) {
    FLyrics->LoadFromString(text, TZBLSubTitlesFormatLRC::Class());
    return;
  }
  DebugLog(u"FetchLyrics(" + FFileInfo->GetFileName() + u")");
  IPtr<TZEPHLyricsReceiver> receiver(
      Create<TZEPHLyricsReceiver>([this](TZBLSubTitles* Container) { LyricsReceived(Container); }));
  // Stored before the request: an answer given inside the call clears this member, and setting it
  // afterwards would bring back a finished request.
  FLyricsRequest = receiver;
  try {
    receiver->SetTaskHandle(TZEPHServiceLyrics::RequestLyrics(FFileInfo, receiver.get()));
  } catch (...) {
    FLyricsRequest = nullptr;
    throw;
  }
}

void TZSEProviderFileInfo::LyricsReceived(TZBLSubTitles* Container) {
  {
    TZCLLockGuard locked(*FLock);
    DebugLog(String(u"LyricsReceived(") + BoolText(Container && Container->Count() > 0) + u")");
    FLyricsRequest = nullptr;
    if (Container)
      FLyrics->Assign(Container);
    else
      FLyrics->Clear();
    // Written back to the record, so that FormatText works with the lyrics that were found and not
    // with the old tag.
    FFileInfo->SetValue(fitLyrics, FLyrics->ToString());
  }
  TextChanged();
}

void TZSEProviderFileInfo::CancelAlbumArtRequest() {
  TZCLLockGuard locked(*FLock);
  // The request is moved out of the member first, so whatever follows finds none pending. Without
  // a request this does nothing.
  if (IPtr<TZEPHAlbumArtReceiver> request = std::move(FAlbumArtRequest)) {
    DebugLog(u"CancelAlbumArtRequest");
    request->Cancel();
    request = nullptr;
    DebugLog(u"CancelAlbumArtRequest.Done");
  }
}

void TZSEProviderFileInfo::CancelLyricsRequest() {
  TZCLLockGuard locked(*FLock);
  if (IPtr<TZEPHLyricsReceiver> request = std::move(FLyricsRequest)) {
    DebugLog(u"CancelLyricsRequest");
    request->Cancel();
    request = nullptr;
    DebugLog(u"CancelLyricsRequest.Done");
  }
}

// Both calls take FLock again, and LoadInfo already holds it around this one, so the lock has to
// allow nested entry by the same thread.
void TZSEProviderFileInfo::CancelRequests() {
  TZCLLockGuard locked(*FLock);
  CancelAlbumArtRequest();
  CancelLyricsRequest();
}

// Searches again with the cache off. The present cover stays in use until AlbumArtReceived
// replaces it, possibly with none.
void TZSEProviderFileInfo::ReloadAlbumArt() {
  CancelAlbumArtRequest();
  InternalFetchAlbumArt(true);
}

TSize TZSEProviderFileInfo::GetAlbumArtSize() const {
  TSize size{0, 0};
  // A failed GetSize may have left something in size, so zeros are returned explicitly.
  if (!FAlbumArt || FAlbumArt->GetSize(size) < 0) return TSize{0, 0};
  return size;
}

bool TZSEProviderFileInfo::ShowAlbumArt() {
  // The local reference keeps the picture alive if a load replaces FAlbumArt while it is being
  // shown.
  IPtr<IZEPHImage> image = FAlbumArt;
  if (!image) return false;
  auto* record = Create<TZBLFileInfo>();
  record->Assign(FFileInfo);
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(record, true)));
  ::ShowAlbumArt(info.get(), image.get());
  return true;
}

// FMarkCache has three states: 0 is not looked up, 128 is looked up without finding a mark, and
// other values are the mark itself. Storing 128 saves asking the file manager on each call. It has
// none of the bits in 0x3F and 0x40, so the services read it as 0 without the flag.
TZEPHFileMark TZSEProviderFileInfo::GetMark() {
  if (FMarkCache != 0) return FMarkCache;
  TZEPHFileMark mark = 0;
  if (HasFile() && GetFileManager()->TryGetFileMark(FFileInfo->GetFileName(), mark) && mark != 0)
    FMarkCache = mark;
  else
    FMarkCache = 128;
  return FMarkCache;
}

HRESULT TZSEProviderFileInfo::SetMark(Single Value) {
  if (!HasFile()) return S_FALSE;
  // Nothing is written when the same value is already set without the flag: 45 against 4.5 ends
  // here. With 0x6D the value is equal too, but 0x40 is set, so it is written. An unmarked file
  // has 128, so setting 0 ends here as well.
  const Byte mark = GetMark();
  // Half stars count: 4.5 is not 4.
  if (static_cast<Single>(mark & 0x3F) / 10 == Value && (mark & 0x40) == 0) return S_FALSE;
  return GetFileManager()->SetFileMark(FFileInfo->GetFileName(), FileMarkFromFloat(Value, false));
}

void TZSEProviderFileInfo::UpdateMark(Byte Value) {
  // Keeps repeated messages from refreshing clients for nothing. Going from 128 to 0 does count as
  // a change and makes them ask again.
  if (Value == FMarkCache) return;
  FMarkCache = Value;
  MarkChanged();
}

// Keeps the drawn cover per rectangle, so repeated paints don't render the picture again. The
// result belongs to the cache: callers must not free it, and it becomes invalid when its entry is
// removed or the cover changes.
TZSERenderBuffer* TZSEProviderFileInfo::GetCoverBuffer(const TRect& R) {
  TZCLLockGuard locked(*FLock);
  if (!FAlbumArt) return nullptr;
  TZSERenderBuffer* buffer = nullptr;
  if (FCoverCache->TryGetValue(R, buffer)) return buffer;
  try {
    buffer = TZSERenderBuffer::New(R.Width(), R.Height());
    if (FAlbumArt->Draw(buffer->GetHandle(), TRect(0, 0, R.Width(), R.Height()), 1, nullptr) < 0) FreeAndNil(buffer);
  } catch (const Exception&) {
    FreeAndNil(buffer);
  }
  // A failure is stored too, as null, so a picture that can't be drawn isn't tried again at the
  // next paint.
  FCoverCache->Add(R, buffer);
  return buffer;
}

void TZSEProviderFileInfo::NotifyAlbumArtChanging() {
  GetBinding()->EnumClients<IZSEBindingClientImage>(
      [](const IPtr<IZSEBindingClientImage>& Client) { Client->ImageChanged(); });
}

String TZSEProviderFileInfo::FormatText(const String& Template) {
  if (!HasFile()) return String();
  // Held until the text is ready, since the context is set up from FFileInfo, which a lyrics
  // result could change meanwhile.
  TZCLLockGuard locked(*FLock);
  TZEPHFileInfoFormatStringContext context;
  // The playlist index is shown counting from one: 0 becomes 1.
  context.Setup(FFileInfo, FFileInfo->PlaylistItemIndex + 1, FFileInfo->PlaylistItemCount, FFileInfo->GetText(0));
  return VarToStr(GetFormatter()->Evaluate(Template, &context));
}
