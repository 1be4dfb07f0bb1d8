// The font-match cache: its file format, and runs of a probe program (fontconfig's configuration
// loads once per process) on a configuration of the test's own over a folder of DejaVu fonts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "os/OS.Fonts.MatchCache.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char* const DejaVuDir = "/usr/share/fonts/truetype/dejavu";

std::string ReadBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// A later modification time than any a file had before: the file system's clock may be coarse.
void Touch(const std::string& Path) {
  static int step = 0;
  struct stat st {};
  ::stat(Path.c_str(), &st);
  timespec times[2] = {{st.st_mtim.tv_sec + 10 + ++step, 0}, {st.st_mtim.tv_sec + 10 + step, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), times, 0), 0) << Path;
}

detail::TFontMatchCacheData SampleData(const std::string& Folder) {
  detail::TFontMatchCacheData data;
  data.Stamp = detail::MakeFontMatchStamp(21401, {Folder, Folder + "/a.ttf", Folder + "/absent"});
  data.Matches[{"Segoe UI", "sans-serif", 80, 0}] = {Folder + "/a.ttf", 0, "A Sans", 80, 0};
  data.Matches[{"", "monospace", 200, 100}] = {Folder + "/a.ttf", 1, "A Mono", 200, 0};
  return data;
}

TEST(FontMatchCacheFile, ReadsWhatItWroteAndRejectsEveryDamage) {
  const std::string folder = TempDir() + "/format";
  fs::create_directories(folder);
  WriteBytes(folder + "/a.ttf", "font");
  const detail::TFontMatchCacheData data = SampleData(folder);
  const std::string bytes = detail::WriteFontMatchCache(data);
  detail::TFontMatchCacheData read;
  ASSERT_TRUE(detail::ParseFontMatchCache(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read.Stamp, data.Stamp);
  ASSERT_EQ(read.Matches.size(), 2u);
  EXPECT_EQ(read.Matches.begin()->second.Family, "A Mono");
  EXPECT_TRUE(detail::FontMatchStampCurrent(read.Stamp));

  // Cut anywhere, or any byte changed: nothing is taken, and the result is left empty.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(detail::ParseFontMatchCache(bytes.data(), n, read) || !read.Matches.empty()) << "cut at " << n;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] ^= 0x20;
    EXPECT_FALSE(detail::ParseFontMatchCache(damaged.data(), damaged.size(), read)) << "byte " << i;
  }
  // A well-formed file whose answer names a font file the stamp does not hold is not ours.
  detail::TFontMatchCacheData foreign = data;
  foreign.Matches.begin()->second.File = folder + "/other.ttf";
  const std::string foreignBytes = detail::WriteFontMatchCache(foreign);
  EXPECT_FALSE(detail::ParseFontMatchCache(foreignBytes.data(), foreignBytes.size(), read));

  // Saved whole through a rename, and read back.
  ASSERT_TRUE(detail::SaveFontMatchCacheFile(folder + "/cache", data));
  ASSERT_TRUE(detail::LoadFontMatchCacheFile(folder + "/cache", read));
  EXPECT_EQ(read.Matches.size(), 2u);
  EXPECT_FALSE(detail::LoadFontMatchCacheFile(folder + "/none", read));
}

TEST(FontMatchCacheFile, TheStampSeesEveryChange) {
  const std::string folder = TempDir() + "/stamp";
  fs::create_directories(folder);
  WriteBytes(folder + "/a.ttf", "font");
  const detail::TFontMatchStamp stamp = SampleData(folder).Stamp;
  ASSERT_TRUE(detail::FontMatchStampCurrent(stamp));
  Touch(folder + "/a.ttf");
  EXPECT_FALSE(detail::FontMatchStampCurrent(stamp));

  const detail::TFontMatchStamp later = SampleData(folder).Stamp;
  WriteBytes(folder + "/absent", "");  // a place that was absent appears
  EXPECT_FALSE(detail::FontMatchStampCurrent(later));

  const detail::TFontMatchStamp withFile = SampleData(folder).Stamp;
  const char* lang = std::getenv("LANG");
  const std::string saved = lang ? lang : "";
  setenv("LANG", (saved + "x").c_str(), 1);
  EXPECT_FALSE(detail::FontMatchStampCurrent(withFile));
  if (lang)
    setenv("LANG", saved.c_str(), 1);
  else
    unsetenv("LANG");
  EXPECT_TRUE(detail::FontMatchStampCurrent(withFile));
}

