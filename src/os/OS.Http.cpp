/*
 * Runs HTTP transfers through a libcurl that is loaded at run time, and keeps one cookie store for
 * the process. HttpPerform sets up a fresh easy handle per request and blocks in EasyPerform,
 * which calls back into the functions above it: header lines build the response head, then body
 * blocks pass the accept decision and go to the caller. Those callbacks share one TContext, and a
 * callback that ends the transfer records the outcome there first, because libcurl's own code
 * would show only an abort. The cookie functions use short-lived handles that make no transfer and
 * reach the store through the same share handle.
 */
#include "os/OS.Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::string N(StringView s) { return StringToUTF8(s); }

// libcurl is opened at the first transfer, not linked: its TLS, LDAP and SSH dependencies cost
// every start thousands of symbol lookups. Loaded once with the process's cookie store (one share
// handle, its data guarded by one mutex per kind); every call reaches libcurl through it, so none
// can come before its global set-up.
struct TCurl {
  void* Library = nullptr;
  decltype(&curl_global_init) GlobalInit = nullptr;
  decltype(&curl_easy_init) EasyInit = nullptr;
  decltype(&curl_easy_setopt) EasySetOpt = nullptr;
  decltype(&curl_easy_perform) EasyPerform = nullptr;
  decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
  decltype(&curl_easy_strerror) EasyStrError = nullptr;
  decltype(&curl_share_init) ShareInit = nullptr;
  decltype(&curl_share_setopt) ShareSetOpt = nullptr;
  decltype(&curl_slist_append) SListAppend = nullptr;
  decltype(&curl_slist_free_all) SListFreeAll = nullptr;
  decltype(&curl_url) Url = nullptr;
  decltype(&curl_url_set) UrlSet = nullptr;
  decltype(&curl_url_get) UrlGet = nullptr;
  decltype(&curl_url_cleanup) UrlCleanup = nullptr;
  decltype(&curl_free) Free = nullptr;
  // True only when the library opened and every function was found. Callers test it before they
  // use any of the pointers, which may be null otherwise.
  bool Available = false;
  CURLSH* Share = nullptr;
  // Indexed by the curl_lock_data value that libcurl passes, so work on cookies does not wait for
  // work on DNS entries.
  std::mutex Locks[CURL_LOCK_DATA_LAST];

  // The order matters: open the library, bind the functions, run the global set-up, then create
  // the share. On an early return Share stays null and Available false.
  TCurl() {
    Library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!Library) return;
    Available = Bind(GlobalInit, "curl_global_init") && Bind(EasyInit, "curl_easy_init") &&
                Bind(EasySetOpt, "curl_easy_setopt") && Bind(EasyPerform, "curl_easy_perform") &&
                Bind(EasyCleanup, "curl_easy_cleanup") && Bind(EasyStrError, "curl_easy_strerror") &&
                Bind(ShareInit, "curl_share_init") && Bind(ShareSetOpt, "curl_share_setopt") &&
                Bind(SListAppend, "curl_slist_append") && Bind(SListFreeAll, "curl_slist_free_all") &&
                Bind(Url, "curl_url") && Bind(UrlSet, "curl_url_set") && Bind(UrlGet, "curl_url_get") &&
                Bind(UrlCleanup, "curl_url_cleanup") && Bind(Free, "curl_free");
    if (!Available) return;
    GlobalInit(CURL_GLOBAL_DEFAULT);
    Share = ShareInit();
    // The lock functions and their user data are in place before any data kind is shared, as
    // transfers on several threads may use the share at once.
    ShareSetOpt(Share, CURLSHOPT_LOCKFUNC, &Lock);
    ShareSetOpt(Share, CURLSHOPT_UNLOCKFUNC, &Unlock);
    ShareSetOpt(Share, CURLSHOPT_USERDATA, this);
    ShareSetOpt(Share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    ShareSetOpt(Share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }

  // F is deduced from the field, so the untyped address from dlsym gets exactly the type declared
  // in curl.h. A false result ends the && chain in the constructor, and the remaining pointers
  // stay null.
  template <class F>
  bool Bind(F& Function, const char* Name) {
    Function = reinterpret_cast<F>(dlsym(Library, Name));
    return Function != nullptr;
  }

  // The access kind is ignored: readers and writers alike take the mutex exclusively.
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<TCurl*>(self)->Locks[data].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) { static_cast<TCurl*>(self)->Locks[data].unlock(); }
};

