/*
 * Runs combo boxes whose drop-down is a popup window holding a tree list, with the selection kept
 * as an item index where -1 means none. Keys, wheel, clicks in the list and text changes end up in
 * FItemIndex, and ItemIndexChanged then brings the open list and the OnSelect event up to date.
 * Each list row carries its item index in Tag, which is how a picked row finds its way back to the
 * box. The text combo box also keeps index, text and inner edit in step, so it uses two counters,
 * a selection lock and a completion lock, to stop those updates from triggering each other.
 */
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"

#include <algorithm>

#include "os/OS.Text.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.ImageList.h"

// ---- custom combo box -----------------------------------------------------------------------

TZCLCustomComboBox::TZCLCustomComboBox(TComponent* AOwner)
    : TZCLCustomDropDownEdit(AOwner),
      FStyleDropDownList(Create<TZCLStyleTreeList>(static_cast<TObject*>(this))),
      FStyleDropDownListScrollBox(Create<TZCLStyleScrollBox>(static_cast<TObject*>(this))) {}

// The two styles belong to the box, and SetupList hands them to the drop-down list as well, so
// they have to last as long as a list that uses them.
TZCLCustomComboBox::~TZCLCustomComboBox() {
  Free(FStyleDropDownListScrollBox);
  Free(FStyleDropDownList);
}

void TZCLCustomComboBox::DeclareProperties(TClassDeclaration<TZCLCustomComboBox>&) {}

// Keeps the row limit within 1 to 25. CalculateHeight subtracts 1 from it to index the last
// visible row, so a limit of 0 would give index -1.
void TZCLCustomComboBox::SetDropDownListSize(Integer Value) { FDropDownListSize = std::clamp(Value, 1, 25); }

TZCLStyleButton* TZCLCustomComboBox::CreateStyleButton() {
  return Create<TZCLStyleEditButton>(static_cast<TObject*>(this));
}

void TZCLCustomComboBox::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // The base class sees the key first. Zeroing it afterwards marks it as used, so the arrow
  // handling in TZCLBasicComboBox::KeyDown, which runs after this method, does not also move the
  // selection.
  if (IsDropDownKey(Key, Shift)) {
    SetDroppedDown(true);
    Key = 0;
  }
}

void TZCLCustomComboBox::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  FStyleDropDownList->SetTargetDPI(Value);
  FStyleDropDownListScrollBox->SetTargetDPI(Value);
}

// ---- basic combo box ------------------------------------------------------------------------

const TMessageTable& TZCLBasicComboBox::MessageTable() {
  // Built once, on the first call, and chained to the parent's table so that messages not listed
  // here still find their handlers.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_WANTSPECIALKEY, &TZCLBasicComboBox::CMWantSpecialKey)});
  return table;
}

void TZCLBasicComboBox::DeclareProperties(TClassDeclaration<TZCLBasicComboBox>&) {}

// Turns a requested index into a usable one: negatives become -1 and anything past the end becomes
// the last item. With 3 items, 7 gives 2; with no items, 0 gives min(0, -1) = -1, so an empty box
// never gets a selection.
Integer TZCLBasicComboBox::ValidateIndex(Integer Value) {
  if (Value < 0) return -1;
  return std::min(Value, GetCount() - 1);
}

// Lets a handler fill the list on first use. It is asked again on each call for as long as the
// list stays empty, so callers run this before they read the count or search the items.
void TZCLBasicComboBox::NeedItems() {
  if (GetCount() == 0 && OnNeedItems) OnNeedItems(this);
}

void TZCLBasicComboBox::SetItemIndex(Integer Value) {
  // An unchanged index is ignored, so OnSelect is not raised for it. During loading the value must
  // pass even when it equals the current index, because it is only being stored for Loaded.
  if (ValidateIndex(Value) != FItemIndex || GetComponentState().Contains(csLoading)) SetItemIndexCore(Value);
}

