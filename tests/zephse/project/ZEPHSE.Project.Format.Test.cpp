/*
 * Checks the project format by round trips, by exact bytes and by hand-built files of generations
 * 1 to 5, then the stream that reads a project file at once. Saves go through the newest format's
 * class, loads through the skin manager, which gets nothing but the stream to tell the generations
 * apart. A generation-5 file has a 13-byte head (signature, generation byte, version, checksum),
 * then the details, an entry count and the entries. Small helpers put bodies together piece by
 * piece, so that a count or size can lie while the checksum still fits. The last test changes
 * files between a read ahead and the making of its stream.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ProjectTestSupport.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zephse/project/ZEPHSE.Project.Format.h"

namespace {

// Calls the newest format's class directly, while Load leaves the choice of the reader to the
// manager; a round trip therefore also tests that the saved head is recognised.
TOwned<TMemoryStream> Save(TZSESkin* Skin) {
  auto stream = Make<TMemoryStream>();
  TZEPHSEProjectFormat::StaticClass()->Save(stream.get(), Skin, nullptr);
  return stream;
}

// The local stream is gone when this returns, so a later look at a file's data needs a skin that
// manages without it. When the load throws, the owning pointer frees the skin.
TOwned<TZSESkin> Load(const TBytesVec& Bytes) {
  TCustomMemoryStream stream(Bytes.data(), NativeInt(Bytes.size()));
  auto skin = Make<TZSESkin>();
  TZSESkinManager::LoadFromStream(&stream, skin.get());
  return skin;
}

// The message of what loading the bytes raises; empty when it loads.
std::string LoadError(const TBytesVec& Bytes) {
  try {
    Load(Bytes);
  } catch (const Exception& E) {
    return StringToUTF8(E.GetMessage());
  }
  return "";
}

// Version 500 is 0x01F4, stored low byte first as F4 01 00 00. After those nine bytes an empty
// project holds only zeros: four bytes of checksum, three text lengths of two, a preview flag of
// one and a file count of four, 9 + 4 + 6 + 1 + 4 = 24. The checksum of such an all-zero body is
// zero as well.
TEST(ProjectFormat, EmptyAndNamedProjectsHaveTheirExactBytes) {
  auto skin = Make<TZSESkin>();
  skin->GetDetails()->SetVersion(SkinEngineVersion);
  TBytesVec expected{0x5A, 0x43, 0x53, 0x4A, 0x05, 0xF4, 0x01, 0x00, 0x00};
  expected.resize(24, 0);
  EXPECT_EQ(StreamBytes(Save(skin.get()).get()), expected);

  skin->GetDetails()->SetName(u"Nice");
  const TBytesVec named = StreamBytes(Save(skin.get()).get());
  // Four characters of two bytes add 8 to the 24. The checksum in bytes 9 to 12 is pinned, so a
  // change to how it is computed or to the range it covers shows here.
  ASSERT_EQ(named.size(), 32u);
  EXPECT_EQ(TBytesVec(named.begin() + 9, named.begin() + 13), (TBytesVec{0x58, 0x9B, 0x11, 0x33}));
}

TEST(ProjectFormat, SavedProjectReadsBackWithDetailsFilesAndPreview) {
  auto skin = Make<TZSESkin>();
  TZSESkinDetails* details = skin->GetDetails();
  details->SetVersion(SkinEngineVersion);
  details->SetName(u"Ocean");
  // The blanks around the author do not survive. They are already gone in the file, since the
  // offset of the preview below counts only the two characters of "Me".
  details->SetAuthor(u"  Me ");
  details->SetDescription(u"Waves\r\nand foam");
  // Three pixels of 24 bits make 9 bytes, which a BMP row pads to 12, so the second row comes out
  // wrong if the padding is ignored. The largest colour, 6 * 0x102030 = 0x60C120, stays clear of
  // the alpha byte.
  details->GetPreview()->SetSize(3, 2);
  for (Integer y = 0; y < 2; ++y)
    for (Integer x = 0; x < 3; ++x)
      static_cast<Cardinal*>(details->GetPreview()->ScanLine(y))[x] = 0xFF000000u | Cardinal(0x102030 * (x + 3 * y + 1));
  const std::string big(100000, 'q');
  // One file for each kind number from 0 to sfkLast, so that a kind lost or swapped on the way is
  // noticed by the lookup by name and kind below.
  for (TZSESkinFileKind kind = 0; kind <= sfkLast; ++kind) AddFile(skin.get(), u"F" + IntToStr(kind), kind, "k" + std::to_string(kind));
  AddFile(skin.get(), u"Big", sfkScript, big);
  AddFile(skin.get(), u"Empty", sfkText, "");

  // The place of the picture follows from the texts: 13 bytes of head, two length bytes before
  // each text, two bytes for each character (10, 4 and 30) and one for the flag, 64 in all.
  // Changing a text above moves it.
  const TBytesVec bytes = StreamBytes(Save(skin.get()).get());
  // The preview is stored as a 24-bit BMP right after the three texts and the flag.
  const size_t bmp = 13 + 2 + 10 + 2 + 4 + 2 + 30 + 1;
  ASSERT_GT(bytes.size(), bmp + 30);
  EXPECT_EQ(bytes[bmp], 'B');
  // Bits per pixel stand at offset 28 of a BMP: 14 bytes of file header and 14 more into the info
  // header.
  EXPECT_EQ(bytes[bmp + 28], 24);

  auto loaded = Load(bytes);
  EXPECT_EQ(loaded->GetDetails()->GetName(), u"Ocean");
  EXPECT_EQ(loaded->GetDetails()->GetAuthor(), u"Me");
  EXPECT_EQ(loaded->GetDetails()->GetDescription(), u"Waves\r\nand foam");
  EXPECT_EQ(loaded->GetDetails()->GetVersion(), SkinEngineVersion);
  TZCLBitmap* preview = loaded->GetDetails()->GetPreview();
  ASSERT_EQ(preview->GetWidth(), 3);
  ASSERT_EQ(preview->GetHeight(), 2);
  // A 24-bit picture carries no alpha, so only the three colour bytes are compared.
  for (Integer y = 0; y < 2; ++y)
    for (Integer x = 0; x < 3; ++x)
      EXPECT_EQ(static_cast<Cardinal*>(preview->ScanLine(y))[x] & 0xFFFFFF, Cardinal(0x102030 * (x + 3 * y + 1)) & 0xFFFFFF);
  ASSERT_EQ(loaded->GetFiles()->GetCount(), skin->GetFiles()->GetCount());
  // Files are compared by name and kind, not by index, so the order in the loaded skin is not
  // pinned here.
  for (Integer i = 0; i < skin->GetFiles()->GetCount(); ++i) {
    TZSESkinFile* file = skin->GetFiles()->GetItem(i);
    EXPECT_EQ(FileText(loaded.get(), file->GetName(), file->GetKind()),
              FileText(skin.get(), file->GetName(), file->GetKind()));
  }
}

// Flips one bit in each byte after the signature and the generation byte. Bytes 5 to 8, the
// version, lie outside the checksum, so the load succeeds with another version; from byte 9 on,
// the stored checksum included, it has to fail.
TEST(ProjectFormat, AChangedByteFailsTheChecksumExceptInTheVersionField) {
  auto skin = Make<TZSESkin>();
  skin->GetDetails()->SetVersion(450);
  skin->GetDetails()->SetName(u"Nice");
  AddFile(skin.get(), u"Schema", sfkDocument, "<skin/>");
  const TBytesVec bytes = StreamBytes(Save(skin.get()).get());
  for (size_t at = 5; at < bytes.size(); ++at) {
    TBytesVec changed = bytes;
    changed[at] ^= 0x40;
    if (at < 9) {
      auto loaded = Load(changed);
      // Joins the low and high words of the version. A flip in byte 5 turns 450 (0x01C2) into
      // 0x0182, 386; one in byte 7 leaves Number at 450 and shows only in Reserved.
      EXPECT_NE(loaded->GetDetails()->GetVersion().Number + (loaded->GetDetails()->GetVersion().Reserved << 16), 450)
          << at;
      EXPECT_EQ(FileText(loaded.get(), u"Schema", sfkDocument), "<skin/>");
    } else {
      EXPECT_EQ(LoadError(changed), "CRC32 not matchs") << at;
    }
  }
}

// An entry is name, size, kind byte and data. The third repeats name and kind of the first and
// takes its place instead of adding a file, which leaves two; the script also named A has another
// kind and is untouched.
TEST(ProjectFormat, LaterEntryOfTheSameNameAndKindWins) {
  TBytesVec body = DetailsRecord(u"", u"", u"");
  PutInt(body, 3);
  for (auto [name, kind, data] : {std::tuple<const Char*, Byte, const char*>{u"A", 8, "first"}, {u"A", 7, "other kind"},
                                   {u"A", 8, "second"}}) {
    PutText(body, name);
    PutInt(body, Cardinal(std::strlen(data)));
    body.push_back(kind);
    PutData(body, data);
  }
  auto skin = Load(OldProject(5, body, 500));
  EXPECT_EQ(skin->GetFiles()->GetCount(), 2);
  EXPECT_EQ(FileText(skin.get(), u"A", sfkText), "second");
  EXPECT_EQ(FileText(skin.get(), u"A", sfkScript), "other kind");
}

// Generation-4 style entries: name with extension, size, data.
TBytesVec NamedEntries(std::initializer_list<std::pair<const Char*, const char*>> Entries) {
  TBytesVec bytes;
  // No kind byte is written, so the reader has to derive the kind from the extension. The size
  // comes from strlen, so data must be text without zero bytes.
  PutInt(bytes, Cardinal(Entries.size()));
  for (auto [name, data] : Entries) {
    PutText(bytes, name);
    PutInt(bytes, Cardinal(std::strlen(data)));
    PutData(bytes, data);
  }
  return bytes;
}

// Generations 2 to 4 carry the details behind their length in bytes; a generation-5 body starts
// with the details themselves.
TBytesVec LengthPrefixed(const TBytesVec& Record) {
  TBytesVec bytes;
  PutInt(bytes, Cardinal(Record.size()));
  bytes.insert(bytes.end(), Record.begin(), Record.end());
  return bytes;
}

// A is taken by value, so appending leaves the caller's vector alone and the same details serve
// each generation.
TBytesVec Concat(TBytesVec A, const TBytesVec& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

TEST(ProjectFormat, OlderGenerationsReadTheirVersionDetailsAndKinds) {
  const TBytesVec details = LengthPrefixed(DetailsRecord(u"Old", u"Ann", u"Text"));
  // A known extension is cut from the name and gives the kind, whatever its case. An unknown one
  // stays in the name, and the file becomes sfkUnknown.
  const TBytesVec entries = NamedEntries({{u"a.img", "img"}, {u"b.foo", "foo"}, {u"c.MYIMGSET", "set"}});
  struct TCase {
    Byte Generation;
    Cardinal StoredVersion;
    Word Version;
  };
  // Generations 4 and 3 report the version stored in the file. Generation 2 stores 0 here and
  // still has to come out as 350.
  for (const TCase& c : {TCase{4, 420, 420}, TCase{3, 360, 360}, TCase{2, 0, 350}}) {
    SCOPED_TRACE(c.Generation);
    auto skin = Load(OldProject(c.Generation, Concat(details, entries), c.StoredVersion));
    EXPECT_EQ(skin->GetDetails()->GetVersion(), c.Version);
    EXPECT_EQ(skin->GetDetails()->GetName(), u"Old");
    EXPECT_EQ(skin->GetDetails()->GetAuthor(), u"Ann");
    EXPECT_EQ(FileText(skin.get(), u"a", sfkImage), "img");
    EXPECT_EQ(FileText(skin.get(), u"b.foo", sfkUnknown), "foo");
    EXPECT_EQ(FileText(skin.get(), u"c", sfkImageSet), "set");
  }

  // Generation 3 version 1: details from "Info" and "Main.ini"; without them, empty.
  auto v1 = Load(OldProject(
      1, NamedEntries({{u"Main.ini", "[FILE]\r\nAuthor=Bo\r\nSkinName=Classic\r\n"}, {u"Info.txt", "About"}})));
  EXPECT_EQ(v1->GetDetails()->GetVersion(), 304);
  // Name and author come from the keys SkinName and Author in Main.ini, the description from the
  // whole text of Info.txt.
  EXPECT_EQ(v1->GetDetails()->GetName(), u"Classic");
  EXPECT_EQ(v1->GetDetails()->GetAuthor(), u"Bo");
  EXPECT_EQ(v1->GetDetails()->GetDescription(), u"About");
  auto bare = Load(OldProject(1, NamedEntries({{u"x.xml", "<a/>"}})));
  EXPECT_EQ(bare->GetDetails()->GetName(), u"");
  EXPECT_EQ(FileText(bare.get(), u"x", sfkDocument), "<a/>");
}

TEST(ProjectFormat, BadCountsSizesAndLengthsFailBeforeAllocating) {
  const TBytesVec details = DetailsRecord(u"", u"", u"");
  // Writes one entry with four data bytes, whatever Count and Size claim.
  auto gen5 = [&](Cardinal Count, Cardinal Size) {
    TBytesVec body = details;
    PutInt(body, Count);
    PutText(body, u"A");
    PutInt(body, Size);
    body.push_back(8);
    PutData(body, "data");
    return OldProject(5, body, 500);
  };
  // Writes the same details whatever length stands before them, followed by a file count of 0.
  auto gen4 = [&](Cardinal DetailsLength) {
    TBytesVec body;
    PutInt(body, DetailsLength);
    body.insert(body.end(), details.begin(), details.end());
    PutInt(body, 0);
    return OldProject(4, body, 400);
  };
  struct TCase {
    const char* Label;
    TBytesVec Bytes;
    std::string Error;
  };
  // As signed 32-bit numbers 0xFFFFFFFF is -1 and 0xFFFFFFF0 is -16; both must end in the same
  // read error as a positive number that is too large. The details length has a limit of its own,
  // tested first: 0 and 262140 get the reader's message, while 262139 passes the limit and then
  // fails for want of bytes.
  const TCase cases[] = {
      {"count beyond the bytes left", gen5(0x10000000, 4), "Stream read error"},
      {"negative count", gen5(0xFFFFFFFF, 4), "Stream read error"},
      {"size beyond the bytes left", gen5(1, 0x7FFFFFF0), "Stream read error"},
      {"negative size", gen5(1, 0xFFFFFFF0), "Stream read error"},
      {"file ends early", gen5(2, 4), "Stream read error"},
      {"sane", gen5(1, 4), ""},
      {"details length 0", gen4(0), "TZSESkinFormatZCS4.DetailsLoad fails"},
      {"details length 262,140", gen4(262140), "TZSESkinFormatZCS4.DetailsLoad fails"},
      {"details length beyond the file", gen4(262139), "Stream read error"},
      {"details length exact", gen4(Cardinal(details.size())), ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(LoadError(c.Bytes), c.Error) << c.Label;
}

TEST(ProjectFormat, OlderGenerationsAreReadOnlyAndNoFormatLoadsDetailsAlone) {
  auto skin = Make<TZSESkin>();
  auto stream = Make<TMemoryStream>();
  // Catches ENotSupportedException only, so another exception fails the test. A call that does not
  // throw gives an empty string, which matches none of the expected messages.
  auto message = [&](auto Call) -> std::string {
    try {
      Call();
    } catch (const ENotSupportedException& E) {
      return StringToUTF8(E.GetMessage());
    }
    return "";
  };
  EXPECT_EQ(message([&] { TZEPHSEProjectFormatZCS4::StaticClass()->Save(stream.get(), skin.get(), nullptr); }),
            "TZEPHSEProjectFormatZCS4.Save");
  EXPECT_EQ(message([&] { TZEPHSEProjectFormatZCS3v1::StaticClass()->Save(stream.get(), skin.get(), nullptr); }),
            "TZEPHSEProjectFormatZCS3v1.Save");
  EXPECT_EQ(message([&] { TZEPHSEProjectFormat::StaticClass()->LoadDetails(stream.get(), skin->GetDetails()); }),
            "TZEPHSEProjectFormat.LoadDetails");
  EXPECT_EQ(TZSESkinManager::GetFileMasks(), u"*.zcs5proj;*.zcs4proj;*.zcs3proj;*.zcs2;");
}

TEST(ProjectFormat, APreviewThatCannotBeDecodedIsDroppedNeverAnError) {
  const std::string folder = TestDataDir() + "/bmpsuite/b";
  if (!TestDataExists("bmpsuite/b")) GTEST_SKIP() << "no " << folder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const TBytesVec picture = ReadFileBytes(UTF8ToString(entry.path().string()));
    // The length field takes bytes 2 to 5, so a shorter file has no room for it.
    if (picture.size() < 6) continue;
    // The reader takes the picture's length from its own header: make it the file's size.
    TBytesVec bmp = picture;
    // Low byte first: a size of 0x1234 is written as 34 12 00 00. Without the right length the
    // entries behind the picture could not be found.
    for (int i = 0; i < 4; ++i) bmp[2 + i] = Byte(picture.size() >> (8 * i));
    TBytesVec body;
    PutText(body, u"N");
    PutText(body, u"");
    PutText(body, u"");
    body.push_back(1);
    body.insert(body.end(), bmp.begin(), bmp.end());
    PutInt(body, 1);
    PutText(body, u"After");
    PutInt(body, 2);
    body.push_back(8);
    PutData(body, "ok");
    SCOPED_TRACE(entry.path().filename().string());
    auto skin = Load(OldProject(5, body, 500));
    EXPECT_EQ(skin->GetDetails()->GetName(), u"N");
    // This file can only be read if loading went on exactly behind the picture, so a dropped
    // preview has not shifted the rest.
    EXPECT_EQ(FileText(skin.get(), u"After", sfkText), "ok");
    ++files;
  }
  // Without this, a folder with no usable picture would pass untested.
  EXPECT_GT(files, 0);
}


// A project read from its file at once: its files are views of the file's bytes, read-only, and
// stay readable after the stream that read them is gone; bad sizes fail as from any stream.
TEST(ProjectFormat, AFileReadAtOnceGivesReadOnlyFilesThatOutliveTheStream) {
  auto skin = Make<TZSESkin>();
  skin->GetDetails()->SetVersion(SkinEngineVersion);
  AddFile(skin.get(), u"Schema", sfkDocument, "<skin/>");
  AddFile(skin.get(), u"Big", sfkScript, std::string(100000, 'q'));
  AddFile(skin.get(), u"Empty", sfkText, "");
  TTempFolder folder;
  const String gen5 = folder.Path() + u"a.zcs5proj";
  WriteFileBytes(gen5, StreamBytes(Save(skin.get()).get()));
  const String gen4 = folder.Path() + u"b.zcs4proj";
  WriteFileBytes(gen4, OldProject(4, Concat(LengthPrefixed(DetailsRecord(u"Old", u"", u"")),
                                            NamedEntries({{u"a.img", "img"}, {u"x.xml", "<a/>"}})),
                                  420));

  auto loaded = Make<TZSESkin>();
  auto older = Make<TZSESkin>();
  {
    // The inner scope destroys both streams before the first look at a file, so the reads below
    // depend on the skins keeping the bytes alive.
    TZEPHSEProjectFileStream stream(gen5);
    TZSESkinManager::LoadFromStream(&stream, loaded.get());
    TZEPHSEProjectFileStream oldStream(gen4);
    TZSESkinManager::LoadFromStream(&oldStream, older.get());
  }
  ASSERT_EQ(loaded->GetFiles()->GetCount(), 3);
  EXPECT_EQ(FileText(loaded.get(), u"Schema", sfkDocument), "<skin/>");
  EXPECT_EQ(FileText(loaded.get(), u"Big", sfkScript), std::string(100000, 'q'));
  EXPECT_EQ(FileText(loaded.get(), u"Empty", sfkText), "");
  EXPECT_EQ(FileText(older.get(), u"a", sfkImage), "img");
  EXPECT_EQ(FileText(older.get(), u"x", sfkDocument), "<a/>");

  // A write into a view fails instead of changing the bytes the other views stand on.
  TZSESkinFile* schema = nullptr;
  ASSERT_TRUE(loaded->GetFiles()->Find(u"Schema", sfkDocument, schema));
  // A locked stream has to be unlocked again; EXPECT_THROW swallows the exception, so the unlock
  // is reached.
  TStream* data = schema->GetData()->LockStream();
  EXPECT_THROW(data->WriteBuffer("x", 1), Exception);
  schema->GetData()->UnlockStream();
  EXPECT_EQ(FileText(loaded.get(), u"Schema", sfkDocument), "<skin/>");

  // The bad sizes of a generation-5 entry, as a file.
  const TBytesVec details = DetailsRecord(u"", u"", u"");
  // Far too large, negative (-16), and just one more than the four bytes present.
  for (Cardinal size : {Cardinal(0x7FFFFFF0), Cardinal(0xFFFFFFF0), Cardinal(5)}) {
    TBytesVec body = details;
    PutInt(body, 1);
    PutText(body, u"A");
    PutInt(body, size);
    body.push_back(8);
    PutData(body, "data");
    const String bad = folder.Path() + u"bad.zcs5proj";
    WriteFileBytes(bad, OldProject(5, body, 500));
    TZEPHSEProjectFileStream stream(bad);
    auto failed = Make<TZSESkin>();
    try {
      TZSESkinManager::LoadFromStream(&stream, failed.get());
      ADD_FAILURE() << size;
    } catch (const Exception& E) {
      EXPECT_EQ(E.GetMessage(), u"Stream read error") << size;
    }
  }
  EXPECT_THROW(TZEPHSEProjectFileStream(folder.Path() + u"missing.zcs5proj"), Exception);
}

}  // namespace

namespace {

// Every byte a project file stream made for FileName holds.
TBytesVec FileStreamBytes(const String& FileName) {
  // Making the stream is the moment that counts for a read ahead, so callers change the file
  // before they call this.
  TZEPHSEProjectFileStream stream(FileName);
  return StreamBytes(&stream);
}

}  // namespace

TEST(ProjectFormat, AReadStartedAheadGivesTheFileAsItIsWhenItsStreamIsMade) {
  TTempFolder folder;
  const String name = folder.Path() + u"a.zcs5proj";
  const String other = folder.Path() + u"b.zcs5proj";
  const TBytesVec first(300000, 0x11), second(300000, 0x22), shorter(1000, 0x33);
  struct TCase {
    const char* What;
    std::function<void()> Change;  // what happens to the file between the two
    TBytesVec Expected;
  };
  const TCase cases[] = {
      {"unchanged", [] {}, first},
      {"replaced by another file of its size",
       [&] {
         // Path and size stay the same while the file behind them is another, so comparing only
         // those two would give the old bytes.
         WriteFileBytes(other, second);
         std::filesystem::rename(StringToUTF8(other), StringToUTF8(name));
       },
       second},
      {"rewritten shorter", [&] { WriteFileBytes(name, shorter); }, shorter},
      {"rewritten empty", [&] { WriteFileBytes(name, {}); }, {}},
  };
  for (const TCase& c : cases) {
    // Puts the first content back, since the case before left its own.
    WriteFileBytes(name, first);
    TZEPHSEProjectFileStream::Prefetch(name);
    c.Change();
    EXPECT_EQ(FileStreamBytes(name), c.Expected) << c.What;
  }

  // A read started for another file is not taken for this one, nor kept for its own later.
  WriteFileBytes(name, first);
  WriteFileBytes(other, second);
  TZEPHSEProjectFileStream::Prefetch(other);
  EXPECT_EQ(FileStreamBytes(name), first);
  // The new content has the old size. A read ahead kept beyond the stream for the other name would
  // show here as the second content.
  WriteFileBytes(other, first);
  EXPECT_EQ(FileStreamBytes(other), first);

  // A file gone since, or never there, fails as a stream without a read ahead would.
  TZEPHSEProjectFileStream::Prefetch(name);
  std::filesystem::remove(StringToUTF8(name));
  EXPECT_THROW(FileStreamBytes(name), Exception);
  // The file is already gone, and Prefetch must return without throwing; the error belongs to the
  // making of the stream.
  TZEPHSEProjectFileStream::Prefetch(name);
  EXPECT_THROW(FileStreamBytes(name), Exception);
}
