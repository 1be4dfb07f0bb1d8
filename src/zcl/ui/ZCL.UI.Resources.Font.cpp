/*
 * Resolves a font's name, height, quality, style and colour at the moment they are asked for: a
 * value flagged in FAssignedValues comes from this object, any other from the referenced font.
 * Setters turn the flag on before storing the value and report through Changed, inside a
 * BeginUpdate/EndUpdate pair. The colour lives in a child colour resource, whose own changes come
 * back through DoResourceChanged and may clear the colour flag again. GetFont and GetColor keep
 * their results until FlushCache drops them.
 */
#include "zcl/ui/ZCL.UI.Resources.Font.h"

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.FontCache.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

// The platform's default font description.
struct TDefaultFont {
  String Name;
  TFontStyles Style;
  TFontQuality Quality;
};

// Read from a fresh TFont on the first call and kept for the life of the program, unlike the
// height below, which is read each time.
const TDefaultFont& DefaultFont() {
  static const TDefaultFont result = [] {
    TFont font;
    return TDefaultFont{font.GetName(), font.GetStyle(), font.GetQuality()};
  }();
  return result;
}

// The application's default font height, at 96 DPI. Read each time: the program sets its UI
// font at start, after the first fonts may have been made.
Integer DefaultHeight() { return MulDiv(TZCLApplication::GetDefaultFont()->GetHeight(), 96, GetSystemDPI()); }

}  // namespace

TZCLResourceFont::~TZCLResourceFont() {
  // The base teardown has to run while the colour resource still exists, so a destructor entered
  // without it having started does it here, before the child is freed.
  if (!GetIsDestroying()) TZCLResource::BeforeDestruction();
  Free(FColorResource);
  FColorResource = nullptr;
}

void TZCLResourceFont::DeclareProperties(TClassDeclaration<TZCLResourceFont>& D) {
  D.Property(u"ID", &TZCLResourceFont::GetID, &TZCLResourceFont::SetID).Stored(&TZCLResourceFont::IsIDStored);
  D.Property(u"AllowColoration", &TZCLResourceFont::GetAllowColoration, &TZCLResourceFont::SetAllowColoration)
      .Default(true);
  D.Property(u"Color", &TZCLResourceFont::GetStoredColor, &TZCLResourceFont::SetColor)
      .Type(TypeInfoTAlphaColor())
      .Stored(&TZCLResourceFont::IsColorStored);
  D.Property(u"ColorID", &TZCLResourceFont::GetColorID, &TZCLResourceFont::SetColorID)
      .Stored(&TZCLResourceFont::IsColorIDStored);
  // Size is only another view of Height, so writing it as well would store the same fact twice,
  // and rounded.
  D.Property(u"Size", &TZCLResourceFont::GetSize, &TZCLResourceFont::SetSize).Stored(false);
  D.Property(u"Height", &TZCLResourceFont::GetHeight, &TZCLResourceFont::SetHeight)
      .Stored(&TZCLResourceFont::IsHeightStored);
  D.Property(u"Name", &TZCLResourceFont::GetName, &TZCLResourceFont::SetName).Stored(&TZCLResourceFont::IsNameStored);
  D.Property(u"Quality", &TZCLResourceFont::GetQuality, &TZCLResourceFont::SetQuality)
      .Stored(&TZCLResourceFont::IsQualityStored);
  D.Property(u"Style", &TZCLResourceFont::GetStyle, &TZCLResourceFont::SetStyle)
      .Stored(&TZCLResourceFont::IsStyleStored);
  // Setters for the values above turn on their own flags, so the set comes after them to settle
  // which values count as own.
  D.Property(u"AssignedValues", &TZCLResourceFont::GetAssignedValues, &TZCLResourceFont::SetAssignedValues).NoDefault();
}

TFont* TZCLResourceFont::GetFont() {
  // Colour is not among the values passed to the cache, so a caller that draws must take it from
  // GetColor.
  if (!FCachedFont)
    FCachedFont = TZCLFontCache::GetFont(GetName(), GetStyle(), GetHeight(), FTargetDPI, GetQuality());
  return FCachedFont;
}

void TZCLResourceFont::AssignTo(TPersistent* Dest) {
  if (auto* font = dynamic_cast<TFont*>(Dest)) {
    font->Assign(GetFont());
    // Must follow Assign, which would otherwise overwrite the colour with the cached font's.
    font->SetColor(TAlphaColorHelper::ToColor(GetColor()));
    return;
  }
  inherited::AssignTo(Dest);
}

void TZCLResourceFont::DrawPreview(TCanvas* Canvas, const TRect& R) { DrawPreviewWithSwatch(Canvas, R, GetColor()); }

String TZCLResourceFont::GetValueText() const { return Format(u"%s, %dpt", {GetName(), std::abs(GetSize())}); }

