/*
 * Shows a picture from the texture's own image set or, while FReference is set, from the texture
 * it refers to. Changes of target DPI, colouring, reference or image data end in UpdateImage,
 * which asks GetImage for the fitting image; SetImage then swaps the counted FCurrentImage and
 * recomputes FScaleDPI. Metrics and drawing read these two fields, so they are current once
 * UpdateImage has run. Methods that write image data call SetOverriden(true) first, because that
 * drops the reference and makes ReferenceChanged create the FImageSet they fill.
 */
#include "zcl/ui/ZCL.UI.Resources.Texture.h"

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

TZCLResourceTexture::~TZCLResourceTexture() {
  // Done here, while the object is still a texture: dropping the reference calls ReferenceChanged,
  // and from the base destructor that virtual call would no longer reach this class's override.
  if (!GetIsDestroying()) TZCLResourceTexture::BeforeDestruction();
  if (FCurrentImage) FCurrentImage->Release();
  FCurrentImage = nullptr;
  Free(FImageSet);
  FImageSet = nullptr;
}

void TZCLResourceTexture::BeforeDestruction() {
  TZCLResource::BeforeDestruction();
}

void TZCLResourceTexture::DeclareProperties(TClassDeclaration<TZCLResourceTexture>& D) {
  D.Property(u"ID", &TZCLResourceTexture::GetID, &TZCLResourceTexture::SetID)
      .Stored(&TZCLResourceTexture::IsIDStored);
  // Derived from the reference, so streaming it beside ID would store the same fact twice.
  D.Property(u"Overriden", &TZCLResourceTexture::GetOverriden, &TZCLResourceTexture::SetOverriden).Stored(false);
  D.Property(u"AllowColoration", &TZCLResourceTexture::GetAllowColoration, &TZCLResourceTexture::SetAllowColoration)
      .Default(TZCLBoolean::Default);
  D.Property(u"Scalable", &TZCLResourceTexture::GetScalable, &TZCLResourceTexture::SetScalable)
      .Default(TZCLBoolean::Default);
}

String TZCLResourceTexture::GetValueText() const {
  if (!IsEmpty()) return Format(u"%dx%d", {GetFrameWidth(), GetFrameHeight()});
  return u"No Image";
}

bool TZCLResourceTexture::IsValueStored() const {
  // An identifier that finds no resource still counts as a reference here, so the texture's set is
  // not taken for a value of its own.
  return (!FReference && FID.empty()) || FScalable != TZCLBoolean::Default;
}

void TZCLResourceTexture::ApplyColorSchema(const TZCLColorSchema& Schema) {
  if (Schema == FColorSchema) return;
  FColorSchema = Schema;
  // With a reference the schema is just remembered: GetImage passes the request on, and the
  // texture at the end of the chain tints with its own schema.
  UpdateImage();
}

// Passes the look-up to the owner, so a resource owned by this texture can resolve its identifier
// among the resources the owner knows.
TZCLResource* TZCLResourceTexture::GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) {
  IPtr<IZCLResourceProvider> provider;
  if (FOwner && Supports(FOwner, provider)) return provider->GetResource(ID, ResourceClass, Sender);
  return nullptr;
}

TZCLSkinImage* TZCLResourceTexture::GetImage(Integer ATargetDPI, TZCLBoolean AAllowColoration) {
  // A Default request takes this texture's choice before it is passed on. If A has coloration
  // False and refers to B, B is asked with False and answers from the default schema, whatever B's
  // own setting.
  if (FReference)
    return RefTexture()->GetImage(ATargetDPI,
                                  AAllowColoration != TZCLBoolean::Default ? AAllowColoration : FAllowColoration);
  if (!FImageSet) return nullptr;
  const bool tint = AAllowColoration != TZCLBoolean::Default ? AAllowColoration == TZCLBoolean::True
                                                             : IsImageColorationAllowed();
  return FImageSet->GetForSchema(ATargetDPI, tint ? FColorSchema : TZCLColorSchema::Default());
}

// The set stays the property of the texture that holds it, and a referenced one is gone for this
// texture once the reference is dropped.
TZCLSkinImageSet* TZCLResourceTexture::GetImageSet() const {
  return FReference ? RefTexture()->GetImageSet() : FImageSet;
}

