/*
 * Upgrades skins saved in older formats, one step per version. The converters form an inheritance
 * chain: each Prepare does the work for its own version and then calls its base's Prepare, so an
 * old skin runs through the later steps in order and what one step writes is input for the next.
 * The steps share the skin's INI in FIni and its files in FSkin. Bitmaps are loaded into a
 * TPixelMap, redrawn or stacked there, and stored back under a name. Keys, sections and bitmaps
 * are renamed on the way, so the order of calls inside a Prepare matters.
 */
#include "zse/formats/ZSE.Formats.Legacy.Converters.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

namespace {

const String SParents = u"Parents";
const String SZcsp = u"ZCSP";
const String SItem = u"item";
const String SAlign = u"align";
const String SClass = u"class";
const String SName = u"name";
const String SContainerItem = u"TZEPHLayoutContainerItem";
const String STextureItem = u"TZEPHLayoutTextureItem";
const String SDockSiteItem = u"TZEPHLayoutDockSiteItem";

// Straight-alpha BGRA pixels, row by row from the top.
struct TPixelMap {
  Integer Width = 0, Height = 0;
  std::vector<TZCLPixel32> Pixels;

  TPixelMap() = default;
  // Starts fully transparent; drawing code relies on this for areas it leaves unpainted. The
  // product is taken in size_t, not in Integer.
  TPixelMap(Integer W, Integer H) : Width(W), Height(H), Pixels(size_t(W) * size_t(H), TZCLPixel32{0, 0, 0, 0}) {}
  bool Empty() const { return Width <= 0 || Height <= 0; }
  // Does no range check: X must lie in 0..Width-1 and Y in 0..Height-1. Blit and Fill clip before
  // they call it.
  TZCLPixel32& At(Integer X, Integer Y) { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
  const TZCLPixel32& At(Integer X, Integer Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

TPixelMap PixelsOfBitmap(TBitmap* Bitmap) {
  TPixelMap map(Bitmap->GetWidth(), Bitmap->GetHeight());
  // A bitmap with just one zero dimension is also returned as 0 x 0, so callers see a single form
  // of "no picture".
  if (map.Empty()) return TPixelMap();
  // Pictures without an alpha channel are opaque.
  const bool hasAlpha = Bitmap->GetPixelFormat() == TPixelFormat::pf32bit;
  for (Integer y = 0; y < map.Height; ++y) {
    const auto* row = static_cast<const TZCLPixel32*>(Bitmap->ScanLine(y));
    for (Integer x = 0; x < map.Width; ++x) {
      map.At(x, y) = row[x];
      if (!hasAlpha) map.At(x, y).A = 255;
    }
  }
  return map;
}

TPixelMap LoadBitmapPixels(TZSESkin* Skin, const String& Name) {
  // The holder destroys the temporary bitmap on return and also when loading throws; the pixels
  // survive as a copy in the map.
  TObjectHolder<TZCLBitmap> bitmap(Create<TZCLBitmap>());
  TPixelMap map;
  Skin->GetResources()->LoadBitmap(Name, bitmap.Get());
  map = PixelsOfBitmap(bitmap.Get());
  return map;
}

// The caller owns the returned bitmap and has to free it; callers here put it in a TObjectHolder.
// The result is 32-bit with its alpha declared as meaningful, so transparent pixels of the map
// stay transparent.
TZCLBitmap* CreateBitmap(const TPixelMap& Map) {
  auto* bitmap = Create<TZCLBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetAlphaFormat(afDefined);
  bitmap->SetSize(Map.Width, Map.Height);
  for (Integer y = 0; y < Map.Height; ++y)
    std::copy_n(&Map.Pixels[size_t(y) * size_t(Map.Width)], Map.Width, static_cast<TZCLPixel32*>(bitmap->ScanLine(y)));
  // The rows were written straight into the scan lines, bypassing the canvas, so the bitmap has to
  // be told that its content changed.
  bitmap->Modified();
  return bitmap;
}

// Stores the map under Name by way of a temporary bitmap that is destroyed on return.
void StoreBitmapPixels(TZSESkin* Skin, const String& Name, const TPixelMap& Map) {
  TObjectHolder<TZCLBitmap> bitmap(CreateBitmap(Map));
  Skin->GetResources()->SaveBitmap(Name, bitmap.Get());
}

// The image's pixels in straight alpha (0 x 0 when empty).
TPixelMap ImagePixels(TZCLSkinImage* Image) {
  if (Image->Empty()) return TPixelMap();
  TObjectHolder<TZCLBitmap> bitmap(Create<TZCLBitmap>());
  TPixelMap map;
  Image->SaveToBitmap(bitmap.Get());
  map = PixelsOfBitmap(bitmap.Get());
  return map;
}

// Copies Source's rectangle into Target's, stretched by nearest pixels; both are clipped.
void Blit(TPixelMap& Target, const TRect& To, const TPixelMap& Source, const TRect& From) {
  const Integer tw = To.Right - To.Left, th = To.Bottom - To.Top;
  const Integer sw = From.Right - From.Left, sh = From.Bottom - From.Top;
  // An empty source or target rectangle is a no-op, which also keeps the divisions below from
  // dividing by zero. MergeFrames relies on this when one of its two pictures is missing.
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
  for (Integer y = 0; y < th; ++y) {
    // Scales by integer division: a source 2 rows high stretched to 4 gives source rows 0, 0, 1,
    // 1. The product is formed in Int64 so large sizes do not overflow.
    const Integer ty = To.Top + y, sy = From.Top + Integer(Int64(y) * sh / th);
    // Rows outside either map are skipped instead of shrinking the rectangles, so clipping does
    // not change the scale.
    if (ty < 0 || ty >= Target.Height || sy < 0 || sy >= Source.Height) continue;
    for (Integer x = 0; x < tw; ++x) {
      const Integer tx = To.Left + x, sx = From.Left + Integer(Int64(x) * sw / tw);
      if (tx < 0 || tx >= Target.Width || sx < 0 || sx >= Source.Width) continue;
      Target.At(tx, ty) = Source.At(sx, sy);
    }
  }
}

// Right and Bottom are exclusive, as in the other rectangles here. The loop bounds clip R to the
// map, so a rectangle partly or wholly outside is harmless.
void Fill(TPixelMap& Map, const TRect& R, TZCLPixel32 Pixel) {
  for (Integer y = std::max(0, R.Top); y < std::min(Map.Height, R.Bottom); ++y)
    for (Integer x = std::max(0, R.Left); x < std::min(Map.Width, R.Right); ++x) Map.At(x, y) = Pixel;
}

// A one-pixel outline along the inside of R.
void Frame(TPixelMap& Map, const TRect& R, TZCLPixel32 Pixel) {
  // With exclusive edges, a rectangle of 0,0,322,146 gets its lower line in row 145 and its right
  // line in column 321. Corners are painted twice with the same pixel.
  Fill(Map, TRect(R.Left, R.Top, R.Right, R.Top + 1), Pixel);
  Fill(Map, TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), Pixel);
  Fill(Map, TRect(R.Left, R.Top, R.Left + 1, R.Bottom), Pixel);
  Fill(Map, TRect(R.Right - 1, R.Top, R.Right, R.Bottom), Pixel);
}

// A TColor holds red in its lowest byte, while the pixel is laid out blue, green, red, alpha. Thus
// $0000FF becomes B 0, G 0, R 255. ColorToRGB first turns system colours into real ones.
TZCLPixel32 OpaquePixel(TColor Color) {
  const Cardinal rgb = Cardinal(ColorToRGB(Color));
  return TZCLPixel32{Byte(rgb >> 16), Byte(rgb >> 8), Byte(rgb), 255};
}

// Parses the whole font description but keeps just the colour; the other outputs exist because the
// parser needs somewhere to put them.
Integer ColorOfFont(const String& FontText) {
  String name;
  Integer color = 0, height = 0, style = 0;
  zcStringToFont(FontText, name, color, height, style);
  return color;
}

// Returns a copy of the key names, so callers can delete or add keys in the section while they
// loop over the result.
std::vector<String> SectionKeys(TZCLIniFile* Ini, const String& Section) {
  auto* keys = Create<TZCLStringList>();
  std::vector<String> result;
  Ini->ReadKeys(Section, keys);
  for (Integer i = 0; i < keys->GetCount(); ++i) result.push_back(keys->GetStrings(i));
  Free(keys);
  return result;
}

// Does nothing when the source section is absent, which leaves an existing target section as it
// was.
void CopySection(TZCLIniFile* From, const String& FromSection, TZCLIniFile* To, const String& ToSection) {
  if (From->ExistsSection(FromSection)) To->WriteSection(ToSection, From->ReadSection(FromSection));
}

// The new node belongs to Parent's tree; the returned pointer is for adding further attributes and
// must not be freed. An empty Align leaves the attribute out altogether instead of writing an
// empty one.
TZCLXMLNode* AddLayoutItem(TZCLXMLNode* Parent, const String& Align, const String& Name, const String& Class) {
  TZCLXMLNode* item = Parent->Add(SItem);
  TZCLXMLAttributes* attributes = item->GetAttributes();
  if (!Align.empty()) attributes->AddString(SAlign, Align);
  attributes->AddString(SName, Name);
  attributes->AddString(SClass, Class);
  return item;
}

String AlignOf(TZCLXMLNode* Node) { return Node->GetAttributes()->GetValue(SAlign); }

}  // namespace

// ---- 3.03 -----------------------------------------------------------------------------------

void TZSESkinFormatZCSPv33Converter::Prepare() {
  FIni->WriteString(SParents, u"DropWheel_Cancel", u"DropWheel");
  FIni->WriteInteger(u"TabCtrlTab", u"SkinHitTestMask", 0);
  TZSESkinFormatZCS3v1Converter::Prepare();
}

// ---- 3.02 -----------------------------------------------------------------------------------

void TZSESkinFormatZCSPv32Converter::WritePlaceInfo(const String& Name, Integer Anchors, const TRect& Margins,
                                                    Integer Width, Integer Height) {
  // Anchors is a bit set, spread over the four rectangle fields as 0 or 1: bit 0 is left, bit 1
  // top, bit 2 right, bit 3 bottom. For example 6 is written as 0,1,1,0 and 3 as 1,1,0,0.
  FIni->WriteRect(Name, u"PlaceAnchors",
                  TRect(Anchors & 1, (Anchors >> 1) & 1, (Anchors >> 2) & 1, (Anchors >> 3) & 1));
  FIni->WriteRect(Name, u"PlaceMargins", Margins);
  FIni->WriteInteger(Name, u"PlaceHeight", Height);
  FIni->WriteInteger(Name, u"PlaceWidth", Width);
}

// Replaces PlaceAlign by PlaceAnchors and PlaceBounds by a width and height. The two are handled
// independently, and sections without the old keys, such as those already written by
// WritePlaceInfo, are left alone. Only keys inside existing sections change, so the section index
// stays valid.
void TZSESkinFormatZCSPv32Converter::ConvertPlaceKeys() {
  for (Integer i = 0; i < FIni->GetSectionCount(); ++i) {
    const String section = FIni->GetSectionName(i);
    if (FIni->ExistsKey(section, u"PlaceAlign")) {
      const Byte align = Byte(FIni->ReadInteger(section, u"PlaceAlign", 0));
      // Align 1 anchors top and right, 2 top alone, 3 left, top and right, and any other value
      // left and top. ConvertBounds numbers its align values differently: there 2 and 3 are
      // swapped.
      const Integer flags = align == 1 ? 6 : align == 2 ? 2 : align == 3 ? 7 : 3;
      FIni->WriteRect(section, u"PlaceAnchors", TRect(flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1));
      FIni->DeleteKey(section, u"PlaceAlign");
    }
    if (FIni->ExistsKey(section, u"PlaceBounds")) {
      const TRect bounds = FIni->ReadRect(section, u"PlaceBounds");
      // The difference is taken in Int64 because extreme coordinates from the file could overflow
      // an Integer subtraction; it is narrowed afterwards.
      FIni->WriteInteger(section, u"PlaceHeight", LegacySaturate(Int64(bounds.Bottom) - bounds.Top));
      FIni->WriteInteger(section, u"PlaceWidth", LegacySaturate(Int64(bounds.Right) - bounds.Left));
      FIni->DeleteKey(section, u"PlaceBounds");
    }
  }
}

// The place keys are converted here and not earlier, because ConvertDropWheel in the 3.00 step
// still writes PlaceAlign and PlaceBounds and depends on this pass to translate them.
void TZSESkinFormatZCSPv32Converter::Prepare() {
  ConvertPlaceKeys();
  TZSESkinFormatZCSPv33Converter::Prepare();
}

// ---- 3.00 -----------------------------------------------------------------------------------

TRect TZSESkinFormatZCSPv30Converter::GetBitmapSize(const String& Name) {
  TZSESkinFile* file;
  // The lookup serves just to test that the bitmap exists. Without one the result is an empty
  // rectangle, so callers compare Right with Left and Bottom with Top before they use the size.
  if (!FSkin->GetFiles()->Find(Name, sfkBitmap, file)) return TRect();
  TObjectHolder<TZCLBitmap> bitmap(Create<TZCLBitmap>());
  TRect size;
  FSkin->GetResources()->LoadBitmap(Name, bitmap.Get());
  size = TRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight());
  return size;
}

// Gives the document a single root named layout. Several top-level nodes, as in the texts that
// AddLayouts writes, are moved under a new root; a lone items node is merely renamed; an empty
// document or another lone root stays unchanged.
void TZSESkinFormatZCSPv30Converter::FixLegacyRoot(TZCLXMLDocument* Document) {
  if (Document->GetCount() > 1) {
    const Integer count = Document->GetCount();
    TZCLXMLNode* layout = Document->Add(u"layout");
    // Count was taken before the new root was added, so the root is not moved into itself. Going
    // downwards keeps the lower indexes valid while nodes leave the list.
    for (Integer i = count - 1; i >= 0; --i) Document->GetNode(i)->SetParent(layout);
  } else if (Document->GetCount() == 1 && SameText(Document->GetNode(0)->GetNodeName(), u"items")) {
    Document->GetNode(0)->SetNodeName(u"layout");
  }
}

// FixParents changes references to parents, and RenameObjects later changes the sections and
// bitmaps they refer to, for example QFIClient to QFI. ConvertLayoutFiles may rename the TabCtrl
// bitmap, so code that needs it under the old name must run before that.
void TZSESkinFormatZCSPv30Converter::Prepare() {
  AddObjectAliases();
  ConvertDropWheel();
  FixParents();
  ConvertLayoutFiles();
  AddQFITemplates();
  RenameObjects();
  ConvertInfoBars();
  TZSESkinFormatZCSPv32Converter::Prepare();
}

// Registers the older objects as custom controls or as clones of existing ones. Existing entries
// with the same key are overwritten.
void TZSESkinFormatZCSPv30Converter::AddObjectAliases() {
  static const std::pair<const char16_t*, const char16_t*> custom[] = {
      {u"SeekBar", u"ClassSeekBar"},       {u"TraySeek", u"ClassSeekBar"},        {u"Time", u"ClassNumLabel;4"},
      {u"TrayTime", u"ClassNumLabel;4"},   {u"BRINFO", u"ClassNumLabel;5"},       {u"TrayKBPS", u"ClassNumLabel;5"},
      {u"SRINFO", u"ClassNumLabel;6"},     {u"TrayKHZ", u"ClassNumLabel;6"},      {u"PlayerMode", u"ClassNumLabel;2"},
      {u"TrayStatus", u"ClassNumLabel;2"}, {u"TraySleepTime", u"ClassNumLabel;1"}};
  for (const auto& [key, value] : custom) FIni->WriteString(u"CustomObjects", key, value);
  static const std::pair<const char16_t*, const char16_t*> clones[] = {
      {u"TrayOpt", u"ZEPHOptions"},   {u"Balance", u"BalanceSlider"}, {u"TrayNext", u"NextBtn"},
      {u"TrayOpen", u"OpenBtn"},      {u"TrayPause", u"PauseBtn"},    {u"TrayPlay", u"PlayBtn"},
      {u"TrayPrev", u"PrevBtn"},      {u"TrayRep", u"Repeat_"},       {u"TrayRnd", u"Shuffle"},
      {u"TraySleepBtn", u"SleepBtn"}, {u"Speed", u"SpeedSlider"},     {u"TrayStop", u"StopBtn"},
      {u"TrayVol", u"VolumeBar"}};
  for (const auto& [key, value] : clones) FIni->WriteString(u"Clones", key, value);
}

// Builds the drop wheel from pictures in the program's own resources: first the background, then
// five pieces cut from one sheet, stored as separate bitmaps with their position and parent.
void TZSESkinFormatZCSPv30Converter::ConvertDropWheel() {
  TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
  image->LoadFromResource(nullptr, u"DEFAULT-DROP-WHEEL-BK", SZcsp);
  StoreBitmapPixels(FSkin, u"DropWheel", ImagePixels(image.Get()));
  FIni->WriteInteger(u"DropWheel", u"SkinFrames", 1);

  image->LoadFromResource(nullptr, u"DEFAULT-DROP-WHEEL", SZcsp);
  const TPixelMap sheet = ImagePixels(image.Get());
  struct TPiece {
    const char16_t* Name;
    // Right and Bottom hold a size here, not an edge, which is why the source rectangle for Blit
    // adds Left and Top again.
    TRect Source;  // left, top, width, height
    Integer X, Y;
  };
  static const TPiece pieces[] = {{u"DropWheel_TOP", TRect(0, 0, 300, 30), 21, 6},
                                  {u"DropWheel_RND", TRect(0, 121, 120, 75), 6, 21},
                                  {u"DropWheel_CUR", TRect(120, 121, 120, 75), 81, 21},
                                  {u"DropWheel_BTM", TRect(0, 30, 300, 30), 21, 81},
                                  {u"DropWheel_OK", TRect(0, 60, 244, 61), 28, 28}};
  for (const TPiece& piece : pieces) {
    const Integer w = piece.Source.Right, h = piece.Source.Bottom;
    TPixelMap map(w, h);
    Blit(map, TRect(0, 0, w, h), sheet,
         TRect(piece.Source.Left, piece.Source.Top, piece.Source.Left + w, piece.Source.Top + h));
    // Pure magenta marks the see-through parts of the sheet. It has to be an exact match, since
    // Blit copies pixels without blending.
    for (TZCLPixel32& p : map.Pixels)
      if (p.R == 255 && p.G == 0 && p.B == 255) p = TZCLPixel32{0, 0, 0, 0};
    FIni->WriteInteger(piece.Name, u"PlaceAlign", 0);
    // A piece holds four frames side by side, so its place is a quarter of the bitmap's width: the
    // 300 pixel wide DropWheel_TOP takes 75 pixels at 21,6, giving 21,6,96,36. ConvertPlaceKeys
    // later turns this and the align of 0 into anchors and a size.
    FIni->WriteRect(piece.Name, u"PlaceBounds", TRect(piece.X, piece.Y, piece.X + w / 4, piece.Y + h));
    FIni->WriteRect(piece.Name, u"PlaceMargins", TRect(piece.X, piece.Y, 0, 0));
    FIni->WriteString(SParents, piece.Name, u"DropWheel");
    StoreBitmapPixels(FSkin, piece.Name, map);
    FIni->WriteInteger(piece.Name, u"SkinFrames", 4);
  }
}

// Brings the Parents section to the newer names. The first group of entries is filled in if
// missing, whereas PlsClose and PlsMenu are moved to PlsTopDock in any case, the container that
// ConvertLayoutFiles adds to the playlist.
void TZSESkinFormatZCSPv30Converter::FixParents() {
  for (const auto& [key, value] : {std::pair(u"ZEPHEQDisplay", u"EQ"), std::pair(u"MultiDisplay", u"Main"),
                                   std::pair(u"InfoBar", u"Main"), std::pair(u"TrayRS", u"TCINFO")})
    if (!FIni->ExistsKey(SParents, key)) FIni->WriteString(SParents, key, value);
  String cfg;
  if (FIni->ReadValue(SParents, u"Cfg", cfg)) {
    FIni->DeleteKey(SParents, u"Cfg");
    FIni->WriteString(SParents, u"DspCfg", cfg);
  }
  FIni->WriteString(SParents, u"PlsClose", u"PlsTopDock");
  FIni->WriteString(SParents, u"PlsMenu", u"PlsTopDock");
  // Works on a copy of the key names, because the last branch deletes entries from the section
  // being walked.
  const std::vector<String> keys = SectionKeys(FIni, SParents);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    const String value = FIni->ReadString(SParents, *key, String());
    if (SameText(value, u"Top")) {
      FIni->WriteString(SParents, *key, u"TopPanel");
    } else if (SameText(value, u"BTM")) {
      FIni->WriteString(SParents, *key, u"BottomPanel");
    } else if (SameText(value, u"QFIClient")) {
      FIni->WriteString(SParents, *key, u"QFI");
    } else if (SameText(value, u"ZEPHSEMainDesktopFrame")) {
      // Objects whose parent was the desktop frame are dropped completely, with both their section
      // and their parent entry.
      FIni->DeleteSection(*key);
      FIni->DeleteKey(SParents, *key);
    }
  }
}

