// The English language file that ships beside the program: the first start's question lists it
// with its icon and takes it, and it changes no text of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/OS.Files.h"
#include "os/OS.Timers.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.TypInfo.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

struct ShippedLanguageTest : THeadlessTest {
  TManualClock Clock;
  TFixedWallClock WallClock{EncodeDateTime(2026, 3, 14, 9, 26, 53, 0)};
  TdmSkinEditorData* Data = nullptr;
  TZEPHSEMainForm* Form = nullptr;
  String SavedFolder;
  std::vector<String> Offered;  // "name, image, selected" of each item the question showed

  void SetUp() override {
    THeadlessTest::SetUp();
    SetClock(&Clock);
    SetWallClock(&WallClock);
    UIAnimationsEnabled = false;
    ZEPHSEShowErrorDialog = [](const String&) {};
    SavedFolder = GetLangsFolder();
    Application->OnModalBegin = {this, &ShippedLanguageTest::ModalBegin};
    Data = ::Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
  }
  void TearDown() override {
    Close();
    Free(Data);
    SkinManager()->UnloadSkin();
    LangFile()->Clear();
    LangFile()->SetFileName(String());
    SetLangsFolder(SavedFolder);
    Application->OnModalBegin = {};
    ZEPHSEShowErrorDialog = nullptr;
    Headless::RunUntilIdle();
    UIAnimationsEnabled = true;
    SetWallClock(nullptr);
    SetClock(nullptr);
    THeadlessTest::TearDown();
  }

  // A first start with the language files of Folder.
  void FirstStart(const String& Folder) {
    SetLangsFolder(Folder);
    CoreConfigGetIniFile()->Clear();
    Form = ::Create<TZEPHSEMainForm>(static_cast<TComponent*>(nullptr));
    Form->SetBounds(0, 0, 1024, 700);
    Form->Show();
    Headless::RunUntilIdle();
  }
  void Close() {
    Free(Form);
    Form = nullptr;
    Headless::RunUntilIdle();
  }

  // Notes what the question offers and answers OK, as a user pressing Enter does.
  void ModalBegin(TObject*) {
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) {
      auto* dialog = dynamic_cast<TZCLLanguageDialog*>(Screen->GetForms(i));
      if (!dialog) continue;
      TZCLImageComboBox* list = dialog->GetLanguageList();
      for (Integer j = 0; j < list->GetCount(); ++j) {
        TZCLImageComboBoxItem* item = list->GetItems()->GetItem(j);
        Offered.push_back(item->GetText() + (item->GetImageIndex() >= 0 ? u", image" : u", none") +
                          (list->GetItemIndex() == j ? u", selected" : u""));
      }
      TZCLMainThread::QueueProc([dialog] { dialog->SetModalResult(mrOk); });
      return;
    }
  }
};

TEST_F(ShippedLanguageTest, TheFirstStartOffersEnglishWithItsIconAndTakesIt) {
  const String shipped = UTF8ToString(FixturePath("../Langs/"));
  TZCLLocalizationInfo info;
  ASSERT_TRUE(LangGetInfo(shipped + u"English.lng", info));
  EXPECT_EQ(info.Name, u"English");
  EXPECT_EQ(info.LangId, 1033);

  // Without language files the question offers nothing and the built-in texts stay.
  const String none = UTF8ToString(TempDir()) + u"/no languages/";
  ForceDirectories(none);
  FirstStart(none);
  EXPECT_EQ(Offered, std::vector<String>{});
  Close();

  FirstStart(shipped);
  EXPECT_EQ(Offered, std::vector<String>{u"English, image, selected"});
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  EXPECT_EQ(LangGet(u"File", u"Name", u""), u"English");
}

