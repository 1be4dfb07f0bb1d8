/*
 * Holds image lists that know the DPI their images were made for, stores them compressed within
 * their owner, and exchanges a form's lists for variants suited to its DPI and theme. Bitmaps
 * enter through LoadFromBitmap and AddBitmap, which cut a sheet into cells of the list's size, and
 * a stored list through ReadData, which reads what WriteData wrote. The free functions size and
 * draw items of other image list classes too, but scale the size just for a scalable
 * TZCLImageList. The replacer works from component names and published properties, so a variant
 * must have the same owner as the list it replaces.
 */
#include "zcl/ui/ZCL.UI.ImageList.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "os/OS.Codecs.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.ZLib.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {
// ReadData compares the first four bytes of its data with these two: the first marks the form
// WriteData compresses, the second is refused.
constexpr char CompressedSignature[4] = {'L', 'I', 'C', 'Z'};
constexpr char ForeignSignature[4] = {'L', 'I', 'a', 'L'};
// Must stay ascending: FindReplacement walks it from the end to meet the nearest lower DPI first.
constexpr Integer StandardDPIs[] = {96, 120, 144, 168, 192, 216, 240, 288};
// Stands for transparency where a bitmap has no alpha. Red and blue are equal, so the value is the
// same in either byte order.
constexpr TColor Magenta = static_cast<TColor>(0xFF00FF);

// Copies a cell of Source (straight pixels) into a Width x Height image, nearest pixel when the
// sizes differ.
void CopyCell(const TZCLPixel32DynArray& Source, Integer SourceWidth, const TRect& Cell, TZCLPixel32DynArray& Target,
              Integer Width, Integer Height) {
  // Cleared first, so an empty cell yields a fully transparent image.
  Target.assign(size_t(Width) * Height, TZCLPixel32{0, 0, 0, 0});
  const Integer cw = Cell.Width(), ch = Cell.Height();
  if (cw <= 0 || ch <= 0) return;
  for (Integer y = 0; y < Height; ++y) {
    // Going from 32 rows to 16, row 5 reads source row 10; from 16 to 32 it reads row 2. The
    // product is taken in 64 bits so that it cannot overflow.
    const Integer sy = Cell.Top + (ch == Height ? y : Integer(Int64(y) * ch / Height));
    for (Integer x = 0; x < Width; ++x) {
      const Integer sx = Cell.Left + (cw == Width ? x : Integer(Int64(x) * cw / Width));
      Target[size_t(y) * Width + x] = Source[size_t(sy) * SourceWidth + sx];
    }
  }
}
}  // namespace

// ---- TZCLImageList ----------------------------------------------------------------------------

void TZCLImageList::DeclareProperties(TClassDeclaration<TZCLImageList>& D) {
  // SourceDPI already carries this, with 0 for a list that is not scalable, so storing both would
  // be redundant.
  D.Property(u"Scalable", &TZCLImageList::GetScalable, &TZCLImageList::SetScalable).Stored(false);
  // The default is the value a new list starts with, so that a list that is not scalable (0)
  // keeps that when it is stored and read back.
  D.Property(u"SourceDPI", &TZCLImageList::GetSourceDPI, &TZCLImageList::SetSourceDPI).Default(96);
}

void TZCLImageList::Initialize() {
  try {
    FSourceDPI = 96;
    inherited::Initialize();
    TComponent* owner = GetOwner();
    const bool reading =
        owner && (owner->GetComponentState().Contains(csReading) || owner->GetComponentState().Contains(csLoading));
    // While the owner is being read the depth is left to the stream; a list created in code starts
    // with 32 bits and thus with alpha.
    if (!reading) SetColorDepth(cd32Bit);
  } catch (...) {
  }
}

void TZCLImageList::SetSourceDPI(Integer Value) {
  // 0 passes unclamped because it means not scalable. Other values are limited: 72 becomes 96 and
  // 600 becomes 480.
  if (Value != 0) Value = std::clamp(Value, 96, 480);
  if (FSourceDPI == Value) return;
  FSourceDPI = Value;
  Change();
}

void TZCLImageList::SetScalable(bool Value) {
  // Switching on a list that is already scalable must not reset its DPI: one at 144 stays at 144.
  if (GetScalable() == Value) return;
  FSourceDPI = Value ? 96 : 0;
  Change();
}

