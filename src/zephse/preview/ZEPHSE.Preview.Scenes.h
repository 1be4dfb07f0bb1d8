#pragma once
// The preview scenes: the player's own windows as built-in scenes, and in the main scene the
// catalogue of player actions, empty popup menus and providers that skins refer to by name, with
// the ranges and value texts of the real ones.

#include "zcl/ui/ZCL.UI.Forward.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/providers/ZSE.Providers.FileInfo.h"
#include "zse/providers/ZSE.Providers.PlaybackQueue.h"

// The text a preview slider shows for Value, by the player property in its tag: percent (4100,
// 4101, 4103, 4104), factor (4102, 4106 to 4108), semitones (4105) or balance (4099).
String PreviewSliderValueText(Integer Tag, Single Value);

class TZEPHSEMainFormScene : public TZSEMainScene {
  ZCL_CLASS(TZEPHSEMainFormScene, TZSEMainScene)
 public:
  using TZSEMainScene::TZSEMainScene;
  static void DeclareProperties(TClassDeclaration<TZEPHSEMainFormScene>& D);
  // The first and second textures of the theme's "StyleMisc".
  TZCLResourceTexture* GetFloatArrow() const;
  void SetFloatArrow(TZCLResourceTexture* Value);
  TZCLResourceTexture* GetFloatArrowVert() const;
  void SetFloatArrowVert(TZCLResourceTexture* Value);
};

// A drop-wheel button that registers itself with the skin manager.
class TZEPHDropWheelButton : public TZSEButton {
  ZCL_CLASS(TZEPHDropWheelButton, TZSEButton)
 public:
  explicit TZEPHDropWheelButton(TComponent* AOwner);
  // The button's defaults, then no binding links.
  void SetSchemaDefaults() override;
};

// "prvQFI": shows the playing file's information and offers the quick-info actions.
class TZEPHSEQuickFileInfoProvider : public TZSEProviderFileInfo, public IZSEBindingClient {
  ZCL_CLASS(TZEPHSEQuickFileInfoProvider, TZSEProviderFileInfo)
  RTL_INTERFACES(TZSEProviderFileInfo, IZSEBindingClient)
 public:
  explicit TZEPHSEQuickFileInfoProvider(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // IZSEBindingClient: the playing file's "FileInfo" changed.
  void Changed(TComponent* Provider, const String& ServiceName) override;
  void Refresh();
};

// "prvPlaybackQueue": the entry at the playing playlist's cursor as the next track.
class TZEPHSEPlaybackQueueProvider : public TZSEProviderCustomPlaybackQueue, public IZEPHMessageHook {
  ZCL_CLASS(TZEPHSEPlaybackQueueProvider, TZSEProviderCustomPlaybackQueue)
  RTL_INTERFACES(TZSEProviderCustomPlaybackQueue, IZEPHMessageHook)
 public:
  explicit TZEPHSEPlaybackQueueProvider(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void UpdateState() override;
  // Event 8198: enabled exactly while not stopped.
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
};

// "DSPPluginInfo": no plugin, nothing to do.
class TZEPHSEDSPPluginInfoProvider : public TZSECustomProvider {
  ZCL_CLASS(TZEPHSEDSPPluginInfoProvider, TZSECustomProvider)
 public:
  explicit TZEPHSEDSPPluginInfoProvider(TComponent* AOwner);
};

// "prvBookmarks": itself the "ContextMenu" service.
class TZEPHSEBookmarkMenuProvider : public TZSECustomProvider,
                                    public IZSEBindingServiceHint,
                                    public IZSEBindingServiceMenu {
  ZCL_CLASS(TZEPHSEBookmarkMenuProvider, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZSEBindingServiceHint, IZSEBindingServiceMenu)
 public:
  explicit TZEPHSEBookmarkMenuProvider(TComponent* AOwner);
  String GetHint() override { return u"Bookmarks"; }
  bool CanShow(Integer Kind) override { return Kind == KindAction; }
  bool Show(Integer Kind, const TPoint&, const TRect&, TComponent*) override { return Kind == KindAction; }
};

void ZEPHSEPreviewScenesInitialization();
