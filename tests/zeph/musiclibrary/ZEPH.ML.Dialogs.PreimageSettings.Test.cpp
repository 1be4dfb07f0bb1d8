/*
 * Covers the settings dialog of a music library playlist, from showing a preimage's filter to
 * writing the edits back. The fixture makes a preimage with a condition, a sort field, a limit and
 * a start. One test calls the dialog's handlers directly, while another runs it modally and lets
 * TModalDriver act from the idle event, since the call blocks until the dialog closes. The last
 * test checks that the buttons' images follow the dark mode.
 */
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.PreimageSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include "MLSupport.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.StdCtrls.h"
#include "rtl/RTL.EmbeddedResources.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.Common.h"
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.Classes.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.Preimage.h"

namespace {
// Runs Script once on the shown modal dialog at the first idle moment of its loop.
struct TModalDriver {
  // The driver must exist before the modal call and outlive it, because the event holds a pointer
  // to it.
  explicit TModalDriver(std::function<void(TZEPHMLPreimageDialog*)> AScript) : Script(std::move(AScript)) {
    // Done is set to false so that the loop keeps idling instead of waiting for a message; the
    // dialog may not be visible at the first call.
    Application->OnIdle = TIdleEvent(this, +[](TModalDriver* D, TObject*, bool& Done) {
      Done = false;
      if (D->Ran) return;
      for (Integer i = 0; i < Screen->GetCustomFormCount(); ++i)
        if (auto* form = dynamic_cast<TZEPHMLPreimageDialog*>(Screen->GetCustomForms(i)); form && form->GetVisible()) {
          // Marked before the script runs, so an idle event raised while the script handles its
          // clicks cannot start it a second time.
          D->Ran = true;
          D->Script(form);
          return;
        }
    });
  }
  // Takes the event back, as it would otherwise point to a destroyed driver.
  ~TModalDriver() { Application->OnIdle = nullptr; }
  std::function<void(TZEPHMLPreimageDialog*)> Script;
  bool Ran = false;
};

// Preimage is declared after Storage and so is destroyed first, while the storage that made it
// still exists.
struct PreimageDialogFixture : ::testing::Test {
  TOwned<TTestMLStorage> Storage{Create<TTestMLStorage>()};
  std::unique_ptr<TZEPHMLPlaylistPreimage> Preimage;
  void SetUp() override {
    Preimage.reset(static_cast<TZEPHMLPlaylistPreimage*>(Storage->GetPreimageFactory()->CreatePreimage()));
    TZDLFilter* filter = Preimage->GetFilter();
    filter->Add(Storage->Data()->Artist, Variant(String(u"Queen")), Variant(), ffoEquals);
    filter->GetSortBy()->Add(Storage->Data()->Year, sdDescending);
    // Limit and start are both nonzero, so the tests can tell a value that was written from one
    // that was left alone.
    filter->SetLimit(25);
    filter->SetStart(10);
  }
};
}  // namespace

TEST_F(PreimageDialogFixture, OpensWithThePreimageAndAppliesEverything) {
  TOwned<TZEPHMLPreimageDialog> dialog(TCustomForm::CreateNew<TZEPHMLPreimageDialog>(nullptr));
  dialog->Setup(Preimage.get());
  EXPECT_TRUE(dialog->cbLimitTo->GetChecked());
  EXPECT_EQ(dialog->seLimitTo->GetValue().AsInteger(), 25);
  EXPECT_FALSE(dialog->cbSortTemplate->GetChecked());
  EXPECT_FALSE(dialog->edSortTemplate->GetEnabled());
  EXPECT_FALSE(dialog->btnApply->GetVisible());  // not attached to a playlist
  ASSERT_EQ(dialog->FieldChooser->ChosenCount(), 1);
  EXPECT_EQ(dialog->FieldChooser->ChosenDirection(0), sdDescending);
  EXPECT_EQ(dialog->GetCaption(), u"Music library playlist - Test library");
  ASSERT_EQ(dialog->FilterControl->GetRootRow()->GetCount(), 1);

  // Unchecking the limit stores 0; a field added without touching its direction sorts
  // ascending; the start always goes back to 0; a template is stored when checked.
  dialog->cbLimitTo->Click();
  EXPECT_FALSE(dialog->seLimitTo->GetEnabled());
  // The chooser is left without a default direction, so sdDefault is reported, and then stored, as
  // ascending.
  dialog->FieldChooser->AddChosen(Storage->Data()->Title, sdDefault);
  dialog->cbSortTemplate->Click();
  dialog->edSortTemplate->SetText(u"%Title");
  // The apply button is hidden here, so its handler is called directly.
  dialog->btnApplyClick(nullptr);
  TZDLFilter* filter = Preimage->GetFilter();
  EXPECT_EQ(filter->GetLimit(), 0u);
  EXPECT_EQ(filter->GetStart(), 0u);
  // Year, which was there from the start, keeps index 0 and Title follows at 1.
  ASSERT_EQ(filter->GetSortBy()->GetCount(), 2);
  EXPECT_EQ(filter->GetSortBy()->GetField(1), Storage->Data()->Title);
  EXPECT_EQ(filter->GetSortBy()->GetDirection(1), sdAscending);
  EXPECT_EQ(filter->ToString(), u"(Artist = \"Queen\")");
  EXPECT_EQ(Preimage->GetSortingTemplate(), u"%Title");
  // The edited filter has started the timer that delays resynchronization.
  EXPECT_TRUE(Preimage->GetSyncTimer()->GetEnabled());
}

