#pragma once
// The object inspector's editors for skin objects: which editor serves which property of a skin
// object, the properties the inspector does not show, and the three command helpers of the main
// window (edit bindings, rename, edit place info). Every editor works on the live object the
// inspector shows and reports a successful edit through the inspector's change protocol. UI thread.

#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zse/controls/ZSE.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// ---- text ------------------------------------------------------------------------------------------

class TZEPHSETextPropertyEditor : public TZCLPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSETextPropertyEditor, TZCLPropertyEditor)
  RTL_INTERFACES(TZCLPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLPropertyEditor::TZCLPropertyEditor;
  // The text-field editor; OK writes through SetValue.
  void Execute() override;

 protected:
  virtual bool AllowFormatting() { return false; }
};

class TZEPHSETextExPropertyEditor : public TZEPHSETextPropertyEditor {
  ZCL_CLASS(TZEPHSETextExPropertyEditor, TZEPHSETextPropertyEditor)
 public:
  using TZEPHSETextPropertyEditor::TZEPHSETextPropertyEditor;

 protected:
  bool AllowFormatting() override { return true; }
};

// ---- resource IDs ----------------------------------------------------------------------------------

// An empty entry, then the sorted IDs of the loaded skin's resources of the inspected resource's
// own class.
class TZEPHSEResourceIDPropertyEditor : public TZCLPropertyEditor, public IZCLPropertyEditorValueList {
  ZCL_CLASS(TZEPHSEResourceIDPropertyEditor, TZCLPropertyEditor)
  RTL_INTERFACES(TZCLPropertyEditor, IZCLPropertyEditorValueList)
 public:
  using TZCLPropertyEditor::TZCLPropertyEditor;
  void GetValues(TZCLStringList* List) override;

 protected:
  virtual TClass ListedClass();
};

// As the resource ID editor, but always lists the skin's colours.
class TZEPHSEResourceColorIDPropertyEditor : public TZEPHSEResourceIDPropertyEditor {
  ZCL_CLASS(TZEPHSEResourceColorIDPropertyEditor, TZEPHSEResourceIDPropertyEditor)
 public:
  using TZEPHSEResourceIDPropertyEditor::TZEPHSEResourceIDPropertyEditor;

 protected:
  TClass ListedClass() override;
};

// ---- three-state flags -------------------------------------------------------------------------------

// Default, False, True; Default is drawn as "Default (<effective value>)".
class TZEPHSEDefaultBooleanPropertyEditor : public TZCLEnumPropertyEditor, public IZCLPropertyEditorCustomDraw {
  ZCL_CLASS(TZEPHSEDefaultBooleanPropertyEditor, TZCLEnumPropertyEditor)
  RTL_INTERFACES(TZCLEnumPropertyEditor, IZCLPropertyEditorCustomDraw)
 public:
  using TZCLEnumPropertyEditor::TZCLEnumPropertyEditor;
  // The text the value cell shows.
  String GetDisplayText();
  void Draw(TCanvas* Canvas, const TRect& Bounds, const TRect& ContentBounds) override;

 protected:
  // What Default stands for on the inspected object.
  virtual bool GetDefaultValue() = 0;
};

class TZEPHSEColorAllowColorationPropertyEditor : public TZEPHSEDefaultBooleanPropertyEditor {
  ZCL_CLASS(TZEPHSEColorAllowColorationPropertyEditor, TZEPHSEDefaultBooleanPropertyEditor)
 public:
  using TZEPHSEDefaultBooleanPropertyEditor::TZEPHSEDefaultBooleanPropertyEditor;

 protected:
  bool GetDefaultValue() override;
};

class TZEPHSETextureScalablePropertyEditor : public TZEPHSEDefaultBooleanPropertyEditor {
  ZCL_CLASS(TZEPHSETextureScalablePropertyEditor, TZEPHSEDefaultBooleanPropertyEditor)
 public:
  using TZEPHSEDefaultBooleanPropertyEditor::TZEPHSEDefaultBooleanPropertyEditor;

 protected:
  bool GetDefaultValue() override;
};

// ---- resources ---------------------------------------------------------------------------------------

// The value is the colour resource itself: typed colours go into the resource directly, and the
// picker applies to (and on Cancel restores) the resource, so neither reports to the inspector.
class TZEPHSEResourceColorPropertyEditor : public TZCLAlphaColorPropertyEditor {
  ZCL_CLASS(TZEPHSEResourceColorPropertyEditor, TZCLAlphaColorPropertyEditor)
 public:
  using TZCLAlphaColorPropertyEditor::TZCLAlphaColorPropertyEditor;
  // "<ID> - <colour text>", the colour text alone without an ID.
  String GetValue() override;
  TAlphaColor GetColor() override;
  bool HasAlpha() override;
  void SetColor(TAlphaColor Value) override;
  void Execute() override;

