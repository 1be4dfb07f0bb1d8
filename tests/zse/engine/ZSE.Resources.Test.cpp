/*
 * Exercises skin fonts and textures as holders of their own values, as followers of a resource
 * named by an ID, and as XML. In the inheritance tests a base resource gets values, a stand-alone
 * provider or a collection hands it out, and a second resource owned by that provider or
 * collection is given an ID; the checks then tell served values from assigned ones. The schema
 * tests send resources through an XML node, by the class adapter or the generic property loop, and
 * compare what comes back. What Create makes is released by hand with Free, the follower before
 * the resource it refers to. The last test reads pixels of the previews drawn.
 */
#include <gtest/gtest.h>

#include "rtl/RTL.Objects.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/graphics/ZCL.Graphics.Font.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Resources.h"

namespace {

// An owner that hands out one resource for every identifier, as a collection would.
class TProvider : public TZCLUnknownObject, public IZCLResourceProvider {
  ZCL_CLASS(TProvider, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLResourceProvider)
  TZCLResource* Target = nullptr;
  // The identifier and the third argument are ignored. The class still has to match, so the answer
  // is null when Target is unset or is not of the class asked for. Target is only borrowed: the
  // test that made it frees it.
  TZCLResource* GetResource(const String&, TZCLResourceClass Class, TObject*) override {
    return Target && Target->InheritsFrom(Class) ? Target : nullptr;
  }
};

// The font starts with no shadow of its own and serves the base's blur, colour and size, while its
// assigned set stays without afavShadow.
TEST(SkinFonts, ShadowIsInheritedUntilOneValueIsSet) {
  TProvider provider;
  TZSEFont* base = Create<TZSEFont>(nullptr);
  base->GetShadow()->SetBlur(6);
  base->GetShadow()->SetColor(0xFF102030);
  base->GetShadow()->SetSize(3);
  provider.Target = base;
  TZSEFont* font = Create<TZSEFont>(&provider);
  // The provider does not look at the text, so the name need not match anything set on the base.
  font->SetID(u"Base");
  ASSERT_EQ(font->GetReference(), base);
  EXPECT_FALSE(font->GetAssignedValuesEx().Contains(afavShadow));
  EXPECT_EQ(font->GetShadow()->GetBlur(), 6);
  EXPECT_EQ(font->GetShadow()->GetColor(), 0xFF102030u);
  EXPECT_EQ(font->GetShadow()->GetSize(), 3);
  // The margins are those of the shadow served: blur 6 has a radius of 1.
  EXPECT_EQ(font->GetShadowMargins(), TRect(1, 1, 7, 7));

  // Any shadow value of its own makes all four its own.
  font->GetShadow()->SetBlur(2);
  // The switch is for the whole group: after blur is set to 2, size reads 1 and colour 0, the
  // values of a fresh shadow. The base's 3 and 0xFF102030 are not copied over.
  EXPECT_TRUE(font->GetAssignedValuesEx().Contains(afavShadow));
  EXPECT_EQ(font->GetShadow()->GetBlur(), 2);
  EXPECT_EQ(font->GetShadow()->GetSize(), 1);
  EXPECT_EQ(font->GetShadow()->GetColor(), 0u);
  Free(font);
  Free(base);
}

TEST(SkinFonts, AssignToScalesTheShadowForTheTargetDpi) {
  TZSEFont* font = Create<TZSEFont>(nullptr);
  font->GetShadow()->SetBlur(4);
  font->GetShadow()->SetSize(2);
  font->GetShadow()->SetColor(0x80000000);
  // 192 is twice the usual 96 DPI, so a blur of 4 arrives as 8. Size 2 would become 4, but the
  // receiving shadow stops at 3.
  font->SetTargetDPI(192);
  TZCLFont* out = new TZCLFont();
  font->AssignTo(out);
  EXPECT_EQ(out->GetShadow()->GetBlur(), 8);
  EXPECT_EQ(out->GetShadow()->GetSize(), 3);  // clamped by the shadow itself
  delete out;
  Free(font);
}

TEST(SkinFonts, FontSetMakesFontsOnDemandAndTracksMetrics) {
  // Counter and count are declared before the font set because the set keeps the counter's address
  // in its callback. Locals go in reverse order, so both outlive the set and a late notice still
  // finds them.
  Integer changes = 0;
  struct TCounter {
    Integer* Count;
    void Changed(TZSEOptionsPersistent*) { ++*Count; }
  } counter{&changes};
  TZSEFonts fonts(nullptr, {&counter, &TCounter::Changed});
  EXPECT_FALSE(fonts.HasVaryingMetrics());
  TZSEFont* normal = fonts.GetFont(0);
  EXPECT_EQ(fonts.GetFont(0), normal);
  // Taking over the size of font 0 keeps the two fonts alike, so that the bold style below is the
  // one thing that makes the metrics vary.
  fonts.GetFont(3)->SetSize(normal->GetSize());
  EXPECT_FALSE(fonts.HasVaryingMetrics());
  // Making and sizing the fonts may have raised the count already, so the check compares with this
  // value and does not expect an exact number.
  const Integer before = changes;
  fonts.GetFont(3)->SetStyle(TFontStyles{TFontStyle::fsBold});
  EXPECT_GT(changes, before);
  EXPECT_TRUE(fonts.HasVaryingMetrics());

  TZSEFonts copy(nullptr, {});
  copy.Assign(&fonts);
  // Fonts 0 and 3 were asked for, so the count is 2: indexes left out in between are not filled,
  // and font 3 keeps its index in the copy.
  EXPECT_EQ(copy.GetCount(), 2);
  EXPECT_TRUE(copy.GetFont(3)->GetStyle().Contains(TFontStyle::fsBold));
}

// Cover, mask and hit test are groups that are inherited or owned separately. A group is served
// from the reference until one of its values is set, and assigning one group leaves the others
// inherited.
TEST(SkinTextures, GroupsAreOwnOrInherited) {
  TProvider provider;
  TZSETexture* base = Create<TZSETexture>(nullptr);
  base->SetCoverFrameIndex(2);
  base->SetMaskMode(tmmApplyToContent);
  provider.Target = base;
  TZSETexture* texture = Create<TZSETexture>(&provider);
  // With no ID there is no reference, and the defaults show: frame index -1 and an opaque hit
  // test.
  EXPECT_EQ(texture->GetCoverFrameIndex(), -1);
  EXPECT_EQ(texture->GetMaskFrameIndex(), -1);
  EXPECT_EQ(texture->GetHitTestMode(), ihtmOpaque);
  texture->SetID(u"Base");
  EXPECT_EQ(texture->GetCoverFrameIndex(), 2);
  EXPECT_EQ(texture->GetMaskMode(), tmmApplyToContent);
  // Inherited values are served without being marked as assigned.
  EXPECT_TRUE(texture->GetAssignedValues().Empty());

  // Setting one value of a group makes the group its own.
  texture->SetHitTestMode(ihtmMask);
  EXPECT_EQ(texture->GetAssignedValues(), TZSETextureAssignedValues{atavHitTest});
  EXPECT_EQ(texture->GetHitTestMaskFrameIndex(), -1);
  texture->SetCoverFrameIndex(2);  // same value as inherited: now its own
  EXPECT_TRUE(texture->GetAssignedValues().Contains(atavCover));
  // The base moves on to 5 and the texture stays at 2. This proves the previous call stored the
  // value although it equalled the inherited one.
  base->SetCoverFrameIndex(5);
  EXPECT_EQ(texture->GetCoverFrameIndex(), 2);

  // No mask frame: no mask.
  EXPECT_FALSE(texture->HasMask());
  // The mode reads back as set even though there is no mask frame to test against.
  EXPECT_EQ(texture->GetHitTestMode(), ihtmMask);
  texture->SetHitTestMode(ihtmOpaque);
  // The same point inside the rectangle hits in opaque mode and misses in transparent mode, so the
  // mode alone decides here.
  EXPECT_TRUE(texture->HitTest(TRect(0, 0, 10, 10), 1, 1));
  texture->SetHitTestMode(ihtmTransparent);
  EXPECT_FALSE(texture->HitTest(TRect(0, 0, 10, 10), 1, 1));

  // Reset drops every group.
  texture->Reset();
  EXPECT_TRUE(texture->GetAssignedValues().Empty());
  Free(texture);
  Free(base);
}

// The tint is 0 while no colour is set. Setting a colour assigns atavColor on that texture, and a
// texture without a colour of its own takes the tint of its reference.
TEST(SkinTextures, TintComesFromTheOwnColourOrTheReference) {
  TProvider provider;
  TZSETexture* base = Create<TZSETexture>(nullptr);
  EXPECT_EQ(base->GetTintColor(), 0u);
  base->SetColor(0xFF336699);
  EXPECT_TRUE(base->GetAssignedValues().Contains(atavColor));
  EXPECT_EQ(base->GetTintColor(TZCLBoolean::False), 0xFF336699u);
  provider.Target = base;
  TZSETexture* texture = Create<TZSETexture>(&provider);
  texture->SetID(u"Base");
  EXPECT_EQ(texture->GetTintColor(TZCLBoolean::False), 0xFF336699u);
  EXPECT_EQ(texture->GetColorMode(), cmTint);
  texture->SetColorMode(cmHue);
  EXPECT_EQ(texture->GetColorMode(), cmHue);
  Free(texture);
  Free(base);
}

// The colour does not listen to its texture: the texture flushes it and passes the look-ups'
// changes on, so the colour follows its collection and its reference as a listener would.
TEST(SkinTextures, ColourFollowsTheCollectionThroughTheTexture) {
  // The texture is owned by the first collection and looks its colour up there. The colour lives
  // in the second, so the ID leads nowhere until that one becomes the master, and again once it is
  // detached.
  auto* own = Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr));
  auto* master = Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr));
  auto* tint = static_cast<TZCLResourceColor*>(master->GetItems()->Add(u"Test.Colors.Tint", TZCLResourceColor::StaticClass()));
  tint->SetValue(0xFF112233);
  TZSETexture* texture = Create<TZSETexture>(static_cast<TObject*>(own));
  texture->SetColorID(u"Test.Colors.Tint");
  EXPECT_EQ(texture->GetColor(), claDefault);  // not in its own collection
  own->SetMasterCollection(master);
  EXPECT_EQ(texture->GetColor(), 0xFF112233u);
  // Static, so that the lambda below can count without capturing anything.
  static Integer changes = 0;
  texture->OnChange = [](TObject*, TZSETexture*) { ++changes; };
  tint->SetValue(0xFF445566);  // the texture hears of it from its colour
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(texture->GetColor(), 0xFF445566u);
  // The hook is taken off before the master collection is detached, so that change does not reach
  // the counter.
  texture->OnChange = nullptr;
  own->SetMasterCollection(nullptr);
  EXPECT_EQ(texture->GetColor(), claDefault);
  Free(texture);
  Free(master);
  Free(own);
}

