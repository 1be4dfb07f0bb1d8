/*
 * Helpers that put values onto streams and read them back, move bytes between streams, and wrap or
 * share streams. Counted strings and variants are built from the small write and read helpers, so
 * each reader must mirror its writer byte for byte. The stream classes keep a position of their
 * own and set the wrapped stream's position before they touch it, while the containers hand out
 * one stream under a lock that the caller must release. Functions that return a new stream hand it
 * over to the caller to free.
 */
#include "zcl/base/ZCL.Utils.Stream.h"

#include "rtl/RTL.EmbeddedResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Variant.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Length prefixes are one Word, so 65535 is the largest count that can be stored; it counts
// characters, not bytes.
constexpr Integer MaxCounted = 0xFFFF;
[[noreturn]] void RaiseTooLong(size_t Length) {
  throw EWriteError(u"Counted string too long (%d)", {static_cast<Int64>(Length)});
}
}  // namespace

void StreamWriteWord(TStream* Stream, Word Value) { Stream->WriteBufferData(Value); }

Word StreamReadWord(TStream* Stream) {
  Word v;
  Stream->ReadBufferData(v);
  return v;
}

void StreamWriteInteger(TStream* Stream, Integer Value) { Stream->WriteBufferData(Value); }

// Returns the number of bytes written. The write is skipped for an empty array, whose data pointer
// may be null.
Integer StreamWriteBytes(TStream* Stream, const TBytes& Bytes) {
  if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  return static_cast<Integer>(Bytes.size());
}

// Writes from one shared block of zeros instead of allocating Size bytes: 150000 goes out as
// 65536, 65536 and 18928. Zero or negative sizes write nothing.
Int64 StreamWriteZeroBytes(TStream* Stream, Int64 Size) {
  if (Size <= 0) return Size;
  const std::vector<Byte> zeros(static_cast<size_t>(std::min<Int64>(Size, 65536)), 0);
  for (Int64 left = Size; left > 0;) {
    const Int64 n = std::min<Int64>(left, static_cast<Int64>(zeros.size()));
    Stream->WriteBuffer(zeros.data(), n);
    left -= n;
  }
  return Size;
}

// Without an encoding the UTF-16 units are written as they lie in memory, two bytes each. The
// result counts bytes, not characters, so callers can add it to an offset.
Integer StreamWriteString(TStream* Stream, StringView Text, TEncoding* Encoding) {
  if (Text.empty()) return 0;
  if (!Encoding) {
    Stream->WriteBuffer(Text.data(), static_cast<Int64>(Text.size() * 2));
    return static_cast<Integer>(Text.size() * 2);
  }
  return StreamWriteBytes(Stream, Encoding->GetBytes(Text));
}

Integer StreamWriteAnsiString(TStream* Stream, std::string_view Text) {
  if (!Text.empty()) Stream->WriteBuffer(Text.data(), static_cast<Int64>(Text.size()));
  return static_cast<Integer>(Text.size());
}

// The length is checked before anything is written, so a string that is too long leaves the stream
// untouched. The prefix counts UTF-16 units while the result counts bytes with the prefix: "abc"
// stores 3 and returns 8.
Integer StreamWriteStringWithLength(TStream* Stream, StringView Text) {
  if (Text.size() > MaxCounted) RaiseTooLong(Text.size());
  StreamWriteWord(Stream, static_cast<Word>(Text.size()));
  return 2 + StreamWriteString(Stream, Text);
}

// Same layout with single bytes: "abc" stores 3 and returns 5.
Integer StreamWriteAnsiStringWithLength(TStream* Stream, std::string_view Text) {
  if (Text.size() > MaxCounted) RaiseTooLong(Text.size());
  StreamWriteWord(Stream, static_cast<Word>(Text.size()));
  return 2 + StreamWriteAnsiString(Stream, Text);
}

// Length is in UTF-16 units. A length of zero or less gives an empty string and reads nothing.
void StreamReadUnicodeString(TStream* Stream, String& Text, Integer Length) {
  if (Length <= 0) {
    Text.clear();
    return;
  }
  // Read into a block sized by what the stream can hold, so a bogus length cannot allocate.
  if (Stream->GetSize() - Stream->GetPosition() < static_cast<Int64>(Length) * 2)
    throw EReadError(u"Stream read error");
  // Read into a local string and move it at the end, so that Text keeps its old value if the read
  // throws.
  String s(static_cast<size_t>(Length), u'\0');
  Stream->ReadBuffer(s.data(), static_cast<Int64>(Length) * 2);
  Text = std::move(s);
}

String StreamReadString(TStream* Stream, Integer Length) {
  String s;
  StreamReadUnicodeString(Stream, s, Length);
  return s;
}

void StreamReadAnsiString(TStream* Stream, AnsiString& Text, Integer Length) {
  if (Length <= 0) {
    Text.clear();
    return;
  }
  // Checked before the allocation, so the length read from the stream cannot ask for more memory
  // than the stream has bytes left.
  if (Stream->GetSize() - Stream->GetPosition() < Length) throw EReadError(u"Stream read error");
  AnsiString s(static_cast<size_t>(Length), '\0');
  Stream->ReadBuffer(s.data(), Length);
  Text = std::move(s);
}

// The Word is read while the argument is evaluated, which leaves the stream at the first character
// when the text is read.
void StreamReadStringWithLength(TStream* Stream, String& Text) {
  StreamReadUnicodeString(Stream, Text, StreamReadWord(Stream));
}

void StreamReadAnsiStringWithLength(TStream* Stream, AnsiString& Text) {
  StreamReadAnsiString(Stream, Text, StreamReadWord(Stream));
}

