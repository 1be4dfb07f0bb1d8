#pragma once
// The object inspector's editors for skin objects: which editor serves which property of a skin
// object, the properties the inspector does not show, and the three command helpers of the main
// window (edit bindings, rename, edit place info). Every editor works on the live object the
// inspector shows and reports a successful edit through the inspector's change protocol. UI thread.

#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"

class TZSEBindings;
class TZSEControl;

// ---- command helpers --------------------------------------------------------------------------

class TZEPHSEPlaceInfoPropertyEditor : public TZCLObjectPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSEPlaceInfoPropertyEditor, TZCLObjectPropertyEditor)
  RTL_INTERFACES(TZCLObjectPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLObjectPropertyEditor::TZCLObjectPropertyEditor;
  void Execute() override;

  // Whether Object is a skin control.
  static bool CanEdit(TObject* Object);
  // False without a control or without a parent; else the place-info editor, true on OK.
  static bool Execute(TZSEControl* Control);
  static bool Edit(TObject* Object);
};

class TZEPHSEBindingPropertyEditor : public TZCLObjectPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSEBindingPropertyEditor, TZCLObjectPropertyEditor)
  RTL_INTERFACES(TZCLObjectPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLObjectPropertyEditor::TZCLObjectPropertyEditor;
  // Bindings without links are drawn dimmed.
  bool HasValue() override;
  void Execute() override;

  // Object's published "Bindings" when it holds a TZSEBindings, else null.
  static TZSEBindings* GetBindings(TObject* Object);
  static bool CanEdit(TObject* Object);
  // The bindings editor on Object's bindings; true on OK.
  static bool Edit(TObject* Object);
};

// The name is never typed inline: the edit-name dialog validates it.
class TZEPHSENamePropertyEditor : public TZCLPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSENamePropertyEditor, TZCLPropertyEditor)
  RTL_INTERFACES(TZCLPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLPropertyEditor::TZCLPropertyEditor;
  bool AllowInplaceEditing() override { return false; }
  void Execute() override;

  // Object publishes "Name", is no linked skin control, and is no skin form foreign to the loaded
  // skin.
  static bool CanEdit(TObject* Object);
  // The edit-name dialog over the application window; OK writes "Name". True on OK.
  static bool Edit(TObject* Object);
};

namespace detail {
void PropertyEditorsInit();
}  // namespace detail
