/*
 * Keeps a list of equally sized images as vectors of straight-alpha pixels and turns bitmaps,
 * strips and icons into that form and back. Input is converted first, then stored through
 * Images(), which runs a pending fill before handing out the storage, and finally reported through
 * Change. Change also empties the cache of premultiplied copies that DoDraw fills, so code that
 * alters pixels has to end in it. Update counting holds reports back until the outermost
 * EndUpdate. The drag list adds a layered window: BeginDrag creates it hidden, ShowDragImage and
 * DragMove act on it, and EndDrag destroys it.
 */
#include "vcl/VCL.ImgList.h"

#include <algorithm>
#include <cstring>

#include "os/OS.Codecs.h"
#include "os/OS.Gdi.h"
#include "os/OS.Icons.h"
#include "os/OS.Messages.h"
#include "os/OS.Surface.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"

namespace {

// Four characters with no terminating zero, so it is written and compared by length (memcmp), not
// as a string.
constexpr char GSignature[4] = {'I', 'L', '3', '2'};
constexpr const Char* GDragWindowClass = u"ZephseDragImage";

// Divides each colour channel by alpha, rounding to nearest: alpha 128 with channel 64 gives (64 *
// 255 + 64) / 128 = 128. Alpha 0 is handled first because it would divide by zero, and the min
// caps a channel that is larger than its alpha, which would otherwise spill into the next channel.
uint32_t Unpremultiply(uint32_t P) {
  const uint32_t a = P >> 24;
  if (a == 0) return 0;
  if (a == 255) return P;
  auto ch = [&](int Shift) { return std::min<uint32_t>(255, (((P >> Shift) & 0xFF) * 255 + a / 2) / a) << Shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

// The reverse of Unpremultiply, rounded: alpha 128 with channel 128 gives (128 * 128 + 127) / 255
// = 64. Alpha 0 needs no case of its own, since every channel then becomes 127 / 255 = 0.
uint32_t Premultiply(uint32_t P) {
  const uint32_t a = P >> 24;
  if (a == 255) return P;
  auto ch = [&](int Shift) { return ((((P >> Shift) & 0xFF) * a + 127) / 255) << Shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

// The grey of a straight pixel, alpha kept.
uint32_t Grey(uint32_t P) {
  // The weights add up to 256, so the shift by 8 keeps the full range: white stays 255, while pure
  // red becomes (255 * 77 + 128) >> 8 = 77.
  const uint32_t r = (P >> 16) & 0xFF, g = (P >> 8) & 0xFF, b = P & 0xFF;
  const uint32_t y = (r * 77 + g * 151 + b * 28 + 128) >> 8;
  return (P & 0xFF000000u) | (y << 16) | (y << 8) | y;
}

// Keeps the drag image out of the way of the mouse: hit tests fall through to what lies beneath,
// and a click does not activate the window.
LRESULT DragWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCHITTEST) return HTTRANSPARENT;
  if (Msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProc(Window, Msg, WParam, LParam);
}

}  // namespace

// ---- TChangeLink --------------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
  // The list holds a plain pointer to this link, so the link has to leave before it dies or the
  // next Change would call into freed memory.
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(FSender);
}

// ---- TCustomImageList ---------------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight) : TComponent(AOwner) {
  SetSize(AWidth, AHeight);
}

TCustomImageList::~TCustomImageList() {
  // The links belong to others and are not deleted here. Clearing their sender keeps a link that
  // outlives the list from calling UnRegisterChanges on it later.
  for (TChangeLink* link : FLinks) link->SetSender(nullptr);
}

// Initialize is virtual and is called here because a call from the constructor would not reach a
// descendant's override.
void TCustomImageList::AfterConstruction() {
  inherited::AfterConstruction();
  Initialize();
}

void TCustomImageList::Initialize() {}

std::vector<TCustomImageList::TPixels>& TCustomImageList::Images() {
  if (FPendingFill) RunPendingFill();
  return FImages;
}

// Runs the fill with reporting suppressed and leaves the update count and the changed flag as they
// were found.
void TCustomImageList::RunPendingFill() {
  // Taken first: the fill adds through the ordinary calls, which pass through Images() again.
  const TProc<> fill = std::move(FPendingFill);
  // Images() tests this field on each call, so it must be empty before the fill runs; otherwise
  // the fill's own additions would start it again.
  FPendingFill = nullptr;
  // Readers see the images as if they had been there all along: nothing is reported.
  const bool changed = FChanged;
  // With the count above zero, Change only sets FChanged. Putting the old flag back afterwards
  // keeps an enclosing BeginUpdate from reporting the fill as a change.
  ++FUpdateCount;
  // An exception from the fill ends here: images added so far stay, and the count and flag below
  // are restored either way.
  try {
    fill();
  } catch (...) {
  }
  --FUpdateCount;
  FChanged = changed;
}

void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* list = dynamic_cast<TCustomImageList*>(Source)) {
    FWidth = list->FWidth;
    FHeight = list->FHeight;
    FColorDepth = list->FColorDepth;
    // Going through the source's Images() runs its pending fill first. This list's own fill is
    // then dropped, before Change lets listeners read the images, or it would add to the copy.
    FImages = list->Images();
    FPendingFill = nullptr;
    Change();
    return;
  }
  inherited::Assign(Source);
}