// Without an encoding this writes the UTF-16 little-endian byte order mark, which goes with the
// raw units StreamWriteString writes in that case. Returns the bytes written, which is 0 for an
// encoding with an empty preamble.
Integer StreamWritePreamble(TStream* Stream, TEncoding* Encoding) {
  if (!Encoding) {
    const Byte bom[] = {0xFF, 0xFE};
    Stream->WriteBuffer(bom, 2);
    return 2;
  }
  return StreamWriteBytes(Stream, Encoding->GetPreamble());
}

// Variants -----------------------------------------------------------------------------------

namespace {
// These numbers are stored in the stream ahead of each value. Changing one makes data written
// earlier unreadable, and a new one needs a case in both the writer and ReadVariant.
enum : Byte {
  tagNull = 0, tagArray = 1, tagInt8 = 2, tagInt16 = 3, tagInt32 = 4, tagDouble = 5, tagString = 6,
  tagFalse = 8, tagTrue = 9, tagEmpty = 13, tagSingle = 15, tagCurrency = 16, tagDate = 17, tagInt64 = 19
};

void WriteTag(TStream* Stream, Byte Tag) { Stream->WriteBufferData(Tag); }

// Picks the narrowest of three widths: -128 is stored in one byte, 200 in two and 40000 in four.
// The original variant type is not kept, so a varByte holding 200 reads back as a 16-bit integer.
// Array counts go through here too, which is why the reader accepts three integer types for them.
void WriteInteger(TStream* Stream, Integer V) {
  if (V >= -128 && V < 128) {
    WriteTag(Stream, tagInt8);
    Stream->WriteBufferData(static_cast<int8_t>(V));
  } else if (V < -32768 || V > 32767) {
    WriteTag(Stream, tagInt32);
    Stream->WriteBufferData(V);
  } else {
    WriteTag(Stream, tagInt16);
    Stream->WriteBufferData(static_cast<int16_t>(V));
  }
}

[[noreturn]] void Unsupported() { throw EWriteError(u"Unsupported Variant Type"); }

// Arrays nest at most this deep when read, so hostile data cannot exhaust the stack.
constexpr int MaxVariantDepth = 64;

void ReadVariant(TStream* Stream, Variant& Value, int Depth);
}  // namespace

// Writes a tag and then the payload, calling itself for array elements. The array {1, 300} becomes
// the array tag, the count 2 as a tagged integer, 1 in two bytes and 300 in three: eight bytes in
// all.
void StreamWriteVariant(TStream* Stream, const Variant& Value) {
  if (Value.IsArray()) {
    if (VarArrayDimCount(Value) != 1) Unsupported();
    const Integer lo = VarArrayLowBound(Value, 1), hi = VarArrayHighBound(Value, 1);
    // A one-element array is stored as the bare element with no array tag, so it reads back as a
    // plain value and not as an array.
    if (lo == hi) {
      StreamWriteVariant(Stream, Value.GetElement(lo));
      return;
    }
    WriteTag(Stream, tagArray);
    // An empty array has its high bound one below its low bound, which gives a count of 0 and no
    // elements. The low bound itself is not stored.
    WriteInteger(Stream, hi - lo + 1);
    for (Integer i = lo; i <= hi; ++i) StreamWriteVariant(Stream, Value.GetElement(i));
    return;
  }
  switch (Value.VarType()) {
    case varEmpty: WriteTag(Stream, tagEmpty); break;
    case varNull: WriteTag(Stream, tagNull); break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord: WriteInteger(Stream, Value.AsInteger()); break;
    case varLongWord: WriteInteger(Stream, static_cast<Integer>(static_cast<Cardinal>(Value.AsInt64()))); break;
    case varSingle: {
      WriteTag(Stream, tagSingle);
      Stream->WriteBufferData(static_cast<float>(Value.AsDouble()));
      break;
    }
    case varDouble: {
      WriteTag(Stream, tagDouble);
      Stream->WriteBufferData(Value.AsDouble());
      break;
    }
    case varCurrency: {
      WriteTag(Stream, tagCurrency);
      // Scaled holds ten-thousandths, so 12500 is written as 1.25.
      Stream->WriteBufferData(static_cast<float>(Value.AsCurrency().Scaled / 10000.0));
      break;
    }
    case varDate: {
      WriteTag(Stream, tagDate);
      Stream->WriteBufferData(Value.AsDate().Value);
      break;
    }
    case varOleStr:
    case varString:
    case varUString: {
      const String s = Value.AsString();
      // StreamWriteStringWithLength makes the same check, but only after the tag is out. Checking
      // here keeps a lone string tag from being left in the stream.
      if (s.size() > MaxCounted) RaiseTooLong(s.size());
      WriteTag(Stream, tagString);
      StreamWriteStringWithLength(Stream, s);
      break;
    }
    case varBoolean: WriteTag(Stream, Value.AsBoolean() ? tagTrue : tagFalse); break;
    case varInt64: {
      WriteTag(Stream, tagInt64);
      Stream->WriteBufferData(Value.AsInt64());
      break;
    }
    default: Unsupported();
  }
}

