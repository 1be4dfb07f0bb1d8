#include "zse/engine/ZSE.Bindings.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Lists.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Types.h"

namespace {
const String PinAction = u"Action";
const String PinActionOnHold = u"ActionOnHold";
const String PinContextMenu = u"ContextMenu";
const String PinAccessibility = u"Accessibility";
const String PinHandler = u"Handler";
const String LegacyPin = u"!";

TClass GMenuClass = nullptr;

// A binding's write of a property while a design desktop shows the skin: the designer's value is
// kept for saving (SchemaBoundWriteBegin).
struct TDesignedValueScope {
  const TObject* Object = nullptr;
  const TPropInfo* Prop = nullptr;
  TDesignedValueScope(const TObject* AObject, const TPropInfo* AProp) {
    if (!TZSEDesigner::IsDesigning()) return;
    Object = AObject;
    Prop = AProp;
    SchemaBoundWriteBegin(Object, Prop);
  }
  ~TDesignedValueScope() {
    if (Object != nullptr) SchemaBoundWriteEnd(Object, Prop);
  }
  TDesignedValueScope(const TDesignedValueScope&) = delete;
  TDesignedValueScope& operator=(const TDesignedValueScope&) = delete;
};

// Link values as text; values without a text form give an empty one.
String VariantToText(const Variant& V) {
  if (V.VarType() == varNull || V.IsEmpty()) return String();
  try {
    return V.AsString();
  } catch (const EVariantError&) {
    return String();
  }
}

Integer RoundToInteger(double Value) {
  if (std::isnan(Value)) return 0;
  const double r = std::nearbyint(Value);  // the default rounding mode: halves to even
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<Integer>(r);
}

Char FoldAscii(Char C) { return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C; }

// Exact equality in line: the library's comparison of wide strings orders them, unit by unit.
bool SameSpelling(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return false;
  return true;
}

// The length and the first, middle and last letters without case: names that SameText finds
// equal have equal keys, and the pins of one element mostly have different ones.
uint64_t PinKey(StringView Name) {
  const size_t n = Name.size();
  if (n == 0) return 0;
  return static_cast<uint64_t>(n) << 48 | static_cast<uint64_t>(FoldAscii(Name[0])) << 32 |
         static_cast<uint64_t>(FoldAscii(Name[n / 2])) << 16 | static_cast<uint64_t>(FoldAscii(Name[n - 1]));
}

// The pin names one full refresh of bindings that enumerate their own pins visits, with the
// position each was enumerated at (the pin registry's guess of its slot), kept in a buffer for the
// next refresh at the same depth: every edit of the links ends in a refresh, which then neither
// allocates the list nor the names.
class TPinSnapshot {
 public:
  struct TEntry {
    String Copy;
    Integer Position;
  };
  TPinSnapshot() {
    thread_local std::vector<std::unique_ptr<std::vector<TEntry>>> buffers;
    thread_local size_t depth = 0;
    FDepth = &depth;
    if (depth == buffers.size()) buffers.push_back(std::make_unique<std::vector<TEntry>>());
    FNames = buffers[depth++].get();
  }
  ~TPinSnapshot() { --*FDepth; }
  TPinSnapshot(const TPinSnapshot&) = delete;
  TPinSnapshot& operator=(const TPinSnapshot&) = delete;

  void Add(const String& Name, Integer Position) {
    if (FCount < FNames->size()) {
      TEntry& entry = (*FNames)[FCount];
      // Elements of one kind refresh the same pins one after another: mostly nothing to copy.
      if (!SameSpelling(entry.Copy, Name)) entry.Copy.assign(Name);
      entry.Position = Position;
    } else {
      FNames->push_back({Name, Position});
    }
    ++FCount;
  }
  size_t Count() const { return FCount; }
  const String& operator[](size_t Index) const { return (*FNames)[Index].Copy; }
  Integer Position(size_t Index) const { return (*FNames)[Index].Position; }

 private:
  size_t* FDepth;
  std::vector<TEntry>* FNames;
  size_t FCount = 0;
};

// A direct write's watch on the bindings it wrote for, kept on the stack of the thread rather than
// in the bindings (which the write does not read): MarkDestroyed tells it.
struct TDetachedAliveScope {
  const TZSECustomBindings* Bindings;
  bool Destroyed;
  TDetachedAliveScope* Outer;
};
thread_local TDetachedAliveScope* GDetachedScopes = nullptr;

// Runs Work inside one update of Bindings; the update ends also when Work fails.
template <class F>
void WithinUpdate(TZSECustomBindings* Bindings, F&& Work) {
  Bindings->BeginUpdate();
  try {
    Work();
  } catch (...) {
    Bindings->EndUpdate();
    throw;
  }
  Bindings->EndUpdate();
}
}  // namespace

Integer BindingVariantToInteger(const Variant& V) {
  switch (V.VarType()) {
    case varSingle:
    case varDouble:
    case varCurrency:
      return RoundToInteger(V.AsDouble());
    case varBoolean:
      return V.AsBoolean() ? 1 : 0;
    case varUString:
    case varString:
    case varOleStr: {
      const String text = V.AsString();
      Integer value;
      return TryStrToInt(text, value) ? value : static_cast<Integer>(text.size());
    }
    default:
      try {
        return V.AsInteger();
      } catch (const EVariantError&) {
        return 0;
      }
  }
}

String ApplyTextTemplate(StringView Template, StringView Value) {
  String result;
  result.reserve(Template.size() + Value.size());
  size_t i = 0;
  while (i < Template.size()) {
    if (Template[i] == u'%' && i + 1 < Template.size() && Template[i + 1] == u'v') {
      result += Value;
      i += 2;
    } else {
      result += Template[i++];
    }
  }
  return result;
}

bool IsPlainTextTemplate(StringView Text) {
  if (Text.empty()) return false;
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != u'%') continue;
    const Char c = Text[i + 1];
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return false;
  }
  return true;
}

template <class F>
void TZSECustomBindings::EditLinks(F&& Work) {
  WithinUpdate(this, [&] {
    ++FExpandLock;
    try {
      Work();
    } catch (...) {
      --FExpandLock;
      throw;
    }
    --FExpandLock;
    LinkChanged();
  });
}

// ---- TZSEBindingLink -----------------------------------------------------------------------------

namespace {
#if defined(__SANITIZE_ADDRESS__)
#define ZSE_LINK_SLABS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZSE_LINK_SLABS_ASAN 1
#endif
#endif
// Links are cut from slabs of their own, and a freed link's block serves the next link of the
// thread: a skin's links neither go through the heap one by one nor, kept for reuse, scatter the
// heap's other blocks. Slabs last as long as the process (listed here, so that they are not taken
// for leaks). Under the address sanitizer links come from the heap, so that a link used after it
// was freed is still caught.
#ifdef ZSE_LINK_SLABS_ASAN
constexpr bool LinkSlabs = false;
#else
constexpr bool LinkSlabs = true;
#endif
// A whole number of cache lines per link, so that a link spans as few of them as it can.
constexpr size_t LinkStride = (sizeof(TZSEBindingLink) + 63) / 64 * 64;
constexpr size_t LinksPerSlab = 256;

std::mutex GLinkSlabsLock;
std::vector<void*>* GLinkSlabs = nullptr;  // never freed: links may outlive the statics

// Plain data: it stays usable while the thread's other locals are destroyed. Blocks freed on this
// thread are chained through their first word.
struct TLinkBlocks {
  void* Free = nullptr;
  char* Next = nullptr;  // the rest of the present slab
  char* End = nullptr;
};
thread_local TLinkBlocks GLinkBlocks;
}  // namespace

void* TZSEBindingLink::operator new(size_t Size) {
  if (!LinkSlabs || Size != sizeof(TZSEBindingLink)) return ::operator new(Size);
  TLinkBlocks& blocks = GLinkBlocks;
  if (void* block = blocks.Free) {
    blocks.Free = *static_cast<void**>(block);
    // Freed blocks come back in any order: the next link's is fetched while this one is made,
    // rather than when it is taken.
    if (void* next = blocks.Free)
      for (size_t offset = 0; offset < LinkStride; offset += 64)
        __builtin_prefetch(static_cast<char*>(next) + offset, 1);
    return block;
  }
  if (blocks.Next == blocks.End) {
    auto* slab = static_cast<char*>(::operator new(LinkStride * LinksPerSlab, std::align_val_t{64}));
    {
      std::lock_guard<std::mutex> guard(GLinkSlabsLock);
      if (GLinkSlabs == nullptr) GLinkSlabs = new std::vector<void*>;
      GLinkSlabs->push_back(slab);
    }
    blocks.Next = slab;
    blocks.End = slab + LinkStride * LinksPerSlab;
  }
  void* block = blocks.Next;
  blocks.Next += LinkStride;
  return block;
}

void TZSEBindingLink::operator delete(void* Block, size_t Size) noexcept {
  if (Block == nullptr) return;
  if (!LinkSlabs || Size != sizeof(TZSEBindingLink)) {
    ::operator delete(Block);
    return;
  }
  *static_cast<void**>(Block) = GLinkBlocks.Free;
  GLinkBlocks.Free = Block;
}

TZSEBindingLink::TZSEBindingLink(TZSECustomBindings* ABindings) : FOwner(ABindings) {}

TZSEBindingLink::~TZSEBindingLink() {
  // Mostly done already by BeforeDestruction.
  if (FSource != nullptr) UnregisterFromSource();
  if (FCompiled != nullptr || FListening) SetCompiledExpression(nullptr);
}

void TZSEBindingLink::BeforeDestruction() {
  inherited::BeforeDestruction();
  // The list that owned the link reports its removal; the link itself only lets go.
  UnregisterFromSource();
  SetCompiledExpression(nullptr);
}

void TZSEBindingLink::DeclareProperties(TClassDeclaration<TZSEBindingLink>& D) {
  D.Property(u"Expression", &TZSEBindingLink::GetExpression, &TZSEBindingLink::SetExpression);
  D.Property(u"Source", &TZSEBindingLink::GetSource, &TZSEBindingLink::SetSource);
  D.Property(u"SourcePin", &TZSEBindingLink::GetSourcePin, &TZSEBindingLink::SetSourcePin);
  D.Property(u"TargetPin", &TZSEBindingLink::GetTargetPin, &TZSEBindingLink::SetTargetPin);
  D.Property(u"TextFormat", &TZSEBindingLink::GetTextFormat, &TZSEBindingLink::SetTextFormat);
}

