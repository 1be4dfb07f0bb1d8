/*
 * Reads an MP4 file into a tree of atoms, writes such a tree back, and derives track properties
 * and sample positions from it. Loading recurses: a list reads each child's header, has the
 * container create the matching atom type and lets that atom read its own content. Saving runs the
 * same way down, with sizes computed anew. CreateTracks wraps the track atoms of a loaded tree,
 * and a seek table built on a track leads from a time to a sample number and on to a file offset.
 * Tracks and seek tables keep plain pointers, so the tree must outlive the tracks and a track its
 * seek table.
 */
#include "zeph/media/ZBL.FileFormats.MP4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

constexpr TMP4AtomID IdMdat = MP4ID("mdat");
constexpr TMP4AtomID IdFree = MP4ID("free");
constexpr TMP4AtomID IdIlst = MP4ID("ilst");

Cardinal ReadBE32(TStream* Stream) {
  Byte b[4];
  Stream->ReadBuffer(b, 4);
  // Each byte is widened before the shift, as a value of 0x80 or more shifted by 24 would run into
  // the sign bit of an int. The bytes 00 00 01 2C give 300.
  return static_cast<Cardinal>(b[0]) << 24 | static_cast<Cardinal>(b[1]) << 16 | static_cast<Cardinal>(b[2]) << 8 | b[3];
}

void WriteBE32(TStream* Stream, Cardinal V) {
  const Byte b[4] = {static_cast<Byte>(V >> 24), static_cast<Byte>(V >> 16), static_cast<Byte>(V >> 8),
                     static_cast<Byte>(V)};
  Stream->WriteBuffer(b, 4);
}

void WriteBE64(TStream* Stream, UInt64 V) {
  WriteBE32(Stream, static_cast<Cardinal>(V >> 32));
  WriteBE32(Stream, static_cast<Cardinal>(V));
}

// A chapter's start in 100 ns units. The float read back from a stored extreme may round past the
// 64-bit range, and an added time may be infinite or NaN: such times are held at the range's ends
// (NaN at 0) instead of a conversion the language leaves undefined.
Int64 ChapterUnits(Single Time) {
  const Double units = static_cast<Double>(Time) * 10000000.0;
  if (std::isnan(units)) return 0;
  // The limit is 2^63, which a double holds exactly, unlike the largest Int64 just below it; hence
  // "greater or equal". An ordinary time of 1.5 s becomes 15,000,000 units.
  if (units >= 9223372036854775808.0) return std::numeric_limits<Int64>::max();
  if (units <= -9223372036854775808.0) return std::numeric_limits<Int64>::min();
  return static_cast<Int64>(units);
}

// Big-endian numbers of a byte view; bytes past its end read as 0.
Cardinal BE(std::string_view B, size_t At, size_t Count) {
  // Missing bytes count as low-order zeros: a lone 01 read as two bytes gives 256, not 1. Callers
  // for which that matters check the length first.
  Cardinal v = 0;
  for (size_t i = 0; i < Count; ++i) v = v << 8 | (At + i < B.size() ? static_cast<Byte>(B[At + i]) : 0);
  return v;
}
UInt64 BE64(std::string_view B, size_t At) {
  return static_cast<UInt64>(BE(B, At, 4)) << 32 | BE(B, At + 4, 4);
}

// The one failure of the seek table. Being noreturn, it lets functions with a result end in this
// call without a return after it.
[[noreturn]] void SeekTableError() { throw Exception(u"TMP4TrackSeekTable"); }

}  // namespace

// Keeps the four bytes in file order in memory, whatever the byte order of the machine. That is
// why Save writes the ID as it stands while sizes go through WriteBE32.
TMP4AtomID MP4IDOf(const void* Bytes) {
  TMP4AtomID id;
  std::memcpy(&id, Bytes, 4);
  return id;
}

AnsiString MP4AtomIDToString(TMP4AtomID ID) { return AnsiString(reinterpret_cast<const char*>(&ID), 4); }

// ---- atom ------------------------------------------------------------------------------------------

TMP4Container* TMP4Atom::GetContainer() { return Parent ? Parent->GetContainer() : nullptr; }

void TMP4Atom::LoadContent(TStream*, Int64) { throw ENotImplemented(u"TMP4Atom.LoadContent"); }

// Atoms that hold no children keep this version, so ForceAtom raises when its path leads through
// one of them and the next step is missing.
TMP4Atom* TMP4Atom::AddChild(TMP4AtomID) {
  throw EMP4InvalidAtomStructure(u"MP4: unable to add child to the %s atom", {UTF8ToString(MP4AtomIDToString(ID))});
}

bool TMP4Atom::Find(TMP4AtomID, TMP4Atom*& Atom) const {
  Atom = nullptr;
  return false;
}

// With no children to descend into, the recursive search is the plain one; this ends the descent
// started by the list's version.
bool TMP4Atom::FindRecursive(TMP4AtomID ChildID, TMP4Atom*& Atom) const { return Find(ChildID, Atom); }

void TMP4Atom::Save(TStream* Stream) {
  // Computed anew because children or data may have changed since loading. The header written here
  // has 32 bits for the size, so a larger atom raises before a byte of it is written.
  Size = CalculateSize();
  if (Size > 0xFFFFFFFFll)
    throw EMP4InvalidAtomStructure(u"MP4: atom %s has a wrong size (%d < %d)",
                                   {UTF8ToString(MP4AtomIDToString(ID)), Size, Int64(0xFFFFFFFFll)});
  WriteBE32(Stream, static_cast<Cardinal>(Size));
  Stream->WriteBuffer(&ID, 4);
  SaveContent(Stream);
}

bool TMP4Atom::Remove() {
  auto* list = dynamic_cast<TMP4AtomList*>(Parent);
  if (!list) return false;
  const Integer index = list->IndexOf(this);
  if (index < 0) return false;
  // The parent's list owns the atom, so this destroys the object whose method is running. Nothing
  // of it may be touched afterwards, and the caller's pointer is dead once true is returned.
  list->Delete(index);
  return true;
}

void TMP4Atom::CheckAtomSize(Int64 Size, Int64 Minimum, TMP4AtomID ID) {
  if (Size < Minimum)
    throw EMP4InvalidAtomStructure(u"MP4: atom %s has a wrong size (%d < %d)",
                                   {UTF8ToString(MP4AtomIDToString(ID)), Size, Minimum});
}

// ---- list ------------------------------------------------------------------------------------------

void TMP4AtomList::LoadContent(TStream* Stream, Int64 Size) { LoadChildren(Stream, Size); }

