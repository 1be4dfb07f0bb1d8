#include "app/x11/ScriptedProject.h"

#include "vcl/VCL.Forms.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/script/ZSE.Script.Skin.h"


// The test project whose main form recolours its background when it has loaded.
bool WriteScriptedProject(const String& FileName) {
  WriteEditorTestProject(FileName);
  // The form loads into a main scene, as it loads into the preview's in the editor.
  auto* scene = TCustomForm::CreateNew<TZSEMainScene>(nullptr);
  scene->SetName(TEditorTestProject::FormName);
  IPtr<TQuietProjectOwner> owner(Create<TQuietProjectOwner>());
  auto* projects = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  projects->OpenFile(FileName);
  bool written = false;
  if (auto* script = dynamic_cast<TZSEScript*>(scene->GetOnLoadedObject())) {
    script->SetText(
        u"procedure Execute(Sender: TComponent);\r\nbegin\r\n"
        u"  FindObject('Background').Set('Color', $1E90FF);\r\nend;");
    written = projects->SaveToFile(FileName);
  }
  projects->Close();
  Free(projects);
  SkinManager()->UnloadSkin();
  Free(scene);
  return written;
}
