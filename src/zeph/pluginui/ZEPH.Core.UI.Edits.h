/*
 * Gives plugins COM-style interfaces to text boxes, memos and combo boxes, and declares the
 * wrapper classes that carry the calls out on the real controls. Calls arrive as interface methods
 * or as numbered properties, read and written through one accessor per value type. The base edit
 * wrapper does its work on whatever inner edit a subclass returns; the memo branches off there,
 * while the other line adds buttons and then combo box items. The combo layer pairs the control's
 * items with a private list of plugin objects and reaches the items themselves through hooks that
 * its subclasses fill in. Buttons get separate view objects.
 */
#pragma once
// The text-entry controls plugins get: the edit with buttons in its frame, the memo, and the
// combo boxes (plain, with check boxes, with images) whose items each carry a plugin object
// that the wrapper keeps beside the control's own items.

#include <vector>

#include "zeph/pluginui/ZEPH.Core.UI.h"
#include "vcl/VCL.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/core/ZEPH.Core.Forward.h"

// Property identifiers of the text-entry controls.
constexpr Integer ZEPH_UI_EDIT_PROP_BORDERS = 31;
constexpr Integer ZEPH_UI_EDIT_PROP_MAX_LENGTH = 32;
constexpr Integer ZEPH_UI_EDIT_PROP_READ_ONLY = 33;
constexpr Integer ZEPH_UI_EDIT_PROP_SEL_LENGTH = 34;
constexpr Integer ZEPH_UI_EDIT_PROP_SEL_START = 35;
constexpr Integer ZEPH_UI_EDIT_PROP_SEL_TEXT = 36;
constexpr Integer ZEPH_UI_EDIT_PROP_TEXT = 37;
// Numbers are unique only within one kind of control: 41 is the button images here and the caret
// position on a memo, which has no buttons. A combo box is also a buttoned edit, so its own
// properties must stay clear of 41.
constexpr Integer ZEPH_UI_EDIT_PROP_BUTTON_IMAGES = 41;
constexpr Integer ZEPH_UI_EDIT_PROP_PASSWORD_CHAR = 52;
constexpr Integer ZEPH_UI_EDIT_PROP_TEXT_HINT = 53;
// 64 bits: column low, line high, both from 0.
constexpr Integer ZEPH_UI_MEMO_PROP_CARET_POS = 41;
constexpr Integer ZEPH_UI_COMBO_PROP_AUTO_COMPLETE = 51;
constexpr Integer ZEPH_UI_COMBO_PROP_ITEM_INDEX = 52;
constexpr Integer ZEPH_UI_COMBO_PROP_ITEM_OBJECT = 53;
constexpr Integer ZEPH_UI_COMBO_PROP_TEXT = 54;
constexpr Integer ZEPH_UI_COMBO_PROP_MODE = 55;
// The numbers from 51 up are reused by each combo box. 51 is auto-complete on the plain one, the
// text on this one and the image list on the image one, so a property number means nothing until
// the kind of control is known.
constexpr Integer ZEPH_UI_CHECK_COMBO_PROP_TEXT = 51;
constexpr Integer ZEPH_UI_IMAGE_COMBO_PROP_IMAGES = 51;
constexpr Integer ZEPH_UI_IMAGE_COMBO_PROP_ITEM_INDEX = 52;

// Inheritance is virtual throughout because a wrapper reaches the same interface by two routes,
// through its base wrapper and through its own interface. With one shared base subobject,
// CopyToClipboard written once in TZEPHUIBaseEditControl also answers calls made through
// IZEPHUIEdit. Without it the derived wrappers would hold a second, unimplemented copy and stay
// abstract. The price is that static_cast cannot go from such a base down to a derived type.
struct IZEPHUIBaseEdit : virtual IZEPHUIWinControl {
  RTL_INTERFACE(IZEPHUIBaseEdit, IZEPHUIWinControl, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0182}")
  virtual HRESULT CopyToClipboard() = 0;
  virtual HRESULT CutToClipboard() = 0;
  virtual HRESULT PasteFromClipboard() = 0;
  virtual HRESULT SelectAll() = 0;
  virtual HRESULT ClearSelection() = 0;
};

