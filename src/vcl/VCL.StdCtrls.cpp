/*
 * Implements edit, memo, button and check box controls that paint themselves and do their own text
 * editing. In the edits, keys, mouse and clipboard messages end in Select, which moves the anchor
 * and caret, or in SetEditText, which stores the text, places the caret, scrolls, repaints and
 * then raises the change event. An edit mask, when set, decides which places accept characters.
 * The memo adds two layers over the same flat text: logical lines, rebuilt whenever the text is
 * stored, and display rows, recomputed on demand when width, font or wrapping differ. Positions
 * are code unit offsets into the whole text.
 */
#include "vcl/VCL.StdCtrls.h"

#include <algorithm>
#include <cstdlib>

#include "os/OS.Input.h"
#include "os/OS.ScrollBars.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.ExtCtrls.h"
#include "vcl/VCL.Messages.h"

namespace {
bool IsDigit(Char C) { return C >= u'0' && C <= u'9'; }
// Every code unit from 0xC0 up counts as a letter, halves of surrogate pairs included, so accented
// and non-Latin words hold together without a character table.
bool IsLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C >= 0xC0; }
bool IsWordChar(Char C) { return IsDigit(C) || IsLetter(C) || C == u'_'; }
}  // namespace

// ---- TEditMask ----------------------------------------------------------------------------------

TEditMask::TEditMask(const String& Text) {
  // The mask ends at the last two ";"-separated fields, when present.
  String mask = Text;
  // The fields are peeled off from the right, and each must be exactly one character long.
  // "00/00;0;_" gives the blank "_", then "0" for dropping literals, and leaves "00/00" as the
  // mask. With one such field, as in "000;_", it is taken as the blank.
  const size_t last = mask.rfind(u';');
  if (last != String::npos && last > 0 && last + 2 == mask.size()) {
    FBlank = mask[last + 1];
    mask.resize(last);
    const size_t second = mask.rfind(u';');
    if (second != String::npos && second + 2 == mask.size()) {
      FSaveLiterals = mask[second + 1] != u'0';
      mask.resize(second);
    }
  }
  for (size_t i = 0; i < mask.size(); ++i) {
    TSlot slot;
    const Char c = mask[i];
    // A backslash makes the next character a literal, so "\0" shows a fixed 0 instead of asking
    // for a digit. A backslash at the very end stands for itself.
    if (c == u'\\' && i + 1 < mask.size()) {
      slot.Literal = mask[++i];
    } else if (String(u"09LlAaCc#").find(c) != String::npos) {
      slot.Kind = c;
    } else {
      slot.Literal = c;
    }
    FSlots.push_back(slot);
  }
}

// Tests one character against one place. Literal places and positions outside the mask refuse
// everything, so callers can rely on it to protect the fixed characters. Upper and lower case
// forms of a kind are treated alike; the default branch serves "C" and "c" and refuses control
// characters.
bool TEditMask::Accepts(Integer Pos, Char C) const {
  if (Pos < 0 || Pos >= Length() || IsLiteral(Pos)) return false;
  switch (FSlots[static_cast<size_t>(Pos)].Kind) {
    case u'0':
    case u'9':
      return IsDigit(C);
    case u'#':
      return IsDigit(C) || C == u'+' || C == u'-';
    case u'L':
    case u'l':
      return IsLetter(C);
    case u'A':
    case u'a':
      return IsLetter(C) || IsDigit(C);
    default:
      return C >= 32;
  }
}

String TEditMask::EmptyText() const {
  String out;
  for (const TSlot& s : FSlots) out += s.Literal ? s.Literal : FBlank;
  return out;
}

// Turns a value into the full edit text, with literals and blanks in place. A value as long as the
// mask is read place by place, and characters that do not fit leave a blank. Any other length is
// poured into the editable places in order, skipping what is refused. For "00/00" both "12/34" and
// "1234" give "12/34".
String TEditMask::Format(const String& Value) const {
  String out = EmptyText();
  if (static_cast<Integer>(Value.size()) == Length()) {
    for (Integer i = 0; i < Length(); ++i)
      if (!IsLiteral(i) && Accepts(i, Value[static_cast<size_t>(i)])) out[static_cast<size_t>(i)] = Value[static_cast<size_t>(i)];
    return out;
  }
  Integer pos = NextEditable(0);
  for (Char c : Value) {
    if (pos >= Length()) break;
    if (Accepts(pos, c)) {
      out[static_cast<size_t>(pos)] = c;
      pos = NextEditable(pos + 1);
    }
  }
  return out;
}

// The reverse of Format: blanks become spaces, and literals are kept or dropped as the mask says.
// With literals dropped, "12/3_" under "00/00" gives "123 ", so an unfilled place still takes up a
// character.
String TEditMask::Unformat(const String& EditText) const {
  String out;
  for (Integer i = 0; i < Length() && i < static_cast<Integer>(EditText.size()); ++i) {
    const Char c = EditText[static_cast<size_t>(i)];
    if (IsLiteral(i)) {
      if (FSaveLiterals) out += c;
    } else {
      out += c == FBlank ? u' ' : c;
    }
  }
  return out;
}

// Pos itself qualifies if it is editable. Length() is the answer when no editable place is left,
// and callers use it as their stop value.
Integer TEditMask::NextEditable(Integer Pos) const {
  while (Pos < Length() && IsLiteral(Pos)) ++Pos;
  return std::min(Pos, Length());
}

// Looks strictly before Pos and returns -1 when there is no editable place, which callers must
// test.
Integer TEditMask::PrevEditable(Integer Pos) const {
  --Pos;
  while (Pos >= 0 && IsLiteral(Pos)) --Pos;
  return Pos;
}

namespace {
// The plain controls' paint start: the client area in the control's colour, its font selected.
void FillBackground(TCanvas* Canvas, const TRect& Client, TColor Color, TFont* Font) {
  Canvas->GetBrush()->SetColor(Color);
  // The edit and memo painting below switches the brush to clear for text, so the solid style is
  // set explicitly before the fill.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->FillRect(Client);
  // A null font leaves the canvas font alone, for a caller that assigns it later.
  if (Font) Canvas->GetFont()->Assign(Font);
}
}  // namespace

// ---- TCustomEdit --------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 121, 21);
  SetCursor(crIBeam);
}

