/*
 * Drives the modal text editor with simulated keys and mouse input and checks its completion list,
 * previews, word selection and context menu. A test builds a TDialogDriver with a list of steps
 * and then calls Execute, which returns when a step has closed the dialog. Input sent at the end
 * of one step shows its effect in the next, so actions and their checks are often split over two
 * steps. Values seen inside a step are copied to locals and compared after Execute. The last
 * argument of Execute switches between formatted and plain text.
 */
#include <gtest/gtest.h>

#include "support/ShownMenu.h"
#include "vcl/VCL.CompletionPopup.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextFieldEditor.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.HelpCodeHighlighter.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Gives null when the form on top is not the text editor.
TZEPHSETextFieldEditorDialog* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSETextFieldEditorDialog*>(Form); }

class TextFieldEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A visible form whose handle the tests pass to Execute as the parent window.
    Owner = TCustomForm::CreateNew<TForm>(nullptr);
    Owner->SetBounds(50, 50, 300, 200);
    Owner->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(Owner);
    // The localizations belong to the global manager; left in place they would add entries to the
    // completion list of the next test.
    SkinManager()->GetLocalizations()->Clear();
  }
  TForm* Owner = nullptr;
};

TEST_F(TextFieldEditorTest, BoldWrapsTheSelectionOrPutsTheCaretBetweenTheTags) {
  String selected;
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSETextFieldEditorDialog* d = Dialog(form);
        EXPECT_NE(d->GetHighlighter(), nullptr);
        EXPECT_TRUE(d->GetFormattedPreview()->GetVisible());
        EXPECT_EQ(d->GetCaption(), u"Text Editor - Caption");
        // Column 2 lies between "ab" and "cd". With nothing selected, the bold entry has to leave
        // the caret between its tags.
        d->GetEditor()->SetCaretPos(TPoint(2, 0));
        TDialogDriver::KeyWith(VK_CONTROL, VK_SPACE);
      },
      [](TCustomForm* form) {
        TCompletionProposal* popup = Dialog(form)->GetCompletion();
        ASSERT_TRUE(popup->GetActive());
        // Seven formatting entries and nothing else: the skin has no texts.
        EXPECT_EQ(popup->GetItemList()->GetCount(), 7);
        EXPECT_EQ(popup->GetItemList()->GetStrings(6), u"Formatting: \\column{} Background Color");
        // Accepts the entry selected when the list opens, which is the bold one.
        TDialogDriver::Key(VK_RETURN);
      },
      [](TCustomForm*) { TDialogDriver::Type(u"x"); },
      [&](TCustomForm* form) {
        TSourceEdit* edit = Dialog(form)->GetEditor();
        // The x typed in the step before landed between the tags, which shows where the caret had
        // been put.
        EXPECT_EQ(edit->GetText(), u"ab[B]x[/B]cd");
        // Now a selected word: it ends up between the tags, all of it selected.
        edit->SetSelection(TPoint(10, 0), TPoint(12, 0));
        // Columns 10 to 12 hold "cd", because "ab[B]x[/B]" takes up columns 0 to 9.
        TDialogDriver::KeyWith(VK_CONTROL, VK_SPACE);
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [&](TCustomForm* form) {
        selected = Dialog(form)->GetEditor()->GetSelText();
        // Ctrl+Return accepts the dialog, as plain Return goes to the text. This makes Execute
        // return true and write the text back.
        TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN);
      },
  });
  String text = u"abcd";
  EXPECT_TRUE(TZEPHSETextFieldEditorDialog::Execute(Owner->GetHandle(), u"Caption", text, true));
  EXPECT_TRUE(driver.Done());
  // Both insertions in one result: the x between the first pair of tags and the selected word
  // inside the second.
  EXPECT_EQ(text, u"ab[B]x[/B][B]cd[/B]");
  EXPECT_EQ(selected, u"[B]cd[/B]");
}

