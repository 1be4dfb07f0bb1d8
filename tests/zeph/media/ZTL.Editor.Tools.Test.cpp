/*
 * Checks inline tag expressions from template to text: a record is filled in, a context is set up
 * from it, and the compiled template is evaluated against that context. The first test runs one
 * table through two context types and expects the same text from both. The second covers the
 * replaceable folder rule, which is state shared beyond a single test and is therefore put back at
 * the end.
 */
#include <gtest/gtest.h>

#include "rtl/RTL.Variant.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zeph/media/ZTL.Editor.Tools.h"
#include "zeph/media/ZEPH.FileManager.h"

namespace {

// Value: the fourth value of the context's Setup, whichever file-information context it is.
template <class TContext = TZBLFileInfoFormatStringContext>
String Evaluate(const String& Template, const String& Title, const String& Value) {
  // The record gets no explicit format; the .mp3 extension is its only hint for the "MP3" that
  // %FileFormat must give.
  TZBLFileInfo info;
  info.SetTitle(Title);
  info.SetFileName(u"/music/a.mp3");
  info.SetValue(fitCueSheet, u"FILE \"a.flac\" WAVE");
  TContext context;
  context.Setup(&info, 0, 0, Value);
  std::unique_ptr<TZCLFormatString> t(GetInlineExpressions()->CompileTemplate(Template));
  return VarToStr(t->Evaluate(&context));
}

}  // namespace

TEST(InlineTagExpressions, CleanTitleCueSheetAndValue) {
  struct {
    const char16_t *Template, *Title, *Value, *Expected;
  } cases[] = {
      {u"%CleanTitle(%Title)", u"Song (feat. A & B)", u"", u"Song"},
      {u"%CleanTitle(%Title)", u"Plain Song", u"", u"Plain Song"},
      {u"%CleanTitle(%Title)", u"Track [Bonus]", u"", u"Track"},
      {u"%CueSheet", u"", u"", u"FILE \"a.flac\" WAVE"},
      {u"[%Value]", u"", u"", u"[]"},
      {u"%Value!", u"", u"old", u"old!"},
      // The format text computed for %FileFormat is not the value handed to Setup.
      {u"%FileFormat[%Value]", u"", u"", u"MP3[]"},
  };
  ASSERT_NO_THROW(GetFileManager());
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Template));
    EXPECT_EQ(Evaluate(c.Template, c.Title, c.Value), c.Expected);
    EXPECT_EQ(Evaluate<TZEPHFileInfoFormatStringContext>(c.Template, c.Title, c.Value), c.Expected);
  }
  EXPECT_EQ(GetInlineExpressionsRecentList()->GetMaxCount(), 10);
}

TEST(InlineTagExpressions, FoldersFollowThePlayersRuleOnceTheFileManagerRuns) {
  auto folder = [](const String& FileName) {
    TZBLFileInfo info;
    info.SetFileName(FileName);
    TZBLFileInfoFormatStringContext context;
    context.Setup(&info);
    std::unique_ptr<TZCLFormatString> t(GetInlineExpressions()->CompileTemplate(u"%FileParentDir"));
    return VarToStr(t->Evaluate(&context));
  };
  ASSERT_NO_THROW(GetFileManager());
  // Depends on the GetFileManager call before it: the rule is expected to be in place once the
  // manager exists.
  ASSERT_NE(GetInlineExpressionsExtractDir(), nullptr);
  EXPECT_EQ(folder(u"http://radio.example/live"), u"Radio");
  EXPECT_EQ(folder(u"/music/Album/a.mp3"), u"Album");
  // Without the manager's rule the address keeps the record's own folder rule.
  const TZTLExtractDirProc installed = GetInlineExpressionsExtractDir();
  SetInlineExpressionsExtractDir(nullptr);
  // EXPECT rather than ASSERT matters here: a failing ASSERT would return before the next line and
  // leave the null rule set for whatever runs later in the process.
  EXPECT_NE(folder(u"http://radio.example/live"), u"Radio");
  SetInlineExpressionsExtractDir(installed);
}
