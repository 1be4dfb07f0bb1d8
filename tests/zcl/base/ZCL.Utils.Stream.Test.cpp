/*
 * Pins down the stream formats byte by byte (chunks, counted strings and tagged variants) and then
 * checks the copy, compare, search and replace helpers and the stream classes built on them.
 * Several tests run one operation both on a memory stream and through a wrapper that hides it, and
 * require equal bytes and positions, so the fast and generic paths cannot drift apart. Most data
 * comes from Fill, which gives byte i the value i modulo 256, so a misplaced byte shows by its
 * value. Wrappers are made with soReference over local streams, which must therefore outlive them.
 */
#include "zcl/base/ZCL.Utils.Stream.h"

#include <gtest/gtest.h>

#include "rtl/RTL.Variant.h"
#include "zcl/base/ZCL.Base.TestUtil.h"

namespace {
// Copies the whole content whatever the current position, so callers need not rewind first.
std::vector<Byte> Bytes(TMemoryStream& S) {
  const Byte* p = static_cast<const Byte*>(S.GetMemory());
  return std::vector<Byte>(p, p + S.GetSize());
}

std::vector<Byte> VariantBytes(const Variant& V) {
  TMemoryStream s;
  StreamWriteVariant(&s, V);
  return Bytes(s);
}

// A stream that is not a memory stream, to take the generic paths.
class TPlainStream : public TZCLStreamWrapper {
 public:
  // soReference leaves S with the caller, so the wrapper does not free it.
  explicit TPlainStream(TStream* S) : TZCLStreamWrapper(S, soReference) {}
};

// Replaces any earlier content and leaves the position at the end, so a test that reads from the
// start has to rewind.
void Fill(TMemoryStream& S, int Count) {
  S.SetSize(0);
  for (int i = 0; i < Count; ++i) S.WriteBufferData(static_cast<Byte>(i));
}
}  // namespace

TEST(StreamConventions, ChunksPatchTheirOwnSizes) {
  TMemoryStream s;
  Int64 outer, inner;
  StreamBeginWriteChunk(&s, 0x11223344, outer);
  // The returned value is the position where the chunk's data begins, after a 4-byte id and a
  // 4-byte size. StreamEndWriteChunk needs it to find the size field.
  EXPECT_EQ(outer, 8);
  StreamWriteInteger(&s, 7);
  StreamBeginWriteChunk(&s, 0xAABBCCDD, inner);
  s.WriteBuffer("\x01\x02\x03\x04\x05", 5);
  StreamEndWriteChunk(&s, inner);
  // 8 for the outer header, 4 for the integer, 8 for the inner header and 5 data bytes make 25.
  // Patching a size must bring the position back here, or later writes would overwrite the chunk.
  EXPECT_EQ(s.GetPosition(), 25);
  StreamEndWriteChunk(&s, outer);
  EXPECT_EQ(s.GetPosition(), 25);
  // The outer size is 17, made of 4 + 8 + 5, so it covers the inner header but not its own. The
  // inner size is 5. Numbers are stored low byte first.
  const std::vector<Byte> expected = {0x44, 0x33, 0x22, 0x11, 17, 0, 0, 0, 7, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 5,
                                      0,    0,    0,    1,    2,  3, 4, 5};
  EXPECT_EQ(Bytes(s), expected);
}

