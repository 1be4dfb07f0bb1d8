#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "vcl/VCL.Graphics.Defaults.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"

namespace {

class TFontProvider : public TZCLUnknownObject, public IZCLResourceProvider {
  ZCL_CLASS(TFontProvider, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLResourceProvider)
 public:
  std::map<String, TZCLResource*> Items;
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override {
    auto it = Items.find(ID);
    if (it == Items.end() || it->second == Sender || !it->second->InheritsFrom(ResourceClass)) return nullptr;
    return it->second;
  }
};

// Fonts and colours preview a swatch of their colour left of their text; other resources only text.
TEST(FontResource, PreviewShowsASwatchOfTheColourBeforeTheText) {
  std::unique_ptr<TZCLResourceFont> font(Create<TZCLResourceFont>(static_cast<TObject*>(nullptr)));
  font->SetColor(0xFFFF0000);
  std::unique_ptr<TZCLResourceColor> color(Create<TZCLResourceColor>(static_cast<TObject*>(nullptr)));
  color->SetValue(0xFFFF0000);
  std::unique_ptr<TZCLResourceInteger> number(Create<TZCLResourceInteger>(static_cast<TObject*>(nullptr)));
  number->SetValue(12345);
  for (TZCLResource* r : std::initializer_list<TZCLResource*>{font.get(), color.get(), number.get()}) {
    const bool swatch = r != number.get();
    TBitmap bitmap;
    bitmap.SetSize(160, 20);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, 160, 20));
    canvas->GetFont()->SetColor(clBlack);
    r->DrawPreview(canvas, TRect(0, 0, 160, 20));
    EXPECT_EQ(canvas->GetPixel(10, 10) == clRed, swatch) << std::hex << canvas->GetPixel(10, 10);
    bool text = false;
    for (Integer x = 24; x < 160 && !text; ++x)
      for (Integer y = 0; y < 20 && !text; ++y) text = canvas->GetPixel(x, y) != clWhite;
    EXPECT_TRUE(text) << swatch;
  }
}

TEST(FontResource, SizeHeightAndDefaults) {
  std::unique_ptr<TZCLResourceFont> f(Create<TZCLResourceFont>(static_cast<TObject*>(nullptr)));
  TFont platform;
  EXPECT_EQ(f->GetName(), platform.GetName());
  EXPECT_EQ(f->GetStyle(), platform.GetStyle());
  EXPECT_EQ(f->GetHeight(), -11);  // the default 8 points at 96 DPI
  EXPECT_TRUE(f->GetAssignedValues().Empty());
  EXPECT_FALSE(f->IsValueStored());

  f->SetHeight(-16);
  EXPECT_EQ(f->GetSize(), 12);
  f->SetSize(9);
  EXPECT_EQ(f->GetHeight(), -12);
  EXPECT_TRUE(f->GetAssignedValues().Contains(rfavHeight));
  EXPECT_EQ(f->GetValueText(), platform.GetName() + u", 9pt");
  TFont* cached = f->GetFont();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->GetHeight(), -12);
}

// A font without values has the height of the application's font at 96 DPI, also of one the
// program sets after the font was made.
TEST(FontResource, DefaultHeightIsTheApplicationFontsHeight) {
  std::unique_ptr<TZCLResourceFont> f(Create<TZCLResourceFont>(static_cast<TObject*>(nullptr)));
  const TFontDefaults defaults = TFontDefaults::Current();
  TFont* font = TZCLApplication::GetDefaultFont();
  const String name = font->GetName();
  const Integer height = font->GetHeight();
  TZCLApplication::SetDefaultFont(name, -16);
  EXPECT_EQ(f->GetHeight(), -16);
  EXPECT_EQ(f->GetSize(), 12);
  TFontDefaults::Current() = defaults;
  font->SetName(name);
  font->SetHeight(height);
}