Integer TZCLImageList::AddBitmap(TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->GetEmpty() || GetWidth() <= 0 || GetHeight() <= 0) return -1;
  // The divisions drop an incomplete cell: a sheet 100 wide with images 16 wide has 6 columns. A
  // sheet smaller than one image gives 0, and AddSliced returns -1.
  if (IsBitmap32(Bitmap)) return AddSliced(Bitmap, Bitmap->GetWidth() / GetWidth(), Bitmap->GetHeight() / GetHeight());
  TZCLBitmap copy;
  // The magenta is replaced in a copy, so the caller's bitmap stays as it is.
  copy.Assign(Bitmap);
  copy.MakeTransparent(Magenta);
  return AddSliced(&copy, copy.GetWidth() / GetWidth(), copy.GetHeight() / GetHeight());
}

Integer TZCLImageList::AddSliced(TBitmap* Bitmap, Integer Columns, Integer Rows) {
  if (!Bitmap || Columns <= 0 || Rows <= 0) return -1;
  // A single row goes to the list whole, which splits a strip by its own image width.
  if (Rows == 1) {
    Add(Bitmap);
    return GetCount() - 1;
  }
  const TZCLPixel32DynArray pixels = ReadBitmapPixels(Bitmap);
  // The cell size comes from the sheet, not from the list; CopyCell resizes when they differ.
  const Integer cellWidth = Bitmap->GetWidth() / Columns, cellHeight = Bitmap->GetHeight() / Rows;
  TZCLBitmap cell(GetWidth(), GetHeight());
  TZCLPixel32DynArray cellPixels;
  Integer last = -1;
  BeginUpdate();
  try {
    // Row by row, so in a sheet of 3 columns the cell at row 1, column 2 becomes the sixth image
    // added. The result is the index of the last one.
    for (Integer row = 0; row < Rows; ++row) {
      for (Integer column = 0; column < Columns; ++column) {
        const TRect r(column * cellWidth, row * cellHeight, (column + 1) * cellWidth, (row + 1) * cellHeight);
        CopyCell(pixels, Bitmap->GetWidth(), r, cellPixels, GetWidth(), GetHeight());
        cell.WritePixels(cellPixels);
        Add(&cell);
        last = GetCount() - 1;
      }
    }
  } catch (...) {
    // BeginUpdate must be matched on this path too, or the list would go on holding back its
    // change notices.
    EndUpdate();
    throw;
  }
  EndUpdate();
  return last;
}

