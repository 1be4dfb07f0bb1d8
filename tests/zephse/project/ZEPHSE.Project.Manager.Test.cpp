#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>
#include <map>

#include "ProjectTestSupport.h"
#include "os/OS.Dialogs.h"
#include "os/OS.Files.h"
#include "os/OS.Input.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "support/SaveFaults.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Resources.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"

namespace {

// Fails the lock that the write of a project makes of its data.
class TFailingData : public TInterfacedObject, public IZCLStreamContainer {
  RTL_INTERFACES(TInterfacedObject, IZCLStreamContainer)
 public:
  Int64 GetSize() override { return 1000; }
  TStream* LockStream() override { throw EWriteError(u"Disk full"); }
  void UnlockStream() override {}
};

// The main window as the manager sees it: records the calls and adds the editor data.
class TTestOwner : public TInterfacedObject, public IZEPHSEProjectOwner {
  ZCL_CLASS(TTestOwner, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEProjectOwner)
 public:
  void ProjectSaving(TZSESkinResources* Resources, bool ForBuild) override {
    Calls.push_back(ForBuild ? "saving for build" : "saving");
    if (ForBuild) return;
    if (FailSaving) throw Exception(u"Editor data failed");
    Resources->SavePlainText(u"SkinEditor", u"guides " + EditorData);
    if (FailWrite) Resources->GetFiles()->Add(u"Trap", sfkUnknown, IPtr<IZCLStreamContainer>(Create<TFailingData>()));
  }
  void ProjectLoading() override {
    Calls.push_back("loading");
    if (FailLoading) throw Exception(u"Window failed");
  }
  void ProjectLoaded(TZSESkinResources*) override {
    Calls.push_back("loaded");
    if (FailLoaded) {
      FailLoaded = false;  // the project put back loads
      throw Exception(u"Window failed");
    }
  }
  void ProjectFileNameChanged() override { Calls.push_back("file name"); }
  std::vector<std::string> Calls;
  String EditorData = u"1";
  bool FailWrite = false;
  bool FailLoading = false;
  bool FailLoaded = false;
  bool FailSaving = false;
};

TFileChooserAnswer Chosen(const String& File) {
  TFileChooserAnswer a;
  a.Outcome = TFileChooserOutcome::Chosen;
  a.Files = {File};
  a.FilterIndex = 1;
  return a;
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIAnimationsEnabled = false;
    Headless::ClearFileChooser();
    ZEPHSEShowErrorDialog = [this](const String& Text) { Errors.push_back(Text); };
    Owner = IPtr<TTestOwner>(Create<TTestOwner>());
    Manager = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(Owner.get()));
  }
  void TearDown() override {
    Free(Manager);
    SkinManager()->UnloadSkin();
    ZEPHSEShowErrorDialog = nullptr;
    Headless::ClearFileChooser();
    UIAnimationsEnabled = true;
  }
  // A project with the one form Main and a text of the given content.
  void WriteProject(const String& FileName, const std::string& Text = "first") {
    Manager->NewFromTemplate(2);
    auto skin = Make<TZSESkin>();
    SkinManager()->SaveToSkin(skin.get());
    skin->GetDetails()->SetName(u"Nice");
    AddFile(skin.get(), u"Note", sfkText, Text);
    auto stream = Make<TMemoryStream>();
    TZEPHSEProjectFormat::StaticClass()->Save(stream.get(), skin.get(), nullptr);
    WriteFileBytes(FileName, StreamBytes(stream.get()));
  }
  // The editor data saved in a project file.
  static String Note(const String& FileName) {
    auto skin = Make<TZSESkin>();
    TZSESkinManager::LoadFromFile(FileName, skin.get());
    return skin->GetResources()->LoadText(u"SkinEditor");
  }

 public:
  // Answers the modal box that is about to run with Enter.
  void AnswerModal(TObject*) {
    ++Answered;
    Headless::KeyPress(VK_RETURN);
  }
  Integer Answered = 0;
  TTempFolder Folder;
  IPtr<TTestOwner> Owner;
  TZEPHSEProjectManager* Manager = nullptr;
  std::vector<String> Errors;
};

TEST_F(ManagerTest, SettingsKeepTheirKeyOrderDefaultsAndRecents) {
  TOwned<TZCLIniFile> blank(TZCLIniFile::CreateInMemory(), &Free);
  Manager->LoadSettings(blank.get());
  EXPECT_TRUE(Manager->GetAutoLoadLastProject());
  EXPECT_TRUE(Manager->GetBackupBeforeSave());
  EXPECT_EQ(Manager->GetDefaultProjectIndex(), 0);

  Manager->SetBackupBeforeSave(false);
  Manager->SetDefaultProjectIndex(2);
  Manager->SetPlayerFileName(u"/opt/zeph/ZEPH.exe");
  Manager->SetBuildOutputPath(u"/out/");
  for (Integer i = 0; i < 12; ++i) Manager->GetRecents()->Add(u"/p/" + IntToStr(i % 11) + u".zcs5proj");
  TOwned<TZCLIniFile> saved(TZCLIniFile::CreateInMemory(), &Free);
  Manager->SaveSettings(saved.get());
  EXPECT_EQ(saved->ReadSection(u"SkinEditor"),
            u"AutoLoadLastProject=1\r\nBackupBeforeSave=0\r\nDefaultProjectIndex=2\r\n"
            u"PlayerFileName=/opt/zeph/ZEPH.exe\r\nBuildOutputPath=/out/\r\n");
  TOwned<TZCLStringList> recents(Create<TZCLStringList>(), &Free);
  recents->SetText(saved->ReadSection(u"SkinEditor.Recents"));
  EXPECT_EQ(recents->GetCount(), 10);
  EXPECT_EQ(recents->GetStrings(0), u"/p/0.zcs5proj");
  EXPECT_EQ(recents->GetStrings(1), u"/p/10.zcs5proj");

  auto other = Make<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(Owner.get()));
  other->LoadSettings(saved.get());
  EXPECT_FALSE(other->GetBackupBeforeSave());
  EXPECT_EQ(other->GetPlayerFileName(), u"/opt/zeph/ZEPH.exe");
  EXPECT_EQ(other->GetRecents()->GetCount(), 10);
}

