#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Insight.Button.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.Objects.h"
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

// A page with tabs and an option, which reads its own settings from a configuration file.
class TTabbedPage : public TZEPHOptionsDialogCustomFrameWindow {
 public:
  explicit TTabbedPage(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
    SetName(u"TabbedPage");
    SetCaption(u"Tabbed");
    Tabs = Create<TZCLTabControl>(this);
    Tabs->SetParent(this);
    for (const Char* caption : {u"One", u"Two", u"Three"}) Tabs->GetTabs()->Add(caption);
    auto* option = Create<TZCLCheckBox>(this);
    option->SetParent(this);
    option->SetCaption(u"Tabbed option");
  }
  static Integer StaticFrameID() { return 46; }
  Integer GetFrameID() const override { return 46; }
  void ConfigLoad(TZCLIniFile* Ini, const String& Section) override {
    LoadedFrom = Ini;
    LoadedSection = Section;
  }
  TZCLTabControl* Tabs;
  TZCLIniFile* LoadedFrom = nullptr;
  String LoadedSection;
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

// An extension's page made of foreign windows (no controls of the program): a frame window with
// two fields, and the frame keyboard interfaces over them. Records what reached it.
class TKeyboardFrame : public TInterfacedObject,
                       public IZEPHOptionsDialogFrame,
                       public IZEPHOptionsFrameKeyboard,
                       public IZEPHOptionsFrameKeyboard2 {
  ZCL_CLASS(TKeyboardFrame, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHOptionsDialogFrame, IZEPHOptionsFrameKeyboard, IZEPHOptionsFrameKeyboard2)
 public:
  static constexpr const Char* ClassName = u"TestForeignField";
  HRESULT GetName(String& Name) override {
    Name = u"Foreign";
    return S_OK;
  }
  HWND CreateFrame(HWND Parent) override {
    WNDCLASS c;
    if (!GetClassInfo(nullptr, ClassName, c)) {
      c.lpfnWndProc = &FieldProc;
      c.lpszClassName = ClassName;
      RegisterClass(c);
    }
    Window = CreateWindowEx(0, ClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, Parent);
    for (HWND& field : Fields) field = CreateWindowEx(0, ClassName, u"", WS_CHILD | WS_VISIBLE, 4, 4, 60, 20, Window);
    return Window;
  }
  void DestroyFrame() override {
    if (Window) DestroyWindow(Window);
    Window = nullptr;
  }
  void Notification(Integer) override {}

  bool DialogChar(Integer CharCode, Integer) override {
    Calls += u"char " + String(1, Char(CharCode)) + u";";
    return TakeChars;
  }
  bool DialogKey(Integer KeyCode, Integer) override {
    Calls += u"key " + IntToStr(KeyCode) + u";";
    return TakeKeys;
  }
  bool SelectFirstControl() override { return Select(0, u"first"); }
  bool SelectLastControl() override { return Select(1, u"last"); }
  bool SelectNextControl(bool Forward, bool TabPressed) override {
    const Integer at = GetFocus() == Fields[1] ? 1 : 0;
    Calls += String(u"next ") + (Forward ? u"+" : u"-") + (TabPressed ? u"tab;" : u"arrow;");
    const Integer to = at + (Forward ? 1 : -1);
    if (to < 0 || to > 1) return false;
    SetFocus(Fields[to]);
    return true;
  }

  static LRESULT FieldProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_GETDLGCODE) return GDlgCode;
    if (Msg == WM_KEYDOWN) GReceived += u"down " + IntToStr(Integer(WParam)) + u";";
    if (Msg == WM_CHAR) GReceived += u"char " + String(1, Char(WParam)) + u";";
    return DefWindowProc(Window, Msg, WParam, LParam);
  }
  static inline LRESULT GDlgCode = 0;
  static inline String GReceived;

  HWND Window = nullptr;
  HWND Fields[2] = {};
  String Calls;
  bool TakeChars = true;
  bool TakeKeys = true;

 private:
  bool Select(Integer Index, const Char* What) {
    Calls += String(What) + u";";
    SetFocus(Fields[Index]);
    return true;
  }
};

class TMessageCounter : public TZCLUnknownObject, public IZEPHMessageHook {
  ZCL_CLASS(TMessageCounter, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHMessageHook)
 public:
  void CoreMessage(Cardinal Message, Integer, void*, HRESULT&) override { ++Counts[Message]; }
  std::map<Cardinal, Integer> Counts;
};

