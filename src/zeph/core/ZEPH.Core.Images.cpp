/*
 * Carries pictures across the plugin boundary in two layers. The inner image wraps one decoded
 * picture behind a lock and raises on most failures; the outer adapters hold a reference to such
 * an image, or to encoded bytes, and turn exceptions into result codes. A load builds a new inner
 * image and replaces the reference only once that has succeeded, so a failed load keeps the former
 * picture. Containers decode afresh for each image asked of them, and an image becomes a container
 * by saving itself into the container's stream.
 */
#include "zeph/core/ZEPH.Core.Images.h"

#include "os/OS.Gdi.h"
#include "rtl/RTL.Exceptions.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/graphics/ZCL.Graphics.Render.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.h"

// ---- program-side image --------------------------------------------------------------------------

TZBLImage::TZBLImage() : FImage(Create<TZCLImage>()), FLock(this, u"Image.Lock") {}

TZBLImage::TZBLImage(TBitmap* Bitmap) : TZBLImage() { FImage->LoadFromBitmap(Bitmap, afPremultiplied); }

// A delegating constructor that raises runs the destructor, which frees the picture.
TZBLImage::TZBLImage(TStream* Stream) : TZBLImage() {
  Stream->SetPosition(0);
  FImage->LoadFromStream(*Stream);
}

TZBLImage::TZBLImage(IZCLDataContainer* Data) : TZBLImage() {
  TMemoryStream* stream = Data->LockData();
  // The container is unlocked on both paths: a decoding error must not leave it locked for its
  // other users, and the error still reaches whoever is creating the image.
  try {
    stream->SetPosition(0);
    FImage->LoadFromStream(*stream);
  } catch (...) {
    Data->UnlockData();
    throw;
  }
  Data->UnlockData();
}

TZBLImage::TZBLImage(const TZCLPixel32* Bits, Integer Width, Integer Height) : TZBLImage() {
  FImage->LoadFromBits(Bits, Width, Height, afPremultiplied);
}

TZBLImage::TZBLImage(HBITMAP Handle) : TZBLImage() {
  BITMAP info{};
  // Only a 32-bit DIB section gets past this test, because GetObject reports a null bmBits for a
  // device-dependent bitmap. Everything else returns with an empty picture and no error.
  if (!Handle || GetObject(ToGdiObject(Handle), sizeof(info), &info) != sizeof(info) || !info.bmBits ||
      info.bmBitsPixel != 32 || info.bmWidth <= 0 || info.bmHeight == 0)
    return;
  const Integer width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  // The cast comes before the multiplication so that the product is a size_t: 50000 x 50000 is 2.5
  // billion, more than a signed 32-bit value holds.
  TZCLPixel32DynArray pixels(static_cast<size_t>(width) * height);
  for (Integer y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * width],
                static_cast<const Byte*>(info.bmBits) + static_cast<size_t>(y) * info.bmWidthBytes,
                static_cast<size_t>(width) * 4);
  FImage->LoadFromBits(pixels.data(), width, height, afPremultiplied);
}

TZBLImage::~TZBLImage() { Free(FImage); }

void TZBLImage::ApplyColorSchema(const TZCLColorSchema& Schema) {
  if (Schema.IsAssigned()) FImage->ApplyColorSchema(Schema);
}

void TZBLImage::DrawOnCanvas(TCanvas* Canvas, const TRect& R, TZCLFitMode FitMode, Byte Quality, bool Tile) {
  TZCL2DRender* render = SharedPaintRender();
  // BeginPaint stays outside the try: if it raises, there is no paint to end. Once it has
  // succeeded, EndPaint must follow on both paths, because the render is shared and its next user
  // needs it out of this paint.
  render->BeginPaint(Canvas);
  try {
    DrawOnRender(render, R, FitMode, Quality, Tile);
  } catch (...) {
    render->EndPaint();
    throw;
  }
  render->EndPaint();
}

