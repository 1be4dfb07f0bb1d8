/*
 * Checks the CRC-32, Bob Jenkins, MD5 and ELF hashes against fixed vectors, against a second route
 * through the same code and, for MD5, against libcrypto. The first three share one calling order:
 * Initialize sets up a TZCLHashState, Update feeds it once or several times, and Finalize turns it
 * into a Variant or a digest. The state belongs to the caller, so one variable can serve different
 * algorithms in turn, provided that Initialize runs before the next feed. ElfHash has no state and
 * takes a whole string at once.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unicode/locid.h>

#include <algorithm>
#include <vector>

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Stream.h"

namespace {
// The Variant is read as Int64 because a CRC with its top bit set, such as 0x89A1897F, does not
// fit a signed 32-bit integer.
Cardinal Crc(std::string_view S) {
  return static_cast<Cardinal>(TZCLHashCRC32::Calculate(S.data(), static_cast<Integer>(S.size())).AsInt64());
}
Cardinal Lookup3(std::string_view S, Integer Seed) {
  TZCLHashState state;
  TZCLHashBobJenkins::Initialize(state, Seed);
  TZCLHashBobJenkins::Update(state, S.data(), static_cast<Integer>(S.size()));
  // This hash comes back as a signed Integer; the cast restores the unsigned form, so -559038737
  // reads as 0xDEADBEEF.
  return static_cast<Cardinal>(TZCLHashBobJenkins::Finalize(state).AsInteger());
}
std::string Md5(std::string_view S) {
  return StringToUTF8(TZCLHashMD5::Calculate(S.data(), static_cast<Integer>(S.size())).AsString());
}
}  // namespace

TEST(Hashes, Crc32Vectors) {
  EXPECT_EQ(Crc("123456789"), 0x89A1897Fu);
  // The register starts at zero and is not inverted at the end, so empty input gives 0.
  EXPECT_EQ(Crc(""), 0u);
  // Entry 1 is the polynomial itself, which marks a table for shifting the most significant bit
  // first; a reflected table would have another value here.
  EXPECT_EQ(TZCLHashCRC32::DefaultTable()[1], 0x04C11DB7u);
  // Fed in pieces, the register carries on.
  TZCLHashState state;
  TZCLHashCRC32::Initialize(state);
  TZCLHashCRC32::Update(state, "1234", 4);
  TZCLHashCRC32::Update(state, "56789", 5);
  EXPECT_EQ(TZCLHashCRC32::Finalize(state).AsInt64(), 0x89A1897F);
}

// Long buffers take the sliced and folded paths; a copy of the built-in table takes the plain
// byte loop. Both must agree for every length, alignment, split and initial value.
TEST(Hashes, Crc32FastPathsMatchByteLoop) {
  // The furthest read ends at offset 5 + 69990 = 69995, inside the buffer. Raise this size along
  // with the lengths below.
  std::vector<Byte> data(70000);
  uint32_t x = 7;
  // Takes the top byte of the generator because the low bits of such a sequence repeat after a few
  // steps. The fixed seed keeps failures reproducible.
  for (auto& b : data) b = static_cast<Byte>((x = x * 1103515245 + 12345) >> 24);
  const std::vector<Cardinal> table(TZCLHashCRC32::DefaultTable(), TZCLHashCRC32::DefaultTable() + 256);
  // A null Table selects the built-in one. Split must not exceed Size, or the second length would
  // wrap around.
  auto crc = [&](const Cardinal* Table, size_t Offset, size_t Size, size_t Split, Cardinal Init) {
    TZCLHashState state;
    TZCLHashCRC32::Initialize(state, Init, Table);
    TZCLHashCRC32::Update(state, data.data() + Offset, static_cast<Integer>(Split));
    TZCLHashCRC32::Update(state, data.data() + Offset + Split, static_cast<Integer>(Size - Split));
    return TZCLHashCRC32::Finalize(state).AsInt64();
  };
  for (size_t size : {0, 7, 8, 63, 64, 127, 128, 129, 191, 200, 255, 256, 383, 511, 767, 768, 1000, 1101, 4097, 69990})
    for (size_t offset : {0, 1, 5})
      for (Cardinal init : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        // The fast side is fed in two pieces, for example 1000 as 333 and 667, while the byte loop
        // gets an empty piece and then the whole. Size 0 makes both pieces empty.
        const size_t split = size / 3;
        EXPECT_EQ(crc(nullptr, offset, size, split, init), crc(table.data(), offset, size, 0, init))
            << size << " " << offset << " " << init;
      }
}

TEST(Hashes, Lookup3Vectors) {
  // With no bytes to mix, the result is the start value 0xDEADBEEF plus the seed, hence 0xDEADBEF0
  // for seed 1.
  EXPECT_EQ(Lookup3("", 0), 0xDEADBEEFu);
  EXPECT_EQ(Lookup3("", 1), 0xDEADBEF0u);
  EXPECT_EQ(Lookup3("Four score and seven years ago", 0), 0x17770551u);
  EXPECT_EQ(Lookup3("Four score and seven years ago", 1), 0xCD628161u);
  const Variant abc = TZCLHashBobJenkins::Calculate(u"abc", nullptr);  // 6 UTF-16 bytes
  EXPECT_EQ(abc.VarType(), varInteger);
  EXPECT_EQ(abc.AsInteger(), -66578976);
  // A null pointer is accepted together with length 0 and hashes like the empty string.
  EXPECT_EQ(TZCLHashBobJenkins::Calculate(nullptr, 0).AsInteger(), static_cast<Integer>(0xDEADBEEF));
}

TEST(Hashes, Md5Rfc1321Suite) {
  const char* suite[][2] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (auto& v : suite) EXPECT_EQ(Md5(v[0]), v[1]) << v[0];
  // Updates of every split give the same digest as one call.
  const std::string text = suite[6][0];
  // The 80-byte text is cut at 0, 7, 14 and so on up to 77. A cut at 63 leaves the second call to
  // finish the first block, while one at 70 finishes it in the first call.
  for (size_t split = 0; split <= text.size(); split += 7) {
    TZCLHashState state;
    TZCLHashMD5::Initialize(state);
    TZCLHashMD5::Update(state, text.data(), static_cast<Integer>(split));
    TZCLHashMD5::Update(state, text.data() + split, static_cast<Integer>(text.size() - split));
    std::array<Byte, 16> digest;
    TZCLHashMD5::Finalize(state, digest);
    EXPECT_EQ(digest[0], 0x57);
    EXPECT_EQ(digest[15], 0x7a);
  }
  // 1000000 bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
  EXPECT_EQ(Md5(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

// Against libcrypto's digest: every length across the padding boundaries, and a long input fed
// in pieces that start and end inside blocks.
TEST(Hashes, Md5MatchesLibcrypto) {
  std::vector<Byte> data(5000);
  uint32_t x = 99;
  for (auto& b : data) b = static_cast<Byte>((x = x * 1103515245 + 12345) >> 24);
  auto reference = [&](size_t Offset, size_t Size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data() + Offset, Size, digest, &length, EVP_md5(), nullptr);
    return TBytes(digest, digest + length);
  };
  // Piece must be above zero or the loop would not end. For Size 0 no Update runs at all, so
  // finalizing a fresh state is covered too.
  auto ours = [&](size_t Offset, size_t Size, size_t Piece) {
    TZCLHashState state;
    TZCLHashMD5::Initialize(state);
    for (size_t done = 0; done < Size; done += Piece)
      TZCLHashMD5::Update(state, data.data() + Offset + done, static_cast<Integer>(std::min(Piece, Size - done)));
    TBytes digest;
    TZCLHashMD5::FinalizeToBytes(state, digest);
    return digest;
  };
  // Pieces of 1000 exceed these sizes, so each input goes in as one call. The range crosses 55/56
  // and 63/64, where the padding spills into another block or a block fills up; offset 3 shifts
  // the data off its alignment.
  for (size_t size = 0; size <= 200; ++size)
    for (size_t offset : {0, 3}) EXPECT_EQ(ours(offset, size, 1000), reference(offset, size)) << size << " " << offset;
  for (size_t piece : {1, 7, 55, 56, 63, 64, 65, 200, 1000, 4999})
    EXPECT_EQ(ours(1, 4999, piece), reference(1, 4999)) << piece;
}

TEST(Hashes, TextAndStreamFeeding) {
  TZCLHashState state;
  TZCLHashMD5::Initialize(state);
  TZCLHashMD5::Update(state, u"abc");  // UTF-8: 3 bytes
  EXPECT_EQ(StringToUTF8(TZCLHashMD5::Finalize(state).AsString()), "900150983cd24fb0d6963f7d28e17f72");
  // Update turned the text into UTF-8, but Calculate hashes its UTF-16 code units, so the same
  // text gives another digest here.
  EXPECT_NE(TZCLHashMD5::Calculate(u"abc", nullptr).AsString(), TZCLHashMD5::Calculate("abc", 3).AsString());

  TMemoryStream memory;
  memory.WriteBuffer("xxxx123456789", 13);
  // Hashing starts at the current position, so the four x bytes are left out; afterwards the
  // position is back at 4.
  memory.SetPosition(4);
  TZCLHashCRC32::Initialize(state);
  TZCLHashCRC32::UpdateFromStream(state, &memory, nullptr);
  EXPECT_EQ(TZCLHashCRC32::Finalize(state).AsInt64(), 0x89A1897F);
  EXPECT_EQ(memory.GetPosition(), 4);
  // A memory stream is one Update even when nothing is left: the chained hash still mixes its seed.
  memory.SetPosition(memory.GetSize());
  TZCLHashBobJenkins::Initialize(state);
  TZCLHashBobJenkins::UpdateFromStream(state, &memory, nullptr);
  EXPECT_EQ(TZCLHashBobJenkins::Finalize(state).AsInteger(), static_cast<Integer>(0xDEADBEEF));

  TMemoryStream big;
  std::string data(1000, 'q');
  big.WriteBuffer(data.data(), 1000);
  TZCLStreamWrapper plain(&big, soReference);
  // Writing left the position at the end, and without the rewind there would be nothing to hash.
  plain.SetPosition(0);
  std::vector<Single> progress;
  TZCLHashMD5::Initialize(state);
  TZCLHashMD5::UpdateFromStream(state, &plain, [&](TObject*, Single p) { progress.push_back(p); });
  EXPECT_EQ(TZCLHashMD5::Finalize(state).AsString(), TZCLHashMD5::Calculate(data.data(), 1000).AsString());
  // The 1000 bytes are reported in four steps, and the last one must be 100 percent.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_FLOAT_EQ(progress.back(), 100.0f);
}

TEST(Hashes, ElfHash) {
  EXPECT_EQ(ElfHash(u"FooBarBazToto"), 0x5ec3e8fu);
  // Each step shifts by four bits and adds the character: 0x61, then 0x610 + 0x62 = 0x672, then
  // 0x6720 + 0x63 = 0x6783.
  EXPECT_EQ(ElfHash(u"abc"), 0x6783u);
  EXPECT_EQ(ElfHash(u"abc", true), 0x4563u);
  EXPECT_EQ(ElfHash(u"ABC"), 0x4563u);
  // The top four bits are folded back and cleared, so even a long text stays within 28 bits.
  EXPECT_EQ(ElfHash(String(100, u'z')) & 0xF0000000u, 0u);
  // Ignoring case hashes the locale's upper case, also where it is not ASCII's.
  for (const Char* text : {u"Section12", u"stra\u00DFe", u"\u00FCber", u""})
    EXPECT_EQ(ElfHash(text, true), ElfHash(AnsiUpperCase(text))) << StringToUTF8(text);
  // The default locale is shared by the whole process and has to be put back for later tests. The
  // checks in between are EXPECT, which do not return early, so the restoring call is still
  // reached.
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  // Turkish upper-cases i to the dotted capital U+0130, so a shortcut through ASCII would give
  // another hash here.
  EXPECT_EQ(ElfHash(u"file", true), ElfHash(u"F\u0130LE"));
  EXPECT_EQ(ElfHash(u"Key0", true), ElfHash(u"KEY0"));
  icu::Locale::setDefault(saved, status);
}
