// The album art of every tag format, edited as a plugin edits it (the tag editor service) and read
// back as the program reads a file's information: a file with a front and a back cover shows the
// front cover; a save keeps the back cover behind it; a cleared album art takes both away, so the
// next reading finds no album art at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/media/TagFileTestSupport.h"
#include "zeph/media/ZEPH.FileManager.Services.Tags.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/media/ZTL.FileFormats.Common.h"
#include "zeph/media/ZTL.FileFormats.FLAC.TestFiles.h"
#include "zeph/media/ZTL.FileFormats.MP4.TestFiles.h"
#include "zeph/media/ZTL.FileFormats.WMA.TestFiles.h"
#include "zeph/media/ZTL.Ogg.TestFiles.h"
#include "zeph/media/ZTL.Tags.APEv2.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"

namespace {

const std::string Front = "\xFF\xD8\xFF\xE0 the front cover";
const std::string Back = "\xFF\xD8\xFF\xE0 the back cover";

// The tags of plain files (ID3v2, APEv2, ID3v1) are read by a container the program registers for
// no extension of its own; the test registers one for ".mp3".
class TMp3Container : public TZTLTagsContainerCommon {
  ZCL_CLASS(TMp3Container, TZTLTagsContainerCommon)
 public:
  static String ClassSupportedExts() { return u"*.mp3;"; }

 protected:
  bool LoadStreamInfo(TStream*) override { return true; }
};

const std::string Mp3Audio = "\xFF\xFB\x90\x00" + std::string(600, 'm');

std::string Mp3WithID3v2() {
  auto apic = [](char Type, const std::string& Data) { return std::string("\0image/jpeg\0", 12) + Type + '\0' + Data; };
  RawByteString frames, tag;
  TZTLID3v2Codec::WriteFrame(frames, "APIC", apic('\x04', Back));
  TZTLID3v2Codec::WriteFrame(frames, "APIC", apic('\x03', Front));
  TZTLID3v2Codec::Build(frames, tag, 0, true);
  return tag + Mp3Audio;
}

std::string Mp3WithAPEv2() {
  TMemoryTagFile file(Mp3Audio);
  TZTLAPEv2Codec::Write(&file.Stream,
                        {{"Cover Art (Back)", APEv2ItemBinary, std::string("back.jpg\0", 9) + Back},
                         {"Cover Art (Front)", APEv2ItemBinary, std::string("front.jpg\0", 10) + Front}},
                        false);
  return file.Bytes();
}

// As Vorbis comments carry a picture: the picture block in Base64.
std::string PictureComment(Cardinal Type, const std::string& Data) {
  const std::string block = vorbistest::PictureBlock(Type, Data);
  return TZCLMimecode::EncodeToString(block.data(), static_cast<Integer>(block.size()));
}

std::vector<std::string> PictureComments() {
  return {"TITLE=Song", "METADATA_BLOCK_PICTURE=" + PictureComment(4, Back),
          "METADATA_BLOCK_PICTURE=" + PictureComment(3, Front)};
}

const std::string FlacAudio = "\xFF\xF8 audio frames";

std::string FlacWithPictureBlocks() {
  using namespace flactest;
  return "fLaC" + Block(0, StreamInfo()) + Block(4, Comments({"TITLE=Song"})) + Block(6, PictureBlock(4, Back)) +
         Block(6, PictureBlock(3, Front), true) + FlacAudio;
}

std::string FlacWithPictureComments() {
  using namespace flactest;
  return "fLaC" + Block(0, StreamInfo()) + Block(4, Comments(PictureComments()), true) + FlacAudio;
}

std::string OggVorbis() {
  using namespace oggtest;
  constexpr Cardinal serial = 77;
  return Page(serial, 0, OggPageFirst, 0, VorbisIdentification()) +
         Page(serial, 1, 0, 0, VorbisCommentPacket(PictureComments())) + Page(serial, 2, 0, 0, VorbisSetup(300)) +
         Page(serial, 3, 0, 220500, std::string(700, 'a')) + Page(serial, 4, OggPageLast, 441000, std::string(90, 'b'));
}

std::string M4A() {
  using namespace mp4test;
  return File(Ilst(Atom("covr", Data(13, Front) + Data(13, Back))));
}

std::string Wma() {
  using namespace asftest;
  return AsfFile({ExtendedContent(
      {Attribute("WM/Picture", 1, PictureValue(3, Front)), Attribute("WM/Picture", 1, PictureValue(4, Back))})});
}

IPtr<IInterface> PluginText(const String& S) {
  return IPtr<IInterface>(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(S)));
}

