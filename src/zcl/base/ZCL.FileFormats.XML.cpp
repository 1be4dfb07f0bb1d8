#include "zcl/base/ZCL.FileFormats.XML.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Variant.h"
#include "zcl/base/ZCL.FileFormats.XML.Binary.h"
#include "zcl/base/ZCL.FileFormats.XML.BuildScope.h"
#include "zcl/base/ZCL.FileFormats.XML.Fast.h"
#include "zcl/base/ZCL.FileFormats.XML.Reader.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"
#include "zcl/base/ZCL.FileFormats.XML.Writer.h"
#include "zcl/base/ZCL.Parsers.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Date.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

constexpr const char16_t XmlSpace[] = u"xml:space";
constexpr std::string_view AsciiXmlSpace = "xml:space";
constexpr const char16_t PreserveValue[] = u"preserve";

String Pad(Integer Value, int Digits) {
  String s = IntToStr(Value);
  if (static_cast<int>(s.size()) < Digits) s.insert(0, Digits - s.size(), u'0');
  return s;
}

[[noreturn]] void UnexpectedToken(Char Token, StringView Text) {
  String token = Token == 0 ? String(u"#0") : String(1, Token);
  throw EZCLXMLUnexpectedToken(Format(u"Unexpected token was found (\"%s\" in \"%s\")", {token, String(Text)}));
}

// Reads the decimal digits at Pos and returns the delimiter after them (0 at the end). Values
// beyond a 16-bit field saturate, so that encoding rejects them instead of wrapping.
Char ReadNumber(StringView Text, size_t& Pos, uint32_t& Value) {
  Value = 0;
  while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9') {
    Value = std::min<uint32_t>(Value * 10 + (Text[Pos] - u'0'), 0x10000);
    ++Pos;
  }
  return Pos < Text.size() ? Text[Pos++] : Char(0);
}

Word ToWord(uint32_t V) { return static_cast<Word>(std::min<uint32_t>(V, 0xFFFF)); }

// Nesting beyond this is refused on load, which keeps the recursive walks over loaded trees safe.
constexpr Integer MaxLoadDepth = 4096;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The arena of a load: nodes and attributes made while a document loads are cut from large blocks
// instead of one heap block each. Every object carries a word before it naming its arena (null
// for the heap). The arena lives while any of its objects does, plus the load that fills it; a
// freed object's room is not reused, so an edited tree keeps at most what its load took.

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZCL_XML_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZCL_XML_ARENA_ASAN 1
#endif
#endif
#ifdef ZCL_XML_ARENA_ASAN
extern "C" void __asan_poison_memory_region(void const volatile* Addr, size_t Size);
extern "C" void __asan_unpoison_memory_region(void const volatile* Addr, size_t Size);
// Room not handed out and freed objects stay poisoned, so that a use after free is still caught.
void PoisonArena(void* P, size_t N) { __asan_poison_memory_region(P, N); }
void UnpoisonArena(void* P, size_t N) { __asan_unpoison_memory_region(P, N); }
#else
void PoisonArena(void*, size_t) {}
void UnpoisonArena(void*, size_t) {}
#endif

class TXMLArena {
 public:
  // Starts with the reference of the load that fills it.
  TXMLArena() = default;
  TXMLArena(const TXMLArena&) = delete;
  TXMLArena& operator=(const TXMLArena&) = delete;
  ~TXMLArena() {
    while (FBlock) {
      TBlock* next = FBlock->Next;
      UnpoisonArena(FBlock, FBlock->Size);
      std::free(FBlock);
      FBlock = next;
    }
  }

  // Size bytes for an object.
  void* Allocate(size_t Size) {
    ++FLoaded;
    return AllocateRoom(Size);
  }
  // The same after the load, for an object of one made then (on the one thread that uses that
  // document, as any first read): it is a reference at once.
  void* AllocateLate(size_t Size) {
    FLive.fetch_add(1, std::memory_order_relaxed);
    return AllocateRoom(Size);
  }
  // While the load runs only its thread sees the objects: they are counted without atomics, and
  // one freed meanwhile (on that thread) takes its count back there.
  void ReleaseLoaded() { --FLoaded; }
  // Room for the objects' own arrays: not counted, it goes with the arena.
  void* AllocateRoom(size_t Size) {
    const size_t need = (Size + Align - 1) & ~(Align - 1);
    if (static_cast<size_t>(FEnd - FNext) < need) NewBlock(need);
    char* p = FNext;
    FNext += need;
    // A large load fills memory the cache does not hold, line after line: the room 4 KB on is
    // asked for now, so that its lines are there when objects are made on them.
    __builtin_prefetch(FNext + 4096, 1);
    UnpoisonArena(p, need);
    return p;
  }
  // The load ends: its objects become references.
  void EndLoad() {
    FLive.fetch_add(FLoaded, std::memory_order_relaxed);
    FLoaded = 0;
    Release();
  }
  // Frees the arena with its last reference.
  void Release(size_t Count = 1) {
    if (FLive.fetch_sub(Count, std::memory_order_acq_rel) == Count) delete this;
  }
  // The one copy of Name for the objects of this arena; it lives as long as they do. The text
  // reader of the load atomises names in the same table, so its atoms serve as they are.
  const String* Atom(StringView Name) { return &FNames.Add(Name); }
  TZCLXMLNameTable* GetNameTable() { return &FNames; }
  void Poison(void* P, size_t Size) { PoisonArena(P, (Size + Align - 1) & ~(Align - 1)); }

 private:
  // The objects and arrays cut here need no more than a word's alignment.
  static constexpr size_t Align = alignof(void*);
  struct TBlock {
    TBlock* Next;
    size_t Size;
  };
  static constexpr size_t Header = (sizeof(TBlock) + Align - 1) & ~(Align - 1);

  void NewBlock(size_t Need) {
    // Blocks grow with the tree, so a small document takes little and a large one few blocks.
    FBlockSize = std::min<size_t>(FBlockSize * 2, size_t(1) << 20);
    const size_t size = std::max(FBlockSize, Need + Header);
    auto* block = static_cast<TBlock*>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    block->Next = FBlock;
    block->Size = size;
    FBlock = block;
    FNext = reinterpret_cast<char*>(block) + Header;
    FEnd = reinterpret_cast<char*>(block) + size;
    PoisonArena(FNext, static_cast<size_t>(FEnd - FNext));
  }

  std::atomic<size_t> FLive{1};
  size_t FLoaded = 0;
  TZCLXMLNameTable FNames;
  TBlock* FBlock = nullptr;
  char* FNext = nullptr;
  char* FEnd = nullptr;
  size_t FBlockSize = 8192;
};

// The arena of the load running on this thread, if any.
thread_local TXMLArena* GLoadArena = nullptr;

// Makes the objects created on this thread until its end come from a new arena.
class TXMLArenaScope {
 public:
  TXMLArenaScope() : FArena(new TXMLArena()), FPrevious(GLoadArena) { GLoadArena = FArena; }
  ~TXMLArenaScope() {
    GLoadArena = FPrevious;
    FArena->EndLoad();
  }
  TXMLArenaScope(const TXMLArenaScope&) = delete;
  TXMLArenaScope& operator=(const TXMLArenaScope&) = delete;

 private:
  TXMLArena* FArena;
  TXMLArena* FPrevious;
};

// While a tree is freed, the objects of its arena give their references back in one step at the
// end (the arena lives on until then) instead of one atomic step each.
thread_local TXMLArena* GFreeArena = nullptr;
thread_local size_t GFreed = 0;

class TXMLFreeScope {
 public:
  explicit TXMLFreeScope(TXMLArena* Arena) : FActive(Arena && !GFreeArena && Arena != GLoadArena) {
    if (FActive) GFreeArena = Arena;
  }
  ~TXMLFreeScope() {
    if (!FActive) return;
    TXMLArena* arena = std::exchange(GFreeArena, nullptr);
    if (const size_t n = std::exchange(GFreed, 0)) arena->Release(n);
  }
  TXMLFreeScope(const TXMLFreeScope&) = delete;
  TXMLFreeScope& operator=(const TXMLFreeScope&) = delete;

 private:
  bool FActive;
};

// The word before an object: the classes made here need no more alignment than that word.
constexpr size_t ArenaHeader = sizeof(void*);
static_assert(alignof(TZCLXMLNode) <= ArenaHeader && alignof(TZCLXMLDocument) <= ArenaHeader &&
              alignof(TZCLXMLAttribute) <= ArenaHeader && alignof(TZCLXMLAttributes) <= ArenaHeader);

void* ArenaNew(size_t Size) {
  void** p;
  if (TXMLArena* arena = GLoadArena) {
    p = static_cast<void**>(arena->Allocate(Size + ArenaHeader));
    *p = arena;
  } else {
    p = static_cast<void**>(::operator new(Size + ArenaHeader));
    *p = nullptr;
  }
  return reinterpret_cast<char*>(p) + ArenaHeader;
}

// The arena an object of these classes was made in; null for the heap.
TXMLArena* ArenaOf(const void* P) {
  return *reinterpret_cast<TXMLArena* const*>(static_cast<const char*>(P) - ArenaHeader);
}

// Texts up to this length fit the string's own buffer: copying them costs less than sharing.
constexpr size_t ShortName = 7;

// Obj, when it is exactly a T from Arena (the one whose tree is being freed, GFreeArena):
// destroyed without the virtual calls of Free (neither class has work to do before
// destruction) and counted in Freed, which the caller adds to GFreed at the end of its loop
// rather than a thread-local step per object. False leaves it to Free.
template <class T>
bool FreeFromFreeArena(TObject* Obj, TXMLArena* Arena, size_t& Freed) {
  // The type first: only these classes carry the arena's word before them. The records are
  // compared by address: one of a copy in another module only takes the longer way.
  if (!Arena || &typeid(*Obj) != &typeid(T) || ArenaOf(Obj) != Arena) return false;
  static_cast<T*>(Obj)->T::~T();
  Arena->Poison(reinterpret_cast<char*>(Obj) - ArenaHeader, sizeof(T) + ArenaHeader);
  ++Freed;
  return true;
}