void TZCLBasicComboBox::SetItemIndexCore(Integer Value) {
  // The items may not have been read yet at this point, and validating against an empty list would
  // turn the index into -1. The raw value is kept and validated later.
  if (GetComponentState().Contains(csLoading)) {
    FLoadedItemIndex = Value;
    return;
  }
  FItemIndex = ValidateIndex(Value);
  ItemIndexChanged();
  Invalidate();
}

void TZCLBasicComboBox::Loaded() {
  // The inherited call has to come first: it ends the loading state, and until then SetItemIndex
  // would only store the value again instead of applying it.
  inherited::Loaded();
  SetItemIndex(FLoadedItemIndex);
}

TZCLTreeList* TZCLBasicComboBox::GetOpenList() {
  auto* window = dynamic_cast<TZCLCustomComboBoxDropDown*>(FDropDown);
  return window ? window->GetList() : nullptr;
}

// Called once FItemIndex holds its new value. The open list follows first, so a handler of
// OnSelect already sees the matching row focused; a held selection lock or loading keeps the event
// silent.
void TZCLBasicComboBox::ItemIndexChanged() {
  if (auto* window = dynamic_cast<TZCLBasicComboBoxDropDown*>(FDropDown)) window->SyncSelection();
  if (FSelectionLock == 0 && !GetComponentState().Contains(csLoading)) DoSelect();
}

void TZCLBasicComboBox::DoSelect() {
  if (OnSelect) OnSelect(this);
}

void TZCLBasicComboBox::DoDeleteItemObject(TObject* Object) {
  if (OnDeleteItemObject) OnDeleteItemObject(this, Object);
}

void TZCLBasicComboBox::DoCustomDrawItem(TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled) {
  if (OnCustomDrawItem) OnCustomDrawItem(this, Canvas, R, Index, Handled);
}

void TZCLBasicComboBox::DoGetDisplayItemName(Integer Index, String& Text) {
  if (OnGetDisplayItemName) OnGetDisplayItemName(this, Index, Text);
}

void TZCLBasicComboBox::DoGetDisplayItemGroupName(Integer Index, String& Text) {
  if (OnGetDisplayItemGroupName) OnGetDisplayItemGroupName(this, Index, Text);
}

void TZCLBasicComboBox::DoPrepareDropDownList(TZCLTreeList* List) {
  if (OnPrepareDropDownList) OnPrepareDropDownList(this, List);
}

// Items are requested before the inherited call, so that a list filled on demand has its rows by
// the time the window is built.
void TZCLBasicComboBox::DoDropDown() {
  NeedItems();
  inherited::DoDropDown();
}

void TZCLBasicComboBox::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return;
  if (Key != VK_UP && Key != VK_DOWN) return;
  NeedItems();
  // From no selection both arrows lead to the first item: Up gives max(-2, 0) = 0 and Down gives
  // min(count - 1, 0) = 0. At either end the index stays where it is, without wrapping round.
  const Integer index = Key == VK_UP ? std::max(FItemIndex - 1, 0) : std::min(GetCount() - 1, FItemIndex + 1);
  if (index != FItemIndex) {
    SetItemIndex(index);
    SelectAll();
  }
  // The arrow counts as used even when the index did not move, as at the end of the list.
  Key = 0;
}

bool TZCLBasicComboBox::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) {
  if (inherited::MouseWheel(Direction, Shift, MousePos)) return true;
  // While the list is open the wheel scrolls it and leaves the selected item alone.
  if (TZCLTreeList* list = GetOpenList()) {
    list->GetSubClass()->MouseWheel(Direction, Shift);
    return true;
  }
  NeedItems();
  // Down has d = -1, so subtracting it moves forward: from index 2 to 3. The lower end is held at
  // 0 here, and the upper end by ValidateIndex.
  const Integer d = Direction == mwdDown ? -1 : 1;
  SetItemIndex(std::max(FItemIndex - d, 0));
  return true;
}

