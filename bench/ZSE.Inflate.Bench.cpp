// Inflating where the whole output size is known, against zlib inflating the same bytes into the
// same buffers in one call each: a skin image's packed pixels at its first draw (the project
// templates' pictures, packed at zlib levels 1 and 9 as the editor and an optimised skin pack
// them) and a skin package's packed entries opened with their stated size (the templates' layout
// documents and the program's own text resources, packed as a package packs them). libdeflate
// doing the same is the floor. Every side is checked once to give back the original bytes.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "support/BenchRatio.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Skins.Utils.h"

namespace {

namespace fs = std::filesystem;

// Walks the folder and its subfolders and keeps the regular files whose extension, leading dot
// included, equals one of those given. The comparison is exact, so ".PNG" does not match ".png". A
// folder that cannot be opened throws std::filesystem::filesystem_error.
std::vector<fs::path> FilesUnder(const fs::path& Folder, const std::vector<std::string>& Extensions) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(Folder))
    if (entry.is_regular_file() &&
        std::find(Extensions.begin(), Extensions.end(), entry.path().extension().string()) != Extensions.end())
      files.push_back(entry.path());
  // Directory iteration has no promised order; sorting makes each run pack and unpack the files in
  // the same sequence.
  std::sort(files.begin(), files.end());
  return files;
}

// Binary mode keeps the bytes as they are on disk. A file that fails to open gives an empty
// string, which Entries() then skips.
std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- skin images ------------------------------------------------------------------------------

struct TPackedImage {
  std::unique_ptr<TZCLSkinImageBitsStorage> Storage;
  std::vector<Byte> Packed;  // the same bytes as the storage holds, for the zlib side
  // The unpacked original: its size sets the output buffers and its bytes are what the results are
  // compared with.
  std::vector<TZCLPixel32> Pixels;
};

// The templates' pictures, packed at the given zlib level (1 or 9).
const std::vector<TPackedImage>& Images(int Level) {
  // One set per level, built at the first request and kept for the rest of the run. Level 9 picks
  // the second set; any other value gets the first, packed with sicFastest.
  static std::vector<TPackedImage> sets[2];
  std::vector<TPackedImage>& images = sets[Level == 9 ? 1 : 0];
  if (!images.empty()) return images;
  // The storage's constructor takes no level, so the choice goes through this global. It is put
  // back after the loop so that later packing is not affected.
  const TZCLSkinImageCompression previous = ZCLSkinImageCompression;
  ZCLSkinImageCompression = Level == 9 ? sicMaximum : sicFastest;
  for (const fs::path& path : FilesUnder(ZEPHSE_TEMPLATES_DIR, {".png"})) {
    TZCLImage image;
    image.LoadFromFile(UTF8ToString(path.string()));
    const TZCLPixel32DynArray pixels = image.GetPixelsAs(true);
    TPackedImage item;
    item.Pixels.assign(pixels.begin(), pixels.end());
    item.Storage.reset(new TZCLSkinImageBitsStorage(item.Pixels.data(), Integer(item.Pixels.size()), zbTrue, true));
    TMemoryStream saved;
    item.Storage->SaveToStream(saved);
    const auto* bytes = static_cast<const Byte*>(saved.GetMemory());
    // The first 4 bytes of what SaveToStream writes are left out. What follows has to begin with a
    // zlib header, because the zlib and libdeflate runs read it as a plain zlib stream.
    item.Packed.assign(bytes + 4, bytes + saved.GetSize());
    images.push_back(std::move(item));
  }
  ZCLSkinImageCompression = previous;
  return images;
}

// Throughput counts unpacked bytes, 4 per pixel, so the figures for levels 1 and 9 rest on the
// same amount of output.
Int64 PixelBytes(const std::vector<TPackedImage>& Images) {
  Int64 total = 0;
  for (const TPackedImage& image : Images) total += Int64(image.Pixels.size()) * 4;
  return total;
}

// Compares as many pixels as the original holds, so the buffer passed in must be at least that
// long.
bool SameAsOriginal(const TPackedImage& Image, const TZCLPixel32* Pixels) {
  return std::memcmp(Image.Pixels.data(), Pixels, Image.Pixels.size() * 4) == 0;
}