void TZCLResourceFont::FlushCache() {
  // The child is null until InitializeFont has run, hence the check.
  if (FColorResource) FColorResource->FlushCache();
  FCachedColor = claDefault;
  FCachedFont = nullptr;
}

void TZCLResourceFont::RefreshReference() {
  TZCLResource::RefreshReference();
  if (FColorResource) FColorResource->RefreshReference();
}

bool TZCLResourceFont::IsValueStored() const {
  // rfavColor is left out of this set because an assigned colour counts only if it has a value or
  // an identifier to store, which the two calls after it decide.
  return (FAssignedValues * TZCLResourceFontAssignedValues{rfavName, rfavHeight, rfavQuality, rfavStyle}).Empty() ==
             false ||
         IsColorStored() || IsColorIDStored();
}

void TZCLResourceFont::ApplyColorSchema(const TZCLColorSchema& Schema) { FColorResource->ApplyColorSchema(Schema); }

TZCLResource* TZCLResourceFont::GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) {
  IPtr<IZCLResourceProvider> provider;
  if (FOwner && Supports(FOwner, provider)) return provider->GetResource(ID, ResourceClass, Sender);
  return nullptr;
}

void TZCLResourceFont::SetAllowColoration(bool Value) {
  FColorResource->SetAllowColoration(Value ? TZCLBoolean::True : TZCLBoolean::False);
}

// claDefault doubles as the mark for "not resolved yet". When neither this font nor a reference
// supplies a colour, the result stays claDefault and is looked up again on the next call.
TAlphaColor TZCLResourceFont::GetColor() {
  if (FCachedColor == claDefault) {
    if (FAssignedValues.Contains(rfavColor))
      FCachedColor = FColorResource->GetValue();
    else if (RefFont())
      FCachedColor = RefFont()->GetColor();
  }
  return FCachedColor;
}

void TZCLResourceFont::SetColor(TAlphaColor Value) {
  BeginUpdate();
  // The flag goes on before the value, so that DoResourceChanged can take it off again if the new
  // value leaves the colour resource at its default.
  Assigned(rfavColor);
  FColorResource->SetValue(Value);
  EndUpdate();
}

String TZCLResourceFont::GetColorID() const {
  // An own colour without an identifier gives its own empty one; the reference's is not used then.
  if (FAssignedValues.Contains(rfavColor)) return FColorResource->GetID();
  return RefFont() ? RefFont()->GetColorID() : String();
}

void TZCLResourceFont::SetColorID(const String& Value) {
  BeginUpdate();
  Assigned(rfavColor);
  FColorResource->SetID(Value);
  EndUpdate();
}

// The reference answers through the same getter, so the search follows the chain of references
// until a font has the value assigned, and ends at the platform default.
String TZCLResourceFont::GetName() const {
  if (FAssignedValues.Contains(rfavName)) return FName;
  return RefFont() ? RefFont()->GetName() : DefaultFont().Name;
}

Integer TZCLResourceFont::GetHeight() const {
  if (FAssignedValues.Contains(rfavHeight)) return FHeight;
  return RefFont() ? RefFont()->GetHeight() : DefaultHeight();
}

TFontQuality TZCLResourceFont::GetQuality() const {
  if (FAssignedValues.Contains(rfavQuality)) return FQuality;
  return RefFont() ? RefFont()->GetQuality() : DefaultFont().Quality;
}

TFontStyles TZCLResourceFont::GetStyle() const {
  if (FAssignedValues.Contains(rfavStyle)) return FStyle;
  return RefFont() ? RefFont()->GetStyle() : DefaultFont().Style;
}

// Height is in pixels at 96 DPI and negative for a character height: -12 gives 9 points. Going
// back, SetSize(10) computes 13.33 and stores -13.
Integer TZCLResourceFont::GetSize() const { return -MulDiv(GetHeight(), 72, 96); }

void TZCLResourceFont::SetSize(Integer Value) { SetHeight(-MulDiv(Value, 96, 72)); }

void TZCLResourceFont::Assigned(TZCLResourceFontAssignedValue Value) {
  if (!FAssignedValues.Contains(Value)) SetAssignedValues(FAssignedValues + TZCLResourceFontAssignedValues{Value});
}

// Flag first, then value: SetHeight(0) on a new font matches the field already, yet must still
// make 0 an own value instead of the inherited height. The bracket joins the flag's change and the
// value's.
#define ZCL_FONT_SETTER(Field, Bit)              \
  BeginUpdate();                                 \
  Assigned(Bit);                                 \
  if (!(Value == Field)) {                       \
    Field = Value;                               \
    Changed(ZCLResourceChangeContent);           \
  }                                              \
  EndUpdate();

