#include "zephse/main/ZEPHSE.MainForm.h"

#include <algorithm>

#include "os/OS.Files.h"
#include "os/OS.Messages.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Parsers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.MagnifierGlass.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Palette.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.About.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FormsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.LocalizationsEditor.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinFonts.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinHints.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinTray.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Components.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.MainForm.Commands.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Helpers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

TZEPHSEMainForm* GMainForm = nullptr;
// Takes a project's pending baseline before the first input or timer message after its open.
HHOOK GCheckSumHook = nullptr;
String GStartFile;
bool GPreviewStarted = false;

constexpr const Char* SettingsSection = u"SkinEditor";

TZCLIniFile* Config() { return CoreConfigGetIniFile(); }

// The stored size suits a large screen; with no position saved yet, the window takes at most the
// work area of its monitor, centred in it, rather than reaching below the screen's edge.
void FitWorkArea(TCustomForm* Form) {
  TMonitor* monitor = Screen ? Screen->MonitorFromRect(Form->GetBoundsRect()) : nullptr;
  if (!monitor) return;
  const TRect area = monitor->GetWorkareaRect();
  const Integer width = std::min(Form->GetWidth(), area.Width());
  const Integer height = std::min(Form->GetHeight(), area.Height());
  if (width == Form->GetWidth() && height == Form->GetHeight()) return;
  Form->SetPosition(poDesigned);
  Form->SetBounds(area.Left + (area.Width() - width) / 2, area.Top + (area.Height() - height) / 2, width, height);
}

// True when FileName's extension is one of the project formats' masks.
bool IsProjectFileName(const String& FileName) {
  const String ext = LowerCase(ExtractFileExt(FileName));
  if (ext.empty()) return false;
  return Pos(u"*" + ext + u";", LowerCase(TZSESkinManager::GetFileMasks()) + u";") > 0;
}

// The project a window opens as it starts: the command line's, else the last one when the settings
// ask for it; empty for none. A file the user named that is not there is opened all the same, to
// be reported as any file that cannot be opened.
String StartProjectFile(TZCLIniFile* Ini, bool AutoLoadLast) {
  String fileName = Trim(GStartFile);
  RemoveQuotes(fileName);
  const bool named = IsProjectFileName(fileName);
  if (!named && AutoLoadLast) fileName = Ini->ReadString(SettingsSection, u"LastProject", u"");
  return !fileName.empty() && (named || FileExists(fileName)) ? fileName : String();
}

// Whether a menu's posted click only opens a submenu: a popup's names the item clicked, the bar
// clicks its hot item; the command of any other item may change the project.
bool OpensSubMenu(const MSG& Msg) {
  auto* menu = dynamic_cast<TZCLMenuWindow*>(FindControl(Msg.hwnd));
  if (!menu) return false;
  const TZCLMenuWindow::TItemInfo* hot = menu->GetHotItemInfo();
  if (!hot || !TZCLMenuWindow::HasSubMenu(hot->Item)) return false;
  return dynamic_cast<TZCLMainMenu*>(menu) || TZCLMenuWindow::HasSubMenu(reinterpret_cast<TMenuItem*>(Msg.lParam));
}

// Whether a message taken from the queue may change the open project, so that the baseline of its
// modified state is taken before it is handled: every change starts from the user's keys, mouse
// buttons or wheel, or a menu's command. A menu only highlights, opens and closes on the mouse; its
// items' commands run from the click it posts. A move with no button held changes nothing, nor
// does a timer that no such message started.
bool MayChangeProject(const MSG& Msg) {
  const UINT m = Msg.message;
  if (m >= WM_KEYFIRST && m <= WM_KEYLAST) return true;
  if (m == MSG_MENU_ITEMCLICK) return !OpensSubMenu(Msg);
  if (m == WM_NCMOUSEMOVE) return false;
  if (m == WM_MOUSEMOVE && !(Msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)))
    return false;
  if (!(m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) && !(m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) return false;
  return !dynamic_cast<TZCLMenuWindow*>(FindControl(Msg.hwnd));
}

TZCLDockPanel* PlacePanel(TComponent* Owner, StringView Name, const String& Caption) {
  auto* panel = Create<TZCLDockPanel>(Owner);
  panel->SetName(String(Name));
  panel->SetCaption(Caption);
  return panel;
}

}  // namespace

