/*
 * Checks the provider that shows file information for a selected playlist entry. It loads an entry
 * only while a client is attached, announces a load to that client, and drops an entry that is
 * freed.
 */
#include <gtest/gtest.h>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.PlaylistFileInfo.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

class PlaylistFileInfo : public TAlbumArtFixture {
 protected:
  void SetUp() override {
    TAlbumArtFixture::SetUp();
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    Provider.reset(Create<TZSEProviderPlaylistFileInfo>(nullptr));
  }
  void TearDown() override {
    // Released before the base fixture takes down what it set up.
    Provider.reset();
    TAlbumArtFixture::TearDown();
  }
  String Shown() { return Provider->GetFileInfo()->GetFileName(); }

  TOwned<TZSEProviderPlaylistFileInfo> Provider{nullptr, &Free};
};

TEST_F(PlaylistFileInfo, LoadsOnlyWhileBound) {
  TZEPHPlaylistStorage playlist;
  TZEPHPlaylistItem* a = playlist.AddEntry(u"/m/a.mp3");
  TZEPHPlaylistItem* b = playlist.AddEntry(u"/m/b.mp3");
  Provider->SetItem(a);
  // Without a client the entry is not even remembered, so it has to be set again after attaching.
  EXPECT_EQ(Provider->GetCurrentItem(), nullptr);
  EXPECT_EQ(Shown(), u"");
  TAttached client(Provider.get());
  Provider->SetItem(a);
  EXPECT_EQ(Shown(), u"/m/a.mp3");
  // Setting the current entry again loads nothing. Null counts as a change: it clears the
  // information and tells the client.
  const struct {
    TZEPHPlaylistItem* Item;
    const Char* Shown;
    bool Loads;
  } steps[] = {{a, u"/m/a.mp3", false}, {b, u"/m/b.mp3", true}, {a, u"/m/a.mp3", true}, {nullptr, u"", true}};
  for (const auto& s : steps) {
    client.Take();
    Provider->SetItem(s.Item);
    EXPECT_EQ(Shown(), s.Shown);
    EXPECT_EQ(!client.Take().empty(), s.Loads) << StringToUTF8(s.Shown);
  }
}

TEST_F(PlaylistFileInfo, FreedEntryIsForgotten) {
  TAttached client(Provider.get());
  TZEPHPlaylistStorage playlist;
  TZEPHPlaylistItem* a = playlist.AddEntry(u"/m/a.mp3");
  Provider->SetItem(a);
  // The entry is freed while it is the current one, so the provider must let go of it by itself;
  // the next entry may reuse the address.
  playlist.DeleteEntry(a, false);
  EXPECT_EQ(Provider->GetCurrentItem(), nullptr);
  TZEPHPlaylistItem* c = playlist.AddEntry(u"/m/c.mp3");
  Provider->SetItem(c);
  EXPECT_EQ(Shown(), u"/m/c.mp3");
}

}  // namespace
