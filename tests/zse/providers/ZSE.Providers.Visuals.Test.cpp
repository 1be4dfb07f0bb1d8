#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ProviderTestSupport.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zse/providers/ZSE.Providers.Visuals.h"

namespace {

class TFakeVisualization : public TInterfacedObject, public IZEPHExtensionEmbeddedVisualization {
  ZCL_CLASS(TFakeVisualization, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionEmbeddedVisualization)
 public:
  explicit TFakeVisualization(const String& AName) : FName(AName) {}
  Cardinal GetFlags() override { return 0; }
  HRESULT GetMaxDisplaySize(Integer&, Integer&) override { return E_NOTIMPL; }
  HRESULT GetName(IPtr<IZEPHString>& Name) override {
    Name = MakePluginString(FName);
    return S_OK;
  }
  HRESULT Initialize(Integer, Integer) override { return S_OK; }
  void Finalize() override {}
  void Click(Integer, Integer, Integer) override {}
  void Draw(HDC, const TZEPHVisualData*) override {}
  void Resize(Integer, Integer) override {}

 private:
  String FName;
};

// Hands out the peaks it holds as the next frame.
class TFrameSource : public TObject {
  ZCL_CLASS(TFrameSource, TObject)
 public:
  void GetData(TObject*, TZEPHVisualData& Data, Integer) {
    Data.Peaks[0] = Left;
    Data.Peaks[1] = Right;
  }
  Single Left = 0, Right = 0;
};

class VisualProvider : public TPlayerFixture {
 protected:
  void SetUp() override {
    TPlayerFixture::SetUp();
    Provider.reset(Create<TZSEProviderVisual>(nullptr));
    Provider->OnGetData = {&Source, &TFrameSource::GetData};
  }
  void TearDown() override {
    Provider.reset();
    TPlayerFixture::TearDown();
  }
  void AddVisualization(const String& Name) {
    IPtr<IInterface> vis(static_cast<IZEPHExtensionEmbeddedVisualization*>(Create<TFakeVisualization>(Name)));
    Provider->GetService()->RegisterExtension(vis.get());
  }
  String Current() { return Provider->GetTextValue(); }
  void Send(Cardinal Message) {
    HRESULT result = E_NOTIMPL;
    Provider->CoreMessage(Message, 0, nullptr, result);
  }

  TFrameSource Source;
  TOwned<TZSEProviderVisual> Provider{nullptr, &Free};
};

TEST_F(VisualProvider, PeaksGiveLevels) {
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  const struct {
    Single Left, Right;
    Integer LevelL, LevelR;
  } cases[] = {{0.5f, 1.2f, 50, 120}, {40.0f, -1.0f, 3000, 0}, {nan, 0.625f, 0, 62}, {0.375f, -nan, 38, 0},
               {std::numeric_limits<Single>::infinity(), 0, 3000, 0}};
  TAttached client(Provider.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LevelL);
    Source.Left = c.Left;
    Source.Right = c.Right;
    Provider->DataTick();
    EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(Provider.get(), u"LevelL")->GetIntegerValue(), c.LevelL);
    EXPECT_EQ(Service<IZSEBindingServiceDataInteger>(Provider.get(), u"LevelR")->GetIntegerValue(), c.LevelR);
    EXPECT_EQ(client.Take(), (TNames{u"LevelL", u"LevelR"}));
  }
}

TEST_F(VisualProvider, DataTimerRunsOnlyWhileBound) {
  EXPECT_FALSE(Provider->GetDataTimer()->GetEnabled());
  {
    TAttached client(Provider.get());
    EXPECT_TRUE(Provider->GetDataTimer()->GetEnabled());
  }
  EXPECT_FALSE(Provider->GetDataTimer()->GetEnabled());
}

TEST_F(VisualProvider, AutoSwitchIntervalIsClampedToAnHour) {
  const Integer cases[][2] = {{0, 1}, {100, 60}, {15, 15}};
  for (const auto& c : cases) {
    Provider->SetAutoSwitchInterval(c[0]);
    EXPECT_EQ(Provider->GetAutoSwitchInterval(), c[1]);
  }
}

TEST_F(VisualProvider, CommandsCycleStopAndStart) {
  AddVisualization(u"one");
  AddVisualization(u"two");
  const struct {
    Cardinal Message;
    const Char* Shown;
  } steps[] = {{12, u"one"}, {12, u"two"}, {12, u""}, {12, u"one"}, {13, u""}, {13, u"two"},
               {58, u""},    {57, u"two"}, {58, u""}, {57, u"two"}};
  for (const auto& s : steps) {
    Send(s.Message);
    EXPECT_EQ(Current(), s.Shown) << s.Message;
  }
}

TEST_F(VisualProvider, FullScreenNeedsAVisualization) {
  IPtr<IZSEBindingServiceAction> action = Service<IZSEBindingServiceAction>(Provider.get(), u"FullScreen");
  action->Execute();
  EXPECT_FALSE(Provider->GetFullScreen());
  AddVisualization(u"one");
  action->Execute();  // selects the first through the next command
  EXPECT_EQ(Current(), u"one");
  EXPECT_TRUE(Provider->GetFullScreen());
  Send(58);
  EXPECT_FALSE(Provider->GetFullScreen());
}

}  // namespace
