/*
 * Lets plugins drive the program's edits, memos, combo boxes and edit buttons through numbered
 * properties and result codes. Simple properties are mapped by name in ComponentCreated; the rest
 * are handled in the DoGet and DoSet overrides, which pass unknown identifiers on to the base
 * class. Edit commands reach the inner text editor through the virtual GetEditControl. The combo
 * boxes share one base that keeps the plugin's item objects in FItemObjects, parallel to the
 * control's items, while small overrides such as AddItem and DeleteItem change the control itself.
 */
#include "zeph/pluginui/ZEPH.Core.UI.Edits.h"

#include "rtl/RTL.Exceptions.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"

namespace {
// A text handed in where a string is required: null or any other object is refused.
bool RequiredText(IZEPHString* Intf, String& Text) { return Intf && TryPluginStringToStr(Intf, Text); }
}  // namespace

// ---- base edit ------------------------------------------------------------------------------------

void TZEPHUIBaseEditControl::ComponentCreated() {
  TZEPHUIWinControl::ComponentCreated();
  MapProperty(ZEPH_UI_EDIT_PROP_BORDERS, u"Borders", FObject);
  MapProperty(ZEPH_UI_EDIT_PROP_MAX_LENGTH, u"MaxLength", FObject);
  MapProperty(ZEPH_UI_EDIT_PROP_READ_ONLY, u"ReadOnly", FObject);
}

// Runs one command on the inner editor. GetEditControl is called inside Checked and not before it,
// because it can raise an exception when the control has no text editor.
template <class F>
HRESULT TZEPHUIBaseEditControl::OnEdit(F&& Body) {
  return Checked([&] {
    Body(GetEditControl());
    return S_OK;
  });
}

HRESULT TZEPHUIBaseEditControl::CopyToClipboard() {
  return OnEdit([](TCustomEdit* E) { E->CopyToClipboard(); });
}
HRESULT TZEPHUIBaseEditControl::CutToClipboard() {
  return OnEdit([](TCustomEdit* E) { E->CutToClipboard(); });
}
HRESULT TZEPHUIBaseEditControl::PasteFromClipboard() {
  return OnEdit([](TCustomEdit* E) { E->PasteFromClipboard(); });
}
HRESULT TZEPHUIBaseEditControl::SelectAll() {
  return OnEdit([](TCustomEdit* E) { E->SelectAll(); });
}
HRESULT TZEPHUIBaseEditControl::ClearSelection() {
  return OnEdit([](TCustomEdit* E) { E->ClearSelection(); });
}

// Selection length and start are read straight from the inner editor instead of being mapped by
// name like MaxLength, since they belong to the editor that GetEditControl returns and not to
// FObject.
void TZEPHUIBaseEditControl::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_EDIT_PROP_SEL_LENGTH) {
    Value = GetEditControl()->GetSelLength();
  } else if (PropertyID == ZEPH_UI_EDIT_PROP_SEL_START) {
    Value = GetEditControl()->GetSelStart();
  } else {
    TZEPHUIWinControl::DoGetValueAsInt32(PropertyID, Value, Result);
  }
}

void TZEPHUIBaseEditControl::DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_EDIT_PROP_SEL_LENGTH) {
    GetEditControl()->SetSelLength(Value);
  } else if (PropertyID == ZEPH_UI_EDIT_PROP_SEL_START) {
    GetEditControl()->SetSelStart(Value);
  } else {
    TZEPHUIWinControl::DoSetValueAsInt32(PropertyID, Value, Result);
  }
}

IPtr<IInterface> TZEPHUIBaseEditControl::DoGetValueAsObject(Integer PropertyID) {
  // The selected text and the whole text are wrapped in a new plugin string at each read, so the
  // plugin holds a snapshot that does not follow later typing.
  if (PropertyID == ZEPH_UI_EDIT_PROP_SEL_TEXT)
    return IPtr<IInterface>(MakePluginString(GetEditControl()->GetSelText()));
  if (PropertyID == ZEPH_UI_EDIT_PROP_TEXT) return IPtr<IInterface>(MakePluginString(GetEditControl()->GetText()));
  return TZEPHUIWinControl::DoGetValueAsObject(PropertyID);
}

void TZEPHUIBaseEditControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID != ZEPH_UI_EDIT_PROP_SEL_TEXT && PropertyID != ZEPH_UI_EDIT_PROP_TEXT) {
    TZEPHUIWinControl::DoSetValueAsObject(PropertyID, Value, Result);
    return;
  }
  String text;
  // The conversion comes before the editor is touched, so a refused object leaves text and
  // selection as they were.
  if (!TryPluginStringToStr(Value, text)) {
    Result = E_INVALIDARG;
    return;
  }
  // Setting the selected text replaces just the selection: with "bc" selected in "abcd", writing
  // "x" gives "axd". The other branch replaces the whole text.
  if (PropertyID == ZEPH_UI_EDIT_PROP_SEL_TEXT)
    GetEditControl()->SetSelText(text);
  else
    GetEditControl()->SetText(text);
}

// ---- edits with buttons ---------------------------------------------------------------------------

TZCLCustomEdit* TZEPHUIBaseButtonedEditControl::AsEdit() const { return dynamic_cast<TZCLCustomEdit*>(FObject); }

// The window handle is forced into being before the inner editor is asked for, so a property can
// be used on a control that has not been shown yet. A control of another class, or one still
// without an inner editor, raises an exception; callers can therefore use the result without a
// null test.
TCustomEdit* TZEPHUIBaseButtonedEditControl::GetEditControl() {
  auto* edit = dynamic_cast<TZCLCustomTextEdit*>(FObject);
  if (!edit) throw EInvalidOperation(u"The control has no text editor");
  edit->HandleNeeded();
  if (!edit->GetInnerEdit()) throw EInvalidOperation(u"The control has no text editor");
  return edit->GetInnerEdit();
}

void TZEPHUIBaseButtonedEditControl::BindEvents() {
  TZEPHUIBaseEditControl::BindEvents();
  TZCLCustomEdit* edit = AsEdit();
  // The default images are set only when the shared dialog data exists; a plugin can replace them
  // later through the button images property.
  if (TdmDialogsData* data = dmDialogsData()) edit->SetButtonsImages(data->GetSmallImages(edit));
  // The cast picks the base class that declares DoChanged, so that object and method pointer are
  // of the same type.
  edit->OnChange = TNotifyEvent(static_cast<TZEPHUIComponent*>(this), &TZEPHUIComponent::DoChanged);
}

void TZEPHUIBaseButtonedEditControl::UnbindEvents() {
  TZEPHUIBaseEditControl::UnbindEvents();
  // Unlike BindEvents, this tolerates a missing control: the cast gives null when FObject is null,
  // and there is nothing to unhook.
  if (TZCLCustomEdit* edit = AsEdit()) edit->OnChange = nullptr;
}

// Adds a button without a caption and returns its view, through which the plugin sets caption,
// image and the rest. Button is cleared first, so a failed call leaves null and not an earlier
// view.
HRESULT TZEPHUIBaseButtonedEditControl::AddButton(IInterface* EventsHandler, IPtr<IZEPHUIEditButton>& Button) {
  Button = nullptr;
  return Checked([&] {
    TZCLEditButtons* buttons = AsEdit()->GetButtons();
    TZCLEditButton* button = nullptr;
    buttons->BeginUpdate();
    // BeginUpdate needs exactly one EndUpdate. The handler closes the update when Add raises and
    // then passes the exception on; the line after the block does it on success.
    try {
      button = buttons->Add(String());
    } catch (...) {
      buttons->EndUpdate();
      throw;
    }
    buttons->EndUpdate();
    // The view is made after the update has ended. It registers itself with the button, so a later
    // GetButton returns this same view together with its events handler.
    Button = IPtr<IZEPHUIEditButton>(Create<TZEPHUIBaseButtonedEditButton>(EventsHandler, button));
    return S_OK;
  });
}

HRESULT TZEPHUIBaseButtonedEditControl::DeleteButton(Integer Index) {
  return Checked([&] {
    AsEdit()->GetButtons()->Delete(Index);
    return S_OK;
  });
}

HRESULT TZEPHUIBaseButtonedEditControl::DeleteButtonObject(IZEPHUIEditButton* Button) {
  return Checked([&] {
    // The checked lookup asks for the button class, which is what permits the static cast of its
    // result.
    auto* button = static_cast<TZCLEditButton*>(AdapterGetObjectChecked(Button, TZCLEditButton::StaticClass()));
    // Only a button of this edit: another control's button is not ours to free.
    if (!button || button->GetCollection() != AsEdit()->GetButtons()) return E_UNEXPECTED;
    Free(button);
    return S_OK;
  });
}

