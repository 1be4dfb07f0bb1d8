/*
 * Supplies the music library with generated rows instead of a database. A request runs through
 * ExecuteCore into CreateSelection, which turns its fields into a list of provider field indexes;
 * the selection then computes each read from that index and its current row. Artist, album and
 * title are read as numbers, which are keys into three string tables that the provider fills on
 * construction and frees on destruction. The order of the AddField calls therefore has to agree
 * with the field numbers the selection switches on. The storage class creates the provider and
 * picks its grouping fields by name.
 */
#include "zephse/preview/ZEPHSE.Preview.MusicLibrary.h"

#include <random>
#include <vector>

#include "zeph/datalibrary/ZDL.Storage.h"
#include "zcl/base/ZCL.MUI.h"
#include "zephse/project/ZEPHSE.MainWindow.h"

namespace {
std::mt19937& Random() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// The value of every field but the generated ones is the row's number; the three string fields
// show that entry of their tables.
class TZEPHSEMLDataSourceEmulatorDataSelection : public TZDLDataSelection {
  ZCL_CLASS(TZEPHSEMLDataSourceEmulatorDataSelection, TZDLDataSelection)
 public:
  TZEPHSEMLDataSourceEmulatorDataSelection(Integer ARowCount, std::vector<Integer> AColumns)
      : FRowCount(ARowCount), FColumns(std::move(AColumns)) {}

  Double GetDouble(Integer Column) override { return static_cast<Double>(Value(Column)); }
  Int64 GetInt64(Integer Column) override { return Value(Column); }
  Integer GetInteger(Integer Column) override { return static_cast<Integer>(Value(Column)); }
  void GetStringBuffer(Integer, const Char*& Buffer, Integer& Length) override {
    // The column is not looked at: any string read gets the file name. The buffer points at a
    // static literal, so the caller has nothing to free.
    Buffer = TZEPHSEMLDataSourceEmulator::FileName;
    Length = static_cast<Integer>(std::char_traits<Char>::length(Buffer));
  }
  bool First() override {
    FRow = 0;
    return FRow < FRowCount;
  }
  // Steps before it compares: with 58 rows, the step from row 56 to 57 returns true and the one
  // from 57 to 58 returns false.
  bool Next() override { return ++FRow < FRowCount; }

 private:
  Int64 Value(Integer Column) const {
    // A column outside the list becomes field -1 and falls to the default case, so it reads as the
    // row number.
    const Integer field = Column >= 0 && Column < static_cast<Integer>(FColumns.size()) ? FColumns[Column] : -1;
    switch (field) {
      case 3:  // "Mark": a new one on every read, so a repaint shows the stars change
        return std::uniform_int_distribution<int>(0, 5)(Random());
      case 5:
        return TZEPHSEMLDataSourceEmulator::Duration;
      case 6:
        return TZEPHSEMLDataSourceEmulator::FileSize;
      default:
        // Rows count from 0 but the table keys from 1, so row 0 reads key 1, "A Artist".
        return FRow + 1;
    }
  }

  Integer FRowCount;
  Integer FRow = 0;
  std::vector<Integer> FColumns;  // the provider's field index of each column
};

// The tables never hold more than their 58 rows: a few buckets serve them as well as the
// library's full tables, whose clearing is a start's largest single cost.
constexpr Cardinal TableBuckets = 61;

void FillTable(TZDLIndexedStrings* Table, const String& Word) {
  for (Integer k = 1; k <= TZEPHSEMLDataSourceEmulator::RowCount; ++k)
    Table->Add(k, TZEPHSEMLDataSourceEmulator::EntryText(k, Word));
}
}  // namespace

const Char* const TZEPHSEMLDataSourceEmulator::FileName = u"/Test/Music.mp3";

