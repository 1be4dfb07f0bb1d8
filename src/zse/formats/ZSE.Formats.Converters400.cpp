/*
 * Rewrites old skins in three steps: 3.50 to 3.51, 3.51 to 4.00 and 4.00 to 4.50. Each step plugs
 * into the inherited walk over the schema in two ways: procedures registered by class name in a
 * constructor, and overrides that mostly run the inherited conversion first and then change its
 * result. Image changes follow one path: load by resource name, redraw as raw pixels or adjust the
 * settings, save under a name, and point a property at that name where it is new. Nodes that a
 * schema override adds come after the inherited walk, so that step does not convert its own
 * additions.
 */
#include "zse/formats/ZSE.Formats.Converters400.h"

#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

constexpr Char SName[] = u"name";
constexpr Char SValue[] = u"value";

String Attr(TZCLXMLNode* Node, StringView Name) { return Node->GetAttributes()->GetValue(Name); }

bool Same(StringView A, StringView B) { return SameText(A, B); }

// Pixels of an image as rows of 32-bit pixels.
class TPixels {
 public:
  // A negative product gives an empty buffer, while Width and Height keep the values passed in.
  TPixels(Integer AWidth, Integer AHeight)
      : Width(AWidth), Height(AHeight), Data(static_cast<size_t>(std::max(0, AWidth * AHeight))) {}
  explicit TPixels(TZCLSkinImage* Image) : TPixels(Image->GetWidth(), Image->GetHeight()) {
    for (Integer y = 0; y < Height; ++y)
      for (Integer x = 0; x < Width; ++x) Image->GetPixel(x, y, At(x, y));
  }
  // Rows lie one after another: in a buffer 25 wide, (3, 2) is element 53. There is no range
  // check, so loops must clip before they call this.
  TZCLPixel32& At(Integer X, Integer Y) { return Data[static_cast<size_t>(Y * Width + X)]; }
  // Nearest-neighbour stretch of a source rectangle onto a target rectangle (clipped to both).
  void Stretch(TPixels& Source, const TRect& From, const TRect& To) {
    // An empty or inverted source leaves the target as it was. The menu pieces rely on this when
    // the texture is no wider than its gutter.
    if (From.Width() <= 0 || From.Height() <= 0) return;
    for (Integer y = To.Top; y < To.Bottom; ++y)
      for (Integer x = To.Left; x < To.Right; ++x) {
        // Integer division picks the source column. Stretching 20 columns to 25, target column 4
        // reads 4 * 20 / 25 = 3 and column 24 reads 19, so the last source column is reached but
        // not passed.
        const Integer sx = From.Left + (x - To.Left) * From.Width() / std::max(1, To.Width());
        const Integer sy = From.Top + (y - To.Top) * From.Height() / std::max(1, To.Height());
        // Clipping is done per pixel and not on the rectangles, so the scale stays that of the
        // full rectangles even when part of them falls outside.
        if (x < 0 || y < 0 || x >= Width || y >= Height || sx < 0 || sy < 0 || sx >= Source.Width ||
            sy >= Source.Height)
          continue;
        At(x, y) = Source.At(sx, sy);
      }
  }
  // Overwrites without blending. Right and Bottom are exclusive, so TRect(0, 8, 10, 9) is the
  // single row 8.
  void Fill(const TRect& R, TZCLPixel32 P) {
    for (Integer y = std::max(0, R.Top); y < std::min(Height, R.Bottom); ++y)
      for (Integer x = std::max(0, R.Left); x < std::min(Width, R.Right); ++x) At(x, y) = P;
  }
  // A new image of the pixels, with a new image's settings.
  TZCLSkinImage* MakeImage() {
    // The caller owns the image; the users here put it in a TObjectHolder.
    auto* image = Create<TZCLSkinImage>();
    image->LoadFromBits(Data.data(), Width, Height);
    return image;
  }
  // The same laid out in Frames frames with Margins.
  TZCLSkinImage* MakeImage(TZCLSkinImageLayout Layout, Integer Frames, const TRect& Margins) {
    TZCLSkinImage* image = MakeImage();
    image->SetLayout(Layout);
    image->SetFrameCount(Frames);
    image->SetMargins(Margins);
    return image;
  }
  Integer Width, Height;
  std::vector<TZCLPixel32> Data;
};

TZCLPixel32 Pixel(TAlphaColor Color) { return TAlphaColorHelper::ToPixel(Color); }

// Accepts a null node, so lookups can be chained: a missing parent simply gives a missing child.
TZCLXMLNode* FindChild(TZCLXMLNode* Node, StringView Name) {
  TZCLXMLNode* child = nullptr;
  return Node && XMLNodeFindByName(Node, Name, child) ? child : nullptr;
}

// Sets a child property's value, adding it when missing.
TZCLXMLNode* SetChild(TZCLXMLNode* Node, const String& Name, const String& Value) {
  TZCLXMLNode* child = XMLNodeFindOrAddProperty(Node, Name);
  child->GetAttributes()->SetValue(SValue, Value);
  return child;
}

}  // namespace

// ---- shared ------------------------------------------------------------------------------------