// Writes the layout schemas. Five small frames get a fixed layout made of one container that
// cannot be resized; the main and playlist layouts are derived from the skin's old documents by
// cleaning them, adding items and repairing the alignment.
void TZSESkinFormatZCSPv30Converter::ConvertLayoutFiles() {
  static const std::pair<const char16_t*, const char16_t*> frames[] = {{u"DropWheel", u"DropWheel"},
                                                                       {u"EqFrame", u"EQ"},
                                                                       {u"QFI", u"QFI"},
                                                                       {u"TrayControl", u"TCCTRL"},
                                                                       {u"TrayControlFlow", u"TCINFO"}};
  for (const auto& [file, item] : frames) {
    TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
    TZCLXMLNode* node = document->Add(u"layout")->Add(SItem);
    TZCLXMLAttributes* attributes = node->GetAttributes();
    attributes->AddString(SAlign, u"top");
    attributes->AddString(u"AllowResizeByHeight", u"0");
    attributes->AddString(u"AllowResizeByWidth", u"0");
    attributes->AddString(SClass, SContainerItem);
    attributes->AddString(SName, item);
    FSkin->GetResources()->SaveSchema(file, document.Get());
  }

  // First pass: MainLayout becomes MainFrame. Second pass: PlaylistLayout becomes PlaylistFrame.
  for (const bool playlist : {false, true}) {
    TObjectHolder<TZSELegacyXML> document(Create<TZSELegacyXML>());
    FSkin->GetResources()->LoadDocument(playlist ? u"PlaylistLayout" : u"MainLayout", document.Get());
    FixLegacyRoot(document.Get());
    // If the old document has no node, the rules are skipped and the schema is still saved, just
    // without items.
    if (TZCLXMLNode* top = document->GetNode(0)) {
      ApplyElementRules(top);
      if (!playlist) {
        if (IsAllInOneMode()) {
          // Negative minimum sizes from the INI are raised to 0 before they go into the MinSize
          // attribute as "width,height".
          const Integer w = std::max(0, FIni->ReadInteger(u"FILE", u"FormMinW", 0));
          const Integer h = std::max(0, FIni->ReadInteger(u"FILE", u"FormMinH", 0));
          top->GetAttributes()->SetValue(u"MinSize", IntToStr(w) + u"," + IntToStr(h));
          if (FIni->ReadBool(u"FILE", u"FormDisableResizing", false))
            top->GetAttributes()->SetValue(u"AllowResizeByHeight", u"0");
          top->GetAttributes()->SetValue(u"AllowResizeByWidth", u"0");
        }
      } else {
        // The existing items are wrapped in one client item, so that the three bars and the top
        // dock added afterwards surround them. Count is read before that item is added, so it does
        // not become its own child.
        const Integer count = top->GetCount();
        TZCLXMLNode* client = top->Add(SItem);
        client->GetAttributes()->AddString(SAlign, u"client");
        for (Integer i = count - 1; i >= 0; --i) top->GetNode(i)->SetParent(client);
        AddLayoutItem(top, u"bottom", u"PlsBottomBar", STextureItem);
        AddLayoutItem(top, u"left", u"PlsLeftBar", STextureItem);
        AddLayoutItem(top, u"right", u"PlsRightBar", STextureItem);
        AddLayoutItem(top, u"top", u"PlsTopDock", SContainerItem);
      }
      // Runs last because it looks at the final set of children, including the items added above
      // and by ApplyElementRules.
      RepairAlignment(top);
    }
    FSkin->GetResources()->SaveSchema(playlist ? u"PlaylistFrame" : u"MainFrame", document.Get());
  }
}

