/*
 * Exercises the skin usage finders, the script literal table, the linter and the size-counting
 * stream. The fixture hangs a THolder under the global skin manager, where the analyzers find it,
 * and collects the linter's debug lines. Tests then give the holder's resources IDs, pixels or
 * script text, run an analyzer and compare its output with exact strings. The manager, its theme
 * and the script cache outlive each test, so tear-down has to undo whatever a test left in them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zephse/desktop/ZEPHSE.SkinAnalyzer.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/script/ZSE.Script.Skin.h"
#include "zse/script/ZSE.Script.XML.h"

namespace {

// A skin component with one resource of each kind the analyzers look at, a script, and a
// property whose getter raises on demand.
class THolder : public TComponent {
  ZCL_CLASS(THolder, TComponent)
 public:
  explicit THolder(TComponent* AOwner) : TComponent(AOwner) {
    FScript = Create<TZSEScript>(this);
    FFont = Create<TZCLResourceFont>(this);
    FTexture = Create<TZSETexture>(this);
    FColor = Create<TZCLResourceColor>(this);
  }
  ~THolder() override {
    Free(FScript);
    Free(FFont);
    Free(FTexture);
    Free(FColor);
  }
  static void DeclareProperties(TClassDeclaration<THolder>& D) {
    // Declared ahead of Color, so in this order a walk meets the raising getter first and must
    // carry on to reach the others.
    D.Property(u"Broken", &THolder::GetBroken, &THolder::SetBroken);
    D.Property(u"Color", &THolder::GetColor, &THolder::SetColor);
    D.Property(u"Font", &THolder::GetFont, &THolder::SetFont);
    D.Property(u"Script", &THolder::GetScript, &THolder::SetScript);
    D.Property(u"Texture", &THolder::GetTexture, &THolder::SetTexture);
  }
  TZCLResourceColor* GetBroken() const {
    // With Raise off the property reads as null, so the other tests also show that the analyzers
    // accept a property without a resource.
    if (Raise) throw Exception(u"cannot read");
    return nullptr;
  }
  void SetBroken(TZCLResourceColor*) {}
  TZCLResourceColor* GetColor() const { return FColor; }
  // The setters copy the content and keep the holder's own object, so the destructor frees exactly
  // what the constructor created.
  void SetColor(TZCLResourceColor* V) { FColor->Assign(V); }
  TZCLResourceFont* GetFont() const { return FFont; }
  void SetFont(TZCLResourceFont* V) { FFont->Assign(V); }
  TZSEScript* GetScript() const { return FScript; }
  void SetScript(TZSEScript* V) { FScript->Assign(V); }
  TZSETexture* GetTexture() const { return FTexture; }
  void SetTexture(TZSETexture* V) { FTexture->Assign(V); }
  bool Raise = false;

 private:
  TZSEScript* FScript;
  TZCLResourceFont* FFont;
  TZSETexture* FTexture;
  TZCLResourceColor* FColor;
};

// Gives the texture a 4 by 4 opaque grey picture. The first image is reused if there is one, so
// painting twice replaces the pixels; two textures painted with the same Shade hold equal pixels.
void Paint(TZCLResourceTexture* Texture, Byte Shade) {
  TZCLSkinImageSet* set = Texture->GetImageSet();
  TZCLSkinImageSetItem* item = set->GetCount() > 0 ? set->GetItem(0) : set->Add(96);
  item->SetSize(4, 4);
  // The bound is 4 * 4 and must change together with SetSize.
  for (Integer i = 0; i < 16; ++i) item->GetPixels()[i] = TZCLPixel32{Shade, Shade, Shade, 0xFF};
}

class AnalyzerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterProperties<THolder>(); }
  void SetUp() override {
    Holder = Create<THolder>(SkinManager());
    Holder->SetName(u"Holder");
    // The analyzers walk the shared skin manager, so lines that mention neither of the tests' own
    // names are dropped.
    ScriptDebugOutput = [this](const String& Text) {
      if (Text.find(u"Holder") != String::npos || Text.find(u"Wood") != String::npos) Lines.push_back(Text);
    };
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before the fixture is.
    ScriptDebugOutput = nullptr;
    // The holder goes before the repository entries because its texture may still be linked to one
    // of them, as in the linter test.
    Free(Holder);
    for (const String& id : Added) {
      TZSESkinTheme* theme = SkinManager()->GetTheme();
      // Counts down so that a deletion does not shift the entries still to be visited.
      for (Integer i = theme->GetItems()->GetCount() - 1; i >= 0; --i)
        if (theme->GetItems()->GetItem(i)->GetResourceID() == id) theme->GetItems()->Delete(i);
    }
    // The cache is static; without this, literals of one test's script could show up in the next.
    TFindUsagesScriptCache::Clear();
  }
  // Adds a theme entry and notes its ID for tear-down. Callers cast the result to the type whose
  // class they passed, so the two must agree.
  TZCLResource* Repository(const String& ID, TClass Class) {
    Added.push_back(ID);
    return SkinManager()->GetTheme()->GetItems()->Add(ID, Class);
  }
  // Runs a fresh finder and keeps, in the finder's order, only the hits inside the holder.
  std::vector<String> Find(const String& Text) {
    TZEPHSESkinAnalyzerFindUsages finder(Text);
    finder.Run();
    std::vector<String> result;
    for (Integer i = 0; i < finder.GetResults()->GetCount(); ++i)
      if (finder.GetResults()->GetStrings(i).find(u"Holder") != String::npos)
        result.push_back(finder.GetResults()->GetStrings(i));
    return result;
  }
  THolder* Holder = nullptr;
  std::vector<String> Lines;
  std::vector<String> Added;
};

// A resource ID must match whole but in any case: "play" finds PLAY, "Player" does not. A script
// literal matches as a prefix: 'Btn' is found for "BtnPlay", while 'Btn Play' with its space
// yields nothing. The literal fills columns 66 to 70, so 1:71 is the column right after its
// closing quote.
TEST_F(AnalyzerTest, FindUsagesMatchesIDsColorIDsAndScriptLiteralPrefixes) {
  Holder->GetColor()->SetID(u"PLAY");
  Holder->GetFont()->SetColorID(u"Accent");
  Holder->GetScript()->SetText(
      u"procedure Execute(Sender: TComponent); var a: string; begin a := 'Btn'; a := 'Btn Play'; end;");
  struct TCase {
    const Char* Search;
    std::vector<String> Found;
  };
  const TCase cases[] = {
      {u"BtnPlay", {u"Holder.Script at 1:71"}},
      {u"play", {u"Holder.Color"}},
      {u"Player", {}},
      {u"accent", {u"Holder.Font.ColorID"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Find(c.Search), c.Found) << StringToUTF8(c.Search);

  // The set treats the two kinds differently: IDs are compared with case, literal prefixes without
  // it. "Bt" fails because it is shorter than the literal 'Btn'.
  TZEPHSEUsageSet usages;
  TZEPHSESkinAnalyzerFindUsagesEx all(&usages);
  all.Run();
  EXPECT_TRUE(usages.Contains(u"PLAY"));
  EXPECT_FALSE(usages.Contains(u"play"));
  EXPECT_TRUE(usages.Contains(u"btnNext"));
  EXPECT_FALSE(usages.Contains(u"Bt"));
}

TEST_F(AnalyzerTest, ARaisingGetterAddsOneErrorLineAndTheWalkGoesOn) {
  Holder->Raise = true;
  Holder->GetColor()->SetID(u"PLAY");
  TZEPHSESkinAnalyzerFindUsages finder(u"PLAY");
  finder.Run();
  // Exactly one error is expected, so the walk must not read the broken property twice or report
  // it again higher up.
  ASSERT_EQ(finder.GetErrors()->GetCount(), 1);
  EXPECT_EQ(finder.GetErrors()->GetStrings(0), u"An error occurs while processing the \"Holder.Broken\" property");
  EXPECT_EQ(finder.GetResults()->IndexOf(u"Holder.Color") >= 0, true);
}

// Of the eight items three survive. 'x y', the empty literal, '1abc' and the item without text are
// dropped, a dot is allowed, and &#39; is decoded to a quote before the check. 'Btn' occurs at
// 1:10 and 3:5, and the later position wins.
TEST_F(AnalyzerTest, ScriptLiteralTableKeepsDecodedIdentifiersWithTheirLastPosition) {
  TzsXMLDocument document;
  TzsXMLItem* root = document.GetRoot();
  for (const Char* text : {u"text=\"'Btn'\" pos=\"1:10\"", u"text=\"'x y'\" pos=\"1:20\"", u"text=\"'a.b'\" pos=\"2:1\"",
                           u"text=\"'Btn'\" pos=\"3:5\"", u"text=\"&#39;Q&#39;\" pos=\"4:4\"", u"text=\"''\" pos=\"5:5\"",
                           u"text=\"'1abc'\" pos=\"6:6\"", u"pos=\"7:7\""}) {
    TzsXMLItem* item = root->Add();
    item->SetName(u"string");
    item->SetText(text);
  }
  TFindUsagesScriptCache::TTable table;
  TFindUsagesScriptCache::Build(root, table);
  EXPECT_EQ(table, (TFindUsagesScriptCache::TTable{{u"Btn", u"3:5"}, {u"a.b", u"2:1"}, {u"Q", u"4:4"}}));
}

TEST_F(AnalyzerTest, LinterReportsATextureEqualToARepositoryTextureOnce) {
  auto* wood = static_cast<TZSETexture*>(Repository(u"Wood", TZSETexture::StaticClass()));
  Paint(wood, 0x40);
  // Same shade as Wood, which makes the two textures equal.
  Paint(Holder->GetTexture(), 0x40);
  Holder->GetColor()->SetValue(0);  // colour 0: never
  auto* linked = static_cast<TZCLResourceColor*>(Repository(u"Linked", TZCLResourceColor::StaticClass()));
  linked->SetValue(0xFF102030);
  TZEPHSESkinLinter linter;
  linter.Run();
  const Int64 size = TZEPHSESkinLinter::StreamedSize(Holder->GetTexture());
  ASSERT_GT(size, 0);
  // A single line means the pair is reported from the holder's side only, not a second time from
  // Wood's.
  EXPECT_EQ(Lines, (std::vector<String>{u"The \"Holder.Texture\" is equal to \"Wood\" (" + IntToStr(size) +
                                        u" bytes saving)"}));

  // Linked to the repository entry: neither reported nor a twin.
  Lines.clear();
  Holder->GetTexture()->SetID(u"Wood");
  TZEPHSESkinLinter again;
  again.Run();
  EXPECT_TRUE(Lines.empty());
}

// The first write reaches 6. Seeking back 4 and writing one byte moves the position to 3, yet the
// size stays 6.
TEST(CalculateSizeStream, KeepsOnlyThePositionAndTheLargestReached) {
  TCalculateSizeStream stream;
  stream.WriteBuffer("abcdef", 6);
  stream.Seek(-4, soCurrent);
  stream.WriteBuffer("x", 1);
  EXPECT_EQ(stream.GetSize(), 6);
  // Seeking 2 past the end gives position 8, and two more bytes give 10, so the skipped gap counts
  // towards the size.
  stream.Seek(2, soEnd);
  stream.WriteBuffer("yy", 2);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(stream.GetPosition(), 10);
}

}  // namespace
