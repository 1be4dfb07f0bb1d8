#pragma once
// Expressions that compute tag values from templates while tags are edited: the file-information
// template dialect plus CleanTitle, CueSheet and Value, one shared factory with a cache of compiled
// templates, and a short list of the templates a user typed.

#include "zeph/media/ZBL.FileInfo.Formatter.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/media/ZEPH.Media.Forward.h"

class TZTLInlineExpressions : public TZBLFileInfoFormatStringFactory {
  ZCL_CLASS(TZTLInlineExpressions, TZBLFileInfoFormatStringFactory)
 public:
  void RegisterFunctions() override;
  // The installed folder rule when there is one (the file manager installs the player's), else
  // the record's own.
  String ExtractDir(const String& FileName, Integer Levels) override;
};

// The folder rule that the inline expressions use in place of their own; nullptr restores theirs.
using TZTLExtractDirProc = String (*)(const String& FileName, Integer Levels);
void SetInlineExpressionsExtractDir(TZTLExtractDirProc Proc);
TZTLExtractDirProc GetInlineExpressionsExtractDir();

// The shared objects, created together on first use and freed at exit.
TZTLInlineExpressions* GetInlineExpressions();
TZCLExpressionCache* GetInlineExpressionsCache();
TZBLRecentList* GetInlineExpressionsRecentList();
