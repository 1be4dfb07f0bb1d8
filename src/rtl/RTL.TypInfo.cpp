/*
 * Keeps the run-time description of types and of classes' properties, and reads and writes
 * properties through it. A TDeclarationScope collects a class's records and Commit merges them
 * with the nearest ancestor's table; a class registered through DeferDeclaration waits until a
 * lookup runs its declaration. Lookups go from a class to its table, then to a PPropInfo, whose
 * accessor performs the real read or write. Value functions check access first, then the type's
 * kind, and the ordinal setters also the range, before the accessor is called. The tables are
 * shared by all threads and last until TypInfoFinalization, while type records are kept for the
 * whole process.
 */
#include "rtl/RTL.TypInfo.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Interfaces.h"
#include "rtl/RTL.TypInfo.Table.h"
#include "rtl/RTL.Variant.h"

namespace {
// Folds a to z onto A to Z and leaves every other character alone, so names that differ in the
// case of an accented letter stay different.
Char FoldAscii(Char C) { return (C >= u'a' && C <= u'z') ? static_cast<Char>(C - (u'a' - u'A')) : C; }

// Comparing lengths first is enough, since folding maps one character to one character and cannot
// change a length.
bool SameName(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (FoldAscii(A[i]) != FoldAscii(B[i])) return false;
  return true;
}

// Hash and equality must fold case in the same way: "Caption" and "CAPTION" are equal to
// TNameEqual, so they have to land in the same bucket. Changing one of the two functors alone
// makes lookups miss names that are present.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(StringView Name) const {
    // This is the 64-bit FNV-1a scheme, applied to whole UTF-16 units after folding instead of to
    // bytes.
    size_t h = 14695981039346656037ull;
    for (Char c : Name) h = (h ^ FoldAscii(c)) * 1099511628211ull;
    return h;
  }
};
struct TNameEqual {
  using is_transparent = void;
  bool operator()(StringView A, StringView B) const { return SameName(A, B); }
};

// Type records made at run time (enumerations, sets, classes...). They are immutable once made
// and live as long as the process: the function-local statics of TypeInfo<T> point at them.
std::deque<TTypeInfo>& MadeTypes() {
  // A deque, because appending to it leaves references to earlier elements valid. The pointers
  // handed out by the Make functions would dangle if a vector moved its records while growing.
  static std::deque<TTypeInfo> types;
  return types;
}

// The lock covers the append and no more. The caller fills in the rest of the record afterwards
// without it, so the pointer must not reach other threads until the record is complete.
TTypeInfo& NewType(TTypeKind Kind, StringView Name) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  return MadeTypes().emplace_back(Kind, Name);
}