namespace {
// Reads one tag and its payload, calling itself for an array's count and elements. Value is
// cleared first, which is all that the empty tag needs. An unknown tag throws, since its payload
// length is not known and the reader could not find the next value.
void ReadVariant(TStream* Stream, Variant& Value, int Depth) {
  Value.Clear();
  Byte tag;
  Stream->ReadBufferData(tag);
  switch (tag) {
    case tagNull: Value = Null(); break;
    case tagArray: {
      // The outermost value has depth 0, so array tags are accepted at depths 0 to 63 and refused
      // at 64. The count is read one level deeper too, so an array standing where a count belongs
      // also uses up depth.
      if (Depth >= MaxVariantDepth) throw EReadError(u"Unsupported Variant Type");
      Variant count;
      ReadVariant(Stream, count, Depth + 1);
      // The count is an integer value (tags 2 to 4); anything else is not this format.
      const TVarType countType = count.VarType();
      if ((countType != varShortInt && countType != varSmallint && countType != varInteger) || count.AsInt64() < 0)
        throw EReadError(u"Unsupported Variant Type");
      const Integer n = count.AsInteger();
      // An element in memory takes more room than its one byte of data may suggest, so the count
      // has a fixed cap besides the check against the bytes left.
      if (n > 16777216) throw EReadError(u"Stream read error");
      // Every element takes at least one byte: a count beyond the data is corrupt.
      if (n > Stream->GetSize() - Stream->GetPosition()) throw EReadError(u"Stream read error");
      // Arrays come back zero-based whatever their bounds were when written. The array is filled
      // locally and moved into Value once complete.
      Variant array = VarArrayCreate({0, n - 1}, varVariant);
      for (Integer i = 0; i < n; ++i) {
        Variant element;
        ReadVariant(Stream, element, Depth + 1);
        array.SetElement(i, element);
      }
      Value = std::move(array);
      break;
    }
    case tagInt8: {
      int8_t v;
      Stream->ReadBufferData(v);
      Value = Variant(static_cast<signed char>(v));
      break;
    }
    case tagInt16: {
      int16_t v;
      Stream->ReadBufferData(v);
      Value = Variant(static_cast<short>(v));
      break;
    }
    case tagInt32: {
      int32_t v;
      Stream->ReadBufferData(v);
      Value = Variant(static_cast<int>(v));
      break;
    }
    case tagDouble: {
      double v;
      Stream->ReadBufferData(v);
      Value = Variant(v);
      break;
    }
    case tagString: {
      String s;
      StreamReadStringWithLength(Stream, s);
      Value = Variant(std::move(s));
      break;
    }
    case tagFalse: Value = Variant(false); break;
    case tagTrue: Value = Variant(true); break;
    case tagEmpty: break;
    case tagSingle: {
      float v;
      Stream->ReadBufferData(v);
      Value = Variant(v);
      break;
    }
    case tagCurrency: {
      float v;
      Stream->ReadBufferData(v);
      // Rounding takes up the error of the float: 1.25 gives 12500 again, where a plain cast could
      // land one unit lower.
      const double scaled = std::round(static_cast<double>(v) * 10000.0);
      // Written as a negated comparison so that NaN is refused too. The limit lies just under the
      // largest Int64, which keeps the cast below in range.
      if (!(std::fabs(scaled) < 9.2e18)) throw EReadError(u"Unsupported Variant Type");
      Value = Variant(Currency::FromScaled(static_cast<Int64>(scaled)));
      break;
    }
    case tagDate: {
      double v;
      Stream->ReadBufferData(v);
      Value = Variant(TDateTime(v));
      break;
    }
    case tagInt64: {
      int64_t v;
      Stream->ReadBufferData(v);
      Value = Variant(static_cast<long long>(v));
      break;
    }
    default: throw EReadError(u"Unsupported Variant Type");
  }
}
}  // namespace

// Starts at depth 0; every nested read passes on a depth one higher.
void StreamReadVariant(TStream* Stream, Variant& Value) { ReadVariant(Stream, Value, 0); }

// Chunks -------------------------------------------------------------------------------------

Int64 StreamBeginWriteChunk(TStream* Stream, Cardinal ID, Int64& Start) {
  // Writes the ID and a zero size as a placeholder, then returns the position of the first data
  // byte in Start. The caller keeps Start unchanged and passes it to StreamEndWriteChunk, which
  // fills in the size; chunks can nest as long as each has its own Start.
  Stream->WriteBufferData(ID);
  Stream->WriteBufferData(Cardinal(0));
  Start = Stream->GetPosition();
  return Start;
}

// Call this with the stream at the end of the chunk's data, since the size is taken from the
// position. With the ID at 100 the size field is at 104 and Start is 108; ending at 128 writes 20
// at 104 and returns to 128, ready for what follows. The stream must be able to seek back.
void StreamEndWriteChunk(TStream* Stream, Int64& Start) {
  const Int64 position = Stream->GetPosition();
  const Int64 size = position - Start;
  if (size > 0x7FFFFFFE || size < 0)
    throw EInvalidOperation(u"StreamEndWriteChunk: %d, %d, %d", {size, position, Start});
  Stream->SetPosition(Start - 4);
  Stream->WriteBufferData(static_cast<Cardinal>(size));
  Stream->SetPosition(Start + size);
}

// Copying, comparing, searching --------------------------------------------------------------

Int64 StreamGetBytesLeft(TStream* Stream) { return Stream->GetSize() - Stream->GetPosition(); }

