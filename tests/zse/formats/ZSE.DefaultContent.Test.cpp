// The built-in default skin ("SKIN") and the default content packages that converters insert
// ("ZCSP"): written by this program when ZEPHSE_WRITE_DEFAULT_CONTENT names the resources folder
// (then rebuild to embed them), otherwise checked as embedded.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/formats/ZSE.Formats.Converters.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// A small image: Frames frames of W x H laid out vertically, a frame colour and a lighter inside.
void AddImage(TZSESkinFiles* Files, const String& Name, Integer W, Integer H, Integer Frames, TZCLPixel32 Color) {
  std::vector<TZCLPixel32> pixels(static_cast<size_t>(W * H * Frames));
  for (Integer f = 0; f < Frames; ++f)
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x) {
        TZCLPixel32 p = Color;
        const bool edge = x == 0 || y == 0 || x == W - 1 || y == H - 1;
        if (!edge) {
          // The sum is made as a wider integer and held at 255 before it goes back to a byte, so a
          // bright colour can't wrap to dark. A red of 60 becomes 84 in the first frame and 108 in
          // the second.
          p.R = static_cast<Byte>(std::min(255, p.R + 24 * (f + 1)));
          p.G = static_cast<Byte>(std::min(255, p.G + 24 * (f + 1)));
          p.B = static_cast<Byte>(std::min(255, p.B + 24 * (f + 1)));
        }
        // Frame f starts f * H rows down: for 12 x 12 frames the second one begins at index 12 *
        // 12 = 144.
        pixels[static_cast<size_t>((f * H + y) * W + x)] = p;
      }
  TOwned<TZCLSkinImage> image(Create<TZCLSkinImage>(), &Free);
  image->LoadFromBits(pixels.data(), W, H * Frames);
  image->SetLayout(ilVertical);
  image->SetFrameCount(Frames);
  image->SetMargins(TRect(2, 2, 2, 2));
  Files->Add(Name, sfkImage, [&](TStream* Stream) { image->SaveToStream(*Stream); });
}

void AddText(TZSESkinFiles* Files, const String& Name, TZSESkinFileKind Kind, const String& Text) {
  Files->Add(Name, Kind, IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(StringView(Text))));
}

// A skin control: its image properties ("<name>.<property>"), its place (anchors, margins, size)
// and any further properties as they are written.
struct TControl {
  // The layouts below fill these fields by position, so their order is part of how the struct is
  // used; a new field belongs at the end.
  String Class;
  String Name;
  std::vector<String> Skins;
  String Anchors, Margins, Size;
  String More;
};

// One node of a layout tree. ItemXml writes the tree as markup and CollectImages walks the same
// tree for image names, so a texture added here reaches both the layout and the package. Fields
// are filled by position here too.
struct TItem {
  String Name;
  String Class;
  std::vector<String> Textures;  // property names whose images are "<item>.<property>"
  std::vector<TItem> Items;
  std::vector<TControl> Controls;
  String Alignment;  // laTop when empty
  String More;       // further properties as they are written
};

// Builds the link between a property and its image: for the owner lyfClose and the name Skin the
// value is "lyfClose.Skin". CollectImages must build the same name, or the layout would ask for an
// image the package doesn't hold.
String ImageProperties(const String& Owner, const std::vector<String>& Names) {
  String xml;
  for (const String& t : Names) xml += u"<property name=\"" + t + u"\" value=\"" + Owner + u"." + t + u"\"/>";
  return xml;
}