TZCLXMLNode* TZSESkinConverter400::InsertLink(TZCLXMLNode* Bindings, const String& Source, const String& SourcePin,
                                              const String& TargetPin) {
  // The link is added at the end and then moved to index 0, so it precedes links the skin already
  // had.
  TZCLXMLNode* link = Bindings->Add(u"link");
  link->GetAttributes()->SetValue(u"Source", Source);
  link->GetAttributes()->SetValue(u"SourcePin", SourcePin);
  link->GetAttributes()->SetValue(u"TargetPin", TargetPin);
  link->SetIndex(0);
  return link;
}

TZCLSkinImage* TZSESkinConverter400::LoadImage(const String& Name) {
  // The holder frees the image if loading throws; after Release it belongs to the caller.
  TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
  FSkin->GetResources()->LoadImage(Name, image.Get());
  return image.Release();
}

void TZSESkinConverter400::SaveImage(const String& Name, TZCLSkinImage* Image) {
  FSkin->GetResources()->Save(Name, sfkImage, [&](TStream* Stream) { Image->SaveToStream(*Stream); });
}

// ---- 3.50 to 3.51 ------------------------------------------------------------------------------

void TZSESkinConverter350to351::ConvertMenu(TZCLXMLNode* Menu) {
  // Cuts the single menu texture into gutter, body and separator images. Rows 0 to 19 and 20 to 39
  // hold two item frames, rows 40 to 44 the separator, and a 65-row texture has four more gutter
  // frames side by side in rows 45 to 64.
  TZCLXMLNode* texture = FindChild(Menu, u"Texture");
  if (!texture) return;
  TObjectHolder<TBitmap> bitmap(Create<TBitmap>());
  FSkin->GetResources()->LoadBitmap(Attr(texture, SValue), bitmap.Get());
  // This check must come before the old property is freed, so that a menu whose bitmap has no
  // pixels keeps its texture as it was.
  if (bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0) return;
  // The old property has to go, because a new "Texture" is added below for the body. Its value has
  // already been used to load the bitmap.
  Free(texture);
  TObjectHolder<TZCLSkinImage> source(Create<TZCLSkinImage>());
  source->LoadFromBitmap(bitmap.Get());
  TPixels src(source.Get());
  const Integer W = src.Width, H = src.Height;
  // G is the gutter's width in the source: 20 columns in a 45-row texture, 25 otherwise. The
  // gutter image is always 25 wide, so a 20-column gutter is stretched.
  const Integer G = H == 45 ? 20 : 25;
  const Integer F = H == 65 ? 6 : 2;

  TPixels gutter(25, 20 * F);
  gutter.Stretch(src, TRect(0, 0, G, 20), TRect(0, 0, 25, 20));
  gutter.Stretch(src, TRect(0, 20, G, 40), TRect(0, 20, 25, 40));
  // The four extra frames go from side by side to stacked. With k = 1, source columns 25 to 49 of
  // rows 45 to 64 become rows 60 to 79, the fourth of the six gutter frames.
  if (H == 65)
    for (Integer k = 0; k < 4; ++k)
      gutter.Stretch(src, TRect(k * G, 45, (k + 1) * G, 65), TRect(0, 40 + 20 * k, 25, 60 + 20 * k));
  TPixels body(std::max(0, W - G), 40);
  body.Stretch(src, TRect(G, 0, W, 20), TRect(0, 0, W - G, 20));
  body.Stretch(src, TRect(G, 20, W, 40), TRect(0, 20, W - G, 40));
  // Gutter and body parts share one image here, the first 25 columns being the gutter's. The left
  // margin of 28 given to this piece below takes in all of them.
  TPixels separator(std::max(0, W - G + 25), 5);
  separator.Stretch(src, TRect(0, 40, G, 45), TRect(0, 0, 25, 5));
  separator.Stretch(src, TRect(G, 40, W, 45), TRect(25, 0, W - G + 25, 5));

  struct TPiece {
    TPixels* Pixels;
    const Char* Name;
    const Char* Property;
    TRect Margins;
    Integer Frames;
  } pieces[] = {{&gutter, u"ContextMenu.TextureGutter", u"TextureGutter", TRect(4, 4, 4, 4), F},
                {&body, u"ContextMenu.Texture", u"Texture", TRect(4, 4, 4, 4), 2},
                {&separator, u"ContextMenu.TextureSeparator", u"TextureSeparator", TRect(28, 0, 4, 0), 1}};
  // The image is saved under the same name that the menu property then receives, so the two must
  // stay equal.
  for (TPiece& piece : pieces) {
    TObjectHolder<TZCLSkinImage> image(piece.Pixels->MakeImage(ilVertical, piece.Frames, piece.Margins));
    SaveImage(piece.Name, image.Get());
    XMLNodeAddValue(Menu, piece.Property, piece.Name);
  }
}