TEST_F(ManagerTest, TemplatesLoadByClampedIndexWithoutAFileName) {
  TOwned<TZCLStringList> names(Create<TZCLStringList>(), &Free);
  TZEPHSEProjectManager::GetTemplateNames(names.get());
  EXPECT_EQ(names->GetText(), u"Ember\r\nGlade 4K\r\nBlank\r\n");
  struct TCase {
    Integer Index;
    const Char* Name;
  };
  for (const TCase& c : {TCase{5, u"Blank"}, TCase{-1, u"Ember"}, TCase{1, u"Glade 4K"}}) {
    Manager->NewFromTemplate(c.Index);
    EXPECT_EQ(SkinManager()->GetDetails()->GetName(), c.Name);
    EXPECT_TRUE(Manager->IsSkinLoaded());
    EXPECT_EQ(Manager->GetFileName(), u"");
    EXPECT_EQ(Manager->ProjectName(), u"NewSkin.zcs5proj");
    EXPECT_FALSE(Manager->IsModified());
  }
  EXPECT_EQ(Manager->GetRecents()->GetCount(), 0);  // unsaved projects have no name to remember
  // Each load: the window hears of it, then the checksum skin is made with its data.
  EXPECT_EQ(std::vector<std::string>(Owner->Calls.begin(), Owner->Calls.begin() + 3),
            (std::vector<std::string>{"loading", "loaded", "saving"}));
}

TEST_F(ManagerTest, ModifiedFollowsTheFilesAndStaysUntilTheNextSave) {
  Manager->NewFromTemplate(2);
  // Added and removed again before a test: nothing changed.
  TZSEScene* extra = SkinManager()->CreateForm(u"Extra");
  Free(extra);
  EXPECT_FALSE(Manager->IsModified());

  Owner->EditorData = u"2";
  EXPECT_TRUE(Manager->IsModified());
  Owner->EditorData = u"1";
  EXPECT_TRUE(Manager->IsModified());  // once found, kept

  const String file = Folder.Path() + u"Nice.zcs5proj";
  ASSERT_TRUE(Manager->SaveToFile(file));
  EXPECT_FALSE(Manager->IsModified());
  SkinManager()->GetForm(0)->SetName(u"Renamed");  // a rename changes the file set
  EXPECT_TRUE(Manager->IsModified());
}

// An image modifies the project by its pixels, not by whether they are held packed: an opened
// project's images stay packed until drawn, and are packed again at another level when unused.
TEST_F(ManagerTest, AnImageModifiesTheProjectByItsPixelsNotByItsPacking) {
  const String project = Folder.Path() + u"Nice.zcs5proj";
  WriteProject(project);
  Manager->OpenFile(project);
  auto* texture = static_cast<TZSETexture*>(
      SkinManager()->GetTheme()->GetItems()->Add(u"Test.Glass", TZSETexture::StaticClass()));
  texture->GetImageSet()->GetItem(0)->SetSize(40, 30);
  for (Integer i = 0; i < 40 * 30; ++i)
    texture->GetImageSet()->GetItem(0)->GetPixels()[i] = TZCLPixel32{Byte(i), Byte(i / 3), 9, Byte(i / 5)};
  ASSERT_TRUE(Manager->Save());
  // The fingerprint taken after the save leaves the skin's identity as the save made it.
  const String id = SkinManager()->GetManifest()->GetID();
  EXPECT_FALSE(id.empty());
  for (const bool defer : {false, true}) {
    SCOPED_TRACE(defer);
    Manager->OpenFile(project, defer);
    auto* item = static_cast<TZSETexture*>(
        SkinManager()->GetTheme()->GetItems()->FindResource(u"Test.Glass", TZSETexture::StaticClass()));
    ASSERT_NE(item, nullptr);
    TZCLSkinImage* image = item->GetImageSet()->GetItem(0);
    EXPECT_TRUE(image->IsDormant());
    EXPECT_FALSE(Manager->IsModified());
    EXPECT_EQ(SkinManager()->GetManifest()->GetID(), id);
    image->CheckUnpacked();
    EXPECT_FALSE(Manager->IsModified());
    const TZCLSkinImageCompression level = ZCLSkinImageCompression;
    ZCLSkinImageCompression = sicMaximum;
    image->Dormant();
    ZCLSkinImageCompression = level;
    EXPECT_FALSE(Manager->IsModified());
    EXPECT_TRUE(image->IsDormant());

    image->CheckUnpacked();
    image->GetPixels()[1111].B ^= 1;
    image->Dormant();
    EXPECT_TRUE(Manager->IsModified());
  }
}

// Two project files whose names differ only in case are both remembered.
TEST_F(ManagerTest, RecentProjectsKeepNamesDifferingInCase) {
  Manager->NewFromTemplate(2);
  ASSERT_TRUE(Manager->SaveToFile(Folder.Path() + u"Skin.zcs5proj"));
  ASSERT_TRUE(Manager->SaveToFile(Folder.Path() + u"skin.zcs5proj"));
  ASSERT_EQ(Manager->GetRecents()->GetCount(), 2);
  EXPECT_EQ(Manager->GetRecents()->GetItem(0), Folder.Path() + u"skin.zcs5proj");
  EXPECT_EQ(Manager->GetRecents()->GetItem(1), Folder.Path() + u"Skin.zcs5proj");
}