// Writes an item and, by calling itself, everything below it; only the root gets the tag "layout".
// Names and More go in unescaped, so they must already be valid markup.
String ItemXml(const TItem& Item, bool Root) {
  String xml = String(Root ? u"<layout" : u"<item") + u" class=\"" + Item.Class + u"\" name=\"" + Item.Name + u"\">";
  if (!Item.Textures.empty() || !Item.Alignment.empty() || !Item.More.empty()) {
    xml += u"<properties>";
    if (!Item.Alignment.empty()) xml += u"<property name=\"Alignment\" value=\"" + Item.Alignment + u"\"/>";
    xml += ImageProperties(Item.Name, Item.Textures) + Item.More + u"</properties>";
  }
  if (!Item.Items.empty()) {
    xml += u"<items>";
    for (const TItem& child : Item.Items) xml += ItemXml(child, false);
    xml += u"</items>";
  }
  if (!Item.Controls.empty()) {
    xml += u"<controls>";
    for (const TControl& c : Item.Controls)
      xml += u"<control class=\"" + c.Class + u"\" name=\"" + c.Name + u"\"><properties>" +
             u"<property name=\"PlaceInfo\" anchors=\"" + c.Anchors + u"\" margins=\"" + c.Margins + u"\" Size=\"" +
             c.Size + u"\"/>" + ImageProperties(c.Name, c.Skins) + c.More + u"</properties></control>";
    xml += u"</controls>";
  }
  return xml + (Root ? u"</layout>" : u"</item>");
}

// Every image the layout names.
void CollectImages(const TItem& Item, std::vector<String>& Names) {
  // Own textures come first, then those of the controls, then the children. AddLayout takes the
  // colour and the frame count from the position, so another order changes the images.
  for (const String& t : Item.Textures) Names.push_back(Item.Name + u"." + t);
  for (const TControl& control : Item.Controls)
    for (const String& t : control.Skins) Names.push_back(control.Name + u"." + t);
  for (const TItem& child : Item.Items) CollectImages(child, Names);
}

// Stores the layout as a document and one generated image for each name in it, so a tree with n
// images adds n + 1 files.
void AddLayout(TZSESkinFiles* Files, const String& Name, const TItem& Root, TZCLPixel32 Color) {
  AddText(Files, Name, sfkDocument, ItemXml(Root, true));
  std::vector<String> images;
  CollectImages(Root, images);
  for (size_t i = 0; i < images.size(); ++i) {
    TZCLPixel32 c = Color;
    // The cast keeps the low byte. In the library, which starts at 60, image 66 would be 60 + 198
    // = 258 and gets a red of 2; this changes the shade and nothing else.
    c.R = static_cast<Byte>(c.R + 3 * i);
    AddImage(Files, images[i], 12, 12, 1 + static_cast<Integer>(i % 3), c);
  }
}

// The lyrics window: the shadow and the content are containers; the content holds the lyrics
// area (the text in a scroll view, the scroll bar in a container beside it, bound to the view) and
// the title bar's buttons and caption as its own controls.
TItem LyricsLayout() {
  TItem text{u"lyfTrackLyricsView", u"ScrollView", {}, {}, {}, u"laClient"};
  text.Controls.push_back({u"TextDisplayEx", u"lyfTrackLyrics", {u"Skin"}, u"1,1,1,1", u"6,6,4,6", u"0,0",
                           u"<property name=\"Layout\" value=\"MultiLine\"/>"});
  TItem scrollBar{u"lyfTrackLyricsScrollbarArea", u"Container", {}, {}, {}, u"laRight",
                  u"<property name=\"SizeMinimal\" value=\"16,0\"/>"};
  // The scroll bar and the view are tied by name: Source has to repeat the name of the text item
  // above.
  scrollBar.Controls.push_back({u"ScrollBarVertical", u"lyfTrackLyricsScrollbar",
                                {u"Skin", u"SkinThumb", u"SkinButtonUp", u"SkinButtonDown"}, u"1,1,1,1",
                                u"0,6,4,6", u"12,0",
                                u"<property name=\"Bindings\"><link Source=\"lyfTrackLyricsView\" "
                                u"SourcePin=\"ScrollBarVert\" TargetPin=\"Action\"/></property>"});
  // Below the title bar, which the content's own controls make.
  TItem area{u"lyfLyricsArea", u"Texture", {u"Texture", u"TextureCover"}, {scrollBar, text}, {}, u"laClient",
             u"<property name=\"AlignmentMargins\" value=\"4,32,4,4\"/>"};
  TItem content{u"lyfContent", u"Container", {u"Texture", u"TextureCover"}, {area}, {}, u"laClient"};
  content.Controls = {
      {u"Button", u"lyfQTE", {u"Skin"}, u"0,1,1,0", u"0,6,32,0", u"20,20", {}},
      {u"Button", u"lyfClose", {u"Skin"}, u"0,1,1,0", u"0,6,8,0", u"20,20", {}},
      {u"TextDisplay", u"lyfTitle", {u"Skin"}, u"1,1,1,0", u"10,6,60,0", u"0,20", {}},
  };
  TItem shadow{u"lyfShadow", u"Container", {u"Texture"}, {content}, {}, u"laClient",
               u"<property name=\"SizeMinimal\" value=\"320,400\"/>"};
  // The tree names 13 images: 1 for the shadow, 2 for the content, 2 for the area, 4 for the
  // scroll bar, 1 for the text and 3 for the title bar. With the layout that makes the 14 files
  // the test counts.
  return TItem{u"LyricsFrame", u"Layout", {}, {shadow}, {}, {}};
}

