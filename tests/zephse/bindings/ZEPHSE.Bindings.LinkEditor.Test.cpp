/*
 * Checks the presenters that evaluate a binding link's expression and the dialog that edits it. A
 * modal test queues a lambda first and then calls Execute, which blocks: the lambda runs inside
 * the dialog's message loop, finds the form through ActiveEditor(), works its controls and closes
 * it. What it saw is kept in locals and checked once Execute has returned. Tests of the legend and
 * the layout create the form themselves and call Prepare, and show it only where painting or final
 * sizes matter.
 */
#include <gtest/gtest.h>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Variant.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.MUI.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditor.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditorClasses.h"

namespace {

// Objects made with Create or CreateDialog are released through Free, so unique_ptr gets this
// instead of its default delete.
struct TPresenterDeleter {
  void operator()(TObject* Obj) const { Free(Obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TPresenterDeleter>;

// Gives null when no form is active or the active one is of another class, so callers check the
// result before using it.
TZEPHSEBindingLinkEditorForm* ActiveEditor() {
  return dynamic_cast<TZEPHSEBindingLinkEditorForm*>(Screen->GetActiveForm());
}

class LinkEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Presenter.reset(Create<TZEPHSEBindingLinkMathPresenter>());
    // Value has no value of its own and is therefore an input that the dialog asks for. The other
    // two are fixed at 5 and 0.
    Presenter->GetVariables() = TZEPHSEExpVariables{TZEPHSEExpVariable(u"Value"), TZEPHSEExpVariable(u"ScrollDelta", 5),
                                                    TZEPHSEExpVariable(u"CurrentValue", 0)};
  }
  TOwned<TZEPHSEBindingLinkMathPresenter> Presenter;
};

TEST(LinkEditorPresenter, EvaluatesWithFreshVariablesAndListsItsFactory) {
  TOwned<TZEPHSEBindingLinkMathPresenter> math(Create<TZEPHSEBindingLinkMathPresenter>());
  math->GetVariables() = TZEPHSEExpVariables{TZEPHSEExpVariable(u"Value"), TZEPHSEExpVariable(u"Step", 2)};
  EXPECT_EQ(math->GetVariables().ToString(), u"Value, Step");
  // Values are passed in the order of the variables: Value is 4 and Step is 2, so the result is 8.
  EXPECT_EQ(Double(math->Evaluate(u"Value * Step", {Variant(4), Variant(2.0)})), 8.0);
  EXPECT_EQ(Integer(math->Evaluate(u"", {Variant(7), Variant(2.0)})), 7) << "an empty expression is the first value";
  // Each evaluation has its own factory: the presenter's stays without the variables.
  EXPECT_EQ(math->GetFactory()->GetFunctions()->FindByName(u"Value"), nullptr);
  EXPECT_THROW(math->Evaluate(u"Value +", {Variant(1), Variant(2.0)}), Exception);
  // The callbacks see one item at a time and only raise a flag, so the wanted items may stand
  // anywhere in the lists. Operators are listed with the spaces around them.
  bool max = false, plus = false;
  EXPECT_TRUE(math->EnumFunctions([&](const String& T) { max |= T == u"Max(A,B)"; }));
  EXPECT_TRUE(math->EnumOperators([&](const String& T) { plus |= T == u" + "; }));
  EXPECT_TRUE(max && plus);

  TOwned<TZEPHSEBindingLinkStringPresenter> text(Create<TZEPHSEBindingLinkStringPresenter>());
  text->GetVariables() = TZEPHSEExpVariables{TZEPHSEExpVariable(u"%Title")};
  // The text presenter replaces the variable where it stands and keeps the brackets as plain text.
  EXPECT_EQ(VarToStr(text->Evaluate(u"[%Title]", {Variant(String(u"Song"))})), u"[Song]");
  bool delimited = true;
  text->EnumFunctions([&](const String& T) { delimited &= !T.empty() && T[0] == u'%'; });
  EXPECT_TRUE(delimited);
}

TEST(LinkEditorPresenter, LegendItemsAreReducedAndListedOnce) {
  // Reducing drops the argument names but keeps the commas, which leaves the places to fill in:
  // Max(A,B) becomes Max(,). An item without brackets stays as it is, including the spaces of an
  // operator.
  struct Case {
    String Item, Reduced;
  } cases[] = {{u"Max(A,B)", u"Max(,)"}, {u"Case(..)", u"Case()"}, {u"Pi", u"Pi"}, {u" + ", u" + "}};
  for (const Case& c : cases) EXPECT_EQ(TZEPHSEBindingLinkEditorForm::ReduceItem(c.Item), c.Reduced);
  // The second A is dropped and the first keeps its place. Each item serves as both the target and
  // the text of its link.
  EXPECT_EQ(TZEPHSEBindingLinkEditorForm::ToLinkList({u"A", u"B", u"A"}), u"[URL=A]A[/URL], [URL=B]B[/URL]");
}

TEST_F(LinkEditorTest, TestsTheExpressionAndRefusesOkUntilItEvaluates) {
  String expression = u"Value";
  String format = u"%Value%";
  String result, warning;
  bool stayedOpen = false;
  // This must be queued before Execute, because Execute does not return until the dialog has a
  // modal result.
  TZCLMainThread::QueueProc([&] {
    TZEPHSEBindingLinkEditorForm* form = ActiveEditor();
    ASSERT_NE(form, nullptr);
    TZCLPanel* editors = form->GetTestEditorsPanel();
    // Editors are named after the variable's index in the presenter's list, so edVariable0 belongs
    // to Value and edVariable1 would belong to ScrollDelta.
    auto* edit = dynamic_cast<TZCLSpinEdit*>(form->FindComponent(u"edVariable0"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(form->FindComponent(u"edVariable1"), nullptr) << "fixed variables get no editor";
    EXPECT_EQ(editors->GetControlCount(), 2) << "one label and one editor";
    EXPECT_TRUE(form->GetTemplateGroup()->GetVisible());
    EXPECT_TRUE(form->GetTestPanel()->GetVisible());
    // Fixed variables get no editor but are still offered as links in the legend.
    EXPECT_NE(form->GetLegend()->GetCaption().find(u"[URL=ScrollDelta]ScrollDelta[/URL]"), String::npos);
    // With Value at 10 and ScrollDelta fixed at 5 the test gives 15. The result label lists the
    // fixed variables first and the result last.
    edit->SetValue(10);
    form->GetExpressionEdit()->SetText(u"Value + ScrollDelta");
    form->btnTestClick(nullptr);
    result = form->GetResultLabel()->GetCaption();
    // A broken expression: the warning box comes up (closed here) and the dialog stays.
    form->GetExpressionEdit()->SetText(u"Value +");
    // The warning box blocks inside btnOkClick, so the key that closes it has to be queued before
    // the click.
    TZCLMainThread::QueueProc([] { Headless::KeyPress(VK_ESCAPE); });
    form->btnOkClick(nullptr);
    warning = form->GetLastWarning();
    // The modal result is read before the second OK, which sets it and would hide whether the
    // first one was refused.
    stayedOpen = form->GetModalResult() == mrNone;
    // This expression evaluates, so OK is accepted and Execute writes both the expression and the
    // format back to the caller's strings.
    form->GetExpressionEdit()->SetText(u"Max(Value, 3)");
    form->GetFormatLineEdit()->SetText(u"%Value% dB");
    form->btnOkClick(nullptr);
  });
  EXPECT_TRUE(TZEPHSEBindingLinkEditorForm::Execute(nullptr, Presenter.get(), expression, &format));
  EXPECT_EQ(result, u"ScrollDelta = 5\r\nCurrentValue = 0\r\nResult = 15");
  EXPECT_FALSE(warning.empty());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(expression, u"Max(Value, 3)");
  EXPECT_EQ(format, u"%Value% dB");
}

TEST_F(LinkEditorTest, AnEmptyExpressionStaysEmptyAndNoTemplateIsShown) {
  String expression;
  TZCLMainThread::QueueProc([&] {
    TZEPHSEBindingLinkEditorForm* form = ActiveEditor();
    ASSERT_NE(form, nullptr);
    // An empty expression opens with the group's box cleared, which disables the edit and hides
    // the test panel. The template group is hidden for another reason: Execute was given no format
    // string.
    EXPECT_FALSE(form->GetExpressionGroup()->GetCheckBox()->GetChecked());
    EXPECT_FALSE(form->GetTestPanel()->GetVisible());
    EXPECT_FALSE(form->GetExpressionEdit()->GetEnabled());
    EXPECT_FALSE(form->GetTemplateGroup()->GetVisible());
    // Typed, then the box ticked and cleared again: OK stores an empty expression.
    form->GetExpressionGroup()->GetCheckBox()->SetChecked(true);
    // This text would not evaluate. OK still succeeds because the cleared box makes the dialog
    // store an empty expression in place of the text.
    form->GetExpressionEdit()->SetText(u"Value + ");
    form->GetExpressionGroup()->GetCheckBox()->SetChecked(false);
    form->btnOkClick(nullptr);
  });
  EXPECT_TRUE(TZEPHSEBindingLinkEditorForm::Execute(nullptr, Presenter.get(), expression, nullptr));
  EXPECT_EQ(expression, u"");
  // Cancel leaves the expression alone.
  expression = u"Value";
  TZCLMainThread::QueueProc([] { Headless::KeyPress(VK_ESCAPE); });
  EXPECT_FALSE(TZEPHSEBindingLinkEditorForm::Execute(nullptr, Presenter.get(), expression, nullptr));
  EXPECT_EQ(expression, u"Value");
}

TEST_F(LinkEditorTest, ALegendFunctionIsInsertedAtTheCaretWithTheCaretInsideItsBrackets) {
  String expression = u"Value + ";
  Integer caret = -1;
  String text;
  TZCLMainThread::QueueProc([&] {
    TZEPHSEBindingLinkEditorForm* form = ActiveEditor();
    ASSERT_NE(form, nullptr);
    TZCLSearchEdit* edit = form->GetExpressionEdit();
    edit->SetText(u"Value + 2");
    edit->SetFocus();
    // Position 8 is just after "Value + " and before the 2. With no selection, the insertion
    // replaces nothing.
    edit->SetSelStart(8);
    edit->SetSelLength(0);
    form->InsertItem(u"Max(A,B)");
    text = edit->GetText();
    caret = edit->GetSelStart();
    // The dialog is cancelled, so the text and caret are copied out first; Execute then returns
    // false although the edit was changed.
    form->SetModalResult(mrCancel);
  });
  EXPECT_FALSE(TZEPHSEBindingLinkEditorForm::Execute(nullptr, Presenter.get(), expression, nullptr));
  EXPECT_EQ(text, u"Value + Max(,)2");
  // The insertion starts at 8 and "Max(" is four characters long, so the caret lands at 12, right
  // after the opening bracket.
  EXPECT_EQ(caret, 12);
}

// Each block of the legend has its heading, with the shipped English file as without any.
TEST_F(LinkEditorTest, TheLegendsBlocksHaveTheirHeadings) {
  // The language folder and the loaded language file are shared by the whole program, so both are
  // put back at the end for the tests that follow.
  const String saved = GetLangsFolder();
  for (bool shipped : {false, true}) {
    SCOPED_TRACE(shipped ? "English.lng" : "no language file");
    if (shipped) {
      SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
      LangFile()->LoadFromFile(u"English.lng");
      // The headings read the same with and without the file, so this is what shows that the file
      // was really loaded.
      ASSERT_EQ(LangGet(u"File", u"Name", u""), u"English");
    }
    // Each round makes a new form after the language is set, so that its legend is put together
    // with that language.
    TOwned<TZEPHSEBindingLinkEditorForm> form(TZCLCustomForm::CreateDialog<TZEPHSEBindingLinkEditorForm>(nullptr));
    String expression = u"Value";
    form->Prepare(Presenter.get(), expression, nullptr);
    const String legend = form->GetLegend()->GetCaption();
    // An empty pair of bold tags would be a heading whose text is missing.
    EXPECT_EQ(legend.find(u"[b][/b]"), String::npos);
    for (const Char* heading : {u"[b]Variables[/b]", u"[b]Operators[/b]", u"[b]Functions[/b]"})
      EXPECT_NE(legend.find(heading), String::npos) << StringToUTF8(heading);
    EXPECT_EQ(form->GetConstraints()->GetMinWidth(), 700);
    EXPECT_EQ(form->GetConstraints()->GetMinHeight(), 500);
  }
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}

// The legend is grey text, headings and all: the UI skin's disabled label colour, where the result
// below the test button keeps the plain text colour.
TEST_F(LinkEditorTest, TheLegendIsGreyText) {
  TOwned<TZEPHSEBindingLinkEditorForm> form(TZCLCustomForm::CreateDialog<TZEPHSEBindingLinkEditorForm>(nullptr));
  String expression = u"Value";
  form->Prepare(Presenter.get(), expression, nullptr);
  form->Show();
  Headless::RunUntilIdle();
  TZCLFormattedLabel* legend = form->GetLegend();
  // Style colours are turned into plain RGB values so that they can be compared with the painted
  // pixels.
  const TColor grey = ColorToRGB(legend->GetStyle()->GetColorTextDisabled()->GetAsColor());
  const TColor plain = ColorToRGB(form->GetResultLabel()->GetStyle()->GetColorText()->GetAsColor());
  // If the skin used one colour for both, the pixel counts below would prove nothing.
  ASSERT_NE(grey, plain);
  TZCLDib shown(legend->GetWidth(), legend->GetHeight());
  legend->PaintTo(shown.GetCanvas()->GetHandle(), 0, 0);
  Integer greys = 0, plains = 0;
  for (Integer y = 0; y < legend->GetHeight(); ++y)
    for (Integer x = 0; x < legend->GetWidth(); ++x) {
      const TZCLPixel32 p = shown.GetColors()[shown.CoordToIndex(x, y)];
      const TColor c = RGB(p.R, p.G, p.B);
      // Only exact matches count; the background and other colours fall into neither sum. A few
      // grey pixels are enough, but a single one in the plain text colour fails the test.
      greys += c == grey;
      plains += c == plain;
    }
  EXPECT_GT(greys, 20);
  EXPECT_EQ(plains, 0);
  form->Hide();
}

TEST_F(LinkEditorTest, ManyInputVariablesGrowTheDialogUntilTheTestPanelFits) {
  // These follow the fixture's three variables and so have indexes 3 to 16. The editor
  // edVariable10 belongs to V7.
  for (Integer i = 0; i < 14; ++i) Presenter->GetVariables().push_back(TZEPHSEExpVariable(u"V" + IntToStr(i)));
  TOwned<TZEPHSEBindingLinkEditorForm> form(TZCLCustomForm::CreateDialog<TZEPHSEBindingLinkEditorForm>(nullptr));
  // The height is taken before Prepare, which is the call that creates the editors and enlarges
  // the dialog.
  const Integer before = form->GetClientHeight();
  String expression = u"Value";
  form->Prepare(Presenter.get(), expression, nullptr);
  EXPECT_GT(form->GetClientHeight(), before);
  EXPECT_NE(form->FindComponent(u"edVariable10"), nullptr) << "named by the index in the whole list";
  EXPECT_GE(form->GetTestPanel()->GetHeight(),
            form->GetTestEditorsPanel()->GetTop() + form->GetTestEditorsPanel()->GetHeight());
}

// The template group fits its edit whatever the density and font: the edit is whole inside the
// group's client area, and the group is no taller than the edit and its frame need.
TEST_F(LinkEditorTest, TheTemplateGroupFitsItsEditAtEveryDensityAndFont) {
  struct TCase {
    Integer PPI;
    Integer FontSize;  // 0: the dialog's own
  } cases[] = {{96, 0}, {144, 0}, {96, 16}, {192, 14}};
  for (const TCase& c : cases) {
    TOwned<TZEPHSEBindingLinkEditorForm> form(TZCLCustomForm::CreateDialog<TZEPHSEBindingLinkEditorForm>(nullptr));
    const String format = u"%Value%";
    form->Prepare(Presenter.get(), u"Value", &format);
    // Density and font are changed after Prepare, so the group has to follow its edit and cannot
    // rely on a height worked out once.
    if (c.PPI != form->GetCurrentPPI()) form->ScaleForPPI(c.PPI);
    if (c.FontSize) form->GetFont()->SetSize(c.FontSize);
    form->Show();
    Headless::RunUntilIdle();
    TZCLGroupBox* group = form->GetTemplateGroup();
    const TRect edit = form->GetFormatLineEdit()->GetBoundsRect();
    const TRect client = group->GetClientRect();
    // An edit collapsed to nothing could pass the check of its bottom edge, so its height is
    // checked first.
    EXPECT_GT(edit.Height(), 0) << c.PPI << " " << c.FontSize;
    EXPECT_LE(edit.Bottom, client.Bottom) << c.PPI << " " << c.FontSize;
    // The space allowed below the edit grows with the density: 12 pixels at 96, 18 at 144 and 24
    // at 192.
    EXPECT_LE(client.Bottom - edit.Bottom, MulDiv(12, c.PPI, 96)) << c.PPI << " " << c.FontSize;
    form->Hide();
  }
}

}  // namespace
