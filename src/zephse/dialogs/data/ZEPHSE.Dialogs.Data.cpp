/*
 * Fills a light and a dark collection from one colour table, so that an index means the same
 * colour in both, and lets a third collection switch between them as its master. The constructor
 * builds collections and image lists; AfterConstruction then copies four colours per mode as
 * defaults, which has to happen before LoadColors overwrites them, and starts listening for
 * appearance changes. Changed passes these on to SetDarkMode, while colour reads and writes go
 * straight to the light or the dark collection by mode.
 */
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"

namespace {
TdmSkinEditorData* GSkinEditorData = nullptr;

// A row's position in Colors becomes its resource index, which the SkinEditorColor constants
// repeat: counting from 0, the magnifier gridline is row 12 and the texture background row 15. New
// rows belong after these, or the constants must move too.
struct TColorEntry {
  const Char* ID;
  TAlphaColor Light;
  TAlphaColor Dark;
};
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor Grey = 0xFF808080;
// In the order the editor's controls and settings refer to them by index.
constexpr TColorEntry Colors[] = {
    {u"ZEPHSE.MainToolbar.Border1", White, 0xFF262626},
    {u"ZEPHSE.MainToolbar.Border2", White, 0xFF262626},
    {u"ZEPHSE.MainToolbar.Content", White, 0xFF262626},
    {u"ZEPHSE.Footer.Content", 0xFFDC8C1D, 0xFFAC671C},
    {u"ZEPHSE.Ruler.ColorBackground", 0xFFF3F4FC, 0xFF2D2D30},
    {u"ZEPHSE.Ruler.ColorBackgroundActive", White, 0xFF1F1F1F},
    {u"ZEPHSE.Ruler.ColorBorder", Grey, Grey},
    {u"ZEPHSE.Ruler.ColorCursor", 0xFF3399FF, 0xFF3399FF},
    {u"ZEPHSE.Ruler.ColorCursorLabel", 0xFFFFFFE1, Black},
    {u"ZEPHSE.Ruler.ColorSelection", 0xFFFFE4D2, 0xFF7C5023},
    {u"ZEPHSE.Ruler.ColorSeparator", Grey, Grey},
    {u"ZEPHSE.Ruler.ColorText", Black, White},
    {u"ZEPHSE.CustomColors.MagnifierGridline", Black, Black},
    {u"ZEPHSE.CustomColors.DesktopBackground", 0xFF515151, 0xFF303030},
    {u"ZEPHSE.CustomColors.DesktopGuidelines", 0xFF00C8C8, 0xFF00C8C8},
    {u"ZEPHSE.CustomColors.TextureBackground", 0xFF515151, 0xFF303030},
};

// Default-table slot -> resource index.
constexpr Integer SlotResource[4] = {SkinEditorColorDesktopGuidelines, SkinEditorColorDesktopBackground,
                                     SkinEditorColorMagnifierGridline, SkinEditorColorTextureBackground};

// Index is a resource index, not a slot, and has to occur in SlotResource as well: LoadColors
// searches that array for it without a bound.
struct TColorKey {
  const Char* Key;
  Integer Mode;
  Integer Index;
};
constexpr TColorKey ColorKeys[] = {
    {u"ColorDesktop", 0, SkinEditorColorDesktopBackground},
    {u"ColorGuidelines", 0, SkinEditorColorDesktopGuidelines},
    {u"ColorMagnifierGridline", 0, SkinEditorColorMagnifierGridline},
    {u"ColorTextureBackground", 0, SkinEditorColorTextureBackground},
    {u"ColorDesktopNight", 1, SkinEditorColorDesktopBackground},
    {u"ColorGuidelinesNight", 1, SkinEditorColorDesktopGuidelines},
    {u"ColorMagnifierGridlineNight", 1, SkinEditorColorMagnifierGridline},
    {u"ColorTextureBackgroundNight", 1, SkinEditorColorTextureBackground},
};

struct TImageFamily {
  const Char* Name;
  Integer Sizes[4];  // at 96, 120, 144 and 192 DPI
  bool LargestScalable;
  const Char* Images = nullptr;  // bitmap resources of one row of images, named with their size
};
constexpr TImageFamily ImageFamilies[] = {
    {u"ilActionImages", {16, 20, 24, 32}, true, u"ACTIONIMAGES_"},
    {u"ilActionImagesDark", {16, 20, 24, 32}, true, u"ACTIONIMAGES_DARK_"},
    {u"ilToolbar", {32, 40, 48, 64}, false, u"TOOLBAR_"},
    {u"ilToolbarDark", {32, 40, 48, 64}, false, u"TOOLBAR_DARK_"},
    {u"ilStructure", {16, 20, 24, 32}, true, u"STRUCTURE_"},
    {u"ilStructureDark", {16, 20, 24, 32}, true, u"STRUCTURE_DARK_"},
    {u"ilResourceState", {16, 16, 24, 32}, true, u"RESOURCESTATE_"},
    {u"ilDesignToolPalette", {9, 11, 13, 18}, true, u"DESIGNTOOLS_"},
};
// Adds the images of a bitmap resource; a missing one leaves the list empty.
void AddResourceImages(TZCLImageList* List, const String& Resource) {
  TZCLSkinImage* image = Create<TZCLSkinImage>();
  try {
    image->LoadFromResource(nullptr, Resource, u"BITMAP");
    TBitmap bitmap;
    image->SaveToBitmap(&bitmap);
    List->AddBitmap(&bitmap);
  } catch (const Exception&) {
  }
  // Reached after a swallowed exception too, so the temporary image is released on both paths.
  Free(image);
}

// Parallel to TImageFamily::Sizes: index 2 means suffix 150, 144 DPI (96 times 1.5) and the third
// size. The 96 DPI list has no suffix and is found under the bare family name.
constexpr const Char* ScaleSuffixes[4] = {u"", u"125", u"150", u"200"};
constexpr Integer ScaleDPIs[4] = {96, 120, 144, 192};
}  // namespace

