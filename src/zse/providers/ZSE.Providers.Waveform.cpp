/*
 * Fetches the peaks of the playing file from registered plugins in the background and hands them
 * to skins as a region. A service query calls RequestData, which starts a calculator task; the
 * task tries providers until one succeeds, and they write straight into the visualizer's entries.
 * Progress and the end of the task go through TZCLMainThread::RunProc to DataUpdated, which takes
 * the new peak and announces "Waveform". A new file name leads to Reset, which cancels the task
 * and clears FDataState so that the next query starts again.
 */
#include "zse/providers/ZSE.Providers.Waveform.h"

#include <climits>

#include "os/OS.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"

TZSEProviderPlayingFileInfoWaveform::TZSEProviderPlayingFileInfoWaveform(TZSEProviderFileInfo* AOwner)
    : TZSEProviderPlayingFileInfoCustomPersistent(AOwner),
      FProviders(Create<TZCLThreadListOf<IPtr<IZEPHExtensionWaveformProvider>>>()),
      FVisualizer(Create<TZSOWaveformVisualizer>()) {
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->RegisterService(static_cast<IZEPHServiceWaveform*>(this));
}

TZSEProviderPlayingFileInfoWaveform::~TZSEProviderPlayingFileInfoWaveform() {
  // The task reaches FProviders and FVisualizer through its owner, so it is cancelled before
  // either is freed.
  CancelTask();
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterService(static_cast<IZEPHServiceWaveform*>(this));
  Free(FProviders);
  Free(FVisualizer);
}

void TZSEProviderPlayingFileInfoWaveform::RegisterExtension(IInterface* Extension) {
  IPtr<IZEPHExtensionWaveformProvider> provider;
  if (!Supports(Extension, provider)) return;
  FProviders->Add(provider);
  // The waveform was asked for but no peak has shown yet: Reset puts the state back to 0, so the
  // next RequestData also tries this provider. Once HasData is set, the peaks stay.
  if ((FDataState & (Requested | HasData)) == Requested) Reset();
}

void TZSEProviderPlayingFileInfoWaveform::UnregisterExtension(IInterface* Extension) {
  IPtr<IZEPHExtensionWaveformProvider> provider;
  if (Supports(Extension, provider)) FProviders->Remove(provider);
}

void TZSEProviderPlayingFileInfoWaveform::SetFileName(const String& Name) {
  if (Name == FFileName) return;
  FFileName = Name;
  Reset();
}

void TZSEProviderPlayingFileInfoWaveform::Reset() {
  CancelTask();
  FVisualizer->Clear();
  FDataState = 0;
  Changed(u"Waveform");
}

void TZSEProviderPlayingFileInfoWaveform::RequestData() {
  if (FDataState & Requested) return;
  // Requested is set even when no task starts, for example with an empty file name; later calls
  // then return at once until Reset.
  FDataState = Requested;
  if (FEnabled && !FFileName.empty() && FTask == 0)
    FTask = TaskDispatcher()->Run(Create<TZSEProviderPlayingFileInfoWaveformCalculator>(this));
}

void TZSEProviderPlayingFileInfoWaveform::CancelTask() {
  if (FTask == 0) return;
  TaskDispatcher()->Cancel(FTask, true);
  FTask = 0;
}

void TZSEProviderPlayingFileInfoWaveform::DataUpdated() {
  FVisualizer->UpdatePeak();
  if (FVisualizer->GetPeak() != 0) FDataState |= HasData;
  Changed(u"Waveform");
}

void TZSEProviderPlayingFileInfoWaveform::TaskEnded(TObjHandle Handle) {
  // The end of an older task must not wipe the handle of a newer one.
  if (FTask == Handle) FTask = 0;
}

TZSEProviderPlayingFileInfoWaveformCalculator::TZSEProviderPlayingFileInfoWaveformCalculator(
    TZSEProviderPlayingFileInfoWaveform* AOwner)
    : FOwner(AOwner), FFileName(AOwner->GetFileName()) {}

void TZSEProviderPlayingFileInfoWaveformCalculator::Execute() {
  TZSOWaveformVisualizer* visualizer = FOwner->GetVisualizer();
  visualizer->Clear();
  IPtr<IZEPHString> name = MakePluginString(FFileName);
  FNextRefresh = GetTickCount64() + 300;
  auto* buffer = reinterpret_cast<Word*>(&visualizer->Entry(0));
  for (Integer index = INT_MAX; index >= 0 && !IsCanceled(); --index) {
    IPtr<IZEPHExtensionWaveformProvider> provider;
    {
      TZCLListOf<IPtr<IZEPHExtensionWaveformProvider>>* list = FOwner->GetProviders()->BeginRead();
      // The first pass lands on the last item, as index starts at INT_MAX: 3 providers are tried
      // as 2, 1, 0. Clamping again in later passes covers a list that shrank during Calculate; an
      // empty list gives -1, which ends the loop.
      index = std::min(index, list->GetCount() - 1);
      // The reference taken here keeps the provider alive after EndRead, so the long Calculate
      // call runs outside the read section.
      if (index >= 0) provider = list->GetItem(index);
      FOwner->GetProviders()->EndRead();
    }
    if (!provider || IsCanceled()) continue;
    if (provider->Calculate(name.get(), GetOwner(), buffer, FCount) >= 0) {
      FSucceeded = true;
      break;
    }
    // What a failing provider wrote is not its waveform: the next one starts clean.
    TZCLMainThread::RunProc([visualizer] { visualizer->Clear(); });
  }
}

bool TZSEProviderPlayingFileInfoWaveformCalculator::IsCanceled() {
  if (TZEPHCoreAsyncTask::IsCanceled()) return true;
  const UInt64 now = GetTickCount64();
  if (now > FNextRefresh) {
    FNextRefresh = now + 300;
    TZSEProviderPlayingFileInfoWaveform* owner = FOwner;
    TZCLMainThread::RunProc([owner] { owner->DataUpdated(); });
  }
  return false;
}

// The cancel state is read from the base class by its qualified name, because the override here
// could also send a progress update.
void TZSEProviderPlayingFileInfoWaveformCalculator::Complete() {
  TZEPHCoreAsyncTask::Complete();
  TZSEProviderPlayingFileInfoWaveform* owner = FOwner;
  const TObjHandle handle = GetHandle();
  // A cancelled or failed calculation shows nothing.
  const bool clear = TZEPHCoreAsyncTask::IsCanceled() || !FSucceeded;
  TZCLMainThread::RunProc([owner, handle, clear] {
    if (clear) owner->GetVisualizer()->Clear();
    owner->DataUpdated();
    owner->TaskEnded(handle);
  });
}

bool TZSEProviderPlayingFileInfoWaveformService::GetAccessible() {
  Waveform()->RequestData();
  return Waveform()->GetEnabled() && (Waveform()->GetDataState() & TZSEProviderPlayingFileInfoWaveform::HasData);
}

TObject* TZSEProviderPlayingFileInfoWaveformService::GetData(const TRect& R, Integer Param) {
  // The size is tested first, so a rectangle 15 pixels wide gets nullptr without starting a
  // calculation.
  if (R.Width() <= 15 || R.Height() <= 15 || !GetAccessible()) return nullptr;
  return Waveform()->GetVisualizer()->GetRegionData(R, Param != 0);
}