// Built on the first call and chained to the base class's table. The clipboard shortcuts in
// KeyPress are sent as these same messages, so keyboard and outside senders meet in one handler
// each.
const TMessageTable& TCustomEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {
                                                                   VCL_MESSAGE(WM_CUT, &TCustomEdit::WMCut),
                                                                   VCL_MESSAGE(WM_COPY, &TCustomEdit::WMCopy),
                                                                   VCL_MESSAGE(WM_PASTE, &TCustomEdit::WMPaste),
                                                                   VCL_MESSAGE(WM_CLEAR, &TCustomEdit::WMClear),
                                                                   VCL_MESSAGE(WM_GETDLGCODE, &TCustomEdit::WMGetDlgCode),
                                                               });
  return table;
}

void TCustomEdit::DeclareProperties(TClassDeclaration<TCustomEdit>& D) {
  D.Property(u"AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect).Default(false);
  D.Property(u"EditMask", &TCustomEdit::GetEditMask, &TCustomEdit::SetEditMask);
  D.Property(u"MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength).Default(0);
  D.Property(u"ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly).Default(false);
  D.Property(u"Text", &TCustomEdit::GetText, &TCustomEdit::SetText);
  D.Property(u"TextHint", &TCustomEdit::GetTextHint, &TCustomEdit::SetTextHint);
  D.Event(u"OnChange", &TCustomEdit::OnChange);
}

// The stored text of a masked edit contains literals and blanks; callers get the value without the
// blanks, while GetTextValue keeps the raw form that positions refer to.
String TCustomEdit::GetText() const {
  return FMask.IsEmpty() ? GetTextValue() : FMask.Unformat(GetTextValue());
}

// The caret goes to the end of plain text but to the start of masked text, where filling in
// begins.
void TCustomEdit::SetText(const String& Value) {
  SetEditText(FMask.IsEmpty() ? Value : FMask.Format(Value), FMask.IsEmpty() ? static_cast<Integer>(Value.size()) : 0);
}

// The common path for changing the text. The text is stored first so that the caret is clamped to
// the new length, and Change comes last so that a handler sees text, caret and selection already
// consistent. Storing equal text still moves the caret but raises no event.
void TCustomEdit::SetEditText(const String& Value, Integer Caret) {
  const bool changed = Value != GetTextValue();
  if (changed) SetTextValue(Value);
  Caret = std::clamp(Caret, 0, TextLength());
  FAnchor = FCaret = Caret;
  ScrollToCaret();
  Invalidate();
  if (changed) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// The flag is tested where the user edits: keys, cut, paste and clear. SetText, SetSelText and
// SetEditText write regardless of it.
void TCustomEdit::SetReadOnly(bool Value) { FReadOnly = Value; }

// 0 means no limit, and negative values become 0. Text already present is not shortened;
// InsertText applies the limit to what is added.
void TCustomEdit::SetMaxLength(Integer Value) { FMaxLength = std::max(0, Value); }

void TCustomEdit::SetPasswordChar(Char Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  Invalidate();
}

void TCustomEdit::SetTextHint(const String& Value) {
  if (Value == FTextHint) return;
  FTextHint = Value;
  Invalidate();
}

void TCustomEdit::SetEditMask(const String& Value) {
  if (Value == FEditMaskText) return;
  // The value must be read while the old mask is still in place, because GetText uses that mask to
  // strip literals and blanks.
  const String text = GetText();
  FEditMaskText = Value;
  FMask = TEditMask(Value);
  SetEditText(FMask.IsEmpty() ? text : FMask.Format(text), 0);
}

// Anchor and caret are clamped separately and may come in either order: the anchor is the fixed
// end, the caret the moving one. Equal values mean no selection.
void TCustomEdit::Select(Integer Anchor, Integer Caret) {
  FAnchor = std::clamp(Anchor, 0, TextLength());
  FCaret = std::clamp(Caret, 0, TextLength());
  ScrollToCaret();
  Invalidate();
}

void TCustomEdit::SetSelStart(Integer Value) { Select(Value, Value); }

void TCustomEdit::SetSelLength(Integer Value) {
  const Integer start = GetSelStart();
  // The selection start stays and the caret goes to the far end. A negative length collapses the
  // selection, and one beyond the text is clamped by Select.
  Select(start, start + std::max(0, Value));
}

String TCustomEdit::GetSelText() const { return GetTextValue().substr(size_t(GetSelStart()), size_t(GetSelLength())); }

// Shares InsertText with typing and pasting, so the line break rule, the length limit and the mask
// apply here too.
void TCustomEdit::SetSelText(const String& Value) { InsertText(Value); }

// Start and Count must describe a range inside the text; nothing is clamped here. In a masked edit
// the length stays the same: removing 3 places from position 1 of "12/34" gives "1_/_4" when the
// blank is "_". The caret ends at Start in both cases.
void TCustomEdit::DeleteRange(Integer Start, Integer Count) {
  String text = GetTextValue();
  if (FMask.IsEmpty()) {
    text.erase(size_t(Start), size_t(Count));
  } else {
    // Masked places become blank again; literals stay.
    for (Integer i = Start; i < Start + Count; ++i)
      if (!FMask.IsLiteral(i)) text[size_t(i)] = FMask.GetBlank();
  }
  SetEditText(text, Start);
}

void TCustomEdit::ClearSelection() {
  if (GetSelLength() > 0) DeleteRange(GetSelStart(), GetSelLength());
}

// Replaces the selection with Value, or inserts at the caret when nothing is selected. Without a
// mask the text grows; with one, characters overwrite places and the length stays fixed.
void TCustomEdit::InsertText(const String& Value) {
  String text = GetTextValue();
  Integer start = GetSelStart();
  const Integer length = GetSelLength();
  if (FMask.IsEmpty()) {
    String insert = Value;
    // One line only: the text stops at a line break.
    const size_t brk = FMultiLine ? String::npos : insert.find_first_of(u"\r\n");
    if (brk != String::npos) insert.resize(brk);
    if (FMaxLength > 0) {
      // The selected text is about to go, so it counts as free room. With a limit of 5 and "bc"
      // selected in "abcd", room is 5 - (4 - 2) = 3, and inserting "WXYZ" gives "aWXYd".
      const Integer room = FMaxLength - (TextLength() - length);
      // With no room and no selection there is nothing to do. With a selection the code goes on,
      // so the selected text is removed even if nothing can take its place.
      if (room <= 0 && length == 0) return;
      if (static_cast<Integer>(insert.size()) > room) insert.resize(size_t(std::max(0, room)));
    }
    text.replace(size_t(start), size_t(length), insert);
    SetEditText(text, start + static_cast<Integer>(insert.size()));
    return;
  }
  // The selected places are blanked first, so a value shorter than the selection leaves blanks
  // behind it and not old characters.
  for (Integer i = start; i < start + length; ++i)
    if (!FMask.IsLiteral(i)) text[size_t(i)] = FMask.GetBlank();
  Integer pos = FMask.NextEditable(start);
  for (Char c : Value) {
    if (pos >= FMask.Length()) break;
    // A refused character is dropped without using up a place. Pasting "12/34" into "00/00"
    // therefore works: the "/" is refused by the digit place after the literal, and "3" then fills
    // it.
    if (!FMask.Accepts(pos, c)) continue;
    text[size_t(pos)] = c;
    pos = FMask.NextEditable(pos + 1);
  }
  // The caret has already moved past any literals, ready for the next character.
  SetEditText(text, pos);
}

void TCustomEdit::CutToClipboard() {
  if (GetSelLength() == 0) return;
  CopyToClipboard();
  // A read-only edit still copies, but keeps its text.
  if (!FReadOnly) ClearSelection();
}

void TCustomEdit::CopyToClipboard() {
  // A password never leaves the edit.
  if (GetSelLength() > 0 && FPasswordChar == 0) Clipboard()->SetAsText(GetSelText());
}

void TCustomEdit::PasteFromClipboard() {
  if (!FReadOnly) InsertText(Clipboard()->GetAsText());
}

void TCustomEdit::WMCut(TMessage&) { CutToClipboard(); }
void TCustomEdit::WMCopy(TMessage&) { CopyToClipboard(); }
void TCustomEdit::WMPaste(TMessage&) { PasteFromClipboard(); }
void TCustomEdit::WMClear(TMessage&) {
  if (!FReadOnly) ClearSelection();
}
// Asks the dialog keyboard handling to leave arrows and typed characters to the edit. Enter is not
// claimed here, so a default button can still react to it.
void TCustomEdit::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL; }

// Steps back over separators first and then over the word before them: from the end of "one two  "
// (9) it passes the blanks to 7 and stops at 4.
Integer TCustomEdit::WordStart(Integer Pos) const {
  const String& t = GetTextValue();
  while (Pos > 0 && !IsWordChar(t[size_t(Pos - 1)])) --Pos;
  while (Pos > 0 && IsWordChar(t[size_t(Pos - 1)])) --Pos;
  return Pos;
}

// Finishes the current word and then skips the separators, landing where the next word begins:
// from 1 in "one two" it goes to 3 and then 4.
Integer TCustomEdit::WordEnd(Integer Pos) const {
  const String t = GetTextValue();
  const Integer n = static_cast<Integer>(t.size());
  while (Pos < n && IsWordChar(t[size_t(Pos)])) ++Pos;
  while (Pos < n && !IsWordChar(t[size_t(Pos)])) ++Pos;
  return Pos;
}

// Extending keeps the old anchor, so the selection grows or shrinks; otherwise the anchor follows
// the caret and the selection collapses.
void TCustomEdit::MoveCaret(Integer Pos, bool Extend) {
  Pos = std::clamp(Pos, 0, TextLength());
  Select(Extend ? FAnchor : Pos, Pos);
}

void TCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The base class goes first. If it clears Key, the switch below falls to the default branch and
  // the edit does nothing more.
  inherited::KeyDown(Key, Shift);
  const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  // In a password edit Ctrl with an arrow moves a single character, since jumping by words would
  // show where the words end.
  const bool password = FPasswordChar != 0;
  switch (Key) {
    case VK_LEFT:
      // A plain arrow with a selection goes to that side's edge of the selection instead of moving
      // one character from the caret.
      if (!shift && GetSelLength() > 0 && !ctrl)
        MoveCaret(GetSelStart(), false);
      else
        MoveCaret(ctrl && !password ? WordStart(FCaret) : FCaret - 1, shift);
      break;
    case VK_RIGHT:
      if (!shift && GetSelLength() > 0 && !ctrl)
        MoveCaret(GetSelStart() + GetSelLength(), false);
      else
        MoveCaret(ctrl && !password ? WordEnd(FCaret) : FCaret + 1, shift);
      break;
    case VK_HOME:
      MoveCaret(0, shift);
      break;
    case VK_END:
      MoveCaret(TextLength(), shift);
      break;
    case VK_DELETE:
      // Leaves the switch and not the method, so a read-only edit still consumes the key.
      if (FReadOnly) break;
      if (shift)
        CutToClipboard();
      else if (GetSelLength() > 0)
        ClearSelection();
      else if (FCaret < TextLength())
        DeleteRange(FCaret, 1);
      break;
    case VK_INSERT:
      if (ctrl)
        CopyToClipboard();
      else if (shift)
        Perform(WM_PASTE);
      break;
    default:
      return;
  }
  // Zero marks the key as handled. Keys the edit does not know return earlier with Key intact.
  Key = 0;
}

// Ctrl with a letter arrives as the letter's number in the alphabet. Cut, copy and paste are sent
// as messages, while printable characters go to InsertText, which also replaces the selection.
void TCustomEdit::KeyPress(Char& Key) {
  inherited::KeyPress(Key);
  switch (Key) {
    case 0:
      return;
    case 1:  // Ctrl+A
      SelectAll();
      break;
    case 3:  // Ctrl+C
      Perform(WM_COPY);
      break;
    case 22:  // Ctrl+V: through the message, so that a host can take it
      Perform(WM_PASTE);
      break;
    case 24:  // Ctrl+X
      Perform(WM_CUT);
      break;
    case 8:
      if (FReadOnly) break;
      if (GetSelLength() > 0) {
        ClearSelection();
      } else if (FCaret > 0) {
        if (FMask.IsEmpty()) {
          DeleteRange(FCaret - 1, 1);
        } else {
          // Backspace skips literals. In "12/34" with the caret at 3, the place found is 1, the
          // text becomes "1_/34" and the caret moves to 1; with no editable place before the caret
          // nothing happens.
          const Integer prev = FMask.PrevEditable(FCaret);
          if (prev >= 0) DeleteRange(prev, 1);
        }
      }
      break;
    default:
      // Remaining control characters, and typing into a read-only edit, are left in Key unhandled.
      if (Key < 32 || FReadOnly) return;
      InsertText(String(1, Key));
      break;
  }
  Key = 0;
}

// Gives the client x of the boundary before Pos, scrolling included. The canvas font is assigned
// first because the width must be measured in the font that Paint uses, and DisplayText is
// measured so that password characters count with their own width.
Integer TCustomEdit::XFromPos(Integer Pos) {
  GetCanvas()->GetFont()->Assign(GetFont());
  return TextOrigin() + GetCanvas()->TextWidth(DisplayText().substr(0, size_t(std::max(0, Pos))));
}

void TCustomEdit::SetCenterText(bool Value) {
  if (FCenterText == Value) return;
  FCenterText = Value;
  Invalidate();
}

// The x at which the text begins, with a margin of one pixel. Centred text that fits ignores
// scrolling: a client width of 100 and a text width of 60 leave 38 pixels, so it begins at 1 + 19
// = 20. Text that does not fit is placed as if it were not centred. A null Text stands for the
// displayed text; Paint passes the hint instead.
Integer TCustomEdit::TextOrigin(const String* Text) {
  if (!FCenterText) return 1 - FScrollX;
  GetCanvas()->GetFont()->Assign(GetFont());
  const Integer room = GetClientWidth() - 2 - GetCanvas()->TextWidth(Text ? *Text : DisplayText());
  if (room <= 0) return 1 - FScrollX;
  return 1 + room / 2;
}

// Finds the nearest character boundary by measuring each one. An exact tie keeps the left
// boundary, because a later one must be strictly closer.
Integer TCustomEdit::PosFromX(Integer X) {
  const Integer n = TextLength();
  Integer best = 0, bestDistance = std::abs(XFromPos(0) - X);
  for (Integer i = 1; i <= n; ++i) {
    const Integer d = std::abs(XFromPos(i) - X);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// One line needs no Y; the memo's version picks the row from it first.
Integer TCustomEdit::PosFromPoint(Integer X, Integer) { return PosFromX(X); }

void TCustomEdit::ScrollToCaret() {
  // Without a window there is no client area to scroll in, so the offset is left alone.
  if (!HandleAllocated()) return;
  // The x already includes the current offset, so the amount by which it misses the view is the
  // amount to scroll. With a client width of 100 the right limit is 98; a caret at 120 adds 22 and
  // ends exactly at 98.
  const Integer x = XFromPos(FCaret);
  const Integer width = GetClientWidth() - 2;
  if (x < 1)
    FScrollX -= 1 - x;
  else if (x > width)
    FScrollX += x - width;
  FScrollX = std::max(0, FScrollX);
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  // The second press of a double click belongs to DblClick, whose word selection a caret move here
  // could collapse.
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  MoveCaret(PosFromPoint(X, Y), Shift.Contains(ssShift));
  FSelecting = true;
}

void TCustomEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // FSelecting is set by a left press inside this edit, so dragging in with the button already
  // down selects nothing. The anchor stays where the press put it.
  if (FSelecting && Shift.Contains(ssLeft)) MoveCaret(PosFromPoint(X, Y), true);
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  FSelecting = false;
  inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomEdit::DblClick() {
  inherited::DblClick();
  // Selecting a single word would reveal where words begin and end in the password, so the whole
  // text is taken.
  if (FPasswordChar != 0) {
    SelectAll();
    return;
  }
  const String& t = GetTextValue();
  // Grows both ways from the caret as long as word characters follow. If there are none on either
  // side, the selection is empty.
  Integer start = FCaret, end = FCaret;
  while (start > 0 && IsWordChar(t[size_t(start - 1)])) --start;
  while (end < TextLength() && IsWordChar(t[size_t(end)])) ++end;
  Select(start, end);
}

void TCustomEdit::DoEnter() {
  inherited::DoEnter();
  // Not done while the left button is down: focus then came from a click, and that click goes on
  // to place the caret.
  if (FAutoSelect && !FMultiLine && !GetControlState().Contains(csLButtonDown)) SelectAll();
  Invalidate();
}

void TCustomEdit::DoExit() {
  inherited::DoExit();
  FSelecting = false;
  Invalidate();
}

String TCustomEdit::DisplayText() const {
  // One substitute for each code unit, so caret and selection positions stay valid in the shown
  // text.
  if (FPasswordChar != 0) return String(size_t(TextLength()), FPasswordChar);
  return GetTextValue();
}

void TCustomEdit::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  FillBackground(canvas, client, GetColor(), GetFont());
  const Integer height = canvas->TextHeight(u"Wg");
  // Centres the line vertically; in a control lower than the text it starts at 0, so the top of
  // the letters stays visible.
  const Integer top = std::max(0, (client.Height() - height) / 2);
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  const bool focused = Focused();
  if (TextLength() == 0 && !FTextHint.empty() && !focused) {
    // The origin must be taken before the grey colour is set: for centred text TextOrigin assigns
    // the control's font to the canvas again, which would undo the colour.
    const Integer x = TextOrigin(&FTextHint);
    canvas->GetFont()->SetColor(clGrayText);
    canvas->TextRect(client, x, top, FTextHint);
    return;
  }
  const String shown = DisplayText();
  canvas->TextRect(client, TextOrigin(&shown), top, shown);
  if (focused && GetSelLength() > 0) {
    // XFromPos also assigns the canvas font, so both edges are computed before the highlight text
    // colour is set below.
    const Integer x1 = XFromPos(GetSelStart()), x2 = XFromPos(GetSelStart() + GetSelLength());
    const TRect sel(x1, top, x2, top + height);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(clHighlight);
    canvas->FillRect(sel);
    canvas->GetFont()->SetColor(clHighlightText);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    // The selected part is drawn a second time over its highlight and clipped to it, starting at
    // the same x as in the full text.
    canvas->TextRect(sel, x1, top, shown.substr(size_t(GetSelStart()), size_t(GetSelLength())));
  }
  if (focused) {
    // The caret is painted as a plain line, which is why DoEnter and DoExit must invalidate the
    // control.
    const Integer x = XFromPos(FCaret);
    canvas->GetPen()->SetColor(GetFont()->GetColor());
    canvas->MoveTo(x, top);
    canvas->LineTo(x, top + height);
  }
}

// ---- TMemoStrings / TCustomMemo ---------------------------------------------------------------

std::vector<String> TMemoStrings::GetLines() const {
  std::vector<String> lines;
  for (Integer i = 0, n = GetCount(); i < n; ++i) lines.push_back(Get(i));
  return lines;
}

// Every line, the last one included, gets a line break, so trailing empty lines survive: "a" and
// "" become a text that GetCount again reads as 2 lines. Storing through the memo's SetText resets
// caret and scrolling and may raise the capacity exception.
void TMemoStrings::SetLines(const std::vector<String>& Lines) {
  String text;
  for (const String& line : Lines) text += line + u"\r\n";
  FMemo->SetText(text);
}

Integer TMemoStrings::GetCount() const {
  const Integer n = FMemo->GetLineCount();
  // The memo reports one line even for empty text, while the list then counts as empty.
  if (n == 1 && FMemo->GetLineEnd(0) == 0) return 0;
  // A text that ends with a line break has no further line.
  return FMemo->GetLineStart(n - 1) == FMemo->GetLineEnd(n - 1) ? n - 1 : n;
}

String TMemoStrings::Get(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  const Integer start = FMemo->GetLineStart(Index);
  return FMemo->GetEditText().substr(size_t(start), size_t(FMemo->GetLineEnd(Index) - start));
}

// Rebuilds the whole text from a copy of the lines, as Insert and Delete do, so the cost depends
// on the memo's size. A line break inside S makes further lines.
void TMemoStrings::Put(Integer Index, const String& S) {
  std::vector<String> lines = GetLines();
  if (Index < 0 || Index >= Integer(lines.size())) throw EListError(u"List index out of bounds (%d)", {Index});
  lines[size_t(Index)] = S;
  SetLines(lines);
}

void TMemoStrings::Insert(Integer Index, const String& S) {
  std::vector<String> lines = GetLines();
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > Integer(lines.size())) throw EListError(u"List index out of bounds (%d)", {Index});
  lines.insert(lines.begin() + Index, S);
  SetLines(lines);
}

void TMemoStrings::Delete(Integer Index) {
  std::vector<String> lines = GetLines();
  if (Index < 0 || Index >= Integer(lines.size())) throw EListError(u"List index out of bounds (%d)", {Index});
  lines.erase(lines.begin() + Index);
  SetLines(lines);
}

void TMemoStrings::Clear() { FMemo->SetText(String()); }

void TMemoStrings::SetText(const String& Value) { FMemo->SetText(Value); }

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(new TMemoStrings(this)) {
  // Lets InsertText keep line breaks and turns off selecting everything on entry.
  FMultiLine = true;
  SetBounds(GetLeft(), GetTop(), 185, 89);
}

TCustomMemo::~TCustomMemo() { Free(FLines); }

const TMessageTable& TCustomMemo::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(WM_GETDLGCODE, &TCustomMemo::WMGetDlgCode),
                                                                VCL_MESSAGE(WM_HSCROLL, &TCustomMemo::WMHScroll),
                                                                VCL_MESSAGE(WM_VSCROLL, &TCustomMemo::WMVScroll)});
  return table;
}

