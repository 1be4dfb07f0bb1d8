#pragma once
// Per-user file associations through the freedesktop tools: a MIME package and a desktop entry
// under $XDG_DATA_HOME, registered with update-mime-database, update-desktop-database and
// xdg-mime. The tools run through a replaceable runner, so tests see them without running them.

#include <functional>
#include <vector>

#include "os/OS.Types.h"

struct TFileAssociation {
  String MimeType;            // "application/x-example-project"
  String Comment;             // the type's description
  std::vector<String> Globs;  // "*.ext"
  String EntryName;           // base name of both files, without extension
  String AppName;             // Name= of the desktop entry
  String Program;             // the program's full file name
};

// Runs Tool with Arguments, waiting; Output takes its standard output. The exit code, or -1 when
// the tool could not be started (missing) or ended by a signal.
using TToolRunner = std::function<int(const String& Tool, const std::vector<String>& Arguments, String& Output)>;
// Returns the previous runner; an empty one restores the real one.
TToolRunner SetToolRunner(TToolRunner Runner);
int RunTool(const String& Tool, const std::vector<String>& Arguments, String& Output);

// The two files of the association.
String FileAssociationMimeFile(const TFileAssociation& A);
String FileAssociationDesktopFile(const TFileAssociation& A);

// In place: both files exist and xdg-mime names our entry as the type's default.
bool FileAssociationQuery(const TFileAssociation& A);
// Each returns the empty text on success, else the name of the step that failed (a file name or
// a tool with its exit code); the steps after a failure are not run.
String FileAssociationSet(const TFileAssociation& A);
// Removes our two files and our entry from the user's default applications, leaving other
// programs' entries alone.
String FileAssociationRemove(const TFileAssociation& A);
