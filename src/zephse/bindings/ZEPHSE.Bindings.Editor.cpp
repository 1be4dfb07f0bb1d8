/*
 * The binding surface serves as the working copy of the links: Load fills it from the bindings
 * object, the user edits it, and Apply writes it back. Execute runs these steps in that order, and
 * Apply depends on the bindings pointer that Load stores. Buttons, menu items and shortcuts go
 * through the same actions, whose update handlers derive the enabled state from the surface's
 * selection. Hints and link directions are worked out on request from the providers and pins
 * behind the cards.
 */
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"

#include "rtl/RTL.Streaming.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/bindings/ZEPHSE.Bindings.AddProvider.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditorUtils.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditor.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditorClasses.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditorCore.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.ErrorDialog.h"

namespace {

using T = TZEPHSEBindingsEditorForm;

// The label before a link's expression (1) or text template (2).
String HintLabel(Integer Part) { return ZEPHSEMessagePart(23, Part, u"Capabilities:|Expression:|Template:") + u" "; }

// Decides whether the text template is offered for editing and shown in the hint. Either text
// capability is enough; a link without a source object or row offers none.
bool OffersText(TZCLBindingSurfaceLink* Link) {
  if (!Link->GetSourceObject() || !Link->GetSourceProperty()) return false;
  const TZEPHSEServiceCapabilities capabilities = TZEPHSEBindingPropertyEditorHelper::GetServiceCapabilities(
      Link->GetSourceObject()->GetComponent(), Link->GetSourceProperty()->GetCaption());
  return capabilities.Contains(scDataText) || capabilities.Contains(scDataTextEx);
}

// The card's row for Pin, a greyed one added when the card has none.
TZCLBindingSurfaceObjectProperty* RowFor(TZCLBindingSurfaceObject* Card, const String& Pin) {
  // An existing row is reused, so two links to the same missing pin share one greyed row.
  if (TZCLBindingSurfaceObjectProperty* row = Card->GetProperties()->FindByCaption(Pin)) return row;
  TZCLBindingSurfaceObjectProperty* row = Card->GetProperties()->Add(Pin);
  // The disabled state is also what vbDisplayGetHint reads to explain a missing pin.
  row->SetEnabled(false);
  return row;
}

}  // namespace

// Creates only the problem list. The controls are built in AfterConstruction, and their pointers
// stay null until then.
TZEPHSEBindingsEditorForm::TZEPHSEBindingsEditorForm(TComponent* AOwner)
    : TZCLLocalizableForm(AOwner), FLoadProblems(Create<TZCLStringList>()) {}

TZEPHSEBindingsEditorForm::~TZEPHSEBindingsEditorForm() { Free(FLoadProblems); }