// Strips spaces and tabs, not line breaks. The result is a view into the caller's text and is
// valid no longer than that text; blank input gives an empty view.
StringView Trim(StringView Text) {
  while (!Text.empty() && (Text.front() == u' ' || Text.front() == u'\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == u' ' || Text.back() == u'\t')) Text.remove_suffix(1);
  return Text;
}

// "TOuter::TKind" -> "TKind"
String Unqualified(StringView Name) {
  const size_t pos = Name.rfind(u"::");
  return String(pos == StringView::npos ? Name : Name.substr(pos + 2));
}
}  // namespace

// The property table of one class. A lazily registered class has its table from the start, empty
// until the first lookup that needs it runs the class's declaration into it.
class TClassProperties {
 public:
  // Lets TypInfoFinalization find the class again and detach it before the table is deleted.
  TClass Class = nullptr;
  // The declaration that fills the table; null once it ran (or for a table declared at once).
  void (*Declarer)() = nullptr;
  // Filled and committed; a table whose declaration failed stays unready and counts as none.
  std::atomic<bool> Ready{false};
  // Read and written under DeclarationLock, which is why a plain bool is enough here while Ready,
  // tested without the lock, is atomic.
  bool Failed = false;
  // Declared by this class, any visibility, in declaration order.
  std::vector<std::unique_ptr<TPropInfo>> Own;
  // Own and inherited, any visibility, inherited first.
  std::vector<PPropInfo> All;
  // The part of All with published visibility, in the same order. Commit builds it once, so
  // GetPropList can hand out a copy without filtering.
  std::vector<PPropInfo> Published;
  using TIndex = std::unordered_map<StringView, PPropInfo, TNameHash, TNameEqual>;

  // All by name, made at the first lookup from any thread: most classes declared at start are
  // never looked up by name, and each index copied its parent's whole. Keyed by the properties'
  // own names, which live as long as the tables (until the unit's finalisation frees them all).
  const TIndex& ByName() const {
    // The index is built a single time, so All must be final before the first call. That holds
    // because lookups reach a table after Commit has marked it ready.
    std::call_once(FIndexed, [this] {
      FByName.reserve(All.size());
      for (PPropInfo p : All) FByName.emplace(StringView(p->Name), p);
    });
    return FByName;
  }

  // The class-typed ones of All not declared of a component class, in its order, made at the
  // first walk that asks: walks over a skin's thousands of controls look at these only.
  const std::vector<PPropInfo>& ObjectProps() const {
    // Uses its own once_flag, so a walk over objects does not pay for the name index, nor a lookup
    // by name for this list.
    std::call_once(FObjectPropsMade, [this] {
      for (PPropInfo p : All) {
        if (p->PropType->Kind != tkClass) continue;
        const TClass declared = p->PropType->Data.ClassType;
        // A class type with no ClassType recorded is kept, because it cannot be shown to be a
        // component. A property declared as TObject is kept as well, even if it holds a component
        // at the moment: the declared class decides, not the value.
        if (!declared || !declared->InheritsFrom(TComponent::StaticClass())) FObjectProps.push_back(p);
      }
    });
    return FObjectProps;
  }

 private:
  mutable std::once_flag FIndexed;
  mutable TIndex FByName;
  mutable std::once_flag FObjectPropsMade;
  mutable std::vector<PPropInfo> FObjectProps;
};

namespace {
// Owns every table that has been attached to a class, waiting or filled; TypInfoFinalization
// deletes them from here. Additions and the final clearing happen under DeclarationLock.
std::vector<TClassProperties*>& Tables() {
  static std::vector<TClassProperties*> tables;
  return tables;
}

// Held while a waiting table is filled; recursive, as a class's declaration fills its ancestors'.
std::recursive_mutex& DeclarationLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Runs a waiting table's declaration; null when the table counts as none: its declaration failed,
// or the lookup comes from inside that declaration (which sees the ancestors' tables, as a class
// declared at once does).
const TClassProperties* FillWaitingTable(TClassProperties* Table) {
  std::lock_guard guard(DeclarationLock());
  if (Table->Ready.load(std::memory_order_acquire)) return Table;  // filled by another thread meanwhile
  // With the lock held, a table that is neither ready nor failed and has no Declarer is one whose
  // declaration is running further up this same thread's stack. Other threads are still blocked on
  // the lock and never see that state.
  if (Table->Failed || !Table->Declarer) return nullptr;
  // The pointer is cleared before the call, so a lookup made from inside the declaration gets null
  // above instead of starting the declaration again without end.
  void (*declarer)() = std::exchange(Table->Declarer, nullptr);
  try {
    declarer();
  } catch (...) {
    // The first lookup passes the exception on. Later ones get null from the test above and fall
    // back to an ancestor's table, and the declaration is not tried again.
    Table->Failed = true;
    throw;
  }
  return Table;
}

// The class's own table, filled now when it waits; null when it has none.
const TClassProperties* OwnTable(TClass Class) {
  TClassProperties* table = Class->GetProperties();
  // The acquire load pairs with the release store in Commit: a thread that sees true also sees the
  // finished lists, and so needs no lock. This is the usual path once a table is filled.
  if (!table || table->Ready.load(std::memory_order_acquire)) return table;
  return FillWaitingTable(table);
}

// The table of the class or of its nearest ancestor that has one.
const TClassProperties* FindTable(TClass AClass) {
  // Classes without a table, or whose table counts as none, are passed over. If C derives from B
  // and B from A, and only A has a table, a lookup on C gives A's table. Each waiting table met on
  // the way is filled, so even a plain lookup can run declarations and let their exceptions out.
  for (TClass c = AClass; c; c = c->ClassParent())
    if (const TClassProperties* table = OwnTable(c)) return table;
  return nullptr;
}

// Names the type, or the property itself when the type record has no name, so that the message is
// not left blank.
[[noreturn]] void RaiseInvalidType(PPropInfo PropInfo) {
  throw EPropertyError(u"Invalid property type: %s",
                       {PropInfo->PropType->Name.empty() ? PropInfo->Name : PropInfo->PropType->Name});
}

// Dereferences PropInfo, so it has to come after CheckAccess, which rejects null.
void RequireKind(PPropInfo PropInfo, const TTypeKinds& Kinds) {
  if (!Kinds.Contains(PropInfo->PropType->Kind)) RaiseInvalidType(PropInfo);
}

PPropInfo Required(const TObject* Instance, StringView PropName) { return FindPropInfo(Instance, PropName); }

// The element type of a set type (or the type itself when given an element type).
PTypeInfo ElementType(PTypeInfo SetType) {
  if (SetType && SetType->Kind == tkSet) return SetType->Data.CompType;
  return SetType;
}

UInt64 SetMask(PTypeInfo Element) {
  // Ordinals from 0 to the element type's maximum get a bit each. A maximum of 2 gives (1 << 3) -
  // 1 = 7; an enumeration with no names has a maximum of -1 and gives 0. At 63 the shift would be
  // by 64, which C++ leaves undefined, so all ones are returned directly.
  const Int64 high = std::min<Int64>(Element->Data.MaxInt64Value, 63);
  return high >= 63 ? ~UInt64(0) : (UInt64(1) << (high + 1)) - 1;
}

[[noreturn]] void RaiseRange(PPropInfo PropInfo, Int64 Value) {
  throw ERangeError(u"Value %d is out of range for property %s", {Value, PropInfo->Name});
}

// Checks an ordinal against the property's type; returns the value to store.
Int64 CheckOrdinal(PPropInfo PropInfo, Int64 Value) {
  const TTypeData& data = PropInfo->PropType->Data;
  switch (PropInfo->PropType->Kind) {
    case tkEnumeration:
    case tkChar:
    case tkWChar:
      // Enumerations and characters have to lie within the bounds of their type record. An
      // enumeration made from three names accepts 0 to 2.
      if (Value < data.MinInt64Value || Value > data.MaxInt64Value) RaiseRange(PropInfo, Value);
      return Value;
    case tkInteger: {
      // Either reading of the type's width is accepted (a colour written as 0xFF000005 or as
      // its signed value), anything wider is not.
      Int64 low = INT32_MIN, high = UINT32_MAX;
      // The comma joins both assignments into the one statement the condition guards. A 16-bit
      // type accepts -32768 to 65535, and an 8-bit one -128 to 255, whichever sign the type has.
      if (data.OrdType == otSWord || data.OrdType == otUWord) low = INT16_MIN, high = UINT16_MAX;
      if (data.OrdType == otSByte || data.OrdType == otUByte) low = INT8_MIN, high = UINT8_MAX;
      if (Value < low || Value > high) RaiseRange(PropInfo, Value);
      return Value;
    }
    case tkSet: {
      const UInt64 mask = SetMask(data.CompType);
      UInt64 bits = static_cast<UInt64>(Value);
      // A set of up to 32 elements may arrive as a negative 32-bit number.
      if (Value < 0 && Value >= INT32_MIN && mask <= UINT32_MAX) bits &= UINT32_MAX;
      if (bits & ~mask) RaiseRange(PropInfo, Value);
      return static_cast<Int64>(bits);
    }
    default:
      // Other kinds, tkInt64 among them, are stored as they come: their type bounds are not
      // consulted.
      return Value;
  }
}

// An unsigned 32-bit (or narrower) value read back through a signed conversion is made non-negative.
Int64 NormalizeOrdinal(PPropInfo PropInfo, Int64 Value) {
  const TTypeData& data = PropInfo->PropType->Data;
  // For a 32-bit unsigned property a getter result of -16777211 becomes 4278190085, which is
  // 0xFF000005. Signed types and the other kinds pass through unchanged, so a negative Integer
  // keeps its sign.
  if (PropInfo->PropType->Kind == tkInteger) {
    if (data.OrdType == otULong) return static_cast<Int64>(static_cast<uint32_t>(Value));
    if (data.OrdType == otUWord) return static_cast<Int64>(static_cast<uint16_t>(Value));
    if (data.OrdType == otUByte) return static_cast<Int64>(static_cast<uint8_t>(Value));
  }
  return Value;
}
}  // namespace

// ---- type records -----------------------------------------------------------------------------------

bool IsTypeOrAlias(PTypeInfo Type, PTypeInfo Of) {
  // Follows the BaseType links from an alias to the type it was made from, comparing record
  // addresses and not names. A type counts as an alias of itself, and a null Type or Of gives
  // false.
  for (PTypeInfo t = Type; t; t = t->Data.BaseType)
    if (t == Of) return true;
  return false;
}

namespace detail {
PTypeInfo MakeOrdinalType(TTypeKind Kind, StringView Name, TOrdType OrdType, Int64 Min, Int64 Max) {
  TTypeInfo& t = NewType(Kind, Name);
  t.Data.OrdType = OrdType;
  t.Data.MinInt64Value = Min;
  t.Data.MaxInt64Value = Max;
  // These narrower copies lose the high half of a large bound: 4294967295 turns into -1 here. The
  // checks in this code read the Int64 fields for that reason.
  t.Data.MinValue = static_cast<Integer>(Min);
  t.Data.MaxValue = static_cast<Integer>(Max);
  return &t;
}

// A name's position in the list becomes its ordinal, so the names must come in ordinal order
// without gaps. "TKind::A, B" gives A = 0, B = 1 and a maximum of 1. A trailing comma adds no
// name, as the loop ends when the rest is empty; an empty list gives a maximum of -1.
PTypeInfo MakeEnumType(StringView Name, TOrdType OrdType, const char* CommaSeparatedNames) {
  std::vector<String> names;
  const String all = AsciiToString(CommaSeparatedNames);
  StringView rest = all;
  while (!rest.empty()) {
    const size_t comma = rest.find(u',');
    names.push_back(Unqualified(Trim(rest.substr(0, comma))));
    if (comma == StringView::npos) break;
    rest.remove_prefix(comma + 1);
  }
  PTypeInfo type = MakeOrdinalType(tkEnumeration, Unqualified(Name), OrdType, 0, static_cast<Int64>(names.size()) - 1);
  // The cast is valid because the record was created as a non-const object by NewType a moment
  // ago, and no one else holds its pointer yet.
  const_cast<TTypeInfo*>(type)->Data.EnumNames = std::move(names);
  return type;
}

PTypeInfo MakeSetType(StringView Name, PTypeInfo CompType) {
  // A set type without a name of its own is called after its elements, for example "set of TKind".
  TTypeInfo& t = NewType(tkSet, Name.empty() ? u"set of " + CompType->Name : String(Name));
  t.Data.CompType = CompType;
  const Int64 high = CompType->Data.MaxInt64Value;
  // high is the largest ordinal, not the count: 7 means eight elements and fits a byte, 8 needs a
  // word and 16 a long. Everything above stays otULong, even past 31, so the width of a large set
  // cannot be read from OrdType.
  t.Data.OrdType = high < 8 ? otUByte : high < 16 ? otUWord : otULong;
  return &t;
}

PTypeInfo MakeFloatType(StringView Name, TFloatType FloatType) {
  TTypeInfo& t = NewType(tkFloat, Name);
  t.Data.FloatType = FloatType;
  return &t;
}

PTypeInfo MakeSimpleType(TTypeKind Kind, StringView Name) { return &NewType(Kind, Name); }

PTypeInfo MakeClassType(TClass Class) {
  TTypeInfo& t = NewType(tkClass, Class->ClassName());
  t.Data.ClassType = Class;
  return &t;
}

PTypeInfo MakeInterfaceType(const TGUID* Guid, PTypeInfo Parent) {
  // The record is named by the text of its GUID. The Guid pointer itself is stored, not a copy, so
  // it must stay valid as long as the record, which means for the rest of the process.
  TTypeInfo& t = NewType(tkInterface, Guid->ToString());
  t.Data.Guid = Guid;
  t.Data.IntfParent = Parent;
  return &t;
}

// Narrow strings are taken to be UTF-8 in both directions, whatever the system's code page.
String AnsiToString(const AnsiString& Value) { return UTF8ToString(Value); }
AnsiString StringToAnsi(const String& Value) { return StringToUTF8(Value); }

void RaiseObjectClassMismatch(const TObject* Value, TClass Wanted) {
  // Value is dereferenced for its class name, so callers report a mismatch for an existing object
  // and not for null.
  throw EInvalidCast(u"Invalid class typecast: %s is not a %s", {Value->ClassName(), Wanted->ClassName()});
}

IInterface* QueryForInterface(IInterface* Value, const TGUID& IID) {
  // Null is passed on as null and is not a failed cast. For a real object, both a failing result
  // code and a null pointer raise. By the COM rule, a successful query returns a reference that
  // the caller has to release.
  if (!Value) return nullptr;
  void* result = nullptr;
  if (Value->QueryInterface(IID, &result) != S_OK || !result) throw EInvalidCast(u"Interface not supported");
  return static_cast<IInterface*>(result);
}

// ---- accessors ---

TPropAccessor::~TPropAccessor() = default;

namespace {
[[noreturn]] void RaiseWrongCategory() { throw EPropertyError(u"Invalid property type"); }
}  // namespace

// Each of these base versions raises, so an accessor overrides just the pair that matches its
// property's category. They act as a second barrier behind RequireKind, for a type record whose
// kind does not fit its accessor.
Int64 TPropAccessor::GetOrd(const TObject*) const { RaiseWrongCategory(); }
void TPropAccessor::SetOrd(TObject*, Int64) const { RaiseWrongCategory(); }
double TPropAccessor::GetFloat(const TObject*) const { RaiseWrongCategory(); }
void TPropAccessor::SetFloat(TObject*, double) const { RaiseWrongCategory(); }
String TPropAccessor::GetStr(const TObject*) const { RaiseWrongCategory(); }
void TPropAccessor::SetStr(TObject*, const String&) const { RaiseWrongCategory(); }
TObject* TPropAccessor::GetObj(const TObject*) const { RaiseWrongCategory(); }
void TPropAccessor::SetObj(TObject*, TObject*) const { RaiseWrongCategory(); }
TMethod TPropAccessor::GetMethod(const TObject*) const { RaiseWrongCategory(); }
void TPropAccessor::SetMethod(TObject*, const TMethod&) const { RaiseWrongCategory(); }
void TPropAccessor::GetVariant(const TObject*, Variant&) const { RaiseWrongCategory(); }
void TPropAccessor::SetVariant(TObject*, const Variant&) const { RaiseWrongCategory(); }
IInterface* TPropAccessor::GetIntf(const TObject*) const { RaiseWrongCategory(); }
void TPropAccessor::SetIntf(TObject*, IInterface*) const { RaiseWrongCategory(); }

// ---- declarations ---

// A waiting table is filled in place: its record already points at it.
TDeclarationScope::TDeclarationScope(TClass Class) : FClass(Class), FTable(Class->GetProperties()) {
  // A table made here is known to this scope alone: the class does not point at it until Commit,
  // so lookups made during the declaration see the ancestors' table.
  if (!FTable) {
    FTable = new TClassProperties;
    FTable->Class = Class;
  }
}

TDeclarationScope::~TDeclarationScope() {
  // Without a commit, the table's owner decides what happens. A waiting table is already listed in
  // Tables and attached to its class, so it is emptied and left for finalisation to delete; one
  // made by this scope has no other owner and is deleted here.
  if (FCommitted) return;
  if (FClass->GetProperties() == FTable)
    FTable->Own.clear();  // a waiting table whose declaration failed
  else
    delete FTable;
}

TPropInfo* TDeclarationScope::Add(StringView Name, PTypeInfo Type, std::shared_ptr<const TPropAccessor> Accessor,
                                  Integer Index) {
  // Compares without regard to ASCII case, so "Width" and "WIDTH" clash. Just the class's own
  // declarations are searched: a name that an ancestor uses is allowed and replaces the inherited
  // entry in Commit.
  for (const auto& own : FTable->Own)
    if (SameName(own->Name, Name))
      throw EPropertyError(u"Property %s is declared twice in %s", {Name, FClass->ClassName()});
  auto info = std::make_unique<TPropInfo>();
  info->Name = String(Name);
  info->PropType = Type;
  info->DeclaringClass = FClass;
  info->Index = Index;
  info->FAccessor = std::move(Accessor);
  FTable->Own.push_back(std::move(info));
  // The pointer stays valid while more properties are added, because the vector holds unique_ptrs:
  // when it grows, the pointers move and the records stay where they are.
  return FTable->Own.back().get();
}

TPropInfo* TDeclarationScope::Redeclare(StringView Name) {
  // The search starts at the parent class, as the class's own table is still being filled. It may
  // run the parent's waiting declaration first.
  const TClassProperties* parent = FClass->ClassParent() ? FindTable(FClass->ClassParent()) : nullptr;
  // Without a parent table the iterator is only a placeholder; the next test checks parent first
  // and so never compares it.
  auto it = parent ? parent->ByName().find(Name) : TClassProperties::TIndex::const_iterator();
  if (!parent || it == parent->ByName().end())
    throw EPropertyError(u"Property %s is not declared by an ancestor of %s", {Name, FClass->ClassName()});
  const TPropInfo* inherited = it->second;
  // The new record takes the ancestor's spelling of the name and shares its accessor, so both read
  // and write through the same code. Its DeclaringClass is this class, though, and CheckAccess
  // then refuses it for objects of the ancestor.
  TPropInfo* info = Add(inherited->Name, inherited->PropType, inherited->FAccessor, inherited->Index);
  info->Default = inherited->Default;
  info->FloatDefault = inherited->FloatDefault;
  info->StringDefault = inherited->StringDefault;
  info->FDefaultMode = inherited->FDefaultMode;
  info->StoredKind = inherited->StoredKind;
  info->StoredConstant = inherited->StoredConstant;
  info->FStoredTest = inherited->FStoredTest;
  // Set after the copied fields, whatever the ancestor's visibility was: redeclaring a protected
  // property is what makes it appear in Published for this class and its descendants.
  info->Visibility = mvPublished;
  return info;
}

void TDeclarationScope::Commit() {
  TClassProperties& table = *FTable;
  const TClassProperties* parent = FClass->ClassParent() ? FindTable(FClass->ClassParent()) : nullptr;
  // The parent's list is copied whole, so inherited properties keep the same positions in every
  // descendant. The copied entries are plain pointers to records that the ancestors' tables own.
  if (parent) table.All = parent->All;
  for (const auto& own : table.Own) {
    // Own names are unique (Add), so only the parent's can be met again.
    auto it = parent ? parent->ByName().find(StringView(own->Name)) : TClassProperties::TIndex::const_iterator();
    if (parent && it != parent->ByName().end()) {
      // A redeclaration keeps the inherited property's place.
      own->NameIndex = it->second->NameIndex;
      table.All[own->NameIndex] = own.get();
    } else {
      // With a parent list of A at 0 and B at 1, and own declarations of B and C, the new B takes
      // over position 1 and C is appended at 2. The result is A, B, C with this class's B.
      own->NameIndex = static_cast<Integer>(table.All.size());
      table.All.push_back(own.get());
    }
  }
  // Filtered after the replacements above, so the visibility that counts is that of the most
  // derived declaration.
  for (PPropInfo p : table.All)
    if (p->Visibility == mvPublished) table.Published.push_back(p);
  FCommitted = true;
  // Must follow the filling of All and Published: for a waiting table, already attached to its
  // class, this store is what lets other threads read it without the lock.
  FTable->Ready.store(true, std::memory_order_release);
  // True for a table made by this scope; a waiting one is registered already, and adding it again
  // would delete it twice at the end. Ready is set before the table is attached, since a lookup
  // that met it unready and without a Declarer would count it as none.
  if (FClass->GetProperties() != FTable) {
    std::lock_guard guard(DeclarationLock());
    Tables().push_back(FTable);
    FClass->SetProperties(FTable);
  }
}

// Also true for a table that still waits or whose declaration failed. It runs nothing, unlike
// HasPropertyTable.
bool PropertiesDeclared(TClass Class) { return Class->GetProperties() != nullptr; }

void DeferDeclaration(TClass Class, void (*Declarer)()) {
  std::lock_guard guard(DeclarationLock());
  // Tested under the lock, so of several calls for one class the first wins and an existing table
  // is never replaced.
  if (PropertiesDeclared(Class)) return;
  auto* table = new TClassProperties;
  table->Class = Class;
  table->Declarer = Declarer;
  Tables().push_back(table);
  Class->SetProperties(table);
}

// The order of the tests matters: the second reads the property's name, and the third and fourth
// read both arguments, so the null tests have to come first.
void CheckAccess(const TObject* Instance, PPropInfo PropInfo, bool Write) {
  if (!PropInfo) throw EPropertyError(u"Property information is nil");
  if (!Instance) throw EArgumentNilException(u"Cannot access property %s of a nil object", {PropInfo->Name});
  // Compares with the class that declared this very record. A record redeclared in a derived class
  // is refused for an object of its base class, even though the base has a property of the same
  // name.
  if (!Instance->InheritsFrom(PropInfo->DeclaringClass))
    throw EPropertyError(u"Property %s does not belong to class %s", {PropInfo->Name, Instance->ClassName()});
  // A missing getter raises EPropReadOnly as well, with a different text, so catching that type
  // covers both directions.
  if (Write ? !PropInfo->HasSetter() : !PropInfo->HasGetter())
    throw EPropReadOnly(Write ? u"Property %s is read-only" : u"Property %s is write-only", {PropInfo->Name});
}

void RaiseValueTypeMismatch(PPropInfo PropInfo) {
  throw EPropertyError(u"Property %s is not of the requested type", {PropInfo->Name});
}

void TypInfoInitialization() {}

void TypInfoFinalization() {
  std::lock_guard guard(DeclarationLock());
  // Deleting in list order works although descendants' lists point into ancestors' tables, because
  // each table frees just the records in its Own. The class is detached first, so later lookups
  // find no table. Every PPropInfo and every reference from GetPropTable is invalid from here on.
  for (TClassProperties* table : Tables()) {
    table->Class->SetProperties(nullptr);
    delete table;
  }
  Tables().clear();
}
}  // namespace detail

// ---- TPropInfo ----

TPropInfo::TPropInfo() = default;
TPropInfo::~TPropInfo() = default;

// Tells whether a value has nothing to be compared with. When no default was declared, the answer
// depends on the kind: an Integer property has none and returns true, while a float, string or
// Int64 one returns false and is compared with its default field.
bool TPropInfo::IsNoDefault() const {
  if (FDefaultMode == TDefaultMode::None) return true;
  // Ordinals without a declared default are never at their default.
  return FDefaultMode == TDefaultMode::Implicit && PropType &&
         (PropType->Kind == tkInteger || PropType->Kind == tkChar || PropType->Kind == tkEnumeration ||
          PropType->Kind == tkSet || PropType->Kind == tkWChar);
}
// A property without an accessor can be neither read nor written, so CheckAccess stops it before
// Accessor() is used.
bool TPropInfo::HasGetter() const { return FAccessor && FAccessor->CanRead(); }
bool TPropInfo::HasSetter() const { return FAccessor && FAccessor->CanWrite(); }

// Returns the first attribute of the given class or of a class derived from it. The property keeps
// ownership, and null means there is none.
TCustomAttribute* TPropInfo::GetAttribute(TClass AttributeClass) const {
  for (const auto& a : FAttributes)
    if (a->InheritsFrom(AttributeClass)) return a.get();
  return nullptr;
}

// ---- lookups ----

std::vector<PPropInfo> GetPropList(TClass AClass) {
  // The result is a copy that the caller may change or keep, but the records it points to still
  // belong to the tables. A null class, or one with no table in its line, gives an empty list.
  const TClassProperties* table = AClass ? FindTable(AClass) : nullptr;
  return table ? table->Published : std::vector<PPropInfo>();
}

std::vector<PPropInfo> GetPropList(const TObject* Instance) {
  return Instance ? GetPropList(Instance->ClassType()) : std::vector<PPropInfo>();
}

std::vector<PPropInfo> GetPropList(TClass AClass, const TTypeKinds& Kinds) {
  std::vector<PPropInfo> result;
  // Filters the published list, so public and protected properties do not appear even when their
  // kind matches. The order, inherited first, is kept.
  for (PPropInfo p : GetPropList(AClass))
    if (Kinds.Contains(p->PropType->Kind)) result.push_back(p);
  return result;
}

std::vector<PPropInfo> GetPropList(TClass AClass, const TMemberVisibilities& Visibilities) {
  std::vector<PPropInfo> result;
  // Starts from All instead of Published, as this is the overload that can return less visible
  // properties.
  if (const TClassProperties* table = AClass ? FindTable(AClass) : nullptr)
    for (PPropInfo p : table->All)
      if (Visibilities.Contains(p->Visibility)) result.push_back(p);
  return result;
}

const std::vector<PPropInfo>& GetPropTable(TClass AClass) {
  // The function returns a reference, so a class without a table needs an empty list that outlives
  // the call.
  static const std::vector<PPropInfo> none;
  const TClassProperties* table = AClass ? FindTable(AClass) : nullptr;
  return table ? table->All : none;
}

const std::vector<PPropInfo>& GetObjectPropTable(TClass AClass) {
  static const std::vector<PPropInfo> none;
  const TClassProperties* table = AClass ? FindTable(AClass) : nullptr;
  // The first call for a table builds its filtered list; later calls return the same vector.
  return table ? table->ObjectProps() : none;
}

Integer GetPropCount(TClass AClass) {
  const TClassProperties* table = AClass ? FindTable(AClass) : nullptr;
  return table ? static_cast<Integer>(table->Published.size()) : 0;
}

PPropInfo GetPropInfo(TClass AClass, StringView PropName, const TMemberVisibilities& Visibilities) {
  const TClassProperties* table = AClass ? FindTable(AClass) : nullptr;
  if (!table) return nullptr;
  const TClassProperties::TIndex& index = table->ByName();
  auto it = index.find(PropName);
  // The index holds one record per name, the most derived one, and that record's visibility
  // decides. A property outside the requested visibilities is reported like one that does not
  // exist.
  if (it == index.end() || !Visibilities.Contains(it->second->Visibility)) return nullptr;
  return it->second;
}

PPropInfo GetPropInfo(TClass AClass, StringView PropName) {
  return GetPropInfo(AClass, PropName, TMemberVisibilities{mvPublished});
}

PPropInfo GetPropInfo(const TObject* Instance, StringView PropName) {
  return Instance ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

PPropInfo GetPropInfo(TClass AClass, StringView PropName, const TTypeKinds& Kinds) {
  PPropInfo p = GetPropInfo(AClass, PropName);
  return p && Kinds.Contains(p->PropType->Kind) ? p : nullptr;
}

PPropInfo GetDeclaredPropInfo(TClass AClass, StringView PropName) {
  // Looks at this class's own table and does not go on to the ancestors, so an inherited property
  // gives null here. Visibility is not tested: a protected property is found too.
  const TClassProperties* table = AClass ? OwnTable(AClass) : nullptr;
  if (!table) return nullptr;
  for (const auto& p : table->Own)
    if (SameName(p->Name, PropName)) return p.get();
  return nullptr;
}

// Goes through FindTable, so it may run a waiting declaration, and it answers true when just an
// ancestor has a table.
bool HasPropertyTable(TClass AClass) { return AClass && FindTable(AClass); }

PPropInfo FindPropInfo(const TObject* Instance, StringView PropName) {
  // A null Instance yields null here as well, so it is reported as a property that does not exist
  // and not as a nil object.
  PPropInfo p = GetPropInfo(Instance, PropName);
  if (!p) throw EPropertyError(u"Property %s does not exist", {PropName});
  return p;
}

bool IsPublishedProp(const TObject* Instance, StringView PropName) { return GetPropInfo(Instance, PropName); }
bool IsPublishedProp(TClass AClass, StringView PropName) { return GetPropInfo(AClass, PropName); }

TTypeKind PropType(TClass AClass, StringView PropName) {
  PPropInfo p = GetPropInfo(AClass, PropName);
  if (!p) throw EPropertyError(u"Property %s does not exist", {PropName});
  return p->PropType->Kind;
}
// Reads the object's class before any lookup, so Instance must not be null, unlike in the lookups
// above.
TTypeKind PropType(const TObject* Instance, StringView PropName) { return PropType(Instance->ClassType(), PropName); }
bool PropIsType(TClass AClass, StringView PropName, TTypeKind TypeKind) {
  return PropType(AClass, PropName) == TypeKind;
}
bool PropIsType(const TObject* Instance, StringView PropName, TTypeKind TypeKind) {
  return PropType(Instance, PropName) == TypeKind;
}

// Gives the class the property was declared with, not that of the object it holds now. Null stands
// for a missing property as well as for one that is not class-typed.
TClass GetObjectPropClass(PPropInfo PropInfo) {
  if (!PropInfo || PropInfo->PropType->Kind != tkClass) return nullptr;
  return PropInfo->PropType->Data.ClassType;
}

// ---- values ----

Int64 GetOrdProp(const TObject* Instance, PPropInfo PropInfo) {
  // The value functions below follow this pattern. CheckAccess comes first because it is what
  // rejects a null PropInfo, which RequireKind and Accessor() then dereference.
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, tkOrdinal);
  return NormalizeOrdinal(PropInfo, PropInfo->Accessor().GetOrd(Instance));
}
Int64 GetOrdProp(const TObject* Instance, StringView PropName) {
  return GetOrdProp(Instance, Required(Instance, PropName));
}

void SetOrdProp(TObject* Instance, PPropInfo PropInfo, Int64 Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, tkOrdinal);
  // The range check is evaluated before the setter is called, so a rejected value raises and
  // leaves the object untouched.
  PropInfo->Accessor().SetOrd(Instance, CheckOrdinal(PropInfo, Value));
}
void SetOrdProp(TObject* Instance, StringView PropName, Int64 Value) {
  SetOrdProp(Instance, Required(Instance, PropName), Value);
}

