// The tag classes over their byte levels: fields mapped into the record, written back, and the
// frames and items they do not know kept byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zeph/media/ZTL.Tags.APEv2.h"
#include "zeph/media/ZTL.Tags.ID3v1.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"
#include "zeph/media/ZTL.Tags.h"

using namespace std::string_literals;

namespace {

// UTF-16 code units, low byte first, without a byte order mark; callers put FF FE in front
// themselves.
std::string LE16(StringView S) {
  std::string out;
  for (Char c : S) out += static_cast<char>(c & 0xFF), out += static_cast<char>(c >> 8);
  return out;
}

// Big-endian, with 8 bits to a byte or, when syncsafe, 7. A value of 200 becomes 00 00 00 C8 plain
// and 00 00 01 48 syncsafe, as 200 is 1 * 128 + 72.
std::string Size4(Cardinal V, bool Syncsafe) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[i] = static_cast<char>(Syncsafe ? (V >> (21 - 7 * i)) & 0x7F : (V >> (24 - 8 * i)) & 0xFF);
  return s;
}

// Version 4 stores frame sizes syncsafe and version 3 stores them plain; the two zero bytes are
// the frame flags. Version 2 has a shorter frame header, which this does not build.
std::string Frame(int Major, const std::string& ID, const std::string& Data) {
  return ID + Size4(static_cast<Cardinal>(Data.size()), Major == 4) + "\0\0"s + Data;
}

// The size in the tag header is syncsafe in whatever version and does not count the ten header
// bytes.
std::string Tag(int Major, const std::string& Frames) {
  return "ID3"s + static_cast<char>(Major) + "\0\0"s + Size4(static_cast<Cardinal>(Frames.size()), true) + Frames;
}

// Encoding byte 1 says UTF-16 with a byte order mark, which is the FF FE in front of the text.
std::string T(StringView Text) { return "\x01\xFF\xFE" + LE16(Text); }

const std::string Audio = "\xFF\xFB\x90\x00" + std::string(500, 'u');
const std::string Jpeg = "\xFF\xD8\xFF\xE0" + std::string(40, 'j');
const std::string Png = "\x89PNG\r\n\x1A\n" + std::string(40, 'p');

struct TMem {
  TMemoryStream Stream;
  // Writing leaves the position at the end, so a tag class given this stream has to find its own
  // way to the tag.
  explicit TMem(const std::string& Bytes) { Stream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size())); }
  std::string Bytes() {
    return std::string(static_cast<const char*>(Stream.GetMemory()), static_cast<size_t>(Stream.GetSize()));
  }
};

// The stream is gone when this returns, so the tag must have taken over what it needs while it was
// constructed.
std::unique_ptr<TZTLTagID3v2> LoadID3v2(const std::string& Bytes) {
  TMem f(Bytes);
  return std::make_unique<TZTLTagID3v2>(&f.Stream);
}

// Gives an empty string when there is no album art, so a missing picture shows up as a failed
// comparison and not as a null access.
std::string ArtBytes(const TZBLFileInfo& Info) {
  const IPtr<IZCLDataContainer>& art = Info.GetAlbumArt();
  return art ? std::string(static_cast<const char*>(art->GetData()), static_cast<size_t>(art->GetDataSize())) : "";
}

}  // namespace

