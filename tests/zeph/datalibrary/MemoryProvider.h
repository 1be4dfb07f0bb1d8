/*
 * Serves a vector of typed records to the data library in place of a database. The provider
 * declares the fields and makes a selection for each fetch; the selection walks the records in
 * vector order, applies no filter or sorting itself, and finds the value of a column by comparing
 * field pointers. The fixture adds a fixed clock and a helper that fetches the titles a filter
 * lets through, and SettleController waits for fetches that run in the background.
 */
#pragma once
// An in-memory data provider over typed records, and the dozen records most tests share.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "zeph/datalibrary/ZDL.Core.h"
#include "zeph/datalibrary/ZDL.DataController.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Threading.Pool.h"

// Genres are stored as one text and read as a ';'-separated array.
class TTestGenreField : public TZDLStringField {
  ZCL_CLASS(TTestGenreField, TZDLStringField)
 public:
  using TZDLStringField::TZDLStringField;
  Variant GetValue(TZDLDataSelection* Selection, Integer Column) override { return Selection->GetValues(Column); }
  // Offers no direct text, because the value of a genre is an array and not the stored string.
  bool PeekText(TZDLDataSelection*, Integer, const Char*&, Integer&) override { return false; }
};

struct TTestRecord {
  String Artist, Album, Title, Genre, FileName;
  Integer Year = 0;
  Double Duration = 0;
  Int64 Size = 0;
  Double Added = 0;
  Integer Mark = 0;
};

class TTestProvider : public TZDLDataProvider {
  ZCL_CLASS(TTestProvider, TZDLDataProvider)
 public:
  std::vector<TTestRecord> Records;
  // False makes ExecuteCore report that nothing can be selected.
  bool Available = true;
  // Runs at the start of every selection, on the thread that fetches.
  std::function<void()> OnExecute;
  // What every selection says of itself (the data's own message).
  String SelectionText = u"memory";
  // Set by PopulateFields and unusable before it. The selection compares these pointers and not
  // names, so a library that renames the duration or size field needs no other change.
  TZDLField *Artist, *Album, *Title, *Genre, *FileName, *Year, *Duration, *Size, *Added, *Mark, *ID;

 protected:
  // The names of the duration and size fields, for a library that names them otherwise (set
  // before the fields are made, in a constructor).
  String DurationName = u"Duration", SizeName = u"Size";

  void PopulateFields() override {
    AddField(Artist = Create<TZDLStringField>(u"Artist"));
    AddField(Album = Create<TZDLStringField>(u"Album"));
    AddField(Title = Create<TZDLStringField>(u"Title"));
    AddField(Genre = Create<TTestGenreField>(u"Genre"));
    AddField(FileName = Create<TZDLFileNameField>(u"FileName"));
    AddField(Year = Create<TZDLIntegerField>(u"Year"));
    AddField(Duration = Create<TZDLDurationField>(DurationName));
    AddField(Size = Create<TZDLFileSizeField>(SizeName));
    AddField(Added = Create<TZDLDateTimeField>(u"Added"));
    AddField(Mark = Create<TZDLMarkField>(u"Mark"));
    ID = Create<TZDLInt64Field>(u"ID");
    // Added to the flags the field already has, so that its defaults stay.
    ID->SetFlags(ID->GetFlags() | fflRequired);
    AddHiddenField(ID);
  }

  // A cursor over the provider's own vector, not over a copy: records must not be added or removed
  // while a selection is being read.
  class TSelection : public TZDLDataSelection {
    ZCL_CLASS(TSelection, TZDLDataSelection)
   public:
    TSelection(TTestProvider* AOwner, TZDLDataRequest* ARequest) : FOwner(AOwner), FRequest(ARequest) {}
    Double GetDouble(Integer Column) override {
      const TTestRecord& r = Current();
      TZDLField* f = Field(Column);
      if (f == FOwner->Duration) return r.Duration;
      if (f == FOwner->Added) return r.Added;
      return 0;
    }
    Int64 GetInt64(Integer Column) override {
      TZDLField* f = Field(Column);
      if (f == FOwner->Size) return Current().Size;
      // The ID is the position counted from 1, so the first record has ID 1. Inserting a record
      // shifts the IDs of those after it.
      if (f == FOwner->ID) return FIndex + 1;
      // Other columns go through the integer getter, so the year and the mark can be read as
      // 64-bit values too.
      return GetInteger(Column);
    }
    Integer GetInteger(Integer Column) override {
      TZDLField* f = Field(Column);
      if (f == FOwner->Year) return Current().Year;
      if (f == FOwner->Mark) return Current().Mark;
      return 0;
    }
    void GetStringBuffer(Integer Column, const Char*& Buffer, Integer& Length) override {
      const TTestRecord& r = Current();
      TZDLField* f = Field(Column);
      // Has to be a reference: Buffer points into the record's own text and would dangle if this
      // were a local copy. A column that matches none of the four fields gets the file name.
      const String& s = f == FOwner->Artist  ? r.Artist
                        : f == FOwner->Album ? r.Album
                        : f == FOwner->Title ? r.Title
                        : f == FOwner->Genre ? r.Genre
                                             : r.FileName;
      Buffer = s.data();
      Length = static_cast<Integer>(s.size());
    }
    // Goes back to the first record and answers false when there are none.
    bool First() override { return (FIndex = 0) < Count(); }
    // With twelve records this is true for indexes 1 to 11 and false at 12, where there is no
    // current record to read.
    bool Next() override { return ++FIndex < Count(); }

