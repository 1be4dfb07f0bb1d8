#pragma once
// A project of about 5 MB for the open and start benchmarks: 40 forms of 60 controls, 16 textures
// of noisy PNG data.
#include <cstdio>
#include <random>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace projectbench {

// Opaque pixels of a smooth gradient with noise in the low bits: compresses like artwork does.
inline std::vector<TZCLPixel32> NoisyPixels(Integer W, Integer H, std::mt19937& Random) {
  std::vector<TZCLPixel32> pixels(size_t(W * H));
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) {
      const unsigned noise = Random();
      pixels[size_t(y * W + x)] = TZCLPixel32{Byte((x + (noise & 31)) & 255), Byte((y + (noise >> 5 & 31)) & 255),
                                              Byte((x + y + (noise >> 10 & 31)) & 255), 255};
    }
  return pixels;
}

constexpr Integer FormCount = 40;
constexpr Integer ControlsPerForm = 60;
constexpr Integer TextureCount = 16;

// Fills the engine with the project's forms and writes it to FileName; false when it cannot.
inline bool WriteProject(TZEPHSEProjectManager* Manager, const String& FileName) {
  Manager->NewFromTemplate(0);
  TZSEManager* manager = SkinManager();
  std::mt19937 random(11);
  Integer textures = 0;
  for (Integer f = 0; f < FormCount; ++f) {
    TZSEScene* scene = manager->CreateForm(u"Form" + IntToStr(f));
    scene->SetBounds(0, 0, 800, 600);
    auto* client = Create<TZSELayoutContainer>();
    client->SetName(u"Client" + IntToStr(f));
    client->SetAlignment(laClient);
    client->SetParent(scene->GetLayout());
    for (Integer i = 0; i < ControlsPerForm; ++i) {
      TZSEControl* control = i % 2 ? static_cast<TZSEControl*>(Create<TZSEButton>(nullptr))
                                   : static_cast<TZSEControl*>(Create<TZSEPanel>(nullptr));
      control->SetName((i % 2 ? u"Button" : u"Panel") + IntToStr(f) + u"x" + IntToStr(i));
      control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      control->GetPlaceInfo()->GetMargins()->SetValue(TRect((i % 10) * 78, (i / 10) * 96, 0, 0));
      control->GetPlaceInfo()->GetSize()->SetValue(TSize(72, 90));
      control->SetColor(0xFF000000 | static_cast<TAlphaColor>(random() & 0xFFFFFF));
      if (i == 0 && textures < TextureCount) {
        const std::vector<TZCLPixel32> pixels = NoisyPixels(256, 256, random);
        control->GetSkin()->GetImageSet()->GetItem(0)->LoadFromBits(pixels.data(), 256, 256);
        ++textures;
      }
      control->SetParent(client);
    }
  }
  if (Manager->SaveToFile(FileName)) return true;
  std::fprintf(stderr, "cannot write %s\n", StringToUTF8(FileName).c_str());
  return false;
}

}  // namespace projectbench
