/*
 * Splits each box into a control and helpers made by virtual Create methods: a style for colours
 * and texture, a sub-class for state, layout and drawing, and an options object for the glued
 * control. The control's setters forward to the sub-class, and its typed accessors cast the base
 * pointers without a check, so an override of CreateStyle or CreateSubClass must return a matching
 * type. Radio boxes differ from check boxes in their style, in what a click does and in SetState.
 */
#pragma once
// Check boxes and radio boxes: button controls whose sub-class draws a check mark beside a
// caption that may wrap or be followed by an etched line; a box may carry a control glued to
// one side that is enabled only while the box is checked. Radio boxes uncheck their siblings of
// the same group. The sub-class also serves the group box caption.

#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

class TZCLStyleCheckBox : public TZCLStyleButton {
  ZCL_CLASS(TZCLStyleCheckBox, TZCLStyleButton)
 public:
  using TZCLStyleButton::TZCLStyleButton;
  static void DeclareProperties(TClassDeclaration<TZCLStyleCheckBox>& D);
  // The index must be the slot that InitializeResources fills and DeclareProperties publishes.
  TZCLResourceColor* GetColorLine1() { return GetColor(10); }
  TZCLResourceColor* GetColorLine2() { return GetColor(11); }

 protected:
  void InitializeResources() override;
  void InitializeTextures() override;
};

// Derives from the check box style so that GetCheckBoxStyle and the line colours work for radio
// boxes too; just the texture differs.
class TZCLStyleRadioBox : public TZCLStyleCheckBox {
  ZCL_CLASS(TZCLStyleRadioBox, TZCLStyleCheckBox)
 public:
  using TZCLStyleCheckBox::TZCLStyleCheckBox;

 protected:
  void InitializeTextures() override;
};

// Holds the check state and the rectangles of the last layout. The rectangles go stale when
// caption, font or size change, until Calculate runs again.
class TZCLCheckBoxSubClass : public TZCLCustomButtonSubClass {
  ZCL_CLASS(TZCLCheckBoxSubClass, TZCLCustomButtonSubClass)
 public:
  explicit TZCLCheckBoxSubClass(IZCLButtonOwner* AOwner);
  void Calculate(const TRect& R) override;
  bool IsTransparent() override { return true; }
  // Width or height negative: that dimension is asked for.
  virtual void CalculateAutoSize(Integer& Width, Integer& Height);

  TCheckBoxState GetCheckState() const { return FCheckState; }
  void SetCheckState(TCheckBoxState Value);
  bool GetShowCheckMark() const { return FShowCheckMark; }
  void SetShowCheckMark(bool Value);
  bool GetShowLine() const { return FShowLine; }
  void SetShowLine(bool Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  const TRect& GetLineRect() const { return FLineRect; }
  TSize GetTextSize() const { return FTextSize; }

 protected:
  // Calculate runs the mark step first, then text, then line. Only the mark step can change R, and
  // the later two work in what it leaves.
  virtual void CalculateCheckMarkRect(TRect& R);
  virtual void CalculateLineRect(const TRect& R);
  virtual void CalculateTextRect(const TRect& R);
  // Shared by CalculateTextRect and CalculateAutoSize, so the size asked for and the size laid out
  // follow the same rules.
  virtual void MeasureText(const TRect& R, TSize& Size);
  void DrawBackground(TCanvas* Canvas, const TRect& R) override;
  void DrawContent(TCanvas* Canvas) override;

  TCheckBoxState FCheckState = cbUnchecked;
  TRect FLineRect;
  bool FShowCheckMark = true;
  // FShowLine and FWordWrap are never both true: each setter clears the other field when it turns
  // its own on.
  bool FShowLine = false;
  TSize FTextSize;
  bool FWordWrap = false;
};

// Ties the glued control's Enabled to the box. The box pushes the wanted value in through
// SetEnabled, and GluedWindowProc restores it when something else changes the control.
class TZCLCheckBoxSubControlOptions : public TZCLSubControlOptions {
  ZCL_CLASS(TZCLCheckBoxSubControlOptions, TZCLSubControlOptions)
 public:
  using TZCLSubControlOptions::TZCLSubControlOptions;
  bool GetEnabled() const { return FEnabled; }
  // Applied as the glued control's Enabled.
  void SetEnabled(bool Value);
  void Align(TRect& OwnerRect) override;

 protected:
  void GluedWindowProc(TMessage& Message) override;

