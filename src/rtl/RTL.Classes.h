#pragma once
// Persistent objects, components and collections.
//
// TPersistent: assignment between objects (Assign / AssignTo), the owner relation, name paths.
// TComponent: an owner tree with names, free notification and component state. The owner frees
//   what it owns, last created first; a component learns of the destruction of the components it
//   watches (FreeNotification) while they are still whole.
// TCollection / TCollectionItem: a list of items of one class with update batching.
//
// Destruction happens in BeforeDestruction (run by Free), while every override still dispatches:
// a component frees its owned components, tells its watchers and leaves its owner there, and an
// item leaves its collection there. The destructors only repeat what was skipped when an object
// was deleted without Free.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/RTL.Delegates.h"
#include "rtl/RTL.Generics.h"
#include "rtl/RTL.Interfaces.h"
#include "rtl/RTL.Objects.h"
#include "rtl/RTL.Set.h"
#include "rtl/RTL.Forward.h"

using TPersistentClass = TClass;
using TComponentClass = TClass;
using TCollectionItemClass = TClass;

class TPersistent : public TObject {
  ZCL_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object. The base asks Source to assign itself (AssignTo); a pair
  // that neither side supports raises EConvertError "Cannot assign a %s to a %s".
  virtual void Assign(TPersistent* Source);
  // The object that owns this one in the persistent sense (a component's owner, an item's
  // collection, a collection's owner); null by default.
  virtual TPersistent* GetOwner() const;
  // The path that names this object from its root ("Form1.Font", "Items[2]"): by default the
  // class name, behind the owner's path.
  virtual String GetNamePath() const;

 protected:
  friend class TFiler;
  friend class TReader;
  friend class TWriter;
  // Copies this object into Dest; the base raises the assignment error.
  virtual void AssignTo(TPersistent* Dest);
  // Declares data that is streamed but is no published property.
  virtual void DefineProperties(TFiler* Filer);
  [[noreturn]] void AssignError(TPersistent* Source);
};

enum TOperation : Byte { opInsert, opRemove };

