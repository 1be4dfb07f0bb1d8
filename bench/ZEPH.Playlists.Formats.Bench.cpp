// Reading 100,000-entry M3U8, PLS and XSPF files: ours against the peer playlist parser on the same
// file; XSPF also against libxml2 parsing the bytes into a tree, the floor of any XML reading.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <totem-pl-parser.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Units.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.h"
#include "zeph/playlists/ZEPH.Playlists.Units.h"
#include "support/BenchRatio.h"

namespace {
constexpr int kEntries = 100000;

// Stands in for a playlist and only counts, so our side is timed for parsing and delivery, much as
// the peer's handler only counts.
class TCounter : public TZCLUnknownObject, public IZEPHPlaylistItemsReceiver {
  RTL_INTERFACES(TZCLUnknownObject, IZEPHPlaylistItemsReceiver)
 public:
  void AddGroup(const String&, bool) override {}
  void AddItem(const String&, TZEPHPlaylistCustomItem*, Integer) override { ++Count; }
  int Count = 0;
};

// For I = 1234 this gives "/music/Artist 34/Album 234/1234 Song.mp3". The spaces are deliberate
// input: XSPF needs them escaped, the other two formats take them as they are.
std::string Name(int I) {
  return "/music/Artist " + std::to_string(I % 300) + "/Album " + std::to_string(I % 1000) + "/" +
         std::to_string(I) + " Song.mp3";
}

// The three files, written once into a folder of their own.
const std::string& Folder() {
  // The first call starts the units and writes all three files; later calls only return the path.
  // Callers ask for the folder before their timed loops, so none of this is measured.
  static const std::string folder = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZephPlaylistsUnits());
    // The process id keeps two runs at the same time out of each other's folder.
    const std::string dir = std::filesystem::temp_directory_path() / ("zeph-formats-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string m3u = "#EXTM3U\r\n", pls = "[playlist]\r\n",
                xspf = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist version=\"1\" "
                       "xmlns=\"http://xspf.org/ns/0/\">\r\n\t<trackList>\r\n";
    for (int i = 0; i < kEntries; ++i) {
      const std::string n = std::to_string(i + 1), name = Name(i), title = "Artist - Song " + n;
      // All three files describe the same entries, which keeps the formats comparable. Lengths run
      // from 180 to 299 seconds; entry i = 125 has 185, written as 185000 in XSPF, which counts
      // milliseconds. The numbers in titles and PLS keys start at 1.
      m3u += "#EXTINF:" + std::to_string(180 + i % 120) + "," + title + "\r\n" + name + "\r\n";
      pls += "File" + n + "=" + name + "\r\nTitle" + n + "=" + title + "\r\nLength" + n + "=" +
             std::to_string(180 + i % 120) + "\r\n";
      std::string uri = name;
      // Escapes one space per turn and ends because the replacement contains none.
      for (size_t at; (at = uri.find(' ')) != std::string::npos;) uri.replace(at, 1, "%20");
      xspf += "\t\t<track>\r\n\t\t\t<location>file://" + uri + "</location>\r\n\t\t\t<title>" + title +
              "</title>\r\n\t\t\t<duration>" + std::to_string((180 + i % 120) * 1000) + "</duration>\r\n\t\t</track>\r\n";
    }
    pls += "NumberOfEntries=" + std::to_string(kEntries) + "\r\nVersion=2\r\n";
    xspf += "\t</trackList>\r\n</playlist>\r\n";
    std::ofstream(dir + "/big.m3u8", std::ios::binary) << m3u;
    std::ofstream(dir + "/big.pls", std::ios::binary) << pls;
    std::ofstream(dir + "/big.xspf", std::ios::binary) << xspf;
    return dir;
  }();
  // Removed when the program ends.
  static const struct TCleanup {
    // Declared after the folder string and therefore destroyed before it, so the path is still
    // valid here.
    ~TCleanup() { std::filesystem::remove_all(folder); }
  } cleanup;
  return folder;
}

// Building the path calls Folder, which also starts the units that reading relies on; it must stay
// ahead of the loop.
void Ours(benchmark::State& State, const char* File) {
  const String path = UTF8ToString(Folder() + "/" + File);
  for (auto _ : State) {
    TCounter counter;
    TZEPHPlaylistFormats::Read(path, &counter);
    if (counter.Count != kEntries) State.SkipWithError("wrong entry count");
  }
  State.SetItemsProcessed(State.iterations() * kEntries);
}

// Signal handler for the peer: the last argument is the address of the pass's own counter, given
// when the signal was connected.
void OnEntry(TotemPlParser*, const char*, GHashTable*, gpointer Count) { ++*static_cast<int*>(Count); }

void Peer(benchmark::State& State, const char* File) {
  // The peer takes a URI, not a path. The string is allocated by GLib and released with g_free
  // after the loop.
  gchar* uri = g_filename_to_uri((Folder() + "/" + File).c_str(), nullptr, nullptr);
  for (auto _ : State) {
    int count = 0;
    TotemPlParser* parser = totem_pl_parser_new();
    // Recursion is off so that the parser reports the entries without trying to open them as
    // playlists.
    g_object_set(parser, "recurse", FALSE, "disable-unsafe", TRUE, nullptr);
    g_signal_connect(parser, "entry-parsed", G_CALLBACK(OnEntry), &count);
    totem_pl_parser_parse(parser, uri, FALSE);
    g_object_unref(parser);
    if (count != kEntries) State.SkipWithError("wrong entry count");
  }
  g_free(uri);
  State.SetItemsProcessed(State.iterations() * kEntries);
}

void XmlFloor(benchmark::State& State) {
  // The file is loaded before the loop, so this floor leaves out disk reading, while Ours and Peer
  // open the file in every pass.
  std::ifstream in(Folder() + "/big.xspf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : State) {
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "big.xspf", nullptr, 0);
    benchmark::DoNotOptimize(doc);
    // Freeing the tree is part of each timed pass and keeps memory from growing with the
    // iterations.
    xmlFreeDoc(doc);
  }
  State.SetItemsProcessed(State.iterations() * kEntries);
}
// The part after the slash is the case name given to BENCHMARK_CAPTURE below; the two must stay
// the same.
ZEPHSE_BENCH_RATIO("Ours/M3U8", "Peer/M3U8", 1.0);
ZEPHSE_BENCH_RATIO("Ours/PLS", "Peer/PLS", 1.0);
ZEPHSE_BENCH_RATIO("Ours/XSPF", "Peer/XSPF", 1.0);
ZEPHSE_BENCH_RATIO("Ours/XSPF", "XmlFloor", 0);

}  // namespace

BENCHMARK_CAPTURE(Ours, M3U8, "big.m3u8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, M3U8, "big.m3u8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, PLS, "big.pls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, PLS, "big.pls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, XSPF, "big.xspf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, XSPF, "big.xspf")->Unit(benchmark::kMillisecond);
BENCHMARK(XmlFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
