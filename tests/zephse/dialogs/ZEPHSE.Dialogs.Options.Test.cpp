#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.About.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinFonts.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"

namespace {

// What the test pages edit, and what they saw.
struct TSettings {
  Integer Value = 0;
  Integer Loads = 0;
  Integer Saves = 0;
  Integer LangLoads = 0;
  bool ModifyWhileSaving = false;
  String ElevatedCommand;
};
TSettings GSettings;

template <Integer ID, bool OnDemand = false>
class TTestPage : public TZEPHOptionsDialogCustomFrameWindow {
 public:
  explicit TTestPage(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
    SetCaption(u"Page " + IntToStr(ID));
  }
  static Integer StaticFrameID() { return ID; }
  Integer GetFrameID() const override { return ID; }
  bool LoadOnDemand() const override { return OnDemand; }
  void LoadSettings() override {
    Value = GSettings.Value;
    ++(OnDemand ? GSettings.LangLoads : GSettings.Loads);
    // Loading reports nothing: the page's own handlers are locked meanwhile.
    DoModified(false);
  }
  void SaveSettings() override {
    ++GSettings.Saves;
    if (ID == 40) GSettings.Value = Value;
    if (GSettings.ModifyWhileSaving) DoModified(false);
    if (!GSettings.ElevatedCommand.empty() && GetOptionsDialog())
      GetOptionsDialog()->AddElevatedCommand(GSettings.ElevatedCommand);
  }
  void ResetSettings() override {
    Value = -1;
    DoModified(false);
  }
  Integer Value = 0;
};

using TSkinPage = TTestPage<40>;
using THintsPage = TTestPage<42>;
using TEditorPage = TTestPage<44>;
using TLangPage = TTestPage<15, true>;

// An extension's page.
class TExtensionFrame : public TInterfacedObject, public IZEPHOptionsDialogFrame {
  ZCL_CLASS(TExtensionFrame, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHOptionsDialogFrame)
 public:
  HRESULT GetName(String& Name) override {
    Name = u"Extension";
    return S_OK;
  }
  HWND CreateFrame(HWND Parent) override {
    Created = true;
    return Parent;
  }
  void DestroyFrame() override { Created = false; }
  void Notification(Integer) override {}
  bool Created = false;
};

class TMessageCounter : public TZCLUnknownObject, public IZEPHMessageHook {
  ZCL_CLASS(TMessageCounter, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHMessageHook)
 public:
  void CoreMessage(Cardinal Message, Integer, void*, HRESULT&) override { ++Counts[Message]; }
  std::map<Cardinal, Integer> Counts;
};

String Outline(TZCLTreeListNode* Node, Integer Depth = 0) {
  String result;
  for (Integer i = 0; i < Node->GetChildrenCount(); ++i) {
    result += String(size_t(Depth * 2), u' ') + Node->GetChild(i)->GetValue(0) + u"\n";
    result += Outline(Node->GetChild(i), Depth + 1);
  }
  return result;
}

class OptionsDialogTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    const std::string profile = TempDir() + "/options-profile";
    std::filesystem::create_directories(profile);
    CoreConfigSetPath(UTF8ToString(profile));
  }
  void SetUp() override {
    GSettings = TSettings();
    CoreConfigGetIniFile()->DeleteKey(u"Options", u"ActivePage");
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TSkinPage>(0);
    OptionsFrames()->RegisterFrameClass<THintsPage>(1);
    OptionsFrames()->RegisterFrameClass<TEditorPage>(0);
    OptionsFrames()->RegisterFrameClass<TLangPage>(1);
    SetOptionsDialogClass([](TComponent* Owner) -> TZEPHOptionsForm* { return Create<TZEPHSEOptionsDialog>(Owner); });
    FPreviousRunner = SetOptionsElevatedRunner(nullptr);
  }
  void TearDown() override {
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    SetOptionsDialogClass(nullptr);
    SetOptionsAboutAction(nullptr);
    SetOptionsElevatedRunner(FPreviousRunner);
  }

  // Opens the dialog as the editor's Options command does.
  static TZEPHOptionsForm* Open() {
    EXPECT_TRUE(ShowOptionsDialog(-1, -1, true));
    Headless::RunUntilIdle();
    return OptionsDialog();
  }
  template <class T>
  static T* Page(Integer ID) {
    TZEPHOptionsDialogFrameInfo* info = OptionsFrames()->FindByID(ID);
    return info ? dynamic_cast<T*>(info->ProgramWindow()) : nullptr;
  }
  static void Focus(TZEPHOptionsForm* D, Integer ID) {
    D->GetMenu()->SetFocusedNode(D->GetMenu()->GetRootNode()->FindNode(OptionsFrames()->FindByID(ID), true));
    Headless::RunUntilIdle();
  }

 private:
  TZEPHElevatedRunner FPreviousRunner;
};

