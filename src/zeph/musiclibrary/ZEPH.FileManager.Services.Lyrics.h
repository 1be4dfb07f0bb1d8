#pragma once
// The lyrics service: finds the lyrics of a media file in the background through the providers
// registered with it (files beside the media file, plugins), and hands them over as a plugin
// lyrics object over a timed-text container.

#include <functional>

#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zeph/musiclibrary/ZBL.SubTitles.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.h"
#include "zeph/media/ZEPH.Media.Forward.h"

class TZEPHLyricsSearchOptions : public TPersistent {
  ZCL_CLASS(TZEPHLyricsSearchOptions, TPersistent)
 public:
  static void DeclareProperties(TClassDeclaration<TZEPHLyricsSearchOptions>& D);
  // Only from other options; anything else is ignored.
  void Assign(TPersistent* Source) override;

  // Ask the providers of files (category 1).
  bool GetSearchFiles() const { return FSearchFiles; }
  void SetSearchFiles(bool Value) { FSearchFiles = Value; }
  // File-name templates separated by ';'; lines typed one per line become one line.
  const String& GetFileMasks() const { return FFileMasks; }
  void SetFileMasks(const String& Value);
  // Ask the providers of the Internet (category 2).
  bool GetSearchInternet() const { return FSearchInternet; }
  void SetSearchInternet(bool Value) { FSearchInternet = Value; }
  // Lyrics found on the Internet are saved beside the media file as LRC.
  bool GetAutoSaveToFile() const { return FAutoSaveToFile; }
  void SetAutoSaveToFile(bool Value) { FAutoSaveToFile = Value; }
  // The lyrics in the file's tags are used when there are any.
  bool GetReadFromTags() const { return FReadFromTags; }
  void SetReadFromTags(bool Value) { FReadFromTags = Value; }

 private:
  bool FSearchFiles = true;
  String FFileMasks = u"%filename%;%artist% - %title%";
  bool FSearchInternet = false;
  bool FAutoSaveToFile = false;
  bool FReadFromTags = true;
};

// The options of requests that bring none.
TZEPHLyricsSearchOptions* GlobalLyricsSearchOptions();

// The plugin lyrics object over a container it owns (or was given).
class TZEPHSubTitlesAdapter : public TZEPHMappedObjectAdapter, public IZEPHLyrics {
  ZCL_CLASS(TZEPHSubTitlesAdapter, TZEPHMappedObjectAdapter)
  RTL_INTERFACES(TZEPHMappedObjectAdapter, IZEPHLyrics)
 public:
  // Over a new empty container.
  TZEPHSubTitlesAdapter();
  TZEPHSubTitlesAdapter(TZBLSubTitles* ASubTitles, TStreamOwnership AOwnership);
  // The container; providers fill it from any thread (one request at a time).
  TZBLSubTitles* GetSubTitles() const { return static_cast<TZBLSubTitles*>(FObject); }
  void SetObject(TObject* AObject) override;
  // 0 text, 1 LRC, 2 SRT; raises EInvalidArgument with the class name otherwise.
  TZBLSubTitlesFormatClass FormatOf(Integer Code) const;
  // ".lrc" 1, ".srt" 2 (ignoring case), else 0.
  static Integer CodeOfFileName(const String& FileName);

  HRESULT Assign(IZEPHLyrics* Source) override;
  HRESULT Clone(IPtr<IZEPHLyrics>& Lyrics) override;
  HRESULT Add(IZEPHString* Text, Integer Start, Integer Finish) override;
  HRESULT Delete(Integer Index) override;
  HRESULT Find(Integer Time, Integer& Index, IPtr<IZEPHString>& Text) override;
  HRESULT GetPart(Integer Index, Integer& Start, Integer& Finish, IPtr<IZEPHString>& Text) override;
  HRESULT GetCount(Integer& Count) override;
  HRESULT LoadFromFile(IZEPHString* FileName) override;
  HRESULT LoadFromStream(IZEPHStream* Stream, Integer Format) override;
  HRESULT LoadFromString(IZEPHString* Text, Integer Format) override;
  HRESULT SaveToFile(IZEPHString* FileName) override;
  HRESULT SaveToStream(IZEPHStream* Stream, Integer Format) override;
  HRESULT SaveToString(IPtr<IZEPHString>& Text, Integer Format) override;

 protected:
  HRESULT DoReset() override;
  void DoGetValueAsVariant(Integer PropertyID, Variant& Value, HRESULT& Result) override;
  void DoSetValueAsVariant(Integer PropertyID, const Variant& Value, HRESULT& Result) override;

 private:
  void MapProperties();
};

// The container behind a lyrics object; raises EInvalidCast when it is none of the program's.
TZBLSubTitles* LyricsSubTitles(IZEPHLyrics* Lyrics);

struct IZEPHLyricsReceiver : virtual IInterface {
  RTL_INTERFACE(IZEPHLyricsReceiver, IInterface, "{8D223F21-1AC6-4DDF-885B-26389C3D4009}")
  virtual void Receive(IZEPHLyrics* Lyrics) = 0;
};

// The lyrics text and the lyricist.
using TZEPHServiceLyricsReceiveProcRef = std::function<void(const String& Text, const String& Lyricist)>;

// Flags of a request: wait until the result was delivered.
constexpr Integer ZEPH_LYRICS_REQUEST_WAIT = 4;

