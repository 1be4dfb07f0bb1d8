#include "rtl/RTL.Objects.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "rtl/RTL.Delegates.h"

// The slot every pure virtual function fills in a vtable. Defined in the program itself, the tens
// of thousands of such slots are addresses inside it, packed with its other relative relocations,
// rather than a symbol the loader looks up for each slot at every start. It does what the C++
// runtime's own does.
extern "C" [[noreturn]] void __cxa_pure_virtual() {
  static constexpr char message[] = "pure virtual method called\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
  std::terminate();
}

namespace {
Char FoldAscii(Char C) { return (C >= u'a' && C <= u'z') ? static_cast<Char>(C - (u'a' - u'A')) : C; }

bool SameIdentifier(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i] && FoldAscii(A[i]) != FoldAscii(B[i])) return false;
  return true;
}

// Agrees with SameIdentifier: a-z and A-Z differ in bit 5 alone, which is masked off in every
// unit. Four units are taken at a time; class names are a few dozen units long.
struct TIdentifierHash {
  using is_transparent = void;
  size_t operator()(StringView S) const {
    constexpr uint64_t Fold = 0xFFDFFFDFFFDFFFDFull;
    constexpr uint64_t Mix = 0x9E3779B97F4A7C15ull;
    const Char* p = S.data();
    size_t n = S.size();
    uint64_t h = n;
    for (; n >= 4; p += 4, n -= 4) {
      uint64_t w;
      std::memcpy(&w, p, sizeof w);
      h = (h ^ (w & Fold)) * Mix;
      h ^= h >> 29;
    }
    if (n > 0) {
      uint64_t w = 0;
      std::memcpy(&w, p, n * sizeof(Char));
      h = (h ^ (w & Fold)) * Mix;
    }
    return static_cast<size_t>(h ^ h >> 32);
  }
};

struct TIdentifierEqual {
  using is_transparent = void;
  bool operator()(StringView A, StringView B) const { return SameIdentifier(A, B); }
};

// Registered classes by name. Written from unit initialization, read from any thread.
struct TClassRegistry {
  std::shared_mutex Lock;
  std::unordered_map<String, TClass, TIdentifierHash, TIdentifierEqual> Classes;
};

TClassRegistry& Registry() {
  static TClassRegistry registry;
  return registry;
}
}  // namespace

// --- TClassRecord ---

TClassRecord::TClassRecord(StringView Name, TClass Parent) : FClassName(Name), FParent(Parent) {}

TClassRecord::~TClassRecord() = default;

bool TClassRecord::ClassNameIs(StringView Name) const { return SameIdentifier(FClassName, Name); }

bool TClassRecord::InheritsFrom(TClass AClass) const {
  if (!AClass) return false;
  for (TClass c = this; c; c = c->FParent)
    if (c == AClass) return true;
  return false;
}

void (*TClassRecord::FindFactory(const void* Signature) const)() {
  for (int i = 0; i < FFactoryCount; ++i)
    if (FFactories[i].Signature == Signature) return FFactories[i].Fn;
  return nullptr;
}

TObject* TClassRecord::Constructed(TObject* Obj) {
  try {
    Obj->AfterConstruction();
  } catch (...) {
    detail::DestroyAfterFailedConstruction(Obj);
    throw;
  }
  return Obj;
}

namespace detail {
void RaiseNoConstructor(TClass Class, TClass Base) {
  if (!Class->InheritsFrom(Base)) throw EInvalidCast(u"Class %s is not a %s", {Class->ClassName(), Base->ClassName()});
  throw EInvalidOperation(u"Class %s cannot be created through its class reference", {Class->ClassName()});
}

void DestroyAfterFailedConstruction(TObject* Obj) noexcept { delete Obj; }

void RaiseUnassignedDelegate() { throw EInvalidOperation(u"Call of an unassigned method"); }

void RaiseDelegateSignatureMismatch() { throw EInvalidCast(u"Method type does not match the event type"); }
}  // namespace detail

// --- TObject ---

TObject::~TObject() = default;

TClass TObject::StaticClass() {
  static const TClassRecordOf<TObject> record(u"TObject", nullptr);
  return &record;
}

Integer TObject::GetHashCode() const { return static_cast<Integer>(std::hash<const void*>()(this)); }

void Free(TObject* Obj) {
  if (!Obj) return;
  Obj->BeforeDestruction();
  delete Obj;
}

// --- class registry ---

void RegisterClass(TClass AClass) {
  if (!AClass) return;
  auto& reg = Registry();
  std::unique_lock lock(reg.Lock);
  auto it = reg.Classes.find(StringView(AClass->ClassName()));
  if (it != reg.Classes.end()) {
    if (it->second == AClass) return;
    throw EFilerError(u"A class named %s already exists", {AClass->ClassName()});
  }
  reg.Classes.emplace(AClass->ClassName(), AClass);
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass c : Classes) RegisterClass(c);
}

void UnRegisterClass(TClass AClass) {
  if (!AClass) return;
  auto& reg = Registry();
  std::unique_lock lock(reg.Lock);
  auto it = reg.Classes.find(StringView(AClass->ClassName()));
  if (it != reg.Classes.end() && it->second == AClass) reg.Classes.erase(it);
}

void UnRegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass c : Classes) UnRegisterClass(c);
}

TClass GetClass(StringView ClassName) {
  auto& reg = Registry();
  std::shared_lock lock(reg.Lock);
  auto it = reg.Classes.find(ClassName);
  return it == reg.Classes.end() ? nullptr : it->second;
}

TClass FindClass(StringView ClassName) {
  TClass result = GetClass(ClassName);
  if (!result) throw EClassNotFound(u"Class %s not found", {ClassName});
  return result;
}

namespace detail {
void ObjectsInitialization() {}

void ObjectsFinalization() {
  auto& reg = Registry();
  std::unique_lock lock(reg.Lock);
  reg.Classes.clear();
}
}  // namespace detail
