/*
 * Implements a multi-line text editor control that keeps its text as a vector of lines without
 * their breaks, with the caret and the selection anchor as points of character index and line.
 * User edits go through Replace, which records an undo item, changes the lines with ReplaceRange
 * and ends in TextChanged; undo and redo replay the items through Apply. Setting the whole text,
 * also through the lines object, goes to SetTextLines and drops the undo history. Display rows,
 * highlighter ranges and the widest column are caches: changes mark them stale, and layout or
 * painting rebuilds them on demand.
 */
#include "vcl/VCL.SourceEdit.h"

#include <algorithm>
#include <limits>

#include "os/OS.Clipboard.h"
#include "os/OS.Monitors.h"
#include "os/OS.ScrollBars.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Clipbrd.h"

namespace {
bool IsBlankChar(Char C) { return C == u' ' || C == u'\t'; }
// Text is UTF-16, so a character above U+FFFF takes two Chars, a high one followed by a low one.
// Caret moves, deletions and wrapping test for the pair so as not to stop between its halves.
bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The line decides first and the index within it second, so (9, 1) comes before (0, 2). Selection
// ends and replaced ranges are put in order with this.
bool operator<(const TPoint& A, const TPoint& B) { return A.Y < B.Y || (A.Y == B.Y && A.X < B.X); }

// Text split at CR LF, LF and CR.
std::vector<String> SplitLines(StringView Text) {
  // Starting with one empty line means the result has at least one element, which lets callers use
  // [0], front() and back() unchecked. An empty text gives one empty line, and "a\n" gives "a" and
  // an empty line.
  std::vector<String> lines(1);
  for (size_t i = 0; i < Text.size(); ++i) {
    const Char c = Text[i];
    if (c == u'\r' || c == u'\n') {
      // Skips the LF of a CR LF pair; otherwise "a\r\nb" would come out as three lines with an
      // empty one in the middle.
      if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

String JoinLines(const std::vector<String>& Lines, StringView Break) {
  String out;
  for (size_t i = 0; i < Lines.size(); ++i) {
    // The break goes between lines and not after the last, so splitting the result again yields
    // the same lines.
    if (i) out += Break;
    out += Lines[i];
  }
  return out;
}

// The leading blanks of a line.
String Indent(const String& Line) {
  // A line made up of blanks is returned whole, and so is an empty one. Callers recognise a line
  // without text by an indent as long as the line itself.
  size_t n = 0;
  while (n < Line.size() && IsBlankChar(Line[n])) ++n;
  return Line.substr(0, n);
}

// Compares the values UpdateScrollState fills in. The mask is left out because both sides are
// built there with the same one.
bool SameInfo(const SCROLLINFO& A, const SCROLLINFO& B) {
  return A.nMin == B.nMin && A.nMax == B.nMax && A.nPage == B.nPage && A.nPos == B.nPos;
}
}  // namespace

// ---- TSourceEditGutter ------------------------------------------------------------------------

void TSourceEditGutter::DeclareProperties(TClassDeclaration<TSourceEditGutter>& D) {
  using C = TSourceEditGutter;
  D.Property(u"Color", &C::GetColor, &C::SetColor).Type(TypeInfoTColor()).Default(clBtnFace);
  D.Property(u"DigitCount", &C::GetDigitCount, &C::SetDigitCount).Default(2);
  D.Property(u"ShowLineNumbers", &C::GetShowLineNumbers, &C::SetShowLineNumbers).Default(false);
  D.Property(u"Visible", &C::GetVisible, &C::SetVisible).Default(true);
}

// Writes the fields directly rather than through the setters, so that OnChange fires once for the
// whole copy and not once per changed property. Any source that is not a gutter goes to the
// inherited method.
void TSourceEditGutter::Assign(TPersistent* Source) {
  if (auto* g = dynamic_cast<TSourceEditGutter*>(Source)) {
    FVisible = g->FVisible;
    FShowLineNumbers = g->FShowLineNumbers;
    FDigitCount = g->FDigitCount;
    FColor = g->FColor;
    Changed();
    return;
  }
  inherited::Assign(Source);
}

void TSourceEditGutter::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TSourceEditGutter::SetShowLineNumbers(bool Value) {
  if (FShowLineNumbers == Value) return;
  FShowLineNumbers = Value;
  Changed();
}

void TSourceEditGutter::SetDigitCount(Integer Value) {
  // Clamping comes before the comparison, so a value out of range that ends up at the current
  // setting changes nothing: 20 becomes 12, and is ignored if 12 is already set.
  Value = std::clamp(Value, 1, 12);
  if (FDigitCount == Value) return;
  FDigitCount = Value;
  Changed();
}

void TSourceEditGutter::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}

void TSourceEditGutter::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TSourceEditLines -------------------------------------------------------------------------

Integer TSourceEditLines::GetCount() const {
  // An empty editor has no lines to its callers.
  return FEditor->GetLineCount() == 1 && FEditor->GetLine(0).empty() ? 0 : FEditor->GetLineCount();
}

String TSourceEditLines::Get(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  return FEditor->GetLine(Index);
}

// Works on a copy of the text and stores it through SetTextLines, so changing a single line also
// moves the caret to the top, clears the undo history and fires the change event. Only the first
// line of S is used: "a\nb" stores "a".
void TSourceEditLines::Put(Integer Index, const String& S) {
  if (Index < 0 || Index >= GetCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  std::vector<String> lines = FEditor->FLines;
  lines[size_t(Index)] = SplitLines(S)[0];
  FEditor->SetTextLines(std::move(lines));
}

void TSourceEditLines::Insert(Integer Index, const String& S) {
  const Integer count = GetCount();
  // Index may equal the count, which appends, unlike in Put and Delete, where it must name an
  // existing line.
  if (Index < 0 || Index > count) throw EListError(u"List index out of bounds (%d)", {Index});
  // An empty editor still holds one empty line that GetCount reports as none. Starting from an
  // empty vector keeps that line from staying behind after the inserted one.
  std::vector<String> lines = count == 0 ? std::vector<String>() : FEditor->FLines;
  lines.insert(lines.begin() + Index, SplitLines(S)[0]);
  FEditor->SetTextLines(std::move(lines));
}

void TSourceEditLines::Delete(Integer Index) {
  if (Index < 0 || Index >= GetCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  std::vector<String> lines = FEditor->FLines;
  // Deleting the last remaining line leaves an empty vector, which SetTextLines turns back into
  // one empty line.
  lines.erase(lines.begin() + Index);
  FEditor->SetTextLines(std::move(lines));
}

void TSourceEditLines::Clear() { FEditor->SetText(String()); }

void TSourceEditLines::SetText(const String& Value) {
  // A final line break ends the last line rather than starting an empty one.
  std::vector<String> lines = SplitLines(Value);
  // "a\r\nb\r\n" splits into "a", "b" and an empty line, and the empty one is dropped here. The
  // size test keeps the single line of an empty text. The editor's own SetText does not do this
  // and keeps the trailing empty line.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  FEditor->SetTextLines(std::move(lines));
}

// ---- TCustomSourceEdit: construction and settings ---------------------------------------------

TCustomSourceEdit::TCustomSourceEdit(TComponent* AOwner)
    : TCustomControl(AOwner), FLinesObject(Create<TSourceEditLines>(this)), FGutter(Create<TSourceEditGutter>()) {
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 200, 150);
  SetCursor(crIBeam);
  SetColor(clWindow);
  SetParentColor(false);
  // Layout counts in cells of one width, so the default font is a fixed-pitch one, and the
  // parent's font must not take its place.
  SetParentFont(false);
  GetFont()->SetName(u"Courier New");
  GetFont()->SetSize(10);
  FGutter->OnChange = TNotifyEvent(this, &TCustomSourceEdit::GutterChanged);
}

TCustomSourceEdit::~TCustomSourceEdit() {
  // The hook carries a pointer to this control. A highlighter that lives on and changes its
  // attributes later would otherwise call into a destroyed object.
  if (FHighlighter) FHighlighter->UnhookAttrChangeEvent(TNotifyEvent(this, &TCustomSourceEdit::HighlighterChanged));
  Free(FGutter);
  Free(FLinesObject);
}

const TMessageTable& TCustomSourceEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_GETDLGCODE, &TCustomSourceEdit::WMGetDlgCode),
                                    VCL_MESSAGE(WM_VSCROLL, &TCustomSourceEdit::WMVScroll),
                                    VCL_MESSAGE(WM_HSCROLL, &TCustomSourceEdit::WMHScroll),
                                    VCL_MESSAGE(CM_FONTCHANGED, &TCustomSourceEdit::CMFontChanged)});
  return table;
}