void TZBLImage::DrawOnRender(TZCL2DRender* Render, const TRect& R, TZCLFitMode FitMode, Byte Quality, bool Tile) {
  try {
    TZCLLockGuard guard(FLock);
    FImage->InterpolationMode = Quality;
    void* saved = nullptr;
    // A refused clip returns before the restoring guard exists and before the pixels are fetched,
    // so there is nothing to undo.
    if (!Render->IntersectClip(R, saved)) return;
    // The image goes first, then the clip is restored.
    TScopeGuard restoreClip([&] { Render->RestoreClip(saved); });
    const TZCLPixel32DynArray pixels = FImage->GetPixelsAs(true);
    const TSize size(FImage->GetWidth(), FImage->GetHeight());
    TObjectHolder<TZCL2DRenderImage> image(
        Render->CreateImage(pixels.data(), size.cx, size.cy, afPremultiplied2D, suCopy));
    const TRect dest = FitRect(R, size, FitMode, true);
    const TRect source(0, 0, size.cx, size.cy);
    if (image) {
      if (Tile)
        Render->TileImage(image.Get(), dest, source, nullptr);
      else
        Render->DrawImage(image.Get(), dest, source, 255);
    }
  } catch (...) {
    // Drawing is best effort: a failure draws nothing more.
  }
}

void TZBLImage::Clone(IPtr<IZBLImage>& Image) {
  TZCLLockGuard guard(FLock);
  auto* clone = Create<TZBLImage>();
  // The reference is taken before the pixels are copied, so an error in Assign frees the half-made
  // clone. Image is assigned last and keeps its old value on failure. The clone's own lock is not
  // needed, as nobody else can reach it yet.
  IPtr<IZBLImage> result(clone);
  clone->FImage->Assign(FImage);
  Image = result;
}

void TZBLImage::CopyToClipboard() {
  TZCLLockGuard guard(FLock);
  TZCLImageTools::CopyToClipboard(FImage);
}

TBitmap* TZBLImage::ToBitmap() {
  TZCLLockGuard guard(FLock);
  return FImage->ToBitmap(afDefined);
}

void TZBLImage::SaveToStream(TStream* Stream, TZCLImageFormatClass Format) {
  if (!Format) return;
  TZCLLockGuard guard(FLock);
  FImage->SaveToStreamAs(*Stream, Format);
}

TZCLImageFormatClass TZBLImage::GetFormat() {
  TZCLLockGuard guard(FLock);
  // A picture without a format counts as BMP. The plugin adapter then reports identifier 1 for it,
  // and a container built from it has a format to encode with.
  return FImage->GetFormat() ? FImage->GetFormat() : TZCLImageFormatBMP::Class();
}

TSize TZBLImage::GetSize() {
  TZCLLockGuard guard(FLock);
  return TSize(FImage->GetWidth(), FImage->GetHeight());
}

void TZBLImage::Resize(const TSize& Size) {
  TZCLLockGuard guard(FLock);
  // Asking for the present size returns at once, so repeated calls do not resample the pixels.
  if (Size.cx == FImage->GetWidth() && Size.cy == FImage->GetHeight()) return;
  // The interpolation mode is a field of the picture that drawing also sets, so the resize borrows
  // it and puts the old value back on success and on failure.
  const Byte saved = FImage->InterpolationMode;
  FImage->InterpolationMode = ZEPH_QUALITY_HIGH;
  try {
    FImage->Resize(Size.cx, Size.cy);
  } catch (...) {
    FImage->InterpolationMode = saved;
    throw;
  }
  FImage->InterpolationMode = saved;
}

// ---- plugin image --------------------------------------------------------------------------------

