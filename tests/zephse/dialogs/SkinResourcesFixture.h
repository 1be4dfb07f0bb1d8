/*
 * Tests get holders from Holder and typed theme entries from Item or ColorItem, and can compare
 * the stored form through SavedXML. The theme is shared between tests, so SetUp notes how many
 * entries it has and TearDown cuts the list back to that number. This relies on new entries being
 * added at the end.
 */
#pragma once
// A skin object with an inline colour, font and skin texture, owned by the skin manager so that
// the skin walks reach it and resolving IDs through the theme as skin controls do, and the theme's repository items
// that a test adds, removed again on tear-down.

#include <gtest/gtest.h>

#include <vector>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"

class TTestSkinHolder : public TComponent, public IZCLResourceProvider {
  ZCL_CLASS(TTestSkinHolder, TComponent)
  RTL_INTERFACES(TComponent, IZCLResourceProvider)
 public:
  explicit TTestSkinHolder(TComponent* AOwner) : TComponent(AOwner) {
    FColor = Create<TZCLResourceColor>(this);
    FFont = Create<TZCLResourceFont>(this);
    FTexture = Create<TZSETexture>(this);
  }
  ~TTestSkinHolder() override {
    Free(FColor);
    Free(FFont);
    Free(FTexture);
  }
  static void DeclareProperties(TClassDeclaration<TTestSkinHolder>& D) {
    D.Property(u"Color", &TTestSkinHolder::GetColor, &TTestSkinHolder::SetColor);
    D.Property(u"Font", &TTestSkinHolder::GetFont, &TTestSkinHolder::SetFont);
    D.Property(u"Texture", &TTestSkinHolder::GetTexture, &TTestSkinHolder::SetTexture);
  }
  // Asks the theme anew on each call and keeps nothing, so an entry added or deleted in between is
  // seen at once.
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override {
    return SkinManager()->GetTheme()->GetResource(ID, ResourceClass, Sender);
  }
  TZCLResourceColor* GetColor() const { return FColor; }
  // Copies into the holder's own object, whose pointer stays the same for the holder's whole life.
  void SetColor(TZCLResourceColor* V) { FColor->Assign(V); }
  TZCLResourceFont* GetFont() const { return FFont; }
  void SetFont(TZCLResourceFont* V) { FFont->Assign(V); }
  TZSETexture* GetTexture() const { return FTexture; }
  void SetTexture(TZSETexture* V) { FTexture->Assign(V); }

 private:
  TZCLResourceColor* FColor;
  TZCLResourceFont* FFont;
  TZSETexture* FTexture;
};

class SkinResourcesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterProperties<TTestSkinHolder>(); }
  void TearDown() override {
    // Holders go first, so none is left linked to an entry deleted below. A test must not free a
    // holder itself, or it would be freed twice here.
    for (TTestSkinHolder* h : Holders) Free(h);
    TZCLResourceCollectionItems* items = Theme()->GetItems();
    // With 3 kept entries and 5 present, indexes 4 and 3 are deleted. The cast matters when
    // KeptItems is 0: i ends at -1, which an unsigned comparison would take for a huge number, and
    // the loop would run on.
    for (Integer i = items->GetCount() - 1; i >= Integer(KeptItems); --i) items->Delete(i);
  }
  void SetUp() override { KeptItems = Theme()->GetItems()->GetCount(); }

  static TZSESkinTheme* Theme() { return SkinManager()->GetTheme(); }
  TTestSkinHolder* Holder(const String& Name) {
    auto* h = Create<TTestSkinHolder>(SkinManager());
    h->SetName(Name);
    Holders.push_back(h);
    return h;
  }
  template <class T>
  static T* Item(const String& ID) {
    // The entry is created from T's own class, which is what makes the cast valid. It needs no
    // record for tear-down, since its position past KeptItems marks it.
    return static_cast<T*>(Theme()->GetItems()->Add(ID, T::StaticClass()));
  }
  static TZCLResourceColor* ColorItem(const String& ID, TAlphaColor Value) {
    auto* c = Item<TZCLResourceColor>(ID);
    c->SetValue(Value);
    return c;
  }
  // The repository as the skin file stores it.
  static String SavedXML() {
    // Document and schema are built afresh on each call, so two results differ only if the theme
    // changed in between.
    TZCLXMLDocument doc;
    TZSESchema schema;
    Theme()->SaveToXML(&schema, &doc);
    TStringStream stream;
    doc.SaveToStream(&stream, TZCLXMLDocumentFormat::Default());
    return stream.GetDataString();
  }
  static Integer ItemCount() { return Theme()->GetItems()->GetCount(); }

  std::vector<TTestSkinHolder*> Holders;
  size_t KeptItems = 0;
};