void TCustomMemo::DeclareProperties(TClassDeclaration<TCustomMemo>& D) {
  D.Property(u"HideSelection", &TCustomMemo::GetHideSelection, &TCustomMemo::SetHideSelection).Default(true);
  D.Property(u"Lines", &TCustomMemo::GetLines, &TCustomMemo::SetLines);
  D.Property(u"ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
  D.Property(u"WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap).Default(true);
}

void TCustomMemo::SetText(const String& Value) {
  // A text that is too long is refused as a whole, before anything changes, whereas InsertText
  // shortens what it adds.
  if (GetMaxLength() > 0 && static_cast<Integer>(Value.size()) > GetMaxLength())
    throw EOutOfResources(u"Text exceeds memo capacity");
  // The view is reset before the text is stored, so that the row clamping and ScrollToCaret that
  // follow start from the top left.
  FTopLine = 0;
  FScrollX = 0;
  SetEditText(Value, 0);
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  // The bars are window styles chosen in CreateParams, so an existing window has to be created
  // again to gain or lose them.
  if (HandleAllocated()) RecreateWnd();
  UpdateScrollInfo();
  Invalidate();
}

void TCustomMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  // Rows may now fit the width, so an old sideways offset could hide their beginnings.
  FScrollX = 0;
  UpdateScrollInfo();
  Invalidate();
}

void TCustomMemo::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  Invalidate();
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TCustomMemo::CreateWnd() {
  inherited::CreateWnd();
  // UpdateScrollInfo does nothing without a window, so ranges and positions are handed over once
  // it exists.
  UpdateScrollInfo();
}

// Ties the line table to the stored text. SetEditText moves and scrolls to the caret right after
// storing, and by then the lines and rows must already match the new text.
void TCustomMemo::SetTextValue(const String& Value) {
  inherited::SetTextValue(Value);
  RebuildLines();
}

// Splits the text at CR LF, a lone CR or a lone LF. Starts and ends keep equal counts, at least
// one each, and an end excludes the line break: "ab", CR LF, "cd" gives starts 0 and 4, ends 2 and
// 6.
void TCustomMemo::RebuildLines() {
  const String& text = GetEditText();
  FLineStarts.assign(1, 0);
  FLineEnds.clear();
  const Integer n = static_cast<Integer>(text.size());
  for (Integer i = 0; i < n; ++i) {
    const Char c = text[size_t(i)];
    if (c != u'\r' && c != u'\n') continue;
    FLineEnds.push_back(i);
    if (c == u'\r' && i + 1 < n && text[size_t(i + 1)] == u'\n') ++i;
    FLineStarts.push_back(i + 1);
  }
  FLineEnds.push_back(n);
  FMaxWidth = -1;
  // The key describes width, font and wrapping but not the text, so it must be reset here or
  // UpdateRows would keep rows of the old text. The maximum width is marked unknown for the same
  // reason.
  FRowsKey = TRowsKey();
  // The new text may have fewer rows; the top row must remain an existing one.
  FTopLine = std::min(FTopLine, GetRowCount() - 1);
  UpdateScrollInfo();
}

// As the platform's memo: a horizontal bar scrolls long lines instead of wrapping them.
bool TCustomMemo::Wraps() const { return FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth; }

// Recomputes the display rows when something they depend on has changed; callers can ask as often
// as they like, since an equal key returns at once. Without wrapping the rows are simply the
// lines.
void TCustomMemo::UpdateRows() {
  TFont* font = GetFont();
  const bool wraps = Wraps();
  // The width is left at 0 when nothing wraps, so resizing then does not discard the rows.
  const TRowsKey key{wraps ? GetClientWidth() : 0, font->GetName(), font->GetHeight(), font->GetStyle(), wraps};
  if (key == FRowsKey) return;
  FRowsKey = key;
  if (!wraps) {
    FRowStarts = FLineStarts;
    FRowEnds = FLineEnds;
    return;
  }
  FRowStarts.clear();
  FRowEnds.clear();
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(font);
  // The text starts one pixel in (see ColumnX) and keeps one free at the right.
  const Integer width = key.Width - 2;
  const String& text = GetEditText();
  for (Integer line = 0; line < GetLineCount(); ++line) {
    Integer start = GetLineStart(line);
    const Integer end = GetLineEnd(line);
    auto fits = [&](Integer From, Integer To) {
      return canvas->TextWidth(text.substr(size_t(From), size_t(To - From))) <= width;
    };
    // Cuts rows off the front until the rest fits. When the control has no usable width the line
    // stays one row, which keeps the loop from cutting it into single characters.
    while (width > 0 && start < end && !fits(start, end)) {
      // The longest start of the rest that fits (at least one character), by bisection.
      Integer low = start + 1, high = end - 1;
      while (low < high) {
        // Rounded up on purpose: with low 4 and high 5 the middle must be 5, since 4 would set low
        // to itself and never end the loop.
        const Integer mid = low + (high - low + 1) / 2;
        if (fits(start, mid))
          low = mid;
        else
          high = mid - 1;
      }
      // Broken after the last space up to there (a word is cut only when it fills the row
      // alone); the spaces after the break stay on this row.
      auto blank = [&](Integer Pos) { return text[size_t(Pos)] == u' ' || text[size_t(Pos)] == u'\t'; };
      Integer cut = low;
      // Searches backwards for a place beside a blank. If 5 characters fit, "aa bbb cc" has low 5,
      // inside "bbb", and is cut at 3, which gives the rows "aa ", "bbb " and "cc". Without such a
      // place cut stays at low, and the word itself is split.
      for (Integer i = low; i > start; --i)
        if (blank(i - 1) || blank(i)) {
          cut = i;
          break;
        }
      while (cut < end && blank(cut)) ++cut;
      // Nothing but blanks was left over, so they stay on this row instead of starting an empty
      // one.
      if (cut >= end) break;
      FRowStarts.push_back(start);
      FRowEnds.push_back(cut);
      start = cut;
    }
    // The remainder is added even when empty, so each line has at least one row and the row table
    // is never empty.
    FRowStarts.push_back(start);
    FRowEnds.push_back(end);
  }
}

Integer TCustomMemo::GetRowCount() {
  UpdateRows();
  return static_cast<Integer>(FRowStarts.size());
}

// Row must lie between 0 and GetRowCount() - 1; it is not checked.
Integer TCustomMemo::GetRowStart(Integer Row) {
  UpdateRows();
  return FRowStarts[size_t(Row)];
}

Integer TCustomMemo::GetRowEnd(Integer Row) {
  UpdateRows();
  return FRowEnds[size_t(Row)];
}

// Finds the last row that starts at or before Pos. Where a line wraps, the end of one row is also
// the start of the next, and the later row wins: with starts 0, 3 and 7, position 3 belongs to row
// 1.
Integer TCustomMemo::RowFromPos(Integer Pos) {
  UpdateRows();
  auto it = std::upper_bound(FRowStarts.begin(), FRowStarts.end(), Pos);
  return std::max<Integer>(0, static_cast<Integer>(it - FRowStarts.begin()) - 1);
}

void TCustomMemo::Change() {
  // The parent window is told before the memo's own OnChange runs.
  Notify(EN_CHANGE);
  inherited::Change();
}

// Sends a WM_COMMAND as a native control would: the code is in the high word, the identifier in
// the low word stays 0, and the sender is known by its handle. Without both windows nothing is
// sent.
void TCustomMemo::Notify(WORD Code) {
  if (!HandleAllocated() || !GetParent() || !GetParent()->HandleAllocated()) return;
  SendMessage(GetParent()->GetHandle(), WM_COMMAND, WPARAM(Code) << 16, reinterpret_cast<LPARAM>(GetHandle()));
}

Integer TCustomMemo::LineFromPos(Integer Pos) const {
  auto it = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), Pos);
  return std::max<Integer>(0, static_cast<Integer>(it - FLineStarts.begin()) - 1);
}

