/*
 * Creates the plugins' controls, forms and components on request and answers for a set of helper
 * interfaces. The constructor fills two tables that lead from an interface ID to a factory
 * function; CreateControl and CreateObject look up the ID, make the wrapper under the owner's
 * component and hand it out by QueryInterface. A null owner stands for FDefaultOwner, which lives
 * as long as the service. Exceptions inside the creating methods end as E_UNEXPECTED, so none
 * crosses into the plugin.
 */
#include "zeph/pluginui/ZEPH.Core.UI.Service.h"

#include "rtl/RTL.Exceptions.h"
#include "zeph/pluginui/ZEPH.Core.Services.GUI.Controls.h"
#include "zeph/pluginui/ZEPH.Core.Services.GUI.Dialogs.h"
#include "zeph/pluginui/ZEPH.Core.UI.Edits.h"
#include "zeph/pluginui/ZEPH.Core.UI.Forms.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"
#include "zeph/pluginui/ZEPH.Core.UI.Menus.h"
#include "zeph/pluginui/ZEPH.Core.UI.Pages.h"
#include "zeph/pluginui/ZEPH.Core.UI.Tray.h"
#include "zeph/pluginui/ZEPH.Core.UI.TreeList.h"

namespace {
// Each instantiation is a plain function with the same signature whatever T is, which lets classes
// of different types share one table.
template <class T>
TZEPHUIControl* MakeControl(IInterface* EventsHandler, TComponent* Owner) {
  return Create<T>(EventsHandler, Owner);
}

template <class T>
TZEPHUIComponent* MakeComponent(IInterface* EventsHandler, TComponent* Owner) {
  return Create<T>(EventsHandler, Owner);
}

// The interface is named by the caller, so the conversion to IInterface takes a definite path
// through it. The returned pointer holds the reference that keeps the helper alive.
template <class I>
IPtr<IInterface> Shared(I* Obj) {
  return IPtr<IInterface>(static_cast<IInterface*>(Obj));
}
}  // namespace

