// libFuzzer target for the visualization provider's frame tick: any 8,716 bytes as a frame (short
// inputs padded with zeros) give levels within 0..3000, 0 for a peak that is not a positive
// number, and every visual client receives the frame unchanged.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zse/providers/ZSE.Providers.Units.h"
#include "zse/providers/ZSE.Providers.Visuals.h"

namespace {

class TFuzzFrames : public TObject {
  ZCL_CLASS(TFuzzFrames, TObject)
 public:
  // Ignores who asks and copies Next as it stands, so the frame must be filled before DataTick.
  void GetData(TObject*, TZEPHVisualData& Data, Integer) { std::memcpy(&Data, &Next, sizeof(Data)); }
  TZEPHVisualData Next{};
};

class TFuzzClient : public TInterfacedObject, public IZSEBindingClient, public IZSEBindingClientVisual {
  ZCL_CLASS(TFuzzClient, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient, IZSEBindingClientVisual)
 public:
  void Changed(TComponent*, const String&) override {}
  Integer GetDataKinds() override { return 3; }
  // Compares bytes rather than numbers, so a NaN in the frame still matches itself. An object of
  // another class makes the cast null and aborts too.
  void UpdateData(TObject* Data) override {
    auto* frame = dynamic_cast<TZSEProviderVisualFrame*>(Data);
    if (!frame || std::memcmp(&frame->Data, Expected, sizeof(TZEPHVisualData)) != 0) std::abort();
    ++Frames;
  }
  void ResetData() override {}
  const TZEPHVisualData* Expected = nullptr;
  Integer Frames = 0;
};

// The negated test also catches NaN, which is not greater than 0. A peak of 12.34 scales to 1234
// and permits levels within 0.5 of that; from 30 upwards the level must be exactly 3000.
bool LevelFits(Single Peak, Word Level) {
  if (Level > 3000) return false;
  if (!(Peak > 0)) return Level == 0;
  return Peak * 100 >= 3000 ? Level == 3000 : std::fabs(Level - Peak * 100) <= 0.5f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFuzzFrames* frames = Create<TFuzzFrames>();
  static TFuzzClient* client = nullptr;
  static TZSEProviderVisual* provider = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZseProvidersUnits());
    auto* p = Create<TZSEProviderVisual>(nullptr);
    p->OnGetData = {frames, &TFuzzFrames::GetData};
    client = Create<TFuzzClient>();
    // This reference is not released, so the client stays alive for the static pointer in later
    // runs.
    client->_AddRef();
    client->Expected = &frames->Next;
    p->GetBinding()->AddClient(static_cast<IZSEBindingClient*>(client));
    return p;
  }();
  // The frame object lives across runs; without the clearing, a short input would keep the tail of
  // the previous one and its result would depend on the run order.
  std::memset(&frames->Next, 0, sizeof(TZEPHVisualData));
  std::memcpy(&frames->Next, Data, std::min(Size, sizeof(TZEPHVisualData)));
  // The client's counter keeps growing over the runs, so one tick is checked by the difference: a
  // missed or doubled update aborts.
  const Integer before = client->Frames;
  provider->DataTick();
  if (client->Frames != before + 1) std::abort();
  if (!LevelFits(frames->Next.Peaks[0], provider->GetLevelL()) ||
      !LevelFits(frames->Next.Peaks[1], provider->GetLevelR()))
    std::abort();
  return 0;
}