HRESULT TZEPHUIBaseButtonedEditControl::GetButton(Integer Index, IPtr<IZEPHUIEditButton>& Button) {
  Button = nullptr;
  return Checked([&] {
    // A button that already has a view comes back with that view and its handler. The null handler
    // matters just for a button without one, whose new view then reports no clicks to a plugin.
    Button = TZEPHUIBaseButtonedEditButton::ViewOf(AsEdit()->GetButtons()->GetItem(Index), nullptr);
    return S_OK;
  });
}

Integer TZEPHUIBaseButtonedEditControl::GetButtonCount() {
  // The method returns a number and has no room for a result code, so -1 marks a control in a bad
  // state; 0 means a usable edit without buttons.
  return CheckState() < 0 ? -1 : AsEdit()->GetButtons()->GetCount();
}

IPtr<IInterface> TZEPHUIBaseButtonedEditControl::DoGetValueAsObject(Integer PropertyID) {
  if (PropertyID == ZEPH_UI_EDIT_PROP_BUTTON_IMAGES) {
    IPtr<IInterface> adapter;
    // The adapter is requested with soReference, as the image list is shared with the edit and not
    // made for the plugin.
    TZEPHCoreAdaptersMap::GetAdapter(adapter, AsEdit()->GetButtonsImages(), soReference);
    return adapter;
  }
  return TZEPHUIBaseEditControl::DoGetValueAsObject(PropertyID);
}

void TZEPHUIBaseButtonedEditControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_EDIT_PROP_BUTTON_IMAGES) {
    // The class is checked before the cast, so an adapter of some other object is not taken for an
    // image list.
    AsEdit()->SetButtonsImages(
        static_cast<TCustomImageList*>(AdapterGetObjectChecked(Value, TCustomImageList::StaticClass())));
    return;
  }
  TZEPHUIBaseEditControl::DoSetValueAsObject(PropertyID, Value, Result);
}

// ---- edit -----------------------------------------------------------------------------------------

TComponent* TZEPHUIEditControl::CreateComponent(TComponent* Owner) { return Create<TZCLEdit>(Owner); }

void TZEPHUIEditControl::ComponentCreated() {
  TZEPHUIBaseButtonedEditControl::ComponentCreated();
  MapProperty(ZEPH_UI_EDIT_PROP_PASSWORD_CHAR, u"PasswordChar", FObject);
  MapProperty(ZEPH_UI_EDIT_PROP_TEXT_HINT, u"TextHint", FObject);
}

// ---- memo -----------------------------------------------------------------------------------------

TZCLMemo* TZEPHUIMemoControl::AsMemo() const { return dynamic_cast<TZCLMemo*>(FObject); }

TComponent* TZEPHUIMemoControl::CreateComponent(TComponent* Owner) {
  auto* memo = Create<TZCLMemo>(Owner);
  // Both scroll bars are on from the start.
  memo->SetScrollBars(ssBoth);
  return memo;
}

// As with the single-line edits, the handle comes first and the inner control second. The caret
// methods below also rely on this order.
TCustomEdit* TZEPHUIMemoControl::GetEditControl() {
  TZCLMemo* memo = AsMemo();
  memo->HandleNeeded();
  return memo->GetInnerMemo();
}

void TZEPHUIMemoControl::BindEvents() {
  TZEPHUIBaseEditControl::BindEvents();
  AsMemo()->OnChange = TNotifyEvent(static_cast<TZEPHUIComponent*>(this), &TZEPHUIComponent::DoChanged);
}

void TZEPHUIMemoControl::UnbindEvents() {
  TZEPHUIBaseEditControl::UnbindEvents();
  // The control may already be gone when events are unbound, hence the null test that BindEvents
  // does without.
  if (TZCLMemo* memo = AsMemo()) memo->OnChange = nullptr;
}

HRESULT TZEPHUIMemoControl::AddLine(IZEPHString* Text) {
  return Checked([&] {
    String text;
    // The text is checked before the memo is touched, so a null or foreign object answers
    // E_INVALIDARG and adds no line. Insert and the file methods follow the same pattern.
    if (!RequiredText(Text, text)) return E_INVALIDARG;
    AsMemo()->GetLines()->Add(text);
    return S_OK;
  });
}

