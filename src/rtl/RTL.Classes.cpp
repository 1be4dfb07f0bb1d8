#include "rtl/RTL.Classes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "rtl/RTL.Classes.Notifications.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"

namespace {
[[noreturn]] void RaiseIndex(Integer Index) { throw EListError(u"List index out of bounds (%d)", {Index}); }
}  // namespace

// ---- TPersistent ----

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::AssignError(TPersistent* Source) {
  const String sourceName = Source ? Source->ClassName() : String(u"nil");
  throw EConvertError(u"Cannot assign a %s to a %s", {sourceName, ClassName()});
}

TPersistent* TPersistent::GetOwner() const { return nullptr; }

String TPersistent::GetNamePath() const {
  String result = ClassName();
  if (TPersistent* owner = GetOwner()) {
    const String ownerPath = owner->GetNamePath();
    if (!ownerPath.empty()) result = ownerPath + u'.' + result;
  }
  return result;
}

// ---- TComponent ----

namespace {
// Owned components are looked up by name from a list of this length on.
constexpr size_t KNameIndexFrom = 16;
}  // namespace

// Open addressing with linear probing. A slot is a 16-bit tag in one array (0: free, else the top
// bit and hash bits 16 to 30) and a word in another: the component's address with hash bits 0 to 15
// above bit 47, which user-space addresses leave free. A slot's home is the low bits of its hash, so
// the 31 kept bits give every entry's home without its name: growing the table and closing gaps
// never go back to the components, which lie all over the heap (in tables of more than 2^16 slots
// the home takes some of the tag's bits, which then tell fewer entries apart). A look-up of a name
// that is not there (the check of every new name) reads the tags alone, two bytes a slot: the tags
// of 100,000 names stay small enough to keep in cache. Names hash and compare as SameText does.
struct TComponent::TNameIndex {
  static_assert(sizeof(uintptr_t) == 8, "the entries pack a 48-bit address and 16 bits of hash");
  static constexpr int AddressBits = 48;
  static constexpr uint64_t AddressMask = (uint64_t(1) << AddressBits) - 1;
  // The hash bits the tag and the entry keep between them: enough for tables of up to 2^31 slots.
  static constexpr unsigned KeptBits = 31;
  std::vector<uint16_t> Tags;
  // Read only where the tag is set: left unfilled, so that growing the table writes each of its
  // lines once.
  std::unique_ptr<uint64_t[]> Entries;
  size_t Count = 0;