void TCustomSourceEdit::DeclareProperties(TClassDeclaration<TCustomSourceEdit>& D) {
  using C = TCustomSourceEdit;
  D.Property(u"BorderStyle", &C::GetBorderStyle, &C::SetBorderStyle).Default(bsSingle);
  D.Property(u"Gutter", &C::GetGutter, &C::SetGutter);
  D.Property(u"Highlighter", &C::GetHighlighter, &C::SetHighlighter);
  D.Property(u"Lines", &C::GetLines, &C::SetLines);
  D.Property(u"Options", &C::GetOptions, &C::SetOptions).Default(TSourceEditOptions{});
  D.Property(u"ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(false);
  D.Property(u"RightEdge", &C::GetRightEdge, &C::SetRightEdge).Default(80);
  D.Property(u"RightEdgeColor", &C::GetRightEdgeColor, &C::SetRightEdgeColor).Type(TypeInfoTColor()).Default(clSilver);
  D.Property(u"ScrollBars", &C::GetScrollBars, &C::SetScrollBars).Default(ssBoth);
  D.Property(u"TabWidth", &C::GetTabWidth, &C::SetTabWidth).Default(8);
  D.Property(u"WordWrap", &C::GetWordWrap, &C::SetWordWrap).Default(false);
  D.Event(u"OnChange", &C::OnChange);
}

void TCustomSourceEdit::SetOptions(TSourceEditOptions Value) {
  if (FOptions == Value) return;
  TScrollGuard guard(this);
  FOptions = Value;
  // With the option gone, a caret or anchor beyond its line's end has to come back to it.
  // Selecting the same points again clamps them, but only after FOptions holds the new value,
  // because SetSelection reads it.
  if (!FOptions.Contains(seoScrollPastEol)) SetSelection(FAnchor, FCaret);
  // A negative value marks the widest column as unknown, and MaxColumns then measures the lines
  // again.
  FMaxColumns = -1;
  Invalidate();
}

void TCustomSourceEdit::SetTabWidth(Integer Value) {
  // The lower bound matters most: the column arithmetic divides by the tab width, so it must not
  // reach zero.
  Value = std::clamp(Value, 1, 64);
  if (FTabWidth == Value) return;
  TScrollGuard guard(this);
  FTabWidth = Value;
  FRowsValid = false;
  FMaxColumns = -1;
  Invalidate();
}

void TCustomSourceEdit::SetRightEdge(Integer Value) {
  // Zero is a valid value and means no edge line, since Paint draws one only for values above
  // zero.
  Value = std::max(0, Value);
  if (FRightEdge == Value) return;
  FRightEdge = Value;
  Invalidate();
}

void TCustomSourceEdit::SetRightEdgeColor(TColor Value) {
  if (FRightEdgeColor == Value) return;
  FRightEdgeColor = Value;
  Invalidate();
}

void TCustomSourceEdit::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  TScrollGuard guard(this);
  FWordWrap = Value;
  FRowsValid = false;
  // Wrapped text has no horizontal scrolling, and ScrollTo also holds the left column at 0 while
  // wrapping is on.
  FLeftChar = 0;
  // The number of rows changes with wrapping, so the old top row may lie beyond the end. If 300
  // wrapped rows become 100 lines with 20 visible, the top row is held to 80. FRowsValid has to be
  // cleared before this, or the limit would come from the old rows.
  FTopRow = std::min(FTopRow, MaxTopRow());
  Invalidate();
}

void TCustomSourceEdit::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  // The bars are style bits that CreateParams sets at window creation, so an existing window must
  // be made anew. Without a window the next creation picks the value up.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomSourceEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  if (HandleAllocated()) RecreateWnd();
}

// The highlighter is referenced, not owned: it is not freed here or in the destructor. The old one
// must lose both its hook and its free notification before the pointer changes, or it would go on
// calling this control.
void TCustomSourceEdit::SetHighlighter(TSourceHighlighter* Value) {
  if (FHighlighter == Value) return;
  const TNotifyEvent hook(this, &TCustomSourceEdit::HighlighterChanged);
  if (FHighlighter) {
    FHighlighter->UnhookAttrChangeEvent(hook);
    FHighlighter->RemoveFreeNotification(this);
  }
  FHighlighter = Value;
  if (FHighlighter) {
    FHighlighter->HookAttrChangeEvent(hook);
    FHighlighter->FreeNotification(this);
  }
  // Stored ranges are state values of the highlighter that produced them and mean nothing to
  // another one, so scanning starts again at the first line.
  FRangesValid = 0;
  Invalidate();
}

// Clears the pointer when the highlighter is destroyed first, so that painting and the destructor
// do not touch a freed object. The stored ranges can stay: EnsureRanges returns at once without a
// highlighter, and SetHighlighter resets them.
void TCustomSourceEdit::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHighlighter) {
    FHighlighter = nullptr;
    Invalidate();
  }
}

// Just repaints and keeps the stored ranges, which suits changes of colour and style but not a
// change in how lines are split into tokens.
void TCustomSourceEdit::HighlighterChanged(TObject*) { Invalidate(); }

void TCustomSourceEdit::GutterChanged(TObject*) {
  TScrollGuard guard(this);
  // The gutter takes its width from the text area, so with word wrap on a wider gutter leaves
  // fewer columns and moves the breaks.
  FRowsValid = false;
  Invalidate();
}

void TCustomSourceEdit::CMFontChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  TScrollGuard guard(this);
  // A character width of zero is what makes FontMetrics measure again at the next use. The rows go
  // stale too, as the number of columns that fit depends on that width.
  FCharWidth = FLineHeight = 0;
  FRowsValid = false;
  Invalidate();
}

void TCustomSourceEdit::AddKeyHook(TSourceEditKeyHook* Hook) {
  // A hook already in the list is not added twice, so it is called once per key. Hooks run in the
  // order they were added, and the list does not own them.
  if (std::find(FHooks.begin(), FHooks.end(), Hook) == FHooks.end()) FHooks.push_back(Hook);
}

void TCustomSourceEdit::RemoveKeyHook(TSourceEditKeyHook* Hook) {
  FHooks.erase(std::remove(FHooks.begin(), FHooks.end(), Hook), FHooks.end());
}

// ---- text -------------------------------------------------------------------------------------

String TCustomSourceEdit::GetText() const { return JoinLines(FLines, u"\r\n"); }

void TCustomSourceEdit::SetText(const String& Value) { SetTextLines(SplitLines(Value)); }

// Replaces the whole text as a fresh document: the caret and the view return to the top, and the
// modified flag is cleared before the change event, so that handlers already see it cleared.
void TCustomSourceEdit::SetTextLines(std::vector<String> Lines) {
  TScrollGuard guard(this);
  // Keeps the rule that there is at least one line. ClampPos and other methods use the line count
  // minus one as a valid index without testing it.
  if (Lines.empty()) Lines.emplace_back();
  FLines = std::move(Lines);
  FCaret = FAnchor = TPoint(0, 0);
  FTopRow = FLeftChar = 0;
  // Undo items hold positions and texts that fit just the old content, so replaying them on the
  // new one would damage it.
  ClearUndo();
  FModified = false;
  TextChanged(0);
}

// Common end of a text change. FromLine is the first line that differs. It brings the caches and
// the top row in step with FLines before the change event fires, so that a handler finds a
// consistent editor and may edit again.
void TCustomSourceEdit::TextChanged(Integer FromLine) {
  FRangesValid = std::min(FRangesValid, std::max(0, FromLine));
  // One entry more than there are lines, because scanning line l stores the state behind it at l +
  // 1.
  FRanges.resize(FLines.size() + 1, 0);
  FRowsValid = false;
  FMaxColumns = -1;
  FTopRow = std::min(FTopRow, MaxTopRow());
  Invalidate();
  Change();
}

void TCustomSourceEdit::Change() {
  if (OnChange) OnChange(this);
}

// Returns the text between two positions with CR LF between lines: for "abc" and "def", (1, 0) to
// (2, 1) gives "bc\r\nde". Positions are clamped to the text, and blanks past a line's end are not
// made up. The ends are not swapped, so a Begin at or after End gives an empty string.
String TCustomSourceEdit::GetTextRange(const TPoint& Begin, const TPoint& End) const {
  const TPoint a = ClampPos(Begin, false), b = ClampPos(End, false);
  if (!(a < b)) return String();
  if (a.Y == b.Y) return FLines[size_t(a.Y)].substr(size_t(a.X), size_t(b.X - a.X));
  String out = FLines[size_t(a.Y)].substr(size_t(a.X));
  for (Integer line = a.Y + 1; line < b.Y; ++line) out += u"\r\n" + FLines[size_t(line)];
  out += u"\r\n" + FLines[size_t(b.Y)].substr(0, size_t(b.X));
  return out;
}

// A line break counts as two characters, which matches the CR LF of GetText. With lines "ab" and
// "cd", position (1, 1) is 2 + 2 + 1 = 5.
Integer TCustomSourceEdit::PosToOffset(const TPoint& Pos) const {
  const TPoint p = ClampPos(Pos, false);
  Integer offset = 0;
  for (Integer line = 0; line < p.Y; ++line) offset += static_cast<Integer>(FLines[size_t(line)].size()) + 2;
  return offset + p.X;
}

// The inverse of PosToOffset: with "ab" and "cd", offset 5 leaves 5 - 4 = 1 after the first line
// and gives (1, 1). Offsets below zero go to the start and those beyond the text to its end.
TPoint TCustomSourceEdit::OffsetToPos(Integer Offset) const {
  Offset = std::max(0, Offset);
  for (Integer line = 0; line < GetLineCount(); ++line) {
    const Integer length = static_cast<Integer>(FLines[size_t(line)].size());
    if (Offset <= length || line == GetLineCount() - 1) return TPoint(std::min(Offset, length), line);
    Offset -= length + 2;
    // With a first line of length 2, offset 3 lies between CR and LF. It leaves 3 - 4 = -1 and
    // goes to the end of that line.
    if (Offset < 0) return TPoint(length, line);  // inside a line break
  }
  return TPoint(0, 0);
}

