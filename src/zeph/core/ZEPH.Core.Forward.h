#pragma once
// The classes of this library that headers name without needing their definitions.

struct IZEPHStream;
struct IZEPHString;
struct IZEPHUIEditButton;
struct IZEPHUIForm;
class TZCLPaintBox;
class TZEPHBackground;
class TZEPHCore;
class TZEPHCoreAsyncTask;
class TZEPHCoreMessageDispatcher;
class TZEPHHotkeyItem;
class TZEPHHotkeyItems;
class TZEPHHotkeysManager;
class TZEPHPlugin;
class TZEPHPluginManager;
class TZEPHPluginPresenter;
struct TZEPHVisualData;
class TdmDialogsData;
