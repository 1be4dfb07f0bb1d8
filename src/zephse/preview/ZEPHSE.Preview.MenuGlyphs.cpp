/*
 * Runs a dialog that edits the glyph strip of a menu style: the user picks a texture resource or
 * an image for one DPI, loads, saves, resets or clears it, and sees the glyphs beside their
 * command names. Execute copies the texture's images into FImageSet and copies them back only on
 * OK. FCurrentImage points into that set, and a change of the set runs ImageSetChanged, which
 * looks the pointer up again and calls UpdateState to refresh buttons, lists, scroll range and
 * preview. FFilling is set while code fills or selects in the combo boxes, so that their select
 * handlers ignore it.
 */
#include "zephse/preview/ZEPHSE.Preview.MenuGlyphs.h"

#include <algorithm>
#include <functional>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {
// Null without a skin manager or theme, so the caller checks before looking up a resource.
TZCLCustomResourceCollection* SkinResources() {
  TZSEManager* manager = SkinManager();
  return manager ? manager->GetTheme() : nullptr;
}
}  // namespace

// Cuts a strip into square frames along its longer side. An image 16 wide and 864 high becomes 54
// frames stacked vertically, and one of 40 by 16 becomes 2 side by side, the remaining 8 pixels
// being dropped by the division.
void MenuGlyphsLayoutFrames(TZCLSkinImage* Image) {
  if (!Image) return;
  const Integer width = Image->GetWidth(), height = Image->GetHeight();
  // Layout and frame count change together, so listeners do not see the new direction with the old
  // count.
  Image->BeginUpdate();
  // An empty image takes this branch, which also keeps a zero side out of the division below.
  if (Image->Empty() || width <= 0 || height <= 0) {
    Image->SetFrameCount(1);
  } else {
    Image->SetLayout(height >= width ? ilVertical : ilHorizontal);
    Image->SetFrameCount(std::max(width, height) / std::min(width, height));
  }
  Image->EndUpdate();
}