void TMP4AtomList::LoadChildren(TStream* Stream, Int64 Remaining) {
  // The root is found through the chain of parents. It holds the depth counter for the whole tree,
  // so lists of different types add to the same count.
  TMP4Container* root = GetContainer();
  if (!root) throw EMP4InvalidAtomStructure(u"MP4: Invalid State");
  // Bounds the recursion, so that a file with endlessly nested atoms raises an error instead of
  // exhausting the stack. Each way out of this function has to take the count back, the exceptions
  // included.
  if (++root->Depth > TMP4Container::MaxDepth) {
    --root->Depth;
    throw EMP4InvalidAtomStructure(u"MP4: atoms nested too deeply");
  }
  try {
    // Fewer than 8 bytes cannot hold a header; such a rest is passed over.
    while (Remaining >= 8) {
      const Int64 position = Stream->GetPosition();
      Int64 size = ReadBE32(Stream);
      Byte type[4];
      Stream->ReadBuffer(type, 4);
      const TMP4AtomID id = MP4IDOf(type);
      Int64 header = 8;
      // The stored size includes the header, so anything below 8 is not a plain size, and a child
      // may not reach past its parent's range.
      if (size < 8 || size > Remaining) {
        if (id == IdMdat) {
          // A 64-bit size that fits stands (the atoms after it are still found); otherwise the
          // media data runs to the end of the enclosing range.
          UInt64 large = 0;
          if (size == 1 && Remaining >= 16) {
            Byte b[8];
            Stream->ReadBuffer(b, 8);
            large = BE64(std::string_view(reinterpret_cast<const char*>(b), 8), 0);
          }
          // The 64-bit size counts its own 16-byte header as well, hence the lower limit.
          if (large >= 16 && large <= static_cast<UInt64>(Remaining)) {
            size = static_cast<Int64>(large);
            header = 16;
          } else {
            // A size of 0, with which the format marks an atom running to the end, arrives here
            // too. The header length stays 8.
            size = Remaining;
          }
        } else if (id == 0) {
          // A zero ID with an impossible size is taken as zero padding and ends the list quietly,
          // keeping the children read so far.
          break;
        } else {
          throw EMP4InvalidAtomStructure(u"MP4: atom \"%s\" at %s has a wrong size ",
                                         {UTF8ToString(MP4AtomIDToString(id)), IntToStr(position)});
        }
      }
      // A zero ID with a plausible size is stepped over without an atom being made for it, so it
      // is not written back on a save.
      if (id != 0) {
        TMP4Atom* child = AddChild(id);
        child->Size = size;
        child->Position = position;
        try {
          child->LoadContent(Stream, size - header);
        } catch (const EMP4InvalidAtomStructure&) {
          // Just the direct children of "ilst" are rescued; in other lists the error travels on
          // and ends the load. Read errors of the stream are not caught here at all. The depth
          // count is still right, since nested calls restored it before they passed the error on.
          if (ID != IdIlst) throw;
          // A damaged tag item costs only itself: it is kept as its bytes, so that the other
          // items, the tracks and a save of the file go on.
          auto raw = std::make_unique<TMP4AtomRaw>(id, this);
          raw->Size = size;
          raw->Position = position;
          // The failed attempt left the stream somewhere inside the item, so reading starts again
          // at its first content byte.
          Stream->SetPosition(position + header);
          raw->LoadContent(Stream, size - header);
          // AddChild appended the damaged atom last, so the raw copy takes its place and the
          // half-loaded one is destroyed; the order of the items stays.
          FItems.back() = std::move(raw);
        }
      }
      Remaining -= size;
      // The next header is found from this one's position and size, not from where the child
      // stopped reading. An atom at 100 with size 24 is followed by one at 124, even if its
      // content was read in part.
      Stream->SetPosition(position + size);
    }
  } catch (...) {
    --root->Depth;
    throw;
  }
  --root->Depth;
}

void TMP4AtomList::SaveContent(TStream* Stream) { SaveChildren(Stream); }

void TMP4AtomList::SaveChildren(TStream* Stream) {
  for (auto& item : FItems) item->Save(Stream);
}

TMP4Atom* TMP4AtomList::AddChild(TMP4AtomID ChildID) {
  TMP4Container* root = GetContainer();
  if (!root) throw EMP4InvalidAtomStructure(u"MP4: Invalid State");
  // Children made while loading and those made by ForceAtom both come from CreateAtom, so an atom
  // has the same type either way.
  return Append(root->CreateAtom(ChildID, this));
}

TMP4Atom* TMP4AtomList::Append(std::unique_ptr<TMP4Atom> Atom) {
  // Remove and GetContainer depend on this link, so it is set here even for an atom created with
  // another parent.
  Atom->Parent = this;
  FItems.push_back(std::move(Atom));
  return FItems.back().get();
}

Int64 TMP4AtomList::ChildrenSize() const {
  Int64 size = 0;
  for (const auto& item : FItems) size += item->CalculateSize();
  return size;
}

// Counts the 8-byte header and the children. A type that writes bytes of its own before the
// children has to add them, or the size in the saved header would not match the content.
Int64 TMP4AtomList::CalculateSize() const { return 8 + ChildrenSize(); }

bool TMP4AtomList::Find(TMP4AtomID ChildID, TMP4Atom*& Atom) const {
  for (const auto& item : FItems)
    if (item->ID == ChildID) {
      Atom = item.get();
      return true;
    }
  Atom = nullptr;
  return false;
}

bool TMP4AtomList::FindRecursive(TMP4AtomID ChildID, TMP4Atom*& Atom) const {
  // All direct children are checked before any is entered, so a match at this level wins over a
  // deeper one that comes earlier in the file.
  if (Find(ChildID, Atom)) return true;
  for (const auto& item : FItems)
    if (item->FindRecursive(ChildID, Atom)) return true;
  Atom = nullptr;
  return false;
}

void TMP4AtomList::Delete(Integer Index) { FItems.erase(FItems.begin() + Index); }

Integer TMP4AtomList::IndexOf(const TMP4Atom* Atom) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Atom) return static_cast<Integer>(i);
  return -1;
}

bool TMP4AtomList::FindAtom(TMP4Path Path, TMP4Atom*& Atom) const {
  const TMP4Atom* at = this;
  Atom = nullptr;
  // Each step takes the first child with that ID. An empty path yields this list itself, which is
  // why DeleteAtom compares the result with this.
  for (TMP4AtomID id : Path) {
    TMP4Atom* next = nullptr;
    if (!at->Find(id, next)) return false;
    at = next;
  }
  Atom = const_cast<TMP4Atom*>(at);
  return true;
}

TMP4Atom* TMP4AtomList::ForceAtom(TMP4Path Path) {
  TMP4Atom* at = this;
  for (TMP4AtomID id : Path) {
    TMP4Atom* next = nullptr;
    // Keeps what exists and adds the missing rest from the top down: for moov, udta, meta with
    // just moov present, udta and then meta are created. The order matters, since CreateAtom picks
    // the type of meta by its parent.
    if (!at->Find(id, next)) next = at->AddChild(id);
    at = next;
  }
  if (!at) throw EMP4InvalidAtomStructure(u"MP4: Invalid State");
  return at;
}

bool TMP4AtomList::DeleteAtom(TMP4Path Path) {
  TMP4Atom* atom = nullptr;
  return FindAtom(Path, atom) && atom != this && atom->Remove();
}

// Makes the tree fill the room it had before, so that what follows it in the file can stay in
// place. Old free atoms are removed at all levels and one new atom goes to the end. The result is
// the difference left: 0 for an exact fit, negative when the tree has outgrown OldSize, positive
// when room remains that the free atom does not cover.
Int64 TMP4AtomList::ReserveFreeSpace(Int64 OldSize, Int64 MaxFree) {
  TMP4Atom* free = nullptr;
  while (FindRecursive(IdFree, free)) free->Remove();
  const Int64 spare = OldSize - CalculateSize();
  // A free atom needs 8 bytes for its header, so a smaller gap cannot be filled and is returned.
  // With OldSize 1000 and 900 bytes in use, 92 bytes of filling and the header close the gap of
  // 100; with MaxFree at 50, 42 bytes remain.
  if (spare >= 8) {
    auto atom = std::make_unique<TMP4AtomFree>(IdFree, this);
    atom->FreeSize = std::min(MaxFree, spare - 8);
    Append(std::move(atom));
  }
  return OldSize - CalculateSize();
}

