/*
 * Builds two pages of the options dialog and carries their values between controls and the places
 * that own them. LoadSettings fills the controls, user edits only report a modification, and
 * SaveSettings writes the values back; ResetSettings puts defaults into the controls and leaves
 * storing them to a save. The first page works on the project manager, the application's dark mode
 * and the system's file association; the second on the design desktop, the data module's colours
 * and the core's ini file. The project manager arrives through SetEditorOptionsTarget, which has
 * to run before the first page loads, or its project fields stay unfilled.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsEditor.h"

#include "os/OS.Environment.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"

namespace {
// Shared by load and save of the first page. While ProjectManager is null, both skip the project
// fields and still handle dark mode and the file association.
TZEPHSEEditorOptionsTarget GTarget;

// Swatch slot -> colour resource index and slot of the data module's defaults.
constexpr Integer kSwatchResource[4] = {SkinEditorColorDesktopBackground, SkinEditorColorMagnifierGridline,
                                        SkinEditorColorDesktopGuidelines, SkinEditorColorTextureBackground};
// The defaults are numbered differently from the swatches: slot 0, the desktop background, takes
// default 1, and slot 2, the guidelines, takes default 0. A new or moved slot needs the same
// change here, in kSwatchResource and in the label and name tables of the editing page.
constexpr Integer kSwatchDefault[4] = {1, 2, 0, 3};

// Left edge and width are fixed for the narrower page: 12 + 380 = 392 fits inside its group boxes,
// which are 398 wide.
TZCLCheckBox* PlaceCheckBox(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Top, const String& Caption,
                            TNotifyEvent OnChange) {
  auto* box = PlaceControl<TZCLCheckBox>(Owner, Parent, Name, 12, Top, 380, 19);
  box->SetCaption(Caption);
  box->OnClick = OnChange;
  return box;
}

// Adds the browse button before the clear button. OnChange is left to the caller, so an edit made
// here reports no modification until one is attached.
TZCLEdit* PlaceButtonEdit(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Top, TNotifyEvent OnBrowse,
                          TNotifyEvent OnClear) {
  auto* edit = PlaceControl<TZCLEdit>(Owner, Parent, Name, 12, Top, 366, 23);
  edit->GetButtons()->Add(u"...")->OnClick = OnBrowse;
  edit->GetButtons()->Add(u"x")->OnClick = OnClear;
  return edit;
}
}  // namespace

// Copies the whole target over the old one. The pages look at it again on each load and save, so
// the manager it points to must outlive them or be replaced here first.
void SetEditorOptionsTarget(const TZEPHSEEditorOptionsTarget& Target) { GTarget = Target; }

// Query, set and remove all take their record from here, so they agree on what the association is.
// Program is the path of the running module.
TFileAssociation SkinProjectAssociation() {
  TFileAssociation a;
  a.MimeType = u"application/x-zephse-project";
  a.Comment = u"ZEPH Skin Project";
  a.Globs = {u"*.zcs5proj", u"*.zcs4proj", u"*.zcs3proj"};
  a.EntryName = u"zephse-project";
  a.AppName = u"ZEPH Skin Editor";
  a.Program = GetModuleFileName();
  return a;
}

// ---- editor options ------------------------------------------------------------------------------

TZEPHSESkinEditorOptions::TZEPHSESkinEditorOptions(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSESkinEditorOptions");
  SetCaption(u"Editor");
  SetClientWidth(414);
  SetClientHeight(445);
  // One handler serves every setting on the page; it tells the dialog that something changed, not
  // what, since SaveSettings reads all the controls anyway.
  const TNotifyEvent changed(this, &TZEPHSESkinEditorOptions::Changed);

  // The group boxes are stacked by hand with gaps of 8: this one ends at 8 + 130 = 138 and the
  // next starts at 146. A change of height means moving every box below it and checking the client
  // height.
  gbPaths = PlaceCaptioned<TZCLGroupBox>(this, this, u"gbPaths", 8, 8, 398, 130, u"Paths");
  L1 = PlaceCaptioned<TZCLLabel>(this, gbPaths, u"L1", 12, 22, 366, 15, u"Build output folder:");
  L2 = PlaceCaptioned<TZCLLabel>(this, gbPaths, u"L2", 12, 74, 366, 15, u"Player executable:");
  edOutputPath =
      PlaceButtonEdit(this, gbPaths, u"edOutputPath", 40, {this, &TZEPHSESkinEditorOptions::BrowseOutputPath},
                      {this, &TZEPHSESkinEditorOptions::ClearOutputPath});
  edOutputPath->OnChange = changed;
  edPathToPlayer =
      PlaceButtonEdit(this, gbPaths, u"edPathToPlayer", 92, {this, &TZEPHSESkinEditorOptions::BrowsePlayer},
                      {this, &TZEPHSESkinEditorOptions::ClearPlayer});
  // The path cannot be typed; it comes from the file dialog, the clear button or a load or reset.
  edPathToPlayer->SetReadOnly(true);
  edPathToPlayer->OnChange = changed;
  fdDialog = Create<TZCLFileDialog>(this);
  fdDialog->SetName(u"fdDialog");
  // The player is whatever program is installed under whatever name: any file may be chosen.
  fdDialog->SetFilter(u"ZEPH|*");
  fdDialog->SetMRUId(u"TestApp");

  gbAppearance = PlaceCaptioned<TZCLGroupBox>(this, this, u"gbAppearance", 8, 146, 398, 60, u"Appearance");
  cbNightMode = PlaceControl<TZCLComboBox>(this, gbAppearance, u"cbNightMode", 12, 24, 374, 23);
  cbNightMode->SetMode(cbmList);
  // The position in this list is the stored value: it is cast to and from TZCLBoolean, so Dark at
  // index 2 becomes the value 2. Reordering the items or inserting one would select the wrong
  // mode.
  for (const Char* text : {u"System", u"Light", u"Dark"}) cbNightMode->AddItem(text, nullptr);
  cbNightMode->OnSelect = changed;

  gbProjects = PlaceCaptioned<TZCLGroupBox>(this, this, u"gbProjects", 8, 214, 398, 110, u"Projects");
  cbProjects = PlaceControl<TZCLComboBox>(this, gbProjects, u"cbProjects", 12, 24, 374, 23);
  cbProjects->SetMode(cbmList);
  for (const Char* text : {u"Ember", u"Glade 4K", u"Blank"}) cbProjects->AddItem(text, nullptr);
  cbProjects->OnSelect = changed;
  CB2 = PlaceCheckBox(this, gbProjects, u"CB2", 56, u"Back up the project before saving", changed);
  CB3 = PlaceCheckBox(this, gbProjects, u"CB3", 80, u"Open the last project at start", changed);

  gbSystem = PlaceCaptioned<TZCLGroupBox>(this, this, u"gbSystem", 8, 332, 398, 56, u"System");
  CB1 = PlaceCheckBox(this, gbSystem, u"CB1", 24, u"Open skin projects with this program", changed);
}

// The hint is set after the inherited pass and by its own key; an empty lookup falls back to the
// English text.
void TZEPHSESkinEditorOptions::LocalizeForm() {
  inherited::LocalizeForm();
  // An empty box builds beside the project file.
  const String hint = GetLocalizedText(u"edOutputPath.th");
  edOutputPath->SetTextHint(hint.empty() ? String(u"The project's folder") : hint);
}

void TZEPHSESkinEditorOptions::LoadSettings() {
  if (TZEPHSEProjectManager* pm = GTarget.ProjectManager) {
    edOutputPath->SetText(pm->GetBuildOutputPath());
    edPathToPlayer->SetText(pm->GetPlayerFileName());
    cbProjects->SetItemIndex(pm->GetDefaultProjectIndex());
    CB2->SetChecked(pm->GetBackupBeforeSave());
    CB3->SetChecked(pm->GetAutoLoadLastProject());
  }
  cbNightMode->SetItemIndex(static_cast<Integer>(TZCLApplication::GetDarkMode()));
  // Asks the system each time, because the association can change outside the program.
  CB1->SetChecked(FileAssociationQuery(SkinProjectAssociation()));
}

void TZEPHSESkinEditorOptions::ResetSettings() {
  // The association is the system's, not a setting: a reset leaves it as it is.
  edOutputPath->SetText(String());
  edPathToPlayer->SetText(String());
  cbProjects->SetItemIndex(0);
  cbNightMode->SetItemIndex(0);
  CB2->SetChecked(true);
  CB3->SetChecked(true);
  DoModified(false);
}

// Touches the system only when the box differs from what is in place. The set and remove calls
// return an error text, empty on success; on failure the box goes back to the real state before
// the message appears.
void TZEPHSESkinEditorOptions::SaveAssociation() {
  const TFileAssociation association = SkinProjectAssociation();
  const bool wanted = CB1->GetChecked();
  if (wanted == FileAssociationQuery(association)) return;
  const String failed = wanted ? FileAssociationSet(association) : FileAssociationRemove(association);
  if (failed.empty()) return;
  // Show what is really in place, without that counting as a change of the user's.
  LockModified(true);
  CB1->SetChecked(FileAssociationQuery(association));
  // The lock is a count, so each raise needs its matching release; a missed one would leave the
  // page locked after this save.
  LockModified(false);
  ShowMessageBox(GetHandle(), ZEPHSEMessage(75, u"The file association could not be changed:") + u"\r\n" + failed,
                 GetParentForm(this) ? GetParentForm(this)->GetCaption() : GetCaption(), MB_ICONSTOP);
}

void TZEPHSESkinEditorOptions::SaveSettings() {
  // A failed association is reported inside this call and does not stop the other settings from
  // being saved.
  SaveAssociation();
  // A negative index, meaning no selection, is raised to 0 and so saved as the first item, System.
  const TZCLBoolean dark = static_cast<TZCLBoolean>(std::max<Integer>(0, cbNightMode->GetItemIndex()));
  if (dark != TZCLApplication::GetDarkMode()) TZCLApplication::SetDarkMode(dark);
  if (TZEPHSEProjectManager* pm = GTarget.ProjectManager) {
    String output = edOutputPath->GetText();
    // An empty path must stay empty, as it stands for the project's own folder; adding a delimiter
    // would turn it into a real path.
    if (!output.empty()) output = IncludeTrailingPathDelimiter(output);
    pm->SetBuildOutputPath(output);
    pm->SetPlayerFileName(edPathToPlayer->GetText());
    pm->SetBackupBeforeSave(CB2->GetChecked());
    pm->SetAutoLoadLastProject(CB3->GetChecked());
    pm->SetDefaultProjectIndex(std::max<Integer>(0, cbProjects->GetItemIndex()));
  }
}

void TZEPHSESkinEditorOptions::Changed(TObject*) { DoModified(false); }

// The dialog starts from the current text and writes its choice into path; when cancelled, the
// edit keeps its text. Modification is reported through the edit's OnChange, not from here.
void TZEPHSESkinEditorOptions::BrowseOutputPath(TObject*) {
  String path = edOutputPath->GetText();
  if (TZCLFolderBrowser::Execute(path, GetHandle(), String())) edOutputPath->SetText(path);
}

void TZEPHSESkinEditorOptions::ClearOutputPath(TObject*) { edOutputPath->SetText(String()); }

void TZEPHSESkinEditorOptions::BrowsePlayer(TObject*) {
  fdDialog->SetFileName(edPathToPlayer->GetText());
  if (fdDialog->Execute(false, GetHandle())) edPathToPlayer->SetText(fdDialog->GetFileName());
}

void TZEPHSESkinEditorOptions::ClearPlayer(TObject*) { edPathToPlayer->SetText(String()); }

// ---- editing -------------------------------------------------------------------------------------

TZEPHSEOptionsEditingFrame::TZEPHSEOptionsEditingFrame(TComponent* AOwner)
    : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHSEOptionsEditingFrame");
  SetCaption(u"Editing");
  SetClientWidth(516);
  SetClientHeight(510);
  const TNotifyEvent changed(this, &TZEPHSEOptionsEditingFrame::Changed);
  C2 = PlaceCaptioned<TZCLGroupBox>(this, this, u"C2", 8, 8, 500, 180, u"Behaviour");
  CB3 = PlaceCheckBox(this, C2, u"CB3", 24, u"Allow keyboard shortcuts", changed);
  CB4 = PlaceCheckBox(this, C2, u"CB4", 48, u"Show sizing points", changed);
  CB5 = PlaceCheckBox(this, C2, u"CB5", 72, u"Offset cloned elements", changed);
  CB1 = PlaceCheckBox(this, C2, u"CB1", 96, u"Select elements with the right button", changed);
  CB6 = PlaceCheckBox(this, C2, u"CB6", 120, u"Show child forms in separate tabs", changed);
  CB7 = PlaceCheckBox(this, C2, u"CB7", 144, u"Snap elements to guidelines", changed);
  C1 = PlaceCaptioned<TZCLGroupBox>(this, this, u"C1", 8, 196, 500, 150, u"Colors");
  static const Char* const labels[4] = {u"Desktop background", u"Magnifier grid lines", u"Desktop guidelines",
                                        u"Texture background"};
  static const Char* const names[2][4] = {{u"btnColor1", u"btnColor2", u"btnColor3", u"btnColor4"},
                                          {u"btnColor1DM", u"btnColor2DM", u"btnColor3DM", u"btnColor4DM"}};
  for (Integer slot = 0; slot < 4; ++slot) {
    auto* label = PlaceControl<TZCLLabel>(this, C1, u"L" + IntToStr(slot + 1), 12, 28 + slot * 28, 250, 15);
    label->SetCaption(labels[slot]);
    for (Integer mode = 0; mode < 2; ++mode) {
      // Mode picks the column and slot the row: mode 1, slot 2 lands at left 300 + 60 = 360 and
      // top 24 + 56 = 80.
      TZCLPanel* swatch = PlaceControl<TZCLPanel>(this, C1, names[mode][slot], 300 + mode * 60, 24 + slot * 28, 50, 22);
      swatch->SetCursor(crHandPoint);
      // Packs both indexes into one number for the shared handlers: mode 1, slot 2 gives 6, which
      // they split again as 6 / 4 = 1 and 6 % 4 = 2. The factor 4 must stay equal to the number of
      // slots.
      swatch->SetTag(mode * 4 + slot);
      swatch->OnClick = TNotifyEvent(this, &TZEPHSEOptionsEditingFrame::SwatchClick);
      swatch->OnPaint = TNotifyEvent(this, &TZEPHSEOptionsEditingFrame::SwatchPaint);
      FSwatches[mode][slot] = swatch;
    }
  }
}

// Index is the number in the control's name, not its place on the page: 3 is the topmost box and 1
// the fourth. Numbers without a box, such as 2, give null.
TZCLCheckBox* TZEPHSEOptionsEditingFrame::GetCheckBox(Integer Index) const {
  switch (Index) {
    case 1:
      return CB1;
    case 3:
      return CB3;
    case 4:
      return CB4;
    case 5:
      return CB5;
    case 6:
      return CB6;
    case 7:
      return CB7;
    default:
      return nullptr;
  }
}

// Keeps FColors and the panel in step; painting, the colour picker and saving all read FColors,
// not the panel. It reports no modification, so loading can use it too, and callers acting for the
// user must call DoModified themselves.
void TZEPHSEOptionsEditingFrame::SetSwatchColor(Integer Mode, Integer Slot, TAlphaColor Value) {
  FColors[Mode][Slot] = Value;
  FSwatches[Mode][Slot]->SetColor(TAlphaColorHelper::ToColor(Value));
  FSwatches[Mode][Slot]->Invalidate();
}

void TZEPHSEOptionsEditingFrame::LoadSettings() {
  if (TZEPHSEDesignDesktop* desktop = TZEPHSEDesignDesktop::Instance()) {
    const TZEPHSEDesignDesktopOptions& options = desktop->GetOptions();
    CB1->SetChecked(options.AllowSelectElementsViaRMB);
    CB3->SetChecked(options.AllowUseShortcuts);
    CB4->SetChecked(options.AllowUseSizingPoints);
    CB6->SetChecked(options.ShowChildrenFormsInSeparateTabs);
    CB7->SetChecked(options.SnapElementsToGuidelines);
  }
  // This option lives in the ini file, not in the desktop's options, so it loads even without a
  // desktop. The key's spelling must match the one in SaveSettings, and the fallback true matches
  // the reset value.
  CB5->SetChecked(CoreConfigGetIniFile()->ReadBool(u"SkinEditor", u"OffsetClonnedElements", true));
  if (TdmSkinEditorData* data = dmSkinEditorData())
    for (Integer mode = 0; mode < 2; ++mode)
      for (Integer slot = 0; slot < 4; ++slot) SetSwatchColor(mode, slot, data->GetColor(mode, kSwatchResource[slot]));
}

void TZEPHSEOptionsEditingFrame::ResetSettings() {
  CB1->SetChecked(false);
  CB3->SetChecked(true);
  CB4->SetChecked(true);
  CB5->SetChecked(true);
  CB6->SetChecked(false);
  CB7->SetChecked(true);
  if (TdmSkinEditorData* data = dmSkinEditorData())
    for (Integer mode = 0; mode < 2; ++mode)
      for (Integer slot = 0; slot < 4; ++slot)
        SetSwatchColor(mode, slot, data->GetDefaultColor(mode, kSwatchDefault[slot]));
  DoModified(false);
}

// Writes all eight colours, touched or not, so FColors must have been filled by a load or a reset
// before.
void TZEPHSEOptionsEditingFrame::SaveSettings() {
  if (TdmSkinEditorData* data = dmSkinEditorData())
    for (Integer mode = 0; mode < 2; ++mode)
      for (Integer slot = 0; slot < 4; ++slot) data->SetColor(mode, kSwatchResource[slot], FColors[mode][slot]);
  if (TZEPHSEDesignDesktop* desktop = TZEPHSEDesignDesktop::Instance()) {
    desktop->SetAllowSelectElementsViaRMB(CB1->GetChecked());
    desktop->SetAllowUseShortcuts(CB3->GetChecked());
    desktop->SetAllowUseSizingPoints(CB4->GetChecked());
    desktop->SetShowChildrenFormsInSeparateTabs(CB6->GetChecked());
    desktop->SetSnapElementsToGuidelines(CB7->GetChecked());
  }
  CoreConfigGetIniFile()->WriteBool(u"SkinEditor", u"OffsetClonnedElements", CB5->GetChecked());
}

void TZEPHSEOptionsEditingFrame::Changed(TObject*) { DoModified(false); }

// The panel's own style ignores its colour: the swatch paints it over the hatch, inside a grey frame.
void TZEPHSEOptionsEditingFrame::SwatchPaint(TObject* Sender) {
  auto* swatch = dynamic_cast<TZCLPanel*>(Sender);
  if (!swatch) return;
  const TAlphaColor color = FColors[swatch->GetTag() / 4][swatch->GetTag() % 4];
  TCanvas* canvas = swatch->GetCanvas();
  TRect r = swatch->GetClientRect();
  canvas->GetBrush()->SetColor(clGray);
  canvas->FrameRect(r);
  // Shrinks the area by one pixel on each side so the colour does not cover the frame: 50 by 22
  // leaves 48 by 20.
  InflateRect(r, -1, -1);
  if (TdmSkinEditorData* data = dmSkinEditorData())
    data->PaintColorSwatch(canvas, r, color);
  else
    FillRectAlpha(canvas, r, color);
}

// The picker edits a copy, so cancelling leaves the swatch and the modified state alone. An
// accepted colour shows at once but reaches the data module only on save.
void TZEPHSEOptionsEditingFrame::SwatchClick(TObject* Sender) {
  auto* swatch = dynamic_cast<TZCLPanel*>(Sender);
  if (!swatch) return;
  const Integer mode = swatch->GetTag() / 4, slot = swatch->GetTag() % 4;
  TAlphaColor value = FColors[mode][slot];
  if (!TZCLColorPickerDialog::Execute(value, true, GetHandle())) return;
  SetSwatchColor(mode, slot, value);
  DoModified(false);
}

namespace detail {
// Makes both page classes known to the class registry; no page is created here.
void OptionsEditorInit() {
  RegisterClasses({TZEPHSESkinEditorOptions::StaticClass(), TZEPHSEOptionsEditingFrame::StaticClass()});
}
}  // namespace detail
