/*
 * Implements two combo boxes: one whose items carry check boxes and whose text is the joined texts
 * of the checked items, and one that selects a single item and shows an image beside it. In both,
 * a change to an item reaches the collection's update hook, which calls the box's ItemsUpdated to
 * refresh the text and report the change. The check box variant also works in reverse, as
 * assigning Text parses it back into checks. Its drop-down copies the items into list nodes, keeps
 * a pointer to the item in each node, and writes check changes back through the list's events.
 */
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"

#include <algorithm>

#include "vcl/VCL.Forms.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/ui/ZCL.UI.ImageList.h"

// ---- check combo box items ------------------------------------------------------------------

void TZCLCheckComboBoxItem::DeclareProperties(TClassDeclaration<TZCLCheckComboBoxItem>& D) {
  D.Property(u"Checked", &TZCLCheckComboBoxItem::GetChecked, &TZCLCheckComboBoxItem::SetChecked).Default(false);
  DeclareTextProperties(D);
}

// Passing the field's member pointer makes AssignWith carry the checked state over along with what
// it copies by itself.
void TZCLCheckComboBoxItem::Assign(TPersistent* Source) { AssignWith(Source, &TZCLCheckComboBoxItem::FChecked); }

void TZCLCheckComboBoxItem::SetChecked(bool Value) { SetField(FChecked, Value); }

// The item class goes to the base so that the collection can create its items itself, for example
// while loading a form.
TZCLCheckComboBoxItems::TZCLCheckComboBoxItems(TZCLCheckComboBox* AOwner)
    : TZCLCollection(TZCLCheckComboBoxItem::StaticClass()), FOwner(AOwner) {}

TPersistent* TZCLCheckComboBoxItems::GetOwner() const { return FOwner; }

TZCLCheckComboBoxItem* TZCLCheckComboBoxItems::Add(const String& Text, bool Checked) {
  return TZCLCheckComboBoxItem::AddTo<TZCLCheckComboBoxItem>(
      this, Text, [Checked](TZCLCheckComboBoxItem* Item) { Item->SetChecked(Checked); });
}

// The comparison is exact, so case and spaces count: "red" does not find "Red".
bool TZCLCheckComboBoxItems::FindByText(const String& Text, TZCLCheckComboBoxItem*& Item) const {
  return TZCLCheckComboBoxItem::FindIn(
      this, [&](TZCLCheckComboBoxItem* Candidate) { return Candidate->GetText() == Text; }, Item);
}

// Grayed stands for a mixed state and gives no value to set, so the items keep theirs. The update
// lock joins the changes into one notification: checking 100 items rebuilds the box's text once
// and not 100 times.
void TZCLCheckComboBoxItems::SetAllChecked(TCheckBoxState State) {
  if (State == cbGrayed) return;
  BeginUpdate();
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->SetChecked(State == cbChecked);
  EndUpdate();
}

// Visits the items in index order, which is why the text follows the collection and not the order
// of the user's clicks. The count is read again on each pass, so a Proc that deletes its item
// would make the loop skip the one that moves into its place.
void TZCLCheckComboBoxItems::EnumChecked(const std::function<void(TZCLCheckComboBoxItem*)>& Proc) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetChecked()) Proc(GetItem(i));
}

// Which item changed does not matter: the text depends on the whole set of checked items, so it is
// rebuilt in full. A collection without an owner just skips this.
void TZCLCheckComboBoxItems::DoUpdate(TCollectionItem* Item) {
  inherited::DoUpdate(Item);
  if (FOwner) FOwner->ItemsUpdated();
}

// ---- check combo box ------------------------------------------------------------------------

TZCLCheckComboBox::TZCLCheckComboBox(TComponent* AOwner)
    : TZCLCustomComboBox(AOwner), FItems(new TZCLCheckComboBoxItems(this)) {}

TZCLCheckComboBox::~TZCLCheckComboBox() { Free(FItems); }

// Items and Separator can be loaded in either order, because a change to either one rebuilds the
// text.
void TZCLCheckComboBox::DeclareProperties(TClassDeclaration<TZCLCheckComboBox>& D) {
  D.Property(u"Borders", &TZCLCustomEdit::GetBorders, &TZCLCustomEdit::SetBorders).Default(true);
  D.Property(u"Items", &TZCLCheckComboBox::GetItems, &TZCLCheckComboBox::SetItems);
  D.Property(u"Separator", &TZCLCheckComboBox::GetSeparator, &TZCLCheckComboBox::SetSeparator)
      .Stored(&TZCLCheckComboBox::IsSeparatorStored);
  DeclareStyleProperties(D);
  D.Event(u"OnChange", &TZCLCheckComboBox::OnChange);
  D.Event(u"OnGetDisplayItemGroupName", &TZCLCheckComboBox::OnGetDisplayItemGroupName);
  D.Event(u"OnGetDisplayItemName", &TZCLCheckComboBox::OnGetDisplayItemName);
  D.Event(u"OnGetDisplayText", &TZCLCheckComboBox::OnGetDisplayText);
}