TEST(ID3v2Tag, MultiValuesByVersion) {
  struct {
    int Major;
    std::string Frame;
    const char16_t* Property;
    String Expected;
  } cases[] = {
      {3, "TCOM", u"Composer", u"a;b"}, {4, "TCOM", u"Composer", u"a/b"}, {3, "TPE1", u"Artist", u"AC/DC"},
      {4, "TPE1", u"Artist", u"AC/DC"}, {3, "TCON", u"Genre", u"Rock"},   {4, "TCON", u"Genre", u"Indie"},
      {2, "TCM", u"Composer", u"a;b"},
  };
  // Runs parallel to the cases by index. Version 3 splits the composer at "/" and version 4 does
  // not, while the artist "AC/DC" stays whole in both; "(17)" reads as Rock, and a text after the
  // number takes its place.
  const std::string values[] = {"a/b", "a/b", "AC/DC", "AC/DC", "(17)", "(17)Indie", "a/b"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // A version 2 frame has a three-letter ID, a three-byte size and no flags. The size counts the
    // encoding byte too, so "a/b" is written as 4.
    std::string frame = c.Major == 2 ? c.Frame + "\0\0"s + static_cast<char>(values[i].size() + 1) + "\0"s + values[i]
                                     : Frame(c.Major, c.Frame, "\0"s + values[i]);
    auto tag = LoadID3v2(Tag(c.Major, frame) + Audio);
    EXPECT_EQ(GetStrProp(tag.get(), c.Property), c.Expected) << "case " << i;
  }
  // NUL-separated values in any version; two TIT2 frames keep the second.
  auto tag = LoadID3v2(Tag(3, Frame(3, "TPE1", T(u"A") + "\0\0"s + "\xFF\xFE" + LE16(u"B")) +
                                  Frame(3, "TIT2", "\0First"s) + Frame(3, "TIT2", "\0Second"s)) +
                       Audio);
  // Each UTF-16 value carries its own byte order mark, and none of them may end up in the joined
  // text.
  EXPECT_EQ(tag->GetArtist(), u"A;B");
  EXPECT_EQ(tag->GetTitle(), u"Second");
}

TEST(ID3v2Tag, DescribedFramesRatingAndLyrics) {
  // Encoding, language, description, two zero bytes, then the text. The literal is split after the
  // escape because "e" is a hex digit and would otherwise be read as part of it.
  const std::string comm =
      "\x01"
      "eng\xFF\xFE" +
      LE16(u"Catalog Number") + "\0\0"s + "\xFF\xFE" + LE16(u"CAT-1");
  const std::string otherComm =
      "\x01"
      "eng\xFF\xFE" +
      LE16(u"Other") + "\0\0"s + "\xFF\xFE" + LE16(u"x");
  const std::string txxxGain = "\0replaygain_track_gain\0-6.5 dB"s;
  const std::string txxxOther = "\0MY_KEY\0value"s;
  const std::string uslt =
      "\x01"
      "eng\xFF\xFE" +
      LE16(u"Writer") + "\0\0"s + "\xFF\xFE" + LE16(u" one \rtwo ");
  const std::string frames = Frame(3, "COMM", comm) + Frame(3, "COMM", otherComm) + Frame(3, "TXXX", txxxGain) +
                             Frame(3, "TXXX", txxxOther) + Frame(3, "USLT", uslt) + Frame(3, "POPM", "x@y\0\x80"s) +
                             Frame(3, "ETCO", "\x02\x01"s);
  auto tag = LoadID3v2(Tag(3, frames) + Audio);
  EXPECT_EQ(tag->GetValue(fitCatalog), u"CAT-1");
  // The gain is brought to two decimals on the way in, so "-6.5 dB" reads as "-6.50 dB".
  EXPECT_EQ(tag->GetValue(fitTrackGain), u"-6.50 dB");
  EXPECT_EQ(tag->GetValue(fitLyricist), u"Writer");
  // The blanks around both lines are trimmed and the single CR becomes a CR LF pair.
  EXPECT_EQ(tag->GetValue(fitLyrics), u"one\r\ntwo");
  // The rating byte 0x80 after the address stands for 3 here; SaveRoundTripAndFrames expects the
  // same byte when 3 is written.
  EXPECT_EQ(tag->GetRating(), 3);
  // What no field takes up is kept in file order under its frame ID, with the whole frame body as
  // value, encoding byte included. The catalog comment and the gain were recognised, so they are
  // not in this list.
  ASSERT_EQ(tag->GetCustomFields()->GetCount(), 3);
  EXPECT_EQ(tag->GetCustomFields()->GetItem(0)->Name, "COMM");
  EXPECT_EQ(tag->GetCustomFields()->GetItem(0)->Value, otherComm);
  EXPECT_EQ(tag->GetCustomFields()->GetItem(1)->Value, txxxOther);
  EXPECT_EQ(tag->GetCustomFields()->GetItem(2)->Name, "ETCO");
  // A lyricist already set is not replaced by the lyrics' descriptor.
  auto second = LoadID3v2(Tag(3, Frame(3, "TEXT", "\0Poet"s) + Frame(3, "USLT", uslt)) + Audio);
  EXPECT_EQ(second->GetValue(fitLyricist), u"Poet");
  // POPM byte 0 is "unknown": the file stays unrated.
  EXPECT_EQ(LoadID3v2(Tag(3, Frame(3, "POPM", "x@y\0\0"s)) + Audio)->GetRating(), 0);
}

