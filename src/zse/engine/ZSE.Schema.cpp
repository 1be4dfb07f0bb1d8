#include "zse/engine/ZSE.Schema.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Parsers.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/engine/ZSE.Types.h"

namespace {
constexpr TAlphaColor DefaultAlphaColor = 0x00010203;
const String SAnnotations = u"annotations";
const String SProperties = u"properties";
const String SProperty = u"property";
const String SName = u"name";
const String SValue = u"value";
const String SClass = u"class";
// Kinds whose value reads as text without failing: neither an object nor a method, interface or record.
const TTypeKinds PlainValueKinds{tkInteger, tkChar,   tkEnumeration, tkSet,      tkWChar,   tkInt64,
                                 tkFloat,   tkString, tkLString,     tkWString,  tkUString};

TZCLDictionary<TClass, TZSESchemaClassAdapterClass>* GAdapters = nullptr;
// Moves with every change of the adapters: what a thread remembers of an earlier one is dropped.
std::atomic<uint64_t> GAdaptersGeneration{1};

bool SameAsciiText(StringView A, StringView B) {
  return SameTokenText(A.data(), B.data(), static_cast<Integer>(A.size()), static_cast<Integer>(B.size()));
}

// The value of the node's first attribute of that name, read in place; empty when there is
// none. As GetValue, without the copy, and without making the element's list or string.
StringView AttributeValue(TZCLXMLNode* Node, StringView Name) { return Node->GetAttributeText(Name); }

// The published properties of a class, listed once per class on this thread: a skin loads
// thousands of elements of a few classes. A class's list is fixed once its properties are declared;
// the count guards against a class first listed before its declaration. Looked up by name ignoring
// ASCII case: an element names a few of a class's many properties.
struct TPublishedProps {
  // Names equal ignoring ASCII letter case hash alike: a-z and A-Z differ in bit 5 alone, which is
  // masked off. Property names are short and differ mostly in length and at their ends, so the
  // hash reads the length and at most the first and last four units, whatever the name's length.
  struct THashName {
    size_t operator()(StringView S) const {
      constexpr uint64_t Fold = 0xFFDFFFDFFFDFFFDFull;
      constexpr uint64_t Mix = 0x9E3779B97F4A7C15ull;
      const size_t n = S.size();
      uint64_t head = 0, tail = 0;
      if (n >= 4) {
        std::memcpy(&head, S.data(), sizeof head);
        std::memcpy(&tail, S.data() + n - 4, sizeof tail);
      } else if (n > 0) {
        std::memcpy(&head, S.data(), n * sizeof(Char));
      }
      const uint64_t h = ((head & Fold) * Mix ^ (tail & Fold) ^ n) * Mix;
      return static_cast<size_t>(h ^ h >> 32);
    }
  };
  struct TSameName {
    bool operator()(StringView A, StringView B) const { return SameAsciiText(A, B); }
  };
  std::vector<PPropInfo> List;
  // The first property of each name; Next links the others of that name (names that differ in
  // case alone), -1 ending the chain.
  std::unordered_map<StringView, Integer, THashName, TSameName> First;
  std::vector<Integer> Next;
};

const TPublishedProps& PublishedProps(TClass AClass) {
  thread_local std::unordered_map<TClass, TPublishedProps> tables;
  TPublishedProps& table = tables[AClass];
  if (table.List.size() == size_t(GetPropCount(AClass))) return table;
  table.List = GetPropList(AClass);
  table.First.clear();
  table.Next.assign(table.List.size(), -1);
  std::vector<Integer> last(table.List.size(), -1);
  for (Integer i = 0; i < Integer(table.List.size()); ++i) {
    const auto [it, added] = table.First.try_emplace(table.List[i]->Name, i);
    if (!added) table.Next[last[it->second]] = i;
    last[added ? i : it->second] = i;
  }
  return table;
}

bool IsComponentClass(PPropInfo Prop) {
  const TTypeData* data = GetTypeData(Prop->PropType);
  return data && data->ClassType && data->ClassType->InheritsFrom(TComponent::StaticClass());
}

String ObjectName(TObject* Object) {
  PPropInfo prop = GetPropInfo(Object, u"Name");
  if (!prop || !tkStrings.Contains(prop->PropType->Kind)) return String();
  return GetStrProp(Object, prop);
}
// Rectangles published as records have the text "left,top,right,bottom" (the form of rectangle
// objects and of the version converters); the generic text conversion knows no records.
bool IsRectProp(PPropInfo Prop) {
  return Prop->PropType->Kind == tkRecord && Prop->Accessor().ValueKey() == &detail::TValueKey<TRect>::Key;
}

}  // namespace