// Translates the attributes of one element and its descendants, and gives named elements a class:
// dock sites for the playlist, container and equalizer, plain containers for the rest. TabCtrl has
// a conversion of its own.
void TZSESkinFormatZCSPv30Converter::ApplyElementRules(TZCLXMLNode* Element) {
  // Children go first, so the items that this call adds to Element later, already in the new form,
  // are not put through the rules.
  for (Integer i = 0; i < Element->GetCount(); ++i) ApplyElementRules(Element->GetNode(i));
  TZCLXMLAttributes* attributes = Element->GetAttributes();
  attributes->Remove(u"ResizeH");
  attributes->Remove(u"ResizeW");
  attributes->Rename(u"Control", SName);
  attributes->Rename(u"Level", u"AlignLevel");
  if (SameText(Element->GetNodeName(), u"layout")) return;
  String name;
  // An element without a name keeps its cleaned attributes but gets no class.
  if (!attributes->TryGetValue(SName, name)) return;
  if (SameText(name, u"TabCtrl")) {
    ConvertTabControl(Element);
    return;
  }
  const bool dockSite =
      SameText(name, u"PlaylistFrame") || SameText(name, u"Container") || SameText(name, u"EqualizerFrame");
  attributes->SetValue(SClass, dockSite ? SDockSiteItem : SContainerItem);
  if (SameText(name, u"MainFrame")) {
    // The main frame gets a client area without an align attribute and a dock at the bottom. The
    // name changes to Main last, after the comparisons with the old one.
    AddLayoutItem(Element, String(), u"MainClient", STextureItem);
    AddLayoutItem(Element, u"bottom", u"MainDock", STextureItem);
    attributes->SetValue(u"AllowResizeByWidth", u"0");
    attributes->SetValue(SName, u"Main");
  }
}