// Each stored image holds exactly FWidth * FHeight pixels, so none can survive a new size. FImages
// is cleared directly because going through Images() would run a pending fill just to discard it.
// Setting the current size again keeps both images and fill.
void TCustomImageList::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth < 1 || AHeight < 1 || AWidth > TSurface::MaxSurfaceDimension || AHeight > TSurface::MaxSurfaceDimension)
    throw EInvalidOperation(u"Invalid image size");
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  FImages.clear();
  FPendingFill = nullptr;
  Change();
}

// Only stores the value and reports it; the stored pixels stay as they are.
void TCustomImageList::SetColorDepth(TColorDepth Value) {
  if (FColorDepth == Value) return;
  FColorDepth = Value;
  Change();
}

void TCustomImageList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(u"List index out of bounds (%d)", {Index});
}

// Converts a strip into separate images without touching the list, so callers can cut first and
// change the list only once that has succeeded. The result holds at least one image.
std::vector<TCustomImageList::TPixels> TCustomImageList::CutImages(TBitmap* Image, TBitmap* Mask, bool UseColor,
                                                                   TColor MaskColor, bool FirstOnly) const {
  std::vector<TPixels> result;
  if (!Image || Image->GetEmpty()) throw EInvalidOperation(u"Invalid image");
  const Integer bw = Image->GetWidth(), bh = Image->GetHeight();
  // Whole cells only: with a list width of 16, a bitmap 40 wide gives 40 / 16 = 2 cells and its
  // last 8 columns are dropped. One 10 wide gives a single cell with 6 transparent columns.
  Integer cells = std::max(1, bw / FWidth);
  if (FirstOnly) cells = 1;
  uint32_t key = 0;
  bool keyed = false;
  if (UseColor && MaskColor != clNone) {
    keyed = true;
    if (MaskColor == clDefault) {
      // The colour is taken as stored, without its alpha byte, because the comparison below also
      // works on raw pixels before any unpremultiplying.
      key = static_cast<uint32_t*>(Image->ScanLine(bh - 1))[0] & 0x00FFFFFFu;
    } else {
      const TColorRef c = ColorToRGB(MaskColor);
      // A TColorRef has red in its lowest byte while the pixels have it in bits 16 to 23, so the
      // channels are swapped round: 0x0000FF becomes the key 0xFF0000.
      key = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    }
  }
  const bool useMask = Mask && !Mask->GetEmpty();
  const Integer rows = std::min(bh, FHeight);
  // Each scan line once for all cells: taking one flushes the bitmap's surface.
  std::vector<const uint32_t*> srcRows(static_cast<size_t>(rows)), maskRows(static_cast<size_t>(rows), nullptr);
  for (Integer y = 0; y < rows; ++y) {
    srcRows[size_t(y)] = static_cast<const uint32_t*>(Image->ScanLine(y));
    if (useMask && y < Mask->GetHeight()) maskRows[size_t(y)] = static_cast<const uint32_t*>(Mask->ScanLine(y));
  }
  const Integer maskWidth = useMask ? Mask->GetWidth() : 0;
  // For these bitmaps the alpha byte is not taken as transparency, so copied pixels get alpha 255.
  const bool opaque = Image->GetPixelFormat() != TPixelFormat::pf32bit || Image->GetAlphaFormat() == afIgnored;
  const bool premultiplied = !opaque && Image->GetAlphaFormat() == afPremultiplied;
  result.reserve(size_t(cells));
  for (Integer cell = 0; cell < cells; ++cell) {
    // Starts fully transparent, so pixels skipped by key or mask, and those beyond the bitmap's
    // edge, need no writing.
    TPixels pixels(size_t(FWidth) * FHeight, 0);
    const Integer x0 = cell * FWidth;
    const Integer cols = std::min(FWidth, bw - x0);
    // The part of this cell that the mask covers. With 16-wide cells and a mask 24 wide, cell 1
    // starts at 16 and gets 8 columns. The clamp turns a negative remainder into 0; image pixels
    // beyond the mask are copied as if unmasked.
    const Integer maskCols = std::clamp(maskWidth - x0, 0, std::max(cols, 0));
    for (Integer y = 0; y < rows; ++y) {
      const uint32_t* src = srcRows[size_t(y)] + x0;
      const uint32_t* mask = maskRows[size_t(y)] ? maskRows[size_t(y)] + x0 : nullptr;
      uint32_t* dst = pixels.data() + size_t(y) * FWidth;
      // Without key or mask the choice of conversion holds for the whole row, so it is made once
      // per row instead of per pixel.
      if (!keyed && !mask) {
        if (opaque)
          for (Integer x = 0; x < cols; ++x) dst[x] = src[x] | 0xFF000000u;
        else if (premultiplied)
          for (Integer x = 0; x < cols; ++x) dst[x] = Unpremultiply(src[x]);
        else if (cols > 0)
          std::memcpy(dst, src, size_t(cols) * 4);
        continue;
      }
      for (Integer x = 0; x < cols; ++x) {
        const uint32_t raw = src[x];
        if (keyed && (raw & 0x00FFFFFFu) == key) continue;
        if (mask && x < maskCols && (mask[x] & 0x00FFFFFFu) != 0) continue;
        dst[x] = opaque ? raw | 0xFF000000u : premultiplied ? Unpremultiply(raw) : raw;
      }
    }
    result.push_back(std::move(pixels));
  }
  return result;
}

