/*
 * Drives the skin localizations editor in a headless window system and compares its table with
 * what reaches the skin manager or the configuration. A typical test fills the shared
 * localizations, opens the dialog with Execute, changes it through nodes, keys, clicks or its own
 * methods, and then reads the stored texts again. Column 0 of the table holds the text ID and the
 * languages start at column 1. The dialog is one shared instance, so it has to be gone before
 * another can be opened. Its questions are answered by scripted steps, which must be set up before
 * the action that asks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "os/OS.Files.h"
#include "support/ShownMenu.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.InplaceEdit.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.LocalizationsEditor.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

// Row IDs of the table, in their order.
std::vector<String> IDs(TZEPHSELocalizationsEditorDialog* D) {
  std::vector<String> ids;
  TZCLTreeListNode* root = D->GetTable()->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) ids.push_back(root->GetChild(i)->GetValue(0));
  return ids;
}

// Finds a top-level row by the ID in column 0, or gives nullptr when there is none. Several tests
// use the result without a check, so they may pass only IDs they have put in the table.
TZCLTreeListNode* Row(TZEPHSELocalizationsEditorDialog* D, const String& ID) {
  TZCLTreeListNode* root = D->GetTable()->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    if (root->GetChild(i)->GetValue(0) == ID) return root->GetChild(i);
  return nullptr;
}

// The localizations belong to the global skin manager and outlive a test, so they are cleared on
// both sides of each one.
class LocalizationsEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SkinManager()->GetLocalizations()->Clear();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    if (TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Instance()) {
      // A dialog with changes asks before it closes, and no driver is left here to answer.
      // Dropping the flag first lets Close go through even after a test that stopped halfway.
      d->SetModified(false);
      d->Close();
    }
    // Pending messages are run before the check, so that the close has finished when the instance
    // is expected to be null.
    Headless::RunUntilIdle();
    EXPECT_EQ(TZEPHSELocalizationsEditorDialog::Instance(), nullptr);
    SkinManager()->GetLocalizations()->Clear();
  }
  // Writes the texts under the section the editor works on and makes the language the default one.
  // A test that needs a second language adds it to the manager directly, which leaves the default
  // alone.
  static void SetSkinTexts(const String& Language, std::initializer_list<std::pair<const Char*, const Char*>> Texts) {
    TZCLIniFile* doc = SkinManager()->GetLocalizations()->Add(Language);
    for (auto [id, text] : Texts) doc->WriteString(u"SkinCustoms", id, text);
    SkinManager()->GetLocalizations()->SetDefaultName(Language);
  }
  // Reads the skin, not the dialog. The two marker texts keep a missing language, a missing key
  // and a stored empty text apart, which a plain ReadString with an empty default could not do.
  static String SkinText(const String& Language, const String& ID) {
    TZCLIniFile* doc = nullptr;
    if (!SkinManager()->GetLocalizations()->Find(Language, doc)) return u"<no language>";
    return doc->ExistsKey(u"SkinCustoms", ID) ? doc->ReadString(u"SkinCustoms", ID, u"") : u"<absent>";
  }
};

TEST_F(LocalizationsEditorTest, AnEmptySkinShowsEnglishAndNewLinesCountUpFromTheHighestID) {
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  ASSERT_EQ(d->GetTable()->GetColumns()->GetCount(), 2);
  EXPECT_EQ((*d->GetTable()->GetColumns())[1]->GetCaption(), u"English");
  EXPECT_TRUE(IDs(d).empty());
  // Insert adds a line and starts editing its text.
  d->GetTable()->SetFocus();
  // The key is sent without naming a target, so the table must have the focus by now.
  TDialogDriver::Key(VK_INSERT);
  Headless::RunUntilIdle();
  EXPECT_EQ(IDs(d), std::vector<String>{u"1"});
  EXPECT_TRUE(d->GetModified());
  // A second command brings the same window forward, not a new one.
  EXPECT_EQ(TZEPHSELocalizationsEditorDialog::Execute(), d);

  SetSkinTexts(u"English", {{u"3", u"Three"}, {u"7", u"Seven"}});
  d->Load(*SkinManager()->GetLocalizations());
  EXPECT_EQ(IDs(d), (std::vector<String>{u"3", u"7"}));
  d->AddLine();
  // The new ID is the highest one plus one, 7 + 1 = 8. It neither fills the gap at 4 nor follows
  // the row count, which would give 3.
  EXPECT_EQ(IDs(d).back(), u"8");
}

TEST_F(LocalizationsEditorTest, ApplyLeavesEmptyCellsOutAndCancelAfterApplyRestores) {
  SetSkinTexts(u"English", {{u"1", u"Play"}, {u"2", u"Stop"}});
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  Row(d, u"2")->SetValue(1, u"");
  Row(d, u"1")->SetValue(1, u"Start");
  // The texts were put straight into the nodes instead of being typed, so the test reports the
  // change itself.
  d->SetModified(true);
  TDialogDriver::Click(d->GetApplyButton());
  Headless::RunUntilIdle();
  EXPECT_EQ(SkinText(u"English", u"1"), u"Start");
  // Clearing a cell removes the key from the skin; it does not store an empty text.
  EXPECT_EQ(SkinText(u"English", u"2"), u"<absent>");
  EXPECT_FALSE(d->GetApplyButton()->GetEnabled());

  TDialogDriver::Click(static_cast<TControl*>(d->FindComponent(u"btnCancel")));
  Headless::RunUntilIdle();
  EXPECT_EQ(TZEPHSELocalizationsEditorDialog::Instance(), nullptr);
  // Cancel goes back to the texts from before the dialog opened, not to the applied ones: Start
  // becomes Play again, and ID 2 returns although Apply had dropped its key. No question comes, as
  // nothing is unapplied.
  EXPECT_EQ(SkinText(u"English", u"1"), u"Play");
  EXPECT_EQ(SkinText(u"English", u"2"), u"Stop");
}

// Cancel with unapplied edits asks like any other close but OK: Cancel in the question keeps the
// dialog and its edits, No closes without them.
TEST_F(LocalizationsEditorTest, CancelWithUnappliedEditsAsksFirst) {
  SetSkinTexts(u"English", {{u"1", u"Play"}});
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  Row(d, u"1")->SetValue(1, u"Start");
  d->SetModified(true);
  auto* cancel = static_cast<TControl*>(d->FindComponent(u"btnCancel"));
  {
    // The block limits this driver to the first question; the second click below gets a driver of
    // its own with another answer.
    TDialogDriver driver({[](TCustomForm* form) {
      ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
      TDialogDriver::Key(VK_RETURN);  // Cancel is the default
    }});
    TDialogDriver::Click(cancel);
    Headless::RunUntilIdle();
    // The step runs when the question appears, so an unfinished driver means that the dialog never
    // asked.
    EXPECT_TRUE(driver.Done()) << "no question";
  }
  ASSERT_EQ(TZEPHSELocalizationsEditorDialog::Instance(), d);
  EXPECT_EQ(Row(d, u"1")->GetValue(1), u"Start");
  {
    TDialogDriver driver({[](TCustomForm*) {
      TDialogDriver::Key(VK_LEFT);  // from Cancel to No
      TDialogDriver::Key(VK_RETURN);
    }});
    TDialogDriver::Click(cancel);
    Headless::RunUntilIdle();
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(TZEPHSELocalizationsEditorDialog::Instance(), nullptr);
  EXPECT_EQ(SkinText(u"English", u"1"), u"Play");
}

TEST_F(LocalizationsEditorTest, ClosingWithChangesAsksAndARemovedLanguageComesBackWithItsTexts) {
  SetSkinTexts(u"English", {{u"1", u"Play"}});
  SkinManager()->GetLocalizations()->Add(u"German")->WriteString(u"SkinCustoms", u"1", u"Spielen");
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  TZCLTreeListColumn* german = d->FindColumn(u"German");
  ASSERT_NE(german, nullptr);
  // Removing a language hides its column and keeps the cells. That is why the pointer stays usable
  // below and the texts can come back.
  d->RemoveLanguage(german);
  EXPECT_FALSE(german->GetVisible());
  EXPECT_FALSE(d->AddLanguage(u"English"));  // visible: refused
  // The language name is taken from the file part of the path, here German without its folder and
  // extension. It matches the hidden column, which is shown again with its old text.
  EXPECT_TRUE(d->AddLanguage(u"/somewhere/German.lng"));
  EXPECT_TRUE(german->GetVisible());
  EXPECT_EQ(Row(d, u"1")->GetValue(german->GetIndex()), u"Spielen");
  // An ID typed over with a taken or bad one keeps the row's ID.
  String value = u"x";
  // The handler is called directly and corrects the value in place: x goes in, and the row's own
  // ID 1 comes out.
  d->GetTable()->GetSubClass()->OnEditing(d->GetTable(), 0, 0, value);
  EXPECT_EQ(value, u"1");

  // Escape closes like the window's button: the question comes; Yes applies.
  d->GetLanguages()->SetItemIndex(d->GetLanguages()->IndexOf(u"German"));
  TDialogDriver driver({[](TCustomForm* form) {
    ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
    TDialogDriver::Key(VK_LEFT);  // from Cancel to No to Yes
    TDialogDriver::Key(VK_LEFT);
    TDialogDriver::Key(VK_RETURN);
  }});
  d->Close();
  Headless::RunUntilIdle();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(TZEPHSELocalizationsEditorDialog::Instance(), nullptr);
  // Applying also stores the language chosen in the box as the default, replacing the English set
  // at the start.
  EXPECT_EQ(SkinManager()->GetLocalizations()->GetDefaultName(), u"German");
}

TEST_F(LocalizationsEditorTest, ExportAndImportOfALanguageFileRoundTrip) {
  // The text of ID 5 contains an equals sign, the character that separates key and value in an INI
  // line, so the round trip also shows that such a text is not cut.
  SetSkinTexts(u"English", {{u"1", u"Play"}, {u"5", u"Next = on"}, {u"9", u"Stop"}});
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zephse-lng-test";
  std::filesystem::create_directories(folder);
  const String file = UTF8ToString((folder / "French.lng").string());
  {
    // An existing file keeps its other sections.
    TZCLIniFile* existing = Create<TZCLIniFile>(file, true);
    existing->WriteString(u"File", u"Name", u"Francais");
    // This stale text must disappear: export replaces the section with the texts, while the File
    // section above survives.
    existing->WriteString(u"SkinCustoms", u"77", u"old");
    // There is no separate save call, so the contents have to be on disk once the object is freed,
    // before the export opens the same path.
    Free(existing);
  }
  d->ExportColumn(d->FindColumn(u"English"), file);
  d->ImportFile(file);
  // The imported column is named after the file, French, and not after the name stored inside it.
  TZCLTreeListColumn* french = d->FindColumn(u"French");
  ASSERT_NE(french, nullptr);
  for (const Char* id : {u"1", u"5", u"9"})
    EXPECT_EQ(Row(d, id)->GetValue(french->GetIndex()), Row(d, id)->GetValue(1)) << StringToUTF8(id);
  EXPECT_EQ(Row(d, u"77"), nullptr);
  TZCLIniFile* written = Create<TZCLIniFile>(file);
  EXPECT_EQ(written->ReadString(u"File", u"Name", u""), u"Francais");
  EXPECT_EQ(ReadLanguageTexts(written).size(), 3u);
  Free(written);
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST_F(LocalizationsEditorTest, TheLanguagesMenuFollowsItsColumnAndRenamesThroughTheQuery) {
  SetSkinTexts(u"English", {{u"1", u"Play"}});
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  auto item = [&](const Char* Name) { return static_cast<TMenuItem*>(d->FindComponent(Name)); };
  TZCLTreeListColumn* english = d->FindColumn(u"English");
  // The ID column gives a menu without a column; the only language cannot be removed.
  d->PrepareLanguagesMenu((*d->GetTable()->GetColumns())[0]);
  EXPECT_EQ(d->GetMenuColumn(), nullptr);
  EXPECT_FALSE(item(u"miLanguageRename")->GetEnabled());
  d->PrepareLanguagesMenu(english);
  EXPECT_EQ(d->GetMenuColumn(), english);
  EXPECT_TRUE(item(u"miExport")->GetEnabled());
  EXPECT_TRUE(item(u"miLanguageRename")->GetEnabled());
  // Removal stays disabled while English is the one language left.
  EXPECT_FALSE(item(u"miLanguageRemove")->GetEnabled());

  // Rename: the same name in another case is a new name (case-sensitive), an empty one is refused.
  bool refusedEmpty = false;
  // Three steps serve one query dialog in turn. The blank text is entered in the first and the OK
  // button is read in the second, after the edit has had its effect; the third confirms the new
  // name.
  TDialogDriver driver({
      [&](TCustomForm* form) {
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        ASSERT_NE(query, nullptr);
        query->GetEditor(0)->SetText(u"  ");
      },
      [&](TCustomForm* form) {
        auto* query = dynamic_cast<TZCLInputQueryDialog*>(form);
        refusedEmpty = !query->GetButtonOK()->GetEnabled();
        query->GetEditor(0)->SetText(u"ENGLISH");
      },
      [](TCustomForm* form) { TDialogDriver::Click(dynamic_cast<TZCLInputQueryDialog*>(form)->GetButtonOK()); },
  });
  item(u"miLanguageRename")->Click();
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(refusedEmpty);
  EXPECT_EQ(english->GetCaption(), u"ENGLISH");
  EXPECT_EQ(d->GetLanguages()->GetText(), u"ENGLISH");
  // The header and the language box already show the new name, but the skin's language and default
  // name are checked after Apply has written them.
  d->Apply();
  TZCLIniFile* doc = nullptr;
  EXPECT_TRUE(SkinManager()->GetLocalizations()->Find(u"ENGLISH", doc));
  EXPECT_EQ(SkinManager()->GetLocalizations()->GetDefaultName(), u"ENGLISH");
}

// A right-click on the table's header opens the languages menu: for the language of the header
// under the mouse, with no language on the ID header and on the empty rest of the header; on a
// row the lines menu opens.
TEST_F(LocalizationsEditorTest, ARightClickOnTheHeaderOpensTheLanguagesMenu) {
  SetSkinTexts(u"English", {{u"1", u"Play"}});
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  TZCLTreeList* table = d->GetTable();
  TZCLTreeListColumnBarViewInfo* bar = table->GetSubClass()->GetContent()->GetColumnBar();
  TZCLTreeListColumn* english = d->FindColumn(u"English");
  const TRect id = bar->FindColumnViewInfo((*table->GetColumns())[0])->GetBounds();
  const TRect language = bar->FindColumnViewInfo(english)->GetBounds();
  const Integer middle = (language.Top + language.Bottom) / 2;
  // The third case clicks 20 pixels right of the last column, which must still lie inside the
  // table to hit the empty header.
  ASSERT_LT(language.Right + 20, table->GetClientWidth()) << "no empty header right of the columns";
  const struct {
    TPoint At;
    const Char* FirstItem;
    TZCLTreeListColumn* Column;
  } cases[] = {
      {TPoint((language.Left + language.Right) / 2, middle), u"miLanguageAdd", english},
      {TPoint((id.Left + id.Right) / 2, middle), u"miLanguageAdd", nullptr},
      {TPoint(language.Right + 20, middle), u"miLanguageAdd", nullptr},
      {TPoint((language.Left + language.Right) / 2, language.Bottom + 8), u"miEdit", nullptr},
  };
  TShownMenu shown(d);
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    // Emptied before each click, so a menu recorded for an earlier case cannot satisfy this one.
    shown.Items.clear();
    Headless::Click(table->ClientToScreen(c.At), TMouseButton::Right);
    Headless::RunUntilIdle();
    ASSERT_FALSE(shown.Items.empty()) << "no menu";
    EXPECT_EQ(shown.Items[0]->GetName(), c.FirstItem);
    // A case with nullptr checks just which menu opened, not the column.
    if (c.Column) EXPECT_EQ(d->GetMenuColumn(), c.Column);
  }
}

// Texts are typed straight in: one click on a cell opens its editor.
TEST_F(LocalizationsEditorTest, ASingleClickOnACellStartsEditingIt) {
  SetSkinTexts(u"English", {{u"1", u"Play"}, {u"2", u"Stop"}});
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  TZCLTreeList* table = d->GetTable();
  TZCLTreeListColumn* english = d->FindColumn(u"English");
  TZCLTreeListNode* row = Row(d, u"2");
  ASSERT_TRUE(english && row);
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(table->GetSubClass()->GetContent()->GetCells()->Find(row, cell));
  const TRect rowBounds = cell->AbsoluteBounds();
  const TRect header =
      table->GetSubClass()->GetContent()->GetColumnBar()->FindColumnViewInfo(english)->GetBounds();
  // The cell's centre is put together from two sources: the column header gives the horizontal
  // middle and the row gives the vertical one.
  Headless::Click(table->ClientToScreen(TPoint((header.Left + header.Right) / 2, (rowBounds.Top + rowBounds.Bottom) / 2)));
  Headless::RunUntilIdle();
  EXPECT_TRUE(table->GetEditingController()->IsEditing(row, english));
}

TEST_F(LocalizationsEditorTest, PlacementAndColumnLayoutLiveInTheEditorsConfiguration) {
  TZCLIniFile* ini = CoreConfigGetIniFile();
  const String section = u"ZEPHSELocalizationsEditor";
  // The configuration is shared and may hold a placement saved by an earlier dialog, so the
  // section starts out empty.
  ini->DeleteSection(section);
  ini->WriteRect(section, u"WindowRect", TRect(40, 30, 840, 630));
  TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  EXPECT_EQ(d->GetBoundsRect().TopLeft(), TPoint(40, 30));
  (*d->GetTable()->GetColumns())[1]->SetWidth(123);
  d->SetBounds(60, 50, d->GetWidth(), d->GetHeight());
  Headless::RunUntilIdle();
  // Placement and column widths are written on closing, and a move alone raises no question.
  d->Close();
  Headless::RunUntilIdle();
  ASSERT_EQ(TZEPHSELocalizationsEditorDialog::Instance(), nullptr);
  EXPECT_EQ(ini->ReadRect(section, u"WindowRect").TopLeft(), TPoint(60, 50));
  EXPECT_TRUE(ini->ExistsKey(section, u"Table.ColumnsData"));
  // The next dialog takes both back.
  d = TZEPHSELocalizationsEditorDialog::Execute();
  Headless::RunUntilIdle();
  EXPECT_EQ(d->GetBoundsRect().TopLeft(), TPoint(60, 50));
  EXPECT_EQ((*d->GetTable()->GetColumns())[1]->GetWidth(), 123);
}

// The program ships no language file: one that names none of a dialog's actions (the program's
// own links make the file non-empty) leaves the made captions on the action buttons, at every
// opening.
// W1 is a validation label whose text, the language's or the built-in one, is a format filled with
// the reference syntax.
TEST_F(LocalizationsEditorTest, TheReferenceNoteFillsTheLanguagesFormat) {
  // Remembered so that the end can restore the shared language file: an empty one is cleared
  // again, another gets its old W1 back.
  const bool empty = LangFile()->IsEmpty();
  const String old = LangFile()->ReadString(u"ZEPHSELocalizationsEditor", u"W1", String());
  for (const auto& [text, shown] : {std::pair<String, String>{u"", u"Refer to a text from a skin text as @Lng:ID;"},
                                    std::pair<String, String>{u"Write %s in a skin text", u"Write @Lng:ID; in a skin text"}}) {
    // Written before the dialog opens, because the label takes its text while being made. The
    // empty text selects the built-in format; in the other, %s becomes @Lng:ID;.
    LangFile()->WriteString(u"ZEPHSELocalizationsEditor", u"W1", text);
    TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
    auto* note = dynamic_cast<TZCLValidationLabel*>(d->FindComponent(u"W1"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetCaption(), shown);
    d->SetModified(false);
    d->Close();
    // The closed dialog must be gone before the next round, or Execute would bring the same window
    // forward with the old note.
    Headless::RunUntilIdle();
  }
  if (empty)
    LangFile()->Clear();
  else
    LangFile()->WriteString(u"ZEPHSELocalizationsEditor", u"W1", old);
}

TEST_F(LocalizationsEditorTest, ActionButtonsKeepTheirCaptionsUnderALanguageThatDoesNotNameThem) {
  const bool empty = LangFile()->IsEmpty();
  // One unrelated entry makes the file non-empty without naming the editor's buttons, the case
  // under test.
  if (empty) LangFile()->WriteString(u"CommonDialogs", u"B4", u"Apply");
  // The second opening shows that the first one did not spoil the captions for later dialogs.
  for (int opening = 0; opening < 2; ++opening) {
    TZEPHSELocalizationsEditorDialog* d = TZEPHSELocalizationsEditorDialog::Execute();
    auto* addLanguage = static_cast<TZCLButton*>(d->FindComponent(u"btnAddLanguage"));
    auto* addLine = static_cast<TZCLButton*>(d->FindComponent(u"btnAddLine"));
    EXPECT_EQ(addLanguage->GetCaption(), u"Add language...") << opening;
    EXPECT_EQ(addLine->GetCaption(), u"Add line") << opening;
    EXPECT_EQ(addLine->GetHint(), u"Add line") << opening;
    d->SetModified(false);
    d->Close();
    Headless::RunUntilIdle();
  }
  // Cleared only if the entry was added here; a file that had texts before keeps them.
  if (empty) LangFile()->Clear();
}

}  // namespace