HRESULT TZEPHUIMemoControl::Clear() {
  return Checked([&] {
    AsMemo()->GetLines()->Clear();
    return S_OK;
  });
}

HRESULT TZEPHUIMemoControl::Delete(Integer Index) {
  return Checked([&] {
    AsMemo()->GetLines()->Delete(Index);
    return S_OK;
  });
}

HRESULT TZEPHUIMemoControl::Insert(Integer Index, IZEPHString* Text) {
  return Checked([&] {
    String text;
    if (!RequiredText(Text, text)) return E_INVALIDARG;
    AsMemo()->GetLines()->Insert(Index, text);
    return S_OK;
  });
}

HRESULT TZEPHUIMemoControl::GetLine(Integer Index, IPtr<IZEPHString>& Text) {
  // Cleared outside Checked, so the plugin gets null even when the body does not run or the index
  // is refused.
  Text = nullptr;
  return Checked([&] {
    Text = MakePluginString(AsMemo()->GetLines()->GetStrings(Index));
    return S_OK;
  });
}

// Returns -1 when the control is in a bad state, which keeps that case apart from an empty memo
// with 0 lines.
Integer TZEPHUIMemoControl::GetLineCount() { return CheckState() < 0 ? -1 : AsMemo()->GetLines()->GetCount(); }

HRESULT TZEPHUIMemoControl::SetLine(Integer Index, IZEPHString* Text) {
  return Checked([&] {
    AsMemo()->GetLines()->SetStrings(Index, PluginStringToStr(Text));
    return S_OK;
  });
}

HRESULT TZEPHUIMemoControl::LoadFromFile(IZEPHString* FileName) {
  return Checked([&] {
    String name;
    if (!RequiredText(FileName, name)) return E_INVALIDARG;
    AsMemo()->GetLines()->LoadFromFile(name);
    return S_OK;
  });
}

HRESULT TZEPHUIMemoControl::SaveToFile(IZEPHString* FileName) {
  return Checked([&] {
    String name;
    if (!RequiredText(FileName, name)) return E_INVALIDARG;
    AsMemo()->GetLines()->SaveToFile(name);
    return S_OK;
  });
}

// A plugin stream that refuses to read, grow or write ends the call with E_UNEXPECTED.
HRESULT TZEPHUIMemoControl::LoadFromStream(IZEPHStream* Stream) {
  return Checked([&] {
    if (!Stream) return E_INVALIDARG;
    // The wrapper presents the plugin's stream as the program's own stream type. It lives on the
    // stack for this call, so the lines object must not keep its address.
    TZEPHStreamWrapper stream(Stream);
    AsMemo()->GetLines()->LoadFromStream(&stream);
    return S_OK;
  });
}

HRESULT TZEPHUIMemoControl::SaveToStream(IZEPHStream* Stream) {
  return Checked([&] {
    if (!Stream) return E_INVALIDARG;
    TZEPHStreamWrapper stream(Stream);
    AsMemo()->GetLines()->SaveToStream(&stream);
    return S_OK;
  });
}

void TZEPHUIMemoControl::DoGetValueAsInt64(Integer PropertyID, Int64& Value, HRESULT& Result) {
  if (PropertyID != ZEPH_UI_MEMO_PROP_CARET_POS) {
    TZEPHUIBaseEditControl::DoGetValueAsInt64(PropertyID, Value, Result);
    return;
  }
  // Called for its side effect: it creates the window handle, and with it the state the caret
  // position is read from. The returned editor is not needed.
  GetEditControl();
  const TPoint p = AsMemo()->GetCaretPos();
  // Packs the position into one number, Y in the upper 32 bits and X in the lower: X 5 and Y 2
  // give 2 * 4294967296 + 5 = 8589934597. The casts to Cardinal keep a negative X from spreading
  // its sign bits over Y.
  Value = Int64(UInt64(Cardinal(p.Y)) << 32 | Cardinal(p.X));
}

void TZEPHUIMemoControl::DoSetValueAsInt64(Integer PropertyID, Int64 Value, HRESULT& Result) {
  if (PropertyID != ZEPH_UI_MEMO_PROP_CARET_POS) {
    TZEPHUIBaseEditControl::DoSetValueAsInt64(PropertyID, Value, Result);
    return;
  }
  GetEditControl();
  // Reverses the packing of the getter: 8589934597 gives X 5 from the lower half and Y 2 from the
  // upper. The unsigned shift brings in zeros and no sign bits.
  AsMemo()->SetCaretPos(TPoint(Integer(Cardinal(UInt64(Value) & 0xFFFFFFFFu)), Integer(UInt64(Value) >> 32)));
}

