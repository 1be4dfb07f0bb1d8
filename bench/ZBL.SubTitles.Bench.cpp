// Lyrics and subtitles: reading a 10,000-cue SRT and LRC text from memory into timed parts, with
// ours and with libavformat's subtitle demuxers (every packet read) side by side.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <cstring>
#include <string>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zeph/musiclibrary/ZBL.SubTitles.h"
#include "support/BenchRatio.h"

namespace {
// Builds an SRT and an LRC text with this many cues and times two readers on the same bytes.
// ReadOurs loads the text through a stream, while ReadPeer lets libavformat pull it through the
// ReadPacket callback, with TMemory as the read position. Both compare the number of cues they got
// with this constant and report an error when it differs, and both give their speed in bytes, so
// the results can be set side by side.
constexpr int Cues = 10000;

// Pattern must take four ints: hours, minutes, seconds and milliseconds. 3725004 becomes
// 01:02:05,004 with the SRT pattern.
std::string Stamp(int Ms, const char* Pattern) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, Pattern, Ms / 3600000, Ms / 60000 % 60, Ms / 1000 % 60, Ms % 1000);
  return buffer;
}

const std::string& SrtText() {
  // Built on the first call. The benchmarks pass the text as an argument, so this happens before
  // their timed loop begins.
  static const std::string text = [] {
    std::string s;
    for (int i = 0; i < Cues; ++i) {
      // A cue starts every 2500 ms and lasts 2000, so neighbours never overlap: cue 1 runs from
      // 00:00:02,500 to 00:00:04,500.
      const int start = i * 2500;
      s += std::to_string(i + 1) + "\r\n" + Stamp(start, "%02d:%02d:%02d,%03d") + " --> " +
           Stamp(start + 2000, "%02d:%02d:%02d,%03d") + "\r\nThe line of subtitle number " + std::to_string(i) +
           "\r\nand its second line\r\n\r\n";
    }
    return s;
  }();
  return text;
}

const std::string& LrcText() {
  static const std::string text = [] {
    // These two tags carry no time, so they add nothing to the expected cue count.
    std::string s = "[ti:A song]\r\n[ar:Someone]\r\n";
    char stamp[32];
    for (int i = 0; i < Cues; ++i) {
      const int t = i * 2500;
      // There is no hour field, so minutes run past 59 and %02d widens as needed: the last cue, at
      // 24997500 ms, is stamped [416:37.50]. The fraction is in hundredths.
      std::snprintf(stamp, sizeof stamp, "[%02d:%02d.%02d]", t / 60000, t / 1000 % 60, t % 1000 / 10);
      s += std::string(stamp) + "The sung line number " + std::to_string(i) + "\r\n";
    }
    return s;
  }();
  return text;
}

void ReadOurs(benchmark::State& State, const std::string& Text, TZBLSubTitlesFormatClass Format) {
  for (auto _ : State) {
    TCustomMemoryStream stream(Text.data(), static_cast<NativeInt>(Text.size()));
    TZBLSubTitles subTitles;
    subTitles.LoadFromStream(&stream, Format);
    if (subTitles.Count() != Cues) State.SkipWithError("wrong count");
    benchmark::DoNotOptimize(subTitles.Parts(Cues - 1));
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}

// Points to the text without owning it; the text must outlive the demuxer's reads.
struct TMemory {
  const std::string* Text;
  size_t Position;
};

// Follows libavformat's read callback contract: the number of bytes copied, or AVERROR_EOF once
// nothing is left. With Size at 65536, a text of 100000 bytes goes out as 65536, then 34464, then
// the end code.
int ReadPacket(void* Opaque, uint8_t* Buffer, int Size) {
  auto* m = static_cast<TMemory*>(Opaque);
  const size_t left = m->Text->size() - m->Position;
  if (left == 0) return AVERROR_EOF;
  const size_t n = std::min(left, static_cast<size_t>(Size));
  std::memcpy(Buffer, m->Text->data() + m->Position, n);
  m->Position += n;
  return static_cast<int>(n);
}

// Demuxes the whole text from memory: the demuxer parses every cue, each packet is read.
void ReadPeer(benchmark::State& State, const std::string& Text, const char* Demuxer) {
  const AVInputFormat* format = av_find_input_format(Demuxer);
  if (!format) {
    State.SkipWithError("demuxer missing");
    return;
  }
  for (auto _ : State) {
    TMemory memory{&Text, 0};
    const int bufferSize = 65536;
    auto* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    AVIOContext* io = avio_alloc_context(buffer, bufferSize, 0, &memory, ReadPacket, nullptr, nullptr);
    AVFormatContext* context = avformat_alloc_context();
    // Set before opening, so libavformat reads through the callback and needs no file name. It
    // also treats the I/O context as the caller's and does not free it on close.
    context->pb = io;
    if (avformat_open_input(&context, nullptr, format, nullptr) < 0) {
      State.SkipWithError("not opened");
      break;
    }
    AVPacket* packet = av_packet_alloc();
    int packets = 0;
    while (av_read_frame(context, packet) >= 0) {
      ++packets;
      // Releases the packet's data before the next read reuses the packet.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    // Freed after the input is closed, and through io because libavformat may have replaced the
    // buffer allocated above. The buffer goes before the context that holds its pointer.
    av_freep(&io->buffer);
    avio_context_free(&io);
    if (packets != Cues) State.SkipWithError("wrong count");
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}

void BM_SrtRead_Ours(benchmark::State& State) { ReadOurs(State, SrtText(), TZBLSubTitlesFormatSRT::Class()); }
void BM_SrtRead_LibAVFormat(benchmark::State& State) { ReadPeer(State, SrtText(), "srt"); }
void BM_LrcRead_Ours(benchmark::State& State) { ReadOurs(State, LrcText(), TZBLSubTitlesFormatLRC::Class()); }
void BM_LrcRead_LibAVFormat(benchmark::State& State) { ReadPeer(State, LrcText(), "lrc"); }
BENCHMARK(BM_SrtRead_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SrtRead_LibAVFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LrcRead_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LrcRead_LibAVFormat)->Unit(benchmark::kMillisecond);
}  // namespace

ZEPHSE_BENCH_RATIO("BM_SrtRead_Ours", "BM_SrtRead_LibAVFormat", 0.0);
ZEPHSE_BENCH_RATIO("BM_LrcRead_Ours", "BM_LrcRead_LibAVFormat", 0.0);

int main(int argc, char** argv) {
  InitializeUnits(RtlUnits());
  // Keeps the demuxers' messages out of the benchmark output.
  av_log_set_level(AV_LOG_QUIET);
  benchmark::Initialize(&argc, argv);
  RunSpecifiedBenchmarksWithRatios();
  benchmark::Shutdown();
  FinalizeUnits();
  return 0;
}
