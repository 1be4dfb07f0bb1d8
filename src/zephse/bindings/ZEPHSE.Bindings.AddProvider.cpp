/*
 * Lets the user pick one component from the binding provider list and hands it back through
 * Execute. Execute builds the tabs, restores the remembered one and fills the list; after that a
 * tab change or a search change runs Fill again, which rebuilds the list from
 * TZSEBindingProviders. The focused node is the answer: its Data points to the component, and OK
 * is enabled only while there is one. Enter and double-click end in ClickOk, so they obey the same
 * rule. Kinds from KindOf sit one below the tab indexes, because tab 0 shows the unfiltered list.
 */
#include "zephse/bindings/ZEPHSE.Bindings.AddProvider.h"

#include "rtl/RTL.Strings.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// A tab index, not a kind: 3 here means kind 2. It is shared by all instances of the dialog, so
// the one closed last decides.
Integer GLastTab = 0;

// English texts for a run without a language file.
const Char* const DefaultGroups[] = {u"Providers", u"Layout and Controls", u"Custom Providers", u"Forms"};

}  // namespace

TZEPHSEBindingPropertyEditorAdd::TZEPHSEBindingPropertyEditorAdd(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {}

Integer TZEPHSEBindingPropertyEditorAdd::GetLastTab() { return GLastTab; }
void TZEPHSEBindingPropertyEditorAdd::SetLastTab(Integer Value) { GLastTab = Value; }

void TZEPHSEBindingPropertyEditorAdd::AfterConstruction() {
  inherited::AfterConstruction();
  SetCaption(u"Add Provider");
  SetPosition(poMainFormCenter);
  SetClientWidth(464);
  SetClientHeight(441);
  SetKeyPreview(true);

  edSearch = Create<TZCLSearchEdit>(this);
  edSearch->SetName(u"edSearch");
  edSearch->SetParent(this);
  edSearch->SetAlign(alTop);
  edSearch->SetAlignWithMargins(true);
  edSearch->GetMargins()->SetAll(8);
  edSearch->OnChange = TNotifyEvent(this, &TZEPHSEBindingPropertyEditorAdd::edSearchSearch);
  edSearch->OnKeyDown = TKeyEvent(this, &TZEPHSEBindingPropertyEditorAdd::edSearchKeyDown);

  tcGroups = Create<TZCLTabControl>(this);
  tcGroups->SetName(u"tcGroups");
  tcGroups->SetParent(this);
  tcGroups->SetAlign(alClient);
  tcGroups->SetAlignWithMargins(true);
  tcGroups->GetMargins()->SetAll(8);
  tcGroups->GetMargins()->SetTop(0);
  tcGroups->GetMargins()->SetBottom(40);
  tcGroups->OnTabChanged = TZCLTabsActiveChangeEvent(this, &TZEPHSEBindingPropertyEditorAdd::tcGroupsTabChanged);

  lvProviders = Create<TZCLTreeList>(this);
  lvProviders->SetName(u"lvProviders");
  lvProviders->SetParent(tcGroups);
  lvProviders->SetAlign(alClient);
  lvProviders->BeginUpdate();
  lvProviders->GetColumns()->Add(u"");
  lvProviders->GetColumns()->Add(u"")->SetVisible(false);
  lvProviders->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  lvProviders->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  lvProviders->GetOptionsView()->GetColumns()->SetVisible(false);
  lvProviders->GetOptionsView()->GetNodes()->SetGridLines({});
  lvProviders->GetOptionsBehavior()->SetGroups(true);
  lvProviders->GetOptionsBehavior()->SetGroupsAllowCollapse(true);
  TZCLTreeListSubClass* sub = lvProviders->GetSubClass();
  sub->OnFocusedNodeChanged = TNotifyEvent(this, &TZEPHSEBindingPropertyEditorAdd::lvProvidersFocusedNodeChanged);
  sub->OnGetNodeGroup = TZCLTreeListGetNodeGroupEvent(this, &TZEPHSEBindingPropertyEditorAdd::lvProvidersGetNodeGroup);
  sub->OnNodeDblClicked = TZCLTreeListNodeEvent(this, &TZEPHSEBindingPropertyEditorAdd::lvProvidersNodeDblClicked);
  lvProviders->OnKeyDown = TKeyEvent(this, &TZEPHSEBindingPropertyEditorAdd::lvProvidersKeyDown);
  lvProviders->EndUpdate();

  btnOk = Create<TZCLButton>(this);
  btnOk->SetName(u"btnOk");
  btnOk->SetParent(this);
  btnOk->SetCaption(u"OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  // Works out to left 188 and top 408; the button ends at 433, 8 above the client bottom and
  // inside the 40 that the tab control leaves free below itself.
  btnOk->SetBounds((464 - 88) / 2, 441 - 33, 88, 25);
  btnOk->SetAnchors({akBottom});
  // Stays off until Fill has focused a node; lvProvidersFocusedNodeChanged switches it from then
  // on.
  btnOk->SetEnabled(false);
  SetActiveControl(edSearch);
  // After the layout: a window without a frame grows to the minimum, and the anchored OK follows.
  GetConstraints()->SetMinWidth(480);
  GetConstraints()->SetMinHeight(480);
}

// Kind must be below 4, the size of DefaultGroups, because the fallback indexes that array
// directly. The fallback is used when the language file gives an empty text.
String TZEPHSEBindingPropertyEditorAdd::TabCaption(Integer Kind) {
  if (Kind < 0) return ZEPHSEMessagePart(12, 0, u"All|Layout|Controls");
  const String text = GetLocalizedTextPart(u"Group", Kind);
  return text.empty() ? String(DefaultGroups[Kind]) : text;
}

// Adds five tabs in the order of kinds -1 to 3, so kind 1 lands on tab 2; Fill and
// tcGroupsTabChanged count on this offset. Execute must call it before it sets the active tab.
void TZEPHSEBindingPropertyEditorAdd::CreateTabs() {
  tcGroups->GetTabs()->BeginUpdate();
  tcGroups->GetTabs()->Clear();
  for (Integer kind = -1; kind < 4; ++kind) tcGroups->GetTabs()->Add(TabCaption(kind));
  tcGroups->GetTabs()->EndUpdate();
}

// The first match wins, so the order of the tests matters: a form is 3 whatever else it is, and a
// control that is also in the custom provider list is 2, not 1.
Integer TZEPHSEBindingPropertyEditorAdd::KindOf(TComponent* Component) {
  if (dynamic_cast<TCustomForm*>(Component)) return 3;
  // Without a manager or a provider list this test is skipped, and the component can still come
  // out as 1 or 0.
  if (TZSEManager* manager = TZSEManager::Instance())
    if (TZSECustomProviders* providers = manager->GetProviders())
      for (Integer i = 0; i < providers->GetCount(); ++i)
        if (providers->GetItems(i) == Component) return 2;
  if (dynamic_cast<TZSELayoutCustomItem*>(Component) || dynamic_cast<TZSEControl*>(Component)) return 1;
  return 0;
}

void TZEPHSEBindingPropertyEditorAdd::Fill() {
  // Tab 0 gives -1, which turns the kind filter off below; tab 3 gives 2, the custom providers.
  const Integer k = tcGroups->GetActiveIndex() - 1;
  const String search = edSearch->GetText();
  const String upperSearch = AnsiUpperCase(search);
  lvProviders->BeginUpdate();
  lvProviders->GetSubClass()->Clear();
  TZCLComponentList* list = TZSEBindingProviders::List();
  for (Integer i = 0; i < list->GetCount(); ++i) {
    TComponent* component = list->GetItems(i);
    // The name is the node's only text and what the search compares, so an unnamed component could
    // be neither shown nor found.
    if (!component || component->GetName().empty()) continue;
    // Matches any part of the name regardless of case: "clock" finds both "Clock1" and
    // "AlarmClock".
    if (!search.empty() && AnsiUpperCase(component->GetName()).find(upperSearch) == String::npos) continue;
    if (k != -1 && KindOf(component) != k) continue;
    TZCLTreeListNode* node = lvProviders->GetRootNode()->AddChild({component->GetName()});
    // A plain pointer that lvProvidersGetNodeGroup and Execute cast back to TComponent; nothing
    // else may be stored here.
    node->Data = component;
  }
  // Sorted before a node is focused, so that child 0 below is the first in name order and not in
  // registration order.
  lvProviders->GetSubClass()->SortBy((*lvProviders->GetColumns())[0], sdAscending, true);
  lvProviders->EndUpdate();
  TZCLTreeListNode* node = nullptr;
  if (!search.empty() && lvProviders->GetRootNode()->Find(node, search, 0, true)) lvProviders->SetFocusedNode(node);
  if (!lvProviders->GetFocusedNode() && lvProviders->GetRootNode()->GetChildrenCount() > 0)
    lvProviders->SetFocusedNode(lvProviders->GetRootNode()->GetChild(0));
  // Called directly because an empty result may bring no focus change, and OK must still be
  // disabled then.
  lvProvidersFocusedNodeChanged(nullptr);
}

void TZEPHSEBindingPropertyEditorAdd::DoShow() {
  inherited::DoShow();
  if (edSearch->CanFocus()) edSearch->SetFocus();
}

// Sees keys ahead of the focused control because AfterConstruction turns key preview on. A key
// handled here is set to 0 so that the control does not act on it as well.
void TZEPHSEBindingPropertyEditorAdd::KeyDown(Word& Key, TShiftState Shift) {
  // Escape cancels, once the search box has nothing left to clear.
  if (Key == VK_ESCAPE && Shift.Empty() && (GetActiveControl() != edSearch || edSearch->GetText().empty())) {
    Key = 0;
    SetModalResult(mrCancel);
    return;
  }
  // Enter in the search box (its edit window has the focus) confirms at once; the box itself
  // would only apply a search still waiting for its delay.
  if (Key == VK_RETURN && Shift.Empty() && edSearch->ContainsControl(GetActiveControl())) {
    Key = 0;
    // Brings the list up to date with the typed text first; otherwise OK would take a node focused
    // for the previous search.
    if (edSearch->IsChangePending()) Fill();
    ClickOk();
    return;
  }
  inherited::KeyDown(Key, Shift);
}

// The check keeps Enter from closing the dialog when the list is empty. The click carries the
// button's mrOk.
void TZEPHSEBindingPropertyEditorAdd::ClickOk() {
  if (btnOk->GetEnabled()) btnOk->Click();
}

// Lets the arrow keys move through the list while the keyboard focus stays in the search box. At
// either end the focus stays put, but the key is still consumed.
void TZEPHSEBindingPropertyEditorAdd::edSearchKeyDown(TObject*, Word& Key, TShiftState) {
  TZCLTreeListNode* focused = lvProviders->GetFocusedNode();
  switch (Key) {
    case VK_RETURN:
      ClickOk();
      break;
    case VK_DOWN:
      if (focused && focused->NextSibling()) lvProviders->SetFocusedNode(focused->NextSibling());
      break;
    case VK_UP:
      if (focused && focused->PrevSibling()) lvProviders->SetFocusedNode(focused->PrevSibling());
      break;
    default:
      // Returns before Key is cleared, so ordinary typing reaches the search box.
      return;
  }
  Key = 0;
}

void TZEPHSEBindingPropertyEditorAdd::edSearchSearch(TObject*) { Fill(); }

void TZEPHSEBindingPropertyEditorAdd::lvProvidersFocusedNodeChanged(TObject*) {
  btnOk->SetEnabled(lvProviders->GetFocusedNode() != nullptr);
}

void TZEPHSEBindingPropertyEditorAdd::lvProvidersGetNodeGroup(TObject*, TZCLTreeListNode* Node, String& Group) {
  auto* component = static_cast<TComponent*>(Node->Data);
  if (!component) return;
  const Integer kind = KindOf(component);
  Group = TabCaption(kind);
  // Only custom providers are split further: a CustomGroup of "Media" gives "Custom Providers -
  // Media", while one without annotations or with an empty value stays in the plain group.
  if (kind != 2) return;
  IPtr<IZSEAnnotations> annotations;
  if (Supports(component, annotations)) {
    const String custom = annotations->GetValue(u"CustomGroup");
    if (!custom.empty()) Group += u" - " + custom;
  }
}

void TZEPHSEBindingPropertyEditorAdd::lvProvidersKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_RETURN) {
    Key = 0;
    ClickOk();
  } else if (Key == VK_F3) {
    Key = 0;
    if (edSearch->CanFocus()) edSearch->SetFocus();
  }
}

