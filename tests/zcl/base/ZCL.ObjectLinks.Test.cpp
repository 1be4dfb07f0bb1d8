/*
 * Checks the records kept about an object from outside it: weak references, remove listeners,
 * extensions and links to other objects. A test typically makes an ownerless component, registers
 * something on it, frees it by hand, then inspects the variables that should have been cleared or
 * the log that the listeners wrote. Logs are held by reference, so each is declared ahead of the
 * objects and listeners that write to it. Shapes with different Id values show who answered an
 * extension query.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Base.TestUtil.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.ObjectLinks.h"

namespace {

// Logs its tag and the name of the object it is told about (which must still be whole).
class TListener : public TInterfacedObject, public IZCLObjectRemoveNotify {
  RTL_INTERFACES(TInterfacedObject, IZCLObjectRemoveNotify)
  TListener(std::vector<std::string>& Log, std::string Tag) : FLog(Log), FTag(std::move(Tag)) {}
  void OnRemove(TObject* Object) override {
    // The cast is unchecked and holds only because each object these listeners are registered on
    // comes from Named. Reading the name here also proves that listeners run before the
    // component's name is torn down.
    FLog.push_back(FTag + ":" + StringToUTF8(static_cast<TComponent*>(Object)->GetName()));
  }

 private:
  std::vector<std::string>& FLog;
  std::string FTag;
};

IPtr<IZCLObjectRemoveNotify> Listener(std::vector<std::string>& Log, std::string Tag) {
  return Create<TListener>(Log, std::move(Tag));
}

TZCLComponent* Named(const Char* Name) {
  auto* c = Create<TZCLComponent>(nullptr);
  c->SetName(Name);
  return c;
}

TEST(ZclObjectLinks, WeakReferencesReadNullAfterDestruction) {
  auto* obj = Named(u"Obj");
  TZCLComponent *a = nullptr, *b = nullptr;
  // Registering also assigns: a goes in null and comes out pointing to obj.
  TZCLObjectLinks::RegisterWeakReference(obj, a);
  TZCLObjectLinks::RegisterWeakReference(obj, b);
  TZCLObjectLinks::RegisterWeakReference(obj, b);  // twice: needs two unregistrations
  EXPECT_EQ(a, obj);
  TZCLObjectLinks::UnregisterWeakReference(b);
  EXPECT_EQ(b, nullptr);
  // Set by hand because the unregistration cleared it. Without this line the last check would pass
  // even if b's remaining registration had been lost, since b would already be null.
  b = obj;  // still registered once
  Free(obj);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  TZCLComponent* copy = Named(u"X");
  TZCLComponent* never = copy;  // unregistering clears even a variable never registered
  TZCLObjectLinks::UnregisterWeakReference(never);
  EXPECT_EQ(never, nullptr);
  TZCLComponent* empty = nullptr;
  TZCLObjectLinks::UnregisterWeakReference(empty);
  Free(copy);
}

TEST(ZclObjectLinks, PlainComponentsTakePartThroughFreeNotification) {
  auto* plain = Create<TComponent>(nullptr);
  TComponent* ref = nullptr;
  TZCLObjectLinks::RegisterWeakReference(plain, ref);
  Free(plain);
  EXPECT_EQ(ref, nullptr);

  auto* other = Create<TObject>();
  TObject* objRef = nullptr;
  EXPECT_EQ(RaisedMessage<Exception>([&] { TZCLObjectLinks::RegisterWeakReference(other, objRef); }),
            "Object must implement the IZCLObjectLinksSupport interface");
  // A refused registration must leave the variable as it was, so support has to be tested before
  // anything is assigned.
  EXPECT_EQ(objRef, nullptr);
  // The object lacks link support too, yet the complaint is about nil, so the nil check has to
  // come first.
  EXPECT_EQ(RaisedMessage<Exception>([&] { TZCLObjectLinks::Link(other, nullptr); }), "Objects must not be nil");
  TZCLObjectLinks::Release(other);  // no record: nothing
  Free(other);
}

TEST(ZclObjectLinks, RemoveListenersRunNewestFirstExactlyOnce) {
  std::vector<std::string> log;
  auto* obj = Named(u"Obj");
  auto* other = Named(u"Other");
  auto first = Listener(log, "first"), second = Listener(log, "second"), gone = Listener(log, "gone");
  TZCLObjectLinks::RegisterRemoveListener(obj, first);
  TZCLObjectLinks::RegisterRemoveListener(obj, gone);
  TZCLObjectLinks::RegisterRemoveListener(obj, second);
  TZCLObjectLinks::RegisterRemoveListener(other, gone);
  // Had the listener stayed on either record, freeing that object would have added a "gone" entry.
  TZCLObjectLinks::UnregisterRemoveListener(gone, nullptr);  // from every record
  Free(obj);
  Free(other);
  EXPECT_EQ(log, (std::vector<std::string>{"second:Obj", "first:Obj"}));
  TZCLObjectLinks::Release(obj);  // the record is gone: nobody is told twice
  EXPECT_EQ(log.size(), 2u);
}

TEST(ZclObjectLinks, ListenersLeftAfterManyUnregistrationsRunNewestFirst) {
  // Unregistered in the order they came, newest first, every other one; one listener twice.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8}, {9, 8, 7, 6, 5, 4}, {0, 2, 4, 6, 8, 1}, {3, 3, 0, 1, 2, 4, 5}};
  for (const std::vector<int>& order : orders) {
    std::vector<std::string> log;
    auto* obj = Named(u"Obj");
    std::vector<IPtr<IZCLObjectRemoveNotify>> listeners;
    for (int i = 0; i < 10; ++i) listeners.push_back(Listener(log, std::to_string(i)));
    for (const auto& l : listeners) TZCLObjectLinks::RegisterRemoveListener(obj, l);
    TZCLObjectLinks::RegisterRemoveListener(obj, listeners[3]);  // 3 twice: twice to go
    std::vector<int> left = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3};
    for (int i : order) {
      TZCLObjectLinks::UnregisterRemoveListener(listeners[size_t(i)], obj);
      // std::find hits the oldest entry, so the model demands that unregistering drops the
      // earliest of two equal registrations. After 0 to 8 are taken off, {9, 3} is left and the
      // log must read 3, then 9; dropping the newer 3 instead would give 9, then 3.
      left.erase(std::find(left.begin(), left.end(), i));
    }
    Free(obj);
    std::vector<std::string> expected;
    for (auto it = left.rbegin(); it != left.rend(); ++it) expected.push_back(std::to_string(*it) + ":Obj");
    EXPECT_EQ(log, expected) << "first unregistered " << order[0];
  }
}

TEST(ZclObjectLinks, RecordsOfManyObjectsStayFoundAsOthersGo) {
  // Objects freed in several orders among hundreds that have records: each one left is still
  // found (its listener told, its reference cleared) once it goes, and none of the freed is told.
  const std::vector<std::function<bool(int)>> freedFirst = {
      [](int i) { return i % 3 == 0; }, [](int i) { return i < 150; }, [](int i) { return i >= 150; },
      [](int i) { return i % 7 != 0; }};
  for (size_t k = 0; k < freedFirst.size(); ++k) {
    std::vector<std::string> log;
    std::vector<TZCLComponent*> objects;
    // Sized in full before any registration because the records refer to the variables themselves;
    // growing the vector later could move the elements away from them.
    std::vector<TZCLComponent*> refs(300, nullptr);
    for (int i = 0; i < 300; ++i) {
      objects.push_back(Named((u"O" + IntToStr(i)).c_str()));
      // The listener is passed as a temporary, so after this call only the reference held by the
      // record keeps it alive.
      TZCLObjectLinks::RegisterRemoveListener(objects.back(), Listener(log, "L"));
      TZCLObjectLinks::RegisterWeakReference(objects.back(), refs[size_t(i)]);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i)
      if (freedFirst[k](i)) {
        Free(objects[size_t(i)]);
        EXPECT_EQ(refs[size_t(i)], nullptr) << k << " " << i;
        expected.push_back("L:O" + std::to_string(i));
      }
    for (int i = 299; i >= 0; --i)
      if (!freedFirst[k](i)) {
        // Read before the free: a reference already null here would mean that freeing some other
        // object had disturbed this one's record.
        EXPECT_EQ(refs[size_t(i)], objects[size_t(i)]) << k << " " << i;
        Free(objects[size_t(i)]);
        EXPECT_EQ(refs[size_t(i)], nullptr) << k << " " << i;
        expected.push_back("L:O" + std::to_string(i));
      }
    EXPECT_EQ(log, expected) << k;
  }
}

// A listener its owner frees; it unregisters as it goes.
class TOwnedListener : public TZCLUnknownObject, public IZCLObjectRemoveNotify {
  RTL_INTERFACES(TZCLUnknownObject, IZCLObjectRemoveNotify)
 public:
  TOwnedListener(TObject* AObject, std::vector<std::string>& Log, std::string Tag)
      : FObject(AObject), FLog(Log), FTag(std::move(Tag)) {
    // Registration happens on construction, so the order of creation decides the order of telling.
    TZCLObjectLinks::RegisterRemoveListener(FObject, this);
  }
  // This may run in the middle of a notification round, when OnTold frees listeners, and has to
  // take the listener out of that round before its memory goes.
  ~TOwnedListener() override { TZCLObjectLinks::UnregisterRemoveListener(this, FObject); }
  void OnRemove(TObject*) override {
    FLog.push_back(FTag);
    // Must stay the last statement, since OnTold may free this very object.
    if (OnTold) OnTold();
  }
  std::function<void()> OnTold;

 private:
  TObject* FObject;
  std::vector<std::string>& FLog;
  std::string FTag;
};

TEST(ZclObjectLinks, ListenersFreedWhileTheyAreToldAreSkippedAndNotTouched) {
  std::vector<std::string> log;
  auto* obj = Named(u"Obj");
  auto* last = Create<TOwnedListener>(obj, log, "last");
  auto* middle = Create<TOwnedListener>(obj, log, "middle");
  auto* first = Create<TOwnedListener>(obj, log, "first");  // newest: told first
  // The first listener's work frees the others and itself (a window closing with its parts).
  first->OnTold = [&] {
    Free(last);
    Free(middle);
    // Freed last because the running closure is stored in first->OnTold and dies with it; the
    // other captured pointers must have been read by then.
    Free(first);
  };
  Free(obj);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

struct IShape : virtual IInterface {
  RTL_INTERFACE(IShape, IInterface, "{0B1E0C44-2F0A-4C6A-9D1B-3C5D7E9F1A10}")
  virtual int Id() = 0;
};
class TShape : public TInterfacedObject, public IShape {
  RTL_INTERFACES(TInterfacedObject, IShape)
  explicit TShape(int AId) : FId(AId) {}
  int Id() override { return FId; }
  int FId;
};
class TShapeComponent : public TZCLComponent, public IShape {
  ZCL_CLASS(TShapeComponent, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IShape)
  explicit TShapeComponent(TComponent* AOwner) : TZCLComponent(AOwner) {}
  int Id() override { return 99; }
};

TEST(ZclObjectLinks, ExtensionsAnswerNewestFirstThenLinkedObjects) {
  auto* obj = Named(u"Obj");
  auto* buddy = Create<TShapeComponent>(nullptr);
  EXPECT_EQ(TZCLObjectLinks::GetExtension<IShape>(obj), nullptr);
  TZCLObjectLinks::Link(obj, buddy);
  EXPECT_EQ(TZCLObjectLinks::GetExtension<IShape>(obj)->Id(), 99);
  TZCLObjectLinks::RegisterExtension(obj, IPtr<IShape>(Create<TShape>(1)));
  TZCLObjectLinks::RegisterExtension(obj, IPtr<IShape>(Create<TShape>(2)));
  // Both extensions and the linked buddy could answer; the later extension wins over the earlier
  // one and over the link.
  EXPECT_EQ(TZCLObjectLinks::GetExtension<IShape>(obj)->Id(), 2);
  EXPECT_FALSE(TZCLObjectLinks::GetExtension(buddy, IZCLObjectRemoveNotify::IID, nullptr));
  // Link was called with obj first, yet the query starting at buddy reaches obj, so a link works
  // in both directions.
  EXPECT_TRUE(TZCLObjectLinks::GetExtension(buddy, IZCLObjectLinksSupport::IID, nullptr));  // obj supports it

  auto* lone = Named(u"Lone");
  auto* partner = Create<TShapeComponent>(nullptr);
  TZCLObjectLinks::Link(lone, partner);
  Free(partner);  // unlinked: the query no longer reaches it
  EXPECT_EQ(TZCLObjectLinks::GetExtension<IShape>(lone), nullptr);
  Free(lone);
  Free(buddy);
  Free(obj);
}

TEST(ZclObjectLinks, CollectionItemsReleaseTheirRecords) {
  TCollection coll(TZCLCollectionItem::StaticClass());
  TCollectionItem* item = coll.Add();
  TCollectionItem* ref = nullptr;
  TZCLObjectLinks::RegisterWeakReference(item, ref);
  // The collection destroys the item itself, so the reference has to be cleared by the item's own
  // teardown.
  coll.Delete(0);
  EXPECT_EQ(ref, nullptr);
}

}  // namespace