// ---- combo boxes ----------------------------------------------------------------------------------

void TZEPHUIBaseComboBoxControl::DoAdd(IInterface* Item, Integer Data) {
  // The control's item is added first, so if that raises, FItemObjects has not grown. A null Item
  // still takes a slot, because an object is found by the same index as its text. What Data means
  // is up to the AddItem override.
  AddItem(PluginStringToStr(Item), Data);
  FItemObjects.emplace_back(Item);
}

HRESULT TZEPHUIBaseComboBoxControl::Add(IInterface* Item, Integer Data) {
  return Checked([&] {
    DoAdd(Item, Data);
    return S_OK;
  });
}

HRESULT TZEPHUIBaseComboBoxControl::AddList(IZEPHObjectList* List) {
  return Checked([&] {
    // A null list is accepted as nothing to add.
    if (!List) return S_OK;
    BeginItemsUpdate();
    try {
      const Integer count = List->GetCount();
      for (Integer i = 0; i < count; ++i) {
        void* obj = nullptr;
        // An entry that cannot be fetched is skipped in both the control and FItemObjects, so the
        // two stay parallel: three entries with a failing second one give two items, at 0 and 1.
        if (List->GetObject(i, IIDOf<IInterface>(), &obj) < 0 || !obj) continue;
        auto entry = IPtr<IInterface>::Adopt(static_cast<IInterface*>(obj));
        // The list carries no data per entry, so 0 is passed: unchecked in a check combo box,
        // image index 0 in an image combo box.
        DoAdd(entry.get(), 0);
      }
    } catch (...) {
      // Closes the update opened before the loop and passes the exception on. Entries added before
      // the failure stay.
      EndItemsUpdate();
      throw;
    }
    EndItemsUpdate();
    return S_OK;
  });
}

HRESULT TZEPHUIBaseComboBoxControl::Clear() {
  return Checked([&] {
    // Released outside the member: a plugin object's last reference may call back.
    std::vector<IPtr<IInterface>> objects;
    // After the swap the member is already empty, and the control's items go next; the references
    // are dropped when the local vector leaves scope, so a callback finds both sides cleared.
    objects.swap(FItemObjects);
    ClearItems();
    return S_OK;
  });
}

HRESULT TZEPHUIBaseComboBoxControl::Delete(Integer Index) {
  return Checked([&] {
    // The control deletes first, so if it refuses the index with an exception, the objects stay in
    // step with the items. Deleting 1 from A, B, C moves C from 2 to 1 on both sides.
    DeleteItem(Index);
    if (Index >= 0 && Index < Integer(FItemObjects.size())) {
      // The reference is moved out so that its release comes at the end of this block, after the
      // erase. Releasing it within the erase could let the plugin call back into a half-changed
      // vector.
      IPtr<IInterface> object = std::move(FItemObjects[Index]);
      FItemObjects.erase(FItemObjects.begin() + Index);
    }
    return S_OK;
  });
}

// The pointer is borrowed: FItemObjects keeps the reference, so a caller that holds on to it must
// take its own. An index outside the vector gives null, not an exception.
IInterface* TZEPHUIBaseComboBoxControl::ItemObject(Integer Index) const {
  return Index >= 0 && Index < Integer(FItemObjects.size()) ? FItemObjects[Index].get() : nullptr;
}

HRESULT TZEPHUIBaseComboBoxControl::GetItem(Integer Index, const TGUID& IID, void** Obj) {
  // The output is nulled before any check, so a failing call does not leave the plugin with a
  // stray pointer.
  if (Obj) *Obj = nullptr;
  return Checked([&] {
    if (Index < 0 || Index >= Integer(FItemObjects.size())) throw EListError(u"List index out of bounds");
    IInterface* object = FItemObjects[Index].get();
    // An item added with a null object, or one that lacks the requested interface, answers E_FAIL;
    // an index out of range raises EListError instead. On success QueryInterface has counted the
    // reference for the caller.
    if (!object || object->QueryInterface(IID, Obj) < 0) return E_FAIL;
    return S_OK;
  });
}

