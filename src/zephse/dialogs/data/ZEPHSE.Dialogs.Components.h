#pragma once
// The component catalogue: the kinds of skin control a designer places from the palette, each with
// its glyph, palette text, and the defaults (texture, size, colours, binding links) a new control
// of the kind gets. Kinds are immutable objects that live as long as the program; the catalogue
// lists them in palette order with their palette group.

#include <vector>

#include "zephse/desktop/ZEPHSE.Palette.h"
#include "zse/controls/ZSE.Controls.Forward.h"

// A kind whose control class, glyph and palette text are data; each kind below applies its own
// defaults in Initialize (a kind derived from another inherits them).
class TZEPHSEComponentKind : public TZEPHSEComponentInfo {
 public:
  TClass GetControlClass() const override { return FControlClass; }
  // The 22 x 22 bitmap resource named by the kind.
  void GetGlyph(TZCLSkinImage* Image) const override;
  String GetDisplayName() const override;

 protected:
  // Suffix follows the class name in the palette's texts (leading blank included).
  TZEPHSEComponentKind(TClass AControlClass, const char16_t* AGlyph, const char16_t* ASuffix = u"")
      : FControlClass(AControlClass), FGlyph(AGlyph), FSuffix(ASuffix) {}

 private:
  TClass FControlClass;
  const char16_t* FGlyph;
  const char16_t* FSuffix;
};

class TZEPHSEComponentButtonInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentButtonInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentPanelInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentPanelInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentRunningLineInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentRunningLineInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentSwitchInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSwitchInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentTextDisplayInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentTextDisplayInfo();
  void Initialize(TZSEControl* Control) const override;

 protected:
  using TZEPHSEComponentKind::TZEPHSEComponentKind;
};

class TZEPHSEComponentTextDisplayExInfo : public TZEPHSEComponentTextDisplayInfo {
 public:
  TZEPHSEComponentTextDisplayExInfo();
};

class TZEPHSEComponentAnimatorInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentAnimatorInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentBlurredGlassInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentBlurredGlassInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentStateDisplayInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentStateDisplayInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentCoverArtInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentCoverArtInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentDigitsDisplayInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentDigitsDisplayInfo();
  void Initialize(TZSEControl* Control) const override;

 protected:
  using TZEPHSEComponentKind::TZEPHSEComponentKind;
};

class TZEPHSEComponentEQDisplayInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentEQDisplayInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentRatingInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentRatingInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentTimeDisplayInfo : public TZEPHSEComponentDigitsDisplayInfo {
 public:
  TZEPHSEComponentTimeDisplayInfo();
};

class TZEPHSEComponentSpectrogramDisplayInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSpectrogramDisplayInfo();
  void Initialize(TZSEControl* Control) const override;

 protected:
  using TZEPHSEComponentKind::TZEPHSEComponentKind;
};

class TZEPHSEComponentSpectrumInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSpectrumInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentVisualDisplayInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentVisualDisplayInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentWaveFormDisplayInfo : public TZEPHSEComponentSpectrogramDisplayInfo {
 public:
  TZEPHSEComponentWaveFormDisplayInfo();
};

class TZEPHSEComponentGaugeInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentGaugeInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentSeekBarInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSeekBarInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentScrollBarHorzInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentScrollBarHorzInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentScrollBarInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentScrollBarInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentSliderHInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSliderHInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentSliderVInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSliderVInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentSliderMInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSliderMInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentPageSelectorInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentPageSelectorInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentTabControlInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentTabControlInfo();
  void Initialize(TZSEControl* Control) const override;
};

class TZEPHSEComponentSearchEditInfo : public TZEPHSEComponentKind {
 public:
  TZEPHSEComponentSearchEditInfo();
  void Initialize(TZSEControl* Control) const override;
};

struct TZEPHSEComponentEntry {
  Integer Group;
  const TZEPHSEComponentKind* Kind;
};

// TColor (0x00BBGGRR) as an opaque alpha colour (0xAARRGGBB).
TAlphaColor OpaqueColor(TColor Color);

// Every kind in palette order.
const std::vector<TZEPHSEComponentEntry>& ComponentCatalogue();
// Adds the catalogue's kinds to a palette.
void RegisterComponentCatalogue(TZEPHSEComponentBar* Bar);
