#pragma once
// The main window's commands: its action list, main menu and popups, and the handlers of the
// controls on its panels (inspector, structure, tool strip, loupe, debug messages). The window
// creates one TZEPHSEMainCommands (owned by it) and hands it its components with Attach; the
// handlers stay thin and call the project manager, the design desktop, the clipboard, the editing
// helpers and the editor's dialogs. UI thread.

#include <functional>

#include "rtl/RTL.Classes.h"

class TAction;
class TActionList;
class TMenuItem;
class TZCLButton;
class TZCLCheckBox;
class TZCLComboBox;
class TZCLDockPanel;
class TZCLDockSite;
class TZCLDropTarget;
class TZCLImageComboBox;
class TZCLLabel;
class TZCLLocalizableForm;
class TZCLMagnifierGlass;
class TZCLMainMenu;
class TZCLMemo;
class TZCLObjectInspector;
class TZCLPaintBox;
class TZCLPanel;
class TZCLPopupMenu;
class TZCLSearchEdit;
class TZCLSpinEdit;
class TZCLTabControl;
class TZCLTreeList;
class TZCLXMLDocument;
class TZEPHSEComponentBar;
class TZEPHSEDesignDesktop;
class TZEPHSEDesktopTabs;
class TZEPHSEProjectManager;
class TZEPHSERuler;

// The main window's components that the commands drive; none is owned here. DefaultLayout is the
// dock layout kept at construction for Windows > Reset (the XML document class is
// TZCLXMLDocument). A null member leaves its handlers out.
struct TZEPHSEMainWindowParts {
  TZCLLocalizableForm* Window = nullptr;
  TZEPHSEProjectManager* Project = nullptr;
  TZEPHSEDesignDesktop* DesignDesktop = nullptr;
  TZCLXMLDocument* DefaultLayout = nullptr;

  TZCLDockSite* dpMain = nullptr;
  TZCLDockPanel* dpStructure = nullptr;
  TZCLDockPanel* dpInspector = nullptr;
  TZCLDockPanel* dpClient = nullptr;
  TZCLDockPanel* dpLoupe = nullptr;
  TZCLDockPanel* dpToDo = nullptr;
  TZCLDockPanel* dpDebugMessages = nullptr;

  TZCLTabControl* tcTree = nullptr;
  TZCLTabControl* tcObjectInspector = nullptr;
  TZCLTreeList* tvStructure = nullptr;
  TZCLSearchEdit* seStructure = nullptr;
  TZCLObjectInspector* tvObjectInspector = nullptr;

  TZCLLabel* lbCompatibilityWarning = nullptr;
  TZCLLabel* lbPlace = nullptr;
  TZCLLabel* lbSize = nullptr;
  TZCLLabel* lbZOrder = nullptr;
  TZCLLabel* lbLoupeCursor = nullptr;
  TZCLLabel* lbLoupeColor = nullptr;

  TZEPHSEDesktopTabs* DesktopTabs = nullptr;
  TZEPHSERuler* ruHorizontal = nullptr;
  TZEPHSERuler* ruVertical = nullptr;

  TZCLPanel* pnlDesktopTools = nullptr;
  TZCLPaintBox* pbDesktopColor = nullptr;
  TZCLPaintBox* pbLoupeColor = nullptr;
  TZCLPaintBox* pbGridColor = nullptr;
  TZCLImageComboBox* icbPlayerState = nullptr;
  TZCLButton* btnSnapshot = nullptr;
  TZCLButton* btnDockChildren = nullptr;
  TZCLButton* btnLogClear = nullptr;
  TZCLButton* btnLogSave = nullptr;
  TZCLButton* btnLogCopy = nullptr;
  TZCLComboBox* cbZoomFactor = nullptr;

  TZCLMagnifierGlass* seZoom = nullptr;
  TZCLCheckBox* cbShowGrid = nullptr;
  TZCLSpinEdit* spZoom = nullptr;
  TZCLMemo* meToDo = nullptr;
  TZCLTreeList* tlLog = nullptr;
  TZEPHSEComponentBar* cbPalette = nullptr;
  TZCLDropTarget* DropTarget = nullptr;

  // The window's rule for dpInspector's caption.
  std::function<void()> UpdateInspectorCaption;
};

class TZEPHSEMainCommands : public TComponent {
  ZCL_CLASS(TZEPHSEMainCommands, TComponent)
 public:
  // AOwner is the main window.
  explicit TZEPHSEMainCommands(TComponent* AOwner);
  ~TZEPHSEMainCommands() override;

