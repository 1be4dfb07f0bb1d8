/*
 * Tests a registry kept as a text file under XDG_CONFIG_HOME. The fixture points that variable at
 * a temporary folder; tests then write through the registry calls or place a file by hand, and
 * read back through the calls. RegistryResetCache plays the part of a restart: after it, values
 * have to come from the file. The last test covers a value that is not stored but worked out from
 * the desktop's settings through a replaceable tool runner.
 */
#include "os/OS.Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/OS.Environment.h"
#include "os/OS.FileAssociation.h"
#include "support/TestSupport.h"

namespace {

// Each test gets its own store folder through XDG_CONFIG_HOME.
class RegistryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string, because the pointer from getenv may not outlive the setenv below.
    FOld = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", TempDir().c_str(), 1);
    // Must follow the change of the variable, so that the next access loads from the new folder.
    RegistryResetCache();
  }
  void TearDown() override {
    // An empty old value counts as not set, so the variable is removed instead of being left
    // empty.
    if (FOld.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    RegistryResetCache();
  }
  // Stores text with its terminator; the size is in bytes, so "ab" takes (2 + 1) * 2 = 6. The copy
  // into a String guarantees the terminator, which a view need not have.
  static void WriteString(HKEY key, StringView name, StringView text, DWORD type = REG_SZ) {
    String data(text);
    ASSERT_EQ(RegSetValueEx(key, name, type, reinterpret_cast<const Byte*>(data.c_str()),
                            DWORD((data.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  static String ReadString(HKEY key, StringView name) {
    DWORD type = 0, size = 0;
    // The first call asks for the type and size alone; any failure gives a marker text that tests
    // can compare with. The second call fills the buffer, whose length is the byte size halved.
    if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS) return u"<missing>";
    String buffer(size / 2, u'\0');
    EXPECT_EQ(RegQueryValueEx(key, name, &type, reinterpret_cast<Byte*>(buffer.data()), &size), ERROR_SUCCESS);
    // The stored size includes the terminator, so the text is cut at the first null.
    return buffer.substr(0, buffer.find(u'\0'));
  }
  std::string FOld;
};

TEST_F(RegistryStore, TypedValuesSurviveAReload) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\ZEPH\\Editor", 0, KEY_ALL_ACCESS, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // Line break, quotes, backslash and characters beyond ASCII all have to survive the line-based
  // text form of the store.
  WriteString(key, u"Name", u"line1\nline2 \"quoted\" \\ \u00e9\u20ac");
  // An empty name addresses the key's default value.
  WriteString(key, u"", u"default value");
  WriteString(key, u"Path", u"%HOME%\\skins", REG_EXPAND_SZ);
  DWORD number = 0xDEADBEEF;
  ASSERT_EQ(RegSetValueEx(key, u"Count", REG_DWORD, reinterpret_cast<Byte*>(&number), 4), ERROR_SUCCESS);
  const Byte blob[] = {0, 1, 2, 0xFF};
  ASSERT_EQ(RegSetValueEx(key, u"Blob", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  RegCloseKey(key);

  RegistryResetCache();  // as a new process would
  // Different case and forward slashes must still find the key.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"software/zeph/EDITOR", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key, u"name"), u"line1\nline2 \"quoted\" \\ \u00e9\u20ac");
  EXPECT_EQ(ReadString(key, u""), u"default value");
  DWORD type = 0, size = 4;
  // Cleared, so that the comparison below cannot pass on the value left from writing.
  number = 0;
  ASSERT_EQ(RegQueryValueEx(key, u"Count", &type, reinterpret_cast<Byte*>(&number), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(number, 0xDEADBEEF);
  ASSERT_EQ(RegQueryValueEx(key, u"Path", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);  // kept unexpanded
  EXPECT_EQ(ReadString(key, u"Path"), u"%HOME%\\skins");
  Byte read[8] = {};
  // Two bytes are too few for the four stored. The call fails but puts the needed 4 into size,
  // which the next call then uses as its capacity.
  size = 2;
  EXPECT_EQ(RegQueryValueEx(key, u"Blob", &type, read, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(RegQueryValueEx(key, u"Blob", &type, read, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(read, blob, 4), 0);
  EXPECT_EQ(RegQueryValueEx(key, u"Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryStore, KeyNamesWithQuotesAndControlCharactersSurviveAReload) {
  // Quotes, a tab and a control character sit in the key name itself, so the path must be escaped
  // as carefully as a value.
  const String name = u"Say \"hi\"\ttab\u0001";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\" + name, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  WriteString(key, u"Value", u"kept");
  RegCloseKey(key);

  RegistryResetCache();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\" + name, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key, u"Value"), u"kept");
  RegCloseKey(key);
}

TEST_F(RegistryStore, KeysEnumerateAndDeleteOnlyWhenEmpty) {
  HKEY key = nullptr;
  // Creating B also creates the missing keys above it, Test and A.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Test\\A\\B", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Test\\C", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD count = 0, longest = 0;
  ASSERT_EQ(RegQueryInfoKey(key, &count, &longest, nullptr), ERROR_SUCCESS);
  // Direct subkeys count, A and C; B, one level deeper, does not.
  EXPECT_EQ(count, 2u);
  Char name[64];
  // Capacity in characters on the way in, length of the name on the way out, so it has to be set
  // again before each call.
  DWORD length = 64;
  ASSERT_EQ(RegEnumKeyEx(key, 1, name, &length), ERROR_SUCCESS);
  EXPECT_EQ(String(name, length), u"C");
  length = 64;
  EXPECT_EQ(RegEnumKeyEx(key, 2, name, &length), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKey(key, u"A"), ERROR_ACCESS_DENIED);  // still has B
  EXPECT_EQ(RegDeleteKey(key, u"A\\B"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(key, u"A"), ERROR_SUCCESS);
  RegCloseKey(key);
  // A failed open sets the handle to null, so the closed one is not left in the variable.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Test\\A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryStore, InterruptedWriteLeavesThePreviousStore) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Safe", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  WriteString(key, u"Value", u"kept");
  RegCloseKey(key);
  // A crash mid-write leaves only a partial temporary file beside the store.
  std::string folder = StringToUTF8(RegistryStoreFolder());
  // The header and section are whole but the value breaks off inside its string. Nothing of this
  // may reach the store: a load that took up the temporary file would not give back "kept".
  std::ofstream(folder + "registry-user.txt.tmp") << "ZEPHSE registry 1\n[Software\\Safe]\n\"Value\"=1:\"tor";
  RegistryResetCache();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Safe", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key, u"Value"), u"kept");
  RegCloseKey(key);
}

TEST_F(RegistryStore, DamagedLinesAreSkippedNotFatal) {
  // Nothing has been written through the registry yet, so the folder may not exist.
  std::filesystem::create_directories(StringToUTF8(RegistryStoreFolder()));
  // One value lacks its closing quote and one has a digit that is not hexadecimal. Each damaged
  // line is dropped by itself, and the good value after them still belongs to the section.
  std::ofstream(StringToUTF8(RegistryStoreFolder()) + "registry-user.txt")
      << "ZEPHSE registry 1\n[Software\\X]\n\"Bad\"=1:\"unterminated\n\"Hex\"=3:hex:0g\n\"Good\"=1:\"ok\"\n";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\X", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key, u"Good"), u"ok");
  EXPECT_EQ(ReadString(key, u"Bad"), u"<missing>");
  EXPECT_EQ(ReadString(key, u"Hex"), u"<missing>");
  RegCloseKey(key);
}

// A store edited by hand: Windows line ends, and no line end after the last value.
TEST_F(RegistryStore, CrLfLinesAndALastLineWithoutBreakAreRead) {
  std::filesystem::create_directories(StringToUTF8(RegistryStoreFolder()));
  // Binary mode keeps the line ends exactly as written here. The empty line in between must not
  // end the section.
  std::ofstream(StringToUTF8(RegistryStoreFolder()) + "registry-user.txt", std::ios::binary)
      << "ZEPHSE registry 1\r\n[Software\\Y]\r\n\r\n\"First\"=1:\"a\"\r\n\"Last\"=1:\"z\"";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Y", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key, u"First"), u"a");
  EXPECT_EQ(ReadString(key, u"Last"), u"z");
  RegCloseKey(key);
}

// "Hidden" follows the GTK file chooser's setting as gsettings reads it: GTK 4's, else (only where
// GTK 4's is missing) GTK 3's; 1 shows hidden files, 2 does not, also without the tool or the setting.
TEST_F(RegistryStore, DesktopSettingsHaveDefaults) {
  HKEY key = nullptr;
  // Opens although the test created nothing. The handle stays open through the loop, so the answer
  // must be worked out at each query and not at opening.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0,
                         KEY_READ, &key),
            ERROR_SUCCESS);
  // Exit code and output of the tool for the GTK 4 setting, then for the GTK 3 one, and the value
  // expected from them. A nonzero code means there is no answer.
  const struct {
    int Code4;
    const char16_t* Answer4;
    int Code3;
    const char16_t* Answer3;
    DWORD Hidden;
  } cases[] = {
      {-1, u"", -1, u"", 2},  // no gsettings
      {1, u"", 1, u"", 2},    // no such schema
      {0, u"true\n", 0, u"false\n", 1},
      {0, u"false\n", 0, u"true\n", 2},  // the older setting does not overrule the newer
      {1, u"", 0, u"false\n", 2},
      {1, u"", 0, u"true\n", 1},
  };
  for (const auto& c : cases) {
    std::vector<String> asked;
    // Stands in for the real tool, so the result does not depend on the desktop the tests run on,
    // and notes each command line. The second argument, the schema name, decides which answer is
    // given.
    TToolRunner previous = SetToolRunner([&](const String& Tool, const std::vector<String>& Args, String& Output) {
      String line = Tool;
      for (const String& a : Args) line += u" " + a;
      asked.push_back(line);
      const bool gtk4 = Args.size() > 1 && Args[1] == u"org.gtk.gtk4.Settings.FileChooser";
      Output = gtk4 ? c.Answer4 : c.Answer3;
      return gtk4 ? c.Code4 : c.Code3;
    });
    DWORD value = 0, size = 4, type = 0;
    const LSTATUS status = RegQueryValueEx(key, u"Hidden", &type, reinterpret_cast<Byte*>(&value), &size);
    // Restored before the first ASSERT, which would leave the test at once and keep a runner that
    // refers to locals already gone.
    SetToolRunner(previous);
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, c.Hidden) << StringToUTF8(c.Answer4) << StringToUTF8(c.Answer3);
    ASSERT_FALSE(asked.empty());
    // The newer setting has to be asked first, whatever the answers are.
    EXPECT_EQ(asked[0], u"gsettings get org.gtk.gtk4.Settings.FileChooser show-hidden");
  }
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(nullptr, u"Software", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

}  // namespace