// ---- annotations -------------------------------------------------------------------------------

TZSEAnnotations::~TZSEAnnotations() { Clear(); }

void TZSEAnnotations::Clear() { FreeAndNil(FItems); }

bool TZSEAnnotations::IsEmpty() const { return !FItems || FItems->GetCount() == 0; }

void TZSEAnnotations::Load(TZCLXMLNode* Node) {
  Clear();
  if (!Node) return;
  for (Integer i = 0; i < Node->GetCount(); ++i) {
    TZCLXMLNode* child = Node->GetNode(i);
    if (!FItems) FItems = Create<TZCLStringsDictionary>();
    FItems->AddOrSetValue(child->GetAttributes()->GetValue(SName), child->GetNodeValue());
  }
}

void TZSEAnnotations::Save(TZCLXMLNode* Node) {
  if (!FItems) return;
  std::vector<std::pair<String, String>> items;
  FItems->Enum([&](const String& Key, const String& Value) { items.emplace_back(Key, Value); });
  std::sort(items.begin(), items.end());
  for (const auto& [name, value] : items) {
    TZCLXMLNode* item = Node->Add(u"item");
    item->GetAttributes()->SetValue(SName, name);
    item->SetNodeValue(value);
  }
}

String TZSEAnnotations::GetValue(const String& Name) {
  String value;
  if (FItems) FItems->TryGetValue(Name, value);
  return value;
}

TAlphaColor TZSEAnnotations::GetValueAsAlphaColor(const String& Name) {
  const String text = GetValue(Name);
  if (text.empty() || text.size() > 10) return DefaultAlphaColor;
  UInt64 value = 0;
  for (Char c : text) {
    if (c < u'0' || c > u'9') return DefaultAlphaColor;
    value = value * 10 + static_cast<UInt64>(c - u'0');
  }
  return value > 0xFFFFFFFFu ? DefaultAlphaColor : static_cast<TAlphaColor>(value);
}

void TZSEAnnotations::SetValue(const String& Name, const String& Value) {
  if (Value.empty()) {
    if (FItems) FItems->Remove(Name);
    return;
  }
  if (!FItems) FItems = Create<TZCLStringsDictionary>();
  FItems->AddOrSetValue(Name, Value);
}

void TZSEAnnotations::SetValueAsAlphaColor(const String& Name, TAlphaColor Value) {
  SetValue(Name, IntToStr(static_cast<Int64>(Value)));
}

// ---- class adapters ----------------------------------------------------------------------------

void SchemaRegisterClassAdapter(TZSESchemaClassAdapterClass AdapterClass) {
  if (!GAdapters) GAdapters = Create<TZCLDictionary<TClass, TZSESchemaClassAdapterClass>>();
  GAdapters->AddOrSetValue(AdapterClass->GetAdaptedClass(), AdapterClass);
  ++GAdaptersGeneration;
}

void SchemaUnregisterClassAdapter(TZSESchemaClassAdapterClass AdapterClass) {
  TZSESchemaClassAdapterClass registered = nullptr;
  if (GAdapters && GAdapters->TryGetValue(AdapterClass->GetAdaptedClass(), registered) && registered == AdapterClass) {
    GAdapters->Remove(AdapterClass->GetAdaptedClass());
    ++GAdaptersGeneration;
  }
}

