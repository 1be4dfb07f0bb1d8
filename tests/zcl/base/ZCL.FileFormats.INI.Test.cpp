/*
 * Checks the list of code pages and the INI file classes, from parsing and typed values up to
 * saving on disk. Most INI tests parse a text into an in-memory file, edit it and compare either
 * single values or the whole text it saves as. Tests that need real files use a fixture with its
 * own folder and compare raw bytes, because the encoding and its mark are part of what is
 * promised. The final tests cover the variant that saves through a second file and keeps a backup,
 * including saves that are cut short.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "support/SaveFaults.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

using TCodePages = std::vector<std::pair<Integer, String>>;

// Collects the callback's pages in a list, so that two enumerations can be compared for content
// and order.
TCodePages Enumerate() {
  TCodePages result;
  TZCLEncodings::EnumCodePages([&](Integer CodePage, const String& Name) { result.emplace_back(CodePage, Name); });
  return result;
}

// Gives -1 for a page that is not installed; index 0 belongs to the default entry.
Integer IndexOf(const TCodePages& Pages, Integer CodePage) {
  for (size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i].first == CodePage) return static_cast<Integer>(i);
  return -1;
}

TEST(CodePageList, DefaultFirstThenInstalledPagesInLogicalOrder) {
  const TCodePages pages = Enumerate();
  ASSERT_GT(pages.size(), 3u);
  EXPECT_EQ(pages[0], (std::pair<Integer, String>{0, u"Default"}));
  for (size_t i = 1; i < pages.size(); ++i) {
    EXPECT_GT(pages[i].first, 0);
    EXPECT_FALSE(pages[i].second.empty());
    EXPECT_LE(pages[i].second.size(), 260u);
    if (i > 1) {
      EXPECT_LE(zcLogicalCompare(pages[i - 1].second, pages[i].second), 0) << i;
    }
  }
  // Names start with their number, so logical order puts 437 before 1252 and 1252 before 65001.
  const Integer dos = IndexOf(pages, 437), western = IndexOf(pages, 1252), utf8 = IndexOf(pages, 65001);
  // Page 1252 is required, and this check also keeps -1 from being used as an index below. Pages
  // 437 and 65001 are optional, so their order is checked if they are present.
  ASSERT_GT(western, 0);
  EXPECT_EQ(pages[western].second.rfind(u"1252 ", 0), 0u) << StringToUTF8(pages[western].second);
  if (dos > 0) {
    EXPECT_LT(dos, western);
  }
  if (utf8 > 0) {
    EXPECT_LT(western, utf8);
  }
}

TEST(CodePageList, IsBuiltOnceAndRebuiltAfterFreeing) {
  const TCodePages first = Enumerate();
  EXPECT_EQ(Enumerate(), first);
  // The list has to be dropped before the threads start; otherwise they would read the finished
  // one instead of racing to build it.
  TZCLEncodings::FreeCodePages();
  // Concurrent first calls each see the whole list.
  std::vector<TCodePages> seen(4);
  std::vector<std::thread> threads;
  // Each thread fills its own element, so the results need no lock. They are read after the joins.
  for (auto& s : seen) threads.emplace_back([&s] { s = Enumerate(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, first);
}

// ---- INI files ------------------------------------------------------------------------------------

struct TFreeObject {
  // Objects made by Create are released through Free, so unique_ptr gets this deleter in place of
  // plain delete.
  void operator()(TObject* Obj) const { Free(Obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;

// Lets a test start from text without touching the disk. The caller owns the result.
TOwned<TZCLIniFile> Parse(const String& Text) {
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  ini->LoadFromText(Text);
  return ini;
}

// The UTF-16 text a file saves as, without its byte-order mark.
String Saved(TZCLIniFile& Ini) {
  TMemoryStream stream;
  Ini.SaveToStream(&stream);
  const auto* bytes = static_cast<const Byte*>(stream.GetMemory());
  EXPECT_GE(stream.GetSize(), 2);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  String text;
  // Joins the bytes low one first, for example 5B 00 to "[". An empty file still saves the two
  // bytes of the mark and comes out as an empty text.
  for (Int64 i = 2; i + 1 < stream.GetSize(); i += 2) text += static_cast<Char>(bytes[i] | (bytes[i + 1] << 8));
  return text;
}

// Binary mode here and in WriteBytes keeps line ends and encoding marks exactly as they are on
// disk.
std::string ReadBytes(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

class IniFileTest : public ::testing::Test {
 protected:
  // The folder is cleared before the test as well as after it, so files left by an aborted run
  // cannot affect the result.
  void SetUp() override {
    FDir = std::filesystem::path(TempDir()) / "zcl-ini";
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  String Path(const char* Name) const { return UTF8ToString((FDir / Name).string()); }
  std::filesystem::path FDir;
};

// A line that starts with "[" is a header, and its name is the line without its first and last
// characters. So "[Main] ;note" opens a section "Main] ;not", while "[main]" continues "Main"
// because case does not matter.
TEST(IniFile, ParsesSectionsAndKeepsEveryLine) {
  auto ini = Parse(
      u"dropped=1\r\n[Main]\r\na=b=c\n  a = b\r;comment\n\n\nnot a key\x2028[main]\r\nx=1\r\n"
      u"[Main] ;note\r\n[]\r\ne=1\r\n[\r\nf=2\r\n[Empty]\r\n");
  ASSERT_EQ(ini->GetSectionCount(), 4);
  EXPECT_EQ(ini->GetSectionName(0), u"Main");
  EXPECT_EQ(ini->GetSectionName(1), u"Main] ;not");
  EXPECT_EQ(ini->GetSectionName(2), u"");
  // The first "=" ends the key and the rest is the value, further "=" included. Blanks belong to
  // whichever side they stand on, so "  a " is a different key from "a".
  EXPECT_EQ(ini->ReadString(u"MAIN", u"a", u""), u"b=c");
  EXPECT_EQ(ini->ReadString(u"Main", u"  a ", u""), u" b");
  EXPECT_EQ(ini->ReadString(u"main", u"X", u""), u"1");
  EXPECT_EQ(ini->ReadString(u"", u"f", u""), u"2");  // "[" and "[]" both name the empty section
  EXPECT_FALSE(ini->ExistsKey(u"Main", u";comment"));
  EXPECT_TRUE(ini->ExistsSection(u"empty"));

  // ReadKeys appends to the list, so the entry already there stays in front. Lines without "="
  // yield no key.
  TZCLStringList keys;
  keys.Add(u"kept");
  ini->ReadKeys(u"Main", &keys);
  EXPECT_EQ(keys.ToArray(), (std::vector<String>{u"kept", u"a", u"  a ", u"x"}));

  // Comments and unknown lines survive; lines before the first header and empty sections do not.
  EXPECT_EQ(Saved(*ini),
            u"[Main]\r\na=b=c\r\n  a = b\r\n;comment\r\nnot a key\r\nx=1\r\n\r\n"
            u"[]\r\ne=1\r\nf=2\r\n\r\n");
  // With both sections empty, nothing but the byte-order mark is written.
  auto empty = Parse(u"[A]\r\n[B]\r\n");
  EXPECT_EQ(Saved(*empty), u"");
}

TEST(IniFile, LinesOfEveryLengthEndAtEveryKindOfBreak) {
  // Lengths on both sides of the blocks the reader passes over at once, each line ended by the next
  // kind of break; the last line has none.
  const StringView breaks[] = {u"\r\n", u"\n", u"\r", u"\x2028", u"\n\r\x2028"};
  String text = u"[S]\n", expected = u"[S]\r\n";
  for (Integer length = 1; length <= 40; ++length) {
    const String line = IntToStr(length) + u"=" + String(static_cast<size_t>(length), u'v');
    text += line;
    // The length modulo 5 picks the break: 1 ends with a line feed, 4 with three different breaks
    // in a row and 5 with the usual pair. The extra breaks make empty lines, which are not kept,
    // and the saved text uses one kind of break throughout.
    if (length < 40) text += breaks[length % std::size(breaks)];
    expected += line + u"\r\n";
  }
  auto ini = Parse(text);
  EXPECT_EQ(Saved(*ini), expected + u"\r\n");
  EXPECT_EQ(ini->ReadString(u"S", u"40", u""), String(40, u'v'));
}

TEST(IniFile, TypedReadersFollowTheirTextForms) {
  auto ini = Parse(
      u"[V]\nc1=255\nc3=1,2,3\nc2=1,2\nc0=\ncw=258,1,511\nr2=1,2\nrb=1, 2, 3, 4\nrn=-1,x,\xFF13,4\n"
      u"b0=0\nb2=2\nbx=abc\ni=-42\nix=12a\nf=2.5\nfx=x\nbig=-9000000000\npt=7,-8\n"
      u"font=Arial,255,-12,3\n");
  TZCLIniFileSection* v = ini->GetSection(u"v", false);
  ASSERT_NE(v, nullptr);
  // A colour is one number or up to three parts, lowest byte first: 1,2,3 gives 0x030201. Missing
  // parts are 0 and each part keeps its low eight bits, so 258,1,511 gives the bytes 2, 1 and 255.
  // An empty value counts as absent and gives the default 77.
  struct ColorCase {
    const char16_t* Key;
    TColor Expected;
  } colors[] = {{u"c1", 255}, {u"c3", 0x030201}, {u"c2", 0x0201}, {u"c0", 77}, {u"cw", 0xFF0102}, {u"none", 77}};
  for (const auto& c : colors) EXPECT_EQ(ini->ReadColor(u"V", c.Key, 77), c.Expected) << StringToUTF8(c.Key);
  // Parts that are missing or not a number become 0. A blank after the comma spoils a part, so "1,
  // 2, 3, 4" keeps the 1 alone, while the full-width digit in "rn" is read as 3.
  struct RectCase {
    const char16_t* Key;
    TRect Expected;
  } rects[] = {{u"r2", TRect(1, 2, 0, 0)}, {u"rb", TRect(1, 0, 0, 0)}, {u"rn", TRect(-1, 0, 3, 4)}};
  for (const auto& c : rects) EXPECT_EQ(ini->ReadRect(u"V", c.Key), c.Expected) << StringToUTF8(c.Key);
  EXPECT_EQ(ini->ReadRectDef(u"V", u"none", TRect(1, 1, 1, 1)), TRect(1, 1, 1, 1));
  EXPECT_EQ(ini->ReadPoint(u"V", u"pt"), TPoint(7, -8));
  EXPECT_EQ(ini->ReadPoint(u"X", u"pt"), TPoint(0, 0));

  // Zero is false and another number is true; text that is not a number gives the default,
  // whichever it is.
  EXPECT_FALSE(ini->ReadBool(u"V", u"b0", true));
  EXPECT_TRUE(ini->ReadBool(u"V", u"b2", false));
  EXPECT_TRUE(ini->ReadBool(u"V", u"bx", true));
  EXPECT_FALSE(ini->ReadBool(u"V", u"bx", false));
  EXPECT_EQ(ini->ReadInteger(u"V", u"i", 0), -42);
  // A number followed by other characters is not read in part: "12a" gives the default 5, not 12.
  EXPECT_EQ(ini->ReadInteger(u"V", u"ix", 5), 5);
  EXPECT_EQ(ini->ReadInteger(u"none", u"i", 5), 5);
  EXPECT_EQ(v->ReadFloat(u"f", 0), 2.5);
  EXPECT_EQ(v->ReadFloat(u"fx", 1.5), 1.5);
  EXPECT_EQ(v->ReadInt64(u"big", 0), -9000000000LL);

  // The parts are name, colour, height and style. The style is a set of bits, so 3 stands for the
  // first two styles together.
  TFont font;
  EXPECT_TRUE(ini->ReadFont(u"V", u"font", &font));
  EXPECT_EQ(font.GetName(), u"Arial");
  EXPECT_EQ(font.GetColor(), 255);
  EXPECT_EQ(font.GetHeight(), -12);
  EXPECT_EQ(font.GetStyle(), TFontStyles({fsItalic, fsBold}));
  EXPECT_FALSE(ini->ReadFont(u"V", u"none", &font));

  // Written forms read back.
  v->WriteFloat(u"f", -0.125);
  v->WriteInt64(u"big", 1LL << 40);
  ini->WriteRect(u"V", u"r", TRect(-1, 2, 3, 4));
  ini->WriteBool(u"V", u"b", true);
  EXPECT_EQ(v->ReadString(u"f", u""), u"-0.125");
  EXPECT_EQ(v->ReadInt64(u"big", 0), 1LL << 40);
  EXPECT_EQ(ini->ReadString(u"V", u"r", u""), u"-1,2,3,4");
  EXPECT_EQ(ini->ReadString(u"V", u"b", u""), u"1");
}

// The locale's comparison ignores control characters; names that differ only in them are distinct.
TEST(IniFile, NamesDifferingInControlCharactersStayApart) {
  // The length is passed because the text contains a zero character, at which a plain literal
  // would end.
  auto ini = Parse(String(u"[a\x01]\nk\0x=1\nk\x07x=2\nkx=3\n[a]\nk=4\n[a\x02]\nk=5\n", 39));
  EXPECT_EQ(ini->GetSectionCount(), 3);
  EXPECT_EQ(ini->ReadString(u"a\x02", u"k", u""), u"5");
  // Case is still ignored while the control characters count: "A" with 01 finds the section "a"
  // with 01, but not the plain "a".
  EXPECT_EQ(ini->ReadString(u"A\x01", u"k\x07X", u""), u"2");
  // The same question as before, now after another section was read, so an answer must not depend
  // on the lookup before it.
  EXPECT_EQ(ini->ReadString(u"a\x02", u"k", u""), u"5");
  EXPECT_EQ(ini->ReadString(String(u"a\x01", 2), String(u"k\0x", 3), u""), u"1");
  EXPECT_EQ(ini->ReadString(String(u"a\x01", 2), u"k\x07x", u""), u"2");
  EXPECT_EQ(ini->ReadString(String(u"A\x01", 2), u"KX", u""), u"3");
  EXPECT_EQ(ini->ReadString(u"a", u"k", u""), u"4");
  // Saving and loading again must keep the names apart as well, the one with the zero character
  // included.
  auto reloaded = Parse(Saved(*ini));
  EXPECT_EQ(reloaded->ReadString(String(u"a\x01", 2), String(u"k\0x", 3), u""), u"1");
  EXPECT_EQ(reloaded->ReadString(String(u"a\x01", 2), u"kx", u""), u"3");
}

TEST(IniFile, WritesReplaceInPlaceAndDefaultsDelete) {
  auto ini = Parse(u"[S]\nKey=1\nother=2\nkey=3\n");
  // The first matching line is replaced where it stands and takes the new spelling of the key. The
  // second "key" line is not touched.
  ini->WriteString(u"s", u"KEY", u"9");
  EXPECT_EQ(ini->ReadSection(u"S"), u"KEY=9\r\nother=2\r\nkey=3\r\n");
  // A value equal to its default removes the line, so "other" disappears. The flag differs from
  // its default and is written.
  ini->WriteIntegerDef(u"S", u"other", 5, 5);
  ini->WriteBoolDef(u"S", u"flag", true, false);
  ini->WriteStringDef(u"New", u"k", u"v", u"");
  EXPECT_EQ(ini->ReadSection(u"S"), u"KEY=9\r\nkey=3\r\nflag=1\r\n");
  EXPECT_EQ(ini->ReadString(u"new", u"k", u""), u"v");

  ini->RenameKey(u"S", u"flag", u"Flag2");
  // The value 9 leaves S and its target section is created on the way. After that the later line
  // "key=3" answers for the key.
  ini->MoveKey(u"S", u"KEY", u"T", u"moved");
  EXPECT_EQ(ini->ReadSection(u"S"), u"key=3\r\nFlag2=1\r\n");
  EXPECT_EQ(ini->ReadString(u"T", u"moved", u""), u"9");
  ini->RenameSection(u"t", u"U");
  EXPECT_TRUE(ini->ExistsSection(u"u"));
  EXPECT_TRUE(ini->DeleteSection(u"U"));
  EXPECT_FALSE(ini->DeleteSection(u"U"));
  EXPECT_FALSE(ini->DeleteKey(u"S", u"nothing"));

  // Editing a line through the list forgets its cached key.
  ini->GetSection(u"S", false)->SetStrings(0, u"renamed=3");
  EXPECT_EQ(ini->ReadString(u"S", u"renamed", u""), u"3");
  EXPECT_FALSE(ini->ExistsKey(u"S", u"key"));

  TMemoryStream data;
  // Bytes are stored as two lower-case hexadecimal digits each, three bytes making six characters.
  data.WriteBuffer("\x01\xAB\xFF", 3);
  ini->WriteStream(u"S", u"bin", &data);
  EXPECT_EQ(ini->ReadString(u"S", u"bin", u""), u"01abff");
  TMemoryStream read;
  ASSERT_TRUE(ini->ReadStream(u"S", u"bin", &read));
  EXPECT_EQ(read.GetSize(), 3);
  // The stream is handed back at its start, ready to be read.
  EXPECT_EQ(read.GetPosition(), 0);
  bool called = false;
  EXPECT_TRUE(ini->ReadStreamProc(u"S", u"bin", [&](TStream* S) { called = S->GetSize() == 3; }));
  EXPECT_TRUE(called);
  // A conversion error raised by the callback comes back as false instead of leaving the call.
  EXPECT_FALSE(ini->ReadStreamProc(u"S", u"bin", [](TStream*) { throw EConvertError(u"x"); }));
  // The letter g is no hexadecimal digit, so the read fails, and it must do so before the target
  // stream is changed.
  ini->WriteString(u"S", u"bad", u"0g");
  read.SetPosition(1);
  EXPECT_FALSE(ini->ReadStream(u"S", u"bad", &read));
  EXPECT_EQ(read.GetSize(), 3);  // left as it was
  TMemoryStream empty;
  // An empty stream has no text to store, so writing it deletes the key.
  ini->WriteStream(u"S", u"bin", &empty);
  EXPECT_FALSE(ini->ExistsKey(u"S", u"bin"));
}

// A value with a line break is stored behind the mark "\:" with its breaks and backslashes
// escaped. Other values stay as they are, backslashes included, unless they begin with the mark
// themselves; those are escaped too, or they would be decoded on reading.
TEST(IniFile, ValuesWithLineBreaksStayOneLine) {
  struct Case {
    const char16_t* Value;
    const char16_t* Stored;  // the line's value text; null when it is the value itself
  } cases[] = {
      {u"plain", nullptr},
      {u"C:\\new\\table \\n \\: x", nullptr},
      {u"a\r\nb", u"\\:a\\r\\nb"},
      {u"x\n[Injected]\ny=1", u"\\:x\\n[Injected]\\ny=1"},
      {u"u\x2028v\\", u"\\:u\\Lv\\\\"},
      {u"\\:looks escaped", u"\\:\\\\:looks escaped"},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    auto ini = Parse(u"");
    ini->WriteString(u"S", u"k", c.Value);
    // A second key shows that the escaped value did not spill into the following line or open
    // another section.
    ini->WriteString(u"S", u"after", u"1");
    const String stored = c.Stored ? String(c.Stored) : String(c.Value);
    EXPECT_EQ(Saved(*ini), u"[S]\r\nk=" + stored + u"\r\nafter=1\r\n\r\n") << StringToUTF8(c.Value);
    auto back = Parse(Saved(*ini));
    EXPECT_EQ(back->ReadString(u"S", u"k", u"?"), c.Value);
    EXPECT_EQ(back->GetSectionCount(), 1);
    EXPECT_EQ(back->ReadString(u"S", u"after", u""), u"1");
  }

  // Names that would read back as other lines are refused; nothing is lost.
  auto ini = Parse(u"[S]\nk=1\n");
  // An "=" would cut the key short, a line break would start a new line and a leading "[" would
  // turn the line into a header.
  for (const char16_t* key : {u"a=b", u"a\nb", u"[x", u"\x2028"})
    EXPECT_THROW(ini->WriteString(u"S", key, u"v"), EZCLIniFileError);
  EXPECT_THROW(ini->WriteString(u"S\r\n[T]", u"k", u"v"), EZCLIniFileError);
  // The text is refused as a whole because of its header line; the check below shows that its
  // first line did not replace the old content either.
  EXPECT_THROW(ini->WriteSection(u"S", u"a=1\r\n[T]\r\n"), EZCLIniFileError);
  EXPECT_EQ(Saved(*ini), u"[S]\r\nk=1\r\n\r\n");
}

TEST(IniFile, ChangeNotificationAndUpdateLock) {
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  int calls = 0;
  // The event takes a data pointer and a plain function, to which a lambda without captures
  // converts. The counter therefore travels as the first argument.
  void (*count)(int*, TObject*) = [](int* Calls, TObject*) { ++*Calls; };
  ini->OnChanged = TNotifyEvent(&calls, count);
  ini->LoadFromText(u"[A]\nx=1\ny=2\n");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ini->GetModified());
  ini->WriteString(u"A", u"x", u"1");  // unchanged text still notifies
  EXPECT_EQ(calls, 2);
  ini->BeginUpdate();
  ini->WriteInteger(u"A", u"x", 5);
  ini->DeleteKey(u"A", u"y");
  ini->GetSection(u"A", false)->Add(u"direct=1");  // a section edited directly reaches the file
  // Three edits were made under the lock and none has been reported; EndUpdate then reports them
  // with a single call.
  EXPECT_EQ(calls, 2);
  ini->EndUpdate();
  EXPECT_EQ(calls, 3);
  ini->BeginUpdate();
  ini->EndUpdate();  // also without changes
  EXPECT_EQ(calls, 4);
  // Clearing the flag does not notify: the next count is 5, from the one line added after it.
  ini->SetModified(false);
  ini->GetSection(u"A", false)->Add(u"z=1");
  EXPECT_EQ(calls, 5);
  EXPECT_TRUE(ini->GetModified());
}

TEST(IniFile, MergeAssignAndCompare) {
  auto target = Parse(u"[Main]\na=1\n;mine\n");
  auto source = Parse(u"[main]\na=2\nb=3\n;theirs\n[Other]\n;copied\nc=4\n");
  // Without overwriting, "a" keeps its value 1 and the missing "b" is added. Comments of a section
  // that exists already are not taken over, while a new section arrives with its comments.
  target->Merge(source.get(), false);
  EXPECT_EQ(Saved(*target), u"[Main]\r\na=1\r\n;mine\r\nb=3\r\n\r\n[Other]\r\n;copied\r\nc=4\r\n\r\n");
  target->Merge(source.get(), true);
  EXPECT_EQ(target->ReadString(u"Main", u"a", u""), u"2");

  TOwned<TZCLIniFile> copy(TZCLIniFile::CreateInMemory());
  // The copy is independent: changing it afterwards makes the two files differ.
  copy->Assign(target.get());
  EXPECT_TRUE(copy->Equals(target.get()));
  copy->WriteString(u"Other", u"c", u"5");
  EXPECT_FALSE(copy->Equals(target.get()));
  EXPECT_FALSE(copy->Equals(nullptr));
}

TEST_F(IniFileTest, FilesKeepTheirEncoding) {
  struct Case {
    std::string Bytes;
    std::string Expected;  // after writing k=é into section S
  } cases[] = {
      {"\xEF\xBB\xBF[S]\r\nk=1\r\n", "\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\n\r\n"},
      {"[S]\r\nk=1\r\n", "[S]\r\nk=\xE9\r\n\r\n"},  // no mark: the ANSI code page, no mark
  };
  for (const Case& c : cases) {
    WriteBytes(FDir / "enc.ini", c.Bytes);
    TOwned<TZCLIniFile> ini(Create<TZCLIniFile>(Path("enc.ini"), true));
    EXPECT_FALSE(ini->GetModified());
    ini->WriteString(u"S", u"k", u"\u00E9");
    // The object has to be destroyed before the bytes are read, since that is when the change
    // reaches the disk.
    ini.reset();  // saves on destruction
    EXPECT_EQ(ReadBytes(FDir / "enc.ini"), c.Expected);
  }
  // Characters the ANSI code page lacks are not lost: the file is saved as UTF-8.
  TOwned<TZCLIniFile> ini(Create<TZCLIniFile>(Path("enc.ini")));
  // The file on disk is the one without a mark from the last case above, so saving this character
  // switches its encoding and adds the mark.
  ini->WriteString(u"S", u"k", u"\u4E2D");
  ASSERT_TRUE(ini->UpdateFile());
  EXPECT_EQ(ReadBytes(FDir / "enc.ini"), "\xEF\xBB\xBF[S]\r\nk=\xE4\xB8\xAD\r\n\r\n");
  TOwned<TZCLIniFile> again(Create<TZCLIniFile>(Path("enc.ini")));
  EXPECT_EQ(again->ReadString(u"S", u"k", u""), u"\u4E2D");

  // A new file is UTF-16 LE; a file that cannot be created stays modified.
  TOwned<TZCLIniFile> fresh(Create<TZCLIniFile>(Path("new.ini")));
  fresh->WriteString(u"S", u"k", u"v");
  EXPECT_TRUE(fresh->UpdateFile());
  // The length 4 is given because the expected bytes end in zero, the high byte of "[".
  EXPECT_EQ(ReadBytes(FDir / "new.ini").substr(0, 4), std::string("\xFF\xFE[\0", 4));
  // The parent folder does not exist. The file stays modified, so its changes can still be saved
  // under another name.
  fresh->SetFileName(Path("missing/dir/x.ini"));
  EXPECT_FALSE(fresh->UpdateFile());
  EXPECT_TRUE(fresh->GetModified());
  EXPECT_FALSE(TOwned<TZCLIniFile>(TZCLIniFile::CreateInMemory())->UpdateFile());
}

// The first save has no older file to keep. The second turns the file holding 1 into the backup
// and leaves no ".new" file behind.
TEST_F(IniFileTest, SyncSafeFilesKeepABackupAndFallBackToIt) {
  const String name = Path("safe.ini");
  {
    TOwned<TZCLSyncSafeIniFile> ini(Create<TZCLSyncSafeIniFile>(name));
    ini->WriteString(u"S", u"v", u"1");
    ASSERT_TRUE(ini->UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(FDir / "safe.ini.bak"));  // nothing to back up yet
    ini->WriteString(u"S", u"v", u"2");
    ASSERT_TRUE(ini->UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(FDir / "safe.ini.new"));
  }
  TOwned<TZCLIniFile> backup(Create<TZCLIniFile>(Path("safe.ini.bak")));
  EXPECT_EQ(backup->ReadString(u"S", u"v", u""), u"1");

  // An empty main file loads the backup; the next save writes the main file again and keeps the
  // good backup.
  WriteBytes(FDir / "safe.ini", "");
  {
    TOwned<TZCLSyncSafeIniFile> ini(Create<TZCLSyncSafeIniFile>(name));
    EXPECT_EQ(ini->ReadString(u"S", u"v", u""), u"1");
    EXPECT_EQ(ini->GetFileName(), name);
    // The damaged main file is empty, so it must not replace the backup during this save; the
    // backup still holds 1 afterwards.
    ASSERT_TRUE(ini->UpdateFile());
  }
  TOwned<TZCLIniFile> main(Create<TZCLIniFile>(name));
  EXPECT_EQ(main->ReadString(u"S", u"v", u""), u"1");
  TOwned<TZCLIniFile> kept(Create<TZCLIniFile>(Path("safe.ini.bak")));
  EXPECT_EQ(kept->ReadString(u"S", u"v", u""), u"1");
}

// A safe save killed between any two of its writes, or failing on a full disk, leaves the old file
// or the new one whole under the name, and reports a failed save as failed.
TEST_F(IniFileTest, SafeSavesKilledOrOnAFullDiskLeaveTheOldFileOrTheNewOneWhole) {
  constexpr Integer KeyCount = 60;
  const String name = Path("faults.ini");
  // Each value is a three-letter generation followed by the key's number, such as "old7". Both
  // generations are equally long, so the old and new files have the same size.
  const auto fill = [](TZCLIniFile* Ini, const String& Generation) {
    for (Integer i = 0; i < KeyCount; ++i) Ini->WriteString(u"Main", u"Key" + IntToStr(i), Generation + IntToStr(i));
  };
  // The generation every key of the file holds, "mixed" when they differ, "" when there is none.
  const auto generation = [&](const String& FileName) {
    // The plain class is used because the other one would fall back to the backup and hide a
    // damaged main file.
    TOwned<TZCLIniFile> ini(Create<TZCLIniFile>(FileName));
    String found = ini->ReadString(u"Main", u"Key0", u"");
    // An empty or very short value means that no generation was stored; the check also keeps the
    // resize from lengthening the text.
    if (found.size() < 3) return String();
    found.resize(3);
    for (Integer i = 0; i < KeyCount; ++i)
      if (ini->ReadString(u"Main", u"Key" + IntToStr(i), u"") != found + IntToStr(i)) return String(u"mixed");
    return found;
  };
  {
    TOwned<TZCLSyncSafeIniFile> ini(Create<TZCLSyncSafeIniFile>(name));
    fill(ini.get(), u"old");
    ASSERT_TRUE(ini->UpdateFile());
  }
  const std::string oldBytes = [&] {
    std::ifstream in(FDir / "faults.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  for (const bool kill : {true, false}) {
    for (const uint64_t limit : SaveFaultLimits(oldBytes.size(), 16)) {
      // Each round starts from the same old file, without the side files of the round before.
      std::filesystem::remove(FDir / "faults.ini.new");
      std::filesystem::remove(FDir / "faults.ini.bak");
      WriteBytes(FDir / "faults.ini", oldBytes);
      const TSaveEnd end = RunSaveWithSizeLimit(limit, kill, [&] {
        TOwned<TZCLSyncSafeIniFile> ini(Create<TZCLSyncSafeIniFile>(name));
        fill(ini.get(), u"new");
        return ini->UpdateFile();
      });
      SCOPED_TRACE(std::string(kill ? "killed" : "disk full") + " at byte " + std::to_string(limit) + ", " +
                   SaveEndName(end));
      const String found = generation(name);
      EXPECT_TRUE(found == u"old" || found == u"new") << StringToUTF8(found);
      // A save that came to an end must tell the truth: the new content is there exactly when
      // success was reported.
      if (end != TSaveEnd::Killed) EXPECT_EQ(found == u"new", end == TSaveEnd::Saved);
      // A kill is expected below the size of the complete file. From that size on the limit is not
      // reached, and without kill mode the save has to survive.
      EXPECT_EQ(end == TSaveEnd::Killed, kill && limit < oldBytes.size());
      TOwned<TZCLSyncSafeIniFile> reread(Create<TZCLSyncSafeIniFile>(name));
      EXPECT_EQ(reread->ReadString(u"Main", u"Key9", u""), found + u"9");
    }
  }
  // In a folder that cannot be written to, the save fails and the file stays.
  const std::filesystem::path folder = FDir / "read-only";
  TReadOnlyFolder readOnly(folder.string(), [&] { WriteBytes(folder / "faults.ini", oldBytes); });
  // Skipping here gives up this last part alone; the rounds above have already been checked.
  if (!readOnly.Available()) GTEST_SKIP() << "no folder can be made read-only here";
  const String inside = UTF8ToString((folder / "faults.ini").string());
  TOwned<TZCLSyncSafeIniFile> ini(Create<TZCLSyncSafeIniFile>(inside));
  fill(ini.get(), u"new");
  EXPECT_FALSE(ini->UpdateFile());
  EXPECT_TRUE(ini->GetModified());
  EXPECT_EQ(generation(inside), u"old");
}

}  // namespace
