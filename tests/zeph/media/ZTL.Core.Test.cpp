/*
 * Exercises the choice of a tag container class for a stream, and the loading, merging and saving
 * of tags. Small fake containers stand in for real formats: some accept a stream by its leading
 * marker and log each attempt in a shared list, so the tests can check the search order as well as
 * its result. Others expose the position where audio starts, or what a read buffer still holds.
 * The saving tests write real files, load them again with a new container and compare tags,
 * permissions and bytes. The last test runs the real format classes over a corpus.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZTL.Core.h"
#include "zeph/media/ZTL.FileFormats.Common.h"
#include "zeph/media/ZTL.FileFormats.FLAC.h"
#include "zeph/media/ZTL.FileFormats.M4A.h"
#include "zeph/media/ZTL.FileFormats.WMA.h"
#include "zeph/media/ZTL.Ogg.Opus.h"
#include "zeph/media/ZTL.Ogg.Vorbis.h"
#include "zeph/media/ZTL.Tags.APEv2.h"
#include "zeph/media/ZTL.Tags.ID3v1.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"

namespace {

// Markers in the order the fake classes were asked to load. It is shared by all of them, so a test
// must clear it before each search.
std::vector<std::string> GTried;

// Rewinds before reading, so the result does not depend on where an earlier attempt left the
// stream. The stream ends up past its last byte.
std::string StreamText(TStream* Stream) {
  std::string s(static_cast<size_t>(Stream->GetSize()), '\0');
  Stream->SetPosition(0);
  Stream->Read(s.data(), static_cast<Integer>(s.size()));
  return s;
}

// Reads streams that start with its marker; records every attempt.
template <class Self>
class TMarkedContainer : public TZTLTagsContainer {
 protected:
  bool DoLoad(TStream* Stream) override {
    // Logged before the marker is compared, so refused attempts show up in the list too.
    GTried.push_back(Self::Marker);
    return StreamText(Stream).starts_with(Self::Marker);
  }
};

// Keeps the inherited extensions and capabilities, which makes it a class that is found by
// content, whatever the name.
class TProbeContainer : public TMarkedContainer<TProbeContainer> {
  ZCL_CLASS(TProbeContainer, TZTLTagsContainer)
 public:
  static constexpr const char* Marker = "PROBE";
};

class TDoubleExtContainer : public TMarkedContainer<TDoubleExtContainer> {
  ZCL_CLASS(TDoubleExtContainer, TZTLTagsContainer)
 public:
  static constexpr const char* Marker = "DOUBLE";
  static String ClassSupportedExts() { return u"*.tar.gz;"; }
  // Without capabilities the class is not probed by content: it is tried for its listed extension,
  // or after the probing classes when any class is allowed.
  static TZTLTagsContainerCapabilities ClassCapabilities() { return {}; }
};

class TExtContainer : public TMarkedContainer<TExtContainer> {
  ZCL_CLASS(TExtContainer, TZTLTagsContainer)
 public:
  static constexpr const char* Marker = "EXT";
  // "*.gz" also fits "a.tar.gz", so this class competes with the double extension class for the
  // same name.
  static String ClassSupportedExts() { return u"*.gz;*.abc;"; }
  static TZTLTagsContainerCapabilities ClassCapabilities() { return {}; }
};

class TRaisingContainer : public TZTLTagsContainer {
  ZCL_CLASS(TRaisingContainer, TZTLTagsContainer)
 protected:
  bool DoLoad(TStream*) override {
    // Logged before the throw, so the list proves that the search reached this class and then went
    // on.
    GTried.push_back("RAISE");
    throw EReadError(u"damaged");
  }
};

class TVirtualContainer : public TZTLTagsContainer {
  ZCL_CLASS(TVirtualContainer, TZTLTagsContainer)
 public:
  static TZTLTagsContainerCapabilities ClassCapabilities() { return {tccVirtual}; }
};

// Plain files: any data is audio.
class TPlainContainer : public TZTLTagsContainerCommon {
  ZCL_CLASS(TPlainContainer, TZTLTagsContainerCommon)
 public:
  // Stays -1 until stream info is loaded, then holds the offset at which the audio begins, after
  // any leading tag.
  Int64 StreamInfoAt = -1;

 protected:
  bool LoadStreamInfo(TStream* Stream) override {
    StreamInfoAt = Stream->GetPosition();
    return true;
  }
};

// Reads the first byte of its file, then the bytes at At after they were changed on the disk:
// those the first read brought into the buffer still read as they were.
class TBufferProbe : public TZTLTagsContainer {
  ZCL_CLASS(TBufferProbe, TZTLTagsContainer)
 public:
  std::string Path;
  std::vector<Int64> At;
  std::string Seen;

 protected:
  bool DoLoad(TStream* Stream) override {
    char c;
    // This single byte makes the stream fill its buffer from the start of the file, before the
    // file is changed below.
    Stream->ReadBuffer(&c, 1);
    {
      // Opening for both input and output keeps the existing contents. The enclosing braces close
      // the file, so the changes are written out before the reads that follow.
      std::fstream out(Path, std::ios::in | std::ios::out | std::ios::binary);
      for (Int64 at : At) out.seekp(at).put('X');
    }
    for (Int64 at : At) {
      Stream->SetPosition(at);
      Stream->ReadBuffer(&c, 1);
      Seen += c;
    }
    return true;
  }
};

struct TMemFile {
  TMemoryStream Stream;
  explicit TMemFile(const std::string& Bytes) { Stream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size())); }
};

}  // namespace

TEST(TagsManager, FindsByDoubleExtensionExtensionThenContent) {
  // The extension class is registered ahead of the double extension class, yet "a.tar.gz" must try
  // DOUBLE first. The longer extension therefore outranks registration order.
  TZTLTagsManager m;
  m.Register(TRaisingContainer::StaticClass());
  m.Register(TExtContainer::StaticClass());
  m.Register(TDoubleExtContainer::StaticClass());
  m.Register(TProbeContainer::StaticClass());
  struct {
    const char* Data;
    const char16_t* Name;
    bool AllowAny;
    bool Found;
    std::vector<std::string> Tried;
  } cases[] = {
      {"DOUBLE", u"a.tar.gz", false, true, {"DOUBLE"}},
      {"EXT", u"a.tar.gz", false, true, {"DOUBLE", "EXT"}},
      {"EXT", u".abc", false, true, {"EXT"}},
      // No class lists ".mp3": every prober is tried; the raising one does not stop the search.
      {"PROBE", u"song.mp3", false, true, {"RAISE", "PROBE"}},
      {"none", u"song.mp3", false, false, {"RAISE", "PROBE"}},
      // Without a name, classes that do not probe are tried only when any class is allowed.
      {"EXT", u"", false, false, {"RAISE", "PROBE"}},
      {"EXT", u"", true, true, {"RAISE", "PROBE", "EXT"}},
  };
  for (const auto& c : cases) {
    GTried.clear();
    TMemFile f(c.Data);
    // A non-null junk pointer shows that a failed search sets the result to null. That matters for
    // the delete below as well, which runs for every case.
    TZTLTagsContainer* container = reinterpret_cast<TZTLTagsContainer*>(1);
    EXPECT_EQ(m.Find(&f.Stream, container, nullptr, c.Name, c.AllowAny), c.Found) << "case " << (&c - cases);
    EXPECT_EQ(container != nullptr, c.Found);
    EXPECT_EQ(GTried, c.Tried) << "case " << (&c - cases);
    delete container;
  }
  m.RegisterTagName(u"ID3v2");
  m.RegisterTagName(u"APE");
  // Differs from the first name only in case, so it adds no entry. The first spelling is kept, and
  // the list comes out sorted, not in order of registration.
  m.RegisterTagName(u"id3v2");
  EXPECT_EQ(m.GetTagTypes()->GetDelimitedText(u",", false), u"APE,ID3v2");
}

TEST(TagsContainer, VirtualUrlAndFileFormat) {
  std::unique_ptr<TZTLTagsContainer> v(TVirtualContainer::StaticClass()->Create<TZTLTagsContainer>());
  TMemFile f("x");
  EXPECT_THROW(v->LoadFromStream(&f.Stream), EInvalidOperation);
  v->SetFileName(u"/tmp/x.mp3");
  try {
    v->Save();
    ADD_FAILURE();
  } catch (const EZTLError& e) {
    EXPECT_EQ(e.GetMessage(), u"Cannot modify virtual container");
  }
  // Creating a container for a URL does not load it, so the format can only come from the name:
  // ".mp3" gives "MP3".
  std::unique_ptr<TZTLTagsContainer> url(
      TZTLTagsContainer::Create(TProbeContainer::StaticClass(), String(u"http://host/a.mp3"), nullptr));
  EXPECT_FALSE(url->GetLoaded());
  EXPECT_EQ(url->GetFileFormat(), u"MP3");
}

TEST(TagsContainer, MergesTagsWithTruncatedValuesLast) {
  TMemFile f("audio");
  std::unique_ptr<TPlainContainer> c(
      static_cast<TPlainContainer*>(TZTLTagsContainer::Create(TPlainContainer::StaticClass(), &f.Stream, nullptr)));
  ASSERT_TRUE(c->GetLoaded());
  EXPECT_EQ(c->StreamInfoAt, 0);
  // ID3v1 has short fixed-length text fields, so its values count last: its longer title loses to
  // "Short" from ID3v2, and its album is used because no other tag has one. For the artist, APEv2
  // goes ahead of ID3v2.
  c->GetID3v1()->SetTitle(u"A longer ID3v1 title");
  c->GetID3v2()->SetTitle(u"Short");
  c->GetID3v1()->SetAlbum(u"Only in ID3v1");
  c->GetID3v2()->SetArtist(u"Bjork");
  c->GetAPEv2()->SetArtist(u"Björk");
  std::unique_ptr<TZBLFileInfo> info(c->GetFileInfo());
  EXPECT_EQ(info->GetTitle(), u"Short");
  EXPECT_EQ(info->GetAlbum(), u"Only in ID3v1");
  EXPECT_EQ(info->GetArtist(), u"Björk");
}

// A file is read through a buffer of 262,144 bytes.
TEST(TagsContainer, FilesAreReadThroughAQuarterMegabyteBuffer) {
  TBufferProbe probe;
  probe.Path = TempDir() + "/buffered.mp3";
  std::ofstream(probe.Path, std::ios::binary) << std::string(300000, '.');
  // The first fill covers offsets 0 to 262143, so the first two still read "." and 262144, the
  // first byte beyond it, reads "X". It comes last because reading it may replace the buffered
  // data.
  probe.At = {16384, 262143, 262144};
  probe.LoadFromFile(UTF8ToString(probe.Path));
  EXPECT_EQ(probe.Seen, "..X");
  std::filesystem::remove(probe.Path);
}

TEST(TagsContainer, PlainFileSavesAllThreeTagsAndClearsReadOnly) {
  const std::string path = TempDir() + "/plain.mp3";
  const std::string audio = "\xFF\xFB\x90\x00" + std::string(3000, 'a');
  {
    TMemFile f(audio);
    std::ofstream(path, std::ios::binary).write(audio.data(), static_cast<std::streamsize>(audio.size()));
  }
  const String name = UTF8ToString(path);
  std::unique_ptr<TPlainContainer> c(
      static_cast<TPlainContainer*>(TZTLTagsContainer::Create(TPlainContainer::StaticClass(), name, nullptr)));
  ASSERT_TRUE(c->GetLoaded());
  c->GetID3v2()->SetTitle(u"Title");
  c->GetAPEv2()->SetAlbum(u"Album");
  c->GetID3v1()->SetArtist(u"Artist");
  // Made read-only after loading, so it is the save alone that has to deal with the missing write
  // permission.
  chmod(path.c_str(), 0444);
  c->Save();
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // written, and no longer read-only
  std::unique_ptr<TPlainContainer> back(
      static_cast<TPlainContainer*>(TZTLTagsContainer::Create(TPlainContainer::StaticClass(), name, nullptr)));
  // The ID3v2 tag now fills the first 4096 bytes, so the audio starts there and no longer at 0.
  EXPECT_EQ(back->StreamInfoAt, 4096);
  EXPECT_EQ(back->GetID3v2()->GetTitle(), u"Title");
  EXPECT_EQ(back->GetAPEv2()->GetAlbum(), u"Album");
  EXPECT_EQ(back->GetID3v1()->GetArtist(), u"Artist");
  EXPECT_EQ(back->GetID3v1()->GetSize(), 128u);
  // All three deleted: only the audio remains.
  for (Integer i = 0; i < back->GetTagCount(); ++i) back->GetTag(i)->SetDeleteTagOnSave(true);
  back->Save();
  // Both containers are still alive here, so Save itself must have finished writing the file.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), audio);
}

// A save opens the file for writing with its owner's write permission: a file that has it keeps
// its mode, one that lacks it gets it and keeps it (a read-only file is read-only no more).
TEST(TagsContainer, SaveLeavesTheModeAsTheOwnerWritePermissionMakesIt) {
  const std::string path = TempDir() + "/modes.mp3";
  const std::string audio = "\xFF\xFB\x90\x00" + std::string(3000, 'a');
  const String name = UTF8ToString(path);
  // Only the owner's write bit, 0200, may be added: 0464 becomes 0664 and 0444 becomes 0644, while
  // 0600 gains nothing for group or others.
  const struct {
    mode_t Before, After;
  } cases[] = {{0644, 0644}, {0600, 0600}, {0464, 0664}, {0444, 0644}};
  for (const auto& m : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(audio.data(), static_cast<std::streamsize>(audio.size()));
    chmod(path.c_str(), m.Before);
    std::unique_ptr<TPlainContainer> c(
        static_cast<TPlainContainer*>(TZTLTagsContainer::Create(TPlainContainer::StaticClass(), name, nullptr)));
    c->GetID3v1()->SetTitle(u"Title");
    c->Save();
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, m.After) << std::oct << m.Before;
    // The next pass rewrites the same path, so it must be writable even if the check above failed.
    chmod(path.c_str(), 0644);
    std::unique_ptr<TPlainContainer> back(
        static_cast<TPlainContainer*>(TZTLTagsContainer::Create(TPlainContainer::StaticClass(), name, nullptr)));
    EXPECT_EQ(back->GetID3v1()->GetTitle(), u"Title") << std::oct << m.Before;
  }
}

// The head check only rules out files the class cannot read: every file of the public corpus that
// a probing class reads passes that class's check, and files too short for any format pass none.
TEST(TagsManager, SignatureCheckRefusesNoFileItsClassReads) {
  ZEPHSE_REQUIRE_TESTDATA("taglib");
  const TZTLTagsContainerClass classes[] = {TZTLTagsContainerFLAC::StaticClass(), TZTLTagsContainerM4A::StaticClass(),
                                            TZTLTagsContainerWMA::StaticClass(), TZTLTagsContainerOpus::StaticClass(),
                                            TZTLTagsContainerOggVorbis::StaticClass()};
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TestDataDir() + "/taglib")) {
    if (!entry.is_regular_file()) continue;
    TZCLBufferedFileStream stream(UTF8ToString(entry.path().string()), fmOpenRead | fmShareDenyNone, 0);
    Byte head[TZTLTagsContainer::SignatureSize];
    // May be less than the array size for a short file, so the count goes to MayHold along with
    // the bytes.
    const Integer count = stream.Read(head, sizeof head);
    for (TZTLTagsContainerClass c : classes) {
      std::unique_ptr<TZTLTagsContainer> container;
      try {
        container.reset(TZTLTagsContainer::Create(c, &stream, nullptr));
      } catch (...) {
        // A class that throws has not read the file, so its check has nothing to answer for.
        continue;
      }
      if (!container->GetLoaded()) continue;
      ++read;
      // The rule runs one way: a file that was read must pass, but a file that passes may still
      // turn out to be unreadable.
      EXPECT_TRUE(c->MayHold(head, count)) << entry.path() << " read by " << StringToUTF8(c->ClassName());
    }
  }
  // Without this, the test would also succeed if no class read anything. It counts pairs of file
  // and class, not files.
  EXPECT_GT(read, 20);
  // These are the first three bytes of the FLAC marker "fLaC", so even a match as far as the data
  // goes must be refused.
  const Byte tiny[] = {'f', 'L', 'a'};
  for (TZTLTagsContainerClass c : classes) EXPECT_FALSE(c->MayHold(tiny, 3)) << StringToUTF8(c->ClassName());
}
