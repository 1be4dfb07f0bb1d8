// One project after another as a designer opens them, bare and under openbox: nothing of a project
// shows in the next, a project written by hand opens, and an open that fails leaves the editor
// with the project it had, unsaved changes and all, every panel drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ScriptedProject.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ProjectTestSupport.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

constexpr uint32_t ScriptColor = 0x1E90FF, OtherColor = 0xFF4169E1;

// A generation-5 project of the given files (name, kind, content), as one is written by hand.
struct TProjectFile {
  const Char* Name;
  TZSESkinFileKind Kind;
  std::string Data;
};
void WriteProject(const std::string& FileName, const std::vector<TProjectFile>& Files) {
  TOwned<TZSESkin> skin = Make<TZSESkin>();
  skin->GetDetails()->SetVersion(SkinEngineVersion);
  for (const TProjectFile& f : Files) AddFile(skin.get(), f.Name, f.Kind, f.Data);
  TFileStream stream(UTF8ToString(FileName), fmCreate);
  TZEPHSEProjectFormat::StaticClass()->Save(&stream, skin.get(), {});
}

// A schema with one form of one property, its layout a container (Layout, unless given), editor
// data of its own shape, a language file and a script.
void WriteHandWrittenProject(const std::string& FileName, const std::string& Layout = "<item class=\"Container\"/>") {
  WriteProject(FileName, {{u"Schema", sfkDocument,
                           "<skin><forms><form name=\"ZEPHMainForm\"><properties>"
                           "<property name=\"Caption\" value=\"Hand\"/></properties></form></forms></skin>"},
                          {u"ZEPHMainForm", sfkDocument, Layout},
                          {u"SkinEditor", sfkDocument, "<editor><guidelines/><todo text=\"\"/></editor>"},
                          {u"English", sfkIni, "[Main]\r\nTitle=Hand\r\n"},
                          {u"Main", sfkScript, "procedure OnLoad;\r\nbegin\r\nend;\r\n"}});
}

class ProjectsInARowOnX11 : public EditorOnX11 {
 protected:
  // A program folder of the test's own: no skin settings of earlier tests.
  void SetUp() override {
    EditorOnX11::SetUp();
    if (FProgram.empty()) return;  // skipped
    UseOwnProgramFolder("projects");
  }

  // Opens Project through File > Open, answering No when asked to save the project before; true
  // once the window carries Title (when given).
  bool OpenThroughMenu(const std::string& Project, const std::string& Title, bool AskedToSave = false) {
    Focus(FMain);
    Keys("ctrl+o");
    if (AskedToSave) {
      TX11Window question;
      if (!WaitShown(1, "not asked to save") || !Box(question)) return Failed("no question");
      Focus(question);
      Keys("n");
      // The open dialog may follow the question at once and take its place among the shown
      // windows: wait for the question itself to go.
      if (!PollUntil([&] { return !Visible(question); }, 20000)) return Failed("the question stays");
    }
    TX11Window open;
    if (!FindWindow(FDisplay, "^Open$", open, 20000)) return Failed("no open dialog");
    Focus(open);
    Xdotool({"type", "--delay", "20", Project});
    Keys("Return");
    if (Title.empty()) return true;
    if (!FindWindow(FDisplay, Title, FMain, 30000)) return Failed("not opened: " + Project);
    return true;
  }

  // Whether Window is still mapped on the screen.
  bool Visible(const TX11Window& Window) {
    std::string ids;
    RunX11Tool(FDisplay, {"xdotool", "search", "--onlyvisible", "--name", "."}, &ids);
    std::istringstream list(ids);
    for (std::string id; std::getline(list, id);)
      if (id == Window.Id) return true;
    return false;
  }

  // The pixels of Color on the screen inside the main window.
  long Count(uint32_t Color) {
    TXwdImage screen;
    std::string error;
    if (!CaptureScreen(FDisplay, screen, error)) return -1;
    long n = 0;
    for (long y = std::max(0L, FMain.Y); y < std::min<long>(screen.Height, FMain.Y + FMain.Height); ++y)
      for (long x = std::max(0L, FMain.X); x < std::min<long>(screen.Width, FMain.X + FMain.Width); ++x)
        n += screen.Pixel(int(x), int(y)) == (Color & 0xFFFFFF);
    return n;
  }

  // The structure tree draws: its panel (below its tabs and search box, left of the desktop) is not
  // one black block.
  bool TreeDraws() {
    return PollUntil(
        [&] {
          TXwdImage screen;
          std::string error;
          if (!CaptureScreen(FDisplay, screen, error)) return false;
          FScreen = screen;
          long black = 0, all = 0;
          for (long y = FMain.Y + 200; y < FMain.Y + 400; ++y)
            for (long x = FMain.X + 10; x < FMain.X + 200; ++x, ++all) black += screen.Pixel(int(x), int(y)) == 0;
          return black < all / 2;
        },
        20000);
  }

  // The box shown over the main window, at least MinHeight high: named, as the main window is,
  // after the program.
  bool Box(TX11Window& Found, long MinHeight = 0) {
    std::string ids;
    RunX11Tool(FDisplay, {"xdotool", "search", "--onlyvisible", "--name", "^ZEPH Skin Editor"}, &ids);
    for (size_t start = 0, end; start < ids.size(); start = end + 1) {
      end = std::min(ids.find('\n', start), ids.size());
      Found.Id = ids.substr(start, end - start);
      if (!Found.Id.empty() && Found.Id != FMain.Id && ReadGeometry(FDisplay, Found) && Found.Height >= MinHeight)
        return true;
    }
    return false;
  }