void TZSEBindingLink::Assign(TPersistent* Source) {
  auto* link = dynamic_cast<TZSEBindingLink*>(Source);
  if (link == nullptr || link == this) return;
  auto assign = [&] {
    SetExpression(link->FExpression);
    SetSource(link->FSource);
    SetSourcePin(link->FSourcePin);
    SetTargetPin(link->FTargetPin);
    SetTextFormat(link->FTextFormat);
  };
  if (FOwner != nullptr)
    FOwner->EditLinks(assign);
  else
    assign();
}

String TZSEBindingLink::ToString() const {
  if (FSource == nullptr) return String();
  String result;
  if (TComponent* element = FOwner ? FOwner->GetOwnerComponent() : nullptr)
    if (!element->GetName().empty()) result += element->GetName() + u".";
  result += FTargetPin + u" <-> " + FSource->GetName() + u"." + FSourcePin + u"\r\n";
  if (!FExpression.empty()) result += u"      Expression: " + FExpression + u"\r\n";
  if (!FTextFormat.empty()) result += u"      Format Line: " + FTextFormat + u"\r\n";
  return result;
}

void TZSEBindingLink::Changed() {
  if (FOwner != nullptr) FOwner->LinkChanged();
}

void TZSEBindingLink::SetExpression(const String& Value) {
  if (FExpression == Value) return;
  FExpression = Value;
  SetCompiledExpression(Value.empty() ? nullptr : TZSEBindingLinkExpressionFactory::CompileExpression(Value));
  Changed();
}

void TZSEBindingLink::SetCompiledExpression(TZSEBindingLinkExpression* Value) {
  if (FListening) {
    TZSEExpressionGlobalVariables::RemoveListener(this);
    FListening = false;
  }
  TZSEBindingLinkExpression* old = std::exchange(FCompiled, Value);
  if (old != Value) {
    TZSEBindingProvider::DirectWritesChanged();
    Free(old);
  }
  if (FCompiled != nullptr && FCompiled->UsesGlobalVariables()) {
    TZSEExpressionGlobalVariables::AddListener(this);
    FListening = true;
  }
}

void TZSEBindingLink::SetSourcePin(const String& Value) {
  if (FSourcePin != Value) TakeSourcePin(String(Value));
}

void TZSEBindingLink::TakeSourcePin(String&& Value) {
  if (FSourcePin == Value) return;
  FSourcePin = std::move(Value);
  if (FOwner != nullptr) FOwner->LinkKeysChanged();
  ForgetResolvedService();
  TZSEBindingProvider::ReadsChanged();
  if (FSource != nullptr) Changed();
}

void TZSEBindingLink::SetTargetPin(const String& Value) {
  if (FTargetPin == Value) return;
  FTargetPin = Value;
  FTargetKey = PinKey(FTargetPin);
  if (FOwner != nullptr) FOwner->LinkKeysChanged();
  if (FSource != nullptr) Changed();
}

void TZSEBindingLink::SetTextFormat(const String& Value) {
  if (FTextFormat == Value) return;
  FTextFormat = Value;
  if (FSource != nullptr) Changed();
}

void TZSEBindingLink::UnregisterFromSource() {
  if (FSource != nullptr && FOwner != nullptr) FOwner->LinkKeysChanged();
  TComponent* source = std::exchange(FSource, nullptr);
  FSourceInterface = nullptr;
  IZSEBindingProvider* provider = std::exchange(FSourceProvider, nullptr);
  ForgetResolvedService();
  if (source == nullptr) return;
  TZSEBindingProvider::ReadsChanged();
  if (FOwner != nullptr && provider != nullptr) provider->RemoveClient(FOwner);
  TZCLObjectLinks::UnregisterRemoveListener(this, source);
}

void TZSEBindingLink::RegisterWithSource() {
  TZSEBindingProvider::ReadsChanged();
  TZCLObjectLinks::RegisterRemoveListener(FSource, this);
  if (FOwner != nullptr && FSourceProvider != nullptr) FSourceProvider->AddClient(FOwner);
}

void TZSEBindingLink::SetSource(TComponent* Value) {
  if (FSource == Value) return;
  UnregisterFromSource();
  if (Value != nullptr) {
    if (FOwner != nullptr) FOwner->LinkKeysChanged();
    FSource = Value;
    FSourceInterface = ZCLInterfaceOf(Value);
    IPtr<IZSEBindingProvider> provider;
    if (Supports(FSourceInterface, provider)) FSourceProvider = provider.get();
    // The refresh that follows a new link reads its service: found now, and its object fetched
    // while the link registers.
    IInterface* service;
    if (!FSourcePin.empty() && ResolvedService(service) && service != nullptr)
      __builtin_prefetch(FResolvedInteger != nullptr ? static_cast<void*>(FResolvedInteger) : service);
    try {
      RegisterWithSource();
    } catch (...) {
      UnregisterFromSource();
      throw;
    }
  }
  Changed();
}

void TZSEBindingLink::OnRemove(TObject* Object) {
  if (Object != nullptr && Object == FSource) SetSource(nullptr);
}

void TZSEBindingLink::GlobalVariableChanged(const String& Name) {
  if (FCompiled != nullptr && FCompiled->UsesGlobalVariable(Name)) Changed();
}

bool TZSEBindingLink::ResolvedService(IInterface*& Service) const {
  const uint64_t generation = TZSEBindingProvider::ServicesGeneration();
  if (FResolvedGeneration != generation) {
    FResolvedGeneration = generation;
    FResolvedProvider = nullptr;
    FResolvedService = nullptr;
    FIntegerResolved = false;
    if (FSourceProvider != nullptr) {
      FResolvedProvider = ZCLCachedCast<TZSEBindingProvider>(FSourceProvider);
      if (FResolvedProvider == nullptr)
        if (auto* delegate = ZCLCachedCast<TZSEBindingProviderDelegate>(FSourceProvider))
          FResolvedProvider = delegate->GetProvider();
    }
    if (FResolvedProvider != nullptr) {
      FResolvedService = FResolvedProvider->FindService(FSourcePin, &FResolvedInteger);
      FIntegerResolved = true;
    }
  }
  Service = FResolvedService;
  return FResolvedProvider != nullptr;
}

bool TZSEBindingLink::GetService(const String& DefaultName, const TGUID& IID, void** Service) const {
  if (Service != nullptr) *Service = nullptr;
  if (FSource == nullptr) return false;
  // The common case, a named service of a provider object, skips the lookups by name.
  IInterface* service;
  if (!FSourcePin.empty() && ResolvedService(service)) {
    if (service == nullptr) return false;
    return Service == nullptr ? Supports(service, IID) : Supports(service, IID, Service);
  }
  IPtr<IZSEBindingProvider> provider;
  if (FSource == nullptr || !Supports(FSourceInterface, provider)) return false;
  return provider->GetService(FSourcePin.empty() ? DefaultName : FSourcePin, IID, Service);
}

Variant TZSEBindingLink::Evaluate(const Variant& Value, const Variant* Current) const {
  if (FCompiled == nullptr) return Value;
  return FCompiled->Evaluate(Value, Current != nullptr ? *Current : Variant(0));
}

Variant TZSEBindingLink::EvaluateAction(const Variant& Value, const Variant& Delta) const {
  if (FCompiled != nullptr) return Evaluate(Value, &Delta);
  try {
    return Value + Delta;
  } catch (const EVariantError&) {
    return Value;
  }
}

bool TZSEBindingLink::ReadPlainInteger(const String& PinName, Integer& Value) const {
  // Without an expression the service's integer is the value itself: no variant round trip.
  if (FCompiled != nullptr || FSource == nullptr) return false;
  // The integer service found under the providers' present services (found only for a source
  // pin, and forgotten with any change of the source or its pin): read at once.
  if (FIntegerResolved && FResolvedInteger != nullptr &&
      FResolvedGeneration == TZSEBindingProvider::ServicesGeneration()) {
    Value = FResolvedInteger->GetIntegerValue();
    return true;
  }
  IInterface* service;
  if (!FSourcePin.empty() && ResolvedService(service)) {
    if (service == nullptr) return false;
    if (!FIntegerResolved) {
      IPtr<IZSEBindingServiceDataInteger> data;
      Supports(service, data);
      FResolvedInteger = data.get();
      FIntegerResolved = true;
    }
    if (FResolvedInteger == nullptr) return false;
    Value = FResolvedInteger->GetIntegerValue();
    return true;
  }
  IPtr<IZSEBindingServiceDataInteger> data;
  if (!GetService(PinName, data)) return false;
  Value = data->GetIntegerValue();
  return true;
}

bool TZSEBindingLink::ReadBoolean(const String& PinName, const Variant* Current, Variant& Result) const {
  bool value;
  IPtr<IZSEBindingServiceDataBoolean> data;
  IPtr<IZSEBindingServiceAccessibility> accessibility;
  if (GetService(PinName, data))
    value = data->GetBooleanValue();
  else if (GetService(PinName, accessibility))
    value = accessibility->GetAccessible();
  else
    return false;
  Result = Evaluate(Variant(value ? 1 : 0), Current);
  return true;
}

bool TZSEBindingLink::ReadInteger(const String& PinName, const Variant* Current, Variant& Result) const {
  IPtr<IZSEBindingServiceDataInteger> data;
  if (!GetService(PinName, data)) return false;
  Result = Evaluate(Variant(data->GetIntegerValue()), Current);
  return true;
}

bool TZSEBindingLink::ReadText(const String& PinName, const String* Format, Variant& Result) const {
  const String& format = Format != nullptr && !Format->empty() ? *Format : FTextFormat;
  IPtr<IZSEBindingServiceDataTextEx> textEx;
  if (GetService(PinName, textEx)) {
    Result = Evaluate(Variant(textEx->GetValue(format)));
    return true;
  }
  IPtr<IZSEBindingServiceDataText> text;
  if (!GetService(PinName, text)) return false;
  const String value = VariantToText(Evaluate(Variant(text->GetTextValue())));
  Result = format.empty() ? Variant(value) : Variant(ApplyTextTemplate(format, value));
  return true;
}

