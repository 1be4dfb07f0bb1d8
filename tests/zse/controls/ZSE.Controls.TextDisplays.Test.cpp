/*
 * Checks text displays from template to screen: which text they show, how it is cut, wrapped,
 * scrolled, drawn and recoloured, and how the pointer and the hint passes find it. Most cases use
 * TextForm, a small layout form with a manual clock; the hint case has a fixture of its own that
 * asks a form through CM_HINTSHOW. A case adds a display, gives it a template and perhaps a linked
 * service, then reads the result back. GetShownText and IsMarqueeRunning are read after an
 * UpdateText, since that call settles them. Widths are measured with the display's own font, so
 * the expectations hold whatever font is in use.
 */
#include <gtest/gtest.h>

#include "ControlsTestForm.h"
#include "os/OS.Timers.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "support/ManualClockScope.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// One opaque frame of Color with content offsets Offsets.
void SetFlatTexture(TZSETexture* Texture, Integer Width, Integer Height, TZCLPixel32 Color, const TRect& Offsets) {
  // The pixels lie row after row without padding, so a 12 by 20 frame takes 240 of them.
  std::vector<TZCLPixel32> px(size_t(Width * Height), Color);
  TZCLSkinImageSet* set = Texture->GetImageSet();
  // The old frames go first, so the one added below is the only frame in the set.
  set->ClearItems();
  TZCLSkinImageSetItem* item = set->Add(96);
  item->LoadFromBits(px.data(), Width, Height);
  item->SetContentOffsets(Offsets);
  // The detour through 192 makes the second call a real change of value, even for a texture that
  // already stood at 96.
  Texture->SetTargetDPI(192);
  Texture->SetTargetDPI(96);
}

// Expected widths come from the control's own font rather than fixed pixel counts, which would
// differ between fonts.
Integer TextWidth(TZSEControl* Control, const String& Text) { return MeasureText(Control->GetFont(), Text).cx; }

// The 400 returns below as the row length when painted pixels are indexed as y * 400 + x, so the
// two must change together.
struct TextForm : ctltest::LayoutForm<400, 40> {
  TManualClockScope Clock;
};

// A percent sign makes a template dynamic when a letter follows it, as in "%v" or "%A". At the
// end, before a space or before a digit it is plain text. The empty template does not count as
// static, which leaves room for the linked text.
TEST(TextDisplays, StaticTemplates) {
  const std::pair<String, bool> cases[] = {
      {u"", false}, {u"Hello", true}, {u"100%", true}, {u"50% 5%", true}, {u"%1", true},
      {u"Track %v", false}, {u"%A", false}, {u"x%sy", false},
  };
  for (const auto& [text, isStatic] : cases) EXPECT_EQ(ZSEIsStaticTemplate(text), isStatic);
}

// Without a link a template with a placeholder has nothing to fill in and gives an empty text,
// while a static one is shown unchanged.
TEST_F(TextForm, TemplateTextAndLineBreaks) {
  TZSETextDisplay* display = Add<TZSETextDisplay>(200, 20);
  display->SetTemplate(u"Track %v");
  EXPECT_EQ(display->GetDisplayText(), u"");  // no data on the pin
  display->SetTemplate(u"Hello 100%");
  EXPECT_EQ(display->GetDisplayText(), u"Hello 100%");
  // Each line break character becomes a space of its own, so "\n" gives one space and "\r\n" gives
  // two before "three".
  display->SetTemplate(u"one\ntwo\r\nthree");
  display->UpdateText();
  EXPECT_EQ(display->GetShownText(), u"one two  three");
  EXPECT_FALSE(display->GetTruncated());
  // The text fits into 200 pixels, so nothing is cut and there is nothing for a hint to add.
  EXPECT_EQ(display->GetHintAt(TPoint()), u"");
}

// "Title" answers a text; "Track" a number.
class TTitleService : public TZCLUnknownObject, public IZSEBindingServiceDataText {
  ZCL_CLASS(TTitleService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataText)
 public:
  String GetTextValue() override { return u"Song"; }
};

// The component answers IZSEBindingProvider through the provider object it creates in its
// constructor and frees in its destructor. It keeps no pointer to the two services, which belong
// to the provider once they are registered.
class TTitleSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TTitleSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TTitleSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Title", new TTitleService());
    auto* track = new ctltest::TTestService();
    track->Value = 7;
    GetProvider()->RegisterService(u"Track", track);
  }
  ~TTitleSource() override { Free(GetProvider()); }
};

