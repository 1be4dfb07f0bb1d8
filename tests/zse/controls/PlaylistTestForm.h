#pragma once
// A skin form with the process's playlist controller holding one active in-memory playlist, and
// helpers that fill it, place a playlist view and read what the view shows.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ControlsTestForm.h"
#include "zse/controls/ZSE.Controls.Playlist.View.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace ctltest {

struct PlaylistForm : ControlsForm {
  TZEPHPlaylistController* Controller = nullptr;
  TZEPHPlaylistStorage* List = nullptr;
  std::string Folder;

  void SetUp() override {
    ControlsForm::SetUp();
    Form->SetBounds(100, 100, 200, 300);
    Form->FitLayout();
    char pattern[] = "/tmp/zse-playlist-view-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    PlaylistCommonSettings()->SetOption(zpoAllowIncrementalSearch, true);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);  // no tag reading behind the tests
    Controller = PlaylistController();
    Controller->SetStoragePath(UTF8ToString(Folder + "/"));
    std::vector<TZEPHPlaylistStorage*> old;
    for (Integer i = 0; i < Controller->Count(); ++i) old.push_back(Controller->Storages(i));
    List = Controller->NewPlaylist(u"P", true);
    for (TZEPHPlaylistStorage* storage : old) Controller->ClosePlaylist(storage, 2);
    while (Controller->GetQueue()->Count() > 0) Controller->GetQueue()->Delete(0);
    // Flat unless a test groups it.
    List->GetSettings()->SetFlag(zpsfInheritGrouping, false);
    List->GetSettings()->SetFlag(zpsfGrouping, false);
  }
  void TearDown() override {
    ControlsForm::TearDown();
    for (Integer i = Controller->Count() - 1; i >= 0; --i) {
      Controller->Storages(i)->SetReadOnly(false);
      Controller->ClosePlaylist(Controller->Storages(i), 2);
    }
    std::filesystem::remove_all(Folder);
  }
  // Entries "<folder>/<title>.mp3" titled Title, in Album.
  TZEPHPlaylistItem* AddEntry(const String& Folder_, const String& Title, const String& Album = String()) {
    TZEPHPlaylistItem* entry = List->AddEntry(u"/music/" + Folder_ + u"/" + Title + u".mp3");
    entry->SetTitle(Title);
    entry->SetAlbum(Album);
    entry->SetSwitch(true);
    return entry;
  }
  void Group(const String& Template) {
    TZEPHPlaylistSettings* settings = List->GetSettings();
    settings->SetGroupFormatLine(Template);
    settings->SetFlag(zpsfInheritGrouping, false);
    settings->SetFlag(zpsfGrouping, true);
  }
  void ViewFlags(Cardinal Flags, bool On) {
    TZEPHPlaylistSettings* settings = List->GetSettings();
    settings->SetFlag(zpsfInheritViewFlags, false);
    settings->SetFlag(Flags, On);
  }
  template <class T = TZSEPlaylistView>
  T* MakeView(Integer Width = 200, Integer Height = 100) {
    T* view = Add<T>(0, 0, TSize(Width, Height));
    Form->FitLayout();
    Headless::RunUntilIdle();
    return view;
  }
  // The rows as text: headers "[name]", entries by title, separated by spaces.
  static String Rows(TZSEPlaylistView* View) {
    String text;
    TZSEPlaylistViewItemList* rows = View->GetItems();
    for (Integer i = 0; i < rows->GetCount(); ++i) {
      if (i > 0) text += u" ";
      TZSEPlaylistViewItem* row = rows->Get(i);
      text += row->IsEntry ? row->Entry()->GetValue(fitTitle) : u"[" + row->Group()->GetName() + u"]";
    }
    return text;
  }
  // Titles of the selected entries, in playlist order.
  String Selected() {
    String text;
    for (Integer i = 0; i < List->GetItems()->GetCount(); ++i)
      if (List->GetItems()->Get(i)->IsSelected()) text += (text.empty() ? u"" : u" ") + List->GetItems()->Get(i)->GetValue(fitTitle);
    return text;
  }
  String Order() {
    String text;
    for (Integer i = 0; i < List->GetItems()->GetCount(); ++i)
      text += (i ? u" " : u"") + List->GetItems()->Get(i)->GetValue(fitTitle);
    return text;
  }
  // A point in the middle of row Index (control coordinates, no scrolling), DY from the middle.
  static TPoint RowPoint(TZSEPlaylistView* View, Integer Index, Integer DY = 0, Integer X = 30) {
    TZSEPlaylistViewItem* row = View->GetItems()->Get(Index);
    const TRect offsets = View->GetPainter()->DisplayAreaOffsets();
    return TPoint(X, row->Origin.Y + row->Height() / 2 + DY + offsets.Top - View->GetViewportPosition().Y);
  }
};

}  // namespace ctltest
