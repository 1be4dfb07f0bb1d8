/*
 * Converts a skin between its in-memory list of files and a folder tree that can be edited by
 * hand. Export writes each skin file to the subfolder for its kind, optionally turning layered
 * images into a PNG plus an XML document of sizing parameters, then adds the preview and the
 * notes. Import clears the skin, reads the same folders back by extension, and then rebuilds the
 * details from what it has just read. The image helper joins both directions: its published
 * properties name the XML attributes, so what SaveParams writes is what LoadParams looks for.
 */
#include "zephse/project/ZEPHSE.Project.Folders.h"

#include <algorithm>

#include "os/OS.Files.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"

namespace {

// Kinds without a case here land in the root of the folder. Import has a matching list of folders
// and extensions, so a change here needs one there for the file to be read back.
String SubFolderOf(TZSESkinFileKind Kind) {
  switch (Kind) {
    case sfkImage:
    case sfkImageSet:
      return u"Images/";
    case sfkFont:
      return u"Fonts/";
    case sfkIni:
      return u"Langs/";
    case sfkScript:
      return u"Scripts/";
    default:
      return String();
  }
}

// Both kinds of slash count on every platform. Only the exact names "." and ".." are refused, so
// "..a.png" passes.
bool LeavesFolder(const String& FileName) {
  return FileName.empty() || FileName == u"." || FileName == u".." || FileName.find_first_of(u"/\\") != String::npos;
}

// Adds the files directly inside Folder whose extension is listed; the list must be in lower case,
// as the file's extension is lowered before the comparison. A folder that is missing or has no
// entries adds nothing.
void ReadFolder(TZSESkin* Skin, const String& Folder, std::initializer_list<const Char*> Extensions) {
  TSearchRec rec;
  if (FindFirst(Folder + u"*", faAnyFile, rec) != 0) return;
  TScopeGuard close([&] { FindClose(rec); });
  do {
    if (rec.Attr & faDirectory) continue;
    const String ext = LowerCase(ExtractFileExt(rec.Name));
    bool wanted = false;
    for (const Char* e : Extensions) wanted = wanted || ext == e;
    if (!wanted) continue;
    const String path = Folder + rec.Name;
    if (ext == u".png") {
      TObjectHolder<TZSESkinImageHelper> image(Create<TZSESkinImageHelper>());
      // An image without pixels was exported as an empty file.
      if (rec.Size > 0) image->LoadFromFile(path);
      // "Images/Button.png" takes its parameters from "Images/Button.xml". Without that document
      // the image keeps the parameters it had after loading.
      const String params = ChangeFileExt(path, u".xml");
      if (FileExists(params)) image->LoadParams(params);
      // The resource is saved under the bare name, "Button" for "Button.png", because the skin
      // doesn't store it as a PNG file.
      Skin->GetResources()->SaveImage(ChangeFileExt(rec.Name, u""), image.Get());
      continue;
    }
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    Skin->GetFiles()->AddFromStream(rec.Name, &file, file.GetSize());
  } while (FindNext(rec) == 0);
}

}  // namespace

// ---- TZSESkinImageHelper ------------------------------------------------------------------------

TZSESkinImageHelper::TZSESkinImageHelper()
    : FContentOffsets(Create<TZCLRect>()), FMargins(Create<TZCLRect>()), FTiledAreas(Create<TZCLRect>()) {}

TZSESkinImageHelper::~TZSESkinImageHelper() {
  Free(FTiledAreas);
  Free(FMargins);
  Free(FContentOffsets);
}

// The names are the attribute names in the parameter document, so a renamed property no longer
// finds its value in folders already exported. Order matters too: with the mask flag true and the
// mode 2, the flag first sets mode 1 and the mode then sets 2; the other way round the flag would
// put it back to 1. The three rectangles have no setter, since they are changed through the object
// the getter returns.
void TZSESkinImageHelper::DeclareProperties(TClassDeclaration<TZSESkinImageHelper>& D) {
  using T = TZSESkinImageHelper;
  D.Property(u"Layout", &T::GetLayoutValue, &T::SetLayoutValue);
  D.Property(u"AllowColoration", &T::GetAllowColoration, &T::SetAllowColoration);
  D.Property(u"ContentOffsets", &T::GetContentOffsetsRect);
  D.Property(u"FrameCount", &T::GetFrameCount, &T::SetFrameCount);
  D.Property(u"HitTestMask", &T::GetHitTestMaskEnabled, &T::SetHitTestMaskEnabled);
  D.Property(u"HitTestMaskFrameIndex", &T::GetHitTestMaskFrameIndex, &T::SetHitTestMaskFrameIndex);
  D.Property(u"HitTestMaskMode", &T::GetHitTestMaskModeValue, &T::SetHitTestMaskModeValue);
  D.Property(u"Margins", &T::GetMarginsRect);
  D.Property(u"StretchMode", &T::GetStretchModeValue, &T::SetStretchModeValue);
  D.Property(u"TiledAreas", &T::GetTiledAreasRect);
  D.Property(u"TiledAreasMode", &T::GetTiledAreasModeValue, &T::SetTiledAreasModeValue);
  D.Property(u"SizingMode", &T::GetSizingModeValue, &T::SetSizingModeValue);
}