// Copies from Source's current position to Target's and advances both. A Count below 1 does
// nothing.
void StreamCopyPart(TStream* Target, TStream* Source, Int64 Count) {
  if (Count < 1) return;
  auto* target = dynamic_cast<TMemoryStream*>(Target);
  if (target) {
    // Reserve the room once up front, so the target does not have to grow block by block.
    const Int64 needed = target->GetSize() + Count;
    if (target->GetCapacity() < needed) target->SetCapacity(static_cast<NativeInt>(needed));
  }
  const Int64 block = std::min<Int64>(Count, 0xF000);
  // From memory into another memory stream that holds the whole part: the blocks go straight
  // across, without a cleared buffer to pass them through (a project's every file comes so).
  auto* source = dynamic_cast<TCustomMemoryStream*>(Source);
  // A stream copied into itself takes the buffered path, because writing could move the memory
  // that the source pointer refers to.
  if (target && source && static_cast<TStream*>(source) != Target) {
    const Int64 position = source->GetPosition();
    // When the source holds fewer than Count bytes the code falls through to ReadBuffer, which
    // reports the short read.
    if (position >= 0 && source->GetSize() - position >= Count) {
      const Byte* from = static_cast<const Byte*>(source->GetMemory()) + position;
      while (Count > 0) {
        const Int64 n = std::min(Count, block);
        // The source position is advanced by hand, because the bytes are taken from its memory and
        // not through Read.
        source->Seek(n, soCurrent);
        Target->WriteBuffer(from, n);
        from += n;
        Count -= n;
      }
      return;
    }
  }
  std::vector<Byte> buffer(static_cast<size_t>(block), 0);
  while (Count > 0) {
    const Int64 n = std::min(Count, block);
    Source->ReadBuffer(buffer.data(), n);
    Target->WriteBuffer(buffer.data(), n);
    Count -= n;
  }
}

// Source is left at the end of the range; its earlier position is not restored.
void StreamCopyRange(TStream* Target, TStream* Source, Int64 Position, Int64 Count) {
  Source->SetPosition(Position);
  StreamCopyPart(Target, Source, Count);
}

void StreamCopyAll(TStream* Target, TStream* Source) { StreamCopyRange(Target, Source, 0, Source->GetSize()); }

// Copies the whole of Source whatever its position, and returns the copy rewound to 0. The holder
// frees the new stream if the copy throws.
TMemoryStream* StreamCreateMemoryCopy(TStream* Source) {
  TObjectHolder<TMemoryStream> result(Create<TMemoryStream>());
  StreamCopyAll(result.Get(), Source);
  result->SetPosition(0);
  return result.Release();
}

// Unlike StreamCreateMemoryCopy, this starts at Source's current position and takes only Size
// bytes. A Size below 1 gives an empty stream.
TMemoryStream* StreamReadMemoryStream(TStream* Source, Int64 Size) {
  TObjectHolder<TMemoryStream> result(Create<TMemoryStream>());
  StreamCopyPart(result.Get(), Source, Size);
  result->SetPosition(0);
  return result.Release();
}

TCustomMemoryStream* StreamCreateOnMemory(const void* Address, NativeInt Size) {
  return Create<TCustomMemoryStream>(Address, Size);
}

// Compares whole contents from the first byte, not from the current positions. Two null pointers
// count as equal, one null as different.
bool StreamEquals(TStream* A, TStream* B) {
  if (A == B) return true;
  if (!A || !B) return false;
  const Int64 size = A->GetSize();
  if (size != B->GetSize()) return false;
  auto* ma = dynamic_cast<TCustomMemoryStream*>(A);
  auto* mb = dynamic_cast<TCustomMemoryStream*>(B);
  // Two memory streams are compared in place, so their positions are not touched. Size 0 is
  // handled first because the memory pointers may then be null.
  if (ma && mb) return size == 0 || std::memcmp(ma->GetMemory(), mb->GetMemory(), static_cast<size_t>(size)) == 0;
  const Int64 pa = A->GetPosition(), pb = B->GetPosition();
  // Puts both positions back on every way out, including an exception from a read.
  struct TRestore {
    TStream *A, *B;
    Int64 pa, pb;
    ~TRestore() {
      A->SetPosition(pa);
      B->SetPosition(pb);
    }
  } restore{A, B, pa, pb};
  A->SetPosition(0);
  B->SetPosition(0);
  std::vector<Byte> ba(0xFFFF), bb(0xFFFF);
  for (;;) {
    const Integer na = A->Read(ba.data(), 0xFFFF), nb = B->Read(bb.data(), 0xFFFF);
    if (na != nb || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(std::max(na, 0))) != 0) return false;
    if (na <= 0) return true;
  }
}

// Returns the stream position of the earliest match of any pattern, or -1, and sets Found to the
// pattern that matched. The search runs from the current position, which is restored afterwards.
Int64 StreamFind(TStream* Stream, const std::vector<AnsiString>& Patterns, AnsiString& Found, Int64 MaxSearch) {
  Found.clear();
  size_t longest = 0;
  for (const auto& p : Patterns) longest = std::max(longest, p.size());
  if (longest == 0) return -1;
  // This many bytes are carried from one round to the next, so a match that straddles two reads is
  // seen whole. With a longest pattern of 4 the overlap is 5: each round reads 4091 bytes behind
  // the 5 kept ones, filling the 4096-byte window.
  const Integer overlap = static_cast<Integer>(longest) + 1;
  const Integer window = std::max<Integer>(4096, overlap + 1);
  const Int64 start = Stream->GetPosition();
  struct TRestore {
    TStream* S;
    Int64 P;
    ~TRestore() { S->SetPosition(P); }
  } restore{Stream, start};
  // MaxSearch sets a number of rounds and not an exact end, so a match may lie somewhat beyond it.
  // With a window of 4096 and an overlap of 5, a MaxSearch of 10000 gives 5904 / 4091 + 2 = 3
  // rounds; there are at least 2.
  const Int64 rounds = std::max<Int64>(0, MaxSearch - window) / (window - overlap) + 2;
  std::vector<Byte> buffer(static_cast<size_t>(window));
  Integer kept = 0;
  Int64 keptOffset = start;  // stream position of buffer[0]
  for (Int64 round = 0; round < rounds; ++round) {
    const Integer n = Stream->Read(buffer.data() + kept, window - overlap);
    if (n <= 0) break;
    const Integer length = kept + n;
    Integer best = -1;
    for (const auto& p : Patterns) {
      Integer pos;
      // The strict comparison means that of two patterns matching at the same place, the one
      // earlier in the list wins.
      if (zcFindAnsiString(p, buffer.data(), length, 0, pos) && (best < 0 || pos < best)) {
        best = pos;
        Found = p;
      }
    }
    if (best >= 0) return keptOffset + best;
    // Moves the last bytes to the front and advances keptOffset by the bytes dropped, so that
    // keptOffset plus an index in the buffer stays a stream position. After a first read of 4091
    // with an overlap of 5 it advances by 4086.
    kept = std::min(overlap, length);
    std::memmove(buffer.data(), buffer.data() + length - kept, static_cast<size_t>(kept));
    keptOffset += length - kept;
  }
  return -1;
}

