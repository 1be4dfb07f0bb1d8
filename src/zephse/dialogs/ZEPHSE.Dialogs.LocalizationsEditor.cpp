/*
 * Edits the skin's custom texts in a table with one row per text ID and one column per language.
 * Load copies the skin's localizations into FSaved and fills the table; edits stay in the table
 * until Apply rebuilds the skin's localizations from the visible columns. Cancel puts FSaved back
 * if Apply has run, and CloseQuery asks about edits not yet applied. A language is tied to its
 * column and its combo box item by name alone, so adding, removing and renaming must change both.
 * One modeless instance exists at a time, held in GInstance until its destructor clears it.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.LocalizationsEditor.h"

#include "os/OS.Files.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zse/engine/ZSE.Manager.h"

namespace {
// Set by Execute once the dialog is fully loaded, cleared by the destructor.
TZEPHSELocalizationsEditorDialog* GInstance = nullptr;
const Char* const Section = u"SkinCustoms";

// The extension goes in twice, once for the label and once for the mask, giving "ZEPH
// Localizations (*.lng;)|*.lng;".
String LanguageFilter() { return Format(u"ZEPH Localizations (*%s;)|*%s;", {String(u".lng"), String(u".lng")}); }

// Turns a path or file name into the name shown as column caption and combo box item:
// "Texts\German.lng" gives "German", and plain "German" stays as it is.
String LanguageName(const String& NameOrPath) {
  const String file = ExtractFileName(NameOrPath);
  const String ext = ExtractFileExt(file);
  return file.substr(0, file.size() - ext.size());
}

// Column 0 holds the ID as text. Text that is not an integer counts as 0, so 0 does not prove that
// the row really has that ID.
Integer RowID(TZCLTreeListNode* Node) {
  Integer id = 0;
  return TryStrToInt(Node->GetValue(0), id) ? id : 0;
}
}  // namespace

// Keys that are not integers are skipped, so other entries in the section never become rows. The
// texts come in the order of the section's keys, and the document stays the caller's.
TZEPHSELanguageTexts ReadLanguageTexts(TZCLIniFile* Document) {
  TZEPHSELanguageTexts texts;
  TZCLStringList* keys = Create<TZCLStringList>();
  Document->ReadKeys(Section, keys);
  for (Integer i = 0; i < keys->GetCount(); ++i) {
    Integer id = 0;
    if (TryStrToInt(keys->GetStrings(i), id)) texts.push_back({id, Document->ReadString(Section, keys->GetStrings(i), String())});
  }
  Free(keys);
  return texts;
}

TZEPHSELocalizationsEditorDialog::TZEPHSELocalizationsEditorDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHSELocalizationsEditorDialog");
  SetCaption(u"Localizations");
  SetClientWidth(784);
  SetClientHeight(561);
  // Constraints bound the whole window with its frame, while the sizes above are those of the
  // client area, hence the larger numbers here.
  GetConstraints()->SetMinWidth(800);
  GetConstraints()->SetMinHeight(600);
  SetPosition(poMainFormCenter);
  OnClose = {this, &TZEPHSELocalizationsEditorDialog::FormClose};

  alActions = Create<TActionList>(static_cast<TComponent*>(this));
  acLanguageAdd = NewAction(u"acLanguageAdd", u"Add language...", &TZEPHSELocalizationsEditorDialog::acLanguageAddExecute);
  acLineAdd = NewAction(u"acLineAdd", u"Add line", &TZEPHSELocalizationsEditorDialog::acLineAddExecute);
  acLineAdd->SetShortCut(VK_INSERT);
  acLineRemove = NewAction(u"acLineRemove", u"Remove lines", &TZEPHSELocalizationsEditorDialog::acLineRemoveExecute);
  acEdit = NewAction(u"acEdit", u"Edit", &TZEPHSELocalizationsEditorDialog::acEditExecute);
  for (TAction* a : {acLineRemove, acEdit}) a->OnUpdate = {this, &TZEPHSELocalizationsEditorDialog::ActionsUpdate};

  pmLines = Create<TPopupMenu>(static_cast<TComponent*>(this));
  pmLines->SetName(u"pmLines");
  // An empty caption leaves the item with what its action supplies, so the menu and the buttons
  // show the same text.
  NewItem(pmLines, u"miEdit", String(), acEdit)->SetDefault(true);
  NewItem(pmLines, u"miLineAdd", String(), acLineAdd);
  NewItem(pmLines, u"miLineRemove", String(), acLineRemove);
  pmLanguages = Create<TPopupMenu>(static_cast<TComponent*>(this));
  pmLanguages->SetName(u"pmLanguages");
  NewItem(pmLanguages, u"miLanguageAdd", String(), acLanguageAdd);
  NewItem(pmLanguages, u"N1", u"-", nullptr);
  NewItem(pmLanguages, u"miImport", u"Import...", nullptr, &TZEPHSELocalizationsEditorDialog::miImportClick);
  miExport = NewItem(pmLanguages, u"miExport", u"Export", nullptr, &TZEPHSELocalizationsEditorDialog::miExportClick);
  NewItem(pmLanguages, u"N2", u"-", nullptr);
  miLanguageRename = NewItem(pmLanguages, u"miLanguageRename", u"Rename", nullptr,
                             &TZEPHSELocalizationsEditorDialog::miLanguageRenameClick);
  miLanguageRemove = NewItem(pmLanguages, u"miLanguageRemove", u"Remove", nullptr,
                             &TZEPHSELocalizationsEditorDialog::miLanguageRemoveClick);

  L1 = PlaceCaptioned<TZCLLabel>(this, this, u"L1", 8, 12, 110, 16, u"Default language:");
  cbLanguages = PlaceControl<TZCLComboBox>(this, this, u"cbLanguages", 120, 8, 200, 23);
  cbLanguages->SetMode(cbmList);
  cbLanguages->OnSelect = {this, &TZEPHSELocalizationsEditorDialog::LanguagesSelect};
  btnAddLanguage = PlaceControl<TZCLButton>(this, this, u"btnAddLanguage", 530, 7, 120, 25, TAnchors{akTop, akRight});
  btnAddLanguage->SetAction(acLanguageAdd);
  btnAddLine = PlaceControl<TZCLButton>(this, this, u"btnAddLine", 656, 7, 120, 25, TAnchors{akTop, akRight});
  btnAddLine->SetAction(acLineAdd);

  tlTable = PlaceControl<TZCLTreeList>(this, this, u"tlTable", 8, 40, 768, 460,
                                       TAnchors{akLeft, akTop, akRight, akBottom});
  // The ID column must be added first: the rest of the code takes index 0 as the ID and every
  // index from 1 up as a language.
  TZCLTreeListColumn* id = tlTable->GetColumns()->Add(u"ID");
  // Compared as integers, ID 9 sorts before ID 10; as text it would come after.
  id->SetCompareMode(tlcmInteger);
  id->SetTextAlign(taRightJustify);
  id->SetWidth(50);
  id->SetCanResize(false);
  tlTable->GetOptionsBehavior()->SetDeleting(true);
  tlTable->GetOptionsBehavior()->SetEditing(true);
  tlTable->GetOptionsBehavior()->SetEditingStartingMode(esmOnSingleClick);
  // The user may drag columns about, so display order can differ from index order. Code that
  // stores or reads cells uses the index, which a drag leaves alone.
  tlTable->GetOptionsCustomizing()->SetColumnOrder(true);
  tlTable->GetOptionsSelection()->SetFocusCell(true);
  tlTable->GetOptionsSelection()->SetMultiSelect(true);
  tlTable->GetSubClass()->OnEditing = {this, &TZEPHSELocalizationsEditorDialog::TableEditing};
  tlTable->GetSubClass()->OnEdited = {this, &TZEPHSELocalizationsEditorDialog::TableEdited};
  tlTable->OnContextPopup = {this, &TZEPHSELocalizationsEditorDialog::TableContextPopup};

  W1 = PlaceControl<TZCLValidationLabel>(this, this, u"W1", 8, 508, 500, 16, TAnchors{akLeft, akBottom});
  // The buttons have click handlers instead of modal results because the dialog is shown modeless,
  // and each handler has to apply or close by itself.
  btnOK = PlaceCaptioned<TZCLButton>(this, this, u"btnOK", 494, 530, 90, 25, u"OK", TAnchors{akRight, akBottom});
  btnOK->OnClick = {this, &TZEPHSELocalizationsEditorDialog::btnOKClick};
  btnCancel = PlaceControl<TZCLButton>(this, this, u"btnCancel", 590, 530, 90, 25, TAnchors{akRight, akBottom});
  btnCancel->SetCaption(u"Cancel");
  btnCancel->OnClick = {this, &TZEPHSELocalizationsEditorDialog::btnCancelClick};
  btnApply = PlaceControl<TZCLButton>(this, this, u"btnApply", 686, 530, 90, 25, TAnchors{akRight, akBottom});
  btnApply->SetCaption(u"Apply");
  btnApply->SetDefault(true);
  btnApply->OnClick = {this, &TZEPHSELocalizationsEditorDialog::btnApplyClick};
}

// Runs after the inherited localization, which may have set the label to the raw translated
// pattern; here the %s in it is replaced by the reference syntax. Without a translation the
// English pattern is used.
void TZEPHSELocalizationsEditorDialog::LocalizeForm() {
  inherited::LocalizeForm();
  const String format = GetLocalizedText(u"W1");
  const String reference = u"@Lng:ID;";
  try {
    W1->SetCaption(Format(format.empty() ? String(u"Refer to a text from a skin text as %s") : format, {reference}));
  } catch (const Exception&) {
    W1->SetCaption(format);  // a translation with a broken format shows as it is
  }
}

TZEPHSELocalizationsEditorDialog::~TZEPHSELocalizationsEditorDialog() {
  // The check keeps the destruction of another instance, such as one whose loading failed in
  // Execute, from clearing the pointer to the shown one.
  if (GInstance == this) GInstance = nullptr;
}

TAction* TZEPHSELocalizationsEditorDialog::NewAction(const String& Name, const String& Caption,
                                                     void (TZEPHSELocalizationsEditorDialog::*Handler)(TObject*)) {
  return PlaceAction(this, alActions, Name, Caption, TNotifyEvent(this, Handler));
}

// The caption and the handler are optional: an empty caption or a null handler is not set, which
// leaves the item to its action.
TMenuItem* TZEPHSELocalizationsEditorDialog::NewItem(TPopupMenu* Menu, const String& Name, const String& Caption,
                                                     TAction* Action,
                                                     void (TZEPHSELocalizationsEditorDialog::*Handler)(TObject*)) {
  TMenuItem* item = PlaceMenuItem(this, Menu, Name, Action);
  if (!Caption.empty()) item->SetCaption(Caption);
  if (Handler) item->OnClick = TNotifyEvent(this, Handler);
  return item;
}

// Stores the column's index in the menu's tag, from which GetMenuColumn finds it when an item is
// clicked. The ID column is treated as no language: the tag becomes -1 and the language items are
// disabled.
TPopupMenu* TZEPHSELocalizationsEditorDialog::PrepareLanguagesMenu(TZCLTreeListColumn* Column) {
  if (Column && Column->GetIndex() == 0) Column = nullptr;
  pmLanguages->SetTag(Column ? Column->GetIndex() : -1);
  Integer visible = 0;
  for (Integer i = 1; i < tlTable->GetColumns()->GetCount(); ++i)
    if ((*tlTable->GetColumns())[i]->GetVisible()) ++visible;
  miExport->SetEnabled(Column && tlTable->GetRootNode()->GetChildrenCount() > 0);
  miLanguageRename->SetEnabled(Column != nullptr);
  // Removing needs a second visible language, so this menu can never hide the last one.
  miLanguageRemove->SetEnabled(Column && visible > 1);
  return pmLanguages;
}

// Only an index from 1 to the column count less one is accepted, so both -1 and the ID column give
// null and the click handlers do nothing.
TZCLTreeListColumn* TZEPHSELocalizationsEditorDialog::GetMenuColumn() const {
  const NativeInt index = pmLanguages->GetTag();
  return index > 0 && index < tlTable->GetColumns()->GetCount() ? (*tlTable->GetColumns())[Integer(index)] : nullptr;
}

void TZEPHSELocalizationsEditorDialog::TableContextPopup(TObject*, TPoint MousePos, bool& Handled) {
  // Set in every case, since one of the two menus is always shown here and no default menu should
  // follow.
  Handled = true;
  const TPoint at = tlTable->ClientToScreen(MousePos);
  // The header area opens the languages menu, for the language of the header under the point;
  // anything else the lines menu.
  auto* hit = dynamic_cast<TZCLTreeListHitTest*>(tlTable->GetHitTest());
  if (hit && (hit->GetHitAtColumn() || hit->GetHitAtColumnBar()))
    PrepareLanguagesMenu(hit->GetHitAtColumn() ? hit->GetColumn() : nullptr)->Popup(at.X, at.Y);
  else
    pmLines->Popup(at.X, at.Y);
}

void TZEPHSELocalizationsEditorDialog::miImportClick(TObject*) { Import(); }

void TZEPHSELocalizationsEditorDialog::miExportClick(TObject*) {
  if (TZCLTreeListColumn* column = GetMenuColumn()) Export(column);
}

void TZEPHSELocalizationsEditorDialog::miLanguageRenameClick(TObject*) {
  TZCLTreeListColumn* column = GetMenuColumn();
  if (!column) return;
  const String current = column->GetCaption();
  String name = current;
  const String prompt = GetLocalizedText(u"L2").empty() ? String(u"Language name:") : GetLocalizedText(u"L2");
  // The validator gets the current caption as the name to leave out of the comparison, so keeping
  // the old name is accepted.
  if (!TZCLInputQueryDialog::Execute(GetCaption(), prompt, name, GetHandle(),
                                     [this, current](TObject*, Integer, const String& Value, bool& Accept) {
                                       Accept = ValidName(Value, current, true);
                                     }))
    return;
  // ValidName judged the trimmed name, so it is the trimmed name that has to be used.
  RenameLanguage(column, Trim(name));
}

void TZEPHSELocalizationsEditorDialog::miLanguageRemoveClick(TObject*) {
  if (TZCLTreeListColumn* column = GetMenuColumn()) RemoveLanguage(column);
}

TZEPHSELocalizationsEditorDialog* TZEPHSELocalizationsEditorDialog::Instance() { return GInstance; }

// A second call only brings up the existing dialog with its unsaved edits; neither the owner
// window nor the skin's localizations are read again.
TZEPHSELocalizationsEditorDialog* TZEPHSELocalizationsEditorDialog::Execute(HWND OwnerWindow) {
  if (!GInstance) {
    auto* dialog = CreateDialog<TZEPHSELocalizationsEditorDialog>(OwnerWindow ? OwnerWindow : ZEPHSEMainWindow());
    // Frees the dialog if loading throws. GInstance is set only after the guard is dismissed, so
    // it never points at a half-loaded dialog.
    TScopeGuard freeDialog([&] { Free(dialog); });
    dialog->LoadPosition(CoreConfigGetIniFile());
    dialog->Load(*SkinManager()->GetLocalizations());
    freeDialog.Dismiss();
    GInstance = dialog;
  }
  GInstance->Show();
  return GInstance;
}

void TZEPHSELocalizationsEditorDialog::SetModified(bool Value) {
  FModified = Value;
  btnApply->SetEnabled(Value);
}

void TZEPHSELocalizationsEditorDialog::Load(const TZSECustomLocalizations& Source) {
  FApplied = false;
  // This copy is what Cancel puts back. Apply does not renew it, so Cancel after several applies
  // returns to the state at loading.
  FSaved.Assign(Source);
  tlTable->BeginUpdate();
  tlTable->GetRootNode()->DeleteChildren();
  // Columns of an earlier load are hidden, not deleted: the table keeps references to them.
  for (Integer i = 1; i < tlTable->GetColumns()->GetCount(); ++i) (*tlTable->GetColumns())[i]->SetVisible(false);
  cbLanguages->GetItems()->Clear();
  // AddLanguage shows a hidden column of the same name again or adds a new one, so FindColumn is
  // sure to find the column to fill.
  for (Integer i = 0; i < FSaved.GetCount(); ++i) {
    AddLanguage(FSaved.GetNames(i));
    FillColumn(FindColumn(LanguageName(FSaved.GetNames(i))), FSaved.GetFiles(i));
  }
  // With no localizations at all the table still gets one language to type into.
  if (FSaved.GetCount() == 0) AddLanguage(u"English");
  const Integer index = cbLanguages->IndexOf(LanguageName(FSaved.GetDefaultName()));
  cbLanguages->SetItemIndex(index);
  // The columns must exist before their stored layout is read. Sorting comes after it, so the rows
  // start in ID order.
  tlTable->GetSubClass()->ConfigLoad(CoreConfigGetIniFile(), GetConfigSection(), u"Table");
  tlTable->GetSubClass()->SortBy((*tlTable->GetColumns())[0], sdAscending, true);
  tlTable->EndUpdate();
  RecalcHighestID();
  // Must come last: AddLanguage above has marked the dialog as modified.
  SetModified(false);
}

// Finds hidden columns too, and ignores case. The search starts at 1, so a language called "ID" is
// not mistaken for the ID column.
TZCLTreeListColumn* TZEPHSELocalizationsEditorDialog::FindColumn(const String& Name) const {
  for (Integer i = 1; i < tlTable->GetColumns()->GetCount(); ++i)
    if (SameText((*tlTable->GetColumns())[i]->GetCaption(), Name)) return (*tlTable->GetColumns())[i];
  return nullptr;
}

// Returns false without any change if the language is already shown. Otherwise a removed language
// comes back with the texts still in its column, or a new column is added; the combo box gets its
// item in both cases, which keeps it in step with the visible columns.
bool TZEPHSELocalizationsEditorDialog::AddLanguage(const String& NameOrPath) {
  const String name = LanguageName(NameOrPath);
  TZCLTreeListColumn* column = FindColumn(name);
  if (column && column->GetVisible()) return false;
  if (column)
    column->SetVisible(true);
  else
    tlTable->GetColumns()->Add(name)->SetWidth(200);
  cbLanguages->AddItem(name, nullptr);
  SetModified(true);
  return true;
}

TZCLTreeListNode* TZEPHSELocalizationsEditorDialog::FindRow(Integer ID) const {
  TZCLTreeListNode* root = tlTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    if (RowID(root->GetChild(i)) == ID) return root->GetChild(i);
  return nullptr;
}

// Merges a document into one column. Languages share rows, so ID 5 in English and in German fills
// two cells of one row, and an ID new to the table adds a row. Cells whose ID the document lacks
// keep their text.
void TZEPHSELocalizationsEditorDialog::FillColumn(TZCLTreeListColumn* Column, TZCLIniFile* Document) {
  if (!Column) return;
  for (const auto& [id, text] : ReadLanguageTexts(Document)) {
    TZCLTreeListNode* row = FindRow(id);
    if (!row) row = tlTable->GetRootNode()->AddChild({IntToStr(id)});
    row->SetValue(Column->GetIndex(), text);
  }
  // The document may have brought IDs above the highest one known, and AddLine would then hand out
  // an ID already in use.
  RecalcHighestID();
}

// Starts from 0, so an empty table, or one with only negative or unreadable IDs, makes AddLine
// begin at 1.
void TZEPHSELocalizationsEditorDialog::RecalcHighestID() {
  FHighestID = 0;
  TZCLTreeListNode* root = tlTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) FHighestID = std::max(FHighestID, RowID(root->GetChild(i)));
}

// Takes the ID after the highest and leaves gaps alone: with rows 1, 2 and 5 the new row gets 6.
// The row is focused so that acLineAddExecute can start editing it.
TZCLTreeListNode* TZEPHSELocalizationsEditorDialog::AddLine() {
  TZCLTreeListNode* node = tlTable->GetRootNode()->AddChild({IntToStr(FHighestID + 1)});
  FHighestID += 1;
  tlTable->GetSubClass()->SetFocusedNode(node);
  SetModified(true);
  return node;
}

void TZEPHSELocalizationsEditorDialog::RemoveSelectedLines() {
  tlTable->GetSubClass()->DeleteSelected();
  // Frees the IDs at the top for reuse: if row 5 of 1, 2 and 5 is removed, the next new row gets
  // 3.
  RecalcHighestID();
  SetModified(true);
}

void TZEPHSELocalizationsEditorDialog::RemoveLanguage(TZCLTreeListColumn* Column) {
  const Integer index = cbLanguages->IndexOf(Column->GetCaption());
  if (index >= 0) {
    // Read before the item is deleted, because the index would no longer identify it afterwards.
    const bool selected = cbLanguages->GetItemIndex() == index;
    cbLanguages->GetItems()->Delete(index);
    // The item before the removed one becomes the default: removing item 2 selects 1, and removing
    // item 0 selects the new item 0.
    if (selected) cbLanguages->SetItemIndex(std::max(0, index - 1));
  }
  // Hidden, not deleted: adding the language again brings its texts back.
  Column->SetVisible(false);
  SetModified(true);
}

// The combo box item is looked up by the old caption, so this must happen before the column gets
// its new one.
void TZEPHSELocalizationsEditorDialog::RenameLanguage(TZCLTreeListColumn* Column, const String& Name) {
  const Integer index = cbLanguages->IndexOf(Column->GetCaption());
  if (index >= 0) {
    cbLanguages->GetItems()->SetStrings(index, Name);
    // The selection stays; a renamed selected item shows its new text.
    if (cbLanguages->GetItemIndex() == index) cbLanguages->SetText(Name);
  }
  Column->SetCaption(Name);
  SetModified(true);
}

// Judges the name without surrounding blanks; an empty one fails. Only the combo box is searched,
// so the name of a removed language is free again. Current is left out of the comparison. Without
// CaseSensitive, "german" is refused while "German" is listed.
bool TZEPHSELocalizationsEditorDialog::ValidName(const String& Name, const String& Current, bool CaseSensitive) {
  const String name = Trim(Name);
  if (name.empty()) return false;
  for (Integer i = 0; i < cbLanguages->GetItems()->GetCount(); ++i) {
    const String other = cbLanguages->GetItems()->GetStrings(i);
    if (other == Current) continue;
    if (CaseSensitive ? other == name : SameText(other, name)) return false;
  }
  return true;
}

void TZEPHSELocalizationsEditorDialog::WriteColumn(TZCLTreeListColumn* Column, TZCLIniFile* Document) {
  // Emptied first, so that IDs deleted from the table do not survive in the document. Other
  // sections are not touched.
  Document->DeleteSection(Section);
  TZCLTreeListNode* root = tlTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
    TZCLTreeListNode* row = root->GetChild(i);
    const String text = row->GetValue(Column->GetIndex());
    // An empty cell writes no key, so a missing text and an empty one are the same after saving.
    if (!text.empty())
      Document->WriteString(Section, row->GetValue(0), text);
    else
      Document->DeleteKey(Section, row->GetValue(0));
  }
}

void TZEPHSELocalizationsEditorDialog::ImportFile(const String& FileName, bool AskToReplace) {
  // AddLanguage returns false only for a language already shown, so the question comes up just for
  // those. A new or removed language is added on the way and imported without asking.
  if (!AddLanguage(FileName) && AskToReplace &&
      ShowMessageBox(GetHandle(), GetLocalizedText(u"L3").empty() ? u"The language exists already. Replace its texts?"
                                                                  : GetLocalizedText(u"L3"),
                     GetCaption(), 0x34 | 0x100) != mrYes)
    return;
  TObjectHolder<TZCLIniFile> document(Create<TZCLIniFile>(FileName));
  FillColumn(FindColumn(LanguageName(FileName)), document.Get());
  document.Reset();
  // Needed for a language that was already shown, where AddLanguage returned before marking the
  // change.
  SetModified(true);
}

void TZEPHSELocalizationsEditorDialog::Import() {
  String name;
  if (OpenFileDialog(LanguageFilter(), u"Localizations", name, GetHandle())) ImportFile(name);
}

void TZEPHSELocalizationsEditorDialog::Export(TZCLTreeListColumn* Column) {
  // The suggested file name is the caption with the extension, so "German" gives "German.lng", and
  // importing that file finds the same language again.
  String name = Column->GetCaption() + u".lng";
  if (SaveFileDialog(LanguageFilter(), u"Localizations", name, GetHandle())) ExportColumn(Column, name);
}

void TZEPHSELocalizationsEditorDialog::ExportColumn(TZCLTreeListColumn* Column, const String& FileName) {
  // An existing file is read first and saved when freed, so its other sections stay.
  TObjectHolder<TZCLIniFile> document(Create<TZCLIniFile>(FileName, true));
  // The holder frees the document on leaving this method, and that is when the file is written.
  WriteColumn(Column, document.Get());
}

// Rebuilds the skin's localizations from nothing. Removed languages are only hidden columns, so
// the visibility check below is what drops them from the skin.
void TZEPHSELocalizationsEditorDialog::Apply() {
  // Set before the skin is touched, so that Cancel restores the old localizations even if a later
  // step here throws.
  FApplied = true;
  TZSECustomLocalizations* target = SkinManager()->GetLocalizations();
  target->Clear();
  for (Integer i = 1; i < tlTable->GetColumns()->GetCount(); ++i) {
    TZCLTreeListColumn* column = (*tlTable->GetColumns())[i];
    if (column->GetVisible()) WriteColumn(column, target->Add(column->GetCaption()));
  }
  // The default is stored by name, so it has to match the caption under which the language was
  // added above.
  target->SetDefaultName(cbLanguages->GetText());
  SkinManager()->ApplyLocalizations();
  SetModified(false);
}

// The base class may refuse first. OK has already applied, and an unmodified table has nothing to
// lose, so neither is asked about. Yes applies and closes, No closes without applying, and any
// other answer keeps the dialog open.
bool TZEPHSELocalizationsEditorDialog::CloseQuery() {
  if (!inherited::CloseQuery()) return false;
  if (FClosingWithOK || !FModified) return true;
  switch (ShowMessageBox(GetHandle(), ZEPHSEMessage(4, u"Save changes?"), GetCaption(), 0x23 | 0x200)) {
    case mrYes:
      Apply();
      return true;
    case mrNo:
      return true;
    default:
      return false;
  }
}

// Stores the window position and the table layout under the same section and key that Load reads.
// caFree then has the dialog destroyed, and its destructor clears GInstance, so the next Execute
// builds and loads a new one.
void TZEPHSELocalizationsEditorDialog::FormClose(TObject*, TCloseAction& Action) {
  SavePosition(CoreConfigGetIniFile());
  tlTable->GetSubClass()->ConfigSave(CoreConfigGetIniFile(), GetConfigSection(), u"Table");
  Action = caFree;
}

void TZEPHSELocalizationsEditorDialog::btnApplyClick(TObject*) { Apply(); }

void TZEPHSELocalizationsEditorDialog::btnOKClick(TObject*) {
  Apply();
  FClosingWithOK = true;
  Close();
  // Reset in case the close was refused; otherwise a later close of the same dialog would skip the
  // question about new edits.
  FClosingWithOK = false;
}

void TZEPHSELocalizationsEditorDialog::btnCancelClick(TObject*) {
  // Without an earlier Apply the skin still has its old localizations and there is nothing to put
  // back.
  if (FApplied) {
    SkinManager()->GetLocalizations()->Assign(FSaved);
    SkinManager()->ApplyLocalizations();
  }
  // Unapplied edits still get the close question, as any close but OK does.
  Close();
}

// The combo box sets the skin's default language, which Apply writes, so a choice there counts as
// an edit.
void TZEPHSELocalizationsEditorDialog::LanguagesSelect(TObject*) { SetModified(true); }

// Editing needs a focused row, removing a selection; the two can differ, as the table allows
// several rows to be selected.
void TZEPHSELocalizationsEditorDialog::ActionsUpdate(TObject*) {
  acEdit->SetEnabled(tlTable->GetFocusedNode() != nullptr);
  acLineRemove->SetEnabled(tlTable->GetSubClass()->HasSelection());
}

void TZEPHSELocalizationsEditorDialog::acLanguageAddExecute(TObject*) {
  String name;
  const String prompt = GetLocalizedText(u"L2").empty() ? String(u"Language name:") : GetLocalizedText(u"L2");
  if (!TZCLInputQueryDialog::Execute(GetCaption(), prompt, name, GetHandle(),
                                     [this](TObject*, Integer, const String& Value, bool& Accept) {
                                       // An empty current name leaves no listed language out of
                                       // the check, and ignoring case matches how FindColumn looks
                                       // names up.
                                       Accept = ValidName(Value, String(), false);
                                     }))
    return;
  AddLanguage(Trim(name));
}

// Relies on AddLine having focused the new row, since acEditExecute works on the focused one.
void TZEPHSELocalizationsEditorDialog::acLineAddExecute(TObject*) {
  AddLine();
  acEditExecute(this);
}

void TZEPHSELocalizationsEditorDialog::acLineRemoveExecute(TObject*) { RemoveSelectedLines(); }

void TZEPHSELocalizationsEditorDialog::acEditExecute(TObject*) {
  TZCLTreeListNode* node = tlTable->GetFocusedNode();
  if (!node) return;
  // The first visible column in display order after the ID's place.
  TZCLTreeListColumns* columns = tlTable->GetColumns();
  // Hidden columns of removed languages are still in the list, so each has to be checked for
  // visibility.
  for (Integer i = 1; i < columns->GetCount(); ++i)
    if (TZCLTreeListColumn* c = columns->GetDrawingItem(i); c->GetVisible()) {
      tlTable->GetSubClass()->StartEditing(node, c);
      return;
    }
}

// Checks only edits of the ID column; language texts pass unchanged. What is left in Value is the
// result: " 012 " becomes "12", while "abc", or 12 when another row has it, is replaced by the
// row's present ID.
void TZEPHSELocalizationsEditorDialog::TableEditing(TObject*, Integer ColumnIndex, Integer RowIndex, String& Value) {
  if (ColumnIndex != 0) return;
  // RowIndex counts the rows as displayed, so it is looked up in the visible nodes rather than
  // among the root's children.
  TZCLTreeListNodeList* rows = tlTable->GetAbsoluteVisibleNodes();
  if (RowIndex < 0 || RowIndex >= rows->GetCount()) return;
  TZCLTreeListNode* node = (*rows)[RowIndex];
  // An ID must be an integer no other row uses; otherwise the row keeps its ID.
  Integer id = 0;
  // FindRow returns the edited row itself when its ID is unchanged, hence the comparison with node
  // below.
  TZCLTreeListNode* other = TryStrToInt(Trim(Value), id) ? FindRow(id) : nullptr;
  if (!TryStrToInt(Trim(Value), id) || (other && other != node))
    Value = node->GetValue(0);
  else
    Value = IntToStr(id);
}

void TZEPHSELocalizationsEditorDialog::TableEdited(TObject*, Integer, Integer) {
  SetModified(true);
  // The edited cell may have been an ID, which can raise or lower the highest one.
  RecalcHighestID();
}

namespace detail {
void LocalizationsEditorInit() { RegisterClasses({TZEPHSELocalizationsEditorDialog::StaticClass()}); }
// Frees a dialog that was never closed; its destructor clears GInstance.
void LocalizationsEditorFin() { Free(GInstance); }
}  // namespace detail