Integer TCustomMemo::GetLineHeight() {
  GetCanvas()->GetFont()->Assign(GetFont());
  // At least 1, because the result is used as a divisor.
  return std::max(1, GetCanvas()->TextHeight(u"Wg"));
}

Integer TCustomMemo::GetVisibleLines() { return std::max(1, GetClientHeight() / GetLineHeight()); }

// Reports the column in X and the logical line in Y, whatever the wrapping. The inherited version,
// used throughout the memo, gives the flat text position.
TPoint TCustomMemo::GetCaretPos() const {
  const Integer line = LineFromPos(inherited::GetCaretPos());
  return TPoint(inherited::GetCaretPos() - GetLineStart(line), line);
}

void TCustomMemo::SetCaretPos(const TPoint& Value) {
  // The line is clamped first, as the column's limit depends on that line's length.
  const Integer line = std::clamp(Value.Y, 0, GetLineCount() - 1);
  const Integer pos = GetLineStart(line) + std::clamp(Value.X, 0, GetLineEnd(line) - GetLineStart(line));
  Select(pos, pos);
}

// The client x of a position within Row, measured from the row's start; Pos must not lie before
// that start.
Integer TCustomMemo::ColumnX(Integer Row, Integer Pos) {
  const Integer start = GetRowStart(Row);
  GetCanvas()->GetFont()->Assign(GetFont());
  return 1 - FScrollX + GetCanvas()->TextWidth(GetEditText().substr(size_t(start), size_t(Pos - start)));
}