// Moves to the start of the match. StreamFind has already restored the position, so without a
// match the stream stays where it was.
bool StreamSeekTo(TStream* Stream, const std::vector<AnsiString>& Patterns, AnsiString& Found, Int64 MaxSearch) {
  const Int64 p = StreamFind(Stream, Patterns, Found, MaxSearch);
  if (p < 0) return false;
  Stream->SetPosition(p);
  return true;
}

bool StreamSeekTo(TStream* Stream, const AnsiString& Pattern, Int64 MaxSearch) {
  AnsiString found;
  return StreamSeekTo(Stream, {Pattern}, found, MaxSearch);
}

// Replaces Length bytes at Position with the whole of Replacement and shifts the bytes behind
// them. A null Replacement deletes the range. Three routes do this: in place for a plain memory
// stream, one joined write for a small tail, and block moves for the rest.
void StreamReplaceRange(TStream* Stream, TMemoryStream* Replacement, Int64 Position, Int64 Length,
                        const TZCLProgressEvent& OnProgress, TObject* Sender) {
  const Int64 newLength = Replacement ? Replacement->GetSize() : 0;
  const Int64 delta = newLength - Length;
  const Int64 sizeBefore = Stream->GetSize();
  constexpr Int64 Block = 0x100000;
  // Reports a percentage of the old size; the size test avoids a division by zero.
  auto progress = [&](Int64 done) {
    if (!OnProgress || sizeBefore <= 0) return;
    try {
      OnProgress(Sender, static_cast<Single>(static_cast<double>(done) / sizeBefore * 100.0));
    } catch (...) {
      // A progress handler cannot stop the move half way.
    }
  };
  auto writeReplacement = [&] {
    if (newLength <= 0) return;
    Stream->SetPosition(Position);
    Stream->WriteBuffer(Replacement->GetMemory(), newLength);
  };
  // The bytes behind the replaced range, which have to move whenever delta is not 0.
  const Int64 tail = sizeBefore - Position - Length;
  // A plain memory stream moves its tail in place, without a trip through a block buffer; with
  // a progress handler the blocks keep their reports.
  if (delta != 0 && !OnProgress && Position >= 0 && Length >= 0 && tail >= 0 &&
      Stream->ClassType() == TMemoryStream::StaticClass()) {
    // Only the exact class gets here. A descendant may do its own work in Write or SetSize, so it
    // takes the routes below.
    auto* memory = static_cast<TMemoryStream*>(Stream);
    // Where the block moves leave the position: after the replacement, written last when the
    // stream grows, else after the moved tail.
    const Int64 endPosition = delta > 0 || (tail == 0 && newLength > 0) ? Position + newLength
                              : tail > 0                                 ? sizeBefore + delta
                                                                         : Stream->GetPosition();
    // Grow before asking for the address, since resizing can move the memory, and shrink only
    // after the tail has moved down. In a 100-byte stream, replacing 5 bytes at 10 with 8 grows it
    // to 103 and moves bytes 15 to 99 up to 18 to 102.
    if (delta > 0) memory->SetSize(sizeBefore + delta);
    Byte* bytes = static_cast<Byte*>(memory->GetMemory());
    // The tail moves before the replacement is copied, because a longer replacement would
    // overwrite the tail's first bytes. The two ranges can overlap, hence memmove.
    if (tail > 0) std::memmove(bytes + Position + newLength, bytes + Position + Length, static_cast<size_t>(tail));
    if (newLength > 0) std::memcpy(bytes + Position, Replacement->GetMemory(), static_cast<size_t>(newLength));
    if (delta < 0) memory->SetSize(sizeBefore + delta);
    memory->SetPosition(std::min(endPosition, sizeBefore + delta));
    return;
  }
  // A tail and replacement that fit one block together go out in the same write: one write and
  // one seek fewer, and nothing is written before the tail is read. A bigger replacement (a
  // picture) is not copied again.
  if (delta != 0 && Position >= 0 && Length >= 0 && tail > 0 && newLength + tail <= Block) {
    std::unique_ptr<Byte[]> joined(new Byte[static_cast<size_t>(newLength + tail)]);
    Stream->SetPosition(Position + Length);
    // The tail is read into the place it has after the replacement, so a single write from
    // Position puts both down.
    Stream->ReadBuffer(joined.get() + newLength, tail);
    if (newLength > 0) std::memcpy(joined.get(), Replacement->GetMemory(), static_cast<size_t>(newLength));
    Stream->SetPosition(Position);
    Stream->WriteBuffer(joined.get(), newLength + tail);
    // The same value that the last report of the block moves below would give: the tail's length
    // when growing, the whole old size when shrinking.
    progress(delta > 0 ? tail : sizeBefore);
    // The position as the block moves leave it: after the replacement when the stream grows.
    if (delta > 0)
      Stream->SetPosition(Position + newLength);
    else
      Stream->SetSize(Position + newLength + tail);
    return;
  }
  // Uninitialised: every block is read before it is written.
  std::unique_ptr<Byte[]> buffer;
  // At most 1 MB, or just the tail when that is smaller; never 0, so the block loops can advance.
  const size_t bufferSize = static_cast<size_t>(std::min(Block, std::max<Int64>(tail, 1)));
  if (delta > 0) {
    buffer.reset(new Byte[bufferSize]);
    Int64 end = sizeBefore;
    const Int64 tailStart = Position + Length;
    // When growing, the blocks move from the end backwards, so that each write lands on bytes
    // already moved or past the old end. Going forwards would overwrite tail bytes not yet read.
    // The replacement comes last, as its end overlaps the tail's old place.
    while (end > tailStart) {
      const Int64 begin = std::max(tailStart, end - static_cast<Int64>(bufferSize));
      Stream->SetPosition(begin);
      Stream->ReadBuffer(buffer.get(), end - begin);
      Stream->SetPosition(begin + delta);
      Stream->WriteBuffer(buffer.get(), end - begin);
      progress(sizeBefore - begin);
      end = begin;
    }
    writeReplacement();
  } else if (delta < 0) {
    // When shrinking, the replacement ends before the old tail begins, so it can be written first.
    // The tail then moves down front to back, each write landing behind what is still to be read,
    // and the leftover end is cut off.
    writeReplacement();
    buffer.reset(new Byte[bufferSize]);
    Int64 source = Position + Length, target = Position + newLength;
    while (source < sizeBefore) {
      const Int64 n = std::min<Int64>(static_cast<Int64>(bufferSize), sizeBefore - source);
      Stream->SetPosition(source);
      Stream->ReadBuffer(buffer.get(), n);
      Stream->SetPosition(target);
      Stream->WriteBuffer(buffer.get(), n);
      source += n;
      target += n;
      progress(source);
    }
    Stream->SetSize(target);
  } else {
    // With equal lengths nothing has to move and the range is overwritten in place.
    writeReplacement();
  }
}