// ---- atoms with content ----------------------------------------------------------------------------

TMP4AtomRaw::TMP4AtomRaw(TMP4AtomID AID, TMP4Atom* AParent)
    : TMP4Atom(AID, AParent), FData(std::make_unique<TMemoryStream>()) {}
TMP4AtomRaw::~TMP4AtomRaw() = default;

void TMP4AtomRaw::LoadContent(TStream* Stream, Int64 Size) {
  // Content from an earlier load is dropped, so an atom of size 0 ends up empty rather than
  // keeping old bytes.
  FData->SetSize(0);
  if (Size > 0) StreamCopyPart(FData.get(), Stream, Size);
  FData->SetPosition(0);
}

void TMP4AtomRaw::SaveContent(TStream* Stream) {
  if (FData->GetSize() > 0) Stream->WriteBuffer(FData->GetMemory(), FData->GetSize());
}

void TMP4AtomRaw::Clear() { FData->SetSize(0); }

Int64 TMP4AtomRaw::CalculateSize() const { return 8 + FData->GetSize(); }

// The view points into the atom's own memory and is valid until the data is next loaded, set or
// cleared. Readers copy the numbers they need out of it.
std::string_view TMP4AtomRaw::Bytes() const {
  return std::string_view(static_cast<const char*>(FData->GetMemory()), static_cast<size_t>(FData->GetSize()));
}

void TMP4AtomData::LoadContent(TStream* Stream, Int64 Size) {
  // A value atom too short for its two numbers holds no value.
  if (Size < 8) {
    Clear();
    return;
  }
  DataType = ReadBE32(Stream);
  Locale = ReadBE32(Stream);
  TMP4AtomRaw::LoadContent(Stream, Size - 8);
}

void TMP4AtomData::SaveContent(TStream* Stream) {
  WriteBE32(Stream, DataType);
  WriteBE32(Stream, Locale);
  TMP4AtomRaw::SaveContent(Stream);
}

void TMP4AtomData::Clear() {
  TMP4AtomRaw::Clear();
  DataType = Locale = 0;
}

Integer TMP4AtomData::AsInteger() const {
  if (DataType == TypeImplicit || DataType == TypeInteger) {
    const std::string_view b = Bytes();
    // Takes the first two bytes, high byte first: 01 2C gives 300. A single byte is handled apart
    // because BE would put it in the high half.
    if (b.size() >= 2) return static_cast<Integer>(BE(b, 0, 2));
    return b.size() == 1 ? static_cast<Byte>(b[0]) : 0;
  }
  // Other types go through their text. The two functions cannot call each other without end:
  // AsString turns to AsInteger for just the two number types, which are dealt with above. A type
  // that has no text gives an empty string and so 0.
  return StrToIntDef(zcTrim(AsString()), 0);
}

String TMP4AtomData::AsString() const {
  if (DataType == TypeImplicit || DataType == TypeInteger) return IntToStr(AsInteger());
  if (DataType == TypeUTF8) return UTF8ToString(Bytes());
  return String();
}

void TMP4AtomData::SetData(Cardinal Type, const void* Buffer, Integer Count) {
  // Clear also resets type and locale, so it has to come before the new type is set. The locale
  // stays 0 for values set here.
  Clear();
  DataType = Type;
  if (Count > 0) FData->WriteBuffer(Buffer, Count);
  FData->SetPosition(0);
}

void TMP4AtomData::SetAsString(const String& Text) { SetAsUTF8(StringToUTF8(Text)); }

void TMP4AtomData::SetAsByte(Byte Value) { SetData(TypeInteger, &Value, 1); }

void TMP4AtomData::SetAsWord(Word Value) {
  // High byte first, as AsInteger reads it back: 300 is stored as 01 2C.
  const Byte b[2] = {static_cast<Byte>(Value >> 8), static_cast<Byte>(Value)};
  SetData(TypeInteger, b, 2);
}

void TMP4AtomFTYP::LoadContent(TStream* Stream, Int64 Size) {
  CheckAtomSize(Size, 4, ID);
  Stream->ReadBuffer(&MajorBrand, 4);
  TMP4AtomRaw::LoadContent(Stream, Size - 4);
}

void TMP4AtomFTYP::SaveContent(TStream* Stream) {
  Stream->WriteBuffer(&MajorBrand, 4);
  TMP4AtomRaw::SaveContent(Stream);
}

void TMP4AtomFTYP::Clear() {
  TMP4AtomRaw::Clear();
  MajorBrand = 0;
}

void TMP4AtomMeta::LoadContent(TStream* Stream, Int64 Size) {
  CheckAtomSize(Size, 4, ID);
  Stream->ReadBuffer(VersionFlags, 4);
  // Without the prefix the first child's header follows at once: a non-zero size, then "hdlr".
  HasPrefix = true;
  // These four bytes are either version and flags or already the size of the first child. Zeros
  // can only be the former; otherwise the type that would follow such a size decides.
  if (Size >= 8 && std::memcmp(VersionFlags, "\0\0\0\0", 4) != 0) {
    char type[4];
    Stream->ReadBuffer(type, 4);
    // Back over both the four bytes and the type, so that the first child's header is read in full
    // by LoadChildren.
    Stream->Seek(-8, soCurrent);
    if (std::memcmp(type, "hdlr", 4) == 0) {
      HasPrefix = false;
      // The field held a child's size, which must not remain as version and flags.
      std::memset(VersionFlags, 0, 4);
      LoadChildren(Stream, Size);
      return;
    }
    // After the step back by 8 this leads to just behind the version and flags, where the children
    // begin.
    Stream->Seek(4, soCurrent);
  }
  LoadChildren(Stream, Size - 4);
}

void TMP4AtomMeta::SaveContent(TStream* Stream) {
  // Written only if it was there on loading, so a saved atom keeps the layout it came with.
  if (HasPrefix) Stream->WriteBuffer(VersionFlags, 4);
  SaveChildren(Stream);
}

void TMP4AtomTable::LoadContent(TStream* Stream, Int64 Size) {
  CheckAtomSize(Size, 8, ID);
  Stream->ReadBuffer(VersionFlags, 4);
  const Cardinal count = ReadBE32(Stream);
  LoadChildren(Stream, Size - 8);
  // Entries are found by position elsewhere, so a table whose stored count differs from the
  // children actually read is rejected. Saving writes the real number of children.
  if (count != static_cast<Cardinal>(GetCount())) throw EMP4InvalidAtomStructure(u"TMP4AtomTable");
}

void TMP4AtomTable::SaveContent(TStream* Stream) {
  Stream->WriteBuffer(VersionFlags, 4);
  WriteBE32(Stream, static_cast<Cardinal>(GetCount()));
  SaveChildren(Stream);
}

