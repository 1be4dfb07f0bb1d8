/*
 * Turns clicks, keys, menu items and file drops in the editor's main window into calls on the
 * project manager, the design desktop, the clipboard and the dialogs. The constructor builds the
 * actions and menus; Attach then stores the window's components in FParts and hooks their events,
 * and Detach unhooks them. Commands that work on an element ask the desktop for its selection when
 * they run. UpdateStates derives from that selection what is enabled, visible and checked, and
 * PropertyChanged ends with it. Notification clears the pointer of a component that is destroyed,
 * so handlers test pointers for null before use.
 */
#include "zephse/main/ZEPHSE.MainForm.Commands.h"

#include <algorithm>
#include <memory>

#include "os/OS.Files.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/script/ZSE.Script.Errors.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.MagnifierGlass.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"
#include "zephse/bindings/ZEPHSE.Bindings.Map.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditor.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.QAT.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Palette.h"
#include "zephse/desktop/ZEPHSE.SkinAnalyzer.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.About.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ChangeParent.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.CopySpecial.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FormsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.GuidelineEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.LocalizationsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/dialogs/propertyeditors/ZEPHSE.Helpers.PropertyEditors.h"
#include "zephse/preview/ZEPHSE.Preview.ContextMenu.h"
#include "zephse/preview/ZEPHSE.Preview.Providers.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zephse/project/ZEPHSE.Project.Helpers.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// The three property-editor pairs the commands use (can edit, edit).
bool CanEditBindings(TObject* Object) { return TZEPHSEBindingPropertyEditor::CanEdit(Object); }
bool EditBindings(TObject* Object) { return TZEPHSEBindingPropertyEditor::Edit(Object); }
bool CanRename(TObject* Object) { return TZEPHSENamePropertyEditor::CanEdit(Object); }
bool Rename(TObject* Object) { return TZEPHSENamePropertyEditor::Edit(Object); }
bool CanEditPlaceInfo(TObject* Object) { return TZEPHSEPlaceInfoPropertyEditor::CanEdit(Object); }
bool EditPlaceInfo(TObject* Object) { return TZEPHSEPlaceInfoPropertyEditor::Edit(Object); }

// The length is tested first because two characters are indexed. "OnLoaded" passes; "O" and
// "onLoaded" do not.
bool BeginsWithOn(const String& Name) { return Name.size() >= 2 && Name[0] == u'O' && Name[1] == u'n'; }

// The annotations of an element, or null.
IPtr<IZSEAnnotations> AnnotationsOf(TObject* Object) {
  // Stays null for a null object and for one that does not support the interface, so callers need
  // a single test.
  IPtr<IZSEAnnotations> result;
  if (Object) Supports(Object, result);
  return result;
}

// Debug lines as a Linux text file writes them.
const Char* const LineBreak = u"\n";
// HighlightClick writes the colour under this name; HighlightShow and StructureNodeBackground read
// it back.
const Char* const HighlightColorKey = u"HighlightColor";
// Holds "1" for a locked element and an empty text after unlocking.
const Char* const PositionLockedKey = u"PositionLocked";

// Layout class index of each add item by its tag (tag 0 groups).
Integer LayoutClassOfTag(NativeInt Tag) { return Tag == 1 ? 1 : Tag == 2 ? 0 : Integer(Tag) - 1; }

// Picks the set of editor colours to read or write. It is evaluated at each call, so a paint after
// a change of mode uses the other set.
Integer AppearanceMode() { return TZCLApplication::IsDarkMode() ? 1 : 0; }

}  // namespace

// ---- construction -----------------------------------------------------------------------------

TZEPHSEMainCommands::TZEPHSEMainCommands(TComponent* AOwner) : TComponent(AOwner) {
  // The window owns the list: a form looks for action shortcuts in its own action lists, and
  // several actions sit only in the element popup, not in the main menu.
  alActions = Create<TActionList>(AOwner ? AOwner : static_cast<TComponent*>(this));
  alActions->SetName(u"alActions");
  using THandler = void (TZEPHSEMainCommands::*)(TObject*);
  // Builds one action and binds its handler. The action belongs to this component while the list
  // belongs to the window when there is one, so SetActionList is what joins the two. The lambda
  // reads alActions, which has to exist before the first call. A Key of 0 leaves the action
  // without a shortcut.
  auto add = [this](const String& Name, const String& Caption, TShortCut Key, THandler Handler) {
    auto* action = Create<TAction>(static_cast<TComponent*>(this));
    action->SetName(Name);
    action->SetCaption(Caption);
    // As the language routine does for an action without a hint of its own, so that a language
    // file repeating the built-in texts changes none.
    action->SetHint(Caption);
    action->SetShortCut(Key);
    action->SetActionList(alActions);
    action->SetOnExecute(TNotifyEvent(this, Handler));
    return action;
  };
  using C = TZEPHSEMainCommands;
  acBuild = add(u"acBuild", u"Build", VK_F9, &C::acBuildExecute);
  acBuildAs = add(u"acBuildAs", u"Build As", ShortCut(VK_F9, scCtrl | scShift), &C::acBuildAsExecute);
  acBuildAndRun = add(u"acBuildAndRun", u"Build and Run...", ShortCut(VK_F9, scCtrl), &C::acBuildAndRunExecute);
  acDescription = add(u"acDescription", u"Description", VK_F4, &C::acDescriptionExecute);
  acEditBindings = add(u"acEditBindings", u"Edit Bindings...", VK_F5, &C::acEditBindingsExecute);
  acEditLocalizations = add(u"acEditLocalizations", u"Custom Localizations...", VK_F7, &C::acEditLocalizationsExecute);
  acEditPlaceInfo = add(u"acEditPlaceInfo", u"Edit Place Info...", VK_F6, &C::acEditPlaceInfoExecute);
  acEmbededFonts = add(u"acEmbededFonts", u"Embeded Fonts", 0, &C::acEmbededFontsExecute);
  acNew = add(u"acNew", u"New", ShortCut(Word('N'), scCtrl), &C::acNewExecute);
  acOpen = add(u"acOpen", u"Open", ShortCut(Word('O'), scCtrl), &C::acOpenExecute);
  acOptions = add(u"acOptions", u"Options", ShortCut(Word('P'), scCtrl), &C::acOptionsExecute);
  acSave = add(u"acSave", u"Save", ShortCut(Word('S'), scCtrl), &C::acSaveExecute);
  acSaveAs = add(u"acSaveAs", u"Save As", ShortCut(Word('S'), scCtrl | scShift), &C::acSaveAsExecute);
  // Copy and Paste have no key of their own; CreateMenus gives Ctrl+C and Ctrl+V to their items in
  // the element popup instead.
  acCopy = add(u"acCopy", u"Copy", 0, &C::acCopyExecute);
  acCopyResources = add(u"acCopyResources", u"CopyResources", 0, &C::acCopyResourcesExecute);
  acCopyStructure = add(u"acCopyStructure", u"Copy Structure", 0, &C::acCopyStructureExecute);
  acCopySpecial = add(u"acCopySpecial", u"CopySpecial", ShortCut(Word('C'), scCtrl | scAlt), &C::acCopySpecialExecute);
  acPaste = add(u"acPaste", u"Paste", 0, &C::acPasteExecute);
  acForms = add(u"acForms", u"Forms...", VK_F11, &C::acFormsExecute);
  acHelp = add(u"acHelp", u"Help", VK_F1, &C::acHelpExecute);
  acHelpCompatibilityMode =
      add(u"acHelpCompatibilityMode", u"acHelpCompatibilityMode", 0, &C::acHelpCompatibilityModeExecute);
  acRename = add(u"acRename", u"acRename", VK_F2, &C::acRenameExecute);
  acCustomProviders = add(u"acCustomProviders", u"Custom Providers...", VK_F10, &C::acCustomProvidersExecute);
  acGuidelinesAdd =
      add(u"acGuidelinesAdd", u"Add Guidline...", ShortCut(Word('G'), scCtrl), &C::acGuidelinesAddExecute);
  acGuidelinesRemoveAll = add(u"acGuidelinesRemoveAll", u"Remove All Guidelines", 0, &C::acGuidelinesRemoveAllExecute);
  acGuidelinesToggle =
      add(u"acGuidelinesToggle", u"Show Guidlines", ShortCut(Word('L'), scCtrl), &C::acGuidelinesToggleExecute);
  acResourceRepository =
      add(u"acResourceRepository", u"Resource Repository...", VK_F8, &C::acResourceRepositoryExecute);
  acBindingMap = add(u"acBindingMap", u"View Binding Map...", ShortCut(VK_F5, scAlt), &C::acBindingMapExecute);
  acLockPosition = add(u"acLockPosition", String(), 0, &C::acLockPositionExecute);
  // Both position actions share one execute and one update handler, which tell them apart by the
  // sender.
  acUnlockPosition = add(u"acUnlockPosition", String(), 0, &C::acLockPositionExecute);

  acEditBindings->SetVisible(false);
  acEditPlaceInfo->SetVisible(false);
  // The state of these five depends on more than which element is selected, for example on the
  // clipboard's content or on a help file being present. Each therefore has an update handler
  // besides the direct calls that UpdateStates makes.
  acPaste->OnUpdate = TNotifyEvent(this, &C::acPasteUpdate);
  acHelp->OnUpdate = TNotifyEvent(this, &C::acHelpUpdate);
  acGuidelinesToggle->OnUpdate = TNotifyEvent(this, &C::acGuidelinesToggleUpdate);
  acLockPosition->OnUpdate = TNotifyEvent(this, &C::acLockPositionUpdate);
  acUnlockPosition->OnUpdate = TNotifyEvent(this, &C::acLockPositionUpdate);
  // Positions in the editor's action images (0 open and 1 save are shared with the dialogs).
  const std::pair<TAction*, Integer> images[] = {
      {acOpen, 0},
      {acSave, 1},
      {acNew, 2},
      {acSaveAs, 3},
      {acBuild, 4},
      {acBuildAs, 5},
      {acBuildAndRun, 6},
      {acDescription, 7},
      {acEmbededFonts, 8},
      {acEditLocalizations, 9},
      {acCustomProviders, 10},
      {acResourceRepository, 11},
      {acForms, 12},
      {acOptions, 13},
      {acCopy, 14},
      {acPaste, 15},
      {acHelp, 16},
      {acGuidelinesAdd, 17},
      {acBindingMap, 18},
      {acEditBindings, 19},
      {acEditPlaceInfo, 20},
      {acLockPosition, 21},
      {acUnlockPosition, 22},
  };
  // Actions missing from the table, such as acRename and acCopySpecial, are given no image index
  // here.
  for (const auto& [action, index] : images) action->SetImageIndex(index);
  // The editor data may be absent; the indices are then set all the same, but the list gets no
  // images and the menus below get none either.
  if (TdmSkinEditorData* dm = dmSkinEditorData()) alActions->SetImages(dm->GetImageList(u"ilActionImages"));

  // Has to follow the creation of the actions, because the menu items are bound to them, and to
  // precede UpdateStates, which reaches into the menus.
  CreateMenus();
  // The menus show the glyphs of their actions.
  if (TCustomImageList* images = alActions->GetImages())
    for (TZCLPopupMenu* menu : {pmMainMenu, pmElements, pmGuidelines, pmRuler}) menu->SetImages(images);
  // FParts is still empty, so this sets the states for no selection; Attach runs it again with the
  // real desktop.
  UpdateStates();
}

