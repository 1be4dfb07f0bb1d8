/*
 * Connects a tree-list engine to one data controller and carries its state across changes of
 * controller or structure. Each change runs as a bracket: DataControllerDetaching saves the
 * bookmark, opens an update and empties the view, then DataControllerAttached closes the update
 * and restores the bookmark. SetDataController swaps the controller between the two halves, while
 * StructureChanged runs both on the same controller and then refreshes.
 */
#include "zeph/datalibrary/ZDL.UI.Views.h"

#include "rtl/RTL.Classes.Notifications.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"

void ZDLLoadBitmapTexture(TZCLResourceTexture* Texture, const String& ID, StringView Name, Integer Frames,
                          TZCLStretchMode Mode, bool Horizontal, const TRect& Margins, const TRect& ContentOffsets) {
  // The texture holds its own copy: the item a skin's theme names by ID is never written.
  try {
    Texture->InitializeFromResource(ID, nullptr, Name, ContentOffsets, Margins, Frames,
                                    Horizontal ? ilHorizontal : ilVertical, Mode);
  } catch (const Exception&) {
  }
}

TZDLCustomViewSubClass::TZDLCustomViewSubClass(TComponent* AOwner) : TZCLTreeListSubClass(AOwner) {
  // Notification only drops a removed data controller.
  DeclareRemovalNotification(this);
}

HRESULT TZDLCustomViewSubClass::QueryInterface(const TGUID& IID, void** Obj) {
  if (::detail::QueryInterfaceTable<IZDLCustomView, IZDLDataControllerStructureChangeListener>(this, IID, Obj))
    return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

void TZDLCustomViewSubClass::BeforeDestruction() {
  // Detached while the engine is whole: the outgoing state still reaches the controller.
  SetDataController(nullptr);
  inherited::BeforeDestruction();
}

void TZDLCustomViewSubClass::SetDataController(TZDLDataController* Value) {
  if (Value == FDataController) return;
  try {
    // Runs while FDataController is still the outgoing controller, so the bookmark is saved there.
    // The restore at the end reads from the incoming one.
    DataControllerDetaching();
    if (FDataController) {
      FDataController->RemoveFreeNotification(this);
      FDataController->RemoveListener(AsListener());
      FDataController = nullptr;
    }
    if (Value) {
      // The new controller's update stays open until the view is fully registered with it, and is
      // closed on the failure path too.
      Value->BeginUpdate();
      try {
        FDataController = Value;
        Value->AddListener(AsListener());
        Value->FreeNotification(this);
      } catch (...) {
        Value->EndUpdate();
        throw;
      }
      Value->EndUpdate();
    }
  } catch (...) {
    DataControllerAttached();
    throw;
  }
  DataControllerAttached();
}

TZDLField* TZDLCustomViewSubClass::FieldByName(StringView Name) const {
  return FDataController ? FDataController->FieldByName(Name) : nullptr;
}

void TZDLCustomViewSubClass::RefreshData() {
  // The view's own refresh runs even without a controller; only the reload of data needs one.
  DoRefresh();
  if (FDataController) FDataController->Refresh();
}

void TZDLCustomViewSubClass::StructureChanged() {
  DataControllerDetaching();
  DataControllerAttached();
  RefreshData();
}

void TZDLCustomViewSubClass::SaveBookmark() {
  // An empty view writes nothing, so a bookmark saved earlier survives a detach that comes before
  // any rows have loaded.
  if (!FDataController || !GetRootNode() || !GetRootNode()->GetChildrenList() ||
      GetRootNode()->GetChildrenList()->GetCount() == 0)
    return;
  FDataController->GetBookmarks()->Add(ClassName(), BookmarkCreate());
}

void TZDLCustomViewSubClass::RestoreBookmark() {
  if (!FDataController) return;
  TMemoryStream* stream = FDataController->GetBookmarks()->Get(ClassName());
  if (!stream) return;
  FViewFlags |= ViewFlagRestoring;
  try {
    // Writing or an earlier restore can leave the position at the end of the stream, so reading
    // starts from a rewind.
    stream->SetPosition(0);
    BookmarkRestore(stream);
  } catch (...) {
    // An unreadable state is dropped: the view keeps what the restore had built.
  }
  FViewFlags &= ~ViewFlagRestoring;
}

void TZDLCustomViewSubClass::RemoveBookmark() {
  if (FDataController) FDataController->GetBookmarks()->Remove(ClassName());
}

void TZDLCustomViewSubClass::DataControllerDetaching() {
  FViewFlags |= ViewFlagSwitching;
  // Must come before Clear: once the nodes are gone SaveBookmark returns without saving.
  SaveBookmark();
  BeginUpdate();
  Clear();
  GetColumns()->Clear();
}

void TZDLCustomViewSubClass::DataControllerAttached() {
  // Ends the update begun in DataControllerDetaching, so the two methods must be called in pairs.
  // The switching flag is cleared last and therefore still reads as set during the restore.
  EndUpdate();
  RestoreBookmark();
  FViewFlags &= ~ViewFlagSwitching;
}

void TZDLCustomViewSubClass::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FDataController) SetDataController(nullptr);
}

void TZDLCustomViewSubClass::Localize(const String& Section) {
  FLocalizationSection = Section;
  inherited::Localize(Section);
}

void TZDLCustomViewSubClass::InvalidateRect(const TRect& R) {
  if (InvalidateLock == 0) inherited::InvalidateRect(R);
}

void TZDLCustomViewSubClass::ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item) {
  SaveBookmark();
  inherited::ConfigSave(Ini, Section, Item);
}