TZEPHSEMainForm::TZEPHSEMainForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  // The project's file is read and decoded while the window is built.
  TZEPHSEProjectManager::Prefetch(StartProjectFile(Config(), TZEPHSEProjectManager::ReadAutoLoadLastProject(Config())));
  // Shown by the options dialog's About button.
  auto about = [](TObject*) { TZEPHSEAboutForm::Execute(); };
  CreateComponents();
  SetCaption(ZEPHSEMainFormCaption);
  // Names the windows shown before this one is the application's main form (an error opening
  // the project of the command line).
  if (Application && Application->GetTitle().empty()) Application->SetTitle(ZEPHSEMainFormCaption);
  GMainForm = this;
  ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(DesignDesktop)));
  SetOptionsAboutAction(about);
  FProject = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(static_cast<IZEPHSEProjectOwner*>(this)));
  // The first frame of an opened project does not wait for the baseline of its modified state: it
  // is taken a moment after the open (its first frame long drawn) or before the loop hands out a
  // message that may change the project, whichever comes first. Only CloseQuery, saving and
  // the user's edits need it, and no edit can come before either. The hook stays while the window
  // lives, so that every open of the user's defers it.
  if (!GCheckSumHook) GCheckSumHook = SetWindowsHookEx(WH_GETMESSAGE, &CheckSumHook, nullptr, GetCurrentThreadId());
  TZEPHCore::Instance()->GetDispatcher()->Hook(this);
  FHooked = true;
  FDefaultLayout = Create<TZCLXMLDocument>();
  dpMain->SaveToXML(FDefaultLayout);
  // The preview's scenes and demonstration files belong to the process, not to one window.
  TZEPHSEProviders::CreateEmulators();
  if (!GPreviewStarted) {
    TZEPHSEProviders::CreateScenes();
    TZEPHSEProviders::RegisterDemoFileType();
    GPreviewStarted = true;
  }
  UpdateDarkMode();
  // The commands fill the zoom box and the highlight colours themselves, once.
  AttachCommands();
  RegisterComponentCatalogue(cbPalette);
  RegisterOptionPages();
  // What the editor's dialogs and option pages reach through process-wide hooks.
  SetEditorOptionsTarget({FProject});
  TZEPHSEFormsEditorDialog::CreateForm = [](const String& Name) -> TZSEBaseForm* {
    return TZEPHSEFormsHelper::CreateForm(Name);
  };
  TZEPHSEFormsEditorDialog::DeleteForm = [](TZSEBaseForm* Form) { TZEPHSEFormsHelper::FreeForm(Form); };
  TZEPHSEFormsEditorDialog::RebuildDesktop = [] {
    if (GMainForm) GMainForm->RebuildDesktop();
  };
  TZEPHSESkinInfoForm::HelpCompatibilityMode = [] {
    if (GMainForm && GMainForm->GetCommands()) GMainForm->GetCommands()->acHelpCompatibilityMode->Execute();
  };
  // The stored form's create event: shortcut keys go to the main menu (its items and the actions
  // they serve), and the inspector's tree keeps only its top border.
  OnShortCut = {this, &TZEPHSEMainForm::FormShortCut};
  tvObjectInspector->SetBorders(TZCLBorders{mTop});
}

TZEPHSEMainForm::~TZEPHSEMainForm() {
  Free(FDefaultLayout);
  Free(FProject);
}

void TZEPHSEMainForm::AfterConstruction() {
  inherited::AfterConstruction();
  LoadSettings();
  UpdateCommandStates();
}

void TZEPHSEMainForm::BeforeDestruction() {
  if (DesignDesktop) DesignDesktop->SetActiveForm(nullptr);
  SaveSettings();
  FProject->Close();
  if (ZSEGetDesignDesktop() == static_cast<IZSEDesignDesktop*>(DesignDesktop)) ZSESetDesignDesktop(nullptr);
  TZEPHSEProviders::FreeMusicLibrary();
  if (FHooked)
    if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
      if (core->GetDispatcher()) core->GetDispatcher()->Unhook(this);
  FHooked = false;
  SetEditorOptionsTarget({});
  SetOptionsAboutAction(nullptr);
  TZEPHSEFormsEditorDialog::CreateForm = nullptr;
  TZEPHSEFormsEditorDialog::DeleteForm = nullptr;
  TZEPHSEFormsEditorDialog::RebuildDesktop = nullptr;
  TZEPHSESkinInfoForm::HelpCompatibilityMode = nullptr;
  TZCLMainThread::RemoveQueuedFor(this);
  if (FCheckSumTimer) KillTimer(nullptr, FCheckSumTimer);
  FCheckSumTimer = 0;
  if (GMainForm == this && GCheckSumHook) {
    UnhookWindowsHookEx(GCheckSumHook);
    GCheckSumHook = nullptr;
  }
  if (GMainForm == this) GMainForm = nullptr;
  inherited::BeforeDestruction();
}

TZEPHSEMainForm* TZEPHSEMainForm::Instance() { return GMainForm; }

const TMessageTable& TZEPHSEMainForm::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(ZEPHSEMessageNewProject, &TZEPHSEMainForm::WMNewProject)});
  return table;
}

// ---- the stored form ----------------------------------------------------------------------------

