// The bindings map shown by the SDL backend on a real X server: the screenshot is kept as test
// output (a PPM file beside the test program), and compared with the same control painted
// offscreen, with the routed links and with the object the links must go around; and the link
// editor's legend in its grey.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

#include "os/OS.Backend.h"
#include "rtl/RTL.Numbers.h"
#include "os/OS.Windows.h"
#include "support/DisplayLoop.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditor.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditorClasses.h"
#include "zephse/bindings/ZEPHSE.Bindings.Map.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"

namespace {

uint32_t Rgb(TColor C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

class BindingsMapX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  }
  void TearDown() override {
    Free(Form);
    for (TObject* o : Objects) Free(o);
    Settle();
  }
  TTestElement* Element(const String& Name) {
    auto* e = Create<TTestElement>(static_cast<TComponent*>(nullptr));
    e->SetName(Name);
    Objects.push_back(e);
    return e;
  }
  std::vector<TObject*> Objects;
  TZEPHSEBindingsMapForm* Form = nullptr;
};

TEST_F(BindingsMapX11, TheMapOnScreenMatchesTheOffscreenPaintAndAvoidsTheMiddleObject) {
  auto* source = new TTestProvider(nullptr, u"prvSource");
  source->Provider()->RegisterService(u"Title", new TTextService(u"Song"));
  source->Provider()->RegisterService(u"Volume", new TIntegerService(3));
  Objects.push_back(source);
  // A consumer in the first column linked to the source in the last one, with a mixed object
  // in the column between them, and a cycle below it.
  TTestElement* consumer = Element(u"elConsumer");
  TTestElement* middle = Element(u"elMiddle");
  TTestElement* x = Element(u"elCycleX");
  TTestElement* y = Element(u"elCycleY");
  consumer->Pins()->AddLink(source, u"Title", u"DisplayValue");
  consumer->Pins()->AddLink(middle, u"Position", u"Level");
  middle->Pins()->AddLink(source, u"Volume", u"Checked");
  consumer->Pins()->AddLink(x, u"Position", u"Position");
  x->Pins()->AddLink(y, u"Checked", u"DisplayValue");
  y->Pins()->AddLink(x, u"Checked", u"Level");

  Form = TZCLCustomForm::CreateDialog<TZEPHSEBindingsMapForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(40, 30, 980, 600);
  Form->Build(consumer);
  Form->Show();
  Settle();
  TZCLBindingDiagram* map = Form->GetMap();
  TZCLBindingDiagramSubClassViewInfo* root = map->GetDiagramSubClass()->GetRoot();
  ASSERT_EQ(map->GetData()->ObjectCount(), 5) << "the cycle shows each object once";

  // The control painted offscreen, as the headless backend shows it.
  const Integer w = map->GetWidth(), h = map->GetHeight();
  TZCLDib dib(w, h);
  map->PaintTo(dib.GetCanvas()->GetHandle(), 0, 0);
  auto offscreen = [&](Integer X, Integer Y) {
    const TZCLPixel32 p = dib.GetColors()[dib.CoordToIndex(X, Y)];
    return (uint32_t(p.R) << 16) | (uint32_t(p.G) << 8) | p.B;
  };
  const TPoint origin = map->ClientToScreen(TPoint(0, 0));

  TXwdImage image;
  std::string error;
  Integer differences = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    Settle();
    error.clear();
    if (!CaptureScreen(DisplayTestServer().Display(), image, error)) continue;
    differences = 0;
    for (Integer py = 0; py < h; ++py)
      for (Integer px = 0; px < w; ++px) differences += image.Pixel(origin.X + px, origin.Y + py) != offscreen(px, py);
    if (differences == 0) break;
  }
  ASSERT_TRUE(error.empty()) << error;
  const std::string path = "zephse-bindings-map-x11.ppm";
  SavePpm(image, path);
  std::printf("screenshot of the bindings map: %s (%dx%d)\n", path.c_str(), image.Width, image.Height);
  EXPECT_EQ(differences, 0) << "the client area on screen equals the offscreen paint";

  // Every routed path shows its link colour (links that share a grid line cover each other in
  // part, so somewhere along the path rather than on every segment).
  const TPoint content(origin.X + root->GetClientBounds().Left - root->GetViewport().X,
                       origin.Y + root->GetClientBounds().Top - root->GetViewport().Y);
  for (TZCLBindingDiagramLinkViewInfo* link : root->GetLinks()) {
    Integer shown = 0;
    for (Integer i = 1; i < link->Path.GetCount(); ++i) {
      const TPoint a = link->Path[i - 1], b = link->Path[i];
      if (a.X != b.X && a.Y != b.Y) continue;
      for (Integer px = std::min(a.X, b.X); px <= std::max(a.X, b.X); ++px)
        for (Integer py = std::min(a.Y, b.Y); py <= std::max(a.Y, b.Y); ++py)
          shown += image.Pixel(content.X + px, content.Y + py) == Rgb(link->Color);
    }
    EXPECT_GT(shown, 0) << "a link of " << link->Path.GetCount() << " points";
  }
  // No link pixel inside the middle object.
  TZCLBindingDiagramObjectViewInfo* mid = nullptr;
  for (TZCLBindingDiagramObjectViewInfo* o : root->GetObjects())
    if (o->Object->GetCaption().rfind(u"elMiddle", 0) == 0) mid = o;
  ASSERT_NE(mid, nullptr);
  // Objects are painted over the links, so the routes themselves must keep out of it.
  Integer inside = 0;
  for (TZCLBindingDiagramLinkViewInfo* link : root->GetLinks()) {
    if (link->Source->Owner == mid || link->Target->Owner == mid) continue;  // its own links end at it
    for (Integer i = 1; i < link->Path.GetCount(); ++i) {
      const TPoint a = link->Path[i - 1], b = link->Path[i];
      const TRect segment(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1);
      const TRect& m = mid->Bounds;
      inside += segment.Left < m.Right && m.Left < segment.Right && segment.Top < m.Bottom && m.Top < segment.Bottom;
    }
  }
  EXPECT_EQ(inside, 0);
}