HRESULT TZEPHUIBaseComboBoxControl::SetItem(Integer Index, IInterface* Item) {
  return Checked([&] {
    if (Index < 0 || Index >= Integer(FItemObjects.size())) throw EListError(u"List index out of bounds");
    // The text changes first, so an exception there leaves the old object in place beside its old
    // text.
    SetItemText(Index, PluginStringToStr(Item));
    // Keeps the old object alive until the new one is stored; its release at the end of the body
    // may run plugin code, which then sees the finished item.
    IPtr<IInterface> old = std::move(FItemObjects[Index]);
    FItemObjects[Index] = IPtr<IInterface>(Item);
    return S_OK;
  });
}

void TZEPHUIBaseComboBoxControl::DoBeginUpdate() { BeginItemsUpdate(); }
void TZEPHUIBaseComboBoxControl::DoEndUpdate() { EndItemsUpdate(); }

// -- plain combo box --

namespace {
// These casts are unchecked: each helper may be used only by the control class whose
// CreateComponent makes that type. A null object stays null, so callers that can run without a
// control test FObject themselves.
TZCLComboBox* Combo(TObject* Object) { return static_cast<TZCLComboBox*>(Object); }
TZCLCheckComboBox* CheckCombo(TObject* Object) { return static_cast<TZCLCheckComboBox*>(Object); }
TZCLImageComboBox* ImageCombo(TObject* Object) { return static_cast<TZCLImageComboBox*>(Object); }
}  // namespace

TComponent* TZEPHUIComboBoxControl::CreateComponent(TComponent* Owner) { return Create<TZCLComboBox>(Owner); }

void TZEPHUIComboBoxControl::ComponentCreated() {
  TZEPHUIBaseComboBoxControl::ComponentCreated();
  MapProperty(ZEPH_UI_COMBO_PROP_AUTO_COMPLETE, u"AutoComplete", FObject);
  MapProperty(ZEPH_UI_COMBO_PROP_ITEM_INDEX, u"ItemIndex", FObject);
  MapProperty(ZEPH_UI_COMBO_PROP_TEXT, u"Text", FObject);
  MapProperty(ZEPH_UI_COMBO_PROP_MODE, u"Mode", FObject);
}

// One change per user action: typing counts in an editable box, picking in a pick list.
void TZEPHUIComboBoxControl::BindEvents() {
  TZEPHUIBaseComboBoxControl::BindEvents();
  // Both events are hooked and each handler filters by mode, so a mode changed later through its
  // property needs no new binding.
  Combo(FObject)->OnChange = TNotifyEvent(this, &TZEPHUIComboBoxControl::ComboChange);
  Combo(FObject)->OnSelect = TNotifyEvent(this, &TZEPHUIComboBoxControl::ComboSelect);
}

void TZEPHUIComboBoxControl::UnbindEvents() {
  TZEPHUIBaseComboBoxControl::UnbindEvents();
  if (FObject) Combo(FObject)->OnSelect = nullptr;
}

// The mode tests here and in ComboSelect exclude each other, so a user action that raises both
// events is passed to DoChanged once.
void TZEPHUIComboBoxControl::ComboChange(TObject* Sender) {
  if (FObject && Combo(FObject)->GetMode() == cbmEdit) DoChanged(Sender);
}

void TZEPHUIComboBoxControl::ComboSelect(TObject* Sender) {
  if (FObject && Combo(FObject)->GetMode() == cbmList) DoChanged(Sender);
}

IPtr<IInterface> TZEPHUIComboBoxControl::DoGetValueAsObject(Integer PropertyID) {
  if (PropertyID == ZEPH_UI_COMBO_PROP_ITEM_OBJECT) {
    // The index is negative when nothing is selected, and the plugin then gets null. Otherwise it
    // serves as an index into FItemObjects, which works only while the items keep the order in
    // which the base class tracks them.
    const Integer index = Combo(FObject)->GetItemIndex();
    return IPtr<IInterface>(index < 0 ? nullptr : ItemObject(index));
  }
  return TZEPHUIBaseComboBoxControl::DoGetValueAsObject(PropertyID);
}

