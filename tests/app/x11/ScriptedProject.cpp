#include "app/x11/ScriptedProject.h"

#include "vcl/VCL.Forms.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/script/ZSE.Script.Skin.h"


bool WriteEditedTestProject(const String& FileName, const std::function<bool(TZSEMainScene* Scene)>& Edit) {
  WriteEditorTestProject(FileName);
  // The form loads into a main scene, as it loads into the preview's in the editor.
  auto* scene = TCustomForm::CreateNew<TZSEMainScene>(nullptr);
  scene->SetName(TEditorTestProject::FormName);
  IPtr<TQuietProjectOwner> owner(Create<TQuietProjectOwner>());
  auto* projects = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  projects->OpenFile(FileName);
  const bool written = Edit(scene) && projects->SaveToFile(FileName);
  projects->Close();
  Free(projects);
  SkinManager()->UnloadSkin();
  Free(scene);
  return written;
}

// The test project whose main form recolours its background when it has loaded.
bool WriteScriptedProject(const String& FileName) {
  return WriteEditedTestProject(FileName, [](TZSEMainScene* Scene) {
    auto* script = dynamic_cast<TZSEScript*>(Scene->GetOnLoadedObject());
    if (!script) return false;
    script->SetText(
        u"procedure Execute(Sender: TComponent);\r\nbegin\r\n"
        u"  FindObject('Background').Set('Color', $1E90FF);\r\nend;");
    return true;
  });
}