// Rejoins the same checked items with the new character. It calls UpdateText and not ItemsUpdated,
// as no item has changed.
void TZCLCheckComboBox::SetSeparator(Char Value) {
  if (FSeparator == Value) return;
  FSeparator = Value;
  UpdateText();
}

void TZCLCheckComboBox::UpdateText() {
  String text;
  // A separator follows the last item too: with ';' and the items A and C checked, the text is
  // "A;C;". SetTextCore copes with that ending, because it skips empty pieces.
  FItems->EnumChecked([&](TZCLCheckComboBoxItem* Item) {
    text += Item->GetText();
    text += FSeparator;
  });
  // The handler may replace the text that is shown. The result is not parsed, so it cannot alter
  // the checks.
  if (OnGetDisplayText) OnGetDisplayText(this, text);
  // The inherited setter is needed here. This class's own SetTextCore would parse the text into
  // checks and call UpdateText again, without end.
  inherited::SetTextCore(text);
  Invalidate();
}

void TZCLCheckComboBox::ItemsUpdated() {
  UpdateText();
  // An assignment of Text reports its own change once it is done.
  if (!FSettingText && !GetComponentState().Contains(csDestroying)) Changed();
}

// Turns a text into checks. With ';' as separator, "A;C" yields "A" from 0 to 1, then "C" from 2
// to 3, and the next start, 4, lies past the length 3 and ends the loop. An empty text leaves no
// item checked.
void TZCLCheckComboBox::SetTextCore(const String& Value) {
  FSettingText = true;
  FItems->BeginUpdate();
  try {
    // Clears the old checks first, so the outcome depends on Value and not on what was checked
    // before.
    for (Integer i = 0; i < FItems->GetCount(); ++i) FItems->GetItem(i)->SetChecked(false);
    size_t start = 0;
    while (start <= Value.size()) {
      size_t end = Value.find(FSeparator, start);
      if (end == String::npos) end = Value.size();
      TZCLCheckComboBoxItem* item;
      // Empty pieces and names without a matching item are passed over, and a name given twice
      // just sets the same check again.
      if (end > start && FItems->FindByText(Value.substr(start, end - start), item)) item->SetChecked(true);
      start = end + 1;
    }
  } catch (...) {
    // The lock must be released on failure as well, or the collection would stay silent from then
    // on.
    FItems->EndUpdate();
    FSettingText = false;
    throw;
  }
  // The lock ends while FSettingText is still true. The notification held back until now then runs
  // ItemsUpdated without its Changed call; with these two lines swapped it would be reported here
  // as an item change.
  FItems->EndUpdate();
  FSettingText = false;
  // Puts the text into its regular form: if "C;X;A" is assigned and X is unknown, the box shows
  // "A;C;".
  UpdateText();
}

// Text comes in holding the item's own text, which stays as it is when no handler is set.
void TZCLCheckComboBox::DoGetDisplayItemName(TZCLCheckComboBoxItem* Item, String& Text) {
  if (OnGetDisplayItemName) OnGetDisplayItemName(this, Item, Text);
}

void TZCLCheckComboBox::DoGetDisplayItemGroupName(TZCLCheckComboBoxItem* Item, String& Text) {
  if (OnGetDisplayItemGroupName) OnGetDisplayItemGroupName(this, Item, Text);
}

// CreateNew builds the window in code, without looking for a form resource.
TZCLPopupWindow* TZCLCheckComboBox::CreateDropDownWindow() {
  return TCustomForm::CreateNew<TZCLCheckComboBoxDropDown>(this);
}

void TZCLCheckComboBoxDropDown::SetupList(TZCLTreeList* List) {
  inherited::SetupList(List);
  TZCLTreeListOptionsView* view = List->GetOptionsView();
  view->SetCheckBoxes(true);
  view->GetColumns()->SetAutoWidth(true);
  // Drops the columns that the inherited setup may have made, leaving one with an empty caption.
  // PopulateList adds one value to each node to match it.
  List->GetColumns()->Clear();
  List->GetColumns()->Add(String());
  // The header shows from two items on and stays hidden for one or none.
  view->GetColumns()->SetVisible(GetCheckComboBox()->GetItems()->GetCount() > 1);
  TZCLTreeListSubClass* tree = List->GetSubClass();
  tree->OnNodeChecked = TZCLTreeListNodeEvent(this, &TZCLCheckComboBoxDropDown::ListNodeChecked);
  tree->OnUpdateState = TNotifyEvent(this, &TZCLCheckComboBoxDropDown::ListUpdateState);
}