// GetCount runs a pending fill, so the index returned already counts the images it adds.
Integer TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  const Integer first = GetCount();
  Insert(first, Image, Mask);
  return first;
}

Integer TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  const Integer first = GetCount();
  // Cutting comes before the list is touched: an invalid bitmap raises with the list unchanged.
  // All cells are then reported by a single Change.
  auto images = CutImages(Image, nullptr, true, MaskColor, false);
  for (auto& image : images) Images().push_back(std::move(image));
  Change();
  return first;
}

// Index may equal the count, which appends. Inserting a two-cell strip at 1 into a list of three
// puts the new images at 1 and 2 and moves the old 1 and 2 to 3 and 4.
void TCustomImageList::Insert(Integer Index, TBitmap* Image, TBitmap* Mask) {
  if (Index < 0 || Index > GetCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  auto images = CutImages(Image, Mask, false, clNone, false);
  std::vector<TPixels>& target = Images();
  target.insert(target.begin() + Index, std::make_move_iterator(images.begin()), std::make_move_iterator(images.end()));
  Change();
}

void TCustomImageList::Replace(Integer Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  // FirstOnly makes CutImages return exactly one image, so front() exists however wide the bitmap
  // is.
  Images()[size_t(Index)] = std::move(CutImages(Image, Mask, false, clNone, true).front());
  Change();
}

void TCustomImageList::ReplaceMasked(Integer Index, TBitmap* Image, TColor MaskColor) {
  CheckIndex(Index);
  Images()[size_t(Index)] = std::move(CutImages(Image, nullptr, true, MaskColor, true).front());
  Change();
}

void TCustomImageList::Delete(Integer Index) {
  CheckIndex(Index);
  Images().erase(Images().begin() + Index);
  Change();
}

// NewIndex is the position after the move: with A B C D, moving 0 to 2 first leaves B C D and then
// gives B C A D. Moving to the last index inserts at the end of the shortened list.
void TCustomImageList::Move(Integer CurIndex, Integer NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (CurIndex == NewIndex) return;
  std::vector<TPixels>& images = Images();
  TPixels image = std::move(images[size_t(CurIndex)]);
  images.erase(images.begin() + CurIndex);
  images.insert(images.begin() + NewIndex, std::move(image));
  Change();
}

void TCustomImageList::Clear() {
  // Asking through Images() runs a pending fill first, so that it cannot bring images back after
  // the clear. A list already empty reports nothing.
  if (Images().empty()) return;
  FImages.clear();
  Change();
}

TCustomImageList::TPixels TCustomImageList::IconPixels(TIcon* Image) const {
  if (!Image || Image->GetEmpty()) throw EInvalidOperation(u"Invalid image");
  TIcon sized;  // the image nearest the list's size, so that scaling loses least
  // GetHandle makes its handle from an icon's largest image, so the chosen image is copied into an
  // icon of its own, where it is the only one. That temporary icon also owns the handle.
  sized.AddImage(Image->BestImage(FWidth, FHeight));
  TSurface surface(FWidth, FHeight);
  HDC dc = CreateSurfaceDC(&surface);
  DrawIconEx(dc, 0, 0, sized.GetHandle(), FWidth, FHeight, 0, nullptr, DI_NORMAL);
  DeleteDC(dc);
  TSurfaceAccess access(surface);
  TPixels pixels(surface.GetBits(), surface.GetBits() + size_t(FWidth) * FHeight);
  // The drawn surface holds premultiplied pixels, while the list stores straight ones.
  UnpremultiplyPixels(pixels.data(), pixels.size());
  return pixels;
}

Integer TCustomImageList::AddIcon(TIcon* Image) {
  const Integer index = GetCount();
  InsertIcon(index, Image);
  return index;
}

void TCustomImageList::InsertIcon(Integer Index, TIcon* Image) {
  if (Index < 0 || Index > GetCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  Images().insert(Images().begin() + Index, IconPixels(Image));
  Change();
}

Integer TCustomImageList::ReplaceIcon(Integer Index, TIcon* Image) {
  if (Index == -1) return AddIcon(Image);
  CheckIndex(Index);
  Images()[size_t(Index)] = IconPixels(Image);
  Change();
  return Index;
}

// Works on a copy, since premultiplying in place would spoil the stored straight pixels. An index
// outside the list gives null here, not an exception.
HICON TCustomImageList::GetIconHandle(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  TPixels pixels = Images()[size_t(Index)];
  PremultiplyPixels(pixels.data(), pixels.size());
  return CreateIconFromPixels(pixels.data(), FWidth, FHeight);
}

bool TCustomImageList::GetIcon(Integer Index, TIcon* Image) const {
  if (!Image) return false;
  HICON handle = GetIconHandle(Index);
  if (!handle) return false;
  // SetHandle takes the handle over, so it is not destroyed here.
  Image->SetHandle(handle);
  return true;
}

bool TCustomImageList::GetBitmap(Integer Index, TBitmap* Image) const {
  // Tested before the first call on Image, so a false result leaves the bitmap untouched.
  if (!Image || Index < 0 || Index >= GetCount()) return false;
  Image->SetPixelFormat(TPixelFormat::pf32bit);
  Image->SetAlphaFormat(afIgnored);  // relabel only: the pixels written below are straight
  Image->SetSize(FWidth, FHeight);
  const TPixels& pixels = Images()[size_t(Index)];
  for (Integer y = 0; y < FHeight; ++y)
    std::memcpy(Image->ScanLine(y), pixels.data() + size_t(y) * FWidth, size_t(FWidth) * 4);
  Image->SetAlphaFormat(afDefined);
  Image->Modified();
  return true;
}

// The reference points into the list's own storage, so it holds only until the images are next
// changed; copy the pixels to keep them longer.
const std::vector<uint32_t>& TCustomImageList::GetImagePixels(Integer Index) const {
  CheckIndex(Index);
  return Images()[size_t(Index)];
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, ILD_NORMAL, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, Cardinal Style, bool Enabled) {
  // DoDraw indexes without checking, so the range test belongs here. GetCount also makes sure a
  // pending fill has run.
  if (!Canvas || Index < 0 || Index >= GetCount()) return;
  DoDraw(Index, Canvas, X, Y, Style, Enabled);
}

void TCustomImageList::DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, Cardinal, bool Enabled) {
  // Premultiplied pixels on a surface of their own, blended where they land.
  HDC dest = Canvas->GetHandle();
  TRect clip{};
  GetClipBox(dest, &clip);
  // Only the part inside the clip box is blended, and the source offset follows it: a 16-wide
  // image at X = -4 with the clip starting at 0 is drawn 12 wide, from source column 4.
  const TRect d(std::max(X, clip.Left), std::max(Y, clip.Top), std::min(X + FWidth, clip.Right),
                std::min(Y + FHeight, clip.Bottom));
  if (d.Width() <= 0 || d.Height() <= 0) return;
  const std::vector<TPixels>& images = Images();
  TPixels grey;
  uint32_t* bits;
  if (Enabled) {
    // One slot per image, where an empty slot means not converted yet. The size test does not
    // notice replaced pixels; that relies on Change having cleared the cache.
    if (FPremultiplied.size() != images.size()) FPremultiplied.assign(images.size(), TPixels());
    TPixels& cached = FPremultiplied[size_t(Index)];
    if (cached.empty()) {
      cached = images[size_t(Index)];
      for (uint32_t& p : cached) p = Premultiply(p);
    }
    bits = cached.data();
  } else {
    // Grey images are worked out anew for each draw. Greying comes before premultiplying because
    // Grey expects straight colour.
    grey = images[size_t(Index)];
    for (uint32_t& p : grey) p = Premultiply(Grey(p));
    bits = grey.data();
  }
  TSurface surface(bits, FWidth, FHeight);
  HDC source = CreateSurfaceDC(&surface);
  // Constant alpha 255 leaves transparency entirely to the pixels, and AC_SRC_ALPHA expects those
  // premultiplied.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(dest, d.Left, d.Top, d.Width(), d.Height(), source, d.Left - X, d.Top - Y, d.Width(), d.Height(), blend);
  DeleteDC(source);
}

void TCustomImageList::BeginUpdate() { ++FUpdateCount; }

// Calls nest, and only the one that brings the count to zero reports. A call without a matching
// BeginUpdate is ignored, so the count cannot go negative.
void TCustomImageList::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FChanged) {
    // Cleared before reporting, so that a change a handler makes within an update of its own is
    // not wiped afterwards.
    FChanged = false;
    Change();
  }
}

