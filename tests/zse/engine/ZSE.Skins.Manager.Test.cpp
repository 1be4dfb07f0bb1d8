#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zse/engine/SkinPackageTestSupport.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

// The deleter is a function pointer, so each owner must be built with &Free; a default-constructed
// one would not compile.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// A stand-in format: the identity, the details, the version and the file set.
class TTestFormat : public TZSESkinFormat {
  ZCL_CLASS(TTestFormat, TZSESkinFormat)
 public:
  static String GetExtension() { return u".tsk"; }
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("TSKN", 1); }
  // Counts its calls in Loads, which lets a test tell that a whole skin was read even when the
  // skin itself is not handed back.
  static void Load(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent&) {
    ReadTestPackage(Stream, Skin);
    ++Loads;
  }
  static void Save(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent&) {
    WriteTestPackage(Stream, GetSignature(), Skin);
  }
  static inline Integer Loads = 0;
};

// The same identity, registered later; and another format with the same extension.
class TTestFormatTwin : public TTestFormat {
  ZCL_CLASS(TTestFormatTwin, TTestFormat)
 public:
  // Differs from the first format's extension only in case, so the file masks must list the two
  // once. The signature is inherited, which makes the identities equal.
  static String GetExtension() { return u".TSK"; }
  static void Load(Self, TStream*, TZSESkin*, const TZCLProgressEvent&) { FAIL() << "the first format wins"; }
};

// Writes its body slowly enough to be interrupted: the skin's files are followed by padding.
class TSlowFormat : public TTestFormat {
  ZCL_CLASS(TSlowFormat, TTestFormat)
 public:
  static String GetExtension() { return u".slw"; }
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("SLOW", 1); }
  // The inherited Save comes first, so the skin's files are complete before the padding of 64
  // blocks of 4096 bytes, 262144 in all. That Save calls GetSignature inside TTestFormat, where a
  // static call does not reach this class's override, so the data carries the TSKN signature.
  static void Save(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
    TTestFormat::Save(Class, Stream, Skin, Progress);
    std::vector<Byte> block(4096, 0xAB);
    for (Integer i = 0; i < 64; ++i) {
      // Tested before the block is written: KillAt 0 stops with no padding out, 63 with one block
      // still to go. SIGKILL cannot be caught, so no destructor or handler gets to tidy up.
      if (i == KillAt) raise(SIGKILL);
      // Unlike the kill, this unwinds the stack, so the caller has the chance to clean up after a
      // failed save.
      if (i == FailAt) throw EWriteError(u"Disk full");
      Stream->WriteBuffer(block.data(), 4096);
    }
  }
  // The loop starts at 0, so -1 matches no step and the save runs to its end.
  static inline Integer KillAt = -1;
  static inline Integer FailAt = -1;
};

class TFormatsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved.Assign(*SkinFormats());
    SkinFormats()->Clear();
    // The order matters: TTestFormat must stand before its twin, whose Load fails the test if the
    // manager picks it.
    SkinFormats()->Add(TTestFormat::StaticClass());
    SkinFormats()->Add(TTestFormatTwin::StaticClass());
    SkinFormats()->Add(TSlowFormat::StaticClass());
  }
  // Runs after a failed assertion too, so the formats, the folders and the kill and fail switches
  // do not leak into the next test.
  void TearDown() override {
    SkinFormats()->Assign(FSaved);
    SetSkinFolders(u"", u"");
    TSlowFormat::KillAt = TSlowFormat::FailAt = -1;
  }
  TZCLListOf<TZSESkinFormatClass> FSaved;
};

TOwned<TMemoryStream> SaveSkin(TZSESkin* Skin) {
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  TTestFormat::StaticClass()->Save(stream.get(), Skin, nullptr);
  // Saving leaves the position at the end; a load starts reading where the stream stands.
  stream->SetPosition(0);
  return stream;
}

// The name is stored a second time as the text "Notes", so one value checks both the details and
// the file set after a round trip.
TOwned<TZSESkin> SampleSkin(const String& Name, Word Version = 500) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  skin->GetDetails()->SetName(Name);
  skin->GetDetails()->SetVersion(Version);
  skin->GetResources()->SavePlainText(u"Notes", Name);
  return skin;
}