namespace {
// Runs Body and turns anything it raises into Failure, so that no C++ exception leaves a plugin
// method. A code that Body returns passes through unchanged, which lets a method return
// E_INVALIDARG for a bad argument and E_UNEXPECTED for an exception.
template <class F>
HRESULT Guard(HRESULT Failure, F&& Body) {
  try {
    return Body();
  } catch (...) {
    return Failure;
  }
}

String ResourceTypeName(const Char* Type) {
  const auto value = reinterpret_cast<uintptr_t>(Type);
  // By Windows convention a pointer value below 0x10000 is an integer identifier and not an
  // address, so this test must come before anything reads it as text.
  if (value >= 0x10000) return String(Type);
  if (value == 10) return String(RT_RCDATA);
  if (value == 2) return u"BITMAP";
  // Windows accepts an integer identifier written as text after a number sign: 300 becomes "#300".
  return u"#" + UTF8ToString(std::to_string(value));
}
}  // namespace

TZEPHImageAdapter::TZEPHImageAdapter() : FImage(Create<TZBLImage>()) {}

TZEPHImageAdapter::TZEPHImageAdapter(TBitmap* Bitmap) : FImage(Create<TZBLImage>(Bitmap)) {}

// Shares Image instead of copying it, so a resize through one holder shows in the other. Image
// must not be null, because the methods call through FImage without a check.
TZEPHImageAdapter::TZEPHImageAdapter(IZBLImage* Image, const String& FileName) : FImage(Image), FFileName(FileName) {}

// The order decides who answers: the adapter's own interfaces come first, then the inner image,
// then the file name. A caller that obtains IZBLImage holds the picture of that moment; a later
// load gives the adapter another inner image and leaves the caller's unchanged.
HRESULT TZEPHImageAdapter::QueryInterface(const TGUID& IID, void** Obj) {
  if (InterfaceTableQuery<IZEPHImage2, IZEPHDPIAware>(this, IID, Obj)) return S_OK;
  if (TZCLInterfacedObject::QueryInterface(IID, Obj) == S_OK) return S_OK;
  if (DelegateQuery<IZBLImage>(FImage, IID, Obj)) return S_OK;
  if (IID == IIDOf<IZEPHString>() && !FFileName.empty()) {
    try {
      return MakePluginString(FFileName)->QueryInterface(IID, Obj);
    } catch (...) {
      // No core to make strings with: the query fails like any other.
    }
  }
  // COM callers expect a null pointer after a failed query, while Obj itself may be null.
  if (Obj) *Obj = nullptr;
  return E_NOINTERFACE;
}

HRESULT TZEPHImageAdapter::LoadFromFile(IZEPHString* FileName) {
  IPtr<IZEPHStream> stream;
  const String name = PluginStringToStr(FileName);
  try {
    stream = IPtr<IZEPHStream>(Create<TZEPHFileStreamAdapter>(name, fmOpenRead | fmShareDenyNone));
  } catch (...) {
    return E_FAIL;
  }
  const HRESULT result = LoadFromStream(stream.get());
  // The name is stored after the load because LoadFromStream clears it first. A file that cannot
  // be opened leaves both picture and name alone; one that opens but does not decode keeps the old
  // picture and loses the name.
  if (result >= 0) FFileName = name;
  return result;
}

