/*
 * Recognises, decodes, encodes, draws and resizes pictures held as arrays of 32-bit pixels. The
 * repository picks a format object from the first bytes, the extension or the MIME type; the
 * format's Load decodes the stream and hands the pixels to TZCLImage::SetPixels, through which the
 * other loaders and the edits also store their results. FPixelFormat tells whether those pixels
 * are straight, premultiplied or opaque, and GetPixelsAs converts a copy for the encoders, bitmaps
 * and cairo. Formats must be registered before the first lookup, because lookups read the list
 * without a lock. Clipboard transfer uses PNG data beside a bitmap.
 */
#include "zcl/graphics/ZCL.Graphics.Images.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "os/OS.Clipboard.h"
#include "os/OS.Codecs.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Clipbrd.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"

// Read by TZCLImageFormatJPEG::Save at each call, so a change takes effect with the next save.
Integer ZCLImageJpegQuality = 90;

namespace {
std::vector<Byte> ReadRest(TStream& Stream) {
  const Int64 size = Stream.GetSize() - Stream.GetPosition();
  // Starts at the current position, not at the beginning; a stream already at its end gives an
  // empty array.
  if (size <= 0) return {};
  // The limit of 1 GiB is tested before the memory is taken.
  if (size > (Int64(1) << 30)) throw EInvalidGraphic(u"Image data too large");
  std::vector<Byte> data(static_cast<size_t>(size));
  Stream.ReadBuffer(data.data(), size);
  return data;
}

// Reads exactly Count bytes; false when the stream ends first.
bool ReadExact(TStream& Stream, void* Buffer, Integer Count) { return Stream.Read(Buffer, Count) == Count; }

// Built byte by byte, so neither the machine's byte order nor the alignment of P matters.
uint16_t Le16(const Byte* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t Le32(const Byte* P) {
  // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
  // would run into the sign bit.
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
uint32_t Be32(const Byte* P) { return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3]; }

// Sizes an empty pixel array for a decoder to write into, all pixels zero. resize() would
// value-initialise the pixels one at a time; blocks of zeros are appended as plain memory copies,
// several times faster on a picture of megabytes.
void ResizeZeroed(TZCLPixel32DynArray& Pixels, size_t Count) {
  static const TZCLPixel32 zeros[16384] = {};
  // Reserving first keeps the appends from moving the array. 40000 pixels are then added as 16384,
  // 16384 and 7232.
  Pixels.reserve(Count);
  while (Pixels.size() < Count)
    Pixels.insert(Pixels.end(), zeros, zeros + std::min(std::size(zeros), Count - Pixels.size()));
}

TImageFormat CodecOf(TZCLImageFormatClass Format) {
  if (Format == nullptr) return TImageFormat::Unknown;
  // The codec follows from the MIME type alone, so a format whose type the codec unit does not
  // know ends as Unknown.
  const String mime = Format->MimeType();
  return ImageFormatFromMimeType(mime);
}

void EncodeTo(TStream& Stream, TZCLImage& Image, TImageFormat Format, const TZCLImageFormat& Which) {
  // GIF can be read but not written here, so it is turned down together with the unknown types,
  // before anything reaches the stream.
  if (Format == TImageFormat::Unknown || Format == TImageFormat::Gif)
    throw EZCLImageFormatError(u"No encoder for the \"%s\" mime-type", {Which.MimeType()});
  if (Format == TImageFormat::Bmp && Image.GetPixelFormat() == TZCLImagePixelFormat::Argb32) {
    // Straight pixels need no converted copy: the rows go from the image into the stream.
    EncodeBmp(Stream, reinterpret_cast<const uint32_t*>(Image.GetPixels().data()), Image.GetWidth(),
              Image.GetHeight(), false);
    return;
  }
  // The encoders are given straight alpha, so premultiplied pixels are converted in this copy and
  // the image stays as it is.
  const TZCLPixel32DynArray pixels = Image.GetPixelsAs(false);
  if (Format == TImageFormat::Bmp) {
    EncodeBmp(Stream, reinterpret_cast<const uint32_t*>(pixels.data()), Image.GetWidth(), Image.GetHeight(), false);
    return;
  }
  // The other encoders return the whole file in memory, so a failure while encoding leaves the
  // stream unwritten.
  std::vector<Byte> data =
      EncodeImage(Format, reinterpret_cast<const uint32_t*>(pixels.data()), Image.GetWidth(), Image.GetHeight(), false);
  Stream.WriteBuffer(data.data(), Int64(data.size()));
}
}  // namespace

// ---- formats ----------------------------------------------------------------------------------

void TZCLImageFormat::Load(TStream& Stream, TZCLImage& Image) const {
  // A memory stream is decoded in place, and the decoder writes straight into the image's pixels.
  std::vector<Byte> copy;
  // Only a view: it points into the memory stream or into copy, which is declared outside the
  // branch so that it lives until decoding ends.
  std::span<const Byte> data;
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&Stream)) {
    // A position past the end is pulled back, which gives an empty view instead of a negative
    // length.
    const Int64 at = std::min(memory->GetPosition(), memory->GetSize());
    data = std::span<const Byte>(static_cast<const Byte*>(memory->GetMemory()) + at, size_t(memory->GetSize() - at));
    // Leaves the stream where reading it to the end would have left it, as ReadRest does in the
    // other branch.
    memory->SetPosition(memory->GetSize());
  } else {
    copy = ReadRest(Stream);
    data = std::span<const Byte>(copy.data(), copy.size());
  }
  TZCLPixel32DynArray pixels;
  // The decoder calls back with the size and writes into the array returned, so no second pixel
  // buffer is needed. The array must not be resized after that until decoding is over.
  TDecodedImage decoded = DecodeImageInto(data, CodecOf(this), [&](Integer Width, Integer Height) {
    ResizeZeroed(pixels, size_t(Width) * size_t(Height));
    return reinterpret_cast<uint32_t*>(pixels.data());
  });
  TZCLImageFormatClass format = this;
  bool straight = false;
  // What the data really was decides, not the format that was asked: PNG data loaded through the
  // BMP format is recorded as PNG. Formats not listed keep the one that was called.
  switch (decoded.Format) {
    case TImageFormat::Gif:
      format = TZCLImageFormatGIF::Class();
      break;
    case TImageFormat::Jpeg:
      format = TZCLImageFormatJPG::Class();
      break;
    case TImageFormat::Png:
      format = TZCLImageFormatPNG::Class();
      break;
    case TImageFormat::WebP:
      // Taken as plain pixels with straight alpha, as from a bitmap: their exact colours stay.
      format = TZCLImageFormatBMP::Class();
      straight = true;
      break;
    default:
      break;
  }
  TZCLImagePixelFormat pixelFormat;
  // Comparing pointers is enough because each Class() returns one static object.
  if (format == TZCLImageFormatPNG::Class()) {
    // PNG pictures keep their own form: straight alpha, or opaque.
    pixelFormat = decoded.HasAlpha ? TZCLImagePixelFormat::Argb32 : TZCLImagePixelFormat::Rgb32;
  } else if (straight) {
    pixelFormat = TZCLImagePixelFormat::Argb32;
  } else {
    // The remaining formats are kept premultiplied; pixels that are opaque come out of this
    // unchanged.
    TZCLColors::Premultiply(pixels.data(), pixels.size());
    pixelFormat = TZCLImagePixelFormat::PArgb32;
  }
  // The image is touched last, so an exception from decoding leaves its old content whole.
  Image.SetPixels(std::move(pixels), decoded.Width, decoded.Height, pixelFormat, format);
}

