#pragma once
// The main window's commands: its action list, main menu and popups, and the handlers of the
// controls on its panels (inspector, structure, tool strip, loupe, debug messages). The window
// creates one TZEPHSEMainCommands (owned by it) and hands it its components with Attach; the
// handlers stay thin and call the project manager, the design desktop, the clipboard, the editing
// helpers and the editor's dialogs. UI thread.

#include <functional>
#include <vector>

#include "rtl/RTL.Classes.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"

class TZEPHSEProjectManager;

// The main window's components that the commands drive; none is owned here. DefaultLayout is the
// dock layout kept at construction for Windows > Reset (the XML document class is
// TZCLXMLDocument). A null member leaves its handlers out.
struct TZEPHSEMainWindowParts {
  TZCLLocalizableForm* Window = nullptr;
  TZEPHSEProjectManager* Project = nullptr;
  // The user's opens leave the baseline of the modified state pending: the window takes it once
  // their first frame is drawn.
  bool DeferCheckSum = false;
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
  // Unhooks the parts that are still alive: the window frees its components after this one.
  void BeforeDestruction() override;

  // Wires the panel controls and the design desktop's events, after the window has created its
  // components; a second call rewires to the new parts.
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

  // Owned by the window (the owner), so that its shortcut handling finds the actions.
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
  TMenuItem* miFile = nullptr;  // the template items follow acNew
  TMenuItem* miImport = nullptr;
  TMenuItem* miExport = nullptr;
  TMenuItem* bsiRecentFiles = nullptr;  // disabled while empty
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
  TMenuItem* miGroupItems = nullptr;  // tag 0; the six add items carry the tags 1..6
  TMenuItem* miPaste = nullptr;
  TMenuItem* miClone = nullptr;
  TMenuItem* miMakeVisible = nullptr;
  TMenuItem* miAdjustToTexture = nullptr;
  TMenuItem* miHighlight = nullptr;  // the 19 colours; an item's Tag is its colour
  TMenuItem* miChangeParent = nullptr;
  TMenuItem* miDelete = nullptr;

  TZCLPopupMenu* pmGuidelines = nullptr;
  TMenuItem* miGuidelineMove = nullptr;
  TMenuItem* miGuidelineRemove = nullptr;
  TZCLPopupMenu* pmRuler = nullptr;

  // Clones are placed 8 skin pixels right and down of the original: the editor's setting
  // "OffsetClonnedElements", read where it is used, so that a change in Options takes effect at
  // once and no copy of it goes stale.
  static bool GetOffsetClones();

  // Enables Clear and Save of the debug panel while its list holds rows; the debug-message sink
  // calls it after adding one.
  void UpdateLogButtons();
  // "<time><TAB><text>" per row of the debug list, each followed by a line break.
  String LogText() const;
  // "255.128.000 | #FF8000".
  static String ColorText(TColor Color);
  // The selection: the desktop's selected element, or null.
  TComponent* Selection() const;
  // The object inspector's filter on tab 0..2 (all, properties, events): whether the property
  // Name of Owner (the inspected object or one nested in it) is shown.
  static bool AllowProperty(TObject* Inspected, TObject* Owner, const String& Name, Integer Tab);

 protected:
  // A freed part leaves the parts.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Calls Proc with a reference to every part that is a component.
  template <class F>
  void ForEachPart(F&& Proc);
  void Detach();
  void CreateMenus();
  TMenuItem* AddActionItem(TMenuItem* Parent, TAction* Action);
  TMenuItem* AddItem(TMenuItem* Parent, const String& Name, const String& Caption, TNotifyEvent OnClick,
                     TShortCut ShortCut = 0);
  HWND OwnerWindow() const;
  bool CloseQuery();

  // actions
  void acBuildExecute(TObject* Sender);
  void acBuildAsExecute(TObject* Sender);
  void acBuildAndRunExecute(TObject* Sender);
  void acDescriptionExecute(TObject* Sender);
  void acEditBindingsExecute(TObject* Sender);
  void acEditLocalizationsExecute(TObject* Sender);
  void acEditPlaceInfoExecute(TObject* Sender);
  void acEmbededFontsExecute(TObject* Sender);
  void acNewExecute(TObject* Sender);
  void acOpenExecute(TObject* Sender);
  void acOptionsExecute(TObject* Sender);
  void acSaveExecute(TObject* Sender);
  void acSaveAsExecute(TObject* Sender);
  void acCopyExecute(TObject* Sender);
  void acCopyResourcesExecute(TObject* Sender);
  void acCopyStructureExecute(TObject* Sender);
  void acCopySpecialExecute(TObject* Sender);
  void acPasteExecute(TObject* Sender);
  void acPasteUpdate(TObject* Sender);
  void acFormsExecute(TObject* Sender);
  void acHelpExecute(TObject* Sender);
  void acHelpUpdate(TObject* Sender);
  void acHelpCompatibilityModeExecute(TObject* Sender);
  void acRenameExecute(TObject* Sender);
  void acCustomProvidersExecute(TObject* Sender);
  void acGuidelinesAddExecute(TObject* Sender);
  void acGuidelinesRemoveAllExecute(TObject* Sender);
  void acGuidelinesToggleExecute(TObject* Sender);
  void acGuidelinesToggleUpdate(TObject* Sender);
  void acResourceRepositoryExecute(TObject* Sender);
  void acBindingMapExecute(TObject* Sender);
  void acLockPositionExecute(TObject* Sender);
  void acLockPositionUpdate(TObject* Sender);

