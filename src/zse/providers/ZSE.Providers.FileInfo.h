#pragma once
// The file-information provider: one media file's tags, stream values, cover art, mark and
// lyrics for skins. It keeps its own copy of the record, fetches album art and lyrics in the
// background and keeps the cover drawn at the sizes the skin asks for. Derived providers and the
// host decide which file is shown through LoadFileInfo and LoadFrom.

#include "zse/providers/ZSE.Providers.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Threading.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZBL.SubTitles.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zcl/base/ZCL.Base.Forward.h"

class TZSEProviderFileInfo : public TZSECustomProvider,
                             public IZSEBindingServiceDataTextEx,
                             public IZEPHMessageHook {
  ZCL_CLASS(TZSEProviderFileInfo, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZSEBindingServiceDataTextEx, IZEPHMessageHook)
 public:
  explicit TZSEProviderFileInfo(TComponent* AOwner);
  ~TZSEProviderFileInfo() override;
  void BeforeDestruction() override;

  virtual TZCLCustomExpressionFactory* GetFormatter();
  virtual void AlbumArtChanged();
  virtual void InfoChanged();
  virtual void MarkChanged();
  virtual void TextChanged();
  // 8204 (a mark changed), 8206 (marks must be read again), 8211 (shutdown).
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
  // Source's record and album art, without fetching; a source without a file clears.
  virtual void LoadFrom(TZSEProviderFileInfo* Source);
  // Record may be null (no file).
  virtual void LoadFileInfo(const TZBLCustomFileInfo* Record);

  bool HasFile() const { return !FFileInfo->GetFileName().empty(); }
  String FormatText(const String& Template);
  String GetValue(const String& Template) override { return FormatText(Template); }
  TZEPHFileMark GetMark();
  // The file manager's result code; S_FALSE when nothing was to be done.
  HRESULT SetMark(Single Value);
  void UpdateMark(Byte Value);
  void ReloadAlbumArt();
  void CancelAlbumArtRequest();
  void CancelLyricsRequest();
  void CancelRequests();
  // The album art drawn at R's size, cached for four sizes; null without album art or on failure.
  TZSERenderBuffer* GetCoverBuffer(const TRect& R);
  // The album art's own size; (0, 0) without album art or when the image cannot tell.
  TSize GetAlbumArtSize() const;
  // Opens the album art in the system's viewer; false without album art.
  bool ShowAlbumArt();
  void NotifyAlbumArtChanging();

  const TZBLPlayingFileInfo* GetFileInfo() const { return FFileInfo; }
  IZEPHImage* GetAlbumArt() const { return FAlbumArt.get(); }
  TZBLSubTitles* GetLyrics() const { return FLyrics; }
  TZCLCriticalSection* GetLock() const { return FLock; }
  bool HasAlbumArtRequest() const { return FAlbumArtRequest != nullptr; }
  bool HasLyricsRequest() const { return FLyricsRequest != nullptr; }
  Integer GetCoverCacheCount() const { return FCoverCache->GetCount(); }

 protected:
  void LoadInfo(const TZBLCustomFileInfo* Record, IZEPHImage* Image, bool Fetch);
  void InternalFetchAlbumArt(bool Reload);
  void InternalFetchLyrics();
  void AlbumArtReceived(IZEPHImage* Image, IZEPHImageContainer* Container);
  void LyricsReceived(TZBLSubTitles* Container);

 private:
  void CoverRemoved(TObject* Sender, TZSERenderBuffer* const& Value);
  IPtr<IZEPHImage> FAlbumArt;
  TZCLValueCacheManager<TRect, TZSERenderBuffer*>* FCoverCache;
  IPtr<TZEPHAlbumArtReceiver> FAlbumArtRequest;
  TZBLPlayingFileInfo* FFileInfo;
  Byte FMarkCache = 0;
  TZCLCriticalSection* FLock;
  TZBLSubTitles* FLyrics;
  IPtr<TZEPHLyricsReceiver> FLyricsRequest;
};