// The image set and the style are created before any control, because UpdateState and the preview
// read both.
TZEPHSEPropertyEditorMenuImagesForm::TZEPHSEPropertyEditorMenuImagesForm(TComponent* AOwner)
    : TZCLLocalizableForm(AOwner), FImageSet(Create<TZCLSkinImageSet>()), FStyle(Create<TZCLStylePopupMenu>(nullptr)) {
  SetName(u"ZEPHSEPropertyEditorMenuImagesForm");
  SetCaption(u"Context Menu");
  SetPosition(poMainFormCenter);
  SetClientWidth(384);
  SetClientHeight(461);
  // The constraints apply to the whole window and the sizes above to its client area, so they
  // leave 16 and 39 pixels for the frame.
  GetConstraints()->SetMinWidth(400);
  GetConstraints()->SetMinHeight(500);

  Background = PlaceAligned<TZEPHBackground>(this, this, u"Background", 0, 0, 384, 461, alClient);
  // Every button placed on the background joins its footer: the dialog's own controls sit on a
  // panel of their own, between the header and the footer.
  pnlContent = PlaceAligned<TZCLPanel>(this, Background, u"pnlContent", 10, 60, 364, 349, alClient);
  pnlContent->SetBorders({});
  pnlContent->SetTransparent(true);
  gbResources =
      PlaceControl<TZCLGroupBox>(this, pnlContent, u"gbResources", 0, 0, 364, 56, TAnchors{akLeft, akTop, akRight});
  gbResources->SetCaption(LangGet(u"ZEPHFontPickerForm", u"gbResources", u"Resource"));
  cbResources =
      PlaceControl<TZCLComboBox>(this, gbResources, u"cbResources", 10, 22, 344, 23, TAnchors{akLeft, akTop, akRight});
  cbResources->OnSelect = {this, &TZEPHSEPropertyEditorMenuImagesForm::cbResourcesSelect};
  // UpdateState finds this button as item 0 of the box, so it has to stay the first one added.
  cbResources->GetButtons()->Add(u"+")->OnClick = {this, &TZEPHSEPropertyEditorMenuImagesForm::bNewResourceClick};

  cbImageSet =
      PlaceControl<TZCLComboBox>(this, pnlContent, u"cbImageSet", 0, 63, 364, 23, TAnchors{akLeft, akTop, akRight});
  cbImageSet->OnSelect = {this, &TZEPHSEPropertyEditorMenuImagesForm::cbImageSetSelect};
  cbImageSet->GetButtons()->Add(u"+")->OnClick = {this, &TZEPHSEPropertyEditorMenuImagesForm::bAddDPIClick};
  cbImageSet->GetButtons()->Add(u"-")->OnClick = {this, &TZEPHSEPropertyEditorMenuImagesForm::bDeleteDPIClick};

  // The left group holds its place at the lower left when the dialog is resized, while Remove,
  // Cancel and OK follow the right edge.
  const TAnchors left{akLeft, akBottom}, right{akRight, akBottom};
  bImlLoad = PlaceCaptioned<TZCLButton>(this, pnlContent, u"bImlLoad", 0, 324, 70, 25, u"Load", left);
  bImlLoad->OnClick = {this, &TZEPHSEPropertyEditorMenuImagesForm::bImlLoadClick};
  bImlSave = PlaceCaptioned<TZCLButton>(this, pnlContent, u"bImlSave", 75, 324, 70, 25, u"Save", left);
  bImlSave->OnClick = {this, &TZEPHSEPropertyEditorMenuImagesForm::bImlSaveClick};
  bImlReset = PlaceCaptioned<TZCLButton>(this, pnlContent, u"bImlReset", 150, 324, 70, 25, u"Reset", left);
  bImlReset->OnClick = {this, &TZEPHSEPropertyEditorMenuImagesForm::bImlResetClick};
  bImlRemove = PlaceCaptioned<TZCLButton>(this, pnlContent, u"bImlRemove", 294, 324, 70, 25, u"Remove", right);
  bImlRemove->OnClick = {this, &TZEPHSEPropertyEditorMenuImagesForm::bImlRemoveClick};

  // The preview's 344 pixels and the scroll bar's 20 fill the panel's width of 364. Both start at
  // 93 and are 224 high, which leaves 7 pixels above the buttons at 324.
  pbPreview = PlaceControl<TZCLPaintBox>(this, pnlContent, u"pbPreview", 0, 93, 344, 224,
                                         TAnchors{akLeft, akTop, akRight, akBottom});
  pbPreview->OnPaint = {this, &TZEPHSEPropertyEditorMenuImagesForm::pbPreviewPaint};
  sbScroll =
      PlaceControl<TZCLScrollBar>(this, pnlContent, u"sbScroll", 344, 93, 20, 224, TAnchors{akTop, akRight, akBottom});
  sbScroll->SetKind(sbVertical);
  sbScroll->OnScroll = {this, &TZEPHSEPropertyEditorMenuImagesForm::sbScrollScroll};

  // The footer takes the buttons placed on the background and fills from the right in that
  // order: Cancel outermost, OK beside it.
  bCancel = PlaceDialogButton(this, Background, u"bCancel", 301, 429, 78, 25, u"Cancel", mrCancel, right);
  bOK = PlaceDialogButton(this, Background, u"bOK", 218, 429, 78, 25, u"OK", mrOk, right);

  // The menu style as the skin has it, resolved against the skin's resources.
  if (TZSEManager* manager = SkinManager())
    if (manager->GetTheme()) {
      FStyle->Assign(manager->GetTheme()->GetStyleMenu());
      FStyle->SetCollection(manager->GetTheme());
    }
  // The density has to be set before UpdateState runs, since the scroll range is computed from the
  // style's item height.
  FStyle->SetTargetDPI(GetCurrentPPI());
  FillResourcesBox();
  FCurrentImage = FImageSet->Get(96);
  // The handler is attached once the controls, the style and the resource list exist, as
  // ImageSetChanged uses them all. The call below then shows the initial state.
  FImageSet->OnChange = {this, &TZEPHSEPropertyEditorMenuImagesForm::ImageSetChanged};
  UpdateState();
}

TZEPHSEPropertyEditorMenuImagesForm::~TZEPHSEPropertyEditorMenuImagesForm() {
  // Detached first, since a change reported while the set is being freed would run UpdateState
  // against a style that is already gone.
  FImageSet->OnChange = nullptr;
  Free(FStyle);
  Free(FImageSet);
}

