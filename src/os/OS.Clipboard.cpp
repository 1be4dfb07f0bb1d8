/*
 * Implements global memory blocks and a clipboard built on them, shared by the whole process.
 * Blocks are heap objects whose addresses serve as handles, checked against a set of live blocks.
 * The clipboard maps format numbers to block handles; a caller opens it, empties, sets or reads
 * formats, then closes it. Opening may first take over newer desktop content through the bridge,
 * and closing publishes what was changed. The clipboard lock is held during bridge calls and is
 * not recursive, so bridge functions must not call back into the clipboard functions.
 */
#include "os/OS.Clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// Data keeps its size from allocation to release, so a pointer handed out by GlobalLock stays the
// same until the block is freed.
struct TGlobalBlock {
  std::vector<Byte> Data;
  int Locks = 0;
};

// The blocks not yet freed. A handle is looked up here before it is touched, so a freed or
// foreign handle fails by result instead of reading memory that is gone.
struct TLiveBlocks {
  std::mutex Lock;
  std::unordered_set<const void*> Blocks;
};

// Allocated once and never deleted, so handles can still be checked while static objects are being
// destroyed at exit.
TLiveBlocks& LiveBlocks() {
  static TLiveBlocks* live = new TLiveBlocks;
  return *live;
}

// Turns a handle into its block, or null when it is not in the live set. The set's lock is
// released on return, so it guards the lookup and not the later use of the block.
TGlobalBlock* Block(HGLOBAL h) {
  if (!h) return nullptr;
  TLiveBlocks& live = LiveBlocks();
  std::lock_guard guard(live.Lock);
  return live.Blocks.count(h) ? reinterpret_cast<TGlobalBlock*>(h) : nullptr;
}

struct TClipboard {
  std::mutex Lock;
  std::map<UINT, HGLOBAL> Formats;  // ordered by number: enumeration order
  std::vector<String> Names;        // registered formats, index + 0xC000
  HWND Owner = nullptr;
  bool Open = false;
  // Set by EmptyClipboard and SetClipboardData only, so content taken from the desktop is not
  // published back to it.
  bool Changed = false;
  DWORD Sequence = 1;
  const TClipboardBridge* Bridge = nullptr;
  String PublishedText;  // what we last gave the desktop
  bool HavePublished = false;
};

TClipboard& Clip() {
  static TClipboard* clip = new TClipboard;
  return *clip;
}

// Folds ASCII letters only: u'a' (97) becomes u'A' (65), while accented letters have to match
// exactly.
Char Fold(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }

bool SameName(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The caller holds c.Lock. GlobalFree then takes the live-block lock, so the order is clipboard
// lock first, block lock second; taking them the other way round elsewhere could deadlock.
void ClearLocked(TClipboard& c) {
  for (auto& [format, block] : c.Formats) GlobalFree(block);
  c.Formats.clear();
}

// The extra character is the terminating zero: "ab" gives a block of 6 bytes.
HGLOBAL TextBlock(const String& text) {
  HGLOBAL h = GlobalAlloc(GHND, (text.size() + 1) * sizeof(Char));
  if (h) std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(Char));
  GlobalUnlock(h);
  return h;
}

// Stops at the first zero character or at the block's end, so text without a terminator is still
// bounded. An odd last byte is ignored: 5 bytes hold at most 2 characters.
String BlockText(HGLOBAL h) {
  size_t size = GlobalSize(h) / sizeof(Char);
  const auto* p = static_cast<const Char*>(GlobalLock(h));
  String text;
  if (p) {
    size_t n = 0;
    while (n < size && p[n]) ++n;
    text.assign(p, n);
  }
  GlobalUnlock(h);
  return text;
}

HGLOBAL BytesBlock(const std::vector<Byte>& Bytes);

// Whether the bridge's every-format call (its Publish or Fetch) serves now.
bool Serves(const TClipboard& c, bool Set) { return Set && (!c.Bridge->Ready || c.Bridge->Ready()); }