// The old list is left completely before the field is changed. Either list may be null, so passing
// null simply detaches.
bool ChangeImageList(TCustomImageList*& Images, TCustomImageList* Value, TChangeLink* Link, TComponent* Owner) {
  if (Images == Value) return false;
  if (Images) {
    Images->UnRegisterChanges(Link);
    Images->RemoveFreeNotification(Owner);
  }
  Images = Value;
  if (Images) {
    Images->RegisterChanges(Link);
    Images->FreeNotification(Owner);
  }
  return true;
}

// A link has one sender at a time, so it leaves its previous list first. Registering twice stores
// it once, and it is then called once per change.
void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  if (Value->GetSender() && Value->GetSender() != this) Value->GetSender()->UnRegisterChanges(Value);
  Value->SetSender(this);
  if (std::find(FLinks.begin(), FLinks.end(), Value) == FLinks.end()) FLinks.push_back(Value);
}

// A link that is not in this list is left alone, its sender included, since it may belong to
// another list.
void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto it = std::find(FLinks.begin(), FLinks.end(), Value);
  if (it == FLinks.end()) return;
  FLinks.erase(it);
  Value->SetSender(nullptr);
}

void TCustomImageList::Change() {
  // Done before the update check, because drawing inside BeginUpdate must not show old pixels
  // either.
  FPremultiplied.clear();
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  // Changes while loading or being destroyed are neither reported nor remembered for later.
  if (GetComponentState().Contains(csLoading) || GetComponentState().Contains(csDestroying)) return;
  // A link may unregister itself from its handler: walk a copy, skipping links gone meanwhile.
  const std::vector<TChangeLink*> links = FLinks;
  // The copied pointer is looked up before it is used, so a link destroyed by an earlier handler
  // is skipped. Links registered during the walk wait for the next change.
  for (TChangeLink* link : links)
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->Change();
  if (OnChange) OnChange(this);
}