// Works on a copy: a cancelled dialog leaves the texture's images and ID as they were. A null
// texture returns false without opening a dialog.
bool TZEPHSEPropertyEditorMenuImagesForm::Execute(TZCLResourceTexture* Texture, HWND OwnerWindow) {
  if (!Texture) return false;
  return ExecuteDialog<TZEPHSEPropertyEditorMenuImagesForm>(
      OwnerWindow,
      [&](TZEPHSEPropertyEditorMenuImagesForm* d) {
        // Selecting the ID does not load that resource's images, as SetResourceID holds FFilling.
        // The texture's own images are assigned next and are what the user starts from.
        d->SetResourceID(Texture->GetID());
        d->GetImageSet()->Assign(Texture->GetImageSet());
      },
      [&](TZEPHSEPropertyEditorMenuImagesForm* d, bool confirmed) {
        if (!confirmed) return;
        Texture->SetOverriden(true);
        Texture->GetImageSet()->Assign(d->GetImageSet());
        Texture->SetID(d->GetResourceID());
      });
}

void TZEPHSEPropertyEditorMenuImagesForm::DPIChanged() {
  inherited::DPIChanged();
  // The preview draws the style at the dialog's density.
  FStyle->SetTargetDPI(GetCurrentPPI());
  // The check covers a density change that arrives before the preview box is placed.
  if (pbPreview) pbPreview->Invalidate();
}

// Entry 0 stands for no resource, so it gives an empty ID, just as a selection of -1 does.
String TZEPHSEPropertyEditorMenuImagesForm::GetResourceID() const {
  const Integer index = cbResources->GetItemIndex();
  return index > 0 && index < cbResources->GetItems()->GetCount() ? cbResources->GetItems()->GetStrings(index)
                                                                  : String();
}

void TZEPHSEPropertyEditorMenuImagesForm::SetResourceID(const String& ID) {
  // An ID that is not in the list gives -1, which leaves nothing selected, and GetResourceID then
  // returns an empty string.
  const Integer index = ID.empty() ? 0 : cbResources->GetItems()->IndexOf(ID);
  FFilling = true;
  cbResources->SetItemIndex(index);
  FFilling = false;
  UpdateState();
}

// Row i names glyph i - 1 of the default list after the player's menu command that shows it
// (glyph 24: leaving the full-screen visualization).
String TZEPHSEPropertyEditorMenuImagesForm::RowText(Integer Row) {
  // clang-format off
  switch (Row) {
    // PaintPreview counts rows from 0 and passes row + 1, so its first row reads this case. Text
    // and glyph are matched by position alone: moving a case without moving the frame in the strip
    // puts the wrong name beside a glyph.
    case 1: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"1", u"Open Files");
    case 2: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"2", u"Open Folder");
    case 3: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"3", u"Add Files");
    case 4: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"4", u"Add Folder");
    case 5: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"5", u"Add URL");
    case 6: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"6", u"Open Playlist");
    case 7: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"7", u"Save Playlist");
    case 8: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"8", u"New Playlist");
    case 9: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"9", u"Close Playlist");
    case 10: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"10", u"Rename Playlist");
    case 11: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"11", u"Play");
    case 12: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"12", u"Pause");
    case 13: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"13", u"Stop");
    case 14: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"14", u"Previous Track");
    case 15: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"15", u"Next Track");
    case 16: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"16", u"Seek Backward");
    case 17: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"17", u"Seek Forward");
    case 18: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"18", u"Repeat");
    case 19: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"19", u"Shuffle");
    case 20: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"20", u"Volume Up");
    case 21: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"21", u"Volume Down");
    case 22: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"22", u"Mute");
    case 23: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"23", u"Equalizer");
    case 24: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"24", u"Sound Effects");
    case 25: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"25", u"Exit Full Screen");
    case 26: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"26", u"Full Screen Visualization");
    case 27: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"27", u"Next Visualization");
    case 28: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"28", u"Previous Visualization");
    case 29: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"29", u"Playback Queue");
    case 30: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"30", u"Add to Queue");
    case 31: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"31", u"Remove from Queue");
    case 32: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"32", u"Bookmarks");
    case 33: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"33", u"Add Bookmark");
    case 34: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"34", u"File Information");
    case 35: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"35", u"Find in Library");
    case 36: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"36", u"Open File Folder");
    case 37: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"37", u"Copy to Clipboard");
    case 38: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"38", u"Remove from Playlist");
    case 39: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"39", u"Delete File");
    case 40: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"40", u"Sort");
    case 41: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"41", u"Search");
    case 42: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"42", u"Music Library");
    case 43: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"43", u"Tag Editor");
    case 44: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"44", u"Audio Converter");
    case 45: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"45", u"Rating");
    case 46: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"46", u"Settings");
    case 47: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"47", u"Skins");
    case 48: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"48", u"Languages");
    case 49: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"49", u"Plugins");
    case 50: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"50", u"Hotkeys");
    case 51: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"51", u"Stay on Top");
    case 52: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"52", u"Minimize");
    case 53: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"53", u"About");
    case 54: return LangGet(u"ZEPHSEPropertyEditorMenuImages", u"54", u"Exit");
    // A row outside 1 to 54 has no name and is drawn without text.
    default: return String();
  }
  // clang-format on
}