bool TZSEBindingLink::GetDataAsBoolean(const String& PinName, bool& Value) const {
  // Without a source every reader below finds no service.
  if (FSource == nullptr) return false;
  Variant result;
  if (!ReadBoolean(PinName, nullptr, result) && !ReadInteger(PinName, nullptr, result) &&
      !ReadText(PinName, nullptr, result))
    return false;
  Value = BindingVariantToInteger(result) != 0;
  return true;
}

bool TZSEBindingLink::GetDataAsInteger(const String& PinName, Integer& Value) const {
  if (FSource == nullptr) return false;
  if (ReadPlainInteger(PinName, Value)) return true;
  Variant result;
  if (!ReadInteger(PinName, nullptr, result) && !ReadBoolean(PinName, nullptr, result) &&
      !ReadText(PinName, nullptr, result))
    return false;
  Value = BindingVariantToInteger(result);
  return true;
}

bool TZSEBindingLink::GetDataAsInteger(const String& PinName, Integer Current, Integer& Value) const {
  if (FSource == nullptr) return false;
  if (ReadPlainInteger(PinName, Value)) return true;
  const Variant current(Current);
  Variant result;
  if (!ReadInteger(PinName, &current, result) && !ReadBoolean(PinName, &current, result) &&
      !ReadText(PinName, nullptr, result))
    return false;
  Value = BindingVariantToInteger(result);
  return true;
}

bool TZSEBindingLink::GetDataAsText(const String& PinName, const String& Format, String& Value) const {
  if (FSource == nullptr) return false;
  Variant result;
  if (ReadText(PinName, &Format, result)) {
    Value = VariantToText(result);
    return true;
  }
  if (!ReadInteger(PinName, nullptr, result) && !ReadBoolean(PinName, nullptr, result)) return false;
  // A number takes only the caller's template: the link's own applies to text services.
  const String text = VariantToText(result);
  Value = Format.empty() ? text : ApplyTextTemplate(Format, text);
  return true;
}

// ---- TZSECustomBindings --------------------------------------------------------------------------

TZSECustomBindings::TZSECustomBindings(TComponent* AOwner) : FOwner(AOwner) {}

void TZSECustomBindings::MarkDestroyed() {
  for (TAliveScope* scope = FScopes; scope != nullptr; scope = scope->FOuter) scope->FDestroyed = true;
  FScopes = nullptr;
  for (TDetachedAliveScope* scope = GDetachedScopes; scope != nullptr; scope = scope->Outer)
    if (scope->Bindings == this) scope->Destroyed = true;
}

TZSECustomBindings::~TZSECustomBindings() {
  MarkDestroyed();
  if (FLinks != nullptr) {
    FLinks->OnChanged = nullptr;
    FreeAndNil(FLinks);
  }
}

void TZSECustomBindings::BeforeDestruction() {
  inherited::BeforeDestruction();
  MarkDestroyed();
  // No refresh from now on.
  ++FUpdateCount;
  BeforeRefresh();
  if (FLinks != nullptr) {
    FLinks->OnChanged = nullptr;
    FreeAndNil(FLinks);
  }
}

HRESULT TZSECustomBindings::QueryInterface(const TGUID& IID, void** Obj) {
  if (InterfaceTableQuery<IZSEBindingClient, IZCLUpdateLock, IZSESchemaCustomStoring>(this, IID, Obj)) return S_OK;
  if (inherited::QueryInterface(IID, Obj) == S_OK) return S_OK;
  if (FOwner != nullptr) return FOwner->QueryInterface(IID, Obj);
  return E_NOINTERFACE;
}

Integer TZSECustomBindings::GetCount() const { return FLinks != nullptr ? FLinks->GetCount() : 0; }

TZSEBindingLink* TZSECustomBindings::GetLink(Integer Index) const {
  return static_cast<TZSEBindingLink*>(FLinks->GetItems(Index));
}

void TZSECustomBindings::AppendLink(TZSEBindingLink* Link) {
  LinkKeysChanged();
  if (FLinks == nullptr) {
    FLinks = Create<TZCLObjectList>(true);
    FLinks->OnChanged = {this, &TZSECustomBindings::LinksChanged};
  }
  FLinks->Add(Link);
}

TZSEBindingLink* TZSECustomBindings::NewLink() {
  auto* link = Create<TZSEBindingLink>(this);
  // Once in the list, the list owns the link.
  TScopeGuard dropLink([&] {
    if (FLinks == nullptr || FLinks->IndexOf(link) < 0) Free(link);
  });
  AppendLink(link);
  dropLink.Dismiss();
  return link;
}

TZSEBindingLink* TZSECustomBindings::AddLink(TComponent* Source, String SourcePin, const String& TargetPin) {
  // One refresh for the whole link.
  TZSEBindingLink* link = nullptr;
  bool expands = false;
  EditLinks([&] {
    link = NewLink();
    link->TakeSourcePin(std::move(SourcePin));
    link->SetTargetPin(TargetPin);
    link->SetSource(Source);
    // A lone legacy link is replaced by the links it expands into once the edit ends.
    expands = GetCount() == 1 && TZSEBindingLegacyHelper::IsLegacyLink(link) && Supports<IZSEBindingProvider>(Source);
  });
  return expands ? nullptr : link;
}

TZSEBindingLink* TZSECustomBindings::AddLink(const String& ProviderName, const String& SourcePin,
                                             const String& TargetPin) {
  return AddLink(TZSEBindingProviders::Find(ProviderName), SourcePin, TargetPin);
}

bool TZSECustomBindings::RemoveLink(TZSEBindingLink* Link) {
  if (FLinks == nullptr || Link == nullptr) return false;
  const Integer index = FLinks->IndexOf(Link);
  return index >= 0 && DeleteLink(index);
}

bool TZSECustomBindings::DeleteLink(Integer Index) {
  if (Index < 0 || Index >= GetCount()) return false;
  WithinUpdate(this, [&] {
    FLinks->Delete(Index);
    if (FLinks->GetCount() == 0) {
      FLinks->OnChanged = nullptr;
      FreeAndNil(FLinks);
    }
  });
  return true;
}

void TZSECustomBindings::ClearLinks() {
  if (GetCount() == 0) return;
  // Each link is read through as it lets go of its source: all of them are fetched at once rather
  // than one after another.
  for (Integer i = 0, n = FLinks->GetCount(); i < n; ++i)
    for (size_t offset = 0; offset < sizeof(TZSEBindingLink); offset += 64)
      __builtin_prefetch(static_cast<char*>(FLinks->GetList()[i]) + offset);
  // Each link goes as the list's deletion from the end takes it: the count lowered, the link
  // freed, the change told (LinksChanged, whose LinkChanged does nothing inside the update unless
  // one link is left), without the list's notification calls between. The emptied list goes too,
  // as with the last link deleted: bindings without links hold no list.
  WithinUpdate(this, [&] {
    while (FLinks != nullptr && FLinks->GetCount() > 0) {
      const Integer last = FLinks->GetCount() - 1;
      TObject* link = static_cast<TObject*>(FLinks->GetList()[last]);
      FLinks->GetList()[last] = nullptr;  // deleted untold
      FLinks->Delete(last);
      Free(link);
      LinkKeysChanged();
      TZSEBindingProvider::ReadsChanged();
      if (GetCount() == 1) LinkChanged();
    }
    if (FLinks != nullptr) {
      FLinks->OnChanged = nullptr;
      FreeAndNil(FLinks);
    }
  });
}

bool TZSECustomBindings::FindLink(const String& PinName, TZSEBindingLink*& Link) const {
  return FindLink(PinName, PinKey(PinName), Link);
}

bool TZSECustomBindings::FindLink(const String& PinName, uint64_t Key, TZSEBindingLink*& Link) const {
  if (LinkKeysValid()) {
    for (const TLinkKey& k : FKeys)
      if (k.PinKey == Key && SameText(k.Link->FTargetPin, PinName)) {
        Link = k.Link;
        return true;
      }
    Link = nullptr;
    return false;
  }
  for (Integer i = 0, n = FLinks != nullptr ? FLinks->GetCount() : 0; i < n; ++i) {
    auto* link = static_cast<TZSEBindingLink*>(FLinks->GetList()[i]);
    if (link->FTargetKey == Key && SameText(link->FTargetPin, PinName)) {
      Link = link;
      return true;
    }
  }
  Link = nullptr;
  return false;
}

void TZSECustomBindings::BeginUpdate() { ++FUpdateCount; }

void TZSECustomBindings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) FullRefresh();
}

void TZSECustomBindings::LinksChanged(TObject*) {
  LinkKeysChanged();
  TZSEBindingProvider::ReadsChanged();
  LinkChanged();
}

void TZSECustomBindings::LinkChanged() {
  // Inside an update the update below would end without a refresh, and nothing expands while the
  // expansion is held back or the list is not a lone link: every step of an edit comes here.
  if (FUpdateCount > 0 && (FExpandLock > 0 || GetCount() != 1)) return;
  // Inside an update a lone link that is no legacy link has nothing to expand, and the update
  // below would end without a refresh: the first link of every element comes here.
  if (FUpdateCount > 0 && !TZSEBindingLegacyHelper::IsLegacyLink(GetLink(0))) return;
  WithinUpdate(this, [&] {
    if (FExpandLock == 0) TZSEBindingLegacyHelper::Expand(this);
  });
}

void TZSECustomBindings::EnumPins(const TZSEBindingPinProc&) const {}

void TZSECustomBindings::PinChanged(const String&) {}

void TZSECustomBindings::Changed(TComponent* Provider, const String& ServiceName) {
  ChangedFrom(Provider, ServiceName, 0, false);
}

void TZSECustomBindings::ChangedAt(TComponent* Provider, const String& ServiceName, Integer Key, uint64_t Stamp) {
  if (LinkKeysValid() && FKeysStamp == Stamp && Key >= 0 && size_t(Key) < FKeys.size())
    ChangedFrom(Provider, ServiceName, Key, true);
  else
    ChangedFrom(Provider, ServiceName, 0, false);
}