  size_t Mask() const { return Tags.size() - 1; }
  // The name hash keeps similar names ("Node1", "Node2" ...) close in its low bits, which
  // would cluster the probe runs: they are spread over all bits first.
  static uint64_t HashOf(StringView Name) {
    uint64_t h = HashText(Name);
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  static uint16_t TagOf(uint64_t Hash) { return static_cast<uint16_t>(0x8000 | (Hash >> 16 & 0x7FFF)); }
  static uint64_t EntryOf(uint64_t Address, uint64_t Hash) { return (Hash & 0xFFFF) << AddressBits | Address; }
  static TComponent* At(uint64_t Entry) { return reinterpret_cast<TComponent*>(Entry & AddressMask); }
  static uint64_t Kept(uint16_t Tag, uint64_t Entry) { return uint64_t(Tag & 0x7FFF) << 16 | Entry >> AddressBits; }
  size_t HomeOf(uint64_t Hash) const { return static_cast<size_t>(Hash) & Mask(); }
  // The home of the entry in slot I, from the hash bits it keeps.
  size_t HomeAt(size_t I) const { return HomeOf(Kept(Tags[I], Entries[I])); }

  TComponent* Find(StringView Name) const {
    if (Tags.empty()) return nullptr;
    const uint64_t hash = HashOf(Name);
    const uint16_t tag = TagOf(hash);
    for (size_t i = HomeOf(hash);; i = (i + 1) & Mask()) {
      const uint16_t t = Tags[i];
      if (!t) return nullptr;
      if (t == tag && SameText(At(Entries[i])->GetName(), Name)) return At(Entries[i]);
    }
  }

  // False when a component of that name is indexed already, its address does not fit an entry or
  // the table cannot grow any more.
  bool Add(TComponent* C) {
    const uint64_t address = reinterpret_cast<uintptr_t>(C);
    if (address & ~AddressMask) return false;
    if ((Count + 1) * 8 > Tags.size() * 7 && !Grow()) return false;
    const uint64_t hash = HashOf(C->GetName());
    const uint16_t tag = TagOf(hash);
    size_t i = HomeOf(hash);
    for (; Tags[i]; i = (i + 1) & Mask())
      if (Tags[i] == tag && SameText(At(Entries[i])->GetName(), C->GetName())) return false;
    Tags[i] = tag;
    Entries[i] = EntryOf(address, hash);
    ++Count;
    return true;
  }

  // C must still have the name it was indexed under.
  void Remove(TComponent* C) {
    if (Tags.empty()) return;
    const uint64_t hash = HashOf(C->GetName());
    const uint16_t tag = TagOf(hash);
    size_t i = HomeOf(hash);
    for (;; i = (i + 1) & Mask()) {
      if (!Tags[i]) return;
      if (Tags[i] == tag && At(Entries[i]) == C) break;
    }
    // Close the gap: a later entry of the run moves into it unless its home lies after the gap.
    size_t hole = i;
    for (size_t j = (i + 1) & Mask(); Tags[j]; j = (j + 1) & Mask()) {
      const size_t home = HomeAt(j);
      if (((j - home) & Mask()) >= ((j - hole) & Mask())) {
        Tags[hole] = Tags[j];
        Entries[hole] = Entries[j];
        hole = j;
      }
    }
    Tags[hole] = 0;
    --Count;
  }

  bool Grow() {
    if (Tags.size() >= size_t(1) << KeptBits) return false;
    std::vector<uint16_t> oldTags(Tags.empty() ? size_t(32) : Tags.size() * 2, 0);
    std::unique_ptr<uint64_t[]> oldEntries(new uint64_t[oldTags.size()]);
    oldTags.swap(Tags);
    oldEntries.swap(Entries);
    for (size_t k = 0; k < oldTags.size(); ++k) {
      if (!oldTags[k]) continue;
      size_t i = HomeOf(Kept(oldTags[k], oldEntries[k]));
      while (Tags[i]) i = (i + 1) & Mask();
      Tags[i] = oldTags[k];
      Entries[i] = oldEntries[k];
    }
    return true;
  }
};

// A large tree is mostly plain components: their size is what it costs in memory and cache.
static_assert(sizeof(void*) != 8 || sizeof(TComponent) <= 80, "a plain component grew");

const std::vector<TComponent*> TComponent::NoComponents;
std::atomic<Integer> TComponent::FDyingOwners{0};

TComponent::TLinks& TComponent::MakeLinks() {
  FLinks = std::make_unique<TLinks>();
  return *FLinks;
}

// The entry of Member in the component's virtual table, read as the Itanium C++ ABI lays it out (a
// pointer to a virtual member holds its table offset plus one); null where that does not hold.
static const void* VirtualEntry(const TComponent* C, void (TComponent::*Member)(TComponent*, TOperation)) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__) || defined(__i386__))
  struct TMemberPointer {
    uintptr_t Ptr;
    ptrdiff_t Adj;
  } pointer;
  static_assert(sizeof(Member) == sizeof(pointer));
  std::memcpy(&pointer, &Member, sizeof(pointer));
  if (!(pointer.Ptr & 1) || pointer.Adj != 0) return nullptr;
  void* const* table;
  // The object's first word is its vtable pointer, read on purpose.
  std::memcpy(&table, static_cast<const void*>(C), sizeof(table));
  return table[(pointer.Ptr - 1) / sizeof(void*)];
#else
  (void)C, (void)Member;
  return nullptr;
#endif
}

namespace {
// The implementations of Notification (their virtual-table entries) that react to nothing but the
// removal of a component they watch: TComponent's own and those their classes declare. Entries are
// only added, each once, and read without a lock; beyond the last slot a class counts as reacting
// to everything.
class TWatchingNotifications {
 public:
  bool Contains(const void* Entry) const {
    const Integer count = FCount.load(std::memory_order_acquire);
    for (Integer i = 0; i < count; ++i)
      if (FEntries[i].load(std::memory_order_relaxed) == Entry) return true;
    return false;
  }
  void Add(const void* Entry) {
    if (!Entry || Contains(Entry)) return;
    std::lock_guard<std::mutex> lock(FLock);
    if (Contains(Entry)) return;
    const Integer count = FCount.load(std::memory_order_relaxed);
    if (count == KSlots) return;
    FEntries[count].store(Entry, std::memory_order_relaxed);
    FCount.store(count + 1, std::memory_order_release);
  }

