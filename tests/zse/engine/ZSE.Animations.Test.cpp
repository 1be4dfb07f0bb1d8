/*
 * Checks animations at two levels: frame animations that mix two pictures, and animations of a
 * skin form's opacity and sliding content. The first half fills small buffers with flat colours,
 * draws at a chosen progress and compares pixels; it also covers the option values behind the
 * paper slide. The second half runs on AlphaBlendFixture, whose form and manual clock let opacity
 * be checked at exact moments: a test sets a target, advances the clock and calls Step. One case
 * joins both form animations and goes through the shared skin manager, whose settings it puts
 * back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.RenderBuffer.h"

namespace {

// The buffer is resized before its pixels are touched, as the pixel count depends on the new size.
// A size of 0 by 0 leaves a buffer without pixels, which a case below uses.
void Fill(TZSERenderBuffer* B, Integer W, Integer H, TZCLPixel32 P) {
  B->Resize(W, H);
  B->BeginAccess();
  std::fill(B->GetColors(), B->GetColors() + B->GetColorCount(), P);
  B->EndAccess();
}

// The index comes from the bitmap itself, so callers need not know in which order its rows are
// stored.
TZCLPixel32 At(TZCLDib* D, Integer X, Integer Y) {
  D->BeginAccess();
  return D->GetColors()[D->CoordToIndex(X, Y)];
}

bool Same(TZCLPixel32 A, TZCLPixel32 B) { return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A; }

// At progress 0 and 1 a cross-fade must give back its frames byte for byte, without rounding loss.
// In between a byte may be off by one.
TEST(ZseAnimation, CrossFadeEndsReproduceTheFramesExactly) {
  TZSEAnimation animation(nullptr, new TZCLAnimatorCrossFade(), 100, ateLinear);
  // The two colours differ in every channel, alpha included, so an exchanged frame or a skipped
  // channel shows up.
  const TZCLPixel32 first{10, 200, 30, 255}, second{0, 64, 128, 128};
  Fill(animation.GetFrame1(), 4, 3, first);
  Fill(animation.GetFrame2(), 4, 3, second);
  EXPECT_TRUE(animation.CanAnimate());
  std::unique_ptr<TZSERenderBuffer, void (*)(TZSERenderBuffer*)> target(TZSERenderBuffer::New(4, 3),
                                                                         [](TZSERenderBuffer* b) { Free(b); });
  for (auto [progress, expected] : {std::pair{0.0f, first}, std::pair{1.0f, second}}) {
    // The target is cleared before each drawing, so pixels left from the previous progress cannot
    // pass for a result.
    Fill(target.get(), 4, 3, {0, 0, 0, 0});
    animation.DrawAt(target.get(), TRect(0, 0, 4, 3), progress);
    EXPECT_TRUE(Same(At(target.get(), 0, 0), expected)) << progress;
    EXPECT_TRUE(Same(At(target.get(), 3, 2), expected)) << progress;
  }
  // Halfway: each byte is the sum of both halves.
  Fill(target.get(), 4, 3, {0, 0, 0, 0});
  animation.DrawAt(target.get(), TRect(0, 0, 4, 3), 0.5f);
  const TZCLPixel32 mid = At(target.get(), 1, 1);
  // Green is expected near (200 + 64) / 2 = 132 and alpha near (255 + 128) / 2 = 191. The
  // tolerance of one covers halves that are rounded before they are added.
  EXPECT_NEAR(mid.G, (200 + 64) / 2, 1);
  EXPECT_NEAR(mid.A, (255 + 128) / 2, 1);

  // Frames of different sizes cannot cross-fade; other animators only need pixels.
  Fill(animation.GetFrame2(), 5, 3, second);
  EXPECT_FALSE(animation.CanAnimate());
  TZSEAnimation slide(nullptr, new TZCLAnimatorSlideLeftToRight(), 100, ateLinear);
  Fill(slide.GetFrame1(), 4, 3, first);
  Fill(slide.GetFrame2(), 5, 3, second);
  EXPECT_TRUE(slide.CanAnimate());
  // A frame of 0 by 0 has no pixels, so even a slide, which takes frames of different sizes,
  // cannot run.
  Fill(slide.GetFrame2(), 0, 0, second);
  EXPECT_FALSE(slide.CanAnimate());
}

// The buffer that was the first frame before Initialize must be the second one after it. Code that
// keeps a frame pointer across Initialize therefore holds the other frame.
TEST(ZseAnimation, PaperSlideStartsWithItsFramesExchanged) {
  TZSEPaperSlideAnimationOptions options;
  TZSEAnimation animation(nullptr, options.CreateAnimator(false), 100, ateLinear);
  TZSERenderBuffer* before = animation.GetFrame1();
  Fill(animation.GetFrame1(), 2, 2, {});
  Fill(animation.GetFrame2(), 2, 2, {});
  animation.Initialize();
  EXPECT_EQ(animation.GetFrame2(), before);
}

TEST(ZsePaperSlideOptions, ValuesAreClampedAndAssigned) {
  TZSEPaperSlideAnimationOptions o;
  // Setter and getter are held as member pointers, so one loop can check several properties by
  // writing In and expecting Out.
  struct TCase {
    void (TZSEPaperSlideAnimationOptions::*Set)(Integer);
    Integer (TZSEPaperSlideAnimationOptions::*Get)() const;
    Integer In, Out;
  };
  using T = TZSEPaperSlideAnimationOptions;
  // The background offset is held within -200 to 200 and the opacities within 0 to 255; a value
  // outside takes the nearer end.
  const TCase cases[] = {
      {&T::SetBackgroundOffsetInPercents, &T::GetBackgroundOffsetInPercents, 250, 200},
      {&T::SetBackgroundOffsetInPercents, &T::GetBackgroundOffsetInPercents, -300, -200},
      {&T::SetBackgroundOpacity, &T::GetBackgroundOpacity, -1, 0},
      {&T::SetForegroundOpacity, &T::GetForegroundOpacity, 300, 255},
  };
  for (const TCase& c : cases) {
    (o.*c.Set)(c.In);
    EXPECT_EQ((o.*c.Get)(), c.Out) << c.In;
  }
  o.SetDirection(samBottomToTop);
  TZSEPaperSlideAnimationOptions copy;
  copy.Assign(&o);
  EXPECT_EQ(copy.GetDirection(), samBottomToTop);
  // The 300 written in the loop above was stored as 255, and the copy takes over the stored value.
  EXPECT_EQ(copy.GetForegroundOpacity(), 255);
  std::unique_ptr<TZCLFramesAnimator> animator(copy.CreateAnimator(true));
  EXPECT_NE(dynamic_cast<TZCLAnimatorPaperSlideBottomToTop*>(animator.get()), nullptr);
}

}  // namespace

#include "support/ManualClockScope.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

// The clock member exists before SetUp creates the form and moves only when told to, which makes
// opacities in the middle of a fade exact.
struct AlphaBlendFixture : ::testing::Test {
  TManualClockScope Clock{5000};
  TZSEForm* Form = nullptr;
  void SetUp() override { Form = TCustomForm::CreateNew<TZSEForm>(nullptr); }
  void TearDown() override { Free(Form); }
};

TEST_F(AlphaBlendFixture, OpacityMovesLinearlyAndRestartsFromWhereItIs) {
  TZSEFormAlphaBlendAnimation blend(Form);
  blend.SetValue(100);
  EXPECT_FALSE(blend.IsRunning());  // already opaque
  EXPECT_EQ(Form->GetAlphaValue(), 255);

  // Option 1 turns fading on. Before this the form took its value at once.
  blend.SetOptions(1);
  // At 50 percent the target opacity is 135. A fade takes 200 ms, so 100 ms later the form stands
  // at (255 + 135) / 2 = 195.
  blend.SetValue(50);  // 135
  EXPECT_TRUE(blend.IsRunning());
  Clock.Advance(100);
  blend.Step();
  EXPECT_EQ(Form->GetAlphaValue(), 195);  // halfway from 255 to 135
  // A new target while running starts again from the current value.
  blend.SetValue(150);  // clamped to 100: back to opaque
  EXPECT_EQ(blend.GetValue(), 100);
  // The second fade runs from 195 to 255 over a full 200 ms of its own, so its middle is 225. The
  // 150 ms that follow pass its end, and it stops at exactly 255.
  Clock.Advance(100);
  blend.Step();
  EXPECT_EQ(Form->GetAlphaValue(), 225);
  Clock.Advance(150);
  blend.Step();
  EXPECT_EQ(Form->GetAlphaValue(), 255);
  EXPECT_FALSE(blend.IsRunning());
}

TEST_F(AlphaBlendFixture, OpaqueWhileTheApplicationIsActive) {
  TZSEFormAlphaBlendAnimation blend(Form);
  // The settings up to EndUpdate take effect together, so the form does not show a state in
  // between.
  blend.BeginUpdate();
  blend.SetOptions(2);
  blend.SetValue(50);
  blend.SetApplicationActive(true);
  blend.EndUpdate();
  EXPECT_EQ(Form->GetAlphaValue(), 255);
  blend.SetApplicationActive(false);
  EXPECT_EQ(Form->GetAlphaValue(), 135);
  blend.SetApplicationActive(true);
  EXPECT_EQ(Form->GetAlphaValue(), 255);
  // Option 4 takes the place of option 2, so the active application no longer counts and the mouse
  // alone decides: opaque while it is over the form, 135 after it leaves.
  blend.SetOptions(4);
  blend.MouseEnter();
  EXPECT_EQ(Form->GetAlphaValue(), 255);
  blend.MouseLeave();
  EXPECT_EQ(Form->GetAlphaValue(), 135);
}

}  // namespace

namespace {

// Left by the user, an auto-hide toolbar fades and slides away together: the slide runs to its
// end before any timer ticks, and the fade moves on with each of its steps.
TEST_F(AlphaBlendFixture, AFadeBegunWithASlideMovesAlongWithIt) {
  TZSEManager* manager = SkinManager();
  // The manager is shared with other tests, so its two values are kept here and restored at the
  // end.
  const Byte options = manager->GetFormAlphaBlendOptions(), value = manager->GetFormAlphaBlendValue();
  manager->SetFormAlphaBlendOptions(1 | 2);  // animated; opaque while the program is active
  manager->SetFormAlphaBlendValue(50);
  Form->SetBounds(100, 100, 80, 300);
  Form->SetFormVisible(true);
  Form->GetToolBar()->SetAllowedEdges(15);
  Form->DockToEdge(0);
  Form->GetToolBar()->SetPinMode(0);
  Form->Perform(ZSEMessageAppActivate, 1, 0);
  Form->Notify(ZSEFormNotifySkinLoaded);
  ASSERT_EQ(Form->GetAlphaValue(), 255);
  // Losing the application starts the fade and the slide together. The test does not advance the
  // clock: when this call returns, the form is hidden and its opacity has reached the target.
  Form->Perform(ZSEMessageAppActivate, 0, 0);
  EXPECT_FALSE(Form->GetVisible());
  EXPECT_EQ(Form->GetAlphaValue(), PercentToAlpha(50)) << "the fade (200 ms) ended within the slide (250 ms)";
  manager->SetFormAlphaBlendOptions(options);
  manager->SetFormAlphaBlendValue(value);
}

TEST_F(AlphaBlendFixture, ShowAndHideSlideTheContent) {
  Form->SetBounds(0, 0, 200, 100);
  TZSEFormShowHideAnimation slide(Form);
  struct TCase {
    bool Show;
    Byte Direction;
    Integer Percent;
    TPoint Offset;
  };
  // The form is 200 by 100. Showing starts a full side away and ends at rest, hiding goes the
  // other way: showing in direction 1 at 25 percent leaves 75 percent of 200, so -150, and hiding
  // in direction 2 at 40 percent has covered 40 of 100 pixels.
  const TCase cases[] = {{true, 0, 0, {200, 0}},   {true, 0, 50, {100, 0}},  {true, 1, 25, {-150, 0}},
                         {false, 2, 40, {0, 40}},  {false, 3, 100, {0, -100}}, {true, 3, 100, {0, 0}}};
  for (const TCase& c : cases) {
    // Run with the show flag and direction, then probe one step.
    slide.Run(c.Show, c.Direction);
    EXPECT_EQ(Form->GetVisible(), c.Show);
    EXPECT_EQ(Form->GetSlideOffset(), TPoint());  // back to rest after the run
    slide.ApplyProgress(c.Percent);
    EXPECT_EQ(Form->GetSlideOffset(), c.Offset) << c.Show << " " << int(c.Direction) << " " << c.Percent;
  }
}

}  // namespace
