/*
 * Tests how the waveform of a file is calculated through registered providers and offered as a
 * binding service. Asking the service whether it is accessible starts a calculation on a worker
 * thread, and the tests pump the main loop until the task number is back to 0. Fake providers log
 * when they are asked and then run a function given by the test, which writes peaks, fails, waits
 * at a gate or spins until cancelled. The results are read from the visualizer's peak and entries,
 * and from the names announced to an attached client.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.Waveform.h"

namespace {

using TCalculate = std::function<HRESULT(IZEPHTaskOwner* Owner, Word* Buffer, Integer Count)>;

// Records its name when asked, then runs its calculation.
class TFakeWaveformProvider : public TInterfacedObject, public IZEPHExtensionWaveformProvider {
  // The log belongs to the test and must outlive each calculation, since the worker writes to it
  // through a plain pointer.
  ZCL_CLASS(TFakeWaveformProvider, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionWaveformProvider)
 public:
  TFakeWaveformProvider(char AName, TCalculate ACalculate, std::string* ALog)
      : FName(AName), FCalculate(std::move(ACalculate)), FLog(ALog) {}
  HRESULT Calculate(IZEPHString*, IZEPHTaskOwner* Owner, Word* Buffer, Integer Count) override {
    {
      // Calculate runs on a worker while the log belongs to the test's thread. The lock is
      // released before the calculation starts, so one that blocks does not hold it.
      std::lock_guard<std::mutex> lock(LogLock);
      *FLog += FName;
    }
    return FCalculate(Owner, Buffer, Count);
  }
  // One lock for all fakes, because they append to the same string.
  static inline std::mutex LogLock;

 private:
  char FName;
  TCalculate FCalculate;
  std::string* FLog;
};

// Writes Peak into the first Points points (all when 0) and answers Result.
TCalculate Writes(Word Peak, HRESULT Result, Integer Points = 0) {
  // Captures by value, since the function runs long after this call has returned.
  return [=](IZEPHTaskOwner*, Word* Buffer, Integer Count) {
    // A point takes two words in the buffer, so 10 points fill the first 20 words.
    const Integer points = Points ? Points : Count;
    if (Peak)
      for (Integer i = 0; i < points * 2; ++i) Buffer[i] = Peak;
    return Result;
  };
}

// Registers the waveform as a service of a file info provider, so the tests reach it the way a
// skin element would, by its name.
class Waveform : public TPlayerFixture {
 protected:
  void SetUp() override {
    TPlayerFixture::SetUp();
    Provider.reset(Create<TZSEProviderFileInfo>(nullptr));
    Wave = Create<TZSEProviderPlayingFileInfoWaveform>(Provider.get());
    Provider->GetBinding()->RegisterService(u"Waveform", new TZSEProviderPlayingFileInfoWaveformService(Wave));
  }
  void TearDown() override {
    // The waveform is freed first, while the provider it was created with still exists.
    Free(Wave);
    Provider.reset();
    TPlayerFixture::TearDown();
  }
  void Add(char Name, TCalculate Calculate) {
    IPtr<IInterface> provider(
        static_cast<IZEPHExtensionWaveformProvider*>(Create<TFakeWaveformProvider>(Name, std::move(Calculate), &Log)));
    Wave->RegisterExtension(provider.get());
    // Keeps the pointer so that a test can unregister exactly this provider later.
    Keep.push_back(provider);
  }
  // Not a plain query: for a file without a result this request starts the calculation.
  bool Accessible() { return Service<IZSEBindingServiceAccessibility>(Provider.get(), u"Waveform")->GetAccessible(); }
  // Asks for the waveform and waits for the calculation to end.
  bool Calculated() {
    Accessible();
    PumpUntil([&] { return Wave->GetTask() == 0; });
    return Accessible();
  }

  TOwned<TZSEProviderFileInfo> Provider{nullptr, &Free};
  TZSEProviderPlayingFileInfoWaveform* Wave = nullptr;
  std::vector<IPtr<IInterface>> Keep;
  std::string Log;
};

// B is registered last and so asked first. If it succeeds, A is not asked at all and the log reads
// "B"; if it fails, A follows and the log reads "BA".
TEST_F(Waveform, ProvidersAskedNewestFirstUntilOneSucceeds) {
  struct TCase {
    TCalculate A, B;
    const char* Asked;
    bool Shown;
    Word Peak;
    Word Tail;  // a point that A does not write in the second case
  };
  const TCase cases[] = {
      {Writes(100, S_OK), Writes(200, S_OK), "B", true, 200, 200},
      // B's peaks are gone before A is asked, though A writes only some points.
      {Writes(100, S_OK, 10), Writes(200, E_FAIL), "BA", true, 100, 0},
      // A calculation that failed shows none, not even the peaks the failing providers wrote.
      {Writes(100, E_FAIL), Writes(200, E_FAIL), "BA", false, 0, 0},
  };
  // Gives each case a file name of its own, as a file that has been calculated is not calculated
  // again.
  Integer file = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Asked);
    for (const IPtr<IInterface>& p : Keep) Wave->UnregisterExtension(p.get());
    Keep.clear();
    Log.clear();
    Add('A', c.A);
    Add('B', c.B);
    Wave->SetFileName(u"/music/" + IntToStr(++file) + u".flac");
    EXPECT_EQ(Calculated(), c.Shown);
    EXPECT_EQ(Log, c.Asked);
    EXPECT_EQ(Wave->GetVisualizer()->GetPeak(), c.Peak);
    // Entry 100 lies beyond the 10 points A writes in the second case, so a 200 left over from B
    // would show here.
    EXPECT_EQ(Wave->GetVisualizer()->Entry(100).High, c.Tail);
  }
}

// Setting a file starts nothing by itself, and repeated requests for the same file ask the
// provider once.
TEST_F(Waveform, CalculatedOnlyWhenAskedAndOncePerFile) {
  Add('A', Writes(100, S_OK));
  Wave->SetFileName(u"/music/a.flac");
  EXPECT_EQ(Wave->GetTask(), 0u);
  EXPECT_EQ(Log, "");
  TOwned<TObject> none(
      Service<IZSEBindingServiceDataRegion>(Provider.get(), u"Waveform")->GetData(TRect(0, 0, 15, 100), 0), &Free);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Log, "");  // too small a rectangle starts nothing
  EXPECT_TRUE(Calculated());
  EXPECT_TRUE(Calculated());
  EXPECT_EQ(Log, "A");
  TOwned<TObject> region(
      Service<IZSEBindingServiceDataRegion>(Provider.get(), u"Waveform")->GetData(TRect(0, 0, 100, 40), 0), &Free);
  EXPECT_NE(region, nullptr);
  Wave->SetFileName(String());
  // An empty file name drops the peaks of the last file, and a request then has nothing to
  // calculate.
  EXPECT_EQ(Wave->GetVisualizer()->GetPeak(), 0);
  EXPECT_FALSE(Calculated());
}

// A request without any provider must not mark the file as done: the same file, not set again, is
// calculated once a provider is there.
TEST_F(Waveform, ProviderRegisteredAfterAFruitlessRequestIsUsed) {
  Wave->SetFileName(u"/music/a.flac");
  EXPECT_FALSE(Calculated());
  Add('A', Writes(100, S_OK));
  EXPECT_TRUE(Calculated());
  EXPECT_EQ(Log, "A");
}

// The worker and the test take turns through two gates and a stage counter, so each check falls at
// a known point of the calculation. Progress is published from within the provider's own
// IsCanceled calls, and only once 300 ms have passed.
TEST_F(Waveform, PollingProviderShowsProgressEvery300Ms) {
  std::atomic<Integer> stage{0};
  // Shared with the function by copy, so the gates last as long as the provider that may wait at
  // them.
  std::shared_ptr<TGate> polled = std::make_shared<TGate>(), finish = std::make_shared<TGate>();
  Add('A', [&, polled, finish](IZEPHTaskOwner* Owner, Word* Buffer, Integer) {
    Buffer[0] = Buffer[1] = 50;
    EXPECT_FALSE(Owner->IsCanceled());  // before 300 ms: nothing shown yet
    stage = 1;
    polled->Wait();
    EXPECT_FALSE(Owner->IsCanceled());  // past 300 ms: the peaks so far are shown
    stage = 2;
    finish->Wait();
    Buffer[2] = Buffer[3] = 80;
    return S_OK;
  });
  TAttached client(Provider.get());
  Wave->SetFileName(u"/music/a.flac");
  // Discards what setting the file announced, so that only the progress is counted below.
  client.Take();
  EXPECT_FALSE(Accessible());
  PumpUntil([&] { return stage == 1; });
  EXPECT_EQ(client.Take(), TNames{});
  // The clock moves while the worker waits at the gate, so its next poll is certain to see more
  // than 300 ms.
  Advance(301);
  polled->Open();
  PumpUntil([&] { return stage == 2; });
  // The task is still running, so the peak of 50 seen below is an intermediate result.
  EXPECT_NE(Wave->GetTask(), 0u);
  EXPECT_EQ(client.Take(), TNames{u"Waveform"});
  EXPECT_TRUE(Accessible());
  EXPECT_EQ(Wave->GetVisualizer()->GetPeak(), 50);
  finish->Open();
  PumpUntil([&] { return Wave->GetTask() == 0; });
  // The second point, written after the last poll, appears only with the final result, which is
  // announced once more.
  EXPECT_EQ(Wave->GetVisualizer()->GetPeak(), 80);
  EXPECT_EQ(client.Take(), TNames{u"Waveform"});
}

// The worker's success does not count once it was cancelled: neither its peaks nor its state may
// appear under the new file.
TEST_F(Waveform, NewFileCancelsTheRunningCalculationAndClearsItsPeaks) {
  std::atomic<bool> started{false}, stopped{false};
  Add('A', [&](IZEPHTaskOwner* Owner, Word* Buffer, Integer Count) {
    for (Integer i = 0; i < Count * 2; ++i) Buffer[i] = 100;
    started = true;
    while (!Owner->IsCanceled()) std::this_thread::yield();
    stopped = true;
    return S_OK;  // the peaks are written, but the calculation was cancelled
  });
  Wave->SetFileName(u"/music/a.flac");
  EXPECT_FALSE(Accessible());
  // Makes sure the worker is inside its loop, so that a running calculation is cancelled and not
  // one that has yet to begin.
  PumpUntil([&] { return started.load(); });
  Wave->SetFileName(u"/music/b.flac");  // waits for the worker
  // Holds without pumping because setting the file returns only after the worker has ended. That
  // also keeps the captured local variables valid for as long as the worker uses them.
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Wave->GetTask(), 0u);
  EXPECT_EQ(Wave->GetDataState(), 0);
  EXPECT_EQ(Wave->GetVisualizer()->GetPeak(), 0);
  EXPECT_EQ(Wave->GetVisualizer()->Entry(100).High, 0);
}

}  // namespace
