/*
 * Implements skin fonts and textures whose values are either their own or taken from a referenced
 * resource, plus the adapters that load and save them and a few helpers for colours, measuring and
 * temporary fonts. A getter answers from the object's own fields when its shadow or value group is
 * marked as assigned; otherwise it asks the reference, which may ask its own reference in turn.
 * Setters mark the shadow or group as assigned, and changes travel through Changed to the owner's
 * OnChange. The adapters use the same setters, so attributes a node lacks leave the texture groups
 * and the font shadow inherited. ZSEResourcesInitialize registers the classes and adapters, and
 * ZSEResourcesFinalize undoes that and frees the shared temporary font.
 */
#include "zse/engine/ZSE.Resources.h"

#include <algorithm>
#include <iterator>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"

// ---- TZSEFontShadow ----------------------------------------------------------------------------------

TZSEFontShadow::TZSEFontShadow(TZSEFont* AFont) : FFont(AFont) {}

void TZSEFontShadow::DeclareProperties(TClassDeclaration<TZSEFontShadow>& D) {
  D.Publish(u"Blur").Stored(&TZSEFontShadow::IsBlurStored);
  // A colour schema in force while saving must not end up in the file.
  D.Property(u"Color", &TZSEFontShadow::GetOwnColor, &TZSEFontShadow::SetColor)
      .Type(TypeInfoTAlphaColor())
      .Default(TAlphaColor(0))
      .Stored(&TZSEFontShadow::IsColorStored);
  D.Publish(u"Direction").Stored(&TZSEFontShadow::IsDirectionStored);
  D.Publish(u"Size").Stored(&TZSEFontShadow::IsSizeStored);
}

// Null means the shadow answers for itself, either because it is assigned or because its font has
// no reference. The returned shadow may inherit too, so the getters call its public getters rather
// than read its fields, and so follow the whole chain.
TZSEFontShadow* TZSEFontShadow::Inherited() const {
  if (FAssigned) return nullptr;
  TZSEFont* ref = FFont->GetRefFont();
  return ref ? ref->GetShadow() : nullptr;
}

Integer TZSEFontShadow::GetBlur() const {
  TZSEFontShadow* from = Inherited();
  return from ? from->GetBlur() : TZCLFontShadow::GetBlur();
}

TZCLMarginPart TZSEFontShadow::GetDirection() const {
  TZSEFontShadow* from = Inherited();
  return from ? from->GetDirection() : TZCLFontShadow::GetDirection();
}

Integer TZSEFontShadow::GetSize() const {
  TZSEFontShadow* from = Inherited();
  return from ? from->GetSize() : TZCLFontShadow::GetSize();
}

// claDefault marks an empty cache, so a colour that really comes out as claDefault is worked out
// again on each call. The colour schema is applied only where the shadow answers for itself: an
// inherited colour has already been through the reference's own GetColor, and applying a schema
// here as well would shift it twice.
TAlphaColor TZSEFontShadow::GetColor() const {
  if (FCachedColor != claDefault) return FCachedColor;
  TAlphaColor color;
  if (TZSEFontShadow* from = Inherited()) {
    color = from->GetColor();
  } else {
    color = TZCLFontShadow::GetColor();
    if (FFont->GetAllowColoration()) {
      const TZCLColorSchema schema = FFont->GetColorResource()->GetColorSchema();
      if (schema.IsAssigned()) color = TAlphaColorHelper::ApplyColorSchema(color, schema);
    }
  }
  FCachedColor = color;
  return color;
}

// Switching the flag changes what the getters return even though no value was touched, so it
// counts as a change and drops the cached colour.
void TZSEFontShadow::SetAssigned(bool Value) {
  if (Value == FAssigned) return;
  FAssigned = Value;
  Changed();
}

// The flag goes up before the value is set, so writing a value equal to the inherited one still
// makes the shadow the font's own. The flag covers the whole shadow: after setting only the blur,
// the colour, size and direction also come from this object.
#define ZSE_SHADOW_SETTER(Name, Type)          \
  void TZSEFontShadow::Set##Name(Type Value) { \
    SetAssigned(true);                         \
    TZCLFontShadow::Set##Name(Value);          \
  }
ZSE_SHADOW_SETTER(Blur, Integer)
ZSE_SHADOW_SETTER(Color, TAlphaColor)
ZSE_SHADOW_SETTER(Direction, TZCLMarginPart)
ZSE_SHADOW_SETTER(Size, Integer)
#undef ZSE_SHADOW_SETTER

void TZSEFontShadow::Reset() {
  // FAssigned is cleared directly and last, so the shadow ends up inheriting whatever the base
  // reset did to the flag.
  FCachedColor = claDefault;
  TZCLFontShadow::Reset();
  FAssigned = false;
}

// The cache is emptied before the font is told, so a listener that reads the colour during the
// notification gets the new one.
void TZSEFontShadow::Changed() {
  FCachedColor = claDefault;
  TZCLFontShadow::Changed();
  FFont->Changed(ZCLResourceChangeContent);
}