// Properties 1 to 7: caption, enabled, hint, index, image index, visible, width.
struct IZEPHUIEditButton : virtual IZEPHPropertyList {
  // Adds no methods, so a button is read and changed through the inherited property list alone.
  RTL_INTERFACE(IZEPHUIEditButton, IZEPHPropertyList, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0183}")
};

struct IZEPHUIBaseButtonnedEdit : virtual IZEPHUIBaseEdit {
  RTL_INTERFACE(IZEPHUIBaseButtonnedEdit, IZEPHUIBaseEdit, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0184}")
  virtual HRESULT AddButton(IInterface* EventsHandler, IPtr<IZEPHUIEditButton>& Button) = 0;
  virtual HRESULT DeleteButton(Integer Index) = 0;
  virtual HRESULT DeleteButtonObject(IZEPHUIEditButton* Button) = 0;
  virtual HRESULT GetButton(Integer Index, IPtr<IZEPHUIEditButton>& Button) = 0;
  // Not a result code: the count, -1 once the control is gone.
  virtual Integer GetButtonCount() = 0;
};

// Adds nothing but an identity: its own GUID lets a plugin tell a plain edit from the other
// buttoned controls.
struct IZEPHUIEdit : virtual IZEPHUIBaseButtonnedEdit {
  RTL_INTERFACE(IZEPHUIEdit, IZEPHUIBaseButtonnedEdit, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0185}")
};

struct IZEPHUIMemo : virtual IZEPHUIBaseEdit {
  RTL_INTERFACE(IZEPHUIMemo, IZEPHUIBaseEdit, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0186}")
  virtual HRESULT AddLine(IZEPHString* Text) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Delete(Integer Index) = 0;
  virtual HRESULT Insert(Integer Index, IZEPHString* Text) = 0;
  virtual HRESULT GetLine(Integer Index, IPtr<IZEPHString>& Text) = 0;
  // Not a result code: the count, -1 once the control is gone.
  virtual Integer GetLineCount() = 0;
  virtual HRESULT SetLine(Integer Index, IZEPHString* Text) = 0;
  virtual HRESULT LoadFromFile(IZEPHString* FileName) = 0;
  virtual HRESULT LoadFromStream(IZEPHStream* Stream) = 0;
  virtual HRESULT SaveToFile(IZEPHString* FileName) = 0;
  virtual HRESULT SaveToStream(IZEPHStream* Stream) = 0;
};

struct IZEPHUIBaseComboBox : virtual IZEPHUIBaseButtonnedEdit {
  RTL_INTERFACE(IZEPHUIBaseComboBox, IZEPHUIBaseButtonnedEdit, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0187}")
  virtual HRESULT Add(IInterface* Item, Integer Data) = 0;
  virtual HRESULT AddList(IZEPHObjectList* List) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Delete(Integer Index) = 0;
  // The caller names the interface it wants because items are kept as bare IInterface pointers,
  // with no record of their real type.
  virtual HRESULT GetItem(Integer Index, const TGUID& IID, void** Obj) = 0;
  // Not a result code: the number of items.
  virtual Integer GetItemCount() = 0;
  virtual HRESULT SetItem(Integer Index, IInterface* Item) = 0;
};

struct IZEPHUIComboBox : virtual IZEPHUIBaseComboBox {
  RTL_INTERFACE(IZEPHUIComboBox, IZEPHUIBaseComboBox, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0188}")
};

struct IZEPHUICheckComboBox : virtual IZEPHUIBaseComboBox {
  RTL_INTERFACE(IZEPHUICheckComboBox, IZEPHUIBaseComboBox, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0189}")
  // Not a result code: -1 checked, else 0 (also for a bad index or a refused call).
  virtual Integer GetChecked(Integer Index) = 0;
  virtual HRESULT SetChecked(Integer Index, LongBool Checked) = 0;
};