  // menus
  void TemplateClick(TObject* Sender);
  void ImportClick(TObject* Sender);
  void ExportClick(TObject* Sender);
  void RecentFilesShow(TObject* Sender);
  void RecentFileClick(TObject* Sender);
  void ExitClick(TObject* Sender);
  void CustomVariablesClick(TObject* Sender);
  void LinterClick(TObject* Sender);
  void RulersShow(TObject* Sender);
  void RulersClick(TObject* Sender);
  void WindowShow(TObject* Sender);
  void WindowClick(TObject* Sender);
  void WindowsResetClick(TObject* Sender);
  void AboutClick(TObject* Sender);
  void LayoutItemClick(TObject* Sender);
  void CloneClick(TObject* Sender);
  void MakeVisibleClick(TObject* Sender);
  void AdjustToTextureClick(TObject* Sender);
  void HighlightShow(TObject* Sender);
  void HighlightClick(TObject* Sender);
  void ChangeParentClick(TObject* Sender);
  void DeleteClick(TObject* Sender);
  void GuidelineMoveClick(TObject* Sender);
  void GuidelineRemoveClick(TObject* Sender);

  // desktop and panels
  void DesktopSelectionChanged(TObject* Sender);
  void DesktopStructureChanged(TObject* Sender);
  void DesktopPlaceInfo(TObject* Sender);
  void DesktopRename(TObject* Sender, TComponent* Element);
  void DesktopZoomChanged(TObject* Sender);
  void DesktopDockChildren(TObject* Sender);
  void WindowMouseWheel(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled);
  void QueuedRebuild();
  void InspectorTabChanged(TObject* Sender, Integer Index);
  void InspectorPropertyAdd(TObject* Sender, TObject* AObject, PPropInfo APropInfo, bool& AAllow);
  void InspectorPropertyChanged(TObject* Sender, TObject* AObject, PPropInfo APropInfo, TZCLPropertyEditor* AProperty);
  void InspectorGroupName(TObject* Sender, TZCLTreeListNode* ANode, String& AGroupName);
  void InspectorPopulated(TObject* Sender);
  void StructureTabChanged(TObject* Sender, Integer Index);
  void StructureDragOver(TObject* Sender, TZCLTreeListNode* ANode, TZCLTreeListDropTargetInsertMode AMode,
                         bool& AAllowed);
  void StructureDrop(TObject* Sender, TZCLTreeListNode* ANode, TZCLTreeListDropTargetInsertMode AMode, bool& AHandled);
  void StructureNodeBackground(TObject* Sender, TZCLTreeListNode* ANode, TAlphaColor& AColor);
  void DesktopColorPaint(TObject* Sender);
  void DesktopColorClick(TObject* Sender);
  void PlayerStateSelect(TObject* Sender);
  void ZoomSelect(TObject* Sender);
  void ZoomKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void SnapshotClick(TObject* Sender);
  void DockChildrenClick(TObject* Sender);
  void LoupeZoomChange(TObject* Sender);
  void LoupeGridClick(TObject* Sender);
  void LoupeUpdate(TObject* Sender);
  void LoupeClick(TObject* Sender);
  void LoupeColorPaint(TObject* Sender);
  void GridColorPaint(TObject* Sender);
  void GridColorClick(TObject* Sender);
  void LogClearClick(TObject* Sender);
  void LogCopyClick(TObject* Sender);
  void LogSaveClick(TObject* Sender);
  void FilesDropped(TZCLDropTarget* Sender, TShiftState Shift, TPoint P, TZCLDropAction Action);

  TZEPHSEMainWindowParts FParts;
  std::vector<TMenuItem*> FTemplateItems;
  TMenuItem* FWindowItems[5] = {};
  TColor FLoupeColor = 0;
  bool FUpdatingZoom = false;
};
