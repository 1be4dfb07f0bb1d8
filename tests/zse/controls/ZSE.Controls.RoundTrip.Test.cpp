// A skin's controls load, paint and save their "controls" XML unchanged, for every control class.

#include "ControlsTestForm.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.Variant.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

using namespace ctltest;

// A published property by a dotted path ("TextLabels.Template1") set from text.
void SetPath(TObject* Object, const String& Path, const String& Value) {
  size_t start = 0, dot;
  while ((dot = Path.find(u'.', start)) != String::npos) {
    Object = GetObjectProp(Object, StringView(Path).substr(start, dot - start));
    ASSERT_NE(Object, nullptr) << "no object on the way of a path";
    start = dot + 1;
  }
  SetPropValue(Object, StringView(Path).substr(start), Variant(Value));
}

// The node as indented text: names, attributes in order, values, children.
String Dump(TZCLXMLNode* Node, size_t Depth = 0) {
  String out = String(Depth * 2, u' ') + Node->GetNodeName();
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  for (Integer i = 0; i < attributes->GetCount(); ++i)
    out += u" " + attributes->GetItem(i)->GetName() + u"=\"" + attributes->GetItem(i)->GetValue() + u"\"";
  if (!Node->GetNodeValue().empty()) out += u" : " + Node->GetNodeValue();
  out += u"\n";
  for (Integer i = 0; i < Node->GetCount(); ++i) out += Dump(Node->GetNode(i), Depth + 1);
  return out;
}

std::string Ascii(StringView Text) { return std::string(Text.begin(), Text.end()); }

// One control of each class with some properties away from their defaults. Add a row for every
// control class a unit registers.
struct ControlCase {
  const Char* ClassName;
  std::vector<std::pair<const Char*, const Char*>> Properties;
};

const ControlCase GControlCases[] = {
    {u"TZSEDigitsDisplay", {{u"Digits", u"5"}, {u"IndentBetweenDigits", u"2"}, {u"Hint", u"Track"}}},
    {u"TZSETimeDisplay", {{u"Digits", u"8"}, {u"HideDots", u"True"}}},
    {u"TZSEStateDisplay", {{u"BlendingModeOpacity", u"100"}}},
    {u"TZSEBlurredGlass", {{u"BlurLevel", u"35"}}},
    {u"TZSEEqualizerDisplay", {{u"BlendingMode", u"bmScreen"}}},
    {u"TZSEButton",
     {{u"Caption", u"Play"}, {u"FramesPerState", u"3"}, {u"ClickOnDragOver", u"True"}, {u"AllowFading", u"False"}}},
    {u"TZSESwitch", {{u"FramesPerState", u"2"}}},
    {u"TZSERating", {{u"IndentBetweenFrames", u"3"}}},
    {u"TZSEPageSelector", {{u"Hint", u"Pages"}}},
    {u"TZSESlider", {{u"Orientation", u"oVertical"}, {u"Segmentation", u"4"}, {u"SkinThumbCenterOffset", u"2"}}},
    {u"TZSESliderMasked", {{u"FlipHorizontally", u"True"}}},
    {u"TZSESeekBar",
     {{u"TextLabels.Template1", u"%time(HMS;:;Z)"},
      {u"TextLabels.Template2", u"End"},
      {u"ProgressFillingMode", u"pfmReplace"}}},
    {u"TZSEScrollBar", {{u"Orientation", u"oVertical"}}},
    {u"TZSEPanel", {{u"HitTestByChildren", u"True"}}},
    {u"TZSEAnimator", {{u"AnimationInterval", u"120"}}},
    {u"TZSEGauge", {{u"ReactionSpeedLevelUp", u"10"}, {u"ColorProgress.Value", u"-16711936"}}},
    {u"TZSEMusicLibraryGroupingTree", {{u"ParentBackground", u"True"}}},
    {u"TZSEMusicLibraryTable", {{u"Hint", u"Library"}}},
    {u"TZSETabControl",
     {{u"VerticalLayout", u"True"},
      {u"DragDropIndicatorIndent", u"2"},
      {u"TabsOffset.Left", u"4"},
      {u"TabsOptions.IndentBetweenTabs", u"3"},
      {u"TabsOptions.ZOrderSorting", u"tctzFromRightToLeft"},
      {u"TabsOptions.TextOffsetsActive.Top", u"2"},
      {u"TabsOptions.AutoAlignTabs", u"False"}}},
    {u"TZSESearchEdit", {{u"Text", u"abc"}, {u"TextAlign", u"taCenter"}}},
    {u"TZSEPlaylist", {{u"Resources.ItemLine2Offset", u"3"}, {u"Resources.HeaderExpandButtonPosition", u"ebpRight"}}},
    {u"TZSETextDisplay", {{u"Template", u"%title [100%]"}, {u"Alignment", u"taCenter"}, {u"HitTestByText", u"True"}}},
    {u"TZSETextDisplayEx", {{u"Template", u"[b]%artist[/b]"}, {u"Layout", u"Marquee"}, {u"AutoUrlDetect", u"True"}}},
    {u"TZSERunningLine", {{u"AlertText", u"Alert"}, {u"FlipVertically", u"True"}}},
    {u"TZSEVisualDisplay", {{u"Hint", u"Visual"}}},
    {u"TZSESpectrumDisplay", {{u"ColumnsCount", u"30"}, {u"PeakColor.Value", u"-65536"}, {u"DisablePeaks", u"True"}}},
    {u"TZSESpectrogramDisplay", {{u"ColorBackground", u"-16777088"}, {u"Source", u"ssLeft"}}},
    {u"TZSEWaveformDisplay", {{u"ColorContent", u"-256"}, {u"FlipHorizontally", u"True"}}},
    {u"TZSECoverArtDisplay",
     {{u"BlurLevel", u"35"}, {u"Animation", u"cdaFade"}, {u"AutoAdjustContentBounds", u"True"}}},
};