Integer TCustomMemo::MaxLineWidth() {
  // A negative value means not measured yet. Measuring goes through all lines, so the result is
  // kept until the text changes.
  if (FMaxWidth >= 0) return FMaxWidth;
  GetCanvas()->GetFont()->Assign(GetFont());
  const String& text = GetEditText();
  FMaxWidth = 0;
  for (Integer i = 0; i < GetLineCount(); ++i)
    FMaxWidth =
        std::max(FMaxWidth,
                 GetCanvas()->TextWidth(text.substr(size_t(GetLineStart(i)), size_t(GetLineEnd(i) - GetLineStart(i)))));
  // Makes room for the one-pixel margin on either side.
  FMaxWidth += 2;
  return FMaxWidth;
}

void TCustomMemo::UpdateScrollInfo() {
  if (!HandleAllocated()) return;
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // The range is inclusive, so 10 rows run from 0 to 9. The system derives the thumb size and the
  // last reachable position from the range and the page together.
  info.nMax = GetRowCount() - 1;
  info.nPage = static_cast<UINT>(GetVisibleLines());
  info.nPos = FTopLine;
  SetScrollInfo(GetHandle(), SB_VERT, info, true);
  const bool horizontal = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
  info.nMax = horizontal ? MaxLineWidth() - 1 : 0;
  info.nPage = static_cast<UINT>(std::max(0, GetClientWidth()));
  info.nPos = FScrollX;
  SetScrollInfo(GetHandle(), SB_HORZ, info, true);
}