   private:
    Integer Count() const { return static_cast<Integer>(FOwner->Records.size()); }
    const TTestRecord& Current() const { return FOwner->Records[static_cast<size_t>(FIndex)]; }
    // Column counts the fields of the request and not those of the provider, so one field can have
    // different columns in different requests.
    TZDLField* Field(Integer Column) const { return FRequest->GetFields()->GetItem(Column); }
    TTestProvider* FOwner;
    TZDLDataRequest* FRequest;
    Integer FIndex = 0;
  };

  bool ExecuteCore(TZDLDataRequest* Request, TZDLDataSelection*& Selection) override {
    // Leaves before OnExecute runs and without touching Selection.
    if (!Available) return false;
    if (OnExecute) OnExecute();
    Selection = Create<TSelection>(this, Request);
    Selection->Text = SelectionText;
    return true;
  }
};

// 10 December 2026, the day most tests run on.
constexpr Double kTestToday = 46366;

// The rows hold edge cases that tests depend on: artists that differ only in case, genres with
// empty parts ("Pop;;Disco", "Jazz;"), sizes on both sides of 3 * 1024 * 1024 = 3145728, durations
// of 60 and 59.9, titles with the numbers 10 and 9, rows without an artist or a date, and one date
// after today. Changing a row or the order can alter expected results elsewhere.
inline std::vector<TTestRecord> TestRecords() {
  return {
      {u"Queen", u"Innuendo", u"Innuendo", u"Rock", u"/Music/Queen/01.mp3", 1991, 392, 9400000, kTestToday, 5},
      {u"Queen", u"Innuendo", u"The Show Must Go On", u"Rock;Pop", u"/Music/Queen/12.mp3", 1991, 263, 6300000,
       kTestToday - 1, 4},
      {u"Queen", u"Jazz", u"Bicycle Race", u"Rock", u"/Music/Queen/Jazz/03.mp3", 1978, 181, 4300000,
       kTestToday - 40, 3},
      {u"ABBA", u"Arrival", u"Dancing Queen", u"Pop", u"/Music/ABBA/02.mp3", 1976, 231, 5500000, kTestToday - 400, 5},
      {u"abba", u"Arrival", u"Money, Money, Money", u"Pop;;Disco", u"/music/abba/03.mp3", 1976, 186, 4400000,
       kTestToday - 800, 0},
      {u"Miles Davis", u"Kind of Blue", u"So What", u"Jazz", u"/Jazz/Miles/01.flac", 1959, 562, 61000000,
       kTestToday - 5000, 5},
      {u"Miles Davis", u"Kind of Blue", u"Blue in Green", u"Jazz;", u"/Jazz/Miles/03.flac", 1959, 337, 37000000,
       kTestToday - 5000, 0},
      {u"", u"", u"Track 10", u"", u"/Music/Unknown/track10.mp3", 0, 60, 3145728, 0, 0},
      {u"", u"", u"track 9", u"", u"/Music/Unknown/track9.mp3", 0, 59.9, 3145727, 0, 0},
      {u"Beethoven", u"Symphony 9", u"Ode", u"Classical", u"/server/share/ode.flac", 1824, 3600, 120000000,
       kTestToday + 1, 2},
      {u"Pink Floyd", u"Echoes", u"Echoes", u"Rock", u"/Music/Floyd/echoes.flac", 1971, 1411, 150000000,
       kTestToday - 10, 4},
      {u"Zebra", u"Zebra", u"Who's Behind the Door", u"Rock", u"zebra.mp3", 1983, 290, 7000000, kTestToday - 2, 1},
  };
}

inline TTestProvider* CreateTestProvider() {
  auto* provider = Create<TTestProvider>();
  provider->Records = TestRecords();
  return provider;
}

// Lets unique_ptr release objects through Free, the counterpart of Create, instead of delete.
template <class T>
struct TFreer {
  void operator()(T* P) const { Free(P); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreer<T>>;

struct TChangeCounter {
  Integer Count = 0;
  void Changed(TObject*) { ++Count; }
};

// Returns the message of the library exception that Proc throws, or a fixed text when it throws
// none. Exceptions of other types pass through to the caller.
template <class F>
inline String ErrorOf(F&& Proc) {
  try {
    Proc();
  } catch (const Exception& E) {
    return E.GetMessage();
  }
  return u"(no error)";
}


// The clock stands at noon of the test day, half a day past kTestToday. SetWallClock is given the
// address of a member, so TearDown has to withdraw it before the fixture is destroyed.
struct DataFixture : ::testing::Test {
  TOwned<TTestProvider> P{CreateTestProvider()};
  TFixedWallClock Clock{kTestToday + 0.5};
  void SetUp() override { SetWallClock(&Clock); }
  void TearDown() override { SetWallClock(nullptr); }

  // The titles of the rows a request with the filter yields, in order.
  std::vector<String> Titles(TZDLFilter* Filter, TZDLCheckCanceled Cancel = nullptr) {
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
    P->Fetch(table.get(), Filter, Cancel);
    std::vector<String> titles;
    for (Integer i = 0; i < table->GetRowCount(); ++i)
      titles.push_back(VarToStr(table->GetRow(i)->Values[static_cast<size_t>(P->Title->GetIndex())]));
    // Row values are looked up by the field's index in the provider, unlike the columns of a
    // selection.
    return titles;
  }
};

// Waits for the controller's running fetches and those they start.
inline void SettleController(TZDLDataController* C) {
  // A finished fetch may start another, so the running task is asked for again after each wait,
  // the grouping tree's before the table's. The limit of 20 rounds keeps a chain of fetches that
  // restart each other from hanging the test.
  for (int i = 0; i < 20; ++i) {
    const TObjHandle task = C->GetGroupingTreeTask() ? C->GetGroupingTreeTask() : C->GetTableTask();
    if (!task) return;
    TaskDispatcher()->WaitFor(task);
  }
}