TEST_F(TFormatsFixture, LoadEntry) {
  TOwned<TZSESkin> skin = SampleSkin(u"Blue", 450);
  TOwned<TMemoryStream> stream = SaveSkin(skin.get());

  TOwned<TZSESkin> loaded(Create<TZSESkin>(), &Free);
  TOwned<TZSESkinDetails> details(Create<TZSESkinDetails>(), &Free);
  TZSESkinManager::Load(stream.get(), loaded.get(), details.get());
  EXPECT_EQ(loaded->GetDetails()->GetName(), u"Blue");
  EXPECT_EQ(loaded->GetDetails()->GetVersion().Number, 450);
  EXPECT_EQ(loaded->GetResources()->LoadText(u"Notes"), u"Blue");
  EXPECT_EQ(details->GetName(), u"Blue");

  // Details only, through a format without its own reader: a whole temporary skin is read.
  TTestFormat::Loads = 0;
  // The first load has moved the position on, and details still holds its values. Rewinding and
  // clearing make sure that what is checked next comes from the second load.
  stream->SetPosition(0);
  details->Clear();
  TZSESkinManager::Load(stream.get(), nullptr, details.get());
  EXPECT_EQ(details->GetName(), u"Blue");
  EXPECT_EQ(details->GetVersion().Number, 450);
  EXPECT_EQ(TTestFormat::Loads, 1);

  // A load needs a stream and at least one target, the skin or the details; without either it is
  // refused.
  EXPECT_THROW(TZSESkinManager::Load(nullptr, loaded.get(), nullptr), EZSEInvalidArgument);
  EXPECT_THROW(TZSESkinManager::Load(stream.get(), nullptr, nullptr), EZSEInvalidArgument);

  TOwned<TMemoryStream> unknown(Create<TMemoryStream>(), &Free);
  // Four characters and a version byte make up an identity: 'Z', 'C', 'S', '4' and 7 appear in the
  // message as "ZCS4 v7".
  unknown->WriteBuffer("ZCS4\x07", 5);
  unknown->SetPosition(0);
  try {
    TZSESkinManager::LoadFromStream(unknown.get(), loaded.get());
    FAIL() << "no error";
  } catch (const EZSEInvalidFormat& e) {
    EXPECT_EQ(e.GetMessage(), u"ZCS4 v7 is invalid skin format");
  }
  // Too short for an identity: the stream's own error.
  TOwned<TMemoryStream> tiny(Create<TMemoryStream>(), &Free);
  tiny->WriteBuffer("ZC", 2);
  tiny->SetPosition(0);
  EXPECT_THROW(TZSESkinManager::LoadFromStream(tiny.get(), loaded.get()), EReadError);

  // Three formats are registered but two masks come out, in the order of registration, each closed
  // by a semicolon.
  EXPECT_EQ(TZSESkinManager::GetFileMasks(), u"*.tsk;*.slw;");
}

// Overrides nothing, so a call to Save lands in the base class. The message still names
// TBareFormat, the class it was called on.
class TBareFormat : public TZSESkinFormat {
  ZCL_CLASS(TBareFormat, TZSESkinFormat)
};

TEST_F(TFormatsFixture, BaseFormatRefusesToSave) {
  TOwned<TZSESkin> skin = SampleSkin(u"x");
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  try {
    TBareFormat::StaticClass()->Save(stream.get(), skin.get(), nullptr);
    FAIL() << "no error";
  } catch (const ENotSupportedException& e) {
    EXPECT_EQ(e.GetMessage(), u"TBareFormat.Save");
  }
}

TEST(SkinVersions, UnsupportedVersionText) {
  // The hundreds go before the dot and the rest after it without a padding zero: 351 gives 3 and
  // 51, 500 gives 5 and 0, 305 gives 3 and 5.
  struct Case {
    Integer Version;
    const char16_t* Text;
  } cases[] = {{500, u"v5.0"}, {351, u"v3.51"}, {305, u"v3.5"}};
  for (const Case& c : cases) {
    try {
      RaiseUnsupportedVersion(c.Version);
    } catch (const EZSEUnsupportedVersion& e) {
      EXPECT_EQ(e.GetMessage(), String(u"Unsupported skin version. ") + c.Text + u" are required to use it");
    }
  }
}

// ---- version upgrade -------------------------------------------------------------------------

std::vector<Integer> GConverted;

// One step of an upgrade chain. Each pair of versions is a class of its own with its own
// FailingSource, so one step can be made to fail while the others work.
template <Word From, Word To>
class TStepConverter : public TZSESkinConverter {
  ZCL_CLASS(TStepConverter, TZSESkinConverter)
 public:
  using TZSESkinConverter::TZSESkinConverter;
  static TZSESkinVersion GetSourceVersion() { return From; }
  static TZSESkinVersion GetTargetVersion() { return To; }
  void Convert() override {
    // Recorded before the possible throw, so a failing step is listed as well.
    GConverted.push_back(From);
    // Thrown before SetVersion, so a failing step leaves the version that the step before it
    // reached.
    if (From == FailingSource) throw EZSEException(u"Broken");
    FSkin->GetDetails()->SetVersion(To);
  }
  static inline Word FailingSource = 0;
};

