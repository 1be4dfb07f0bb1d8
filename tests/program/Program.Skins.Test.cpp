// Skins of every generation the editor meets, opened and built as a user does.
#include <gtest/gtest.h>

#include "os/OS.Files.h"
#include "program/ProgramFixture.h"
#include "support/TestSupport.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ProjectTestSupport.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

using SkinsTest = TProgramTest;

// An older project named on the command line is converted as it opens: it is not refused, and the
// skin comes with its details, under its own file name.
TEST_F(SkinsTest, AnOlderProjectOpensFromTheCommandLine) {
  const String file = UTF8ToString(TempDir()) + u"/classic.zcs3proj";
  WriteFileBytes(file, OldProject(1, [] {
                   TBytesVec entries;
                   PutInt(entries, 2);
                   for (auto [name, data] : {std::pair<const Char*, std::string>{
                                                 u"Main.ini", "[FILE]\r\nAuthor=Bo\r\nSkinName=Classic\r\n"},
                                             {u"Info.txt", "About"}}) {
                     PutText(entries, name);
                     PutInt(entries, Cardinal(data.size()));
                     PutData(entries, data);
                   }
                   return entries;
                 }()));
  StartEditor(file);
  for (const String& modal : Modals) EXPECT_EQ(modal.find(u"Cannot open"), String::npos) << StringToUTF8(modal);
  EXPECT_EQ(Windows.MainForm->GetProject()->GetFileName(), file);
  EXPECT_EQ(SkinManager()->GetDetails()->GetName(), u"Classic");
  EXPECT_EQ(SkinManager()->GetDetails()->GetAuthor(), u"Bo");
}

}  // namespace