// Makes sure that a group with left-aligned items also has one that fills the remaining space,
// where the siblings allow a choice. Works from the innermost elements outwards.
void TZSESkinFormatZCSPv30Converter::RepairAlignment(TZCLXMLNode* Element) {
  for (Integer i = 0; i < Element->GetCount(); ++i) RepairAlignment(Element->GetNode(i));
  const Integer count = Element->GetCount();
  auto childAlign = [&](Integer Index) { return AlignOf(Element->GetNode(Index)); };
  // Two left items inside a client element become client and right: the first fills the space and
  // the second moves to the other side. The check below then finds a client and stops.
  if (SameText(AlignOf(Element), u"Client") && count == 2 && SameText(childAlign(0), u"left") &&
      SameText(childAlign(1), u"left")) {
    Element->GetNode(0)->GetAttributes()->SetValue(SAlign, u"client");
    Element->GetNode(1)->GetAttributes()->SetValue(SAlign, u"right");
  }
  // Gives the index of the first child, in child order, whose align matches one of the given
  // values, or -1. It reads the attributes afresh on each call, so it sees changes made above.
  auto first = [&](std::initializer_list<const char16_t*> Aligns) {
    for (Integer i = 0; i < count; ++i)
      for (const char16_t* align : Aligns)
        if (SameText(childAlign(i), align)) return i;
    return -1;
  };
  if (first({u"left"}) < 0 || first({u"client"}) >= 0) return;
  // A right item is preferred as the one that fills: left and right become left and client.
  // Without one, left and top become client and top. A group of nothing but left items stays as it
  // is.
  if (const Integer right = first({u"right"}); right >= 0) {
    Element->GetNode(right)->GetAttributes()->SetValue(SAlign, u"client");
  } else if (first({u"top", u"bottom"}) >= 0) {
    Element->GetNode(first({u"left"}))->GetAttributes()->SetValue(SAlign, u"client");
  }
}

// Splits the old tab control into a textured container that takes over the bitmap, the tab control
// itself as a client inside it, and one container for each of the two scroll buttons.
void TZSESkinFormatZCSPv30Converter::ConvertTabControl(TZCLXMLNode* Element) {
  const TRect size = GetBitmapSize(u"TabCtrl");
  // Without a TabCtrl bitmap there is nothing to build on: the element keeps its name and gets no
  // class, and the INI is not touched.
  if (size.Right <= size.Left || size.Bottom <= size.Top) return;
  const String tab = u"TabCtrl";
  FIni->WriteRect(tab, u"TabsOffset", TRect(FIni->ReadInteger(tab, u"Offset", 0), 0, 0, 0));
  FIni->DeleteKey(tab, u"Offset");
  for (const char16_t* part : {u"CustomTab", u"ActiveTab"}) {
    // Both values are read before the write, because the new rectangle reuses the TextOffset key.
    // Margin 3 and text 1 become 5,1,5,0: the margin plus 2 on the left and right, and the text
    // offset at the top.
    const Integer margin = FIni->ReadInteger(tab, String(part) + u"MargineOffset", 0);
    const Integer text = FIni->ReadInteger(tab, String(part) + u"TextOffset", 0);
    FIni->WriteRect(tab, String(part) + u"TextOffset",
                    TRect(LegacySaturate(Int64(margin) + 2), text, LegacySaturate(Int64(margin) + 2), 0));
  }
  TSize buttons[2];
  for (Integer i = 0; i < 2; ++i) {
    auto* image = Create<TZCLSkinImage>();
    // The image is loaded to learn the size of one of its four frames, which becomes the button's
    // place and its container's minimum size. Nothing of the picture is changed.
    LoadSkinImageFromIni(image, i == 0 ? u"TCN" : u"TCP", 1);
    image->SetFrameCount(4);
    if (!image->Empty()) buttons[i] = TSize(image->FrameWidth(), image->FrameHeight());
    Free(image);
  }
  TZCLXMLAttributes* attributes = Element->GetAttributes();
  attributes->SetValue(SClass, STextureItem);
  attributes->SetValue(SName, u"TabCtrlContainer");
  AddLayoutItem(Element, u"client", u"TabCtrl", SDockSiteItem);
  // A placement of 0, or a missing key, puts both buttons on the right, with TCP at align level 1
  // and TCN at level 0. Other values move TCP to the left at level 0.
  const bool bothRight = FIni->ReadInteger(tab, u"ScrollBtnPlacement", 0) == 0;
  const struct {
    const char16_t* Name;
    const char16_t* Align;
    Integer Level;
    TSize Size;
  } parts[] = {{u"TCN", u"right", 0, buttons[0]},
               {u"TCP", bothRight ? u"right" : u"left", bothRight ? 1 : 0, buttons[1]}};
  for (const auto& part : parts) {
    const String container = String(part.Name) + u"_Container";
    TZCLXMLNode* item = AddLayoutItem(Element, part.Align, container, SContainerItem);
    item->GetAttributes()->AddString(u"MinSize", IntToStr(part.Size.cx) + u"," + IntToStr(part.Size.cy));
    if (part.Level > 0) item->GetAttributes()->AddString(u"AlignLevel", IntToStr(part.Level));
    FIni->WriteString(SParents, part.Name, container);
    // Writes the newer place keys directly, with anchors left and top and no margins, so
    // ConvertPlaceKeys has nothing to do for these buttons.
    WritePlaceInfo(part.Name, 3, TRect(), part.Size.cx, part.Size.cy);
  }
  // The bitmap moves to the container, while the INI section is copied, so both TabCtrl and
  // TabCtrlContainer have the settings. GetBitmapSize must be called with the old name before this
  // point.
  FSkin->GetFiles()->Rename(tab, u"TabCtrlContainer", sfkBitmap);
  CopySection(FIni, tab, FIni, u"TabCtrlContainer");
}

// Gives the text labels of the quick file info window their macros and puts its controls under
// QFI. This replaces parents such as the QFIClient that AddQuickFileInfo writes.
void TZSESkinFormatZCSPv30Converter::AddQFITemplates() {
  static const std::pair<const char16_t*, const char16_t*> templates[] = {
      {u"QFIAlbum", u"%A"},    {u"QFIArtist", u"%R"}, {u"QFIDuration", u"%L"}, {u"QFIFileInfo", u"%H, %B, %C, %S"},
      {u"QFIFileName", u"%F"}, {u"QFIGenre", u"%G"},  {u"QFITitle", u"%T"},    {u"QFIYear", u"%Y"}};
  for (const auto& [name, text] : templates) FIni->WriteString(name, u"Template", text);
  for (const char16_t* name :
       {u"QFIAlbum", u"QFIArtist", u"QFIDuration", u"QFIFileInfo", u"QFIFileName", u"QFIGenre", u"QFITitle", u"QFIYear",
        u"QFICover", u"QFIRating", u"QFIClose", u"QFICopyFile", u"QFIEditTags", u"QFICopyFileInfo"})
    FIni->WriteString(SParents, name, u"QFI");
}

// Renames the bitmap and the section of each object together, since a skin object is matched to
// its picture by name. Earlier steps still write under the old names: the Indent stored in
// TrayCtrl, for example, ends up in TCCTRL.
void TZSESkinFormatZCSPv30Converter::RenameObjects() {
  for (const auto& [from, to] :
       {std::pair(u"TrayInfo", u"TCINFO"), std::pair(u"TrayCtrl", u"TCCTRL"), std::pair(u"BottomDock", u"MainDock"),
        std::pair(u"MainEquaFrame", u"EQ"), std::pair(u"QFIClient", u"QFI"), std::pair(u"CFG", u"DSPCfg")}) {
    FSkin->GetFiles()->Rename(from, to, sfkBitmap);
    FIni->RenameSection(from, to);
  }
  FIni->WriteInteger(u"MainDock", u"SkinLayout", 1);
  FIni->WriteInteger(u"MainDock", u"SkinFrames", 2);
}

