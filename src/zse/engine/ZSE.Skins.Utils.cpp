/*
 * Squeezes skin entries with deflate, optionally scrambles the packed bytes with a 32-bit key,
 * undoes both, and reads the family name out of a font. Packing compresses first and scrambles the
 * result; unpacking unscrambles a chunk in place and then inflates it, so both directions have to
 * work in multiples of four bytes. When no size is given, SkinPackageUnpack has the data counted
 * first and so inflates it twice. The font reader walks the font's table directory by itself and
 * shares nothing with the codec.
 */
#include "zse/engine/ZSE.Skins.Utils.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rtl/RTL.ZLib.h"

namespace {
constexpr Cardinal KeyMask = 0x51574658;
constexpr Integer PackBufferSize = 32768;
constexpr Integer UnpackChunkSize = 40960;  // a multiple of 4: chunks never split a scrambled word
constexpr Integer CountBufferSize = 81920;

// Reports the share of the source already read: at position 40960 of 81920 it passes 50. An empty
// source reports 100 instead of dividing by zero.
void ReportProgress(const TZCLProgressEvent& Progress, TStream* Source) {
  if (!Progress) return;
  const Int64 size = Source->GetSize();
  Progress(nullptr, size > 0 ? static_cast<Single>(static_cast<double>(Source->GetPosition()) / size * 100) : 100.0f);
}

// Closes the zlib stream however the scope is left.
struct TDeflateScope {
  z_stream Z{};
  // Set after the init call has succeeded, so that a failed init is not followed by an end call.
  bool Open = false;
  ~TDeflateScope() {
    if (Open) deflateEnd(&Z);
  }
};
struct TInflateScope {
  z_stream Z{};
  bool Open = false;
  ~TInflateScope() {
    if (Open) inflateEnd(&Z);
  }
};

// A stream that asks for a preset dictionary cannot be inflated here: zlib reports that with a
// positive code, which would otherwise look like progress.
Integer Check(Integer Code) {
  if (Code == Z_NEED_DICT) throw EZDecompressionError(ZLibErrorMessage(Code));
  return ZDecompressCheck(Code);
}
}  // namespace

void SkinPackageXor(void* Buffer, Integer Count, Cardinal Key) {
  const Cardinal mask = Key ^ KeyMask;
  auto* bytes = static_cast<Byte*>(Buffer);
  // With a Count of 10 the words at 0 and 4 change, while bytes 8 and 9 stay as they are.
  for (Integer i = 0; i + 4 <= Count; i += 4) {
    // Building the word from single bytes gives the same result on any machine byte order and asks
    // no alignment of Buffer.
    Cardinal word = Cardinal(bytes[i]) | (Cardinal(bytes[i + 1]) << 8) | (Cardinal(bytes[i + 2]) << 16) |
                    (Cardinal(bytes[i + 3]) << 24);
    word ^= mask;
    bytes[i] = Byte(word);
    bytes[i + 1] = Byte(word >> 8);
    bytes[i + 2] = Byte(word >> 16);
    bytes[i + 3] = Byte(word >> 24);
  }
}

void SkinPackagePack(TStream* Source, TStream* Dest, const TZCLProgressEvent& Progress, std::optional<Cardinal> Key) {
  std::vector<Byte> input(PackBufferSize), output(PackBufferSize);
  Integer pending = 0;  // bytes held at the front of the output buffer (a key's partial word)
  TDeflateScope scope;
  Check(deflateInit(&scope.Z, 9));
  scope.Open = true;
  z_stream& z = scope.Z;

  // Empties the output buffer into Dest. With a key, just whole words can be scrambled, so an odd
  // rest moves to the front and zlib continues behind it: 10 bytes filled write 8, keep 2, and
  // next_out starts at offset 2. The final flush writes the rest too.
  auto flush = [&](bool Final) {
    const Integer filled = PackBufferSize - static_cast<Integer>(z.avail_out);
    Integer count = filled;
    if (Key) {
      count = Final ? filled : filled & ~3;
      // In the final flush count may end in a partial word; its bytes are written unscrambled, as
      // SkinPackageXor leaves them when unpacking.
      SkinPackageXor(output.data(), count & ~3, *Key);
    }
    if (count > 0) Dest->WriteBuffer(output.data(), count);
    pending = filled - count;
    if (pending > 0) std::memmove(output.data(), output.data() + count, static_cast<size_t>(pending));
    z.next_out = output.data() + pending;
    z.avail_out = static_cast<uInt>(PackBufferSize - pending);
  };

  Source->SetPosition(0);
  z.next_out = output.data();
  z.avail_out = PackBufferSize;
  for (;;) {
    const Integer read = Source->Read(input.data(), PackBufferSize);
    if (read <= 0) break;
    ReportProgress(Progress, Source);
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(read);
    while (z.avail_in > 0 || z.avail_out == 0) {
      ZCompressCheckWithoutBufferError(deflate(&z, Z_NO_FLUSH));
      flush(false);
    }
  }
  // Z_FINISH is repeated until zlib reports the end with room left in the buffer. A stream that
  // ends exactly at the buffer's last byte is flushed and goes round once more. What is left after
  // the loop belongs to the final flush.
  for (;;) {
    const Integer result = ZCompressCheckWithoutBufferError(deflate(&z, Z_FINISH));
    const bool room = z.avail_out > 0;
    if (result == Z_STREAM_END && room) break;
    flush(false);
  }
  flush(true);
  // Cleared before the call, so that a raising check does not make the scope end the same stream
  // again.
  scope.Open = false;
  ZCompressCheck(deflateEnd(&z));
}