TEST(SkinTextures, MeasureTextAddsTheShadowSides) {
  TZSEFont* font = Create<TZSEFont>(nullptr);
  font->GetShadow()->SetColor(0xFF000000);
  font->GetShadow()->SetSize(2);
  // The 0 leaves the shadow out of the measurement, whereas the default argument of the next call
  // counts it in. The margins are widths of the four sides, not a rectangle's corners, hence left
  // and right are added up.
  const TSize plain = MeasureText(font, u"Skin", 0);
  const TSize shadowed = MeasureText(font, u"Skin");
  const TRect m = font->GetShadowMargins();
  EXPECT_GT(plain.cx, 0);
  EXPECT_EQ(shadowed.cx, plain.cx + m.Left + m.Right);
  EXPECT_EQ(shadowed.cy, plain.cy + m.Top + m.Bottom);
  Free(font);
}

}  // namespace

namespace {

TEST(SkinTextures, SchemaAttributesPerAssignedGroup) {
  TZSESchema schema;
  TZSETexture* texture = Create<TZSETexture>(nullptr);
  texture->SetCoverFrameIndex(3);
  texture->SetColor(0xFF112233);
  // The adapter is found from the object and is a class reference, so Save and Load are called
  // without making an adapter object.
  TZSESchemaClassAdapterClass adapter = SchemaFindClassAdapter(texture);
  ASSERT_EQ(adapter, TZSETextureSchemaAdapter::StaticClass());
  TZCLXMLNode node;
  adapter->Save(texture, &node, &schema, u"Face.Texture");
  TZCLXMLAttributes* a = node.GetAttributes();
  EXPECT_EQ(a->GetValue(u"CoverFrame"), u"3");
  // 0xFF112233 is 4279312947 unsigned; less 4294967296 that gives -15654349. Loading has to turn
  // it back into the same bits, as checked below.
  EXPECT_EQ(a->GetValue(u"Color"), u"-15654349");  // the ARGB bits as a signed integer
  // Groups that are not assigned write no attribute. That absence is how a load knows to leave
  // them unassigned, so the set read back holds just cover and colour.
  EXPECT_FALSE(a->Exists(u"MaskFrame"));
  EXPECT_FALSE(a->Exists(u"HitTestMode"));

  TZSETexture* back = Create<TZSETexture>(nullptr);
  adapter->Load(back, &node, &schema);
  EXPECT_EQ(back->GetCoverFrameIndex(), 3);
  EXPECT_EQ(back->GetColor(), 0xFF112233u);
  EXPECT_EQ(back->GetAssignedValues(), (TZSETextureAssignedValues{atavCover, atavColor}));
  Free(back);

  // Only a hit-test mode: that group is assigned, its mask frame stays -1.
  TZCLXMLNode only;
  only.GetAttributes()->SetValueAsInteger(u"HitTestMode", 1);
  back = Create<TZSETexture>(nullptr);
  adapter->Load(back, &only, &schema);
  EXPECT_EQ(back->GetAssignedValues(), TZSETextureAssignedValues{atavHitTest});
  EXPECT_EQ(back->GetHitTestMode(), ihtmMask);
  EXPECT_EQ(back->GetHitTestMaskFrameIndex(), -1);
  Free(back);
  Free(texture);
}

TEST(SkinFonts, SchemaShadowAttributes) {
  TZSESchema schema;
  TZSEFont* font = Create<TZSEFont>(nullptr);
  TZSESchemaClassAdapterClass adapter = SchemaFindClassAdapter(font);
  ASSERT_EQ(adapter, TZSEFontSchemaAdapter::StaticClass());
  // Without shadow attributes the load leaves the shadow unassigned. The same font is then loaded
  // again from a node that has them.
  TZCLXMLNode plain;
  plain.GetAttributes()->SetValue(u"value", u"DejaVu Sans,0,-12,0");
  adapter->Load(font, &plain, &schema);
  EXPECT_FALSE(font->GetShadow()->GetAssigned());

  TZCLXMLNode shadowed;
  shadowed.GetAttributes()->SetValue(u"value", u"DejaVu Sans,0,-12,0");
  shadowed.GetAttributes()->SetValueAsInteger(u"ShadowBlur", 4);
  shadowed.GetAttributes()->SetValueAsInteger(u"ShadowColor", 0x0000FF);
  // Alpha travels apart from the colour: 128 ends up in the top byte of the shadow's colour, and
  // 200 in that of the font's.
  shadowed.GetAttributes()->SetValueAsInteger(u"ShadowColorAlpha", 128);
  shadowed.GetAttributes()->SetValueAsInteger(u"ColorAlpha", 200);
  adapter->Load(font, &shadowed, &schema);
  EXPECT_TRUE(font->GetShadow()->GetAssigned());
  EXPECT_EQ(font->GetShadow()->GetBlur(), 4);
  // The node gives no size, so the shadow has its default of 1.
  EXPECT_EQ(font->GetShadow()->GetSize(), 1);
  EXPECT_EQ(font->GetShadow()->GetColor() >> 24, 128u);
  EXPECT_EQ(font->GetColor() >> 24, 200u);
  Free(font);
}

// A new resource is made in the state a reset leaves: what it saves, compares and reports
// stays the same when it is reset.
TEST(SkinResources, NewResourcesAreInTheirResetState) {
  TClass classes[] = {TZCLResourceColor::StaticClass(), TZCLResourceFont::StaticClass(), TZSEFont::StaticClass(),
                      TZCLResourceTexture::StaticClass(), TZSETexture::StaticClass()};
  TZSESchema schema;
  // Values at their defaults are written too. Otherwise two nearly empty nodes could compare equal
  // and prove little; the count check below guards against that as well.
  schema.SetStoreAll(true);
  for (TClass c : classes) {
    SCOPED_TRACE(StringToUTF8(c->ClassName()));
    TZCLResource* made = c->Create<TZCLResource>(static_cast<TObject*>(nullptr));
    TZCLResource* reset = c->Create<TZCLResource>(static_cast<TObject*>(nullptr));
    reset->Reset();
    // Textures compare their image sets as objects: two never compare equal.
    TZCLResource* resetToo = c->Create<TZCLResource>(static_cast<TObject*>(nullptr));
    resetToo->Reset();
    TZCLXMLNode a, b;
    schema.SaveProperties(made, &a, String());
    schema.SaveProperties(reset, &b, String());
    EXPECT_GT(a.GetCount(), 0);
    EXPECT_TRUE(a.Equals(&b));
    // The expected result is what two reset objects give, not true, since for textures that
    // comparison is false.
    EXPECT_EQ(made->IsEqual(reset), resetToo->IsEqual(reset));
    EXPECT_EQ(made->IsDefault(), reset->IsDefault());
    EXPECT_EQ(made->IsValueStored(), reset->IsValueStored());
    EXPECT_EQ(made->GetValueText(), reset->GetValueText());
    if (auto* color = dynamic_cast<TZCLResourceColor*>(made)) {
      EXPECT_EQ(color->GetValue(), static_cast<TZCLResourceColor*>(reset)->GetValue());
      EXPECT_EQ(color->GetOwnValue(), static_cast<TZCLResourceColor*>(reset)->GetOwnValue());
    }
    Free(made);
    Free(reset);
    Free(resetToo);
  }
}

// A font element whose only child is its assigned values loads as the generic property loop
// loads it; any other element takes that loop.
TEST(SkinFonts, SchemaLoadsAssignedValuesAsThePropertyLoop) {
  // The shortcut skips the loop's loading hooks: a font must have none.
  TZSEFont* probe = Create<TZSEFont>(nullptr);
  IPtr<IZSESchemaLoaderListener> listener;
  IPtr<IZSESchemaDefaults> defaults;
  EXPECT_FALSE(Supports(ZCLInterfaceOf(probe), listener));
  EXPECT_FALSE(Supports(ZCLInterfaceOf(probe), defaults));
  // The text a fresh font is saved with.
  TZSESchema schema;
  TZCLXMLNode saved;
  schema.SaveProperties(probe, &saved, String());
  // A fresh font saves one child, its assigned values, which is the shape the shortcut looks for.
  // Its text becomes the first case below.
  ASSERT_EQ(saved.GetCount(), 1);
  const String savedText(saved.GetNode(0)->GetAttributeText(u"value"));
  Free(probe);

  // The cases vary one thing at a time: the case of the name, empty text, blanks, a second child,
  // an unknown value, a missing bracket and a different element name.
  struct TCase {
    const char16_t* Name;
    String Value;
    bool Extra;  // a second child, the name
  } cases[] = {
      {u"AssignedValues", savedText, false},
      {u"assignedVALUES", u"[]", false},
      {u"AssignedValues", u"", false},
      {u"AssignedValues", u"[afavShadow]", false},
      {u"AssignedValues", u" [ afavName , afavSize ] ", false},
      {u"AssignedValues", u"[afavColor]", true},
      {u"AssignedValues", u"[bogus]", false},
      {u"AssignedValues", u"[afavName", false},
      {u"Assigned", u"[]", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(String(c.Name) + u"=" + c.Value));
    TZCLXMLNode node;
    XMLNodeAddValue(&node, c.Name, c.Value);
    if (c.Extra) XMLNodeAddValue(&node, u"Name", u"Mono");
    // Both start with values of their own, which an empty set drops.
    auto made = [] {
      TZSEFont* font = Create<TZSEFont>(nullptr);
      font->SetColor(0xFF102030);
      font->SetHeight(-20);
      font->GetShadow()->SetBlur(3);
      return font;
    };
    // Two fonts with the same starting values, one for each way of loading.
    TZSEFont* byAdapter = made();
    TZSEFont* byLoop = made();
    TZSESchemaClassAdapterClass adapter = SchemaFindClassAdapter(byAdapter);
    bool adapterThrew = false, loopThrew = false;
    // A case may throw, and the test does not say which do: both ways must agree on it. The fonts
    // are compared after a throw too, so a failed load has to leave the same state behind.
    try {
      adapter->Load(byAdapter, &node, &schema);
    } catch (const Exception&) {
      adapterThrew = true;
    }
    try {
      schema.LoadProperties(byLoop, &node);
    } catch (const Exception&) {
      loopThrew = true;
    }
    EXPECT_EQ(adapterThrew, loopThrew);
    EXPECT_EQ(byAdapter->GetAssignedValuesEx(), byLoop->GetAssignedValuesEx());
    EXPECT_EQ(byAdapter->GetColor(), byLoop->GetColor());
    EXPECT_EQ(byAdapter->GetHeight(), byLoop->GetHeight());
    EXPECT_EQ(byAdapter->GetName(), byLoop->GetName());
    EXPECT_EQ(byAdapter->GetShadow()->GetBlur(), byLoop->GetShadow()->GetBlur());
    Free(byAdapter);
    Free(byLoop);
  }
}

}  // namespace