TPoint TCustomSourceEdit::ClampPos(TPoint Pos, bool AllowPastEol) const {
  Pos.Y = std::clamp(Pos.Y, 0, GetLineCount() - 1);
  const Integer length = static_cast<Integer>(FLines[size_t(Pos.Y)].size());
  // When positions past the end are allowed, the upper bound grows to X itself, so just negative
  // values are changed.
  Pos.X = std::clamp(Pos.X, 0, AllowPastEol ? std::max(length, Pos.X) : length);
  // Never inside a surrogate pair.
  const String& line = FLines[size_t(Pos.Y)];
  if (Pos.X > 0 && Pos.X < length && IsLow(line[size_t(Pos.X)]) && IsHigh(line[size_t(Pos.X - 1)])) --Pos.X;
  return Pos;
}

// The bare edit behind Replace and Apply. It records no undo and leaves the caret alone, so the
// caller must see to the caches and the caret afterwards. It returns the position just behind the
// inserted text.
TPoint TCustomSourceEdit::ReplaceRange(TPoint Start, TPoint End, const String& Text) {
  Start = ClampPos(Start, true);
  End = ClampPos(End, true);
  if (End < Start) std::swap(Start, End);
  String& first = FLines[size_t(Start.Y)];
  // Typing past the end of a line fills the gap with blanks.
  if (Integer(first.size()) < Start.X) first.append(size_t(Start.X - Integer(first.size())), u' ');
  // Tail and head are copied out before any line changes. Start and End may be on the same line,
  // and the references into FLines no longer hold once lines are erased.
  const String& lastLine = FLines[size_t(End.Y)];
  const String tail = End.X < Integer(lastLine.size()) ? lastLine.substr(size_t(End.X)) : String();
  const String head = first.substr(0, size_t(Start.X));
  std::vector<String> inserted = SplitLines(Text);
  // Must be worked out before head and tail are joined on, as it needs the bare length of the
  // inserted text. Putting "x" at (3, 0) ends at (4, 0), while "x\nyz" there ends at (2, 1).
  const TPoint endPos(static_cast<Integer>(inserted.back().size()) + (inserted.size() == 1 ? Start.X : 0),
                      Start.Y + static_cast<Integer>(inserted.size()) - 1);
  inserted.front() = head + inserted.front();
  // For a single inserted line, front and back are the same string, which then holds head, text
  // and tail.
  inserted.back() += tail;
  FLines.erase(FLines.begin() + Start.Y + 1, FLines.begin() + End.Y + 1);
  FLines[size_t(Start.Y)] = std::move(inserted.front());
  FLines.insert(FLines.begin() + Start.Y + 1, std::make_move_iterator(inserted.begin() + 1),
                std::make_move_iterator(inserted.end()));
  return endPos;
}

// The edit that can be undone. It does not test for read-only and does not scroll to the caret;
// both are left to the callers.
void TCustomSourceEdit::Replace(TPoint Start, TPoint End, const String& Text, TChangeReason Reason) {
  if (End < Start) std::swap(Start, End);
  Start = ClampPos(Start, true);
  End = ClampPos(End, true);
  TUndoItem item;
  item.Start = Start;
  // Both texts are kept with a single "\n" per break whatever breaks came in, so undo and redo
  // work on one form.
  item.OldText = JoinLines(SplitLines(GetTextRange(Start, End)), u"\n");
  item.NewText = JoinLines(SplitLines(Text), u"\n");
  // With nothing removed and nothing inserted, no undo step arises, the redo list survives and no
  // change event fires.
  if (item.OldText.empty() && item.NewText.empty()) return;
  // Past the line's end the blanks that fill the gap become part of the change.
  const Integer length = static_cast<Integer>(FLines[size_t(Start.Y)].size());
  // Typing "x" at index 5 of "ab" is recorded as three blanks and "x" inserted at 2. Undo then
  // removes the blanks as well, and the line is "ab" again.
  if (Start.X > length) {
    item.NewText.insert(0, size_t(Start.X - length), u' ');
    item.Start.X = length;
    if (End.Y == Start.Y) End.X = length;
  }
  item.AnchorBefore = FAnchor;
  item.CaretBefore = FCaret;
  item.Reason = Reason;
  const TPoint after = ReplaceRange(item.Start, End, item.NewText);
  item.CaretAfter = after;
  // Consecutive typing (or deleting) at the caret joins the previous step.
  const TUndoItem* last = FUndo.empty() ? nullptr : &FUndo.back();
  // Inside an undo block the block's group is used whatever the reason. Otherwise an item joins
  // the last group if both have the same reason, there is no selection and the caret stands where
  // the last edit left it. A caret move in between therefore starts a new step, and crOther does
  // not join this way.
  if (FBlockDepth > 0)
    item.Group = FBlockGroup;
  else if (FOptions.Contains(seoGroupUndo) && last && Reason != crOther && last->Reason == Reason &&
           last->CaretAfter == item.CaretBefore && item.AnchorBefore == item.CaretBefore)
    item.Group = last->Group;
  else
    item.Group = FNextGroup++;
  FUndo.push_back(std::move(item));
  // Redo items describe changes to a text that this edit has just replaced.
  FRedo.clear();
  FModified = true;
  FCaret = FAnchor = after;
  FLastColumn = -1;
  TextChanged(Start.Y);
}

// Replays one item in either direction: undo removes NewText and puts OldText back, redo does the
// reverse. TextChanged is left to Step, which calls it once for the whole group.
void TCustomSourceEdit::Apply(const TUndoItem& Item, bool Forward) {
  const String& remove = Forward ? Item.OldText : Item.NewText;
  const String& insert = Forward ? Item.NewText : Item.OldText;
  std::vector<String> parts = SplitLines(remove);
  // An item stores only its start, so the end of what must go is derived from the shape of the
  // text: removing "ab\ncd" from (4, 2) ends at (2, 3).
  const TPoint end(static_cast<Integer>(parts.back().size()) + (parts.size() == 1 ? Item.Start.X : 0),
                   Item.Start.Y + static_cast<Integer>(parts.size()) - 1);
  ReplaceRange(Item.Start, end, insert);
  if (Forward) {
    FCaret = FAnchor = Item.CaretAfter;
  } else {
    // Going back also restores the selection as it was before the edit, while redo sets the caret
    // behind the new text.
    FCaret = Item.CaretBefore;
    FAnchor = Item.AnchorBefore;
  }
  FRangesValid = std::min(FRangesValid, Item.Start.Y);
}

void TCustomSourceEdit::Undo() { Step(FUndo, FRedo, false); }

void TCustomSourceEdit::Redo() { Step(FRedo, FUndo, true); }

// Undo and redo are the same walk with the stacks exchanged. It takes the items of one group from
// the back, latest first, and pushes them on the other stack. That reverses their order, so
// walking back meets them in the right sequence.
void TCustomSourceEdit::Step(std::vector<TUndoItem>& From, std::vector<TUndoItem>& To, bool Forward) {
  if (From.empty()) return;
  TScrollGuard guard(this);
  const Integer group = From.back().Group;
  Integer from = GetLineCount();
  while (!From.empty() && From.back().Group == group) {
    Apply(From.back(), Forward);
    // Tracks the topmost line touched by the group, from which highlighting has to be scanned
    // again.
    from = std::min(from, From.back().Start.Y);
    To.push_back(std::move(From.back()));
    From.pop_back();
  }
  FModified = true;
  FLastColumn = -1;
  TextChanged(from);
  EnsureCaretVisible();
}

void TCustomSourceEdit::ClearUndo() {
  FUndo.clear();
  FRedo.clear();
}

void TCustomSourceEdit::BeginUndoBlock() {
  // Blocks nest: only the outermost call draws a new group number, so edits made in inner blocks
  // belong to the same undo step.
  if (FBlockDepth++ == 0) FBlockGroup = FNextGroup++;
}

void TCustomSourceEdit::EndUndoBlock() {
  // An EndUndoBlock without a matching begin is ignored, so the depth does not go below zero.
  if (FBlockDepth > 0) --FBlockDepth;
}

// ---- caret and selection ----------------------------------------------------------------------

TPoint TCustomSourceEdit::GetBlockBegin() const { return FCaret < FAnchor ? FCaret : FAnchor; }
// The caret is the end that moves and may lie before or after the anchor. These two methods give
// the ends in text order, and both return the caret when nothing is selected.
TPoint TCustomSourceEdit::GetBlockEnd() const { return FCaret < FAnchor ? FAnchor : FCaret; }

// The route taken by caret moves and selections from keys and mouse. Both points are clamped
// first. The remembered column for vertical moves is not touched here, so callers that move
// sideways must reset FLastColumn themselves.
void TCustomSourceEdit::SetSelection(const TPoint& Anchor, const TPoint& Caret) {
  TScrollGuard guard(this);
  const bool pastEol = FOptions.Contains(seoScrollPastEol);
  const TPoint anchor = ClampPos(Anchor, pastEol), caret = ClampPos(Caret, pastEol);
  // Nothing changed, so there is no repaint, and the view does not scroll back to a caret that is
  // out of sight.
  if (anchor == FAnchor && caret == FCaret) return;
  FAnchor = anchor;
  FCaret = caret;
  EnsureCaretVisible();
  Invalidate();
}

void TCustomSourceEdit::SetCaretPos(const TPoint& Value) {
  FLastColumn = -1;
  SetSelection(Value, Value);
}

