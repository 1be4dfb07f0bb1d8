#include <gtest/gtest.h>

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

  // Escape in the report closes the dialog though the report has the focus.
  report->GetInnerMemo()->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(dialog->GetVisible());
  EXPECT_EQ(report->GetText(), text) << "the key changed nothing in the report";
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
