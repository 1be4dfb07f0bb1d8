#pragma once
// The texture editor's value adapters: the edited value (a bitmap, a skin image set, a repository
// texture or glyph, or a skin texture) loaded into a working skin texture, with a backup copy for
// Cancel; which parts of the editor apply to the value; and the editor's image utilities (frame
// layout conversion, clipboard, missing scale factors, the image-set combo). UI thread.

#include <vector>

#include "rtl/RTL.Set.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zse/engine/ZSE.Skins.Theme.h"

enum TZEPHSETextureEditorFeature : Byte {
  tefImageSet,
  tefSizing,
  tefMask,
  tefCover,
  tefHitTest,
  tefContentOffsets,
  tefScalable,
  tefColoration
};
ZCL_ENUM(TZEPHSETextureEditorFeature, tefImageSet, tefSizing, tefMask, tefCover, tefHitTest, tefContentOffsets,
         tefScalable, tefColoration);
using TZEPHSETextureEditorFeatures = TSet<TZEPHSETextureEditorFeature>;

class TZEPHSETextureEditorValueAdapter : public TZCLLockablePersistent, public IZCLResourceProvider {
  ZCL_CLASS(TZEPHSETextureEditorValueAdapter, TZCLLockablePersistent)
  RTL_INTERFACES(TZCLLockablePersistent, IZCLResourceProvider)
 public:
  // Value is not owned and must outlive the adapter.
  explicit TZEPHSETextureEditorValueAdapter(TPersistent* AValue) : FValue(AValue) {}
  ~TZEPHSETextureEditorValueAdapter() override;
  // Loads the value into both textures (LoadFromValue is the derived class's).
  void AfterConstruction() override;

  virtual TZEPHSETextureEditorFeatures GetFeatures() { return {}; }
  // EInvalidOperation "<class>.ApplyTo" when Value is of another class than the edited value.
  void ApplyTo(TPersistent* Value);
  // Writes the backup (the value as it was on opening) back.
  void Cancel();
  // The edited value's class when it is a resource, else null.
  TZCLResourceClass GetResourceClass() const;
  TZSETexture* GetTexture() const { return FTexture; }
  TPersistent* GetValue() const { return FValue; }

  // Repository look-ups of both textures go to the loaded skin's theme.
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override;

  // Every change of the working texture.
  TNotifyEvent OnChange;

 protected:
  virtual void LoadFromValue(TZSETexture* Texture, TPersistent* Value) = 0;
  virtual void StoreToValue(TZSETexture* Texture, TPersistent* Value) = 0;
  void DoChanged(TZCLPersistentChanges Changes) override;

 private:
  void TextureChanged(TObject* Owner, TZSETexture* Texture);
  TZSETexture* FTexture = nullptr;  // owned
  TZSETexture* FBackup = nullptr;   // owned; never reports
  TPersistent* FValue;
};

class TZEPHSETextureEditorBitmapValueAdapter : public TZEPHSETextureEditorValueAdapter {
  ZCL_CLASS(TZEPHSETextureEditorBitmapValueAdapter, TZEPHSETextureEditorValueAdapter)
 public:
  using TZEPHSETextureEditorValueAdapter::TZEPHSETextureEditorValueAdapter;

 protected:
  void LoadFromValue(TZSETexture* Texture, TPersistent* Value) override;
  void StoreToValue(TZSETexture* Texture, TPersistent* Value) override;
};

class TZEPHSETextureEditorSkinImageSetValueAdapter : public TZEPHSETextureEditorValueAdapter {
  ZCL_CLASS(TZEPHSETextureEditorSkinImageSetValueAdapter, TZEPHSETextureEditorValueAdapter)
 public:
  using TZEPHSETextureEditorValueAdapter::TZEPHSETextureEditorValueAdapter;
  TZEPHSETextureEditorFeatures GetFeatures() override { return {tefImageSet}; }

 protected:
  void LoadFromValue(TZSETexture* Texture, TPersistent* Value) override;
  void StoreToValue(TZSETexture* Texture, TPersistent* Value) override;
};

