/*
 * Offers completions for the word before an editor's caret in a popup list. The proposal hooks the
 * editor's keys: Activate finds the word's start, lets OnExecute prepare or refuse, and Filter
 * then fills FFiltered with the item indices that the window paints. Each further typed character
 * filters again, and navigation keys move FPosition. Complete replaces the text from
 * FCompletionStart to the caret, while CancelCompletion closes the list and leaves the text alone.
 * FPosition counts filtered rows, so it must go through FFiltered before it can index the item or
 * insert list.
 */
#include "vcl/VCL.CompletionPopup.h"

#include <algorithm>

#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"

namespace {
constexpr StringView ColumnSeparator = u"\\column{}";

bool StartsWithText(StringView S, StringView Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}
}  // namespace

// ---- TCompletionListWindow --------------------------------------------------------------------

TCompletionListWindow::TCompletionListWindow(TComponent* AOwner, TCompletionProposal* AProposal)
    : TCustomControl(AOwner), FProposal(AProposal) {
  FVisible = false;
  SetControlStyle(TControlStyle{csOpaque, csDoubleClicks, csClickEvents});
  SetColor(clWindow);
  SetParentColor(false);
  SetParentFont(false);
}

void TCompletionListWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  // Without activation the popup leaves the keyboard focus in the editor, whose key hooks drive
  // the list.
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  TCustomSourceEdit* editor = FProposal->GetEditor();
  Params.WndParent = editor && editor->HandleAllocated() ? editor->GetHandle() : nullptr;
}

// Measuring assigns the item font to the canvas, so a caller that draws text afterwards must set
// its own font again. The 2 extra pixels leave one above and one below the text, which DrawItem
// draws at R.Top + 1.
Integer TCompletionListWindow::GetItemHeight() {
  GetCanvas()->GetFont()->Assign(FProposal->GetFont());
  return GetCanvas()->TextHeight(u"Wg") + 2;
}

Integer TCompletionListWindow::GetTitleHeight() {
  if (FProposal->GetTitle().empty()) return 0;
  GetCanvas()->GetFont()->Assign(FProposal->GetTitleFont());
  return GetCanvas()->TextHeight(u"Wg") + 2;
}

void TCompletionListWindow::SetTopIndex(Integer Value) {
  // The last page stays full: with 20 filtered items and 8 lines the top index ends at 12. Callers
  // may pass negative or too large values and rely on this clamp.
  Value = std::clamp(Value, 0, std::max(0, FProposal->GetFilteredCount() - FProposal->GetLinesInWindow()));
  if (FTopIndex == Value) return;
  FTopIndex = Value;
  Invalidate();
}

void TCompletionListWindow::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  canvas->GetBrush()->SetColor(FProposal->GetColor());
  canvas->FillRect(client);
  Integer y = 0;
  if (const Integer title = GetTitleHeight(); title > 0) {
    canvas->GetBrush()->SetColor(FProposal->GetTitleColor());
    canvas->FillRect(TRect(0, 0, client.Right, title));
    canvas->GetFont()->Assign(FProposal->GetTitleFont());
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->TextOut(2, 1, FProposal->GetTitle());
    y = title;
  }
  // Taken after the title is drawn, because GetItemHeight changes the canvas font.
  const Integer height = GetItemHeight();
  for (Integer i = FTopIndex; i < FProposal->GetFilteredCount() && y < client.Bottom; ++i, y += height)
    FProposal->DrawItem(canvas, FProposal->GetFilteredItem(i), TRect(0, y, client.Right, y + height),
                        i == FProposal->GetPosition());
}

Integer TCompletionListWindow::IndexAt(Integer Y) {
  const Integer row = (Y - GetTitleHeight()) / GetItemHeight();
  const Integer index = FTopIndex + row;
  // The test on Y is needed because integer division rounds toward zero: a click just inside the
  // title would otherwise count as row 0. With a title of 18 and items of 16 pixels, Y = 40 gives
  // (40 - 18) / 16 = 1, the second visible row.
  return Y >= GetTitleHeight() && index < FProposal->GetFilteredCount() ? index : -1;
}

void TCompletionListWindow::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (const Integer index = IndexAt(Y); index >= 0) FProposal->SetPosition(index);
}

void TCompletionListWindow::DblClick() {
  inherited::DblClick();
  // The 0 tells the completion handlers that no character ended the word.
  if (FProposal->GetPosition() >= 0) FProposal->Complete(0);
}