void TZCLImageFormat::Save(TStream& Stream, TZCLImage& Image) const { EncodeTo(Stream, Image, CodecOf(this), *this); }

TZCLImageFormatClass TZCLImageFormatPNG::Class() {
  // Built at the first call and shared from then on. The address serves as the format's identity
  // in comparisons, in the registry and in FFormat.
  static const TZCLImageFormatPNG format;
  return &format;
}

bool TZCLImageFormatPNG::CheckHeader(const Byte* Data, Integer Size) const {
  // Looks at the three letters and not at the byte before them; GetSize compares the full
  // signature.
  return Size >= 4 && Data[1] == 'P' && Data[2] == 'N' && Data[3] == 'G';
}

bool TZCLImageFormatPNG::GetSize(TStream& Stream, TSize& Size) const {
  static const Byte kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Byte head[24];
  // The 24 bytes are the signature (8), the chunk length (4), the chunk name at 12, the width at
  // 16 and the height at 20, both big-endian.
  if (!ReadExact(Stream, head, 24) || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return false;
  const uint32_t w = Be32(head + 16), h = Be32(head + 20);
  // Values with the top bit set would turn negative in the cast to Integer, so they are rejected
  // along with zero.
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  Size = TSize(Integer(w), Integer(h));
  return true;
}

TZCLImageFormatClass TZCLImageFormatBMP::Class() {
  static const TZCLImageFormatBMP format;
  return &format;
}

bool TZCLImageFormatBMP::CheckHeader(const Byte* Data, Integer Size) const {
  return Size >= 2 && Data[0] == 'B' && Data[1] == 'M';
}

bool TZCLImageFormatBMP::GetSize(TStream& Stream, TSize& Size) const {
  Byte head[18];
  if (!ReadExact(Stream, head, 18) || head[0] != 'B' || head[1] != 'M') return false;
  // The file header takes 14 bytes; the size of the information header that follows tells which
  // layout the dimensions have.
  const uint32_t headerSize = Le32(head + 14);
  Integer w, h;
  // The 12-byte header stores width and height as 16-bit values, the longer ones as signed 32-bit
  // values.
  if (headerSize == 12) {
    Byte core[4];
    if (!ReadExact(Stream, core, 4)) return false;
    w = Le16(core);
    h = Le16(core + 2);
  } else {
    Byte info[8];
    if (!ReadExact(Stream, info, 8)) return false;
    w = Integer(Le32(info));
    h = Integer(Le32(info + 4));
    // A negative height marks a top-down file.
    if (h < 0 && h != INT32_MIN) h = -h;
  }
  // INT32_MIN kept its sign above, since negating it would overflow, and is turned away here with
  // the other unusable values.
  if (w <= 0 || h <= 0) return false;
  Size = TSize(w, h);
  return true;
}

TZCLImageFormatClass TZCLImageFormatGIF::Class() {
  static const TZCLImageFormatGIF format;
  return &format;
}

bool TZCLImageFormatGIF::CheckHeader(const Byte* Data, Integer Size) const {
  return Size >= 3 && std::memcmp(Data, "GIF", 3) == 0;
}

bool TZCLImageFormatGIF::GetSize(TStream& Stream, TSize& Size) const {
  Byte head[10];
  if (!ReadExact(Stream, head, 10)) return false;
  // The logical screen size follows the six bytes of signature and version, as two little-endian
  // words. The signature itself is not looked at here; the repository's header check comes first.
  const Integer w = Le16(head + 6), h = Le16(head + 8);
  if (w <= 0 || h == 0) return false;
  Size = TSize(w, h);
  return true;
}

TZCLImageFormatClass TZCLImageFormatJPEG::Class() {
  static const TZCLImageFormatJPEG format;
  return &format;
}

bool TZCLImageFormatJPEG::CheckHeader(const Byte* Data, Integer Size) const {
  return Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF;
}

void TZCLImageFormatJPEG::Save(TStream& Stream, TZCLImage& Image) const {
  // Has its own Save because EncodeJpeg takes the quality, which the general EncodeTo has no way
  // to pass.
  const TZCLPixel32DynArray pixels = Image.GetPixelsAs(false);
  std::vector<Byte> data = EncodeJpeg(reinterpret_cast<const uint32_t*>(pixels.data()), Image.GetWidth(),
                                      Image.GetHeight(), false, ZCLImageJpegQuality);
  Stream.WriteBuffer(data.data(), Int64(data.size()));
}

bool TZCLImageFormatJPEG::GetSize(TStream& Stream, TSize& Size) const {
  // Walks from marker to marker until a frame header gives the size, skipping the other segments
  // by their length without decoding anything.
  for (;;) {
    Byte marker[2];
    if (!ReadExact(Stream, marker, 2) || marker[0] != 0xFF) return false;
    const Byte m = marker[1];
    // The start marker carries no length, so the next marker follows at once.
    if (m == 0xD8) continue;
    // The end of the image or the start of the scan data came before a frame header, so there is
    // no size to report.
    if (m == 0xD9 || m == 0xDA) return false;
    Byte length[2];
    if (!ReadExact(Stream, length, 2)) return false;
    const Integer len = (length[0] << 8) | length[1];
    // The frame headers lie in 0xC0..0xCF, but 0xC4, 0xC8 and 0xCC in that range mean other things
    // and are left out.
    const bool frame =
        (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
    if (frame) {
      // One byte of sample precision, then the height and after it the width, both big-endian.
      Byte sof[5];
      if (!ReadExact(Stream, sof, 5)) return false;
      const Integer h = (sof[1] << 8) | sof[2], w = (sof[3] << 8) | sof[4];
      if (w <= 0 || h <= 0) return false;
      Size = TSize(w, h);
      return true;
    }
    // The length counts its own two bytes. A smaller value would move the position back and could
    // keep the loop from ending.
    if (len < 2) return false;
    // Those two bytes are already read, so a length of 16 skips 14 more.
    const Int64 target = Stream.GetPosition() + len - 2;
    if (target > Stream.GetSize()) return false;
    Stream.SetPosition(target);
  }
}

TZCLImageFormatClass TZCLImageFormatJPEG2::Class() {
  static const TZCLImageFormatJPEG2 format;
  return &format;
}

TZCLImageFormatClass TZCLImageFormatJPG::Class() {
  // TZCLImageFormat::Load records this object for decoded JPEG data, whichever JPEG class the
  // header check had found.
  static const TZCLImageFormatJPG format;
  return &format;
}

TZCLImageFormatClass TZCLImageFormatWebP::Class() {
  static const TZCLImageFormatWebP format;
  return &format;
}

bool TZCLImageFormatWebP::IsAvailable() const { return IsImageFormatAvailable(TImageFormat::WebP); }

bool TZCLImageFormatWebP::CheckHeader(const Byte* Data, Integer Size) const {
  // The mark is accepted at offsets 0 to 12 of the first 16 bytes; in a WebP file it stands at 8,
  // after the RIFF tag and the length.
  const Integer n = std::min(Size, 16);
  for (Integer i = 0; i + 4 <= n; ++i)
    if (std::memcmp(Data + i, "WEBP", 4) == 0) return true;
  return false;
}

void TZCLImageFormatWebP::Load(TStream& Stream, TZCLImage& Image) const {
  // Only EInvalidGraphic is held back; other exceptions, such as those of the stream, go on to the
  // caller.
  try {
    TZCLImageFormat::Load(Stream, Image);
  } catch (const EInvalidGraphic&) {
    // The image takes the pixels only once they are decoded, so it still holds what it held.
  }
}

void TZCLImageFormatWebP::Save(TStream& Stream, TZCLImage& Image) const {
  const TZCLPixel32DynArray pixels = Image.GetPixelsAs(false);
  std::vector<Byte> data;
  try {
    data = EncodeWebP(reinterpret_cast<const uint32_t*>(pixels.data()), Image.GetWidth(), Image.GetHeight(), false,
                      100.0f);
  } catch (const EInvalidGraphic&) {
    // An exception and an empty result from the encoder are brought together, so the caller meets
    // one kind of error and the stream has received nothing.
    data.clear();
  }
  if (data.empty()) throw EZCLImageFormatError(u"WebP failed to encode the image");
  Stream.WriteBuffer(data.data(), Int64(data.size()));
}

bool TZCLImageFormatWebP::GetSize(TStream& Stream, TSize& Size) const {
  try {
    // Reads the rest of the stream and decodes the whole picture to learn its size, which costs
    // far more than the header reads of the other formats. Failures of either step are reported as
    // false.
    const std::vector<Byte> data = ReadRest(Stream);
    const TDecodedImage decoded = DecodeWebP(std::span<const Byte>(data.data(), data.size()));
    Size = TSize(decoded.Width, decoded.Height);
    return decoded.Width > 0 && decoded.Height > 0;
  } catch (const Exception&) {
    return false;
  }
}

// ---- repository -------------------------------------------------------------------------------

namespace {

// A registered format and whether it is available, asked at its first need: knowing may load a
// library (WebP's), which a start that only reads PNG files need not wait for.
struct TRegistered {
  // The state goes from Unknown to Yes or No once and does not change again for that entry.
  enum : Byte { Unknown, Yes, No };
  explicit TRegistered(TZCLImageFormatClass AFormat) : Format(AFormat) {}
  TZCLImageFormatClass Format;
  std::atomic<Byte> Available{Unknown};
};

// Changed by registration only, before any lookup (as the unit's initialisation does); the
// lookups may come from any thread.
std::vector<std::unique_ptr<TRegistered>> GRegistered;
Integer GLargestHeaderSize = 0;  // of every registered format, available or not
// Taken for the first question to a format and for publishing the two lists below. It is not
// recursive.
std::mutex GAvailabilityLock;
// The available formats and their largest header, once every availability is known.
std::vector<TZCLImageFormatClass> GFormats;
Integer GMaxHeaderSize = 0;
// True at first because an empty registry leaves nothing to ask; Registered sets it anew after
// each change.
std::atomic<bool> GAllKnown{true};

bool IsAvailable(TRegistered& R) {
  // The usual case costs one atomic read without the lock. Acquire pairs with the release store
  // below.
  Byte known = R.Available.load(std::memory_order_acquire);
  if (known == TRegistered::Unknown) {
    std::lock_guard lock(GAvailabilityLock);
    // Another thread may have found the answer while this one waited for the lock, so it is read
    // again before asking.
    known = R.Available.load(std::memory_order_relaxed);
    if (known == TRegistered::Unknown) {
      // Asked with the lock held, so two threads cannot load the same library side by side.
      known = R.Format->IsAvailable() ? TRegistered::Yes : TRegistered::No;
      R.Available.store(known, std::memory_order_release);
    }
  }
  return known == TRegistered::Yes;
}

// Asks every availability not known yet; then GFormats and GMaxHeaderSize hold.
void KnowAll() {
  if (GAllKnown.load(std::memory_order_acquire)) return;
  // Collected in local variables without the lock, because IsAvailable takes the same mutex and
  // would block on itself.
  std::vector<TZCLImageFormatClass> formats;
  Integer maxHeader = 0;
  for (const auto& r : GRegistered)
    if (IsAvailable(*r)) {
      formats.push_back(r->Format);
      maxHeader = std::max(maxHeader, r->Format->GetHeaderSize());
    }
  std::lock_guard lock(GAvailabilityLock);
  // If another thread published first, its lists stay: GetFormats hands out a reference to
  // GFormats, and replacing the vector would pull it away from a reader.
  if (GAllKnown.load(std::memory_order_relaxed)) return;
  GFormats = std::move(formats);
  GMaxHeaderSize = maxHeader;
  // Stored last with release, so a thread that reads true also sees both lists complete.
  GAllKnown.store(true, std::memory_order_release);
}

void Registered() {
  // Computed anew over the whole list, since removing a format can lower the maximum. The lists of
  // available formats are dropped and built again at the next need.
  GLargestHeaderSize = 0;
  for (const auto& r : GRegistered) GLargestHeaderSize = std::max(GLargestHeaderSize, r->Format->GetHeaderSize());
  GFormats.clear();
  GMaxHeaderSize = 0;
  GAllKnown.store(GRegistered.empty(), std::memory_order_release);
}

}  // namespace

void TZCLImageFormatRepository::Register(TZCLImageFormatClass Format) {
  if (Format == nullptr) return;
  // A format registered twice gets two entries; Unregister removes both.
  GRegistered.push_back(std::make_unique<TRegistered>(Format));
  Registered();
}

void TZCLImageFormatRepository::Unregister(TZCLImageFormatClass Format) {
  std::erase_if(GRegistered, [&](const auto& R) { return R->Format == Format; });
  Registered();
}

TZCLImageFormatClass TZCLImageFormatRepository::FindByHeader(const Byte* Data, Integer Size) {
  // Only a format that recognises the header is asked whether it is available.
  for (const auto& r : GRegistered)
    if (Size >= r->Format->GetHeaderSize() && r->Format->CheckHeader(Data, Size) && IsAvailable(*r)) return r->Format;
  // The entries are tried in the order of registration and the first match wins.
  return nullptr;
}

TZCLImageFormatClass TZCLImageFormatRepository::FindByStream(TStream& Stream) {
  if (GLargestHeaderSize <= 0) return nullptr;
  std::vector<Byte> header(static_cast<size_t>(GLargestHeaderSize));
  // The bytes are only looked at: the position is put back, so the format found can load from the
  // same place.
  const Int64 position = Stream.GetPosition();
  const Integer read = Stream.Read(header.data(), GLargestHeaderSize);
  Stream.SetPosition(position);
  // Shorter than the largest header an available format has: none is looked for. Only a stream
  // that short needs every availability known; CheckHeader looks at no more than its format's
  // header, so more bytes than the available formats' largest header change nothing.
  if (read < GLargestHeaderSize && read < GetMaxHeaderSize()) return nullptr;
  return FindByHeader(header.data(), read);
}

TZCLImageFormatClass TZCLImageFormatRepository::FindByData(IZCLDataContainer* Data) {
  if (Data == nullptr) return nullptr;
  // LockData and UnlockData must come in pairs. The bytes are taken from the start of the memory,
  // whatever the stream's position is.
  TMemoryStream* stream = Data->LockData();
  TZCLImageFormatClass result = FindByHeader(static_cast<const Byte*>(stream->GetMemory()), Integer(stream->GetSize()));
  Data->UnlockData();
  return result;
}

TZCLImageFormatClass TZCLImageFormatRepository::FindByExtension(StringView Extension) {
  for (const auto& r : GRegistered)
    if (SameText(r->Format->Extension(), Extension) && IsAvailable(*r)) return r->Format;
  return nullptr;
}

TZCLImageFormatClass TZCLImageFormatRepository::FindByMimeType(StringView MimeType) {
  // Where several formats share a MIME type, the one registered first is returned.
  for (const auto& r : GRegistered)
    if (SameText(r->Format->MimeType(), MimeType) && IsAvailable(*r)) return r->Format;
  return nullptr;
}

String TZCLImageFormatRepository::GetMimeType(TZCLImageFormatClass Format) {
  return Format != nullptr ? Format->MimeType() : String();
}

bool TZCLImageFormatRepository::GetFilterByMimeType(StringView MimeType, String& Filter, String& Extension) {
  // Cleared first, so that a failed search leaves both empty instead of holding older text.
  Filter.clear();
  Extension.clear();
  TZCLImageFormatClass format = FindByMimeType(MimeType);
  if (format == nullptr) return false;
  Extension = format->Extension();
  const String mask = u"*" + Extension + u";";
  // With description D and extension .e the filter reads "D (*.e;)|*.e;".
  Filter = format->Description() + u" (" + mask + u")|" + mask;
  return true;
}

bool TZCLImageFormatRepository::GetFilterOf(IZCLDataContainer* Data, String& Filter, String& Extension) {
  return GetFilterByMimeType(GetMimeTypeOf(Data), Filter, Extension);
}

String TZCLImageFormatRepository::GetExtList() {
  String result;
  for (TZCLImageFormatClass f : GetFormats()) result += u"*" + f->Extension() + u";";
  return result;
}

bool TZCLImageFormatRepository::GetSize(IZCLDataContainer* Data, TZCLImageFormatClass& Format, TSize& Size) {
  Format = nullptr;
  if (Data == nullptr) return false;
  TMemoryStream* stream = Data->LockData();
  bool result = false;
  try {
    // FindByStream restores this position, so the format's GetSize reads the header from the first
    // byte.
    stream->SetPosition(0);
    Format = FindByStream(*stream);
    result = Format != nullptr && Format->GetSize(*stream, Size);
  } catch (...) {
    // Nothing may leave before UnlockData below, so an exception becomes false. Format can still
    // be set then: the kind was recognised but the size was not.
    result = false;
  }
  Data->UnlockData();
  return result;
}

Integer TZCLImageFormatRepository::GetMaxHeaderSize() {
  // May load a codec library at the first call, because every registered format is asked whether
  // it is available.
  KnowAll();
  return GMaxHeaderSize;
}

const std::vector<TZCLImageFormatClass>& TZCLImageFormatRepository::GetFormats() {
  // The reference points at the shared list, whose content changes with the next Register,
  // Unregister or Finalize.
  KnowAll();
  return GFormats;
}

void TZCLImageFormatRepository::Initialize() {
  // A registry that already has entries is left alone, so a second call adds no duplicates.
  if (!GRegistered.empty()) return;
  Register(TZCLImageFormatPNG::Class());
  Register(TZCLImageFormatBMP::Class());
  Register(TZCLImageFormatGIF::Class());
  // Placed before the other two JPEG classes, so it is the first of them to be tried on a header.
  Register(TZCLImageFormatJPEG::Class());
  Register(TZCLImageFormatJPEG2::Class());
  Register(TZCLImageFormatJPG::Class());
  Register(TZCLImageFormatWebP::Class());
}

void TZCLImageFormatRepository::Finalize() {
  GRegistered.clear();
  Registered();
}

// ---- TZCLImage --------------------------------------------------------------------------------

TZCLImage::TZCLImage(TBitmap* Bitmap, TAlphaFormat AlphaFormat) { LoadFromBitmap(Bitmap, AlphaFormat); }

TZCLImage* TZCLImage::CreateFromStream(TStream& Stream) {
  // The holder frees the image if loading raises; Release then hands it to the caller, who owns
  // it.
  TObjectHolder<TZCLImage> image(Create<TZCLImage>());
  Stream.SetPosition(0);
  image->LoadFromStream(Stream);
  return image.Release();
}

TZCLImage* TZCLImage::CreateFromResource(const void* Instance, StringView Name, StringView Type) {
  TResourceStream stream(Instance, Name, Type);
  return CreateFromStream(stream);
}

TZCLImage* TZCLImage::CreateFromFile(const String& FileName) {
  TObjectHolder<TZCLImage> image(Create<TZCLImage>());
  image->LoadFromFile(FileName);
  return image.Release();
}

void TZCLImage::SetPixels(TZCLPixel32DynArray Pixels, Integer AWidth, Integer AHeight, TZCLImagePixelFormat Format,
                          TZCLImageFormatClass FromFormat) {
  FPixels = std::move(Pixels);
  FWidth = AWidth;
  FHeight = AHeight;
  FPixelFormat = Format;
  // A null FromFormat keeps the format recorded so far, so that SaveToStream goes on writing the
  // same kind of file.
  if (FromFormat != nullptr) FFormat = FromFormat;
  // Called after the fields are set, so whoever reacts finds pixels, size and pixel format that
  // belong together.
  Changed();
}

void TZCLImage::Clear() { SetPixels({}, 0, 0, TZCLImagePixelFormat::PArgb32); }

TZCLPixel32DynArray TZCLImage::GetPixelsAs(bool Premultiplied) const {
  // Works on a copy. Opaque images get full alpha for both requests, since straight and
  // premultiplied are then the same. A premultiplied red of 128 at alpha 128 becomes 255 when
  // straight pixels are asked for.
  TZCLPixel32DynArray result = FPixels;
  if (FPixelFormat == TZCLImagePixelFormat::Rgb32)
    TZCLColors::MakeOpaque(result.data(), result.size());
  else if (Premultiplied && FPixelFormat == TZCLImagePixelFormat::Argb32)
    TZCLColors::Premultiply(result.data(), result.size());
  else if (!Premultiplied && FPixelFormat == TZCLImagePixelFormat::PArgb32)
    TZCLColors::Unpremultiply(result.data(), result.size());
  return result;
}

void TZCLImage::LoadFromStream(TStream& Stream) {
  TZCLImageFormatClass format = TZCLImageFormatRepository::FindByStream(Stream);
  if (format == nullptr) {
    // BMP takes what no header check recognised; data that no decoder knows by its first bytes
    // (a text file named .png) is said to be no picture, not a damaged BMP.
    Byte head[16] = {};
    const Int64 at = Stream.GetPosition();
    const Integer read = Stream.Read(head, Integer(sizeof head));
    // Put back for the loader, which must see these bytes again.
    Stream.SetPosition(at);
    if (DetectImageFormat(std::span<const Byte>(head, size_t(std::max(read, 0)))) == TImageFormat::Unknown)
      throw EInvalidGraphic(u"Not an image of a known format (PNG, BMP, GIF, JPEG or WebP)");
    format = TZCLImageFormatBMP::Class();
  }
  format->Load(Stream, *this);
}

void TZCLImage::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TZCLImage::LoadFromBits(const TZCLPixel32* Pixels, Integer AWidth, Integer AHeight, TAlphaFormat AlphaFormat) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  TZCLPixel32DynArray pixels(size_t(AWidth) * AHeight);
  // Null Pixels with a real size leaves the array zeroed, which is transparent unless alpha is
  // ignored.
  if (!pixels.empty() && Pixels != nullptr) std::memcpy(pixels.data(), Pixels, pixels.size() * 4);
  TZCLImagePixelFormat format = TZCLImagePixelFormat::PArgb32;
  if (AlphaFormat == afIgnored) {
    // The alpha bytes mean nothing in this case, and leaving them at zero would make the picture
    // invisible.
    TZCLColors::MakeOpaque(pixels.data(), pixels.size());
    format = TZCLImagePixelFormat::Argb32;
  } else if (AlphaFormat == afDefined) {
    format = TZCLImagePixelFormat::Argb32;
  }
  SetPixels(std::move(pixels), AWidth, AHeight, format, TZCLImageFormatBMP::Class());
}

void TZCLImage::LoadFromDib(TZCLDib* Dib, TAlphaFormat AlphaFormat) {
  if (Dib == nullptr || Dib->Empty()) {
    Clear();
    return;
  }
  Dib->BeginAccess();
  LoadFromBits(Dib->GetColors(), Dib->GetWidth(), Dib->GetHeight(), AlphaFormat);
}

void TZCLImage::LoadFromBitmap(TBitmap* Bitmap, TAlphaFormat AlphaFormat) {
  const TZCLPixel32DynArray pixels = ReadBitmapPixels(Bitmap);
  // Bitmaps of other depths carry no alpha of their own, so whatever the caller asked for is
  // replaced by opaque.
  if (Bitmap != nullptr && Bitmap->GetPixelFormat() != TPixelFormat::pf32bit) AlphaFormat = afIgnored;
  LoadFromBits(pixels.data(), Bitmap ? Bitmap->GetWidth() : 0, Bitmap ? Bitmap->GetHeight() : 0, AlphaFormat);
}

void TZCLImage::LoadFromGraphic(TGraphic* Graphic) {
  TZCLDib dib;
  dib.AssignGraphic(Graphic);
  // Graphics of other kinds take the way through a DIB, whose colours are read as premultiplied.
  LoadFromDib(&dib, afPremultiplied);
}

void TZCLImage::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    Clear();
  } else if (auto* other = dynamic_cast<TZCLImage*>(Source)) {
    if (other == this) return;
    // The modes are copied before SetPixels, because that call ends in Changed.
    PixelOffsetMode = other->PixelOffsetMode;
    InterpolationMode = other->InterpolationMode;
    SetPixels(other->FPixels, other->FWidth, other->FHeight, other->FPixelFormat, other->FFormat);
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    LoadFromBitmap(bitmap, afPremultiplied);
  } else if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    LoadFromGraphic(graphic);
  } else if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    // Starts again with the graphic inside; a picture without one passes null and so clears the
    // image.
    Assign(picture->GetGraphic());
  } else {
    TPersistent::Assign(Source);
  }
}