TEST_F(TextFieldEditorTest, ReferencesPreviewAsTheirTextsAndEscapeChangesNothing) {
  TZSECustomLocalizations* locs = SkinManager()->GetLocalizations();
  TZCLIniFile* english = locs->Add(u"English");
  english->WriteString(u"SkinCustoms", u"5", u"Play");
  english->WriteString(u"SkinCustoms", u"7", u"Stop");
  locs->SetDefaultName(u"English");
  // The texts and the default language must be set before they are applied, and all of it before
  // the dialog builds its list.
  SkinManager()->ApplyLocalizations();
  std::vector<String> items, inserts;
  String preview;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TZEPHSETextFieldEditorDialog* d = Dialog(form);
        // Plain text has no highlighter and uses the plain preview, unlike the formatted case.
        EXPECT_EQ(d->GetHighlighter(), nullptr);
        EXPECT_TRUE(d->GetPlainPreview()->GetVisible());
        TCompletionProposal* popup = d->GetCompletion();
        // The two lists run in parallel: what is shown at index i is inserted as the text at index
        // i, so "Play" stands for "@Lng:5;".
        for (Integer i = 0; i < popup->GetItemList()->GetCount(); ++i) {
          items.push_back(popup->GetItemList()->GetStrings(i));
          inserts.push_back(popup->GetInsertList()->GetStrings(i));
        }
        d->GetEditor()->SetCaretPos(TPoint(0, 0));
        // The doubled backslash types a backslash and an n, two characters, which the preview
        // turns into a line break. With the x already there, the preview reads "Play", a break and
        // "x".
        TDialogDriver::Type(u"@Lng:5;\\n");
      },
      [&](TCustomForm* form) {
        preview = Dialog(form)->GetPlainPreview()->GetCaption();
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  String text = u"x";
  EXPECT_FALSE(TZEPHSETextFieldEditorDialog::Execute(Owner->GetHandle(), u"Hint", text, false));
  EXPECT_TRUE(driver.Done());
  // Escape discards the typed reference, so the caller's string keeps its old value.
  EXPECT_EQ(text, u"x");
  EXPECT_EQ(preview, u"Play\r\nx");
  // No formatting entries appear here, because the dialog was opened for plain text.
  EXPECT_EQ(items, (std::vector<String>{u"Localization: \\column{} Play", u"Localization: \\column{} Stop"}));
  EXPECT_EQ(inserts, (std::vector<String>{u"@Lng:5;", u"@Lng:7;"}));
}

TEST_F(TextFieldEditorTest, APlainTextWithoutLocalizationsOffersOneEmptyEntry) {
  // Starting values that can't be the right answer, so the checks fail if the step never ran.
  Integer count = -1;
  String first = u"?";
  TDialogDriver driver({[&](TCustomForm* form) {
    TCompletionProposal* popup = Dialog(form)->GetCompletion();
    count = popup->GetItemList()->GetCount();
    first = popup->GetItemList()->GetStrings(0);
    TDialogDriver::Key(VK_ESCAPE);
  }});
  String text;
  EXPECT_FALSE(TZEPHSETextFieldEditorDialog::Execute(Owner->GetHandle(), u"Hint", text, false));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(first, u"");
}

TEST_F(TextFieldEditorTest, ThePreviewIsResizedByItsSplitter) {
  Integer before = 0, after = 0, editorBefore = 0, editorAfter = 0;
  TPoint grip;
  auto find = [](TCustomForm* Form, const Char* Name) { return static_cast<TControl*>(Form->FindComponent(Name)); };
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TControl* preview = find(form, u"pnlPreview");
        TControl* splitter = find(form, u"spPreview");
        before = preview->GetHeight();
        editorBefore = find(form, u"SynEditFrame")->GetHeight();
        // The splitter lies right above the preview.
        EXPECT_EQ(splitter->GetTop() + splitter->GetHeight(), preview->GetTop());
        // The grip is kept in screen coordinates, so the later moves are measured from the same
        // point even after the splitter itself has moved.
        grip = splitter->ClientToScreen(TPoint(splitter->GetWidth() / 2, splitter->GetHeight() / 2));
        Headless::MouseMove(grip);
        Headless::MouseDown(grip);
      },
      [&](TCustomForm*) { Headless::MouseMove(TPoint(grip.X, grip.Y - 30)); },
      [&](TCustomForm*) { Headless::MouseUp(TPoint(grip.X, grip.Y - 30)); },
      [&](TCustomForm* form) {
        after = find(form, u"pnlPreview")->GetHeight();
        editorAfter = find(form, u"SynEditFrame")->GetHeight();
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  String text;
  EXPECT_FALSE(TZEPHSETextFieldEditorDialog::Execute(Owner->GetHandle(), u"Hint", text, false));
  // Dragging up by 30 pixels enlarges the preview from 150 to 180 and takes the same 30 from the
  // editor, so nothing is lost between them.
  EXPECT_EQ(before, 150);
  EXPECT_GT(editorBefore, 100);
  EXPECT_EQ(after, 180);
  EXPECT_EQ(editorAfter, editorBefore - 30);
}