void TZEPHSEBindingsEditorForm::AfterConstruction() {
  inherited::AfterConstruction();
  SetCaption(u"Bindings Editor");
  SetPosition(poMainFormCenter);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  SetShowHint(true);
  SetClientWidth(684);
  SetClientHeight(502);
  GetConstraints()->SetMinWidth(700);
  GetConstraints()->SetMinHeight(540);

  alActions = Create<TActionList>(this);
  alActions->SetName(u"alActions");
  // The editor's data module lies in a layer above: found by name, as a stored reference is.
  if (TComponent* data = FindGlobalComponent(u"dmSkinEditorData"))
    alActions->SetImages(dynamic_cast<TCustomImageList*>(data->FindComponent(u"ilActionImages")));
  acAdd = PlaceAction(this, alActions, u"acAdd", u"Add", 0, TNotifyEvent(this, &T::acAddExecute), ShortCut(VK_INSERT));
  acEdit = PlaceAction(this, alActions, u"acEdit", u"Edit", 0, TNotifyEvent(this, &T::acEditExecute), ShortCut(VK_F4));
  acEdit->OnUpdate = TNotifyEvent(this, &T::acEditUpdate);
  acDelete = PlaceAction(this, alActions, u"acDelete", u"Delete", 0, TNotifyEvent(this, &T::acDeleteExecute),
                         ShortCut(VK_DELETE));
  acDelete->OnUpdate = TNotifyEvent(this, &T::acDeleteUpdate);
  // The action has no button or menu item here; Ctrl+Enter reaches it through the shortcut and
  // confirms the dialog whichever control has the focus.
  acApply = PlaceAction(this, alActions, u"acApply", String(), 0, TNotifyEvent(this, &T::acApplyExecute),
                        ShortCut(VK_RETURN, scCtrl));

  pmContext = Create<TZCLPopupMenu>(this);
  pmContext->SetName(u"pmContext");
  pmContext->OnPopup = TNotifyEvent(this, &T::pmContextPopup);
  miEdit = PlaceMenuItem(this, pmContext, u"miEdit", acEdit);
  miEdit->SetDefault(true);
  N1 = PlaceMenuItem(this, pmContext, u"N1", nullptr);
  miAdd = PlaceMenuItem(this, pmContext, u"miAdd", acAdd);
  miDelete = PlaceMenuItem(this, pmContext, u"miDelete", acDelete);

  Background = Create<TZEPHBackground>(this);
  Background->SetName(u"Background");
  Background->SetParent(this);
  Background->SetAlign(alClient);

  vbDisplay = Create<TZCLBindingSurface>(this);
  vbDisplay->SetName(u"vbDisplay");
  vbDisplay->SetParent(Background);
  vbDisplay->SetAlign(alClient);
  vbDisplay->SetPopupMenu(pmContext);
  vbDisplay->SetTransparent(true);
  vbDisplay->GetOptionsBehavior()->SetAllowRemoveCards(true);
  vbDisplay->OnGetHint = TZCLBindingSurfaceGetHintEvent(this, &T::vbDisplayGetHint);
  vbDisplay->OnDblClick = TNotifyEvent(this, &T::vbDisplayDblClick);
  vbDisplay->OnGetLinkDirection = TZCLBindingSurfaceGetLinkDirectionEvent(this, &T::vbDisplayGetDirection);
  vbDisplay->OnSelectionChanged = TNotifyEvent(this, &T::vbDisplaySelect);

  // The background's footer places the buttons: only their size counts here.
  const TRect size(0, 0, 88, 25);
  btnAdd = PlaceButton(this, Background, u"btnAdd", size, String());
  btnAdd->SetAction(acAdd);
  btnClear = PlaceButton(this, Background, u"btnClear", size, String());
  // Despite its name, btnClear runs the edit action, and GetEditButton returns it.
  btnClear->SetAction(acEdit);
  btnDelete = PlaceButton(this, Background, u"btnDelete", size, String());
  btnDelete->SetAction(acDelete);
  btnOk = PlaceButton(this, Background, u"btnOk", size, u"OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnCancel = PlaceButton(this, Background, u"btnCancel", size, u"Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  for (TZCLButton* button : {btnAdd, btnClear, btnDelete})
    Background->GetFooterControls()->Add(button)->SetAlignment(taLeftJustify);
  Background->GetFooterControls()->Add(btnOk);
  Background->GetFooterControls()->Add(btnCancel);
  SetActiveControl(vbDisplay);
  // Brings Edit and Delete in line with the selection at once, without waiting for the first
  // selection event.
  vbDisplaySelect(nullptr);
}

// Bindings must not be null. BeginUpdate is matched by exactly one EndUpdate on either way out,
// and the window position is saved after Cancel as well as after OK.
bool TZEPHSEBindingsEditorForm::Execute(TZSECustomBindings* Bindings) {
  TObjectHolder<T> dialog(CreateDialog<T>(nullptr));
  bool confirmed = false;
  // The placement lives in the editor's configuration file, in the section of the form's name.
  dialog->LoadPosition(CoreConfigGetIniFile());
  dialog->FBindings = Bindings;
  Bindings->BeginUpdate();
  try {
    dialog->Load(Bindings);
    confirmed = dialog->ShowModal() == mrOk;
    if (confirmed) dialog->Apply();
  } catch (...) {
    // Load can throw, for instance when AddSourceCard meets a source that is no provider. Without
    // this call the bindings would stay in their update state after the exception.
    Bindings->EndUpdate();
    throw;
  }
  Bindings->EndUpdate();
  dialog->SavePosition(CoreConfigGetIniFile());
  return confirmed;
}

// Fills the target card first, then the source cards, then the links, because a link can be added
// only when the cards at both ends exist. FBindings is kept for Apply.
void TZEPHSEBindingsEditorForm::Load(TZSECustomBindings* Bindings) {
  FBindings = Bindings;
  FLoadProblems->Clear();
  TComponent* owner = Bindings->GetOwnerComponent();
  TZCLBindingSurfaceObject* target = vbDisplay->GetTarget();
  target->SetComponent(owner);
  TObjectHolder<TZCLStringList> pins(TZEPHSEBindingPropertyEditorHelper::GetTargetPins(owner));
  target->GetProperties()->Assign(pins.Get());
  pins.Reset();
  target->SetCaption(owner ? owner->GetName() : String());

  // Links may share a source: three links from A, A and B give two cards, as AddSourceCard skips a
  // component that already has one. It also skips a null source, which the next loop reports.
  for (Integer i = 0; i < Bindings->GetCount(); ++i) AddSourceCard(Bindings->GetLink(i)->GetSource());

  for (Integer i = 0; i < Bindings->GetCount(); ++i) {
    TZSEBindingLink* link = Bindings->GetLink(i);
    // An incomplete link gets an entry in the problem list and no place on the surface. As Apply
    // writes only what the surface holds, such a link is gone after OK.
    if (!TZEPHSEValidator::IsLinkComplete(link)) {
      FLoadProblems->Add(ZEPHSEMessage(24, u"A link without a source or a pin cannot be shown."));
      continue;
    }
    TZCLBindingSurfaceObjectItem* item = nullptr;
    // The lookup relies on the loop above having made a card for the source of every complete
    // link; item is used below without a test.
    vbDisplay->GetSources()->FindByComponent(link->GetSource(), item);
    // A pin its card lacks (a provider's service that went, a pin the paste of another kind of
    // object left) gets a greyed row of its own: the link shows, and can be removed or moved.
    TZCLBindingSurfaceObjectProperty* sourceRow = RowFor(item->GetData(), link->GetSourcePin());
    TZCLBindingSurfaceObjectProperty* targetRow = RowFor(target, link->GetTargetPin());
    vbDisplay->GetLinks()->Add(item->GetData(), target, sourceRow, targetRow, BindingSurfaceDefaultLinkColor,
                               link->GetExpression(), link->GetTextFormat());
  }

  // All problems go into one message, a line for each skipped link, so the user has a single
  // dialog to close.
  if (FLoadProblems->GetCount() > 0) {
    String text;
    for (Integer i = 0; i < FLoadProblems->GetCount(); ++i) text += FLoadProblems->GetStrings(i) + u"\r\n";
    ShowErrorDialogEx(text, GetCaption(), this);
  }
}

// Rebuilds the links from nothing instead of matching old ones with new ones, so pointers to the
// former link objects must not be kept across this call. Load must have run before, as it sets
// FBindings.
void TZEPHSEBindingsEditorForm::Apply() {
  FBindings->ClearLinks();
  TZCLBindingSurfaceLinks* links = vbDisplay->GetLinks();
  for (Integer i = 0; i < links->GetCount(); ++i) {
    TZCLBindingSurfaceLink* surfaceLink = (*links)[i];
    TZSEBindingLink* link = FBindings->NewLink();
    link->SetSource(surfaceLink->GetSourceObject()->GetComponent());
    // Pins are stored by row caption. A greyed row carries the original pin name, so a link to a
    // missing pin that the user left alone is written back with the same name.
    link->SetSourcePin(surfaceLink->GetSourceProperty()->GetCaption());
    link->SetTargetPin(surfaceLink->GetTargetProperty()->GetCaption());
    link->SetExpression(surfaceLink->GetExpression());
    link->SetTextFormat(surfaceLink->GetTextFormat());
  }
}

// Null and components that already have a card are ignored, so callers need not check for either.
void TZEPHSEBindingsEditorForm::AddSourceCard(TComponent* Component) {
  if (!Component) return;
  TZCLBindingSurfaceObjectItem* item = nullptr;
  if (vbDisplay->GetSources()->FindByComponent(Component, item)) return;
  // The interface is tested before the card is added, so a failure leaves the surface as it was.
  IPtr<IZSEBindingProvider> provider;
  if (!Supports(Component, provider))
    throw EInvalidCast(u"Interface not supported: " + Component->ClassName() + u" is no binding provider");
  TObjectHolder<TZCLStringList> services(Create<TZCLStringList>());
  provider->EnumServices(services.Get());
  services->SortLogical();
  item = vbDisplay->GetSources()->Add(Component->GetName());
  item->GetData()->SetComponent(Component);
  item->GetData()->GetProperties()->Assign(services.Get());
}

// This only puts a card on the surface. Apply saves links, not cards, so a provider added here and
// never linked leaves no trace in the bindings.
void TZEPHSEBindingsEditorForm::acAddExecute(TObject*) {
  TComponent* component = nullptr;
  if (TZEPHSEBindingPropertyEditorAdd::Execute(GetHandle(), component)) AddSourceCard(component);
}

// Edits copies of the link's two strings and writes them back only when the link editor is
// confirmed. The variables handed to the presenter depend on the link: Value is there for each
// one, the others only where the helper says they apply.
void TZEPHSEBindingsEditorForm::acEditExecute(TObject*) {
  // The selection can also be a card or nothing; the cast gives null for both, and the action does
  // nothing.
  auto* link = dynamic_cast<TZCLBindingSurfaceLink*>(vbDisplay->GetSelectedObject());
  if (!link) return;
  TObjectHolder<TZEPHSEBindingLinkPresenter> presenter(Create<TZEPHSEBindingLinkMathPresenter>());
  TZEPHSEExpVariables& variables = presenter->GetVariables();
  variables.push_back(TZEPHSEExpVariable(u"Value"));
  // GetScrollDelta sets delta only when it returns true, and ScrollDelta is then offered with the
  // step the source service reports.
  Double delta = 0;
  if (TZEPHSEBindingPropertyEditorHelper::GetScrollDelta(link, delta))
    variables.push_back(TZEPHSEExpVariable(u"ScrollDelta", delta));
  if (TZEPHSEBindingPropertyEditorHelper::HasCurrentValueFlag(link))
    variables.push_back(TZEPHSEExpVariable(u"CurrentValue", 0));
  String expression = link->GetExpression();
  String textFormat = link->GetTextFormat();
  // A null template pointer tells the link editor that the source has no text service. textFormat
  // then keeps the link's own value, so writing it back below changes nothing.
  if (TZEPHSEBindingLinkEditorForm::Execute(GetHandle(), presenter.Get(), expression,
                                            OffersText(link) ? &textFormat : nullptr)) {
    link->SetTextFormat(textFormat);
    link->SetExpression(expression);
    vbDisplay->Invalidate();
  }
}

void TZEPHSEBindingsEditorForm::acEditUpdate(TObject*) {
  acEdit->SetEnabled(dynamic_cast<TZCLBindingSurfaceLink*>(vbDisplay->GetSelectedObject()) != nullptr);
}

void TZEPHSEBindingsEditorForm::acDeleteExecute(TObject*) { vbDisplay->DeleteSelected(); }

// Unlike Edit, Delete is enabled for any selected object, cards included.
void TZEPHSEBindingsEditorForm::acDeleteUpdate(TObject*) {
  acDelete->SetEnabled(vbDisplay->GetSelectedObject() != nullptr);
}

// Clicks the OK button rather than calling Apply, so the links are still written in one place, by
// Execute after the dialog closes.
void TZEPHSEBindingsEditorForm::acApplyExecute(TObject*) { btnOk->Click(); }

// Makes exactly one of Edit and Add the default item: Edit when a link is selected, Add otherwise.
// The action is updated first, because the visibility of miEdit is taken from its enabled state.
void TZEPHSEBindingsEditorForm::pmContextPopup(TObject*) {
  acEdit->Update();
  miEdit->SetVisible(acEdit->GetEnabled());
  miEdit->SetDefault(miEdit->GetVisible());
  miAdd->SetDefault(!miEdit->GetVisible());
}

// A double click runs the menu's default item without opening the menu. The popup handler is
// therefore called by hand; otherwise the default could still belong to an earlier selection.
void TZEPHSEBindingsEditorForm::vbDisplayDblClick(TObject*) {
  pmContextPopup(pmContext);
  TMenuItem* items = pmContext->GetItems();
  for (Integer i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->GetDefault()) {
      items->GetItem(i)->Click();
      return;
    }
}

// A link to an action pin points both ways, any other only to the target. Incomplete links report
// flags of 0 and so count as one-way.
void TZEPHSEBindingsEditorForm::vbDisplayGetDirection(TObject*, TZCLBindingSurfaceLink* Link,
                                                      TZCLBindingSurfaceLinkDirections& Directions) {
  if (TZEPHSEBindingPropertyEditorHelper::GetTargetPinFlags(Link) & BindingPinFlagAction)
    Directions = TZCLBindingSurfaceLinkDirections{ldToSource, ldToTarget};
  else
    Directions = TZCLBindingSurfaceLinkDirections{ldToTarget};
}

// Tests run from the most specific hit to the least: link, greyed row, source row, card. Each
// match returns, so the order decides which text wins.
void TZEPHSEBindingsEditorForm::vbDisplayGetHint(TObject*, TZCLBindingSurfaceHitTest* HitTest, String& Hint) {
  if (TZCLBindingSurfaceLink* link = HitTest->GetHitLink()) {
    Hint = HintLabel(1) + (link->GetExpression().empty() ? String(u"-") : link->GetExpression());
    if (OffersText(link))
      Hint += u"\r\n" + HintLabel(2) + (link->GetTextFormat().empty() ? String(u"-") : link->GetTextFormat());
    return;
  }
  TZCLBindingSurfaceObject* card = HitTest->GetHitObject();
  if (!card) return;
  TComponent* component = card->GetComponent();
  // Has to come before the service hint below: a greyed source row names a service its provider
  // lacks, and the user needs the reason rather than a list of capabilities.
  if (TZCLBindingSurfaceObjectProperty* row = HitTest->HitAtRow() ? HitTest->GetHitProperty() : nullptr;
      row && !row->GetEnabled()) {
    TComponent* owner = vbDisplay->GetTarget()->GetComponent();
    Hint = card->IsSource() ? TZEPHSEValidator::MissingSourcePin(row->GetCaption(), component, owner)
                            : TZEPHSEValidator::MissingTargetPin(row->GetCaption(), owner);
    return;
  }
  if (card->IsSource() && HitTest->HitAtRow()) {
    if (TZCLBindingSurfaceObjectProperty* row = HitTest->GetHitProperty())
      Hint = TZEPHSEBindingPropertyEditorHelper::GetServiceHint(component, row->GetCaption());
    return;
  }
  // Reached for a card outside its rows, and also for a working row of the target card, which
  // shows the description of the whole component.
  if (component) Hint = GetDescriptionTrimmed(TZEPHSECustomProvidersRepository::Instance().Find(component), component);
}

void TZEPHSEBindingsEditorForm::vbDisplaySelect(TObject*) {
  acDeleteUpdate(acDelete);
  acEditUpdate(acEdit);
}
