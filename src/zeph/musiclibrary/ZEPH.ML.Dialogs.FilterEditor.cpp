/*
 * Builds the dialog frame in which a filter is edited. The filter rows exist only after
 * CreateFilterControl has been given a data provider, and until then LoadFilter and SaveFilter do
 * nothing. OK runs through an action: its update handler asks CanAccept, so a derived dialog can
 * disable the button, and its execute handler can be overridden to store the result before the
 * form closes. The tab control's colour is copied to the scroll box and the filter control on each
 * resource change of the background.
 */
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.h"

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zeph/musiclibrary/ZEPH.ML.Dialogs.FilterEditor.Classes.h"
#include "zeph/ui/ZEPH.UI.DialogControls.h"

TZEPHMLFilterEditorDialog::TZEPHMLFilterEditorDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetName(u"ZEPHMLFilterEditorDialog");
  SetCaption(u"Filter");
  SetClientWidth(684);
  SetClientHeight(501);
  GetConstraints()->SetMinWidth(700);
  GetConstraints()->SetMinHeight(540);
  SetPosition(poScreenCenter);
  SetShowHint(true);

  alActions = Create<TActionList>(this);
  acOK = Create<TAction>(this);
  acOK->SetName(u"acOK");
  acOK->SetCaption(u"OK");
  acOK->SetActionList(alActions);
  acOK->SetOnExecute(TNotifyEvent(this, &TZEPHMLFilterEditorDialog::acOKExecute));
  acOK->OnUpdate = TNotifyEvent(this, &TZEPHMLFilterEditorDialog::acOKUpdate);

  Background = ZephAddDialogControl<TZEPHBackground>(this, this, u"Background", TRect(0, 0, 684, 501));
  Background->SetAlign(alClient);
  Background->OnResourceChanged = TNotifyEvent(this, &TZEPHMLFilterEditorDialog::BackgroundResourceChanged);
  pcTabs = ZephAddDialogControl<TZCLPageControl>(this, Background, u"pcTabs", TRect(8, 8, 676, 451));
  pcTabs->SetAlign(alClient);
  pcpFilter = pcTabs->AddPage(u"Filter");
  pcpFilter->SetName(u"pcpFilter");
  sbFilterControl = ZephAddDialogControl<TZCLScrollBox>(this, pcpFilter, u"sbFilterControl", TRect(0, 0, 660, 420));
  sbFilterControl->SetAlign(alClient);
  sbFilterControl->SetBorders({});

  btnCancel = ZephAddDialogControl<TButton>(this, Background, u"btnCancel", TRect(596, 466, 676, 491), u"Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  btnOK = ZephAddDialogControl<TButton>(this, Background, u"btnOK", TRect(512, 466, 592, 491));
  btnOK->SetDefault(true);
  // The button is created without a caption, since the action supplies its text and enabled state.
  btnOK->SetAction(acOK);
  btnOK->SetModalResult(mrOk);
  Background->GetFooterControls()->Add(btnOK);
  Background->GetFooterControls()->Add(btnCancel);
}

void TZEPHMLFilterEditorDialog::CreateFilterControl(TZDLDataProvider* Provider) {
  FilterControl = Create<TZDLFilterControl>(Provider);
  FilterControl->SetName(u"FilterControl");
  FilterControl->SetParent(sbFilterControl);
  FilterControl->SetTabOrder(0);
  // The section name is written out, so the control's texts stay in the base dialog's section even
  // when a derived dialog has given the form another name.
  FilterControl->Localize(u"ZEPHMLFilterEditorDialog", FilterControl->GetName());
  FilterControl->SetAlign(alTop);
  FilterControl->SetAlignWithMargins(true);
  FilterControl->GetMargins()->SetTop(0);
  FilterControl->GetMargins()->SetRight(3);
  FilterControl->Relayout();
  // A resource change may have come before the control existed, so the handler is called directly
  // to give it the current tab colour.
  BackgroundResourceChanged(nullptr);
}

void TZEPHMLFilterEditorDialog::LoadFilter(TZDLFieldFilterGroup* Group) {
  if (FilterControl) FilterControl->LoadFilter(Group);
}

void TZEPHMLFilterEditorDialog::SaveFilter(TZDLFieldFilterGroup* Group) {
  if (FilterControl) FilterControl->SaveFilter(Group);
}

void TZEPHMLFilterEditorDialog::BackgroundResourceChanged(TObject*) {
  const TColor color = pcTabs->GetColor();
  sbFilterControl->SetColor(color);
  if (FilterControl) FilterControl->SetColor(color);
}

void TZEPHMLFilterEditorDialog::acOKExecute(TObject*) { SetModalResult(mrOk); }

void TZEPHMLFilterEditorDialog::acOKUpdate(TObject*) { acOK->SetEnabled(CanAccept()); }