TEST_F(ManagerTest, SavingKeepsOneBackupAndAFailedSaveLosesNothing) {
  const String file = Folder.Path() + u"Nice.zcs5proj";
  const String backup = file + u".bak";
  Manager->NewFromTemplate(2);
  ASSERT_TRUE(Manager->SaveToFile(file));
  EXPECT_EQ(Manager->GetFileName(), file);
  EXPECT_EQ(Manager->GetRecents()->GetItem(0), file);

  Owner->EditorData = u"2";
  ASSERT_TRUE(Manager->Save());
  Owner->EditorData = u"3";
  ASSERT_TRUE(Manager->Save());
  EXPECT_EQ(Note(file), u"guides 3");
  EXPECT_EQ(Note(backup), u"guides 2");

  // Whatever fails, the project stays as it was, the backup holds the previous content or is
  // untouched, and no temporary file is left beside them.
  const auto expectNothingLost = [&](const TBytesVec& before, const TBytesVec& backupBefore) {
    EXPECT_EQ(ReadFileBytes(file), before);
    const TBytesVec backupAfter = ReadFileBytes(backup);
    EXPECT_TRUE(backupAfter == before || backupAfter == backupBefore);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(StringToUTF8(Folder.Path())))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Nice.zcs5proj", "Nice.zcs5proj.bak"}));
  };
  TBytesVec before = ReadFileBytes(file), backupBefore = ReadFileBytes(backup);
  Owner->FailWrite = true;
  EXPECT_THROW(Manager->Save(), EWriteError);
  expectNothingLost(before, backupBefore);

  // A file size limit below the project's size fails the backup copy and the write alike.
  Owner->FailWrite = false;
  Owner->EditorData = u"4";
  backupBefore = ReadFileBytes(backup);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = limit;
  lowered.rlim_cur = before.size() / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  EXPECT_THROW(Manager->Save(), Exception);
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, oldHandler);
  expectNothingLost(before, backupBefore);

  ASSERT_TRUE(Manager->Save());
  EXPECT_EQ(Note(file), u"guides 4");
  Manager->SetBackupBeforeSave(false);
  Owner->FailWrite = true;
  EXPECT_THROW(Manager->Save(), EWriteError);
  EXPECT_EQ(Note(file), u"guides 4");
  EXPECT_FALSE(Manager->GetProgress()->GetActive());
}

TEST_F(ManagerTest, OldGenerationsSaveThroughSaveAs) {
  // The format follows the identity; only the extension sends the save to Save As.
  const String old = Folder.Path() + u"Old.zcs4proj";
  const String current = Folder.Path() + u"Cur.zcs5proj";
  WriteProject(current);
  ASSERT_TRUE(MoveFile(current, old, true));
  TBytesVec bytes = ReadFileBytes(old);
  Manager->OpenFile(old);
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors[0]);
  EXPECT_EQ(Manager->GetFileName(), old);

  const String chosen = Folder.Path() + u"New.zcs5proj";
  Headless::ScriptFileChooser(Chosen(chosen));
  ASSERT_TRUE(Manager->Save());
  EXPECT_EQ(Manager->GetFileName(), chosen);
  EXPECT_EQ(ReadFileBytes(old), bytes);
  ASSERT_EQ(Headless::FileChooserRequests().size(), 1u);
}

TEST_F(ManagerTest, OpenFailuresAreShownAndNeverLeaveAFailedFileToSaveOver) {
  const String good = Folder.Path() + u"Good.zcs5proj";
  WriteProject(good);
  Manager->OpenFile(good);
  ASSERT_TRUE(Errors.empty());

  // A bad checksum: message 10 with the reason on the next line; the project stays.
  TBytesVec bytes = ReadFileBytes(good);
  bytes.back() ^= 1;
  const String bad = Folder.Path() + u"Bad.zcs5proj";
  WriteFileBytes(bad, bytes);
  Manager->OpenFile(bad);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find(u"Bad.zcs5proj"), String::npos);
  EXPECT_EQ(Errors[0].substr(Errors[0].find(u"\r\n")), u"\r\nCRC32 not matchs");
  EXPECT_EQ(Manager->GetFileName(), good);
  EXPECT_TRUE(Manager->IsSkinLoaded());

  // A failure while the skin is applied: the project before stays under its own name (here the
  // same file), never a half-loaded skin for a save to write over the file.
  Owner->FailLoading = true;
  Manager->OpenFile(good);
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[1].substr(Errors[1].find(u"\r\n")), u"\r\nWindow failed");
  EXPECT_EQ(Manager->GetFileName(), good);
  EXPECT_TRUE(Manager->IsSkinLoaded());
  bytes.back() ^= 1;
  EXPECT_EQ(ReadFileBytes(good), bytes);
}

// A project whose skin document is cut short does not open as the part that could be read: the
// XML error is shown, and nothing is left under its name for a save to write over.
TEST_F(ManagerTest, ACutSkinDocumentFailsTheOpenWithTheXMLError) {
  const String good = Folder.Path() + u"Good.zcs5proj";
  WriteProject(good);
  const String cut = Folder.Path() + u"Cut.zcs5proj";
  {
    auto skin = Make<TZSESkin>();
    TZSESkinManager::LoadFromFile(good, skin.get());
    skin->GetFiles()->Delete(u"Schema", sfkDocument);
    AddFile(skin.get(), u"Schema", sfkDocument, "<skin target=\"500\"><forms>");
    auto stream = Make<TMemoryStream>();
    TZEPHSEProjectFormat::StaticClass()->Save(stream.get(), skin.get(), nullptr);
    WriteFileBytes(cut, StreamBytes(stream.get()));
  }
  const TBytesVec bytes = ReadFileBytes(cut);
  for (const bool withProject : {true, false}) {
    SCOPED_TRACE(withProject ? "over an open project" : "with nothing open");
    Errors.clear();
    if (withProject) {
      Manager->OpenFile(good);
    } else {
      Manager->Close();
    }
    Manager->OpenFile(cut);
    // Over no project the editor then starts a new skin, whose own report may follow.
    ASSERT_GE(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find(u"Cut.zcs5proj"), String::npos);
    EXPECT_NE(Errors[0].find(u"\r\nSchema.xml: Unexpected end of file has occurred."), String::npos)
        << StringToUTF8(Errors[0]);
    EXPECT_EQ(Manager->GetFileName(), withProject ? good : u"");
    EXPECT_TRUE(Manager->IsSkinLoaded());
  }
  // Save asks for a name; cancelled, the file stays as it was.
  TFileChooserAnswer cancel;
  cancel.Outcome = TFileChooserOutcome::Cancelled;
  Headless::ScriptFileChooser(cancel);
  EXPECT_FALSE(Manager->Save());
  EXPECT_EQ(Headless::FileChooserRequests().size(), 1u);
  EXPECT_EQ(ReadFileBytes(cut), bytes);
}

