// The data library's engine beside SQLite over the same synthetic music library, both in memory:
// (a) filter, sort by three fields, limit 1000; (b) a two-word quick search vs LIKE; (c) grouping
// every row by album vs a window ORDER BY; (d) the first tree level of 20,000 artists vs SELECT
// DISTINCT ORDER BY; (e) a music-library playlist's listing: the file names of the records added in the last 30 days,
// newest first, limit 500, as the playlist preimage's task selects them.
// Records: Zipf-distributed artists (every one of the 20,000 at least once) and albums, genres
// as ';' lists, files in folders 3 to 6 deep. The counter store_MB is the heap the records take
// in each store; result_MB the most heap a query's result or working set took on top of it (for
// SQLite with the temporary files a sort that outgrows its page cache spills to: they hold its
// working set as the heap would).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zeph/datalibrary/ZDL.GroupingTree.StandardProvider.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Types.h"
#include "support/BenchRatio.h"

namespace {
constexpr int kArtists = 20000;
// The day the benchmark runs on (10 December 2026); records were added over the 3 years before.
constexpr double kToday = 46366;
const char* const kWords[] = {"love",  "night", "blue",  "rain",   "fire",  "heart", "road",  "dream", "light", "time",
                              "city",  "river", "gold",  "shadow", "song",  "wild",  "star",  "moon",  "stone", "ocean",
                              "dance", "glass", "wind",  "cold",   "sun",   "train", "rose",  "ghost", "paper", "silver",
                              "storm", "home",  "sky",   "black",  "white", "green", "smoke", "angel", "echo",  "way"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
const char* const kGenres[] = {"Rock", "Pop",  "Jazz",  "Blues", "Folk",   "Soul",  "Funk", "Metal", "Punk", "Disco",
                               "Rap",  "Ska",  "House", "Dub",   "Reggae", "Opera", "Swing", "Indie", "Lo-fi", "Drone"};

struct TRecord {
  std::string Artist, Album, Title, Genre, File;
  int Year;
  double Duration;
  long long Size;
  double Added;
};

class TZipf {
 public:
  TZipf(int N, double S) : FCdf(static_cast<size_t>(N)) {
    double sum = 0;
    for (int i = 0; i < N; ++i) FCdf[static_cast<size_t>(i)] = sum += 1.0 / std::pow(i + 1, S);
    for (double& v : FCdf) v /= sum;
  }
  int operator()(std::mt19937& Rng) {
    const double u = std::uniform_real_distribution<double>(0, 1)(Rng);
    return static_cast<int>(std::lower_bound(FCdf.begin(), FCdf.end(), u) - FCdf.begin());
  }

 private:
  std::vector<double> FCdf;
};

std::vector<TRecord> MakeRecords(int Count) {
  std::mt19937 rng(20261210);
  TZipf artists(kArtists, 1.0), albums(8, 1.2);
  auto word = [&] { return std::string(kWords[rng() % kWordCount]); };
  std::vector<TRecord> records(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    TRecord& r = records[static_cast<size_t>(i)];
    const int a = i < kArtists ? i : artists(rng);
    r.Artist = std::string(kWords[a % kWordCount]) + " " + kWords[(a / kWordCount) % kWordCount] + " " + std::to_string(a);
    const int k = albums(rng);
    r.Album = std::string(kWords[(a + k) % kWordCount]) + " " + kWords[(a * 7 + k) % kWordCount] + " " + std::to_string(k + 1);
    r.Title = word() + " " + word() + " " + word();
    const int genres = 1 + static_cast<int>(rng() % 3);
    for (int g = 0; g < genres; ++g) r.Genre += std::string(g ? ";" : "") + kGenres[rng() % 20];
    r.File = "/music";
    for (int d = 3 + static_cast<int>(rng() % 4); d > 0; --d) r.File += "/" + word();
    r.File += "/" + r.Title + ".mp3";
    r.Year = 1950 + static_cast<int>(rng() % 75);
    r.Duration = 30 + static_cast<double>(rng() % 870);
    r.Size = 500000 + static_cast<long long>(rng() % 20000000);
    r.Added = kToday - static_cast<double>(rng() % (3 * 365 * 24)) / 24.0;
  }
  return records;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// --- SQLite's temporary files ------------------------------------------------------------------

// The default file system of SQLite, wrapped to count the bytes its temporary files hold: the
// most heap plus temporary bytes it holds while a query runs is sampled at every write.
namespace temp_files {
sqlite3_vfs* GReal = nullptr;
sqlite3_vfs GVfs;
sqlite3_int64 GBytes = 0, GPeak = 0;

struct TFile {
  sqlite3_file Base;
  sqlite3_int64 Size;
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
TFile* Of(sqlite3_file* F) { return reinterpret_cast<TFile*>(F); }

void Resize(TFile* F, sqlite3_int64 Size) {
  GBytes += Size - F->Size;
  F->Size = Size;
  GPeak = std::max(GPeak, sqlite3_memory_used() + GBytes);
}

int Close(sqlite3_file* F) {
  Resize(Of(F), 0);
  return Of(F)->Real()->pMethods->xClose(Of(F)->Real());
}
int Read(sqlite3_file* F, void* Buffer, int Amount, sqlite3_int64 Offset) {
  return Of(F)->Real()->pMethods->xRead(Of(F)->Real(), Buffer, Amount, Offset);
}
int Write(sqlite3_file* F, const void* Buffer, int Amount, sqlite3_int64 Offset) {
  const int rc = Of(F)->Real()->pMethods->xWrite(Of(F)->Real(), Buffer, Amount, Offset);
  if (rc == SQLITE_OK && Offset + Amount > Of(F)->Size) Resize(Of(F), Offset + Amount);
  return rc;
}
int Truncate(sqlite3_file* F, sqlite3_int64 Size) {
  const int rc = Of(F)->Real()->pMethods->xTruncate(Of(F)->Real(), Size);
  if (rc == SQLITE_OK && Size < Of(F)->Size) Resize(Of(F), Size);
  return rc;
}
int Sync(sqlite3_file* F, int Flags) { return Of(F)->Real()->pMethods->xSync(Of(F)->Real(), Flags); }
int FileSize(sqlite3_file* F, sqlite3_int64* Size) { return Of(F)->Real()->pMethods->xFileSize(Of(F)->Real(), Size); }
int Lock(sqlite3_file* F, int Level) { return Of(F)->Real()->pMethods->xLock(Of(F)->Real(), Level); }
int Unlock(sqlite3_file* F, int Level) { return Of(F)->Real()->pMethods->xUnlock(Of(F)->Real(), Level); }
int CheckLock(sqlite3_file* F, int* Out) { return Of(F)->Real()->pMethods->xCheckReservedLock(Of(F)->Real(), Out); }
int Control(sqlite3_file* F, int Op, void* Arg) { return Of(F)->Real()->pMethods->xFileControl(Of(F)->Real(), Op, Arg); }
int SectorSize(sqlite3_file* F) { return Of(F)->Real()->pMethods->xSectorSize(Of(F)->Real()); }
int Characteristics(sqlite3_file* F) { return Of(F)->Real()->pMethods->xDeviceCharacteristics(Of(F)->Real()); }
// Version 1: SQLite then neither maps nor shares these files' pages, so every byte is written.
const sqlite3_io_methods kMethods = {1,       Close,   Read,    Write,   Truncate,   Sync,
                                     FileSize, Lock,   Unlock,  CheckLock, Control, SectorSize,
                                     Characteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int Open(sqlite3_vfs*, sqlite3_filename Name, sqlite3_file* F, int Flags, int* OutFlags) {
  TFile* file = Of(F);
  file->Base.pMethods = nullptr;
  file->Size = 0;
  const int rc = GReal->xOpen(GReal, Name, file->Real(), Flags, OutFlags);
  if (file->Real()->pMethods) file->Base.pMethods = &kMethods;
  return rc;
}

// Installs the wrapper as the default file system, before any database opens.
void Install() {
  if (GReal) return;
  GReal = sqlite3_vfs_find(nullptr);
  GVfs = *GReal;
  GVfs.iVersion = 1;
  GVfs.szOsFile = static_cast<int>(sizeof(TFile)) + GReal->szOsFile;
  GVfs.zName = "zdl-bench-counted";
  GVfs.pAppData = nullptr;
  GVfs.xOpen = Open;
  sqlite3_vfs_register(&GVfs, 1);
}
}  // namespace temp_files

// --- the data library's side -------------------------------------------------------------------

struct TRow {
  String Artist, Album, Title, Genre, File;
  Integer Year;
  Double Duration;
  Int64 Size;
  Double Added;
};

class TBenchProvider : public TZDLDataProvider {
  ZCL_CLASS(TBenchProvider, TZDLDataProvider)
 public:
  std::vector<TRow> Rows;
  TZDLField *Artist, *Album, *Title, *Genre, *File, *Year, *Duration, *Size, *Added;

 protected:
  void PopulateFields() override {
    AddField(Artist = Create<TZDLStringField>(u"Artist"));
    AddField(Album = Create<TZDLStringField>(u"Album"));
    AddField(Title = Create<TZDLStringField>(u"Title"));
    AddField(Genre = Create<TZDLStringField>(u"Genre"));
    AddField(File = Create<TZDLFileNameField>(u"File"));
    AddField(Year = Create<TZDLIntegerField>(u"Year"));
    AddField(Duration = Create<TZDLDurationField>(u"Duration"));
    AddField(Size = Create<TZDLFileSizeField>(u"Size"));
    AddField(Added = Create<TZDLDateTimeField>(u"Added"));
  }

  class TSelection : public TZDLDataSelection {
    ZCL_CLASS(TSelection, TZDLDataSelection)
   public:
    TSelection(TBenchProvider* AOwner, TZDLDataRequest* Request) : FOwner(AOwner) {
      for (TZDLField* field : *Request->GetFields()) FColumns.push_back(field->GetIndex());
    }
    Double GetDouble(Integer Column) override {
      return FColumns[static_cast<size_t>(Column)] == 8 ? Current().Added : Current().Duration;
    }
    Int64 GetInt64(Integer Column) override { return Current().Size; }
    Integer GetInteger(Integer Column) override { return Current().Year; }
    void GetStringBuffer(Integer Column, const Char*& Buffer, Integer& Length) override {
      const TRow& r = Current();
      const String* s;
      switch (FColumns[static_cast<size_t>(Column)]) {
        case 0: s = &r.Artist; break;
        case 1: s = &r.Album; break;
        case 2: s = &r.Title; break;
        case 3: s = &r.Genre; break;
        default: s = &r.File; break;
      }
      Buffer = s->data();
      Length = static_cast<Integer>(s->size());
    }
    bool First() override { return (FIndex = 0) < FOwner->Rows.size(); }
    bool Next() override { return ++FIndex < FOwner->Rows.size(); }

   private:
    const TRow& Current() const { return FOwner->Rows[FIndex]; }
    TBenchProvider* FOwner;
    std::vector<Integer> FColumns;
    size_t FIndex = 0;
  };

  bool ExecuteCore(TZDLDataRequest* Request, TZDLDataSelection*& Selection) override {
    Selection = Create<TSelection>(this, Request);
    return true;
  }
};

// --- both stores, built once per size ----------------------------------------------------------

struct TStores {
  TBenchProvider* Provider = nullptr;
  sqlite3* Db = nullptr;
  double ProviderMB = 0, SqliteMB = 0;
};

TStores& Stores(int Count) {
  static std::map<int, TStores> cache;
  TStores& s = cache[Count];
  if (s.Provider) return s;
  const std::vector<TRecord> records = MakeRecords(Count);

  size_t before = HeapInUse();
  s.Provider = Create<TBenchProvider>();
  s.Provider->Rows.reserve(records.size());
  for (const TRecord& r : records)
    s.Provider->Rows.push_back({UTF8ToString(r.Artist), UTF8ToString(r.Album), UTF8ToString(r.Title),
                                UTF8ToString(r.Genre), UTF8ToString(r.File), r.Year, r.Duration, r.Size, r.Added});
  s.ProviderMB = static_cast<double>(HeapInUse() - before) / 1048576.0;

  before = HeapInUse();
  temp_files::Install();
  sqlite3_open(":memory:", &s.Db);
  sqlite3_exec(s.Db,
               "CREATE TABLE t(id INTEGER PRIMARY KEY, artist TEXT, album TEXT, title TEXT, genre TEXT, file TEXT, "
               "year INTEGER, duration REAL, size INTEGER, added REAL); BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(s.Db, "INSERT INTO t VALUES(NULL,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
  for (const TRecord& r : records) {
    int i = 1;
    for (const std::string* text : {&r.Artist, &r.Album, &r.Title, &r.Genre, &r.File})
      sqlite3_bind_text(insert, i++, text->c_str(), static_cast<int>(text->size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 6, r.Year);
    sqlite3_bind_double(insert, 7, r.Duration);
    sqlite3_bind_int64(insert, 8, r.Size);
    sqlite3_bind_double(insert, 9, r.Added);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(s.Db, "COMMIT", nullptr, nullptr, nullptr);
  s.SqliteMB = static_cast<double>(HeapInUse() - before) / 1048576.0;
  return s;
}

// The most SQLite memory and temporary bytes the last RunSql took beyond what was in use when it
// began.
double GSqlPeakMB = 0;

// Steps through every result row, reading each column as the engine's rows would hold it.
int64_t RunSql(sqlite3* Db, const char* Sql) {
  sqlite3_int64 used = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 1);
  temp_files::GPeak = used + temp_files::GBytes;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(Db, Sql, -1, &stmt, nullptr);
  int64_t rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    ++rows;
  }
  sqlite3_int64 now = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);
  GSqlPeakMB = static_cast<double>(std::max(peak, temp_files::GPeak) - used) / 1048576.0;
  sqlite3_finalize(stmt);
  return rows;
}

TZDLFields* FieldList(std::initializer_list<TZDLField*> Fields) {
  auto* list = Create<TZDLFields>();
  for (TZDLField* f : Fields) list->Add(f);
  return list;
}

// The heap the table of the last measured RunEngine held.
double GEnginePeakMB = 0;

// Fetches into a fresh table and counts the rows. The heap is read only when Measure is set, in a
// pass outside the timed loop: reading it walks (and consolidates) the allocator's arenas, which
// the peer's counter does not.
int64_t RunEngine(TBenchProvider* P, TZDLFilter* Filter, TZDLFields* Fields, bool Measure = false) {
  const size_t before = Measure ? HeapInUse() : 0;
  TZDLDataTable* table = Create<TZDLDataTable>(P);
  P->Fetch(table, Filter, nullptr, Fields);
  if (Measure) GEnginePeakMB = static_cast<double>(HeapInUse() - before) / 1048576.0;
  const int64_t rows = table->GetRowCount();
  Free(table);
  return rows;
}

void Report(benchmark::State& State, int64_t Rows, double MB, double ResultMB) {
  State.counters["rows"] = static_cast<double>(Rows);
  State.counters["store_MB"] = MB;
  State.counters["result_MB"] = ResultMB;
}

// (a)
void BM_FilterSortLimit_ZDL(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  TBenchProvider* p = s.Provider;
  TZDLFilter* filter = Create<TZDLFilter>(p);
  filter->SetOperation(fgoAND);
  filter->Add(p->Year, Variant(1980), Variant(2010), ffoBetween);
  filter->Add(p->Duration, Variant(120.0), Null(), ffoGreaterThan);
  filter->GetSortBy()->Add(p->Artist, sdAscending);
  filter->GetSortBy()->Add(p->Album, sdAscending);
  filter->GetSortBy()->Add(p->Title, sdAscending);
  filter->SetLimit(1000);
  TZDLFields* fields = FieldList({p->Artist, p->Album, p->Title, p->Year, p->Duration});
  int64_t rows = 0;
  for (auto _ : State) rows = RunEngine(p, filter, fields);
  RunEngine(p, filter, fields, true);
  Report(State, rows, s.ProviderMB, GEnginePeakMB);
  Free(fields);
  Free(filter);
}
void BM_FilterSortLimit_SQLite(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  int64_t rows = 0;
  for (auto _ : State)
    rows = RunSql(s.Db,
                  "SELECT artist, album, title, year, duration FROM t WHERE year BETWEEN 1980 AND 2010 AND duration > 120 "
                  "ORDER BY artist COLLATE NOCASE, album COLLATE NOCASE, title COLLATE NOCASE LIMIT 1000");
  Report(State, rows, s.SqliteMB, GSqlPeakMB);
}

// (b)
void BM_QuickSearch_ZDL(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  TBenchProvider* p = s.Provider;
  TZDLAdvancedFilter* filter = Create<TZDLAdvancedFilter>(p);
  filter->SetSearchString(u"love night");
  TZDLFields* fields = FieldList({p->Artist, p->Album, p->Title});
  int64_t rows = 0;
  for (auto _ : State) rows = RunEngine(p, filter, fields);
  RunEngine(p, filter, fields, true);
  Report(State, rows, s.ProviderMB, GEnginePeakMB);
  Free(fields);
  Free(filter);
}
void BM_QuickSearch_SQLite(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  int64_t rows = 0;
  for (auto _ : State)
    rows = RunSql(s.Db,
                  "SELECT artist, album, title FROM t WHERE "
                  "(artist LIKE '%love%' OR album LIKE '%love%' OR title LIKE '%love%') AND "
                  "(artist LIKE '%night%' OR album LIKE '%night%' OR title LIKE '%night%')");
  Report(State, rows, s.SqliteMB, GSqlPeakMB);
}

// (b) as a stage: the same search through the result a fetch reads from, which holds one row at a
// time as SQLite's cursor does, each row's values read and none kept. Its result_MB is the search's
// own working set; the row above holds besides the table the rows are kept in.
void BM_QuickSearchStream_ZDL(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  TBenchProvider* p = s.Provider;
  TZDLAdvancedFilter* filter = Create<TZDLAdvancedFilter>(p);
  filter->SetSearchString(u"love night");
  TZDLFields* fields = FieldList({p->Artist, p->Album, p->Title});
  // The heap is read in one pass after the timed ones (see RunEngine), while the last row is held.
  auto run = [&](bool Measure) {
    const size_t before = Measure ? HeapInUse() : 0;
    TZDLDataRequest* request = p->CreateRequest();
    request->AddFields(fields, false);
    request->AddFields(p->GetFields(), true);
    request->SetFilter(filter);
    TZDLDataRequestResult* result = p->ExecuteRequest(request);
    int64_t rows = 0;
    for (bool more = result && result->First(); more; more = result->Next()) {
      for (TZDLField* field : *fields)
        benchmark::DoNotOptimize(&result->CurrentRow->Values[static_cast<size_t>(field->GetIndex())]);
      ++rows;
    }
    if (Measure) GEnginePeakMB = static_cast<double>(HeapInUse() - before) / 1048576.0;
    Free(result);
    return rows;
  };
  int64_t rows = 0;
  for (auto _ : State) rows = run(false);
  run(true);
  Report(State, rows, s.ProviderMB, GEnginePeakMB);
  Free(fields);
  Free(filter);
}

// (c) Both return every row in its album's group, groups in the order of their first row, rows
// in their stored order within a group: the same rows in the same order, checked once per size.
const char* const kGroupSql = "SELECT album, duration FROM t ORDER BY MIN(id) OVER (PARTITION BY album), id";

TZDLFilter* GroupFilter(TBenchProvider* P) {
  TZDLFilter* filter = Create<TZDLFilter>(P);
  filter->GetGroupBy()->Add(P->Album);
  return filter;
}

// Whether the engine's grouped rows and SQLite's are the same albums and durations in one order.
bool SameGroupedRows(TStores& S) {
  TBenchProvider* p = S.Provider;
  TZDLFilter* filter = GroupFilter(p);
  TZDLFields* fields = FieldList({p->Album, p->Duration});
  TZDLDataTable* table = Create<TZDLDataTable>(p);
  p->Fetch(table, filter, nullptr, fields);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(S.Db, kGroupSql, -1, &stmt, nullptr);
  bool same = true;
  Integer i = 0;
  for (; same && sqlite3_step(stmt) == SQLITE_ROW; ++i) {
    if (i >= table->GetRowCount()) {
      same = false;
      break;
    }
    const TZDLDataTableRow* row = table->GetRow(i);
    same = StringToUTF8(VarToStr(row->Values[static_cast<size_t>(p->Album->GetIndex())])) ==
               reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) &&
           row->Values[static_cast<size_t>(p->Duration->GetIndex())].AsDouble() == sqlite3_column_double(stmt, 1);
  }
  same = same && i == table->GetRowCount();
  sqlite3_finalize(stmt);
  Free(table);
  Free(fields);
  Free(filter);
  return same;
}

void BM_GroupByAlbum_ZDL(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  TBenchProvider* p = s.Provider;
  TZDLFilter* filter = GroupFilter(p);
  TZDLFields* fields = FieldList({p->Album, p->Duration});
  int64_t rows = 0;
  for (auto _ : State) rows = RunEngine(p, filter, fields);
  RunEngine(p, filter, fields, true);
  Report(State, rows, s.ProviderMB, GEnginePeakMB);
  Free(fields);
  Free(filter);
}
void BM_GroupByAlbum_SQLite(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  static std::map<int, bool> checked;
  const auto [check, first] = checked.try_emplace(static_cast<int>(State.range(0)), false);
  if (first) check->second = SameGroupedRows(s);
  if (!check->second) {
    State.SkipWithError("the engine and SQLite group differently");
    return;
  }
  int64_t rows = 0;
  for (auto _ : State) rows = RunSql(s.Db, kGroupSql);
  Report(State, rows, s.SqliteMB, GSqlPeakMB);
}

// (d)
void BM_TreeFirstLevel_ZDL(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  TBenchProvider* p = s.Provider;
  const size_t before = HeapInUse();
  TZDLGroupingTree* tree = Create<TZDLGroupingTree>();
  auto* levels = Create<TZDLGroupingTreeDataStandardProvider>(p);
  tree->SetProvider(IPtr<IZDLGroupingTreeDataProvider>(levels));
  levels->AddLevel(p->Artist, sdAscending);
  levels->AddLevel(p->Album, sdAscending);
  int64_t rows = 0;
  for (auto _ : State) {
    tree->Refresh();
    rows = tree->GetChildren()->GetCount();
  }
  GEnginePeakMB = static_cast<double>(HeapInUse() - before) / 1048576.0;
  Report(State, rows, s.ProviderMB, GEnginePeakMB);
  Free(tree);
}
void BM_TreeFirstLevel_SQLite(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  int64_t rows = 0;
  for (auto _ : State) rows = RunSql(s.Db, "SELECT DISTINCT artist FROM t ORDER BY artist COLLATE NOCASE");
  Report(State, rows, s.SqliteMB, GSqlPeakMB);
}

// (e) The preimage task walks the selection of the file-name field and keeps each row's text.
void BM_PreimageListing_ZDL(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  TBenchProvider* p = s.Provider;
  TFixedWallClock clock(kToday + 0.5);
  SetWallClock(&clock);
  TZDLFilter* filter = Create<TZDLFilter>(p);
  filter->Add(p->Added, Variant(30), Variant(), ffoLastDays);
  filter->GetSortBy()->Add(p->Added, sdDescending);
  filter->GetSortBy()->Add(p->Artist, sdAscending);
  filter->SetLimit(500);
  int64_t rows = 0;
  // The heap is read in one pass after the timed ones (see RunEngine).
  auto list = [&](bool Measure) {
    std::vector<String> files;
    files.reserve(10240);
    const size_t before = Measure ? HeapInUse() : 0;
    TZDLDataRequestResult* result = p->Select(p->File, filter, nullptr);
    const size_t column = static_cast<size_t>(p->File->GetIndex());
    for (bool more = result && result->First(); more; more = result->Next())
      if (result->CurrentRow) files.push_back(VarToStr(result->CurrentRow->Values[column]));
    if (Measure) GEnginePeakMB = static_cast<double>(HeapInUse() - before) / 1048576.0;
    Free(result);
    return static_cast<int64_t>(files.size());
  };
  for (auto _ : State) rows = list(false);
  list(true);
  SetWallClock(nullptr);
  Report(State, rows, s.ProviderMB, GEnginePeakMB);
  Free(filter);
}
void BM_PreimageListing_SQLite(benchmark::State& State) {
  TStores& s = Stores(static_cast<int>(State.range(0)));
  int64_t rows = 0;
  for (auto _ : State)
    rows = RunSql(s.Db, "SELECT file FROM t WHERE added >= 46336 ORDER BY added DESC, artist COLLATE NOCASE LIMIT 500");
  Report(State, rows, s.SqliteMB, GSqlPeakMB);
}
}  // namespace

// Both sides are timed by the process's CPU time (the engine sorts on worker threads), so that a
// busy machine's waits weigh on neither.
#define ZDL_PAIR(Name)                                                                                          \
  BENCHMARK(BM_##Name##_ZDL)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime() \
      ->UseRealTime();                                                                                          \
  BENCHMARK(BM_##Name##_SQLite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime() \
      ->UseRealTime();

ZDL_PAIR(FilterSortLimit)
ZDL_PAIR(QuickSearch)
BENCHMARK(BM_QuickSearchStream_ZDL)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()
    ->UseRealTime();
ZDL_PAIR(GroupByAlbum)
ZDL_PAIR(TreeFirstLevel)
ZDL_PAIR(PreimageListing)

ZEPHSE_BENCH_RATIO("BM_FilterSortLimit_ZDL/100000/process_time/real_time", "BM_FilterSortLimit_SQLite/100000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_FilterSortLimit_ZDL/1000000/process_time/real_time", "BM_FilterSortLimit_SQLite/1000000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_QuickSearch_ZDL/100000/process_time/real_time", "BM_QuickSearch_SQLite/100000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_QuickSearch_ZDL/1000000/process_time/real_time", "BM_QuickSearch_SQLite/1000000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_QuickSearchStream_ZDL/100000/process_time/real_time", "BM_QuickSearch_SQLite/100000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_QuickSearchStream_ZDL/1000000/process_time/real_time", "BM_QuickSearch_SQLite/1000000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_GroupByAlbum_ZDL/100000/process_time/real_time", "BM_GroupByAlbum_SQLite/100000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_GroupByAlbum_ZDL/1000000/process_time/real_time", "BM_GroupByAlbum_SQLite/1000000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_TreeFirstLevel_ZDL/100000/process_time/real_time", "BM_TreeFirstLevel_SQLite/100000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_TreeFirstLevel_ZDL/1000000/process_time/real_time", "BM_TreeFirstLevel_SQLite/1000000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_PreimageListing_ZDL/100000/process_time/real_time", "BM_PreimageListing_SQLite/100000/process_time/real_time", 0.0);
ZEPHSE_BENCH_RATIO("BM_PreimageListing_ZDL/1000000/process_time/real_time", "BM_PreimageListing_SQLite/1000000/process_time/real_time", 0.0);
