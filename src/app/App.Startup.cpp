#include "app/App.Startup.h"

#include <memory>

#include "os/OS.Files.h"
#include "zcl/base/ZCL.Parsers.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"
#include "zcl/base/ZCL.Utils.Logger.h"

namespace {

// An absolute path starts with "/", which the switch syntax takes for a switch. A word whose name
// (before any "=") holds a further "/", or that names an existing file, is a path.
String AbsolutePathIn(const String& Params) {
  size_t i = 0;
  while (i < Params.size()) {
    while (i < Params.size() && Params[i] == u' ') ++i;
    if (i >= Params.size()) break;
    if (Params[i] == u'"') {
      const size_t end = Params.find(u'"', i + 1);
      i = end == String::npos ? Params.size() : end + 1;
      continue;
    }
    size_t end = Params.find(u' ', i);
    if (end == String::npos) end = Params.size();
    const String word = Params.substr(i, end - i);
    i = end;
    if (word.size() < 2 || word[0] != u'/') continue;
    const String name = word.substr(0, word.find(u'='));
    if (name.find(u'/', 1) != String::npos || FileExists(word)) return word;
  }
  return String();
}

}  // namespace

TEditorStartOptions ParseStartOptions(const String& Params) {
  TEditorStartOptions options;
  options.Debug = TZCLCommandLineProcessor::HasCommand(Params, u"DEBUG");
  std::unique_ptr<TZCLCommandLineProcessor::TCommands> commands(TZCLCommandLineProcessor::Parse(Params));
  // The file is the first parameter of no switch: a switch's own parameters follow "=".
  for (Integer i = 0; i < commands->GetCount(); ++i) {
    TZCLCommandLineProcessor::TCommand* command = commands->GetItem(i);
    if (!command->Name.empty() || command->GetCount() == 0) continue;
    options.FileName = command->GetStrings(0);
    RemoveQuotes(options.FileName);
    break;
  }
  if (options.FileName.empty()) options.FileName = AbsolutePathIn(Params);
  return options;
}

String DebugLogFileName(const String& ModuleFileName) {
  return ExtractFilePath(ModuleFileName) + u"Profile/" + ChangeFileExt(ExtractFileName(ModuleFileName), u".log");
}

bool StartDebugLog(const String& LogFileName) {
  if (!ForceDirectories(ExtractFilePath(LogFileName))) return false;
  SetDefaultLogFile(LogFileName, DebugLogMaxSize);
  return true;
}