void TZCLResourceTexture::Draw(TCanvas* Canvas, const TRect& R, Integer FrameIndex, bool Enabled, Byte Alpha) {
  if (!FCurrentImage) return;
  // An image of another DPI than the target's keeps its borders in proportion: a nine-part
  // image's border parts take the margins scaled as GetMargins reports them. Controls lay out
  // their content inside those scaled margins; borders drawn at the image's own size would leave
  // that content over a border of half or double the width (at 200 % and at 50 %): a skin with
  // only 96-DPI images, zoomed in the editor, would show its controls across its panels' edges.
  if (FScaleDPI != 96 && FCurrentImage->GetActualSizingMode() == ismMargins) {
    const TRect margins = GetMargins();
    FCurrentImage->Draw(Canvas, R, FrameIndex, Enabled, Alpha, &margins);
    return;
  }
  FCurrentImage->Draw(Canvas, R, FrameIndex, Enabled, Alpha);
}

// Hides a border by moving that side of the target outside R by its margin and clipping to R. With
// margins of 4, R from 0 to 100 and Borders 5 (left and right), the picture is drawn from -4 to
// 104 vertically, so its top and bottom borders fall outside the clip.
void TZCLResourceTexture::DrawClipped(TCanvas* Canvas, const TRect& R, Integer FrameIndex, Byte Borders) {
  const TRect m = GetMargins();
  if ((Borders & 15) == 15 || (m.Left == 0 && m.Top == 0 && m.Right == 0 && m.Bottom == 0)) {
    Draw(Canvas, R, FrameIndex, true, 255);
    return;
  }
  TRect target = R;
  if (!(Borders & 1)) target.Left -= m.Left;
  if (!(Borders & 2)) target.Top -= m.Top;
  if (!(Borders & 4)) target.Right += m.Right;
  if (!(Borders & 8)) target.Bottom += m.Bottom;
  HDC dc = Canvas->GetHandle();
  HRGN saved = nullptr;
  if (ClipRegionPush(dc, R, saved)) Draw(Canvas, target, FrameIndex, true, 255);
  ClipRegionPop(dc, saved);
}

// Frames lie side by side in a horizontal layout, so the image width is shared among them: 300
// pixels with 3 frames give 100, which is then scaled. In other layouts a frame is as wide as the
// image. The lower bound of 1 keeps a frame count of 0 from dividing by zero.
Integer TZCLResourceTexture::GetFrameWidth() const {
  if (!FCurrentImage) return 0;
  Integer w = FCurrentImage->GetWidth();
  if (FCurrentImage->GetLayout() == ilHorizontal) w /= std::max(FCurrentImage->GetFrameCount(), 1);
  return ScaleByDPI(w, FScaleDPI);
}

Integer TZCLResourceTexture::GetFrameHeight() const {
  if (!FCurrentImage) return 0;
  Integer h = FCurrentImage->GetHeight();
  if (FCurrentImage->GetLayout() == ilVertical) h /= std::max(FCurrentImage->GetFrameCount(), 1);
  return ScaleByDPI(h, FScaleDPI);
}

TRect TZCLResourceTexture::GetContentOffsets() const {
  return FCurrentImage ? ScaleRectByDPI(FCurrentImage->GetContentOffsets(), FScaleDPI) : TRect();
}

TRect TZCLResourceTexture::GetMargins() const {
  return FCurrentImage ? ScaleRectByDPI(FCurrentImage->GetMargins(), FScaleDPI) : TRect();
}

Integer TZCLResourceTexture::GetFrameCount() const { return FCurrentImage ? FCurrentImage->GetFrameCount() : 0; }

TZCLStretchMode TZCLResourceTexture::GetStretchMode() const {
  return FCurrentImage ? FCurrentImage->GetStretchMode() : TZCLStretchMode{};
}

bool TZCLResourceTexture::HasAlpha() const { return FCurrentImage && FCurrentImage->HasAlpha(); }

