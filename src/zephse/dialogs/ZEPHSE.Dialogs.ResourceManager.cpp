/*
 * Shows the skin repository's resources in a filtered list where they can be added, edited,
 * renamed and deleted, and offers other dialogs helpers to create, list and draw resources. Each
 * list row points to a repository item, and RebuildList makes the rows anew from the filter
 * controls, so the repository stays the one source of data. Changes go straight into it;
 * FullRefresh then scans the usages into FUsages, which the drawing code reads, and rebuilds the
 * rows. While FUpdateCount is above zero both steps are held back, and EndUpdateAndRefresh makes
 * up for them. Scans and bulk changes run through RunAnalyzer, which owns the analyzer it is
 * given.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"

#include <algorithm>
#include <map>
#include <set>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.IncrementalSearch.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceUtils.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.ErrorDialog.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Allocated by the first SetEditedID and freed by ResourceManagerFin; while it is null,
// GetEditedID reads as empty.
String* GEditedID = nullptr;

TZSESkinTheme* Repository() { return SkinManager() ? SkinManager()->GetTheme() : nullptr; }

// The type information the property-editor registry matches a resource class by.
PTypeInfo ClassTypeInfo(TClass Class) {
  // Type information is made once per class and kept, so repeated lookups hand the registry the
  // same pointer. The map has no lock and relies on use from one thread.
  static std::map<TClass, PTypeInfo> types;
  PTypeInfo& info = types[Class];
  if (!info) info = ::detail::MakeClassType(Class);
  return info;
}

// The node borrows the item. After an item is deleted its node holds a dangling pointer until the
// list is rebuilt, so the result must not be dereferenced in between. A null node, or one without
// an item, gives null.
TZCLResourceCollectionItem* ItemOf(TZCLTreeListNode* Node) {
  return Node ? static_cast<TZCLResourceCollectionItem*>(Node->Data) : nullptr;
}

// The resource's own ID with its value, as the list and the combo boxes show it.
String ResourceText(TZCLResource* Resource) {
  if (!Resource) return String();
  const String value = Resource->GetValueText();
  // A resource with an ID of its own is a reference to that repository item, shown as "ID -
  // value"; one without shows its value alone.
  return Resource->GetID().empty() ? value : Resource->GetID() + u" - " + value;
}

// Only an editor that opens a dialog can edit a repository item.
bool IsDialogEditor(TClass EditorClass) {
  if (!EditorClass) return false;
  PPropInfo prop = ::GetPropInfo(TZCLResourceCollectionItem::StaticClass(), u"Resource");
  // A throwaway editor, made without an object to edit, is asked for the dialog interface and
  // freed again. EditItem creates a separate one for the real work.
  TZCLPropertyEditor* editor = EditorClass->Create<TZCLPropertyEditor>(prop, nullptr, nullptr);
  const bool result = Supports<IZCLPropertyEditorDialog>(static_cast<IInterface*>(editor));
  Free(editor);
  return result;
}

}  // namespace

// ---- TZEPHSEResourcesEditor ---------------------------------------------------------------------

String TZEPHSEResourcesEditor::KindName(TClass ResourceClass) { return TZCLResource::GetTypeName(ResourceClass); }

// The result refers to the live string, so a caller that needs the ID beyond the next SetEditedID
// has to copy it.
const String& TZEPHSEResourcesEditor::GetEditedID() {
  static const String empty;
  return GEditedID ? *GEditedID : empty;
}

void TZEPHSEResourcesEditor::SetEditedID(const String& Value) {
  if (!GEditedID) GEditedID = new String();
  *GEditedID = Value;
}

// Item is null whenever the result is false: no repository, no class, or the dialog was cancelled.
// On success the item is already in the repository, and cancelling a later edit does not take it
// out again.
bool TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialogEx(TCustomForm* Owner, TZCLResourceClass ResourceClass,
                                                              TZCLResourceCollectionItem*& Item) {
  Item = nullptr;
  TZSESkinTheme* repository = Repository();
  if (!repository || !ResourceClass) return false;
  // While EditItem has a dialog open, a resource created from inside it gets a proposal based on
  // the edited item's ID. Otherwise the base is built from the kind, such as "Skin.Font.New" for a
  // kind named Font.
  const String base = !GetEditedID().empty() ? GetEditedID() : u"Skin." + KindName(ResourceClass) + u".New";
  String caption = LangGet(u"ZEPHSEResourceManagerForm", u"M1", u"New resource");
  // The localized text may carry a second part after a bar: "New resource|Adds one" becomes "New
  // resource".
  if (const size_t bar = caption.find(u'|'); bar != String::npos) caption.resize(bar);
  std::vector<Variant> values{Variant(repository->GenerateResourceID(ResourceClass, base)), Variant(String())};
  const bool confirmed =
      TZCLInputQueryDialog::ExecuteMultiple(caption,
                                            {LangGet(u"ZEPHSEResourceManagerForm", u"M2", u"ID:"),
                                             LangGet(u"ZEPHSEResourceManagerForm", u"M3", u"Description:")},
                                            values, Owner ? Owner->GetHandle() : nullptr,
                                            [repository](TObject*, Integer Index, const String& Value, bool& Accept) {
                                              // Index follows the order of the prompts. The ID, at
                                              // 0, must be filled in and not yet taken; the
                                              // description, at 1, keeps whatever Accept was
                                              // passed in, so it may stay empty.
                                              if (Index == 0)
                                                Accept = !Value.empty() && !repository->GetItems()->FindItem(Value);
                                            });
  if (!confirmed) return false;
  Item = repository->GetItems()->AddItem(values[0].AsString(), ResourceClass);
  Item->SetDescription(values[1].AsString());
  return true;
}

// Resource is the one held by the new item, which stays in the repository; it is null when nothing
// was created.
bool TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialog(TCustomForm* Owner, TZCLResourceClass ResourceClass,
                                                            TZCLResource*& Resource) {
  TZCLResourceCollectionItem* item = nullptr;
  const bool result = ExecuteCreateNewResourceDialogEx(Owner, ResourceClass, item);
  Resource = item ? item->GetItemResource() : nullptr;
  return result;
}

void TZEPHSEResourcesEditor::PopulateResources(TStrings* Strings, TZCLResourceClass ResourceClass) {
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    // The blank first entry with a null object lets the user choose no resource. It is there even
    // when the class or the repository is missing.
    Strings->AddObject(String(), nullptr);
    if (ResourceClass)
      if (TZSESkinTheme* repository = Repository()) repository->EnumResources(ResourceClass, Strings);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TZEPHSEResourcesEditor::PopulateResources(TZCLComboBox* ComboBox, TZCLResourceClass ResourceClass) {
  // The lock covers both the clearing and the refilling of the items, and is released on an
  // exception as well.
  ComboBox->BeginSelectionLock();
  try {
    PopulateResources(ComboBox->GetItems(), ResourceClass);
  } catch (...) {
    ComboBox->EndSelectionLock();
    throw;
  }
  ComboBox->EndSelectionLock();
}

void TZEPHSEResourcesEditor::DrawColorSample(TCanvas* Canvas, const TRect& R, TAlphaColor Color) {
  // The border and the two content colours come from the editor's shared hatch style. Without the
  // data module or its hatch, the plain preview is drawn instead.
  TZCLStyleHatch* hatch = dmSkinEditorData() ? dmSkinEditorData()->GetHatch() : nullptr;
  if (!hatch) {
    DrawColorPreview(Canvas, R, Color);
    return;
  }
  DrawColorPreviewEx(Canvas, R, Color, TAlphaColorHelper::ToColor(hatch->GetColorBorder()->GetValue()),
                     TAlphaColorHelper::ToColor(hatch->GetColorContent1()->GetValue()),
                     TAlphaColorHelper::ToColor(hatch->GetColorContent2()->GetValue()));
}

void TZEPHSEResourcesEditor::DrawColorItem(TZCLComboBox* ComboBox, TCanvas* Canvas, const TRect& R, Integer Index,
                                           bool& Handled) {
  // Set before the index is checked, so an index outside the list, such as -1 for no selection,
  // leaves the area without a text and still counts as drawn.
  Handled = true;
  if (Index < 0 || Index >= ComboBox->GetItems()->GetCount()) return;
  const String text = ComboBox->GetItems()->GetStrings(Index);
  TRect textRect = R;
  if (auto* color = dynamic_cast<TZCLResourceColor*>(ComboBox->GetItems()->GetObjects(Index))) {
    // The swatch is a square as high as the row: in a row 20 pixels high starting at 0 it covers 0
    // to 20, and the text starts at 22. Entries without a colour, such as the blank one, keep the
    // full width.
    const Integer size = R.Height();
    DrawColorSample(Canvas, TRect(R.Left, R.Top, R.Left + size, R.Top + size), color->GetValue());
    textRect.Left += size + 2;
  }
  // The canvas holds the text colour of the row's state (selected, hot...).
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  Integer from = 0, to = 0;
  TZCLTreeList* list = ComboBox->GetOpenList();
  // The matching part of the text is marked only while the drop-down list is open and its search
  // finds something in this text; the closed box takes the plain branch.
  if (list && list->GetSubClass()->GetIncSearch()->GetHighlightBounds(text, from, to)) {
    TZCLStyleTreeList* style = list->GetStyle();
    TextDrawHighlighted(Canvas, text, textRect, taLeftJustify, taVerticalCenter, false, from, to,
                        style->GetIncSearchColor(), style->GetIncSearchTextColor());
  } else {
    TextDraw(Canvas, text, textRect, taLeftJustify, taVerticalCenter);
  }
}

void TZEPHSEResourcesEditor::DrawColorItem(TZCLComboBox* ComboBox, TCanvas* Canvas, const TRect& R, bool& Handled) {
  DrawColorItem(ComboBox, Canvas, R, ComboBox->GetItemIndex(), Handled);
}

void TZEPHSEResourcesEditor::DrawColorListItem(TZCLComboBox* ComboBox, TCanvas* Canvas, const TRect& R, Integer Index,
                                               bool& Handled) {
  TRect inner = R;
  // Two pixels go on each side, so a row 20 pixels high gets a swatch of 16.
  inner.Inflate(-2, -2);
  DrawColorItem(ComboBox, Canvas, inner, Index, Handled);
}

// ---- TZEPHSEResourceManagerForm -------------------------------------------------------------------

TZEPHSEResourceManagerForm::TZEPHSEResourceManagerForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHSEResourceManagerForm");
  SetCaption(u"Resource Repository");
  SetClientWidth(624);
  SetClientHeight(481);
  SetPosition(poMainFormCenter);

  // The actions are made before the menus and buttons, which take them as they are built.
  alActions = Create<TActionList>(static_cast<TComponent*>(this));
  acEdit = PlaceAction(this, alActions, u"acEdit", u"Edit...",
                       TNotifyEvent(this, &TZEPHSEResourceManagerForm::acEditExecute));
  acDelete = PlaceAction(this, alActions, u"acDelete", u"Delete",
                         TNotifyEvent(this, &TZEPHSEResourceManagerForm::acDeleteExecute));
  acNew = PlaceAction(this, alActions, u"acNew", u"Add", TNotifyEvent(this, &TZEPHSEResourceManagerForm::acNewExecute));
  acNew->SetShortCut(VK_INSERT);
  acFindUsages = PlaceAction(this, alActions, u"acFindUsages", u"Find usages",
                             TNotifyEvent(this, &TZEPHSEResourceManagerForm::acFindUsagesExecute));
  acFindUsages->SetShortCut(TShortCut(scAlt | VK_F3));
  acFindUsages->GetSecondaryShortCuts()->Add(u"Alt+F7");
  acReplaceReferences = PlaceAction(this, alActions, u"acReplaceReferences", u"Replace references...",
                                    TNotifyEvent(this, &TZEPHSEResourceManagerForm::acReplaceReferencesExecute));
  // These four depend on the focused row and share one update handler. acNew is left out because
  // adding needs no row.
  for (TAction* a : {acEdit, acDelete, acFindUsages, acReplaceReferences})
    a->OnUpdate = {this, &TZEPHSEResourceManagerForm::ActionsUpdate};

  // The program's own menus: a bare TPopupMenu shows nothing.
  pmResources = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
  pmResources->SetName(u"pmResources");
  PlaceMenuItem(this, pmResources, u"miEdit", acEdit)->SetDefault(true);
  PlaceMenuItem(this, pmResources, u"miFindUsages", acFindUsages);
  PlaceMenuItem(this, pmResources, u"miReplaceReferences", acReplaceReferences);
  PlaceMenuItem(this, pmResources, u"N1", nullptr)->SetCaption(u"-");
  PlaceMenuItem(this, pmResources, u"miDelete", acDelete);
  pmAdd = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
  pmAdd->SetName(u"pmAdd");

  tcFilter = PlaceControl<TZCLTabControl>(this, this, u"tcFilter", 8, 8, 608, 28, TAnchors{akLeft, akTop, akRight});
  tcFilter->OnTabChanged = {this, &TZEPHSEResourceManagerForm::TabChanged};
  seFilter = PlaceControl<TZCLSearchEdit>(this, this, u"seFilter", 8, 42, 608, 23, TAnchors{akLeft, akTop, akRight});
  seFilter->OnChange = {this, &TZEPHSEResourceManagerForm::FilterChanged};
  cbShowReferences = PlaceCaptioned<TZCLCheckBox>(this, this, u"cbShowReferences", 8, 70, 300, 21, u"Show references");
  // Checked before OnClick is connected, so this first change cannot start a rebuild of a list
  // that does not exist yet.
  cbShowReferences->SetChecked(true);
  cbShowReferences->OnClick = {this, &TZEPHSEResourceManagerForm::FilterChanged};

  tlResources = PlaceControl<TZCLTreeList>(this, this, u"tlResources", 8, 96, 608, 306,
                                           TAnchors{akLeft, akTop, akRight, akBottom});
  // The order of adding fixes the column indexes: 0 resource, 1 ID, 2 description, 3 state.
  // RebuildList, the in-place editing and the custom drawing all rely on them; SetDrawIndex below
  // moves the state column to the front on the screen without changing its index.
  TZCLTreeListColumn* text = tlResources->GetColumns()->Add(u"Resource");
  text->SetWidth(200);
  tlResources->GetColumns()->Add(u"ID")->SetWidth(180);
  tlResources->GetColumns()->Add(u"Description")->SetWidth(180);
  TZCLTreeListColumn* state = tlResources->GetColumns()->Add(u"<icon>");
  state->SetWidth(30);
  state->SetCanResize(false);
  state->SetTextVisible(false);
  // The state cells hold the texts "0" and "1", which sort as numbers and are never shown, since
  // the drawing code puts an icon there.
  state->SetCompareMode(tlcmInteger);
  state->SetDrawIndex(0);
  TZCLTreeListOptionsBehavior* behavior = tlResources->GetOptionsBehavior();
  behavior->SetDeleting(true);
  behavior->SetEditing(true);
  behavior->SetGroupsAllowCollapse(true);
  behavior->SetIncSearchColumnIndex(1);  // a display position: the resource text, shown after the state icon
  behavior->SetSortingMode(tlsmSingle);
  tlResources->GetOptionsCustomizing()->SetColumnOrder(true);
  tlResources->GetOptionsCustomizing()->SetColumnVisibility(true);
  tlResources->GetOptionsSelection()->SetFocusCell(true);
  tlResources->GetOptionsSelection()->SetMultiSelect(true);
  tlResources->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  tlResources->SetPopupMenu(pmResources);
  seFilter->SetFocusControl(tlResources);
  TZCLTreeListSubClass* list = tlResources->GetSubClass();
  // This handler deletes the repository items itself and refuses the list's own deletion.
  list->OnCanDeleteSelected = {this, &TZEPHSEResourceManagerForm::tlResourcesCanDeleteSelected};
  list->OnNodeDblClicked = {this, &TZEPHSEResourceManagerForm::tlResourcesDblClicked};
  list->OnEditCreate = {this, &TZEPHSEResourceManagerForm::tlResourcesEditCreate};
  list->OnEditing = {this, &TZEPHSEResourceManagerForm::tlResourcesEditApply};
  list->OnGetNodeGroup = {this, &TZEPHSEResourceManagerForm::tlResourcesGetNodeGroup};
  list->OnCustomDrawNodeCellValue = {this, &TZEPHSEResourceManagerForm::tlResourcesCustomDrawCell};
  tlResources->OnKeyDown = {this, &TZEPHSEResourceManagerForm::tlResourcesKeyDown};

  btnAdd = PlaceCaptioned<TZCLButton>(this, this, u"btnAdd", 8, 408, 100, 25, u"Add", TAnchors{akLeft, akBottom});
  btnAdd->SetDropDownMenu(pmAdd);
  btnAdd->OnClick = {this, &TZEPHSEResourceManagerForm::btnAddClick};
  btnDelete = PlaceControl<TZCLButton>(this, this, u"btnDelete", 114, 408, 100, 25, TAnchors{akLeft, akBottom});
  btnDelete->SetAction(acDelete);
  btnEdit = PlaceControl<TZCLButton>(this, this, u"btnEdit", 220, 408, 100, 25, TAnchors{akLeft, akBottom});
  btnEdit->SetAction(acEdit);
  btnAutoPopulate =
      PlaceControl<TZCLButton>(this, this, u"btnAutoPopulate", 496, 408, 120, 25, TAnchors{akRight, akBottom});
  btnAutoPopulate->SetCaption(u"Auto-populate");
  btnAutoPopulate->OnClick = {this, &TZEPHSEResourceManagerForm::btnAutoPopulateClick};
  // Close undoes nothing: every change went to the skin's repository when it was made.
  W1 = PlaceControl<TZCLValidationLabel>(this, this, u"W1", 8, 452, 480, 16, TAnchors{akLeft, akBottom});
  btnClose = PlaceControl<TZCLButton>(this, this, u"btnClose", 526, 448, 90, 25, TAnchors{akRight, akBottom});
  btnClose->SetCaption(u"Close");
  btnClose->SetCancel(true);
  btnClose->SetModalResult(mrCancel);

  // After the layout: a window without a frame grows to the minimum, and the anchored controls
  // follow (an empty band stayed below Close and beside the list).
  GetConstraints()->SetMinWidth(640);
  GetConstraints()->SetMinHeight(520);

  // Kept for the life of the form and possibly null, which RebuildList and FullRefresh check. It
  // is set before the tabs are filled, because TabChanged is already connected and leads to
  // RebuildList.
  FRepository = Repository();
  FUsages = Create<TZEPHSEUsageSet>();
  PopulateResourceClasses();
}

TZEPHSEResourceManagerForm::~TZEPHSEResourceManagerForm() {
  // An in-place edit leaves a queued EndUpdateAndRefresh behind. If the form closes before it
  // runs, the call has to be dropped, or it would reach a destroyed form.
  TZCLMainThread::RemoveQueuedFor(this);
  Free(FUsages);
}

String TZEPHSEResourceManagerForm::Text(const String& Key, const String& Default) {
  const String text = GetLocalizedText(Key);
  return text.empty() ? Default : text;
}

// The settings are saved however the dialog was closed. Config may be null: the list is then still
// filled, and nothing is saved.
void TZEPHSEResourceManagerForm::Execute(HWND OwnerWindow, TZCLIniFile* Config) {
  ExecuteDialog<TZEPHSEResourceManagerForm>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(),
      [Config](TZEPHSEResourceManagerForm* d) { d->LoadSettings(Config); },
      [Config](TZEPHSEResourceManagerForm* d, bool) { d->SaveSettings(Config); });
}

// A class counts as known when its registered editor opens a dialog. Other classes get neither a
// tab nor an Add entry, though their items still appear on the All tab.
void TZEPHSEResourceManagerForm::EnumKnownResourceClasses(const std::function<void(TZCLResourceClass)>& Proc) {
  TZCLResourceClassRepository::Enum([&](TZCLResourceClass Class) {
    if (IsDialogEditor(TZCLPropertyEditors::GetEditorClass(ClassTypeInfo(Class), nullptr, u"Resource"))) Proc(Class);
  });
}

void TZEPHSEResourceManagerForm::PopulateResourceClasses() {
  tcFilter->GetTabs()->BeginUpdate();
  try {
    pmAdd->GetItems()->Clear();
    tcFilter->GetTabs()->Clear();
    // The All tab has null as its data, which SelectedClass returns as no class filter.
    tcFilter->GetTabs()->Add(LangGet(u"ZEPHSEResourceManagerForm", u"L1", u"All"), nullptr);
    EnumKnownResourceClasses([this](TZCLResourceClass Class) {
      auto* item = Create<TMenuItem>(static_cast<TComponent*>(pmAdd));
      item->SetCaption(TZEPHSEResourcesEditor::KindName(Class));
      // The class pointer travels in the tag, and in the tab's data below; pmAddClick and
      // SelectedClass cast it back.
      item->SetTag(reinterpret_cast<NativeInt>(Class));
      item->OnClick = {this, &TZEPHSEResourceManagerForm::pmAddClick};
      pmAdd->GetItems()->Add(item);
      tcFilter->GetTabs()->Add(TZEPHSEResourcesEditor::KindName(Class), const_cast<TClassRecord*>(Class));
    });
  } catch (...) {
    tcFilter->GetTabs()->EndUpdate();
    throw;
  }
  tcFilter->GetTabs()->EndUpdate();
  if (tcFilter->GetActiveIndex() < 0) tcFilter->SetActiveIndex(0);
  UpdateAddButton();
}

void TZEPHSEResourceManagerForm::LocalizeForm() {
  TZCLLocalizableForm::LocalizeForm();
  seFilter->SetTextHint(Text(u"seFilter.th", u"Search"));
  W1->SetCaption(LangGet(u"ZEPHSEResourceManagerForm", u"W1", u"Changes apply at once; Close does not undo them."));
}

void TZEPHSEResourceManagerForm::LoadSettings(TZCLIniFile* Ini) {
  // Restoring the tab, the check box and the search text would each rebuild the list. The counter
  // holds that back, and EndUpdateAndRefresh does it once at the end, which is also the first fill
  // when there is no Ini.
  ++FUpdateCount;
  try {
    if (Ini) {
      const String section = GetConfigSection();
      LoadPosition(Ini);
      tlResources->GetSubClass()->ConfigLoad(Ini, section, u"View");
      const Integer page = Ini->ReadInteger(section, u"ActivePage", 0);
      // The stored page may lie beyond the tabs there are now: page 6 with 4 tabs falls back to 0,
      // the All tab.
      tcFilter->SetActiveIndex(page >= 0 && page < tcFilter->GetTabs()->GetCount() ? page : 0);
      cbShowReferences->SetChecked(Ini->ReadBool(section, u"ShowReferences", true));
      seFilter->SetText(Ini->ReadString(section, u"SearchString", String()));
    }
  } catch (...) {
    --FUpdateCount;
    throw;
  }
  EndUpdateAndRefresh();
}

void TZEPHSEResourceManagerForm::SaveSettings(TZCLIniFile* Ini) {
  if (!Ini) return;
  const String section = GetConfigSection();
  SavePosition(Ini);
  tlResources->GetSubClass()->ConfigSave(Ini, section, u"View");
  Ini->WriteInteger(section, u"ActivePage", tcFilter->GetActiveIndex());
  Ini->WriteBool(section, u"ShowReferences", cbShowReferences->GetChecked());
  Ini->WriteString(section, u"SearchString", seFilter->GetText());
}

// Undoes one increment of FUpdateCount, from LoadSettings or from an in-place edit. With two edits
// pending, the first call goes from 2 to 1 and refreshes nothing; the second reaches 0 and
// refreshes for both.
void TZEPHSEResourceManagerForm::EndUpdateAndRefresh() {
  --FUpdateCount;
  FullRefresh();
}

void TZEPHSEResourceManagerForm::FullRefresh() {
  if (FUpdateCount <= 0 && FRepository) {
    // This scan must not be an editing helper: RunAnalyzer answers those with FullRefresh, which
    // would call itself without end. It runs before the rebuild so that the new rows are drawn
    // with the current usages.
    RunAnalyzer(new TZEPHSESkinAnalyzerFindUsagesEx(FUsages));
    tlResources->Invalidate();
  }
  RebuildList();
}

TZCLResourceClass TZEPHSEResourceManagerForm::SelectedClass() const {
  TZCLTab* tab = tcFilter->GetActiveTab();
  return tab ? static_cast<TZCLResourceClass>(tab->Data) : nullptr;
}

TZCLResourceCollectionItem* TZEPHSEResourceManagerForm::GetFocusedItem() const {
  return ItemOf(tlResources->GetFocusedNode());
}

// Replaces every row and then restores the focus. Does nothing while updates are held back or
// without a repository.
void TZEPHSEResourceManagerForm::RebuildList() {
  if (FUpdateCount > 0 || !FRepository) return;
  TZCLSearchString matcher(seFilter->GetText(), true);
  TZCLTreeListNode* focused = tlResources->GetFocusedNode();
  // Remembered before the nodes are deleted. The item may itself be gone from the repository by
  // now, so the pointer is only compared, never dereferenced.
  TZCLResourceCollectionItem* focusedItem = ItemOf(focused);
  const Integer focusedIndex = focused ? focused->GetIndex() : -1;
  const TZCLResourceClass selected = SelectedClass();
  TZCLTreeListNode* refocus = nullptr;
  tlResources->BeginUpdate();
  try {
    tlResources->GetRootNode()->DeleteChildren();
    // Grouping by kind makes sense on the All tab alone; a class tab holds a single kind.
    tlResources->GetOptionsBehavior()->SetGroups(selected == nullptr);
    TZCLResourceCollectionItems* items = FRepository->GetItems();
    for (Integer i = 0; i < items->GetCount(); ++i) {
      TZCLResourceCollectionItem* item = items->GetItem(i);
      TZCLResource* resource = item->GetItemResource();
      if (!resource) continue;
      // The class has to match exactly, so a resource of a derived class does not appear under its
      // base class.
      if (selected && resource->ClassType() != selected) continue;
      // The search covers the description and the item's ID, not the value shown in the first
      // column.
      if (!matcher.GetIsEmpty() && !matcher.Compare(item->GetDescription() + u" " + item->GetResourceID())) continue;
      if (!cbShowReferences->GetChecked() && !resource->GetID().empty()) continue;
      // The cells follow the column indexes 0 to 3. The last one is "1" for a reference and "0"
      // for a resource with its own value.
      TZCLTreeListNode* node =
          tlResources->GetRootNode()->AddChild({ResourceText(resource), item->GetResourceID(), item->GetDescription(),
                                                resource->GetID().empty() ? u"0" : u"1"});
      node->Data = item;
      if (item == focusedItem) refocus = node;
    }
  } catch (...) {
    tlResources->EndUpdate();
    throw;
  }
  tlResources->EndUpdate();
  const Integer count = tlResources->GetRootNode()->GetChildrenCount();
  // When the focused item is gone or filtered out, the focus goes to the row now at its index, or
  // to the last one: index 5 with 4 rows left gives row 3. Without an earlier focus none is set.
  if (!refocus && count > 0 && focusedIndex >= 0)
    refocus = tlResources->GetRootNode()->GetChild(std::min(focusedIndex, count - 1));
  tlResources->SetFocusedNode(refocus);
  if (refocus) refocus->SetSelected(true);
}

// On the All tab the button drops down the menu of classes, while on a class tab it adds that
// class directly. Without a caption it is twice as wide as high for the drop-down kind, for
// example 50 by 25, and square otherwise.
void TZEPHSEResourceManagerForm::UpdateAddButton() {
  const bool all = SelectedClass() == nullptr;
  btnAdd->SetKind(all ? sbkDropDown : sbkNormal);
  if (!btnAdd->GetShowCaption()) btnAdd->SetWidth(btnAdd->GetHeight() * (all ? 2 : 1));
}

void TZEPHSEResourceManagerForm::FilterChanged(TObject*) { RebuildList(); }

void TZEPHSEResourceManagerForm::TabChanged(TObject*, Integer) {
  UpdateAddButton();
  RebuildList();
}

// Edit and Delete also wait until an open in-place editor has closed; the other two need just a
// focused row within a selection.
void TZEPHSEResourceManagerForm::ActionsUpdate(TObject*) {
  const bool focused = tlResources->GetSubClass()->HasSelection() && tlResources->GetFocusedNode();
  const bool editing = tlResources->GetSubClass()->HasOpenEditor(nullptr);
  acEdit->SetEnabled(focused && !editing);
  acDelete->SetEnabled(focused && !editing);
  acFindUsages->SetEnabled(focused);
  acReplaceReferences->SetEnabled(focused);
}

// ---- adding and editing ----------------------------------------------------------------------------

void TZEPHSEResourceManagerForm::btnAddClick(TObject*) {
  if (TZCLResourceClass selected = SelectedClass())
    AddItemOfClass(selected);
  else {
    const TPoint at = btnAdd->ClientToScreen(TPoint(0, btnAdd->GetHeight()));
    pmAdd->Popup(at.X, at.Y);
  }
}

void TZEPHSEResourceManagerForm::acNewExecute(TObject* Sender) { btnAddClick(Sender); }

void TZEPHSEResourceManagerForm::pmAddClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender))
    AddItemOfClass(reinterpret_cast<TZCLResourceClass>(item->GetTag()));
}

void TZEPHSEResourceManagerForm::AddItemOfClass(TZCLResourceClass ResourceClass) {
  TZCLResourceCollectionItem* item = nullptr;
  if (!TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialogEx(this, ResourceClass, item)) return;
  // The new item needs a row before it can be focused. The filters may hide it; then no row is
  // focused, but its editor still opens below. When it is focused, the rebuild after editing keeps
  // it so.
  RebuildList();
  for (Integer i = 0; i < tlResources->GetRootNode()->GetChildrenCount(); ++i)
    if (TZCLTreeListNode* node = tlResources->GetRootNode()->GetChild(i); ItemOf(node) == item) {
      tlResources->GetSubClass()->SetFocusedObject(node, true, true);
      break;
    }
  EditItem(item);
}

// Runs the dialog of the property editor registered for the resource's class on the item's
// Resource property. Returns silently for a null item, an item without a resource, or a class
// whose editor has no dialog.
void TZEPHSEResourceManagerForm::EditItem(TZCLResourceCollectionItem* Item) {
  if (!Item || !Item->GetItemResource()) return;
  PPropInfo prop = ::GetPropInfo(Item, u"Resource");
  TClass editorClass =
      TZCLPropertyEditors::GetEditorClass(ClassTypeInfo(Item->GetItemResource()->ClassType()), Item, u"Resource");
  if (!prop || !IsDialogEditor(editorClass)) return;
  TObjectHolder<TZCLPropertyEditor> editor(editorClass->Create<TZCLPropertyEditor>(prop, Item, nullptr));
  // The dialog can add resources of its own. A changed count calls for a new usage scan, whereas
  // an unchanged one needs just the rows' texts renewed.
  const Integer count = FRepository->GetItems()->GetCount();
  {
    // Published while the dialog runs, so that resources created from inside it get an ID based on
    // this one. The guard clears it on an exception too.
    TZEPHSEResourcesEditor::SetEditedID(Item->GetResourceID());
    TScopeGuard clearEdited([] { TZEPHSEResourcesEditor::SetEditedID(String()); });
    IPtr<IZCLPropertyEditorDialog> dialog;
    if (Supports(editor.Get(), dialog)) dialog->Execute();
  }
  // The inner block has already released the dialog interface, so the editor object can go now,
  // before the rows are rebuilt.
  editor.Reset();
  // The row's text shows the value the dialog may have changed.
  if (FRepository->GetItems()->GetCount() == count)
    RebuildList();
  else
    FullRefresh();
}

void TZEPHSEResourceManagerForm::acEditExecute(TObject*) { EditItem(GetFocusedItem()); }

void TZEPHSEResourceManagerForm::tlResourcesDblClicked(TObject*, TZCLTreeListNode* Node) { EditItem(ItemOf(Node)); }

// ---- in-place editing -------------------------------------------------------------------------------

TComponent* TZEPHSEResourceManagerForm::tlResourcesEditCreate(TObject*, const TZCLInplaceInfo& Params, bool& Handled) {
  // Handled with a null result means no in-place editor: the resource and state columns cannot be
  // edited as text. The ID and description columns get the list's own editor.
  Handled = Params.ColumnIndex == 0 || Params.ColumnIndex == 3;
  return nullptr;
}

void TZEPHSEResourceManagerForm::tlResourcesEditApply(TObject*, Integer ColumnIndex, Integer RowIndex, String& Value) {
  // RowIndex is a position among the visible rows, with sorting and groups applied, and not an
  // index into the repository. Group rows have no item and are skipped.
  TZCLTreeListNodeList* rows = tlResources->GetAbsoluteVisibleNodes();
  if (RowIndex < 0 || RowIndex >= rows->GetCount()) return;
  TZCLResourceCollectionItem* item = ItemOf((*rows)[RowIndex]);
  if (!item) return;
  // Each increment is paired with the call queued below. Until that call runs, the FullRefresh
  // that RunAnalyzer makes after a rename is held back as well.
  ++FUpdateCount;
  // The list is rebuilt once the editor has closed, never under it.
  TZCLMainThread::Queue(TThreadMethod(this, &TZEPHSEResourceManagerForm::EndUpdateAndRefresh), this);
  if (ColumnIndex == 2) {
    // A description may be emptied, unlike an ID: an empty or unchanged ID falls through both
    // branches and changes nothing in the repository.
    item->SetDescription(Value);
  } else if (ColumnIndex == 1 && !Value.empty() && Value != item->GetResourceID()) {
    if (FRepository->GetItems()->FindItem(Value)) {
      ShowMessageBox(GetHandle(), Format(ZEPHSEMessage(22, u"The name \"%s\" is already used."), {Value}), GetCaption(),
                     16);
      // The refused name is replaced by the item's current ID in the value handed back to the
      // list.
      Value = item->GetResourceID();
      return;
    }
    // The item takes its new ID first, so that every reference the walk rewrites resolves at once.
    const String oldID = item->GetResourceID();
    item->SetResourceID(Value);
    RunAnalyzer(new TZEPHSEResourceManagerRenameHelper(FRepository, oldID, Value));
  }
}

// ---- deleting, usages, references, auto-populate -----------------------------------------------------

void TZEPHSEResourceManagerForm::tlResourcesCanDeleteSelected(TObject*, bool& Allow) {
  // Stays false on every path: the list must not remove the nodes itself, because the items are
  // deleted here and FullRefresh builds the rows anew.
  Allow = false;
  if (ShowMessageBox(GetHandle(), ZEPHSEMessage(14, u"Delete the selected items?"), GetCaption(), 292) != mrYes) return;
  // The whole selection is collected before the first deletion, so the loop that deletes does not
  // depend on the list's nodes.
  std::vector<TZCLResourceCollectionItem*> doomed;
  TZCLTreeListSubClass* list = tlResources->GetSubClass();
  for (Integer i = 0; i < list->GetSelectedCount(); ++i)
    if (TZCLResourceCollectionItem* item = ItemOf(list->GetSelected(i))) doomed.push_back(item);
  // An object that still names a deleted item keeps its own value (the ID resolves to nothing).
  FRepository->GetItems()->BeginUpdate();
  // The index is asked for anew each time because a deletion shifts the items behind it: with
  // items 2 and 5 selected, the second one is at 4 once the first is gone.
  for (TZCLResourceCollectionItem* item : doomed) FRepository->GetItems()->Delete(item->GetIndex());
  FRepository->GetItems()->EndUpdate();
  FullRefresh();
}

// Goes through the list, so the question and the deletion in tlResourcesCanDeleteSelected serve
// the button, the menu and the list's own delete command alike.
void TZEPHSEResourceManagerForm::acDeleteExecute(TObject*) { tlResources->GetSubClass()->DeleteSelected(); }

void TZEPHSEResourceManagerForm::acFindUsagesExecute(TObject*) {
  TZCLResourceCollectionItem* item = GetFocusedItem();
  if (!item) return;
  const String id = item->GetResourceID();
  TObjectHolder<TZEPHSESkinAnalyzerFindUsages> finder(new TZEPHSESkinAnalyzerFindUsages(id));
  String text;
  finder->Run();
  if (finder->GetErrors()->GetCount() > 0) ShowErrorDialog(Trim(finder->GetErrors()->GetText()), this);
  text = finder->GetResults()->GetCount() > 0 ? Trim(finder->GetResults()->GetText())
                                              : ZEPHSEMessage(45, u"No usages were found.");
  // The results are already copied into the text, so the finder is freed before the dialog opens.
  finder.Reset();
  TZCLMemoQueryDialog::Execute(Format(ZEPHSEMessage(44, u"Usages of %s"), {id}), text, nullptr, GetHandle());
}

// With OldID A and NewID B, a chain from B to C and on to A is refused, while one that ends at C
// with its own value is accepted. NewID must name an existing item other than OldID.
bool TZEPHSEResourceManagerForm::IsValidReplacement(const String& OldID, const String& NewID) const {
  if (NewID.empty() || NewID == OldID) return false;
  TZCLResourceCollectionItem* target = FRepository->GetItems()->FindItem(NewID);
  if (!target) return false;
  // Once OldID's references name NewID, a chain from NewID back to OldID would be a cycle.
  std::set<String> seen{NewID};
  for (TZCLResourceCollectionItem* item = target; item && item->GetItemResource();) {
    const String next = item->GetItemResource()->GetID();
    if (next.empty()) break;
    if (next == OldID) return false;
    // A loop that does not pass through OldID ends here at the first repeated ID and does not
    // count against the replacement. A chain that names a missing item ends the walk in the same
    // way.
    if (!seen.insert(next).second) break;
    item = FRepository->GetItems()->FindItem(next);
  }
  return true;
}

void TZEPHSEResourceManagerForm::acReplaceReferencesExecute(TObject*) {
  TZCLResourceCollectionItem* item = GetFocusedItem();
  if (!item) return;
  const String oldID = item->GetResourceID();
  String newID;
  if (!TZCLInputQueryDialog::Execute(ZEPHSEMessage(46, u"Replace references"),
                                     Format(ZEPHSEMessage(47, u"Refer to another ID instead of %s:"), {oldID}), newID,
                                     GetHandle(), [this, oldID](TObject*, Integer, const String& Value, bool& Accept) {
                                       Accept = IsValidReplacement(oldID, Value);
                                     }))
    return;
  // The same helper as for a rename in the list, but here the focused item's own ID is not changed
  // first, since NewID belongs to another item.
  RunAnalyzer(new TZEPHSEResourceManagerRenameHelper(FRepository, oldID, newID));
}

void TZEPHSEResourceManagerForm::btnAutoPopulateClick(TObject*) {
  if (FRepository) RunAnalyzer(new TZEPHSEResourceManagerAutoPopulateHelper(FRepository));
}

// Takes ownership of Analyzer, which is freed even if Run throws. Errors are shown together, one
// per line, and do not stop the refresh that follows an editing helper.
void TZEPHSEResourceManagerForm::RunAnalyzer(TZEPHSESkinAnalyzer* Analyzer) {
  TObjectHolder<TZEPHSESkinAnalyzer> analyzer(Analyzer);
  // Determined now because Analyzer is a dangling pointer once the holder is reset below.
  const bool editing = dynamic_cast<TZEPHSEResourceEditingHelper*>(Analyzer) != nullptr;
  Analyzer->Run();
  if (Analyzer->GetErrors()->GetCount() > 0) {
    String text;
    for (Integer i = 0; i < Analyzer->GetErrors()->GetCount(); ++i)
      text += (i > 0 ? u"\r\n" : u"") + Analyzer->GetErrors()->GetStrings(i);
    ShowErrorDialog(text, this);
  }
  // Freed first: the repository's changes are announced when an editing helper goes.
  analyzer.Reset();
  if (editing) FullRefresh();
}

// ---- list events ---------------------------------------------------------------------------------------

void TZEPHSEResourceManagerForm::tlResourcesGetNodeGroup(TObject*, TZCLTreeListNode* Node, String& GroupName) {
  // The group is the resource's kind. It matters on the All tab, where RebuildList turns the
  // groups on.
  TZCLResourceCollectionItem* item = ItemOf(Node);
  if (item && item->GetItemResource())
    GroupName = TZEPHSEResourcesEditor::KindName(item->GetItemResource()->ClassType());
}

void TZEPHSEResourceManagerForm::tlResourcesCustomDrawCell(TObject*, TCanvas* Canvas,
                                                           TZCLTreeListNodeCustomDrawData& Data, bool& Handled) {
  TZCLResourceCollectionItem* item = ItemOf(Data.Node);
  if (!item || !item->GetItemResource() || !Data.Column) return;
  TRect r = Data.Bounds;
  r.Left += 2;
  r.Right -= 2;
  // An item whose ID is missing from FUsages is drawn in another text colour. This relies on the
  // scan in FullRefresh and is as old as the last one.
  const bool used = FUsages->Contains(item->GetResourceID());
  if (!used) Canvas->GetFont()->SetColor(tlResources->GetStyle()->GetTextColor(false));
  TZCLResource* resource = item->GetItemResource();
  // This is the index from the order of adding, so the cases hold even after the user has moved
  // the columns.
  switch (Data.Column->GetIndex()) {
    case 0: {
      // The value's own preview: the skin's fonts and textures draw theirs; else a swatch, the
      // texture's first frame, or the font's preview in its face.
      const TRect square(r.Left, r.Top, r.Left + r.Height(), r.Bottom);
      if (dynamic_cast<TZSEFont*>(resource) || dynamic_cast<TZSETexture*>(resource)) {
        // Their swatches exclude themselves from the clip: the rows after this one get it back.
        HRGN clip = ClipRegionSave(Canvas->GetHandle());
        resource->DrawPreview(Canvas, r);
        ClipRegionPop(Canvas->GetHandle(), clip);
        Handled = true;
        break;
      }
      // Colours and plain textures draw a square at the left and move the text 2 pixels past it,
      // then share the text output below. Other kinds without a preview here get the text alone.
      if (auto* color = dynamic_cast<TZCLResourceColor*>(resource)) {
        TZEPHSEResourcesEditor::DrawColorSample(Canvas, square, color->GetValue());
        r.Left = square.Right + 2;
      } else if (auto* texture = dynamic_cast<TZCLResourceTexture*>(resource)) {
        texture->Draw(Canvas, square, 0);
        r.Left = square.Right + 2;
      } else if (auto* font = dynamic_cast<TZCLResourceFont*>(resource)) {
        // Its text in its own face, after the swatch of its colour.
        const TColor textColor = Canvas->GetFont()->GetColor();
        if (TFont* own = font->GetFont()) Canvas->GetFont()->Assign(own);
        Canvas->GetFont()->SetColor(textColor);
        font->DrawPreview(Canvas, r);
        Handled = true;
        break;
      }
      Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      TextDraw(Canvas, Data.Text, r, taLeftJustify, taVerticalCenter, true);
      Handled = true;
      break;
    }
    case 3:
      // Image 0 stands for a resource with its own value and 1 for a reference, as in the cell's
      // text. The cell counts as handled even without images, so that text does not show through.
      if (dmSkinEditorData())
        if (TZCLImageList* images = dmSkinEditorData()->GetResourceStateImages(this))
          images->Draw(Canvas, r.Left, r.Top, resource->GetID().empty() ? 0 : 1);
      Handled = true;
      break;
    default:
      // Used items are left to the list's own drawing; unused ones are drawn here in the colour
      // chosen above.
      if (!used) {
        Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
        TextDraw(Canvas, Data.Text, r, taLeftJustify, taVerticalCenter);
        Handled = true;
      }
      break;
  }
}

void TZEPHSEResourceManagerForm::tlResourcesKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Shift is compared as a whole, so F2 or F3 with a modifier is left alone. Setting Key to 0
  // marks the key as used up.
  if (Key == VK_F2 && Shift.Empty()) {
    if (TZCLTreeListNode* node = tlResources->GetFocusedNode()) {
      TZCLTreeListColumn* column = tlResources->GetFocusedColumn();
      // Without a focused column, editing starts in column 1, the ID. A focused resource or state
      // column gets no editor, as tlResourcesEditCreate refuses both.
      tlResources->GetSubClass()->StartEditing(node, column ? column : (*tlResources->GetColumns())[1]);
    }
    Key = 0;
  } else if (Key == VK_F3 && Shift.Empty()) {
    seFilter->SetFocus();
    Key = 0;
  } else if (Key == 'C' && Shift == TShiftState{ssCtrl}) {
    // Copies the IDs of all visible rows, not just the selected ones, each followed by a line
    // break. Group rows have no item and are left out.
    String text;
    // In the order shown, sorting and groups included.
    TZCLTreeListNodeList* rows = tlResources->GetAbsoluteVisibleNodes();
    for (Integer i = 0; i < rows->GetCount(); ++i)
      if (TZCLResourceCollectionItem* item = ItemOf((*rows)[i])) text += item->GetResourceID() + u"\r\n";
    Clipboard()->SetAsText(text);
    Key = 0;
  }
}

namespace detail {
void ResourceManagerInit() { RegisterClasses({TZEPHSEResourceManagerForm::StaticClass()}); }
void ResourceManagerFin() {
  delete GEditedID;
  // Back to null, so a later GetEditedID reads as empty instead of touching the freed string.
  GEditedID = nullptr;
}
}  // namespace detail
