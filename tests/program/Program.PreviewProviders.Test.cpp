// What the running editor's preview shows through its providers, as a skin's controls ask for it:
// the playing file's waveform and the playlists' summaries.
#include <gtest/gtest.h>

#include <memory>

#include "program/ProgramFixture.h"
#include "rtl/RTL.Objects.h"
#include "rtl/RTL.SyncObjs.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"
#include "zse/providers/ZSE.Providers.Waveform.h"

namespace {

struct PreviewProviders : TProgramTest {
  // The preview's own player actions, as the skin's buttons run them.
  static void Run(const char16_t* Name) {
    auto* scene = dynamic_cast<TComponent*>(SkinManager()->FindForm(u"ZEPHMainForm"));
    auto* action = scene ? dynamic_cast<TZSEAction*>(scene->FindComponent(Name)) : nullptr;
    ASSERT_NE(action, nullptr) << StringToUTF8(Name);
    action->Execute();
  }
  template <InterfaceType I>
  static IPtr<I> Service(const char16_t* Provider, const char16_t* Name) {
    IPtr<IZSEBindingProvider> provider;
    Supports(TZSEBindingProviders::Find(Provider), provider);
    IPtr<I> service;
    GetBindingService(provider.get(), Name, service);
    return service;
  }
};

// Peaks only in the last 50 of the 5120 points: the end of the track.
// Levels on the points 5019 to 5068 of 5120, the last column's share at 100 pixels.
class TEndPeaks : public TInterfacedObject, public IZEPHExtensionWaveformProvider {
  ZCL_CLASS(TEndPeaks, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionWaveformProvider)
 public:
  HRESULT Calculate(IZEPHString*, IZEPHTaskOwner*, Word* Buffer, Integer Count) override {
    for (Integer i = 0; i < Count; ++i)
      Buffer[2 * i] = Buffer[2 * i + 1] = i >= Count - 101 && i < Count - 51 ? 1000 : 0;
    return S_OK;
  }
};

// Each column of the waveform ends at its share of the track, x * 5120 / width rounded, and
// starts after the column before: at 100 pixels the last column shows the points 5019 to 5069
// and the one before it ends at 5018.
TEST_F(PreviewProviders, TheWaveformsColumnsEndAtTheirShareOfTheTrack) {
  StartEditor();
  IPtr<IInterface> peaks(static_cast<IZEPHExtensionWaveformProvider*>(::Create<TEndPeaks>()));
  TZEPHCore::Instance()->RegisterExtension(IZEPHServiceWaveform::IID, peaks.get());
  TScopeGuard unregister([&] { TZEPHCore::Instance()->UnregisterExtension(peaks.get()); });
  // A new file: the newest provider is asked first.
  Run(u"acPlayerStop");
  Run(u"acPlayerPlay");
  IPtr<IZSEBindingServiceAccessibility> accessible =
      Service<IZSEBindingServiceAccessibility>(u"prvPlayingFileInfo", u"Waveform");
  IPtr<IZSEBindingServiceDataRegion> region = Service<IZSEBindingServiceDataRegion>(u"prvPlayingFileInfo", u"Waveform");
  ASSERT_TRUE(accessible && region);
  TEvent never;
  for (int i = 0; i < 400 && !accessible->GetAccessible(); ++i) WaitForMainThreadServing({&never}, false, 5);
  ASSERT_TRUE(accessible->GetAccessible());
  std::unique_ptr<TObject> data(region->GetData(TRect(0, 0, 100, 40), 0));
  auto* columns = dynamic_cast<TZCLRegionData*>(data.get());
  ASSERT_NE(columns, nullptr);
  ASSERT_EQ(columns->GetCount(), 100);
  EXPECT_EQ(columns->GetRects()[99], TRect(99, 0, 100, 40));
  EXPECT_EQ(columns->GetRects()[98].Height(), 0);
  Run(u"acPlayerStop");
}

// A playlist tab's hint tells the share played: entries switched off that are still to come are
// not played.
TEST_F(PreviewProviders, APlaylistsPlayedShareLeavesOutEntriesStillToCome) {
  StartEditor();
  TZEPHPlaylistController* controller = PlaylistController();
  TZEPHPlaylistStorage* list = controller->NewPlaylist(u"Four", true);
  list->BeginUpdate();
  for (const char16_t* name : {u"/m/a.mp3", u"/m/b.mp3", u"/m/c.mp3", u"/m/d.mp3"}) {
    TZEPHPlaylistItem* entry = list->AddEntry(name);
    entry->GetStreamInfo().Duration = 10000;
    entry->GetStreamInfo().SampleRate = 44100;
  }
  list->EndUpdate();
  // The second plays; the third is switched off.
  list->GetItems()->Get(2)->SetSwitch(false);
  list->SetPlaybackCursorIndex(1);
  IPtr<IZSEBindingServiceTabControl> tabs = Service<IZSEBindingServiceTabControl>(u"prvPlaylistManager", u"Action");
  ASSERT_TRUE(tabs);
  const String hint = tabs->GetItemHint(list);
  EXPECT_NE(hint.find(u"(25.0%)"), String::npos) << StringToUTF8(hint);
  controller->ClosePlaylist(list);
}

}  // namespace
