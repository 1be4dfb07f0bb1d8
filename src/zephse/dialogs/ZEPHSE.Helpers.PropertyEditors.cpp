/*
 * Connects inspector properties and editor commands to modal editing of live skin objects. Each
 * editor class has two ways in: an instance Execute, which works on the inspected property and
 * signals a change only after success, and static CanEdit and Edit, which take any object and need
 * no inspector. CanEdit is the gate: it accepts null and answers false, and Edit applies the same
 * test before touching the object.
 */
#include "zephse/dialogs/ZEPHSE.Helpers.PropertyEditors.h"

#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlaceInfoEditor.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

// Null while there is no Application object, in which case the name dialog gets no owner window.
HWND ApplicationWindow() { return Application ? Application->GetHandle() : nullptr; }

// The bindings editor dialog; false until it is available.
bool ExecuteBindingsEditor(TZSEBindings*) { return false; }

}  // namespace

// ---- place info ------------------------------------------------------------------------------------

void TZEPHSEPlaceInfoPropertyEditor::Execute() {
  // An Instance that is no skin control becomes null in the cast, and the static Execute turns
  // null into false, so no change is reported.
  if (Execute(dynamic_cast<TZSEControl*>(Instance))) DoChanged();
}

bool TZEPHSEPlaceInfoPropertyEditor::CanEdit(TObject* Object) { return dynamic_cast<TZSEControl*>(Object) != nullptr; }

bool TZEPHSEPlaceInfoPropertyEditor::Execute(TZSEControl* Control) {
  if (!Control || !Control->GetParent()) return false;
  return TZEPHSEPlaceInfoEditorForm::Execute(Control);
}

bool TZEPHSEPlaceInfoPropertyEditor::Edit(TObject* Object) {
  // The unchecked cast is valid only because CanEdit has already passed; keep the two in this
  // order.
  return CanEdit(Object) && Execute(static_cast<TZSEControl*>(Object));
}

// ---- bindings --------------------------------------------------------------------------------------

bool TZEPHSEBindingPropertyEditor::HasValue() {
  // A null property value, or one of another type, counts as having no value.
  auto* bindings = dynamic_cast<TZSECustomBindings*>(GetObjectProp(Instance, PropInfo));
  return bindings && bindings->GetCount() > 0;
}

void TZEPHSEBindingPropertyEditor::Execute() {
  if (auto* bindings = dynamic_cast<TZSEBindings*>(GetObjectProp(Instance, PropInfo)))
    if (ExecuteBindingsEditor(bindings)) DoChanged();
}

TZSEBindings* TZEPHSEBindingPropertyEditor::GetBindings(TObject* Object) {
  TZSEBindings* bindings = nullptr;
  // The lookup's result is ignored: bindings starts as null, so an object without them yields null
  // here.
  TryGetBindings(Object, bindings);
  return bindings;
}

bool TZEPHSEBindingPropertyEditor::CanEdit(TObject* Object) { return GetBindings(Object) != nullptr; }

bool TZEPHSEBindingPropertyEditor::Edit(TObject* Object) {
  TZSEBindings* bindings = GetBindings(Object);
  return bindings && ExecuteBindingsEditor(bindings);
}

// ---- name ------------------------------------------------------------------------------------------

void TZEPHSENamePropertyEditor::Execute() {
  String name = GetValue();
  if (TZEPHSEEditNameForm::Execute(ApplicationWindow(), name)) SetValue(name);
}

bool TZEPHSENamePropertyEditor::CanEdit(TObject* Object) {
  if (!Object || !IsPublishedProp(Object, u"Name")) return false;
  // A linked control is refused even though it publishes "Name".
  if (auto* control = dynamic_cast<TZSEControl*>(Object); control && control->IsLinked()) return false;
  // For forms the skin manager hook decides, and with no hook installed each form is refused.
  // Objects that are neither controls nor forms fall through to true.
  if (auto* form = dynamic_cast<TZSEBaseForm*>(Object))
    return TZSELayoutDockSite::IsSkinManagerForm && TZSELayoutDockSite::IsSkinManagerForm(form);
  return true;
}

bool TZEPHSENamePropertyEditor::Edit(TObject* Object) {
  if (!CanEdit(Object)) return false;
  // CanEdit has established that "Name" is published, which this read and the later write rely on.
  String name = GetStrProp(Object, u"Name");
  if (!TZEPHSEEditNameForm::Execute(ApplicationWindow(), name)) return false;
  SetStrProp(Object, u"Name", name);
  return true;
}

// ---- registrations ---------------------------------------------------------------------------------

namespace detail {
void PropertyEditorsInit() {}
}  // namespace detail
