/*
 * Holds a picture made of equal frames and draws, hit-tests, packs, loads and saves it. The pixels
 * live either in a DIB or as zlib data in a dormant storage; Dormant moves them to the second form
 * and CheckUnpacked brings them back on demand. Frame states are a cache worked out from the
 * pixels and dropped by Changed. DoDraw skips transparent frames, fills one-colour ones and gives
 * the others to a renderer that cuts the frame into parts. Loading picks a reader by a 12-byte
 * header, and saving writes the chunks which that reader takes back.
 */
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

#include <cairo.h>
#include <sched.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "os/OS.Codecs.h"
#include "os/OS.Gdi.h"
#include "os/OS.Surface.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.ZLib.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"

// Read at the moment of packing, so a change affects later packings and leaves data already packed
// as it is. With sicNone, WriteChunks stores plain pixels instead of a packed chunk.
TZCLSkinImageCompression ZCLSkinImageCompression = sicFastest;

namespace {
// The first letter goes into the lowest byte, so an id stored in little-endian order reads as its
// letters in the file: "bits" becomes 0x73746962. The array length of 5 counts the terminating
// zero.
constexpr Cardinal ChunkId(const char (&Tag)[5]) {
  return Cardinal(Byte(Tag[0])) | (Cardinal(Byte(Tag[1])) << 8) | (Cardinal(Byte(Tag[2])) << 16) |
         (Cardinal(Byte(Tag[3])) << 24);
}
constexpr Cardinal kBits = ChunkId("bits");
constexpr Cardinal kBitz = ChunkId("bitz");
constexpr Cardinal kDraw = ChunkId("draw");
constexpr Cardinal kLayt = ChunkId("layt");
constexpr Cardinal kIfam = ChunkId("ifam");
constexpr Cardinal kFram = ChunkId("fram");
// Marks "more than one value" in ScanRect. It is no possible alpha, being above 255, and read as a
// colour it has alpha 0, a case that ScanRect settles before it looks at the colour.
constexpr Cardinal kVarying = 0x00010203;

Cardinal Crc32(const void* Data, size_t Size) {
  TZCLHashState state;
  TZCLHashCRC32::Initialize(state);
  // Update takes the length as an Integer, so the size is cut to the largest one that fits.
  TZCLHashCRC32::Update(state, Data, Integer(std::min<size_t>(Size, 0x7FFFFFFF)));
  return Cardinal(TZCLHashCRC32::Finalize(state).AsInt64());
}

// These are zlib's own levels: 0 stores, 1 is the fastest, -1 asks for the library's default and 9
// packs hardest. A value not named here gets 9.
Integer ZLibLevelOf(TZCLSkinImageCompression Level) {
  switch (Level) {
    case sicNone:
      return 0;
    case sicFastest:
      return 1;
    case sicDefault:
      return -1;
    default:
      return 9;
  }
}

// Stored margins, offsets and areas are kept within a range no picture exceeds, so that the
// rectangle arithmetic on them cannot overflow.
constexpr Integer kMaxStoredExtent = 1 << 20;
Integer Sane(Integer Value) { return std::clamp(Value, -kMaxStoredExtent, kMaxStoredExtent); }

TRect SaneRect(const TRect& R) { return TRect(Sane(R.Left), Sane(R.Top), Sane(R.Right), Sane(R.Bottom)); }

// The order left, top, right, bottom has to stay the same as in WriteRect.
TRect ReadRect(TZCLSkinImageReader& Reader) {
  TRect r;
  r.Left = Reader.Read<Integer>();
  r.Top = Reader.Read<Integer>();
  r.Right = Reader.Read<Integer>();
  r.Bottom = Reader.Read<Integer>();
  return SaneRect(r);
}

void WriteRect(TStream& Stream, const TRect& R) {
  Stream.WriteBufferData(R.Left);
  Stream.WriteBufferData(R.Top);
  Stream.WriteBufferData(R.Right);
  Stream.WriteBufferData(R.Bottom);
}

// Dimensions a stored image may have before any memory is given to it.
void CheckDimensions(Integer Width, Integer Height) {
  // Zero passes, since an empty image may be stored. The product is taken in 64 bits, where two
  // large sides cannot wrap round to a small number.
  if (Width < 0 || Height < 0 || Width > TSurface::MaxSurfaceDimension || Height > TSurface::MaxSurfaceDimension ||
      Int64(Width) * Height > MaxImagePixels)
    throw EZCLSkinImageException(u"Invalid image size (%dx%d)", {Width, Height});
}

TZCLCriticalSection* GRenderLock = nullptr;

// Created at first use. TZCLSkinImageRenderer holds this one lock for its whole life, so skin
// images are rendered one at a time whatever their canvas.
TZCLCriticalSection& RenderLock() {
  if (GRenderLock == nullptr) GRenderLock = new TZCLCriticalSection(nullptr, u"SkinImageRender");
  return *GRenderLock;
}
}  // namespace

// A state is either one of the small fs constants or, from 0x01000000 up, the single straight
// colour of the area. 0xFF336699 is therefore opaque and 0x80336699 is not.
bool FrameStateIsOpaque(TZCLSkinImageFrameState State) {
  return State == fsOpaque || (State >= 0x01000000 && (State >> 24) == 255);
}

// Must run when no renderer exists any more, as a renderer leaves this lock in its destructor. The
// pointer is reset, so a later RenderLock would create a new lock.
void SkinImageFinalize() {
  delete GRenderLock;
  GRenderLock = nullptr;
}

// ---- tiled areas ------------------------------------------------------------------------------

void TZCLSkinImageTiledAreas::CalculateParts(TRect (&Parts)[5], const TRect& R, const TZCLSkinImageTiledAreas& Areas,
                                             Integer W, Integer H, bool Vertical) {
  // Worked along x; the vertical case swaps the axes in and out.
  auto swap = [](const TRect& r) { return TRect(r.Top, r.Left, r.Bottom, r.Right); };
  const TRect r = Vertical ? swap(R) : R;
  const Integer length = Vertical ? H : W;
  TRect p0 = r, p1 = r, p2 = r, p3 = r, p4 = r;
  // The first and last parts keep their size from the frame. For a frame of 100 with areas at 10
  // and 60, both 20 long, drawn 200 wide from 0, p0 is 0 to 10 and p4 starts at 200 - (100 - 60 -
  // 20) = 180.
  p0.Right = r.Left + Areas.Area1Start;
  p4.Left = r.Right - (length - Areas.Area2Start - Areas.Area2Size);
  // The length between the two areas in the frame; in the example 60 - 10 - 20 = 30. It stays
  // fixed when at least one area has a size.
  const Integer free = Areas.Area2Start - Areas.Area1Start - Areas.Area1Size;
  p2.Left = p0.Right;
  p2.Right = p4.Left;
  // Without any area the middle part takes the whole stretch between the ends. With a single area
  // the middle keeps its frame length and lies against the end where the area is missing, so that
  // the other area takes up the change in size.
  if (Areas.Area1Size > 0 || Areas.Area2Size > 0) {
    if (Areas.Area1Size <= 0) {
      p2.Right = p2.Left + free;
    } else if (Areas.Area2Size <= 0) {
      p2.Left = p2.Right - free;
    } else {
      // With both areas the middle is centred in what they leave: from 30 to 160 in the example,
      // so 30 wide it lies at 80 to 110. The areas then fill 10 to 80 and 110 to 180.
      p2.Left += Areas.Area1Size;
      p2.Right -= Areas.Area2Size;
      RectCenterHorz(p2, free);
    }
  }
  p1.Left = p0.Right;
  p1.Right = p2.Left;
  p3.Left = p2.Right;
  p3.Right = p4.Left;
  const TRect parts[5] = {p0, p1, p2, p3, p4};
  for (int i = 0; i < 5; ++i) Parts[i] = Vertical ? swap(parts[i]) : parts[i];
}

// ---- reader -----------------------------------------------------------------------------------

void TZCLSkinImageReader::ReadBuffer(void* Buffer, Int64 Count) {
  if (Count <= 0) return;
  // SetPosition may have put the position outside the data; nothing is left to read then.
  const Int64 left = FPosition >= 0 ? std::max<Int64>(FSize - FPosition, 0) : 0;
  const Int64 n = std::min(Count, left);
  if (n > 0) {
    std::memcpy(Buffer, FData + FPosition, size_t(n));
    FPosition += n;
  }
  // What was there has been copied and the position moved on before this raises, so the caller's
  // buffer may be partly filled.
  if (n < Count) throw EReadError(u"Stream read error");
}

// Returns a pointer into the reader's own bytes without copying, valid as long as those bytes are.
// For a count of zero or less the pointer is clamped into the data and the position does not move.
const Byte* TZCLSkinImageReader::Take(Int64 Count) {
  if (Count <= 0) return FData + std::clamp<Int64>(FPosition, 0, FSize);
  // The remaining length is compared with Count rather than adding Count to the position, so a
  // huge Count cannot overflow. On failure the position goes to the end.
  if (FPosition < 0 || FSize - FPosition < Count) {
    FPosition = std::max(FPosition, FSize);
    throw EReadError(u"Stream read error");
  }
  const Byte* bytes = FData + FPosition;
  FPosition += Count;
  return bytes;
}

// ---- packed storage ---------------------------------------------------------------------------

bool ZCLSkinImageDigestOnLoad = false;

// Packed bytes never change once made, so a worker may read them while the image that held them
// has moved on; the digest is -1 until known.
struct TZCLSkinImageBitsStorage::TPacked {
  std::vector<Byte> Data;
  // Wider than the 32-bit digest, so that -1 can never be a real one.
  std::atomic<Int64> Digest{-1};
};

