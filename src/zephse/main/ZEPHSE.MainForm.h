#pragma once
// The editor's main window: it owns the project manager, attaches the design desktop to the skin
// engine, starts the preview runtime, joins the core's message dispatcher, keeps the editor's
// settings and shows the scripts' debug output. Its panels sit on one dock site; its commands
// (actions, menus, panel handlers) live in the commands object it creates. UI thread only.

#include "rtl/RTL.Types.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"

class TZEPHSEMainCommands;

// What the main window's unit sets when it starts: its caption for the window and dialogs.
inline constexpr const Char* ZEPHSEMainFormCaption = u"ZEPH Skin Editor";
// How long after the first message that follows an open the baseline of its modified state is
// taken, unless a message that may change the project comes first: past the first frame
// and the first click on a menu, which a shorter delay could still meet (milliseconds).
inline constexpr UINT ZEPHSECheckSumDelayMs = 1000;
// The window message the first show posts when no skin is loaded; its handler makes a new project.
inline constexpr UINT ZEPHSEMessageNewProject = 0x401;

class TZEPHSEMainForm : public TZCLLocalizableForm, public IZEPHSEProjectOwner, public IZEPHMessageHook {
  ZCL_CLASS(TZEPHSEMainForm, TZCLLocalizableForm)
  RTL_INTERFACES(TZCLLocalizableForm, IZEPHSEProjectOwner, IZEPHMessageHook)
  VCL_MESSAGES()
 public:
  explicit TZEPHSEMainForm(TComponent* AOwner);
  ~TZEPHSEMainForm() override;
  // Texts, then the settings (and with them usually the start project), then the command states.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // The one main window while it exists, else null.
  static TZEPHSEMainForm* Instance();

  void LoadSettings();
  void SaveSettings();
  // The dock layout file beside the configuration file.
  static String LayoutFileName();
  void RebuildDesktop();
  void UpdateCompatibilityWarning();
  void UpdateInspectorCaption();
  // Places the toolbar buttons side by side, each wide enough for its glyph and caption.
  void LayoutToolbar();
  // The file named on the command line, read by LoadSettings; the program sets it.
  static void SetStartFile(const String& FileName);
  // Appends a debug row; ignored while loading a project or while hidden.
  void AddDebugMessage(const String& Text);

  // IZEPHSEProjectOwner
  void ProjectSaving(TZSESkinResources* Resources, bool ForBuild) override;
  void ProjectLoading() override;
  void ProjectLoaded(TZSESkinResources* Resources) override;
  void ProjectFileNameChanged() override;
  // IZEPHMessageHook
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

  TZEPHSEProjectManager* GetProject() const { return FProject; }
  TZCLXMLDocument* GetDefaultLayout() const { return FDefaultLayout; }
  TZEPHSEMainCommands* GetCommands() const { return FCommands; }

  // The stored form's components.
  TZCLPanel* pnlToolbar;
  TZEPHSEComponentBar* cbPalette;
  TZCLDockSite* dpMain;
  TZCLDockPanel *dpStructure, *dpInspector, *dpClient, *dpLoupe, *dpToDo, *dpDebugMessages;
  TZCLTabControl* tcTree;
  TZCLTreeList* tvStructure;
  TZCLSearchEdit* seStructure;
  TZCLTabControl* tcObjectInspector;
  TZCLObjectInspector* tvObjectInspector;
  TZCLLabel* lbCompatibilityWarning;
  TZEPHSEDesktopTabs* DesktopTabs;
  TZEPHSEDesignDesktop* DesignDesktop;
  TZEPHSERuler *ruHorizontal, *ruVertical;
  TZCLPanel* pnlDesktopTools;
  TZCLPaintBox* pbDesktopColor;
  TZCLImageComboBox* icbPlayerState;
  TZCLLabel *lbPlace, *lbSize, *lbZOrder;
  TZCLButton *btnSnapshot, *btnDockChildren;
  TZCLComboBox* cbZoomFactor;
  TZCLMagnifierGlass* seZoom;
  TZCLLabel *lbLoupeCursor, *lbLoupeColor;
  TZCLPaintBox *pbLoupeColor, *pbGridColor;
  TZCLCheckBox* cbShowGrid;
  TZCLSpinEdit* spZoom;
  TZCLMemo* meToDo;
  TZCLTreeList* tlLog;
  TZCLButton *btnLogClear, *btnLogSave, *btnLogCopy;
  TZCLDropTarget* DropTarget;

 protected:
  void LocalizeForm() override;
  void DoShow() override;
  void UpdateActions() override;
  bool CloseQuery() override;
  void ApplicationSettingsChanged(Byte Flags) override;

 private:
  void CreateComponents();
  void CreateDefaultLayout();
  void RegisterOptionPages();
  void AttachCommands();
  void UpdateCommandStates();
  void FormShortCut(TMessage& Message, bool& Handled);
  void UpdateDarkMode();
  void ShowFirstForm();
  void WMNewProject(TMessage& Message);
  static LRESULT CheckSumHook(int Code, WPARAM WParam, LPARAM LParam);
  // Starts the timer that takes a pending baseline, or stops it once none is pending.
  void ScheduleCheckSum();
  // After a failed load has put the project before it back: its form and selection as they were.
  void RestoreView();

  TZEPHSEProjectManager* FProject = nullptr;       // owned
  TZCLXMLDocument* FDefaultLayout = nullptr;      // owned
  TZEPHSEMainCommands* FCommands = nullptr;       // owned (component)
  bool FShown = false;
  bool FHooked = false;
  UINT_PTR FCheckSumTimer = 0;  // the thread timer that takes a pending baseline, while it runs
  struct {
    String Form, Selected;
  } FViewBefore;  // names, as the last load that was not a restore found them
};

// The start of the program's core, once its units are up: the per-user profile mode off by
// default, the editor's folder mask, the invariant number and date formats, then the core.
void ZEPHSEStartCore();

namespace detail {
void MainFormInit();
void MainFormFin();
}  // namespace detail
