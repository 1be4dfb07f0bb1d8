/*
 * Holds two parts of a skin: the manifest, which states the scale factors and options it was made
 * for, and the theme, a resource collection with three styles for hints, menus and other images.
 * Loading clears the theme's own resources, fills them from the XML and then resets and fills the
 * styles, inside a counted update that ends in a single notification. A changed hint or menu style
 * copies its slots into a private collection, whose lookups lead back to the theme. A changed menu
 * style also marks the menu image lists as outdated, and the next request rebuilds them. Smaller
 * classes keep the in-memory language files, the custom settings and the configurable providers.
 */
#include "zse/engine/ZSE.Skins.Theme.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "vcl/VCL.Forms.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Schema.h"

// ---- scale factors -----------------------------------------------------------------------------

Integer ScaleFactorToPercent(TZSEScalingFactor Factor) {
  // Indexed by the factor's ordinal, so the entries must stay in the order of the enumeration.
  // Ordinals past sf500 give 0 instead of reading beyond the table.
  static constexpr Integer kPercent[] = {0, 100, 125, 150, 175, 200, 225, 250, 300, 350, 400, 450, 500};
  return Factor <= sf500 ? kPercent[Factor] : 0;
}

Integer ScaleFactorToDPI(TZSEScalingFactor Factor) {
  // Multiplying before dividing keeps the result exact: 125 gives 96 * 125 / 100 = 120, and 175
  // gives 168.
  return Factor == sfAuto ? 0 : 96 * ScaleFactorToPercent(Factor) / 100;
}

String ScaleFactorToText(TZSEScalingFactor Factor) {
  return Format(u"%d%% / %d dpi", {ScaleFactorToPercent(Factor), ScaleFactorToDPI(Factor)});
}

std::vector<TZSEScalingFactor> ScaleFactorsToList(TZSEScaleFactors Factors) {
  std::vector<TZSEScalingFactor> list;
  // Walking the ordinals upwards yields an ascending list without sfAuto. GetScaling depends on
  // that order when it takes the front as the smallest factor and the back as the largest.
  for (Integer f = sf100; f <= sf500; ++f)
    if (Factors.Contains(TZSEScalingFactor(f))) list.push_back(TZSEScalingFactor(f));
  return list;
}

// ---- TZSESkinManifest --------------------------------------------------------------------------

namespace {
// An integer other than 0, or "true" in any case.
bool AttributeBool(TZCLXMLNode* Node, StringView Name, bool Default) {
  String text;
  // Default stands in for a missing attribute only. Text that is present but unreadable, such as
  // "yes", counts as false even when Default is true.
  if (!Node->GetAttributes()->TryGetValue(Name, text)) return Default;
  Int64 number = 0;
  if (TryStrToInt64(text, number)) return number != 0;
  return SameText(text, u"true");
}

// The digits read back through the integer branch of AttributeBool.
String BoolText(bool Value) { return Value ? u"1" : u"0"; }

PTypeInfo ScaleFactorsType() { return TypeInfo<TZSEScaleFactors>(); }
}  // namespace

TZSESkinManifest::~TZSESkinManifest() {
  // The static pointer must not outlive the manifest it points to.
  if (FCurrent == this) FCurrent = nullptr;
}

// The defaults declared here equal the values that Reset restores, so the two have to be changed
// together.
void TZSESkinManifest::DeclareProperties(TClassDeclaration<TZSESkinManifest>& D) {
  D.Property(u"AllowColoration", &TZSESkinManifest::GetAllowColoration, &TZSESkinManifest::SetAllowColoration)
      .Default(true);
  D.Property(u"AutoAdjustForInBetweenScaleFactors", &TZSESkinManifest::GetAutoAdjustForInBetweenScaleFactors,
             &TZSESkinManifest::SetAutoAdjustForInBetweenScaleFactors)
      .Default(true);
  D.Property(u"AutoAdjustForUnsupportedScaleFactors", &TZSESkinManifest::GetAutoAdjustForUnsupportedScaleFactors,
             &TZSESkinManifest::SetAutoAdjustForUnsupportedScaleFactors)
      .Default(true);
  D.Property(u"CompatibilityMode", &TZSESkinManifest::GetCompatibilityMode, &TZSESkinManifest::SetCompatibilityMode)
      .Default(cmvUndefined);
  D.Property(u"ID", &TZSESkinManifest::GetID, &TZSESkinManifest::SetID);
  D.Property(u"SupportedScaleFactors", &TZSESkinManifest::GetSupportedScaleFactors,
             &TZSESkinManifest::SetSupportedScaleFactors)
      .Default(TZSEScaleFactors{});
}

