/*
 * Builds HTTP requests, runs them through HttpPerform and turns every failure into an error code
 * and text. TZCLHttp collects address, body, range and callbacks through chained setters; Run and
 * RunNoThread wrap it in a TZCLHttpRequestTask. The task's Execute creates a THttpConnection,
 * whose Request composes the headers, moves cookies to the cookie store and lends the callbacks of
 * a TTransfer to HttpPerform. An exception inside those callbacks is kept and raised again after
 * HttpPerform returns. The outcome lands in FErrorInfo, which RunNoThread returns and Complete
 * passes to the completion callback.
 */
#include "zcl/base/ZCL.Web.Http.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "os/OS.Http.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Stream.h"

namespace {

constexpr const char16_t* SCanceled = u"The operation has been canceled by user.";
constexpr const char16_t* SCannotWrite = u"Cannot write data to the stream.";
constexpr const char16_t* SCannotPost = u"Cannot post data to the server.";
constexpr const char16_t* SRangeNotSupported = u"Range is not supported by Server";
constexpr const char16_t* SNotAccepted = u"Content type is not accepted";

// Frees a TObject at the end of a scope.
struct TObjectGuard {
  TObject* Obj;
  ~TObjectGuard() { Free(Obj); }
};

// Runs Call on the main thread (waiting for it) when Sync, else here.
template <class R, class F>
R CallIn(bool Sync, F&& Call) {
  if (!Sync) return Call();
  R result{};
  // The lambda writes into this frame's result, so returning before it has run would leave it a
  // dangling reference.
  TZCLMainThread::RunProc([&] { result = Call(); }, true);
  return result;
}

bool IsBlank(Char C) { return C == u' ' || C == u'\t'; }

}  // namespace

// ---- header text -----------------------------------------------------------------------------

bool THttpHeaders::Find(StringView Headers, StringView Name, String& Value, Integer& Start, Integer& Finish) {
  // Start and Finish are 1-based, with Finish just past the line's text. In "A: 1\r\nB: 2",
  // looking for "B" finds the line at index 6 and gives Value "2", Start 7 and Finish 11.
  Value.clear();
  Start = Finish = 0;
  if (Name.empty()) return false;
  size_t lineStart = 0;
  while (lineStart <= Headers.size()) {
    size_t lineEnd = Headers.find(u"\r\n", lineStart);
    if (lineEnd == StringView::npos) lineEnd = Headers.size();
    const StringView line = Headers.substr(lineStart, lineEnd - lineStart);
    // The size test must come first, as it makes the index of the colon valid. Requiring the colon
    // right after the name keeps "Content" from matching "Content-Type: x".
    if (line.size() > Name.size() && line[Name.size()] == u':' && SameText(line.substr(0, Name.size()), Name)) {
      size_t at = Name.size() + 1;
      while (at < line.size() && IsBlank(line[at])) ++at;
      Value = String(line.substr(at));
      Start = static_cast<Integer>(lineStart) + 1;
      Finish = static_cast<Integer>(lineEnd) + 1;
      return true;
    }
    lineStart = lineEnd + 2;
  }
  return false;
}

bool THttpHeaders::Extract(String& Headers, StringView Name, String& Value) {
  Integer start = 0, finish = 0;
  if (!Find(Headers, Name, Value, start, finish)) return false;
  // The extra 2 takes the line's CRLF along: extracting "A" from "A: 1\r\nB: 2" deletes 5 - 1 + 2
  // = 6 characters and leaves "B: 2". On a last line without CRLF the count reaches past the end,
  // so this relies on Delete stopping there.
  Delete(Headers, start, finish - start + 2);
  return true;
}

// ---- connection ------------------------------------------------------------------------------

THttpConnection::THttpConnection(const TZCLWebURL& AURL) : FURL(AURL), FSettings(TZCLWebSettings::Snapshot()) {}