TEST(ID3v2Tag, PicturesChaptersAndDamagedFrames) {
  // Encoding, MIME type, picture type and an empty description stand before the image. Type 4 is
  // the back cover and type 3 the front cover, which must win although it comes later.
  const std::string back = "\0image/png\0\x04\0"s + Png;
  const std::string front = "\0image/jpeg\0\x03\0"s + Jpeg;
  // Ends shortly after the element ID, where the chapter's times should follow. Together with the
  // short APIC it shows that a damaged frame does not stop the frames behind it from being read.
  const std::string damagedChap = "c0\0\0\0"s;
  auto tag = LoadID3v2(Tag(3, Frame(3, "APIC", back) + Frame(3, "CHAP", damagedChap) + Frame(3, "APIC", "\0x"s) +
                                  Frame(3, "APIC", front) + Frame(3, "TIT2", "\0Still read"s)) +
                       Audio);
  EXPECT_EQ(ArtBytes(*tag), Jpeg);
  EXPECT_EQ(tag->GetTitle(), u"Still read");
  // The back cover is written back as it was; the damaged picture too.
  ASSERT_EQ(tag->GetCustomFields()->GetCount(), 2);
  EXPECT_EQ(tag->GetCustomFields()->GetItem(0)->Value, back);

  TMem f(Tag(3, Frame(3, "TIT2", "\0T"s)) + Audio);
  tag->GetChapters()->Add(u"One", 0);
  tag->GetChapters()->Add(u"Two", 1.5, 3);
  // The target file has a tag of its own, which the save replaces; the tag being saved came from
  // another stream.
  TZTLTagID3v2::Save(tag.get(), &f.Stream);
  TZTLTagID3v2 again(&f.Stream);
  EXPECT_EQ(ArtBytes(again), Jpeg);
  ASSERT_EQ(again.GetChapters()->GetCount(), 2);
  EXPECT_EQ(again.GetChapters()->GetItem(1)->Title, u"Two");
  // Chapter "One" was added without an end, so it ends where the next one starts, at 1.5 seconds.
  EXPECT_DOUBLE_EQ(again.GetChapters()->GetItem(0)->Finish, 1.5);
  ASSERT_EQ(again.GetCustomFields()->GetCount(), 2);
  EXPECT_EQ(again.GetCustomFields()->GetItem(0)->Value, back);
}

