#pragma once
// Actions with a particular duty: the about action (the player's about command and the version
// number), the playback-mode action (a second, global state), the radio-capture action (the
// statistics of a running recording) and the actions that show or hide a skin form.

#include "zse/providers/ZSE.Providers.Actions.h"
#include "zcl/base/ZCL.MUI.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZSEAboutAction : public TZSEAction {
  ZCL_CLASS(TZSEAboutAction, TZSEAction)
 public:
  static constexpr Integer CoreVersion = 5400;
  static constexpr Integer AboutCommand = 6;

  explicit TZSEAboutAction(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSEAboutAction>& D);
  Integer GetVersion() const { return CoreVersion; }
};

class TZSEPlaybackModeAction : public TZSEFlashingAction {
  ZCL_CLASS(TZSEPlaybackModeAction, TZSEFlashingAction)
 public:
  explicit TZSEPlaybackModeAction(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSEPlaybackModeAction>& D);
  // Set by the host; announces "GlobalState".
  Integer GetGlobalStateIndex() const { return FGlobalStateIndex; }
  void SetGlobalStateIndex(Integer Value);

 private:
  Integer FGlobalStateIndex = 0;
};

// (Sender, file name, duration in seconds, size in bytes): the host's recording statistics.
using TZSERadioCapGetStatsEvent = TDelegate<void(TObject* Sender, String& FileName, Single& Duration, Int64& Size)>;

class TZSERadioCapAction : public TZSEFlashingAction {
  ZCL_CLASS(TZSERadioCapAction, TZSEFlashingAction)
 public:
  explicit TZSERadioCapAction(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSERadioCapAction>& D);

  Single GetRecordingDuration() const { return FRecordingDuration; }
  const String& GetRecordingFileName() const { return FRecordingFileName; }
  Int64 GetRecordingSize() const { return FRecordingSize; }
  // Asks OnGetStats, when assigned.
  void RefreshStats();
  // Reads the statistics again at every blink.
  void Flash() override;

  TZSERadioCapGetStatsEvent OnGetStats;

 protected:
  void Change() override;

 private:
  Single FRecordingDuration = 0;
  String FRecordingFileName;
  Int64 FRecordingSize = 0;
};

// Shows and hides a linked skin form; its caption is the form's display name.
class TZSEToggleFormVisibilityAction : public TZSEAction, public IZCLLocalizationListener {
  ZCL_CLASS(TZSEToggleFormVisibilityAction, TZSEAction)
  RTL_INTERFACES(TZSEAction, IZCLLocalizationListener)
 public:
  explicit TZSEToggleFormVisibilityAction(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEToggleFormVisibilityAction>& D);

  TZSEScene* GetForm() const { return FForm; }
  void SetForm(TZSEScene* Value);
  bool Execute() override;
  bool Update() override;
  void LanguageChanged() override { UpdateCaption(); }

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void UpdateCaption();
  void DisplayNameChanged(TZSEScene*) { UpdateCaption(); }
  TZSEScene* FForm = nullptr;
  bool FHasCaption = false;
  bool FLoaded = false;
};

// The form is the one that holds Item (none for an item of the main form).
class TZSEToggleContainerVisibilityAction : public TZSEToggleFormVisibilityAction {
  ZCL_CLASS(TZSEToggleContainerVisibilityAction, TZSEToggleFormVisibilityAction)
 public:
  using TZSEToggleFormVisibilityAction::TZSEToggleFormVisibilityAction;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSEToggleContainerVisibilityAction>& D);

  TZSECustomVisualItem* GetItem() const { return FItem; }
  void SetItem(TZSECustomVisualItem* Value);
  bool Update() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TZSECustomVisualItem* FItem = nullptr;
};

void ProvidersSpecialActionsInitialization();
void ProvidersSpecialActionsFinalization();
