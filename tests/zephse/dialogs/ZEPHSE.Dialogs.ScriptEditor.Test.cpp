/*
 * Drives the script editor dialog through scripted user input and checks the text, state and
 * result it leaves behind. A test hands TDialogDriver a list of steps and then calls Execute,
 * which returns once a step has closed the dialog; the steps store what they saw in captured
 * locals, and Done confirms that they all ran. Other tests call the completion, global variable
 * and styling helpers directly, without a dialog. Dark mode, the manager's theme, the expression
 * variables and the file chooser's answers outlive a test, so the tests that change them restore
 * or clear them at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "ActionImages.h"
#include "os/OS.Dialogs.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.CompletionPopup.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.PascalHighlighter.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// The deleter is a plain function pointer, so it has to be passed along with the object: objects
// made by Create are released through Free, not delete.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// The script is created without an owner component, which leaves the returned pointer as the one
// that frees it. Tests declare it before Execute so that it outlives the dialog.
TOwned<TZSEScript> NewScript(const String& Text = String()) {
  TOwned<TZSEScript> script(Create<TZSEScript>(static_cast<TComponent*>(nullptr)), &Free);
  script->SetText(Text);
  return script;
}

// Gives null when the form in front is another one, such as a message box; a step that is not sure
// which form it gets has to test the result first.
TZEPHSEScriptEditorForm* Editor(TCustomForm* Form) { return dynamic_cast<TZEPHSEScriptEditorForm*>(Form); }

// Answers the message box in front with the button of that caption.
TDialogDriver::TStep Answer(const String& Caption) {
  // The caption is captured by value because the step runs later, when the argument of Answer no
  // longer exists.
  return [Caption](TCustomForm* Form) {
    auto* box = dynamic_cast<TZCLMessageDialog*>(Form);
    ASSERT_NE(box, nullptr) << "no message box";
    // Captions are compared whole, with the accelerator mark, so callers pass "&Yes" and not
    // "Yes". The return after a click also keeps the failure below from being reported.
    for (TZCLButton* b : box->VisibleButtons())
      if (b->GetCaption() == Caption) return TDialogDriver::Click(b);
    ADD_FAILURE() << "no button " << StringToUTF8(Caption);
  };
}

class ScriptEditorTest : public ::testing::Test {
 protected:
  // Lets work queued by an earlier test finish, so that it cannot run in the middle of this test's
  // dialog steps.
  void SetUp() override { Headless::RunUntilIdle(); }
};

TEST_F(ScriptEditorTest, ThePlacementIsKeptInTheEditorsConfiguration) {
  TZCLIniFile* ini = CoreConfigGetIniFile();
  // Left 30, top 20, right 830 and bottom 620 make a window of 800 by 600 whose corner the first
  // step can recognise.
  ini->WriteRect(u"ZEPHSEScriptEditorForm", u"WindowRect", TRect(30, 20, 830, 620));
  TOwned<TZSEScript> script = NewScript();
  TPoint opened;
  TDialogDriver driver({[&](TCustomForm* form) {
    opened = form->GetBoundsRect().TopLeft();
    // Moves the window away from where it opened, so that the position read from the file at the
    // end can only come from saving on close.
    form->SetBounds(70, 60, form->GetWidth(), form->GetHeight());
    TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose")));
  }});
  TZEPHSEScriptEditorForm::Execute(script.get(), u"OnClick");
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(opened, TPoint(30, 20));
  EXPECT_EQ(ini->ReadRect(u"ZEPHSEScriptEditorForm", u"WindowRect").TopLeft(), TPoint(70, 60));
}

// Switching the appearance while the editor is open restyles it: the night highlighter on a dark style.
TEST_F(ScriptEditorTest, ADarkModeSwitchWhileOpenChangesTheHighlighter) {
  // The mode belongs to the application and not to the form, so it is remembered here and put back
  // on the last line.
  const TZCLBoolean before = TZCLApplication::GetDarkMode();
  TZCLApplication::SetDarkMode(TZCLBoolean::False);
  TOwned<TZSEScript> script = NewScript();
  // The form is created and loaded directly, since Execute would not return until the dialog
  // closed and the mode has to change while the form is alive.
  auto* form = Create<TZEPHSEScriptEditorForm>(static_cast<TComponent*>(nullptr));
  form->Load(script.get(), u"OnClick", TNotifyEvent());
  EXPECT_EQ(form->GetEditor()->GetHighlighter(), static_cast<TSourceHighlighter*>(form->GetHighlighter(false)));
  // Goes to dark and back to light, so that both directions are covered from the light start.
  for (bool dark : {true, false}) {
    TZCLApplication::SetDarkMode(dark ? TZCLBoolean::True : TZCLBoolean::False);
    // The restyling is checked only after the queued work has run; the same wait follows each
    // later change of mode or colour.
    Headless::RunUntilIdle();
    EXPECT_EQ(form->GetEditor()->GetHighlighter(), static_cast<TSourceHighlighter*>(form->GetHighlighter(dark))) << dark;
    EXPECT_EQ(form->GetCompletion()->GetColor(), TStylingHelper::StyleColor(u"EditBox.Colors.Content")) << dark;
  }
  // The form's own background decides, not the edit boxes' colour.
  TZCLApplication::SetDarkMode(TZCLBoolean::False);
  Headless::RunUntilIdle();
  ASSERT_FALSE(TZCLColors::IsDark(TStylingHelper::StyleColor(u"EditBox.Colors.Content")));
  // The application stays light and the check above has shown a light edit box colour, so this
  // dark grey on the form is the one thing that can select the night highlighter.
  form->GetStyle()->GetColorContent()->SetAsColor(TColor(0x202020));
  Headless::RunUntilIdle();
  EXPECT_EQ(form->GetEditor()->GetHighlighter(), static_cast<TSourceHighlighter*>(form->GetHighlighter(true)));
  Free(form);
  TZCLApplication::SetDarkMode(before);
}

// Import and Export show pictures 0 and 1 of the editor's action images.
TEST_F(ScriptEditorTest, ImportAndExportShowTheEditorsActionImages) {
  // A data module of the test's own supplies the expected pictures; it must live until Execute
  // returns because the step compares the buttons with it.
  TOwned<TdmSkinEditorData> data(Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr)), &Free);
  ASSERT_NE(data->GetImageList(u"ilActionImages"), nullptr);
  TOwned<TZSEScript> script = NewScript();
  TDialogDriver driver({[&](TCustomForm* form) {
    ExpectActionImages(form, data.get(), {{u"btnImport", 0}, {u"btnExport", 1}});
    TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose")));
  }});
  TZEPHSEScriptEditorForm::Execute(script.get(), u"OnClick");
  EXPECT_TRUE(driver.Done());
}

TEST_F(ScriptEditorTest, AnEmptyScriptShowsTheDefaultTextAndClosesWithoutAQuestion) {
  TOwned<TZSEScript> script = NewScript();
  String shown;
  TDialogDriver driver({[&](TCustomForm* form) {
    TZEPHSEScriptEditorForm* editor = Editor(form);
    ASSERT_NE(editor, nullptr);
    // The text is copied out while the form exists, to be compared with the script's default after
    // Execute has returned.
    shown = editor->GetEditor()->GetText();
    EXPECT_EQ(editor->GetCaption(), u"Script Editor - OnClick");
    EXPECT_FALSE(editor->GetParamsButton()->GetVisible());
    EXPECT_FALSE(editor->GetStatus()->GetVisible());
    TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose")));
  }});
  // Closing without a change gives false. The driver has no step for a message box, so a question
  // here would not be answered.
  EXPECT_FALSE(TZEPHSEScriptEditorForm::Execute(script.get(), u"OnClick"));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(shown, script->GetDefaultText());
  // The default text is only displayed: opening and closing must not write it into an empty
  // script.
  EXPECT_EQ(script->GetText(), u"");
}

TEST_F(ScriptEditorTest, EscapeAfterTypingAsksAndEachAnswerDoesWhatItSays) {
  struct TCase {
    const Char* Answer;
    bool Result;
    bool Applied;
  } cases[] = {{u"&Yes", true, true}, {u"&No", false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Answer));
    TOwned<TZSEScript> script = NewScript(u"procedure Execute(Sender: TComponent);\r\nbegin\r\nend;");
    // Starts from a compiled script in state 2, so that the state at the end tells an applied
    // text, 0, from an untouched one, still 2.
    script->Compile();
    ASSERT_EQ(script->GetState(), 2);
    bool asked = false;
    TDialogDriver driver({
        [](TCustomForm* form) {
          TZEPHSEScriptEditorForm* editor = Editor(form);
          // Caret positions count from zero, column first: this is the start of the third line, so
          // the typed comment and line break go in before "end;".
          editor->GetEditor()->SetCaretPos(TPoint(0, 2));
          TDialogDriver::Type(u"// x\r");
        },
        [](TCustomForm* form) {
          TZEPHSEScriptEditorForm* editor = Editor(form);
          EXPECT_TRUE(editor->GetModified());
          // Changed text that has not been compiled shows a warning and makes the compile button
          // available again.
          EXPECT_EQ(editor->GetStatus()->GetIcon(), vliWarning);
          EXPECT_TRUE(editor->GetCompileButton()->GetEnabled());
          TDialogDriver::Key(VK_ESCAPE);
        },
        // Cancel in the question keeps the dialog open: Escape asks again.
        [&](TCustomForm* form) {
          asked = dynamic_cast<TZCLMessageDialog*>(form) != nullptr;
          Answer(u"Cancel")(form);
        },
        [](TCustomForm* form) {
          // After Cancel the editor is in front again, not a message box, and the second Escape
          // brings up the question that the last step answers.
          ASSERT_NE(Editor(form), nullptr);
          TDialogDriver::Key(VK_ESCAPE);
        },
        Answer(c.Answer),
    });
    EXPECT_EQ(TZEPHSEScriptEditorForm::Execute(script.get(), u"x"), c.Result);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(asked);
    EXPECT_EQ(script->GetText().find(u"// x") != String::npos, c.Applied);
    // An applied text that was not compiled leaves the script in state 0.
    EXPECT_EQ(script->GetState(), c.Applied ? 0 : 2);
  }
}

// Follows one script through a failed compile, a correction and a second compile, then accepts it
// with Ctrl+Enter.
TEST_F(ScriptEditorTest, F9PutsTheCaretOnTheErrorAndACleanCompileDisablesTheButton) {
  TOwned<TZSEScript> script = NewScript(u"procedure Execute(Sender: TComponent);\r\nbegin\r\n  x := ;\r\nend;");
  TPoint caret;
  TDialogDriver driver({
      [](TCustomForm*) { TDialogDriver::Key(VK_F9); },
      [&](TCustomForm* form) {
        TZEPHSEScriptEditorForm* editor = Editor(form);
        caret = editor->GetEditor()->GetCaretPos();
        EXPECT_EQ(editor->GetStatus()->GetIcon(), vliError);
        EXPECT_TRUE(editor->GetStatus()->GetVisible());
        // The status names the line of the error, as the caret shows it.
        EXPECT_EQ(editor->GetStatus()->GetCaption().rfind(u"Error at 3:", 0), 0u)
            << StringToUTF8(editor->GetStatus()->GetCaption());
        // State 1 marks the failed compile. It is read from the form's working script, since the
        // script passed to Execute receives the text only when the dialog is accepted.
        EXPECT_EQ(editor->GetWorkingScript()->GetState(), 1);
        // Mend the line and compile again.
        editor->GetEditor()->SetSelection(TPoint(0, 2), TPoint(8, 2));
        TDialogDriver::Type(u"  Sender := nil;");
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_F9); },
      [](TCustomForm* form) {
        TZEPHSEScriptEditorForm* editor = Editor(form);
        EXPECT_EQ(editor->GetWorkingScript()->GetState(), 2);
        EXPECT_EQ(editor->GetStatus()->GetIcon(), vliSuccess);
        EXPECT_FALSE(editor->GetCompileButton()->GetEnabled());
        TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSEScriptEditorForm::Execute(script.get(), u"x"));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(caret.Y, 2);
  // In "  x := ;" the equals sign stands at column 5, so the caret has to be on it or further
  // right, near the missing expression.
  EXPECT_GE(caret.X, 5);
  EXPECT_EQ(script->GetText(), u"procedure Execute(Sender: TComponent);\r\nbegin\r\n  Sender := nil;\r\nend;");
  // Unlike a text applied without compiling, which ends in state 0, a text compiled cleanly before
  // it is accepted keeps state 2.
  EXPECT_EQ(script->GetState(), 2);
}

TEST_F(ScriptEditorTest, CompletionOffersQuotedResourcesAfterFindResourceAndSelectsTheFirstParameter) {
  TZSESkinTheme* theme = SkinManager()->GetTheme();
  // Added in reverse alphabetical order, so that finding Alpha.Color first in the list shows that
  // the entries are sorted.
  theme->GetItems()->AddItem(u"Zeta.Color", TZCLResourceColor::StaticClass());
  theme->GetItems()->AddItem(u"Alpha.Color", TZCLResourceColor::StaticClass());
  TOwned<TZSEScript> script = NewScript(u"begin\r\n\r\nend;");
  std::vector<TAutoCompleteEntry> offered;
  String line;
  TPoint selBegin, selEnd;
  TDialogDriver driver({
      [](TCustomForm* form) {
        Editor(form)->GetEditor()->SetCaretPos(TPoint(0, 1));
        TDialogDriver::Type(u"x := FindResource(");
      },
      [](TCustomForm*) { TDialogDriver::KeyWith(VK_CONTROL, VK_SPACE); },
      [&](TCustomForm* form) {
        TZEPHSEScriptEditorForm* editor = Editor(form);
        // The entries are copied before Return accepts the first of them and the step ends.
        offered = editor->GetCompletionEntries();
        EXPECT_TRUE(editor->GetCompletion()->GetActive());
        TDialogDriver::Key(VK_RETURN);
      },
      [&](TCustomForm* form) {
        TZEPHSEScriptEditorForm* editor = Editor(form);
        // Keeps the first result, since the same editor is refilled for the second half; the two
        // lines are later joined with a bar and compared at once.
        line = editor->GetEditor()->GetLine(1);
        // A method with two parameters: both placeholders, the first selected.
        editor->GetEditor()->SetText(u"begin\r\n  \r\nend;");
        editor->GetEditor()->SetCaretPos(TPoint(2, 1));
        TDialogDriver::Type(u"FormatFl");
      },
      [](TCustomForm*) { TDialogDriver::KeyWith(VK_CONTROL, VK_SPACE); },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [&](TCustomForm* form) {
        TSourceEdit* edit = Editor(form)->GetEditor();
        line = line + u"|" + edit->GetLine(1);
        selBegin = edit->GetBlockBegin();
        selEnd = edit->GetBlockEnd();
        TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose")));
      },
      Answer(u"&No"),
  });
  TZEPHSEScriptEditorForm::Execute(script.get(), u"x");
  EXPECT_TRUE(driver.Done());
  ASSERT_GE(offered.size(), 3u);
  EXPECT_EQ(offered[0].Kind, 0);
  EXPECT_EQ(offered[0].Name, u"Alpha.Color");
  EXPECT_EQ(offered[1].Name, u"Zeta.Color");
  // Besides the quoted resources of kind 0, entries of kind 3 may be offered here; other kinds
  // must stay out.
  for (const TAutoCompleteEntry& e : offered) EXPECT_TRUE(e.Kind == 0 || e.Kind == 3) << StringToUTF8(e.Name);
  EXPECT_EQ(line, u"x := FindResource('Alpha.Color'|  FormatFloat(Fmt{string}, Value{Extended})");
  // Two blanks, the eleven letters of FormatFloat and the bracket fill columns 0 to 13, so the
  // first placeholder starts at 14. Fmt{string} is eleven characters long, so the selection ends
  // at 25.
  EXPECT_EQ(selBegin, TPoint(14, 1));
  EXPECT_EQ(selEnd, TPoint(25, 1));
  // The theme belongs to the skin manager and not to this test, so the two added items would
  // otherwise stay for later tests.
  theme->GetItems()->Clear();
}

// What is typed stays as typed: Ctrl+V pastes once; after "L." (a component) the completion
// lists the component's members, not the global routines; "(" after a member name adds only "(".
TEST_F(ScriptEditorTest, PasteAndMemberCompletionKeepWhatIsTyped) {
  TOwned<TZSEScript> script = NewScript(
      u"procedure Execute(Sender: TComponent);\r\nvar L: TComponent;\r\nbegin\r\n  \r\nend;");
  std::vector<TAutoCompleteEntry> offered;
  String pasted, typed, completed;
  Integer lines = 0;
  TDialogDriver driver({
      [](TCustomForm* form) {
        Clipboard()->SetAsText(u"abc");
        Editor(form)->GetEditor()->SetCaretPos(TPoint(2, 3));
        TDialogDriver::KeyWith(VK_CONTROL, 'V');
      },
      [&](TCustomForm* form) {
        TSourceEdit* edit = Editor(form)->GetEditor();
        pasted = edit->GetLine(3);
        lines = edit->GetLineCount();
        edit->SetCaretPos(TPoint(2, 3));
        // Columns 2 to 5 are the pasted "abc", so the typing replaces it and the line becomes "
        // L.".
        edit->SetSelection(TPoint(2, 3), TPoint(5, 3));
        TDialogDriver::Type(u"L.");
      },
      [&](TCustomForm* form) {
        EXPECT_TRUE(Editor(form)->GetCompletion()->GetActive());
        offered = Editor(form)->GetCompletionEntries();
        // Typed while the list is open: the quotes, commas and brackets must reach the text
        // unchanged, without an entry being inserted in their place.
        TDialogDriver::Type(u"Set('Template', 1);");
      },
      [&](TCustomForm* form) {
        TSourceEdit* edit = Editor(form)->GetEditor();
        typed = edit->GetLine(3);
        // Packs both line counts into one number: 5 after the paste and 5 after the typing give
        // 505, so a line gained or lost at either point shows.
        lines = lines * 100 + edit->GetLineCount();
        edit->SetText(u"procedure Execute(Sender: TComponent);\r\nbegin\r\n  \r\nend;");
        edit->SetCaretPos(TPoint(2, 2));
        // The name is left unfinished on purpose: the bracket has to complete it to BeginUpdate
        // and then appear once itself.
        TDialogDriver::Type(u"Sender.BeginUpd(");
      },
      [&](TCustomForm* form) {
        completed = Editor(form)->GetEditor()->GetLine(2);
        TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose")));
      },
      Answer(u"&No"),
  });
  TZEPHSEScriptEditorForm::Execute(script.get(), u"x");
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(pasted, u"  abc");
  EXPECT_EQ(typed, u"  L.Set('Template', 1);");
  EXPECT_EQ(lines, 505) << "a line was added or lost";
  // A member completed by "(" is its bare name: the "(" typed follows it once.
  EXPECT_EQ(completed, u"  Sender.BeginUpdate(");
  bool set = false;
  for (const TAutoCompleteEntry& e : offered) {
    EXPECT_TRUE(e.Kind == 2 || e.Kind == 3) << StringToUTF8(e.Name);
    // SetLength begins like the wanted Set but is a global routine, so it shows whether globals
    // slip into the member list.
    EXPECT_NE(e.Name, u"SetLength");
    set = set || e.Name == u"Set";
  }
  EXPECT_TRUE(set) << "TComponent's Set is not offered";
}

// After a call the completion lists the members of the class the routine returns, as after a
// variable of that class, and completes one of them.
TEST_F(ScriptEditorTest, CompletionAfterACallListsTheMembersOfItsResult) {
  TOwned<TZSEScript> script = NewScript(u"begin\r\n  \r\nend;");
  std::vector<TAutoCompleteEntry> offered;
  String line;
  TDialogDriver driver({
      [](TCustomForm* form) {
        Editor(form)->GetEditor()->SetCaretPos(TPoint(2, 1));
        // The dot alone has to open the list; no Ctrl+Space is sent.
        TDialogDriver::Type(u"FindObject('Play').");
      },
      [&](TCustomForm* form) {
        EXPECT_TRUE(Editor(form)->GetCompletion()->GetActive());
        // Taken before more letters are typed, so that it holds the list as the dot opened it.
        offered = Editor(form)->GetCompletionEntries();
        TDialogDriver::Type(u"Paren");
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [&](TCustomForm* form) {
        line = Editor(form)->GetEditor()->GetLine(1);
        TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose")));
      },
      Answer(u"&No"),
  });
  TZEPHSEScriptEditorForm::Execute(script.get(), u"x");
  EXPECT_TRUE(driver.Done());
  const auto offers = [&](const Char* Name) {
    return std::any_of(offered.begin(), offered.end(), [&](const TAutoCompleteEntry& e) { return e.Name == Name; });
  };
  for (const Char* member : {u"Get", u"Set", u"Parent", u"Dock"})
    EXPECT_TRUE(offers(member)) << "no member " << StringToUTF8(member);
  // A global function, a built-in routine and a keyword stand for what must not appear after a
  // dot.
  for (const Char* global : {u"FindObject", u"SetLength", u"begin"})
    EXPECT_FALSE(offers(global)) << "offers " << StringToUTF8(global);
  EXPECT_EQ(line, u"  FindObject('Play').Parent");
}

TEST(AutoCompleteHelperTest, MembersFollowTheTypeTheScriptDeclares) {
  // Two decoys are built in: Old is declared only inside a comment, and a string contains text
  // that looks like a declaration. Neither may give a type.
  const String source =
      u"function Make(I: Integer; const S: string): TZSEBindings;\r\nbegin\r\nend;\r\n"
      u"function Count: Integer;\r\nbegin\r\nend;\r\n"
      u"procedure Execute(Sender: TComponent);\r\n"
      u"// var Old: Integer;\r\n"
      u"var A, L: TComponent; N: Integer;\r\n"
      u"begin\r\n  A := L; Old := 'x: TComponent'; Make(1, 'x');\r\nend;";
  // The lower-case a finds the variable A, since names ignore case. A class name stands for
  // itself, a function gives its result type, and a procedure or an unknown name gives an empty
  // string.
  const std::pair<const Char*, const Char*> types[] = {
      {u"L", u"TComponent"}, {u"a", u"TComponent"}, {u"Sender", u"TComponent"}, {u"N", u"Integer"},
      {u"Old", u""},         {u"Missing", u""},     {u"TComponent", u"TComponent"},
      {u"Make", u"TZSEBindings"}, {u"Count", u"Integer"}, {u"Execute", u""},
  };
  for (const auto& [name, type] : types)
    EXPECT_EQ(TAutoCompleteHelper::DeclaredType(source, name), type) << StringToUTF8(name);
  // What stands before the dot: a declared name, a call's result (declared in the script or by the
  // global program), a member of either, a type cast; brackets inside strings do not count.
  const std::pair<const Char*, const Char*> owners[] = {
      {u"  L.", u"TComponent"},
      {u"  Sender . ", u"TComponent"},
      {u"x := 1.", u""},
      {u"Foo().", u""},
      {u"  Wri", u""},
      {u"  FindObject('x').", u"TComponent"},
      {u"  if FindObject('a)b(').", u"TComponent"},
      {u"  Self.", u"TComponent"},
      {u"  x := Make(N, Copy('ab', 1, 1)).", u"TZSEBindings"},
      {u"  Make(1, '').LinkFind('Action').", u"TComponent"},
      {u"  L.Parent.Parent.", u"TComponent"},
      {u"  TZSEBindings.Create.", u"TZSEBindings"},
      {u"  TComponent(Sender).", u"TComponent"},
      {u"  FindObject('x').Get('Name').", u"Variant"},
      {u"  FindObject('x').Missing.", u""},
      {u"  Count.", u"Integer"},
      {u"  Foo(1)).", u""},
      {u"  (L).", u""},
  };
  // The length of the line is passed as the caret position, so each case is resolved as if the
  // caret stood right after the last character.
  for (const auto& [line, owner] : owners)
    EXPECT_EQ(TAutoCompleteHelper::MemberOwnerType(source, line, Integer(String(line).size())), owner)
        << StringToUTF8(line);
  TAutoCompleteList list;
  TAutoCompleteHelper::PopulateMembers(list, u"Integer");
  // A simple type has no members, so the list stays empty and no error is raised.
  EXPECT_TRUE(list.empty());
  TAutoCompleteHelper::PopulateMembers(list, u"TComponent");
  ASSERT_FALSE(list.empty());
  EXPECT_NE(std::find_if(list.begin(), list.end(), [](auto& e) { return e.Name == u"Get" && e.Kind == 2; }),
            list.end());
}

TEST(AutoCompleteHelperTest, TheTokenBeforeTheCaretChoosesTheGroups) {
  // Flags is a sum of bits, one for each kind of entry: 9 is 1 + 8 and asks for kinds 0 and 3,
  // while 16 asks for kind 4 alone.
  struct TCase {
    const Char* Line;
    Integer Flags;
  } cases[] = {
      {u"x := FindResource(", 9},  {u"FINDOBJECT(", 10},        {u"BindingsGetDataAsString(", 10},
      {u"var a: ", 16},            {u"  Self.", 12},
      {u"", 60},                   {u"  Wri", 60},
  };
  for (const TCase& c : cases) {
    const String line = c.Line;
    // The word being typed starts after the last blank or end-of-token character.
    Integer start = static_cast<Integer>(line.size());
    while (start > 0 && String(u"()[]. ").find(line[size_t(start - 1)]) == String::npos) --start;
    // For "x := FindResource(" the word starts at 18, right after the bracket, so the token before
    // it decides. For "  Wri" it starts at 2 with only blanks before it, which gives the same
    // flags as an empty line.
    EXPECT_EQ(TAutoCompleteHelper::GetFlags(TAutoCompleteHelper::PreviousToken(line, start)), c.Flags)
        << StringToUTF8(line);
  }
  // A dot offers members after an identifier or a bracket, never in a number.
  const std::pair<const Char*, bool> dots[] = {
      {u"x := Play.", true}, {u"x := Items[1].", true}, {u"Foo().", true}, {u"  Wri", true},
      {u"x := 1.", false},   {u"x := 12.5e3.", false},  {u".", false},     {u"a := b + .", false},
  };
  // The dot in 12.5e3. follows a number and is refused, though the number itself holds a letter; a
  // word without a dot is accepted.
  for (const auto& [text, can] : dots)
    EXPECT_EQ(TAutoCompleteHelper::CanComplete(text, Integer(String(text).size())), can) << StringToUTF8(text);
  // Keywords come last and sorted; types only after a colon.
  TAutoCompleteList list;
  TAutoCompleteHelper::Populate(list, 60);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().Name, u"xor");
  // The same list is passed again without being emptied, so the check also needs the entries of
  // the first call to be gone.
  TAutoCompleteHelper::Populate(list, 16);
  for (const TAutoCompleteEntry& e : list) EXPECT_EQ(e.Kind, 4);
}

TEST(GlobalVariablesTest, ConstantsBecomeGlobalVariablesAndABrokenScriptIsRefused) {
  TZEPHSEGlobalVariables::SetSource(u"const Answer = 42;\r\nvar Greeting: string = 'hi';");
  // Setting the source is not enough: Update is the call that turns the declarations into
  // variables, and the one that throws for a text it cannot use.
  TZEPHSEGlobalVariables::Update();
  EXPECT_EQ(TZSEExpressionGlobalVariables::GetValue(u"Answer"), Variant(42));
  EXPECT_EQ(VarToStr(TZSEExpressionGlobalVariables::GetValue(u"Greeting")), u"hi");

  TZEPHSEGlobalVariables::SetSource(u"const = ;");
  try {
    TZEPHSEGlobalVariables::Update();
    // Reached only when Update did not throw; an exception of another type would leave the test
    // instead of being caught below.
    ADD_FAILURE() << "no error";
  } catch (const EArgumentException& E) {
    EXPECT_EQ(E.GetMessage(), u"Custom variables script is invalid");
  }
  // The last good values stay.
  EXPECT_TRUE(TZSEExpressionGlobalVariables::Exists(u"Answer"));
  // The caller owns the script that CreateScript returns, hence the wrapper that frees it.
  TOwned<TZSEScript> fresh(TZEPHSEGlobalVariables::CreateScript(), &Free);
  EXPECT_EQ(fresh->GetDefaultText(), u"// const MyConst = 0.0;");
  // Both the values and the source are static, so both are emptied for the tests that follow.
  TZSEExpressionGlobalVariables::Clear();
  TZEPHSEGlobalVariables::SetSource(u"");
}

// The arguments are the colour to adapt, the background and the text colour.
TEST(StylingHelperTest, LightnessFollowsTheNewBackground) {
  // On white text over black, a light colour turns dark and black turns white.
  EXPECT_EQ(TStylingHelper::CalculateColor(clWhite, clBlack, clWhite), clBlack);
  EXPECT_EQ(TStylingHelper::CalculateColor(clBlack, clBlack, clWhite), clWhite);
  // Unchanged on the usual light scheme.
  EXPECT_EQ(TStylingHelper::CalculateColor(TColor(0x336699), clWhite, clBlack), TColor(0x336699));
}

TEST(StylingHelperTest, ApplyGivesSystemColoursTheirStyleColourAndKeepsTheRest) {
  TOwned<TCompletionProposal> popup(Create<TCompletionProposal>(static_cast<TComponent*>(nullptr)), &Free);
  popup->SetColor(clWindow);
  popup->SetSelectColor(clHighlight);
  popup->SetTitleColor(clBtnFace);
  // Plain red is no system colour, yet the font still has to take the style's text colour.
  popup->GetFont()->SetColor(clRed);
  TStylingHelper::Apply(popup.get());
  EXPECT_EQ(popup->GetColor(), TStylingHelper::StyleColor(u"EditBox.Colors.Content"));
  EXPECT_EQ(popup->GetTitleColor(), TStylingHelper::StyleColor(u"Common.Colors.Background1"));
  EXPECT_EQ(popup->GetSelectColor(), clHighlight);  // highlight stays
  EXPECT_EQ(popup->GetFont()->GetColor(), TStylingHelper::StyleColor(u"EditBox.Colors.Text"));
  // Rules out that the style colour equals clWindow, in which case the first comparison would hold
  // even if Apply had done nothing.
  EXPECT_NE(popup->GetColor(), clWindow);
}

}  // namespace

namespace {

// Imports one file, exports to another and accepts the dialog, with the file choosers answered in
// advance instead of being shown.
TEST_F(ScriptEditorTest, ImportReplacesTheTextAndExportWritesIt) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zephse-script-test";
  std::filesystem::create_directories(folder);
  const String in = UTF8ToString((folder / "in.script").string());
  const String out = UTF8ToString((folder / "out.script").string());
  {
    std::ofstream f((folder / "in.script").string());
    f << "begin\n  Imported;\nend.\n";
  }
  TFileChooserAnswer answer;
  answer.Outcome = TFileChooserOutcome::Chosen;
  answer.FilterIndex = 1;
  answer.Files = {in};
  // Drops what earlier tests may have left, since the answers are used in order: the first goes to
  // Ctrl+O and the second to Ctrl+S.
  Headless::ClearFileChooser();
  Headless::ScriptFileChooser(answer);
  // The outcome and filter index stay as set; only the file changes for the export.
  answer.Files = {out};
  Headless::ScriptFileChooser(answer);
  TOwned<TZSEScript> script = NewScript(u"begin end;");
  bool modified = false;
  TDialogDriver driver({
      [](TCustomForm*) { TDialogDriver::KeyWith(VK_CONTROL, 'O'); },
      [&](TCustomForm* form) {
        // Read right after the import, because replacing the text has to count as a change just as
        // typing does.
        modified = Editor(form)->GetModified();
        TDialogDriver::KeyWith(VK_CONTROL, 'S');
      },
      [](TCustomForm*) { TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN); },
  });
  EXPECT_TRUE(TZEPHSEScriptEditorForm::Execute(script.get(), u"x"));
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(modified);
  EXPECT_NE(script->GetText().find(u"Imported;"), String::npos);
  // Fetched before the chooser is cleared at the end, to show that the import asked to open a file
  // and the export to save one.
  const std::vector<TFileChooserRequest> requests = Headless::FileChooserRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].Save);
  EXPECT_TRUE(requests[1].Save);
  ASSERT_FALSE(requests[0].Filters.empty());
  EXPECT_EQ(requests[0].Filters[0].Name, u"Script Files (*.script)");
  std::ifstream written((folder / "out.script").string());
  const std::string content((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("Imported;"), std::string::npos);
  Headless::ClearFileChooser();
  std::filesystem::remove_all(folder);
}

// The editor lays text out in cells of one width: its font is a monospaced one, in which a run of
// narrow letters is as wide as a run of wide ones.
TEST_F(ScriptEditorTest, TheEditorsFontIsMonospaced) {
  TOwned<TZSEScript> script = NewScript();
  int narrow = 0, wide = 0;
  String face;
  TDialogDriver driver({[&](TCustomForm* form) {
    // Measures on a bitmap of its own with the editor's font assigned to it, so the width does not
    // depend on the editor's painting.
    TBitmap* bitmap = Create<TBitmap>();
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetFont()->Assign(Editor(form)->GetEditor()->GetFont());
    narrow = canvas->TextWidth(u"iiii");
    wide = canvas->TextWidth(u"WWWW");
    face = canvas->GetFont()->GetName();
    // The canvas was obtained from the bitmap, so the widths and the font name are read before the
    // bitmap is freed.
    Free(bitmap);
    TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnClose")));
  }});
  TZEPHSEScriptEditorForm::Execute(script.get(), u"OnClick");
  EXPECT_TRUE(driver.Done());
  // Two widths of zero would be equal as well, so text must have been measured at all before the
  // comparison means anything.
  EXPECT_GT(narrow, 0);
  EXPECT_EQ(narrow, wide) << StringToUTF8(face);
}

}  // namespace