 private:
  // The value the box wants, kept even while no control is glued.
  bool FEnabled = true;
  // True only while SetEnabled is changing the control, so that GluedWindowProc leaves that change
  // alone.
  bool FApplying = false;
};

class TZCLCustomCheckBox : public TZCLCustomButton {
  // Lets the action link call the protected ActionChange.
  friend class TZCLCheckBoxActionLink;
  ZCL_CLASS(TZCLCustomCheckBox, TZCLCustomButton)
  VCL_MESSAGES()
 public:
  explicit TZCLCustomCheckBox(TComponent* AOwner);
  ~TZCLCustomCheckBox() override;
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLCustomCheckBox>& D);
  void Click() override;
  void Loaded() override;

  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // Grayed reads as not checked, so SetChecked(GetChecked()) would turn a grayed box into an
  // unchecked one.
  bool GetChecked() const { return GetState() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState() const;
  // The way in for SetChecked and Toggle, so an override such as the radio box's covers both code
  // and clicks.
  virtual void SetState(TCheckBoxState Value);
  Integer GetGroupIndex() const { return FGroupIndex; }
  // Only stores the number. A box that is already checked does not clear its new group; that
  // happens when a box there next changes to checked.
  void SetGroupIndex(Integer Value) { FGroupIndex = Value; }
  bool GetShowCheckMark() const;
  void SetShowCheckMark(bool Value);
  bool GetShowLine() const;
  void SetShowLine(bool Value);
  bool GetWordWrap() const;
  void SetWordWrap(bool Value);
  TZCLStyleCheckBox* GetCheckBoxStyle() const { return static_cast<TZCLStyleCheckBox*>(FStyle); }
  // Hands Value to the existing style's Assign, so the style pointer itself stays the same.
  void SetCheckBoxStyle(TZCLStyleCheckBox* Value) { FStyle->Assign(Value); }
  TZCLCheckBoxSubControlOptions* GetSubControl() const { return FSubControl; }
  void SetSubControl(TZCLCheckBoxSubControlOptions* Value) { FSubControl->Assign(Value); }
  // Needs a sub-class to be useful: apart from GetState, the forwarding getters use the result
  // without testing it for null.
  TZCLCheckBoxSubClass* GetCheckBoxSubClass() const { return static_cast<TZCLCheckBoxSubClass*>(FSubClass); }
  bool IsCursorStored() const;
  // Re-applies the glued control's enabled rule.
  void UpdateSubControlEnabled();

 protected:
  virtual TZCLCheckBoxSubControlOptions* CreateSubControlOptions();
  virtual void Toggle();
  TZCLStyleButton* CreateStyle() override;
  TZCLCustomButtonSubClass* CreateSubClass() override;
  void Calculate(const TRect& R) override;
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CMEnabledChanged(TMessage& Message);
  void CMTextChanged(TMessage& Message);
  void CMVisibleChanged(TMessage& Message);
  void WMNCHitTest(TMessage& Message);
  void WMMove(TMessage& Message);
  // Takes client coordinates. Returning false makes WMNCHitTest let the mouse through at run time.
  virtual bool IsHit(const TPoint& P);

  bool FAllowGrayed = false;
  // Null until AfterConstruction; the layout and message code tests for that.
  TZCLCheckBoxSubControlOptions* FSubControl = nullptr;
  Integer FGroupIndex = 0;
};

class TZCLCheckBox : public TZCLCustomCheckBox {
  ZCL_CLASS(TZCLCheckBox, TZCLCustomCheckBox)
 public:
  using TZCLCustomCheckBox::TZCLCustomCheckBox;
  static void DeclareProperties(TClassDeclaration<TZCLCheckBox>& D);
};

class TZCLRadioBox : public TZCLCustomCheckBox {
  ZCL_CLASS(TZCLRadioBox, TZCLCustomCheckBox)
 public:
  using TZCLCustomCheckBox::TZCLCustomCheckBox;
  static void DeclareProperties(TClassDeclaration<TZCLRadioBox>& D);
  // Also clears the other boxes of the group under the same parent.
  void SetState(TCheckBoxState Value) override;

 protected:
  TZCLStyleButton* CreateStyle() override;
  void Toggle() override;
};

// The check box an editor places inside a cell.
class TZCLInplaceCheckBox : public TZCLCustomCheckBox, public IZCLInplaceControl {
  ZCL_CLASS(TZCLInplaceCheckBox, TZCLCustomCheckBox)
  RTL_INTERFACES(TZCLCustomCheckBox, IZCLInplaceControl)
 public:
  // Passes no owner, so no owning component will free the box.
  explicit TZCLInplaceCheckBox(const TZCLInplaceInfo& Info) : TZCLCustomCheckBox(nullptr), FInfo(Info) {}
  void AfterConstruction() override;
  // IZCLInplaceControl
  String InplaceGetValue() override;
  bool InplaceIsFocused() override { return Focused(); }
  void InplaceSetFocus() override { SafeSetFocus(this); }
  void InplaceSetValue(const String& Value) override;

 protected:
  // The whole cell reacts to the mouse, also beside the mark and the caption.
  bool IsHit(const TPoint&) override { return true; }

 private:
  // A copy, because AfterConstruction still reads it once the constructor has returned.
  TZCLInplaceInfo FInfo;
};

// Links Checked both ways with a TCustomAction.
class TZCLCheckBoxActionLink : public TControlActionLink {
  ZCL_CLASS(TZCLCheckBoxActionLink, TControlActionLink)
 public:
  using TControlActionLink::TControlActionLink;
  // Adds to the inherited test that the box and the action hold the same value.
  bool IsCheckedLinked() override;
  void SetChecked(bool Value) override;
  void ActionChange(TBasicAction* Action, bool CheckDefaults) override;
};

void RegisterCheckBoxClasses();