// Reads the base class's colour, which is neither inherited nor run through a schema. Zero and
// claDefault are left out even when the shadow is assigned.
bool TZSEFontShadow::IsColorStored() const {
  const TAlphaColor color = TZCLFontShadow::GetColor();
  return FAssigned && color != 0 && color != claDefault;
}

// ---- TZSEFont ------------------------------------------------------------------------------------------

TZSEFont::TZSEFont(TObject* AOwner) : TZCLResourceFont(AOwner) {}

TZSEFont::~TZSEFont() { Free(FShadow); }

void TZSEFont::DeclareProperties(TClassDeclaration<TZSEFont>& D) {
  D.Property(u"AssignedValues", &TZSEFont::GetAssignedValuesEx, &TZSEFont::SetAssignedValuesEx);
  D.Property(u"Shadow", &TZSEFont::GetShadow, &TZSEFont::SetShadow);
}

void TZSEFont::Initialize() {
  // The shadow is made once and kept for the font's life. Other methods test FShadow for null
  // because they can be reached without it.
  if (!FShadow) FShadow = new TZSEFontShadow(this);
  // A new shadow is in its reset state too.
  InitializeFont(ClassType() == StaticClass());
}

// Copies the values; the font keeps its own shadow object and Value stays with the caller.
void TZSEFont::SetShadow(TZCLFontShadow* Value) {
  FShadow->Assign(Value);
  Changed(ZCLResourceChangeContent);
}

// Merges the base font's set with the shadow's flag. The cast in the loop relies on both
// enumerations having the same ordinals from rfavName to rfavStyle, so a value added to one in
// that range has to be added to the other.
TZSEFontAssignedValues TZSEFont::GetAssignedValuesEx() const {
  TZSEFontAssignedValues result;
  const TZCLResourceFontAssignedValues base = GetAssignedValues();
  for (Integer i = rfavName; i <= rfavStyle; ++i)
    if (base.Contains(TZCLResourceFontAssignedValue(i))) result.Include(TZSEFontAssignedValue(i));
  if (FShadow && FShadow->GetAssigned()) result.Include(afavShadow);
  return result;
}

