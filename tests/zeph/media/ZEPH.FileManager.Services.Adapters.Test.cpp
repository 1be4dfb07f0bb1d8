/*
 * Tests the object through which plugins see a file's record, where values are read and written by
 * numeric identifier. Most tests write on one side and read on the other: through the adapter's
 * methods, and on the record obtained from its internal interface. This shows the conversions
 * between them, the arguments that are refused and who owns the record. File-name masks are
 * covered too, both from a record and from a plugin's object. The statistics test sets a music
 * library on the shared file manager and takes it away again.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/RTL.Streams.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"

namespace {
class TCountingLibrary : public TInterfacedObject, public IZEPHMusicLibrary {
  RTL_INTERFACES(TInterfacedObject, IZEPHMusicLibrary)
 public:
  bool FillFileInfo(const String&, TZBLCustomFileInfo*) override { return false; }
  bool GetLibraryText(const String&, String&) override { return false; }
  bool GetFileMark(const String&, TZEPHFileMark&) override { return false; }
  // Counts the question and then fails it, so a test can see whether a failure is remembered.
  bool GetFileStatistics(const String&, TZEPHFileStatistics&) override { return ++Calls, false; }
  bool SetLibraryText(const String&, const String&) override { return false; }
  bool SetFileMark(const String&, TZEPHFileMark) override { return false; }
  void UpdateFileInfo(TZBLCustomFileInfo*) override {}
  Integer Calls = 0;
};
}  // namespace

TEST(PluginFileInfo, PropertiesByIdentifier) {
  // Created without a record, the adapter brings its own; the internal interface gives the test
  // access to it.
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  IPtr<IZEPHFileInfoInternal> internal = QueryIntf<IZEPHFileInfoInternal>(info);
  TZBLCustomFileInfo* record = internal->GetRecord();
  TZBLStreamInfo s;
  s.Duration = 1500;
  // The record's value holds more than the count: reading identifier 9 returns 2 and leaves out
  // the higher bits.
  s.Channels = 0x1002;
  record->SetStreamInfo(s);
  Double seconds = 0;
  // Plugins see the duration in seconds, the record keeps milliseconds: 1500 reads as 1.5, and
  // 2.25 is stored as 2250.
  EXPECT_EQ(info->GetValueAsFloat(17, seconds), S_OK);
  EXPECT_DOUBLE_EQ(seconds, 1.5);
  EXPECT_EQ(info->SetValueAsFloat(17, 2.25), S_OK);
  EXPECT_EQ(record->GetStreamInfo().Duration, 2250u);
  Integer channels = 0;
  EXPECT_EQ(info->GetValueAsInt32(9, channels), S_OK);
  EXPECT_EQ(channels, 2);
  // One identifier writes two fields, the file size and the stream size.
  EXPECT_EQ(info->SetValueAsInt64(19, 1000), S_OK);
  EXPECT_EQ(record->GetFileSize(), 1000);
  EXPECT_EQ(record->GetStreamInfo().StreamSize, 1000);

  IPtr<IZEPHString> title(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(u"  Song\t1 ")));
  EXPECT_EQ(info->SetValueAsObject(25, title.get()), S_OK);
  EXPECT_EQ(record->GetTitle(), u"Song 1");  // through the record's setter
  void* obj = nullptr;
  ASSERT_EQ(info->GetValueAsObject(25, IIDOf<IZEPHString>(), &obj), S_OK);
  // The object came with a counted reference, which Adopt takes over and releases at the end.
  IPtr<IZEPHString> back = IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(obj));
  EXPECT_EQ(PluginStringToStr(back.get()), u"Song 1");
  Integer value = 0;
  // 99 is no known identifier; 43 is a statistic, which can be read but not set.
  EXPECT_EQ(info->GetValueAsInt32(99, value), E_INVALIDARG);
  EXPECT_EQ(info->SetValueAsInt32(43, 1), E_INVALIDARG);
}

// Values other than the album art are set from a text: any other object, or none, is a wrong
// argument and the old value stays, whether the identifier is a mapped text, a number, the file
// name, a statistic that is only read, a file-manager value or unknown. Identifier 0 keeps any object.
TEST(PluginFileInfo, AnObjectThatIsNoTextIsAWrongArgument) {
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  TZBLCustomFileInfo* record = QueryIntf<IZEPHFileInfoInternal>(info)->GetRecord();
  record->SetTitle(u"Kept");
  record->SetBPM(120);
  record->SetFileName(u"/m/kept.mp3");
  // A valid object without a text interface, so the refusal cannot come from a mere check for
  // null.
  IPtr<IZEPHFileInfo> notAText(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  for (Integer id : {25, 6, 8, 18, 22, 40, 41, 43, 44, 45, 99}) {
    EXPECT_EQ(info->SetValueAsObject(id, notAText.get()), E_INVALIDARG) << id;
    EXPECT_EQ(info->SetValueAsObject(id, nullptr), E_INVALIDARG) << id;
  }
  EXPECT_EQ(record->GetTitle(), u"Kept");
  EXPECT_EQ(record->GetBPM(), 120);
  EXPECT_EQ(record->GetFileName(), u"/m/kept.mp3");
  EXPECT_EQ(info->SetValueAsObject(0, notAText.get()), S_OK);
}

TEST(PluginFileInfo, StatisticsAskedOncePerName) {
  IPtr<TCountingLibrary> library(Create<TCountingLibrary>());
  // The manager gets a reference of its own, while the local one keeps the counter readable.
  GetFileManager()->SetMusicLibrary(IPtr<IZEPHMusicLibrary>(library.get()));
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  Integer count = 0;
  EXPECT_EQ(info->GetValueAsInt32(43, count), E_FAIL);
  // The library is not asked again: its failure is remembered for this file name.
  EXPECT_EQ(info->GetValueAsInt32(43, count), E_FAIL);
  EXPECT_EQ(library->Calls, 1);
  IPtr<IZEPHString> name(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(u"/other.mp3")));
  // A new file name discards the remembered answer, so the next read reaches the library a second
  // time.
  info->SetValueAsObject(18, name.get());
  EXPECT_EQ(info->GetValueAsInt32(43, count), E_FAIL);
  EXPECT_EQ(library->Calls, 2);
  // The manager outlives this test and must not keep asking the counting library.
  GetFileManager()->SetMusicLibrary(nullptr);
}

TEST(PluginFileInfo, AssignCloneAndRetrieval) {
  auto* record = Create<TZBLFileInfo>();
  record->SetTitle(u"T");
  // The true hands the record to the adapter, so the test does not free it.
  IPtr<IZEPHFileInfo> source(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(record, true, nullptr, 5, 9)));
  IPtr<IZEPHFileInfo> clone;
  ASSERT_EQ(source->Clone(clone), S_OK);
  IPtr<IZEPHFileInfoInternal> internal = QueryIntf<IZEPHFileInfoInternal>(clone);
  // The clone has the source's values but starts at index 0 instead of taking over the numbers
  // given to the source.
  EXPECT_EQ(internal->GetIndex(), 0);
  EXPECT_EQ(internal->GetRecord()->GetTitle(), u"T");
  IPtr<IZEPHFileInfo> other(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  EXPECT_EQ(other->Assign(source.get()), S_OK);
  EXPECT_EQ(QueryIntf<IZEPHFileInfoInternal>(other)->GetRecord()->GetTitle(), u"T");
  EXPECT_EQ(other->Assign(nullptr), E_INVALIDARG);

  // Not in the cache: the answer fails and the name is kept.
  EXPECT_EQ(GetFileInfoForObject(u"/not/cached.mp3", other.get(), zfiCache), E_FAIL);
  void* obj = nullptr;
  ASSERT_EQ(other->GetValueAsObject(18, IIDOf<IZEPHString>(), &obj), S_OK);
  IPtr<IZEPHString> name = IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(obj));
  EXPECT_EQ(PluginStringToStr(name.get()), u"/not/cached.mp3");
}

TEST(PluginFileInfo, FileNameMask) {
  TZBLFileInfo* record = Create<TZBLFileInfo>();
  record->SetArtist(u"AC;DC");
  record->SetFileName(u"/m/Back in Black.mp3");
  // A semicolon in a value becomes a comma, and a value the record lacks becomes "Unknown".
  EXPECT_EQ(FormatFileNameMask(u"%artist% - %album%.jpg", record), u"AC,DC - Unknown.jpg");
  // %filename% is the name without folder and extension. Slashes in the mask itself stay, and
  // fields are matched by case, so %Artist% is left as it is.
  EXPECT_EQ(FormatFileNameMask(u"%filename%/%title%/%Artist%", record), u"Back in Black/Unknown/%Artist%");
  // A plugin's object: the program's own is filled from its record, anything else is left as given.
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(record, true)));
  // The adapter has owned the record since it was given with true, so nothing frees it here.
  EXPECT_EQ(FormatFileNameMask(u"%artist%.jpg", info.get()), u"AC,DC.jpg");
  EXPECT_EQ(FormatFileNameMask(u"%artist%.jpg", static_cast<IZEPHFileInfo*>(nullptr)), u"%artist%.jpg");
}

TEST(PluginFileInfo, AlbumArtTravelsAsAnImageContainer) {
  IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>()));
  auto* record = dynamic_cast<TZBLFileInfo*>(QueryIntf<IZEPHFileInfoInternal>(info)->GetRecord());
  ASSERT_NE(record, nullptr);
  // Starts as a pointer that is not null, so the null found afterwards must have been written by
  // the call.
  void* obj = reinterpret_cast<void*>(1);
  info->GetValueAsObject(2, IIDOf<IZEPHImageContainer>(), &obj);
  EXPECT_EQ(obj, nullptr) << "no album art yet";

  TMemoryStream bytes;
  bytes.Write("picture", 7);
  // Writing leaves the position at the end, where a reader would find no bytes.
  bytes.SetPosition(0);
  IPtr<IZEPHImageContainer> art(static_cast<IZEPHImageContainer*>(Create<TZEPHImageContainerAdapter>(&bytes)));
  ASSERT_EQ(info->SetValueAsObject(2, art.get()), S_OK);
  ASSERT_TRUE(record->GetAlbumArt());
  EXPECT_EQ(record->GetAlbumArt()->GetDataSize(), 7);

  obj = nullptr;
  ASSERT_EQ(info->GetValueAsObject(2, IIDOf<IZEPHImageContainer>(), &obj), S_OK);
  ASSERT_NE(obj, nullptr);
  IPtr<IZEPHImageContainer> back = IPtr<IZEPHImageContainer>::Adopt(static_cast<IZEPHImageContainer*>(obj));
  ASSERT_EQ(back->GetDataSize(), 7);
  // The length is given because the picture's bytes have no closing zero.
  EXPECT_EQ(std::string(static_cast<const char*>(back->GetData()), 7), "picture");

  IPtr<IZEPHString> text(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(u"not a picture")));
  // A wrong object leaves the old picture in place. Null removes it, unlike for the text values,
  // where null is a wrong argument.
  EXPECT_EQ(info->SetValueAsObject(2, text.get()), E_INVALIDARG);
  EXPECT_TRUE(record->GetAlbumArt());
  EXPECT_EQ(info->SetValueAsObject(2, nullptr), S_OK);
  EXPECT_FALSE(record->GetAlbumArt());
}
