#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TestSupport.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"

namespace {

class OptionsLangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = TempDir() + "/langs";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& File, const std::string& Name, int LangId, int Version) {
      std::ofstream(dir + "/" + File) << "[File]\nName=" << Name << "\nAuthor=" << Name << " team\nLangId=" << LangId
                                      << "\nVersionId=" << Version << "\n";
    };
    write("English.lng", "English", 1033, 5400);
    write("Russian.lng", "Russian", 1049, 4000);
    write("German.lng", "Deutsch", 1031, 5399);
    write("Zed.lng", "Zed", 2000, 5400);
    write("Abc.lng", "abc", 2001, 5401);
    FOldLangs = GetLangsFolder();
    FOldFile = LangFile()->GetFileName();
    FOldCodePage = zcDefaultCodePage.load();
    SetLangsFolder(UTF8ToString(dir) + u"/");
    LangFile()->LoadFromFile(u"English.lng");
    CoreConfigSetPath(UTF8ToString(TempDir() + "/profile"));
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHOptionsFrameLang>(0);
    ASSERT_TRUE(ShowOptionsDialog(15, -1, true));
    Headless::RunUntilIdle();
    Page = dynamic_cast<TZEPHOptionsFrameLang*>(OptionsFrames()->FindByID(15)->ProgramWindow());
  }
  void TearDown() override {
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    SetLangsFolder(FOldLangs);
    LangFile()->LoadFromFile(FOldFile);
    zcDefaultCodePage = FOldCodePage;
  }
  void Apply() {
    OptionsDialog()->GetApplyButton()->Click();
    Headless::RunUntilIdle();
  }
  TZCLTreeListNode* Find(const String& Name) {
    for (Integer g = 0; g < Page->GetLangBox()->GetRootNode()->GetChildrenCount(); ++g) {
      TZCLTreeListNode* group = Page->GetLangBox()->GetRootNode()->GetChild(g);
      for (Integer i = 0; i < group->GetChildrenCount(); ++i)
        if (group->GetChild(i)->GetValue(0) == Name) return group->GetChild(i);
    }
    return nullptr;
  }
  Integer CodePageIndex(Integer CodePage) {
    TZCLComboBox* list = Page->GetCodePageList();
    for (Integer i = 0; i < list->GetCount(); ++i) {
      list->SetItemIndex(i);
      Page->ApplyLanguage();
      if (zcDefaultCodePage.load() == CodePage) return i;
    }
    return -1;
  }

  TZEPHOptionsFrameLang* Page = nullptr;

 private:
  String FOldLangs, FOldFile;
  Integer FOldCodePage = 0;
};

TEST_F(OptionsLangTest, CompleteLanguagesComeFirstAndOutdatedOnesLast) {
  ASSERT_NE(Page, nullptr);
  TZCLTreeListNode* root = Page->GetLangBox()->GetRootNode();
  ASSERT_EQ(root->GetChildrenCount(), 2);
  auto names = [](TZCLTreeListNode* Group) {
    String result;
    for (Integer i = 0; i < Group->GetChildrenCount(); ++i) result += Group->GetChild(i)->GetValue(0) + u";";
    return result;
  };
  // Russian's old version does not move it out of the first group; Deutsch (5399) is outdated.
  EXPECT_EQ(names(root->GetChild(0)), u"English;Russian;");
  EXPECT_EQ(names(root->GetChild(1)), u"abc;Zed;Deutsch;");
  EXPECT_TRUE(Page->ItemOf(Find(u"Deutsch"))->Outdated);
  EXPECT_FALSE(Page->ItemOf(Find(u"Zed"))->Outdated);
  EXPECT_EQ(root->GetChild(0)->GetValue(0).substr(0, 3), u"1. ");
  EXPECT_EQ(Page->FocusedLanguage(), Find(u"English"));
  EXPECT_EQ(Page->GetCodePageList()->GetItems()->GetStrings(0), u"Default");
}

TEST_F(OptionsLangTest, ApplyLoadsAnotherLanguageAndOtherwiseOnlyTheCodePage) {
  const Integer other = CodePageIndex(1251);
  ASSERT_GT(other, 0) << "code page 1251 is not installed";
  // The current language focused: only the code page changes.
  Page->GetCodePageList()->SetItemIndex(0);
  Page->ApplyLanguage();
  Page->GetCodePageList()->SetItemIndex(other);
  Page->ApplyLanguage();
  EXPECT_EQ(zcDefaultCodePage.load(), 1251);
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  // A group node focused: no language to load.
  Page->GetLangBox()->SetFocusedNode(Page->GetLangBox()->GetRootNode()->GetChild(1));
  Page->GetCodePageList()->SetItemIndex(0);
  Page->ApplyLanguage();
  EXPECT_EQ(zcDefaultCodePage.load(), 0);
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  // Another language: choosing it is a change, Apply loads it.
  Apply();
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  EXPECT_FALSE(OptionsDialog()->GetApplyButton()->GetEnabled());
  Page->GetLangBox()->SetFocusedNode(Find(u"Russian"));
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  Apply();
  EXPECT_EQ(LangFile()->GetShortFileName(), u"Russian.lng");
  EXPECT_EQ(LangFile()->GetLangId(), 1049);
}

}  // namespace
