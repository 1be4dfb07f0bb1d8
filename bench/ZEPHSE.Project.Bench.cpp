// A project of about 5 MB (documents, scripts and noisy images) written and read back in memory,
// and its checksum snapshot (one MD5 per file), beside zlib's crc32 over the same bytes: the
// project's own checksum pass and entry copies against the cheapest full pass over the data.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.Units.h"
#include "support/BenchRatio.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Units.h"

namespace {

TZSESkin* MakeSkin() {
  static TZSESkin* skin = nullptr;
  if (skin) return skin;
  skin = Create<TZSESkin>();
  skin->GetDetails()->SetName(u"Bench");
  skin->GetDetails()->SetVersion(500);
  std::mt19937 random(7);
  auto add = [&](const String& Name, TZSESkinFileKind Kind, const std::string& Data) {
    skin->GetFiles()->Add(Name, Kind, [&](TStream* S) { S->WriteBuffer(Data.data(), Integer(Data.size())); });
  };
  for (int i = 0; i < 20; ++i) {
    std::string xml = "<layout>";
    while (xml.size() < 120000) xml += "<item name=\"item" + std::to_string(random() % 5000) + "\"/>";
    add(u"Form" + IntToStr(i), sfkDocument, xml + "</layout>");
  }
  for (int i = 0; i < 10; ++i) add(u"Script" + IntToStr(i), sfkScript, std::string(50000, char('a' + i)));
  for (int i = 0; i < 25; ++i) {
    std::string pixels(100000, '\0');
    for (char& c : pixels) c = char(random());
    add(u"Image" + IntToStr(i), sfkImage, pixels);
  }
  return skin;
}

TMemoryStream* Written() {
  static TMemoryStream* stream = nullptr;
  if (stream) return stream;
  stream = Create<TMemoryStream>();
  TZEPHSEProjectFormat::StaticClass()->Save(stream, MakeSkin(), nullptr);
  return stream;
}

void BM_Project_Write(benchmark::State& State) {
  for (auto _ : State) {
    TMemoryStream stream;
    TZEPHSEProjectFormat::StaticClass()->Save(&stream, MakeSkin(), nullptr);
    benchmark::DoNotOptimize(stream.GetMemory());
  }
  State.SetBytesProcessed(State.iterations() * Written()->GetSize());
}
BENCHMARK(BM_Project_Write)->Unit(benchmark::kMillisecond);

void BM_Project_Read(benchmark::State& State) {
  TMemoryStream* written = Written();
  for (auto _ : State) {
    TCustomMemoryStream stream(written->GetMemory(), NativeInt(written->GetSize()));
    TZSESkin skin;
    TZSESkinManager::LoadFromStream(&stream, &skin);
    benchmark::DoNotOptimize(skin.GetFiles()->GetCount());
  }
  State.SetBytesProcessed(State.iterations() * written->GetSize());
}
BENCHMARK(BM_Project_Read)->Unit(benchmark::kMillisecond);

// The UI thread's part of opening a project file that was read ahead, as the editor's start reads
// its last project while it builds its windows: the stream takes the bytes, the format checks and
// lists them. The memory is fresh each time, as it is at a start: what the last round freed goes
// back to the system first.
void BM_Project_ReadAheadFile(benchmark::State& State) {
  const std::string path = std::filesystem::temp_directory_path().string() + "/zephse-project-bench-" +
                           std::to_string(getpid()) + StringToUTF8(TZEPHSEProjectFormat::GetExtension());
  {
    TMemoryStream* written = Written();
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(written->GetMemory()), std::streamsize(written->GetSize()));
  }
  const String name = UTF8ToString(path);
  for (auto _ : State) {
    State.PauseTiming();
    malloc_trim(0);
    TZEPHSEProjectFileStream::Prefetch(name);
    // Time for the read ahead to end, as the windows take to build at a start.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    State.ResumeTiming();
    TZEPHSEProjectFileStream stream(name);
    TZSESkin skin;
    TZSESkinManager::LoadFromStream(&stream, &skin);
    benchmark::DoNotOptimize(skin.GetFiles()->GetCount());
  }
  State.SetBytesProcessed(State.iterations() * Written()->GetSize());
  std::filesystem::remove(path);
}
BENCHMARK(BM_Project_ReadAheadFile)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_Project_CheckSumSnapshot(benchmark::State& State) {
  for (auto _ : State) {
    TZEPHSEProjectCheckSum sum;
    sum.Update(MakeSkin());
    benchmark::DoNotOptimize(sum.GetCount());
  }
  State.SetBytesProcessed(State.iterations() * Written()->GetSize());
}
BENCHMARK(BM_Project_CheckSumSnapshot)->Unit(benchmark::kMillisecond);

// The project's checksum pass alone (MSB-first CRC-32) over the written bytes.
void BM_Project_CRC32(benchmark::State& State) {
  TMemoryStream* written = Written();
  for (auto _ : State)
    benchmark::DoNotOptimize(TZCLHashCRC32::Calculate(written->GetMemory(), Integer(written->GetSize())));
  State.SetBytesProcessed(State.iterations() * written->GetSize());
}
BENCHMARK(BM_Project_CRC32)->Unit(benchmark::kMillisecond);

void BM_Peer_ZLibCRC32(benchmark::State& State) {
  TMemoryStream* written = Written();
  for (auto _ : State)
    benchmark::DoNotOptimize(
        crc32(0, static_cast<const Bytef*>(written->GetMemory()), static_cast<uInt>(written->GetSize())));
  State.SetBytesProcessed(State.iterations() * written->GetSize());
}
BENCHMARK(BM_Peer_ZLibCRC32)->Unit(benchmark::kMillisecond);

}  // namespace

ZEPHSE_BENCH_RATIO("BM_Project_CRC32", "BM_Peer_ZLibCRC32", 0.0);

int main(int argc, char** argv) {
  InitializeUnits(OsUnits());
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(ZephseProjectUnits());
  benchmark::Initialize(&argc, argv);
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  FinalizeUnits();
  return 0;
}