// Turns the one-frame info bar pictures into two stacked states: the picture as it was, and below
// it a version that shows just its two ends.
void TZSESkinFormatZCSPv30Converter::ConvertInfoBars() {
  static const Byte fade[10] = {230, 204, 178, 153, 127, 102, 76, 51, 25, 0};
  for (const char16_t* name : {u"InfoBar", u"TrayRS"}) {
    TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
    // The fade needs ten columns on each side, so images of 20 pixels or less, and those that fail
    // to load, are left alone.
    if (LoadSkinImageFromIni(image.Get(), name, 1) && image->GetWidth() > 20) {
      const Integer w = image->GetWidth(), h = image->GetHeight();
      const TPixelMap pixels = ImagePixels(image.Get());
      const TRect frame = image->GetFrameRect(0);
      TPixelMap result(w, 2 * h);
      Blit(result, TRect(0, 0, w, h), pixels, frame);
      // The second state fades out towards both ends and is empty in between.
      TPixelMap faded = pixels;
      for (Integer y = 0; y < h; ++y) {
        // Alpha is 230 in the outermost column and falls step by step to 0 in the tenth, mirrored
        // on the right side. The value replaces the pixel's own alpha.
        for (Integer i = 0; i < 10 && i < w; ++i) {
          faded.At(i, y).A = fade[i];
          faded.At(w - 1 - i, y).A = fade[i];
        }
        // Clears the middle. For a width of 30 these are columns 10 to 20; column 20 is the tenth
        // from the right, whose alpha is 0 already.
        for (Integer x = 10; x <= w - 10 && x < w; ++x) faded.At(x, y) = TZCLPixel32{0, 0, 0, 0};
      }
      Blit(result, TRect(0, h, w, 2 * h), faded, frame);
      FIni->WriteInteger(name, u"SkinLayout", 1);
      FIni->WriteInteger(name, u"SkinFrames", 2);
      StoreBitmapPixels(FSkin, name, result);
    }
  }
}

// ---- 2.60 -----------------------------------------------------------------------------------

void TZSESkinFormatZCSPv3Converter::EnsureTwoFrames(const String& Section) {
  // An existing SkinLayout means that the skin describes its frames itself, so neither key is
  // touched.
  if (FIni->ExistsKey(Section, u"SkinLayout")) return;
  FIni->WriteInteger(Section, u"SkinLayout", 1);
  FIni->WriteInteger(Section, u"SkinFrames", 2);
}

bool TZSESkinFormatZCSPv3Converter::MergeFrames(const String& Upper, const String& Lower, const String& Target,
                                                bool BothRequired) {
  // Both pictures are read completely before anything is deleted, because Target may be the same
  // name as Upper.
  const TPixelMap upper = LoadBitmapPixels(FSkin, Upper);
  const TPixelMap lower = LoadBitmapPixels(FSkin, Lower);
  // Returns false without changing a file. If BothRequired is off, one picture is enough and the
  // other half of the result stays transparent.
  if (BothRequired ? (upper.Empty() || lower.Empty()) : (upper.Empty() && lower.Empty())) return false;
  // The upper picture sets the frame size if there is one, and the lower is stretched to it. Two
  // pictures of 20 x 10 give one bitmap of 20 x 20.
  const Integer w = upper.Empty() ? lower.Width : upper.Width;
  const Integer h = upper.Empty() ? lower.Height : upper.Height;
  TPixelMap merged(w, 2 * h);
  Blit(merged, TRect(0, 0, w, h), upper, TRect(0, 0, upper.Width, upper.Height));
  Blit(merged, TRect(0, h, w, 2 * h), lower, TRect(0, 0, lower.Width, lower.Height));
  // The sources go before the result is stored; the other way round, a Target equal to Upper would
  // be deleted right after it was written.
  FSkin->GetFiles()->Delete(Upper, sfkBitmap);
  FSkin->GetFiles()->Delete(Lower, sfkBitmap);
  StoreBitmapPixels(FSkin, Target, merged);
  return true;
}

// Replaces absolute bounds within a parent by anchors, margins and a size. Sections without Bounds
// are skipped. The keys that were read are deleted, so running it again changes nothing.
void TZSESkinFormatZCSPv3Converter::ConvertBounds() {
  for (Integer i = 0; i < FIni->GetSectionCount(); ++i) {
    const String section = FIni->GetSectionName(i);
    if (!FIni->ExistsKey(section, u"Bounds")) continue;
    const TRect b = FIni->ReadRect(section, u"Bounds"), p = FIni->ReadRect(section, u"ParentBounds");
    const Integer align = FIni->ReadInteger(section, u"align", 0);
    const Integer flags = align == 1 ? 6 : align == 2 ? 7 : align == 3 ? 2 : 3;
    // The right and bottom margins are the distance to the parent's edge. Bounds 220,22,315,117 in
    // a parent of 0,0,322,146 give margins 220,22,7,29 and a size of 95 x 95.
    WritePlaceInfo(section, flags,
                   TRect(b.Left, b.Top, LegacySaturate(Int64(p.Right) - p.Left - b.Right),
                         LegacySaturate(Int64(p.Bottom) - p.Top - b.Bottom)),
                   LegacySaturate(Int64(b.Right) - b.Left), LegacySaturate(Int64(b.Bottom) - b.Top));
    FIni->DeleteKey(section, u"Bounds");
    FIni->DeleteKey(section, u"ParentBounds");
    FIni->DeleteKey(section, u"align");
  }
}

// Completes the object settings first, then turns bounds into place keys, and finally stacks
// separate state pictures into two-frame bitmaps before the 3.00 step takes over.
void TZSESkinFormatZCSPv3Converter::Prepare() {
  EnsureTwoFrames(u"TrayLC");
  EnsureTwoFrames(u"TrayRC");
  FIni->WriteInteger(u"TrayRC", u"Source", 1);
  ConvertImageList();
  AddTextTemplates();

  FIni->WriteString(u"TabCtrl", u"PlayingTab", FIni->ReadString(u"TabCtrl", u"ActiveTab", String()));
  // Stored in TrayCtrl although the object is called TCCTRL later, since RenameObjects in the next
  // step carries the section over. For 2.11 skins the value comes from MoveRemainingSections.
  FIni->WriteString(u"TrayCtrl", u"Indent", FIni->ReadString(u"Widths", u"TrayCtrlIndent", String()));
  for (const auto& [from, to] :
       {std::pair(u"SBK", u"SABK"), std::pair(u"Sel", u"SelAct"), std::pair(u"SelHdr", u"SelActHdr")})
    FIni->WriteString(u"Playlist", to, FIni->ReadString(u"Playlist", from, String()));
  FIni->WriteInteger(u"PlaylistRating", u"SkinFrames", 4);
  FIni->WriteInteger(u"MultiDisplay", u"SkinFrames", 1);
  FIni->DeleteKey(u"Widths", u"TrayCtrlIndent");
  // The size of the dock picture becomes the parent area of the two buttons, from which
  // ConvertBounds works out their right and bottom margins.
  const TRect dock = GetBitmapSize(u"PlsTopDock");
  if (dock.Right > dock.Left && dock.Bottom > dock.Top) {
    FIni->WriteRect(u"PlsClose", u"ParentBounds", dock);
    FIni->WriteRect(u"PlsMenu", u"ParentBounds", dock);
  }

  for (const auto& [name, macro] : {std::pair(u"iTitle", u"%T"), std::pair(u"iArtist", u"%R"),
                                    std::pair(u"iAlbum", u"%A"), std::pair(u"iGenre", u"%G")}) {
    const TRect bounds = FIni->ReadRect(name, u"Bounds");
    // A label without an area was not in use, so its section is removed. The others become text
    // labels that show one fixed macro.
    if (bounds.Right <= bounds.Left || bounds.Bottom <= bounds.Top) {
      FIni->DeleteSection(name);
    } else {
      FIni->WriteString(u"CustomObjects", name, u"ClassTextLabel");
      FIni->WriteString(name, u"Template", macro);
    }
  }
  // Has to come after the dock size and the label check above: ConvertBounds uses ParentBounds and
  // then deletes both Bounds and ParentBounds.
  ConvertBounds();
  ConvertPlaylistSwitches();
  DrawExpandButtons();
  FSkin->GetFiles()->AddFromResource(u"TrayIcons", sfkBitmap, nullptr, u"DEFAULT-TRAY-ICONS", SZcsp);

  // One tab picture is enough here. The section of the active tab survives under the new name and
  // that of the custom tab is dropped.
  if (MergeFrames(u"CustomTab", u"ActiveTab", u"TabCtrlTab", false)) {
    FIni->DeleteSection(u"CustomTab");
    FIni->RenameSection(u"ActiveTab", u"TabCtrlTab");
    EnsureTwoFrames(u"TabCtrlTab");
  }
  // Joins a picture with its "_sel" variant: PlayBtn and PlayBtn_sel become one PlayBtn with the
  // normal state on top. It needs both, otherwise an ordinary single picture would be given an
  // empty second frame.
  const Integer count = FIni->GetSectionCount();
  for (Integer i = 0; i < count && i < FIni->GetSectionCount(); ++i) {
    const String section = FIni->GetSectionName(i);
    if (MergeFrames(section, section + u"_sel", section, true)) EnsureTwoFrames(section);
  }
  TZSESkinFormatZCSPv30Converter::Prepare();
}