// Turns the playlist's flat header colour into a two-frame image. Playlists are recognised by
// their "link" attribute, not by class.
void TZSESkinConverter350to351::ConvertObject(TZCLXMLNode* Object) {
  TZSESkinConverter400::ConvertObject(Object);
  if (!Same(Attr(Object, u"link"), u"Playlist")) return;
  TZCLXMLNode* resources = ConverterFindProperty(Object, u"Resources");
  TZCLXMLNode* color = FindChild(resources, u"HeaderBackgroundColor");
  // Without a header colour nothing is drawn. A missing "Resources" also ends here, since the
  // lookup passes null through.
  if (!color) return;
  TPixels pixels(10, 10);
  // Read as 64 bits because an alpha colour uses all 32 bits: opaque black is 4278190080, which
  // does not fit a signed Integer.
  pixels.Fill(TRect(0, 0, 10, 10), Pixel(static_cast<TAlphaColor>(color->GetAttributes()->GetValueAsInt64(SValue))));
  if (TZCLXMLNode* font = FindChild(resources, u"HeaderFont")) {
    String name;
    Integer fontColor = 0, height = 0, style = 0;
    zcStringToFont(Attr(font, SValue), name, fontColor, height, style);
    // The header font's colour becomes a one-pixel line. The image is cut into two frames of five
    // rows, so row 8 is the fourth row of the second frame; the first frame stays plain. The
    // bottom margin of 3 covers rows 7 to 9 and thus the line.
    pixels.Fill(TRect(0, 8, 10, 9), Pixel(TAlphaColorHelper::FromColor(static_cast<TColor>(fontColor), 255)));
  }
  TObjectHolder<TZCLSkinImage> image(pixels.MakeImage(ilVertical, 2, TRect(0, 0, 0, 3)));
  SaveImage(u"Playlist.HeaderBackground", image.Get());
  SetChild(resources, u"HeaderBackground", u"Playlist.HeaderBackground");
}

void TZSESkinConverter350to351::ConvertLayoutItemProperty(TZCLXMLNode* Item, TZCLXMLNode* Property) {
  TZSESkinConverter400::ConvertLayoutItemProperty(Item, Property);
  if (!Same(Attr(Property, SName), u"Texture")) return;
  const String name = Attr(Property, SValue);
  TObjectHolder<TZCLSkinImage> image(LoadImage(name));
  if (image->Empty()) return;
  // Only a mask taken from frame 0 is replaced by an opaque hit test. Masks in other frames stay,
  // and the image is written back only when it changed.
  if (image->GetHitTestMask() == ihtmMask && image->GetHitTestMaskFrameIndex() == 0) {
    image->SetHitTestMask(ihtmOpaque);
    SaveImage(name, image.Get());
  }
}

// ---- 3.51 to 4.00 ------------------------------------------------------------------------------

TZSESkinConverter351to400::TZSESkinConverter351to400(TZSESkin* ASkin) : TZSESkinConverter400(ASkin) {
  // Derives the number of frames per state from the skin image's frame count. A button with 6 or 7
  // frames gets 3 and any other count gets 4; a switch gets 4 from 8 frames up and 3 below that.
  auto framesPerState = [this](TZCLXMLNode* Object, bool Switch) {
    TZCLXMLNode* skin = ConverterFindProperty(Object, u"Skin");
    TObjectHolder<TZCLSkinImage> image(LoadImage(skin ? Attr(skin, SValue) : String()));
    const Integer frames = image->GetFrameCount();
    const Integer value = Switch ? (frames > 7 ? 4 : 3) : (frames == 6 || frames == 7 ? 3 : 4);
    SetChild(ConverterProperties(Object, true), u"FramesPerState", IntToStr(value));
  };
  // The helper is captured by value because the procedures run long after this constructor has
  // returned.
  RegisterClassProc(u"Button", [framesPerState](TZCLXMLNode* O) { framesPerState(O, false); });
  RegisterClassProc(u"Switch", [framesPerState](TZCLXMLNode* O) { framesPerState(O, true); });
  RegisterClassProc(u"ScrollBar", [](TZCLXMLNode* O) { O->GetAttributes()->SetValue(u"class", u"ScrollBarVertical"); });
  RegisterClassProc(u"PlaylistTabs", [](TZCLXMLNode* O) {
    O->GetAttributes()->SetValue(u"class", u"TabControl");
    InsertLink(XMLNodeFindOrAddProperty(ConverterProperties(O, true), u"Bindings"), u"prvPlaylistManager", u"Action",
               u"Action");
  });
  RegisterClassProc(u"PlaylistBox", [](TZCLXMLNode* O) {
    O->GetAttributes()->SetValue(u"class", u"Button");
    TZCLXMLNode* properties = ConverterProperties(O, true);
    // A text alignment the skin already has is kept under the new name; left alignment is written
    // only when there was nothing to rename.
    if (!XMLNodeRenameChild(properties, u"TextAlign", u"Alignment"))
      XMLNodeAddValue(properties, u"Alignment", u"taLeftJustify");
    SetChild(properties, u"PopupMenu", u"pmPlaylistList");
    InsertLink(XMLNodeFindOrAddProperty(properties, u"Bindings"), u"prvPlaylistManager", u"ActivePlaylistName",
               u"DisplayValue");
    TZCLXMLNode* font = FindChild(properties, u"Font");
    TZCLXMLNode* fonts = XMLNodeAddProperty(properties, u"Fonts");
    // The single font is copied to all four states so that the text looks the same in each.
    // Without a "Font" the states are still added, but with no value.
    for (const Char* state : {u"Disabled", u"Hot", u"Normal", u"Pressed"}) {
      TZCLXMLNode* child = XMLNodeAddProperty(fonts, state);
      if (font) child->GetAttributes()->SetValue(SValue, Attr(font, SValue));
    }
  });
  RegisterClassProc(u"TextDisplay", [this](TZCLXMLNode* O) {
    TZCLXMLNode* skin = XMLNodeFindOrAddProperty(ConverterProperties(O, true), u"Skin");
    TObjectHolder<TZCLSkinImage> image(LoadImage(Attr(skin, SValue)));
    // A second frame counts as a cover unless frame index 1 is the hit test mask; marking it then
    // would have the mask drawn as a cover.
    if (image->GetFrameCount() > 1 && !(image->GetHitTestMask() == ihtmMask && image->GetHitTestMaskFrameIndex() == 1))
      skin->GetAttributes()->SetValue(u"CoverFrame", u"1");
  });
  for (const Char* cls : {u"RunningLine", u"SpectrogramDisplay", u"VisualDisplay", u"WaveFormDisplay"})
    RegisterClassProc(cls, [this](TZCLXMLNode* O) { CoverFrame(O); });
  RegisterClassProc(u"CoverArtDisplay", [this](TZCLXMLNode* O) { CoverArtDisplay(O); });
  RegisterClassProc(u"SpectrumDisplay", [this](TZCLXMLNode* O) { SpectrumDisplay(O); });
}

