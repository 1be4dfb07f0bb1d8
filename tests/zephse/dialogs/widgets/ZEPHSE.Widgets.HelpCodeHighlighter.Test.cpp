#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "zephse/dialogs/widgets/ZEPHSE.Widgets.HelpCodeHighlighter.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

using TTokens = std::vector<std::pair<String, Integer>>;

TTokens Scan(TSynHelperHighlighter* H, const String& Line) {
  TTokens tokens;
  H->SetLine(Line, 0);
  while (!H->GetEol()) {
    tokens.push_back({H->GetToken(), H->GetTokenKind()});
    H->Next();
  }
  return tokens;
}

TEST(HelpCodeHighlighterTest, TokensOfTagsParametersLinksAndText) {
  TOwned<TSynHelperHighlighter> h(Create<TSynHelperHighlighter>(static_cast<TComponent*>(nullptr)), &Free);
  struct TCase {
    const Char* Line;
    TTokens Tokens;
  } cases[] = {
      {u"[color=red]x[/color]", {{u"[color", 2}, {u"=", 4}, {u"red", 3}, {u"]", 2}, {u"x", 1}, {u"[/color]", 2}}},
      // A self-closing tag: "/" and "]" after the parameter are one tag token.
      {u"[img=pic/]", {{u"[img", 2}, {u"=", 4}, {u"pic", 3}, {u"/]", 2}}},
      // A url parameter is a link up to "/"; the rest of the address is plain text.
      {u"[URL=http://a.b/c]go[/URL]",
       {{u"[URL", 2}, {u"=", 4}, {u"http:", 5}, {u"//a.b/c]go", 1}, {u"[/URL]", 2}}},
      {u"[include=x?y]", {{u"[include", 2}, {u"=", 4}, {u"x", 5}, {u"?y", 6}, {u"]", 2}}},
      {u"[c=x?y.z]", {{u"[c", 2}, {u"=", 4}, {u"x", 3}, {u"?y.z", 7}, {u"]", 2}}},
      // A link in text stops before the full stop that ends the sentence.
      {u"see ?help_1. now", {{u"see ", 1}, {u"?help_1", 6}, {u". now", 1}}},
      {u"what? [b", {{u"what", 1}, {u"?", 1}, {u" ", 1}, {u"[b", 2}}},
      {u"a=b [b]=", {{u"a=b ", 1}, {u"[b]", 2}, {u"=", 4}}},
      // A "/" inside a parameter continues it by one character only.
      {u"[p=a/b]", {{u"[p", 2}, {u"=", 4}, {u"a", 3}, {u"/", 3}, {u"b]", 1}}},
      {u"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Line));
    EXPECT_EQ(Scan(h.get(), c.Line), c.Tokens);
  }
  // Nothing carries over: the next line starts as plain text.
  EXPECT_EQ(Scan(h.get(), u"x"), (TTokens{{u"x", 1}}));
}

TEST(HelpCodeHighlighterTest, AttributesFollowTheThemeAndTheBaseColours) {
  TOwned<TSynHelperHighlighter> h(Create<TSynHelperHighlighter>(static_cast<TComponent*>(nullptr)), &Free);
  std::vector<String> names;
  for (Integer i = 0; i < h->GetAttribCount(); ++i) names.push_back(h->GetAttribute(i)->GetName());
  EXPECT_EQ(names, (std::vector<String>{u"ParamAttr", u"AutoUrlAttr", u"DefaultAttr", u"CodeAttr"}));
  EXPECT_EQ(h->GetAutoUrlAttr()->GetForeground(), TColor(0x00A00000));
  EXPECT_TRUE(h->GetAutoUrlAttr()->GetStyle().Contains(fsUnderline));
  EXPECT_TRUE(h->GetParamAttr()->GetStyle().Contains(fsBold));
  Integer changes = 0;
  struct TCounter : TObject {
    Integer* Count;
    void Changed(TObject*) { ++*Count; }
  } counter;
  counter.Count = &changes;
  h->HookAttrChangeEvent(TNotifyEvent(&counter, &TCounter::Changed));
  h->SetTheme(2);
  EXPECT_GT(changes, 0);
  h->SetBaseBackground(clBlack);
  h->SetBaseForeground(clWhite);
  // Theme 2 keeps its link colour; the others turn light on a dark background.
  EXPECT_EQ(h->GetAutoUrlAttr()->GetForeground(), TColor(0x00F4C0A4));
  EXPECT_EQ(h->GetCodeAttr()->GetForeground(), TColor(0x3F3F3F));
  EXPECT_FALSE(h->GetParamAttr()->GetStyle().Contains(fsBold));
  h->UnhookAttrChangeEvent(TNotifyEvent(&counter, &TCounter::Changed));
}

}  // namespace