TZEPHCoreServiceUI::TZEPHCoreServiceUI() : FDefaultOwner(Create<TComponent>(static_cast<TComponent*>(nullptr))) {
  FExtraInterfaces = {
      Shared<IZEPHUIAuthDialog>(Create<TZEPHUIAuthDialog>()),
      Shared<IZEPHUIFileDialogs>(Create<TZEPHUIFileDialogs>()),
      Shared<IZEPHUIMessageDialog>(Create<TZEPHUIMessageBox>()),
      Shared<IZEPHUIInputDialog>(Create<TZEPHUIInputDialog>()),
      Shared<IZEPHUIColorSchema>(Create<TZEPHUIColorSchema>()),
      Shared<IZEPHUIMode>(Create<TZEPHUIMode>()),
  };
  // To add a control, add a pair whose class really supports the ID: CreateControl queries the new
  // object for the same ID and fails with E_UNEXPECTED if it is not found.
  FControlClasses = {
      {IIDOf<IZEPHUIBBCBox>(), MakeControl<TZEPHUIBBCControl>},
      {IIDOf<IZEPHUIBevel>(), MakeControl<TZEPHUIBevelControl>},
      {IIDOf<IZEPHUIBrandBox>(), MakeControl<TZEPHUIBrandBox>},
      {IIDOf<IZEPHUIButton>(), MakeControl<TZEPHUIButtonControl>},
      {IIDOf<IZEPHUICategory>(), MakeControl<TZEPHUICategoryControl>},
      {IIDOf<IZEPHUICheckBox>(), MakeControl<TZEPHUICheckBoxControl>},
      {IIDOf<IZEPHUICheckComboBox>(), MakeControl<TZEPHUICheckComboBoxControl>},
      {IIDOf<IZEPHUIComboBox>(), MakeControl<TZEPHUIComboBoxControl>},
      {IIDOf<IZEPHUIEdit>(), MakeControl<TZEPHUIEditControl>},
      {IIDOf<IZEPHUIGroupBox>(), MakeControl<TZEPHUIGroupBoxControl>},
      {IIDOf<IZEPHUIImage>(), MakeControl<TZEPHUIImageControl>},
      {IIDOf<IZEPHUIImageComboBox>(), MakeControl<TZEPHUIImageComboBoxControl>},
      {IIDOf<IZEPHUILabel>(), MakeControl<TZEPHUILabelControl>},
      {IIDOf<IZEPHUIMemo>(), MakeControl<TZEPHUIMemoControl>},
      {IIDOf<IZEPHUIPageControl>(), MakeControl<TZEPHUIPageControl>},
      {IIDOf<IZEPHUIPaintBox>(), MakeControl<TZEPHUIPaintBoxControl>},
      {IIDOf<IZEPHUIPanel>(), MakeControl<TZEPHUIPanelControl>},
      {IIDOf<IZEPHUIProgressBar>(), MakeControl<TZEPHUIProgressBarControl>},
      {IIDOf<IZEPHUIRadioBox>(), MakeControl<TZEPHUIRadioBoxControl>},
      {IIDOf<IZEPHUIScrollBox>(), MakeControl<TZEPHUIScrollBoxControl>},
      {IIDOf<IZEPHUISlider>(), MakeControl<TZEPHUISliderControl>},
      {IIDOf<IZEPHUISpinEdit>(), MakeControl<TZEPHUISpinEdit>},
      {IIDOf<IZEPHUISplitter>(), MakeControl<TZEPHUISplitterControl>},
      {IIDOf<IZEPHUITabControl>(), MakeControl<TZEPHUITabControl>},
      {IIDOf<IZEPHUITimeEdit>(), MakeControl<TZEPHUITimeEdit>},
      {IIDOf<IZEPHUITreeList>(), MakeControl<TZEPHUITreeList>},
      {IIDOf<IZEPHUIValidationLabel>(), MakeControl<TZEPHUIValidationLabelControl>},
  };
  // Both image list interfaces lead to the same class, so a plugin may ask for either one.
  FComponentClasses = {
      {IIDOf<IZEPHUIImageList>(), MakeComponent<TZEPHUIImageList>},
      {IIDOf<IZEPHUIImageList2>(), MakeComponent<TZEPHUIImageList>},
      {IIDOf<IZEPHUIPopupMenu>(), MakeComponent<TZEPHUIPopupMenu>},
      {IIDOf<IZEPHUITrayIcon>(), MakeComponent<TZEPHUITrayIcon>},
  };
}

TZEPHCoreServiceUI::~TZEPHCoreServiceUI() {
  // Components made without an owner belong to this one, and those that still exist are freed
  // along with it.
  Free(FDefaultOwner);
  FExtraInterfaces.clear();
}

// The service's own interfaces come first, then the helpers in the order of the list; the first to
// accept the ID wins. A helper is therefore reached only for an ID the service itself does not
// know.
HRESULT TZEPHCoreServiceUI::QueryInterface(const TGUID& IID, void** Obj) {
  if (InterfaceTableQuery<IZEPHServiceUI>(this, IID, Obj)) return S_OK;
  if (TZCLInterfacedObject::QueryInterface(IID, Obj) == S_OK) return S_OK;
  for (const auto& extra : FExtraInterfaces)
    if (extra->QueryInterface(IID, Obj) == S_OK) return S_OK;
  if (Obj) *Obj = nullptr;
  return E_NOINTERFACE;
}

// Raises rather than returning null for an owner it cannot use, so the factories below get a real
// component or are not called at all.
TComponent* TZEPHCoreServiceUI::OwnerComponent(IInterface* Owner) const {
  if (!Owner) return FDefaultOwner;
  auto* owner = static_cast<TComponent*>(AdapterGetObjectChecked(Owner, TComponent::StaticClass()));
  // An adapter standing for nothing is no owner either.
  if (!owner) throw EInvalidCast(TComponent::StaticClass()->ClassName());
  return owner;
}