TEST(FontResource, ReferencesAndColour) {
  TFontProvider provider;
  std::unique_ptr<TZCLResourceFont> base(Create<TZCLResourceFont>(static_cast<TObject*>(nullptr)));
  base->SetName(u"DejaVu Sans");
  base->SetHeight(-13);
  base->SetColor(claNavy);
  std::unique_ptr<TZCLResourceColor> text(Create<TZCLResourceColor>(static_cast<TObject*>(nullptr)));
  text->SetValue(claMaroon);
  provider.Items[u"Common.Fonts.Default"] = base.get();
  provider.Items[u"Common.Colors.Text"] = text.get();

  std::unique_ptr<TZCLResourceFont> bold(Create<TZCLResourceFont>(static_cast<TObject*>(&provider)));
  bold->InitializeDefault(u"Common.Fonts.Default");
  bold->SetStyle({fsBold});
  EXPECT_EQ(bold->GetName(), u"DejaVu Sans");
  EXPECT_EQ(bold->GetHeight(), -13);
  EXPECT_EQ(bold->GetColor(), claNavy);
  EXPECT_EQ(bold->GetStyle(), TFontStyles{fsBold});

  // A colour given by identifier is stored as ColorID, one given by value as Color.
  bold->SetColorID(u"Common.Colors.Text");
  EXPECT_EQ(bold->GetColor(), claMaroon);
  PPropInfo color = GetPropInfo(bold.get(), u"Color");
  PPropInfo colorID = GetPropInfo(bold.get(), u"ColorID");
  EXPECT_TRUE(IsStoredProp(bold.get(), colorID));
  EXPECT_FALSE(IsStoredProp(bold.get(), color));
  bold->SetColor(claYellow);
  EXPECT_FALSE(IsStoredProp(bold.get(), colorID));
  EXPECT_TRUE(IsStoredProp(bold.get(), color));
  EXPECT_EQ(bold->GetColor(), claYellow);

  // Dropping the colour bit resets the colour resource and inherits again.
  bold->SetAssignedValues(bold->GetAssignedValues() - TZCLResourceFontAssignedValues{rfavColor});
  EXPECT_TRUE(bold->GetColorResource()->IsDefault());
  EXPECT_EQ(bold->GetColor(), claNavy);

  base->SetHeight(-20);  // changes travel to the referring font
  EXPECT_EQ(bold->GetHeight(), -20);
  EXPECT_EQ(bold->GetFont()->GetHeight(), -20);
}

// A font's colour is a part of the font, not a listener of it: changes still travel both ways
// through it, and the font goes without its part complaining.
TEST(FontResource, ColourChangesTravelThroughTheFontsColour) {
  TFontProvider provider;
  std::unique_ptr<TZCLResourceColor> text(Create<TZCLResourceColor>(static_cast<TObject*>(nullptr)));
  text->SetValue(claMaroon);
  provider.Items[u"Common.Colors.Text"] = text.get();
  std::unique_ptr<TZCLResourceFont> base(Create<TZCLResourceFont>(static_cast<TObject*>(nullptr)));
  base->SetColor(claNavy);
  provider.Items[u"Common.Fonts.Default"] = base.get();

  std::unique_ptr<TZCLResourceFont> font(Create<TZCLResourceFont>(static_cast<TObject*>(&provider)));
  font->SetColorID(u"Common.Colors.Text");
  std::unique_ptr<TZCLResourceFont> follower(Create<TZCLResourceFont>(static_cast<TObject*>(&provider)));
  follower->InitializeDefault(u"Common.Fonts.Default");
  EXPECT_EQ(follower->GetColor(), claNavy);

  // The referred colour changes: the font's colour, then the font, see it at once.
  EXPECT_EQ(font->GetColor(), claMaroon);
  text->SetValue(claRed);
  EXPECT_EQ(font->GetColorResource()->GetValue(), claRed);
  EXPECT_EQ(font->GetColor(), claRed);
  // The referred font's colour changes: the following font's colour follows.
  base->SetColor(claLime);
  EXPECT_EQ(follower->GetColor(), claLime);
  // A colour of its own, set on the font's colour, is the font's.
  font->GetColorResource()->SetValue(claBlue);
  EXPECT_EQ(font->GetColor(), claBlue);
  font.reset();  // the part goes with its font
  text->SetValue(claBlack);
  EXPECT_EQ(follower->GetColor(), claLime);
}

}  // namespace
