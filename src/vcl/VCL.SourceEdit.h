#pragma once
// The source editor: lines of UTF-16 text edited with caret and selection, grouped undo and
// redo, a line-number gutter, a right edge, word wrap and a highlighter that colours tokens.
// Positions are TPoint(X = column in UTF-16 code units, Y = line), both from 0; a column past
// the line's end is allowed only with seoScrollPastEol. Text is laid out in character cells of
// the font's "M" width (tabs expanded to TabWidth), so a monospaced font is expected.
//
// Scroll state lives in the window's scroll information (vertical in rows, horizontal in
// columns) so that a host can mirror it; after every change of it the editor sends its parent
// WM_SCROLLUPDATE once. Offsets (SelStart) count a line break as two units, as in GetText.

#include <vector>

#include "os/OS.ScrollBars.h"
#include "rtl/RTL.StringList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.SourceHighlighter.h"
#include "vcl/VCL.StdCtrls.h"
#include "vcl/VCL.Forward.h"

// Sent to the parent after the editor's scroll range, page or position changed.
inline constexpr UINT WM_SCROLLUPDATE = WM_USER + 101;

enum TSourceEditOption : Byte {
  seoAutoIndent,       // Enter repeats the indent of the line
  seoDragDropEditing,  // the selection can be dragged to another place (Ctrl copies)
  seoEnhanceEndKey,    // End goes to the last non-blank first, then to the line's end
  seoGroupUndo,        // consecutive changes of one kind undo in one step
  seoScrollPastEol,    // the caret may stand past the line's end
  seoShowScrollHint,   // dragging the vertical thumb shows the top line in a hint
  seoSmartTabDelete,   // Backspace in the indent goes back to the indent of a line above
  seoSmartTabs,        // Tab goes below the next word start of the line above
  seoTabIndent,        // Tab and Shift+Tab indent and unindent the selected lines
  seoTabsToSpaces      // Tab inserts blanks
};
ZCL_ENUM(TSourceEditOption, seoAutoIndent, seoDragDropEditing, seoEnhanceEndKey, seoGroupUndo, seoScrollPastEol,
         seoShowScrollHint, seoSmartTabDelete, seoSmartTabs, seoTabIndent, seoTabsToSpaces);
using TSourceEditOptions = TSet<TSourceEditOption>;

// Offered an editor's keys before the editor handles them (the completion popup is one).
class TSourceEditKeyHook {
 public:
  virtual ~TSourceEditKeyHook() = default;
  // Setting Key to 0 takes the key.
  virtual void EditorKeyDown(TCustomSourceEdit* Editor, Word& Key, TShiftState Shift) = 0;
  virtual void EditorKeyPress(TCustomSourceEdit* Editor, Char& Key) = 0;
  // After the editor inserted a typed character.
  virtual void EditorCharTyped(TCustomSourceEdit* Editor, Char Key) = 0;
};

class TSourceEditGutter : public TPersistent {
  ZCL_CLASS(TSourceEditGutter, TPersistent)
 public:
  static void DeclareProperties(TClassDeclaration<TSourceEditGutter>& D);
  void Assign(TPersistent* Source) override;
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetShowLineNumbers() const { return FShowLineNumbers; }
  void SetShowLineNumbers(bool Value);
  // Line numbers take at least this many digits.
  Integer GetDigitCount() const { return FDigitCount; }
  void SetDigitCount(Integer Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TNotifyEvent OnChange;

 private:
  void Changed();
  bool FVisible = true;
  bool FShowLineNumbers = false;
  Integer FDigitCount = 2;
  TColor FColor = clBtnFace;
};

// The editor's lines as strings; changes go through the editor (they clear the undo list).
class TSourceEditLines : public TStrings {
  ZCL_CLASS(TSourceEditLines, TStrings)
 public:
  explicit TSourceEditLines(TCustomSourceEdit* AEditor) : FEditor(AEditor) {}
  Integer GetCount() const override;
  void Insert(Integer Index, const String& S) override;
  void Delete(Integer Index) override;
  void Clear() override;
  void SetText(const String& Value) override;

 protected:
  String Get(Integer Index) const override;
  void Put(Integer Index, const String& S) override;

 private:
  TCustomSourceEdit* FEditor;
};

class TCustomSourceEdit : public TCustomControl {
  ZCL_CLASS(TCustomSourceEdit, TCustomControl)
  VCL_MESSAGES()
  friend class TSourceEditLines;