void TZSESkinManifest::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZSESkinManifest*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  FAllowColoration = source->FAllowColoration;
  FAutoAdjustForInBetweenScaleFactors = source->FAutoAdjustForInBetweenScaleFactors;
  FAutoAdjustForUnsupportedScaleFactors = source->FAutoAdjustForUnsupportedScaleFactors;
  FCompatibilityMode = source->FCompatibilityMode;
  FID = source->FID;
  // The set can be copied without its setter, which has already taken sfAuto out of the source's
  // set.
  FSupportedScaleFactors = source->FSupportedScaleFactors;
}

void TZSESkinManifest::SetSupportedScaleFactors(TZSEScaleFactors Value) {
  Value.Exclude(sfAuto);  // a set of real factors only
  FSupportedScaleFactors = Value;
}

void TZSESkinManifest::Reset() {
  FAllowColoration = true;
  FAutoAdjustForInBetweenScaleFactors = true;
  FAutoAdjustForUnsupportedScaleFactors = true;
  FCompatibilityMode = cmvUndefined;
  FID.clear();
  FSupportedScaleFactors = TZSEScaleFactors();
}

void TZSESkinManifest::LoadFromXML(TZCLXMLNode* Skin) {
  // Starting from the defaults keeps values of an earlier skin from surviving where this one lacks
  // an attribute. It also serves a null node, and a compatibility mode that is missing or out of
  // range, since the field is then simply left alone.
  Reset();
  if (!Skin) return;
  TZCLXMLAttributes* a = Skin->GetAttributes();
  FID = a->GetValueDef(u"ID", String());
  FAllowColoration = AttributeBool(Skin, u"AllowColoration", true);
  String factors;
  if (a->TryGetValue(u"ScaleFactors", factors)) {
    // A damaged list counts as none rather than stopping the skin from loading.
    try {
      // Passing through the setter drops an sfAuto that the text may name.
      SetSupportedScaleFactors(TZSEScaleFactors::FromInteger(StringToSet(ScaleFactorsType(), factors)));
    } catch (const Exception&) {
      FSupportedScaleFactors = TZSEScaleFactors();
    }
  }
  FAutoAdjustForInBetweenScaleFactors = AttributeBool(Skin, u"AutoAdjustForInBetweenScaleFactors", true);
  FAutoAdjustForUnsupportedScaleFactors = AttributeBool(Skin, u"AutoAdjustForUnsupportedScaleFactors", true);
  // Modes this engine does not know are treated as undefined, never stored as an unnamed value.
  Int64 mode = 0;
  if (TryStrToInt64(a->GetValueDef(u"CompatibilityMode", String()), mode) && mode >= cmvUndefined && mode <= cmv500)
    FCompatibilityMode = TZSECompatibilityMode(mode);
}

void TZSESkinManifest::SaveToXML(TZCLXMLNode* Skin) const {
  TZCLXMLAttributes* a = Skin->GetAttributes();
  a->SetValue(u"ID", FID);
  a->SetValue(u"AllowColoration", BoolText(FAllowColoration));
  // A value at its default is removed rather than skipped, because the node may still carry the
  // attribute from an earlier save.
  if (FCompatibilityMode != cmvUndefined)
    a->SetValueAsInteger(u"CompatibilityMode", FCompatibilityMode);
  else
    a->Remove(u"CompatibilityMode");
  if (!FSupportedScaleFactors.Empty()) {
    a->SetValue(u"ScaleFactors", SetToString(ScaleFactorsType(), Int64(FSupportedScaleFactors.ToInteger()), true));
    a->SetValue(u"AutoAdjustForInBetweenScaleFactors", BoolText(FAutoAdjustForInBetweenScaleFactors));
    a->SetValue(u"AutoAdjustForUnsupportedScaleFactors", BoolText(FAutoAdjustForUnsupportedScaleFactors));
  } else {
    // Without factors neither adjustment flag has an effect in GetScaling, so both go too and are
    // read back as true.
    a->Remove(u"ScaleFactors");
    a->Remove(u"AutoAdjustForInBetweenScaleFactors");
    a->Remove(u"AutoAdjustForUnsupportedScaleFactors");
  }
}