namespace {

// Pixels are hashed in blocks of this size, chained, whether they come from memory or from zlib
// (small: several workers may each hold one).
constexpr size_t kDigestBlock = 65536;

// 20000 pixels are 80000 bytes and are hashed as a block of 65536 and one of 14464. DigestPacked
// must cut at the same places, or the same picture would get two digests depending on how it is
// held.
Cardinal DigestPixels(const TZCLPixel32* Pixels, Integer Count) {
  TZCLHashState state;
  TZCLHashBobJenkins::Initialize(state, 0);
  const auto* bytes = reinterpret_cast<const Byte*>(Pixels);
  const size_t size = size_t(Count) * 4;
  for (size_t done = 0; done < size; done += kDigestBlock)
    TZCLHashBobJenkins::Update(state, bytes + done, Integer(std::min(kDigestBlock, size - done)));
  return Cardinal(TZCLHashBobJenkins::Finalize(state).AsInteger());
}

// The digest of what Data inflates to, a block at a time; -1 when it does not inflate to exactly
// Count pixels (an unpack raises then).
Int64 DigestPacked(const std::vector<Byte>& Data, Integer Count) {
  // Zeroed, which tells zlib to use its own allocation functions.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  std::unique_ptr<Byte[]> block(new Byte[kDigestBlock]);
  TZCLHashState state;
  TZCLHashBobJenkins::Initialize(state, 0);
  z.next_in = const_cast<Bytef*>(Data.data());
  z.avail_in = uInt(Data.size());
  const uLong expected = uLong(Count) * 4;
  int code = Z_OK;
  while (code == Z_OK) {
    z.next_out = block.get();
    // The last block is limited to what is still expected. Once that many bytes are out this
    // becomes 0 and the loop ends with Z_OK, leaving the end of the stream to be checked below.
    z.avail_out = uInt(std::min<uLong>(kDigestBlock, expected - z.total_out));
    if (z.avail_out == 0) break;
    // Each block is filled whole before it is hashed, so the blocks fall where DigestPixels cuts.
    while (z.avail_out > 0 && code == Z_OK) code = inflate(&z, Z_NO_FLUSH);
    const size_t produced = size_t(z.next_out - block.get());
    if (produced > 0) TZCLHashBobJenkins::Update(state, block.get(), Integer(produced));
  }
  if (code == Z_OK && z.total_out == expected) {
    // All pixels are out: the stream must end here, with nothing more to give.
    Byte extra;
    // The call that gave the last pixel may have returned before the end mark and checksum were
    // read, and this one reads them. If a further byte comes out instead, total_out passes the
    // expected size and the data is refused.
    z.next_out = &extra;
    z.avail_out = 1;
    code = inflate(&z, Z_FINISH);
  }
  const bool whole = code == Z_STREAM_END && z.total_out == expected;
  inflateEnd(&z);
  const Cardinal digest = Cardinal(TZCLHashBobJenkins::Finalize(state).AsInteger());
  return whole ? Int64(digest) : -1;
}

// The pixels of packed data, the image left packed; false when there is none or it does not
// unpack (unpacked in place, corrupt data empties the image and raises as it always has).
bool UnpackCopy(const TZCLSkinImageBitsStorage* Storage, Integer Count, std::unique_ptr<TZCLPixel32[]>& Pixels) {
  // A failure of any kind gives false, and the buffer may then be partly written and must not be
  // used. The callers go on to CheckUnpacked, which reports the error. The two flags are dropped
  // because the image keeps its own.
  if (Storage == nullptr) return false;
  try {
    Pixels.reset(new TZCLPixel32[size_t(Count)]);  // not cleared: the unpacking fills every pixel
    TZCLBoolean hasAlpha;
    bool premultiplied;
    Storage->Unpack(Pixels.get(), Count, hasAlpha, premultiplied);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// FPacked is set from the start, so the other methods use it without a null test. CreateFromReader
// fills this block and Clone replaces it with a shared one.
TZCLSkinImageBitsStorage::TZCLSkinImageBitsStorage() : FPacked(std::make_shared<TPacked>()) {}

// Packs Count pixels as they stand. The two flags describe them and are not derived here; Unpack
// hands them back with the pixels.
TZCLSkinImageBitsStorage::TZCLSkinImageBitsStorage(const TZCLPixel32* Pixels, Integer Count, TZCLBoolean AHasAlpha,
                                                   bool APremultiplied)
    : HasAlpha(AHasAlpha), Premultiplied(APremultiplied), FPacked(std::make_shared<TPacked>()) {
  TBytes packed;
  try {
    packed = ZCompress(Pixels, size_t(Count) * 4, ZLibLevelOf(ZCLSkinImageCompression));
  } catch (const EZCompressionError& E) {
    throw EZLibCompressError(E.GetMessage());
  }
  FPacked->Data.assign(packed.begin(), packed.end());
}

TZCLSkinImageBitsStorage* TZCLSkinImageBitsStorage::CreateFromReader(TZCLSkinImageReader& Reader, Int64 MaxSize) {
  const Cardinal size = Reader.Read<Cardinal>();
  // The declared size is checked against the room in the chunk and the bytes at hand before memory
  // is taken, so a wrong length cannot ask for a huge buffer. The two flags are left for the
  // caller to set.
  if (Int64(size) > MaxSize || Int64(size) > Reader.GetBytesLeft())
    throw EZCLSkinImageException(u"Invalid packed size (%d)", {Int64(size)});
  TObjectHolder<TZCLSkinImageBitsStorage> storage(Create<TZCLSkinImageBitsStorage>());
  // Copied straight from the bytes: zeroing a buffer first would touch every page of a large
  // image twice.
  const Byte* bytes = Reader.Take(size);
  storage->FPacked->Data.assign(bytes, bytes + size);
  return storage.Release();
}

// The bytes are shared, not copied, so cloning costs little even for a large image, and a digest
// worked out through one clone serves the others.
TZCLSkinImageBitsStorage* TZCLSkinImageBitsStorage::Clone() const {
  auto* copy = new TZCLSkinImageBitsStorage();
  copy->FPacked = FPacked;  // never written after it is made
  copy->HasAlpha = HasAlpha;
  copy->Premultiplied = Premultiplied;
  return copy;
}

Cardinal TZCLSkinImageBitsStorage::GetPackedSize() const { return Cardinal(FPacked->Data.size()); }

// Count must be the pixel count of the packed picture: once a digest is known it is returned
// without looking at Count. Two threads may work it out at the same time; both store the same
// value.
Cardinal TZCLSkinImageBitsStorage::GetPixelDigest(Integer Count) const {
  Int64 digest = FPacked->Digest.load(std::memory_order_acquire);
  if (digest < 0) {
    digest = DigestPacked(FPacked->Data, Count);
    // Corrupt data raises here as the unpacking would.
    if (digest < 0) throw EZCLSkinImageException(u"Dormant data has been corrupted");
    FPacked->Digest.store(digest, std::memory_order_release);
  }
  return Cardinal(digest);
}

void TZCLSkinImageBitsStorage::PrepareDigest(Integer Count) const {
  if (FPacked->Digest.load(std::memory_order_acquire) >= 0) return;
  // One thread of idle priority digests the loaded images one after another: a project's images
  // load in a burst on the main thread, and a pool task for each took every worker and, with few
  // processors, most of the main thread's time while it loads and first draws. Whoever wants a
  // digest first (a second later) works out one that is not ready itself.
  struct TQueue {
    std::mutex Lock;
    std::deque<std::pair<std::shared_ptr<TPacked>, Integer>> Items;
    bool Draining = false;
  };
  static auto* const queue = new TQueue;  // never freed: the thread may drain it as the program ends
  {
    std::lock_guard lock(queue->Lock);
    // The queue entry shares ownership of the bytes, so they stay alive even if the image is
    // unpacked or freed before the thread gets to them.
    queue->Items.emplace_back(FPacked, Count);
    // Draining is set here and cleared by the thread under the same lock, and the thread clears it
    // when it finds the queue empty. A new entry is therefore either seen by the running thread or
    // starts another one.
    if (queue->Draining) return;
    queue->Draining = true;
  }
  try {
    std::thread([] {
      sched_param param{};
      // On Linux both calls act on the calling thread alone when given 0. The lowest nice value is
      // the substitute where the idle policy is refused.
      if (sched_setscheduler(0, SCHED_IDLE, &param) != 0) (void)setpriority(PRIO_PROCESS, 0, 19);
      for (;;) {
        std::pair<std::shared_ptr<TPacked>, Integer> item;
        {
          std::lock_guard lock(queue->Lock);
          if (queue->Items.empty()) {
            queue->Draining = false;
            return;
          }
          item = std::move(queue->Items.front());
          queue->Items.pop_front();
        }
        TPacked& packed = *item.first;
        // The digest may have been stored since the entry was queued, by GetPixelDigest or through
        // a clone that shares the same bytes.
        if (packed.Digest.load(std::memory_order_acquire) >= 0) continue;
        const Int64 digest = DigestPacked(packed.Data, item.second);
        // Corrupt data leaves the digest at -1, and GetPixelDigest raises the error when somebody
        // asks for it.
        if (digest >= 0) packed.Digest.store(digest, std::memory_order_release);
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the images wait for the next load's, or are digested when wanted.
    std::lock_guard lock(queue->Lock);
    queue->Draining = false;
  }
}

void TZCLSkinImageBitsStorage::Unpack(TZCLPixel32* Pixels, Integer Count, TZCLBoolean& AHasAlpha,
                                      bool& APremultiplied) const {
  // Inflated into exactly the pixel buffer: a stream that wants more or gives less is corrupt.
  const std::vector<Byte>& data = FPacked->Data;
  const size_t size = size_t(Count) * 4;
  // The usual path, with one exact inflate. A Count of zero goes to the zlib code below.
  if (Count > 0 && ZInflateExact(data.data(), data.size(), Pixels, size)) {
    AHasAlpha = HasAlpha;
    APremultiplied = Premultiplied;
    return;
  }
  // Damaged data goes through zlib again, whose codes tell which error it is.
  z_stream z{};
  const int init = inflateInit(&z);
  if (init != Z_OK) throw EZLibDecompressError(ZLibErrorMessage(init));
  // The cast is needed for the type of next_in; inflate does not write to its input.
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(Pixels);
  z.avail_out = uInt(size);
  const int code = inflate(&z, Z_FINISH);
  const uLong produced = z.total_out;
  inflateEnd(&z);
  // A preset dictionary is reported by zlib with a positive code: it is an error all the same.
  if (code == Z_NEED_DICT || (code < 0 && code != Z_BUF_ERROR)) throw EZLibDecompressError(ZLibErrorMessage(code));
  if (code != Z_STREAM_END || produced != uLong(Count) * 4)
    throw EZCLSkinImageException(u"Dormant data has been corrupted");
  // The flags are handed over after the size has been confirmed, so a failed call leaves the
  // caller's flags unchanged.
  AHasAlpha = HasAlpha;
  APremultiplied = Premultiplied;
}

void TZCLSkinImageBitsStorage::SaveToStream(TStream& Stream) const {
  const std::vector<Byte>& data = FPacked->Data;
  // The 32-bit length in front is what CreateFromReader reads first; empty data is a length of 0
  // and nothing else.
  Stream.WriteBufferData(Cardinal(data.size()));
  if (!data.empty()) Stream.WriteBuffer(data.data(), Int64(data.size()));
}

// Compares the packed bytes, not the pixels: the same picture packed at two levels may count as
// different. Clones share their bytes and are equal without a comparison.
bool TZCLSkinImageBitsStorage::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZCLSkinImageBitsStorage*>(Obj);
  return other != nullptr && other->ClassType() == ClassType() &&
         (other->FPacked == FPacked || other->FPacked->Data == FPacked->Data);
}

Integer TZCLSkinImageBitsStorage::GetHashCode() const {
  return Integer(Crc32(FPacked->Data.data(), FPacked->Data.size()));
}

// ---- TZCLSkinImage: life and change -----------------------------------------------------------

TZCLSkinImage::TZCLSkinImage() = default;

TZCLSkinImage::~TZCLSkinImage() { ClearData(); }

// The count goes down first, so inside nested updates Changed just drops the frame states, and the
// outermost call notifies the listeners. That notice is sent even if nothing was changed in
// between.
void TZCLSkinImage::EndUpdate() {
  --FUpdateCount;
  Changed();
}

void TZCLSkinImage::Changed() {
  FFrameStatesValid = false;
  if (FUpdateCount != 0) return;
  // A copy is walked, because a listener may add or remove listeners while it is called. One that
  // is removed during the round still gets this notice.
  const std::vector<TNotifyEvent> listeners = FListeners;
  for (const TNotifyEvent& listener : listeners) listener(this);
}

void TZCLSkinImage::ListenerAdd(TNotifyEvent Listener) { FListeners.push_back(Listener); }

// Removes the first match, so a listener that was added twice has to be removed twice.
void TZCLSkinImage::ListenerRemove(TNotifyEvent Listener) {
  for (auto it = FListeners.begin(); it != FListeners.end(); ++it)
    if (*it == Listener) {
      FListeners.erase(it);
      return;
    }
}

// Listeners get one notice for the whole assignment, since the setters run inside an update.
// EndUpdate is also called on failure; otherwise the count would stay raised and the image would
// go silent.
void TZCLSkinImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  BeginUpdate();
  try {
    DoAssign(Source);
    Changed();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLSkinImage::AssignParams(TZCLSkinImage* Source) {
  if (Source == this || Source == nullptr) return;
  BeginUpdate();
  try {
    DoAssignParams(Source);
    Changed();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLSkinImage::DoAssign(TPersistent* Source) {
  // A bitmap brings pixels and no parameters, so layout, margins and the rest stay as they are. A
  // source that is neither a bitmap nor a skin image changes nothing.
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    LoadFromBitmap(bitmap);
    return;
  }
  auto* source = dynamic_cast<TZCLSkinImage*>(Source);
  if (source == nullptr) return;
  // Runs before the source is read, which works because Assign has already turned away the image
  // itself.
  ClearData();
  // A packed source is copied in packed form, so assigning does not unpack either image.
  if (source->FDormantStorage != nullptr) {
    FWidth = source->FWidth;
    FHeight = source->FHeight;
    FPixelCount = source->FPixelCount;
    FDormantStorage = source->FDormantStorage->Clone();
    FHasAlpha = source->FHasAlpha;
    FPremultiplied = source->FPremultiplied;
  } else {
    SetSize(source->FWidth, source->FHeight);
    if (FDib != nullptr && source->FDib != nullptr) {
      source->FDib->BeginAccess();
      std::memcpy(GetPixels(), source->GetPixels(), size_t(FPixelCount) * 4);
      FDib->EndAccess();
    }
    // Set after SetSize, which resets both flags through ClearData.
    FPremultiplied = source->FPremultiplied;
    FHasAlpha = source->FHasAlpha;
  }
  DoAssignParams(source);
}

void TZCLSkinImage::DoAssignParams(TZCLSkinImage* Source) {
  // These two fields are set directly and send no notice of their own; the Changed in Assign or
  // AssignParams covers them.
  FAllowColoration = Source->FAllowColoration;
  FSizingMode = Source->FSizingMode;
  SetHitTestMask(Source->FHitTestMask);
  SetLayout(Source->FLayout);
  SetMargins(Source->FMargins);
  SetStretchMode(Source->FStretchMode);
  SetTiledAreas(Source->FTiledAreas);
  SetTiledAreasMode(Source->FTiledAreasMode);
  SetContentOffsets(Source->FContentOffsets);
  // Comes after SetLayout because the count is clamped against this image's own size along the
  // layout: 5 frames given to a vertical image 3 pixels high become 3.
  SetFrameCount(Source->FFrameCount);
  SetHitTestMaskFrameIndex(Source->FHitTestMaskFrameIndex);
}

// An image that is already empty sends no notice.
void TZCLSkinImage::Clear() {
  if (Empty()) return;
  ClearData();
  Changed();
}

// Drops the pixels in both forms and what is known about them, without notifying. Parameters such
// as layout, margins and frame count stay, so callers can reload pixels under the same settings.
void TZCLSkinImage::ClearData() {
  delete FDormantStorage;
  FDormantStorage = nullptr;
  ReleaseHandle();
  FWidth = 0;
  FHeight = 0;
  FPixelCount = 0;
  FHasAlpha = zbDefault;
  FPremultiplied = false;
  FFrameStatesValid = false;
}

// Frees the DIB and leaves size and flags alone. Dormant depends on this, as they go on describing
// the packed picture.
void TZCLSkinImage::ReleaseHandle() {
  delete FDib;
  FDib = nullptr;
}

void TZCLSkinImage::SetSize(Integer AWidth, Integer AHeight) {
  // The old pixels are dropped, not scaled or kept, and both alpha flags are reset. Callers that
  // need the former size or flags must save them first.
  ClearData();
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // One side of zero makes the image 0 x 0, so width, height and pixel count are either all zero
  // or all positive after this method.
  if (AWidth == 0 || AHeight == 0) return;
  if (AWidth > TSurface::MaxSurfaceDimension || AHeight > TSurface::MaxSurfaceDimension ||
      Int64(AWidth) * AHeight > MaxImagePixels)
    throw ENotEnoughGraphicResources(u"SkinImage", AWidth, AHeight);
  try {
    FDib = new TZCLDib(AWidth, AHeight);
  } catch (const Exception&) {
    FDib = nullptr;
    throw ENotEnoughGraphicResources(u"SkinImage", AWidth, AHeight);
  }
  // The size is stored after the DIB exists, so a failed allocation leaves a consistent empty
  // image behind.
  FWidth = AWidth;
  FHeight = AHeight;
  FPixelCount = AWidth * AHeight;
}

// Null for a packed image too: this does not unpack, so callers that need pixels go through
// CheckUnpacked first.
TZCLPixel32* TZCLSkinImage::GetPixels() const { return FDib != nullptr ? FDib->GetColors() : nullptr; }

// ---- setters ----------------------------------------------------------------------------------

void TZCLSkinImage::SetAllowColoration(bool Value) {
  // An equal value returns early here and in the setters below, which spares the listeners a
  // notice and keeps the frame states that Changed would drop.
  if (Value == FAllowColoration) return;
  FAllowColoration = Value;
  Changed();
}

void TZCLSkinImage::SetContentOffsets(const TRect& Value) {
  if (Value == FContentOffsets) return;
  FContentOffsets = Value;
  Changed();
}

void TZCLSkinImage::SetFrameCount(Integer Value) {
  // Limits the count so that a frame has at least one row or column: 10 frames on a horizontal
  // image 4 pixels wide become 4. On an image without pixels the result is 1, so the pixels should
  // be loaded first.
  Integer count = std::min(Value, FLayout == ilVertical ? FHeight : FWidth);
  // At least 1, because FrameWidth and FrameHeight divide by the count.
  count = std::max(count, 1);
  if (count == FFrameCount) return;
  FFrameCount = count;
  Changed();
}

void TZCLSkinImage::SetHitTestMask(TZCLSkinImageHitTestMode Value) {
  if (Value == FHitTestMask) return;
  FHitTestMask = Value;
  Changed();
}

void TZCLSkinImage::SetHitTestMaskFrameIndex(Integer Value) {
  if (Value == FHitTestMaskFrameIndex) return;
  FHitTestMaskFrameIndex = Value;
  Changed();
}

// Does not clamp the frame count again, so a caller that sets both has to set the layout first.
void TZCLSkinImage::SetLayout(TZCLSkinImageLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Changed();
}

void TZCLSkinImage::SetMargins(const TRect& Value) {
  if (Value == FMargins) return;
  FMargins = Value;
  Changed();
}

void TZCLSkinImage::SetSizingMode(TZCLSkinImageSizingMode Value) {
  if (Value == FSizingMode) return;
  FSizingMode = Value;
  Changed();
}

void TZCLSkinImage::SetStretchMode(TZCLStretchMode Value) {
  if (Value == FStretchMode) return;
  FStretchMode = Value;
  Changed();
}

void TZCLSkinImage::SetTiledAreas(const TZCLSkinImageTiledAreas& Value) {
  if (Value == FTiledAreas) return;
  FTiledAreas = Value;
  Changed();
}

void TZCLSkinImage::SetTiledAreasMode(TZCLSkinImageTiledAreasMode Value) {
  if (Value == FTiledAreasMode) return;
  FTiledAreasMode = Value;
  Changed();
}

// ---- geometry ---------------------------------------------------------------------------------

Integer TZCLSkinImage::FrameWidth() const { return FLayout == ilVertical ? FWidth : FWidth / FFrameCount; }
// A remainder belongs to no frame: a height of 100 with 3 frames gives 33 rows each, and the last
// row is not drawn.
Integer TZCLSkinImage::FrameHeight() const { return FLayout == ilVertical ? FHeight / FFrameCount : FHeight; }

TRect TZCLSkinImage::GetFrameRect(Integer Index) const {
  // An index out of range stands for the first frame, whereas GetFrameInfo raises for it.
  if (Index < 0 || Index >= FFrameCount) Index = 0;
  if (FLayout == ilHorizontal) {
    const Integer fw = FrameWidth();
    return TRect(Index * fw, 0, Index * fw + fw, FHeight);
  }
  const Integer fh = FrameHeight();
  return TRect(0, Index * fh, FWidth, Index * fh + fh);
}

// A mode that was set explicitly counts only if its data is there: ismMargins with zero margins
// acts as ismDefault. When the mode is ismDefault and both kinds of data exist, the tiled areas
// win over the margins.
TZCLSkinImageSizingMode TZCLSkinImage::GetActualSizingMode() const {
  if (FSizingMode != ismMargins && !FTiledAreas.IsEmpty()) return ismTiledAreas;
  if (FSizingMode != ismTiledAreas && FMargins != TRect()) return ismMargins;
  return ismDefault;
}

// ---- pixels in and out ------------------------------------------------------------------------

void TZCLSkinImage::LoadFromBits(const TZCLPixel32* Pixels, Integer AWidth, Integer AHeight) {
  // Frees the current DIB, so Pixels must not point into this image. It also leaves the pixels
  // marked as straight with the alpha unknown, and HasAlpha finds that out when first asked.
  SetSize(AWidth, AHeight);
  if (FDib != nullptr && Pixels != nullptr) {
    std::memcpy(GetPixels(), Pixels, size_t(FPixelCount) * 4);
    FDib->EndAccess();
  }
  Changed();
}

void TZCLSkinImage::LoadFromDib(TZCLDib* Dib) {
  if (Dib == nullptr || Dib->Empty()) {
    // A missing or empty DIB empties the image, and the listeners are still told.
    LoadFromBits(nullptr, 0, 0);
    return;
  }
  Dib->BeginAccess();
  LoadFromBits(Dib->GetColors(), Dib->GetWidth(), Dib->GetHeight());
}

void TZCLSkinImage::LoadFromBitmap(TBitmap* Bitmap) {
  if (Bitmap == nullptr) return;
  const TZCLPixel32DynArray pixels = ReadBitmapPixels(Bitmap);
  SetSize(Bitmap->GetWidth(), Bitmap->GetHeight());
  if (FDib != nullptr) {
    std::memcpy(GetPixels(), pixels.data(), size_t(FPixelCount) * 4);
    const TPixelFormat format = Bitmap->GetPixelFormat();
    // The other formats carry no alpha of their own, so a key colour marks their transparent
    // pixels. Device and 32-bit bitmaps are taken as they come.
    if (format != TPixelFormat::pfDevice && format != TPixelFormat::pf32bit)
      TZCLColors::MakeTransparent(GetPixels(), size_t(FPixelCount), {255, 0, 255, 0});
    FDib->EndAccess();
  }
  if (Bitmap->GetAlphaFormat() == afPremultiplied) FPremultiplied = true;
  Changed();
}

void TZCLSkinImage::SaveToBitmap(TBitmap* Bitmap) {
  // Set to 32 bits before the rows are copied, because a row is written as 4 bytes for each pixel.
  // The reduction to 24 bits comes last and only for a picture without alpha.
  Bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  Bitmap->SetAlphaFormat(afIgnored);
  Bitmap->SetSize(FWidth, FHeight);
  if (Empty()) return;
  CheckUnpacked();
  // The bitmap gets straight colours. The image itself is converted and stays so until something
  // asks for the premultiplied form again.
  SetAlphaFormat(false);
  FDib->BeginAccess();
  // Copied row by row through ScanLine, so nothing is assumed about how the bitmap lays its rows
  // out in memory.
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(Bitmap->ScanLine(y), GetPixels() + size_t(y) * FWidth, size_t(FWidth) * 4);
  Bitmap->Modified();
  if (!HasAlpha()) Bitmap->SetPixelFormat(TPixelFormat::pf24bit);
}

void TZCLSkinImage::SaveToStreamAs(TStream& Stream, TZCLImageFormatClass Format) {
  if (Empty()) return;
  if (Format == TZCLImageFormatBMP::Class()) {
    TBitmap bitmap;
    SaveToBitmap(&bitmap);
    bitmap.SaveToStream(Stream);
    return;
  }
  CheckUnpacked();
  FDib->BeginAccess();
  TZCLImage image;
  // Tells the picture how to read the pixels, so they need not be converted first as SaveToBitmap
  // does.
  image.LoadFromBits(GetPixels(), FWidth, FHeight,
                     !HasAlpha() ? afIgnored : (FPremultiplied ? afPremultiplied : afDefined));
  if (Format == nullptr) Format = TZCLImageFormatPNG::Class();
  Format->Save(Stream, image);
}

void TZCLSkinImage::SaveToFile(const String& FileName, TZCLImageFormatClass Format) {
  // The file is created before the image is looked at, so saving an empty image leaves a file of
  // zero length.
  TFileStream stream(FileName, fmCreate);
  SaveToStreamAs(stream, Format);
}

bool TZCLSkinImage::GetPixel(Integer X, Integer Y, TZCLPixel32& Pixel) {
  CheckUnpacked();
  // The colour comes back premultiplied, and the image is converted as a side effect. The alpha
  // that HitTestFrame tests is the same in both forms.
  SetAlphaFormat(true);
  const Int64 index = Int64(X) + Int64(Y) * FWidth;
  if (FDib == nullptr || index < 0 || index >= FPixelCount) return false;
  FDib->BeginAccess();
  Pixel = GetPixels()[index];
  return true;
}

void TZCLSkinImage::ApplyColorSchema(const TZCLColorSchema& Schema) {
  if (Empty() || !FAllowColoration || !Schema.IsAssigned()) return;
  CheckUnpacked();
  // The schema is applied to straight colours. The next drawing premultiplies the pixels again
  // through DoDraw.
  SetAlphaFormat(false);
  FDib->BeginAccess();
  TZCLColors::ApplyColorSchemaToPixels(GetPixels(), size_t(FPixelCount), Schema);
  FDib->EndAccess();
  Changed();
}

// ---- analysis and packing ---------------------------------------------------------------------

TZCLSkinImageFrameState TZCLSkinImage::ScanRect(const TRect& R) const {
  return FDib == nullptr ? fsTransparent : ScanRect(GetPixels(), R, FPremultiplied);
}

// Sorts an area into transparent, opaque, mixed or one single colour. Premultiplied tells the form
// of the given pixels, which may be a copy rather than the image's own, but they must have the
// image's size. An area outside the picture is transparent.
TZCLSkinImageFrameState TZCLSkinImage::ScanRect(const TZCLPixel32* Pixels, const TRect& R, bool Premultiplied) const {
  TRect r;
  if (!IntersectRect(r, R, TRect(0, 0, FWidth, FHeight))) return fsTransparent;
  const TZCLPixel32* pixels = Pixels;
  auto at = [&](Integer x, Integer y) {
    Cardinal v;
    std::memcpy(&v, pixels + size_t(y) * FWidth + x, 4);
    return v;
  };
  // a is the alpha shared so far and c the whole pixel value shared so far; either becomes
  // kVarying at the first difference.
  Cardinal a = at(r.Left, r.Top) >> 24, c = at(r.Left, r.Top);
  for (Integer y = r.Top; y < r.Bottom && a != kVarying; ++y)
    for (Integer x = r.Left; x < r.Right; ++x) {
      const Cardinal p = at(x, y);
      if (a != (p >> 24)) {
        // Once the alpha differs the result is fsMixed whatever follows, so the outer loop stops
        // too. A colour difference does not stop the scan, as a later pixel may still differ in
        // alpha.
        a = kVarying;
        break;
      }
      if (c != kVarying && c != p) c = kVarying;
    }
  if (a == kVarying) return fsMixed;
  if (a == 0) return fsTransparent;
  // Different colours at full alpha are opaque, but at a common lower alpha such as 128 they still
  // have to be blended and count as mixed.
  if (c == kVarying) return a == 255 ? fsOpaque : fsMixed;
  TZCLPixel32 colour = TAlphaColorHelper::ToPixel(c);
  // The single colour is returned in straight form: a premultiplied area of 0x55110000 gives
  // 0x55330000, since 0x11 * 255 / 0x55 is 0x33. Its alpha is at least 1 here, so the value cannot
  // collide with the small fs constants.
  if (Premultiplied) TZCLColors::Unpremultiply(colour);
  return TAlphaColorHelper::FromPixel(colour);
}

bool TZCLSkinImage::HasAlpha() {
  // The answer is kept until the pixels are replaced. While it is zbDefault, asking unpacks a
  // packed image and scans the pixels.
  if (FHasAlpha != zbDefault) return FHasAlpha == zbTrue;
  CheckUnpacked();
  if (FDib == nullptr) return false;
  FDib->BeginAccess();
  const TZCLSkinImageFrameState state = ScanRect(TRect(0, 0, FWidth, FHeight));
  // All pixels at alpha 0 is a transparent picture: the pixels came with an alpha channel.
  FHasAlpha = state == fsOpaque || (state >= 0x01000000 && (state >> 24) == 255) ? zbFalse : zbTrue;
  return FHasAlpha == zbTrue;
}

void TZCLSkinImage::ApplyNoAlphaChannel() {
  if (FDib == nullptr) return;
  FDib->BeginAccess();
  TZCLPixel32* pixels = GetPixels();
  bool allZero = true;
  for (Integer i = 0; i < FPixelCount && allZero; ++i) allZero = pixels[i].A == 0;
  // One pixel with a non-zero alpha is enough to leave the pixels and FHasAlpha as they are.
  if (!allZero) return;
  bool keyFound = false;
  for (Integer i = 0; i < FPixelCount; ++i) {
    if (TZCLColors::IsKeyColor(pixels[i])) {
      // Key-coloured pixels become fully clear and the others fully opaque. FHasAlpha then follows
      // from whether the key colour occurred at all.
      pixels[i] = {};
      keyFound = true;
    } else {
      pixels[i].A = 255;
    }
  }
  FDib->EndAccess();
  FHasAlpha = keyFound ? zbTrue : zbFalse;
}

void TZCLSkinImage::SetAlphaFormat(bool APremultiplied) {
  // Without this test the pixels would be multiplied twice. Premultiplying rounds colours at low
  // alpha, so going there and back need not return the same bytes.
  if (APremultiplied == FPremultiplied) return;
  CheckUnpacked();
  // Opaque pixels are the same in both forms, so for them only the flag below changes.
  if (FDib != nullptr && HasAlpha()) {
    FDib->BeginAccess();
    if (APremultiplied)
      TZCLColors::Premultiply(GetPixels(), size_t(FPixelCount));
    else
      TZCLColors::Unpremultiply(GetPixels(), size_t(FPixelCount));
    FDib->EndAccess();
  }
  FPremultiplied = APremultiplied;
}

void TZCLSkinImage::CheckFramesInfo() {
  if (FFrameStatesValid) return;
  // A packed image is analysed from a copy of its pixels and stays packed: saving a skin must not
  // unpack all its images at once. The copy is made premultiplied, as the image's own pixels
  // would be.
  std::unique_ptr<TZCLPixel32[]> copy;
  const TZCLPixel32* pixels = nullptr;
  if (FDib == nullptr && UnpackCopy(FDormantStorage, FPixelCount, copy)) {
    if (!FPremultiplied) TZCLColors::Premultiply(copy.get(), size_t(FPixelCount));
    pixels = copy.get();
  } else {
    // Reached when the image holds a DIB, is empty, or has packed data that could not be copied;
    // in the last case this call raises the error.
    CheckUnpacked();
    SetAlphaFormat(true);
    if (FDib != nullptr) {
      FDib->BeginAccess();
      pixels = GetPixels();
    }
  }
  // Frames start as transparent and stay so when the image has no pixels.
  FFrameStates.assign(size_t(FFrameCount), fsTransparent);
  FInnerFrameStates.assign(size_t(FFrameCount), fsTransparent);
  const bool margins = GetActualSizingMode() == ismMargins;
  for (Integer i = 0; i < FFrameCount && pixels != nullptr; ++i) {
    const TRect frame = GetFrameRect(i);
    FFrameStates[size_t(i)] = ScanRect(pixels, frame, true);
    const TZCLSkinImageFrameState state = FFrameStates[size_t(i)];
    // The inside is scanned separately only when the frame as a whole is opaque or mixed. A frame
    // with a shaded border round a plain centre is not one colour, but its inner state is, and the
    // renderer can then fill the centre instead of stretching it.
    if (margins && state != fsTransparent && state < 0x01000000)
      FInnerFrameStates[size_t(i)] = ScanRect(pixels, RectContentRect(frame, FMargins), true);
    else
      FInnerFrameStates[size_t(i)] = state;
  }
  // Set last, because the unpacking above goes through ClearData, which clears it.
  FFrameStatesValid = true;
}

TZCLSkinImageFrameState TZCLSkinImage::GetFrameInfo(Integer Index) {
  CheckFramesInfo();
  if (Index < 0 || Index >= FFrameCount) throw EZCLSkinImageException(u"Invalid FrameInfo Index");
  return FFrameStates[size_t(Index)];
}

TZCLSkinImageFrameState TZCLSkinImage::GetInnerFrameInfo(Integer Index) {
  CheckFramesInfo();
  if (Index < 0 || Index >= FFrameCount) throw EZCLSkinImageException(u"Invalid FrameInfo Index");
  return FInnerFrameStates[size_t(Index)];
}

void TZCLSkinImage::CreateDormantStorage() {
  FDib->BeginAccess();
  // FHasAlpha may still be zbDefault here. It travels with the packed data and comes back as
  // unknown after unpacking.
  FDormantStorage = new TZCLSkinImageBitsStorage(GetPixels(), FPixelCount, FHasAlpha, FPremultiplied);
}

void TZCLSkinImage::Dormant() {
  // Pictures below the threshold stay unpacked, as do empty and already packed ones.
  if (Empty() || FDib == nullptr || FPixelCount < ZCLSkinImagePackThreshold) return;
  delete FDormantStorage;
  FDormantStorage = nullptr;
  CreateDormantStorage();
  // The DIB is freed after the packing has succeeded, so if that raises the image still has its
  // pixels. The picture is the same, so nobody is notified and the frame states stay valid.
  ReleaseHandle();
}

void TZCLSkinImage::CheckUnpacked() {
  if (FDib != nullptr || FDormantStorage == nullptr) return;
  // Taken out of the field first, because SetSize calls ClearData, which would delete the storage
  // about to be unpacked. The holder frees it on return.
  TObjectHolder<TZCLSkinImageBitsStorage> storage(std::exchange(FDormantStorage, nullptr));
  // Copied because SetSize clears the two fields before it stores the new size.
  const Integer w = FWidth, h = FHeight;
  SetSize(w, h);
  // Packed data that does not unpack leaves an empty image: no pixels of undefined content
  // that a drawing would show or a save would keep.
  TScopeGuard emptyImage([&] {
    storage.Reset();
    ClearData();
  });
  storage->Unpack(GetPixels(), FPixelCount, FHasAlpha, FPremultiplied);
  FDib->EndAccess();
  emptyImage.Dismiss();
}

// ---- comparison -------------------------------------------------------------------------------

bool TZCLSkinImage::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZCLSkinImage*>(Obj);
  if (other == nullptr || other->ClassType() != ClassType()) return false;
  // Parameters come first, being cheap to compare. Both images must also be held in the same form,
  // since packed bytes are compared with packed bytes and pixels with pixels.
  if (other->FHeight != FHeight || other->FWidth != FWidth || other->FMargins != FMargins ||
      other->FAllowColoration != FAllowColoration || other->FHitTestMask != FHitTestMask ||
      other->FHitTestMaskFrameIndex != FHitTestMaskFrameIndex || other->FLayout != FLayout ||
      other->FStretchMode != FStretchMode || !(other->FTiledAreas == FTiledAreas) ||
      other->FTiledAreasMode != FTiledAreasMode || other->FContentOffsets != FContentOffsets ||
      other->FSizingMode != FSizingMode || other->FFrameCount != FFrameCount ||
      (other->FDib != nullptr) != (FDib != nullptr) || other->FPixelCount != FPixelCount)
    return false;
  if (FDormantStorage != nullptr) return FDormantStorage->Equals(other->FDormantStorage);
  if (FDib != nullptr) {
    FDib->BeginAccess();
    other->FDib->BeginAccess();
    return std::memcmp(GetPixels(), other->GetPixels(), size_t(FPixelCount) * 4) == 0;
  }
  return false;
}

// The hash is taken over the form held at the moment, so it may change when the image is packed or
// unpacked and should not be kept across either.
Integer TZCLSkinImage::GetHashCode() const {
  if (FDormantStorage != nullptr) return FDormantStorage->GetHashCode();
  if (FDib != nullptr) return Integer(Crc32(GetPixels(), size_t(FPixelCount) * sizeof(TZCLPixel32)));
  return 0;
}

// ---- drawing ----------------------------------------------------------------------------------

// Draws the parts of one frame. Parts are composited with cairo on the destination DC's
// surface: premultiplied source over destination with the constant alpha, stretched with the
// nearest source pixel, tiles repeated from each part's top-left corner. An opaque frame drawn
// at full alpha gives the same pixels as a plain copy.
class TZCLSkinImageRenderer {
 public:
  TZCLSkinImageRenderer(TZCLSkinImage* Image, TCanvas* Canvas, Integer Frame, Byte Alpha, const TRect* BorderMargins)
      : FImage(Image), FCanvas(Canvas), FFrame(Frame), FAlpha(Alpha), FBorderMargins(BorderMargins) {
    // Held until the destructor, so the renderer should live no longer than one drawing. The image
    // must be unpacked by now, because its DIB is used right away; DoDraw sees to that.
    RenderLock().Enter();
    FDestDC = Canvas->GetHandle();
    FSource = FImage->FDib->GetSurface();
  }
  ~TZCLSkinImageRenderer() {
    if (FCairo != nullptr) detail::EndCairo(FDestDC, FCairo);
    RenderLock().Leave();
  }
  bool IsReady() const { return FSource != nullptr; }
  void Draw(const TRect& R);

 private:
  void DrawPart(const TRect& Dest, const TRect& Source, bool Tile);
  // The cairo context, made on the first part that needs one; null when nothing can be drawn.
  cairo_t* Cairo() {
    if (FCairo == nullptr && !FCairoTried) {
      // Remembers the attempt itself, so that a context that cannot be made is not tried again for
      // each part.
      FCairoTried = true;
      FImage->FDib->EndAccess();
      FCairo = detail::BeginCairo(FDestDC);
    }
    return FCairo;
  }
  // A one-colour part (straight colour), like FillRectAlpha.
  void FillSolid(const TRect& Dest, TAlphaColor Color) {
    if (Dest.IsEmpty() || Cairo() == nullptr) return;
    // cairo expects straight components here and premultiplies them itself, which suits the
    // straight colour ScanRect returns.
    cairo_set_source_rgba(FCairo, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, (Color & 0xFF) / 255.0,
                          (Color >> 24) / 255.0);
    cairo_rectangle(FCairo, Dest.Left, Dest.Top, Dest.Width(), Dest.Height());
    cairo_fill(FCairo);
  }

  TZCLSkinImage* FImage;
  TCanvas* FCanvas;
  Integer FFrame;
  Byte FAlpha;
  const TRect* FBorderMargins;
  HDC FDestDC;
  TSurface* FSource;
  cairo_t* FCairo = nullptr;
  bool FCairoTried = false;
};

void TZCLSkinImageRenderer::DrawPart(const TRect& Dest, const TRect& Source, bool Tile) {
  // A margin of zero gives parts without an area. They have nothing to draw, and the scale below
  // would divide by their size.
  if (Dest.IsEmpty() || Source.IsEmpty()) return;
  // A part shown at its own size is one tile and needs no scaling: blended straight from the
  // image, without a cairo context (the same pixels, most parts of most skins).
  if (Dest.Width() == Source.Width() && Dest.Height() == Source.Height() &&
      detail::CompositeSurface(FDestDC, Dest, FSource, Source.TopLeft(), FAlpha))
    return;
  // A large stretched part takes cairo's sampled columns and rows and blends each stretched source
  // row once; finding them costs about what pixman's composite of a few thousand pixels does.
  if (!Tile && Dest.Width() * Dest.Height() >= 4096 &&
      detail::CompositeSurfaceStretched(FDestDC, Dest, FSource, Source, FAlpha))
    return;
  cairo_t* cr = Cairo();
  if (cr == nullptr) return;
  // The part gets a surface of its own, so that repeating and padding work from its edges and do
  // not bring in pixels of the neighbouring parts or frames.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(FSource->GetCairoSurface(), Source.Left, Source.Top,
                                                             Source.Width(), Source.Height());
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  cairo_matrix_t m;
  // The pattern matrix leads from destination to source. With Dest starting at 100 and 50 wide,
  // and a source 10 wide, x = 110 becomes 10 after the move and 2 after the scale of 0.2.
  cairo_matrix_init_translate(&m, -Dest.Left, -Dest.Top);
  if (!Tile) {
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, double(Source.Width()) / Dest.Width(), double(Source.Height()) / Dest.Height());
    cairo_matrix_multiply(&m, &m, &scale);
  }
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, Tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  // Saved and restored round the clip, which would otherwise cut off the parts drawn after this
  // one.
  cairo_save(cr);
  cairo_rectangle(cr, Dest.Left, Dest.Top, Dest.Width(), Dest.Height());
  cairo_clip(cr);
  cairo_set_source(cr, pattern);
  if (FAlpha == 255)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, FAlpha / 255.0);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
}

void TZCLSkinImageRenderer::Draw(const TRect& R) {
  const bool tile = FImage->FStretchMode == isTile;
  const TRect source = FImage->GetFrameRect(FFrame);
  switch (FImage->GetActualSizingMode()) {
    case ismMargins: {
      TZCLMarginParts dest, src;
      // BorderMargins replaces the margins on the destination side alone. The source is cut by the
      // image's own margins below, so a border may be shown thicker or thinner than it is in the
      // picture.
      CalculateMarginParts(dest, FBorderMargins ? *FBorderMargins : FImage->FMargins, R, source,
                           FImage->FStretchMode);
      CalculateMarginParts(src, FImage->FMargins, source, source, FImage->FStretchMode);
      // mzClient is the last part. The loop stops before it, because the inside may be skipped or
      // filled with one colour depending on its own state.
      for (Integer i = 0; i < mzClient; ++i) DrawPart(dest[i], src[i], tile);
      const TZCLSkinImageFrameState inner = FImage->GetInnerFrameInfo(FFrame);
      if (inner == fsTransparent) break;
      if (inner >= 0x01000000)
        FillSolid(dest[mzClient], inner);
      else
        DrawPart(dest[mzClient], src[mzClient], tile);
      break;
    }
    case ismTiledAreas: {
      TRect dest[5], src[5];
      const bool vertical = FImage->FTiledAreasMode == tpmVertical;
      const Integer fw = FImage->FrameWidth(), fh = FImage->FrameHeight();
      // Both calls use the same areas and frame size, so part i of the destination belongs to part
      // i of the source. When R has the size of the frame, the parts have equal sizes too.
      TZCLSkinImageTiledAreas::CalculateParts(dest, R, FImage->FTiledAreas, fw, fh, vertical);
      TZCLSkinImageTiledAreas::CalculateParts(src, source, FImage->FTiledAreas, fw, fh, vertical);
      for (Integer i = 0; i < 5; ++i) DrawPart(dest[i], src[i], tile);
      break;
    }
    default: {
      TRect dest = R;
      // Centring applies to the whole frame at its own size, whatever the size of R.
      if (FImage->FStretchMode == isCenter) RectCenter(dest, source.Size());
      DrawPart(dest, source, tile);
      break;
    }
  }
}

void TZCLSkinImage::DoDraw(TCanvas* Canvas, const TRect& R, Integer Frame, Byte Alpha, const TRect* BorderMargins) {
  if (Empty() || !IsRectVisible(Canvas, R)) return;
  // The order matters: the pixels must be there before they can be premultiplied, and the renderer
  // composites premultiplied pixels. An image whose packed data is damaged raises here.
  CheckUnpacked();
  SetAlphaFormat(true);
  // Replaced by the first frame, because GetFrameInfo raises for an index out of range.
  if (Frame < 0 || Frame >= FFrameCount) Frame = 0;
  const TZCLSkinImageFrameState state = GetFrameInfo(Frame);
  if (state == fsTransparent) return;
  if (state >= 0x01000000) {
    TRect r = R;
    // A centred picture covers just its frame size, so a one-colour frame must not fill the whole
    // of R.
    if (FStretchMode == isCenter && GetActualSizingMode() == ismDefault) RectCenter(r, GetFrameRect(Frame).Size());
    FillRectAlpha(Canvas, r, state);
    return;
  }
  TZCLSkinImageRenderer renderer(this, Canvas, Frame, Alpha, BorderMargins);
  if (renderer.IsReady()) renderer.Draw(R);
}

void TZCLSkinImage::Draw(TCanvas* Canvas, const TRect& R, Integer Frame, bool Enabled, Byte Alpha,
                         const TRect* BorderMargins) {
  if (Enabled) {
    DoDraw(Canvas, R, Frame, Alpha, BorderMargins);
    return;
  }
  // Returns before a DIB without any area would be created.
  if (R.IsEmpty()) return;
  TZCLDib dib(R.Width(), R.Height());
  dib.Reset();
  // Drawn at full alpha into a temporary DIB that is turned grey, so that Alpha is applied once,
  // when the result is blended onto the canvas.
  DoDraw(dib.GetCanvas(), dib.ClientRect(), Frame, 255, BorderMargins);
  dib.Grayscale(false);
  dib.DrawBlend(Canvas, R, Alpha, false);
}

bool TZCLSkinImage::HitTest(const TRect& R, Integer X, Integer Y) {
  switch (FHitTestMask) {
    case ihtmMask:
      // The mask comes from one fixed frame, so the sensitive area stays the same whichever frame
      // is shown.
      return HitTestFrame(R, FHitTestMaskFrameIndex, X, Y);
    case ihtmOpaque:
      // The point is not compared with R here; the caller has to know that it lies inside.
      return true;
    default:
      return false;
  }
}

bool TZCLSkinImage::HitTestFrame(const TRect& R, Integer Frame, Integer X, Integer Y) {
  // An image without pixels has no mask to test, so it counts as hit everywhere.
  if (Empty()) return true;
  TPoint p(X, Y);
  const TRect source = GetFrameRect(Frame);
  if (R.IsEmpty()) return false;
  // Carries the point from a destination part to the matching source part in proportion: 50 in a
  // part 100 wide lands at 5 in a source part 10 wide that starts at 0.
  auto map = [&p](const TRect& D, const TRect& S) {
    p.X = MulDiv(p.X - D.Left, S.Width(), D.Width()) + S.Left;
    p.Y = MulDiv(p.Y - D.Top, S.Height(), D.Height()) + S.Top;
  };
  switch (GetActualSizingMode()) {
    case ismMargins: {
      TZCLMarginParts dest, src;
      CalculateMarginParts(dest, FMargins, R, source, FStretchMode);
      CalculateMarginParts(src, FMargins, source, source, FStretchMode);
      for (Integer i = 0; i <= mzClient; ++i)
        if (dest[i].Contains(p)) {
          map(dest[i], src[i]);
          // Stops at the first part that holds the point: p is now in source coordinates and must
          // not be compared with further destination parts.
          break;
        }
      break;
    }
    case ismTiledAreas: {
      TRect dest[5], src[5];
      const bool vertical = FTiledAreasMode == tpmVertical;
      TZCLSkinImageTiledAreas::CalculateParts(dest, R, FTiledAreas, FrameWidth(), FrameHeight(), vertical);
      TZCLSkinImageTiledAreas::CalculateParts(src, source, FTiledAreas, FrameWidth(), FrameHeight(), vertical);
      for (Integer i = 0; i < 5; ++i)
        if (dest[i].Contains(p)) {
          map(dest[i], src[i]);
          break;
        }
      break;
    }
    default:
      map(R, source);
      break;
  }
  TZCLPixel32 pixel{};
  // An alpha of 128 counts as a hit and 127 does not. The test against source keeps a point that
  // was mapped outside the frame from reading a neighbouring frame.
  return source.Contains(p) && GetPixel(p.X, p.Y, pixel) && pixel.A >= 128;
}

void TZCLSkinImage::SetFrameSize(const TSize& Size) {
  if (Empty() || Size.cx <= 0 || Size.cy <= 0 || Size == TSize(FrameWidth(), FrameHeight())) return;
  BeginUpdate();
  try {
    const Integer n = FFrameCount;
    // The new frames are stacked downwards whatever the old layout was: 3 frames resized to 32 x
    // 32 give a picture of 32 x 96.
    TZCLDib target(Size.cx, n * Size.cy);
    target.Reset();
    TZCLDib frame(FrameWidth(), FrameHeight());
    for (Integer i = 0; i < n; ++i) {
      frame.Reset();
      // A frame is first drawn at its old size, where margins and tiled areas change nothing, and
      // then scaled as a whole into its slot.
      DoDraw(frame.GetCanvas(), frame.ClientRect(), i, 255);
      frame.DrawBlend(target.GetCanvas(), TRect(0, i * Size.cy, Size.cx, (i + 1) * Size.cy), 255, true);
    }
    // LoadFromDib resets the flag, so it is read before and put back after the load.
    const bool premultiplied = FPremultiplied;
    LoadFromDib(&target);
    // The layout goes before the count, since the count is clamped along the layout and the new
    // picture is stacked vertically.
    SetLayout(ilVertical);
    SetFrameCount(n);
    FPremultiplied = premultiplied;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- stored forms -----------------------------------------------------------------------------

void TZCLSkinImage::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TZCLSkinImage::LoadFromResource(const void* Instance, StringView Name, StringView Type) {
  TResourceStream stream(Instance, Name, Type);
  if (Type == u"RT_BITMAP") {
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    LoadFromBitmap(&bitmap);
  } else {
    LoadFromStream(stream);
  }
}

void TZCLSkinImage::LoadFromStream(TStream& Stream) {
  BeginUpdate();
  try {
    Clear();
    Byte header[12];
    // Eight bytes of signature and four of version. A stream with fewer than 12 bytes leaves the
    // image empty and raises nothing.
    const Integer read = Stream.Read(header, 12);
    if (read == 12) {
      Cardinal version;
      std::memcpy(&version, header + 8, 4);
      if (version == 1 && std::memcmp(header, "ZCLIMG32", 8) == 0) {
        ReadChunks(Stream);
      } else if (version == 1 && std::memcmp(header, "ZSEIMG32", 8) == 0) {
        ReadLegacy(Stream, false);
      } else if (version == 1 && std::memcmp(header, "VaRuzEdu", 8) == 0) {
        ReadLegacy(Stream, true);
      } else {
        // Not one of the stored forms: the 12 bytes are given back and the data is read as an
        // ordinary picture, so the stream has to support seeking.
        Stream.Seek(-12, soCurrent);
        LoadPlainPicture(Stream);
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  // The frame states a file carries are not trusted: a stale or hand-made "ifam" would draw and be
  // saved as it is. The change notice leaves them to be worked out from the pixels when needed.
  EndUpdate();
}

void TZCLSkinImage::LoadPlainPicture(TStream& Stream) {
  Byte head[2] = {};
  const Int64 start = Stream.GetPosition();
  Stream.Read(head, 2);
  // The two bytes are only peeked at. "BM" opens a bitmap file, which goes through LoadFromBitmap
  // so that its rules for key colour and alpha format apply.
  Stream.SetPosition(start);
  if (head[0] == 'B' && head[1] == 'M') {
    TBitmap bitmap;
    bitmap.LoadFromStream(Stream);
    LoadFromBitmap(&bitmap);
    return;
  }
  TZCLImage image;
  image.LoadFromStream(Stream);
  const TZCLPixel32DynArray pixels = image.GetPixelsAs(false);
  LoadFromBits(pixels.data(), image.GetWidth(), image.GetHeight());
  FPremultiplied = false;
}

void TZCLSkinImage::ReadChunks(TStream& Stream) {
  // Read in place when the bytes are in memory (a skin's files are views of its package);
  // otherwise the rest of the stream is read first. The stream is left where the reads end.
  TBytes rest;
  const Byte* data;
  Int64 size, base;
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&Stream)) {
    data = static_cast<const Byte*>(memory->GetMemory());
    size = memory->GetSize();
    // In memory the reader counts from the start of the stream; in the other case it counts from
    // the position where the rest was read. In both cases base plus the reader's position is the
    // position in the stream.
    base = 0;
  } else {
    base = Stream.GetPosition();
    rest.resize(size_t(std::max<Int64>(Stream.GetSize() - base, 0)));
    if (!rest.empty()) Stream.ReadBuffer(rest.data(), Int64(rest.size()));
    Stream.SetPosition(base);
    data = rest.data();
    size = Int64(rest.size());
  }
  TZCLSkinImageReader reader(data, size, Stream.GetPosition() - base);
  try {
    ReadChunks(reader);
  } catch (...) {
    // The stream is moved on failure as well, to the end of the chunk that raised if one was being
    // read.
    Stream.SetPosition(base + reader.GetPosition());
    throw;
  }
  Stream.SetPosition(base + reader.GetPosition());
}

void TZCLSkinImage::ReadChunks(TZCLSkinImageReader& Reader) {
  // Lets the layout chunk know whether a pixel chunk came before it in this stream.
  FPixelChunkRead = false;
  const Integer count = Reader.Read<Integer>();
  for (Integer i = 0; i < count; ++i) {
    const Cardinal id = Reader.Read<Cardinal>();
    const Integer size = Reader.Read<Integer>();
    // A negative size would lead backwards; reading ends here and keeps what was loaded so far.
    if (size < 0) break;
    const Int64 start = Reader.GetPosition();
    try {
      ReadChunk(Reader, id, size);
    } catch (...) {
      Reader.SetPosition(start + size);
      throw;
    }
    // The position follows the declared size, not what ReadChunk consumed. Chunks with an unknown
    // id are skipped this way, and so are extra bytes at the end of a known one.
    Reader.SetPosition(start + size);
  }
}

void TZCLSkinImage::ReadChunk(TZCLSkinImageReader& Reader, Cardinal Id, Integer Size) {
  if (Id == kBits) {
    const Cardinal flags = Reader.Read<Cardinal>();
    const Integer w = Reader.Read<Integer>(), h = Reader.Read<Integer>();
    CheckDimensions(w, h);
    // 12 bytes of flags, width and height come before the pixels, so a picture of 10 x 10 needs a
    // chunk of at least 412. This is checked before SetSize allocates the DIB.
    if (12 + Int64(w) * h * 4 > Size) throw EZCLSkinImageException(u"Invalid chunk size");
    SetSize(w, h);
    if (FDib != nullptr) {
      Reader.ReadBuffer(GetPixels(), Int64(FPixelCount) * 4);
      FDib->EndAccess();
    }
    // Set after SetSize, which resets them. Bit 0 stands for alpha and bit 1 for premultiplied, as
    // WriteChunks stores them.
    FHasAlpha = (flags & 1) ? zbTrue : zbFalse;
    FPremultiplied = (flags & 2) != 0;
    FPixelChunkRead = true;
  } else if (Id == kBitz) {
    // Plain pixels already loaded from the same stream rule out a packed chunk after them.
    if (FDib != nullptr) throw EZCLSkinImageException(u"InvalidState");
    const Cardinal flags = Reader.Read<Cardinal>();
    const Integer w = Reader.Read<Integer>(), h = Reader.Read<Integer>();
    CheckDimensions(w, h);
    // 16 bytes are flags, width, height and the length of the packed data, four each; the rest of
    // the chunk is what the data may fill.
    TZCLSkinImageBitsStorage* storage = TZCLSkinImageBitsStorage::CreateFromReader(Reader, Int64(Size) - 16);
    // deflate packs at most about 1032:1: more pixels than that cannot be in the data.
    if (Int64(w) * h * 4 > Int64(storage->GetPackedSize()) * 1040 + 1024) {
      delete storage;
      throw EZCLSkinImageException(u"Dormant data has been corrupted");
    }
    // The old content is dropped after the new data has passed its checks. The flags are copied to
    // the image, so they can be asked for without unpacking.
    ClearData();
    storage->HasAlpha = (flags & 1) ? zbTrue : zbFalse;
    storage->Premultiplied = (flags & 2) != 0;
    FHasAlpha = storage->HasAlpha;
    FPremultiplied = storage->Premultiplied;
    // As SetSize has it: a width or height of 0 is an empty image, 0 x 0.
    if (w > 0 && h > 0) {
      FWidth = w;
      FHeight = h;
      FPixelCount = w * h;
      FDormantStorage = storage;
      if (ZCLSkinImageDigestOnLoad && GetCurrentThreadId() == MainThreadID) storage->PrepareDigest(FPixelCount);
    } else {
      delete storage;
    }
    FPixelChunkRead = true;
  } else if (Id == kDraw) {
    const Cardinal flags = Reader.Read<Cardinal>();
    const Byte stretch = Reader.Read<Byte>();
    SetAllowColoration((flags & 1) != 0);
    // A stretch value beyond the known ones falls back to isStretch instead of becoming an invalid
    // enum value.
    SetStretchMode(stretch <= isCenter ? TZCLStretchMode(stretch) : isStretch);
    SetSizingMode((flags & 2) ? ismMargins : (flags & 4) ? ismTiledAreas : ismDefault);
  } else if (Id == kLayt) {
    // The whole chunk is read and the frame count checked before the first setter runs, so a
    // truncated chunk raises without changing half of the parameters.
    const Byte layout = Reader.Read<Byte>();
    const Integer frames = Reader.Read<Integer>();
    const TRect margins = ReadRect(Reader);
    const TRect offsets = ReadRect(Reader);
    const Byte tiledMode = Reader.Read<Byte>();
    TZCLSkinImageTiledAreas areas;
    areas.Area1Start = Sane(Reader.Read<Integer>());
    areas.Area1Size = Sane(Reader.Read<Integer>());
    areas.Area2Start = Sane(Reader.Read<Integer>());
    areas.Area2Size = Sane(Reader.Read<Integer>());
    if (frames > ZCLSkinImageMaxFrameCount) throw EZCLSkinImageException(u"Invalid frame count (%d)", {frames});
    // Set before the frame count, which is clamped along the layout.
    SetLayout(layout == 1 ? ilVertical : ilHorizontal);
    if (FPixelChunkRead) {
      SetFrameCount(frames);
    } else if (std::max(frames, 1) != FFrameCount) {
      // No pixels: the stored count is kept, not clamped against a size of 0.
      FFrameCount = std::max(frames, 1);
      Changed();
    }
    SetMargins(margins);
    SetContentOffsets(offsets);
    SetTiledAreasMode(tiledMode == 1 ? tpmVertical : tpmHorizontal);
    SetTiledAreas(areas);
  } else if (Id == kIfam) {
    const Byte mode = Reader.Read<Byte>();
    const Integer index = Reader.Read<Integer>();
    SetHitTestMask(mode <= ihtmTransparent ? TZCLSkinImageHitTestMode(mode) : ihtmOpaque);
    SetHitTestMaskFrameIndex(index);
    // The number of states is not stored; it is the current frame count, so the layout chunk has
    // to come before this one.
    const Int64 n = FFrameCount;
    if (5 + 4 * n > Size) throw EZCLSkinImageException(u"Invalid chunk size");
    FFrameStates.assign(size_t(n), 0);
    Reader.ReadBuffer(FFrameStates.data(), 4 * n);
    // 5 bytes of mode and index are followed by one or two lists of states. With 3 frames the
    // chunk has 17 bytes for one list and 29 for both; without the second list the inner states
    // repeat the outer ones.
    if (Size >= 5 + 8 * n) {
      FInnerFrameStates.assign(size_t(n), 0);
      Reader.ReadBuffer(FInnerFrameStates.data(), 4 * n);
    } else {
      FInnerFrameStates = FFrameStates;
    }
    // Comes after the setters above, whose notices would clear it again.
    FFrameStatesValid = true;
  } else if (Id == kFram) {
    const Byte mode = Reader.Read<Byte>();
    SetHitTestMask(mode <= ihtmTransparent ? TZCLSkinImageHitTestMode(mode) : ihtmOpaque);
    SetHitTestMaskFrameIndex(Reader.Read<Integer>());
  }
}

void TZCLSkinImage::ReadLegacy(TStream& Stream, bool VaRuzEdu) {
  Byte record[58];
  Stream.ReadBuffer(record, 58);
  // Fields are copied out by byte offset because several, such as those at 6 and 11, are not
  // aligned for an Integer.
  auto i32 = [&record](Integer At) {
    Integer v;
    std::memcpy(&v, record + At, 4);
    return v;
  };
  auto rect = [&](Integer At) { return TRect(i32(At), i32(At + 4), i32(At + 8), i32(At + 12)); };
  const Integer bytes = i32(0);
  const Integer w = i32(50), h = i32(54);
  CheckDimensions(w, h);
  Integer stretch = record[32];
  // In this form the stretch values are one higher, so 1 means 0; a 0 stays 0.
  if (VaRuzEdu) stretch = std::max(stretch - 1, 0);
  SetSize(w, h);
  if (bytes > 0) {
    // Never more than the buffer holds; the rest of the declared pixel bytes is skipped.
    const Int64 fit = std::min<Int64>(bytes, Int64(FPixelCount) * 4);
    if (fit > 0) Stream.ReadBuffer(GetPixels(), fit);
    // A 10 x 10 picture that declares 500 bytes reads 400 and skips 100, which leaves the stream
    // at the fields that follow.
    if (bytes > fit) Stream.Seek(bytes - fit, soCurrent);
    if (FDib != nullptr) FDib->EndAccess();
  }
  SetLayout(record[15] == 1 ? ilVertical : ilHorizontal);
  const Integer frames = i32(6);
  if (frames > ZCLSkinImageMaxFrameCount) throw EZCLSkinImageException(u"Invalid frame count (%d)", {frames});
  // Comes after SetSize and SetLayout, since the count is clamped by both.
  SetFrameCount(frames);
  TZCLSkinImageTiledAreas areas;
  areas.Area1Start = Sane(i32(33));
  areas.Area1Size = Sane(i32(37));
  areas.Area2Start = Sane(i32(41));
  areas.Area2Size = Sane(i32(45));
  SetTiledAreas(areas);
  SetTiledAreasMode(record[49] == 1 ? tpmVertical : tpmHorizontal);
  SetMargins(SaneRect(rect(16)));
  SetHitTestMaskFrameIndex(i32(11));
  SetHitTestMask(record[10] <= ihtmTransparent ? TZCLSkinImageHitTestMode(record[10]) : ihtmOpaque);
  SetStretchMode(stretch <= isCenter ? TZCLStretchMode(stretch) : isStretch);
  FPremultiplied = record[4] != 0;
  if (record[5] != 0) {
    FHasAlpha = zbTrue;
  } else {
    // The record says the pixels carry no alpha channel: the key colour marks transparency.
    FHasAlpha = zbFalse;
    // Changes FHasAlpha back to zbTrue when the key colour is found. It does nothing if some pixel
    // has a non-zero alpha in spite of the record.
    ApplyNoAlphaChannel();
  }
  if (!VaRuzEdu && FFrameCount > 0) Stream.Seek(FFrameCount, soCurrent);
  Byte offsets[16];
  // Read instead of ReadBuffer, so a stream that ends here is no error and the offsets are zero.
  if (Stream.Read(offsets, 16) == 16) {
    std::memcpy(&FContentOffsets.Left, offsets, 4);
    std::memcpy(&FContentOffsets.Top, offsets + 4, 4);
    std::memcpy(&FContentOffsets.Right, offsets + 8, 4);
    std::memcpy(&FContentOffsets.Bottom, offsets + 12, 4);
    // Written without the setter and its notice; the EndUpdate in LoadFromStream informs the
    // listeners.
    FContentOffsets = SaneRect(FContentOffsets);
  } else {
    FContentOffsets = TRect();
  }
}

void TZCLSkinImage::SaveToStream(TStream& Stream) {
  // Settles the alpha flag first, as it is written with the pixels and FHasAlpha goes into the
  // storage that WriteChunks may pack.
  HasAlpha();
  if (!FFingerprint)
    CheckFramesInfo();
  else if (FDib != nullptr && HasAlpha())
    SetAlphaFormat(true);  // as an analysis leaves the pixels, so a fingerprint is the same either way
  Stream.WriteBuffer("ZCLIMG32", 8);
  Stream.WriteBufferData(Cardinal(1));
  // The number of chunks is known only at the end, so a 0 is written here and replaced later. The
  // stream therefore has to support seeking, and it is left at the end of the data.
  const Int64 countPosition = Stream.GetPosition();
  Integer count = 0;
  Stream.WriteBufferData(count);
  WriteChunks(Stream, count);
  const Int64 end = Stream.GetPosition();
  Stream.SetPosition(countPosition);
  Stream.WriteBufferData(count);
  Stream.SetPosition(end);
}

void TZCLSkinImage::SaveFingerprintToStream(TStream& Stream) {
  FFingerprint = true;
  // Clears the flag on an exception as well; otherwise the next ordinary save would write a
  // fingerprint.
  TScopeGuard reset([this] { FFingerprint = false; });
  SaveToStream(Stream);
}

Cardinal TZCLSkinImage::GetPixelDigest() {
  if (FDib == nullptr && FDormantStorage != nullptr) {
    try {
      // Works on the packed bytes and gives the same value DigestPixels gives for the unpacked
      // pixels, so the image need not be unpacked.
      return FDormantStorage->GetPixelDigest(FPixelCount);
    } catch (const EZCLSkinImageException&) {
    }
    // Raises as any first use of the pixels does, and leaves the image empty.
    CheckUnpacked();
  }
  // An empty image has the digest of zero pixels, not an error.
  if (FDib == nullptr) return DigestPixels(nullptr, 0);
  FDib->BeginAccess();
  return DigestPixels(GetPixels(), FPixelCount);
}

void TZCLSkinImage::WriteChunks(TStream& Stream, Integer& Count) {
  Int64 start;
  // An empty image writes no pixel chunk, so a file has three chunks or four. ReadChunk then keeps
  // the stored frame count without clamping it.
  if (FPixelCount > 0) {
    const Cardinal flags = (HasAlpha() ? 1u : 0u) | (FPremultiplied ? 2u : 0u);
    if (FFingerprint) {
      // Not a stored form: written only to be hashed. Opaque pixels are the same premultiplied or
      // not: the flag would only tell how the image came.
      StreamBeginWriteChunk(&Stream, kBits, start);
      Stream.WriteBufferData(HasAlpha() ? flags : 0u);
      Stream.WriteBufferData(FWidth);
      Stream.WriteBufferData(FHeight);
      Stream.WriteBufferData(GetPixelDigest());
    } else if (ZCLSkinImageCompression != sicNone && FPixelCount >= ZCLSkinImagePackThreshold) {
      StreamBeginWriteChunk(&Stream, kBitz, start);
      Stream.WriteBufferData(flags);
      Stream.WriteBufferData(FWidth);
      Stream.WriteBufferData(FHeight);
      // Data that is already packed is written as it is, even if it was packed at another level
      // than the current one.
      if (FDormantStorage != nullptr) {
        FDormantStorage->SaveToStream(Stream);
      } else {
        FDib->BeginAccess();
        // Packed in a temporary storage for this write; the image itself stays unpacked.
        TZCLSkinImageBitsStorage(GetPixels(), FPixelCount, FHasAlpha, FPremultiplied).SaveToStream(Stream);
      }
    } else if (std::unique_ptr<TZCLPixel32[]> pixels;
               FDib == nullptr && UnpackCopy(FDormantStorage, FPixelCount, pixels)) {
      // A packed image stays packed: writing its pixels (a fingerprint, an unpacked save) must not
      // unpack every image of a skin at once.
      StreamBeginWriteChunk(&Stream, kBits, start);
      Stream.WriteBufferData(flags);
      Stream.WriteBufferData(FWidth);
      Stream.WriteBufferData(FHeight);
      Stream.WriteBuffer(pixels.get(), Int64(FPixelCount) * 4);
    } else {
      // Raises for packed data that could not be copied above, before the chunk is begun, so no
      // half-written chunk is left. An image that holds a DIB passes straight through.
      CheckUnpacked();
      StreamBeginWriteChunk(&Stream, kBits, start);
      Stream.WriteBufferData(flags);
      Stream.WriteBufferData(FWidth);
      Stream.WriteBufferData(FHeight);
      FDib->BeginAccess();
      Stream.WriteBuffer(GetPixels(), Int64(FPixelCount) * 4);
    }
    StreamEndWriteChunk(&Stream, start);
    ++Count;
  }
  StreamBeginWriteChunk(&Stream, kDraw, start);
  // ismDefault sets neither of the two mode bits, and ReadChunk turns their absence back into it.
  Stream.WriteBufferData(Cardinal((FAllowColoration ? 1u : 0u) | (FSizingMode == ismMargins ? 2u : 0u) |
                                  (FSizingMode == ismTiledAreas ? 4u : 0u)));
  Stream.WriteBufferData(Byte(FStretchMode));
  StreamEndWriteChunk(&Stream, start);
  ++Count;

  // The fields must keep the order and widths that ReadChunk expects. The place of the chunk
  // matters too: after the pixels, whose size limits the frame count on reading, and before the
  // states, whose number follows from that count.
  StreamBeginWriteChunk(&Stream, kLayt, start);
  Stream.WriteBufferData(Byte(FLayout == ilVertical ? 1 : 0));
  Stream.WriteBufferData(FFrameCount);
  WriteRect(Stream, FMargins);
  WriteRect(Stream, FContentOffsets);
  Stream.WriteBufferData(Byte(FTiledAreasMode == tpmVertical ? 1 : 0));
  Stream.WriteBufferData(FTiledAreas.Area1Start);
  Stream.WriteBufferData(FTiledAreas.Area1Size);
  Stream.WriteBufferData(FTiledAreas.Area2Start);
  Stream.WriteBufferData(FTiledAreas.Area2Size);
  StreamEndWriteChunk(&Stream, start);
  ++Count;

  StreamBeginWriteChunk(&Stream, kIfam, start);
  Stream.WriteBufferData(Byte(FHitTestMask));
  Stream.WriteBufferData(FHitTestMaskFrameIndex);
  // A fingerprint leaves the states out: they follow from the pixels and the layout it holds, and
  // working them out would unpack every packed image of a skin to compare it.
  if (!FFingerprint) {
    // Usually returns at once, since SaveToStream has done the analysis. Both lists then hold one
    // entry for each frame, which makes the chunk 5 + 8 * n bytes long.
    CheckFramesInfo();
    Stream.WriteBuffer(FFrameStates.data(), Int64(FFrameStates.size()) * 4);
    Stream.WriteBuffer(FInnerFrameStates.data(), Int64(FInnerFrameStates.size()) * 4);
  }
  StreamEndWriteChunk(&Stream, start);
  ++Count;
}