// Named before anything else: forms find its components by this name.
TdmSkinEditorData::TdmSkinEditorData(TComponent* AOwner) : TDataModule(AOwner) {
  SetName(u"dmSkinEditorData");
  if (!GSkinEditorData) GSkinEditorData = this;
  FLight = Create<TZCLResourceCollection>(static_cast<TComponent*>(this));
  FLight->SetName(u"zcResourceCollectionLight");
  FDark = Create<TZCLResourceCollection>(static_cast<TComponent*>(this));
  FDark->SetName(u"zcResourceCollectionDark");
  FCollection = Create<TZCLResourceCollection>(static_cast<TComponent*>(this));
  FCollection->SetName(u"zcResourceCollection");
  // Both fills walk the same table in the same order, which keeps the indexes equal. FCollection
  // gets no items here, only a master in AfterConstruction.
  FillCollection(FLight, false);
  FillCollection(FDark, true);
  CreateImageLists();
}

TdmSkinEditorData::~TdmSkinEditorData() {
  if (GSkinEditorData == this) GSkinEditorData = nullptr;
}

// Adds the sixteen colours before the texture, so they take indexes 0 to 15 of an empty collection
// and the button follows at 16.
void TdmSkinEditorData::FillCollection(TZCLResourceCollection* Collection, bool Dark) {
  Collection->BeginUpdate();
  for (const TColorEntry& e : Colors) {
    auto* color = static_cast<TZCLResourceColor*>(
        Collection->GetItems()->AddItem(e.ID, TZCLResourceColor::StaticClass())->GetItemResource());
    color->SetValue(Dark ? e.Dark : e.Light);
  }
  // The flat button: five states of the plain, the down and the mixed button, washes that suit
  // both appearances.
  auto* flat = static_cast<TZCLResourceTexture*>(
      Collection->GetItems()->AddItem(u"ZEPHSE.FlatButton", TZCLResourceTexture::StaticClass())->GetItemResource());
  TZCLSkinImageSet* set = flat->GetImageSet();
  TZCLSkinImage* image = set->FindByDPI(96) ? set->FindByDPI(96) : set->Add(96);
  image->LoadFromResource(nullptr, u"ZEPHSE_FLATBUTTON", u"BITMAP");
  image->SetLayout(ilVertical);
  image->SetFrameCount(15);
  image->SetMargins(TRect(4, 4, 4, 4));
  image->SetContentOffsets(TRect(3, 3, 3, 3));
  image->SetStretchMode(isStretch);
  Collection->EndUpdate();
}

void TdmSkinEditorData::CreateImageLists() {
  for (const TImageFamily& family : ImageFamilies)
    for (Integer i = 0; i < 4; ++i) {
      auto* list = Create<TZCLImageList>(static_cast<TComponent*>(this));
      list->SetName(String(family.Name) + ScaleSuffixes[i]);
      // The qualified call runs TImageList's own SetSize, not a version that TZCLImageList may
      // define.
      list->TImageList::SetSize(family.Sizes[i], family.Sizes[i]);
      // Only the 192 DPI list of a family without LargestScalable gets 0: ilToolbar200 gets 0,
      // ilActionImages200 gets 192 and ilToolbar150 gets 144.
      list->SetSourceDPI(i == 3 && !family.LargestScalable ? 0 : ScaleDPIs[i]);
      // Decoded where first used: a start shows the lists of one DPI step and appearance only.
      if (family.Images)
        list->SetPendingFill([list, resource = String(family.Images) + IntToStr(family.Sizes[i])] {
          // Runs after the loop has ended, so the capture holds its own copy of the composed name,
          // such as TOOLBAR_DARK_48.
          AddResourceImages(list, resource);
        });
    }
}

