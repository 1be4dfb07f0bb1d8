/*
 * Drives the copy special dialog with scripted input and checks which option bits come back. The
 * steps are handed to a TDialogDriver before Execute is called, because Execute returns only once
 * a step has closed the dialog. The first run takes the summary box through checked, grey and
 * unchecked; the two later runs cover confirming with nothing ticked and closing the window.
 */
#include <gtest/gtest.h>

#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.CopySpecial.h"

namespace {

TZEPHSECopySpecialDialog* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSECopySpecialDialog*>(Form); }

// On the check mark, where a click toggles whatever the caption's width.
void Tick(TZCLCheckBox* Box) { Headless::Click(Box->ClientToScreen(TPoint(7, Box->GetHeight() / 2))); }

TEST(CopySpecialTest, TheAllBoxSummarisesThePartsAndTheChosenPartsBecomeOptions) {
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSECopySpecialDialog* d = Dialog(form);
        EXPECT_EQ(form->GetActiveControl(), d->GetAllBox());
        for (Integer i = 0; i < 7; ++i) Tick(d->GetPartBox(i));
      },
      [](TCustomForm* form) {
        TZEPHSECopySpecialDialog* d = Dialog(form);
        EXPECT_EQ(d->GetAllBox()->GetState(), cbChecked);
        Tick(d->GetPartBox(3));
      },
      [](TCustomForm* form) {
        TZEPHSECopySpecialDialog* d = Dialog(form);
        EXPECT_EQ(d->GetAllBox()->GetState(), cbGrayed);
        Tick(d->GetAllBox());  // grey turns checked, and every part with it
      },
      [](TCustomForm* form) {
        TZEPHSECopySpecialDialog* d = Dialog(form);
        EXPECT_EQ(d->GetAllBox()->GetState(), cbChecked);
        // 0xDF is 1101 1111 in binary: seven bits set, as many as there are part boxes, with bit 5
        // left out.
        EXPECT_EQ(d->GetOptions(), 0xDF);
        Tick(d->GetAllBox());
      },
      [](TCustomForm* form) {
        TZEPHSECopySpecialDialog* d = Dialog(form);
        EXPECT_EQ(d->GetAllBox()->GetState(), cbUnchecked);
        EXPECT_EQ(d->GetOptions(), 0);
        Tick(d->GetPartBox(2));  // colours
        Tick(d->GetPartBox(6));  // all other properties
      },
      [](TCustomForm* form) {
        EXPECT_EQ(Dialog(form)->GetAllBox()->GetState(), cbGrayed);
        TDialogDriver::Key(VK_RETURN);
      },
  });
  TZEPHSECopyOptions options = 0;
  EXPECT_TRUE(TZEPHSECopySpecialDialog::Execute(options));
  EXPECT_TRUE(driver.Done());
  // GetOptions was 0 with nothing ticked, so the standalone bit comes on top of the two parts
  // chosen in the boxes.
  EXPECT_EQ(options, ZEPHSECopyColors | ZEPHSECopyAllOther | ZEPHSECopyStandalone);

  // Nothing checked keeps only what every copy keeps.
  TDialogDriver nothing({[](TCustomForm*) { TDialogDriver::Key(VK_RETURN); }});
  // options still holds the flags of the first run, so the check after this also shows that
  // Execute replaces the value instead of adding to it.
  EXPECT_TRUE(TZEPHSECopySpecialDialog::Execute(options));
  EXPECT_EQ(options, ZEPHSECopyStandalone);

  // Closing the window copies nothing.
  options = 0;
  TDialogDriver closed({[](TCustomForm* form) {
    Tick(Dialog(form)->GetPartBox(0));
    form->Close();
  }});
  EXPECT_FALSE(TZEPHSECopySpecialDialog::Execute(options));
  EXPECT_EQ(options, 0);
}

}  // namespace
