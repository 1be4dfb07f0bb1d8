/*
 * Shows the distinct values of one field as a check list in a popup and turns the checked ones
 * into the column's filter. CreateBox stores the controller, field and filter before Build creates
 * the list and the two buttons. Each opening runs through DoPopup, which styles the controls and
 * has the list pull its nodes from ListGetChildren. Checking a node leads to UpdateButtons, and OK
 * leads to Apply, which writes the filter, closes and fetches. Closing empties the list, so nodes
 * live for one opening only.
 */
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"

#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

// ---- style ----------------------------------------------------------------------------------

TZDLTableViewFilterBoxStyle::TZDLTableViewFilterBoxStyle()
    : FStyle(Create<TZCLStyleContent>(static_cast<TObject*>(this))),
      FStyleButton(Create<TZCLStyleButton>(static_cast<TObject*>(this))),
      FStyleTreeList(Create<TZDLTableViewFilterBoxTreeListStyle>(static_cast<TObject*>(this))),
      FStyleTreeListScrollBox(Create<TZDLTableViewFilterBoxScrollBoxStyle>(static_cast<TObject*>(this))) {}

// The four parts belong to this object and go in reverse order of their creation.
TZDLTableViewFilterBoxStyle::~TZDLTableViewFilterBoxStyle() {
  Free(FStyleTreeListScrollBox);
  Free(FStyleTreeList);
  Free(FStyleButton);
  Free(FStyle);
}

void TZDLTableViewFilterBoxStyle::DeclareProperties(TClassDeclaration<TZDLTableViewFilterBoxStyle>& D) {
  D.Property(u"Style", &TZDLTableViewFilterBoxStyle::GetStyle, &TZDLTableViewFilterBoxStyle::SetStyle);
  D.Property(u"StyleButton", &TZDLTableViewFilterBoxStyle::GetStyleButton, &TZDLTableViewFilterBoxStyle::SetStyleButton);
  D.Property(u"StyleTreeList", &TZDLTableViewFilterBoxStyle::GetStyleTreeList,
             &TZDLTableViewFilterBoxStyle::SetStyleTreeList);
  D.Property(u"StyleTreeListScrollBox", &TZDLTableViewFilterBoxStyle::GetStyleTreeListScrollBox,
             &TZDLTableViewFilterBoxStyle::SetStyleTreeListScrollBox);
}

// Copies part by part into the existing sub-styles, so each instance keeps owning its own four
// objects. A null source or one of another class fails the cast and is left to the base class.
void TZDLTableViewFilterBoxStyle::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZDLTableViewFilterBoxStyle*>(Source)) {
    SetStyle(source->FStyle);
    SetStyleButton(source->FStyleButton);
    SetStyleTreeList(source->FStyleTreeList);
    SetStyleTreeListScrollBox(source->FStyleTreeListScrollBox);
    return;
  }
  inherited::Assign(Source);
}

void TZDLTableViewFilterBoxStyle::Refresh() {
  FStyle->Refresh();
  FStyleButton->Refresh();
  FStyleTreeList->Refresh();
  FStyleTreeListScrollBox->Refresh();
}

// The setters copy the content of Value and do not keep the pointer; the caller still owns what it
// passed.
void TZDLTableViewFilterBoxStyle::SetStyle(TZCLStyleContent* Value) { FStyle->Assign(Value); }
void TZDLTableViewFilterBoxStyle::SetStyleButton(TZCLStyleButton* Value) { FStyleButton->Assign(Value); }
void TZDLTableViewFilterBoxStyle::SetStyleTreeList(TZCLStyleTreeList* Value) { FStyleTreeList->Assign(Value); }
void TZDLTableViewFilterBoxStyle::SetStyleTreeListScrollBox(TZCLStyleScrollBox* Value) {
  FStyleTreeListScrollBox->Assign(Value);
}

// ---- node -----------------------------------------------------------------------------------

String TZDLTableViewFilterBoxNode::GetValue(Integer Index) {
  return Index == 0 && Field ? Field->GetDisplayText(Value) : String();
}