// A node whose Data is null stands for no item and is passed over. Otherwise the item's change
// goes through its collection and so updates the box's text.
void TZCLCheckComboBoxDropDown::ListNodeChecked(TObject*, TZCLTreeListNode* Node) {
  if (auto* item = static_cast<TZCLCheckComboBoxItem*>(Node->Data)) item->SetChecked(Node->GetChecked());
}

void TZCLCheckComboBoxDropDown::ListUpdateState(TObject* Sender) {
  // Many check boxes changed under one lock rebuild the text once.
  const bool locked = static_cast<TZCLCompoundControlSubClass*>(Sender)->IsUpdateLocked();
  // Acts on a change of state only. Reports of locked, locked, unlocked give one BeginUpdate and
  // one EndUpdate, which keeps the collection's lock count balanced.
  if (locked == FItemsLocked) return;
  FItemsLocked = locked;
  if (locked)
    GetCheckComboBox()->GetItems()->BeginUpdate();
  else
    GetCheckComboBox()->GetItems()->EndUpdate();
}

void TZCLCheckComboBoxDropDown::ListGetNodeGroup(TObject*, TZCLTreeListNode* Node, String& GroupName) {
  if (auto* item = static_cast<TZCLCheckComboBoxItem*>(Node->Data)) GetCheckComboBox()->DoGetDisplayItemGroupName(item, GroupName);
}

// Fills the list under its update lock, and releases the lock on an exception too, since the
// display name handlers called here may throw.
void TZCLCheckComboBoxDropDown::PopulateList(TZCLTreeList* List) {
  TZCLCheckComboBox* box = GetCheckComboBox();
  TZCLCheckComboBoxItems* items = box->GetItems();
  TZCLTreeListSubClass* tree = List->GetSubClass();
  tree->BeginUpdate();
  try {
    // Grouping is switched on just when a handler can name the groups, and before the first node
    // is added.
    if (box->OnGetDisplayItemGroupName) {
      tree->OnGetNodeGroup = TZCLTreeListGetNodeGroupEvent(this, &TZCLCheckComboBoxDropDown::ListGetNodeGroup);
      List->GetOptionsBehavior()->SetGroups(true);
    }
    for (Integer i = 0; i < items->GetCount(); ++i) {
      TZCLCheckComboBoxItem* item = items->GetItem(i);
      // The handler works on a copy, so a display name changes what the list shows but not the
      // item's text, which the box's text and FindByText use.
      String text = item->GetText();
      box->DoGetDisplayItemName(item, text);
      TZCLTreeListNode* node = List->GetRootNode()->AddChild();
      // Data goes in before the check state because ListNodeChecked finds the item through it.
      node->Data = item;
      node->Tag = i;
      node->SetChecked(item->GetChecked());
      node->AddValue(text);
    }
  } catch (...) {
    tree->EndUpdate();
    throw;
  }
  tree->EndUpdate();
}

// A hit on something other than a node, or on nothing, fails the cast and is ignored. A click
// elsewhere on a row toggles it through the list, whose OnNodeChecked event brings the new state
// to the item.
void TZCLCheckComboBoxDropDown::ClickAtObject(TZCLHitTestInfo* HitTest) {
  // The check box itself is toggled by the list; the list stays open for more choices.
  if (!dynamic_cast<TZCLTreeListNode*>(HitTest->HitObject) || HitTest->GetHitObjectFlag(HitFlagCheckBox)) return;
  FList->GetSubClass()->ToggleChecked(HitTest->HitObject);
}

// ---- image combo box items ------------------------------------------------------------------

void TZCLImageComboBoxItem::DeclareProperties(TClassDeclaration<TZCLImageComboBoxItem>& D) {
  // Default tells streaming which value to leave out and does not set the field, so it has to
  // agree with the field's initial value.
  D.Property(u"ImageIndex", &TZCLImageComboBoxItem::GetImageIndex, &TZCLImageComboBoxItem::SetImageIndex).Default(-1);
  DeclareTextProperties(D);
}

void TZCLImageComboBoxItem::Assign(TPersistent* Source) { AssignWith(Source, &TZCLImageComboBoxItem::FImageIndex); }

void TZCLImageComboBoxItem::SetImageIndex(Integer Value) { SetField(FImageIndex, Value); }