 private:
  static constexpr Integer KSlots = 64;
  std::atomic<const void*> FEntries[KSlots] = {};
  std::atomic<Integer> FCount{0};
  std::mutex FLock;
};

// Names TComponent's Notification, which is protected, for the reading of virtual tables.
struct TNotificationMember : TComponent {
  static constexpr void (TComponent::*Member)(TComponent*, TOperation) = &TNotificationMember::Notification;
};

TWatchingNotifications& WatchingNotifications() {
  static TWatchingNotifications* list = [] {
    auto* l = new TWatchingNotifications;
    const TComponent plain(nullptr);
    l->Add(VirtualEntry(&plain, TNotificationMember::Member));
    return l;
  }();
  return *list;
}

// The implementations of Notification that do nothing with an insertion but pass it on, besides
// the watching ones: those their classes declare by DeclareRemovalNotification.
TWatchingNotifications& InsertPassingNotifications() {
  static auto* list = new TWatchingNotifications;
  return *list;
}

// The components that watch a sibling through FreeNotification: whatever their Notification,
// they hear removals through their owner, also after moving to another one.
class TSiblingWatchers {
 public:
  bool Contains(const TComponent* C) {
    if (FCount.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> lock(FLock);
    return FSet.count(C) != 0;
  }
  bool Add(const TComponent* C) {
    std::lock_guard<std::mutex> lock(FLock);
    const bool added = FSet.insert(C).second;
    FCount.store(FSet.size(), std::memory_order_release);
    return added;
  }
  void Remove(const TComponent* C) {
    if (FCount.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(FLock);
    if (FSet.erase(C)) FCount.store(FSet.size(), std::memory_order_release);
  }

 private:
  std::mutex FLock;
  std::unordered_set<const TComponent*> FSet;
  std::atomic<size_t> FCount{0};
};

TSiblingWatchers& SiblingWatchers() {
  static auto* watchers = new TSiblingWatchers;
  return *watchers;
}

// Whether the Notification the component's virtual table holds only passes insertions on,
// remembered per table: the list of such implementations is scanned once per class. It only
// grows, so a remembered yes stays right, and a no is merely cautious.
bool PassesInserts(const TComponent* C) {
  struct TEntry {
    const void* Table = nullptr;
    bool Passes = false;
  };
  constexpr unsigned SlotBits = 6;
  thread_local TEntry entries[1u << SlotBits];
  const void* table;
  std::memcpy(&table, static_cast<const void*>(C), sizeof(table));
  const auto key = reinterpret_cast<uintptr_t>(table);
  TEntry& entry = entries[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits))];
  if (entry.Table != table) {
    const void* notification = VirtualEntry(C, TNotificationMember::Member);
    entry = {table,
             WatchingNotifications().Contains(notification) || InsertPassingNotifications().Contains(notification)};
  }
  return entry.Passes;
}
}  // namespace

void DeclareWatchingNotification(TComponent* Component) {
  WatchingNotifications().Add(VirtualEntry(Component, TNotificationMember::Member));
}

void DeclareRemovalNotification(TComponent* Component) {
  InsertPassingNotifications().Add(VirtualEntry(Component, TNotificationMember::Member));
}

TComponent::TComponent(TComponent* AOwner) {
  // The owner validates the component and hears of it in AfterConstruction, when it is whole.
  if (AOwner) {
    AOwner->Insert(this);
    if (AOwner->FComponentState.Contains(csDesigning)) SetDesigning(true);
    FInsertPending = true;
  }
}

TComponent::~TComponent() {
  Dismantle();
  SiblingWatchers().Remove(this);
}

void TComponent::AfterConstruction() {
  inherited::AfterConstruction();
  // Its class is final only now.
  ForgetHearsInserts();
  if (FInsertPending) {
    FInsertPending = false;
    if (FOwner) {
      try {
        ValidateContainer(FOwner);
      } catch (...) {
        FOwner->Remove(this);
        throw;
      }
      if (!HearsNotifications()) FOwner->UnlistNotified(this);
      FOwner->Notification(this, opInsert);
    }
  }
}

