/*
 * Exercises the global skin manager and the package loader from outside: skins are built in memory
 * or written to a temporary folder, loaded through SkinManager() or a TZSESkinLoader, and then
 * inspected or saved again. The tests share one fixture, which points the skin folders at that
 * temporary folder, registers a made-up older package format and resets the counters of a stream
 * container that can fail or kill the process on a chosen lock. The manager, the format list and
 * these counters outlive a single test, so TearDown unloads the skin and unregisters the format,
 * and some tests put back further global switches at their end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zse/engine/SkinPackageTestSupport.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"

namespace {

// The deleter is a function pointer, so every construction must pass &Free as the second argument.
// It suits objects made by Create<T>(), which are released through TObject rather than with
// delete.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Kills the process (or fails) on a chosen lock of any of its instances.
class TTrapContainer : public TInterfacedObject, public IZCLStreamContainer {
  RTL_INTERFACES(TInterfacedObject, IZCLStreamContainer)
 public:
  // The length is given explicitly as nine bytes, so the literal's closing zero stays out of the
  // stream.
  TTrapContainer() : FStream(Create<TMemoryStream>()) { FStream->WriteBuffer("trap data", 9); }
  ~TTrapContainer() override { Free(FStream); }
  Int64 GetSize() override { return FStream->GetSize(); }
  // The counter goes up before either check, so a lock that kills or throws is counted too and
  // numbering starts at 1. The stream is rewound on each lock, which lets a container be read more
  // than once from its first byte.
  TStream* LockStream() override {
    // SIGKILL cannot be caught and no destructor or handler runs, so the disk keeps the exact
    // state of this moment.
    if (++Locks == KillAt) raise(SIGKILL);
    if (Locks == FailAt) throw EWriteError(u"Disk full");
    FStream->SetPosition(0);
    return FStream;
  }
  void UnlockStream() override {}
  // Static because the containers are made inside TOldFormat::Load, where a test has no pointer to
  // them. The count runs over all instances together: KillAt = 3 means the third lock overall,
  // whichever container it falls on. The value -1 matches no lock, since counting starts at 1.
  static inline Integer Locks = 0, KillAt = -1, FailAt = -1;

 private:
  TMemoryStream* FStream;
};

// An older package: identity "TST4", then details, version and files as the engine keeps them;
// its reader adds trap files: a script (locked while converting) and two texts (locked while
// the converted package is written).
class TOldFormat : public TZSESkinFormat {
  ZCL_CLASS(TOldFormat, TZSESkinFormat)
 public:
  static String GetExtension() { return u".zcs4"; }
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("TST4", 1); }
  // The trap files are added to the loaded skin after the package has been read, so they are not
  // part of the file on disk. Loads goes up after the read returns, so a read that throws is not
  // counted.
  static void Load(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent&) {
    ReadTestPackage(Stream, Skin);
    ++Loads;
    if (!Traps) return;
    for (auto [name, kind] :
         {std::pair<const Char*, TZSESkinFileKind>{u"Trap", sfkScript}, {u"A", sfkText}, {u"Z", sfkText}})
      Skin->GetFiles()->Add(name, kind, IPtr<IZCLStreamContainer>(Create<TTrapContainer>()));
  }
  // The file stream is a local, so the package is closed when this returns and a test can read or
  // load it straight away.
  static void Write(const String& FileName, TZSESkin* Skin) {
    TFileStream file(FileName, fmCreate);
    WriteTestPackage(&file, GetSignature(), Skin);
  }
  static inline Integer Loads = 0;
  static inline bool Traps = false;
};

// Returns the raw bytes, so that two files can be compared exactly. An empty file gives an empty
// string without a read.
std::string ReadAll(const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return bytes;
}

// Stores the text as the content of a file of any kind, without regard to whether it is valid for
// that kind; some tests put plain words into an image or a font.
void SetText(TZSESkin* Skin, const String& Name, TZSESkinFileKind Kind, const String& Text) {
  Skin->GetFiles()->Add(Name, Kind, IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(StringView(Text))));
}

// The caller owns the returned document; the tests wrap it in TOwned.
TZCLXMLDocument* Schema(TZSESkin* Skin) { return Skin->GetResources()->LoadDocument(u"Schema"); }

class TManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the test's process: a killed death-test child converts in the folder its parent checks.
    FFolder = UTF8ToString(std::filesystem::temp_directory_path().string()) + u"/zse-formats-skins-" +
              IntToStr(static_cast<Integer>(TestProcess())) + u"/";
    ForceDirectories(FFolder);
    // The second folder is named but not created here; the tests put their packages straight into
    // the first.
    SetSkinFolders(FFolder, FFolder + u"program/");
    SkinFormats()->Add(TOldFormat::StaticClass());
    TOldFormat::Traps = false;
    TTrapContainer::Locks = 0;
    TTrapContainer::KillAt = TTrapContainer::FailAt = -1;
  }
  // The skin is unloaded while the format and the folders are still in place, and the directory
  // goes last. Passing an error code makes remove_all report a failure there instead of throwing
  // out of the teardown.
  void TearDown() override {
    SkinManager()->UnloadSkin();
    SkinFormats()->Remove(TOldFormat::StaticClass());
    SetSkinFolders(u"", u"");
    ZSEShowLoadError = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(StringToUTF8(FFolder), ec);
  }
  // A 4.50 skin whose schema names two forms, the child first.
  void WriteOldPackage(const String& Name) {
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    skin->GetDetails()->SetName(u"Old");
    skin->GetDetails()->SetVersion(450);
    SetText(skin.get(), u"Schema", sfkDocument,
            u"<skin><forms><form name=\"Child\" master=\"Main\"/><form name=\"Main\"/></forms></skin>");
    TOldFormat::Write(FFolder + Name, skin.get());
  }
  // Ends in a slash, so file names are appended to it directly.
  String FFolder;
};

TEST_F(TManagerFixture, BuildGivesAStableIdentityOfTheSkinsContent) {
  // Loading a skin without files first gives the manager a known empty state to build on.
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(empty.get());
  SkinManager()->CreateForm(u"Main");
  // Gives the saved schema a variable to hold, so that its variables section can be checked below.
  TZSEExpressionGlobalVariables::SetValue(u"Counter", Variant(Integer(7)));
  TOwned<TZSESkin> first(Create<TZSESkin>(), &Free), second(Create<TZSESkin>(), &Free);
  // Saving twice without a change must give the same ID in both schemas and in the manifest; an ID
  // drawn at random for each save would differ here.
  SkinManager()->SaveToSkin(first.get());
  SkinManager()->SaveToSkin(second.get());
  const String id = SkinManager()->GetManifest()->GetID();
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id, LowerCase(id));
  TOwned<TZCLXMLDocument> doc1(Schema(first.get()), &Free), doc2(Schema(second.get()), &Free);
  EXPECT_EQ(doc1->FindNode(u"skin")->GetAttributes()->GetValue(u"ID"), id);
  EXPECT_EQ(doc2->FindNode(u"skin")->GetAttributes()->GetValue(u"ID"), id);
  EXPECT_EQ(doc1->FindNode(u"skin")->GetAttributes()->GetValue(u"target"), u"500");
  EXPECT_EQ(first->GetDetails()->GetVersion().Number, 500);
  EXPECT_NE(doc1->FindNodeByPath({u"skin", u"variables"}), nullptr);

  // What counts: images, image sets, documents, scripts; not fonts, bitmaps, languages, texts.
  struct TCase {
    TZSESkinFileKind Kind;
    bool Changes;
  } cases[] = {{sfkImage, true}, {sfkImageSet, true}, {sfkDocument, true}, {sfkScript, true},
               {sfkFont, false}, {sfkBitmap, false},  {sfkIni, false},     {sfkText, false}};
  // Each round saves a fresh skin, so a file added in one round cannot influence the next. The ID
  // is taken before and after one extra file: with sfkImage the two must differ, with sfkFont they
  // must be equal.
  for (const TCase& c : cases) {
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    SkinManager()->SaveToSkin(skin.get());
    const String before = TZSESkinBuilder::CalculateID(skin.get());
    SetText(skin.get(), u"Extra", c.Kind, u"changed");
    EXPECT_EQ(TZSESkinBuilder::CalculateID(skin.get()) != before, c.Changes) << int(c.Kind);
  }
}

// A name no form of the skin has, in any case, is free; a form may take its own name again.
TEST_F(TManagerFixture, ANameAFormHasInAnyCaseIsTaken) {
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(empty.get());
  TZSEScene* player = SkinManager()->CreateForm(u"Player");
  SkinManager()->CreateForm(u"Playlist");
  struct Case {
    TComponent* Component;
    const Char* Name;
    bool Taken;
  };
  // A null component stands for a name not yet held by a form. Players is longer than a taken name
  // and Plazer differs from one in a single letter, so neither a prefix match nor a match on
  // length would pass. PLAYER is free for the player form because the one match is that form
  // itself, while Playlist belongs to the other form and is refused.
  const Case cases[] = {{nullptr, u"Player", true},  {nullptr, u"pLAYLIST", true}, {nullptr, u"Players", false},
                        {nullptr, u"Plazer", false}, {nullptr, u"", false},        {player, u"PLAYER", false},
                        {player, u"Playlist", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    if (c.Taken)
      EXPECT_THROW(SkinManager()->ValidateRename(c.Component, String(), c.Name), EComponentError);
    else
      EXPECT_NO_THROW(SkinManager()->ValidateRename(c.Component, String(), c.Name));
  }
  // Creating a form obeys the same rule as renaming one, and the refused attempt must not leave a
  // third form in the list.
  EXPECT_THROW(SkinManager()->CreateForm(u"PLAYLIST"), EComponentError);
  EXPECT_EQ(SkinManager()->GetFormCount(), 2);
}

TEST_F(TManagerFixture, LoaderTakesMastersFirstAndToleratesMissingSections) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  // Child names a master that comes later in the list and Orphan names one that does not exist.
  // The first must still be linked to Main; the second must load with no master instead of failing
  // the whole skin.
  SetText(skin.get(), u"Schema", sfkDocument,
          u"<skin><variables><variable name=\"Mode\" value=\"3\" valueType=\"Int32\"/></variables>"
          u"<forms><form name=\"Child\" master=\"Main\"/><form name=\"Orphan\" master=\"Nowhere\"/>"
          u"<form name=\"Main\"/></forms></skin>");
  SkinManager()->LoadFromSkin(skin.get());
  TZSEManager* manager = SkinManager();
  EXPECT_TRUE(manager->GetLoaded());
  TZSEBaseForm* main = manager->FindForm(u"main");
  TZSEBaseForm* child = manager->FindForm(u"Child");
  TZSEBaseForm* orphan = manager->FindForm(u"Orphan");
  ASSERT_TRUE(main && child && orphan);
  EXPECT_EQ(child->GetMasterForm(), main);
  EXPECT_EQ(orphan->GetMasterForm(), nullptr);
  EXPECT_EQ(manager->GetMainForm(), main) << "the master was created first";
  EXPECT_TRUE(manager->IsCreatedForm(child));
  EXPECT_EQ(manager->FindObject(u"Child"), child);
  // Main is taken, so the first number that makes the name free is appended, which gives Main1.
  EXPECT_EQ(manager->GenerateUniqueName(u"Main"), u"Main1");
  EXPECT_EQ(TZSEExpressionGlobalVariables::GetValue(u"Mode").AsInteger(), 3);

  // A document without any section, and no document at all.
  for (const Char* text : {u"<skin/>", u""}) {
    TOwned<TZSESkin> bare(Create<TZSESkin>(), &Free);
    if (*text) SetText(bare.get(), u"Schema", sfkDocument, text);
    SkinManager()->LoadFromSkin(bare.get());
    EXPECT_EQ(manager->GetFormCount(), 0);
    EXPECT_FALSE(TZSEExpressionGlobalVariables::Exists(u"Mode"));
  }
}

TEST_F(TManagerFixture, BrokenPackageLeavesTheDefaultSkinAndRaisesTheFirstError) {
  if (!ResourceExists(nullptr, u"SKIN", u"RCDATA")) GTEST_SKIP() << "no built-in default skin";
  {
    // The inner block closes the file before the loader opens it.
    TFileStream file(FFolder + u"Bad.zcs5", fmCreate);
    // The data contains zero bytes, so the length has to be passed; a zero-terminated string would
    // end early.
    file.WriteBuffer("ZCS5\x00\xF4\x01\x00\x00\x01\x10", 11);  // scrambling method 1
  }
  // The loader is used directly because it raises the error, whereas the manager's LoadSkin, used
  // further down, turns it into a message.
  TZSESkinLoader* loader = Create<TZSESkinLoader>(SkinManager());
  try {
    loader->LoadPackage(TZSESkinPackage::Create(u"Bad.zcs5"));
    ADD_FAILURE() << "no error";
  } catch (const EZSEStreamCorrupted& e) {
    EXPECT_EQ(e.GetMessage(), u"Binary stream has been corrupted");
  }
  Free(loader);
  // The failed package must not leave the manager empty: the default skin is in place and counts
  // as loaded by the time the exception gets here.
  EXPECT_TRUE(SkinManager()->GetPackage().IsDefault());
  EXPECT_TRUE(SkinManager()->GetLoaded());
  TZSEBaseForm* main = SkinManager()->FindForm(u"ZEPHMainForm");
  EXPECT_NE(main, nullptr);
  // The same package again: nothing happens.
  Integer loads = 0;
  SkinManager()->OnSkinLoaded = [&] { ++loads; };
  SkinManager()->LoadSkin(TZSESkinPackage(), false);
  EXPECT_EQ(loads, 0);
  // The handler holds a reference to the local counter, so it is removed before that counter goes
  // out of scope.
  SkinManager()->OnSkinLoaded = nullptr;

  // Through the manager: the error is shown, not raised.
  String shown;
  ZSEShowLoadError = [&](const String& Text) { shown = Text; };
  // Without a captured stack the message is exactly one line and can be compared as a whole.
  Exception::SetStackTraceCapture(false);
  SkinManager()->LoadSkin(TZSESkinPackage::Create(u"Bad.zcs5"), true);
  Exception::SetStackTraceCapture(true);
  EXPECT_EQ(shown, u"Can't load skin \"Bad.zcs5\": Binary stream has been corrupted");
  // With stacks captured, the stack where it was raised follows on the next line.
  SkinManager()->LoadSkin(TZSESkinPackage::Create(u"Bad.zcs5"), true);
  const String head = u"Can't load skin \"Bad.zcs5\": Binary stream has been corrupted\r\n";
  // The text of the stack differs from build to build, so just the fixed first line is compared,
  // and the length then shows that something follows it.
  EXPECT_EQ(shown.substr(0, head.size()), head);
  EXPECT_GT(shown.size(), head.size() + 4);
}

TEST_F(TManagerFixture, OlderPackageIsConvertedOnceAndKeptAsBackup) {
  WriteOldPackage(u"Old.zcs4");
  const std::string original = ReadAll(FFolder + u"Old.zcs4");
  // SetUp leaves this counter alone, so it is set to zero here to count the loads of this test.
  TOldFormat::Loads = 0;
  // One call has to read the old package, upgrade it, write Old.zcs5, rename the original to
  // Old.zcs4.bak and go on with the new package. The checks below follow that chain, from the
  // bytes of the backup to the package name the manager reports.
  SkinManager()->LoadSkin(TZSESkinPackage::Create(u"Old.zcs4"), false);
  EXPECT_EQ(TOldFormat::Loads, 1);
  EXPECT_EQ(ReadAll(FFolder + u"Old.zcs4.bak"), original);
  EXPECT_FALSE(FileExists(FFolder + u"Old.zcs4"));
  ASSERT_TRUE(FileExists(FFolder + u"Old.zcs5"));
  EXPECT_EQ(SkinManager()->GetPackage().GetName(), u"Old.zcs5");
  EXPECT_EQ(SkinManager()->GetMainForm(), SkinManager()->FindForm(u"Main"));

  TOwned<TZSESkin> converted(Create<TZSESkin>(), &Free);
  // Read back from disk, so the checks apply to the rewritten file and not to the converted skin
  // the manager has in memory.
  TZSESkinManager::LoadFromFile(FFolder + u"Old.zcs5", converted.get());
  EXPECT_EQ(converted->GetDetails()->GetVersion().Number, 500);
  TOwned<TZCLXMLDocument> schema(Schema(converted.get()), &Free);
  TZCLXMLNode* misc = schema->FindNodeByPath({u"skin", u"properties", u"misc"});
  ASSERT_NE(misc, nullptr);
  EXPECT_EQ(misc->GetCount(), 3);
  // The version number has become 500, so the compatibility mode is what still tells that the skin
  // was made for 4.50.
  EXPECT_EQ(schema->FindNode(u"skin")->GetAttributes()->GetValueAsInteger(u"CompatibilityMode"),
            static_cast<Integer>(cmv450));

  // The rewritten package loads as it is.
  SkinManager()->UnloadSkin();
  SkinManager()->LoadSkin(TZSESkinPackage::Create(u"Old.zcs5"), false);
  EXPECT_EQ(TOldFormat::Loads, 1);
  EXPECT_TRUE(SkinManager()->GetLoaded());
  EXPECT_EQ(ReadAll(FFolder + u"Old.zcs4.bak"), original);
}

TEST_F(TManagerFixture, FailedRewriteLeavesTheOriginal) {
  WriteOldPackage(u"Old.zcs4");
  const std::string original = ReadAll(FFolder + u"Old.zcs4");
  TOldFormat::Traps = true;
  // The first lock is the script during conversion and the second is the text A, so the third
  // falls on Z, when part of the new package has already been produced.
  TTrapContainer::FailAt = 3;  // the second text, while the new package is written
  TZSESkinLoader* loader = Create<TZSESkinLoader>(SkinManager());
  EXPECT_THROW(loader->LoadPackage(TZSESkinPackage::Create(u"Old.zcs4")), EWriteError);
  Free(loader);
  // After the failure the folder must look as if no conversion had been tried: the original has
  // its bytes and its name, and there is no new package, no temporary file and no backup.
  EXPECT_EQ(ReadAll(FFolder + u"Old.zcs4"), original);
  EXPECT_FALSE(FileExists(FFolder + u"Old.zcs5"));
  EXPECT_FALSE(FileExists(FFolder + u"Old.zcs5.tmp"));
  EXPECT_FALSE(FileExists(FFolder + u"Old.zcs4.bak"));
}

// Runs in the child process of a death test. It must end by the signal: if the chosen lock is not
// reached, or an exception ends the load first, the child leaves with status 0 and the expectation
// in the parent fails.
void ConvertAndDie(const String& Folder, Integer KillAt) {
  SetSkinFolders(Folder, Folder + u"program/");
  TOldFormat::Traps = true;
  // Set to zero so that KillAt counts from the start of this conversion.
  TTrapContainer::Locks = 0;
  TTrapContainer::KillAt = KillAt;
  TOwned<TZSESkinLoader> loader(Create<TZSESkinLoader>(SkinManager()), &Free);
  try {
    loader->LoadPackage(TZSESkinPackage::Create(u"Old.zcs4"));
  } catch (...) {
  }
  // Leaves without running destructors or exit handlers, so the fixture's teardown in the child
  // does not remove the folder that the parent is about to check.
  _exit(0);
}

TEST_F(TManagerFixture, KilledConversionKeepsOriginalAndBackup) {
  // In this style the child is a fresh run of the test program that repeats the test up to the
  // death statement, rather than a fork that carries on with the parent's state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteOldPackage(u"Old.zcs4");
  const std::string original = ReadAll(FFolder + u"Old.zcs4");
  // Locks: 1 the script while converting, 2 and 3 the texts while the new package is written;
  // with an earlier backup nothing is written, the conversion serves from memory.
  for (bool earlierBackup : {false, true}) {
    // The file is filled with a marker instead of a real package, so any overwriting of an
    // existing backup shows in its bytes.
    if (earlierBackup) {
      TFileStream backup(FFolder + u"Old.zcs4.bak", fmCreate);
      backup.WriteBuffer("earlier", 7);
    }
    // With an earlier backup there is no write and so just the one lock by the script; a kill at 2
    // or 3 would not be reached and the child would exit normally.
    for (Integer killAt : earlierBackup ? std::vector<Integer>{1} : std::vector<Integer>{1, 2, 3}) {
      EXPECT_EXIT(ConvertAndDie(FFolder, killAt), ::testing::KilledBySignal(SIGKILL), "") << killAt;
      // Besides being the point of the test, the unchanged original is what the next round starts
      // from.
      EXPECT_EQ(ReadAll(FFolder + u"Old.zcs4"), original) << killAt;
      EXPECT_FALSE(FileExists(FFolder + u"Old.zcs5")) << killAt;
      if (earlierBackup)
        EXPECT_EQ(ReadAll(FFolder + u"Old.zcs4.bak"), "earlier") << killAt;
      else
        EXPECT_FALSE(FileExists(FFolder + u"Old.zcs4.bak")) << killAt;
    }
  }
}

TEST_F(TManagerFixture, SettingsOfAnotherSkinAreEmptiedBeforeUse) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SetText(skin.get(), u"Schema", sfkDocument, u"<skin ID=\"0123456789abcdef0123456789abcdef\"/>");
  // Two kinds of foreign settings: a file marked with another skin's ID, and, for the empty
  // string, a file with no ID at all. Both must be treated as not belonging to the skin.
  for (const Char* stored : {u"ffffffffffffffffffffffffffffffff", u""}) {
    TOwned<TZCLIniFile> ini(TZSESkinPackage().CreateSettingsFile(), &Free);
    ini->Clear();
    if (*stored) ini->WriteString(u"!", u"ID", stored);
    // One entry is needed for the test to mean anything: without it the count would be zero even
    // if the settings were kept.
    ini->WriteString(u"custom", u"Key", u"Value");
    // Written to disk before the load, because the manager reads the settings through its own file
    // object.
    ini->UpdateFile();
    SkinManager()->LoadFromSkin(skin.get());
    EXPECT_EQ(SkinManager()->GetCustomSettings()->GetCount(), 0) << StringToUTF8(stored);
  }
}

}  // namespace

namespace {

TEST_F(TManagerFixture, LocalizationsJoinTheLanguageAndAreBuiltBack) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  // The skin carries English and Klingon. The language in use matches neither, so the texts have
  // to come from the one named as default, and Greeting reads Hello.
  SetText(skin.get(), u"Schema", sfkDocument,
          u"<skin><localizations default=\"English\"><item>English</item><item>Klingon</item></localizations></skin>");
  SetText(skin.get(), u"English", sfkIni, u"[SkinTestTexts]\r\nGreeting=Hello\r\n");
  SetText(skin.get(), u"Klingon", sfkIni, u"[SkinTestTexts]\r\nGreeting=nuqneH\r\n");
  SkinManager()->LoadFromSkin(skin.get());
  EXPECT_EQ(LangGet(u"SkinTestTexts", u"Greeting", u""), u"Hello") << "the current language has no file here";

  TOwned<TZSESkin> built(Create<TZSESkin>(), &Free);
  SkinManager()->SaveToSkin(built.get());
  TOwned<TZCLXMLDocument> schema(Schema(built.get()), &Free);
  TZCLXMLNode* localizations = schema->FindNodeByPath({u"skin", u"localizations"});
  ASSERT_NE(localizations, nullptr);
  EXPECT_EQ(localizations->GetAttributes()->GetValue(u"default"), u"English");
  ASSERT_EQ(localizations->GetCount(), 2);
  // Klingon was not the language shown, so finding its text in the built skin proves that the save
  // keeps the languages that were not in use.
  TOwned<TZCLIniFile> klingon(TZCLIniFile::CreateInMemory(), &Free);
  ASSERT_TRUE(built->GetResources()->LoadIniFile(u"Klingon", klingon.get()));
  EXPECT_EQ(klingon->ReadString(u"SkinTestTexts", u"Greeting", u""), u"nuqneH");
}

}  // namespace

namespace {

TEST_F(TManagerFixture, ScalingOfFormsAndListFonts) {
  TZSEManager* manager = SkinManager();
  TZSEScaleFactors factors;
  // With 100 and 200 per cent supported and adjustment in between switched off, a form can be
  // drawn at 96 or 192 DPI and nothing else.
  factors.Include(sf100);
  factors.Include(sf200);
  manager->GetManifest()->SetSupportedScaleFactors(factors);
  manager->GetManifest()->SetAutoAdjustForInBetweenScaleFactors(false);
  // The 180 DPI case has no exact match and goes to 192, the nearer of the two. A forced factor of
  // sf200 turns 96 into 192, unless Ignore is set, which brings back the display's own 96.
  struct TCase {
    Integer DPI;
    Byte Forced;
    bool Ignore;
    Integer RenderDPI;
  } cases[] = {{96, 0, false, 96},
               {192, 0, false, 192},
               {180, 0, false, 192},
               {96, static_cast<Byte>(sf200), false, 192},
               {96, static_cast<Byte>(sf200), true, 96}};
  for (const TCase& c : cases) {
    manager->SetScaleFactor(c.Forced);
    Integer render = 0, display = 0, scale = 0;
    manager->GetDPI(c.DPI, c.Ignore, render, display, scale);
    EXPECT_EQ(render, c.RenderDPI) << c.DPI << " forced " << int(c.Forced);
    EXPECT_GT(scale, 0);
  }
  // The forced factor and the manifest belong to the shared manager, so both are reset before the
  // font checks and for later tests.
  manager->SetScaleFactor(0);
  manager->GetManifest()->Reset();

  TOwned<TFont> font(Create<TFont>(), &Free);
  font->SetHeight(-12);
  manager->ScaleFont(font.get());
  EXPECT_EQ(font->GetHeight(), -12) << "100 per cent leaves it";
  // A negative height is a character height and scales directly: -12 at 150 per cent becomes -18.
  manager->SetTextScale(150);
  manager->ScaleFont(font.get());
  EXPECT_EQ(font->GetHeight(), -18);
  // A positive height is a cell height at 96 DPI (and 0 the font's own): its character height,
  // less the internal leading, is what scales, never a point size.
  for (const Integer cell : {12, 0}) {
    font->SetHeight(cell);
    const Integer character = FontHeightToCharHeight(font.get(), cell);
    ASSERT_LT(character, 0) << cell;
    if (cell > 0) EXPECT_GT(character, -cell) << "the cell holds the leading too";
    manager->ScaleFont(font.get());
    // 150 per cent is 3/2 of the character height. If a cell of 12 had a character height of -10,
    // the result would be -15, whereas scaling the cell itself would give 18.
    EXPECT_EQ(font->GetHeight(), MulDiv(character, 3, 2)) << cell;
  }
  manager->SetTextScale(100);
}

}  // namespace

namespace {

// A skin window that records what the manager tells it, and can fail on one notice.
class TRecordingForm : public TZSEBaseForm {
  ZCL_CLASS(TRecordingForm, TZSEBaseForm)
 public:
  using TZSEBaseForm::TZSEBaseForm;
  // The codes in the order they arrived, so that a test can compare the whole sequence at once.
  std::vector<Integer> Codes;  // without the theme's notices, which a load also sends
  Integer ThemeNotices = 0;
  Integer FailOn = -1;
  Integer SwitchesOn = 0;  // notices that found the animation or toolbar switch on
  Integer OutsideModal = 0;  // notices that came outside the application's modal phase

 protected:
  // The switches and the modal level are examined first and the exception comes last, so the
  // notice that fails is still recorded and counted.
  void HandleNotification(Integer Code, NativeInt) override {
    if (GetAnimationsEnabled() || TZSEFormToolBar::GetSlideEnabled()) ++SwitchesOn;
    if (Application->GetModalLevel() == 0) ++OutsideModal;
    // Theme notices are counted apart because a load sends them as well, and they would blur the
    // exact sequences the tests compare.
    if (Code == 13)
      ++ThemeNotices;
    else
      Codes.push_back(Code);
    if (Code == FailOn) throw EZSEException(u"Form failed on " + IntToStr(Code));
  }
};

TEST_F(TManagerFixture, FormsHearTheLoadAndItsErrorsAreRaisedOnceLoaded) {
  // Made without an owner, so the test frees it itself. It is not part of any skin and survives
  // the loads, yet the manager notifies it and finds it by name.
  auto* form = TCustomForm::CreateNew<TRecordingForm>(nullptr);
  form->SetName(u"Recorder");
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(skin.get());
  // Unloading, then loaded (the settings pass), then the final notices 5, 1, 7.
  EXPECT_EQ(form->Codes, (std::vector<Integer>{6, 5, 5, 1, 7}));

  form->Codes.clear();
  // The form fails on 1, which is followed by 7. The sequence must be the same as before, so the
  // error has to be held back until the last notice is out and raised after that.
  form->FailOn = 1;
  try {
    SkinManager()->LoadFromSkin(skin.get());
    ADD_FAILURE() << "no error";
  } catch (const EZSEException& e) {
    EXPECT_EQ(e.GetMessage(), u"Form failed on 1");
  }
  EXPECT_TRUE(SkinManager()->GetLoaded()) << "raised after the skin counts as loaded";
  EXPECT_EQ(form->Codes, (std::vector<Integer>{6, 5, 5, 1, 7})) << "the other notices still reach it";

  // The theme's resources changed.
  form->ThemeNotices = 0;
  form->FailOn = -1;
  SkinManager()->ResourceChanged(nullptr, nullptr);
  EXPECT_EQ(form->ThemeNotices, 1);
  EXPECT_EQ(SkinManager()->FindForm(u"recorder"), form);
  // Destroying the form must also take it off the manager's list, or the lookup below would return
  // a dangling pointer.
  Free(form);
  EXPECT_EQ(SkinManager()->FindForm(u"Recorder"), nullptr);
}

TEST_F(TManagerFixture, EngineSwitchesAreTheManagersAndRestAcrossALoad) {
  // Layered windows: one switch, set from either side.
  TZSEManager* manager = SkinManager();
  auto* form = TCustomForm::CreateNew<TRecordingForm>(nullptr);
  manager->SetUseLayeredWindows(false);
  EXPECT_FALSE(TZSEBaseForm::GetUseLayeredWindows());
  EXPECT_FALSE(form->UseLayeredWindow());
  TZSEBaseForm::SetUseLayeredWindows(true);
  EXPECT_TRUE(manager->GetUseLayeredWindows());
  EXPECT_TRUE(form->UseLayeredWindow());

  // The animation and toolbar switches are off and the application modal for every notice of a
  // load, failed or not, and all come back as they were.
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  for (const bool before : {true, false}) {
    // Without a failure first, then with one on 7, the very last notice, where the switches and
    // the modal level must still be restored although the load ends in an exception.
    for (const Integer failOn : {-1, 7}) {
      TZSEBaseForm::SetAnimationsEnabled(before);
      // Always the opposite of the animation switch, so a load that restored one of them from the
      // other's saved value would be noticed.
      TZSEFormToolBar::SetSlideEnabled(!before);
      form->SwitchesOn = 0;
      form->OutsideModal = 0;
      form->Codes.clear();
      form->FailOn = failOn;
      if (failOn < 0)
        manager->LoadFromSkin(skin.get());
      else
        EXPECT_THROW(manager->LoadFromSkin(skin.get()), EZSEException);
      EXPECT_EQ(form->Codes.front(), ZSEFormNotifySkinUnloading);
      EXPECT_EQ(form->Codes.back(), ZSEFormNotifySkinLoaded);
      EXPECT_EQ(form->SwitchesOn, 0) << before << failOn;
      EXPECT_EQ(form->OutsideModal, 0) << before << failOn;
      EXPECT_EQ(Application->GetModalLevel(), 0) << before << failOn;
      EXPECT_EQ(TZSEBaseForm::GetAnimationsEnabled(), before);
      EXPECT_EQ(TZSEFormToolBar::GetSlideEnabled(), !before);
    }
  }
  // Both switches are global, and the last round left animations off, so they are turned on for
  // the tests that follow.
  TZSEBaseForm::SetAnimationsEnabled(true);
  TZSEFormToolBar::SetSlideEnabled(true);
  Free(form);
}

TEST_F(TManagerFixture, ALoadBringsAMinimizedProgramBack) {
  // The form created next has to become the application's main form, which happens just when there
  // is none yet.
  ASSERT_EQ(Application->GetMainForm(), nullptr);
  TForm* main = nullptr;
  Application->CreateForm(TForm::StaticClass(), main);
  const bool oldOnTaskBar = Application->GetMainFormOnTaskBar();
  // With this set the main window itself stands on the task bar, so minimizing it counts as
  // minimizing the program. The old value is put back at the end.
  Application->SetMainFormOnTaskBar(true);
  main->Show();
  main->SetWindowState(wsMinimized);
  ASSERT_TRUE(TZCLApplication::IsMinimized());
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(skin.get());
  EXPECT_FALSE(TZCLApplication::IsMinimized());
  Application->SetMainFormOnTaskBar(oldOnTaskBar);
  Free(main);
}

// A load starts with empty drawing caches: the last skin's colours and fonts hold no slots.
TEST_F(TManagerFixture, ALoadFlushesTheDrawingCaches) {
  TZCLDib dib(40, 20);
  dib.Reset();
  TZCLCairoRender render;
  TFont font;
  render.BeginPaint(dib.GetDC(), dib.ClientRect());
  render.FillRectangle(0, 0, 4, 4, 0x80102030);  // translucent: through a cached brush
  render.DrawText(u"Ab", TRect(0, 0, 40, 20), 0xFFFFFFFF, &font, taLeftJustify, taAlignTop, false);
  render.EndPaint();
  // Makes sure there was something to flush; with empty caches the final check would pass without
  // proving anything.
  ASSERT_GE(TZCLCairoRender::CachedResourceCount(), 2);
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(skin.get());
  EXPECT_EQ(TZCLCairoRender::CachedResourceCount(), 0);
}

TEST_F(TManagerFixture, DockSitesAndGluedFormsAreTheSkinsForms) {
  // Created by the test and not from a skin: it serves below as a form the manager knows of but
  // must not take for one of the skin's own.
  auto* stranger = TCustomForm::CreateNew<TRecordingForm>(nullptr);
  stranger->SetName(u"Stranger");
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SetText(skin.get(), u"Schema", sfkDocument,
          u"<skin><forms><form name=\"Main\"/><form name=\"Library\" master=\"Main\"/></forms></skin>");
  TZSEManager* manager = SkinManager();
  manager->LoadFromSkin(skin.get());
  auto* main = dynamic_cast<TZSEForm*>(manager->FindForm(u"Main"));
  auto* library = dynamic_cast<TZSEForm*>(manager->FindForm(u"Library"));
  ASSERT_TRUE(main && library);
  EXPECT_FALSE(main->GetLoading()) << "the end of the load reached the form";

  // Only forms the manager created for the skin count; forms are found among the manager's.
  EXPECT_TRUE(TZSELayoutDockSite::IsSkinManagerForm(library));
  EXPECT_FALSE(TZSELayoutDockSite::IsSkinManagerForm(stranger));
  EXPECT_EQ(TZSELayoutDockSiteForms::FindForm(u"library"), library);
  EXPECT_EQ(TZSELayoutDockSiteForms::FindForm(u"Nowhere"), nullptr);

  // The glued-form world is the manager's form list, in order.
  std::vector<TCustomForm*> forms;
  for (Integer i = 0; i < manager->GetFormCount(); ++i) forms.push_back(manager->GetForm(i));
  EXPECT_EQ(TZSEGluedForms::FormList(), forms);

  // Dock sites are those in the forms' layouts.
  EXPECT_TRUE(manager->GetDockSites().empty());
  auto* site = Create<TZSELayoutDockSite>();
  site->SetParent(main->GetLayout());
  // Both forms are allowed in the site but Library is its default. The searches below go by the
  // default, so the stranger is not found even though it is on the list.
  site->GetAllowedForms()->Add(stranger);
  site->GetAllowedForms()->Add(library);
  site->GetAllowedForms()->SetDefault(library);
  EXPECT_EQ(manager->GetDockSites(), std::vector<TZSELayoutDockSite*>{site});
  TZSELayoutDockSite* found = nullptr;
  EXPECT_TRUE(manager->FindDockSite(library, found));
  EXPECT_EQ(found, site);
  EXPECT_FALSE(manager->FindDockSite(stranger, found));
  EXPECT_FALSE(manager->FindDockSite(main, found)) << "not its default form";
  std::vector<TZSELayoutDockSite*> sites;
  // CollectDockSites looks in the layout of its second argument, here Main. While that window is
  // hidden its sites must not be offered, and the same call yields the site once it is visible
  // again.
  main->SetFormVisible(false);
  manager->CollectDockSites(library, main, sites);
  EXPECT_TRUE(sites.empty()) << "the holder is hidden";
  main->SetFormVisible(true);
  ASSERT_TRUE(main->GetVisible());
  // Two empty answers for different reasons: the stranger is not the site's default form, and
  // Library's own layout contains no site.
  manager->CollectDockSites(stranger, main, sites);
  manager->CollectDockSites(library, library, sites);
  EXPECT_TRUE(sites.empty());
  manager->CollectDockSites(library, main, sites);
  EXPECT_EQ(sites, std::vector<TZSELayoutDockSite*>{site});

  // The answer follows the layouts as they change, form by form and depth first.
  using TSites = std::vector<TZSELayoutDockSite*>;
  auto* nested = Create<TZSELayoutDockSite>();
  // Nested inside the first site, so depth-first order puts it directly after its parent and ahead
  // of the site in the next form: site, nested, other.
  nested->SetParent(site);
  auto* other = Create<TZSELayoutDockSite>();
  other->SetParent(library->GetLayout());
  EXPECT_EQ(manager->GetDockSites(), (TSites{site, nested, other}));
  main->GetLayout()->MoveItem(site, 0);
  // Moves the site from Library's layout to the front of Main's, which makes the order other,
  // site, nested. An answer remembered from the previous call would be wrong here.
  other->SetParent(main->GetLayout());
  main->GetLayout()->MoveItem(other, 0);
  EXPECT_EQ(manager->GetDockSites(), (TSites{other, site, nested}));
  other->GetAllowedForms()->Add(library);
  other->GetAllowedForms()->SetDefault(library);
  EXPECT_TRUE(manager->FindDockSite(library, found));
  EXPECT_EQ(found, other) << "the first in the layouts' order";
  // The nested site is a child and is destroyed along with its parent, so just one site remains.
  Free(site);
  EXPECT_EQ(manager->GetDockSites(), TSites{other});
  Free(stranger);
}

TEST_F(TManagerFixture, ConvertedSkinKeepsTheBodyOffsetsOfItsNewWindows) {
  if (!ResourceExists(nullptr, u"DEFAULT-MLW", u"ZCSP")) GTEST_SKIP() << "no default content";
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  skin->GetDetails()->SetVersion(350);
  // The schema holds the main form alone. The two windows looked for after the load must therefore
  // have been added by the upgrade from version 350, which takes them from the default content.
  SetText(skin.get(), u"Schema", sfkDocument,
          u"<skin><forms><form name=\"ZEPHMainForm\"><properties/></form></forms></skin>");
  ASSERT_TRUE(TZSESkinManager::UpgradeVersion(SkinEngineVersion, skin.get()));
  SkinManager()->LoadFromSkin(skin.get());
  for (const Char* name : {u"MusicLibraryFrame", u"LyricsFrame"}) {
    TZSEBaseForm* form = SkinManager()->FindForm(name);
    ASSERT_NE(form, nullptr) << StringToUTF8(name);
    EXPECT_EQ(form->GetMagnetRectOffsets(), TRect(5, 5, 5, 5)) << StringToUTF8(name);
  }
  // And they are built back in the same form.
  TOwned<TZSESkin> built(Create<TZSESkin>(), &Free);
  SkinManager()->SaveToSkin(built.get());
  TOwned<TZCLXMLDocument> schema(Schema(built.get()), &Free);
  TZCLXMLNode* forms = schema->FindNodeByPath({u"skin", u"forms"});
  ASSERT_NE(forms, nullptr);
  Integer written = 0;
  for (Integer i = 0; i < forms->GetCount(); ++i) {
    TZCLXMLNode* child = nullptr;
    TZCLXMLNode* properties = forms->GetNode(i)->FindNode(u"properties");
    // Forms without this property are passed over. The total of two then shows that the added
    // windows have written their offsets and that the main form has not gained any.
    if (properties && XMLNodeFindByName(properties, u"MagnetRectOffsets", child)) {
      EXPECT_EQ(child->GetAttributes()->GetValue(u"value"), u"5,5,5,5");
      ++written;
    }
  }
  EXPECT_EQ(written, 2);
}

}  // namespace

// Each form gets its own layout, in any number of forms, and one that cannot be read fails the
// load with its own error.
TEST_F(TManagerFixture, EveryFormLoadsItsOwnLayoutAndABrokenOneFailsTheLoad) {
  constexpr Integer Forms = 7;
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(empty.get());
  for (Integer f = 0; f < Forms; ++f) {
    TZSEScene* scene = SkinManager()->CreateForm(u"Form" + IntToStr(f));
    // Form number f gets f + 1 boxes with f in their names, so Form3 holds Box3x0 to Box3x3. A
    // layout given to the wrong form shows in both the count and the names.
    for (Integer i = 0; i <= f; ++i) {
      auto* container = Create<TZSELayoutContainer>();
      container->SetName(u"Box" + IntToStr(f) + u"x" + IntToStr(i));
      container->SetParent(scene->GetLayout());
    }
  }
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SkinManager()->SaveToSkin(skin.get());
  // Drops the forms built by hand, so that those checked below can only come from the saved skin.
  SkinManager()->LoadFromSkin(empty.get());

  // The second round replaces the schema with one that names Form3 alone, while the package still
  // has the layouts saved for the others. This covers a load with a single form and layouts that
  // no form asks for.
  for (Integer forms : {Forms, Integer(1)}) {
    if (forms == 1)
      SetText(skin.get(), u"Schema", sfkDocument, u"<skin><forms><form name=\"Form3\"/></forms></skin>");
    SkinManager()->LoadFromSkin(skin.get());
    ASSERT_EQ(SkinManager()->GetFormCount(), forms);
    for (Integer f = forms == 1 ? 3 : 0; f < (forms == 1 ? 4 : Forms); ++f) {
      auto* form = dynamic_cast<TZSEForm*>(SkinManager()->FindForm(u"Form" + IntToStr(f)));
      ASSERT_NE(form, nullptr) << f;
      ASSERT_EQ(form->GetLayout()->GetCount(), f + 1) << f;
      for (Integer i = 0; i <= f; ++i)
        EXPECT_EQ(form->GetLayout()->GetItem(i)->GetName(), u"Box" + IntToStr(f) + u"x" + IntToStr(i));
    }
  }

  TOwned<TZSESkin> broken(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(empty.get());
  for (Integer f = 0; f < Forms; ++f) SkinManager()->CreateForm(u"Form" + IntToStr(f));
  SkinManager()->SaveToSkin(broken.get());
  // A layout cut short does not stop the load; one that cannot be read fails it.
  SetText(broken.get(), u"Form5", sfkDocument, u"<layout><container name=\"A\">");
  // Form2's document is replaced by a container that throws when it is locked, which stands for a
  // file that cannot be read, as opposed to Form5, whose text can be read but ends too soon.
  broken->GetFiles()->Delete(u"Form2", sfkDocument);
  broken->GetFiles()->Add(u"Form2", sfkDocument, IPtr<IZCLStreamContainer>(Create<TTrapContainer>()));
  // No other trap container takes part in this test, so the first lock is the loader reading
  // Form2.
  TTrapContainer::FailAt = 1;
  try {
    SkinManager()->LoadFromSkin(broken.get());
    ADD_FAILURE() << "loaded";
  } catch (const Exception& E) {
    EXPECT_EQ(E.GetMessage(), u"Form2.xml: Disk full");  // the failed document is named
  }
  // A layout still inside an update after the error would not refresh any more, so each form left
  // by the failed load must be back at a count of zero.
  for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i)
    if (auto* form = dynamic_cast<TZSEForm*>(SkinManager()->GetForm(i)))
      EXPECT_EQ(form->GetLayout()->GetUpdateCount(), 0) << "a failed load lets go of the layouts too";
  TTrapContainer::FailAt = -1;
  // Form2 is still named in the schema but has no layout document now. It must load all the same,
  // as must Form5 with its cut-off layout, so all seven forms are there.
  broken->GetFiles()->Delete(u"Form2", sfkDocument);
  SkinManager()->LoadFromSkin(broken.get());
  EXPECT_TRUE(SkinManager()->GetLoaded());
  EXPECT_EQ(SkinManager()->GetFormCount(), Forms);
}

namespace {

// The textured item "Box" of the loaded form "Main", or null.
TZSELayoutTexture* LoadedBox() {
  auto* form = dynamic_cast<TZSEForm*>(SkinManager()->FindForm(u"Main"));
  TZSELayoutCustomItem* item = nullptr;
  return form && form->GetLayout()->FindItem(u"Box", item) ? dynamic_cast<TZSELayoutTexture*>(item) : nullptr;
}

}  // namespace

// A load gives the elements it makes the program's colour schema, and a later load under the
// default one gives new elements none: a load that leaves the default out must not leave out
// another.
TEST_F(TManagerFixture, LoadedElementsTakeTheProgramsColorSchema) {
  const TZCLColorSchema saved = TZCLApplication::GetColorSchema();
  constexpr TAlphaColor Red = 0xFFFF0000;
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(empty.get());
  auto* box = Create<TZSELayoutTexture>();
  box->SetName(u"Box");
  box->GetColor()->SetValue(Red);
  box->SetParent(SkinManager()->CreateForm(u"Main")->GetLayout());
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SkinManager()->SaveToSkin(skin.get());

  const TZCLColorSchema green = TZCLColorSchema::Create(120, 100);
  // The default comes both before and after the green schema, so the last round shows that new
  // elements are not left with the schema of the load before.
  for (const TZCLColorSchema& schema : {TZCLColorSchema::Default(), green, TZCLColorSchema::Default()}) {
    TZCLApplication::SetColorSchema(schema);
    SkinManager()->LoadFromSkin(skin.get());
    // Looked up again in every round, because each load makes its elements anew.
    TZSELayoutTexture* loaded = LoadedBox();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetColor()->GetColorSchema(), schema) << int(schema.Hue);
    // The skin stores plain red. It must read back as exactly that under the default schema, and
    // as some other colour under the green one, which shows that the schema really acts on the
    // value.
    EXPECT_EQ(loaded->GetColor()->GetValue() == Red, !schema.IsAssigned()) << int(schema.Hue);
  }
  TZCLApplication::SetColorSchema(saved);
}

namespace {

// Sixteen pixels make one 4 by 4 image. Clearing the set first leaves this single image, entered
// for 96 DPI, so the drawing cannot pick up an older one.
void FillTexture(TZCLResourceTexture* Texture, TZCLPixel32 Colour) {
  std::vector<TZCLPixel32> pixels(16, Colour);
  Texture->GetImageSet()->ClearItems();
  Texture->GetImageSet()->Add(96)->LoadFromBits(pixels.data(), 4, 4);
}

// The colour (0xAARRGGBB) the form's layout draws at its centre.
uint32_t LayoutCentre(TZSELayout* Layout) {
  Layout->ResetLayoutState();
  Layout->SetBounds(TRect(0, 0, 8, 8));
  TOwned<TZSERenderBuffer> buffer(TZSERenderBuffer::New(8, 8), &Free);
  buffer->Reset();
  Layout->DrawLayers(buffer.get());
  // Row 4, column 4 of an 8 by 8 buffer, stored row by row: index 36.
  const TZCLPixel32 p = buffer->GetColors()[4 * 8 + 4];
  return uint32_t(p.A) << 24 | uint32_t(p.R) << 16 | uint32_t(p.G) << 8 | p.B;
}

}  // namespace

// A layout texture of a skin loaded from its files finds the theme texture it links: it draws
// the theme's image, follows a change of it, and takes the texture again when the theme loses
// it and gets one under that name once more.
TEST_F(TManagerFixture, LayoutTexturesDrawTheThemeTextureTheyLink) {
  // The pixel initializers run blue, green, red, alpha, while the packed values start with alpha:
  // Red{0, 0, 255, 255} is 0xFFFF0000.
  constexpr TZCLPixel32 Red{0, 0, 255, 255}, Blue{255, 0, 0, 255}, Green{0, 255, 0, 255};
  constexpr uint32_t RedValue = 0xFFFF0000, BlueValue = 0xFF0000FF, GreenValue = 0xFF00FF00;
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(empty.get());
  TZCLResourceCollectionItems* items = SkinManager()->GetTheme()->GetItems();
  FillTexture(static_cast<TZCLResourceTexture*>(items->Add(u"Skin.Back", TZSETexture::StaticClass())), Red);
  auto* box = Create<TZSELayoutTexture>();
  box->SetName(u"Box");
  // Fills the whole layout, so the pixel read at the centre belongs to this item.
  box->SetAlignment(laClient);
  box->GetTexture()->SetID(u"Skin.Back");
  box->SetParent(SkinManager()->CreateForm(u"Main")->GetLayout());
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SkinManager()->SaveToSkin(skin.get());
  // Clears the theme and the form made above, so the texture and the link checked next must both
  // come from the saved files.
  SkinManager()->LoadFromSkin(empty.get());

  SkinManager()->LoadFromSkin(skin.get());
  TZSELayoutTexture* loaded = LoadedBox();
  ASSERT_NE(loaded, nullptr);
  TZSELayout* layout = loaded->GetLayout();
  auto* linked =
      dynamic_cast<TZCLResourceTexture*>(items->FindResource(u"Skin.Back", TZCLResourceTexture::StaticClass()));
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(loaded->GetTexture()->GetReference(), linked);
  EXPECT_EQ(LayoutCentre(layout), RedValue);

  // Changes the image inside the same texture object. The link is untouched, so the layout has to
  // draw from the texture itself and not from a copy taken during the load.
  FillTexture(linked, Blue);
  EXPECT_EQ(LayoutCentre(layout), BlueValue);

  // Deleting the theme's texture must clear the reference in the layout item, which would
  // otherwise point to a destroyed object. With nothing linked the centre stays transparent.
  items->Delete(items->FindItem(u"Skin.Back")->GetIndex());
  EXPECT_EQ(loaded->GetTexture()->GetReference(), nullptr);
  EXPECT_EQ(LayoutCentre(layout) >> 24, 0u);
  // A new object under the old name. The item must have kept the ID while it had no texture, and
  // it links up as soon as the texture is added, before there is an image in it.
  auto* again = static_cast<TZCLResourceTexture*>(items->Add(u"Skin.Back", TZSETexture::StaticClass()));
  EXPECT_EQ(loaded->GetTexture()->GetReference(), again);
  FillTexture(again, Green);
  EXPECT_EQ(LayoutCentre(layout), GreenValue);
}
