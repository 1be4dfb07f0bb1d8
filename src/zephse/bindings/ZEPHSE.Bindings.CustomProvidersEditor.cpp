/*
 * Builds and runs the dialog that lists the skin's custom providers. AfterConstruction makes the
 * controls and wires the events; Execute then calls FormCreate, which restores the saved settings
 * and fills the table, and shows the form. Each row holds only a raw pointer to a live provider,
 * and its texts, warning sign and the action states are derived from that provider. Commands
 * therefore change the provider first and then refresh what depends on it: RebuildList after a
 * creation, UpdateWarnings after parameters or links were edited. On the way out FormClose saves
 * the position and FormDestroy the search text and table layout.
 */
#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditor.h"

#include <algorithm>
#include <vector>

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.Impl.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"
#include "zephse/bindings/ZEPHSE.Bindings.Map.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditorCore.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Set by Execute only once FormCreate has succeeded, and cleared by the destructor. Null means
// that no dialog is open.
TZEPHSECustomProvidersEditorDialog* GInstance = nullptr;

// GroupOf reads and SetValue writes under this key. They must agree, or an edited group would not
// show in its row.
const String KGroup = u"CustomGroup";
// The message box's flag that makes its second button (Cancel) the default.
constexpr Cardinal KSecondButtonDefault = 0x100;

// A null provider, or one without annotations, counts as having no group.
String GroupOf(TComponent* Provider) {
  IPtr<IZSEAnnotations> annotations;
  return Provider && Supports(Provider, annotations) ? annotations->GetValue(KGroup) : String();
}

// The cast is unchecked, so Data must hold nothing but the TComponent pointer that RebuildList
// stores. The result is also null for a row whose Data acDeleteExecute has cleared.
TComponent* ProviderOf(TZCLTreeListNode* Node) { return Node ? static_cast<TComponent*>(Node->Data) : nullptr; }

// Some link of the provider's bindings misses its source or a pin.
bool HasIncompleteLinks(TComponent* Provider) {
  // A provider without bindings has nothing to complete and gives false, so it never gets a
  // warning sign.
  TZSEBindings* bindings = nullptr;
  return TryGetBindings(Provider, bindings) && bindings && !TZEPHSEValidator::AreLinksComplete(bindings);
}

// The panel is 113 wide, so 8 + 97 leaves the same margin of 8 on the right, and the anchors keep
// it. With a null Action the caller must set the caption and behaviour itself.
TZCLButton* PlaceButton(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Top, TAction* Action) {
  auto* button = Create<TZCLButton>(Owner);
  button->SetName(String(Name));
  button->SetParent(Parent);
  button->SetBounds(8, Top, 97, 25);
  button->SetAnchors({akLeft, akTop, akRight});
  if (Action) button->SetAction(Action);
  return button;
}

// The stock warning sign at the list's size.
void AddWarningGlyph(TZCLImageList* List) {
  // Without a stock icon the list stays empty and the rows simply show no sign. The 32 pixel icon
  // is scaled to the list's size, so that size must be set before this call.
  TObjectHolder<TPngImage> icon(LoadStockIcon(dikWarning, 32));
  if (!icon) return;
  TZCLBitmap glyph(List->GetWidth(), List->GetHeight());
  glyph.GetCanvas()->StretchDraw(TRect(0, 0, List->GetWidth(), List->GetHeight()), icon.Get());
  icon.Reset();
  List->AddBitmap(&glyph);
}

}  // namespace

// ---- TZEPHSECustomProvidersEditorItem ------------------------------------------------------------

String TZEPHSECustomProvidersEditorItem::GetValue(Integer Index) {
  // Indexes 0 to 2 match the order in which AfterConstruction adds the columns. Index 3 has no
  // column and serves GetRowHint.
  TComponent* provider = GetProvider();
  // This happens during a delete, when Data is cleared before the row goes; the row then reads as
  // blank.
  if (!provider) return String();
  switch (Index) {
    case 0:
      return provider->GetName();
    case 1:
      return GroupOf(provider);
    case 2:
      return SchemaGetClassName(provider->ClassType());
    case 3:
      // Find gives null for a class outside the catalogue, and GetDescriptionTrimmed then falls
      // back to the base description.
      return GetDescriptionTrimmed(TZEPHSECustomProvidersRepository::Instance().Find(provider), provider);
    default:
      return String();
  }
}