// Picks the supported factor to draw from and the ratio that takes its sizes to the target. With
// 100, 150 and 200 percent (96, 144 and 192 DPI) and a target of 120, in-between adjustment picks
// 96 and gives SkinDPI 120 and 5/4. Without it the result is SkinDPI 96 and 1/1. A manifest
// without factors counts as 100 percent with adjustment.
void TZSESkinManifest::GetScaling(Integer TargetDPI, Integer& SkinDPI, Integer& Numerator, Integer& Denominator) const {
  TZSEScalingFactor factor = sf100;
  bool adjust = true;
  const std::vector<TZSEScalingFactor> list = ScaleFactorsToList(FSupportedScaleFactors);
  if (!list.empty()) {
    // The target lies beyond the largest factor: at 240 DPI with 192 as the largest, the ratio is
    // 5/4 when adjustment for unsupported factors is on, otherwise the skin stays at 192 DPI and
    // 1/1.
    if (ScaleFactorToDPI(list.back()) < TargetDPI) {
      factor = list.back();
      adjust = FAutoAdjustForUnsupportedScaleFactors;
    } else {
      // The smallest factor is the starting point, so a target below all of them still gets one:
      // 96 DPI with 144 as the smallest gives 2/3 when adjusting.
      factor = list.front();
      for (TZSEScalingFactor g : list) {
        // When adjusting, the largest factor not above the target wins, so images are scaled up
        // from it. Otherwise the nearest wins, and on a tie the smaller one, because the
        // comparison is strict: 120 is 24 away from both 96 and 144 and takes 96.
        if (FAutoAdjustForInBetweenScaleFactors) {
          if (TargetDPI >= ScaleFactorToDPI(g)) factor = g;
        } else if (std::abs(ScaleFactorToDPI(g) - TargetDPI) < std::abs(ScaleFactorToDPI(factor) - TargetDPI)) {
          factor = g;
        }
      }
      adjust = FAutoAdjustForInBetweenScaleFactors;
    }
  }
  // A target of 0 or less has no usable ratio, so the chosen factor is used unscaled.
  if (!adjust || TargetDPI <= 0) {
    SkinDPI = ScaleFactorToDPI(factor);
    Numerator = 1;
    Denominator = 1;
    return;
  }
  SkinDPI = TargetDPI;
  Numerator = TargetDPI;
  Denominator = ScaleFactorToDPI(factor);
  // Reduces the fraction by trial division. The divisor advances only after a miss, so repeated
  // factors are all removed: 120/96 becomes 60/48, 30/24 and 15/12 with 2, then 5/4 with 3.
  for (Integer d = 2; d <= Numerator && d <= Denominator;) {
    if (Numerator % d == 0 && Denominator % d == 0) {
      Numerator /= d;
      Denominator /= d;
    } else {
      ++d;
    }
  }
}

// ---- theme styles ------------------------------------------------------------------------------

namespace {
// The style's slot resources under their default identifiers, replacing what was there.
void MirrorStyle(TZCLStyle* Style, TZCLResourceCollection* Collection) {
  // The update is closed on both the normal and the failing path, since an unbalanced count would
  // leave the collection silent.
  Collection->BeginUpdate();
  try {
    Collection->GetItems()->Clear();
    Style->EnumResources([&](TZCLResource* r) {
      if (!r->GetDefaultID().empty()) Collection->GetItems()->Add(r, String());
    });
  } catch (...) {
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}
}  // namespace

TZSESkinThemeStyleCollection::TZSESkinThemeStyleCollection(TZSESkinTheme* ATheme)
    : TZCLResourceCollection(nullptr), FTheme(ATheme) {}

TZCLResource* TZSESkinThemeStyleCollection::DoGetResource(const String& ID, TZCLResourceClass ResourceClass,
                                                          TObject* Sender) {
  // Requests that arrive here are answered by the theme, which is only pointed to and not owned.
  // The base answers when the style's owner was no theme.
  return FTheme ? FTheme->GetResource(ID, ResourceClass, Sender) : inherited::DoGetResource(ID, ResourceClass, Sender);
}

TZSESkinThemeStyleHint::TZSESkinThemeStyleHint(TObject* AOwner)
    : TZSEStyleHint(AOwner), FPrivate(Create<TZSESkinThemeStyleCollection>(dynamic_cast<TZSESkinTheme*>(AOwner))) {}

TZSESkinThemeStyleHint::~TZSESkinThemeStyleHint() { Free(FPrivate); }

void TZSESkinThemeStyleHint::DoChanged(TZCLPersistentChanges Changes) {
  inherited::DoChanged(Changes);
  // Runs after the base has handled the change, so the mirror takes the slots as they are now.
  MirrorStyle(this, FPrivate);
}

void TZSESkinThemeStyleHint::DoReset() {
  inherited::DoReset();
  // Reports a change so that the mirror is refilled from the slots as the reset left them.
  Changed(1);
}

void TZSEImageListDrawOptions::DeclareProperties(TClassDeclaration<TZSEImageListDrawOptions>& D) {
  D.Property(u"AutoColoration", &TZSEImageListDrawOptions::GetAutoColoration,
             &TZSEImageListDrawOptions::SetAutoColoration)
      .Default(false);
}

void TZSEImageListDrawOptions::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZSEImageListDrawOptions*>(Source)) {
    FAutoColoration = source->FAutoColoration;
    return;
  }
  inherited::Assign(Source);
}

