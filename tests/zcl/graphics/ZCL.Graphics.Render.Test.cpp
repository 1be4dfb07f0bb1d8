#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "os/OS.Gdi.h"

#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"

namespace {

TZCLPixel32 PixelAt(TZCLDib& Dib, Integer X, Integer Y) {
  Dib.BeginAccess();
  return Dib.GetColors()[Dib.CoordToIndex(X, Y)];
}

TEST(ZclRender, OriginShiftsDrawing) {
  TZCLDib dib(20, 20);
  dib.Reset();
  TZCLCairoRender render;
  render.BeginPaint(dib.GetDC(), dib.ClientRect());
  const TPoint old = render.ModifyOrigin(10, 5);
  render.FillRectangle(TRect(0, 0, 2, 2), 0xFFFF0000);
  render.SetOrigin(old);
  render.FillRectangle(TRect(0, 0, 1, 1), 0xFF0000FF);
  render.EndPaint();
  EXPECT_EQ(PixelAt(dib, 10, 5).R, 255);
  EXPECT_EQ(PixelAt(dib, 11, 6).R, 255);
  EXPECT_EQ(PixelAt(dib, 12, 7).A, 0);
  EXPECT_EQ(PixelAt(dib, 0, 0).B, 255);
}

// Opaque rectangles on whole pixels are filled without cairo; every pixel must stay what cairo
// fills: through the DC's window origin and clip, the render's origin and a translation, with
// rectangles reaching past the picture. Half pixels and translucent colours still go to cairo.
TEST(ZclRender, RectangleFillsMatchCairo) {
  constexpr Integer W = 12, H = 9;
  struct TCase {
    TRect R;
    TAlphaColor Color;
    float DX, DY;  // world translation
  };
  const TCase cases[] = {{TRect(0, 0, 5, 4), 0xFF102030, 0, 0},  {TRect(-4, 2, 30, 7), 0xFFFFFFFF, 1, -1},
                         {TRect(3, -5, 8, 20), 0xFF808080, 0, 0}, {TRect(2, 2, 6, 6), 0xFF00FF00, 0.5f, 0},
                         {TRect(1, 1, 9, 5), 0x80FF0000, 0, 0},   {TRect(6, 3, 7, 4), 0xFF000000, -2, 3}};
  for (const TCase& c : cases) {
    TZCLDib dib(W, H);
    dib.BeginAccess();
    std::vector<uint32_t> expected(size_t(W) * H);
    for (Integer i = 0; i < W * H; ++i) {
      const uint32_t v = i % 2 ? 0 : 0x40102030u;
      std::memcpy(&dib.GetColors()[i], &v, 4);
      expected[size_t(i)] = v;
    }
    dib.EndAccess();
    HDC dc = dib.GetDC();
    SetWindowOrgEx(dc, 2, 1, nullptr);  // logical (2, 1) is the DIB's (0, 0)
    IntersectClipRect(dc, 3, 2, 12, 9);  // DIB pixels (1, 1)-(10, 8)
    TZCLCairoRender render;
    render.BeginPaint(dc, dib.ClientRect());
    render.ModifyOrigin(1, 2);
    render.TranslateWorldTransform(c.DX, c.DY);
    render.FillRectangle(c.R, c.Color);
    render.EndPaint();

    cairo_surface_t* to = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(expected.data()),
                                                              CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(to);
    cairo_rectangle(cr, 1, 1, 9, 7);
    cairo_clip(cr);
    cairo_translate(cr, -2 + c.DX + 1, -1 + c.DY + 2);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, c.R.Left, c.R.Top, c.R.Width(), c.R.Height());
    cairo_set_source_rgba(cr, ((c.Color >> 16) & 0xFF) / 255.0, ((c.Color >> 8) & 0xFF) / 255.0,
                          (c.Color & 0xFF) / 255.0, (c.Color >> 24) / 255.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(to);

    dib.BeginAccess();
    for (Integer i = 0; i < W * H; ++i) {
      uint32_t got;
      std::memcpy(&got, &dib.GetColors()[i], 4);
      ASSERT_EQ(got, expected[size_t(i)]) << "at " << i % W << "," << i / W << " colour " << std::hex << c.Color;
    }
  }
}

TEST(ZclRender, PaintStages) {
  TZCLDib a(4, 4), b(4, 4);
  a.Reset();
  b.Reset();
  TZCLCairoRender render;
  render.BeginPaint(a.GetDC(), a.ClientRect());
  // The stage holds the render's lock (once, also after the refused second stage) until it ends.
  EXPECT_EQ(render.GetLock()->GetRecursionCount(), 1);
  EXPECT_THROW(render.BeginPaint(b.GetDC(), b.ClientRect()), EInvalidGraphicOperation);
  EXPECT_EQ(render.GetLock()->GetRecursionCount(), 1);
  render.EndPaint();
  EXPECT_FALSE(render.GetLock()->IsLocked());

  TZCLCairoPaintCanvas canvas;
  canvas.BeginPaint(a.GetDC());
  canvas.BeginPaint(b.GetDC());
  canvas.FillRectangle(TRect(0, 0, 4, 4), 0xFF00FF00);
  canvas.EndPaint();
  canvas.FillRectangle(TRect(0, 0, 4, 4), 0xFF0000FF);
  canvas.EndPaint();
  EXPECT_EQ(PixelAt(b, 1, 1).G, 255);
  EXPECT_EQ(PixelAt(a, 1, 1).B, 255);
  EXPECT_THROW(canvas.BeginPaint(static_cast<HDC>(nullptr)), EInvalidArgument);
}

// Whether any pixel is partly covered (anti-aliased edges).
bool HasPartialPixels(TZCLDib& Dib) {
  Dib.BeginAccess();
  for (Integer i = 0; i < Dib.GetWidth() * Dib.GetHeight(); ++i)
    if (Dib.GetColors()[i].A != 0 && Dib.GetColors()[i].A != 255) return true;
  return false;
}

// The world transform and the quality modes belong to a paint stage: a stage starts without what
// an earlier one left set (a drawing step that raised before setting them back), and a nested
// stage's end gives the outer one its own back, with its origin.
TEST(ZclRender, StagesKeepTheirOwnTransformAndModes) {
  auto setAll = [](TZCL2DRender& R) {
    R.SetGeometrySmoothing(2);
    R.SetPixelOffset(1);
    R.TranslateWorldTransform(4, 4);
  };
  auto draw = [](TZCL2DRender& R) {
    R.FillEllipse(TRect(2, 2, 12, 9), 0xFFFFFFFF);
    R.FillRectangle(TRect(0, 0, 1, 1), 0xFFFFFFFF);
  };
  auto plain = [](TZCLDib& Dib) { return !HasPartialPixels(Dib) && PixelAt(Dib, 0, 0).A == 255; };

  TZCLDib a(20, 20), b(20, 20), c(20, 20);
  for (TZCLDib* d : {&a, &b, &c}) d->Reset();
  TZCLCairoRender render;
  render.BeginPaint(a.GetDC(), a.ClientRect());
  setAll(render);
  render.EndPaint();
  render.BeginPaint(b.GetDC(), b.ClientRect());
  draw(render);
  render.EndPaint();
  EXPECT_TRUE(plain(b));

  TZCLCairoPaintCanvas canvas;
  a.Reset();
  b.Reset();
  canvas.BeginPaint(a.GetDC());
  setAll(canvas);
  const TPoint origin = canvas.ModifyOrigin(1, 0);
  canvas.BeginPaint(b.GetDC());
  canvas.SetOrigin(origin);
  draw(canvas);
  canvas.SetImageSmoothing(2);
  canvas.EndPaint();
  draw(canvas);
  canvas.EndPaint();
  EXPECT_TRUE(plain(b));
  // The outer stage draws anti-aliased, moved by its transform and origin, as before the inner one.
  EXPECT_TRUE(HasPartialPixels(a));
  EXPECT_EQ(PixelAt(a, 0, 0).A, 0);
  EXPECT_EQ(PixelAt(a, 5, 4).A, 255);

  // A later stage of the paint canvas starts plain too.
  canvas.BeginPaint(c.GetDC());
  draw(canvas);
  canvas.EndPaint();
  EXPECT_TRUE(plain(c));
}

TEST(ZclRender, RectangleOutlineCoversWholePixels) {
  TZCLDib dib(12, 12);
  dib.Reset();
  TZCLCairoRender render;
  render.BeginPaint(dib.GetDC(), dib.ClientRect());
  render.DrawRectangle(0, 0, 10, 10, 0xFFFFFFFF, 1, ssSolid);  // the outline spans pixels 0..9
  render.EndPaint();
  EXPECT_EQ(PixelAt(dib, 0, 5).A, 255);
  EXPECT_EQ(PixelAt(dib, 9, 5).A, 255);
  EXPECT_EQ(PixelAt(dib, 10, 5).A, 0);
  EXPECT_EQ(PixelAt(dib, 5, 5).A, 0);
}

TEST(ZclRender, FlushedCachesAreMadeAgainOnTheNextRequest) {
  TZCLDib dib(12, 12);
  dib.Reset();
  TZCLCairoRender render;
  const auto draw = [&](TAlphaColor Color) {
    render.BeginPaint(dib.GetDC(), dib.ClientRect());
    render.FillRectangle(0, 0, 4, 4, Color);
    render.DrawRectangle(0, 0, 10, 10, Color, 1, ssDash);
    render.EndPaint();
  };
  draw(0xFF102030);
  EXPECT_GT(TZCLCairoRender::CachedResourceCount(), 0);
  TZCLCairoRender::FlushCaches();
  EXPECT_EQ(TZCLCairoRender::CachedResourceCount(), 0);
  draw(0xFF405060);  // a fresh cache serves the next paint
  EXPECT_EQ(PixelAt(dib, 1, 1).R, 0x40);
  EXPECT_GT(TZCLCairoRender::CachedResourceCount(), 0);
}

// Text takes its device font from a cache of 16 by the font's description: equal descriptions
// share one, the 17th evicts the first, and a flush empties it.
TEST(ZclRender, TextFontsAreCachedBySixteenDescriptions) {
  TZCLCairoRender::FlushCaches();
  TZCLDib dib(60, 20);
  dib.Reset();
  TZCLCairoRender render;
  const auto draw = [&](Integer Height, bool Bold) {
    TFont font;
    font.SetName(u"Sans");
    font.SetHeight(-Height);
    if (Bold) font.SetStyle(TFontStyles{fsBold});
    render.BeginPaint(dib.GetDC(), dib.ClientRect());
    render.DrawText(u"Wg", TRect(0, 0, 60, 20), 0xFFFFFFFF, &font, taLeftJustify, taAlignTop, false);
    render.EndPaint();
  };
  draw(12, false);
  draw(12, false);  // another font object of the same description
  EXPECT_EQ(TZCLCairoRender::CachedResourceCount(), 1);
  draw(12, true);
  EXPECT_EQ(TZCLCairoRender::CachedResourceCount(), 2);
  bool inked = false;
  for (Integer i = 0; i < 60 * 20; ++i) inked = inked || dib.GetColors()[i].R != 0;
  EXPECT_TRUE(inked) << "the cached font draws";
  for (Integer h = 1; h <= 20; ++h) draw(h, false);
  EXPECT_EQ(TZCLCairoRender::CachedResourceCount(), 16);
  TZCLCairoRender::FlushCaches();
  EXPECT_EQ(TZCLCairoRender::CachedResourceCount(), 0);
}

TEST(ZclRender, ImagesBelongToTheirRender) {
  TZCLDib target(8, 8), source(2, 2);
  target.Reset();
  for (int i = 0; i < 4; ++i) source.GetColors()[i] = {0, 0, 255, 255};
  TZCLCairoRender first, second;
  TZCL2DRenderImage* cached = first.CreateImageFromDib(&source, suReference);
  second.BeginPaint(target.GetDC(), target.ClientRect());
  second.DrawImage(cached, TRect(0, 0, 2, 2), TRect(0, 0, 2, 2), 255);  // not valid here: nothing
  EXPECT_EQ(PixelAt(target, 0, 0).A, 0);
  second.DrawImageCached(&source, TRect(0, 0, 4, 4), &cached);
  second.EndPaint();
  EXPECT_TRUE(TZCL2DRenderResource::IsValidFor(cached, &second));
  EXPECT_EQ(PixelAt(target, 3, 3).R, 255);
  delete cached;
}

TEST(ZclRender, TintPaintsTheTintKeepingAlpha) {
  TZCLDib target(2, 1), source(2, 1);
  target.Reset();
  source.GetColors()[0] = {0, 0, 128, 128};
  source.GetColors()[1] = {};
  TZCLCairoRender render;
  TZCL2DRenderImage* image = render.CreateImageFromDib(&source, suCopy);
  TZCL2DRenderImageAttributes* attributes = render.CreateImageAttributes();
  attributes->SetTintColor(0xFF0000FF);
  render.BeginPaint(target.GetDC(), target.ClientRect());
  render.DrawImageWithAttributes(image, TRect(0, 0, 2, 1), TRect(0, 0, 2, 1), attributes);
  render.EndPaint();
  const TZCLPixel32 p = PixelAt(target, 0, 0);
  EXPECT_NEAR(p.A, 128, 1);
  EXPECT_NEAR(p.B, 128, 1);
  EXPECT_EQ(p.R, 0);
  EXPECT_EQ(PixelAt(target, 1, 0).A, 0);
  delete attributes;
  delete image;
}

// An image object makes a render image of its pixels in their own form: copied, referred to or
// taken over.
TEST(ZclRender, ImagesFromImageObjectsCopyReferOrOwn) {
  TZCLDib target(4, 1);
  target.Reset();
  const TZCLPixel32 red{0, 0, 255, 255}, blue{255, 0, 0, 255}, halfWhite{255, 255, 255, 128};
  auto* picture = new TZCLImage;
  picture->LoadFromBits(&red, 1, 1, afPremultiplied);
  TZCLCairoRender render;
  EXPECT_EQ(render.CreateImageFromImage(nullptr, suCopy), nullptr);
  std::unique_ptr<TZCL2DRenderImage> copy(render.CreateImageFromImage(picture, suCopy));
  std::unique_ptr<TZCL2DRenderImage> reference(render.CreateImageFromImage(picture, suReference));
  ASSERT_TRUE(copy && reference);
  EXPECT_EQ(reference->OwnedObject, nullptr);
  EXPECT_NE(copy->OwnedObject, nullptr);
  EXPECT_NE(copy->OwnedObject, picture);
  render.BeginPaint(target.GetDC(), target.ClientRect());
  render.DrawImage(reference.get(), TRect(1, 0, 2, 1), TRect(0, 0, 1, 1), 255);
  reference.reset();
  picture->LoadFromBits(&blue, 1, 1, afPremultiplied);
  render.DrawImage(copy.get(), TRect(0, 0, 1, 1), TRect(0, 0, 1, 1), 255);  // as the picture was
  TZCL2DRenderImage* owned = render.CreateImageFromImage(picture, suOwn);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->OwnedObject, picture);
  render.DrawImage(owned, TRect(2, 0, 3, 1), TRect(0, 0, 1, 1), 255);
  delete owned;  // frees the picture
  TZCLImage straight;
  straight.LoadFromBits(&halfWhite, 1, 1, afDefined);
  std::unique_ptr<TZCL2DRenderImage> fromStraight(render.CreateImageFromImage(&straight, suReference));
  render.DrawImage(fromStraight.get(), TRect(3, 0, 4, 1), TRect(0, 0, 1, 1), 255);
  render.EndPaint();
  EXPECT_EQ(PixelAt(target, 0, 0).R, 255);
  EXPECT_EQ(PixelAt(target, 1, 0).R, 255);
  EXPECT_EQ(PixelAt(target, 2, 0).B, 255);
  EXPECT_EQ(PixelAt(target, 2, 0).R, 0);
  EXPECT_NEAR(PixelAt(target, 3, 0).G, 128, 1);  // premultiplied on the way
  EXPECT_EQ(PixelAt(target, 3, 0).A, 128);
}