// A value for another column, or for a provider without annotations, is dropped silently.
void TZEPHSECustomProvidersEditorItem::SetValue(Integer Index, const String& Value) {
  IPtr<IZSEAnnotations> annotations;
  if (Index == 1 && GetProvider() && Supports(GetProvider(), annotations)) annotations->SetValue(KGroup, Value);
}

// ---- TZEPHSECustomProvidersEditorDialog ----------------------------------------------------------

TZEPHSECustomProvidersEditorDialog::TZEPHSECustomProvidersEditorDialog(TComponent* AOwner)
    : TZCLLocalizableForm(AOwner) {}

// The constructor is public, so a dialog made without Execute can exist too. The comparison keeps
// its end from clearing the registration of another one.
TZEPHSECustomProvidersEditorDialog::~TZEPHSECustomProvidersEditorDialog() {
  if (GInstance == this) GInstance = nullptr;
}

void TZEPHSECustomProvidersEditorDialog::BeforeDestruction() {
  // While the controls still exist.
  try {
    FormDestroy(this);
  } catch (...) {
    // The settings are lost; the dialog goes regardless.
  }
  inherited::BeforeDestruction();
}

// The order follows the dependencies: actions before the buttons that take them, pmAdd before
// btnCreate, Background before its children. Only defaults are set here; the user's saved layout
// comes later, in FormCreate.
void TZEPHSECustomProvidersEditorDialog::AfterConstruction() {
  using T = TZEPHSECustomProvidersEditorDialog;
  SetName(u"ZEPHSECustomProvidersEditorDialog");
  SetCaption(u"Custom Providers");
  SetClientWidth(624);
  SetClientHeight(441);
  GetConstraints()->SetMinWidth(640);
  GetConstraints()->SetMinHeight(480);
  SetPosition(poMainFormCenter);
  SetShowHint(true);
  OnClose = TCloseEvent(this, &T::FormClose);

  alActions = Create<TActionList>(static_cast<TComponent*>(this));
  alActions->SetName(u"alActions");
  // Field is a reference to the dialog's own member, so the loop below fills acDelete and the
  // others directly.
  struct TActionSetup {
    TAction*& Field;
    const Char* Name;
    const Char* Caption;
    TShortCut Key;
    void (T::*Execute)(TObject*);
  };
  const TActionSetup actions[] = {
      {acDelete, u"acDelete", u"Delete", ShortCut(VK_DELETE), &T::acDeleteExecute},
      {acParameters, u"acParameters", u"Parameters", ShortCut(VK_F4), &T::acParametersExecute},
      {acLinks, u"acLinks", u"Links", ShortCut(VK_F5), &T::acLinksExecute},
      {acRename, u"acRename", u"Rename...", ShortCut(VK_F2), &T::acRenameExecute},
      {acMap, u"acMap", u"Usage Map", 0, &T::acMapExecute},
  };
  for (const TActionSetup& setup : actions) {
    setup.Field = Create<TAction>(static_cast<TComponent*>(this));
    setup.Field->SetName(setup.Name);
    setup.Field->SetCaption(setup.Caption);
    // Zero, as given for acMap, means no shortcut.
    setup.Field->SetShortCut(setup.Key);
    setup.Field->SetActionList(alActions);
    setup.Field->SetOnExecute(TNotifyEvent(this, setup.Execute));
  }
  // Only delete needs an update event: its state also depends on an open cell editor, which can
  // change without a change of focus. UpdateActionStates sets the other actions.
  acDelete->OnUpdate = {this, &T::acDeleteUpdate};

  pmAdd = Create<TZCLPopupMenu>(static_cast<TComponent*>(this));
  pmAdd->SetName(u"pmAdd");
  ilGlyphs = Create<TZCLImageList>(static_cast<TComponent*>(this));
  ilGlyphs->SetName(u"ilGlyphs");
  ilGlyphs->SetSize(16);
  // Must follow SetSize. The sign becomes image 0, the index that UpdateWarnings gives to rows.
  AddWarningGlyph(ilGlyphs);

  Background = Create<TZEPHBackground>(this);
  Background->SetName(u"Background");
  Background->SetParent(this);
  Background->SetAlign(alClient);

  btnClose = Create<TZCLButton>(this);
  btnClose->SetName(u"btnClose");
  btnClose->SetParent(Background);
  // Leaves 8 pixels to the right and below within the client size set above: 624 - (536 + 80) = 8
  // and 441 - (408 + 25) = 8.
  btnClose->SetBounds(536, 408, 80, 25);
  btnClose->SetCaption(u"Close");
  // This ends a modal run, and Execute returns it.
  btnClose->SetModalResult(mrOk);
  btnClose->OnClick = {this, &T::btnCloseClick};
  Background->GetFooterControls()->Add(btnClose);

  pnlButtons = Create<TZCLPanel>(this);
  pnlButtons->SetName(u"pnlButtons");
  pnlButtons->SetParent(Background);
  pnlButtons->SetAlign(alRight);
  pnlButtons->SetWidth(113);
  // The buttons are 25 high. Related ones are 4 apart (37 + 25 = 62, next at 66) and groups are 12
  // apart (95 + 25 = 120, next at 132).
  btnCreate = PlaceButton(this, pnlButtons, u"btnCreate", 0, nullptr);
  btnCreate->SetCaption(u"Create");
  // The button needs no click handler: the kinds are chosen from pmAdd, whose items lead to
  // miCreateNewClick.
  btnCreate->SetKind(sbkDropDown);
  btnCreate->SetDropDownMenu(pmAdd);
  btnEdit = PlaceButton(this, pnlButtons, u"btnEdit", 37, acParameters);
  btnLinks = PlaceButton(this, pnlButtons, u"btnLinks", 66, acLinks);
  btnMap = PlaceButton(this, pnlButtons, u"btnMap", 95, acMap);
  btnRename = PlaceButton(this, pnlButtons, u"btnRename", 132, acRename);
  btnDelete = PlaceButton(this, pnlButtons, u"btnDelete", 161, acDelete);

  seSearchBox = Create<TZCLSearchEdit>(this);
  seSearchBox->SetName(u"seSearchBox");
  seSearchBox->SetParent(Background);
  seSearchBox->SetAlign(alTop);
  seSearchBox->SetAlignWithMargins(true);
  seSearchBox->SetFocusOnClick(true);
  seSearchBox->OnChange = {this, &T::seSearchBoxChange};

  lvTable = Create<TZCLTreeList>(this);
  lvTable->SetName(u"lvTable");
  lvTable->SetParent(Background);
  lvTable->SetAlign(alClient);
  lvTable->SetAlignWithMargins(true);
  lvTable->BeginUpdate();
  // Must be set before rows are added, since the rows have to be TZEPHSECustomProvidersEditorItem
  // nodes for GetValue to supply their texts.
  lvTable->SetOnGetNodeClass({this, &T::lvTableGetNodeClass});
  // The order of these calls fixes the indexes used by GetValue, SetValue and the edit handlers. A
  // new column in front would shift them all.
  lvTable->GetColumns()->Add(u"Name")->SetWidth(450);
  lvTable->GetColumns()->Add(u"Group")->SetWidth(200);
  TZCLTreeListColumn* kind = lvTable->GetColumns()->Add(u"Group (Class)");
  kind->SetWidth(150);
  kind->SetCompareMode(tlcmString);
  // Editing is on for the whole table; lvTableEditCreate narrows it to the group column.
  lvTable->GetOptionsBehavior()->SetEditing(true);
  lvTable->GetOptionsBehavior()->SetHotTrack(true);
  lvTable->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  // The compared texts are read from live providers through GetValue, which belongs on the UI
  // thread.
  lvTable->GetOptionsBehavior()->SetSortingUseMultithreading(false);
  lvTable->GetOptionsCustomizing()->SetColumnOrder(true);
  lvTable->GetOptionsCustomizing()->SetColumnVisibility(true);
  // Delete works on the whole selection, while the other commands take the focused row only.
  lvTable->GetOptionsSelection()->SetMultiSelect(true);
  lvTable->GetOptionsView()->GetNodes()->SetImageAlignment(taRightJustify);
  TZCLTreeListSubClass* sub = lvTable->GetSubClass();
  sub->OnEditCreate = {this, &T::lvTableEditCreate};
  sub->OnEdited = {this, &T::lvTableEdited};
  sub->OnFocusedNodeChanged = {this, &T::lvTableFocusedNodeChanged};
  sub->OnNodeDblClicked = {this, &T::lvTableNodeDblClicked};
  lvTable->OnKeyDown = {this, &T::lvTableKeyDown};
  lvTable->OnMouseMove = {this, &T::lvTableMouseMove};
  lvTable->SetShowHint(true);
  lvTable->EndUpdate();
  seSearchBox->SetFocusControl(lvTable);
  SetActiveControl(lvTable);
  // Last: it localizes the controls made above.
  inherited::AfterConstruction();
}