void TZCLImageList::LoadFromBitmap(TBitmap* Bitmap) {
  BeginUpdate();
  try {
    // Clearing comes first, so a null or empty bitmap leaves an empty list.
    Clear();
    if (Bitmap && !Bitmap->GetEmpty()) AddBitmap(Bitmap);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLImageList::LoadFromImageStream(TStream& Stream) {
  TObjectHolder<TZCLImage> image(TZCLImage::CreateFromStream(Stream));
  TObjectHolder<TBitmap> bitmap(image->ToBitmap(afIgnored));
  LoadFromBitmap(bitmap.Get());
}

void TZCLImageList::DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, Cardinal Style, bool Enabled) {
  if (GetWidth() <= 0 || GetHeight() <= 0) return;
  const bool alpha = GetColorDepth() == cdDeviceDependent || GetColorDepth() == cd32Bit;
  if (alpha && Enabled) {
    // The list's own blend lands the same pixels a transparent bitmap in between would hold.
    inherited::DoDraw(Index, Canvas, X, Y, Style, true);
    return;
  }
  TZCLDib dib(GetWidth(), GetHeight());
  if (alpha) {
    // Starting from a cleared surface keeps the image's own alpha for the greying and the final
    // blend.
    dib.Reset();
    inherited::DoDraw(Index, dib.GetCanvas(), 0, 0, Style, true);
  } else {
    // A list without alpha is drawn over magenta, and what is still magenta afterwards becomes
    // transparent.
    dib.GetCanvas()->GetBrush()->SetColor(Magenta);
    dib.GetCanvas()->FillRect(dib.ClientRect());
    // Drawn as enabled even for a disabled item, since the grey look is made below by Grayscale.
    inherited::DoDraw(Index, dib.GetCanvas(), 0, 0, Style, true);
    dib.MakeTransparentColor(Magenta);
  }
  if (!Enabled) dib.Grayscale(false);
  dib.DrawBlendAt(Canvas, TPoint(X, Y), 255);
}

void TZCLImageList::DefineProperties(TFiler* Filer) {
  // The platform list's binary property, written compressed as part of the owner.
  TComponent::DefineProperties(Filer);
  // The property is defined here in place of the ancestor's, which is why the call above goes to
  // TComponent directly. An empty list writes nothing.
  Filer->DefineBinaryProperty(
      u"Bitmap", [this](TStream* Stream) { ReadData(*Stream); },
      [this](TStream* Stream) {
        // The flag tells WriteData that the owner is being stored. It is reset on failure as well,
        // so that a later direct call still writes the platform's plain form.
        FWritingOwner = true;
        try {
          WriteData(*Stream);
        } catch (...) {
          FWritingOwner = false;
          throw;
        }
        FWritingOwner = false;
      },
      GetCount() > 0);
}

void TZCLImageList::WriteData(TStream& Stream) {
  if (!FWritingOwner) {
    inherited::WriteData(Stream);
    return;
  }
  TMemoryStream plain;
  inherited::WriteData(plain);
  // The layout is signature, unpacked size, packed size, then the compressed bytes, which
  // therefore begin 12 bytes in.
  Stream.WriteBuffer(CompressedSignature, 4);
  const uint32_t unpacked = static_cast<uint32_t>(plain.GetSize());
  uint32_t packed = 0;
  Stream.WriteBuffer(&unpacked, 4);
  const Int64 placeholder = Stream.GetPosition();
  // The packed size is unknown until compression has finished, so a zero holds its place and is
  // overwritten below; the stream must be able to seek.
  Stream.WriteBuffer(&packed, 4);
  const Int64 start = Stream.GetPosition();
  {
    TZCompressionStream compressor(&Stream, 9);
    compressor.WriteBuffer(plain.GetMemory(), static_cast<Integer>(plain.GetSize()));
    compressor.Finish();
  }
  const Int64 end = Stream.GetPosition();
  packed = static_cast<uint32_t>(end - start);
  Stream.SetPosition(placeholder);
  Stream.WriteBuffer(&packed, 4);
  // Back to the end, or whatever the owner writes next would overwrite the compressed bytes.
  Stream.SetPosition(end);
}

void TZCLImageList::ReadData(TStream& Stream) {
  char signature[4];
  const Int64 begin = Stream.GetPosition();
  if (Stream.Read(signature, 4) != 4) {
    Stream.SetPosition(begin);
    return;  // nothing there: the list keeps what it has
  }
  if (std::memcmp(signature, ForeignSignature, 4) == 0) throw EInvalidGraphic(u"LCL-ImageLists are not supported.");
  if (std::memcmp(signature, CompressedSignature, 4) != 0) {
    // Without the signature the data is in the platform's plain form, whose reader needs the four
    // bytes just consumed.
    Stream.SetPosition(begin);
    try {
      inherited::ReadData(Stream);
    } catch (...) {
    }
    return;
  }
  uint32_t unpacked = 0, packed = 0;
  if (Stream.Read(&unpacked, 4) != 4 || Stream.Read(&packed, 4) != 4) return;
  const Int64 start = Stream.GetPosition();
  // The packed bytes must be there; the unpacked size is only believed as far as the data goes,
  // so a damaged header cannot make the list allocate what the stream does not hold.
  const Int64 available = std::max<Int64>(Stream.GetSize() - start, 0);
  const Int64 window = std::min<Int64>(packed, available);
  try {
    TMemoryStream plain;
    // Packed bytes in memory (a form's binary property) that inflate to exactly the stated size
    // go in one pass; deflate expands at most about 1032 to 1, so no larger size is allocated.
    auto* memory = dynamic_cast<TCustomMemoryStream*>(&Stream);
    bool whole = false;
    // The position is checked because it is used as an offset into the memory. With 100 packed
    // bytes, a stated size up to 104224 is accepted.
    if (memory && unpacked > 0 && start <= memory->GetSize() && Int64(unpacked) <= window * 1032 + 1024) {
      plain.SetSize(unpacked);
      whole = ZInflateExact(static_cast<const Byte*>(memory->GetMemory()) + start, size_t(window), plain.GetMemory(),
                            unpacked);
      // A failed pass may leave partial output, so the streamed attempt has to start from an empty
      // buffer.
      if (!whole) plain.SetSize(0);
    }
    if (!whole) {
      // Streamed: damaged data keeps what inflated before the damage, as far as the stated size.
      TZCLSubStream sub(&Stream, start, window, soReference);
      TZDecompressionStream inflater(&sub);
      Byte buffer[0x4000];
      Int64 left = unpacked;
      while (left > 0) {
        const Integer n = inflater.Read(buffer, static_cast<Integer>(std::min<Int64>(left, sizeof buffer)));
        if (n <= 0) break;
        plain.WriteBuffer(buffer, n);
        left -= n;
      }
    }
    plain.SetPosition(0);
    inherited::ReadData(plain);
  } catch (...) {
  }
  // Skips the packed bytes even if inflating stopped early or failed, so the reader of the stream
  // continues at the right place.
  Stream.SetPosition(start + window);
}

// ---- free functions ---------------------------------------------------------------------------

TSize GetImageListSize(TCustomImageList* ImageList, Integer TargetDPI) {
  if (!ImageList) return TSize(0, 0);
  TSize size(ImageList->GetWidth(), ImageList->GetHeight());
  // The test also keeps a source DPI of 0 out of the division. An image 16 wide made for 96 DPI
  // measures 24 at 144, as does one 32 wide made for 192.
  if (auto* list = dynamic_cast<TZCLImageList*>(ImageList); list && list->GetScalable()) {
    size.cx = MulDiv(size.cx, TargetDPI, list->GetSourceDPI());
    size.cy = MulDiv(size.cy, TargetDPI, list->GetSourceDPI());
  }
  return size;
}

void DrawImageListItem(TCanvas* Canvas, const TRect& Rect, TCustomImageList* ImageList, Integer Index, bool Enabled,
                       bool Smooth) {
  if (!ImageList || Index < 0 || !IsRectVisible(Canvas, Rect)) return;
  if (Rect.Width() != ImageList->GetWidth() && Rect.Height() != ImageList->GetHeight()) {
    // The list draws at its own image size, so stretching goes through a temporary bitmap, which
    // the holder frees.
    TObjectHolder<TZCLDib> dib(CreateImageListItemDib(ImageList, Index, Enabled));
    dib->DrawBlend(Canvas, Rect, 255, Smooth);
  } else {
    ImageList->Draw(Canvas, Rect.Left, Rect.Top, Index, Enabled);
  }
}

TZCLDib* CreateImageListItemDib(TCustomImageList* ImageList, Integer Index, bool Enabled) {
  // The caller owns the result. ImageList must not be null, as it is used unchecked.
  auto* dib = new TZCLDib(ImageList->GetWidth(), ImageList->GetHeight());
  dib->Reset();
  ImageList->Draw(dib->GetCanvas(), 0, 0, Index, true);
  if (!Enabled) dib->Grayscale(false);
  return dib;
}

bool IsBitmap32(TBitmap* Bitmap) {
  if (!Bitmap) return false;
  // Device-dependent bitmaps are 32-bit: every surface of the window layer is.
  return Bitmap->GetPixelFormat() == TPixelFormat::pf32bit || Bitmap->GetPixelFormat() == TPixelFormat::pfDevice;
}

void SetImageListReference(TCustomImageList* NewList, TCustomImageList*& Reference, TChangeLink* Link,
                           TComponent* Owner) {
  // Setting the same list again returns early, without a change notice.
  if (Reference == NewList) return;
  if (Reference) {
    if (Owner) Reference->RemoveFreeNotification(Owner);
    if (Link) Reference->UnRegisterChanges(Link);
  }
  Reference = NewList;
  if (Reference) {
    if (Link) Reference->RegisterChanges(Link);
    // Owner has to clear Reference when it is told that the list is going away, since a later call
    // here would still unregister from the old list.
    if (Owner) Reference->FreeNotification(Owner);
  }
  // Also called when the reference becomes null, so that the user of the link can react to losing
  // its images.
  if (Link) Link->Change();
}

// ---- replacer ---------------------------------------------------------------------------------

String TZCLImageListReplacer::GetBaseName(const String& Name) {
  size_t end = Name.size();
  while (end > 0 && Name[end - 1] >= u'0' && Name[end - 1] <= u'9') --end;
  // The trailing digits go first, then Dark in any case: ImagesDark150 and Images150 both give
  // Images. This lets a list that is itself a replacement be exchanged again at another DPI.
  String base = Name.substr(0, end);
  if (base.size() >= 4 && SameText(StringView(base).substr(base.size() - 4), u"Dark")) base.resize(base.size() - 4);
  return base;
}

namespace {
TCustomImageList* FindList(TComponent* Owner, const String& Name) {
  return dynamic_cast<TCustomImageList*>(Owner->FindComponent(Name));
}

TCustomImageList* TryVariant(TComponent* Owner, const String& Base, Integer DPI, bool Dark) {
  // The suffix is the scale in percent: 120 DPI gives 125 and 144 gives 150.
  const String percent = IntToStr(MulDiv(100, DPI, 96));
  if (Dark)
    if (TCustomImageList* list = FindList(Owner, Base + u"Dark" + percent)) return list;
  // A light list of the right size is preferred to a dark one of a lower DPI, which is tried in a
  // later call.
  if (TCustomImageList* list = FindList(Owner, Base + percent)) return list;
  if (DPI != 96) return nullptr;
  // The lists of 96 DPI are named without a percent, the dark one too: without this, dark mode at
  // 96 DPI would show the light images.
  if (Dark)
    if (TCustomImageList* list = FindList(Owner, Base + u"Dark")) return list;
  return FindList(Owner, Base);
}
}  // namespace

TCustomImageList* TZCLImageListReplacer::FindReplacement(TCustomImageList* List, Integer DPI, bool Dark) {
  if (!List) return nullptr;
  const String base = GetBaseName(List->GetName());
  TComponent* owner = List->GetOwner();
  // A name such as Dark150 leaves no base, and without an owner there is nowhere to search, so the
  // list stays.
  if (base.empty() || !owner) return List;
  if (TCustomImageList* found = TryVariant(owner, base, DPI, Dark)) return found;
  for (auto it = std::rbegin(StandardDPIs); it != std::rend(StandardDPIs); ++it) {
    // Just lower DPIs are tried. At 144 without a list of 150 percent, the one of 125 comes next,
    // then 100, then the plain name; failing all, the list itself is kept.
    if (*it >= DPI) continue;
    if (TCustomImageList* found = TryVariant(owner, base, *it, Dark)) return found;
  }
  return List;
}

TCustomImageList* TZCLImageListReplacer::GetReplacement(TCustomImageList* List, TComponent* Control) {
  Integer dpi = GetComponentDPI(Control);
  if (dpi == 0) dpi = GetSystemDPI();
  return FindReplacement(List, dpi, TZCLApplication::IsDarkMode());
}

void TZCLImageListReplacer::UpdateImageLists(TComponent* Form, Integer DPI) {
  // A new replacer for each pass keeps the cache short-lived, so its list pointers are not carried
  // over to a later call.
  TZCLImageListReplacer replacer(DPI, TZCLApplication::IsDarkMode());
  replacer.Replace(Form);
}

void TZCLImageListReplacer::Replace(TComponent* Form) {
  if (!Form) return;
  // Visits the components the form owns, not the properties of the form itself.
  for (Integer i = 0; i < Form->GetComponentCount(); ++i) Walk(Form->GetComponent(i));
}

void TZCLImageListReplacer::Walk(TObject* Obj) {
  for (PPropInfo prop : GetPropList(Obj)) {
    if (!prop->PropType || prop->PropType->Kind != tkClass || !prop->HasGetter()) continue;
    TClass propClass = GetObjectPropClass(prop);
    if (!propClass) continue;
    TObject* value = GetObjectProp(Obj, prop);
    // A component value is a reference and is not walked into, which keeps the walk from wandering
    // through linked components. Other persistent values count as parts of the object and are
    // searched below.
    if (propClass->InheritsFrom(TComponent::StaticClass())) {
      auto* list = dynamic_cast<TCustomImageList*>(value);
      if (!list || !propClass->InheritsFrom(TCustomImageList::StaticClass())) continue;
      auto cached = FCache.find(list);
      // Many controls may share a list, so the search by name runs once per list and pass.
      TCustomImageList* replacement =
          cached != FCache.end() ? cached->second
                                 : FCache.emplace(list, FindReplacement(list, FTargetDPI, FDark)).first->second;
      // Assigning just on a real change spares controls needless updates.
      if (replacement != list && prop->HasSetter()) SetObjectProp(Obj, prop, replacement);
    } else if (propClass->InheritsFrom(TPersistent::StaticClass()) && value) {
      Walk(value);
    }
  }
}

void RegisterImageListClasses() {
  RegisterPropertiesLazily<TZCLImageList>();
  RegisterClass(TZCLImageList::StaticClass());
}