// A project decoded ahead (as the start does while it builds the window) opens as it would have
// without: the same forms and editor data, the same error for a damaged file, and the file as it
// is at the open when it changed since.
TEST_F(ManagerTest, AProjectDecodedAheadOpensAsWithout) {
  const String good = Folder.Path() + u"Good.zcs5proj";
  WriteProject(good, "ahead");
  const TBytesVec goodBytes = ReadFileBytes(good);
  TBytesVec badBytes = goodBytes;
  badBytes.back() ^= 1;
  const String other = Folder.Path() + u"Other.zcs5proj";
  WriteProject(other, "other");
  // What an open without a read ahead gives.
  auto opened = [&](const String& FileName) {
    String forms;
    for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i) forms += SkinManager()->GetForm(i)->GetName() + u";";
    return std::make_pair(Manager->GetFileName() == FileName, forms);
  };
  Manager->OpenFile(good);
  const auto expected = opened(good);
  ASSERT_TRUE(expected.first);
  ASSERT_FALSE(expected.second.empty());

  const String name = Folder.Path() + u"Ahead.zcs5proj";
  struct TCase {
    const char* What;
    TBytesVec Before, After;  // the file when decoded ahead, and when opened
    bool Opens;
  };
  const TCase cases[] = {
      {"unchanged", goodBytes, goodBytes, true},
      {"damaged", badBytes, badBytes, false},
      {"mended since", badBytes, goodBytes, true},
      {"damaged since", goodBytes, badBytes, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Manager->OpenFile(other);
    Errors.clear();
    WriteFileBytes(name, c.Before);
    TZEPHSEProjectManager::Prefetch(name);
    if (c.After != c.Before) {
      // Renamed over it: another file, as an editor's save makes it.
      WriteFileBytes(Folder.Path() + u"New.tmp", c.After);
      std::filesystem::rename(StringToUTF8(Folder.Path() + u"New.tmp"), StringToUTF8(name));
    }
    Manager->OpenFile(name);
    if (c.Opens) {
      EXPECT_TRUE(Errors.empty());
      EXPECT_EQ(opened(name), expected);
      EXPECT_FALSE(Manager->IsModified());
    } else {
      ASSERT_EQ(Errors.size(), 1u);
      EXPECT_EQ(Errors[0].substr(Errors[0].find(u"\r\n")), u"\r\nCRC32 not matchs");
      EXPECT_EQ(Manager->GetFileName(), other);
    }
  }
  // Decoded ahead for another file: not taken for this one.
  Errors.clear();
  WriteFileBytes(name, goodBytes);
  TZEPHSEProjectManager::Prefetch(other);
  Manager->OpenFile(name);
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(opened(name), expected);
}

// The documents of a project are parsed by several threads at once: the open, with or without
// the read ahead of the start, reports the first damaged one in the file's order, or opens whole.
TEST_F(ManagerTest, OfManyDocumentsTheOpenReportsTheFirstDamagedOne) {
  struct TCase {
    const char* What;
    std::vector<Integer> Cut;  // documents cut short
  };
  const TCase cases[] = {{"none", {}}, {"one", {6}}, {"two", {3, 9}}, {"the last", {11}}};
  std::string body = "<doc>";
  for (Integer i = 0; i < 2000; ++i) body += "<item name=\"n" + std::to_string(i) + "\" value=\"v\"/>";
  const String name = Folder.Path() + u"Many.zcs5proj";
  for (const TCase& c : cases)
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.What) + (ahead ? ", read ahead" : ""));
      Manager->NewFromTemplate(2);
      auto skin = Make<TZSESkin>();
      SkinManager()->SaveToSkin(skin.get());
      for (Integer i = 0; i < 12; ++i) {
        const bool cut = std::find(c.Cut.begin(), c.Cut.end(), i) != c.Cut.end();
        AddFile(skin.get(), u"Doc" + IntToStr(i), sfkDocument, cut ? body : body + "</doc>");
      }
      auto stream = Make<TMemoryStream>();
      TZEPHSEProjectFormat::StaticClass()->Save(stream.get(), skin.get(), nullptr);
      WriteFileBytes(name, StreamBytes(stream.get()));
      Errors.clear();
      if (ahead) TZEPHSEProjectManager::Prefetch(name);
      Manager->OpenFile(name);
      if (c.Cut.empty()) {
        EXPECT_TRUE(Errors.empty());
        EXPECT_EQ(Manager->GetFileName(), name);
      } else {
        ASSERT_GE(Errors.size(), 1u);
        EXPECT_NE(Errors[0].find(u"\r\nDoc" + IntToStr(c.Cut[0]) + u".xml: "), String::npos)
            << StringToUTF8(Errors[0]);
        EXPECT_TRUE(Manager->GetFileName().empty());
      }
    }
}