void ArenaDelete(void* P, size_t Size) {
  if (!P) return;
  void** p = reinterpret_cast<void**>(static_cast<char*>(P) - ArenaHeader);
  if (auto* arena = static_cast<TXMLArena*>(*p)) {
    arena->Poison(p, Size + ArenaHeader);
    if (arena == GLoadArena)
      arena->ReleaseLoaded();
    else if (arena == GFreeArena)
      ++GFreed;
    else
      arena->Release();
  } else {
    ::operator delete(p);
  }
}

}  // namespace

void* TZCLXMLAttribute::operator new(size_t Size) { return ArenaNew(Size); }
void TZCLXMLAttribute::operator delete(void* P, size_t Size) { ArenaDelete(P, Size); }
void* TZCLXMLAttributes::operator new(size_t Size) { return ArenaNew(Size); }
void TZCLXMLAttributes::operator delete(void* P, size_t Size) { ArenaDelete(P, Size); }
void* TZCLXMLNode::operator new(size_t Size) { return ArenaNew(Size); }
void TZCLXMLNode::operator delete(void* P, size_t Size) { ArenaDelete(P, Size); }

// As a load's scope: the objects made meanwhile hold the arena, which their last one frees.
TZCLXMLBuildScope::TZCLXMLBuildScope() : FArena(new TXMLArena()), FPrevious(GLoadArena) {
  GLoadArena = static_cast<TXMLArena*>(FArena);
}

TZCLXMLBuildScope::~TZCLXMLBuildScope() {
  GLoadArena = static_cast<TXMLArena*>(FPrevious);
  static_cast<TXMLArena*>(FArena)->EndLoad();
}

namespace detail {
const String& TZCLXMLName::Empty() {
  static const String* const empty = new String();  // never freed: names are read while others go
  return *empty;
}

void TZCLXMLName::Release() { delete reinterpret_cast<String*>(FBits & ~Owned); }

void TZCLXMLName::Set(StringView Value) {
  if (FBits & Owned) {
    // In place: Value may be this very string.
    reinterpret_cast<String*>(FBits & ~Owned)->assign(Value);
  } else if (Value.empty()) {
    FBits = 0;
  } else {
    FBits = reinterpret_cast<uintptr_t>(new String(Value)) | Owned;
  }
}

void TZCLXMLName::Set(String&& Value) {
  if (FBits & Owned)
    *reinterpret_cast<String*>(FBits & ~Owned) = std::move(Value);
  else if (Value.empty())
    FBits = 0;
  else
    FBits = reinterpret_cast<uintptr_t>(new String(std::move(Value))) | Owned;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// TZCLXMLDateTime

TZCLXMLDateTime TZCLXMLDateTime::Parse(StringView Text) {
  TZCLXMLDateTime r;
  size_t pos = 0;
  uint32_t v = 0;
  Char d = ReadNumber(Text, pos, v);
  r.Year = ToWord(v);
  if (d != u'-') UnexpectedToken(d, Text);
  d = ReadNumber(Text, pos, v);
  r.Month = ToWord(v);
  if (d != u'-') UnexpectedToken(d, Text);
  d = ReadNumber(Text, pos, v);
  r.Day = ToWord(v);
  bool carrySecond = false;
  if (d == u'T') {
    d = ReadNumber(Text, pos, v);
    r.Hour = ToWord(v);
    if (d != u':') UnexpectedToken(d, Text);
    d = ReadNumber(Text, pos, v);
    r.Minute = ToWord(v);
    if (d != u':') UnexpectedToken(d, Text);
    d = ReadNumber(Text, pos, v);
    r.Second = ToWord(v);
    if (d == u'.') {
      // Up to nine digits count; the rest only end the number.
      double fraction = 0, scale = 1;
      int digits = 0;
      while (pos < Text.size() && Text[pos] >= u'0' && Text[pos] <= u'9') {
        if (digits++ < 9) {
          scale /= 10;
          fraction += (Text[pos] - u'0') * scale;
        }
        ++pos;
      }
      d = pos < Text.size() ? Text[pos++] : Char(0);
      long ms = std::lround(fraction * 1000);
      if (ms >= 1000) {
        carrySecond = true;  // applied below through date arithmetic
        ms = 0;
      }
      r.Millisecond = static_cast<Word>(ms);
    }
  }
  if (carrySecond) {
    TDateTime t = EncodeDateTime(r.Year, r.Month, r.Day, r.Hour, r.Minute, r.Second, 0) + 1.0 / SecsPerDay;
    // Round to whole milliseconds so that decoding does not land a unit below.
    t = std::round(t.Value * MSecsPerDay) / MSecsPerDay;
    r = FromDateTime(t, r.IsUTC);
  }
  if (d == u'+' || d == u'-') {
    const bool plus = d == u'+';
    uint32_t offH = 0, offM = 0;
    d = ReadNumber(Text, pos, offH);
    if (d == u':') d = ReadNumber(Text, pos, offM);
    TDateTime t = EncodeDateTime(r.Year, r.Month, r.Day, r.Hour, r.Minute, r.Second, r.Millisecond);
    double offset = (double(offH) * MinsPerHour + double(offM)) / MinsPerDay;
    t = plus ? t - offset : t + offset;
    t = std::round(t.Value * MSecsPerDay) / MSecsPerDay;
    r = FromDateTime(t, true);
  }
  if (d == u'Z') {
    r.IsUTC = true;
    d = ReadNumber(Text, pos, v);
  }
  if (d != 0) UnexpectedToken(d, Text);
  return r;
}

TZCLXMLDateTime TZCLXMLDateTime::FromDateTime(TDateTime Value, bool AIsUTC) {
  TZCLXMLDateTime r;
  DecodeDate(Value, r.Year, r.Month, r.Day);
  DecodeTime(Value, r.Hour, r.Minute, r.Second, r.Millisecond);
  r.IsUTC = AIsUTC;
  return r;
}

TDateTime TZCLXMLDateTime::ToDateTime() const {
  TDateTime t = EncodeDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond);
  return IsUTC ? TZCLDateUtils::UniversalToLocal(t) : t;
}

String TZCLXMLDateTime::ToString() const {
  String s = Pad(Year, 4) + u"-" + Pad(Month, 2) + u"-" + Pad(Day, 2) + u"T" + Pad(Hour, 2) + u":" + Pad(Minute, 2) +
             u":" + Pad(Second, 2) + u"." + Pad(Millisecond, 3);
  if (IsUTC) s += u"Z";
  return s;
}

// ---------------------------------------------------------------------------------------------
// TZCLXMLAttribute, TZCLXMLAttributes

void TZCLXMLAttribute::TakeValueText() const {
  // Made at its size and moved in: assigning to the empty string takes the longer way of a
  // replacement.
  FValue = String(FValueText->View());
  FValueText = nullptr;
}

void TZCLXMLAttribute::Assign(const TZCLXMLAttribute* Source) {
  SetName(Source->GetName());
  // A copy of the text: the source's arena need not outlive this one.
  FValue.assign(Source->ValueText());
  FValueText = nullptr;
}

Integer TZCLXMLAttribute::GetValueAsInteger(Integer Default) const { return StrToIntDef(GetValue(), Default); }

TZCLXMLAttribute* TZCLXMLAttributes::Add() { return AddString(String(), String()); }

TZCLXMLAttribute* TZCLXMLAttributes::AddString(const String& Name, const String& Value) {
  TZCLXMLAttribute* a;
  if (TXMLArena* arena = GLoadArena) {
    // As a node's name in a build scope (see TZCLXMLNode::Add).
    a = new TZCLXMLAttribute(arena->Atom(Name), String(Value));
    a->AfterConstruction();
  } else {
    a = Create<TZCLXMLAttribute>(Name, Value);
  }
  TZCLObjectList::Add(a);
  return a;
}

TZCLXMLAttribute* TZCLXMLAttributes::AddString(String&& Name, String&& Value) {
  TZCLXMLAttribute* a = Create<TZCLXMLAttribute>(std::move(Name), std::move(Value));
  TZCLObjectList::Add(a);
  return a;
}

TZCLXMLAttribute* TZCLXMLAttributes::AddInteger(const String& Name, Int64 Value) {
  return AddString(Name, IntToStr(Value));
}

void TZCLXMLAttributes::Assign(const TZCLXMLAttributes* Source) {
  if (Source == this) return;
  Clear();
  if (!Source) return;
  EnsureCapacity(Source->GetCount());
  for (Integer i = 0; i < Source->GetCount(); ++i) {
    const TZCLXMLAttribute* a = Source->GetItem(i);
    AddString(a->GetName(), a->GetValue());
  }
}

bool TZCLXMLAttributes::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZCLXMLAttributes*>(Obj);
  if (!other || other->GetCount() != GetCount()) return false;
  // The n-th attribute of a name here pairs with the n-th of that name there, so that lists with
  // repeated names compare by their values too (and a list always equals its copy).
  for (Integer i = 0; i < GetCount(); ++i) {
    const TZCLXMLAttribute* a = GetItem(i);
    Integer occurrence = 0;
    for (Integer j = 0; j < i; ++j)
      if (SameText(GetItem(j)->GetName(), a->GetName())) ++occurrence;
    const TZCLXMLAttribute* match = nullptr;
    for (Integer j = 0; j < other->GetCount() && !match; ++j)
      if (SameText(other->GetItem(j)->GetName(), a->GetName()) && occurrence-- == 0) match = other->GetItem(j);
    if (!match || match->ValueText() != a->ValueText()) return false;
  }
  return true;
}

