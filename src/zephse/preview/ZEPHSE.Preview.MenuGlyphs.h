#pragma once
// The menu-glyphs editor: the object inspector's dialog for the "Glyphs" texture of the skin's menu
// style. It edits a working copy of the texture's image set (load, save, reset to the default
// glyphs, remove) with a preview of the 54 glyph rows in the menu style, and gives the copy back
// on OK only.

#include <functional>

#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zeph/core/ZEPH.Core.Forward.h"

// Square frames: vertical when the image is at least as high as wide, as many as the longer side
// holds of the shorter; one frame for an empty image.
void MenuGlyphsLayoutFrames(TZCLSkinImage* Image);

class TZEPHSEPropertyEditorMenuImagesForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEPropertyEditorMenuImagesForm, TZCLLocalizableForm)
 public:
  static constexpr Integer RowCount = 54;

  explicit TZEPHSEPropertyEditorMenuImagesForm(TComponent* AOwner);
  ~TZEPHSEPropertyEditorMenuImagesForm() override;

  // The texture's resource identifier and image set go in; on OK they come back out. Returns
  // whether OK was chosen.
  static bool Execute(TZCLResourceTexture* Texture, HWND OwnerWindow = nullptr);

  TZCLSkinImageSet* GetImageSet() const { return FImageSet; }
  TZCLSkinImage* GetCurrentImage() const { return FCurrentImage; }
  // The chosen texture resource's identifier ("" for none).
  String GetResourceID() const;
  void SetResourceID(const String& ID);

  // The buttons' work, also for callers that have the file already.
  void LoadCurrentImage(const String& FileName);
  void ResetCurrentImage();
  void RemoveCurrentImage();
  // Paints the preview rows from the scroll offset: number, item background, text and glyph.
  void PaintPreview(TCanvas* Canvas, const TRect& R);
  // Row i's text: key i of the language section, "Glyph i" without one.
  static String RowText(Integer Row);

  TZCLComboBox* GetResourcesBox() const { return cbResources; }
  TZCLComboBox* GetImageSetBox() const { return cbImageSet; }
  TZCLScrollBar* GetScrollBar() const { return sbScroll; }
  TZCLButton* GetSaveButton() const { return bImlSave; }
  TZCLButton* GetRemoveButton() const { return bImlRemove; }
  TZEPHBackground* GetBackground() const { return Background; }
  // The menu style the preview draws with (its target DPI is the dialog's).
  TZCLStylePopupMenu* GetStyle() const { return FStyle; }

 protected:
  void DPIChanged() override;

 private:
  // Loads into the current image (made for 96 dpi when there is none) and lays its frames out.
  void ReplaceCurrentImage(const std::function<void(TZCLSkinImage*)>& Load);
  void ImageSetChanged(TObject* Sender, TZCLPersistentChanges Changes);
  void UpdateState();
  void FillResourcesBox();
  void FillImageSetBox();
  void cbResourcesSelect(TObject*);
  void cbImageSetSelect(TObject*);
  void bNewResourceClick(TObject*);
  void bAddDPIClick(TObject*);
  void bDeleteDPIClick(TObject*);
  void bImlLoadClick(TObject*);
  void bImlSaveClick(TObject*);
  void bImlResetClick(TObject*);
  void bImlRemoveClick(TObject*);
  void pbPreviewPaint(TObject*);
  void sbScrollScroll(TObject*, TScrollCode, Integer& Position);

  TZEPHBackground* Background;  // OK and Cancel in its footer
  TZCLPanel* pnlContent;        // everything else
  TZCLGroupBox* gbResources;
  TZCLComboBox* cbResources;  // button: a new texture resource
  TZCLPaintBox* pbPreview = nullptr;
  TZCLScrollBar* sbScroll;
  TZCLComboBox* cbImageSet;  // buttons: add a DPI, delete the selected one
  TZCLButton* bImlLoad;
  TZCLButton* bImlSave;
  TZCLButton* bImlReset;
  TZCLButton* bImlRemove;
  TZCLButton* bOK;
  TZCLButton* bCancel;
  TZCLSkinImageSet* FImageSet;  // owned: the working copy
  TZCLStylePopupMenu* FStyle;   // owned: a copy of the theme's menu style
  TZCLSkinImage* FCurrentImage = nullptr;
  // Set while the program itself sets a box's selection: no select handler runs then.
  bool FFilling = false;
};

class TZEPHSEMenuImageListPropertyEditor : public TZCLObjectPropertyEditor, public IZCLPropertyEditorDialog {
  ZCL_CLASS(TZEPHSEMenuImageListPropertyEditor, TZCLObjectPropertyEditor)
  RTL_INTERFACES(TZCLObjectPropertyEditor, IZCLPropertyEditorDialog)
 public:
  using TZCLObjectPropertyEditor::TZCLObjectPropertyEditor;
  // Opens the dialog for the texture held in the edited property.
  void Execute() override;
};

void ZEPHSEPreviewMenuGlyphsInitialization();
