/*
 * Checks the exchange between a skin and a folder of ordinary files, and with it the project
 * dialogs, the resources used for builds and the project checksum. The folder tests fill a skin in
 * memory, export it into a TTempFolder, sometimes change a file there, import the folder into a
 * second skin and compare the two. Images travel as a PNG with an XML document of parameters
 * beside it, and the details of the skin as a preview and notes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProjectTestSupport.h"
#include "os/OS.Dialogs.h"
#include "os/OS.Files.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zephse/project/ZEPHSE.Project.Folders.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

void AddImage(TZSESkin* Skin, const String& Name, Integer Width, Integer Height) {
  auto image = Make<TZCLSkinImage>();
  image->SetSize(Width, Height);
  for (Integer i = 0; i < Width * Height; ++i) image->GetPixels()[i] = TZCLPixel32{0x80, 0x40, 0x20, 0xFF};
  // These margins and two frames aren't part of the picture itself, so they survive an export only
  // through the parameter document.
  image->SetMargins(TRect(1, 2, 3, 4));
  image->SetFrameCount(2);
  Skin->GetResources()->SaveImage(Name, image.get());
}

// Gives the names in the order of the file list; tests that compare two skins sort them first.
std::vector<std::string> Listing(TZSESkin* Skin) {
  std::vector<std::string> result;
  for (Integer i = 0; i < Skin->GetFiles()->GetCount(); ++i)
    result.push_back(StringToUTF8(Skin->GetFiles()->GetItem(i)->GetFileName()));
  return result;
}

TEST(ProjectFolders, RoundTripKeepsTheFileSetLessKindZeroPlusPreviewAndNotes) {
  TTempFolder folder;
  auto skin = Make<TZSESkin>();
  TZSESkinDetails* details = skin->GetDetails();
  details->SetName(u"Nice");
  details->SetAuthor(u"Ann");
  details->SetDescription(u"Line one\r\nLine two");
  details->GetPreview()->SetSize(2, 2);
  AddFile(skin.get(), u"Schema", sfkDocument, "<?xml version=\"1.0\"?><skin target=\"450\"/>");
  // The one file of unknown kind, and the only one that is expected to be missing after the round
  // trip.
  AddFile(skin.get(), u"raw.bin", sfkUnknown, "raw");
  AddImage(skin.get(), u"Button", 8, 6);
  AddFile(skin.get(), u"Set", sfkImageSet, "<imageset/>");
  AddFile(skin.get(), u"Font", sfkFont, "ttf");
  AddFile(skin.get(), u"Pic", sfkBitmap, "BM");
  AddFile(skin.get(), u"en", sfkIni, "[a]");
  AddFile(skin.get(), u"Main", sfkScript, "begin end.");
  AddFile(skin.get(), u"Readme", sfkText, "text");
  TZEPHSEExportHelper::Export(skin.get(), folder.Path(), true, nullptr);
  EXPECT_TRUE(FileExists(folder.Path() + u"Images/Button.png"));
  EXPECT_TRUE(FileExists(folder.Path() + u"Images/Button.xml"));
  const TBytesVec notes = ReadFileBytes(folder.Path() + u"Notes.txt");
  // Stops the test before the next line takes three bytes from a shorter file.
  ASSERT_GE(notes.size(), 3u);
  // The notes begin with the UTF-8 byte order mark.
  EXPECT_EQ(TBytesVec(notes.begin(), notes.begin() + 3), (TBytesVec{0xEF, 0xBB, 0xBF}));

  auto back = Make<TZSESkin>();
  TZEPHSEImportHelper::Import(back.get(), folder.Path());
  std::vector<std::string> expected = Listing(skin.get());
  // The name has to be in the list: erasing the end iterator would be undefined behaviour.
  expected.erase(std::find(expected.begin(), expected.end(), "raw.bin"));
  // The details are written as two files, and the import keeps these in the file list besides
  // filling the details from them.
  expected.push_back("Preview.bmp");
  expected.push_back("Notes.txt");
  std::vector<std::string> actual = Listing(back.get());
  // Sorting both sides compares the sets of names and leaves the order out of it.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(back->GetDetails()->GetName(), u"Nice");
  EXPECT_EQ(back->GetDetails()->GetAuthor(), u"Ann");
  EXPECT_EQ(back->GetDetails()->GetDescription(), u"Line one\r\nLine two");
  EXPECT_EQ(back->GetDetails()->GetPreview()->GetWidth(), 2);
  // The test never sets a version on the details; 450 comes from the target attribute of the
  // schema.
  EXPECT_EQ(back->GetDetails()->GetVersion(), 450);
  EXPECT_EQ(FileText(back.get(), u"Main", sfkScript), "begin end.");
  auto image = Make<TZCLSkinImage>();
  back->GetResources()->LoadImage(u"Button", image.get());
  EXPECT_EQ(image->GetWidth(), 8);
  EXPECT_EQ(image->GetMargins(), TRect(1, 2, 3, 4));
  EXPECT_EQ(image->GetFrameCount(), 2);
}

TEST(ProjectFolders, EveryImageParameterGoesThroughTheSchemaAndComesBack) {
  TTempFolder folder;
  auto skin = Make<TZSESkin>();
  // More vertical frames than the image is wide: the layout must come before the frame count.
  auto image = Make<TZCLSkinImage>();
  // Eight vertical frames are 48 / 8 = 6 pixels high each. Side by side, eight frames wouldn't fit
  // into a width of 6, so a reader that sets FrameCount before Layout can't get 8.
  image->SetSize(6, 48);
  for (Integer i = 0; i < 6 * 48; ++i) image->GetPixels()[i] = TZCLPixel32{0x10, 0x20, 0x30, 0xFF};
  image->SetLayout(ilVertical);
  image->SetFrameCount(8);
  image->SetAllowColoration(false);
  image->SetContentOffsets(TRect(1, 1, 2, 2));
  image->SetHitTestMask(ihtmTransparent);
  image->SetHitTestMaskFrameIndex(1);
  image->SetMargins(TRect(2, 0, 2, 0));
  image->SetStretchMode(isTile);
  // Four different numbers, so that two swapped fields would show in the text "2,3,7,1" as well as
  // after the import.
  image->SetTiledAreas({2, 3, 7, 1});
  image->SetTiledAreasMode(tpmVertical);
  image->SetSizingMode(ismTiledAreas);
  skin->GetResources()->SaveImage(u"Knob", image.get());
  TZEPHSEExportHelper::Export(skin.get(), folder.Path(), true, nullptr);

  // The parameter document holds every published value, in declaration order.
  auto document = Make<TZCLXMLDocument>();
  document->LoadFromFile(folder.Path() + u"Images/Knob.xml");
  TZCLXMLNode* root = document->FindNode(u"image");
  ASSERT_NE(root, nullptr);
  TZCLXMLAttributes* attributes = root->GetAttributes();
  std::vector<String> names;
  for (Integer i = 0; i < attributes->GetCount(); ++i) names.push_back(attributes->GetItem(i)->GetName());
  // Comparing the whole vector checks order and completeness together: a new, missing or moved
  // property fails here.
  EXPECT_EQ(names, (std::vector<String>{u"Layout", u"AllowColoration", u"ContentOffsets", u"FrameCount", u"HitTestMask",
                                        u"HitTestMaskFrameIndex", u"HitTestMaskMode", u"Margins", u"StretchMode",
                                        u"TiledAreas", u"TiledAreasMode", u"SizingMode"}));
  EXPECT_EQ(attributes->GetValue(u"TiledAreas"), u"2,3,7,1");
  // The mode is stored as a number besides the Boolean HitTestMask, which couldn't tell
  // ihtmTransparent from ihtmMask.
  EXPECT_EQ(attributes->GetValue(u"HitTestMaskMode"), u"2");

  auto back = Make<TZSESkin>();
  TZEPHSEImportHelper::Import(back.get(), folder.Path());
  auto read = Make<TZCLSkinImage>();
  back->GetResources()->LoadImage(u"Knob", read.get());
  EXPECT_EQ(read->GetLayout(), ilVertical);
  EXPECT_EQ(read->GetFrameCount(), 8);
  EXPECT_FALSE(read->GetAllowColoration());
  EXPECT_EQ(read->GetContentOffsets(), TRect(1, 1, 2, 2));
  EXPECT_EQ(read->GetHitTestMask(), ihtmTransparent);
  EXPECT_EQ(read->GetHitTestMaskFrameIndex(), 1);
  EXPECT_EQ(read->GetMargins(), TRect(2, 0, 2, 0));
  EXPECT_EQ(read->GetStretchMode(), isTile);
  EXPECT_EQ(read->GetTiledAreas(), (TZCLSkinImageTiledAreas{2, 3, 7, 1}));
  EXPECT_EQ(read->GetTiledAreasMode(), tpmVertical);
  EXPECT_EQ(read->GetSizingMode(), ismTiledAreas);

  // HitTestMask is the mask mode seen as a Boolean.
  auto helper = Make<TZSESkinImageHelper>();
  EXPECT_FALSE(helper->GetHitTestMaskEnabled());
  // Switching on from the opaque state selects ihtmMask, ihtmTransparent counts as on too, and
  // switching off always ends at ihtmOpaque. Going through the Boolean alone would therefore lose
  // the transparent mode.
  helper->SetHitTestMaskEnabled(true);
  EXPECT_EQ(helper->GetHitTestMask(), ihtmMask);
  helper->SetHitTestMask(ihtmTransparent);
  EXPECT_TRUE(helper->GetHitTestMaskEnabled());
  helper->SetHitTestMaskEnabled(false);
  EXPECT_EQ(helper->GetHitTestMask(), ihtmOpaque);
}

// Parameter documents written by other tools may repeat an attribute (the first counts) or declare
// another version or a standalone value of their own: an imported image keeps its parameters.
TEST(ProjectFolders, ImageParametersOfOtherToolsImport) {
  struct TCase {
    const char* Xml;
    TRect Margins;
  } cases[] = {
      {"<?xml version=\"2.0\"?><image Margins=\"2,1,1,3\" FrameCount=\"2\"/>", TRect(2, 1, 1, 3)},
      {"<?xml version=\"1.0\" standalone=\"YES\"?><image Margins=\"2,1,1,3\"/>", TRect(2, 1, 1, 3)},
      {"<image Margins=\"1,3,2,1\" FrameCount=\"2\" Margins=\"0,0,0,0\"/>", TRect(1, 3, 2, 1)},
      {"<!-- made elsewhere --><params Margins=\"3,2,1,1\"/>", TRect(3, 2, 1, 1)},  // any root element
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Xml);
    TTempFolder folder;
    auto skin = Make<TZSESkin>();
    // AddImage sets the margins 1, 2, 3, 4, which none of the cases uses, so a match below shows
    // that the replaced document was read.
    AddImage(skin.get(), u"Button", 8, 6);
    TZEPHSEExportHelper::Export(skin.get(), folder.Path(), true, nullptr);
    // The PNG stays as exported and only its parameters are replaced. The temporary stream is
    // closed at the end of this statement, so the text is on disk before the import opens it.
    std::ofstream(StringToUTF8(folder.Path() + u"Images/Button.xml"), std::ios::binary | std::ios::trunc) << c.Xml;
    auto back = Make<TZSESkin>();
    TZEPHSEImportHelper::Import(back.get(), folder.Path());
    auto image = Make<TZCLSkinImage>();
    back->GetResources()->LoadImage(u"Button", image.get());
    EXPECT_EQ(image->GetMargins(), c.Margins);
  }
}

// No schema and a schema with another root element both give 0, a skin element without a target
// gives 350, and a target is taken as it stands.
TEST(ProjectFolders, VersionComesFromTheSchemasSkinElement) {
  struct TCase {
    const char* Schema;
    Word Version;
  };
  for (const TCase& c :
       {TCase{nullptr, 0}, TCase{"<skin/>", 350}, TCase{"<skin target=\"420\"/>", 420}, TCase{"<other/>", 0}}) {
    TTempFolder folder;
    // The null case leaves the folder empty; the others are written without the terminating zero.
    if (c.Schema) WriteFileBytes(folder.Path() + u"Schema.xml", TBytesVec(c.Schema, c.Schema + std::strlen(c.Schema)));
    auto skin = Make<TZSESkin>();
    TZEPHSEImportHelper::Import(skin.get(), folder.Path());
    EXPECT_EQ(skin->GetDetails()->GetVersion(), c.Version) << (c.Schema ? c.Schema : "none");
  }
}

// Covers both kinds of separator, with and without a step upwards, and the names that consist of
// dots alone.
TEST(ProjectFolders, NamesThatWouldLeaveTheFolderStopTheExport) {
  for (const Char* name : {u"../evil", u"a/b", u"..\\evil", u"..", u"."}) {
    TTempFolder folder;
    // The export goes one level below the temporary folder, so a file written through "../evil"
    // would land where the test can look for it and would be removed with the rest.
    const String inner = folder.Path() + u"inner/";
    auto skin = Make<TZSESkin>();
    // A valid file comes first, so the bad name is met in a skin that also has something to
    // export.
    AddFile(skin.get(), u"A", sfkText, "first");
    skin->GetFiles()->Add(name, sfkUnknown, [](TStream* S) { S->WriteBuffer("x", 1); });
    // The text of the exception is checked too, so that a failure for some other reason, such as a
    // folder that can't be created, doesn't pass as a refused name.
    try {
      TZEPHSEExportHelper::Export(skin.get(), inner, false, nullptr);
      ADD_FAILURE() << StringToUTF8(name);
    } catch (const Exception& E) {
      EXPECT_NE(E.GetMessage().find(u"TZEPHSEExportHelper: can't create path for"), String::npos);
    }
    EXPECT_FALSE(FileExists(folder.Path() + u"evil"));
    EXPECT_FALSE(FileExists(inner + u"a/b"));
  }
}

// Each picture is imported as the only image of a folder, as if someone had put it there by hand
// without a parameter document. The names of the damaged files in PngSuite begin with "x"; those
// must end in an Exception, the others must load.
TEST(ProjectFolders, ImagesOfThePublicSuiteImportOrFailCleanly) {
  if (!TestDataExists("pngsuite/png")) GTEST_SKIP() << "no pngsuite";
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TestDataDir() + "/pngsuite/png")) {
    if (entry.path().extension() != ".png") continue;
    TTempFolder folder;
    ForceDirectories(folder.Path() + u"Images");
    const String name = UTF8ToString(entry.path().filename().string());
    WriteFileBytes(folder.Path() + u"Images/" + name, ReadFileBytes(UTF8ToString(entry.path().string())));
    auto skin = Make<TZSESkin>();
    const bool broken = name[0] == u'x';
    try {
      TZEPHSEImportHelper::Import(skin.get(), folder.Path());
      EXPECT_FALSE(broken) << entry.path().filename();
      TZSESkinFile* file;
      // The image is listed under its file name without the extension.
      EXPECT_TRUE(skin->GetFiles()->Find(ChangeFileExt(name, u""), sfkImage, file));
      ++loaded;
    } catch (const Exception&) {
      EXPECT_TRUE(broken) << entry.path().filename();
    }
  }
  // Guards against a test that passes because the folder was empty or nearly so.
  EXPECT_GT(loaded, 100);
}

TEST(ProjectDialogs, ImagesAreSavedInTheFormatOfTheirExtensionElsePNG) {
  TTempFolder folder;
  auto image = Make<TZCLSkinImage>();
  image->SetSize(3, 3);
  struct TCase {
    const Char* Name;
    // One byte is enough to tell the formats apart: a BMP file begins with "B" and a PNG file with
    // 0x89. No extension and an unknown one both give PNG.
    Byte First;
  };
  for (const TCase& c : {TCase{u"x.bmp", 'B'}, TCase{u"x", 0x89}, TCase{u"y.png", 0x89}, TCase{u"z.unknown", 0x89}}) {
    SaveImageAs(image.get(), folder.Path() + c.Name);
    EXPECT_EQ(ReadFileBytes(folder.Path() + c.Name).at(0), c.First) << StringToUTF8(c.Name);
  }
  EXPECT_EQ(NewSkinName(), u"NewSkin.zcs5proj");

  // Cancelling leaves the name and answers False; an open dialog wants an existing file.
  Headless::ClearFileChooser();
  TFileChooserAnswer cancel;
  cancel.Outcome = TFileChooserOutcome::Cancelled;
  // One answer for each of the two dialogs that follow.
  Headless::ScriptFileChooser(cancel);
  Headless::ScriptFileChooser(cancel);
  String name = u"kept";
  EXPECT_FALSE(OpenFileDialog(u"All|*.*", u"LoadSave", name));
  EXPECT_EQ(name, u"kept");
  EXPECT_FALSE(SaveImageToFile(image.get()));
  // Both calls must have asked the chooser; a function that returned False without showing a
  // dialog would be noticed here.
  EXPECT_EQ(Headless::FileChooserRequests().size(), 2u);
  Headless::ClearFileChooser();
}

TEST(ProjectResources, BuildsKeepOnlyTheDeclaredDPIs) {
  struct TCase {
    TZSEScaleFactors Factors;
    std::vector<Integer> DPIs;
  };
  // 96 comes first even with no factors declared, and each factor adds its own value: sf150 gives
  // 96 * 1.5 = 144, sf200 gives 192 and sf500 gives 480. A declared sf100 isn't merged with the
  // first entry, hence 96 twice.
  const TCase cases[] = {{{}, {96}}, {{sf150, sf200}, {96, 144, 192}}, {{sf100, sf500}, {96, 96, 480}}};
  auto manifest = Make<TZSESkinManifest>();
  // The current manifest is shared by the whole process. It is put back at the end, since the one
  // made here is freed with the test.
  TZSESkinManifest* previous = TZSESkinManifest::GetCurrent();
  TZSESkinManifest::SetCurrent(manifest.get());
  for (const TCase& c : cases) {
    manifest->SetSupportedScaleFactors(c.Factors);
    auto resources = Make<TZSEOptimizedSkinResources>();
    EXPECT_EQ(resources->GetDPIs(), c.DPIs);
    EXPECT_TRUE(resources->GetOptimized());
    // 120 is in none of the three lists, so the item has to be refused in every case.
    TZCLSkinImageSetItem item(120);
    EXPECT_FALSE(resources->CanSaveImageSetItem(&item));
  }
  TZSESkinManifest::SetCurrent(previous);
}

TEST(ProjectResources, CheckSumSkinKeepsAHashTextPerFile) {
  auto resources = Create<TZSECheckSumSkinResources>();
  TZSESkin skin(resources, true);
  resources->Save(u"Long", sfkText, [](TStream* S) { S->WriteBuffer("abcdefgh", 8); });
  // Saved after the longer text on purpose: the hash must cover these three bytes and nothing that
  // is left of the eight before them.
  resources->Save(u"Short", sfkText, [](TStream* S) { S->WriteBuffer("abc", 3); });
  auto plain = Make<TZSESkin>();
  AddFile(plain.get(), u"Short", sfkText, "abc");
  // The short file's hash ignores what the longer one left in the shared buffer.
  EXPECT_EQ(skin.GetResources()->LoadText(u"Short"), IntToStr(TZCLHashBobJenkins::Calculate("abc", 3).AsInteger()));
  TZEPHSEProjectCheckSum sum;
  sum.Update(&skin);
  EXPECT_TRUE(sum.Matches(&skin));
  // Renaming leaves the stored content alone, so the mismatch shows that the checksum depends on
  // the names as well.
  skin.GetFiles()->Rename(u"Short", u"Other", sfkText);
  EXPECT_FALSE(sum.Matches(&skin));
}

}  // namespace
