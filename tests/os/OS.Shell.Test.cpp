/*
 * Exercises the trash, program starts, command-line splitting and Windows shell links, mostly on
 * real files in temporary folders. ShellLink builds the bytes of a link in memory; one test hands
 * them straight to ParseShellLink, another writes them to disk for ResolveShellLink to turn into
 * an existing path. The trash test moves XDG_DATA_HOME to a temporary folder before its first
 * call, because the trash is located through it, and puts it back at the end.
 */
#include "os/OS.Shell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "support/TestSupport.h"

namespace {

TEST(Shell, TrashKeepsTheFileAndRecordsWhereItCameFrom) {
  std::string home = TempDir();
  // The value is copied, since the setenv below may invalidate the pointer getenv returned.
  std::string old = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  // The space and the # show that the path in the info file is percent-encoded, as %20 and %23,
  // while the file in the trash keeps its plain name.
  String file = UTF8ToString(home) + u"/my skin #1.xml";
  std::ofstream(StringToUTF8(file)) << "content";
  ASSERT_TRUE(MoveToTrash(file));
  EXPECT_FALSE(FileExists(file));
  String trash = GetUserFolder(TUserFolder::LocalAppData) + u"Trash/";
  EXPECT_TRUE(FileExists(trash + u"files/my skin #1.xml"));
  std::ifstream info(StringToUTF8(trash + u"info/my skin #1.xml.trashinfo"));
  std::stringstream text;
  text << info.rdbuf();
  EXPECT_NE(text.str().find("[Trash Info]\nPath="), std::string::npos);
  EXPECT_NE(text.str().find("my%20skin%20%231.xml\nDeletionDate="), std::string::npos);
  // A second file of the same name gets a name of its own.
  std::ofstream(StringToUTF8(file)) << "second";
  ASSERT_TRUE(MoveToTrash(file));
  EXPECT_TRUE(FileExists(trash + u"files/my skin #1.xml.2"));
  EXPECT_FALSE(MoveToTrash(file));  // gone
  // An unset variable was recorded as empty, so it is removed again instead of being set to
  // nothing.
  if (old.empty()) unsetenv("XDG_DATA_HOME");
  else setenv("XDG_DATA_HOME", old.c_str(), 1);
}

TEST(Shell, ProgramsRunWithArgumentsAndExitCodes) {
  int code = 0;
  ASSERT_TRUE(RunProgram(u"/bin/sh", {u"-c", u"exit 3"}, u"", true, &code));
  EXPECT_EQ(code, 3);
  String dir = UTF8ToString(TempDir());
  // The bare name has to be found through PATH, and the relative out.txt shows that the third
  // argument becomes the working folder.
  ASSERT_TRUE(RunProgram(u"sh", {u"-c", u"pwd > out.txt"}, dir, true, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(FileExists(dir + u"/out.txt"));
  EXPECT_FALSE(RunProgram(u"/no/such/program", {}, u"", true, &code));
}

// Blanks separate arguments, quotes hold them together and \" is a literal quote. Other
// backslashes stay, or Windows paths would break. An empty pair of quotes is still an argument,
// while blanks alone give none.
TEST(Shell, CommandLineSplitting) {
  struct {
    const char16_t* text;
    std::vector<String> args;
  } cases[] = {
      {u"a b  c", {u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x.exe\" /DEBUG", {u"C:\\Program Files\\x.exe", u"/DEBUG"}},
      {u"\"\" x", {u"", u"x"}},
      {u"say \"he said \\\"hi\\\"\"", {u"say", u"he said \"hi\""}},
      {u"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << StringToUTF8(c.text);
}

// A shell link as the Windows shell writes one: the header, a LinkInfo block holding the local
// path (ANSI, plus UTF-16 when Wide is given) and the relative path as counted UTF-16 text.
std::string ShellLink(const std::string& Ansi, const std::u16string& Wide, const std::u16string& Relative) {
  auto put32 = [](std::string& S, uint32_t V) {
    // Numbers are stored low byte first whatever the host's order, so 0x4C becomes 4C 00 00 00.
    for (int i = 0; i < 4; ++i) S += static_cast<char>(V >> (8 * i));
  };
  auto putWide = [](std::string& S, const std::u16string& T) {
    for (char16_t c : T) S += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  };
  const uint32_t flags = (Ansi.empty() ? 0 : 0x02) | (Relative.empty() ? 0 : 0x08) | 0x80;
  std::string link;
  put32(link, 0x4C);
  // The length is given because the text contains zero bytes; without it the string would end
  // after three bytes.
  link += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  put32(link, flags);
  // Zeros fill the header to its full 0x4C = 76 bytes, so the next block starts at offset 76.
  link.resize(0x4C, '\0');
  if (!Ansi.empty()) {
    // Seven 4-byte fields make 0x1C; the two offsets of the UTF-16 texts raise that to 0x24.
    const uint32_t header = Wide.empty() ? 0x1C : 0x24;
    const std::string volume("\x11\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00", 17);
    // Offsets count from the start of the block. For C:\Music without UTF-16, base = 28 + 17 = 45
    // and suffix = 45 + 8 + 1 = 54, just past the path's closing zero.
    const uint32_t base = header + 17, suffix = base + static_cast<uint32_t>(Ansi.size()) + 1;
    const uint32_t wideBase = suffix + 1, wideSuffix = wideBase + 2 * static_cast<uint32_t>(Wide.size() + 1);
    std::string info;
    // The first field is the block's size, written as 0 and overwritten below once the length is
    // known.
    for (uint32_t v : {0u, header, 1u, header, base, 0u, suffix}) put32(info, v);
    if (!Wide.empty()) {
      put32(info, wideBase);
      put32(info, wideSuffix);
    }
    info += volume + Ansi + '\0' + '\0';
    if (!Wide.empty()) {
      putWide(info, Wide);
      // Two UTF-16 zeros: one ends the path, the other is the empty suffix wideSuffix points to.
      info += std::string(4, '\0');
    }
    const uint32_t size = static_cast<uint32_t>(info.size());
    for (int i = 0; i < 4; ++i) info[i] = static_cast<char>(size >> (8 * i));
    link += info;
  }
  if (!Relative.empty()) {
    // The count is in characters, not bytes, and no closing zero follows the text.
    link += {static_cast<char>(Relative.size() & 0xFF), static_cast<char>(Relative.size() >> 8)};
    putWide(link, Relative);
  }
  return link;
}

TEST(Shell, ShellLinksReadTheirPaths) {
  struct Case {
    const char* What;
    std::string Bytes;
    bool Parsed;
    String Path, Relative;
  };
  const std::string good = ShellLink("C:\\Music", u"", u"..\\Music");
  // Parsed only says that the header was accepted: a link cut later still parses and keeps the
  // parts that were read whole. The first cut leaves 20 bytes of a 28-byte block header, so both
  // paths are lost.
  const Case cases[] = {
      {"ANSI path and relative path", good, true, u"C:\\Music", u"..\\Music"},
      {"the UTF-16 path wins", ShellLink("C:\\M?sik", u"C:\\Müsik", u""), true, u"C:\\Müsik", u""},
      {"relative path only", ShellLink("", u"", u"a\\b.mp3"), true, u"", u"a\\b.mp3"},
      {"cut inside the LinkInfo block", good.substr(0, 0x4C + 20), true, u"", u""},
      {"cut inside the relative path", good.substr(0, good.size() - 3), true, u"C:\\Music", u""},
      {"another class", std::string(good).replace(4, 1, "\x02"), false, u"", u""},
      {"shorter than a header", good.substr(0, 40), false, u"", u""},
  };
  for (const Case& c : cases) {
    TShellLinkTarget target;
    EXPECT_EQ(ParseShellLink(c.Bytes, target), c.Parsed) << c.What;
    EXPECT_EQ(target.Path, c.Path) << c.What;
    EXPECT_EQ(target.RelativePath, c.Relative) << c.What;
  }
}

TEST(Shell, ShellLinksResolveToWhatExistsHere) {
  const std::string dir = TempDir();
  std::filesystem::create_directories(dir + "/Music");
  std::filesystem::create_directories(dir + "/links");
  auto write = [&](const char* Name, const std::string& Bytes) {
    std::ofstream(dir + "/links/" + Name, std::ios::binary) << Bytes;
    return UTF8ToString(dir + "/links/" + Name);
  };
  std::string stored = "Z:" + dir + "/Music";
  for (char& c : stored)
    if (c == '/') c = '\\';
  String target;
  // A stored path maps as stored paths do (the drive goes); when it names nothing here the
  // relative path from the link's folder is taken.
  EXPECT_TRUE(ResolveShellLink(write("stored.lnk", ShellLink(stored, u"", u"")), target));
  EXPECT_EQ(target, UTF8ToString(dir + "/Music"));
  EXPECT_TRUE(ResolveShellLink(write("moved.lnk", ShellLink("C:\\Gone\\Music", u"", u"..\\Music")), target));
  EXPECT_EQ(target, UTF8ToString(dir + "/Music"));
  EXPECT_FALSE(ResolveShellLink(write("nothing.lnk", ShellLink("C:\\Gone", u"", u"..\\Gone")), target));
  // The earlier success had filled target, so a failed call must clear it.
  EXPECT_EQ(target, u"");
  EXPECT_FALSE(ResolveShellLink(write("text.lnk", "not a link"), target));
  EXPECT_FALSE(ResolveShellLink(UTF8ToString(dir + "/links/missing.lnk"), target));
}

TEST(Shell, UnavailableServicesReportFailure) {
  EXPECT_FALSE(CreateShellLink(u"/tmp/x.lnk", u"/bin/sh", u"", u""));
  EXPECT_FALSE(ExitSystem(false));
}

}  // namespace
