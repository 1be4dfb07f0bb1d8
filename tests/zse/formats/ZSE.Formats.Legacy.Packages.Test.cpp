/*
 * Old skin packages are built in memory with fixture builders, loaded, and the details and files
 * that come out are compared with what went in. Three container families are covered: scrambled
 * packages with an offset table, older ones with each file's data inline, and the INI-era
 * container with its link records. The damage tests alter a size, a count or the tail of a valid
 * package and expect a particular exception, or a clipped file where the format tolerates the
 * number. Each test builds its own packages and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.ZLib.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/formats/LegacyFixtures.h"
#include "zse/formats/ZSE.Formats.Legacy.Packages.h"

using namespace legacy_test;

namespace {

TEST(LegacyPackages, ScrambledPackageReadsFilesAndDetails) {
  // The body's length is no multiple of 4, so its last bytes stay plain; a key equal to the
  // format's constant scrambles nothing.
  for (Cardinal key : {Cardinal(0x1234ABCD), Cardinal(0x51574658)}) {
    // The same content must load under both keys, which separates faults in the descrambling from
    // faults in reading the table.
    TScrambledPackage package;
    package.Key = key;
    package.Version = 0x00070000 | 450;
    package.Body = OffsetTableBody(
        {{u"Main.png", "png!"}, {u"Cover.myimg", "first"}, {u"Notes.txt", "abc"}, {u"COVER.IMG", "second"}});
    auto skin = LoadPackage(package.Build());
    TZSESkinDetails* details = skin->GetDetails();
    EXPECT_EQ(details->GetName(), u"Blue");
    EXPECT_EQ(details->GetAuthor(), u"Ann");
    EXPECT_EQ(details->GetDescription(), u"A skin");
    EXPECT_EQ(details->GetVersion().Number, 450);
    EXPECT_EQ(details->GetVersion().Reserved, 7);  // all 32 bits are kept
    // Four entries give three files: Cover.myimg and COVER.IMG both become the image "Cover",
    // since the extension is dropped and case is ignored in the name.
    EXPECT_EQ(skin->GetFiles()->GetCount(), 3);
    // Main.png keeps its full name and the unknown kind, while the names below lose their
    // extension to a kind.
    EXPECT_EQ(DataOf(skin.get(), u"Main.png", sfkUnknown), "png!");
    EXPECT_EQ(DataOf(skin.get(), u"Cover", sfkImage), "second");  // the later entry wins
    EXPECT_EQ(DataOf(skin.get(), u"Notes", sfkText), "abc");
  }
}

TEST(LegacyPackages, RevisionsOfTheScrambledPackage) {
  struct Case {
    const char* Signature;
    Byte Identity;
    bool HasVersion, HasDetails, HasUnpackedSize;
    // The flags say which header fields the builder writes, and must match what a reader of that
    // identity expects, or all later fields shift.
    Word Expected;
  } cases[] = {
      {"ZCS3", 6, true, true, false, 351},   // the version in the file
      {"ZCS3", 5, false, true, false, 350},  // always 3.50
      {"ZCS3", 3, false, true, false, 350},  {"ZCS3", 2, false, false, false, 305},
      {"ZCS3", 1, false, false, false, 304},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Identity);
    TScrambledPackage package;
    package.Signature = c.Signature;
    package.IdentityVersion = c.Identity;
    package.HasVersion = c.HasVersion;
    package.HasDetails = c.HasDetails;
    package.HasUnpackedSize = c.HasUnpackedSize;
    package.Version = 351;
    package.Body = OffsetTableBody({{u"Shape.img", "pixels"}});
    auto skin = LoadPackage(package.Build());
    // The builder is given 351 in each case, but only identity 6 has the field in its header; the
    // others take a fixed number from the identity, such as 305 for identity 2.
    EXPECT_EQ(skin->GetDetails()->GetVersion().Number, c.Expected);
    EXPECT_EQ(DataOf(skin.get(), u"Shape", sfkImage), "pixels");
  }
  // Old formats are read only; the ".zcs3" revisions refuse under the newest revision's name.
  struct SaveCase {
    TZSESkinFormatClass Format;
    const char16_t* Text;
  } saves[] = {{TZSESkinFormatZCS4::StaticClass(), u"TZSESkinFormatZCS4.Save"},
               {TZSESkinFormatZCS3v3::StaticClass(), u"TZSESkinFormatZCS3v6.Save"},
               {TZSESkinFormatZCSPv32::StaticClass(), u"TZSESkinFormatZCS3v6.Save"},
               {TZSESkinFormatZCSPv30::StaticClass(), u"TZSESkinFormatZCSPv30.Save"},
               {TZSESkinFormatZCSPv2::StaticClass(), u"TZSESkinFormatZCSPv2.Save"}};
  auto skin = Make<TZSESkin>();
  auto out = Make<TMemoryStream>();
  for (const SaveCase& c : saves) {
    try {
      c.Format->Save(out.get(), skin.get(), nullptr);
      // Ends the test at once if a save does not throw.
      FAIL() << "saved";
    } catch (const ENotSupportedException& e) {
      EXPECT_EQ(e.GetMessage(), c.Text);
    }
  }
}

TEST(LegacyPackages, DetailsAreTrimmedAsTheirSettersDo) {
  // The record is three counted strings in the order name, author, description, closed by a zero
  // byte. Blanks, a tab and a line break surround the last two to show that loading strips them.
  TBytes8 record;
  PutCounted(record, u"Name");
  PutCounted(record, u" Old Author ");
  PutCounted(record, u"\tAbout \r\n");
  record.push_back(0);
  TScrambledPackage package;
  package.Details = record;
  package.Body = OffsetTableBody({});
  auto skin = LoadPackage(package.Build());
  EXPECT_EQ(skin->GetDetails()->GetAuthor(), u"Old Author");
  EXPECT_EQ(skin->GetDetails()->GetDescription(), u"About");
}

TEST(LegacyPackages, DetailsSizeLimits) {
  const TBytes8 record = DetailsRecord(u"N", u"", u"");
  // 0x3FFFB (262139) is the largest size accepted here; one byte more is refused, and so is an
  // empty record, which has no strings to read.
  for (Integer size : {Integer(0x3FFFB), Integer(0x3FFFC), Integer(0)}) {
    SCOPED_TRACE(size);
    TScrambledPackage package;
    package.Details = record;
    // Zeros pad the valid record up to the wanted size, so the accepted case also shows that bytes
    // after the record do no harm.
    if (size > 0)
      package.Details.resize(size_t(size), 0);
    else
      package.Details.clear();
    package.Body = OffsetTableBody({});
    auto skin = Make<TZSESkin>();
    auto stream = StreamOf(package.Build());
    if (size == 0x3FFFB) {
      TZSESkinManager::LoadFromStream(stream.get(), skin.get());
      EXPECT_EQ(skin->GetDetails()->GetName(), u"N");
      continue;
    }
    try {
      TZSESkinManager::LoadFromStream(stream.get(), skin.get());
      FAIL() << "accepted";
    } catch (const EZSEStreamCorrupted& e) {
      EXPECT_EQ(e.GetMessage(), u"TZSESkinFormatZCS4.DetailsLoad fails");
    }
  }
}

TEST(LegacyPackages, DetailsOnlyLeaveADamagedBodyAlone) {
  TScrambledPackage package;
  package.Body = OffsetTableBody({{u"A.txt", "a"}});
  TBytes8 bytes = package.Build();
  // The body stands last in the package, so cutting the tail leaves the header and details whole.
  bytes.resize(bytes.size() - 6);  // the zlib stream no longer ends
  auto details = Make<TZSESkinDetails>();
  auto stream = StreamOf(bytes);
  // With a null skin only the details are wanted, so the cut body must not raise an error.
  TZSESkinManager::Load(stream.get(), nullptr, details.get());
  EXPECT_EQ(details->GetName(), u"Blue");
  // The same bytes are read again from the start, this time with the body, and now the damage must
  // show.
  stream->SetPosition(0);
  auto skin = Make<TZSESkin>();
  EXPECT_THROW(TZSESkinManager::LoadFromStream(stream.get(), skin.get()), Exception);
}

// Sizes, counts and offsets from a package are checked before they are used.
TEST(LegacyPackages, HostileNumbersAreChecked) {
  // An entry window that reaches outside the data area ("wxyz"), negative values included, keeps
  // what lies inside it; the package's other files load as they are.
  auto package = [](Integer Offset, Integer Size) {
    // The table holds a count, then name, offset and size per entry, and the data area follows.
    // Offsets count from the start of that area: Fit.txt at 1 with size 3 is "xyz".
    TBytes8 body;
    PutInt(body, 2);
    PutCounted(body, u"Fit.txt");
    PutInt(body, 1);
    PutInt(body, 3);
    PutCounted(body, u"Odd.txt");
    PutInt(body, Offset);
    PutInt(body, Size);
    PutBytes(body, "wxyz");
    TScrambledPackage result;
    result.Body = body;
    return result.Build();
  };
  struct TCase {
    Integer Offset, Size;
    std::string Odd;
  };
  // Offset 2 with size 1000 stops at the end and gives "yz". Offset -100 with size 2 gives "wx":
  // the start moves to 0 and the size counts from there. The pair of 0x7FFFFFFF would overflow a
  // 32-bit sum, so the end cannot be found by plain Integer addition.
  for (const TCase& c : {TCase{2, 1000, "yz"}, TCase{-100, 2, "wx"}, TCase{1, -5, ""}, TCase{4, 1, ""},
                         TCase{5, 0, ""}, TCase{0x7FFFFFFF, 0x7FFFFFFF, ""}, TCase{4, 0, ""}}) {
    SCOPED_TRACE(std::to_string(c.Offset) + ", " + std::to_string(c.Size));
    auto skin = LoadPackage(package(c.Offset, c.Size));
    EXPECT_EQ(DataOf(skin.get(), u"Fit", sfkText), "xyz");
    EXPECT_EQ(DataOf(skin.get(), u"Odd", sfkText), c.Odd);
  }

  // A stated unpacked size that is negative, out of reach of a deflate stream of that length
  // (never allocated) or more than the body inflates to is damage.
  TScrambledPackage stated;
  stated.Body = OffsetTableBody({{u"A.txt", "a"}});
  // The unpacked size comes after 5 bytes of signature and identity, three 4-byte fields and the
  // details record.
  const size_t sizeAt = 5 + 4 + 4 + 4 + stated.Details.size();
  // The last value is only 10 above the real size, so it is plausible for the packed length and is
  // caught only once inflating ends short.
  for (Integer size : {Integer(0x7FFFFFF0), Integer(-1), Integer(stated.Body.size() + 10)}) {
    TBytes8 bytes = stated.Build();
    std::memcpy(&bytes[sizeAt], &size, 4);
    try {
      LoadPackage(bytes);
      ADD_FAILURE() << size << ": loaded";
    } catch (const EZDecompressionError& e) {
      EXPECT_EQ(e.GetMessage(), u"Unpack Error") << size;
    }
  }

  // Counts and string lengths beyond the data: a read error, not an allocation.
  struct Case {
    const char* What;
    TBytes8 Body;
  };
  TBytes8 manyEntries, longName, negative;
  // Each body stops right after its false number, so the first read that relies on it finds
  // nothing.
  PutInt(manyEntries, 0x10000000);
  PutInt(longName, 1);
  longName.push_back(0xFF);
  longName.push_back(0xFF);
  PutInt(negative, -1);
  for (const Case& c : {Case{"count", manyEntries}, Case{"name", longName}, Case{"negative", negative}}) {
    SCOPED_TRACE(c.What);
    TScrambledPackage package;
    package.Body = c.Body;
    EXPECT_THROW(LoadPackage(package.Build()), EReadError);
  }
  // The same for the inline entries of 3.02 and 3.03 packages.
  TBytes8 oversized;
  // Inline entries put the size and the data straight after the name; here 1000 bytes are claimed
  // and 3 follow.
  PutInt(oversized, 1);
  PutCounted(oversized, u"A.txt");
  PutInt(oversized, 1000);
  PutBytes(oversized, "abc");
  TScrambledPackage inlinePackage;
  inlinePackage.Signature = "ZCSP";
  inlinePackage.IdentityVersion = 33;
  inlinePackage.HasVersion = inlinePackage.HasDetails = inlinePackage.HasUnpackedSize = false;
  inlinePackage.Body = oversized;
  EXPECT_THROW(LoadPackage(inlinePackage.Build()), EReadError);
}

TEST(LegacyPackages, InlineEntriesAndDetailsFromFiles) {
  std::string ini = "\xFF\xFE";
  // Braces make a string of two characters, the letter and a zero byte, which is UTF-16
  // little-endian for ASCII text; the FF FE in front is its byte order mark.
  for (char c : std::string("[FILE]\r\nAuthor=Bo\r\nSkinName=Green\r\n")) ini += std::string{c, '\0'};
  std::string info = "\xFF\xFE";
  for (char c : std::string("  About it  ")) info += std::string{c, '\0'};
  for (Byte identity : {Byte(33), Byte(32)}) {
    TScrambledPackage package;
    package.Signature = "ZCSP";
    package.IdentityVersion = identity;
    package.HasVersion = package.HasDetails = package.HasUnpackedSize = false;
    package.Body = InlineBody({{u"Main.ini", ini}, {u"Info.txt", info}, {u"MainFrame.xml", "<item/>"}});
    auto skin = LoadPackage(package.Build());
    // These packages carry neither a version field nor a details record: the version follows from
    // the identity, name and author come from Main.ini, and the description is the trimmed text of
    // Info.txt.
    EXPECT_EQ(skin->GetDetails()->GetVersion().Number, identity == 33 ? 303 : 302);
    EXPECT_EQ(skin->GetDetails()->GetName(), u"Green");
    EXPECT_EQ(skin->GetDetails()->GetAuthor(), u"Bo");
    EXPECT_EQ(skin->GetDetails()->GetDescription(), u"About it");
    EXPECT_EQ(DataOf(skin.get(), u"Main.ini", sfkUnknown), ini);  // kept for the converter
    EXPECT_EQ(DataOf(skin.get(), u"MainFrame", sfkDocument), "<item/>");
  }
}

TEST(LegacyPackages, IniEraContainer) {
  TZCS2Package package;
  package.Name = std::string(32, 'N');  // a full field is taken whole
  package.Files = {
      {"Play_skin.bmp", "BMbits"}, {"Main.ini", "[FILE]\r\nSkinName=FromIni\r\nAuthor=Cy\r\n"}, {"links.system", ""}};
  std::string links;
  // A link record is 64 bytes: the alias and the existing file name, each padded with zeros to 32.
  auto record = [&](const std::string& Alias, const std::string& Existing) {
    std::string r = Alias;
    r.resize(32, '\0');
    std::string e = Existing;
    e.resize(32, '\0');
    links += r + e;
  };
  record("Pause.bmp", "Play_skin.bmp");
  record("Ghost.bmp", "Missing.bmp");
  links += std::string(36, 'x');  // a rest shorter than a record is ignored
  package.Files[2].second = links;
  auto skin = LoadPackage(package.Build());
  EXPECT_EQ(skin->GetDetails()->GetVersion().Number, 300);
  EXPECT_EQ(DataOf(skin.get(), u"Play", sfkBitmap), "BMbits");
  // Pause.bmp has no data of its own and gets that of Play_skin.bmp through its link. A link to an
  // absent file adds nothing, and the link list itself is not kept as a file.
  EXPECT_EQ(DataOf(skin.get(), u"Pause", sfkBitmap), "BMbits");
  EXPECT_EQ(DataOf(skin.get(), u"Ghost", sfkBitmap), "<missing>");
  EXPECT_EQ(DataOf(skin.get(), u"links.system", sfkUnknown), "<missing>");
  // A name in the header wins over the INI's SkinName, while the author still comes from the INI.
  EXPECT_EQ(skin->GetDetails()->GetName(), String(32, u'N'));
  EXPECT_EQ(skin->GetDetails()->GetAuthor(), u"Cy");

  // An empty header name keeps the INI's; 2.11 and 2.60 identities give their versions.
  struct Case {
    Byte Identity;
    bool FixedNames;
    Word Version;
  } cases[] = {{3, false, 260}, {2, true, 211}};
  for (const Case& c : cases) {
    TZCS2Package old;
    old.IdentityVersion = c.Identity;
    old.FixedNames = c.FixedNames;
    old.Files = {{"Main.ini", "[FILE]\r\nSkinName=FromIni\r\n"}, {"Eq_skin.bmp", "x"}};
    skin = LoadPackage(old.Build());
    EXPECT_EQ(skin->GetDetails()->GetVersion().Number, c.Version);
    EXPECT_EQ(skin->GetDetails()->GetName(), u"FromIni");
    EXPECT_EQ(DataOf(skin.get(), u"Eq", sfkBitmap), "x");
  }
}

TEST(LegacyPackages, IniEraContainerCounts) {
  TZCS2Package negative;
  // A negative count reads as no files, a count below the real number leaves the rest unread, and
  // one above it runs out of data.
  negative.Count = -3;
  negative.Files = {{"A.txt", "a"}};
  EXPECT_EQ(LoadPackage(negative.Build())->GetFiles()->GetCount(), 0);

  TZCS2Package fewer;
  fewer.Count = 1;
  fewer.Files = {{"A.txt", "a"}, {"B.txt", "b"}};
  EXPECT_EQ(LoadPackage(fewer.Build())->GetFiles()->GetCount(), 1);

  TZCS2Package more;
  more.Count = 3;
  more.Files = {{"A.txt", "a"}};
  EXPECT_THROW(LoadPackage(more.Build()), EReadError);

  // A file size beyond the unpacked data fails before anything is copied.
  TZCS2Package oversized;
  oversized.Files = {{"A.txt", "a"}};
  TBytes8 bytes = oversized.Build();
  // One length byte, five characters, a 4-byte size and a single data byte.
  TBytes8 body = {5, 'A', '.', 't', 'x', 't'};
  PutInt(body, 0x7FFFFFFF);
  body.push_back('a');
  const TBytes8 packed = Pack(body, std::nullopt);
  // Only the 76 header bytes of the built package are kept; the handmade body is packed and put
  // behind them.
  bytes.resize(5 + 71);
  bytes.insert(bytes.end(), packed.begin(), packed.end());
  EXPECT_THROW(LoadPackage(bytes), EReadError);
}

}  // namespace