IPtr<IZEPHString> KeyPath(const String& Path) { return IPtr<IZEPHString>(Create<TZEPHStringAdapter>(Path)); }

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

// A configuration file that cannot be written (a full disk, a read-only profile) is no applied
// change: the user is told, the dialog stays with Apply on offer, and the file keeps its contents.
TEST_F(OptionsDialogTest, AConfigurationFileThatCannotBeWrittenIsReportedAndKeepsApplyOnOffer) {
  TZCLIniFile* config = CoreConfigGetIniFile();
  const std::filesystem::path file = StringToUTF8(config->GetFileName());
  config->WriteInteger(u"Options", u"WriteTest", 1);
  ASSERT_TRUE(config->UpdateFile());
  const auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  // The safe save writes "<file>.new" first: a folder in its place fails the write, even for root.
  const std::filesystem::path blocker = file.string() + ".new";
  std::filesystem::create_directory(blocker);
  TZEPHOptionsForm* d = Open();
  config->WriteInteger(u"Options", u"WriteTest", 2);
  Page<TSkinPage>(40)->DoModified(false);
  String reported;
  TDialogDriver driver({[&](TCustomForm* box) {
    ASSERT_TRUE(box->ClassNameIs(u"TZCLMessageDialog"));
    reported = static_cast<TZCLMessageDialog*>(box)->GetTextLabel()->GetCaption();
    TDialogDriver::Key(VK_RETURN);
  }});
  d->GetOkButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(driver.StepsRun(), 1u);
  EXPECT_EQ(reported, u"The settings could not be saved to \"" + config->GetFileName() + u"\".");
  ASSERT_EQ(OptionsDialog(), d);
  EXPECT_TRUE(d->GetApplyButton()->GetEnabled());
  EXPECT_EQ(bytes(), before);
  EXPECT_TRUE(config->GetModified());

  // Once the file can be written, OK writes it and closes.
  std::filesystem::remove(blocker);
  d->GetOkButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(OptionsDialog(), nullptr);
  std::unique_ptr<TZCLIniFile, void (*)(TObject*)> written(Create<TZCLIniFile>(config->GetFileName()), &Free);
  EXPECT_EQ(written->ReadInteger(u"Options", u"WriteTest", 0), 2);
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

// The skin page is 503 x 511 and the editor page 516 wide, more than the stored container: the
// dialog grows until the container holds each page whole, above the footer, on a screen at most
// 800 pixels high too.
TEST_F(OptionsDialogTest, TheContainerHoldsTheLargestPageWholeAboveTheFooter) {
  OptionsFrames()->Clear();
  OptionsFrames()->RegisterFrameClass<TZEPHSESkinInfoForm>(0);
  OptionsFrames()->RegisterFrameClass<TZEPHSESkinFontsForm>(1);
  OptionsFrames()->RegisterFrameClass<TZEPHSESkinEditorOptions>(0);
  OptionsFrames()->RegisterFrameClass<TZEPHSEOptionsEditingFrame>(1);
  OptionsFrames()->RegisterFrameClass<TZEPHOptionsFrameLang>(1);
  for (const Integer screen : {1080, 768}) {
    TZEPHOptionsForm* d = Open();
    ASSERT_NE(d, nullptr);
    d->FitScreen(screen);
    Headless::RunUntilIdle();
    TZEPHOptionsDialogFrameContainer* c = d->GetContainer();
    EXPECT_GE(c->GetClientHeight(), 511) << screen;
    EXPECT_GE(c->GetClientWidth(), 516) << screen;
    EXPECT_LE(c->GetTop() + c->GetHeight(), d->GetBackground()->GetViewInfo().Footer.Top) << screen;
    EXPECT_LE(c->GetLeft() + c->GetWidth(), d->GetBackground()->GetClientWidth()) << screen;
    EXPECT_LE(d->GetHeight(), screen) << screen;
    Free(d);
    Headless::RunUntilIdle();
  }
}

TEST_F(OptionsDialogTest, ResetAsksFirstAndTheEditorsDialogHasNoSettingsReset) {
  std::vector<bool> restarts;
  const TZEPHOptionsRestarter previous = SetOptionsRestarter([&](bool Profile) { restarts.push_back(Profile); });
  auto answer = [](bool Yes) {
    return [Yes](TCustomForm* form) {
      ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
      auto* box = static_cast<TZCLMessageDialog*>(form);
      EXPECT_EQ(box->GetCaption(), u"Options");
      EXPECT_EQ(box->GetIconKind(), dikWarning);
      const std::vector<TZCLButton*> buttons = box->VisibleButtons();
      ASSERT_EQ(buttons.size(), 2u);
      EXPECT_TRUE(buttons[1]->GetDefault());  // No
      if (Yes)
        TDialogDriver::Click(buttons[0]);
      else
        TDialogDriver::Key(VK_RETURN);
    };
  };
  TDialogDriver driver({answer(false), answer(true), answer(true)});

  TZEPHOptionsForm* d = Open();
  EXPECT_EQ(d->GetResetButton()->GetDropDownMenu(), d->GetResetMenu());
  EXPECT_TRUE(d->GetResetPageItem()->GetDefault());
  EXPECT_FALSE(d->GetResetSettingsItem()->GetVisible());
  d->GetResetProfileItem()->Click();
  EXPECT_TRUE(restarts.empty());
  d->GetResetProfileItem()->Click();
  EXPECT_EQ(restarts, std::vector<bool>{true});
  Free(d);

  // The general dialog offers it: every page is reset and saved before the restart.
  SetOptionsDialogClass(nullptr);
  GSettings.Value = 7;
  d = Open();
  ASSERT_TRUE(d->GetResetSettingsItem()->GetVisible());
  d->GetResetSettingsItem()->Click();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(restarts, (std::vector<bool>{true, false}));
  EXPECT_EQ(GSettings.Value, -1);
  SetOptionsRestarter(previous);
}

TEST_F(OptionsDialogTest, FrameShowTakesThePageAndTabFromAConfiguration) {
  OptionsFrames()->RegisterFrameClass<TTabbedPage>(0);
  auto* adapter = Create<TZEPHConfigAdapter>();
  IPtr<IZEPHConfig> config(adapter);
  auto set = [&](const Char* Key, Integer Value) { config->SetValueAsInt32(KeyPath(Key).get(), Value); };
  // No dialog open, none to be made: the show fails.
  set(u"!\\Id", 46);
  EXPECT_EQ(OptionsFrames()->FrameShow(config.get(), false), E_FAIL);

  set(u"!\\Page", 2);
  ASSERT_EQ(OptionsFrames()->FrameShow(config.get(), true), S_OK);
  Headless::RunUntilIdle();
  TZEPHOptionsForm* d = OptionsDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetActiveInfo()->ID, 46);
  TTabbedPage* page = Page<TTabbedPage>(46);
  EXPECT_EQ(page->Tabs->GetActiveIndex(), 2);
  EXPECT_EQ(page->LoadedFrom, static_cast<TZCLIniFile*>(adapter->GetObject()));
  EXPECT_EQ(page->LoadedSection, u"TabbedPage");

  // Without "!\Page" the first tab; without "!\Id", or with a negative one, nothing.
  config->Delete(KeyPath(u"!\\Page").get());
  EXPECT_EQ(OptionsFrames()->FrameShow(config.get(), false), S_OK);
  EXPECT_EQ(page->Tabs->GetActiveIndex(), 0);
  set(u"!\\Id", -3);
  EXPECT_EQ(OptionsFrames()->FrameShow(config.get(), false), E_INVALIDARG);
  config->Delete(KeyPath(u"!\\Id").get());
  EXPECT_EQ(OptionsFrames()->FrameShow(config.get(), false), E_INVALIDARG);
  // No frame: the page shown last.
  Focus(d, 42);
  EXPECT_EQ(OptionsFrames()->FrameShow(nullptr, false), S_OK);
  EXPECT_EQ(d->GetActiveInfo()->ID, 42);
}

