#pragma once
// The text that every running line of the skins shows, and the lines that show it: setting the
// text refreshes each registered line.

#include <functional>
#include <map>

#include "rtl/RTL.Objects.h"
#include "rtl/RTL.Strings.h"

class TZSERunningLineController : public TObject {
  ZCL_CLASS(TZSERunningLineController, TObject)
 public:
  using TRefresh = std::function<void()>;
  // Created on first use.
  static TZSERunningLineController* Instance();
  static void FinalizeInstance();

  const String& GetText() const { return FText; }
  void SetText(const String& Value);
  // Line identifies the registration; Refresh runs whenever the text is set.
  void RegisterLine(const void* Line, TRefresh Refresh);
  void UnregisterLine(const void* Line);

 private:
  String FText;
  std::map<const void*, TRefresh> FLines;
};
