// The public XML conformance suite run through the text reader (unpacked into a temporary folder),
// and compared with xmllint (libxml2-utils) where xmllint is installed.
//
// Documented deviations of this reader (no DTD processing, by design):
// - The document type declaration is skipped unread, so a fault in it (or in the entities it
//   declares) goes unnoticed: not-wf documents with a DOCTYPE are checked to be rejected or to be
//   well formed once the DOCTYPE and the entity references are taken out.
// - References to undeclared entities, and any "&" that starts no reference, stay in text and
//   attribute values as written; the declaration's encoding name is looked up as written.
// - Repeated attribute names are accepted (lookups return the first), and the version and
//   standalone values of the XML declaration are stored as written: stored files rely on both.
// - Attribute values are not normalized by the types the DTD declares, and no default attributes
//   are added.
// - Names follow the fifth edition; only XML 1.0 tests of the fifth edition are run.
// - Further individual deviations are listed with their reason in KnownDeviations (not-wf
//   documents accepted) and XmllintDeviations (valid documents read differently) below.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Base.TestUtil.h"
#include "zcl/base/ZCL.FileFormats.XML.Reader.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"
#include "zcl/base/ZCL.XML.FastTestUtil.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Reads the whole document; an empty result means accepted, else the error text.
std::string ParseError(const std::string& Bytes, bool Namespaces) {
  TBytesStream stream(TBytes(Bytes.begin(), Bytes.end()));
  TZCLXMLReaderSettings s;
  s.Namespaces = Namespaces;
  try {
    auto r = TZCLXMLReader::Create(s, &stream);
    while (r->Read()) {
    }
    return {};
  } catch (const Exception& e) {
    std::string m = StringToUTF8(e.GetMessage());
    return m.empty() ? "error" : m;
  }
}

struct TTest {
  std::string Id, Type, Path, Entities;
  bool Namespaces = true;
};

// Reads a catalogue with the reader itself.
std::vector<TTest> ReadCatalogue(const fs::path& File) {
  std::vector<TTest> tests;
  std::string bytes = ReadAll(File);
  TBytesStream stream(TBytes(bytes.begin(), bytes.end()));
  TZCLXMLReaderSettings s;
  s.IgnoreWhitespace = true;
  s.Conformance = xcFragment;  // some catalogues are lists of tests without a root
  auto r = TZCLXMLReader::Create(s, &stream);
  fs::path base = File.parent_path();
  while (r->Read()) {
    TZCLXMLNodeData* n = r->Node();
    if (n->NodeType != xntElement) continue;
    String v;
    if (n->LocalName == u"TESTCASES" && r->TryGetAttribute(u"xml:base", v)) base = File.parent_path() / StringToUTF8(v);
    if (n->LocalName != u"TEST") continue;
    auto attr = [&](const char16_t* Name) {
      String value;
      r->TryGetAttribute(Name, value);
      return StringToUTF8(value);
    };
    if (attr(u"RECOMMENDATION").find("1.1") != std::string::npos || attr(u"VERSION") == "1.1") continue;
    std::string edition = attr(u"EDITION");
    if (!edition.empty() && edition.find('5') == std::string::npos) continue;
    TTest t{attr(u"ID"), attr(u"TYPE"), (base / attr(u"URI")).string(), attr(u"ENTITIES")};
    t.Namespaces = attr(u"NAMESPACE") != "no";
    tests.push_back(t);
  }
  return tests;
}

