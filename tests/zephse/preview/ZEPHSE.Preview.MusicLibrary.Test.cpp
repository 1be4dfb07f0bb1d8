/*
 * Checks the emulated music library that feeds the skin editor's preview: the rows its provider
 * generates, how they group by folder, the default grouping preset and the captions taken from the
 * English language file. The fixture fetches the storage and its provider from the active data
 * source, and the tests read rows through the provider's fields.
 */
#include <memory>
#include <set>
#include <utility>

#include "PreviewTestSupport.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.MUI.h"
#include "zeph/datalibrary/ZDL.GroupingTree.StandardProvider.h"
#include "zeph/datalibrary/ZDL.GroupingTree.h"
#include "zeph/datalibrary/ZDL.Storage.h"
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"
#include "zephse/preview/ZEPHSE.Preview.MusicLibrary.h"

namespace {

// Objects made with Create are released through Free and not with delete, so the smart pointer
// carries a function pointer as its deleter.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;
template <class T>
TOwned<T> Own(T* Object) {
  // The lambda captures nothing and so converts to the plain function pointer that TOwned expects.
  return TOwned<T>(Object, [](TObject* O) { Free(O); });
}

// Storage and Provider are borrowed from the library's data source and are not freed here. They
// are looked up again for every test, and a failed assertion in SetUp keeps the test body from
// running on null pointers.
class PreviewMusicLibrary : public TPreviewFixture {
 protected:
  void SetUp() override {
    TPreviewFixture::SetUp();
    ASSERT_NE(TZEPHSEProviders::MusicLibrary(), nullptr);
    Storage = TZEPHSEProviders::MusicLibrary()->GetActiveDataSourceChecked()->GetStorage();
    Provider = dynamic_cast<TZEPHSEMLDataSourceEmulator*>(Storage->GetProvider());
    ASSERT_NE(Provider, nullptr);
  }
  // Returns the text a view would show, which the field formats from the raw value. A row keeps
  // its values by field index, so the name is first resolved to a field; it must exist, as the
  // result is not checked.
  String Text(TZDLDataTableRow* Row, const char16_t* Field) {
    TZDLField* field = Provider->FieldByName(Field);
    return field->GetDisplayText(Row->Values[static_cast<size_t>(field->GetIndex())]);
  }
  TZEPHMLCustomDataStorage* Storage = nullptr;
  TZEPHSEMLDataSourceEmulator* Provider = nullptr;
};

TEST_F(PreviewMusicLibrary, EveryFetchGivesTheSame58GeneratedRows) {
  // The order counts as well as the names: the checks below read raw values by position, such as
  // Values[3] for Mark and Values[7] for ID.
  const char16_t* names[] = {u"Artist", u"Album", u"Title", u"Mark", u"FileName", u"Duration", u"FileSize", u"ID"};
  ASSERT_EQ(Provider->GetFields()->GetCount(), 8);
  for (Integer i = 0; i < 8; ++i) EXPECT_EQ(Provider->GetFields()->GetItem(i)->GetName(), names[i]);

  auto table = Own(Create<TZDLDataTable>(Provider));
  auto filter = Own(Create<TZDLFilter>(static_cast<TZDLDataProvider*>(Provider)));
  Provider->Fetch(table.get(), filter.get(), nullptr);
  ASSERT_EQ(table->GetRowCount(), 58);
  std::set<String> artists;
  for (Integer r = 0; r < 58; ++r) {
    TZDLDataTableRow* row = table->GetRow(r);
    artists.insert(Text(row, u"Artist"));
    // One album per artist: both come from entry r + 1.
    EXPECT_EQ(Text(row, u"Album").substr(0, 1), Text(row, u"Artist").substr(0, 1));
    EXPECT_EQ(row->Values[5].AsDouble(), 327.0);
    EXPECT_EQ(row->Values[6].AsInt64(), 3357696);
    EXPECT_EQ(row->Values[4].AsString(), u"/Test/Music.mp3");
    // IDs start at 1, so row 0 has ID 1 and row 57 has ID 58.
    EXPECT_EQ(row->Values[7].AsInteger(), r + 1);
    const Integer mark = row->Values[3].AsInteger();
    EXPECT_TRUE(mark >= 0 && mark <= 5) << mark;
  }
  EXPECT_EQ(artists.size(), 58u);
  EXPECT_EQ(Text(table->GetRow(0), u"Artist"), u"A Artist");
  EXPECT_EQ(Text(table->GetRow(25), u"Title"), u"Z Title");
  // Rows 0 to 25 run from A to Z, then the Cyrillic capitals follow from U+0410. U+042F lies 31
  // further on, so it falls on row 26 + 31 = 57, the last of 58.
  EXPECT_EQ(Text(table->GetRow(26), u"Album"), u"\u0410 Album");
  EXPECT_EQ(Text(table->GetRow(57), u"Artist"), u"\u042F Artist");

  // The filter is not the generator's business: a request nothing would match still sees every row.
  TZDLDataRequest* request = Provider->CreateRequest();
  request->AddFields(Provider->GetFields(), false);
  auto none = Own(Create<TZDLFilter>(static_cast<TZDLDataProvider*>(Provider)));
  none->Add(Provider->FieldByName(u"Artist"), Variant(String(u"nobody")), Variant(), ffoEquals);
  request->SetFilter(none.get());
  auto selection = Own(Provider->CreateSelection(request));
  Integer rows = 0;
  // First already stands on a row, so the body counts before Next moves on; an empty selection
  // skips the loop.
  if (selection->First()) do {
      ++rows;
    } while (selection->Next());
  EXPECT_EQ(rows, 58);
  Free(request);
}

// Grouped by folder, every generated row lies in the one folder "Test".
TEST_F(PreviewMusicLibrary, TheRowsGroupIntoOneFolder) {
  auto tree = Own(Create<TZDLGroupingTree>());
  auto* levels = Create<TZDLGroupingTreeDataStandardProvider>(static_cast<TZDLDataProvider*>(Provider));
  // The tree takes the provider as an interface, while the plain pointer is kept to add the level.
  // The level must be in place before Populate, which builds the nodes from it.
  tree->SetProvider(IPtr<IZDLGroupingTreeDataProvider>(levels));
  levels->AddLevel(Provider->FieldByName(u"FileName"), sdAscending);
  tree->Populate();
  ASSERT_EQ(tree->GetChildren()->GetCount(), 1);
  TZDLGroupingTreeNode* folder = tree->GetChildren()->GetItem(0);
  EXPECT_TRUE(folder->IsFolder());
  // The path "/Test/Music.mp3" gives "Test" as display text, without the slashes.
  EXPECT_EQ(folder->GetDisplayText(), u"Test");
}

TEST_F(PreviewMusicLibrary, TheDefaultPresetGroupsByArtistThenAlbum) {
  TZDLDataStorageGroupingTreePresets* presets = Storage->GetGroupingTreePresets();
  ASSERT_EQ(presets->GetCount(), 1);
  auto* preset = dynamic_cast<TZDLDataStorageGroupingTreePresetStandard*>(presets->GetItem(0));
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(preset->GetName(), u"Default");
  ASSERT_NE(preset->GetLevelField(0), nullptr);
  ASSERT_NE(preset->GetLevelField(1), nullptr);
  EXPECT_EQ(preset->GetLevelField(0)->GetName(), u"Artist");
  EXPECT_EQ(preset->GetLevelField(1)->GetName(), u"Album");
  // Only the artist is a real group. The album follows as the second of the two group details, so
  // a group covers one artist with its album.
  ASSERT_EQ(Storage->GetGroupBy()->GetCount(), 1);
  EXPECT_EQ(Storage->GetGroupBy()->GetItem(0).Field->GetName(), u"Artist");
  ASSERT_EQ(Storage->GetGroupDetails()->GetCount(), 2);
  EXPECT_EQ(Storage->GetGroupDetails()->GetItem(1).Field->GetName(), u"Album");
}

}  // namespace

// The column headers show the English captions, not the fields' names.
TEST_F(PreviewMusicLibrary, TheEnglishFileCaptionsEveryField) {
  const String saved = GetLangsFolder();
  // The file is loaded by its bare name, so the folder has to be set first.
  SetLangsFolder(UTF8ToString(FixturePath("../Langs/")));
  LangFile()->LoadFromFile(u"English.lng");
  // Mark is the telling case: its caption is "Rating", which cannot come from the field's name.
  const std::pair<const char16_t*, const char16_t*> captions[] = {
      {u"Artist", u"Artist"},   {u"Mark", u"Rating"},      {u"FileName", u"File Name"},
      {u"Duration", u"Duration"}, {u"FileSize", u"File Size"}, {u"ID", u"ID"}};
  for (const auto& [name, caption] : captions) EXPECT_EQ(Provider->FieldByName(name)->GetCaption(), caption);
  // Empties the global language file again so that the English captions do not reach other tests.
  LangFile()->Clear();
  LangFile()->SetFileName(String());
  SetLangsFolder(saved);
}