void TMP4AtomName::LoadContent(TStream* Stream, Int64 Size) {
  CheckAtomSize(Size, 1, ID);
  // Too short for version and flags: one byte is read, the name is empty, and LoadChildren steps
  // over what remains.
  if (Size < 4) {
    Stream->ReadBuffer(VersionFlags, 1);
    Name.clear();
    return;
  }
  Stream->ReadBuffer(VersionFlags, 4);
  Name.assign(static_cast<size_t>(Size - 4), '\0');
  if (!Name.empty()) Stream->ReadBuffer(Name.data(), static_cast<Int64>(Name.size()));
}

void TMP4AtomName::SaveContent(TStream* Stream) {
  Stream->WriteBuffer(VersionFlags, 4);
  if (!Name.empty()) Stream->WriteBuffer(Name.data(), static_cast<Int64>(Name.size()));
}

void TMP4AtomFree::SaveContent(TStream* Stream) {
  static const Byte zeros[4096] = {};
  // Written in blocks of at most 4096 zeros: 10,000 bytes go out as 4096, 4096 and 1808.
  for (Int64 left = FreeSize; left > 0;) {
    const Int64 n = std::min<Int64>(left, sizeof zeros);
    Stream->WriteBuffer(zeros, n);
    left -= n;
  }
}

// The media bytes stay in the source file. Saving a list that still contains this atom raises
// here, when the atom's header has already been written.
void TMP4AtomMDAT::SaveContent(TStream*) { throw EInvalidOperation(u"MP4: MDAT does not store the data"); }

Integer TMP4AtomSTCO::EntrySize() const { return ID == MP4ID("co64") ? 8 : 4; }

void TMP4AtomSTCO::LoadContent(TStream* Stream, Int64 Size) {
  CheckAtomSize(Size, 8, ID);
  VersionFlags = ReadBE32(Stream);
  const Cardinal count = ReadBE32(Stream);
  // Compared in 64 bits and before the resize, so a made-up count neither wraps around nor
  // allocates memory for entries the atom does not contain.
  if (static_cast<Int64>(count) * EntrySize() > Size - 8)
    throw EMP4InvalidAtomStructure(u"MP4: atom %s has a wrong size (%d < %d)",
                                   {UTF8ToString(MP4AtomIDToString(ID)), Size - 8, Int64(count) * EntrySize()});
  Offsets.resize(count);
  for (Int64& offset : Offsets) {
    if (EntrySize() == 8) {
      // The high half is read in a statement of its own, because the order in which the operands
      // of one expression are read is not fixed.
      const UInt64 high = ReadBE32(Stream);
      offset = static_cast<Int64>(high << 32 | ReadBE32(Stream));
    } else {
      offset = ReadBE32(Stream);
    }
  }
}

void TMP4AtomSTCO::SaveContent(TStream* Stream) {
  WriteBE32(Stream, VersionFlags);
  WriteBE32(Stream, static_cast<Cardinal>(Offsets.size()));
  for (Int64 offset : Offsets) {
    if (EntrySize() == 8)
      WriteBE64(Stream, static_cast<UInt64>(offset));
    else
      WriteBE32(Stream, static_cast<Cardinal>(offset));
  }
}

// The entries are absolute file positions. When the media data moves as a block, they all change
// by the same amount: after a move by 512 bytes, 48 becomes 560. A negative Delta moves towards
// the start.
void TMP4AtomSTCO::Shift(Int64 Delta) {
  for (Int64& offset : Offsets) offset += Delta;
}

void TMP4AtomCHPL::LoadContent(TStream* Stream, Int64 Size) {
  CheckAtomSize(Size, 9, ID);
  Clear();
  Byte head[9];
  Stream->ReadBuffer(head, 9);
  Int64 left = Size - 9;
  // The count is taken from the last of the nine leading bytes, so at most 255 chapters are read.
  // An entry takes at least 9 bytes, eight for the time and one for the title's length.
  for (Integer i = 0; i < head[8] && left >= 9; ++i) {
    Byte entry[9];
    Stream->ReadBuffer(entry, 9);
    const std::string_view e(reinterpret_cast<const char*>(entry), 9);
    const Int64 time = static_cast<Int64>(BE64(e, 0));
    const Byte length = entry[8];
    left -= 9;
    // A title longer than the bytes left ends the list without an error; the chapters before it
    // are kept.
    if (length > left) break;
    AnsiString title(length, '\0');
    if (length) Stream->ReadBuffer(title.data(), length);
    left -= length;
    FTitles.push_back(std::move(title));
    // Stored in 100 ns units, kept in seconds: 125,000,000 becomes 12.5.
    FTimes.push_back(static_cast<Single>(time / 10000000.0));
  }
}

void TMP4AtomCHPL::SaveContent(TStream* Stream) {
  const Byte head[5] = {1, 0, 0, 0, 0};
  Stream->WriteBuffer(head, 5);
  WriteBE32(Stream, static_cast<Cardinal>(FTitles.size()));
  for (size_t i = 0; i < FTitles.size(); ++i) {
    WriteBE64(Stream, static_cast<UInt64>(ChapterUnits(FTimes[i])));
    // Fits a byte because Add cuts titles to 255 bytes and loaded titles had a one-byte length
    // already.
    const Byte length = static_cast<Byte>(FTitles[i].size());
    Stream->WriteBuffer(&length, 1);
    if (length) Stream->WriteBuffer(FTitles[i].data(), length);
  }
}

Int64 TMP4AtomCHPL::CalculateSize() const {
  // The atom's header and the nine leading bytes; each chapter adds nine bytes and its title.
  // Titles of 5 and 7 bytes give 17 + 14 + 16 = 47.
  Int64 size = 8 + 9;
  for (const AnsiString& title : FTitles) size += 9 + static_cast<Int64>(title.size());
  return size;
}

void TMP4AtomCHPL::Add(const String& Title, Single Time) {
  AnsiString bytes = StringToUTF8(Title);
  // The limit counts UTF-8 bytes, not characters, as the length is stored in one byte.
  if (bytes.size() > 255) bytes.resize(255);
  FTitles.push_back(std::move(bytes));
  FTimes.push_back(Time);
}

String TMP4AtomCHPL::GetTitle(Integer Index) const { return UTF8ToString(FTitles[static_cast<size_t>(Index)]); }

// ---- container -------------------------------------------------------------------------------------

void TMP4Container::LoadFromStream(TStream* Stream) {
  Clear();
  Depth = 0;
  // Reads from the current position to the end, so the caller decides where the atoms begin.
  LoadChildren(Stream, Stream->GetSize() - Stream->GetPosition());
}

