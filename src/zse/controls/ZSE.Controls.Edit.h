#pragma once
// The skins' single-line edit, drawn entirely by the control: text, caret, selection, caret
// blinking, clipboard commands, word selection and a context menu. The search edit applies what
// is typed to the search service bound to pin "Action" 750 ms after the last change (or at once
// on Enter), walks the service's recent searches on Up and Down (or, without the whole text
// selected, asks the service to navigate: 1 down, 0 up) and offers "Cancel", "Focused" and
// "Text". The service's Activate leaves the edit for the searched view.
//
// Positions count UTF-16 code units. The caret is the number of units before it; the selection
// start is 1-based (the first selected unit; length + 1 after the end). All positions and the
// update-lock count are full-width integers, so texts past 65,535 units keep their selections.

#include "zse/controls/ZSE.Controls.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// Whether C separates words: blanks and "*", "+", ",", "-", ".".
bool ZSEEditIsDelimiter(Char C);
// From position P in Text, the word edge in Direction (-1 or +1): delimiters are skipped, then
// the word.
Integer ZSEEditWordEdge(const String& Text, Integer P, Integer Direction);

class TZSECustomEdit : public TZSEControl, public IZSEHandlerFocus {
  ZCL_CLASS(TZSECustomEdit, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEHandlerFocus)
 public:
  explicit TZSECustomEdit(TComponent* AOwner);
  ~TZSECustomEdit() override;
  static void DeclareProperties(TClassDeclaration<TZSECustomEdit>& D);

  String GetText() const { return FText; }
  void SetText(const String& Value);
  TAlignment GetTextAlign() const { return FTextAlign; }
  void SetTextAlign(TAlignment Value);
  TZCLResourceColor* GetHintTextColor() const { return FHintTextColor; }
  void SetHintTextColor(TZCLResourceColor* Value);
  TZCLResourceColor* GetSelectionColor() const { return FSelectionColor; }
  void SetSelectionColor(TZCLResourceColor* Value);
  TZCLResourceColor* GetSelectionTextColor() const { return FSelectionTextColor; }
  void SetSelectionTextColor(TZCLResourceColor* Value);

  Integer GetCaret() const { return FCaret; }
  // Clamped to 0 .. length; collapses the selection at the caret.
  void SetCaret(Integer Value);
  Integer GetSelStart() const { return FSelStart; }
  // Clamped to 1 .. length + 1.
  void SetSelStart(Integer Value);
  Integer GetSelLength() const { return FSelLength; }
  // Clamped to 0 .. length - start + 1.
  void SetSelLength(Integer Value);
  String GetSelText() const;
  void ReplaceSelection(const String& Value);
  void SelectAll();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  bool CanPaste();
  bool IsCaretVisible() const { return FCaretVisible; }
  bool IsFocused() const;
  // The caret position at X, Y (control pixels): before a character when X is in its left half.
  // Outside the text: -1, unless Clamp brings the point inside first.
  Integer CharAt(Integer X, Integer Y, bool Clamp);
  // Layout results (control pixels).
  TRect GetTextArea();
  TRect GetTextRect();
  TRect GetCaretRect();
  TRect GetSelectedRect();
  TZCLTimer* GetBlinkTimer() const { return FBlinkTimer; }

  void BeginUpdate() override;
  void EndUpdate() override;
  void BoundsChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  void DrawContent(TZSERenderBuffer* Target) override;
  bool HasContextMenu(Integer Button) override;
  void ShowContextMenu(Integer Button, const TPoint& ScreenPoint) override;
  Integer GetDragMode(const TPoint&) override { return 1; }
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void KeyChar(Char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void WantKey(Word Key, TShiftState Shift, bool& Handled) override;
  // IZSEHandlerFocus
  void FocusChanged(bool Focused) override;
  using TZSEControl::FocusChanged;
  TZSEPopupMenu* GetContextMenu() const { return FContextMenu; }

 protected:
  virtual void TextChanged() {}
  virtual String GetHintText() { return String(); }
  void FontChanged() override;
  void TextureChanged() override;
  void LayoutChanged();

 private:
  void UpdateLayout();
  Integer TextWidth(const String& Text, Integer Length);
  Integer CharLength(Integer Position) const;
  Integer PrevCharLength(Integer Position) const;
  void DeleteRange(Integer From, Integer Count);
  void SelectTo(Integer Target);
  void DrawTextIn(TZSERenderBuffer* Target, const TRect& Clip, TAlphaColor Color);
  void BlinkTick(TObject*);
  void MenuCut(TObject*) { CutToClipboard(); }
  void MenuCopy(TObject*) { CopyToClipboard(); }
  void MenuPaste(TObject*) { PasteFromClipboard(); }
  void ColorChanged(TObject*) { Invalidate(); }

  Integer FCaret = 0;
  TRect FCaretRect;
  TZCLTimer* FBlinkTimer;  // owned
  bool FCaretVisible = false;
  bool FMouseSelecting = false;
  bool FLayoutDirty = true;
  TZCLResourceColor* FHintTextColor;       // owned
  TZCLResourceColor* FSelectionColor;      // owned
  TZCLResourceColor* FSelectionTextColor;  // owned
  TZSEPopupMenu* FContextMenu = nullptr;   // owned; made on first use
  TRect FSelectedRect;
  Integer FSelAnchor = 0;
  Integer FSelLength = 0;
  Integer FSelStart = 1;
  String FText;
  TAlignment FTextAlign = taLeftJustify;
  TRect FTextArea;
  TRect FLeftArea;
  TRect FRightArea;
  TRect FSelectedTextRect;
  TRect FTextRect;
  Integer FLineHeight = 0;
  Integer FUpdateLock = 0;
};

class TZSESearchEdit : public TZSECustomEdit, public TZSEBindingProviderDelegate, public IZSEBindingClientSearchEdit {
  ZCL_CLASS(TZSESearchEdit, TZSECustomEdit)
  RTL_INTERFACES(TZSECustomEdit, IZSEBindingProvider, IZSEBindingClientSearchEdit)
 public:
  static constexpr Cardinal SearchDelay = 750;

  explicit TZSESearchEdit(TComponent* AOwner);
  ~TZSESearchEdit() override;

  IZSEBindingServiceSearchEdit* GetService() const { return FService.get(); }
  // Drops the search service; with Take, takes that of pin "Action" and its text.
  void ReadService(bool Take);
  // Reads the service's text into the edit.
  void ActionChanged();
  // Applies the text to the service at once (and adds it to the recent searches).
  void Search();
  TZCLTimer* GetSearchTimer() const { return FSearchTimer; }

  void KeyDown(Word& Key, TShiftState Shift) override;
  void FocusChanged(bool Focused) override;
  using TZSECustomEdit::FocusChanged;

  // IZSEBindingClientSearchEdit
  String GetText() override { return TZSECustomEdit::GetText(); }
  bool IsFocused() override { return TZSECustomEdit::IsFocused(); }
  bool Activate() override;
  void SelectAll() override { TZSECustomEdit::SelectAll(); }
  void SetText(const String& Value) override { TZSECustomEdit::SetText(Value); }

 protected:
  TZSECustomBindings* CreateBindings() override;
  void TextChanged() override;
  String GetHintText() override;

 private:
  void SearchTick(TObject*) { Search(); }
  void WalkHistory(bool Down);
  TZCLTimer* FSearchTimer;  // owned
  IPtr<IZSEBindingServiceSearchEdit> FService;
};

void ControlsEditInitialization();
void ControlsEditFinalization();