TEST(ID3v2Tag, SaveRoundTripAndFrames) {
  TZTLTagID3v2 tag;
  tag.SetTitle(u"Tïtle");
  tag.SetArtist(u"A;B");
  tag.SetValue(fitComposer, u"C1;C2");
  tag.SetValue(fitGenre, u"Rock");
  tag.SetValue(fitComment, u"Comment");
  tag.SetValue(fitCatalog, u"CAT");
  tag.SetValue(fitMood, u"Calm");
  tag.SetValue(fitTrackGain, u"-3 dB");
  tag.SetValue(fitLink, u"http://bücher.example/");
  tag.SetValue(fitDisk, u"1/2");
  tag.SetRating(3);
  tag.SetBPM(120);
  tag.SetPartOfCompilation(true);
  tag.GetCustomFields()->Add("TXXX", "\0KEEP\0me"s);
  // A frame ID has four characters, so this field cannot be written, and the count of 1 after
  // reading back shows that it was left out.
  tag.GetCustomFields()->Add("XX", "dropped: not 4 characters");
  TMem f(Audio);
  TZTLTagID3v2::Save(&tag, &f.Stream);
  const std::string bytes = f.Bytes();
  // Header, frames and padding together fill 4096 bytes, and the audio follows unchanged.
  ASSERT_EQ(bytes.size(), 4096 + Audio.size());
  EXPECT_EQ(bytes.substr(4096), Audio);
  // The size of 31 is made up of 29 characters of the name, its closing zero and the rating byte.
  EXPECT_NE(bytes.find("POPM"s + Size4(31, false) + "\0\0"s + "Windows Media Player 9 Series\0\x80"s),
            std::string::npos);
  // A known genre is written as its number: one encoding byte and the four characters of "(17)"
  // give the size of 5.
  EXPECT_NE(bytes.find("TCON"s + Size4(5, false) + "\0\0\0(17)"s), std::string::npos);
  TZTLTagID3v2 back(&f.Stream);
  // Compared with what the first tag holds and not with the texts set above, so a value the tag
  // brought into another form on being set still has to match.
  for (Integer i :
       {fitTitle, fitArtist, fitComposer, fitGenre, fitComment, fitCatalog, fitMood, fitTrackGain, fitLink, fitDisk})
    EXPECT_EQ(back.GetValue(i), tag.GetValue(i)) << "text " << i;
  EXPECT_EQ(back.GetRating(), 3);
  EXPECT_EQ(back.GetBPM(), 120);
  EXPECT_TRUE(back.GetPartOfCompilation());
  ASSERT_EQ(back.GetCustomFields()->GetCount(), 1);
  EXPECT_EQ(back.GetCustomFields()->GetItem(0)->Value, "\0KEEP\0me"s);
  // An empty tag over a file without one writes nothing; DeleteTagOnSave removes the tag.
  TMem plain(Audio);
  TZTLTagID3v2 empty;
  TZTLTagID3v2::Save(&empty, &plain.Stream);
  EXPECT_EQ(plain.Bytes(), Audio);
  back.SetDeleteTagOnSave(true);
  TZTLTagID3v2::Save(&back, &f.Stream);
  // The padding has to go with the tag, leaving exactly the bytes of the audio.
  EXPECT_EQ(f.Bytes(), Audio);
}

TEST(ID3v2Tag, Version4FramesKeptAreWrittenValidForVersion3) {
  // Encoding byte 3 is UTF-8, which version 4 introduced; a version 3 tag cannot carry it, so the
  // save has to convert the text.
  const std::string txxx =
      "\x03"
      "desc\0val\xC3\xBC"s;
  auto tag = LoadID3v2(Tag(4, Frame(4, "TXXX", txxx) + Frame(4, "TOPE",
                                                             "\x03"
                                                             "Zo\xC3\xAB"s)) +
                       Audio);
  ASSERT_EQ(tag->GetCustomFields()->GetCount(), 2);
  TMem f(Audio);
  TZTLTagID3v2::Save(tag.get(), &f.Stream);
  TZTLTagID3v2 back(&f.Stream);
  ASSERT_EQ(back.GetCustomFields()->GetCount(), 2);
  // The explicit length of 9 is needed because the text contains a zero character: 4 for "desc", 1
  // for the separator, 4 for the value.
  EXPECT_EQ(TID3v2Encoding::Decode(back.GetCustomFields()->GetItem(0)->Value), String(u"desc\0valü", 9));
  EXPECT_EQ(back.GetCustomFields()->GetItem(1)->Value, "\x01\xFF\xFE" + LE16(u"Zoë"));
}