// A deferred baseline is the one the open takes at once, and a failure to take it is reported and
// handled alike; a load that fails before the engine is touched keeps the pending one's skin, so
// that one is taken first.
TEST_F(ManagerTest, ADeferredBaselineIsTheOneTakenAtOnce) {
  const String good = Folder.Path() + u"Good.zcs5proj";
  WriteProject(good);
  TBytesVec bytes = ReadFileBytes(good);
  bytes.back() ^= 1;
  const String bad = Folder.Path() + u"Bad.zcs5proj";
  WriteFileBytes(bad, bytes);
  std::vector<String> reports;
  for (bool defer : {false, true}) {
    SCOPED_TRACE(defer);
    Manager->NewFromTemplate(0);
    Errors.clear();
    Manager->OpenFile(good, defer);
    EXPECT_EQ(Manager->IsCheckSumPending(), defer);
    Manager->OpenFile(bad, defer);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_FALSE(Manager->IsCheckSumPending());
    EXPECT_EQ(Manager->GetFileName(), good);
    EXPECT_FALSE(Manager->IsModified());
    Owner->EditorData = u"2";
    EXPECT_TRUE(Manager->IsModified());
    Owner->EditorData = u"1";

    Errors.clear();
    Owner->FailSaving = true;
    Manager->OpenFile(good, defer);
    EXPECT_EQ(Errors.size(), defer ? 0u : 1u);
    Manager->TakePendingCheckSum();
    Owner->FailSaving = false;
    ASSERT_EQ(Errors.size(), 1u);
    reports.push_back(Errors[0]);
    EXPECT_FALSE(Manager->IsCheckSumPending());
    EXPECT_EQ(Manager->GetFileName(), u"");
    EXPECT_TRUE(Manager->IsSkinLoaded());
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_NE(reports[0].find(u"Good.zcs5proj"), String::npos);
  EXPECT_EQ(reports[0].substr(reports[0].find(u"\r\n")), u"\r\nEditor data failed");
}

// A new skin's deferred baseline is the one it takes at once, and an edit after it is a change.
TEST_F(ManagerTest, ANewSkinsDeferredBaselineIsTheOneTakenAtOnce) {
  for (bool defer : {false, true}) {
    SCOPED_TRACE(defer);
    Manager->NewFromTemplate(1, defer);
    EXPECT_EQ(Manager->IsCheckSumPending(), defer);
    TZSESkin* atOnce = Manager->CreateSkin(TZSECheckSumSkinResources::StaticClass());
    Manager->TakePendingCheckSum();
    EXPECT_FALSE(Manager->IsCheckSumPending());
    EXPECT_TRUE(Manager->GetCheckSum()->Matches(atOnce));
    Free(atOnce);
    EXPECT_FALSE(Manager->IsModified());
    Owner->EditorData = u"2";
    EXPECT_TRUE(Manager->IsModified());
    Owner->EditorData = u"1";
  }
}

TEST_F(ManagerTest, ImportTakesAFolderWithAKnownVersionOnly) {
  const String saved = Folder.Path() + u"Nice.zcs5proj";
  WriteProject(saved);
  Manager->OpenFile(saved);
  // A schema without a "skin" element: the warning is answered, the project stays as it was.
  TTempFolder unknown;
  WriteFileBytes(unknown.Path() + u"Schema.xml", {'<', 'x', '/', '>'});
  Headless::ScriptFileChooser(Chosen(unknown.Path() + u"Schema.xml"));
  Application->OnModalBegin = {this, &ManagerTest::AnswerModal};
  Manager->ImportFromFolder();
  Application->OnModalBegin = nullptr;
  EXPECT_GT(Answered, 0);
  EXPECT_EQ(Manager->GetFileName(), saved);
  EXPECT_EQ(SkinManager()->GetDetails()->GetName(), u"Nice");

  // A template folder imports as a new, unsaved project.
  Headless::ScriptFileChooser(Chosen(UTF8ToString(FixturePath("../resources/TEMPLATES/Ember/Schema.xml"))));
  Manager->ImportFromFolder();
  EXPECT_EQ(Manager->GetFileName(), u"");
  EXPECT_EQ(SkinManager()->GetDetails()->GetName(), u"Ember");
  EXPECT_EQ(Manager->GetRecents()->GetItem(0), saved);
  EXPECT_FALSE(Manager->IsModified());
}

TEST_F(ManagerTest, OneProgressOperationAtATime) {
  TZEPHSEProjectManagerProgressHelper* progress = Manager->GetProgress();
  progress->BeginOperation(u"x", 2);
  try {
    Manager->NewFromTemplate(2);
    ADD_FAILURE() << "second operation";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.GetMessage(), u"Cannot start new operation because previous is not yet finished");
  }
  EXPECT_EQ(progress->GetDialog()->GetTitle(), u"ZEPH Skin Editor");
  // Its own taskbar entry.
  EXPECT_NE(GetWindowLongPtr(progress->GetDialog()->GetHandle(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  progress->EndOperation();
  EXPECT_FALSE(progress->GetActive());
  Manager->NewFromTemplate(2);
  EXPECT_FALSE(progress->GetActive());
}

TEST_F(ManagerTest, CloseQueryAsksOnlyWhenModified) {
  Manager->NewFromTemplate(2);
  EXPECT_TRUE(Manager->CloseQuery());  // nothing to ask: no key is waiting, none consumed
  Owner->EditorData = u"changed";
  Headless::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(Manager->CloseQuery());
  Headless::KeyPress(VK_TAB);
  Headless::KeyPress(VK_RETURN);
  EXPECT_TRUE(Manager->CloseQuery());  // No
  EXPECT_TRUE(Manager->IsModified());
  Manager->Close();
  EXPECT_FALSE(Manager->IsSkinLoaded());
  EXPECT_FALSE(Manager->IsModified());
}

TEST_F(ManagerTest, BuildsGoBesideTheProjectOrToTheOutputFolder) {
  struct TCase {
    const Char* FileName;
    const Char* OutputPath;
    const Char* Expected;
  };
  const TCase cases[] = {
      {u"/skins/Nice.zcs5proj", u"", u"/skins/Nice.zcs5"},
      {u"/skins/Nice.zcs5proj", u"/out/", u"/out/Nice.zcs5"},
      {u"", u"/out/", u"/out/NewSkin.zcs5"},
      {u"", u"", u""},
  };
  for (const TCase& c : cases) {
    const String file = c.FileName;
    if (!file.empty()) {
      WriteProject(Folder.Path() + u"Nice.zcs5proj");
      Manager->OpenFile(Folder.Path() + u"Nice.zcs5proj");
    } else {
      Manager->NewFromTemplate(2);
    }
    Manager->SetBuildOutputPath(c.OutputPath);
    String expected = c.Expected;
    if (!file.empty() && String(c.OutputPath).empty()) expected = Folder.Path() + u"Nice.zcs5";
    EXPECT_EQ(Manager->BuildFileName(), expected);
  }
  EXPECT_EQ(TZEPHSEProjectManager::TempBuildFileName(), IncludeTrailingPathDelimiter(GetTempPath()) + u"NewSkin.zcs5");
}

// Save As and Build As start where a dialog of their own key was left, not beside the project; Save
// As proposes no name, Build As the package's; the filters name their patterns as the user reads them.
TEST_F(ManagerTest, SaveAsAndBuildAsStartInTheirKeysRememberedFolder) {
  const String elsewhere = Folder.Path() + u"elsewhere/";
  ASSERT_TRUE(ForceDirectories(elsewhere));
  WriteProject(Folder.Path() + u"Nice.zcs5proj");
  Manager->OpenFile(Folder.Path() + u"Nice.zcs5proj");
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors[0]);
  struct TCase {
    const Char* OutputPath;
    bool Build;
    const Char* FileName;
    const Char* FilterName;
  };
  const TCase cases[] = {
      {u"", false, u"", u"Skin Project (*.zcs5proj)"},
      {u"", true, u"Nice.zcs5", u"Skin (*.zcs5)"},
      {u"/out/", true, u"Nice.zcs5", u"Skin (*.zcs5)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.FilterName));
    Manager->SetBuildOutputPath(c.OutputPath);
    // The last dialog of each key chose a file elsewhere.
    TObjectHolder<TZCLFileDialog> last(Create<TZCLFileDialog>(nullptr));
    last->SetMRUId(c.Build ? u"BuildAs" : u"LoadSave");
    Headless::ScriptFileChooser(Chosen(elsewhere + u"Other.zcs5proj"));
    ASSERT_TRUE(last->Execute(true, nullptr));
    Headless::ClearFileChooser();
    TFileChooserAnswer cancel;
    cancel.Outcome = TFileChooserOutcome::Cancelled;
    Headless::ScriptFileChooser(cancel);
    if (c.Build)
      Manager->BuildAs();
    else
      EXPECT_FALSE(Manager->SaveAs());
    const std::vector<TFileChooserRequest> requests = Headless::FileChooserRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(IncludeTrailingPathDelimiter(requests[0].Folder), elsewhere);
    EXPECT_EQ(requests[0].FileName, c.FileName);
    ASSERT_FALSE(requests[0].Filters.empty());
    EXPECT_EQ(requests[0].Filters[0].Name, c.FilterName);
    Headless::ClearFileChooser();
  }
}

// Where no dialog of its key was confirmed yet in this run, every editor dialog starts in the
// project's folder, and Build As in the build's with the package's name; a project never saved
// leaves the choice to the chooser.
TEST_F(ManagerTest, WithNothingRememberedTheDialogsStartBesideTheProject) {
  TZCLFileDialog::FolderMemory()->Clear();
  WriteProject(Folder.Path() + u"Nice.zcs5proj");
  Manager->OpenFile(Folder.Path() + u"Nice.zcs5proj");
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors[0]);
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    String Folder;
    const Char* FileName;
  };
  const TCase cases[] = {
      {"Open", [&] { Manager->Open(); }, Folder.Path(), u""},
      {"Save As", [&] { Manager->SaveAs(); }, Folder.Path(), u""},
      {"Build As", [&] { Manager->BuildAs(); }, Folder.Path(), u"Nice.zcs5"},
      {"Build As to the output folder",
       [&] {
         Manager->SetBuildOutputPath(u"/out/");
         Manager->BuildAs();
         Manager->SetBuildOutputPath(u"");
       },
       u"/out/", u"Nice.zcs5"},
      {"an image",
       [] {
         String name;
         SelectImageFile(name);
       },
       Folder.Path(), u""},
      {"a new project's image",
       [&] {
         Manager->NewFromTemplate(2);
         String name;
         SelectImageFile(name);
       },
       u"", u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileChooserAnswer cancel;
    cancel.Outcome = TFileChooserOutcome::Cancelled;
    Headless::ScriptFileChooser(cancel);
    c.Run();
    const std::vector<TFileChooserRequest> requests = Headless::FileChooserRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Folder, c.Folder);
    EXPECT_EQ(requests[0].FileName, c.FileName);
    Headless::ClearFileChooser();
  }
}

class BuildTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    Previous = detail::SetShellLauncher([this](const String& FileName, const String& Parameters) {
      Launched.push_back(FileName + u" " + Parameters);
      return true;
    });
  }
  void TearDown() override {
    detail::SetShellLauncher(Previous);
    ManagerTest::TearDown();
  }
  detail::TShellLauncher Previous;
  std::vector<String> Launched;
};