void TZSECustomBindings::ChangedFrom(TComponent* Provider, const String& ServiceName, Integer First, bool FirstReads,
                                     bool Keys) {
  // Handlers may change the links, or free the bindings: both are checked after every call.
  TAliveScope scope(this);
  if (FLinks == nullptr) return;
  if (Keys && !FKeysValid) BuildLinkKeys();
  // While the links stay as they are, the keys mirror the list: the links of other sources are
  // passed over unread, and neither the list nor its count is read again.
  for (Integer i = First; FLinks != nullptr && i < (FKeysValid ? Integer(FKeys.size()) : FLinks->GetCount()); ++i) {
    TZSEBindingLink* link;
    if (FKeysValid) {
      const TLinkKey& key = FKeys[size_t(i)];
      if (key.Source != Provider) continue;
      link = key.Link;
    } else {
      link = static_cast<TZSEBindingLink*>(FLinks->GetList()[i]);
    }
    // The first link the provider named reads the service: the keys are as they were then.
    const bool reads = FirstReads && i == First;
    if (reads ||
        (link->FSource == Provider && !link->FSourcePin.empty() && SameText(link->FSourcePin, ServiceName))) {
      const String pin = link->FTargetPin;
      // The registry's slot of the pin, remembered on the key while the keys stay as they are.
      const bool keyed = FKeysValid;
      const uint64_t stamp = FKeysStamp;
      FPinGuess = keyed ? FKeys[size_t(i)].PinSlot : -1;
      FPinFound = -1;
      PinChanged(pin);
      if (!scope.Alive()) return;
      FPinGuess = -1;
      if (keyed && FKeysValid && FKeysStamp == stamp) FKeys[size_t(i)].PinSlot = FPinFound;
    }
  }
}

void TZSECustomBindings::LinkKeysChanged() {
  FKeysValid = false;
  TZSEBindingProvider::DirectWritesChanged();
}

void TZSECustomBindings::PlanDirectWrite(TComponent* Provider, const String& ServiceName, Integer Key, uint64_t Stamp,
                                         TZSEBindingDirectWrite& Write) const {
  Write = TZSEBindingDirectWrite{};
  Write.Generation = TZSEBindingProvider::DirectWritesGeneration();
  // Only the registry's own PinChanged is known to do no more than its handlers.
  if (ClassType() != TZSEBindings::StaticClass()) return;
  if (!LinkKeysValid() || FKeysStamp != Stamp || Key < 0 || size_t(Key) >= FKeys.size()) return;
  TLinkKey& key = FKeys[size_t(Key)];
  const TZSEBindingLink* link = key.Link;
  if (key.Source != Provider) return;
  // ChangedFrom goes on with the links after it: none of them may read the service as well.
  for (size_t i = size_t(Key) + 1; i < FKeys.size(); ++i) {
    const TZSEBindingLink* other = FKeys[i].Link;
    if (FKeys[i].Source == Provider && !other->FSourcePin.empty() && SameText(other->FSourcePin, ServiceName)) return;
  }
  // The value is the integer service's own (ReadPlainInteger's first case).
  if (link->FCompiled != nullptr || !link->FIntegerResolved || link->FResolvedInteger == nullptr ||
      link->FResolvedGeneration != TZSEBindingProvider::ServicesGeneration())
    return;
  TZSEBindingDirectWrite write = Write;
  Integer slot = key.PinSlot;
  if (!static_cast<const TZSEBindings*>(this)->PlanPinWrite(link->FTargetPin, link, FKeysStamp, write, slot)) return;
  // What ChangedFrom would remember after telling the pin: the write leaves the keys unread.
  key.PinSlot = slot;
  write.Service = link->FResolvedInteger;
  Write = write;
}

void TZSECustomBindings::ChangedDirect(TZSECustomBindings* Bindings, TComponent* Provider, const String& ServiceName,
                                       Integer Key, TZSEBindingDirectWrite Write) {
  TDetachedAliveScope scope{Bindings, false, GDetachedScopes};
  GDetachedScopes = &scope;
  struct TPop {
    TDetachedAliveScope& Scope;
    ~TPop() { GDetachedScopes = Scope.Outer; }
  } pop{scope};
  // As the pin's property handler writes (TPinPropertyWriter).
  const Integer value = Write.Service->GetIntegerValue();
  TDesignedValueScope designed{Write.Target, Write.Prop};
  if (Write.Target->ClassType() == Write.Class) {
    if (Write.Float)
      Write.Prop->Accessor().SetFloat(Write.Target, value);
    else
      Write.Prop->Accessor().SetOrd(Write.Target, value);
  } else if (Write.Float) {
    SetFloatProp(Write.Target, Write.Prop, value);
  } else {
    SetOrdProp(Write.Target, Write.Prop, value);
  }
  // The setter may have changed the links (or pins): ChangedFrom then goes on after the link as
  // it would have.
  if (TZSEBindingProvider::DirectWritesGeneration() != Write.Generation && !scope.Destroyed)
    Bindings->ChangedFrom(Provider, ServiceName, Key + 1, false, false);
}

void TZSECustomBindings::BuildLinkKeys() const {
  FKeys.clear();
  for (Integer i = 0, n = GetCount(); i < n; ++i) {
    auto* link = static_cast<TZSEBindingLink*>(FLinks->GetList()[i]);
    FKeys.push_back({link->FSource, link, link->FTargetKey, -1});
  }
  FKeysValid = true;
  ++FKeysStamp;
}

TZSEBindingLink* TZSECustomBindings::FirstLink(const String& PinName, uint64_t Key, TZSEBindingLink*& Link,
                                               uint64_t& Stamp) const {
  // Links being edited are looked up afresh: the keys are built by the next notification.
  if (!LinkKeysValid()) {
    TZSEBindingLink* link;
    FindLink(PinName, Key, link);
    return link;
  }
  if (Stamp != FKeysStamp) {
    FindLink(PinName, Key, Link);
    Stamp = FKeysStamp;
  }
  return Link;
}

void TZSECustomBindings::EnumReadKeys(TComponent* Provider,
                                      const std::function<void(const String&, Integer, uint64_t)>& Proc) const {
  if (FLinks == nullptr) return;
  if (!FKeysValid) BuildLinkKeys();
  const uint64_t stamp = FKeysStamp;
  for (size_t i = 0; i < FKeys.size(); ++i) {
    const TZSEBindingLink* link = FKeys[i].Link;
    if (link->FSource == Provider && !link->FSourcePin.empty()) Proc(link->FSourcePin, Integer(i), stamp);
  }
}

void TZSECustomBindings::EnumReadServices(TComponent* Provider,
                                          const std::function<void(const String&)>& Proc) const {
  for (Integer i = 0, n = GetCount(); i < n; ++i) {
    const TZSEBindingLink* link = GetLink(i);
    if (link->FSource == Provider && !link->FSourcePin.empty()) Proc(link->FSourcePin);
  }
}

bool TZSECustomBindings::GetDataAsBoolean(const String& PinName, bool& Value) const {
  TZSEBindingLink* link;
  return FindLink(PinName, link) && link->GetDataAsBoolean(PinName, Value);
}

bool TZSECustomBindings::GetDataAsBooleanDef(const String& PinName, bool Default) const {
  bool value;
  return GetDataAsBoolean(PinName, value) ? value : Default;
}

bool TZSECustomBindings::GetDataAsInteger(const String& PinName, Integer& Value) const {
  TZSEBindingLink* link;
  return FindLink(PinName, link) && link->GetDataAsInteger(PinName, Value);
}

Integer TZSECustomBindings::GetDataAsIntegerDef(const String& PinName, Integer Default) const {
  Integer value;
  return GetDataAsInteger(PinName, value) ? value : Default;
}

bool TZSECustomBindings::GetDataAsText(const String& PinName, String& Value) const {
  return GetDataAsText(PinName, String(), Value);
}

bool TZSECustomBindings::GetDataAsText(const String& PinName, const String& Format, String& Value) const {
  TZSEBindingLink* link;
  return FindLink(PinName, link) && link->GetDataAsText(PinName, Format, Value);
}

String TZSECustomBindings::GetDataAsText(const String& PinName, const String& Format) const {
  String value;
  return GetDataAsText(PinName, Format, value) ? value : String();
}

bool TZSECustomBindings::GetService(const String& PinName, const TGUID& IID, void** Service,
                                    TZSEBindingLink** Link) const {
  TZSEBindingLink* link;
  const bool found = FindLink(PinName, link);
  if (Link != nullptr) *Link = link;
  if (!found) {
    if (Service != nullptr) *Service = nullptr;
    return false;
  }
  return link->GetService(PinName, IID, Service);
}

bool TZSECustomBindings::GetActionService(const String& PinName, TZSEBindingLink*& Link, IPtr<IInterface>& Service) {
  Service = nullptr;
  if (!FindLink(PinName, Link)) return false;
  IPtr<IZSEBindingServiceAction> action;
  IPtr<IZSEBindingServiceActionScroll> scroll;
  IPtr<IZSEBindingServiceActionSlider> slider;
  if (Link->GetService(PinName, action))
    Service = action;
  else if (Link->GetService(PinName, scroll))
    Service = scroll;
  else if (Link->GetService(PinName, slider))
    Service = slider;
  return Service != nullptr;
}

IPtr<IInterface> TZSECustomBindings::GetActionService(const String& PinName) {
  TZSEBindingLink* link;
  IPtr<IInterface> service;
  GetActionService(PinName, link, service);
  return service;
}

bool TZSECustomBindings::HasActionService(const String& PinName) { return GetActionService(PinName) != nullptr; }

bool TZSECustomBindings::HasAction() { return HasActionService(PinAction) || HasActionService(PinActionOnHold); }

bool TZSECustomBindings::GetAccessibility(bool& Value) {
  TZSEBindingLink* link;
  if (FindLink(PinAccessibility, link) && link->GetDataAsBoolean(PinAccessibility, Value)) return true;
  IPtr<IZSEBindingServiceAccessibility> accessibility;
  if (Supports(GetActionService(PinAction), accessibility)) {
    Value = accessibility->GetAccessible();
    return true;
  }
  return false;
}

bool TZSECustomBindings::GetMenuService(IPtr<IZSEBindingServiceMenu>& Menu) {
  return GetService(PinContextMenu, Menu) || GetService(PinAction, Menu);
}