// Inflates everything into one buffer that is overwritten on each turn and adds up the byte
// counts. Input that runs out before the stream's end just stops the count; SkinPackageUnpack
// finds the cut in its own pass.
Int64 SkinPackageGetUnpackedSize(TStream* Source, std::optional<Cardinal> Key) {
  const Int64 start = Source->GetPosition();
  std::vector<Byte> input(UnpackChunkSize), output(CountBufferSize);
  Int64 total = 0;
  try {
    TInflateScope scope;
    Check(inflateInit(&scope.Z));
    scope.Open = true;
    z_stream& z = scope.Z;
    bool ended = false;
    while (!ended) {
      const Integer read = Source->Read(input.data(), UnpackChunkSize);
      if (read <= 0) break;
      if (Key) SkinPackageXor(input.data(), read, *Key);
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(read);
      for (;;) {
        z.next_out = output.data();
        z.avail_out = CountBufferSize;
        const uInt before = z.avail_in;
        const Integer result = Check(inflate(&z, Z_NO_FLUSH));
        const Integer produced = CountBufferSize - static_cast<Integer>(z.avail_out);
        total += produced;
        // A call that neither takes input nor gives output would repeat forever, so it is reported
        // as damaged data.
        if (produced == 0 && z.avail_in == before && result != Z_STREAM_END) Check(Z_DATA_ERROR);
        if (result == Z_STREAM_END) {
          ended = true;
          break;
        }
        // Room left in the output means zlib has delivered all it could from this chunk. A full
        // buffer may hide more, so the loop then asks again before reading on.
        if (z.avail_in == 0 && z.avail_out > 0) break;
      }
    }
  } catch (...) {
    Source->SetPosition(start);
    throw;
  }
  Source->SetPosition(start);
  return total;
}

TMemoryStream* SkinPackageUnpack(TStream* Source, const TZCLProgressEvent& Progress, std::optional<Cardinal> Key,
                                 Int64 Size) {
  if (Size <= 0) Size = SkinPackageGetUnpackedSize(Source, Key);
  // The result must fit a signed 32-bit size; avail_out below is also a 32-bit field and takes the
  // whole size at once.
  if (Size > 0x7FFFFFFF) throw EZDecompressionError(u"Unpack Error");
  TObjectHolder<TMemoryStream> result(Create<TMemoryStream>());
  result->SetSize(Size);
  // A stated size and the packed bytes in memory (a package's entry): one pass over them all.
  // Damaged data leaves the position alone and goes through zlib below, which reports it.
  auto* memory = dynamic_cast<TCustomMemoryStream*>(Source);
  // A key rules this path out because the bytes would have to be unscrambled first, and a progress
  // callback because a single pass has no steps to report.
  if (memory && Size > 0 && !Key && !Progress) {
    const Int64 at = memory->GetPosition(), end = memory->GetSize();
    if (at >= 0 && at <= end &&
        ZInflateExact(static_cast<const Byte*>(memory->GetMemory()) + at, size_t(end - at), result->GetMemory(),
                      size_t(Size))) {
      // Left at the end, as reading it through in chunks leaves it.
      memory->SetPosition(end);
      result->SetPosition(0);
      return result.Release();
    }
  }
  TInflateScope scope;
  Check(inflateInit(&scope.Z));
  scope.Open = true;
  z_stream& z = scope.Z;
  // zlib refuses a null output area even when there is nothing to write.
  Byte none = 0;
  z.next_out = Size > 0 ? static_cast<Bytef*>(result->GetMemory()) : &none;
  z.avail_out = static_cast<uInt>(Size);
  std::vector<Byte> input(UnpackChunkSize);
  // The last call gets no input: a stream that has not ended by then is cut short, or has run
  // out of room, and zlib says which.
  for (bool more = true; more;) {
    const Integer read = std::max<Integer>(Source->Read(input.data(), UnpackChunkSize), 0);
    more = read > 0;
    if (more) ReportProgress(Progress, Source);
    if (Key) SkinPackageXor(input.data(), read, *Key);
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(read);
    Check(inflate(&z, Z_NO_FLUSH));
  }
  // Once ended, inflate keeps answering Z_STREAM_END to further calls, so the empty last read and
  // this call do no harm to a complete stream.
  if (inflate(&z, Z_FINISH) != Z_STREAM_END) throw EZDecompressionError(u"Unpack Error");
  // A stated size larger than the data is damage: the caller would take zeros for content.
  if (static_cast<Int64>(z.total_out) < Size) throw EZDecompressionError(u"Unpack Error");
  result->SetPosition(0);
  return result.Release();
}

