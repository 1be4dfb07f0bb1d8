// The bindings editor on a private X server, its surface driven with the pointer through xdotool
// as a user drives it: a link dragged from a row starts at that row whatever way the pointer
// leaves it, and a link whose pin its object lacks shows on a greyed row and is removed there,
// the row with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/OS.Windows.h"
#include "support/DisplayLoop.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.BindingsTestSupport.h"

namespace {

uint32_t Rgb(TColor C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

class BindingsEditorX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
    Player = new TTestProvider(nullptr, u"zbPlayer");
    Player->Provider()->RegisterService(u"Volume", new TSliderService());
    Player->Provider()->RegisterService(u"Title", new TTextService(u"Song"));
    Element = Create<TTestElement>(static_cast<TComponent*>(nullptr));
    Element->SetName(u"zbElement");
  }
  void TearDown() override {
    Free(Form);
    if (Element) Element->GetBindings()->ClearLinks();
    Free(Element);
    Free(Player);
    Settle();
  }

  // Shows the editor on the element's bindings with the player's card.
  TZCLBindingSurface* Open() {
    Form = TZCLCustomForm::CreateDialog<TZEPHSEBindingsEditorForm>(nullptr);
    Form->SetPosition(poDesigned);
    Form->SetBounds(40, 30, 700, 540);
    Form->Load(Element->GetBindings());
    Form->AddSourceCard(Player);
    Form->Show();
    Settle();
    return Form->GetSurface();
  }
  TZCLBindingSurfaceObject* PlayerCard() const { return Form->GetSurface()->GetSources()->Card(0); }
  // A point of a card's row, DY pixels below the row's top, in screen coordinates.
  TPoint RowPoint(TZCLBindingSurfaceObject* Card, const String& Caption, Integer DY) const {
    TZCLBindingSurfaceObjectProperty* row = Card->GetProperties()->FindByCaption(Caption);
    EXPECT_NE(row, nullptr) << StringToUTF8(Caption);
    const TRect r = Card->GetPropertyRect(row ? row->GetIndex() : 0);
    return Form->GetSurface()->ClientToScreen(TPoint(r.Left + 30, r.Top + DY));
  }
  void Xdotool(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "xdotool");
    EXPECT_EQ(RunX11Tool(DisplayTestServer().Display(), Args), 0);
    Settle();
  }
  void MoveTo(TPoint P) { Xdotool({"mousemove", std::to_string(P.X), std::to_string(P.Y)}); }
  // Moves the pointer over a row until the surface itself finds that row there: the window is
  // mapped and placed where the program thinks it is.
  bool Hover(TZCLBindingSurfaceObject* Card, const String& Caption, TPoint P) {
    return PumpUntil([&] {
      MoveTo(P);
      TZCLBindingSurfaceObjectProperty* row = Form->GetSurface()->GetHitTest()->GetHitProperty();
      return Form->GetSurface()->GetHitTest()->GetHitObject() == Card && row && row->GetCaption() == Caption;
    });
  }

  TTestProvider* Player = nullptr;
  TTestElement* Element = nullptr;
  TZEPHSEBindingsEditorForm* Form = nullptr;
};

// Pressed just below the top of the target's "Position" row, the pointer goes up and right a few
// pixels at a time before the drag starts, over the row above, and then on to the player's
// "Volume": the link joins "Position", the row that was pressed.
TEST_F(BindingsEditorX11, ADiagonalDragLinksTheRowItWasPressedOn) {
  TZCLBindingSurface* surface = Open();
  const TPoint press = RowPoint(surface->GetTarget(), u"Position", 1);
  ASSERT_TRUE(Hover(surface->GetTarget(), u"Position", press)) << "the surface is not where it is drawn";
  Xdotool({"mousedown", "1"});
  // Within the drag threshold (4 pixels) on both axes; from the second step on the pointer is
  // over the row above.
  for (Integer step = 1; step <= 4; ++step) MoveTo(TPoint(press.X + step, press.Y - step));
  const TPoint volume = RowPoint(PlayerCard(), u"Volume", surface->GetTarget()->GetRowHeight() / 2);
  MoveTo(TPoint((press.X + volume.X) / 2, (press.Y + volume.Y) / 2));
  MoveTo(volume);
  Xdotool({"mouseup", "1"});
  ASSERT_TRUE(PumpUntil([&] { return surface->GetLinks()->GetCount() == 1; })) << "no link was made";
  TZCLBindingSurfaceLink* link = (*surface->GetLinks())[0];
  EXPECT_EQ(StringToUTF8(link->GetTargetProperty()->GetCaption()), "Position");
  EXPECT_EQ(StringToUTF8(link->GetSourceProperty()->GetCaption()), "Volume");
}