struct IZEPHServiceLyricsImpl : virtual IZEPHCustomExtraFileInfoServiceImpl {
  RTL_INTERFACE(IZEPHServiceLyricsImpl, IZEPHCustomExtraFileInfoServiceImpl, "{123859C6-54C1-4B54-9951-1D273DC0D090}")
  // Options nil: the global ones. Task is 0 when the service terminates (nothing is delivered).
  virtual void Request(IZEPHFileInfo* FileInfo, Integer Flags, IZEPHLyricsReceiver* Receiver,
                       const TZEPHServiceLyricsReceiveProcRef& ReceiveProc, TZEPHLyricsSearchOptions* Options,
                       TObjHandle& Task) = 0;
};

class TZEPHServiceLyricsImpl : public TZEPHCustomExtraFileInfoServiceImpl<IZEPHExtensionLyricsProvider>,
                               public IZEPHServiceLyrics,
                               public virtual IZEPHServiceLyricsImpl {
  ZCL_CLASS(TZEPHServiceLyricsImpl, TZEPHCustomExtraFileInfoServiceImpl<IZEPHExtensionLyricsProvider>)
  RTL_INTERFACES(TZEPHCustomExtraFileInfoServiceImpl<IZEPHExtensionLyricsProvider>, IZEPHServiceLyrics,
                 IZEPHServiceLyricsImpl)
 public:
  Integer GetCategory(IZEPHExtensionLyricsProvider* Provider) override { return Provider->GetCategory(); }
  bool HasProviders(Integer Category) override {
    return TZEPHCustomExtraFileInfoServiceImpl<IZEPHExtensionLyricsProvider>::HasProviders(Category);
  }
  void Cancel(TObjHandle TaskHandle, bool Wait) override { CancelTask(TaskHandle, Wait); }
  void WaitFor(TObjHandle TaskHandle) override { WaitForTask(TaskHandle); }

  HRESULT GetLyrics(IZEPHFileInfo* FileInfo, Integer Flags, TZEPHLyricsCallback Callback, void* UserData,
                    TZEPHTaskHandle& TaskID) override;
  HRESULT CancelLyrics(TZEPHTaskHandle TaskID, Integer Flags) override;
  void Request(IZEPHFileInfo* FileInfo, Integer Flags, IZEPHLyricsReceiver* Receiver,
               const TZEPHServiceLyricsReceiveProcRef& ReceiveProc, TZEPHLyricsSearchOptions* Options,
               TObjHandle& Task) override;
};

// Serves one request: files first, then the Internet when the options ask.
class TZEPHServiceLyricsAsyncTask : public TZEPHAbstractExtraFileInfoTask {
  ZCL_CLASS(TZEPHServiceLyricsAsyncTask, TZEPHAbstractExtraFileInfoTask)
 public:
  TZEPHServiceLyricsAsyncTask(TZEPHServiceLyricsImpl* AService, IZEPHFileInfo* AFileInfo, Integer AFlags,
                              IZEPHLyricsReceiver* AReceiver, TZEPHServiceLyricsReceiveProcRef AReceiveProc,
                              TZEPHLyricsSearchOptions* AOptions);
  ~TZEPHServiceLyricsAsyncTask() override;
  void Execute() override;

 protected:
  void Deliver() override;

 private:
  bool AskProviders(Integer Category);
  IPtr<IZEPHFileInfo> FFileInfo;
  Integer FFlags;
  IPtr<IZEPHLyrics> FResult;
  TZEPHLyricsSearchOptions* FOptions;
  IPtr<IZEPHLyricsReceiver> FReceiver;
  TZEPHServiceLyricsReceiveProcRef FReceiveProc;
};

// The receiver of the program's own requests; Cancel drops the target first, so a late result
// reaches nobody.
class TZEPHLyricsReceiver : public TZEPHExtraFileInfoRequestProxy, public IZEPHLyricsReceiver {
  ZCL_CLASS(TZEPHLyricsReceiver, TZEPHExtraFileInfoRequestProxy)
  RTL_INTERFACES(TZEPHExtraFileInfoRequestProxy, IZEPHLyricsReceiver)
 public:
  using TTarget = std::function<void(TZBLSubTitles* SubTitles)>;
  explicit TZEPHLyricsReceiver(TTarget ATarget);
  void Receive(IZEPHLyrics* Lyrics) override;
  void Cancel() override;

 private:
  TTarget TakeTarget();
  TZCLCriticalSection FLock;
  TTarget FTarget;
};

// The receiver of a plugin's request: lyrics without text arrive as nil.
class TZEPHLyricsCallbackReceiver : public TInterfacedObject, public IZEPHLyricsReceiver {
  ZCL_CLASS(TZEPHLyricsCallbackReceiver, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHLyricsReceiver)
 public:
  TZEPHLyricsCallbackReceiver(TZEPHLyricsCallback ACallback, void* AUserData)
      : FCallback(ACallback), FUserData(AUserData) {}
  void Receive(IZEPHLyrics* Lyrics) override;

 private:
  TZEPHLyricsCallback FCallback;
  void* FUserData;
};

// The program's access to the service.
class TZEPHServiceLyrics : public TZEPHCustomExtraFileInfoService<TZEPHServiceLyrics, IZEPHServiceLyricsImpl> {
 public:
  static constexpr const Char* ServiceClassName = u"TZEPHServiceLyrics";
  // A request for a copy of the record; give the handle to the receiver (SetTaskHandle).
  static TObjHandle RequestLyrics(const TZBLCustomFileInfo* FileInfo, IZEPHLyricsReceiver* Receiver,
                                  TZEPHLyricsSearchOptions* Options = nullptr);
};

// The service the unit registered with the core (nil outside its life).
TZEPHServiceLyricsImpl* LyricsServiceInstance();

namespace detail {
void LyricsInitialization();
void LyricsFinalization();
}  // namespace detail