bool TCompletionListWindow::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // One wheel notch is 120, so turning it up moves the list three lines back and turning it down
  // three lines on. The selected position stays as it is.
  SetTopIndex(FTopIndex - WheelDelta / WHEEL_DELTA * 3);
  return true;
}

// ---- TCompletionProposal ----------------------------------------------------------------------

TCompletionProposal::TCompletionProposal(TComponent* AOwner)
    : TComponent(AOwner),
      FItemList(Create<TStringList>()),
      FInsertList(Create<TStringList>()),
      FTitleFont(Create<TFont>()),
      FFont(Create<TFont>()),
      FShortCut(ShortCut(VK_SPACE, scCtrl)) {
  FTitleFont->SetStyle(TFontStyles{fsBold});
}

TCompletionProposal::~TCompletionProposal() {
  if (FEditor) FEditor->RemoveKeyHook(this);
  Free(FFont);
  Free(FTitleFont);
  Free(FInsertList);
  Free(FItemList);
}

void TCompletionProposal::DeclareProperties(TClassDeclaration<TCompletionProposal>& D) {
  using C = TCompletionProposal;
  D.Property(u"Color", &C::GetColor, &C::SetColor).Type(TypeInfoTColor()).Default(clWindow);
  D.Property(u"SelectColor", &C::GetSelectColor, &C::SetSelectColor).Type(TypeInfoTColor()).Default(clHighlight);
  D.Property(u"SelectTextColor", &C::GetSelectTextColor, &C::SetSelectTextColor)
      .Type(TypeInfoTColor())
      .Default(clHighlightText);
  D.Property(u"TitleColor", &C::GetTitleColor, &C::SetTitleColor).Type(TypeInfoTColor()).Default(clBtnFace);
  D.Property(u"Editor", &C::GetEditor, &C::SetEditor);
  D.Property(u"EndOfTokenChr", &C::GetEndOfTokenChr, &C::SetEndOfTokenChr).Default(String(u"()[]. "));
  D.Property(u"Font", &C::GetFont, &C::SetFont);
  D.Property(u"InsertList", &C::GetInsertList, &C::SetInsertList);
  D.Property(u"ItemList", &C::GetItemList, &C::SetItemList);
  D.Property(u"LinesInWindow", &C::GetLinesInWindow, &C::SetLinesInWindow).Default(8);
  D.Property(u"Options", &C::GetOptions, &C::SetOptions).Default(TCompletionOptions{});
  D.Property(u"ShortCut", &C::GetShortCut, &C::SetShortCut).Default(ShortCut(VK_SPACE, scCtrl));
  D.Property(u"Title", &C::GetTitle, &C::SetTitle);
  D.Property(u"TitleFont", &C::GetTitleFont, &C::SetTitleFont);
  D.Property(u"TriggerChars", &C::GetTriggerChars, &C::SetTriggerChars);
  D.Property(u"Width", &C::GetWidth, &C::SetWidth).Default(260);
  D.Event(u"OnAfterCodeCompletion", &C::OnAfterCodeCompletion);
  D.Event(u"OnClose", &C::OnClose);
  D.Event(u"OnCodeCompletion", &C::OnCodeCompletion);
  D.Event(u"OnExecute", &C::OnExecute);
}

void TCompletionProposal::AddColumn(Integer Width, bool Bold) { FColumns.push_back({std::max(0, Width), Bold}); }

void TCompletionProposal::SetEditor(TCustomSourceEdit* Value) {
  if (FEditor == Value) return;
  // Runs while FEditor is still the old editor, so an OnClose handler sees the editor the list
  // belonged to.
  CancelCompletion();
  if (FEditor) {
    FEditor->RemoveKeyHook(this);
    FEditor->RemoveFreeNotification(this);
  }
  FEditor = Value;
  if (FEditor) {
    FEditor->AddKeyHook(this);
    // The notice lets Notification drop the pointer when the editor is freed before the proposal.
    FEditor->FreeNotification(this);
  }
}

void TCompletionProposal::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FEditor) {
    FEditor = nullptr;
    // The list is closed here directly rather than through CancelCompletion, so OnClose is not
    // raised when the editor goes away.
    FActive = false;
    if (FForm) FForm->SetVisible(false);
  }
  if (AComponent == FForm) FForm = nullptr;
}

