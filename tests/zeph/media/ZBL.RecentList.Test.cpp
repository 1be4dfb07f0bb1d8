/*
 * Exercises the recent lists: a new entry goes to the top, and one already listed moves up instead
 * of being doubled. The plain list matches entries without regard to case and can be kept in an
 * INI section; the file list matches them exactly and can drop entries whose file is gone. Items
 * copies a list from top to bottom, so order and content are compared in one step.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZBL.RecentList.h"

namespace {
struct TCounter {
  Integer Count = 0;
  void Handle(TObject*) { ++Count; }
};

std::vector<String> Items(const TZBLRecentList* List) {
  std::vector<String> items;
  for (Integer i = 0; i < List->GetCount(); ++i) items.push_back(List->GetItem(i));
  return items;
}
}  // namespace

TEST(RecentList, AddMovesToTopAndKeepsTheMaximum) {
  TZBLRecentList* list = Create<TZBLRecentList>(10);
  TCounter counter;
  list->OnChange = TNotifyEvent(&counter, &TCounter::Handle);
  for (const char16_t* s : {u"A", u"B", u"C"}) list->Add(s);
  EXPECT_EQ(Items(list), (std::vector<String>{u"C", u"B", u"A"}));
  list->Add(u"b");
  EXPECT_EQ(Items(list), (std::vector<String>{u"b", u"C", u"A"}));
  // One report for each Add, the move of "b" included.
  EXPECT_EQ(counter.Count, 4);
  for (Integer i = 0; i < 10; ++i) list->Add(u"x" + IntToStr(i));
  EXPECT_EQ(list->GetCount(), 10);
  EXPECT_EQ(list->GetItem(0), u"x9");
  EXPECT_EQ(list->GetItem(9), u"x0");
  Free(list);
}

TEST(RecentList, IniSectionRoundTrip) {
  TZCLIniFile* ini = Create<TZCLIniFile>();
  String lines;
  for (Integer i = 0; i < 12; ++i) lines += u"item" + IntToStr(i) + u"\r\n";
  ini->WriteSection(u"Recent", lines);
  TZBLRecentList* list = Create<TZBLRecentList>(10);
  list->LoadFromIni(ini, u"Recent");
  EXPECT_EQ(list->GetCount(), 12);  // the maximum is not applied while loading
  // Above the maximum an Add drops just one entry from the end: item11 goes and 12 remain, not 10.
  list->Add(u"new");
  EXPECT_EQ(list->GetCount(), 12);
  EXPECT_EQ(list->GetItem(0), u"new");
  EXPECT_EQ(list->GetItem(11), u"item10");
  list->SaveToIni(ini, u"Other");
  TZBLRecentList* copy = Create<TZBLRecentList>(10);
  copy->LoadFromIni(ini, u"Other");
  EXPECT_EQ(Items(copy), Items(list));
  copy->LoadFromIni(ini, u"Missing");
  EXPECT_EQ(copy->GetCount(), 0);
  Free(copy);
  Free(list);
  Free(ini);
}

TEST(RecentList, ValidateDropsMissingFiles) {
  const String dir = UTF8ToString(TempDir()) + u"/";
  std::ofstream(TempDir() + "/one.zcs5") << "x";
  std::ofstream(TempDir() + "/three.zcs5") << "x";
  TZBLRecentFileList* list = Create<TZBLRecentFileList>(10);
  list->Add(dir + u"three.zcs5");
  list->Add(dir + u"two.zcs5");
  list->Add(dir + u"one.zcs5");
  list->Add(dir);  // a folder is no file
  // Moves the existing entry above the folder, so the order before Validate is one, the folder,
  // two, three.
  list->Add(dir + u"one.zcs5");
  TCounter counter;
  list->OnChange = TNotifyEvent(&counter, &TCounter::Handle);
  list->Validate();
  EXPECT_EQ(Items(list), (std::vector<String>{dir + u"one.zcs5", dir + u"three.zcs5"}));
  EXPECT_EQ(counter.Count, 1);
  // Nothing is left to drop, so no report follows.
  list->Validate();
  EXPECT_EQ(counter.Count, 1);
  Free(list);
}

TEST(RecentList, FileListKeepsNamesDifferingInCase) {
  TZBLRecentFileList* list = Create<TZBLRecentFileList>(10);
  // The third name equals the first exactly and moves it up; the lower-case one stays as an entry
  // of its own.
  for (const char16_t* s : {u"/p/Skin.zcs5", u"/p/skin.zcs5", u"/p/Skin.zcs5"}) list->Add(s);
  EXPECT_EQ(Items(list), (std::vector<String>{u"/p/Skin.zcs5", u"/p/skin.zcs5"}));
  Free(list);
}
