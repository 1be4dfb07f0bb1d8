/*
 * Publishes the first dialogs data module to be created through dmDialogsData() and finds its
 * images and scroll bars by component name at each call.
 */
#include "zeph/core/ZEPH.Core.DialogsData.h"

#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"

namespace {
TdmDialogsData* GDialogsData = nullptr;
}  // namespace

// Named before its stored form is read: other forms find it by this name.
TdmDialogsData::TdmDialogsData(TComponent* AOwner) : TDataModule(AOwner) {
  SetName(u"dmDialogsData");
  if (!GDialogsData) GDialogsData = this;
}

TdmDialogsData::~TdmDialogsData() {
  // Destroying a later module leaves the first one published.
  if (GDialogsData == this) GDialogsData = nullptr;
}

TCustomImageList* TdmDialogsData::GetSmallImages(TComponent* Control) {
  // A missing component, or one of another class, gives null, which is passed on to
  // GetReplacement.
  auto* list = dynamic_cast<TCustomImageList*>(FindComponent(u"ilSmall100"));
  return TZCLImageListReplacer::GetReplacement(list, Control);
}

TZCLCustomResourceCollection* TdmDialogsData::GetTinyScrollBars() {
  return dynamic_cast<TZCLCustomResourceCollection*>(FindComponent(u"TinyScrollBars"));
}

TdmDialogsData* dmDialogsData() { return GDialogsData; }

void DialogsDataInitialize() {
  RegisterPropertiesLazily<TdmDialogsData>();
  RegisterClasses({TdmDialogsData::StaticClass(), TZCLImageList::StaticClass(), TZCLResourceCollection::StaticClass()});
}
