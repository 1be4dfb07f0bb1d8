#pragma once
// The options dialog: a non-modal window with a tree of pages at the left and the current page at
// the right. Pages are frames kept in a process-wide registry: program pages (forms derived from
// TZEPHOptionsDialogCustomFrameWindow) and frames supplied by extensions. The dialog speaks to its
// pages through numbered notifications; pages report changes through core message 8201.

#include <functional>
#include <memory>
#include <vector>

#include "zcl/ui/ZCL.UI.Forms.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"

class TZCLButton;
class TZCLIniFile;
class TZCLLabel;
class TZCLPanel;
class TZCLTreeList;
class TZCLTreeListNode;
class TZEPHBackground;

// Notifications of the dialog to its pages.
constexpr Integer ZEPH_OPTIONS_NOTIFY_LOAD = 1;
constexpr Integer ZEPH_OPTIONS_NOTIFY_LOCALIZE = 2;
constexpr Integer ZEPH_OPTIONS_NOTIFY_SAVE = 3;
constexpr Integer ZEPH_OPTIONS_NOTIFY_BEFORE_SAVE = 4;
constexpr Integer ZEPH_OPTIONS_NOTIFY_RESET = 5;

// Core messages of the dialog.
constexpr Cardinal ZEPH_MSG_OPTIONS_FRAMES_CHANGED = 8200;
constexpr Cardinal ZEPH_MSG_OPTIONS_FRAME_MODIFIED = 8201;
constexpr Cardinal ZEPH_MSG_OPTIONS_APPLIED = 8194;

// What an open dialog offers its pages.
struct IZEPHOptionsDialog : virtual IInterface {
  RTL_INTERFACE(IZEPHOptionsDialog, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149580}")
  // Appended to the commands run with raised rights on Apply, one blank apart.
  virtual void AddElevatedCommand(const String& Text) = 0;
  // While locked, the dialog does not close.
  virtual void LockClosing(bool Lock) = 0;
  // While locked, modification reports are ignored.
  virtual void LockModified(bool Lock) = 0;
};

// A page as the registry sees it.
struct IZEPHOptionsDialogFrame : virtual IInterface {
  RTL_INTERFACE(IZEPHOptionsDialogFrame, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149581}")
  // E_FAIL while the page has no window.
  virtual HRESULT GetName(String& Name) = 0;
  // Creates the page's window inside Parent (freeing an earlier one); 0 when none could be made.
  virtual HWND CreateFrame(HWND Parent) = 0;
  virtual void DestroyFrame() = 0;
  virtual void Notification(Integer Code) = 0;
};

// The options service of the core: what plugins may ask of the dialog.
struct IZEPHServiceOptionsDialog : virtual IInterface {
  RTL_INTERFACE(IZEPHServiceOptionsDialog, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149582}")
  virtual HRESULT FrameModified() = 0;
  // Frame: a registered frame, or none for the last page shown.
  virtual HRESULT FrameShow(IInterface* Frame, bool ForceShow) = 0;
};

// The base of every program page.
class TZEPHOptionsDialogCustomFrameWindow : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHOptionsDialogCustomFrameWindow, TZCLLocalizableForm)
 public:
  explicit TZEPHOptionsDialogCustomFrameWindow(TComponent* AOwner);
  void BeforeDestruction() override;

  virtual void DoModified(bool ElevationRequired);
  virtual void EnsureConfigLoaded();
  virtual void ConfigLoad(TZCLIniFile* Ini, const String& Section);
  virtual void ConfigSave(TZCLIniFile* Ini, const String& Section);
  virtual void LoadSettings() {}
  virtual void ResetSettings() {}
  virtual void SaveSettings() {}
  // True: a hidden page postpones a reload until it is shown.
  virtual bool LoadOnDemand() const { return false; }
  virtual Integer GetFrameID() const = 0;

  void LockModified(bool Lock) { FModifiedLockCount += Lock ? 1 : -1; }
  // Notification 1.
  void Reload();
  void EnsureLoaded();
  void Reset();
  void Save();

  bool GetLoaded() const { return FLoaded; }
  bool GetConfigLoaded() const { return FConfigLoaded; }
  // The dialog that holds the page; null outside one.
  IZEPHOptionsDialog* GetOptionsDialog() const;

 protected:
  void DoShow() override;

 private:
  void Load();

  bool FLoaded = false;
  bool FConfigLoaded = false;
  Integer FModifiedLockCount = 0;
};

using TZEPHOptionsFrameClass = std::function<TZEPHOptionsDialogCustomFrameWindow*(TComponent* Owner)>;

// One registered page.
struct TZEPHOptionsDialogFrameInfo {
  IPtr<IZEPHOptionsDialogFrame> Frame;
  HWND Window = 0;
  Integer ID = 0;
  Byte ChildFlag = 0;
  bool IsExtension = false;
  // The window of a program page, else null.
  TZEPHOptionsDialogCustomFrameWindow* ProgramWindow() const;
};

// The registry of pages; the options service of the core.
class TZEPHOptionsDialogFrames : public TZCLUnknownObject, public IZEPHServiceOptionsDialog {
  ZCL_CLASS(TZEPHOptionsDialogFrames, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHServiceOptionsDialog)
 public:
  using TShowCallback = std::function<bool(Integer PageID, Integer TabIndex, bool Create)>;
  explicit TZEPHOptionsDialogFrames(TShowCallback AShow);
  ~TZEPHOptionsDialogFrames() override;

