/*
 * Runs the HTTP client against a small server inside the test process and compares both sides:
 * what the client reports and what the server received. A test builds a request as a chain of
 * calls and runs it in its own thread with RunNoThread, or on the pool with Run and a wait for the
 * handle. The fixture's Serve answers by path, and its promises let a test hold one answer back
 * until it chooses. Proxy mode, timeout and cookies are shared by the whole process, so the
 * fixture sets them up and restores them around each test.
 */
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "os/OS.Http.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Threads.h"
#include "rtl/RTL.ZLib.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Web.Http.h"

namespace {

std::string U8(const String& S) { return StringToUTF8(S); }

std::string Payload(size_t Size) {
  // The letters repeat after 26 bytes. The transfer blocks of 262144 bytes seen below are no
  // multiple of that (the remainder is 12), so a lost or doubled block breaks the pattern.
  std::string s(Size, '\0');
  for (size_t i = 0; i < Size; ++i) s[i] = char('a' + i % 26);
  return s;
}

// Built once and returned by reference. The length of 1000 is repeated in the Content-Range header
// of Serve and in the expected values of the tests, so they must change together.
const std::string& File() {
  static const std::string file = Payload(1000);
  return file;
}

class WebHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    TZCLWebSettings::SetProxyMode(0);  // the environment's proxy must not see 127.0.0.1
    TZCLWebSettings::SetTimeOut(10000);
  }
  void TearDown() override {
    // Cookies are kept outside the request, and without this those of one test would be sent by
    // the next.
    HttpClearCookies();
    TZCLWebSettings::SetProxyMode(1);
    TZCLWebSettings::SetTimeOut(5000);
    // Lets an answer still held in "/hold" go before the server is destroyed. A promise can be set
    // only once, so a test that sets it itself must put a new one in its place.
    Release.set_value();
  }

  // Produces the answer for one request. A path that sets no status keeps the default of
  // THttpTestResponse, and an unknown path gets 404 with a body, which lets a test check that this
  // body is not delivered.
  THttpTestResponse Serve(const THttpTestRequest& R) {
    THttpTestResponse out;
    if (R.Path == "/file") {  // honours "bytes=a-b" and "bytes=a-"
      const std::string range = R.Header("range");
      if (range.rfind("bytes=", 0) == 0) {
        const size_t dash = range.find('-');
        // The number starts after the six characters of "bytes=". For "bytes=100-" the dash is at
        // 9, so from is 100, and since nothing follows the dash, to becomes the last index, 999.
        const size_t from = std::stoul(range.substr(6, dash - 6));
        const size_t to = dash + 1 < range.size() ? std::stoul(range.substr(dash + 1)) : File().size() - 1;
        out.Status = 206;
        out.Reason = "Partial Content";
        // Both ends of a range are included, hence the + 1: 0-99 is 100 bytes.
        out.Body = File().substr(from, to - from + 1);
        out.Headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/1000"});
      } else {
        out.Body = File();
      }
    } else if (R.Path == "/norange") {
      // Ignores the Range header and sends the whole file, like a server without support for
      // ranges.
      out.Body = File();
    } else if (R.Path == "/1001") {
      out.Body = Payload(1001);
    } else if (R.Path == "/big") {
      out.Body = Payload(600000);
    } else if (R.Path == "/packed") {  // compressed for a client that asks for it
      const std::string plain = Payload(100000);
      if (R.Header("accept-encoding").find("deflate") != std::string::npos) {
        const TBytes packed = ZCompress(plain.data(), plain.size());
        out.Body.assign(packed.begin(), packed.end());
        out.Headers.push_back({"Content-Encoding", "deflate"});
      } else {
        out.Body = plain;
      }
    } else if (R.Path == "/post") {
      // Answers with the number of bytes that arrived, as text, so the client's side can check the
      // upload.
      out.Body = std::to_string(R.Body.size());
    } else if (R.Path == "/flaky") {
      // Only the first call fails. The counter belongs to the fixture object, so each test starts
      // again at zero.
      if (++FlakyCalls == 1) {
        out.Status = 503;
        out.Reason = "Service Unavailable";
      }
    } else if (R.Path == "/hold") {
      // Tells the test that the request has arrived. This can happen once per fixture, as a second
      // set_value on the same promise would throw.
      Received.set_value();
      // The time limit keeps a test that fails to release the answer from blocking the server for
      // good.
      ReleaseFuture.wait_for(std::chrono::seconds(10));
      out.Body = File();
    } else {
      out.Status = 404;
      out.Reason = "Not Found";
      out.Body = "nothing here";
    }
    return out;
  }

  String Url(const std::string& Path) { return UTF8ToString(Server.Url(Path)); }
  THttpTestRequest LastRequest() {
    // With no request received, an empty one is returned, so the checks on it fail with a message
    // instead of reading past the vector.
    auto all = Server.Requests();
    return all.empty() ? THttpTestRequest() : all.back();
  }

  // The server is declared last on purpose. Members are destroyed in reverse order, so it goes
  // before the counter and the promises that its handler uses. Likewise Release must stand before
  // ReleaseFuture, which is made from it.
  std::atomic<int> FlakyCalls{0};
  std::promise<void> Received, Release;
  std::shared_future<void> ReleaseFuture = Release.get_future().share();
  TLocalHttpServer Server{[this](const THttpTestRequest& R) { return Serve(R); }};
};