TZSESkinThemeStyleMenu::TZSESkinThemeStyleMenu(TObject* AOwner)
    : TZCLStylePopupMenu(AOwner),
      FPrivate(Create<TZSESkinThemeStyleCollection>(dynamic_cast<TZSESkinTheme*>(AOwner))),
      FGlyphsDrawOptions(Create<TZSEImageListDrawOptions>()) {}

TZSESkinThemeStyleMenu::~TZSESkinThemeStyleMenu() {
  Free(FGlyphsDrawOptions);
  Free(FPrivate);
}

void TZSESkinThemeStyleMenu::DeclareProperties(TClassDeclaration<TZSESkinThemeStyleMenu>& D) {
  // Slot 10 must be the same number that InitializeResources uses.
  D.Property(u"Glyphs", 10, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"GlyphsDrawOptions", &TZSESkinThemeStyleMenu::GetGlyphsDrawOptions,
             &TZSESkinThemeStyleMenu::SetGlyphsDrawOptions);
}

void TZSESkinThemeStyleMenu::InitializeResources() {
  inherited::InitializeResources();
  GetTexture(10)->InitializeDefault(u"Menu.Textures.Glyphs");
}

TZCLResource* TZSESkinThemeStyleMenu::GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) {
  // The private collection holds the link to the theme, so the style needs no pointer of its own.
  if (TZSESkinTheme* theme = FPrivate->GetTheme()) return theme->GetResource(ID, ResourceClass, Sender);
  return inherited::GetResource(ID, ResourceClass, Sender);
}

void TZSESkinThemeStyleMenu::DoChanged(TZCLPersistentChanges Changes) {
  inherited::DoChanged(Changes);
  MirrorStyle(this, FPrivate);
  // The theme hooks in here with MenuChanged to learn that its glyph image lists are outdated.
  if (OnChange) OnChange(this);
}

void TZSESkinThemeStyleMenu::DoReset() {
  inherited::DoReset();
  FGlyphsDrawOptions->Reset();
  // The slots were freed and made anew: the mirror and the glyph image lists must follow.
  Changed(1);
}

