#pragma once
// Whether the buttons of a dialog show pictures of the editor's action images.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"

// Each named button of Owner draws the picture of that index from the action images of Data.
inline void ExpectActionImages(TComponent* Owner, TdmSkinEditorData* Data,
                               std::initializer_list<std::pair<const Char*, Integer>> Buttons) {
  for (const auto& [name, index] : Buttons) {
    auto* button = dynamic_cast<TZCLButton*>(Owner->FindComponent(name));
    ASSERT_NE(button, nullptr) << StringToUTF8(name);
    EXPECT_EQ(button->GetImagesProperty(), Data->GetImageList(u"ilActionImages")) << StringToUTF8(name);
    EXPECT_EQ(button->GetImageIndex(), index) << StringToUTF8(name);
  }
}
