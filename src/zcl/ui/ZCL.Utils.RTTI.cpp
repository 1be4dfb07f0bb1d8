/*
 * Property access by name, as text or as variants, layered on the global RTTI functions that the
 * `::` calls reach. Lookups yield a PPropInfo, and the readers and writers then take that
 * descriptor together with the object. Published properties come from the plain class lookup,
 * while wider visibilities first pass through GetRttiType, which raises for a class without type
 * information. Text conversion uses the invariant format settings for floats in both directions,
 * so a written value reads back the same under any locale. Nothing is cached here; no call depends
 * on an earlier one.
 */
#include "zcl/ui/ZCL.Utils.RTTI.h"

#include <cmath>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Utils.Common.h"

namespace {

[[noreturn]] void RaiseReadOnly(PPropInfo Prop) { throw EPropReadOnly(u"The %s is read only", {Prop->Name}); }

// True when something besides mvPublished is asked for: {mvPublished} gives false, {mvPublic,
// mvPublished} gives true. GetPropInfo uses it to avoid the full search, and its possible
// exception, for plain published lookups.
bool IsOtherVisibility(const TMemberVisibilities& Visibilities) {
  return !(Visibilities - TMemberVisibilities{mvPublished}).Empty();
}

}  // namespace

bool TRTTI::GetPropList(TClass AClass, std::vector<PPropInfo>& List) {
  // Cleared before the null test, so a False result leaves no stale entries from an earlier call.
  List.clear();
  if (!AClass) return false;
  List = ::GetPropList(AClass);
  return !List.empty();
}

bool TRTTI::GetPropList(const TObject* Obj, std::vector<PPropInfo>& List) {
  List.clear();
  return Obj && GetPropList(Obj->ClassType(), List);
}

// Walks from the object's class towards TObject and stops at the first class with a property
// table, so a class without its own table passes when an ancestor has one. Obj must not be null.
TClass TRTTI::GetRttiType(const TObject* Obj) {
  TClass cls = Obj->ClassType();
  // TObject's own (empty) table comes with any registration, so it does not count.
  bool declared = false;
  for (TClass c = cls; c && c != TObject::StaticClass() && !declared; c = c->ClassParent())
    declared = c->GetProperties() != nullptr;
  if (!declared) throw EInvalidOperation(u"The %s has no RTTI info", {cls->ClassName()});
  return cls;
}

bool TRTTI::FindProperty(TClass RttiType, StringView Name, PPropInfo& Prop) {
  // The first match in list order wins; Prop is set to null on failure, so callers need not
  // initialise it.
  for (PPropInfo p : ::GetPropList(RttiType, TMemberVisibilities::All()))
    if (p->Name == Name) {
      Prop = p;
      return true;
    }
  Prop = nullptr;
  return false;
}

PPropInfo TRTTI::GetPropInfo(const TObject* Obj, StringView Name, const TMemberVisibilities& Visibilities) {
  if (!Obj) return nullptr;
  // The published lookup comes first and does not go through GetRttiType, so a class without type
  // information simply gives null here.
  if (Visibilities.Contains(mvPublished))
    if (PPropInfo p = ::GetPropInfo(Obj->ClassType(), Name)) return p;
  if (IsOtherVisibility(Visibilities)) {
    PPropInfo p = nullptr;
    // FindProperty searches all visibilities, so the hit is checked against the requested set
    // afterwards. GetRttiType raises EInvalidOperation when the class chain declares no
    // properties.
    if (FindProperty(GetRttiType(Obj), Name, p) && Visibilities.Contains(p->Visibility) && p->IsInstanceProp())
      return p;
  }
  return nullptr;
}

