#pragma once
// The source editor's completion popup: a list of items shown below the caret that completes the
// word being typed. Items are display texts; with pretty text, "\column{}" splits one into
// columns of set widths (a column may be bold). The popup opens on its shortcut (Ctrl+Space) or
// after a trigger character, follows typing, and completes on Enter, Tab or an end-of-token
// character as its options allow. Keys reach it through the editor's key hooks, so the editor
// keeps the focus while it is open.

#include <vector>

#include "rtl/RTL.StringList.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.SourceEdit.h"
#include "vcl/VCL.Forward.h"

enum TCompletionOption : Byte {
  scoLimitToMatchedText,  // only items that begin with the typed text are listed
  scoUseInsertList,       // the insert list gives what is inserted and matched
  scoUsePrettyText,       // display texts are split into columns at "\column{}"
  scoEndCharCompletion,   // an end-of-token character completes before it is typed
  scoCompleteWithTab,
  scoCompleteWithEnter
};
ZCL_ENUM(TCompletionOption, scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText, scoEndCharCompletion,
         scoCompleteWithTab, scoCompleteWithEnter);
using TCompletionOptions = TSet<TCompletionOption>;

// Before opening: the handler may rebuild the lists, move the completion start, or cancel.
using TCompletionExecuteEvent = TDelegate<void(TObject* Sender, bool& CanExecute)>;
// On completion: Value is what will replace the typed text (changeable); Handled = true means
// the handler did the insertion itself (or wants none). EndToken is the character that
// completed (0 for a click, 9 for Tab, 13 for Enter).
using TCompletionCodeEvent =
    TDelegate<void(TObject* Sender, String& Value, TShiftState Shift, Integer Index, Char EndToken, bool& Handled)>;
using TCompletionAfterEvent =
    TDelegate<void(TObject* Sender, const String& Value, TShiftState Shift, Integer Index, Char EndToken)>;

struct TCompletionColumn {
  Integer Width = 0;  // pixels; the last column takes what is left
  bool Bold = false;
};

// The popup window (it never takes the focus).
class TCompletionListWindow : public TCustomControl {
  ZCL_CLASS(TCompletionListWindow, TCustomControl)
 public:
  TCompletionListWindow(TComponent* AOwner, TCompletionProposal* AProposal);
  Integer GetItemHeight();
  Integer GetTitleHeight();
  // The first shown entry of the filtered list.
  Integer GetTopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

 private:
  Integer IndexAt(Integer Y);
  TCompletionProposal* FProposal;
  Integer FTopIndex = 0;
};

class TCompletionProposal : public TComponent, public TSourceEditKeyHook {
  ZCL_CLASS(TCompletionProposal, TComponent)
 public:
  explicit TCompletionProposal(TComponent* AOwner);
  ~TCompletionProposal() override;
  static void DeclareProperties(TClassDeclaration<TCompletionProposal>& D);

