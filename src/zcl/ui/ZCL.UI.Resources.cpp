/*
 * Holds the common behaviour of skin resources, which have a value of their own or refer by
 * identifier to another resource, along with the colour, margins and integer kinds and the list of
 * resource classes. SetID leads through FindReference, which asks the owner, to SetReference,
 * which moves the listener registration and calls ReferenceChanged. Changes travel the other way:
 * DoChanged flushes the cache and tells listeners and owner, whose ResourceChanged flushes theirs
 * and then looks up again or reports on. Initialisation runs under an update lock, so what it
 * changes is not reported.
 */
#include "zcl/ui/ZCL.UI.Resources.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"

// ---- TZCLResourceListenerList -----------------------------------------------------------------

void TZCLResourceListenerList::NotifyBeginUpdate() {
  // Must be matched by NotifyEndUpdate, or the listeners that took the lock stay silent.
  Enum<IZCLUpdateLock>([](const IPtr<IZCLUpdateLock>& L) { L->BeginUpdate(); });
}

void TZCLResourceListenerList::NotifyEndUpdate() {
  Enum<IZCLUpdateLock>([](const IPtr<IZCLUpdateLock>& L) { L->EndUpdate(); });
}

void TZCLResourceListenerList::NotifyRemoving(TObject* Object) {
  // Reaches OnRemove of the resources that refer to Object, where they let go of the pointer
  // before it dangles.
  Enum<IZCLObjectRemoveNotify>([Object](const IPtr<IZCLObjectRemoveNotify>& L) { L->OnRemove(Object); });
}

void TZCLResourceListenerList::NotifyResourceChanged(TObject* Sender, TZCLResource* Resource) {
  Enum<IZCLResourceChangeListener>(
      [Sender, Resource](const IPtr<IZCLResourceChangeListener>& L) { L->ResourceChanged(Sender, Resource); });
}

// ---- TZCLResource -------------------------------------------------------------------------------

// The listener list comes with the first listener: a skin holds thousands of resources (every
// control's fonts and colours) and most are never listened to.
TZCLResource::TZCLResource(TObject* AOwner) : FListeners(nullptr), FOwner(AOwner) {
  // Silent until AfterConstruction finishes it.
  BeginUpdate();
}

TZCLResource::~TZCLResource() {
  // Deleted without Free: referring resources must still let go of this one.
  if (!GetIsDestroying()) TZCLResource::BeforeDestruction();
  Free(FListeners);
}

// The owner's notifier and listener are found by a cast remembered per class, not queried: a
// query asks the owner's whole interface chain, hundreds of instructions for each of a skin's
// thousands of resources and their changes, and the owners (controls, styles, resources,
// collections) answer it for exactly the interfaces their classes derive from.
namespace {
IZCLResourceChangeNotifier* NotifierOf(TObject* Owner) { return ZCLCachedCast<IZCLResourceChangeNotifier>(Owner); }
}  // namespace

void TZCLResource::AfterConstruction() {
  try {
    // Set before Initialize, which may already need it: a texture picks its image for this DPI
    // there.
    FTargetDPI = 96;
    Initialize();
    // Comes after Initialize, which may have set the identifier to look up.
    ResolveReference();
  } catch (...) {
    CancelUpdate();
    throw;
  }
  // Cancelled rather than ended, so the changes noted during initialisation are dropped and not
  // reported.
  CancelUpdate();
  inherited::AfterConstruction();
  // A font's or a skin texture's colour, its only part, need not listen to it: the owner's
  // FlushCache flushes the colour and its DoResourceChanged passes the look-ups' changes on, the
  // rest of a change tells the colour nothing, and the listener list it would take is one for
  // each of the skin's thousands of fonts and textures.
  // Asked of the class, not cast: the owner is mostly a control still under construction, whose
  // changing tables can push the remembered casts out, each miss a search of its class graph.
  if (FOwner && (FOwner->InheritsFrom(TZCLResourceFont::StaticClass()) ||
                 FOwner->InheritsFrom(TZCLResourceTexture::StaticClass())))
    return;
  if (IZCLResourceChangeNotifier* notifier = NotifierOf(FOwner)) notifier->ListenerAdd(this);
}

