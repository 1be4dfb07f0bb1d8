/*
 * Translates objects held by a skin's components (rectangles, sizes, colours, fonts, textures) to
 * and from nodes of the skin's XML. Each adapter keeps no state of its own: it names the class it
 * serves, receives the object and its node on every call, and hands nested properties back to the
 * schema. Resources have two forms, a compact text in the "value" attribute and a full set of
 * properties, and the resource adapter's Load picks between them. Textures go their own way,
 * because their image lives in the skin's resources and the node holds only a path or a link.
 * SchemaAdaptersInitialize makes the adapters known to the schema, and SchemaAdaptersFinalize
 * withdraws the same list.
 */
#include "zse/engine/ZSE.Schema.Adapters.h"

#include <span>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Set.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zse/engine/ZSE.Skins.h"

namespace {
// These names are part of the stored skin format: Load and Save share them, so changing one makes
// existing skins lose that attribute on loading.
const String SValue = u"value";
const String SLink = u"link";
const String SAllowColoration = u"AllowColoration";
const String SScalable = u"Scalable";

TZCLXMLAttributes* Attrs(TZCLXMLNode* Node) { return Node->GetAttributes(); }
// Loads read the texts in place: an element only read makes no attribute list nor string.
StringView Text(TZCLXMLNode* Node, StringView Name) { return Node->GetAttributeText(Name); }
// As TZCLXMLAttributes::GetValueAsDefaultBoolean.
TZCLBoolean DefaultBoolean(TZCLXMLNode* Node, StringView Name) {
  // A missing attribute gives Default, which stays distinct from a stored false; the texture's
  // colouring decision relies on that difference.
  const TZCLXMLAttribute* attribute = Node->FindAttribute(Name);
  if (!attribute) return TZCLBoolean::Default;
  return zcXMLStrToBool(attribute->ValueText()) ? TZCLBoolean::True : TZCLBoolean::False;
}

// In registration order.
std::span<const TZSESchemaClassAdapterClass> Adapters() {
  // Built on the first call; registering and unregistering both walk this array, so a new adapter
  // needs adding only here.
  static const TZSESchemaClassAdapterClass adapters[] = {TZSESchemaRectAdapter::StaticClass(),
                                                         TZSESchemaResourceAdapter::StaticClass(),
                                                         TZSESchemaResourceCollectionAdapter::StaticClass(),
                                                         TZSESchemaResourceColorAdapter::StaticClass(),
                                                         TZSESchemaResourceFontAdapter::StaticClass(),
                                                         TZSESchemaResourceTextureAdapter::StaticClass(),
                                                         TZSESchemaSizeAdapter::StaticClass()};
  return adapters;
}
}  // namespace

// ---- rectangles and sizes ----------------------------------------------------------------------

TClass TZSESchemaRectAdapter::AdaptedClass() { return TZCLRect::StaticClass(); }

// A rectangle equal to its own default counts as not stored, whatever that default is; zero is not
// special.
bool TZSESchemaRectAdapter::IsStored(Self, TObject* Object) {
  auto* rect = static_cast<TZCLRect*>(Object);
  return rect->GetValue() != rect->GetDefaultValue();
}

void TZSESchemaRectAdapter::Load(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*) {
  static_cast<TZCLRect*>(Object)->SetValue(zcStringToRect(Text(Node, SValue)));
}

void TZSESchemaRectAdapter::Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*, const String&) {
  Attrs(Node)->SetValueAsRect(SValue, static_cast<TZCLRect*>(Object)->GetValue());
}

TClass TZSESchemaSizeAdapter::AdaptedClass() { return TZCLSize::StaticClass(); }

bool TZSESchemaSizeAdapter::IsStored(Self, TObject* Object) {
  auto* size = static_cast<TZCLSize*>(Object);
  return size->GetValue() != size->GetDefaultValue();
}

