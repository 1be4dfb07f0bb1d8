#include <gtest/gtest.h>

#include <cstdlib>

#include "ProjectTestSupport.h"
#include "support/TestSupport.h"
#include "zephse/project/ZEPHSE.Project.Folders.h"
#include "zephse/project/ZEPHSE.Project.Format.h"

// The templates are folders under resources/TEMPLATES/, embedded as the project files that this
// import and writer make of them. With ZEPHSE_WRITE_TEMPLATES naming resources/RCDATA the files
// are written there; otherwise the embedded ones must be what the folders give now.
TEST(ProjectTemplates, EmbeddedProjectsAreTheirFoldersImportedAndWritten) {
  struct TCase {
    const char* Folder;
    const Char* Resource;
  };
  const char* target = std::getenv("ZEPHSE_WRITE_TEMPLATES");
  for (const TCase& c : {TCase{"Blank", u"TEMPLATE_BLANK"}, TCase{"Ember", u"TEMPLATE_EMBER"},
                         TCase{"Glade4K", u"TEMPLATE_GLADE4K"}}) {
    SCOPED_TRACE(c.Folder);
    auto skin = Make<TZSESkin>();
    TZEPHSEImportHelper::Import(skin.get(), UTF8ToString(FixturePath(std::string("../resources/TEMPLATES/") + c.Folder + "/")));
    ASSERT_EQ(skin->GetDetails()->GetVersion(), SkinEngineVersion);
    auto written = Make<TMemoryStream>();
    TZEPHSEProjectFormat::StaticClass()->Save(written.get(), skin.get(), nullptr);
    const TBytesVec bytes = StreamBytes(written.get());
    if (target && *target) {
      WriteFileBytes(UTF8ToString(target) + u"/" + c.Resource + u".zcs5proj", bytes);
      continue;
    }
    TResourceStream embedded(c.Resource, RT_RCDATA);
    EXPECT_EQ(StreamBytes(&embedded), bytes);
  }
}