TEST_F(OptionsDialogTest, SearchFindsPagesTheirControlsAndTheFooter) {
  OptionsFrames()->RegisterFrameClass<TTabbedPage>(1);
  TZEPHOptionsForm* d = Open();
  // Buttons are found by their hints.
  d->GetApplyButton()->SetHint(u"Apply the changes");
  TZCLUIInsightCandidates* found = Create<TZCLUIInsightCandidates>();
  d->GetBackground()->GetSearchButton()->BuildSearchQueue(found);
  std::map<String, TZCLUIInsightCandidate*> byText;
  for (Integer i = 0; i < found->GetCount(); ++i) byText[found->GetItem(i)->Text] = found->GetItem(i);
  for (const Char* text : {u"Page 40", u"Page 42", u"Page 15", u"Tabbed", u"Tabbed option", u"Apply the changes"})
    EXPECT_EQ(byText.count(text), 1u) << StringToUTF8(text);
  ASSERT_EQ(byText.count(u"Tabbed option"), 1u);
  EXPECT_EQ(byText[u"Tabbed option"]->Path, u"Page 44 \u00BB Tabbed");
  EXPECT_EQ(byText[u"Page 42"]->Path, u"Page 40");

  // Choosing an option shows its page.
  d->GetBackground()->GetSearchButton()->SelectCandidate(byText[u"Tabbed option"]->Clone());
  EXPECT_EQ(d->GetActiveInfo()->ID, 46);
  d->GetBackground()->GetSearchButton()->SelectCandidate(byText[u"Page 42"]->Clone());
  EXPECT_EQ(d->GetActiveInfo()->ID, 42);
  Free(found);
  // The marker goes before the dialog.
  if (TZCLUIInsightHighlightWindow* marker = d->GetBackground()->GetSearchButton()->GetHighlight()) Free(marker);
}