// Stream classes -----------------------------------------------------------------------------

TZCLStreamWrapper::TZCLStreamWrapper(TStream* AStream, TStreamOwnership AOwnership)
    : FStream(AStream), FOwnership(AOwnership) {}

// With soReference the wrapped stream is left alone and must be freed by its owner.
TZCLStreamWrapper::~TZCLStreamWrapper() {
  if (FOwnership == soOwned) Free(FStream);
}

// Goes through nested wrappers to the innermost stream; null gives null. The result knows nothing
// of a sub-stream's offset, nor of bytes still waiting in a write buffer.
TStream* TZCLStreamWrapper::Unwrap(TStream* Stream) {
  while (auto* wrapper = dynamic_cast<TZCLStreamWrapper*>(Stream)) Stream = wrapper->FStream;
  return Stream;
}

TZCLBufferedStream::TZCLBufferedStream(TStream* AStream, TStreamOwnership AOwnership, Integer BufferSize)
    : TZCLStreamWrapper(AStream, AOwnership),
      FBufferSize(BufferSize > 1023 ? BufferSize : 0x40000) {
  // Buffer sizes below 1024 are replaced by 256 KB in the initialiser above. A failed allocation
  // is raised as the library's own exception type.
  FBuffer.reset(new (std::nothrow) Byte[static_cast<size_t>(FBufferSize)]);
  if (!FBuffer) throw EOutOfMemory(u"Out of memory");
  try {
    Fill();
  } catch (...) {
    // The base destructor still runs when this constructor throws. Giving up ownership first keeps
    // it from freeing a stream that the caller still holds.
    FOwnership = soReference;
    throw;
  }
}

// Runs before the base destructor, so the wrapped stream still exists for the last write. Call
// Flush first where a failed write must be noticed.
TZCLBufferedStream::~TZCLBufferedStream() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report the failed write-back.
  }
}

// Writes the whole used block back to the place it came from. The modified flag is cleared only
// after the write succeeds, so a failed one can be tried again. The cached size is dropped because
// the write may have extended the stream.
void TZCLBufferedStream::Flush() {
  if (!FBufferModified) return;
  FStream->SetPosition(FBufferOffset);
  FStream->WriteBuffer(FBuffer.get(), FBufferUsed);
  FBufferModified = false;
  FStreamSize = -1;
}

// Loads the block that starts at FPosition. Flush has to come first, since it needs the old offset
// and the buffer's old contents.
void TZCLBufferedStream::Fill() {
  Flush();
  FBufferOffset = FPosition;
  // At or past the known end there is nothing to read: probing readers ask there often (every
  // format looks for a tag at the end of a file, many files are smaller than the buffer).
  if (FStreamSize >= 0 && FPosition >= FStreamSize) {
    FBufferUsed = 0;
    return;
  }
  FStream->SetPosition(FPosition);
  FBufferUsed = std::clamp(FStream->Read(FBuffer.get(), FBufferSize), 0, FBufferSize);
}

// Called by Write when it starts beyond the valid bytes. With 100 bytes valid and a write at 300,
// up to 200 bytes are read from the stream and whatever it cannot supply is zeroed.
void TZCLBufferedStream::FillGap(Integer Offset) {
  // The block's bytes past FBufferUsed may be left from before a shrink: the gap up to Offset is
  // what the wrapped stream holds there (a grown stream's zeros), as an unbuffered write leaves it.
  Byte* gap = FBuffer.get() + FBufferUsed;
  const Integer count = Offset - FBufferUsed;
  FStream->SetPosition(FBufferOffset + FBufferUsed);
  const Integer n = std::clamp(FStream->Read(gap, count), 0, count);
  std::memset(gap + n, 0, static_cast<size_t>(count - n));
  FBufferUsed = Offset;
}