// The plain combo box has no use for the Data number, so it is left unnamed and dropped.
void TZEPHUIComboBoxControl::AddItem(const String& Text, Integer) { Combo(FObject)->GetItems()->Add(Text); }
void TZEPHUIComboBoxControl::ClearItems() { Combo(FObject)->GetItems()->Clear(); }
void TZEPHUIComboBoxControl::DeleteItem(Integer Index) { Combo(FObject)->GetItems()->Delete(Index); }
void TZEPHUIComboBoxControl::SetItemText(Integer Index, const String& Text) {
  Combo(FObject)->GetItems()->SetStrings(Index, Text);
}
void TZEPHUIComboBoxControl::BeginItemsUpdate() { Combo(FObject)->GetItems()->BeginUpdate(); }
void TZEPHUIComboBoxControl::EndItemsUpdate() { Combo(FObject)->GetItems()->EndUpdate(); }

// -- check combo box --

TComponent* TZEPHUICheckComboBoxControl::CreateComponent(TComponent* Owner) { return Create<TZCLCheckComboBox>(Owner); }

void TZEPHUICheckComboBoxControl::ComponentCreated() {
  TZEPHUIBaseComboBoxControl::ComponentCreated();
  MapProperty(ZEPH_UI_CHECK_COMBO_PROP_TEXT, u"Text", FObject);
}

Integer TZEPHUICheckComboBoxControl::GetChecked(Integer Index) {
  if (CheckState() < 0) return 0;
  TZCLCheckComboBoxItems* items = CheckCombo(FObject)->GetItems();
  if (Index < 0 || Index >= items->GetCount()) return 0;
  // True is reported as -1, the LongBool form with all bits set, so callers should test for
  // nonzero and not for 1. A bad state and an index out of range both read as unchecked.
  return items->GetItem(Index)->GetChecked() ? -1 : 0;
}

HRESULT TZEPHUICheckComboBoxControl::SetChecked(Integer Index, LongBool Checked) {
  // The parameter named Checked hides the method of that name, so the state test and the exception
  // handling are written out here. Exceptions answer E_INVALIDARG, which covers an index the items
  // refuse.
  HRESULT r = CheckState();
  if (r < 0) return r;
  try {
    // Any nonzero value checks the item, so both 1 and -1 work.
    CheckCombo(FObject)->GetItems()->GetItem(Index)->SetChecked(Checked != 0);
    return S_OK;
  } catch (...) {
    return E_INVALIDARG;
  }
}

void TZEPHUICheckComboBoxControl::AddItem(const String& Text, Integer Data) {
  // Here Data is the initial check state: 0 adds the item unchecked, any other number checked.
  CheckCombo(FObject)->GetItems()->Add(Text, Data != 0);
}
void TZEPHUICheckComboBoxControl::ClearItems() { CheckCombo(FObject)->GetItems()->Clear(); }
void TZEPHUICheckComboBoxControl::DeleteItem(Integer Index) { CheckCombo(FObject)->GetItems()->Delete(Index); }
void TZEPHUICheckComboBoxControl::SetItemText(Integer Index, const String& Text) {
  CheckCombo(FObject)->GetItems()->GetItem(Index)->SetText(Text);
}
void TZEPHUICheckComboBoxControl::BeginItemsUpdate() { CheckCombo(FObject)->GetItems()->BeginUpdate(); }
void TZEPHUICheckComboBoxControl::EndItemsUpdate() { CheckCombo(FObject)->GetItems()->EndUpdate(); }

// -- image combo box --

TComponent* TZEPHUIImageComboBoxControl::CreateComponent(TComponent* Owner) { return Create<TZCLImageComboBox>(Owner); }

void TZEPHUIImageComboBoxControl::ComponentCreated() {
  TZEPHUIBaseComboBoxControl::ComponentCreated();
  MapProperty(ZEPH_UI_IMAGE_COMBO_PROP_IMAGES, u"Images", FObject);
  MapProperty(ZEPH_UI_IMAGE_COMBO_PROP_ITEM_INDEX, u"ItemIndex", FObject);
}

void TZEPHUIImageComboBoxControl::BindEvents() {
  TZEPHUIBaseComboBoxControl::BindEvents();
  // Only picking an item is reported, directly to DoChanged, with no filter by mode as in the
  // plain combo box.
  ImageCombo(FObject)->OnSelect = TNotifyEvent(static_cast<TZEPHUIComponent*>(this), &TZEPHUIComponent::DoChanged);
}

void TZEPHUIImageComboBoxControl::UnbindEvents() {
  TZEPHUIBaseComboBoxControl::UnbindEvents();
  // Stops the control from calling this object after unbinding; FObject may already be null by
  // then.
  if (FObject) ImageCombo(FObject)->OnSelect = nullptr;
}

