#pragma once
// The font picker's value adapters: a font resource read into plain fields, with a second
// adapter holding the values as they were when the adapter was made. Apply writes the fields
// into the font, Restore writes the saved ones back. One class per font class.

#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/ZCL.UI.Resources.h"

RTL_EXCEPTION(EZEPHFontPickerValueAdapterUnsupported, Exception);

// Assigned-values bits: the font assigns the group itself instead of taking it from its master.
inline constexpr Byte FontValueName = 1 << 0;
inline constexpr Byte FontValueColor = 1 << 1;
inline constexpr Byte FontValueSize = 1 << 2;
inline constexpr Byte FontValueQuality = 1 << 3;
inline constexpr Byte FontValueStyle = 1 << 4;
inline constexpr Byte FontValueShadow = 1 << 5;

// Style bits.
inline constexpr Byte FontStyleBold = 1 << 0;
inline constexpr Byte FontStyleItalic = 1 << 1;
inline constexpr Byte FontStyleUnderline = 1 << 2;
inline constexpr Byte FontStyleStrikeOut = 1 << 3;

class TZEPHFontPickerValueAdapter : public TObject {
  ZCL_CLASS(TZEPHFontPickerValueAdapter, TObject)
 public:
  TZEPHFontPickerValueAdapter();
  ~TZEPHFontPickerValueAdapter() override;

  virtual void Load(TZCLResourceFont* Font) {}
  virtual void Save(TZCLResourceFont* Font) {}
  virtual bool AlphaAllowedInColors() const { return false; }
  virtual bool SupportsAssignedValues() const { return false; }
  // The resource ID, colour references and allow coloration.
  virtual bool SupportsResources() const { return false; }
  virtual bool SupportsShadow() const { return false; }

  // Writes into the source font.
  void Apply();
  // Writes into another font of exactly the source's class; EInvalidOperation otherwise.
  void ApplyTo(TZCLResourceFont* Font);
  void Assign(TZEPHFontPickerValueAdapter* Source);
  // Writes the values the source font had when the adapter was made.
  void Restore();

  TZCLResourceFont* GetSource() const { return FSource; }
  TZEPHFontPickerValueAdapter* GetSaved() const { return FSaved; }

  bool AllowColoration = false;
  Byte AssignedValues = 0;
  TAlphaColor Color = 0;
  String ColorID;
  String FontName;
  Integer Quality = 0;  // 0..6
  String ResourceID;
  TZCLFontShadow* Shadow;  // owned
  // In points, as the size box shows and takes them; signed as the font's height is: negative for
  // a character height.
  Integer Size = 0;
  Byte Style = 0;

 protected:
  friend class TZEPHFontPickerValueAdapters;
  TZCLResourceFont* FSource = nullptr;
  TZEPHFontPickerValueAdapter* FSaved = nullptr;  // owned
  // The font's height (pixels at 96 DPI) that Size was read from: written back while Size still
  // reads the same, so that a height between two point sizes survives an untouched save.
  Integer FHeight = 0;
};

// TZCLResourceFont: five assigned-value bits, resources.
class TZEPHFontPickerResourceFontValueAdapter : public TZEPHFontPickerValueAdapter {
  ZCL_CLASS(TZEPHFontPickerResourceFontValueAdapter, TZEPHFontPickerValueAdapter)
 public:
  void Load(TZCLResourceFont* Font) override;
  void Save(TZCLResourceFont* Font) override;
  bool SupportsAssignedValues() const override { return true; }
  bool SupportsResources() const override { return true; }

 protected:
  // Without the update bracket, for the skin font's Save.
  void SaveValues(TZCLResourceFont* Font);
};

// TZSEFont: adds alpha in colours and the shadow, with six assigned-value bits.
class TZEPHFontPickerResourceFontExValueAdapter : public TZEPHFontPickerResourceFontValueAdapter {
  ZCL_CLASS(TZEPHFontPickerResourceFontExValueAdapter, TZEPHFontPickerResourceFontValueAdapter)
 public:
  void Load(TZCLResourceFont* Font) override;
  void Save(TZCLResourceFont* Font) override;
  bool AlphaAllowedInColors() const override { return true; }
  bool SupportsShadow() const override { return true; }
};

class TZEPHFontPickerValueAdapters {
 public:
  TZEPHFontPickerValueAdapters() = delete;
  // The adapter for the font's exact class, loaded, with its saved copy; the caller frees it.
  // EZEPHFontPickerValueAdapterUnsupported "Class is not supported" for any other class.
  static TZEPHFontPickerValueAdapter* Create(TZCLResourceFont* Font);
  // A loaded adapter without a saved copy.
  static TZEPHFontPickerValueAdapter* CreateLoaded(TZCLResourceFont* Font);
};
