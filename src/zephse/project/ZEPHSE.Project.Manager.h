#pragma once
// The project manager: the skin loaded in the engine for editing, the name of its project file,
// its saved state, the recent projects and the manager's settings. It makes new projects from
// the built-in templates, opens, saves (with a backup), closes, exports, imports and builds, each
// long operation inside the one progress operation.

#include <functional>
#include <vector>

#include "os/OS.Types.h"
#include "rtl/RTL.Interfaces.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/media/ZEPH.Media.Forward.h"
#include "zse/engine/ZSE.Skins.h"

class TZEPHSEProjectCheckSum;

// The main window, as the manager sees it.
struct IZEPHSEProjectOwner : virtual IInterface {
  RTL_INTERFACE(IZEPHSEProjectOwner, IInterface, "{4B1E9A53-7C2D-4E8F-9A61-3D5B7C9E1F20}")
  // A skin object is being filled for writing; the editor data goes in unless ForBuild.
  virtual void ProjectSaving(TZSESkinResources* Resources, bool ForBuild) = 0;
  virtual void ProjectLoading() = 0;
  // Also after a failed load.
  virtual void ProjectLoaded(TZSESkinResources* Resources) = 0;
  virtual void ProjectFileNameChanged() = 0;
};

// The one progress operation: the other windows disabled, a progress dialog, the engine's
// progress routed into the calculator's current stage.
class TZEPHSEProjectManagerProgressHelper : public TObject {
  ZCL_CLASS(TZEPHSEProjectManagerProgressHelper, TObject)
 public:
  ~TZEPHSEProjectManagerProgressHelper() override;
  // EInvalidOperation "Cannot start new operation because previous is not yet finished".
  void BeginOperation(const String& Text, Integer StageCount);
  void NextStage();
  void EndOperation();
  bool GetActive() const { return FCalculator != nullptr; }
  TZCLProgressDialog* GetDialog() const { return FDialog; }
  // Shaped as a progress event: the current stage's percentage.
  void StageProgress(TObject* Sender, Single Percent);

 private:
  void CalculatorProgress(TObject* Sender, Single Percent);
  TZCLProgressCalculator* FCalculator = nullptr;
  TZCLProgressDialog* FDialog = nullptr;
  std::vector<HWND> FDisabledWindows;
};

class TZEPHSEProjectManager : public TObject {
  ZCL_CLASS(TZEPHSEProjectManager, TObject)
 public:
  explicit TZEPHSEProjectManager(const IPtr<IZEPHSEProjectOwner>& AOwner);
  // Deletes the temporary build package.
  ~TZEPHSEProjectManager() override;

  // ---- settings ("SkinEditor" and "SkinEditor.Recents") ----
  // Whether the settings ask for the last project at a start, as LoadSettings reads them.
  static bool ReadAutoLoadLastProject(TZCLIniFile* Ini);
  void LoadSettings(TZCLIniFile* Ini);
  void SaveSettings(TZCLIniFile* Ini);

  // ---- projects ----
  // DeferCheckSum as in OpenFile.
  void New(bool DeferCheckSum = false);
  // The index is clamped to the templates.
  void NewFromTemplate(Integer Index, bool DeferCheckSum = false);
  // The file asked for in the open dialog, opened as OpenFile does.
  void Open(bool DeferCheckSum = false);
  // Never raises: a failure is shown over the project before, as it was (unsaved changes and all),
  // or over a new project when there was none. With DeferCheckSum the baseline for IsModified
  // stays pending until TakePendingCheckSum (the editor draws the opened project's first frame
  // without it). A baseline still pending from the skin loaded before is taken first: a failed
  // load leaves that skin.
  void OpenFile(const String& FileName, bool DeferCheckSum = false);
  // Starts reading and decoding FileName's skin, its documents parsed, on a thread of its own, for
  // the next OpenFile of it while the file stays as it was: the UI thread builds its windows
  // meanwhile. Only the UI thread calls it.
  static void Prefetch(const String& FileName);
  // Takes a pending baseline now; a failure is shown and handled as the open's own would have been,
  // a new project's (no file opened) shown by its error alone.
  void TakePendingCheckSum();
  bool IsCheckSumPending() const { return FCheckSumPending; }
  // True while the owner hears (ProjectLoaded) that a load failed and the project before it is
  // back in the engine, as it was.
  bool IsRestoring() const { return FRestoring; }
  bool Save();
  bool SaveAs();
  // Written under a temporary name and renamed over FileName once complete.
  bool SaveToFile(const String& FileName);
  bool CloseQuery();
  void Close();
  bool IsModified();
  bool IsSkinLoaded() const;
  String ProjectName() const;
  // A new skin over a new resource set of that class, filled by the owner and the engine's
  // builder; the caller frees it.
  TZSESkin* CreateSkin(TClass ResourcesClass);
  void ExportToFolder();
  void ImportFromFolder();
  static void GetTemplateNames(TZCLStringList* List);

