/*
 * Exercises the file-info cache by itself and then the file manager's retrieval that sits on top
 * of it. The fixture gives the cache class a fake clock and pairs a fresh cache with one filled
 * record, so entries age by moving GNow rather than by waiting. Files are really written to the
 * temporary directory, because an entry stands or falls with the state of its file on disk. The
 * retrieval test uses the shared file manager instead, so it has to put back the tag reader and
 * trim the cache when it is done.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.Cache.h"
#include "zeph/media/ZEPH.FileManager.h"

namespace {
// Counted in days, so a test moves the clock by n minutes with n / MinsPerDay. It is not reset
// between tests, which therefore may rely on differences only.
TDateTime GNow = 45000;
TDateTime FakeNow() { return GNow; }

class FileInfoCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock belongs to the class, not to one cache, so TearDown must take it back or later
    // caches in this process would run on the frozen time.
    TZEPHFileInfoCache::SetClock(FakeNow);
    Cache = Create<TZEPHFileInfoCache>();
    Dir = UTF8ToString(TempDir()) + u"/";
    Info = Create<TZBLFileInfo>();
    Info->SetTitle(u"Cached");
  }
  void TearDown() override {
    // The fixture frees Info itself although it was handed to Add for many names: Add takes no
    // ownership.
    Free(Info);
    Free(Cache);
    TZEPHFileInfoCache::SetClock(nullptr);
  }
  String MakeFile(const String& Name, const std::string& Text = "x") {
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(StringToUTF8(Dir + Name)) << Text;
    return Dir + Name;
  }
  void Add(const String& Name) {
    TZEPHFileInfoCacheAttributes attributes;
    Cache->Add(Name, Info, attributes);
  }
  bool Find(const String& Name, TZBLCustomFileInfo* Target) {
    TZEPHFileInfoCacheAttributes attributes;
    return Cache->Find(Name, Target, attributes);
  }
  TZEPHFileInfoCache* Cache = nullptr;
  TZBLFileInfo* Info = nullptr;
  String Dir;
};
}  // namespace

TEST_F(FileInfoCache, FindsUnchangedFilesOnly) {
  const String a = MakeFile(u"a.mp3");
  Add(a);
  TZBLFileInfo* target = Create<TZBLFileInfo>();
  EXPECT_TRUE(Find(a, target));
  EXPECT_EQ(target->GetTitle(), u"Cached");
  // A plain record takes a full one; a full record does not take a plain one.
  TZBLCustomFileInfo* plain = Create<TZBLCustomFileInfo>();
  EXPECT_TRUE(Find(a, plain));
  EXPECT_EQ(Cache->GetCount(), 1);
  // A changed file drops its entry.
  std::ofstream(StringToUTF8(a), std::ios::app) << "more";
  // The file grew from 1 byte to 5, so it differs in size even where write times are too coarse to
  // differ.
  EXPECT_FALSE(Find(a, target));
  EXPECT_EQ(Cache->GetCount(), 0);

  TZBLCustomFileInfo* source = Create<TZBLCustomFileInfo>();
  TZEPHFileInfoCacheAttributes attributes;
  Cache->Add(a, source, attributes);
  // The file has not changed since Add, so this miss is due to the class of the stored record
  // alone.
  EXPECT_FALSE(Find(a, target));
  Free(source);
  Free(plain);
  Free(target);
}

TEST_F(FileInfoCache, NeverKeepsPartsOrMissingFiles) {
  const String cue = MakeFile(u"b.cue");
  // b.cue exists, so it is the ":Track 1" part that keeps this name out; the next one is kept out
  // because there is no file.
  Add(cue + u":Track 1");
  Add(Dir + u"missing.mp3");
  EXPECT_EQ(Cache->GetCount(), 0);
}

TEST_F(FileInfoCache, CapacityAndLifeTime) {
  std::vector<String> names;
  // Eleven files go into a cache that holds ten by default: f0, the oldest, is pushed out and f1
  // stays.
  for (Integer i = 0; i < 11; ++i) {
    names.push_back(MakeFile(u"f" + IntToStr(i) + u".mp3"));
    Add(names.back());
  }
  EXPECT_EQ(Cache->GetCount(), 10);
  TZBLFileInfo* target = Create<TZBLFileInfo>();
  EXPECT_FALSE(Find(names[0], target));
  EXPECT_TRUE(Find(names[1], target));

  // names[0] comes in five minutes after the others. At the first purge it is 6 minutes old and
  // they are 11, so the life time must lie between the two.
  GNow = GNow + 5.0 / MinsPerDay;
  Add(names[0]);
  GNow = GNow + 6.0 / MinsPerDay;  // the first ten are now eleven minutes old
  Cache->Purge();
  EXPECT_EQ(Cache->GetCount(), 1);
  EXPECT_TRUE(Cache->GetTimer()->GetEnabled());
  // The last entry is now 16 minutes old. Once the cache is empty its timer stops.
  GNow = GNow + 10.0 / MinsPerDay;
  Cache->Purge();
  EXPECT_EQ(Cache->GetCount(), 0);
  EXPECT_FALSE(Cache->GetTimer()->GetEnabled());

  Add(names[1]);
  Add(names[2]);
  // A capacity of 0 is raised to 1, and the surplus goes at once: names[1] is older, so names[2]
  // is left.
  Cache->SetCapacity(0);
  EXPECT_EQ(Cache->GetCapacity(), 1);
  EXPECT_EQ(Cache->GetCount(), 1);
  EXPECT_TRUE(Find(names[2], target));
  Free(target);
}

namespace {
// Tells an answer from the cache from a second read of the file, as both give the same title.
Integer GReads = 0;
bool FakeTagReader(TStream* Stream, const String&, TZBLCustomFileInfo* Info) {
  ++GReads;
  Info->SetTitle(u"From tags");
  // The size is taken from the stream, so the 5 expected later shows that the manager opened the
  // real file.
  Info->SetFileSize(Stream->GetSize());
  return true;
}
}  // namespace

TEST(FileInfoRetrieval, Pipeline) {
  TZEPHFileManager* m = GetFileManager();
  m->GetInfoCache()->SetCapacity(10);
  const String file = UTF8ToString(TempDir()) + u"/song.mp3";
  std::ofstream(StringToUTF8(file)) << "12345";
  TZBLFileInfo* info = Create<TZBLFileInfo>();

  EXPECT_EQ(m->GetFileInfo(u"", info, zfiAll), E_INVALIDARG);
  EXPECT_EQ(m->GetFileInfo(file, nullptr, zfiAll), E_INVALIDARG);
  // Not cached yet: the name is kept all the same.
  EXPECT_EQ(m->GetFileInfo(file, info, zfiCache), E_FAIL);
  EXPECT_EQ(info->GetFileName(), file);

  const TZEPHTagReaderProc installed = TZEPHFileManager::GetTagReader();
  TZEPHFileManager::SetTagReader(FakeTagReader);
  GReads = 0;
  EXPECT_EQ(m->GetFileInfo(file, info, zfiAll), S_OK);
  EXPECT_EQ(info->GetTitle(), u"From tags");
  EXPECT_EQ(info->GetFileSize(), 5);
  // Empties the record, so that the title checked next can only have been filled in by the second
  // call.
  info->Clear();
  EXPECT_EQ(m->GetFileInfo(file, info, zfiAll), S_OK);  // from the cache now
  EXPECT_EQ(info->GetTitle(), u"From tags");
  EXPECT_EQ(GReads, 1);

  // A foreign address asks no file source and is never cached.
  EXPECT_EQ(m->GetFileInfo(u"http://radio/live.mp3", info, zfiAll), E_FAIL);
  EXPECT_EQ(GReads, 1);
  EXPECT_EQ(info->GetFileName(), u"http://radio/live.mp3");

  IPtr<IZBLFileInfo> queried = m->QueryFileInfo(file, zfiCache);
  ASSERT_TRUE(queried);
  EXPECT_EQ(queried->GetFileInfo()->GetTitle(), u"From tags");
  EXPECT_FALSE(m->QueryFileInfo(u"/no/such.mp3", zfiCache));

  // An exception in a reader must not leave GetFileInfo. E_FAIL stands for a file that is not
  // there, E_UNEXPECTED for a reader that threw.
  TZEPHFileManager::SetTagReader([](TStream*, const String&, TZBLCustomFileInfo*) -> bool { throw Exception(u"x"); });
  EXPECT_EQ(m->GetFileInfo(UTF8ToString(TempDir()) + u"/other.mp3", info, zfiTagLibrary), E_FAIL);  // no file
  std::ofstream(TempDir() + "/other.mp3") << "1";
  EXPECT_EQ(m->GetFileInfo(UTF8ToString(TempDir()) + u"/other.mp3", info, zfiTagLibrary), E_UNEXPECTED);
  TZEPHFileManager::SetTagReader(installed);
  // Shrinking to one entry drops the rest of what this test left in the shared cache before the
  // capacity goes back to 10.
  m->GetInfoCache()->SetCapacity(1);
  m->GetInfoCache()->SetCapacity(10);
  Free(info);
}

// Needs a file system that tells case apart; elsewhere both names would open one file.
TEST_F(FileInfoCache, NamesDifferingInCaseAreTwoFiles) {
  const String upper = MakeFile(u"Song.mp3"), lower = MakeFile(u"song.mp3");
  Add(upper);
  TZBLFileInfo* target = Create<TZBLFileInfo>();
  EXPECT_FALSE(Find(lower, target));
  EXPECT_EQ(Cache->GetCount(), 1);
  EXPECT_TRUE(Find(upper, target));
  Free(target);
}