TEST_F(OptionsDialogTest, TheTreeHasTheThinScrollBarsOfTheDialogsData) {
  if (!FindEmbeddedResource(u"TdmDialogsData", u"RCDATA")) GTEST_SKIP() << "the dialogs data module is not embedded";
  std::unique_ptr<TdmDialogsData, void (*)(TdmDialogsData*)> data(
      Create<TdmDialogsData>(static_cast<TComponent*>(nullptr)), [](TdmDialogsData* M) { Free(M); });
  TZEPHOptionsForm* d = Open();
  TZCLStyleScrollBox* style = d->GetMenu()->GetStyleScrollBox();
  EXPECT_EQ(style->GetStyleCollection(), data->GetTinyScrollBars());
  std::unique_ptr<TZCLTreeList, void (*)(TZCLTreeList*)> plain(Create<TZCLTreeList>(static_cast<TComponent*>(nullptr)),
                                                               [](TZCLTreeList* L) { Free(L); });
  for (TScrollBarKind kind : {sbVertical, sbHorizontal})
    EXPECT_LT(style->GetBarThickness(kind), plain->GetStyleScrollBox()->GetBarThickness(kind)) << Integer(kind);
}

TEST_F(OptionsDialogTest, TopLevelCaptionsAreBoldAndPagesWithoutSubPagesHaveASquare) {
  OptionsFrames()->RegisterFrameClass<TTestPage<50>>(0);
  TZEPHOptionsForm* d = Open();
  TZEPHOptionsMenu* menu = d->GetMenu();
  menu->Repaint();
  Headless::RunUntilIdle();
  auto row = [&](Integer ID) {
    TRect r;
    EXPECT_TRUE(menu->GetNodeScreenBounds(menu->GetRootNode()->FindNode(OptionsFrames()->FindByID(ID), true), r));
    return r;
  };
  auto rgb = [](TColor C) { return uint32_t((C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF)); };
  auto pixel = [&](const TPoint& P) {
    return Headless::WindowPixel(menu->GetHandle(), menu->ScreenToClient(P)) & 0xFFFFFF;
  };
  // A solid 5 x 5 square of the colour somewhere in the row (text never makes one).
  auto hasSquare = [&](const TRect& r, TColor C) {
    for (Integer y = r.Top; y + 5 <= r.Bottom; ++y)
      for (Integer x = r.Left; x + 5 <= r.Right; ++x) {
        bool solid = true;
        for (Integer i = 0; i < 25 && solid; ++i) solid = pixel(TPoint(x + i % 5, y + i / 5)) == rgb(C);
        if (solid) return true;
      }
    return false;
  };
  // Rows blend with the panel's menu area.
  const uint32_t menuArea = rgb(TZEPHDialogResources::Instance()->MenuArea);
  for (Integer id : {42, 44, 15, 50}) EXPECT_EQ(pixel(TPoint(row(id).Right - 2, row(id).Top + 1)), menuArea) << id;
  EXPECT_TRUE(hasSquare(row(42), 0x0068EF));
  EXPECT_TRUE(hasSquare(row(50), 0x808080));
  EXPECT_FALSE(hasSquare(row(40), 0x808080));
  // Bold text covers more of its row than the same text in the normal weight.
  auto textPixels = [&](const TRect& r) {
    const uint32_t background = pixel(TPoint(r.Right - 2, r.Top + 1));
    Integer count = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) count += pixel(TPoint(x, y)) != background;
    return count;
  };
  EXPECT_GT(textPixels(row(50)) * 10, textPixels(row(42)) * 11);
  // The colours follow the application's colour schema.
  const TZCLColorSchema schema = TZCLApplication::GetColorSchema();
  const bool native = TZCLApplication::GetUseNativeColorSchema();
  TZCLApplication::SetColorSchema(TZCLColorSchema::Create(120, 100));
  EXPECT_NE(menu->SquareColor(menu->GetRootNode()->GetChild(0)->GetChild(0)), TColor(0x0068EF));
  TZCLApplication::SetColorSchema(schema);
  TZCLApplication::SetUseNativeColorSchema(native);
}