// Merges the defaults with the URL's custom headers. Each name passed to add is cut out of the
// local copy of the custom text, so a custom value replaces the default instead of being sent
// beside it; what remains of that text is appended at the end.
String THttpConnection::BuildHeaders(const String& Method, IZCLWebRequestRange* Range) const {
  String custom = FURL.CustomHeaders;
  TZCLStringList* lines = Create<TZCLStringList>();
  TObjectGuard guard{lines};
  // The port belongs in Host unless it is the scheme's own.
  String host = u"Host: " + FURL.Host;
  if (!FURL.PortIsDefault && FURL.Port > 0 && FURL.Port != (FURL.Secure ? 443 : 80)) host += u":" + IntToStr(FURL.Port);
  lines->Add(host);
  auto add = [&](StringView Name, const String& Default) {
    String value = Default;
    String found;
    // A custom line with an empty value suppresses the default, because value becomes empty and no
    // line is added.
    if (THttpHeaders::Extract(custom, Name, found)) value = found;
    if (!value.empty()) lines->Add(String(Name) + u": " + value);
  };
  add(u"User-Agent", FSettings.UserAgent);
  add(u"Connection", u"keep-alive");
  add(u"Keep-Alive", u"300");
  if (SameText(Method, u"POST")) add(u"Content-Type", u"application/x-www-form-urlencoded");
  if (Range && (Range->GetOffset() > 0 || Range->GetSize() > 0)) {
    const Int64 offset = Range->GetOffset(), size = Range->GetSize();
    String value = u"bytes=" + IntToStr(offset) + u"-";
    // The end is inclusive: offset 100 with size 50 gives "bytes=100-149". A negative size leaves
    // the end open, as in "bytes=100-".
    if (size >= 0) value += IntToStr(offset + size - 1);
    add(u"Range", value);
  }
  lines->Add(custom);
  // Trimming drops the blank end left when the custom text is empty or ends in CRLF.
  return Trim(lines->GetDelimitedText(u"\r\n", false));
}

namespace {

// One run of THttpConnection::Request: the callbacks handed to the transfer, which never raise
// into it; the first exception is kept and raised once the transfer has ended.
struct TTransfer {
  // These pointers are borrowed from the caller of Request and must stay valid until the transfer
  // has ended. CheckAnswer and Progress dereference OnAccept and OnProgress without a null test;
  // only the function behind them may be empty.
  IZCLWebRequestRange* Range = nullptr;
  const THttpAcceptProc* OnAccept = nullptr;
  const THttpProgressProc* OnProgress = nullptr;
  const THttpDataProc* OnData = nullptr;
  THttpResponse* Response = nullptr;
  std::exception_ptr Error;

  // Body going up: one block read from the stream at a time.
  TStream* PostData = nullptr;
  Int64 PostTotal = 0;
  Int64 PostDone = 0;
  // Set once the last progress report is due; from then on ReadBody returns 0 as soon as the
  // current block is used up.
  bool PostFinalPass = false;
  std::vector<Byte> PostBlock;
  size_t PostBlockPos = 0;

  // Body coming down: gathered into blocks of HttpBlockSize bytes.
  std::vector<Byte> Received;
  Int64 ReceivedTotal = 0;

  void Keep(std::exception_ptr E) {
    if (!Error) Error = std::move(E);
  }

  void FillResponse(const THttpResponseHead& Head) {
    THttpResponse& r = *Response;
    // An unknown (negative) length becomes 0, so later code can't tell it from an empty body:
    // progress then gets a total of 0, and a size limit lets the response pass.
    r.ContentLength = Head.ContentLength < 0 ? 0 : Head.ContentLength;
    r.ContentRange = Head.ContentRange;
    r.ContentType = Head.ContentType;
    r.StatusCode = Head.StatusCode;
    r.StatusText = Head.StatusText;
    r.RawHeaders.clear();
    StringView raw = Head.RawHeaders;
    size_t at = 0;
    while (at < raw.size()) {
      size_t end = raw.find(u"\r\n", at);
      if (end == StringView::npos) end = raw.size();
      r.RawHeaders.append(raw.substr(at, end - at));
      // Each line ends in a zero character instead of CRLF: "A: 1\r\nB: 2" is stored as "A: 1\0B:
      // 2\0".
      r.RawHeaders += u'\0';
      at = end + 2;
    }
  }

  void CheckAnswer() {
    const THttpResponse& r = *Response;
    // A server that ignores the range answers 200 with the whole body, which would be taken for
    // the part starting at the offset. As this test precedes the status test, a 404 to such a
    // request is reported as -3, not as 404.
    if (Range && Range->GetOffset() >= 1) {
      if (r.StatusCode != 206) throw EHttpError(SRangeNotSupported, -3);
      if (r.ContentRange.empty()) throw EHttpError(SRangeNotSupported, -3);
      if (r.ContentLength == 0) throw EHttpError(SRangeNotSupported, -3);
    }
    if (!r.IsSuccess()) throw EHttpError(r.StatusText, r.StatusCode);
    // Asked last, so the callback sees only successful responses that also passed the range test.
    if (*OnAccept && !(*OnAccept)(r)) throw EHttpError(SNotAccepted, -3);
  }

