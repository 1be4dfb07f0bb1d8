#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"

namespace {

TEST(ScriptableCounter, ScriptChangesEveryNewPosition) {
  const struct {
    const Char* Body;
    Integer Set;
    Integer Position;
  } cases[] = {
      {u"State := State + 5;", 3, 8},
      {u"State := State + 5;", 7, 2},
      {u"State := -1;", 4, 9},
      {u"", 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Body));
    TOwned<TZSEScriptableOperatorCounter> counter(Create<TZSEScriptableOperatorCounter>(nullptr), &Free);
    counter->SetModule(10);
    counter->GetScript()->SetText(String(u"procedure Execute(var State: Integer);\r\nbegin\r\n") + c.Body +
                                  u"\r\nend;");
    TAttached client(counter.get());
    counter->SetPosition(c.Set);
    EXPECT_EQ(counter->GetPosition(), c.Position);
    EXPECT_EQ(client.Take(), TNames{u"Position"});
  }
}

TEST(ScriptableEventHandler, ScriptWithoutExecuteIgnoresEvents) {
  TOwned<TZSEScriptableEventHandler> handler(Create<TZSEScriptableEventHandler>(nullptr), &Free);
  handler->GetScript()->SetText(u"procedure Other;\r\nbegin\r\nend;");
  EXPECT_NO_THROW(handler->Execute(handler.get(), nullptr));
  handler->GetScript()->SetText(u"procedure Execute(Sender, Arguments: TComponent);\r\nbegin\r\nend;");
  EXPECT_NO_THROW(handler->Execute(handler.get(), nullptr));
}

}  // namespace