void TZEPHSEMainForm::CreateComponents() {
  SetName(u"ZEPHSEMainForm");
  SetShowHint(true);
  SetBounds(0, 0, 1280, 800);
  SetPosition(poScreenCenter);
  SetKeyPreview(true);

  pnlToolbar = PlaceAligned<TZCLPanel>(this, this, u"pnlToolbar", 0, 0, 1280, 40, alTop);
  pnlToolbar->SetBorders({});
  cbPalette = PlaceAligned<TZEPHSEComponentBar>(this, this, u"cbPalette", 0, 40, 1280, 40, alTop);

  dpMain = PlaceAligned<TZCLDockSite>(this, this, u"dpMain", 0, 80, 1280, 720, alClient);

  // Structure: the kind tabs, the search box and the tree.
  dpStructure = PlacePanel(this, u"dpStructure", u"Structure");
  tcTree = PlaceAligned<TZCLTabControl>(this, dpStructure, u"tcTree", 0, 0, 280, 28, alTop);
  for (const Char* caption : {u"All", u"Layout", u"Controls"}) tcTree->GetTabs()->Add(caption);
  tcTree->SetActiveIndex(0);
  seStructure = PlaceAligned<TZCLSearchEdit>(this, dpStructure, u"seStructure", 0, 28, 280, 23, alTop);
  tvStructure = PlaceAligned<TZCLTreeList>(this, dpStructure, u"tvStructure", 0, 51, 280, 250, alClient);
  // Nodes are dragged to reorder and re-parent their elements; the window's handlers decide.
  tvStructure->GetOptionsBehavior()->SetDragSorting(true);
  tvStructure->GetOptionsBehavior()->SetDragSortingAllowChangeLevel(true);
  // The form's image-list update swaps in the variant for its DPI and theme.
  if (TdmSkinEditorData* data = dmSkinEditorData())
    tvStructure->GetOptionsView()->GetNodes()->SetImages(data->GetImageList(u"ilStructure"));

  // Inspector: the property kind tabs and the inspector.
  dpInspector = PlacePanel(this, u"dpInspector", u"Inspector");
  tcObjectInspector = PlaceAligned<TZCLTabControl>(this, dpInspector, u"tcObjectInspector", 0, 0, 280, 28, alTop);
  for (const Char* caption : {u"All", u"Properties", u"Events"}) tcObjectInspector->GetTabs()->Add(caption);
  tcObjectInspector->SetActiveIndex(0);
  tvObjectInspector = PlaceControl<TZCLObjectInspector>(this, dpInspector, u"tvObjectInspector", 0, 28, 280, 300);
  tvObjectInspector->SetAlign(alClient);
  tvObjectInspector->SetSearchBox(true);

  // The desktop area: warning, tabs, tool strip, rulers and the desktop.
  dpClient = PlacePanel(this, u"dpClient", u"Desktop");
  dpClient->SetShowCaption(false);
  // Its design size first (a 700 wide tool strip inside the borders): the strip's right-anchored
  // zoom box keeps the distance to the strip's right edge it had when placed, and in an unsized
  // panel that distance would put it far outside.
  dpClient->SetBounds(0, 0, 710, 600);
  lbCompatibilityWarning = PlaceAligned<TZCLLabel>(this, dpClient, u"lbCompatibilityWarning", 0, 0, 700, 22, alTop);
  lbCompatibilityWarning->SetVisible(false);
  DesktopTabs = PlaceAligned<TZEPHSEDesktopTabs>(this, dpClient, u"DesktopTabs", 0, 22, 700, 28, alTop);
  pnlDesktopTools = PlaceAligned<TZCLPanel>(this, dpClient, u"pnlDesktopTools", 0, 560, 700, 30, alBottom);
  pnlDesktopTools->SetBorders({});
  pbDesktopColor = PlaceControl<TZCLPaintBox>(this, pnlDesktopTools, u"pbDesktopColor", 4, 4, 22, 22);
  pbDesktopColor->SetCursor(crHandPoint);
  icbPlayerState = PlaceControl<TZCLImageComboBox>(this, pnlDesktopTools, u"icbPlayerState", 32, 4, 110, 22);
  for (const Char* state : {u"Stopped", u"Paused", u"Playing"}) icbPlayerState->GetItems()->Add(state);
  icbPlayerState->SetItemIndex(0);
  lbPlace = PlaceCaptioned<TZCLLabel>(this, pnlDesktopTools, u"lbPlace", 150, 8, 120, 15, u"-");
  lbSize = PlaceCaptioned<TZCLLabel>(this, pnlDesktopTools, u"lbSize", 276, 8, 70, 15, u"-");
  lbZOrder = PlaceCaptioned<TZCLLabel>(this, pnlDesktopTools, u"lbZOrder", 352, 8, 40, 15, u"-");
  btnSnapshot = PlaceCaptioned<TZCLButton>(this, pnlDesktopTools, u"btnSnapshot", 400, 3, 90, 24, u"Snapshot");
  btnDockChildren = PlaceControl<TZCLButton>(this, pnlDesktopTools, u"btnDockChildren", 496, 3, 110, 24);
  btnDockChildren->SetCaption(u"Dock Children");
  cbZoomFactor = PlaceControl<TZCLComboBox>(this, pnlDesktopTools, u"cbZoomFactor",
                                            pnlDesktopTools->GetClientWidth() - 88, 4, 80, 22,
                                            TAnchors{akRight, akTop});
  ruHorizontal = PlaceAligned<TZEPHSERuler>(this, dpClient, u"ruHorizontal", 0, 50, 700, 20, alTop);
  ruHorizontal->SetOrientation(oHorizontal);
  // Each ruler draws only the border it shares with the desktop.
  ruHorizontal->GetRulerStyle()->SetBorders(TZCLBorders{mBottom});
  ruVertical = PlaceAligned<TZEPHSERuler>(this, dpClient, u"ruVertical", 0, 70, 20, 490, alLeft);
  ruVertical->SetOrientation(oVertical);
  ruVertical->GetRulerStyle()->SetBorders(TZCLBorders{mRight});
  DesignDesktop = PlaceAligned<TZEPHSEDesignDesktop>(this, dpClient, u"DesignDesktop", 20, 70, 680, 490, alClient);
  DesignDesktop->SetRulerHorz(ruHorizontal);
  DesignDesktop->SetRulerVert(ruVertical);
  DesignDesktop->SetDesktopTabs(DesktopTabs);
  DesignDesktop->SetStructureBrowser(tvStructure);
  DesignDesktop->SetStructureBrowserSearchBox(seStructure);
  DesignDesktop->SetObjectInspector(tvObjectInspector);
  DesignDesktop->SetComponentBar(cbPalette);
  // Background, guidelines and rulers follow the editor's own colours, light or dark, as the options set them.
  if (TdmSkinEditorData* data = dmSkinEditorData()) {
    TZEPHSEDesignDesktopStyle* style = DesignDesktop->GetDesktopStyle();
    style->SetCollection(data->GetResourceCollection());
    style->GetColorContent1()->SetID(u"ZEPHSE.CustomColors.DesktopBackground");
    style->GetColorGuidelines()->SetID(u"ZEPHSE.CustomColors.DesktopGuidelines");
    // The rulers' colour IDs are the editor data's own, with a light and a dark value each.
    ruHorizontal->GetRulerStyle()->SetCollection(data->GetResourceCollection());
    ruVertical->GetRulerStyle()->SetCollection(data->GetResourceCollection());
  }

  // Loupe: the magnifier over the cursor with its zoom, grid and the colour under the cursor.
  dpLoupe = PlacePanel(this, u"dpLoupe", u"Loupe");
  seZoom = PlaceAligned<TZCLMagnifierGlass>(this, dpLoupe, u"seZoom", 0, 0, 240, 200, alClient);
  auto* loupeTools = PlaceAligned<TZCLPanel>(this, dpLoupe, u"pnlLoupeTools", 0, 200, 240, 60, alBottom);
  loupeTools->SetBorders({});
  lbLoupeCursor = PlaceControl<TZCLLabel>(this, loupeTools, u"lbLoupeCursor", 4, 4, 120, 15);
  pbLoupeColor = PlaceControl<TZCLPaintBox>(this, loupeTools, u"pbLoupeColor", 4, 22, 16, 16);
  lbLoupeColor = PlaceControl<TZCLLabel>(this, loupeTools, u"lbLoupeColor", 24, 22, 200, 15);
  cbShowGrid = PlaceCaptioned<TZCLCheckBox>(this, loupeTools, u"cbShowGrid", 4, 40, 80, 19, u"Grid");
  pbGridColor = PlaceControl<TZCLPaintBox>(this, loupeTools, u"pbGridColor", 88, 42, 16, 16);
  pbGridColor->SetCursor(crHandPoint);
  spZoom = PlaceControl<TZCLSpinEdit>(this, loupeTools, u"spZoom", 160, 38, 70, 22);
  spZoom->GetOptionsValue()->SetMinValue(2);
  spZoom->GetOptionsValue()->SetMaxValue(50);
  spZoom->SetValue(2);

  dpToDo = PlacePanel(this, u"dpToDo", u"To-Do");
  meToDo = PlaceAligned<TZCLMemo>(this, dpToDo, u"meToDo", 0, 0, 240, 200, alClient);

  // Debug messages: time and text, with clear, save and copy.
  dpDebugMessages = PlacePanel(this, u"dpDebugMessages", u"Debug Messages");
  auto* logTools = PlaceAligned<TZCLPanel>(this, dpDebugMessages, u"pnlLogTools", 0, 0, 700, 30, alTop);
  logTools->SetBorders({});
  btnLogClear = PlaceCaptioned<TZCLButton>(this, logTools, u"btnLogClear", 4, 3, 80, 24, u"Clear");
  btnLogSave = PlaceCaptioned<TZCLButton>(this, logTools, u"btnLogSave", 88, 3, 80, 24, u"Save");
  btnLogCopy = PlaceCaptioned<TZCLButton>(this, logTools, u"btnLogCopy", 172, 3, 80, 24, u"Copy");
  tlLog = PlaceAligned<TZCLTreeList>(this, dpDebugMessages, u"tlLog", 0, 30, 700, 130, alClient);
  // The time keeps its width; the message takes the rest of the panel, as wide as it grows.
  TZCLTreeListColumn* time = tlLog->GetColumns()->Add(u"Time");
  time->SetWidth(70);
  time->SetCanResize(false);
  tlLog->GetColumns()->Add(u"Message");
  tlLog->GetOptionsView()->GetColumns()->SetAutoWidth(true);

  CreateDefaultLayout();

  DropTarget = Create<TZCLDropTarget>(this);
  DropTarget->SetName(u"DropTarget");
  DropTarget->SetTarget(this);
}