void BM_Inflate_SkinImage_Ours(benchmark::State& State) {
  // Fetched ahead of the loop, so loading and packing the pictures stays out of the measured time.
  const std::vector<TPackedImage>& images = Images(int(State.range(0)));
  // Only the first pass over the images compares pixels; later iterations time the unpacking
  // without the memcmp.
  bool checked = false;
  for (auto _ : State) {
    for (const TPackedImage& image : images) {
      // A first draw unpacks into a fresh pixel buffer.
      std::unique_ptr<TZCLPixel32[]> pixels(new TZCLPixel32[image.Pixels.size()]);
      // Unpack needs these two arguments, but their values are not looked at afterwards.
      TZCLBoolean alpha;
      bool premultiplied;
      image.Storage->Unpack(pixels.get(), Integer(image.Pixels.size()), alpha, premultiplied);
      benchmark::DoNotOptimize(pixels.get());
      if (!checked && !SameAsOriginal(image, pixels.get())) State.SkipWithError("the pixels differ");
    }
    checked = true;
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * PixelBytes(images));
}
// The arguments select the set in Images() and become part of the registered names, "/1" and "/9",
// which the ratio rows at the end refer to.
BENCHMARK(BM_Inflate_SkinImage_Ours)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void BM_Inflate_SkinImage_Zlib(benchmark::State& State) {
  const std::vector<TPackedImage>& images = Images(int(State.range(0)));
  bool checked = false;
  for (auto _ : State) {
    for (const TPackedImage& image : images) {
      std::unique_ptr<TZCLPixel32[]> pixels(new TZCLPixel32[image.Pixels.size()]);
      // Zeroing the structure leaves zalloc, zfree and opaque null, which makes zlib use its
      // default allocator.
      z_stream z{};
      inflateInit(&z);
      z.next_in = const_cast<Bytef*>(image.Packed.data());
      z.avail_in = uInt(image.Packed.size());
      z.next_out = reinterpret_cast<Bytef*>(pixels.get());
      z.avail_out = uInt(image.Pixels.size() * 4);
      // The output buffer has room for the whole picture, so Z_FINISH lets inflate do everything
      // in one call without keeping a sliding window. Z_STREAM_END comes back only when the stream
      // is complete and its checksum matches.
      const int code = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      benchmark::DoNotOptimize(pixels.get());
      if (!checked && (code != Z_STREAM_END || !SameAsOriginal(image, pixels.get())))
        State.SkipWithError("the pixels differ");
    }
    checked = true;
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * PixelBytes(images));
}
BENCHMARK(BM_Inflate_SkinImage_Zlib)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void BM_Inflate_SkinImage_Libdeflate(benchmark::State& State) {
  const std::vector<TPackedImage>& images = Images(int(State.range(0)));
  // One decompressor serves every image and iteration, so its allocation is not timed. The zlib
  // run sets up and ends its state per image.
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  bool checked = false;
  for (auto _ : State) {
    for (const TPackedImage& image : images) {
      std::unique_ptr<TZCLPixel32[]> pixels(new TZCLPixel32[image.Pixels.size()]);
      // With a null pointer for the actual size, libdeflate reports success only if the output
      // fills the buffer exactly, so a short result counts as a failure too.
      const libdeflate_result result = libdeflate_zlib_decompress(inflater, image.Packed.data(), image.Packed.size(),
                                                                  pixels.get(), image.Pixels.size() * 4, nullptr);
      benchmark::DoNotOptimize(pixels.get());
      if (!checked && (result != LIBDEFLATE_SUCCESS || !SameAsOriginal(image, pixels.get())))
        State.SkipWithError("the pixels differ");
    }
    checked = true;
  }
  libdeflate_free_decompressor(inflater);
  State.SetBytesProcessed(int64_t(State.iterations()) * PixelBytes(images));
}
BENCHMARK(BM_Inflate_SkinImage_Libdeflate)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

// ---- package entries --------------------------------------------------------------------------

struct TPackedEntry {
  std::string Data;
  std::vector<Byte> Packed;
};

// Packs the documents and texts at the first call and hands back the same list afterwards, so all
// three package runs work on identical bytes.
const std::vector<TPackedEntry>& Entries() {
  static std::vector<TPackedEntry> entries;
  if (!entries.empty()) return entries;
  std::vector<fs::path> files = FilesUnder(ZEPHSE_TEMPLATES_DIR, {".xml", ".imgset"});
  // The resource files go after the templates' files; each group is sorted on its own, not the
  // joined list.
  for (const fs::path& path : FilesUnder(ZEPHSE_RCDATA_DIR, {".txt", ".xml"})) files.push_back(path);
  for (const fs::path& path : files) {
    TPackedEntry entry;
    entry.Data = ReadFile(path);
    // Empty files are left out, so each entry has at least one byte to unpack and compare.
    if (entry.Data.empty()) continue;
    TCustomMemoryStream source(entry.Data.data(), NativeInt(entry.Data.size()));
    TMemoryStream packed;
    SkinPackagePack(&source, &packed);
    const auto* bytes = static_cast<const Byte*>(packed.GetMemory());
    // Here the packed stream is taken from its first byte, unlike the images' storage, where 4
    // bytes are skipped.
    entry.Packed.assign(bytes, bytes + packed.GetSize());
    entries.push_back(std::move(entry));
  }
  return entries;
}

