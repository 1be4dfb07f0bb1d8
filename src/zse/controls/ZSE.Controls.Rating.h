#pragma once
// The rating control: shows the rating of its pin "DisplayValue" as five stars (or one picture
// per rating) and sets it with a click.

#include "zse/controls/ZSE.Controls.Displays.h"

// States: frame 0 empty, 1 filled, 2 filled in the alternate look, 3 the empty rest of a partly
// filled star. StatesAndValues: one picture per rating 0..5, five frames further for the
// alternate look.
enum TZSERatingSkinLayout : Byte { rslStates, rslStatesAndValues };
ZCL_ENUM(TZSERatingSkinLayout, rslStates, rslStatesAndValues);

class TZSERating : public TZSECustomDisplay {
  ZCL_CLASS(TZSERating, TZSECustomDisplay)
 public:
  explicit TZSERating(TComponent* AOwner);
  static void DeclareProperties(TClassDeclaration<TZSERating>& D);

  Integer GetIndentBetweenFrames() const { return FIndentBetweenFrames; }
  void SetIndentBetweenFrames(Integer Value);
  TZSERatingSkinLayout GetSkinLayout() const { return FSkinLayout; }
  void SetSkinLayout(TZSERatingSkinLayout Value);
  // The rating shown, read again after the pin changed.
  Single GetValue();

  TZSESizeLimits GetSizeLimits() override;
  bool HitTestContent(const TPoint&, Byte) override { return true; }
  void DisplayValueChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;

 private:
  void ReadValue();
  Integer FIndentBetweenFrames = 0;
  TZSERatingSkinLayout FSkinLayout = rslStates;
  Single FValue = 0;
  bool FAlternate = false;
  bool FValueDirty = true;
};

void ControlsRatingInitialization();
void ControlsRatingFinalization();