// Builds a data callback that appends the blocks to the given string and accepts them all. It
// keeps a reference, so the string must live until the request has ended, also when it runs on the
// pool.
THttpDataProc Into(std::string& Body) {
  return [&Body](const void* Data, Cardinal Size) {
    Body.append(static_cast<const char*>(Data), Size);
    return true;
  };
}

TEST_F(WebHttp, GetDeliversTheBodyAndSendsTheDefaultHeaders) {
  std::string body;
  // RunNoThread returns after the transfer has ended, so the body and the server's record can be
  // read at once.
  const TZCLWebErrorInfo info = TZCLHttp::Get(Url("/file"))->OnData(Into(body))->RunNoThread();
  EXPECT_EQ(info.ErrorCode, 0) << U8(info.ErrorMessage);
  EXPECT_EQ(body, File());
  const THttpTestRequest r = LastRequest();
  EXPECT_EQ(r.Method, "GET");
  EXPECT_EQ(r.Header("host"), "127.0.0.1:" + std::to_string(Server.Port()));
  EXPECT_EQ(r.Header("user-agent"), U8(TZCLWebSettings::GetUserAgent()));
  EXPECT_EQ(r.Header("keep-alive"), "300");
  EXPECT_EQ(r.Header("range"), "");
}

TEST_F(WebHttp, RangesAreAskedAndChecked) {
  const struct {
    const char* Path;
    // A size of -1 means up to the end and leaves the second number of the header open. Otherwise
    // the end is offset + size - 1, so 0 and 100 give "bytes=0-99". Zero for both asks for the
    // whole file and sends no header.
    Int64 Offset, Size;
    const char* Header;
    Integer Code;
    size_t From, Length;
  } cases[] = {
      {"/file", 0, 100, "bytes=0-99", 0, 0, 100},
      {"/file", 100, -1, "bytes=100-", 0, 100, 900},
      {"/file", 0, 0, "", 0, 0, 1000},
      {"/norange", 0, 100, "bytes=0-99", 0, 0, 1000},  // offset 0: a whole answer passes
      {"/norange", 100, -1, "bytes=100-", -3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Path) + " " + c.Header);
    std::string body;
    const TZCLWebErrorInfo info = TZCLHttp::Get(Url(c.Path))
                                      ->SetRange(Create<TZCLWebRequestRange>(c.Offset, c.Size))
                                      ->OnData(Into(body))
                                      ->RunNoThread();
    EXPECT_EQ(LastRequest().Header("range"), c.Header);
    EXPECT_EQ(info.ErrorCode, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(body, File().substr(c.From, c.Length));
    } else {
      // The caller asked for data from byte 100 on. A whole answer starts at byte 0 and would be
      // stored in the wrong place, so it is refused before the data callback gets anything.
      EXPECT_EQ(U8(info.ErrorMessage), "Range is not supported by Server");
      EXPECT_EQ(body, "");
    }
  }
}