void TZCLImage::AssignTo(TPersistent* Dest) {
  auto* picture = dynamic_cast<TPicture*>(Dest);
  if (picture == nullptr) {
    inherited::AssignTo(Dest);
    return;
  }
  // Handled apart because saving an empty image raises an exception.
  if (Empty()) {
    picture->Assign(nullptr);
    return;
  }
  // The picture reads the file the image makes in its own format.
  TMemoryStream stream;
  SaveToStream(stream);
  stream.SetPosition(0);
  picture->LoadFromStream(stream);
}

TZCLImage* TZCLImage::Clone() const {
  auto* image = new TZCLImage();
  // The cast is needed for Assign's parameter; copying from another image only reads it. The
  // caller owns the clone.
  image->Assign(const_cast<TZCLImage*>(this));
  return image;
}

bool TZCLImage::Equals(const TObject* Obj) const {
  if (Obj == this) return true;
  auto* other = dynamic_cast<const TZCLImage*>(Obj);
  return other != nullptr && other->FWidth == FWidth && other->FHeight == FHeight &&
         std::memcmp(other->FPixels.data(), FPixels.data(), FPixels.size() * 4) == 0 &&
         other->FPixels.size() == FPixels.size();
}

void TZCLImage::SaveToStreamAs(TStream& Stream, TZCLImageFormatClass Format) {
  if (Empty()) throw EInvalidOperation(u"Image is empty");
  // Without a format PNG is written, which keeps alpha.
  if (Format == nullptr) Format = TZCLImageFormatPNG::Class();
  Format->Save(Stream, *this);
}