// Without a template of its own a display shows its link's text, formatted by the link's template;
// a caption stays what it is, empty too.
TEST_F(TextForm, AnEmptyTemplateShowsTheLinkedText) {
  TTitleSource* source = Create<TTitleSource>(nullptr);
  TZSETextDisplay* display = Add<TZSETextDisplay>(200, 20);
  // The display has no template yet, so this link alone decides the text: first "Song", then
  // "<Song>" once the link has a format.
  TZSEBindingLink* link = display->GetBindings()->AddLink(source, u"Title", u"DisplayValue");
  EXPECT_EQ(display->GetDisplayText(), u"Song");
  link->SetTextFormat(u"<%v>");
  EXPECT_EQ(display->GetDisplayText(), u"<Song>");
  display->UpdateText();
  EXPECT_EQ(display->GetShownText(), u"<Song>");
  // A template of its own comes first; a plain one is shown as it is.
  display->SetTemplate(u"[%v]");
  EXPECT_EQ(display->GetDisplayText(), u"[Song]");
  display->SetTemplate(u"Fixed");
  EXPECT_EQ(display->GetDisplayText(), u"Fixed");
  // Emptying the display's template brings the link's format back into force, because that format
  // was kept all along.
  display->SetTemplate(String());
  EXPECT_EQ(display->GetDisplayText(), u"<Song>");
  // A number is shown plain: the link's template is for texts.
  link->SetSourcePin(u"Track");
  EXPECT_EQ(display->GetDisplayText(), u"7");
  TZSEButton* button = Add<TZSEButton>(60, 20);
  button->GetBindings()->AddLink(source, u"Title", u"DisplayValue");
  EXPECT_EQ(button->GetDisplayText(), u"");
  // The linked controls go before the source, so no link is left when the source is freed.
  Free(display);
  Free(button);
  Free(source);
}

// A text that does not fit is cut to the display's 40 pixels with an ellipsis as its last
// character, and the whole text then serves as the hint.
TEST_F(TextForm, TooWideTextEndsInEllipsisAndBecomesTheHint) {
  TZSETextDisplay* display = Add<TZSETextDisplay>(40, 20);
  const String text = u"A text far wider than forty pixels";
  display->SetTemplate(text);
  display->UpdateText();
  EXPECT_TRUE(display->GetTruncated());
  const String shown = display->GetShownText();
  // An assertion that ends the test here, because back() on an empty string is undefined.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), u'\u2026');
  EXPECT_LE(display->GetTextRect().Width(), 40);
  EXPECT_EQ(display->GetHintAt(TPoint(5, 5)), text);
  // A hint set on the display itself wins over the cut text.
  display->SetHint(u"own");
  EXPECT_EQ(display->GetHintAt(TPoint(5, 5)), u"own");
}

TEST_F(TextForm, AutoSizeAddsTheContentOffsets) {
  TZSETextDisplay* display = Add<TZSETextDisplay>(10, 10);
  // The content offsets are 4 on the left and 4 on the right, which is where the 8 added to the
  // text width below comes from. A text 60 pixels wide would give a control 68 wide.
  SetFlatTexture(display->GetSkin(), 12, 20, TZCLPixel32{0, 0, 255, 255}, TRect(4, 0, 4, 0));
  display->SetTemplate(u"Automatic");
  // With csWidth alone the width follows the text.
  display->SetAutoSize(TZSEContentSizes{csWidth});
  const Integer expected = TextWidth(display, u"Automatic") + 8;
  EXPECT_EQ(display->GetPlaceInfo()->GetSize()->GetValue().cx, expected);
  EXPECT_EQ(display->GetWidth(), expected);
  EXPECT_FALSE(display->GetTruncated());
  // Height stays the texture's frame; a longer text widens the control again.
  EXPECT_EQ(display->GetHeight(), 20);
  display->SetTemplate(u"Automatic size");
  EXPECT_EQ(display->GetWidth(), TextWidth(display, u"Automatic size") + 8);
}

