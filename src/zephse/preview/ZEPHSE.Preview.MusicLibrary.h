#pragma once
// The preview's music library: the ordinary library over a storage whose data source generates
// the same 58 rows for every request (artists, albums and titles "A ..." to "Я ...", one album
// per artist), so that a skin's grouping tree and table have something to show.

#include "zeph/datalibrary/ZDL.Core.Fields.h"
#include "zeph/datalibrary/ZDL.Core.h"
#include "zeph/musiclibrary/ZEPH.ML.Types.h"

class TZEPHSEMLDataSourceEmulator : public TZDLDataProvider {
  ZCL_CLASS(TZEPHSEMLDataSourceEmulator, TZDLDataProvider)
 public:
  static constexpr Integer RowCount = 58;
  static constexpr Integer Duration = 327;
  static constexpr Int64 FileSize = 3357696;
  static const Char* const FileName;

  TZEPHSEMLDataSourceEmulator();
  ~TZEPHSEMLDataSourceEmulator() override;

  // A selection over all rows; the request's filter is not looked at. Owned by the caller.
  TZDLDataSelection* CreateSelection(TZDLDataRequest* Request);
  Integer GetRowCount() const { return FRowCount; }
  // Entry Index (1 to 58) of a table, e.g. "A Artist".
  static String EntryText(Integer Index, const String& Word);

 protected:
  bool ExecuteCore(TZDLDataRequest* Request, TZDLDataSelection*& Selection) override;
  void PopulateFields() override;

 private:
  TZDLIndexedStrings* FAlbums;
  TZDLIndexedStrings* FArtists;
  TZDLIndexedStrings* FTitles;
  Integer FRowCount = RowCount;
};

class TZEPHSEMLDataStorage : public TZEPHMLCustomDataStorage {
  ZCL_CLASS(TZEPHSEMLDataStorage, TZEPHMLCustomDataStorage)
 public:
  explicit TZEPHSEMLDataStorage(TComponent* AOwner = nullptr);

  TZDLDataProvider* CreateProvider() override;
  // Message 34 of the language file.
  String GetCaption() override;
  // One preset, "Default": by artist, then album.
  void PopulateDefaultPresets() override;
  // The table groups by artist and details artist and album.
  void PopulateTableViewSettings() override;
};

void ZEPHSEPreviewMusicLibraryInitialization();
