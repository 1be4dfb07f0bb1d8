/*
 * Checks that a scroll bar bound to a service takes its range, page, step and position from it.
 * The source component registers the service with its own binding provider under a name, the bar
 * links to that name, and ReadScrollInfo pulls the values into the bar's engine.
 */
#include <gtest/gtest.h>

#include "zse/controls/ZSE.Controls.ScrollBar.h"
#include "zcl/base/ZCL.Classes.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

namespace {

class TScrollService : public TZCLUnknownObject, public IZSEBindingServiceActionScroll {
  ZCL_CLASS(TScrollService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceActionScroll)
 public:
  Integer Page = 100;
  Integer Position = 0;
  void GetScrollInfo(Integer& Max, Integer& Min, Integer& APage, Integer& Step, Integer& Pos) override {
    Max = 100, Min = 0, APage = Page, Step = 3, Pos = Position;
  }
  void SetPosition(Integer& Value) override { Position = Value; }
};

class TScrollSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TScrollSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TScrollSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Viewport", Service);
  }
  ~TScrollSource() override { Free(GetProvider()); }
  TScrollService* Service = new TScrollService();  // owned by the provider
};

TEST(ScrollBar, EnabledWhileThePageFitsTheRange) {
  TScrollSource* source = Create<TScrollSource>(nullptr);
  TZSEScrollBar* bar = Create<TZSEScrollBar>(nullptr);
  bar->SetBounds(TRect(0, 0, 100, 10));
  bar->GetBindings()->AddLink(source, u"Viewport", u"Action");
  // A page equal to the whole range of 100 still leaves the bar enabled; 101 is one too many. The
  // page of 20 comes last because the checks after the loop depend on it: 100 - 20 = 80.
  const std::pair<Integer, bool> pages[] = {{100, true}, {101, false}, {20, true}};
  for (auto [page, enabled] : pages) {
    source->Service->Page = page;
    source->Service->Position = 30;
    bar->ReadScrollInfo();
    EXPECT_EQ(bar->GetEnabled(), enabled) << page;
  }
  EXPECT_EQ(bar->GetEngine()->GetMax(), 80);  // a thumb that cannot stretch takes the page off the range
  EXPECT_EQ(bar->GetEngine()->GetPosition(), 30);
  EXPECT_EQ(bar->GetEngine()->GetSmallChange(), 3);
  bar->SetOrientation(oVertical);
  EXPECT_EQ(bar->GetEngine()->GetKind(), sbVertical);
  EXPECT_EQ(bar->GetEngine()->GetPosition(), 30);
  // The bar goes first, since its link refers to the source.
  Free(bar);
  Free(source);
}

}  // namespace
