/*
 * Registers a file type for the current user by writing a MIME package and a desktop entry, then
 * having command line tools rebuild their databases and record the default program. Setting and
 * removing go through the same chain: change the files first, then run the tools through Step,
 * stopping at the first failure and returning its name. Every tool call passes through RunTool,
 * which picks the replaceable runner in GRunner or the real process launcher. Paths are built from
 * the user's data and config folders, which already end with "/".
 */
#include "os/OS.FileAssociation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os/OS.Environment.h"

extern char** environ;

namespace {
// Empty means real processes are started. It is read and replaced without a lock, so swap it only
// while no other thread is running a tool.
TToolRunner GRunner;

std::string N(StringView s) { return StringToUTF8(s); }

int SpawnCapture(const String& Tool, const std::vector<String>& Arguments, String& Output) {
  std::vector<std::string> argv{N(Tool)};
  for (const String& a : Arguments) argv.push_back(N(a));
  std::vector<char*> args;
  // Pointers are taken only after argv is complete, since a later push_back could move the strings
  // and leave them dangling.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read loop below would never see end of file.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waitpid: a tool that fills the pipe would otherwise block while
    // we wait for it to exit.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) out.append(buffer, size_t(n));
  }
  close(fds[0]);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  Output = UTF8ToString(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

String DataHome() { return GetUserFolder(TUserFolder::LocalAppData); }

String Trim(const String& S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return S.substr(b, e - b);
}

// Works character by character, so the "&" of an inserted entity is not escaped again: "a&<b"
// becomes "a&amp;&lt;b".
String XmlEscape(const String& S) {
  String out;
  for (Char c : S) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool WriteText(const String& FileName, const std::string& Text) {
  std::error_code ec;
  // The error is not checked here because a missing folder makes the open below fail.
  std::filesystem::create_directories(std::filesystem::path(N(FileName)).parent_path(), ec);
  std::ofstream file(N(FileName), std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file << Text;
  // Closing flushes the buffer, so a write that fails late still shows in fail().
  file.close();
  return !file.fail();
}

// "" when the tool ended with 0, else the tool and how it ended.
String Step(const String& Tool, const std::vector<String>& Arguments, String* Output = nullptr) {
  String out;
  const int code = RunTool(Tool, Arguments, out);
  if (Output) *Output = out;
  if (code == 0) return String();
  if (code < 0) return Tool + u" (not found)";
  return Tool + u" (exit code " + UTF8ToString(std::to_string(code)) + u")";
}

// Takes Entry out of Type's default list in the user's mimeapps.list; other entries stay.
bool RemoveDefaultEntry(const String& MimeType, const String& Entry) {
  const std::string file = N(GetUserFolder(TUserFolder::RoamingAppData)) + "mimeapps.list";
  std::ifstream in(file, std::ios::binary);
  // Without the file there is no default to take out, which counts as success.
  if (!in) return true;
  std::stringstream result;
  std::string line, section;
  const std::string key = N(MimeType) + "=", entry = N(Entry);
  bool changed = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') section = line;
    // The key includes "=", so a type that is merely the beginning of a longer one does not match.
    if ((section == "[Default Applications]" || section == "[Added Associations]") && line.rfind(key, 0) == 0) {
      // With our entry "b.desktop", the values "a.desktop;b.desktop;" are rebuilt as "a.desktop;".
      std::string kept;
      std::stringstream values(line.substr(key.size()));
      std::string value;
      while (std::getline(values, value, ';'))
        if (!value.empty() && value != entry) kept += value + ";";
      changed = true;
      // A key left without values is dropped as a whole line.
      if (kept.empty()) continue;
      line = key + kept;
    }
    result << line << "\n";
  }
  in.close();
  if (!changed) return true;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << result.str();
  out.close();
  return !out.fail();
}
}  // namespace

TToolRunner SetToolRunner(TToolRunner Runner) {
  TToolRunner previous = std::move(GRunner);
  GRunner = std::move(Runner);
  return previous;
}

int RunTool(const String& Tool, const std::vector<String>& Arguments, String& Output) {
  // Cleared first, so a failed start leaves no text from an earlier call.
  Output.clear();
  return GRunner ? GRunner(Tool, Arguments, Output) : SpawnCapture(Tool, Arguments, Output);
}

String FileAssociationMimeFile(const TFileAssociation& A) {
  return DataHome() + u"mime/packages/" + A.EntryName + u".xml";
}

String FileAssociationDesktopFile(const TFileAssociation& A) {
  return DataHome() + u"applications/" + A.EntryName + u".desktop";
}

bool FileAssociationQuery(const TFileAssociation& A) {
  std::error_code ec;
  // The files are checked first, so no process is started when either is absent.
  if (!std::filesystem::exists(N(FileAssociationMimeFile(A)), ec) ||
      !std::filesystem::exists(N(FileAssociationDesktopFile(A)), ec))
    return false;
  String out;
  if (RunTool(u"xdg-mime", {u"query", u"default", A.MimeType}, out) != 0) return false;
  // Trimming removes the line end the tool prints, which would defeat the comparison.
  return Trim(out) == A.EntryName + u".desktop";
}

// Both files must exist before the tools scan their folders, and the default is set last. Nothing
// is rolled back: files written before a failing step stay.
String FileAssociationSet(const TFileAssociation& A) {
  std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      N(XmlEscape(A.MimeType)) +
      "\">\n"
      "    <comment>" +
      N(XmlEscape(A.Comment)) + "</comment>\n";
  for (const String& glob : A.Globs) mime += "    <glob pattern=\"" + N(XmlEscape(glob)) + "\"/>\n";
  mime += "  </mime-type>\n</mime-info>\n";
  const String mimeFile = FileAssociationMimeFile(A);
  if (!WriteText(mimeFile, mime)) return mimeFile;
  // Exec quoting as desktop entries want it: backslash, quote, backtick and dollar escaped.
  std::string program;
  for (char c : N(A.Program)) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') program += '\\';
    program += c;
  }
  const std::string desktop = "[Desktop Entry]\nType=Application\nName=" + N(A.AppName) + "\nExec=\"" + program +
                              "\" %f\nMimeType=" + N(A.MimeType) + ";\nNoDisplay=true\nTerminal=false\n";
  const String desktopFile = FileAssociationDesktopFile(A);
  if (!WriteText(desktopFile, desktop)) return desktopFile;
  String failed = Step(u"update-mime-database", {DataHome() + u"mime"});
  if (failed.empty()) failed = Step(u"update-desktop-database", {DataHome() + u"applications"});
  if (failed.empty()) failed = Step(u"xdg-mime", {u"default", A.EntryName + u".desktop", A.MimeType});
  return failed;
}

String FileAssociationRemove(const TFileAssociation& A) {
  std::error_code ec;
  for (const String& file : {FileAssociationMimeFile(A), FileAssociationDesktopFile(A)}) {
    // A file that is already gone sets no error, so removing twice succeeds.
    std::filesystem::remove(N(file), ec);
    if (ec) return file;
  }
  const String config = GetUserFolder(TUserFolder::RoamingAppData) + u"mimeapps.list";
  if (!RemoveDefaultEntry(A.MimeType, A.EntryName + u".desktop")) return config;
  // Rebuilding after the deletion makes the databases forget the type and the entry.
  String failed = Step(u"update-mime-database", {DataHome() + u"mime"});
  if (failed.empty()) failed = Step(u"update-desktop-database", {DataHome() + u"applications"});
  return failed;
}