HRESULT TZEPHImageAdapter::LoadFromStream(IZEPHStream* Stream) {
  FFileName.clear();
  return Guard(E_UNEXPECTED, [&] {
    TZEPHStreamWrapper wrapper(Stream);
    FImage = IPtr<IZBLImage>(Create<TZBLImage>(static_cast<TStream*>(&wrapper)));
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::SaveToFile(IZEPHString* FileName, Integer FormatID) {
  // Nothing that cannot be saved may truncate the file first.
  if (!TZEPHImageHelper::IDToFormat(FormatID)) return E_INVALIDARG;
  TSize size;
  if (GetSize(size) < 0 || size.cx <= 0 || size.cy <= 0) return E_UNEXPECTED;
  IPtr<IZEPHStream> stream;
  try {
    stream = IPtr<IZEPHStream>(Create<TZEPHFileStreamAdapter>(PluginStringToStr(FileName), fmCreate));
  } catch (...) {
    return E_FAIL;
  }
  return SaveToStream(stream.get(), FormatID);
}

HRESULT TZEPHImageAdapter::SaveToStream(IZEPHStream* Stream, Integer FormatID) {
  TZCLImageFormatClass format = TZEPHImageHelper::IDToFormat(FormatID);
  if (!format) return E_INVALIDARG;
  return Guard(E_UNEXPECTED, [&] {
    if (!Stream) return E_INVALIDARG;
    TZEPHStreamWrapper wrapper(Stream);
    FImage->SaveToStream(&wrapper, format);
    return S_OK;
  });
}

Integer TZEPHImageAdapter::GetFormatID() {
  try {
    // The result has no room for an error, so a failure and a format outside the table both give
    // 0.
    return TZEPHImageHelper::FormatToID(FImage->GetFormat());
  } catch (...) {
    return 0;
  }
}

HRESULT TZEPHImageAdapter::GetSize(TSize& Size) {
  return Guard(E_FAIL, [&] {
    Size = FImage->GetSize();
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::Clone(IPtr<IZEPHImage>& Image) {
  Image = nullptr;
  return Guard(E_UNEXPECTED, [&] {
    IPtr<IZBLImage> copy;
    FImage->Clone(copy);
    Image = IPtr<IZEPHImage>(Create<TZEPHImageAdapter>(copy.get(), FFileName));
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::Draw(HDC DC, const TRect& R, Integer Flags, IInterface* Attributes) {
  if (Attributes) return E_INVALIDARG;
  // Where flags conflict, the first one tested wins: 8 + 16 gives low quality and 1 + 2 gives
  // fill. Flags 18 (2 + 16) means proportional with high quality, and 0 means a plain stretch at
  // default quality. Tiling is independent and combines with each of them.
  const Byte quality = (Flags & ZEPH_DRAW_LOW_QUALITY)    ? ZEPH_QUALITY_LOW
                       : (Flags & ZEPH_DRAW_HIGH_QUALITY) ? ZEPH_QUALITY_HIGH
                                                          : ZEPH_QUALITY_DEFAULT;
  const TZCLFitMode fit = (Flags & ZEPH_DRAW_FILL)           ? afmFill
                          : (Flags & ZEPH_DRAW_PROPORTIONAL) ? afmProportionalStretch
                                                             : afmStretch;
  return Guard(E_UNEXPECTED, [&] {
    // The guard turns this into E_UNEXPECTED, so a missing device context is reported differently
    // from unsupported Attributes.
    if (!DC) throw EInvalidOperation(u"Canvas does not allow drawing");
    TZCL2DRender* render = SharedPaintRender();
    render->BeginPaint(DC);
    // DrawOnRender swallows its own failures, so EndPaint is reached without a handler, and S_OK
    // does not prove that something was drawn. Code added between BeginPaint and EndPaint that can
    // raise would need a handler.
    FImage->DrawOnRender(render, R, fit, quality, (Flags & ZEPH_DRAW_TILE) != 0);
    render->EndPaint();
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::Resize(Integer Width, Integer Height) {
  return Guard(E_UNEXPECTED, [&] {
    FImage->Resize(TSize(Width, Height));
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::LoadFromResource(const void* Instance, const Char* ResName, const Char* ResType) {
  if (!ResName || !ResType) return E_INVALIDARG;
  return Guard(E_UNEXPECTED, [&] {
    TResourceStream stream(Instance, ResourceTypeName(ResName), ResourceTypeName(ResType));
    FImage = IPtr<IZBLImage>(Create<TZBLImage>(static_cast<TStream*>(&stream)));
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::LoadFromBitmap(HBITMAP Bitmap) {
  return Guard(E_UNEXPECTED, [&] {
    // A handle the image constructor refuses does not raise: the call succeeds, and an empty
    // picture replaces the former one.
    FImage = IPtr<IZBLImage>(Create<TZBLImage>(Bitmap));
    FFileName.clear();
    return S_OK;
  });
}

// Bits carries no length, so the caller must supply Width * Height pixels of four bytes: 100 x 50
// needs 20000 bytes.
HRESULT TZEPHImageAdapter::LoadFromBits(const void* Bits, Integer Width, Integer Height) {
  return Guard(E_UNEXPECTED, [&] {
    FImage = IPtr<IZBLImage>(Create<TZBLImage>(static_cast<const TZCLPixel32*>(Bits), Width, Height));
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::CopyToClipboard() {
  return Guard(E_UNEXPECTED, [&] {
    FImage->CopyToClipboard();
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::CanPasteFromClipboard() {
  return Guard(E_FAIL, [&] { return TZCLImageTools::HasImage() ? S_OK : E_FAIL; });
}

HRESULT TZEPHImageAdapter::PasteFromClipboard() {
  return Guard(E_UNEXPECTED, [&] {
    // Pasted pictures arrive as PNG bytes, a bitmap on the clipboard included.
    IPtr<IZCLDataContainer> data = TZCLImageTools::Paste();
    // With nothing to paste, the present picture and its name stay. Data that is there but cannot
    // be decoded raises and gives E_UNEXPECTED instead.
    if (!data) return E_FAIL;
    FImage = IPtr<IZBLImage>(Create<TZBLImage>(data.get()));
    FFileName.clear();
    return S_OK;
  });
}

HRESULT TZEPHImageAdapter::SetDPI(Integer Value) {
  // Out-of-range values are adjusted and still succeed: 72 is stored as 96 and 600 as 480. A
  // caller that needs the effective value must read it back.
  FDPI = std::clamp(Value, 96, 480);
  return S_OK;
}

// ---- image container -----------------------------------------------------------------------------

TZEPHImageContainerAdapter::TZEPHImageContainerAdapter()
    : FData(IPtr<IZCLDataContainer>(Create<TZCLDataContainer>())) {}

TZEPHImageContainerAdapter::TZEPHImageContainerAdapter(IZCLDataContainer* AData, const String& AFileName)
    : FData(AData), FFileName(AFileName) {
  // FData must never be null, since the data getters and the hash call through it with neither a
  // check nor a guard.
  if (!FData) throw Exception(u"TZEPHImageContainerAdapter");
}

TZEPHImageContainerAdapter::TZEPHImageContainerAdapter(TStream* Stream)
    : FData(IPtr<IZCLDataContainer>(Create<TZCLDataContainer>(Stream))) {}

TZEPHImageContainerAdapter::TZEPHImageContainerAdapter(IZEPHImage* Image) {
  TZEPHImageContainer::MakeDataContainer(FData, Image, -1);
  // MakeDataContainer leaves null only for a null image. An image that could not be encoded
  // arrives as an empty container, so this constructor gives no sign of that failure.
  if (!FData) FData = IPtr<IZCLDataContainer>(Create<TZCLDataContainer>());
}

HRESULT TZEPHImageContainerAdapter::QueryInterface(const TGUID& IID, void** Obj) {
  if (InterfaceTableQuery<IZEPHImageContainer, IZEPHHashCode>(this, IID, Obj)) return S_OK;
  if (TZCLInterfacedObject::QueryInterface(IID, Obj) == S_OK) return S_OK;
  if (DelegateQuery<IZCLDataContainer>(FData, IID, Obj)) return S_OK;
  // Each such query decodes the data into a separate image, so two queries give two objects, and
  // changes to either do not reach the container. Data that cannot be decoded ends as an
  // unsupported interface.
  if (IID == IIDOf<IZEPHImage>() || IID == IIDOf<IZEPHImage2>()) {
    IPtr<IZEPHImage> image;
    if (CreateImage(image) == S_OK) return image->QueryInterface(IID, Obj);
  }
  if (IID == IIDOf<IZEPHString>() && !FFileName.empty()) {
    try {
      return MakePluginString(FFileName)->QueryInterface(IID, Obj);
    } catch (...) {
      // No core to make strings with: the query fails like any other.
    }
  }
  if (Obj) *Obj = nullptr;
  return E_NOINTERFACE;
}

HRESULT TZEPHImageContainerAdapter::CreateImage(IPtr<IZEPHImage>& Image) {
  Image = nullptr;
  return Guard(E_UNEXPECTED, [&] {
    IPtr<IZBLImage> image(Create<TZBLImage>(FData.get()));
    Image = IPtr<IZEPHImage>(Create<TZEPHImageAdapter>(image.get(), FFileName));
    return S_OK;
  });
}

HRESULT TZEPHImageContainerAdapter::GetInfo(TSize& Size, Integer& FormatID) {
  return Guard(E_UNEXPECTED, [&] {
    TZCLImageFormatClass format = nullptr;
    TSize size;
    // The repository finds size and format from the encoded data and fills locals, so the caller's
    // variables stay untouched if it raises.
    if (TZCLImageFormatRepository::GetSize(FData.get(), format, size)) {
      Size = size;
      FormatID = TZEPHImageHelper::FormatToID(format);
    } else {
      Size = TSize(0, 0);
      FormatID = 0;
    }
    return S_OK;
  });
}

// The pointer gives write access to the container's bytes, and the cached hash does not notice
// such writes until Recalculate is called. Fetch the pointer again after SetDataSize, which may
// move the data.
void* TZEPHImageContainerAdapter::GetData() { return FData->GetData(); }

Integer TZEPHImageContainerAdapter::GetDataSize() { return FData->GetDataSize(); }

HRESULT TZEPHImageContainerAdapter::SetDataSize(Integer Size) {
  return Guard(E_UNEXPECTED, [&] {
    // The resize goes first: if it raises, the name and the cached hash still belong to the
    // unchanged data.
    FData->SetDataSize(Size);
    FFileName.clear();
    FHash = 0;
    return S_OK;
  });
}

Integer TZEPHImageContainerAdapter::GetHashCode() {
  // Zero marks a hash not yet computed. Data whose CRC is really 0, such as empty data, is
  // calculated again on each call with the same result.
  if (FHash == 0) FHash = TZCLHashCRC32::Calculate(FData->GetData(), FData->GetDataSize()).AsInt64();
  // Only the low 32 bits are kept, so a CRC with its top bit set comes out negative: 0xFFFFFFFF
  // becomes -1.
  return static_cast<Integer>(FHash);
}

// ---- helpers -------------------------------------------------------------------------------------

Integer TZEPHImageHelper::FormatToID(TZCLImageFormatClass Format) {
  if (!Format) return 0;
  if (Format == TZCLImageFormatBMP::Class()) return 1;
  if (Format == TZCLImageFormatGIF::Class()) return 2;
  // Two format classes share identifier 3, and IDToFormat answers it with the JPEG one, so a JPG
  // class does not survive the round trip as the same class.
  if (Format == TZCLImageFormatJPEG::Class() || Format == TZCLImageFormatJPG::Class()) return 3;
  if (Format == TZCLImageFormatPNG::Class()) return 4;
  return 0;
}

TZCLImageFormatClass TZEPHImageHelper::IDToFormat(Integer ID) {
  switch (ID) {
    case 1: return TZCLImageFormatBMP::Class();
    case 2: return TZCLImageFormatGIF::Class();
    case 3: return TZCLImageFormatJPEG::Class();
    case 4: return TZCLImageFormatPNG::Class();
    default: return nullptr;
  }
}

String TZEPHImageHelper::TextOf(IInterface* Object) {
  IPtr<IZEPHString> text;
  // An object that offers no text and one whose text is empty look the same to the caller. The
  // image and container adapters answer with their file name.
  return Supports(Object, text) ? PluginStringToStr(text.get()) : String();
}

void TZEPHImageHelper::GetImage(IPtr<IZEPHImage>& Result, IZEPHImage* Image, IZEPHImageContainer* Container) {
  Result = nullptr;
  if (Image) {
    Result = IPtr<IZEPHImage>(Image);
    return;
  }
  if (!Container) return;
  // A container may answer as an image itself, as the adapter here does by decoding. CreateImage
  // serves those that do not.
  if (Supports(Container, Result)) return;
  if (Container->CreateImage(Result) != S_OK) Result = nullptr;
}

TBitmap* TZEPHImageHelper::ToBitmap(IInterface* Object) {
  IPtr<IZBLImage> image;
  // A program-side image copies its pixels straight into a bitmap. Other images have to draw
  // themselves onto a new one, which needs their size first.
  if (Supports(Object, image)) return image->ToBitmap();
  IPtr<IZEPHImage> plugin;
  TSize size;
  if (!Supports(Object, plugin) || plugin->GetSize(size) != S_OK) return nullptr;
  auto* bitmap = new TBitmap();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetAlphaFormat(afDefined);
  bitmap->SetSize(size.cx, size.cy);
  // The rectangle has exactly the picture's size, so the plain stretch selected by flags 0 does
  // not scale.
  plugin->Draw(bitmap->GetCanvas()->GetHandle(), TRect(0, 0, size.cx, size.cy), 0, nullptr);
  return bitmap;
}

void TZEPHImageContainer::MakeDataContainer(IPtr<IZCLDataContainer>& Data, IZEPHImage* Image, Integer FormatID) {
  Data = nullptr;
  if (!Image) return;
  // From here on the result is never null: an image without a usable size gives an empty
  // container, while a null image gave none at all.
  Data = IPtr<IZCLDataContainer>(Create<TZCLDataContainer>());
  TSize size;
  if (Image->GetSize(size) != S_OK || size.cx <= 0 || size.cy <= 0) return;
  TMemoryStream* stream = Data->LockData();
  try {
    // The target writes into the stream the container has lent out, so it is local to this block
    // and is released before UnlockData.
    IPtr<IZEPHStream> target(Create<TZEPHStreamAdapter>(stream, soReference));
    // A failed save may have written part of the data. Clearing it, here and in the handler,
    // leaves the container either complete or empty, and an empty one is the only sign of failure.
    if (Image->SaveToStream(target.get(), FormatID < 0 ? Image->GetFormatID() : FormatID) < 0) stream->Clear();
  } catch (...) {
    stream->Clear();
  }
  Data->UnlockData();
}

IPtr<IZCLDataContainer> TZEPHImageContainer::GetDataContainer(IInterface* Object) {
  IPtr<IZCLDataContainer> data;
  Supports(Object, data);
  return data;
}

bool TZEPHImageContainer::GetImageContainer(IInterface* Object, IPtr<IZEPHImageContainer>& Container) {
  Container = nullptr;
  // No object is a valid answer: the result is true with a null container. False is kept for an
  // object that is neither a container nor an image.
  if (!Object) return true;
  if (Supports(Object, Container)) return true;
  IPtr<IZEPHImage> image;
  if (!Supports(Object, image)) return false;
  // A container is passed on as it is, but a plain image is encoded into a new one. True therefore
  // does not promise data, since a failed encoding leaves the container empty.
  Container = IPtr<IZEPHImageContainer>(Create<TZEPHImageContainerAdapter>(image.get()));
  return true;
}

void RegisterImageFactories() {
  TZEPHCore* core = TZEPHCore::Instance();
  // One factory serves both image identifiers because the adapter implements both interfaces. Each
  // call makes a new, empty image for the caller to load.
  auto makeImage = [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHImage2*>(Create<TZEPHImageAdapter>()));
  };
  core->RegisterCreateObjectProc(IIDOf<IZEPHImage>(), makeImage);
  core->RegisterCreateObjectProc(IIDOf<IZEPHImage2>(), makeImage);
  core->RegisterCreateObjectProc(IIDOf<IZEPHImageContainer>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHImageContainer*>(Create<TZEPHImageContainerAdapter>()));
  });
}