TEST(APEv2Tag, ItemsValuesAndPicture) {
  // Eight bytes of value size and flags, then the key, a zero and the value; flag value 2 marks a
  // binary item.
  auto item = [](const std::string& Key, const std::string& Value, Cardinal Flags = 0) {
    std::string s(8, '\0');
    const auto n = static_cast<Cardinal>(Value.size());
    std::memcpy(s.data(), &n, 4);
    std::memcpy(s.data() + 4, &Flags, 4);
    return s + Key + '\0' + Value;
  };
  // "ARTIST" and "artist" are meant to meet in one property, and REPLAYGAIN_TRACK_GAIN_X only
  // begins like a known key, so it must stay a custom field.
  const std::string items = item("ARTIST", "a") + item("artist", "b") + item("GENRE", "x\0y"s) +
                            item("REPLAYGAIN_TRACK_GAIN_X", "1") + item("cover art (front)", "f.jpg\0"s + Jpeg, 2) +
                            item("Cover Art (Back)", "b.png\0"s + Png, 2) + item("BPM", "99.9");
  std::string footer = "APETAGEX"s + std::string(24, '\0');
  // The size covers the items and the 32-byte footer but not the audio; the count is that of the
  // seven items above.
  const Cardinal version = 2000, size = static_cast<Cardinal>(items.size() + 32), count = 7;
  std::memcpy(footer.data() + 8, &version, 4);
  std::memcpy(footer.data() + 12, &size, 4);
  std::memcpy(footer.data() + 16, &count, 4);
  TMem f(Audio + items + footer);
  TZTLTagAPEv2 tag(&f.Stream);
  EXPECT_EQ(tag.GetSize(), size);
  EXPECT_EQ(tag.GetArtist(), u"a;b");
  EXPECT_EQ(tag.GetValue(fitGenre), u"x;y");
  EXPECT_EQ(tag.GetBPM(), 99);
  EXPECT_EQ(ArtBytes(tag), Jpeg);
  ASSERT_EQ(tag.GetCustomFields()->GetCount(), 1);
  EXPECT_EQ(tag.GetCustomFields()->GetItem(0)->Name, "REPLAYGAIN_TRACK_GAIN_X");
  ASSERT_EQ(tag.GetRawItems().size(), 1u);  // the back cover, kept
  TZTLTagAPEv2::Save(&tag, &f.Stream);
  std::vector<TZTLAPEv2Item> written;
  TZTLAPEv2Codec::Read(&f.Stream, written);
  // Compares keys with their case, so it also checks the spelling in which the save writes them,
  // such as "Cover Art (Front)" for an item read in lower case.
  auto find = [&written](std::string_view Key) -> const TZTLAPEv2Item* {
    for (const auto& i : written)
      if (i.Key == Key) return &i;
    return nullptr;
  };
  ASSERT_NE(find("ARTIST"), nullptr);
  // The two artist items come back as one item, with a zero byte between its values.
  EXPECT_EQ(find("ARTIST")->Value, "a\0b"s);
  ASSERT_NE(find("REPLAYGAIN_TRACK_GAIN_X"), nullptr);
  ASSERT_NE(find("Cover Art (Back)"), nullptr);
  EXPECT_EQ(find("Cover Art (Back)")->Value, "b.png\0"s + Png);
  ASSERT_NE(find("Cover Art (Front)"), nullptr);
  // The picture's file name is built anew from the item key, so the "f.jpg" that was read does not
  // return.
  EXPECT_EQ(find("Cover Art (Front)")->Value, "Cover Art (Front).jpg\0"s + Jpeg);
  EXPECT_EQ(f.Bytes().substr(0, Audio.size()), Audio);
  // An empty tag is a footer alone.
  TMem g(Audio);
  TZTLTagAPEv2 empty;
  TZTLTagAPEv2::Save(&empty, &g.Stream);
  EXPECT_EQ(g.Bytes().size(), Audio.size() + 32);
}

