// The stored hotkeys of the plugins' actions (a section of the player's settings file): any file
// loads, registers what it names, and what was saved loads back to the same hotkeys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "rtl/RTL.Units.h"
#include "support/FuzzIni.h"
#include "vcl/VCL.ActnList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zeph/core/ZEPH.Core.Hotkeys.h"

namespace {
// Empty bodies keep the global hotkeys of a loaded file away from the system.
class TQuietRegistrar : public TZEPHHotkeyRegistrar {
 public:
  void Register(Integer ID, Byte Key, THotkeyModifiers Modifiers) override {}
  void Unregister(Integer ID) override {}
  bool GetSuspended() override { return false; }
};

// Member order matters: Manager is built with the address of Registrar, so Registrar must be
// declared before it and outlive it.
struct THotkeys {
  THotkeys() : Manager(&Registrar) {
    for (const char16_t* name : {u"acPlay", u"acStop"}) {
      TAction* action = Create<TAction>(nullptr);
      action->SetName(name);
      // Both sets start from the same shortcuts, so a difference found later comes from loading or
      // saving and not from setup.
      action->SetShortCut(0x4050);
      Actions.emplace_back(action, &Free);
      Manager.AddAction(action)->SetHotkeyGlobal1Default(0xC041);
    }
  }
  ~THotkeys() {
    // This body runs before any member is destroyed, so Manager lets go of each action while it
    // still exists; Actions frees them afterwards.
    for (auto& action : Actions) Manager.RemoveAction(action.get());
  }
  TQuietRegistrar Registrar;
  TZEPHHotkeysManager Manager;
  std::vector<std::unique_ptr<TAction, void (*)(TObject*)>> Actions;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(RtlUnits()), true);
  (void)initialized;
  const std::unique_ptr<TZCLIniFile> ini = FuzzIniInput(Data, Size);
  if (!ini) return 0;
  THotkeys loaded, again;
  std::unique_ptr<TZCLIniFile> saved(TZCLIniFile::CreateInMemory());
  for (Integer i = 0; i < loaded.Manager.GetItems()->GetCount(); ++i) {
    loaded.Manager.GetItems()->GetItem(i)->LoadFromIni(ini.get());
    loaded.Manager.GetItems()->GetItem(i)->SaveToIni(saved.get());
  }
  // Items pair up by index because both constructors add acPlay and then acStop. The second set
  // reads what the first one saved, not the input, so equal hotkeys show that saving lost nothing.
  for (Integer i = 0; i < again.Manager.GetItems()->GetCount(); ++i) {
    TZEPHHotkeyItem* a = loaded.Manager.GetItems()->GetItem(i);
    TZEPHHotkeyItem* b = again.Manager.GetItems()->GetItem(i);
    b->LoadFromIni(saved.get());
    if (a->GetHotkeyGlobal1() != b->GetHotkeyGlobal1() || a->GetHotkeyGlobal2() != b->GetHotkeyGlobal2() ||
        a->GetHotkeyLocal() != b->GetHotkeyLocal())
      std::abort();
  }
  return 0;
}
