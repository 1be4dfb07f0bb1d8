#pragma once
// Controls that show the value of their pin "DisplayValue" as pictures: digits drawn from a strip
// of digit frames, a time built on them, one frame per state, a blurred glass over what lies
// beneath, and an equalizer curve that can be dragged.

#include <vector>

#include "zse/controls/ZSE.Controls.h"
#include "zeph/ui/ZEPH.UI.EqualizerDisplay.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"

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
  // Without a hint of its own, the hint service behind pin "DisplayValue" gives it.
  using TZSEControl::GetHint;
  void GetHint(const TPoint& P, TZSEHintData& Data) override;

 protected:
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;
  // The hand when the bindings lead to an action, else the control's own cursor.
  TCursor ActionCursorAt(const TPoint& P);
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
  TCursor GetCursorAt(const TPoint& P) override { return ActionCursorAt(P); }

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
  TCursor GetCursorAt(const TPoint& P) override { return ActionCursorAt(P); }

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

// The equalizer painter of skins: its band hint is a skin hint window.
class TZSEEqualizerDisplaySubClass : public TZEPHEqualizerDisplaySubClass {
  ZCL_CLASS(TZSEEqualizerDisplaySubClass, TZEPHEqualizerDisplaySubClass)
 public:
  using TZEPHEqualizerDisplaySubClass::TZEPHEqualizerDisplaySubClass;

 protected:
  TZCLHintWindow* CreateHintWindow() override;
};

// Holds the equalizer service of pin "Action" while the links are in place.
class TZSEEqualizerDisplayBindings : public TZSECustomDisplayBindings {
  ZCL_CLASS(TZSEEqualizerDisplayBindings, TZSECustomDisplayBindings)
 public:
  using TZSECustomDisplayBindings::TZSECustomDisplayBindings;

 protected:
  void BeforeRefresh() override;
  void AfterRefresh() override;
};

// Draws and edits a 20-band equalizer through the equalizer service of its pin "Action".
class TZSEEqualizerDisplay : public TZSECustomDisplay, public IZBLEqualizerDisplayDataProvider {
  ZCL_CLASS(TZSEEqualizerDisplay, TZSECustomDisplay)
  RTL_INTERFACES(TZSECustomDisplay, IZBLEqualizerDisplayDataProvider)
 public:
  explicit TZSEEqualizerDisplay(TComponent* AOwner);
  ~TZSEEqualizerDisplay() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSEEqualizerDisplay>& D);
  TZSEEqualizerDisplaySubClass* GetPainter() const { return FPainter; }
  TAlphaColor GetColorCurve() const;
  void SetColorCurve(TAlphaColor Value);
  TZCLResourceColor* GetColorCurveResource() const;
  void SetColorCurveResource(TZCLResourceColor* Value);
  // Filled above the curve.
  TAlphaColor GetColorCurveArea1() const;
  void SetColorCurveArea1(TAlphaColor Value);
  TZCLResourceColor* GetColorCurveArea1Resource() const;
  void SetColorCurveArea1Resource(TZCLResourceColor* Value);
  // Filled below the curve.
  TAlphaColor GetColorCurveArea2() const;
  void SetColorCurveArea2(TAlphaColor Value);
  TZCLResourceColor* GetColorCurveArea2Resource() const;
  void SetColorCurveArea2Resource(TZCLResourceColor* Value);
  TAlphaColor GetColorPreamp() const;
  void SetColorPreamp(TAlphaColor Value);
  TZCLResourceColor* GetColorPreampResource() const;
  void SetColorPreampResource(TZCLResourceColor* Value);
  // The equalizer service of "Action" while linked.
  IZSEBindingServiceActionEqualizer* GetEqualizerService() const { return FEqualizerService.get(); }
  // IZBLEqualizerDisplayDataProvider: fractions 0..1 of the -15..15 dB range; 0 without a service.
  Single GetBandValue(Integer Band) override;
  void SetBandValue(Integer Band, Single Value) override;
  TPoint DisplayToScreen(const TPoint& P) override { return ClientToScreen(P); }
  Single GetPreampValue() override;
  // The curve area: the local rectangle less the texture's content margins; padding 8 %.
  TRect GetCurveRect() const;
  Integer GetPadding() const;
  // The hint shown while dragging; empty otherwise.
  String GetTrackingHint() const;

  void BoundsChanged() override;
  void TextureChanged() override;
  void DrawContent(TZSERenderBuffer* Target) override;
  Integer GetDragMode(const TPoint&) override { return 1; }
  // Without a service the drags are ignored.
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;

 protected:
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;

 private:
  friend class TZSEEqualizerDisplayBindings;
  void UpdateCurveRect();
  TZSEEqualizerDisplaySubClass* FPainter;  // owned
  IPtr<IZSEBindingServiceActionEqualizer> FEqualizerService;
};

void ControlsDisplaysInitialization();
void ControlsDisplaysFinalization();