TZEPHSEMLDataSourceEmulator::TZEPHSEMLDataSourceEmulator()
    : FAlbums(Create<TZDLIndexedStrings>(TableBuckets)),
      FArtists(Create<TZDLIndexedStrings>(TableBuckets)),
      FTitles(Create<TZDLIndexedStrings>(TableBuckets)) {
  FillTable(FAlbums, u"Album");
  FillTable(FArtists, u"Artist");
  FillTable(FTitles, u"Title");
}

TZEPHSEMLDataSourceEmulator::~TZEPHSEMLDataSourceEmulator() {
  Free(FTitles);
  Free(FArtists);
  Free(FAlbums);
}

String TZEPHSEMLDataSourceEmulator::EntryText(Integer Index, const String& Word) {
  // The 26 Latin capitals, then the 32 Cyrillic ones from U+0410.
  const Char letter = Index <= 26 ? static_cast<Char>(u'A' + Index - 1) : static_cast<Char>(0x0410 + Index - 27);
  // Index 27 gives U+0410 and 58 gives U+042F. The letter has to become a String first, since a
  // bare character plus a literal would be pointer arithmetic.
  return String(1, letter) + u" " + Word;
}

void TZEPHSEMLDataSourceEmulator::PopulateFields() {
  // The order fixes the field indexes that Value tests: Mark is 3, Duration 5 and FileSize 6. A
  // field inserted before them shifts those cases.
  AddField(Create<TZDLIndexedStringField>(u"Artist", FArtists));
  AddField(Create<TZDLIndexedStringField>(u"Album", FAlbums));
  AddField(Create<TZDLIndexedStringField>(u"Title", FTitles));
  AddField(Create<TZDLMarkField>(u"Mark"));
  AddField(Create<TZDLFileNameField>(u"FileName"));
  AddField(Create<TZDLDurationField>(u"Duration"));
  AddField(Create<TZDLFileSizeField>(u"FileSize"));
  AddField(Create<TZDLIntegerField>(u"ID"));
}

TZDLDataSelection* TZEPHSEMLDataSourceEmulator::CreateSelection(TZDLDataRequest* Request) {
  std::vector<Integer> columns;
  // Without a request the list stays empty, and numeric reads then return the row number.
  if (Request)
    for (Integer i = 0; i < Request->GetFields()->GetCount(); ++i)
      columns.push_back(Request->GetFields()->GetItem(i)->GetIndex());
  return Create<TZEPHSEMLDataSourceEmulatorDataSelection>(FRowCount, std::move(columns));
}

bool TZEPHSEMLDataSourceEmulator::ExecuteCore(TZDLDataRequest* Request, TZDLDataSelection*& Selection) {
  Selection = CreateSelection(Request);
  return true;
}

TZEPHSEMLDataStorage::TZEPHSEMLDataStorage(TComponent* AOwner) : TZEPHMLCustomDataStorage(AOwner) {}

TZDLDataProvider* TZEPHSEMLDataStorage::CreateProvider() { return Create<TZEPHSEMLDataSourceEmulator>(); }

String TZEPHSEMLDataStorage::GetCaption() { return ZEPHSEMessage(34, u"Music library"); }

void TZEPHSEMLDataStorage::PopulateDefaultPresets() {
  TZDLDataProvider* provider = GetProvider();
  // These names must match the ones given in PopulateFields.
  GetGroupingTreePresets()->AddStandard({provider->FieldByName(u"Artist"), provider->FieldByName(u"Album")},
                                        u"Default", 0);
}

void TZEPHSEMLDataStorage::PopulateTableViewSettings() {
  TZDLDataProvider* provider = GetProvider();
  GetGroupBy()->Add(provider->FieldByName(u"Artist"));
  GetGroupDetails()->Add(provider->FieldByName(u"Artist"));
  GetGroupDetails()->Add(provider->FieldByName(u"Album"));
}

void ZEPHSEPreviewMusicLibraryInitialization() {
  RegisterClass(TZEPHSEMLDataStorage::StaticClass());
}
