#pragma once
// A small project for the editor's start-up tests: the blank template's one form, renamed to the
// player's main form (the one the editor shows first), filled with one colour, a button on it and
// a vertical guideline in the editor data. Needs the engine's,
// the controls' and the formats' units and the project formats registered.

#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Types.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"

struct TEditorTestProject {
  static constexpr const Char* FormName = u"ZEPHMainForm";
  static constexpr Integer FormWidth = 320, FormHeight = 200;
  static constexpr TAlphaColor FormColor = 0xFF2E8B57;
  static constexpr const Char* ButtonName = u"Play";
  // The button's place on the form, in skin pixels.
  static constexpr Integer ButtonLeft = 10, ButtonTop = 60, ButtonWidth = 60, ButtonHeight = 30;
  static constexpr Integer GuidelineX = 40;
  // The preview a project gets when asked for one: 120 x 90 of this colour.
  static constexpr TAlphaColor PreviewColor = 0xFFC71585;
};

// The window as the project manager sees it, for tests that need none of it.
class TQuietProjectOwner : public TInterfacedObject, public IZEPHSEProjectOwner {
  ZCL_CLASS(TQuietProjectOwner, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEProjectOwner)
 public:
  void ProjectSaving(TZSESkinResources*, bool) override {}
  void ProjectLoading() override {}
  void ProjectLoaded(TZSESkinResources*) override {}
  void ProjectFileNameChanged() override {}
};

// Writes the project to FileName, with the preview when WithPreview and the form filled with Color;
// the engine is left without a skin. LinkedButton: the button's Action pin is bound to the Action
// service of the skin's action "acPlay", a link that fits a button and no container. CaptionColor,
// when not 0, is the colour of the button's fonts (a font of the default colour writes black).
// InspectorSearch: the object inspector's search text the view state keeps.
void WriteEditorTestProject(const String& FileName, bool WithPreview = false,
                            TAlphaColor Color = TEditorTestProject::FormColor, bool LinkedButton = false,
                            TAlphaColor CaptionColor = 0, const String& InspectorSearch = String());
