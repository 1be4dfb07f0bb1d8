/*
 * Builds small Ogg Vorbis files in memory, loads them through the container class, saves changed
 * comments into the same stream and compares the result with what was there before. File lays
 * packets out over pages by their lacing values, and Packets goes the other way, joining the
 * segments into packets again. A longer comment packet may shift the pages behind it, so the
 * Vorbis stream is compared packet by packet and not byte by byte. Put leaves a stream at its
 * start, and the tests rewind it again before they call SaveTo, because loading and Packets move
 * the position.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zeph/media/ZTL.Ogg.TestFiles.h"
#include "zeph/media/ZTL.Ogg.Vorbis.h"
#include "zeph/media/ZTL.Tags.VorbisComments.h"

namespace {

// Reads from the start whatever the position was, and leaves the position at the end of the
// stream.
std::string Bytes(TStream& S) {
  std::string b(static_cast<size_t>(S.GetSize()), '\0');
  S.SetPosition(0);
  S.ReadBuffer(b.data(), static_cast<Int64>(b.size()));
  return b;
}

// Emptying the stream first keeps the tail of a longer earlier content from surviving behind the
// new bytes.
void Put(TMemoryStream& M, const std::string& B) {
  M.SetSize(0);
  M.WriteBuffer(B.data(), static_cast<Int64>(B.size()));
  M.SetPosition(0);
}

// Takes the lacing values as numbers, so that a test can write them in braces, and hands them on
// as characters to the overload that takes explicit lacing.
std::string Page(Cardinal Serial, Cardinal Sequence, Byte Type, Int64 Granule, const std::vector<Byte>& Lacing,
                 const std::string& Body) {
  return oggtest::Page(Serial, Sequence, Type, Granule, std::string(Lacing.begin(), Lacing.end()), Body);
}

// Lacing of a packet part; Ends closes the packet (a 0 after whole segments).
std::vector<Byte> Lacing(size_t Size, bool Ends) {
  std::vector<Byte> l(Size / 255, 255);
  // A value below 255 ends a packet. A size of 510 gives 255, 255, 0 when closed but 255, 255 when
  // left open; 345 gives 255, 90 either way, so a part left open has to be a multiple of 255.
  if (Ends || Size % 255) l.push_back(static_cast<Byte>(Size % 255));
  return l;
}

// A is taken by value, so the appended list is a copy and the caller's vectors stay as they are.
std::vector<Byte> operator+(std::vector<Byte> A, const std::vector<Byte>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

using oggtest::VorbisCommentPacket;
using oggtest::VorbisIdentification;
using oggtest::VorbisSetup;

// The first takes three lacing values (255, 255, 190), the second a single one, so both a packet
// of several segments and a short one are covered.
const std::string Audio1(700, 'a'), Audio2(90, 'b');

// Setup packet starting inside the comment packet's page: of a length that is a multiple of 255
// ending there (Split false), or continued onto a page of its own (Split true).
std::string File(bool Split, Cardinal Serial = 77, const std::string& Other = std::string()) {
  const std::string ident = VorbisIdentification();
  const std::string comment =
      VorbisCommentPacket({"TITLE=Old", "ARTIST=A", "CHAPTER001=00:00:00.000", "CHAPTER001NAME=One",
                           "CHAPTER002=00:00:04.000", "CHAPTER002NAME=Two"});
  std::string out = Page(Serial, 0, OggPageFirst, 0, Lacing(ident.size(), true), ident);
  out += Other;
  if (Split) {
    const std::string setup = VorbisSetup(600);
    // The comment's lacing closes its packet, then a lone 255 leaves the setup packet open; its
    // other 345 bytes follow on a page flagged as continued.
    out += Page(Serial, 1, 0, 0, Lacing(comment.size(), true) + Lacing(255, false), comment + setup.substr(0, 255));
    out += Page(Serial, 2, OggPageContinued, 0, Lacing(345, true), setup.substr(255));
  } else {
    const std::string setup = VorbisSetup(510);
    // 510 bytes need the closing 0 after 255, 255; without it the setup packet would run on into
    // the audio.
    out += Page(Serial, 1, 0, 0, Lacing(comment.size(), true) + Lacing(setup.size(), true), comment + setup);
    out += Page(Serial, 2, 0, 0, {}, "");  // an empty page keeps the numbering of both layouts alike
  }
  // At 44,100 samples a second the granules 220500 and 441000 stand for 5 and 10 seconds; the last
  // one gives the duration the tests expect.
  out += Page(Serial, 3, 0, 220500, Lacing(Audio1.size(), true), Audio1);
  out += Page(Serial, 4, OggPageLast, 441000, Lacing(Audio2.size(), true), Audio2);
  return out;
}

// The packets of one logical stream, rebuilt from the lacing values; checks every checksum and
// the page numbering on the way.
std::vector<std::string> Packets(TMemoryStream& M, Cardinal Serial, bool CheckSums = true) {
  std::vector<std::string> packets;
  // Lives outside the page loop, so a packet continued on a later page is joined; a packet still
  // open when the pages end is not returned.
  std::string current;
  M.SetPosition(0);
  TZBLOggStream ogg(&M);
  Cardinal expected = 0;
  while (ogg.ReadPage(false, true)) {
    TZBLOggPage& page = ogg.GetPage();
    // Pages of other streams are passed over before the numbering check, since every logical
    // stream counts its own pages from 0.
    if (page.GetSerialNumber() != Serial) continue;
    EXPECT_EQ(page.GetSequenceNumber(), expected++);
    // Has to be taken before BuildPage, which gives the page object a newly computed checksum to
    // compare with.
    const Cardinal stored = page.GetChecksum();
    page.BuildPage();
    if (CheckSums) {
      EXPECT_EQ(page.GetChecksum(), stored) << "page " << page.GetSequenceNumber() << " at " << page.GetPosition();
    }
    Integer at = 0;
    for (Integer i = 0; i < page.GetSegmentCount(); ++i) {
      const Byte l = page.GetSegmentTable()[i];
      current.append(reinterpret_cast<const char*>(page.GetData()) + at, l);
      at += l;
      // The clear after the move puts the string into a known empty state before the next packet
      // is collected.
      if (l < 255) packets.push_back(std::move(current)), current.clear();
    }
  }
  return packets;
}

// Gives the tests a public way to DoSave, so that they can save into a stream of their own.
class TOggVorbis : public TZTLTagsContainerOggVorbis {
 public:
  bool SaveTo(TStream* Stream) { return DoSave(Stream); }
};

}  // namespace

TEST(OggVorbis, LoadsStreamInformationTagsAndChapters) {
  TMemoryStream m;
  Put(m, File(true));
  TOggVorbis c;
  c.LoadFromStream(&m);
  ASSERT_TRUE(c.GetLoaded());
  EXPECT_EQ(c.GetTag()->GetValue(fitTitle), u"Old");
  EXPECT_EQ(c.GetTag()->GetVendor(), "Xiph test vendor");
  EXPECT_EQ(c.GetStreamInfo().SampleRate, 44100u);
  EXPECT_EQ(c.GetStreamInfo().Channels, 2);
  EXPECT_EQ(c.GetStreamInfo().Duration, 10000u);
  ASSERT_EQ(c.GetChapters()->GetCount(), 2);
  EXPECT_DOUBLE_EQ(c.GetChapters()->GetItem(1)->Start, 4);
  // The comments hold chapter starts and no ends, so the last chapter is expected to reach to the
  // end of the stream at 10 seconds.
  EXPECT_DOUBLE_EQ(c.GetChapters()->GetItem(1)->Finish, 10);

  TMemoryStream other;
  // The packet starts with the type byte 1, as a Vorbis identification does, but another name
  // follows; the type byte alone must not make it load.
  Put(other, Page(1, 0, OggPageFirst, 0, {6}, std::string("\x01opus ", 6)));
  TZTLTagsContainerOggVorbis none;
  none.LoadFromStream(&other);
  EXPECT_FALSE(none.GetLoaded());
}

TEST(OggVorbis, SavesCommentsKeepingSetupAndAudioPackets) {
  for (bool split : {false, true}) {
    TMemoryStream m;
    Put(m, File(split));
    const std::vector<std::string> before = Packets(m, 77);
    TOggVorbis c;
    c.LoadFromStream(&m);
    ASSERT_TRUE(c.GetLoaded());
    // A title of 310 characters cannot fit into one 255-byte segment, so the comment packet needs
    // more lacing values than before.
    c.GetTag()->SetValue(fitTitle, String(u"New title ") + String(300, u'x'));
    m.SetPosition(0);
    ASSERT_TRUE(c.SaveTo(&m)) << split;

    const std::vector<std::string> after = Packets(m, 77);
    ASSERT_EQ(after.size(), before.size()) << split;
    // Index 1, the comment packet, is left out because it is meant to change; identification,
    // setup and both audio packets must match.
    for (size_t i : {size_t(0), size_t(2), size_t(3), size_t(4)}) EXPECT_EQ(after[i], before[i]) << split << i;
    TZTLTagsContainerOggVorbis again;
    again.LoadFromStream(&m);
    ASSERT_TRUE(again.GetLoaded());
    EXPECT_EQ(again.GetTag()->GetValue(fitTitle), String(u"New title ") + String(300, u'x'));
    EXPECT_EQ(again.GetTag()->GetVendor(), "Xiph test vendor");
    EXPECT_EQ(again.GetStreamInfo().Duration, 10000u);
    EXPECT_EQ(again.GetChapters()->GetCount(), 2);
  }
}

TEST(OggVorbis, SaveOfAMultiplexedFileKeepsTheOtherStream) {
  // Two complete pages of stream 5, which File puts between the first and second page of stream
  // 77.
  const std::string other = Page(5, 0, OggPageFirst, 0, {8}, "OTHERBOS") + Page(5, 1, OggPageLast, 9, {3}, "end");
  TMemoryStream m;
  Put(m, File(true, 77, other));
  TOggVorbis c;
  c.LoadFromStream(&m);
  ASSERT_TRUE(c.GetLoaded());
  EXPECT_EQ(c.GetStreamInfo().Duration, 10000u);
  c.GetTag()->SetValue(fitArtist, u"B");
  m.SetPosition(0);
  ASSERT_TRUE(c.SaveTo(&m));
  // Finding the joined string proves both foreign pages are unchanged, checksums included, and
  // still next to each other.
  EXPECT_NE(Bytes(m).find(other), std::string::npos);
  EXPECT_EQ(Packets(m, 77).size(), 5u);
  TZTLTagsContainerOggVorbis again;
  again.LoadFromStream(&m);
  EXPECT_EQ(again.GetTag()->GetValue(fitArtist), u"B");
}

TEST(OggVorbis, TheTagsManagerFindsTheContainer) {
  TMemoryStream m;
  Put(m, File(false));
  TZTLTagsContainer* found = nullptr;
  ASSERT_TRUE(GetTagsManager()->Find(&m, found, nullptr, u"song.ogg"));
  // Find hands the container out as a raw pointer, and the test takes over deleting it.
  std::unique_ptr<TZTLTagsContainer> owner(found);
  EXPECT_EQ(found->GetContainerClass(), TZTLTagsContainerOggVorbis::StaticClass());
}

// Public sample files load or fail cleanly; those that load save a new title into a copy whose
// packets other than the comment packet stay as they were.
TEST(OggVorbis, PublicSampleFiles) {
  ZEPHSE_REQUIRE_TESTDATA("taglib");
  int saved = 0;
  for (const char* name : {"test.ogg", "empty.ogg", "lowercase-fields.ogg", "multiplex.ogg", "segfault.oga",
                           "empty_vorbis.oga", "empty_flac.oga"}) {
    std::ifstream in(TestDataDir() + "/taglib/" + name, std::ios::binary);
    if (!in) continue;
    std::stringstream all;
    all << in.rdbuf();
    TMemoryStream m;
    Put(m, all.str());
    TOggVorbis c;
    try {
      c.LoadFromStream(&m);
    } catch (const EReadError&) {
      // Refusing a file with a read error is an accepted outcome; an exception of another type
      // still fails the test.
      continue;
    }
    if (!c.GetLoaded() || !c.GetTag()->GetSize()) continue;
    m.SetPosition(0);
    TZBLOggStream ogg(&m);
    ASSERT_TRUE(ogg.ReadPage(false, false));
    // The stream of the first page is the one compared, and its packet 1 is taken to be the
    // comment packet in the loop below.
    const Cardinal serial = ogg.GetPage().GetSerialNumber();
    SCOPED_TRACE(name);
    // One sample was edited by hand and carries a wrong checksum; ours are checked after saving.
    const std::vector<std::string> before = Packets(m, serial, false);
    c.GetTag()->SetValue(fitTitle, u"Saved title");
    m.SetPosition(0);
    ASSERT_TRUE(c.SaveTo(&m)) << name;
    const std::vector<std::string> after = Packets(m, serial);
    ASSERT_EQ(after.size(), before.size()) << name;
    for (size_t i = 0; i < before.size(); ++i)
      if (i != 1) { EXPECT_EQ(after[i], before[i]) << name << " packet " << i; }
    TOggVorbis again;
    again.LoadFromStream(&m);
    EXPECT_EQ(again.GetTag()->GetValue(fitTitle), u"Saved title") << name;
    EXPECT_EQ(again.GetStreamInfo(), c.GetStreamInfo()) << name;
    ++saved;
  }
  // Files that are absent or do not load are skipped, so without this minimum the test could pass
  // having saved nothing.
  EXPECT_GE(saved, 3);
}
