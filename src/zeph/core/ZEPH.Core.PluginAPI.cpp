/*
 * Holds the support code between plugins and the core: a base for property lists, access to the
 * one global core pointer, helpers for strings and properties, and streams in both directions. A
 * property call passes Guarded, which checks access and catches exceptions, then reaches a Do
 * method; the typed Do methods fall back on the variant pair, which answers E_NOTIMPL until it is
 * overridden. TZEPHAPIWrappers::Initialize must run before objects or plugin strings can be
 * created. TZEPHStreamWrapper shows a plugin stream as a program stream, and the stream adapters
 * do the reverse, testing their stream's class once construction is complete.
 */
#include "zeph/core/ZEPH.Core.PluginAPI.h"

#include <cerrno>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Stream.h"

// ---- property list -------------------------------------------------------------------------------

template <class F>
HRESULT TZEPHPropertyList::Guarded(F&& Body) {
  HRESULT result = S_OK;
  if (!CheckAccess(result)) return result;
  // Set again because CheckAccess may have left another code in it although it returned true. Body
  // starts from S_OK and only has to write to it on failure.
  result = S_OK;
  try {
    Body(result);
  } catch (...) {
    // Replaces whatever code Body had set before it threw.
    result = E_UNEXPECTED;
  }
  return result;
}

// Grants access by default. An override that returns false supplies the code that Guarded hands to
// the plugin.
bool TZEPHPropertyList::CheckAccess(HRESULT& Result) {
  Result = S_OK;
  return true;
}

void TZEPHPropertyList::BeginUpdate() {
  HRESULT result = S_OK;
  // The call has no result, so a refused access can only be shown by doing nothing.
  if (CheckAccess(result)) DoBeginUpdate();
}

void TZEPHPropertyList::EndUpdate() {
  HRESULT result = S_OK;
  if (CheckAccess(result)) DoEndUpdate();
}

HRESULT TZEPHPropertyList::Reset() {
  return Guarded([&](HRESULT& R) { R = DoReset(); });
}

