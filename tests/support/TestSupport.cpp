#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

std::string TestDataDir() {
  if (const char* env = std::getenv("ZEPHSE_TESTDATA"); env && *env) return env;
  fs::path dir = ZEPHSE_TESTDATA_DIR;
  std::error_code ec;
  return fs::is_directory(dir, ec) ? fs::weakly_canonical(dir).string() : std::string();
}

bool TestDataExists(const std::string& Sub) {
  std::error_code ec;
  return fs::exists(fs::path(TestDataDir()) / Sub, ec);
}

std::string FixturePath(const std::string& Relative) {
  return (fs::path(ZEPHSE_SOURCE_DIR) / "tests" / Relative).string();
}

namespace {

// The process the program started as; a forked death-test child runs under another id.
const pid_t GProgramProcess = getpid();

// A death-test child, forked or re-executed to run one death test, is often killed before it can
// clean up: it makes its folder under a name the parent can tell by its own process id.
bool IsDeathTestChild() { return getpid() != GProgramProcess || !GTEST_FLAG_GET(internal_run_death_test).empty(); }

std::string ChildFolderPrefix(pid_t Parent) { return "zephse-test-" + std::to_string(Parent) + "-child-"; }

}  // namespace

pid_t TestProcess() { return IsDeathTestChild() ? getppid() : getpid(); }

std::string TempDir() {
  static std::string root;
  static pid_t owner = 0;
  // A forked child inherits the parent's root; it must not work in the parent's folders.
  if (root.empty() || owner != getpid()) {
    const std::string prefix = IsDeathTestChild() ? ChildFolderPrefix(TestProcess()) : "zephse-test-";
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    const bool first = root.empty();
    root = pattern;
    owner = getpid();
    if (first)
      std::atexit([] {
        // A forked child inherits this handler: the parent's root is the parent's to remove.
        if (owner != getpid()) return;
        std::error_code ec;
        fs::remove_all(root, ec);
      });
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(root) / (info ? std::string(info->test_suite_name()) + "." + info->name() : "global");
  fs::create_directories(dir);
  return dir.string();
}

void RemoveDeathTestFolders() {
  if (IsDeathTestChild()) return;
  const std::string prefix = ChildFolderPrefix(getpid());
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(fs::temp_directory_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
  for (const fs::path& folder : found) fs::remove_all(folder, ec);
}

int LoopbackConnect(uint16_t Port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(Port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return s;
  if (s >= 0) close(s);
  return -1;
}

std::string LoopbackExchange(uint16_t Port, const std::string& Request) {
  const int s = LoopbackConnect(Port);
  if (s < 0) return "<no connection>";
  send(s, Request.data(), Request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[1024];
  for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
  close(s);
  return answer;
}
