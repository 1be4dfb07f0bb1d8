/*
 * Builds the dialog in code, fills it from a presenter and hands the edited texts back only on OK.
 * Execute runs the dialog: Prepare stores the presenter, makes the test editors and writes the
 * legend, and the closing callback copies the results out. A click in the legend goes through
 * InsertItem into the expression edit. The Test and OK buttons share EvaluateExpression, which
 * gathers one value per variable in the presenter's order and leaves its result or error in
 * lbResult. The form keeps a plain pointer to the presenter, which must therefore outlive the
 * dialog.
 */
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditor.h"

#include <algorithm>
#include <set>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Variant.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditorClasses.h"

namespace {

// The form passed as Owner frees the control; Parent decides where it shows. Align comes last,
// once the control has a parent to be laid out in.
template <class T>
T* NewChild(TComponent* Owner, TWinControl* Parent, const String& Name, TAlign Align = alNone) {
  T* control = Create<T>(Owner);
  control->SetName(Name);
  control->SetParent(Parent);
  if (Align != alNone) control->SetAlign(Align);
  return control;
}

}  // namespace

TZEPHSEBindingLinkEditorForm::TZEPHSEBindingLinkEditorForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {}

void TZEPHSEBindingLinkEditorForm::AfterConstruction() {
  inherited::AfterConstruction();
  SetCaption(u"Link Editor");
  SetBorderStyle(bsSingle);
  SetPosition(poMainFormCenter);
  SetKeyPreview(true);
  SetClientWidth(694);
  SetClientHeight(471);
  GetConstraints()->SetMinWidth(700);
  GetConstraints()->SetMinHeight(500);

  btnOk = NewChild<TZCLButton>(this, this, u"btnOk");
  btnOk->SetCaption(u"OK");
  btnOk->SetDefault(true);
  // OK starts at 694 - 8 - 176 - 6 = 504 and ends at 592, 6 pixels before Cancel at 598. The
  // anchors keep both in the bottom right corner when the form grows.
  btnOk->SetBounds(694 - 8 - 2 * 88 - 6, 471 - 33, 88, 25);
  btnOk->SetAnchors({akRight, akBottom});
  btnOk->OnClick = TNotifyEvent(this, &TZEPHSEBindingLinkEditorForm::btnOkClick);
  btnCancel = NewChild<TZCLButton>(this, this, u"btnCancel");
  btnCancel->SetCaption(u"Cancel");
  // Cancel closes by its modal result alone. OK gets none, because btnOkClick may have to refuse.
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  btnCancel->SetBounds(694 - 8 - 88, 471 - 33, 88, 25);
  btnCancel->SetAnchors({akRight, akBottom});

  pnlMain = NewChild<TZCLPanel>(this, this, u"pnlMain");
  pnlMain->SetBounds(8, 8, 694 - 16, 471 - 8 - 44);
  pnlMain->SetAnchors({akLeft, akTop, akRight, akBottom});
  pnlMain->SetBorders({});

  gbTemplate = NewChild<TZCLGroupBox>(this, pnlMain, u"gbTemplate", alTop);
  gbTemplate->SetCaption(u"Template");
  // As tall as its edit needs at the dialog's DPI and font.
  gbTemplate->SetAutoSize(true);
  edFormatLine = NewChild<TZCLSearchEdit>(this, gbTemplate, u"edFormatLine", alTop);

  gbExpression = NewChild<TZCLGroupBox>(this, pnlMain, u"gbExpression", alClient);
  gbExpression->SetCaption(u"Expression");
  gbExpression->GetCheckBox()->SetVisible(true);
  gbExpression->GetCheckBox()->SetAction(cbaToggleChildrenEnableState);
  gbExpression->OnCheckBoxStateChanged =
      TNotifyEvent(this, &TZEPHSEBindingLinkEditorForm::gbExpressionCheckBoxStateChanged);
  lbExpression = NewChild<TZCLLabel>(this, gbExpression, u"lbExpression", alTop);
  lbExpression->SetCaption(u"Expression:");
  edExpression = NewChild<TZCLSearchEdit>(this, gbExpression, u"edExpression", alTop);
  // Both controls are aligned to the top and stack by their Top, so the edit is moved below the
  // label to come second.
  edExpression->SetTop(lbExpression->GetTop() + lbExpression->GetHeight());

  pnlTest = NewChild<TZCLPanel>(this, gbExpression, u"pnlTest", alRight);
  pnlTest->SetWidth(330);
  pnlTest->SetBorders({mLeft});
  btnTest = NewChild<TZCLButton>(this, pnlTest, u"btnTest");
  btnTest->SetCaption(u"Test");
  btnTest->SetBounds(330 - 110 - 4, 4, 110, 25);
  btnTest->SetAnchors({akTop, akRight});
  btnTest->OnClick = TNotifyEvent(this, &TZEPHSEBindingLinkEditorForm::btnTestClick);
  pnlTestEditors = NewChild<TZCLPanel>(this, pnlTest, u"pnlTestEditors", alTop);
  pnlTestEditors->SetBorders({});
  pnlTestEditors->SetHeight(45);
  pnlTestEditors->SetAlignWithMargins(true);
  pnlTestEditors->GetMargins()->SetAll(4);
  // Keeps the editors clear of the Test button: they end at 330 - 120 = 210, the button starts at
  // 330 - 110 - 4 = 216.
  pnlTestEditors->GetMargins()->SetRight(120);
  lbResult = NewChild<TZCLFormattedLabel>(this, pnlTest, u"lbResult", alClient);

  L1 = NewChild<TZCLFormattedLabel>(this, gbExpression, u"L1", alClient);
  // A click on a legend link leaves the focus in the expression edit, so InsertItem can use the
  // caret and selection there.
  L1->SetFocusOnClick(false);
  // The legend is grey text: the skin's disabled label colour.
  L1->GetStyle()->GetColorText()->SetID(u"Labels.Colors.TextDisabled");
  L1->GetLabelSubClass()->OnLinkExecute =
      TZCLFormattedLabelLinkExecuteEvent(this, &TZEPHSEBindingLinkEditorForm::L1LinkExecute);
  // Runs last because it touches pnlTest and walks the group's children, which must all exist by
  // now.
  gbExpressionCheckBoxStateChanged(nullptr);
}

