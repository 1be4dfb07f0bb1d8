#pragma once
// One line of text that slides into view and then runs left or right, back and forth or round
// and round, and can be dragged along; every line shows the text of the shared controller, or its
// alert while one lasts.

#include "zse/controls/ZSE.Controls.h"
#include "zse/providers/ZSE.Providers.RunningLine.h"

enum TZSERunningLineSource : Byte { rlsText, rlsAlert };
ZCL_ENUM(TZSERunningLineSource, rlsText, rlsAlert);

class TZSERunningLine : public TZSEControl, public IZSEHandlerSpecialActionOnRMC, public IZSERunningLineClient {
  ZCL_CLASS(TZSERunningLine, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEHandlerSpecialActionOnRMC)
 public:
  // Ticks of the pause at each end: one second.
  static constexpr Integer PauseTicks = 1000 / TZSERunningLineController::Interval;
  explicit TZSERunningLine(TComponent* AOwner);
  ~TZSERunningLine() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSERunningLine>& D);

  const String& GetAlertText() const { return FAlertText; }
  void SetAlertText(const String& Value);
  TZSERunningLineSource GetSource() const { return FSource; }
  void SetSource(TZSERunningLineSource Value);
  const String& GetText() const { return FText; }
  TPoint GetTextPosition() const { return FPosition; }
  TPoint GetTargetPosition() const { return FTarget; }
  Integer GetTextWidth() const { return FTextWidth; }
  Integer GetGap() const { return FGap; }
  TZSERunningLineRunningAnimation GetDirection() const { return FDirection; }
  bool IsShowing() const { return FShowing; }
  bool IsDragging() const { return FDragging; }
  Integer GetPause() const { return FPause; }
  // Where the text starts for a direction.
  Integer StartX(TZSERunningLineRunningAnimation Direction) const;
  // Measures the text and slides it in again.
  void Restart();
  TCursor GetCursorAt(const TPoint&) override { return -21; }

  // IZSERunningLineClient
  void RunningLineSetText(const String& Text) override;
  void RunningLineAlert(const String& Text) override;
  void RunningLineStep() override;
  void RunningLineSettingsChanged() override;
  void RunningLineRestart() override { Restart(); }

  void BoundsChanged() override;
  void TextureChanged() override;
  void DrawContent(TZSERenderBuffer* Target) override;
  Integer GetDragMode(const TPoint&) override { return 1; }
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;

 protected:
  void FontChanged() override;

 private:
  void UpdateLayout();
  void PhaseEnd();
  String FAlertText;
  Integer FLastMouseX = 0;
  TPoint FPosition;
  TPoint FTarget;
  TZSERunningLineSource FSource = rlsText;
  String FText;
  Integer FGap = 0;
  Integer FTextWidth = 0;
  TZSERunningLineRunningAnimation FDirection = rraNone;
  bool FDragging = false;
  bool FShowing = false;
  Integer FPause = 0;
};

void ControlsRunningLineInitialization();
void ControlsRunningLineFinalization();