TZSESchemaClassAdapterClass SchemaFindClassAdapter(const TObject* Object) {
  if (!Object || !GAdapters) return nullptr;
  // A load asks for the classes of its few kinds of property objects over and over: the answer
  // for each class is remembered by the thread instead of searching the class chain again.
  // A save asks for every property object: a few slots by the class's address come before the map.
  struct TRecent {
    TClass Class = nullptr;
    TZSESchemaClassAdapterClass Adapter = nullptr;
  };
  thread_local std::unordered_map<TClass, TZSESchemaClassAdapterClass> remembered;
  thread_local TRecent recent[16];
  thread_local uint64_t rememberedGeneration = 0;
  const uint64_t generation = GAdaptersGeneration.load(std::memory_order_acquire);
  if (rememberedGeneration != generation) {
    remembered.clear();
    for (TRecent& slot : recent) slot = TRecent();
    rememberedGeneration = generation;
  }
  const TClass objectClass = Object->ClassType();
  TRecent& slot = recent[(reinterpret_cast<uintptr_t>(objectClass) >> 4) % std::size(recent)];
  if (slot.Class == objectClass) return slot.Adapter;
  TZSESchemaClassAdapterClass adapter = nullptr;
  if (auto it = remembered.find(objectClass); it != remembered.end()) {
    adapter = it->second;
  } else {
    for (TClass c = objectClass; c && !adapter; c = c->ClassParent()) GAdapters->TryGetValue(c, adapter);
    remembered.emplace(objectClass, adapter);
  }
  slot = {objectClass, adapter};
  return adapter;
}

void SchemaInitialize() {
  if (!GAdapters) GAdapters = Create<TZCLDictionary<TClass, TZSESchemaClassAdapterClass>>();
  ++GAdaptersGeneration;
}

// ---- designer's values of bound properties -------------------------------------------------------

namespace {

using TBoundValue = TZSESchemaBoundValue;

struct TBoundWrite {
  PPropInfo Prop;
  TBoundValue Designed;  // the value before bindings took the property over
  TBoundValue Written;   // what the last binding wrote
};

// By object; empty until a binding writes while designing.
std::unordered_map<const TObject*, std::vector<TBoundWrite>>* GBoundWrites = nullptr;

bool IsBoundKind(PPropInfo Prop) {
  switch (Prop->PropType->Kind) {
    case tkInteger:
    case tkInt64:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return true;
    default:
      return false;
  }
}

bool IsStringKind(PPropInfo Prop) {
  const TTypeKind kind = Prop->PropType->Kind;
  return kind == tkString || kind == tkLString || kind == tkWString || kind == tkUString;
}

TBoundValue BoundValue(const TObject* Object, PPropInfo Prop) {
  TBoundValue value;
  if (Prop->PropType->Kind == tkFloat)
    value.Float = Prop->Accessor().GetFloat(Object);
  else if (IsStringKind(Prop))
    value.Str = Prop->Accessor().GetStr(Object);
  else
    value.Ord = Prop->Accessor().GetOrd(Object);
  return value;
}

TBoundWrite* FindBoundWrite(const TObject* Object, PPropInfo Prop) {
  if (GBoundWrites == nullptr) return nullptr;
  const auto it = GBoundWrites->find(Object);
  if (it == GBoundWrites->end()) return nullptr;
  for (TBoundWrite& write : it->second)
    if (write.Prop == Prop) return &write;
  return nullptr;
}

// Before is what the property held before a binding wrote it, After what it holds now.
void NoteBoundWrite(const TObject* Object, PPropInfo Prop, const TBoundValue& Before, const TBoundValue& After) {
  if (TBoundWrite* write = FindBoundWrite(Object, Prop)) {
    // Changed since a binding wrote it (the inspector, a dialog): the designer's value now.
    if (Before != write->Written) write->Designed = Before;
    write->Written = After;
    return;
  }
  if (Before == After) return;
  if (GBoundWrites == nullptr) GBoundWrites = new std::unordered_map<const TObject*, std::vector<TBoundWrite>>();
  (*GBoundWrites)[Object].push_back({Prop, Before, After});
}

// The begun writes: Begin and End come in pairs, and may nest.
std::vector<std::pair<PPropInfo, TBoundValue>> GBegun;

// The designer's value of Prop when a binding holds the property now: its text, and whether it
// is the property's default (not written then).
bool DesignedValueText(const TObject* Object, PPropInfo Prop, String& Text, bool& IsDefault) {
  const TBoundWrite* write = FindBoundWrite(Object, Prop);
  if (write == nullptr || BoundValue(Object, Prop) != write->Written) return false;
  const TBoundValue& value = write->Designed;
  switch (Prop->PropType->Kind) {
    case tkFloat:
      Text = FloatToStr(value.Float, InvariantFormatSettings());
      IsDefault = !Prop->IsNoDefault() && value.Float == Prop->FloatDefault;
      return true;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      Text = value.Str;
      IsDefault = !Prop->IsNoDefault() && value.Str == Prop->StringDefault;
      return true;
    case tkEnumeration:
      Text = GetEnumName(Prop->PropType, static_cast<Integer>(value.Ord));
      break;
    default:
      Text = IntToStr(value.Ord);
  }
  IsDefault = Prop->PropType->Kind == tkInt64 ? !Prop->IsNoDefault() && value.Ord == Prop->Default
                                              : Prop->HasDefault() && value.Ord == Prop->Default;
  return true;
}

}  // namespace