// The item that FCurrentImage pointed to may have been replaced or deleted, so it is looked up
// again by the style's density. This also moves the selection away from an image the user had
// picked for another DPI.
void TZEPHSEPropertyEditorMenuImagesForm::ImageSetChanged(TObject*, TZCLPersistentChanges) {
  FCurrentImage = FImageSet->Get(FStyle->GetTargetDPI());
  UpdateState();
}

void TZEPHSEPropertyEditorMenuImagesForm::FillResourcesBox() {
  FFilling = true;
  TZEPHSEResourcesEditor::PopulateResources(cbResources, TZCLResourceTexture::StaticClass());
  FFilling = false;
}

void TZEPHSEPropertyEditorMenuImagesForm::FillImageSetBox() {
  FFilling = true;
  TZEPHSETextureEditorHelper::PopulateImageSetCombo(cbImageSet, FImageSet);
  // The items were just rebuilt, so the selection is restored by finding the current image among
  // them. If it is null or not listed, the box shows no selection.
  cbImageSet->SetItemIndex(cbImageSet->IndexOfObject(FCurrentImage));
  FFilling = false;
}

// Called after each change of the image, the resource or the set, and safe to repeat, as it
// derives everything from the current fields.
void TZEPHSEPropertyEditorMenuImagesForm::UpdateState() {
  const bool content = FCurrentImage && !FCurrentImage->Empty();
  bImlSave->SetEnabled(content);
  bImlRemove->SetEnabled(content);
  // A new resource can be created only while none is chosen.
  cbResources->GetButtons()->GetItem(0)->SetEnabled(GetResourceID().empty());
  FillImageSetBox();
  // At least 1, because PaintPreview divides the scroll offset by the same value and steps its
  // loop by it.
  const Integer item = std::max(1, FStyle->ItemHeight());
  const Integer page = pbPreview->GetHeight();
  sbScroll->SetEnabled(page < RowCount * item);
  // The range is in pixels, not rows, and the page is the visible height. The old position is cut
  // to the new total, as a smaller item height can shorten the list: with 50 rows going from 24 to
  // 20 pixels, a position of 1100 becomes 1000.
  sbScroll->SetScrollParams(0, RowCount * item, std::min(sbScroll->GetPosition(), RowCount * item), page);
  pbPreview->Invalidate();
}

// Loading from a file and resetting both go through here, so either way the new picture is cut
// into frames and the dialog refreshed. Load receives an image that already belongs to the set.
void TZEPHSEPropertyEditorMenuImagesForm::ReplaceCurrentImage(const std::function<void(TZCLSkinImage*)>& Load) {
  if (!FCurrentImage) {
    FImageSet->AddOrReplace(Create<TZCLSkinImageSetItem>(96));
    // Read back from the set, since adding the item can run ImageSetChanged, which sets
    // FCurrentImage by the style's density instead.
    FCurrentImage = FImageSet->Get(96);
  }
  // The load and the new layout reach the set's listeners as one change.
  FImageSet->BeginUpdate();
  // A failed load must end the update too, or the set would hold back its change notices from then
  // on. The exception then goes on to the caller.
  try {
    Load(FCurrentImage);
    MenuGlyphsLayoutFrames(FCurrentImage);
  } catch (...) {
    FImageSet->EndUpdate();
    throw;
  }
  FImageSet->EndUpdate();
  UpdateState();
}

