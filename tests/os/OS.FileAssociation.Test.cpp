/*
 * Checks how a file type is tied to a program through the user's MIME and desktop entry files. The
 * fixture points the XDG folders at a directory of its own and replaces the tool runner with one
 * that records each command line and returns a chosen exit code. The tests compare the files, the
 * recorded calls and the returned text, which is empty on success and otherwise names what failed.
 * The last test uses the real runner.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "os/OS.FileAssociation.h"
#include "support/TestSupport.h"

namespace {

// A file that can't be opened reads as empty text, so the searches for expected parts then fail.
std::string Read(const std::string& File) {
  std::ifstream in(File);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Data and configuration folders of the test's own; the tools are recorded, not run.
class FileAssociationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      FSaved.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
    // The counter gives each test its own folder, so files left by one are not seen by the next.
    FRoot = TempDir() + "/assoc" + std::to_string(++FCount);
    setenv("XDG_DATA_HOME", (FRoot + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FRoot + "/config").c_str(), 1);
    // Only the configuration folder is made here; the data folders are left for FileAssociationSet
    // to create.
    std::filesystem::create_directories(FRoot + "/config");
    // The function captures the fixture, so TearDown must put the previous runner back before the
    // fixture is destroyed.
    FPrevious = SetToolRunner([this](const String& Tool, const std::vector<String>& Args, String& Output) {
      String call = Tool;
      for (const String& a : Args) call += u" " + a;
      Calls.push_back(StringToUTF8(call));
      if (Tool == u"xdg-mime" && !Args.empty() && Args[0] == u"query") Output = QueryAnswer;
      // A tool not listed in ExitCodes succeeds with 0.
      auto it = ExitCodes.find(StringToUTF8(Tool));
      return it == ExitCodes.end() ? 0 : it->second;
    });
    A.MimeType = u"application/x-test-project";
    // The angle brackets must be escaped in the XML file. The space and the quote in Program need
    // quoting in the Exec line.
    A.Comment = u"Test <Project>";
    A.Globs = {u"*.tp2", u"*.tp1"};
    A.EntryName = u"test-project";
    A.AppName = u"Test";
    A.Program = u"/opt/my apps/te\"st";
  }
  void TearDown() override {
    SetToolRunner(FPrevious);
    // A variable that was unset comes back as an empty one, which the XDG base directory rules
    // treat the same way.
    for (auto& [name, value] : FSaved) setenv(name.c_str(), value.c_str(), 1);
  }
  std::string Data(const std::string& Rel) { return FRoot + "/data/" + Rel; }

  TFileAssociation A;
  std::vector<std::string> Calls;
  std::map<std::string, int> ExitCodes;
  // Ends with a newline, as a tool prints it, so the query must still recognise the entry's name.
  String QueryAnswer = u"test-project.desktop\n";
  std::string FRoot;

 private:
  TToolRunner FPrevious;
  std::vector<std::pair<std::string, std::string>> FSaved;
  static inline int FCount = 0;
};

TEST_F(FileAssociationTest, SetWritesBothFilesAndRunsTheToolsInOrder) {
  EXPECT_FALSE(FileAssociationQuery(A));
  EXPECT_TRUE(Calls.empty());  // no files: the default is not even asked
  EXPECT_EQ(FileAssociationSet(A), u"");
  const std::string mime = Read(Data("mime/packages/test-project.xml"));
  EXPECT_NE(mime.find("<mime-type type=\"application/x-test-project\">"), std::string::npos);
  EXPECT_NE(mime.find("<comment>Test &lt;Project&gt;</comment>"), std::string::npos);
  EXPECT_LT(mime.find("*.tp2"), mime.find("*.tp1"));
  const std::string desktop = Read(Data("applications/test-project.desktop"));
  // In the file the line reads Exec="/opt/my apps/te\"st" %f: the path is quoted because of its
  // space and the inner quote has a backslash.
  EXPECT_NE(desktop.find("Exec=\"/opt/my apps/te\\\"st\" %f\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-test-project;\n"), std::string::npos);
  const std::vector<std::string> expected = {"update-mime-database " + FRoot + "/data/mime",
                                             "update-desktop-database " + FRoot + "/data/applications",
                                             "xdg-mime default test-project.desktop application/x-test-project"};
  // The order matters as well as the set: both databases are refreshed before the entry is made
  // the default.
  EXPECT_EQ(Calls, expected);
  EXPECT_TRUE(FileAssociationQuery(A));
  // Another program took the type over: not ours any more.
  QueryAnswer = u"other.desktop\n";
  // The files are still there, so only the tool's answer makes the difference.
  EXPECT_FALSE(FileAssociationQuery(A));
}

TEST_F(FileAssociationTest, AFailedToolIsNamedAndStopsTheSteps) {
  struct Case {
    const char* Tool;
    int Code;
    const Char* Reported;
    // Counts the failing call too: with update-desktop-database returning 2, two calls are
    // recorded and xdg-mime is not reached.
    size_t CallsRun;
  } cases[] = {{"update-mime-database", -1, u"update-mime-database (not found)", 1},
               {"update-desktop-database", 2, u"update-desktop-database (exit code 2)", 2},
               {"xdg-mime", 1, u"xdg-mime (exit code 1)", 3}};
  for (const Case& c : cases) {
    Calls.clear();
    // Replaces the whole map, so exactly one tool fails in each round.
    ExitCodes = {{c.Tool, c.Code}};
    EXPECT_EQ(FileAssociationSet(A), c.Reported);
    EXPECT_EQ(Calls.size(), c.CallsRun);
  }
  // A file that cannot be written is named before any tool runs.
  ExitCodes.clear();
  Calls.clear();
  std::filesystem::remove_all(FRoot + "/data");
  // A plain file at this path keeps the folders below it from being created, so the first file
  // cannot be written.
  std::ofstream(FRoot + "/data") << "a file where the folder should be";
  EXPECT_EQ(StringToUTF8(FileAssociationSet(A)), FRoot + "/data/mime/packages/test-project.xml");
  EXPECT_TRUE(Calls.empty());
}

TEST_F(FileAssociationTest, RemoveTakesOnlyOurFilesAndOurDefaultEntry) {
  ASSERT_EQ(FileAssociationSet(A), u"");
  std::ofstream(Data("applications/other.desktop")) << "[Desktop Entry]\n";
  // The type is listed twice: as a default shared with another program, and as an added
  // association of ours alone.
  std::ofstream(FRoot + "/config/mimeapps.list")
      << "[Default Applications]\napplication/x-test-project=test-project.desktop;other.desktop;\n"
         "text/plain=editor.desktop\n[Added Associations]\napplication/x-test-project=test-project.desktop;\n";
  Calls.clear();
  EXPECT_EQ(FileAssociationRemove(A), u"");
  EXPECT_FALSE(std::filesystem::exists(Data("mime/packages/test-project.xml")));
  EXPECT_FALSE(std::filesystem::exists(Data("applications/test-project.desktop")));
  EXPECT_TRUE(std::filesystem::exists(Data("applications/other.desktop")));
  // Our entry is cut from the shared list, leaving other.desktop. The line that held nothing else
  // goes, while its section heading stays. The recording runner changes no files, so
  // FileAssociationRemove edits this one itself.
  EXPECT_EQ(Read(FRoot + "/config/mimeapps.list"),
            "[Default Applications]\napplication/x-test-project=other.desktop;\ntext/plain=editor.desktop\n"
            "[Added Associations]\n");
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0], "update-mime-database " + FRoot + "/data/mime");
  // Removing again finds nothing to remove and still succeeds.
  EXPECT_EQ(FileAssociationRemove(A), u"");
}

TEST(FileAssociationRunner, TheRealRunnerGivesOutputAndExitCodes) {
  String out;
  EXPECT_EQ(RunTool(u"sh", {u"-c", u"echo hi; exit 3"}, out), 3);
  EXPECT_EQ(out, u"hi\n");
  // -1 means that the program could not be started, the code reported as "not found" in the
  // failure test above.
  EXPECT_EQ(RunTool(u"no-such-tool-here", {}, out), -1);
}

}  // namespace