Integer TZEPHUIImageComboBoxControl::GetImageIndex(Integer Index) {
  // Returns -1 for a bad state as well as for an index out of range, so a plugin cannot tell the
  // two apart from the result.
  if (CheckState() < 0) return -1;
  TZCLImageComboBoxItems* items = ImageCombo(FObject)->GetItems();
  if (Index < 0 || Index >= items->GetCount()) return -1;
  return items->GetItem(Index)->GetImageIndex();
}

HRESULT TZEPHUIImageComboBoxControl::SetImageIndex(Integer Index, Integer ImageIndex) {
  return Checked([&] {
    ImageCombo(FObject)->GetItems()->GetItem(Index)->SetImageIndex(ImageIndex);
    return S_OK;
  });
}

void TZEPHUIImageComboBoxControl::AddItem(const String& Text, Integer Data) {
  // Here Data is the image index of the new item.
  ImageCombo(FObject)->GetItems()->Add(Text, Data);
}
void TZEPHUIImageComboBoxControl::ClearItems() { ImageCombo(FObject)->GetItems()->Clear(); }
void TZEPHUIImageComboBoxControl::DeleteItem(Integer Index) { ImageCombo(FObject)->GetItems()->Delete(Index); }
void TZEPHUIImageComboBoxControl::SetItemText(Integer Index, const String& Text) {
  ImageCombo(FObject)->GetItems()->GetItem(Index)->SetText(Text);
}
void TZEPHUIImageComboBoxControl::BeginItemsUpdate() { ImageCombo(FObject)->GetItems()->BeginUpdate(); }
void TZEPHUIImageComboBoxControl::EndItemsUpdate() { ImageCombo(FObject)->GetItems()->EndUpdate(); }

// ---- edit buttons ---------------------------------------------------------------------------------

TZEPHUIBaseButtonedEditButton::TZEPHUIBaseButtonedEditButton(IInterface* EventsHandler, TZCLEditButton* Button)
    : TZEPHUIComponent(EventsHandler, nullptr) {
  // Attaches the view to a button that already exists; unlike the controls above, this class does
  // not create its component.
  SetObject(Button);
}

// Keeps to one view per button: the registered view is returned if there is one, and EventsHandler
// is then ignored. It is used only when a new view has to be made.
IPtr<IZEPHUIEditButton> TZEPHUIBaseButtonedEditButton::ViewOf(TZCLEditButton* Button, IInterface* EventsHandler) {
  if (auto view = TZCLObjectLinks::GetExtension<IZEPHUIEditButton>(Button)) return view;
  return IPtr<IZEPHUIEditButton>(Create<TZEPHUIBaseButtonedEditButton>(EventsHandler, Button));
}

void TZEPHUIBaseButtonedEditButton::ComponentCreated() {
  auto* button = static_cast<TZCLEditButton*>(FObject);
  static const Char* const names[] = {u"Caption", u"Enabled", u"Hint", u"Index", u"ImageIndex", u"Visible", u"Width"};
  // The position in the table sets the property number: Caption is 1, Enabled 2 and so on up to
  // Width as 7. Reordering the names would change the numbers plugins use, and a new name needs
  // the loop limit raised too.
  for (Integer i = 0; i < 7; ++i) MapProperty(i + 1, names[i], button);
  button->OnClick = TNotifyEvent(static_cast<TZEPHUIComponent*>(this), &TZEPHUIComponent::DoChanged);
  // The button holds its view: found again by GetButton, alive while the button is.
  TZCLObjectLinks::RegisterExtension(button, IPtr<IInterface>(static_cast<IZEPHUIEditButton*>(this)));
}

void TZEPHUIBaseButtonedEditButton::UnbindEvents() {
  // The handler is removed only if it is still this view's own; one that other code has set on the
  // button since then stays.
  if (auto* button = static_cast<TZCLEditButton*>(FObject))
    if (button->OnClick == TNotifyEvent(static_cast<TZEPHUIComponent*>(this), &TZEPHUIComponent::DoChanged))
      button->OnClick = nullptr;
}

void TZEPHUIBaseButtonedEditButton::BeforeDestruction() {
  // Unhooks the click before the base class starts its teardown, while FObject can still be used,
  // so the button is not left calling a destroyed view.
  UnbindEvents();
  TZEPHUIComponent::BeforeDestruction();
}