bool TZSECustomBindings::ExecuteAction(const String& PinName) {
  TZSEBindingLink* link;
  IPtr<IInterface> service;
  if (!GetActionService(PinName, link, service)) return false;
  IPtr<IZSEBindingServiceAction> action;
  IPtr<IZSEBindingServiceActionSlider> slider;
  IPtr<IZSEBindingServiceActionScroll> scroll;
  if (Supports(service, action)) {
    action->Execute();
  } else if (Supports(service, slider)) {
    const Variant result =
        link->EvaluateAction(Variant(double(slider->GetPosition())), Variant(double(slider->GetStep())));
    try {
      slider->SetPosition(static_cast<Single>(result.AsDouble()));
    } catch (const EVariantError&) {
      // An expression that gives no number leaves the slider where it is.
    }
  } else if (Supports(service, scroll)) {
    Integer max = 0, min = 0, page = 0, step = 0, position = 0;
    scroll->GetScrollInfo(max, min, page, step, position);
    const Variant result = link->EvaluateAction(Variant(position), Variant(step));
    try {
      Integer value = RoundToInteger(result.AsDouble());
      scroll->SetPosition(value);
    } catch (const EVariantError&) {
    }
  }
  return true;
}

bool TZSECustomBindings::IsPinOverridden(const String& PinName) const {
  TZSEBindingLink* link;
  if (!FindLink(PinName, link)) return false;
  return UpperCase(link->FExpression).find(u"CURRENTVALUE") == String::npos;
}

void TZSECustomBindings::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZSECustomBindings*>(Source);
  if (source == nullptr || source == this) return;
  WithinUpdate(this, [&] {
    ClearLinks();
    for (Integer i = 0; i < source->GetCount(); ++i) NewLink()->Assign(source->GetLink(i));
  });
}

String TZSECustomBindings::ToString() const {
  String result;
  for (Integer i = 0; i < GetCount(); ++i) result += GetLink(i)->ToString() + u"\r\n";
  return result;
}

void TZSECustomBindings::SaveLinksToXML(TZCLXMLNode* Node) const {
  if (Node == nullptr) return;
  Node->Clear();
  for (Integer i = 0; i < GetCount(); ++i) {
    const TZSEBindingLink* link = GetLink(i);
    if (link->FSource == nullptr) continue;
    TZCLXMLNode* element = Node->Add(u"link");
    TZCLXMLAttributes* attributes = element->GetAttributes();
    attributes->AddString(u"Source", link->FSource->GetName());
    if (!link->FSourcePin.empty()) attributes->AddString(u"SourcePin", link->FSourcePin);
    if (!link->FTargetPin.empty()) attributes->AddString(u"TargetPin", link->FTargetPin);
    if (!link->FExpression.empty()) attributes->AddString(u"Expression", link->FExpression);
    if (!link->FTextFormat.empty()) attributes->AddString(u"TextFormat", link->FTextFormat);
  }
}

void TZSECustomBindings::LoadLinksFromXML(TZCLXMLNode* Node, const TZSEBindingSourceResolver& Resolve) {
  if (Node == nullptr) return;
  EditLinks([&] {
    ClearLinks();
    for (Integer i = 0; i < Node->GetCount(); ++i) {
      TZCLXMLNode* element = Node->GetNode(i);
      TZSEBindingLink* link = NewLink();
      // The attributes read in one pass, each name looked up as the attribute list does (the
      // first of a name, ASCII letters without case); a missing one reads empty. The values are
      // read in place: the link copies what it keeps.
      enum { aSource, aExpression, aSourcePin, aTargetPin, aTextFormat, aCount };
      static constexpr StringView names[aCount] = {u"Source", u"Expression", u"SourcePin", u"TargetPin", u"TextFormat"};
      static const String empty;
      const String* values[aCount] = {&empty, &empty, &empty, &empty, &empty};
      bool found[aCount] = {};
      const TZCLXMLAttributes* attributes = element->GetAttributes();
      for (Integer a = 0, n = attributes->GetCount(); a < n; ++a) {
        const TZCLXMLAttribute* attribute = attributes->GetItem(a);
        for (int k = 0; k < aCount; ++k)
          if (SameText(attribute->GetName(), names[k])) {
            if (!found[k]) values[k] = &attribute->GetValue();
            found[k] = true;
            break;
          }
      }
      // Without a source the link stays empty and is not written back.
      if (!found[aSource]) continue;
      if (Resolve)
        Resolve(link, *values[aSource]);
      else
        link->SetSource(TZSEBindingProviders::Find(*values[aSource]));
      link->SetExpression(*values[aExpression]);
      link->SetSourcePin(*values[aSourcePin]);
      link->SetTargetPin(*values[aTargetPin]);
      link->SetTextFormat(*values[aTextFormat]);
      TZSEBindingLegacyHelper::PrepareLink(link);
    }
  });
}

void TZSECustomBindings::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  if (Schema == nullptr) {
    LoadLinksFromXML(Node);
    return;
  }
  // The schema sets each Source once every object of the skin exists.
  static const String source = u"Source";
  LoadLinksFromXML(Node, [Schema](TZSEBindingLink* Link, const String& SourceName) {
    Schema->AddReference(Link, source, SourceName);
  });
}

void TZSECustomBindings::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  SaveLinksToXML(Node);
  if (Schema == nullptr || !Schema->GetStoreAll()) return;
  for (Integer i = 0; i < GetCount(); ++i) {
    TZSEBindingLink* link = GetLink(i);
    if (link->GetSource() != nullptr) Schema->AddReference(link, u"Source", link->GetSource()->GetName());
  }
}

// ---- TZSEBindings --------------------------------------------------------------------------------

namespace {
// Room for the pins of an element whose class has not registered any yet.
constexpr size_t PinsReserved = 4;

// The most pins an element of each class has registered: a skin makes thousands of elements of
// a few classes, and each registers its pins one after another; room for all of them at once
// spares the copies of growing, and room for no more spares the memory.
std::atomic<size_t>& PinsOfClass(TComponent* Owner) {
  static std::mutex lock;
  static auto* counts = new std::unordered_map<TClass, std::atomic<size_t>>;  // nodes stay put, never freed
  std::lock_guard<std::mutex> guard(lock);
  return (*counts)[Owner ? Owner->ClassType() : nullptr];
}

// Pin names come from a small vocabulary (the element classes' own), registered again by every
// element: each is kept once, for the life of the process, and registries point at it.
const String& InternPinName(const String& Name) {
  static std::mutex lock;
  static auto* names = new std::unordered_set<String>;  // never freed: registries outlive statics
  std::lock_guard<std::mutex> guard(lock);
  return *names->insert(Name).first;
}

// The record of a pin without handlers or property: one per flags value, shared by every element
// that registers such a pin (records are never changed once stored).
std::shared_ptr<const TZSEBindings::TPinInfo> PlainPinRecord(Integer Flags) {
  static std::mutex lock;
  static auto* records = new std::unordered_map<Integer, std::shared_ptr<const TZSEBindings::TPinInfo>>;
  std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<const TZSEBindings::TPinInfo>& record = (*records)[Flags];
  if (!record) {
    TZSEBindings::TPinInfo info;
    info.Flags = Flags;
    record = std::make_shared<const TZSEBindings::TPinInfo>(std::move(info));
  }
  return record;
}
}  // namespace

namespace {
// Records a handler replaced or unregistered (or whose bindings it freed) while pins are told on
// this thread: kept until the outermost notification ends, so that a running record outlives its
// handlers without a reference counted on every notification.
class TRetiredPins {
 public:
  using TRecord = std::shared_ptr<const TZSEBindings::TPinInfo>;
  // Held while a pin's handlers run.
  class TScope {
   public:
    TScope() { ++GDepth; }
    ~TScope() {
      if (--GDepth == 0 && GRetired != nullptr) {
        // Freed outside the list: a record's handlers may be destroyed with it.
        std::unique_ptr<std::vector<TRecord>> retired(std::exchange(GRetired, nullptr));
      }
    }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;
  };
  static void Retire(TRecord&& Record) {
    if (GDepth == 0 || !Record) return;
    if (GRetired == nullptr) GRetired = new std::vector<TRecord>;
    GRetired->push_back(std::move(Record));
  }

 private:
  static thread_local inline size_t GDepth = 0;
  static thread_local inline std::vector<TRecord>* GRetired = nullptr;
};
}  // namespace

// Shared records (FindPin copies one out); a notification runs its record in place, the retired
// records keeping it alive. A flat list in registration order: elements have a few pins, and a
// notification looks one up by name.
class TZSEBindings::TPins {
 public:
  using TRecord = std::shared_ptr<const TPinInfo>;
  using TEntry = std::pair<const String*, TRecord>;  // the interned name
  // ClassCount: the most pins an element of the owner's class has registered, kept up to date.
  explicit TPins(std::atomic<size_t>& ClassCount) : FClassCount(ClassCount) {
    const size_t known = ClassCount.load(std::memory_order_relaxed);
    const size_t reserved = known ? known : PinsReserved;
    FEntries.reserve(reserved);
    FSlots.reserve(reserved);
  }
  // A copy to change, of the class's shared registry.
  TPins(const TPins& Source)
      : FEntries(Source.FEntries),
        FSlots(Source.FSlots),
        FClassCount(Source.FClassCount),
        FOwnerBound(Source.FOwnerBound) {}
  ~TPins() {
    TZSEBindingProvider::DirectWritesChanged();
    for (TEntry& entry : FEntries) TRetiredPins::Retire(std::move(entry.second));
  }
  TPins& operator=(const TPins&) = delete;
  // Beside each entry, its name's key and what refreshes and notifications ask of its record
  // before they run it: a record is read only to run its handlers.
  struct TSlot {
    uint64_t Key;
    Integer Flags;
    bool SourceHandler;
    bool ChangedHandler;
    // A property pin's integer write without expression straight to the setter while the owner is
    // of this class (null: the pin writes otherwise); WriteFloat: to a floating-point property.
    bool WriteFloat = false;
    TClass WriteClass = nullptr;
    // The record's property, for those writes: a refresh then reads no record.
    const TPropInfo* PropInfo = nullptr;
  };