TZCLSkinImageHitTestMode TZCLResourceTexture::GetHitTestMode() const {
  return FCurrentImage ? FCurrentImage->GetHitTestMask() : ihtmOpaque;
}

bool TZCLResourceTexture::HitTest(const TRect& R, Integer X, Integer Y) {
  return !FCurrentImage || FCurrentImage->HitTest(R, X, Y);
}

// An image without width counts as empty too, so a set FCurrentImage does not yet mean there is
// something to show.
bool TZCLResourceTexture::IsEmpty() const { return !FCurrentImage || FCurrentImage->GetWidth() == 0; }

// True clears the identifier, which drops the reference and gives the texture its own set. False
// goes back to the default identifier; if that finds nothing, FReference stays null and
// GetOverriden still answers true.
void TZCLResourceTexture::SetOverriden(bool Value) { SetID(Value ? String() : FDefaultID); }

void TZCLResourceTexture::MakeUnique() {
  BeginUpdate();
  if (FReference || !FID.empty()) {
    // Copied before SetOverriden, which drops the reference: afterwards GetImageSet gives the new
    // set of this texture and the pictures shown until now are out of reach.
    TZCLSkinImageSet* source = GetImageSet();
    TObjectHolder<TZCLSkinImageSet> copy;
    if (source) {
      copy.Reset(Create<TZCLSkinImageSet>());
      copy->Assign(source);
    }
    SetOverriden(true);
    if (FImageSet && copy) FImageSet->Assign(copy.Get());
  }
  // Runs for a set that was already the texture's own as well, not just after the copy.
  if (FImageSet) FImageSet->MakeUnique();
  EndUpdate();
}

void TZCLResourceTexture::LoadFromBitmap(TBitmap* Bitmap) {
  SetOverriden(true);
  if (FImageSet) FImageSet->AssignBitmap(Bitmap, 96);
}

void TZCLResourceTexture::ImportFromResource(const void* Instance, StringView ResName, const TRect& ContentOffsets,
                                             const TRect& Margins, Integer FrameCount, TZCLSkinImageLayout Layout,
                                             TZCLStretchMode StretchMode) {
  SetOverriden(true);
  if (!FImageSet) return;
  // The set's lock holds its reports back, so the texture does not pick an image while the item
  // has its pixels but not yet its layout and margins.
  FImageSet->BeginUpdate();
  try {
    FImageSet->Clear();
    TZCLSkinImageSetItem* item = FImageSet->GetItem(0);
    TResourceStream stream(Instance, ResName, u"BITMAP");
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    item->LoadFromBitmap(&bitmap);
    item->SetLayout(Layout);
    item->SetFrameCount(FrameCount);
    item->SetContentOffsets(ContentOffsets);
    item->SetMargins(Margins);
    item->SetStretchMode(StretchMode);
  } catch (...) {
    // The lock must be closed on this path too, or the set would stay silent after a failed load.
    FImageSet->EndUpdate();
    throw;
  }
  FImageSet->EndUpdate();
}

void TZCLResourceTexture::InitializeFromResource(const String& ID, const void* Instance, StringView ResName,
                                                 const TRect& ContentOffsets, const TRect& Margins, Integer FrameCount,
                                                 TZCLSkinImageLayout Layout, TZCLStretchMode StretchMode) {
  // Must come before the import. It may set the identifier to ID, and the import's
  // SetOverriden(true) clears it again while FDefaultID stays; the other way round, a found ID
  // would make ReferenceChanged free the imported images.
  InitializeDefault(ID);
  ImportFromResource(Instance, ResName, ContentOffsets, Margins, FrameCount, Layout, StretchMode);
}

void TZCLResourceTexture::SetAllowColoration(TZCLBoolean Value) {
  if (Value == FAllowColoration) return;
  FAllowColoration = Value;
  UpdateImage();
}

void TZCLResourceTexture::SetScalable(TZCLBoolean Value) {
  if (Value == FScalable) return;
  FScalable = Value;
  UpdateScaleDPI();
}

bool TZCLResourceTexture::IsColorationAllowed() const {
  if (FAllowColoration != TZCLBoolean::Default) return FAllowColoration == TZCLBoolean::True;
  return FReference ? RefTexture()->IsColorationAllowed() : IsImageColorationAllowed();
}