// Not-wf tests this reader accepts by design, with the reason.
const std::map<std::string, const char*> KnownDeviations = {
    {"not-wf-sa-072", "a reference to an undeclared entity stays as text (entities are a matter of the DTD)"},
    {"not-wf-sa-076", "a reference to an undeclared entity stays as text (entities are a matter of the DTD)"},
    {"rmt-ns10-025", "an unbound prefix gets the prefix text as its namespace name (stored skins rely on it)"},
    {"rmt-ns10-026", "an unbound prefix gets the prefix text as its namespace name (stored skins rely on it)"},
    {"not-wf-sa-038", "repeated attribute names are accepted"},
    {"o-p44fail5", "repeated attribute names are accepted"},
    {"rmt-ns10-035", "repeated attribute names are accepted"},
    {"rmt-ns10-036", "repeated attribute names are accepted"},
    {"not-wf-sa-100", "declaration values (version, standalone) are stored as written"},
    {"not-wf-sa-102", "declaration values (version, standalone) are stored as written"},
    {"o-p26fail1", "declaration values (version, standalone) are stored as written"},
    {"o-p26fail2", "declaration values (version, standalone) are stored as written"},
    {"o-p32fail5", "declaration values (version, standalone) are stored as written"},
    {"ibm-not-wf-P26-ibm26n01.xml", "declaration values (version, standalone) are stored as written"},
    {"ibm-not-wf-P32-ibm32n04.xml", "declaration values (version, standalone) are stored as written"},
    {"ibm-not-wf-P32-ibm32n05.xml", "declaration values (version, standalone) are stored as written"},
    {"ibm-not-wf-P32-ibm32n06.xml", "declaration values (version, standalone) are stored as written"},
    {"ibm-not-wf-P32-ibm32n07.xml", "declaration values (version, standalone) are stored as written"},
    {"ibm-not-wf-P40-ibm40n05.xml", "repeated attribute names are accepted"},
    {"ibm-not-wf-P44-ibm44n04.xml", "repeated attribute names are accepted"},
    {"not-wf-sa-007", "an ampersand that starts no reference stays as text"},
    {"not-wf-sa-008", "an ampersand that starts no reference stays as text"},
    {"not-wf-sa-010", "an ampersand that starts no reference stays as text"},
    {"not-wf-sa-020", "an ampersand that starts no reference stays as text"},
    {"not-wf-sa-021", "an ampersand that starts no reference stays as text"},
    {"not-wf-sa-118", "an ampersand that starts no reference stays as text"},
    {"o-p10fail2", "an ampersand that starts no reference stays as text"},
    {"o-p14fail2", "an ampersand that starts no reference stays as text"},
    {"o-p68fail1", "an ampersand that starts no reference stays as text"},
    {"o-p68fail2", "an ampersand that starts no reference stays as text"},
    {"o-p68fail3", "an ampersand that starts no reference stays as text"},
    {"ibm-not-wf-P10-ibm10n02.xml", "an ampersand that starts no reference stays as text"},
    {"ibm-not-wf-P10-ibm10n06.xml", "an ampersand that starts no reference stays as text"},
    {"ibm-not-wf-P14-ibm14n03.xml", "an ampersand that starts no reference stays as text"},
    {"ibm-not-wf-P68-ibm68n01.xml", "an ampersand that starts no reference stays as text"},
    {"ibm-not-wf-P68-ibm68n02.xml", "an ampersand that starts no reference stays as text"},
    {"ibm-not-wf-P68-ibm68n03.xml", "an ampersand that starts no reference stays as text"},
    {"encoding01", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"encoding04", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"not-wf-sa-101", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n01.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n02.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n03.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n05.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n06.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n07.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n08.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
    {"ibm-not-wf-P81-ibm81n09.xml", "an encoding name is looked up as written, and the platform resolves this spelling"},
};

// Valid documents whose parse differs from xmllint's by design, with the reason.
const std::map<std::string, const char*> XmllintDeviations = {
    {"not-sa03", "entities declared in the external DTD stay as references (xmllint drops them unread)"},
    {"not-sa04", "attributes declared with a tokenized type are not normalized further (no DTD processing)"},
    {"sa02", "attributes declared with a tokenized type are not normalized further (no DTD processing)"},
    {"sa04", "attributes declared with a tokenized type are not normalized further (no DTD processing)"},
    {"valid-sa-058", "attributes declared with a tokenized type are not normalized further (no DTD processing)"},
    {"valid-sa-111", "attributes declared with a tokenized type are not normalized further (no DTD processing)"},
    {"o-p08pass1", "attributes declared with a tokenized type are not normalized further (no DTD processing)"},
};

// One line per node of the reader: elements with their namespace and their attributes sorted by
// name, text as stored (untrimmed); the XML declaration and white space outside the root are left
// out, as a serializer rewrites them.
std::string Canonical(const std::string& Bytes, bool Namespaces, std::string& Error, Integer Chunk = 1 << 30) {
  TTrickleStream stream(Bytes, Chunk);
  TZCLXMLReaderSettings s;
  s.Namespaces = Namespaces;
  std::string out;
  auto esc = [](const String& V) {
    std::string r;
    for (char c : StringToUTF8(V)) {
      if (c == '\n')
        r += "\\n";
      else if (c == '\t')
        r += "\\t";
      else if (c == '\r')
        r += "\\r";
      else
        r += c;
    }
    return r;
  };
  try {
    auto r = TZCLXMLReader::Create(s, &stream);
    while (r->Read()) {
      TZCLXMLNodeData* n = r->Node();
      switch (n->NodeType) {
        case xntElement: {
          out += "<" + esc(n->NamespaceURI) + "|" + esc(n->GetQualifiedName()) + "\n";
          std::vector<std::string> attrs;
          while (r->MoveToNextAttribute())
            attrs.push_back("  @" + esc(r->Node()->NamespaceURI) + "|" + esc(r->Node()->GetQualifiedName()) + "=" +
                            esc(r->Node()->Value) + "\n");
          r->MoveToElement();
          std::sort(attrs.begin(), attrs.end());
          for (const std::string& a : attrs) out += a;
          if (n->IsEmptyElement()) out += ">\n";  // a serializer may write <a></a> as <a/>
          break;
        }
        case xntEndElement:
          out += ">\n";
          break;
        case xntText:
        case xntWhitespace:
        case xntSignificantWhitespace:
          if (n->Depth > 0) out += "T" + esc(n->Value) + "\n";
          break;
        case xntCData:
          out += "C" + esc(n->Value) + "\n";
          break;
        case xntComment:
          out += "M" + esc(n->Value) + "\n";
          break;
        case xntProcessingInstruction:
          out += "P" + esc(n->LocalName) + " " + esc(n->Value) + "\n";
          break;
        default:
          break;
      }
    }
  } catch (const Exception& e) {
    Error = StringToUTF8(e.GetMessage());
  }
  return out;
}

// xmllint's serialization of a document: non-validating, no DTD loaded from outside, no entity
// substitution, no default attributes. Started at once; Finish collects the output.
struct TXmllintRun {
  pid_t Pid = -1;
  int Fd = -1;
};

TXmllintRun StartXmllint(const std::string& Path) {
  TXmllintRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string path = Path;
  char* argv[] = {const_cast<char*>("xmllint"),
                  const_cast<char*>("--nonet"),
                  const_cast<char*>("--encode"),
                  const_cast<char*>("UTF-8"),
                  path.data(),
                  nullptr};
  if (posix_spawnp(&run.Pid, "xmllint", &actions, nullptr, argv, environ) != 0) run.Pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  run.Fd = fds[0];
  return run;
}

// False when xmllint could not run or refused the document.
bool FinishXmllint(TXmllintRun Run, std::string& Out) {
  Out.clear();
  char buf[65536];
  ssize_t n;
  while (Run.Fd >= 0 && (n = read(Run.Fd, buf, sizeof buf)) > 0) Out.append(buf, static_cast<size_t>(n));
  if (Run.Fd >= 0) close(Run.Fd);
  int status = 0;
  if (Run.Pid < 0 || waitpid(Run.Pid, &status, 0) != Run.Pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// xmllint over every file, a few processes at a time; no value where it refused the file.
std::vector<std::optional<std::string>> XmllintAll(const std::vector<std::string>& Paths) {
  const size_t ahead = 8;
  std::vector<TXmllintRun> runs(Paths.size());
  std::vector<std::optional<std::string>> out(Paths.size());
  for (size_t i = 0; i < Paths.size() && i < ahead; ++i) runs[i] = StartXmllint(Paths[i]);
  for (size_t i = 0; i < Paths.size(); ++i) {
    if (i + ahead < Paths.size()) runs[i + ahead] = StartXmllint(Paths[i + ahead]);
    std::string text;
    if (FinishXmllint(runs[i], text)) out[i] = std::move(text);
  }
  return out;
}

// The document without its DOCTYPE and without references to general entities (which the reader
// keeps as text); empty when the DOCTYPE cannot be told apart simply.
std::string WithoutDtd(const std::string& Doc) {
  size_t i = Doc.find("<!DOCTYPE");
  if (i == std::string::npos) return {};
  char quote = 0;
  int depth = 0;
  for (size_t j = i + 9; j < Doc.size(); ++j) {
    char c = Doc[j];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      static const std::regex entityRef("&(?!amp;|lt;|gt;|quot;|apos;|#)[^;&<\\s]+;");
      return std::regex_replace(Doc.substr(0, i) + Doc.substr(j + 1), entityRef, "");
    }
  }
  return {};
}

bool HaveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// The suite unpacked once per test program; empty with a skip reason when absent.
fs::path SuiteRoot(std::string& Reason) {
  static fs::path root;
  static std::string reason;
  static bool done = false;
  if (!done) {
    done = true;
    fs::path zip = fs::path(TestDataDir()) / "xmlconf" / "xmlts20130923.zip";
    if (TestDataDir().empty() || !fs::exists(zip)) {
      reason = "xmlconf/xmlts20130923.zip is absent (shared/testdata)";
    } else {
      fs::path dir = fs::path(TempDir()) / "xmlconf";
      fs::create_directories(dir);
      std::string cmd = "unzip -q -o '" + zip.string() + "' -d '" + dir.string() + "'";
      if (std::system(cmd.c_str()) != 0)
        reason = "unzip failed (is unzip installed?)";
      else
        root = dir / "xmlconf";
    }
  }
  Reason = reason;
  return root;
}

std::vector<TTest> AllTests(const fs::path& Root) {
  std::string master = ReadAll(Root / "xmlconf.xml");
  std::regex entity(R"(<!ENTITY\s+\S+\s+SYSTEM\s+"([^"]+)\")");
  std::vector<TTest> all;
  for (auto it = std::sregex_iterator(master.begin(), master.end(), entity); it != std::sregex_iterator(); ++it)
    for (const TTest& t : ReadCatalogue(Root / (*it)[1].str())) all.push_back(t);
  return all;
}

}  // namespace

TEST(ZCLXMLConformance, W3CSuite) {
  std::string reason;
  fs::path root = SuiteRoot(reason);
  if (root.empty()) GTEST_SKIP() << reason;
  int valid = 0, notWf = 0, skipped = 0;
  std::vector<std::string> faults;
  for (const TTest& t : AllTests(root)) {
    std::string doc = ReadAll(t.Path);
    if (t.Type == "valid") {
      ++valid;
      std::string err = ParseError(doc, t.Namespaces);
      if (!err.empty()) faults.push_back("valid " + t.Id + " rejected: " + err);
      // Read in pieces of a few bytes, every encoding gives the same nodes.
      std::string errWhole, errPieces;
      if (Canonical(doc, t.Namespaces, errWhole) != Canonical(doc, t.Namespaces, errPieces, 1 + valid % 3) ||
          errWhole != errPieces)
        faults.push_back("valid " + t.Id + " read in pieces differs " + errPieces);
    } else if (t.Type == "not-wf") {
      if (doc.find("<!DOCTYPE") != std::string::npos || KnownDeviations.count(t.Id)) {
        ++skipped;
        continue;
      }
      ++notWf;
      if (ParseError(doc, t.Namespaces).empty()) faults.push_back("not-wf " + t.Id + " accepted: " + t.Path);
    }
  }
  EXPECT_GT(valid, 500);
  EXPECT_GT(notWf, 200);
  std::string list;
  for (const std::string& f : faults) list += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << valid << " valid and " << notWf << " not-wf tests\n"
                              << list;
}

// The document tree reads every UTF-8 document of the suite, taken by its short way or not, as
// the text reader does, errors included.
TEST(ZCLXMLConformance, DocumentTreeReadsAsTheReader) {
  std::string reason;
  fs::path root = SuiteRoot(reason);
  if (root.empty()) GTEST_SKIP() << reason;
  int taken = 0;
  std::vector<std::string> faults;
  for (const TTest& t : AllTests(root)) {
    const std::string doc = ReadAll(t.Path);
    if (!zcl_xml_fast_test::FastTakes(doc)) continue;
    ++taken;
    std::string difference;
    if (!zcl_xml_fast_test::SameAsReader(doc, &difference)) faults.push_back(t.Id + ": " + difference);
  }
  EXPECT_GT(taken, 300);
  std::string list;
  for (const std::string& f : faults) list += f + "\n";
  EXPECT_TRUE(faults.empty()) << list;
}

// Every valid document gives the same elements, attributes and text as xmllint's parse of it (read
// back through its serialization), apart from the documented deviations.
TEST(ZCLXMLConformance, ValidDocumentsMatchXmllint) {
  std::string reason;
  fs::path root = SuiteRoot(reason);
  if (root.empty()) GTEST_SKIP() << reason;
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is absent (package libxml2-utils)";
  std::vector<TTest> tests;
  for (const TTest& t : AllTests(root))
    if (t.Type == "valid" && !XmllintDeviations.count(t.Id)) tests.push_back(t);
  std::vector<std::string> paths;
  for (const TTest& t : tests) paths.push_back(t.Path);
  std::vector<std::optional<std::string>> lints = XmllintAll(paths);
  int compared = 0;
  std::vector<std::string> faults;
  for (size_t i = 0; i < tests.size(); ++i) {
    const TTest& t = tests[i];
    if (!lints[i]) continue;  // xmllint itself refuses it (an external entity, say)
    const std::string& lint = *lints[i];
    ++compared;
    std::string errOurs, errLint;
    std::string ours = Canonical(ReadAll(t.Path), t.Namespaces, errOurs);
    std::string theirs = Canonical(lint, t.Namespaces, errLint);
    if (!errOurs.empty() || !errLint.empty() || ours != theirs) {
      size_t at = 0;
      while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
      size_t from = ours.rfind('\n', at) == std::string::npos ? 0 : ours.rfind('\n', at) + 1;
      faults.push_back(t.Id + " (" + t.Path + ") " + errOurs + errLint + "\n  ours:    " + ours.substr(from, 120) +
                       "\n  xmllint: " + theirs.substr(from, 120));
    }
  }
  EXPECT_GT(compared, 500);
  std::string list;
  for (const std::string& f : faults) list += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << compared << " differ\n" << list;
}

// A not-wf document with a DOCTYPE that the reader accepts must owe its fault to the DTD: without
// the DOCTYPE and the entity references, xmllint accepts it.
TEST(ZCLXMLConformance, NotWfDocumentsAcceptedFailOnlyInTheirDtd) {
  std::string reason;
  fs::path root = SuiteRoot(reason);
  if (root.empty()) GTEST_SKIP() << reason;
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is absent (package libxml2-utils)";
  std::vector<std::string> ids, paths;
  int rejected = 0;
  for (const TTest& t : AllTests(root)) {
    if (t.Type != "not-wf" || KnownDeviations.count(t.Id)) continue;
    std::string doc = ReadAll(t.Path);
    if (doc.find("<!DOCTYPE") == std::string::npos) continue;
    if (!ParseError(doc, t.Namespaces).empty()) {
      ++rejected;
      continue;
    }
    std::string body = WithoutDtd(doc);
    if (body.empty()) continue;
    fs::path file = fs::path(TempDir()) / ("nodtd-" + std::to_string(ids.size()) + ".xml");
    std::ofstream(file, std::ios::binary) << body;
    ids.push_back(t.Id);
    paths.push_back(file.string());
  }
  std::vector<std::optional<std::string>> lints = XmllintAll(paths);
  std::string list;
  for (size_t i = 0; i < ids.size(); ++i)
    if (!lints[i]) list += ids[i] + " is accepted, but its fault lies outside the DTD\n";
  EXPECT_GT(rejected, 200);
  EXPECT_GT(ids.size(), 200u);
  EXPECT_TRUE(list.empty()) << list;
}