// The texts a user reads on the main window, by component and property: the captions and hints
// of its actions, menu items, toolbar buttons, panels and status labels, the text hints of its
// search boxes, its tab captions and its own caption.
std::map<std::string, String> WindowTexts(TZEPHSEMainForm* Form) {
  std::map<std::string, String> texts;
  texts["Caption"] = Form->GetCaption();
  const std::function<void(TComponent*, const std::string&)> walk = [&](TComponent* C, const std::string& Path) {
    for (Integer i = 0; i < C->GetComponentCount(); ++i) {
      TComponent* child = C->GetComponent(i);
      const std::string name =
          Path + "/" + (child->GetName().empty() ? StringToUTF8(child->ClassName()) + std::to_string(i)
                                                 : StringToUTF8(child->GetName()));
      for (const Char* property : {u"Caption", u"Hint", u"TextHint"})
        if (PPropInfo info = GetPropInfo(child, property); info && tkStrings.Contains(info->PropType->Kind))
          texts[name + "." + StringToUTF8(property)] = GetStrProp(child, info);
      walk(child, name);
    }
  };
  walk(Form, "");
  for (TZCLTabControl* tabs : {Form->tcTree, Form->tcObjectInspector})
    for (Integer i = 0; i < tabs->GetTabs()->GetCount(); ++i)
      texts[StringToUTF8(tabs->GetName()) + "[" + std::to_string(i) + "]"] = tabs->GetTabs()->GetTab(i)->GetCaption();
  return texts;
}

// Loading English changes nothing a user reads: English.lng holds the built-in texts.
TEST_F(ShippedLanguageTest, EnglishChangesNoTextOfTheMainWindow) {
  const String shipped = UTF8ToString(FixturePath("../Langs/"));
  const String none = UTF8ToString(TempDir()) + u"/no languages/";
  ForceDirectories(none);
  FirstStart(none);
  ASSERT_TRUE(LangFile()->IsEmpty());
  const std::map<std::string, String> builtIn = WindowTexts(Form);
  EXPECT_GT(builtIn.size(), 100u);

  // Loaded into the open window...
  LangFile()->LoadFromFile(shipped + u"English.lng");
  Headless::RunUntilIdle();
  ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
  const std::map<std::string, String> loaded = WindowTexts(Form);
  // Except the built-in texts that are identifiers or misspelt: English gives them their captions.
  const std::map<String, String> captions = {
      {u"CopyResources", u"Copy Resources"},       {u"CopySpecial", u"Copy Special..."},
      {u"Embeded Fonts", u"Embedded Fonts"},       {u"Add Guidline...", u"Add Guideline..."},
      {u"Show Guidlines", u"Show Guidelines"},     {u"acHelpCompatibilityMode", u"Compatibility Mode"},
      {u"acRename", u"Rename..."},                 {u"acAdjustToTexture", u"Adjust to Texture"},
      {u"acDelete", u"Delete"},                    {u"DebugMessage", u"Debug Messages"},
      {u"View Binding Map...", u"Binding Map"}};
  auto english = [&captions](const String& Text) {
    const auto caption = captions.find(Text);
    return caption == captions.end() ? Text : caption->second;
  };
  // The binding map's one caption names it on the menu, the toolbar and the map itself.
  auto same = [&english](const String& Shown, const String& Text) { return Shown == english(Text); };
  for (const auto& [key, text] : builtIn) EXPECT_TRUE(same(loaded.at(key), text)) << key;
  // The common dialogs' Apply caption follows a default link into the player's messages.
  EXPECT_EQ(TZCLDialogsStrs::ApplyCaption, u"Apply");
  Close();
  LangFile()->Clear();

  // ...and taken at a first start.
  FirstStart(shipped);
  ASSERT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  const std::map<std::string, String> started = WindowTexts(Form);
  for (const auto& [key, text] : builtIn)
    if (auto it = started.find(key); it != started.end()) EXPECT_TRUE(same(it->second, text)) << key;
}

// Texts read by a key the code chooses at run time, so the file's writer cannot see them: the
// statistics hints of the playlist and the music library, and the language page's name.
TEST_F(ShippedLanguageTest, KeysChosenAtRunTimeHaveTheirTexts) {
  LangFile()->LoadFromFile(UTF8ToString(FixturePath("../Langs/")) + u"English.lng");
  ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
  const std::pair<const Char*, const Char*> keys[] = {
      {u"ZEPH", u"N141"}, {u"ZEPH", u"N142"}, {u"ZEPH", u"N143"}, {u"OptionsFrameLang", u"Caption"}};
  for (const auto& [section, key] : keys)
    EXPECT_NE(LangGet(section, key, String()), u"") << StringToUTF8(section) << " " << StringToUTF8(key);
}

