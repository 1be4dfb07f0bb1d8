#pragma once
// What every running line of the skins shares: the text they show, the settings of their
// animation, one 20 ms timer that steps them, and the alerts of the notification service, which
// replace the text in every line while they last.

#include <vector>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Objects.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Base.Forward.h"

enum TZSERunningLineRunningAnimation : Byte { rraNone, rraLeft, rraRight };
ZCL_ENUM(TZSERunningLineRunningAnimation, rraNone, rraLeft, rraRight);
enum TZSERunningLineShowingAnimation : Byte { rsaNone, rsaLeft, rsaRight, rsaTop, rsaBottom };
ZCL_ENUM(TZSERunningLineShowingAnimation, rsaNone, rsaLeft, rsaRight, rsaTop, rsaBottom);

class TZSERunningLineAnimation : public TPersistent {
  ZCL_CLASS(TZSERunningLineAnimation, TPersistent)
 public:
  TZSERunningLineAnimation() = default;
  static void DeclareProperties(TClassDeclaration<TZSERunningLineAnimation>& D);
  void Assign(TPersistent* Source) override;
  void BeginUpdate() { ++FUpdateLock; }
  void EndUpdate();

  bool GetRunningCyclic() const { return FRunningCyclic; }
  void SetRunningCyclic(bool Value);
  TZSERunningLineRunningAnimation GetRunningAnimation() const { return FRunningAnimation; }
  void SetRunningAnimation(TZSERunningLineRunningAnimation Value);
  TZSERunningLineShowingAnimation GetShowingAnimation() const { return FShowingAnimation; }
  void SetShowingAnimation(TZSERunningLineShowingAnimation Value);

  // Called once per change, or once when the outermost update lock ends.
  TNotifyEvent OnChange;

 private:
  void Changed();
  bool FRunningCyclic = false;
  TZSERunningLineRunningAnimation FRunningAnimation = rraLeft;
  TZSERunningLineShowingAnimation FShowingAnimation = rsaNone;
  Integer FUpdateLock = 0;
  bool FChanged = false;
};

// What the controller asks of a running line.
class IZSERunningLineClient {
 public:
  virtual ~IZSERunningLineClient() = default;
  virtual void RunningLineSetText(const String& Text) = 0;
  // Empty Text: the alert is over.
  virtual void RunningLineAlert(const String& Text) = 0;
  virtual void RunningLineStep() = 0;
  virtual void RunningLineSettingsChanged() = 0;
  // Slide the text in again from the start.
  virtual void RunningLineRestart() = 0;
};

class TZSERunningLineController : public TObject {
  ZCL_CLASS(TZSERunningLineController, TObject)
 public:
  static constexpr Cardinal Interval = 20;
  TZSERunningLineController();
  ~TZSERunningLineController() override;
  // Created on first use.
  static TZSERunningLineController* Instance();
  static TZSERunningLineController* Existing();
  static void FinalizeInstance();

  const String& GetText() const { return FText; }
  // Stores the text and gives it to every line, the last added first.
  void SetText(const String& Value);
  // The line gets the current text at once.
  void AddLine(IZSERunningLineClient* Line);
  void RemoveLine(IZSERunningLineClient* Line);
  Integer LineCount() const { return Integer(FLines.size()); }
  // Every line shows Text instead of its text; empty ends the alert.
  void ShowAlert(const String& Text);
  // Every line slides its text in again, as after the player's state changed.
  void Restart();
  TZSERunningLineAnimation* GetSettings() const { return FSettings; }
  TZCLTimer* GetTimer() const { return FTimer; }

 private:
  void SettingsChanged(TObject*);
  void TimerTick(TObject*);
  std::vector<IZSERunningLineClient*> Snapshot() const { return FLines; }
  bool Contains(IZSERunningLineClient* Line) const;

  String FText;
  std::vector<IZSERunningLineClient*> FLines;  // not owned
  TZSERunningLineAnimation* FSettings;         // owned
  TZCLTimer* FTimer;                           // owned
  class TZSERunningLineAlertListener* FListener;  // counted
};