bool TZCLResourceTexture::IsImageColorationAllowed() const {
  TZCLSkinImageSet* set = GetImageSet();
  // Asks the item that fits 96 DPI whatever the target DPI is, so the answer does not depend on
  // the monitor. Without a set or an item, coloration is allowed.
  TZCLSkinImageSetItem* best = set ? set->GetBestFit(96) : nullptr;
  return !best || best->GetAllowColoration();
}

bool TZCLResourceTexture::IsScalable() const {
  if (FScalable != TZCLBoolean::Default) return FScalable == TZCLBoolean::True;
  return FReference ? RefTexture()->IsScalable() : true;
}

TZCLColorSchema TZCLResourceTexture::GetActualColorSchema() const {
  // The texture's own False wins over the reference; otherwise the referenced texture answers, as
  // its schema tints the images shown here.
  if (FAllowColoration == TZCLBoolean::False) return TZCLColorSchema::Default();
  if (FReference) return RefTexture()->GetActualColorSchema();
  return IsColorationAllowed() ? FColorSchema : TZCLColorSchema::Default();
}

// A source that is no resource, such as an image set, becomes the texture's own data, and null
// empties it. Resources go to the inherited method, which compares their kinds.
void TZCLResourceTexture::DoAssign(TPersistent* Source) {
  if (!Source || !dynamic_cast<TZCLResource*>(Source)) {
    SetOverriden(true);
    if (FImageSet) {
      if (Source)
        FImageSet->Assign(Source);
      else
        FImageSet->Clear();
    }
    return;
  }
  TZCLResource::DoAssign(Source);
}

void TZCLResourceTexture::DoAssignValue(TZCLResource* Source, bool AssignValue) {
  auto* source = static_cast<TZCLResourceTexture*>(Source);
  SetAllowColoration(source->FAllowColoration);
  SetScalable(source->FScalable);
  if (AssignValue) {
    // Set without UpdateImage: the set's change report, through ImageSetChanged, picks the image
    // under the new schema.
    FColorSchema = source->FColorSchema;
    if (FImageSet) {
      if (TZCLSkinImageSet* set = source->GetImageSet())
        FImageSet->Assign(set);
      else
        FImageSet->Clear();
    }
  } else {
    ApplyColorSchema(source->FColorSchema);
  }
}

// A derived class may reset more than this one does, so it takes the full reset.
void TZCLResourceTexture::Initialize() { InitializeTexture(ClassType() == StaticClass()); }

void TZCLResourceTexture::InitializeTexture(bool ResetIsIdle) {
  FScalable = TZCLBoolean::Default;
  FScaleDPI = 96;
  // As a font's: a new texture is in the state a reset leaves, and the reset's report is dropped.
  if (!ResetIsIdle || !FID.empty() || !FDefaultID.empty()) TZCLResource::Initialize();
  // Called directly because a new texture's null reference is no change to SetReference, yet the
  // texture needs its own image set.
  ReferenceChanged();
}

void TZCLResourceTexture::ReferenceChanged() {
  Changed(ZCLResourceChangeContent);
  if (FReference) {
    // FCurrentImage may still be an item of this set; the count taken in SetImage holds it until
    // UpdateImage replaces it. The set's own pictures are lost here.
    Free(FImageSet);
    FImageSet = nullptr;
  } else if (!FImageSet && !GetIsDestroying()) {
    FImageSet = new TZCLSkinImageSet;
    FImageSet->OnChange = {this, &TZCLResourceTexture::ImageSetChanged};
  }
  UpdateImage();
}

void TZCLResourceTexture::DoResourceChanged(TObject* Sender, TZCLResource* Resource) {
  TZCLResource::DoResourceChanged(Sender, Resource);
  UpdateImage();
}

void TZCLResourceTexture::DoTargetDPIChanged() {
  TZCLResource::DoTargetDPIChanged();
  UpdateImage();
}

bool TZCLResourceTexture::IsValueEqual(TZCLResource* Resource) {
  TZCLSkinImageSet* a = GetImageSet();
  TZCLSkinImageSet* b = static_cast<TZCLResourceTexture*>(Resource)->GetImageSet();
  if (!a || !b) return a == b;
  return a->Equals(b);
}

