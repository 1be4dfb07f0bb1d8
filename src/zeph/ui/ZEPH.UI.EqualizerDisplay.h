#pragma once
// The equalizer painter: draws the curve of a 20-band graphic equalizer (with the areas above and
// below it and the preamp line) into a rectangle, and lets the left button drag the bands, with a
// hint that tells the band and its gain. The values come from, and go to, a data provider. Also the
// band routines that every equalizer view shares.

#include <vector>

#include "os/OS.Types.h"
#include "vcl/VCL.Controls.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/ui/ZCL.UI.Forward.h"

constexpr Integer EqualizerBandCount = 20;

Single EqualizerDecibelToPercent(Single Decibel);
Single EqualizerPercentToDecibel(Single Percent);
// "+3.50 dB" ("+" from 0 up); with a band index "31Hz [+3.00 dB]", "1.0 kHz [+3.00 dB]".
String EqualizerBandValueText(Single Decibel, Integer Band = -1);

// What an equalizer painter shows and edits. Values are fractions 0..1 of the -15..+15 dB range.
struct IZBLEqualizerDisplayDataProvider : virtual IInterface {
  RTL_INTERFACE(IZBLEqualizerDisplayDataProvider, IInterface, "{5B0E7C2D-93A4-4F61-B8D2-6E1F0A3C9B47}")
  virtual Single GetBandValue(Integer Band) = 0;
  virtual void SetBandValue(Integer Band, Single Value) = 0;
  // A point of the display in screen coordinates.
  virtual TPoint DisplayToScreen(const TPoint& P) = 0;
  virtual Single GetPreampValue() = 0;
};

class TZEPHEqualizerDisplaySubClass : public TZCLUnknownPersistent {
  ZCL_CLASS(TZEPHEqualizerDisplaySubClass, TZCLUnknownPersistent)
 public:
  // Owner resolves the colour resources; Provider is not owned and outlives the painter.
  TZEPHEqualizerDisplaySubClass(TComponent* AOwner, IZBLEqualizerDisplayDataProvider* AProvider);
  ~TZEPHEqualizerDisplaySubClass() override;

  // The band under Pt of a curve area R (padding above and below) and its value 0..1 (top 1).
  // False when R has no height or width to edit in.
  static bool BandAt(const TRect& R, Integer Padding, const TPoint& Pt, Integer& Band, Single& Value);
  // The band points of R: x steps evenly over the width, y from the top of the padded range
  // (value 1) to its bottom (value 0).
  static std::vector<TPoint> CurvePoints(const TRect& R, Integer Padding, const Single* Values, Integer Count);
  // A colour to draw with: neither zero nor the "none" sentinel.
  static bool IsColorSet(TAlphaColor Color);
  // "31Hz [3.00 dB]", "1.4 kHz [-1.50 dB]"; without a band just the gain.
  static String BandHintText(Single Decibel, Integer Band);

  // The curve area in the canvas's coordinates; the padding becomes 8 % of its height.
  TRect GetRect() const { return FRect; }
  void SetRect(const TRect& Value);
  Integer GetPadding() const { return FPadding; }
  TZCLResourceColor* GetColorCurve() const { return FColorCurve; }
  TZCLResourceColor* GetColorCurveArea1() const { return FColorCurveArea1; }  // above the curve
  TZCLResourceColor* GetColorCurveArea2() const { return FColorCurveArea2; }  // below the curve
  TZCLResourceColor* GetColorPreamp() const { return FColorPreamp; }

  // Draws on DC, clipped to the curve area.
  void Paint(HDC DC);
  // Coordinates of the curve area's canvas. Answer whether the bands changed.
  bool MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P);
  bool MouseMove(TShiftState Shift, const TPoint& P);
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P);
  bool IsTracking() const { return FTracking; }
  TZCLHintWindow* GetHintWindow() const { return FHintWindow; }
  // The text of the hint while dragging; empty otherwise.
  String GetTrackingHint() const { return FTrackingHint; }

 protected:
  // The window of the band hint, made when a drag starts.
  virtual TZCLHintWindow* CreateHintWindow();

 private:
  bool Track(const TPoint& P);
  TRect FRect;
  TZCLResourceColor* FColorCurve;       // owned
  TZCLResourceColor* FColorCurveArea1;  // owned
  TZCLResourceColor* FColorCurveArea2;  // owned
  TZCLResourceColor* FColorPreamp;      // owned
  bool FTracking = false;
  TZCLHintWindow* FHintWindow = nullptr;  // owned while tracking
  IZBLEqualizerDisplayDataProvider* FProvider;
  Integer FPadding = 0;
  String FTrackingHint;
};