void TZCLImage::SaveToFile(const String& FileName, TZCLImageFormatClass Format) {
  TFileStream stream(FileName, fmCreate);
  SaveToStreamAs(stream, Format);
}

void TZCLImage::SaveToStream(TStream& Stream) {
  // Writes the format the picture came in. One loaded from WebP was recorded as BMP, so it is
  // saved as BMP.
  SaveToStreamAs(Stream, FFormat != nullptr ? FFormat : TZCLImageFormatPNG::Class());
}

TBitmap* TZCLImage::ToBitmap(TAlphaFormat AlphaFormat) const {
  auto* bitmap = new TBitmap();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  // An opaque image marks the bitmap as having no alpha, whatever the caller asked for.
  bitmap->SetAlphaFormat(FPixelFormat == TZCLImagePixelFormat::Rgb32 ? afIgnored : AlphaFormat);
  bitmap->SetSize(FWidth, FHeight);
  const TZCLPixel32DynArray pixels = GetPixelsAs(AlphaFormat == afPremultiplied);
  // Copied row by row through ScanLine, since a bitmap's rows may lie bottom-up in memory.
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(bitmap->ScanLine(y), pixels.data() + size_t(y) * FWidth, size_t(FWidth) * 4);
  bitmap->Modified();
  return bitmap;
}