// Out-of-range ordinals from a hand-edited file take the nearest valid value.
void TZSESkinImageHelper::SetLayoutValue(Integer Value) { SetLayout(TZCLSkinImageLayout(Value != 0)); }
// A mode of 9 becomes 2 and a mode of -4 becomes 0.
void TZSESkinImageHelper::SetHitTestMaskModeValue(Integer Value) {
  SetHitTestMask(TZCLSkinImageHitTestMode(std::clamp(Value, 0, 2)));
}
void TZSESkinImageHelper::SetStretchModeValue(Integer Value) {
  SetStretchMode(TZCLStretchMode(std::clamp(Value, 0, 2)));
}
void TZSESkinImageHelper::SetTiledAreasModeValue(Integer Value) {
  SetTiledAreasMode(TZCLSkinImageTiledAreasMode(Value != 0));
}
void TZSESkinImageHelper::SetSizingModeValue(Integer Value) {
  SetSizingMode(TZCLSkinImageSizingMode(std::clamp(Value, 0, 2)));
}

// The tiled areas only borrow the rectangle's four numbers: a first section at 5 of size 10 and a
// second at 30 of size 8 become (5, 10, 30, 8), so Right and Bottom are no edges here.
void TZSESkinImageHelper::FillRects() {
  FContentOffsets->SetValue(GetContentOffsets());
  FMargins->SetValue(GetMargins());
  const TZCLSkinImageTiledAreas areas = GetTiledAreas();
  FTiledAreas->SetValue(TRect(areas.Area1Start, areas.Area1Size, areas.Area2Start, areas.Area2Size));
}

// Writes all three rectangles to the image, including those nobody changed, so FillRects must have
// run first.
void TZSESkinImageHelper::ApplyRects() {
  SetContentOffsets(FContentOffsets->GetValue());
  SetMargins(FMargins->GetValue());
  const TRect areas = FTiledAreas->GetValue();
  SetTiledAreas({areas.Left, areas.Top, areas.Right, areas.Bottom});
}

void TZSESkinImageHelper::SaveParams(const String& FileName) {
  RegisterPropertiesLazily<TZSESkinImageHelper>();
  FillRects();
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  TZCLXMLAttributes* attributes = document->Add(u"image")->GetAttributes();
  std::vector<PPropInfo> props;
  TRTTI::GetPropList(this, props);
  for (PPropInfo prop : props) {
    // Only class properties are asked for an object; for the others the cast gets null and the
    // value is written as plain text.
    if (auto* rect = dynamic_cast<TZCLRect*>(prop->PropType->Kind == tkClass ? GetObjectProp(this, prop) : nullptr))
      attributes->AddString(prop->Name, zcRectToString(rect->GetValue()));
    else
      attributes->AddString(prop->Name, TRTTI::GetPropValueAsString(this, prop));
  }
  document->SaveToFile(FileName);
}

void TZSESkinImageHelper::LoadParams(const String& FileName) {
  RegisterPropertiesLazily<TZSESkinImageHelper>();
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  document->LoadFromFile(FileName);
  // The root element holds the parameters, whatever its name ("image" is what the export writes).
  if (TZCLXMLNode* node = document->GetCount() > 0 ? document->GetNode(0) : nullptr) {
    // An attribute for the margins alone makes ApplyRects write the offsets and tiled areas as
    // well; filling them first makes those writes carry the image's own values.
    FillRects();
    TZCLXMLAttributes* attributes = node->GetAttributes();
    std::vector<PPropInfo> props;
    TRTTI::GetPropList(this, props);
    // In declaration order: the layout before the frame count, the mask flag before its mode,
    // the margins before the sizing mode (a rectangle reaches the image at once).
    for (PPropInfo prop : props) {
      // The loop follows the properties, not the attributes, so an unknown attribute in the
      // document is ignored.
      if (!attributes->Exists(prop->Name)) continue;
      const String value = attributes->GetValue(prop->Name);
      if (auto* rect = dynamic_cast<TZCLRect*>(prop->PropType->Kind == tkClass ? GetObjectProp(this, prop) : nullptr)) {
        rect->SetValue(zcStringToRect(value));
        ApplyRects();
      } else {
        TRTTI::SetPropValueFromString(this, prop, value);
      }
    }
  }
}