struct RoundTrip : ControlsForm {
  // A current skin, so that no control applies the fix-ups of older skins while loading.
  TZSESkinManifest* Manifest = nullptr;
  void SetUp() override {
    ControlsForm::SetUp();
    SkinManager();
    Manifest = Create<TZSESkinManifest>();
    Manifest->SetCompatibilityMode(cmv500);
    TZSESkinManifest::SetCurrent(Manifest);
  }
  void TearDown() override {
    TZSESkinManifest::SetCurrent(nullptr);
    Free(Manifest);
    ControlsForm::TearDown();
  }
};

TEST_F(RoundTrip, EveryControlClassLoadsPaintsAndSavesUnchanged) {
  TZSESchema schema;
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZCLXMLNode* root = doc->Add(u"skin");
  // Every control the editor saves has been through a load (a project opens from a file or a
  // template): that load's fix-ups, such as the table's group-details title, are part of it.
  TZCLXMLNode* blank = root->Add(u"blank");
  blank->Add(u"properties");
  Integer index = 0;
  for (const ControlCase& c : GControlCases) {
    SCOPED_TRACE(Ascii(c.ClassName));
    TClass cls = FindClass(c.ClassName);
    ASSERT_NE(cls, nullptr) << "not registered";
    auto* control = dynamic_cast<TZSEControl*>(cls->Create<TComponent>(static_cast<TComponent*>(nullptr)));
    ASSERT_NE(control, nullptr);
    control->SetName(u"Control" + IntToStr(index));
    control->Load(blank, &schema);
    control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    control->GetPlaceInfo()->GetMargins()->SetValue(TRect(index * 10 % 180, index * 5 % 80, 0, 0));
    control->GetPlaceInfo()->GetSize()->SetValue(TSize(20, 12));
    for (auto [path, value] : c.Properties) SetPath(control, path, value);
    control->SetParent(Container);
    ++index;
  }
  // A child inside the panel travels with it.
  TZSEControl* panel = nullptr;
  for (TZSECustomVisualItem* control : Container->GetControls())
    if (auto* p = dynamic_cast<TZSEPanel*>(control)) panel = p;
  ASSERT_NE(panel, nullptr);
  auto* child = Create<TZSEButton>(nullptr);
  child->SetName(u"PanelChild");
  child->SetParent(panel);

  TZCLXMLNode* first = root->Add(u"first");
  Container->SaveControls(first, &schema);
  const String saved = Dump(first->FindNode(u"controls"));
  ASSERT_EQ(first->FindNode(u"controls")->GetCount(), Integer(std::size(GControlCases)));

  // Into another skin form: loaded, painted, saved again.
  Container->ClearControls();
  Container->LoadControls(first, &schema);
  ASSERT_EQ(Container->GetControls().size(), std::size(GControlCases));
  Pixel(0, 0);
  TZCLXMLNode* second = root->Add(u"second");
  Container->SaveControls(second, &schema);
  EXPECT_EQ(Dump(second->FindNode(u"controls")), saved);
  EXPECT_NE(saved.find(u"Template1\" value=\"%time(HMS;:;Z)\""), String::npos) << Ascii(saved);
  // Linked controls belong to whoever made them, not to the container.
  std::vector<TZSEControl*> linked;
  for (TZSECustomVisualItem* item : Container->GetControls())
    if (auto* control = dynamic_cast<TZSEControl*>(item); control && control->IsLinked()) linked.push_back(control);
  EXPECT_EQ(linked.size(), 3u);
  for (TZSEControl* control : linked) Free(control);
  // The button's caption is its template, stored once.
  EXPECT_NE(saved.find(u"Caption\" value=\"Play\""), String::npos) << Ascii(saved);
  EXPECT_EQ(saved.find(u"Template\" value=\"Play\""), String::npos) << Ascii(saved);
  Free(doc);
}

}  // namespace