// Structure above the inspector at the left, loupe above the to-do list at the right, the debug
// messages below the desktop; the loupe, to-do list and debug messages start hidden.
void TZEPHSEMainForm::CreateDefaultLayout() {
  auto* left = Create<TZCLDockGroup>(this);
  left->SetName(u"dgLeft");
  left->SetLayout(TZCLDockGroupLayout::Vertical);
  left->SetCustomWidthValue(300);
  dpMain->InsertDockControl(left, -1, alLeft);
  dpStructure->SetCustomHeightValue(320);
  left->InsertDockControl(dpStructure, -1, alTop);
  left->InsertDockControl(dpInspector, -1, alClient);

  auto* right = Create<TZCLDockGroup>(this);
  right->SetName(u"dgRight");
  right->SetLayout(TZCLDockGroupLayout::Vertical);
  right->SetCustomWidthValue(260);
  dpMain->InsertDockControl(right, -1, alRight);
  dpLoupe->SetCustomHeightValue(300);
  right->InsertDockControl(dpLoupe, -1, alTop);
  right->InsertDockControl(dpToDo, -1, alClient);

  // The site lays its children out side by side: below the desktop takes a vertical group.
  auto* centre = Create<TZCLDockGroup>(this);
  centre->SetName(u"dgCentre");
  centre->SetLayout(TZCLDockGroupLayout::Vertical);
  dpMain->InsertDockControl(centre, -1, alClient);
  dpDebugMessages->SetCustomHeightValue(160);
  centre->InsertDockControl(dpDebugMessages, -1, alBottom);
  centre->InsertDockControl(dpClient, -1, alClient);

  dpLoupe->SetVisible(false);
  dpToDo->SetVisible(false);
  dpDebugMessages->SetVisible(false);
}