TEST_F(BuildTest, BuildWritesAPackageWithoutEditorDataAndStartsTheCompilerAndThePlayer) {
  const String project = Folder.Path() + u"Nice.zcs5proj";
  WriteProject(project);
  Manager->OpenFile(project);
  WriteFileBytes(Folder.Path() + u"Nice.rc", {'/', '/'});
  Owner->Calls.clear();
  Manager->Build();
  const String package = Folder.Path() + u"Nice.zcs5";
  ASSERT_TRUE(FileExists(package));
  EXPECT_EQ(Owner->Calls, std::vector<std::string>{"saving for build"});
  // Read as the player reads it (the editor's format list holds project formats only).
  auto built = Make<TZSESkin>();
  {
    TFileStream stream(package, fmOpenRead);
    stream.SetPosition(5);
    TZSESkinFormatZCS5::StaticClass()->Load(&stream, built.get(), nullptr);
  }
  TZSESkinFile* file;
  EXPECT_FALSE(built->GetFiles()->Find(u"SkinEditor", sfkText, file));
  EXPECT_TRUE(built->GetFiles()->Find(u"Schema", sfkDocument, file));
  ASSERT_EQ(Launched.size(), 1u);
  EXPECT_EQ(Launched[0], String(ZEPHSEResourceCompiler) + u" \"" + Folder.Path() + u"Nice.rc\"");

  // A stored player that is gone: message 20 and nothing built.
  DeleteFile(package);
  Manager->SetPlayerFileName(Folder.Path() + u"gone/ZEPH.exe");
  Headless::KeyPress(VK_RETURN);
  Manager->BuildAndRun();
  EXPECT_FALSE(FileExists(package));
  EXPECT_EQ(Launched.size(), 1u);

  const String player = Folder.Path() + u"ZEPH.exe";
  WriteFileBytes(player, {'#'});
  Manager->SetPlayerFileName(player);
  DeleteFile(Folder.Path() + u"Nice.rc");
  Manager->BuildAndRun();
  EXPECT_TRUE(FileExists(package));
  ASSERT_EQ(Launched.size(), 2u);
  EXPECT_EQ(Launched[1], player + u" /SKIN_APPLY=\"" + package + u"\"");
}

}  // namespace