// Binary form: "IL32", width, height and count as little-endian 32-bit numbers, then the straight
// BGRA pixels of every image, top-down.
void TCustomImageList::WriteData(TStream& Stream) {
  Stream.WriteBuffer(GSignature, 4);
  // Counting through Images() brings in a pending fill before the header is written. Two 16 x 16
  // images take 4 + 12 + 2 * 1024 = 2064 bytes.
  const uint32_t header[3] = {uint32_t(FWidth), uint32_t(FHeight), uint32_t(Images().size())};
  Stream.WriteBuffer(header, sizeof header);
  for (const TPixels& image : Images()) Stream.WriteBuffer(image.data(), Int64(image.size()) * 4);
}

// Everything is read into locals and the fields are set only after the last read, so damaged data
// raises with the list unchanged.
void TCustomImageList::ReadData(TStream& Stream) {
  char signature[4];
  uint32_t header[3];
  if (Stream.Read(signature, 4) != 4 || std::memcmp(signature, GSignature, 4) != 0 ||
      Stream.Read(header, sizeof header) != Integer(sizeof header))
    throw EReadError(u"Invalid image list data");
  const uint32_t w = header[0], h = header[1], count = header[2];
  if (w < 1 || h < 1 || w > uint32_t(TSurface::MaxSurfaceDimension) || h > uint32_t(TSurface::MaxSurfaceDimension))
    throw EReadError(u"Invalid image list data");
  // The count must fit into what the stream still holds before anything is allocated.
  const UInt64 imageBytes = UInt64(w) * h * 4;
  // For 16 x 16 images of 1024 bytes, a count of 3 needs 3072 bytes left. The 64-bit product
  // cannot overflow: the size limit keeps one image within 2^32 bytes, and the count is below
  // 2^32. Bytes left over after the images are accepted.
  const Int64 left = Stream.GetSize() - Stream.GetPosition();
  if (left < 0 || UInt64(count) * imageBytes > UInt64(left)) throw EReadError(u"Invalid image list data");
  // Each image is allocated once its pixels are known to be there: no prototype of the size alone.
  std::vector<TPixels> images;
  images.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TPixels image(size_t(w) * h);
    Stream.ReadBuffer(image.data(), Int64(imageBytes));
    images.push_back(std::move(image));
  }
  // The size is set directly, not through SetSize, so that size and images change together and are
  // reported once.
  FWidth = Integer(w);
  FHeight = Integer(h);
  FImages = std::move(images);
  FPendingFill = nullptr;
  Change();
}