// White text on a blue texture lets the green channel tell the two apart. The case counts text
// pixels in and out of the reported rectangle, then uses that same rectangle for hit testing.
TEST_F(TextForm, TextIsDrawnInItsAlignedRectangle) {
  TZSETextDisplay* display = Add<TZSETextDisplay>(200, 30);
  SetFlatTexture(display->GetSkin(), 10, 10, TZCLPixel32{255, 0, 0, 255}, TRect());
  display->GetFont()->SetColor(0xFFFFFFFF);
  display->SetTemplate(u"MMMM");
  display->SetAlignment(taRightJustify);
  TZSERenderBuffer* b = Paint();
  const TRect r = display->GetTextRect();
  EXPECT_EQ(r.Right, 200);
  // The text is centred vertically: a text 14 pixels high in the 30 pixel display starts at row 8.
  EXPECT_EQ(r.Top, (30 - r.Height()) / 2);
  Integer inside = 0, outside = 0;
  for (Integer y = 0; y < 30; ++y)
    for (Integer x = 0; x < 200; ++x) {
      const TZCLPixel32 p = b->GetColors()[y * 400 + x];
      // Blue has no green and white has it in full, so a value above 128 marks a text pixel, while
      // faint edge pixels are passed over.
      if (p.G > 128) (PtInRect(r, TPoint(x, y)) ? inside : outside)++;
    }
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);
  // The background is the texture (blue) wherever there is no text.
  EXPECT_EQ(b->GetColors()[2 * 400 + 2].B, 255);
  Free(b);
  // Hit testing by the text's own area, mirrored when flipped.
  display->SetHitTestByText(true);
  EXPECT_TRUE(display->HitTestContent(TPoint(r.Left + 1, 15), 0));
  EXPECT_FALSE(display->HitTestContent(TPoint(2, 15), 0));
  // The text stands at the right edge, so flipping brings it to the left one and the point that
  // missed before is now hit.
  display->SetFlipHorizontally(true);
  EXPECT_TRUE(display->HitTestContent(TPoint(2, 15), 0));
  // Older skins ignore the text: only an action or an opaque texture is hit.
  Manifest->SetCompatibilityMode(cmv300);
  EXPECT_FALSE(display->HitTestContent(TPoint(2, 15), 0));
  display->GetSkin()->SetHitTestMode(ihtmOpaque);
  EXPECT_TRUE(display->HitTestContent(TPoint(150, 2), 0));
}

// The timer ticks each 20 ms and a tick moves the text by one pixel. A round is a pause of 50
// ticks, 40 steps to the left, a pause of 50 ticks and 40 steps back.
TEST_F(TextForm, MarqueeScrollsThereAndBackWithPauses) {
  const String text = u"Marquee running text";
  TZSETextDisplayEx* display = Add<TZSETextDisplayEx>(10, 20);
  const Integer width = TextWidth(display, text);
  // The display is made 40 pixels narrower than its text, so the way to scroll is exactly 40 steps
  // whatever the font.
  display->GetPlaceInfo()->GetSize()->SetValue(TSize(width - 40, 20));
  display->SetLayout(Marquee);
  display->SetTemplate(text);
  display->UpdateText();
  ASSERT_TRUE(display->IsMarqueeRunning());
  TZCLTimer* timer = TZSETextDisplayMarqueeAnimationController::GetTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetInterval(), 20u);
  // Ticks are fired by hand through DoTimer, so no real time passes. The timer is fetched anew for
  // each tick and must exist, so this cannot be used once the last marquee has stopped.
  auto tick = [&](Integer N) {
    for (Integer i = 0; i < N; ++i) TZSETextDisplayMarqueeAnimationController::GetTimer()->DoTimer();
  };
  tick(50);  // one second's pause first
  EXPECT_EQ(display->GetMarqueeOffset(), 0);
  tick(39);
  EXPECT_EQ(display->GetMarqueeOffset(), -39);
  tick(1);  // 40 steps: 0.8 s
  EXPECT_EQ(display->GetMarqueeOffset(), -40);
  tick(50);  // pause at the end, never past it
  EXPECT_EQ(display->GetMarqueeOffset(), -40);
  tick(40);
  EXPECT_EQ(display->GetMarqueeOffset(), 0);
  // Fifty ticks use up the pause at the start and the fifty-first takes the first step of the next
  // round.
  tick(51);
  EXPECT_EQ(display->GetMarqueeOffset(), -1);

  // A text that fits does not run, and the timer goes with the last marquee.
  display->SetTemplate(u"M");
  display->UpdateText();
  EXPECT_FALSE(display->IsMarqueeRunning());
  EXPECT_EQ(display->GetMarqueeOffset(), 0);
  EXPECT_EQ(TZSETextDisplayMarqueeAnimationController::GetTimer(), nullptr);
}

// Seven words do not fit into one row of 60 pixels, so the multi-line layout must break them, and
// csHeight lets the height follow the rows.
TEST_F(TextForm, FormattedTextWrapsAndShowsHyperlinks) {
  TZSETextDisplayEx* display = Add<TZSETextDisplayEx>(60, 100);
  display->SetLayout(MultiLine);
  display->SetTemplate(u"one two three four five six seven");
  display->SetAutoSize(TZSEContentSizes{csHeight});
  display->UpdateText();
  EXPECT_GT(display->GetTextLayout()->RowCount(), 1);
  EXPECT_GT(display->GetHeight(), MeasureText(display->GetFont(), u"one").cy);

  display->SetAutoSize({});
  display->SetLayout(SingleLine);
  // The template below has no tags: the address is recognised in the plain text. The link then
  // supplies the hint and its own cursor, and a point off the text gets cursor 0.
  display->SetAutoUrlDetect(true);
  display->SetTemplate(u"http://example.org");
  EXPECT_EQ(display->HyperlinkAt(TPoint(3, 5)), u"http://example.org");
  EXPECT_EQ(display->GetHintAt(TPoint(3, 5)), u"http://example.org");
  EXPECT_EQ(display->GetCursorAt(TPoint(3, 5)), -21);
  EXPECT_EQ(display->GetCursorAt(TPoint(3, 95)), 0);
}

}  // namespace

