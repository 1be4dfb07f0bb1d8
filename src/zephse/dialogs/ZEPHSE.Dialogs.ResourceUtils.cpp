/*
 * Walks a skin's resources and changes them in bulk: one helper repoints references from one ID to
 * another, the other moves inline values into shared repository items and links to them.
 * ProcessResource gets one resource at a time, and the base helper holds the repository's item
 * collection in an update for its whole lifetime. Auto-population picks an adapter by the
 * resource's class, which supplies the new item's name, the test for nothing to share, and the
 * linking.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceUtils.h"

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

class TColorAdapter : public TZEPHSEAutoPopulateAdapter {
 public:
  // Colours are named after their value, so equal colours meet under one name.
  String MakeID(TZCLResource* Resource, const String&) const override {
    return u"Skin." + TAlphaColorHelper::ToString(static_cast<TZCLResourceColor*>(Resource)->GetValue());
  }
  // Fully transparent black draws nothing.
  bool IsEmpty(TZCLResource* Resource) const override {
    // Only the value 0 counts: 0x00FFFFFF is just as transparent but still gets an item.
    return static_cast<TZCLResourceColor*>(Resource)->GetValue() == 0;
  }
};

class TFontAdapter : public TZEPHSEAutoPopulateAdapter {
 public:
  // The linked font takes every value from its master.
  bool LinkTo(TZCLResource* Resource, const String& ID) const override {
    // The base class links first; if the ID does not resolve, the font's AssignedValues are not
    // cleared.
    if (!TZEPHSEAutoPopulateAdapter::LinkTo(Resource, ID)) return false;
    SetSetProp(Resource, u"AssignedValues", u"[]");
    return true;
  }
};

class TTextureAdapter : public TZEPHSEAutoPopulateAdapter {
 public:
  // A texture that was never given an image: one empty 96-DPI slot.
  bool IsEmpty(TZCLResource* Resource) const override {
    TZCLSkinImageSet* set = static_cast<TZCLResourceTexture*>(Resource)->GetImageSet();
    if (!set) return true;
    if (set->GetCount() != 1) return false;
    TZCLSkinImageSetItem* item = set->GetItem(0);
    // One zero dimension is enough, so 0 x 16 is empty, while a blank slot at another DPI is not.
    return item->GetDPI() == 96 && (item->GetWidth() == 0 || item->GetHeight() == 0);
  }
};

const TColorAdapter GColorAdapter;
const TFontAdapter GFontAdapter;
const TTextureAdapter GTextureAdapter;

}  // namespace

// ---- editing helper ---------------------------------------------------------------------------

TZEPHSEResourceEditingHelper::TZEPHSEResourceEditingHelper(TZSESkinTheme* ARepository) : FRepository(ARepository) {
  // Needs a live repository that outlives the helper, since the destructor closes this update.
  FRepository->GetItems()->BeginUpdate();
}

TZEPHSEResourceEditingHelper::~TZEPHSEResourceEditingHelper() { FRepository->GetItems()->EndUpdate(); }

// ---- rename -----------------------------------------------------------------------------------

TZEPHSEResourceManagerRenameHelper::TZEPHSEResourceManagerRenameHelper(TZSESkinTheme* ARepository, const String& AOldID,
                                                                       const String& ANewID)
    : TZEPHSEResourceEditingHelper(ARepository), FOldID(AOldID), FNewID(ANewID) {}

// The three checks are independent, as a font or texture can refer to the old ID both as its own
// ID and as its colour.
void TZEPHSEResourceManagerRenameHelper::ProcessResource(TZCLResource* Resource, const String&) {
  if (Resource->GetID() == FOldID) Resource->SetID(FNewID);
  if (auto* font = dynamic_cast<TZCLResourceFont*>(Resource); font && font->GetColorID() == FOldID)
    font->SetColorID(FNewID);
  if (auto* texture = dynamic_cast<TZSETexture*>(Resource); texture && texture->GetColorID() == FOldID)
    texture->SetColorID(FNewID);
}

// ---- auto-populate ----------------------------------------------------------------------------

String TZEPHSEAutoPopulateAdapter::MakeID(TZCLResource*, const String& Path) const { return u"Skin." + Path; }

bool TZEPHSEAutoPopulateAdapter::LinkTo(TZCLResource* Resource, const String& ID) const {
  Resource->SetID(ID);
  return Resource->GetReference() != nullptr;
}

TZEPHSEResourceManagerAutoPopulateHelper::TZEPHSEResourceManagerAutoPopulateHelper(TZSESkinTheme* ARepository)
    : TZEPHSEResourceEditingHelper(ARepository), FAdapters(Create<TZCLClassMap<const TZEPHSEAutoPopulateAdapter*>>()) {
  FAdapters->Add(TZCLResourceColor::StaticClass(), &GColorAdapter);
  FAdapters->Add(TZCLResourceFont::StaticClass(), &GFontAdapter);
  FAdapters->Add(TZCLResourceTexture::StaticClass(), &GTextureAdapter);
}

TZEPHSEResourceManagerAutoPopulateHelper::~TZEPHSEResourceManagerAutoPopulateHelper() { Free(FAdapters); }

String TZEPHSEResourceManagerAutoPopulateHelper::UniqueID(const String& ID) {
  // If Skin.A is taken, the first try is Skin.A-0000000000000001. The counter is never reset, so
  // the next clash, even for another ID, goes on from 2.
  String result = ID;
  while (FRepository->GetItems()->FindItem(result)) result = ID + u"-" + IntToHex(++FCollisions, 16);
  return result;
}

// The search for an equal item comes before the empty test, so an empty value still links when the
// repository already has its equal and stays inline otherwise.
void TZEPHSEResourceManagerAutoPopulateHelper::ProcessResource(TZCLResource* Resource, const String& Path) {
  if (IsLinked(Resource)) return;
  const TZEPHSEAutoPopulateAdapter* adapter = nullptr;
  if (!FAdapters->TryGetValue(Resource, adapter)) return;
  String target = FindRepositoryName(FRepository, Resource);
  if (target.empty() && !adapter->IsEmpty(Resource)) {
    target = UniqueID(adapter->MakeID(Resource, Path));
    // The value is copied in before linking, so the ID resolves to a filled item and later
    // resources of equal value can find this one instead of adding another.
    TZCLResourceCollectionItem* item = FRepository->GetItems()->AddItem(target, Resource->ClassType());
    item->GetItemResource()->Assign(Resource);
  }
  if (target.empty()) return;
  if (!adapter->LinkTo(Resource, target))
    throw EInvalidOperation(Format(u"Master resource was not found for %s", {Path}));
}