// ---- box ------------------------------------------------------------------------------------

TZDLTableViewFilterBox::TZDLTableViewFilterBox(TComponent* AOwner)
    : TZCLPopupWindow(AOwner), FStyle(Create<TZDLTableViewFilterBoxStyle>()) {}

// Only the style is freed by hand. The list and the buttons were created with this window as their
// owner and go with it.
TZDLTableViewFilterBox::~TZDLTableViewFilterBox() { Free(FStyle); }

// The holder frees the half-built box if Build throws; on success Release hands it to the caller,
// who must free it because it has no owner. The controller, field and filter are borrowed and have
// to outlive the box.
TZDLTableViewFilterBox* TZDLTableViewFilterBox::CreateBox(HWND OwnerWindow, TZDLDataController* DataController,
                                                          TZDLField* Field, TZDLFieldFilterByArray* ColumnFilter) {
  TObjectHolder<TZDLTableViewFilterBox> box(TCustomForm::CreateNew<TZDLTableViewFilterBox>(nullptr));
  box->FOwnerWindow = OwnerWindow;
  box->FDataController = DataController;
  box->FField = Field;
  box->FColumnFilter = ColumnFilter;
  box->Build();
  return box.Release();
}

Integer TZDLTableViewFilterBox::S(Integer Value) const { return ScaleByDPI(Value, GetCurrentPPI()); }

void TZDLTableViewFilterBox::Build() {
  // Room for both buttons: at 96 DPI two of 85, a gap of 6 between them and a border of 6 on
  // either side, 188 in all.
  GetConstraints()->SetMinWidth(S(6) + 2 * S(6) + 2 * S(85));
  GetConstraints()->SetMinHeight(S(242));

  FList = Create<TZCLTreeList>(static_cast<TComponent*>(this));
  FList->SetParent(this);
  // Leaves space below the list for the button strip: 25 for the buttons and 6 for the gap above
  // them.
  FList->GetMargins()->SetBottom(31);
  FList->SetAlignWithMargins(true);
  FList->SetAlign(alClient);
  TZCLTreeListSubClass* tree = FList->GetSubClass();
  tree->BeginUpdate();
  // EndUpdate has to run on both paths, or an exception would leave the list locked by the
  // BeginUpdate above.
  try {
    FList->GetOptionsView()->SetCheckBoxes(true);
    FList->GetOptionsView()->GetNodes()->SetGridLines({});
    FList->GetOptionsView()->GetColumns()->SetAutoWidth(true);
    FList->GetOptionsBehavior()->SetHotTrack(true);
    FList->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
    FList->GetOptionsSelection()->SetMultiSelect(true);
    FList->SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent(this, &TZDLTableViewFilterBox::ListGetNodeClass));
    // The single column without a caption shows value 0 of the nodes, the only index for which
    // GetValue returns text; incremental search uses the same column.
    FList->GetColumns()->Add(String());
    tree->OnGetNodeChildren = TZCLTreeListNodeEvent(this, &TZDLTableViewFilterBox::ListGetChildren);
    tree->OnGetNodeCellDisplayText =
        TZCLTreeListGetNodeCellDisplayTextEvent(this, &TZDLTableViewFilterBox::ListGetDisplayText);
    tree->OnNodeChecked = TZCLTreeListNodeEvent(this, &TZDLTableViewFilterBox::ListNodeChecked);
  } catch (...) {
    tree->EndUpdate();
    throw;
  }
  tree->EndUpdate();

  TRect client = GetClientRect();
  // The buttons are placed by explicit bounds, so the border has to be taken off here by hand.
  AdjustClientRect(client);
  const TRect strip(client.Left, client.Bottom - S(25), client.Right, client.Bottom);
  // Cancel is placed first, at the right end, because the bounds of OK are derived from it:
  // shifted left by 91, which is a button width of 85 and the gap of 6.
  FButtonCancel = Create<TZCLButton>(static_cast<TComponent*>(this));
  FButtonCancel->SetParent(this);
  FButtonCancel->SetBoundsRect(TRect(strip.Right - S(85), strip.Top, strip.Right, strip.Bottom));
  FButtonOK = Create<TZCLButton>(static_cast<TComponent*>(this));
  FButtonOK->SetParent(this);
  TRect ok = FButtonCancel->GetBoundsRect();
  ok.Offset(-S(91), 0);
  FButtonOK->SetBoundsRect(ok);
  for (TZCLButton* button : {FButtonOK, FButtonCancel}) {
    button->SetAnchors({akRight, akBottom});
    button->OnClick = TNotifyEvent(this, &TZDLTableViewFilterBox::ButtonClick);
  }
  FButtonOK->SetCaption(TZCLDialogsStrs::ButtonCaptions[dbOK]);
  FButtonCancel->SetCaption(TZCLDialogsStrs::ButtonCaptions[dbCancel]);
  // OK was created after Cancel; this moves it ahead in the tab order, right behind the list.
  FButtonOK->SetTabOrder(1);
}