Int64 TZCLBufferedStream::GetSize() {
  // Readers seek and ask for the size often; the wrapped stream only changes through us.
  if (FStreamSize < 0) FStreamSize = FStream->GetSize();
  const Int64 size = FStreamSize;
  // Bytes waiting in the buffer count as part of the stream: with 100 bytes stored and a modified
  // block reaching to 120, the size is 120.
  return FBufferModified ? std::max(size, FBufferOffset + FBufferUsed) : size;
}

// Pending bytes are written first, as a later flush could otherwise extend the stream again past a
// smaller size. With the block at 4096 and 1000 bytes valid, a new size of 4500 leaves 404 valid.
// Growing does not raise the valid count; FillGap covers the difference when a write needs it.
void TZCLBufferedStream::SetSize(Int64 NewSize) {
  Flush();
  FStreamSize = -1;
  FStream->SetSize(NewSize);
  // Bytes cached beyond the new end must not come back.
  FBufferUsed = static_cast<Integer>(std::clamp<Int64>(NewSize - FBufferOffset, 0, FBufferUsed));
  if (FPosition > NewSize) FPosition = NewSize;
}

// Serves what the buffer holds and refills it as needed, until Count is met or the stream ends.
// Returns the bytes delivered, which may be fewer than Count.
Integer TZCLBufferedStream::Read(void* Buffer, Integer Count) {
  Byte* out = static_cast<Byte*>(Buffer);
  Integer done = 0;
  while (done < Count) {
    if (FPosition < FBufferOffset || FPosition >= FBufferOffset + FBufferUsed) {
      // A read of a buffer's size or more goes straight to the caller's memory: filling first
      // would read the same bytes twice and copy them once more.
      if (Count - done >= FBufferSize) {
        // Pending changes must reach the stream first, because this read bypasses the buffer and
        // would miss them.
        Flush();
        FStream->SetPosition(FPosition);
        const Integer n = std::max(FStream->Read(out + done, Count - done), 0);
        done += n;
        FPosition += n;
        break;
      }
      Fill();
      if (FBufferUsed == 0) break;
    }
    const Integer offset = static_cast<Integer>(FPosition - FBufferOffset);
    const Integer n = std::min(Count - done, FBufferUsed - offset);
    std::memcpy(out + done, FBuffer.get() + offset, static_cast<size_t>(n));
    done += n;
    FPosition += n;
  }
  return done;
}

// Changes go to the buffer only; they reach the wrapped stream when the block is left or on Flush.
Integer TZCLBufferedStream::Write(const void* Buffer, Integer Count) {
  const Byte* in = static_cast<const Byte*>(Buffer);
  Integer done = 0;
  while (done < Count) {
    // The test uses the full buffer size, not the valid count, so that writes can extend the block
    // up to its capacity. Fill writes back the old block before loading the next.
    if (FPosition < FBufferOffset || FPosition >= FBufferOffset + FBufferSize) Fill();
    const Integer offset = static_cast<Integer>(FPosition - FBufferOffset);
    const Integer n = std::min(Count - done, FBufferSize - offset);
    if (offset > FBufferUsed) FillGap(offset);
    std::memcpy(FBuffer.get() + offset, in + done, static_cast<size_t>(n));
    FBufferUsed = std::max(FBufferUsed, offset + n);
    FBufferModified = true;
    done += n;
    FPosition += n;
  }
  return done;
}

// Only moves FPosition; the buffer is loaded by the next read or write. The target is held between
// 0 and the size, so seeking cannot go past the end.
Int64 TZCLBufferedStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  const Int64 size = GetSize();
  Int64 p = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : size + Offset;
  FPosition = std::clamp<Int64>(p, 0, size);
  return FPosition;
}

TZCLSubStream::TZCLSubStream(TStream* AStream, Int64 AOffset, Int64 ASize, TStreamOwnership AOwnership)
    : TZCLStreamWrapper(AStream, AOwnership), FLock(Create<TZCLCriticalSection>()) {
  // The range is clamped once, to the size the stream has now: offset 80 and size 50 in a 100-byte
  // stream give 20 bytes.
  const Int64 size = AStream->GetSize();
  FOffset = std::clamp<Int64>(AOffset, 0, size);
  FSize = std::clamp<Int64>(ASize, 0, size - FOffset);
}

TZCLSubStream::~TZCLSubStream() { Free(FLock); }

Integer TZCLSubStream::Read(void* Buffer, Integer Count) {
  // The lock is held from setting the position to the end of the read, so that two threads reading
  // through this object cannot move the position in between. It is released on the exception path
  // too.
  FLock->Enter();
  try {
    FStream->SetPosition(FOffset + FPosition);
    // The count is cut to what is left of the range, so a read cannot run into the bytes behind
    // it.
    const Integer n = FStream->Read(Buffer, static_cast<Integer>(std::clamp<Int64>(FSize - FPosition, 0, Count)));
    FPosition += std::max(n, 0);
    FLock->Leave();
    return n;
  } catch (...) {
    FLock->Leave();
    throw;
  }
}

Integer TZCLSubStream::Write(const void*, Integer) {
  throw EZCLCannotModifyReadOnlyStream(u"You cannot modify read-only stream");
}

void TZCLSubStream::SetSize(Int64) { throw EZCLCannotModifyReadOnlyStream(u"You cannot modify read-only stream"); }

Int64 TZCLSubStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  const Int64 p = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : FSize + Offset;
  FPosition = std::clamp<Int64>(p, 0, FSize);
  return FPosition;
}

// Stream containers ---------------------------------------------------------------------------

TZCLStreamContainer::TZCLStreamContainer() : TZCLStreamContainer(Create<TMemoryStream>(), TOwn{}) {}

