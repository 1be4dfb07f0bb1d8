#pragma once
// The pixel rulers beside the design desktop: a scale in design pixels of the edited form at the
// desktop's zoom, starting at the form's origin, the selected element's extent as a strip and the
// pointer position as a line with a "<n> px" label. The desktop feeds the values; the ruler only
// draws. UI thread.

#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"

class TZEPHSERulerStyle : public TZCLStyle {
  ZCL_CLASS(TZEPHSERulerStyle, TZCLStyle)
 public:
  using TZCLStyle::TZCLStyle;
  static void DeclareProperties(TClassDeclaration<TZEPHSERulerStyle>& D);
  TZCLBorders GetBorders() const { return FBorders; }
  void SetBorders(TZCLBorders Value);
  TZCLResourceColor* GetColorBackground() { return GetColor(0); }
  TZCLResourceColor* GetColorBackgroundActive() { return GetColor(1); }
  TZCLResourceColor* GetColorBorder() { return GetColor(2); }
  TZCLResourceColor* GetColorCursor() { return GetColor(3); }
  TZCLResourceColor* GetColorCursorLabel() { return GetColor(4); }
  TZCLResourceColor* GetColorSelection() { return GetColor(5); }
  TZCLResourceColor* GetColorSeparator() { return GetColor(6); }
  TZCLResourceColor* GetColorText() { return GetColor(7); }

  TNotifyEvent OnChange;

 protected:
  void InitializeResources() override;
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  TZCLBorders FBorders{mLeft, mTop, mRight, mBottom};
};

class TZEPHSERuler : public TZCLCustomControl, public IZEPHSERuler {
  ZCL_CLASS(TZEPHSERuler, TZCLCustomControl)
  RTL_INTERFACES(TZCLCustomControl, IZEPHSERuler)
 public:
  explicit TZEPHSERuler(TComponent* AOwner);
  ~TZEPHSERuler() override;
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZEPHSERuler>& D);

  TZCLOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TZCLOrientation Value);
  TZEPHSERulerStyle* GetRulerStyle() const { return FStyle; }
  void SetRulerStyle(TZEPHSERulerStyle* Value) { FStyle->Assign(Value); }

  // Design pixels; negative hides the line and its label.
  Integer GetCursorPos() const { return FCursorPos; }
  void SetCursorPos(Integer Value);
  // Percent, kept within 1..1000.
  Integer GetZoom() const { return FZoom; }
  void SetZoom(Integer Percent) override;
  // Where the scale starts (control pixels along the ruler) and how far it reaches.
  Integer GetRangeOrigin() const { return FRangeOrigin; }
  Integer GetRangeLength() const { return FRangeLength; }
  void SetRange(Integer Origin, Integer Length) override;
  // Design pixels from the origin; the hint shows them while the length is above 0.
  Integer GetSelectionStart() const { return FSelStart; }
  Integer GetSelectionLength() const { return FSelLength; }
  void SetSelection(Integer Start, Integer Length);
  void SetHighlight(Integer Start, Integer Length) override { SetSelection(Start, Length); }
  void SetMousePosition(Integer Value) override { SetCursorPos(Value); }

  // "<n> px", empty without a cursor.
  String GetCursorText() const;
  // The scale's position of a value in control pixels along the ruler.
  Integer ScalePos(Integer Value) const;

 protected:
  void Paint() override;

 private:
  void StyleChanged(TObject* Sender);
  void PaintHorizontal(TCanvas* Canvas, TRect R);
  void PaintVertical(TCanvas* Canvas, TRect R);
  Integer FCursorPos = 0;
  Integer FRangeOrigin = 0;
  Integer FRangeLength = 0;
  Integer FSelStart = 0;
  Integer FSelLength = 0;
  Integer FZoom = 100;
  Integer FActiveStart = 0;  // the active rectangle's start while painting
  TZCLOrientation FOrientation = oHorizontal;
  TZEPHSERulerStyle* FStyle = nullptr;  // owned
};

namespace detail {
void RulerInit();
}