void TZCLImage::Draw(TCanvas* Canvas, const TRect& R, Byte Alpha, bool Tile) {
  if (Empty() || R.IsEmpty()) return;
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(Canvas);
  // The shared render's modes are reset, then the attributes and the image go, when the block
  // ends; EndPaint puts the pixels on the canvas and may raise, so it is called on both paths.
  try {
    TObjectHolder<TZCL2DRenderImage> image;
    TObjectHolder<TZCL2DRenderImageAttributes> attributes;
    TScopeGuard resetModes([render] {
      render->SetImageSmoothing(0);
      render->SetPixelOffset(0);
    });
    image.Reset(render->CreateImageFromImage(this, suReference));
    if (InterpolationMode != 0) render->SetImageSmoothing(InterpolationMode);
    // Mode 1 is passed as it is, and other values except 0 become 2.
    if (PixelOffsetMode != 0) render->SetPixelOffset(PixelOffsetMode == 1 ? 1 : 2);
    // A target of the image's own size holds exactly one tile, so the plain draw does the same
    // work without attributes.
    if (Tile && !RectEqualSizes(R, ClientRect())) {
      attributes.Reset(render->CreateImageAttributes());
      attributes->SetAlpha(Alpha);
      render->TileImage(image.Get(), R, ClientRect(), attributes.Get());
    } else {
      render->DrawImage(image.Get(), R, ClientRect(), Alpha);
    }
  } catch (...) {
    render->EndPaint();
    throw;
  }
  render->EndPaint();
}