  bool Accept(const THttpResponseHead& Head) {
    try {
      FillResponse(Head);
      CheckAnswer();
      return true;
    } catch (...) {
      Keep(std::current_exception());
      return false;
    }
  }

  void Progress(Int64 Done, Int64 Total) {
    // A false return counts as a cancel, whether it comes from the user's callback or from the
    // task's stop check.
    if (*OnProgress && !(*OnProgress)(Done, Total)) throw EHttpError(SCanceled, -2);
  }

  // Hands one block to the data callback. A refusal is a write failure; an exception of the
  // callback is the caller's own and is raised as it is once the transfer has ended.
  bool Deliver(const Byte* Data, size_t Size) {
    try {
      if (!(*OnData)(Data, static_cast<Cardinal>(Size))) throw EHttpWriteError(SCannotWrite, -1);
      ReceivedTotal += static_cast<Int64>(Size);
      Progress(ReceivedTotal, Response->ContentLength);
      return true;
    } catch (...) {
      Keep(std::current_exception());
      return false;
    }
  }

  // Chunks of whatever size are regrouped, so the data callback gets full blocks until the final
  // one. With a block size of N, a first chunk of N + 10 bytes causes one Deliver and leaves 10
  // bytes held for the next call or for Flush.
  bool Receive(const Byte* Data, size_t Size) {
    while (Size > 0) {
      if (Received.capacity() < HttpBlockSize) Received.reserve(HttpBlockSize);
      const size_t n = std::min(Size, HttpBlockSize - Received.size());
      Received.insert(Received.end(), Data, Data + n);
      Data += n;
      Size -= n;
      if (Received.size() == HttpBlockSize) {
        const bool ok = Deliver(Received.data(), Received.size());
        Received.clear();
        if (!ok) return false;
      }
    }
    return true;
  }

  // Hands over the incomplete last block. Request calls it only after a successful transfer, so
  // the tail of a failed one never reaches the data callback.
  bool Flush() {
    if (Received.empty()) return true;
    const bool ok = Deliver(Received.data(), Received.size());
    Received.clear();
    return ok;
  }

  // Reads the next block from the stream; the pass that reads nothing reports the total once more.
  // An exception of the stream is raised as it is once the transfer has ended.
  void NextPostBlock() {
    PostBlock.resize(HttpBlockSize);
    const Integer got = PostData->Read(PostBlock.data(), static_cast<Integer>(HttpBlockSize));
    PostBlock.resize(got > 0 ? static_cast<size_t>(got) : 0);
    PostBlockPos = 0;
    if (got <= 0) {
      PostFinalPass = true;
    } else {
      PostDone += got;
    }
    Progress(PostDone, PostTotal);
  }

  // Returns the number of bytes copied, 0 at the end of the body and -1 after an exception has
  // been kept. Buffer may be smaller than the block; PostBlockPos then marks where the next call
  // goes on, and the stream is read again only when the block is used up.
  Int64 ReadBody(Byte* Buffer, Int64 Size) {
    try {
      if (PostBlockPos == PostBlock.size()) {
        if (PostFinalPass) return 0;
        // If one read yields a whole 10-byte body, this reports 10 of 10, the test below reports
        // it again and sets the flag, and the call after the last byte returns 0. An empty stream
        // sets the flag in here, with a single report of 0 of 0.
        NextPostBlock();
        // The transfer may stop asking once the announced size went out: the last pass now.
        if (!PostFinalPass && PostDone >= PostTotal) {
          PostFinalPass = true;
          Progress(PostDone, PostTotal);
        }
      }
      const size_t n = std::min(static_cast<size_t>(Size), PostBlock.size() - PostBlockPos);
      std::memcpy(Buffer, PostBlock.data() + PostBlockPos, n);
      PostBlockPos += n;
      return static_cast<Int64>(n);
    } catch (...) {
      Keep(std::current_exception());
      return -1;
    }
  }
};

String OSUrl(const TZCLWebURL& URL) {
  String path = URL.Path.empty() ? String(u"/") : URL.Path;
  return String(URL.Secure ? u"https://" : u"http://") + URL.Host + u":" + IntToStr(URL.Port) + path;
}

// Throws on both paths. Only a positive code is passed on as it is, since negative codes carry
// this file's own meanings, such as -2 for a cancel; other failures become -1.
void RaiseFailure(const THttpResult& Result) {
  if (Result.ErrorCode > 0) throw EHttpError(Result.ErrorText, Result.ErrorCode);
  throw EHttpError(Format(u"Internal connection error (%s)", {Result.ErrorText}), -1);
}

}  // namespace