TZEPHSECustomProvidersEditorDialog* TZEPHSECustomProvidersEditorDialog::Instance() { return GInstance; }

Integer TZEPHSECustomProvidersEditorDialog::Execute(HWND OwnerWindow) {
  if (!GInstance) {
    TObjectHolder<TZEPHSECustomProvidersEditorDialog> dialog(
        CreateDialog<TZEPHSECustomProvidersEditorDialog>(OwnerWindow ? OwnerWindow : ZEPHSEMainWindow()));
    // If this throws, the holder frees the dialog and GInstance stays null, so the next call
    // starts afresh.
    dialog->FormCreate(dialog.Get());
    GInstance = dialog.Release();
  }
  // Freed at once rather than released later, so that the next call builds a fresh dialog;
  // the destructor forgets the instance.
  TObjectHolder<TZEPHSECustomProvidersEditorDialog> dialog(GInstance);
  return dialog->ShowModal();
}

// The search text is restored before the list is built, so that the first list is already
// filtered. RebuildList is called explicitly so that the table is filled even when setting the
// text raises no change event.
void TZEPHSECustomProvidersEditorDialog::FormCreate(TObject*) {
  TZCLIniFile* config = CoreConfigGetIniFile();
  LoadPosition(config);
  lvTable->GetSubClass()->ConfigLoad(config, GetConfigSection(), u"Table");
  FillCreateMenu();
  seSearchBox->SetText(config->ReadString(GetConfigSection(), u"Search", String()));
  RebuildList();
}