TZEPHSEMainCommands::~TZEPHSEMainCommands() {
  // PropertyChanged may have queued a rebuild that has not run yet. Left in the queue, it would be
  // called on a destroyed object.
  TZCLMainThread::RemoveQueuedMethod(TThreadMethod(this, &TZEPHSEMainCommands::QueuedRebuild));
}

void TZEPHSEMainCommands::BeforeDestruction() {
  // Unhooked while this object is still whole. Otherwise components that live longer would keep
  // delegates pointing at it.
  Detach();
  inherited::BeforeDestruction();
}

// Calls Proc with each component pointer by reference, so that Proc can also set it to null. The
// pointers have different classes, hence a generic lambda as Proc. Project, DefaultLayout and the
// caption callback are not visited. A component added to the struct has to be added here too, or
// its pointer would outlive it.
template <class F>
void TZEPHSEMainCommands::ForEachPart(F&& Proc) {
  TZEPHSEMainWindowParts& p = FParts;
  Proc(p.Window), Proc(p.DesignDesktop), Proc(p.dpMain), Proc(p.dpStructure), Proc(p.dpInspector);
  Proc(p.dpClient), Proc(p.dpLoupe), Proc(p.dpToDo), Proc(p.dpDebugMessages), Proc(p.tcTree);
  Proc(p.tcObjectInspector), Proc(p.tvStructure), Proc(p.seStructure), Proc(p.tvObjectInspector);
  Proc(p.lbCompatibilityWarning), Proc(p.lbPlace), Proc(p.lbSize), Proc(p.lbZOrder), Proc(p.lbLoupeCursor);
  Proc(p.lbLoupeColor), Proc(p.DesktopTabs), Proc(p.ruHorizontal), Proc(p.ruVertical), Proc(p.pnlDesktopTools);
  Proc(p.pbDesktopColor), Proc(p.pbLoupeColor), Proc(p.pbGridColor), Proc(p.icbPlayerState), Proc(p.btnSnapshot);
  Proc(p.btnDockChildren), Proc(p.btnLogClear), Proc(p.btnLogSave), Proc(p.btnLogCopy), Proc(p.cbZoomFactor);
  Proc(p.seZoom), Proc(p.cbShowGrid), Proc(p.spZoom), Proc(p.meToDo), Proc(p.tlLog), Proc(p.cbPalette);
  Proc(p.DropTarget);
}

void TZEPHSEMainCommands::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The answer to the FreeNotification calls in Attach. Casting to TComponent makes pointers of
  // different classes comparable; after the reset, the null tests in the handlers cover the
  // destroyed component.
  ForEachPart([AComponent](auto*& Part) {
    if (static_cast<TComponent*>(Part) == AComponent) Part = nullptr;
  });
}

// Takes back the event hooks of Attach on the components that still exist. On the first Attach all
// pointers are null and nothing happens; a second call in a row only assigns null again. FParts
// keeps its values, and the desktop's links to the inspector, the structure tree, the search box
// and the rulers stay as they are.
void TZEPHSEMainCommands::Detach() {
  TZEPHSEMainWindowParts& p = FParts;
  if (p.Window) p.Window->OnMouseWheel = nullptr;
  if (TZEPHSEDesignDesktop* desktop = p.DesignDesktop) {
    desktop->OnSelectionChanged = nullptr;
    desktop->OnStructureChanged = nullptr;
    desktop->OnUpdatePlaceInfo = nullptr;
    desktop->OnRename = nullptr;
    desktop->OnZoomFactorChanged = nullptr;
    desktop->OnDockChildrenForms = nullptr;
    // A popup is taken off only when it is the one from here; a menu assigned by other code since
    // then stays.
    if (desktop->GetPopupMenuComponent() == pmElements) desktop->SetPopupMenuComponent(nullptr);
    if (desktop->GetPopupMenuForGuideline() == pmGuidelines) desktop->SetPopupMenuForGuideline(nullptr);
    // The toolbar items refer to actions owned by this component, so they have to go before the
    // actions do.
    if (TZEPHSEDesignDesktopQuickAccessToolbarItems* items = desktop->GetQuickAccessToolbarItems()) items->Clear();
  }
  for (TZEPHSERuler* ruler : {p.ruHorizontal, p.ruVertical})
    if (ruler && ruler->GetPopupMenuComponent() == pmRuler) ruler->SetPopupMenuComponent(nullptr);
  if (p.tvObjectInspector) {
    TZCLObjectInspectorSubClass* sub = p.tvObjectInspector->GetSubClass();
    sub->OnPropertyAdd = nullptr;
    sub->OnPropertyChanged = nullptr;
    sub->OnPropertyGetGroupName = nullptr;
    sub->OnPopulated = nullptr;
  }
  if (p.tcObjectInspector) p.tcObjectInspector->OnTabChanged = nullptr;
  if (p.tcTree) p.tcTree->OnTabChanged = nullptr;
  if (p.tvStructure) {
    TZCLTreeListSubClass* sub = p.tvStructure->GetSubClass();
    sub->OnDragSortingNodeOver = nullptr;
    sub->OnDragSortingNodeDrop = nullptr;
    sub->OnGetNodeBackground = nullptr;
  }
  // The element type is spelled out because the pointers have different classes, from which no
  // common type can be deduced.
  for (TControl* control : std::initializer_list<TControl*>{p.lbCompatibilityWarning, p.pbDesktopColor, p.btnSnapshot,
                                                            p.btnDockChildren, p.cbShowGrid, p.seZoom, p.pbGridColor,
                                                            p.btnLogClear, p.btnLogCopy, p.btnLogSave})
    if (control) control->OnClick = nullptr;
  for (TZCLPaintBox* box : {p.pbDesktopColor, p.pbLoupeColor, p.pbGridColor})
    if (box) box->OnPaint = nullptr;
  if (p.icbPlayerState) p.icbPlayerState->OnSelect = nullptr;
  if (p.cbZoomFactor) {
    p.cbZoomFactor->OnSelect = nullptr;
    p.cbZoomFactor->OnKeyDown = nullptr;
  }
  if (p.spZoom) p.spZoom->OnChange = nullptr;
  if (p.seZoom) p.seZoom->OnUpdate = nullptr;
  if (p.DropTarget) p.DropTarget->OnDrop = nullptr;
}

// Appends an item that takes its caption, shortcut, state and click from the action, so
// UpdateStates only has to change the action. The item is returned so that the caller can adjust
// it, as is done for the keys of Copy and Paste.
TMenuItem* TZEPHSEMainCommands::AddActionItem(TMenuItem* Parent, TAction* Action) {
  auto* item = Create<TZCLMenuItem>(static_cast<TComponent*>(this));
  item->SetAction(Action);
  Parent->Add(item);
  return item;
}

// Appends an item that has no action behind it. An empty Name leaves it unnamed, which separators
// and repeated items such as recent files rely on: two components of one owner cannot carry the
// same name.
TMenuItem* TZEPHSEMainCommands::AddItem(TMenuItem* Parent, const String& Name, const String& Caption,
                                        TNotifyEvent OnClick, TShortCut ShortCut) {
  auto* item = Create<TZCLMenuItem>(static_cast<TComponent*>(this));
  if (!Name.empty()) item->SetName(Name);
  item->SetCaption(Caption);
  item->SetShortCut(ShortCut);
  item->OnClick = OnClick;
  Parent->Add(item);
  return item;
}