// A pasted description left a link onto "Waveform", a pin the element has not: the target card
// shows it on a greyed row with its link, a click on the link and Delete remove it and the row,
// and OK leaves the bindings without it.
TEST_F(BindingsEditorX11, ALinkToAMissingPinShowsOnAGreyedRowAndIsRemoved) {
  TZSEBindingLink* stale = Element->GetBindings()->NewLink();
  stale->SetSource(Player);
  stale->SetSourcePin(u"Title");
  stale->SetTargetPin(u"Waveform");
  TZCLBindingSurface* surface = Open();
  EXPECT_EQ(Form->GetLoadProblems()->GetCount(), 0);
  ASSERT_EQ(surface->GetLinks()->GetCount(), 1);
  TZCLBindingSurfaceObjectProperty* row = surface->GetTarget()->GetProperties()->FindByCaption(u"Waveform");
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->GetEnabled());
  ASSERT_TRUE(Hover(surface->GetTarget(), u"Waveform", RowPoint(surface->GetTarget(), u"Waveform", 3)));

  // The row's caption in the disabled colour, the plain text colour nowhere in it.
  const uint32_t grey = Rgb(ColorToRGB(surface->GetStyle()->GetColorTextDisabled()->GetAsColor()));
  const uint32_t plain = Rgb(ColorToRGB(surface->GetStyle()->GetColorText()->GetAsColor()));
  ASSERT_NE(grey, plain);
  const TRect r = surface->GetTarget()->GetPropertyRect(row->GetIndex());
  const TPoint origin = surface->ClientToScreen(r.TopLeft());
  Integer greys = 0, plains = 0;
  // The pixels of the row's place in the two colours, clear of the card's frame that runs there
  // once the row is gone; -1 when the screen cannot be read.
  auto greyedName = [&] {
    TXwdImage image;
    std::string error;
    if (!CaptureScreen(DisplayTestServer().Display(), image, error)) return Integer(-1);
    greys = plains = 0;
    for (Integer y = 2; y < r.Height() - 2; ++y)
      for (Integer x = 2; x < r.Width() - 2; ++x) {
        const uint32_t p = image.Pixel(origin.X + x, origin.Y + y);
        greys += p == grey;
        plains += p == plain;
      }
    return greys;
  };
  EXPECT_TRUE(PumpUntil([&] { return greyedName() > 10; })) << "greys " << greys;
  EXPECT_EQ(plains, 0);

  TZCLBindingSurfaceLink* link = (*surface->GetLinks())[0];
  const std::vector<TRect>& segments = link->GetSegments();
  ASSERT_FALSE(segments.empty());
  const TRect middle = segments[segments.size() / 2];
  Xdotool({"mousemove", std::to_string(surface->ClientToScreen(middle.CenterPoint()).X),
           std::to_string(surface->ClientToScreen(middle.CenterPoint()).Y), "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return surface->GetSelectedObject() == link; })) << "the click selects no link";
  TZCLButton* remove = Form->GetDeleteButton();
  const TPoint button = remove->ClientToScreen(remove->GetClientRect().CenterPoint());
  Xdotool({"mousemove", std::to_string(button.X), std::to_string(button.Y), "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return surface->GetLinks()->GetCount() == 0; })) << "Delete left the link";
  // The greyed row was there for its link only: the card shows the element's own pins again,
  // and no greyed name stays drawn where the row was.
  EXPECT_EQ(surface->GetTarget()->GetProperties()->FindByCaption(u"Waveform"), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return greyedName() == 0; })) << greys << " greyed pixels left where the row was";
  Form->Apply();
  EXPECT_EQ(Element->GetBindings()->GetCount(), 0);
}

}  // namespace