// These four forward to the ordinal functions and so share their kind test, range check and
// unsigned correction.
Int64 GetInt64Prop(const TObject* Instance, PPropInfo PropInfo) { return GetOrdProp(Instance, PropInfo); }
Int64 GetInt64Prop(const TObject* Instance, StringView PropName) { return GetOrdProp(Instance, PropName); }
void SetInt64Prop(TObject* Instance, PPropInfo PropInfo, Int64 Value) { SetOrdProp(Instance, PropInfo, Value); }
void SetInt64Prop(TObject* Instance, StringView PropName, Int64 Value) { SetOrdProp(Instance, PropName, Value); }

double GetFloatProp(const TObject* Instance, PPropInfo PropInfo) {
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, TTypeKinds{tkFloat});
  return PropInfo->Accessor().GetFloat(Instance);
}
double GetFloatProp(const TObject* Instance, StringView PropName) {
  return GetFloatProp(Instance, Required(Instance, PropName));
}
void SetFloatProp(TObject* Instance, PPropInfo PropInfo, double Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, TTypeKinds{tkFloat});
  PropInfo->Accessor().SetFloat(Instance, Value);
}
void SetFloatProp(TObject* Instance, StringView PropName, double Value) {
  SetFloatProp(Instance, Required(Instance, PropName), Value);
}

