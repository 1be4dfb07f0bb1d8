/*
 * Turns published property values into editable, drawable inspector rows and picks the editor
 * class that serves each property. A lookup tries the registered entries first and falls back to a
 * default per type kind; the class found is then created for one property of one instance. An edit
 * asks the inspector through DoChanging, which may veto, then stores the value and reports it
 * through DoChanged. Entries and kind defaults are shared by the whole process. RegisterDefaults
 * refills both and drops earlier registrations, so further ones belong after it.
 */
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Strings.h"
#include "os/OS.Text.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"

namespace {

// Needed by SetComponent, because IsReadOnly does not count a class-typed property without a
// setter as read only.
[[noreturn]] void RaiseReadOnly(PPropInfo Prop) { throw EPropReadOnly(u"The %s is read only", {Prop->Name}); }

// An owner-less list that frees nothing of what its items carry.
struct TTempList {
  // Tied to the scope, so the early returns and exceptions in SetValue also release the list.
  TZCLStringList* List = Create<TZCLStringList>();
  ~TTempList() { Free(List); }
};

// A square of the bounds' height at their left, the text beside it, then the swatch.
void DrawSwatchAndText(TCanvas* Canvas, const TRect& Bounds, const String& Text, TAlphaColor Color,
                       IZCLObjectInspectorStyleSet* StyleSet) {
  // With Bounds (10, 0, 110, 20) the square spans 10 to 30 and the text starts at 32; after the
  // inflate below the swatch is (12, 2, 28, 18) and the hatch size is 8.
  TRect square(Bounds.Left, Bounds.Top, Bounds.Left + Bounds.Height(), Bounds.Bottom);
  TRect text(square.Right + 2, Bounds.Top, Bounds.Right, Bounds.Bottom);
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  CanvasDrawText(Canvas, text, Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  square.Inflate(-2, -2);
  // A cell 4 pixels high or less has no room left for a swatch; its text is already drawn by now.
  if (square.IsEmpty()) return;
  // The hatch goes under the colour so that it can show through a translucent one. An invalid
  // colour leaves the hatch alone.
  if (TZCLStyleHatch* hatch = StyleSet ? StyleSet->GetStyleHatch() : nullptr)
    hatch->Draw(Canvas, square, std::max(2, square.Height() / 2));
  if (TAlphaColorHelper::IsValid(Color)) FillRectAlpha(Canvas, square, Color);
}

}  // namespace

// ---- base editor ----------------------------------------------------------------------------

TZCLPropertyEditor::TZCLPropertyEditor(PPropInfo APropInfo, TPersistent* AInstance, IZCLObjectInspector* AInspector)
    : Inspector(AInspector), PropInfo(APropInfo), Instance(AInstance) {
  // Styles are optional: an inspector that does not implement the style set interface leaves
  // StyleSet null, and the drawing code has to test for that.
  if (Inspector) {
    IPtr<IZCLObjectInspectorStyleSet> styles;
    if (Supports(static_cast<IInterface*>(Inspector), styles)) StyleSet = styles.get();
  }
}

String TZCLPropertyEditor::GetName() { return PropInfo->Name; }

String TZCLPropertyEditor::GetValue() {
  try {
    return TRTTI::GetPropValueAsString(Instance, PropInfo);
  } catch (const Exception&) {
    // One failing getter must not stop the other rows from showing. Only Exception and its
    // descendants are turned into empty text.
    return String();
  }
}

// A read-only property and a veto both return silently. The inspector is asked with the raw text
// before it is converted, and a conversion that throws skips DoChanged, so a failed edit is not
// reported as a change.
void TZCLPropertyEditor::SetValue(const String& Value) {
  if (IsReadOnly() || !DoChanging(Value)) return;
  TRTTI::SetPropValueFromString(Instance, PropInfo, Value);
  DoChanged();
}

// What Value holds depends on the editor: the text here, an ordinal for colours and set elements,
// and an object's address as UInt64 for fonts and components.
bool TZCLPropertyEditor::DoChanging(const Variant& Value) { return !Inspector || Inspector->PropertyChanging(this, Value); }

void TZCLPropertyEditor::DoChanged() {
  if (Inspector) Inspector->PropertyChanged(this);
}

bool TZCLPropertyEditor::IsReadOnly() const { return !PropInfo->HasSetter() && PropInfo->PropType->Kind != tkClass; }

// Only a constant specifier counts. A property whose storing is decided in another way gives False
// here, whatever that decision would be at the moment.
bool TZCLPropertyEditor::IsNonStorable() const {
  return PropInfo->StoredKind == TStoredKind::Constant && !PropInfo->StoredConstant;
}

// ---- colours ----------------------------------------------------------------------------------

TAlphaColor TZCLAlphaColorPropertyEditor::GetColor() { return static_cast<TAlphaColor>(GetOrdProp(Instance, PropInfo)); }

String TZCLAlphaColorPropertyEditor::GetValue() { return TAlphaColorHelper::ToString(GetColor()); }

// Each branch ends in the virtual SetColor, so a descendant changes how a colour is stored without
// parsing text itself.
void TZCLAlphaColorPropertyEditor::SetValue(const String& Value) {
  // The texts GetValue shows for the two special colours read back as those colours, not as
  // hexadecimal digits.
  if (SameText(Value, TAlphaColorHelper::ToString(claNone)))
    SetColor(claNone);
  else if (SameText(Value, TAlphaColorHelper::ToString(claDefault)))
    SetColor(claDefault);
  else
    SetColor(TAlphaColorHelper::FromString(Value));
}

void TZCLAlphaColorPropertyEditor::SetColor(TAlphaColor Value) {
  // Unsigned, so that opaque colours stay positive: $FF0000FF is 4278190335 here but would be
  // -16776961 as an Integer.
  const Variant value(static_cast<Cardinal>(Value));
  if (!DoChanging(value)) return;
  TRTTI::SetPropValue(Instance, PropInfo, value);
  DoChanged();
}

void TZCLAlphaColorPropertyEditor::Execute() {
  // The picker works on this local copy, so a False result leaves the property untouched.
  TAlphaColor color = GetColor();
  if (TZCLPropertyEditorDialogs::ColorPicker && TZCLPropertyEditorDialogs::ColorPicker(color, HasAlpha()))
    SetColor(color);
}

void TZCLAlphaColorPropertyEditor::Draw(TCanvas* Canvas, const TRect& Bounds, const TRect&) {
  DrawSwatchAndText(Canvas, Bounds, GetValue(), GetColor(), StyleSet);
}

// The property holds a TColor, which has no alpha, so the colour is always reported as opaque
// (255).
TAlphaColor TZCLColorPropertyEditor::GetColor() {
  return TAlphaColorHelper::FromColor(static_cast<TColor>(GetOrdProp(Instance, PropInfo)), 255);
}

void TZCLColorPropertyEditor::SetColor(TAlphaColor Value) {
  // Compared before DoChanging, so picking the same colour again raises no events, unlike in the
  // base class.
  if (Value == GetColor()) return;
  // TColor is a signed type in the VCL, hence Integer here and not the Cardinal of the base class.
  const Variant value(static_cast<Integer>(TAlphaColorHelper::ToColor(Value)));
  if (!DoChanging(value)) return;
  TRTTI::SetPropValue(Instance, PropInfo, value);
  DoChanged();
}

// ---- Booleans and set elements -------------------------------------------------------------------

TComponent* TZCLBooleanPropertyEditor::CreateEditBox(const TZCLInplaceInfo& Params) {
  // Styled by the same method as the box in Draw, so that the live control and the painted cell
  // look alike.
  auto* box = Create<TZCLInplaceCheckBox>(Params);
  StyleCheckBox(box);
  return box;
}

// The cast is unchecked: callers must pass a TZCLInplaceCheckBox. Without a style set the box
// keeps its own look.
void TZCLBooleanPropertyEditor::StyleCheckBox(TObject* CheckBox) {
  auto* box = static_cast<TZCLInplaceCheckBox*>(CheckBox);
  if (!StyleSet) return;
  TZCLStyleTreeList* treeStyle = StyleSet->GetStyle();
  // A DPI of zero or less means there is nothing to scale to, so the box keeps its size.
  if (treeStyle && treeStyle->GetTargetDPI() > 0) box->ScaleForPPI(treeStyle->GetTargetDPI());
  box->SetResourceCollection(StyleSet->GetResourceCollection());
  TZCLStyleCheckBox* style = box->GetCheckBoxStyle();
  if (treeStyle) style->SetCollection(treeStyle->GetStyleCollection());
  style->GetTexture()->SetID(u"Buttons.Textures.CheckBox");
  if (TZCLStyleEdit* editStyle = StyleSet->GetStyleInplaceEdit()) {
    // Hover and pressed reuse the normal text colour, so the caption does not change under the
    // mouse; only the disabled state differs.
    style->GetColorText()->Assign(editStyle->GetColorText());
    style->GetColorTextHover()->Assign(editStyle->GetColorText());
    style->GetColorTextPressed()->Assign(editStyle->GetColorText());
    style->GetColorTextDisabled()->Assign(editStyle->GetColorTextDisabled());
  }
}

void TZCLBooleanPropertyEditor::Draw(TCanvas* Canvas, const TRect& Bounds, const TRect& ContentBounds) {
  TZCLInplaceInfo info;
  // A temporary box made for this one paint and released by the holder; it only lends its painting
  // to the canvas.
  TObjectHolder<TZCLInplaceCheckBox> box(Create<TZCLInplaceCheckBox>(info));
  box->SetParentFont(false);
  box->InplaceSetValue(GetValue());
  box->GetCheckBoxSubClass()->SetFlag(bfEnabled, box->GetEnabled());
  StyleCheckBox(box.Get());
  // Assigned after StyleCheckBox so that the canvas font has the last word over styling and
  // scaling.
  box->GetFont()->Assign(Canvas->GetFont());
  // The left edge comes from ContentBounds to line up with the text of other rows, while the other
  // edges use the whole cell. The layout must be calculated before Draw.
  box->GetCheckBoxSubClass()->Calculate(TRect(ContentBounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom));
  box->GetCheckBoxSubClass()->Draw(Canvas);
}

// APropInfo describes the whole set property, not the element; AElementIndex is the bit that this
// row reads and writes in it.
TZCLSetSubPropertyEditor::TZCLSetSubPropertyEditor(PPropInfo APropInfo, const String& AElementName,
                                                   TPersistent* AInstance, Integer AElementIndex,
                                                   IZCLObjectInspector* AInspector)
    : TZCLBooleanPropertyEditor(APropInfo, AInstance, AInspector), ElementIndex(AElementIndex), ElementName(AElementName) {}

// Cuts the element's own caption off the row path: "Font.Style.fsBold" gives "Font.Style". A path
// without a dot gives an empty text.
String TZCLSetSubPropertyEditor::GetFullName() {
  const size_t dot = FullName.rfind(u'.');
  return dot == String::npos ? String() : FullName.substr(0, dot);
}

String TZCLSetSubPropertyEditor::GetValue() {
  // The value is handled as 32 bits, and shifting by a count outside 0 to 31 is undefined in C++.
  // Such an element reads as False and ignores edits.
  if (ElementIndex < 0 || ElementIndex >= 32) return u"False";
  // With a value of 5 (binary 101), elements 0 and 2 read True and element 1 reads False.
  const auto value = static_cast<Cardinal>(GetOrdProp(Instance, PropInfo));
  return (value >> ElementIndex) & 1 ? u"True" : u"False";
}

void TZCLSetSubPropertyEditor::SetValue(const String& Value) {
  if (ElementIndex < 0 || ElementIndex >= 32) return;
  const auto current = static_cast<Cardinal>(GetOrdProp(Instance, PropInfo));
  const Cardinal bit = Cardinal(1) << ElementIndex;
  // With a current value of 5 and element 1, the bit is 2: "True" gives 7, while "False" gives 5
  // again and returns below without events. The other elements keep their bits.
  const Cardinal next = Value == u"True" ? current | bit : current & ~bit;
  if (next == current) return;
  const Variant value(static_cast<Integer>(next));
  if (!DoChanging(value)) return;
  TRTTI::SetPropValue(Instance, PropInfo, value);
  DoChanged();
}

// ---- fonts ------------------------------------------------------------------------------------

TFont* TZCLCustomFontPropertyEditor::GetFont() {
  // Null for an unset property and also for an object that is not a TFont, so callers must test
  // the result.
  return dynamic_cast<TFont*>(GetObjectProp(Instance, PropInfo));
}

void TZCLCustomFontPropertyEditor::Draw(TCanvas* Canvas, const TRect& Bounds) {
  TFont* font = GetFont();
  // A fresh TFont supplies the name and colour when the property is nil.
  TFont* copy = Create<TFont>();
  if (font) copy->Assign(font);
  // Only the name is taken over, so the preview keeps the row's text size. The canvas keeps this
  // name after the call.
  Canvas->GetFont()->SetName(copy->GetName());
  DrawSwatchAndText(Canvas, Bounds, GetValue(), TAlphaColorHelper::FromColor(copy->GetColor(), 255), StyleSet);
  Free(copy);
}

String TZCLFontPropertyEditor::GetValue() {
  TFont* font = GetFont();
  if (!font) return String();
  // A VCL font size can be negative, depending on how the height was given; -9 is shown as 9pt.
  return Format(u"%s, %dpt", {font->GetName(), std::abs(font->GetSize())});
}

// The dialog edits a copy, so neither cancelling nor a veto touches the real font. The veto is
// asked only after the dialog is accepted. The address given to the inspector is that of the copy,
// which is gone once Execute returns.
void TZCLFontPropertyEditor::Execute() {
  TFont* font = GetFont();
  if (!font || !TZCLPropertyEditorDialogs::FontPicker) return;
  TObjectHolder<TFont> copy(Create<TFont>());
  copy->Assign(font);
  if (TZCLPropertyEditorDialogs::FontPicker(copy.Get()) &&
      DoChanging(Variant(static_cast<UInt64>(reinterpret_cast<uintptr_t>(copy.Get()))))) {
    // Changes the existing font object in place, so no property setter is needed.
    font->Assign(copy.Get());
    DoChanged();
  }
}

// ---- component references ------------------------------------------------------------------------

TZCLCustomComponentPropertyEditor::TZCLCustomComponentPropertyEditor(PPropInfo APropInfo, TPersistent* AInstance,
                                                                     IZCLObjectInspector* AInspector)
    : TZCLPropertyEditor(APropInfo, AInstance, AInspector), PropertyClass(GetObjectPropClass(APropInfo)) {}

String TZCLCustomComponentPropertyEditor::GetDisplayName(TComponent* Component) {
  if (!Component) return String();
  if (!Component->GetName().empty()) return Component->GetName();
  return Format(u"<Components[%d]>", {Component->GetComponentIndex()});
}

String TZCLCustomComponentPropertyEditor::GetValue() {
  return GetDisplayName(dynamic_cast<TComponent*>(GetObjectProp(Instance, PropInfo)));
}

void TZCLCustomComponentPropertyEditor::GetValues(TZCLStringList* List) {
  // Each path out must reach EndUpdate, which is why the handler below calls it before rethrowing.
  List->BeginUpdate();
  try {
    PopulateValues(List);
    // Sorting comes before the two inserts, otherwise it would move the empty entry and the
    // current value from the top.
    List->SortLogical();
    List->Insert(0, String());
    const String current = GetValue();
    // If the candidates are Button2 and Button10 and the current value is Image1, the list reads
    // empty, Image1, Button2, Button10. An empty current value matches entry 0 and is not added
    // twice. The added entry carries no object, which SetValue relies on.
    if (List->IndexOf(current) < 0) List->Insert(1, current);
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

// The component travels with its name as the item's object, and SetValue takes it from there
// instead of searching by name again.
void TZCLCustomComponentPropertyEditor::AddComponent(TComponent* Component, TZCLStringList* List) {
  if (Component && !Component->GetName().empty() && Component->InheritsFrom(PropertyClass))
    List->Add(GetDisplayName(Component), Component);
}

// Covers direct children only: neither Owner itself nor anything owned by its components is added.
void TZCLCustomComponentPropertyEditor::AddOwnedComponents(TComponent* Owner, TZCLStringList* List) {
  if (!Owner) return;
  for (Integer i = 0; i < Owner->GetComponentCount(); ++i) AddComponent(Owner->GetComponent(i), List);
}

void TZCLCustomComponentPropertyEditor::AddComponents(const std::vector<TComponent*>& Components,
                                                      TZCLStringList* List) {
  for (TComponent* c : Components) AddComponent(c, List);
}

void TZCLCustomComponentPropertyEditor::SetValue(const String& Value) {
  // Handled before the list is consulted, because the empty entry carries no component and would
  // otherwise change nothing.
  if (Value.empty()) {
    SetComponent(nullptr);
    return;
  }
  // Built anew for each edit, so the text is matched against the components that exist now.
  TTempList values;
  GetValues(values.List);
  const Integer index = values.List->IndexOf(Value);
  if (index < 0) return;
  // The entry that stands for a current value owned elsewhere carries no component: choosing it
  // keeps the reference as it is.
  if (auto* component = dynamic_cast<TComponent*>(values.List->GetObjects(index))) SetComponent(component);
}

void TZCLCustomComponentPropertyEditor::SetComponent(TComponent* Value) {
  if (!DoChanging(Variant(static_cast<UInt64>(reinterpret_cast<uintptr_t>(Value))))) return;
  if (!Value || Value->InheritsFrom(PropertyClass)) {
    // Thrown before DoChanged, so the inspector hears of no change when nothing could be written.
    if (!PropInfo->HasSetter()) RaiseReadOnly(PropInfo);
    SetObjectProp(Instance, PropInfo, Value);
  }
  DoChanged();
}

void TZCLComponentPropertyEditor::PopulateValues(TZCLStringList* List) {
  if (!Instance || !Inspector) return;
  auto* inspected = dynamic_cast<TPersistent*>(Inspector->GetInspectedObject());
  if (!inspected) return;
  // Starts from the inspected object rather than Instance, so a reference inside a nested object
  // still finds the surrounding components. Owners that are not components are passed over: for a
  // collection item the walk goes through the collection to the component that owns it. The first
  // component found ends the search.
  for (TPersistent* p = inspected->GetOwner(); p; p = p->GetOwner())
    if (auto* owner = dynamic_cast<TComponent*>(p)) {
      AddOwnedComponents(owner, List);
      return;
    }
}

// ---- enumerations, objects, sets ---------------------------------------------------------------------

void TZCLEnumPropertyEditor::GetValues(TZCLStringList* List) {
  const TTypeData& data = PropInfo->PropType->Data;
  // The counter is Int64 so that it can pass a MaxValue at the Integer limit and end the loop. The
  // object slot holds a number, not a pointer: it must not be dereferenced or freed, and ordinal 0
  // appears as null.
  for (Int64 i = data.MinValue; i <= data.MaxValue; ++i)
    List->Add(GetEnumName(PropInfo->PropType, static_cast<Integer>(i)),
              reinterpret_cast<TObject*>(static_cast<intptr_t>(i)));
}

String TZCLObjectPropertyEditor::GetValue() {
  TObject* value = GetObjectProp(Instance, PropInfo);
  String text = value ? value->ToString() : String();
  // Reached for nil and for an object whose text is empty. The declared class name is used, or the
  // type's name if no class is known.
  if (text.empty()) {
    TClass cls = GetObjectPropClass(PropInfo);
    text = cls ? cls->ClassName() : PropInfo->PropType->Name;
  }
  return u"(" + text + u")";
}

// The base class returns an empty text when reading fails, so such a value shows as "[]".
String TZCLSetPropertyEditor::GetValue() { return u"[" + TZCLPropertyEditor::GetValue() + u"]"; }

// Every child shares the set's PropInfo and Instance, so an edit in one row rewrites the whole set
// value. A set type without element information gets no child rows.
void TZCLSetPropertyEditor::GetProperties(const TZCLPropertyEditorAddProc& Add) {
  PTypeInfo element = PropInfo->PropType->Data.CompType;
  if (!element) return;
  for (Int64 i = element->Data.MinValue; i <= element->Data.MaxValue; ++i)
    Add(Create<TZCLSetSubPropertyEditor>(PropInfo, GetEnumName(element, static_cast<Integer>(i)), Instance,
                                         static_cast<Integer>(i), Inspector));
}

// ---- registry ---------------------------------------------------------------------------------------

namespace {

// Created by the first Register and deleted by Finalize; null means that there are no entries.
std::vector<TZCLPropertyEditors::TPropertyInfo>* GEntries = nullptr;
// Indexed by type kind. A null slot means that properties of this kind are shown only if an entry
// matches them.
std::array<TZCLPropertyEditorClass, tkProcedure + 1> GKindDefaults{};

// Walks from Type up through its parents. Equal GUIDs count as the same interface even if the type
// records differ. Ancestor must not be null.
bool IsInterfaceAncestor(PTypeInfo Ancestor, PTypeInfo Type) {
  for (PTypeInfo t = Type; t; t = t->Data.IntfParent)
    if (t == Ancestor || (t->Data.Guid && Ancestor->Data.Guid && *t->Data.Guid == *Ancestor->Data.Guid)) return true;
  return false;
}

// Type descends from Ancestor (or is it): class inheritance or interface ancestry.
bool TypeDescends(PTypeInfo Type, PTypeInfo Ancestor) {
  // Identity comes first because it is the only match for kinds other than classes and interfaces:
  // an entry for one enumeration never serves another.
  if (Type == Ancestor) return true;
  if (!Type || !Ancestor || Type->Kind != Ancestor->Kind) return false;
  if (Type->Kind == tkClass)
    return Type->Data.ClassType && Ancestor->Data.ClassType && Type->Data.ClassType->InheritsFrom(Ancestor->Data.ClassType);
  if (Type->Kind == tkInterface) return IsInterfaceAncestor(Ancestor, Type);
  return false;
}

// An entry with an owner class needs an instance of that class, so a null Instance matches only
// entries without one. An empty name in the entry stands for every property, and names compare
// without regard to case.
bool Matches(const TZCLPropertyEditors::TPropertyInfo& E, PTypeInfo T, const TObject* Instance, const String& Name) {
  if (!TypeDescends(T, E.PropertyType)) return false;
  if (E.OwnerClass && (!Instance || !Instance->InheritsFrom(E.OwnerClass))) return false;
  return E.PropertyName.empty() || SameText(E.PropertyName, Name);
}

// Class types are made per use: two records of one class are one type.
bool SameType(PTypeInfo A, PTypeInfo B) {
  return A == B || (A && B && A->Kind == tkClass && B->Kind == tkClass && A->Data.ClassType == B->Data.ClassType);
}

// One advantage is enough for E to win: having an owner class, having a name, the exact type, a
// more derived type, or a more derived owner class. Equal entries return False, so the one found
// first stays.
bool IsBetter(const TZCLPropertyEditors::TPropertyInfo& E, const TZCLPropertyEditors::TPropertyInfo& Best, PTypeInfo T) {
  if (!Best.OwnerClass && E.OwnerClass) return true;
  if (Best.PropertyName.empty() && !E.PropertyName.empty()) return true;
  if (!SameType(Best.PropertyType, T) && SameType(E.PropertyType, T)) return true;
  if (!SameType(E.PropertyType, Best.PropertyType) && TypeDescends(E.PropertyType, Best.PropertyType)) return true;
  return Best.OwnerClass && E.OwnerClass && E.OwnerClass != Best.OwnerClass && E.OwnerClass->InheritsFrom(Best.OwnerClass);
}

}  // namespace

void TZCLPropertyEditors::Register(PTypeInfo PropertyType, TClass OwnerClass, const String& PropertyName,
                                   TZCLPropertyEditorClass EditorClass) {
  if (!GEntries) GEntries = new std::vector<TPropertyInfo>();
  TPropertyInfo info;
  info.OwnerClass = OwnerClass;
  info.EditorClass = EditorClass;
  if (OwnerClass) info.PropertyName = PropertyName;
  info.PropertyType = PropertyType;
  // Inserting at the front makes the newest of equal entries win, so a later registration
  // overrides an earlier one. It also invalidates references into the list obtained from
  // GetEntries.
  GEntries->insert(GEntries->begin(), std::move(info));
}

void TZCLPropertyEditors::RegisterKind(TTypeKind TypeKind, TZCLPropertyEditorClass EditorClass) {
  // Kinds beyond the table are ignored, and GetEditorClass gives null for them unless an entry
  // matches.
  if (static_cast<size_t>(TypeKind) < GKindDefaults.size()) GKindDefaults[TypeKind] = EditorClass;
}

void TZCLPropertyEditors::HideProperty(TClass OwnerClass, const String& PropertyName) {
  // The entry carries the property's own type, the owner class and the name, so it ranks above
  // general entries for that type; its null editor class is what hides the property.
  if (PPropInfo prop = ::GetPropInfo(OwnerClass, PropertyName))
    Register(prop->PropType, OwnerClass, PropertyName, nullptr);
}

void TZCLPropertyEditors::HideProperties(TClass OwnerClass, std::initializer_list<String> PropertyNames) {
  for (const String& name : PropertyNames) HideProperty(OwnerClass, name);
}

TZCLPropertyEditorClass TZCLPropertyEditors::GetEditorClass(PTypeInfo PropertyType, const TObject* Instance,
                                                            const String& PropertyName) {
  if (!PropertyType) return nullptr;
  const TPropertyInfo* best = nullptr;
  if (GEntries)
    for (const TPropertyInfo& e : *GEntries)
      if (Matches(e, PropertyType, Instance, PropertyName) && (!best || IsBetter(e, *best, PropertyType))) best = &e;
  // A match is final even when its editor class is null. Falling through to the kind default here
  // would bring hidden properties back.
  if (best) return best->EditorClass;
  const auto kind = static_cast<size_t>(PropertyType->Kind);
  return kind < GKindDefaults.size() ? GKindDefaults[kind] : nullptr;
}

TZCLPropertyEditorClass TZCLPropertyEditors::GetEditorClass(PPropInfo PropInfo, const TObject* Instance) {
  return PropInfo ? GetEditorClass(PropInfo->PropType, Instance, PropInfo->Name) : nullptr;
}

TZCLPropertyEditor* TZCLPropertyEditors::CreateEditor(PPropInfo PropInfo, TPersistent* Instance,
                                                      IZCLObjectInspector* Inspector) {
  TZCLPropertyEditorClass cls = GetEditorClass(PropInfo, Instance);
  // Creation goes through the class reference, so every registered class needs the constructor
  // described by TCreateSignature.
  return cls ? cls->Create<TZCLPropertyEditor>(PropInfo, Instance, Inspector) : nullptr;
}

const std::vector<TZCLPropertyEditors::TPropertyInfo>& TZCLPropertyEditors::GetEntries() {
  // Gives callers a valid reference to return while nothing is registered.
  static const std::vector<TPropertyInfo> empty;
  return GEntries ? *GEntries : empty;
}

void TZCLPropertyEditors::RegisterDefaults() {
  // Both stores are emptied first, so repeated calls do not pile up duplicate entries or keep old
  // kind defaults.
  Finalize();
  GKindDefaults.fill(nullptr);
  RegisterKind(tkClass, TZCLObjectPropertyEditor::StaticClass());
  RegisterKind(tkEnumeration, TZCLEnumPropertyEditor::StaticClass());
  RegisterKind(tkSet, TZCLSetPropertyEditor::StaticClass());
  for (TTypeKind kind : {tkFloat, tkInt64, tkInteger, tkLString, tkString, tkUString, tkWString, tkVariant})
    RegisterKind(kind, TZCLPropertyEditor::StaticClass());
  // Serves TComponent and its descendants, since matching follows inheritance. The owner class
  // makes it apply only when an instance is given; without one the lookup falls back to the object
  // editor.
  Register(TypeInfo<TComponent*>(), TPersistent::StaticClass(), String(), TZCLComponentPropertyEditor::StaticClass());
  // This entry and the ones below have no owner class, so they also match without an instance.
  // They take precedence over the kind defaults because entries are consulted first.
  Register(TypeInfoTAlphaColor(), nullptr, String(), TZCLAlphaColorPropertyEditor::StaticClass());
  Register(TypeInfoTColor(), nullptr, String(), TZCLColorPropertyEditor::StaticClass());
  Register(TypeInfo<bool>(), nullptr, String(), TZCLBooleanPropertyEditor::StaticClass());
  Register(TypeInfo<TFont*>(), nullptr, String(), TZCLFontPropertyEditor::StaticClass());
}

void TZCLPropertyEditors::Finalize() {
  delete GEntries;
  // Reset so that a second Finalize does no harm and a later Register starts a new list. The kind
  // defaults stay, so lookups by kind still answer afterwards.
  GEntries = nullptr;
}

void RegisterPropertyEditorClasses() { TZCLPropertyEditors::RegisterDefaults(); }

void FinalizePropertyEditors() { TZCLPropertyEditors::Finalize(); }