void TZEPHSEMainForm::RegisterOptionPages() {
  TZEPHOptionsDialogFrames* frames = OptionsFrames();
  // One set of pages per process, however many windows come and go.
  if (frames->FindByID(TZEPHSESkinInfoForm::StaticFrameID())) return;
  frames->RegisterFrameClass<TZEPHSESkinInfoForm>(0);
  frames->RegisterFrameClass<TZEPHSESkinHintsForm>(1);
  frames->RegisterFrameClass<TZEPHSESkinFontsForm>(1);
  frames->RegisterFrameClass<TZEPHSESkinTray>(1);
  frames->RegisterFrameClass<TZEPHSESkinEditorOptions>(0);
  frames->RegisterFrameClass<TZEPHSEOptionsEditingFrame>(1);
  frames->RegisterFrameClass<TZEPHOptionsFrameLang>(1);
}

void TZEPHSEMainForm::AttachCommands() {
  FCommands = Create<TZEPHSEMainCommands>(this);
  FCommands->SetName(u"Commands");
  TZEPHSEMainWindowParts p;
  p.Window = this;
  p.Project = FProject;
  p.DeferCheckSum = GCheckSumHook != nullptr;
  p.DesignDesktop = DesignDesktop;
  p.DefaultLayout = FDefaultLayout;
  p.dpMain = dpMain;
  p.dpStructure = dpStructure;
  p.dpInspector = dpInspector;
  p.dpClient = dpClient;
  p.dpLoupe = dpLoupe;
  p.dpToDo = dpToDo;
  p.dpDebugMessages = dpDebugMessages;
  p.tcTree = tcTree;
  p.tcObjectInspector = tcObjectInspector;
  p.tvStructure = tvStructure;
  p.seStructure = seStructure;
  p.tvObjectInspector = tvObjectInspector;
  p.lbCompatibilityWarning = lbCompatibilityWarning;
  p.lbPlace = lbPlace;
  p.lbSize = lbSize;
  p.lbZOrder = lbZOrder;
  p.lbLoupeCursor = lbLoupeCursor;
  p.lbLoupeColor = lbLoupeColor;
  p.DesktopTabs = DesktopTabs;
  p.ruHorizontal = ruHorizontal;
  p.ruVertical = ruVertical;
  p.pnlDesktopTools = pnlDesktopTools;
  p.pbDesktopColor = pbDesktopColor;
  p.pbLoupeColor = pbLoupeColor;
  p.pbGridColor = pbGridColor;
  p.icbPlayerState = icbPlayerState;
  p.btnSnapshot = btnSnapshot;
  p.btnDockChildren = btnDockChildren;
  p.btnLogClear = btnLogClear;
  p.btnLogSave = btnLogSave;
  p.btnLogCopy = btnLogCopy;
  p.cbZoomFactor = cbZoomFactor;
  p.seZoom = seZoom;
  p.cbShowGrid = cbShowGrid;
  p.spZoom = spZoom;
  p.meToDo = meToDo;
  p.tlLog = tlLog;
  p.cbPalette = cbPalette;
  p.DropTarget = DropTarget;
  p.UpdateInspectorCaption = [this] { UpdateInspectorCaption(); };
  FCommands->Attach(p);
  // The menu bar above the toolbar.
  if (FCommands->MainMenu) FCommands->MainMenu->SetTop(-1);

  // The toolbar: the project commands, then the editing dialogs; groups apart by a gap.
  const auto button = [&](TAction* Action, bool GroupStart = false) {
    auto* b = PlaceControl<TZCLButton>(this, pnlToolbar, u"tb" + Action->GetName().substr(2), 0, 4, 90, 30);
    b->SetTag(GroupStart);
    // Toolbar buttons leave the keyboard where the user works: focused, the first one took the
    // form's first focus at start and showed its focused face, which reads as pressed.
    b->SetTabStop(false);
    b->SetFocusOnClick(false);
    b->SetImages(FCommands->alActions->GetImages());
    b->SetAction(Action);
  };
  button(FCommands->acNew);
  button(FCommands->acOpen);
  button(FCommands->acSave);
  button(FCommands->acBuild, true);
  button(FCommands->acBuildAndRun);
  button(FCommands->acForms, true);
  button(FCommands->acResourceRepository);
  button(FCommands->acCustomProviders);
  button(FCommands->acOptions, true);
  LayoutToolbar();
}

void TZEPHSEMainForm::LayoutToolbar() {
  // Each button as wide as its glyph and whole caption need, so that no caption is cut.
  Integer left = 4;
  for (Integer i = 0; i < pnlToolbar->GetControlCount(); ++i) {
    auto* b = dynamic_cast<TZCLButton*>(pnlToolbar->GetControl(i));
    if (!b) continue;
    if (b->GetTag()) left += 8;
    TZCLCustomButtonSubClass* sub = b->GetSubClass();
    sub->Calculate(b->GetClientRect());
    const Integer chrome = b->GetWidth() - sub->GetTextRect().Width();
    const Integer text = MeasureTextSize(b->GetFont(), b->GetCaption()).cx;
    b->SetBounds(left, b->GetTop(), std::max<Integer>(ScaleByDPI(60, GetCurrentPPI()), text + chrome + ScaleByDPI(8, GetCurrentPPI())), b->GetHeight());
    sub->Calculate(b->GetClientRect());
    left = b->GetLeft() + b->GetWidth() + 4;
  }
}

void TZEPHSEMainForm::UpdateCommandStates() { FCommands->UpdateStates(); }

void TZEPHSEMainForm::FormShortCut(TMessage& Message, bool& Handled) {
  // Not through the menu bar: it would take F10 for itself, and F10 runs acCustomProviders here.
  const Word key = static_cast<Word>(Message.WParam);
  Handled = FCommands->pmMainMenu->IsShortCut(key, Message.LParam) ||
            FCommands->alActions->IsShortCut(KeyMessageToShortCut(key, Message.LParam));
}