// The link editor's legend on screen is grey text, headings and all: the UI skin's disabled label
// colour shows in it and the plain text colour nowhere.
TEST(LinkEditorX11, TheLegendShowsInGrey) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  auto* presenter = Create<TZEPHSEBindingLinkMathPresenter>();
  presenter->GetVariables() = TZEPHSEExpVariables{TZEPHSEExpVariable(u"Value")};
  auto* form = TZCLCustomForm::CreateDialog<TZEPHSEBindingLinkEditorForm>(nullptr);
  form->SetLeft(40);
  form->SetTop(30);
  form->Prepare(presenter, u"Value", nullptr);
  form->Show();
  Settle();
  TZCLFormattedLabel* legend = form->GetLegend();
  const uint32_t grey = Rgb(ColorToRGB(legend->GetStyle()->GetColorTextDisabled()->GetAsColor()));
  const uint32_t plain = Rgb(ColorToRGB(form->GetResultLabel()->GetStyle()->GetColorText()->GetAsColor()));
  const TPoint origin = legend->ClientToScreen(TPoint(0, 0));
  const Integer w = legend->GetWidth(), h = legend->GetHeight();
  TXwdImage image;
  std::string error;
  Integer greys = 0, plains = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    Settle();
    error.clear();
    if (!CaptureScreen(DisplayTestServer().Display(), image, error)) continue;
    greys = plains = 0;
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) {
        const uint32_t p = image.Pixel(origin.X + x, origin.Y + y);
        greys += p == grey;
        plains += p == plain;
      }
    if (greys > 20) break;
  }
  Free(form);
  Free(presenter);
  Settle();
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_NE(grey, plain);
  EXPECT_GT(greys, 20);
  EXPECT_EQ(plains, 0);
}

// On the display, with its fonts, the link editor's template group holds its whole edit at 100 %
// and at 150 %.
TEST(LinkEditorX11, TheTemplateGroupHoldsItsEditAtEveryZoom) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  auto* presenter = Create<TZEPHSEBindingLinkMathPresenter>();
  presenter->GetVariables() = TZEPHSEExpVariables{TZEPHSEExpVariable(u"Value")};
  for (Integer ppi : {96, 144}) {
    auto* form = TZCLCustomForm::CreateDialog<TZEPHSEBindingLinkEditorForm>(nullptr);
    const String format = u"%Value% dB";
    form->Prepare(presenter, u"Value", &format);
    if (form->GetCurrentPPI() != ppi) form->ScaleForPPI(ppi);
    form->SetLeft(40);
    form->SetTop(30);
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return form->HandleAllocated() && IsWindowVisible(form->GetHandle()); }));
    Settle();
    TZCLGroupBox* group = form->GetTemplateGroup();
    const TRect edit = form->GetFormatLineEdit()->GetBoundsRect();
    EXPECT_TRUE(group->GetVisible());
    EXPECT_GT(edit.Height(), 0) << ppi;
    EXPECT_GE(edit.Top, 0) << ppi;
    EXPECT_LE(edit.Bottom, group->GetClientRect().Bottom) << ppi;
    EXPECT_LE(group->GetClientRect().Bottom - edit.Bottom, MulDiv(12, ppi, 96)) << ppi;
    Free(form);
    Settle();
  }
  Free(presenter);
}

}  // namespace