TEST(StreamConventions, CountedStrings) {
  TMemoryStream s;
  // The result is the number of bytes written: a 2-byte count and two bytes per character. The
  // count itself is in characters, so "ab" stores 2.
  EXPECT_EQ(StreamWriteStringWithLength(&s, u"ab"), 6);
  EXPECT_EQ(StreamWriteStringWithLength(&s, u""), 2);
  EXPECT_EQ(StreamWriteAnsiStringWithLength(&s, "xyz"), 5);
  EXPECT_EQ(Bytes(s), (std::vector<Byte>{2, 0, 0x61, 0, 0x62, 0, 0, 0, 3, 0, 'x', 'y', 'z'}));
  s.SetPosition(0);
  String text;
  AnsiString bytes;
  StreamReadStringWithLength(&s, text);
  EXPECT_EQ(text, u"ab");
  StreamReadStringWithLength(&s, text);
  EXPECT_EQ(text, u"");
  StreamReadAnsiStringWithLength(&s, bytes);
  EXPECT_EQ(bytes, "xyz");
  // Too long for the 16-bit count: raises and writes nothing.
  const Int64 size = s.GetSize();
  EXPECT_THROW(StreamWriteStringWithLength(&s, String(65536, u'a')), EWriteError);
  // The variant's tag byte must not be left behind either, which the unchanged size below proves.
  EXPECT_THROW(StreamWriteVariant(&s, Variant(String(70000, u'a'))), EWriteError);
  EXPECT_EQ(s.GetSize(), size);
  // 65535 characters is the largest count that fits in 16 bits.
  EXPECT_EQ(StreamWriteStringWithLength(&s, String(65535, u'a')), 2 + 2 * 65535);
  // Short data raises instead of returning half a string.
  TMemoryStream shortData;
  // The count promises five characters but the data holds one.
  shortData.WriteBuffer("\x05\x00\x61\x00", 4);
  shortData.SetPosition(0);
  EXPECT_THROW(StreamReadStringWithLength(&shortData, text), EReadError);
}