// Four groups of nine parts, with two textures on each part and on the group itself, make 4 * 10 *
// 2 = 80 images; the shadow adds one and the extra items three. Item names are joined from prefix
// and part, such as MLTable and Header. A group is copied into the root, so its parts are added
// before that.
TItem LibraryLayout() {
  TItem root{u"clfShadow", u"Texture", {u"Texture"}, {}, {}};
  const Char* prefixes[] = {u"clf", u"li", u"MLGroupingTree", u"MLTable"};
  const Char* parts[] = {u"Header",   u"Content", u"Footer",  u"Toolbar", u"Pane",
                         u"Splitter", u"Border",  u"Caption", u"Status"};
  for (const Char* prefix : prefixes) {
    TItem group{String(prefix) + u"Area", u"Texture", {u"Texture", u"TextureCover"}, {}, {}};
    for (const Char* part : parts)
      group.Items.push_back({String(prefix) + part, u"Texture", {u"Texture", u"TextureCover"}, {}, {}});
    root.Items.push_back(group);
  }
  // Three more images give the 84 of the window: the grouping tree's and the table's bars.
  root.Items.back().Items.push_back({u"MLTableScrollBar", u"Texture", {u"Texture"}, {}, {}});
  root.Items.back().Items.push_back({u"MLGroupingTreeScrollBar", u"Texture", {u"Texture"}, {}, {}});
  root.Items.back().Items.push_back({u"liLibraryContentClientTreePane", u"Texture", {u"Texture"}, {}, {}});
  return root;
}

// The rows follow GLanguages, and the columns give the keys: column 0 is written as key 1, column
// 12 as key 13. A text that moves to another column gets another key, and the tests expect fixed
// ones, such as 7 for the grouping tree.
const Char* const GLanguageTexts[4][13] = {
    {u"MENU", u"Music Library", u"Playlist", u"Unknown", u"Card View", u"Table View", u"Grouping Tree - Show / Hide ",
     u"Visualizations", u"ALBUM ART", u"MUSIC LIBRARY", u"PLAYLIST", u"VISUALIZATION", u"View"},
    {u"MENU", u"Libreria musicale", u"Playlist", u"Sconosciuto", u"Vista a schede", u"Vista a tabella",
     u"Albero dei gruppi - Mostra / Nascondi ", u"Visualizzazioni", u"COPERTINA", u"LIBRERIA MUSICALE", u"PLAYLIST",
     u"VISUALIZZAZIONE", u"Vista"},
    {u"MENU", u"Biblioteka muzyczna", u"Playlista", u"Nieznany", u"Widok kart", u"Widok tabeli",
     u"Drzewo grupowania - Pokaż / Ukryj ", u"Wizualizacje", u"OKŁADKA", u"BIBLIOTEKA MUZYCZNA", u"PLAYLISTA",
     u"WIZUALIZACJA", u"Widok"},
    {u"МЕНЮ", u"Фонотека", u"Плейлист", u"Неизвестно", u"Карточки", u"Таблица",
     u"Дерево группировки - Показать / Скрыть ", u"Визуализации", u"ОБЛОЖКА", u"ФОНОТЕКА", u"ПЛЕЙЛИСТ", u"ВИЗУАЛИЗАЦИЯ",
     u"Вид"},
};
const Char* const GLanguages[4] = {u"English", u"Italian", u"Polish", u"Russian"};