String GetStrProp(const TObject* Instance, PPropInfo PropInfo) {
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, tkStrings);
  return PropInfo->Accessor().GetStr(Instance);
}
String GetStrProp(const TObject* Instance, StringView PropName) {
  return GetStrProp(Instance, Required(Instance, PropName));
}
void SetStrProp(TObject* Instance, PPropInfo PropInfo, const String& Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, tkStrings);
  PropInfo->Accessor().SetStr(Instance, Value);
}
void SetStrProp(TObject* Instance, StringView PropName, const String& Value) {
  SetStrProp(Instance, Required(Instance, PropName), Value);
}

String GetEnumProp(const TObject* Instance, PPropInfo PropInfo) {
  // Just an ordinal kind is demanded here, not an enumeration: GetEnumName writes other kinds as
  // digits, so an Integer property holding 12 gives "12".
  const Int64 value = GetOrdProp(Instance, PropInfo);
  return GetEnumName(PropInfo->PropType, static_cast<Integer>(value));
}
String GetEnumProp(const TObject* Instance, StringView PropName) {
  return GetEnumProp(Instance, Required(Instance, PropName));
}
void SetEnumProp(TObject* Instance, PPropInfo PropInfo, StringView Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, TTypeKinds{tkEnumeration});
  // Blanks around the name are ignored, as is ASCII case. An unknown name gives -1, which is no
  // valid ordinal because enumerations are numbered from 0, and raises before the property is
  // touched.
  const Integer ordinal = GetEnumValue(PropInfo->PropType, Trim(Value));
  if (ordinal < 0) throw EPropertyConvertError(u"Invalid property element: %s", {Value});
  SetOrdProp(Instance, PropInfo, ordinal);
}
void SetEnumProp(TObject* Instance, StringView PropName, StringView Value) {
  SetEnumProp(Instance, Required(Instance, PropName), Value);
}