// Blocks until the transfer has ended and returns normally only on success. Response is filled as
// soon as the head arrives, so after a refused answer it still holds the status and headers.
void THttpConnection::Request(THttpResponse& Response, const String& Method, IZCLWebRequestRange* Range,
                              TStream* PostData, const THttpAcceptProc& OnAccept, const THttpProgressProc& OnProgress,
                              const THttpDataProc& OnData, const std::function<bool()>& IsCanceled) {
  Response = THttpResponse();
  String headers = BuildHeaders(Method, Range);
  // Cookies go to the cookie store of the host instead of the header text.
  String cookie;
  const String cookieUrl = String(FURL.Secure ? u"https://" : u"http://") + FURL.Host;
  // Extract removes one line per call, so the loop handles several Cookie lines and leaves none in
  // the text that is sent. "a=1; b=2" becomes two HttpSetCookie calls, one for "a=1" and one for
  // "b=2".
  while (THttpHeaders::Extract(headers, u"Cookie", cookie)) {
    // A Cookie line holds "name=value" pairs only, separated by ";".
    size_t at = 0;
    while (at <= cookie.size()) {
      size_t end = cookie.find(u';', at);
      if (end == String::npos) end = cookie.size();
      const String pair = Trim(StringView(cookie).substr(at, end - at));
      if (!pair.empty()) HttpSetCookie(cookieUrl, pair);
      at = end + 1;
    }
  }

  TTransfer transfer;
  transfer.Range = Range;
  transfer.OnAccept = &OnAccept;
  transfer.OnProgress = &OnProgress;
  transfer.OnData = &OnData;
  transfer.Response = &Response;

  THttpRequest request;
  request.Method = Method;
  request.Url = OSUrl(FURL);
  request.Headers = headers;
  request.TimeOutMs = FSettings.TimeOut;
  // 0 means no proxy and 2 the configured one; every other value falls back to the system's
  // setting.
  switch (FSettings.ProxyMode) {
    case 0:
      request.Proxy.Mode = THttpProxyMode::Direct;
      break;
    case 2:
      request.Proxy.Mode = THttpProxyMode::Custom;
      request.Proxy.Server = Trim(FSettings.Proxy.Server);
      TryStrToInt(Trim(FSettings.Proxy.ServerPort), request.Proxy.Port);
      request.Proxy.UserName = FSettings.Proxy.UserName;
      request.Proxy.Password = FSettings.Proxy.UserPass;
      break;
    default:
      request.Proxy.Mode = THttpProxyMode::System;
      break;
  }
  if (PostData) {
    // Rewinding sends the whole stream wherever the caller left it, and lets a repeated run send
    // it again.
    PostData->SetPosition(0);
    transfer.PostData = PostData;
    transfer.PostTotal = PostData->GetSize();
    request.BodySize = transfer.PostTotal;
    request.ReadBody = [&transfer](Byte* Buffer, Int64 Size) { return transfer.ReadBody(Buffer, Size); };
  }
  request.OnAccept = [&transfer](const THttpResponseHead& Head) { return transfer.Accept(Head); };
  if (OnData) request.OnData = [&transfer](const Byte* Data, size_t Size) { return transfer.Receive(Data, Size); };
  if (IsCanceled) request.IsCanceled = IsCanceled;

  const THttpResult result = HttpPerform(request);
  // Comes before the outcome is looked at: HttpPerform saw just false or -1 from the callback,
  // while the kept exception holds the real reason.
  if (transfer.Error) std::rethrow_exception(transfer.Error);
  switch (result.Outcome) {
    case THttpOutcome::Success:
      // No exception was kept up to here, so a failed Flush means Deliver has just stored the one
      // raised here.
      if (OnData && !transfer.Flush()) std::rethrow_exception(transfer.Error);
      return;
    case THttpOutcome::Canceled:
      throw EHttpError(SCanceled, -2);
    case THttpOutcome::Refused:
      throw EHttpError(SNotAccepted, -3);
    case THttpOutcome::WriteFailed:
      throw EHttpWriteError(SCannotWrite, -1);
    case THttpOutcome::SendFailed:
      throw EHttpError(SCannotPost, -1);
    case THttpOutcome::Failed:
      RaiseFailure(result);
  }
  RaiseFailure(result);
}