void TZEPHSEBindingLinkEditorForm::KeyDown(Word& Key, TShiftState Shift) {
  // Ctrl+Enter confirms as the OK button does.
  if (Key == VK_RETURN && Shift.Contains(ssCtrl)) {
    // Zero marks the key as handled, so the focused control does not act on the same Enter.
    Key = 0;
    btnOkClick(this);
    return;
  }
  inherited::KeyDown(Key, Shift);
}

void TZEPHSEBindingLinkEditorForm::Prepare(TZEPHSEBindingLinkPresenter* Presenter, const String& Expression,
                                           const String* TextFormat) {
  // Must come first: BuildTestEditors and UpdateHint do nothing useful without a presenter.
  FPresenter = Presenter;
  BuildTestEditors();
  if (TextFormat) edFormatLine->SetText(*TextFormat);
  gbTemplate->SetVisible(TextFormat != nullptr);
  edExpression->SetText(Expression);
  gbExpression->GetCheckBox()->SetChecked(!Expression.empty());
  // Called directly so that the children match the box even when SetChecked did not change its
  // state.
  gbExpressionCheckBoxStateChanged(nullptr);
  UpdateHint();
}

// Expression and TextFormat are both input and output, and stay untouched on Cancel. An unticked
// box returns an empty expression, which Prepare shows as unticked the next time; the text left in
// the edit is dropped.
bool TZEPHSEBindingLinkEditorForm::Execute(HWND OwnerWindow, TZEPHSEBindingLinkPresenter* Presenter, String& Expression,
                                           String* TextFormat) {
  return ExecuteDialog<TZEPHSEBindingLinkEditorForm>(
      OwnerWindow, [&](TZEPHSEBindingLinkEditorForm* Form) { Form->Prepare(Presenter, Expression, TextFormat); },
      [&](TZEPHSEBindingLinkEditorForm* Form, bool Confirmed) {
        if (!Confirmed) return;
        if (TextFormat) *TextFormat = Form->edFormatLine->GetText();
        Expression = Form->gbExpression->GetCheckBox()->GetChecked() ? Form->edExpression->GetText() : String();
      });
}