void TZCLImage::ResizeRect(const TRect& Crop, Integer AWidth, Integer AHeight) {
  // The same size without a crop leaves the image untouched, including its pixel format.
  if (AWidth == FWidth && AHeight == FHeight && Crop == TRect()) return;
  if (AWidth < 1 || AHeight < 1)
    throw EInvalidArgument(u"The %dx%d is not valid resolution for an image", {AWidth, AHeight});
  if (Empty()) return;
  // Cairo's ARGB32 holds premultiplied colours. The array must also outlive src, which uses its
  // memory without copying it.
  TZCLPixel32DynArray source = GetPixelsAs(true);
  TZCLPixel32DynArray target(size_t(AWidth) * AHeight);
  cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(source.data()),
                                                             CAIRO_FORMAT_ARGB32, FWidth, FHeight, FWidth * 4);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.data()),
                                                             CAIRO_FORMAT_ARGB32, AWidth, AHeight, AWidth * 4);
  // Crop holds margins to cut off, not a rectangle to keep. Margins of 10 left and right on a
  // width of 120 leave 100.
  const TRect from(Crop.Left, Crop.Top, FWidth - Crop.Right, FHeight - Crop.Bottom);
  if (!from.IsEmpty()) {
    cairo_t* cr = cairo_create(dst);
    // A kept width of 100 drawn into 50 gives a factor of 0.5. The source offset below is set
    // after scaling, so it counts in source pixels and brings the kept part's corner to 0,0.
    cairo_scale(cr, double(AWidth) / from.Width(), double(AHeight) / from.Height());
    cairo_set_source_surface(cr, src, -from.Left, -from.Top);
    cairo_pattern_set_filter(cairo_get_source(cr), InterpolationMode == 1 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_BEST);
    // Repeats the border pixels outwards; otherwise the filter would mix in transparency and fade
    // the edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  cairo_surface_destroy(src);
  // Pending drawing must be in target's memory, and the surface gone, before the array is moved
  // into the image.
  cairo_surface_flush(dst);
  cairo_surface_destroy(dst);
  SetPixels(std::move(target), AWidth, AHeight, TZCLImagePixelFormat::PArgb32);
}