  TStrings* GetItemList() const { return FItemList; }
  void SetItemList(TStrings* Value) { FItemList->Assign(Value); }
  TStrings* GetInsertList() const { return FInsertList; }
  void SetInsertList(TStrings* Value) { FInsertList->Assign(Value); }
  TCompletionOptions GetOptions() const { return FOptions; }
  void SetOptions(TCompletionOptions Value) { FOptions = Value; }
  // Rows the list shows at once, and its width in pixels.
  Integer GetLinesInWindow() const { return FLinesInWindow; }
  void SetLinesInWindow(Integer Value) { FLinesInWindow = std::max(1, Value); }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value) { FWidth = std::max(16, Value); }
  // A title row above the items, in TitleFont; none while empty.
  const String& GetTitle() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  TFont* GetTitleFont() const { return FTitleFont; }
  void SetTitleFont(TFont* Value) { FTitleFont->Assign(Value); }
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  // The list's background, the focused entry's background and text, the title row's background.
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TColor GetSelectColor() const { return FSelectColor; }
  void SetSelectColor(TColor Value) { FSelectColor = Value; }
  TColor GetSelectTextColor() const { return FSelectTextColor; }
  void SetSelectTextColor(TColor Value) { FSelectTextColor = Value; }
  TColor GetTitleColor() const { return FTitleColor; }
  void SetTitleColor(TColor Value) { FTitleColor = Value; }
  Integer GetColumnCount() const { return static_cast<Integer>(FColumns.size()); }
  const TCompletionColumn& GetColumn(Integer Index) const { return FColumns[size_t(Index)]; }
  void AddColumn(Integer Width, bool Bold);
  void ClearColumns() { FColumns.clear(); }
  // Characters that open the popup after they were typed.
  const String& GetTriggerChars() const { return FTriggerChars; }
  void SetTriggerChars(const String& Value) { FTriggerChars = Value; }
  // Characters that end the word being completed.
  const String& GetEndOfTokenChr() const { return FEndOfTokenChr; }
  void SetEndOfTokenChr(const String& Value) { FEndOfTokenChr = Value; }
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  TCustomSourceEdit* GetEditor() const { return FEditor; }
  void SetEditor(TCustomSourceEdit* Value);

  // Opens at the editor's caret (OnExecute first); false when cancelled or nothing to list.
  bool Activate();
  void CancelCompletion();
  bool GetActive() const { return FActive; }
  // The column on the caret's line where the completed word starts; settable while opening.
  Integer GetCompletionStart() const { return FCompletionStart; }
  void SetCompletionStart(Integer Value);
  // What was typed since the completion start.
  const String& GetCurrentString() const { return FCurrentString; }
  // The shown entries (indexes into ItemList) and the focused one among them (-1: none).
  Integer GetFilteredCount() const { return static_cast<Integer>(FFiltered.size()); }
  Integer GetFilteredItem(Integer Index) const { return FFiltered[size_t(Index)]; }
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value);
  // Completes with the focused entry.
  void Complete(Char EndToken);
  TCompletionListWindow* GetForm() const { return FForm; }

  // The columns of a display text ("\column{}" splits it when pretty text is on).
  std::vector<String> DisplayColumns(const String& Display) const;
  // The text an item is matched by and, by default, inserted as.
  String MatchText(Integer Index) const;
  void DrawItem(TCanvas* Canvas, Integer Index, const TRect& R, bool Selected);

  TCompletionExecuteEvent OnExecute;
  TCompletionCodeEvent OnCodeCompletion;
  TCompletionAfterEvent OnAfterCodeCompletion;
  TNotifyEvent OnClose;

  void EditorKeyDown(TCustomSourceEdit* Editor, Word& Key, TShiftState Shift) override;
  void EditorKeyPress(TCustomSourceEdit* Editor, Char& Key) override;
  void EditorCharTyped(TCustomSourceEdit* Editor, Char Key) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Filter();
  void ShowForm();
  void UpdateCurrentString();

  TStrings* FItemList;
  TStrings* FInsertList;
  TCompletionOptions FOptions;
  Integer FLinesInWindow = 8;
  Integer FWidth = 260;
  String FTitle;
  TFont* FTitleFont;
  TFont* FFont;
  TColor FColor = clWindow;
  TColor FSelectColor = clHighlight;
  TColor FSelectTextColor = clHighlightText;
  TColor FTitleColor = clBtnFace;
  std::vector<TCompletionColumn> FColumns;
  String FTriggerChars;
  String FEndOfTokenChr = u"()[]. ";
  TShortCut FShortCut;
  TCustomSourceEdit* FEditor = nullptr;
  TCompletionListWindow* FForm = nullptr;
  bool FActive = false;
  bool FSkipChar = false;
  Integer FLine = 0;
  Integer FCompletionStart = 0;
  String FCurrentString;
  std::vector<Integer> FFiltered;
  Integer FPosition = -1;
};

namespace detail {
void CompletionPopupInit();
}  // namespace detail