TEST_F(WebHttp, RefusedAnswersEndWithoutReadingTheBody) {
  const struct {
    const char* Path;
    // The largest body length accepted, with 0 for no limit. A body of exactly this size passes:
    // 1000 is accepted at a limit of 1000, and 1001 is not.
    Int64 MaxSize;
    Integer Code;
    const char* Message;
  } cases[] = {
      {"/missing", 0, 404, "Not Found"},
      {"/1001", 1000, -3, "Content type is not accepted"},
      {"/file", 1000, 0, ""},
      {"/1001", 0, 0, ""},  // no limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    int blocks = 0;
    const TZCLWebErrorInfo info = TZCLHttp::Get(Url(c.Path))
                                      ->OnAccept(c.MaxSize)
                                      ->OnData([&](const void*, Cardinal) { return ++blocks > 0; })
                                      ->RunNoThread();
    EXPECT_EQ(info.ErrorCode, c.Code);
    EXPECT_EQ(U8(info.ErrorMessage), c.Message);
    // The data callback must have run for accepted answers and must not have run for refused ones,
    // whose code is either the HTTP status or -3.
    EXPECT_EQ(blocks > 0, c.Code == 0);
  }
  // Without a data callback the header is all there is.
  EXPECT_EQ(TZCLHttp::Get(Url("/file"))->RunNoThread().ErrorCode, 0);
}

// The body is asked for as it is stored: the length the answer announces is what OnData receives,
// so that a size limit and the progress count the same bytes.
TEST_F(WebHttp, TheAnnouncedLengthIsTheLengthOfTheBodyDelivered) {
  std::string body;
  Int64 announced = -1, last = 0;
  bool beyond = false;
  TZCLWebErrorInfo info = TZCLHttp::Get(Url("/packed"))
                              ->OnAccept(
                                  [&](const THttpResponse& R) {
                                    // Runs on the header, before the first block is delivered;
                                    // returning true lets the body follow.
                                    announced = R.ContentLength;
                                    return true;
                                  },
                                  false)
                              ->OnData(Into(body))
                              ->OnProgress(
                                  [&](Int64 Done, Int64 Total) {
                                    // Remembers a single step beyond the total, which a check of
                                    // the last value alone would miss.
                                    beyond = beyond || Done > Total;
                                    last = Done;
                                    return true;
                                  },
                                  false)
                              ->RunNoThread();
  EXPECT_EQ(info.ErrorCode, 0) << U8(info.ErrorMessage);
  // The server compresses "/packed" only when asked to. As no such header is sent, the plain
  // 100000 bytes are announced, counted and delivered.
  EXPECT_EQ(LastRequest().Header("accept-encoding"), "");
  EXPECT_EQ(body.size(), 100000u);
  EXPECT_EQ(announced, 100000);
  EXPECT_EQ(last, 100000);
  EXPECT_FALSE(beyond);
  // A limit below the body's size refuses it before any of it is read.
  body.clear();
  info = TZCLHttp::Get(Url("/packed"))->OnAccept(50000)->OnData(Into(body))->RunNoThread();
  EXPECT_EQ(info.ErrorCode, -3);
  EXPECT_TRUE(body.empty());
}