struct IZEPHUIImageComboBox : virtual IZEPHUIBaseComboBox {
  RTL_INTERFACE(IZEPHUIImageComboBox, IZEPHUIBaseComboBox, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D018A}")
  // Not a result code: the image index, -1 for a bad index or a refused call.
  virtual Integer GetImageIndex(Integer Index) = 0;
  virtual HRESULT SetImageIndex(Integer Index, Integer ImageIndex) = 0;
};

// ---- wrappers --------------------------------------------------------------------------------------

class TZEPHUIBaseEditControl : public TZEPHUIWinControl, public virtual IZEPHUIBaseEdit {
  ZCL_CLASS(TZEPHUIBaseEditControl, TZEPHUIWinControl)
  RTL_INTERFACES(TZEPHUIWinControl, IZEPHUIBaseEdit)
 public:
  using TZEPHUIWinControl::TZEPHUIWinControl;
  HRESULT CopyToClipboard() override;
  HRESULT CutToClipboard() override;
  HRESULT PasteFromClipboard() override;
  HRESULT SelectAll() override;
  HRESULT ClearSelection() override;

 protected:
  // The inner edit that does the text work, its window made; raises when the control has none.
  virtual TCustomEdit* GetEditControl() = 0;
  void ComponentCreated() override;
  void DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) override;
  void DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) override;
  // Has no Result parameter, unlike the other accessors here, so a null return is the only sign,
  // short of an exception, that there is no object to give.
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;

 private:
  // Private and without a body here, so derived wrappers cannot call it and it can be instantiated
  // only where its definition is visible.
  template <class F>
  HRESULT OnEdit(F&& Body);
};

class TZEPHUIBaseButtonedEditControl : public TZEPHUIBaseEditControl, public virtual IZEPHUIBaseButtonnedEdit {
  ZCL_CLASS(TZEPHUIBaseButtonedEditControl, TZEPHUIBaseEditControl)
  RTL_INTERFACES(TZEPHUIBaseEditControl, IZEPHUIBaseButtonnedEdit)
 public:
  using TZEPHUIBaseEditControl::TZEPHUIBaseEditControl;
  HRESULT AddButton(IInterface* EventsHandler, IPtr<IZEPHUIEditButton>& Button) override;
  HRESULT DeleteButton(Integer Index) override;
  HRESULT DeleteButtonObject(IZEPHUIEditButton* Button) override;
  HRESULT GetButton(Integer Index, IPtr<IZEPHUIEditButton>& Button) override;
  Integer GetButtonCount() override;
  TZCLCustomEdit* AsEdit() const;

 protected:
  // Two controls are in play: AsEdit gives the framed control that carries the buttons, this gives
  // the inner edit that holds the text. The combo box wrappers inherit this version, so clipboard
  // and selection calls work on them without code of their own.
  TCustomEdit* GetEditControl() override;
  // Whatever is hooked here has to be unhooked in UnbindEvents, since a handler left on the
  // control would go on pointing at this wrapper.
  void BindEvents() override;
  void UnbindEvents() override;
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  void DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) override;
};

class TZEPHUIEditControl : public TZEPHUIBaseButtonedEditControl, public virtual IZEPHUIEdit {
  ZCL_CLASS(TZEPHUIEditControl, TZEPHUIBaseButtonedEditControl)
  RTL_INTERFACES(TZEPHUIBaseButtonedEditControl, IZEPHUIEdit)
 public:
  using TZEPHUIBaseButtonedEditControl::TZEPHUIBaseButtonedEditControl;

 protected:
  TComponent* CreateComponent(TComponent* Owner) override;
  void ComponentCreated() override;
};