void TZSESkinFormatZCSPv3Converter::ConvertImageList() {
  TZSESkinFile* file;
  if (!FSkin->GetFiles()->Find(u"ImgList", sfkBitmap, file)) return;
  TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
  FSkin->GetResources()->LoadImage(u"ImgList", image.Get());
  // A usable image is stored again from its first frame, stretched to the full size. An empty one,
  // or one whose first frame counts as transparent, is deleted from the skin.
  if (!image->Empty() && image->GetFrameInfo(0) != fsTransparent) {
    TPixelMap result(image->GetWidth(), image->GetHeight());
    Blit(result, TRect(0, 0, result.Width, result.Height), ImagePixels(image.Get()), image->GetFrameRect(0));
    StoreBitmapPixels(FSkin, u"ImgList", result);
  } else {
    FSkin->GetFiles()->Delete(u"ImgList", sfkBitmap);
  }
}

// Translates the number in entries such as "ClassTextLabel;2" into a template, here "%A". Entries
// of other classes, or without a semicolon, are skipped.
void TZSESkinFormatZCSPv3Converter::AddTextTemplates() {
  static const char16_t* const macros[] = {u"%R", u"%A", u"%G", u"%Y", u"%T"};
  for (const String& key : SectionKeys(FIni, u"CustomObjects")) {
    const String value = FIni->ReadString(u"CustomObjects", key, String());
    const size_t semicolon = value.find(u';');
    if (semicolon == String::npos || !SameText(value.substr(0, semicolon), u"ClassTextLabel")) continue;
    String number = value.substr(semicolon + 1);
    // Further fields after the number are cut off: "2;x" is read as 2.
    if (const size_t next = number.find(u';'); next != String::npos) number.resize(next);
    const Integer n = StrToIntDef(number, 0);
    // Numbers run from 1 to 5 while the table starts at 0. Text that is no number counts as 0, and
    // values outside the range get an empty template.
    FIni->WriteString(key, u"Template", n >= 1 && n <= 5 ? String(macros[n - 1]) : String());
  }
}

// Stacks the off picture above the on picture. If just the on picture exists, it becomes the lower
// frame under a transparent upper one; if there is no on picture, files and sections stay as they
// are.
void TZSESkinFormatZCSPv3Converter::ConvertPlaylistSwitches() {
  bool done = MergeFrames(u"Playlist_off", u"Playlist_on", u"PlaylistSwitches", true);
  if (!done) {
    const TPixelMap on = LoadBitmapPixels(FSkin, u"Playlist_on");
    if (!on.Empty()) {
      TPixelMap merged(on.Width, 2 * on.Height);
      Blit(merged, TRect(0, on.Height, on.Width, 2 * on.Height), on, TRect(0, 0, on.Width, on.Height));
      FSkin->GetFiles()->Delete(u"Playlist_on", sfkBitmap);
      StoreBitmapPixels(FSkin, u"PlaylistSwitches", merged);
      done = true;
    }
  }
  if (!done) return;
  FIni->DeleteSection(u"Playlist_off");
  FIni->RenameSection(u"Playlist_on", u"PlaylistSwitches");
  EnsureTwoFrames(u"PlaylistSwitches");
}

// Draws the expand and collapse buttons in the colour of the playlist's header font, as two frames
// of 13 x 13 side by side: a plus on the left and a minus on the right.
void TZSESkinFormatZCSPv3Converter::DrawExpandButtons() {
  const TZCLPixel32 color = OpaquePixel(TColor(ColorOfFont(FIni->ReadString(u"Playlist", u"Header", String()))));
  TPixelMap map(26, 13);
  for (const Integer x : {0, 13}) {
    // The outline covers pixels 2 to 10 of the frame in both directions. The bar below is five
    // pixels long in row 6, the middle row.
    Frame(map, TRect(x + 2, 2, x + 11, 11), color);
    Fill(map, TRect(x + 4, 6, x + 9, 7), color);
  }
  Fill(map, TRect(6, 4, 7, 9), color);  // the plus sign's upright
  StoreBitmapPixels(FSkin, u"PlaylistExpandButtons", map);
  FIni->WriteInteger(u"PlaylistExpandButtons", u"SkinFrames", 2);
}

// ---- 2.11 -----------------------------------------------------------------------------------

// Old is the INI as read, Ini the one being written.
struct TZSESkinFormatZCSPv2Converter::TMoves {
  // Values are deleted here once they have moved, so what remains in the sections that
  // MoveRemainingSections copies is what no step has claimed. Neither file is owned by this
  // struct.
  TZCLIniFile* Old;
  TZCLIniFile* Ini;
  const String Widths = u"SKIN_WIDTHS", Fonts = u"SKIN_FONTS", Options = u"SKIN_OPTIONS";

  // A key moves when Old has it as object + suffix.
  void MoveIfPresent(const String& Section, const String& Object, const String& NewKey, const String& Suffix) {
    // With object Time, suffix "_BK" and new key FontBK, the entry Time_BK of the old section
    // becomes FontBK in section Time. If the old key is missing, nothing is written.
    String value;
    if (!Old->ReadValue(Section, Object + Suffix, value)) return;
    Ini->WriteString(Object, NewKey, value);
    Old->DeleteKey(Section, Object + Suffix);
  }
  // Keeps the key's name. Unlike MoveIfPresent it also writes when the old key is missing, in
  // which case the new value is an empty string.
  void Move(const String& Section, const String& Target, const String& Key) {
    Ini->WriteString(Target, Key, Old->ReadString(Section, Key, String()));
    Old->DeleteKey(Section, Key);
  }
  // The meaning is reversed: an old value of 0 becomes mode 1 and a positive one becomes 0.
  // Negative values, missing keys and other text write nothing. The old key is not deleted.
  void Stretch(const String& Object, const String& Suffix) {
    Integer value;
    if (!TryStrToInt(Old->ReadString(Widths, Object + Suffix, String()), value) || value < 0) return;
    Ini->WriteInteger(Object, u"StretchMode", value == 0 ? 1 : 0);
  }
};

// Fills in the parents that the old format implied. It must run before MoveObjects, which looks up
// each object's parent to find the size of its area.
void TZSESkinFormatZCSPv2Converter::MoveParents(TMoves& M) {
  const TRect eqButton = M.Old->ReadRect(u"SKIN_OBJS", u"AnalogEQ_DSP");
  if (eqButton.Right > eqButton.Left && eqButton.Bottom > eqButton.Top)
    M.Ini->WriteString(u"Clones", u"AnalogEQ_DSP", u"EQBTN");
  // What counts is just whether the old value is empty: empty means TCCTRL, and any other text
  // means TCINFO.
  for (const String& key : SectionKeys(M.Old, u"TC_PARENTS"))
    M.Ini->WriteString(SParents, key, M.Old->ReadString(u"TC_PARENTS", key, String()).empty() ? u"TCCTRL" : u"TCINFO");
  std::vector<String> eqObjects = {u"TempoSlider"};
  for (Integer i = 1; i <= 18; ++i) eqObjects.push_back(u"ZEPHSlider" + IntToStr(i));
  for (const char16_t* name : {u"ZEPHEQDisplay", u"Balance", u"CFG", u"Chorus", u"DSPBox", u"Echo", u"EQSwitch",
                               u"Flanger", u"HideBtn", u"LIB", u"PitchSlider", u"Preamp", u"Reverb", u"Speed"})
    eqObjects.push_back(name);
  // Written last, so EQ wins for these names over what the copied parents or the loop above have
  // set.
  for (const String& name : eqObjects) M.Ini->WriteString(SParents, name, u"EQ");
}

// Splits entries named "object_name" into a section for the object and a key for the rest. Names
// without an underscore go into the section with the empty name.
void TZSESkinFormatZCSPv2Converter::MoveRects(TMoves& M) {
  for (const String& key : SectionKeys(M.Old, u"SKIN_RECTS")) {
    // The first underscore separates, so Main_Top_X becomes key Top_X in section Main.
    const size_t bar = key.find(u'_');
    const String object = bar == String::npos ? String() : key.substr(0, bar);
    const String name = bar == String::npos ? key : key.substr(bar + 1);
    // Called again for each further key of the same object, which is harmless because the source
    // key stays. If an object has both suffixes, _SD is applied last and wins.
    M.Stretch(object, u"_Stretch");
    M.Stretch(object, u"_SD");
    M.Ini->WriteString(object, name, M.Old->ReadString(u"SKIN_RECTS", key, String()));
    M.Old->DeleteKey(u"SKIN_RECTS", key);
  }
}