namespace {

// What the live skin would save, by file, without the files a folder does not carry back (kind 0)
// or adds (the preview and the notes).
std::map<std::string, TBytesVec> SavedFiles() {
  auto skin = Make<TZSESkin>();
  SkinManager()->SaveToSkin(skin.get());
  std::map<std::string, TBytesVec> files;
  for (Integer i = 0; i < skin->GetFiles()->GetCount(); ++i) {
    TZSESkinFile* file = skin->GetFiles()->GetItem(i);
    if (file->GetKind() == sfkUnknown || file->GetName() == u"Preview" || file->GetName() == u"Notes") continue;
    files[StringToUTF8(file->GetFileName())] = FileBytes(file);
  }
  return files;
}

// A project exported to a folder and imported again is the same skin: its identity, documents and
// images (an empty texture and half-transparent pixels included) come back unchanged, and every
// file written is a file of its kind.
TEST_F(BuildTest, AnExportedFolderImportsAsTheSameSkin) {
  const String project = Folder.Path() + u"Nice.zcs5proj";
  WriteProject(project);
  Manager->OpenFile(project);
  TZCLResourceCollectionItems* items = SkinManager()->GetTheme()->GetItems();
  items->Add(u"Test.Empty", TZSETexture::StaticClass());
  auto* glass = static_cast<TZSETexture*>(items->Add(u"Test.Glass", TZSETexture::StaticClass()));
  TZCLSkinImage* image = glass->GetImageSet()->GetItem(0);
  image->SetSize(4, 4);
  for (Integer i = 0; i < 16; ++i)
    image->GetPixels()[i] = TZCLPixel32{Byte(7 * i), Byte(3 * i), Byte(11 * i), Byte(16 * i + 5)};
  image->SetAllowColoration(false);
  // Saved and opened again: the import then asks nothing, and both sides have been loaded once.
  ASSERT_TRUE(Manager->Save());
  Manager->OpenFile(project);
  const std::map<std::string, TBytesVec> before = SavedFiles();

  // The folder browser opens on the project's folder and takes it.
  const String target = Folder.Path();
  Application->OnModalBegin = {this, &ManagerTest::AnswerModal};
  Manager->ExportToFolder();
  Application->OnModalBegin = nullptr;
  ASSERT_TRUE(FileExists(target + u"Schema.xml"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(StringToUTF8(target)))
    if (entry.is_regular_file()) EXPECT_GT(entry.file_size(), 0u) << entry.path();
  Headless::ScriptFileChooser(Chosen(target + u"Schema.xml"));
  Manager->ImportFromFolder();
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  const std::map<std::string, TBytesVec> after = SavedFiles();
  std::vector<std::string> names, namesAfter;
  for (const auto& [name, bytes] : before) names.push_back(name);
  for (const auto& [name, bytes] : after) namesAfter.push_back(name);
  EXPECT_EQ(namesAfter, names);
  for (const auto& [name, bytes] : before)
    if (auto found = after.find(name); found != after.end())
      EXPECT_TRUE(found->second == bytes) << name;
}

// Runs Write in a child process stopped at many points of its writes, killed or on a full disk,
// starting from OldBytes under FileName each time: the file is then the old one, or a new one that
// the program's own reader takes whole (ReadsAsNew; saves differ in their bytes, a package's key is
// new each time); a write that reports success leaves a new one, one that reports a failure the old.
void ExpectOldOrNewWhole(const String& FileName, const TBytesVec& OldBytes, const std::function<bool()>& Write,
                         const std::function<bool()>& ReadsAsNew) {
  const auto restore = [&] {
    WriteFileBytes(FileName, OldBytes);
    DeleteFile(FileName + u".tmp");
    DeleteFile(FileName + u".bak");
  };
  const auto isNew = [&] {
    try {
      return ReadsAsNew();
    } catch (const Exception&) {
      return false;
    }
  };
  restore();
  ASSERT_EQ(RunSaveWithSizeLimit(RLIM_INFINITY, true, Write), TSaveEnd::Saved);
  ASSERT_TRUE(isNew());
  const size_t newSize = ReadFileBytes(FileName).size();
  for (const bool kill : {true, false}) {
    for (const uint64_t limit : SaveFaultLimits(std::max(OldBytes.size(), newSize), 20)) {
      restore();
      const TSaveEnd end = RunSaveWithSizeLimit(limit, kill, Write);
      SCOPED_TRACE(std::string(kill ? "killed" : "disk full") + " at byte " + std::to_string(limit) + ", " +
                   SaveEndName(end));
      const bool old = ReadFileBytes(FileName) == OldBytes;
      const bool whole = !old && isNew();
      EXPECT_TRUE(old || whole) << ReadFileBytes(FileName).size() << " bytes";
      if (end != TSaveEnd::Killed) EXPECT_EQ(whole, end == TSaveEnd::Saved);
    }
  }
  restore();
}

// An open that fails once the engine holds the new project puts the one before back whole: its
// images (packed as opened, or unpacked and changed, at several densities), its identity and its
// unsaved change.
TEST_F(ManagerTest, AFailedOpenPutsTheProjectBackWithItsImages) {
  const String project = Folder.Path() + u"Nice.zcs5proj", other = Folder.Path() + u"Other.zcs5proj";
  WriteProject(other, "other");
  WriteProject(project);
  Manager->OpenFile(project);
  const auto fill = [](TZCLSkinImage* Image, Integer Size, Byte Seed) {
    Image->SetSize(Size, Size);
    for (Integer i = 0; i < Size * Size; ++i)
      Image->GetPixels()[i] = TZCLPixel32{Byte(Seed + 7 * i), Byte(3 * i), Byte(Seed ^ i), Byte(16 * i + Seed)};
  };
  const auto texture = [](const Char* Name) {
    return static_cast<TZSETexture*>(
        SkinManager()->GetTheme()->GetItems()->FindResource(Name, TZSETexture::StaticClass()));
  };
  TZCLResourceCollectionItems* items = SkinManager()->GetTheme()->GetItems();
  fill(static_cast<TZSETexture*>(items->Add(u"Test.Packed", TZSETexture::StaticClass()))->GetImageSet()->GetItem(0),
       64, 1);
  auto* glass = static_cast<TZSETexture*>(items->Add(u"Test.Glass", TZSETexture::StaticClass()));
  fill(glass->GetImageSet()->GetItem(0), 40, 2);
  fill(glass->GetImageSet()->Add(144), 60, 3);
  glass->GetImageSet()->GetItem(0)->SetMargins(TRect(3, 4, 5, 6));
  ASSERT_TRUE(Manager->Save());
  Manager->OpenFile(project);
  ASSERT_NE(texture(u"Test.Packed"), nullptr);
  ASSERT_TRUE(texture(u"Test.Packed")->GetImageSet()->GetItem(0)->IsDormant());
  // Changed, not saved: the 96-dpi glass is unpacked, the rest stays packed.
  TZCLSkinImage* changed = texture(u"Test.Glass")->GetImageSet()->GetItem(0);
  changed->CheckUnpacked();
  changed->GetPixels()[77].G ^= 0x55;
  ASSERT_TRUE(Manager->IsModified());
  const std::map<std::string, TBytesVec> before = SavedFiles();
  const String id = SkinManager()->GetManifest()->GetID();
  const TZCLPixel32 pixel = changed->GetPixels()[77];  // as saved: premultiplied

  Owner->FailLoaded = true;
  Manager->OpenFile(other);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Manager->GetFileName(), project);
  EXPECT_EQ(SkinManager()->GetManifest()->GetID(), id);
  EXPECT_TRUE(Manager->IsModified());
  const std::map<std::string, TBytesVec> after = SavedFiles();
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    ASSERT_NE(found, after.end()) << name;
    EXPECT_TRUE(found->second == bytes) << name;
  }
  // Saved, the project opens again with the images it had before the failed open.
  ASSERT_TRUE(Manager->Save());
  Manager->OpenFile(project);
  ASSERT_EQ(Errors.size(), 1u);
  ASSERT_NE(texture(u"Test.Glass"), nullptr);
  TZCLSkinImageSet* glassSet = texture(u"Test.Glass")->GetImageSet();
  ASSERT_EQ(glassSet->GetCount(), 2);
  EXPECT_EQ(glassSet->GetItem(1)->GetWidth(), 60);
  EXPECT_EQ(glassSet->GetItem(0)->GetMargins(), TRect(3, 4, 5, 6));
  glassSet->GetItem(0)->CheckUnpacked();
  const TZCLPixel32 reopened = glassSet->GetItem(0)->GetPixels()[77];
  EXPECT_EQ(std::vector<Byte>({reopened.B, reopened.G, reopened.R, reopened.A}),
            std::vector<Byte>({pixel.B, pixel.G, pixel.R, pixel.A}));
}