void TZCLResourceFont::SetName(const String& Value) { ZCL_FONT_SETTER(FName, rfavName) }
void TZCLResourceFont::SetHeight(Integer Value) { ZCL_FONT_SETTER(FHeight, rfavHeight) }
void TZCLResourceFont::SetQuality(TFontQuality Value) { ZCL_FONT_SETTER(FQuality, rfavQuality) }
void TZCLResourceFont::SetStyle(TFontStyles Value) { ZCL_FONT_SETTER(FStyle, rfavStyle) }
#undef ZCL_FONT_SETTER

void TZCLResourceFont::SetAssignedValues(TZCLResourceFontAssignedValues Value) {
  if (Value == FAssignedValues) return;
  BeginUpdate();
  // Resetting the colour may make DoResourceChanged edit FAssignedValues, so the new set is stored
  // afterwards. Other fields keep their old contents, which the getters ignore while the flag is
  // off.
  if (FAssignedValues.Contains(rfavColor) && !Value.Contains(rfavColor)) FColorResource->Reset();
  FAssignedValues = Value;
  Changed(ZCLResourceChangeContent);
  EndUpdate();
}

void TZCLResourceFont::DoAssign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    // A TFont colour has no alpha, so it is taken as opaque.
    SetColor(TAlphaColorHelper::FromColor(font->GetColor(), 255));
    SetHeight(font->GetHeight());
    SetStyle(font->GetStyle());
    SetQuality(font->GetQuality());
    SetName(font->GetName());
    return;
  }
  TZCLResource::DoAssign(Source);
}

// Source must be a font resource, as the cast is unchecked. The fields receive effective values,
// inherited ones included.
void TZCLResourceFont::DoAssignValue(TZCLResource* Source, bool /*AssignValue*/) {
  auto* source = static_cast<TZCLResourceFont*>(Source);
  FHeight = source->GetHeight();
  FName = source->GetName();
  FStyle = source->GetStyle();
  FQuality = source->GetQuality();
  SetColor(source->GetColor());
  // Copied last because SetColor turns on rfavColor, which the source may not have.
  FAssignedValues = source->FAssignedValues;
  Changed(ZCLResourceChangeContent);
}

void TZCLResourceFont::DoReset() {
  TZCLResource::DoReset();
  SetAssignedValues({});
}

// Only this exact class takes the shortcut; a descendant gets the full initialization unless it
// calls InitializeFont itself.
void TZCLResourceFont::Initialize() { InitializeFont(ClassType() == StaticClass()); }

void TZCLResourceFont::InitializeFont(bool ResetIsIdle) {
  // Created ahead of the early return, since most methods use the colour resource without a null
  // check.
  FColorResource = Create<TZCLResourceColor>(static_cast<TObject*>(this));
  // Made just now, a font is in the state a reset leaves, and what a reset reports is dropped
  // when construction ends: a skin makes thousands of fonts. A class whose reset does more says so.
  if (ResetIsIdle && FID.empty() && FDefaultID.empty() && FAssignedValues.Empty()) return;
  TZCLResource::Initialize();
}

void TZCLResourceFont::DoResourceChanged(TObject* Sender, TZCLResource* Resource) {
  TZCLResource::DoResourceChanged(Sender, Resource);
  if (!Resource) {
    FColorResource->RefreshReference();
  } else if (Resource == FColorResource) {
    // Written directly, as SetAssignedValues would reset the colour resource that is just
    // reporting its change.
    if (FColorResource->IsDefault()) FAssignedValues = FAssignedValues - TZCLResourceFontAssignedValues{rfavColor};
    Changed(ZCLResourceChangeContent);
  }
}

// Compares effective values, not flags: a font with an assigned height of -12 equals one that
// inherits -12, if the rest matches.
bool TZCLResourceFont::IsValueEqual(TZCLResource* Resource) {
  auto* other = static_cast<TZCLResourceFont*>(Resource);
  return GetHeight() == other->GetHeight() && GetName() == other->GetName() && GetStyle() == other->GetStyle() &&
         GetQuality() == other->GetQuality() && FColorResource->IsEqual(other->FColorResource);
}

// Together with IsColorIDStored this lets at most one of Color and ColorID be written; an
// identifier wins over the value.
bool TZCLResourceFont::IsColorStored() const {
  return FAssignedValues.Contains(rfavColor) && !FColorResource->IsIDStored() && !FColorResource->IsDefault();
}

bool TZCLResourceFont::IsColorIDStored() const {
  return FAssignedValues.Contains(rfavColor) && FColorResource->IsIDStored();
}

void TZCLResourceFont::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // Uses the same condition as the published ID, so a stream holds both entries or neither.
  Filer->DefineProperty(
      u"ID", [this](TReader* Reader) { SetID(Reader->ReadString()); },
      [this](TWriter* Writer) { Writer->WriteString(FID); }, IsIDStored());
}

void AssignCanvasFont(TCanvas* Canvas, TZCLResourceFont* Font) {
  AssignCanvasFont(Canvas, Font->GetFont());
  Canvas->GetFont()->SetColor(TAlphaColorHelper::ToColor(Font->GetColor()));
}