class TZEPHSETextureEditorResourceTextureValueAdapter : public TZEPHSETextureEditorValueAdapter {
  ZCL_CLASS(TZEPHSETextureEditorResourceTextureValueAdapter, TZEPHSETextureEditorValueAdapter)
 public:
  using TZEPHSETextureEditorValueAdapter::TZEPHSETextureEditorValueAdapter;
  TZEPHSETextureEditorFeatures GetFeatures() override;
  virtual void AssignParams(TZCLResourceTexture* Source, TZCLResourceTexture* Target);

 protected:
  void LoadFromValue(TZSETexture* Texture, TPersistent* Value) override;
  void StoreToValue(TZSETexture* Texture, TPersistent* Value) override;
};

class TZEPHSETextureEditorTextureValueAdapter : public TZEPHSETextureEditorResourceTextureValueAdapter {
  ZCL_CLASS(TZEPHSETextureEditorTextureValueAdapter, TZEPHSETextureEditorResourceTextureValueAdapter)
 public:
  using TZEPHSETextureEditorResourceTextureValueAdapter::TZEPHSETextureEditorResourceTextureValueAdapter;
  TZEPHSETextureEditorFeatures GetFeatures() override;
  // The resource texture's steps, then the skin texture's groups; frame indexes are kept within
  // -1 .. the target's frame count - 1, assigned values last.
  void AssignParams(TZCLResourceTexture* Source, TZCLResourceTexture* Target) override;
};

class TZEPHSETextureEditorValueAdapters {
 public:
  TZEPHSETextureEditorValueAdapters() = delete;
  // By the value's class: any bitmap, or exactly a skin texture, repository texture, skin image
  // set or glyph; anything else raises EInvalidArgument "TZEPHSETextureEditorValueAdapters".
  static TZEPHSETextureEditorValueAdapter* Create(TPersistent* Value);
};

struct TZEPHSEMissingScaleFactor {
  String Text;
  TZSEScaleFactor Factor;
};

class TZEPHSETextureEditorHelper {
 public:
  TZEPHSETextureEditorHelper() = delete;
  // Frames redrawn side by side when stacked and the reverse; the layout flips.
  static void ConvertLayout(TZCLSkinImage* Image);
  static bool CanConvertLayout(TZCLSkinImage* Image);
  // The image as PNG (clipboard format "PNG").
  static void CopyToClipboard(TZCLSkinImage* Image);
  // A PNG from the clipboard, else its bitmap; nothing when it holds neither. Bad data raises
  // the image's own error and leaves the image as it was.
  static void PasteFromClipboard(TZCLSkinImage* Image);
  // The scale factors, ascending, that the set has no image of exactly their DPI for.
  static std::vector<TZEPHSEMissingScaleFactor> GetMissingScaleFactors(TZCLSkinImageSet* Set);
  static bool HasMissingScaleFactors(TZCLSkinImageSet* Set);
  // The set's images with the images as objects; button 0 (add) while a factor is missing,
  // button 1 (delete) while the set holds more than one image.
  static void PopulateImageSetCombo(TZCLComboBox* Combo, TZCLSkinImageSet* Set);
  // Image becomes Base scaled to Image's own DPI: pixels, frame size, content offsets and margins;
  // the layout and tiled areas as Base has them.
  static void AssignScaled(TZCLSkinImageSetItem* Image, TZCLSkinImageSetItem* Base);
  // Each side times Numerator / Denominator.
  static TRect ScaleRect(const TRect& R, Integer Numerator, Integer Denominator);
};

// The choice of a missing scale factor, with the "scale the base image" flag.
class TZEPHSETextureScaleFactorSelector : public TZCLSelectQueryDialog {
  ZCL_CLASS(TZEPHSETextureScaleFactorSelector, TZCLSelectQueryDialog)
 public:
  using TZCLSelectQueryDialog::TZCLSelectQueryDialog;
  static bool Execute(const String& Caption, TZCLSkinImageSet* Set, TZSEScaleFactor& Factor, bool& Scale,
                      HWND Owner = nullptr);
  void PrepareFactors(const String& Caption, TZCLSkinImageSet* Set);
  TZCLCheckBox* GetScaleBox() const { return FScaleBox; }

 protected:
  void CalculateLayout(TRect& R) override;

 private:
  std::vector<TZEPHSEMissingScaleFactor> FFactors;
  TZCLCheckBox* FScaleBox = nullptr;
};

namespace detail {
void TextureEditorAdaptersInit();
}  // namespace detail