void TZSESchemaSizeAdapter::Load(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*) {
  // A size is read with the point parser: X becomes the width and Y the height.
  const TPoint size = zcStringToPoint(Text(Node, SValue));
  static_cast<TZCLSize*>(Object)->SetValue(TSize(size.X, size.Y));
}

void TZSESchemaSizeAdapter::Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*, const String&) {
  Attrs(Node)->SetValueAsSize(SValue, static_cast<TZCLSize*>(Object)->GetValue());
}

// ---- resources ---------------------------------------------------------------------------------

TClass TZSESchemaResourceAdapter::AdaptedClass() { return TZCLResource::StaticClass(); }

void TZSESchemaResourceAdapter::Load(Self Class, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema) {
  // The presence of the attribute decides, not its content, so an empty "value" still goes to
  // LoadValue. The call goes through Class, so a colour or font reaches its own parser.
  if (Node->FindAttribute(SValue))
    Class->LoadValue(Object, Node, Schema);
  else
    Schema->LoadProperties(Object, Node);
}

void TZSESchemaResourceAdapter::Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema, const String&) {
  Schema->SaveProperties(Object, Node, String());
}

// A plain resource has no compact text to parse: children are loaded as properties, and a node
// without any leaves the object as it was.
void TZSESchemaResourceAdapter::LoadValue(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema) {
  if (Node->GetCount() > 0) Schema->LoadProperties(Object, Node);
}

TClass TZSESchemaResourceCollectionAdapter::AdaptedClass() { return TZCLResourceCollection::StaticClass(); }

TClass TZSESchemaResourceColorAdapter::AdaptedClass() { return TZCLResourceColor::StaticClass(); }

void TZSESchemaResourceColorAdapter::LoadValue(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema*) {
  auto* color = static_cast<TZCLResourceColor*>(Object);
  Integer value = 0;
  // The text is a signed 32-bit number, so opaque alpha colours are negative: -16777216 is
  // 0xFF000000, opaque black. Text that does not parse counts as 0.
  if (!TryStrToInt(Text(Node, SValue), value)) value = 0;
  // The same number means different colours in the two branches: 255 is red as a TColor, whose low
  // byte is red, but blue with zero alpha as a TAlphaColor.
  if (color->GetAllowAlpha())
    color->SetValue(static_cast<TAlphaColor>(value));
  else
    color->SetAsColor(value);
}

TClass TZSESchemaResourceFontAdapter::AdaptedClass() { return TZCLResourceFont::StaticClass(); }

void TZSESchemaResourceFontAdapter::LoadValue(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema) {
  // Both branches fill this temporary font, and the resource receives the result in one Assign at
  // the end.
  TObjectHolder<TFont> font(Create<TFont>());
  if (Node->GetCount() == 0) {
    String name;
    Integer color = 0, height = 0, style = 0;
    zcStringToFont(Text(Node, SValue), name, color, height, style);
    font->SetName(name);
    font->SetColor(color);
    font->SetHeight(height);
    // The style number is a bit mask of TFontStyle, of which only the low byte is kept: 3 sets
    // bits 0 and 1, bold and italic.
    const Byte styleBits = static_cast<Byte>(style);
    font->SetStyle(TFontStyles::FromBits(&styleBits, 1));
    const TZCLXMLAttribute* qualityText = Node->FindAttribute(u"Quality");
    // Quality is stored by its enumeration name. An absent attribute means fqDefault; an unknown
    // name gives a negative index, and the font keeps the quality it was created with.
    const Integer quality = GetEnumValue(ZclEnumTypeInfo(static_cast<const TFontQuality*>(nullptr)),
                                         qualityText ? qualityText->ValueText() : StringView(u"fqDefault"));
    if (quality >= 0) font->SetQuality(static_cast<TFontQuality>(quality));
  } else {
    // The platform font publishes nothing: the children go through a font resource, which
    // publishes the same names.
    TObjectHolder<TZCLResourceFont> source(Create<TZCLResourceFont>(nullptr));
    Schema->LoadProperties(source.Get(), Node);
    font->SetName(source->GetName());
    // The resource holds an alpha colour and TFont a TColor, so the alpha is dropped here.
    font->SetColor(TAlphaColorHelper::ToColor(source->GetColor()));
    font->SetHeight(source->GetHeight());
    font->SetStyle(source->GetStyle());
    font->SetQuality(source->GetQuality());
  }
  static_cast<TZCLResourceFont*>(Object)->Assign(font.Get());
}