String GetSetProp(const TObject* Instance, PPropInfo PropInfo, bool Brackets) {
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, TTypeKinds{tkSet});
  return SetToString(PropInfo->PropType, GetOrdProp(Instance, PropInfo), Brackets);
}
String GetSetProp(const TObject* Instance, StringView PropName, bool Brackets) {
  return GetSetProp(Instance, Required(Instance, PropName), Brackets);
}
void SetSetProp(TObject* Instance, PPropInfo PropInfo, StringView Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, TTypeKinds{tkSet});
  // The whole text is converted before the setter runs, so one unknown element leaves the old set
  // in place.
  SetOrdProp(Instance, PropInfo, StringToSet(PropInfo->PropType, Value));
}
void SetSetProp(TObject* Instance, StringView PropName, StringView Value) {
  SetSetProp(Instance, Required(Instance, PropName), Value);
}

TObject* GetObjectProp(const TObject* Instance, PPropInfo PropInfo) {
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, TTypeKinds{tkClass});
  return PropInfo->Accessor().GetObj(Instance);
}
TObject* GetObjectProp(const TObject* Instance, StringView PropName, TClass MinClass) {
  TObject* result = GetObjectProp(Instance, Required(Instance, PropName));
  // An object of another class is returned as null, not reported as an error, so with MinClass
  // given a null result does not prove that the property is empty. A null MinClass turns the test
  // off.
  return result && MinClass && !result->InheritsFrom(MinClass) ? nullptr : result;
}
void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, TTypeKinds{tkClass});
  PropInfo->Accessor().SetObj(Instance, Value);
}
void SetObjectProp(TObject* Instance, StringView PropName, TObject* Value) {
  SetObjectProp(Instance, Required(Instance, PropName), Value);
}