TEST(ID3v1Tag, LimitedValuesRoundTrip) {
  TZTLTagID3v1 tag;
  EXPECT_TRUE(tag.HasLimitedValues());
  EXPECT_TRUE(tag.IsEmpty());
  tag.SetTitle(u"Title");
  tag.SetTrackNumber(u"7");
  tag.SetValue(fitGenre, u"Jazz");
  tag.SetValue(fitLyrics, u"not stored in the block");
  TMem f(Audio);
  TZTLTagID3v1::Save(&tag, &f.Stream);
  TZTLTagID3v1 back(&f.Stream);
  EXPECT_EQ(back.GetTitle(), u"Title");
  // The block holds the track as a number, so "7" comes back padded to two digits.
  EXPECT_EQ(back.GetTrackNumber(), u"07");
  EXPECT_EQ(back.GetValue(fitGenre), u"Jazz");
  EXPECT_EQ(back.GetSize(), 128u);
  EXPECT_EQ(back.GetTagType(), u"ID3v1");
}

// A value read from one text keeps the blanks after its separators; a save reads back as the same
// values (version 3 reads "/" and NUL separated values trimmed, APEv2 keeps the text as it is).
TEST(MultiValueTags, BlanksAroundSeparatorsStayAsRead) {
  // Writes through the codec and not through the tag class, so the value reaches the file exactly
  // as given.
  auto ape = [](const std::string& Key, const std::string& Value) {
    TMem f(Audio);
    TZTLAPEv2Codec::Write(&f.Stream, {{Key, 0, Value}}, false);
    return f.Bytes();
  };
  const struct {
    const char* What;
    std::string Bytes;
    TZBLFileInfoText Field;
    bool SameText;  // the saved tag reads back as the very text, not only as the same values
  } cases[] = {
      {"ID3v2.4 TCON", Tag(4, Frame(4, "TCON", T(u"Rock; Pop"))) + Audio, fitGenre, false},
      {"ID3v2.3 TPE1", Tag(3, Frame(3, "TPE1", T(u"Rock; Pop"))) + Audio, fitArtist, false},
      {"APEv2 GENRE", ape("GENRE", "Rock; Pop"), fitGenre, true},
      {"APEv2 ARTIST", ape("ARTIST", "Rock; Pop"), fitArtist, true},
  };
  // Splits a text into its values, so that the check after a save need not depend on the blanks
  // between them.
  auto values = [](const String& Text) {
    std::vector<String> list;
    TagsEnumValues(Text, true, [&list](const String& Part) { list.push_back(Part); });
    return list;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const bool id3 = c.Bytes.starts_with("ID3");
    TMem f(c.Bytes);
    // Both branches are cast to the base class because the conditional operator needs one common
    // pointer type.
    std::unique_ptr<TZTLTag> tag(id3 ? static_cast<TZTLTag*>(new TZTLTagID3v2(&f.Stream))
                                     : static_cast<TZTLTag*>(new TZTLTagAPEv2(&f.Stream)));
    EXPECT_EQ(tag->GetValue(c.Field), u"Rock; Pop");
    // Save belongs to the concrete class, so the same flag that chose the reader has to choose the
    // writer.
    if (id3)
      TZTLTagID3v2::Save(tag.get(), &f.Stream);
    else
      TZTLTagAPEv2::Save(tag.get(), &f.Stream);
    std::unique_ptr<TZTLTag> back(id3 ? static_cast<TZTLTag*>(new TZTLTagID3v2(&f.Stream))
                                      : static_cast<TZTLTag*>(new TZTLTagAPEv2(&f.Stream)));
    EXPECT_EQ(values(back->GetValue(c.Field)), values(u"Rock; Pop"));
    if (c.SameText) EXPECT_EQ(back->GetValue(c.Field), u"Rock; Pop");
  }
}
