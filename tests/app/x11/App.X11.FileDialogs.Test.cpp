// The file dialogs as a designer meets them with a project kept in a folder of its own, bare and
// under openbox: File > Open, Save As, Build As and a texture's image Open start in the project's
// folder (Build As offering the package's name there), through the desktop's chooser portal and
// through the program's own chooser; a file that is no image is reported by its name, without the
// error's insides; the choosers' titles speak the language chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "os/FakeFileChooserPortal.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "support/X11Requests.h"
#include "zephse/main/EditorTestProject.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return Text;
}

class FileDialogsOnX11 : public EditorOnX11 {
 protected:
  // The program in a folder of the test's own, beside a home folder and a folder of skins that holds
  // the project, a second project and a text file.
  void SetUp() override {
    EditorOnX11::SetUp();
    if (FProgram.empty()) return;  // skipped
    UseOwnProgramFolder("file-dialogs");
    const std::string root = fs::path(FProgram).parent_path().string();
    FHome = root + "/home";
    FSkins = root + "/skins/";
    fs::create_directories(FHome);
    fs::create_directories(FSkins);
    WriteEditorTestProject(UTF8ToString(FSkins + "Nice.zcs5proj"));
    fs::copy_file(FSkins + "Nice.zcs5proj", FSkins + "Other.zcs5proj");
    std::ofstream(FSkins + "notes.txt") << "Colours to try: sea green, royal blue.\n";
  }

  // The editor with the project; Bus: the session bus it finds (one where no one answers: none).
  bool Start(const std::string& Bus) {
    return StartEditor(false, FSkins + "Nice.zcs5proj",
                       {"HOME=" + FHome, "XDG_CONFIG_HOME=" + FHome + "/.config", "DBUS_SESSION_BUS_ADDRESS=" + Bus});
  }
  std::string NoBus() const { return "unix:path=" + FHome + "/no-bus"; }

  // The texture editor on the form's background: selected by a click right of the button, its
  // Texture property found through the inspector's search (below the inspector's kind tabs) and
  // opened with Enter once the rows have been filtered, a moment after the typing.
  bool OpenTextureEditor(TX11Window& Editor) {
    TArea form;
    if (!FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) return Failed("the form does not show");
    Focus(FMain);
    Click(form.Left + form.Width() * 3 / 4, form.Top + form.Height() * 3 / 4);
    const TArea rows{FMain.X + 10, FMain.Y + 505, FMain.X + 295, FMain.Y + FMain.Height - 40};
    std::vector<uint32_t> before, after;
    if (!SettledPixels(FDisplay, {rows}, before)) return Failed("the inspector does not settle");
    Click(FMain.X + 150, FMain.Y + 487);
    Xdotool({"type", "--delay", "25", "Texture"});
    if (!PollUntil([&] { return SettledPixels(FDisplay, {rows}, after, 5000) && after != before; }, 30000))
      return Failed("the search filters no rows");
    Keys("Down");
    Keys("Return");
    return FindWindow(FDisplay, "^Texture Property$", Editor, 30000) ? true : Failed("no texture editor");
  }

  // Presses Keys in Window until the chooser portal has had one call more than Before: keys pressed
  // while the program still answers the call before are not taken.
  bool AskPortal(TFakeFileChooserPortal& Portal, const TX11Window& Window, const std::string& Keys, size_t Before) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      Focus(Window);
      this->Keys(Keys);
      if (PollUntil([&] { return Portal.Calls().size() > Before; }, 3000)) return true;
    }
    return Failed(Keys + " asks the portal nothing");
  }

  // In Window, Keys open the program's own chooser titled Title; Name (when given) is typed into
  // it and the chooser is answered with Enter.
  bool Choose(const TX11Window& Window, const std::string& Keys, const std::string& Title,
              const std::string& Name = {}) {
    Focus(Window);
    this->Keys(Keys);
    TX11Window chooser;
    if (!FindWindow(FDisplay, Title, chooser, 30000)) return Failed(Keys + ": no chooser " + Title);
    Focus(chooser);
    if (!Name.empty()) Xdotool({"type", "--delay", "20", Name});
    this->Keys("Return");
    return true;
  }

  // No file of the user's was written into the home folder (the desktop's libraries keep their
  // caches in hidden folders there).
  void ExpectHomeUntouched() {
    for (const auto& entry : fs::directory_iterator(FHome))
      if (entry.path().filename().string()[0] != '.') ADD_FAILURE() << "written into the home folder: " << entry.path();
  }

  std::string FHome, FSkins;
};

