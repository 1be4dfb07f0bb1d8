#include <gtest/gtest.h>

#include "zse/engine/ZSE.Casts.h"

namespace {

struct TBase {
  virtual ~TBase() = default;
  int Tag = 0;
};
struct TOther {
  virtual ~TOther() = default;
  int Other = 0;
};
// The wanted base sits behind another one in some classes, so that the cast moves the pointer.
struct TWanted {
  virtual ~TWanted() = default;
  int Wanted = 0;
};
struct TFirst : TBase, TWanted {};
struct TSecond : TBase, TOther, TWanted {};
struct TThird : TBase {};
struct TFourth : TBase, TOther {};
struct TFifth : TBase, TWanted {
  int Extra = 0;
};
struct TSixth : TFifth {};

TEST(ZseCasts, CachedCastsAgreeWithDynamicCastWhileLayoutsAlternate) {
  // More layouts than the cache remembers, visited in turns and out of order.
  TFirst first;
  TSecond second;
  TThird third;
  TFourth fourth;
  TFifth fifth;
  TSixth sixth;
  TBase* objects[] = {&first, &second, &third, &fourth, &fifth, &sixth};
  const size_t order[] = {0, 1, 0, 1, 2, 3, 4, 5, 0, 5, 1, 4, 2, 2, 3, 0, 1, 2, 3, 4, 5, 5, 0};
  for (int round = 0; round < 3; ++round)
    for (size_t i : order) {
      TBase* object = objects[i];
      EXPECT_EQ((CachedDynamicCast<TWanted>(object)), dynamic_cast<TWanted*>(object)) << "object " << i;
      EXPECT_EQ((CachedDynamicCast<TOther>(object)), dynamic_cast<TOther*>(object)) << "object " << i;
    }
  EXPECT_EQ(CachedDynamicCast<TWanted>(static_cast<TBase*>(nullptr)), nullptr);
}

}  // namespace