  // The entry of that exact name, or Count(). The keys spare reading the names of the others.
  size_t IndexOf(const String& Name) const {
    const uint64_t key = PinKey(Name);
    for (size_t i = 0; i < FSlots.size(); ++i)
      if (FSlots[i].Key == key && SameSpelling(*FEntries[i].first, Name)) return i;
    return FEntries.size();
  }
  // IndexOf, trying Guess first: names are unique, so a slot of that name is the one.
  size_t IndexOf(const String& Name, Integer Guess) const {
    // The registry's own name (a refresh passes it) is known by its address.
    if (Guess >= 0 && size_t(Guess) < FEntries.size() &&
        (FEntries[size_t(Guess)].first == &Name || SameSpelling(*FEntries[size_t(Guess)].first, Name)))
      return size_t(Guess);
    return IndexOf(Name);
  }
  size_t Count() const { return FEntries.size(); }
  const String& Name(size_t Index) const { return *FEntries[Index].first; }
  const TRecord& Record(size_t Index) const { return FEntries[Index].second; }
  const TSlot& Slot(size_t Index) const { return FSlots[Index]; }
  // Whether a record holds a handler of one element (a function object): the registry then is not
  // shared with the element's class.
  bool OwnerBound() const { return FOwnerBound; }
  bool Shared() const { return FShared; }
  void MarkShared() { FShared = true; }

  void Store(const String& Name, TRecord Record, TClass WriteClass, bool WriteFloat) {
    TZSEBindingProvider::DirectWritesChanged();
    if (Record->OnChanged || Record->OnSourceChanged) FOwnerBound = true;
    const TSlot slot{.Key = PinKey(Name),
                     .Flags = Record->Flags,
                     .SourceHandler = bool(Record->OnSourceChanged),
                     .ChangedHandler = Record->OnChanged || Record->OnOwnerChanged != nullptr,
                     .WriteFloat = WriteFloat,
                     .WriteClass = WriteClass,
                     .PropInfo = Record->PropInfo};
    const size_t i = IndexOf(Name);
    if (i < FEntries.size()) {
      TRetiredPins::Retire(std::exchange(FEntries[i].second, std::move(Record)));
      FSlots[i] = slot;
      return;
    }
    FEntries.emplace_back(&InternPinName(Name), std::move(Record));
    FSlots.push_back(slot);
    if (FEntries.size() > FClassCount.load(std::memory_order_relaxed))
      FClassCount.store(FEntries.size(), std::memory_order_relaxed);
  }
  void Erase(const String& Name) {
    const size_t i = IndexOf(Name);
    if (i >= FEntries.size()) return;
    TZSEBindingProvider::DirectWritesChanged();
    TRetiredPins::Retire(std::move(FEntries[i].second));
    FEntries.erase(FEntries.begin() + std::ptrdiff_t(i));
    FSlots.erase(FSlots.begin() + std::ptrdiff_t(i));
  }

 private:
  std::vector<TEntry> FEntries;
  std::vector<TSlot> FSlots;  // one per entry
  std::atomic<size_t>& FClassCount;
  bool FOwnerBound = false;
  bool FShared = false;  // the class's: neither changed nor freed
};

// After the pin registry: a refresh of the registry itself reads its pins in place.
void TZSECustomBindings::FullRefresh() {
  if (FRefreshing) return;
  TAliveScope scope(this);
  FRefreshing = true;
  try {
    BeforeRefresh();
    if (!OwnerDestroying()) {
      // Handlers may register pins: visit a snapshot.
      if (ClassType() == TZSEBindings::StaticClass()) {
        // The registry's own EnumPins, read in place rather than through a call per pin. Without
        // links only a pin's change handler has anything to do (as the registry's PinChanged
        // finds): the other pins are passed over. Its names are interned: the snapshot holds their
        // addresses, on the stack for the pins an element has.
        const bool linked = GetCount() > 0;
        const TZSEBindings::TPins* registry = static_cast<const TZSEBindings*>(this)->FPins;
        const size_t count = registry != nullptr ? registry->Count() : 0;
        struct TPinRef {
          const String* Name;
          Integer Position;
        };
        constexpr size_t FewPins = 64;
        TPinRef few[FewPins];
        std::vector<TPinRef> many(count > FewPins ? count : 0);
        TPinRef* pins = count > FewPins ? many.data() : few;
        size_t visited = 0;
        for (size_t i = 0; i < count; ++i)
          if ((registry->Slot(i).Flags & pfEvent) == 0 && (linked || registry->Slot(i).ChangedHandler))
            pins[visited++] = {&registry->Name(i), Integer(i)};
        // What the registry's PinChanged does for a pin without handlers, done in place when that
        // is at most a plain integer write: true when done.
        TComponent* owner = GetOwnerComponent();
        TClass ownerClass = nullptr;
        auto refreshPlain = [&](const String& Name, Integer Position) {
          // The registry holds the pin where the snapshot found it (one address per name).
          const TZSEBindings::TPins* now = static_cast<const TZSEBindings*>(this)->FPins;
          if (now == nullptr || size_t(Position) >= now->Count() || &now->Name(size_t(Position)) != &Name)
            return false;
          const TZSEBindings::TPins::TSlot& slot = now->Slot(size_t(Position));
          if (slot.SourceHandler || slot.ChangedHandler) return false;
          // The first link on the pin, from the list itself: the keys would be built for the few
          // links an element has. Without one, or with one without source, nothing runs.
          const TZSEBindingLink* link = nullptr;
          for (Integer k = 0, n = FLinks != nullptr ? FLinks->GetCount() : 0; k < n; ++k) {
            const auto* candidate = static_cast<const TZSEBindingLink*>(FLinks->GetList()[k]);
            if (candidate->FTargetKey == slot.Key && SameText(candidate->FTargetPin, Name)) {
              link = candidate;
              break;
            }
          }
          if (link == nullptr || link->FSource == nullptr) return true;
          // A plain integer property written with the integer service's own value.
          if (slot.WriteClass == nullptr || link->FCompiled != nullptr || link->FSourcePin.empty() ||
              !link->FIntegerResolved || link->FResolvedInteger == nullptr ||
              link->FResolvedGeneration != TZSEBindingProvider::ServicesGeneration())
            return false;
          const Integer value = link->FResolvedInteger->GetIntegerValue();
          TDesignedValueScope designed{owner, slot.PropInfo};
          if (ownerClass == nullptr) ownerClass = owner->ClassType();
          if (ownerClass == slot.WriteClass)
            slot.PropInfo->Accessor().SetOrd(owner, value);
          else
            SetOrdProp(owner, slot.PropInfo, value);
          return true;
        };
        // The registry's PinChanged, called as such: the class is the registry's own.
        for (size_t i = 0; i < visited; ++i) {
          if (refreshPlain(*pins[i].Name, pins[i].Position)) {
            if (!scope.Alive()) return;
            continue;
          }
          FPinGuess = pins[i].Position;
          static_cast<TZSEBindings*>(this)->TZSEBindings::PinChanged(*pins[i].Name);
          if (!scope.Alive()) return;
          FPinGuess = -1;
        }
      } else {
        TPinSnapshot pins;
        Integer position = 0;
        EnumPins([&](const String& Name, Integer Flags) {
          if ((Flags & pfEvent) == 0) pins.Add(Name, position);
          ++position;
        });
        for (size_t i = 0; i < pins.Count(); ++i) {
          FPinGuess = pins.Position(i);
          PinChanged(pins[i]);
          if (!scope.Alive()) return;
          FPinGuess = -1;
        }
      }
    }
  } catch (...) {
    if (!scope.Alive()) throw;
    try {
      AfterRefresh();
    } catch (...) {
    }
    FRefreshing = false;
    throw;
  }
  try {
    AfterRefresh();
  } catch (...) {
    if (scope.Alive()) FRefreshing = false;
    throw;
  }
  if (scope.Alive()) FRefreshing = false;
}

TZSEBindings::~TZSEBindings() {
  if (FPins != nullptr && !FPins->Shared()) delete FPins;
  SchemaForgetBoundWrites(GetOwnerComponent());
}

TZSEBindings::TPins* TZSEBindings::OwnPins() {
  FPinLinks.clear();
  if (FPins == nullptr)
    FPins = new TPins(PinsOfClass(GetOwnerComponent()));
  else if (FPins->Shared())
    FPins = new TPins(*FPins);
  return FPins;
}

namespace {
// The registry each class of elements shares (null: its elements register their own), made by
// its first element. Asked once per element: the answers are kept per thread.
std::mutex GClassPinsLock;
std::unordered_map<TClass, void*>* GClassPins = nullptr;  // never freed: registries outlive statics

struct TClassPinsEntry {
  TClass Class = nullptr;
  void* Pins = nullptr;
};
constexpr unsigned ClassPinsSlotBits = 6;
thread_local TClassPinsEntry GClassPinsCache[1u << ClassPinsSlotBits];

TClassPinsEntry& ClassPinsSlot(TClass Class) {
  const auto key = reinterpret_cast<std::uintptr_t>(Class);
  return GClassPinsCache[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - ClassPinsSlotBits))];
}

// Whether the class is known, and its registry then in Pins.
bool FindClassPins(TClass Class, void*& Pins) {
  TClassPinsEntry& entry = ClassPinsSlot(Class);
  if (entry.Class == Class) {
    Pins = entry.Pins;
    return true;
  }
  std::lock_guard<std::mutex> guard(GClassPinsLock);
  if (GClassPins == nullptr) return false;
  const auto found = GClassPins->find(Class);
  if (found == GClassPins->end()) return false;
  entry = {Class, found->second};
  Pins = found->second;
  return true;
}
}  // namespace

bool TZSEBindings::AdoptClassPins(TClass Class) {
  void* pins;
  if (!FindClassPins(Class, pins) || pins == nullptr) return false;
  TZSEBindingProvider::DirectWritesChanged();
  FPins = static_cast<TPins*>(pins);
  return true;
}

void TZSEBindings::ShareClassPins(TClass Class) {
  // The first registry of the class decides; one holding an element's handler is not shared.
  TPins* pins = FPins != nullptr && !FPins->OwnerBound() && !FPins->Shared() ? FPins : nullptr;
  std::lock_guard<std::mutex> guard(GClassPinsLock);
  if (GClassPins == nullptr) GClassPins = new std::unordered_map<TClass, void*>;
  if (GClassPins->emplace(Class, pins).second && pins != nullptr) pins->MarkShared();
}