// With scoUsePrettyText, "procedure\column{}Run" gives the two columns "procedure" and "Run";
// without the option the whole text, separators included, is one column. The result has at least
// one entry, even for an empty text.
std::vector<String> TCompletionProposal::DisplayColumns(const String& Display) const {
  std::vector<String> out;
  if (!FOptions.Contains(scoUsePrettyText)) return {Display};
  size_t from = 0;
  for (;;) {
    const size_t at = Display.find(ColumnSeparator, from);
    out.push_back(Display.substr(from, at == String::npos ? String::npos : at - from));
    if (at == String::npos) return out;
    from = at + ColumnSeparator.size();
  }
}

// The text that typing is compared with. An insert list shorter than the item list is allowed:
// items past its end fall back to their first column, trimmed. The separator is cut here whether
// or not scoUsePrettyText is set.
String TCompletionProposal::MatchText(Integer Index) const {
  if (FOptions.Contains(scoUseInsertList) && Index < FInsertList->GetCount()) return FInsertList->GetStrings(Index);
  String first = FItemList->GetStrings(Index);
  if (const size_t at = first.find(ColumnSeparator); at != String::npos) first.resize(at);
  return Trim(first);
}

void TCompletionProposal::SetCompletionStart(Integer Value) {
  FCompletionStart = std::max(0, Value);
  // Before activation the value is just stored, so an OnExecute handler can move the start and
  // Activate then filters by it.
  if (FActive) {
    UpdateCurrentString();
    Filter();
  }
}

void TCompletionProposal::UpdateCurrentString() {
  FCurrentString.clear();
  if (!FEditor) return;
  const TPoint caret = FEditor->GetCaretPos();
  const String& line = FEditor->GetLine(caret.Y);
  // The caret may stand beyond the line's end, so it is limited to the text. For "foo.ba" with
  // start 4 and caret 6 the result is "ba"; a caret at or before the start gives an empty string.
  const Integer end = std::min(caret.X, static_cast<Integer>(line.size()));
  if (FCompletionStart < end) FCurrentString = line.substr(size_t(FCompletionStart), size_t(end - FCompletionStart));
}

// Rebuilds FFiltered and picks the selected row. Without scoLimitToMatchedText every item stays
// listed and typing only moves the selection; if nothing matches, the first row is selected. An
// empty current string matches every item. FPosition is -1 exactly when the list is empty.
void TCompletionProposal::Filter() {
  FFiltered.clear();
  Integer focus = -1;
  bool exact = false;
  for (Integer i = 0, n = FItemList->GetCount(); i < n; ++i) {
    const String text = MatchText(i);
    const bool match = StartsWithText(text, FCurrentString);
    if (match || !FOptions.Contains(scoLimitToMatchedText)) FFiltered.push_back(i);
    // The word as typed, when it is an entry, goes before longer ones it begins: an end-of-token
    // character then completes what was typed rather than another word.
    const bool same = match && !FCurrentString.empty() && text.size() == FCurrentString.size();
    // The first match wins until an exact one turns up, and the first exact one is then final. For
    // "for" with the items "Format" and "For", row 0 is chosen first and row 1 replaces it.
    if (match && (focus < 0 || (same && !exact))) {
      // A match has just been pushed, so it is the last row of FFiltered.
      focus = static_cast<Integer>(FFiltered.size()) - 1;
      exact = same;
    }
  }
  FPosition = focus >= 0 ? focus : (FFiltered.empty() ? -1 : 0);
  if (FForm) {
    // Puts the selection near the middle: position 10 with 8 lines asks for top 6. SetTopIndex
    // limits the value near either end.
    FForm->SetTopIndex(FPosition - FLinesInWindow / 2);
    FForm->Invalidate();
  }
}

void TCompletionProposal::SetPosition(Integer Value) {
  if (FFiltered.empty()) return;
  // Paging keys pass positions outside the list, which end here on the first or last row.
  Value = std::clamp(Value, 0, GetFilteredCount() - 1);
  if (FPosition == Value) return;
  FPosition = Value;
  if (FForm) {
    if (Value < FForm->GetTopIndex()) FForm->SetTopIndex(Value);
    // Scrolls just far enough to make the row the last visible one: with 8 lines and top 0,
    // position 8 gives top 1.
    if (Value >= FForm->GetTopIndex() + FLinesInWindow) FForm->SetTopIndex(Value - FLinesInWindow + 1);
    FForm->Invalidate();
  }
}