void SchemaBoundWriteBegin(const TObject* Object, PPropInfo Prop) {
  const bool bound = Object != nullptr && Prop != nullptr && IsBoundKind(Prop);
  GBegun.emplace_back(bound ? Prop : nullptr, bound ? BoundValue(Object, Prop) : TBoundValue());
}

void SchemaBoundWriteEnd(const TObject* Object, PPropInfo Prop) {
  if (GBegun.empty()) return;
  const auto [begun, before] = std::move(GBegun.back());
  GBegun.pop_back();
  if (begun != nullptr && begun == Prop) NoteBoundWrite(Object, Prop, before, BoundValue(Object, Prop));
}

void SchemaBoundValues(const TObject* Object, TZSESchemaBoundValues& Values) {
  Values.clear();
  if (Object == nullptr) return;
  std::vector<PPropInfo> props;
  TRTTI::GetPropList(Object, props);
  for (PPropInfo prop : props)
    if (IsBoundKind(prop) && prop->HasSetter() && IsStoredProp(Object, prop))
      Values.emplace_back(prop, BoundValue(Object, prop));
}

void SchemaBoundValuesWritten(const TObject* Object, const TZSESchemaBoundValues& Before) {
  for (const auto& [prop, before] : Before) {
    const TBoundValue after = BoundValue(Object, prop);
    if (after != before || FindBoundWrite(Object, prop) != nullptr) NoteBoundWrite(Object, prop, before, after);
  }
}

void SchemaForgetBoundWrites(const TObject* Object) {
  if (GBoundWrites != nullptr) GBoundWrites->erase(Object);
}

void SchemaFinalize() {
  FreeAndNil(GAdapters);
  ++GAdaptersGeneration;
  delete GBoundWrites;
  GBoundWrites = nullptr;
}

// ---- schema ------------------------------------------------------------------------------------

TZSESchema::TZSESchema(TZSESkinResources* AResources) : FResources(AResources) {}

String TZSESchema::GetName(TZCLXMLNode* Node) { return String(Node->GetAttributeText(SName)); }

void TZSESchema::Load(TObject* Object, TZCLXMLNode* Node) {
  SchemaForgetBoundWrites(Object);
  IInterface* intf = ZCLInterfaceOf(Object);
  LoadAnnotations(Object, Node);
  IPtr<IZSESchemaCustomStoring> storing;
  if (Supports(intf, storing)) {
    storing->Load(Node, this);
    return;
  }
  if (TZCLXMLNode* properties = Node->FindNode(SProperties)) LoadProperties(Object, properties);
}

void TZSESchema::LoadAnnotations(TObject* Object, TZCLXMLNode* Node) {
  IPtr<IZSEAnnotations> annotations;
  if (Supports(ZCLInterfaceOf(Object), annotations)) annotations->Load(Node->FindNode(SAnnotations));
}

void TZSESchema::SaveAnnotations(TObject* Object, TZCLXMLNode* Node, bool SkipEmpty) {
  if (FResources && FResources->GetOptimized()) return;
  IPtr<IZSEAnnotations> annotations;
  if (!Supports(ZCLInterfaceOf(Object), annotations)) return;
  TZCLXMLNode* element = Node->Add(SAnnotations);
  annotations->Save(element);
  if (SkipEmpty) XMLNodeFreeIfEmpty(element, false);
}