// Kept for the process: the share handle and libcurl stay until it ends.
TCurl& Curl() {
  // Initialization of a local static is thread-safe, so two first requests on different threads
  // still load and set up libcurl once. The object is never deleted, so no handle can outlive the
  // share it uses.
  static TCurl* curl = new TCurl;
  return *curl;
}

// State of one transfer, handed to the callbacks as their user pointer. It lives on the stack of
// HttpPerform and points to that call's request and result, which is enough because EasyPerform
// returns only when the transfer is over.
struct TContext {
  const THttpRequest* Request = nullptr;
  THttpResult* Result = nullptr;
  std::string HeaderText;      // raw lines of the response being received
  THttpResponseHead Head;      // parsed from HeaderText
  bool Accepted = false;       // the accept decision was made for the final response
  bool StopReason = false;     // a callback ended the transfer on purpose
  // Body bytes handed to libcurl so far, the running count given to OnSendProgress.
  Int64 Sent = 0;
};

// Header names are case-insensitive. The casts to unsigned char are needed because std::tolower is
// undefined for negative char values.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Strips blanks and line ends from both ends. A line of nothing else becomes empty, which callers
// use as the test for a blank line.
std::string TrimLine(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<TContext*>(user);
  detail::ReadHeaderLine(std::string_view(data, size * count), ctx->Head, ctx->HeaderText);
  // Any other count would make libcurl abort the transfer, so a header line that is not understood
  // is still reported as taken.
  return size * count;
}

bool Canceled(TContext* ctx) { return ctx->Request->IsCanceled && ctx->Request->IsCanceled(); }

// Makes the accept decision once, for the response whose body is about to arrive.
bool Accept(TContext* ctx) {
  if (ctx->Accepted) return true;
  ctx->Accepted = true;
  // A stop asked for by now is the caller's accept decision to make (a refusal).
  if (ctx->Request->OnAccept && !ctx->Request->OnAccept(ctx->Head)) {
    ctx->Result->Outcome = THttpOutcome::Refused;
    return false;
  }
  return true;
}

// Runs for each block of the body. The first block triggers the accept decision, so OnData never
// sees a byte of a response that was refused.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<TContext*>(user);
  size_t bytes = size * count;
  try {
    if (!Accept(ctx) || !ctx->Request->OnData) {
      // Outcome starts as Failed, so Failed here means nothing has been decided against the
      // response: it was accepted, but there is no OnData to take the body. That counts as
      // Success, while a Refused set by Accept is kept.
      if (ctx->Result->Outcome == THttpOutcome::Failed) ctx->Result->Outcome = THttpOutcome::Success;
      ctx->StopReason = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (Canceled(ctx)) {
      ctx->Result->Outcome = THttpOutcome::Canceled;
      ctx->StopReason = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (!ctx->Request->OnData(reinterpret_cast<const Byte*>(data), bytes)) {
      ctx->Result->Outcome = THttpOutcome::WriteFailed;
      ctx->StopReason = true;
      return CURL_WRITEFUNC_ERROR;
    }
  } catch (...) {
    // An exception must not unwind through libcurl: the request fails instead.
    ctx->Result->Outcome = THttpOutcome::WriteFailed;
    ctx->StopReason = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// Fills libcurl's upload buffer from the caller's source. Returning 0 tells libcurl that the body
// has ended; the abort value ends the whole transfer.
size_t OnReadBody(char* buffer, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<TContext*>(user);
  try {
    if (Canceled(ctx)) {
      ctx->Result->Outcome = THttpOutcome::Canceled;
      ctx->StopReason = true;
      return CURL_READFUNC_ABORT;
    }
    if (!ctx->Request->ReadBody) return 0;
    Int64 got = ctx->Request->ReadBody(reinterpret_cast<Byte*>(buffer), Int64(size * count));
    if (got < 0) {
      ctx->Result->Outcome = THttpOutcome::SendFailed;
      ctx->StopReason = true;
      return CURL_READFUNC_ABORT;
    }
    ctx->Sent += got;
    // The end of the body (got is 0) is not reported as progress. The total passed along is the
    // BodySize of the request.
    if (got > 0 && ctx->Request->OnSendProgress && !ctx->Request->OnSendProgress(ctx->Sent, ctx->Request->BodySize)) {
      ctx->Result->Outcome = THttpOutcome::Canceled;
      ctx->StopReason = true;
      return CURL_READFUNC_ABORT;
    }
    return size_t(got);
  } catch (...) {
    ctx->Result->Outcome = THttpOutcome::SendFailed;
    ctx->StopReason = true;
    return CURL_READFUNC_ABORT;
  }
}

// libcurl also calls this while no data moves, so a cancel is noticed during connecting or waiting
// for the server, when neither body callback runs. A non-zero return aborts the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ctx = static_cast<TContext*>(user);
  if (Canceled(ctx)) {
    ctx->Result->Outcome = THttpOutcome::Canceled;
    ctx->StopReason = true;
    return 1;
  }
  return 0;
}

// Maps libcurl's codes to the system error numbers that THttpResult promises. Several causes can
// share a number, for example every TLS failure listed gives 12175; codes not listed give -1.
Integer SystemCode(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return 12002;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
    case CURLE_COULDNT_CONNECT: return 12029;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return 12175;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return 12006;
    case CURLE_TOO_MANY_REDIRECTS: return 12156;
    default: return -1;
  }
}

}  // namespace