TEST_F(OptionsDialogTest, PagesFormATreeAndTheLastShownPageIsRemembered) {
  TZEPHOptionsForm* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(dynamic_cast<TZEPHSEOptionsDialog*>(d));
  EXPECT_EQ(Outline(d->GetMenu()->GetRootNode()), u"Page 40\n  Page 42\nPage 44\n  Page 15\n");
  // No "ActivePage" yet: page 0 does not exist, so the first top-level page shows.
  EXPECT_EQ(d->GetActiveInfo()->ID, 40);
  EXPECT_TRUE(Page<TSkinPage>(40)->GetVisible());
  EXPECT_FALSE(Page<THintsPage>(42)->GetVisible());
  EXPECT_FALSE(d->GetAboutButton()->GetEnabled());
  Focus(d, 44);
  EXPECT_TRUE(Page<TEditorPage>(44)->GetVisible());
  EXPECT_FALSE(Page<TSkinPage>(40)->GetVisible());
  d->GetCancelButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(OptionsDialog(), nullptr);
  EXPECT_EQ(CoreConfigGetIniFile()->ReadInteger(u"Options", u"ActivePage", -1), 44);

  d = Open();
  EXPECT_EQ(d->GetActiveInfo()->ID, 44);
  // A second Options command shows the open dialog instead of another one.
  EXPECT_TRUE(ShowOptionsDialog(42, -1, true));
  EXPECT_EQ(OptionsDialog(), d);
  EXPECT_EQ(d->GetActiveInfo()->ID, 42);
}

TEST_F(OptionsDialogTest, ApplySavesLoadedPagesOnlyAndIsEnabledByChangesOutsideIt) {
  GSettings.Value = 7;
  TZEPHOptionsForm* d = Open();
  // Program pages load at once, except the language page, which waits until it is shown.
  EXPECT_EQ(GSettings.Loads, 3);
  EXPECT_EQ(GSettings.LangLoads, 0);
  EXPECT_FALSE(d->GetApplyButton()->GetEnabled());
  Focus(d, 15);
  EXPECT_EQ(GSettings.LangLoads, 1);

  TMessageCounter counter;
  TZEPHCore::Instance()->GetDispatcher()->Hook(&counter);
  Page<TSkinPage>(40)->Value = 9;
  Page<TSkinPage>(40)->DoModified(false);
  EXPECT_TRUE(d->GetApplyButton()->GetEnabled());
  EXPECT_FALSE(d->GetElevationMark());
  // A change reported while Apply saves does not enable Apply again.
  GSettings.ModifyWhileSaving = true;
  // Something unsaved in the configuration (earlier tests may have left equal values behind).
  CoreConfigGetIniFile()->WriteInteger(u"Options", u"ApplyTest", 1);
  d->GetApplyButton()->Click();
  Headless::RunUntilIdle();
  TZEPHCore::Instance()->GetDispatcher()->Unhook(&counter);
  EXPECT_FALSE(d->GetApplyButton()->GetEnabled());
  EXPECT_EQ(GSettings.Value, 9);
  EXPECT_EQ(GSettings.Saves, 4);
  EXPECT_EQ(counter.Counts[ZEPH_MSG_OPTIONS_APPLIED], 1);
  // The reload after Apply reaches the visible language page too.
  EXPECT_EQ(GSettings.LangLoads, 2);
  EXPECT_EQ(GSettings.Loads, 6);
  // Apply wrote the configuration file.
  std::ifstream file(StringToUTF8(CoreConfigGetIniFile()->GetFileName()));
  EXPECT_TRUE(file.good()) << StringToUTF8(CoreConfigGetIniFile()->GetFileName());
  EXPECT_FALSE(CoreConfigGetIniFile()->GetModified());

  // Reset puts the focused page back to its defaults and counts as a change.
  Focus(d, 40);
  d->GetResetButton()->Click();
  EXPECT_EQ(Page<TSkinPage>(40)->Value, -1);
  EXPECT_TRUE(d->GetApplyButton()->GetEnabled());
  d->GetOkButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(OptionsDialog(), nullptr);
  EXPECT_EQ(GSettings.Value, -1);
}

TEST_F(OptionsDialogTest, AFailedElevatedStepIsReportedAndNeverCountsAsApplied) {
  std::vector<String> ran;
  SetOptionsElevatedRunner([&](const String& Commands) {
    ran.push_back(Commands);
    return false;
  });
  GSettings.ElevatedCommand = u"assoc";
  TZEPHOptionsForm* d = Open();
  Page<TSkinPage>(40)->DoModified(true);
  EXPECT_TRUE(d->GetElevationMark());
  String reported;
  TDialogDriver driver({[&](TCustomForm* box) {
    reported = box->GetCaption();
    TDialogDriver::Key(VK_RETURN);
  }});
  d->GetOkButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(driver.StepsRun(), 1u);
  // Three pages were loaded, each adding its command.
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], u"assoc assoc assoc");
  EXPECT_EQ(reported, u"Options");
  // Still open, Apply on offer with its mark.
  ASSERT_EQ(OptionsDialog(), d);
  EXPECT_TRUE(d->GetApplyButton()->GetEnabled());
  EXPECT_TRUE(d->GetElevationMark());

  SetOptionsElevatedRunner([&](const String&) { return true; });
  d->GetOkButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(OptionsDialog(), nullptr);
}