void TZSESchema::LoadProperties(TObject* Object, TZCLXMLNode* Node) {
  if (!Object) return;
  IInterface* intf = ZCLInterfaceOf(Object);
  IPtr<IZSESchemaLoaderListener> listener;
  Supports(intf, listener);
  if (listener) listener->BeginLoad();
  if (!FStoreAll) {
    IPtr<IZSESchemaDefaults> defaults;
    if (Supports(intf, defaults)) defaults->SetSchemaDefaults();
  }
  const TPublishedProps& props = PublishedProps(Object->ClassType());
  const auto count = props.List.size();
  if (count > 0 && Node->GetCount() > 0) {
    // Each property takes the first child of its name; then they load in their declared order.
    // Most classes have a few dozen properties: their slots stay on the stack.
    constexpr size_t SmallCount = 256;
    TZCLXMLNode* few[SmallCount];
    std::vector<TZCLXMLNode*> many;
    TZCLXMLNode** matched = few;
    if (count > SmallCount) {
      many.resize(count);
      matched = many.data();
    }
    std::fill_n(matched, count, nullptr);
    for (Integer i = 0; i < Node->GetCount(); ++i) {
      TZCLXMLNode* child = Node->GetNode(i);
      const auto it = props.First.find(AttributeValue(child, SName));
      if (it == props.First.end()) continue;
      for (Integer p = it->second; p >= 0; p = props.Next[p])
        if (!matched[p]) matched[p] = child;
    }
    for (size_t p = 0; p < count; ++p) {
      TZCLXMLNode* child = matched[p];
      if (!child) continue;
      PPropInfo prop = props.List[p];
      if (prop->PropType->Kind == tkMethod) continue;
      if (IsRectProp(prop)) {
        SetPropAs<TRect>(Object, prop, zcStringToRect(AttributeValue(child, SValue)));
        continue;
      }
      if (prop->PropType->Kind != tkClass) {
        // A text property takes the text as it is: what the conversion through a variant ends in.
        if (tkStrings.Contains(prop->PropType->Kind) && prop->HasSetter())
          SetStrProp(Object, prop, String(AttributeValue(child, SValue)));
        else
          TRTTI::SetPropValueFromString(Object, prop, String(AttributeValue(child, SValue)));
        continue;
      }
      TObject* value = GetObjectProp(Object, prop);
      if (TZSESchemaClassAdapterClass adapter = value ? SchemaFindClassAdapter(value) : nullptr) {
        adapter->Load(value, child, this);
      } else if (prop->HasSetter() && IsComponentClass(prop)) {
        AddReference(Object, prop->Name, String(AttributeValue(child, SValue)));
      } else {
        IPtr<IZSESchemaCustomStoring> storing;
        if (Supports(ZCLInterfaceOf(value), storing))
          storing->Load(child, this);
        else
          LoadProperties(value, child);
      }
    }
  }
  if (listener) listener->EndLoad();
}

String TZSESchema::GetObjectPath(TObject* Object) {
  String name = ObjectName(Object);
  // Unnamed objects get a name that is stable from one save to the next and cannot be taken by
  // a component ("~" is no identifier character), never one that depends on memory layout.
  if (name.empty()) name = SchemaGetClassName(Object) + u"~" + IntToStr(++FUnnamedCount);
  return name + u".";
}

void TZSESchema::Save(TObject* Object, TZCLXMLNode* Node) {
  IInterface* intf = ZCLInterfaceOf(Object);
  SaveAnnotations(Object, Node);
  IPtr<IZSESchemaCustomStoring> storing;
  if (Supports(intf, storing)) {
    if (FStoreAll || storing->IsStored()) storing->Save(Node, this);
    return;
  }
  TZCLXMLNode* properties = Node->Add(SProperties);
  SaveProperties(Object, properties, GetObjectPath(Object));
  XMLNodeFreeIfEmpty(properties, false);
}

void TZSESchema::SaveProperties(TObject* Object, TZCLXMLNode* Node, const String& Path) {
  if (!Object) return;
  std::vector<PPropInfo> props;
  TRTTI::GetPropList(Object, props);
  for (PPropInfo prop : props) {
    if (prop->PropType->Kind == tkMethod) continue;
    if (TRTTI::GetAttribute(Object, prop, HiddenAttribute::StaticClass(), false)) continue;
    if (!FStoreAll && !IsStoredProp(Object, prop)) continue;
    SaveProperty(Object, Node, prop, Path);
  }
}