TClass TZSESchemaResourceTextureAdapter::AdaptedClass() { return TZCLResourceTexture::StaticClass(); }

void TZSESchemaResourceTextureAdapter::Load(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema) {
  auto* texture = static_cast<TZCLResourceTexture*>(Object);
  // This view points into the node's own text, so the node must stay unchanged while it is used;
  // LoadImage gets a copy.
  const StringView value = Text(Node, SValue);
  if (!value.empty()) {
    texture->SetOverriden(true);
    if (TZSESkinResources* resources = Schema->GetResources())
      resources->LoadImage(String(value), texture->GetImageSet());
  }
  texture->SetID(String(Text(Node, SLink)));
  // Must run before the check below: it overwrites AllowColoration, and only a missing attribute
  // leaves Default for the image to settle. A stored true or false is kept.
  LoadOptions(texture, Node);
  // Only an image loaded here decides the colouring left in the default state; a texture with
  // neither link nor image stays as it was saved.
  if (!value.empty() && texture->GetOverriden() && texture->GetAllowColoration() == TZCLBoolean::Default)
    texture->SetAllowColoration(TZCLBooleanHelper::From(texture->IsImageColorationAllowed()));
}

void TZSESchemaResourceTextureAdapter::Save(Self, TObject* Object, TZCLXMLNode* Node, TZSESchema* Schema,
                                            const String& Path) {
  auto* texture = static_cast<TZCLResourceTexture*>(Object);
  // An overridden texture writes no link, since its own image replaces the linked one. With
  // StoreAll on, a linked texture writes both its link and its image.
  if (!texture->GetOverriden()) Attrs(Node)->SetValue(SLink, texture->GetID());
  if (texture->GetOverriden() || Schema->GetStoreAll()) {
    if (TZSESkinResources* resources = Schema->GetResources()) {
      // The image is stored under the same path that goes into "value", which is how Load finds it
      // again. Without resources neither is written, but the options below still are.
      resources->SaveImage(Path, texture->GetImageSet());
      Attrs(Node)->SetValue(SValue, Path);
    }
  }
  SaveOptions(texture, Node);
}

void TZSESchemaResourceTextureAdapter::LoadOptions(TObject* Object, TZCLXMLNode* Node) {
  auto* texture = static_cast<TZCLResourceTexture*>(Object);
  // An absent attribute resets the option to Default instead of keeping what the texture had
  // before.
  texture->SetAllowColoration(DefaultBoolean(Node, SAllowColoration));
  texture->SetScalable(DefaultBoolean(Node, SScalable));
}

void TZSESchemaResourceTextureAdapter::SaveOptions(TObject* Object, TZCLXMLNode* Node) {
  auto* texture = static_cast<TZCLResourceTexture*>(Object);
  Attrs(Node)->SetValueAsDefaultBoolean(SAllowColoration, texture->GetAllowColoration());
  Attrs(Node)->SetValueAsDefaultBoolean(SScalable, texture->GetScalable());
}

void SchemaAdaptersInitialize() {
  for (TZSESchemaClassAdapterClass adapter : Adapters()) SchemaRegisterClassAdapter(adapter);
}

void SchemaAdaptersFinalize() {
  for (TZSESchemaClassAdapterClass adapter : Adapters()) SchemaUnregisterClassAdapter(adapter);
}
