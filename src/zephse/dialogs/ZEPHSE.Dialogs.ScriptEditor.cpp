/*
 * Shows a modal editor for one script and writes the result back to the caller's object only when
 * the dialog is confirmed. Execute has Load make a working copy, FScript, and Save copy it back,
 * so compiling and editing never touch the original before that. The editor's text is the master
 * while the dialog is open: Compile and Save push it into FScript, and EditorChange clears FScript
 * when the text changes. FLoading, FModified and the script's state tie the handlers together,
 * deciding what the status label shows and whether closing asks a question. Code completion runs
 * as three steps that share FEntries: fill the list, turn the choice into text, select its first
 * parameter.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"

#include <memory>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.StringList.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.CompletionPopup.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.PascalHighlighter.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.SynEditFrame.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditorCore.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/script/ZSE.Script.Errors.h"

namespace {
// How controls follow a resize: the editor frame stretches with the window, while the rows below
// it keep their size and stick to the bottom left or bottom right corner.
constexpr TAnchors AllSides{akLeft, akTop, akRight, akBottom};
constexpr TAnchors BottomLeft{akLeft, akBottom};
constexpr TAnchors BottomRight{akRight, akBottom};

// Keywords get a bold style but no colour, so unlike the other three kinds they look the same in
// both highlighters.
void SetHighlighterColors(TPascalHighlighter* H, TColor Comment, TColor Number, TColor Str) {
  H->GetCommentAttri()->SetForeground(Comment);
  H->GetNumberAttri()->SetForeground(Number);
  H->GetStringAttri()->SetForeground(Str);
  H->GetKeyAttri()->SetStyle(TFontStyles{fsBold});
}

// One argument fills both places, so the extension has to carry its dot: ".abc" gives "Script
// Files (*.abc)|*.abc".
String ScriptFilter() {
  const String ext = SkinFileKindToExt(sfkScript);
  return Format(u"Script Files (*%0:s)|*%0:s", {ext});
}
}  // namespace

TZEPHSEScriptEditorForm::TZEPHSEScriptEditorForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHSEScriptEditorForm");
  SetCaption(u"Script Editor - %s");
  // The positions below are measured against this client size: the button row ends at 536 + 25 =
  // 561, and Close ends at 686 + 90 = 776, 8 short of the right edge. Anchors keep those distances
  // later, so a changed size here means moving the controls too.
  SetClientWidth(784);
  SetClientHeight(561);
  GetConstraints()->SetMinWidth(800);
  GetConstraints()->SetMinHeight(600);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  SetPosition(poMainFormCenter);

  // Has to exist before the first NewAction, which puts its action into this list.
  alActions = Create<TActionList>(static_cast<TComponent*>(this));
  acCompile = NewAction(u"acCompile", u"Compile", VK_F9, &TZEPHSEScriptEditorForm::acCompileExecute);
  acImport = NewAction(u"acImport", u"Import...", ShortCut(Word('O'), scCtrl), &TZEPHSEScriptEditorForm::acImportExecute);
  acExport = NewAction(u"acExport", u"Export...", ShortCut(Word('S'), scCtrl), &TZEPHSEScriptEditorForm::acExportExecute);
  // The editor wants every key, Escape too: the shortcut closes the dialog (or the open popup).
  NewAction(u"acClose", u"Close", VK_ESCAPE, &TZEPHSEScriptEditorForm::acCloseExecute);
  NewAction(u"acApply", u"OK", ShortCut(VK_RETURN, scCtrl), &TZEPHSEScriptEditorForm::acApplyExecute);
  acImport->SetImageIndex(0);
  acExport->SetImageIndex(1);
  // Without the data module the list is null, and the actions and buttons are simply given no
  // images.
  TCustomImageList* images = dmSkinEditorData() ? dmSkinEditorData()->GetImageList(u"ilActionImages") : nullptr;
  alActions->SetImages(images);

  SynEditFrame = PlaceControl<TZCLSynEditFrame>(this, this, u"SynEditFrame", 8, 8, 768, 500, AllSides);
  synMemo = Create<TSourceEdit>(static_cast<TComponent*>(this));
  synMemo->SetName(u"synMemo");
  synMemo->GetFont()->SetName(u"DejaVu Sans Mono");
  synMemo->GetFont()->SetSize(10);
  synMemo->GetGutter()->SetShowLineNumbers(true);
  synMemo->SetRightEdge(120);
  synMemo->SetTabWidth(2);
  synMemo->SetOptions(TSourceEditOptions{seoAutoIndent, seoDragDropEditing, seoEnhanceEndKey, seoGroupUndo,
                                         seoScrollPastEol, seoShowScrollHint, seoTabIndent, seoTabsToSpaces});
  // The pointer is not kept because the form, passed as the owner, frees the object.
  Create<TSourceEditClipboardActions>(static_cast<TComponent*>(this), alActions, synMemo);
  // EditorChange returns at once while FScript is null, so a change before Load has no effect.
  synMemo->OnChange = {this, &TZEPHSEScriptEditorForm::EditorChange};
  SynEditFrame->SetSynEdit(synMemo);

  synPascal = Create<TPascalHighlighter>(static_cast<TComponent*>(this));
  synPascal->SetName(u"synPascal");
  SetHighlighterColors(synPascal, clGreen, clBlue, clBlue);
  synPascalNightMode = Create<TPascalHighlighter>(static_cast<TComponent*>(this));
  synPascalNightMode->SetName(u"synPascalNightMode");
  // TColor keeps blue in its high byte: 0xFFC080 is red 0x80, green 0xC0, blue 0xFF, a light blue
  // that reads well on a dark background.
  SetHighlighterColors(synPascalNightMode, TColor(0x80C080), TColor(0xFFC080), TColor(0xFFC080));

  synAutoComplite = Create<TCompletionProposal>(static_cast<TComponent*>(this));
  synAutoComplite->SetName(u"synAutoComplite");
  synAutoComplite->SetLinesInWindow(12);
  synAutoComplite->SetWidth(600);
  synAutoComplite->AddColumn(210, true);
  synAutoComplite->AddColumn(100, false);
  synAutoComplite->SetOptions(TCompletionOptions{scoLimitToMatchedText, scoUsePrettyText, scoEndCharCompletion,
                                                 scoCompleteWithTab, scoCompleteWithEnter});
  synAutoComplite->SetTriggerChars(u".");
  // A "." is both a trigger and an end of token, so typing it can accept an entry and then ask for
  // the members of what was just completed.
  synAutoComplite->SetEndOfTokenChr(u"()[]. ");
  synAutoComplite->GetTitleFont()->SetName(u"Courier New");
  synAutoComplite->GetTitleFont()->SetStyle(TFontStyles{fsBold});
  synAutoComplite->OnExecute = {this, &TZEPHSEScriptEditorForm::CompletionExecute};
  synAutoComplite->OnCodeCompletion = {this, &TZEPHSEScriptEditorForm::CompletionCode};
  synAutoComplite->OnAfterCodeCompletion = {this, &TZEPHSEScriptEditorForm::CompletionAfter};
  synAutoComplite->SetEditor(synMemo);

  lbValidationStatus = PlaceControl<TZCLValidationLabel>(this, this, u"lbValidationStatus", 8, 514, 440, 20, BottomLeft);
  lbValidationStatus->SetVisible(false);
  lbAutoCompleteNotes = PlaceControl<TZCLLabel>(this, this, u"lbAutoCompleteNotes", 456, 514, 320, 20, BottomRight);
  lbAutoCompleteNotes->SetAlignment(taRightJustify);
  lbAutoCompleteNotes->SetEnabled(false);

  btnCompile = PlaceControl<TZCLButton>(this, this, u"btnCompile", 8, 536, 90, 25, BottomLeft);
  // The button follows its action, so UpdateState only has to enable or disable acCompile.
  btnCompile->SetAction(acCompile);
  btnImport = PlaceControl<TZCLButton>(this, this, u"btnImport", 104, 536, 90, 25, BottomLeft);
  btnImport->SetAction(acImport);
  btnExport = PlaceControl<TZCLButton>(this, this, u"btnExport", 200, 536, 90, 25, BottomLeft);
  btnExport->SetAction(acExport);
  // A button draws only from its own images, not from its action's list.
  btnImport->SetImages(images);
  btnExport->SetImages(images);
  btnParams = PlaceCaptioned<TZCLButton>(this, this, u"btnParams", 296, 536, 90, 25, u"Parameters", BottomLeft);
  btnParams->SetVisible(false);
  btnApply = PlaceDialogButton(this, this, u"btnApply", 590, 536, 90, 25, u"OK", mrOk, BottomRight);
  btnClose = PlaceCaptioned<TZCLButton>(this, this, u"btnClose", 686, 536, 90, 25, u"Close", BottomRight);
  // The buttons end the dialog through the same modal results as the Ctrl+Enter and Escape
  // actions, so CloseQuery treats both ways alike.
  btnClose->SetModalResult(mrCancel);
  SetActiveControl(SynEditFrame);
}

// FScript is created without an owner, so the form's component cleanup does not reach it and it
// has to be freed here.
TZEPHSEScriptEditorForm::~TZEPHSEScriptEditorForm() { Free(FScript); }

// The form owns the action, and membership in alActions is what makes its shortcut work even when
// no button shows it, as with acClose and acApply.
TAction* TZEPHSEScriptEditorForm::NewAction(const String& Name, const String& Caption, Word Key,
                                            void (TZEPHSEScriptEditorForm::*Handler)(TObject*)) {
  auto* action = Create<TAction>(static_cast<TComponent*>(this));
  action->SetName(Name);
  action->SetCaption(Caption);
  action->SetShortCut(Key);
  action->SetActionList(alActions);
  action->SetOnExecute(TNotifyEvent(this, Handler));
  return action;
}

// The window position is saved whether or not the dialog was confirmed; the script is written only
// when it was.
bool TZEPHSEScriptEditorForm::Execute(TZSEScript* Script, const String& Caption, const TNotifyEvent& ParamsHandler) {
  return ExecuteDialog<TZEPHSEScriptEditorForm>(
      ZEPHSEMainWindow(),
      [&](TZEPHSEScriptEditorForm* form) {
        // The placement lives in the editor's configuration file, in the section of the form's name.
        form->LoadPosition(CoreConfigGetIniFile());
        form->Load(Script, Caption, ParamsHandler);
      },
      [&](TZEPHSEScriptEditorForm* form, bool confirmed) {
        form->SavePosition(CoreConfigGetIniFile());
        if (confirmed) form->Save(Script);
      });
}

void TZEPHSEScriptEditorForm::Load(TZSEScript* Script, const String& Caption, const TNotifyEvent& ParamsHandler) {
  Free(FScript);
  // The copy is made from the runtime class of Script, not from TZSEScript, so that overrides such
  // as GetDefaultText stay those of the script being edited.
  FScript = Script->ClassType()->Create<TZSEScript>(static_cast<TComponent*>(nullptr));
  FScript->Assign(Script);
  ApplyStyling();
  btnParams->OnClick = ParamsHandler;
  btnParams->SetVisible(static_cast<bool>(ParamsHandler));
  SetCaption(Format(LangGet(GetLocalizedSection(), u"Caption", u"Script Editor - %s"), {Caption}));
  lbAutoCompleteNotes->SetCaption(ZEPHSEMessage(41, u"Press Ctrl+Space for code completion"));
  // SetText can raise OnChange. Without this flag EditorChange would clear the fresh copy and mark
  // it modified, and closing an untouched script would ask about saving.
  FLoading = true;
  // The default text goes into the editor only and does not count as a change: Close discards it
  // without a question, while OK stores it as the script's text.
  synMemo->SetText(FScript->GetText().empty() ? FScript->GetDefaultText() : FScript->GetText());
  FLoading = false;
  FModified = false;
  UpdateState();
}

// Takes the text from the editor, since FScript holds only what the last Load or Compile gave it.
// Nothing is compiled here, so a script can be accepted without having been compiled.
void TZEPHSEScriptEditorForm::Save(TZSEScript* Script) {
  FScript->SetText(synMemo->GetText());
  FModified = false;
  Script->Assign(FScript);
}

void TZEPHSEScriptEditorForm::ApplyColors() {
  inherited::ApplyColors();
  ApplyStyling();
}

// Runs from Load and after a change of appearance, so the design colours are put back before Apply
// maps them again. With a background lightness of 0.2 and a foreground of 1, a design lightness of
// 0.9 becomes 0.9 x 0.2 + 0.1 x 1 = 0.28; mapping that result once more would give 0.28 x 0.2 +
// 0.72 x 1 = 0.776, light again on a dark skin.
void TZEPHSEScriptEditorForm::ApplyStyling() {
  if (!synAutoComplite || !synMemo) return;  // not built yet
  if (FPopupDesign.empty())
    FPopupDesign = TStylingHelper::Remember(synAutoComplite);
  else
    for (const auto& restore : FPopupDesign) restore();
  TStylingHelper::Apply(synAutoComplite);
  // The choice rests on the content colour itself, so a dark skin gets the light syntax colours
  // whatever it is called.
  const bool night = TZCLColors::IsDark(GetStyle()->GetColorContent()->GetAsColor());
  synMemo->SetHighlighter(night ? synPascalNightMode : synPascal);
}

void TZEPHSEScriptEditorForm::ShowStatus(const String& Text, Byte Icon) {
  lbValidationStatus->SetIcon(static_cast<TZCLValidationLabelIcon>(Icon));
  lbValidationStatus->SetCaption(Text);
  lbValidationStatus->SetVisible(true);
}

// State 2 means compiled: there is nothing left to compile, and success is reported. In other
// states the label is left alone, so a warning or error set by the caller stays visible.
void TZEPHSEScriptEditorForm::UpdateState() {
  acCompile->SetEnabled(FScript && FScript->GetState() != 2);
  if (FScript && FScript->GetState() == 2)
    ShowStatus(LangGet(GetLocalizedSection(), u"W2", u"The script compiled without errors."), vliSuccess);
}

void TZEPHSEScriptEditorForm::EditorChange(TObject*) {
  if (FLoading || !FScript) return;
  // Has to come before UpdateState: with the state still at 2, that would disable Compile and
  // replace the warning with the success text.
  FScript->Clear();
  FModified = true;
  ShowStatus(LangGet(GetLocalizedSection(), u"W1", u"The script has not been compiled yet."), vliWarning);
  UpdateState();
}

// Needs a loaded FScript. Only compile errors are turned into a status; other exceptions pass to
// the caller.
void TZEPHSEScriptEditorForm::Compile() {
  FScript->SetText(synMemo->GetText());
  try {
    FScript->Compile();
  } catch (const EZScriptCompileError& E) {
    // The whole message: it names the line and column ("Error at 3:5 - ...") the caret goes to.
    ShowStatus(E.GetMessage(), vliError);
    if (synMemo->CanFocus()) synMemo->SetFocus();
    // The engine counts lines and columns from 1.
    const TPoint at = E.GetPosition();
    synMemo->SetCaretPos(TPoint(std::max(0, at.X - 1), std::max(0, at.Y - 1)));
  }
  UpdateState();
}

void TZEPHSEScriptEditorForm::acCompileExecute(TObject*) { Compile(); }

void TZEPHSEScriptEditorForm::acImportExecute(TObject*) {
  String name;
  if (!OpenFileDialog(ScriptFilter(), u"Scripts", name, GetHandle())) return;
  TObjectHolder<TStringList> lines(Create<TStringList>());
  lines->LoadFromFile(name);
  synMemo->SetText(lines->GetText());
  lines.Reset();
  // Called directly so that an import counts as a change whether or not SetText raised OnChange;
  // running it twice does no harm.
  EditorChange(this);
}

// Exports what the editor shows, compiled or not. FModified stays as it is, so closing afterwards
// still asks about unsaved changes.
void TZEPHSEScriptEditorForm::acExportExecute(TObject*) {
  String name;
  if (!SaveFileDialog(ScriptFilter(), u"Scripts", name, GetHandle())) return;
  TObjectHolder<TStringList> lines(Create<TStringList>());
  lines->SetText(synMemo->GetText());
  lines->SaveToFile(name);
}

void TZEPHSEScriptEditorForm::acCloseExecute(TObject*) {
  if (synAutoComplite->GetActive())
    synAutoComplite->CancelCompletion();
  else
    SetModalResult(mrCancel);
}

void TZEPHSEScriptEditorForm::acApplyExecute(TObject*) { SetModalResult(mrOk); }

bool TZEPHSEScriptEditorForm::CloseQuery() {
  if (!inherited::CloseQuery()) return false;
  if (GetModalResult() == mrOk || !FModified) return true;
  switch (ShowMessageBox(GetHandle(), ZEPHSEMessage(4, u"Save changes?"), GetCaption(), 0x23 | 0x200)) {
    case mrYes:
      // Makes the close count as confirmed, so that Execute goes on to Save; returning true alone
      // would lose the changes the user asked to keep.
      SetModalResult(mrOk);
      return true;
    case mrNo:
      SetModalResult(mrCancel);
      return true;
    default:
      return false;
  }
}

// Refills FEntries for the word at the caret and mirrors it into the popup. If the type before a
// "." is unknown, the member list is empty and the popup does not open.
void TZEPHSEScriptEditorForm::CompletionExecute(TObject*, bool& CanExecute) {
  const String& line = synMemo->GetLine(synMemo->GetCaretPos().Y);
  if (!TAutoCompleteHelper::CanComplete(line, synAutoComplite->GetCompletionStart())) {
    CanExecute = false;
    return;
  }
  const Integer start = synAutoComplite->GetCompletionStart();
  // After "<designator>." only the members of its type are offered: the global routines there
  // would be completed into a call the object does not have.
  if (TAutoCompleteHelper::FollowsDot(line, start))
    TAutoCompleteHelper::PopulateMembers(FEntries,
                                         TAutoCompleteHelper::MemberOwnerType(synMemo->GetText(), line, start));
  else
    TAutoCompleteHelper::Populate(FEntries,
                                  TAutoCompleteHelper::GetFlags(TAutoCompleteHelper::PreviousToken(line, start)));
  TStrings* items = synAutoComplite->GetItemList();
  items->BeginUpdate();
  items->Clear();
  // Items keep the order of FEntries, because CompletionCode uses the chosen Index to look up the
  // entry there.
  for (const TAutoCompleteEntry& e : FEntries) items->Add(e.Display);
  items->EndUpdate();
  CanExecute = !FEntries.empty();
}

// Replaces Value with the text to insert. An EndToken of 0, tab or return accepts an entry without
// typing anything, so a method then gets its parameter placeholders.
void TZEPHSEScriptEditorForm::CompletionCode(TObject*, String& Value, TShiftState, Integer Index, Char EndToken,
                                             bool&) {
  // A typed character that ends the word is typed after the completion: a method completed by "("
  // takes its bare name, or the "(" would follow a placeholder list the user never asked for.
  const bool typedEnd = EndToken != 0 && EndToken != u'\t' && EndToken != u'\r';
  Value = TAutoCompleteHelper::GetCompletionText(FEntries, Index, !typedEnd);
}

void TZEPHSEScriptEditorForm::CompletionAfter(TObject*, const String& Value, TShiftState, Integer, Char) {
  const size_t paren = Value.find(u'(');
  if (paren == String::npos) return;
  // The inserted text ends at the caret: select the first parameter for typing over.
  const TPoint caret = synMemo->GetCaretPos();
  // For "Foo(A, B)", 9 characters long, with the caret at 14, start is 5. The bracket is at 3 and
  // the comma at 5, so the selection runs from 5 + 3 + 1 = 9 to 5 + 5 = 10, which is "A". With a
  // single parameter the closing bracket ends it instead.
  const Integer start = caret.X - static_cast<Integer>(Value.size());
  size_t stop = Value.find(u',', paren);
  if (stop == String::npos) stop = Value.find(u')', paren);
  if (stop == String::npos) stop = Value.size();
  synMemo->SetSelection(TPoint(start + Integer(paren) + 1, caret.Y), TPoint(start + Integer(stop), caret.Y));
}

namespace detail {
namespace {
// Runs the catalogue's parameters routine from the editor's parameters button.
class TScriptParamsRelay : public TObject {
  // A TNotifyEvent binds an object and one of its methods, so a plain function needs this object
  // to carry it.
  ZCL_CLASS(TScriptParamsRelay, TObject)
 public:
  // Proc has to be set; EditProviderScript makes an event for Run only when it was given a
  // routine.
  void Run(TObject*) { Proc(); }
  std::function<void()> Proc;
};

// Returns false without opening a dialog when Script is null or not a TZSEScript, and otherwise
// returns the result of Execute.
bool EditProviderScript(TControl*, TPersistent* Script, const String& Caption, const std::function<void()>& Params) {
  auto* script = dynamic_cast<TZSEScript*>(Script);
  if (!script) return false;
  // The button's event points at this relay, so it has to live until Execute returns; the holder
  // frees it after that.
  TObjectHolder<TScriptParamsRelay> relay(Create<TScriptParamsRelay>());
  relay->Proc = Params;
  return TZEPHSEScriptEditorForm::Execute(
      script, Caption, Params ? TNotifyEvent(relay.Get(), &TScriptParamsRelay::Run) : TNotifyEvent());
}
}  // namespace

// Has to run before a custom provider's script is edited, since this call is what connects those
// editors to the dialog.
void ScriptEditorInit() {
  RegisterClasses({TZEPHSEScriptEditorForm::StaticClass()});
  // The custom providers' kinds edit their scripts here.
  SetCustomProviderScriptEditor(EditProviderScript);
}
}  // namespace detail