// Creates the main menu and the three popups. Items are appended, so the order of the calls is the
// order on screen, and a submenu's parent has to be created before its entries. The template items
// and the recent files are not made here; RebuildTemplateMenu and RecentFilesShow add them later.
void TZEPHSEMainCommands::CreateMenus() {
  using C = TZEPHSEMainCommands;
  auto popup = [this](const String& Name) {
    auto* menu = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
    menu->SetName(Name);
    return menu;
  };
  // A caption of "-" is the VCL's way to mark a separator line.
  auto separator = [this](TMenuItem* Parent) { return AddItem(Parent, String(), u"-", TNotifyEvent()); };

  pmMainMenu = popup(u"pmMainMenu");
  TMenuItem* root = pmMainMenu->GetItems();
  miFile = AddItem(root, u"miFile", u"File", TNotifyEvent());
  AddActionItem(miFile, acNew);
  AddActionItem(miFile, acOpen);
  AddActionItem(miFile, acSave);
  AddActionItem(miFile, acSaveAs);
  separator(miFile);
  miImport = AddItem(miFile, u"miImport", u"Import", TNotifyEvent(this, &C::ImportClick));
  miExport = AddItem(miFile, u"miExport", u"Export", TNotifyEvent(this, &C::ExportClick));
  separator(miFile);
  bsiRecentFiles = AddItem(miFile, u"bsiRecentFiles", u"Recent Projects", TNotifyEvent());
  // OnShow belongs to TZCLMenuItem, and the cast holds because AddItem creates exactly that class.
  // RecentFilesShow refills the submenu from there.
  static_cast<TZCLMenuItem*>(bsiRecentFiles)->OnShow = TNotifyEvent(this, &C::RecentFilesShow);
  // Stays disabled until RecentFilesShow has found at least one file.
  bsiRecentFiles->SetEnabled(false);
  separator(miFile);
  miExit = AddItem(miFile, u"miExit", u"Exit", TNotifyEvent(this, &C::ExitClick));

  miProject = AddItem(root, u"miProject", u"Project", TNotifyEvent());
  AddActionItem(miProject, acBuild);
  AddActionItem(miProject, acBuildAndRun);
  AddActionItem(miProject, acBuildAs);
  separator(miProject);
  AddActionItem(miProject, acEmbededFonts);
  AddActionItem(miProject, acDescription);
  AddActionItem(miProject, acEditLocalizations);
  AddActionItem(miProject, acCustomProviders);
  miCustomVariables = AddItem(miProject, u"miCustomVariables", u"Custom Variables...",
                              TNotifyEvent(this, &C::CustomVariablesClick), VK_F12);
  separator(miProject);
  AddActionItem(miProject, acResourceRepository);
  AddActionItem(miProject, acForms);
  miLinter = AddItem(miProject, u"miLinter", u"Skin Linter", TNotifyEvent(this, &C::LinterClick));
  separator(miProject);
  AddActionItem(miProject, acOptions);

  miDesktop = AddItem(root, u"miDesktop", u"Desktop", TNotifyEvent());
  miRulers = AddItem(miDesktop, u"miRulers", u"Rulers", TNotifyEvent(this, &C::RulersClick));
  static_cast<TZCLMenuItem*>(miRulers)->OnShow = TNotifyEvent(this, &C::RulersShow);
  separator(miDesktop);
  AddActionItem(miDesktop, acGuidelinesToggle);
  AddActionItem(miDesktop, acGuidelinesAdd);
  AddActionItem(miDesktop, acGuidelinesRemoveAll);

  miWindows = AddItem(root, u"miWindows", u"Windows", TNotifyEvent());
  // The position in this table becomes the item's tag and the index into the panel arrays of
  // WindowShow and WindowClick, so all three have to keep the same order.
  const std::pair<const Char*, TShortCut> windows[] = {
      {u"Inspector", ShortCut(Word('I'), scShift | scAlt)}, {u"Loupe", ShortCut(Word('M'), scCtrl)},
      {u"Structure", ShortCut(VK_F11, scShift | scAlt)},    {u"DebugMessage", ShortCut(Word('M'), scShift | scAlt)},
      {u"To-Do", ShortCut(Word('N'), scShift | scAlt)},
  };
  for (Integer i = 0; i < 5; ++i) {
    TMenuItem* item = AddItem(miWindows, u"miWindow" + IntToStr(i), windows[i].first,
                              TNotifyEvent(this, &C::WindowClick), windows[i].second);
    item->SetTag(i);
    static_cast<TZCLMenuItem*>(item)->OnShow = TNotifyEvent(this, &C::WindowShow);
    // Kept so that WindowShow can set all five check marks, whichever item raised the event.
    FWindowItems[i] = item;
  }
  separator(miWindows);
  miWindowsReset = AddItem(miWindows, u"miWindowsReset", u"Reset", TNotifyEvent(this, &C::WindowsResetClick));

  miHelpMenu = AddItem(root, u"miHelpMenu", u"?", TNotifyEvent());
  AddActionItem(miHelpMenu, acHelp);
  miAbout = AddItem(miHelpMenu, u"miAbout", u"About", TNotifyEvent(this, &C::AboutClick));

  // The design desktop's element popup.
  pmElements = popup(u"pmElements");
  root = pmElements->GetItems();
  // Listed in the order of the menu, not of the tags: 6 stands between 3 and 4. LayoutItemClick
  // derives the layout class from the tag, so a changed tag would create a different kind of item.
  const std::pair<NativeInt, const Char*> layoutItems[] = {
      {0, u"Group Items"},   {1, u"Add Texture"},    {2, u"Add Container"},   {3, u"Add Tabbed Group"},
      {6, u"Add Dock Site"}, {4, u"Add Split View"}, {5, u"Add Scroll View"},
  };
  for (const auto& [tag, caption] : layoutItems) {
    TMenuItem* item =
        AddItem(root, u"miLayoutItem" + IntToStr(Integer(tag)), caption, TNotifyEvent(this, &C::LayoutItemClick));
    item->SetTag(tag);
    // Only the grouping item needs a member, because UpdateStates enables it on its own; the add
    // items are found there by handler and tag.
    if (tag == 0) miGroupItems = item;
  }
  separator(root);
  // The action has no key, so the menu item carries Ctrl+C itself.
  AddActionItem(root, acCopy)->SetShortCut(ShortCut(Word('C'), scCtrl));
  AddActionItem(root, acCopyResources);
  AddActionItem(root, acCopyStructure);
  AddActionItem(root, acCopySpecial);
  miPaste = AddActionItem(root, acPaste);
  miPaste->SetShortCut(ShortCut(Word('V'), scCtrl));
  miClone =
      AddItem(root, u"miClone", u"Clone", TNotifyEvent(this, &C::CloneClick), ShortCut(Word('V'), scCtrl | scShift));
  separator(root);
  miMakeVisible = AddItem(root, u"miMakeVisible", u"Make Visible", TNotifyEvent(this, &C::MakeVisibleClick));
  miAdjustToTexture = AddItem(root, u"miAdjustToTexture", u"acAdjustToTexture",
                              TNotifyEvent(this, &C::AdjustToTextureClick), ShortCut(Word('J'), scCtrl));
  separator(root);
  miHighlight = AddItem(root, u"miHighlight", u"Highlight", TNotifyEvent());
  // HighlightShow hides the whole submenu for an element without annotations and marks the current
  // colour.
  static_cast<TZCLMenuItem*>(miHighlight)->OnShow = TNotifyEvent(this, &C::HighlightShow);
  separator(root);
  miChangeParent = AddItem(root, u"miChangeParent", u"Change parent...", TNotifyEvent(this, &C::ChangeParentClick));
  AddActionItem(root, acEditBindings);
  AddActionItem(root, acBindingMap);
  AddActionItem(root, acEditPlaceInfo);
  AddActionItem(root, acRename);
  separator(root);
  miDelete = AddItem(root, u"miDelete", u"acDelete", TNotifyEvent(this, &C::DeleteClick), VK_DELETE);

  pmGuidelines = popup(u"pmGuidelines");
  miGuidelineMove =
      AddItem(pmGuidelines->GetItems(), u"miGuidelineMove", u"Move...", TNotifyEvent(this, &C::GuidelineMoveClick));
  miGuidelineMove->SetDefault(true);  // what a double click on a guideline runs
  miGuidelineRemove =
      AddItem(pmGuidelines->GetItems(), u"miGuidelineRemove", u"Remove", TNotifyEvent(this, &C::GuidelineRemoveClick));

  pmRuler = popup(u"pmRuler");
  AddActionItem(pmRuler->GetItems(), acGuidelinesAdd);
  AddActionItem(pmRuler->GetItems(), acGuidelinesToggle);
  separator(pmRuler->GetItems());
  AddActionItem(pmRuler->GetItems(), acGuidelinesRemoveAll);

  // Needs miHighlight from above. The colours are fixed, so one fill is enough.
  FillHighlightMenu();
}

// Connects the commands to a window's components. It may run again with other components, since
// the earlier ones are unhooked first. Each group of events is hooked only when its component
// exists, so a window may leave out panels.
void TZEPHSEMainCommands::Attach(const TZEPHSEMainWindowParts& Parts) {
  using C = TZEPHSEMainCommands;
  // Has to run before the assignment: it works on the old FParts, and afterwards the earlier
  // components could no longer be reached.
  Detach();
  FParts = Parts;
  // Asks each component to report its destruction to Notification. Without this, the null tests in
  // the handlers would pass on pointers to destroyed components.
  ForEachPart([this](auto* Part) {
    if (Part) static_cast<TComponent*>(Part)->FreeNotification(this);
  });
  if (TZCLLocalizableForm* window = FParts.Window) {
    // The menu bar is created once, at the first call that has a window; a later call reuses it
    // and moves it to the new parent.
    if (!MainMenu) MainMenu = Create<TZCLMainMenu>(static_cast<TComponent*>(this));
    MainMenu->SetName(u"MainMenu");
    MainMenu->SetAlign(alTop);
    MainMenu->SetMenu(pmMainMenu);
    MainMenu->SetParent(window);
    window->OnMouseWheel = TMouseWheelEvent(this, &C::WindowMouseWheel);
  }
  if (TZEPHSEDesignDesktop* desktop = FParts.DesignDesktop) {
    desktop->OnSelectionChanged = TNotifyEvent(this, &C::DesktopSelectionChanged);
    desktop->OnStructureChanged = TNotifyEvent(this, &C::DesktopStructureChanged);
    desktop->OnUpdatePlaceInfo = TNotifyEvent(this, &C::DesktopPlaceInfo);
    desktop->OnRename = TZEPHSEElementEvent(this, &C::DesktopRename);
    desktop->OnZoomFactorChanged = TNotifyEvent(this, &C::DesktopZoomChanged);
    desktop->OnDockChildrenForms = TNotifyEvent(this, &C::DesktopDockChildren);
    desktop->SetPopupMenu(pmElements);
    desktop->SetPopupMenuForGuideline(pmGuidelines);
    // Only panels that exist are handed over, so a missing one does not overwrite a link the
    // desktop already has.
    if (FParts.tvObjectInspector) desktop->SetObjectInspector(FParts.tvObjectInspector);
    if (FParts.tvStructure) desktop->SetStructureBrowser(FParts.tvStructure);
    if (FParts.seStructure) desktop->SetStructureBrowserSearchBox(FParts.seStructure);
    if (FParts.cbPalette) desktop->SetComponentBar(FParts.cbPalette);
    if (FParts.DesktopTabs) desktop->SetDesktopTabs(FParts.DesktopTabs);
    if (FParts.ruHorizontal) desktop->SetRulerHorz(FParts.ruHorizontal);
    if (FParts.ruVertical) desktop->SetRulerVert(FParts.ruVertical);
    // The quick access toolbar beside the selection, with the small glyphs of its own list.
    if (TZEPHSEDesignDesktopQuickAccessToolbarItems* items = desktop->GetQuickAccessToolbarItems()) {
      // Emptied first, so that the strip holds exactly the five items added below.
      items->Clear();
      Integer image = 0;
      for (TAction* action : {acEditPlaceInfo, acEditBindings, acBindingMap, acLockPosition, acUnlockPosition}) {
        auto* item = static_cast<TZEPHSEDesignDesktopQuickAccessToolbarItem*>(items->Add());
        item->SetAction(action);
        // Follows SetAction because the action has an index of its own into the other image list.
        // acEditPlaceInfo, for example, has 20 there and needs 0 here, and acUnlockPosition has 22
        // there and needs 4 here.
        item->SetImageIndex(image++);
      }
    }
    if (TdmSkinEditorData* dm = dmSkinEditorData())
      desktop->SetQuickAccessToolbarImages(dm->GetImageList(u"ilDesignToolPalette"));
  }
  for (TZEPHSERuler* ruler : {FParts.ruHorizontal, FParts.ruVertical})
    if (ruler) ruler->SetPopupMenu(pmRuler);
  if (TZCLObjectInspector* inspector = FParts.tvObjectInspector) {
    // These events arrive while the inspector fills itself and while the user edits: they filter
    // the properties, name their groups, open a single root row and pass changes on to
    // PropertyChanged.
    TZCLObjectInspectorSubClass* sub = inspector->GetSubClass();
    sub->OnPropertyAdd = TZCLObjectInspectorPropertyAddEvent(this, &C::InspectorPropertyAdd);
    sub->OnPropertyChanged = TZCLObjectInspectorPropertyChangedEvent(this, &C::InspectorPropertyChanged);
    sub->OnPropertyGetGroupName = TZCLTreeListGetNodeGroupEvent(this, &C::InspectorGroupName);
    sub->OnPopulated = TNotifyEvent(this, &C::InspectorPopulated);
  }
  if (FParts.tcObjectInspector)
    FParts.tcObjectInspector->OnTabChanged = TZCLTabsActiveChangeEvent(this, &C::InspectorTabChanged);
  if (FParts.tcTree) FParts.tcTree->OnTabChanged = TZCLTabsActiveChangeEvent(this, &C::StructureTabChanged);
  if (TZCLTreeList* tree = FParts.tvStructure) {
    TZCLTreeListSubClass* sub = tree->GetSubClass();
    sub->OnDragSortingNodeOver = TZCLTreeListDragSortingNodeOverEvent(this, &C::StructureDragOver);
    sub->OnDragSortingNodeDrop = TZCLTreeListDragSortingNodeDropEvent(this, &C::StructureDrop);
    sub->OnGetNodeBackground = TZCLTreeListGetNodeBackgroundEvent(this, &C::StructureNodeBackground);
  }
  // A click on the banner runs the same handler as the acHelpCompatibilityMode action.
  if (FParts.lbCompatibilityWarning)
    FParts.lbCompatibilityWarning->OnClick = TNotifyEvent(this, &C::acHelpCompatibilityModeExecute);
  if (FParts.pbDesktopColor) {
    FParts.pbDesktopColor->OnPaint = TNotifyEvent(this, &C::DesktopColorPaint);
    FParts.pbDesktopColor->OnClick = TNotifyEvent(this, &C::DesktopColorClick);
  }
  if (FParts.icbPlayerState) FParts.icbPlayerState->OnSelect = TNotifyEvent(this, &C::PlayerStateSelect);
  if (FParts.cbZoomFactor) {
    FParts.cbZoomFactor->OnSelect = TNotifyEvent(this, &C::ZoomSelect);
    FParts.cbZoomFactor->OnKeyDown = TKeyEvent(this, &C::ZoomKeyDown);
  }
  if (FParts.btnSnapshot) FParts.btnSnapshot->OnClick = TNotifyEvent(this, &C::SnapshotClick);
  if (FParts.btnDockChildren) FParts.btnDockChildren->OnClick = TNotifyEvent(this, &C::DockChildrenClick);
  if (TZCLSpinEdit* spin = FParts.spZoom) {
    // The limits 2 and 50 are repeated in LoupeZoomChange and have to be changed together. They
    // are set before OnChange is hooked, so a value they correct does not reach the handler from
    // here; the direct call further down applies it.
    spin->GetOptionsValue()->SetMinValue(2);
    spin->GetOptionsValue()->SetMaxValue(50);
    spin->OnChange = TNotifyEvent(this, &C::LoupeZoomChange);
  }
  if (FParts.cbShowGrid) FParts.cbShowGrid->OnClick = TNotifyEvent(this, &C::LoupeGridClick);
  if (FParts.seZoom) {
    FParts.seZoom->OnUpdate = TNotifyEvent(this, &C::LoupeUpdate);
    FParts.seZoom->OnClick = TNotifyEvent(this, &C::LoupeClick);
  }
  if (FParts.pbLoupeColor) FParts.pbLoupeColor->OnPaint = TNotifyEvent(this, &C::LoupeColorPaint);
  if (FParts.pbGridColor) {
    FParts.pbGridColor->OnPaint = TNotifyEvent(this, &C::GridColorPaint);
    FParts.pbGridColor->OnClick = TNotifyEvent(this, &C::GridColorClick);
  }
  if (FParts.btnLogClear) FParts.btnLogClear->OnClick = TNotifyEvent(this, &C::LogClearClick);
  if (FParts.btnLogCopy) FParts.btnLogCopy->OnClick = TNotifyEvent(this, &C::LogCopyClick);
  if (FParts.btnLogSave) FParts.btnLogSave->OnClick = TNotifyEvent(this, &C::LogSaveClick);
  if (FParts.DropTarget) FParts.DropTarget->OnDrop = TZCLDropTargetDropEvent(this, &C::FilesDropped);

  // The events report only later changes, so the zoom box, the template items, the loupe, the
  // place labels and the command states are brought up by hand once.
  FillZoomBox();
  RebuildTemplateMenu();
  // Guarded here because LoupeZoomChange reads the spin box without a test of its own.
  if (FParts.spZoom) LoupeZoomChange(FParts.spZoom);
  DesktopPlaceInfo(nullptr);
  UpdateStates();
}