void TdmSkinEditorData::AfterConstruction() {
  inherited::AfterConstruction();
  for (Integer mode = 0; mode < 2; ++mode)
    for (Integer slot = 0; slot < 4; ++slot) FDefaults[mode][slot] = GetColor(mode, SlotResource[slot]);
  FHatch = Create<TZCLStyleHatch>(static_cast<TObject*>(this));
  SetDarkMode(TZCLApplication::IsDarkMode());
  TZCLApplication::ListenerAdd(this);
  FListening = true;
}

void TdmSkinEditorData::BeforeDestruction() {
  if (FListening) TZCLApplication::ListenerRemove(this);
  FListening = false;
  Free(FHatch);
  FHatch = nullptr;
  inherited::BeforeDestruction();
}

// Mode 0 takes the light collection and any other value the dark one. An item that is not a
// colour, such as the button at 16, gives null; GetColor and SetColor use the result unchecked, so
// they need an index from 0 to 15.
TZCLResourceColor* TdmSkinEditorData::GetColorResource(Integer Mode, Integer Index) const {
  TZCLResourceCollection* collection = Mode == 0 ? FLight : FDark;
  return dynamic_cast<TZCLResourceColor*>(collection->GetItems()->GetItem(Index)->GetItemResource());
}

TAlphaColor TdmSkinEditorData::GetColor(Integer Mode, Integer Index) const {
  return GetColorResource(Mode, Index)->GetValue();
}

void TdmSkinEditorData::SetColor(Integer Mode, Integer Index, TAlphaColor Value) {
  GetColorResource(Mode, Index)->SetValue(Value);
}

// Falls back to the defaults taken at the start, not to the current colours, so a section without
// these keys resets all eight. The casts carry the bits through a signed integer: 0xFF515151 is
// stored as -11447983 and comes back unchanged.
void TdmSkinEditorData::LoadColors(TZCLIniFile* Ini, const String& Section) {
  for (const TColorKey& k : ColorKeys) {
    // Turns the resource index into a slot: the desktop background, index 13, stands at slot 1.
    Integer slot = 0;
    while (SlotResource[slot] != k.Index) ++slot;
    const Integer fallback = static_cast<Integer>(FDefaults[k.Mode][slot]);
    SetColor(k.Mode, k.Index, static_cast<TAlphaColor>(Ini->ReadInteger(Section, k.Key, fallback)));
  }
}

void TdmSkinEditorData::SaveColors(TZCLIniFile* Ini, const String& Section) {
  for (const TColorKey& k : ColorKeys)
    Ini->WriteInteger(Section, k.Key, static_cast<Integer>(GetColor(k.Mode, k.Index)));
}

// The hatch has to come first: the fill blends over it, and an opaque colour hides it completely.
void TdmSkinEditorData::PaintColorSwatch(TCanvas* Canvas, const TRect& R, TAlphaColor Color) {
  FHatch->Draw(Canvas, R, 4);
  FillRectAlpha(Canvas, R, Color);
}

// Null or a component that is not a form counts as 96 DPI.
TZCLImageListReplacer* TdmSkinEditorData::CreateImageListReplacer(TComponent* Form) {
  auto* form = dynamic_cast<TCustomForm*>(Form);
  const Integer dpi = form ? TZCLApplication::GetTargetDPI(form) : 96;
  return new TZCLImageListReplacer(dpi, TZCLApplication::IsDarkMode());
}

TZCLImageList* TdmSkinEditorData::GetResourceStateImages(TComponent* Form) const {
  auto* form = dynamic_cast<TCustomForm*>(Form);
  const Integer dpi = form ? TZCLApplication::GetTargetDPI(form) : 96;
  return dynamic_cast<TZCLImageList*>(
      TZCLImageListReplacer::FindReplacement(GetImageList(u"ilResourceState"), dpi, TZCLApplication::IsDarkMode()));
}

// Only the master changes, so code that holds FCollection keeps the same pointer through a switch
// of appearance.
void TdmSkinEditorData::SetDarkMode(bool Dark) { FCollection->SetMasterCollection(Dark ? FDark : FLight); }

TZCLImageList* TdmSkinEditorData::GetImageList(const String& Name) const {
  return dynamic_cast<TZCLImageList*>(FindComponent(Name));
}

// Changes is a set of bits; those other than the dark mode bit are ignored here.
void TdmSkinEditorData::Changed(Byte Changes) {
  if (Changes & ZCLAppChangeDarkMode) SetDarkMode(TZCLApplication::IsDarkMode());
}

TdmSkinEditorData* dmSkinEditorData() { return GSkinEditorData; }

namespace detail {
void SkinEditorDataInit() {
  RegisterClasses({TdmSkinEditorData::StaticClass()});
}
}  // namespace detail
