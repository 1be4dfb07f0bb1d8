// Skins of every generation the editor meets, opened and built as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "os/OS.Files.h"
#include "program/ProgramFixture.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/controls/ZSE.Controls.MusicLibrary.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "os/backends/headless/OS.Headless.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ProjectTestSupport.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"

namespace {

using SkinsTest = TProgramTest;

// An older project named on the command line is converted as it opens: it is not refused, and the
// skin comes with its details, under its own file name.
TEST_F(SkinsTest, AnOlderProjectOpensFromTheCommandLine) {
  const String file = UTF8ToString(TempDir()) + u"/classic.zcs3proj";
  WriteFileBytes(file, OldProject(1, [] {
                   TBytesVec entries;
                   PutInt(entries, 2);
                   for (auto [name, data] : {std::pair<const Char*, std::string>{
                                                 u"Main.ini", "[FILE]\r\nAuthor=Bo\r\nSkinName=Classic\r\n"},
                                             {u"Info.txt", "About"}}) {
                     PutText(entries, name);
                     PutInt(entries, Cardinal(data.size()));
                     PutData(entries, data);
                   }
                   return entries;
                 }()));
  StartEditor(file);
  for (const String& modal : Modals) EXPECT_EQ(modal.find(u"Cannot open"), String::npos) << StringToUTF8(modal);
  EXPECT_EQ(Windows.MainForm->GetProject()->GetFileName(), file);
  EXPECT_EQ(SkinManager()->GetDetails()->GetName(), u"Classic");
  EXPECT_EQ(SkinManager()->GetDetails()->GetAuthor(), u"Bo");
}

// The banner over an older project offers to tell more only where the help file lies beside the
// program: without it the banner is no link (no "Click here", no hand, a click shows nothing); with
// it, a click opens the help.
TEST_F(SkinsTest, TheCompatibilityBannerLinksOnlyToAHelpFileThatExists) {
  const String file = UTF8ToString(TempDir()) + u"/banner.zcs3proj";
  WriteFileBytes(file, OldProject(1, [] {
                   TBytesVec entries;
                   PutInt(entries, 1);
                   const std::string ini = "[FILE]\r\nSkinName=Banner\r\n";
                   PutText(entries, u"Main.ini");
                   PutInt(entries, Cardinal(ini.size()));
                   PutData(entries, ini);
                   return entries;
                 }()));
  DeleteFile(CoreGetHelpFileName());
  StartEditor(file);
  TZCLLabel* banner = Windows.MainForm->lbCompatibilityWarning;
  ASSERT_TRUE(banner->GetVisible());
  auto click = [&] {
    Modals.clear();
    Headless::Click(banner->ClientToScreen(TPoint(banner->GetWidth() / 4, banner->GetHeight() / 2)));
    RunUntilIdle();
  };
  EXPECT_EQ(banner->GetCaption().find(u"Click here"), String::npos) << StringToUTF8(banner->GetCaption());
  EXPECT_NE(banner->GetCursor(), crHandPoint);
  click();
  EXPECT_TRUE(Modals.empty()) << StringToUTF8(Modals[0]);

  // A help file arrives; the banner links to it from the next load on.
  ASSERT_TRUE(ForceDirectories(ExtractFilePath(CoreGetHelpFileName())));
  WriteFileBytes(CoreGetHelpFileName(), TBytesVec{'h'});
  std::vector<String> opened;
  const auto launcher = detail::SetShellLauncher([&](const String& File, const String&) {
    opened.push_back(File);
    return true;
  });
  Windows.MainForm->GetProject()->OpenFile(file);
  RunUntilIdle();
  ASSERT_TRUE(banner->GetVisible());
  EXPECT_NE(banner->GetCaption().find(u"Click here to learn more."), String::npos) << StringToUTF8(banner->GetCaption());
  EXPECT_EQ(banner->GetCursor(), crHandPoint);
  click();
  detail::SetShellLauncher(launcher);
  DeleteFile(CoreGetHelpFileName());
  EXPECT_TRUE(Modals.empty()) << StringToUTF8(Modals[0]);
  EXPECT_EQ(opened, std::vector<String>{CoreGetHelpFileName()});
}

// The conversion of a skin older than 4.00 adds helpers bound to the music library's provider;
// in the running editor the preview's library provides it, so the links hold and neither the open
// nor a build reports a missing source.
TEST_F(SkinsTest, AConvertedProjectsLinksToTheMusicLibraryHold) {
  StartEditor();
  std::vector<String> reports;
  const auto saved = ZEPHSEShowErrorDialog;
  ZEPHSEShowErrorDialog = [&](const String& Text) { reports.push_back(Text); };
  const String file = UTF8ToString(TempDir()) + u"/library.zcs3proj";
  TBytesVec entries;
  PutInt(entries, 1);
  PutText(entries, u"Main.ini");
  const std::string ini = "[FILE]\r\nSkinName=Library\r\n";
  PutInt(entries, Cardinal(ini.size()));
  PutData(entries, ini);
  WriteFileBytes(file, OldProject(1, entries));
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  project->OpenFile(file);
  RunUntilIdle();
  project->BuildToFile(UTF8ToString(TempDir()) + u"/library.zcs5");
  ZEPHSEShowErrorDialog = saved;
  EXPECT_EQ(reports, std::vector<String>());
  ASSERT_EQ(project->GetFileName(), file);
  TComponent* library = dynamic_cast<TComponent*>(SkinManager()->FindObject(u"prvMusicLibraryManager"));
  ASSERT_NE(library, nullptr);
  TZSEBindings* bindings = nullptr;
  ASSERT_TRUE(TryGetBindings(SkinManager()->FindObject(u"liLibraryContentBackgroundTaskInfoHelper1"), bindings));
  ASSERT_EQ(bindings->GetCount(), 1);
  EXPECT_EQ(bindings->GetLink(0)->GetSource(), library);
  EXPECT_EQ(bindings->GetLink(0)->GetSourcePin(), u"BackgroundTaskCount");
  // The preview's table shows that library.
  TComponent* table = nullptr;
  ASSERT_TRUE(SkinManager()->FindControl(u"MLTable", table));
  EXPECT_EQ(dynamic_cast<TZSEMusicLibraryTable*>(table)->GetDataController(),
            TZEPHSEProviders::MusicLibrary()->GetActiveDataSource());
}

// A new container filling the loaded skin's main form, or null without a main form.
TZSELayoutContainer* AddClientContainer() {
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  if (!main) return nullptr;
  auto* client = ::Create<TZSELayoutContainer>();
  client->SetName(SkinManager()->GenerateUniqueName(u"Client"));
  client->SetAlignment(laClient);
  client->SetParent(main->GetLayout());
  return client;
}

// A skin drawn for 96 and 192 DPI, declaring the 200 % scale factor, is built into a package by
// the editor's builder; the package holds both images of its button.
TEST_F(SkinsTest, ABuiltPackageKeepsTheImagesOfEveryDeclaredScale) {
  StartEditor();
  TZSELayoutContainer* client = AddClientContainer();
  ASSERT_NE(client, nullptr);
  auto* button = ::Create<TZSEButton>(nullptr);
  button->SetName(u"Scaled");
  button->SetParent(client);
  TZCLSkinImageSet* images = button->GetSkin()->GetImageSet();
  images->ClearItems();
  for (Integer dpi : {96, 192}) {
    const Integer side = dpi / 8;
    std::vector<TZCLPixel32> pixels(size_t(side * side), TZCLPixel32{Byte(dpi), 0, 0, 255});
    images->Add(dpi)->LoadFromBits(pixels.data(), side, side);
  }
  button->GetSkin()->SetOverriden(true);
  button->GetPlaceInfo()->GetSize()->SetValue(TSize(12, 12));
  SkinManager()->GetManifest()->SetSupportedScaleFactors(TZSEScaleFactors{sf200});

  const String package = UTF8ToString(TempDir()) + u"/Scaled.zcs5";
  DeleteFile(package);
  Windows.MainForm->GetProject()->BuildToFile(package);
  ASSERT_TRUE(FileExists(package));
  // Opened as the player opens a package (the editor itself opens projects only).
  TZSESkin* built = ::Create<TZSESkin>();
  {
    TFileStream stream(package, fmOpenRead | fmShareDenyNone);
    stream.SetPosition(5);  // past the signature the format list checks
    TZSESkinFormatZCS5::StaticClass()->Load(&stream, built, nullptr);
  }
  // The button's texture is stored as an image set with both variants.
  std::vector<std::vector<Integer>> sets;
  for (Integer i = 0; i < built->GetFiles()->GetCount(); ++i) {
    TZSESkinFile* file = built->GetFiles()->GetItem(i);
    if (file->GetKind() != sfkImageSet) continue;
    auto* images = ::Create<TZCLSkinImageSet>();
    built->GetResources()->LoadImage(file->GetName(), images);
    std::vector<Integer> widths;
    for (Integer dpi : {96, 192})
      if (TZCLSkinImageSetItem* item = images->FindByDPI(dpi)) widths.push_back(item->GetWidth());
    sets.push_back(widths);
    Free(images);
  }
  Free(built);
  EXPECT_NE(std::find(sets.begin(), sets.end(), std::vector<Integer>{12, 24}), sets.end());
}

// The music-library table shows built-in images of its own: a skin's theme that defines items
// of their names keeps its pictures through the loads (the table's style is reset) and saves.
TEST_F(SkinsTest, ThemeImagesNamedLikeTheTablesBuiltInOnesKeepTheirPictures) {
  StartEditor();
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  TZSELayoutContainer* client = AddClientContainer();
  ASSERT_NE(client, nullptr);
  auto* table = ::Create<TZSEMusicLibraryTable>(nullptr);
  table->SetName(SkinManager()->GenerateUniqueName(u"Table"));
  table->SetParent(client);
  const String name = table->GetName();
  const Char* const ids[] = {u"ZDLTable.Textures.Marks", u"ZDLTable.Textures.FilterButton"};
  TZCLResourceCollectionItems* items = SkinManager()->GetTheme()->GetItems();
  for (const Char* id : ids) {
    auto* texture = static_cast<TZSETexture*>(items->FindResource(id, TZSETexture::StaticClass()));
    if (!texture) texture = static_cast<TZSETexture*>(items->Add(id, TZSETexture::StaticClass()));
    texture->GetImageSet()->ClearItems();
    TZCLSkinImageSetItem* image = texture->GetImageSet()->Add(96);
    image->SetSize(3, 2);
    for (Integer i = 0; i < 6; ++i) image->GetPixels()[i] = TZCLPixel32{Byte(i), 200, 7, 255};
  }
  const String file = UTF8ToString(TempDir()) + u"/Marks.zcs5proj";
  ASSERT_TRUE(project->SaveToFile(file));
  for (Integer round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    project->OpenFile(file);
    TComponent* control = nullptr;
    ASSERT_TRUE(SkinManager()->FindControl(name, control));
    items = SkinManager()->GetTheme()->GetItems();
    for (const Char* id : ids) {
      SCOPED_TRACE(StringToUTF8(id));
      auto* texture = static_cast<TZSETexture*>(items->FindResource(id, TZSETexture::StaticClass()));
      ASSERT_NE(texture, nullptr);
      ASSERT_EQ(texture->GetImageSet()->GetCount(), 1);
      TZCLSkinImage* image = texture->GetImageSet()->GetItem(0);
      image->CheckUnpacked();
      ASSERT_EQ(image->GetWidth(), 3);
      ASSERT_EQ(image->GetHeight(), 2);
      EXPECT_EQ(image->GetPixels()[5].R, 7);
      EXPECT_EQ(image->GetPixels()[5].B, 5);
    }
    ASSERT_TRUE(project->Save());
  }
}

// A player's control that one skin hid shows again in the designer when the next skin opens
// without a word about it.
TEST_F(SkinsTest, APlayersControlHiddenByOneSkinShowsInTheNextOneOnTheDesktop) {
  StartEditor();
  TComponent* found = nullptr;
  ASSERT_TRUE(SkinManager()->FindControl(u"MLTable", found));
  auto* table = dynamic_cast<TZSEControl*>(found);
  ASSERT_NE(table, nullptr);
  const String file = UTF8ToString(TempDir()) + u"/Plain.zcs5proj";
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  ASSERT_TRUE(project->SaveToFile(file));
  table->SetVisible(false);
  project->OpenFile(file);
  RunUntilIdle();
  ASSERT_TRUE(SkinManager()->FindControl(u"MLTable", found));
  EXPECT_TRUE(dynamic_cast<TZSEControl*>(found)->GetVisible());
}

// The project FileName (of the current generation) written again as a generation-4 project of a
// 4.50 skin: the details block behind its length, then the files named with their kind's extension.
void WriteGeneration4(const String& FileName, const String& Generation4) {
  TZSESkin* skin = ::Create<TZSESkin>();
  {
    TZEPHSEProjectFileStream stream(FileName);
    TZSESkinManager::LoadFromStream(&stream, skin);
  }
  TZSESkinDetails* details = skin->GetDetails();
  const TBytesVec record = DetailsRecord(details->GetName(), details->GetAuthor(), details->GetDescription());
  TBytesVec body;
  PutInt(body, Cardinal(record.size()));
  body.insert(body.end(), record.begin(), record.end());
  PutInt(body, Cardinal(skin->GetFiles()->GetCount()));
  for (Integer i = 0; i < skin->GetFiles()->GetCount(); ++i) {
    TZSESkinFile* file = skin->GetFiles()->GetItem(i);
    const TBytesVec data = FileBytes(file);
    PutText(body, file->GetName() + SkinFileKindToExt(file->GetKind()));
    PutInt(body, Cardinal(data.size()));
    body.insert(body.end(), data.begin(), data.end());
  }
  Free(skin);
  WriteFileBytes(Generation4, OldProject(4, body, 450));
}

// The main form's name on the desktop's first tab is the open skin's: a generation-4 project that
// names it leaves nothing of that name to a project opened after it, which names it not.
TEST_F(SkinsTest, AGeneration4ProjectsFormNameLeavesTheTabWithIt) {
  StartEditor();
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  const String folder = UTF8ToString(TempDir());
  main->SetDisplayName(String());
  ASSERT_TRUE(project->SaveToFile(folder + u"/Unnamed.zcs5proj"));
  main->SetDisplayName(u"Gen 4");
  ASSERT_TRUE(project->SaveToFile(folder + u"/Named.zcs5proj"));
  WriteGeneration4(folder + u"/Named.zcs5proj", folder + u"/Named.zcs4proj");
  auto firstTab = [&] {
    RunUntilIdle();
    TZCLTabsList* tabs = Windows.MainForm->DesktopTabs->GetTabs();
    return tabs->GetCount() > 0 ? tabs->GetTab(0)->GetCaption() : String(u"<no tab>");
  };

  project->OpenFile(folder + u"/Named.zcs4proj");
  ASSERT_EQ(project->GetFileName(), folder + u"/Named.zcs4proj") << StringToUTF8(Modals.empty() ? String() : Modals[0]);
  ASSERT_EQ(firstTab(), u"Gen 4");
  project->OpenFile(folder + u"/Unnamed.zcs5proj");
  ASSERT_EQ(project->GetFileName(), folder + u"/Unnamed.zcs5proj");
  EXPECT_NE(firstTab(), u"Gen 4");
  EXPECT_EQ(Modals, std::vector<String>{});
}

// The running program finds skins and keeps their settings in the folders its configuration names:
// the program's skins beside it, the user's skins (their settings, backups and converted packages)
// in the profile.
TEST_F(SkinsTest, SkinsAndTheirSettingsLiveInTheConfiguredFolders) {
  StartEditor();
  const String user = CoreConfigGetPath(ZEPH_PATH_SKINS), program = CoreConfigGetPath(ZEPH_PATH_PROGRAM_SKINS);
  EXPECT_EQ(SkinUserFolder(), user);
  EXPECT_EQ(SkinProgramFolder(), program);
  // A package in the editor's own format, shipped beside the program.
  const String name = u"Shipped" + SkinFormats()->GetItem(0)->GetExtension();
  ForceDirectories(program);
  WriteFileBytes(program + name, TBytesVec{1});
  TScopeGuard remove([&] { DeleteFile(program + name); });
  TZSESkinPackage package;
  ASSERT_TRUE(TZSESkinManager::FindPackageByName(u"Shipped", package));
  EXPECT_EQ(package.GetFileName(), program + name);
  EXPECT_EQ(package.GetSettingsFileName(), user + u"Shipped.ini");
  EXPECT_EQ(package.GetBackupFileName(), user + name + u".bak");
}

}  // namespace