void TZSEBindings::StorePin(const String& Name, TPinInfo&& Info, TClass WriteClass, bool WriteFloat) {
  OwnPins()->Store(Name, std::make_shared<const TPinInfo>(std::move(Info)), WriteClass, WriteFloat);
}

void TZSEBindings::RegisterPin(const String& Name, Integer Flags) {
  OwnPins()->Store(Name, PlainPinRecord(Flags), nullptr, false);
}

void TZSEBindings::RegisterPinHandler(const String& Name, const TZSEBindingPinHandler& Handler, Integer Flags) {
  TPinInfo info;
  info.Flags = Flags;
  info.OnChanged = Handler;
  StorePin(Name, std::move(info));
}

void TZSEBindings::RegisterPinHandler(const String& Name, TZSEBindingPinOwnerHandler Handler, Integer Flags) {
  TPinInfo info;
  info.Flags = Flags;
  info.OnOwnerChanged = Handler;
  StorePin(Name, std::move(info));
}

void TZSEBindings::RegisterPinSourceHandler(const String& Name, const TZSEBindingPinSourceHandler& Handler,
                                            Integer Flags) {
  TPinInfo info;
  info.Flags = Flags;
  info.OnSourceChanged = Handler;
  StorePin(Name, std::move(info));
}

namespace {
// Whether the property's setter may be called directly for an owner of class Class, with values
// from Low to High: what SetOrdProp or SetFloatProp would check at every write (a setter, the
// owner's class, the kind, the range of the type's width) holds for all of them. Null when not;
// the writes then go through the checking calls.
const TPropInfo* UncheckedWrites(TComponent* Owner, const TPropInfo* Prop, Int64 Low, Int64 High) {
  if (!Prop->HasSetter() || !Owner->InheritsFrom(Prop->DeclaringClass)) return nullptr;
  const TTypeData& data = Prop->PropType->Data;
  switch (Prop->PropType->Kind) {
    case tkFloat:
    case tkInt64:
      return Prop;
    case tkEnumeration:
      return Low >= data.MinInt64Value && High <= data.MaxInt64Value ? Prop : nullptr;
    case tkInteger: {
      const bool wide = data.OrdType == otSLong || data.OrdType == otULong;
      return wide && Low >= INT32_MIN && High <= UINT32_MAX ? Prop : nullptr;
    }
    default:
      return nullptr;
  }
}

// A pin's property write: straight to the setter when Unchecked is the property written and the
// owner is of a class that declares it (asked at each write: it is, but while the owner is being
// destroyed), else through the checking call. A pointer in size, so that a handler holding it and
// its bindings is kept inside the function object, not in a block of its own.
struct TPinPropertyWriter {
  const TPropInfo* Unchecked;
  void SetOrd(TComponent* Owner, const TPropInfo* Prop, Int64 Value) const {
    TDesignedValueScope designed{Owner, Prop};
    if (Unchecked == Prop && Owner->InheritsFrom(Prop->DeclaringClass))
      Prop->Accessor().SetOrd(Owner, Value);
    else
      SetOrdProp(Owner, Prop, Value);
  }
  void SetFloat(TComponent* Owner, const TPropInfo* Prop, double Value) const {
    TDesignedValueScope designed{Owner, Prop};
    if (Unchecked == Prop && Owner->InheritsFrom(Prop->DeclaringClass))
      Prop->Accessor().SetFloat(Owner, Value);
    else
      SetFloatProp(Owner, Prop, Value);
  }
};

// The element a property pin writes: its handler runs with the first link on the pin, a link of
// the element's bindings. Handlers hold no element, so that its class shares them.
TComponent* PinOwner(const TZSEBindingLink* Link) { return Link->GetBindings()->GetOwnerComponent(); }
}  // namespace

void TZSEBindings::RegisterPinProperty(const String& Name, const String& PropertyName, Integer Flags) {
  TComponent* owner = GetOwnerComponent();
  const TPropInfo* prop = owner != nullptr ? GetPropInfo(owner, PropertyName) : nullptr;
  if (prop == nullptr) throw ENotSupportedException(Format(u"The %s was not found in Owner class", {PropertyName}));
  TPinInfo info;
  info.Flags = Flags;
  info.PropInfo = prop;
  const TTypeKind kind = prop->PropType->Kind;
  if (prop->PropType == TypeInfo<bool>()) {
    const TPinPropertyWriter writer{UncheckedWrites(owner, prop, 0, 1)};
    info.OnSetProperty = [writer](const String& Name, const TPropInfo* Prop, TZSEBindingLink* Link) {
      bool value;
      if (Link->GetDataAsBoolean(Name, value)) writer.SetOrd(PinOwner(Link), Prop, value ? 1 : 0);
    };
  } else if (kind != tkInteger && kind != tkInt64 && kind != tkFloat) {
    throw ENotSupportedException(Format(u"Handler for the %s was not registered", {PropertyName}));
  } else if (kind != tkFloat && (Flags & pfCurrentValue) != 0) {
    const TPinPropertyWriter writer{UncheckedWrites(owner, prop, INT32_MIN, INT32_MAX)};
    info.OnSetProperty = [writer](const String& Name, const TPropInfo* Prop, TZSEBindingLink* Link) {
      TComponent* component = PinOwner(Link);
      const Integer current = static_cast<TZSEBindings*>(Link->GetBindings())->IsRefreshing()
                                  ? 0
                                  : static_cast<Integer>(GetOrdProp(component, Prop));
      Integer value;
      if (Link->GetDataAsInteger(Name, current, value)) writer.SetOrd(component, Prop, value);
    };
  } else if (kind == tkFloat) {
    const TPinPropertyWriter writer{UncheckedWrites(owner, prop, INT32_MIN, INT32_MAX)};
    info.OnSetProperty = [writer](const String& Name, const TPropInfo* Prop, TZSEBindingLink* Link) {
      Integer value;
      if (Link->GetDataAsInteger(Name, value)) writer.SetFloat(PinOwner(Link), Prop, value);
    };
  } else {
    const TPinPropertyWriter writer{UncheckedWrites(owner, prop, INT32_MIN, INT32_MAX)};
    info.OnSetProperty = [writer](const String& Name, const TPropInfo* Prop, TZSEBindingLink* Link) {
      Integer value;
      if (Link->GetDataAsInteger(Name, value)) writer.SetOrd(PinOwner(Link), Prop, value);
    };
    // A change of a plain integer service may be told as this write alone (PlanPinWrite).
    if (writer.Unchecked == prop) {
      StorePin(Name, std::move(info), owner->ClassType(), kind == tkFloat);
      return;
    }
  }
  StorePin(Name, std::move(info));
}

void TZSEBindings::UnregisterPin(const String& Name) {
  if (FPins != nullptr && FPins->IndexOf(Name) < FPins->Count()) OwnPins()->Erase(Name);
}

bool TZSEBindings::FindPin(const String& Name, TPinInfo& Info) const {
  if (FPins == nullptr) return false;
  const size_t index = FPins->IndexOf(Name);
  if (index == FPins->Count()) return false;
  Info = *FPins->Record(index);
  return true;
}

void TZSEBindings::EnumPins(const TZSEBindingPinProc& Proc) const {
  if (FPins == nullptr) return;
  for (size_t i = 0; i < FPins->Count(); ++i) Proc(FPins->Name(i), FPins->Slot(i).Flags);
}

bool TZSEBindings::PlanPinWrite(const String& PinName, const TZSEBindingLink* Link, uint64_t Stamp,
                                TZSEBindingDirectWrite& Write, Integer& Slot) const {
  if (FPins == nullptr || Link == nullptr) return false;
  const size_t index = FPins->IndexOf(PinName, Slot);
  if (index == FPins->Count()) return false;
  const TPins::TSlot& slot = FPins->Slot(index);
  if (slot.WriteClass == nullptr || slot.SourceHandler || slot.ChangedHandler) return false;
  // The pin's handler reads its first link, which is remembered once it was told under the
  // present keys: it must be this one.
  TZSEBindingLink* first = nullptr;
  if (index < FPinLinks.size() && FPinLinks[index].Stamp == Stamp)
    first = FPinLinks[index].Link;
  else
    FindLink(PinName, slot.Key, first);
  if (first != Link) return false;
  Write.Target = GetOwnerComponent();
  Write.Class = slot.WriteClass;
  Write.Prop = slot.PropInfo;
  Write.Float = slot.WriteFloat;
  Slot = Integer(index);
  return true;
}

void TZSEBindings::PinChanged(const String& PinName) {
  const Integer guess = std::exchange(FPinGuess, -1);
  if (FPins == nullptr) return;
  const size_t index = FPins->IndexOf(PinName, guess);
  if (index == FPins->Count()) return;
  FPinFound = Integer(index);
  const TPins::TSlot& cached = FPins->Slot(index);
  if (FPinLinks.size() != FPins->Count()) FPinLinks.resize(FPins->Count());
  TPinLink& first = FPinLinks[index];
  TZSEBindingLink* link = FirstLink(PinName, cached.Key, first.Link, first.Stamp);
  // A link without source gives no value: the property handlers then read nothing (but the
  // property's current value outside refreshes) and write nothing, so they are not run.
  const bool reads = link != nullptr && (link->GetSource() != nullptr ||
                                         ((cached.Flags & pfCurrentValue) != 0 && !IsRefreshing()));
  // A pin with nothing to run: its record is not read.
  if (!reads && !(link != nullptr && cached.SourceHandler) && !cached.ChangedHandler) return;
  // A handler may register or unregister pins, or free the bindings: the record is retired then,
  // not destroyed. The slot tells of the record run.
  TRetiredPins::TScope running;
  // A plain integer property pin whose link reads a provider's integer service without expression:
  // its handler would read that value and write it, which is done here without the calls between
  // (a link of another kind, or whose service is no integer, is left to the handler).
  if (reads && cached.WriteClass != nullptr && !cached.SourceHandler && !cached.ChangedHandler &&
      link->FCompiled == nullptr && link->FSource != nullptr && !link->FSourcePin.empty()) {
    // The integer service found under the present services is read at once (what both calls
    // below would find).
    if (link->FIntegerResolved && link->FResolvedInteger != nullptr &&
        link->FResolvedGeneration == TZSEBindingProvider::ServicesGeneration()) {
      TPinPropertyWriter{cached.PropInfo}.SetOrd(GetOwnerComponent(), cached.PropInfo,
                                                 link->FResolvedInteger->GetIntegerValue());
      return;
    }
    IInterface* service;
    Integer value;
    if (link->ResolvedService(service) && link->ReadPlainInteger(PinName, value)) {
      TPinPropertyWriter{cached.PropInfo}.SetOrd(GetOwnerComponent(), cached.PropInfo, value);
      return;
    }
  }
  const TPinInfo& info = *FPins->Record(index);
  const TPins::TSlot slot = cached;
  TAliveScope scope(this);
  if (link != nullptr) {
    if (reads && info.OnSetProperty) info.OnSetProperty(PinName, info.PropInfo, link);
    if (!scope.Alive()) return;
  }
  if (!slot.SourceHandler && !slot.ChangedHandler) return;
  // A handler may write any property of the owner: on the design desktop what it changed is kept
  // apart from the designer's values (SchemaBoundValues).
  TComponent* owner = TZSEDesigner::IsDesigning() ? GetOwnerComponent() : nullptr;
  TZSESchemaBoundValues before;
  if (owner != nullptr) SchemaBoundValues(owner, before);
  // The property's setter may have changed the links.
  if (link != nullptr && slot.SourceHandler && FindLink(PinName, link)) info.OnSourceChanged(link->GetSource());
  if (!scope.Alive()) return;
  if (slot.ChangedHandler) {
    if (info.OnOwnerChanged != nullptr)
      info.OnOwnerChanged(GetOwnerComponent());
    else
      info.OnChanged();
  }
  if (owner != nullptr && scope.Alive()) SchemaBoundValuesWritten(owner, before);
}