void TCustomSourceEdit::MoveCaretTo(TPoint Pos, bool Extend) { SetSelection(Extend ? FAnchor : Pos, Pos); }

void TCustomSourceEdit::SetSelStart(Integer Value) { SetCaretPos(OffsetToPos(Value)); }

// The length counts from the start of the selection in the units of PosToOffset, so a line break
// is two. In "ab" and "cd", a start at offset 1 with length 4 selects up to offset 5, which is (1,
// 1). The caret ends up at the far end.
void TCustomSourceEdit::SetSelLength(Integer Value) {
  const TPoint start = GetBlockBegin();
  SetSelection(start, OffsetToPos(PosToOffset(start) + std::max(0, Value)));
}

String TCustomSourceEdit::GetSelText() const { return GetTextRange(GetBlockBegin(), GetBlockEnd()); }

// Replaces the selection even in a read-only editor; ClearSelection and PasteFromClipboard test
// for that before they come here. Outside an undo block it forms an undo step of its own.
void TCustomSourceEdit::SetSelText(const String& Value) {
  TScrollGuard guard(this);
  Replace(GetBlockBegin(), GetBlockEnd(), Value, crOther);
  EnsureCaretVisible();
}

void TCustomSourceEdit::SelectAll() {
  const Integer last = GetLineCount() - 1;
  SetSelection(TPoint(0, 0), TPoint(static_cast<Integer>(FLines[size_t(last)].size()), last));
}

void TCustomSourceEdit::ClearSelection() {
  if (GetSelAvail() && !FReadOnly) SetSelText(String());
}

// ---- clipboard --------------------------------------------------------------------------------