// Pages below a top-level page are ordered by caption, numbers by value and case ignored, equal
// captions in the order they came; top-level pages stay in registration order. A caption that
// changes (a new language) moves its page.
TEST_F(OptionsDialogTest, SubPagesAreSortedByCaptionAndTopLevelPagesKeepTheirOrder) {
  OptionsFrames()->Clear();
  OptionsFrames()->RegisterFrameClass<TTestPage<50>>(0);
  OptionsFrames()->RegisterFrameClass<TTestPage<10>>(1);
  OptionsFrames()->RegisterFrameClass<TTestPage<9>>(1);
  OptionsFrames()->RegisterFrameClass<TTestPage<3>>(0);
  OptionsFrames()->RegisterFrameClass<TTestPage<2>>(1);
  TZEPHOptionsForm* d = Open();
  TZCLTreeListNode* root = d->GetMenu()->GetRootNode();
  EXPECT_EQ(Outline(root), u"Page 50\n  Page 9\n  Page 10\nPage 3\n  Page 2\n");
  EXPECT_TRUE(dynamic_cast<TZEPHOptionsMenuSubClass*>(d->GetMenu()->GetSubClass()));
  EXPECT_TRUE(dynamic_cast<TZEPHOptionsMenuItem*>(root->GetChild(0)));
  Page<TTestPage<10>>(10)->SetCaption(u"page 1");
  Page<TTestPage<50>>(50)->SetCaption(u"A first");
  Page<TTestPage<3>>(3)->SetCaption(u"A before");
  d->GetMenu()->UpdateCaptions();
  EXPECT_EQ(Outline(root), u"A first\n  page 1\n  Page 9\nA before\n  Page 2\n");
  Page<TTestPage<10>>(10)->SetCaption(u"Same");
  Page<TTestPage<9>>(9)->SetCaption(u"same");
  d->GetMenu()->UpdateCaptions();
  EXPECT_EQ(root->GetChild(0)->GetChild(0)->Data, OptionsFrames()->FindByID(10));
}

