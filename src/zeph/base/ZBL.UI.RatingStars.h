#pragma once
// Paints ratings of 0 to 5 stars from a skin image: each frame of the image becomes a strip of
// five stars, and a rating is drawn as a filled part, an optional partly filled star and an
// empty part, each clipped from its strip.

#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"

class TCanvas;

class TZBLRatingStars : public TObject {
  ZCL_CLASS(TZBLRatingStars, TObject)
 public:
  TZBLRatingStars();
  ~TZBLRatingStars() override;

  // One strip per frame of Image; an empty or missing image leaves no strips.
  void Build(TZCLSkinImage* Image);
  // The five-star strip is centred in R; states beyond the strips use the last one. Without a
  // partial state (or one out of range) the fraction is drawn as part of the filled part.
  void Draw(TCanvas* Canvas, const TRect& R, Single Value, Integer FilledState, Integer EmptyState,
            Integer PartialState);
  void Draw(TCanvas* Canvas, const TRect& R, Single Value, Integer FilledState, Integer EmptyState) {
    Draw(Canvas, R, Value, FilledState, EmptyState, EmptyState);
  }
  // The size of the five-star strip.
  TSize GetStarsSize() const;
  Integer GetStateCount() const { return FStrips->GetCount(); }
  TZCLDib* GetStrip(Integer Index) const { return FStrips->GetItem(Index); }

  // The rating a click at X in a strip Width wide sets: 0 in the first third of the first star.
  static Integer ValueFromX(Integer X, Integer Width);

 private:
  TZCLObjectListOf<TZCLDib>* FStrips;  // owned
};