HRESULT TZEPHCoreServiceUI::CreateControl(IInterface* Owner, IInterface* Parent, IZEPHString* Name,
                                          IInterface* EventsHandler, const TGUID& IID, void** Obj) {
  if (Obj) *Obj = nullptr;
  if (!IsMainThread()) return E_ACCESSDENIED;
  try {
    auto it = FControlClasses.find(IID);
    // An unknown ID is refused before the owner is even resolved, so a request wrong in both
    // respects gives E_INVALIDARG, not E_UNEXPECTED.
    if (it == FControlClasses.end()) return E_INVALIDARG;
    // This reference owns the control until the end: if a later step throws, releasing it disposes
    // of the half-prepared wrapper.
    IPtr<IZEPHUIControl> control(it->second(EventsHandler, OwnerComponent(Owner)));
    if (Parent) {
      // The placement is read, changed in one field and written back, so the other values stay as
      // the control had them. This comes before the parent is set, so the control enters its
      // parent with the alignment in place.
      TZEPHUIPlacement placement{};
      control->GetPlacement(placement);
      placement.Alignment = 1;
      control->SetPlacement(placement);
      control->SetValueAsObject(ZEPH_UI_PROP_PARENT, Parent);
    }
    if (Name) control->SetValueAsObject(ZEPH_UI_PROP_NAME, Name);
    // This gives the caller a reference of its own; the local one is dropped on return.
    if (control->QueryInterface(IID, Obj) != S_OK) throw Exception(u"GUI: unexpected cast error");
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCoreServiceUI::CreateForm(HWND OwnerWindow, Integer Flags, IZEPHString* Name, IInterface* EventsHandler,
                                       IPtr<IZEPHUIForm>& Form) {
  Form = nullptr;
  // Tested outside the try block, so a call from another thread gets its own code and no form is
  // begun.
  if (!IsMainThread()) return E_ACCESSDENIED;
  try {
    Form = IPtr<IZEPHUIForm>(Create<TZEPHUIFormControl>(Name, EventsHandler, OwnerWindow, Flags));
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCoreServiceUI::CreateObject(IInterface* Owner, IInterface* EventsHandler, const TGUID& IID, void** Obj) {
  if (Obj) *Obj = nullptr;
  try {
    // Handled ahead of the thread test, so this dialog can be requested from any thread. Owner
    // plays no part for it.
    if (IID == IIDOf<IZEPHUIProgressDialog>()) {
      IPtr<IZEPHUIProgressDialog> dialog(Create<TZEPHUIProgressDialog>(EventsHandler));
      return dialog->QueryInterface(IID, Obj);
    }
    if (!IsMainThread()) return E_ACCESSDENIED;
    auto it = FComponentClasses.find(IID);
    if (it == FComponentClasses.end()) return E_INVALIDARG;
    // Only a form wrapper keeps what it owns; anything else is refused before
    // anything is made.
    TZEPHUIFormControl* formWrapper = nullptr;
    if (Owner) {
      IPtr<IZEPHUIForm> form;
      // The interface alone is not enough: AddComponent belongs to the wrapper class, so another
      // implementation of IZEPHUIForm is refused too.
      formWrapper = Supports(Owner, form) ? dynamic_cast<TZEPHUIFormControl*>(form.get()) : nullptr;
      if (!formWrapper) return E_UNEXPECTED;
    }
    IPtr<IZEPHPropertyList2> wrapper(it->second(EventsHandler, OwnerComponent(Owner)));
    const HRESULT r = wrapper->QueryInterface(IID, Obj);
    // The form takes the wrapper only once the plugin has received it, so a failed query leaves
    // nothing in the form. Without a form, the caller's reference is what keeps the wrapper:
    // letting go of a popup menu created that way also frees its native menu.
    if (r == S_OK && formWrapper) formWrapper->AddComponent(wrapper.get());
    return r;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