void TZCLResourceTexture::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      u"Data",
      [this](TStream* Stream) {
        // Makes sure there is an own set to load into, even if an identifier was read before.
        SetOverriden(true);
        if (FImageSet) FImageSet->LoadFromStream(*Stream);
      },
      [this](TStream* Stream) {
        if (FImageSet) FImageSet->SaveToStream(*Stream);
      },
      !FReference && FID.empty() && FImageSet && !FImageSet->IsEmpty());
}

void TZCLResourceTexture::UpdateImage() {
  if (GetIsDestroying()) return;
  SetImage(GetImage(FTargetDPI, FAllowColoration));
}

// The cast is unchecked, so an override of the virtual GetImage must also return a
// TZCLSkinImageSetItem or null.
void TZCLResourceTexture::SetImage(TZCLSkinImage* Image) {
  auto* item = static_cast<TZCLSkinImageSetItem*>(Image);
  BeginUpdate();
  if (item != FCurrentImage) {
    if (item) item->AddRef();
    if (FCurrentImage) FCurrentImage->Release();
    FCurrentImage = item;
    Changed(ZCLResourceChangeContent);
  }
  // Needed for an unchanged image too: the same image may serve several target DPIs, each with
  // another scale.
  UpdateScaleDPI();
  EndUpdate();
}

// Expresses the scale from image to target as a DPI against 96. A 96-DPI image at target 144 gives
// 144, or 150 %; a 192-DPI image at the same target gives 72, or 75 %. A texture that is not
// scalable stays at 96, its own size.
void TZCLResourceTexture::UpdateScaleDPI() {
  if (!FCurrentImage) return;
  FScaleDPI = IsScalable() ? MulDiv(96, FTargetDPI, FCurrentImage->GetDPI()) : 96;
}

void TZCLResourceTexture::ImageSetChanged(TObject* /*Sender*/, TZCLPersistentChanges /*Changes*/) {
  BeginUpdate();
  UpdateImage();
  // Reported even if the same item is picked again, since its pixels or margins may have changed.
  Changed(ZCLResourceChangeContent);
  EndUpdate();
}

// ---- TZCLGlyph ---------------------------------------------------------------------------------------

void TZCLGlyph::DeclareProperties(TClassDeclaration<TZCLGlyph>& D) {
  D.Property(u"FrameIndex", &TZCLGlyph::GetFrameIndex, &TZCLGlyph::SetFrameIndex).Default(0);
}

void TZCLGlyph::Draw(TCanvas* Canvas, const TRect& R, bool Enabled, Byte Alpha) {
  TZCLSkinImage* image = GetCurrentImage();
  if (!image || image->Empty() || R.IsEmpty()) return;
  const TSize size = image->GetFrameRect(FFrameIndex).Size();
  if (size.cx <= 0 || size.cy <= 0) return;
  TZCLDib dib(size.cx, size.cy);
  dib.Reset();
  // Drawn opaque here, because Alpha is applied once, when the finished frame is blended into R.
  image->Draw(dib.GetCanvas(), TRect(0, 0, size.cx, size.cy), FFrameIndex, Enabled, 255);
  dib.DrawBlend(Canvas, R, Alpha, true);
}

void TZCLGlyph::SetFrameIndex(Integer Value) {
  Value = std::max(Value, 0);
  // With 4 frames, 7 becomes 3. While there is no image the upper bound is left out, so an index
  // read before the image data is kept.
  if (!IsEmpty()) Value = std::min(Value, std::max(GetFrameCount() - 1, 0));
  if (Value == FFrameIndex) return;
  FFrameIndex = Value;
  Changed(ZCLResourceChangeColorSchema);
}

void TZCLGlyph::DoChanged(TZCLPersistentChanges Changes) {
  TZCLResourceTexture::DoChanged(Changes);
  // A new image may have fewer frames. If the index is cut, SetFrameIndex reports a change and
  // comes back here, and the second pass ends because the index then fits.
  SetFrameIndex(FFrameIndex);
}