TEST_F(WebHttp, ADataCallbackThatRefusesFailsTheRequest) {
  // The stream must outlive the loop, because the second entry of the table captures it by
  // reference.
  TCustomMemoryStream readOnly;  // writes store nothing
  const std::function<void(IZCLHttpRequest*)> sinks[] = {
      [](IZCLHttpRequest* R) { R->OnData([](const void*, Cardinal) { return false; }); },
      [&](IZCLHttpRequest* R) { R->OnData(&readOnly); },
  };
  for (const auto& sink : sinks) {
    // The smart pointer keeps the request alive between the setup and the run, which are separate
    // statements here.
    IPtr<IZCLHttpRequest> request = TZCLHttp::Get(Url("/big"));
    sink(request.get());
    const TZCLWebErrorInfo info = request->RunNoThread();
    // A callback that returns false and a stream that takes no bytes end in the same way, with
    // code -1 and the same message.
    EXPECT_EQ(info.ErrorCode, -1);
    EXPECT_EQ(U8(info.ErrorMessage), "Cannot write data to the stream.");
  }
}

TEST_F(WebHttp, StreamsAndContainersReceiveTheWholeBodyInBlocks) {
  TMemoryStream stream;
  std::vector<Int64> progress;
  TZCLWebErrorInfo info = TZCLHttp::Get(Url("/big"))
                              ->OnData(&stream)
                              ->OnProgress(
                                  [&](Int64 Done, Int64 Total) {
                                    progress.push_back(Done);
                                    return Total == 600000;
                                  },
                                  false)
                              ->RunNoThread();
  EXPECT_EQ(info.ErrorCode, 0) << U8(info.ErrorMessage);
  EXPECT_EQ(stream.GetSize(), 600000);
  // Progress is the running total after each block of 262144 bytes. The last block holds the
  // remaining 600000 - 524288 = 75712.
  EXPECT_EQ(progress, (std::vector<Int64>{262144, 524288, 600000}));

  IPtr<IZCLDataContainer> container = Create<TZCLDataContainer>();
  info = TZCLHttp::Get(Url("/file"))->OnData(container)->RunNoThread();
  EXPECT_EQ(info.ErrorCode, 0);
  // Stops the test on a wrong size, since the next line reads 1000 bytes from the container's
  // memory.
  ASSERT_EQ(container->GetDataSize(), 1000);
  EXPECT_EQ(std::string(static_cast<const char*>(container->GetData()), 1000), File());
}

TEST_F(WebHttp, PostSendsTheBodyInBlocksWithAFinalProgressPass) {
  std::vector<Int64> progress;
  std::string answer;
  const TZCLWebErrorInfo info = TZCLHttp::Request(u"POST", Url("/post"))
                                    ->SetPostData(Payload(600000))
                                    ->OnProgress(
                                        [&](Int64 Done, Int64) {
                                          progress.push_back(Done);
                                          return true;
                                        },
                                        false)
                                    ->OnData(Into(answer))
                                    ->RunNoThread();
  EXPECT_EQ(info.ErrorCode, 0) << U8(info.ErrorMessage);
  EXPECT_EQ(answer, "600000");
  // Sent: three blocks and the empty pass; then the answer's six bytes.
  EXPECT_EQ(progress, (std::vector<Int64>{262144, 524288, 600000, 600000, 6}));
  const THttpTestRequest r = LastRequest();
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Body, Payload(600000));
  EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");

  // The form content type is a default of POST alone: PUT sends its body without a content type
  // unless the caller names one.
  TZCLHttp::Request(u"PUT", Url("/post"))->SetPostData(AnsiString("x"))->RunNoThread();
  EXPECT_EQ(LastRequest().Header("content-type"), "");
  EXPECT_EQ(LastRequest().Body, "x");
}