// Serves several display classes and also the playlist, which ConvertObject passes in by its link.
// An object without a "Skin" property is left alone.
void TZSESkinConverter351to400::CoverFrame(TZCLXMLNode* Object) {
  TZCLXMLNode* skin = ConverterFindProperty(Object, u"Skin");
  if (!skin) return;
  TObjectHolder<TZCLSkinImage> image(LoadImage(Attr(skin, SValue)));
  if (image->GetFrameCount() > 1) skin->GetAttributes()->SetValue(u"CoverFrame", u"1");
}

// Moves settings of the cover display into its skin image, and draws an image from "BorderColor"
// when the skin has none. The frame attributes depend on the image as loaded, before any border is
// drawn.
void TZSESkinConverter351to400::CoverArtDisplay(TZCLXMLNode* Object) {
  TZCLXMLNode* properties = ConverterProperties(Object, true);
  TZCLXMLNode* skin = XMLNodeFindOrAddProperty(properties, u"Skin");
  const String name = Attr(skin, SValue);
  TObjectHolder<TZCLSkinImage> image(LoadImage(name));
  if (image->GetFrameCount() > 1) skin->GetAttributes()->SetValue(u"CoverFrame", u"2");
  if (image->GetFrameCount() > 2) {
    skin->GetAttributes()->SetValue(u"MaskFrame", u"3");
    skin->GetAttributes()->SetValue(u"MaskMode", u"1");
  }
  if (TZCLXMLNode* offsets = FindChild(properties, u"ContentOffsets"))
    image->SetContentOffsets(zcStringToRect(Attr(offsets, SValue)));
  TZCLXMLNode* border = FindChild(properties, u"BorderColor");
  if (image->Empty() && border && border->GetAttributes()->GetValueAsInteger(SValue) != 536870911) {
    // Three stacked frames of 4 by 4 pixels. Rows 0 to 7, the first two frames, stay transparent;
    // rows 8 to 11 get a one-pixel outline around a transparent 2 by 2 centre. Margins of 1 match
    // the outline's thickness.
    TPixels pixels(4, 12);
    pixels.Fill(TRect(0, 0, 4, 12), TZCLPixel32{0, 0, 0, 0});
    const TZCLPixel32 line = Pixel(
        TAlphaColorHelper::FromColor(static_cast<TColor>(border->GetAttributes()->GetValueAsInteger(SValue)), 255));
    pixels.Fill(TRect(0, 8, 4, 9), line);
    pixels.Fill(TRect(0, 11, 4, 12), line);
    pixels.Fill(TRect(0, 8, 1, 12), line);
    pixels.Fill(TRect(3, 8, 4, 12), line);
    image.Reset(pixels.MakeImage(ilVertical, 3, TRect(1, 1, 1, 1)));
  }
  SaveImage(name, image.Get());
}

