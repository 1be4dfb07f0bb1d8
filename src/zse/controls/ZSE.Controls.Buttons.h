#pragma once
// The skin's push button and switch: a texture frame picked from the bound state and the mouse
// state, with a cross-fade back to the normal look; the button adds a caption with one font per
// visual state, actions on hold and on long click, and a click when something rests over it.

#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/base/ZCL.Base.Forward.h"

// The frame of a button-like control: State is the bound state (pin "State"), FramesPerState the
// frames of one state, FrameCount the texture's. A sub-state shows only when a state has frames
// for it (hot needs 2, pressed 3, disabled 4); a state beyond the texture shows state 0.
Integer ZSEButtonFrame(Integer State, Integer FramesPerState, Integer FrameCount, bool Enabled, bool Pressed, bool Hot);

// A frame picked by state under a single line of text; the return to the normal look fades when
// animations are allowed.
class TZSEButtonLikeControl : public TZSECustomSingleLineTextDisplay, public IZCLAnimateControl {
  ZCL_CLASS(TZSEButtonLikeControl, TZSECustomSingleLineTextDisplay)
  RTL_INTERFACES(TZSECustomSingleLineTextDisplay, IZCLAnimateControl)
 public:
  explicit TZSEButtonLikeControl(TComponent* AOwner);
  ~TZSEButtonLikeControl() override;
  static void DeclareProperties(TClassDeclaration<TZSEButtonLikeControl>& D);

  Integer GetFrameIndex() const { return FFrameIndex; }
  Integer GetFramesPerState() const { return FFramesPerState; }
  bool IsPressed() const { return FPressed; }
  // Recomputes the frame from the state, the mouse and the enabled flag.
  void UpdateFrame();

  // IZCLAnimateControl
  void Animate() override { Invalidate(); }

  void DrawCore(TZSERenderBuffer* Target) override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  Integer GetDragMode(const TPoint&) override { return 0; }
  TCursor GetCursorAt(const TPoint&) override { return crHandPoint; }
  void MouseEnter(const TPoint& P) override;
  void MouseLeave(const TPoint& P) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;

 protected:
  // SubState: the new frame's offset within its state.
  virtual void FrameChanged(Integer) {}
  void DoChanged(Byte Flags) override;
  // The texture keeps its own hit-test mode.
  void InitTextureHitTest() override {}
  void SetFramesPerStateValue(Integer Value);
  void SetPressed(bool Value);

 private:
  Integer FFrameIndex = 0;
  Integer FFramesPerState = 4;
  bool FPressed = false;
  bool* FAlive = nullptr;  // cleared by the destructor while a release is in progress
};

class TZSECustomButton : public TZSEButtonLikeControl {
  ZCL_CLASS(TZSECustomButton, TZSEButtonLikeControl)
 public:
  using TZSEButtonLikeControl::TZSEButtonLikeControl;
  static void DeclareProperties(TClassDeclaration<TZSECustomButton>& D);
  // Below 1 reads 1.
  void SetFramesPerState(Integer Value) { SetFramesPerStateValue(Value); }
  // The left button opens the popup menu when the button has nothing else to do on a click.
  bool HasPopupMenu(Integer Button) override;

 protected:
  void RegisterPins() override;
};

// The caption fonts of the four looks (0 normal, 1 hot, 2 pressed, 3 disabled), made on first use.
class TZSEButtonFonts : public TZSEFonts {
  ZCL_CLASS(TZSEButtonFonts, TZSEFonts)
 public:
  using TZSEFonts::TZSEFonts;
  static void DeclareProperties(TClassDeclaration<TZSEButtonFonts>& D);
  TZSEFont* GetFontAt(Integer Index) const { return const_cast<TZSEButtonFonts*>(this)->GetFont(Index); }
  void SetFontAt(Integer Index, TZSEFont* Value) { GetFont(Index)->Assign(Value); }
};

class TZSEButton : public TZSECustomButton, public IZSEDropTarget2 {
  ZCL_CLASS(TZSEButton, TZSECustomButton)
  RTL_INTERFACES(TZSECustomButton, IZSEDropTarget2)
 public:
  explicit TZSEButton(TComponent* AOwner);
  ~TZSEButton() override;
  static void DeclareProperties(TClassDeclaration<TZSEButton>& D);

  // Shown literally: "%" sequences are not formatted.
  String GetCaption() const { return GetTemplate(); }
  void SetCaption(const String& Value) { SetStaticTemplate(Value); }
  bool GetClickOnDragOver() const { return FClickOnDragOver; }
  void SetClickOnDragOver(bool Value) { FClickOnDragOver = Value; }
  TZSEButtonFonts* GetFonts() const { return FFonts; }
  void SetFonts(TZSEButtonFonts* Value) { FFonts->Assign(Value); }
  // The font of the current look: frame mod frames per state picks normal, hot, pressed, disabled.
  TZSEFont* GetStateFont();
  bool IsHolding() const;

  using TZSECustomButton::GetHint;
  // The hold hint: what the hold or long-click action calls itself.
  void GetHint(const TPoint& P, TZSEHintData& Data) override;
  void Click() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void SetSchemaDefaults() override;

  // IZSEDropTarget2: a drag resting over the button for a second clicks it.
  TPoint LocalToScreen(const TPoint& P) override { return ClientToScreen(P); }
  TPoint ScreenToLocal(const TPoint& P) override { return ScreenToClient(P); }
  void DragDrop(TObject*, const TPoint&) override {}
  void DragEnter(TObject* Target) override;
  void DragLeave(TObject* Target) override;
  void DragOver(TObject*, TShiftState, const TPoint&, bool& Accept) override { Accept = false; }
  bool AcceptsDrop() override { return FClickOnDragOver; }

 protected:
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;
  void FrameChanged(Integer SubState) override;
  TZSEFont* GetTextFont() override { return GetStateFont(); }

 private:
  void FontsChanged(TZSEOptionsPersistent*);
  void FreeHoldTimer();
  void HoldTick(TObject*);
  void DragOverTick(TObject*);
  bool FHoldFired = false;
  TZCLTimer* FHoldTimer = nullptr;  // owned while held
  bool FClickOnDragOver = false;
  TZCLTimer* FDragOverTimer = nullptr;  // owned while something is dragged over
  TZSEButtonFonts* FFonts;              // owned
};

class TZSESwitch : public TZSECustomButton {
  ZCL_CLASS(TZSESwitch, TZSECustomButton)
 public:
  using TZSECustomButton::TZSECustomButton;
};

// A long click action also counts as an action of the button.
class TZSEButtonBindings : public TZSECustomDisplayBindings {
  ZCL_CLASS(TZSEButtonBindings, TZSECustomDisplayBindings)
 public:
  using TZSECustomDisplayBindings::TZSECustomDisplayBindings;
  bool HasAction() override;
};

void ControlsButtonsInitialization();
void ControlsButtonsFinalization();