// The common dialogs' texts are read by a reader of their own: English carries each of their keys
// with the built-in text, so loading it changes no caption of a button, a message box or a menu.
TEST_F(ShippedLanguageTest, EnglishGivesTheCommonDialogsTheirBuiltInTexts) {
  auto texts = [] {
    std::vector<String> all = {TZCLDialogsStrs::ApplyCaption, TZCLDialogsStrs::BrowseFolderCaption,
                               TZCLDialogsStrs::NewFolderCaption, TZCLDialogsStrs::IncludeSubFoldersCaption,
                               TZCLDialogsStrs::QuickAccessCaption, zcSizeUnitBytes, zcSizeUnitKB, zcSizeUnitMB,
                               zcSizeUnitGB};
    all.insert(all.end(), std::begin(TZCLDialogsStrs::ButtonCaptions), std::end(TZCLDialogsStrs::ButtonCaptions));
    all.insert(all.end(), std::begin(TZCLDialogsStrs::MessageCaptions), std::end(TZCLDialogsStrs::MessageCaptions));
    all.insert(all.end(), std::begin(TZCLDialogsStrs::FolderMenuCaptions),
               std::end(TZCLDialogsStrs::FolderMenuCaptions));
    return all;
  };
  TZCLDialogsStrs::SetDefaults();
  const std::vector<String> builtIn = texts();
  TObjectHolder<TZCLIniFile> english(TZCLIniFile::CreateInMemory());
  english->LoadFromFile(UTF8ToString(FixturePath("../Langs/")) + u"English.lng");
  for (const Char* key : {u"L1", u"L2", u"B3", u"B4", u"QuickAccess", u"BS", u"MsgBoxCaptions", u"FolderMenu",
                          u"SizePrefixes"})
    EXPECT_TRUE(english->ExistsKey(u"CommonDialogs", key)) << StringToUTF8(key);
  TZCLDialogsStrs::Localize(english.Get());
  EXPECT_EQ(texts(), builtIn);
  TZCLDialogsStrs::Localize();
}

// Every message the program asks for by number has its English text in the file: prompts, tab
// captions and labels read no blank where a file leaves a message empty.
TEST_F(ShippedLanguageTest, EveryMessageHasAText) {
  TZCLLocalization* lang = LangFile();
  lang->LoadFromFile(UTF8ToString(FixturePath("../Langs/")) + u"English.lng");
  ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
  for (const Char* section : {u"MSG", u"ZEPH.MSG"}) {
    TZCLStringList keys;
    lang->ReadKeys(section, &keys);
    EXPECT_GT(keys.GetCount(), 10) << StringToUTF8(section);
    for (Integer i = 0; i < keys.GetCount(); ++i)
      EXPECT_NE(lang->ReadString(section, keys.GetStrings(i), String()), u"")
          << StringToUTF8(section) << " " << StringToUTF8(keys.GetStrings(i));
  }
}

// The language page of the running editor lists the shipped English as current, under a group
// heading with its text.
TEST_F(ShippedLanguageTest, TheLanguagePageListsEnglishAsCurrentUnderANamedGroup) {
  FirstStart(UTF8ToString(FixturePath("../Langs/")));
  ASSERT_TRUE(ShowOptionsDialog(15, -1, true));
  Headless::RunUntilIdle();
  auto* page = dynamic_cast<TZEPHOptionsFrameLang*>(OptionsFrames()->FindByID(15)->ProgramWindow());
  ASSERT_NE(page, nullptr);
  TZCLTreeListNode* group = page->GetLangBox()->GetRootNode()->GetChild(0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetValue(0), u"1. Main languages");
  ASSERT_EQ(group->GetChildrenCount(), 1);
  EXPECT_EQ(group->GetChild(0)->GetValue(0), u"English");
  EXPECT_FALSE(page->ItemOf(group->GetChild(0))->Outdated);
  // The page tree names the page from the language file, not by the form's placeholder caption.
  std::vector<String> names;
  std::function<void(TZCLTreeListNode*)> collect = [&](TZCLTreeListNode* Parent) {
    for (Integer i = 0; i < Parent->GetChildrenCount(); ++i) {
      names.push_back(Parent->GetChild(i)->GetValue(0));
      collect(Parent->GetChild(i));
    }
  };
  collect(OptionsDialog()->GetMenu()->GetRootNode());
  EXPECT_NE(std::find(names.begin(), names.end(), u"Language"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), u"Options"), names.end());
  Free(OptionsDialog());
  Headless::RunUntilIdle();
}

}  // namespace