void TZSESkinConverter351to400::SpectrumDisplay(TZCLXMLNode* Object) {
  TZCLXMLNode* properties = ConverterProperties(Object, false);
  if (!properties) return;
  // The rename applies to every spectrum display; everything after it concerns only those with the
  // orientation "asoBottom".
  XMLNodeRenameChild(properties, u"PeakSegmentation", u"PeakColumnsSegmentation");
  TZCLXMLNode* orientation = FindChild(properties, u"Orientation");
  if (!orientation || Attr(orientation, SValue) != u"asoBottom") return;
  orientation->GetAttributes()->SetValue(SName, u"FlipVertically");
  orientation->GetAttributes()->SetValue(SValue, u"1");
  TZCLXMLNode* place = FindChild(properties, u"PlaceInfo");
  if (!place) return;
  // The display's height in pixels, from the Y part of the stored size; it decides below how many
  // rows of a tiled image count.
  const Integer h = zcStringToPoint(Attr(place, u"Size")).Y;
  for (const Char* property : {u"Skin", u"PeakColumns", u"PeakLimits"}) {
    TZCLXMLNode* node = FindChild(properties, property);
    if (!node) continue;
    const String name = Attr(node, SValue);
    TObjectHolder<TZCLSkinImage> image(LoadImage(name));
    if (image->Empty()) continue;
    TPixels pixels(image.Get());
    // A tiled image taller than the display is first cut to its top h rows. With 100 rows and h =
    // 60, rows 0 to 59 are kept and row 59 becomes the first after flipping; flipping all 100
    // would bring rows 99 to 40 to the top instead.
    if (image->GetHeight() > h && h > 0 && image->GetStretchMode() == isTile) {
      TPixels top(pixels.Width, h);
      top.Stretch(pixels, TRect(0, 0, pixels.Width, h), TRect(0, 0, pixels.Width, h));
      pixels = top;
      // A new image of those rows, with a new image's settings (one frame, the default layout).
      image.Reset(pixels.MakeImage());
    }
    // Each frame upside down: the frames of a vertical layout one by one, a horizontal one whole.
    const Integer frames = image->GetLayout() == ilVertical ? std::max(1, image->GetFrameCount()) : 1;
    // Rows left over by the division belong to no frame: 32 rows in 3 frames give 10 each, and
    // rows 30 and 31 stay where they are because the target starts as a copy. In frame 1, row 10
    // takes row 19.
    const Integer frameHeight = pixels.Height / frames;
    TPixels flipped = pixels;
    for (Integer f = 0; f < frames; ++f)
      for (Integer y = 0; y < frameHeight; ++y)
        for (Integer x = 0; x < pixels.Width; ++x)
          flipped.At(x, f * frameHeight + y) = pixels.At(x, f * frameHeight + frameHeight - 1 - y);
    // The pixels go into a new image, which then takes over the parameters of the one they came
    // from, so that only the picture changes.
    TObjectHolder<TZCLSkinImage> result(
        flipped.MakeImage(image->GetLayout(), image->GetFrameCount(), image->GetMargins()));
    result->AssignParams(image.Get());
    SaveImage(name, result.Get());
  }
}

void TZSESkinConverter351to400::ConvertBinding(TZCLXMLNode* Link) {
  // Both comparisons use the name read here, so the first rename cannot affect the second test.
  const String source = Attr(Link, u"Source");
  if (Same(source, u"acOpenFolder")) Link->GetAttributes()->SetValue(u"Source", u"acMainOpenFolder");
  if (Same(source, u"acSendTo")) Link->GetAttributes()->SetValue(u"Source", u"acCopyTo");
}

// Regroups the playlist's flat fonts and colours into one group per purpose, with an entry for
// each item state. The three renames keep their values; the grouped entries are copies, and the
// old flat properties remain.
void TZSESkinConverter351to400::PlaylistResources(TZCLXMLNode* Resources) {
  XMLNodeRenameChild(Resources, u"Skin", u"Background");
  XMLNodeRenameChild(Resources, u"SkinMarks", u"ItemMarks");
  XMLNodeRenameChild(Resources, u"SkinSwitches", u"ItemSwitches");
  TZCLXMLNode* deadColor = FindChild(Resources, u"ItemTextColorDead");
  // Gives every target in the group the value of one old property. With Dead set, that value is
  // read as a font and only its colour is replaced by "ItemTextColorDead", keeping name, height
  // and style; without that colour the font is copied unchanged.
  auto copy = [&](TZCLXMLNode* Group, std::initializer_list<const Char*> Targets, const String& Source, bool Dead) {
    TZCLXMLNode* source = FindChild(Resources, Source);
    for (const Char* target : Targets) {
      // The entry is added before the source is checked, so the group has all its states even when
      // the skin lacked the old property; such an entry has no value.
      TZCLXMLNode* child = XMLNodeAddProperty(Group, target);
      if (!source) continue;
      String value = Attr(source, SValue);
      if (Dead && deadColor) {
        String name;
        Integer color = 0, height = 0, style = 0;
        zcStringToFont(value, name, color, height, style);
        value = zcFontToString(name, deadColor->GetAttributes()->GetValueAsInteger(SValue), height, style);
      }
      child->GetAttributes()->SetValue(SValue, value);
    }
  };
  for (const Char* line : {u"ItemLine1", u"ItemLine2"}) {
    // For the first line the sources are "ItemLine1Font" plus a suffix and the group is
    // "ItemLine1Fonts". Old and new names order the words differently:
    // "ItemLine1FontSelectedPlaying" feeds the "PlayingSelected" entries.
    const String base = String(line) + u"Font";
    TZCLXMLNode* group = XMLNodeAddProperty(Resources, String(line) + u"Fonts");
    copy(group, {u"Normal"}, base, false);
    copy(group, {u"Selected", u"SelectedFocused", u"SelectedInactive"}, base + u"Selected", false);
    copy(group, {u"Playing"}, base + u"Playing", false);
    copy(group, {u"PlayingSelected", u"PlayingSelectedFocused", u"PlayingSelectedInactive"}, base + u"SelectedPlaying",
         false);
    copy(group, {u"Dead"}, base, true);
    copy(group, {u"DeadSelected", u"DeadSelectedFocused", u"DeadSelectedInactive"}, base + u"Selected", true);
  }
  // The plain backgrounds come from the background colours, while the selected and playing states
  // come from the old highlight colours.
  TZCLXMLNode* colors = XMLNodeAddProperty(Resources, u"ItemBackgroundColors");
  copy(colors, {u"Normal"}, u"ItemBackgroundColor", false);
  copy(colors, {u"Normal2"}, u"ItemBackgroundColor2", false);
  copy(colors, {u"Selected", u"SelectedFocused", u"SelectedInactive"}, u"ItemHighlightColorSelected", false);
  copy(colors, {u"Playing"}, u"ItemHighlightColorPlaying", false);
  copy(colors, {u"PlayingSelected", u"PlayingSelectedFocused", u"PlayingSelectedInactive"},
       u"ItemHighlightColorSelectedPlaying", false);
  TZCLXMLNode* header = XMLNodeAddProperty(Resources, u"HeaderBackgroundColors");
  copy(header, {u"Selected", u"SelectedFocused", u"SelectedInactive"}, u"HeaderHighlightColorSelected", false);
  TZCLXMLNode* headerFonts = XMLNodeAddProperty(Resources, u"HeaderFonts");
  copy(headerFonts, {u"Normal"}, u"HeaderFont", false);
  copy(headerFonts, {u"Selected", u"SelectedFocused", u"SelectedInactive"}, u"HeaderFontSelected", false);
}

