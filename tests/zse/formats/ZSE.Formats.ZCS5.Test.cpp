/*
 * Skins are saved as ZCS5 packages and read back, and packages from a second writer, which works
 * from the byte layout alone, are read as well. That writer keeps an error shared by the saving
 * and loading code from cancelling itself out. The damage tests compute the offset of a field,
 * write a false value there under the same key scrambling, and expect either an error on load or
 * one when the entry is first used. Loading goes through the skin manager, whereas saving calls
 * the format directly.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.ZLib.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"

namespace {

// The deleter is a function pointer, so each construction has to pass &Free along with the object.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Reads from the start whatever the current position, and leaves the stream at its end.
std::vector<Byte> Bytes(TStream* Stream) {
  std::vector<Byte> result(static_cast<size_t>(Stream->GetSize()));
  Stream->SetPosition(0);
  if (!result.empty()) Stream->ReadBuffer(result.data(), static_cast<Integer>(result.size()));
  return result;
}

// The container's stream is used only between lock and unlock; the bytes are copied out so that
// they stay valid afterwards.
std::vector<Byte> FileBytes(TZSESkinFile* File) {
  TStream* stream = File->GetData()->LockStream();
  std::vector<Byte> result = Bytes(stream);
  File->GetData()->UnlockStream();
  return result;
}

// The stream is handed back at position 0, ready to be loaded.
TOwned<TMemoryStream> Save(TZSESkin* Skin) {
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  TZSESkinFormatZCS5::StaticClass()->Save(stream.get(), Skin, nullptr);
  stream->SetPosition(0);
  return stream;
}

// Through the registry, as the engine reads packages.
TOwned<TZSESkin> Load(TStream* Stream) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  Stream->SetPosition(0);
  TZSESkinManager::LoadFromStream(Stream, skin.get());
  return skin;
}

// The data is written inside the callback, into the stream that the file list supplies; empty data
// writes nothing but still adds a file.
void AddFile(TZSESkin* Skin, const String& Name, TZSESkinFileKind Kind, const std::string& Data) {
  Skin->GetFiles()->Add(Name, Kind, [&](TStream* Stream) {
    if (!Data.empty()) Stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
  });
}

TEST(SkinPackageZCS5, SavedSkinReadsBackIdentical) {
  struct TCase {
    const char* Label;
    std::vector<std::pair<TZSESkinFileKind, std::string>> Files;
  };
  const std::string big(200000, 'q');
  const TCase cases[] = {
      {"no files", {}},
      {"one of each kind, kind 0 and an unknown kind",
       {{0, "raw"},
        {1, "image bytes"},
        {2, "<set/>"},
        {3, "<skin/>"},
        {4, "font"},
        {5, "BM"},
        {6, "[a]"},
        {7, "script"},
        {8, "text"},
        {9, "passes through"}}},
      {"same name in several kinds, empty and large data", {{3, ""}, {7, big}, {1, ""}, {8, big}}},
  };
  for (const TCase& c : cases) {
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    skin->GetDetails()->SetName(u"Ocean");
    skin->GetDetails()->SetAuthor(u"Me");
    skin->GetDetails()->SetDescription(u"Waves\r\nand foam");
    skin->GetDetails()->SetVersion(500);
    // Only the second case has ten files, so it alone also carries a 3 by 2 preview.
    if (c.Files.size() == 10) {
      skin->GetDetails()->GetPreview()->SetSize(3, 2);
      skin->GetDetails()->GetPreview()->SetPixelFormat(TPixelFormat::pf32bit);
    }
    // All files share one name, so a file has to be identified by name and kind together.
    for (const auto& [kind, data] : c.Files) AddFile(skin.get(), u"Same", kind, data);
    TOwned<TMemoryStream> stream = Save(skin.get());
    TOwned<TZSESkin> loaded = Load(stream.get());

    TZSESkinDetails* details = loaded->GetDetails();
    EXPECT_EQ(details->GetName(), u"Ocean") << c.Label;
    EXPECT_EQ(details->GetAuthor(), u"Me");
    EXPECT_EQ(details->GetDescription(), u"Waves\r\nand foam");
    EXPECT_EQ(details->GetVersion().Number, 500);
    EXPECT_EQ(details->GetPreview()->GetWidth(), skin->GetDetails()->GetPreview()->GetWidth()) << c.Label;
    ASSERT_EQ(loaded->GetFiles()->GetCount(), skin->GetFiles()->GetCount()) << c.Label;
    // Files are compared by index, so their order must survive the round trip too.
    for (Integer i = 0; i < skin->GetFiles()->GetCount(); ++i) {
      TZSESkinFile* a = skin->GetFiles()->GetItem(i);
      TZSESkinFile* b = loaded->GetFiles()->GetItem(i);
      EXPECT_EQ(a->GetName(), b->GetName());
      EXPECT_EQ(a->GetKind(), b->GetKind());
      // The size is asked for before the loaded file is first locked, so it has to be right
      // without the data having been read through a lock.
      EXPECT_EQ(b->GetSize(), a->GetSize());
      EXPECT_EQ(FileBytes(a), FileBytes(b)) << c.Label << " kind " << int(a->GetKind());
    }
    // Images are stored as they are, everything else compressed: the big text shrinks.
    if (c.Files.size() == 4) { EXPECT_LT(stream->GetSize(), 10000); }

    // The details alone.
    TOwned<TZSESkinDetails> only(Create<TZSESkinDetails>(), &Free);
    stream->SetPosition(0);
    TZSESkinManager::Load(stream.get(), nullptr, only.get());
    EXPECT_EQ(only->GetName(), u"Ocean");
    EXPECT_EQ(only->GetVersion().Number, 500);
  }
}

// ---- an independent writer ------------------------------------------------------------------

struct TEntry {
  std::u16string Name;
  Byte Kind;
  // The plain bytes; WritePackage packs them itself when Compression is 1.
  std::string Data;
  Byte Compression;  // 0 stored, 1 zlib, other values as they are
};

// Writes the lowest byte first: 500 is 0x1F4 and becomes F4 01 00 00. The cast to unsigned gives
// negative values their two's complement bytes.
void PutInt(std::vector<Byte>& Out, int32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<Byte>(static_cast<uint32_t>(Value) >> (8 * i)));
}

// The length counts UTF-16 units, not bytes, and has two bytes, so a text may hold at most 65535
// units.
void PutText(std::vector<Byte>& Out, const std::u16string& Text) {
  Out.push_back(static_cast<Byte>(Text.size()));
  Out.push_back(static_cast<Byte>(Text.size() >> 8));
  for (char16_t c : Text) {
    Out.push_back(static_cast<Byte>(c));
    Out.push_back(static_cast<Byte>(c >> 8));
  }
}

// A package written from the byte layout alone: every body byte at file offset p is XORed with
// Key[p mod L].
std::vector<Byte> WritePackage(const std::vector<Byte>& Key, const std::vector<TEntry>& Entries, Byte Method = 0,
                               int32_t Version = 500) {
  std::vector<Byte> out = {'Z', 'C', 'S', '5', 0};
  PutInt(out, Version);
  out.push_back(Method);
  out.push_back(static_cast<Byte>(Key.size()));
  out.insert(out.end(), Key.begin(), Key.end());
  // The header up to here, 11 bytes plus the key, stays plain, because a reader needs the key
  // before it can unscramble anything.
  const size_t bodyStart = out.size();
  std::vector<Byte> details;
  PutText(details, u"Indie");
  // The blanks and the tab are there to be trimmed by the reader.
  PutText(details, u"  Author\t");
  PutText(details, u"Desc");
  details.push_back(0);
  PutInt(out, static_cast<int32_t>(details.size()));
  out.insert(out.end(), details.begin(), details.end());
  PutInt(out, static_cast<int32_t>(Entries.size()));
  for (const TEntry& e : Entries) {
    PutText(out, e.Name);
    out.push_back(e.Kind);
    // This is the unpacked size for both compressions; a packed entry has its packed size as a
    // second number after the compression byte.
    PutInt(out, static_cast<int32_t>(e.Data.size()));
    out.push_back(e.Compression);
    if (e.Compression == 1) {
      // compressBound gives the worst case for the buffer. compress2 then sets packedSize to the
      // real length, and only that many bytes are copied.
      uLongf packedSize = compressBound(e.Data.size());
      std::vector<Byte> packed(packedSize);
      compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(e.Data.data()), e.Data.size(), 6);
      PutInt(out, static_cast<int32_t>(packedSize));
      out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    } else {
      out.insert(out.end(), e.Data.begin(), e.Data.end());
    }
  }
  // The key index comes from the offset in the file, not in the body: with a 16-byte key the body
  // starts at 27 and its first byte uses Key[11]. An empty key is skipped, as the remainder would
  // divide by zero.
  if (!Key.empty())
    for (size_t p = bodyStart; p < out.size(); ++p) out[p] ^= Key[p % Key.size()];
  return out;
}

TOwned<TMemoryStream> Stream(const std::vector<Byte>& Data) {
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  if (!Data.empty()) stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
  stream->SetPosition(0);
  return stream;
}

TEST(SkinPackageZCS5, ReadsPackagesOfAnIndependentWriter) {
  // The last two entries turn the usual choice round, a stored text and a packed image, so the
  // reader must follow the compression byte and not the kind.
  const std::vector<TEntry> entries = {
      {u"Schema", 3, "<skin target=\"500\"/>", 1},
      {u"Logo", 1, "pixels", 0},
      {u"Notes", 8, std::string(5000, 'n'), 0},
      {u"Compressed image", 1, "zipped pixels", 1},
  };
  // 255 is the longest key that the single length byte can state.
  for (size_t keyLength : {1u, 16u, 255u}) {
    std::vector<Byte> key(keyLength);
    // As 37 is odd, the bytes do not repeat within 255 positions, so a wrong key index gives wrong
    // data instead of passing by chance.
    for (size_t i = 0; i < keyLength; ++i) key[i] = static_cast<Byte>(i * 37 + 11);
    TOwned<TMemoryStream> stream = Stream(WritePackage(key, entries));
    TOwned<TZSESkin> skin = Load(stream.get());
    EXPECT_EQ(skin->GetDetails()->GetName(), u"Indie") << keyLength;
    EXPECT_EQ(skin->GetDetails()->GetAuthor(), u"Author") << "trimmed";
    ASSERT_EQ(skin->GetFiles()->GetCount(), 4) << keyLength;
    for (const TEntry& e : entries) {
      TZSESkinFile* file = nullptr;
      ASSERT_TRUE(skin->GetFiles()->Find(String(e.Name), e.Kind, file));
      EXPECT_EQ(file->GetSize(), static_cast<Int64>(e.Data.size()));
      const std::vector<Byte> data = FileBytes(file);
      EXPECT_EQ(std::string(data.begin(), data.end()), e.Data) << keyLength;
    }
  }
}

TEST(SkinPackageZCS5, BadPackagesFailClearly) {
  const std::vector<Byte> key(16, 0x5A);
  // Expects the load to throw and returns how many files the skin holds afterwards. A null message
  // accepts the text of whichever Exception arrives.
  auto expectMessage = [](const std::vector<Byte>& Data, const char16_t* Message, const char* Label) {
    TOwned<TMemoryStream> stream = Stream(Data);
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    try {
      TZSESkinManager::LoadFromStream(stream.get(), skin.get());
      // A non-fatal failure is used because FAIL returns without a value, which a lambda returning
      // a count does not allow.
      ADD_FAILURE() << Label << ": no error";
    } catch (const Exception& e) {
      if (Message) { EXPECT_EQ(e.GetMessage(), Message) << Label; }
    }
    return skin->GetFiles()->GetCount();
  };
  EXPECT_EQ(expectMessage(WritePackage(key, {}, 1), u"Binary stream has been corrupted", "method 1"), 0);
  // The entries before the bad one stay.
  EXPECT_EQ(expectMessage(WritePackage(key, {{u"A", 8, "a", 0}, {u"B", 8, "b", 2}}), u"Unsupported compression is used",
                          "compression 2"),
            1);
  expectMessage(WritePackage({}, {}), nullptr, "key length 0");

  // Counts and sizes beyond the end fail before anything that large is allocated.
  const std::vector<Byte> good = WritePackage(key, {{u"A", 8, "abc", 0}, {u"Z", 3, "xyz", 1}});
  const size_t bodyStart = 11 + key.size();
  // Writes Value so that it reads correctly after unscrambling, using the key byte for each
  // absolute offset. Data is a copy, so the good package stays intact for the next case.
  auto patchInt = [&](std::vector<Byte> Data, size_t Offset, int32_t Value) {
    for (int i = 0; i < 4; ++i)
      Data[Offset + static_cast<size_t>(i)] =
          static_cast<Byte>(static_cast<uint32_t>(Value) >> (8 * i)) ^ key[(Offset + static_cast<size_t>(i)) % 16];
    return Data;
  };
  // Length and text of "Indie", of the untrimmed author with 9 units, and of "Desc", then the
  // closing byte: 43 in all.
  const size_t detailsSize = 2 + 10 + 2 + 18 + 2 + 8 + 1;
  const size_t countAt = bodyStart + 4 + detailsSize;
  // After the count come the name length, the one-letter name and the kind: 74 + 9 = 83.
  const size_t sizeAt = countAt + 4 + 2 + 2 + 1;
  for (int32_t value : {0x7FFFFFFF, -1, -100000}) {
    expectMessage(patchInt(good, bodyStart, value), u"Stream read error", "details size");
    expectMessage(patchInt(good, countAt, value), u"Stream read error", "entry count");
  }
  // Only a positive size is tried here, since a negative one has a meaning of its own for stored
  // entries.
  expectMessage(patchInt(good, sizeAt, 0x7FFFFFFF), u"Stream read error", "entry size");
  // The unpacked size of the compressed entry, after "abc" and the second entry's name and kind.
  for (int32_t value : {-1, INT32_MIN})
    expectMessage(patchInt(good, sizeAt + 4 + 1 + 3 + 2 + 2 + 1, value), u"Stream read error", "unpacked size");
  // Cuts run from an empty stream upwards in steps of 7, so they fall in the header, the key, the
  // details and the entries.
  for (size_t cut = 0; cut < good.size(); cut += 7)
    expectMessage(std::vector<Byte>(good.begin(), good.begin() + static_cast<long>(cut)), nullptr, "truncated");
}

TEST(SkinPackageZCS5, EngineVersionKeepsAllThirtyTwoBits) {
  const std::vector<Byte> key(16, 0x3C);
  // 0x000101C2 splits into the low word 0x01C2, which is 450, and the high word 1.
  TOwned<TMemoryStream> stream = Stream(WritePackage(key, {}, 0, 0x000101C2));
  TOwned<TZSESkin> skin = Load(stream.get());
  EXPECT_EQ(skin->GetDetails()->GetVersion().Number, 450);
  EXPECT_EQ(skin->GetDetails()->GetVersion().Reserved, 1);
  TOwned<TMemoryStream> saved = Save(skin.get());
  const std::vector<Byte> bytes = Bytes(saved.get());
  ASSERT_GE(bytes.size(), 9u);
  // The version stands at offsets 5 to 8, behind the signature, lowest byte first and unscrambled.
  EXPECT_EQ(std::vector<Byte>(bytes.begin() + 5, bytes.begin() + 9), (std::vector<Byte>{0xC2, 0x01, 0x01, 0x00}));
  TOwned<TZSESkinDetails> details(Create<TZSESkinDetails>(), &Free);
  saved->SetPosition(0);
  TZSESkinManager::Load(saved.get(), nullptr, details.get());
  EXPECT_EQ(details->GetVersion().ToInteger(), 0x000101C2);
}

TEST(SkinPackageZCS5, NegativeStoredSizeTakesTheRestOfThePackage) {
  const std::vector<Byte> key(16, 0x77);
  std::vector<Byte> data = WritePackage(key, {{u"Tail", 8, "the rest", 0}});
  // Counted back from the end: 8 bytes of data, the compression byte and the 4-byte size.
  const size_t sizeAt = data.size() - 8 - 1 - 4;
  for (int32_t value : {-1, -100000, INT32_MIN}) {
    for (size_t i = 0; i < 4; ++i)
      data[sizeAt + i] = static_cast<Byte>(static_cast<uint32_t>(value) >> (8 * i)) ^ key[(sizeAt + i) % 16];
    TOwned<TMemoryStream> stream = Stream(data);
    TOwned<TZSESkin> skin = Load(stream.get());
    ASSERT_EQ(skin->GetFiles()->GetCount(), 1) << value;
    EXPECT_EQ(skin->GetFiles()->GetItem(0)->GetSize(), 8) << value;
    const std::vector<Byte> bytes = FileBytes(skin->GetFiles()->GetItem(0));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the rest") << value;
  }
}

// A stated unpacked size that the packed data does not inflate to is damage, found on first use:
// too small runs out of room, larger than the data is short of it.
TEST(SkinPackageZCS5, WrongUnpackedSizeFailsOnFirstUse) {
  const std::vector<Byte> key(16, 0x21);
  const std::string text(553, 't');
  std::vector<Byte> data = WritePackage(key, {{u"Doc", 3, text, 1}});
  // The size field stands after the name (2 + 6 bytes) and the kind byte of the only entry.
  const size_t sizeAt = 11 + 16 + 4 + (2 + 10 + 2 + 18 + 2 + 8 + 1) + 4 + 8 + 1;
  // The text has 553 bytes. 617 and 0x7FFFFFFF ask for more than the data yields, while 552 is too
  // small by a single byte.
  const std::pair<int32_t, const char16_t*> cases[] = {
      {617, u"Unpack Error"}, {0x7FFFFFFF, u"Unpack Error"}, {552, u"buffer error"}, {100, u"buffer error"}};
  for (const auto& [value, message] : cases) {
    for (size_t i = 0; i < 4; ++i)
      data[sizeAt + i] = static_cast<Byte>(static_cast<uint32_t>(value) >> (8 * i)) ^ key[(sizeAt + i) % 16];
    TOwned<TMemoryStream> stream = Stream(data);
    // Loading has to succeed with the wrong size, because a compressed entry is not inflated until
    // it is locked.
    TOwned<TZSESkin> skin = Load(stream.get());
    ASSERT_EQ(skin->GetFiles()->GetCount(), 1);
    try {
      skin->GetFiles()->GetItem(0)->GetData()->LockStream();
      skin->GetFiles()->GetItem(0)->GetData()->UnlockStream();
      ADD_FAILURE() << value << ": no error";
    } catch (const EZDecompressionError& e) {
      EXPECT_EQ(e.GetMessage(), message) << value;
    }
  }
}

// A stated unpacked size of 0 leaves the size to the data: the entry reports what it unpacks to,
// before its first use and after.
TEST(SkinPackageZCS5, UnstatedUnpackedSizeIsCounted) {
  const std::vector<Byte> key(16, 0x42);
  std::vector<Byte> data = WritePackage(key, {{u"Doc", 3, "sixsix", 1}, {u"Nil", 8, "", 1}});
  const size_t sizeAt = 11 + 16 + 4 + (2 + 10 + 2 + 18 + 2 + 8 + 1) + 4 + 8 + 1;
  // A zero XORed with the key leaves the key byte itself, so the size reads as 0 once unscrambled.
  for (size_t i = 0; i < 4; ++i) data[sizeAt + i] = Byte(0) ^ key[(sizeAt + i) % 16];
  // Both orders are tried: the size asked for before any unpacking, and after a lock has already
  // inflated the data.
  for (bool lockFirst : {false, true}) {
    TOwned<TMemoryStream> stream = Stream(data);
    TOwned<TZSESkin> skin = Load(stream.get());
    TZSESkinFile* doc = nullptr;
    TZSESkinFile* nil = nullptr;
    ASSERT_TRUE(skin->GetFiles()->Find(u"Doc", 3, doc) && skin->GetFiles()->Find(u"Nil", 8, nil));
    if (lockFirst) {
      EXPECT_EQ(FileBytes(doc).size(), 6u);
    }
    EXPECT_EQ(doc->GetSize(), 6) << lockFirst;
    const std::vector<Byte> bytes = FileBytes(doc);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sixsix");
    EXPECT_EQ(nil->GetSize(), 0);
    EXPECT_TRUE(FileBytes(nil).empty());
  }
}

TEST(SkinPackageZCS5, DamagedEntryFailsOnFirstUseNotOnLoad) {
  const std::vector<Byte> key(16, 0x11);
  std::vector<Byte> data = WritePackage(key, {{u"Doc", 3, std::string(300, 'x'), 1}});
  // The entry is the last one, so the file ends with zlib's 4-byte checksum, and the sixth byte
  // from the end lies just before it, in the deflate data. Flipping bits in the scrambled byte
  // flips the same bits in the plain one.
  data[data.size() - 6] ^= 0xFF;  // inside the deflate data
  TOwned<TMemoryStream> stream = Stream(data);
  TOwned<TZSESkin> skin = Load(stream.get());
  TZSESkinFile* file = skin->GetFiles()->GetItem(0);
  // The stated size is reported without inflating, so the damage does not show yet.
  EXPECT_EQ(file->GetSize(), 300);
  EXPECT_ANY_THROW(file->GetData()->LockStream());
}

// Claims a size other than the bytes it holds.
class TLyingContainer : public TInterfacedObject, public IZCLStreamContainer {
  RTL_INTERFACES(TInterfacedObject, IZCLStreamContainer)
 public:
  TLyingContainer() : FStream(Create<TMemoryStream>()) { FStream->WriteBuffer("12345", 5); }
  ~TLyingContainer() override { Free(FStream); }
  Int64 GetSize() override { return 100; }
  TStream* LockStream() override {
    // Rewinds on each lock, as the same stream is handed out again and an earlier reader may have
    // left it at the end.
    FStream->SetPosition(0);
    return FStream;
  }
  // Nothing to release: the stream belongs to the container until its destructor frees it.
  void UnlockStream() override {}

 private:
  TMemoryStream* FStream;
};

TEST(SkinPackageZCS5, WritesTheSizeOfTheBytesWritten) {
  // An image is stored and a document is compressed, so both ways of writing an entry are covered.
  for (TZSESkinFileKind kind : {sfkImage, sfkDocument}) {
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    skin->GetFiles()->Add(u"Odd", kind, IPtr<IZCLStreamContainer>(Create<TLyingContainer>()));
    // The second file shows a wrong size at once: if 100 were written for 5 bytes, the reader
    // would take this entry as part of the first one's data.
    AddFile(skin.get(), u"Zed", sfkText, "after");
    TOwned<TMemoryStream> stream = Save(skin.get());
    TOwned<TZSESkin> loaded = Load(stream.get());
    ASSERT_EQ(loaded->GetFiles()->GetCount(), 2);
    EXPECT_EQ(loaded->GetFiles()->GetItem(0)->GetSize(), 5);
    const std::vector<Byte> after = FileBytes(loaded->GetFiles()->GetItem(1));
    EXPECT_EQ(std::string(after.begin(), after.end()), "after");
  }
}

TEST(SkinPackageZCS5, TooLongTextsRaiseOnWrite) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  // 65536 is the first length that two bytes cannot hold; cut to 16 bits it would be written as 0.
  AddFile(skin.get(), String(65536, u'n'), sfkText, "x");
  TOwned<TMemoryStream> stream(Create<TMemoryStream>(), &Free);
  EXPECT_THROW(TZSESkinFormatZCS5::StaticClass()->Save(stream.get(), skin.get(), nullptr), EWriteError);
  // Removes the long name, so that the description alone can cause the next error.
  skin->GetFiles()->Clear();
  skin->GetDetails()->SetDescription(String(70000, u'd'));
  EXPECT_THROW(TZSESkinFormatZCS5::StaticClass()->Save(stream.get(), skin.get(), nullptr), EWriteError);
  // The longest text that fits is kept whole.
  skin->GetDetails()->SetDescription(String(65535, u'd'));
  TOwned<TMemoryStream> ok = Save(skin.get());
  EXPECT_EQ(Load(ok.get())->GetDetails()->GetDescription().size(), 65535u);
}

}  // namespace