// The colours of a gradient run over the rectangle grown by a pixel on each side.
TEST(ZclRender, GradientsRunOverTheRectangleGrownByOnePixel) {
  TZCLDib dib(10, 10);
  dib.Reset();
  TZCLCairoRender render;
  render.BeginPaint(dib.GetDC(), dib.ClientRect());
  render.FillRectangleByGradient(TRect(0, 0, 10, 10), 0xFF000000, 0xFFFFFFFF, true);
  render.EndPaint();
  // Row y is at (y + 1.5) / 12 of the way.
  EXPECT_NEAR(PixelAt(dib, 4, 0).G, 32, 2);
  EXPECT_NEAR(PixelAt(dib, 4, 9).G, 223, 2);
}

// Whether an image is drawn at all is asked of its place on the device, through the world
// transform: here a translation brings a rectangle left of the picture into it.
TEST(ZclRender, VisibilityFollowsTheWorldTransform) {
  TZCLDib target(20, 10), source(1, 1);
  target.Reset();
  source.GetColors()[0] = {0, 0, 255, 255};
  TZCLCairoRender render;
  TZCL2DRenderImage* image = render.CreateImageFromDib(&source, suCopy);
  render.BeginPaint(target.GetDC(), target.ClientRect());
  render.TranslateWorldTransform(30, 0);
  EXPECT_TRUE(render.IsVisible(TRect(-25, 0, -20, 5)));
  EXPECT_FALSE(render.IsVisible(TRect(-5, 0, 0, 5)));
  render.DrawImage(image, TRect(-25, 0, -20, 5), TRect(0, 0, 1, 1), 255);
  render.ScaleWorldTransform(0.5f, 0.5f);  // before the translation: (-40, 0) lands on (10, 0)
  void* saved = nullptr;
  ASSERT_TRUE(render.IntersectClip(TRect(-40, 0, -30, 10), saved));
  render.FillRectangle(TRect(-60, 0, 0, 20), 0xFF00FF00);
  render.RestoreClip(saved);
  render.EndPaint();
  EXPECT_EQ(PixelAt(target, 7, 2).R, 255);
  EXPECT_EQ(PixelAt(target, 4, 2).A, 0);
  EXPECT_EQ(PixelAt(target, 12, 2).G, 255);
  EXPECT_EQ(PixelAt(target, 9, 2).G, 0);
  EXPECT_EQ(PixelAt(target, 15, 2).G, 0);
  delete image;
}