enum TComponentStateItem : Byte {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
constexpr Integer EnumHigh(TComponentStateItem) { return csDesignInstance; }
using TComponentState = TSet<TComponentStateItem>;

enum TComponentStyleItem : Byte { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
constexpr Integer EnumHigh(TComponentStyleItem) { return csTransient; }
using TComponentStyle = TSet<TComponentStyleItem>;

using TComponentName = String;
using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent, public virtual IInterface {
  ZCL_CLASS(TComponent, TPersistent)
 public:
  // Virtual constructors of components take the owner.
  using TCreateSignature = void(TComponent* AOwner);

  // Joins AOwner's components. Once construction has finished (AfterConstruction) the owner
  // validates the component (ValidateInsert; if it refuses, the component leaves it again) and
  // is told with opInsert.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Answers IInterface (and what descendants list); never counted: the owner frees components.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }

  TComponent* GetOwner() const override { return FOwner; }
  Integer GetComponentCount() const { return FLinks ? static_cast<Integer>(FLinks->Components.size()) : 0; }
  // Raises EListError "List index out of bounds (%d)" outside 0 .. ComponentCount - 1.
  TComponent* GetComponent(Integer Index) const;
  // The position in the owner's list; -1 without an owner.
  Integer GetComponentIndex() const;
  void SetComponentIndex(Integer Value);
  // The owned component of that name, ignoring case; null for an empty name or none.
  TComponent* FindComponent(StringView AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Frees the owned components, last first.
  void DestroyComponents();
  // Marks the component as being destroyed (csDestroying), and with it the components of its tree.
  void Destroying();

  const TComponentName& GetName() const { return FName; }
  // Raises EComponentError "'%s' is not a valid component name" for a non-empty name that is
  // no identifier, and "A component named %s already exists" when a sibling has it.
  virtual void SetName(const TComponentName& NewName);
  NativeInt GetTag() const { return FTag; }
  void SetTag(NativeInt Value) { FTag = Value; }
  Integer GetDesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(Integer Value) { FDesignInfo = Value; }
  // csDestroying shows from the start of the destruction of the component or of an owner above
  // it (not of one whose tree it joined later on).
  TComponentState GetComponentState() const {
    TComponentState state = FComponentState.Get();
    if (FDyingOwners.load(std::memory_order_relaxed) && !state.Contains(csDestroying) && InDyingTree())
      state.Include(csDestroying);
    return state;
  }
  TComponentStyle GetComponentStyle() const { return FComponentStyle.Get(); }
  String GetNamePath() const override { return FName; }

  // AComponent wants to know when this one is destroyed (and the other way round): each gets
  // Notification(other, opRemove) before the other is gone. Components of the same owner need
  // no registration: the owner passes every notification to all it owns.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // The component that displays this one (a control's parent); the base has none.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  virtual void SetParentComponent(TComponent* Value);
  // Calls Proc for each child that is streamed with this component; the base has none.
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
  // Called once a stream has been read into the component: clears csLoading.
  virtual void Loaded();
  void SetDesigning(bool Value, bool SetChildren = true);
  void SetSubComponent(bool IsSubComponent);

  static void DeclareProperties(TClassDeclaration<TComponent>& D);

 protected:
  // Told when AComponent is inserted into or removed from this component's owner tree, or
  // when a component this one watches is destroyed. The base drops a free notification of a
  // removed component and passes the notification to every owned component (an insertion only
  // to those whose tree can react to one: DeclareRemovalNotification).
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Raises when AComponent, a component of this one, may not change from CurName to NewName.
  virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
  virtual void ValidateContainer(TComponent* AComponent);
  virtual void ValidateInsert(TComponent* AComponent);
  virtual void SetChildOrder(TComponent* Child, Integer Order);
  // Assigns the name without checks.
  void ChangeName(const TComponentName& NewName);
  void Loading() { FComponentState.Include(csLoading); }
  void Updating() { FComponentState.Include(csUpdating); }
  void Updated() { FComponentState.Exclude(csUpdating); }
  void SetComponentState(TComponentState Value) { FComponentState.Set(Value); }

 private:
  friend class TReader;
  friend class TWriter;
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  void RemoveFreeNotifications();
  // The owner-tree and notification work of destruction; runs once.
  void Dismantle();
  // Whether the component may do anything when its owner passes on a notification; see
  // TLinks::Notified.
  bool HearsNotifications() const;
  // Whether an insertion into the owner must reach the component: its Notification may react
  // to one, or something it passes notifications on to may.
  bool HearsInserts() const;
  // Forgets that answer of the component and of its owners, once its tree or its class changed.
  void ForgetHearsInserts();
  void ListNotified(TComponent* AComponent);
  void UnlistNotified(TComponent* AComponent);
  // Whether Destroying has run for the component, or for an owner above it before it joined
  // that owner's tree: an owner marks its tree by its own state alone, not visiting each of its
  // many components.
  bool InDyingTree() const;
  // Keeps the owner's lists in step with this component's name and notification needs.
  void NameIndexAdd(TComponent* AComponent);
  void NameIndexRemove(TComponent* AComponent);

  struct TNameIndex;
  // What only owners and components paired by free notification need, made on first use, so
  // that the many plain components of a large tree stay small; it lives as long as the component.
  struct TLinks {
    std::vector<TComponent*> Components;
    // The owned components by name, ignoring case: built by the first look-up in a long list
    // and kept in step from then on; dropped while two owned components share a name.
    std::unique_ptr<TNameIndex> NameIndex;
    // The owned components that a notification is passed on to, in list order unless
    // NotifiedUnordered. A component whose Notification is the base one and that has nothing
    // to pass on or unlink is left out, so that many plain siblings are not told of one another.
    std::vector<TComponent*> Notified;
    bool NotifiedUnordered = false;
    // The components of other owners (or of none) paired with this one by free notification.
    std::vector<TComponent*> FreeNotifies;
  };
  TLinks& Links() { return FLinks ? *FLinks : MakeLinks(); }
  TLinks& MakeLinks();
  // The owned components; an empty list for a component that never owned any.
  const std::vector<TComponent*>& Components() const { return FLinks ? FLinks->Components : NoComponents; }
  static const std::vector<TComponent*> NoComponents;

  // A set kept in the fewest bytes that hold its elements: the state, the style and the flags
  // below share one word, so that a plain component is 80 bytes.
  template <class TSetType, class TBits>
  struct TPackedSet {
    using TElement = typename TSetType::TElement;
    static_assert(TSetType::HighOrdinal < Integer(sizeof(TBits) * 8), "the set's elements must fit its bits");
    TBits Bits = 0;
    bool Contains(TElement E) const { return (Bits >> E) & 1; }
    void Include(TElement E) { Bits = static_cast<TBits>(Bits | TBits(1) << E); }
    void Exclude(TElement E) { Bits = static_cast<TBits>(Bits & ~(TBits(1) << E)); }
    TSetType Get() const { return TSetType::FromInteger(Bits); }
    void Set(TSetType Value) { Bits = static_cast<TBits>(Value.ToInteger()); }
  };

  // The fields each component of a dying owner is visited for come first, side by side.
  TComponent* FOwner = nullptr;
  std::unique_ptr<TLinks> FLinks;
  TPackedSet<TComponentState, uint16_t> FComponentState;
  TPackedSet<TComponentStyle, uint8_t> FComponentStyle{uint8_t(1) << csInheritable};
  bool FListedNotified : 1 = false;  // in the owner's list of notified components
  bool FDismantled : 1 = false;
  // Set while the owner has not yet been told of this component's insertion.
  bool FInsertPending : 1 = false;
  // HearsInserts remembered: 0 not known, 1 yes, 2 no.
  mutable Byte FHearsInserts : 2 = 0;
  // Joined its owner's tree when that was being destroyed already: it does not take the state
  // from its owners.
  bool FJoinedDying : 1 = false;
  // Counted in FDyingOwners.
  bool FCountedDying : 1 = false;
  Integer FDesignInfo = 0;
  NativeInt FTag = 0;
  TComponentName FName;
  // The components that have owned ones and whose Destroying has run, until their components
  // are gone: while there are none, no component looks at its owners for its state.
  static std::atomic<Integer> FDyingOwners;
};

// ---- collections ---------------------------------------------------------------------------------

class TCollectionItem : public TPersistent {
  ZCL_CLASS(TCollectionItem, TPersistent)
 public:
  // Virtual constructors of items take the collection.
  using TCreateSignature = void(TCollection* Collection);

  // Joins the collection (it gets its ID now; the collection is told with cnAdded once
  // construction has finished).
  explicit TCollectionItem(TCollection* ACollection);
  ~TCollectionItem() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TCollection* GetCollection() const { return FCollection; }
  // Moves the item to another collection (or out of any, with null).
  virtual void SetCollection(TCollection* Value);
  Integer GetID() const { return FID; }
  // The position in the collection; -1 outside one.
  Integer GetIndex() const;
  // Moves the item within its collection; EListError for a position outside it.
  virtual void SetIndex(Integer Value);
  // The text the designer shows; the class name by default.
  virtual String GetDisplayName() const;
  virtual void SetDisplayName(const String& Value);
  TPersistent* GetOwner() const override;
  String GetNamePath() const override;

 protected:
  // Reports a change: the item alone, or with AllItems every item. Nothing during an update.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
  // Set while the collection has not yet been told of this item's addition.
  bool FAddPending = false;
};

class TCollection : public TPersistent {
  ZCL_CLASS(TCollection, TPersistent)
 public:
  // ItemClass must be TCollectionItem or a descendant (EInvalidCast otherwise).
  explicit TCollection(TCollectionItemClass ItemClass);
  ~TCollection() override;
  void BeforeDestruction() override;

  // A new item of the item class, last.
  TCollectionItem* Add();
  // A new item at Index.
  TCollectionItem* Insert(Integer Index);
  // Frees the item at Index (Notify cnDeleting first).
  void Delete(Integer Index);
  void Clear();
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  // EListError "List index out of bounds (%d)" outside the list.
  TCollectionItem* GetItem(Integer Index) const;
  // Assigns Value to the item at Index.
  void SetItem(Integer Index, TCollectionItem* Value);
  TCollectionItem* FindItemID(Integer ID) const;
  TCollectionItemClass GetItemClass() const { return FItemClass; }

  // Updates nest; while one is open, changes call no Update. The last EndUpdate reports one
  // change of all items.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  Integer GetUpdateCount() const { return FUpdateCount; }

  void Assign(TPersistent* Source) override;
  String GetNamePath() const override;

  template <class T>
  T* Add() {
    return static_cast<T*>(Add());
  }
  template <class T>
  T* GetItem(Integer Index) const {
    return static_cast<T*>(GetItem(Index));
  }

 protected:
  // A change of Item, or of every item when Item is null. Empty here.
  virtual void Update(TCollectionItem* Item);
  // Item was added (cnAdded), is leaving (cnExtracting) or is about to be freed (cnDeleting).
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  // Update(nil) unless an update is open.
  void Changed();
  // The name of the owner's property that holds this collection; empty when none does.
  String GetPropName() const;

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item, bool CheckClass);
  void RemoveItem(TCollectionItem* Item);

  TCollectionItemClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FUpdateCount = 0;
  Integer FNextID = 0;
};

// A collection with an owner (the persistent that holds it), for name paths and streaming.
class TOwnedCollection : public TCollection {
  ZCL_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass);
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// Unit hooks (RTL.Units.cpp).
namespace detail {
void ClassesInitialization();
}  // namespace detail