TMethod GetMethodProp(const TObject* Instance, PPropInfo PropInfo) {
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, TTypeKinds{tkMethod});
  return PropInfo->Accessor().GetMethod(Instance);
}
TMethod GetMethodProp(const TObject* Instance, StringView PropName) {
  return GetMethodProp(Instance, Required(Instance, PropName));
}
void SetMethodProp(TObject* Instance, PPropInfo PropInfo, const TMethod& Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, TTypeKinds{tkMethod});
  PropInfo->Accessor().SetMethod(Instance, Value);
}
void SetMethodProp(TObject* Instance, StringView PropName, const TMethod& Value) {
  SetMethodProp(Instance, Required(Instance, PropName), Value);
}

IPtr<IInterface> GetInterfaceProp(const TObject* Instance, PPropInfo PropInfo) {
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, TTypeKinds{tkInterface});
  return IPtr<IInterface>::Adopt(PropInfo->Accessor().GetIntf(Instance));
}
void SetInterfaceProp(TObject* Instance, PPropInfo PropInfo, IInterface* Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, TTypeKinds{tkInterface});
  PropInfo->Accessor().SetIntf(Instance, Value);
}

Variant GetVariantProp(const TObject* Instance, PPropInfo PropInfo) {
  detail::CheckAccess(Instance, PropInfo, false);
  RequireKind(PropInfo, TTypeKinds{tkVariant});
  Variant result;
  PropInfo->Accessor().GetVariant(Instance, result);
  return result;
}
Variant GetVariantProp(const TObject* Instance, StringView PropName) {
  return GetVariantProp(Instance, Required(Instance, PropName));
}
void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const Variant& Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  RequireKind(PropInfo, TTypeKinds{tkVariant});
  PropInfo->Accessor().SetVariant(Instance, Value);
}
void SetVariantProp(TObject* Instance, StringView PropName, const Variant& Value) {
  SetVariantProp(Instance, Required(Instance, PropName), Value);
}

