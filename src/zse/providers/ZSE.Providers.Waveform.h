#pragma once
// The waveform of the playing file: the core service through which plugins register waveform
// providers, the background calculation that asks them (newest first) and the services
// "Waveform" (a region outlining the peaks) and "WaveformEnabled". A file is calculated only when
// a skin first asks for its waveform.

#include <atomic>

#include "zse/providers/ZSE.Providers.LiveLyrics.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zeph/core/ZEPH.Core.Services.Threads.h"
#include "zse/engine/ZSE.Visualizer.h"

class TZSEProviderPlayingFileInfoWaveform : public TZSEProviderPlayingFileInfoCustomPersistent,
                                            public IZEPHServiceWaveform,
                                            public IZEPHServiceAttrExtendable {
  ZCL_CLASS(TZSEProviderPlayingFileInfoWaveform, TZSEProviderPlayingFileInfoCustomPersistent)
  RTL_INTERFACES(TZSEProviderPlayingFileInfoCustomPersistent, IZEPHServiceWaveform, IZEPHServiceAttrExtendable)
 public:
  static constexpr Byte Requested = 1;
  static constexpr Byte HasData = 2;

  // Registers itself with the core's services.
  explicit TZSEProviderPlayingFileInfoWaveform(TZSEProviderFileInfo* AOwner);
  ~TZSEProviderPlayingFileInfoWaveform() override;

  void RegisterExtension(IInterface* Extension) override;
  void UnregisterExtension(IInterface* Extension) override;
  void SetFileName(const String& Name);
  // Cancels the calculation, clears the peaks and announces "Waveform".
  void Reset();
  // Starts the calculation once per file.
  void RequestData();
  void CancelTask();
  // Main thread: takes the peaks written so far.
  void DataUpdated();

  bool GetEnabled() const { return FEnabled; }
  const String& GetFileName() const { return FFileName; }
  Byte GetDataState() const { return FDataState; }
  TObjHandle GetTask() const { return FTask; }
  TZSOWaveformVisualizer* GetVisualizer() const { return FVisualizer; }
  TZCLThreadListOf<IPtr<IZEPHExtensionWaveformProvider>>* GetProviders() const { return FProviders; }
  void TaskEnded(TObjHandle Handle);

 private:
  bool FEnabled = true;
  String FFileName;
  TZCLThreadListOf<IPtr<IZEPHExtensionWaveformProvider>>* FProviders;
  Byte FDataState = 0;
  TObjHandle FTask = 0;
  TZSOWaveformVisualizer* FVisualizer;
};

class TZSEProviderPlayingFileInfoWaveformCalculator : public TZEPHCoreAsyncTask {
  ZCL_CLASS(TZSEProviderPlayingFileInfoWaveformCalculator, TZEPHCoreAsyncTask)
 public:
  explicit TZSEProviderPlayingFileInfoWaveformCalculator(TZSEProviderPlayingFileInfoWaveform* AOwner);
  void Complete() override;
  void Execute() override;
  // Also shows the peaks written so far, at most every 300 ms.
  bool IsCanceled() override;

 private:
  TZSEProviderPlayingFileInfoWaveform* FOwner;
  Integer FCount = TZSOWaveformVisualizer::EntryCount;
  String FFileName;
  UInt64 FNextRefresh = 0;
  bool FSucceeded = false;
};

class TZSEProviderPlayingFileInfoWaveformService : public TZSEBindingProviderCustomService,
                                                   public IZSEBindingServiceDataRegion,
                                                   public IZSEBindingServiceAccessibility {
  ZCL_CLASS(TZSEProviderPlayingFileInfoWaveformService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataRegion, IZSEBindingServiceAccessibility)
 public:
  explicit TZSEProviderPlayingFileInfoWaveformService(TZSEProviderPlayingFileInfoWaveform* AOwner)
      : TZSEBindingProviderCustomService(AOwner) {}
  bool GetAccessible() override;
  // Param: non-zero for a vertical waveform. None for rectangles of 15 pixels or less.
  TObject* GetData(const TRect& R, Integer Param) override;

 private:
  TZSEProviderPlayingFileInfoWaveform* Waveform() const {
    return static_cast<TZSEProviderPlayingFileInfoWaveform*>(FOwner);
  }
};

class TZSEProviderPlayingFileInfoWaveformEnabledService : public TZSEBindingProviderCustomService,
                                                          public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSEProviderPlayingFileInfoWaveformEnabledService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataBoolean)
 public:
  explicit TZSEProviderPlayingFileInfoWaveformEnabledService(TZSEProviderPlayingFileInfoWaveform* AOwner)
      : TZSEBindingProviderCustomService(AOwner) {}
  bool GetBooleanValue() override {
    return static_cast<TZSEProviderPlayingFileInfoWaveform*>(FOwner)->GetEnabled();
  }
};