// Uses no fixture, so it saves the global converter list itself and puts it back in its last line.
TEST(SkinVersions, UpgradeRunsTheChainInOrder) {
  TZCLListOf<TZSESkinConverterClass> saved;
  saved.Assign(*SkinConverters());
  SkinConverters()->Clear();
  // Registered out of order: the lookup is by source version.
  SkinConverters()->Add(TStepConverter<450, 500>::StaticClass());
  SkinConverters()->Add(TStepConverter<300, 350>::StaticClass());
  SkinConverters()->Add(TStepConverter<351, 400>::StaticClass());
  SkinConverters()->Add(TStepConverter<350, 351>::StaticClass());
  SkinConverters()->Add(TStepConverter<400, 450>::StaticClass());
  SkinConverters()->Add(TStepConverter<600, 600>::StaticClass());  // would never end

  TOwned<TZSESkin> skin = SampleSkin(u"Old", 300);
  GConverted.clear();
  EXPECT_TRUE(TZSESkinManager::UpgradeVersion(500, skin.get()));
  // Five steps: 300 to 350, 351, 400, 450 and then 500, where the target is reached.
  EXPECT_EQ(GConverted, (std::vector<Integer>{300, 350, 351, 400, 450}));
  EXPECT_EQ(skin->GetDetails()->GetVersion().Number, 500);

  GConverted.clear();
  // A skin already at the target counts as upgraded and no converter runs.
  EXPECT_TRUE(TZSESkinManager::UpgradeVersion(500, skin.get()));
  EXPECT_TRUE(GConverted.empty());

  // No converter from 211: False and the version stays.
  skin->GetDetails()->SetVersion(211);
  EXPECT_FALSE(TZSESkinManager::UpgradeVersion(500, skin.get()));
  EXPECT_EQ(skin->GetDetails()->GetVersion().Number, 211);

  // Stops where the chain stops, recording the version reached.
  skin->GetDetails()->SetVersion(400);
  // From 400 the steps to 450 and 500 run; nothing starts at 500, so 700 is out of reach and the
  // result is False.
  EXPECT_FALSE(TZSESkinManager::UpgradeVersion(700, skin.get()));
  EXPECT_EQ(skin->GetDetails()->GetVersion().Number, 500);

  // A converter that keeps the version does not hang the loop.
  skin->GetDetails()->SetVersion(600);
  EXPECT_FALSE(TZSESkinManager::UpgradeVersion(700, skin.get()));

  // A failing converter propagates and leaves the stored version.
  skin->GetDetails()->SetVersion(350);
  TStepConverter<351, 400>::FailingSource = 351;
  // The step from 350 to 351 succeeds and the next one throws, so 351 is the version left in the
  // skin.
  EXPECT_THROW(TZSESkinManager::UpgradeVersion(500, skin.get()), EZSEException);
  // The switch is static and would outlive this test.
  TStepConverter<351, 400>::FailingSource = 0;
  EXPECT_EQ(skin->GetDetails()->GetVersion().Number, 351);

  SkinConverters()->Assign(saved);
}

// ---- packages --------------------------------------------------------------------------------

String ReadAll(const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return String(bytes.begin(), bytes.end());
}

// Writes in the TTestFormat form whatever the extension says. The file is closed when the function
// returns, so it can be read or renamed straight away.
void WriteSkinFile(const String& FileName, TZSESkin* Skin) {
  TFileStream file(FileName, fmCreate);
  TTestFormat::StaticClass()->Save(&file, Skin, nullptr);
}

// The result ends in a slash because the tests append file names to it directly.
String Folder(const std::string& Base, const char* Sub) {
  const String path = String(Base.begin(), Base.end()) + u"/" + String(Sub, Sub + strlen(Sub)) + u"/";
  ForceDirectories(path);
  return path;
}

