/*
 * Builds the font dialog in code and keeps its controls in step with a value adapter that holds
 * the edited values. Execute creates the adapter, Load takes it over and fills the lists,
 * ShowValues copies its values into the controls, and the edit handlers write changes back into
 * the adapter. The edited font itself is written only through Apply and, on the Cancel button,
 * Restore. The group check boxes are not mirrored while editing; GroupBits reads them when values
 * are about to be written. FLoading mutes the edit handlers while code sets controls, and
 * FModified decides whether the Apply button is enabled.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPicker.h"

#include <algorithm>
#include <set>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPickerClasses.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"

namespace {
// This and the next constant index the ilActionImages list that AddButton hands to the combo box.
constexpr Integer CreateResourceImage = 30;
constexpr Integer ColorImage = 41;
// Radio boxes SD1..SD9 in reading order carry these shadow directions.
constexpr TZCLMarginPart ShadowDirections[9] = {mzLeftTop, mzTop,        mzRightTop, mzLeft,       mzClient,
                                                mzRight,   mzLeftBottom, mzBottom,   mzRightBottom};
// Suggestions only: the size box is editable, so SizeChange also accepts numbers that are not
// listed here.
constexpr Integer FontSizes[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 32, 36, 48, 60, 72};
// The order matters: the item index is stored as the adapter's Quality number and later cast to
// TFontQuality, so each entry must stand at the position of its enum value.
const Char* const Qualities[] = {u"fqDefault",     u"fqDraft ",    u"fqProof",           u"fqNonAntialiased",
                                 u"fqAntialiased", u"fqClearType", u"fqClearTypeNatural"};

// A group box whose own check box enables or disables the controls inside it. For the value groups
// that check box also means that the font assigns the value, which GroupBits reads.
TZCLGroupBox* Group(TComponent* Owner, TWinControl* Parent, StringView Name, const String& Caption, Integer Left,
                    Integer Top, Integer Width, Integer Height) {
  auto* group = PlaceControl<TZCLGroupBox>(Owner, Parent, Name, Left, Top, Width, Height);
  group->SetCaption(Caption);
  group->GetCheckBox()->SetAction(cbaToggleChildrenEnableState);
  group->GetCheckBox()->SetVisible(true);
  return group;
}

// The images are assigned only when the editor's data module exists; without it the button still
// works but has no picture.
void AddButton(TZCLComboBox* Combo, Integer ImageIndex, TNotifyEvent OnClick) {
  TZCLEditButton* button = Combo->GetButtons()->Add(String());
  button->SetImageIndex(ImageIndex);
  button->OnClick = OnClick;
  if (dmSkinEditorData()) Combo->SetButtonsImages(dmSkinEditorData()->GetImageList(u"ilActionImages"));
}
}  // namespace

// No adapter exists while this runs. Handlers that use FAdapter must therefore not fire from here,
// or must check it for null as FontListFocusedChanged does.
TZEPHFontPickerForm::TZEPHFontPickerForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHFontPickerForm");
  SetCaption(u"Font Property");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(480);
  SetClientHeight(640);

  gbResources = PlaceCaptioned<TZCLGroupBox>(this, this, u"gbResources", 8, 4, 464, 54, u"Resource");
  cbResources = PlaceControl<TZCLComboBox>(this, gbResources, u"cbResources", 10, 22, 444, 23);
  cbResources->SetMode(cbmList);
  cbResources->OnSelect = {this, &TZEPHFontPickerForm::ResourceSelect};
  cbResources->OnCustomDrawItem = {this, &TZEPHFontPickerForm::ResourceDrawItem};
  AddButton(cbResources, CreateResourceImage, {this, &TZEPHFontPickerForm::CreateResourceClick});

  lbColor = Group(this, this, u"lbColor", u"Color", 8, 62, 464, 54);
  cbColorReference = PlaceControl<TZCLComboBox>(this, lbColor, u"cbColorReference", 10, 22, 444, 23);
  cbColorReference->SetMode(cbmList);
  cbColorReference->OnSelect = {this, &TZEPHFontPickerForm::ColorReferenceSelect};
  cbColorReference->OnCustomDrawItem = {this, &TZEPHFontPickerForm::ColorReferenceDrawItem};
  cbColorReference->OnCustomDraw = {this, &TZEPHFontPickerForm::ColorReferenceDrawFace};
  AddButton(cbColorReference, ColorImage, {this, &TZEPHFontPickerForm::ColorButtonClick});

  // Size and Quality share one row of this panel: 150 wide, a gap of 6, then 308, which adds up to
  // the panel's 464.
  pnlSomeParams = PlaceControl<TZCLPanel>(this, this, u"pnlSomeParams", 8, 120, 464, 54);
  lbFontSize = Group(this, pnlSomeParams, u"lbFontSize", u"Size", 0, 0, 150, 54);
  cbFontSize = PlaceControl<TZCLComboBox>(this, lbFontSize, u"cbFontSize", 10, 22, 130, 23);
  cbFontSize->SetMode(cbmEdit);
  for (Integer size : FontSizes) cbFontSize->GetItems()->Add(IntToStr(size));
  cbFontSize->OnChange = {this, &TZEPHFontPickerForm::SizeChange};
  lbQuality = Group(this, pnlSomeParams, u"lbQuality", u"Quality", 156, 0, 308, 54);
  cbbQuality = PlaceControl<TZCLComboBox>(this, lbQuality, u"cbbQuality", 10, 22, 288, 23);
  cbbQuality->SetMode(cbmList);
  for (const Char* quality : Qualities) cbbQuality->GetItems()->Add(quality);
  cbbQuality->OnSelect = {this, &TZEPHFontPickerForm::QualitySelect};

  lbFontName = Group(this, this, u"lbFontName", u"Name", 8, 178, 464, 220);
  lvFontList = PlaceControl<TZCLTreeList>(this, lbFontName, u"lvFontList", 10, 22, 444, 188);
  lvFontList->GetColumns()->Add(u"Name")->SetWidth(420);
  lvFontList->GetOptionsView()->GetColumns()->SetVisible(false);
  lvFontList->GetOptionsView()->GetNodes()->SetGridLines({});
  lvFontList->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  lvFontList->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHFontPickerForm::FontListFocusedChanged};
  lvFontList->GetSubClass()->OnCustomDrawNodeCellValue = {this, &TZEPHFontPickerForm::FontListDrawCell};

  lbFontStyles = Group(this, this, u"lbFontStyles", u"Style", 8, 402, 464, 54);
  // Box is a reference to the form's field, so the loop below stores each created check box in
  // cbBold, cbItalic and so on. Tag is the style bit that ShowValues tests and StyleClick sets or
  // clears.
  const struct {
    TZCLCheckBox*& Box;
    const Char* Name;
    const Char* Caption;
    Integer Tag;
  } styles[] = {{cbBold, u"cbBold", u"B", FontStyleBold},
                {cbItalic, u"cbItalic", u"I", FontStyleItalic},
                {cbUnderline, u"cbUnderline", u"U", FontStyleUnderline},
                {cbStrikeOut, u"cbStrikeOut", u"S", FontStyleStrikeOut}};
  Integer left = 10;
  for (const auto& s : styles) {
    s.Box = PlaceControl<TZCLCheckBox>(this, lbFontStyles, s.Name, left, 24, 60, 21);
    s.Box->SetCaption(s.Caption);
    s.Box->SetTag(s.Tag);
    s.Box->OnClick = {this, &TZEPHFontPickerForm::StyleClick};
    left += 70;
  }

  gbShadow = Group(this, this, u"gbShadow", u"Shadow", 8, 460, 464, 110);
  pbShadowColor = PlaceControl<TZCLPaintBox>(this, gbShadow, u"pbShadowColor", 10, 24, 60, 60);
  pbShadowColor->SetCursor(crHandPoint);
  pbShadowColor->OnPaint = {this, &TZEPHFontPickerForm::ShadowColorPaint};
  pbShadowColor->OnClick = {this, &TZEPHFontPickerForm::ShadowColorClick};
  // Lays the boxes out row by row, three to a row. For i = 5 the column is 2 and the row is 1, so
  // the box stands at 138, 48 and carries mzRight.
  for (Integer i = 0; i < 9; ++i) {
    SD[i] = PlaceControl<TZCLRadioBox>(this, gbShadow, u"SD" + IntToStr(i + 1), 90 + (i % 3) * 24, 24 + (i / 3) * 24,
                                       22, 22);
    SD[i]->SetCaption(String());  // a grid of bare boxes: the name would spill over the next one
    SD[i]->SetTag(ShadowDirections[i]);
    SD[i]->OnClick = {this, &TZEPHFontPickerForm::ShadowDirectionClick};
  }
  lbShadowSize = PlaceCaptioned<TZCLLabel>(this, gbShadow, u"lbShadowSize", 190, 28, 64, 16, u"Size:");
  seShadowSize = PlaceControl<TZCLSpinEdit>(this, gbShadow, u"seShadowSize", 260, 24, 80, 23);
  seShadowSize->GetOptionsValue()->SetMinValue(1);
  seShadowSize->GetOptionsValue()->SetMaxValue(3);
  // Attached after the limits are set, so that setting them cannot reach the handler while there
  // is no adapter.
  seShadowSize->OnChange = {this, &TZEPHFontPickerForm::ShadowValueChange};
  lbBluring = PlaceCaptioned<TZCLLabel>(this, gbShadow, u"lbBluring", 190, 60, 64, 16, u"Blur:");
  seBluring = PlaceControl<TZCLSpinEdit>(this, gbShadow, u"seBluring", 260, 56, 80, 23);
  seBluring->GetOptionsValue()->SetMinValue(0);
  seBluring->GetOptionsValue()->SetMaxValue(50);
  seBluring->OnChange = {this, &TZEPHFontPickerForm::ShadowValueChange};

  cbAllowColoration = PlaceControl<TZCLCheckBox>(this, this, u"cbAllowColoration", 8, 578, 464, 21);
  cbAllowColoration->OnClick = {this, &TZEPHFontPickerForm::AllowColorationClick};

  btnApply = PlaceCaptioned<TZCLButton>(this, this, u"btnApply", 190, 607, 90, 25, u"Apply");
  btnApply->OnClick = {this, &TZEPHFontPickerForm::btnApplyClick};
  bCancel = PlaceCaptioned<TZCLButton>(this, this, u"bCancel", 286, 607, 90, 25, u"Cancel");
  bCancel->OnClick = {this, &TZEPHFontPickerForm::bCancelClick};
  // This button has no click handler. It ends the dialog with mrOk, and Execute then calls Apply.
  bOk = PlaceDialogButton(this, this, u"bOk", 382, 607, 90, 25, u"Ok", mrOk);

  // The resource group is left out because it has no assigned-value bit; its state is the resource
  // ID.
  for (TZCLGroupBox* g : {lbColor, lbFontSize, lbQuality, lbFontName, lbFontStyles, gbShadow})
    g->OnCheckBoxStateChanged = {this, &TZEPHFontPickerForm::GroupCheckChanged};
  PopulateFonts();
}

// The adapter frees its saved copy along with itself, but not the font it edits.
TZEPHFontPickerForm::~TZEPHFontPickerForm() { Free(FAdapter); }

// The base class runs first, so the texts set here replace whatever it gave these controls. Button
// 0 of the resource box is the create button added in the constructor.
void TZEPHFontPickerForm::LocalizeForm() {
  TZCLLocalizableForm::LocalizeForm();
  cbAllowColoration->SetCaption(ZEPHSEMessage(38, u"Allow coloration"));
  cbResources->GetButtons()->GetItem(0)->SetHint(ZEPHSEMessage(42, u"Create a new resource"));
  lbShadowSize->SetCaption(LangGet(u"ZEPHFontPickerForm", u"lbShadowSize", u"Size:"));
  lbBluring->SetCaption(LangGet(u"ZEPHFontPickerForm", u"lbBluring", u"Blur:"));
}

// The adapter is created before the dialog, so a font class that the factory rejects throws before
// the form is built.
bool TZEPHFontPickerForm::Execute(TZCLResourceFont* Font, HWND OwnerWindow) {
  // The dialog takes the adapter over when it loads it.
  TObjectHolder<TZEPHFontPickerValueAdapter> adapter(TZEPHFontPickerValueAdapters::Create(Font));
  // Release passes the adapter to Load, which owns it from then on; the holder covers it only up
  // to that point.
  return ExecuteDialog<TZEPHFontPickerForm>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(), [&](TZEPHFontPickerForm* d) { d->Load(adapter.Release()); },
      [](TZEPHFontPickerForm* d, bool Confirmed) {
        // Without confirmation nothing is written here. Undoing earlier uses of the Apply button
        // is left to bCancelClick.
        if (Confirmed) d->Apply();
      });
}

// Merges the enumerated fonts with the skin manager's own fonts. The set drops names that occur in
// both and gives the list a sorted order. Without a skin manager, or without its font list, just
// the enumerated names appear.
void TZEPHFontPickerForm::PopulateFonts() {
  std::set<String> names;
  TZCLFontCache::EnumFonts([&](const String& Name) { names.insert(Name); });
  if (SkinManager() && SkinManager()->GetFonts())
    for (Integer i = 0; i < SkinManager()->GetFonts()->GetCount(); ++i)
      names.insert(SkinManager()->GetFonts()->GetItem(i)->GetName());
  lvFontList->BeginUpdate();
  for (const String& name : names) lvFontList->GetRootNode()->AddChild({name});
  lvFontList->EndUpdate();
}

// Compares without regard to case and stops at the first match. A name that is not in the list
// leaves the focus where it was, so the adapter may hold a font name that the list does not show.
void TZEPHFontPickerForm::FocusFontName(const String& Name) {
  TZCLTreeListNode* root = lvFontList->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    if (SameText(root->GetChild(i)->GetValue(0), Name)) {
      lvFontList->GetSubClass()->SetFocusedObject(root->GetChild(i), true, true);
      return;
    }
}

// The order matters. The lists are filled before ShowValues, because it looks the colour ID up
// among the items, and FLoading stays set until the last control has its value so that no handler
// takes the filling for an edit.
void TZEPHFontPickerForm::Load(TZEPHFontPickerValueAdapter* Adapter) {
  Free(FAdapter);
  FAdapter = Adapter;
  FLoading = true;
  const bool resources = FAdapter->SupportsResources();
  if (resources) {
    TZEPHSEResourcesEditor::PopulateResources(cbColorReference, TZCLResourceColor::StaticClass());
    // The source font's class is the filter, which matches ApplyTo: it accepts only a font of
    // exactly that class.
    TZEPHSEResourcesEditor::PopulateResources(cbResources, FAdapter->GetSource()->ClassType());
  }
  ShowValues();
  // Without shadow support the whole group goes away, whereas the groups below stay and lose only
  // their check boxes.
  gbShadow->SetVisible(FAdapter->SupportsShadow());
  for (TZCLGroupBox* g : {lbColor, lbFontSize, lbQuality, lbFontName, lbFontStyles})
    g->GetCheckBox()->SetVisible(FAdapter->SupportsAssignedValues());
  cbAllowColoration->SetVisible(resources);
  gbResources->SetVisible(resources);
  cbResources->SetText(FAdapter->ResourceID);
  FLoading = false;
  // Cleared before UpdateButtons so that a freshly loaded dialog starts with Apply disabled.
  FModified = false;
  UpdateButtons();
}

// The adapter's values into the controls (the resource ID aside).
void TZEPHFontPickerForm::ShowValues() {
  // The previous state is kept and put back at the end, because Load calls this while it is still
  // loading and sets more controls afterwards. Simply clearing the flag would unmute the handlers
  // too early.
  const bool loading = FLoading;
  FLoading = true;
  FocusFontName(FAdapter->FontName);
  // Without a current manifest, coloration counts as allowed.
  const bool manifest = !TZSESkinManifest::GetCurrent() || TZSESkinManifest::GetCurrent()->GetAllowColoration();
  cbAllowColoration->SetAllowGrayed(true);
  // Unchecked means that the font's own flag is off. Grayed means that the flag is on but the
  // skin's manifest does not allow coloration. The grayed state is permitted just for this
  // assignment and switched off again on the next line.
  cbAllowColoration->SetState(!FAdapter->AllowColoration ? cbUnchecked : manifest ? cbChecked : cbGrayed);
  cbAllowColoration->SetAllowGrayed(false);
  for (TZCLCheckBox* box : {cbBold, cbItalic, cbUnderline, cbStrikeOut})
    box->SetChecked((FAdapter->Style & box->GetTag()) != 0);
  // The adapter's size can be negative, so a stored -12 is shown as 12.
  cbFontSize->SetText(IntToStr(std::abs(FAdapter->Size)));
  cbbQuality->SetItemIndex(FAdapter->Quality);
  if (FAdapter->SupportsShadow()) {
    seShadowSize->SetValue(FAdapter->Shadow->GetSize());
    seBluring->SetValue(FAdapter->Shadow->GetBlur());
    for (TZCLRadioBox* box : SD) box->SetChecked(box->GetTag() == FAdapter->Shadow->GetDirection());
  }
  // IndexOf gives -1 for an ID that is not in the list. The next line then shows the ID as text,
  // so a reference to an unlisted colour stays visible.
  cbColorReference->SetItemIndex(cbColorReference->GetItems()->IndexOf(FAdapter->ColorID));
  if (cbColorReference->GetText() != FAdapter->ColorID) cbColorReference->SetText(FAdapter->ColorID);
  // After ResourceSelect these bits are 0, so all group boxes end up unchecked.
  const Byte bits = FAdapter->AssignedValues;
  lbFontName->GetCheckBox()->SetChecked(bits & FontValueName);
  lbColor->GetCheckBox()->SetChecked(bits & FontValueColor);
  lbFontSize->GetCheckBox()->SetChecked(bits & FontValueSize);
  lbQuality->GetCheckBox()->SetChecked(bits & FontValueQuality);
  lbFontStyles->GetCheckBox()->SetChecked(bits & FontValueStyle);
  gbShadow->GetCheckBox()->SetChecked(bits & FontValueShadow);
  // This control and the colour box paint a colour from the adapter themselves, and it can change
  // without any text changing, so both need an explicit repaint.
  pbShadowColor->Invalidate();
  cbColorReference->Invalidate();
  FLoading = loading;
}

// A new resource can be created only while none is chosen. CreateResourceClick counts on this,
// since it writes the current resource ID into the new item.
void TZEPHFontPickerForm::UpdateButtons() {
  cbResources->GetButtons()->GetItem(0)->SetEnabled(cbResources->GetText().empty());
  btnApply->SetEnabled(FModified);
}

// The common last step of the edit handlers. It does nothing while controls are being filled, so
// Apply is enabled by real edits only.
void TZEPHFontPickerForm::SetModified() {
  if (FLoading) return;
  FModified = true;
  UpdateButtons();
}

// The reverse of the check box part of ShowValues. The shadow bit needs shadow support as well,
// because the hidden group's check box says nothing about a font without a shadow.
Byte TZEPHFontPickerForm::GroupBits() const {
  Byte bits = 0;
  if (lbColor->GetCheckBox()->GetChecked()) bits |= FontValueColor;
  if (lbFontName->GetCheckBox()->GetChecked()) bits |= FontValueName;
  if (lbFontStyles->GetCheckBox()->GetChecked()) bits |= FontValueStyle;
  if (lbFontSize->GetCheckBox()->GetChecked()) bits |= FontValueSize;
  if (lbQuality->GetCheckBox()->GetChecked()) bits |= FontValueQuality;
  if (FAdapter->SupportsShadow() && gbShadow->GetCheckBox()->GetChecked()) bits |= FontValueShadow;
  return bits;
}

void TZEPHFontPickerForm::Apply() {
  if (!FAdapter) return;
  // The boxes are collected now because GroupCheckChanged only marks the dialog as modified. The
  // resource ID is read from the box text, so it also follows what the list shows.
  FAdapter->AssignedValues = GroupBits();
  FAdapter->ResourceID = cbResources->GetText();
  FAdapter->Apply();
  FModified = false;
  UpdateButtons();
}

// ---- edits ---------------------------------------------------------------------------------------

void TZEPHFontPickerForm::GroupCheckChanged(TObject* Sender) {
  if (FLoading) return;
  // Ticking the Name group moves the list focus back to the adapter's font name, so that the list
  // shows the name that will be assigned.
  if (Sender == lbFontName && lbFontName->GetCheckBox()->GetChecked()) FocusFontName(FAdapter->FontName);
  SetModified();
}

void TZEPHFontPickerForm::FontListFocusedChanged(TObject*) {
  // The adapter is also tested because the constructor fills the list after attaching this
  // handler, when Load has not run yet.
  if (FLoading || !FAdapter) return;
  if (TZCLTreeListNode* node = lvFontList->GetFocusedNode()) FAdapter->FontName = node->GetValue(0);
  SetModified();
}

void TZEPHFontPickerForm::FontListDrawCell(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data,
                                           bool& Handled) {
  TRect r = Data.Bounds;
  r.Inflate(-2, -2);
  // Each name is drawn in its own typeface, at the height the canvas font already has, so the rows
  // keep their text size.
  TFont* font =
      TZCLFontCache::GetFont(Data.Text, TFontStyles(), Canvas->GetFont()->GetHeight(), lvFontList->GetCurrentPPI());
  // Assign replaces the colour along with the rest of the font, so the colour chosen for this row
  // is saved first and put back afterwards.
  const TColor color = Canvas->GetFont()->GetColor();
  Canvas->GetFont()->Assign(font);
  Canvas->GetFont()->SetColor(color);
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TextDraw(Canvas, Data.Text, r, taLeftJustify, taVerticalCenter, true);
  Handled = true;
}

void TZEPHFontPickerForm::StyleClick(TObject* Sender) {
  if (FLoading) return;
  auto* box = static_cast<TZCLCheckBox*>(Sender);
  // The tag is a single-bit mask. With bold and italic set, unticking B clears FontStyleBold and
  // leaves FontStyleItalic as it was.
  if (box->GetChecked())
    FAdapter->Style |= Byte(box->GetTag());
  else
    FAdapter->Style &= Byte(~box->GetTag());
  SetModified();
}

void TZEPHFontPickerForm::SizeChange(TObject*) {
  if (FLoading) return;
  Integer size = 0;
  // Text that is not a whole number, including an empty box, counts as size 1, so a half-finished
  // entry never raises an error.
  if (!TryStrToInt(Trim(cbFontSize->GetText()), size)) size = 1;
  // Stored negative because Windows reads a negative font height as character height. An entry of
  // 12 becomes -12 points, which is saved as a height of -16 pixels at 96 DPI.
  FAdapter->Size = -size;
  SetModified();
}

void TZEPHFontPickerForm::QualitySelect(TObject*) {
  if (FLoading) return;
  // With nothing selected the index is -1; it is raised to 0, the first quality.
  FAdapter->Quality = std::max(cbbQuality->GetItemIndex(), 0);
  SetModified();
}

void TZEPHFontPickerForm::AllowColorationClick(TObject*) {
  if (FLoading) return;
  FAdapter->AllowColoration = cbAllowColoration->GetChecked();
  SetModified();
}

void TZEPHFontPickerForm::ColorReferenceSelect(TObject*) {
  if (FLoading) return;
  FAdapter->ColorID = cbColorReference->GetText();
  // The resource's current value is copied together with its ID, so the adapter's colour matches
  // the reference. An item without a colour resource changes the ID and leaves the colour alone.
  if (auto* color = dynamic_cast<TZCLResourceColor*>(cbColorReference->GetSelectedObject()))
    FAdapter->Color = color->GetValue();
  SetModified();
}

void TZEPHFontPickerForm::ColorReferenceDrawItem(TObject*, TCanvas* Canvas, const TRect& R, Integer Index,
                                                 bool& Handled) {
  if (Index >= 0 && dynamic_cast<TZCLResourceColor*>(cbColorReference->GetItems()->GetObjects(Index))) {
    TZEPHSEResourcesEditor::DrawColorListItem(cbColorReference, Canvas, R, Index, Handled);
    return;
  }
  // No reference: the adapter's own colour.
  TRect inner = R;
  // Leaves a border of 2 and draws a square as wide as the remaining height. For an item 100 by 20
  // the swatch runs from 2, 2 to 18, 18.
  inner.Inflate(-2, -2);
  TZEPHSEResourcesEditor::DrawColorSample(Canvas,
                                          TRect(inner.Left, inner.Top, inner.Left + inner.Height(), inner.Bottom),
                                          FAdapter ? FAdapter->Color : claDefault);
  Handled = true;
}

// The closed box shows what its list shows: the chosen colour resource, else the own colour's swatch.
void TZEPHFontPickerForm::ColorReferenceDrawFace(TObject* Sender, TCanvas* Canvas, const TRect& R, bool& Handled) {
  const Integer index = cbColorReference->GetItemIndex();
  if (index >= 0 && dynamic_cast<TZCLResourceColor*>(cbColorReference->GetItems()->GetObjects(index))) {
    TZEPHSEResourcesEditor::DrawColorItem(cbColorReference, Canvas, R, Handled);
    return;
  }
  // Index -1 can never match an item, so this takes the branch that paints the adapter's own
  // colour.
  ColorReferenceDrawItem(Sender, Canvas, R, -1, Handled);
}

void TZEPHFontPickerForm::ColorButtonClick(TObject*) {
  TAlphaColor color = FAdapter->Color;
  // Cancelling, or picking the colour already in use, changes nothing and so keeps an existing
  // colour reference.
  if (!TZCLColorPickerDialog::Execute(color, FAdapter->AlphaAllowedInColors(), GetHandle()) || color == FAdapter->Color)
    return;
  // An own colour and a reference exclude each other here, so the selection, the text and the
  // stored ID are all cleared before the new colour is set.
  cbColorReference->SetItemIndex(-1);
  cbColorReference->SetText(String());
  FAdapter->ColorID.clear();
  FAdapter->Color = color;
  cbColorReference->Invalidate();
  SetModified();
}

void TZEPHFontPickerForm::ShadowColorPaint(TObject*) {
  // A paint can come before Load has supplied an adapter.
  if (!FAdapter) return;
  const TRect r = pbShadowColor->GetClientRect();
  if (dmSkinEditorData())
    dmSkinEditorData()->PaintColorSwatch(pbShadowColor->GetCanvas(), r, FAdapter->Shadow->GetColor());
  else
    TZEPHSEResourcesEditor::DrawColorSample(pbShadowColor->GetCanvas(), r, FAdapter->Shadow->GetColor());
}

void TZEPHFontPickerForm::ShadowColorClick(TObject*) {
  TAlphaColor color = FAdapter->Shadow->GetColor();
  if (!TZCLColorPickerDialog::Execute(color, FAdapter->AlphaAllowedInColors(), GetHandle()) ||
      color == FAdapter->Shadow->GetColor())
    return;
  // This changes the adapter's own shadow object; the font's shadow stays as it is until the
  // adapter is saved.
  FAdapter->Shadow->SetColor(color);
  pbShadowColor->Invalidate();
  SetModified();
}

void TZEPHFontPickerForm::ShadowDirectionClick(TObject* Sender) {
  if (FLoading) return;
  auto* box = static_cast<TZCLRadioBox*>(Sender);
  // Only the box that is now checked may write its direction; a click event from an unchecked box
  // is ignored.
  if (!box->GetChecked()) return;
  FAdapter->Shadow->SetDirection(TZCLMarginPart(box->GetTag()));
  SetModified();
}

void TZEPHFontPickerForm::ShadowValueChange(TObject* Sender) {
  if (FLoading) return;
  auto* edit = static_cast<TZCLSpinEdit*>(Sender);
  // An emptied edit has a null value. It is skipped, so the adapter keeps the last number while
  // the user types a new one.
  if (edit->GetValue().IsNull()) return;
  if (edit == seShadowSize)
    FAdapter->Shadow->SetSize(Integer(edit->GetValue()));
  else
    FAdapter->Shadow->SetBlur(Integer(edit->GetValue()));
  SetModified();
}

void TZEPHFontPickerForm::ResourceSelect(TObject*) {
  if (FLoading) return;
  if (auto* font = dynamic_cast<TZCLResourceFont*>(cbResources->GetSelectedObject())) {
    // A temporary adapter reads the chosen font, and Assign copies its values, including the
    // contents of the shadow. Assign leaves the source font and the saved copy alone, so the
    // dialog goes on editing the font it was opened for.
    TZEPHFontPickerValueAdapter* chosen = TZEPHFontPickerValueAdapters::CreateLoaded(font);
    FAdapter->Assign(chosen);
    Free(chosen);
    // Zero means that the font assigns nothing itself and takes its values from the chosen
    // resource. The ID must be set after Assign, which has just copied the ID held by the chosen
    // font.
    FAdapter->AssignedValues = 0;
    FAdapter->ResourceID = cbResources->GetText();
    ShowValues();
  } else {
    // Dropping the resource clears only the reference; the values and group boxes stay as they are
    // shown.
    FAdapter->ResourceID.clear();
  }
  SetModified();
}

void TZEPHFontPickerForm::ResourceDrawItem(TObject*, TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled) {
  TZEPHSEResourcesEditor::DrawColorListItem(cbResources, Canvas, R, Index, Handled);
}

void TZEPHFontPickerForm::CreateResourceClick(TObject*) {
  TZCLResourceCollectionItem* item = nullptr;
  // The new item must have the source font's class, otherwise ApplyTo throws.
  if (!TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialogEx(this, FAdapter->GetSource()->ClassType(), item)) return;
  FAdapter->AssignedValues = GroupBits();
  // Runs before the new ID goes into the adapter. Saving writes the adapter's resource ID into the
  // target, so the other order would make the new resource refer to itself.
  FAdapter->ApplyTo(static_cast<TZCLResourceFont*>(item->GetItemResource()));
  // Muted because selecting the new item would otherwise count as a choice by the user, and
  // ResourceSelect would reset the assigned values.
  FLoading = true;
  TZEPHSEResourcesEditor::PopulateResources(cbResources, FAdapter->GetSource()->ClassType());
  cbResources->SetItemIndex(cbResources->GetItems()->IndexOf(item->GetResourceID()));
  FLoading = false;
  FAdapter->ResourceID = item->GetResourceID();
  SetModified();
}

void TZEPHFontPickerForm::btnApplyClick(TObject*) { Apply(); }

void TZEPHFontPickerForm::bCancelClick(TObject*) {
  // Puts back the values read on opening, which also undoes earlier uses of the Apply button. The
  // modal result then keeps Execute from applying the adapter again.
  if (FAdapter) FAdapter->Restore();
  SetModalResult(mrCancel);
}

namespace detail {
void FontPickerFormInit() { RegisterClasses({TZEPHFontPickerForm::StaticClass()}); }
}  // namespace detail