// The package form of the converters' default content, deflated.
std::vector<Byte> PackContent(TZSESkinFiles* Files) {
  TOwned<TMemoryStream> plain(Create<TMemoryStream>(), &Free);
  // The plain form is a count and then, for each file, its name with the length in front, the size
  // of its data, one kind byte and the data. ReadResourcePackage takes them in the same order, so
  // both sides have to change together.
  StreamWriteInteger(plain.get(), Files->GetCount());
  for (Integer i = 0; i < Files->GetCount(); ++i) {
    TZSESkinFile* file = Files->GetItem(i);
    StreamWriteStringWithLength(plain.get(), file->GetName());
    TStream* data = file->GetData()->LockStream();
    StreamWriteInteger(plain.get(), static_cast<Integer>(data->GetSize()));
    const Byte kind = file->GetKind();
    plain->WriteBuffer(&kind, 1);
    data->SetPosition(0);
    StreamCopyAll(plain.get(), data);
    file->GetData()->UnlockStream();
  }
  // size goes in as the room available, the worst case from compressBound, and compress2 sets it
  // to the bytes really written, so the buffer is cut to that afterwards.
  uLongf size = compressBound(static_cast<uLong>(plain->GetSize()));
  std::vector<Byte> packed(size);
  compress2(packed.data(), &size, static_cast<const Bytef*>(plain->GetMemory()), static_cast<uLong>(plain->GetSize()),
            9);
  packed.resize(size);
  return packed;
}

void MakeLibraryContent(TZSESkinFiles* Files) {
  AddLayout(Files, u"MusicLibraryFrame", LibraryLayout(), TZCLPixel32{60, 50, 40, 255});
  for (int l = 0; l < 4; ++l) {
    TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory(), &Free);
    for (int k = 0; k < 13; ++k) ini->WriteString(u"SkinCustoms", IntToStr(k + 1), GLanguageTexts[l][k]);
    Files->Add(GLanguages[l], sfkIni, [&](TStream* Stream) { ini->SaveToStreamUTF16(Stream); });
  }
}

// No language files are added here: the step from 400 to 450 writes the caption into the Russian
// and English files of the skin.
void MakeLyricsContent(TZSESkinFiles* Files) {
  AddLayout(Files, u"LyricsFrame", LyricsLayout(), TZCLPixel32{70, 40, 40, 255});
}

void WriteBytes(const String& FileName, const std::vector<Byte>& Data) {
  TFileStream file(FileName, fmCreate);
  file.WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
}