void TZEPHSEMainForm::UpdateDarkMode() {
  const bool dark = TZCLApplication::IsDarkMode();
  cbPalette->SetDarkMode(dark);
  DesktopTabs->SetDarkMode(dark);
}

void TZEPHSEMainForm::ApplicationSettingsChanged(Byte Flags) {
  inherited::ApplicationSettingsChanged(Flags);
  if (Flags & ZCLAppChangeDarkMode) UpdateDarkMode();
}

// ---- settings -----------------------------------------------------------------------------------

String TZEPHSEMainForm::LayoutFileName() { return DockLayoutFileName(Config()->GetFileName()); }

void TZEPHSEMainForm::SetStartFile(const String& FileName) { GStartFile = FileName; }

void TZEPHSEMainForm::LoadSettings() {
  TZCLIniFile* ini = Config();
  if (!ini->ExistsSection(SettingsSection)) TZCLLanguageDialog::Execute(GetHandle());
  TZCLApplication::LoadSettings(ini, SettingsSection);
  if (TdmSkinEditorData* data = dmSkinEditorData()) data->LoadColors(ini, SettingsSection);
  const bool placed = ini->ExistsKey(GetConfigSection(), u"WindowRect");
  LoadPosition(ini);
  if (!placed) FitWorkArea(this);
  FProject->LoadSettings(ini);
  LoadDockLayoutFile(dpMain, ini->GetFileName());
  TZCLFolderBrowser::ConfigLoad(ini, u"SkinEditor.MRUPaths");
  tvObjectInspector->GetSubClass()->ConfigLoad(ini, SettingsSection, u"ObjectInspector");
  cbShowGrid->SetChecked(ini->ReadBool(SettingsSection, u"ZoomGrid", false));
  DesignDesktop->LoadOptions(ini, SettingsSection);
  spZoom->SetValue(ini->ReadInteger(SettingsSection, u"Zoom", 2));
  const bool rulers = ini->ReadBool(SettingsSection, u"Rulers", true);
  ruHorizontal->SetVisible(rulers);
  ruVertical->SetVisible(rulers);

  const String fileName = StartProjectFile(ini, FProject->GetAutoLoadLastProject());
  if (!fileName.empty()) FProject->OpenFile(fileName, GCheckSumHook != nullptr);
}

LRESULT TZEPHSEMainForm::CheckSumHook(int Code, WPARAM WParam, LPARAM LParam) {
  const HHOOK hook = GCheckSumHook;
  const auto* msg = reinterpret_cast<const MSG*>(LParam);
  if (Code == HC_ACTION && (WParam & PM_REMOVE) && msg && GMainForm && GMainForm->FProject) {
    const bool delayed = msg->message == WM_TIMER && !msg->hwnd && GMainForm->FCheckSumTimer &&
                         msg->wParam == GMainForm->FCheckSumTimer;
    if (delayed || MayChangeProject(*msg)) GMainForm->FProject->TakePendingCheckSum();
    GMainForm->ScheduleCheckSum();
  }
  return CallNextHookEx(hook, Code, WParam, LParam);
}

void TZEPHSEMainForm::ScheduleCheckSum() {
  // From the first message after an open: the delay outlasts its first frame and a first click
  // that changes nothing (a menu opened).
  const bool pending = FProject->IsCheckSumPending();
  if (pending && !FCheckSumTimer) {
    FCheckSumTimer = SetTimer(nullptr, 0, ZEPHSECheckSumDelayMs, nullptr);
  } else if (!pending && FCheckSumTimer) {
    KillTimer(nullptr, FCheckSumTimer);
    FCheckSumTimer = 0;
  }
}

void TZEPHSEMainForm::UpdateActions() {
  ScheduleCheckSum();
  inherited::UpdateActions();
}

void TZEPHSEMainForm::SaveSettings() {
  TZCLIniFile* ini = Config();
  SaveDockLayoutFile(dpMain, ini->GetFileName());
  SavePosition(ini);
  FProject->SaveSettings(ini);
  tvObjectInspector->GetSubClass()->ConfigSave(ini, SettingsSection, u"ObjectInspector");
  DesignDesktop->SaveOptions(ini, SettingsSection);
  TZCLApplication::SaveSettings(ini, SettingsSection);
  if (TdmSkinEditorData* data = dmSkinEditorData()) data->SaveColors(ini, SettingsSection);
  TZCLFolderBrowser::ConfigSave(ini, u"SkinEditor.MRUPaths");
  ini->WriteBool(SettingsSection, u"OffsetClonnedElements", TZEPHSEMainCommands::GetOffsetClones());
  ini->WriteBool(SettingsSection, u"Rulers", ruHorizontal->GetVisible() || ruVertical->GetVisible());
  ini->WriteBool(SettingsSection, u"ZoomGrid", cbShowGrid->GetChecked());
  const Variant& zoom = spZoom->GetValue();
  ini->WriteInteger(SettingsSection, u"Zoom", zoom.IsNull() ? 2 : static_cast<Integer>(zoom));
  // A project that failed to open leaves the last one that did for the next start; a new project
  // the user made and never saved writes an empty name, so that the next start makes a new one.
  if (!FProject->GetStandsInForFailedOpen())
    ini->WriteString(SettingsSection, u"LastProject", FProject->GetFileName());
}

// ---- showing, closing, texts --------------------------------------------------------------------

