/*
 * Runs a style's life, its resource lookup and the flow of changes through it. A slot's request
 * goes up through GetResource, which picks one collection to ask. News of a changed resource comes
 * down through ResourceChanged into the five slot maps, and DoChanged then tells the owner.
 * Compound operations sit between BeginUpdate and EndUpdate, or CancelUpdate where the owner must
 * not hear of them. Default slot values are set after construction, and the listeners are removed
 * before the maps are freed.
 */
#include "zcl/ui/ZCL.UI.Style.h"

#include "rtl/RTL.Numbers.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"

TZCLStyle::TZCLStyle(TObject* AOwner)
    : FColors(new TZCLStyleColorsMap(this)),
      FFonts(nullptr),
      FIntegers(nullptr),
      FMargins(new TZCLStyleMap<TZCLResourceMargins>(this)),
      FOwner(AOwner),
      FTextures(new TZCLStyleMap<TZCLResourceTexture>(this)) {
  FIntegers = new TZCLStyleMap<TZCLResourceInteger>(this);
  FFonts = new TZCLStyleFontsMap(this);
  // The style listens to the root collection for its whole life, even while a collection of its
  // own is set; SetCollection handles only the second subscription.
  TZCLRootResourceCollection::ListenerAdd(this);
}

TZCLStyle::~TZCLStyle() {
  // If the teardown has not run yet it runs here, so that the collections stop calling this object
  // before its maps are deleted.
  if (!GetIsDestroying()) TZCLStyle::BeforeDestruction();
  delete FIntegers;
  delete FTextures;
  delete FMargins;
  delete FColors;
  delete FFonts;
}

void TZCLStyle::AfterConstruction() {
  inherited::AfterConstruction();
  BeginUpdate();
  try {
    // This virtual call waits until after construction because a call from the constructor would
    // not reach the override of a derived style class.
    InitializeResources();
  } catch (...) {
    CancelUpdate();
    throw;
  }
  // Setting up defaults is not a change the owner should react to, so the update is cancelled
  // rather than ended.
  CancelUpdate();
}

void TZCLStyle::BeforeDestruction() {
  inherited::BeforeDestruction();
  // The open lock holds back notifications while the object is being taken down.
  BeginUpdate();  // never closed
  TZCLRootResourceCollection::ListenerRemove(this);
  SetCollection(nullptr);
}

void TZCLStyle::DeclareProperties(TClassDeclaration<TZCLStyle>& D) {
  D.Property(u"Collection", &TZCLStyle::GetStyleCollection, &TZCLStyle::SetCollection);
}

void TZCLStyle::Reset() {
  BeginUpdate();
  try {
    DoReset();
  } catch (...) {
    // The failure path also closes the lock; otherwise the style would stay locked and its later
    // changes would go unreported.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLStyle::Refresh(TObject* Control) {
  TRTTI::EnumClassProperties<TZCLStyle>(Control, [](TZCLStyle* Style) { Style->Refresh(); }, false);
}

void TZCLStyle::ApplyColorSchema(const TZCLColorSchema& Schema) {
  BeginUpdate();
  EnumResources([&Schema](TZCLResource* Resource) {
    IPtr<IZCLColorSchema> target;
    if (Supports(Resource, target)) target->ApplyColorSchema(Schema);
  });
  EndUpdate();
}

// For example, 5 at a target of 144 gives 5 * 144 / 96 = 7.5, rounded to 8.
Integer TZCLStyle::ScaleByTargetDPI(Integer Value) const { return MulDiv(Value, FTargetDPI, 96); }

void TZCLStyle::SetTargetDPI(Integer Value) {
  if (Value == FTargetDPI) return;
  BeginUpdate();
  // Stored before the slots are told, so that code run by DoSetTargetDPI already scales with the
  // new value.
  FTargetDPI = Value;
  DoSetTargetDPI(Value);
  Changed(ZCLResourceChangeTargetDPI);
  EndUpdate();
}

void TZCLStyle::EnumResources(const std::function<void(TZCLResource*)>& Proc) {
  FColors->Enum(Proc);
  FFonts->Enum(Proc);
  FIntegers->Enum(Proc);
  FMargins->Enum(Proc);
  FTextures->Enum(Proc);
}

void TZCLStyle::SetCollection(TZCLCustomResourceCollection* Value) {
  if (Value == FCollection) return;
  if (FCollection) FCollection->ListenerRemove(this);
  FCollection = Value;
  if (FCollection) FCollection->ListenerAdd(this);
  // The null resource skips the own-resource test in ResourceChanged, so each existing slot is
  // told. A style being destroyed leaves this out.
  if (!GetIsDestroying()) ResourceChanged(this, nullptr);
}

TZCLResource* TZCLStyle::GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) {
  TZCLCustomResourceCollection* collection = FCollection;
  IPtr<IZCLResourceCollection> ownerCollection;
  // The first collection found is the only one asked: if it lacks the identifier, this method does
  // not go on to the next one.
  if (!collection && FOwner && Supports(FOwner, ownerCollection)) collection = ownerCollection->GetCollection();
  if (!collection) collection = TZCLRootResourceCollection::GetInstance();
  return collection ? collection->GetResource(ID, ResourceClass, Sender) : nullptr;
}