TEST_F(TFormatsFixture, PackagesAndFolders) {
  const std::string base = TempDir();
  const String user = Folder(base, "user"), program = Folder(base, "program");
  SetSkinFolders(user, program);

  TZSESkinPackage blue = TZSESkinPackage::Create(u"/x/Blue.tsk");
  EXPECT_EQ(blue.GetName(), u"Blue.tsk");
  EXPECT_EQ(blue.GetDisplayName(), u"Blue");
  // The settings and the backup belong in the user's folder even when the package itself lies
  // elsewhere, here in /x/.
  EXPECT_EQ(blue.GetSettingsFileName(), user + u"Blue.ini");
  EXPECT_EQ(blue.GetBackupFileName(), user + u"Blue.tsk.bak");
  // Packages compare by file name without regard to folder or case.
  EXPECT_TRUE(blue == TZSESkinPackage::Create(u"BLUE.TSK"));
  TZSESkinPackage def;
  EXPECT_TRUE(def.IsDefault());
  EXPECT_TRUE(def.Exists());
  EXPECT_EQ(def.GetDisplayName(), u"Default");

  TOwned<TZSESkin> skin = SampleSkin(u"Both");
  WriteSkinFile(user + u"Both.tsk", skin.get());
  WriteSkinFile(program + u"Both.tsk", skin.get());
  WriteSkinFile(program + u"Only.slw", skin.get());
  TZSESkinPackage found;
  ASSERT_TRUE(TZSESkinManager::FindPackageByName(u"Both", found));
  // Both folders hold Both.tsk; the user's copy hides the program's.
  EXPECT_EQ(found.GetFileName(), user + u"Both.tsk");
  ASSERT_TRUE(TZSESkinManager::FindPackageByName(u"Only", found));
  EXPECT_EQ(found.GetFileName(), program + u"Only.slw");
  EXPECT_FALSE(TZSESkinManager::FindPackageByName(u"None", found));
  // found still held Only.slw from the look-up before; a failed look-up sets it back to the
  // default package.
  EXPECT_TRUE(found.IsDefault());
  EXPECT_TRUE(TZSESkinManager::FindPackageByName(u"", found));
  EXPECT_TRUE(found.IsDefault());
  // A name alone resolves to the user's folder first.
  EXPECT_EQ(TZSESkinPackage::Create(u"Both.tsk").GetFileName(), user + u"Both.tsk");
  EXPECT_EQ(TZSESkinPackage::Create(u"Only.slw").GetFileName(), program + u"Only.slw");

  TOwned<TZSESkin> loaded(Create<TZSESkin>(), &Free);
  TZSESkinManager::LoadFromPackage(TZSESkinPackage::Create(u"Only.slw"), loaded.get());
  // The same skin was written to all three files, so Only.slw also carries the name "Both".
  EXPECT_EQ(loaded->GetDetails()->GetName(), u"Both");
  EXPECT_THROW(TZSESkinManager::LoadFromFile(user + u"Missing.tsk", loaded.get()), EFOpenError);
}

TEST_F(TFormatsFixture, SaveToPackageKeepsBackup) {
  const std::string base = TempDir();
  const String user = Folder(base, "user");
  SetSkinFolders(user, Folder(base, "program"));
  TOwned<TZSESkin> skin = SampleSkin(u"Old");
  WriteSkinFile(user + u"Blue.tsk", skin.get());
  const String oldBytes = ReadAll(user + u"Blue.tsk");

  TZSESkinPackage def;
  // The default package cannot be saved to; the answer is False, not an exception.
  EXPECT_FALSE(TZSESkinManager::SaveToPackage(def, skin.get(), TTestFormat::StaticClass()));

  TOwned<TZSESkin> converted = SampleSkin(u"New");
  TZSESkinPackage package = TZSESkinPackage::Create(u"Blue.tsk");
  ASSERT_TRUE(TZSESkinManager::SaveToPackage(package, converted.get(), TSlowFormat::StaticClass()));
  // The new format's extension replaces .tsk, and the caller's package object is updated to the
  // new file name. The old file lives on only as Blue.tsk.bak.
  EXPECT_EQ(package.GetFileName(), user + u"Blue.slw");
  EXPECT_FALSE(FileExists(user + u"Blue.tsk"));
  EXPECT_EQ(ReadAll(user + u"Blue.tsk.bak"), oldBytes);
  TOwned<TZSESkin> loaded(Create<TZSESkin>(), &Free);
  TZSESkinManager::LoadFromPackage(package, loaded.get());
  EXPECT_EQ(loaded->GetDetails()->GetName(), u"New");

  // An existing backup: nothing is written.
  WriteSkinFile(user + u"Red.tsk", skin.get());
  WriteSkinFile(user + u"Red.tsk.bak", skin.get());
  TZSESkinPackage red = TZSESkinPackage::Create(u"Red.tsk");
  // An older backup is not overwritten: the save is refused before Red.slw appears, and the
  // package keeps its name.
  EXPECT_FALSE(TZSESkinManager::SaveToPackage(red, converted.get(), TSlowFormat::StaticClass()));
  EXPECT_FALSE(FileExists(user + u"Red.slw"));
  EXPECT_EQ(red.GetName(), u"Red.tsk");
}