void TZCLResource::BeforeDestruction() {
  BeginUpdate();  // never closed: nothing is reported from here on
  inherited::BeforeDestruction();
  // Also runs for the colours that AfterConstruction did not register with their font or texture,
  // so removing an unknown listener has to be harmless.
  if (IZCLResourceChangeNotifier* notifier = NotifierOf(FOwner)) notifier->ListenerRemove(this);
  // Referring resources look for a replacement during this call, in OnRemove, while this object
  // still exists in full.
  if (FListeners) FListeners->NotifyRemoving(this);
  SetReference(nullptr);
}

bool TZCLResource::IsEqual(TZCLResource* Resource) {
  // The kinds are compared first because IsValueEqual casts its argument without a check.
  return Resource && Resource->GetResourceClass() == GetResourceClass() && IsValueEqual(Resource);
}

void TZCLResource::Reset() {
  // The lock gathers the changes of the single properties into one report, made when it is closed.
  BeginUpdate();
  try {
    DoReset();
    FlushCache();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLResource::DrawPreview(TCanvas* Canvas, const TRect& R) {
  TRect text = R;
  text.Left += 2;
  text.Right -= 2;
  // Keeps the text from painting a background over what the caller has already drawn.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TextDraw(Canvas, ToString(), text, taLeftJustify, taVerticalCenter, true);
}

void TZCLResource::DrawPreviewWithSwatch(TCanvas* Canvas, const TRect& R, TAlphaColor Color) {
  // The swatch excludes itself from the clip; the caller's canvas gets its clip back.
  HRGN clip = ClipRegionSave(Canvas->GetHandle());
  // The swatch is a square as wide as R is high: in a rectangle of 100 by 20 it takes the first 20
  // pixels and the text gets the remaining 80.
  DrawColorPreview(Canvas, TRect(R.Left, R.Top, R.Left + R.Height(), R.Bottom), Color);
  ClipRegionPop(Canvas->GetHandle(), clip);
  TRect text = R;
  text.Left += R.Height();
  // Named with its class on purpose: the virtual call would reach an override such as the
  // colour's, which calls this method again without end.
  TZCLResource::DrawPreview(Canvas, text);
}

String TZCLResource::ToString() const {
  const String text = GetValueText();
  // Gives both parts as "ID - text"; if one of them is empty, the other stands alone without the
  // dash.
  if (!FID.empty() && !text.empty()) return FID + u" - " + text;
  return FID.empty() ? text : FID;
}

void TZCLResource::SetID(const String& Value) {
  if (Value == FID) return;
  FID = Value;
  // An identifier that finds nothing is kept, and a later ResourceChanged without a resource looks
  // it up again.
  ResolveReference();
}

void TZCLResource::SetTargetDPI(Integer Value) {
  // Values outside the range are moved to its ends: 72 becomes 96 and 600 becomes 480.
  Value = std::clamp(Value, 96, 480);
  if (Value == FTargetDPI) return;
  FTargetDPI = Value;
  DoTargetDPIChanged();
}

// The copy has no owner, so the caller must free it. Without an owner FindReference finds nothing:
// the copy of a referring resource carries the identifier but does not resolve it.
TZCLResource* TZCLResource::Clone() const {
  TZCLResource* result = ClassType()->Create<TZCLResource>(static_cast<TObject*>(nullptr));
  result->Assign(const_cast<TZCLResource*>(this));
  return result;
}

void TZCLResource::InitializeDefault(const String& ID) {
  // An identifier equal to the old default was not chosen separately, so it follows the new one.
  // With both at "a", a new default "b" changes both; an identifier "x" stays and just the default
  // moves.
  if (FID == FDefaultID) {
    FDefaultID = ID;
    SetID(ID);
  } else {
    FDefaultID = ID;
  }
}

void TZCLResource::RefreshReference() {
  // Needed apart from the look-up: if the same resource is found again, SetReference returns at
  // once and a cached value would survive.
  FlushCache();
  ResolveReference();
}

namespace {
std::vector<std::pair<TClass, String>>& TypeNames() {
  // Created at the first call, so a type name can be registered during static initialisation,
  // whatever the order of the source files.
  static std::vector<std::pair<TClass, String>> names;
  return names;
}
}  // namespace

void TZCLResource::RegisterTypeName(TClass ResourceClass, const String& Name) {
  // A second registration of a class replaces its name instead of adding an entry that the search
  // would not reach.
  UnregisterTypeName(ResourceClass);
  TypeNames().emplace_back(ResourceClass, Name);
}

void TZCLResource::UnregisterTypeName(TClass ResourceClass) {
  auto& names = TypeNames();
  names.erase(std::remove_if(names.begin(), names.end(), [&](const auto& N) { return N.first == ResourceClass; }),
              names.end());
}

String TZCLResource::GetTypeName(TClass ResourceClass) {
  // Walks from the class up to its ancestors, so a class without a name of its own takes that of
  // its nearest registered ancestor.
  for (TClass c = ResourceClass; c != nullptr; c = c->ClassParent())
    for (const auto& [registered, typeName] : TypeNames())
      if (registered == c) return typeName;
  String name = ResourceClass->ClassName();
  const String prefix = u"TZCLResource";
  // Without a registered name, TZCLResourceMargins becomes Margins. A name equal to the prefix
  // stays whole, as cutting it would leave nothing.
  if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return name.substr(prefix.size());
  return name;
}

void TZCLResource::ListenerAdd(IZCLResourceChangeListener* Listener) {
  if (!FListeners) FListeners = new TZCLResourceListenerList;
  FListeners->Add(IPtr<IInterface>(Listener));
}

void TZCLResource::ListenerRemove(IZCLResourceChangeListener* Listener) {
  if (FListeners) FListeners->Remove(IPtr<IInterface>(Listener));
}

void TZCLResource::ResourceChanged(TObject* Sender, TZCLResource* Resource) {
  BeginUpdate();
  try {
    // Flushed before the handlers run, so that a value they read is computed anew.
    FlushCache();
    DoResourceChanged(Sender, Resource);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLResource::OnRemove(TObject* Object) {
  if (Object && Object == FReference) {
    // The departing resource may still answer the lookup; it must not be taken again.
    TZCLResource* found = FindReference();
    // A different resource found under the same identifier takes over; otherwise the reference
    // becomes null and ReferenceChanged lets the class fall back to its own value.
    SetReference(found == Object ? nullptr : found);
  }
}

// A null Resource means that look-ups may now answer differently, so the identifier is resolved
// again. A change of the reference itself is passed on as a change of this resource's content, and
// other resources are ignored.
void TZCLResource::DoResourceChanged(TObject* /*Sender*/, TZCLResource* Resource) {
  if (!Resource)
    ResolveReference();
  else if (Resource == FReference)
    Changed(ZCLResourceChangeContent);
}

void TZCLResource::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZCLResource*>(Source);
  if (!source || source->GetResourceClass() != GetResourceClass()) return;
  SetID(source->FID);
  // The value is copied just when the source has no identifier; otherwise this resource gets its
  // value through its own look-up. The comparison above goes by kind, so a glyph and a texture can
  // be assigned to each other.
  DoAssignValue(source, FID.empty());
}

void TZCLResource::DoChanged(TZCLPersistentChanges /*Changes*/) {
  // Comes first, because listeners and the owner may read the value while they are being told.
  FlushCache();
  if (FListeners) FListeners->NotifyResourceChanged(this, this);
  // The owner is told directly and needs no place in the listener list.
  if (auto* listener = ZCLCachedCast<IZCLResourceChangeListener>(FOwner)) listener->ResourceChanged(this, this);
}

TZCLResource* TZCLResource::FindReference() {
  if (FID.empty()) return nullptr;
  IPtr<IZCLResourceProvider> provider;
  if (!FOwner || !Supports(ZCLInterfaceOf(FOwner), provider)) return nullptr;
  TZCLResource* result = provider->GetResource(FID, GetResourceClass(), this);
  // The provider may know this resource under the very identifier it asks for. Likewise, if B
  // already refers to A, A asking for B gets null below, so the loop is not closed.
  if (result == this) return nullptr;
  // A reference chain leading back here would make every value read recurse without end.
  for (TZCLResource* r = result; r; r = r->FReference)
    if (r == this) return nullptr;
  return result;
}

void TZCLResource::ResolveReference() { SetReference(FindReference()); }

void TZCLResource::SetReference(TZCLResource* Value) {
  if (Value == FReference) return;
  // ReferenceChanged may report several changes; under the lock they go out together, after the
  // pointer and both registrations are in place.
  BeginUpdate();
  // The old reference must still be alive here, which is why a resource announces its removal
  // before it is destroyed.
  if (FReference) FReference->ListenerRemove(this);
  FReference = Value;
  if (FReference) FReference->ListenerAdd(this);
  ReferenceChanged();
  EndUpdate();
}

// ---- TZCLResourceColor ----------------------------------------------------------------------------

void TZCLResourceColor::DeclareProperties(TClassDeclaration<TZCLResourceColor>& D) {
  D.Property(u"AllowColoration", &TZCLResourceColor::GetAllowColoration, &TZCLResourceColor::SetAllowColoration)
      .Default(TZCLBoolean::Default);
  D.Property(u"Opacity", &TZCLResourceColor::GetOpacity, &TZCLResourceColor::SetOpacity).Default(Byte(255));
  D.Property(u"Value", &TZCLResourceColor::GetStoredValue, &TZCLResourceColor::SetValue)
      .Type(TypeInfoTAlphaColor())
      .Stored(&TZCLResourceColor::IsValueStored);
  D.Property(u"ID", &TZCLResourceColor::GetID, &TZCLResourceColor::SetID).Stored(&TZCLResourceColor::IsIDStored);
}

TAlphaColor TZCLResourceColor::GetValue() {
  // claDefault doubles as the mark for an empty cache, so a result equal to it is computed again
  // at each call.
  if (FCachedValue != claDefault) return FCachedValue;
  TAlphaColor value = TZCLResourceSimple::GetValue();
  if (FOpacity != 255) {
    // Opacity scales the alpha the colour already has: an opaque colour with FOpacity 128 gets
    // alpha 128, and its red, green and blue stay as they are.
    const Byte alpha = TZCLColors::PremultiplyTable()[value >> 24][FOpacity];
    value = (value & 0x00FFFFFF) | (TAlphaColor(alpha) << 24);
  }
  // The IsValueStored test matches the one in ApplyColorSchema, which reports a new schema under
  // the same condition.
  if (IsValueStored() && FColorSchema.IsAssigned() && IsColorationAllowed())
    value = TAlphaColorHelper::ApplyColorSchema(value, FColorSchema);
  FCachedValue = value;
  return value;
}

void TZCLResourceColor::DrawPreview(TCanvas* Canvas, const TRect& R) { DrawPreviewWithSwatch(Canvas, R, GetValue()); }

String TZCLResourceColor::GetValueText() const {
  // GetValue fills the cache and so is not const, though the colour itself does not change.
  const TAlphaColor value = const_cast<TZCLResourceColor*>(this)->GetValue();
  String text = TAlphaColorHelper::ToString(value);
  // Shown as a percentage of 255, so an opacity of 128 reads 50%.
  if (FOpacity != 255) text = Format(u"%s (%d%%)", {text, MulDiv(100, FOpacity, 255)});
  return text;
}

void TZCLResourceColor::ApplyColorSchema(const TZCLColorSchema& Schema) {
  if (Schema == FColorSchema) return;
  FColorSchema = Schema;
  FlushCache();
  if (IsValueStored()) Changed(ZCLResourceChangeColorSchema);
}

void TZCLResourceColor::InitializeAsRef(const String& ID, bool AAllowAlpha) {
  InitializeDefault(ID, GetNullValue());
  // Set after InitializeDefault, which turns FAllowAlpha on and would undo an earlier value.
  FAllowAlpha = AAllowAlpha;
}

void TZCLResourceColor::InitializeAsColor(const String& ID, TColor Color) {
  // Made fully opaque, as a TColor brings no alpha of its own here.
  InitializeDefault(ID, TAlphaColorHelper::FromColor(Color, 255));
  FAllowAlpha = false;
}

bool TZCLResourceColor::InitializeDefault(const String& ID, const TAlphaColor& DefaultValue) {
  const bool result = TZCLResourceSimple::InitializeDefault(ID, DefaultValue);
  FAllowAlpha = true;
  return result;
}

// The colour's own setting decides first, then that of the reference, which may ask its own
// reference in turn. At the end of the chain coloration is allowed.
bool TZCLResourceColor::IsColorationAllowed() const {
  if (FAllowColoration != TZCLBoolean::Default) return FAllowColoration == TZCLBoolean::True;
  if (auto* reference = dynamic_cast<TZCLResourceColor*>(FReference)) return reference->IsColorationAllowed();
  return true;
}

void TZCLResourceColor::SetAllowColoration(TZCLBoolean Value) {
  if (Value == FAllowColoration) return;
  FAllowColoration = Value;
  Changed(ZCLResourceChangeContent);
}

void TZCLResourceColor::SetOpacity(Byte Value) {
  if (Value == FOpacity) return;
  FOpacity = Value;
  Changed(ZCLResourceChangeContent);
}

void TZCLResourceColor::DoAssignValue(TZCLResource* Source, bool AssignValue) {
  auto* source = static_cast<TZCLResourceColor*>(Source);
  SetAllowColoration(source->FAllowColoration);
  SetOpacity(source->FOpacity);
  FColorSchema = source->FColorSchema;
  // The source's own value: opacity and tint are applied again on this side.
  if (AssignValue) SetValue(source->TZCLResourceSimple::GetValue());
}

void TZCLResourceColor::DoReset() {
  SetAllowColoration(TZCLBoolean::Default);
  SetOpacity(255);
  TZCLResourceSimple::DoReset();
}

void TZCLResourceColor::Initialize() {
  // Marks the cache as empty for GetValue.
  FCachedValue = claDefault;
  FAllowAlpha = true;
  FOpacity = 255;
  // A new colour, identifier and default still empty, resets to the null value alone, and the
  // change the reset reports is dropped when construction ends: every font, texture and
  // control makes one, so the reset's calls are not run for it.
  if (ClassType() == StaticClass() && FID.empty() && FDefaultID.empty() && !FReference) {
    FAllowColoration = TZCLBoolean::Default;
    FDefaultValue = GetNullValue();
    FValue = FDefaultValue;
    return;
  }
  TZCLResourceSimple::Initialize();
}

bool TZCLResourceColor::IsValueEqual(TZCLResource* Resource) {
  auto* other = static_cast<TZCLResourceColor*>(Resource);
  // Equal results are not enough: alpha 128 at opacity 255 and alpha 255 at opacity 128 give the
  // same colour but are different settings.
  return GetValue() == other->GetValue() && FOpacity == other->FOpacity &&
         FAllowColoration == other->FAllowColoration;
}

// ---- TZCLResourceMargins ---------------------------------------------------------------------------

namespace {
// The numbers must agree with the indexes given in DeclareProperties. Any index other than 0, 1 or
// 2 means the bottom side.
Integer& Side(TRect& R, Integer Index) {
  switch (Index) {
    case 0: return R.Left;
    case 1: return R.Top;
    case 2: return R.Right;
    default: return R.Bottom;
  }
}
}  // namespace

void TZCLResourceMargins::DeclareProperties(TClassDeclaration<TZCLResourceMargins>& D) {
  D.Property(u"All", &TZCLResourceMargins::GetAll, &TZCLResourceMargins::SetAll).Stored(false);
  D.Property(u"Bottom", 3, &TZCLResourceMargins::GetSide, &TZCLResourceMargins::SetSide)
      .Stored(&TZCLResourceMargins::IsValueStored);
  D.Property(u"Left", 0, &TZCLResourceMargins::GetSide, &TZCLResourceMargins::SetSide)
      .Stored(&TZCLResourceMargins::IsValueStored);
  D.Property(u"Right", 2, &TZCLResourceMargins::GetSide, &TZCLResourceMargins::SetSide)
      .Stored(&TZCLResourceMargins::IsValueStored);
  D.Property(u"Top", 1, &TZCLResourceMargins::GetSide, &TZCLResourceMargins::SetSide)
      .Stored(&TZCLResourceMargins::IsValueStored);
  D.Property(u"ID", &TZCLResourceMargins::GetID, &TZCLResourceMargins::SetID)
      .Stored(&TZCLResourceMargins::IsIDStored);
}

String TZCLResourceMargins::GetValueText() const {
  const TRect r = const_cast<TZCLResourceMargins*>(this)->GetValue();
  return Format(u"%d,%d,%d,%d", {r.Left, r.Top, r.Right, r.Bottom});
}

// Sides of 4,4,4,4 give 4, while 4,4,4,5 give 0. A result of 0 can therefore mean no margins or
// unequal ones.
Integer TZCLResourceMargins::GetAll() {
  const TRect r = GetValue();
  return r.Left == r.Top && r.Left == r.Right && r.Left == r.Bottom ? r.Left : 0;
}

Integer TZCLResourceMargins::GetSide(Integer Index) {
  TRect r = GetValue();
  return Side(r, Index);
}

// Changes one side of the value now in effect and stores the whole rectangle: 1,2,3,4 with index 2
// and value 9 becomes 1,2,9,4. Negative values become 0, and an unchanged side returns early
// without storing anything.
void TZCLResourceMargins::SetSide(Integer Index, Integer Value) {
  Value = std::max(Value, 0);
  TRect r = GetValue();
  if (Side(r, Index) == Value) return;
  Side(r, Index) = Value;
  SetValue(r);
}

// ---- TZCLResourceInteger -----------------------------------------------------------------------------

void TZCLResourceInteger::DeclareProperties(TClassDeclaration<TZCLResourceInteger>& D) {
  D.Property(u"ID", &TZCLResourceInteger::GetID, &TZCLResourceInteger::SetID).Stored(&TZCLResourceInteger::IsIDStored);
  D.Property(u"Value", &TZCLResourceInteger::GetOwnValue, &TZCLResourceInteger::SetValue)
      .Stored(&TZCLResourceInteger::IsValueStored);
}

String TZCLResourceInteger::GetValueText() const {
  // The cast is needed because GetValue is not const.
  return IntToStr(const_cast<TZCLResourceInteger*>(this)->GetValue());
}

// ---- TZCLResourceClassRepository ------------------------------------------------------------------------

namespace {
// Null while no class is registered: Register creates the list and Unregister deletes it with its
// last entry.
std::vector<TZCLResourceClass>* GResourceClasses = nullptr;
}  // namespace

void TZCLResourceClassRepository::Register(TZCLResourceClass Class) {
  if (!GResourceClasses) GResourceClasses = new std::vector<TZCLResourceClass>;
  // A class already listed is left alone, so RegisterClass runs once for each entry and Unregister
  // can undo it with one call.
  if (std::find(GResourceClasses->begin(), GResourceClasses->end(), Class) != GResourceClasses->end()) return;
  GResourceClasses->push_back(Class);
  RegisterClass(Class);
}

void TZCLResourceClassRepository::Unregister(TZCLResourceClass Class) {
  if (!GResourceClasses) return;
  auto it = std::find(GResourceClasses->begin(), GResourceClasses->end(), Class);
  if (it == GResourceClasses->end()) return;
  GResourceClasses->erase(it);
  UnRegisterClass(Class);
  if (GResourceClasses->empty()) {
    delete GResourceClasses;
    GResourceClasses = nullptr;
  }
}

void TZCLResourceClassRepository::Enum(const std::function<void(TZCLResourceClass)>& Proc) {
  if (!GResourceClasses) return;
  // Walks a copy, so Proc may register or unregister classes without breaking the loop.
  const std::vector<TZCLResourceClass> classes = *GResourceClasses;
  for (TZCLResourceClass c : classes) Proc(c);
}

void TZCLResourceClassRepository::Initialize() {
  RegisterPropertiesLazily<TZCLResourceColor>();
  RegisterPropertiesLazily<TZCLResourceFont>();
  RegisterPropertiesLazily<TZCLResourceMargins>();
  RegisterPropertiesLazily<TZCLResourceInteger>();
  RegisterPropertiesLazily<TZCLGlyph>();
  Register(TZCLResourceColor::StaticClass());
  Register(TZCLResourceFont::StaticClass());
  Register(TZCLResourceMargins::StaticClass());
  // Stands for glyphs too, since they report the texture as their resource class; TZCLGlyph gets
  // its properties registered above but no entry of its own.
  Register(TZCLResourceTexture::StaticClass());
  Register(TZCLResourceInteger::StaticClass());
}

// Removes the classes from last to first. The loop ends because Unregister sets the pointer to
// null when it deletes the emptied list.
void TZCLResourceClassRepository::Finalize() {
  while (GResourceClasses) Unregister(GResourceClasses->back());
}
