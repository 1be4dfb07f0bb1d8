// Scripts written in the running editor as a designer writes them, bare and under openbox: the
// custom variables script through F12, its text read back through the display's clipboard.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"

namespace {

class ScriptsOnX11 : public EditorOnX11 {
 protected:
  void Type(const std::string& Text) { Xdotool({"type", "--delay", "40", Text}); }

  // Opens the custom variables script's editor (F12) with its text selected.
  bool OpenCustomVariables(TX11Window& Editor) {
    Focus(FMain);
    Keys("F12");
    if (!WaitShown(1, "F12 opened no editor")) return false;
    if (!FindWindow(FDisplay, "^Script Editor - Custom Variables", Editor, 5000)) return Failed("not the script editor");
    Focus(Editor);
    Keys("ctrl+a");
    return true;
  }

  // The script editor's text, copied to the display's clipboard, with its line breaks as "\n".
  std::string EditorText() {
    Keys("ctrl+a");
    Keys("ctrl+c");
    std::string text;
    EXPECT_TRUE(ReadClipboard(FDisplay, text)) << "nothing on the clipboard";
    std::string plain;
    for (char c : text)
      if (c != '\r') plain += c;
    return plain;
  }

  // The message box in front of the main window, named as it is, and the rows of its text.
  bool MessageBox(TX11Window& Box, int& Rows) {
    if (!WaitShown(1, "no message box")) return false;
    if (!PollUntil([&] { return OtherWindow("^ZEPH Skin Editor - ", FMain, Box); }, 5000))
      return Failed("no message box named as the main window");
    TXwdImage screen;
    std::string error;
    Rows = 0;
    PollUntil([&] { return CaptureScreen(FDisplay, screen, error) && (Rows = TextRows(screen, Box)) > 0; }, 5000);
    return true;
  }

  // Escape on the changed script: the dialog asks, No closes it unkept; then the editor closes.
  bool DiscardAndClose(const TX11Window& Editor) {
    Keys("Escape");
    if (!WaitShown(2, "Escape after typing asks nothing")) return false;
    TX11Window box;
    if (!OtherWindow("^Script Editor - Custom Variables", Editor, box)) return Failed("no question box");
    Focus(box);
    Keys("n");
    if (!WaitShown(0, "the script editor stays")) return false;
    return CloseEditor();
  }
};

// What is typed stays as typed: Ctrl+V pastes once, and after "L." (a component) the completion
// offers the component's members, so that "Set(" stays "Set(" and adds no line.
TEST_P(ScriptsOnX11, TheScriptEditorKeepsWhatIsTyped) {
  ASSERT_TRUE(StartEditor());
  TX11Window editor;
  ASSERT_TRUE(OpenCustomVariables(editor));
  Type("var L: TComponent;");
  Keys("Return");
  Type("abc");
  Keys("shift+Home");
  Keys("ctrl+c");
  Keys("End");
  Keys("ctrl+v");
  Keys("Return");
  Type("L.");
  ASSERT_TRUE(WaitShown(2, "no completion after \"L.\""));
  Type("Set('Template', 1);");
  EXPECT_EQ(EditorText(), "var L: TComponent;\nabcabc\nL.Set('Template', 1);");
  // Closed without keeping the text.
  ASSERT_TRUE(DiscardAndClose(editor));
  ExpectNoXErrors(FEditor.Stderr);
}

// Home goes to the line's start, so Home, Shift+End takes the whole line: a line typed over it
// with its own indent keeps that one indent, and Enter after it indents the next line as much
// (the indent kept by Home and the one typed piled up, and Enter repeated both).
TEST_P(ScriptsOnX11, HomeAndShiftEndPileUpNoIndent) {
  ASSERT_TRUE(StartEditor());
  TX11Window editor;
  ASSERT_TRUE(OpenCustomVariables(editor));
  Type("begin");
  Keys("Return");
  Type("  foo;");
  Keys("Home");
  Keys("shift+End");
  Type("  bar;");
  Keys("Return");
  Type("baz;");
  EXPECT_EQ(EditorText(), "begin\n  bar;\n  baz;");
  ASSERT_TRUE(DiscardAndClose(editor));
  ExpectNoXErrors(FEditor.Stderr);
}

// After a call the completion offers the members of the class the routine returns: "Paren" after
// "FindObject('Play')." completes to the component's Parent.
TEST_P(ScriptsOnX11, CompletionAfterACallOffersTheMembersOfItsResult) {
  ASSERT_TRUE(StartEditor());
  TX11Window editor;
  ASSERT_TRUE(OpenCustomVariables(editor));
  Type("FindObject('Play').");
  ASSERT_TRUE(WaitShown(2, "no completion after the call"));
  Type("Paren");
  Keys("Return");
  EXPECT_EQ(EditorText(), "FindObject('Play').Parent");
  ASSERT_TRUE(DiscardAndClose(editor));
  ExpectNoXErrors(FEditor.Stderr);
}

// An invalid custom variables script is reported by its message, not a stack trace; saving fails
// until it is corrected, but Exit still leaves without saving when the user says so.
TEST_P(ScriptsOnX11, AnInvalidCustomVariablesScriptIsReportedAndExitStillLeaves) {
  ASSERT_TRUE(StartEditor());
  TX11Window editor;
  ASSERT_TRUE(OpenCustomVariables(editor));
  Type("x := 1.5;");
  Keys("ctrl+Return");
  TX11Window box;
  int rows = 0;
  ASSERT_TRUE(MessageBox(box, rows));
  EXPECT_LE(rows, 2) << "the box holds more than the message: see app-x11-custom-variables.ppm";
  if (rows > 2) {
    TXwdImage screen;
    std::string error;
    if (CaptureScreen(FDisplay, screen, error)) SavePpm(screen, "app-x11-custom-variables.ppm");
  }
  Focus(box);
  Keys("Return");
  ASSERT_TRUE(WaitShown(0, "the box stays"));
  // Exit asks whether to save, saying why it cannot tell; No leaves.
  ASSERT_TRUE(RequestClose(FDisplay, std::stoul(FMain.Id)));
  ASSERT_TRUE(MessageBox(box, rows));
  EXPECT_GE(rows, 2) << "the question does not say why";
  Focus(box);
  Keys("n");
  EXPECT_EQ(FEditor.Wait(60000), 0) << FEditor.Stderr;
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScriptsOnX11, ::testing::Bool(), Desktops);

}  // namespace