TEST_F(TFormatsFixture, FailedSaveLeavesOldPackage) {
  const std::string base = TempDir();
  const String user = Folder(base, "user");
  SetSkinFolders(user, Folder(base, "program"));
  TOwned<TZSESkin> skin = SampleSkin(u"Old");
  WriteSkinFile(user + u"Blue.slw", skin.get());
  const String oldBytes = ReadAll(user + u"Blue.slw");

  TOwned<TZSESkin> converted = SampleSkin(u"New");
  TZSESkinPackage package = TZSESkinPackage::Create(u"Blue.slw");
  // Fails after the skin's files and ten blocks, 40960 bytes of padding, so a partial file has
  // certainly been started.
  TSlowFormat::FailAt = 10;
  EXPECT_THROW(TZSESkinManager::SaveToPackage(package, converted.get(), TSlowFormat::StaticClass()), EWriteError);
  // Old and new file share one name here, so the new data must be completed elsewhere before it
  // takes the place of the old.
  EXPECT_EQ(ReadAll(user + u"Blue.slw"), oldBytes);
  EXPECT_FALSE(FileExists(user + u"Blue.slw.bak"));
  EXPECT_FALSE(FileExists(user + u"Blue.slw.tmp"));
  EXPECT_EQ(package.GetName(), u"Blue.slw");

  TSlowFormat::FailAt = -1;
  ASSERT_TRUE(TZSESkinManager::SaveToPackage(package, converted.get(), TSlowFormat::StaticClass()));
  EXPECT_EQ(ReadAll(user + u"Blue.slw.bak"), oldBytes);
}

// The folder the parent and the re-executed child both use, the child's rerun of the test included:
// named after the parent's process.
String KillFolder() {
  // Built from the process number and not from TempDir, so that parent and child arrive at the
  // same path.
  const String path = u"/tmp/zse-engine-kill-" + IntToStr(static_cast<Integer>(TestProcess())) + u"/";
  ForceDirectories(path);
  return path;
}

// Runs in the child process. Reaching _exit means that the kill did not happen; the exit code 0
// then fails the parent's check for SIGKILL.
void SaveAndDie(Integer KillAt) {
  SetSkinFolders(KillFolder(), KillFolder() + u"program/");
  TSlowFormat::KillAt = KillAt;
  TOwned<TZSESkin> converted = SampleSkin(u"New");
  TZSESkinPackage package = TZSESkinPackage::Create(u"Blue.slw");
  TZSESkinManager::SaveToPackage(package, converted.get(), TSlowFormat::StaticClass());
  _exit(0);
}

TEST_F(TFormatsFixture, KilledSaveLeavesOldPackage) {
  // In this style the child starts the test program again and reruns this test up to the
  // EXPECT_EXIT statement, so it also writes Blue.slw again, from the same sample skin.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const String user = KillFolder();
  SetSkinFolders(user, user + u"program/");
  TOwned<TZSESkin> skin = SampleSkin(u"Old");
  WriteSkinFile(user + u"Blue.slw", skin.get());
  const String oldBytes = ReadAll(user + u"Blue.slw");

  // Stops before the padding, after one block, in the middle and before the last block.
  for (Integer killAt : {0, 1, 17, 63}) {
    EXPECT_EXIT(SaveAndDie(killAt), ::testing::KilledBySignal(SIGKILL), "") << killAt;
    EXPECT_EQ(ReadAll(user + u"Blue.slw"), oldBytes) << killAt;
    // No backup at any of these points: the old file is moved aside only once the new one is fully
    // written.
    EXPECT_FALSE(FileExists(user + u"Blue.slw.bak")) << killAt;
  }
  // The next save succeeds.
  TOwned<TZSESkin> converted = SampleSkin(u"New");
  TZSESkinPackage package = TZSESkinPackage::Create(u"Blue.slw");
  // A killed process cannot remove its unfinished file, so whatever the four children left behind
  // must not block this save.
  ASSERT_TRUE(TZSESkinManager::SaveToPackage(package, converted.get(), TSlowFormat::StaticClass()));
  EXPECT_EQ(ReadAll(user + u"Blue.slw.bak"), oldBytes);
  TOwned<TZSESkin> loaded(Create<TZSESkin>(), &Free);
  TZSESkinManager::LoadFromPackage(package, loaded.get());
  EXPECT_EQ(loaded->GetDetails()->GetName(), u"New");
  std::error_code ec;
  // The error_code form does not throw, so a failed clean-up does not fail the test.
  std::filesystem::remove_all(std::string(user.begin(), user.end()), ec);
}

}  // namespace