TEST_F(WebHttp, CustomHeadersOverrideSuppressOrJoinTheDefaults) {
  const struct {
    const char* Method;
    const char* Custom;
    const char* Name;
    // What the server must have received; nullptr stands for the default user agent, which is only
    // known at run time.
    const char* Expected;
  } cases[] = {
      {"GET", "User-Agent: X", "user-agent", "X"},
      {"GET", "User-Agent: ", "user-agent", ""},
      {"GET", "X-Note: 1", "x-note", "1"},
      {"GET", "X-User-Agent: Y", "user-agent", nullptr},  // only whole names at a line start
      {"POST", "Content-Type: text/xml", "content-type", "text/xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Custom);
    // Extra headers travel in the address argument, divided from the address by a line break.
    const String address = Url("/file") + u"\r\n" + UTF8ToString(c.Custom);
    EXPECT_EQ(TZCLHttp::Request(UTF8ToString(c.Method), address)->RunNoThread().ErrorCode, 0);
    const THttpTestRequest r = LastRequest();
    EXPECT_EQ(r.Header(c.Name), c.Expected ? c.Expected : U8(TZCLWebSettings::GetUserAgent()));
    // A custom header with an empty value suppresses the default. Header returns an empty text
    // either way, so the count is needed to show that the name was not sent at all.
    EXPECT_EQ(r.Headers.count("user-agent") > 0, std::string(c.Custom) != "User-Agent: ");
  }
}

TEST_F(WebHttp, ACookieHeaderGoesToTheCookieStore) {
  // The store sends the cookies in its own order.
  const auto cookies = [this] {
    const std::string line = LastRequest().Header("cookie");
    return line == "a=1; b=2" || line == "b=2; a=1";
  };
  // The cookies are given as a custom header but end up in the store, which the request below
  // shows by sending them without being told to.
  TZCLHttp::Get(Url("/file") + u"\r\nCookie: a=1; b=2")->RunNoThread();
  EXPECT_TRUE(cookies()) << LastRequest().Header("cookie");
  TZCLHttp::Get(Url("/file"))->RunNoThread();  // stored for the host: sent again
  EXPECT_TRUE(cookies()) << LastRequest().Header("cookie");
}

TEST_F(WebHttp, HeaderLookupMatchesWholeNamesAtLineStarts) {
  String value;
  Integer start = 0, finish = 0;
  EXPECT_TRUE(THttpHeaders::Find(u"X-Cookie: no\r\ncookie:  yes\r\nA: b", u"Cookie", value, start, finish));
  EXPECT_EQ(U8(value), "yes");
  // Positions count from 1. The first line takes 12 characters and its line break two more, so
  // "cookie" starts at 15. Its line is 12 characters long, which makes 27 the position right after
  // it.
  EXPECT_EQ(start, 15);
  EXPECT_EQ(finish, 27);
  EXPECT_FALSE(THttpHeaders::Find(u"Set-Cookie: a\r\nCookies: b", u"Cookie", value, start, finish));
  // The value held "yes" from the search before, so a failed search clears it.
  EXPECT_EQ(value, u"");
  String headers = u"A: 1\r\nB: 2\r\nC: 3";
  // Taking out a header removes its line together with the line break that follows, so the lines
  // around it join up.
  EXPECT_TRUE(THttpHeaders::Extract(headers, u"b", value));
  EXPECT_EQ(U8(headers), "A: 1\r\nC: 3");
  EXPECT_TRUE(THttpHeaders::Extract(headers, u"C", value));
  // The last line has no line break of its own, and the one before it is left in place.
  EXPECT_EQ(U8(headers), "A: 1\r\n");
  EXPECT_EQ(U8(value), "3");
}

TEST_F(WebHttp, ConnectionFailuresReportTheSystemCode) {
  std::string closed;
  {
    // The server exists only inside this block. Once it is destroyed its port has no listener, so
    // the request below is turned down without depending on any outside host.
    TLocalHttpServer gone{[](const THttpTestRequest&) { return THttpTestResponse(); }};
    closed = gone.Url("/");
  }
  const TZCLWebErrorInfo info = TZCLHttp::Get(UTF8ToString(closed))->RunNoThread();
  EXPECT_EQ(info.ErrorCode, 12029) << U8(info.ErrorMessage);
  // Check turns a recorded failure into an exception and returns true for a result without an
  // error.
  EXPECT_THROW(TZCLHttp::Check(info), EZCLWebError);
  EXPECT_TRUE(TZCLHttp::Check(TZCLWebErrorInfo()));
}

// Without a usable libcurl a request fails with code -1 and the reason in the library's words once.
// The run starts afresh with "libcurl.so.4" found first as a name of the C library, which the loader
// hands back as already loaded: it has none of libcurl's functions.
TEST(WebHttpWithoutLibcurl, ReportsAnInternalConnectionErrorOnce) {
  // In this style gtest starts the test program again for the child. That matters here because the
  // loader reads LD_LIBRARY_PATH at program start, and because libcurl may already be loaded in
  // this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Dl_info libc{};
  // Finds the file of the C library through the address of one of its functions, as its path
  // differs between systems.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &libc), 0);
  const std::filesystem::path dir = std::filesystem::path(TempDir()) / "no-libcurl";
  std::filesystem::create_directories(dir);
  // create_symlink fails when the name exists. A link may remain from an aborted run, and the
  // child runs these lines again after the parent has made the link.
  std::filesystem::remove(dir / "libcurl.so.4");
  std::filesystem::create_symlink(libc.dli_fname, dir / "libcurl.so.4");
  const char* old = std::getenv("LD_LIBRARY_PATH");
  // Copied because the pointer from getenv may no longer be valid once setenv has changed the
  // variable.
  const std::string kept = old ? old : "";
  setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
  EXPECT_EXIT(
      {
        const TZCLWebErrorInfo info = TZCLHttp::Get(u"http://127.0.0.1:1/")->RunNoThread();
        std::fprintf(stderr, "[%d %s]\n", int(info.ErrorCode), U8(info.ErrorMessage).c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[-1 Internal connection error \\(libcurl\\.so\\.4 could not be loaded\\)\\]");
  // The later tests need the old search path. A variable that was not set is removed again, since
  // an empty one is not the same as none.
  if (old)
    setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
  else
    unsetenv("LD_LIBRARY_PATH");
  std::filesystem::remove_all(dir);
}

TEST_F(WebHttp, EachRunReportsItsOwnOutcome) {
  IPtr<IZCLHttpRequest> request = TZCLHttp::Get(Url("/flaky"));
  // One request object is run twice: the 503 of the first run must not remain in the result of the
  // second.
  EXPECT_EQ(request->RunNoThread().ErrorCode, 503);
  EXPECT_EQ(request->RunNoThread().ErrorCode, 0);
}

// A body stream that fails at its first read.
class TBrokenStream : public TMemoryStream {
 public:
  using TMemoryStream::Read;
  // Throws in place of delivering data, so the error arises while the request body is being sent.
  // The using declaration keeps the other Read overloads visible, which this override would
  // otherwise hide.
  Integer Read(void*, Integer) override { throw EReadError(u"bad sector"); }
};

// An exception of the caller's callbacks or body stream is no failure of the transfer: it leaves
// the run as it is, after the completion has seen it recorded as -1 with its message.
TEST_F(WebHttp, AnotherExceptionOfACallbackIsRecordedAsAFailureAndRaised) {
  const struct {
    std::function<void(IZCLHttpRequest*)> Setup;
    // The class name for exceptions of the library, or the text of what() for a standard one, in
    // line with the two catch blocks below.
    const char* Raised;
    const char* Message;
  } cases[] = {
      {[](IZCLHttpRequest* R) {
         R->OnData([](const void*, Cardinal) { return true; });
         // Accepts the data and fails in the progress report instead, which shows that both
         // callbacks are treated alike.
         R->OnProgress([](Int64, Int64) -> bool { throw EConvertError(u"bad number"); }, false);
       },
       "EConvertError", "bad number"},
      {[](IZCLHttpRequest* R) { R->OnData([](const void*, Cardinal) -> bool { throw EWriteError(u"disk full"); }); },
       "EWriteError", "disk full"},
      {[](IZCLHttpRequest* R) { R->OnData([](const void*, Cardinal) -> bool { throw std::bad_alloc(); }); },
       "std::bad_alloc", "std::bad_alloc"},
      {[](IZCLHttpRequest* R) {
         auto* body = new TBrokenStream;
         // The stream needs a length above zero, or there would be nothing to read and the error
         // would not arise.
         body->SetSize(10);
         // The true hands the stream over to the request, which is why it is made with new and not
         // deleted here.
         R->SetPostData(body, true);
       },
       "EReadError", "bad sector"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    IPtr<IZCLHttpRequest> request = TZCLHttp::Request(u"POST", Url("/file"));
    c.Setup(request.get());
    std::vector<TZCLWebErrorInfo> completed;
    // Collects the results in a vector so that a completion called twice would be noticed as well
    // as one that is missing.
    request->OnComplete([&](TZCLWebErrorInfo Info) { completed.push_back(Info); }, false);
    std::string raised;
    try {
      request->RunNoThread();
    } catch (const Exception& E) {
      raised = U8(E.ClassName());
      EXPECT_EQ(U8(E.GetMessage()), c.Message);
    } catch (const std::exception& E) {
      raised = E.what();
    }
    EXPECT_EQ(raised, c.Raised);
    // Ends the test when the count is wrong, because the lines below read the first entry.
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].ErrorCode, -1);
    EXPECT_EQ(U8(completed[0].ErrorMessage), c.Message);
  }
}

TEST_F(WebHttp, CheckCanceledStopsARequestInTheCallingThread) {
  // The function passed to the run is asked whether to stop. Saying yes at once gives code -2,
  // which keeps a cancellation apart from failures (-1) and refused answers (-3).
  const TZCLWebErrorInfo info = TZCLHttp::Get(Url("/file"))->RunNoThread([] { return true; });
  EXPECT_EQ(info.ErrorCode, -2);
  EXPECT_EQ(U8(info.ErrorMessage), "The operation has been canceled by user.");
}

TEST_F(WebHttp, PoolTaskCompletesOnTheMainThread) {
  // Starts with a code that the tests here expect from no run, so a completion that was not called
  // cannot pass for success.
  TZCLWebErrorInfo result{-99, u""};
  bool onMain = false;
  std::string body;
  const TObjHandle handle = TZCLHttp::Get(Url("/file"))
                                ->OnData(Into(body))
                                ->OnComplete(
                                    [&](TZCLWebErrorInfo Info) {
                                      result = Info;
                                      // The completion is queued for the main thread because of
                                      // the true below, and the thread is recorded here to prove
                                      // it.
                                      onMain = IsMainThread();
                                    },
                                    true)
                                ->SetPriority(TZCLTaskPriority::High)
                                ->Run();
  ASSERT_NE(handle, 0u);
  // The callbacks write to local variables of this test, so it must wait before reading them or
  // returning. The main thread waits here and still has to run the completion, so WaitFor cannot
  // simply block.
  EXPECT_TRUE(TaskDispatcher()->WaitFor(handle));
  EXPECT_EQ(result.ErrorCode, 0);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(body, File());
}

TEST_F(WebHttp, CancellingARunningTaskReportsCancellation) {
  TZCLWebErrorInfo result;
  std::string body;
  const TObjHandle handle = TZCLHttp::Get(Url("/hold"))
                                ->OnData(Into(body))
                                ->OnComplete([&](TZCLWebErrorInfo Info) { result = Info; }, false)
                                ->Run();
  // Waits until the request is at the server, so the cancel hits a running transfer and not a task
  // still in the queue.
  Received.get_future().wait();  // the request is at the server
  TaskDispatcher()->Cancel(handle, false);
  // The answer is let go only after the cancel. Were it released earlier, the transfer could end
  // with success first.
  Release.set_value();
  EXPECT_TRUE(TaskDispatcher()->WaitFor(handle));
  EXPECT_EQ(result.ErrorCode, -2);
  EXPECT_EQ(U8(result.ErrorMessage), "The operation has been canceled by user.");
  // The server did send the file after the release, but none of it may reach the callback of a
  // canceled task.
  EXPECT_EQ(body, "");
  // The old promise has been set, and setting it again would throw. The handler is not affected,
  // as ReleaseFuture still belongs to the old one.
  Release = std::promise<void>();  // TearDown sets it
}

}  // namespace