// Can run again for another presenter: the old controls go first, from the last to the first as
// the count shrinks, which also releases their component names for the new editors.
void TZEPHSEBindingLinkEditorForm::BuildTestEditors() {
  while (pnlTestEditors->GetControlCount() > 0) Free(pnlTestEditors->GetControl(pnlTestEditors->GetControlCount() - 1));
  if (!FPresenter) return;
  Integer y = 0, tab = 0;
  const TZEPHSEExpVariables& variables = FPresenter->GetVariables();
  for (size_t j = 0; j < variables.size(); ++j) {
    if (!variables[j].Input) continue;
    auto* label = Create<TZCLLabel>(this);
    label->SetParent(pnlTestEditors);
    label->SetCaption(variables[j].Name + u" = ");
    label->SetBounds(0, y, 80, label->GetHeight());
    auto* editor = FPresenter->GetEditorClass()->Create<TWinControl>(static_cast<TComponent*>(this));
    // The index counts fixed variables too, so that EvaluateExpression finds the editor again:
    // with an input, a fixed and an input variable the names end in 0 and 2.
    editor->SetName(u"edVariable" + IntToStr(Integer(j)));
    editor->SetParent(pnlTestEditors);
    editor->SetBounds(label->GetLeft() + label->GetWidth(), y, editor->GetWidth(), editor->GetHeight());
    editor->SetTabOrder(tab++);
    label->SetHeight(editor->GetHeight());
    // The next row starts 4 pixels below this editor: with editors 21 high the rows lie at 0, 25
    // and 50.
    y = editor->GetTop() + editor->GetHeight() + 4;
  }
  btnTest->SetTabOrder(tab);
  // At least 30 even without input variables, so that lbResult, which fills the space below,
  // starts under the Test button's bottom at 4 + 25 = 29.
  y = std::max(y, 30);
  TCanvas* canvas = MeasureCanvas();
  canvas->GetFont()->Assign(GetFont());
  const Integer h = canvas->TextHeight(u"Qq");
  const Integer c = Integer(variables.size());
  // Leaves room for the result text, one line per variable plus one, but at most four. With a top
  // of 4, y = 50, a line height of 15 and two variables this is 4 + 50 + 3 * 15 = 99.
  const Integer wanted = pnlTestEditors->GetTop() + y + h * std::min(c + 1, 4);
  // The form grows by what the test panel lacks and is not shrunk here when there is room to
  // spare.
  if (wanted > pnlTest->GetHeight()) SetClientHeight(GetClientHeight() + wanted - pnlTest->GetHeight());
  pnlTestEditors->SetHeight(y);
  pnlTest->SetHeight(wanted);
}

// Repeated items are dropped and the first one keeps its place. Each item is both link target and
// link text, so a click hands InsertItem the item as listed.
String TZEPHSEBindingLinkEditorForm::ToLinkList(const std::vector<String>& Items) {
  String result;
  std::set<String> seen;
  for (const String& item : Items) {
    if (!seen.insert(item).second) continue;
    if (!result.empty()) result += u", ";
    result += u"[URL=" + item + u"]" + item + u"[/URL]";
  }
  return result;
}

// Collects the three lists first, then writes a block for each; an empty list leaves out its
// heading as well. Without a presenter the legend is left as it is, since localizing may come
// before Prepare.
void TZEPHSEBindingLinkEditorForm::UpdateHint() {
  if (!FPresenter) return;
  String text;
  auto block = [&](const String& Heading, const std::vector<String>& Items) {
    if (Items.empty()) return;
    text += u"[b]" + Heading + u"[/b]\r\n" + ToLinkList(Items) + u"\r\n\r\n";
  };
  std::vector<String> names, operators, functions;
  for (const TZEPHSEExpVariable& v : FPresenter->GetVariables()) names.push_back(v.Name);
  FPresenter->EnumOperators([&](const String& T) { operators.push_back(T); });
  FPresenter->EnumFunctions([&](const String& T) { functions.push_back(T); });
  // The headings of the dialog's language section, English without a language file.
  block(LangGet(u"ZEPHSEBindingLinkEditorForm", u"L2", u"Variables"), names);
  block(LangGet(u"ZEPHSEBindingLinkEditorForm", u"L1", u"Operators"), operators);
  block(LangGet(u"ZEPHSEBindingLinkEditorForm", u"L3", u"Functions"), functions);
  L1->SetCaption(text);
}

void TZEPHSEBindingLinkEditorForm::LocalizeForm() {
  inherited::LocalizeForm();
  // The headings are part of the legend's text, so a change of language has to rebuild it.
  UpdateHint();
}