namespace {
// Raises the conversion error, not the EPropertyError of RaiseInvalidType: the property is usable,
// but its kind has no Variant form here.
[[noreturn]] void RaiseNoVariant(PPropInfo PropInfo) {
  throw EPropertyConvertError(u"Invalid property type: %s",
                              {PropInfo->PropType->Name.empty() ? PropInfo->Name : PropInfo->PropType->Name});
}

// Follows aliases, so a type derived from bool through BaseType is treated as a Boolean too.
bool IsBooleanType(PTypeInfo Type) { return IsTypeOrAlias(Type, TypeInfo<bool>()); }

bool IsText(const Variant& Value) {
  const TVarType t = Value.VarType();
  return t == varUString || t == varString || t == varOleStr;
}
}  // namespace

Variant GetPropValue(const TObject* Instance, PPropInfo PropInfo, bool PreferStrings) {
  detail::CheckAccess(Instance, PropInfo, false);
  // Taken after CheckAccess, since binding the reference already dereferences PropInfo.
  const TTypeData& data = PropInfo->PropType->Data;
  switch (PropInfo->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar: {
      const Int64 value = GetOrdProp(Instance, PropInfo);
      // A value such as 4278190085 does not fit a signed Integer and would come out negative, so
      // 32-bit unsigned types are given as Cardinal. Narrower unsigned types fit an Integer and
      // need no such case.
      if (data.OrdType == otULong) return Variant(static_cast<Cardinal>(value));
      return Variant(static_cast<Integer>(value));
    }
    case tkEnumeration:
      // Tested before the Boolean case, so with PreferStrings a Boolean property gives its name as
      // text and not a Boolean Variant.
      if (PreferStrings) return Variant(GetEnumProp(Instance, PropInfo));
      if (IsBooleanType(PropInfo->PropType)) return Variant(GetOrdProp(Instance, PropInfo) != 0);
      return Variant(static_cast<Integer>(GetOrdProp(Instance, PropInfo)));
    case tkSet:
      if (PreferStrings) return Variant(GetSetProp(Instance, PropInfo));
      // Passed as Int64, because a set may have elements up to ordinal 63 and an Integer would
      // drop those above 31.
      return Variant(GetOrdProp(Instance, PropInfo));
    case tkFloat:
      // TDateTime is stored as a float; the alias test keeps it a date in the Variant, where
      // converting it to text would otherwise give a bare number.
      if (IsTypeOrAlias(PropInfo->PropType, TypeInfo<TDateTime>()))
        return Variant(TDateTime(GetFloatProp(Instance, PropInfo)));
      return Variant(GetFloatProp(Instance, PropInfo));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return Variant(GetStrProp(Instance, PropInfo));
    case tkInt64:
      if (data.OrdType == otULong) return Variant(static_cast<UInt64>(GetInt64Prop(Instance, PropInfo)));
      return Variant(GetInt64Prop(Instance, PropInfo));
    case tkVariant:
      return GetVariantProp(Instance, PropInfo);
    case tkClass:
      // The object's address as a number, with no ownership attached. SetPropValue has no case for
      // class properties, so this value cannot be written back through it.
      return Variant(static_cast<UInt64>(reinterpret_cast<uintptr_t>(GetObjectProp(Instance, PropInfo))));
    default:
      RaiseNoVariant(PropInfo);
  }
}
Variant GetPropValue(const TObject* Instance, StringView PropName, bool PreferStrings) {
  return GetPropValue(Instance, Required(Instance, PropName), PreferStrings);
}

void SetPropValue(TObject* Instance, PPropInfo PropInfo, const Variant& Value) {
  detail::CheckAccess(Instance, PropInfo, true);
  switch (PropInfo->PropType->Kind) {
    case tkInteger:
      SetOrdProp(Instance, PropInfo, Value.AsInt64());
      return;
    case tkChar:
    case tkWChar:
      // Text is taken as the character itself and a number as its code: the text "5" stores 53,
      // the number 5 stores 5.
      if (IsText(Value)) {
        const String text = Value.AsString();
        // Exactly one UTF-16 unit is accepted. Empty text raises, and so does a character that
        // needs a surrogate pair.
        if (text.size() != 1) throw EPropertyConvertError(u"Invalid property value");
        SetOrdProp(Instance, PropInfo, text[0]);
      } else {
        SetOrdProp(Instance, PropInfo, Value.AsInt64());
      }
      return;
    case tkEnumeration:
      // Text is matched against the names alone, so "1" is not read as ordinal 1 and raises unless
      // an element has that name. Numbers go through the Int64 branch.
      if (IsText(Value)) {
        SetEnumProp(Instance, PropInfo, Value.AsString());
      } else if (IsBooleanType(PropInfo->PropType)) {
        // Any value that converts to true is stored as 1, so a numeric -1 for true does not fail
        // the 0 to 1 range check.
        SetOrdProp(Instance, PropInfo, Value.AsBoolean() ? 1 : 0);
      } else {
        SetOrdProp(Instance, PropInfo, Value.AsInt64());
      }
      return;
    case tkSet:
      if (IsText(Value))
        SetSetProp(Instance, PropInfo, Value.AsString());
      else
        SetOrdProp(Instance, PropInfo, Value.AsInt64());
      return;
    case tkFloat:
      SetFloatProp(Instance, PropInfo, Value.AsDouble());
      return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(Instance, PropInfo, VarToStr(Value));
      return;
    case tkInt64:
      // An unsigned 64-bit value travels through the Int64 parameter by its bit pattern: the
      // largest one passes as -1, and GetPropValue casts it back to the same number.
      SetInt64Prop(
          Instance, PropInfo,
          PropInfo->PropType->Data.OrdType == otULong ? static_cast<Int64>(Value.AsUInt64()) : Value.AsInt64());
      return;
    case tkVariant:
      SetVariantProp(Instance, PropInfo, Value);
      return;
    default:
      // Class, method and interface properties end here; they have their own setters.
      RaiseNoVariant(PropInfo);
  }
}
void SetPropValue(TObject* Instance, StringView PropName, const Variant& Value) {
  SetPropValue(Instance, Required(Instance, PropName), Value);
}

// ---- enumeration and set names ----

String GetEnumName(PTypeInfo TypeInfo, Integer Value) {
  // An ordinal with no name gives an empty string, not an error, and so does a null type. For a
  // type that is not an enumeration the number itself is written in decimal.
  if (!TypeInfo) return String();
  if (TypeInfo->Kind == tkEnumeration) {
    const auto& names = TypeInfo->Data.EnumNames;
    return Value >= 0 && static_cast<size_t>(Value) < names.size() ? names[Value] : String();
  }
  return AsciiToString(std::to_string(Value));
}