// ---- request ---------------------------------------------------------------------------------

TZCLHttp::~TZCLHttp() {
  if (FPostDataOwned) Free(FPostData);
}

IPtr<IZCLHttpRequest> TZCLHttp::Request(const String& Method, const String& Address) {
  TZCLHttp* request = Create<TZCLHttp>();
  // Takes a reference before the address is parsed, so the request has an owner if ParseHttp
  // throws.
  IPtr<IZCLHttpRequest> result(request);
  request->FMethod = Method;
  request->FURL = TZCLWebURL::ParseHttp(Address);
  return result;
}

bool TZCLHttp::Check(const TZCLWebErrorInfo& Info) {
  if (!Info.IsSuccess()) throw EZCLWebError(Info);
  return true;
}

IZCLHttpRequest* TZCLHttp::OnAccept(Int64 MaxSize) {
  // A limit of 0 or less changes nothing and keeps an accept callback set earlier. With 1000, a
  // length of 1000 passes and 1001 is refused.
  if (MaxSize > 0) {
    FOnAccept = [MaxSize](const THttpResponse& Response) { return Response.ContentLength <= MaxSize; };
    FOnAcceptSync = false;
  }
  return this;
}

IZCLHttpRequest* TZCLHttp::OnAccept(THttpAcceptProc Proc, bool Sync) {
  FOnAccept = std::move(Proc);
  FOnAcceptSync = Sync;
  return this;
}

IZCLHttpRequest* TZCLHttp::OnComplete(THttpCompleteProc Proc, bool Sync) {
  FOnComplete = std::move(Proc);
  FOnCompleteSync = Sync;
  return this;
}

IZCLHttpRequest* TZCLHttp::OnData(const IPtr<IZCLDataContainer>& Container) {
  // The lambda's own reference keeps the container alive as long as the request holds the
  // callback. The lock is taken per block, and the guard releases it even when Write throws.
  IPtr<IZCLDataContainer> container = Container;
  FOnData = [container](const void* Data, Cardinal Size) {
    TMemoryStream* stream = container->LockData();
    struct TUnlock {
      IZCLDataContainer* C;
      ~TUnlock() { C->UnlockData(); }
    } unlock{container.get()};
    return stream->Write(Data, static_cast<Integer>(Size)) == static_cast<Integer>(Size);
  };
  return this;
}

IZCLHttpRequest* TZCLHttp::OnData(THttpDataProc Proc) {
  FOnData = std::move(Proc);
  return this;
}

IZCLHttpRequest* TZCLHttp::OnData(TStream* Stream) {
  // Only the pointer is captured, so the stream must outlive the run. A short write returns false,
  // which Deliver turns into a write error.
  FOnData = [Stream](const void* Data, Cardinal Size) {
    return Stream->Write(Data, static_cast<Integer>(Size)) == static_cast<Integer>(Size);
  };
  return this;
}

IZCLHttpRequest* TZCLHttp::SetPostData(TStream* Stream, bool Owned) {
  // Passing the same stream again must not free it; only the ownership flag changes then.
  if (FPostDataOwned && FPostData != Stream) Free(FPostData);
  FPostData = Stream;
  FPostDataOwned = Owned;
  return this;
}

IZCLHttpRequest* TZCLHttp::SetPostData(const AnsiString& Bytes) {
  return SetPostData(Create<TZCLAnsiStringStream>(Bytes), true);
}

IZCLHttpRequest* TZCLHttp::OnProgress(THttpProgressProc Proc, bool Sync) {
  FOnProgress = std::move(Proc);
  FOnProgressSync = Sync;
  return this;
}

IZCLHttpRequest* TZCLHttp::SetRange(const IPtr<IZCLWebRequestRange>& Range) {
  FRange = Range;
  return this;
}

