/*
 * Builds a small project through the engine's global skin manager and saves it to a file for the
 * start-up tests. The project manager loads the blank template, the function reshapes the objects
 * it finds there, and saving stores the result. The owner passed to the manager adds the editor's
 * view state when told that a save is under way. The skin manager is shared state, so the skin is
 * unloaded on success and on failure alike.
 */
#include "EditorTestProject.h"

#include <stdexcept>

#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/providers/ZSE.Providers.Actions.h"

namespace {

// Stores the guideline and the inspector's search as the editor's view state does.
class TWriterOwner : public TInterfacedObject, public IZEPHSEProjectOwner {
  ZCL_CLASS(TWriterOwner, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEProjectOwner)
 public:
  explicit TWriterOwner(const String& AInspectorSearch) : FInspectorSearch(AInspectorSearch) {}
  void ProjectSaving(TZSESkinResources* Resources, bool ForBuild) override {
    // A build gets no editor data.
    if (ForBuild) return;
    TZCLXMLDocument* document = Create<TZCLXMLDocument>();
    TZCLXMLNode* view = document->FindNodeByPath({u"SkinEditor", u"view"}, true);
    TZCLXMLNode* form = view->Add(u"guidelines")->Add(u"form");
    // The name is read while saving, so the guideline goes to the form under the name it has by
    // then; renaming must come before SaveToFile.
    form->GetAttributes()->SetValue(u"name", SkinManager()->GetMainForm()->GetName());
    TZCLXMLNode* guideline = form->Add(u"guideline");
    guideline->GetAttributes()->SetValueAsInteger(u"horizontal", 0);
    guideline->GetAttributes()->SetValueAsInteger(u"offset", TEditorTestProject::GuidelineX);
    if (!FInspectorSearch.empty()) view->Add(u"oi")->GetAttributes()->SetValue(u"search", FInspectorSearch);
    Resources->SaveSchema(u"SkinEditor", document);
    // SaveSchema does not take over the document, so it is released here.
    Free(document);
  }
  void ProjectLoading() override {}
  void ProjectLoaded(TZSESkinResources*) override {}
  void ProjectFileNameChanged() override {}

 private:
  String FInspectorSearch;
};

}  // namespace

void WriteEditorTestProject(const String& FileName, bool WithPreview, TAlphaColor Color, bool LinkedButton,
                            TAlphaColor CaptionColor, const String& InspectorSearch) {
  // This reference keeps the owner alive until the function returns, beyond the release of the
  // manager that calls it.
  IPtr<TWriterOwner> owner(Create<TWriterOwner>(InspectorSearch));
  auto* projects = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  bool written = false;
  try {
    projects->NewFromTemplate(2);  // the blank template: the one form "ZEPHMainForm"
    TZSEBaseForm* main = SkinManager()->GetMainForm();
    auto* scene = dynamic_cast<TZSEScene*>(main);
    // A missing main form ends here too, since dynamic_cast turns null into null.
    if (!scene) throw std::runtime_error("the blank template's form is no scene");
    scene->SetName(TEditorTestProject::FormName);
    // The test's own size, whatever the template stores.
    scene->GetInitialSize()->SetValue(TSize(TEditorTestProject::FormWidth, TEditorTestProject::FormHeight));
    // The template's client background takes the test's colour; without one the test adds it.
    auto* client = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"Background"));
    // An object called Background of another type also counts as missing, which is why the new
    // container asks for a unique name.
    if (!client) {
      client = Create<TZSELayoutContainer>();
      client->SetName(SkinManager()->GenerateUniqueName(u"Background"));
      client->SetAlignment(laClient);
      client->SetParent(scene->GetLayout());
    }
    client->GetColor()->SetValue(Color);
    auto* button = Create<TZSEButton>(nullptr);
    button->SetName(TEditorTestProject::ButtonName);
    // Anchored left and top, the button takes its position from the margins: it spans x 10 to 70,
    // so the guideline at 40 runs through its middle.
    button->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    button->GetPlaceInfo()->GetMargins()->SetValue(
        TRect(TEditorTestProject::ButtonLeft, TEditorTestProject::ButtonTop, 0, 0));
    button->GetPlaceInfo()->GetSize()->SetValue(
        TSize(TEditorTestProject::ButtonWidth, TEditorTestProject::ButtonHeight));
    button->SetParent(client);
    if (CaptionColor != 0)
      for (Integer state = 0; state < 4; ++state) button->GetFonts()->GetFont(state)->SetColor(CaptionColor);
    if (LinkedButton)
      button->GetBindings()->AddLink(SkinManager()->CreateProvider(u"acPlay", TZSEAction::StaticClass()), u"Action",
                                     u"Action");
    if (WithPreview) {
      // The bitmap belongs to the skin's details; it is sized and painted in place and not freed
      // here.
      TZCLBitmap* preview = SkinManager()->GetDetails()->GetPreview();
      preview->SetSize(120, 90);
      preview->GetCanvas()->GetBrush()->SetColor(TAlphaColorHelper::ToColor(TEditorTestProject::PreviewColor));
      preview->GetCanvas()->FillRect(TRect(0, 0, 120, 90));
    }
    written = projects->SaveToFile(FileName);
    projects->Close();
  } catch (...) {
    // Same order as on success: the manager goes before the skin is unloaded, then the exception
    // passes on.
    Free(projects);
    SkinManager()->UnloadSkin();
    throw;
  }
  Free(projects);
  SkinManager()->UnloadSkin();
  // Thrown after the try block, so the clean-up has run exactly once when a save reports failure
  // by its result.
  if (!written) throw std::runtime_error("the test project could not be written");
}