// A foreign page that offers the frame keyboard: it fills the container, Tab and the arrows move
// through its fields and out of it into the form, back in at its last field, and its dialog keys
// and characters go to it first.
TEST_F(OptionsDialogTest, KeysMoveThroughAForeignPageThatOffersTheFrameKeyboard) {
  OptionsFrames()->Clear();
  OptionsFrames()->RegisterFrameClass<TTestPage<21>>(0);
  auto* frame = Create<TKeyboardFrame>();
  IPtr<IZEPHOptionsDialogFrame> frameRef(frame);
  OptionsFrames()->RegisterExtension(frame);
  TZEPHOptionsForm* d = Open();
  const Integer id = OptionsFrames()->GetInfo(1)->ID;
  Focus(d, id);
  ASSERT_EQ(d->GetActiveItem()->GetInfo()->ID, id);
  ASSERT_TRUE(frame->Window);
  TZEPHOptionsDialogFrameContainer* container = d->GetContainer();
  TRect r;
  GetClientRect(frame->Window, r);
  EXPECT_EQ(r.Size(), container->GetClientRect().Size());
  container->SetWidth(container->GetWidth() - 20);
  GetClientRect(frame->Window, r);
  EXPECT_EQ(r.Size(), container->GetClientRect().Size());

  TKeyboardFrame::GReceived.clear();
  SetFocus(frame->Fields[0]);
  Headless::RunUntilIdle();
  TDialogDriver::Key(VK_TAB);
  Headless::RunUntilIdle();
  EXPECT_EQ(GetFocus(), frame->Fields[1]);
  TDialogDriver::Key(VK_UP);
  Headless::RunUntilIdle();
  EXPECT_EQ(GetFocus(), frame->Fields[0]);
  TDialogDriver::Key(VK_DOWN);
  Headless::RunUntilIdle();
  // Past its last field Tab leaves the page for the form's next stop.
  TDialogDriver::Key(VK_TAB);
  Headless::RunUntilIdle();
  EXPECT_EQ(frame->Calls, u"next +tab;next -arrow;next +arrow;next +tab;");
  const HWND outside = GetFocus();
  ASSERT_TRUE(outside);
  EXPECT_FALSE(IsChild(container->GetHandle(), outside));
  EXPECT_TRUE(FindControl(outside));
  // Shift+Tab comes back in at the last field; the fields never saw the keys.
  frame->Calls.clear();
  TDialogDriver::KeyWith(VK_SHIFT, VK_TAB);
  Headless::RunUntilIdle();
  EXPECT_EQ(frame->Calls, u"last;");
  EXPECT_EQ(GetFocus(), frame->Fields[1]);
  EXPECT_EQ(TKeyboardFrame::GReceived, u"");

  // Characters and dialog keys go to the page first; what it takes goes no further.
  frame->Calls.clear();
  TDialogDriver::Key(Word('A'), u'a');
  Headless::RunUntilIdle();
  frame->TakeChars = false;
  TDialogDriver::Key(Word('B'), u'b');
  TDialogDriver::Key(VK_RETURN);
  TDialogDriver::Key(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_EQ(frame->Calls, u"char a;char b;key 13;key 27;");
  EXPECT_EQ(TKeyboardFrame::GReceived, u"down 65;down 66;char b;");
  EXPECT_EQ(OptionsDialog(), d);
  // A field that wants Tab gets it, and the character it makes.
  TKeyboardFrame::GDlgCode = DLGC_WANTTAB;
  frame->Calls.clear();
  TKeyboardFrame::GReceived.clear();
  TDialogDriver::Key(VK_TAB);
  Headless::RunUntilIdle();
  TKeyboardFrame::GDlgCode = 0;
  EXPECT_EQ(frame->Calls, u"");
  EXPECT_EQ(TKeyboardFrame::GReceived, u"down 9;char \t;");
  // Escape the page does not take closes the dialog.
  frame->TakeKeys = false;
  TDialogDriver::Key(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_EQ(OptionsDialog(), nullptr);
}

TEST_F(OptionsDialogTest, TheWindowKeepsItsPlaceAndFitsASmallScreen) {
  TZEPHOptionsForm* d = Open();
  d->SetBounds(100, 120, d->GetWidth(), d->GetHeight());
  const Integer menuTop = d->GetMenu()->GetTop(), profileTop = d->GetProfileLabel()->GetTop();
  const Integer height = d->GetClientHeight();
  // The whole header band goes, not just its caption's line of text.
  const Integer caption = d->GetBackground()->GetViewInfo().HeaderHeight();
  ASSERT_GT(caption, d->GetBackground()->GetViewInfo().CaptionHeight);
  d->FitScreen(1080);
  EXPECT_TRUE(d->GetBackground()->GetShowCaption());
  d->FitScreen(800);
  d->FitScreen(600);
  EXPECT_FALSE(d->GetBackground()->GetShowCaption());
  EXPECT_EQ(d->GetMenu()->GetTop(), menuTop - caption);
  EXPECT_EQ(d->GetProfileLabel()->GetTop(), profileTop - caption);
  EXPECT_EQ(d->GetClientHeight(), height - caption);
  // Pages follow a change of DPI.
  OptionsFrames()->UpdateDpi(144);
  EXPECT_EQ(Page<TSkinPage>(40)->GetCurrentPPI(), 144);
  Free(d);
  EXPECT_TRUE(CoreConfigGetIniFile()->ExistsKey(u"Options", u"WindowRect"));
  d = Open();
  EXPECT_EQ(d->GetLeft(), 100);
  EXPECT_EQ(d->GetTop(), 120);
}

}  // namespace