// For "Font.Color" the loop looks up "Font", moves Obj to the font object and shortens Path to
// "Color"; with no dot left, the final lookup runs on the font object. An unknown name, a step
// that is not of class kind or a nil object on the way raises EPropertyError, and Obj then stays
// at the last object reached.
PPropInfo TRTTI::GetPropInfoByPath(TObject*& Obj, StringView Path, const TMemberVisibilities& Visibilities) {
  // Captures Obj by reference, so each lookup and its error text use the object reached so far.
  auto lookup = [&](StringView Name) {
    PPropInfo p = GetPropInfo(Obj, Name, Visibilities);
    if (!p)
      throw EPropertyError(u"Unknown property %s.%s", {Obj ? Obj->ClassName() : String(u"nil"), String(Name)});
    return p;
  };
  for (size_t dot = Path.find(u'.'); dot != StringView::npos; dot = Path.find(u'.')) {
    PPropInfo p = lookup(Path.substr(0, dot));
    if (p->PropType->Kind != tkClass)
      throw EPropertyError(u"Invalid property type: %s.%s", {Obj->ClassName(), p->Name});
    TObject* next = ::GetObjectProp(Obj, p);
    // Following a nil object would report the wrong property further down the path.
    if (!next) throw EPropertyError(u"Property %s.%s is not assigned", {Obj->ClassName(), p->Name});
    Obj = next;
    Path = Path.substr(dot + 1);
  }
  return lookup(Path);
}

// Starts at the object's actual class and goes up through the classes that declare the property
// themselves. Without Inherited only the nearest declaration counts; with it, older declarations
// are asked too until one carries the attribute. A Prop with no attributes of its own ends the
// search at once.
TCustomAttribute* TRTTI::GetAttribute(const TObject* Obj, PPropInfo Prop, TClass AttributeClass, bool Inherited) {
  if (!Obj || !Prop || Prop->GetAttributes().empty()) return nullptr;
  for (TClass cls = GetRttiType(Obj); cls; cls = cls->ClassParent()) {
    PPropInfo declared = GetDeclaredPropInfo(cls, Prop->Name);
    if (!declared) continue;
    if (TCustomAttribute* a = declared->GetAttribute(AttributeClass)) return a;
    if (!Inherited) break;
  }
  return nullptr;
}

bool TRTTI::IsUnsignedProp(PPropInfo Prop) {
  // An unsigned range kept in signed fields appears reversed: 0 to 4294967295 reads as 0 to -1, so
  // the minimum is not below the maximum.
  return Prop && Prop->PropType->Kind == tkInteger && Prop->PropType->Data.MinValue >= Prop->PropType->Data.MaxValue;
}

bool TRTTI::ShouldStore(const TObject* Obj, PPropInfo Prop) {
  // The kind test stands before the default comparison, so a method property never reaches
  // IsDefaultPropertyValue.
  return IsStoredProp(Obj, Prop) && Prop->PropType->Kind != tkMethod && !IsDefaultPropertyValue(Obj, Prop);
}

Variant TRTTI::GetPropValue(const TObject* Obj, PPropInfo Prop, bool PreferStrings) {
  if (!Obj) return Null();
  return ::GetPropValue(Obj, Prop, PreferStrings);
}

// Returns False for a null Prop or a value that cannot be converted, with Text empty. A null Obj
// skips the direct readers and goes through GetPropValue, which answers with a Null variant.
bool TRTTI::TryGetPropValueAsString(const TObject* Obj, PPropInfo Prop, String& Text) {
  Text.clear();
  if (!Prop) return false;
  // Texts taken as they are, without a variant between.
  if (Obj && Prop->HasGetter()) {
    switch (Prop->PropType->Kind) {
      case tkEnumeration:
        Text = GetEnumProp(Obj, Prop);
        return true;
      case tkSet:
        Text = GetSetProp(Obj, Prop, false);
        return true;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        Text = GetStrProp(Obj, Prop);
        return true;
      default:
        break;
    }
  }
  Variant value;
  // Only the conversion error means "no text"; an exception of another type, such as one raised by
  // a getter, passes through to the caller.
  try {
    value = GetPropValue(Obj, Prop, true);
  } catch (const EPropertyConvertError&) {
    return false;  // methods, interfaces and records have no text form
  }
  // Floats are formatted with invariant settings to match the StrToFloat call in
  // SetPropValueFromString.
  Text = VarIsFloat(value) ? FloatToStr(value.AsDouble(), InvariantFormatSettings()) : VarToStr(value);
  return true;
}