void TZDLTableViewFilterBox::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  Rect.Inflate(-S(6), -S(6));
}

// FOwnerWindow is read when the window handle is created, which is why CreateBox sets it before
// Build touches any control.
void TZDLTableViewFilterBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.WndParent = FOwnerWindow;
}

// Copies into the box's own style. The buttons and the list receive their parts in DoPopup.
void TZDLTableViewFilterBox::SetStyle(TZDLTableViewFilterBoxStyle* Source) { FStyle->Assign(Source); }

void TZDLTableViewFilterBox::Localize(const String& Section) {
  FLocalizationSection = Section;
  FList->GetSubClass()->Localize(Section);
}

void TZDLTableViewFilterBox::DoPopup() {
  inherited::DoPopup();
  FButtonOK->SetStyle(FStyle->GetStyleButton());
  FButtonCancel->SetStyle(FStyle->GetStyleButton());
  FList->SetStyle(FStyle->GetStyleTreeList());
  FList->SetStyleScrollBox(FStyle->GetStyleTreeListScrollBox());
  TZCLTreeListSubClass* tree = FList->GetSubClass();
  tree->GetRootNode()->SetHasChildrenFlag(true);
  // Called for its effect, not its result: asking for the count makes the root load its children
  // through ListGetChildren, so that the sort below has nodes to work on.
  tree->GetRootNode()->GetChildrenCount();
  if (tree->GetColumns()->GetCount() > 0) tree->SortBy((*tree->GetColumns())[0], sdAscending, true);
}

void TZDLTableViewFilterBox::DoShow() {
  inherited::DoShow();
  // UpdateButtons returns at once while the box is hidden, so the checks set during filling are
  // counted here.
  UpdateButtons();
}

void TZDLTableViewFilterBox::DoPopupClosed() {
  // Every opening reads the current values.
  FList->GetRootNode()->SetHasChildrenFlag(false);
  // The flag is cleared first, so the emptied root does not claim children that would have to be
  // loaded again.
  FList->GetSubClass()->Clear();
  inherited::DoPopupClosed();
}

void TZDLTableViewFilterBox::UpdateButtons() {
  if (!GetVisible()) return;
  Integer checked = 0, unchecked = 0;
  // Without a child list both counts stay 0 and OK is disabled.
  if (TZCLTreeListNodeList* children = FList->GetRootNode()->GetChildrenList())
    children->GetCheckedCount(checked, unchecked);
  FButtonOK->SetEnabled(checked > 0);
}

void TZDLTableViewFilterBox::Apply() {
  TZDLUniqueValues* values = FColumnFilter->GetValues();
  values->Clear();
  TZCLTreeListNode* root = FList->GetRootNode();
  if (TZCLTreeListNodeList* children = root->GetChildrenList(); children && children->GetCount() > 0) {
    Integer checked = 0, unchecked = 0;
    children->GetCheckedCount(checked, unchecked);
    // An empty filter means no filtering, so with everything checked the values stay cleared. With
    // 3 of 5 values checked, unchecked is 2 and the 3 checked values are added.
    if (unchecked > 0) {
      values->SetCapacity(checked);
      for (TZCLTreeListNode* node : *children)
        if (node->GetChecked()) values->AddValue(static_cast<TZDLTableViewFilterBoxNode*>(node)->Value);
    }
  }
  // The nodes must be read before this point, because closing clears the list. The fetch comes
  // last and works with the finished filter.
  ClosePopup();
  FDataController->FetchTableData(false);
}