 public:
  explicit TCustomSourceEdit(TComponent* AOwner);
  ~TCustomSourceEdit() override;
  static void DeclareProperties(TClassDeclaration<TCustomSourceEdit>& D);

  // ---- text
  TStrings* GetLines() const { return FLinesObject; }
  void SetLines(TStrings* Value) { FLinesObject->Assign(Value); }
  // The lines joined with CR LF (no break after the last one).
  String GetText() const;
  // Replaces everything; clears undo, selection and scrolling. Breaks: CR LF, LF or CR.
  void SetText(const String& Value);
  // At least 1: an empty editor has one empty line.
  Integer GetLineCount() const { return static_cast<Integer>(FLines.size()); }
  const String& GetLine(Integer Index) const { return FLines[size_t(Index)]; }

  // ---- caret and selection
  TPoint GetCaretPos() const { return FCaret; }
  void SetCaretPos(const TPoint& Value);
  // The ordered ends of the selection (equal without one).
  TPoint GetBlockBegin() const;
  TPoint GetBlockEnd() const;
  void SetSelection(const TPoint& Anchor, const TPoint& Caret);
  bool GetSelAvail() const { return FAnchor != FCaret; }
  Integer GetSelStart() const { return PosToOffset(GetBlockBegin()); }
  void SetSelStart(Integer Value);
  Integer GetSelLength() const { return PosToOffset(GetBlockEnd()) - GetSelStart(); }
  void SetSelLength(Integer Value);
  String GetSelText() const;
  // Replaces the selection (or inserts at the caret) as one undo step; the caret ends after it.
  void SetSelText(const String& Value);
  void SelectAll();
  void ClearSelection();
  String GetTextRange(const TPoint& Begin, const TPoint& End) const;
  Integer PosToOffset(const TPoint& Pos) const;
  TPoint OffsetToPos(Integer Offset) const;

  // ---- clipboard
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  bool CanPaste() const;

  // ---- undo
  void Undo();
  void Redo();
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  void ClearUndo();
  // Changes between the two undo in one step (nested pairs count once).
  void BeginUndoBlock();
  void EndUndoBlock();

  bool GetModified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