void TZSESchema::SaveProperty(TObject* Object, TZCLXMLNode* Node, PPropInfo Prop, const String& Path) {
  if (IsRectProp(Prop)) {
    if (!Prop->HasSetter()) return;
    const TRect value = GetPropAs<TRect>(Object, Prop);
    if (FStoreAll || value != TRect()) XMLNodeAddValue(Node, Prop->Name, zcRectToString(value));
    return;
  }
  if (Prop->PropType->Kind != tkClass) {
    // What could not be read back is not written: loading a read-only property raises.
    if (!Prop->HasSetter()) return;
    String text;
    bool isDefault = false;
    if (DesignedValueText(Object, Prop, text, isDefault)) {
      if (FStoreAll || !isDefault) XMLNodeAddValue(Node, Prop->Name, text);
      return;
    }
    if (Prop->HasGetter() && PlainValueKinds.Contains(Prop->PropType->Kind)) {
      // A value of these kinds always has a text, and most are their defaults: asked first, the
      // text of those is never made.
      if (!FStoreAll && !TRTTI::ShouldStore(Object, Prop)) return;
      if (TRTTI::TryGetPropValueAsString(Object, Prop, text)) XMLNodeAddValue(Node, Prop->Name, text);
      return;
    }
    if (!TRTTI::TryGetPropValueAsString(Object, Prop, text)) return;
    if (FStoreAll || TRTTI::ShouldStore(Object, Prop)) XMLNodeAddValue(Node, Prop->Name, text);
    return;
  }
  TObject* value = GetObjectProp(Object, Prop);
  if (!value) return;
  if (TZSESchemaClassAdapterClass adapter = SchemaFindClassAdapter(value)) {
    if (FStoreAll || adapter->IsStored(value))
      adapter->Save(value, XMLNodeAddProperty(Node, Prop->Name), this, Path + Prop->Name);
    return;
  }
  if (auto* component = ZCLCachedCast<TComponent>(value); component && Prop->HasSetter()) {
    const String& name = component->GetName();
    if (name.empty()) return;
    if (FStoreAll) AddReference(Object, Prop->Name, name);
    XMLNodeAddValue(Node, Prop->Name, name);
    return;
  }
  IPtr<IZSESchemaCustomStoring> storing;
  if (Supports(ZCLInterfaceOf(value), storing)) {
    if (FStoreAll || storing->IsStored()) storing->Save(XMLNodeAddProperty(Node, Prop->Name), this);
    return;
  }
  TZCLXMLNode* child = XMLNodeAddProperty(Node, Prop->Name);
  SaveProperties(value, child, Path + Prop->Name + u".");
  XMLNodeFreeIfEmpty(child, false);
}

void TZSESchema::AddReference(TObject* Object, const String& PropertyName, const String& ObjectName) {
  if (ObjectName.empty()) return;
  if (FReferences.empty() || FReferences.back().size() == ReferenceBlock)
    FReferences.emplace_back().reserve(ReferenceBlock);
  // Built in place: a skin holds a reference for every link's source.
  std::vector<TReference>& block = FReferences.back();
  TReference& reference = block.emplace_back();
  reference.Object = Object;
  try {
    reference.PropertyName = PropertyName;
    reference.ObjectName = ObjectName;
  } catch (...) {
    block.pop_back();
    throw;
  }
  ++FReferenceCount;
}

void TZSESchema::ResolveReferences(const TZSESchemaResolver& Resolver) {
  // A skin's references mostly name one property of one class after another (the sources of its
  // links): the property is looked up once for each run of them.
  TClass lastClass = nullptr;
  const String* lastName = nullptr;
  PPropInfo lastProp = nullptr;
  for (auto block = FReferences.rbegin(); block != FReferences.rend(); ++block)
    for (auto it = block->rbegin(); it != block->rend(); ++it) {
      const TClass objectClass = it->Object ? it->Object->ClassType() : nullptr;
      if (objectClass == nullptr || objectClass != lastClass || it->PropertyName != *lastName) {
        lastProp = GetPropInfo(it->Object, it->PropertyName);
        lastClass = objectClass;
        lastName = &it->PropertyName;
      }
      PPropInfo prop = lastProp;
      if (!prop || prop->PropType->Kind != tkClass) continue;
      TObject* target = Resolver ? Resolver(it->ObjectName) : nullptr;
      // A component of another class than the property takes cannot be the one meant.
      const TTypeData* data = GetTypeData(prop->PropType);
      if (target && data->ClassType && !target->InheritsFrom(data->ClassType)) target = nullptr;
      SetObjectProp(it->Object, prop, target);
      if (!target)
        if (IZSEErrorHandler* handler = ZSEGetErrorHandler())
          handler->ReferenceNotFound(it->Object, it->PropertyName, it->ObjectName);
    }
}