// First checks what the builders make, then writes the packages if asked, and last reads the
// embedded ones back. A count that differs only in the last part means the embedded packages are
// older than the layouts above.
TEST(DefaultContent, ConverterPackagesHoldTheirFiles) {
  TOwned<TZSESkin> library(Create<TZSESkin>(), &Free);
  TOwned<TZSESkin> lyrics(Create<TZSESkin>(), &Free);
  MakeLibraryContent(library->GetFiles());
  MakeLyricsContent(lyrics->GetFiles());
  // 84 images, the layout and four language files.
  EXPECT_EQ(library->GetFiles()->GetCount(), 89);
  EXPECT_EQ(lyrics->GetFiles()->GetCount(), 14);

  // The checks further down still read the packages built into this program, not the files written
  // here.
  if (const char* folder = std::getenv("ZEPHSE_WRITE_DEFAULT_CONTENT")) {
    const String base = UTF8ToString(folder) + u"/";
    ForceDirectories(base + u"ZCSP");
    WriteBytes(base + u"ZCSP/DEFAULT-MLW.bin", PackContent(library->GetFiles()));
    WriteBytes(base + u"ZCSP/DEFAULT-LYRICSBOX.bin", PackContent(lyrics->GetFiles()));
  }
  for (const auto& [name, count] : {std::pair<const Char*, Integer>{u"DEFAULT-MLW", 89}, {u"DEFAULT-LYRICSBOX", 14}}) {
    // The skip leaves the whole test, so the code after the loop can count on both packages being
    // there.
    if (!ResourceExists(nullptr, name, u"ZCSP")) GTEST_SKIP() << "the default content is not embedded yet";
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    TResourceStream resource(nullptr, name, u"ZCSP");
    TZSESkinConverter450::ReadResourcePackage(&resource, skin->GetFiles());
    EXPECT_EQ(skin->GetFiles()->GetCount(), count) << StringToUTF8(name);
  }
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  TResourceStream resource(nullptr, u"DEFAULT-MLW", u"ZCSP");
  TZSESkinConverter450::ReadResourcePackage(&resource, skin->GetFiles());
  TOwned<TZCLIniFile> english(TZCLIniFile::CreateInMemory(), &Free);
  ASSERT_TRUE(skin->GetResources()->LoadIniFile(u"English", english.get()));
  // The space at the end of the text must survive the trip through the ini file.
  EXPECT_EQ(english->ReadString(u"SkinCustoms", u"7", u""), u"Grouping Tree - Show / Hide ");
  EXPECT_EQ(english->ReadString(u"SkinCustoms", u"13", u""), u"View");

  // The windows' layouts load into the engine.
  TResourceStream lyricsResource(nullptr, u"DEFAULT-LYRICSBOX", u"ZCSP");
  TZSESkinConverter450::ReadResourcePackage(&lyricsResource, skin->GetFiles());
  // The packages hold no schema, so one is added whose form names match the layout documents.
  AddText(skin->GetFiles(), u"Schema", sfkDocument,
          u"<skin><forms><form name=\"MusicLibraryFrame\"/><form name=\"LyricsFrame\"/></forms></skin>");
  // The next test uses the manager too, so the skin is unloaded at the end. The checks in between
  // are EXPECT, which don't leave the test before that.
  SkinManager()->LoadFromSkin(skin.get());
  EXPECT_NE(SkinManager()->FindObject(u"MLTableScrollBar"), nullptr);
  EXPECT_NE(SkinManager()->FindObject(u"lyfLyricsArea"), nullptr);
  SkinManager()->UnloadSkin();
}

TEST(DefaultContent, BuiltInSkinLoads) {
  if (const char* folder = std::getenv("ZEPHSE_WRITE_DEFAULT_CONTENT")) {
    // The engine builds the default skin: one main window with an empty layout.
    SkinManager()->UnloadSkin();
    TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
    SkinManager()->LoadFromSkin(empty.get());
    SkinManager()->CreateForm(u"ZEPHMainForm");
    TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
    SkinManager()->GetDetails()->SetName(u"Default");
    SkinManager()->GetDetails()->SetAuthor(u"ZEPHSE");
    SkinManager()->SaveToSkin(skin.get());
    TFileStream file(UTF8ToString(folder) + u"/RCDATA/SKIN.zcs5", fmCreate);
    TZSESkinFormatZCS5::StaticClass()->Save(&file, skin.get(), nullptr);
    SkinManager()->UnloadSkin();
  }
  if (!ResourceExists(nullptr, u"SKIN", u"RCDATA")) GTEST_SKIP() << "the default skin is not embedded yet";
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  // A package with nothing set is what makes the manager load the built-in skin.
  TZSESkinManager::LoadFromPackage(TZSESkinPackage(), skin.get());
  EXPECT_EQ(skin->GetDetails()->GetVersion().Number, 500);
  EXPECT_EQ(skin->GetDetails()->GetName(), u"Default");
  TZSESkinFile* schema = nullptr;
  EXPECT_TRUE(skin->GetFiles()->Find(u"Schema", sfkDocument, schema));
}

}  // namespace