void TZEPHSEBindingPropertyEditorAdd::lvProvidersNodeDblClicked(TObject*, TZCLTreeListNode*) { ClickOk(); }

void TZEPHSEBindingPropertyEditorAdd::tcGroupsTabChanged(TObject*, Integer Index) {
  // Grouping helps only where nodes can differ in group: tab 0 mixes the kinds, and tab 3 has the
  // CustomGroup parts. On the other tabs each node would fall under the same heading.
  lvProviders->GetOptionsBehavior()->SetGroups(Index == 0 || Index == 3);
  Fill();
}

bool TZEPHSEBindingPropertyEditorAdd::Execute(HWND OwnerWindow, TComponent*& Component) {
  // Cleared first, so a cancelled dialog leaves null and the result is false. The final null test
  // runs after the closing callback has had its chance to set it.
  Component = nullptr;
  return ExecuteDialog<TZEPHSEBindingPropertyEditorAdd>(
             OwnerWindow,
             [](TZEPHSEBindingPropertyEditorAdd* Dialog) {
               Dialog->CreateTabs();
               Dialog->tcGroups->SetActiveIndex(GLastTab);
               // Called explicitly so that grouping and list are set up even if setting the index
               // raised no change event, as when that tab was already active.
               Dialog->tcGroupsTabChanged(nullptr, Dialog->tcGroups->GetActiveIndex());
             },
             [&](TZEPHSEBindingPropertyEditorAdd* Dialog, bool Confirmed) {
               // Stored before Confirmed is looked at, so a cancelled dialog is remembered too.
               GLastTab = Dialog->tcGroups->GetActiveIndex();
               if (Confirmed && Dialog->lvProviders->GetFocusedNode())
                 Component = static_cast<TComponent*>(Dialog->lvProviders->GetFocusedNode()->Data);
             }) &&
         Component != nullptr;
}