TEST_F(OptionsDialogTest, LockClosingKeepsTheDialogOpen) {
  TZEPHOptionsForm* d = Open();
  IZEPHOptionsDialog* dialog = Page<TSkinPage>(40)->GetOptionsDialog();
  ASSERT_EQ(dialog, static_cast<IZEPHOptionsDialog*>(d));
  dialog->LockClosing(true);
  d->Close();
  Headless::RunUntilIdle();
  ASSERT_EQ(OptionsDialog(), d);
  dialog->LockModified(true);
  Page<TSkinPage>(40)->DoModified(false);
  EXPECT_FALSE(d->GetApplyButton()->GetEnabled());
  dialog->LockModified(false);
  dialog->LockClosing(false);
  d->Close();
  Headless::RunUntilIdle();
  EXPECT_EQ(OptionsDialog(), nullptr);
}

TEST_F(OptionsDialogTest, ExtensionFramesGetIdsFrom256AndRebuildTheOpenTree) {
  TZEPHOptionsForm* d = Open();
  TExtensionFrame* first = Create<TExtensionFrame>();
  IPtr<IZEPHOptionsDialogFrame> firstRef(first);
  TExtensionFrame* second = Create<TExtensionFrame>();
  IPtr<IZEPHOptionsDialogFrame> secondRef(second);
  OptionsFrames()->RegisterExtension(first);
  OptionsFrames()->RegisterExtension(second);
  ASSERT_EQ(OptionsFrames()->GetCount(), 6);
  const Integer firstID = OptionsFrames()->GetInfo(4)->ID;
  EXPECT_GT(firstID, 255);
  EXPECT_EQ(OptionsFrames()->GetInfo(5)->ID, firstID + 1);
  // The rebuild made their windows; without a page 21 they get no node.
  EXPECT_TRUE(first->Created);
  EXPECT_TRUE(second->Created);
  EXPECT_EQ(Outline(d->GetMenu()->GetRootNode()), u"Page 40\n  Page 42\nPage 44\n  Page 15\n");
  // Objects that are no frames are ignored.
  TMessageCounter other;
  OptionsFrames()->RegisterExtension(&other);
  EXPECT_EQ(OptionsFrames()->GetCount(), 6);
  OptionsFrames()->UnregisterExtension(first);
  EXPECT_FALSE(first->Created);
  EXPECT_EQ(OptionsFrames()->GetCount(), 5);
  // The service shows a registered page.
  EXPECT_EQ(OptionsFrames()->FrameShow(second, false), S_OK);
  EXPECT_EQ(OptionsFrames()->FrameShow(first, false), E_INVALIDARG);
}

// The main window's About procedure, as the editor sets it: the about box, modal and ownerless.
TEST_F(OptionsDialogTest, AboutShowsTheAboutBoxWhenTheMainWindowSetsIt) {
  SetOptionsAboutAction([](TObject*) { TZEPHSEAboutForm::Execute(); });
  TZEPHOptionsForm* d = Open();
  ASSERT_TRUE(d->GetAboutButton()->GetEnabled());
  String shown;
  TDialogDriver driver({[&](TCustomForm* box) {
    shown = box->ClassName();
    EXPECT_EQ(box->GetOwner(), nullptr);
    TDialogDriver::Key(VK_RETURN);
  }});
  d->GetAboutButton()->Click();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(shown, u"TZEPHSEAboutForm");
  EXPECT_EQ(OptionsDialog(), d);
}

// The editor's pages, registered as the main window does: children sorted by caption under the
// top-level page registered before them.
TEST_F(OptionsDialogTest, TheEditorsPagesFormTheirTree) {
  OptionsFrames()->Clear();
  OptionsFrames()->RegisterFrameClass<TZEPHSESkinInfoForm>(0);
  OptionsFrames()->RegisterFrameClass<TZEPHSESkinFontsForm>(1);
  OptionsFrames()->RegisterFrameClass<TZEPHSESkinEditorOptions>(0);
  OptionsFrames()->RegisterFrameClass<THintsPage>(1);
  OptionsFrames()->RegisterFrameClass<TZEPHSEOptionsEditingFrame>(1);
  OptionsFrames()->RegisterFrameClass<TZEPHOptionsFrameLang>(1);
  TZEPHOptionsForm* d = Open();
  EXPECT_EQ(Outline(d->GetMenu()->GetRootNode()), u"Skin\n  Fonts\nEditor\n  Editing\n  Options\n  Page 42\n");
}

}  // namespace