void TZSESkinConverter351to400::ConvertObject(TZCLXMLNode* Object) {
  TZSESkinConverter400::ConvertObject(Object);
  const String link = Attr(Object, u"link");
  if (Same(link, u"Playlist")) {
    CoverFrame(Object);
    if (TZCLXMLNode* properties = ConverterProperties(Object, false)) {
      // A popup menu chosen by the skin is kept; the default one is added only when there is none.
      if (!FindChild(properties, u"PopupMenu")) XMLNodeAddValue(properties, u"PopupMenu", u"pmPlaylistMain");
      if (TZCLXMLNode* resources = FindChild(properties, u"Resources")) {
        ToAlpha(FindChild(resources, u"BackgroundColor"));
        PlaylistResources(resources);
      }
    }
  } else if (Same(link, u"PlaylistSearch")) {
    // The class changes after the inherited pass, so that pass has already treated the object
    // under its old class.
    Object->GetAttributes()->SetValue(u"class", u"SearchEdit");
    Object->GetAttributes()->SetValue(SName, u"QuickSearchEdit");
    TZCLXMLNode* properties = ConverterProperties(Object, true);
    InsertLink(XMLNodeFindOrAddProperty(properties, u"Bindings"), u"Playlist", u"QuickSearch", u"Action");
    for (const Char* name : {u"Color", u"SelectionColor", u"SelectionTextColor"}) ToAlpha(FindChild(properties, name));
  }
}

void TZSESkinConverter351to400::ConvertProperty(TZCLXMLNode* Object, TZCLXMLNode* Property) {
  TZSESkinConverter400::ConvertProperty(Object, Property);
  const String name = Attr(Property, SName);
  if (name == u"ColorPreamp" || name == u"ColorCurve") ToAlpha(Property);
  if (name == u"Placement") {
    const Integer value = Property->GetAttributes()->GetValueAsInteger(SValue);
    // The window is kept on the screen for placements 0 and 2, and for any placement under the
    // master "TrayControl". Placement 1 under another master gives "0". The result is an attribute
    // of the same property node.
    const bool prevent = Same(Attr(Object, u"master"), u"TrayControl") || value == 0 || value == 2;
    Property->GetAttributes()->SetValue(u"PreventExceedScreenEdges", prevent ? u"1" : u"0");
  }
}

void TZSESkinConverter351to400::ConvertLayoutItemProperty(TZCLXMLNode* Item, TZCLXMLNode* Property) {
  TZSESkinConverter400::ConvertLayoutItemProperty(Item, Property);
  if (Same(Attr(Property, SName), u"ClipChildrens")) Property->GetAttributes()->SetValue(SName, u"ClipChildren");
}

