/*
 * Adds one function and two macros to the file-information expressions and keeps the objects that
 * serve them in a single static holder. The accessors at the end go through that holder, so the
 * first call to one of them builds everything in it. Folder lookups pass through a replaceable
 * procedure pointer that lives outside the holder and can be set before the holder exists.
 */
#include "zeph/media/ZTL.Editor.Tools.h"

#include <atomic>
#include <memory>

#include "rtl/RTL.Variant.h"
#include "zcl/base/ZCL.Expressions.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zeph/media/ZTL.Utils.h"

namespace {

// The title without what the resolver takes out of titles; the artists found are dropped.
void FnCleanTitle(Variant& Result, TZCLExpressionContext Context, TZCLExpressionElements* Arguments) {
  // Called without arguments, the function works on an empty title.
  String title = Arguments && Arguments->GetCount() > 0 ? VarToStr(Arguments->EvaluateItem(0, Context)) : String();
  String artists;
  TZTLMetaDataResolver::Process(title, artists);
  Result = title;
}

// The cast is unchecked: these macros must be evaluated with a context of this type or with null,
// which they turn into empty text.
const TZBLFileInfoFormatStringContext* InfoContext(TZCLExpressionContext Context) {
  return static_cast<const TZBLFileInfoFormatStringContext*>(Context);
}

void MacroCueSheet(String& Value, TZCLExpressionContext Context) {
  const TZBLFileInfoFormatStringContext* c = InfoContext(Context);
  Value = c && c->Info ? c->Info->GetValue(fitCueSheet) : String();
}

// In tag editing the current value of the field being computed, handed to the context's Setup.
void MacroValue(String& Value, TZCLExpressionContext Context) {
  const TZBLFileInfoFormatStringContext* c = InfoContext(Context);
  Value = c ? c->GetSetupText() : String();
}

struct TShared {
  std::unique_ptr<TZBLRecentList> RecentList;
  TZTLInlineExpressions* Factory;
  std::unique_ptr<TZCLExpressionCache> Cache;
  // Members are initialized in the order of their declaration, so Factory has to stay declared
  // before Cache, whose constructor takes it.
  TShared()
      : RecentList(std::make_unique<TZBLRecentList>(10)),
        Factory(Create<TZTLInlineExpressions>()),
        Cache(std::make_unique<TZCLExpressionCache>(Factory, 255)) {}
  ~TShared() {
    // The cache was built on the factory and goes first, while the factory is still alive.
    Cache.reset();
    Free(Factory);
    RecentList.reset();
  }
};

std::atomic<TZTLExtractDirProc> GExtractDir{nullptr};

TShared& Shared() {
  static TShared shared;
  return shared;
}

}  // namespace

void TZTLInlineExpressions::RegisterFunctions() {
  inherited::RegisterFunctions();
  RegisterFunction(u"CleanTitle", FnCleanTitle, 1, true, zfcText);
  RegisterMacro(u"CueSheet", MacroCueSheet, zfcTags);
  RegisterMacro(u"Value", MacroValue, zfcGeneral);
}

String TZTLInlineExpressions::ExtractDir(const String& FileName, Integer Levels) {
  // Loaded once into a local, so the pointer tested is the pointer called even if another thread
  // replaces the rule in between.
  if (TZTLExtractDirProc proc = GExtractDir.load()) return proc(FileName, Levels);
  return inherited::ExtractDir(FileName, Levels);
}

void SetInlineExpressionsExtractDir(TZTLExtractDirProc Proc) { GExtractDir.store(Proc); }

TZTLExtractDirProc GetInlineExpressionsExtractDir() { return GExtractDir.load(); }


TZTLInlineExpressions* GetInlineExpressions() { return Shared().Factory; }

TZCLExpressionCache* GetInlineExpressionsCache() { return Shared().Cache.get(); }

TZBLRecentList* GetInlineExpressionsRecentList() { return Shared().RecentList.get(); }