std::unique_ptr<TMP4Atom> TMP4Container::CreateAtom(TMP4AtomID AtomID, TMP4Atom* AtomParent) {
  static const TMP4AtomID lists[] = {MP4ID("moov"), MP4ID("trak"), MP4ID("mdia"), MP4ID("minf"), MP4ID("dinf"),
                                     MP4ID("stbl"), MP4ID("udta"), MP4ID("tref"), MP4ID("ilst")};
  const TMP4AtomID parentID = AtomParent ? AtomParent->ID : 0;
  if (std::find(std::begin(lists), std::end(lists), AtomID) != std::end(lists))
    return std::make_unique<TMP4AtomList>(AtomID, AtomParent);
  // In other places "meta" is not taken apart and falls through to the raw type below.
  if (AtomID == MP4ID("meta") && parentID == MP4ID("udta")) return std::make_unique<TMP4AtomMeta>(AtomID, AtomParent);
  if (AtomID == MP4ID("stsd") || AtomID == MP4ID("dref")) return std::make_unique<TMP4AtomTable>(AtomID, AtomParent);
  if (AtomID == MP4ID("ftyp")) return std::make_unique<TMP4AtomFTYP>(AtomID, AtomParent);
  if (AtomID == IdMdat) return std::make_unique<TMP4AtomMDAT>(AtomID, AtomParent);
  if (AtomID == IdFree) return std::make_unique<TMP4AtomFree>(AtomID, AtomParent);
  if (AtomID == MP4ID("stco") || AtomID == MP4ID("co64")) return std::make_unique<TMP4AtomSTCO>(AtomID, AtomParent);
  if (AtomID == MP4ID("chpl")) return std::make_unique<TMP4AtomCHPL>(AtomID, AtomParent);
  if (AtomID == MP4ID("mean") || AtomID == MP4ID("name")) return std::make_unique<TMP4AtomName>(AtomID, AtomParent);
  if (AtomID == MP4ID("data")) return std::make_unique<TMP4AtomData>(AtomID, AtomParent);
  // The tag items have no fixed set of IDs, so a child of "ilst" that matched none of the types
  // above becomes a list, which makes its data, mean and name atoms reachable. This test has to
  // follow the named types.
  if (parentID == MP4ID("ilst")) return std::make_unique<TMP4AtomList>(AtomID, AtomParent);
  // Whatever is not understood is kept as bytes and written back unchanged.
  return std::make_unique<TMP4AtomRaw>(AtomID, AtomParent);
}

TMP4Tracks TMP4Container::CreateTracks() {
  TMP4Tracks tracks;
  TMP4Atom* moov = nullptr;
  if (!Find(MP4ID("moov"), moov)) return tracks;
  auto* list = dynamic_cast<TMP4AtomList*>(moov);
  if (!list) return tracks;
  for (Integer i = 0; i < list->GetCount(); ++i)
    if (auto* trak = dynamic_cast<TMP4AtomList*>(list->GetItem(i)); trak && trak->ID == MP4ID("trak"))
      tracks.push_back(std::make_unique<TMP4Track>(trak));
  return tracks;
}

// ---- track -----------------------------------------------------------------------------------------

TMP4Track::TMP4Track(TMP4AtomList* AAtom) : Atom(AAtom) {
  // Each atom looked up here is optional: a missing one leaves the fields it would fill at their
  // initial values.
  TMP4AtomRaw* raw = nullptr;
  if (GetAtom({MP4ID("tkhd")}, raw)) {
    const std::string_view b = raw->Bytes();
    // Version 1 stores creation and modification time in 8 bytes each instead of 4, so the ID
    // follows at 4 + 8 + 8 = 20 rather than at 12.
    TrackID = static_cast<Integer>(BE(b, b.size() && b[0] == 1 ? 20 : 12, 4));
  }
  if (GetAtom({MP4ID("tref"), MP4ID("chap")}, raw)) ChapterTrackID = static_cast<Integer>(BE(raw->Bytes(), 0, 4));
  if (GetAtom({MP4ID("mdia"), MP4ID("hdlr")}, raw)) {
    const std::string_view b = raw->Bytes();
    // The handler type comes after version and flags and four more bytes. A shorter atom gives an
    // empty view, which falls to KindOther.
    const std::string_view handler = b.size() >= 12 ? b.substr(8, 4) : std::string_view();
    Kind = handler == "soun" ? KindAudio : handler == "text" ? KindText : handler == "vide" ? KindVideo : KindOther;
  }
  if (GetAtom({MP4ID("mdia"), MP4ID("mdhd")}, raw)) {
    const std::string_view b = raw->Bytes();
    if (!b.empty() && b[0] == 1) {
      // The media header counts its own time units per second, and for audio this normally is the
      // sample rate. The offsets differ by version for the same reason as in the track header.
      SampleRate = static_cast<Integer>(BE(b, 20, 4));
      Duration = static_cast<Int64>(BE64(b, 24));
    } else {
      SampleRate = static_cast<Integer>(BE(b, 12, 4));
      Duration = static_cast<Integer>(BE(b, 16, 4));  // sign-extended
    }
    // Copied before ReadALAC may replace SampleRate: Duration stays in the units of the media
    // header whatever rate the codec states.
    TimeScale = SampleRate;
  }
  TMP4AtomTable* stsd = nullptr;
  if (GetAtom({MP4ID("mdia"), MP4ID("minf"), MP4ID("stbl"), MP4ID("stsd")}, stsd) && stsd->GetCount() > 0) {
    TMP4Atom* entry = stsd->GetItem(0);
    // The general name for the first entry's code. It has to be set before ReadSampleEntry, which
    // may replace it with a more exact one.
    Codec = TMP4Codecs::GetDescription(entry->ID);
    if (auto* entryRaw = dynamic_cast<TMP4AtomRaw*>(entry); entryRaw && Kind == KindAudio)
      ReadSampleEntry(entryRaw->Bytes());
    TMP4Atom* alac = nullptr;
    if (stsd->Find(MP4ID("alac"), alac))
      if (auto* alacRaw = dynamic_cast<TMP4AtomRaw*>(alac)) ReadALAC(alacRaw->Bytes());
  }
}

namespace {

// The audio specific configuration: SBR and the codec name of AAC LC with an SBR extension.
// Reading past the bits given raises EInvalidArgument.
void ReadAudioSpecificConfig(TZCLBitStream& Bits, TMP4Track& Track) {
  // The fields have no fixed places, so each one has to be read or skipped in turn for the
  // extension at the end to be found. An object type of 31 is an escape: the real type is 32 plus
  // the next six bits.
  Cardinal object = Bits.Read(5);
  if (object == 31) object = 32 + Bits.Read(6);
  Bits.Skip(4);
  Bits.Skip(4);
  if (object == 5 || object == 29) return;
  Bits.Skip(1);
  // A set flag announces a 14-bit delay value, which would otherwise be taken for the fields after
  // it.
  if (Bits.Read(1)) Bits.Skip(14);
  const bool extension = Bits.Read(1) != 0;
  if (object == 6 || object == 20) Bits.Skip(3);
  if (extension) {
    if (object == 17 || object == 19 || object == 20 || object == 23)
      Bits.Skip(3);
    else if (object == 22)
      Bits.Skip(16);
    if (Bits.Read(1)) return;
  }
  // The 11-bit mark and the 5-bit type after it need 16 bits; with fewer left there is no
  // extension, and the name set before stays.
  if (Bits.BitsLeft() >= 16 && Bits.Read(11) == 0x2B7) {
    Cardinal ext = Bits.Read(5);
    if (ext == 31) ext = 32 + Bits.Read(6);
    if (ext == 5) {
      Track.SBR = Bits.Read(1) != 0;
      Track.Codec = Track.SBR ? u"MPEG-4 Audio (AAC LC SBR)" : u"MPEG-4 Audio (AAC LC)";
    }
  }
}

}  // namespace

