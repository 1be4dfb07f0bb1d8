/*
 * Provides the slot maps and the style class built on them. A style class publishes its slots by
 * index through the accessors, and the map creates a resource the first time its index is asked
 * for. Setters assign into the existing slot object instead of replacing it. InitializeResources
 * supplies the defaults, once after construction and again on each DoReset. Collection changes,
 * DPI changes and tinting are then passed to the slots that exist at that moment.
 */
#pragma once
// A style: the themable values one control paints with, kept in numbered slots of five kinds.
// Every slot has a default identifier and resolves it through the style's collection, else the
// owner's collection, else the root collection; the owner hears of every change once.

#include <unordered_map>

#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.Forward.h"

// Lets code hand a collection to an object without knowing its class.
struct IZCLResourceCollectionSetter : virtual IInterface {
  RTL_INTERFACE(IZCLResourceCollectionSetter, IInterface, "{0D4B7A61-2E93-4C58-B1F7-6A2C9E3D5B14}")
  virtual void SetCollection(TZCLCustomResourceCollection* Value) = 0;
};

// Slot index -> resource, owning the resources; slots come into being on first use.
template <class T>
class TZCLStyleMap {
 public:
  // AOwner is handed to each resource the map creates; the map does not own it.
  explicit TZCLStyleMap(TObject* AOwner) : FOwner(AOwner) {}
  ~TZCLStyleMap() { Clear(); }
  // Two maps holding the same pointers would both free them, so copying is ruled out; Assign
  // builds separate resources instead.
  TZCLStyleMap(const TZCLStyleMap&) = delete;
  TZCLStyleMap& operator=(const TZCLStyleMap&) = delete;

  // Even a read creates the slot, so the IsColorStored family adds a default resource when the
  // index is new.
  T* Get(Integer Index) {
    auto it = FItems.find(Index);
    if (it != FItems.end()) return it->second;
    T* resource = Create<T>(FOwner);
    FItems.emplace(Index, resource);
    return resource;
  }
  // The old slots are freed and new ones made, so earlier pointers become invalid. With slots 0
  // and 5 here and 0 and 2 in the source, the result holds 0 and 2. Source must be a different
  // map, because Clear runs before it is read.
  void Assign(TZCLStyleMap<T>& Source) {
    Clear();
    for (auto& [index, resource] : Source.FItems) Get(index)->Assign(resource);
  }
  void Clear() {
    // The items are moved out first, so code that reaches this map while a resource is being freed
    // finds it empty instead of full of dead pointers.
    auto items = std::move(FItems);
    FItems.clear();
    for (auto& [index, resource] : items) Free(resource);
  }
  // Proc must not cause a slot to be created or the map to be cleared, since either can invalidate
  // the running iteration. The order of the calls is unspecified.
  template <class F>
  void Enum(F&& Proc) {
    for (auto& [index, resource] : FItems) Proc(static_cast<TZCLResource*>(resource));
  }
  void ResourceChanged(TZCLResource* Resource) {
    // Slots not created yet hear nothing; they have nothing resolved that could be out of date.
    for (auto& [index, resource] : FItems) resource->ResourceChanged(Resource, nullptr);
  }
  void SetTargetDPI(Integer Value) {
    for (auto& [index, resource] : FItems) resource->SetTargetDPI(Value);
  }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }

 private:
  TObject* FOwner;
  std::unordered_map<Integer, T*> FItems;
};

class TZCLStyleColorsMap : public TZCLStyleMap<TZCLResourceColor> {
 public:
  using TZCLStyleMap::TZCLStyleMap;
};
class TZCLStyleFontsMap : public TZCLStyleMap<TZCLResourceFont> {
 public:
  using TZCLStyleMap::TZCLStyleMap;
};