void TZEPHSECustomProvidersEditorDialog::FormDestroy(TObject*) {
  // A rebuild queued by lvTableEdited may still be waiting and would otherwise run on a destroyed
  // dialog.
  TZCLMainThread::RemoveQueuedFor(this);
  // The table is null when construction stopped early. The search box is made before it, so one
  // test covers both.
  if (!lvTable) return;
  TZCLIniFile* config = CoreConfigGetIniFile();
  config->WriteString(GetConfigSection(), u"Search", seSearchBox->GetText());
  lvTable->GetSubClass()->ConfigSave(config, GetConfigSection(), u"Table");
}

void TZEPHSECustomProvidersEditorDialog::FormClose(TObject*, TCloseAction& Action) {
  SavePosition(CoreConfigGetIniFile());
  // A modal run is freed by Execute.
  if (!GetFormState().Contains(fsModal)) Action = caFree;
}

// The inherited call comes first because column 2 takes its caption from the translated column 1:
// "Group" gives "Group (Class)". The null checks allow a call before the controls exist.
void TZEPHSECustomProvidersEditorDialog::LocalizeForm() {
  inherited::LocalizeForm();
  if (lvTable && lvTable->GetColumns()->GetCount() > 2)
    (*lvTable->GetColumns())[2]->SetCaption((*lvTable->GetColumns())[1]->GetCaption() + u" (Class)");
  if (seSearchBox) seSearchBox->SetTextHint(LangGet(u"ZEPHSEResourceManagerForm", u"seFilter.th", u"Search"));
}