HRESULT TZEPHPropertyList::GetValueAsFloat(Integer PropertyID, Double& Value) {
  return Guarded([&](HRESULT& R) { DoGetValueAsFloat(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::GetValueAsInt32(Integer PropertyID, Integer& Value) {
  return Guarded([&](HRESULT& R) { DoGetValueAsInt32(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::GetValueAsInt64(Integer PropertyID, Int64& Value) {
  return Guarded([&](HRESULT& R) { DoGetValueAsInt64(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::GetValueAsObject(Integer PropertyID, const TGUID& IID, void** Value) {
  // Cleared before the access check, so the caller never finds an old pointer after a refusal.
  if (Value) *Value = nullptr;
  return Guarded([&](HRESULT& R) {
    IPtr<IInterface> object = DoGetValueAsObject(PropertyID);
    // A null object, whatever the reason for it, is reported as E_INVALIDARG; an object without
    // the wanted interface gives the code of its own QueryInterface.
    R = object ? object->QueryInterface(IID, Value) : E_INVALIDARG;
  });
}

HRESULT TZEPHPropertyList::SetValueAsFloat(Integer PropertyID, Double Value) {
  return Guarded([&](HRESULT& R) { DoSetValueAsFloat(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::SetValueAsInt32(Integer PropertyID, Integer Value) {
  return Guarded([&](HRESULT& R) { DoSetValueAsInt32(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::SetValueAsInt64(Integer PropertyID, Int64 Value) {
  return Guarded([&](HRESULT& R) { DoSetValueAsInt64(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::SetValueAsObject(Integer PropertyID, IInterface* Value) {
  return Guarded([&](HRESULT& R) { DoSetValueAsObject(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::GetValueAsVariant(Integer PropertyID, Variant& Value) {
  // Done outside Guarded so that the variant is empty even when access is refused.
  Value.Clear();
  return Guarded([&](HRESULT& R) { DoGetValueAsVariant(PropertyID, Value, R); });
}

HRESULT TZEPHPropertyList::SetValueAsVariant(Integer PropertyID, const Variant& Value) {
  return Guarded([&](HRESULT& R) { DoSetValueAsVariant(PropertyID, Value, R); });
}

// Default for the typed getters: a descendant that overrides only DoGetValueAsVariant serves
// float, integer and text as well. An exception from the conversion ends in Guarded as
// E_UNEXPECTED.
void TZEPHPropertyList::DoGetValueAsFloat(Integer PropertyID, Double& Value, HRESULT& Result) {
  Variant v;
  DoGetValueAsVariant(PropertyID, v, Result);
  if (Result >= 0) Value = v.AsDouble();
}

void TZEPHPropertyList::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  Variant v;
  DoGetValueAsVariant(PropertyID, v, Result);
  // Written only on success, so the variable keeps the caller's value when the property can't be
  // read.
  if (Result >= 0) Value = v.AsInteger();
}

void TZEPHPropertyList::DoGetValueAsInt64(Integer PropertyID, Int64& Value, HRESULT& Result) {
  Variant v;
  DoGetValueAsVariant(PropertyID, v, Result);
  if (Result >= 0) Value = v.AsInt64();
}

IPtr<IInterface> TZEPHPropertyList::DoGetValueAsObject(Integer PropertyID) {
  // Property 0 is the free object slot: it returns the very object that DoSetValueAsObject stored,
  // or null.
  if (PropertyID == 0) return FCustomObject;
  Variant v;
  // Goes through the public method, so access is checked again and exceptions are caught. The
  // error code is lost here, as the caller sees only null.
  if (GetValueAsVariant(PropertyID, v) < 0) return nullptr;
  return IPtr<IInterface>(MakePluginString(v.AsString()));
}

// The base class knows no properties. This is the end of the chain for the typed getters, so an
// unknown property reads as E_NOTIMPL.
void TZEPHPropertyList::DoGetValueAsVariant(Integer, Variant& Value, HRESULT& Result) {
  Value.Clear();
  Result = E_NOTIMPL;
}

// The typed setters pack their value into a Variant, so one override of DoSetValueAsVariant is
// enough to receive them all.
void TZEPHPropertyList::DoSetValueAsFloat(Integer PropertyID, Double Value, HRESULT& Result) {
  DoSetValueAsVariant(PropertyID, Variant(Value), Result);
}

void TZEPHPropertyList::DoSetValueAsInt32(Integer PropertyID, Integer Value, HRESULT& Result) {
  DoSetValueAsVariant(PropertyID, Variant(Value), Result);
}

void TZEPHPropertyList::DoSetValueAsInt64(Integer PropertyID, Int64 Value, HRESULT& Result) {
  DoSetValueAsVariant(PropertyID, Variant(static_cast<long long>(Value)), Result);
}

void TZEPHPropertyList::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == 0) {
    // Kept as an interface of whatever kind, with no demand for a string. Result still holds the
    // S_OK from Guarded, and null empties the slot.
    FCustomObject = IPtr<IInterface>(Value);
    return;
  }
  IPtr<IZEPHString> text;
  // Other properties take an object only for its text, so one that offers no IZEPHString is
  // refused before anything is written.
  if (!Supports(Value, text)) {
    Result = E_NOTIMPL;
    return;
  }
  DoSetValueAsVariant(PropertyID, Variant(PluginStringText(text.get())), Result);
}

void TZEPHPropertyList::DoSetValueAsVariant(Integer, const Variant&, HRESULT& Result) { Result = E_NOTIMPL; }

// ---- support routines ----------------------------------------------------------------------------

namespace {
// A plain pointer whose reference is counted by hand in Initialize and Finalize. Null means there
// is no core to talk to.
IZEPHCore* GPluginCore = nullptr;
}

TZEPHPluginStringExtractHook PluginStringExtractHook = nullptr;

void TZEPHAPIWrappers::Initialize(IZEPHCore* Core) {
  // The new core is referenced before the old one is released. If both are the same object, the
  // other order could destroy it in between.
  if (Core) Core->_AddRef();
  if (GPluginCore) GPluginCore->_Release();
  GPluginCore = Core;
}

void TZEPHAPIWrappers::Finalize() {
  IZEPHCore* core = GPluginCore;
  // Cleared before the release, so code that runs while the core goes away finds no core instead
  // of a dying one.
  GPluginCore = nullptr;
  if (core) core->_Release();
}

IPtr<IZEPHCore> CoreGetIntf() {
  // Helpers that can't work without a core throw here, while CoreGetService just returns false.
  if (!GPluginCore) throw Exception(u"Plugin was not initialized");
  return IPtr<IZEPHCore>(GPluginCore);
}

void CheckResult(HRESULT R, StringView Fmt) {
  // Only negative results are errors; S_OK and other positive codes pass. Fmt needs one integer
  // placeholder such as %d for the code.
  if (R < 0) throw Exception(Format(Fmt, {static_cast<Integer>(R)}));
}

void CoreCreateObject(const TGUID& IID, void** Obj) {
  CheckResult(CoreGetIntf()->CreateObject(IID, Obj), u"Cannot create object (%d)");
}

bool CoreGetService(const TGUID& IID, void** Obj) {
  if (Obj) *Obj = nullptr;
  // A missing service is an expected answer, so this returns false where CoreCreateObject would
  // throw.
  return GPluginCore && GPluginCore->QueryInterface(IID, Obj) >= 0;
}

IPtr<IZEPHString> MakePluginString(const String& S) {
  IPtr<IZEPHString> result = CoreCreateObject<IZEPHString>();
  // The length is passed along, so zero characters inside the text are kept. A negative count
  // would stop at the first one.
  result->SetData(S.c_str(), static_cast<Integer>(S.size()));
  return result;
}

String PluginStringText(IZEPHString* S) {
  String text;
  if (!S) return text;
  // A hook that is set replaces the plain way through GetLength and GetData completely.
  if (PluginStringExtractHook) {
    PluginStringExtractHook(text, S);
    return text;
  }
  const Integer length = S->GetLength();
  // The characters belong to S, so they are copied at once; the result stays valid after S changes
  // or is released.
  if (length > 0) text.assign(S->GetData(), static_cast<size_t>(length));
  return text;
}

bool PropertyListReadBool(IZEPHPropertyList* List, Integer PropertyID, bool Default) {
  Integer value = 0;
  // Default covers both a missing list and a failed read. A value that was read counts as true
  // unless it is 0, so -1 is true as well.
  if (!List || List->GetValueAsInt32(PropertyID, value) < 0) return Default;
  return value != 0;
}

Double PropertyListReadFloat(IZEPHPropertyList* List, Integer PropertyID, Double Default) {
  Double value = 0;
  // A stored 0 is returned as 0; Default is used only when the read itself fails.
  if (!List || List->GetValueAsFloat(PropertyID, value) < 0) return Default;
  return value;
}

Integer PropertyListReadInt32(IZEPHPropertyList* List, Integer PropertyID, Integer Default) {
  Integer value = 0;
  if (!List || List->GetValueAsInt32(PropertyID, value) < 0) return Default;
  return value;
}

bool PropertyListReadObjectAsString(IZEPHPropertyList* List, Integer PropertyID, IPtr<IZEPHString>& S) {
  S = nullptr;
  if (!List) return false;
  void* obj = nullptr;
  const HRESULT r = List->GetValueAsObject(PropertyID, IIDOf<IZEPHString>(), &obj);
  // QueryInterface has already counted the reference for the caller. Adopt takes it over without
  // adding a second one, which nobody would release.
  S = IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(obj));
  return r >= 0;
}

bool PropertyListTryReadString(IZEPHPropertyList* List, Integer PropertyID, String& Text) {
  Text.clear();
  IPtr<IZEPHString> s;
  // False means the property gave no string at all, while true with empty Text means it is set to
  // an empty one.
  if (!PropertyListReadObjectAsString(List, PropertyID, s)) return false;
  Text = PluginStringText(s.get());
  return true;
}

String PropertyListReadString(IZEPHPropertyList* List, Integer PropertyID) {
  String text;
  // The result is ignored on purpose of the simple signature: a missing property and an empty text
  // both come back as empty.
  PropertyListTryReadString(List, PropertyID, text);
  return text;
}

void PropertyListWriteInt32(IZEPHPropertyList* List, Integer PropertyID, Integer Value) {
  // Writing reports problems by exception, unlike the read helpers, which have a default to fall
  // back on.
  if (!List) throw Exception(u"PropList is nil");
  CheckResult(List->SetValueAsInt32(PropertyID, Value), u"%d");
}

void PropertyListWriteBool(IZEPHPropertyList* List, Integer PropertyID, bool Value) {
  PropertyListWriteInt32(List, PropertyID, Value ? 1 : 0);
}

// ---- stream wrapper ------------------------------------------------------------------------------

Integer TZEPHStreamWrapper::Read(void* Buffer, Integer Count) { return FSource->Read(Buffer, Count); }

Integer TZEPHStreamWrapper::Write(const void* Buffer, Integer Count) {
  Integer written = 0;
  // A failed write counts as 0 bytes, even if the source had already put a number into written.
  return FSource->Write(Buffer, Count, &written) >= 0 ? written : 0;
}

Int64 TZEPHStreamWrapper::Seek(Int64 Offset, TSeekOrigin Origin) {
  if (Origin == soBeginning || Origin == soCurrent || Origin == soEnd) FSource->Seek(Offset, static_cast<Integer>(Origin));
  // The source's actual position is returned, not the requested one, so a refused seek shows as a
  // position that hasn't moved.
  return FSource->GetPosition();
}

Int64 TZEPHStreamWrapper::GetSize() { return FSource->GetSize(); }

void TZEPHStreamWrapper::SetSize(Int64 NewSize) {
  // The method has no result, so a refusal by the plugin's stream can reach the program only as an
  // exception.
  if (FSource->SetSize(NewSize) < 0) throw EAbort(u"");
}

// ---- stream adapters -----------------------------------------------------------------------------

TZEPHStreamAdapter::TZEPHStreamAdapter(TStream* ASource, TStreamOwnership AOwnership, bool AReadOnly)
    : FSource(ASource), FOwnership(AOwnership), FReadOnly(AReadOnly) {}

TZEPHStreamAdapter::~TZEPHStreamAdapter() {
  // Without soOwned the stream belongs to the caller and must stay alive as long as this adapter.
  if (FOwnership == soOwned) Free(FSource);
}

void TZEPHStreamAdapter::AfterConstruction() {
  // The class's own test needs the whole object, so it runs once construction has finished.
  if (!IsStreamSupported(FSource)) throw EStreamError(u"Unsupported stream class");
  TInterfacedObjectEx::AfterConstruction();
}

Int64 TZEPHStreamAdapter::GetSize() { return FSource->GetSize(); }

HRESULT TZEPHStreamAdapter::SetSize(Int64 Value) {
  // Here and in Write the read-only test comes first, so the source isn't touched.
  if (FReadOnly) return E_NOTIMPL;
  try {
    FSource->SetSize(Value);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

Int64 TZEPHStreamAdapter::GetPosition() { return FSource->GetPosition(); }

HRESULT TZEPHStreamAdapter::Seek(Int64 Offset, Integer Mode) {
  // Modes 0, 1 and 2 count from the beginning, the current position and the end. The check also
  // makes the cast to TSeekOrigin below valid.
  if (Mode < 0 || Mode > 2) return E_INVALIDARG;
  try {
    // A relative seek succeeds when it ends where it was asked to, like one from the beginning.
    Int64 expected = Offset;
    // The position has to be read before the seek changes it. At position 30 an offset of 5 must
    // end at 35; with mode 2, size 100 and offset -10, at 90.
    if (Mode == 1) expected = FSource->GetPosition() + Offset;
    if (Mode == 2) expected = FSource->GetSize() + Offset;
    return FSource->Seek(Offset, static_cast<TSeekOrigin>(Mode)) == expected ? S_OK : E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

Integer TZEPHStreamAdapter::DoRead(void* Buffer, Integer Count) {
  try {
    return FSource->Read(Buffer, Count);
  } catch (...) {
    // There is no HRESULT in this signature, so -1 marks a failure and 0 remains free for the end
    // of the stream.
    return -1;
  }
}

HRESULT TZEPHStreamAdapter::Write(const void* Buffer, Integer Count, Integer* Written) {
  if (FReadOnly) return E_NOTIMPL;
  try {
    const Integer count = FSource->Write(Buffer, Count);
    // May be less than Count although S_OK is returned, so a caller has to look at it. It isn't
    // set when the write throws.
    if (Written) *Written = count;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

TZEPHMemoryStreamAdapter::TZEPHMemoryStreamAdapter() : TZEPHStreamAdapter(new TMemoryStream(), soOwned) {}

void* TZEPHMemoryStreamAdapter::GetData() {
  // The cast relies on IsStreamSupported below, which lets only a TMemoryStream or a descendant
  // through construction.
  auto* stream = static_cast<TMemoryStream*>(FSource);
  return stream->GetSize() > 0 ? stream->GetMemory() : nullptr;
}

bool TZEPHMemoryStreamAdapter::IsStreamSupported(TStream* AStream) {
  // A null stream fails the test too, which makes AfterConstruction throw.
  return AStream && AStream->InheritsFrom(TMemoryStream::StaticClass());
}

// Only notes the name and mode. The source is null until AfterConstruction has run, and nothing
// may use it before that.
TZEPHFileStreamAdapter::TZEPHFileStreamAdapter(const String& FileName, Word Mode)
    : TZEPHStreamAdapter(nullptr, soOwned), FStreamToCreate(std::pair(FileName, Mode)) {}

TZEPHFileStreamAdapter::TZEPHFileStreamAdapter(IZEPHString* FileName, Word Mode)
    : TZEPHFileStreamAdapter(PluginStringText(FileName), Mode) {}

TZEPHFileStreamAdapter::TZEPHFileStreamAdapter(TStream* ASource, bool AReadOnly)
    : TZEPHStreamAdapter(ASource, soOwned, AReadOnly) {}

void TZEPHFileStreamAdapter::AfterConstruction() {
  // A constructor reaches no override: the stream is made here, before the class's test.
  if (FStreamToCreate) {
    // CreateStream is called when overrides are in effect, so TZEPHFileStreamAdapterEx gets its
    // own stream class here. The base class's test must follow, as it would reject the null
    // source.
    FSource = CreateStream(FStreamToCreate->first, FStreamToCreate->second);
    FStreamToCreate.reset();
  }
  TZEPHStreamAdapter::AfterConstruction();
}

TStream* TZEPHFileStreamAdapter::CreateStream(const String& FileName, Word Mode) {
  return new TFileStream(FileName, Mode);
}

bool TZEPHFileStreamAdapter::IsStreamSupported(TStream* AStream) {
  return AStream && AStream->InheritsFrom(TFileStream::StaticClass());
}

Integer TZEPHFileStreamAdapter::DoRead(void* Buffer, Integer Count) {
  try {
    // Read returns 0 both at the end of the file and after an error. A cleared errno lets the next
    // test see whether this read has set it.
    errno = 0;
    const Integer count = FSource->Read(Buffer, Count);
    // Zero bytes at position 50 of 100 with errno set is a failure and gives -1; the same at
    // position 100 is the normal end and gives 0. A request for 0 bytes is never an error.
    if (count == 0 && Count != 0 && errno != 0 && FSource->GetPosition() < FSource->GetSize()) return -1;
    return count;
  } catch (...) {
    return -1;
  }
}

// A plain file stream covers its whole file, so there is no clipped range to report.
HRESULT TZEPHFileStreamAdapter::GetClipping(Int64&, Int64&) { return E_FAIL; }

HRESULT TZEPHFileStreamAdapter::GetFileName(IPtr<IZEPHString>& S) {
  try {
    S = MakePluginString(static_cast<TFileStream*>(FSource)->GetFileName());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

TStream* TZEPHFileStreamAdapterEx::CreateStream(const String& FileName, Word Mode) {
  return new TZCLFileStream(FileName, Mode);
}

HRESULT TZEPHFileStreamAdapterEx::GetClipping(Int64& Offset, Int64& Size) {
  // Only a sub-stream has a range inside a larger stream. For others both output values stay
  // untouched.
  if (!FSource->InheritsFrom(TZCLSubStream::StaticClass())) return E_FAIL;
  auto* sub = static_cast<TZCLSubStream*>(FSource);
  Offset = sub->GetOffset();
  Size = sub->GetSize();
  return S_OK;
}

HRESULT TZEPHFileStreamAdapterEx::GetFileName(IPtr<IZEPHString>& S) {
  try {
    String name;
    // The name is looked up from the stream instead of by a cast to TFileStream, since the source
    // may be a sub-stream. A stream without a name gives E_FAIL.
    if (!TZCLFileStream::GetFileName(FSource, name)) return E_FAIL;
    S = MakePluginString(name);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