  // Wires the panel controls and the design desktop's events; call once, after the window has
  // created its components.
  void Attach(const TZEPHSEMainWindowParts& Parts);
  const TZEPHSEMainWindowParts& GetParts() const { return FParts; }

  // 17 items "100%".."500%" in steps of 25, each carrying its percent; selects the desktop's zoom.
  void FillZoomBox();
  // 19 highlight colours: none, then nine hues at lightness 128 and nine at 192.
  void FillHighlightMenu();
  // One item per template of the project manager: "<acNew's caption> - <template>".
  void RebuildTemplateMenu();
  // Enabled, visible and checked states of the commands for the desktop's selection.
  void UpdateStates();
  // The inspector (or a command) changed the property Name of the inspected object.
  void PropertyChanged(const String& Name);

  TActionList* alActions = nullptr;
  // In the order of the action list.
  TAction* acBuild = nullptr;
  TAction* acBuildAs = nullptr;
  TAction* acBuildAndRun = nullptr;
  TAction* acDescription = nullptr;
  TAction* acEditBindings = nullptr;
  TAction* acEditLocalizations = nullptr;
  TAction* acEditPlaceInfo = nullptr;
  TAction* acEmbededFonts = nullptr;
  TAction* acNew = nullptr;
  TAction* acOpen = nullptr;
  TAction* acOptions = nullptr;
  TAction* acSave = nullptr;
  TAction* acSaveAs = nullptr;
  TAction* acCopy = nullptr;
  TAction* acCopyResources = nullptr;
  TAction* acCopyStructure = nullptr;
  TAction* acCopySpecial = nullptr;
  TAction* acPaste = nullptr;
  TAction* acForms = nullptr;
  TAction* acHelp = nullptr;
  TAction* acHelpCompatibilityMode = nullptr;
  TAction* acRename = nullptr;
  TAction* acCustomProviders = nullptr;
  TAction* acGuidelinesAdd = nullptr;
  TAction* acGuidelinesRemoveAll = nullptr;
  TAction* acGuidelinesToggle = nullptr;
  TAction* acResourceRepository = nullptr;
  TAction* acBindingMap = nullptr;
  TAction* acLockPosition = nullptr;
  TAction* acUnlockPosition = nullptr;

  // The main menu's items; the bar shows pmMainMenu and gets the window as parent in Attach.
  TZCLPopupMenu* pmMainMenu = nullptr;
  TZCLMainMenu* MainMenu = nullptr;
  TMenuItem* miFile = nullptr;
  TMenuItem* miTemplates = nullptr;  // the first template item follows acNew; the list sits here
  TMenuItem* miImport = nullptr;
  TMenuItem* miExport = nullptr;
  TMenuItem* bsiRecentFiles = nullptr;
  TMenuItem* miExit = nullptr;
  TMenuItem* miProject = nullptr;
  TMenuItem* miCustomVariables = nullptr;
  TMenuItem* miLinter = nullptr;
  TMenuItem* miDesktop = nullptr;
  TMenuItem* miRulers = nullptr;
  TMenuItem* miWindows = nullptr;  // items tagged 0..4: Inspector, Loupe, Structure, DebugMessage, To-Do
  TMenuItem* miWindowsReset = nullptr;
  TMenuItem* miHelpMenu = nullptr;
  TMenuItem* miAbout = nullptr;

  // The design desktop's element popup.
  TZCLPopupMenu* pmElements = nullptr;
  TMenuItem* miGroupItems = nullptr;   // tag 0; the six add items carry the tags 1..6
  TMenuItem* miPaste = nullptr;
  TMenuItem* miClone = nullptr;
  TMenuItem* miMakeVisible = nullptr;
  TMenuItem* miAdjustToTexture = nullptr;
  TMenuItem* miHighlight = nullptr;    // the 19 colours; an item's Tag is its colour
  TMenuItem* miChangeParent = nullptr;
  TMenuItem* miDelete = nullptr;

  TZCLPopupMenu* pmGuidelines = nullptr;
  TMenuItem* miGuidelineMove = nullptr;
  TMenuItem* miGuidelineRemove = nullptr;
  TZCLPopupMenu* pmRuler = nullptr;

 private:
  TZEPHSEMainWindowParts FParts;
  Integer FLastOptionsPage = -1;
};