bool TCompletionProposal::Activate() {
  if (!FEditor) return false;
  // An open list is closed first, with its OnClose, so a repeated shortcut starts afresh from the
  // current caret.
  CancelCompletion();
  const TPoint caret = FEditor->GetCaretPos();
  const String& line = FEditor->GetLine(caret.Y);
  // The word before the caret: back to a blank or an end-of-token character.
  Integer start = std::min(caret.X, static_cast<Integer>(line.size()));
  // In "foo.ba" with the caret at 6 and "." among the end-of-token characters, the walk stops at 4
  // and the word is "ba". Control characters stop it as blanks do.
  while (start > 0 && line[size_t(start - 1)] > u' ' && FEndOfTokenChr.find(line[size_t(start - 1)]) == String::npos)
    --start;
  FLine = caret.Y;
  FCompletionStart = start;
  bool can = true;
  if (OnExecute) OnExecute(this, can);
  // The handler may also have removed the editor, so it is tested again before use.
  if (!can || !FEditor) return false;
  UpdateCurrentString();
  Filter();
  // FActive is still false here, so an empty result shows no window and raises no OnClose.
  if (FFiltered.empty()) return false;
  FActive = true;
  ShowForm();
  return true;
}

void TCompletionProposal::ShowForm() {
  // The window is made once and reused; closing the list merely hides it.
  if (!FForm) {
    FForm = Create<TCompletionListWindow>(this, this);
    FForm->FreeNotification(this);
  }
  FForm->GetCanvas()->GetFont()->Assign(FFont);
  const Integer height = FForm->GetTitleHeight() + FForm->GetItemHeight() * FLinesInWindow + 2;
  const TPoint caret = FEditor->PosToClient(FEditor->GetCaretPos());
  // The top left corner goes one line below the caret, so the popup does not cover the word being
  // typed.
  TPoint at = FEditor->ClientToScreen(TPoint(caret.X, caret.Y + FEditor->GetLineHeight()));
  FForm->SetBoundsRect(TRect(at.X, at.Y, at.X + FWidth, at.Y + height));
  FForm->HandleNeeded();
  FForm->SetVisible(true);
  SetWindowPos(FForm->GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FForm->SetTopIndex(FPosition - FLinesInWindow / 2);
  FForm->Invalidate();
}

void TCompletionProposal::CancelCompletion() {
  if (!FActive) return;
  // Cleared before OnClose is raised, so a handler that cancels again returns at once instead of
  // recursing.
  FActive = false;
  if (FForm) FForm->SetVisible(false);
  if (OnClose) OnClose(this);
}

// Closes the list and then inserts the selected entry, unless OnCodeCompletion sets handled. That
// handler may also change value, and the changed text is what gets inserted and passed on to
// OnAfterCodeCompletion. Without a selection the call amounts to a cancel.
void TCompletionProposal::Complete(Char EndToken) {
  if (!FActive || !FEditor || FPosition < 0) return CancelCompletion();
  // The row, item index and text are read before CancelCompletion, whose OnClose handler may
  // change the lists.
  const Integer index = FFiltered[size_t(FPosition)];
  String value = FOptions.Contains(scoUseInsertList) && index < FInsertList->GetCount()
                     ? FInsertList->GetStrings(index)
                     : MatchText(index);
  const TShiftState shift = KeyboardStateToShiftState();
  CancelCompletion();
  bool handled = false;
  if (OnCodeCompletion) OnCodeCompletion(this, value, shift, index, EndToken, handled);
  // The handlers above may have detached the editor, so it is tested again.
  if (!handled && FEditor) {
    const TPoint caret = FEditor->GetCaretPos();
    FEditor->BeginUndoBlock();
    // Replaces the word typed so far. If the caret has moved to another line, the selection is
    // empty and the text is inserted at the start position. The undo block makes the replacement a
    // single step.
    FEditor->SetSelection(TPoint(FCompletionStart, FLine), caret.Y == FLine ? caret : TPoint(FCompletionStart, FLine));
    FEditor->SetSelText(value);
    FEditor->EndUndoBlock();
  }
  if (OnAfterCodeCompletion) OnAfterCodeCompletion(this, value, shift, index, EndToken);
}

void TCompletionProposal::DrawItem(TCanvas* Canvas, Integer Index, const TRect& R, bool Selected) {
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(Selected ? FSelectColor : FColor);
  Canvas->FillRect(R);
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  const std::vector<String> columns = DisplayColumns(FItemList->GetStrings(Index));
  Integer x = R.Left + 2;
  for (size_t c = 0; c < columns.size(); ++c) {
    // Columns beyond those added with AddColumn take the default settings.
    const TCompletionColumn column = c < FColumns.size() ? FColumns[c] : TCompletionColumn();
    const String text = Trim(columns[c]);
    Canvas->GetFont()->Assign(FFont);
    Canvas->GetFont()->SetColor(Selected ? FSelectTextColor : FFont->GetColor());
    if (column.Bold) Canvas->GetFont()->SetStyle(FFont->GetStyle() + TFontStyles{fsBold});
    // An item's last column runs to the row's end: a long syntax text is not cut at its width. A
    // column no width was given for ends after its text and a space.
    Integer right = R.Right;
    if (c + 1 < columns.size())
      right = std::min(R.Right, x + (c < FColumns.size() ? column.Width : Canvas->TextWidth(text + u" ")));
    Canvas->TextRect(TRect(x, R.Top, std::max(x, right), R.Bottom), x, R.Top + 1, text);
    x = right;
  }
}

// ---- keys -------------------------------------------------------------------------------------

void TCompletionProposal::EditorKeyDown(TCustomSourceEdit*, Word& Key, TShiftState Shift) {
  // A skip lasts for one key press: a key that types no character must not swallow the character
  // of the next one.
  FSkipChar = false;
  // Pressing a modifier alone leaves the list open and cannot match the shortcut.
  if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU) return;
  TShortCut modifiers = 0;
  if (Shift.Contains(ssShift)) modifiers |= scShift;
  if (Shift.Contains(ssCtrl)) modifiers |= scCtrl;
  if (Shift.Contains(ssAlt)) modifiers |= scAlt;
  if (FShortCut != 0 && ShortCut(Key, modifiers) == FShortCut) {
    Activate();
    // A zero key keeps the editor from acting on it. The shortcut is consumed even when Activate
    // finds nothing to show.
    Key = 0;
    FSkipChar = true;  // the character the shortcut also types
    return;
  }
  if (!FActive) return;
  switch (Key) {
    case VK_UP:
      SetPosition(FPosition - 1);
      break;
    case VK_DOWN:
      SetPosition(FPosition + 1);
      break;
    case VK_PRIOR:
      SetPosition(FPosition - FLinesInWindow);
      break;
    case VK_NEXT:
      SetPosition(FPosition + FLinesInWindow);
      break;
    case VK_ESCAPE:
      CancelCompletion();
      FSkipChar = true;
      break;
    case VK_RETURN:
      if (!FOptions.Contains(scoCompleteWithEnter)) {
        CancelCompletion();
        // Returning with Key unchanged leaves Enter to the editor, so it acts as usual once the
        // list is closed.
        return;
      }
      Complete(u'\r');
      FSkipChar = true;
      break;
    case VK_TAB:
      if (!FOptions.Contains(scoCompleteWithTab)) {
        CancelCompletion();
        return;
      }
      Complete(u'\t');
      FSkipChar = true;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_DELETE:
      // These keys move the caret or change text outside the filter's view, so the list closes and
      // the editor still gets the key.
      CancelCompletion();
      return;
    default:
      // Other keys pass through; the characters they type reach the list through EditorKeyPress
      // and EditorCharTyped.
      return;
  }
  Key = 0;
}