Integer TZCLXMLAttributes::IndexOfName(StringView Name) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (SameText(GetItem(i)->GetName(), Name)) return i;
  return -1;
}

bool TZCLXMLAttributes::Find(StringView Name, TZCLXMLAttribute*& Attribute) const {
  Integer i = IndexOfName(Name);
  Attribute = i >= 0 ? GetItem(i) : nullptr;
  return Attribute != nullptr;
}

TZCLXMLAttribute* TZCLXMLAttributes::GetItem(Integer Index) const {
  return IsValid(Index) ? static_cast<TZCLXMLAttribute*>(GetItems(Index)) : nullptr;
}

bool TZCLXMLAttributes::Remove(StringView Name) {
  Integer i = IndexOfName(Name);
  if (i < 0) return false;
  Delete(i);
  return true;
}

bool TZCLXMLAttributes::Rename(StringView OldName, const String& NewName) {
  if (Exists(NewName)) return false;
  TZCLXMLAttribute* a;
  if (!Find(OldName, a)) return false;
  a->SetName(NewName);
  return true;
}

String TZCLXMLAttributes::GetValue(StringView Name) const { return GetValueDef(Name, String()); }

String TZCLXMLAttributes::GetValueDef(StringView Name, const String& Default) const {
  TZCLXMLAttribute* a;
  return Find(Name, a) ? a->GetValue() : Default;
}

bool TZCLXMLAttributes::TryGetValue(StringView Name, String& Value) const {
  TZCLXMLAttribute* a;
  if (!Find(Name, a)) return false;
  Value = a->GetValue();
  return true;
}

Integer TZCLXMLAttributes::GetValueAsInteger(StringView Name, Integer Default) const {
  TZCLXMLAttribute* a;
  return Find(Name, a) ? StrToIntDef(a->GetValue(), Default) : Default;
}

Int64 TZCLXMLAttributes::GetValueAsInt64(StringView Name, Int64 Default) const {
  TZCLXMLAttribute* a;
  return Find(Name, a) ? StrToInt64Def(a->GetValue(), Default) : Default;
}

double TZCLXMLAttributes::GetValueAsFloat(StringView Name, double Default) const {
  TZCLXMLAttribute* a;
  return Find(Name, a) ? static_cast<double>(StrToFloat(a->GetValue(), TFormatSettings::Invariant())) : Default;
}

bool TZCLXMLAttributes::GetValueAsBoolean(StringView Name, bool Default) const {
  TZCLXMLAttribute* a;
  return Find(Name, a) ? zcXMLStrToBool(a->GetValue()) : Default;
}

TZCLBoolean TZCLXMLAttributes::GetValueAsDefaultBoolean(StringView Name) const {
  TZCLXMLAttribute* a;
  if (!Find(Name, a)) return TZCLBoolean::Default;
  return zcXMLStrToBool(a->GetValue()) ? TZCLBoolean::True : TZCLBoolean::False;
}

TDateTime TZCLXMLAttributes::GetValueAsDateTime(StringView Name, TDateTime Default) const {
  TZCLXMLAttribute* a;
  return Find(Name, a) ? TZCLXMLDateTime::Parse(a->GetValue()).ToDateTime() : Default;
}

TRect TZCLXMLAttributes::GetValueAsRect(StringView Name) const { return zcStringToRect(GetValue(Name)); }

TSize TZCLXMLAttributes::GetValueAsSize(StringView Name) const {
  TPoint p = zcStringToPoint(GetValue(Name));
  return TSize(p.X, p.Y);
}

Variant TZCLXMLAttributes::GetValueAsVariant(StringView Name) const {
  const String type = GetValue(String(Name) + u"Type");
  if (type == u"Int32") return Variant(GetValueAsInteger(Name, 0));
  if (type == u"Float") return Variant(GetValueAsFloat(Name, 0));
  if (type == u"String") return Variant(GetValue(Name));
  if (type == u"Int64" || type == u"Int34") return Variant(static_cast<long long>(GetValueAsInt64(Name, 0)));
  if (type == u"Bool") return Variant(GetValueAsBoolean(Name, false));
  if (type == u"Date") return Variant(GetValueAsDateTime(Name, 0));
  return Variant();
}

void TZCLXMLAttributes::SetValue(StringView Name, const String& Value) {
  TZCLXMLAttribute* a;
  if (Find(Name, a))
    a->SetValue(Value);
  else
    AddString(String(Name), Value);
}

void TZCLXMLAttributes::SetValueAsInteger(StringView Name, Integer Value) { SetValue(Name, IntToStr(Value)); }
void TZCLXMLAttributes::SetValueAsInt64(StringView Name, Int64 Value) { SetValue(Name, IntToStr(Value)); }

void TZCLXMLAttributes::SetValueAsFloat(StringView Name, double Value) {
  SetValue(Name, FloatToStr(Value, TFormatSettings::Invariant()));
}

void TZCLXMLAttributes::SetValueAsBoolean(StringView Name, bool Value) { SetValue(Name, Value ? u"1" : u"0"); }

void TZCLXMLAttributes::SetValueAsDefaultBoolean(StringView Name, TZCLBoolean Value) {
  if (Value == TZCLBoolean::Default)
    Remove(Name);
  else
    SetValueAsBoolean(Name, Value == TZCLBoolean::True);
}

void TZCLXMLAttributes::SetValueAsDateTime(StringView Name, TDateTime Value) {
  if (Value.Value <= 0) {
    Remove(Name);
    return;
  }
  String text;
  try {
    text = TZCLXMLDateTime::FromDateTime(TZCLDateUtils::LocalToUniversal(Value), true).ToString();
  } catch (const Exception&) {
    text = TZCLXMLDateTime::FromDateTime(Value, false).ToString();
  }
  SetValue(Name, text);
}

void TZCLXMLAttributes::SetValueAsRect(StringView Name, const TRect& Value) {
  SetValue(Name, Format(u"%d,%d,%d,%d", {Value.Left, Value.Top, Value.Right, Value.Bottom}));
}

void TZCLXMLAttributes::SetValueAsSize(StringView Name, const TSize& Value) {
  SetValue(Name, Format(u"%d,%d", {Value.cx, Value.cy}));
}

void TZCLXMLAttributes::SetValueAsVariant(StringView Name, const Variant& Value) {
  const String typeName = String(Name) + u"Type";
  const TVarType vt = Value.VarType();
  const char16_t* type = nullptr;
  switch (vt) {
    case varEmpty:
    case varNull:
      Remove(Name);
      Remove(typeName);
      return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      SetValue(Name, IntToStr(Value.AsInteger()));
      type = u"Int32";
      break;
    case varSingle:
    case varDouble:
    case varCurrency:
      SetValueAsFloat(Name, Value.AsDouble());
      type = u"Float";
      break;
    case varDate:
      SetValueAsDateTime(Name, Value.AsDate());
      type = u"Date";
      break;
    case varOleStr:
    case varString:
    case varUString:
      SetValue(Name, Value.AsString());
      type = u"String";
      break;
    case varBoolean:
      SetValueAsBoolean(Name, Value.AsBoolean());
      type = u"Bool";
      break;
    case varLongWord:
    case varInt64:
      SetValue(Name, IntToStr(Value.AsInt64()));
      type = u"Int64";
      break;
    default:
      throw EZCLXMLArgumentException(Format(u"Unsupported Variant Type (%d)", {static_cast<Integer>(vt)}));
  }
  SetValue(typeName, type);
}

// ---------------------------------------------------------------------------------------------
// TZCLXMLNode

void detail::TZCLXMLChildList::Grow() {
  const uint32_t capacity = FCount < 2 ? 4 : FCount * 2;  // skips the smallest steps of growth
  auto** items = static_cast<TZCLXMLNode**>(std::malloc(capacity * sizeof(TZCLXMLNode*)));
  if (!items) throw std::bad_alloc();
  if (FCount) std::memcpy(items, FItems, FCount * sizeof(TZCLXMLNode*));
  if (FCapacity) std::free(FItems);
  FItems = items;
  FCapacity = capacity;
}

void detail::TZCLXMLChildList::erase(size_t Index) {
  std::memmove(FItems + Index, FItems + Index + 1, (FCount - Index - 1) * sizeof(TZCLXMLNode*));
  --FCount;
}

TZCLXMLNode::TZCLXMLNode(TZCLXMLNode* AParent) : FParent(AParent) {}

