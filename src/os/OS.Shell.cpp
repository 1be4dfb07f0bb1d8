/*
 * Runs other programs through one helper, Spawn, and does the rest of the desktop's work with
 * plain file operations. Opening a document, running a program and showing a file each build a
 * list of UTF-8 arguments and pass it on without a command shell, so blanks and quotes in a path
 * need no escaping. Trashing reserves a name by creating the record first and moves the item
 * second. Shell links are read in two stages: ParseShellLink takes the stored paths out of the
 * bytes without touching the disk, and ResolveShellLink tests which of them exists here.
 */
#include "os/OS.Shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "os/OS.Backend.h"
#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "rtl/RTL.Encoding.h"

extern char** environ;

namespace {
std::string N(StringView s) { return StringToUTF8(s); }

// Looks up argv[0] on PATH, so argv must hold at least the program's name. True means the program
// was started (and, with wait, has ended), whatever code it returned; a caller that cares reads
// exitCode, which is left untouched without wait.
bool Spawn(const std::vector<std::string>& argv, const std::string& dir, bool wait, int* exitCode, bool quiet) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno, so it is copied there for the
  // caller.
  if (rc != 0) {
    errno = rc;
    return false;
  }
  if (!wait) {
    // Reap the child from a detached thread so that it does not linger as a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A normal end gives the program's own code, 0 to 255; a death by signal has none and gives -1.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

// Percent-encodes a path for the trash record (RFC 2396 path characters stay).
std::string EncodePath(const std::string& path) {
  std::string out;
  static const char digits[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    // Slashes stay because the text is a whole path. A space (0x20) becomes %20, its high and low
    // halves each picking one digit.
    if (isalnum(c) || std::string_view("/-_.!~*'()").find(char(c)) != std::string_view::npos) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}
}  // namespace

bool ShellOpen(StringView FileOrUrl) {
  if (FileOrUrl.empty()) return false;
  // The child is not waited for, so true says that xdg-open started, not that the document opened.
  return Spawn({"xdg-open", N(FileOrUrl)}, {}, false, nullptr, true);
}

bool RunProgram(StringView Program, const std::vector<String>& Arguments, StringView WorkingDir, bool Wait,
                int* ExitCode) {
  if (Program.empty()) return false;
  std::vector<std::string> argv{N(Program)};
  for (const String& a : Arguments) argv.push_back(N(a));
  return Spawn(argv, N(WorkingDir), Wait, ExitCode, false);
}

// Collects characters into current, while any records that an argument has begun, which the length
// cannot tell for an empty pair of quotes. The text a "" "b c" gives three arguments: a, an empty
// one, and b c. A quote left open runs to the end of the text, blanks included.
std::vector<String> SplitCommandLine(StringView Parameters) {
  std::vector<String> result;
  String current;
  bool inQuotes = false, any = false;
  for (size_t i = 0; i < Parameters.size(); ++i) {
    Char c = Parameters[i];
    // A backslash is special just before a quote, so C:\dir stays whole. Skipping the quote keeps
    // it from switching inQuotes.
    if (c == u'\\' && i + 1 < Parameters.size() && Parameters[i + 1] == u'"') {
      current.push_back(u'"');
      ++i;
      any = true;
    } else if (c == u'"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == u' ' || c == u'\t') && !inQuotes) {
      if (any) result.push_back(std::move(current));
      current.clear();
      any = false;
    } else {
      current.push_back(c);
      any = true;
    }
  }
  if (any) result.push_back(std::move(current));
  return result;
}

String FindWindowClassProgram(StringView ClassName) {
  TDisplayBackend* backend = GetDisplayBackend();
  if (!backend) return String();
  for (const Integer pid : backend->WindowClassProcesses(ClassName)) {
    if (pid == static_cast<Integer>(::getpid())) continue;
    // The process's own executable; a replaced or deleted one ("... (deleted)") names nothing.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || !std::filesystem::is_regular_file(exe, ec)) continue;
    return UTF8ToString(exe.string());
  }
  return String();
}

bool ShellShowInFolder(StringView FileName) {
  // EncodePath turns a comma into %2C; left as it is, dbus-send would split the array there.
  std::string uri = "file://" + EncodePath(N(ExpandFileName(FileName)));
  int code = -1;
  // With --print-reply dbus-send waits for the answer, so exit code 0 means that a file manager
  // took the call.
  if (Spawn({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
             "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri,
             "string:"},
            {}, true, &code, true) &&
      code == 0)
    return true;
  return ShellOpen(ExtractFilePath(ExpandFileName(FileName)));
}

bool MoveToTrash(StringView Path) {
  // With a trailing slash the file name taken from the path below would be empty.
  String full = ExcludeTrailingPathDelimiter(ExpandFileName(Path));
  if (FileGetAttr(full) == INVALID_FILE_ATTRIBUTES) return false;
  String trash = GetUserFolder(TUserFolder::LocalAppData) + u"Trash/";
  if (!ForceDirectories(trash + u"files") || !ForceDirectories(trash + u"info")) return false;
  // Find a free name: "name", "name.2", "name.3"... The .trashinfo is created exclusively
  // first, which reserves the name against another process doing the same.
  String name = ExtractFileName(full);
  std::string info;
  String target;
  // Leaves target set once a name is reserved, or empty when 9999 names were taken.
  for (int n = 1; n < 10000; ++n) {
    String candidate = n == 1 ? name : name + u"." + AsciiToString(std::to_string(n));
    info = N(trash + u"info/" + candidate + u".trashinfo");
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // An item can lie in the files folder without a record. The rename below could replace it, so
    // the reservation is given back and the next number tried.
    if (FileGetAttr(trash + u"files/" + candidate) != INVALID_FILE_ATTRIBUTES) {
      ::close(fd);
      ::unlink(info.c_str());
      continue;
    }
    char when[32];
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    std::string record = "[Trash Info]\nPath=" + EncodePath(N(full)) + "\nDeletionDate=" + when + "\n";
    bool ok = ::write(fd, record.data(), record.size()) == ssize_t(record.size());
    // close comes first in the expression so that the descriptor is released even after a short
    // write. Its own failure counts too, since a write error can surface there.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
      ::unlink(info.c_str());
      return false;
    }
    target = trash + u"files/" + candidate;
    break;
  }
  if (target.empty()) return false;
  std::error_code ec;
  std::filesystem::rename(N(full), N(target), ec);
  // A rename cannot cross file systems, so an item from another one is copied, and the source is
  // removed once the copy has succeeded.
  if (ec == std::errc::cross_device_link) {
    std::filesystem::copy(N(full), N(target), std::filesystem::copy_options::recursive, ec);
    if (!ec) std::filesystem::remove_all(N(full), ec);
  }
  if (ec) {
    ::unlink(info.c_str());
    return false;
  }
  return true;
}

bool DeletePermanently(StringView Path) {
  std::error_code ec;
  // A missing path gives a count of 0 without an error, so the count is tested as well: deleting
  // nothing answers false.
  std::uintmax_t removed = std::filesystem::remove_all(N(Path), ec);
  return !ec && removed > 0;
}

namespace {
// The layout of a shell link: a 76-byte header, then the parts its flags announce, in this order.
constexpr uint32_t LinkHeaderSize = 0x4C;
constexpr unsigned char LinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t HasLinkTargetIDList = 0x01, HasLinkInfo = 0x02, HasName = 0x04, HasRelativePath = 0x08,
                   IsUnicode = 0x80, ForceNoLinkInfo = 0x100;
constexpr uint32_t VolumeIDAndLocalBasePath = 0x01;
// Real links are a few kilobytes; anything this large is no link.
constexpr Int64 MaxLinkFileSize = 1 << 20;

// Bounds-checked little-endian reads over the link's bytes.
struct TLinkReader {
  std::string_view Data;
  // Value changes on success alone. Comparing At with the size first keeps the subtraction from
  // wrapping below zero.
  bool Get16(size_t At, uint32_t& Value) const {
    if (At > Data.size() || Data.size() - At < 2) return false;
    Value = static_cast<unsigned char>(Data[At]) | static_cast<unsigned char>(Data[At + 1]) << 8;
    return true;
  }
  bool Get32(size_t At, uint32_t& Value) const {
    uint32_t low = 0, high = 0;
    if (!Get16(At, low) || !Get16(At + 2, high)) return false;
    Value = low | high << 16;
    return true;
  }
};

// Converts in two calls: the first has no buffer and answers the number of characters, the second
// fills a text of that length. The byte count is passed explicitly, so Bytes needs no terminator.
String AnsiText(std::string_view Bytes) {
  if (Bytes.empty()) return String();
  const Integer count = MultiByteToWideChar(CP_ACP, 0, Bytes.data(), static_cast<Integer>(Bytes.size()), nullptr, 0);
  String text(static_cast<size_t>(count > 0 ? count : 0), u'\0');
  if (count > 0)
    MultiByteToWideChar(CP_ACP, 0, Bytes.data(), static_cast<Integer>(Bytes.size()), text.data(), count);
  return text;
}

// A NUL-terminated text at At inside Block (ANSI or UTF-16LE); empty when it runs past the block.
String TerminatedText(std::string_view Block, size_t At, bool Wide) {
  if (At >= Block.size()) return String();
  if (!Wide) {
    const size_t end = Block.find('\0', At);
    return end == std::string_view::npos ? String() : AnsiText(Block.substr(At, end - At));
  }
  String text;
  // Takes two bytes at a time, low byte first, and ignores a lone last byte. Leaving the loop
  // means no terminator was found, so the partial text is dropped.
  for (size_t i = At; i + 1 < Block.size(); i += 2) {
    const Char c = static_cast<Char>(static_cast<unsigned char>(Block[i]) | static_cast<unsigned char>(Block[i + 1]) << 8);
    if (c == 0) return text;
    text.push_back(c);
  }
  return String();
}

// The local path of a LinkInfo block: base path and common suffix, the Unicode forms when present.
String LinkInfoPath(std::string_view Info) {
  const TLinkReader r{Info};
  uint32_t headerSize = 0, flags = 0, baseAt = 0, suffixAt = 0;
  // These positions, and the offsets read from them, count from the start of the block, its size
  // field included.
  if (!r.Get32(4, headerSize) || !r.Get32(8, flags) || !r.Get32(16, baseAt) || !r.Get32(24, suffixAt)) return String();
  if (!(flags & VolumeIDAndLocalBasePath)) return String();
  uint32_t baseAtWide = 0, suffixAtWide = 0;
  // The wide offsets sit at 28 and 32, so they exist when the header reaches 0x24, that is 32 + 4
  // = 36 bytes. Without a wide base path the ANSI pair below is used.
  if (headerSize >= 0x24 && r.Get32(28, baseAtWide) && r.Get32(32, suffixAtWide) && baseAtWide != 0) {
    const String base = TerminatedText(Info, baseAtWide, true);
    if (!base.empty()) return base + (suffixAtWide != 0 ? TerminatedText(Info, suffixAtWide, true) : String());
  }
  const String base = TerminatedText(Info, baseAt, false);
  return base.empty() || suffixAt == 0 ? base : base + TerminatedText(Info, suffixAt, false);
}

bool Exists(StringView Path) { return !Path.empty() && FileGetAttr(Path) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

// Walks the parts in file order, with at as the position of the next one. Once the header is
// recognised the answer is true: a part that is cut short ends the walk and leaves in Target what
// was found before it.
bool ParseShellLink(std::string_view Data, TShellLinkTarget& Target) {
  Target = TShellLinkTarget();
  const TLinkReader r{Data};
  uint32_t headerSize = 0, flags = 0;
  if (!r.Get32(0, headerSize) || headerSize != LinkHeaderSize || Data.size() < LinkHeaderSize) return false;
  if (Data.compare(4, sizeof LinkClassId, reinterpret_cast<const char*>(LinkClassId), sizeof LinkClassId) != 0)
    return false;
  r.Get32(20, flags);
  size_t at = LinkHeaderSize;
  if (flags & HasLinkTargetIDList) {
    uint32_t size = 0;
    if (!r.Get16(at, size)) return true;
    // The size does not count its own two bytes. at may now lie past the end, which the next read
    // notices.
    at += 2 + size;
  }
  if (flags & HasLinkInfo) {
    uint32_t size = 0;
    // This size does count its own four bytes, so less than 4 is malformed. After a successful
    // read at lies within Data, and the subtraction cannot wrap.
    if (!r.Get32(at, size) || size < 4 || size > Data.size() - at) return true;
    if (!(flags & ForceNoLinkInfo)) Target.Path = LinkInfoPath(Data.substr(at, size));
    at += size;
  }
  // The string data: counted texts, the relative path second when there is a name before it.
  const bool wide = flags & IsUnicode;
  // The name is measured just to find where the relative path begins; its text is dropped.
  for (const uint32_t flag : {HasName, HasRelativePath}) {
    if (!(flags & flag)) continue;
    uint32_t count = 0;
    if (!r.Get16(at, count)) return true;
    const size_t bytes = static_cast<size_t>(count) * (wide ? 2 : 1);
    at += 2;
    if (bytes > Data.size() - std::min(at, Data.size())) return true;
    if (flag == HasRelativePath) {
      const std::string_view text = Data.substr(at, bytes);
      if (!wide) {
        Target.RelativePath = AnsiText(text);
      } else {
        for (size_t i = 0; i + 1 < text.size(); i += 2)
          Target.RelativePath.push_back(
              static_cast<Char>(static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(text[i + 1]) << 8));
      }
    }
    at += bytes;
  }
  return true;
}

bool ResolveShellLink(StringView LinkFile, String& Target) {
  Target.clear();
  const Int64 size = FileSize(LinkFile);
  if (size < 0 || size > MaxLinkFileSize) return false;
  std::ifstream in(N(LinkFile), std::ios::binary);
  if (!in) return false;
  std::string data(static_cast<size_t>(size), '\0');
  in.read(data.data(), static_cast<std::streamsize>(size));
  // The file may have shrunk since its size was taken; cutting to the bytes read keeps zero
  // padding out of the parse.
  data.resize(static_cast<size_t>(in.gcount()));
  TShellLinkTarget link;
  if (!ParseShellLink(data, link)) return false;
  if (!link.Path.empty()) {
    const String path = MapStoredPath(link.Path);
    if (Exists(path)) {
      Target = path;
      return true;
    }
  }
  if (!link.RelativePath.empty()) {
    String relative = link.RelativePath;
    for (Char& c : relative)
      if (c == u'\\') c = u'/';
    // For a link in /data/links/, the stored ..\docs\a.txt is looked up as
    // /data/links/../docs/a.txt.
    if (!relative.empty() && relative.front() != u'/') {
      const String path = ExpandFileName(ExtractFilePath(LinkFile) + relative);
      if (Exists(path)) {
        Target = path;
        return true;
      }
    }
  }
  return false;
}

bool CreateShellLink(StringView, StringView, StringView, StringView) { return false; }

bool ExitSystem(bool) { return false; }
