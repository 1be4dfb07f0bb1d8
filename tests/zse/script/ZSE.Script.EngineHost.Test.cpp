/*
 * Runs scripts against a live skin manager and checks their effect on real forms, resources,
 * settings and dialogs. The fixture registers a test package format, points the skin folders at a
 * temporary place and creates the form Main; tests then add named objects and reach them from
 * scripts through Eval, which returns a value as text, or Run, which executes statements. Work put
 * on the main thread's queue matters in two places: a skin change waits there until
 * CheckSynchronize, and a modal window gets its answering key from there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "os/OS.Files.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Strings.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zse/engine/SkinPackageTestSupport.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/script/ZSE.Script.EngineHost.h"
#include "zse/script/ZSE.Script.TestUtil.h"

namespace {

// The deleter is a plain function pointer, so each owner must be given one, here &Free, when it is
// constructed.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// A skin object with a link to another one of its class.
class TEngineHostItem : public TComponent {
  ZCL_CLASS(TEngineHostItem, TComponent)
 public:
  using TComponent::TComponent;
  static void DeclareProperties(TClassDeclaration<TEngineHostItem>& D) {
    // The same field serves for reading and writing, which lets a script Get and Set the link by
    // name.
    D.Property(u"Buddy", &TEngineHostItem::FBuddy, &TEngineHostItem::FBuddy);
  }
  // A plain link that owns nothing; it stays null until a script sets it.
  TEngineHostItem* FBuddy = nullptr;
};

// A skin object whose content goes to the clipboard.
class TEngineHostCopier : public TComponent, public IZSEHandlerCopyToClipboard {
  ZCL_CLASS(TEngineHostCopier, TComponent)
  RTL_INTERFACES(TComponent, IZSEHandlerCopyToClipboard)
 public:
  using TComponent::TComponent;
  // Counts the calls, so a test can tell that a script's call arrived here.
  void CopyToClipboard() override { ++Copies; }
  Integer Copies = 0;
};

// Packages of identity "TST5": details, version and the files as the engine keeps them.
class TTestFormat : public TZSESkinFormat {
  ZCL_CLASS(TTestFormat, TZSESkinFormat)
 public:
  static String GetExtension() { return u".tst5"; }
  static TZSESkinSignature GetSignature() { return TZSESkinSignature::Make("TST5", 1); }
  static void Load(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent&) { ReadTestPackage(Stream, Skin); }
  // A current skin with one form; the schema's ID keeps its settings file.
  static void Write(const String& FileName, const String& ID, const String& FormName) {
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    skin->GetDetails()->SetVersion(SkinEngineVersion);
    // ID and FormName go into the XML as they are, so they must not hold characters that XML
    // reserves.
    const String schema = u"<skin ID=\"" + ID + u"\"><forms><form name=\"" + FormName + u"\"/></forms></skin>";
    skin->GetFiles()->Add(u"Schema", sfkDocument,
                          IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(StringView(schema))));
    TFileStream file(FileName, fmCreate);
    WriteTestPackage(&file, GetSignature(), skin.get());
  }
};

// Shared ground for the tests: SetUp changes program-wide state such as skin folders, formats and
// the error hook, and TearDown puts it back. Manager is the program's own skin manager, not one
// made for the test.
struct EngineHost : ::testing::Test {
  void SetUp() override {
    RegisterProperties<TEngineHostItem>();
    // The closing slash is needed because tests append file names directly.
    Folder = UTF8ToString(TempDir()) + u"/skins/";
    ForceDirectories(Folder);
    SetSkinFolders(Folder, Folder + u"program/");
    SkinFormats()->Add(TTestFormat::StaticClass());
    // Errors are collected instead of shown, so a test can assert that a load raised none. The
    // hook captures this and must be cleared before the fixture goes.
    ZSEShowLoadError = [this](const String& Text) { LoadErrors.push_back(Text); };
    Manager = SkinManager();
    Main = Manager->CreateForm(u"Main");
  }
  void TearDown() override {
    // The handler points at this fixture, so it must not outlive it.
    Application->OnModalBegin = nullptr;
    // The built-in skin's identity again for the tests after these.
    TOwned<TZSESkin> none(Create<TZSESkin>(), &Free);
    Manager->LoadFromSkin(none.get());
    Manager->UnloadSkin();
    SkinFormats()->Remove(TTestFormat::StaticClass());
    SetSkinFolders(u"", u"");
    ZSEShowLoadError = nullptr;
  }
  // An object comes back as the digits of its handle, which callers turn into a number again for
  // TzsObjectHandles::ObjectOf.
  std::string Eval(const String& Expr) {
    TScriptRun run(u"var r: Variant; begin r := " + Expr + u" end.");
    return run.Str(u"r");
  }
  void Run(const String& Statements) { TScriptRun(u"begin " + Statements + u" end."); }
  // Answers the next modal window with a key; Seen gets the window.
  void AnswerWith(WORD Key, std::function<void(TCustomForm*)> Seen = nullptr) {
    Answer = Key;
    OnSeen = std::move(Seen);
    // The handler stays in place after one window: later windows get the same key and callback
    // until the next AnswerWith or TearDown.
    Application->OnModalBegin = {this, &EngineHost::ModalBegin};
  }
  // The window is shown once its loop runs.
  void ModalBegin(TObject*) {
    TZCLMainThread::QueueProc([this] {
      TCustomForm* form = Screen->GetActiveForm();
      // Comes before the key press, while the window is still open, so that a callback can read it
      // or change what Return will accept.
      if (OnSeen && form) OnSeen(form);
      Headless::KeyPress(Answer);
    });
  }
  TZSEManager* Manager = nullptr;
  TZSEScene* Main = nullptr;
  String Folder;
  std::vector<String> LoadErrors;
  WORD Answer = 0;
  std::function<void(TCustomForm*)> OnSeen;
};

TEST_F(EngineHost, IsTheProgramsHost) {
  EXPECT_NE(dynamic_cast<TZSEScriptEngineHost*>(ScriptHost()), nullptr);
  // The flag is program-wide; the test ends with it switched on.
  UIAnimationsEnabled = false;
  EXPECT_EQ(Eval(u"IsFadingEnabled"), "False");
  UIAnimationsEnabled = true;
  EXPECT_EQ(Eval(u"IsFadingEnabled"), "True");
}

TEST_F(EngineHost, FindsObjectsThemeStylesAndResourcesOfTheRunningSkin) {
  auto* menu = new TEngineHostItem(Main);
  menu->SetName(u"Menu1");
  auto* button = new TEngineHostItem(Main);
  button->SetName(u"Button1");
  TZSESkinTheme* theme = Manager->GetTheme();
  auto* accent = static_cast<TZCLResourceColor*>(theme->GetItems()->Add(u"Accent", TZCLResourceColor::StaticClass()));

  // The name is given in lower case on purpose: lookup ignores case, as it does for the theme
  // prefix below. A missing object gives 0, a missing resource an empty value.
  EXPECT_EQ(TzsObjectHandles::ObjectOf(Variant(std::stoll(Eval(u"FindObject('main')")))), Main);
  EXPECT_EQ(TzsObjectHandles::ObjectOf(Variant(std::stoll(Eval(u"FindObject('theme:hint')")))), theme->GetStyleHint());
  EXPECT_EQ(TzsObjectHandles::ObjectOf(Variant(std::stoll(Eval(u"FindObject('Theme:Misc')")))), theme->GetStyleMisc());
  EXPECT_EQ(Eval(u"FindObject('Nothing')"), "0");
  EXPECT_EQ(TzsObjectHandles::ObjectOf(Variant(std::stoll(Eval(u"FindResource('Accent')")))), accent);
  EXPECT_EQ(Eval(u"FindResource('Missing')"), "");

  // A component-typed property written by name takes the skin's object of that name.
  Run(u"FindObject('Button1').Set('Buddy', 'Menu1')");
  EXPECT_EQ(button->FBuddy, menu);
  EXPECT_EQ(Eval(u"FindObject('Button1').Get('Buddy')"), "Menu1");
  // An object of another class leaves the link as it was.
  Run(u"FindObject('Button1').Set('Buddy', 'Main')");
  EXPECT_EQ(button->FBuddy, menu);

  // The bindings helpers read a pin of the object of that name.
  EXPECT_EQ(Eval(u"BindingsGetDataAsText('Main', 'CurrentDPI')"), "96");
  // Adding 1 shows that the helper returns a number: 96 + 1 is 97.
  EXPECT_EQ(Eval(u"BindingsGetDataAsInteger('Main', 'CurrentDPI') + 1"), "97");
  EXPECT_EQ(Eval(u"BindingsGetDataAsText('Nothing', 'CurrentDPI')"), "");

  // Resource updates are bracketed on the theme's items.
  Run(u"BeginUpdateResources()");
  // The lock count is still 1 after the script has ended, so the bracket may be opened and closed
  // by separate scripts.
  EXPECT_EQ(theme->GetItems()->GetLockCount(), 1);
  Run(u"EndUpdateResources()");
  EXPECT_EQ(theme->GetItems()->GetLockCount(), 0);

  auto* copier = new TEngineHostCopier(Main);
  copier->SetName(u"Copier");
  // Menu1 does not implement the clipboard interface, so one call is counted, not two.
  Run(u"FindObject('Copier').CopyToClipboard; FindObject('Menu1').CopyToClipboard");
  EXPECT_EQ(copier->Copies, 1);
}

TEST_F(EngineHost, CustomSettingsKeepTheirTypeAndSurviveAReload) {
  // The two packages differ in schema ID, which keeps their settings apart.
  TTestFormat::Write(Folder + u"Mine.tst5", u"DMINE", u"MineMain");
  TTestFormat::Write(Folder + u"Other.tst5", u"DOTHER", u"OtherMain");
  TZSESkinPackage mine, other;
  ASSERT_TRUE(TZSESkinManager::FindPackageByName(u"Mine", mine));
  ASSERT_TRUE(TZSESkinManager::FindPackageByName(u"Other", other));
  Manager->LoadSkin(mine, true);
  ASSERT_NE(Manager->FindForm(u"MineMain"), nullptr);

  EXPECT_EQ(Eval(u"ConfigGet('Volume', 7)"), "7");
  // Gone is first stored and then set to Null, which removes it: later reads fall back to the
  // default they pass.
  Run(u"ConfigSet('Volume', 5); ConfigSet('Title', 'Night'); ConfigSet('Gone', 1); ConfigSet('Gone', Null)");
  EXPECT_EQ(Eval(u"ConfigGet('Volume', 7) + 1"), "6");  // an integer, not text
  EXPECT_EQ(Eval(u"ConfigGet('Gone', 'none')"), "none");

  // The other skin has no Volume of its own and gets the default 7. Back in the first one, the
  // stored 5 is read again, and 5 + 1 gives 6.
  Manager->LoadSkin(other, true);
  EXPECT_EQ(Eval(u"ConfigGet('Volume', 7)"), "7");
  Manager->LoadSkin(mine, true);
  EXPECT_EQ(Eval(u"ConfigGet('Volume', 7) + 1"), "6");
  EXPECT_EQ(Eval(u"ConfigGet('Title', '')"), "Night");
  EXPECT_EQ(Eval(u"ConfigGet('Gone', 'none')"), "none");
  EXPECT_TRUE(LoadErrors.empty());
}

TEST_F(EngineHost, ApplySkinLoadsAfterTheScriptAndOnlyAFoundPackage) {
  TTestFormat::Write(Folder + u"Other.tst5", u"DOTHER", u"OtherMain");
  // The answer says whether a package was found, not whether it has been loaded: the load waits in
  // the queue.
  EXPECT_EQ(Eval(u"ApplySkin('Missing')"), "False");
  EXPECT_EQ(Eval(u"ApplySkin('Other')"), "True");
  // The skin that ran the script is still there until the queue runs.
  EXPECT_EQ(Manager->FindForm(u"OtherMain"), nullptr);
  EXPECT_EQ(Manager->FindForm(u"Main"), Main);
  TZCLMainThread::CheckSynchronize();
  EXPECT_NE(Manager->FindForm(u"OtherMain"), nullptr);
  EXPECT_EQ(Manager->GetPackage().GetDisplayName(), u"Other");
  EXPECT_TRUE(LoadErrors.empty());

  // A host that goes away first takes its queued load with it.
  {
    TOwned<TZSEScriptEngineHost> host(Create<TZSEScriptEngineHost>(), &Free);
    // SetScriptHost returns the former host, which must be back in place before the closing brace
    // frees this one.
    IZSEScriptHost* previous = SetScriptHost(host.get());
    EXPECT_EQ(Eval(u"ApplySkin('')"), "True");
    SetScriptHost(previous);
  }
  // The load queued by the freed host must not run here, so the package is still Other.
  TZCLMainThread::CheckSynchronize();
  EXPECT_EQ(Manager->GetPackage().GetDisplayName(), u"Other");
}

TEST_F(EngineHost, DockAndUndockThroughTheManagersSites) {
  TZSEScene* library = Manager->CreateForm(u"Library");
  auto* site = Create<TZSELayoutDockSite>();
  site->SetParent(Main->GetLayout());
  site->SetName(u"Site");
  site->GetAllowedForms()->Add(library);
  // An empty name in Dock looks for a site that has the form as its default, so Library can dock
  // that way and Main cannot.
  site->GetAllowedForms()->SetDefault(library);

  EXPECT_EQ(Eval(u"FindObject('Main').Dock('')"), "False");      // no site takes it by default
  EXPECT_EQ(Eval(u"FindObject('Main').Dock('Site')"), "False");  // not one of the site's forms
  EXPECT_EQ(Eval(u"FindObject('Library').Dock('Nowhere')"), "False");
  EXPECT_EQ(Eval(u"FindObject('Library').Undock"), "False");  // floating
  EXPECT_EQ(Eval(u"FindObject('Library').Dock('')"), "True");
  EXPECT_EQ(site->GetDockedForm(), library);
  EXPECT_EQ(Eval(u"FindObject('Library').Dock('Site')"), "True");  // already there
  EXPECT_EQ(Eval(u"FindObject('Library').Undock"), "True");
  EXPECT_EQ(site->GetDockedForm(), nullptr);
  EXPECT_FALSE(library->GetDocked());
  // Docked again so that the restriction set next has something to hold.
  EXPECT_EQ(Eval(u"FindObject('Library').Dock('Site')"), "True");
  site->SetRestriction(ldsrNoUndocking);
  EXPECT_EQ(Eval(u"FindObject('Library').Undock"), "False");
  EXPECT_EQ(site->GetDockedForm(), library);
}

TEST_F(EngineHost, ParentOfLayoutItems) {
  TZSEScene* second = Manager->CreateForm(u"Second");
  // Box and Inner both start directly under Main's layout, so each later change of parent comes
  // from a script.
  auto* box = Create<TZSELayoutItem>();
  box->SetName(u"Box");
  box->SetParent(Main->GetLayout());
  auto* inner = Create<TZSELayoutItem>();
  inner->SetName(u"Inner");
  inner->SetParent(Main->GetLayout());

  Run(u"FindObject('Inner').Parent := FindObject('Box')");
  EXPECT_EQ(inner->GetParentItem(), box);
  // A scene as the parent stands for its form layout.
  Run(u"FindObject('Box').Parent := FindObject('Second')");
  EXPECT_EQ(box->GetParentItem(), second->GetLayout());
  // Inner moved to the second form along with Box, since its own parent did not change.
  EXPECT_EQ(inner->GetParentItem(), box);
  auto* item = new TEngineHostItem(Main);
  item->SetName(u"Plain");
  // A plain component is neither a layout item nor a scene. The script stops with an error and
  // Inner keeps its parent.
  EXPECT_NE(ScriptError(u"begin FindObject('Inner').Parent := FindObject('Plain') end.").find("Invalid class typecast"),
            std::string::npos);
  EXPECT_EQ(inner->GetParentItem(), box);
}

TEST_F(EngineHost, MessagesAndPickersAreTheProgramsDialogs) {
  UIAnimationsEnabled = false;
  String text, caption;
  // The callback stores into locals of this test, so it must be replaced or dropped before they go
  // out of scope. Another kind of window would leave text empty and fail the check.
  AnswerWith(VK_RETURN, [&](TCustomForm* Form) {
    caption = Form->GetCaption();
    if (auto* box = dynamic_cast<TZCLMessageDialog*>(Form)) text = box->GetTextLabel()->GetCaption();
  });
  Application->SetTitle(u"Skin Player");
  // The script receives a backslash and an n as two characters; ShowMessage turns them into a line
  // break, CR LF.
  Run(u"ShowMessage('Two\\nlines')");
  EXPECT_EQ(text, u"Two\r\nlines");
  EXPECT_EQ(caption, u"Skin Player");

  TZSESkinTheme* theme = Manager->GetTheme();
  auto* accent = static_cast<TZCLResourceColor*>(theme->GetItems()->Add(u"Accent", TZCLResourceColor::StaticClass()));
  accent->SetValue(0xFF102030);
  // The colour is set in the open dialog and then accepted with Return, which writes it to the
  // resource.
  AnswerWith(VK_RETURN, [](TCustomForm* Form) {
    if (auto* dialog = dynamic_cast<TZCLColorPickerDialog*>(Form)) dialog->GetPicker()->SetColor(0xFF405060);
  });
  EXPECT_EQ(Eval(u"ExecuteColorPicker(FindResource('Accent'))"), "True");
  EXPECT_EQ(accent->GetValue(), 0xFF405060u);
  // The picker is changed here too, but Escape drops the change: the resource keeps 0xFF405060.
  AnswerWith(VK_ESCAPE, [](TCustomForm* Form) {
    if (auto* dialog = dynamic_cast<TZCLColorPickerDialog*>(Form)) dialog->GetPicker()->SetColor(0xFF000000);
  });
  EXPECT_EQ(Eval(u"ExecuteColorPicker(FindResource('Accent'))"), "False");
  EXPECT_EQ(accent->GetValue(), 0xFF405060u);

  auto* font = static_cast<TZCLResourceFont*>(theme->GetItems()->Add(u"Body", TZCLResourceFont::StaticClass()));
  font->SetName(u"DejaVu Sans");
  // Leaving out the callback also clears the colour one from before.
  AnswerWith(VK_ESCAPE);
  EXPECT_EQ(Eval(u"ExecuteFontPicker(FindResource('Body'))"), "False");
  EXPECT_EQ(font->GetName(), u"DejaVu Sans");
  AnswerWith(VK_RETURN);
  EXPECT_EQ(Eval(u"ExecuteFontPicker(FindResource('Body'))"), "True");
  // Nil is refused without a dialog, another resource class is an error.
  EXPECT_EQ(Eval(u"ExecuteFontPicker(FindResource('Missing'))"), "False");
  EXPECT_NE(ScriptError(u"begin ExecuteFontPicker(FindResource('Accent')) end.").find("Invalid class typecast"),
            std::string::npos);
  // Switches the program-wide flag back on for the tests that follow.
  UIAnimationsEnabled = true;
}

}  // namespace
