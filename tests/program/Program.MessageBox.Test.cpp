// The player core's questions reach the running editor's own message box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/OS.Files.h"
#include "program/ProgramFixture.h"
#include "support/TestSupport.h"
#include "zeph/plugins/ZEPH.Plugins.h"

namespace {

// A plugin's header that answers nothing: the failure path only finalizes it.
class TQuietHeader final : public IZEPHPlugin {
 public:
  int32_t QueryInterface(const ZEPHPluginGUID&, void** Obj) override {
    if (Obj) *Obj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  const char16_t* GetInfo(int32_t) override { return nullptr; }
  uint32_t GetCategories() override { return 0; }
  int32_t Initialize(IZEPHPluginCore*) override { return 0; }
  void Finalize() override {}
  void SystemNotify(int32_t, IZEPHPluginUnknown*) override {}
};

class TQuietPlugin : public TZEPHPlugin {
  ZCL_CLASS(TQuietPlugin, TZEPHPlugin)
 public:
  TQuietPlugin(HMODULE Handle, const String& FileName) : TZEPHPlugin(Handle, FileName) {}
  IZEPHPlugin* GetHeader() override { return &Header; }
  TQuietHeader Header;
};

using MessageBoxTest = TProgramTest;

// A plugin that crashed asks whether to restart in the editor's message box, with Yes and No;
// the box closed without Yes restarts nothing.
TEST_F(MessageBoxTest, APluginCrashAsksInTheMessageBox) {
  StartEditor();
  const std::string folder = TempDir() + "/program-plugin-crash/";
  std::filesystem::create_directories(folder);
  const String file = UTF8ToString(folder) + u"crashed.so";
  auto* plugin = CreatePlugin<TQuietPlugin>(nullptr, file);
  plugin->SetInitialized(true);
  PluginManager()->AddPlugin(plugin);
  PluginManager()->HandlePluginFailure(file, plugin);
  RunUntilIdle();
  ASSERT_EQ(Modals.size(), 1u);
  const String& box = Modals[0];
  EXPECT_EQ(box.find(u"TZCLMessageDialog "), 0u) << StringToUTF8(box);
  EXPECT_NE(box.find(u"Plugin \"crashed.so\" crashed and will be unload!"), String::npos) << StringToUTF8(box);
  EXPECT_NE(box.find(u"Do you want to restart the app now?"), String::npos) << StringToUTF8(box);
  EXPECT_NE(box.find(u" &Yes"), String::npos) << StringToUTF8(box);
  EXPECT_NE(box.find(u" &No"), String::npos) << StringToUTF8(box);
  EXPECT_FALSE(plugin->GetEnabled());
  plugin->SetEnabled(true);
  Free(plugin);
}

}  // namespace