namespace {
// Frees the attributes of a node being destroyed last first, as clearing the list would, without
// a notification per item when nobody listens for changes: the list's own destructor then only
// releases its storage.
void FreeAttributeItems(TZCLXMLAttributes& Attributes) {
  if (Attributes.GetCount() == 0) return;
  if (!Attributes.OnChanged && Attributes.GetOwnObjects()) {
    Pointer* items = Attributes.GetList();
    // Out of the cache in a large tree: all are asked for before the first is read.
    for (Integer i = Attributes.GetCount(); i-- > 0;) __builtin_prefetch(items[i]);
    TXMLArena* const arena = GFreeArena;
    size_t freed = 0;
    for (Integer i = Attributes.GetCount(); i-- > 0;) {
      auto* attr = static_cast<TObject*>(items[i]);
      if (attr && !FreeFromFreeArena<TZCLXMLAttribute>(attr, arena, freed)) Free(attr);
      items[i] = nullptr;  // a null item is never notified, nor freed again
    }
    GFreed += freed;
    // Nothing is left to own: the list's destructor need not walk the null items.
    Attributes.SetOwnObjects(false);
    return;
  }
  Attributes.Clear();
}

// The same, then the list.
void FreeAttributes(TZCLXMLAttributes* Attributes) {
  FreeAttributeItems(*Attributes);
  TXMLArena* const arena = GFreeArena;
  size_t freed = 0;
  if (FreeFromFreeArena<TZCLXMLAttributes>(Attributes, arena, freed))
    GFreed += freed;
  else
    Free(Attributes);
}

// The first and the last sizeof(T) bytes of two names of N >= sizeof(T) bytes.
template <class T>
[[gnu::always_inline]] inline bool SameEnds(const char* A, const char* B, size_t N) {
  T a[2], b[2];
  std::memcpy(&a[0], A, sizeof(T));
  std::memcpy(&a[1], A + N - sizeof(T), sizeof(T));
  std::memcpy(&b[0], B, sizeof(T));
  std::memcpy(&b[1], B + N - sizeof(T), sizeof(T));
  return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
}

// SameText of two names of N units each. A name is mostly asked for as it is spelled in the
// document: one of four to eight units is compared in two steps before anything is folded.
[[gnu::always_inline]] inline bool SameName(const Char* A, const Char* B, size_t N) {
  if (N - 4 <= 4 &&
      SameEnds<uint64_t>(reinterpret_cast<const char*>(A), reinterpret_cast<const char*>(B), N * sizeof(Char)))
    return true;
  // Units that differ in more than the letter-case bit never fold alike: most names of one length
  // differ so in their first or last unit, and are told apart without the call.
  if (N == 0) return true;
  if (((A[0] ^ B[0]) | (A[N - 1] ^ B[N - 1])) & ~Char(0x20)) return false;
  return SameTokenText(A, B, static_cast<Integer>(N), static_cast<Integer>(N));
}

// Loaded attributes without their list, freed last first as the list would free them.
// Node: their element, which is of the same arena.
void FreeLoadedAttributes(detail::TZCLXMLLoadedAttributes* Loaded, const TZCLXMLNode* Node) {
  TZCLXMLAttribute** items = Loaded->Items();
  TXMLArena* const arena = GFreeArena;
  if (Loaded->Plain && arena && ArenaOf(Node) == arena) {
    // Never handed out (no list was made for them) and owning nothing: they go with the arena,
    // without a destructor each, and are not even read.
    for (size_t i = Loaded->Count; i-- > 0;)
      arena->Poison(reinterpret_cast<char*>(items[i]) - ArenaHeader, sizeof(TZCLXMLAttribute) + ArenaHeader);
    GFreed += Loaded->Count;
    return;
  }
  for (size_t i = Loaded->Count; i-- > 0;) __builtin_prefetch(items[i]);
  size_t freed = 0;
  for (size_t i = Loaded->Count; i-- > 0;)
    if (!FreeFromFreeArena<TZCLXMLAttribute>(items[i], arena, freed)) Free(items[i]);
  GFreed += freed;
}

}  // namespace

TZCLXMLAttributes* TZCLXMLNode::NewAttributes() const {
  if (!(FAttributes & LoadedAttributes)) {
    FAttributes = reinterpret_cast<uintptr_t>(Create<TZCLXMLAttributes>());
    return reinterpret_cast<TZCLXMLAttributes*>(FAttributes);
  }
  // A loaded element's list comes from its load's arena too: a reader asking every element for
  // its attributes makes no heap block each.
  auto* loaded = reinterpret_cast<detail::TZCLXMLLoadedAttributes*>(FAttributes & ~LoadedAttributes);
  TXMLArena* const arena = ArenaOf(this);
  void** room = static_cast<void**>(arena == GLoadArena ? arena->Allocate(sizeof(TZCLXMLAttributes) + ArenaHeader)
                                                        : arena->AllocateLate(sizeof(TZCLXMLAttributes) + ArenaHeader));
  *room = arena;
  auto* made = ::new (room + 1) TZCLXMLAttributes();
  FAttributes = reinterpret_cast<uintptr_t>(made);
  made->AfterConstruction();
  if (!loaded) return made;
  // The loaded items become the list's on their room in the arena (null items come unnotified,
  // and a new list has nobody to tell). Sizing the list clears that room: they are put aside.
  const auto n = static_cast<Integer>(loaded->Count);
  Pointer few[16];
  std::vector<Pointer> many;
  Pointer* items = few;
  if (n > Integer(std::size(few))) items = (many.resize(n), many.data());
  std::memcpy(items, loaded->Items(), n * sizeof(Pointer));
  made->UseStorage(reinterpret_cast<Pointer*>(loaded->Items()), n);
  made->SetCount(n);
  std::memcpy(made->GetList(), items, n * sizeof(Pointer));
  return made;
}

const TZCLXMLAttribute* TZCLXMLNode::FindAttribute(StringView Name) const {
  if (FAttributes & LoadedAttributes) {
    auto* loaded = reinterpret_cast<detail::TZCLXMLLoadedAttributes*>(FAttributes & ~LoadedAttributes);
    if (!loaded) return nullptr;
    TZCLXMLAttribute* const* items = loaded->Items();
    const size_t n = Name.size();
    for (uint32_t i = 0; i < loaded->Count; ++i) {
      const String& name = items[i]->GetName();
      if (name.size() == n && SameName(name.data(), Name.data(), n)) return items[i];
    }
    return nullptr;
  }
  auto* list = reinterpret_cast<const TZCLXMLAttributes*>(FAttributes);
  TZCLXMLAttribute* attribute;
  return list && list->Find(Name, attribute) ? attribute : nullptr;
}

const TZCLXMLAttributes* TZCLXMLNode::ReadAttributes() const {
  // From the heap whatever runs: never freed, never changed.
  static const TZCLXMLAttributes* const empty = ::new TZCLXMLAttributes();
  return FAttributes & ~LoadedAttributes ? GetAttributes() : empty;
}

TZCLXMLNode::~TZCLXMLNode() {
  if (FParent) FParent->DetachChild(this);
  FParent = nullptr;
  TZCLXMLNode::Clear();
  const uintptr_t attributes = std::exchange(FAttributes, 0);
  if (attributes & LoadedAttributes) {
    if (attributes != LoadedAttributes)
      FreeLoadedAttributes(reinterpret_cast<detail::TZCLXMLLoadedAttributes*>(attributes & ~LoadedAttributes), this);
  } else if (attributes) {
    FreeAttributes(reinterpret_cast<TZCLXMLAttributes*>(attributes));
  }
}

TZCLXMLNode* TZCLXMLNode::Add(const String& Name) {
  TZCLXMLNode* node;
  if (TXMLArena* arena = GLoadArena) {
    // Made in the arena, so named by its copy: a built tree repeats a few names many times.
    node = new TZCLXMLNode(this, arena->Atom(Name));
    node->AfterConstruction();
  } else {
    node = Create<TZCLXMLNode>(this);
    node->FNodeName.Set(StringView(Name));
  }
  AttachChild(node);
  return node;
}

void TZCLXMLNode::AttachChild(TZCLXMLNode* Node) {
  Node->FParent = this;
  FChildren.push_back(Node);
}

void TZCLXMLNode::DetachChild(TZCLXMLNode* Node) {
  for (size_t i = FChildren.size(); i-- > 0;)
    if (FChildren[i] == Node) {
      FChildren.erase(i);
      return;
    }
}

void TZCLXMLNode::Clear() {
  // Without recursion: every freed node hands its children to the work list first.
  if (FChildren.empty()) return;
  std::vector<TZCLXMLNode*> work(FChildren.begin(), FChildren.end());
  FChildren.Reset();
  TXMLFreeScope batch(ArenaOf(work.front()));
  TXMLArena* const arena = GFreeArena;
  size_t freed = 0;
  while (!work.empty()) {
    TZCLXMLNode* node = work.back();
    work.pop_back();
    work.insert(work.end(), node->FChildren.begin(), node->FChildren.end());
    node->FChildren.Reset();
    // A large tree is mostly out of the cache: the next nodes are fetched while this one goes.
    TZCLXMLNode* const* const last = work.data() + work.size();
    for (TZCLXMLNode* const* next = last - std::min<size_t>(work.size(), 3); next != last; ++next)
      for (size_t line = 0; line < sizeof(TZCLXMLNode); line += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(*next) + line);
    // The walk goes from the last node back, and a loaded tree lies in its arena in document order:
    // the room a few nodes behind, with their attributes, is asked for as well.
    const char* const behind = reinterpret_cast<const char*>(node) - 4096;
    for (int line = 0; line < 4; ++line) __builtin_prefetch(behind + 64 * line);
    node->FParent = nullptr;
    if (!FreeFromFreeArena<TZCLXMLNode>(node, arena, freed)) Free(node);
  }
  GFreed += freed;  // before the scope gives the count back
}

void TZCLXMLNode::Assign(const TZCLXMLNode* Source) {
  if (!Source || Source == this) return;
  if (IsChild(Source)) {
    // Clear would free the source: copy it out first.
    TObjectHolder<TZCLXMLNode> copy(Create<TZCLXMLNode>());
    copy->Assign(Source);
    Assign(copy.Get());
    return;
  }
  Clear();
  // No list is made to copy none into.
  if (FAttributes & ~LoadedAttributes || Source->ReadAttributes()->GetCount() > 0)
    GetAttributes()->Assign(Source->ReadAttributes());
  for (const TZCLXMLNode* child : Source->FChildren) Add(child->GetNodeName())->Assign(child);
  SetNodeName(Source->GetNodeName());
  // A copy of the text: the source's arena need not outlive this one.
  FNodeValue.assign(Source->NodeValueText());
  FNodeValueText = nullptr;
}

void TZCLXMLNode::TakeNodeValueText() const {
  FNodeValue = String(FNodeValueText->View());
  FNodeValueText = nullptr;
}

bool TZCLXMLNode::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZCLXMLNode*>(Obj);
  if (!other || other->ClassType() != ClassType()) return false;
  if (!ReadAttributes()->Equals(other->ReadAttributes()) || GetNodeName() != other->GetNodeName() ||
      NodeValueText() != other->NodeValueText() || FChildren.size() != other->FChildren.size())
    return false;
  for (size_t i = 0; i < FChildren.size(); ++i)
    if (!FChildren[i]->Equals(other->FChildren[i])) return false;
  return true;
}