  // The error box an open that fails shows, answered. The open's progress dialog before it is named
  // after the program too, and may stay a while on a busy machine: a strip 87 pixels high, where
  // the box with its report is more than twice as high.
  bool DismissError() {
    TX11Window box;
    if (!PollUntil([&] { return Box(box, 180); }, 30000)) return Failed("no error box");
    Focus(box);
    Keys("Return");
    return WaitShown(0, "the error box stays");
  }
};

// A project's loaded script leaves with it: the project opened next shows as it does opened at
// a start, not in the colour the script before gave its background.
TEST_P(ProjectsInARowOnX11, AProjectsLoadedScriptDoesNotRunInTheNextOne) {
  const std::string scripted = TempDir() + "/Scripted.zcs5proj", plain = TempDir() + "/Plain.zcs5proj";
  ASSERT_TRUE(WriteScriptedProject(UTF8ToString(scripted)));
  WriteEditorTestProject(UTF8ToString(plain), false, OtherColor);
  ASSERT_TRUE(StartEditor(false, scripted));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, ScriptColor, form)) << "the script's colour does not show";

  ASSERT_TRUE(OpenThroughMenu(plain, "^ZEPH Skin Editor - Plain\\.zcs5proj$"));
  // Once the form shows, in its colour or in the script's, after the script would have run.
  ASSERT_TRUE(PollUntil([&] { return Count(OtherColor) > 2000 || Count(ScriptColor) > 2000; }, 20000))
      << "the plain project does not show";
  EXPECT_TRUE(FormShows(FDisplay, FMain, OtherColor, form)) << "the plain form is not in its own colour";
  EXPECT_EQ(Count(ScriptColor), 0) << "the script of the project before ran in it";
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// A small project written by hand, whose editor data has a shape of its own, opens from the
// command line with every panel drawn.
TEST_P(ProjectsInARowOnX11, AHandWrittenProjectOpens) {
  const std::string project = TempDir() + "/Hand.zcs5proj";
  WriteHandWrittenProject(project);
  KnownProfile(FProgram);
  FEditor.Program = FProgram;
  ASSERT_TRUE(FEditor.Start({project}, {"DISPLAY=" + FDisplay, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  FWatcher = std::make_unique<TX11Watcher>(FDisplay);
  // A failed open shows its error before the window.
  ASSERT_TRUE(FindStayingWindow(FDisplay, "^ZEPH Skin Editor - ", FMain)) << "no editor window";
  std::string title;
  RunX11Tool(FDisplay, {"xdotool", "getwindowname", FMain.Id}, &title);
  EXPECT_EQ(title, "ZEPH Skin Editor - Hand.zcs5proj\n") << "the project did not open";
  EXPECT_TRUE(TreeDraws()) << "the structure tree is black; see app-x11-hand-written.ppm";
  SavePpm(FScreen, "app-x11-hand-written.ppm");
  FBaseline = FWatcher->ShownWindows();
  Focus(FMain);
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// An open that fails after the designer deleted the form's background: the error shows, then the
// editor is back on the project, still without its background, its tree drawn; closing asks to
// save the change.
TEST_P(ProjectsInARowOnX11, AFailedOpenLeavesTheProjectWithItsUnsavedChange) {
  const std::string project = TempDir() + "/Kept.zcs5proj", broken = TempDir() + "/Broken.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project));
  // A layout the engine fails on: an alignment it does not know.
  WriteHandWrittenProject(broken,
                          "<layout><items><item class=\"Container\"><properties>"
                          "<property name=\"Alignment\" value=\"Sideways\"/></properties></item></items></layout>");
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  // The background, right of the button, selected and deleted: its row leaves the structure tree.
  Focus(FMain);
  Click(form.Left + form.Width() * 3 / 4, form.Top + form.Height() * 3 / 4);
  const TArea tree{FMain.X + 10, FMain.Y + 200, FMain.X + 200, FMain.Y + 300};
  std::vector<uint32_t> selected, now;
  ASSERT_TRUE(SettledPixels(FDisplay, {tree}, selected));
  Keys("Delete");
  ASSERT_TRUE(PollUntil([&] { return SettledPixels(FDisplay, {tree}, now, 5000) && now != selected; }, 20000))
      << "the background stays in the tree";

  ASSERT_TRUE(OpenThroughMenu(broken, "", true));
  ASSERT_TRUE(DismissError());
  ASSERT_TRUE(FindStayingWindow(FDisplay, "^ZEPH Skin Editor - ", FMain));
  std::string title;
  RunX11Tool(FDisplay, {"xdotool", "getwindowname", FMain.Id}, &title);
  EXPECT_EQ(title, "ZEPH Skin Editor - Kept.zcs5proj\n") << "not the project before";
  EXPECT_TRUE(TreeDraws()) << "the structure tree is black; see app-x11-failed-open.ppm";
  SavePpm(FScreen, "app-x11-failed-open.ppm");
  EXPECT_TRUE(PollUntil([&] { return Count(TEditorTestProject::FormColor) == 0; }, 10000))
      << "the deleted background is back";
  // The change is still unsaved: closing asks.
  ASSERT_TRUE(RequestClose(FDisplay, std::stoul(FMain.Id)));
  EXPECT_TRUE(WaitShown(1, "closing asks nothing"));
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ProjectsInARowOnX11, ::testing::Bool(), Desktops);

}  // namespace
