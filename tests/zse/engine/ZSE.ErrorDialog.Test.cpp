#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/OS.Dialogs.h"
#include "os/OS.Input.h"
#include "os/OS.Messages.h"
#include "os/OS.System.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zse/engine/ZSE.ErrorDialog.h"

namespace {

TEST(ErrorDialog, LongReportScrollsAndEscapeCloses) {
  auto* dialog = TCustomForm::CreateNew<TZEPHErrorDialog>(nullptr);
  String text;
  for (Integer i = 0; i < 300; ++i) text += u"at frame " + IntToStr(i) + u"\r\n";
  dialog->GetReport()->SetText(text);
  EXPECT_EQ(dialog->GetReport()->GetText(), text) << "kept unchanged";
  EXPECT_EQ(dialog->GetReport()->GetLines()->GetCount(), 300);
  EXPECT_EQ(dialog->GetOkButton()->GetCaption(), TZCLDialogsStrs::ButtonCaptions[dbOK]);
  EXPECT_EQ(dialog->GetCaption(), u"Error");
  Headless::ClearBeeps();
  dialog->Show();
  EXPECT_EQ(Headless::Beeps(), std::vector<UINT>{MB_SOUNDEXCLAMATION}) << "the warning sound plays as it shows";

  // The library's memo: read-only, so the text can be selected and copied, with a vertical bar
  // that scrolls a long report; drawn on the dialog's own background.
  TZCLMemo* report = dialog->GetReport();
  EXPECT_TRUE(report->GetReadOnly());
  EXPECT_EQ(report->GetScrollBars(), ssVertical);
  EXPECT_EQ(report->GetBorders(), bsNone);
  EXPECT_EQ(report->GetStyle()->GetContentColor(true), dialog->GetColor());
  EXPECT_EQ(report->GetInnerMemo()->GetColor(), dialog->GetColor()) << "the colour the text is drawn on";
  ASSERT_NE(report->GetVertScrollBar(), nullptr);
  EXPECT_TRUE(report->GetVertScrollBar()->GetVisible());
  EXPECT_TRUE(report->GetVertScrollBar()->GetEnabled()) << "300 lines do not fit";
  TZCLButton* ok = dialog->GetOkButton();
  EXPECT_TRUE(ok->GetDefault());
  EXPECT_EQ(ok->GetModalResult(), mrOk);

  // It grows, but not below its minimum size.
  dialog->SetBounds(dialog->GetLeft(), dialog->GetTop(), 100, 100);
  EXPECT_GE(dialog->GetWidth(), 300);
  EXPECT_GE(dialog->GetHeight(), 180);
  dialog->SetBounds(dialog->GetLeft(), dialog->GetTop(), 900, 700);
  EXPECT_EQ(dialog->GetWidth(), 900);

  // Escape and Enter in the report close the dialog though the report has the focus.
  for (const Word key : {VK_ESCAPE, VK_RETURN}) {
    dialog->Show();
    report->GetInnerMemo()->SetFocus();
    report->GetInnerMemo()->Perform(WM_KEYDOWN, key, 0);
    EXPECT_FALSE(dialog->GetVisible()) << key;
    EXPECT_EQ(report->GetText(), text) << "the key changed nothing in the report";
  }
  Free(dialog);
}

// Between the icon and the button at any size and scale: the report keeps its margins, so the
// icon at the left and the button below stay uncovered.
TEST(ErrorDialog, TheReportKeepsItsMarginsAndTheButtonStaysBelowIt) {
  auto* dialog = TCustomForm::CreateNew<TZEPHErrorDialog>(nullptr);
  dialog->GetReport()->SetText(u"The skin could not be loaded");
  dialog->Show();
  struct TCase {
    Integer Width, Height, PPI;
  } cases[] = {{0, 0, 96}, {900, 700, 96}, {0, 0, 192}};
  for (const TCase& c : cases) {
    if (c.PPI != dialog->GetCurrentPPI()) dialog->ScaleForPPI(c.PPI);
    if (c.Width) dialog->SetBounds(dialog->GetLeft(), dialog->GetTop(), c.Width, c.Height);
    const auto scaled = [&](Integer Value) { return Value * c.PPI / 96; };
    const TRect client = dialog->GetClientRect();
    const TRect report = dialog->GetReport()->GetBoundsRect();
    const TRect button = dialog->GetOkButton()->GetBoundsRect();
    const TRect icon = dialog->GetIcon()->GetBoundsRect();
    const std::string at = std::to_string(client.Width()) + "x" + std::to_string(client.Height()) + " at " +
                           std::to_string(c.PPI);
    EXPECT_EQ(report, TRect(scaled(44), scaled(8), client.Right - scaled(8), client.Bottom - scaled(40))) << at;
    EXPECT_LE(icon.Right, report.Left) << at;
    EXPECT_GE(button.Top, report.Bottom) << at;
    EXPECT_LE(button.Bottom, client.Bottom) << at;
    EXPECT_NEAR(button.Left + button.Width() / 2, client.Width() / 2, 1) << at;
  }
  Free(dialog);
}

// Through the message loop, as a user closes it: Enter in the report ends the modal dialog.
TEST(ErrorDialog, EnterInTheReportEndsTheModalDialog) {
  auto* dialog = TCustomForm::CreateNew<TZEPHErrorDialog>(nullptr);
  dialog->GetReport()->SetText(u"line 1\r\nline 2");
  dialog->GetReport()->GetInnerMemo()->HandleNeeded();
  PostMessage(dialog->GetReport()->GetInnerMemo()->GetHandle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(dialog->GetReport()->GetText(), u"line 1\r\nline 2");
  Free(dialog);
}

TEST(ErrorDialog, OkButtonFollowsTheLanguage) {
  TZCLIniFile* lang = TZCLIniFile::CreateInMemory();
  lang->WriteString(u"CommonDialogs", u"BS", u"&Ja|&Nein|Gut");
  TZCLDialogsStrs::Localize(lang);
  Free(lang);
  auto* dialog = TCustomForm::CreateNew<TZEPHErrorDialog>(nullptr);
  EXPECT_EQ(dialog->GetOkButton()->GetCaption(), u"Gut");
  Free(dialog);

  // Back to English for the other tests.
  TZCLDialogsStrs::Localize(static_cast<TZCLIniFile*>(nullptr));
  dialog = TCustomForm::CreateNew<TZEPHErrorDialog>(nullptr);
  EXPECT_EQ(dialog->GetOkButton()->GetCaption(), u"OK");
  Free(dialog);
}

}  // namespace
