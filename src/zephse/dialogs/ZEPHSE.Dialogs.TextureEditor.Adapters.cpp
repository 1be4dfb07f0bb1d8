/*
 * Lets one texture editor work on different kinds of values: bitmaps, image sets, resource
 * textures and full textures. The factory picks an adapter by the value's class; the adapter loads
 * the value into a working texture and a backup, reports changes of the working one, and writes
 * either of them back through the same store method. The helper functions rearrange frames, move
 * images through the clipboard and find or fill scale factors for which a set has no image of its
 * own. The dialog at the end asks which of those factors a new image is for.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"

#include <algorithm>
#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Clipboard.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"

// ---- the adapter ---------------------------------------------------------------------------------

TZEPHSETextureEditorValueAdapter::~TZEPHSETextureEditorValueAdapter() {
  Free(FBackup);
  Free(FTexture);
}

// Loading waits until here because each kind of adapter overrides LoadFromValue, and a C++ base
// constructor cannot reach the override of a derived class. The backup is loaded from the value
// separately and has no change event, so it keeps the state from before the editing.
void TZEPHSETextureEditorValueAdapter::AfterConstruction() {
  inherited::AfterConstruction();
  FTexture = Create<TZSETexture>(static_cast<TObject*>(this), TZSETextureChangeEvent(this, &TZEPHSETextureEditorValueAdapter::TextureChanged));
  FBackup = Create<TZSETexture>(static_cast<TObject*>(this));
  LoadFromValue(FTexture, FValue);
  LoadFromValue(FBackup, FValue);
}

void TZEPHSETextureEditorValueAdapter::ApplyTo(TPersistent* Value) {
  // Value may be another object than the edited one, but must be of exactly the same class: the
  // StoreToValue overrides cast it without a test of their own.
  if (!Value || !FValue || Value->ClassType() != FValue->ClassType())
    throw EInvalidOperation(ClassName() + u".ApplyTo");
  StoreToValue(FTexture, Value);
}

// Writes the backup through the same path as ApplyTo, so it restores just what StoreToValue
// carries.
void TZEPHSETextureEditorValueAdapter::Cancel() { StoreToValue(FBackup, FValue); }

TZCLResourceClass TZEPHSETextureEditorValueAdapter::GetResourceClass() const {
  // Null for values that are not resources, such as bitmaps.
  return dynamic_cast<TZCLResource*>(FValue) ? FValue->ClassType() : nullptr;
}

TZCLResource* TZEPHSETextureEditorValueAdapter::GetResource(const String& ID, TZCLResourceClass ResourceClass,
                                                             TObject* Sender) {
  // References of the working texture and the backup resolve in the current theme; without a
  // manager or a theme nothing is found.
  TZSESkinTheme* theme = SkinManager() ? SkinManager()->GetTheme() : nullptr;
  return theme ? theme->GetResource(ID, ResourceClass, Sender) : nullptr;
}

void TZEPHSETextureEditorValueAdapter::DoChanged(TZCLPersistentChanges) {
  if (OnChange) OnChange(this);
}

void TZEPHSETextureEditorValueAdapter::TextureChanged(TObject*, TZSETexture*) {
  // Changes reported while the adapter is being destroyed are dropped, so OnChange never gets a
  // half-destroyed object.
  if (!GetIsDestroying()) Changed(1);
}

// ---- the kinds of values ---------------------------------------------------------------------------

void TZEPHSETextureEditorBitmapValueAdapter::LoadFromValue(TZSETexture* Texture, TPersistent* Value) {
  Texture->Assign(Value);
}

// A bitmap holds one image, so only the set's best fit for the target DPI is written and the other
// images are not. Without a usable image the bitmap becomes 0 x 0.
void TZEPHSETextureEditorBitmapValueAdapter::StoreToValue(TZSETexture* Texture, TPersistent* Value) {
  auto* bitmap = static_cast<TBitmap*>(Value);
  TZCLSkinImageSet* set = Texture->GetImageSet();
  TZCLSkinImage* image = set ? set->GetBestFit(Texture->GetTargetDPI()) : nullptr;
  if (image && !image->Empty())
    image->SaveToBitmap(bitmap);
  else
    bitmap->SetSize(0, 0);
}

void TZEPHSETextureEditorSkinImageSetValueAdapter::LoadFromValue(TZSETexture* Texture, TPersistent* Value) {
  Texture->Assign(Value);
}

void TZEPHSETextureEditorSkinImageSetValueAdapter::StoreToValue(TZSETexture* Texture, TPersistent* Value) {
  // A texture without an image set leaves the value unchanged.
  if (TZCLSkinImageSet* set = Texture->GetImageSet()) static_cast<TZCLSkinImageSet*>(Value)->Assign(set);
}

TZEPHSETextureEditorFeatures TZEPHSETextureEditorResourceTextureValueAdapter::GetFeatures() {
  return {tefImageSet, tefSizing, tefContentOffsets, tefScalable};
}

void TZEPHSETextureEditorResourceTextureValueAdapter::AssignParams(TZCLResourceTexture* Source,
                                                                   TZCLResourceTexture* Target) {
  // The ID comes first, because the reference tested below follows from it.
  Target->SetID(Source->GetID());
  // Only a texture that refers to nothing (or to an item that is not there) holds images.
  if (!Target->GetReference()) {
    TZCLSkinImageSet* source = Source->GetImageSet();
    TZCLSkinImageSet* target = Target->GetImageSet();
    // When both textures use the same set object there is nothing to copy.
    if (source && target && source != target) target->Assign(source);
  }
  Target->SetAllowColoration(Source->GetAllowColoration());
  Target->SetScalable(Source->GetScalable());
}

void TZEPHSETextureEditorResourceTextureValueAdapter::LoadFromValue(TZSETexture* Texture, TPersistent* Value) {
  // Groups the property changes into one update. The catch branch closes it too, as an exception
  // would otherwise leave the texture locked in its update state.
  Texture->BeginUpdate();
  try {
    AssignParams(static_cast<TZCLResourceTexture*>(Value), Texture);
  } catch (...) {
    Texture->EndUpdate();
    throw;
  }
  Texture->EndUpdate();
}

// The mirror of LoadFromValue: the working texture is the source and the edited value is the one
// locked during the update.
void TZEPHSETextureEditorResourceTextureValueAdapter::StoreToValue(TZSETexture* Texture, TPersistent* Value) {
  auto* target = static_cast<TZCLResourceTexture*>(Value);
  target->BeginUpdate();
  try {
    AssignParams(Texture, target);
  } catch (...) {
    target->EndUpdate();
    throw;
  }
  target->EndUpdate();
}

TZEPHSETextureEditorFeatures TZEPHSETextureEditorTextureValueAdapter::GetFeatures() {
  TZEPHSETextureEditorFeatures result = inherited::GetFeatures();
  result.Include(tefColoration);
  // Hit test, cover and mask are offered only where the texture supports them. The set is read
  // from the working texture, which got it from the value in AssignParams.
  const TZSETextureAssignedValues supported = GetTexture()->GetSupportedValues();
  if (supported.Contains(atavHitTest)) result.Include(tefHitTest);
  if (supported.Contains(atavCover)) result.Include(tefCover);
  if (supported.Contains(atavMask)) result.Include(tefMask);
  return result;
}

void TZEPHSETextureEditorTextureValueAdapter::AssignParams(TZCLResourceTexture* Source,
                                                           TZCLResourceTexture* Target) {
  // Has to run first: it brings the images, and the frame count read below depends on them.
  inherited::AssignParams(Source, Target);
  auto* source = static_cast<TZSETexture*>(Source);
  auto* target = static_cast<TZSETexture*>(Target);
  const Integer last = target->GetFrameCount() - 1;
  // Keeps a frame index within -1 and the last frame of the target. With 4 frames, 6 becomes 3 and
  // -5 becomes -1; with no frames every index becomes -1. The inner max keeps the upper bound from
  // falling below -1, which std::clamp does not allow.
  auto limit = [last](Integer Index) { return std::clamp(Index, -1, std::max(last, -1)); };
  target->SetSupportedValues(source->GetSupportedValues());
  target->SetColor(source->GetColor());
  target->SetColorID(source->GetColorID());
  target->SetColorMode(source->GetColorMode());
  target->SetHitTestMode(source->GetHitTestMode());
  target->SetHitTestMaskFrameIndex(limit(source->GetHitTestMaskFrameIndex()));
  target->SetMaskMode(source->GetMaskMode());
  target->SetMaskFrameIndex(limit(source->GetMaskFrameIndex()));
  target->SetCoverFrameIndex(limit(source->GetCoverFrameIndex()));
  // Set last, so that the source's set stands whatever the setters above may have marked as
  // assigned.
  target->SetAssignedValues(source->GetAssignedValues());
}

TZEPHSETextureEditorValueAdapter* TZEPHSETextureEditorValueAdapters::Create(TPersistent* Value) {
  // Bitmaps are matched with their descendants, the classes below only exactly, so a class derived
  // from one of those ends in the exception, and so does null. The leading :: is needed because
  // this method's own name hides the global Create.
  if (dynamic_cast<TBitmap*>(Value)) return ::Create<TZEPHSETextureEditorBitmapValueAdapter>(Value);
  TClass cls = Value ? Value->ClassType() : nullptr;
  if (cls == TZSETexture::StaticClass()) return ::Create<TZEPHSETextureEditorTextureValueAdapter>(Value);
  if (cls == TZCLResourceTexture::StaticClass() || cls == TZCLGlyph::StaticClass())
    return ::Create<TZEPHSETextureEditorResourceTextureValueAdapter>(Value);
  if (cls == TZCLSkinImageSet::StaticClass()) return ::Create<TZEPHSETextureEditorSkinImageSetValueAdapter>(Value);
  throw EInvalidArgument(u"TZEPHSETextureEditorValueAdapters");
}

// ---- image utilities -------------------------------------------------------------------------------

void TZEPHSETextureEditorHelper::ConvertLayout(TZCLSkinImage* Image) {
  // Turns a stacked strip into a side-by-side one and back, by copying frame after frame. Any
  // layout other than ilVertical is treated as horizontal.
  const Integer n = std::max(Image->GetFrameCount(), 1);
  const Integer w = Image->FrameWidth();
  const Integer h = Image->FrameHeight();
  const bool vertical = Image->GetLayout() == ilVertical;
  TBitmap source;
  Image->SaveToBitmap(&source);
  TBitmap target;
  target.SetPixelFormat(TPixelFormat::pf32bit);
  target.SetAlphaFormat(afPremultiplied);
  // Three stacked frames of 16 x 10 form a strip of 16 x 30 and become 48 x 10; frame 1 then lands
  // at x from 16 to 32.
  target.SetSize(vertical ? n * w : w, vertical ? h : n * h);
  for (Integer i = 0; i < n; ++i) {
    const TRect from = Image->GetFrameRect(i);
    const TRect to = vertical ? TRect(i * w, 0, (i + 1) * w, h) : TRect(0, i * h, w, (i + 1) * h);
    target.GetCanvas()->CopyRect(to, source.GetCanvas(), from);
  }
  // Pixels and layout change within one update, since the new pixels read with the old layout
  // would give wrong frames.
  Image->BeginUpdate();
  try {
    Image->LoadFromBitmap(&target);
    Image->SetLayout(vertical ? ilHorizontal : ilVertical);
  } catch (...) {
    Image->EndUpdate();
    throw;
  }
  Image->EndUpdate();
}

bool TZEPHSETextureEditorHelper::CanConvertLayout(TZCLSkinImage* Image) { return Image && Image->GetFrameCount() > 1; }

void TZEPHSETextureEditorHelper::CopyToClipboard(TZCLSkinImage* Image) {
  TMemoryStream png;
  // Encoded before the clipboard is opened, so an image that cannot be encoded leaves the
  // clipboard's content alone.
  Image->SaveToStreamAs(png, TZCLImageFormatPNG::Class());
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  try {
    clipboard->Clear();
    clipboard->SetBuffer(TZCLImageTools::PngClipboardFormat(), png.GetMemory(), static_cast<size_t>(png.GetSize()));
  } catch (...) {
    clipboard->Close();
    throw;
  }
  clipboard->Close();
}

void TZEPHSETextureEditorHelper::PasteFromClipboard(TZCLSkinImage* Image) {
  TClipboard* clipboard = Clipboard();
  // Loaded into a copy first: bad data leaves the image untouched.
  TObjectHolder<TZCLSkinImage> loaded;
  clipboard->Open();
  try {
    // PNG data is preferred to a plain bitmap when both are there. Windows keeps ownership of
    // clipboard handles, so the data has to be read before the clipboard is closed.
    if (HGLOBAL png = clipboard->GetAsHandle(TZCLImageTools::PngClipboardFormat())) {
      TZCLGlobalMemoryStream stream(png);
      stream.SetPosition(0);
      loaded.Reset(::Create<TZCLSkinImage>());
      loaded->LoadFromStream(stream);
    } else if (clipboard->HasFormat(CF_BITMAP)) {
      TBitmap bitmap;
      bitmap.Assign(clipboard);
      loaded.Reset(::Create<TZCLSkinImage>());
      loaded->LoadFromBitmap(&bitmap);
    }
  } catch (...) {
    clipboard->Close();
    throw;
  }
  clipboard->Close();
  // Neither format was on the clipboard; the image stays as it is.
  if (!loaded) return;
  Image->BeginUpdate();
  try {
    Image->Assign(loaded.Get());
  } catch (...) {
    Image->EndUpdate();
    throw;
  }
  Image->EndUpdate();
}

std::vector<TZEPHSEMissingScaleFactor> TZEPHSETextureEditorHelper::GetMissingScaleFactors(TZCLSkinImageSet* Set) {
  std::vector<TZEPHSEMissingScaleFactor> result;
  // Walks the enumeration by number, so the factors from sf100 to sf500 have to stay consecutive.
  for (Integer f = sf100; f <= sf500; ++f) {
    const auto factor = static_cast<TZSEScaleFactor>(f);
    const Integer dpi = ScaleFactorToDPI(factor);
    TZCLSkinImageSetItem* best = Set ? Set->GetBestFit(dpi) : nullptr;
    // GetBestFit may return an image of another density, so only an exact match counts as present.
    // If the best fit for 144 DPI is a 192 DPI image, the factor of 144 is reported missing. For a
    // null set every factor is missing.
    if (!best || best->GetDPI() != dpi) result.push_back({ScaleFactorToText(factor), factor});
  }
  return result;
}

bool TZEPHSETextureEditorHelper::HasMissingScaleFactors(TZCLSkinImageSet* Set) {
  return !GetMissingScaleFactors(Set).empty();
}

TRect TZEPHSETextureEditorHelper::ScaleRect(const TRect& R, Integer Numerator, Integer Denominator) {
  // Scales the four values one by one, which suits margins as well as rectangles. MulDiv rounds to
  // the nearest integer: a margin of 3 taken from 96 to 144 DPI is 4.5 and becomes 5.
  return TRect(MulDiv(R.Left, Numerator, Denominator), MulDiv(R.Top, Numerator, Denominator),
               MulDiv(R.Right, Numerator, Denominator), MulDiv(R.Bottom, Numerator, Denominator));
}

void TZEPHSETextureEditorHelper::AssignScaled(TZCLSkinImageSetItem* Image, TZCLSkinImageSetItem* Base) {
  // Both densities are read before Assign overwrites the one of Image.
  const Integer dpi = Image->GetDPI(), baseDPI = Base->GetDPI();
  Image->Assign(Base);
  Image->SetDPI(dpi);  // an item's assignment takes the source's density too
  // A frame of 16 x 16 at 96 DPI becomes 24 x 24 at 144 DPI.
  Image->SetFrameSize(TSize(MulDiv(Base->FrameWidth(), dpi, baseDPI), MulDiv(Base->FrameHeight(), dpi, baseDPI)));
  // Resizing stacks the frames; the copy keeps the base's layout.
  if (Base->GetLayout() == ilHorizontal) {
    // Several frames need their pixels moved back side by side; a single frame looks the same in
    // both layouts, so setting the value is enough.
    if (Image->GetFrameCount() > 1)
      ConvertLayout(Image);
    else
      Image->SetLayout(ilHorizontal);
  }
  // Taken from Base again and not from Image, so that nothing the resizing did to the copy's
  // values is scaled a second time.
  Image->SetContentOffsets(ScaleRect(Base->GetContentOffsets(), dpi, baseDPI));
  Image->SetMargins(ScaleRect(Base->GetMargins(), dpi, baseDPI));
  Image->SetTiledAreas(Base->GetTiledAreas());
}

void TZEPHSETextureEditorHelper::PopulateImageSetCombo(TZCLComboBox* Combo, TZCLSkinImageSet* Set) {
  Combo->GetItems()->BeginUpdate();
  Combo->GetItems()->Clear();
  // Each entry carries the set's item itself, so the list has to be filled again after the set's
  // items change. A null set leaves it empty.
  for (Integer i = 0; Set && i < Set->GetCount(); ++i)
    Combo->AddItem(Set->GetItem(i)->ToString(), Set->GetItem(i));
  Combo->GetItems()->EndUpdate();
  if (Combo->GetButtons()->GetCount() > 0) Combo->GetButtons()->GetItem(0)->SetEnabled(HasMissingScaleFactors(Set));
  // The second button needs at least two images in the set.
  if (Combo->GetButtons()->GetCount() > 1)
    Combo->GetButtons()->GetItem(1)->SetEnabled(Set && Set->GetCount() > 1);
}

// ---- the scale-factor question -------------------------------------------------------------------

void TZEPHSETextureScaleFactorSelector::PrepareFactors(const String& Caption, TZCLSkinImageSet* Set) {
  // The entries of the list follow the order of FFactors, and Execute uses the chosen index to
  // look the factor up there.
  FFactors = TZEPHSETextureEditorHelper::GetMissingScaleFactors(Set);
  TObjectHolder<TZCLStringList> items(::Create<TZCLStringList>());
  for (const TZEPHSEMissingScaleFactor& f : FFactors) items->Add(f.Text);
  FScaleBox = ::Create<TZCLCheckBox>(static_cast<TComponent*>(this));
  FScaleBox->SetName(u"cbScale");
  FScaleBox->SetParent(this);
  FScaleBox->SetCaption(LangGet(u"ZEPHSETextureEditorForm", u"C1", u"Scale the base image"));
  // Called after the check box exists, so that a layout made from here on can place it. With no
  // missing factor nothing is preselected.
  Prepare(Caption, ZEPHSEMessage(39, u"Choose the DPI of the new image:"), items.Get(), FFactors.empty() ? -1 : 0);
}

void TZEPHSETextureScaleFactorSelector::CalculateLayout(TRect& R) {
  // The base places the prompt, the selection and the buttons (its R.Top then is the buttons'
  // row); the check box takes that row and the buttons move below it.
  TZCLSelectQueryDialog::CalculateLayout(R);
  // A layout can be asked for before PrepareFactors has created the check box; the base's
  // placement then stands.
  if (!FScaleBox) return;
  FScaleBox->SetBounds(R.Left, R.Top, R.Width(), Scaled(19));
  // At 100 % the buttons move down by 19 + 10 = 29 pixels. The second call goes past the direct
  // base to the input dialog, so the buttons are placed again at the new R.Top without running the
  // selection's layout twice.
  R.Top += Scaled(19) + Scaled(10);
  TZCLCustomInputDialog::CalculateLayout(R);
}

bool TZEPHSETextureScaleFactorSelector::Execute(const String& Caption, TZCLSkinImageSet* Set, TZSEScaleFactor& Factor,
                                                bool& Scale, HWND Owner) {
  return ExecuteDialog<TZEPHSETextureScaleFactorSelector>(
      Owner, [&](TZEPHSETextureScaleFactorSelector* Dialog) { Dialog->PrepareFactors(Caption, Set); },
      [&](TZEPHSETextureScaleFactorSelector* Dialog, bool Confirmed) {
        const Integer index = Dialog->GetComboBox()->GetItemIndex();
        // Factor and Scale are written only for a confirmed choice from the list; otherwise they
        // keep the caller's values.
        if (!Confirmed || index < 0 || index >= Integer(Dialog->FFactors.size())) return;
        Factor = Dialog->FFactors[size_t(index)].Factor;
        Scale = Dialog->FScaleBox->GetChecked();
      });
}

namespace detail {
void TextureEditorAdaptersInit() { RegisterClasses({TZEPHSETextureScaleFactorSelector::StaticClass()}); }
}  // namespace detail