void TCompletionProposal::EditorKeyPress(TCustomSourceEdit*, Char& Key) {
  if (FSkipChar) {
    FSkipChar = false;
    Key = 0;
    return;
  }
  // Control characters do not end a token.
  if (!FActive || Key < 32) return;
  if (FEndOfTokenChr.find(Key) != String::npos) {
    // The character still gets typed after the completion.
    if (FOptions.Contains(scoEndCharCompletion))
      Complete(Key);
    else
      CancelCompletion();
  }
}

// Runs after the editor has taken the character, so the caret and line already include it. An open
// list closes when the caret has left the word's line or gone before its start, or when nothing
// matches any more.
void TCompletionProposal::EditorCharTyped(TCustomSourceEdit* Editor, Char Key) {
  if (FActive) {
    const TPoint caret = Editor->GetCaretPos();
    if (caret.Y != FLine || caret.X < FCompletionStart) return CancelCompletion();
    UpdateCurrentString();
    Filter();
    if (FFiltered.empty()) CancelCompletion();
    return;
  }
  // Reached only with the list closed. A "." that is both an end-of-token and a trigger character
  // thus completes one word and then opens the list for the next.
  if (FTriggerChars.find(Key) != String::npos) Activate();
}

namespace detail {
void CompletionPopupInit() {
  RegisterPropertiesLazily<TCompletionProposal>();
  RegisterClass(TCompletionProposal::StaticClass());
}
}  // namespace detail