IZCLHttpRequest* TZCLHttp::SetPriority(TZCLTaskPriority Value) {
  FPriority = Value;
  return this;
}

// The task keeps its own reference in FRequestRef, so the caller may drop the request right after
// this call.
TObjHandle TZCLHttp::Run() { return TaskDispatcher()->Run(Create<TZCLHttpRequestTask>(this)); }

TZCLWebErrorInfo TZCLHttp::RunNoThread() {
  // Holds the request while it runs, also when the caller's reference is a temporary.
  IPtr<IZCLHttpRequest> self(this);
  TZCLTaskDispatcher::RunInCurrentThread(Create<TZCLHttpRequestTask>(this));
  return FErrorInfo;
}

TZCLWebErrorInfo TZCLHttp::RunNoThread(TZCLTaskCancelCallback CheckCanceled) {
  // The callback stays set, so later runs of this request, Run included, ask it too.
  FCheckCanceled = std::move(CheckCanceled);
  return RunNoThread();
}

// ---- task ------------------------------------------------------------------------------------

TZCLHttpRequestTask::TZCLHttpRequestTask(TZCLHttp* ARequest) : FRequest(ARequest), FRequestRef(ARequest) {}

TZCLTaskPriority TZCLHttpRequestTask::GetPriority() { return FRequest->FPriority; }

bool TZCLHttpRequestTask::StopRequested() {
  return IsCanceled() || (FRequest->FCheckCanceled && FRequest->FCheckCanceled());
}

bool TZCLHttpRequestTask::Accept(const THttpResponse& Response) {
  // The stop check comes first, so a stopped task no longer calls the user's callback, nor waits
  // for the main thread to run it.
  if (StopRequested()) return false;
  if (!FRequest->FOnAccept) return true;
  return CallIn<bool>(FRequest->FOnAcceptSync, [&] { return FRequest->FOnAccept(Response); });
}

bool TZCLHttpRequestTask::Progress(Int64 Done, Int64 Total) {
  if (StopRequested()) return false;
  if (!FRequest->FOnProgress) return true;
  return CallIn<bool>(FRequest->FOnProgressSync, [&] { return FRequest->FOnProgress(Done, Total); });
}

void TZCLHttpRequestTask::Execute() {
  TZCLHttp& r = *FRequest;
  // Each run reports its own outcome, not that of an earlier run.
  r.FErrorInfo = TZCLWebErrorInfo();
  try {
    THttpConnection* connection = Create<THttpConnection>(r.FURL);
    TObjectGuard guard{connection};
    // Leaves FErrorInfo as it was just reset; Complete then records the cancel.
    if (IsCanceled()) return;
    THttpResponse response;
    // Accept and progress go through this task's methods, which check for a stop and may switch to
    // the main thread. The data callback is handed over directly, so it gets neither.
    connection->Request(
        response, r.FMethod, r.FRange.get(), r.FPostData,
        [this](const THttpResponse& Response) { return Accept(Response); },
        [this](Int64 Done, Int64 Total) { return Progress(Done, Total); }, r.FOnData,
        [this] { return StopRequested(); });
  } catch (const EHttpError& e) {
    // An HTTP error is an ordinary outcome and ends here as a code and text. The other handlers
    // record theirs too but throw again, so the code running the task also sees the exception.
    r.FErrorInfo = e.Info;
  } catch (const Exception& e) {
    r.FErrorInfo.Initialize(-1, e.GetMessage());
    throw;
  } catch (const std::exception& e) {
    r.FErrorInfo.Initialize(-1, UTF8ToString(e.what()));
    throw;
  } catch (...) {
    r.FErrorInfo.Initialize(-1, u"Unknown error");
    throw;
  }
}

void TZCLHttpRequestTask::Complete() {
  inherited::Complete();
  // Replaces whatever Execute left: a cancel noticed in Accept was recorded as -3, and one noticed
  // before the transfer began left no error at all.
  if (IsCanceled()) FRequest->FErrorInfo.Initialize(-2, SCanceled);
  if (!FRequest->FOnComplete) return;
  // A copy, because a completion callback that runs the request again makes Execute reset
  // FErrorInfo.
  const TZCLWebErrorInfo info = FRequest->FErrorInfo;
  if (FRequest->FOnCompleteSync)
    TZCLMainThread::RunProc([this, info] { FRequest->FOnComplete(info); }, true);
  else
    FRequest->FOnComplete(info);
}
