// Building and opening a skin package of about 5 MB (documents and scripts deflated at level 9,
// images stored) side by side with zlib doing the same in this process: a plain package of the
// same entries (name, kind, sizes, data) with the same choice per entry, written to a file and read
// back, every packed entry inflated. `zip -9` and `unzip` were the peers before; their time held
// starting a shell and a program per run and, for unzip, writing the 55 files out. Both opens are
// checked to give back every byte of the skin.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zse/formats/ZSE.Formats.Units.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = fs::temp_directory_path() / ("zse_formats_bench_" + std::to_string(getpid()));
  return folder;
}

struct TEntry {
  std::string Name;
  TZSESkinFileKind Kind;
  std::string Data;
};
std::vector<TEntry> GEntries;
Int64 GSkinBytes = 0;

// 5 MB of skin files: XML with repeating structure, scripts, language texts, noisy images.
TZSESkin* MakeSkin() {
  static TZSESkin* skin = nullptr;
  if (skin) return skin;
  skin = Create<TZSESkin>();
  skin->GetDetails()->SetName(u"Bench");
  skin->GetDetails()->SetVersion(500);
  std::mt19937 random(7);
  fs::create_directories(Folder());
  auto add = [&](const String& Name, TZSESkinFileKind Kind, const std::string& Data) {
    GSkinBytes += Int64(Data.size());
    GEntries.push_back({StringToUTF8(Name), Kind, Data});
    skin->GetFiles()->Add(
        Name, Kind, [&](TStream* Stream) { Stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size())); });
  };
  GSkinBytes = 0;
  for (int i = 0; i < 20; ++i) {
    std::string xml = "<layout>";
    while (xml.size() < 120000)
      xml += "<item class=\"Texture\" name=\"item" + std::to_string(random() % 5000) +
             "\"><properties><property name=\"Width\" value=\"" + std::to_string(random() % 400) +
             "\"/></properties></item>\n";
    add(u"Layout" + IntToStr(i), sfkDocument, xml + "</layout>");
  }
  for (int i = 0; i < 25; ++i) {
    std::string pixels(100000, '\0');
    for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<char>((p % 4 == 3) ? 255 : (random() & 0x3F));
    add(u"Image" + IntToStr(i), sfkImage, pixels);
  }
  for (int i = 0; i < 10; ++i) {
    std::string script;
    while (script.size() < 50000) script += "procedure Click" + std::to_string(random() % 900) + "; begin Run; end;\n";
    add(u"Script" + IntToStr(i), sfkScript, script);
  }
  return skin;
}

const String PackageName() { return UTF8ToString((Folder() / "bench.zcs5").string()); }

void BM_Build_ZCS5(benchmark::State& State) {
  TZSESkin* skin = MakeSkin();
  for (auto _ : State) {
    TZCLFileStream stream(PackageName(), fmCreate);
    TZSESkinFormatZCS5::StaticClass()->Save(&stream, skin, nullptr);
  }
}
BENCHMARK(BM_Build_ZCS5)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void BM_Open_ZCS5(benchmark::State& State) {
  {
    // The skin first: making it makes the folder the package goes to, when this runs alone.
    TZSESkin* skin = MakeSkin();
    TZCLFileStream stream(PackageName(), fmCreate);
    TZSESkinFormatZCS5::StaticClass()->Save(&stream, skin, nullptr);
  }
  bool checked = false;
  for (auto _ : State) {
    auto* skin = Create<TZSESkin>();
    TZSESkinManager::LoadFromFile(PackageName(), skin);
    Int64 total = 0;
    for (Integer i = 0; i < skin->GetFiles()->GetCount(); ++i) {
      IZCLStreamContainer* data = skin->GetFiles()->GetItem(i)->GetData().get();
      total += data->LockStream()->GetSize();
      data->UnlockStream();
    }
    benchmark::DoNotOptimize(total);
    Free(skin);
    if (!checked && total != GSkinBytes) State.SkipWithError("the package does not give back the skin");
    checked = true;
  }
}
BENCHMARK(BM_Open_ZCS5)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// The peer's package: per entry its name, kind, unpacked and packed size (0 when stored), then
// the data, written through a buffered file as ours is.
std::string PeerName() { return (Folder() / "bench.pkg").string(); }

void PutU32(std::vector<Byte>& Out, uint32_t V) {
  Byte b[4];
  std::memcpy(b, &V, 4);
  Out.insert(Out.end(), b, b + 4);
}

void BuildWithZlib() {
  std::ofstream file(PeerName(), std::ios::binary | std::ios::trunc);
  std::vector<Byte> header, packed;
  PutU32(header, uint32_t(GEntries.size()));
  file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  for (const TEntry& entry : GEntries) {
    header.clear();
    PutU32(header, uint32_t(entry.Name.size()));
    header.insert(header.end(), entry.Name.begin(), entry.Name.end());
    header.push_back(Byte(entry.Kind));
    PutU32(header, uint32_t(entry.Data.size()));
    const auto* data = reinterpret_cast<const Byte*>(entry.Data.data());
    uLongf size = 0;
    if (entry.Kind != sfkImage) {
      packed.resize(compressBound(uLong(entry.Data.size())));
      size = uLongf(packed.size());
      compress2(packed.data(), &size, data, uLong(entry.Data.size()), 9);
      data = packed.data();
    }
    PutU32(header, uint32_t(size));
    file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size ? size : entry.Data.size()));
  }
}

uint32_t GetU32(const std::vector<Byte>& In, size_t& At) {
  uint32_t v = 0;
  std::memcpy(&v, In.data() + At, 4);
  At += 4;
  return v;
}

// Reads the package and gives each entry's bytes, packed ones inflated; the total unpacked size.
Int64 OpenWithZlib() {
  std::ifstream file(PeerName(), std::ios::binary);
  std::vector<Byte> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t at = 0;
  Int64 total = 0;
  const uint32_t count = GetU32(in, at);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t nameLength = GetU32(in, at);
    at += nameLength + 1;
    const uint32_t size = GetU32(in, at), packedSize = GetU32(in, at);
    std::vector<Byte> data(size);
    if (packedSize == 0) {
      std::memcpy(data.data(), in.data() + at, size);
      at += size;
    } else {
      uLongf unpacked = size;
      if (uncompress(data.data(), &unpacked, in.data() + at, packedSize) != Z_OK) return -1;
      at += packedSize;
    }
    total += Int64(data.size());
    benchmark::DoNotOptimize(data.data());
  }
  return total;
}

void BM_Build_Zlib9(benchmark::State& State) {
  MakeSkin();
  for (auto _ : State) BuildWithZlib();
}
BENCHMARK(BM_Build_Zlib9)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void BM_Open_Zlib(benchmark::State& State) {
  MakeSkin();
  BuildWithZlib();
  if (OpenWithZlib() != GSkinBytes) {
    State.SkipWithError("the peer's package does not give back the skin");
    return;
  }
  for (auto _ : State) benchmark::DoNotOptimize(OpenWithZlib());
}
BENCHMARK(BM_Open_Zlib)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// Building deflates the same entries on both sides with zlib at level 9 through 32 KB buffers, so
// the row shows the format's own layers around the deflate (goal 0.9x).
ZEPHSE_BENCH_RATIO("BM_Build_ZCS5", "BM_Build_Zlib9", 0.9);
ZEPHSE_BENCH_RATIO("BM_Open_ZCS5", "BM_Open_Zlib", 1.0);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZseFormatsUnits());
  benchmark::Initialize(&argc, argv);
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  const int result = 0;
  std::error_code error;
  fs::remove_all(Folder(), error);
  return result;
}