void TMP4Track::ReadSampleEntry(std::string_view Entry) {
  // The entry comes without its 8-byte atom header, so the channel count is at 16: six reserved
  // bytes, the two-byte data reference index and eight more come first.
  Channels = static_cast<Integer>(BE(Entry, 16, 2));
  BitsPerSample = static_cast<Integer>(BE(Entry, 18, 2));
  if (Entry.size() <= 20) return;
  // Searched for by name behind the fixed fields instead of walking the atoms in between.
  const size_t esds = Entry.find("esds", 20);
  if (esds == std::string_view::npos) return;
  // The elementary stream descriptor. Only a tag may be missing at its end (0 ends the parse); a
  // field the atom cuts off is a read error, which reaches the creator of the track.
  const std::string_view d = Entry.substr(esds + 4);
  // Skips the version and flags of the "esds" atom.
  size_t at = 4;
  auto bytes = [&](size_t Count) {
    // The position is tested first because the step for tag 3 may move it past the end; the
    // subtraction would then wrap to a huge unsigned number.
    if (at > d.size() || Count > d.size() - at) throw EReadError(u"Stream read error");
    at += Count;
    return d.substr(at - Count, Count);
  };
  auto byte = [&]() -> Integer { return static_cast<Byte>(bytes(1)[0]); };
  auto tag = [&]() -> Integer { return at < d.size() ? byte() : 0; };
  auto length = [&]() -> Integer {
    Integer b = byte();
    // These values start the long form of a length: two further prefix bytes are dropped and the
    // fourth byte counts, so 80 80 80 22 gives 34. Any other first byte is the length itself.
    if (b == 0x80 || b == 0x81 || b == 0xFE) {
      bytes(2);
      b = byte();
    }
    return b;
  };
  // The descriptors are nested, so the lengths of tags 3 and 4 are read merely to get past them
  // and the parse goes on inside. Tag 5 or an unknown tag ends it.
  for (Integer t = tag();;) {
    if (t == 3) {
      length();
      // The stream's ID and flags, three bytes. This step is not checked, because tag gives 0
      // beyond the end.
      at += 3;
      t = tag();
    } else if (t == 4) {
      length();
      // The object type, the stream type with the buffer size, and the maximum bitrate; the
      // average bitrate that follows is the one kept.
      bytes(1 + 4 + 4);
      Bitrate = static_cast<Integer>(BE(bytes(4), 0, 4));
      t = tag();
    } else if (t == 5) {
      const Integer size = length();
      const std::string_view info = bytes(static_cast<size_t>(size));
      TZCLBitStream bits(info.data(), size * 8);
      try {
        ReadAudioSpecificConfig(bits, *this);
      } catch (const EInvalidArgument&) {
        // More bits asked for than the decoder-specific information holds.
        throw EReadError(u"Stream read error");
      }
      return;
    } else {
      return;
    }
  }
}

void TMP4Track::ReadALAC(std::string_view Entry) {
  // Finds the inner atom of the same name, as the entry comes without its own header. Counted from
  // that name, the bit depth is at 13, the channels at 17 and the sample rate at 28, so 32 bytes
  // are needed.
  const size_t at = Entry.find("alac");
  if (at == std::string_view::npos || Entry.size() - at < 32) return;
  BitDepth = static_cast<Byte>(Entry[at + 13]);
  const Integer channels = static_cast<Byte>(Entry[at + 17]);
  const Integer rate = static_cast<Integer>(BE(Entry, at + 28, 4));
  // The codec's own rate and channel count replace those found before, but a zero leaves the
  // earlier value standing.
  if (rate > 0) SampleRate = rate;
  if (channels != 0) Channels = channels;
}

// ---- seek table ------------------------------------------------------------------------------------

TMP4TrackSeekTable::TMP4TrackSeekTable(TMP4Track* ATrack) : Track(ATrack) {
  // A damaged sample entry may hold any 16-bit counts: their product does not fit 32 bits.
  BytesPerFrame = static_cast<Integer>(
      std::clamp<Int64>(static_cast<Int64>(Track->Channels) * Track->BitsPerSample / 8, 1, MaxInt));
  auto table = [&](const char (&Name)[5], std::string_view& Bytes) {
    TMP4AtomRaw* raw = nullptr;
    if (!Track->GetAtom({MP4ID("mdia"), MP4ID("minf"), MP4ID("stbl"), MP4ID(Name)}, raw)) return false;
    Bytes = raw->Bytes();
    return true;
  };
  // Counts are taken only as far as the table's bytes hold entries.
  auto entries = [](std::string_view Bytes, size_t CountAt, size_t EntrySize) {
    const size_t count = BE(Bytes, CountAt, 4);
    // An atom of 28 bytes with its count at 4 has room for five 4-byte entries, so a stated count
    // of 1000 is cut to 5.
    const size_t room = Bytes.size() > CountAt + 4 ? (Bytes.size() - CountAt - 4) / EntrySize : 0;
    return std::min(count, room);
  };
  std::string_view b;
  if (table("stss", b))
    for (size_t i = 0, n = entries(b, 4, 4); i < n; ++i) SyncSamples.push_back(BE(b, 8 + 4 * i, 4));
  if (table("stsc", b)) {
    for (size_t i = 0, n = entries(b, 4, 12); i < n; ++i) {
      const size_t at = 8 + 12 * i;
      ChunkMap.push_back({BE(b, at, 4), 1, BE(b, at + 8, 4), BE(b, at + 4, 4)});
    }
    // The file gives just the first chunk of each run; the first sample is worked out from the run
    // before. If chunk 1 starts a run of 10 samples per chunk and chunk 5 the next, that next run
    // begins with sample 1 + 4 x 10 = 41.
    for (size_t i = 1; i < ChunkMap.size(); ++i) {
      const TSTSCEntry& prev = ChunkMap[i - 1];
      const Int64 first = static_cast<Int64>(prev.FirstSample) +
                          (static_cast<Int64>(ChunkMap[i].FirstChunk) - prev.FirstChunk) * prev.SamplesPerChunk;
      // Chunk numbers that run backwards in a damaged table would give a negative sample, and huge
      // ones more than 32 bits.
      ChunkMap[i].FirstSample = static_cast<Cardinal>(std::clamp<Int64>(first, 0, 0xFFFFFFFFll));
    }
  }
  if (table("stsz", b)) {
    // A size other than 0 holds for all samples, and the list of single sizes is then not read.
    DefaultSampleSize = BE(b, 4, 4);
    if (DefaultSampleSize == 0)
      for (size_t i = 0, n = entries(b, 8, 4); i < n; ++i) SampleSizes.push_back(BE(b, 12 + 4 * i, 4));
  }
  if (table("stts", b))
    for (size_t i = 0, n = entries(b, 4, 8); i < n; ++i)
      TimeToSample.push_back({BE(b, 8 + 8 * i, 4), BE(b, 12 + 8 * i, 4)});
}

namespace {
// Start + Count x Delta. A table's 32-bit counts and durations can multiply past 64 bits: such
// times stop at the largest value instead of overflowing.
Int64 TimeAfter(Int64 Start, Int64 Count, Cardinal Delta) {
  Int64 span = 0, end = 0;
  if (__builtin_mul_overflow(Count, Int64(Delta), &span) || __builtin_add_overflow(Start, span, &end))
    return std::numeric_limits<Int64>::max();
  return end;
}
}  // namespace