String TZCLXMLNode::GetNodeValue(StringView Name) const {
  TZCLXMLNode* node = FindNode(Name);
  return node ? String(node->NodeValueText()) : String();
}

TZCLXMLNode* TZCLXMLNode::GetNode(Integer Index) const {
  return Index >= 0 && Index < GetCount() ? FChildren[Index] : nullptr;
}

Integer TZCLXMLNode::GetIndex() const {
  if (!FParent) return -1;
  for (size_t i = 0; i < FParent->FChildren.size(); ++i)
    if (FParent->FChildren[i] == this) return static_cast<Integer>(i);
  return -1;
}

void TZCLXMLNode::SetIndex(Integer Value) {
  Integer from = GetIndex();
  if (from < 0 || Value < 0 || Value >= FParent->GetCount() || Value == from) return;
  auto& list = FParent->FChildren;
  if (Value < from)
    std::rotate(list.begin() + Value, list.begin() + from, list.begin() + from + 1);
  else
    std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + Value + 1);
}

void TZCLXMLNode::SetParent(TZCLXMLNode* NewParent) {
  if (!CanSetParent(NewParent)) return;
  if (FParent) FParent->DetachChild(this);
  FParent = nullptr;
  if (NewParent) NewParent->AttachChild(this);
}

bool TZCLXMLNode::CanSetParent(const TZCLXMLNode* NewParent) const {
  if (!NewParent) return true;
  return NewParent != this && NewParent != FParent && !IsChild(NewParent);
}

bool TZCLXMLNode::IsChild(const TZCLXMLNode* Node) const {
  for (const TZCLXMLNode* p = Node ? Node->FParent : nullptr; p; p = p->FParent)
    if (p == this) return true;
  return false;
}

TZCLXMLNode* TZCLXMLNode::FindNode(StringView Name) const {
  for (TZCLXMLNode* child : FChildren)
    if (SameText(child->GetNodeName(), Name)) return child;
  return nullptr;
}

bool TZCLXMLNode::TryFindNode(StringView Name, TZCLXMLNode*& Node) const {
  Node = FindNode(Name);
  return Node != nullptr;
}

TZCLXMLNode* TZCLXMLNode::FindNodeByPath(const TZCLXMLNodePath& Path, bool MayCreate) {
  if (Path.empty()) return nullptr;
  TZCLXMLNode* node = this;
  for (const String& name : Path) {
    TZCLXMLNode* child = node->FindNode(name);
    if (!child) {
      if (!MayCreate) return nullptr;
      child = node->Add(name);
    }
    node = child;
  }
  return node;
}

bool TZCLXMLNode::TryFindNodeByPath(const TZCLXMLNodePath& Path, TZCLXMLNode*& Node, bool MayCreate) {
  Node = FindNodeByPath(Path, MayCreate);
  return Node != nullptr;
}

void TZCLXMLNode::Enum(const TZCLXMLNodeEnumProc& Proc, bool Recursive) {
  try {
    // By index: Proc may add or remove children.
    for (size_t i = 0; i < FChildren.size(); ++i) Proc(FChildren[i]);
    if (Recursive)
      for (size_t i = 0; i < FChildren.size(); ++i) FChildren[i]->Enum(Proc, true);
  } catch (const EAbort&) {
  }
}

void TZCLXMLNode::EnumChildren(const TZCLXMLNodePath& Path, const TZCLXMLNodeEnumProc& Proc) {
  TZCLXMLNode* node = FindNodeByPath(Path, false);
  if (!node) return;
  try {
    for (size_t i = 0; i < node->FChildren.size(); ++i) Proc(node->FChildren[i]);
  } catch (const EAbort&) {
  }
}

// ---------------------------------------------------------------------------------------------
// TZCLXMLDocument

TZCLXMLDocument::TZCLXMLDocument() : TZCLXMLNode(nullptr) {}

TZCLXMLDocument::~TZCLXMLDocument() { Clear(); }

TZCLXMLDocument* TZCLXMLDocument::CreateFromFile(const String& FileName) {
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  try {
    doc->LoadFromFile(FileName);
  } catch (const Exception& e) {
    if (!doc->FLoadFailed) doc->SetLoadError(e.GetMessage(), 0, 0);
  }
  return doc;
}

TZCLXMLDocument* TZCLXMLDocument::CreateFromStream(TStream* Stream) {
  TObjectHolder<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  doc->LoadFromStreamDefault(Stream);
  return doc.Release();
}

TZCLXMLNode* TZCLXMLDocument::Add(const String& Name) {
  if (!FAllowMultipleRoots && GetCount() > 0) throw EZCLXMLDocument(u"Only one Root available");
  return TZCLXMLNode::Add(Name);
}

void TZCLXMLDocument::SetLoadError(const String& Message, Integer Line, Integer Position) {
  FLoadFailed = true;
  FLoadError = Message;
  FLoadErrorLine = Line;
  FLoadErrorPosition = Position;
}

void TZCLXMLDocument::LoadFromFile(const String& FileName, TEncoding* Encoding) {
  TStream* stream = nullptr;
  if (!StreamCreateFileReader(FileName, stream)) {
    Clear();
    FLoadFailed = false;
    FLoadError.clear();
    FLoadErrorLine = FLoadErrorPosition = 0;
    // A file that exists but cannot be read must not look like a new, empty one.
    if (zcFileExists(FileName)) SetLoadError(Format(u"Cannot open file \"%s\"", {FileName}), 0, 0);
    return;
  }
  TObjectHolder<TStream> guard(stream);
  LoadFromStream(stream, Encoding);
}

void TZCLXMLDocument::LoadFromStream(TStream* Stream, TEncoding* Encoding) { Load(Stream, Encoding, true); }

void TZCLXMLDocument::LoadFromTextStream(TStream* Stream, TEncoding* Encoding) { Load(Stream, Encoding, false); }

void TZCLXMLDocument::Load(TStream* Stream, TEncoding* Encoding, bool AllowBinary) {
  Clear();
  FLoadFailed = false;
  FLoadError.clear();
  FLoadErrorLine = FLoadErrorPosition = 0;
  if (Stream->GetSize() - Stream->GetPosition() < 4) return;
  TXMLArenaScope arena;
  char signature[4];
  Stream->ReadBuffer(signature, 4);
  const bool sxml = AllowBinary && std::memcmp(signature, "SXML", 4) == 0;
  const bool bxml = AllowBinary && std::memcmp(signature, "BXML", 4) == 0;
  // Saved again, a document is about as long as it was read.
  if (!bxml)
    FSaveSizeHint[sxml ? 0 : 1].store(Stream->GetSize() - Stream->GetPosition() + 4, std::memory_order_relaxed);
  if (!sxml && !bxml) {
    Stream->Seek(-4, soCurrent);
    LoadText(Stream, Encoding);
    return;
  }
  try {
    if (sxml)
      TZCLBinaryXMLParser::Parse(this, Stream);
    else
      TZCLLegacyBinaryXMLParser::Parse(this, Stream);
  } catch (const Exception& e) {
    SetLoadError(e.GetMessage(), 0, 0);
    throw;
  }
}