// ---- shared -----------------------------------------------------------------------------------

HWND TZEPHSEMainCommands::OwnerWindow() const {
  // HandleAllocated is asked first because GetHandle would create a window handle that does not
  // exist yet. Without one, dialogs get the editor's registered main window as owner.
  if (FParts.Window && FParts.Window->HandleAllocated()) return FParts.Window->GetHandle();
  return ZEPHSEMainWindow();
}

// True means that the current project may be replaced, which also holds when there is no project.
// New, the templates, recent files and dropped files ask here first and do nothing on false.
bool TZEPHSEMainCommands::CloseQuery() { return !FParts.Project || FParts.Project->CloseQuery(); }

// Null when there is no desktop or nothing is selected; commands have to expect both.
TComponent* TZEPHSEMainCommands::Selection() const {
  return FParts.DesignDesktop ? FParts.DesignDesktop->GetSelected() : nullptr;
}

// Fills the box with 17 steps, 100 to 500 percent, and then selects the one the desktop uses.
void TZEPHSEMainCommands::FillZoomBox() {
  TZCLComboBox* box = FParts.cbZoomFactor;
  if (!box) return;
  // While this is set, ZoomSelect returns at once, so changes to the list do not set the desktop's
  // zoom.
  FUpdatingZoom = true;
  box->GetItems()->Clear();
  // The percentage itself is stored in the item's object slot. No object stands behind that
  // pointer: it must never be dereferenced or freed, only cast back to a number as ZoomSelect and
  // DesktopZoomChanged do.
  for (Integer percent = 100; percent <= 500; percent += 25)
    box->GetItems()->AddObject(IntToStr(percent) + u"%", reinterpret_cast<TObject*>(NativeInt(percent)));
  FUpdatingZoom = false;
  // Clearing the list dropped the selected item; this finds the desktop's zoom in the new one.
  DesktopZoomChanged(nullptr);
}

// Makes 19 items: claNone, then the hues 0, 30 and so on up to 240 at lightness 128, and the same
// nine hues at 192. All but the first are fully opaque. Clearing first allows a repeated call.
void TZEPHSEMainCommands::FillHighlightMenu() {
  miHighlight->Clear();
  std::vector<TAlphaColor> colors{claNone};
  for (Byte lightness : {Byte(128), Byte(192)})
    for (Integer hue = 0; hue <= 240; hue += 30)
      colors.push_back(TAlphaColorHelper::FromColorRaw(TZCLColors::HSLToColorBytes(Byte(hue), 128, lightness), 255));
  for (TAlphaColor color : colors) {
    TMenuItem* item = AddItem(miHighlight, String(), TAlphaColorHelper::ToString(color),
                              TNotifyEvent(this, &TZEPHSEMainCommands::HighlightClick));
    // The tag carries the colour's bits. HighlightClick stores them in the annotations and
    // HighlightShow compares them, so neither depends on the caption.
    item->SetTag(NativeInt(color));
    // The colour as a 16 x 16 square in front of its text.
    const std::vector<TZCLPixel32> pixels(16 * 16, TAlphaColorHelper::ToPixel(color));
    TZCLSkinImageSet* set = static_cast<TZCLMenuItem*>(item)->GetGlyph()->GetImageSet();
    set->Clear();
    set->GetItem(0)->LoadFromBits(pixels.data(), 16, 16);
  }
}

// Replaces the template items of the File menu. Their captions are built from the caption acNew
// has now, so a changed caption shows in them only after another call.
void TZEPHSEMainCommands::RebuildTemplateMenu() {
  for (TMenuItem* item : FTemplateItems) Free(item);
  FTemplateItems.clear();
  TObjectHolder<TZCLStringList> names(Create<TZCLStringList>());
  TZEPHSEProjectManager::GetTemplateNames(names.Get());
  Integer at = 0;
  // The place is searched for after the old items are gone. With acNew as the first entry, at
  // becomes 1 and the templates take the positions 1, 2 and so on; without an acNew item they
  // would start at the top.
  for (Integer i = 0; i < miFile->GetCount(); ++i)
    if (miFile->GetItem(i)->GetAction() == acNew) at = i + 1;
  for (Integer i = 0; i < names->GetCount(); ++i) {
    auto* item = Create<TZCLMenuItem>(static_cast<TComponent*>(this));
    item->SetCaption(acNew->GetCaption() + u" - " + names->GetStrings(i));
    // The tag is the index in the list of template names, which TemplateClick passes to
    // NewFromTemplate. It is valid only as long as that list keeps its order.
    item->SetTag(i);
    item->OnClick = TNotifyEvent(this, &TZEPHSEMainCommands::TemplateClick);
    miFile->Insert(at + i, item);
    FTemplateItems.push_back(item);
  }
}

// ---- states -----------------------------------------------------------------------------------

void TZEPHSEMainCommands::UpdateStates() {
  // May be null. The helpers below are asked with it all the same, and a dynamic_cast of null
  // gives null, so no selection needs no branch of its own.
  TComponent* s = Selection();
  for (TAction* action : {acBindingMap, acCopy, acCopyResources, acCopySpecial, acCopyStructure})
    action->SetEnabled(s != nullptr);
  miGroupItems->SetEnabled(TZEPHSELayoutHelper::CanGroup(s));
  // Asked once for all add items, since the answer depends on the selection and not on the kind of
  // item.
  const bool canAdd = TZEPHSELayoutHelper::CanAddLayoutItem(s);
  for (Integer i = 0; i < pmElements->GetItems()->GetCount(); ++i) {
    TMenuItem* item = pmElements->GetItems()->GetItem(i);
    // Recognises the add items by handler and tag, so separators and other entries may be moved
    // freely. The grouping item has the same handler but the tag 0: it stays visible and is only
    // disabled.
    if (item->OnClick == TNotifyEvent(this, &TZEPHSEMainCommands::LayoutItemClick) && item->GetTag() != 0)
      item->SetVisible(canAdd);
  }
  miChangeParent->SetEnabled(dynamic_cast<TZSEControl*>(s) || dynamic_cast<TZSELayoutCustomItem*>(s));
  miDelete->SetEnabled(TZEPHSEDeletionHelper::CanDelete(s));
  miMakeVisible->SetVisible(dynamic_cast<TZSEControl*>(s) != nullptr);
  miClone->SetVisible(TZEPHSECloneHelper::CanClone(s));
  miAdjustToTexture->SetEnabled(TZEPHSEAdjustToTextureHelper::CanAdjustToTexture(s));
  const std::pair<TAction*, bool> editors[] = {
      {acEditPlaceInfo, CanEditPlaceInfo(s)},
      {acEditBindings, CanEditBindings(s)},
      {acRename, CanRename(s)},
  };
  // These three are hidden as well as disabled, so they take no room in the popup when the element
  // cannot be edited that way.
  for (const auto& [action, can] : editors) {
    action->SetEnabled(can);
    action->SetVisible(can);
  }
  // Called directly, so the states are right at once and not only at the actions' next update. The
  // position handler runs twice because it sets only the action it is given.
  acPasteUpdate(acPaste);
  acLockPositionUpdate(acLockPosition);
  acLockPositionUpdate(acUnlockPosition);
  acGuidelinesToggleUpdate(acGuidelinesToggle);
  acHelpUpdate(acHelp);
  UpdateLogButtons();
}

// Enables Paste for the selection and chooses its caption. The language text holds two captions
// separated by "|": with "Paste|Paste Structure", part 1 is shown when CanPaste allows pasting and
// reports a structure, and part 0 in all other cases.
void TZEPHSEMainCommands::acPasteUpdate(TObject*) {
  bool structure = false;
  const bool can = TZEPHSEClipboard::CanPaste(Selection(), structure);
  acPaste->SetEnabled(can);
  // Without a window there is no localized section to ask for, so the fixed name serves.
  const String section = FParts.Window ? FParts.Window->GetLocalizedSection() : String(u"ZEPHSEMainForm");
  const String text = LangGet(section, u"acPaste", u"Paste|Paste Structure");
  String caption = LangExtractPart(text, structure && can ? 1 : 0);
  // A translation may consist of a single part; the first caption then serves both cases.
  if (caption.empty()) caption = LangExtractPart(text, 0);
  acPaste->SetCaption(caption);
}

void TZEPHSEMainCommands::acLockPositionUpdate(TObject* Sender) {
  auto* action = static_cast<TAction*>(Sender);
  // The lock action's image name is "1", the unlock action's is empty: each shows while the
  // element's value differs from it.
  const String imageName = action == acLockPosition ? String(u"1") : String();
  IPtr<IZSEAnnotations> annotations = AnnotationsOf(Selection());
  // With a stored "1" the lock action compares "1" with "1" and hides, while the unlock action
  // compares "1" with the empty text and shows. With an empty value it is the other way round.
  // Without annotations both are hidden.
  action->SetVisible(annotations && annotations->GetValue(PositionLockedKey) != imageName);
}