  // A program page: Make creates its window; ID is the page's fixed ID.
  template <class T>
  void RegisterFrameClass(Byte ChildFlag) {
    RegisterFrame([](TComponent* Owner) -> TZEPHOptionsDialogCustomFrameWindow* { return Create<T>(Owner); },
                  T::StaticFrameID(), ChildFlag);
  }
  void RegisterFrame(TZEPHOptionsFrameClass Make, Integer ID, Byte ChildFlag);
  // An extension page: IDs 256, 257, ... in registration order. Objects without the frame
  // interface are ignored.
  void RegisterExtension(IInterface* Object);
  void UnregisterExtension(IInterface* Object);
  void Clear();

  void NotifyAll(Integer Code);
  void CreateFrameWindows(TWinControl* Container);
  void DestroyFrameWindows();

  Integer GetCount() const { return static_cast<Integer>(FFrames.size()); }
  TZEPHOptionsDialogFrameInfo* GetInfo(Integer Index) const { return FFrames[Index].get(); }
  TZEPHOptionsDialogFrameInfo* FindByID(Integer ID) const;

  // IZEPHServiceOptionsDialog
  HRESULT FrameModified() override;
  HRESULT FrameShow(IInterface* Frame, bool ForceShow) override;

 private:
  void Add(std::unique_ptr<TZEPHOptionsDialogFrameInfo> Info);

  TShowCallback FShow;
  Integer FExtensionID = 255;
  std::vector<std::unique_ptr<TZEPHOptionsDialogFrameInfo>> FFrames;
  bool FWindowsCreated = false;
};

// The registry; raises "FOptionsFrames = nil" after finalization.
TZEPHOptionsDialogFrames* OptionsFrames();

class TZEPHOptionsForm : public TZCLLocalizableForm, public IZEPHOptionsDialog, public IZEPHMessageHook {
  ZCL_CLASS(TZEPHOptionsForm, TZCLLocalizableForm)
  RTL_INTERFACES(TZCLLocalizableForm, IZEPHOptionsDialog, IZEPHMessageHook)
 public:
  explicit TZEPHOptionsForm(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  String GetLocalizedSection() override { return u"Options"; }
  void LocalizeForm() override;

  // Focuses the page (the first top-level page when absent), shows and activates the dialog.
  void ShowPage(Integer PageID, Integer TabIndex);
  void RebuildTree();
  // False when a step failed; Apply then stays enabled.
  bool Apply();

  // IZEPHOptionsDialog
  void AddElevatedCommand(const String& Text) override;
  void LockClosing(bool Lock) override { FApplyingCount += Lock ? 1 : -1; }
  void LockModified(bool Lock) override { FModifiedLockCount += Lock ? 1 : -1; }
  // IZEPHMessageHook
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

  TZCLTreeList* GetMenu() const { return Menu; }
  TZCLButton* GetApplyButton() const { return btnApply; }
  TZCLButton* GetOkButton() const { return btnOk; }
  TZCLButton* GetCancelButton() const { return btnCancel; }
  TZCLButton* GetAboutButton() const { return btnAbout; }
  TZCLButton* GetResetButton() const { return btnReset; }
  TZEPHBackground* GetBackground() const { return Background; }
  // The frame info of the focused page, or null.
  TZEPHOptionsDialogFrameInfo* GetActiveInfo() const;
  // True while Apply and OK carry the elevation mark.
  bool GetElevationMark() const { return FElevationMark; }

 protected:
  void DoClose(TCloseAction& Action) override;
  bool CloseQuery() override;

 private:
  void FocusedNodeChanged(TObject* Sender);
  void ApplyClick(TObject* Sender);
  void OkClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void AboutClick(TObject* Sender);
  void ResetClick(TObject* Sender);
  void SetModifiedState(bool Enabled, bool Elevated);

  TZEPHBackground* Background;
  TZCLLabel* lbProfile;
  TZCLTreeList* Menu;
  TZCLPanel* Container;
  TZCLButton *btnApply, *btnCancel, *btnOk, *btnAbout, *btnReset;
  String FElevatedCommands;
  Integer FApplyingCount = 0;
  Integer FModifiedLockCount = 0;
  bool FElevationMark = false;
};

// The editor's dialog.
class TZEPHSEOptionsDialog : public TZEPHOptionsForm {
  ZCL_CLASS(TZEPHSEOptionsDialog, TZEPHOptionsForm)
 public:
  using TZEPHOptionsForm::TZEPHOptionsForm;
};

using TZEPHOptionsDialogMaker = std::function<TZEPHOptionsForm*(TComponent* Owner)>;
// The dialog the show function creates; the editor sets its own while it initializes.
void SetOptionsDialogClass(TZEPHOptionsDialogMaker Maker);
// What the About button does; without one the button is disabled.
void SetOptionsAboutAction(std::function<void(TObject* Sender)> Action);
// The open dialog, or null.
TZEPHOptionsForm* OptionsDialog();
// The page shown last (-1 before any dialog was opened).
Integer OptionsActivePage();
// Opens the dialog when Create is set and none is open, then shows the page (PageID < 0: the page
// shown last). True when a dialog is open.
bool ShowOptionsDialog(Integer PageID, Integer TabIndex, bool Create);

// Runs the commands that need raised rights; false when they could not be applied (here always,
// as no helper exists).
using TZEPHElevatedRunner = std::function<bool(const String& Commands)>;
TZEPHElevatedRunner SetOptionsElevatedRunner(TZEPHElevatedRunner Runner);

namespace detail {
void OptionsInit();
void OptionsFin();
}  // namespace detail