void TZSESkinConverter351to400::ConvertSchema() {
  // The walk over the existing nodes comes first; the library form, its providers and the language
  // list are added to the finished schema.
  TZSESkinConverter400::ConvertSchema();
  AddResourcePackage(u"DEFAULT-MLW");
  TZCLXMLNode* forms = FSchema->FindNodeByPath({u"skin", u"forms"}, true);
  TZCLXMLNode* form = forms->Add(u"form");
  form->GetAttributes()->SetValue(u"master", u"ZEPHMainForm");
  form->GetAttributes()->SetValue(SName, u"MusicLibraryFrame");
  TZCLXMLNode* properties = form->Add(u"properties");
  XMLNodeAddValue(properties, u"CaptionAreaHeight", Integer(30));
  XMLNodeAddValue(properties, u"MagnetRectOffsets", u"5,5,5,5");
  XMLNodeAddValue(properties, u"SizingHitTestAreaWidth", Integer(5));
  XMLNodeAddValue(properties, u"DisplayName", u"@Lng:2;");
  XMLNodeAddValue(properties, u"InitialVisible", u"False");

  TZCLXMLNode* providers = FSchema->FindNodeByPath({u"skin", u"providers"}, true);
  struct TLink {
    const Char *Source, *Pin, *Target;
  };
  auto addProvider = [&](const Char* Name, const Char* Class, const Char* Expression,
                         std::initializer_list<TLink> Links) {
    TZCLXMLNode* provider = providers->Add(u"provider");
    provider->GetAttributes()->SetValue(SName, Name);
    provider->GetAttributes()->SetValue(u"class", Class);
    TZCLXMLNode* props = provider->Add(u"properties");
    // A null expression leaves the property out altogether instead of storing an empty one.
    if (Expression) XMLNodeAddValue(props, u"Expression", Expression);
    TZCLXMLNode* bindings = XMLNodeAddProperty(props, u"Bindings");
    for (const TLink& l : Links) {
      TZCLXMLNode* link = bindings->Add(u"link");
      link->GetAttributes()->SetValue(u"Source", l.Source);
      link->GetAttributes()->SetValue(u"SourcePin", l.Pin);
      link->GetAttributes()->SetValue(u"TargetPin", l.Target);
    }
  };
  // The two helpers form a chain, and the second finds the first by name. With 3 background tasks
  // the second yields the delayed result of the first; with 0 it yields 0 at once, without waiting
  // for the delay.
  addProvider(u"liLibraryContentBackgroundTaskInfoHelper1", u"LogicalOperatorDelayer", nullptr,
              {{u"prvMusicLibraryManager", u"BackgroundTaskCount", u"Value1"}});
  addProvider(u"liLibraryContentBackgroundTaskInfoHelper2", u"LogicalOperatorCommutator",
              u"if(Value2 > 0, Value1, Value2)",
              {{u"liLibraryContentBackgroundTaskInfoHelper1", u"Result", u"Value1"},
               {u"prvMusicLibraryManager", u"BackgroundTaskCount", u"Value2"}});
  // The pin numbers fix the order of the text, not the order of the links: count is 1, duration 2
  // and size 3.
  addProvider(
      u"clfMLTableInfoHelper", u"StringOperatorConcatenator", u"%TextValue1 / %TextValue2 / %TextValue3",
      {{u"MLTable", u"Size", u"Value3"}, {u"MLTable", u"Duration", u"Value2"}, {u"MLTable", u"Count", u"Value1"}});

  TZCLXMLNode* localizations = FSchema->FindNodeByPath({u"skin", u"localizations"}, true);
  // The default must be one of the items added below.
  localizations->GetAttributes()->SetValue(u"default", u"English.lng");
  localizations->Add(u"item")->SetNodeValue(u"Russian.lng");
  localizations->Add(u"item")->SetNodeValue(u"English.lng");
}

// ---- 4.00 to 4.50 ------------------------------------------------------------------------------

TZSESkinConverter400To450::TZSESkinConverter400To450(TZSESkin* ASkin) : TZSESkinConverter400(ASkin) {
  RegisterClassProc(u"SearchEdit", [this](TZCLXMLNode* O) {
    TZCLXMLNode* skin = ConverterFindProperty(O, u"Skin");
    TZCLXMLNode* color = ConverterFindProperty(O, u"Color");
    if (!skin || !color) return;
    TObjectHolder<TZCLSkinImage> image(LoadImage(Attr(skin, SValue)));
    // With a skin image present the fill colour becomes 0, an alpha colour with alpha 0, so that
    // it does not cover the image.
    if (!image->Empty()) color->GetAttributes()->SetValue(SValue, u"0");
  });
  RegisterClassProc(u"SpectrumDisplay", [](TZCLXMLNode* O) {
    TZCLXMLNode* properties = ConverterProperties(O, false);
    if (!properties) return;
    ToAlpha(FindChild(properties, u"Color"));
    ToAlpha(FindChild(properties, u"PeakColor"));
    if (TZCLXMLNode* menu = FindChild(properties, u"PopupMenu")) Free(menu);
    TZCLXMLNode* bindings = FindChild(properties, u"Bindings");
    // Only a lone link with both pins empty is replaced by one to "prvVisual"; bindings with pins
    // or with several links are kept.
    if (bindings && bindings->GetCount() == 1 && Attr(bindings->GetNode(0), u"TargetPin").empty() &&
        Attr(bindings->GetNode(0), u"SourcePin").empty()) {
      bindings->Clear();
      // The name is written again after clearing, because properties are found by it.
      bindings->GetAttributes()->SetValue(SName, u"Bindings");
      TZCLXMLNode* link = bindings->Add(u"link");
      link->GetAttributes()->SetValue(u"Source", u"prvVisual");
      link->GetAttributes()->SetValue(u"SourcePin", u"DisplayValue");
      link->GetAttributes()->SetValue(u"TargetPin", u"DisplayValue");
    }
  });
  // Moves the thumb offsets from the scroll bar into the thumb's image. Saving under the same name
  // means that every object using this image gets them.
  auto scrollBar = [this](TZCLXMLNode* O) {
    TZCLXMLNode* offsets = ConverterFindProperty(O, u"SkinThumbOffsets");
    TZCLXMLNode* thumb = ConverterFindProperty(O, u"SkinThumb");
    if (!offsets || !thumb) return;
    const String name = Attr(thumb, SValue);
    TObjectHolder<TZCLSkinImage> image(LoadImage(name));
    image->SetContentOffsets(zcStringToRect(Attr(offsets, SValue)));
    SaveImage(name, image.Get());
  };
  RegisterClassProc(u"ScrollBarHorizontal", scrollBar);
  RegisterClassProc(u"ScrollBarVertical", scrollBar);
}