TEST_F(ManagerTest, SavesKilledOrOnAFullDiskLeaveTheOldProjectOrTheNewOneWhole) {
  const String file = Folder.Path() + u"Nice.zcs5proj";
  Manager->NewFromTemplate(2);
  ASSERT_TRUE(Manager->SaveToFile(file));
  const TBytesVec oldBytes = ReadFileBytes(file);
  // Larger than the old file, so that the backup copy made first fits where the write does not.
  Owner->EditorData = String(2000, u'n');
  for (const bool backup : {true, false}) {
    Manager->SetBackupBeforeSave(backup);
    ExpectOldOrNewWhole(file, oldBytes, [&] { return Manager->Save(); },
                        [&] { return Note(file) == u"guides " + Owner->EditorData; });
  }
  // The editor's reader takes both.
  EXPECT_EQ(Note(file), u"guides 1");
  ASSERT_TRUE(Manager->Save());
  EXPECT_EQ(Note(file), u"guides " + Owner->EditorData);
}

TEST_F(ManagerTest, SavesAndBuildsIntoAReadOnlyFolderFailAndKeepTheOldFiles) {
  const std::string folder = StringToUTF8(Folder.Path()) + "read-only";
  const String project = UTF8ToString(folder) + u"/Nice.zcs5proj";
  const String package = UTF8ToString(folder) + u"/Nice.zcs5";
  Manager->NewFromTemplate(2);
  TBytesVec projectBytes, packageBytes;
  TReadOnlyFolder readOnly(folder, [&] {
    Manager->SaveToFile(project);
    Manager->Build();
    projectBytes = ReadFileBytes(project);
    packageBytes = ReadFileBytes(package);
  });
  if (!readOnly.Available()) GTEST_SKIP() << "no folder can be made read-only here";
  ASSERT_FALSE(projectBytes.empty());
  ASSERT_FALSE(packageBytes.empty());
  Owner->EditorData = u"2";
  EXPECT_THROW(Manager->Save(), Exception);
  Manager->SetBackupBeforeSave(false);
  EXPECT_THROW(Manager->Save(), Exception);
  EXPECT_THROW(Manager->Build(), Exception);
  EXPECT_EQ(ReadFileBytes(project), projectBytes);
  EXPECT_EQ(ReadFileBytes(package), packageBytes);
  EXPECT_FALSE(Manager->GetProgress()->GetActive());
}

TEST_F(BuildTest, BuildsKilledOrOnAFullDiskLeaveTheOldPackageOrTheNewOneWhole) {
  const String project = Folder.Path() + u"Nice.zcs5proj";
  WriteProject(project);
  Manager->OpenFile(project);
  const String package = Folder.Path() + u"Nice.zcs5";
  Manager->Build();
  const TBytesVec oldBytes = ReadFileBytes(package);
  SkinManager()->CreateForm(u"Extra");
  // Read as the player reads it: whole, with the new form.
  const auto readsAsNew = [&] {
    auto built = Make<TZSESkin>();
    TFileStream stream(package, fmOpenRead);
    stream.SetPosition(5);
    TZSESkinFormatZCS5::StaticClass()->Load(&stream, built.get(), nullptr);
    std::unique_ptr<TZCLXMLDocument, void (*)(TObject*)> schema(built->GetResources()->LoadDocument(u"Schema"), &Free);
    TZCLXMLNode *skin = nullptr, *forms = nullptr, *form = nullptr;
    return !schema->HasLoadError() && schema->TryFindNode(u"skin", skin) && skin->TryFindNode(u"forms", forms) &&
           XMLNodeFindByName(forms, u"Extra", form);
  };
  ExpectOldOrNewWhole(package, oldBytes, [&] {
    Manager->Build();
    return true;
  }, readsAsNew);
}

TEST_F(BuildTest, ExportWritesTheProjectFolderBesideItAndOpensIt) {
  const String project = Folder.Path() + u"Nice.zcs5proj";
  WriteProject(project);
  Manager->OpenFile(project);
  Application->OnModalBegin = {this, &ManagerTest::AnswerModal};
  Manager->ExportToFolder();
  Application->OnModalBegin = nullptr;
  EXPECT_TRUE(FileExists(Folder.Path() + u"Schema.xml"));
  EXPECT_TRUE(FileExists(Folder.Path() + u"SkinEditor.txt"));  // the editor data goes along
  ASSERT_EQ(Launched.size(), 1u);
  EXPECT_EQ(Launched[0], Folder.Path() + u" ");
}

}  // namespace