TZCLImageComboBoxItems::TZCLImageComboBoxItems(TZCLImageComboBox* AOwner)
    : TCollection(TZCLImageComboBoxItem::StaticClass()), FOwner(AOwner) {}

TPersistent* TZCLImageComboBoxItems::GetOwner() const { return FOwner; }

TZCLImageComboBoxItem* TZCLImageComboBoxItems::Add(const String& Text, Integer ImageIndex) {
  return TZCLImageComboBoxItem::AddTo<TZCLImageComboBoxItem>(
      this, Text, [ImageIndex](TZCLImageComboBoxItem* Item) { Item->SetImageIndex(ImageIndex); });
}

// Compares pointers and not what they point to. Searching for null matches an item whose Data was
// left null.
bool TZCLImageComboBoxItems::FindByData(const void* Data, TZCLImageComboBoxItem*& Item) const {
  return TZCLImageComboBoxItem::FindIn(
      this, [&](TZCLImageComboBoxItem* Candidate) { return Candidate->Data == Data; }, Item);
}

void TZCLImageComboBoxItems::Update(TCollectionItem* Item) {
  inherited::Update(Item);
  if (FOwner) FOwner->ItemsUpdated();
}

// ---- image combo box ------------------------------------------------------------------------

TZCLImageComboBox::TZCLImageComboBox(TComponent* AOwner)
    : TZCLBasicComboBox(AOwner), FImagesLink(new TChangeLink), FItems(new TZCLImageComboBoxItems(this)) {
  // Lets the box hear of changes inside the image list, such as added images, and not just of a
  // new list being assigned.
  FImagesLink->OnChange = TNotifyEvent(this, &TZCLImageComboBox::ImagesChanged);
}

TZCLImageComboBox::~TZCLImageComboBox() {
  Free(FItems);
  Free(FImagesLink);
}

// Detaches from the image list while the object is still whole. Afterwards the list holds no
// reference to FImagesLink, which the destructor frees.
void TZCLImageComboBox::BeforeDestruction() {
  SetImages(nullptr);
  inherited::BeforeDestruction();
}

void TZCLImageComboBox::DeclareProperties(TClassDeclaration<TZCLImageComboBox>& D) {
  D.Property(u"Borders", &TZCLCustomEdit::GetBorders, &TZCLCustomEdit::SetBorders).Default(true);
  D.Property(u"Buttons", &TZCLCustomEdit::GetButtons, &TZCLCustomEdit::SetButtons);
  D.Property(u"ButtonsImages", &TZCLCustomEdit::GetButtonsImages, &TZCLCustomEdit::SetButtonsImages);
  D.Property(u"DropDownListSize", &TZCLCustomComboBox::GetDropDownListSize, &TZCLCustomComboBox::SetDropDownListSize)
      .Default(8);
  D.Property(u"Images", &TZCLImageComboBox::GetImages, &TZCLImageComboBox::SetImages);
  D.Property(u"Items", &TZCLImageComboBox::GetItems, &TZCLImageComboBox::SetItems);
  // Declared after Items, so a reader that follows this order has the items before it sets an
  // index into them.
  D.Property(u"ItemIndex", &TZCLBasicComboBox::GetItemIndex, &TZCLBasicComboBox::SetItemIndex).Default(-1);
  DeclareStyleProperties(D, false);
  D.Event(u"OnChange", &TZCLImageComboBox::OnChange);
  D.Event(u"OnDropDown", &TZCLImageComboBox::OnDropDown);
  D.Event(u"OnSelect", &TZCLImageComboBox::OnSelect);
  D.Event(u"OnCustomDrawItem", &TZCLImageComboBox::OnCustomDrawItem);
  D.Event(u"OnDeleteItemObject", &TZCLImageComboBox::OnDeleteItemObject);
  D.Event(u"OnGetDisplayItemGroupName", &TZCLImageComboBox::OnGetDisplayItemGroupName);
  D.Event(u"OnGetDisplayItemName", &TZCLImageComboBox::OnGetDisplayItemName);
}

// The old list is let go before the new one is taken, so the link is registered with one list at a
// time. The free notification makes the list tell this box when it is destroyed.
void TZCLImageComboBox::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImagesLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImagesLink);
    FImages->FreeNotification(this);
  }
  if (!GetComponentState().Contains(csDestroying)) FullRefresh();
}

void TZCLImageComboBox::ImagesChanged(TObject*) { FullRefresh(); }

void TZCLImageComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The image list is being destroyed, so the pointer is cleared before a later paint could use
  // it.
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