void TZEPHSEPropertyEditorMenuImagesForm::LoadCurrentImage(const String& FileName) {
  TMemoryStream data;
  // The file is read before the set is touched, so when the read reports failure the current image
  // stays and no new item is added.
  if (ReadImageFile(FileName, data)) ReplaceCurrentImage([&](TZCLSkinImage* Image) { Image->LoadFromStream(data); });
}

void TZEPHSEPropertyEditorMenuImagesForm::ResetCurrentImage() {
  // The default strip comes from the program's own resources and replaces only the image of the
  // current DPI.
  ReplaceCurrentImage([](TZCLSkinImage* Image) {
    TResourceStream stream(u"DEFAULT_IMAGE_LIST", u"BITMAP");
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    Image->LoadFromBitmap(&bitmap);
  });
}

void TZEPHSEPropertyEditorMenuImagesForm::RemoveCurrentImage() {
  // The item stays in the set and only its picture goes. Removing the whole DPI entry is the work
  // of bDeleteDPIClick.
  if (FCurrentImage) FCurrentImage->Clear();
  UpdateState();
}

void TZEPHSEPropertyEditorMenuImagesForm::PaintPreview(TCanvas* Canvas, const TRect& R) {
  const Integer item = std::max(1, FStyle->ItemHeight());
  Canvas->GetFont()->Assign(GetFont());
  // Room for three digits and a space, measured once so that the row bodies line up whatever the
  // number.
  const Integer numberWidth = Canvas->TextWidth(u"000 ");
  // With no image there are no frames, and the rows still show their numbers and names.
  const Integer frames = FCurrentImage && !FCurrentImage->Empty() ? FCurrentImage->GetFrameCount() : 0;
  const Integer offset = sbScroll->GetPosition();
  // Starts at the row cut by the top edge. With an offset of 50 and items of 20 it begins 10
  // pixels above R at row 2, and it goes on until the bottom edge is covered, even beyond the last
  // row.
  for (Integer y = R.Top - offset % item, row = offset / item; y < R.Bottom; y += item, ++row) {
    const TRect line(R.Left, y, R.Right, y + item);
    const TRect body(R.Left + numberWidth, y, R.Right, y + item);
    FStyle->DrawBackground(Canvas, body, false);
    if (row >= RowCount) continue;  // empty item backgrounds below the last row
    const String number = IntToStr(row + 1) + u" ";
    // A clear brush lets the number be drawn without a filled box behind it.
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    // Aligned to the right: the trailing space of each number ends where the row body begins.
    Canvas->TextOut(line.Left + numberWidth - Canvas->TextWidth(number), y + (item - Canvas->TextHeight(number)) / 2,
                    number);
    // The glyph column is as wide as the row is high, so a glyph is centred in a square.
    const Integer gutter = item;
    FStyle->DrawItemText(Canvas, TRect(body.Left + gutter, body.Top, body.Right, body.Bottom), RowText(row + 1), 0,
                         false, false, true, false);
    // A strip with fewer frames than rows leaves the later rows without a glyph. In a row of 22
    // the 16-pixel glyph runs from 3 to 19 in both directions.
    if (row < frames)
      FCurrentImage->Draw(
          Canvas,
          TRect(body.Left + (gutter - 16) / 2, y + (item - 16) / 2, body.Left + (gutter + 16) / 2, y + (item + 16) / 2),
          row);
  }
}

void TZEPHSEPropertyEditorMenuImagesForm::cbResourcesSelect(TObject*) {
  if (FFilling) return;
  // Choosing a resource copies its images over the edited ones. The empty entry, an unknown ID or
  // a resource of another kind leaves them alone, and UpdateState still runs because the state of
  // the + button depends on the choice.
  const String id = GetResourceID();
  if (!id.empty())
    if (TZCLCustomResourceCollection* resources = SkinResources())
      if (auto* texture =
              dynamic_cast<TZCLResourceTexture*>(resources->GetResource(id, TZCLResourceTexture::StaticClass(), this)))
        FImageSet->Assign(texture->GetImageSet());
  UpdateState();
}

void TZEPHSEPropertyEditorMenuImagesForm::cbImageSetSelect(TObject*) {
  if (FFilling) return;
  const Integer index = cbImageSet->GetItemIndex();
  // The box index is used directly on the set, so the box has to list the images in the order of
  // the set.
  if (index >= 0 && index < FImageSet->GetCount()) FCurrentImage = FImageSet->GetItem(index);
  UpdateState();
}

