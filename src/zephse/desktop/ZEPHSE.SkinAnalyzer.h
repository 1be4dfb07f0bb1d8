#pragma once
// Walks everything the loaded skin holds (the theme's repository and styles, the form layouts,
// the skin manager's components and the binding providers) and hands each resource and script
// with a readable path to virtual operations: the find-usages analyzers report where an ID or
// name is used, the linter finds colours and textures that duplicate another resource.

#include <map>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"
#include "zse/script/ZSE.Script.Forward.h"

class TZEPHSESkinAnalyzer : public TObject {
  ZCL_CLASS(TZEPHSESkinAnalyzer, TObject)
 public:
  TZEPHSESkinAnalyzer();
  ~TZEPHSESkinAnalyzer() override;

  virtual void ProcessResource(TZCLResource* Resource, const String& Path) {}
  virtual void ProcessScript(TZSEScript* Script, const String& Path) {}
  virtual void ProcessTheme();
  virtual void Run();

  // One line per property that could not be read.
  TZCLStringList* GetErrors() const { return FErrors; }
  // The first repository entry whose resource has the class and value of Resource.
  static String FindRepositoryName(TZSESkinTheme* Theme, TZCLResource* Resource);
  // The resource refers to another by ID instead of holding its own value.
  static bool IsLinked(TZCLResource* Resource);

 protected:
  // Every published object property of Object, depth first.
  void ProcessObject(TObject* Object, const String& Path);

 private:
  void ProcessComponentTree(TComponent* Component);
  TZCLStringList* FErrors;
};

class TZEPHSESkinAnalyzerCustomFindUsages : public TZEPHSESkinAnalyzer {
  ZCL_CLASS(TZEPHSESkinAnalyzerCustomFindUsages, TZEPHSESkinAnalyzer)
 public:
  void ProcessResource(TZCLResource* Resource, const String& Path) override;
  // Each identifier-like string literal, as a possible prefix of a name.
  void ProcessScript(TZSEScript* Script, const String& Path) override;
  virtual void ProcessValue(const String& Value, const String& Location, bool Partial) = 0;
};

class TZEPHSESkinAnalyzerFindUsages : public TZEPHSESkinAnalyzerCustomFindUsages {
  ZCL_CLASS(TZEPHSESkinAnalyzerFindUsages, TZEPHSESkinAnalyzerCustomFindUsages)
 public:
  explicit TZEPHSESkinAnalyzerFindUsages(const String& ASearch);
  ~TZEPHSESkinAnalyzerFindUsages() override;
  void ProcessValue(const String& Value, const String& Location, bool Partial) override;
  TZCLStringList* GetResults() const { return FResults; }

 private:
  String FSearch;  // lower-cased
  TZCLStringList* FResults;
};

// Exact names, plus prefixes that match any name beginning with them (ignoring case).
class TZEPHSEUsageSet : public TObject {
  ZCL_CLASS(TZEPHSEUsageSet, TObject)
 public:
  void Add(const String& Value, bool Prefix);
  bool Contains(const String& Name) const;
  void Clear();

 private:
  std::vector<String> FNames;  // sorted
  std::vector<String> FPrefixes;
};

class TZEPHSESkinAnalyzerFindUsagesEx : public TZEPHSESkinAnalyzerCustomFindUsages {
  ZCL_CLASS(TZEPHSESkinAnalyzerFindUsagesEx, TZEPHSESkinAnalyzerCustomFindUsages)
 public:
  // The set (not owned) is cleared now and holds every used name after Run.
  explicit TZEPHSESkinAnalyzerFindUsagesEx(TZEPHSEUsageSet* AUsages);
  void ProcessValue(const String& Value, const String& Location, bool Partial) override;

 private:
  TZEPHSEUsageSet* FUsages;
};

// A script's identifier-like string literals and the position of the last occurrence of each,
// rebuilt whenever its source changes.
class TFindUsagesScriptCache {
 public:
  using TTable = std::map<String, String>;
  TFindUsagesScriptCache() = delete;
  static const TTable& Get(TZSEScript* Script);
  // The table of a compiled program's XML: every "string" item's TEXT attribute that is an
  // identifier (dots allowed) once decoded and unquoted, with its POS attribute.
  static void Build(TzsXMLItem* Root, TTable& Table);
  // The attribute after the marker " <NAME>=\"" up to the next double quote, found in the
  // upper-cased text; empty when absent.
  static String Attribute(const String& Text, const String& Name);
  static void Clear();
};

// A stream that keeps nothing: only its position and the largest position reached.
class TCalculateSizeStream : public TStream {
  ZCL_CLASS(TCalculateSizeStream, TStream)
 public:
  Integer Read(void* Buffer, Integer Count) override { return 0; }
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 GetSize() override { return FSize; }

 private:
  Int64 FPosition = 0;
  Int64 FSize = 0;
};

// Colours and textures whose value duplicates an earlier resource, each reported to the
// scripts' debug output with the bytes linking it would save.
class TZEPHSESkinLinter : public TZEPHSESkinAnalyzer {
  ZCL_CLASS(TZEPHSESkinLinter, TZEPHSESkinAnalyzer)
 public:
  void ProcessTheme() override;
  void ProcessResource(TZCLResource* Resource, const String& Path) override;
  Int64 GetTotalSaving() const { return FTotalSaving; }
  // The bytes a component writer makes of the resource's published properties.
  static Int64 StreamedSize(TZCLResource* Resource);

 private:
  struct TFound {
    String Name;
    TZCLResource* Resource;
  };
  std::vector<TFound> FFound;
  std::map<String, Int64> FSizes;
  Int64 FTotalSaving = 0;
};