void TZCLXMLDocument::LoadText(TStream* Stream, TEncoding* Encoding) {
  // Builds the tree from what either reader passes: elements with their attributes, pieces of
  // text and ends. Made here so that it reaches the nodes' fields.
  class TBuilder final : public TZCLXMLFastSink {
   public:
    TBuilder(TZCLXMLDocument* ADocument, TXMLArena* AArena)
        : FDocument(ADocument), FArena(AArena), FCurrent(ADocument), FInArena(AArena && AArena == GLoadArena) {}

    bool StartElement(std::string_view Name) override {
      if (FCurrent == FDocument) return Start(WideName(Name), nullptr);
      if (static_cast<Integer>(FScopes.size()) >= MaxLoadDepth) return false;
      FInText = false;
      Child(MakeNode(Name, AsciiAtom(Name)));
      FScope = FPreserve;
      return true;
    }
    // Atom: the name table's copy of Name, when the reader has one.
    bool Start(StringView Name, const String* Atom) {
      if (static_cast<Integer>(FScopes.size()) >= MaxLoadDepth) return false;
      FInText = false;
      if (FCurrent == FDocument)
        FNode = FDocument->Add(String(Name));
      else
        Child(MakeNode(Name, AtomFor(Name, Atom)));
      FScope = FPreserve;
      return true;
    }
    void PlainAttribute(std::string_view Name, std::string_view Value) override {
      if (Value.size() > ShortName && FInArena) {
        // Widened straight into the arena, where the attribute keeps it.
        TZCLXMLAttribute* attr = MakeAttribute(Name, AsciiAtom(Name), std::string_view());
        detail::TZCLXMLLoadedText* text = NewText(Value.size());
        zcXMLWidenAscii(UnitsOf(text), reinterpret_cast<const Byte*>(Value.data()), Value.size());
        attr->FValueText = text;
        Pend(attr);
        if (Name == AsciiXmlSpace) XmlSpaceScope(XmlSpace, text->View());
        return;
      }
      TZCLXMLAttribute* attr = MakeAttribute(Name, AsciiAtom(Name), Value);
      Pend(attr);
      if (Name == AsciiXmlSpace) XmlSpaceScope(XmlSpace, attr->FValue);
    }
    // The short way reads the value into the builder's string, which keeps its room from one
    // value to the next; the attribute takes a copy.
    String& BeginAttribute(std::string_view Name) override {
      Pend(MakeAttribute(Name, AsciiAtom(Name), std::string_view()));
      FSpaceAttribute = Name == AsciiXmlSpace;
      FValue.clear();
      return FValue;
    }
    void EndAttribute() override {
      TZCLXMLAttribute* attr = FPending.back();
      SetText(attr->FValue, attr->FValueText, FInArena, FValue);
      if (FSpaceAttribute) XmlSpaceScope(XmlSpace, FValue);
    }
    // The attributes of a start tag wait for its end, so that the list is sized once.
    void AddAttribute(StringView Name, String&& Value, const String* Atom) {
      XmlSpaceScope(Name, Value);
      NewAttribute(Name, std::move(Value), Atom);
    }
    void EndStartTag(bool Empty) override {
      if (!FPending.empty()) AddPending();
      if (Empty) return;
      FScopes.push_back(FScope);
      FPreserve = FScope;
      FCurrent = FNode;
      if (FNode != FDocument) FMarks.push_back(FChildren.size());
    }
    bool KeepsBlank() const override { return FInText || FPreserve; }
    void Text(StringView Value, bool Blank) override {
      // Text outside the elements (fragments only) has nowhere to go: no form stores the
      // document's own value.
      if (FCurrent == FDocument) return;
      const bool preserve = FPreserve;
      // White space alone is content only where it is preserved or inside a text.
      const bool blank = Blank && !preserve;
      if (blank && !FInText) return;
      if (!FInText) {
        FInText = true;
        if (!blank && (preserve || !detail::XMLValueNeedsPreserve(Value))) {
          // The common case: one piece that needs no trimming becomes the value as it is.
          SetNodeText(FCurrent, Value);
          FTextInNode = true;
          return;
        }
        FText.assign(Value);
        FTextInNode = false;
      } else {
        if (FTextInNode) {
          FText.assign(FCurrent->NodeValueText());
          FTextInNode = false;
        }
        FText += Value;
      }
      if (blank) return;
      // The joined text is kept as one block again (the arena keeps the first piece's too).
      if (preserve)
        SetNodeText(FCurrent, FText);
      else
        SetNodeText(FCurrent, Trim(FText));
    }
    void EndElement() override {
      FInText = false;
      if (!FScopes.empty()) FScopes.pop_back();
      FPreserve = Preserve();
      if (!FMarks.empty()) Adopt(FCurrent);
      FCurrent = FCurrent->GetParent();
    }
    bool Done() const { return !FCurrent; }
    // The elements still open take the children read so far (the end, or a failed load); the
    // attributes of an unfinished start tag go.
    void AdoptOpen() {
      for (TZCLXMLAttribute* attr : FPending) Free(attr);
      FPending.clear();
      for (TZCLXMLNode* node = FCurrent; !FMarks.empty() && node; node = node->FParent) Adopt(node);
    }

   private:
    // Room for a new object, cut from the load's arena here in line rather than through the
    // class's operator new (a call per object), laid out as that operator lays it out so that
    // its operator delete frees it alike. The objects made in it cannot throw: in the arena a
    // name longer than the string's own buffer is an atom, and a value is short or moved in.
    void* Room(size_t Size) {
      void** p = static_cast<void**>(FArena->Allocate(Size + ArenaHeader));
      *p = FArena;
      return p + 1;
    }
    // The atom comes as an argument, found before the room is cut: finding it may throw.
    // In the arena the name is the atom (never null there); on the heap the object's own copy.
    TZCLXMLNode* MakeNode(std::string_view Name, const String* Atom) {
      if (FInArena) return Loaded(::new (Room(sizeof(TZCLXMLNode))) TZCLXMLNode(FCurrent, Atom));
      return MakeNode(WideName(Name), nullptr);
    }
    TZCLXMLNode* MakeNode(StringView Name, const String* Atom) {
      if (FInArena) return Loaded(::new (Room(sizeof(TZCLXMLNode))) TZCLXMLNode(FCurrent, Atom));
      std::unique_ptr<TZCLXMLNode> node(new TZCLXMLNode(FCurrent));
      node->FNodeName.Set(Name);
      return node.release();
    }
    TZCLXMLAttribute* MakeAttribute(std::string_view Name, const String* Atom, std::string_view Value) {
      if (FInArena) return ::new (Room(sizeof(TZCLXMLAttribute))) TZCLXMLAttribute(Atom, Value);
      return Named(new TZCLXMLAttribute(nullptr, Value), WideName(Name));
    }
    TZCLXMLAttribute* MakeAttribute(StringView Name, const String* Atom, String&& Value) {
      if (FInArena) return ::new (Room(sizeof(TZCLXMLAttribute))) TZCLXMLAttribute(Atom, std::move(Value));
      return Named(new TZCLXMLAttribute(nullptr, std::move(Value)), Name);
    }
    // Marked as an element of the arena, so that its list is made there when first asked for.
    static TZCLXMLNode* Loaded(TZCLXMLNode* Node) {
      Node->FAttributes = TZCLXMLNode::LoadedAttributes;
      return Node;
    }
    static TZCLXMLAttribute* Named(TZCLXMLAttribute* Attr, StringView Name) {
      std::unique_ptr<TZCLXMLAttribute> attr(Attr);
      attr->FName.Set(Name);
      return attr.release();
    }
    // What Create does after the constructor, for the objects made here with their fields. The
    // object is already where the load frees it, should this raise. Made here, the object is
    // exactly of its class: the call needs no dispatch.
    static void Initialized(TZCLXMLNode* Obj) { Obj->TZCLXMLNode::AfterConstruction(); }
    static void Initialized(TZCLXMLAttribute* Obj) { Obj->TZCLXMLAttribute::AfterConstruction(); }
    // Below the root no Add is overridden: the child is made directly, with its name. It comes
    // from the load's arena when one runs (so it may share the arena's atom).
    void Child(TZCLXMLNode* Node) {
      FNode = Node;
      FChildren.push_back(Node);
      Initialized(Node);
    }
    // An ASCII name widened, in room of the builder's.
    StringView WideName(std::string_view Name) {
      FWideName.assign(Name.begin(), Name.end());
      return FWideName;
    }
    static bool IsXmlSpace(StringView Name) { return Name == StringView(XmlSpace, std::size(XmlSpace) - 1); }
    void XmlSpaceScope(StringView Name, StringView Value) {
      if (IsXmlSpace(Name)) {
        if (Value == PreserveValue)
          FScope = true;
        else if (Value == u"default")
          FScope = false;
      }
    }
    // Room in the load's arena for a loaded text of N units.
    detail::TZCLXMLLoadedText* NewText(size_t N) {
      auto* text = static_cast<detail::TZCLXMLLoadedText*>(
          FArena->AllocateRoom(sizeof(detail::TZCLXMLLoadedText) + N * sizeof(Char)));
      text->Length = N;
      return text;
    }
    static Char* UnitsOf(detail::TZCLXMLLoadedText* Text) { return reinterpret_cast<Char*>(Text + 1); }
    // A loaded value into an object's fields: beyond the string's own buffer, and for an object
    // of the load's arena (InArena), a block of the arena the object points at; otherwise the
    // string. Without a heap block per value, a large tree loads and frees in far fewer calls.
    void SetText(String& Field, const detail::TZCLXMLLoadedText*& Text, bool InArena, StringView Value) {
      if (Value.size() > ShortName && InArena) {
        detail::TZCLXMLLoadedText* text = NewText(Value.size());
        std::memcpy(UnitsOf(text), Value.data(), Value.size() * sizeof(Char));
        Field.clear();
        Text = text;
      } else {
        Field.assign(Value);
        Text = nullptr;
      }
    }
    void SetNodeText(TZCLXMLNode* Node, StringView Value) {
      SetText(Node->FNodeValue, Node->FNodeValueText, FInArena && ArenaOf(Node) == FArena, Value);
    }
    // The texts go straight into their fields, without a string in between.
    void NewAttribute(StringView Name, String&& Value, const String* Atom) {
      Pend(MakeAttribute(Name, AtomFor(Name, Atom), std::move(Value)));
    }
    void Pend(TZCLXMLAttribute* Attr) {
      FPending.push_back(Attr);
      Initialized(Attr);
    }
    // The atom a new object from the load's arena is named by (Atom: the reader's); null for an
    // object from the heap.
    const String* AtomFor(StringView Name, const String* Atom) {
      if (!FArena || GLoadArena != FArena) return nullptr;
      return Atom ? Atom : Name.empty() ? FArena->Atom(Name) : AtomOf(Name);
    }
    // The arena's atom of a long name. A document repeats a few names over and over: the one
    // last met in a slot is compared before the name table is asked.
    const String* AtomOf(StringView Name) {
      const size_t n = Name.size();
      const String*& slot = FAtoms[(n * 7 + Name[n - 1] + Name[n / 2] * 3) % std::size(FAtoms)];
      if (!slot || slot->size() != n || std::memcmp(slot->data(), Name.data(), n * sizeof(Char)) != 0)
        slot = FArena->Atom(Name);
      return slot;
    }
    struct TAsciiAtom {
      std::string_view Bytes;
      const String* Atom = nullptr;
    };
    // The same for a name given as its ASCII bytes, which stay in place while the text is read:
    // the slot keeps the bytes it was last met as, so that a repeat compares bytes.
    [[gnu::always_inline]] const String* AsciiAtom(std::string_view Name) {
      const size_t n = Name.size();
      if (!FArena || GLoadArena != FArena) return nullptr;
      if (n == 0) return FArena->Atom(StringView());
      TAsciiAtom& slot =
          FAsciiAtoms[(n * 7 + Byte(Name[0]) * 5 + Byte(Name[n / 2]) * 3 + Byte(Name[n - 1])) % std::size(FAsciiAtoms)];
      if (slot.Bytes.size() != n || !SameAscii(slot.Bytes.data(), Name.data(), n)) NewAsciiAtom(slot, Name);
      return slot.Atom;
    }
    // Apart, so that the common repeat above stays in line with its caller.
    [[gnu::noinline]] void NewAsciiAtom(TAsciiAtom& Slot, std::string_view Name) {
      Slot.Atom = FArena->Atom(WideName(Name));
      Slot.Bytes = Name;
    }
    // Names of four bytes and up to sixteen are compared in two overlapping steps, shorter ones
    // byte by byte.
    [[gnu::always_inline]] static bool SameAscii(const char* A, const char* B, size_t N) {
      if (N > 16) return std::memcmp(A, B, N) == 0;
      if (N < 4) {
        for (size_t i = 0; i < N; ++i)
          if (A[i] != B[i]) return false;
        return true;
      }
      return N < 8 ? SameEnds<uint32_t>(A, B, N) : SameEnds<uint64_t>(A, B, N);
    }
    bool Preserve() const { return !FScopes.empty() && FScopes.back() != 0; }
    // Whether destroying the attribute would free heap memory: its own name, or a value beyond
    // the string's own buffer.
    static bool OwnsHeap(const TZCLXMLAttribute* Attr) {
      const auto* units = reinterpret_cast<const char*>(Attr->FValue.data());
      const auto* field = reinterpret_cast<const char*>(&Attr->FValue);
      return Attr->FName.IsOwned() || units < field || units >= field + sizeof(String);
    }
    void AddPending() {
      const size_t n = FPending.size();
      if (FArena && ArenaOf(FNode) == FArena && !(FNode->FAttributes & ~TZCLXMLNode::LoadedAttributes)) {
        // No list yet: the attributes wait for one in the arena (see TZCLXMLLoadedAttributes).
        auto* loaded = static_cast<detail::TZCLXMLLoadedAttributes*>(
            FArena->AllocateRoom(sizeof(detail::TZCLXMLLoadedAttributes) + n * sizeof(TZCLXMLAttribute*)));
        loaded->Count = static_cast<uint32_t>(n);
        loaded->Plain = true;
        for (const TZCLXMLAttribute* attr : FPending) loaded->Plain &= !OwnsHeap(attr);
        std::memcpy(loaded->Items(), FPending.data(), n * sizeof(TZCLXMLAttribute*));
        FNode->FAttributes = reinterpret_cast<uintptr_t>(loaded) | TZCLXMLNode::LoadedAttributes;
        FPending.clear();
        return;
      }
      TZCLXMLAttributes* attrs = FNode->GetAttributes();
      if (FArena && ArenaOf(FNode) == FArena && attrs->GetCount() == 0 && !attrs->OnChanged) {
        // A new list that nobody listens to: the attributes are written in as its items at once
        // (null items come unnotified, and being added tells nobody anything either).
        attrs->UseStorage(static_cast<Pointer*>(FArena->AllocateRoom(n * sizeof(Pointer))), static_cast<Integer>(n));
        if (n == 1) {
          // The common lone attribute: one add costs less than sizing the list and copying in.
          attrs->TZCLObjectList::Add(FPending.front());
        } else {
          attrs->SetCount(static_cast<Integer>(n));
          std::memcpy(attrs->GetList(), FPending.data(), n * sizeof(Pointer));
        }
      } else {
        attrs->EnsureCapacity(static_cast<Integer>(n));
        for (TZCLXMLAttribute* attr : FPending) attrs->TZCLObjectList::Add(attr);
      }
      FPending.clear();
    }
    void Adopt(TZCLXMLNode* Node) {
      const size_t mark = FMarks.back(), n = FChildren.size() - mark;
      if (n && FArena && ArenaOf(Node) == FArena) {
        auto** items = static_cast<TZCLXMLNode**>(FArena->AllocateRoom(n * sizeof(TZCLXMLNode*)));
        std::memcpy(items, FChildren.data() + mark, n * sizeof(TZCLXMLNode*));
        Node->FChildren.Borrow(items, n);
      } else {
        Node->FChildren.Reset();
        for (size_t i = mark; i < FChildren.size(); ++i) Node->FChildren.push_back(FChildren[i]);
      }
      FChildren.resize(mark);
      FMarks.pop_back();
    }

    TZCLXMLDocument* FDocument;
    TXMLArena* FArena;
    TZCLXMLNode* FCurrent;
    TZCLXMLNode* FNode = nullptr;  // the element whose start tag is read
    bool FScope = false;           // whether that element's content is preserved
    // Per open element: whether its content is preserved. An xml:space attribute is kept like
    // any other, so the writer's own mark comes back as one (saving it again writes the same text).
    std::vector<char> FScopes;  // bytes, not bits: read and written once per element
    bool FPreserve = false;     // the innermost scope's
    // The attributes of the start tag being read, made but not yet in their list.
    std::vector<TZCLXMLAttribute*> FPending;
    // Text pieces parted only by comments, instructions or CDATA form one text; a child element
    // starts a new one (the element keeps the last).
    String FText;
    bool FInText = false;
    // The current element's value is the untrimmed text so far (moved there, not copied).
    bool FTextInNode = false;
    // The children of the open elements below the root, end to end, each element's from its
    // mark on: they join their parent as one block when it closes, without a step of growth per
    // child.
    std::vector<TZCLXMLNode*> FChildren;
    std::vector<size_t> FMarks;
    const String* FAtoms[32] = {};
    TAsciiAtom FAsciiAtoms[64];  // every name is an atom: the few of a document should not meet
    String FWideName;
    bool FSpaceAttribute = false;  // the attribute being read is xml:space
    String FValue;                 // the attribute value the short way reads
    // Objects made now come from the load's arena (FArena): long values can be kept there.
    const bool FInArena;
  };

  std::optional<TXMLArenaScope> retry;
  // UTF-8 from memory, which nearly every document is, first goes the short way; anything it
  // does not take is read again by the reader below, in an arena of its own.
  if (!Encoding && !FAllowMultipleRoots) {
    const Int64 start = Stream->GetPosition();
    const Int64 size = Stream->GetSize() - start;
    std::vector<Byte> copy;
    const Byte* data = nullptr;
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream)) {
      data = static_cast<const Byte*>(memory->GetMemory()) + start;
    } else if (size > 0 && size <= 0x3FFFFFFF) {
      copy.resize(static_cast<size_t>(size));
      if (Stream->Read(copy.data(), static_cast<Integer>(size)) == static_cast<Integer>(size))
        data = copy.data();
      else
        Stream->SetPosition(start);
    }
    if (data) {
      TBuilder builder(this, GLoadArena);
      bool done = false;
      try {
        done = zcXMLFastParse(data, static_cast<size_t>(size), builder);
      } catch (...) {
        builder.AdoptOpen();
        throw;
      }
      if (done) {
        Stream->SetPosition(start + size);
        return;
      }
      builder.AdoptOpen();
      Clear();
      Stream->SetPosition(start);
      retry.emplace();
    }
  }

  TZCLXMLReaderSettings settings;
  settings.CheckCharacters = false;
  settings.Encoding = Encoding;
  settings.IgnoreComments = true;
  // Whitespace-only text is dropped by the builder unless xml:space="preserve" is in force.
  settings.IgnoreWhitespace = false;
  settings.Namespaces = false;
  settings.Conformance = FAllowMultipleRoots ? xcFragment : xcDocument;
  TXMLArena* const arena = GLoadArena;  // the load's, made by LoadFromStream
  if (arena) settings.NameTable = arena->GetNameTable();
  TBuilder builder(this, arena);
  String qualified;
  try {
    auto reader = std::make_unique<TZCLXMLTextReader>(settings, Stream);
    // Errors carry their place all the same; the tree keeps none.
    reader->SetLineInfo(false);
    for (;;) {
      // Blank text that would be dropped is not made into a node at all.
      reader->SetIgnoreWhitespace(!builder.KeepsBlank());
      if (builder.Done() || !reader->Read()) break;
      TZCLXMLNodeData* n = reader->Node();
      switch (n->NodeType) {
        case xntElement: {
          // Without namespaces the reader keeps the whole name as the local one.
          const bool plain = n->Prefix.empty();
          const String& name = plain ? n->LocalName : (qualified = n->GetQualifiedName());
          if (!builder.Start(name, plain ? n->LocalNameAtom : nullptr))
            throw EZCLXMLException(Format(u"Elements are nested deeper than %d levels.", {MaxLoadDepth}), n->LineNumber,
                                   n->LinePosition);
          const bool empty = n->IsEmptyElement();
          while (reader->MoveToNextAttribute()) {
            TZCLXMLNodeData* a = reader->Node();
            const bool plainAttr = a->Prefix.empty();
            const String& attrName = plainAttr ? a->LocalName : (qualified = a->GetQualifiedName());
            // The reader makes every attribute anew: its value is taken over.
            builder.AddAttribute(attrName, std::move(a->Value), plainAttr ? a->LocalNameAtom : nullptr);
          }
          builder.EndStartTag(empty);
          break;
        }
        case xntText:
        case xntCData:
        case xntSignificantWhitespace:
        case xntWhitespace:
          builder.Text(n->Value, n->NodeType == xntWhitespace);
          break;
        case xntEndElement:
          builder.EndElement();
          break;
        default:
          break;
      }
    }
    builder.AdoptOpen();
  } catch (const EZCLXMLException& e) {
    builder.AdoptOpen();
    // A well-formed prolog without an element is how an empty document is written: nothing is
    // missing from the tree.
    if (GetCount() == 0 && e.GetMessage() == u"Root element is missing.") return;
    SetLoadError(e.GetMessage(), e.LineNumber, e.LinePosition);
  } catch (const Exception& e) {
    builder.AdoptOpen();
    SetLoadError(e.GetMessage(), 0, 0);
  } catch (...) {
    builder.AdoptOpen();
    throw;
  }
}