Cardinal TMP4TrackSeekTable::SampleAtTime(Int64 Time, bool SnapToSync) const {
  // Without a time table the answer is 0, which is no sample, since samples count from 1.
  if (TimeToSample.empty()) return 0;
  Int64 sample = 1, start = 0;
  for (const TSTTSEntry& e : TimeToSample) {
    const Int64 end = TimeAfter(start, e.SampleCount, e.SampleDelta);
    if (Time < end) {
      // Time is in the track's time units. With 100 samples of 1024 units each, time 5000 falls 4
      // whole samples after the first, in sample 5.
      const Int64 s = sample + (e.SampleDelta ? (Time - start) / e.SampleDelta : 0);
      return SnapToSync ? NearestSyncSample(static_cast<Cardinal>(s)) : static_cast<Cardinal>(s);
    }
    start = end;
    sample += e.SampleCount;
  }
  // A time at or past the end gives the number after the last sample, 101 for a track of 100, so
  // callers can tell it from a real one.
  return static_cast<Cardinal>(std::min<Int64>(sample, 0xFFFFFFFFll));
}

void TMP4TrackSeekTable::SampleTime(Cardinal Sample, Int64& Time, Int64& Duration) const {
  Int64 first = 1, start = 0;
  for (const TSTTSEntry& e : TimeToSample) {
    // Walks the runs until one contains the sample. With 100 samples of 1024 units followed by
    // samples of 512, sample 103 is the third of the second run and starts at 102,400 + 2 x 512 =
    // 103,424.
    if (Sample >= first && Sample < first + e.SampleCount) {
      Time = TimeAfter(start, Sample - first, e.SampleDelta);
      Duration = e.SampleDelta;
      return;
    }
    first += e.SampleCount;
    start = TimeAfter(start, e.SampleCount, e.SampleDelta);
  }
  // Sample 0 and numbers beyond the table end here, with Time and Duration untouched.
  SeekTableError();
}

Cardinal TMP4TrackSeekTable::NearestSyncSample(Cardinal Sample) const {
  // No table of sync samples means that each sample can be decoded on its own.
  if (SyncSamples.empty()) return Sample;
  // Looks forward, never back, and relies on the ascending order of the table: with 1, 31 and 61
  // listed, sample 32 gives 61. A sample after the last entry is an error.
  for (Cardinal s : SyncSamples)
    if (s >= Sample) return s;
  SeekTableError();
}

Int64 TMP4TrackSeekTable::SampleSize(Cardinal Sample) const {
  if (DefaultSampleSize > 0) return static_cast<Int64>(DefaultSampleSize) * BytesPerFrame;
  // The number is checked just where single sizes are listed; with a common size any number gets
  // an answer.
  if (Sample < 1 || Sample > SampleSizes.size()) SeekTableError();
  return static_cast<Int64>(SampleSizes[Sample - 1]) * BytesPerFrame;
}

Int64 TMP4TrackSeekTable::SampleOffset(Cardinal Sample) const {
  if (Sample < 1 || ChunkMap.empty()) SeekTableError();
  // The last run that starts at or before the sample is the one containing it, so the loop goes
  // through to the end.
  const TSTSCEntry* entry = &ChunkMap.front();
  for (const TSTSCEntry& e : ChunkMap)
    if (e.FirstSample <= Sample) entry = &e;
  // Rules out a division by zero below and a chunk number of 0, since chunks count from 1.
  if (entry->FirstSample > Sample || entry->SamplesPerChunk == 0 || entry->FirstChunk == 0) SeekTableError();
  TMP4AtomTable* stsd = nullptr;
  TMP4AtomTable* dref = nullptr;
  if (!Track->GetAtom({MP4ID("mdia"), MP4ID("minf"), MP4ID("stbl"), MP4ID("stsd")}, stsd) ||
      entry->SampleDescriptionIndex < 1 || entry->SampleDescriptionIndex > static_cast<Cardinal>(stsd->GetCount()))
    SeekTableError();
  auto* description = dynamic_cast<TMP4AtomRaw*>(stsd->GetItem(static_cast<Integer>(entry->SampleDescriptionIndex) - 1));
  if (!description) SeekTableError();
  // The data reference index of the sample entry, counted from 1, names the entry that tells where
  // the media is stored.
  const Cardinal reference = BE(description->Bytes(), 6, 2);
  if (!Track->GetAtom({MP4ID("mdia"), MP4ID("minf"), MP4ID("dinf"), MP4ID("dref")}, dref) || reference < 1 ||
      reference > static_cast<Cardinal>(dref->GetCount()))
    SeekTableError();
  auto* location = dynamic_cast<TMP4AtomRaw*>(dref->GetItem(static_cast<Integer>(reference) - 1));
  if (!location || !(BE(location->Bytes(), 2, 2) & 1)) SeekTableError();  // media in another file
  TMP4AtomSTCO* stco = nullptr;
  // The offsets are in "stco" or "co64", depending on their width; both load into the same type.
  if (!Track->GetAtom({MP4ID("mdia"), MP4ID("minf"), MP4ID("stbl"), MP4ID("stco")}, stco) &&
      !Track->GetAtom({MP4ID("mdia"), MP4ID("minf"), MP4ID("stbl"), MP4ID("co64")}, stco))
    SeekTableError();
  // Whole chunks between the start of the run and the sample. If the run starts at chunk 5 with
  // sample 41 and 4 samples per chunk, sample 47 lies one chunk further, at index 5 of the
  // offsets.
  const Cardinal inChunks = (Sample - entry->FirstSample) / entry->SamplesPerChunk;
  const UInt64 chunk = static_cast<UInt64>(inChunks) + entry->FirstChunk - 1;
  if (chunk >= stco->Offsets.size()) SeekTableError();
  Int64 offset = stco->Offsets[chunk];
  // A chunk stores its samples without gaps, so the sizes of those before the wanted one are
  // added; in the example these are samples 45 and 46.
  for (Cardinal s = entry->FirstSample + inChunks * entry->SamplesPerChunk; s < Sample; ++s) offset += SampleSize(s);
  return offset;
}

void TMP4TrackSeekTable::ReadSample(TStream* Stream, Cardinal Sample, std::vector<Byte>& Buffer) const {
  const Int64 size = SampleSize(Sample);
  const Int64 offset = SampleOffset(Sample);
  // A negative offset is ruled out before the subtraction, which in turn avoids a sum that could
  // overflow. The test comes before the resize, so a false size does not claim memory for data the
  // stream lacks.
  if (offset < 0 || size < 0 || size > Stream->GetSize() - offset) SeekTableError();
  Buffer.resize(static_cast<size_t>(size));
  Stream->SetPosition(offset);
  if (size > 0) Stream->ReadBuffer(Buffer.data(), size);
}

// ---- codec names -----------------------------------------------------------------------------------