// ---- font names --------------------------------------------------------------------------------

namespace {
// Font files store numbers with the high byte first: the bytes 04 09 give 1033. Size may be at
// most 4.
Cardinal ReadBE(TStream* Stream, Integer Size) {
  Byte bytes[4];
  Stream->ReadBuffer(bytes, Size);
  Cardinal value = 0;
  for (Integer i = 0; i < Size; ++i) value = (value << 8) | bytes[i];
  return value;
}

void Skip(TStream* Stream, Integer Count) { Stream->Seek(Count, soCurrent); }

// Walks the header, the 16-byte directory entries and then the records of the name table. The
// header is read from the current position, but table offsets count from the stream's start, so
// the font has to begin at position 0.
bool ReadFontName(TStream* Stream, String& Name) {
  Skip(Stream, 4);
  const Cardinal tableCount = ReadBE(Stream, 2);
  Skip(Stream, 6);
  Int64 tableOffset = -1;
  for (Cardinal i = 0; i < tableCount; ++i) {
    const Cardinal tag = ReadBE(Stream, 4);
    Skip(Stream, 4);
    const Cardinal offset = ReadBE(Stream, 4);
    ReadBE(Stream, 4);
    if (tag == 0x6E616D65) {  // "name"
      tableOffset = offset;
      break;
    }
  }
  if (tableOffset < 0) return false;
  Stream->SetPosition(tableOffset);
  Skip(Stream, 2);
  const Cardinal recordCount = ReadBE(Stream, 2);
  const Cardinal storageOffset = ReadBE(Stream, 2);
  TNameRecord candidate;
  bool found = false;
  for (Cardinal i = 0; i < recordCount; ++i) {
    TNameRecord record;
    record.PlatformID = static_cast<Word>(ReadBE(Stream, 2));
    record.EncodingID = static_cast<Word>(ReadBE(Stream, 2));
    record.LanguageID = static_cast<Word>(ReadBE(Stream, 2));
    record.NameID = static_cast<Word>(ReadBE(Stream, 2));
    record.Length = static_cast<Word>(ReadBE(Stream, 2));
    record.Offset = storageOffset + ReadBE(Stream, 2);
    // Takes family names (name 1) of the Windows platform (3). US English (1033) ends the search;
    // without it, the last matching record wins.
    if (record.NameID == 1 && record.PlatformID == 3) {
      candidate = record;
      found = true;
      if (record.LanguageID == 1033) break;
    }
  }
  // Encodings 0 and 1 hold two-byte characters, which is what the loop below reads; others are
  // refused.
  if (!found || candidate.EncodingID > 1) return false;
  Stream->SetPosition(tableOffset + candidate.Offset);
  // Length counts bytes, so 10 bytes make 5 characters.
  String text(candidate.Length / 2, u'\0');
  for (Char& c : text) c = static_cast<Char>(ReadBE(Stream, 2));
  Name = std::move(text);
  return true;
}
}  // namespace

bool TrueTypeGetFontName(TStream* Stream, String& Name) {
  if (!Stream) return false;
  const Int64 start = Stream->GetPosition();
  bool result = false;
  try {
    String name;
    result = ReadFontName(Stream, name);
    // Name is touched only after the whole text has been read, so a failure leaves the caller's
    // value.
    if (result) Name = std::move(name);
  } catch (...) {
    result = false;
  }
  // Even a seek that fails here must not escape, since callers rely on a plain true or false.
  try {
    Stream->SetPosition(start);
  } catch (...) {
  }
  return result;
}
