#include "zephse/project/ZEPHSE.Project.Folders.h"

#include "os/OS.Files.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

namespace {

String SubFolderOf(TZSESkinFileKind Kind) {
  switch (Kind) {
    case sfkImage:
    case sfkImageSet: return u"Images/";
    case sfkFont: return u"Fonts/";
    case sfkIni: return u"Langs/";
    case sfkScript: return u"Scripts/";
    default: return String();
  }
}

bool LeavesFolder(const String& FileName) {
  return FileName.empty() || FileName == u"." || FileName == u".." ||
         FileName.find_first_of(u"/\\") != String::npos;
}

String RectText(const TRect& R) {
  return IntToStr(R.Left) + u"," + IntToStr(R.Top) + u"," + IntToStr(R.Right) + u"," + IntToStr(R.Bottom);
}

TRect TextRect(const String& Text) {
  Integer v[4] = {};
  size_t at = 0;
  for (Integer& value : v) {
    const size_t end = std::min(Text.find(u',', at), Text.size());
    value = StrToIntDef(Text.substr(at, end - at), 0);
    at = end + 1;
    if (at > Text.size()) break;
  }
  return TRect(v[0], v[1], v[2], v[3]);
}

// The sizing parameters of an image, as attributes of the root element "image".
void SaveImageParams(TZCLSkinImage* Image, const String& FileName) {
  TZCLXMLDocument* document = Create<TZCLXMLDocument>();
  try {
    TZCLXMLAttributes* a = document->Add(u"image")->GetAttributes();
    a->AddInteger(u"Layout", Image->GetLayout());
    a->AddInteger(u"AllowColoration", Image->GetAllowColoration());
    a->AddString(u"ContentOffsets", RectText(Image->GetContentOffsets()));
    a->AddInteger(u"FrameCount", Image->GetFrameCount());
    a->AddInteger(u"HitTestMask", Image->GetHitTestMask() != 0);
    a->AddInteger(u"HitTestMaskFrameIndex", Image->GetHitTestMaskFrameIndex());
    a->AddInteger(u"HitTestMaskMode", Image->GetHitTestMask());
    a->AddString(u"Margins", RectText(Image->GetMargins()));
    a->AddInteger(u"StretchMode", Integer(Image->GetStretchMode()));
    const TZCLSkinImageTiledAreas areas = Image->GetTiledAreas();
    a->AddString(u"TiledAreas", IntToStr(areas.Area1Start) + u"," + IntToStr(areas.Area1Size) + u"," +
                                    IntToStr(areas.Area2Start) + u"," + IntToStr(areas.Area2Size));
    a->AddInteger(u"TiledAreasMode", Image->GetTiledAreasMode());
    a->AddInteger(u"SizingMode", Image->GetSizingMode());
    document->SaveToFile(FileName);
  } catch (...) {
    Free(document);
    throw;
  }
  Free(document);
}

void LoadImageParams(TZCLSkinImage* Image, const String& FileName) {
  TZCLXMLDocument* document = Create<TZCLXMLDocument>();
  try {
    document->LoadFromFile(FileName);
    if (TZCLXMLNode* node = document->FindNode(u"image")) {
      TZCLXMLAttributes* a = node->GetAttributes();
      Image->SetFrameCount(std::max(1, a->GetValueAsInteger(u"FrameCount", 1)));
      Image->SetLayout(TZCLSkinImageLayout(a->GetValueAsInteger(u"Layout", 0) != 0));
      Image->SetAllowColoration(a->GetValueAsInteger(u"AllowColoration", 1) != 0);
      Image->SetContentOffsets(TextRect(a->GetValueDef(u"ContentOffsets", String())));
      Image->SetMargins(TextRect(a->GetValueDef(u"Margins", String())));
      Image->SetHitTestMaskFrameIndex(a->GetValueAsInteger(u"HitTestMaskFrameIndex", -1));
      Image->SetHitTestMask(TZCLSkinImageHitTestMode(a->GetValueAsInteger(u"HitTestMaskMode", 0)));
      Image->SetStretchMode(TZCLStretchMode(a->GetValueAsInteger(u"StretchMode", 0)));
      const TRect areas = TextRect(a->GetValueDef(u"TiledAreas", String()));
      Image->SetTiledAreas({areas.Left, areas.Top, areas.Right, areas.Bottom});
      Image->SetTiledAreasMode(TZCLSkinImageTiledAreasMode(a->GetValueAsInteger(u"TiledAreasMode", 0) != 0));
      Image->SetSizingMode(TZCLSkinImageSizingMode(a->GetValueAsInteger(u"SizingMode", 0)));
    }
  } catch (...) {
    Free(document);
    throw;
  }
  Free(document);
}

void ReadFolder(TZSESkin* Skin, const String& Folder, std::initializer_list<const Char*> Extensions) {
  TSearchRec rec;
  if (FindFirst(Folder + u"*", faAnyFile, rec) != 0) return;
  do {
    if (rec.Attr & faDirectory) continue;
    const String ext = LowerCase(ExtractFileExt(rec.Name));
    bool wanted = false;
    for (const Char* e : Extensions) wanted = wanted || ext == e;
    if (!wanted) continue;
    const String path = Folder + rec.Name;
    if (ext == u".png") {
      TZCLSkinImage* image = Create<TZCLSkinImage>();
      try {
        // An image without pixels was exported as an empty file.
        if (rec.Size > 0) image->LoadFromFile(path);
        const String params = ChangeFileExt(path, u".xml");
        if (FileExists(params)) LoadImageParams(image, params);
        Skin->GetResources()->SaveImage(ChangeFileExt(rec.Name, u""), image);
      } catch (...) {
        Free(image);
        FindClose(rec);
        throw;
      }
      Free(image);
      continue;
    }
    try {
      TFileStream file(path, fmOpenRead | fmShareDenyNone);
      Skin->GetFiles()->AddFromStream(rec.Name, &file, file.GetSize());
    } catch (...) {
      FindClose(rec);
      throw;
    }
  } while (FindNext(rec) == 0);
  FindClose(rec);
}

}  // namespace