void TZCLImage::ApplyColorSchema(const TZCLColorSchema& Schema) {
  if (!Schema.IsAssigned() || Empty()) return;
  // The schema is applied to straight colours, so the result is stored as Argb32 unless the image
  // was opaque and stays so.
  TZCLPixel32DynArray pixels = GetPixelsAs(false);
  TZCLColors::ApplyColorSchemaToPixels(pixels.data(), pixels.size(), Schema);
  SetPixels(std::move(pixels), FWidth, FHeight,
            FPixelFormat == TZCLImagePixelFormat::Rgb32 ? TZCLImagePixelFormat::Rgb32 : TZCLImagePixelFormat::Argb32);
}

// ---- clipboard --------------------------------------------------------------------------------

Word TZCLImageTools::PngClipboardFormat() {
  // Registered at the first use and kept, as the same name gives the same number for the whole
  // session.
  static const Word format = Word(RegisterClipboardFormat(u"PNG"));
  return format;
}

bool TZCLImageTools::HasImage() {
  return Clipboard()->HasFormat(CF_BITMAP) || Clipboard()->HasFormat(PngClipboardFormat());
}

void TZCLImageTools::CopyToClipboard(TZCLImage* Image) {
  // An empty picture fails before the clipboard is cleared, so what the user had there stays.
  if (Image == nullptr || Image->Empty()) throw EInvalidOperation(u"Image is empty");
  // Both forms are made before the clipboard is opened, so a failure in encoding also leaves its
  // content alone.
  TBytesStream png;
  TZCLImageFormatPNG::Class()->Save(png, *Image);
  TObjectHolder<TBitmap> bitmap(Image->ToBitmap(afPremultiplied));
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  try {
    // Clear comes before both entries, which then stand side by side: the bitmap for programs that
    // know nothing else, the PNG for those that want the alpha.
    clipboard->Clear();
    clipboard->Assign(bitmap.Get());
    clipboard->SetBuffer(PngClipboardFormat(), png.GetMemory(), size_t(png.GetSize()));
  } catch (...) {
    clipboard->Close();
    throw;
  }
  clipboard->Close();
}