Int64 EntryBytes() {
  Int64 total = 0;
  for (const TPackedEntry& entry : Entries()) total += Int64(entry.Data.size());
  return total;
}

// The size is tested first, so memcmp does not run over the end of a result that came out shorter
// than the original.
bool SameAsOriginal(const TPackedEntry& Entry, const void* Data, Int64 Size) {
  return Size == Int64(Entry.Data.size()) && std::memcmp(Entry.Data.data(), Data, Entry.Data.size()) == 0;
}

// As a package's entry opens: the packed bytes in memory, the stated size known.
void BM_Inflate_PackageEntry_Ours(benchmark::State& State) {
  bool checked = false;
  for (auto _ : State) {
    for (const TPackedEntry& entry : Entries()) {
      TCustomMemoryStream packed(entry.Packed.data(), NativeInt(entry.Packed.size()));
      // The unique_ptr owns the returned stream and frees it at the end of each entry. Allocating
      // the output is therefore part of the measured time, as it is with the vectors of the other
      // two runs.
      std::unique_ptr<TMemoryStream> data(SkinPackageUnpack(&packed, nullptr, std::nullopt, Int64(entry.Data.size())));
      benchmark::DoNotOptimize(data->GetMemory());
      if (!checked && !SameAsOriginal(entry, data->GetMemory(), data->GetSize()))
        State.SkipWithError("the data differ");
    }
    checked = true;
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * EntryBytes());
}
BENCHMARK(BM_Inflate_PackageEntry_Ours)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void BM_Inflate_PackageEntry_Zlib(benchmark::State& State) {
  bool checked = false;
  for (auto _ : State) {
    for (const TPackedEntry& entry : Entries()) {
      std::vector<Byte> data(entry.Data.size());
      // Goes in as the room in the buffer and comes out as the number of bytes written, which is
      // why the check below uses it and not data.size().
      uLongf size = uLongf(data.size());
      const int code = uncompress(data.data(), &size, entry.Packed.data(), uLong(entry.Packed.size()));
      benchmark::DoNotOptimize(data.data());
      if (!checked && (code != Z_OK || !SameAsOriginal(entry, data.data(), Int64(size))))
        State.SkipWithError("the data differ");
    }
    checked = true;
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * EntryBytes());
}
BENCHMARK(BM_Inflate_PackageEntry_Zlib)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

void BM_Inflate_PackageEntry_Libdeflate(benchmark::State& State) {
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  bool checked = false;
  for (auto _ : State) {
    for (const TPackedEntry& entry : Entries()) {
      std::vector<Byte> data(entry.Data.size());
      const libdeflate_result result = libdeflate_zlib_decompress(inflater, entry.Packed.data(), entry.Packed.size(),
                                                                  data.data(), data.size(), nullptr);
      benchmark::DoNotOptimize(data.data());
      // data.size() can stand for the unpacked size because success with a null size pointer
      // already means the buffer was filled exactly.
      if (!checked && (result != LIBDEFLATE_SUCCESS || !SameAsOriginal(entry, data.data(), Int64(data.size()))))
        State.SkipWithError("the data differ");
    }
    checked = true;
  }
  libdeflate_free_decompressor(inflater);
  State.SetBytesProcessed(int64_t(State.iterations()) * EntryBytes());
}
BENCHMARK(BM_Inflate_PackageEntry_Libdeflate)->Unit(benchmark::kMillisecond)->Apply(benchratio::RunLong);

}  // namespace

// The names must match the registered ones, including the level after the slash. The libdeflate
// runs appear in no row; they are there to be read beside the others.
ZEPHSE_BENCH_RATIO("BM_Inflate_SkinImage_Ours/1", "BM_Inflate_SkinImage_Zlib/1", 1.5);
ZEPHSE_BENCH_RATIO("BM_Inflate_SkinImage_Ours/9", "BM_Inflate_SkinImage_Zlib/9", 1.5);
ZEPHSE_BENCH_RATIO("BM_Inflate_PackageEntry_Ours", "BM_Inflate_PackageEntry_Zlib", 1.5);