// Mirrors the guidelines of the desktop's current form. Adding and removing are offered only while
// they are visible.
void TZEPHSEMainCommands::acGuidelinesToggleUpdate(TObject*) {
  TZEPHSEDesignDesktopFormGuidelines* list = FParts.DesignDesktop ? FParts.DesignDesktop->CurrentGuidelines() : nullptr;
  const bool shown = list && list->GetVisible();
  acGuidelinesToggle->SetChecked(shown);
  acGuidelinesAdd->SetEnabled(shown);
  // The list may be null, but then shown is false and the count is not read.
  acGuidelinesRemoveAll->SetEnabled(shown && list->GetCount() > 0);
}

// Looks for the file on disk each time, so the command appears or disappears with it.
void TZEPHSEMainCommands::acHelpUpdate(TObject*) {
  const bool exists = FileExists(CoreGetHelpFileName());
  acHelp->SetEnabled(exists);
  acHelp->SetVisible(exists);
}

// Clear and Save need at least one row in the log. Callers that empty the log run this afterwards;
// the Copy button is not touched.
void TZEPHSEMainCommands::UpdateLogButtons() {
  const bool rows = FParts.tlLog && FParts.tlLog->GetSubClass()->GetRootNode()->GetChildrenCount() > 0;
  if (FParts.btnLogClear) FParts.btnLogClear->SetEnabled(rows);
  if (FParts.btnLogSave) FParts.btnLogSave->SetEnabled(rows);
}

// ---- property change --------------------------------------------------------------------------

void TZEPHSEMainCommands::PropertyChanged(const String& Name) {
  // These three names call for a rebuild of the desktop. It is queued and not called, because this
  // method can run inside the inspector's own change event and the rebuild then waits until that
  // has returned. The destructor removes a call still pending.
  if (Name == u"Placement" || Name == u"AllowedForms" || Name == u"DisplayName")
    TZCLMainThread::Queue(TThreadMethod(this, &TZEPHSEMainCommands::QueuedRebuild), FParts.Window);
  TZCLObjectInspector* inspector = FParts.tvObjectInspector;
  // When the inspected object is a form, the desktop is repainted at once, whatever the property.
  // The inspector is repainted in any case, since the change may have come from a command and not
  // from its own editor.
  if (inspector && dynamic_cast<TZSEBaseForm*>(inspector->GetInspectedObject()) && FParts.DesignDesktop)
    FParts.DesignDesktop->Invalidate();
  if (inspector) inspector->Invalidate();
  if (FParts.UpdateInspectorCaption) FParts.UpdateInspectorCaption();
  UpdateStates();
}

// The desktop is looked up when the queue runs, not when the call was queued, so one destroyed in
// between is simply skipped.
void TZEPHSEMainCommands::QueuedRebuild() {
  if (FParts.DesignDesktop) FParts.DesignDesktop->Rebuild();
}

// ---- actions ----------------------------------------------------------------------------------

void TZEPHSEMainCommands::acBuildExecute(TObject*) { FParts.Project->Build(); }
void TZEPHSEMainCommands::acBuildAsExecute(TObject*) { FParts.Project->BuildAs(); }
void TZEPHSEMainCommands::acBuildAndRunExecute(TObject*) { FParts.Project->BuildAndRun(); }
// The description, the fonts and the general options open the same dialog; they differ only in its
// first argument.
void TZEPHSEMainCommands::acDescriptionExecute(TObject*) { ShowOptionsDialog(40, -1, true); }
void TZEPHSEMainCommands::acEmbededFontsExecute(TObject*) { ShowOptionsDialog(41, -1, true); }
void TZEPHSEMainCommands::acOptionsExecute(TObject*) { ShowOptionsDialog(-1, -1, true); }

void TZEPHSEMainCommands::acEditBindingsExecute(TObject*) {
  // Runs the follow-up only when the editor returns true. "Bindings" is not among the names that
  // queue a rebuild, so this repaints and refreshes the caption and the states. The place info and
  // rename commands below work the same way.
  if (EditBindings(Selection())) PropertyChanged(u"Bindings");
}

void TZEPHSEMainCommands::acEditPlaceInfoExecute(TObject*) {
  if (EditPlaceInfo(Selection())) PropertyChanged(u"PlaceInfo");
}

void TZEPHSEMainCommands::acRenameExecute(TObject*) {
  if (Rename(Selection())) PropertyChanged(u"Name");
}

void TZEPHSEMainCommands::acEditLocalizationsExecute(TObject*) {
  TZEPHSELocalizationsEditorDialog::Execute(OwnerWindow());
}

void TZEPHSEMainCommands::acNewExecute(TObject*) {
  if (CloseQuery()) FParts.Project->New(FParts.DeferCheckSum);
}

void TZEPHSEMainCommands::acOpenExecute(TObject*) { FParts.Project->Open(FParts.DeferCheckSum); }
void TZEPHSEMainCommands::acSaveExecute(TObject*) { FParts.Project->Save(); }
void TZEPHSEMainCommands::acSaveAsExecute(TObject*) { FParts.Project->SaveAs(); }
void TZEPHSEMainCommands::acCopyExecute(TObject*) { TZEPHSEClipboard::Copy(Selection()); }
void TZEPHSEMainCommands::acCopyResourcesExecute(TObject*) { TZEPHSEClipboard::CopyResources(Selection()); }
void TZEPHSEMainCommands::acCopyStructureExecute(TObject*) { TZEPHSEClipboard::CopyStructure(Selection()); }

void TZEPHSEMainCommands::acCopySpecialExecute(TObject*) {
  TZEPHSECopyOptions options = 0;
  if (TZEPHSECopySpecialDialog::Execute(options, OwnerWindow()))
    TZEPHSEClipboard::CopyWithOptions(Selection(), options);
}