void TZEPHSEMainForm::DoShow() {
  inherited::DoShow();
  if (FShown) return;
  FShown = true;
  TZSEManager* manager = SkinManager();
  if (manager->GetLoaded()) {
    for (Integer i = 0; i < manager->GetFormCount(); ++i)
      PostMessage(manager->GetForm(i)->GetHandle(), ZSEMessageNotify, ZSENotifyLoaded, 0);
  } else {
    PostMessage(GetHandle(), ZEPHSEMessageNewProject, 0, 0);
  }
}

void TZEPHSEMainForm::WMNewProject(TMessage& Message) {
  // Its baseline as an opened project's: not before its first frame.
  FProject->New(GCheckSumHook != nullptr);
  Message.Result = 0;
}

bool TZEPHSEMainForm::CloseQuery() { return inherited::CloseQuery() && FProject->CloseQuery(); }

void TZEPHSEMainForm::LocalizeForm() {
  inherited::LocalizeForm();
  // The options dialog's Apply button and the common dialogs' fourth button share one text.
  TZCLLocalization* lang = LangFile();
  const String apply = lang->ReadString(u"Options", u"bOk", u"");
  if (!apply.empty()) {
    lang->WriteString(u"Options", u"btnApply", apply);
    lang->WriteString(u"CommonDialogs", u"B4", apply);
  }
  TZCLDialogsStrs::Localize();
  for (Integer i = 0; i < 3; ++i) {
    tcTree->GetTabs()->GetTab(i)->SetCaption(ZEPHSEMessagePart(12, i, u"All|Layout|Controls"));
    tcObjectInspector->GetTabs()->GetTab(i)->SetCaption(ZEPHSEMessagePart(43, i, u"All|Properties|Events"));
  }
  const String filterHint = LangGet(u"ZEPHSEResourceManagerForm", u"seFilter.th", u"Search");
  seStructure->SetTextHint(filterHint);
  tvObjectInspector->SetSearchBoxTextHint(filterHint);
  const String mapCaption = LangGet(u"ZEPHSECustomProvidersEditorDialog", u"acMap", u"");
  if (!mapCaption.empty()) {
    // As any localized action: a caption without a hint of its own is its hint too.
    FCommands->acBindingMap->SetCaption(mapCaption);
    const String mapHint = GetLocalizedText(u"acBindingMap.h");
    FCommands->acBindingMap->SetHint(mapHint.empty() ? mapCaption : mapHint);
  }
  const String recents = GetLocalizedText(u"bsiRecentFiles");
  if (!recents.empty()) FCommands->bsiRecentFiles->SetCaption(recents);
  FCommands->RebuildTemplateMenu();
  LayoutToolbar();
  UpdateInspectorCaption();
  UpdateCompatibilityWarning();
}

// ---- operations ---------------------------------------------------------------------------------

void TZEPHSEMainForm::RebuildDesktop() {
  DesignDesktop->Rebuild();
  ShowFirstForm();
}

// The tabs report only the user's choice of a form; without an active form (after a load, or once
// the active one is gone) the first tab's form is shown.
void TZEPHSEMainForm::ShowFirstForm() {
  if (DesignDesktop->GetActiveForm() || DesktopTabs->GetTabCount() == 0) return;
  if (auto* form = dynamic_cast<TZSEBaseForm*>(DesktopTabs->GetTabData(0))) DesignDesktop->SetActiveForm(form);
}

void TZEPHSEMainForm::UpdateCompatibilityWarning() {
  // The banner offers more only where there is a help file to tell it.
  const bool help = FileExists(CoreGetHelpFileName());
  String caption = LangGet(u"ZEPHSEMainForm", u"lbCompatibilityWarning",
                           u"The skin runs in a compatibility mode of an earlier version.");
  if (help) caption += u" " + LangGet(u"ZEPHSEMainForm", u"lbCompatibilityWarningHelp", u"Click here to learn more.");
  lbCompatibilityWarning->SetCaption(caption);
  lbCompatibilityWarning->SetCursor(help ? crHandPoint : crDefault);
  TZSEManager* manager = SkinManager();
  lbCompatibilityWarning->SetVisible(manager->GetLoaded() &&
                                     manager->GetManifest()->GetCompatibilityMode() < cmvLatest);
}

void TZEPHSEMainForm::UpdateInspectorCaption() {
  if (TComponent* selected = DesignDesktop->GetSelected()) {
    const String className = selected->ClassName();
    dpInspector->SetCaption(selected->GetName().empty() ? className : selected->GetName() + u": " + className);
  } else {
    dpInspector->SetCaption(LangGet(GetLocalizedSection(), u"dpInspector", u"Inspector"));
  }
}

void TZEPHSEMainForm::AddDebugMessage(const String& Text) {
  if (!GetVisible() || DesignDesktop->IsLoading()) return;
  dpDebugMessages->SetVisible(true);
  TZCLTreeListNode* node = tlLog->GetRootNode()->AddChild({FormatDateTime(u"hh:nn:ss", Now()), Text});
  node->SetImageIndex(45);
  tlLog->GetSubClass()->MakeVisible(node);
  FCommands->UpdateLogButtons();
}

// ---- owner of the project -----------------------------------------------------------------------

void TZEPHSEMainForm::ProjectSaving(TZSESkinResources* Resources, bool ForBuild) {
  TObjectHolder<TZSEScript> script(TZEPHSEGlobalVariables::CreateScript());
  TZEPHSEGlobalVariables::Apply(script.Get());
  script.Reset();
  if (ForBuild) return;
  Resources->SavePlainText(u"CustomVariables", TZEPHSEGlobalVariables::GetSource());
  Resources->SavePlainText(u"ToDo", meToDo->GetText());
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  // The whole view state, search texts included: the fingerprint of unsaved changes covers
  // everything a save would write.
  DesignDesktop->SaveViewState(document.Get());
  Resources->SaveSchema(u"SkinEditor", document.Get(), sfkDocument);
}