// A newer clipboard of another program replaces ours, in every format it shares with us.
void TakeFromDesktop(TClipboard& c) {
  TClipboardContent content;
  // A false result leaves our blocks, the sequence number and the remembered text untouched.
  if (!c.Bridge->Fetch(c.Names, content)) return;
  ClearLocked(c);
  if (content.HasText) c.Formats[CF_UNICODETEXT] = TextBlock(content.Text);
  if (!content.Files.empty()) c.Formats[CF_HDROP] = CreateFileDropBlock(content.Files);
  for (const auto& [name, bytes] : content.Named)
    for (size_t i = 0; i < c.Names.size(); ++i)
      if (SameName(c.Names[i], name)) {
        if (HGLOBAL block = BytesBlock(bytes)) c.Formats[UINT(0xC000 + i)] = block;
        break;
      }
  // Remembered so that the text-only path, should it serve at the next opening, does not take this
  // same text for a newer one.
  c.PublishedText = content.Text;
  c.HavePublished = true;
  ++c.Sequence;
}

// Gathers text, files and registered formats from the blocks; other formats, such as CF_DIB, stay
// inside the process.
void PublishToDesktop(TClipboard& c) {
  TClipboardContent content;
  for (const auto& [format, block] : c.Formats) {
    if (format == CF_UNICODETEXT) {
      content.HasText = true;
      content.Text = BlockText(block);
    } else if (format == CF_HDROP) {
      content.Files = ReadFileDropBlock(block);
    } else if (format >= 0xC000 && format - 0xC000 < c.Names.size()) {
      const auto* data = static_cast<const Byte*>(GlobalLock(block));
      content.Named.emplace_back(c.Names[format - 0xC000],
                                 data ? std::vector<Byte>(data, data + GlobalSize(block)) : std::vector<Byte>());
      GlobalUnlock(block);
    }
  }
  c.PublishedText = content.Text;
  c.HavePublished = true;
  c.Bridge->Publish(content);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT Flags, size_t Size) {
  auto* b = new (std::nothrow) TGlobalBlock;
  if (!b) return nullptr;
  try {
    b->Data.resize(Size);  // value-initialised: zero-filled whatever the flags
  } catch (const std::bad_alloc&) {
    delete b;
    return nullptr;
  }
  (void)Flags;
  TLiveBlocks& live = LiveBlocks();
  try {
    std::lock_guard guard(live.Lock);
    // The block becomes a valid handle only here; if the insertion fails, it is deleted and the
    // caller gets null.
    live.Blocks.insert(b);
  } catch (const std::bad_alloc&) {
    delete b;
    return nullptr;
  }
  return reinterpret_cast<HGLOBAL>(b);
}

void* GlobalLock(HGLOBAL h) {
  TGlobalBlock* b = Block(h);
  if (!b) return nullptr;
  ++b->Locks;
  // A block of size 0 still answers a valid pointer.
  return b->Data.empty() ? static_cast<void*>(b) : b->Data.data();
}

// Returns whether the block is still locked: after two locks the first unlock gives 1 and the
// second 0. A further one also gives 0 and leaves the count at zero.
BOOL GlobalUnlock(HGLOBAL h) {
  TGlobalBlock* b = Block(h);
  if (!b || b->Locks == 0) return 0;
  return --b->Locks > 0;
}

size_t GlobalSize(HGLOBAL h) {
  TGlobalBlock* b = Block(h);
  return b ? b->Data.size() : 0;
}

namespace {

HGLOBAL BytesBlock(const std::vector<Byte>& Bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
  if (h && !Bytes.empty()) std::memcpy(GlobalLock(h), Bytes.data(), Bytes.size());
  if (h) GlobalUnlock(h);
  return h;
}

}  // namespace

// Returns the handle itself on failure, for example when it was already freed. The lock count is
// not consulted, so a locked block is freed as well.
HGLOBAL GlobalFree(HGLOBAL h) {
  if (!h) return nullptr;
  TLiveBlocks& live = LiveBlocks();
  {
    std::lock_guard guard(live.Lock);
    // Erasing under the lock decides who deletes: of two threads freeing the same handle, one
    // finds it in the set and the other gets it back.
    if (!live.Blocks.erase(h)) return h;
  }
  delete reinterpret_cast<TGlobalBlock*>(h);
  return nullptr;
}

