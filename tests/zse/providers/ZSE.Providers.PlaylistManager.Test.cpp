#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "zcl/base/ZCL.MUI.h"
#include "zse/providers/ZSE.Providers.PlaylistManager.h"

namespace {

TEST(QueueProvider, HintNamesTheState) {
  const String head = LangGet(u"ZEPH", u"N20", String()) + u" [";
  EXPECT_EQ(TZSEProviderQueue::Hint(false), head + LangGetMsgPart(17, 0) + u"]");
  EXPECT_EQ(TZSEProviderQueue::Hint(true), head + LangGetMsgPart(17, 1) + u"]");
}

TEST(QueueProvider, QueueChangesAnnounceEveryService) {
  TOwned<TZSEProviderQueue> provider(Create<TZSEProviderQueue>(nullptr), &Free);
  TAttached client(provider.get());
  provider->ControllerChanged(zpccPlayingStorage);
  EXPECT_TRUE(client.Take().empty());
  provider->ControllerChanged(zpccQueue);
  const TNames names = client.Take();
  EXPECT_NE(std::find(names.begin(), names.end(), u"Enabled"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"Size"), names.end());
}

}  // namespace