void TZSESkinThemeStyleMisc::DeclareProperties(TClassDeclaration<TZSESkinThemeStyleMisc>& D) {
  D.Property(u"FloatArrow", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"FloatArrowVert", 1, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TrayIcons", 2, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

// ---- TZSESkinTheme -----------------------------------------------------------------------------

TZSESkinTheme* TZSESkinTheme::FCurrent = nullptr;

TZSESkinTheme::TZSESkinTheme(TComponent* AOwner) : TZCLResourceCollection(AOwner) {
  // Each style casts its owner to TZSESkinTheme to find the theme. That works here because the
  // object already has this type once the constructor's body runs.
  FStyleHint = Create<TZSESkinThemeStyleHint>(static_cast<TObject*>(this));
  FStyleMenu = Create<TZSESkinThemeStyleMenu>(static_cast<TObject*>(this));
  FStyleMenu->OnChange = TNotifyEvent(this, &TZSESkinTheme::MenuChanged);
  FStyleMisc = Create<TZSESkinThemeStyleMisc>(static_cast<TObject*>(this));
  FStyleHint->SetCollection(this);
  FStyleMenu->SetCollection(this);
  FStyleMisc->SetCollection(this);
}

TZSESkinTheme::~TZSESkinTheme() {
  if (FCurrent == this) FCurrent = nullptr;
  ClearImageLists();
  Free(FStyleMisc);
  Free(FStyleMenu);
  Free(FStyleHint);
}

void TZSESkinTheme::DeclareProperties(TClassDeclaration<TZSESkinTheme>& D) {
  // The styles have no setters: they are filled in place and stay the same objects for the theme's
  // lifetime.
  D.Property(u"StyleHint", &TZSESkinTheme::GetStyleHint);
  D.Property(u"StyleMenu", &TZSESkinTheme::GetStyleMenu);
  D.Property(u"StyleMisc", &TZSESkinTheme::GetStyleMisc);
}

void TZSESkinTheme::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
}

// Only sets a flag, so a load that changes the menu style many times costs one rebuild, at the
// next GetMenuImages.
void TZSESkinTheme::MenuChanged(TObject*) { FImageListsInvalid = true; }

void TZSESkinTheme::ClearImageLists() {
  // The theme owns the lists, so a pointer obtained from GetMenuImages is dead after this and must
  // not be kept across a change of the menu style.
  for (TZCLImageList* list : FImageLists) Free(list);
  FImageLists.clear();
}

TZCLSkinImage* TZSESkinTheme::GetFloatArrowImage(Integer Side, Integer DPI) {
  // Sides 2 and 3 take FloatArrowVert, and other values take FloatArrow.
  TZCLResourceTexture* texture = (Side == 2 || Side == 3) ? FStyleMisc->GetFloatArrowVert() : FStyleMisc->GetFloatArrow();
  texture->SetTargetDPI(DPI);
  return texture->GetImage(DPI, TZCLBoolean::Default);
}

// Compares the width of one arrow with the height of the other, both scaled from their image's DPI
// to the requested one: 12 pixels at 96 DPI become 18 at 144. A missing or empty image counts as
// 0.
Integer TZSESkinTheme::GetFloatArrowSize(Integer DPI) {
  auto frame = [DPI](TZCLResourceTexture* Texture) {
    TZCLSkinImageSet* set = Texture->GetImageSet();
    TZCLSkinImageSetItem* item = set ? set->GetBestFit(DPI) : nullptr;
    if (!item || item->Empty()) return TSize(0, 0);
    return TSize(MulDiv(item->FrameWidth(), DPI, item->GetDPI()), MulDiv(item->FrameHeight(), DPI, item->GetDPI()));
  };
  return std::max(frame(FStyleMisc->GetFloatArrow()).cx, frame(FStyleMisc->GetFloatArrowVert()).cy);
}

TZCLImageList* TZSESkinTheme::GetMenuImages(Integer DPI) {
  // One list is built for each image of the set that is not empty, at that image's own DPI and in
  // the texture's current colours.
  if (FImageListsInvalid) {
    FImageListsInvalid = false;
    ClearImageLists();
    TZCLResourceTexture* glyphs = FStyleMenu->GetGlyphs();
    if (TZCLSkinImageSet* set = glyphs->GetImageSet()) {
      const TZCLColorSchema schema = glyphs->GetActualColorSchema();
      for (Integer i = 0; i < set->GetCount(); ++i)
        if (!set->GetItem(i)->Empty()) FImageLists.push_back(CreateImageList(set->GetItem(i), schema));
    }
  }
  // The nearest DPI wins, and on a tie the list that comes first in the set. The list is returned
  // at its own size, not scaled to DPI, and the result is null when there are no glyphs.
  TZCLImageList* best = nullptr;
  for (TZCLImageList* list : FImageLists)
    if (!best || std::abs(list->GetSourceDPI() - DPI) < std::abs(best->GetSourceDPI() - DPI)) best = list;
  return best;
}

bool TZSESkinTheme::GetTrayIcon(TZCLResourceTexture* Texture, Integer Index, TBitmap* Icon) {
  TZCLSkinImageSet* set = Texture ? Texture->GetImageSet() : nullptr;
  const Integer dpi = Screen ? Screen->GetPixelsPerInch() : 96;
  TZCLSkinImageSetItem* item = set ? set->GetBestFit(dpi) : nullptr;
  // Without pixels the call fails and leaves Icon untouched.
  if (!item || !item->HasPixels()) return false;
  // This list serves a single call and is kept apart from the cached menu lists.
  TZCLImageList* list = CreateImageList(item, Texture->GetActualColorSchema());
  const bool found = list->GetBitmap(Index, Icon);
  Free(list);
  return found;
}

TZCLImageList* TZSESkinTheme::CreateImageList(TZCLSkinImageSetItem* Item, const TZCLColorSchema& Schema) {
  // The caller owns the returned list. Until Release the holder frees it if a later step throws.
  TObjectHolder<TZCLImageList> list(Create<TZCLImageList>(static_cast<TComponent*>(nullptr)));
  // A frame size of 0 is raised to 1 so that the list has a usable size even for an item without
  // pixels, which returns an empty list.
  const Integer fw = std::max<Integer>(1, Item->FrameWidth()), fh = std::max<Integer>(1, Item->FrameHeight());
  list->SetColorDepth(cd32Bit);
  list->TImageList::SetSize(fw, fh);
  list->SetSourceDPI(Item->GetDPI());
  if (!Item->HasPixels()) return list.Release();
  // A recoloured copy, so the item itself keeps its colours.
  TObjectHolder<TZCLSkinImage> copy(Create<TZCLSkinImage>());
  TObjectHolder<TBitmap> whole(Create<TBitmap>());
  TObjectHolder<TBitmap> strip(Create<TBitmap>());
  copy->Assign(Item);
  copy->ApplyColorSchema(Schema);
  copy->SaveToBitmap(whole.Get());
  // Both bitmaps must have 32 bits per pixel, because the copy below counts 4 bytes for each.
  whole->SetPixelFormat(TPixelFormat::pf32bit);
  const Integer count = std::max<Integer>(1, Item->GetFrameCount());
  // The list cuts its images from a strip laid out left to right.
  strip->SetPixelFormat(TPixelFormat::pf32bit);
  strip->SetSize(fw * count, fh);
  for (Integer i = 0; i < count; ++i) {
    // Frames may lie anywhere in the source image. With frames 16 wide stacked 16 apart, frame 2
    // starts at source row 32 and lands at byte 2 * 16 * 4 = 128 of each strip row. The minimums
    // keep the copy inside a frame rectangle smaller than the nominal size.
    const TRect r = Item->GetFrameRect(i);
    for (Integer y = 0; y < std::min(fh, r.Height()); ++y)
      std::memcpy(static_cast<Byte*>(strip->ScanLine(y)) + size_t(i) * fw * 4,
                  static_cast<const Byte*>(whole->ScanLine(r.Top + y)) + size_t(r.Left) * 4,
                  size_t(std::min(fw, r.Width())) * 4);
  }
  // The pixels were written straight through ScanLine, so the bitmap is told of the change before
  // the list reads it.
  strip->Modified();
  list->Add(strip.Get());
  return list.Release();
}

void TZSESkinTheme::BeginUpdate() {
  ++FUpdateCount;
  inherited::BeginUpdate();
}

void TZSESkinTheme::EndUpdate() {
  // The base finishes while the count is still above 0, so a notification it raises here is
  // swallowed by DoResourceChanged. The outermost EndUpdate then sends one for everything, with
  // null instead of a particular resource.
  inherited::EndUpdate();
  if (--FUpdateCount == 0 && !FInChange) DoResourceChanged(nullptr);
}

void TZSESkinTheme::DoResourceChanged(TZCLResource* Resource) {
  // A change during an update is covered by the notification at its end, and one arriving during a
  // notification is dropped.
  if (FUpdateCount != 0 || FInChange) return;
  // The base brackets its work with BeginUpdate and EndUpdate, which must not start it again.
  FInChange = true;
  try {
    inherited::DoResourceChanged(Resource);
  } catch (...) {
    FInChange = false;
    throw;
  }
  FInChange = false;
  // The styles' collections ask the theme for what they lack without listening to it (their
  // styles' own changes refill them while the theme tells its listeners): told here, after.
  FStyleHint->GetPrivateCollection()->DoResourceChanged(nullptr);
  FStyleMenu->GetPrivateCollection()->DoResourceChanged(nullptr);
}

void TZSESkinTheme::ApplyColorSchema(const TZCLColorSchema& Schema) {
  // Recolouring the resources and three styles would otherwise notify listeners at several steps,
  // with some parts still in the old colours.
  BeginUpdate();
  try {
    inherited::ApplyColorSchema(Schema);
    FStyleHint->ApplyColorSchema(Schema);
    FStyleMenu->ApplyColorSchema(Schema);
    FStyleMisc->ApplyColorSchema(Schema);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

namespace {
void LoadStyle(TZSESchema* Schema, TZCLStyle* Style, TZCLXMLNode* Node) {
  Style->BeginUpdate();
  try {
    // The reset happens even without a node, so a skin that lacks the section gets the style's
    // defaults and not those of the skin before it.
    Style->Reset();
    if (Node) Schema->LoadProperties(Style, Node);
  } catch (...) {
    Style->EndUpdate();
    throw;
  }
  Style->EndUpdate();
}
}  // namespace

void TZSESkinTheme::LoadFromXML(TZSESchema* Schema, TZCLXMLNode* Document) {
  BeginUpdate();
  try {
    // A null document or one without this section leaves no own resources and three reset styles.
    TZCLXMLNode* properties = Document ? Document->FindNodeByPath({u"skin", u"properties"}) : nullptr;
    TZCLResourceCollectionItems* items = GetItems();
    items->BeginUpdate();
    try {
      // Children of "resources" become items in document order, whatever their element names are.
      // SaveToXML names them "item".
      items->Clear();
      if (TZCLXMLNode* resources = properties ? properties->FindNode(u"resources") : nullptr)
        for (Integer i = 0; i < resources->GetCount(); ++i)
          Schema->LoadProperties(items->TCollection::Add(), resources->GetNode(i));
    } catch (...) {
      items->EndUpdate();
      throw;
    }
    items->EndUpdate();
    LoadStyle(Schema, FStyleHint, properties ? properties->FindNode(u"hint") : nullptr);
    LoadStyle(Schema, FStyleMenu, properties ? properties->FindNode(u"menu") : nullptr);
    LoadStyle(Schema, FStyleMisc, properties ? properties->FindNode(u"misc") : nullptr);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZSESkinTheme::SaveToXML(TZSESchema* Schema, TZCLXMLNode* Document) {
  // The last argument has missing elements created. Items are appended to "resources", so Document
  // should not already hold a saved theme.
  TZCLXMLNode* properties = Document->FindNodeByPath({u"skin", u"properties"}, true);
  TZCLXMLNode* resources = properties->FindNodeByPath({u"resources"}, true);
  // Each object under a path of its own: a texture stores its image under its path, and
  // textures of one path would share the image of the last one saved.
  auto save = [Schema](TObject* Object, TZCLXMLNode* Node) {
    Schema->SaveProperties(Object, Node, Schema->GetObjectPath(Object));
  };
  for (Integer i = 0; i < GetItems()->GetCount(); ++i) save(GetItems()->GetItem(i), resources->Add(u"item"));
  save(FStyleMenu, properties->FindNodeByPath({u"menu"}, true));
  save(FStyleHint, properties->FindNodeByPath({u"hint"}, true));
  save(FStyleMisc, properties->FindNodeByPath({u"misc"}, true));
}

String TZSESkinTheme::GenerateResourceID(TZCLResourceClass ResourceClass, const String& Base) {
  const String base = !Base.empty() ? Base : u"Skin." + TZCLResource::GetTypeName(ResourceClass) + u".New";
  // Tries the bare name first and then numbers from 1: Arrow, Arrow1, Arrow2. Nothing is reserved,
  // so a second call before the resource is added returns the same name.
  String id = base;
  for (Integer n = 1; GetItems()->FindItem(id); ++n) id = base + IntToStr(n);
  return id;
}

// ---- TZSECustomLocalizations -------------------------------------------------------------------

namespace {
String WithoutExtension(const String& FileName) {
  const size_t slash = FileName.find_last_of(u"/\\");
  const size_t dot = FileName.rfind(u'.');
  // A dot counts only after the last slash: "lang/en.ini" gives "lang/en", while "lang.v1/readme"
  // stays whole. Just the last extension goes, so "a.b.ini" gives "a.b".
  return dot != String::npos && (slash == String::npos || dot > slash) ? FileName.substr(0, dot) : FileName;
}
}  // namespace

TZCLIniFile* TZSECustomLocalizations::Add(const String& FileName) {
  const String name = WithoutExtension(FileName);
  // Keeps the entries sorted by name regardless of case. A repeated name is inserted before its
  // equal, so Find, which scans from the front, returns the newer file.
  auto at = std::lower_bound(FItems.begin(), FItems.end(), name,
                             [](const TItem& I, const String& N) { return CompareText(I.Name, N) < 0; });
  TZCLIniFile* file = TZCLIniFile::CreateInMemory();
  FItems.insert(at, TItem{name, file});
  // The file starts out empty for the caller to fill, but stays owned by this list.
  return file;
}

bool TZSECustomLocalizations::Find(const String& Name, TZCLIniFile*& File) const {
  // A failed search leaves null in File rather than whatever the caller had there.
  File = nullptr;
  for (const TItem& item : FItems)
    if (SameText(item.Name, Name)) {
      File = item.File;
      return true;
    }
  return false;
}

bool TZSECustomLocalizations::GetCurrent(TZCLIniFile*& File) const {
  // The current language is matched by its file name without extension, the same key that Add
  // stores. With no language or no match the default one is used.
  if (TZCLLocalization* lang = LangFile())
    if (Find(WithoutExtension(lang->GetShortFileName()), File)) return true;
  return FindDefault(File);
}

void TZSECustomLocalizations::Clear() {
  for (TItem& item : FItems) Free(item.File);
  FItems.clear();
  FDefaultName = u"English";
}

void TZSECustomLocalizations::Assign(const TZSECustomLocalizations& Source) {
  // Clearing would empty the source too if both were the same object.
  if (&Source == this) return;
  Clear();
  for (const TItem& item : Source.FItems) {
    // Each file is copied, since both lists free their own. Appending keeps the order because the
    // source is already sorted.
    TZCLIniFile* file = TZCLIniFile::CreateInMemory();
    file->Assign(item.File);
    FItems.push_back(TItem{item.Name, file});
  }
  FDefaultName = Source.FDefaultName;
}

// ---- custom settings and providers -------------------------------------------------------------

namespace {
constexpr const Char* kCustomSection = u"custom";
}

void TZSECustomSettings::ConfigLoad(TZCLIniFile* Ini) {
  // Settings missing from the file disappear instead of keeping their old values.
  Clear();
  Ini->EnumKeys(kCustomSection,
                [&](const String& Key) { AddString(Key, Ini->ReadString(kCustomSection, Key, String())); });
}

void TZSECustomSettings::ConfigSave(TZCLIniFile* Ini) const {
  // The section is dropped first, otherwise settings removed since the last save would stay in the
  // file and return on the next load.
  Ini->DeleteSection(kCustomSection);
  for (Integer i = 0; i < GetCount(); ++i) {
    TZCLXMLAttribute* a = GetItem(i);
    Ini->WriteString(kCustomSection, a->GetName(), a->GetValue());
  }
}

void TZSECustomProviders::Remove(TComponent* Provider) {
  // Takes out every entry for the provider without freeing it; an unknown provider changes
  // nothing.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Provider), FItems.end());
}

void TZSECustomProviders::ConfigLoad(TZCLIniFile* Ini) {
  for (TComponent* p : FItems) {
    IPtr<IZSEConfigurableObject> config;
    // Providers that do not offer the interface are passed over.
    if (Supports(p, config)) config->ConfigLoad(Ini);
  }
}

void TZSECustomProviders::ConfigSave(TZCLIniFile* Ini) {
  for (TComponent* p : FItems) {
    IPtr<IZSEConfigurableObject> config;
    if (Supports(p, config)) config->ConfigSave(Ini);
  }
}

void RegisterSkinThemeClasses() {
  RegisterHintStyleClasses();
  RegisterPropertiesLazily<TZSESkinManifest>();
  RegisterPropertiesLazily<TZSEImageListDrawOptions>();
  RegisterPropertiesLazily<TZSESkinThemeStyleHint>();
  RegisterPropertiesLazily<TZSESkinThemeStyleMenu>();
  RegisterPropertiesLazily<TZSESkinThemeStyleMisc>();
  RegisterPropertiesLazily<TZSESkinTheme>();
  // The theme is the one class registered here for lookup by name; the calls above register
  // property declarations.
  RegisterClasses({TZSESkinTheme::StaticClass()});
}
