/*
 * Wraps the system's clipboard calls in one shared object that counts its opens, so methods that
 * open it themselves also work inside a caller's Open and Close. Text and bitmaps are copied into
 * a global memory block by SetBuffer and handed over by SetAsHandle. Reading them copies the data
 * out while the clipboard is open. Clipboard makes the object on first use and ClipbrdFin frees
 * it.
 */
#include "vcl/VCL.Clipbrd.h"

#include <cstring>

#include "os/OS.Clipboard.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"

namespace {
TClipboard* GClipboard = nullptr;
}

TClipboard::~TClipboard() {
  // One call is enough for any count, because nested opens reach the system only once.
  if (FOpenRefCount > 0) CloseClipboard();
}

void TClipboard::Open() {
  if (FOpenRefCount == 0) {
    if (!OpenClipboard(nullptr)) throw EClipboardException(u"Cannot open clipboard");
    FEmptied = false;
  }
  ++FOpenRefCount;
}

void TClipboard::Close() {
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  FEmptied = true;
  Close();
}

// Of two formats set within one opening, the first empties the clipboard and sets FEmptied, so the
// second joins it instead of wiping it. Clear sets the flag too.
void TClipboard::Adding() {
  if (FOpenRefCount != 0 && !FEmptied) {
    EmptyClipboard();
    FEmptied = true;
  }
}

bool TClipboard::HasFormat(Word Format) const { return IsClipboardFormatAvailable(Format) != 0; }

Integer TClipboard::GetFormatCount() const { return CountClipboardFormats(); }

Word TClipboard::GetFormats(Integer Index) const {
  if (Index < 0) return 0;
  UINT format = 0;
  // Each call yields the format after the one passed in, starting from 0, so Index 2 takes three
  // calls.
  for (Integer i = 0; i <= Index; ++i) {
    format = EnumClipboardFormats(format);
    if (format == 0) return 0;
  }
  return Word(format);
}

HGLOBAL TClipboard::GetAsHandle(Word Format) {
  Open();
  TScopeGuard close([this] { Close(); });
  return GetClipboardData(Format);
}

void TClipboard::SetAsHandle(Word Format, HGLOBAL Value) {
  // A value the clipboard did not take is freed before the clipboard closes.
  TScopeGuard close([this] { Close(); });
  // Declared after close so that it runs before it. It is armed before Open, so a failed Open
  // frees the block too; Close then finds a count of 0 and returns.
  TScopeGuard freeValue([Value] { GlobalFree(Value); });
  Open();
  Adding();
  if (!SetClipboardData(Format, Value)) throw EClipboardException(u"Cannot set clipboard data");
  freeValue.Dismiss();
}

void TClipboard::SetBuffer(Word Format, const void* Buffer, size_t Size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, Size);
  if (!block) throw EOutOfMemory(u"Out of memory");
  if (Size) {
    std::memcpy(GlobalLock(block), Buffer, Size);
    GlobalUnlock(block);
  }
  SetAsHandle(Format, block);
}

String TClipboard::GetAsText() {
  Open();
  String result;
  try {
    HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
    if (block) {
      // The block need not end in a zero, so its size bounds the scan: 10 bytes allow 5
      // characters.
      const size_t count = GlobalSize(block) / sizeof(Char);
      if (const auto* text = static_cast<const Char*>(GlobalLock(block))) {
        size_t length = 0;
        while (length < count && text[length] != 0) ++length;
        result.assign(text, length);
        GlobalUnlock(block);
      }
    }
  } catch (...) {
    Close();
    throw;
  }
  Close();
  return result;
}

void TClipboard::SetAsText(const String& Value) {
  // The extra character is the terminating zero: "abc" takes 8 bytes.
  SetBuffer(CF_UNICODETEXT, Value.c_str(), (Value.size() + 1) * sizeof(Char));
}

void TClipboard::Assign(TPersistent* Source) {
  TBitmap* bitmap = dynamic_cast<TBitmap*>(Source);
  if (auto* picture = dynamic_cast<TPicture*>(Source)) bitmap = picture->GetBitmap();
  if (!bitmap) return inherited::Assign(Source);
  TMemoryStream data;
  bitmap->SaveToStream(data);
  SetBuffer(CF_BITMAP, data.GetMemory(), size_t(data.GetSize()));
}

void TClipboard::AssignTo(TPersistent* Dest) {
  TBitmap* bitmap = dynamic_cast<TBitmap*>(Dest);
  if (auto* picture = dynamic_cast<TPicture*>(Dest)) bitmap = picture->GetBitmap();
  if (!bitmap) return inherited::AssignTo(Dest);
  // Read a copy: the clipboard's block stays the clipboard's and the clipboard is closed again.
  TBytes bytes;
  Open();
  try {
    HGLOBAL block = GetClipboardData(CF_BITMAP);
    if (!block) throw EClipboardException(u"The clipboard holds no bitmap");
    const size_t size = GlobalSize(block);
    bytes.resize(size);
    if (size) {
      std::memcpy(bytes.data(), GlobalLock(block), size);
      GlobalUnlock(block);
    }
  } catch (...) {
    Close();
    throw;
  }
  Close();
  TCustomMemoryStream stream(bytes.data(), NativeInt(bytes.size()));
  bitmap->LoadFromStream(stream);
}

TClipboard* Clipboard() {
  if (!GClipboard) GClipboard = Create<TClipboard>();
  return GClipboard;
}

TClipboard* SetClipboard(TClipboard* NewClipboard) {
  TClipboard* old = GClipboard;
  GClipboard = NewClipboard;
  return old;
}

namespace detail {
void ClipbrdFin() { FreeAndNil(GClipboard); }
}  // namespace detail