void TZEPHSECustomProvidersEditorDialog::FillCreateMenu() {
  pmAdd->GetItems()->Clear();
  for (TZEPHSECustomProviderInfoClass info : TZEPHSECustomProvidersRepository::Instance().GetItems()) {
    auto* item = Create<TMenuItem>(static_cast<TComponent*>(pmAdd));
    item->SetCaption(SchemaGetClassName(info->ProviderClass()));
    // The tag carries the kind's class reference to miCreateNewClick, which casts it back, so
    // nothing else may be stored there.
    item->SetTag(reinterpret_cast<NativeInt>(info));
    item->OnClick = {this, &TZEPHSECustomProvidersEditorDialog::miCreateNewClick};
    pmAdd->GetItems()->Add(item);
  }
}

void TZEPHSECustomProvidersEditorDialog::RebuildList() {
  TZSEManager* manager = SkinManager();
  TZCLSearchString matcher(seSearchBox->GetText(), true);
  // Taken before the rows are deleted. It is only compared by address below, to find the row that
  // gets the focus back.
  TComponent* focused = GetFocusedProvider();
  TZCLTreeListNode* refocus = nullptr;
  // The old rows are about to be freed, and a new one could get the same address; lvTableMouseMove
  // would then take it for the row it already knows and keep the old hint.
  FHintNode = nullptr;
  lvTable->BeginUpdate();
  try {
    lvTable->GetRootNode()->DeleteChildren();
    // Without a skin manager the list just ends up empty.
    TZSECustomProviders* providers = manager ? manager->GetProviders() : nullptr;
    for (Integer i = 0; providers && i < providers->GetCount(); ++i) {
      TComponent* provider = providers->GetItems(i);
      // A row stays when either its name or its group matches; an empty search keeps them all.
      if (!matcher.GetIsEmpty() && !matcher.Compare(provider->GetName()) && !matcher.Compare(GroupOf(provider)))
        continue;
      TZCLTreeListNode* node = lvTable->GetRootNode()->AddChild();
      node->Data = provider;
      if (provider == focused) refocus = node;
    }
  } catch (...) {
    // BeginUpdate must be balanced on this path too, or the table would stay locked.
    lvTable->EndUpdate();
    throw;
  }
  lvTable->EndUpdate();
  if (refocus) lvTable->GetSubClass()->SetFocusedObject(refocus, true, true);
  // The focused provider may have been filtered out, so the states are worked out again even when
  // no row is refocused.
  UpdateActionStates();
  UpdateWarnings();
}

void TZEPHSECustomProvidersEditorDialog::QueuedRebuild() { RebuildList(); }

TComponent* TZEPHSECustomProvidersEditorDialog::GetFocusedProvider() const {
  return lvTable ? ProviderOf(lvTable->GetFocusedNode()) : nullptr;
}

void TZEPHSECustomProvidersEditorDialog::FocusProvider(TComponent* Provider) {
  // Does nothing when the provider has no row, for instance because the search hides it.
  if (TZCLTreeListNode* node = lvTable->GetRootNode()->FindNode(Provider, false))
    lvTable->GetSubClass()->SetFocusedObject(node, true, true);
}

void TZEPHSECustomProvidersEditorDialog::UpdateActionStates() {
  TComponent* provider = GetFocusedProvider();
  TZSEBindings* bindings = nullptr;
  // Find accepts null and returns null, so with no focused row the parameters action is disabled
  // as well.
  TZEPHSECustomProviderInfoClass info = TZEPHSECustomProvidersRepository::Instance().Find(provider);
  acRename->SetEnabled(provider != nullptr);
  acMap->SetEnabled(provider != nullptr);
  acLinks->SetEnabled(provider && TryGetBindings(provider, bindings) && bindings);
  acParameters->SetEnabled(info && info->CanEditParameters());
}