namespace {

// A skin form of the newest skins outside the editor's design desktop.
struct TextHintsForm : ctltest::ControlsForm {
  TZSESkinManifest* Manifest = nullptr;
  // The manifest is current before the base SetUp runs, so whatever that sets up already finds
  // compatibility mode cmv500.
  void SetUp() override {
    Manifest = Create<TZSESkinManifest>();
    Manifest->SetCompatibilityMode(cmv500);
    TZSESkinManifest::SetCurrent(Manifest);
    ControlsForm::SetUp();
  }
  // The reverse of SetUp: the base is torn down while the manifest is still current, and the
  // manifest is freed only after it has stopped being current, so the current one never points at
  // freed memory.
  void TearDown() override {
    ControlsForm::TearDown();
    TZSESkinManifest::SetCurrent(nullptr);
    Free(Manifest);
  }
  // The hint the form shows for its client point P.
  String HintAt(const TPoint& P) {
    // The form writes its answer into HintStr of this record, which the message carries by
    // pointer. With no answer the string stays empty.
    THintInfo info;
    info.HintControl = Form;
    info.CursorPos = P;
    Form->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    return info.HintStr;
  }
};

// The pointer passes through a display over a see-through texture, but the form's hint passes
// find it and show its cut text; the second pass finds a disabled control and its hint.
TEST_F(TextHintsForm, TheHintPassesFindSeeThroughDisplaysAndDisabledControls) {
  auto* display = Add<TZSETextDisplay>(10, 10, TSize(40, 20));
  display->SetTemplate(u"A title far wider than its display");
  auto* disabled = Add<TZSEControl>(10, 50, TSize(40, 20));
  disabled->SetHint(u"Not now");
  disabled->SetEnabled(false);
  // The layout and the pending messages are settled first, because the hit tests below rely on
  // final positions: (20, 20) lies in the display at 10 to 50 by 10 to 30, and (20, 60) in the
  // disabled control at 50 to 70.
  Form->FitLayout();
  Headless::RunUntilIdle();
  // The case proves something only if the texture lets the pointer through, so this is checked
  // before the passes are compared.
  ASSERT_EQ(display->GetSkin()->GetHitTestMode(), ihtmTransparent);
  EXPECT_EQ(Form->HitTest(TPoint(20, 20), TZSEForm::HitPointer), Container) << "the pointer passes through";
  EXPECT_EQ(Form->HitTest(TPoint(20, 20), TZSEForm::HitHint), display);
  EXPECT_EQ(HintAt(TPoint(20, 20)), u"A title far wider than its display");
  EXPECT_EQ(Form->HitTest(TPoint(20, 60), TZSEForm::HitHint), Container);
  EXPECT_EQ(Form->HitTest(TPoint(20, 60), TZSEForm::HitHintSecond), disabled);
  EXPECT_EQ(HintAt(TPoint(20, 60)), u"Not now");
}

// The layout is brought up to date first, then its blocks are searched in order for the first font
// colour tag. A text without such a tag gives clNone.
TColor FirstTagColor(TZSETextDisplayEx* Display) {
  Display->UpdateText();
  for (TZCLTextLayoutBlock* block : *Display->GetTextLayout()->GetBlocks())
    if (auto* color = dynamic_cast<TZCLTextLayoutBlockFontColor*>(block)) return color->Color;
  return clNone;
}

TEST(TextDisplays, ColorSchemaReachesColourTagsOnce) {
  TZSETextDisplayEx* display = Create<TZSETextDisplayEx>(nullptr);
  display->SetBounds(TRect(0, 0, 100, 20));
  display->SetTemplate(u"[COLOR=clRed]r[/COLOR] plain");
  EXPECT_EQ(FirstTagColor(display), TColor(0x0000FF));
  const TZCLColorSchema schema = TZCLColorSchema::Create(120, 100);
  TColor expected = 0x0000FF;
  TZCLColors::ApplyColorSchemaToColor(expected, schema);
  // The schema must really change red. Otherwise the comparisons below would hold even if no
  // schema were applied.
  ASSERT_NE(expected, TColor(0x0000FF));
  display->ApplyColorSchema(schema);
  EXPECT_EQ(FirstTagColor(display), expected);
  // The same schema applied again gives the same colour, so it starts from the template's red and
  // not from the result of the first time. The default schema brings plain red back.
  display->ApplyColorSchema(schema);
  EXPECT_EQ(FirstTagColor(display), expected);
  display->ApplyColorSchema(TZCLColorSchema::Default());
  EXPECT_EQ(FirstTagColor(display), TColor(0x0000FF));
  Free(display);
}

}  // namespace