TEST_F(PreimageDialogFixture, OkWritesTheSettingsAndCancelKeepsThem) {
  {
    // The limit is changed before cancelling, so the 25 checked afterwards shows that the edit
    // stayed in the dialog.
    TModalDriver driver([](TZEPHMLPreimageDialog* D) {
      D->cbLimitTo->Click();
      D->btnCancel->Click();
    });
    EXPECT_FALSE(Preimage->ExecuteDialog(nullptr));
    EXPECT_TRUE(driver.Ran);
  }
  EXPECT_EQ(Preimage->GetFilter()->GetLimit(), 25u);
  {
    // The dialog belongs to the window it was opened over.
    TObjectHolder<TForm> owner(TCustomForm::CreateNew<TForm>(nullptr));
    owner->Show();
    // Declared before the driver whose script writes to it by reference. The owner is noted inside
    // the script because the dialog is gone once ExecuteDialog returns.
    TComponent* dialogOwner = nullptr;
    TModalDriver driver([&](TZEPHMLPreimageDialog* D) {
      dialogOwner = D->GetOwner();
      D->seLimitTo->SetValue(Variant(3));
      D->btnOK->Click();
    });
    EXPECT_TRUE(Preimage->ExecuteDialog(owner->GetHandle()));
    EXPECT_EQ(dialogOwner, owner.Get());
  }
  EXPECT_EQ(Preimage->GetFilter()->GetLimit(), 3u);
  // The start goes from 10 to 0 although the script never touched it, as OK writes the dialog's
  // whole state.
  EXPECT_EQ(Preimage->GetFilter()->GetStart(), 0u);
}

// The legend button of the template edit and the chooser's arrows show the shared small images,
// and both follow a switch to the dark mode.
TEST_F(PreimageDialogFixture, ButtonsShowTheSmallImagesInEitherMode) {
  if (!FindEmbeddedResource(u"TdmDialogsData", u"RCDATA")) GTEST_SKIP() << "the dialogs data module is not embedded";
  TOwned<TdmDialogsData> data(Create<TdmDialogsData>(static_cast<TComponent*>(nullptr)));
  // The dark mode is set for the whole application, so a destructor restores it even when a failed
  // ASSERT leaves the test early.
  struct TModeReset {
    ~TModeReset() { TZCLApplication::SetDarkMode(TZCLBoolean::Default); }
  } reset;
  TZCLApplication::SetDarkMode(TZCLBoolean::False);
  TOwned<TZEPHMLPreimageDialog> dialog(TCustomForm::CreateNew<TZEPHMLPreimageDialog>(nullptr));
  dialog->Setup(Preimage.get());
  TCustomImageList* light = data->GetSmallImages(dialog.get());
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(dialog->edSortTemplate->GetButtonsImages(), light);
  EXPECT_EQ(dialog->FieldChooser->GetImages(), light);

  // The dialog is already open, so its controls have to take the new list by themselves. Requiring
  // different lists below keeps the comparison from passing when nothing has changed.
  TZCLApplication::SetDarkMode(TZCLBoolean::True);
  TCustomImageList* dark = data->GetSmallImages(dialog.get());
  ASSERT_NE(dark, light);
  EXPECT_EQ(dialog->edSortTemplate->GetButtonsImages(), dark);
  EXPECT_EQ(dialog->FieldChooser->GetImages(), dark);
}