// The loop runs to the end even after a first hit, because each row needs its own index. The image
// list is attached only while at least one row warns.
void TZEPHSECustomProvidersEditorDialog::UpdateWarnings() {
  bool any = false;
  TZCLTreeListNode* root = lvTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
    TZCLTreeListNode* node = root->GetChild(i);
    const bool warn = HasIncompleteLinks(ProviderOf(node));
    node->SetImageIndex(warn ? 0 : -1);
    any = any || warn;
  }
  lvTable->GetOptionsView()->GetNodes()->SetImages(any ? ilGlyphs : nullptr);
}

String TZEPHSECustomProvidersEditorDialog::GetRowHint(TZCLTreeListNode* Node) const {
  return Node ? Node->GetValue(3) : String();
}

// ---- table events --------------------------------------------------------------------------------

void TZEPHSECustomProvidersEditorDialog::lvTableGetNodeClass(TObject*, TClass& AClass) {
  AClass = TZEPHSECustomProvidersEditorItem::StaticClass();
}

TComponent* TZEPHSECustomProvidersEditorDialog::lvTableEditCreate(TObject*, const TZCLInplaceInfo& Params,
                                                                  bool& Handled) {
  // Setting Handled while returning null leaves the other columns without an editor.
  Handled = true;
  if (Params.ColumnIndex != 1) return nullptr;
  auto* combo = TZCLCustomEdit::CreateInplace<TZCLComboBox>(Params);
  combo->SetStyle(lvTable->GetStyleInplaceEdit());
  combo->SetStyleButton(lvTable->GetStyleInplaceEditButton());
  std::vector<String> groups;
  TZCLTreeListNode* root = lvTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
    const String group = GroupOf(ProviderOf(root->GetChild(i)));
    // Offers each group once, in row order: rows with A, an empty group, B and A give A and B.
    // Rows hidden by the search do not contribute.
    if (!group.empty() && std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  }
  for (const String& group : groups) combo->GetItems()->Add(group);
  return combo;
}

void TZEPHSECustomProvidersEditorDialog::lvTableEdited(TObject*, Integer ColumnIndex, Integer) {
  if (ColumnIndex != 1) return;
  if (lvTable->GetOptionsBehavior()->GetGroups()) lvTable->GetSubClass()->Regroup();
  // Never under the closing editor: the row may no longer match the search.
  if (!seSearchBox->GetText().empty())
    TZCLMainThread::Queue(TThreadMethod(this, &TZEPHSECustomProvidersEditorDialog::QueuedRebuild), this);
}

void TZEPHSECustomProvidersEditorDialog::lvTableFocusedNodeChanged(TObject*) { UpdateActionStates(); }

void TZEPHSECustomProvidersEditorDialog::lvTableKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_F3 && Shift.Empty()) {
    seSearchBox->SetFocus();
    // Marks the key as handled.
    Key = 0;
  }
}

void TZEPHSECustomProvidersEditorDialog::lvTableMouseMove(TObject*, TShiftState, Integer X, Integer Y) {
  auto* node = dynamic_cast<TZCLTreeListNode*>(lvTable->ObjectAtPos(X, Y));
  // Moves within one row stop here, so that a hint already showing is not cancelled again and
  // again.
  if (node == FHintNode) return;
  FHintNode = node;
  if (Application) Application->CancelHint();
  // Outside the rows the node is null, which gives an empty hint.
  lvTable->SetHint(GetRowHint(node));
}

void TZEPHSECustomProvidersEditorDialog::lvTableNodeDblClicked(TObject*, TZCLTreeListNode*) {
  // Acts on the focused provider, not on the node passed in. acParametersExecute makes its own
  // checks, since this path skips the action's enabled state.
  acParametersExecute(this);
}

// ---- commands ------------------------------------------------------------------------------------