// The formatted preview keeps 8 pixels at 100 % (16 at 200 %) between its text and the panel's
// edges.
TEST_F(TextFieldEditorTest, TheFormattedPreviewIsPaddedAtEveryDpi) {
  for (Integer ppi : {96, 192}) {
    // The holder frees the form at the end of each round, so the second density starts with a new
    // dialog.
    TObjectHolder<TZEPHSETextFieldEditorDialog> form(
        TZCLCustomForm::CreateDialog<TZEPHSETextFieldEditorDialog>(nullptr));
    if (ppi != form->GetCurrentPPI()) form->ScaleForPPI(ppi);
    // Load is called directly, without Execute, so no modal loop runs and no driver is needed.
    form->Load(u"[B]Play[/B]", true);
    TZCLFormattedLabel* label = form->GetFormattedPreview();
    // At 96 ppi this gives 8 * 96 / 96 = 8, at 192 ppi 8 * 192 / 96 = 16.
    const Integer pad = 8 * ppi / 96;
    const TRect client = label->GetClientRect();
    EXPECT_EQ(label->GetSubClass()->GetBounds(),
              TRect(client.Left + pad, client.Top + pad, client.Right - pad, client.Bottom - pad))
        << ppi << " ppi";
  }
}

// In a formatted text a word runs up to the markup's characters: a double click on a word of
// the tagged text selects all of that text, and Ctrl+Right steps from inside it over the closing
// tag's "[/" to the tag's name.
TEST_F(TextFieldEditorTest, ADoubleClickSelectsTheMarkupsWord) {
  String selected;
  Integer stepped = -1;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TSourceEdit* edit = Dialog(form)->GetEditor();
        // "[COLOR=red]" fills columns 0 to 10, "Hello" 11 to 15 and the hyphen 16, so 17 is the w.
        // The hyphen must not end the word.
        const Integer column = 17;  // inside "world"
        // Aims at the middle of the character cell in the first line, so rounding can't push the
        // click into a neighbouring column.
        const TPoint at = edit->ClientToScreen(
            TPoint(edit->GetTextLeft() + column * edit->GetCharWidth() + edit->GetCharWidth() / 2,
                   edit->GetLineHeight() / 2));
        Headless::DoubleClick(at);
        Headless::RunUntilIdle();
        selected = edit->GetSelText();
        // Column 12 is inside "Hello". The step over the word is sent from here and its result is
        // read in the next step.
        edit->SetCaretPos(TPoint(12, 0));
        TDialogDriver::KeyWith(VK_CONTROL, VK_RIGHT);
      },
      [&](TCustomForm* form) {
        stepped = Dialog(form)->GetEditor()->GetCaretPos().X;
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  String text = u"[COLOR=red]Hello-world[/COLOR]";
  EXPECT_FALSE(TZEPHSETextFieldEditorDialog::Execute(Owner->GetHandle(), u"Template", text, true));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(selected, u"Hello-world");
  // The text ends at column 21, the bracket and slash of the closing tag are 22 and 23, and its
  // name starts at 24.
  EXPECT_EQ(stepped, 24);
}

// A right-click in the text shows the clipboard commands.
TEST_F(TextFieldEditorTest, ARightClickInTheTextShowsTheClipboardCommands) {
  std::vector<String> listed;
  TDialogDriver driver({[&](TCustomForm* form) {
                          // Set up before the right-click, so that it is there when the menu is
                          // shown.
                          TShownMenu shown(form);
                          TControl* editor = Dialog(form)->GetEditor();
                          Headless::Click(editor->ClientToScreen(TPoint(editor->GetWidth() / 2, editor->GetHeight() / 2)),
                                          TMouseButton::Right);
                          Headless::RunUntilIdle();
                          // The hotkey marks are stripped, so the comparison covers the bare
                          // captions.
                          for (TMenuItem* item : shown.Items) listed.push_back(StripHotkey(item->GetCaption()));
                        },
                        [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); }});
  String text;
  TZEPHSETextFieldEditorDialog::Execute(Owner->GetHandle(), u"Hint", text, false);
  EXPECT_EQ(listed, (std::vector<String>{u"Cut", u"Copy", u"Paste"}));
}

}  // namespace