// The handler receives the text the base class produced and may replace it for display; the stored
// text, which is matched against the items, is not touched. Without a selection there is no item
// to ask about.
String TZCLBasicComboBox::GetDisplayText(const String& Text) {
  String text = inherited::GetDisplayText(Text);
  if (FItemIndex >= 0) DoGetDisplayItemName(FItemIndex, text);
  return text;
}

void TZCLBasicComboBox::CMWantSpecialKey(TMessage& Message) {
  const Word key = static_cast<Word>(Message.WParam);
  // Claims Up and Down for the control; otherwise the form would take them as keys that move the
  // focus between controls.
  if (key == VK_UP || key == VK_DOWN) {
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

// ---- strings --------------------------------------------------------------------------------

void TZCLComboBoxStrings::Delete(Integer Index) {
  // The object is fetched before the entry goes and reported after, so the handler runs when the
  // item is already out of the list. The range check only guards this lookup; a bad index is still
  // passed to the inherited Delete.
  TObject* object = Index >= 0 && Index < GetCount() ? GetObjects(Index) : nullptr;
  inherited::Delete(Index);
  if (object && FOwner) FOwner->DoDeleteItemObject(object);
}

void TZCLComboBoxStrings::Clear() {
  if (GetCount() == 0) return;
  BeginUpdate();
  try {
    // Goes through Delete one by one so that each attached object is reported. Running from the
    // end means the remaining indexes do not shift under the loop.
    for (Integer i = GetCount() - 1; i >= 0; --i) Delete(i);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLComboBoxStrings::Changed() {
  // Inside an update the box is not told, since matching its text against a half-changed list
  // could drop the selection.
  if (GetUpdateCount() == 0)
    if (auto* box = dynamic_cast<TZCLComboBox*>(FOwner)) box->ItemsChanged();
  inherited::Changed();
}

// ---- drop-down windows ----------------------------------------------------------------------

TZCLCustomComboBoxDropDown::TZCLCustomComboBoxDropDown(TComponent* AOwner)
    : TZCLPopupWindow(AOwner), FComboBox(dynamic_cast<TZCLCustomComboBox*>(AOwner)) {
  // Covers a nil owner as well as one of another class, because the cast gives nil for both. Code
  // below uses FComboBox without checking it.
  if (!FComboBox) throw EInvalidCast(u"Invalid class typecast");
}

// Builds the list here and not in the constructor because PopulateList and SetupList are virtual,
// and a C++ constructor would not reach the overrides of derived windows. Rows are added first,
// then the options are set within one update.
void TZCLCustomComboBoxDropDown::AfterConstruction() {
  inherited::AfterConstruction();
  FList = Create<TZCLTreeList>(static_cast<TComponent*>(this));
  FList->SetParent(this);
  FList->SetAlign(alClient);
  FList->SetFont(FComboBox->GetFont());
  FList->SetResourceCollection(FComboBox->GetResourceCollection());
  FList->OnMouseDown = TMouseEvent(this, &TZCLCustomComboBoxDropDown::ListMouseDown);
  FList->OnMouseUp = TMouseEvent(this, &TZCLCustomComboBoxDropDown::ListMouseUp);
  PopulateList(FList);
  TZCLTreeListSubClass* tree = FList->GetSubClass();
  tree->BeginUpdate();
  try {
    SetupList(FList);
  } catch (...) {
    tree->EndUpdate();
    throw;
  }
  tree->EndUpdate();
}

void TZCLCustomComboBoxDropDown::SetupList(TZCLTreeList* List) {
  TZCLTreeListOptionsView* view = List->GetOptionsView();
  view->GetColumns()->SetVisible(false);
  view->GetNodes()->SetGridLines({});
  TZCLTreeListOptionsBehavior* behavior = List->GetOptionsBehavior();
  behavior->SetHotTrack(true);
  behavior->SetIncSearchColumnIndex(0);
  // Rows stay in the order they were added, which is the order of the items.
  behavior->SetSortingMode(tlsmDisabled);
  List->SetStyle(FComboBox->GetStyleDropDownList());
  List->SetStyleInplaceEdit(FComboBox->GetStyle());
  List->GetSubClass()->SetStyleScrollBox(FComboBox->GetStyleDropDownListScrollBox());
}

void TZCLCustomComboBoxDropDown::ListMouseDown(TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
  FHitObject = FList->ObjectAtPos(X, Y);
}

void TZCLCustomComboBoxDropDown::ListMouseUp(TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
  // Any button: a press of any of them focuses the row, and its release picks it.
  TObject* pressed = FHitObject;
  // Cleared before the click is handled, because picking an item may close and free this window,
  // after which no field may be written. A press on one row released over another picks nothing.
  FHitObject = nullptr;
  if (pressed && FList->ObjectAtPos(X, Y) == pressed) ClickAtObject(FList->GetHitTest());
}

// Measures from the top of the first row to the bottom of the last one allowed, then adds what the
// list needs around its rows. With 20 rows of 20 pixels, a limit of 8, a list height of 100 and a
// rows area of 96, that is 160 + 4 = 164. Without a list, as before AfterConstruction has made it,
// or without rows the result is a token 2.
Integer TZCLCustomComboBoxDropDown::CalculateHeight() {
  if (!FList) return 2;
  TZCLTreeListContentViewInfo* content = FList->GetSubClass()->GetContent();
  TZCLCompoundControlContentCellList* rows = content->GetCells();
  if (rows->GetCount() == 0) return 2;
  TZCLCompoundControlBaseContentCell* first = (*rows)[0];
  TZCLCompoundControlBaseContentCell* last = (*rows)[std::min(rows->GetCount(), FComboBox->GetDropDownListSize()) - 1];
  if (!first || !last) return 2;
  return last->Top + last->Height - first->Top + FList->GetHeight() - content->GetViewItemsArea().Height();
}

void TZCLCustomComboBoxDropDown::AdjustSize() {
  SetClientHeight(CalculateHeight());
  inherited::AdjustSize();
}

void TZCLCustomComboBoxDropDown::DoShow() {
  inherited::DoShow();
  // Keys (arrows, type-ahead, Enter) go to the list while it is open.
  SafeSetFocus(FList);
}

void TZCLBasicComboBoxDropDown::AfterConstruction() {
  inherited::AfterConstruction();
  // The handler gets a list that is already filled and set up, so its changes win over the
  // defaults. The selection is synced last, on the rows as the handler left them.
  GetBasicComboBox()->DoPrepareDropDownList(FList);
  SyncSelection();
}

void TZCLBasicComboBoxDropDown::SetupList(TZCLTreeList* List) {
  inherited::SetupList(List);
  List->GetOptionsBehavior()->SetGroupsFocus(false);
  List->GetOptionsBehavior()->SetIncSearchMode(ismFilter);
  List->GetSubClass()->OnCustomDrawNode =
      TZCLTreeListCustomDrawNodeEvent(this, &TZCLBasicComboBoxDropDown::ListCustomDrawNode);
  List->OnKeyUp = TKeyEvent(this, &TZCLBasicComboBoxDropDown::ListKeyUp);
  List->GetSubClass()->OnFocusedNodeChanged = TNotifyEvent(this, &TZCLBasicComboBoxDropDown::ListFocusedNodeChanged);
}

void TZCLBasicComboBoxDropDown::ListFocusedNodeChanged(TObject* Sender) {
  // The first key into an unfocused list lands on the top row, which may be a group; the focus
  // belongs on an item.
  auto* tree = static_cast<TZCLTreeListSubClass*>(Sender);
  if (!dynamic_cast<TZCLTreeListGroup*>(tree->FocusedObject)) return;
  if (TObject* next = tree->GetNextObject(tree->FocusedObject, VK_DOWN)) tree->SetFocusedObject(next, true, true);
}

void TZCLBasicComboBoxDropDown::ListCustomDrawNode(TObject*, TCanvas* Canvas, const TRect& R, TZCLTreeListNode* Node,
                                                   bool& Handled) {
  GetBasicComboBox()->DoCustomDrawItem(Canvas, R, Integer(Node->Tag), Handled);
}

void TZCLBasicComboBoxDropDown::ListGetNodeGroup(TObject*, TZCLTreeListNode* Node, String& GroupName) {
  GetBasicComboBox()->DoGetDisplayItemGroupName(Integer(Node->Tag), GroupName);
}

void TZCLBasicComboBoxDropDown::ListKeyUp(TObject*, Word& Key, TShiftState) {
  if (Key == VK_RETURN) ApplySelection();
}

void TZCLBasicComboBoxDropDown::PopulateList(TZCLTreeList* List) {
  TZCLTreeListSubClass* tree = List->GetSubClass();
  tree->BeginUpdate();
  try {
    tree->Clear();
    // Grouping is switched on before the rows are added, and only if the box reports group names.
    if (GetBasicComboBox()->HasGroupNames()) {
      tree->OnGetNodeGroup = TZCLTreeListGetNodeGroupEvent(this, &TZCLBasicComboBoxDropDown::ListGetNodeGroup);
      List->GetOptionsBehavior()->SetGroups(true);
    }
    AddItems(List);
  } catch (...) {
    tree->EndUpdate();
    throw;
  }
  tree->EndUpdate();
}

// The row's position becomes its Tag, so derived windows must add one row per item, in item order:
// the third call gives Tag 2, meaning item 2. The handler may change the shown text without
// affecting that link.
TZCLTreeListNode* TZCLBasicComboBoxDropDown::AddItem(TZCLTreeList* List, const String& Text) {
  TZCLTreeListNode* root = List->GetRootNode();
  const Integer index = root->GetChildrenCount();
  String text = Text;
  GetBasicComboBox()->DoGetDisplayItemName(index, text);
  TZCLTreeListNode* node = root->AddChild({text});
  node->Tag = index;
  return node;
}

void TZCLBasicComboBoxDropDown::SyncSelection() {
  TZCLTreeListNode* node = nullptr;
  // Looks the row up by Tag. Tags start at 0, so an index of -1 finds no row and the focus stays
  // as it is.
  if (FList->GetRootNode()->Find(node, NativeInt(GetBasicComboBox()->GetItemIndex()), true)) FList->SetFocusedNode(node);
}

void TZCLBasicComboBoxDropDown::DoShow() {
  inherited::DoShow();
  if (TZCLTreeListNode* node = FList->GetFocusedNode()) FList->GetSubClass()->MakeVisible(node);
}

void TZCLBasicComboBoxDropDown::ClickAtObject(TZCLHitTestInfo* HitTest) {
  if (dynamic_cast<TZCLTreeListNode*>(HitTest->HitObject)) ApplySelection();
}

void TZCLBasicComboBoxDropDown::ApplySelection() {
  // Selecting may close and free this window.
  TZCLBasicComboBoxDropDown* self = nullptr;
  // The registered pointer becomes nil if the window is freed while OnSelect runs, and then
  // nothing of this object may be touched. If the window survives, the registration must be
  // removed, since it refers to a local variable. The popup closes even when no selected row was
  // found, leaving the index unchanged.
  TZCLObjectLinks::RegisterWeakReference(this, self);
  TZCLTreeListNode* node = FList->GetFocusedNode();
  if (node && node->GetSelected()) GetBasicComboBox()->SetItemIndex(Integer(node->Tag));
  if (!self) return;
  TZCLObjectLinks::UnregisterWeakReference(self);
  ClosePopup();
}

void TZCLComboBoxDropDown::SetupList(TZCLTreeList* List) {
  inherited::SetupList(List);
  // Must follow the inherited call, which sets column 0 regardless of AutoComplete.
  List->GetOptionsBehavior()->SetIncSearchColumnIndex(static_cast<TZCLComboBox*>(FComboBox)->GetAutoComplete() ? 0 : -1);
}

void TZCLComboBoxDropDown::AddItems(TZCLTreeList* List) {
  TZCLComboBoxStrings* items = static_cast<TZCLComboBox*>(FComboBox)->GetItems();
  TZCLTreeListNode* root = List->GetRootNode();
  // Reserves room for all rows at once, so the child list does not have to grow step by step.
  root->SetChildrenCapacity(root->GetChildrenCount() + items->GetCount());
  for (Integer i = 0; i < items->GetCount(); ++i) AddItem(List, items->GetStrings(i));
}

// ---- combo box ------------------------------------------------------------------------------

TZCLComboBox::TZCLComboBox(TComponent* AOwner) : TZCLBasicComboBox(AOwner), FItems(new TZCLComboBoxStrings(this)) {}

TZCLComboBox::~TZCLComboBox() { Free(FItems); }

void TZCLComboBox::BeforeDestruction() {
  // Objects of the items are told of before the control goes.
  FItems->Clear();
  inherited::BeforeDestruction();
}

void TZCLComboBox::DeclareProperties(TClassDeclaration<TZCLComboBox>& D) {
  D.Property(u"AutoComplete", &TZCLComboBox::GetAutoComplete, &TZCLComboBox::SetAutoComplete).Default(true);
  D.Property(u"Borders", &TZCLCustomEdit::GetBorders, &TZCLCustomEdit::SetBorders).Default(true);
  D.Property(u"Buttons", &TZCLCustomEdit::GetButtons, &TZCLCustomEdit::SetButtons);
  D.Property(u"ButtonsImages", &TZCLCustomEdit::GetButtonsImages, &TZCLCustomEdit::SetButtonsImages);
  D.Property(u"DropDownListSize", &TZCLCustomComboBox::GetDropDownListSize, &TZCLCustomComboBox::SetDropDownListSize)
      .Default(8);
  D.Property(u"InputMask", &TZCLCustomTextEdit::GetInputMask, &TZCLCustomTextEdit::SetInputMask).Default(eimText);
  D.Property(u"Items", &TZCLComboBox::GetItemsProperty, &TZCLComboBox::SetItems);
  D.Property(u"ItemIndex", &TZCLBasicComboBox::GetItemIndex, &TZCLBasicComboBox::SetItemIndex).Default(-1);
  D.Property(u"MaxLength", &TZCLCustomTextEdit::GetMaxLength, &TZCLCustomTextEdit::SetMaxLength).Default(0);
  D.Property(u"Mode", &TZCLComboBox::GetMode, &TZCLComboBox::SetMode).Default(cbmEdit);
  D.Property(u"ReadOnly", &TZCLCustomTextEdit::GetReadOnly, &TZCLCustomTextEdit::SetReadOnly).Default(false);
  DeclareStyleProperties(D);
  D.Event(u"OnChange", &TZCLComboBox::OnChange);
  D.Event(u"OnDropDown", &TZCLComboBox::OnDropDown);
  D.Event(u"OnSelect", &TZCLComboBox::OnSelect);
  D.Event(u"OnCustomDraw", &TZCLComboBox::OnCustomDraw);
  D.Event(u"OnCustomDrawItem", &TZCLComboBox::OnCustomDrawItem);
  D.Event(u"OnDeleteItemObject", &TZCLComboBox::OnDeleteItemObject);
  D.Event(u"OnGetDisplayItemGroupName", &TZCLComboBox::OnGetDisplayItemGroupName);
  D.Event(u"OnGetDisplayItemName", &TZCLComboBox::OnGetDisplayItemName);
  D.Event(u"OnPrepareDropDownList", &TZCLComboBox::OnPrepareDropDownList);
}

// Finds the first item that begins with Text, comparing case exactly: "ap" in Pear, apple, apricot
// gives 1. Empty text is refused up front because it would match the first item.
Integer TZCLComboBox::FindPrefix(const String& Text) const {
  if (Text.empty()) return -1;
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    const String item = FItems->GetStrings(i);
    if (item.size() >= Text.size() && item.compare(0, Text.size(), Text) == 0) return i;
  }
  return -1;
}

// Takes the first item equal to the text. If the selected item is gone, the index falls to -1 and
// ItemIndexChanged empties the text; typed text that never had an index is left alone, as nothing
// changes.
void TZCLComboBox::SyncItemIndexWithText() { SetItemIndex(FItems->IndexOf(GetText())); }

void TZCLComboBox::ItemsChanged() {
  // While loading, the streamed ItemIndex waits for the end instead.
  if (!GetComponentState().Contains(csDestroying) && !GetComponentState().Contains(csLoading))
    SyncItemIndexWithText();
}

void TZCLComboBox::ItemIndexChanged() {
  SetText(FItemIndex >= 0 ? FItems->GetStrings(FItemIndex) : String());
  inherited::ItemIndexChanged();
}

void TZCLComboBox::SetItemIndex(Integer Value) {
  if (ValidateIndex(Value) != FItemIndex || GetComponentState().Contains(csLoading)) {
    SetItemIndexCore(Value);
  } else if (FItems->GetUpdateCount() > 0) {
    BeginSelectionLock();
    try {
      SetText(HasSelection() ? FItems->GetStrings(FItemIndex) : String());
    } catch (...) {
      EndSelectionLock();
      throw;
    }
    EndSelectionLock();
  }
}

void TZCLComboBox::SetTextCore(const String& Value) {
  // Emptying the text first means that list mode, which returns below for a value not among the
  // items, ends up with no text and no selection.
  inherited::SetTextCore(String());
  // The current index is kept if its item already has this text. With two equal items "A" and
  // index 1, a plain search would jump back to 0.
  if (!(HasSelection() && FItems->GetStrings(FItemIndex) == Value)) FItemIndex = FItems->IndexOf(Value);
  if (FMode == cbmList && FItemIndex < 0) return;
  inherited::SetTextCore(Value);
  if (auto* e = GetInnerEdit(); e && e->GetText() != Value) {
    // The lock makes InnerChange return at once, so text set from code is not completed or
    // reported as if the user had typed it.
    ++FCompleteLock;
    try {
      e->SetText(Value);
    } catch (...) {
      --FCompleteLock;
      throw;
    }
    --FCompleteLock;
  }
}

// List mode has no inner edit. The answer depends on FMode, so SetMode stores the new mode before
// asking.
bool TZCLComboBox::CanCreateInnerControl() {
  return FMode != cbmList && !GetComponentState().Contains(csDesigning) &&
         !GetComponentState().Contains(csDestroying);
}

TWinControl* TZCLComboBox::CreateInnerControl() {
  auto* e = static_cast<TZCLInnerEdit*>(TZCLCustomTextEdit::CreateInnerControl());
  // The base class's handler is kept and called at the end of InnerChange, so completion runs
  // ahead of the normal change handling instead of replacing it.
  FInnerChange = e->OnChange;
  e->OnChange = TNotifyEvent(this, &TZCLComboBox::InnerChange);
  e->OnPaste = TNotifyEvent();
  e->SetText(GetText());
  return e;
}

// In list mode a click on the area the base class accepts opens the list; in the other modes it
// does not.
bool TZCLComboBox::IsDropDownArea(Integer X, Integer Y) {
  return FMode == cbmList && inherited::IsDropDownArea(X, Y);
}

TZCLPopupWindow* TZCLComboBox::CreateDropDownWindow() {
  return TCustomForm::CreateNew<TZCLComboBoxDropDown>(this);
}

void TZCLComboBox::SetMode(TZCLComboBoxMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  if (FMode == cbmList) {
    // The items are needed before the text is matched, or a list filled on demand would look empty
    // and the text would be lost.
    NeedItems();
    DestroyInnerControl();
    SyncItemIndexWithText();
    // Needed for typed text that matched nothing: with the index already at -1 the sync above
    // changes nothing, so the text is removed here.
    if (FItemIndex < 0) inherited::SetTextCore(String());
  } else if (!FInnerControl && CanCreateInnerControl()) {
    FInnerControl = CreateInnerControl();
    HookInnerControl(true);
    UpdateInnerControl();
  }
  BoundsChanged();
  Invalidate();
}

void TZCLComboBox::KeyDown(Word& Key, TShiftState Shift) {
  // Recorded before the inherited call, which may zero Key. Ctrl and Alt combinations are stored
  // as 0, which turns completion off for the change they cause.
  FLastKey = Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) ? 0 : Key;
  inherited::KeyDown(Key, Shift);
}

// Delete and Backspace are excluded because completing after them would put back the characters
// just removed.
bool TZCLComboBox::CanAutoComplete() const {
  return FAutoComplete && FLastKey != 0 && FLastKey != VK_DELETE && FLastKey != VK_BACK;
}

void TZCLComboBox::InnerChange(TObject* Sender) {
  if (FCompleteLock > 0) return;
  if (FMode == cbmEdit && CanAutoComplete()) {
    ++FCompleteLock;
    try {
      NeedItems();
      TZCLInnerEdit* e = GetInnerEdit();
      const String typed = e->GetText();
      // Sets the index directly, without ItemIndexChanged, so typing does not raise OnSelect from
      // here. With no match the index becomes -1 and the typed text stands.
      FItemIndex = FindPrefix(typed);
      if (FItemIndex >= 0) {
        const String full = FItems->GetStrings(FItemIndex);
        e->SetText(full);
        // Selects only the part that was added, so the next key replaces it. Typing "ap" with item
        // "apple" shows "apple" with start 2 and length 3.
        e->SetSelStart(Integer(typed.size()));
        e->SetSelLength(Integer(full.size() - typed.size()));
      }
    } catch (...) {
      --FCompleteLock;
      throw;
    }
    --FCompleteLock;
  }
  if (FInnerChange) FInnerChange(Sender);
}

void TZCLComboBox::Localize(const String& Section, const String& Name) {
  // Translating the items can make the old text match nothing and drop the index, so it is
  // remembered and set again. The lock spans the whole step, as the user has not chosen anything.
  const Integer saved = FItemIndex;
  BeginSelectionLock();
  try {
    inherited::Localize(Section, Name);
    LangApplyToItems(LangSubSection(Section, Name), FItems);
    // The renamed item no longer matches the old text; the index stays and takes its new text.
    if (FItemIndex != saved) SetItemIndex(saved);
  } catch (...) {
    EndSelectionLock();
    throw;
  }
  EndSelectionLock();
}

// ---- dialog search --------------------------------------------------------------------------

bool TZCLBasicComboBoxUIInsightAdapter::GetCaption(TObject* Object, String& Text) const {
  Text.clear();
  auto* box = dynamic_cast<TZCLBasicComboBox*>(Object);
  // Offers the text only when no item is selected; the items themselves are supplied to the search
  // by EnumChildren below.
  if (!box || box->GetItemIndex() != -1) return false;
  Text = box->GetText();
  return true;
}

void TZCLComboBoxUIInsightAdapter::EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const {
  auto* box = dynamic_cast<TZCLComboBox*>(Object);
  if (!box) return;
  for (Integer i = 0; i < box->GetItems()->GetCount(); ++i) Builder->AddCandidate(box->GetItems()->GetStrings(i));
}

void RegisterComboBoxClasses() {
  RegisterPropertiesLazily<TZCLCustomComboBox>();
  RegisterPropertiesLazily<TZCLBasicComboBox>();
  RegisterPropertiesLazily<TZCLComboBox>();
  RegisterClasses({TZCLComboBox::StaticClass()});
  TZCLUIInsight::Register<TZCLBasicComboBoxUIInsightAdapter>(TZCLBasicComboBox::StaticClass());
  TZCLUIInsight::Register<TZCLComboBoxUIInsightAdapter>(TZCLComboBox::StaticClass());
}