// Names are only appended, never removed, because a format's number is its index plus 0xC000: the
// third name registered is 0xC002 for as long as the process runs.
UINT RegisterClipboardFormat(StringView Name) {
  if (Name.empty()) return 0;
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  for (size_t i = 0; i < c.Names.size(); ++i)
    if (SameName(c.Names[i], Name)) return UINT(0xC000 + i);
  // The highest index is thus 0x3FFE, which keeps the numbers at or below 0xFFFE.
  if (c.Names.size() >= 0x3FFF) return 0;
  c.Names.emplace_back(Name);
  return UINT(0xC000 + c.Names.size() - 1);
}

String GetClipboardFormatName(UINT Format) {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  if (Format >= 0xC000 && Format - 0xC000 < c.Names.size()) return c.Names[Format - 0xC000];
  return {};
}

BOOL OpenClipboard(HWND Owner) {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  // Openings do not nest: a second one fails until CloseClipboard, even for the same owner.
  if (c.Open) return 0;
  c.Open = true;
  c.Owner = Owner;
  c.Changed = false;
  // The every-format call comes first; GetText is asked only when Fetch is not set or not ready.
  if (c.Bridge && Serves(c, bool(c.Bridge->Fetch))) {
    TakeFromDesktop(c);
  } else if (c.Bridge && c.Bridge->GetText) {
    String text;
    bool has = c.Bridge->GetText(text);
    // The desktop's clipboard changed since we published ours: it is the newer one.
    if (has && (!c.HavePublished || text != c.PublishedText)) {
      ClearLocked(c);
      c.Formats[CF_UNICODETEXT] = TextBlock(text);
      c.PublishedText = text;
      c.HavePublished = true;
      ++c.Sequence;
    }
  }
  return 1;
}

BOOL CloseClipboard() {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  if (!c.Open) return 0;
  c.Open = false;
  if (c.Changed && c.Bridge && Serves(c, bool(c.Bridge->Publish))) {
    PublishToDesktop(c);
  } else if (c.Changed && c.Bridge) {
    auto text = c.Formats.find(CF_UNICODETEXT);
    auto files = c.Formats.find(CF_HDROP);
    if (text != c.Formats.end() && c.Bridge->SetText) {
      // Recorded before it is handed over, so that the next opening recognises the desktop's text
      // as ours and keeps our other formats.
      c.PublishedText = BlockText(text->second);
      c.HavePublished = true;
      c.Bridge->SetText(c.PublishedText);
    } else if (files == c.Formats.end() && !c.Formats.empty() && c.Bridge->SetText) {
      // Only formats the desktop cannot carry: an empty text still makes ours the newest
      // clipboard, or the desktop's older text would replace them at the next opening.
      c.PublishedText.clear();
      c.HavePublished = true;
      c.Bridge->SetText(c.PublishedText);
    }
    if (files != c.Formats.end() && c.Bridge->SetFiles) c.Bridge->SetFiles(ReadFileDropBlock(files->second));
  }
  return 1;
}

// Counts as a change even if nothing was stored, so closing afterwards goes through the publishing
// step.
BOOL EmptyClipboard() {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  if (!c.Open) return 0;
  ClearLocked(c);
  c.Changed = true;
  ++c.Sequence;
  return 1;
}

// On a null result the clipboard has not taken the block and the caller still has to free it.
HANDLE SetClipboardData(UINT Format, HGLOBAL Data) {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  if (!c.Open || Format == 0 || !Block(Data)) return nullptr;
  auto it = c.Formats.find(Format);
  // Setting the same handle again must not free it, since it is stored once more just below.
  if (it != c.Formats.end() && it->second != Data) GlobalFree(it->second);
  c.Formats[Format] = Data;
  c.Changed = true;
  ++c.Sequence;
  return reinterpret_cast<HANDLE>(Data);
}

