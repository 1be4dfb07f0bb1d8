#include "ResourceWriters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"

namespace {

// ---- the brand box images ------------------------------------------------------------------------

uint32_t Pixel(double Coverage, uint32_t Rgb) {
  const auto alpha = static_cast<uint32_t>(std::lround(std::clamp(Coverage, 0.0, 1.0) * 255));
  return alpha ? (alpha << 24) | Rgb : 0;
}

// A disc with a play mark, then equalizer bars: 85 x 19.
TBitmap* DrawBrand(uint32_t Accent, uint32_t Ink) {
  auto* bitmap = new TBitmap(85, 19);
  const Integer bars[] = {7, 12, 16, 10, 14, 6, 11, 15, 9, 13, 8, 12, 5};
  for (Integer y = 0; y < 19; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    for (Integer x = 0; x < 85; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      uint32_t color = 0;
      const double disc = 9.0 - std::hypot(px - 9.5, py - 9.5);
      if (disc > -0.5) {
        // The play mark: a triangle cut out of the disc.
        const bool mark = px > 7 && px < 13.5 && std::abs(py - 9.5) < (13.5 - px) * 0.6;
        color = mark ? Pixel(1, 0xFFFFFF) : Pixel(disc + 0.5, Accent);
      }
      const Integer bar = (x - 22) / 5;
      if (x >= 22 && bar < 13 && (x - 22) % 5 < 3) {
        const Integer h = bars[bar];
        if (y >= 18 - h && y < 18) color = Pixel(1, Ink);
      }
      row[x] = color;
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

// A magnifier in three states stacked: normal, hot, pressed; 16 x 48.
TBitmap* DrawSearch() {
  auto* bitmap = new TBitmap(16, 48);
  const uint32_t colors[] = {0x8A8A8A, 0x5A5A5A, 0xDE8C33};
  for (Integer y = 0; y < 48; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    const double py = y % 16 + 0.5;
    for (Integer x = 0; x < 16; ++x) {
      const double px = x + 0.5;
      const double ring = 1.0 - std::abs(std::hypot(px - 6.5, py - 6.5) - 4.5);
      double handle = 0;
      if (px > 9.5 && py > 9.5 && px < 15 && py < 15) handle = 1.6 - std::abs(px - py);
      row[x] = Pixel(std::max(ring, handle), colors[y / 16]);
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

void WriteImageSet(const String& FileName, TBitmap* Bitmap, Integer Frames) {
  std::unique_ptr<TBitmap> owned(Bitmap);
  TZCLSkinImageSet set;
  set.AssignBitmap(Bitmap, 96);
  set.GetItem(0)->SetFrameCount(Frames);
  TFileStream file(FileName, fmCreate);
  set.SaveToStream(file);
}

// ---- the glyphs and textures of the dialogs data module --------------------------------------

struct TSegment {
  double X1, Y1, X2, Y2;
};
using TGlyph = std::vector<TSegment>;

// Strokes on a 16 x 16 grid: plus, minus, cross, check, up, down, folder, magnifier.
std::vector<TGlyph> Glyphs() {
  std::vector<TGlyph> glyphs = {
      {{4, 8, 12, 8}, {8, 4, 8, 12}},
      {{4, 8, 12, 8}},
      {{4.5, 4.5, 11.5, 11.5}, {11.5, 4.5, 4.5, 11.5}},
      {{3, 8.5, 6.5, 12}, {6.5, 12, 13, 4.5}},
      {{8, 13, 8, 3.5}, {4, 7.5, 8, 3.5}, {8, 3.5, 12, 7.5}},
      {{8, 3, 8, 12.5}, {4, 8.5, 8, 12.5}, {8, 12.5, 12, 8.5}},
      {{2, 4, 6, 4}, {6, 4, 7.5, 6}, {7.5, 6, 14, 6}, {14, 6, 14, 13}, {14, 13, 2, 13}, {2, 13, 2, 4}},
      {{10, 10, 13.5, 13.5}},
  };
  TGlyph& lens = glyphs.back();
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8, b = (i + 1) * M_PI / 8;
    lens.push_back({7 + 4 * std::cos(a), 7 + 4 * std::sin(a), 7 + 4 * std::cos(b), 7 + 4 * std::sin(b)});
  }
  return glyphs;
}

double SegmentDistance(double Px, double Py, const TSegment& S) {
  const double dx = S.X2 - S.X1, dy = S.Y2 - S.Y1;
  const double len = dx * dx + dy * dy;
  double t = len > 0 ? ((Px - S.X1) * dx + (Py - S.Y1) * dy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(Px - (S.X1 + t * dx), Py - (S.Y1 + t * dy));
}

// The glyphs side by side at Size pixels, anti-aliased strokes of 1.5 grid units in Color.
TBitmap* DrawGlyphStrip(Integer Size, Byte Red, Byte Green, Byte Blue) {
  const std::vector<TGlyph> glyphs = Glyphs();
  auto* bitmap = new TBitmap(Size * Integer(glyphs.size()), Size);
  const double scale = Size / 16.0, half = 0.75 * scale;
  for (Integer y = 0; y < Size; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    for (Integer x = 0; x < bitmap->GetWidth(); ++x) {
      const TGlyph& glyph = glyphs[size_t(x / Size)];
      double d = 1e9;
      for (const TSegment& s : glyph)
        d = std::min(d, SegmentDistance((x % Size + 0.5) / scale, (y + 0.5) / scale, s) * scale);
      const double coverage = std::clamp(half + 0.5 - d, 0.0, 1.0);
      const auto alpha = static_cast<uint32_t>(std::lround(coverage * 255));
      row[x] = (alpha << 24) | (uint32_t(Red) << 16) | (uint32_t(Green) << 8) | Blue;
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

// A frame of Width x Height: a rounded bar in Color on a transparent ground, Frames stacked.
TBitmap* DrawBar(Integer Width, Integer Height, Integer Frames, const uint32_t* Colors) {
  auto* bitmap = new TBitmap(Width, Height * Frames);
  for (Integer y = 0; y < Height * Frames; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    const Integer fy = y % Height;
    for (Integer x = 0; x < Width; ++x) {
      const bool corner = (x == 0 || x == Width - 1) && (fy == 0 || fy == Height - 1);
      row[x] = corner ? 0 : Colors[y / Height];
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

void AddTexture(TZCLResourceCollection* Collection, const String& ID, TBitmap* Bitmap) {
  std::unique_ptr<TBitmap> owned(Bitmap);
  auto* texture =
      static_cast<TZCLResourceTexture*>(Collection->GetItems()->Add(ID, TZCLResourceTexture::StaticClass()));
  texture->GetImageSet()->AssignBitmap(Bitmap, 96);
}

// Fills a module made without its stored form.
void BuildDialogsData(TdmDialogsData* Module) {
  Module->SetName(u"dmDialogsData");
  struct List {
    const char16_t* Base;
    Integer Size, SourceDPI;
  } lists[] = {{u"ilSmall", 16, 0}, {u"ilLarge", 32, 96}};
  const Integer scales[] = {100, 125, 150, 200};
  for (const List& list : lists)
    for (bool dark : {false, true})
      for (Integer scale : scales) {
        auto* il = new TZCLImageList(Module);
        il->SetName(String(list.Base) + (dark ? u"Dark" : u"") + IntToStr(scale));
        const Integer size = list.Size * scale / 100;
        il->SetSize(size);
        il->SetSourceDPI(list.SourceDPI ? 96 * scale / 100 : 0);
        std::unique_ptr<TBitmap> strip(dark ? DrawGlyphStrip(size, 0xE0, 0xE0, 0xE0)
                                            : DrawGlyphStrip(size, 0x40, 0x40, 0x40));
        il->AddBitmap(strip.get());
      }
  auto* scroll = new TZCLResourceCollection(Module);
  scroll->SetName(u"TinyScrollBars");
  const uint32_t track[] = {0x20808080};
  const uint32_t buttons[] = {0x60808080, 0x90808080, 0xC0606060, 0x30808080};
  const uint32_t thumb[] = {0x90808080, 0xB0707070, 0xD0505050, 0x40808080};
  AddTexture(scroll, u"ScrollBox.Textures.Horz.Background", DrawBar(8, 6, 1, track));
  AddTexture(scroll, u"ScrollBox.Textures.Vert.Background", DrawBar(6, 8, 1, track));
  AddTexture(scroll, u"ScrollBox.Textures.Vert.Buttons", DrawBar(6, 6, 4, buttons));
  AddTexture(scroll, u"ScrollBox.Textures.Horz.Buttons", DrawBar(6, 6, 4, buttons));
  AddTexture(scroll, u"ScrollBox.Textures.Horz.Thumb", DrawBar(12, 6, 4, thumb));
  AddTexture(scroll, u"ScrollBox.Textures.Vert.Thumb", DrawBar(6, 12, 4, thumb));
  AddTexture(scroll, u"ScrollBox.Textures.SizeGrip", DrawBar(6, 6, 1, track));
  auto* flat = new TZCLResourceCollection(Module);
  flat->SetName(u"rcFlatButtons");
  const uint32_t face[] = {0x00000000, 0x30808080, 0x60808080, 0x00000000, 0x00000000};
  AddTexture(flat, u"Buttons.Textures.Button", DrawBar(12, 12, 5, face));
}

}  // namespace

void WriteBrandBoxImages(const String& Folder) {
  const String dir = IncludeTrailingPathDelimiter(Folder);
  WriteImageSet(dir + u"BRANDBOX_IMAGE_LIGHT.bin", DrawBrand(0xDE8C33, 0x505050), 1);
  WriteImageSet(dir + u"BRANDBOX_IMAGE_DARK.bin", DrawBrand(0xC87720, 0xD0D0D0), 1);
  WriteImageSet(dir + u"BRANDBOX_SEARCH.bin", DrawSearch(), 3);
}

void WriteDialogsDataForm(const String& Folder) {
  std::unique_ptr<TdmDialogsData, void (*)(TObject*)> module(TDataModule::CreateNew<TdmDialogsData>(nullptr), &Free);
  BuildDialogsData(module.get());
  TMemoryStream binary;
  WriteComponent(&binary, module.get());
  binary.SetPosition(0);
  TFileStream text(IncludeTrailingPathDelimiter(Folder) + u"TDMDIALOGSDATA.txt", fmCreate);
  ObjectBinaryToText(&binary, &text);
}
