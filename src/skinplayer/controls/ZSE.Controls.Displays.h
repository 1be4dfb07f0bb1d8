#pragma once
// Controls that show the value of their pin "DisplayValue" as pictures: digits drawn from a strip
// of digit frames, a time built on them, one frame per state, a blurred glass over what lies
// beneath, and an equalizer curve that can be dragged.

#include <vector>

#include "skinplayer/controls/ZSE.Controls.h"

class TZCLBlurFilter;

// Text fitted to Digits cells: padded left with spaces; one sign too many is dropped; longer text
// keeps its first Digits - 1 characters and ends in "-".
String ZSEFitDigitsText(const String& Text, Integer Digits);
// A character's frame in a strip laid out as "0123456789:- "; other characters show "0".
Integer ZSEDigitFrameIndex(Char C);
// Seconds as "m:ss", or "h:mm:ss" when Digits has room for hours (more than 7 cells, 8 with a
// sign); every part at least two digits; HideDots separates with spaces. Fitted to Digits.
String ZSEFormatTimeText(Int64 Seconds, Integer Digits, bool HideDots);
// The blur radius of a level 0..100: a tenth, rounded half to even.
Integer ZSEBlurRadius(Integer Level);

// The bindings of a display: a "DisplayValue" that leads to an action makes the display
// clickable, and stands in for a missing "Action".
class TZSECustomDisplayBindings : public TZSEBindings {
  ZCL_CLASS(TZSECustomDisplayBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  bool GetActionService(const String& PinName, TZSEBindingLink*& Link, IPtr<IInterface>& Service) override;
  bool HasAction() override;
};

class TZSECustomDisplay : public TZSEControl {
  ZCL_CLASS(TZSECustomDisplay, TZSEControl)
 public:
  using TZSEControl::TZSEControl;
  virtual void DisplayValueChanged();

 protected:
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;
};

class TZSEDigitsDisplay : public TZSECustomDisplay {
  ZCL_CLASS(TZSEDigitsDisplay, TZSECustomDisplay)
 public:
  explicit TZSEDigitsDisplay(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSEDigitsDisplay>& D);

  Integer GetDigits() const { return FDigits; }
  // Below 1 reads 1.
  void SetDigits(Integer Value);
  String GetDisplayText() const { return FDisplayText; }
  void SetDisplayText(const String& Value);
  Integer GetIndentBetweenDigits() const { return FIndentBetweenDigits; }
  // At least 1 minus the cell width.
  void SetIndentBetweenDigits(Integer Value);

  // The value as text, empty without data.
  virtual String GetValueText();
  void DisplayValueChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  TZSESizeLimits GetSizeLimits() override;

 protected:
  void Refit();
  Integer FDigits = 3;
  String FDisplayText;

 private:
  Integer FIndentBetweenDigits = 0;
};

class TZSETimeDisplay : public TZSEDigitsDisplay {
  ZCL_CLASS(TZSETimeDisplay, TZSEDigitsDisplay)
 public:
  explicit TZSETimeDisplay(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSETimeDisplay>& D);
  bool GetHideDots() const { return FHideDots; }
  void SetHideDots(bool Value);
  String GetValueText() override;

 protected:
  void RegisterPins() override;

 private:
  bool FHideDots = false;
};

class TZSEStateDisplay : public TZSECustomDisplay {
  ZCL_CLASS(TZSEStateDisplay, TZSECustomDisplay)
 public:
  using TZSECustomDisplay::TZSECustomDisplay;
  static void DeclareProperties(TClassDeclaration<TZSEStateDisplay>& D);
  Integer GetState() const { return FState; }
  // Kept within 0 and States - 1.
  void SetState(Integer Value);
  // The texture's frame count.
  Integer GetStates() const;
  void DisplayValueChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;

 private:
  Integer FState = 0;
};

class TZSEBlurredGlass : public TZSEControl {
  ZCL_CLASS(TZSEBlurredGlass, TZSEControl)
 public:
  explicit TZSEBlurredGlass(TComponent* AOwner);
  ~TZSEBlurredGlass() override;
  static void DeclareProperties(TClassDeclaration<TZSEBlurredGlass>& D);
  Integer GetBlurLevel() const { return FBlurLevel; }
  // Clamped to 0..100; sets the radius.
  void SetBlurLevel(Integer Value);
  Integer GetBlurRadius() const;
  Integer GetBackdropMargin() override { return GetBlurRadius(); }
  void BoundsChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;

