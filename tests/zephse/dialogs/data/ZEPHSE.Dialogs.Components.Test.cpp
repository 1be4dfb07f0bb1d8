/*
 * Checks the catalogue of component kinds: its order and groups, the palette glyphs, and the
 * defaults that each kind gives to the control it creates. Tests look a kind up by display name,
 * let it create a control in the fixture's container and then compare textures, sizes, colours and
 * binding links with literal values. The tests of order and of info classes index the catalogue by
 * position, so adding or moving a kind means changing their tables and the fixed indices as well.
 * Created controls go into a shared list, which the fixture frees before the scene.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.CoverArt.h"
#include "zse/controls/ZSE.Controls.Displays.h"
#include "zse/controls/ZSE.Controls.Edit.h"
#include "zse/controls/ZSE.Controls.PageSelector.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.Rating.h"
#include "zse/controls/ZSE.Controls.RunningLine.h"
#include "zse/controls/ZSE.Controls.ScrollBar.h"
#include "zse/controls/ZSE.Controls.SeekBar.h"
#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/controls/ZSE.Controls.Sliders.h"
#include "zse/controls/ZSE.Controls.TabControl.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "support/HeadlessFixture.h"
#include "vcl/VCL.Forms.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Components.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// Holds a scene whose layout is filled by one container, the parent of the controls under test.
// Made lists the controls that TearDown has to free; one created without Place must be added to it
// by hand.
struct ComponentsTest : THeadlessTest {
  TZSEScene* Scene = nullptr;
  TZSELayoutContainer* Container = nullptr;
  std::vector<TZSEControl*> Made;

  // The base set-up comes first, and TearDown mirrors this by calling the base last, so that the
  // scene lives entirely within the headless environment.
  void SetUp() override {
    THeadlessTest::SetUp();
    Scene = TCustomForm::CreateNew<TZSEScene>(nullptr);
    Scene->SetBounds(0, 0, 300, 200);
    Container = ::Create<TZSELayoutContainer>();
    Container->SetAlignment(laClient);
    Container->SetParent(Scene->GetLayout());
  }
  void TearDown() override {
    // The controls go before the scene because their parent container sits in its layout. Freeing
    // the scene first could leave dangling pointers in Made.
    for (TZSEControl* c : Made) Free(c);
    Free(Scene);
    Headless::RunUntilIdle();
    THeadlessTest::TearDown();
  }
  // Searches the catalogue in order and returns the first kind with exactly this display name. An
  // unknown name records a failure and gives null, so callers have to cope with null.
  const TZEPHSEComponentKind* Kind(const String& DisplayName) {
    for (const TZEPHSEComponentEntry& e : ComponentCatalogue())
      if (e.Kind->GetDisplayName() == DisplayName) return e.Kind;
    ADD_FAILURE() << "no kind " << StringToUTF8(DisplayName);
    return nullptr;
  }
  // Creates a control of the named kind and registers it for TearDown. For an unknown name it
  // returns null and registers nothing, which keeps null out of Made.
  TZSEControl* Place(const String& DisplayName, TPoint P = TPoint(5, 7)) {
    const TZEPHSEComponentKind* kind = Kind(DisplayName);
    if (!kind) return nullptr;
    TZSEControl* c = kind->CreateControl(Container, P);
    Made.push_back(c);
    return c;
  }
  // Turns the links of a control into strings of the form source>target, in index order, so that a
  // test can compare the whole list at once. Each link must also have an empty expression, that
  // is, pass its value on unconverted.
  static std::vector<std::string> Links(TZSEControl* C) {
    std::vector<std::string> out;
    TZSECustomBindings* b = C->GetBindings();
    for (Integer i = 0; i < b->GetCount(); ++i) {
      TZSEBindingLink* l = b->GetLink(i);
      EXPECT_EQ(l->GetExpression(), u"");
      out.push_back(StringToUTF8(l->GetSourcePin() + u">" + l->GetTargetPin()));
    }
    return out;
  }
  // Reads the size stored in the place info, not the bounds that the layout has worked out from
  // it.
  static TSize PlacedSize(TZSEControl* C) { return C->GetPlaceInfo()->GetSize()->GetValue(); }
  static TZCLSkinImage* Image(TZSETexture* T) { return T->GetCurrentImage(); }
};

// Compares the catalogue with the table entry by entry, then checks that the palette keeps the
// same order. Position matters here: the groups must come out in the order of the table, not
// merely with the right members.
TEST_F(ComponentsTest, KindsAreListedInPaletteOrderAndGroups) {
  // The kinds whose controls exist, in palette order.
  const std::vector<std::pair<Integer, std::string>> expected = {
      {0, "TZSEButton"},
      {0, "TZSEPanel"},
      {0, "TZSERunningLine"},
      {0, "TZSESwitch"},
      {0, "TZSETextDisplay"},
      {0, "TZSETextDisplayEx"},
      {1, "TZSEAnimator"},
      {1, "TZSEBlurredGlass"},
      {1, "TZSEStateDisplay"},
      {2, "TZSECoverArtDisplay"},
      {2, "TZSEDigitsDisplay"},
      {2, "TZSEEqualizerDisplay"},
      {2, "TZSERating"},
      {2, "TZSETimeDisplay"},
      {3, "TZSESpectrogramDisplay"},
      {3, "TZSESpectrumDisplay"},
      {3, "TZSEVisualDisplay"},
      {3, "TZSEWaveformDisplay"},
      {4, "TZSEGauge"},
      {4, "TZSESeekBar"},
      {4, "TZSEScrollBar (Horizontal)"},
      {4, "TZSEScrollBar (Vertical)"},
      {4, "TZSESlider (Horizontal)"},
      {4, "TZSESlider (Vertical)"},
      {4, "TZSESliderMasked"},
      {5, "TZSEPageSelector"},
      {5, "TZSETabControl"},
      {5, "TZSESearchEdit"},
  };
  const auto& list = ComponentCatalogue();
  // The loop indexes the expected table with the catalogue's position, so a different length has
  // to end the test here.
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].Group, expected[i].first) << i;
    EXPECT_EQ(StringToUTF8(list[i].Kind->GetDisplayName()), expected[i].second) << i;
    // Every glyph is a bitmap of the program: 22 x 22 frames, light then dark.
    TZCLSkinImage* glyph = ::Create<TZCLSkinImage>();
    list[i].Kind->GetGlyph(glyph);
    EXPECT_EQ(glyph->FrameWidth(), 22) << expected[i].second;
    EXPECT_EQ(glyph->FrameHeight(), 22) << expected[i].second;
    EXPECT_EQ(glyph->GetFrameCount(), 2) << expected[i].second;
    Free(glyph);
  }
  // The palette takes them in that order, groups included.
  TForm* host = TCustomForm::CreateNew<TForm>(nullptr);
  auto* bar = ::Create<TZEPHSEComponentBar>(host);
  RegisterComponentCatalogue(bar);
  ASSERT_EQ(bar->GetItemCount(), Integer(list.size()));
  // Spot checks by position: counting from 0, groups 0 to 3 take up 0 to 17, the gauge and the
  // seek bar are 18 and 19, and the horizontal scroll bar is therefore 20. Group 5 begins at 25.
  EXPECT_EQ(bar->GetItem(20)->GetDisplayName(), u"TZSEScrollBar (Horizontal)");
  EXPECT_EQ(bar->GetItem(25)->GetGroup(), 5);
  // The bar was created with the form as its owner and goes with it.
  Free(host);
}

// Pairs each palette position with the exact info class and the exact control class expected
// there. Several kinds share a control class, such as the two scroll bars, so the control class
// alone would not tell them apart.
TEST_F(ComponentsTest, EveryKindIsRegisteredAsItsOwnInfoClassAndCreatesItsControl) {
  struct Case {
    std::type_index Info;
    TClass Control;
  };
  const Case cases[] = {
      {typeid(TZEPHSEComponentButtonInfo), TZSEButton::StaticClass()},
      {typeid(TZEPHSEComponentPanelInfo), TZSEPanel::StaticClass()},
      {typeid(TZEPHSEComponentRunningLineInfo), TZSERunningLine::StaticClass()},
      {typeid(TZEPHSEComponentSwitchInfo), TZSESwitch::StaticClass()},
      {typeid(TZEPHSEComponentTextDisplayInfo), TZSETextDisplay::StaticClass()},
      {typeid(TZEPHSEComponentTextDisplayExInfo), TZSETextDisplayEx::StaticClass()},
      {typeid(TZEPHSEComponentAnimatorInfo), TZSEAnimator::StaticClass()},
      {typeid(TZEPHSEComponentBlurredGlassInfo), TZSEBlurredGlass::StaticClass()},
      {typeid(TZEPHSEComponentStateDisplayInfo), TZSEStateDisplay::StaticClass()},
      {typeid(TZEPHSEComponentCoverArtInfo), TZSECoverArtDisplay::StaticClass()},
      {typeid(TZEPHSEComponentDigitsDisplayInfo), TZSEDigitsDisplay::StaticClass()},
      {typeid(TZEPHSEComponentEQDisplayInfo), TZSEEqualizerDisplay::StaticClass()},
      {typeid(TZEPHSEComponentRatingInfo), TZSERating::StaticClass()},
      {typeid(TZEPHSEComponentTimeDisplayInfo), TZSETimeDisplay::StaticClass()},
      {typeid(TZEPHSEComponentSpectrogramDisplayInfo), TZSESpectrogramDisplay::StaticClass()},
      {typeid(TZEPHSEComponentSpectrumInfo), TZSESpectrumDisplay::StaticClass()},
      {typeid(TZEPHSEComponentVisualDisplayInfo), TZSEVisualDisplay::StaticClass()},
      {typeid(TZEPHSEComponentWaveFormDisplayInfo), TZSEWaveformDisplay::StaticClass()},
      {typeid(TZEPHSEComponentGaugeInfo), TZSEGauge::StaticClass()},
      {typeid(TZEPHSEComponentSeekBarInfo), TZSESeekBar::StaticClass()},
      {typeid(TZEPHSEComponentScrollBarHorzInfo), TZSEScrollBar::StaticClass()},
      {typeid(TZEPHSEComponentScrollBarInfo), TZSEScrollBar::StaticClass()},
      {typeid(TZEPHSEComponentSliderHInfo), TZSESlider::StaticClass()},
      {typeid(TZEPHSEComponentSliderVInfo), TZSESlider::StaticClass()},
      {typeid(TZEPHSEComponentSliderMInfo), TZSESliderMasked::StaticClass()},
      {typeid(TZEPHSEComponentPageSelectorInfo), TZSEPageSelector::StaticClass()},
      {typeid(TZEPHSEComponentTabControlInfo), TZSETabControl::StaticClass()},
      {typeid(TZEPHSEComponentSearchEditInfo), TZSESearchEdit::StaticClass()},
  };
  // What the main window does: the palette holds one instance of each info class, in order.
  TForm* host = TCustomForm::CreateNew<TForm>(nullptr);
  auto* bar = ::Create<TZEPHSEComponentBar>(host);
  RegisterComponentCatalogue(bar);
  // Guards the lookups by index below; both the table and the bar are read with the same position.
  ASSERT_EQ(bar->GetItemCount(), Integer(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TZEPHSEComponentInfo* info = bar->GetItem(Integer(i))->GetInfo();
    SCOPED_TRACE(StringToUTF8(info->GetDisplayName()));
    // Applied to a dereferenced object, typeid yields its dynamic type. A kind registered as its
    // base class therefore fails, which a dynamic_cast to the base would let through.
    EXPECT_EQ(std::type_index(typeid(*info)), cases[i].Info) << i;
    EXPECT_EQ(info->GetControlClass(), cases[i].Control);
    TZSEControl* c = info->CreateControl(Container, TPoint(1, 2));
    // Registered before the class is checked, so that the control is freed whatever the checks
    // say.
    Made.push_back(c);
    EXPECT_EQ(c->ClassType(), cases[i].Control);
  }
  // Three kinds are refinements of another and take its defaults from it.
  const auto& list = ComponentCatalogue();
  // The indices are catalogue positions: 5 is TZSETextDisplayEx, 13 is TZSETimeDisplay and 17 is
  // TZSEWaveformDisplay. They have to follow if the order changes.
  EXPECT_NE(dynamic_cast<const TZEPHSEComponentTextDisplayInfo*>(list[5].Kind), nullptr);
  EXPECT_NE(dynamic_cast<const TZEPHSEComponentDigitsDisplayInfo*>(list[13].Kind), nullptr);
  EXPECT_NE(dynamic_cast<const TZEPHSEComponentSpectrogramDisplayInfo*>(list[17].Kind), nullptr);
  Free(host);
}

// The ink of one frame of a glyph as a grey-level mask: where the glyph laid over the bar stands
// out from it, so that kinds told apart only by hue come out alike.
std::vector<int> GlyphShape(TZCLSkinImage* Glyph, Integer Frame) {
  // One entry per pixel, row by row, so masks of equally large frames can be compared index by
  // index.
  std::vector<int> shape;
  const TRect r = Glyph->GetFrameRect(Frame);
  const int ground = Frame == 0 ? 240 : 43;  // the palette's light and dark background
  for (Integer y = r.Top; y < r.Bottom; ++y)
    for (Integer x = r.Left; x < r.Right; ++x) {
      TZCLPixel32 p{};
      Glyph->GetPixel(x, y, p);
      // The colour channels already contain the alpha, so only the background is weighted, by 255
      // - A. A fully transparent pixel on the light bar gives 0 + 240 * 255 / 255 = 240, exactly
      // the background; an opaque black one gives 0.
      const int grey = (p.R * 30 + p.G * 59 + p.B * 11) / 100 + ground * (255 - p.A) / 255;  // premultiplied
      // A pixel counts as ink from a distance of 48 grey levels. On the dark bar of 43, a grey of
      // 90 is 47 away and gives 0, while 91 gives 1.
      shape.push_back(std::abs(grey - ground) >= 48 ? 1 : 0);
    }
  return shape;
}

// Works on masks instead of colours, first comparing the light and dark frames of one glyph, then
// the light frames of each pair of kinds.
TEST_F(ComponentsTest, GlyphsDifferInShapeAndHaveADarkVariant) {
  const auto& list = ComponentCatalogue();
  std::vector<std::vector<int>> shapes;
  for (const TZEPHSEComponentEntry& e : list) {
    TZCLSkinImage* glyph = ::Create<TZCLSkinImage>();
    e.Kind->GetGlyph(glyph);
    // Both frames are read below, so a glyph without the second one must stop the test.
    ASSERT_EQ(glyph->GetFrameCount(), 2);
    shapes.push_back(GlyphShape(glyph, 0));
    // The dark frame shows the same pictogram against the dark bar.
    const std::vector<int> dark = GlyphShape(glyph, 1);
    Integer apart = 0, ink = 0;
    // Two sums in one pass, joined by the comma operator: apart counts the pixels where the light
    // and dark masks disagree, ink counts the set pixels of the light mask.
    for (size_t i = 0; i < dark.size(); ++i) apart += dark[i] != shapes.back()[i], ink += shapes.back()[i];
    EXPECT_GT(ink, 20) << StringToUTF8(e.Kind->GetDisplayName());
    // The dark frame may stray from the light one by less than a third of the ink. With 100 ink
    // pixels the integer division gives 33, so up to 32 deviating pixels pass.
    EXPECT_LT(apart, ink / 3) << StringToUTF8(e.Kind->GetDisplayName());
    Free(glyph);
  }
  // Pairwise: at least 8 % of the pixels differ.
  for (size_t a = 0; a < shapes.size(); ++a)
    for (size_t b = a + 1; b < shapes.size(); ++b) {
      Integer differ = 0;
      for (size_t i = 0; i < shapes[a].size(); ++i) differ += shapes[a][i] != shapes[b][i];
      // For a frame of 22 x 22 this is 484 * 8 / 100 = 38 after integer division, so two glyphs
      // need at least 38 differing pixels.
      EXPECT_GE(differ, Integer(shapes[a].size()) * 8 / 100)
          << StringToUTF8(list[a].Kind->GetDisplayName()) << " and " << StringToUTF8(list[b].Kind->GetDisplayName());
    }
}

// Covers what is common to the kinds: class, parent, owner and position. The owner is the skin
// manager while the parent is the container.
TEST_F(ComponentsTest, EveryKindCreatesItsControlAnchoredAtThePoint) {
  for (const TZEPHSEComponentEntry& e : ComponentCatalogue()) {
    SCOPED_TRACE(StringToUTF8(e.Kind->GetDisplayName()));
    TZSEControl* c = e.Kind->CreateControl(Container, TPoint(12, 34));
    Made.push_back(c);
    EXPECT_EQ(c->ClassType(), e.Kind->GetControlClass());
    EXPECT_EQ(c->GetParent(), Container);
    EXPECT_EQ(c->GetOwner(), SkinManager());
    EXPECT_EQ(c->GetPlaceInfo()->GetAnchors(), (TAnchors{akLeft, akTop}));
    // With anchors at left and top only, the point is stored as the left and top margins, so (12,
    // 34) becomes (12, 34, 0, 0).
    EXPECT_EQ(c->GetPlaceInfo()->GetMargins()->GetValue(), TRect(12, 34, 0, 0));
  }
}

// Checks how each kind cuts its default texture into frames. Count, layout and frame size are
// compared together because one bitmap can be cut in more than one way: 20 x 84 in four pieces
// gives 20 x 21 downwards but 5 x 84 across.
TEST_F(ComponentsTest, TexturesGetTheirFrameStructure) {
  struct Case {
    const char16_t* Kind;
    TSize Frame;
    Integer Frames;
    TZCLSkinImageLayout Layout;
    TRect Margins;
  };
  const Case cases[] = {
      {u"TZSEButton", TSize(20, 21), 4, ilVertical, TRect(4, 4, 4, 4)},
      {u"TZSEAnimator", TSize(16, 16), 12, ilHorizontal, TRect()},
      {u"TZSERating", TSize(12, 12), 4, ilHorizontal, TRect()},
      {u"TZSEEqualizerDisplay", TSize(153, 22), 1, ilHorizontal, TRect()},
      {u"TZSESlider (Horizontal)", TSize(39, 6), 2, ilVertical, TRect(2, 2, 2, 2)},
      {u"TZSESlider (Vertical)", TSize(6, 39), 2, ilVertical, TRect(2, 2, 2, 2)},
      {u"TZSESliderMasked", TSize(24, 24), 9, ilVertical, TRect()},
      {u"TZSEStateDisplay", TSize(38, 37), 3, ilVertical, TRect()},
      {u"TZSESwitch", TSize(13, 13), 8, ilVertical, TRect()},
      {u"TZSEVisualDisplay", TSize(164, 75), 1, ilHorizontal, TRect()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(StringToUTF8(k.Kind));
    TZSEControl* c = Place(k.Kind);
    ASSERT_NE(c, nullptr);
    TZCLSkinImage* image = Image(c->GetSkin());
    // Stops before the image is dereferenced; a control whose skin is empty, as the seek bar's is,
    // does not belong in this table.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFrameCount(), k.Frames);
    EXPECT_EQ(image->GetLayout(), k.Layout);
    EXPECT_EQ(c->GetSkin()->GetFrameSize(), k.Frame);
    EXPECT_EQ(image->GetMargins(), k.Margins);
  }
}

// Runs the same expectations over a base kind and the kinds derived from it, so a default changed
// in just one of them shows up here.
TEST_F(ComponentsTest, DerivedKindsShareTheirBaseDefaults) {
  // A time display gets exactly the digits display's defaults.
  for (const char16_t* name : {u"TZSEDigitsDisplay", u"TZSETimeDisplay"}) {
    TZSEControl* c = Place(name);
    EXPECT_EQ(Image(c->GetSkin())->GetFrameCount(), 13);
    EXPECT_EQ(c->GetSkin()->GetFrameSize(), TSize(9, 14));
    EXPECT_EQ(c->GetSkin()->GetHitTestMode(), ihtmOpaque);
  }
  // The extended text display is checked for its size alone.
  EXPECT_EQ(PlacedSize(Place(u"TZSETextDisplayEx")), TSize(120, 20));
  for (const char16_t* name : {u"TZSESpectrogramDisplay", u"TZSEWaveformDisplay", u"TZSESpectrumDisplay"}) {
    TZSEControl* c = Place(name);
    EXPECT_EQ(PlacedSize(c), TSize(100, 50));
    EXPECT_EQ(Links(c), std::vector<std::string>{"DisplayValue>DisplayValue"});
  }
}

// Both kinds create the same class, so the cast holds for both and the difference lies in the
// values set. Sizes and margins are mirrored: 16 x 40 upright is 40 x 16 lying, and a button of 9
// x 13 becomes 13 x 9.
TEST_F(ComponentsTest, ScrollBarKindsDifferInOrientationTexturesAndSize) {
  auto* v = static_cast<TZSEScrollBar*>(Place(u"TZSEScrollBar (Vertical)"));
  auto* h = static_cast<TZSEScrollBar*>(Place(u"TZSEScrollBar (Horizontal)"));
  EXPECT_EQ(v->GetOrientation(), oVertical);
  EXPECT_EQ(h->GetOrientation(), oHorizontal);
  EXPECT_EQ(PlacedSize(v), TSize(16, 40));
  EXPECT_EQ(PlacedSize(h), TSize(40, 16));
  EXPECT_EQ(v->GetSkin()->GetFrameSize(), TSize(9, 11));
  EXPECT_EQ(v->GetSkinButtonDown()->GetFrameSize(), TSize(9, 13));
  EXPECT_EQ(v->GetSkinButtonUp()->GetFrameSize(), TSize(9, 12));
  EXPECT_EQ(h->GetSkinButtonDown()->GetFrameSize(), TSize(13, 9));
  EXPECT_EQ(h->GetSkinButtonUp()->GetFrameSize(), TSize(12, 9));
  // The fixed borders lie at the ends of the thumb's long axis: top and bottom when vertical, left
  // and right when horizontal.
  EXPECT_EQ(Image(v->GetSkinThumb())->GetMargins(), TRect(0, 4, 0, 4));
  EXPECT_EQ(Image(h->GetSkinThumb())->GetMargins(), TRect(4, 0, 4, 0));
}

TEST_F(ComponentsTest, SeekBarGetsLinksColoursAndLabelsButNoTexture) {
  auto* menu = ::Create<TZCLPopupMenu>(static_cast<TComponent*>(nullptr));
  // Stands in for the lookup by name, through which the seek bar finds its popup menu. It knows
  // pmJump only and answers null for other names.
  SkinManager()->OnFindObject = [&](const String& Name) -> TObject* {
    return Name == u"pmJump" ? static_cast<TObject*>(menu) : nullptr;
  };
  auto* bar = static_cast<TZSESeekBar*>(Place(u"TZSESeekBar"));
  // The handler refers to a local variable, so it has to be removed before the test ends. It also
  // has to be gone before the visual display below is created, which is meant to find no menu.
  SkinManager()->OnFindObject = nullptr;
  EXPECT_EQ(Links(bar),
            (std::vector<std::string>{"Waveform>Waveform", "TrackPosition>DisplayValue1", "TrackDuration>DisplayValue2",
                                      "TrackSelection>Seleciton", "Action>Action"}));
  EXPECT_TRUE(bar->GetSkin()->IsEmpty());
  EXPECT_EQ(PlacedSize(bar), TSize(100, 50));
  EXPECT_EQ(bar->GetColor(), 0xFF000000u);
  EXPECT_EQ(bar->GetColorProgress(), 0xFF808080u);
  // The leading byte is the alpha: 0x78 is 120 of 255, so the selection lets the background
  // through, unlike the other three colours with FF.
  EXPECT_EQ(bar->GetColorSelection(), 0x78FFFF00u);
  EXPECT_EQ(bar->GetColorSelectionProgress(), 0xFF999464u);
  EXPECT_EQ(bar->GetTextLabels()->GetTemplate1(), u"%time(HMS;:;Z)");
  EXPECT_EQ(bar->GetTextLabels()->GetTemplate2(), u"%time(HMS;:;Z)");
  EXPECT_EQ(bar->GetTextLabels()->GetOffsets()->GetValue(), TRect(4, 4, 4, 4));
  EXPECT_EQ(bar->GetWaveform()->GetOffsets()->GetValue(), TRect(4, 4, 4, 4));
  EXPECT_EQ(bar->GetTextLabels()->GetOverlayColor()->GetValue(), 0xFF000000u);
  EXPECT_EQ(bar->GetPopupMenu(), menu);
  // Without such an object the menu stays empty.
  EXPECT_EQ(Place(u"TZSEVisualDisplay")->GetPopupMenu(), nullptr);
  Free(menu);
}

// Follows colours from the TColor form, which has red in the lowest byte, to alpha colours with
// red above green and blue. 0x366CC7 has red C7, green 6C and blue 36, and so becomes 0xFFC76C36.
TEST_F(ComponentsTest, ColoursAreStoredAsPlainAlphaColours) {
  struct Case {
    uint32_t Color;
    TAlphaColor Expected;
  };
  for (const Case& c : {Case{0x366CC7, 0xFFC76C36}, Case{0x808080, 0xFF808080}, Case{0, 0xFF000000}})
    EXPECT_EQ(OpaqueColor(static_cast<TColor>(c.Color)), c.Expected) << std::hex << c.Color;
  // The panel takes the button-face colour of the moment, resolved.
  TZSEControl* panel = Place(u"TZSEPanel");
  // The expected value is worked out at run time because clBtnFace names a system colour, which
  // ColorToRGB has to resolve to real channels first.
  EXPECT_EQ(panel->GetColor(), OpaqueColor(ColorToRGB(clBtnFace)));
  EXPECT_EQ(PlacedSize(panel), TSize(100, 100));
  auto* eq = static_cast<TZSEEqualizerDisplay*>(Place(u"TZSEEqualizerDisplay"));
  EXPECT_EQ(eq->GetColorPreamp(), 0xFF763600u);
  EXPECT_EQ(eq->GetColorCurve(), 0xFFD06023u);
  EXPECT_EQ(Links(eq), std::vector<std::string>{"Curve>Action"});
  EXPECT_EQ(Links(Place(u"TZSERating")), (std::vector<std::string>{"Mark>DisplayValue", "MarkAvailable>Visibility"}));
  // The tab control's active tabs write in the catalogue's orange, the others in grey.
  auto* tabs = static_cast<TZSETabControl*>(Place(u"TZSETabControl"));
  // Font 2 is the one of the active tab and font 0 that of an inactive one; the orange is the same
  // 0xFFC76C36 as in the conversion cases above.
  EXPECT_EQ(tabs->GetTabsOptions()->GetFontAt(2)->GetColor(), 0xFFC76C36u);
  EXPECT_EQ(tabs->GetTabsOptions()->GetFontAt(0)->GetColor(), 0xFF808080u);
  EXPECT_EQ(tabs->GetTabsOptions()->GetSkin()->GetFrameSize(), TSize(101, 23));
  EXPECT_EQ(PlacedSize(tabs), TSize(250, 23));
  TZSEControl* search = Place(u"TZSESearchEdit");
  EXPECT_EQ(PlacedSize(search), TSize(75, 21));
  EXPECT_EQ(Links(search), std::vector<std::string>{"QuickSearch>Action"});
}

}  // namespace