TEST(StreamConventions, VariantBytes) {
  // Integers take the smallest signed size that holds them: tag 2 for one byte, 3 for two, 4 for
  // four and 19 for eight. So -129 needs two bytes, 7F FF, and 200 does too, being above 127.
  // Booleans, empty and null are a tag alone.
  const struct {
    Variant value;
    std::vector<Byte> bytes;
  } cases[] = {
      {Variant(100), {2, 0x64}},
      {Variant(300), {3, 0x2C, 0x01}},
      {Variant(70000), {4, 0x70, 0x11, 0x01, 0x00}},
      {Variant(-129), {3, 0x7F, 0xFF}},
      {Variant(static_cast<unsigned short>(200)), {3, 200, 0}},
      {Variant(true), {9}},
      {Variant(false), {8}},
      {Variant(), {13}},
      {Null(), {0}},
      {Variant(u"a"), {6, 1, 0, 0x61, 0}},
      {Variant(1.5f), {15, 0, 0, 0xC0, 0x3F}},
      {Variant(static_cast<long long>(1) << 40), {19, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(VariantBytes(c.value), c.bytes) << StringToUTF8(VarToStr(c.value));
  // An array of one element is written as that element alone, whatever its lower bound.
  Variant single = VarArrayCreate({5, 5}, varVariant);
  single.SetElement(5, Variant(7));
  EXPECT_EQ(VariantBytes(single), (std::vector<Byte>{2, 7}));
}

TEST(StreamConventions, VariantsRoundTrip) {
  // The bounds 1 to 3 are not stored, so the array comes back as 0 to 2.
  Variant array = VarArrayCreate({1, 3}, varVariant);
  array.SetElement(1, Variant(u"x"));
  array.SetElement(2, Variant(2.25));
  array.SetElement(3, Variant(Currency::FromDouble(1.5)));
  TMemoryStream s;
  StreamWriteVariant(&s, array);
  StreamWriteVariant(&s, Variant(static_cast<unsigned short>(200)));
  s.SetPosition(0);
  Variant back;
  StreamReadVariant(&s, back);
  ASSERT_TRUE(back.IsArray());
  EXPECT_EQ(VarArrayLowBound(back, 1), 0);
  EXPECT_EQ(VarArrayHighBound(back, 1), 2);
  EXPECT_EQ(back[0].AsString(), u"x");
  EXPECT_EQ(back[1].AsDouble(), 2.25);
  EXPECT_EQ(back[2].VarType(), varCurrency);
  // Currency is held in ten-thousandths, so 1.5 is 15000.
  EXPECT_EQ(back[2].AsCurrency().Scaled, 15000);
  StreamReadVariant(&s, back);
  // The unsigned 16-bit value comes back as a signed one, since its own type is not part of the
  // format.
  EXPECT_EQ(back.VarType(), varSmallint);
  EXPECT_EQ(back.AsInteger(), 200);
  TMemoryStream bad;
  bad.WriteBuffer("\x07", 1);
  bad.SetPosition(0);
  EXPECT_EQ(RaisedMessage<EReadError>([&] { StreamReadVariant(&bad, back); }), "Unsupported Variant Type");
  // An unsigned 64-bit value has no tag even when it is as small as 1.
  EXPECT_EQ(RaisedMessage<EWriteError>([&] { StreamWriteVariant(&s, Variant(1ull)); }), "Unsupported Variant Type");
  TMemoryStream hugeCount;  // an array count far beyond the data
  // Tag 1 opens an array and tag 4 gives its count as 0x7FFFFFFF, yet just one more byte follows.
  // The read has to end in EReadError.
  hugeCount.WriteBuffer("\x01\x04\xFF\xFF\xFF\x7F\x02", 7);
  hugeCount.SetPosition(0);
  EXPECT_THROW(StreamReadVariant(&hugeCount, back), EReadError);
  TMemoryStream int64Count;  // an array count must be an integer value of tags 2 to 4
  int64Count.WriteBuffer("\x01\x13\x00\x00\x00\x00\x00\x00\x00\x40", 10);
  int64Count.SetPosition(0);
  EXPECT_THROW(StreamReadVariant(&int64Count, back), EReadError);
}

TEST(StreamHelpers, CopyEqualsAndFind) {
  TMemoryStream a, b;
  Fill(a, 10000);
  a.SetPosition(0);
  StreamCopyPart(&b, &a, 10000);
  EXPECT_TRUE(StreamEquals(&a, &b));
  TPlainStream pa(&a), pb(&b);
  // The streams stand at different positions on purpose: the comparison covers the whole content
  // and then restores both.
  a.SetPosition(3);
  b.SetPosition(5);
  EXPECT_TRUE(StreamEquals(&pa, &pb));
  EXPECT_EQ(a.GetPosition(), 3);
  EXPECT_EQ(b.GetPosition(), 5);
  // Changing the last byte shows that both paths compare right to the end.
  static_cast<Byte*>(b.GetMemory())[9999] ^= 1;
  EXPECT_FALSE(StreamEquals(&pa, &pb));
  EXPECT_FALSE(StreamEquals(&a, &b));
  // From position 1 only 9999 bytes are left, one short of the request.
  a.SetPosition(1);
  EXPECT_THROW(StreamCopyPart(&b, &a, 10000), EReadError);

  // A pattern across the first 4095-byte read is found at its true position.
  TMemoryStream hay;
  hay.SetSize(20000);
  // The pattern covers bytes 4093 to 4096, so two of its bytes fall in the first read and two in
  // the next.
  hay.SetPosition(4093);
  hay.WriteBuffer("OggS", 4);
  hay.SetPosition(15000);
  hay.WriteBuffer("fLaC", 4);
  hay.SetPosition(7);
  AnsiString found;
  // The earliest match wins, not the first pattern in the list. The result counts from the start
  // of the stream although the search began at 7, and the position is left alone.
  EXPECT_EQ(StreamFind(&hay, {"fLaC", "OggS"}, found, 65535), 4093);
  EXPECT_EQ(found, "OggS");
  EXPECT_EQ(hay.GetPosition(), 7);
  EXPECT_EQ(StreamFind(&hay, {"RIFF"}, found, 65535), -1);
  EXPECT_EQ(hay.GetPosition(), 7);
  // Unlike StreamFind, a hit moves the position to the match.
  EXPECT_TRUE(StreamSeekTo(&hay, AnsiString("fLaC"), 65535));
  EXPECT_EQ(hay.GetPosition(), 15000);
}

struct TProgressRecorder {
  std::vector<Single> Values;
  // The signature matches TZCLProgressEvent, which binds an object and one of its methods, so the
  // recorder must live as long as the call that reports to it.
  void Note(TObject*, Single Progress) { Values.push_back(Progress); }
};

// A part of several blocks, copied from memory and through a plain stream, lands the same: after
// the target's own bytes, both positions moved past it; a source too short throws after the same
// whole blocks as the plain path.
TEST(StreamHelpers, CopyPartFromMemoryMatchesPlainSource) {
  TMemoryStream source;
  Fill(source, 200000);
  // A single byte, exactly one block of 0xF000 (61440) bytes, and two blocks plus a rest of 27121
  // bytes.
  for (const Int64 count : {Int64(1), Int64(0xF000), Int64(150001)}) {
    TMemoryStream direct, plain;
    Fill(direct, 3);
    Fill(plain, 3);
    source.SetPosition(7);
    StreamCopyPart(&direct, &source, count);
    EXPECT_EQ(source.GetPosition(), 7 + count);
    TPlainStream wrapped(&source);
    source.SetPosition(7);
    StreamCopyPart(&plain, &wrapped, count);
    EXPECT_EQ(Bytes(direct), Bytes(plain)) << count;
    EXPECT_EQ(direct.GetSize(), 3 + count);
    EXPECT_EQ(direct.GetPosition(), 3 + count);
    EXPECT_EQ(static_cast<const Byte*>(direct.GetMemory())[3], Byte(7));
  }
  TMemoryStream direct, plain;
  source.SetPosition(100000);
  EXPECT_THROW(StreamCopyPart(&direct, &source, 150000), EReadError);
  TPlainStream wrapped(&source);
  source.SetPosition(100000);
  EXPECT_THROW(StreamCopyPart(&plain, &wrapped, 150000), EReadError);
  // 100000 bytes remain, enough for one block of 61440. The 38560 left over do not fill the second
  // block, and none of them may reach the target.
  EXPECT_EQ(direct.GetSize(), 0xF000);
  EXPECT_EQ(Bytes(direct), Bytes(plain));
}

TEST(StreamHelpers, ReplaceRangeGrowsAndShrinks) {
  TMemoryStream s, replacement, shorter;
  Fill(s, 20);
  replacement.WriteBuffer("ABCDEFGHIJ", 10);
  TProgressRecorder recorder;
  const std::vector<Single>& progress = recorder.Values;
  // Bytes 2 to 5 make way for ten new ones, so 20 bytes become 26.
  StreamReplaceRange(&s, &replacement, 2, 4, TZCLProgressEvent(&recorder, &TProgressRecorder::Note));
  std::vector<Byte> expected = {0, 1, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'};
  for (int i = 6; i < 20; ++i) expected.push_back(static_cast<Byte>(i));
  EXPECT_EQ(Bytes(s), expected);
  EXPECT_FALSE(progress.empty());
  shorter.WriteBuffer("\x02\x03\x04\x05", 4);
  // The callback raises EAbort, yet the replacement must still run to its end. Ten bytes give way
  // to the four that stood there at first, which restores the original content.
  StreamReplaceRange(&s, &shorter, 2, 10, [](TObject*, Single) { throw EAbort(u"ignored"); });
  expected.clear();
  for (int i = 0; i < 20; ++i) expected.push_back(static_cast<Byte>(i));
  EXPECT_EQ(Bytes(s), expected);
}

// A plain memory stream moves its tail in place; a wrapped one goes in one write when the tail
// and replacement fit a block (1 MiB) together, else block by block. Bytes, size and position
// come out the same.
TEST(StreamHelpers, ReplaceRangeInPlaceMatchesBlockMoves) {
  struct TCase {
    Int64 Position, Length, NewLength, StartPosition, Size = 20;
  };
  constexpr Int64 Big = 0x100000 + 300;
  // The small cases cover growing, shrinking, equal length, pure insertion, pure deletion,
  // appending and replacing everything. In the last two, the tail and the 9 new bytes add up to
  // 1048576, exactly one block, and to 1048577, one byte more.
  const TCase cases[] = {{2, 4, 10, 0},  {2, 10, 4, 7},   {0, 20, 3, 20}, {20, 0, 5, 3},   {5, 15, 0, 19},
                         {5, 15, 2, 1},  {3, 5, 0, 11},   {0, 0, 7, 0},   {19, 1, 9, 20},  {4, 4, 4, 2},
                         {2, 4, 10, 0, Big}, {2, 10, 4, 7, Big}, {2, 307, 9, 5, Big}, {2, 306, 9, 5, Big}};
  for (const TCase& c : cases) {
    TMemoryStream direct, inner, replacement;
    Fill(direct, static_cast<int>(c.Size));
    Fill(inner, static_cast<int>(c.Size));
    // Values from 100 upwards differ from the 0 to 19 of the small streams, so new bytes are easy
    // to tell from old ones.
    for (Int64 i = 0; i < c.NewLength; ++i) replacement.WriteBufferData(static_cast<Byte>(100 + i));
    direct.SetPosition(c.StartPosition);
    TPlainStream wrapped(&inner);
    wrapped.SetPosition(c.StartPosition);
    // The replacement is not rewound after being filled, nor between the two calls, so its whole
    // content must be used whatever its position.
    StreamReplaceRange(&direct, &replacement, c.Position, c.Length);
    StreamReplaceRange(&wrapped, &replacement, c.Position, c.Length);
    EXPECT_EQ(Bytes(direct), Bytes(inner)) << c.Position << " " << c.Length << " " << c.NewLength;
    EXPECT_EQ(direct.GetPosition(), wrapped.GetPosition()) << c.Position << " " << c.Length << " " << c.NewLength;
  }
}

TEST(StreamClasses, BufferedStreamShrinkIsNotUndone) {
  TMemoryStream inner;
  Fill(inner, 100);
  {
    // The inner scope matters: destroying the buffered stream writes its pending data back, and
    // inner is checked after that.
    TZCLBufferedStream buffered(&inner, soReference, 1024);
    Byte b[4];
    EXPECT_EQ(buffered.Read(b, 4), 4);
    buffered.SetPosition(50);
    buffered.WriteBuffer("\xEE\xEE", 2);
    // Range replacement through the buffered stream: the shrink must survive the write-back.
    TMemoryStream none;
    // Removing 30 bytes at 10 moves old byte 40 to 10, the pending pair from 50 to 20 and the last
    // byte from 99 to 69, all checked below.
    StreamReplaceRange(&buffered, &none, 10, 30);
    EXPECT_EQ(buffered.GetSize(), 70);
  }
  ASSERT_EQ(inner.GetSize(), 70);
  const Byte* p = static_cast<const Byte*>(inner.GetMemory());
  EXPECT_EQ(p[9], 9);
  EXPECT_EQ(p[10], 40);
  EXPECT_EQ(p[20], 0xEE);
  EXPECT_EQ(p[69], 99);
}

TEST(StreamClasses, BufferedStreamReadsItsOwnWritesAndWritesBack) {
  TMemoryStream inner;
  Fill(inner, 3000);
  {
    TZCLBufferedStream buffered(&inner, soReference, 1024);
    // Ten bytes from 1020 put four in the first 1024-byte block and six in the second.
    buffered.SetPosition(1020);
    buffered.WriteBuffer("0123456789", 10);  // straddles two blocks
    EXPECT_EQ(static_cast<const Byte*>(inner.GetMemory())[1025], Byte(1025 & 0xFF));  // not yet written
    buffered.SetPosition(1018);
    char back[14] = {};
    // The read starts two bytes before the written text and ends two after it, so it also shows
    // that the neighbours, 250 at 1018 and 7 at 1031, are untouched.
    buffered.ReadBuffer(back, 14);
    EXPECT_EQ(std::string(back + 2, 10), "0123456789");
    EXPECT_EQ(Byte(back[0]), Byte(1018 & 0xFF));
    EXPECT_EQ(Byte(back[13]), Byte(1031 & 0xFF));
    // Seeking past the end stops at the end, so the next write appends at 3000.
    EXPECT_EQ(buffered.Seek(10, soEnd), 3000);
    buffered.WriteBuffer("xy", 2);
    EXPECT_EQ(buffered.GetSize(), 3002);
  }
  EXPECT_EQ(inner.GetSize(), 3002);
  EXPECT_EQ(std::string(static_cast<const char*>(inner.GetMemory()) + 1020, 10), "0123456789");
}

// A write past the cached bytes, into a grown stream, leaves a gap in the block that goes back
// to the stream as zeros.
TEST(StreamClasses, BufferedStreamGapsAreWrittenBackAsZeros) {
  TMemoryStream inner;
  Fill(inner, 100);
  {
    TZCLBufferedStream buffered(&inner, soReference, 1024);
    // The wrapped stream had 100 bytes, so after the write at 600 bytes 100 to 599 belong to the
    // stream without ever having been written.
    buffered.SetSize(700);
    buffered.SetPosition(600);
    buffered.WriteBuffer("AB", 2);
  }
  ASSERT_EQ(inner.GetSize(), 700);
  const Byte* p = static_cast<const Byte*>(inner.GetMemory());
  EXPECT_EQ(p[99], 99);
  for (int i = 100; i < 600; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 600, 2), "AB");
}

// Bytes cached before a shrink must not come back when the stream grows again and a write
// leaves a gap over them: the gap holds what the wrapped stream holds there.
TEST(StreamClasses, BufferedStreamGapAfterShrinkAndGrowIsNotStale) {
  TMemoryStream inner;
  Fill(inner, 100);
  {
    TZCLBufferedStream buffered(&inner, soReference, 1024);
    Byte b[100];
    ASSERT_EQ(buffered.Read(b, 100), 100);
    // Bytes 10 to 99 are still in the cache with their old values when the stream shrinks. After
    // growing again they must read as zero.
    buffered.SetSize(10);
    buffered.SetSize(700);
    buffered.SetPosition(600);
    buffered.WriteBuffer("AB", 2);
    buffered.SetPosition(0);
    Byte back[602];
    // Reads the gap through the buffer first. The checks after the scope repeat this on what was
    // written back, since either side alone could still hold old bytes.
    ASSERT_EQ(buffered.Read(back, 602), 602);
    EXPECT_EQ(back[9], 9);
    for (int i = 10; i < 600; ++i) ASSERT_EQ(back[i], 0) << i;
  }
  ASSERT_EQ(inner.GetSize(), 700);
  const Byte* p = static_cast<const Byte*>(inner.GetMemory());
  EXPECT_EQ(p[9], 9);
  for (int i = 10; i < 600; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 600, 2), "AB");
}

TEST(StreamClasses, SubStreamWindow) {
  TMemoryStream inner;
  Fill(inner, 100);
  // The window asks for 50 bytes from 90, but the inner stream ends at 100, so the size is cut to
  // 10.
  TZCLSubStream sub(&inner, 90, 50, soReference);
  EXPECT_EQ(sub.GetSize(), 10);
  // Seeking past the end of the window stops at its end.
  EXPECT_EQ(sub.Seek(20, soBeginning), 10);
  sub.SetPosition(0);
  Byte buffer[20];
  EXPECT_EQ(sub.Read(buffer, 20), 10);
  EXPECT_EQ(buffer[0], 90);
  EXPECT_EQ(RaisedMessage<EZCLCannotModifyReadOnlyStream>([&] { sub.Write(buffer, 1); }),
            "You cannot modify read-only stream");
  EXPECT_THROW(sub.SetSize(1), EZCLCannotModifyReadOnlyStream);
  TZCLBufferedStream outer(&sub, soReference);
  // Unwrap goes through both layers, the buffer and the sub-range, down to the memory stream.
  EXPECT_EQ(TZCLStreamWrapper::Unwrap(&outer), &inner);
}

TEST(StreamClasses, ContainersShareRanges) {
  TMemoryStream source;
  Fill(source, 10);
  source.SetPosition(3);
  // A size of -1 takes everything from the current position: 10 - 3 = 7 bytes.
  IPtr<IZCLStreamContainer> rest = Create<TZCLStreamContainer>(&source, Int64(-1));
  EXPECT_EQ(rest->GetSize(), 7);
  TStream* s = rest->LockStream();
  Byte first;
  s->ReadBuffer(&first, 1);
  EXPECT_EQ(first, 3);
  rest->UnlockStream();
  // Offsets add up: 2 into a range that starts at 3 gives source byte 5. Each LockStream is paired
  // with an UnlockStream before the next lock.
  IPtr<IZCLStreamContainer> window = Create<TZCLSubStreamContainer>(rest, 2, 3);
  rest = nullptr;  // the sub-container keeps the outer one alive
  EXPECT_EQ(window->GetSize(), 3);
  Byte bytes[8];
  EXPECT_EQ(window->LockStream()->Read(bytes, 8), 3);
  EXPECT_EQ(bytes[0], 5);
  window->UnlockStream();
  IPtr<IZCLStreamContainer> text = Create<TZCLStreamContainer>(StringView(u"a"));
  // Text is stored as UTF-16 with the low byte first, behind the byte order mark FF FE.
  EXPECT_EQ(Bytes(*static_cast<TMemoryStream*>(text->LockStream())), (std::vector<Byte>{0xFF, 0xFE, 'a', 0}));
  text->UnlockStream();
}

// A part taken from memory or through a plain stream is held at its own size, no room rounded up,
// moves the source past it, and still grows when written; a short source fails the read.
TEST(StreamClasses, ContainerOfPartHoldsJustThePart) {
  TMemoryStream source;
  Fill(source, 5000);
  TPlainStream plain(&source);
  // Runs the same checks on both routes into the container, directly from memory and through the
  // wrapper. Both move the same source, so the position is set before each use.
  for (TStream* from : {static_cast<TStream*>(&source), static_cast<TStream*>(&plain)}) {
    source.SetPosition(10);
    IPtr<IZCLStreamContainer> part = Create<TZCLStreamContainer>(from, Int64(300));
    EXPECT_EQ(source.GetPosition(), 310);
    auto* held = dynamic_cast<TMemoryStream*>(part->LockStream());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetPosition(), 0);
    EXPECT_EQ(held->GetCapacity(), 300);
    const std::vector<Byte> bytes = Bytes(*held);
    ASSERT_EQ(bytes.size(), 300u);
    EXPECT_EQ(bytes[0], 10);
    // Byte 309 of the source is 309 - 256 = 53, so the part ends just where it should.
    EXPECT_EQ(bytes[299], Byte(309));
    held->Seek(0, soEnd);
    held->WriteBufferData(Byte(1));
    EXPECT_EQ(part->GetSize(), 301);
    part->UnlockStream();
    source.SetPosition(4990);
    // Ten bytes remain after 4990, so a part of 11 fails, while a part of 0 below succeeds and
    // leaves the source where it was.
    EXPECT_THROW(Create<TZCLStreamContainer>(from, Int64(11)), EReadError);
    source.SetPosition(4990);
    IPtr<IZCLStreamContainer> empty = Create<TZCLStreamContainer>(from, Int64(0));
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_EQ(source.GetPosition(), 4990);
  }
}

TEST(StreamClasses, AnsiStringStreamReadsAndGrowsItsString) {
  TZCLAnsiStringStream s("hello");
  EXPECT_EQ(s.GetSize(), 5);
  char buffer[5];
  s.ReadBuffer(buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  const std::string more(10000, 'x');
  // The read above left the position at the end, so this write appends and yields 5 + 10000 bytes.
  s.WriteBuffer(more.data(), static_cast<Int64>(more.size()));
  EXPECT_EQ(s.GetSize(), 10005);
  // Capacity grows in steps of 8192, and GetDataString must leave out the unused room.
  EXPECT_EQ(s.GetCapacity() % 8192, 0);
  EXPECT_EQ(s.GetDataString(), "hello" + more);
}

TEST(StreamResources, ExistenceByNameAndType) {
  EXPECT_TRUE(ResourceExists(nullptr, u"zephse_selftest", u"RCDATA"));
  // Name and type must both match: the self-test resource exists as RCDATA but not as BITMAP.
  EXPECT_FALSE(ResourceExists(nullptr, u"ZEPHSE_SELFTEST", u"BITMAP"));
  EXPECT_FALSE(ResourceExists(nullptr, u"NO_SUCH_RESOURCE", u"RCDATA"));
}