class TZEPHUIMemoControl : public TZEPHUIBaseEditControl, public virtual IZEPHUIMemo {
  ZCL_CLASS(TZEPHUIMemoControl, TZEPHUIBaseEditControl)
  RTL_INTERFACES(TZEPHUIBaseEditControl, IZEPHUIMemo)
 public:
  using TZEPHUIBaseEditControl::TZEPHUIBaseEditControl;
  HRESULT AddLine(IZEPHString* Text) override;
  HRESULT Clear() override;
  HRESULT Delete(Integer Index) override;
  HRESULT Insert(Integer Index, IZEPHString* Text) override;
  HRESULT GetLine(Integer Index, IPtr<IZEPHString>& Text) override;
  Integer GetLineCount() override;
  HRESULT SetLine(Integer Index, IZEPHString* Text) override;
  HRESULT LoadFromFile(IZEPHString* FileName) override;
  HRESULT LoadFromStream(IZEPHStream* Stream) override;
  HRESULT SaveToFile(IZEPHString* FileName) override;
  HRESULT SaveToStream(IZEPHStream* Stream) override;
  TZCLMemo* AsMemo() const;

 protected:
  TComponent* CreateComponent(TComponent* Owner) override;
  TCustomEdit* GetEditControl() override;
  void BindEvents() override;
  void UnbindEvents() override;
  void DoGetValueAsInt64(Integer PropertyID, Int64& Value, HRESULT& Result) override;
  void DoSetValueAsInt64(Integer PropertyID, Int64 Value, HRESULT& Result) override;
};

class TZEPHUIBaseComboBoxControl : public TZEPHUIBaseButtonedEditControl, public virtual IZEPHUIBaseComboBox {
  ZCL_CLASS(TZEPHUIBaseComboBoxControl, TZEPHUIBaseButtonedEditControl)
  RTL_INTERFACES(TZEPHUIBaseButtonedEditControl, IZEPHUIBaseComboBox)
 public:
  using TZEPHUIBaseButtonedEditControl::TZEPHUIBaseButtonedEditControl;
  HRESULT Add(IInterface* Item, Integer Data) override;
  HRESULT AddList(IZEPHObjectList* List) override;
  HRESULT Clear() override;
  HRESULT Delete(Integer Index) override;
  HRESULT GetItem(Integer Index, const TGUID& IID, void** Obj) override;
  // Counts the stored objects and does not ask the control, so it gives no sign of whether the
  // control still exists.
  Integer GetItemCount() override { return Integer(FItemObjects.size()); }
  // An item is a text in the control and an object in the list, so replacing it concerns both, the
  // text by way of SetItemText.
  HRESULT SetItem(Integer Index, IInterface* Item) override;

 protected:
  // On the control's own items.
  virtual void AddItem(const String& Text, Integer Data) = 0;
  // The overrides of these hooks cannot see FItemObjects, which is private to this class. Keeping
  // both lists in step is therefore the base's job, and a hook called on its own puts them out of
  // step.
  virtual void ClearItems() = 0;
  // Takes the item out of the control only. With items A, B, C, deleting index 1 here alone leaves
  // C's text at index 1 beside B's object, and every later index is off by one as well.
  virtual void DeleteItem(Integer Index) = 0;
  virtual void SetItemText(Integer Index, const String& Text) = 0;
  // Needs a matching EndItemsUpdate on every way out, exceptions included.
  virtual void BeginItemsUpdate() = 0;
  virtual void EndItemsUpdate() = 0;
  void DoBeginUpdate() override;
  void DoEndUpdate() override;
  // The object of item Index; null outside the list.
  IInterface* ItemObject(Integer Index) const;

 private:
  // Returns nothing, so a failure can leave it only as an exception, whereas Add and AddList
  // answer with an HRESULT.
  void DoAdd(IInterface* Item, Integer Data);
  // Parallel to the control's items while they change through this wrapper only.
  std::vector<IPtr<IInterface>> FItemObjects;
};

// What each combo box wrapper does on its own control's items.
#define ZEPH_UI_COMBO_ITEMS_OVERRIDES()                            \
  void AddItem(const String& Text, Integer Data) override;         \
  void ClearItems() override;                                      \
  void DeleteItem(Integer Index) override;                         \
  void SetItemText(Integer Index, const String& Text) override;    \
  void BeginItemsUpdate() override;                                \
  void EndItemsUpdate() override;

