/*
 * Tests the hint window that can show up to two further lines, one for a hold action and one for a
 * context action, below the main text. The fixture gives each test its own window. The tests check
 * the scaling of the glyph image, then the measured size against a plain hint window, and last how
 * language references in the texts are resolved.
 */
#include <gtest/gtest.h>

#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zse/engine/ZSE.Hints.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Types.h"

namespace {

struct AdvancedHint : ::testing::Test {
  void SetUp() override { Window = Create<TZSEAdvancedHintWindow>(static_cast<TComponent*>(nullptr)); }
  void TearDown() override { Free(Window); }
  TZSEAdvancedHintWindow* Window = nullptr;
};

TEST_F(AdvancedHint, GlyphsComeFromTheBuiltInImageAtEveryDPI) {
  TZSETexture* glyphs = Window->GetGlyphTexture();
  for (Integer dpi : {96, 144, 192}) {
    Window->SetTargetDPI(dpi);
    glyphs->GetImage(dpi, TZCLBoolean::Default);
    ASSERT_NE(glyphs->GetCurrentImage(), nullptr);
    EXPECT_EQ(glyphs->GetFrameCount(), 3);
    // Frames scale from 8 pixels at 96 DPI: 8 * 144 / 96 = 12, and 16 at 192.
    EXPECT_EQ(glyphs->GetFrameSize(), TSize(8 * dpi / 96, 8 * dpi / 96)) << dpi;
  }
}

TEST_F(AdvancedHint, FurtherLinesWidenAndHeightenTheHint) {
  auto* plain = Create<TZSEHintWindow>(static_cast<TComponent*>(nullptr));
  const TRect base = plain->CalcHintRect(300, u"Play", nullptr);
  Free(plain);
  struct Case {
    bool WithData;
    const char16_t* Hold;
    const char16_t* Context;
    bool Extra;
    Integer Lines;
  };
  const Case cases[] = {{false, u"", u"", false, 0},
                        {true, u"", u"", false, 0},
                        {true, u"", u"Menu", true, 1},
                        {true, u"Hold: stop", u"", true, 1},
                        {true, u"Hold: stop", u"Menu", true, 2}};
  for (const Case& c : cases) {
    TZSEHintData data;
    data.Text = u"Play";
    data.HoldActionText = c.Hold;
    data.ContextActionText = c.Context;
    const TRect r = Window->CalcHintRect(300, u"Play", c.WithData ? &data : nullptr);
    // c refers into the array itself, so the subtraction gives the index of the failing case.
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(Window->GetHasExtraLines(), c.Extra);
    if (!c.Extra) {
      // No glyph indent and no extra height without further lines.
      EXPECT_EQ(r, base);
      continue;
    }
    EXPECT_GE(r.Width(), base.Width() + 8 + 5);
    // With one further line the added term is 0, so the hint need only be taller than base; with
    // two it must exceed base by more than 10 pixels.
    EXPECT_GT(r.Height(), base.Height() + (c.Lines - 1) * 10);
    if (c.Lines == 2) { EXPECT_GT(r.Height(), Window->CalcHintRect(300, u"Play", nullptr).Height() * 2); }
  }
}

TEST_F(AdvancedHint, FurtherTextsAreLocalized) {
  LangFile()->WriteString(u"SkinCustoms", u"7", u"Halten: lauter");
  LangFile()->WriteString(u"Hints", u"Menu", u"Rechtsklick: Menü");
  TZSEHintData data;
  data.Text = u"Volume";
  data.HoldActionText = u"@Lng:7;";
  // A reference may name its section before the backslash; the one above, without a section, is
  // looked up in SkinCustoms. The escaped \n after it becomes a CR LF line break.
  data.ContextActionText = u"@Lng:Hints\\Menu;\\nsecond";
  Window->SetHintText(data.Text, &data);
  // The entries go before the checks, so the expected texts must have been resolved within
  // SetHintText, and later tests don't find them.
  LangFile()->DeleteSection(u"SkinCustoms");
  LangFile()->DeleteSection(u"Hints");
  EXPECT_EQ(Window->GetLine1()->GetText(), u"Halten: lauter");
  EXPECT_EQ(Window->GetLine2()->GetText(), u"Rechtsklick: Menü\r\nsecond");
  data.HoldActionText.clear();
  Window->SetHintText(data.Text, &data);
  EXPECT_TRUE(Window->GetLine1()->GetText().empty());
  // Without data the further lines are dropped, including the context text set by the calls
  // before.
  Window->SetHintText(u"Volume", nullptr);
  EXPECT_FALSE(Window->GetHasExtraLines());
  EXPECT_TRUE(Window->GetLine2()->GetText().empty());
}

}  // namespace