// The style stands on both sides of the resource interfaces: its slots ask it for resources, while
// collections and its own resources report changes to it.
class TZCLStyle : public TZCLLockablePersistent,
                  public IZCLResourceProvider,
                  public IZCLResourceCollectionSetter,
                  public IZCLResourceCollection,
                  public IZCLResourceChangeListener,
                  public IZCLColorSchema,
                  public IZCLObjectRemoveNotify {
  ZCL_CLASS(TZCLStyle, TZCLLockablePersistent)
  RTL_INTERFACES(TZCLLockablePersistent, IZCLResourceProvider, IZCLResourceCollectionSetter, IZCLResourceCollection,
                 IZCLResourceChangeListener, IZCLColorSchema, IZCLObjectRemoveNotify)
 public:
  using TCreateSignature = void(TObject* AOwner);
  explicit TZCLStyle(TObject* AOwner);
  ~TZCLStyle() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLStyle>& D);
  // Null when the owner is not a TPersistent; GetStyleOwner still returns such an owner.
  TPersistent* GetOwner() const override { return dynamic_cast<TPersistent*>(FOwner); }
  TObject* GetStyleOwner() const { return FOwner; }

  void Reset();
  // Every slot resolves its identifier again.
  void Refresh() { ResourceChanged(nullptr, nullptr); }
  // Refresh of every style published by the control (its own properties only).
  static void Refresh(TObject* Control);
  void ApplyColorSchema(const TZCLColorSchema& Schema) override;
  Integer ScaleByTargetDPI(Integer Value) const;
  Integer GetTargetDPI() const { return FTargetDPI; }
  virtual void SetTargetDPI(Integer Value);
  // ApplyColorSchema works through this method, so an override that adds further resources gets
  // them tinted too; it should call the base for the five maps.
  virtual void EnumResources(const std::function<void(TZCLResource*)>& Proc);

  // Returns only the style's own collection, null when none is set. A style owned by another style
  // therefore goes straight to the root if neither has one, without asking the outer style's
  // owner.
  TZCLCustomResourceCollection* GetCollection() override { return FCollection; }
  TZCLCustomResourceCollection* GetStyleCollection() const { return FCollection; }
  void SetCollection(TZCLCustomResourceCollection* Value) override;
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override;
  void ResourceChanged(TObject* Sender, TZCLResource* Resource) override;
  void OnRemove(TObject* Object) override;

  // Slot accessors for the published properties of style classes.
  TZCLResourceColor* GetColor(Integer Index) { return FColors->Get(Index); }
  // The setter does not keep Value; it only passes it to the Assign of the slot's own object, so
  // pointers to the slot stay valid.
  void SetColor(Integer Index, TZCLResourceColor* Value) { FColors->Get(Index)->Assign(Value); }
  bool IsColorStored(Integer Index) const { return !FColors->Get(Index)->IsDefault(); }
  TZCLResourceFont* GetFont(Integer Index) { return FFonts->Get(Index); }
  void SetFont(Integer Index, TZCLResourceFont* Value) { FFonts->Get(Index)->Assign(Value); }
  bool IsFontStored(Integer Index) const { return !FFonts->Get(Index)->IsDefault(); }
  TZCLResourceInteger* GetInteger(Integer Index) { return FIntegers->Get(Index); }
  void SetInteger(Integer Index, TZCLResourceInteger* Value) { FIntegers->Get(Index)->Assign(Value); }
  bool IsIntegerStored(Integer Index) const { return !FIntegers->Get(Index)->IsDefault(); }
  TZCLResourceMargins* GetMargins(Integer Index) { return FMargins->Get(Index); }
  void SetMargins(Integer Index, TZCLResourceMargins* Value) { FMargins->Get(Index)->Assign(Value); }
  bool IsMarginsStored(Integer Index) const { return !FMargins->Get(Index)->IsDefault(); }
  TZCLResourceTexture* GetTexture(Integer Index) { return FTextures->Get(Index); }
  void SetTexture(Integer Index, TZCLResourceTexture* Value) { FTextures->Get(Index)->Assign(Value); }
  bool IsTextureStored(Integer Index) const { return !FTextures->Get(Index)->IsDefault(); }

 protected:
  // An override of these four hooks must call the base version, or the slots in the five maps are
  // left out of the operation.
  virtual void DoAssignResources(TZCLStyle* Source);
  virtual void DoReset();
  virtual void DoResourceChanged(TZCLResource* Resource);
  virtual void DoSetTargetDPI(Integer Value);
  // Style classes give their slots default identifiers and values here.
  virtual void InitializeResources() {}
  void DoAssign(TPersistent* Source) override;
  void DoChanged(TZCLPersistentChanges Changes) override;

  // Not owned. OnRemove drops the pointer when the collection goes away.
  TZCLCustomResourceCollection* FCollection = nullptr;
  TZCLStyleColorsMap* FColors;
  TZCLStyleFontsMap* FFonts;
  TZCLStyleMap<TZCLResourceInteger>* FIntegers;
  TZCLStyleMap<TZCLResourceMargins>* FMargins;
  // Not owned and never deleted here, so it must stay valid while the style can still report
  // changes or look up resources.
  TObject* FOwner;
  // At 96 ScaleByTargetDPI returns its argument unchanged.
  Integer FTargetDPI = 96;
  TZCLStyleMap<TZCLResourceTexture>* FTextures;
};

// Tints the published sub-objects of Obj (recursively through those that cannot be tinted).
void ApplyColorSchemaToProperties(TObject* Obj, const TZCLColorSchema& Schema);
void RegisterStyleClasses();
