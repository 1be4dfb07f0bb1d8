#pragma once
// A document built, written and freed at once (a layout saved into a skin) makes one node,
// attribute and list after another: while a build scope lives, those made on its thread come
// from one block instead of a heap block each, and the block goes with the last of them.

class TZCLXMLBuildScope {
 public:
  TZCLXMLBuildScope();
  ~TZCLXMLBuildScope();
  TZCLXMLBuildScope(const TZCLXMLBuildScope&) = delete;
  TZCLXMLBuildScope& operator=(const TZCLXMLBuildScope&) = delete;

 private:
  void* FArena;
  void* FPrevious;
};