TEST(ZclFontCache, SharesFontsByDescription) {
  TFont* a = TZCLFontCache::GetFont(u"DejaVu Sans", {}, -12, 96);
  TFont* b = TZCLFontCache::GetFont(u"dejavu sans", {}, -12, 96);
  EXPECT_EQ(a, b);  // equal ignoring case, so one entry
  EXPECT_EQ(a->GetHeight(), -12);
  EXPECT_EQ(TZCLFontCache::GetFont(u"DejaVu Sans", {}, -12, 144)->GetHeight(), -18);
  TZCLFontData x, y;
  x.Name = u"Tahoma";
  y.Name = u"TAHOMA";
  EXPECT_EQ(x, y);
  EXPECT_EQ(x.Hash(), y.Hash());
  int count = 0;
  TZCLFontCache::EnumFonts([&](const String& Name) {
    EXPECT_NE(Name[0], u'@');
    ++count;
  });
  int again = 0;
  TZCLFontCache::EnumFonts([&](const String&) { ++again; });
  EXPECT_EQ(count, again);
}

}  // namespace

namespace {
// Records the tiles TileImage asks for.
class TTileRecorder : public TZCLCairoRender {
 public:
  std::vector<TRect> Tiles;
  void DrawImageWithAttributes(TZCL2DRenderImage* Image, const TRect& Dest, const TRect& Source,
                               TZCL2DRenderImageAttributes* Attributes) override {
    Tiles.push_back(Dest);
    TZCLCairoRender::DrawImageWithAttributes(Image, Dest, Source, Attributes);
  }
};

TEST(ZclRender, TilesStartAtTheCornerAndAreClipped) {
  TZCLDib target(30, 10), source(10, 10);
  target.Reset();
  for (int i = 0; i < 100; ++i) source.GetColors()[i] = {0, 0, 255, 255};
  TTileRecorder render;
  TZCL2DRenderImage* image = render.CreateImageFromDib(&source, suCopy);
  render.BeginPaint(target.GetDC(), target.ClientRect());
  render.TileImage(image, TRect(0, 0, 25, 10), TRect(0, 0, 10, 10), nullptr);
  render.EndPaint();
  ASSERT_EQ(render.Tiles.size(), 3u);
  EXPECT_EQ(render.Tiles[2], TRect(20, 0, 30, 10));
  EXPECT_EQ(PixelAt(target, 24, 5).R, 255);
  EXPECT_EQ(PixelAt(target, 25, 5).A, 0);  // the last tile is clipped at the destination
  delete image;
}

// Records the figure AddRoundRect builds.
class TPathRecorder : public TZCL2DRenderPath {
 public:
  TPathRecorder() : TZCL2DRenderPath(nullptr) {}
  std::vector<float> Radii;
  int Lines = 0;
  void AddArc(float, float, float RX, float RY, float, float) override { Radii.push_back(RX), Radii.push_back(RY); }
  void AddLine(float, float, float, float) override { ++Lines; }
  void FigureClose() override {}
  void FigureStart() override {}
};

TEST(ZclRender, TextTakesTheAlphaOfItsColour) {
  struct Case {
    TAlphaColor Color;
    Byte Darkest;  // the fully covered pixels over white
  };
  TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetHeight(-24);
  font.SetStyle(TFontStyles{fsBold});
  for (const Case& c : {Case{0xFF000000, 0}, Case{0x80000000, 127}, Case{0x40000000, 191}}) {
    SCOPED_TRACE(c.Color);
    TZCLDib dib(70, 30);
    dib.Reset();
    TZCLCairoRender render;
    render.BeginPaint(dib.GetDC(), dib.ClientRect());
    render.FillRectangle(TRect(0, 0, 70, 30), 0xFFFFFFFF);
    render.DrawText(u"HIH", TRect(2, 0, 70, 30), c.Color, &font, taLeftJustify, taVerticalCenter, false);
    render.EndPaint();
    Byte darkest = 255;
    for (Integer y = 0; y < 30; ++y)
      for (Integer x = 0; x < 70; ++x) {
        const TZCLPixel32 p = PixelAt(dib, x, y);
        EXPECT_EQ(p.A, 255);
        darkest = std::min(darkest, p.R);
      }
    EXPECT_NEAR(darkest, c.Darkest, 2);
  }
}

TEST(ZclRender, RoundRectRadiiAreCut) {
  TPathRecorder path;
  path.AddRoundRect(TRect(0, 0, 30, 30), 20, 20);
  ASSERT_EQ(path.Radii.size(), 8u);
  EXPECT_FLOAT_EQ(path.Radii[0], 10);
  TPathRecorder plain;
  plain.AddRoundRect(TRect(0, 0, 30, 30), 0, 0);
  EXPECT_TRUE(plain.Radii.empty());
  EXPECT_EQ(plain.Lines, 3);
}
}  // namespace