void TCustomImageList::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  // The last argument tells whether there is data to write, so an empty list streams no Bitmap.
  // Evaluating it runs a pending fill.
  Filer->DefineBinaryProperty(
      u"Bitmap", [this](TStream* Stream) { ReadData(*Stream); }, [this](TStream* Stream) { WriteData(*Stream); },
      !Images().empty());
}

// The defaults repeat the initial values of the fields and must stay in step with them, since a
// property at its default is left out of the stream.
void TCustomImageList::DeclareProperties(TClassDeclaration<TCustomImageList>& D) {
  D.Property(u"ColorDepth", &TCustomImageList::GetColorDepth, &TCustomImageList::SetColorDepth)
      .Default(cdDeviceDependent);
  D.Property(u"Height", &TCustomImageList::GetHeight, &TCustomImageList::SetHeight).Default(16);
  D.Property(u"Width", &TCustomImageList::GetWidth, &TCustomImageList::SetWidth).Default(16);
  D.Event(u"OnChange", &TCustomImageList::OnChange);
}

// ---- TDragImageList -----------------------------------------------------------------------------

TDragImageList::~TDragImageList() { EndDrag(); }

// Before a drag this only stores the choice. During one it also repaints the window, from a
// premultiplied copy because ULW_ALPHA needs that form. The null position leaves the window in
// place, so a new hot spot shows with the next DragMove.
bool TDragImageList::SetDragImage(Integer Index, Integer HotSpotX, Integer HotSpotY) {
  if (Index < 0 || Index >= GetCount()) return false;
  FDragIndex = Index;
  FHotSpot = TPoint(HotSpotX, HotSpotY);
  if (FDragWindow) {
    std::vector<uint32_t> bits(GetImagePixels(Index));
    for (uint32_t& p : bits) p = Premultiply(p);
    TSurface surface(bits.data(), GetWidth(), GetHeight());
    const TSize size{GetWidth(), GetHeight()};
    const TPoint origin(0, 0);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(FDragWindow, nullptr, &size, &surface, &origin, 0, &blend, ULW_ALPHA);
  }
  return true;
}