// The shadow flag and the base values are changed inside one update block. The catch closes the
// block before passing the exception on, since an unmatched BeginUpdate would leave the font
// locked in its updating state.
void TZSEFont::SetAssignedValuesEx(TZSEFontAssignedValues Value) {
  BeginUpdate();
  try {
    FShadow->SetAssigned(Value.Contains(afavShadow));
    TZCLResourceFontAssignedValues base;
    for (Integer i = rfavName; i <= rfavStyle; ++i)
      if (Value.Contains(TZSEFontAssignedValue(i))) base.Include(TZCLResourceFontAssignedValue(i));
    SetAssignedValues(base);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Hands over the effective values, with inheritance already resolved, because a plain TZCLFont has
// no reference to ask. The shadow is kept in units of 96 dpi and scaled on the copy only: at a
// target of 144 dpi a blur of 4 arrives as 4 * 144 / 96 = 6.
void TZSEFont::AssignTo(TPersistent* Dest) {
  TZCLResourceFont::AssignTo(Dest);
  auto* font = dynamic_cast<TZCLFont*>(Dest);
  if (!font) return;
  font->SetAlphaColor(GetColor());
  font->GetShadow()->Assign(FShadow);
  if (FTargetDPI != 96) {
    font->GetShadow()->SetBlur(MulDiv(FShadow->GetBlur(), FTargetDPI, 96));
    font->GetShadow()->SetSize(MulDiv(FShadow->GetSize(), FTargetDPI, 96));
  }
}

namespace {

void DrawPreviewText(TCanvas* Canvas, const String& Text, const TRect& R) {
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TextDraw(Canvas, Text, R, taLeftJustify, taVerticalCenter, true);
}

}  // namespace

// For a rectangle 20 high, size is 17 and the inset swatch covers offsets 2 to 15. The shadow
// sample, moved by 3, covers 5 to 18, and the text starts at 15 + 5 = 20, clear of both.
void TZSEFont::DrawPreview(TCanvas* Canvas, const TRect& R) {
  const Integer size = R.Height() - 3;
  TRect swatch(R.Left, R.Top, R.Left + size, R.Top + size);
  swatch.Inflate(-2, -2);
  DrawColorPreview(Canvas, swatch, GetColor());
  TRect shadow = swatch;
  shadow.Offset(3, 3);
  DrawColorPreview(Canvas, shadow, FShadow->GetColor());
  TRect text = R;
  text.Left = swatch.Right + 5;
  text.Inflate(0, -2);
  DrawPreviewText(Canvas, ToString(), text);
}

// The shadow caches a colour that depends on the schema and on the reference, so it has to be
// flushed along with the font.
void TZSEFont::FlushCache() {
  TZCLResourceFont::FlushCache();
  if (FShadow) FShadow->FlushCache();
}

// Scales the margins in the same way as AssignTo scales blur and size, so that the space reserved
// for the shadow fits the font that is drawn.
TRect TZSEFont::GetShadowMargins() const {
  TRect m = FShadow->GetShadowMargins();
  if (FTargetDPI == 96) return m;
  return TRect(MulDiv(m.Left, FTargetDPI, 96), MulDiv(m.Top, FTargetDPI, 96), MulDiv(m.Right, FTargetDPI, 96),
               MulDiv(m.Bottom, FTargetDPI, 96));
}

void TZSEFont::DoChanged(TZCLPersistentChanges Changes) {
  TZCLResourceFont::DoChanged(Changes);
  if (OnChange) OnChange(FOwner, this);
}

// The flag is copied after the values, so a source that merely inherits its shadow gives a font
// that inherits too, whatever Assign did to the flag.
void TZSEFont::DoAssignValue(TZCLResource* Source, bool AssignValue) {
  TZCLResourceFont::DoAssignValue(Source, AssignValue);
  if (auto* font = dynamic_cast<TZSEFont*>(Source)) {
    FShadow->Assign(font->FShadow);
    FShadow->SetAssigned(font->FShadow->GetAssigned());
  }
}

void TZSEFont::DoReset() {
  TZCLResourceFont::DoReset();
  if (FShadow) FShadow->Reset();
}

// Compares effective values, so an inherited shadow equals an assigned one that looks the same. A
// resource that is not a TZSEFont has no such shadow to compare, and the base class's answer
// stands.
bool TZSEFont::IsValueEqual(TZCLResource* Resource) {
  if (!TZCLResourceFont::IsValueEqual(Resource)) return false;
  auto* other = dynamic_cast<TZSEFont*>(Resource);
  if (!other) return true;
  const TZSEFontShadow *a = FShadow, *b = other->FShadow;
  return a->GetColor() == b->GetColor() && a->GetBlur() == b->GetBlur() && a->GetDirection() == b->GetDirection() &&
         a->GetSize() == b->GetSize();
}

// ---- TZSEOptionsPersistent / TZSEFonts -------------------------------------------------------------------

TZSEOptionsPersistent::TZSEOptionsPersistent(TObject* AOwner, TZSEOptionsChangeEvent AOnChange)
    : OnChange(AOnChange), FOwner(AOwner) {}

void TZSEOptionsPersistent::Changed() {
  if (OnChange) OnChange(this);
}

TZSEFonts::TZSEFonts(TObject* AOwner, TZSEOptionsChangeEvent AOnChange) : TZSEOptionsPersistent(AOwner, AOnChange) {
  // The dictionary owns the fonts, so clearing or freeing it frees them as well.
  FFonts = new TZCLDictionary<Integer, TZSEFont*>(TDictionaryOwnerships{doOwnsValues});
}

TZSEFonts::~TZSEFonts() { Free(FFonts); }

TZSEFont* TZSEFonts::CreateFont() { return Create<TZSEFont>(FOwner); }

// Creates the font on first access, so even a read adds an entry for an index not seen before.
// OnChange is attached only after creation, so what happens while the font is being built is not
// reported. The dictionary keeps ownership of the returned font.
TZSEFont* TZSEFonts::GetFont(Integer Index) {
  TZSEFont* font = nullptr;
  if (FFonts->TryGetValue(Index, font)) return font;
  font = CreateFont();
  font->OnChange = {this, &TZSEFonts::FontChanged};
  FFonts->Add(Index, font);
  return font;
}

void TZSEFonts::SetFont(Integer Index, TZSEFont* Font) { GetFont(Index)->Assign(Font); }

// Makes this set match the source: indexes the source lacks disappear. The clear frees the present
// fonts, so pointers taken earlier from GetFont must not be used afterwards.
void TZSEFonts::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZSEFonts*>(Source);
  if (!source) return;
  FFonts->Clear();
  source->FFonts->Enum([this](const Integer& Key, TZSEFont* const& Font) { SetFont(Key, Font); });
  Changed();
}

// Zero means "not known", which makes HasVaryingMetrics compare the fonts again when next asked.
// It is set before the event, so a handler that asks gets a fresh answer.
void TZSEFonts::Changed() {
  FMetricsState = 0;
  TZSEOptionsPersistent::Changed();
}

// The state is 0 for unknown, 1 for uniform and 2 for varying. Each font is compared with the
// first one met, by bold and size only: sizes 9, 9 and 11 give 2, while a different face or italic
// alone leaves 1. With no font or a single one the answer is false.
bool TZSEFonts::HasVaryingMetrics() {
  if (FMetricsState == 0) {
    FMetricsState = 1;
    TZSEFont* first = nullptr;
    FFonts->Enum([&](const Integer&, TZSEFont* const& Font) {
      if (!first)
        first = Font;
      else if (Font->GetStyle().Contains(TFontStyle::fsBold) != first->GetStyle().Contains(TFontStyle::fsBold) ||
               Font->GetSize() != first->GetSize())
        FMetricsState = 2;
    });
  }
  return FMetricsState == 2;
}

// ---- TZSETexture ----------------------------------------------------------------------------------------

TZSETexture::TZSETexture(TObject* AOwner, TZSETextureChangeEvent AOnChange)
    : TZCLResourceTexture(AOwner), OnChange(AOnChange) {}

TZSETexture::~TZSETexture() { Free(FColorResource); }

void TZSETexture::AfterConstruction() {
  TZCLResourceTexture::AfterConstruction();
  // Items of a resource collection use every group; elements say which ones they use.
  if (FOwner && FOwner->ClassType() == TZCLResourceCollectionItem::StaticClass())
    FSupportedValues = TZSETextureAssignedValues{atavHitTest, atavCover, atavMask, atavColor};
}

void TZSETexture::BeforeDestruction() {
  // The owner must hear nothing more from a texture that is going away, and FDestroying keeps a
  // reset during teardown from choosing an image again.
  OnChange = nullptr;
  FDestroying = true;
  TZCLResourceTexture::BeforeDestruction();
}

// The individual values are marked as not stored because TZSETextureSchemaAdapter::Save writes
// them as node attributes, and only for the assigned groups.
void TZSETexture::DeclareProperties(TClassDeclaration<TZSETexture>& D) {
  using T = TZSETexture;
  D.Property(u"AssignedValues", &T::GetAssignedValues, &T::SetAssignedValues);
  D.Property(u"Color", &T::GetColor, &T::SetColor).Type(TypeInfoTAlphaColor()).Stored(false);
  D.Property(u"ColorID", &T::GetColorID, &T::SetColorID).Stored(false);
  D.Property(u"ColorMode", &T::GetColorMode, &T::SetColorMode).Stored(false);
  D.Property(u"CoverFrameIndex", &T::GetCoverFrameIndex, &T::SetCoverFrameIndex).Stored(false);
  D.Property(u"HitTestMaskFrameIndex", &T::GetHitTestMaskFrameIndex, &T::SetHitTestMaskFrameIndex).Stored(false);
  D.Property(u"HitTestMode", &T::GetHitTestMode, &T::SetHitTestMode).Stored(false);
  D.Property(u"MaskFrameIndex", &T::GetMaskFrameIndex, &T::SetMaskFrameIndex).Stored(false);
  D.Property(u"MaskMode", &T::GetMaskMode, &T::SetMaskMode).Stored(false);
}

void TZSETexture::Initialize() {
  if (!FColorResource) FColorResource = Create<TZCLResourceColor>(this);
  // The new groups, colour and image (none yet) are in their reset state too.
  InitializeTexture(ClassType() == StaticClass());
}

void TZSETexture::FlushCache() {
  TZCLResourceTexture::FlushCache();
  if (FColorResource) FColorResource->FlushCache();
}

void TZSETexture::RefreshReference() {
  TZCLResourceTexture::RefreshReference();
  if (FColorResource) FColorResource->RefreshReference();
}

// A texture without an own image still has something to save when it overrides a group, for
// instance just the tint colour.
bool TZSETexture::IsValueStored() const { return TZCLResourceTexture::IsValueStored() || !FAssignedValues.Empty(); }

void TZSETexture::DoChanged(TZCLPersistentChanges Changes) {
  TZCLResourceTexture::DoChanged(Changes);
  if (OnChange) OnChange(FOwner, this);
}

// The getters return effective values and the setters mark their groups as assigned, so for a
// moment even groups the source only inherits look like own ones. SetAssignedValues therefore has
// to come after the setters: it restores the source's set, and those groups inherit again.
void TZSETexture::DoAssignValue(TZCLResource* Source, bool AssignValue) {
  if (auto* texture = dynamic_cast<TZSETexture*>(Source)) {
    SetCoverFrameIndex(texture->GetCoverFrameIndex());
    SetMaskFrameIndex(texture->GetMaskFrameIndex());
    SetMaskMode(texture->GetMaskMode());
    SetHitTestMaskFrameIndex(texture->GetHitTestMaskFrameIndex());
    SetHitTestMode(texture->GetHitTestMode());
    SetColor(texture->GetColor());
    SetColorID(texture->GetColorID());
    SetAssignedValues(texture->GetAssignedValues());
  }
  TZCLResourceTexture::DoAssignValue(Source, AssignValue);
}

void TZSETexture::DoReset() {
  TZCLResourceTexture::DoReset();
  // The fields are written directly rather than through the setters, which would mark the groups
  // as assigned again.
  FAssignedValues = {};
  FCoverFrameIndex = -1;
  FHitTestMaskFrameIndex = -1;
  FHitTestMode = ihtmOpaque;
  FMaskFrameIndex = -1;
  FMaskMode = tmmApplyToAll;
  if (FColorResource) FColorResource->Reset();
  if (!FDestroying && !GetIsDestroying()) ChooseImage();
}

void TZSETexture::DoResourceChanged(TObject* Sender, TZCLResource* Resource) {
  // A change that names no resource is passed on to the colour first, so the colour is up to date
  // when the base class reacts.
  if (!Resource && FColorResource) FColorResource->ResourceChanged(Sender, nullptr);
  TZCLResourceTexture::DoResourceChanged(Sender, Resource);
}

bool TZSETexture::IsValueEqual(TZCLResource* Resource) {
  if (!TZCLResourceTexture::IsValueEqual(Resource)) return false;
  auto* other = dynamic_cast<TZSETexture*>(Resource);
  if (!other) return true;
  return FColorResource->IsEqual(other->FColorResource) && GetHitTestMode() == other->GetHitTestMode() &&
         GetHitTestMaskFrameIndex() == other->GetHitTestMaskFrameIndex() &&
         GetCoverFrameIndex() == other->GetCoverFrameIndex() && GetMaskFrameIndex() == other->GetMaskFrameIndex() &&
         GetMaskMode() == other->GetMaskMode();
}

void TZSETexture::ChooseImage() {
  if (!FDestroying && !GetIsDestroying()) UpdateImage();
}

// The swatch is a square as wide as the row is high, and the text starts 2 pixels after it. Only
// an own colour gets a swatch, not an inherited tint.
void TZSETexture::DrawPreview(TCanvas* Canvas, const TRect& R) {
  TRect text = R;
  if (FAssignedValues.Contains(atavColor)) {
    DrawColorPreview(Canvas, TRect(R.Left, R.Top, R.Left + R.Height(), R.Bottom), GetTintColor());
    text.Left = R.Left + R.Height() + 2;
  }
  DrawPreviewText(Canvas, ToString(), text);
}

// Zero means no tint. An own colour is returned as it is unless it is a stored value and
// coloration is allowed, in which case the schema is applied. When the colour is inherited, the
// reference is asked with the caller's Coloration or, if that is Default, with this texture's
// setting, so the texture being drawn decides rather than the one it refers to.
TAlphaColor TZSETexture::GetTintColor(TZCLBoolean Coloration) {
  if (IsGroupAssigned(atavColor)) {
    TAlphaColor color = FColorResource->GetValue();
    const bool coloration =
        Coloration != TZCLBoolean::Default ? Coloration == TZCLBoolean::True : IsColorationAllowed();
    if (FColorResource->IsValueStored() && coloration) {
      const TZCLColorSchema schema = GetActualColorSchema();
      if (schema.IsAssigned()) color = TAlphaColorHelper::ApplyColorSchema(color, schema);
    }
    return color;
  }
  if (TZSETexture* ref = GetRefTexture())
    return ref->GetTintColor(Coloration != TZCLBoolean::Default ? Coloration : GetAllowColoration());
  return 0;
}

// Without a tint the base class picks the image. With one, the image set supplies a version for
// this dpi, colour and mode; a texture without an image set gives null.
TZCLSkinImage* TZSETexture::GetImage(Integer ATargetDPI, TZCLBoolean AAllowColoration) {
  const TAlphaColor color = GetTintColor(AAllowColoration);
  if (color == 0 || color == claDefault) return TZCLResourceTexture::GetImage(ATargetDPI, AAllowColoration);
  TZCLSkinImageSet* set = GetImageSet();
  return set ? set->Get(ATargetDPI, color, GetColorMode()) : nullptr;
}

// False also when masking would change nothing, as with a fully opaque frame, or when the index
// lies outside the image: with 3 frames, index 3 and index -1 both mean no mask.
bool TZSETexture::HasMask() {
  TZCLSkinImage* image = GetCurrentImage();
  const Integer index = GetMaskFrameIndex();
  if (!image || index < 0 || index >= image->GetFrameCount()) return false;
  return !FrameStateIsOpaque(image->GetFrameInfo(index));
}

// In opaque mode the point is not compared with R, so callers have to do that themselves. In mask
// mode a texture without an image is never hit.
bool TZSETexture::HitTest(const TRect& R, Integer X, Integer Y) {
  switch (GetHitTestMode()) {
    case ihtmOpaque:
      return true;
    case ihtmMask: {
      TZCLSkinImage* image = GetCurrentImage();
      return image && image->HitTestFrame(R, GetHitTestMaskFrameIndex(), X, Y);
    }
    default:
      return false;
  }
}

// Tells a setter whether to go on. It stops only when the value is the same and the group is
// already own: setting a mask frame of 2 over an inherited 2 still assigns the group. Callers work
// out Same before the group is marked, so they compare with the effective value. A group is
// assigned as a whole, so setting the mask frame also makes GetMaskMode answer from FMaskMode.
bool TZSETexture::AssignGroup(TZSETextureAssignedValue Group, bool Same) {
  if (Same && IsGroupAssigned(Group)) return false;
  FAssignedValues.Include(Group);
  return true;
}

void TZSETexture::SetAssignedValues(TZSETextureAssignedValues Value) {
  if (Value == FAssignedValues) return;
  BeginUpdate();
  try {
    const bool colorChanged = Value.Contains(atavColor) != FAssignedValues.Contains(atavColor);
    FAssignedValues = Value;
    // The tint is part of what selects the image, so only a change to the colour group requires
    // choosing it again.
    if (colorChanged) ChooseImage();
    Changed(ZCLResourceChangeContent);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TAlphaColor TZSETexture::GetColor() const { return FColorResource->GetValue(); }

void TZSETexture::SetColor(TAlphaColor Value) {
  // A colour ID in force counts as a difference, so a plain colour equal to the own value still
  // goes through while an ID is set.
  if (!AssignGroup(atavColor, Value == FColorResource->GetOwnValue() && FColorResource->GetID().empty())) return;
  FColorResource->SetValue(Value);
  ChooseImage();
  Changed(ZCLResourceChangeContent);
}

String TZSETexture::GetColorID() const { return FColorResource->GetID(); }

void TZSETexture::SetColorID(const String& Value) {
  if (!AssignGroup(atavColor, Value == FColorResource->GetID())) return;
  FColorResource->SetID(Value);
  ChooseImage();
  Changed(ZCLResourceChangeContent);
}

TZCLSkinImageColorationMode TZSETexture::GetColorMode() const {
  if (IsGroupAssigned(atavColor)) return FColorMode;
  if (TZSETexture* ref = GetRefTexture()) return ref->GetColorMode();
  return cmTint;
}

void TZSETexture::SetColorMode(TZCLSkinImageColorationMode Value) {
  if (!AssignGroup(atavColor, Value == GetColorMode())) return;
  FColorMode = Value;
  ChooseImage();
  Changed(ZCLResourceChangeContent);
}

Integer TZSETexture::GetCoverFrameIndex() const {
  if (IsGroupAssigned(atavCover)) return FCoverFrameIndex;
  if (TZSETexture* ref = GetRefTexture()) return ref->GetCoverFrameIndex();
  return -1;
}

void TZSETexture::SetCoverFrameIndex(Integer Value) {
  if (!AssignGroup(atavCover, Value == GetCoverFrameIndex())) return;
  FCoverFrameIndex = Value;
  Changed(4);
}

// Looks at the own group, then the reference, then the image itself. With a reference present its
// answer is final, so the image's default comes from the texture at the end of the chain.
Integer TZSETexture::GetHitTestMaskFrameIndex() const {
  if (IsGroupAssigned(atavHitTest)) return FHitTestMaskFrameIndex;
  if (TZSETexture* ref = GetRefTexture()) return ref->GetHitTestMaskFrameIndex();
  TZCLSkinImage* image = GetCurrentImage();
  return image ? image->GetHitTestMaskFrameIndex() : -1;
}

void TZSETexture::SetHitTestMaskFrameIndex(Integer Value) {
  if (!AssignGroup(atavHitTest, Value == GetHitTestMaskFrameIndex())) return;
  FHitTestMaskFrameIndex = Value;
  Changed(4);
}

// Falls back in the same order as the mask frame, so that mode and frame come from the same
// source. Without an image the whole area counts as hit.
TZCLSkinImageHitTestMode TZSETexture::GetHitTestMode() const {
  if (IsGroupAssigned(atavHitTest)) return FHitTestMode;
  if (TZSETexture* ref = GetRefTexture()) return ref->GetHitTestMode();
  TZCLSkinImage* image = GetCurrentImage();
  return image ? image->GetHitTestMask() : ihtmOpaque;
}

void TZSETexture::SetHitTestMode(TZCLSkinImageHitTestMode Value) {
  if (!AssignGroup(atavHitTest, Value == GetHitTestMode())) return;
  FHitTestMode = Value;
  Changed(4);
}

Integer TZSETexture::GetMaskFrameIndex() const {
  if (IsGroupAssigned(atavMask)) return FMaskFrameIndex;
  if (TZSETexture* ref = GetRefTexture()) return ref->GetMaskFrameIndex();
  return -1;
}

void TZSETexture::SetMaskFrameIndex(Integer Value) {
  if (!AssignGroup(atavMask, Value == GetMaskFrameIndex())) return;
  FMaskFrameIndex = Value;
  Changed(ZCLResourceChangeContent);
}

TZSETextureMaskMode TZSETexture::GetMaskMode() const {
  if (IsGroupAssigned(atavMask)) return FMaskMode;
  if (TZSETexture* ref = GetRefTexture()) return ref->GetMaskMode();
  return tmmApplyToAll;
}

void TZSETexture::SetMaskMode(TZSETextureMaskMode Value) {
  if (!AssignGroup(atavMask, Value == GetMaskMode())) return;
  FMaskMode = Value;
  Changed(ZCLResourceChangeContent);
}

// ---- schema adapters ------------------------------------------------------------------------------------

namespace {
// A node's attributes as the loads below read them, in place: an element only read makes no list.
struct TAttributeReader {
  const TZCLXMLNode* Node;
  bool Exists(StringView Name) const { return Node->FindAttribute(Name) != nullptr; }
  Integer GetValueAsInteger(StringView Name, Integer Default) const {
    const TZCLXMLAttribute* attribute = Node->FindAttribute(Name);
    // Text that is not a number gives Default, just like a missing attribute.
    return attribute ? StrToIntDef(attribute->ValueText(), Default) : Default;
  }
  String GetValue(StringView Name) const { return String(Node->GetAttributeText(Name)); }
};

// Most of a skin's fonts are saved as their assigned values alone, an empty set: the generic
// property loop spends some two thousand instructions on that one value (the class's interfaces
// asked, its property table hashed, the text through a variant), a skin thousands of times.
// The text goes through the same conversion to the property's setter. Only the class itself: a
// descendant may listen to its loading or publish more.
bool LoadAssignedValuesOnly(TZSEFont* Font, TZCLXMLNode* Node) {
  // An own "value" attribute or a second child means there is more to load than the set, so the
  // generic path must take over. Other attributes do not matter here, since Load reads them
  // afterwards on both paths.
  if (Font->ClassType() != TZSEFont::StaticClass() || Node->GetCount() != 1 || Node->FindAttribute(u"value"))
    return false;
  const TZCLXMLNode* child = Node->GetNode(0);
  if (!SameText(child->GetAttributeText(u"name"), u"AssignedValues")) return false;
  const Int64 bits = StringToSet(TypeInfo<TZSEFontAssignedValues>(), child->GetAttributeText(u"value"));
  Font->SetAssignedValuesEx(TZSEFontAssignedValues::FromInteger(static_cast<UInt64>(bits)));
  return true;
}
}  // namespace

// The shortcut replaces only the generic load; the alpha and shadow attributes are applied after
// either one. Without a font or a node the base adapter is still called, and nothing follows.
void TZSEFontSchemaAdapter::Load(Self Class, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema) {
  auto* font = ZCLCachedCast<TZSEFont>(Object);
  if (!font || !Node || !LoadAssignedValuesOnly(font, Node))
    TZSESchemaResourceFontAdapter::Load(Class, Object, Node, Schema);
  if (!font || !Node) return;
  const TAttributeReader a{Node};
  if (a.Exists(u"ColorAlpha")) {
    // Only the top byte is replaced: an alpha of 128 turns 0xFF336699 into 0x80336699. Values out
    // of range are cut, so 300 counts as 255.
    const Byte alpha = Byte(std::clamp(a.GetValueAsInteger(u"ColorAlpha", 255), 0, 255));
    font->SetColor((font->GetColor() & 0x00FFFFFF) | (TAlphaColor(alpha) << 24));
  }
  // Only a shadow the node describes becomes the font's own: without one it stays inherited.
  static constexpr StringView shadowKeys[] = {u"ShadowColor", u"ShadowColorAlpha", u"ShadowBlur", u"ShadowSize",
                                              u"ShadowDirection"};
  // A single key is enough to define the whole shadow, and the missing ones take the defaults
  // below. A node with just ShadowSize 2 gives no colour, blur 0, size 2 and the direction
  // mzRightBottom.
  if (std::none_of(std::begin(shadowKeys), std::end(shadowKeys), [&](StringView K) { return a.Exists(K); }))
    return;
  TZSEFontShadow* shadow = font->GetShadow();
  // The default doubles as the sign for "no colour": a missing attribute and one holding this very
  // number both end as claNone, and the alpha is then ignored.
  const Integer color = a.GetValueAsInteger(u"ShadowColor", 0x1FFFFFFF);
  const Byte alpha = Byte(std::clamp(a.GetValueAsInteger(u"ShadowColorAlpha", 255), 0, 255));
  shadow->SetColor(color == 0x1FFFFFFF ? claNone : TAlphaColorHelper::FromColor(TColor(color), alpha));
  shadow->SetBlur(a.GetValueAsInteger(u"ShadowBlur", 0));
  shadow->SetSize(a.GetValueAsInteger(u"ShadowSize", 1));
  const Integer direction = a.GetValueAsInteger(u"ShadowDirection", mzRightBottom);
  // A direction outside the enumeration is skipped, and the shadow keeps the one it has.
  if (direction >= mzLeftTop && direction <= mzClient) shadow->SetDirection(TZCLMarginPart(direction));
}

// Setters are called only for attributes that exist, since calling one with a default would assign
// its group and cut it off from the reference.
void TZSETextureSchemaAdapter::Load(Self Class, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema) {
  TZSESchemaResourceTextureAdapter::Load(Class, Object, Node, Schema);
  auto* texture = ZCLCachedCast<TZSETexture>(Object);
  if (!texture || !Node) return;
  const TAttributeReader a{Node};
  // Cuts a number to the enumeration's range before the cast: for MaskMode, 9 becomes
  // tmmApplyToContent and -1 becomes the value with ordinal 0.
  auto ordinal = [&](const char16_t* Name, Integer High) { return std::clamp(a.GetValueAsInteger(Name, 0), 0, High); };
  if (a.Exists(u"CoverFrame")) texture->SetCoverFrameIndex(a.GetValueAsInteger(u"CoverFrame", -1));
  if (a.Exists(u"MaskFrame")) texture->SetMaskFrameIndex(a.GetValueAsInteger(u"MaskFrame", -1));
  if (a.Exists(u"MaskMode")) texture->SetMaskMode(TZSETextureMaskMode(ordinal(u"MaskMode", tmmApplyToContent)));
  if (a.Exists(u"HitTestMode"))
    texture->SetHitTestMode(TZCLSkinImageHitTestMode(ordinal(u"HitTestMode", ihtmTransparent)));
  if (a.Exists(u"HitTestMask")) texture->SetHitTestMaskFrameIndex(a.GetValueAsInteger(u"HitTestMask", -1));
  // Opaque colours are saved as signed numbers, and the cast restores them: 0xFF000000 is written
  // as -16777216 and read back as the same bits.
  if (a.Exists(u"Color")) texture->SetColor(TAlphaColor(a.GetValueAsInteger(u"Color", 0)));
  if (a.Exists(u"ColorID")) texture->SetColorID(a.GetValue(u"ColorID"));
  if (a.Exists(u"ColorMode")) texture->SetColorMode(TZCLSkinImageColorationMode(ordinal(u"ColorMode", cmColor)));
}

void TZSETextureSchemaAdapter::Save(Self Class, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema,
                                    const String& Path) {
  TZSESchemaResourceTextureAdapter::Save(Class, Object, Node, Schema, Path);
  auto* texture = dynamic_cast<TZSETexture*>(Object);
  if (!texture) return;
  TZCLXMLAttributes* a = Node->GetAttributes();
  // Inherited groups are not written. Saving their effective values would turn them into own ones
  // on the next load, and they would stop following the reference.
  const TZSETextureAssignedValues groups = texture->GetAssignedValues();
  if (groups.Contains(atavCover)) a->SetValueAsInteger(u"CoverFrame", texture->GetCoverFrameIndex());
  if (groups.Contains(atavMask)) {
    a->SetValueAsInteger(u"MaskFrame", texture->GetMaskFrameIndex());
    a->SetValueAsInteger(u"MaskMode", texture->GetMaskMode());
  }
  if (groups.Contains(atavHitTest)) {
    a->SetValueAsInteger(u"HitTestMask", texture->GetHitTestMaskFrameIndex());
    a->SetValueAsInteger(u"HitTestMode", texture->GetHitTestMode());
  }
  if (groups.Contains(atavColor)) {
    a->SetValueAsInteger(u"ColorMode", texture->GetColorMode());
    // Either the ID or the plain colour is written, never both, so a named colour stays tied to
    // its name.
    if (!texture->GetColorID().empty())
      a->SetValue(u"ColorID", texture->GetColorID());
    else
      a->SetValueAsInteger(u"Color", Integer(texture->GetColorResource()->GetOwnValue()));
  }
}

// ---- routines -------------------------------------------------------------------------------------------

namespace {
// One font shared by both GetTempFont overloads and MeasureText; created on first use and freed in
// ZSEResourcesFinalize.
TZCLFont* GTempFont = nullptr;
}

// The class is chosen at run time, so the caller may pass a descendant of TZCLResourceColor.
TZCLResourceColor* CreateColorResource(TClass ResourceClass, TObject* Owner, TAlphaColor DefaultColor) {
  auto* color = ResourceClass->Create<TZCLResourceColor>(Owner);
  color->InitializeDefault(String(), DefaultColor);
  return color;
}

// The result belongs to this unit and must not be freed. It is valid only until the next call,
// MeasureText included, which overwrites it; a caller needing two fonts at once has to copy the
// first.
TZCLFont* GetTempFont(TZSEFont* Source) {
  if (!GTempFont) GTempFont = new TZCLFont();
  GTempFont->Assign(Source);
  return GTempFont;
}

TZCLFont* GetTempFont(TZSEFont* Source, TAlphaColor Color) {
  TZCLFont* font = GetTempFont(Source);
  font->SetAlphaColor(Color);
  return font;
}

// Sides is a bit set that adds room for the shadow: 1 left, 2 top, 4 right, 8 bottom. With margins
// of 1 on the left and 3 on the right, Sides 5 widens the text by 4 and leaves its height alone.
// Zero gives the bare text size.
TSize MeasureText(TZSEFont* Font, const String& Text, Byte Sides) {
  TSize size = MeasureTextSize(GetTempFont(Font), Text);
  if (Sides != 0) {
    const TRect m = Font->GetShadowMargins();
    size.cx += ((Sides & 1) ? m.Left : 0) + ((Sides & 4) ? m.Right : 0);
    size.cy += ((Sides & 2) ? m.Top : 0) + ((Sides & 8) ? m.Bottom : 0);
  }
  return size;
}

void ZSEResourcesInitialize() {
  RegisterPropertiesLazily<TZCLFontShadow>();
  RegisterPropertiesLazily<TZSEFontShadow>();
  RegisterPropertiesLazily<TZSEFont>();
  RegisterPropertiesLazily<TZSETexture>();
  SchemaRegisterClassAdapter(TZSEFontSchemaAdapter::StaticClass());
  SchemaRegisterClassAdapter(TZSETextureSchemaAdapter::StaticClass());
  TZCLResourceClassRepository::Register(TZSEFont::StaticClass());
  TZCLResourceClassRepository::Register(TZSETexture::StaticClass());
  TZCLResource::RegisterTypeName(TZSEFont::StaticClass(), u"FontEx");
  TZCLResource::RegisterTypeName(TZSETexture::StaticClass(), u"TextureEx");
}

// Undoes the registrations in reverse order. The pointer is cleared after the free, so a later
// GetTempFont would make a new font instead of using the freed one.
void ZSEResourcesFinalize() {
  TZCLResource::UnregisterTypeName(TZSETexture::StaticClass());
  TZCLResource::UnregisterTypeName(TZSEFont::StaticClass());
  TZCLResourceClassRepository::Unregister(TZSETexture::StaticClass());
  TZCLResourceClassRepository::Unregister(TZSEFont::StaticClass());
  SchemaUnregisterClassAdapter(TZSETextureSchemaAdapter::StaticClass());
  SchemaUnregisterClassAdapter(TZSEFontSchemaAdapter::StaticClass());
  Free(GTempFont);
  GTempFont = nullptr;
}