  // ---- builds ----
  void Build();
  void BuildAs();
  void BuildToFile(const String& FileName);
  void BuildAndRun();
  void RunResourceCompiler(const String& PackageFileName);
  String BuildFileName() const;
  static String TempBuildFileName();
  static String FindPlayerExecutable();

  // ---- state ----
  const String& GetFileName() const { return FFileName; }
  // The project is the new one made when an open failed with nothing loaded: the next start
  // keeps to the last project that opened, not to this one.
  bool GetStandsInForFailedOpen() const { return FStandsInForFailedOpen; }
  bool GetAutoLoadLastProject() const { return FAutoLoadLastProject; }
  void SetAutoLoadLastProject(bool Value) { FAutoLoadLastProject = Value; }
  bool GetBackupBeforeSave() const { return FBackupBeforeSave; }
  void SetBackupBeforeSave(bool Value) { FBackupBeforeSave = Value; }
  const String& GetBuildOutputPath() const { return FBuildOutputPath; }
  void SetBuildOutputPath(const String& Value) { FBuildOutputPath = Value; }
  const String& GetPlayerFileName() const { return FPlayerFileName; }
  void SetPlayerFileName(const String& Value) { FPlayerFileName = Value; }
  Integer GetDefaultProjectIndex() const { return FDefaultProjectIndex; }
  void SetDefaultProjectIndex(Integer Value) { FDefaultProjectIndex = Value; }
  TZBLRecentFileList* GetRecents() const { return FRecents; }
  TZEPHSEProjectCheckSum* GetCheckSum() {
    TakePendingCheckSum();
    return FCheckSum;
  }
  TZEPHSEProjectManagerProgressHelper* GetProgress() const { return FProgress; }

 private:
  // Brings Skin into the engine under FileName. When the engine fails on it, the project held
  // before comes back as it was (its unsaved changes, its file name and its baseline with it) and
  // the error goes on; with none before, or one that cannot come back, no skin is left loaded.
  void ApplySkin(TZSESkin* Skin, const String& FileName, bool TakeCheckSum = true);
  // The loaded project as a save would write it (editor data included), or null when none is
  // loaded or it cannot be written now.
  TZSESkin* TakeSnapshot();
  // Snapshot into the engine again; false when it fails there too.
  bool Reload(TZSESkin* Snapshot);
  // The engine left without a skin.
  void Unload();
  // Body runs inside one progress operation; the skin it leaves in Skin is freed afterwards.
  void InOperation(const String& Text, Integer StageCount, const std::function<void(TZSESkin*& Skin)>& Body);
  void LoadStream(TStream* Stream, TZSESkin* Skin);
  void SetFileName(const String& Value);
  void AddRecent(const String& FileName);
  void UpdateCheckSum();
  // The skin's details as a save writes them: they go beside the files, so the checksum misses them.
  static std::vector<Byte> DetailsImage();
  IPtr<IZEPHSEProjectOwner> FOwner;
  bool FAutoLoadLastProject = true;
  bool FBackupBeforeSave = true;
  String FBuildOutputPath;
  String FPlayerFileName;
  Integer FDefaultProjectIndex = 0;
  String FFileName;
  bool FModified = false;
  bool FCheckSumPending = false;
  bool FRestoring = false;
  bool FStandsInForFailedOpen = false;
  TZEPHSEProjectCheckSum* FCheckSum;
  std::vector<Byte> FDetails;  // DetailsImage at the baseline
  TZEPHSEProjectManagerProgressHelper* FProgress;
  TZBLRecentFileList* FRecents;
};

// The resource compiler started beside a build: a program of ours found on the search path.
extern const Char* const ZEPHSEResourceCompiler;