// Setting the index to its own value checks it against the new count: index 5 with three items
// left becomes 2.
void TZCLImageComboBox::ItemsUpdated() {
  if (GetComponentState().Contains(csDestroying)) return;
  // An index past the end becomes the new last item.
  SetItemIndex(FItemIndex);
  // The index may be the same while the item's text has changed, so the text is copied again here
  // and not left to ItemIndexChanged.
  if (FItemIndex >= 0) SetText(FItems->GetItem(FItemIndex)->GetText());
  Changed();
}

void TZCLImageComboBox::CalculateContent(const TRect& R) {
  inherited::CalculateContent(R);
  const TSize size = GetImageListSize(FImages, GetCurrentPPI());
  TRect content = GetContentRect();
  // Centres the image vertically: a content height of 20 and an image height of 16 put it 2 pixels
  // below the top.
  const Integer top = content.Top + (content.Height() - size.cy) / 2;
  FImageRect = TRect(content.Left, top, content.Left + size.cx, top + size.cy);
  // Moves the text past the image and a gap of 2 pixels at 96 DPI: with Left 4 and a 16 pixel
  // image, the text starts at 22. With width 0 the content stays as it was and the image rectangle
  // is empty.
  if (size.cx > 0) {
    content.Left = FImageRect.Right + ScaleByDPI(2, GetCurrentPPI());
    SetContentRect(content);
  }
}

void TZCLImageComboBox::DrawText(TCanvas* Canvas) {
  inherited::DrawText(Canvas);
  // Index -1 means that no item is selected, so there is no image index to read.
  if (FImages && FItemIndex >= 0)
    DrawImageListItem(Canvas, FImageRect, FImages, FItems->GetItem(FItemIndex)->GetImageIndex(), GetEnabled());
}

// The image is no place for a caret, so a click on it counts as one on the drop-down area.
bool TZCLImageComboBox::IsDropDownArea(Integer X, Integer Y) {
  return inherited::IsDropDownArea(X, Y) || FImageRect.Contains(TPoint(X, Y));
}

TZCLPopupWindow* TZCLImageComboBox::CreateDropDownWindow() {
  auto* window = TCustomForm::CreateNew<TZCLImageComboBoxDropDown>(this);
  // The nodes store image indexes, and these have meaning only with the same list that the box
  // draws from.
  window->GetList()->GetOptionsView()->GetNodes()->SetImages(FImages);
  return window;
}

void TZCLImageComboBox::ItemIndexChanged() {
  inherited::ItemIndexChanged();
  // With no selection the text is cleared, so the last item's text does not linger.
  SetText(FItemIndex >= 0 ? FItems->GetItem(FItemIndex)->GetText() : String());
}

void TZCLImageComboBoxDropDown::AddItems(TZCLTreeList* List) {
  TZCLImageComboBoxItems* items = static_cast<TZCLImageComboBox*>(FComboBox)->GetItems();
  for (Integer i = 0; i < items->GetCount(); ++i)
    AddItem(List, items->GetItem(i)->GetText())->SetImageIndex(items->GetItem(i)->GetImageIndex());
}

// ---- dialog search --------------------------------------------------------------------------

void TZCLCheckComboBoxUIInsightAdapter::EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const {
  // Offers the items' own texts to the search, not the names a display handler may put in the
  // list. An object of another type adds nothing.
  if (auto* box = dynamic_cast<TZCLCheckComboBox*>(Object))
    for (Integer i = 0; i < box->GetItems()->GetCount(); ++i) Builder->AddCandidate(box->GetItems()->GetItem(i)->GetText());
}

void TZCLImageComboBoxUIInsightAdapter::EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const {
  if (auto* box = dynamic_cast<TZCLImageComboBox*>(Object))
    for (Integer i = 0; i < box->GetItems()->GetCount(); ++i) Builder->AddCandidate(box->GetItems()->GetItem(i)->GetText());
}

void RegisterCheckComboBoxClasses() {
  RegisterPropertiesLazily<TZCLCheckComboBoxItem>();
  RegisterPropertiesLazily<TZCLCheckComboBox>();
  RegisterPropertiesLazily<TZCLImageComboBoxItem>();
  RegisterPropertiesLazily<TZCLImageComboBox>();
  // Only the two controls are registered by class for creation from a form. Their items are
  // created by the collections, which already know the item class.
  RegisterClasses({TZCLCheckComboBox::StaticClass(), TZCLImageComboBox::StaticClass()});
  TZCLUIInsight::Register<TZCLCheckComboBoxUIInsightAdapter>(TZCLCheckComboBox::StaticClass());
  TZCLUIInsight::Register<TZCLImageComboBoxUIInsightAdapter>(TZCLImageComboBox::StaticClass());
}