// The desktop's chooser is asked to start in the project's folder by every command, and Build As
// proposes the package's name; the titles are the usual ones.
TEST_P(FileDialogsOnX11, WithThePortalEveryChooserStartsInTheProjectsFolder) {
  TPrivateBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon could not start";
  TFakeFileChooserPortal portal(bus.Address());
  ASSERT_TRUE(portal.Ok());
  portal.Code = 1;  // every chooser is cancelled
  ASSERT_TRUE(Start(bus.Address()));
  const std::string folder = FSkins + std::string(1, '\0');
  struct TCase {
    const char* Keys;
    const char* Method;
    const char* Title;
    const char* Name;  // proposed; empty: none
  };
  const TCase cases[] = {{"ctrl+o", "OpenFile", "Open", ""},
                         {"ctrl+shift+s", "SaveFile", "Save As", ""},
                         {"ctrl+shift+F9", "SaveFile", "Save As", "Nice.zcs5"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    const size_t before = portal.Calls().size();
    ASSERT_TRUE(AskPortal(portal, FMain, c.Keys, before));
    TFakeFileChooserPortal::TCall call = portal.Calls().back();
    EXPECT_EQ(call.Method, c.Method);
    EXPECT_EQ(call.Title, c.Title);
    EXPECT_EQ(call.Options["current_folder"], folder);
    EXPECT_EQ(call.Options["current_name"], c.Name);
  }
  TX11Window editor;
  ASSERT_TRUE(OpenTextureEditor(editor));
  ASSERT_TRUE(AskPortal(portal, editor, "ctrl+o", portal.Calls().size()));
  TFakeFileChooserPortal::TCall call = portal.Calls().back();
  EXPECT_EQ(call.Method, "OpenFile");
  EXPECT_EQ(call.Options["current_folder"], folder) << "the texture's image";
  Focus(editor);
  Keys("Escape");
  ASSERT_TRUE(PollUntil([&] { return !FindWindow(FDisplay, "^Texture Property$", editor, 500); }, 20000));
  // The inspector's search is part of the project's view state: closing asks to save it.
  ASSERT_TRUE(RequestClose(FDisplay, std::stoul(FMain.Id)));
  TX11Window question;
  ASSERT_TRUE(PollUntil([&] { return OtherWindow("^ZEPH Skin Editor - ", FMain, question); }, 30000))
      << "closing asks nothing";
  Focus(question);
  Keys("n");
  EXPECT_EQ(FEditor.Wait(60000), 0) << FEditor.Stderr;
  ExpectHomeUntouched();
  ExpectNoXErrors(FEditor.Stderr);
}

// Without a portal the program's own chooser opens in the project's folder: a name typed bare is
// found there (another project, a text file for the texture) or written there (the package Build
// As proposes, a project saved anew). The text file is said to be no image, by its name.
TEST_P(FileDialogsOnX11, WithoutThePortalTheOwnChooserStartsInTheProjectsFolder) {
  ASSERT_TRUE(Start(NoBus()));
  ASSERT_TRUE(Choose(FMain, "ctrl+o", "^Open$", "Other.zcs5proj"));
  ASSERT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - Other\\.zcs5proj$", FMain, 30000))
      << "the project beside the first one was not found";

  ASSERT_TRUE(Choose(FMain, "ctrl+shift+F9", "^Save As$"));  // the name proposed
  EXPECT_TRUE(PollUntil([&] { return fs::exists(FSkins + "Other.zcs5"); }, 30000)) << "the package is not beside it";
  ASSERT_TRUE(WaitShown(0, "the Build As dialog stays"));

  TX11Window editor;
  ASSERT_TRUE(OpenTextureEditor(editor));
  ASSERT_TRUE(Choose(editor, "ctrl+o", "^Open$", "notes.txt"));
  TX11Window box;
  ASSERT_TRUE(PollUntil([&] { return OtherWindow("^ZEPH Skin Editor - ", FMain, box); }, 30000))
      << "no error for the text file";
  // The report, as a user copies it from the box.
  std::string report;
  ASSERT_TRUE(PollUntil(
      [&] {
        Focus(box);
        Keys("ctrl+a");
        Keys("ctrl+c");
        return ReadClipboard(FDisplay, report, 2000) && report.find("notes.txt") != std::string::npos;
      },
      30000))
      << "the error does not name the file: " << report;
  EXPECT_NE(report.find(FSkins + "notes.txt"), std::string::npos) << report;
  EXPECT_NE(Lower(report).find("not an image of a known format"), std::string::npos) << report;
  EXPECT_EQ(report.find("EInvalidGraphic"), std::string::npos) << report;
  EXPECT_EQ(report.find("0x"), std::string::npos) << "a stack trace: " << report;
  Focus(box);
  Keys("Return");
  Focus(editor);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the texture editor stays"));

  ASSERT_TRUE(Choose(FMain, "ctrl+shift+s", "^Save As$", "Again.zcs5proj"));
  EXPECT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - Again\\.zcs5proj$", FMain, 30000)) << "not saved anew";
  EXPECT_TRUE(fs::exists(FSkins + "Again.zcs5proj")) << "not saved beside the project";
  ASSERT_TRUE(CloseEditor());
  ExpectHomeUntouched();
  ExpectNoXErrors(FEditor.Stderr);
}

// A language's own titles for the choosers that carry none of their own.
TEST_P(FileDialogsOnX11, TheChoosersTitlesComeFromTheLanguageFile) {
  // A language of its own words for the two titles; everything else keeps the built-in texts.
  const std::string langs = fs::path(FProgram).parent_path().string() + "/Langs/";
  std::ofstream(langs + "Deutsch.lng", std::ios::binary)
      << "[File]\r\nName=Deutsch\r\nLangId=1031\r\n\r\n"
         "[CommonDialogs]\r\nOpenTitle=Oeffnen\r\nSaveTitle=Speichern unter\r\n";
  KnownProfile(FProgram);
  std::ofstream(ConfigFile(FProgram), std::ios::app) << "\r\n[System]\r\nLangFile=Deutsch.lng\r\n";
  ASSERT_TRUE(Start(NoBus()));
  TX11Window chooser;
  for (const auto& [keys, title] : std::vector<std::pair<std::string, std::string>>{
           {"ctrl+o", "^Oeffnen$"}, {"ctrl+shift+s", "^Speichern unter$"}}) {
    Focus(FMain);
    Keys(keys);
    ASSERT_TRUE(WaitShown(1, keys + " opens no chooser"));
    EXPECT_TRUE(FindWindow(FDisplay, title, chooser, 5000)) << keys << ": not titled " << title;
    Focus(chooser);
    Keys("Escape");
    ASSERT_TRUE(WaitShown(0, keys + ": the chooser stays"));
  }
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FileDialogsOnX11, ::testing::Bool(), Desktops);

}  // namespace