void TZSESkinFormatZCSPv2Converter::MoveObjects(TMoves& M) {
  static const std::pair<const char16_t*, const char16_t*> parentBitmaps[] = {
      {u"Main", u"MainClient"}, {u"EQ", u"Client"}, {u"Top", u"TopPanel"}, {u"BTM", u"BottomPanel"}};
  for (const String& key : SectionKeys(M.Old, u"SKIN_OBJS")) {
    const TRect r = M.Old->ReadRect(u"SKIN_OBJS", key);
    // An all-zero rectangle marks an object that the skin does not use: its bitmap is deleted and
    // it gets no Bounds, so ConvertBounds will pass over it.
    if (r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0) {
      FSkin->GetFiles()->Delete(key, sfkBitmap);
      continue;
    }
    M.Ini->WriteRect(key, u"Bounds", r);
    // The parent's area is the size of its picture, found through the table above. An unknown
    // parent or a missing picture writes no ParentBounds.
    const String parent = M.Ini->ReadString(SParents, key, String());
    for (const auto& [alias, bitmap] : parentBitmaps)
      if (SameText(parent, alias)) {
        const TRect p = GetBitmapSize(bitmap);
        if (p.Right > p.Left && p.Bottom > p.Top) M.Ini->WriteRect(key, u"ParentBounds", p);
      }
    M.MoveIfPresent(M.Widths, key, u"Orientation", u"_HORIZONTAL");
    M.MoveIfPresent(M.Widths, key, u"Digits", u"Digits");
    M.MoveIfPresent(u"SKIN_TEXTALIGNS", key, u"TextAlign", String());
    M.MoveIfPresent(M.Widths, key, u"Style", u"style");
    M.MoveIfPresent(M.Fonts, key, u"Font", String());
    M.MoveIfPresent(M.Fonts, key, u"FontBK", u"_BK");
    M.MoveIfPresent(M.Fonts, key, u"FontPopup", u"_NRMFONT");
    M.MoveIfPresent(M.Fonts, key, u"Color", u"_Color");
    // Unlike the keys above, align is written for each object that is kept, with 0 as the default.
    M.Ini->WriteString(key, u"align", M.Old->ReadString(M.Widths, key + u"_align", u"0"));
    M.Old->DeleteKey(M.Widths, key + u"_align");
  }
  M.Ini->RenameKey(u"QFICover", u"Font", u"Border");
}

void TZSESkinFormatZCSPv2Converter::MoveControlSettings(TMoves& M) {
  M.Ini->WriteString(u"QuickSearch", u"align", M.Old->ReadString(M.Widths, u"QS_Align", String()));
  M.Old->DeleteKey(M.Widths, u"QS_Align");
  for (const char16_t* key : {u"CustomTab", u"ActiveTab"}) M.Move(M.Fonts, u"TabCtrl", key);
  for (const char16_t* key : {u"ActiveTabMargineOffset", u"ActiveTabTextOffset", u"CustomTabMargineOffset",
                              u"CustomTabTextOffset", u"Offset", u"TabCtrlIsUp"})
    M.Move(M.Widths, u"TabCtrl", key);
  M.MoveIfPresent(M.Options, u"Spectrum", u"Color", u"Color");
  M.MoveIfPresent(M.Options, u"Spectrum", u"PeakColor", u"PeakColor");
  M.MoveIfPresent(M.Options, u"Spectrum", u"Peaks", u"Peaks");

  M.Ini->WriteRect(
      u"EquaForm", u"Extends",
      TRect(M.Old->ReadInteger(u"SKIN_WIDTH", u"BorderL", 0), M.Old->ReadInteger(u"SKIN_WIDTH", u"BorderT", -1),
            M.Old->ReadInteger(u"SKIN_WIDTH", u"BorderR", 0), 0));

  // Moves the playlist switch settings, dropping the prefix and the character after it:
  // Switch_Left becomes Left in section Playlist. The loop uses a copy of the key names, so
  // deleting is possible.
  for (const String& key : SectionKeys(M.Old, M.Widths))
    if (key.size() >= 6 && SameText(key.substr(0, 6), u"Switch")) {
      M.Ini->WriteString(u"Playlist", key.size() > 7 ? key.substr(7) : String(),
                         M.Old->ReadString(M.Widths, key, String()));
      M.Old->DeleteKey(M.Widths, key);
    }
  for (const char16_t* name : {u"PlsLeftBar", u"PlsRightBar", u"PlsLBrdr", u"PlsRBrdr"}) M.Stretch(name, u"_Stretch");
}

// Carries over what the earlier steps left behind. Prepare calls it after an error too, so it must
// not depend on those steps having finished.
void TZSESkinFormatZCSPv2Converter::MoveRemainingSections(TMoves& M) {
  CopySection(M.Old, M.Widths, M.Ini, u"Widths");
  M.Ini->WriteString(u"Widths", u"TrayCtrlIndent", M.Old->ReadString(u"TC_OPTIONS", u"OffsetInterval", u"2"));
  M.MoveIfPresent(M.Options, u"Widths", u"QFI", String());
  for (const char16_t* key : {u"EQVISL", u"EQVISE"}) M.Move(M.Fonts, u"ZEPHEQDisplay", key);
  CopySection(M.Old, M.Fonts, M.Ini, u"Fonts");
  // Has to wait until MoveObjects is done, because that step takes the size of the equalizer's
  // area from the bitmap Client. MainEquaFrame becomes EQ later, in RenameObjects.
  for (const auto& [from, to] : {std::pair(u"Client", u"MainEquaFrame"), std::pair(u"switch_on", u"playlist_on"),
                                 std::pair(u"switch_off", u"playlist_off")})
    FSkin->GetFiles()->Rename(from, to, sfkBitmap);
}

// The old format had no layout documents, so the standard ones are written here for
// ConvertLayoutFiles to load. TabCtrlIsUp decides whether the tabs or the top panel get level 0.
void TZSESkinFormatZCSPv2Converter::AddLayouts() {
  const bool tabsUp = FIni->ReadBool(u"TabCtrl", u"TabCtrlIsUp", true);
  // Both texts have several top-level items and no common root; FixLegacyRoot adds it after
  // loading.
  const AnsiString mainLayout =
      "<item Align=\"Top\" Control=\"MainFrame\"/><item Align=\"Client\" Control=\"PlaylistFrame\"/>";
  const AnsiString playlistLayout = AnsiString("<item Align=\"Top\" Control=\"TabCtrl\" Level=\"") +
                                    (tabsUp ? "0" : "1") + "\"/><item Align=\"Top\" Control=\"TopPanel\" Level=\"" +
                                    (tabsUp ? "1" : "0") +
                                    "\"/><item Align=\"Bottom\" Control=\"BottomPanel\"/><item Align=\"Client\" "
                                    "Control=\"Container\"/>";
  for (const auto& layout : {std::pair(u"MainLayout", &mainLayout), std::pair(u"PlaylistLayout", &playlistLayout)}) {
    const AnsiString* text = layout.second;
    // The callback holds a pointer to one of the local strings above, so Add has to run it before
    // this method returns.
    FSkin->GetFiles()->Add(layout.first, sfkDocument,
                           [text](TStream* S) { S->WriteBuffer(text->data(), Integer(text->size())); });
  }
}

// Rebuilds the INI from scratch: the old content is copied aside, FIni is cleared, and the steps
// move settings from the copy to their new places. The copy of the parents comes before
// MoveParents, which adds to them.
void TZSESkinFormatZCSPv2Converter::Prepare() {
  TObjectHolder<TZCLIniFile> old(TZCLIniFile::CreateInMemory());
  old->Assign(FIni);
  FIni->Clear();
  CopySection(old.Get(), u"File", FIni, u"File");
  CopySection(old.Get(), u"PARENTS", FIni, SParents);
  CopySection(old.Get(), u"SKIN_VIRTUAL_OBJS", FIni, u"Clones");
  TMoves moves{old.Get(), FIni};
  try {
    MoveParents(moves);
    MoveRects(moves);
    MoveObjects(moves);
    MoveControlSettings(moves);
  } catch (...) {
    // What is left is carried over even when a step failed, before the error leaves.
    try {
      // A second error at this point is swallowed, so the caller gets the first one.
      MoveRemainingSections(moves);
    } catch (...) {
    }
    throw;
  }
  MoveRemainingSections(moves);
  AddLayouts();
  // A skin without its own quick file info picture gets a drawn one. This needs the Fonts section,
  // which MoveRemainingSections has just written, and must precede the 2.60 step, which converts
  // the bounds added here.
  if (GetBitmapSize(u"QFIClient").Right <= 0) AddQuickFileInfo();
  old.Reset();
  TZSESkinFormatZCSPv3Converter::Prepare();
}