void TZCLXMLDocument::SaveToFile(const String& FileName) { SaveToFileAs(FileName, TZCLXMLDocumentFormat::Default()); }

void TZCLXMLDocument::SaveToFileAs(const String& FileName, TZCLXMLDocumentFormat Form) {
  TObjectHolder<TBytesStream> buffer(Create<TBytesStream>());
  SaveToStream(buffer.Get(), Form);
  TObjectHolder<TZCLBufferedFileStream> file(StreamCreateFileWriter(FileName));
  file->WriteBuffer(buffer->GetMemory(), buffer->GetSize());
  file->Flush();  // here a failed write raises; in the destructor it could not
}

void TZCLXMLDocument::SaveToStreamDefault(TStream* Stream) { SaveToStream(Stream, TZCLXMLDocumentFormat::Default()); }

void TZCLXMLDocument::SaveToStream(TStream* Stream, TZCLXMLDocumentFormat Form) {
  TZCLXMLBuilder* builder;
  switch (Form.GetByte(3)) {
    case 0:
      builder = Create<TZCLBinaryXMLBuilder>(Stream, Form);
      break;
    case 1:
      builder = Create<TZCLTextXMLBuilder>(Stream, Form);
      break;
    default:
      throw EZCLXMLDocument(Format(u"Unknown XML document format (%d)", {static_cast<Integer>(Form.GetByte(3))}));
  }
  TObjectHolder<TZCLXMLBuilder> guard(builder);
  TMemoryStream* memory = TMemoryStream::WritesInPlace(Stream);
  if (!memory || memory->GetPosition() != memory->GetSize()) {
    builder->Build(this);
    return;
  }
  // Room for what the last save wrote, at once: grown step by step, a block of megabytes moves
  // from hole to hole of the heap, copied each time, so that the save's cost hangs on what the
  // heap holds. Placed once, the block of a save about as long as the last one is never copied.
  // The margin covers the room a writer asks for beyond its position and a document grown a little.
  std::atomic<Int64>& hint = FSaveSizeHint[Form.GetByte(3)];
  const auto start = static_cast<NativeInt>(memory->GetSize());
  const auto last = static_cast<NativeInt>(hint.load(std::memory_order_relaxed));
  const NativeInt want = start + last + last / 8 + (256 << 10);
  const bool reserved = last > 0 && want > memory->GetCapacity();
  if (reserved) memory->SetCapacity(want);
  builder->Build(this);
  const auto size = static_cast<NativeInt>(memory->GetSize());
  hint.store(size - start, std::memory_order_relaxed);
  // What was reserved and not used goes back: shrunk in place, the block is not copied.
  if (reserved && memory->GetCapacity() > size) memory->SetCapacity(size);
}

