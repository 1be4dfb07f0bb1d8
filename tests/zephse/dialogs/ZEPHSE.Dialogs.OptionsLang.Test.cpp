/*
 * Drives the language page of the options dialog on the headless backend, against small .lng files
 * written before each test. The fixture points the process-wide language folder, language file and
 * default code page at that data, opens the dialog with this page as its one registered frame, and
 * puts the three globals back afterwards. Tests focus nodes or pick code pages in the page's
 * controls, then apply through the page itself, the dialog's Apply button or the Enter key. The
 * outcome is read from LangFile(), zcDefaultCodePage, the tree's nodes, the layout or the rendered
 * pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Imaging.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"

namespace {

class OptionsLangTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = TempDir() + "/langs";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete on disk before anything loads it.
    auto write = [&](const std::string& File, const std::string& Name, int LangId, int Version) {
      std::ofstream(dir + "/" + File) << "[File]\nName=" << Name << "\nAuthor=" << Name << " team\nLangId=" << LangId
                                      << "\nVersionId=" << Version << "\n";
    };
    // The versions lie around 5400: Deutsch at 5399 is expected to be outdated, Zed at 5400 is
    // not. Russian is older than all of them, to show that the first group is not chosen by
    // version.
    write("English.lng", "English", 1033, 5400);
    write("Russian.lng", "Russian", 1049, 4000);
    write("German.lng", "Deutsch", 1031, 5399);
    write("Zed.lng", "Zed", 2000, 5400);
    write("Abc.lng", "abc", 2001, 5401);
    // The old values have to be read before the calls below overwrite them, since TearDown can
    // restore only what was saved here.
    FOldLangs = GetLangsFolder();
    FOldFile = LangFile()->GetFileName();
    FOldCodePage = zcDefaultCodePage.load();
    // The trailing slash is needed because tests build paths as GetLangsFolder() + u"Russian.lng".
    // The folder is set before the load, which names its file without a path.
    SetLangsFolder(UTF8ToString(dir) + u"/");
    LangFile()->LoadFromFile(u"English.lng");
    CoreConfigSetPath(UTF8ToString(TempDir() + "/profile"));
    // Dropping whatever frames are registered leaves the language page alone in the dialog, so the
    // menu has a single page to focus.
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHOptionsFrameLang>(0);
    // A failure here leaves SetUp early with Page still null. GoogleTest then skips the test body
    // but still runs TearDown, which is why that checks for a dialog before freeing it.
    ASSERT_TRUE(ShowOptionsDialog(15, -1, true));
    Headless::RunUntilIdle();
    Page = dynamic_cast<TZEPHOptionsFrameLang*>(OptionsFrames()->FindByID(15)->ProgramWindow());
  }
  void TearDown() override {
    // The dialog goes before the frame registry is cleared and before the globals change back, so
    // no open page sees the restored language.
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    SetLangsFolder(FOldLangs);
    LangFile()->LoadFromFile(FOldFile);
    zcDefaultCodePage = FOldCodePage;
  }
  // Goes through the dialog's own button, unlike Page->ApplyLanguage(), so the dialog's handling
  // of a new language and the button's enabled state are exercised as well. Draining the queue
  // lets posted work finish before a test looks at the result.
  void Apply() {
    OptionsDialog()->GetApplyButton()->Click();
    Headless::RunUntilIdle();
  }
  // Searches two levels, the groups under the root and the languages under each group, for an
  // exact match in column 0. A group's own caption is never matched. The result is null if there
  // is no such language, and it is valid only until the list is filled again.
  TZCLTreeListNode* Find(const String& Name) {
    for (Integer g = 0; g < Page->GetLangBox()->GetRootNode()->GetChildrenCount(); ++g) {
      TZCLTreeListNode* group = Page->GetLangBox()->GetRootNode()->GetChild(g);
      for (Integer i = 0; i < group->GetChildrenCount(); ++i)
        if (group->GetChild(i)->GetValue(0) == Name) return group->GetChild(i);
    }
    return nullptr;
  }
  // Finds an entry by trial: selects and applies one after another until the global takes the
  // wanted value, and gives -1 if none does. This has side effects: the list stays on the last
  // entry tried and its code page stays in force, so CodePageIndex(1251) leaves zcDefaultCodePage
  // at 1251.
  Integer CodePageIndex(Integer CodePage) {
    TZCLComboBox* list = Page->GetCodePageList();
    for (Integer i = 0; i < list->GetCount(); ++i) {
      list->SetItemIndex(i);
      Page->ApplyLanguage();
      if (zcDefaultCodePage.load() == CodePage) return i;
    }
    return -1;
  }

  // Null when the dialog did not open or the frame has another class. The fixture never frees it.
  TZEPHOptionsFrameLang* Page = nullptr;

 private:
  String FOldLangs, FOldFile;
  Integer FOldCodePage = 0;
};

TEST_F(OptionsLangTest, CompleteLanguagesComeFirstAndOutdatedOnesLast) {
  ASSERT_NE(Page, nullptr);
  TZCLTreeListNode* root = Page->GetLangBox()->GetRootNode();
  ASSERT_EQ(root->GetChildrenCount(), 2);
  // Joins the captions of a group into one string, so that a single comparison checks both the
  // members and their order.
  auto names = [](TZCLTreeListNode* Group) {
    String result;
    for (Integer i = 0; i < Group->GetChildrenCount(); ++i) result += Group->GetChild(i)->GetValue(0) + u";";
    return result;
  };
  // Russian's old version does not move it out of the first group; Deutsch (5399) is outdated.
  EXPECT_EQ(names(root->GetChild(0)), u"English;Russian;");
  // By character codes "Zed" would come before "abc", so the order ignores case. Deutsch would
  // come before Zed by name, but being outdated puts it last.
  EXPECT_EQ(names(root->GetChild(1)), u"abc;Zed;Deutsch;");
  EXPECT_TRUE(Page->ItemOf(Find(u"Deutsch"))->Outdated);
  EXPECT_FALSE(Page->ItemOf(Find(u"Zed"))->Outdated);
  // Only the number is compared; the text after it comes from the language.
  EXPECT_EQ(root->GetChild(0)->GetValue(0).substr(0, 3), u"1. ");
  EXPECT_EQ(Page->FocusedLanguage(), Find(u"English"));
  EXPECT_EQ(Page->GetCodePageList()->GetItems()->GetStrings(0), u"Default");
  // The names run in logical order: the numbers in them compare as numbers.
  const Integer thai = CodePageIndex(874), centralEuropean = CodePageIndex(1250);
  // The search gives -1 for a code page that is not listed, and a -1 for 874 would satisfy the
  // comparison below without proving anything.
  ASSERT_GE(thai, 0);
  ASSERT_GE(centralEuropean, 0);
  EXPECT_LT(thai, centralEuropean);
}

// Names begin with the code page number: "874 (...)" comes before "1250 (...)".
TEST_F(OptionsLangTest, CodePagesFollowDefaultInLogicalOrder) {
  ASSERT_NE(Page, nullptr);
  auto* items = Page->GetCodePageList()->GetItems();
  // The loop needs two entries after Default to compare anything: with three entries it checks the
  // pair 1 and 2 once, with two it would pass without a check.
  ASSERT_GT(items->GetCount(), 2);
  // Starts at 2 so that the first pair is 1 and 2; Default at 0 stands outside the sorted part.
  for (Integer i = 2; i < items->GetCount(); ++i)
    EXPECT_LE(zcLogicalCompare(items->GetStrings(i - 1), items->GetStrings(i), true), 0) << i;
}

TEST_F(OptionsLangTest, TheCodePageLabelSitsAboveItsListBelowTheLanguages) {
  ASSERT_NE(Page, nullptr);
  auto* label = dynamic_cast<TControl*>(Page->FindComponent(u"L1"));
  ASSERT_NE(label, nullptr);
  TControl* list = Page->GetCodePageList();
  // The list ends exactly at the bottom of the page, while the label above it only has to keep
  // clear of both neighbours. Comparing the Top values works only as long as the label and both
  // lists share a parent.
  EXPECT_EQ(list->GetTop() + list->GetHeight(), Page->GetClientHeight());
  EXPECT_LE(label->GetTop() + label->GetHeight(), list->GetTop());
  EXPECT_GE(label->GetTop(), Page->GetLangBox()->GetTop() + Page->GetLangBox()->GetHeight());
}

TEST_F(OptionsLangTest, ApplyLoadsAnotherLanguageAndOtherwiseOnlyTheCodePage) {
  const Integer other = CodePageIndex(1251);
  // Index 0 is Default and -1 means not found, so only a positive index is an entry for the code
  // page itself.
  ASSERT_GT(other, 0) << "code page 1251 is not installed";
  // The current language focused: only the code page changes.
  Page->GetCodePageList()->SetItemIndex(0);
  // The search left 1251 in force. Going back to Default first means that the 1251 expected below
  // must come from the second ApplyLanguage.
  Page->ApplyLanguage();
  Page->GetCodePageList()->SetItemIndex(other);
  Page->ApplyLanguage();
  EXPECT_EQ(zcDefaultCodePage.load(), 1251);
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  // A group node focused: no language to load.
  Page->GetLangBox()->SetFocusedNode(Page->GetLangBox()->GetRootNode()->GetChild(1));
  Page->GetCodePageList()->SetItemIndex(0);
  Page->ApplyLanguage();
  // Default is stored as 0, not as the number of some code page.
  EXPECT_EQ(zcDefaultCodePage.load(), 0);
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  // Another language: choosing it is a change, Apply loads it.
  Apply();
  // The group node still has the focus, so this Apply loads nothing and leaves the button
  // disabled. That makes the focus change below the one thing that can enable it again.
  EXPECT_EQ(LangFile()->GetShortFileName(), u"English.lng");
  EXPECT_FALSE(OptionsDialog()->GetApplyButton()->GetEnabled());
  Page->GetLangBox()->SetFocusedNode(Find(u"Russian"));
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  Apply();
  EXPECT_EQ(LangFile()->GetShortFileName(), u"Russian.lng");
  EXPECT_EQ(LangFile()->GetLangId(), 1049);
}

// The language reaches the dialog before its pages: the page names and the page caption still
// take the new language's texts.
TEST_F(OptionsLangTest, PageNamesAndThePageCaptionFollowALanguageAppliedInTheDialog) {
  // Append mode keeps the [File] section written in SetUp. English is the loaded language at this
  // point, so the added section is read when Russian is applied.
  std::ofstream(TempDir() + "/langs/Russian.lng", std::ios::app) << "[OptionsFrameLang]\nCaption=Yazyk\n";
  Page->GetLangBox()->SetFocusedNode(Find(u"Russian"));
  Apply();
  ASSERT_EQ(LangFile()->GetShortFileName(), u"Russian.lng");
  ASSERT_EQ(Page->GetCaption(), u"Yazyk");
  TZCLTreeListNode* node = OptionsDialog()->GetMenu()->GetFocusedNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetValue(0), u"Yazyk");
  EXPECT_EQ(OptionsDialog()->GetBackground()->GetCaption(), u"Yazyk");
}

TEST_F(OptionsLangTest, EnterInTheListAppliesTheFocusedLanguage) {
  Page->GetLangBox()->SetFocusedNode(Find(u"Zed"));
  Word key = VK_RETURN;
  Page->GetLangBox()->GetSubClass()->KeyDown(key, TShiftState());
  // Neither the Apply button nor the message queue is involved: the language has to be loaded by
  // the time KeyDown returns.
  EXPECT_EQ(LangFile()->GetShortFileName(), u"Zed.lng");
}

// ":" is a character of Linux file names: a language in "Zed:AT.lng" is listed and loads.
TEST_F(OptionsLangTest, ALanguageFileWithAColonInItsNameIsListedAndLoads) {
  const std::string file = TempDir() + "/langs/Zed:AT.lng";
  std::ofstream(file) << "[File]\nName=Colon\nAuthor=c\nLangId=3079\nVersionId=5400\n";
  // A shared_ptr calls its deleter even for a null pointer, which a unique_ptr would not. The file
  // is therefore removed on every way out, including the early return of a failed ASSERT.
  const std::shared_ptr<void> removed(nullptr, [&](void*) { std::filesystem::remove(file); });
  // The list was filled in SetUp, before this file existed. Nodes found earlier are gone after
  // this, so they have to be looked up again.
  Page->GetLangBox()->GetRootNode()->DeleteChildren();
  Page->LoadSettings();
  TZCLTreeListNode* node = Find(u"Colon");
  ASSERT_NE(node, nullptr);
  Page->GetLangBox()->SetFocusedNode(node);
  Apply();
  EXPECT_EQ(LangFile()->GetShortFileName(), u"Zed:AT.lng");
  EXPECT_EQ(LangFile()->GetLangId(), 3079);
}

TEST_F(OptionsLangTest, GroupCaptionsFollowTheLanguage) {
  TZCLIniFile* ini = Create<TZCLIniFile>(GetLangsFolder() + u"Russian.lng", false);
  ini->WriteString(u"OptionsFrameLang", u"L2", u"Main");
  ini->WriteString(u"OptionsFrameLang", u"L3", u"More");
  // The texts must be on disk before Apply, because the language is read from the file and not
  // from this object.
  ASSERT_TRUE(ini->UpdateFile());
  Free(ini);
  Page->GetLangBox()->SetFocusedNode(Find(u"Russian"));
  Apply();
  TZCLTreeListNode* root = Page->GetLangBox()->GetRootNode();
  // The number is put in front of the text from the file: L2 gives "Main", the caption becomes "1.
  // Main".
  EXPECT_EQ(root->GetChild(0)->GetValue(0), u"1. Main");
  EXPECT_EQ(root->GetChild(1)->GetValue(0), u"2. More");
}

TEST_F(OptionsLangTest, OutdatedLanguagesAreGreyAndIconsAreShown) {
  // Zed's file gets an icon of one colour; the list is filled again from the files.
  {
    TZCLImage image;
    // The bytes are blue, green, red and alpha. Blue 0x20, green 0x40 and red 0xE0 make the TColor
    // 0x2040E0 that is expected on screen below.
    std::vector<TZCLPixel32> pixels(16 * 16, TZCLPixel32{0x20, 0x40, 0xE0, 0xFF});
    image.LoadFromBits(pixels.data(), 16, 16, afIgnored);
    std::unique_ptr<TBitmap> bitmap(image.ToBitmap(afIgnored));
    TIcon icon;
    icon.AddImage(bitmap.get());
    TMemoryStream stream;
    icon.SaveToStream(stream);
    // Saving leaves the position behind the icon's data, so it is set back to the start before the
    // stream is written to the file.
    stream.SetPosition(0);
    TZCLIniFile* ini = Create<TZCLIniFile>(GetLangsFolder() + u"Zed.lng", false);
    ini->WriteStream(u"File", u"Icon", &stream);
    ASSERT_TRUE(ini->UpdateFile());
    Free(ini);
  }
  Page->GetLangBox()->GetRootNode()->DeleteChildren();
  Page->LoadSettings();
  Page->GetLangBox()->Invalidate();
  // Lets the invalidated list paint; the pixels read below come from that picture.
  Headless::RunUntilIdle();
  TZEPHLangBoxItem* zed = Page->ItemOf(Find(u"Zed"));
  ASSERT_NE(zed, nullptr);
  EXPECT_EQ(zed->GetImage()->GetWidth(), 16);
  EXPECT_TRUE(Page->ItemOf(Find(u"English"))->GetImage()->Empty());
  TZEPHCardViewSubClassContentViewInfo* content = Page->GetLangBox()->GetCardView()->GetCardContent();
  const auto row = [&](TZCLTreeListNode* Node) { return content->GetCell(content->IndexOf(Node))->AbsoluteBounds(); };
  const auto pixel = [&](Integer X, Integer Y) {
    // The window pixel has red in bits 16 to 23 and a TColor has it in the lowest byte, so red and
    // blue change places: 0xE04020 becomes 0x2040E0.
    const uint32_t p = Headless::WindowPixel(Page->GetLangBox()->GetHandle(), TPoint(X, Y));
    return TColor(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
  };
  // The icon sits at the left of its row, centred.
  const TRect zedRow = row(zed);
  EXPECT_EQ(pixel(zedRow.Left + 13, (zedRow.Top + zedRow.Bottom) / 2), TColor(0x2040E0));
  // How near the texts of a row come to a colour (largest channel difference of the nearest pixel).
  const auto nearest = [&](const TRect& Row, TColor Color) {
    // Resolves a system colour constant to real channels, without which the shifts below would
    // compare meaningless bits.
    const TColor c = ColorToRGB(Color);
    // 255 is the largest difference there can be, so a row without pixels to scan counts as far
    // from every colour.
    Integer best = 255;
    for (Integer y = Row.Top; y < Row.Bottom; ++y)
      for (Integer x = Row.Left + 26; x < Row.Right - 10; ++x) {
        // The distance is the worst of the three channels: a pixel 0x101820 is 32 away from black,
        // by its 0x20. The scan starts 26 pixels in, to the right of the point where the icon was
        // probed.
        const TColor p = pixel(x, y);
        Integer d = 0;
        for (Integer shift = 0; shift < 24; shift += 8)
          d = std::max<Integer>(d, std::abs(Integer((p >> shift) & 0xFF) - Integer((c >> shift) & 0xFF)));
        best = std::min(best, d);
      }
    return best;
  };
  const TColor normal = Page->GetLangBox()->GetSubClass()->GetNodeTextColor(zed);
  const TColor disabled = Page->GetLangBox()->GetStyle()->GetTextColor(false);
  const TRect deutsch = row(Find(u"Deutsch"));
  EXPECT_LE(nearest(zedRow, normal), 8);
  EXPECT_LE(nearest(deutsch, disabled), 8);
  // Smoothed glyphs need not contain the exact colour, hence the tolerance of 8 above. The wider
  // limit of 24 here shows that the outdated row is clearly not in the normal colour, and it needs
  // the two colours to be further apart than that.
  EXPECT_GT(nearest(deutsch, normal), 24);
}

}  // namespace