// Outside brackets everything is kept, inside only brackets and commas: "If(A,(B),C)" becomes
// "If(,(),)". A closing bracket too many leaves the depth at 0, so the text after it is still
// kept.
String TZEPHSEBindingLinkEditorForm::ReduceItem(const String& Item) {
  String result;
  Integer depth = 0;
  for (Char c : Item) {
    if (c == u'(') {
      ++depth;
      result += c;
    } else if (c == u')') {
      depth = std::max(0, depth - 1);
      result += c;
    } else if (depth == 0 || c == u',') {
      result += c;
    }
  }
  return result;
}

// With the focus in the edit the item replaces the selection; otherwise it is appended. The caret
// is set after SetFocus, so that a selection made on entry is not overwritten.
void TZEPHSEBindingLinkEditorForm::InsertItem(const String& Item) {
  if (!edExpression->Focused()) {
    if (edExpression->CanFocus()) edExpression->SetFocus();
    edExpression->SetSelStart(Integer(edExpression->GetText().size()));
    edExpression->SetSelLength(0);
  }
  const String reduced = ReduceItem(Item);
  const size_t bracket = reduced.find(u'(');
  // The caret offset within the inserted text: for "Max(,)" the bracket is at 3, so 4, ready for
  // the first argument; for " + " it is the end, 3.
  const Integer p = bracket == String::npos ? Integer(reduced.size()) : Integer(bracket) + 1;
  // Read before SetSelText, which moves the caret.
  const Integer start = edExpression->GetSelStart();
  edExpression->SetSelText(reduced);
  edExpression->SetSelStart(start + p);
  edExpression->SetSelLength(0);
}

void TZEPHSEBindingLinkEditorForm::L1LinkExecute(TObject*, const String& Link, bool& Handled) {
  InsertItem(Link);
  Handled = true;
}

// The presenter pairs values with variables by index, so an input whose editor is not found still
// adds an empty Variant; skipping it would shift the later ones. Fixed variables use their stored
// value and are listed above the result.
bool TZEPHSEBindingLinkEditorForm::EvaluateExpression() {
  if (!FPresenter) return false;
  std::vector<Variant> values;
  String fixed;
  const TZEPHSEExpVariables& variables = FPresenter->GetVariables();
  for (size_t j = 0; j < variables.size(); ++j) {
    const TZEPHSEExpVariable& v = variables[j];
    if (v.Input) {
      auto* editor = dynamic_cast<TControl*>(FindComponent(u"edVariable" + IntToStr(Integer(j))));
      values.push_back(editor ? FPresenter->GetEditorValue(editor) : Variant());
    } else {
      values.push_back(Variant(v.Value));
      fixed += v.Name + u" = " + FloatToStr(v.Value) + u"\r\n";
    }
  }
  try {
    const Variant result = FPresenter->Evaluate(edExpression->GetText(), values);
    lbResult->SetCaption(fixed + u"Result = " + VarToStr(result));
    return true;
  } catch (const Exception& E) {
    lbResult->SetCaption(E.GetMessage());
  } catch (const std::exception& E) {
    lbResult->SetCaption(UTF8ToString(E.what()));
  }
  return false;
}

void TZEPHSEBindingLinkEditorForm::ShowWarning(const String& Text) {
  // Stored before the box opens, so it can be read while the box is still waiting.
  FLastWarning = Text;
  ShowMessageBox(GetHandle(), Text, GetCaption(), MB_OK | MB_ICONWARNING);
}

void TZEPHSEBindingLinkEditorForm::btnTestClick(TObject*) {
  if (!EvaluateExpression()) ShowWarning(lbResult->GetCaption());
}

// On a failed evaluation the modal result stays unset and the dialog remains open. An unticked
// expression is not evaluated; a ticked empty one passes, as Evaluate then simply answers the
// first value.
void TZEPHSEBindingLinkEditorForm::btnOkClick(TObject*) {
  if (gbExpression->GetCheckBox()->GetChecked() && !EvaluateExpression()) {
    ShowWarning(lbResult->GetCaption());
    return;
  }
  SetModalResult(mrOk);
}

// Also called with a null sender from code, so the state comes from the box and not from the
// sender.
void TZEPHSEBindingLinkEditorForm::gbExpressionCheckBoxStateChanged(TObject*) {
  const bool checked = gbExpression->GetCheckBox()->GetChecked();
  pnlTest->SetVisible(checked);
  // The group's children follow the box (the group's action does it on clicks; here for code).
  for (Integer i = 0; i < gbExpression->GetControlCount(); ++i) gbExpression->GetControl(i)->SetEnabled(checked);
}