// Runs of the probe program on a configuration of the test's own: a font folder with DejaVu Sans
// and Serif only, its own cache folder, its own user configuration place.
class FontMatchCacheRuns : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(std::string(DejaVuDir) + "/DejaVuSansMono.ttf"))
      GTEST_SKIP() << "the DejaVu fonts (fonts-dejavu-core) are not installed";
    FRoot = TempDir() + "/runs";
    fs::create_directories(FRoot + "/fonts");
    fs::create_directories(FRoot + "/config");
    fs::create_directories(FRoot + "/conf");
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSerif.ttf"})
      fs::copy_file(std::string(DejaVuDir) + "/" + name, FRoot + "/fonts/" + name,
                    fs::copy_options::overwrite_existing);
    FConfig = FRoot + "/conf/fonts.conf";  // its folder is stamped: the cache lies elsewhere
    WriteBytes(FConfig, "<fontconfig><dir>" + FRoot + "/fonts</dir><cachedir>" + FRoot +
                            "/fccache</cachedir>"
                            "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>"
                            "<alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>"
                            "</fontconfig>");
    FCache = FRoot + "/FontMatch.cache";
  }

  // The probe's answers for the faces below, one line each, and "configuration used|unused".
  std::string Run(const std::string& Extra = "") {
    const std::string command = "FONTCONFIG_FILE='" + FConfig + "' XDG_CONFIG_HOME='" + FRoot + "/config' '" +
                                OS_FONT_MATCH_PROBE + "' '" + FCache + "' " + Extra +
                                " 'DejaVu Serif' 'Segoe UI' 'No Such Family' 'DejaVu Sans Mono'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      EXPECT_EQ(pclose(pipe), 0) << out;
    }
    return out;
  }

  std::string FRoot, FConfig, FCache;
};

const std::string Answers =
    "DejaVu Serif: DejaVu Serif\nSegoe UI: DejaVu Sans\nNo Such Family: DejaVu Sans\n"
    "DejaVu Sans Mono: DejaVu Sans\n";
const std::string Loaded = Answers + "configuration used\n";
const std::string FromCache = Answers + "configuration unused\n";

TEST_F(FontMatchCacheRuns, ASecondRunAnswersFromTheFileUntilSomethingChanges) {
  EXPECT_EQ(Run(), Loaded);
  ASSERT_TRUE(fs::exists(FCache));
  EXPECT_EQ(Run(), FromCache);

  // Each change drops the whole file; the run after it answers from the rewritten one.
  struct TChange {
    const char* What;
    std::function<void()> Make;
  };
  const TChange changes[] = {
      {"configuration file", [&] { Touch(FConfig); }},
      {"font folder", [&] { Touch(FRoot + "/fonts"); }},
      {"matched font file", [&] { Touch(FRoot + "/fonts/DejaVuSerif.ttf"); }},
      {"user configuration made", [&] { fs::create_directories(FRoot + "/config/fontconfig"); }},
      {"file cut", [&] { WriteBytes(FCache, ReadBytes(FCache).substr(0, 100)); }},
      {"file of garbage", [&] { WriteBytes(FCache, std::string(5000, '\xff')); }},
      {"byte changed",
       [&] {
         std::string bytes = ReadBytes(FCache);
         bytes[bytes.size() / 2] ^= 1;
         WriteBytes(FCache, bytes);
       }},
  };
  for (const TChange& change : changes) {
    change.Make();
    EXPECT_EQ(Run(), Loaded) << change.What;
    EXPECT_EQ(Run(), FromCache) << change.What;
  }
}

TEST_F(FontMatchCacheRuns, PrivateFontsAreMatchedByFontconfig) {
  EXPECT_EQ(Run(), Loaded);
  EXPECT_EQ(Run(), FromCache);
  // The kept answer for DejaVu Sans Mono (DejaVu Sans) no longer holds once that font is private.
  EXPECT_EQ(Run("--private '" + std::string(DejaVuDir) + "/DejaVuSansMono.ttf'"),
            "DejaVu Serif: DejaVu Serif\nSegoe UI: DejaVu Sans\nNo Such Family: DejaVu Sans\n"
            "DejaVu Sans Mono: DejaVu Sans Mono\nconfiguration used\n");
  EXPECT_EQ(Run(), FromCache);
}

}  // namespace
