#pragma once
// Skin walks that change many objects at once for the resource manager: renaming a repository
// ID together with every reference to it, and turning inline colours, fonts and textures into
// shared repository items. Run with Run, read GetErrors, then free; the repository notifies its
// listeners once, when the helper is freed. UI thread.

#include "zcl/base/ZCL.Classes.Collections.h"
#include "zephse/desktop/ZEPHSE.SkinAnalyzer.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSEResourceEditingHelper : public TZEPHSESkinAnalyzer {
  ZCL_CLASS(TZEPHSEResourceEditingHelper, TZEPHSESkinAnalyzer)
 public:
  // Repository is not owned; its item collection stays in one update until destruction.
  explicit TZEPHSEResourceEditingHelper(TZSESkinTheme* ARepository);
  ~TZEPHSEResourceEditingHelper() override;
  TZSESkinTheme* GetRepository() const { return FRepository; }

 protected:
  TZSESkinTheme* FRepository;
};

// Points every ID and colour ID equal to OldID (case counts) at NewID, in the skin's objects,
// the repository's items and the theme's styles. Scripts and the item named OldID are left alone.
class TZEPHSEResourceManagerRenameHelper : public TZEPHSEResourceEditingHelper {
  ZCL_CLASS(TZEPHSEResourceManagerRenameHelper, TZEPHSEResourceEditingHelper)
 public:
  TZEPHSEResourceManagerRenameHelper(TZSESkinTheme* ARepository, const String& AOldID, const String& ANewID);
  void ProcessResource(TZCLResource* Resource, const String& Path) override;

 private:
  String FOldID;
  String FNewID;
};

// Class-level operations per kind of resource; never instantiated.
class TZEPHSEAutoPopulateAdapter {
 public:
  virtual ~TZEPHSEAutoPopulateAdapter() = default;
  virtual String MakeID(TZCLResource* Resource, const String& Path) const;
  // Nothing worth sharing: left inline.
  virtual bool IsEmpty(TZCLResource* Resource) const { return false; }
  // True when the ID resolved to a repository resource.
  virtual bool LinkTo(TZCLResource* Resource, const String& ID) const;
};

// Links each inline colour, font and texture of the skin's objects to the first repository item
// of equal value, creating the item when none exists. The repository itself is not walked.
class TZEPHSEResourceManagerAutoPopulateHelper : public TZEPHSEResourceEditingHelper {
  ZCL_CLASS(TZEPHSEResourceManagerAutoPopulateHelper, TZEPHSEResourceEditingHelper)
 public:
  explicit TZEPHSEResourceManagerAutoPopulateHelper(TZSESkinTheme* ARepository);
  ~TZEPHSEResourceManagerAutoPopulateHelper() override;
  void ProcessResource(TZCLResource* Resource, const String& Path) override;
  void ProcessTheme() override {}

 private:
  // A free ID: the generated one, else that followed by "-" and the next run counter in 16
  // hexadecimal digits, so that equal skins get equal IDs on every run.
  String UniqueID(const String& ID);
  TZCLClassMap<const TZEPHSEAutoPopulateAdapter*>* FAdapters;
  UInt64 FCollisions = 0;
};