void TZEPHSEPropertyEditorMenuImagesForm::bNewResourceClick(TObject*) {
  // The repository's own create step: it asks for the ID and the description.
  TZCLResourceCollectionItem* item = nullptr;
  if (!TZEPHSEResourcesEditor::ExecuteCreateNewResourceDialogEx(this, TZCLResourceTexture::StaticClass(), item))
    return;
  auto* texture = dynamic_cast<TZCLResourceTexture*>(item->GetItemResource());
  if (!texture) return;
  texture->SetOverriden(true);
  // The new resource receives the images as they are now, at once and not only when the dialog is
  // confirmed.
  texture->GetImageSet()->Assign(FImageSet);
  // The list is filled again first, because SetResourceID has to find the new ID in it.
  FillResourcesBox();
  SetResourceID(item->GetResourceID());
}

void TZEPHSEPropertyEditorMenuImagesForm::bAddDPIClick(TObject*) {
  TZSEScaleFactor factor = sf100;
  bool scale = false;
  if (!TZEPHSETextureScaleFactorSelector::Execute(GetCaption(), FImageSet, factor, scale, GetHandle())) return;
  // The first image of the set is the source for scaling and is taken before the new one is added.
  TZCLSkinImageSetItem* base = FImageSet->GetCount() > 0 ? FImageSet->GetItem(0) : nullptr;
  TZCLSkinImageSetItem* added = FImageSet->Add(ScaleFactorToDPI(factor));
  // Scaling needs the user's consent and a source with pixels that is not the added item itself.
  // Otherwise the new entry stays as Add made it.
  if (scale && base && base != added && !base->Empty()) TZEPHSETextureEditorHelper::AssignScaled(added, base);
  // Set last, since the changes above can run ImageSetChanged, which selects by the style's
  // density and not the image just added.
  FCurrentImage = added;
  UpdateState();
}

void TZEPHSEPropertyEditorMenuImagesForm::bDeleteDPIClick(TObject*) {
  const Integer index = cbImageSet->GetItemIndex();
  // No refresh is called here: the set's change notice runs ImageSetChanged, which replaces the
  // pointer to the deleted item and updates the dialog.
  if (index >= 0 && index < FImageSet->GetCount()) FImageSet->Delete(index);
}

void TZEPHSEPropertyEditorMenuImagesForm::bImlLoadClick(TObject*) {
  String fileName;
  if (SelectImageFile(fileName, GetHandle())) LoadCurrentImage(fileName);
}

void TZEPHSEPropertyEditorMenuImagesForm::bImlSaveClick(TObject*) {
  if (FCurrentImage) SaveImageToFile(FCurrentImage, GetHandle());
}

void TZEPHSEPropertyEditorMenuImagesForm::bImlResetClick(TObject*) { ResetCurrentImage(); }

void TZEPHSEPropertyEditorMenuImagesForm::bImlRemoveClick(TObject*) { RemoveCurrentImage(); }

void TZEPHSEPropertyEditorMenuImagesForm::pbPreviewPaint(TObject*) {
  PaintPreview(pbPreview->GetCanvas(), pbPreview->GetClientRect());
}

// PaintPreview reads the position from the scroll bar itself, so a repaint is enough to move the
// list.
void TZEPHSEPropertyEditorMenuImagesForm::sbScrollScroll(TObject*, TScrollCode, Integer&) { pbPreview->Repaint(); }

void TZEPHSEMenuImageListPropertyEditor::Execute() {
  // A property that holds no texture gives null here, and the dialog's Execute then returns
  // without opening.
  auto* texture = dynamic_cast<TZCLResourceTexture*>(GetObjectProp(GetInstance(), GetPropInfo()));
  TZEPHSEPropertyEditorMenuImagesForm::Execute(texture);
}

void ZEPHSEPreviewMenuGlyphsInitialization() {
  // The editor is bound to the property named Glyphs of the theme's menu style, not to texture
  // properties in general.
  TZCLPropertyEditors::Register(TypeInfo<TZCLResourceTexture*>(), TZSESkinThemeStyleMenu::StaticClass(), u"Glyphs",
                                TZEPHSEMenuImageListPropertyEditor::StaticClass());
}
