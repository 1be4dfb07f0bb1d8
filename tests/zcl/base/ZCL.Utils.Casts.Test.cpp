#include <gtest/gtest.h>

#include <vector>

#include "rtl/RTL.Interfaces.h"
#include "rtl/RTL.Objects.h"
#include "zcl/base/ZCL.Utils.Casts.h"

namespace {

// Classes enough to share the remembered slots, with the object's TObject at different offsets
// from its IInterface, and one without an IInterface at all.
class TPlainObject : public TObject {
  ZCL_CLASS(TPlainObject, TObject)
};

template <int N>
class TNumbered : public TNoRefCountObject {
  ZCL_CLASS(TNumbered, TNoRefCountObject)
 public:
  char Filler[N * 8] = {};
};

struct TOtherBase {
  virtual ~TOtherBase() = default;
  long Field = 0;
};

// TObject is not the first base: its address is not the object's.
class TSecondBase : public TOtherBase, public TNoRefCountObject {
  ZCL_CLASS(TSecondBase, TNoRefCountObject)
};

// Asks while its constructor runs, inside a derived class: the table is the base's of that moment.
class TAsksWhileBuilt : public TNoRefCountObject {
  ZCL_CLASS(TAsksWhileBuilt, TNoRefCountObject)
 public:
  TAsksWhileBuilt() {
    TObject* self = this;
    Remembered = ZCLInterfaceOf(self);
    Searched = dynamic_cast<IInterface*>(self);
  }
  IInterface* Remembered = nullptr;
  IInterface* Searched = nullptr;
};

class TBuiltInside : public TOtherBase, public TAsksWhileBuilt {
  ZCL_CLASS(TBuiltInside, TAsksWhileBuilt)
};

template <int... N>
void AddNumbered(std::vector<TObject*>& Objects, std::integer_sequence<int, N...>) {
  (Objects.push_back(Create<TNumbered<N>>()), ...);
}

TEST(Casts, CachedCastsAnswerAsTheSearchDoes) {
  std::vector<TObject*> objects;
  AddNumbered(objects, std::make_integer_sequence<int, 40>());
  objects.push_back(Create<TPlainObject>());
  objects.push_back(Create<TSecondBase>());
  objects.push_back(Create<TNumbered<3>>());
  objects.push_back(Create<TPlainObject>());
  objects.push_back(Create<TSecondBase>());
  auto check = [](TObject* Object) {
    EXPECT_EQ(ZCLInterfaceOf(Object), dynamic_cast<IInterface*>(Object));
    EXPECT_EQ(ZCLCachedCast<TSecondBase>(Object), dynamic_cast<TSecondBase*>(Object));
    EXPECT_EQ(ZCLCachedCast<TOtherBase>(Object), dynamic_cast<TOtherBase*>(Object));
    const TObject* constant = Object;
    EXPECT_EQ(ZCLCachedCast<TNoRefCountObject>(constant), dynamic_cast<const TNoRefCountObject*>(constant));
  };
  // Forwards, backwards and alternating: remembered slots are filled, hit and taken over.
  for (int round = 0; round < 3; ++round) {
    for (TObject* object : objects) check(object);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) check(*it);
    for (size_t i = 0; i + 1 < objects.size(); i += 2)
      for (TObject* object : {objects[i], objects[i + 1], objects[i], objects[i + 1]}) check(object);
  }
  EXPECT_EQ(ZCLInterfaceOf(objects[40]), nullptr);
  EXPECT_NE(ZCLInterfaceOf(objects[41]), nullptr);
  EXPECT_EQ(ZCLInterfaceOf(static_cast<TObject*>(nullptr)), nullptr);
  // An interface pointer is its own answer.
  IInterface* intf = ZCLInterfaceOf(objects[0]);
  EXPECT_EQ(ZCLInterfaceOf(intf), intf);
  for (TObject* object : objects) Free(object);
}

TEST(Casts, InterfaceOfDuringConstruction) {
  // The same base built alone and inside another class: two tables, two answers.
  for (int i = 0; i < 2; ++i) {
    auto* inside = Create<TBuiltInside>();
    EXPECT_EQ(inside->Remembered, inside->Searched);
    EXPECT_EQ(ZCLInterfaceOf(static_cast<TObject*>(inside)), dynamic_cast<IInterface*>(static_cast<TObject*>(inside)));
    auto* alone = Create<TAsksWhileBuilt>();
    EXPECT_EQ(alone->Remembered, alone->Searched);
    Free(inside);
    Free(alone);
  }
}

}  // namespace