// The common path for moving the view; callers pass unchecked wishes and the limits are applied
// here. The last page stays full: 10 rows with 4 visible allow a top row of at most 6. Sideways
// there is an upper limit just when a horizontal bar is set.
void TCustomMemo::ScrollTo(Integer TopLine, Integer ScrollX) {
  TopLine = std::clamp(TopLine, 0, std::max(0, GetRowCount() - GetVisibleLines()));
  ScrollX = std::max(0, ScrollX);
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    ScrollX = std::min(ScrollX, std::max(0, MaxLineWidth() - GetClientWidth()));
  const bool vertical = TopLine != FTopLine, horizontal = ScrollX != FScrollX;
  // Nothing moved, so there is no repaint and the parent gets no scroll notification.
  if (!vertical && !horizontal) return;
  FTopLine = TopLine;
  FScrollX = ScrollX;
  UpdateScrollInfo();
  Invalidate();
  if (vertical) Notify(EN_VSCROLL);
  if (horizontal) Notify(EN_HSCROLL);
}

void TCustomMemo::ScrollToCaret() {
  if (!HandleAllocated()) return;
  const Integer caret = inherited::GetCaretPos();
  const Integer line = RowFromPos(caret);
  const Integer visible = GetVisibleLines();
  Integer top = FTopLine;
  // Moves the view by the least that shows the caret's row. With 4 visible rows, a caret on row 9
  // below the view makes row 6 the top one.
  if (line < top)
    top = line;
  else if (line >= top + visible)
    top = line - visible + 1;
  Integer scrollX = FScrollX;
  const Integer x = ColumnX(line, caret);
  const Integer width = GetClientWidth() - 2;
  if (x < 1)
    scrollX -= 1 - x;
  else if (x > width)
    scrollX += x - width;
  ScrollTo(top, scrollX);
}