 protected:
  TZCLResourceColor* GetResource();
};

class TZEPHSEResourceFontPropertyEditor : public TZCLCustomFontPropertyEditor {
  ZCL_CLASS(TZEPHSEResourceFontPropertyEditor, TZCLCustomFontPropertyEditor)
 public:
  using TZCLCustomFontPropertyEditor::TZCLCustomFontPropertyEditor;
  String GetValue() override;
  void Draw(TCanvas* Canvas, const TRect& Bounds) override;
  void Execute() override;

 protected:
  TZCLResourceFont* GetResource();
};

// The current size of a skin element (Width, Height; ActualWidth, ActualHeight of a control's place
// info) in pixels of the design desktop, which draws the skin at its zoom: shown in skin pixels,
// as the place info's Size, the status bar and what the user types are.
class TZEPHSESkinPixelsPropertyEditor : public TZCLPropertyEditor {
  ZCL_CLASS(TZEPHSESkinPixelsPropertyEditor, TZCLPropertyEditor)
 public:
  using TZCLPropertyEditor::TZCLPropertyEditor;
  String GetValue() override;
};

// The width and the height of a control's place info: a typed value beyond the largest one the
// place info keeps is refused with a message that says it.
class TZEPHSEPlaceInfoSizePropertyEditor : public TZCLPropertyEditor {
  ZCL_CLASS(TZEPHSEPlaceInfoSizePropertyEditor, TZCLPropertyEditor)
 public:
  using TZCLPropertyEditor::TZCLPropertyEditor;
  void SetValue(const String& Value) override;
};

// Textures, skin textures, bare image sets and bitmaps, all through the texture editor.
class TZEPHSETexturePropertyEditor : public TZCLObjectPropertyEditor,
                                     public IZCLPropertyEditorDialog,
                                     public IZCLPropertyEditorCustomDraw {
  ZCL_CLASS(TZEPHSETexturePropertyEditor, TZCLObjectPropertyEditor)
  RTL_INTERFACES(TZCLObjectPropertyEditor, IZCLPropertyEditorDialog, IZCLPropertyEditorCustomDraw)
 public:
  using TZCLObjectPropertyEditor::TZCLObjectPropertyEditor;
  String GetValue() override;
  void Draw(TCanvas* Canvas, const TRect& Bounds, const TRect& ContentBounds) override;
  void Execute() override { EditTexture(); }
  // Reports a change whatever the dialog's result: the editor may have applied before Cancel.
  void EditTexture();
};

// ---- component references ------------------------------------------------------------------------

// The skin's named event handlers; Edit opens the handler's script, or offers to create one.
class TZEPHSEEventHandlerPropertyEditor : public TZCLCustomComponentPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSEEventHandlerPropertyEditor, TZCLCustomComponentPropertyEditor)
  RTL_INTERFACES(TZCLCustomComponentPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLCustomComponentPropertyEditor::TZCLCustomComponentPropertyEditor;
  void Execute() override;

 protected:
  void PopulateValues(TZCLStringList* List) override;
};

// The preview main scene's popup menus, then the skin's custom menus.
class TZEPHSEPopupMenuPropertyEditor : public TZCLCustomComponentPropertyEditor {
  ZCL_CLASS(TZEPHSEPopupMenuPropertyEditor, TZCLCustomComponentPropertyEditor)
 public:
  using TZCLCustomComponentPropertyEditor::TZCLCustomComponentPropertyEditor;

 protected:
  void PopulateValues(TZCLStringList* List) override;
};

// ---- objects edited in a dialog -------------------------------------------------------------------

class TZEPHSEPlacementPropertyEditor : public TZCLObjectPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSEPlacementPropertyEditor, TZCLObjectPropertyEditor)
  RTL_INTERFACES(TZCLObjectPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLObjectPropertyEditor::TZCLObjectPropertyEditor;
  void Execute() override;
};

class TZEPHSEScriptPropertyEditor : public TZCLObjectPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSEScriptPropertyEditor, TZCLObjectPropertyEditor)
  RTL_INTERFACES(TZCLObjectPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLObjectPropertyEditor::TZCLObjectPropertyEditor;
  void Execute() override;
};

class TZEPHSEDockSitePropertyEditor : public TZCLObjectPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSEDockSitePropertyEditor, TZCLObjectPropertyEditor)
  RTL_INTERFACES(TZCLObjectPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLObjectPropertyEditor::TZCLObjectPropertyEditor;
  void Execute() override;
};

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