// ---------------------------------------------------------------------------------------------
// TZCLTextXMLBuilder

TZCLTextXMLBuilder::TZCLTextXMLBuilder(TStream* Stream, TZCLXMLDocumentFormat Form) : TZCLXMLBuilder(Stream, Form) {
  TZCLXMLWriterSettings settings;
  settings.RejectInvalidChars = false;
  settings.WellFormed = false;
  settings.BreakBeforeAttributes = Form.GetByte(1) != 0;
  settings.IndentElements = Form.GetByte(2) != 0;
  // CR in text as "&#xD;": replacing it by a line break would not load back.
  settings.LineBreakMode = 1;
  // Nothing else writes to the stream while the document is written into it.
  FWriter = new TZCLXMLRawWriter(Stream, settings, true);
}

TZCLTextXMLBuilder::~TZCLTextXMLBuilder() { Free(FWriter); }

namespace {

[[noreturn, gnu::noinline]] void ThrowNameError(const String& Name, const char16_t* What, size_t Index) {
  if (Name.empty()) throw EZCLXMLDocument(Format(u"An %s name cannot be empty.", {String(What)}));
  throw EZCLXMLDocument(
      Format(u"Invalid %s name \"%s\": the character at %d, hexadecimal value %s, cannot be "
             u"included in a name.",
             {String(What), Name, static_cast<Integer>(Index), zcXMLHex4(Name[Index])}));
}

}  // namespace

void TZCLTextXMLBuilder::CheckName(const String& Name, const char16_t* What) {
  static const uint8_t* const classes = zcXMLCharProperties();
  // The ASCII units by the same classes, the colon allowed anywhere: 2 may start a name, 1 may
  // follow. Names are mostly ASCII: one small table, no test for the colon.
  static const auto ascii = [] {
    std::array<uint8_t, 128> t{};
    for (size_t c = 0; c < t.size(); ++c)
      t[c] = c == u':' || (classes[c] & xccNameStart) ? 2 : (classes[c] & xccNameChar) ? 1 : 0;
    return t;
  }();
  const Char* const p = Name.data();
  const size_t n = Name.size();
  size_t i = 0;
  if (n != 0 && (p[0] < 0x80 ? ascii[p[0]] == 2 : (classes[p[0]] & xccNameStart) != 0)) {
    for (i = 1; i < n && (p[i] < 0x80 ? ascii[p[i]] != 0 : (classes[p[i]] & xccNameChar) != 0); ++i) {
    }
    if (i == n) return;
  }
  ThrowNameError(Name, What, i);
}

namespace {
inline size_t CheckedSlot(const String* Name) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(Name) * 0x9E3779B97F4A7C15ull) >> 56);
}
}  // namespace

inline bool TZCLTextXMLBuilder::IsChecked(const String* Name) const {
  for (size_t i = CheckedSlot(Name);; i = (i + 1) % std::size(FChecked)) {
    if (FChecked[i] == Name) return true;
    if (!FChecked[i]) return false;
  }
}

inline void TZCLTextXMLBuilder::CheckNameOnce(const String& Name, const char16_t* What) {
  if (IsChecked(&Name)) [[likely]]
    return;
  CheckName(Name, What);
  // Kept at most half full, so that a look-up soon meets an empty slot.
  if (FCheckedCount >= std::size(FChecked) / 2) return;
  size_t i = CheckedSlot(&Name);
  while (FChecked[i]) i = (i + 1) % std::size(FChecked);
  FChecked[i] = &Name;
  ++FCheckedCount;
}

namespace {
// Four lines at 4 KB ahead: about what one node takes, so that the reading keeps pace with the walk.
inline void PrefetchAhead(const TZCLXMLNode* Node) {
  const char* const ahead = reinterpret_cast<const char*>(Node) + 4096;
  for (int line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);
}
}  // namespace

void TZCLTextXMLBuilder::Build(TZCLXMLDocument* Document) {
  FWriter->WriteStartDocument(0);
  for (Integer i = 0; i < Document->GetCount(); ++i) WriteNode(Document->GetNode(i), false);
  FWriter->WriteEndDocument();
  FWriter->Flush();
}

void TZCLTextXMLBuilder::WriteNode(const TZCLXMLNode* Node, bool Preserve) {
  // A loaded tree lies in its arena in the order it is written, a few hundred bytes a node: the
  // room some nodes ahead is asked for now, so that the walk does not wait on memory at every
  // node, its attributes and their texts. Any other address is only a hint that goes unused.
  PrefetchAhead(Node);
  const String& name = Node->GetNodeName();
  CheckNameOnce(name, u"element");
  // The attributes as they are kept: a loaded element's are read without making their list.
  TZCLXMLAttribute* const* loaded = nullptr;
  const Pointer* listed = nullptr;
  size_t count = 0;
  if (const uintptr_t bits = Node->FAttributes; bits & TZCLXMLNode::LoadedAttributes) {
    if (auto* items = reinterpret_cast<detail::TZCLXMLLoadedAttributes*>(bits & ~TZCLXMLNode::LoadedAttributes)) {
      loaded = items->Items();
      count = items->Count;
    }
  } else if (bits) {
    const auto* list = reinterpret_cast<const TZCLXMLAttributes*>(bits);
    listed = list->GetList();
    count = static_cast<size_t>(list->GetCount());
  }
  const auto item = [loaded, listed](size_t I) {
    return loaded ? loaded[I] : static_cast<const TZCLXMLAttribute*>(listed[I]);
  };
  // The tree stays as it is while it is written: its name strings outlive the open element.
  FWriter->WriteStartElementKept(name);
  // Elements of one kind name their attributes alike: names in the order the last like element
  // had them were checked then, and are not checked again. A repeated name is written as it is:
  // the reader takes it back, and a document that loads must save.
  bool known = count >= 2 && count == FCheckedNames.size();
  bool ownSpace = false;
  for (size_t i = 0; i < count; ++i) {
    const TZCLXMLAttribute* a = item(i);
    const String& attrName = a->GetName();
    known = known && &attrName == FCheckedNames[i];
    if (!known) CheckNameOnce(attrName, u"attribute");
    // The values as they are kept: a loaded value never read is written without being made a string.
    const StringView attrValue = a->ValueText();
    if (attrName.size() == std::size(XmlSpace) - 1 && attrName == XmlSpace) {
      ownSpace = true;
      if (attrValue == PreserveValue)
        Preserve = true;
      else if (attrValue == u"default")
        Preserve = false;
    }
    FWriter->WriteAttribute(attrName, attrValue.data(), static_cast<Integer>(attrValue.size()));
  }
  if (count >= 2 && !known) {
    FCheckedNames.resize(count);
    for (size_t i = 0; i < count; ++i) FCheckedNames[i] = &item(i)->GetName();
  }
  const StringView value = Node->NodeValueText();
  if (!Preserve && detail::XMLValueNeedsPreserve(value)) {
    if (ownSpace)
      throw EZCLXMLDocument(
          Format(u"The text of the element \"%s\" begins or ends with white space, which its "
                 u"xml:space attribute does not preserve.",
                 {name}));
    FWriter->WriteAttributeString(XmlSpace, PreserveValue);
    Preserve = true;
  }
  if (!value.empty()) FWriter->WriteChars(value.data(), static_cast<Integer>(value.size()));
  for (const TZCLXMLNode* child : Node->FChildren) WriteNode(child, Preserve);
  FWriter->WriteEndElement();
}