// Gives the window's top-left corner, not the pointer: screen point (100, 50) with hot spot (8, 8)
// gives (92, 42).
TPoint TDragImageList::ToScreen(Integer X, Integer Y) const {
  TPoint p(X, Y);
  if (FDragOrigin && FDragOrigin != GetDesktopWindow()) ClientToScreen(FDragOrigin, p);
  return TPoint(p.X - FHotSpot.X, p.Y - FHotSpot.Y);
}

bool TDragImageList::BeginDrag(HWND Window, Integer X, Integer Y) {
  if (FDragWindow || FDragIndex < 0 || FDragIndex >= GetCount()) return false;
  WNDCLASS cls;
  // The window class is registered by the first drag, and later drags find it already there.
  if (!GetClassInfo(nullptr, GDragWindowClass, cls)) {
    cls.lpfnWndProc = DragWindowProc;
    cls.lpszClassName = GDragWindowClass;
    RegisterClass(cls);
  }
  // Has to be set before ToScreen, which uses it to convert the coordinates.
  FDragOrigin = Window;
  const TPoint p = ToScreen(X, Y);
  FDragWindow = CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
                               GDragWindowClass, u"", WS_POPUP, p.X, p.Y, GetWidth(), GetHeight(), nullptr);
  if (!FDragWindow) return false;
  // With the window now existing, this call gives it its pixels. It stays hidden, as it was
  // created without WS_VISIBLE.
  SetDragImage(FDragIndex, FHotSpot.X, FHotSpot.Y);
  FShown = false;
  return true;
}

bool TDragImageList::DragMove(Integer X, Integer Y) {
  if (!FDragWindow) return false;
  const TPoint p = ToScreen(X, Y);
  // SWP_NOSIZE makes the zero width and height ignored, and SWP_NOACTIVATE leaves the active
  // window as it is.
  SetWindowPos(FDragWindow, HWND_TOPMOST, p.X, p.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

bool TDragImageList::EndDrag() {
  if (!FDragWindow) return false;
  // The fields are cleared before the window is destroyed, so code called during the destruction
  // already sees that no drag runs. Without a drag nothing happens, which lets the destructor call
  // this unconditionally.
  HWND window = FDragWindow;
  FDragWindow = nullptr;
  FDragOrigin = nullptr;
  FShown = false;
  DestroyWindow(window);
  return true;
}

void TDragImageList::ShowDragImage() {
  if (!FDragWindow || FShown) return;
  FShown = true;
  ShowWindow(FDragWindow, SW_SHOWNOACTIVATE);
}

void TDragImageList::HideDragImage() {
  if (!FDragWindow || !FShown) return;
  FShown = false;
  ShowWindow(FDragWindow, SW_HIDE);
}

// The value is kept even without a drag, but the event fires only when the value changes while one
// runs.
void TDragImageList::SetDragCursor(SmallInt Value) {
  if (FDragCursor == Value) return;
  FDragCursor = Value;
  if (FDragWindow && OnDragCursorChange) OnDragCursorChange(this);
}

namespace detail {
// Registers the two concrete classes; TCustomImageList itself is not registered.
void ImgListInit() {
  RegisterPropertiesLazily<TImageList>();
  RegisterPropertiesLazily<TDragImageList>();
  RegisterClass(TImageList::StaticClass());
  RegisterClass(TDragImageList::StaticClass());
}
}  // namespace detail
