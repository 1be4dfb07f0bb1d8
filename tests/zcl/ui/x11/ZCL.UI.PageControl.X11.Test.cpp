// A page control of the built-in skin on a real X server: switching the skin between light and
// dark repaints the active page (a window of its own) in the new content colour at once.
#include <gtest/gtest.h>

#include <string>

#include "../UiTestSupport.h"
#include "support/DisplayLoop.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"

namespace {

TEST(PageControlX11, TheActivePageTakesTheNewSkinsContentColour) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  TOwned<TZCLResourceCollection> skin(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(false));
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 50, 300, 200);
  auto* pages = Create<TZCLPageControl>(form.get());
  pages->SetResourceCollection(skin.get());
  pages->SetParent(form.get());
  pages->SetAlign(alClient);
  TZCLPageControlPage* page = pages->AddPage(u"First");
  pages->AddPage(u"Second");
  form->Show();
  Settle();

  const std::string& display = DisplayTestServer().Display();
  const TPoint inside = page->ClientToScreen(page->GetClientRect().CenterPoint());
  uint32_t shown = 0;
  std::string error;
  // Waits until the page on screen has the content colour of the skin loaded last.
  const auto showsContentColour = [&] {
    const uint32_t expected = pages->GetStyle()->GetColorContent()->GetValue() & 0xFFFFFF;
    return PumpUntil([&] {
      TXwdImage image;
      if (!CaptureScreen(display, image, error)) return false;
      shown = image.Pixel(inside.X, inside.Y) & 0xFFFFFF;
      return shown == expected;
    }, 5000);
  };
  const uint32_t light = pages->GetStyle()->GetColorContent()->GetValue() & 0xFFFFFF;
  ASSERT_TRUE(showsContentColour()) << std::hex << shown << " " << error;
  skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(true));
  ASSERT_NE(pages->GetStyle()->GetColorContent()->GetValue() & 0xFFFFFF, light);
  EXPECT_TRUE(showsContentColour()) << std::hex << "the page still shows " << shown << " " << error;
}

}  // namespace