void TZEPHSECustomProvidersEditorDialog::miCreateNewClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  auto info = reinterpret_cast<TZEPHSECustomProviderInfoClass>(item->GetTag());
  TComponent* provider = nullptr;
  // False means the name dialog was cancelled; nothing was created and the list stays as it is.
  if (!info->New(this, provider) || !provider) return;
  // The row has to exist before FocusProvider can find it.
  RebuildList();
  FocusProvider(provider);
  UpdateActionStates();
  UpdateWarnings();
}

void TZEPHSECustomProvidersEditorDialog::acParametersExecute(TObject*) {
  TComponent* provider = GetFocusedProvider();
  TZEPHSECustomProviderInfoClass info = TZEPHSECustomProvidersRepository::Instance().Find(provider);
  if (!provider || !info || !info->CanEditParameters()) return;
  info->EditParameters(this, provider);
  // Runs whatever EditParameters returned, as the signs are read from the provider's present
  // state.
  UpdateWarnings();
}

void TZEPHSECustomProvidersEditorDialog::acLinksExecute(TObject*) {
  TZSEBindings* bindings = nullptr;
  if (!TryGetBindings(GetFocusedProvider(), bindings) || !bindings) return;
  TZEPHSEBindingsEditorForm::Execute(bindings);
  UpdateWarnings();
}

void TZEPHSECustomProvidersEditorDialog::acRenameExecute(TObject*) {
  TComponent* provider = GetFocusedProvider();
  if (!provider) return;
  String name = provider->GetName();
  if (!TZEPHSEEditNameForm::Execute(GetHandle(), name)) return;
  // The rows read the name when painted, so a repaint is enough. The search is not applied again
  // here: a row that no longer matches stays until the next rebuild.
  provider->SetName(name);
  lvTable->Invalidate();
}

void TZEPHSECustomProvidersEditorDialog::acMapExecute(TObject*) {
  if (TComponent* provider = GetFocusedProvider()) ShowBindingsMap(GetHandle(), provider, CoreConfigGetIniFile());
}

void TZEPHSECustomProvidersEditorDialog::acDeleteUpdate(TObject*) {
  // Keeps the Delete shortcut from removing providers while a cell is being edited.
  acDelete->SetEnabled(GetFocusedProvider() && !lvTable->GetSubClass()->HasOpenEditor(nullptr));
}

void TZEPHSECustomProvidersEditorDialog::acDeleteExecute(TObject*) {
  if (ShowMessageBox(GetHandle(), ZEPHSEMessage(14, u"Delete the selected items?"), GetCaption(),
                     MB_OKCANCEL | MB_ICONWARNING | KSecondButtonDefault) != IDOK)
    return;
  if (!GetFocusedProvider()) return;
  TZCLTreeListSubClass* list = lvTable->GetSubClass();
  // The selection is copied first, so the loop does not depend on the table's own list while
  // providers are being freed.
  std::vector<TZCLTreeListNode*> rows;
  for (Integer i = 0; i < list->GetSelectedCount(); ++i) rows.push_back(list->GetSelected(i));
  FHintNode = nullptr;
  lvTable->BeginUpdate();
  try {
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      // The order matters: the row lets go of its provider, the manager's list drops it, and only
      // then is it freed. Otherwise a row or the manager could still reach a freed object.
      TComponent* provider = ProviderOf(*row);
      (*row)->Data = nullptr;
      // A provider the manager did not create leaves its list only this way.
      if (TZSEManager* manager = SkinManager()) manager->GetProviders()->Remove(provider);
      Free(provider);
    }
    // The rows go after their providers. If the loop throws, this is skipped and the rows already
    // handled remain as blanks until the next rebuild.
    list->DeleteSelected();
  } catch (...) {
    lvTable->EndUpdate();
    throw;
  }
  lvTable->EndUpdate();
  UpdateActionStates();
  UpdateWarnings();
}

void TZEPHSECustomProvidersEditorDialog::btnCloseClick(TObject*) {
  // A modal run ends through the button's modal result.
  if (!GetFormState().Contains(fsModal)) Close();
}

// Each change of the text reads the providers anew, so a shorter search brings hidden rows back.
void TZEPHSECustomProvidersEditorDialog::seSearchBoxChange(TObject*) { RebuildList(); }