class TZEPHUIComboBoxControl : public TZEPHUIBaseComboBoxControl, public virtual IZEPHUIComboBox {
  ZCL_CLASS(TZEPHUIComboBoxControl, TZEPHUIBaseComboBoxControl)
  RTL_INTERFACES(TZEPHUIBaseComboBoxControl, IZEPHUIComboBox)
 public:
  using TZEPHUIBaseComboBoxControl::TZEPHUIBaseComboBoxControl;

 protected:
  TComponent* CreateComponent(TComponent* Owner) override;
  void ComponentCreated() override;
  void BindEvents() override;
  void UnbindEvents() override;
  IPtr<IInterface> DoGetValueAsObject(Integer PropertyID) override;
  // Expands to the six item hooks that the base leaves pure; if one were missing the class could
  // not be created. The macro brings its own semicolons and takes the access level of the section
  // it stands in.
  ZEPH_UI_COMBO_ITEMS_OVERRIDES()

 private:
  // Has the shape of a VCL notification event, a single Sender argument, so it can be assigned to
  // one directly.
  void ComboChange(TObject* Sender);
  void ComboSelect(TObject* Sender);
};

class TZEPHUICheckComboBoxControl : public TZEPHUIBaseComboBoxControl, public virtual IZEPHUICheckComboBox {
  ZCL_CLASS(TZEPHUICheckComboBoxControl, TZEPHUIBaseComboBoxControl)
  RTL_INTERFACES(TZEPHUIBaseComboBoxControl, IZEPHUICheckComboBox)
 public:
  using TZEPHUIBaseComboBoxControl::TZEPHUIBaseComboBoxControl;
  // True is -1, as in a LongBool, so test the answer against 0 and not against 1. Because 0 also
  // covers a bad index, check Index against GetItemCount first when the difference matters.
  Integer GetChecked(Integer Index) override;
  HRESULT SetChecked(Integer Index, LongBool Checked) override;

 protected:
  TComponent* CreateComponent(TComponent* Owner) override;
  void ComponentCreated() override;
  ZEPH_UI_COMBO_ITEMS_OVERRIDES()
};

class TZEPHUIImageComboBoxControl : public TZEPHUIBaseComboBoxControl, public virtual IZEPHUIImageComboBox {
  ZCL_CLASS(TZEPHUIImageComboBoxControl, TZEPHUIBaseComboBoxControl)
  RTL_INTERFACES(TZEPHUIBaseComboBoxControl, IZEPHUIImageComboBox)
 public:
  using TZEPHUIBaseComboBoxControl::TZEPHUIBaseComboBoxControl;
  // VCL also uses -1 for "no image", so this answer alone does not prove that the index was bad.
  Integer GetImageIndex(Integer Index) override;
  HRESULT SetImageIndex(Integer Index, Integer ImageIndex) override;

 protected:
  TComponent* CreateComponent(TComponent* Owner) override;
  void ComponentCreated() override;
  void BindEvents() override;
  void UnbindEvents() override;
  ZEPH_UI_COMBO_ITEMS_OVERRIDES()
};

// A plugin's view of one button of an edit: not owned, kept alive by the button, E_HANDLE once
// the button is gone. Clicks reach the events handler given when the button was added.
class TZEPHUIBaseButtonedEditButton : public TZEPHUIComponent, public virtual IZEPHUIEditButton {
  ZCL_CLASS(TZEPHUIBaseButtonedEditButton, TZEPHUIComponent)
  RTL_INTERFACES(TZEPHUIComponent, IZEPHUIEditButton)
 public:
  // Button is a plain pointer that the view does not own, so the view must let go of it when the
  // button goes, even if a plugin still holds a reference.
  TZEPHUIBaseButtonedEditButton(IInterface* EventsHandler, TZCLEditButton* Button);
  // Runs before any destructor, while virtual calls still reach this class's overrides; inside a
  // base destructor they no longer would.
  void BeforeDestruction() override;
  // The view of Button, made (without an events handler) when it has none.
  static IPtr<IZEPHUIEditButton> ViewOf(TZCLEditButton* Button, IInterface* EventsHandler);

 protected:
  void ComponentCreated() override;
  void UnbindEvents() override;
};