void TZCLStyle::ResourceChanged(TObject* /*Sender*/, TZCLResource* Resource) {
  // A resource owned by this style has changed by itself, so only the owner needs to know; passing
  // it to the maps would make the slots look up their identifiers for nothing.
  if (Resource && Resource->GetResourceOwner() == this) {
    Changed(ZCLResourceChangeContent);
    return;
  }
  BeginUpdate();
  try {
    DoResourceChanged(Resource);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLStyle::OnRemove(TObject* Object) {
  // SetCollection still calls ListenerRemove on the collection, so this notice must arrive while
  // that object is alive.
  if (Object && Object == FCollection) SetCollection(nullptr);
}

void TZCLStyle::DoAssignResources(TZCLStyle* Source) {
  FColors->Assign(*Source->FColors);
  FMargins->Assign(*Source->FMargins);
  FTextures->Assign(*Source->FTextures);
  FFonts->Assign(*Source->FFonts);
  FIntegers->Assign(*Source->FIntegers);
}

void TZCLStyle::DoReset() {
  // Clearing frees the slot objects, so pointers obtained earlier from GetColor, GetFont and the
  // like are invalid after a reset.
  FColors->Clear();
  FFonts->Clear();
  FIntegers->Clear();
  FMargins->Clear();
  FTextures->Clear();
  InitializeResources();
}

void TZCLStyle::DoResourceChanged(TZCLResource* Resource) {
  FColors->ResourceChanged(Resource);
  FMargins->ResourceChanged(Resource);
  FTextures->ResourceChanged(Resource);
  FFonts->ResourceChanged(Resource);
  FIntegers->ResourceChanged(Resource);
}

void TZCLStyle::DoSetTargetDPI(Integer Value) {
  FColors->SetTargetDPI(Value);
  FFonts->SetTargetDPI(Value);
  FIntegers->SetTargetDPI(Value);
  FMargins->SetTargetDPI(Value);
  FTextures->SetTargetDPI(Value);
}

void TZCLStyle::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZCLStyle*>(Source);
  if (!source) return;
  SetCollection(source->FCollection);
  DoAssignResources(source);
  // The target DPI is not taken from the source: a style at 144 that is assigned one at 96 stays
  // at 144, and its new slots are set to that value here.
  DoSetTargetDPI(FTargetDPI);
  Changed(ZCLResourceChangeContent);
}

void TZCLStyle::DoChanged(TZCLPersistentChanges /*Changes*/) {
  BeginUpdate();
  IPtr<IZCLResourceChangeListener> listener;
  if (FOwner && Supports(FOwner, listener)) {
    try {
      listener->ResourceChanged(this, nullptr);
    } catch (...) {
      CancelUpdate();
      throw;
    }
  }
  // Changes made while the owner reacts are dropped rather than sent back to it.
  CancelUpdate();
}

void ApplyColorSchemaToProperties(TObject* Obj, const TZCLColorSchema& Schema) {
  std::vector<PPropInfo> list;
  if (!TRTTI::GetPropList(Obj, list)) return;
  for (PPropInfo p : list) {
    if (p->PropType->Kind != tkClass) continue;
    TObject* value = GetObjectProp(Obj, p);
    // A component held in a property may be an independent object that is merely referred to, so
    // it is neither tinted nor searched.
    if (!value || value->InheritsFrom(TComponent::StaticClass())) continue;
    IPtr<IZCLColorSchema> target;
    if (Supports(value, target))
      target->ApplyColorSchema(Schema);
    else
      ApplyColorSchemaToProperties(value, Schema);
  }
}

void RegisterStyleClasses() { RegisterPropertiesLazily<TZCLStyle>(); }