void TZDLTableViewFilterBox::ButtonClick(TObject* Sender) {
  if (Sender == FButtonOK)
    Apply();
  else
    ClosePopup();
}

// Apply and ListGetChildren cast the nodes to this class without a check, so the list must create
// no other.
void TZDLTableViewFilterBox::ListGetNodeClass(TObject*, TClass& Class) { Class = TZDLTableViewFilterBoxNode::StaticClass(); }

void TZDLTableViewFilterBox::ListGetChildren(TObject*, TZCLTreeListNode* Node) {
  if (Node != FList->GetRootNode() || !FDataController || !FField) return;
  TObjectHolder<TZDLUniqueValues> values(FDataController->GetUniqueValues(FField));
  TZDLUniqueValues* filtered = FColumnFilter ? FColumnFilter->GetValues() : nullptr;
  // The reverse of Apply: an empty filter lets every value through, so all nodes start checked.
  const bool allChecked = !FColumnFilter || FColumnFilter->IsEmpty();
  // Values filtered now stay listed even when the data no longer holds them.
  if (filtered)
    for (Integer i = 0; i < filtered->GetCount(); ++i) values->AddValue(filtered->GetItem(i));
  Node->SetChildrenCapacity(values->GetCount());
  for (Integer i = 0; i < values->GetCount(); ++i) {
    auto* child = static_cast<TZDLTableViewFilterBoxNode*>(Node->AddChild());
    child->Field = FField;
    // The node keeps its own Variant, since the holder frees the value list at the end of this
    // method.
    child->Value = values->GetItem(i);
    child->SetChecked(allChecked || (filtered && filtered->IndexOf(child->Value) >= 0));
  }
}

// Replaces only empty text, so an empty value still has a row that can be read and checked.
void TZDLTableViewFilterBox::ListGetDisplayText(TObject*, TZCLTreeListNode*, Integer, String& Text) {
  if (Text.empty()) Text = LangGet(FLocalizationSection, u"None", u"");
}

void TZDLTableViewFilterBox::ListNodeChecked(TObject*, TZCLTreeListNode*) { UpdateButtons(); }

void TZDLTableViewFilterBox::PaintWindow(HDC DC) {
  TObjectHolder<TCanvas> canvas(Create<TCanvas>());
  canvas->SetHandle(DC);
  FStyle->GetStyle()->Draw(canvas.Get(), TRect(0, 0, GetClientWidth(), GetClientHeight()), false,
                           {mLeft, mTop, mRight, mBottom});
  // The DC belongs to the caller and is detached before the holder frees the canvas.
  canvas->SetHandle(nullptr);
}

void RegisterTableViewFilterBoxClasses() { RegisterPropertiesLazily<TZDLTableViewFilterBoxStyle>(); }

void TZDLTableViewFilterBox::WndProc(TMessage& Message) {
  if (Message.Msg == WM_NCHITTEST) {
    // The base class sees the message first, but its result is always replaced below. Only the
    // right and bottom edges resize; the left and top count as client area, so the upper left
    // corner stays in place.
    inherited::WndProc(Message);
    const TPoint p = ScreenToClient(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
    TRect inner(0, 0, GetWidth(), GetHeight());
    inner.Inflate(-6, -6);
    const bool right = p.X >= inner.Right, below = p.Y >= inner.Bottom;
    if (right && below)
      Message.Result = HTBOTTOMRIGHT;
    else if (right)
      Message.Result = HTRIGHT;
    else if (below)
      Message.Result = HTBOTTOM;
    else
      Message.Result = HTCLIENT;
    return;
  }
  inherited::WndProc(Message);
}