Integer TCustomMemo::PosFromPoint(Integer X, Integer Y) {
  // Clicks below the text go to the last row.
  const Integer row = std::clamp(FTopLine + Y / GetLineHeight(), 0, GetRowCount() - 1);
  Integer best = GetRowStart(row), bestDistance = std::abs(ColumnX(row, best) - X);
  for (Integer i = best + 1; i <= GetRowEnd(row); ++i) {
    const Integer d = std::abs(ColumnX(row, i) - X);
    // Boundaries lie further right with each character, so once the distance stops shrinking the
    // nearest one has been found.
    if (d >= bestDistance) break;
    best = i;
    bestDistance = d;
  }
  return best;
}

void TCustomMemo::Resize() {
  inherited::Resize();
  // Wider rows may leave fewer of them.
  FTopLine = std::min(FTopLine, GetRowCount() - 1);
  UpdateScrollInfo();
}

void TCustomMemo::KeyDown(Word& Key, TShiftState Shift) {
  const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  const Integer caret = inherited::GetCaretPos();
  const Integer line = RowFromPos(caret);
  // Shared by the arrow and page keys. The target is clamped, so moving up from the first row or
  // paging past the end stays within the text.
  auto toLine = [&](Integer Target) {
    Target = std::clamp(Target, 0, GetRowCount() - 1);
    // Keep the caret's x where the target row allows.
    const Integer x = ColumnX(line, caret) + FScrollX;
    // Walks right while the next boundary is not beyond the caret's old x, so a shorter row leaves
    // the caret at its end. The offset is added on both sides to compare unscrolled positions.
    Integer pos = GetRowStart(Target);
    while (pos < GetRowEnd(Target) && ColumnX(Target, pos + 1) + FScrollX <= x) ++pos;
    MoveCaret(pos, shift);
  };
  switch (Key) {
    case VK_UP:
      toLine(line - 1);
      break;
    case VK_DOWN:
      toLine(line + 1);
      break;
    case VK_PRIOR:
      toLine(line - GetVisibleLines());
      break;
    case VK_NEXT:
      toLine(line + GetVisibleLines());
      break;
    case VK_HOME:
      // With Ctrl the base class moves to the start or end of the whole text; without it the key
      // stays within the display row.
      if (ctrl) return inherited::KeyDown(Key, Shift);
      MoveCaret(GetRowStart(line), shift);
      break;
    case VK_END:
      if (ctrl) return inherited::KeyDown(Key, Shift);
      MoveCaret(GetRowEnd(line), shift);
      break;
    default:
      inherited::KeyDown(Key, Shift);
      return;
  }
  Key = 0;
}

void TCustomMemo::KeyPress(Char& Key) {
  if (Key == u'\r') {
    // Enter becomes a CR LF pair. The key is consumed even when the memo is read-only.
    if (!GetReadOnly()) InsertText(u"\r\n");
    Key = 0;
    return;
  }
  inherited::KeyPress(Key);
}

bool TCustomMemo::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // The division comes first, so whole wheel notches count, three rows each: a delta of 240 moves
  // 6 rows towards the start. ScrollTo limits the result.
  ScrollTo(FTopLine - WheelDelta / WHEEL_DELTA * 3, FScrollX);
  return true;
}

void TCustomMemo::WMGetDlgCode(TMessage& Message) {
  // Claims all keys, so that Enter reaches KeyPress and does not press a default button.
  Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
}

// Translates a scroll request into a wished position without limiting it; ScrollTo does that.
// Codes not listed, such as the end of scrolling, keep the current position.
Integer ScrollRequestPos(HWND Window, int Bar, WPARAM WParam, Integer Current, Integer Line, Integer Page,
                         Integer Last) {
  switch (LOWORD(WParam)) {
    case SB_LINEUP:
      return Current - Line;
    case SB_LINEDOWN:
      return Current + Line;
    case SB_PAGEUP:
      return Current - Page;
    case SB_PAGEDOWN:
      return Current + Page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message carries just 16 bits of the thumb position. If the bar's stored position has
      // the same low bits, its full value is used: for 70000 the message holds 4464, which
      // matches, and 70000 is returned.
      const Integer stored = GetScrollPos(Window, Bar);
      return (stored & 0xFFFF) == HIWORD(WParam) ? stored : Integer(HIWORD(WParam));
    }
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return Last;
    default:
      return Current;
  }
}

void TCustomMemo::WMVScroll(TMessage& Message) {
  // A nonzero LParam names a separate scroll bar control; such messages are not about the memo's
  // own bars and go to the base class.
  if (Message.LParam != 0) return inherited::WMVScroll(Message);
  ScrollTo(ScrollRequestPos(GetHandle(), SB_VERT, Message.WParam, FTopLine, 1, GetVisibleLines(), GetRowCount()),
           FScrollX);
  Message.Result = 0;
}

void TCustomMemo::WMHScroll(TMessage& Message) {
  if (Message.LParam != 0) return inherited::WMHScroll(Message);
  GetCanvas()->GetFont()->Assign(GetFont());
  // One arrow click moves by the width of an "x", and by at least one pixel so that it has an
  // effect.
  const Integer step = std::max(1, GetCanvas()->TextWidth(u"x"));
  ScrollTo(FTopLine,
           ScrollRequestPos(GetHandle(), SB_HORZ, Message.WParam, FScrollX, step, GetClientWidth(), MaxLineWidth()));
  Message.Result = 0;
}