TEST(SkinResources, PreviewsShowTheFontsColoursAndTheTexturesTint) {
  auto pixel = [](TZCLDib& Dib, Integer X, Integer Y) {
    // The colours are read between BeginAccess and EndAccess, and the pixel is copied out so that
    // it remains valid afterwards. Widening to 64 bits keeps an alpha of 255 from being shifted
    // into the sign bit of an int.
    Dib.BeginAccess();
    const TZCLPixel32 p = Dib.GetColors()[Dib.CoordToIndex(X, Y)];
    Dib.EndAccess();
    return (UInt64(p.A) << 24) | (UInt64(p.R) << 16) | (UInt64(p.G) << 8) | p.B;
  };
  TZSEFont* font = Create<TZSEFont>(nullptr);
  font->SetColor(0xFFFF0000);
  font->GetShadow()->SetColor(0xFF0000FF);
  TZCLDib fontDib(120, 23);
  // The checks for alpha 0 rely on this reset: pixels the preview does not touch must be
  // transparent.
  fontDib.Reset();
  font->DrawPreview(fontDib.GetCanvas(), TRect(0, 0, 120, 23));
  // A 20-pixel square less 2 on each side holds the colour inside its frame; the shadow's, 3
  // pixels on, shows where the first does not cover it.
  EXPECT_EQ(pixel(fontDib, 5, 5), 0xFFFF0000u);
  // The first swatch spans 2 to 17 and the shadow's, moved by 3, spans 5 to 20. Pixel 18 is thus
  // the first one where the shadow's colour is uncovered.
  EXPECT_EQ(pixel(fontDib, 18, 18), 0xFF0000FFu);
  EXPECT_EQ(pixel(fontDib, 60, 1) >> 24, 0u) << "nothing but the text right of the swatches";
  Free(font);

  TZSETexture* texture = Create<TZSETexture>(nullptr);
  TZCLDib plain(60, 20);
  plain.Reset();
  texture->DrawPreview(plain.GetCanvas(), TRect(0, 0, 60, 20));
  EXPECT_EQ(pixel(plain, 10, 10) >> 24, 0u) << "no tint of its own, no swatch";
  texture->SetColor(0xFF00FF00);
  TZCLDib tinted(60, 20);
  tinted.Reset();
  texture->DrawPreview(tinted.GetCanvas(), TRect(0, 0, 60, 20));
  EXPECT_EQ(pixel(tinted, 10, 10), 0xFF00FF00u);
  Free(texture);
}