 private:
  Integer FBlurLevel = 0;
  TZCLBlurFilter* FFilter;               // owned
  TZSERenderBuffer* FBackdrop = nullptr;  // owned; the control's size
  TZSERenderBuffer* FWork = nullptr;      // owned
};

// The band under a point of an equalizer curve area R (padding P above and below) and its value
// 0..1 (top 1). False when R has no height or width to edit in.
bool ZSEEqualizerBandAt(const TRect& R, Integer Padding, const TPoint& Pt, Integer& Band, Single& Value);
// The band points of a curve area R with padding P: x steps evenly over the width, y from the
// top of the padded range (value 1) to its bottom (value 0).
std::vector<TPoint> ZSEEqualizerCurvePoints(const TRect& R, Integer Padding, const Single* Values, Integer Count);
// A colour for the curve's areas: neither zero nor the "none" sentinel.
bool ZSEEqualizerColorIsSet(TAlphaColor Color);
// "31Hz [3.00 dB]", "1.4 kHz [-1.50 dB]"; without a band just the gain.
String ZSEEqualizerHintText(Single Decibel, Integer Band);

// Draws and edits a 20-band equalizer through the equalizer service of its pin "Action".
class TZSEEqualizerDisplay : public TZSECustomDisplay {
  ZCL_CLASS(TZSEEqualizerDisplay, TZSECustomDisplay)
 public:
  explicit TZSEEqualizerDisplay(TComponent* AOwner);
  ~TZSEEqualizerDisplay() override;
  static void DeclareProperties(TClassDeclaration<TZSEEqualizerDisplay>& D);
  TAlphaColor GetColorCurve() const { return FColorCurve->GetValue(); }
  void SetColorCurve(TAlphaColor Value);
  TZCLResourceColor* GetColorCurveResource() const { return FColorCurve; }
  void SetColorCurveResource(TZCLResourceColor* Value);
  // Filled above the curve.
  TAlphaColor GetColorCurveArea1() const { return FColorCurveArea1->GetValue(); }
  void SetColorCurveArea1(TAlphaColor Value);
  TZCLResourceColor* GetColorCurveArea1Resource() const { return FColorCurveArea1; }
  void SetColorCurveArea1Resource(TZCLResourceColor* Value);
  // Filled below the curve.
  TAlphaColor GetColorCurveArea2() const { return FColorCurveArea2->GetValue(); }
  void SetColorCurveArea2(TAlphaColor Value);
  TZCLResourceColor* GetColorCurveArea2Resource() const { return FColorCurveArea2; }
  void SetColorCurveArea2Resource(TZCLResourceColor* Value);
  TAlphaColor GetColorPreamp() const { return FColorPreamp->GetValue(); }
  void SetColorPreamp(TAlphaColor Value);
  TZCLResourceColor* GetColorPreampResource() const { return FColorPreamp; }
  void SetColorPreampResource(TZCLResourceColor* Value);
  // Fractions 0..1 of the -15..15 dB range; 0 without a service.
  Single GetBandValue(Integer Band);
  void SetBandValue(Integer Band, Single Value);
  Single GetPreampValue();
  // The curve area: the local rectangle less the texture's content margins; padding 8 %.
  TRect GetCurveRect() const { return FCurveRect; }
  Integer GetPadding() const { return FPadding; }
  // The hint shown while dragging; empty otherwise.
  String GetTrackingHint() const { return FTrackingHint; }

  void BoundsChanged() override;
  void TextureChanged() override;
  void DrawContent(TZSERenderBuffer* Target) override;
  Integer GetDragMode(const TPoint&) override { return 1; }
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;

 protected:
  void RegisterPins() override;

 private:
  void UpdateCurveRect();
  void Track(const TPoint& P);
  TRect FCurveRect;
  Integer FPadding = 0;
  TZCLResourceColor* FColorCurve;       // owned
  TZCLResourceColor* FColorCurveArea1;  // owned
  TZCLResourceColor* FColorCurveArea2;  // owned
  TZCLResourceColor* FColorPreamp;      // owned
  bool FTracking = false;
  String FTrackingHint;
};

void ControlsDisplaysInitialization();
void ControlsDisplaysFinalization();