void TCustomSourceEdit::CutToClipboard() {
  // The read-only test stands before the copy, so that a cut which cannot remove the text leaves
  // the clipboard alone too.
  if (!GetSelAvail() || FReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomSourceEdit::CopyToClipboard() {
  if (GetSelAvail()) Clipboard()->SetAsText(GetSelText());
}

void TCustomSourceEdit::PasteFromClipboard() {
  if (!CanPaste()) return;
  SetSelText(Clipboard()->GetAsText());
}

bool TCustomSourceEdit::CanPaste() const { return !FReadOnly && Clipboard()->HasFormat(CF_UNICODETEXT); }

// ---- rows and layout --------------------------------------------------------------------------

void TCustomSourceEdit::FontMetrics() {
  // Measures on first use and then keeps the result until the font changes. The width of "M"
  // serves as the cell for each character, and both sizes are at least 1 because other methods
  // divide by them.
  if (FCharWidth > 0) return;
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  FCharWidth = std::max(1, canvas->TextWidth(u"M"));
  FLineHeight = std::max(1, canvas->TextHeight(u"Wg"));
}

Integer TCustomSourceEdit::GetLineHeight() {
  FontMetrics();
  return FLineHeight;
}

Integer TCustomSourceEdit::GetCharWidth() {
  FontMetrics();
  return FCharWidth;
}

Integer TCustomSourceEdit::GetGutterWidth() {
  if (!FGutter->GetVisible()) return 0;
  if (!FGutter->GetShowLineNumbers()) return 4;
  Integer digits = 1;
  // Counts the digits of the line count. DigitCount is a minimum: 1234 lines with a setting of 2
  // take 4 digits, which at 8 pixels a cell gives 4 * 8 + 12 = 44. The gutter therefore grows
  // while text is added.
  for (Integer n = GetLineCount(); n >= 10; n /= 10) ++digits;
  return std::max(digits, FGutter->GetDigitCount()) * GetCharWidth() + 12;
}

// Counts whole rows only, and at least one even in a tiny window, so page moves and scroll limits
// keep a usable size.
Integer TCustomSourceEdit::GetVisibleRows() { return std::max(1, GetClientHeight() / GetLineHeight()); }

Integer TCustomSourceEdit::GetVisibleColumns() {
  return std::max(1, (GetClientWidth() - GetTextLeft()) / GetCharWidth());
}

// Converts a character index to a display column counted from the line's start. A tab runs to the
// next multiple of the tab width, so with width 8 the "c" in "ab\tc" is index 3 but column 8.
// Indexes past the line's end count one column each.
Integer TCustomSourceEdit::PosToColumn(const TPoint& Pos) const {
  const String& line = FLines[size_t(std::clamp(Pos.Y, 0, GetLineCount() - 1))];
  const Integer n = std::min(Pos.X, static_cast<Integer>(line.size()));
  Integer column = 0;
  for (Integer i = 0; i < n; ++i) column = line[size_t(i)] == u'\t' ? (column / FTabWidth + 1) * FTabWidth : column + 1;
  return column + std::max(0, Pos.X - n);
}

// The position in [From, To] of Line nearest to a display column; To past the line's end lets
// the position follow the column past it.
Integer TCustomSourceEdit::PosFromColumn(Integer Line, Integer Column, Integer From, Integer To) const {
  const String& line = FLines[size_t(Line)];
  const Integer length = static_cast<Integer>(line.size());
  // Counting starts from the true column of From, since the width of a tab depends on the column
  // where it begins.
  Integer column = PosToColumn(TPoint(From, Line));
  Integer pos = From;
  while (pos < To && pos < length) {
    const bool pair = IsHigh(line[size_t(pos)]) && pos + 1 < length;
    const Integer cells = line[size_t(pos)] == u'\t' ? (column / FTabWidth + 1) * FTabWidth - column : (pair ? 2 : 1);
    // A column in the first half of a character gives the position before it, else the search goes
    // on. A tab from column 2 to 8 has 6 cells, so columns up to 4 stop before it and column 5
    // goes behind. A surrogate pair is stepped over as one.
    if (Column < column + (cells + 1) / 2) return pos;
    column += cells;
    pos += pair ? 2 : 1;
  }
  if (pos >= length && To > length) return std::min(To, length + std::max(0, Column - column));
  return pos;
}

void TCustomSourceEdit::EnsureRows() {
  // The width of the last build is compared too, so a resized window or a wider gutter leads to
  // new breaks even if nobody cleared FRowsValid.
  const Integer width = FWordWrap ? GetVisibleColumns() : 0;
  if (FRowsValid && width == FWrapWidth) return;
  FRowsValid = true;
  FWrapWidth = width;
  FRowLine.clear();
  FRowPos.clear();
  // Without wrapping a row is simply a line, and the row methods answer without these tables.
  if (!FWordWrap) return;
  for (Integer l = 0; l < GetLineCount(); ++l) {
    const String& line = FLines[size_t(l)];
    const Integer n = static_cast<Integer>(line.size());
    Integer start = 0;
    // The two tables run in parallel: the line of a row and the index of its first character. An
    // empty line gets a row as well, and line numbers ascend, which the binary search in PosToRow
    // needs.
    FRowLine.push_back(l);
    FRowPos.push_back(0);
    // Columns count from the line's start and not the row's, so a tab keeps the width PosToColumn
    // gives it. The row's own width is the difference from rowColumn.
    Integer rowColumn = 0, column = 0, lastBlank = -1;
    for (Integer i = 0; i < n;) {
      const Integer step = IsHigh(line[size_t(i)]) && i + 1 < n ? 2 : 1;
      const Integer next = line[size_t(i)] == u'\t' ? (column / FTabWidth + 1) * FTabWidth : column + step;
      // The test against start leaves at least one character in a row. Otherwise a tab wider than
      // the window would break at the same place without end.
      if (next - rowColumn > width && i > start) {
        // Break after the last blank of the row when there is one, else before this character.
        const Integer at = lastBlank > start ? lastBlank + 1 : i;
        start = at;
        rowColumn = PosToColumn(TPoint(at, l));
        lastBlank = -1;
        FRowLine.push_back(l);
        FRowPos.push_back(at);
        column = rowColumn;
        // Goes back to the break, as characters behind it were already passed and must be measured
        // in the new row. With width 10, "hello world foo" overflows at index 10, breaks behind
        // the blank at 5 and continues from 6.
        i = at;
        continue;
      }
      if (IsBlankChar(line[size_t(i)])) lastBlank = i;
      column = next;
      i += step;
    }
  }
}

Integer TCustomSourceEdit::GetRowCount() {
  EnsureRows();
  return FWordWrap ? static_cast<Integer>(FRowLine.size()) : GetLineCount();
}

// Row must lie between 0 and GetRowCount() - 1; it is not checked here.
Integer TCustomSourceEdit::RowLine(Integer Row) {
  EnsureRows();
  return FWordWrap ? FRowLine[size_t(Row)] : Row;
}

Integer TCustomSourceEdit::RowStartPos(Integer Row) {
  EnsureRows();
  return FWordWrap ? FRowPos[size_t(Row)] : 0;
}

// The index is exclusive. For a row that wraps it equals the start of the next row, so a caret at
// that index belongs to the next row and not to this one.
Integer TCustomSourceEdit::RowEndPos(Integer Row) {
  EnsureRows();
  const Integer line = RowLine(Row);
  if (FWordWrap && Row + 1 < Integer(FRowLine.size()) && FRowLine[size_t(Row + 1)] == line)
    return FRowPos[size_t(Row + 1)];
  return static_cast<Integer>(FLines[size_t(line)].size());
}

Integer TCustomSourceEdit::PosToRow(const TPoint& Pos) {
  EnsureRows();
  const Integer line = std::clamp(Pos.Y, 0, GetLineCount() - 1);
  if (!FWordWrap) return line;
  // Finds the line's first row, then the loop moves on while the next row of the same line starts
  // at or before the position. With rows starting at 0 and 6, index 5 is on the first and index 6
  // on the second.
  auto first = std::lower_bound(FRowLine.begin(), FRowLine.end(), line);
  Integer row = static_cast<Integer>(first - FRowLine.begin());
  while (row + 1 < Integer(FRowLine.size()) && FRowLine[size_t(row + 1)] == line && FRowPos[size_t(row + 1)] <= Pos.X)
    ++row;
  return row;
}

// Gives the top left corner of the character's cell. The result can lie outside the window, with
// negative values, when the position is scrolled out of view.
TPoint TCustomSourceEdit::PosToClient(const TPoint& Pos) {
  const Integer row = PosToRow(Pos);
  const Integer column = PosToColumn(Pos) - PosToColumn(TPoint(RowStartPos(row), Pos.Y));
  return TPoint(GetTextLeft() + (column - FLeftChar) * GetCharWidth(), (row - FTopRow) * GetLineHeight());
}

TPoint TCustomSourceEdit::ClientToPos(Integer X, Integer Y) {
  const Integer rows = GetRowCount();
  // A point above the window counts as the row before the top one, so extending a selection
  // upwards can scroll. The result is clamped to the existing rows.
  const Integer row = std::clamp(FTopRow + (Y < 0 ? -1 : Y / GetLineHeight()), 0, rows - 1);
  const Integer line = RowLine(row);
  const Integer start = RowStartPos(row);
  const Integer cw = GetCharWidth();
  // Half a cell is added so that the nearer edge of a character wins: with cells of 8 pixels, 3
  // pixels into a cell gives the position before it and 4 pixels the one behind.
  const Integer column = PosToColumn(TPoint(start, line)) + FLeftChar + std::max(0, (X - GetTextLeft() + cw / 2) / cw);
  Integer end = RowEndPos(row);
  // A wrapped row's end is the next row's start.
  if (FWordWrap && end < Integer(FLines[size_t(line)].size())) --end;
  // A bound far beyond the text lets PosFromColumn follow the mouse past the line's end. Wrapped
  // rows keep their real end, because an index beyond it would belong to the next row.
  if (FOptions.Contains(seoScrollPastEol) && !FWordWrap) end = std::numeric_limits<Integer>::max() / 2;
  return TPoint(PosFromColumn(line, column, start, end), line);
}

Integer TCustomSourceEdit::MaxColumns() {
  if (FMaxColumns < 0) {
    FMaxColumns = 0;
    for (Integer l = 0; l < GetLineCount(); ++l)
      FMaxColumns = std::max(FMaxColumns, PosToColumn(TPoint(static_cast<Integer>(FLines[size_t(l)].size()), l)));
  }
  // The caret's column is added on each call and not cached, since it may stand past its line's
  // end and moves without a text change.
  return std::max(FMaxColumns, PosToColumn(FCaret));
}

// The last page stays full: 1000 rows with 30 visible allow a top row up to 970. A text shorter
// than the window gives 0.
Integer TCustomSourceEdit::MaxTopRow() { return std::max(0, GetRowCount() - GetVisibleRows()); }

void TCustomSourceEdit::SetTopRow(Integer Value) {
  TScrollGuard guard(this);
  ScrollTo(Value, FLeftChar);
}

void TCustomSourceEdit::SetLeftChar(Integer Value) {
  TScrollGuard guard(this);
  ScrollTo(FTopRow, Value);
}

// Clamps both values, so callers may pass targets that are out of range, and repaints only if the
// view really moves.
void TCustomSourceEdit::ScrollTo(Integer TopRow, Integer LeftChar) {
  TopRow = std::clamp(TopRow, 0, MaxTopRow());
  // The extra column leaves room for a caret behind the widest line: 100 columns with 80 visible
  // scroll up to 21.
  LeftChar = FWordWrap ? 0 : std::clamp(LeftChar, 0, std::max(0, MaxColumns() + 1 - GetVisibleColumns()));
  if (TopRow == FTopRow && LeftChar == FLeftChar) return;
  FTopRow = TopRow;
  FLeftChar = LeftChar;
  Invalidate();
}

void TCustomSourceEdit::EnsureCaretVisible() {
  // Before the window exists there is no real client size to scroll within.
  if (!HandleAllocated()) return;
  TScrollGuard guard(this);
  const Integer row = PosToRow(FCaret), visible = GetVisibleRows();
  // The view moves by the smallest amount that shows the caret. With top row 10 and 20 visible, a
  // caret on row 50 gives 50 - 20 + 1 = 31. The left column follows the same rule.
  Integer top = FTopRow;
  if (row < top)
    top = row;
  else if (row >= top + visible)
    top = row - visible + 1;
  Integer left = FLeftChar;
  if (!FWordWrap) {
    const Integer column = PosToColumn(FCaret), columns = GetVisibleColumns();
    if (column < left)
      left = column;
    else if (column >= left + columns)
      left = column - columns + 1;
  }
  ScrollTo(top, left);
}

void TCustomSourceEdit::UpdateScrollState() {
  if (!HandleAllocated()) return;
  FTopRow = std::min(FTopRow, MaxTopRow());
  SCROLLINFO vert;
  vert.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  vert.nMin = 0;
  // The range is inclusive, and Windows lets the thumb go up to nMax - nPage + 1. That equals
  // MaxTopRow here, and MaxColumns without the minus one gives the same limit as ScrollTo for the
  // horizontal bar.
  vert.nMax = GetRowCount() - 1;
  vert.nPage = static_cast<UINT>(GetVisibleRows());
  vert.nPos = FTopRow;
  SCROLLINFO horz = vert;
  horz.nMax = FWordWrap ? 0 : MaxColumns();
  horz.nPage = static_cast<UINT>(GetVisibleColumns());
  horz.nPos = FLeftChar;
  // The last values sent are remembered, so calls without a difference neither set the bars again
  // nor send the parent a message.
  if (FScrollSent && SameInfo(vert, FSentVert) && SameInfo(horz, FSentHorz)) return;
  FScrollSent = true;
  FSentVert = vert;
  FSentHorz = horz;
  SetScrollInfo(GetHandle(), SB_VERT, vert, true);
  SetScrollInfo(GetHandle(), SB_HORZ, horz, true);
  if (GetParent() && GetParent()->HandleAllocated()) SendMessage(GetParent()->GetHandle(), WM_SCROLLUPDATE, 0, 0);
}

void TCustomSourceEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
}

void TCustomSourceEdit::CreateWnd() {
  inherited::CreateWnd();
  // A new window starts with bars of its own, so the values must be sent again even if they equal
  // those the old window had.
  FScrollSent = false;
  UpdateScrollState();
}

void TCustomSourceEdit::Resize() {
  inherited::Resize();
  TScrollGuard guard(this);
  FRowsValid = false;
  Invalidate();
}

void TCustomSourceEdit::WMVScroll(TMessage& Message) {
  TScrollGuard guard(this);
  ScrollTo(ScrollRequestPos(GetHandle(), SB_VERT, Message.WParam, FTopRow, 1, GetVisibleRows(), MaxTopRow()), FLeftChar);
  Message.Result = 0;
  if (!FOptions.Contains(seoShowScrollHint)) return;
  // While the thumb is dragged a hint beside the bar names the top line.
  if (LOWORD(Message.WParam) == SB_THUMBTRACK) {
    // The hint window is created at the first drag and owned by this control. The end of scrolling
    // releases just its handle, so the object serves the next drag.
    if (!FScrollHint) FScrollHint = Create<THintWindow>(this);
    // Read after ScrollTo, so it names the new position. With wrapping on it gives the number of
    // the line, not of the row.
    const String text = u"Top Line: " + IntToStr(RowLine(FTopRow) + 1);
    TRect r = FScrollHint->CalcHintRect(300, text, nullptr);
    const TPoint at = ClientToScreen(TPoint(GetClientWidth(), 0));
    r.Offset(at.X - r.Width() - 4, at.Y + 4);
    FScrollHint->ActivateHint(r, text);
  } else if (FScrollHint && LOWORD(Message.WParam) == SB_ENDSCROLL) {
    FScrollHint->ReleaseHandle();
  }
}

void TCustomSourceEdit::WMHScroll(TMessage& Message) {
  TScrollGuard guard(this);
  ScrollTo(FTopRow, ScrollRequestPos(GetHandle(), SB_HORZ, Message.WParam, FLeftChar, 1, GetVisibleColumns(), MaxColumns()));
  Message.Result = 0;
}

bool TCustomSourceEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  TScrollGuard guard(this);
  // One wheel notch is a delta of 120 and moves three rows. A positive delta goes towards the top,
  // so 240 lowers the top row by 6.
  ScrollTo(FTopRow - WheelDelta / WHEEL_DELTA * 3, FLeftChar);
  return true;
}

