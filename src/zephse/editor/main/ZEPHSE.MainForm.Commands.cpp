/*
 * Builds the main window's command set in one constructor run: an action list, thirty actions and
 * four popup menus, all owned by this component and so destroyed with it. The pointers to them are
 * public members, through which other code reaches each command. Attach keeps the window's
 * components for GetParts.
 */
#include "zephse/editor/main/ZEPHSE.MainForm.Commands.h"

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"

TZEPHSEMainCommands::TZEPHSEMainCommands(TComponent* AOwner) : TComponent(AOwner) {
  alActions = Create<TActionList>(static_cast<TComponent*>(this));
  alActions->SetName(u"alActions");
  // Creates one action and puts it into alActions, which therefore has to exist before the first
  // call. Name identifies the component within its owner and must be unique there. A Key of 0
  // means the action has no shortcut.
  auto add = [this](const String& Name, const String& Caption, TShortCut Key) {
    auto* action = Create<TAction>(static_cast<TComponent*>(this));
    action->SetName(Name);
    action->SetCaption(Caption);
    action->SetShortCut(Key);
    action->SetActionList(alActions);
    return action;
  };
  // Three commands share F9: alone it builds, with Ctrl+Shift it is Build As, with Ctrl it is
  // Build and Run.
  acBuild = add(u"acBuild", u"Build", VK_F9);
  acBuildAs = add(u"acBuildAs", u"Build As", ShortCut(VK_F9, scCtrl | scShift));
  acBuildAndRun = add(u"acBuildAndRun", u"Build and Run...", ShortCut(VK_F9, scCtrl));
  acDescription = add(u"acDescription", u"Description", VK_F4);
  acEditBindings = add(u"acEditBindings", u"Edit Bindings...", VK_F5);
  acEditLocalizations = add(u"acEditLocalizations", u"Custom Localizations...", VK_F7);
  acEditPlaceInfo = add(u"acEditPlaceInfo", u"Edit Place Info...", VK_F6);
  acEmbededFonts = add(u"acEmbededFonts", u"Embeded Fonts", 0);
  acNew = add(u"acNew", u"New", ShortCut(Word('N'), scCtrl));
  acOpen = add(u"acOpen", u"Open", ShortCut(Word('O'), scCtrl));
  acOptions = add(u"acOptions", u"Options", ShortCut(Word('P'), scCtrl));
  acSave = add(u"acSave", u"Save", ShortCut(Word('S'), scCtrl));
  acSaveAs = add(u"acSaveAs", u"Save As", ShortCut(Word('S'), scCtrl | scShift));
  // Copy and Paste get no shortcut here, unlike Copy Special with its Ctrl+Alt+C.
  acCopy = add(u"acCopy", u"Copy", 0);
  acCopyResources = add(u"acCopyResources", u"CopyResources", 0);
  acCopyStructure = add(u"acCopyStructure", u"Copy Structure", 0);
  acCopySpecial = add(u"acCopySpecial", u"CopySpecial", ShortCut(Word('C'), scCtrl | scAlt));
  acPaste = add(u"acPaste", u"Paste", 0);
  acForms = add(u"acForms", u"Forms...", VK_F11);
  acHelp = add(u"acHelp", u"Help", VK_F1);
  acHelpCompatibilityMode = add(u"acHelpCompatibilityMode", u"acHelpCompatibilityMode", 0);
  acRename = add(u"acRename", u"acRename", VK_F2);
  acCustomProviders = add(u"acCustomProviders", u"Custom Providers...", VK_F10);
  acGuidelinesAdd = add(u"acGuidelinesAdd", u"Add Guidline...", ShortCut(Word('G'), scCtrl));
  acGuidelinesRemoveAll = add(u"acGuidelinesRemoveAll", u"Remove All Guidelines", 0);
  acGuidelinesToggle = add(u"acGuidelinesToggle", u"Show Guidlines", ShortCut(Word('L'), scCtrl));
  acResourceRepository = add(u"acResourceRepository", u"Resource Repository...", VK_F8);
  acBindingMap = add(u"acBindingMap", u"View Binding Map...", ShortCut(VK_F5, scAlt));
  // The two position actions start with empty captions.
  acLockPosition = add(u"acLockPosition", String(), 0);
  acUnlockPosition = add(u"acUnlockPosition", String(), 0);
  // Both actions keep their shortcuts, F5 and F6, but start hidden.
  acEditBindings->SetVisible(false);
  acEditPlaceInfo->SetVisible(false);

  // The popups are created empty, with no items yet.
  pmMainMenu = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
  pmMainMenu->SetName(u"pmMainMenu");
  pmElements = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
  pmElements->SetName(u"pmElements");
  pmGuidelines = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
  pmGuidelines->SetName(u"pmGuidelines");
  pmRuler = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
  pmRuler->SetName(u"pmRuler");
}

TZEPHSEMainCommands::~TZEPHSEMainCommands() = default;

// Copies the whole struct; the components it points to still belong to the window.
void TZEPHSEMainCommands::Attach(const TZEPHSEMainWindowParts& Parts) { FParts = Parts; }

void TZEPHSEMainCommands::FillZoomBox() {}

void TZEPHSEMainCommands::FillHighlightMenu() {}

void TZEPHSEMainCommands::RebuildTemplateMenu() {}

void TZEPHSEMainCommands::UpdateStates() {}

void TZEPHSEMainCommands::PropertyChanged(const String&) {}