// Opens the file's tags as a plugin does, clears the album art of every tag or gives each a title,
// and saves.
HRESULT EditAndSave(const String& FileName, bool ClearAlbumArt) {
  IPtr<IZEPHServiceFileTagEditor> service(Create<TZEPHServiceTagsLibrary>());
  void* obj = nullptr;
  HRESULT result = service->OpenFileTags(PluginText(FileName).get(), IIDOf<IZEPHFileTagEditor>(), &obj);
  if (Failed(result)) return result;
  auto editor = IPtr<IZEPHFileTagEditor>::Adopt(static_cast<IZEPHFileTagEditor*>(obj));
  for (Integer i = 0; i < editor->GetTagCount(); ++i) {
    obj = nullptr;
    if (Failed(result = editor->GetTagObject(i, IIDOf<IZEPHFileTag>(), &obj))) return result;
    auto tag = IPtr<IZEPHFileTag>::Adopt(static_cast<IZEPHFileTag*>(obj));
    result = ClearAlbumArt ? tag->SetValueAsObject(2, nullptr) : tag->SetValueAsObject(25, PluginText(u"Saved").get());
    if (Failed(result)) return result;
  }
  return editor->SaveTags();
}

// The album art of the file's information, as the program reads it.
std::string AlbumArtRead(const String& FileName) {
  TZBLFileInfo info;
  EXPECT_EQ(GetFileManager()->GetFileInfo(FileName, &info, zfiTagLibrary), S_OK);
  return ArtOf(&info);
}

}  // namespace

TEST(AlbumArt, AClearedAlbumArtTakesEveryPictureOfTheFile) {
  GetTagsManager()->Register(TMp3Container::StaticClass());
  TScopeGuard unregister([] { GetTagsManager()->Unregister(TMp3Container::StaticClass()); });
  const struct {
    const char* FileName;
    std::string Bytes;
    std::string BackInFile;  // how the back cover stands in the file
    // An APEv2 back cover is an item of its own, which is never read as the album art.
    bool BackOutlivesTheArt = false;
  } cases[] = {
      {"id3v2.mp3", Mp3WithID3v2(), Back},
      {"apev2.mp3", Mp3WithAPEv2(), Back, true},
      {"blocks.flac", FlacWithPictureBlocks(), Back},
      {"comments.flac", FlacWithPictureComments(), PictureComment(4, Back)},
      {"vorbis.ogg", OggVorbis(), PictureComment(4, Back)},
      {"opus.opus", oggtest::OpusFile(0, PictureComments()), PictureComment(4, Back)},
      {"covers.m4a", M4A(), Back},
      {"pictures.wma", Wma(), Back},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    TContainerTagFile<TZTLTagsContainer> file(c.Bytes, std::string("album-art-") + c.FileName);
    const String name = UTF8ToString(file.Path);
    ASSERT_NE(file.Bytes().find(c.BackInFile), std::string::npos);
    EXPECT_EQ(AlbumArtRead(name), Front);

    ASSERT_EQ(EditAndSave(name, false), S_OK);
    EXPECT_EQ(AlbumArtRead(name), Front);
    EXPECT_NE(file.Bytes().find(c.BackInFile), std::string::npos) << "the back cover is lost";

    ASSERT_EQ(EditAndSave(name, true), S_OK);
    EXPECT_EQ(AlbumArtRead(name), "");
    EXPECT_EQ(file.Bytes().find(c.BackInFile) != std::string::npos, c.BackOutlivesTheArt);
  }
}