void TZEPHSEExportHelper::Export(TZSESkin* Skin, const String& Folder, bool ImagesAsPNG,
                                 const TZCLProgressEvent& Progress) {
  TZSESkinFiles* files = Skin->GetFiles();
  const Integer count = files->GetCount();
  for (Integer i = 0; i < count; ++i) {
    TZSESkinFile* file = files->GetItem(i);
    const String fileName = file->GetFileName();
    String path = Folder + SubFolderOf(file->GetKind()) + fileName;
    // The name is tested first, so a refused one creates no directory.
    if (LeavesFolder(fileName) || !ForceDirectories(ExtractFilePath(path)))
      throw Exception(Format(u"%s: can't create path for \"%s\"", {StaticClass()->ClassName(), path}));
    // The stream stays locked while the file is written, and both the normal path and the catch
    // block unlock it exactly once.
    TStream* data = file->GetData()->LockStream();
    try {
      data->SetPosition(0);
      bool written = false;
      // Image sets are a kind of their own and are copied as they are, even when PNG is asked for.
      if (ImagesAsPNG && file->GetKind() == sfkImage) {
        TObjectHolder<TZSESkinImageHelper> image(Create<TZSESkinImageHelper>());
        image->LoadFromStream(*data);
        // A PNG holds no image without pixels: such an image keeps its own form, which the
        // import reads back as it is.
        if (!image->Empty()) {
          // The path changes only once the image is known to have pixels, so the raw copy below
          // still uses the original name. "Button.img" gives "Button.png" and "Button.xml".
          path = ChangeFileExt(path, u".png");
          image->SaveToFile(path, TZCLImageFormatPNG::Class());
          image->SaveParams(ChangeFileExt(path, u".xml"));
          written = true;
        }
        image.Reset();
        // Loading the image moved the stream's position, and the raw copy must start at the first
        // byte again.
        data->SetPosition(0);
      }
      if (!written) {
        TFileStream target(path, fmCreate);
        target.CopyFrom(data, data->GetSize());
      }
    } catch (...) {
      file->GetData()->UnlockStream();
      throw;
    }
    file->GetData()->UnlockStream();
    // With four files the reports are 25, 50, 75 and 100; the preview and the notes are written
    // after the last one. A skin without files reports nothing and never divides by zero.
    if (Progress) Progress(nullptr, static_cast<Single>((i + 1) * 100.0 / count));
  }
  TZSESkinDetails* details = Skin->GetDetails();
  if (!details->GetPreview()->GetEmpty()) {
    TFileStream preview(Folder + u"Preview.bmp", fmCreate);
    details->GetPreview()->SaveToStream(preview);
  }
  TObjectHolder<TZCLStringList> notes(Create<TZCLStringList>());
  notes->Add(details->GetAuthor());
  notes->Add(details->GetName());
  // The author and the name take one line each, even when empty, so the description begins on the
  // third line, where Import expects it.
  notes->SetText(notes->GetText() + details->GetDescription());
  TFileStream target(Folder + u"Notes.txt", fmCreate);
  zcStreamWriteText(&target, notes->GetText(), TEncoding::GetUTF8(), true);
}

// The old contents are gone before the first file is read, so an exception on the way leaves the
// skin partly filled.
void TZEPHSEImportHelper::Import(TZSESkin* Skin, const String& Folder) {
  Skin->Clear();
  // Each pass covers one folder without its subfolders. The parameter documents in "Images/" are
  // not listed there, so they reach the skin only through their PNG and not as files of their own.
  ReadFolder(Skin, Folder, {u".xml", u".bmp", u".txt"});
  ReadFolder(Skin, Folder + u"Fonts/", {u".ttf"});
  ReadFolder(Skin, Folder + u"Images/", {u".png", u".img", u".imgset"});
  ReadFolder(Skin, Folder + u"Langs/", {u".lng"});
  ReadFolder(Skin, Folder + u"Scripts/", {u".script"});
  TZSESkinDetails* details = Skin->GetDetails();
  // The disk is only asked whether the preview exists; the picture itself comes from the skin's
  // resources, so this has to follow the pass over the root folder.
  if (FileExists(Folder + u"Preview.bmp")) Skin->GetResources()->LoadBitmap(u"Preview", details->GetPreview());
  if (FileExists(Folder + u"Notes.txt")) {
    TObjectHolder<TZCLStringList> notes(Create<TZCLStringList>());
    notes->LoadFromFile(Folder + u"Notes.txt");
    // Each Delete moves the next line to index 0, so the count is checked again before the name. A
    // file with a single line sets the author, leaves the name alone and gives an empty
    // description.
    if (notes->GetCount() > 0) {
      details->SetAuthor(notes->GetStrings(0));
      notes->Delete(0);
    }
    if (notes->GetCount() > 0) {
      details->SetName(notes->GetStrings(0));
      notes->Delete(0);
    }
    details->SetDescription(notes->GetText());
  }
  details->SetVersion(TZSESkinVersion());
  TZCLXMLDocument* schema = Skin->GetResources()->LoadDocument(u"Schema");
  // A "skin" element without a "target" attribute gives version 350; without the element the
  // default version set above remains.
  if (TZCLXMLNode* skin = schema->FindNode(u"skin"))
    details->SetVersion(TZSESkinVersion(Word(skin->GetAttributes()->GetValueAsInteger(u"target", 350))));
  // The loaded document belongs to the caller and is freed here, after its last node has been
  // used.
  Free(schema);
}