// Builds the quick file info window from the skin's hint colours: the background with its title,
// ten labels and four buttons. All are written in the old form, with bounds inside QFIClient, and
// left to the later steps to convert.
void TZSESkinFormatZCSPv2Converter::AddQuickFileInfo() {
  const String fonts = u"Fonts";
  const TColor hintText = FIni->ReadColor(fonts, u"HintText", TColor(536870912));
  const TColor border = FIni->ReadColor(fonts, u"InfoBorderColor", TColor(536870912));
  const TColor hint = FIni->ReadColor(fonts, u"HintColor", TColor(16777215));
  const TColor infoHint = FIni->ReadColor(fonts, u"InfoHintColor", TColor(16777215));
  const TColor gray = FIni->ReadColor(fonts, u"HintGrayText", TColor(8421504));
  const TColor lite = FIni->ReadColor(fonts, u"LiteBorder", TColor(12632256));

  // The window's background: a vertical gradient, a frame, the title and two rules.
  TPixelMap back(322, 146);
  const TZCLPixel32 top = OpaquePixel(infoHint), bottom = OpaquePixel(hint);
  for (Integer y = 0; y < back.Height; ++y) {
    // Mixes linearly from the first row to the last. From 200 to 100, row 29 of 146 gives 200 -
    // 100 * 29 / 145 = 180. The signed Integer arithmetic allows the channel to fall as well as
    // rise.
    auto mix = [&](Byte A, Byte B) { return Byte(A + (Integer(B) - Integer(A)) * y / (back.Height - 1)); };
    Fill(back, TRect(0, y, back.Width, y + 1),
         TZCLPixel32{mix(top.B, bottom.B), mix(top.G, bottom.G), mix(top.R, bottom.R), 255});
  }
  Frame(back, TRect(0, 0, 322, 146), OpaquePixel(border));
  Fill(back, TRect(12, 82, 62, 83), OpaquePixel(lite));
  Fill(back, TRect(12, 120, 315, 121), OpaquePixel(lite));
  // The title needs real font output, so the map is turned into a bitmap here and the rest is
  // drawn on its canvas.
  TObjectHolder<TZCLBitmap> bitmap(CreateBitmap(back));
  TCanvas* canvas = bitmap->GetCanvas();
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  canvas->GetFont()->SetName(u"Tahoma");
  canvas->GetFont()->SetHeight(-10);
  canvas->GetFont()->SetStyle(TFontStyles{fsBold});
  canvas->GetFont()->SetColor(gray);
  const String title = u"ZEPH2: Quick File Info";
  // The title is centred in this box: a text 101 pixels wide starts at 64 + (175 - 101) / 2 = 101.
  const TRect box(64, 4, 239, 18);
  const TSize extent = canvas->TextExtent(title);
  canvas->TextOut(box.Left + (box.Right - box.Left - extent.cx) / 2, box.Top + (box.Bottom - box.Top - extent.cy) / 2,
                  title);
  bitmap->Modified();
  FSkin->GetResources()->SaveBitmap(u"QFIClient", bitmap.Get());
  bitmap.Reset();

  // Must match the size of the background above, since ConvertBounds computes the right and bottom
  // margins from it.
  const String parentBounds = u"0,0,322,146";
  struct TLabel {
    const char16_t* Name;
    TRect Bounds;
    Integer Align;
    TColor Color;
    bool Bold;
  };
  const TLabel labels[] = {
      {u"QFIAlbum", TRect(12, 40, 215, 53), 0, hintText, false},
      {u"QFIArtist", TRect(12, 53, 215, 66), 0, hintText, false},
      {u"QFIGenre", TRect(12, 66, 215, 79), 0, hintText, false},
      {u"QFIDuration", TRect(12, 86, 150, 99), 0, hintText, true},
      {u"QFIYear", TRect(150, 66, 210, 79), 1, hintText, false},
      {u"QFIRating", TRect(155, 86, 220, 100), 1, hintText, false},
      {u"QFITitle", TRect(12, 25, 215, 37), 0, hintText, true},
      {u"QFIFileInfo", TRect(12, 102, 215, 115), 0, hintText, false},
      {u"QFIFileName", TRect(12, 126, 315, 138), 0, gray, false},
      {u"QFICover", TRect(220, 22, 315, 117), 0, border, false},
  };
  for (const TLabel& label : labels) {
    FIni->WriteRect(label.Name, u"Bounds", label.Bounds);
    FIni->WriteString(label.Name, u"ParentBounds", parentBounds);
    FIni->WriteInteger(label.Name, u"align", label.Align == 1 ? 1 : 0);
    FIni->WriteInteger(label.Name, u"TextAlign", label.Align);
    FIni->WriteString(SParents, label.Name, u"QFIClient");
    // The cover has no text, so its entry holds the bare colour number. The labels get name,
    // colour, size and style separated by commas, with style 2 for the bold ones.
    const String font = String(label.Name) == u"QFICover"
                            ? IntToStr(Integer(label.Color))
                            : u"Tahoma," + IntToStr(Integer(label.Color)) + u",11," + (label.Bold ? u"2" : u"0");
    FIni->WriteString(label.Name, u"Font", font);
  }

  struct TButton {
    const char16_t* Name;
    TRect Bounds;
    // Filled rectangles that together draw the symbol, in coordinates of a 16 x 16 frame.
    std::vector<TRect> Glyph;
  };
  // clang-format off
  const TButton buttons[] = {
      {u"QFIClose", TRect(302, 2, 318, 18),
       {{3, 3, 5, 5}, {4, 4, 6, 6}, {5, 5, 7, 7}, {6, 6, 10, 10}, {9, 5, 11, 7}, {10, 4, 12, 6}, {11, 3, 13, 5},
        {3, 11, 5, 13}, {4, 10, 6, 12}, {5, 9, 7, 11}, {9, 9, 11, 11}, {10, 10, 12, 12}, {11, 11, 13, 13}}},
      {u"QFICopyFile", TRect(282, 2, 298, 18),
       {{4, 3, 10, 4}, {4, 3, 5, 10}, {4, 9, 8, 10}, {9, 3, 10, 7}, {7, 6, 13, 7}, {7, 6, 8, 13}, {12, 6, 13, 13},
        {7, 12, 13, 13}}},
      {u"QFIEditTags", TRect(262, 2, 278, 18),
       {{3, 3, 4, 13}, {3, 3, 11, 4}, {3, 12, 11, 13}, {10, 3, 11, 13}, {12, 4, 14, 6}, {10, 5, 13, 7}, {9, 7, 12, 8},
        {8, 8, 11, 10}}},
      {u"QFICopyFileInfo", TRect(4, 2, 20, 18), {{7, 2, 10, 5}, {7, 6, 10, 12}, {5, 12, 12, 14}, {5, 6, 7, 8}}},
  };
  // clang-format on
  for (const TButton& button : buttons) {
    // Four frames of 16 x 16 in a row. The symbol is painted in the first, since its coordinates
    // stay below 16.
    TPixelMap map(64, 16);
    Fill(map, TRect(0, 0, 64, 16), OpaquePixel(infoHint));
    for (const TRect& r : button.Glyph) Fill(map, r, OpaquePixel(border));
    for (const Integer x : {16, 32}) {
      // Source and target are the same map, which works because the copied columns 0 to 15 do not
      // overlap the target columns.
      Blit(map, TRect(x, 0, x + 16, 16), map, TRect(0, 0, 16, 16));
      Frame(map, TRect(x, 0, x + 16, 16), OpaquePixel(lite));
    }
    StoreBitmapPixels(FSkin, button.Name, map);
    FIni->WriteString(SParents, button.Name, u"QFIClient");
    FIni->WriteString(button.Name, u"ParentBounds", parentBounds);
    FIni->WriteRect(button.Name, u"Bounds", button.Bounds);
  }
}

// Adds the five converter classes to the shared list. The order is not that of the versions, so a
// position in the list says nothing about a converter's place in the chain.
void LegacyConvertersInitialize() {
  TZSESkinConverterList* converters = SkinConverters();
  converters->Add(TZSESkinFormatZCSPv30Converter::StaticClass());
  converters->Add(TZSESkinFormatZCSPv32Converter::StaticClass());
  converters->Add(TZSESkinFormatZCSPv33Converter::StaticClass());
  converters->Add(TZSESkinFormatZCSPv3Converter::StaticClass());
  converters->Add(TZSESkinFormatZCSPv2Converter::StaticClass());
}