IPtr<IZCLDataContainer> TZCLImageTools::Paste() {
  TClipboard* clipboard = Clipboard();
  // PNG is preferred because its bytes are taken over unchanged, with alpha, while a bitmap has to
  // be converted.
  if (clipboard->HasFormat(PngClipboardFormat())) {
    clipboard->Open();
    IPtr<IZCLDataContainer> result;
    try {
      HGLOBAL block = clipboard->GetAsHandle(PngClipboardFormat());
      const size_t size = GlobalSize(block);
      if (const void* data = GlobalLock(block)) {
        TCustomMemoryStream source(data, NativeInt(size));
        // The container is built while the block is locked, since source reads the clipboard's
        // memory directly. If locking fails, the result stays null.
        result = Create<TZCLDataContainer>(static_cast<TStream*>(&source));
        GlobalUnlock(block);
      }
    } catch (...) {
      clipboard->Close();
      throw;
    }
    clipboard->Close();
    return result;
  }
  if (clipboard->HasFormat(CF_BITMAP)) {
    TBitmap bitmap;
    bitmap.Assign(clipboard);
    TZCLImage image(&bitmap, afPremultiplied);
    // The bitmap is turned into PNG, so callers receive PNG data from both branches.
    TBytesStream png;
    TZCLImageFormatPNG::Class()->Save(png, image);
    // Saving left the position at the end; the container is to read from the start.
    png.SetPosition(0);
    return IPtr<IZCLDataContainer>(Create<TZCLDataContainer>(static_cast<TStream*>(&png)));
  }
  return nullptr;
}