void TCustomSourceEdit::WMGetDlgCode(TMessage& Message) {
  // In a dialog the arrows, Tab and Enter would otherwise be taken for moving between controls and
  // for the default button, and would not reach the editor.
  Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

// ---- keys -------------------------------------------------------------------------------------

// A word is what the highlighter's language calls one; without a highlighter, letters, digits
// and "_".
bool TCustomSourceEdit::IsWordChar(Char C) const {
  return FHighlighter ? FHighlighter->IsIdentChar(C) : IsLetterOrDigit(C) || C == u'_';
}

// Goes back over what is not part of a word and then over the word itself. In "foo  bar", index 7
// leads to 5 and index 5 leads to 0. The line in Pos must exist, but an index past its end is
// allowed.
Integer TCustomSourceEdit::WordStart(TPoint Pos) const {
  const String& t = FLines[size_t(Pos.Y)];
  Integer x = std::min(Pos.X, static_cast<Integer>(t.size()));
  while (x > 0 && !IsWordChar(t[size_t(x - 1)])) --x;
  while (x > 0 && IsWordChar(t[size_t(x - 1)])) --x;
  return x;
}

// Leads to the start of the next word rather than the end of the current one: in "foo  bar", index
// 1 passes 3 and stops at 5.
Integer TCustomSourceEdit::WordEnd(TPoint Pos) const {
  const String& t = FLines[size_t(Pos.Y)];
  const Integer n = static_cast<Integer>(t.size());
  Integer x = std::min(Pos.X, n);
  while (x < n && IsWordChar(t[size_t(x)])) ++x;
  while (x < n && !IsWordChar(t[size_t(x)])) ++x;
  return x;
}

void TCustomSourceEdit::KeyDown(Word& Key, TShiftState Shift) {
  // Runs over a copy of the list, so a hook may add or remove hooks while it is called. A hook
  // that sets Key to 0 has consumed the key, and nothing after it sees it.
  for (TSourceEditKeyHook* hook : std::vector<TSourceEditKeyHook*>(FHooks)) {
    hook->EditorKeyDown(this, Key, Shift);
    if (Key == 0) return;
  }
  inherited::KeyDown(Key, Shift);
  if (Key == 0) return;
  TScrollGuard guard(this);
  const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  const bool pastEol = FOptions.Contains(seoScrollPastEol);
  const Integer length = static_cast<Integer>(FLines[size_t(FCaret.Y)].size());
  auto vertical = [&](Integer Rows) {
    // Holds the caret's distance in pixels from the start of the text, with the scrolled part
    // added so that horizontal scrolling does not alter it. It is set at the first vertical move
    // and kept, so that passing through a short line does not lose the original place.
    if (FLastColumn < 0) FLastColumn = PosToClient(FCaret).X + FLeftChar * GetCharWidth();
    const Integer row = std::clamp(PosToRow(FCaret) + Rows, 0, GetRowCount() - 1);
    const Integer keep = FLastColumn;
    MoveCaretTo(ClientToPos(keep - FLeftChar * GetCharWidth(), (row - FTopRow) * GetLineHeight()), shift);
    FLastColumn = keep;
  };
  auto horizontal = [&](TPoint Pos) {
    FLastColumn = -1;
    MoveCaretTo(Pos, shift);
  };
  const String& line = FLines[size_t(FCaret.Y)];
  switch (Key) {
    // At the start of a line the caret goes to the end of the one above. Surrogate pairs are
    // crossed in one step, and the length test keeps the lookup inside the line when the caret
    // stands past its end.
    case VK_LEFT:
      if (ctrl)
        horizontal(FCaret.X > 0 ? TPoint(WordStart(FCaret), FCaret.Y)
                                : (FCaret.Y > 0 ? TPoint(Integer(FLines[size_t(FCaret.Y - 1)].size()), FCaret.Y - 1)
                                                : FCaret));
      else if (FCaret.X > 0)
        horizontal(TPoint(FCaret.X - (FCaret.X >= 2 && FCaret.X <= length && IsLow(line[size_t(FCaret.X - 1)]) &&
                                              IsHigh(line[size_t(FCaret.X - 2)])
                                          ? 2
                                          : 1),
                          FCaret.Y));
      else if (FCaret.Y > 0)
        horizontal(TPoint(Integer(FLines[size_t(FCaret.Y - 1)].size()), FCaret.Y - 1));
      break;
    // With seoScrollPastEol the plain key goes on past the line's end and does not reach the next
    // line, whereas with Ctrl it does.
    case VK_RIGHT:
      if (ctrl)
        horizontal(FCaret.X < length ? TPoint(WordEnd(FCaret), FCaret.Y)
                                     : (FCaret.Y + 1 < GetLineCount() ? TPoint(0, FCaret.Y + 1) : FCaret));
      else if (FCaret.X < length)
        horizontal(TPoint(FCaret.X + (IsHigh(line[size_t(FCaret.X)]) && FCaret.X + 1 < length ? 2 : 1), FCaret.Y));
      else if (pastEol)
        horizontal(TPoint(FCaret.X + 1, FCaret.Y));
      else if (FCaret.Y + 1 < GetLineCount())
        horizontal(TPoint(0, FCaret.Y + 1));
      break;
    case VK_UP:
      vertical(-1);
      break;
    case VK_DOWN:
      vertical(1);
      break;
    case VK_PRIOR:
      vertical(-GetVisibleRows());
      break;
    case VK_NEXT:
      vertical(GetVisibleRows());
      break;
    case VK_HOME:
      // The line's start, its indent included: Home, Shift+End selects the whole line, and a
      // line typed over it with its own indent does not land on the old one.
      horizontal(TPoint(0, ctrl ? 0 : FCaret.Y));
      break;
    case VK_END:
      if (ctrl) {
        horizontal(TPoint(Integer(FLines.back().size()), GetLineCount() - 1));
      } else if (FOptions.Contains(seoEnhanceEndKey)) {
        // Alternates between the end of the text and the end of the line: in "abc  " the key goes
        // to 3, and pressed again there to 5.
        Integer trimmed = length;
        while (trimmed > 0 && IsBlankChar(line[size_t(trimmed - 1)])) --trimmed;
        horizontal(TPoint(FCaret.X != trimmed ? trimmed : length, FCaret.Y));
      } else {
        horizontal(TPoint(length, FCaret.Y));
      }
      break;
    case VK_DELETE:
      if (shift)
        CutToClipboard();
      else if (!FReadOnly)
        DoDelete();
      break;
    case VK_INSERT:
      if (ctrl)
        CopyToClipboard();
      else if (shift)
        PasteFromClipboard();
      break;
    default:
      // Leaves Key as it is, so keys not handled here are not marked as consumed.
      return;
  }
  Key = 0;
}

void TCustomSourceEdit::KeyPress(Char& Key) {
  // Also a copy of the list, and 0 again stands for a consumed character, as in KeyDown.
  for (TSourceEditKeyHook* hook : std::vector<TSourceEditKeyHook*>(FHooks)) {
    hook->EditorKeyPress(this, Key);
    if (Key == 0) return;
  }
  inherited::KeyPress(Key);
  const Char key = Key;
  if (key == 0) return;
  // Whatever gets this far counts as consumed, also characters that the switch below ignores.
  Key = 0;
  TScrollGuard guard(this);
  const TShiftState shift = KeyboardStateToShiftState();
  switch (key) {
    case 1:  // Ctrl+A
      SelectAll();
      return;
    case 3:  // Ctrl+C
      CopyToClipboard();
      return;
    case 22:  // Ctrl+V
      PasteFromClipboard();
      return;
    case 24:  // Ctrl+X
      CutToClipboard();
      return;
    case 26:  // Ctrl+Z, with Shift redo
      if (shift.Contains(ssShift))
        Redo();
      else
        Undo();
      return;
    case 25:  // Ctrl+Y
      Redo();
      return;
    default:
      break;
  }
  if (FReadOnly) return;
  switch (key) {
    case 8:
      DoBackspace();
      break;
    case 9:
      DoTab(shift.Contains(ssShift));
      break;
    case 13:
      DoReturn();
      break;
    default:
      // The remaining control characters, and 127, which Ctrl+Backspace produces, are not text and
      // must not end up in a line.
      if (key < 32 || key == 127) return;
      InsertTyped(String(1, key));
      break;
  }
  EnsureCaretVisible();
  // Hooks are told after the edit, with the caret already in its new place, and for Backspace, Tab
  // and Enter as well as for plain characters.
  for (TSourceEditKeyHook* hook : std::vector<TSourceEditKeyHook*>(FHooks)) hook->EditorCharTyped(this, key);
}

// The crTyping reason is what lets characters typed one after another merge into one undo step.
void TCustomSourceEdit::InsertTyped(const String& Text) { Replace(GetBlockBegin(), GetBlockEnd(), Text, crTyping); }

void TCustomSourceEdit::DoReturn() {
  String text = u"\n";
  TPoint from = GetBlockBegin(), to = GetBlockEnd();
  // A break past the line's end writes no blanks up to the caret: they would stay behind as
  // trailing blanks.
  from.X = std::min(from.X, Integer(FLines[size_t(from.Y)].size()));
  if (to < from) to = from;
  if (FOptions.Contains(seoAutoIndent)) {
    // The indent of this line, or of the nearest line above that has text.
    for (Integer l = from.Y; l >= 0; --l) {
      const String& line = FLines[size_t(l)];
      if (Indent(line).size() == line.size() && l > 0 && line.empty()) continue;
      String indent = Indent(line);
      // Inside the indent only the blanks left of the caret are copied, as the others move down by
      // themselves. With an indent of 8 and the caret at 3, the new line gets 3 blanks and the 5
      // that follow, 8 again.
      if (l == from.Y && Integer(indent.size()) > from.X) indent.resize(size_t(from.X));
      text += indent;
      break;
    }
    // Past the indent, what moves down starts at the new indent: its own leading blanks (those
    // a selection to the line's last word leaves) would pile up on it with every break.
    const String& line = FLines[size_t(to.Y)];
    if (from.X >= Integer(Indent(FLines[size_t(from.Y)]).size()))
      while (to.X < Integer(line.size()) && IsBlankChar(line[size_t(to.X)])) ++to.X;
  }
  // The reason crOther makes the line break an undo step of its own, so typing before and after it
  // is undone separately.
  Replace(from, to, text, crOther);
}

void TCustomSourceEdit::DoTab(bool Back) {
  // Tab shifts whole lines only if the selection spans more than one; within a single line it
  // replaces the selection.
  if (FOptions.Contains(seoTabIndent) && GetBlockBegin().Y != GetBlockEnd().Y) return IndentLines(Back);
  if (Back) {
    if (FOptions.Contains(seoTabIndent)) IndentLines(true);
    return;
  }
  const TPoint at = GetBlockBegin();
  const Integer column = PosToColumn(at);
  // The next tab stop: with width 8, column 5 leads to 8 and column 8 to 16.
  Integer target = (column / FTabWidth + 1) * FTabWidth;
  if (FOptions.Contains(seoSmartTabs)) {
    // Below the next word start of the nearest non-empty line above.
    for (Integer l = at.Y - 1; l >= 0; --l) {
      const String& above = FLines[size_t(l)];
      if (Indent(above).size() == above.size()) continue;
      // From the caret's column in the line above, the rest of the word and the blanks behind it
      // are skipped. Above a caret at column 1, "int  count" gives index 5. If no further word
      // follows, the ordinary tab stop remains.
      Integer pos = PosFromColumn(l, column, 0, static_cast<Integer>(above.size()));
      while (pos < Integer(above.size()) && !IsBlankChar(above[size_t(pos)])) ++pos;
      while (pos < Integer(above.size()) && IsBlankChar(above[size_t(pos)])) ++pos;
      if (pos < Integer(above.size())) target = PosToColumn(TPoint(pos, l));
      break;
    }
  }
  // Smart tabs also insert blanks, because the word start they aim at need not lie on a tab stop.
  if (FOptions.Contains(seoTabsToSpaces) || FOptions.Contains(seoSmartTabs))
    InsertTyped(String(size_t(std::max(1, target - column)), u' '));
  else
    InsertTyped(u"\t");
}

void TCustomSourceEdit::IndentLines(bool Back) {
  const TPoint b = GetBlockBegin(), e = GetBlockEnd();
  const Integer last = e.X == 0 && e.Y > b.Y ? e.Y - 1 : e.Y;
  const String unit = FOptions.Contains(seoTabsToSpaces) ? String(size_t(FTabWidth), u' ') : String(u"\t");
  // There is one Replace per line, and the block makes them a single step for undo.
  BeginUndoBlock();
  for (Integer l = b.Y; l <= last; ++l) {
    if (Back) {
      const String& line = FLines[size_t(l)];
      // Takes away one leading tab, or else as many spaces as are there up to the tab width.
      Integer n = 0;
      if (!line.empty() && line[0] == u'\t')
        n = 1;
      else
        while (n < FTabWidth && n < Integer(line.size()) && line[size_t(n)] == u' ') ++n;
      if (n > 0) Replace(TPoint(0, l), TPoint(n, l), String(), crOther);
    } else if (!FLines[size_t(l)].empty()) {
      Replace(TPoint(0, l), TPoint(0, l), unit, crOther);
    }
  }
  EndUndoBlock();
  // Every Replace collapses the selection, so it is set again over the shifted lines in full. The
  // same key can then be pressed again.
  FAnchor = TPoint(0, b.Y);
  FCaret = TPoint(static_cast<Integer>(FLines[size_t(last)].size()), last);
  Invalidate();
}

void TCustomSourceEdit::DoBackspace() {
  if (GetSelAvail()) return Replace(GetBlockBegin(), GetBlockEnd(), String(), crBackspace);
  const TPoint at = FCaret;
  const String& line = FLines[size_t(at.Y)];
  if (at.X > Integer(line.size())) {
    // Past the end only the caret moves.
    SetCaretPos(TPoint(at.X - 1, at.Y));
    return;
  }
  // Removes the break to the previous line by replacing from that line's end up to here. On the
  // first line nothing happens.
  if (at.X == 0) {
    if (at.Y > 0) Replace(TPoint(Integer(FLines[size_t(at.Y - 1)].size()), at.Y - 1), at, String(), crBackspace);
    return;
  }
  Integer from = at.X - (at.X >= 2 && IsLow(line[size_t(at.X - 1)]) && IsHigh(line[size_t(at.X - 2)]) ? 2 : 1);
  // Applies just while the caret is within the leading blanks or right behind them. With this line
  // indented by 8 and the lines above by 8 and 4, the one with 8 is passed over and the caret goes
  // back to column 4. If none is indented less, the whole indent before the caret goes.
  if (FOptions.Contains(seoSmartTabDelete) && Integer(Indent(line).size()) >= at.X) {
    // Back to the indent of the nearest line above that is indented less.
    const Integer column = PosToColumn(at);
    Integer target = 0;
    for (Integer l = at.Y - 1; l >= 0; --l) {
      const String& above = FLines[size_t(l)];
      if (Indent(above).size() == above.size()) continue;
      const Integer indent = PosToColumn(TPoint(Integer(Indent(above).size()), l));
      if (indent < column) {
        target = indent;
        break;
      }
    }
    // The target is a display column, and with tabs in the indent it differs from an index, so it
    // is turned back into one.
    from = PosFromColumn(at.Y, target, 0, at.X);
  }
  Replace(TPoint(from, at.Y), at, String(), crBackspace);
}

void TCustomSourceEdit::DoDelete() {
  if (GetSelAvail()) return Replace(GetBlockBegin(), GetBlockEnd(), String(), crDelete);
  const TPoint at = FCaret;
  const String& line = FLines[size_t(at.Y)];
  const Integer length = static_cast<Integer>(line.size());
  if (at.X >= length) {
    // Joining the next line; past the end the gap is filled first.
    if (at.Y + 1 < GetLineCount()) Replace(at, TPoint(0, at.Y + 1), String(), crDelete);
    return;
  }
  // Both halves of a surrogate pair go together, since half a pair is not a valid character.
  const Integer to = at.X + (IsHigh(line[size_t(at.X)]) && at.X + 1 < length ? 2 : 1);
  Replace(at, TPoint(to, at.Y), String(), crDelete);
}

// ---- mouse ------------------------------------------------------------------------------------

void TCustomSourceEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (CanFocus() && !Focused()) SetFocus();
  // The second press of a double click is left to DblClick; handling it here would put the caret
  // down again and start a drag selection.
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  TScrollGuard guard(this);
  const TPoint pos = ClientToPos(X, Y);
  FLastColumn = -1;
  // A press inside the selection may begin a drag, so the selection must stay for now. MouseUp
  // decides, and a press without movement then just places the caret.
  if (FOptions.Contains(seoDragDropEditing) && GetSelAvail() && !Shift.Contains(ssShift) && !(pos < GetBlockBegin()) &&
      pos < GetBlockEnd()) {
    FDragPending = true;
    FDragStart = TPoint(X, Y);
    return;
  }
  MoveCaretTo(pos, Shift.Contains(ssShift));
  FSelecting = true;
}

void TCustomSourceEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!Shift.Contains(ssLeft)) return;
  TScrollGuard guard(this);
  // The pointer must first travel the system's drag distance, so a slightly unsteady click does
  // not move text.
  if (FDragPending && (std::abs(X - FDragStart.X) >= GetSystemMetrics(SM_CXDRAG) ||
                       std::abs(Y - FDragStart.Y) >= GetSystemMetrics(SM_CXDRAG)))
    FDragging = true;
  if (FSelecting) MoveCaretTo(ClientToPos(X, Y), true);
}

void TCustomSourceEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  FSelecting = false;
  if (FDragPending) {
    TScrollGuard guard(this);
    const TPoint drop = ClientToPos(X, Y);
    // Both ends count as inside: dropping the text at its own edge would change nothing, so the
    // selection is left alone.
    const bool inside = !(drop < GetBlockBegin()) && !(GetBlockEnd() < drop);
    if (!FDragging || FReadOnly) {
      SetCaretPos(drop);
    } else if (!inside) {
      // One undo step: take the text out (unless copying) and put it in at the drop point,
      // which moves up when it lies after the removed text.
      const String text = GetSelText();
      const TPoint b = GetBlockBegin(), e = GetBlockEnd();
      BeginUndoBlock();
      TPoint at = drop;
      if (!Shift.Contains(ssCtrl)) {
        if (e < at || e == at) {
          if (at.Y == e.Y) at.X -= e.X - (b.Y == e.Y ? b.X : 0);
          at.Y -= e.Y - b.Y;
        }
        Replace(b, e, String(), crOther);
      }
      Replace(at, at, text, crOther);
      EndUndoBlock();
      // The last Replace left the caret behind the inserted text, so selecting from the drop point
      // marks what was moved or copied.
      SetSelection(at, FCaret);
    }
    FDragPending = FDragging = false;
  }
  inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomSourceEdit::DblClick() {
  inherited::DblClick();
  const String& line = FLines[size_t(FCaret.Y)];
  // Grows from the caret in both directions, so a double click anywhere in a word selects all of
  // it. Between characters that are not part of a word both ends stay equal and nothing is
  // selected.
  Integer start = std::min(FCaret.X, static_cast<Integer>(line.size())), end = start;
  while (start > 0 && IsWordChar(line[size_t(start - 1)])) --start;
  while (end < Integer(line.size()) && IsWordChar(line[size_t(end)])) ++end;
  SetSelection(TPoint(start, FCaret.Y), TPoint(end, FCaret.Y));
}

