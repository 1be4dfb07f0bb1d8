// A spin edit of the built-in skin on a real X server shows its number in the middle of the box
// between its two buttons (the screenshot is kept as test output).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "../UiTestSupport.h"
#include "support/DisplayLoop.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"

namespace {

TEST(SpinEditX11, TheNumberStandsCentredBetweenTheButtons) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  TOwned<TZCLResourceCollection> skin(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(false));
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 150, 220, 60);
  form->SetColor(clWhite);
  auto* spin = Create<TZCLSpinEdit>(form.get());
  spin->SetResourceCollection(skin.get());
  spin->SetParent(form.get());
  spin->SetBounds(10, 10, 160, 23);
  spin->SetValue(Variant(Integer(7)));
  form->Show();

  TZCLInnerEdit* edit = spin->GetInnerEdit();
  TXwdImage image;
  std::string error;
  Integer first = -1, last = -1, width = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits until the number shows; its ink is what differs from the edit's first column.
  while (first < 0 && std::chrono::steady_clock::now() < deadline) {
    Settle();
    error.clear();
    if (!CaptureScreen(DisplayTestServer().Display(), image, error)) continue;
    const TPoint origin = edit->ClientToScreen(TPoint(0, 0));
    width = edit->GetClientWidth();
    const Integer height = edit->GetClientHeight();
    const uint32_t back = image.Pixel(origin.X, origin.Y + height / 2);
    for (Integer x = 0; x < width; ++x)
      for (Integer y = 0; y < height; ++y)
        if (image.Pixel(origin.X + x, origin.Y + y) != back) {
          if (first < 0) first = x;
          last = x;
          break;
        }
  }
  ASSERT_TRUE(error.empty()) << error;
  SavePpm(image, "zcl-spin-edit-x11.ppm");
  std::printf("screenshot of the spin edit: zcl-spin-edit-x11.ppm (%dx%d)\n", image.Width, image.Height);
  ASSERT_GE(first, 0) << "no number shown";
  EXPECT_GT(first, width / 4);
  EXPECT_NEAR(first, width - 1 - last, 3) << "ink from " << first << " to " << last << " of " << width;
}

}  // namespace