  // ---- settings
  TSourceEditOptions GetOptions() const { return FOptions; }
  void SetOptions(TSourceEditOptions Value);
  Integer GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(Integer Value);
  // Column of the right-edge line; 0 hides it.
  Integer GetRightEdge() const { return FRightEdge; }
  void SetRightEdge(Integer Value);
  TColor GetRightEdgeColor() const { return FRightEdgeColor; }
  void SetRightEdgeColor(TColor Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  // bsSingle: a one-pixel window border; a host that draws its own frame sets bsNone.
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TSourceEditGutter* GetGutter() const { return FGutter; }
  void SetGutter(TSourceEditGutter* Value) { FGutter->Assign(Value); }
  TSourceHighlighter* GetHighlighter() const { return FHighlighter; }
  void SetHighlighter(TSourceHighlighter* Value);

  // ---- layout (client pixels)
  Integer GetLineHeight();
  Integer GetCharWidth();
  Integer GetGutterWidth();
  // Where column 0 of an unscrolled row starts.
  Integer GetTextLeft() { return GetGutterWidth() + 2; }
  // Rows: one per line, more for wrapped lines.
  Integer GetRowCount();
  Integer GetTopRow() const { return FTopRow; }
  void SetTopRow(Integer Value);
  Integer GetLeftChar() const { return FLeftChar; }
  void SetLeftChar(Integer Value);
  Integer GetVisibleRows();
  Integer GetVisibleColumns();
  // The row a position is shown in.
  Integer PosToRow(const TPoint& Pos);
  // The top-left of a position's character cell.
  TPoint PosToClient(const TPoint& Pos);
  // The nearest position to a client point.
  TPoint ClientToPos(Integer X, Integer Y);
  void EnsureCaretVisible();
  // The display column of a position (tabs expanded).
  Integer PosToColumn(const TPoint& Pos) const;

  void AddKeyHook(TSourceEditKeyHook* Hook);
  void RemoveKeyHook(TSourceEditKeyHook* Hook);

  // After every change of the text.
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Paint() override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  virtual void Change();
  void WMGetDlgCode(TMessage& Message);
  void WMVScroll(TMessage& Message);
  void WMHScroll(TMessage& Message);
  void CMFontChanged(TMessage& Message);

 private:
  enum TChangeReason : Byte { crOther, crTyping, crDelete, crBackspace };
  struct TUndoItem {
    TPoint Start;
    String OldText;  // line breaks as "\n"
    String NewText;
    TPoint AnchorBefore, CaretBefore, CaretAfter;
    TChangeReason Reason;
    Integer Group;
  };
  // Collects scroll-state changes of one operation into one notification.
  class TScrollGuard {
   public:
    explicit TScrollGuard(TCustomSourceEdit* E) : FEdit(E) { ++E->FScrollLock; }
    ~TScrollGuard() {
      if (--FEdit->FScrollLock == 0) FEdit->UpdateScrollState();
    }

   private:
    TCustomSourceEdit* FEdit;
  };

  TPoint ClampPos(TPoint Pos, bool AllowPastEol) const;
  // The text replaced without undo; returns the end of the inserted text.
  TPoint ReplaceRange(TPoint Start, TPoint End, const String& Text);
  // The recorded change: the caret ends at the end of Text.
  void Replace(TPoint Start, TPoint End, const String& Text, TChangeReason Reason);
  void Apply(const TUndoItem& Item, bool Forward);
  // Undoes (or redoes) the last group of From, moving its items to To.
  void Step(std::vector<TUndoItem>& From, std::vector<TUndoItem>& To, bool Forward);
  void TextChanged(Integer FromLine);
  void SetTextLines(std::vector<String> Lines);
  void MoveCaretTo(TPoint Pos, bool Extend);
  void InsertTyped(const String& Text);
  void DoTab(bool Back);
  void DoReturn();
  void DoBackspace();
  void DoDelete();
  void IndentLines(bool Back);
  bool IsWordChar(Char C) const;
  Integer WordStart(TPoint Pos) const;
  Integer WordEnd(TPoint Pos) const;
  // Rows.
  void EnsureRows();
  Integer RowLine(Integer Row);
  Integer RowStartPos(Integer Row);
  Integer RowEndPos(Integer Row);
  Integer MaxColumns();
  Integer PosFromColumn(Integer Line, Integer Column, Integer From, Integer To) const;
  // Scroll state.
  void UpdateScrollState();
  void ScrollTo(Integer TopRow, Integer LeftChar);
  Integer MaxTopRow();
  void FontMetrics();
  void EnsureRanges(Integer Line);
  void HighlighterChanged(TObject* Sender);
  void GutterChanged(TObject* Sender);
  void PaintRow(TCanvas* Canvas, Integer Row, Integer Y);

  std::vector<String> FLines{String()};
  TSourceEditLines* FLinesObject;
  TPoint FCaret, FAnchor;
  std::vector<TUndoItem> FUndo, FRedo;
  Integer FNextGroup = 1;
  Integer FBlockDepth = 0;
  Integer FBlockGroup = 0;
  bool FUndoing = false;
  bool FModified = false;
  bool FReadOnly = false;
  TSourceEditOptions FOptions;
  Integer FTabWidth = 8;
  Integer FRightEdge = 80;
  TColor FRightEdgeColor = clSilver;
  bool FWordWrap = false;
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  TSourceEditGutter* FGutter;
  TSourceHighlighter* FHighlighter = nullptr;
  std::vector<Integer> FRanges{0};  // the range each line starts in; valid up to FRangesValid
  Integer FRangesValid = 0;
  // Word wrap: row -> line and start position; empty when rows are lines.
  std::vector<Integer> FRowLine, FRowPos;
  bool FRowsValid = false;
  Integer FWrapWidth = 0;
  Integer FMaxColumns = -1;  // -1: unknown
  Integer FTopRow = 0;
  Integer FLeftChar = 0;
  Integer FScrollLock = 0;
  SCROLLINFO FSentVert{}, FSentHorz{};
  bool FScrollSent = false;
  Integer FCharWidth = 0, FLineHeight = 0;  // 0: to measure
  std::vector<TSourceEditKeyHook*> FHooks;
  THintWindow* FScrollHint = nullptr;  // owned (a component of the editor)
  Integer FLastColumn = -1;  // the column Up and Down keep
  bool FSelecting = false;
  bool FDragPending = false, FDragging = false;
  TPoint FDragStart;
};

class TSourceEdit : public TCustomSourceEdit {
  ZCL_CLASS(TSourceEdit, TCustomSourceEdit)
 public:
  using TCustomSourceEdit::TCustomSourceEdit;
};

namespace detail {
void SourceEditInit();
}  // namespace detail