void TCustomSourceEdit::DoEnter() {
  inherited::DoEnter();
  Invalidate();
}

void TCustomSourceEdit::DoExit() {
  inherited::DoExit();
  // A mouse selection or drag ends with the focus, so later mouse moves do not carry on with it.
  // The repaint is needed because Paint shows the caret only while focused.
  FSelecting = FDragPending = FDragging = false;
  Invalidate();
}

// ---- painting ---------------------------------------------------------------------------------

void TCustomSourceEdit::EnsureRanges(Integer Line) {
  if (!FHighlighter) return;
  FRanges.resize(FLines.size() + 1, 0);
  FRanges[0] = 0;
  for (; FRangesValid < Line; ++FRangesValid) {
    const Integer l = FRangesValid;
    FHighlighter->ResetRange();
    FHighlighter->SetRange(FRanges[size_t(l)]);
    FHighlighter->SetLine(FLines[size_t(l)], l);
    while (!FHighlighter->GetEol()) FHighlighter->Next();
    // The state is known only when the whole line has been split into tokens, hence the loop to
    // its end.
    FRanges[size_t(l + 1)] = FHighlighter->GetRange();
  }
}

void TCustomSourceEdit::PaintRow(TCanvas* Canvas, Integer Row, Integer Y) {
  const Integer line = RowLine(Row);
  const String& text = FLines[size_t(line)];
  const Integer rowStart = RowStartPos(Row), rowEnd = RowEndPos(Row);
  const Integer cw = GetCharWidth(), height = GetLineHeight();
  // The x of the line's column 0, often left of the window. With it, left plus column times cell
  // width holds for every index of the line, on wrapped rows and with horizontal scrolling too.
  const Integer left = GetTextLeft() - (PosToColumn(TPoint(rowStart, line)) + FLeftChar) * cw;
  const TPoint b = GetBlockBegin(), e = GetBlockEnd();
  // The selection as indexes in this line, where one more than the length stands for a selected
  // line break. Lines outside the selection get bounds that enclose nothing: a line below it has 0
  // and -1.
  const Integer selFrom = b.Y < line ? 0 : (b.Y == line ? b.X : Integer(text.size()) + 1);
  const Integer selTo = e.Y > line ? Integer(text.size()) + 1 : (e.Y == line ? e.X : -1);
  const TFontStyles baseStyle = GetFont()->GetStyle();
  auto draw = [&](Integer From, Integer To, TSourceHighlighterAttributes* Attr) {
    // Split at the selection so that each part takes its own colours.
    const Integer cuts[] = {From, std::clamp(selFrom, From, To), std::clamp(selTo, From, To), To};
    for (Integer i = 0; i < 3; ++i) {
      const Integer a = cuts[i], z = std::max(cuts[i], cuts[i + 1]);
      if (a >= z) continue;
      const bool selected = a >= selFrom && z <= selTo && selFrom < selTo;
      const Integer x1 = left + PosToColumn(TPoint(a, line)) * cw, x2 = left + PosToColumn(TPoint(z, line)) * cw;
      TColor background = selected ? clHighlight : (Attr && Attr->GetBackground() != clNone ? Attr->GetBackground()
                                                                                         : clNone);
      TColor foreground = selected ? clHighlightText : (Attr && Attr->GetForeground() != clNone ? Attr->GetForeground()
                                                                                            : GetFont()->GetColor());
      if (background != clNone) {
        Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        Canvas->GetBrush()->SetColor(background);
        Canvas->FillRect(TRect(x1, Y, x2, Y + height));
      }
      String piece;
      Integer column = PosToColumn(TPoint(a, line));
      for (Integer k = a; k < z; ++k) {
        if (text[size_t(k)] == u'\t') {
          const Integer next = (column / FTabWidth + 1) * FTabWidth;
          // Tabs become blanks up to the next stop, so the piece has one Char per cell and its
          // width can be checked against the cell count below.
          piece.append(size_t(next - column), u' ');
          column = next;
        } else {
          piece += text[size_t(k)];
          ++column;
        }
      }
      Canvas->GetFont()->SetColor(foreground);
      Canvas->GetFont()->SetStyle(Attr ? Attr->GetStyle() + baseStyle : baseStyle);
      // The background is already filled, and a solid brush would make TextOut paint over parts of
      // the neighbouring cells.
      Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      // Caret, selection and clicks count cells: a glyph whose advance is not the cell's (another
      // style, a fallback font) is drawn in its own cell rather than pushing the rest along.
      if (Canvas->TextWidth(piece) == Integer(piece.size()) * cw) {
        Canvas->TextOut(x1, Y, piece);
        continue;
      }
      for (size_t k = 0; k < piece.size();) {
        const size_t n = IsHigh(piece[k]) && k + 1 < piece.size() ? 2 : 1;
        Canvas->TextOut(x1 + Integer(k) * cw, Y, piece.substr(k, n));
        k += n;
      }
    }
  };
  if (FHighlighter) {
    EnsureRanges(line);
    FHighlighter->ResetRange();
    // PaintRow splits the line into tokens from its beginning even for a later wrapped row,
    // starting from the state EnsureRanges stored.
    FHighlighter->SetRange(FRanges[size_t(line)]);
    FHighlighter->SetLine(text, line);
    const Integer n = static_cast<Integer>(text.size());
    while (!FHighlighter->GetEol()) {
      // A token can span a wrap, so it is cut to the part that lies in this row; tokens from
      // earlier rows shrink to nothing and are not drawn.
      const Integer a = std::clamp(FHighlighter->GetTokenPos(), rowStart, rowEnd);
      const Integer z = std::clamp(FHighlighter->GetTokenPos() + FHighlighter->GetTokenLen(), a, std::min(n, rowEnd));
      if (a < z) draw(a, z, FHighlighter->GetTokenAttribute());
      if (FHighlighter->GetTokenPos() >= rowEnd) break;
      FHighlighter->Next();
    }
  } else {
    draw(rowStart, rowEnd, nullptr);
  }
  // A selected line break shows as a cell of highlight.
  if (selFrom <= Integer(text.size()) && selTo > Integer(text.size()) && rowEnd == Integer(text.size())) {
    const Integer x = left + PosToColumn(TPoint(Integer(text.size()), line)) * cw;
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->GetBrush()->SetColor(clHighlight);
    Canvas->FillRect(TRect(x, Y, x + cw, Y + height));
  }
}

void TCustomSourceEdit::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  // The font is assigned anew for each paint, because PaintRow changes the canvas font's colour
  // and style as it goes.
  canvas->GetFont()->Assign(GetFont());
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(client);
  const Integer height = GetLineHeight(), cw = GetCharWidth();
  const Integer gutter = GetGutterWidth();
  const Integer rows = GetRowCount();
  // One row beyond the whole ones covers the row cut off at the bottom edge: 100 pixels at 15 a
  // row hold 6 whole rows and part of a seventh.
  const Integer last = std::min(rows - 1, FTopRow + client.Height() / height + 1);
  for (Integer row = FTopRow; row <= last; ++row) PaintRow(canvas, row, (row - FTopRow) * height);
  if (FRightEdge > 0) {
    const Integer x = GetTextLeft() + (FRightEdge - FLeftChar) * cw;
    if (x >= gutter) {
      canvas->GetPen()->SetColor(FRightEdgeColor);
      canvas->MoveTo(x, 0);
      canvas->LineTo(x, client.Bottom);
    }
  }
  // Drawn after the text on purpose: rows scrolled to the left reach into this strip, and filling
  // it now covers them.
  if (gutter > 0) {
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(FGutter->GetColor());
    canvas->FillRect(TRect(0, 0, gutter, client.Bottom));
    if (FGutter->GetShowLineNumbers()) {
      canvas->GetFont()->Assign(GetFont());
      canvas->GetFont()->SetColor(clGrayText);
      canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      for (Integer row = FTopRow; row <= last; ++row) {
        // Only a line's first row is numbered.
        if (RowStartPos(row) != 0) continue;
        const String number = IntToStr(RowLine(row) + 1);
        // Numbers are aligned to the right and end 6 pixels before the gutter's edge, half of the
        // 12 that GetGutterWidth adds.
        canvas->TextOut(gutter - 6 - canvas->TextWidth(number), (row - FTopRow) * height, number);
      }
    }
  }
  // The caret is a line drawn as part of the painting, so whatever moves it has to invalidate the
  // control. It is left out when scrolled under the gutter.
  if (Focused()) {
    const TPoint p = PosToClient(FCaret);
    if (p.X >= gutter) {
      canvas->GetPen()->SetColor(GetFont()->GetColor());
      canvas->MoveTo(p.X, p.Y);
      canvas->LineTo(p.X, p.Y + height);
    }
  }
}

namespace detail {
// The properties of the custom class are registered here too, while only TSourceEdit is registered
// as a class that streaming can find by name.
void SourceEditInit() {
  RegisterPropertiesLazily<TSourceEditGutter>();
  RegisterPropertiesLazily<TCustomSourceEdit>();
  RegisterClass(TSourceEdit::StaticClass());
}
}  // namespace detail