String TRTTI::GetPropValueAsString(const TObject* Obj, PPropInfo Prop) {
  String text;
  TryGetPropValueAsString(Obj, Prop, text);
  return text;
}

String TRTTI::GetPropValueAsString(const TObject* Obj, StringView Name) {
  if (!Obj) return String();
  return GetPropValueAsString(Obj, GetPropInfo(Obj, Name, {mvPublished}));
}

// A null Prop is ignored, which lets the overload by name pass on a failed lookup, but a property
// without a setter raises EPropReadOnly.
void TRTTI::SetPropValueFromString(TObject* Obj, PPropInfo Prop, const String& Text) {
  if (!Prop) return;
  if (!Prop->HasSetter()) RaiseReadOnly(Prop);
  switch (Prop->PropType->Kind) {
    case tkEnumeration: {
      Integer value = GetEnumValue(Prop->PropType, Text);
      // A text that is no element name may still be an ordinal. For an enumeration of 0 to 3, "2"
      // is stored as 2, while "7" and "abc" raise. TryStrToInt has to run first, because it fills
      // the value that the range tests read.
      if (value < 0) {
        const TTypeData& data = Prop->PropType->Data;
        if (!TryStrToInt(Text, value) || value < data.MinValue || value > data.MaxValue)
          throw EPropertyConvertError(u"Can't set \"%s\" to \"%s\"", {Text, Prop->Name});
      }
      SetOrdProp(Obj, Prop, value);
      break;
    }
    case tkFloat:
      SetFloatProp(Obj, Prop, StrToFloat(Text, InvariantFormatSettings()));
      break;
    default:
      ::SetPropValue(Obj, Prop, Variant(Text));
  }
}

void TRTTI::SetPropValueFromString(TObject* Obj, StringView Name, const String& Text) {
  if (!Obj) return;
  SetPropValueFromString(Obj, GetPropInfo(Obj, Name, {mvPublished}), Text);
}

// Unlike the text version this needs a non-null Prop. Numbers given to a boolean property are cut
// to their whole part first: 0.5 becomes False, -1 and 2 become True.
void TRTTI::SetPropValue(TObject* Obj, PPropInfo Prop, const Variant& Value) {
  if (!Prop->HasSetter()) RaiseReadOnly(Prop);
  if (IsBooleanProp(Prop) && VarIsNumeric(Value)) {
    SetBooleanProp(Obj, Prop, std::trunc(Value.AsDouble()) != 0);
    return;
  }
  ::SetPropValue(Obj, Prop, Value);
}

void TRTTI::SetBooleanProp(TObject* Obj, PPropInfo Prop, bool Value) { SetOrdProp(Obj, Prop, Value ? 1 : 0); }

TObject* TRTTI::GetObjectProp(const TObject* Obj, StringView Name, TClass MinClass) {
  if (!Obj) return nullptr;
  PPropInfo p = ::GetPropInfo(Obj->ClassType(), Name, TTypeKinds{tkClass});
  if (!p) return nullptr;
  TObject* value = ::GetObjectProp(Obj, p);
  // An object of the wrong class is reported as null, just like an unassigned property.
  if (value && MinClass && !value->InheritsFrom(MinClass)) return nullptr;
  return value;
}

// A matching object goes to Proc and is not searched further; only non-matching ones are entered.
// Components are skipped before the class test, so they are neither reported nor entered. An
// object held by two properties is reported twice, and an entered object whose class has no type
// information raises through GetRttiType.
void TRTTI::EnumObjects(TObject* Obj, TClass Wanted, const std::function<void(TObject*)>& Proc, bool Recursive,
                        const TMemberVisibilities& Visibilities) {
  for (PPropInfo p : ::GetPropList(GetRttiType(Obj), TMemberVisibilities::All())) {
    if (p->PropType->Kind != tkClass || !Visibilities.Contains(p->Visibility)) continue;
    TObject* value = ::GetObjectProp(Obj, p);
    if (!value || value->InheritsFrom(TComponent::StaticClass())) continue;
    if (value->InheritsFrom(Wanted))
      Proc(value);
    else if (Recursive)
      EnumObjects(value, Wanted, Proc, Recursive, Visibilities);
  }
}

