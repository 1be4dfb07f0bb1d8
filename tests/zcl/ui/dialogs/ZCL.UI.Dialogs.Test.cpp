/*
 * Exercises the common dialogs headlessly: message box, text, list and memo queries, file dialog,
 * progress and language choice. Modal calls block until answered, so a test first queues keys or
 * scripts a file chooser answer, then calls Execute and compares the results, the recorded beeps
 * or the recorded chooser requests. Other tests build a dialog with Prepare and look at its
 * controls directly. Texts, animations, the chooser script, the language file and the remembered
 * sizes and folders are shared by the whole program, so the fixtures and several tests reset what
 * they touch.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "zcl/ui/controls/ControlsTestSupport.h"
#include "os/OS.Files.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Imaging.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.Impl.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

namespace {

class DialogsTest : public ::testing::Test {
 public:
  void SetUp() override {
    UIAnimationsEnabled = false;
    // Beeps and chooser requests pile up in the headless backend; tests that compare whole lists
    // or count requests rely on starting from empty ones.
    Headless::ClearBeeps();
    Headless::ClearFileChooser();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Headless::ClearFileChooser();
    // Undoes what Localize did to the static texts, since later tests expect the English captions.
    TZCLDialogsStrs::SetDefaults();
    UIAnimationsEnabled = true;
  }
};

std::vector<String> Captions(const std::vector<TZCLButton*>& Buttons) {
  std::vector<String> result;
  for (TZCLButton* b : Buttons) result.push_back(b->GetCaption());
  return result;
}

// ---- message box -------------------------------------------------------------------------------

TEST_F(DialogsTest, MessageBoxFlagsChooseCaptionButtonsDefaultAndIcon) {
  // The flags follow the Windows MessageBox layout: the lowest hex digit picks the buttons, the
  // next one the icon, the third the default button. 0x103 is thus Yes, No and Cancel without an
  // icon, with the second button as default. Combined icon bits still give a single icon: 0x40
  // with 0x30 and 0x10 shows Information. An unknown button set such as 0x0E falls back to OK. An
  // empty caption is filled from the icon, and stays empty when there is none.
  struct TCase {
    Cardinal Flags;
    String Caption;
    String ExpectedCaption;
    std::vector<String> Buttons;  // left to right
    size_t Default;
    TZCLDialogIconKind Icon;
  } cases[] = {
      {0x24, u"", u"Confirm", {u"&Yes", u"&No"}, 0, dikConfirmation},
      {0x103, u"Save", u"Save", {u"&Yes", u"&No", u"Cancel"}, 1, dikNone},
      {0x223, u"Save", u"Save", {u"&Yes", u"&No", u"Cancel"}, 2, dikConfirmation},  // the third row as default
      {0x30 | 0x10, u"", u"Warning", {u"OK"}, 0, dikWarning},
      {0x40 | 0x30 | 0x10, u"", u"Information", {u"OK"}, 0, dikInformation},
      {0x10 | 0x201, u"", u"Error", {u"OK", u"Cancel"}, 0, dikError},  // no third row: OK stays default
      {0x02, u"Disk", u"Disk", {u"&Abort", u"&Retry", u"&Ignore"}, 0, dikNone},
      {0x05 | 0x100, u"", u"", {u"&Retry", u"Cancel"}, 1, dikNone},
      {0x0E, u"", u"", {u"OK"}, 0, dikNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Flags);
    TOwned<TZCLMessageDialog> dialog(TZCLMessageDialog::Prepare(nullptr, u"Text", c.Caption, c.Flags));
    dialog->Show();
    Headless::RunUntilIdle();
    EXPECT_EQ(dialog->GetCaption(), c.ExpectedCaption);
    EXPECT_EQ(dialog->GetIconKind(), c.Icon);
    EXPECT_EQ(dialog->GetIcon() != nullptr, c.Icon != dikNone);
    const std::vector<TZCLButton*> buttons = dialog->VisibleButtons();
    EXPECT_EQ(Captions(buttons), c.Buttons);
    for (size_t i = 0; i < buttons.size(); ++i) {
      // Exactly one button may be the default, so the others are checked for not being it.
      EXPECT_EQ(buttons[i]->GetDefault(), i == (c.Default < buttons.size() ? c.Default : 0)) << i;
      EXPECT_TRUE(buttons[i]->GetEnabled()) << i;
    }
    // The text starts right of the icon, or at the left edge without one.
    const Integer textLeft = dialog->GetTextLabel()->GetLeft();
    if (c.Icon == dikNone)
      EXPECT_EQ(textLeft, 7);
    else
      EXPECT_EQ(textLeft, dialog->GetIconRect().Right + 7);
    dialog->Hide();
  }
}

TEST_F(DialogsTest, MessageBoxAnswersWithTheKeysAndPlaysTheIconsSound) {
  // The sound is the icon part of the flags, so 0x31 beeps with 0x30; without an icon it is
  // 0xFFFFFFFF.
  struct TCase {
    Cardinal Flags;
    WORD Key;
    Integer Expected;
    UINT Sound;
  } cases[] = {
      {0x24, VK_RETURN, mrYes, 0x20},        // the default Yes is focused
      {0x24, VK_ESCAPE, mrCancel, 0x20},     // Escape without a Cancel button still answers 2
      {0x103, VK_RETURN, mrNo, 0xFFFFFFFF},  // No is the default
      {0x103, VK_ESCAPE, mrCancel, 0xFFFFFFFF}, {0x31, VK_RETURN, mrOk, 0x30},
      {0x11, VK_ESCAPE, mrCancel, 0x10},        {0x40, VK_RETURN, mrOk, 0x40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Flags);
    Headless::ClearBeeps();
    // The key is queued first because ShowMessageBox does not return before it is answered.
    Headless::KeyPress(c.Key);
    EXPECT_EQ(ShowMessageBox(nullptr, u"Question?", u"", c.Flags), c.Expected);
    // Comparing with a list of one also catches a sound played twice.
    EXPECT_EQ(Headless::Beeps(), std::vector<UINT>{c.Sound});
  }
  // Tab moves the focus to No: Enter then clicks No.
  Headless::KeyPress(VK_TAB);
  Headless::KeyPress(VK_RETURN);
  EXPECT_EQ(ShowMessageBox(nullptr, u"Question?", u"", 0x24), mrNo);
}

TEST_F(DialogsTest, AMessageWiderThanHalfTheScreenWraps) {
  String text;
  // Sixty repeats are far too long for one line of half the screen's width.
  for (int i = 0; i < 60; ++i) text += u"wrapping words ";
  TOwned<TZCLMessageDialog> dialog(TZCLMessageDialog::Prepare(nullptr, text, u"", 0x40));
  dialog->Show();
  Headless::RunUntilIdle();
  TZCLLabel* label = dialog->GetTextLabel();
  // A separate label with the same font measures the height of one line, so the check for more
  // than three lines does not depend on the font's pixel size.
  TOwned<TZCLLabel> line(Create<TZCLLabel>(static_cast<TComponent*>(nullptr)));
  line->GetFont()->Assign(label->GetFont());
  line->SetAutoSize(true);
  line->SetCaption(u"wrapping words");
  EXPECT_LE(label->GetWidth(), Screen->GetWidth() / 2);
  EXPECT_GT(label->GetHeight(), 3 * line->GetHeight());
  // The buttons sit below the text, inside the client area.
  TZCLButton* ok = dialog->VisibleButtons().front();
  // At least 14 pixels stay free between the text and the buttons.
  EXPECT_GE(ok->GetTop(), label->GetBoundsRect().Bottom + 14);
  EXPECT_LE(ok->GetBoundsRect().Bottom, dialog->GetClientHeight());
  EXPECT_LE(ok->GetBoundsRect().Right, dialog->GetClientWidth());
}

TEST_F(DialogsTest, LocalizeReplacesOnlyTheGivenParts) {
  TOwned<TZCLIniFile> lang(TZCLIniFile::CreateInMemory());
  // The parts between the bars go to the button captions by position: the third is empty, so index
  // 2 keeps "OK", and index 11 lies past the last part, so it keeps "&Close".
  lang->WriteString(u"CommonDialogs", u"BS", u"&Ja|&Nein||Abbrechen");
  lang->WriteString(u"CommonDialogs", u"B4", u"Anwenden");
  lang->WriteString(u"CommonDialogs", u"MsgBoxCaptions", u"Warnung");
  lang->WriteString(u"CommonDialogs", u"SizePrefixes", u"|KiB");
  lang->WriteString(u"CommonDialogs", u"L1", u"");  // as a default link to a missing message leaves it
  // A leftover value from before must not survive; Localize has to write this text in any case.
  TZCLDialogsStrs::ApplyCaption = u"stale";
  TZCLDialogsStrs::Localize(lang.get());
  EXPECT_EQ(TZCLDialogsStrs::ButtonCaptions[0], u"&Ja");
  EXPECT_EQ(TZCLDialogsStrs::ButtonCaptions[1], u"&Nein");
  EXPECT_EQ(TZCLDialogsStrs::ButtonCaptions[2], u"OK");  // an empty part keeps the default
  EXPECT_EQ(TZCLDialogsStrs::ButtonCaptions[3], u"Abbrechen");
  EXPECT_EQ(TZCLDialogsStrs::ButtonCaptions[11], u"&Close");
  EXPECT_EQ(TZCLDialogsStrs::ApplyCaption, u"Anwenden");
  EXPECT_EQ(TZCLDialogsStrs::BrowseFolderCaption, u"Browse Folder");  // empty: the default
  EXPECT_EQ(TZCLDialogsStrs::MessageCaptions[0], u"Warnung");
  EXPECT_EQ(TZCLDialogsStrs::MessageCaptions[3], u"Confirm");
  // A second language starts again from the English texts.
  TOwned<TZCLIniFile> empty(TZCLIniFile::CreateInMemory());
  // An empty file supplies nothing, so the German texts would linger if Localize did not go back
  // to the defaults first.
  TZCLDialogsStrs::Localize(empty.get());
  EXPECT_EQ(TZCLDialogsStrs::ButtonCaptions[0], u"&Yes");
  EXPECT_EQ(TZCLDialogsStrs::ApplyCaption, u"Apply");
}

// ---- input query -------------------------------------------------------------------------------

TEST_F(DialogsTest, InputQueryReturnsTheEditedValues) {
  // The value goes in as the initial text and comes back changed only when the dialog is
  // confirmed.
  String value = u"old";
  Headless::TypeText(u"new name");
  Headless::KeyPress(VK_RETURN);
  EXPECT_TRUE(TZCLInputQueryDialog::Execute(u"Rename", u"Name:", value));
  EXPECT_EQ(value, u"new name");  // the old text was selected and replaced

  Headless::TypeText(u"other");
  Headless::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(TZCLInputQueryDialog::Execute(u"Rename", u"Name:", value));
  // Escape discards the typed "other" and leaves the caller's variable alone.
  EXPECT_EQ(value, u"new name");

  // An integer value takes only integer input.
  std::vector<Variant> values{Variant(Integer(5)), Variant(String(u"text"))};
  Headless::TypeText(u"4x2");
  // Moves on to the second editor; without it "a1" would be typed into the count.
  Headless::KeyPress(VK_TAB);
  Headless::TypeText(u"a1");
  Headless::KeyPress(VK_RETURN);
  EXPECT_TRUE(TZCLInputQueryDialog::ExecuteMultiple(u"Values", {u"Count", u"Name"}, values));
  EXPECT_EQ(VarToStr(values[0]), u"42");
  EXPECT_EQ(VarToStr(values[1]), u"a1");

  // One label for two values is a caller's mistake and throws. No key is queued here, as no dialog
  // should open.
  EXPECT_THROW(TZCLInputQueryDialog::ExecuteMultiple(u"Values", {u"One"}, values), EInvalidArgument);
}

TEST_F(DialogsTest, ARefusedValueBlocksOkAndEnter) {
  auto* dialog = TZCLCustomForm::CreateDialog<TZCLInputQueryDialog>(nullptr);
  TOwned<TZCLInputQueryDialog> owned(dialog);
  std::vector<Integer> asked;
  // Logs the index of each editor it is asked about and refuses just the text "bad", so the log
  // shows how far a check went.
  dialog->Validation = [&](TObject*, Integer Index, const String& Value, bool& Accept) {
    asked.push_back(Index);
    Accept = Value != u"bad";
  };
  dialog->Prepare(u"Check", {u"A", u"B"}, {Variant(String(u"bad")), Variant(String(u"x"))});
  // Forgets whatever was asked while the dialog was being prepared, so that the log holds only the
  // explicit update below.
  asked.clear();
  dialog->UpdateButtonsState();
  EXPECT_FALSE(dialog->GetButtonOK()->GetEnabled());
  EXPECT_EQ(asked, std::vector<Integer>{0});  // stops at the first refusal
  Headless::KeyPress(VK_RETURN);              // refused: stays open
  Headless::KeyPress(VK_ESCAPE);
  // Had Enter been accepted, the result would not be mrCancel; the Escape queued behind it is what
  // ends the modal loop.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // The dialog still exists after ShowModal. Changing the text alone must run the validation
  // again, with no call to UpdateButtonsState.
  dialog->GetEditor(0)->SetText(u"good");
  EXPECT_TRUE(dialog->GetButtonOK()->GetEnabled());
  EXPECT_TRUE(dialog->GetModified());
}

TEST_F(DialogsTest, SelectQueryReturnsTheChosenLine) {
  TOwned<TZCLStringList> items(new TZCLStringList());
  items->AddStrings({u"Red", u"Green", u"Blue"});
  // The index is both the starting row and the result: from 0, two presses of Down lead to 2.
  Integer index = 0;
  Headless::KeyPress(VK_DOWN);
  Headless::KeyPress(VK_DOWN);
  Headless::KeyPress(VK_RETURN);
  EXPECT_TRUE(TZCLSelectQueryDialog::Execute(u"Colour", u"Pick one:", items.get(), index));
  EXPECT_EQ(index, 2);
  Headless::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(TZCLSelectQueryDialog::Execute(u"Colour", u"Pick one:", items.get(), index));
  // A cancelled query leaves the index as it was.
  EXPECT_EQ(index, 2);

  // Nothing to choose: the list is disabled and OK too.
  TOwned<TZCLStringList> none(new TZCLStringList());
  auto* dialog = TZCLCustomForm::CreateDialog<TZCLSelectQueryDialog>(nullptr);
  TOwned<TZCLSelectQueryDialog> owned(dialog);
  // Index 0 points at no line of an empty list, and Prepare has to cope with that.
  dialog->Prepare(u"Colour", u"Pick one:", none.get(), 0);
  EXPECT_FALSE(dialog->GetComboBox()->GetEnabled());
  EXPECT_FALSE(dialog->GetButtonOK()->GetEnabled());
}

TEST_F(DialogsTest, MemoQueryKeepsLineBreaksAndItsSize) {
  // RememberedSize returns a reference to a value shared by all memo dialogs. Emptying it makes
  // the first dialog open at its default size, whatever ran before.
  TZCLMemoQueryDialog::RememberedSize() = TSize();
  String text = u"first";
  // Puts the caret behind "first", so that the line break and "second" are added after it.
  Headless::KeyPress(VK_END);
  Headless::KeyPress(VK_RETURN);  // a line break
  Headless::TypeText(u"second");
  // Control has to be held down around the Enter, because a plain Enter in the memo only breaks
  // the line.
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyPress(VK_RETURN);  // Ctrl+Enter confirms
  Headless::KeyUp(VK_CONTROL);
  EXPECT_TRUE(TZCLMemoQueryDialog::Execute(u"Notes", text));
  EXPECT_EQ(text, u"first\r\nsecond");
  // 360 x 230 unless the minimum window size (320 x 240, frame included) asks for more.
  EXPECT_EQ(TZCLMemoQueryDialog::RememberedSize().cx, 360);
  EXPECT_GE(TZCLMemoQueryDialog::RememberedSize().cy, 230);
  EXPECT_LE(TZCLMemoQueryDialog::RememberedSize().cy, 240);

  // Escape in the memo cancels: the text stays as it was.
  Headless::TypeText(u"lost");
  Headless::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(TZCLMemoQueryDialog::Execute(u"Notes", text));
  EXPECT_EQ(text, u"first\r\nsecond");

  // The next one opens at the remembered size; the memo leaves room for the buttons.
  TZCLMemoQueryDialog::RememberedSize() = TSize(400, 300);
  auto* dialog = TZCLCustomForm::CreateDialog<TZCLMemoQueryDialog>(nullptr);
  TOwned<TZCLMemoQueryDialog> owned(dialog);
  dialog->Prepare(u"Notes", u"x", nullptr);
  EXPECT_EQ(dialog->GetClientWidth(), 400);
  EXPECT_EQ(dialog->GetClientHeight(), 300);
  dialog->Show();
  Headless::RunUntilIdle();
  // With a client height of 300 the memo ends at 300 - 7 - 36 = 257.
  EXPECT_EQ(dialog->GetMemo()->GetBoundsRect().Bottom, dialog->GetClientHeight() - 7 - 36);
}

// ---- file dialog: names ------------------------------------------------------------------------

TEST(FileDialogNames, AutomaticExtension) {
  // A filter is a row of pairs, a name and its patterns, and the index counts pairs from 1.
  const String png = u"PNG image|*.png|All files|*.*";
  const String both = u"PNG image|*.png|JPEG image|*.jpg;*.jpeg|All files|*.*";
  // An extension that the filter knows is replaced by the first one of the chosen type: "x.jpg"
  // becomes "x.png" when the filter lists both. An unknown one counts as part of the name, so with
  // PNG alone the result is "x.jpg.png". A type that matches everything, or an index without a
  // pair, leaves the name alone.
  struct TCase {
    String Name;
    String Filter;
    Integer Index;
    String Expected;
  } cases[] = {
      {u"x", png, 1, u"x.png"},
      {u"x.jpg", png, 1, u"x.jpg.png"},
      {u"x.jpg", both, 1, u"x.png"},
      {u"x.JPEG", both, 1, u"x.png"},         // the last pattern of a pair, before "|"
      {u"x.png", png, 1, u"x.png"},           // the typed extension stands before "|"
      {u"x.png", u"PNG|*.png", 1, u"x.png"},  // ... or at the end of the filter
      {u"x.pn", png, 1, u"x.pn.png"},         // a part of a pattern is no pattern
      {u"x", png, 2, u"x"},                   // all files
      {u"x", png, 0, u"x"},
      {u"x", png, 3, u"x"},                // no such pair
      {u"/a.b/x", png, 1, u"/a.b/x.png"},  // a dotted folder is no extension
      {u"x", u"Odd|*", 1, u"x"},
      {u"x", u"", 1, u"x"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(zcFileDialogAutoExtension(c.Name, c.Filter, c.Index), c.Expected) << StringToUTF8(c.Name);
}

TEST(FileDialogNames, DefaultExtensionAndFolder) {
  // The extensions of all types are joined in filter order, also when one type has several
  // patterns.
  EXPECT_EQ(zcFileDialogDefaultExt(u"PNG|*.png|JPEG|*.jpg|All files|*.*"), u"png;jpg;*");
  EXPECT_EQ(zcFileDialogDefaultExt(u"Images|*.png;*.gif"), u"png;gif");
  EXPECT_EQ(zcFileDialogDefaultExt(u""), u"");
  // Only the slash ends the folder; the colon belongs to the file name. The folder keeps its
  // trailing slash, and a bare name has none.
  EXPECT_EQ(zcFileDialogFolderOf(u"/home/u/a:b.png"), u"/home/u/");
  EXPECT_EQ(zcFileDialogFolderOf(u"name.png"), u"");
}

// A pattern list written with a trailing separator shows without it; other names stay as given.
TEST(FileDialogNames, AFilterNameShowsNoEmptyPattern) {
  // Only the separator right before the closing bracket goes; those between patterns stay.
  const struct {
    const Char* Name;
    const Char* Shown;
  } cases[] = {
      {u"Skin Project (*.zcs5proj;)", u"Skin Project (*.zcs5proj)"},
      {u"All Textures (*.bmp;*.png;*.jpg;*.gif)", u"All Textures (*.bmp;*.png;*.jpg;*.gif)"},
      {u"Bitmaps (*.bmp;)", u"Bitmaps (*.bmp)"},
      {u"Plain", u"Plain"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(zcFileDialogFilterName(c.Name), c.Shown) << StringToUTF8(c.Name);
}

// ---- file dialog: the chooser ------------------------------------------------------------------

TFileChooserAnswer Chosen(std::vector<String> Files, int FilterIndex = 0) {
  TFileChooserAnswer a;
  a.Outcome = TFileChooserOutcome::Chosen;
  a.Files = std::move(Files);
  a.FilterIndex = FilterIndex;
  return a;
}

TEST_F(DialogsTest, SavingAppliesTheExtensionOfTheChosenType) {
  TOwned<TZCLFileDialog> dialog(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  dialog->SetFilter(u"PNG image|*.png|JPEG image|*.jpg|All files|*.*");
  dialog->SetFilterIndex(1);
  dialog->SetTitle(u"Export");
  // The full path is split for the chooser: "/work/old/" goes into the request's folder and
  // "picture.png" into its name.
  dialog->SetFileName(u"/work/old/picture.png");
  const String cwd = GetCurrentDir();
  // The answer must be scripted before Execute asks for it. It picks type 2, whose extension the
  // name already has, so nothing is appended.
  Headless::ScriptFileChooser(Chosen({u"/tmp/out/x.jpg"}, 2));
  ASSERT_TRUE(dialog->Execute(true));
  EXPECT_EQ(dialog->GetFileName(), u"/tmp/out/x.jpg");  // JPEG chosen in the chooser
  EXPECT_EQ(dialog->GetFilterIndex(), 2);
  Headless::ScriptFileChooser(Chosen({u"/tmp/out/x"}, 1));
  ASSERT_TRUE(dialog->Execute(true));
  // Type 1 was chosen this time, so the bare "x" gets ".png".
  EXPECT_EQ(dialog->GetFileName(), u"/tmp/out/x.png");
  EXPECT_EQ(dialog->GetFiles()->GetCount(), 1);
  // Choosing a file in another folder must not move the program's current directory.
  EXPECT_EQ(GetCurrentDir(), cwd);

  const auto requests = Headless::FileChooserRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].Save);
  EXPECT_EQ(requests[0].Title, u"Export");
  EXPECT_EQ(requests[0].FileName, u"picture.png");
  EXPECT_EQ(requests[0].Folder, u"/work/old/");
  // Built from the whole filter, not just from the type selected at the time.
  EXPECT_EQ(requests[0].DefaultExt, u"png;jpg;*");
  ASSERT_EQ(requests[0].Filters.size(), 3u);
  EXPECT_EQ(requests[0].Filters[1].Name, u"JPEG image");
  EXPECT_EQ(requests[0].Filters[1].Patterns, u"*.jpg");
  EXPECT_EQ(requests[0].FilterIndex, 1);
  EXPECT_TRUE(requests[0].OverwritePrompt);
  // The type chosen in the first run was stored in the dialog and is offered again in the second.
  EXPECT_EQ(requests[1].FilterIndex, 2);

  // Cancelling keeps the name and the type; Files is empty.
  TFileChooserAnswer cancel;
  cancel.Outcome = TFileChooserOutcome::Cancelled;
  Headless::ScriptFileChooser(cancel);
  EXPECT_FALSE(dialog->Execute(true));
  EXPECT_EQ(dialog->GetFileName(), u"/tmp/out/x.png");
  EXPECT_EQ(dialog->GetFilterIndex(), 1);
  EXPECT_EQ(dialog->GetFiles()->GetCount(), 0);
}

TEST_F(DialogsTest, OpenDialogsShareTheirFolderByMRUId) {
  TOwned<TZCLFileDialog> first(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  // Dialogs with the same id share one remembered folder, even though they are separate objects.
  first->SetMRUId(u"skins");
  first->SetOptions({ofAllowMultiSelect, ofFileMustExist});
  Headless::ScriptFileChooser(Chosen({u"/data/skins/a.zcs", u"/data/skins/b.zcs", u"/data/skins/c.zcs"}));
  ASSERT_TRUE(first->Execute(false));
  EXPECT_EQ(first->GetFiles()->ToArray(),
            (std::vector<String>{u"/data/skins/a.zcs", u"/data/skins/b.zcs", u"/data/skins/c.zcs"}));
  // With several files chosen, the single file name is the first of them.
  EXPECT_EQ(first->GetFileName(), u"/data/skins/a.zcs");

  TOwned<TZCLFileDialog> second(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  second->SetMRUId(u"skins");
  TOwned<TZCLFileDialog> other(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  other->SetMRUId(u"skins");
  other->SetInitialDir(u"/elsewhere/");
  TOwned<TZCLFileDialog> named(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  named->SetMRUId(u"skins");
  named->SetFileName(u"/named/x.zcs");
  // The three dialogs differ in one thing each: nothing but the id, an initial folder, or a file
  // name with a path. Either of the latter two outranks the remembered folder. Each run chooses
  // from "/data/skins/" again, so the memory stays the same for the next one.
  for (TZCLFileDialog* d : {second.get(), other.get(), named.get()}) {
    Headless::ScriptFileChooser(Chosen({u"/data/skins/a.zcs"}));
    d->Execute(false);
  }
  const auto requests = Headless::FileChooserRequests();
  // Request 0 belongs to the first dialog; the three from the loop follow in order.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(requests[0].MultiSelect);
  EXPECT_TRUE(requests[0].FileMustExist);
  EXPECT_EQ(requests[1].Folder, u"/data/skins/");
  EXPECT_EQ(requests[2].Folder, u"/elsewhere/");
  EXPECT_EQ(requests[3].Folder, u"/named/");
}

// The desktop's chooser opens over the window the user works in, keeps the program's windows from
// input until it is answered and carries the usual title when the caller sets none. A backslash
// is part of a name here, not a folder separator.
TEST_F(DialogsTest, TheDesktopChooserIsModalOverTheActiveWindow) {
  // Stands in for the desktop's chooser. It keeps the requests and samples the form's enabled
  // state inside Run, because the form is enabled again by the time Execute returns.
  struct THost : TFileChooserHost {
    HWND Form = nullptr;
    bool FormEnabled = true;
    std::vector<TFileChooserRequest> Requests;
    TFileChooserAnswer Run(const TFileChooserRequest& Request) override {
      FormEnabled = IsWindowEnabled(Form) != 0;
      Requests.push_back(Request);
      return Chosen({u"/x/a\\b.png"});
    }
  };
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->Show();
  // Makes the form the active window, which is the owner expected in the requests.
  form->SetFocus();
  Headless::RunUntilIdle();
  // The raw pointer is kept for the checks while InstallFileChooserHost takes over ownership, so
  // it is usable only as long as this host stays installed.
  auto* host = new THost;
  host->Form = form->GetHandle();
  std::unique_ptr<TFileChooserHost> previous = InstallFileChooserHost(std::unique_ptr<TFileChooserHost>(host));
  // Puts the previous host back on any way out, also when an ASSERT leaves the test early.
  TScopeGuard restore([&] { InstallFileChooserHost(std::move(previous)); });
  TOwned<TZCLFileDialog> dialog(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  dialog->SetMRUId(u"backslash");
  dialog->SetFileName(u"/y/c\\d.png");
  ASSERT_TRUE(dialog->Execute(false));
  ASSERT_TRUE(dialog->Execute(true));
  // Holds the state seen during the latest run, so the line after it shows that the form was
  // enabled again afterwards.
  EXPECT_FALSE(host->FormEnabled);
  EXPECT_TRUE(IsWindowEnabled(form->GetHandle()));
  ASSERT_EQ(host->Requests.size(), 2u);
  EXPECT_EQ(host->Requests[0].Owner, form->GetHandle());
  EXPECT_EQ(host->Requests[0].Title, u"Open");
  EXPECT_EQ(host->Requests[1].Title, u"Save As");
  EXPECT_EQ(host->Requests[0].FileName, u"c\\d.png");
  EXPECT_EQ(host->Requests[0].Folder, u"/y/");
  EXPECT_EQ(dialog->GetFileName(), u"/x/a\\b.png");
  // Only the part up to the last slash is remembered; the backslash in "a\\b.png" did not split
  // the name.
  EXPECT_EQ(TZCLFileDialog::FolderMemory()->GetValues(u"backslash"), u"/x/");
  // The usual titles are the language's.
  LangFile()->WriteString(u"CommonDialogs", u"OpenTitle", u"\u00D6ffnen");
  LangFile()->WriteString(u"CommonDialogs", u"SaveTitle", u"Speichern unter");
  // Both results are stored and the keys deleted before anything is asserted. A failing ASSERT in
  // between would leave the German titles in the shared language file.
  const bool opened = dialog->Execute(false), saved = dialog->Execute(true);
  LangFile()->DeleteKey(u"CommonDialogs", u"OpenTitle");
  LangFile()->DeleteKey(u"CommonDialogs", u"SaveTitle");
  ASSERT_TRUE(opened && saved);
  EXPECT_EQ(host->Requests[2].Title, u"\u00D6ffnen");
  EXPECT_EQ(host->Requests[3].Title, u"Speichern unter");
}

// Without a chooser on the desktop our own dialog opens.
TEST_F(DialogsTest, OwnFileDialogListsTheFolderAndSaves) {
  namespace fs = std::filesystem;
  const std::string dir = TempDir() + "/own";
  fs::create_directories(dir + "/sub");
  // The names cover a pattern that must match regardless of case, a file of another type and a
  // hidden file, which the list leaves out.
  for (const char* name : {"a.png", "B.PNG", "c.txt", ".hidden.png"}) std::ofstream(dir + "/" + name) << "x";

  TOwned<TZCLFileDialog> dialog(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  dialog->SetFilter(u"PNG image|*.png|All files|*.*");
  dialog->SetFilterIndex(1);
  dialog->SetInitialDir(UTF8ToString(dir));
  {
    // This form is filled but never shown; the block ends its life before Execute opens a dialog
    // of its own below.
    auto* form = TZCLCustomForm::CreateDialog<TZCLFileDialogForm>(nullptr);
    TOwned<TZCLFileDialogForm> owned(form);
    form->Prepare(dialog.get(), true, dialog->GetStartFolder());
    auto names = [](TZCLTreeList* List) {
      std::vector<String> result;
      for (Integer i = 0; i < List->GetRootNode()->GetChildrenCount(); ++i)
        result.push_back(List->GetRootNode()->GetChild(i)->GetValue(0));
      return result;
    };
    // Calls the list's key handler directly after moving the focus, since a form that is not shown
    // gets no keyboard input.
    auto enter = [](TZCLTreeList* List, Integer Index) {
      List->SetFocusedNode(List->GetRootNode()->GetChild(Index));
      Word key = VK_RETURN;
      List->OnKeyDown(List, key, {});
    };
    EXPECT_EQ(names(form->GetFileList()), (std::vector<String>{u"a.png", u"B.PNG"}));
    // The parent entry stands first, so index 0 leads up and index 1 into "sub".
    EXPECT_EQ(names(form->GetFolderList()), (std::vector<String>{u"..", u"sub"}));
    form->GetTypeList()->SetItemIndex(1);
    // All files are "a.png", "B.PNG" and "c.txt"; the hidden one stays out here as well.
    EXPECT_EQ(form->GetFileList()->GetRootNode()->GetChildrenCount(), 3);
    // The list of types counts from 0 and the filter index from 1, so item 1 is type 2.
    EXPECT_EQ(form->ChosenFilterIndex(), 2);
    EXPECT_FALSE(form->CanApply());  // no name yet
    // Focusing a file names it.
    form->GetFileList()->SetFocusedNode(form->GetFileList()->GetRootNode()->GetChild(1));
    EXPECT_EQ(form->GetNameEdit()->GetText(), u"B.PNG");
    form->GetNameEdit()->SetText(String());
    // Into the subfolder and back up.
    enter(form->GetFolderList(), 1);
    EXPECT_EQ(form->GetFolder(), UTF8ToString(dir) + u"/sub/");
    enter(form->GetFolderList(), 0);
    EXPECT_EQ(form->GetFolder(), UTF8ToString(dir) + u"/");
  }
  // No chooser answer is scripted in this test, so Execute falls back to the own dialog and the
  // keys go there. Type 1 is still set in the dialog object, which turns "new" into "new.png".
  Headless::TypeText(u"new");
  Headless::KeyPress(VK_RETURN);
  ASSERT_TRUE(dialog->Execute(true));
  EXPECT_EQ(dialog->GetFileName(), UTF8ToString(dir) + u"/new.png");
  EXPECT_EQ(Headless::FileChooserRequests().size(), 1u);  // the chooser was asked first

  // An existing file is replaced only when the user agrees.
  dialog->SetFileName(u"a.png");
  // Both keys are queued up front, because the question about replacing opens while Execute is
  // still running.
  Headless::KeyPress(VK_RETURN);  // save
  Headless::KeyPress(VK_RETURN);  // "replace?": Yes
  ASSERT_TRUE(dialog->Execute(true));
  EXPECT_EQ(dialog->GetFileName(), UTF8ToString(dir) + u"/a.png");
}

// Without a chooser on the desktop our own dialog opens several files too.
TEST_F(DialogsTest, OwnFileDialogOpensSeveralFiles) {
  namespace fs = std::filesystem;
  const std::string dir = TempDir() + "/several";
  fs::create_directories(dir);
  // The space in "b c.png" shows why several names have to be quoted: unquoted, it could not be
  // told from a gap between two names.
  for (const char* name : {"a.png", "b c.png", "d.txt"}) std::ofstream(dir + "/" + name) << "x";
  const String folder = UTF8ToString(dir) + u"/";

  TOwned<TZCLFileDialog> dialog(Create<TZCLFileDialog>(static_cast<TComponent*>(nullptr)));
  dialog->SetFilter(u"All files|*.*");
  dialog->SetInitialDir(UTF8ToString(dir));
  dialog->SetOptions({ofAllowMultiSelect, ofFileMustExist});
  {
    auto* form = TZCLCustomForm::CreateDialog<TZCLFileDialogForm>(nullptr);
    TOwned<TZCLFileDialogForm> owned(form);
    // False prepares the form for opening, where the two options set above count.
    form->Prepare(dialog.get(), false, dialog->GetStartFolder());
    TZCLTreeListNode* root = form->GetFileList()->GetRootNode();
    root->GetChild(0)->SetSelected(true);
    root->GetChild(1)->SetSelected(true);
    // Several chosen in the list: the name box holds them quoted, in the list's order.
    EXPECT_EQ(form->GetNameEdit()->GetText(), u"\"a.png\" \"b c.png\"");
    EXPECT_EQ(form->ChosenPaths(), (std::vector<String>{folder + u"a.png", folder + u"b c.png"}));
    EXPECT_TRUE(form->CanApply());
    // One missing file is enough to refuse the whole list. A name with its own path is not looked
    // up in the current folder, and a single name needs no quotes.
    struct TCase {
      const char16_t* Text;
      bool CanApply;
    } cases[] = {
        {u"\"a.png\" \"missing.png\"", false},  // every file must exist
        {u"\"a.png\"  \"/elsewhere/x\"", false},
        {u"\"a.png\" \"d.txt\"", true},
        {u"a.png", true},  // one plain name
    };
    for (const TCase& c : cases) {
      form->GetNameEdit()->SetText(c.Text);
      EXPECT_EQ(form->CanApply(), c.CanApply) << StringToUTF8(c.Text);
    }
  }
  Headless::TypeText(u"\"d.txt\" \"a.png\"");
  Headless::KeyPress(VK_RETURN);
  ASSERT_TRUE(dialog->Execute(false));
  // The files come back in the order they were typed, so "d.txt" is first although the list shows
  // "a.png" first.
  EXPECT_EQ(dialog->GetFiles()->ToArray(), (std::vector<String>{folder + u"d.txt", folder + u"a.png"}));
}

// ---- progress dialog ---------------------------------------------------------------------------

TEST(ProgressDialogPercent, SixtyFourBitsAndClipping) {
  // Results are rounded to the nearest whole number, so 2 of 3 gives 67. A total below 1 counts as
  // 1: 5 of 0 gives 500 and 7 of -1 gives 700. The rows with INT64_MAX need a calculation that
  // does not first multiply the position by 100 in 64 bits, as that would overflow.
  struct TCase {
    Int64 Position, Total;
    Integer Expected;
  } cases[] = {
      {1, 3, 33},
      {2, 3, 67},
      {50, 200, 25},
      {5, 0, 500},
      {0, 0, 0},
      {Int64(3) << 40, Int64(6) << 40, 50},  // byte counts past 2^31
      {INT64_MAX, INT64_MAX, 100},
      {INT64_MAX / 2, INT64_MAX, 50},
      {7, -1, 700},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TZCLProgressDialog::Percent(c.Position, c.Total), c.Expected) << c.Position << "/" << c.Total;
}

// TNotifyEvent binds an object to one of its methods, so the counter has to be a member of a type.
struct TCancelLog {
  Integer Calls = 0;
  void Cancel(TObject*) { ++Calls; }
};

TEST_F(DialogsTest, ProgressDialogShowsStepsAndCancels) {
  TOwned<TZCLProgressDialog> dialog(Create<TZCLProgressDialog>(static_cast<TComponent*>(nullptr)));
  dialog->SetTitle(u"Saving");
  dialog->SetText(u"Please wait");
  dialog->SetShowProgressInCaption(true);
  // Progress must work before the first Show; 2 of 4 puts the bar at 50.
  dialog->Progress(2, 4);  // built before it is shown
  EXPECT_EQ(dialog->GetProgressBar()->GetProgress(), 50);
  dialog->Show();
  Headless::RunUntilIdle();
  EXPECT_EQ(dialog->GetClientWidth(), 502);
  EXPECT_EQ(dialog->GetProgressBar()->GetHeight(), 18);
  EXPECT_FALSE(dialog->GetCancelButton()->GetEnabled());  // no OnCancel

  dialog->Progress(1, 3, u"file.png");
  // The caption gets the counter in front because SetShowProgressInCaption was turned on.
  EXPECT_EQ(dialog->GetCaption(), u"[1/3] Saving");
  EXPECT_EQ(dialog->GetProgressBar()->GetProgress(), 33);
  EXPECT_EQ(dialog->GetTextLabel()->GetCaption(), u"file.png");
  // A call without a text goes back to the one given by SetText; "file.png" lasted for one step
  // only.
  dialog->Progress(2, 3);
  EXPECT_EQ(dialog->GetTextLabel()->GetCaption(), u"Please wait");
  dialog->Progress(5, 0);
  // The value is not cut to 100 here; the bar just has to be at least full.
  EXPECT_EQ(dialog->GetProgressBar()->GetProgress(), 500);
  TRect bar, wrap;
  dialog->GetProgressBar()->GetBarRects(bar, wrap);
  EXPECT_GE(bar.Width(), dialog->GetProgressBar()->GetWidth() - 2);  // a full bar, clipped when painted

  // Escape cancels each time, also once the button is disabled; closing cancels too.
  TCancelLog log;
  dialog->Hide();
  // The handler is set while the dialog is hidden, and after the next Show the button that was
  // disabled for want of a handler is enabled.
  dialog->OnCancel = TNotifyEvent(&log, &TCancelLog::Cancel);
  dialog->Show();
  Headless::RunUntilIdle();
  EXPECT_TRUE(dialog->GetCancelButton()->GetEnabled());
  // Escape is delivered to the focused window, so the dialog needs the focus first.
  dialog->SetFocus();
  Headless::KeyPress(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_EQ(log.Calls, 1);
  // The first cancel disables the button, yet the second Escape below still reaches the handler.
  EXPECT_FALSE(dialog->GetCancelButton()->GetEnabled());
  Headless::KeyPress(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_EQ(log.Calls, 2);
  dialog->GetCancelButton()->SetEnabled(true);
  dialog->Perform(WM_CLOSE, 0, 0);
  EXPECT_EQ(log.Calls, 3);
  // Closing only reports the wish to cancel; the dialog stays open until the program hides it.
  EXPECT_TRUE(dialog->GetVisible());
}

// ---- language dialog ---------------------------------------------------------------------------

class LanguageDialogTest : public DialogsTest {
 public:
  void SetUp() override {
    // The base fixture comes up first and goes down last, so the languages folder is changed and
    // restored within its setup.
    DialogsTest::SetUp();
    FOldFolder = GetLangsFolder();
    // The counter is shared by all instances, which gives every test its own folder; otherwise
    // files written by an earlier test would be listed too.
    FDir = TempDir() + "/langs" + std::to_string(++FCount);
    std::filesystem::create_directories(FDir);
    SetLangsFolder(UTF8ToString(FDir) + u"/");
  }
  void TearDown() override {
    SetLangsFolder(FOldFolder);
    DialogsTest::TearDown();
  }
  void Write(const std::string& File, const std::string& Name, int LangId) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // dialog reads it.
    std::ofstream(FDir + "/" + File) << "[File]\nName=" << Name << "\nLangId=" << LangId << "\n";
  }
  std::vector<String> Names(TZCLLanguageDialog* D) {
    std::vector<String> names;
    TZCLImageComboBoxItems* items = D->GetLanguageList()->GetItems();
    for (Integer i = 0; i < items->GetCount(); ++i) names.push_back(items->GetItem(i)->GetText());
    return names;
  }

 private:
  String FOldFolder;
  std::string FDir;
  static inline int FCount = 0;
};

TEST_F(LanguageDialogTest, ListsLanguagesByNameAndPreselects) {
  Write("a.lng", "Polski", 1045);
  Write("b.lng", "english", 1033);
  Write("c.lng", "Deutsch", 1031);
  Write("notes.txt", "Nothing", 1);
  TOwned<TZCLLanguageDialog> dialog(Create<TZCLLanguageDialog>(static_cast<TComponent*>(nullptr)));
  dialog->FillList();
  // Sorted by the name inside the file and without regard to case; otherwise "english" would come
  // after "Polski". The text file is not listed.
  EXPECT_EQ(Names(dialog.get()), (std::vector<String>{u"Deutsch", u"english", u"Polski"}));
  dialog->SelectLanguage(1045);
  EXPECT_EQ(dialog->SelectedFileName(), u"a.lng");
  // An id without a file falls back to 1033, the English entry.
  dialog->SelectLanguage(1049);  // no Russian: English
  EXPECT_EQ(dialog->SelectedFileName(), u"b.lng");
  // A dialog border without system buttons: the choice is made with OK.
  EXPECT_EQ(dialog->GetBorderStyle(), bsDialog);
  EXPECT_TRUE(dialog->GetBorderIcons().Empty());
}

TEST_F(LanguageDialogTest, WithoutEnglishTheFirstIsChosenAndExecuteLoadsIt) {
  // Written in reverse order and without an English file, so the fallback has to take the first
  // entry of the sorted list, "Cesky".
  Write("z.lng", "Zulu", 1077);
  Write("c.lng", "Cesky", 1029);
  TOwned<TZCLLanguageDialog> dialog(Create<TZCLLanguageDialog>(static_cast<TComponent*>(nullptr)));
  dialog->FillList();
  dialog->SelectLanguage(1049);
  EXPECT_EQ(dialog->GetLanguageList()->GetItemIndex(), 0);
  EXPECT_EQ(dialog->SelectedFileName(), u"c.lng");
  dialog.reset();

  // Down moves from the first entry to the second, "Zulu", and Enter loads its file.
  Headless::KeyPress(VK_DOWN);
  Headless::KeyPress(VK_RETURN);
  TZCLLanguageDialog::Execute();
  EXPECT_EQ(LangFile()->GetShortFileName(), u"z.lng");
}

TEST_F(LanguageDialogTest, NoLanguagesChangeNothing) {
  // The folder from SetUp is still empty here, so there is no file to load and the current
  // language has to stay, even with an Enter waiting.
  const String before = LangFile()->GetShortFileName();
  Headless::KeyPress(VK_RETURN);
  TZCLLanguageDialog::Execute();
  EXPECT_EQ(LangFile()->GetShortFileName(), before);
}

}  // namespace