// ---- legacy links --------------------------------------------------------------------------------

void TZSEBindingLegacyHelper::PrepareLink(TZSEBindingLink* Link) {
  if (Link == nullptr || !Link->GetSourcePin().empty() || !Link->GetTargetPin().empty()) return;
  Link->SetSourcePin(LegacyPin);
  Link->SetTargetPin(LegacyPin);
}

bool TZSEBindingLegacyHelper::IsLegacyLink(const TZSEBindingLink* Link) {
  return Link != nullptr && Link->GetSource() != nullptr && Link->GetSourcePin() == LegacyPin &&
         Link->GetTargetPin() == LegacyPin;
}

void TZSEBindingLegacyHelper::Expand(TZSECustomBindings* Bindings) {
  if (Bindings == nullptr || Bindings->GetCount() != 1) return;
  TZSEBindingLink* link = Bindings->GetLink(0);
  if (!IsLegacyLink(link)) return;
  TComponent* source = link->GetSource();
  IPtr<IZSEBindingProvider> provider;
  if (!Supports(source, provider)) return;
  TZCLStringList services;
  provider->EnumServices(&services);
  TZCLStringList pins;
  pins.SetIgnoreCase(true);
  Bindings->EnumPins([&](const String& Name, Integer) { pins.Add(Name); });
  WithinUpdate(Bindings, [&] {
    Bindings->ClearLinks();
    for (Integer i = 0; i < services.GetCount(); ++i) {
      const String name = services.GetStrings(i);
      // A pin named like the legacy mark would make a legacy link again.
      if (name != LegacyPin && pins.IndexOf(name) >= 0) Bindings->AddLink(source, name, name);
    }
  });
}

// ---- bindable components -------------------------------------------------------------------------

TZSEBindingClient::TZSEBindingClient(TComponent* AOwner)
    : TZCLComponent(AOwner), FAnnotations(Create<TZSEAnnotations>()) {}

TZSEBindingClient::~TZSEBindingClient() {
  FreeAndNil(FAnnotations);
  FreeAndNil(FBindings);
}

HRESULT TZSEBindingClient::QueryInterface(const TGUID& IID, void** Obj) {
  if (DelegateQuery<IZSEAnnotations>(FAnnotations, IID, Obj)) return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

void TZSEBindingClient::AfterConstruction() {
  FBindings = CreateBindings();
  inherited::AfterConstruction();
  // Only pins registered by RegisterPins alone: pins from elsewhere may differ from one element
  // to the next.
  TZSEBindings* pins = PinBindings();
  if (pins != nullptr && pins->FPins != nullptr) pins = nullptr;
  if (pins != nullptr && pins->AdoptClassPins(ClassType())) return;
  RegisterPins();
  if (pins != nullptr) pins->ShareClassPins(ClassType());
}

void TZSEBindingClient::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FAnnotations);
  FreeAndNil(FBindings);
}

void TZSEBindingClient::DeclareProperties(TClassDeclaration<TZSEBindingClient>& D) {
  D.Property(u"Bindings", &TZSEBindingClient::GetBindings);
}

TZSECustomBindings* TZSEBindingClient::CreateBindings() { return Create<TZSEBindings>(this); }

// Asked once per pin an element registers: the cast is remembered per class.
TZSEBindings* TZSEBindingClient::PinBindings() const { return ZCLCachedCast<TZSEBindings>(FBindings); }

void TZSEComponent::SetName(const TComponentName& NewName) {
  inherited::SetName(NewName);
  TZSEDesigner::NameChanged(this);
}

void TZSEEventHandler::RegisterPins() {
  inherited::RegisterPins();
  if (TZSEBindings* bindings = PinBindings())
    bindings->RegisterPinSourceHandler(
        PinHandler, [this](TComponent* Source) { ExecuteHandler(this, Source); }, pfEvent);
}

void TZSEMouseEventArguments::DeclareProperties(TClassDeclaration<TZSEMouseEventArguments>& D) {
  D.Property(u"Button", &TZSEMouseEventArguments::FButton, &TZSEMouseEventArguments::FButton);
  D.Property(u"X", &TZSEMouseEventArguments::FX, &TZSEMouseEventArguments::FX);
  D.Property(u"Y", &TZSEMouseEventArguments::FY, &TZSEMouseEventArguments::FY);
}

void ExecuteHandler(TZSEEventHandler* Handler, TObject* Sender) {
  if (Handler != nullptr) Handler->Execute(Sender, nullptr);
}

void ExecuteHandlerWithMouse(TZSEEventHandler* Handler, TObject* Sender, Integer Button, const TPoint& P) {
  if (Handler == nullptr) return;
  TObjectHolder<TZSEMouseEventArguments> arguments(Create<TZSEMouseEventArguments>(Button, P));
  Handler->Execute(Sender, arguments.Get());
}

namespace {

// The class's published "Bindings" property of class type, or null. The validator asks every
// component of the program and the skin, a few dozen classes in all: the answer is kept per class
// (records live as long as the process) and asked again only when the class's own table changes.
const TPropInfo* BindingsProperty(TClass Class) {
  struct TEntry {
    TClass Class = nullptr;
    const TClassProperties* Table = nullptr;
    const TPropInfo* Prop = nullptr;
  };
  constexpr unsigned SlotBits = 7;
  thread_local TEntry entries[1u << SlotBits];
  const auto key = reinterpret_cast<std::uintptr_t>(Class);
  TEntry& entry = entries[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits))];
  if (entry.Class == Class && entry.Table == Class->GetProperties()) return entry.Prop;
  const TPropInfo* prop = GetPropInfo(Class, u"Bindings");
  if (prop != nullptr && prop->PropType->Kind != tkClass) prop = nullptr;
  entry = {Class, Class->GetProperties(), prop};
  return prop;
}

}  // namespace

bool TryGetBindings(TObject* Object, TZSEBindings*& Bindings) {
  Bindings = nullptr;
  if (Object == nullptr) return false;
  const TPropInfo* prop = BindingsProperty(Object->ClassType());
  if (prop == nullptr) return false;
  Bindings = ZCLCachedCast<TZSEBindings>(GetObjectProp(Object, prop));
  return Bindings != nullptr;
}

// ---- popup menus ---------------------------------------------------------------------------------

TClass TZSEPopupMenus::GetMenuClass() { return GMenuClass ? GMenuClass : TPopupMenu::StaticClass(); }

void TZSEPopupMenus::SetMenuClass(TClass Value) {
  if (Value != nullptr && !Value->InheritsFrom(TPopupMenu::StaticClass()))
    throw EInvalidCast(u"Invalid class typecast");
  GMenuClass = Value;
}

TPopupMenu* TZSEPopupMenus::CreateMenu() {
  return static_cast<TPopupMenu*>(GetMenuClass()->Create<TComponent>(static_cast<TComponent*>(nullptr)));
}

void ShowPopupMenu(TPopupMenu* Menu, bool AtPoint, const TPoint& P, const TRect& R, TComponent* PopupComponent,
                   TComponent* Element) {
  if (Menu == nullptr) return;
  IPtr<IZSEPopupMenu> menu = QueryIntf<IZSEPopupMenu>(Menu);
  const bool autoScale = menu ? menu->GetAutoScale() : false;
  try {
    TComponent* object = Element;
    while (object != nullptr && dynamic_cast<TControl*>(object) == nullptr) object = object->GetParentComponent();
    TCustomForm* form = object != nullptr ? GetParentForm(static_cast<TControl*>(object), true) : nullptr;
    IPtr<IZCLCurrentDpi> dpi;
    if (menu && form != nullptr && Supports(form, dpi)) {
      menu->SetAutoScale(false);
      menu->SetCurrentDpi(dpi->GetCurrentDpi());
    }
    Menu->SetPopupComponent(PopupComponent);
    const TRect target = AtPoint ? TRect(P, P) : R;
    if (menu)
      menu->PopupAt(target);
    else
      Menu->Popup(target.Left, AtPoint ? target.Top : target.Bottom);
  } catch (...) {
    if (menu) menu->SetAutoScale(autoScale);
    throw;
  }
  if (menu) menu->SetAutoScale(autoScale);
}

// ---- unit ----------------------------------------------------------------------------------------

void BindingsInitialization() {
  RegisterPropertiesLazily<TZSEBindingLink>();
  RegisterPropertiesLazily<TZSEBindingClient>();
  RegisterPropertiesLazily<TZSEMouseEventArguments>();
}

void BindingsFinalization() {
  GMenuClass = nullptr;
  TZSEBindingProviders::Finalize();
}