THttpResult HttpPerform(const THttpRequest& Request) {
  THttpResult result;
  TContext ctx;
  ctx.Request = &Request;
  ctx.Result = &result;
  TCurl& lib = Curl();
  CURL* curl = lib.Available ? lib.EasyInit() : nullptr;
  if (!curl) {
    result.ErrorCode = -1;
    result.ErrorText = lib.Available ? u"curl_easy_init failed" : u"libcurl.so.4 could not be loaded";
    return result;
  }
  // libcurl writes its detailed message here during the transfer, so the buffer has to outlive
  // EasyPerform. It stays empty when libcurl has no details, and the general text for the code is
  // used then.
  char error[CURL_ERROR_SIZE] = {};
  std::string url = N(Request.Url), method = N(Request.Method);
  lib.EasySetOpt(curl, CURLOPT_SHARE, lib.Share);
  lib.EasySetOpt(curl, CURLOPT_COOKIEFILE, "");  // turn the cookie engine on
  lib.EasySetOpt(curl, CURLOPT_URL, url.c_str());
  lib.EasySetOpt(curl, CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for time-outs, which would be unsafe in a process with
  // several threads.
  lib.EasySetOpt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.EasySetOpt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // Beyond ten redirects the transfer fails with CURLE_TOO_MANY_REDIRECTS, which SystemCode has a
  // number for.
  lib.EasySetOpt(curl, CURLOPT_MAXREDIRS, 10L);
  lib.EasySetOpt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.EasySetOpt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.EasySetOpt(curl, CURLOPT_BUFFERSIZE, long(HttpBlockSize));
  lib.EasySetOpt(curl, CURLOPT_UPLOAD_BUFFERSIZE, long(HttpBlockSize));
  if (Request.TimeOutMs > 0) {
    lib.EasySetOpt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(Request.TimeOutMs));
    // Send and receive time-outs: the transfer may not stall longer than that.
    lib.EasySetOpt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The option counts whole seconds: 30000 ms gives 30, while 500 ms would give 0 and switch the
    // check off, so at least 1 is used. There is no limit on the total time, and a slow but steady
    // download may run on.
    lib.EasySetOpt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(Request.TimeOutMs / 1000)));
  }
  std::string proxy;
  switch (Request.Proxy.Mode) {
    case THttpProxyMode::Direct: lib.EasySetOpt(curl, CURLOPT_PROXY, ""); break;
    case THttpProxyMode::System: break;  // libcurl reads http_proxy, https_proxy and no_proxy
    case THttpProxyMode::Custom:
      proxy = N(Request.Proxy.Server);
      // Without a port the server text is passed on alone; with one, "proxy" and 8080 become
      // "proxy:8080".
      if (Request.Proxy.Port > 0) proxy += ":" + std::to_string(Request.Proxy.Port);
      lib.EasySetOpt(curl, CURLOPT_PROXY, proxy.c_str());
      break;
  }
  std::string proxyUser = N(Request.Proxy.UserName), proxyPass = N(Request.Proxy.Password);
  if (Request.Proxy.Mode == THttpProxyMode::Custom && !proxyUser.empty()) {
    lib.EasySetOpt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
    lib.EasySetOpt(curl, CURLOPT_PROXYPASSWORD, proxyPass.c_str());
  }
  // libcurl keeps a pointer to this list and does not copy it, so it is freed only after
  // EasyPerform.
  curl_slist* headers = nullptr;
  {
    std::string text = N(Request.Headers);
    size_t start = 0;
    // Splits at CR LF and skips blank lines. "A: 1", CR LF, CR LF, "B: 2" has its first line end
    // at 4, a blank line at 6 and "B: 2" from 8. The last line needs no CR LF: end becomes the
    // text size, and start then lies past it, which ends the loop. The trimmed copy serves only
    // for the test; the line itself is added untrimmed.
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!TrimLine(line).empty()) headers = lib.SListAppend(headers, line.c_str());
      start = end + 2;
    }
  }
  // libcurl adds "Expect: 100-continue" to large bodies; the server is not asked to confirm.
  headers = lib.SListAppend(headers, "Expect:");
  lib.EasySetOpt(curl, CURLOPT_HTTPHEADER, headers);
  if (method == "GET") {
    lib.EasySetOpt(curl, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    // Naming HEAD as a custom method would change only the word sent, and libcurl would still wait
    // for a body. NOBODY makes it stop after the header.
    lib.EasySetOpt(curl, CURLOPT_NOBODY, 1L);
  } else {
    lib.EasySetOpt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // Comes after the choice of method because CURLOPT_HTTPGET turns uploading off again. A BodySize
  // of 0 still counts as a body, an empty one; only a negative size sends none.
  if (Request.BodySize >= 0) {
    lib.EasySetOpt(curl, CURLOPT_UPLOAD, 1L);
    lib.EasySetOpt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(Request.BodySize));
    lib.EasySetOpt(curl, CURLOPT_READFUNCTION, &OnReadBody);
    lib.EasySetOpt(curl, CURLOPT_READDATA, &ctx);
    // UPLOAD means PUT unless a method is named: keep the caller's method.
    lib.EasySetOpt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  lib.EasySetOpt(curl, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
  lib.EasySetOpt(curl, CURLOPT_HEADERDATA, &ctx);
  lib.EasySetOpt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  lib.EasySetOpt(curl, CURLOPT_WRITEDATA, &ctx);
  // Progress calls are off by default; without this line OnProgress would never run.
  lib.EasySetOpt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.EasySetOpt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  lib.EasySetOpt(curl, CURLOPT_XFERINFODATA, &ctx);

  CURLcode code = lib.EasyPerform(curl);
  // Copied whatever the result, so a caller also sees the status and headers of a response that
  // was refused or broke off.
  result.Head = ctx.Head;
  // Tested before the code, since a deliberate stop makes EasyPerform return an error too, and the
  // last branch would overwrite the outcome with Failed.
  if (ctx.StopReason) {
    // A callback ended the transfer; Outcome says why.
  } else if (code == CURLE_OK) {
    // A response without a body byte still gets its accept decision.
    result.Outcome = THttpOutcome::Success;
    // Accept returns true at once if OnBody has already asked. Otherwise, as with a HEAD request
    // or a 204 answer, OnAccept is asked here.
    if (!Accept(&ctx) && result.Outcome == THttpOutcome::Success) result.Outcome = THttpOutcome::Refused;
  } else {
    result.Outcome = THttpOutcome::Failed;
    result.ErrorCode = SystemCode(code);
    result.ErrorText = UTF8ToString(error[0] ? error : lib.EasyStrError(code));
  }
  lib.SListFreeAll(headers);
  lib.EasyCleanup(curl);
  return result;
}

bool HttpSetCookie(StringView Url, StringView Cookie) {
  TCurl& lib = Curl();
  CURL* curl = lib.Available ? lib.EasyInit() : nullptr;
  if (!curl) return false;
  std::string url = N(Url);
  // The cookie engine wants the host in a "Set-Cookie:" line with a domain: take it from the URL.
  CURLU* parsed = lib.Url();
  // With no flags set the URL must name its scheme; a bare host name fails here and the function
  // returns false.
  bool ok = lib.UrlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  // Starts as null because the calls to Free below run on the failure path too, and curl_free
  // accepts null.
  char* host = nullptr;
  if (ok) ok = lib.UrlGet(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (ok) {
    std::string line = "Set-Cookie: " + N(Cookie);
    if (N(Cookie).find("domain=") == std::string::npos) line += "; domain=" + std::string(host);
    if (N(Cookie).find("path=") == std::string::npos) line += "; path=/";
    // The share has to be attached before the cookie is added: the cookie then goes to the common
    // store and outlives this handle.
    lib.EasySetOpt(curl, CURLOPT_SHARE, lib.Share);
    lib.EasySetOpt(curl, CURLOPT_COOKIEFILE, "");
    ok = lib.EasySetOpt(curl, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
  }
  lib.Free(host);
  lib.UrlCleanup(parsed);
  lib.EasyCleanup(curl);
  return ok;
}

void HttpClearCookies() {
  TCurl& lib = Curl();
  CURL* curl = lib.Available ? lib.EasyInit() : nullptr;
  if (!curl) return;
  lib.EasySetOpt(curl, CURLOPT_SHARE, lib.Share);
  // "ALL" is a libcurl command that erases every cookie held in memory. As the share is attached,
  // it empties the common store and not just this handle's own.
  lib.EasySetOpt(curl, CURLOPT_COOKIELIST, "ALL");
  lib.EasyCleanup(curl);
}


// Each non-blank line is added to HeaderText and RawHeaders is rebuilt from it, so Head is usable
// after any line. The blank line that ends a header changes nothing.
void detail::ReadHeaderLine(std::string_view Line, THttpResponseHead& Head, std::string& HeaderText) {
  const std::string line(Line);
  if (StartsWithNoCase(line, "HTTP/")) {
    // A new response (after a redirect or a 100 Continue) replaces what came before.
    HeaderText.clear();
    Head = THttpResponseHead();
    // For "HTTP/1.1 200 OK" the first space is at 8, the code is the three characters from 9, and
    // the space at 12 confirms that no fourth digit follows; the text after it is "OK". "HTTP/2
    // 200" ends right after the code, which is accepted too, and StatusText stays empty. If the
    // code is damaged, StatusCode keeps its 0.
    std::string status = TrimLine(line);
    size_t sp = status.find(' ');
    if (sp != std::string::npos) {
      // Three digits; anything else is no status (atoi would overflow on a long number).
      const std::string code = status.substr(sp + 1, 3);
      if (code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
          (status.size() == sp + 4 || status[sp + 4] == ' '))
        Head.StatusCode = std::stoi(code);
      size_t sp2 = status.find(' ', sp + 1);
      if (sp2 != std::string::npos) Head.StatusText = UTF8ToString(status.substr(sp2 + 1));
    }
  } else if (StartsWithNoCase(line, "content-length:")) {
    // Digits only; a negative, damaged or too large length counts as not given.
    const std::string value = TrimLine(line.substr(15));
    Int64 length = -1;
    // Eighteen digits always fit in 64 bits, so std::stoll cannot throw for a value that passes
    // these tests.
    if (!value.empty() && value.size() <= 18 &&
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
      length = std::stoll(value);
    Head.ContentLength = length;
  } else if (StartsWithNoCase(line, "content-type:")) {
    Head.ContentType = UTF8ToString(TrimLine(line.substr(13)));
  } else if (StartsWithNoCase(line, "content-range:")) {
    Head.ContentRange = UTF8ToString(TrimLine(line.substr(14)));
  }
  const std::string clean = TrimLine(line);
  if (clean.empty()) return;
  HeaderText += clean + "\r\n";
  Head.RawHeaders = UTF8ToString(HeaderText);
}