// ---- XML helpers -------------------------------------------------------------------------------

TZCLXMLNode* XMLNodeAddProperty(TZCLXMLNode* Node, const String& Name) {
  TZCLXMLNode* child = Node->Add(SProperty);
  child->GetAttributes()->AddString(SName, Name);
  return child;
}

TZCLXMLNode* XMLNodeAddValue(TZCLXMLNode* Node, const String& Name, const String& Value) {
  TZCLXMLNode* child = XMLNodeAddProperty(Node, Name);
  child->GetAttributes()->AddString(SValue, Value);
  return child;
}

TZCLXMLNode* XMLNodeAddValue(TZCLXMLNode* Node, const String& Name, bool Value) {
  return XMLNodeAddValue(Node, Name, String(Value ? u"True" : u"False"));
}

TZCLXMLNode* XMLNodeAddValue(TZCLXMLNode* Node, const String& Name, Integer Value) {
  return XMLNodeAddValue(Node, Name, IntToStr(Value));
}

bool XMLNodeFindByName(TZCLXMLNode* Node, StringView Name, TZCLXMLNode*& Child) {
  for (Integer i = 0; Node && i < Node->GetCount(); ++i) {
    TZCLXMLNode* child = Node->GetNode(i);
    if (SameAsciiText(child->GetAttributes()->GetValue(SName), Name)) {
      Child = child;
      return true;
    }
  }
  Child = nullptr;
  return false;
}

TZCLXMLNode* XMLNodeFindOrAddProperty(TZCLXMLNode* Node, const String& Name) {
  TZCLXMLNode* child;
  return XMLNodeFindByName(Node, Name, child) ? child : XMLNodeAddProperty(Node, Name);
}

bool XMLNodeRenameChild(TZCLXMLNode* Node, StringView OldName, const String& NewName) {
  TZCLXMLNode* child;
  if (!XMLNodeFindByName(Node, OldName, child)) return false;
  child->GetAttributes()->SetValue(SName, NewName);
  return true;
}

void XMLNodeFreeIfEmpty(TZCLXMLNode*& Node, bool CheckAttributes) {
  if (!Node || Node->GetCount() > 0) return;
  if (CheckAttributes && Node->GetAttributes()->GetCount() > 0) return;
  FreeAndNil(Node);
}

String SchemaNewId() {
  String id = u"D" + CreateGUIDString();
  for (Char& c : id)
    if (c == u'{' || c == u'-' || c == u'}') c = u'Q';
  return id;
}

String SchemaGetClassName(TClass Class) {
  if (!Class) return String();
  const String& name = Class->ClassName();
  for (StringView prefix : {StringView(u"TZSE"), StringView(u"TZSELayout")})
    if (name.size() >= prefix.size() && SameAsciiText(StringView(name).substr(0, prefix.size()), prefix))
      return name.substr(prefix.size());
  return name;
}

String SchemaGetClassName(const TObject* Object) { return Object ? SchemaGetClassName(Object->ClassType()) : String(); }

bool SchemaResolveClass(TZCLXMLNode* Node, TClass BaseClass, TClass& Class) {
  Class = nullptr;
  const StringView value = Node->GetAttributeText(SClass);
  if (value.empty()) return false;
  // The names are put together on the stack: most are too long for a string's own buffer.
  Char few[64];
  String many;
  for (StringView prefix : {StringView(u"TZSE"), StringView(u"TZSELayout")}) {
    StringView name;
    if (prefix.size() + value.size() <= std::size(few)) {
      std::copy(prefix.begin(), prefix.end(), few);
      std::copy(value.begin(), value.end(), few + prefix.size());
      name = StringView(few, prefix.size() + value.size());
    } else {
      name = many.assign(prefix).append(value);
    }
    TClass found = GetClass(name);
    if (found && (!BaseClass || found->InheritsFrom(BaseClass))) {
      Class = found;
      return true;
    }
  }
  return false;
}
