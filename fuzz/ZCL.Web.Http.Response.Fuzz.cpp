// A whole HTTP response from a server (status line, headers and body, as the bytes arrive) read by
// the program's HTTP client with a size limit: it succeeds or reports an error, and never raises.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/base/ZCL.Web.Http.h"

namespace {
// Answers every connection with the current bytes and closes it.
class TRawServer {
 public:
  TRawServer() {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 from the zeroed address lets the kernel pick a free port, and getsockname then writes
    // the chosen one back into address.
    socklen_t length = sizeof address;
    if (bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(FListen, 16) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    FPort = ntohs(address.sin_port);
    // Started last, since Serve uses FListen. The detached thread keeps using this object, so the
    // server must never be destroyed.
    std::thread([this] { Serve(); }).detach();
  }
  void SetAnswer(std::string Bytes) {
    std::lock_guard<std::mutex> lock(FLock);
    FAnswer = std::move(Bytes);
  }
  int Port() const { return FPort; }

 private:
  void Serve() {
    for (;;) {
      const int client = accept(FListen, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      // Reads up to the blank line ending the request headers, which may arrive split over several
      // recv calls, or until the peer closes or fails.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      std::string answer;
      {
        // Copies under the lock, so a slow send never blocks SetAnswer.
        std::lock_guard<std::mutex> lock(FLock);
        answer = FAnswer;
      }
      // send may take only part of the bytes. MSG_NOSIGNAL turns a client that hung up early into
      // an error return instead of a SIGPIPE that would end the process.
      for (size_t at = 0; at < answer.size();) {
        const ssize_t n = send(client, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      shutdown(client, SHUT_RDWR);
      close(client);
    }
  }
  int FListen = -1;
  int FPort = 0;
  std::mutex FLock;
  std::string FAnswer;
};

constexpr Int64 Limit = 64 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(ZclBaseUnits()), true);
  (void)initialized;
  // One listener and thread serve all inputs of the process.
  static TRawServer server;
  // Must precede the request, or the client would be answered with the previous input's bytes.
  server.SetAnswer(std::string(reinterpret_cast<const char*>(Data), Size));
  TBytesStream body;
  const String url = u"http://127.0.0.1:" + IntToStr(server.Port()) + u"/file";
  // No result is checked: an exception leaving this call is the failure being looked for.
  TZCLHttp::Get(url)->OnAccept(Limit)->OnData(&body)->RunNoThread();
  return 0;
}
