// The English language file that ships beside the program: the first start's question lists it
// with its icon and takes it.
#include <gtest/gtest.h>

#include <vector>

#include "os/OS.Files.h"
#include "os/OS.Timers.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.DateTime.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Config.h"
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

}  // namespace
