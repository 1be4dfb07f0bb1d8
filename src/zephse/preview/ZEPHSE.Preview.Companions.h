#pragma once
// The preview's companions of the emulated player: a cover picture, the music-library answers of
// the file manager, random waveforms, and recorded visualization frames with a small built-in
// visualization that draws them.

#include <vector>

#include "rtl/RTL.Forward.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.AlbumArts.h"
#include "zeph/plugins/ZEPH.Plugins.Old.Visuals.h"
#include "zse/providers/ZSE.Providers.Visuals.h"

// Answers every cover request at once with the preview's picture while the emulated player is
// not stopped, and with no picture while it is.
class TZEPHSEAlbumArtManagerEmulator : public TInterfacedObject, public virtual IZEPHServiceAlbumArtImpl {
  ZCL_CLASS(TZEPHSEAlbumArtManagerEmulator, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHCustomExtraFileInfoServiceImpl, IZEPHServiceAlbumArtImpl)
 public:
  void Cancel(TObjHandle, bool) override {}
  bool HasProviders(Integer) override { return false; }
  void WaitFor(TObjHandle) override {}
  TObjHandle RequestByFileInfo(IZEPHFileInfo* FileInfo, IZEPHAlbumArtReceiver* Receiver,
                               TZEPHAlbumArtSearchOptions* Options) override;
  TObjHandle RequestByFileName(const String& FileName, IZEPHFileInfo* FileInfo, IZEPHAlbumArtReceiver* Receiver,
                               TZEPHAlbumArtSearchOptions* Options, Integer Flags) override;

  // The "DEFAULTCOVERART" picture, made on first use and shared by every answer.
  static IZEPHImageContainer* Cover();
  static void FreeCover();

 private:
  static TObjHandle Lookup(IZEPHAlbumArtReceiver* Receiver);
};

// The file manager's music library in the preview: fixed answers (a mark of 4.5, statistics of a
// file added a day ago) and nothing stored, so a mark set in the preview is refused.
class TZEPHSEFileLibraryEmulator : public TInterfacedObject, public IZEPHMusicLibrary {
  ZCL_CLASS(TZEPHSEFileLibraryEmulator, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMusicLibrary)
 public:
  bool FillFileInfo(const String&, TZBLCustomFileInfo*) override { return false; }
  bool GetLibraryText(const String&, String& Text) override;
  // 4.5 with the extra flag, whatever file is asked for.
  bool GetFileMark(const String&, TZEPHFileMark& Mark) override;
  bool GetFileStatistics(const String&, TZEPHFileStatistics& Statistics) override;
  bool SetLibraryText(const String&, const String&) override { return false; }
  bool SetFileMark(const String&, TZEPHFileMark) override { return false; }
  void UpdateFileInfo(TZBLCustomFileInfo*) override {}
};

// Fills waveform requests with random peaks, whatever file is asked for.
class TZEPHSEWaveformProvider : public TInterfacedObject, public IZEPHExtensionWaveformProvider {
  ZCL_CLASS(TZEPHSEWaveformProvider, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionWaveformProvider)
 public:
  HRESULT Calculate(IZEPHString* FileName, IZEPHTaskOwner* Owner, Word* Buffer, Integer Count) override;
};

// Draws the left waveform of each frame as a silver line over a translucent black ground.
class TZEPHSEVisualPlugin : public TZEPHCustomNativeVisualPlugin {
  ZCL_CLASS(TZEPHSEVisualPlugin, TZEPHCustomNativeVisualPlugin)
 public:
  using TZEPHCustomNativeVisualPlugin::TZEPHCustomNativeVisualPlugin;

  Cardinal GetFlags() override { return ZEPH_VIS_FLAG_WAVEFORM; }
  void Click(Integer, Integer, Integer) override {}
  void Draw(HDC DC, const TZEPHVisualData* Data) override;
  void Resize(Integer Width, Integer Height) override;

  Integer GetWidth() const { return FWidth; }
  Integer GetHeight() const { return FHeight; }
  // The line's points after the start at (0, Height div 2): at most one per pixel column.
  static std::vector<TPoint> WaveformPoints(Integer Width, Integer Height, const ShortInt* Left);

 protected:
  void DoFinalize() override {}
  void DoInitialize(Integer, Integer) override {}
  using TZEPHCustomNativeVisualPlugin::DoInitialize;

 private:
  Integer FWidth = 0;
  Integer FHeight = 0;
};

// "prvVisual" of the preview: its frames come from the recorded "DEFAULTVISUALDATA", one after
// the other and round again; frozen (while not playing) it delivers silent frames and the
// recording stays where it is.
class TZEPHSEVisualProvider : public TZSEProviderVisual {
  ZCL_CLASS(TZEPHSEVisualProvider, TZSEProviderVisual)
 public:
  explicit TZEPHSEVisualProvider(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  bool GetFrozen() const { return FFrozen; }
  void SetFrozen(bool Value) { FFrozen = Value; }
  // The frame source; Flags are not looked at.
  void FetchFrame(TObject* Sender, TZEPHVisualData& Data, Integer Flags);
  TResourceStream* GetStream() const { return FStream; }

 private:
  TResourceStream* FStream = nullptr;  // owned
  bool FFrozen = true;
};
