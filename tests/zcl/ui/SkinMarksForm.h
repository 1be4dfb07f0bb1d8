#pragma once
// A borderless form in one of the built-in skins holding a checked check box (10,10 20x20, no
// caption) and a combo box (10,40 120x22): where the glyph tests look for the skin's marks.

#include "UiTestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"

struct TSkinMarksForm {
  TOwned<TZCLResourceCollection> Skin;
  TOwned<TForm> Form;
  TZCLComboBox* Combo = nullptr;
};

inline TSkinMarksForm MakeSkinMarksForm(bool Dark, TPoint Origin, TColor Background) {
  TSkinMarksForm result;
  result.Skin.reset(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  result.Skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(Dark));
  result.Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
  TForm* form = result.Form.get();
  form->SetBorderStyle(bsNone);
  form->SetBounds(Origin.X, Origin.Y, 200, 80);
  form->SetColor(Background);
  auto* check = Create<TZCLCheckBox>(form);
  check->SetResourceCollection(result.Skin.get());
  check->SetParent(form);
  check->SetBounds(10, 10, 20, 20);
  check->SetCaption(u"");
  check->SetChecked(true);
  result.Combo = Create<TZCLComboBox>(form);
  result.Combo->SetResourceCollection(result.Skin.get());
  result.Combo->SetParent(form);
  result.Combo->SetBounds(10, 40, 120, 22);
  return result;
}
