#include <gtest/gtest.h>

#include <mutex>

#include "FileInfoTestSupport.h"
#include "zse/providers/ZSE.Providers.Waveform.h"

namespace {

// Writes Peak into every point it is given and answers Result; records its name when asked.
class TFakeWaveformProvider : public TInterfacedObject, public IZEPHExtensionWaveformProvider {
  ZCL_CLASS(TFakeWaveformProvider, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionWaveformProvider)
 public:
  TFakeWaveformProvider(char AName, Word APeak, HRESULT AResult, std::string* ALog)
      : FName(AName), FPeak(APeak), FResult(AResult), FLog(ALog) {}
  HRESULT Calculate(IZEPHString*, IZEPHTaskOwner*, Word* Buffer, Integer Count) override {
    {
      std::lock_guard<std::mutex> lock(LogLock);
      *FLog += FName;
    }
    if (FPeak)
      for (Integer i = 0; i < Count * 2; ++i) Buffer[i] = FPeak;
    return FResult;
  }
  static inline std::mutex LogLock;

 private:
  char FName;
  Word FPeak;
  HRESULT FResult;
  std::string* FLog;
};

class Waveform : public TPlayerFixture {
 protected:
  void SetUp() override {
    TPlayerFixture::SetUp();
    Provider.reset(Create<TZSEProviderFileInfo>(nullptr));
    Wave = Create<TZSEProviderPlayingFileInfoWaveform>(Provider.get());
    Provider->GetBinding()->RegisterService(u"Waveform", new TZSEProviderPlayingFileInfoWaveformService(Wave));
  }
  void TearDown() override {
    Free(Wave);
    Provider.reset();
    TPlayerFixture::TearDown();
  }
  void Add(char Name, Word Peak, HRESULT Result) {
    IPtr<IInterface> provider(static_cast<IZEPHExtensionWaveformProvider*>(
        Create<TFakeWaveformProvider>(Name, Peak, Result, &Log)));
    Wave->RegisterExtension(provider.get());
    Keep.push_back(provider);
  }
  // Asks for the waveform and waits for the calculation to end.
  bool Calculated() {
    IPtr<IZSEBindingServiceAccessibility> service = Service<IZSEBindingServiceAccessibility>(Provider.get(), u"Waveform");
    service->GetAccessible();
    PumpUntil([&] { return Wave->GetTask() == 0; });
    return service->GetAccessible();
  }

  TOwned<TZSEProviderFileInfo> Provider{nullptr, &Free};
  TZSEProviderPlayingFileInfoWaveform* Wave = nullptr;
  std::vector<IPtr<IInterface>> Keep;
  std::string Log;
};

TEST_F(Waveform, ProvidersAskedNewestFirstUntilOneSucceeds) {
  struct TCase {
    HRESULT A, B;
    const char* Asked;
    bool Shown;
    Word Peak;
  };
  const TCase cases[] = {
      {S_OK, S_OK, "B", true, 200},
      {S_OK, E_FAIL, "BA", true, 100},
      // B's peaks are gone before A is asked, and a calculation that failed shows none.
      {E_FAIL, E_FAIL, "BA", false, 0},
  };
  Integer file = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Asked);
    for (const IPtr<IInterface>& p : Keep) Wave->UnregisterExtension(p.get());
    Keep.clear();
    Log.clear();
    Add('A', c.A == S_OK ? 100 : 0, c.A);
    Add('B', 200, c.B);
    Wave->SetFileName(u"/music/" + IntToStr(++file) + u".flac");
    EXPECT_EQ(Calculated(), c.Shown);
    EXPECT_EQ(Log, c.Asked);
    EXPECT_EQ(Wave->GetVisualizer()->GetPeak(), c.Peak);
  }
}

TEST_F(Waveform, CalculatedOnlyWhenAskedAndOncePerFile) {
  Add('A', 100, S_OK);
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
  EXPECT_EQ(Wave->GetVisualizer()->GetPeak(), 0);
  EXPECT_FALSE(Calculated());
}

TEST_F(Waveform, ProviderRegisteredAfterAFruitlessRequestIsUsed) {
  Wave->SetFileName(u"/music/a.flac");
  EXPECT_FALSE(Calculated());
  Add('A', 100, S_OK);
  EXPECT_TRUE(Calculated());
  EXPECT_EQ(Log, "A");
}

}  // namespace