void TZEPHSEExportHelper::Export(TZSESkin* Skin, const String& Folder, bool ImagesAsPNG,
                                 const TZCLProgressEvent& Progress) {
  TZSESkinFiles* files = Skin->GetFiles();
  const Integer count = files->GetCount();
  for (Integer i = 0; i < count; ++i) {
    TZSESkinFile* file = files->GetItem(i);
    const String fileName = file->GetFileName();
    String path = Folder + SubFolderOf(file->GetKind()) + fileName;
    if (LeavesFolder(fileName) || !ForceDirectories(ExtractFilePath(path)))
      throw Exception(Format(u"%s: can't create path for \"%s\"", {StaticClass()->ClassName(), path}));
    TStream* data = file->GetData()->LockStream();
    try {
      data->SetPosition(0);
      bool written = false;
      if (ImagesAsPNG && file->GetKind() == sfkImage) {
        TZCLSkinImage* image = Create<TZCLSkinImage>();
        try {
          image->LoadFromStream(*data);
          // A PNG holds no image without pixels: such an image keeps its own form, which the
          // import reads back as it is.
          if (!image->Empty()) {
            path = ChangeFileExt(path, u".png");
            image->SaveToFile(path, TZCLImageFormatPNG::Class());
            SaveImageParams(image, ChangeFileExt(path, u".xml"));
            written = true;
          }
        } catch (...) {
          Free(image);
          throw;
        }
        Free(image);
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
    if (Progress) Progress(nullptr, static_cast<Single>((i + 1) * 100.0 / count));
  }
  TZSESkinDetails* details = Skin->GetDetails();
  if (!details->GetPreview()->GetEmpty()) {
    TFileStream preview(Folder + u"Preview.bmp", fmCreate);
    details->GetPreview()->SaveToStream(preview);
  }
  TZCLStringList* notes = Create<TZCLStringList>();
  try {
    notes->Add(details->GetAuthor());
    notes->Add(details->GetName());
    notes->SetText(notes->GetText() + details->GetDescription());
    TFileStream target(Folder + u"Notes.txt", fmCreate);
    zcStreamWriteText(&target, notes->GetText(), TEncoding::GetUTF8(), true);
  } catch (...) {
    Free(notes);
    throw;
  }
  Free(notes);
}

void TZEPHSEImportHelper::Import(TZSESkin* Skin, const String& Folder) {
  Skin->Clear();
  ReadFolder(Skin, Folder, {u".xml", u".bmp", u".txt"});
  ReadFolder(Skin, Folder + u"Fonts/", {u".ttf"});
  ReadFolder(Skin, Folder + u"Images/", {u".png", u".img", u".imgset"});
  ReadFolder(Skin, Folder + u"Langs/", {u".lng"});
  ReadFolder(Skin, Folder + u"Scripts/", {u".script"});
  TZSESkinDetails* details = Skin->GetDetails();
  if (FileExists(Folder + u"Preview.bmp")) Skin->GetResources()->LoadBitmap(u"Preview", details->GetPreview());
  if (FileExists(Folder + u"Notes.txt")) {
    TZCLStringList* notes = Create<TZCLStringList>();
    try {
      notes->LoadFromFile(Folder + u"Notes.txt");
      if (notes->GetCount() > 0) {
        details->SetAuthor(notes->GetStrings(0));
        notes->Delete(0);
      }
      if (notes->GetCount() > 0) {
        details->SetName(notes->GetStrings(0));
        notes->Delete(0);
      }
      details->SetDescription(notes->GetText());
    } catch (...) {
      Free(notes);
      throw;
    }
    Free(notes);
  }
  details->SetVersion(TZSESkinVersion());
  TZCLXMLDocument* schema = Skin->GetResources()->LoadDocument(u"Schema");
  if (TZCLXMLNode* skin = schema->FindNode(u"skin"))
    details->SetVersion(TZSESkinVersion(Word(skin->GetAttributes()->GetValueAsInteger(u"target", 350))));
  Free(schema);
}