void TCustomMemo::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  FillBackground(canvas, client, GetColor(), GetFont());
  const Integer height = GetLineHeight();
  const bool focused = Focused();
  const bool showSelection = (focused || !FHideSelection) && GetSelLength() > 0;
  const Integer selStart = GetSelStart(), selEnd = GetSelStart() + GetSelLength();
  const String& text = GetEditText();
  // Reaches past the whole rows that fit, so that one cut off at the bottom is painted too.
  const Integer last = std::min(GetRowCount() - 1, FTopLine + client.Height() / height + 1);
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  for (Integer line = FTopLine; line <= last; ++line) {
    const Integer top = (line - FTopLine) * height;
    const Integer start = GetRowStart(line), end = GetRowEnd(line);
    // Set again for each row, because a selected part in the row before leaves the highlight text
    // colour behind.
    canvas->GetFont()->SetColor(GetFont()->GetColor());
    canvas->TextRect(client, 1 - FScrollX, top, text.substr(size_t(start), size_t(end - start)));
    if (showSelection && selStart <= end && selEnd >= start) {
      const Integer a = std::max(selStart, start), b = std::min(selEnd, end);
      // If the selection goes on past the row's end, 4 extra pixels are marked, so that a selected
      // empty line can be seen. ColumnX assigns the font, so it has to run before the highlight
      // colour is set.
      const TRect sel(ColumnX(line, a), top, ColumnX(line, b) + (selEnd > end ? 4 : 0), top + height);
      canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
      canvas->GetBrush()->SetColor(clHighlight);
      canvas->FillRect(sel);
      canvas->GetFont()->SetColor(clHighlightText);
      canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      canvas->TextRect(sel, sel.Left, top, text.substr(size_t(a), size_t(b - a)));
    }
  }
  if (focused) {
    const Integer caret = inherited::GetCaretPos();
    const Integer line = RowFromPos(caret);
    const Integer x = ColumnX(line, caret), top = (line - FTopLine) * height;
    canvas->GetPen()->SetColor(GetFont()->GetColor());
    canvas->MoveTo(x, top);
    canvas->LineTo(x, top + height);
  }
}

// ---- TButton ----------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 75, 25);
}

const TMessageTable& TButton::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(CM_DIALOGKEY, &TButton::CMDialogKey)});
  return table;
}

void TButton::DeclareProperties(TClassDeclaration<TButton>& D) {
  D.Publish(u"Caption");
  D.Property(u"Default", &TButton::GetDefault, &TButton::SetDefault).Default(false);
  D.Property(u"Cancel", &TButton::GetCancel, &TButton::SetCancel).Default(false);
  D.Property(u"ModalResult", &TButton::GetModalResult, &TButton::SetModalResult).Default(mrNone);
}

void TButton::Click() {
  // The click handling runs first, and the modal result is read afterwards, so a handler can still
  // change it. With mrNone the form is left alone.
  inherited::Click();
  if (FModalResult != mrNone)
    if (TCustomForm* form = GetParentForm(this, true)) form->SetModalResult(FModalResult);
}

void TButton::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_SPACE && Shift.Empty()) {
    // Cleared before the click, so the key already counts as handled while the handler runs.
    Key = 0;
    Click();
  }
}

// Lets the button answer Enter and Escape pressed elsewhere in the form. Enter needs the Default
// flag or the focus, Escape the Cancel flag; with a modifier key, or when the button cannot take
// the focus, the message goes on to the base class. A result of 1 reports it as handled.
void TButton::CMDialogKey(TMessage& Message) {
  const bool plain = KeyDataToShiftState(Message.LParam).Empty();
  if (plain && CanFocus() &&
      ((Message.WParam == VK_RETURN && (FDefault || Focused())) || (Message.WParam == VK_ESCAPE && FCancel))) {
    Click();
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

void TButton::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  FillBackground(canvas, client, GetColor(), GetFont());
  const String caption = GetCaption();
  // A caption wider than the button gives a negative x and is cut equally on both sides: 95 pixels
  // in 75 start at -10.
  const Integer x = (client.Width() - canvas->TextWidth(caption)) / 2;
  const Integer y = (client.Height() - canvas->TextHeight(caption)) / 2;
  canvas->TextRect(client, x, y, caption);
}

// ---- TCheckBox --------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 97, 17);
}

void TCheckBox::DeclareProperties(TClassDeclaration<TCheckBox>& D) {
  D.Publish(u"Caption");
  D.Property(u"Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked).Default(false);
}

// Any real change raises the click event, whether it came from the user or from code. The
// inherited Click must be called here, because the check box's own Click leads back to this
// method.
void TCheckBox::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Invalidate();
  inherited::Click();
}

void TCheckBox::Click() { SetChecked(!FChecked); }

void TCheckBox::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == VK_SPACE && Shift.Empty()) {
    Key = 0;
    Click();
  }
}

void TCheckBox::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  FillBackground(canvas, client, GetColor(), nullptr);
  // The box is 13 pixels, or less in a low control. With a client height of 17 it spans 2 to 15,
  // and the tick runs through (2, 8), (6, 12) and (11, 4).
  const Integer box = std::min<Integer>(13, client.Height());
  const TRect mark(0, (client.Height() - box) / 2, box, (client.Height() + box) / 2);
  canvas->Rectangle(mark);
  if (FChecked) {
    canvas->MoveTo(mark.Left + 2, mark.Top + box / 2);
    canvas->LineTo(mark.Left + box / 2, mark.Bottom - 3);
    canvas->LineTo(mark.Right - 2, mark.Top + 2);
  }
  canvas->GetFont()->Assign(GetFont());
  const String caption = GetCaption();
  canvas->TextRect(client, box + 4, (client.Height() - canvas->TextHeight(caption)) / 2, caption);
}

namespace detail {
// The properties are registered for the classes that declare them, while RegisterClasses names the
// concrete controls, so that they can be found by class name.
void StdCtrlsInit() {
  RegisterPropertiesLazily<TCustomEdit>();
  RegisterPropertiesLazily<TCustomMemo>();
  RegisterPropertiesLazily<TButton>();
  RegisterPropertiesLazily<TCheckBox>();
  RegisterClasses({TEdit::StaticClass(), TMaskEdit::StaticClass(), TMemo::StaticClass(), TButton::StaticClass(),
                   TCheckBox::StaticClass()});
}
}  // namespace detail