void TZEPHSEMainForm::ProjectLoading() {
  // What a load that fails comes back to: the form shown and the element selected, by name (the
  // objects themselves go with the skin).
  if (!FProject->IsRestoring()) {
    TZSEBaseForm* form = DesignDesktop->GetActiveForm();
    TComponent* selected = DesignDesktop->GetSelected();
    FViewBefore = {form ? form->GetName() : String(), selected ? selected->GetName() : String()};
  }
  SendMessage(DesignDesktop->GetHandle(), WM_SETREDRAW, 0, 0);
  DesignDesktop->BeginLoading();
  tvStructure->BeginUpdate();
}

void TZEPHSEMainForm::ProjectLoaded(TZSESkinResources* Resources) {
  // The load ends whatever the project's data holds: left loading and locked, the desktop and the
  // tree would stay blank through every project after it.
  bool ended = false;
  TScopeGuard unlock([this, &ended] {
    try {
      if (!ended) DesignDesktop->EndLoading();
    } catch (...) {
    }
    try {
      tvStructure->EndUpdate();
      SendMessage(DesignDesktop->GetHandle(), WM_SETREDRAW, 1, 0);
      DesignDesktop->Invalidate();
    } catch (...) {
      // Unwinding already: the error that brought it here is the one told.
    }
  });
  // A load that failed brings back the project before: its messages stay with it.
  if (!FProject->IsRestoring()) tlLog->GetRootNode()->DeleteChildren();
  FCommands->UpdateLogButtons();
  // The view state before the rebuild that ends the load: its tree is built with this project's
  // search, not with the one of the project before.
  TObjectHolder<TZCLXMLDocument> document(Resources->LoadDocument(u"SkinEditor"));
  DesignDesktop->LoadViewState(document.Get());
  document.Reset();
  ended = true;
  DesignDesktop->EndLoading();
  ShowFirstForm();
  UpdateCompatibilityWarning();
  ProjectFileNameChanged();
  TZEPHSEGlobalVariables::SetSource(Resources->LoadText(u"CustomVariables"));
  meToDo->SetText(Resources->LoadText(u"ToDo"));
  if (FProject->IsRestoring()) RestoreView();
  Application->ProcessMessages();
  unlock.Dismiss();
  tvStructure->EndUpdate();
  SendMessage(DesignDesktop->GetHandle(), WM_SETREDRAW, 1, 0);
  DesignDesktop->Invalidate();
  // An open localizations editor takes the texts of the skin now loaded, as the skin pages of an
  // open options dialog take its details: Apply never writes one project's into another. A load
  // that failed left the project before, and the edits not yet applied to it.
  if (TZEPHSELocalizationsEditorDialog* texts = TZEPHSELocalizationsEditorDialog::Instance();
      texts && !FProject->IsRestoring())
    texts->Load(*SkinManager()->GetLocalizations());
  if (OptionsDialog())
    OptionsFrames()->Notify({TZEPHSESkinInfoForm::StaticFrameID(), TZEPHSESkinHintsForm::StaticFrameID(),
                             TZEPHSESkinFontsForm::StaticFrameID(), TZEPHSESkinTray::StaticFrameID()},
                            ZEPH_OPTIONS_NOTIFY_LOAD);
}

void TZEPHSEMainForm::RestoreView() {
  TZSEManager* manager = SkinManager();
  TZSEBaseForm* form = FViewBefore.Form.empty() ? nullptr : manager->FindForm(FViewBefore.Form);
  if (form && form != DesignDesktop->GetActiveForm() && DesignDesktop->IsFormShownSeparately(form)) {
    DesignDesktop->SetActiveForm(form);
    // Its tab too.
    DesignDesktop->Rebuild();
  }
  if (FViewBefore.Selected.empty()) return;
  if (auto* selected = dynamic_cast<TComponent*>(manager->FindObject(FViewBefore.Selected)))
    DesignDesktop->Select(selected);
}

void TZEPHSEMainForm::ProjectFileNameChanged() {
  SetCaption(String(ZEPHSEMainFormCaption) + u" - " + FProject->ProjectName());
}

void TZEPHSEMainForm::CoreMessage(Cardinal Message, Integer Param1, void*, HRESULT&) {
  switch (Message) {
    case ZEPH_EVENT_SETTINGS_APPLIED:
      RebuildDesktop();
      UpdateCompatibilityWarning();
      break;
    case ZEPH_EVENT_STATE_CHANGED:
      if (Param1 >= 0 && Param1 < icbPlayerState->GetCount()) icbPlayerState->SetItemIndex(Param1);
      break;
  }
}

// ---- start-up -----------------------------------------------------------------------------------

void ZEPHSEStartCore() {
  CoreSetUserModeDefault(false);
  FormatSettings = TFormatSettings::Invariant();
  CoreSetFolderCreationMask(ZEPH_FOLDERS_EDITOR);
  CoreInitialize();
}

namespace detail {

void MainFormInit() {
  SetOptionsDialogClass([](TComponent* Owner) -> TZEPHOptionsForm* { return Create<TZEPHSEOptionsDialog>(Owner); });
  ScriptDebugOutput = [](const String& Text) {
    if (GMainForm) GMainForm->AddDebugMessage(Text);
  };
}

void MainFormFin() {
  ScriptDebugOutput = nullptr;
  SetOptionsDialogClass(nullptr);
}

}  // namespace detail
