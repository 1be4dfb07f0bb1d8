/*
 * Tests the language file from disk to finished text: loading, completion from English, default
 * links, listeners, and the search for a file that suits a language id. The fixture writes raw
 * .lng files to a temporary folder, LoadFromFile or LoadFromText fills the shared LangFile(), and
 * the LangGet functions read from it. That object, the languages folder and the default code page
 * are global, so SetUp saves the last two and TearDown restores them after emptying the language.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.StringList.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Encodings.h"

namespace {

// Logs the three phases of a load and merges the default links during the first one, so the texts
// are complete before the changing and changed phases. It keeps only a reference to the log, which
// therefore has to outlive the listener.
class TMUIPhaseListener : public TInterfacedObject, public IZCLLocalizationListener2, public IZCLLocalizationListener3 {
  RTL_INTERFACES(TInterfacedObject, IZCLLocalizationListener2, IZCLLocalizationListener3)
 public:
  explicit TMUIPhaseListener(std::vector<String>& ALog) : Log(ALog) {}
  void LanguageLoaded() override {
    Log.push_back(u"loaded");
    LangFile()->MergeDefaultsFromResource(nullptr, u"DEFAULT_LANGLINKS", u"RCDATA");
  }
  void LanguageChanging() override { Log.push_back(u"changing"); }
  void LanguageChanged() override { Log.push_back(u"changed"); }
  std::vector<String>& Log;
};

// Hears only the final phase, and leaves the list while it is told.
class TMUIFinalListener : public TInterfacedObject, public IZCLLocalizationListener {
  RTL_INTERFACES(TInterfacedObject, IZCLLocalizationListener)
 public:
  explicit TMUIFinalListener(std::vector<String>& ALog) : Log(ALog) {}
  void LanguageChanged() override {
    Log.push_back(u"final");
    // Casts to the same interface that the test registers, so the entry can be found in the list.
    // The test's own pointer keeps this object alive after the list has let go of it.
    LangRemoveListener(IPtr<IInterface>(static_cast<IZCLLocalizationListener*>(this)));
  }
  std::vector<String>& Log;
};

class MUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedFolder = GetLangsFolder();
    FSavedCodePage = zcDefaultCodePage;
    Folder = UTF8ToString(TempDir()) + u"/";
    SetLangsFolder(Folder);
    Reset();
  }
  void TearDown() override {
    Reset();
    SetLangsFolder(FSavedFolder);
    zcDefaultCodePage = FSavedCodePage;
  }
  // Clears the name along with the content, because a failed load leaves its file name behind.
  static void Reset() {
    LangFile()->Clear();
    LangFile()->SetFileName(String());
  }
  // Binary mode writes the bytes unchanged. The temporary stream closes at the end of the
  // statement, so the file is complete before it is loaded.
  void Write(const String& Name, const std::string& Text) const {
    std::ofstream(StringToUTF8(Folder + Name), std::ios::binary) << Text;
  }
  void WriteEnglish() const { Write(u"English.lng", "[MSG]\n1=One\n3=Three\n69=Apply\n[Extra]\nK=V\n"); }

  String Folder;

 private:
  String FSavedFolder;
  Integer FSavedCodePage = 0;
};

TEST_F(MUITest, PartsAndSubSections) {
  struct TCase {
    String Text;
    Integer Index;
    String Expected;
  };
  // Parts count from 0. An index past the last part and an empty part both give an empty string:
  // a|b|c has no part 3, and a||c has nothing at 1.
  for (const TCase& c : {TCase{u"a|b|c", 1, u"b"}, TCase{u"a|b|c", 2, u"c"}, TCase{u"abc", 0, u"abc"},
                         TCase{u"a|b|c", 3, u""}, TCase{u"a||c", 1, u""}, TCase{u"", 0, u""}}) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    EXPECT_EQ(LangExtractPart(c.Text, c.Index), c.Expected);
  }
  EXPECT_EQ(LangSubSection(u"Options", u"RG3"), u"Options.RG3");
  // An empty name adds no dot.
  EXPECT_EQ(LangSubSection(u"Options", u""), u"Options");
}

TEST_F(MUITest, LoadedFileIsCompletedFromEnglishAndDecodesLineBreaks) {
  WriteEnglish();
  // The doubled backslash puts a backslash and the letter n into the file; reading the text turns
  // the pair into CR LF.
  Write(u"German.lng",
        "[File]\nName=Deutsch\nLangId=1031\nANSICP=1251\n[MSG]\n1=Eins|Zwei\n2=Zeile\\nUmbruch\n[Main]\nTitle=Hallo\n");
  LangFile()->LoadFromFile(u"German.lng");

  EXPECT_EQ(LangFile()->GetFileName(), Folder + u"German.lng");
  EXPECT_EQ(LangFile()->GetShortFileName(), u"German.lng");
  EXPECT_EQ(LangFile()->GetLangId(), 1031);
  EXPECT_EQ(LangGetMsg(1), u"Eins|Zwei");  // its own key is kept
  EXPECT_EQ(LangGetMsgPart(1, 1), u"Zwei");
  EXPECT_EQ(LangGetMsg(2), u"Zeile\r\nUmbruch");
  EXPECT_EQ(LangGetMsg(3), u"Three");  // the English key it lacked
  // A message found in neither file is empty, while LangGet returns the default it was given.
  EXPECT_EQ(LangGetMsg(4), u"");
  EXPECT_EQ(LangGet(u"Extra", u"K", u"-"), u"V");
  EXPECT_EQ(LangGet(u"Main", u"None", u"-"), u"-");
  EXPECT_EQ(zcDefaultCodePage.load(), 1251);
}

TEST_F(MUITest, CompleteFilesAreNotMerged) {
  WriteEnglish();
  Write(u"russian.LNG", "[MSG]\n1=Odin\n");
  LangFile()->LoadFromFile(u"russian.LNG");
  EXPECT_EQ(LangGetMsg(1), u"Odin");
  // Key 3 and the Extra section exist only in English.lng, so their absence shows that this file
  // was taken as complete, even with its extension in capitals.
  EXPECT_FALSE(LangFile()->ExistsKey(u"MSG", u"3"));
  EXPECT_FALSE(LangFile()->ExistsSection(u"Extra"));
}

// A code page the converters do not know would empty every 8-bit text: it counts as the system's.
TEST_F(MUITest, AnsiCodePageOnlyFromUsableValues) {
  struct TCase {
    const char* Header;
    Integer Expected;
  };
  for (const TCase& c : {TCase{"ANSICP=1250\n", 1250}, TCase{"ANSICP=0\n", 0}, TCase{"", 0}, TCase{"ANSICP=99999\n", 0},
                         TCase{"ANSICP=-3\n", 0}, TCase{"ANSICP=abc\n", 0}}) {
    SCOPED_TRACE(c.Header);
    // Starts from a value that no case expects, so a result of 0 must have been set by the load
    // and not left over.
    zcDefaultCodePage = 1252;
    Write(u"X.lng", std::string("[File]\n") + c.Header);
    LangFile()->LoadFromFile(u"X.lng");
    EXPECT_EQ(zcDefaultCodePage.load(), c.Expected);
  }
}

TEST_F(MUITest, ListenersHearThreePhasesAndDefaultLinksAreMerged) {
  WriteEnglish();
  // The link of the common dialogs' Apply caption reads the player's message 69, not the editor's.
  Write(u"French.lng", "[MSG]\n69=Editor message\n[ZEPH.MSG]\n69=Appliquer\n[CommonDialogs]\nL1=Dossier\n");
  std::vector<String> log;
  // The class implements several interfaces, so the cast names the one through which it becomes an
  // IInterface.
  IPtr<IInterface> phases(static_cast<IZCLLocalizationListener2*>(Create<TMUIPhaseListener>(log)));
  IPtr<IInterface> last(static_cast<IZCLLocalizationListener*>(Create<TMUIFinalListener>(log)));
  LangAddListener(phases);
  LangAddListener(last);

  LangFile()->LoadFromFile(u"French.lng");
  // Each phase is finished before the next begins, and the listener that only hears the end comes
  // after the changed phase.
  EXPECT_EQ(log, (std::vector<String>{u"loaded", u"changing", u"changed", u"final"}));
  EXPECT_EQ(LangGet(u"CommonDialogs", u"B4", u""), u"Appliquer");

  // A file that cannot be opened empties the language under its name and tells nobody.
  log.clear();
  LangFile()->LoadFromFile(u"Missing.lng");
  EXPECT_TRUE(LangFile()->IsEmpty());
  EXPECT_EQ(LangFile()->GetShortFileName(), u"Missing.lng");
  EXPECT_TRUE(log.empty());

  // The final listener left during the first load.
  LangFile()->LoadFromFile(u"French.lng");
  // The phase listener is still registered and hears the whole sequence again.
  EXPECT_EQ(log, (std::vector<String>{u"loaded", u"changing", u"changed"}));
  LangRemoveListener(phases);
  // One explicit removal is enough to reach zero, since the other listener removed itself.
  EXPECT_EQ(LangFile()->GetListeners()->Count(), 0);
}

TEST_F(MUITest, MergeDefaultsFillsOnlyMissingKeys) {
  LangFile()->LoadFromText(u"[MSG]\n69=Apply\n[CommonDialogs]\nL1=Folder\nB3=Own\nM=a\\nb\n");
  TZCLIniFile* defaults = TZCLIniFile::CreateInMemory();
  // A value starting with $ is a link: $MSG>69 names section and key, $L1 a key in the link's own
  // section. B4 thus becomes Apply and C1 becomes Folder, while B3 keeps its own text.
  defaults->LoadFromText(
      u"[CommonDialogs]\nB3=$MSG>69\nB4=$MSG>69\nC1=$L1\nC2=$Nothing\nC3=$\nC4=$>L1\nC5=$M\n"
      u"[New]\nN=$CommonDialogs>L1\n");
  LangFile()->MergeDefaults(defaults);
  // Freed before the checks, so the merged texts must live in the language file itself.
  Free(defaults);

  struct TCase {
    String Section, Key, Expected;
  };
  for (const TCase& c : {TCase{u"CommonDialogs", u"B3", u"Own"}, TCase{u"CommonDialogs", u"B4", u"Apply"},
                         TCase{u"CommonDialogs", u"C1", u"Folder"}, TCase{u"CommonDialogs", u"C2", u""},
                         TCase{u"CommonDialogs", u"C3", u""}, TCase{u"CommonDialogs", u"C4", u""},
                         TCase{u"CommonDialogs", u"C5", u"a\r\nb"}, TCase{u"New", u"N", u"Folder"}}) {
    SCOPED_TRACE(StringToUTF8(c.Key));
    // A link that leads nowhere still creates its key with an empty text. Without the key, LangGet
    // would return the dash instead.
    EXPECT_TRUE(LangFile()->ExistsKey(c.Section, c.Key));
    EXPECT_EQ(LangGet(c.Section, c.Key, u"-"), c.Expected);
  }
}

TEST_F(MUITest, ExpandLinks) {
  // The line without a key name is there to show that an empty link does not pick it up.
  LangFile()->LoadFromText(u"[MSG]\n5=Five\n[Dlg]\nTitle=Head\n=Nameless\n");
  struct TCase {
    String Text, Expected;
  };
  // A link runs from @Lng: to the semicolon. MSG\5 names section and key, a bare Title is looked
  // up in the section passed in, here Dlg. An unknown key expands to nothing, and a link without
  // its semicolon stays as typed.
  for (const TCase& c : {TCase{u"plain", u"plain"}, TCase{u"<@Lng:MSG\\5;>", u"<Five>"},
                         TCase{u"@Lng:Title; and @Lng:MSG\\5;", u"Head and Five"},
                         TCase{u"x @Lng:Title", u"x @Lng:Title"}, TCase{u"@Lng:Title;@Lng:Open", u"Head@Lng:Open"},
                         TCase{u"[@Lng:Missing;]", u"[]"}, TCase{u"[@Lng:;]", u"[]"}}) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    EXPECT_EQ(LangExpandLinks(c.Text, u"Dlg"), c.Expected);
  }
}

TEST_F(MUITest, ApplyToItemsChangesOnlyLinesWithKeys) {
  LangFile()->LoadFromText(u"[Options.RG3]\ni[0]=Null\ni[2]=Zwei\ni[9]=Neun\n");
  TStringList lines;
  for (const Char* s : {u"zero", u"one", u"two", u"three"}) lines.Add(s);
  LangApplyToItems(LangSubSection(u"Options", u"RG3"), &lines);
  EXPECT_EQ(lines.GetCount(), 4);
  EXPECT_EQ(lines.GetStrings(0), u"Null");
  EXPECT_EQ(lines.GetStrings(1), u"one");
  EXPECT_EQ(lines.GetStrings(2), u"Zwei");
  EXPECT_EQ(lines.GetStrings(3), u"three");
}

TEST_F(MUITest, FilesAndTheUsersLanguage) {
  // Written before a.lng, so the order found below comes from the sorting and not from the order
  // of creation.
  Write(u"b.lng", "[File]\nLangId=1031\n");
  Write(u"a.lng", "[File]\nLangId=1031\n");
  Write(u"c.lng", "[File]\nLangId=2055\n");  // same primary language, another sub-language
  Write(u"nohead.lng", "[MSG]\n1=x\n");
  Write(u"readme.txt", "[File]\nLangId=1031\n");

  TZCLStringList files;
  LangGetFiles(&files);
  // Stops the test on a wrong count, because the checks below index into the list. The .txt file
  // does not count although it has a header.
  ASSERT_EQ(files.GetCount(), 4);
  EXPECT_EQ(files.GetStrings(0), Folder + u"a.lng");
  EXPECT_EQ(files.GetStrings(3), Folder + u"nohead.lng");

  EXPECT_EQ(detail::LangFindDefaultFile(1031), u"b.lng");  // the later exact match
  EXPECT_EQ(detail::LangFindDefaultFile(2055), u"c.lng");
  // The low ten bits of an id are its primary language: 1031, 2055 and 3079 all give 7. No file
  // has 3079 itself, so the last one with the same primary language wins.
  EXPECT_EQ(detail::LangFindDefaultFile(3079), u"c.lng");  // primary match only
  EXPECT_EQ(detail::LangFindDefaultFile(1049), u"");
  EXPECT_EQ(detail::LangFindDefaultFile(0), u"");  // unknown: a file without a header fits nothing
}

// ":" and "\\" are characters of Linux names: such a file is found, named whole and loaded from
// the languages folder.
TEST_F(MUITest, NamesWithAColonOrABackslashAreWholeNames) {
  // A folder of its own keeps the search to the two files written here; it must exist before they
  // are written.
  Folder += u"odd/";
  ASSERT_TRUE(ForceDirectories(Folder));
  SetLangsFolder(Folder);
  Write(u"de:AT.lng", "[File]\nLangId=3079\n");
  Write(u"\\fr.lng", "[File]\nLangId=1036\n");
  EXPECT_EQ(detail::LangFindDefaultFile(3079), u"de:AT.lng");
  EXPECT_EQ(detail::LangFindDefaultFile(1036), u"\\fr.lng");
  for (const char16_t* name : {u"de:AT.lng", u"\\fr.lng"}) {
    LangFile()->LoadFromFile(name);
    EXPECT_EQ(LangFile()->GetShortFileName(), name);
    EXPECT_EQ(LangFile()->GetFileName(), Folder + name);
    // The name is set even when a file cannot be opened, so only the id from the header proves
    // that it was read.
    EXPECT_NE(LangFile()->GetLangId(), 0) << StringToUTF8(name);
  }
}

TEST_F(MUITest, InfoReadsTheHeaderAndIcon) {
  TIcon source;
  TBitmap image;
  image.SetSize(16, 16);
  source.AddImage(&image);
  TMemoryStream iconBytes;
  source.SaveToStream(iconBytes);
  // Saving left the stream at its end; the rewind puts the icon bytes ahead of the position again
  // for WriteStream.
  iconBytes.SetPosition(0);
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  ini->LoadFromText(u"[File]\nAuthor=Ann\nLangId=1036\nName=Francais\nVersionId=7\n");
  ini->WriteStream(u"File", u"Icon", &iconBytes);
  ini->SaveToFile(Folder + u"French.lng");
  // Replaces the icon with text that cannot be decoded, while the other header keys stay valid.
  ini->WriteString(u"File", u"Icon", u"zz12");
  ini->SaveToFile(Folder + u"Broken.lng");
  Free(ini);

  TZCLLocalizationInfo info;
  TIcon icon;
  EXPECT_TRUE(LangGetInfo(Folder + u"French.lng", info, &icon));
  EXPECT_EQ(info.Author, u"Ann");
  EXPECT_EQ(info.LangId, 1036);
  EXPECT_EQ(info.Name, u"Francais");
  EXPECT_EQ(info.VersionId, 7);
  EXPECT_EQ(icon.GetWidth(), 16);

  EXPECT_TRUE(LangGetInfo(Folder + u"Broken.lng", info, &icon));
  // The icon still held the French picture, so being empty shows that it was cleared. The
  // undecodable icon does not make the call fail.
  EXPECT_TRUE(icon.GetEmpty());

  // Filled with other values first, so the checks show that a file that does not exist resets the
  // fields. The call still returns true, and the icon argument may be left out.
  info = TZCLLocalizationInfo{u"x", 5, u"y", 6};
  EXPECT_TRUE(LangGetInfo(Folder + u"Absent.lng", info));
  EXPECT_EQ(info.Author, u"");
  EXPECT_EQ(info.LangId, 0);
}

}  // namespace