void TZSESkinConverter400To450::ConvertForm(TZCLXMLNode* Form) {
  // The flag lives for one form: cleared here, set by ConvertObject during the inherited walk and
  // read after it. Without the reset, a form with linked objects would mark all forms after it.
  FHasLinkedObjects = false;
  TZSESkinConverter400::ConvertForm(Form);
  if (FHasLinkedObjects)
    if (TZCLXMLNode* properties = Form->FindNode(u"properties")) SetChild(properties, u"RegisterInMenu", u"True");
}

void TZSESkinConverter400To450::ConvertObject(TZCLXMLNode* Object) {
  TZSESkinConverter400::ConvertObject(Object);
  // Presence alone counts, even with an empty value.
  if (Object->GetAttributes()->Exists(u"link")) FHasLinkedObjects = true;
}

void TZSESkinConverter400To450::ConvertSchema() {
  TZSESkinConverter400::ConvertSchema();
  AddResourcePackage(u"DEFAULT-LYRICSBOX");
  TZCLXMLNode* forms = FSchema->FindNodeByPath({u"skin", u"forms"}, true);
  // One key free in both language files, so that each names the lyrics window in its language.
  const Integer key =
      AddSkinCustom(std::vector<String>{u"Russian", u"English"}, std::vector<String>{u"Текст песни", u"Lyrics Box"});
  TZCLXMLNode* form = forms->Add(u"form");
  form->GetAttributes()->SetValue(u"master", u"ZEPHMainForm");
  form->GetAttributes()->SetValue(SName, u"LyricsFrame");
  TZCLXMLNode* properties = form->Add(u"properties");
  XMLNodeAddValue(properties, u"CaptionAreaHeight", Integer(30));
  // The text refers to the key just reserved. If 1 and 2 are taken in one language file and only 1
  // in the other, the key is 3 and the name is "@Lng:3;".
  XMLNodeAddValue(properties, u"DisplayName", u"@Lng:" + IntToStr(key) + u";");
  XMLNodeAddValue(properties, u"InitialVisible", u"False");
  XMLNodeAddValue(properties, u"MagnetRectOffsets", u"5,5,5,5");
  // Set directly, because this form is added after the walk and ConvertForm does not see it in
  // this step.
  XMLNodeAddValue(properties, u"RegisterInMenu", u"True");
  XMLNodeAddValue(properties, u"SizingHitTestAreaWidth", Integer(5));
}

void TZSESkinConverter400To450::Convert() {
  // The two shared images are handled after the schema and scripts, as they belong to no single
  // object.
  TZSESkinConverter400::Convert();
  TObjectHolder<TZCLSkinImage> tray(LoadImage(u"TrayIcons"));
  tray->SetLayout(ilHorizontal);
  tray->SetFrameCount(4);
  SaveImage(u"TrayIcons", tray.Get());
  TObjectHolder<TZCLSkinImage> menu(LoadImage(u"MenuImages"));
  menu->SetLayout(ilHorizontal);
  // Menu images are square and lie side by side, so a 160 by 16 strip has 10 frames. A height of 0
  // gives 0 frames and avoids a division by zero.
  menu->SetFrameCount(menu->GetHeight() > 0 ? menu->GetWidth() / menu->GetHeight() : 0);
  SaveImage(u"MenuImages", menu.Get());
}

void FormatConverters400Initialize() {
  for (TZSESkinConverterClass step : {static_cast<TZSESkinConverterClass>(TZSESkinConverter350to351::StaticClass()),
                                      static_cast<TZSESkinConverterClass>(TZSESkinConverter351to400::StaticClass()),
                                      static_cast<TZSESkinConverterClass>(TZSESkinConverter400To450::StaticClass())}) {
    TZSESkinConverterClass existing;
    // Steps are keyed by source version. One already registered for that version is kept, so a
    // second call adds nothing.
    if (!SkinConverters()->Find(step->GetSourceVersion(), existing)) SkinConverters()->Add(step);
  }
}