void TComponent::BeforeDestruction() {
  inherited::BeforeDestruction();
  Dismantle();
}

void TComponent::Dismantle() {
  if (FDismantled) return;
  FDismantled = true;
  Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  // Its tree is gone: its state no longer reaches anyone.
  if (FCountedDying) {
    FCountedDying = false;
    FDyingOwners.fetch_sub(1, std::memory_order_relaxed);
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

HRESULT TComponent::QueryInterface(const TGUID& IID, void** Obj) {
  return ::detail::QueryInterfaceTable<IInterface>(this, IID, Obj) ? S_OK : E_NOINTERFACE;
}

TComponent* TComponent::GetComponent(Integer Index) const {
  if (Index < 0 || Index >= GetComponentCount()) RaiseIndex(Index);
  return FLinks->Components[Index];
}

Integer TComponent::GetComponentIndex() const {
  if (!FOwner) return -1;
  const auto& list = FOwner->Components();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TComponent::SetComponentIndex(Integer Value) {
  const Integer current = GetComponentIndex();
  if (current < 0) return;
  auto& list = FOwner->Links().Components;
  Value = std::clamp(Value, 0, static_cast<Integer>(list.size()) - 1);
  if (Value == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + Value, this);
  if (FListedNotified) FOwner->Links().NotifiedUnordered = true;
}

TComponent* TComponent::FindComponent(StringView AName) const {
  if (AName.empty()) return nullptr;
  // A dying owner's list only shrinks: it is searched as it is rather than indexed anew.
  const auto& components = Components();
  if ((!FLinks || !FLinks->NameIndex) && components.size() >= KNameIndexFrom && !InDyingTree()) {
    auto index = std::make_unique<TNameIndex>();
    bool unique = true;
    for (TComponent* c : components)
      if (!c->FName.empty() && !index->Add(c)) {
        unique = false;
        break;
      }
    if (unique) const_cast<TComponent*>(this)->Links().NameIndex = std::move(index);
  }
  if (FLinks && FLinks->NameIndex) return FLinks->NameIndex->Find(AName);
  for (TComponent* c : components)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::NameIndexAdd(TComponent* AComponent) {
  if (FLinks && FLinks->NameIndex && !AComponent->FName.empty() && !FLinks->NameIndex->Add(AComponent))
    FLinks->NameIndex.reset();  // a second component of that name: the first in the list must win
}

void TComponent::NameIndexRemove(TComponent* AComponent) {
  if (FLinks && FLinks->NameIndex && !AComponent->FName.empty()) FLinks->NameIndex->Remove(AComponent);
}

void TComponent::ChangeName(const TComponentName& NewName) {
  if (FOwner) FOwner->NameIndexRemove(this);
  FName = NewName;
  if (FOwner) FOwner->NameIndexAdd(this);
}

bool TComponent::HearsNotifications() const {
  if (!Components().empty() || !WatchingNotifications().Contains(VirtualEntry(this, &TComponent::Notification)))
    return true;
  if (SiblingWatchers().Contains(this)) return true;
  // Only the removal of a component it is paired with can reach it through the owner, and only
  // when that one is a sibling: one of another owner tells it directly.
  if (FOwner)
    if (FLinks)
      for (const TComponent* c : FLinks->FreeNotifies)
        if (c->FOwner == FOwner) return true;
  return false;
}

bool TComponent::HearsInserts() const {
  if (FHearsInserts) return FHearsInserts == 1;
  bool hears = !PassesInserts(this);
  // Not kept while a component of the tree is still being made: its class is not yet final.
  bool known = !FInsertPending;
  if (!hears && FLinks)
    for (const TComponent* c : FLinks->Notified) {
      hears = c->HearsInserts();
      known = known && c->FHearsInserts;
      if (hears) break;
    }
  if (known) FHearsInserts = hears ? 1 : 2;
  return hears;
}

void TComponent::ForgetHearsInserts() {
  for (TComponent* c = this; c; c = c->FOwner) c->FHearsInserts = 0;
}

void TComponent::ListNotified(TComponent* AComponent) {
  if (AComponent->FListedNotified) return;
  AComponent->FListedNotified = true;
  ForgetHearsInserts();
  TLinks& links = Links();
  if (!links.Components.empty() && links.Components.back() != AComponent) links.NotifiedUnordered = true;
  links.Notified.push_back(AComponent);
}

void TComponent::UnlistNotified(TComponent* AComponent) {
  if (!AComponent->FListedNotified) return;
  AComponent->FListedNotified = false;
  ForgetHearsInserts();
  if (!FLinks) return;
  auto& notified = FLinks->Notified;
  auto it = std::find(notified.rbegin(), notified.rend(), AComponent);
  if (it != notified.rend()) notified.erase(std::next(it).base());
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // An owner inside the component's own tree would free it twice.
  for (const TComponent* c = this; c; c = c->FOwner)
    if (c == AComponent) throw EComponentError(u"Cannot insert %s into its own tree", {AComponent->ClassName()});
  AComponent->ValidateContainer(this);
  // Checked here as well: ValidateRename only compares components this one already owns.
  if (FindComponent(AComponent->FName))
    throw EComponentError(u"A component named %s already exists", {AComponent->FName});
  ValidateRename(AComponent, u"", AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  AComponent->FInsertPending = false;
  if (!AComponent->HearsNotifications()) UnlistNotified(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  ValidateRename(AComponent, AComponent->FName, u"");
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  auto& components = Links().Components;
  components.push_back(AComponent);
  AComponent->FOwner = this;
  // Whether it joins a tree whose Destroying has run: that state is not its own then. Checked
  // whatever FDyingOwners says, as an owner marked while it owned nothing is not counted there.
  AComponent->FJoinedDying = InDyingTree();
  NameIndexAdd(AComponent);
  // Listed until it is whole (AfterConstruction, InsertComponent): a component under
  // construction does not yet show its own Notification.
  ListNotified(AComponent);
  if (FOwner && components.size() == 1) FOwner->ListNotified(this);
  // Components paired with it by free notification become its siblings: they hear its removal
  // through this owner now.
  if (AComponent->FLinks)
    for (TComponent* c : AComponent->FLinks->FreeNotifies)
      if (c->FOwner == this) ListNotified(c);
}

void TComponent::Remove(TComponent* AComponent) {
  // Leaving a dying tree, it keeps the state it had in it.
  if (FDyingOwners.load(std::memory_order_relaxed) && AComponent->InDyingTree()) AComponent->Destroying();
  NameIndexRemove(AComponent);
  UnlistNotified(AComponent);
  AComponent->FOwner = nullptr;
  auto& components = Links().Components;
  auto it = std::find(components.rbegin(), components.rend(), AComponent);
  if (it != components.rend()) components.erase(std::next(it).base());
}

void TComponent::DestroyComponents() {
  // Every owned component goes: a dying owner drops its name index at once instead of taking
  // each name out of it.
  if (!FLinks) return;
  if (InDyingTree()) FLinks->NameIndex.reset();
  auto& components = FLinks->Components;
  while (!components.empty()) {
    TComponent* instance = components.back();
    if (instance->FComponentState.Contains(csFreeNotification) ||
        (FComponentState.Contains(csDesigning) && FComponentState.Contains(csInline)))
      RemoveComponent(instance);
    else
      Remove(instance);
    Free(instance);
  }
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  if (GetComponentCount() > 0 && !FCountedDying) {
    FCountedDying = true;
    FDyingOwners.fetch_add(1, std::memory_order_relaxed);
  }
}

bool TComponent::InDyingTree() const {
  for (const TComponent* c = this;; c = c->FOwner) {
    if (c->FComponentState.Contains(csDestroying)) return true;
    if (!c->FOwner || c->FJoinedDying) return false;
  }
}

void TComponent::SetName(const TComponentName& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(u"'%s' is not a valid component name", {NewName});
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this && FindComponent(NewName))
    throw EComponentError(u"A component named %s already exists", {NewName});
}

void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }

void TComponent::ValidateInsert(TComponent*) {}

void TComponent::SetChildOrder(TComponent*, Integer) {}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (SetChildren)
    for (TComponent* c : Components()) c->SetDesigning(Value);
}

void TComponent::SetSubComponent(bool IsSubComponent) {
  if (IsSubComponent)
    FComponentStyle.Include(csSubComponent);
  else
    FComponentStyle.Exclude(csSubComponent);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (!FOwner || AComponent->FOwner != FOwner) {
    // Paired with a component of another owner (or of none): each tells the other directly.
    // The two lists hold each other in pairs, so the shorter one says whether they are paired:
    // a container is paired with each of its many controls.
    auto& notifies = Links().FreeNotifies;
    auto& others = AComponent->Links().FreeNotifies;
    const bool paired = notifies.size() <= others.size()
                            ? std::find(notifies.begin(), notifies.end(), AComponent) != notifies.end()
                            : std::find(others.begin(), others.end(), this) != others.end();
    if (!paired) {
      notifies.push_back(AComponent);
      others.push_back(this);
      AComponent->FComponentState.Include(csFreeNotification);
    }
  } else if (SiblingWatchers().Add(AComponent)) {
    // A sibling hears of this one's removal through the owner.
    FOwner->ListNotified(AComponent);
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  // The two lists hold each other in pairs: without an entry here the other has none for this
  // one, and the owner passing on a removal to many siblings need not search the other's list.
  if (!FLinks) return;
  auto& notifies = FLinks->FreeNotifies;
  auto it = std::find(notifies.begin(), notifies.end(), AComponent);
  if (it == notifies.end()) return;
  notifies.erase(it);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  if (!FLinks) return;
  auto& notifies = FLinks->FreeNotifies;
  auto it = std::find(notifies.begin(), notifies.end(), AComponent);
  if (it != notifies.end()) notifies.erase(it);
}

void TComponent::RemoveFreeNotifications() {
  if (!FLinks) return;
  auto& notifies = FLinks->FreeNotifies;
  while (!notifies.empty()) {
    TComponent* watcher = notifies.back();
    notifies.pop_back();
    watcher->Notification(this, opRemove);
    // Also when an override did not pass the notification on: the watcher must never keep
    // a pointer to this component.
    watcher->RemoveNotification(this);
  }
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  if (!FLinks) return;
  // The links stay for the component's lifetime, so the reference holds while the owned
  // components react.
  auto& notified = FLinks->Notified;
  if (FLinks->NotifiedUnordered) {
    notified.clear();
    for (TComponent* c : FLinks->Components)
      if (c->FListedNotified) notified.push_back(c);
    FLinks->NotifiedUnordered = false;
  }
  // An insertion passes over an owned component when neither it nor anything it passes
  // notifications on to can react to one: a skin's forms own many menus, each told of every
  // control the skin makes otherwise.
  // Last first, as the list runs; it may shrink while the owned components react.
  Integer i = static_cast<Integer>(notified.size()) - 1;
  while (i >= 0) {
    if (Operation != opInsert || notified[i]->HearsInserts()) notified[i]->Notification(AComponent, Operation);
    --i;
    if (i >= static_cast<Integer>(notified.size())) i = static_cast<Integer>(notified.size()) - 1;
  }
}

void TComponent::DeclareProperties(TClassDeclaration<TComponent>& D) {
  // The name is written by the streaming system itself, not as a property.
  D.Property(u"Name", &TComponent::GetName, &TComponent::SetName).Stored(false);
  D.Property(u"Tag", &TComponent::GetTag, &TComponent::SetTag).Default(0);
}

// ---- TCollectionItem ----

TCollectionItem::TCollectionItem(TCollection* ACollection) {
  // The item's class is checked in AfterConstruction: here it is not yet the derived class.
  if (ACollection) {
    ACollection->InsertItem(this, false);
    FAddPending = true;
  }
}

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::AfterConstruction() {
  inherited::AfterConstruction();
  if (FAddPending) {
    FAddPending = false;
    if (FCollection) {
      if (!InheritsFrom(FCollection->FItemClass)) {
        TCollection* collection = FCollection;
        collection->FItems.erase(std::find(collection->FItems.begin(), collection->FItems.end(), this));
        FCollection = nullptr;
        throw EInvalidCast(u"A %s cannot be an item of a collection of %s",
                           {ClassName(), collection->FItemClass->ClassName()});
      }
      FCollection->Notify(this, cnAdded);
      FCollection->Changed();
    }
  }
}

void TCollectionItem::BeforeDestruction() {
  inherited::BeforeDestruction();
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  if (Value && !InheritsFrom(Value->FItemClass))
    throw EInvalidCast(u"A %s cannot be an item of a collection of %s", {ClassName(), Value->FItemClass->ClassName()});
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) {
    Value->InsertItem(this, true);
    FAddPending = false;
    Value->Notify(this, cnAdded);
    Value->Changed();
  }
}

Integer TCollectionItem::GetIndex() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<Integer>(it - items.begin());
}

void TCollectionItem::SetIndex(Integer Value) {
  const Integer current = GetIndex();
  if (current < 0 || current == Value) return;
  auto& items = FCollection->FItems;
  if (Value < 0 || Value >= static_cast<Integer>(items.size())) RaiseIndex(Value);
  items.erase(items.begin() + current);
  items.insert(items.begin() + Value, this);
  Changed(true);
}

String TCollectionItem::GetDisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const String&) { Changed(false); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

String TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return Format(u"%s[%d]", {FCollection->GetNamePath(), GetIndex()});
}

void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---- TCollection ----

TCollection::TCollection(TCollectionItemClass ItemClass) : FItemClass(ItemClass) {
  if (!ItemClass || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidCast(u"%s is no collection item class", {ItemClass ? ItemClass->ClassName() : String(u"nil")});
}

TCollection::~TCollection() {
  FUpdateCount = 1;
  while (!FItems.empty()) Free(FItems.back());
}

void TCollection::BeforeDestruction() {
  inherited::BeforeDestruction();
  // No updates while the items go.
  FUpdateCount = 1;
  while (!FItems.empty()) Free(FItems.back());
}

TCollectionItem* TCollection::Add() { return FItemClass->Create<TCollectionItem>(this); }

TCollectionItem* TCollection::Insert(Integer Index) {
  if (Index < 0 || Index > GetCount()) RaiseIndex(Index);
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(Integer Index) {
  TCollectionItem* item = GetItem(Index);
  Notify(item, cnDeleting);
  Free(item);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  try {
    while (!FItems.empty()) Free(FItems.back());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Exchange(Integer Index1, Integer Index2) {
  GetItem(Index1);
  GetItem(Index2);
  if (Index1 == Index2) return;
  std::swap(FItems[Index1], FItems[Index2]);
  Changed();
}

void TCollection::Move(Integer CurIndex, Integer NewIndex) { GetItem(CurIndex)->SetIndex(NewIndex); }

TCollectionItem* TCollection::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) RaiseIndex(Index);
  return FItems[Index];
}

void TCollection::SetItem(Integer Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }

TCollectionItem* TCollection::FindItemID(Integer ID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == ID) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TCollection*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  // Clearing first would free the very items to be copied.
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

String TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  const String ownerPath = owner->GetNamePath();
  if (ownerPath.empty()) return ClassName();
  const String propName = GetPropName();
  if (propName.empty()) return ClassName();
  return ownerPath + u'.' + propName;
}

String TCollection::GetPropName() const {
  TPersistent* owner = GetOwner();
  if (!owner) return String();
  for (PPropInfo p : GetPropList(owner->ClassType(), TTypeKinds{tkClass}))
    if (p->HasGetter() && GetObjectProp(owner, p) == this) return p->Name;
  return String();
}

void TCollection::InsertItem(TCollectionItem* Item, bool CheckClass) {
  if (CheckClass && !Item->InheritsFrom(FItemClass))
    throw EInvalidCast(u"A %s cannot be an item of a collection of %s", {Item->ClassName(), FItemClass->ClassName()});
  FItems.push_back(Item);
  Item->FCollection = this;
  Item->FID = FNextID++;
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  Notify(Item, cnExtracting);
  auto it = std::find(FItems.rbegin(), FItems.rend(), Item);
  if (it != FItems.rend()) FItems.erase(std::next(it).base());
  Item->FCollection = nullptr;
  Changed();
}

// ---- TOwnedCollection ----

TOwnedCollection::TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
    : TCollection(ItemClass), FOwner(AOwner) {}

namespace detail {
void ClassesInitialization() {
  RegisterPropertiesLazily<TComponent>();
  RegisterClasses({TPersistent::StaticClass(), TComponent::StaticClass(), TCollection::StaticClass(),
                   TCollectionItem::StaticClass(), TOwnedCollection::StaticClass()});
}
}  // namespace detail