// Takes over Stream and frees it in the destructor; the other constructors delegate here or to the
// one above.
TZCLStreamContainer::TZCLStreamContainer(TStream* Stream, TOwn) : FStream(Stream), FLock(Create<TZCLCriticalSection>()) {}

namespace {

// Count bytes from Source's position in a stream of just that capacity: a growing stream rounds
// its first room up to 8 KB, and a project's thousands of small files would take three times
// their size, each new page touched once more.
TMemoryStream* ExactCopy(TStream* Source, Int64 Count) {
  // An empty result is an ordinary memory stream. Otherwise the bytes are moved into a stream that
  // keeps them, and Source ends up Count bytes further on both paths.
  if (Count < 1) return Create<TMemoryStream>();
  TBytes bytes;
  try {
    auto* memory = dynamic_cast<TCustomMemoryStream*>(Source);
    // The -1 makes the next test fail for sources that are not memory streams, which sends them to
    // ReadBuffer.
    const Int64 position = memory ? memory->GetPosition() : -1;
    if (memory && position >= 0 && memory->GetSize() - position >= Count) {
      const Byte* from = static_cast<const Byte*>(memory->GetMemory()) + position;
      bytes.assign(from, from + Count);
      memory->Seek(Count, soCurrent);
    } else {
      bytes.resize(static_cast<size_t>(Count));
      Source->ReadBuffer(bytes.data(), Count);
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(u"Out of memory while expanding memory stream");
  }
  return Create<TBytesStream>(std::move(bytes));
}

}  // namespace

// A negative Size takes everything from the source's current position to its end.
TZCLStreamContainer::TZCLStreamContainer(TStream* Source, Int64 Size)
    : TZCLStreamContainer(ExactCopy(Source, Size < 0 ? StreamGetBytesLeft(Source) : Size), TOwn{}) {}

// The delegated constructor has finished by the time Writer runs, so if Writer throws, the
// destructor still frees the stream and the lock.
TZCLStreamContainer::TZCLStreamContainer(const std::function<void(TStream*)>& Writer) : TZCLStreamContainer() {
  Writer(FStream);
}

// Stores the text as UTF-16 with its byte order mark in front.
TZCLStreamContainer::TZCLStreamContainer(StringView Text) : TZCLStreamContainer() {
  StreamWritePreamble(FStream);
  StreamWriteString(FStream, Text);
}

TZCLStreamContainer* TZCLStreamContainer::CreateOwning(TStream* Stream) {
  return Create<TZCLStreamContainer>(Stream, TOwn{});
}

TZCLStreamContainer::~TZCLStreamContainer() {
  Free(FStream);
  Free(FLock);
}

// Enters the lock and rewinds, so each user starts at 0 whatever the last one did. Pair each call
// with UnlockStream and do not use the pointer after that.
TStream* TZCLStreamContainer::LockStream() {
  FLock->Enter();
  FStream->SetPosition(0);
  return FStream;
}

void TZCLStreamContainer::UnlockStream() { FLock->Leave(); }

TZCLSubStreamContainer::TZCLSubStreamContainer(const IPtr<IZCLStreamContainer>& AContainer, Int64 AOffset,
                                               Int64 ASize)
    : FOffset(AOffset), FSize(ASize), FContainer(AContainer) {}

TZCLSubStreamContainer::~TZCLSubStreamContainer() { Free(FSubStream); }

// The container stays locked for as long as the sub-stream is in use, since both work on the same
// stream. The sub-stream only refers to that stream, which the container owns. If it cannot be
// created, the container is unlocked again, as the caller will not call UnlockStream after an
// exception.
TStream* TZCLSubStreamContainer::LockStream() {
  TStream* stream = FContainer->LockStream();
  try {
    FSubStream = Create<TZCLSubStream>(stream, FOffset, FSize, soReference);
  } catch (...) {
    FContainer->UnlockStream();
    throw;
  }
  return FSubStream;
}

void TZCLSubStreamContainer::UnlockStream() {
  // Free the sub-stream before giving up the lock: once it is released, another thread may lock
  // and set FSubStream.
  FreeAndNil(FSubStream);
  FContainer->UnlockStream();
}

// Byte-string stream ---------------------------------------------------------------------------

TZCLAnsiStringStream::TZCLAnsiStringStream(AnsiString AData) : FData(std::move(AData)) {
  const NativeInt capacity = static_cast<NativeInt>(FData.size());
  // The stream works directly on the string's own memory, so FData must not be resized anywhere
  // but in Realloc.
  SetPointer(FData.data(), capacity);
  SetCapacity(capacity);
}

// FData is destroyed before the base class destructor runs. Detaching the pointer keeps the base
// from dealing with memory that belongs to the string.
TZCLAnsiStringStream::~TZCLAnsiStringStream() { SetPointer(nullptr, 0); }

// Rounds a new capacity up to a multiple of 8 KB, so 10000 becomes 16384, and reports it through
// the reference. A capacity equal to the current size stays exact. FData's length is therefore the
// capacity, which can exceed the stream's size, and resizing can move the data, hence the returned
// address.
void* TZCLAnsiStringStream::Realloc(NativeInt& NewCapacity) {
  if (NewCapacity > 0 && NewCapacity != GetSize()) NewCapacity = (NewCapacity + 8191) & ~NativeInt(8191);
  FData.resize(static_cast<size_t>(NewCapacity));
  return FData.empty() ? nullptr : FData.data();
}

// The first argument is ignored; the lookup goes by name and type among the embedded resources.
bool ResourceExists(const void*, StringView Name, StringView Type) {
  return FindEmbeddedResource(Name, Type) != nullptr;
}