String TMP4Codecs::GetDescription(TMP4AtomID ID) {
  // Built on the first call and shared by later ones; the language makes this initialisation
  // happen once even with several threads.
  static const std::unordered_map<std::string, const char16_t*> names = [] {
    static const struct {
      const char* Code;
      const char16_t* Name;
    } entries[] = {
        {"2dcc", u"Two-dimensional computer graphics"},
        {"3glo", u"3GPP text chapter list"},
        {"3gor", u"3GPP orientation"},
        {"3gvo", u"3GPP video orientation"},
        {"a3d1", u"Multiview Video Coding"},
        {"a3d2", u"Multiview Video Coding"},
        {"a3d3", u"Multiview Video Coding"},
        {"a3d4", u"Multiview Video Coding"},
        {"a3ds", u"Auro-Cx 3D audio"},
        {"ac-3", u"AC-3 audio"},
        {"ac-4", u"AC-4 audio"},
        {"alac", u"Apple lossless audio codec"},
        {"alaw", u"a-Law"},
        {"av01", u"AV1 video"},
        {"avc1", u"Advanced Video Coding"},
        {"avc2", u"Advanced Video Coding"},
        {"avc3", u"Advanced Video Coding"},
        {"avc4", u"Advanced Video Coding"},
        {"avcp", u"Advanced Video Coding Parameters"},
        {"avst", u"AVS video"},
        {"avs3", u"AVS3 video"},
        {"camm", u"Camera motion metadata"},
        {"dav1", u"Dolby Vision AV1 video"},
        {"dra1", u"DRA Audio"},
        {"drac", u"Dirac Video Coder"},
        {"dts+", u"Enhancement layer for DTS layered audio"},
        {"dts-", u"Dependent base layer for DTS layered audio"},
        {"dtsc", u"Core Substream"},
        {"dtse", u"Extension Substream containing only LBR"},
        {"dtsh", u"Core Substream + Extension Substream"},
        {"dtsl", u"Extension Substream containing only XLL"},
        {"dtsx", u"DTS-UHD profile 2"},
        {"dtsy", u"DTS-UHD profile 3 or higher"},
        {"dva1", u"Dolby Vision AVC video"},
        {"dvav", u"Dolby Vision AVC video"},
        {"dvh1", u"Dolby Vision HEVC video"},
        {"dvhe", u"Dolby Vision HEVC video"},
        {"ec-3", u"Enhanced AC-3 audio"},
        {"ec+3", u"withdrawn, unused, do not use (was enhanced AC-3 audio with JOC)"},
        {"enca", u"Encrypted/Protected audio"},
        {"encf", u"Encrypted/Protected font"},
        {"encm", u"Encrypted/Protected metadata stream"},
        {"encs", u"Encrypted Systems stream"},
        {"enct", u"Encrypted Text"},
        {"encv", u"Encrypted/protected video"},
        {"fdp ", u"File delivery hints"},
        {"g719", u"ITU-T Recommendation G.719 (2008)"},
        {"g726", u"ITU-T Recommendation G.726 (1990)"},
        {"hev1", u"High Efficiency Video Coding"},
        {"hev2", u"High Efficiency Video Coding"},
        {"hvc1", u"High Efficiency Video Coding"},
        {"hvc2", u"High Efficiency Video Coding"},
        {"hvt1", u"HEVC tile track"},
        {"icpv", u"Intra-coded picture video"},
        {"ixse", u"DVB track level index"},
        {"j2ki", u"JPEG 2000 video"},
        {"jxsm", u"JPEG XS video"},
        {"lhe1", u"Layered HEVC video"},
        {"lht1", u"Layered HEVC tile track"},
        {"lhv1", u"Layered HEVC video"},
        {"m2ts", u"MPEG-2 transport stream for DMB"},
        {"m4ae", u"MPEG-4 Audio Enhancement"},
        {"mebx", u"Timed metadata boxes"},
        {"mett", u"Text timed metadata"},
        {"metx", u"XML timed metadata"},
        {"mha1", u"MPEG-H Audio (single stream, unencapsulated)"},
        {"mha2", u"MPEG-H Audio (multi-stream, unencapsulated)"},
        {"mhm1", u"MPEG-H Audio (single stream, MHAS encapsulated)"},
        {"mhm2", u"MPEG-H Audio (multi-stream, MHAS encapsulated)"},
        {"mjp2", u"Motion JPEG 2000"},
        {"mjpg", u"JPEG image sequences"},
        {"mlix", u"DVB media level index"},
        {"mlpa", u"MLP Audio"},
        {"mp4a", u"MPEG-4 Audio (AAC)"},
        {"mp4s", u"MPEG-4 Systems"},
        {"mp4v", u"MPEG-4 Visual"},
        {"mvc1", u"Multiview coding"},
        {"mvc2", u"Multiview coding"},
        {"mvc3", u"Multiview coding"},
        {"mvc4", u"Multiview coding"},
        {"mvd1", u"Multiview coding with depth"},
        {"mvd2", u"Multiview coding with depth"},
        {"mvd3", u"Multiview coding with depth"},
        {"mvd4", u"Multiview coding with depth"},
        {"oksd", u"OMA Keys"},
        {"Opus", u"Opus audio coding"},
        {"pm2t", u"Protected MPEG-2 Transport"},
        {"prtp", u"Protected RTP Reception"},
        {"raw ", u"Uncompressed audio"},
        {"resv", u"Restricted video"},
        {"rm2t", u"MPEG-2 Transport Reception"},
        {"rrtp", u"RTP reception"},
        {"rsrp", u"SRTP Reception"},
        {"rtcp", u"RTCP reception hint track"},
        {"rtmd", u"Real Time Metadata Sample Entry"},
        {"rtp ", u"RTP Hints"},
        {"rv60", u"RealVideo 6"},
        {"s263", u"ITU H.263 video (3GPP format)"},
        {"samr", u"Narrowband AMR voice"},
        {"sawb", u"Wideband AMR voice"},
        {"sawp", u"Extended AMR-WB (AMR-WB+)"},
        {"sbtt", u"Text subtitles"},
        {"sevc", u"EVRC Voice"},
        {"sevs", u"Enhanced Voice Services (EVS)"},
        {"sm2t", u"MPEG-2 Transport Server"},
        {"sqcp", u"13K Voice"},
        {"srtp", u"SRTP Hints"},
        {"ssmv", u"SMV Voice"},
        {"stcp", u"Subtitle in a CTS"},
        {"STGS", u"Subtitle Sample Entry"},
        {"stpp", u"XML subtitles"},
        {"stxt", u"Simple text"},
        {"svc1", u"Scalable Video Coding"},
        {"svc2", u"Scalable Video Coding"},
        {"svcM", u"SVC metadata"},
        {"tc64", u"64 bit timecode samples"},
        {"tmcd", u"32 bit timecode samples"},
        {"twos", u"Uncompressed 16-bit audio"},
        {"tx3g", u"Timed Text stream"},
        {"ulaw", u"Samples have been compressed using uLaw 2:1."},
        {"unid", u"Dynamic Range Control (DRC) data"},
        {"urim", u"Binary timed metadata identified by URI"},
        {"vc-1", u"SMPTE VC-1"},
        {"vp08", u"VP8 video"},
        {"vp09", u"VP9 video"},
        {"wvtt", u"WebVTT data"},
    };
    std::unordered_map<std::string, const char16_t*> map;
    for (const auto& e : entries) map.emplace(e.Code, e.Name);
    return map;
  }();
  // The text has four characters, so the codes in the table need their trailing spaces, as in "raw
  // ", and upper and lower case count. An unknown code is shown as itself in capitals: "abcd"
  // becomes "ABCD".
  const AnsiString code = MP4AtomIDToString(ID);
  if (auto it = names.find(code); it != names.end()) return it->second;
  return zcUpperCase(zcAnsiToUnicode(code));
}
