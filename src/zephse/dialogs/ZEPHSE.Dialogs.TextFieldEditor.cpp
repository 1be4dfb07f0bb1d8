/*
 * Runs a modal editor for one string, with a preview below the text and a completion list of text
 * references and formatting tags. Execute creates the form, Load fills it for plain or formatted
 * text, and the result goes back to the caller only on confirmation. The formatting flag set by
 * Load decides which preview label is fed and whether tags are offered, so it has to be set before
 * the list and the preview are built. Each edit refreshes the preview, and a chosen tag is placed
 * by the dialog's own completion handler around the caret or the selection.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.TextFieldEditor.h"

#include "rtl/RTL.Format.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.CompletionPopup.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.SynEditFrame.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Splitter.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.HelpCodeHighlighter.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {
// One formatting tag of the completion list. Format puts Tag into both places of Template, and the
// bar marks where the caret or the selected text goes: B gives "[B]|[/B]" and COLOR gives
// "[COLOR=]|[/COLOR]". CompletionCode removes the bar, so a template without one would be left to
// the default insertion.
struct TFormattingEntry {
  const Char* Tag;
  const Char* Name;
  const Char* Template;
};
const TFormattingEntry FormattingEntries[] = {
    {u"B", u"Bold", u"[%0:s]|[/%0:s]"},
    {u"I", u"Italic", u"[%0:s]|[/%0:s]"},
    {u"U", u"Underline", u"[%0:s]|[/%0:s]"},
    {u"S", u"StrikeOut", u"[%0:s]|[/%0:s]"},
    {u"COLOR", u"Text Color", u"[%0:s=]|[/%0:s]"},
    {u"URL", u"URL", u"[%0:s=]|[/%0:s]"},
    {u"BACKCOLOR", u"Background Color", u"[%0:s=]|[/%0:s]"},
};
}  // namespace

TZEPHSETextFieldEditorDialog::TZEPHSETextFieldEditorDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHSETextFieldEditorDialog");
  SetCaption(u"Text Editor");
  SetClientWidth(584);
  SetClientHeight(361);
  GetConstraints()->SetMinWidth(600);
  GetConstraints()->SetMinHeight(400);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poMainFormCenter);

  alActions = Create<TActionList>(static_cast<TComponent*>(this));
  // Both tuples have to deduce to the same type for the braced list to be iterated, hence the cast
  // of the Escape key to Word. Ctrl+Enter accepts the dialog and leaves plain Enter to the editor.
  for (auto [name, key, handler] :
       {std::tuple{u"acApply", ShortCut(VK_RETURN, scCtrl), &TZEPHSETextFieldEditorDialog::acApplyExecute},
        std::tuple{u"acClose", Word(VK_ESCAPE), &TZEPHSETextFieldEditorDialog::acCloseExecute}}) {
    auto* action = Create<TAction>(static_cast<TComponent*>(this));
    action->SetName(name);
    action->SetShortCut(key);
    action->SetActionList(alActions);
    action->SetOnExecute(TNotifyEvent(this, handler));
  }

  pnlBottomBar = PlaceAligned<TZCLPanel>(this, this, u"pnlBottomBar", 0, 321, 584, 40, alBottom);
  lbAutoCompleteNotes = PlaceControl<TZCLLabel>(this, pnlBottomBar, u"lbAutoCompleteNotes", 8, 12, 380, 16);
  lbAutoCompleteNotes->SetEnabled(false);
  btnOK = PlaceDialogButton(this, pnlBottomBar, u"btnOK", 400, 8, 84, 25, u"OK", mrOk, TAnchors{akRight, akTop});
  btnCancel = PlaceControl<TZCLButton>(this, pnlBottomBar, u"btnCancel", 492, 8, 84, 25, TAnchors{akRight, akTop});
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetModalResult(mrCancel);

  pnlPreview = PlaceAligned<TZCLPanel>(this, this, u"pnlPreview", 0, 171, 584, 150, alBottom);
  // Both preview labels fill the same panel; Load makes exactly one of them visible.
  lbPlainPreview = PlaceAligned<TZCLLabel>(this, pnlPreview, u"lbPlainPreview", 8, 8, 568, 134, alClient);
  lbPlainPreview->GetStyle()->SetWordWrap(true);
  lbFormattedPreview = PlaceControl<TZCLFormattedLabel>(this, pnlPreview, u"lbFormattedPreview", 8, 8, 568, 134);
  lbFormattedPreview->GetPadding()->SetAll(8);
  lbFormattedPreview->SetAlign(alClient);
  lbFormattedPreview->SetVisible(false);
  spPreview = Create<TZCLSplitter>(static_cast<TComponent*>(this));
  spPreview->SetName(u"spPreview");
  spPreview->SetParent(this);
  spPreview->SetControl(pnlPreview);

  SynEditFrame = PlaceAligned<TZCLSynEditFrame>(this, this, u"SynEditFrame", 0, 0, 584, 171, alClient);
  SynEdit = Create<TSourceEdit>(static_cast<TComponent*>(this));
  SynEdit->SetName(u"SynEdit");
  SynEdit->GetGutter()->SetShowLineNumbers(true);
  SynEdit->SetWordWrap(true);
  SynEdit->SetRightEdge(0);
  SynEdit->SetScrollBars(ssVertical);
  SynEdit->SetOptions(TSourceEditOptions{seoAutoIndent, seoDragDropEditing, seoEnhanceEndKey, seoGroupUndo,
                                         seoScrollPastEol, seoSmartTabDelete, seoSmartTabs, seoTabsToSpaces});
  SynEdit->OnChange = {this, &TZEPHSETextFieldEditorDialog::EditorChange};
  SynEditFrame->SetSynEdit(SynEdit);
  // No field keeps this object; it lives as long as its owner, the form.
  Create<TSourceEditClipboardActions>(static_cast<TComponent*>(this), alActions, SynEdit);

  SynCompletionProposal = Create<TCompletionProposal>(static_cast<TComponent*>(this));
  SynCompletionProposal->SetName(u"SynCompletionProposal");
  SynCompletionProposal->SetLinesInWindow(24);
  SynCompletionProposal->SetWidth(512);
  SynCompletionProposal->SetOptions(TCompletionOptions{scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText,
                                                       scoEndCharCompletion, scoCompleteWithTab, scoCompleteWithEnter});
  SynCompletionProposal->SetTriggerChars(u".");
  SynCompletionProposal->GetTitleFont()->SetStyle(TFontStyles{fsBold});
  SynCompletionProposal->OnExecute = {this, &TZEPHSETextFieldEditorDialog::CompletionExecute};
  // Takes over the insertion of entries that contain a bar; see CompletionCode.
  SynCompletionProposal->OnCodeCompletion = {this, &TZEPHSETextFieldEditorDialog::CompletionCode};
  SynCompletionProposal->SetEditor(SynEdit);
  SetActiveControl(SynEditFrame);
}

bool TZEPHSETextFieldEditorDialog::Execute(HWND OwnerWindow, const String& Title, String& Text, bool FormattingAllowed) {
  return ExecuteDialog<TZEPHSETextFieldEditorDialog>(
      OwnerWindow,
      [&](TZEPHSETextFieldEditorDialog* form) {
        // Appends to the caption the form already has, as in "Text Editor - Title".
        form->SetCaption(form->GetCaption() + u" - " + Title);
        form->Load(Text, FormattingAllowed);
      },
      [&](TZEPHSETextFieldEditorDialog* form, bool confirmed) {
        // A cancelled dialog leaves the caller's string as it was.
        if (confirmed) Text = form->GetText();
      });
}

void TZEPHSETextFieldEditorDialog::Load(const String& Text, bool FormattingAllowed) {
  // Set first, because FillCompletion and UpdatePreview below read it.
  FFormatting = FormattingAllowed;
  lbFormattedPreview->SetVisible(FormattingAllowed);
  lbPlainPreview->SetVisible(!FormattingAllowed);
  SynEdit->SetText(Text);
  // Created on the first load that allows formatting and reused by later ones; the form owns it.
  if (FormattingAllowed && !FHighlighter) {
    FHighlighter = Create<TSynHelperHighlighter>(static_cast<TComponent*>(this));
    SynEdit->SetHighlighter(FHighlighter);
  }
  lbAutoCompleteNotes->SetCaption(ZEPHSEMessage(41, u"Press Ctrl+Space for code completion"));
  FillCompletion();
  TStylingHelper::Apply(SynCompletionProposal);
  UpdatePreview();
}

String TZEPHSETextFieldEditorDialog::GetText() const { return SynEdit->GetText(); }

// Rebuilds two parallel lists: the item at an index is what the user sees, the insert at the same
// index is what goes into the text. Every branch must add to both, or a choice would insert the
// text of another entry.
void TZEPHSETextFieldEditorDialog::FillCompletion() {
  TStrings* items = SynCompletionProposal->GetItemList();
  TStrings* inserts = SynCompletionProposal->GetInsertList();
  items->Clear();
  inserts->Clear();
  TZCLIniFile* lang = nullptr;
  // Without a manager or a current language the localized entries are left out and the rest of the
  // list is still built.
  if (TZSEManager* manager = TZSEManager::Instance(); manager && manager->GetLocalizations()->GetCurrent(lang)) {
    TZCLStringList* keys = Create<TZCLStringList>();
    lang->ReadKeys(u"SkinCustoms", keys);
    for (Integer i = 0; i < keys->GetCount(); ++i) {
      const String key = keys->GetStrings(i);
      items->Add(Format(u"Localization: \\column{} %s", {lang->ReadString(u"SkinCustoms", key, String())}));
      // Holds no bar of its own, so for an ordinary key CompletionCode steps aside and the
      // proposal inserts the reference itself. A key named Title gives "@Lng:Title;".
      inserts->Add(u"@Lng:" + key + u";");
    }
    Free(keys);
  }
  if (FFormatting)
    for (const TFormattingEntry& e : FormattingEntries) {
      items->Add(String(u"Formatting: \\column{} ") + e.Name);
      inserts->Add(Format(e.Template, {String(e.Tag)}));
    }
  // With no language and no formatting the lists would be empty; one blank pair keeps an entry in
  // each.
  if (items->GetCount() == 0) {
    items->Add(String());
    inserts->Add(String());
  }
}

// Feeds only the label that Load made visible, since both go by FFormatting. The text is localized
// first, so the preview shows the result and not the raw text of the editor.
void TZEPHSETextFieldEditorDialog::UpdatePreview() {
  const String text = LocalizeSkinText(SynEdit->GetText());
  if (FFormatting)
    lbFormattedPreview->SetCaption(text);
  else
    lbPlainPreview->SetCaption(text);
}

void TZEPHSETextFieldEditorDialog::EditorChange(TObject*) { UpdatePreview(); }
void TZEPHSETextFieldEditorDialog::acApplyExecute(TObject*) { SetModalResult(mrOk); }

// Escape works in two steps: the first press closes an open completion list, and only a press
// without one cancels the dialog.
void TZEPHSETextFieldEditorDialog::acCloseExecute(TObject*) {
  if (SynCompletionProposal->GetActive())
    SynCompletionProposal->CancelCompletion();
  else
    SetModalResult(mrCancel);
}

void TZEPHSETextFieldEditorDialog::CompletionExecute(TObject*, bool&) {
  // The whole list at the caret, whatever was typed before it.
  SynCompletionProposal->SetCompletionStart(SynEdit->GetCaretPos().X);
}

// Inserts a template around the caret or the selection. Values without a bar return with Handled
// unchanged, which leaves them to the proposal.
void TZEPHSETextFieldEditorDialog::CompletionCode(TObject*, String& Value, TShiftState, Integer, Char, bool& Handled) {
  const size_t bar = Value.find(u'|');
  if (bar == String::npos) return;
  Handled = true;
  if (!SynEdit->GetSelAvail()) {
    const TPoint start = SynEdit->GetCaretPos();
    SynEdit->SetSelText(Value.substr(0, bar) + Value.substr(bar + 1));
    // The caret goes where the bar was. For "[B]|[/B]" bar is 3, so "[B][/B]" is inserted and the
    // caret ends 3 characters after the start, between the tags.
    SynEdit->SetCaretPos(SynEdit->OffsetToPos(SynEdit->PosToOffset(start) + Integer(bar)));
    return;
  }
  // Read before SetSelText, which replaces the selection. The text in front of this position does
  // not change, so it still marks the start afterwards.
  const TPoint begin = SynEdit->GetBlockBegin();
  const String text = Value.substr(0, bar) + SynEdit->GetSelText() + Value.substr(bar + 1);
  SynEdit->SetSelText(text);
  const Integer from = SynEdit->PosToOffset(begin);
  // Selects the tags together with the text, so that another tag can be wrapped around them at
  // once. With "abc" selected, bold gives "[B]abc[/B]" and a selection of 10 characters.
  SynEdit->SetSelection(begin, SynEdit->OffsetToPos(from + Integer(text.size())));
}

namespace detail {
void TextFieldEditorInit() { RegisterClasses({TZEPHSETextFieldEditorDialog::StaticClass()}); }
}  // namespace detail