// Needs an open clipboard. The handle is good until its format is replaced, the clipboard is
// emptied or a newer desktop clipboard is taken over.
HGLOBAL GetClipboardData(UINT Format) {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  if (!c.Open) return nullptr;
  auto it = c.Formats.find(Format);
  return it == c.Formats.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT Format) {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  // Asked without opening (to enable a paste command): another program's newer clipboard counts.
  if (!c.Open && c.Bridge && Serves(c, bool(c.Bridge->Fetch))) TakeFromDesktop(c);
  return c.Formats.count(Format) ? 1 : 0;
}

int CountClipboardFormats() {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  return int(c.Formats.size());
}

// Finds the first number above Format, which itself need not be present. With formats 13, 15 and
// 0xC000 stored, calls with 0, 13, 15 and 0xC000 give 13, 15, 0xC000 and 0.
UINT EnumClipboardFormats(UINT Format) {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  auto it = c.Formats.upper_bound(Format);
  return it == c.Formats.end() ? 0 : it->first;
}

// The window of the last successful OpenClipboard; closing does not reset it.
HWND GetClipboardOwner() {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  return c.Owner;
}

// Does not ask the desktop: another program's change shows here only after OpenClipboard or
// IsClipboardFormatAvailable has taken it over.
DWORD GetClipboardSequenceNumber() {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  return c.Sequence;
}

// Only the pointer is kept, so the bridge must outlive its use here; null removes it. Forgetting
// the published state makes the first text read through a new bridge count as newer.
void SetClipboardBridge(const TClipboardBridge* Bridge) {
  TClipboard& c = Clip();
  std::lock_guard guard(c.Lock);
  c.Bridge = Bridge;
  c.HavePublished = false;
}

// For "a" and "bc" chars is 1 + 2 + 3 = 6 and the block 32 bytes: the names start at 20 and 24,
// and the list's closing zero is at 30. The zeros are never written, as GlobalAlloc fills the
// block with them.
HGLOBAL CreateFileDropBlock(const std::vector<String>& Files) {
  size_t chars = 1;
  for (const String& f : Files) chars += f.size() + 1;
  HGLOBAL h = GlobalAlloc(GHND, 20 + chars * sizeof(Char));
  if (!h) return nullptr;
  auto* p = static_cast<Byte*>(GlobalLock(h));
  const uint32_t offset = 20, wide = 1;
  std::memcpy(p, &offset, 4);
  std::memcpy(p + 16, &wide, 4);
  size_t at = 20;
  for (const String& f : Files) {
    std::memcpy(p + at, f.data(), f.size() * sizeof(Char));
    at += (f.size() + 1) * sizeof(Char);
  }
  GlobalUnlock(h);
  return h;
}

std::vector<String> ReadFileDropBlock(const Byte* Data, size_t Size) {
  std::vector<String> files;
  if (!Data || Size < 20) return files;
  uint32_t offset, wide;
  std::memcpy(&offset, Data, 4);
  std::memcpy(&wide, Data + 16, 4);
  // The names must start behind the header and inside the block; this also keeps the subtraction
  // below from wrapping.
  if (offset < 20 || offset >= Size) return files;
  if (wide) {
    size_t count = (Size - offset) / 2;
    String name;
    for (size_t i = 0; i < count; ++i) {
      Char ch = Char(Data[offset + 2 * i] | (Data[offset + 2 * i + 1] << 8));
      if (ch == 0) {
        if (name.empty()) break;  // the list ends at an empty name
        // A name is added only when its zero is reached, so one cut off by the block's end is left
        // out.
        files.push_back(std::move(name));
        name.clear();
      } else {
        name.push_back(ch);
      }
    }
  } else {
    // Without the wide flag the names are read as bytes and converted from UTF-8.
    std::string name;
    for (size_t i = offset; i < Size; ++i) {
      if (Data[i] == 0) {
        if (name.empty()) break;
        files.push_back(UTF8ToString(name));
        name.clear();
      } else {
        name.push_back(char(Data[i]));
      }
    }
  }
  return files;
}

// A null or freed handle gives a null pointer and size 0, which the reader above answers with an
// empty list.
std::vector<String> ReadFileDropBlock(HGLOBAL Block) {
  auto* p = static_cast<const Byte*>(GlobalLock(Block));
  std::vector<String> files = ReadFileDropBlock(p, GlobalSize(Block));
  GlobalUnlock(Block);
  return files;
}