Integer GetEnumValue(PTypeInfo TypeInfo, StringView Name) {
  // A type that is not an enumeration gives -1, the same answer as an unknown name; decimal text
  // is not converted, unlike the digits GetEnumName writes.
  if (!TypeInfo || TypeInfo->Kind != tkEnumeration) return -1;
  const auto& names = TypeInfo->Data.EnumNames;
  for (size_t i = 0; i < names.size(); ++i)
    if (SameName(names[i], Name)) return static_cast<Integer>(i);
  return -1;
}

String SetToString(PTypeInfo SetType, Int64 Value, bool Brackets) {
  // Accepts a set type or its element type directly, and works without either, in which case
  // elements are written as numbers.
  PTypeInfo element = ElementType(SetType);
  String result;
  if (Brackets) result += u'[';
  bool first = true;
  const UInt64 bits = static_cast<UInt64>(Value);
  // Elements come out in ordinal order. For names A, B, C the value 5 has bits 0 and 2 set and
  // gives "[A,C]", or "A,C" without brackets; 0 gives "[]" or an empty string.
  for (Integer i = 0; i < 64; ++i) {
    if (!(bits >> i & 1)) continue;
    if (!first) result += u',';
    first = false;
    result += element && element->Kind == tkEnumeration ? GetEnumName(element, i) : AsciiToString(std::to_string(i));
  }
  if (Brackets) result += u']';
  return result;
}
String SetToString(PPropInfo PropInfo, Int64 Value, bool Brackets) {
  return SetToString(PropInfo->PropType, Value, Brackets);
}

Int64 StringToSet(PTypeInfo SetType, StringView Value) {
  PTypeInfo element = ElementType(SetType);
  StringView text = Trim(Value);
  if (!text.empty() && text.front() == u'[') {
    // A lone "[" is caught here too, as its last character is the bracket itself. That leaves at
    // least two characters, so the size - 2 below cannot wrap around.
    if (text.back() != u']') throw EPropertyConvertError(u"Invalid property element: %s", {Value});
    text = Trim(text.substr(1, text.size() - 2));
  }
  UInt64 bits = 0;
  // Brackets are optional, and empty text or "[]" gives 0. For names A, B, C the text "[A, C]"
  // sets 1 and then 4, giving 5. Repeating an element changes nothing, a trailing comma is
  // accepted, but an empty element between two commas is looked up like a name and raises.
  while (!text.empty()) {
    const size_t comma = text.find(u',');
    const StringView name = Trim(text.substr(0, comma));
    const Integer ordinal = GetEnumValue(element, name);
    // An ordinal above 63 has no bit in the 64-bit result, and shifting that far would be
    // undefined.
    if (ordinal < 0 || ordinal > 63) throw EPropertyConvertError(u"Invalid property element: %s", {name});
    bits |= UInt64(1) << ordinal;
    if (comma == StringView::npos) break;
    text.remove_prefix(comma + 1);
  }
  return static_cast<Int64>(bits);
}
Int64 StringToSet(PPropInfo PropInfo, StringView Value) { return StringToSet(PropInfo->PropType, Value); }

// ---- storing ----

bool IsStoredProp(const TObject* Instance, PPropInfo PropInfo) {
  detail::CheckAccess(Instance, PropInfo, false);
  // A property declared with a fixed answer is decided without calling into the object; otherwise
  // its stored test runs on the instance.
  if (PropInfo->StoredKind == TStoredKind::Constant) return PropInfo->StoredConstant;
  return PropInfo->CallStoredTest(Instance);
}
bool IsStoredProp(const TObject* Instance, StringView PropName) {
  return IsStoredProp(Instance, Required(Instance, PropName));
}

bool IsDefaultPropertyValue(const TObject* Instance, PPropInfo PropInfo, const TObject* Ancestor) {
  detail::CheckAccess(Instance, PropInfo, false);
  const detail::TPropAccessor& acc = PropInfo->Accessor();
  // An Ancestor that lacks this property has nothing to compare, so the declared default is used
  // as if none had been given. This also keeps the accessor from being called on an object of an
  // unrelated class.
  if (Ancestor && !Ancestor->InheritsFrom(PropInfo->DeclaringClass)) Ancestor = nullptr;
  switch (PropInfo->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
      // Both values come from the same getter, so raw results can be compared. Against the
      // declared default, both sides are normalised, because one may be 0xFF000005 and the other
      // its signed form -16777211.
      if (Ancestor) return acc.GetOrd(Instance) == acc.GetOrd(Ancestor);
      return PropInfo->HasDefault() &&
             NormalizeOrdinal(PropInfo, acc.GetOrd(Instance)) == NormalizeOrdinal(PropInfo, PropInfo->Default);
    case tkInt64:
      if (Ancestor) return acc.GetOrd(Instance) == acc.GetOrd(Ancestor);
      // Unlike the smaller ordinals, an Int64 without a declared default is compared with the
      // Default field, as IsNoDefault does not list its kind.
      return !PropInfo->IsNoDefault() && acc.GetOrd(Instance) == PropInfo->Default;
    case tkFloat:
      if (Ancestor) return acc.GetFloat(Instance) == acc.GetFloat(Ancestor);
      // The comparison is exact, with no tolerance; a NaN equals nothing and so never counts as
      // the default.
      return !PropInfo->IsNoDefault() && acc.GetFloat(Instance) == PropInfo->FloatDefault;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      if (Ancestor) return acc.GetStr(Instance) == acc.GetStr(Ancestor);
      return !PropInfo->IsNoDefault() && acc.GetStr(Instance) == PropInfo->StringDefault;
    case tkClass:
      // Objects are compared by identity: two distinct objects with equal contents count as
      // different. Without an Ancestor, null is the default.
      if (Ancestor) return acc.GetObj(Instance) == acc.GetObj(Ancestor);
      return acc.GetObj(Instance) == nullptr;
    case tkMethod:
      if (Ancestor) return acc.GetMethod(Instance) == acc.GetMethod(Ancestor);
      return !acc.GetMethod(Instance).Assigned();
    case tkVariant: {
      Variant value;
      acc.GetVariant(Instance, value);
      if (!Ancestor) return !PropInfo->IsNoDefault() && value.IsEmpty();
      Variant other;
      acc.GetVariant(Ancestor, other);
      // Variants of different types differ even if their text agrees, such as the number 1 and the
      // text "1". An array is never taken as equal, so it always counts as changed.
      if (value.VarType() != other.VarType() || value.IsArray() || other.IsArray()) return false;
      // Empty and Null are settled first, as two of the same kind have nothing more to compare;
      // other values are compared by their text.
      return value.IsEmpty() || value.IsNull() || VarToStr(value) == VarToStr(other);
    }
    case tkInterface: {
      IPtr<IInterface> value = IPtr<IInterface>::Adopt(acc.GetIntf(Instance));
      // Interfaces, like objects, are compared by pointer and not by what they refer to.
      if (Ancestor) return value == IPtr<IInterface>::Adopt(acc.GetIntf(Ancestor));
      return value == nullptr;
    }
    default:
      // A kind with no case above is never at its default.
      return false;
  }
}
