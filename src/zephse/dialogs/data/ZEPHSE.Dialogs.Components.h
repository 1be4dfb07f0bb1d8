#pragma once
// The component catalogue: the kinds of skin control a designer places from the palette, each with
// its glyph, palette text, and the defaults (texture, size, colours, binding links) a new control
// of the kind gets. Kinds are immutable objects that live as long as the program; the catalogue
// lists them in palette order with their palette group.

#include <vector>

#include "zephse/desktop/ZEPHSE.Palette.h"

class TZSEControl;

// Writes the defaults of a control that was just created and parented.
using TZEPHSEComponentSetup = void (*)(TZSEControl* Control);

class TZEPHSEComponentKind : public TZEPHSEComponentInfo {
 public:
  // Suffix follows the class name in the palette's texts (leading blank included).
  TZEPHSEComponentKind(TClass AControlClass, const char16_t* AGlyph, TZEPHSEComponentSetup ASetup,
                       const char16_t* ASuffix = u"")
      : FControlClass(AControlClass), FGlyph(AGlyph), FSetup(ASetup), FSuffix(ASuffix) {}
  TClass GetControlClass() const override { return FControlClass; }
  void Initialize(TZSEControl* Control) const override;
  // The 22 x 22 bitmap resource named by the kind.
  void GetGlyph(TZCLSkinImage* Image) const override;
  String GetDisplayName() const override;

 private:
  TClass FControlClass;
  const char16_t* FGlyph;
  TZEPHSEComponentSetup FSetup;
  const char16_t* FSuffix;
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