// Pastes into the selection with painting held back, so the desktop and the tree are drawn once at
// the end.
void TZEPHSEMainCommands::acPasteExecute(TObject*) {
  TComponent* target = Selection();
  bool structure = false;
  // Asked again although acPasteUpdate did so: the clipboard may have changed since the action was
  // last updated. The call also tells whether a structure is pasted.
  if (!TZEPHSEClipboard::CanPaste(target, structure)) return;
  TZEPHSEDesignDesktop* desktop = FParts.DesignDesktop;
  TZCLTreeList* tree = FParts.tvStructure;
  // Remembered once, so that painting is switched on again exactly when it was switched off.
  // Without a handle there is nothing to lock.
  const bool locked = desktop && desktop->HandleAllocated();
  if (locked) SendMessage(desktop->GetHandle(), WM_SETREDRAW, 0, 0);
  if (tree) tree->GetSubClass()->BeginUpdate();
  // Undoes both locks and has to run on the normal path and on the exception path, or the tree and
  // the desktop would stay frozen. The Invalidate is needed because painting suppressed by
  // WM_SETREDRAW is not made up for when it is switched on again.
  auto finish = [&] {
    if (tree) tree->GetSubClass()->EndUpdate();
    if (locked) {
      SendMessage(desktop->GetHandle(), WM_SETREDRAW, 1, 0);
      desktop->Invalidate();
    }
  };
  try {
    // Paste stands first in the condition because it has to run whatever the other two say. Only a
    // pasted structure needs a rebuild.
    if (TZEPHSEClipboard::Paste(target) && structure && desktop) desktop->Rebuild();
    if (FParts.tvObjectInspector) FParts.tvObjectInspector->Invalidate();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TZEPHSEMainCommands::acFormsExecute(TObject*) { TZEPHSEFormsEditorDialog::Execute(OwnerWindow()); }

void TZEPHSEMainCommands::acHelpExecute(TObject*) { ZEPHSEOpenDocument(OwnerWindow(), CoreGetHelpFileName()); }

// The compiled help's topic addressing has no counterpart here: the help file opens as a whole.
void TZEPHSEMainCommands::acHelpCompatibilityModeExecute(TObject*) {
  // Without a help file the banner is no link (it says so by its text and cursor).
  if (!FileExists(CoreGetHelpFileName())) return;
  ZEPHSEOpenDocument(OwnerWindow(), CoreGetHelpFileName());
}

void TZEPHSEMainCommands::acCustomProvidersExecute(TObject*) {
  TZEPHSECustomProvidersEditorDialog::Execute(OwnerWindow());
}

void TZEPHSEMainCommands::acGuidelinesAddExecute(TObject*) {
  if (TZEPHSEDesignDesktopFormGuidelines* list =
          FParts.DesignDesktop ? FParts.DesignDesktop->CurrentGuidelines() : nullptr)
    TZEPHSEGuidelineEditorDialog::AddGuideline(list, OwnerWindow());
  UpdateStates();
}

void TZEPHSEMainCommands::acGuidelinesRemoveAllExecute(TObject*) {
  if (TZEPHSEDesignDesktopFormGuidelines* list =
          FParts.DesignDesktop ? FParts.DesignDesktop->CurrentGuidelines() : nullptr)
    list->Clear();
  UpdateStates();
}

// Flips the check mark, applies it to the guidelines and lets UpdateStates read the result back
// from them. Without guidelines to show, the mark therefore returns to unchecked.
void TZEPHSEMainCommands::acGuidelinesToggleExecute(TObject*) {
  acGuidelinesToggle->SetChecked(!acGuidelinesToggle->GetChecked());
  if (TZEPHSEDesignDesktopFormGuidelines* list =
          FParts.DesignDesktop ? FParts.DesignDesktop->CurrentGuidelines() : nullptr)
    list->SetVisible(acGuidelinesToggle->GetChecked());
  UpdateStates();
}

void TZEPHSEMainCommands::acResourceRepositoryExecute(TObject*) {
  TZEPHSEResourceManagerForm::Execute(OwnerWindow(), CoreConfigGetIniFile());
}

void TZEPHSEMainCommands::acBindingMapExecute(TObject*) {
  if (TComponent* s = Selection()) ShowBindingsMap(OwnerWindow(), s, CoreConfigGetIniFile());
}

void TZEPHSEMainCommands::acLockPositionExecute(TObject* Sender) {
  IPtr<IZSEAnnotations> annotations = AnnotationsOf(Selection());
  if (!annotations) return;
  // Any sender other than the lock action unlocks. The UpdateStates below then swaps which of the
  // two actions is visible.
  annotations->SetValue(PositionLockedKey, Sender == acLockPosition ? String(u"1") : String());
  if (FParts.DesignDesktop) FParts.DesignDesktop->UpdateSelection();
  UpdateStates();
}

// ---- menus ------------------------------------------------------------------------------------

void TZEPHSEMainCommands::TemplateClick(TObject* Sender) {
  if (CloseQuery()) FParts.Project->NewFromTemplate(Integer(static_cast<TMenuItem*>(Sender)->GetTag()), FParts.DeferCheckSum);
}

void TZEPHSEMainCommands::ImportClick(TObject*) {
  FParts.Project->ImportFromFolder();
  // The imported skin replaced the elements: the inspector's header follows the selection now.
  DesktopSelectionChanged(nullptr);
}
void TZEPHSEMainCommands::ExportClick(TObject*) { FParts.Project->ExportToFolder(); }

// Rebuilds the submenu each time it is shown, so files opened since the last time appear without
// any other notice.
void TZEPHSEMainCommands::RecentFilesShow(TObject*) {
  bsiRecentFiles->Clear();
  TZBLRecentFileList* recents = FParts.Project ? FParts.Project->GetRecents() : nullptr;
  // Runs before the count is read, so that the loop's indices fit the validated list.
  if (recents) recents->Validate();
  const Integer count = recents ? recents->GetCount() : 0;
  for (Integer i = 0; i < count; ++i) {
    TMenuItem* item = AddItem(bsiRecentFiles, String(), MenuEscapeText(recents->GetItem(i)),
                              TNotifyEvent(this, &TZEPHSEMainCommands::RecentFileClick));
    item->SetHint(recents->GetItem(i));
  }
  bsiRecentFiles->SetEnabled(count > 0);
}

void TZEPHSEMainCommands::RecentFileClick(TObject* Sender) {
  // The hint keeps the name as it is; the caption has its "&" doubled.
  const String fileName = static_cast<TMenuItem*>(Sender)->GetHint();
  if (CloseQuery()) FParts.Project->OpenFile(fileName, FParts.DeferCheckSum);
}

void TZEPHSEMainCommands::ExitClick(TObject*) {
  // Close runs the form's own close query, so none is asked here.
  if (FParts.Window) FParts.Window->Close();
}

void TZEPHSEMainCommands::CustomVariablesClick(TObject*) {
  // The script is part of the project but lives outside the skin: the baseline of the loaded
  // project, when still pending, is taken before the script can change, or it would take in the
  // edit (and fail on an invalid one).
  if (FParts.Project) FParts.Project->TakePendingCheckSum();
  // The holder frees the script on every way out, including the exceptions below.
  TObjectHolder<TZSEScript> script(TZEPHSEGlobalVariables::CreateScript());
  if (!TZEPHSEScriptEditorForm::Execute(script.Get(), StripHotkey(miCustomVariables->GetCaption()))) return;
  // The text is kept before it is applied: an invalid script raises, and the edit must survive
  // for the user to correct it (saving and building fail meanwhile).
  TZEPHSEGlobalVariables::SetSource(script->GetText());
  // Apply can fail on an invalid script. The handler then looks for the reason and raises an error
  // that shows it.
  try {
    TZEPHSEGlobalVariables::Apply(script.Get());
  } catch (const EZEPHSECustomVariablesError& E) {
    // The user just wrote the script: the compiler's reason and place say what to correct.
    String reason;
    // Compiled a second time only to get the compiler's message, which the caught error does not
    // carry in a form used here.
    try {
      script->Compile();
    } catch (const EZScriptError& Error) {
      reason = Error.GetMessage();
    }
    // An empty reason means that compiling gave no message, so the cause lies elsewhere. The inner
    // handler has ended by now, and the plain throw passes the first error on unchanged.
    if (reason.empty()) throw;
    throw EZEPHSECustomVariablesError(E.GetMessage() + u".\r\n" + reason);
  }
}

void TZEPHSEMainCommands::LinterClick(TObject*) {
  // The old rows go before the run, so results of an earlier run do not mix with the new ones.
  if (FParts.tlLog) {
    FParts.tlLog->GetSubClass()->GetRootNode()->DeleteChildren();
    UpdateLogButtons();
  }
  TObjectHolder<TZEPHSESkinLinter> linter(Create<TZEPHSESkinLinter>());
  linter->Run();
}

void TZEPHSEMainCommands::RulersShow(TObject*) {
  // One mark stands for both rulers: it is set when at least one of them is visible.
  miRulers->SetChecked((FParts.ruHorizontal && FParts.ruHorizontal->GetVisible()) ||
                       (FParts.ruVertical && FParts.ruVertical->GetVisible()));
}

void TZEPHSEMainCommands::RulersClick(TObject*) {
  // Takes the state from the rulers and not from the mark, which may be out of date. If only one
  // ruler is visible, this click hides it and the next one shows both.
  RulersShow(nullptr);
  const bool show = !miRulers->GetChecked();
  for (TZEPHSERuler* ruler : {FParts.ruHorizontal, FParts.ruVertical})
    if (ruler) ruler->SetVisible(show);
  RulersShow(nullptr);
}

void TZEPHSEMainCommands::WindowShow(TObject*) {
  TZCLDockPanel* panels[] = {FParts.dpInspector, FParts.dpLoupe, FParts.dpStructure, FParts.dpDebugMessages,
                             FParts.dpToDo};
  // Refreshes all five marks at once; a window without one of the panels shows its item unchecked.
  for (Integer i = 0; i < 5; ++i) FWindowItems[i]->SetChecked(panels[i] && panels[i]->GetVisible());
}

void TZEPHSEMainCommands::WindowClick(TObject* Sender) {
  TZCLDockPanel* panels[] = {FParts.dpInspector, FParts.dpLoupe, FParts.dpStructure, FParts.dpDebugMessages,
                             FParts.dpToDo};
  const NativeInt tag = static_cast<TMenuItem*>(Sender)->GetTag();
  // The tag is checked before it is used as an index, and a missing panel ends the click without
  // effect.
  if (tag < 0 || tag > 4 || !panels[tag]) return;
  panels[tag]->SetVisible(!panels[tag]->GetVisible());
  WindowShow(nullptr);
}

void TZEPHSEMainCommands::WindowsResetClick(TObject*) {
  // Loads the layout document kept for this purpose; without it or without the dock site the
  // command does nothing.
  if (FParts.dpMain && FParts.DefaultLayout) FParts.dpMain->LoadFromXML(FParts.DefaultLayout);
}

void TZEPHSEMainCommands::AboutClick(TObject*) { TZEPHSEAboutForm::Execute(); }

void TZEPHSEMainCommands::LayoutItemClick(TObject* Sender) {
  const NativeInt tag = static_cast<TMenuItem*>(Sender)->GetTag();
  TComponent* s = Selection();
  // Tag 0 groups the selection. For the others the class index is the tag less one, except that
  // the first two are swapped: tag 1 gives 1, tag 2 gives 0, tag 3 gives 2 and tag 6 gives 5.
  TZSELayoutCustomItem* created =
      tag == 0 ? TZEPHSELayoutHelper::GroupItems(s) : TZEPHSELayoutHelper::AddLayoutItem(s, LayoutClassOfTag(tag));
  // A null result means that nothing was created, so the desktop and the selection stay as they
  // are.
  if (!created || !FParts.DesignDesktop) return;
  // Comes before Select, so that the desktop has taken in the new item by the time it is selected.
  FParts.DesignDesktop->Rebuild();
  FParts.DesignDesktop->Select(created);
}

bool TZEPHSEMainCommands::GetOffsetClones() {
  // The key's spelling is part of the stored settings: written differently here, a saved choice
  // would no longer be found and the default, true, would apply.
  return CoreConfigGetIniFile()->ReadBool(u"SkinEditor", u"OffsetClonnedElements", true);
}

void TZEPHSEMainCommands::CloneClick(TObject*) {
  TComponent* clone = TZEPHSECloneHelper::Clone(Selection(), GetOffsetClones());
  if (clone && FParts.DesignDesktop) FParts.DesignDesktop->Select(clone);
}

void TZEPHSEMainCommands::MakeVisibleClick(TObject*) {
  auto* control = dynamic_cast<TZSEControl*>(Selection());
  // A control without a parent has no area into which it could be moved.
  if (!control || !control->GetParent()) return;
  // In skin pixels, as the place info stores them, whatever the zoom.
  const TRect area = TZSEPlaceHelper::SkinArea(control);
  const TRect b = TZSEPlaceHelper::SkinRect(control);
  // Moves the control into the area without resizing it. In an area from 0 to 200, a control 50
  // wide at 180 goes to min(180, 150) = 150, and one at -20 goes to 0. One 300 wide gives
  // min(Left, -100) and then max(0, ...) = 0: if it does not fit, it is aligned to the left and
  // top edges, because the maximum is taken last.
  const TPoint at(std::max(area.Left, std::min(b.Left, area.Right - b.Width())),
                  std::max(area.Top, std::min(b.Top, area.Bottom - b.Height())));
  TZSEPlaceHelper::DeriveSkin(control, at, TSize(b.Width(), b.Height()));
  if (FParts.DesignDesktop) FParts.DesignDesktop->UpdateSelection();
}

void TZEPHSEMainCommands::AdjustToTextureClick(TObject*) {
  TZEPHSEAdjustToTextureHelper::AdjustToTexture(Selection());
  if (FParts.DesignDesktop) FParts.DesignDesktop->UpdateSelection();
}

void TZEPHSEMainCommands::HighlightShow(TObject*) {
  IPtr<IZSEAnnotations> annotations = AnnotationsOf(Selection());
  // Elements that cannot hold annotations get no highlight submenu at all.
  miHighlight->SetVisible(annotations != nullptr);
  if (!annotations) return;
  const TAlphaColor current = annotations->GetValueAsAlphaColor(HighlightColorKey);
  // The default mark is used to show the current colour. It is set or cleared on each item, so the
  // mark of the previously shown element disappears; a stored colour outside the list marks none.
  for (Integer i = 0; i < miHighlight->GetCount(); ++i)
    miHighlight->GetItem(i)->SetDefault(TAlphaColor(miHighlight->GetItem(i)->GetTag()) == current);
}

void TZEPHSEMainCommands::HighlightClick(TObject* Sender) {
  IPtr<IZSEAnnotations> annotations = AnnotationsOf(Selection());
  if (!annotations) return;
  annotations->SetValueAsAlphaColor(HighlightColorKey, TAlphaColor(static_cast<TMenuItem*>(Sender)->GetTag()));
  // The tree asks StructureNodeBackground for the colour while painting, so a repaint is enough to
  // show the new one.
  if (FParts.tvStructure) FParts.tvStructure->Invalidate();
}

void TZEPHSEMainCommands::ChangeParentClick(TObject*) {
  // Only a confirmed change of parent alters the structure and needs the rebuild.
  if (TZEPHSEParentEditorForm::Execute(Selection(), OwnerWindow()) && FParts.DesignDesktop)
    FParts.DesignDesktop->Rebuild();
}

void TZEPHSEMainCommands::DeleteClick(TObject*) {
  TComponent* s = Selection();
  // Asked again because the menu item's state dates from the last UpdateStates.
  if (!TZEPHSEDeletionHelper::CanDelete(s)) return;
  TZCLTreeList* tree = FParts.tvStructure;
  if (!tree) {
    // The desktop lets go of the element before it is freed, or it would keep a pointer to a
    // destroyed object.
    if (FParts.DesignDesktop) FParts.DesignDesktop->Select(nullptr);
    Free(s);
    return;
  }
  TZCLTreeListSubClass* sub = tree->GetSubClass();
  // Holds back the tree's painting while its nodes and the element are out of step; both ways out
  // below end it.
  sub->BeginUpdate();
  try {
    // The node goes first, while its element still exists. This relies on the focused node being
    // the one of the selected element.
    Free(sub->GetFocusedNode());
    // The tree may have moved the focus to another node, whose Data is the element to select next.
    // Without one the selection is cleared. Either way the desktop has left s before s is freed.
    TZCLTreeListNode* focused = sub->GetFocusedNode();
    if (FParts.DesignDesktop)
      FParts.DesignDesktop->Select(focused ? static_cast<TComponent*>(static_cast<TObject*>(focused->Data)) : nullptr);
    Free(s);
  } catch (...) {
    sub->EndUpdate();
    throw;
  }
  sub->EndUpdate();
}

void TZEPHSEMainCommands::GuidelineMoveClick(TObject*) {
  // The popup's component is the guideline it was opened on. The dynamic_cast gives null for
  // anything else, and the click then does nothing.
  if (auto* g = dynamic_cast<TZEPHSEDesignDesktopFormGuideline*>(pmGuidelines->GetPopupComponent()))
    TZEPHSEGuidelineEditorDialog::MoveGuideline(g, OwnerWindow());
}

void TZEPHSEMainCommands::GuidelineRemoveClick(TObject*) {
  if (auto* g = dynamic_cast<TZEPHSEDesignDesktopFormGuideline*>(pmGuidelines->GetPopupComponent())) Free(g);
  // The number of guidelines decides whether "Remove All Guidelines" is enabled.
  UpdateStates();
}

// ---- desktop and panels -----------------------------------------------------------------------

void TZEPHSEMainCommands::DesktopSelectionChanged(TObject*) {
  // Runs before the caption is updated and is also reached from ImportClick, which replaces the
  // elements.
  UpdateStates();
  if (FParts.UpdateInspectorCaption) FParts.UpdateInspectorCaption();
}

void TZEPHSEMainCommands::DesktopRename(TObject*, TComponent* Element) {
  // The inspector's header names the selection.
  if (Element == Selection() && FParts.UpdateInspectorCaption) FParts.UpdateInspectorCaption();
}

void TZEPHSEMainCommands::DesktopStructureChanged(TObject*) {
  if (FParts.tvObjectInspector) FParts.tvObjectInspector->Invalidate();
}

void TZEPHSEMainCommands::DesktopPlaceInfo(TObject*) {
  TZEPHSESelectionGeometry g;
  // The geometry is used only when has is true; otherwise the labels show "-". Attach calls this
  // once with a null sender to give them their first text.
  const bool has = FParts.DesignDesktop && FParts.DesignDesktop->GetSelectionGeometry(g);
  // The desktop shows the skin zoomed; the user reads and types skin pixels.
  const TRect& r = g.Skin;
  // Shows the corners as left,top right,bottom: a rectangle from 10,20 to 110,70 reads "10,20
  // 110,70", and the size label below reads "100,50".
  if (FParts.lbPlace)
    FParts.lbPlace->SetCaption(has ? Format(u"%d,%d %d,%d", {r.Left, r.Top, r.Right, r.Bottom}) : String(u"-"));
  if (FParts.lbSize) FParts.lbSize->SetCaption(has ? Format(u"%d,%d", {r.Width(), r.Height()}) : String(u"-"));
  if (FParts.lbZOrder) FParts.lbZOrder->SetCaption(has ? IntToStr(g.ZOrder) : String(u"-"));
}

void TZEPHSEMainCommands::DesktopZoomChanged(TObject*) {
  TZCLComboBox* box = FParts.cbZoomFactor;
  if (!box || !FParts.DesignDesktop) return;
  const Integer percent = FParts.DesignDesktop->GetZoomFactor();
  // The desktop is the source here; without the flag, selecting the item could send the zoom back
  // to it through ZoomSelect.
  FUpdatingZoom = true;
  // Compares the numbers stored in the object slots. A zoom that is not in the list, for example
  // 130, matches nothing and leaves the item index as it was.
  for (Integer i = 0; i < box->GetItems()->GetCount(); ++i)
    if (reinterpret_cast<NativeInt>(box->GetItems()->GetObjects(i)) == percent) box->SetItemIndex(i);
  FUpdatingZoom = false;
}

void TZEPHSEMainCommands::DesktopDockChildren(TObject*) {
  // The button follows the desktop's option, which may also change without a click on the button.
  if (FParts.btnDockChildren && FParts.DesignDesktop)
    FParts.btnDockChildren->SetDown(FParts.DesignDesktop->GetOptions().DockChildren);
}

// Ctrl and the wheel over the desktop step through the zoom box. In all other cases Handled is
// left as it came, and the wheel keeps its usual effect.
void TZEPHSEMainCommands::WindowMouseWheel(TObject*, TShiftState Shift, Integer WheelDelta, TPoint MousePos,
                                           bool& Handled) {
  TZEPHSEDesignDesktop* desktop = FParts.DesignDesktop;
  TZCLComboBox* box = FParts.cbZoomFactor;
  if (!Shift.Contains(ssCtrl) || !desktop || !box || WheelDelta == 0) return;
  // MousePos is in screen coordinates, the client rectangle in those of the desktop, hence the
  // conversion.
  if (!PtInRect(desktop->GetClientRect(), desktop->ScreenToClient(MousePos))) return;
  // One notch is one entry, whatever the size of the delta: from index 4, 200%, up to index 5,
  // 225%. The clamp holds the index at the ends of the list.
  const Integer index =
      std::clamp<Integer>(box->GetItemIndex() + (WheelDelta > 0 ? 1 : -1), 0, box->GetItems()->GetCount() - 1);
  if (index != box->GetItemIndex()) {
    box->SetItemIndex(index);
    // Called directly, so the zoom is applied without relying on SetItemIndex to raise the event.
    ZoomSelect(box);
  }
  // Set at the ends of the list too, where the zoom does not change, so that Ctrl and the wheel do
  // not suddenly scroll there.
  Handled = true;
}

void TZEPHSEMainCommands::ZoomSelect(TObject*) {
  TZCLComboBox* box = FParts.cbZoomFactor;
  // Ignores selections made by the code itself and the index -1, for which there is no item to
  // read.
  if (FUpdatingZoom || !box || !FParts.DesignDesktop || box->GetItemIndex() < 0) return;
  FParts.DesignDesktop->SetZoomFactor(
      Integer(reinterpret_cast<NativeInt>(box->GetItems()->GetObjects(box->GetItemIndex()))));
}

// A zoom typed into the box ("200%", "150") applies on Enter; typing alone only completes the text.
void TZEPHSEMainCommands::ZoomKeyDown(TObject*, Word& Key, TShiftState) {
  TZCLComboBox* box = FParts.cbZoomFactor;
  if (Key != VK_RETURN || !box || !FParts.DesignDesktop) return;
  // Accepts blanks around the number and before the percent sign: " 150 % " is trimmed to "150 %",
  // loses the sign and is trimmed again to "150". Text that is no number becomes 0 and sets no
  // zoom.
  String text = Trim(box->GetText());
  if (!text.empty() && text.back() == u'%') text.pop_back();
  const Integer percent = StrToIntDef(Trim(text), 0);
  // Enter is used up here even when the text was invalid, so it has no further effect in the
  // window.
  Key = 0;
  // The number is passed on as typed and need not be one of the list's steps.
  if (percent > 0) FParts.DesignDesktop->SetZoomFactor(percent);
  DesktopZoomChanged(nullptr);  // the box shows the zoom the desktop took
}

void TZEPHSEMainCommands::InspectorTabChanged(TObject*, Integer) {
  // AllowProperty decides by the active tab, so the rows have to be collected anew when it
  // changes.
  if (FParts.tvObjectInspector) FParts.tvObjectInspector->Populate();
}

// Decides whether the inspector lists a property. Inspected is the object at the top, Owner the
// one that has the property; they differ for nested objects. The rules run from top to bottom and
// the first that applies decides, so their order matters. A property that no rule mentions is
// shown.
bool TZEPHSEMainCommands::AllowProperty(TObject* Inspected, TObject* Owner, const String& Name, Integer Tab) {
  // Tab 1 shows properties and tab 2 events, told apart by the name alone: "OnLoaded" fails on tab
  // 1 and passes on tab 2. Any other tab shows both.
  if (Tab == 1 || Tab == 2) {
    if (BeginsWithOn(Name) != (Tab == 2)) return false;
  }
  if (dynamic_cast<TZEPHSEContextMenu*>(Inspected)) {
    // Of the context menu itself only its "Menu" property is listed; inside it, three kinds of
    // nested objects are shown with all their properties.
    if (Owner == Inspected) return Name == u"Menu";
    return dynamic_cast<TZCLResource*>(Owner) || dynamic_cast<TZSEImageListDrawOptions*>(Owner) ||
           dynamic_cast<TZCLStyleMenu*>(Owner);
  }
  // The name is listed only where the rename command would also work.
  if (Name == u"Name") return CanRename(Owner);
  if (auto* texture = dynamic_cast<TZSETexture*>(Owner)) {
    // Mask, hit test and cover properties appear only when the texture supports the feature. Its
    // other properties fall through to the rules below.
    const TZSETextureAssignedValues features = texture->GetSupportedValues();
    if (Name == u"MaskMode" || Name == u"MaskFrameIndex") return features.Contains(atavMask);
    if (Name == u"HitTestMode" || Name == u"HitTestMaskFrameIndex") return features.Contains(atavHitTest);
    if (Name == u"CoverFrameIndex") return features.Contains(atavCover);
  }
  if (auto* form = dynamic_cast<TZSEForm*>(Owner)) {
    // For a form the rule is reversed: only the names listed here are shown, so a new form
    // property stays hidden until it is added.
    static const Char* const shown[] = {u"Bindings",
                                        u"BorderWidth",
                                        u"CaptionAreaHeight",
                                        u"OnLoaded",
                                        u"DisplayName",
                                        u"FloatArrow",
                                        u"FloatArrowVert",
                                        u"MagnetRectOffsets",
                                        u"SizingHitTestAreaTakeMagnetOffsetsIntoAccount",
                                        u"SizingHitTestAreaWidth",
                                        u"InitialSize",
                                        u"Scaled"};
    for (const Char* n : shown)
      if (Name == n) return true;
    // These three are offered only for forms that the skin manager reports as created; without a
    // manager they are hidden.
    if (Name == u"Placement" || Name == u"RegisterInMenu" || Name == u"InitialVisible")
      return SkinManager() && SkinManager()->IsCreatedForm(form);
    return false;
  }
  return true;
}

void TZEPHSEMainCommands::InspectorPropertyAdd(TObject*, TObject* AObject, PPropInfo APropInfo, bool& AAllow) {
  TZCLObjectInspector* inspector = FParts.tvObjectInspector;
  // Without the tab control the index is 0, for which AllowProperty does not separate properties
  // from events.
  const Integer tab = FParts.tcObjectInspector ? FParts.tcObjectInspector->GetActiveIndex() : 0;
  // Without an inspector the object that has the property also counts as the inspected one.
  AAllow = AllowProperty(inspector ? inspector->GetInspectedObject() : AObject, AObject, APropInfo->Name, tab);
}

void TZEPHSEMainCommands::InspectorPropertyChanged(TObject*, TObject*, PPropInfo APropInfo, TZCLPropertyEditor*) {
  // Without property information the name is empty; that queues no rebuild but still refreshes the
  // inspector, the caption and the states.
  PropertyChanged(APropInfo ? APropInfo->Name : String());
}

void TZEPHSEMainCommands::InspectorGroupName(TObject*, TZCLTreeListNode* ANode, String& AGroupName) {
  // The node's first column holds the property's name, so groups follow the same prefix rule as
  // the tabs: "OnLoaded" falls under "Events", "Scaled" under "Properties".
  const bool event = BeginsWithOn(ANode->GetValue(0));
  AGroupName = ZEPHSEMessagePart(40, event ? 1 : 0, u"Properties|Events");
}

void TZEPHSEMainCommands::InspectorPopulated(TObject*) {
  TZCLTreeListNode* root = FParts.tvObjectInspector->GetSubClass()->GetRootNode();
  // A single row at the top is opened at once, so the user does not meet one closed entry.
  if (root->GetChildrenCount() == 1) root->GetChild(0)->SetExpanded(true);
}

void TZEPHSEMainCommands::StructureTabChanged(TObject*, Integer Index) {
  // Indexed by the tab: the first allows layout items and controls, the second only layout items,
  // the third only controls. The test below keeps other indices away from the array.
  static const Byte kinds[] = {ZEPHSESelectLayoutItems | ZEPHSESelectControls, ZEPHSESelectLayoutItems,
                               ZEPHSESelectControls};
  if (FParts.DesignDesktop && Index >= 0 && Index <= 2) FParts.DesignDesktop->SetSelectableKinds(kinds[Index]);
}

void TZEPHSEMainCommands::StructureDragOver(TObject*, TZCLTreeListNode* ANode, TZCLTreeListDropTargetInsertMode AMode,
                                            bool& AAllowed) {
  TZCLTreeListNode* dragged = FParts.tvStructure->GetSubClass()->GetFocusedNode();
  // The focused node counts as the dragged one. Dropping onto a node is refused; only the other
  // insert modes are put to CanDrop.
  AAllowed = dragged && AMode != dtimOver && TZEPHSEDragDropHelper::CanDrop(dragged, ANode, Integer(AMode));
}

void TZEPHSEMainCommands::StructureDrop(TObject*, TZCLTreeListNode* ANode, TZCLTreeListDropTargetInsertMode AMode,
                                        bool& AHandled) {
  TZCLTreeListNode* dragged = FParts.tvStructure->GetSubClass()->GetFocusedNode();
  // Repeats the test of StructureDragOver, so both have to stay the same: what was shown as
  // allowed is what is carried out.
  if (dragged && AMode != dtimOver && TZEPHSEDragDropHelper::CanDrop(dragged, ANode, Integer(AMode)))
    TZEPHSEDragDropHelper::Drop(dragged, ANode, Integer(AMode));
  // Set even after a refusal, so that the tree does not go on to move the node itself.
  AHandled = true;
}

void TZEPHSEMainCommands::StructureNodeBackground(TObject*, TZCLTreeListNode* ANode, TAlphaColor& AColor) {
  if (!ANode) return;
  IPtr<IZSEAnnotations> annotations = AnnotationsOf(static_cast<TObject*>(ANode->Data));
  if (!annotations) return;
  const TAlphaColor color = annotations->GetValueAsAlphaColor(HighlightColorKey);
  // Leaves AColor as it came, so an element without a highlight keeps the tree's normal
  // background.
  if (!TAlphaColorHelper::IsValid(color)) return;
  const bool strong = ANode->GetSelected() && FParts.tvStructure->Focused();
  // Keeps the red, green and blue of the highlight and replaces its opacity: 0xFF4080C0 becomes
  // 0x504080C0 (80), or 0x8C4080C0 (140) for a selected node while the tree has the focus. The
  // stronger tint keeps such a node distinguishable from its neighbours.
  AColor = (color & 0x00FFFFFF) | (TAlphaColor(strong ? 140 : 80) << 24);
}

void TZEPHSEMainCommands::DesktopColorPaint(TObject* Sender) {
  auto* box = static_cast<TZCLPaintBox*>(Sender);
  if (TdmSkinEditorData* dm = dmSkinEditorData())
    dm->PaintColorSwatch(box->GetCanvas(), box->GetClientRect(),
                         dm->GetColor(AppearanceMode(), SkinEditorColorDesktopBackground));
}

void TZEPHSEMainCommands::DesktopColorClick(TObject*) {
  TdmSkinEditorData* dm = dmSkinEditorData();
  if (!dm) return;
  // The dialog starts from the present colour and returns the new one in the same variable. Only
  // the set of the active appearance, light or dark, is changed.
  TAlphaColor color = dm->GetColor(AppearanceMode(), SkinEditorColorDesktopBackground);
  if (!TZCLColorPickerDialog::Execute(color, OwnerWindow())) return;
  dm->SetColor(AppearanceMode(), SkinEditorColorDesktopBackground, color);
  if (FParts.pbDesktopColor) FParts.pbDesktopColor->Invalidate();
}

void TZEPHSEMainCommands::PlayerStateSelect(TObject*) {
  const Integer index = FParts.icbPlayerState->GetItemIndex();
  // The index is passed on as the state itself, so the box's first three items have to keep their
  // order. No selection, -1, is ignored.
  if (index >= 0 && index <= 2) TZEPHSEProviders::SetPlayerState(Byte(index));
}

void TZEPHSEMainCommands::SnapshotClick(TObject*) {
  TZEPHSEDesignDesktop* desktop = FParts.DesignDesktop;
  if (!desktop) return;
  // The active form's name is offered as the file name; without a form the field starts empty.
  String fileName = desktop->GetActiveForm() ? desktop->GetActiveForm()->GetName() : String();
  if (!SaveFileDialog(u"PNG Images (*.png)|*.png;", u"Snapshot", fileName, OwnerWindow())) return;
  // The snapshot is taken only after a file was chosen. The holder frees the bitmap, also when
  // saving fails.
  TObjectHolder<TBitmap> bitmap(desktop->CreateSnapshot());
  TObjectHolder<TZCLImage> image(Create<TZCLImage>(bitmap.Get(), afDefined));
  // The format is fixed here and does not follow the extension the user types.
  image->SaveToFile(fileName, TZCLImageFormatPNG::Class());
}

void TZEPHSEMainCommands::DockChildrenClick(TObject*) {
  if (!FParts.DesignDesktop) return;
  // Toggles the desktop's option and not the button, which DesktopDockChildren then sets from the
  // option.
  FParts.DesignDesktop->SetDockChildren(!FParts.DesignDesktop->GetOptions().DockChildren);
  DesktopDockChildren(nullptr);
}

void TZEPHSEMainCommands::LoupeZoomChange(TObject*) {
  const Variant value = FParts.spZoom->GetValue();
  // An empty box counts as 2. The clamp repeats the spin box's limits, so the loupe gets a value
  // from 2 to 50 in any case.
  const Integer zoom = value.IsNull() ? 2 : std::clamp<Integer>(Integer(value), 2, 50);
  if (FParts.seZoom) FParts.seZoom->SetZoom(zoom);
  // The grid can be switched from a zoom of 3 upwards.
  if (FParts.cbShowGrid) FParts.cbShowGrid->SetEnabled(zoom > 2);
  if (FParts.pbGridColor) FParts.pbGridColor->Invalidate();
}

void TZEPHSEMainCommands::LoupeGridClick(TObject*) {
  if (FParts.seZoom) FParts.seZoom->SetShowGridLines(FParts.cbShowGrid->GetChecked());
  // The swatch is painted only while grid lines are on, so switching them has to repaint it.
  if (FParts.pbGridColor) FParts.pbGridColor->Invalidate();
}

String TZEPHSEMainCommands::ColorText(TColor Color) {
  // A TColor holds red in its lowest byte, then green, then blue. 0x00C08040 gives 64, 128 and 192
  // and the text "064.128.192 | #4080C0", in which the hex part runs in the usual order from red
  // to blue.
  const Byte r = Byte(Color & 0xFF), g = Byte((Color >> 8) & 0xFF), b = Byte((Color >> 16) & 0xFF);
  return Format(u"%.3d.%.3d.%.3d | #%.2X%.2X%.2X", {r, g, b, r, g, b});
}

void TZEPHSEMainCommands::LoupeUpdate(TObject*) {
  const TPoint p = GetMouseCursorPos();
  if (FParts.lbLoupeCursor) FParts.lbLoupeCursor->SetCaption(Format(u"X: %d, Y: %d", {p.X, p.Y}));
  // Kept in a field because LoupeColorPaint needs it later, when the swatch is really painted.
  FLoupeColor = FParts.seZoom->GetCursorColor();
  if (FParts.lbLoupeColor) FParts.lbLoupeColor->SetCaption(ColorText(FLoupeColor));
  if (FParts.pbLoupeColor) FParts.pbLoupeColor->Invalidate();
  if (FParts.pbGridColor && FParts.seZoom->GetShowGridLines()) FParts.pbGridColor->Invalidate();
}

void TZEPHSEMainCommands::LoupeClick(TObject*) {
  // CanFocus is asked first because setting the focus to a hidden or disabled control raises an
  // error in the VCL.
  if (FParts.spZoom && FParts.spZoom->CanFocus()) FParts.spZoom->SetFocus();
}

void TZEPHSEMainCommands::LoupeColorPaint(TObject* Sender) {
  auto* box = static_cast<TZCLPaintBox*>(Sender);
  if (TdmSkinEditorData* dm = dmSkinEditorData())
    dm->PaintColorSwatch(box->GetCanvas(), box->GetClientRect(), TAlphaColorHelper::FromColorRaw(FLoupeColor, 255));
}

void TZEPHSEMainCommands::GridColorPaint(TObject* Sender) {
  auto* box = static_cast<TZCLPaintBox*>(Sender);
  TdmSkinEditorData* dm = dmSkinEditorData();
  // Draws nothing while the grid is off, so the box is then empty.
  if (dm && FParts.seZoom && FParts.seZoom->GetShowGridLines())
    dm->PaintColorSwatch(box->GetCanvas(), box->GetClientRect(),
                         dm->GetColor(AppearanceMode(), SkinEditorColorMagnifierGridline));
}

void TZEPHSEMainCommands::GridColorClick(TObject*) {
  TdmSkinEditorData* dm = dmSkinEditorData();
  if (!dm) return;
  // The picker receives the colour resource itself, so no SetColor follows as it does in
  // DesktopColorClick; a confirmed change only needs the repaint.
  if (TZEPHSEColorPickerForm::Execute(
          OwnerWindow(), dm->GetColorResource(AppearanceMode(), SkinEditorColorMagnifierGridline), false) &&
      FParts.pbGridColor)
    FParts.pbGridColor->Invalidate();
}

// Joins the first two columns of each row with a tab and ends each row, the last one too, with a
// line break. The result is empty without a log or without rows; copying and saving both use it.
String TZEPHSEMainCommands::LogText() const {
  String text;
  if (!FParts.tlLog) return text;
  TZCLTreeListNode* root = FParts.tlLog->GetSubClass()->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    text += root->GetChild(i)->GetValue(0) + u"\t" + root->GetChild(i)->GetValue(1) + LineBreak;
  return text;
}

void TZEPHSEMainCommands::LogClearClick(TObject*) {
  if (FParts.tlLog) FParts.tlLog->GetSubClass()->GetRootNode()->DeleteChildren();
  UpdateLogButtons();
}

void TZEPHSEMainCommands::LogCopyClick(TObject*) { Clipboard()->SetAsText(LogText()); }

void TZEPHSEMainCommands::LogSaveClick(TObject*) {
  String fileName;
  if (!SaveFileDialog(u"Plain Text (*.txt)|*.txt;", u"Debug", fileName, OwnerWindow())) return;
  TObjectHolder<TStringList> lines(Create<TStringList>());
  // Set before the text, because the list uses it both to split the text into lines and to join
  // them again when saving.
  lines->SetLineBreak(LineBreak);
  lines->SetText(LogText());
  lines->SaveToFile(fileName, TEncoding::GetUTF8());
}

void TZEPHSEMainCommands::FilesDropped(TZCLDropTarget* Sender, TShiftState, TPoint, TZCLDropAction) {
  TObjectHolder<TZCLStringList> files(Create<TZCLStringList>());
  // Ends when the drop carries no files, such as dragged text.
  if (!Sender->GetFiles(files.Get()) || files->GetCount() == 0) return;
  // Only the first of several dropped files is opened, and only after the current project may be
  // closed.
  if (CloseQuery()) FParts.Project->OpenFile(files->GetStrings(0), FParts.DeferCheckSum);
}
