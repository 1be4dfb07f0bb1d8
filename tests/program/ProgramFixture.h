#pragma once
// The editor as the program runs it: the system started by the program's own start (TestSetup),
// the data modules and the main window created as the program creates them, on the headless
// backend with a manual clock. A modal window is recorded by its class and caption and cancelled,
// so that a test fails instead of waiting.

#include <string>
#include <vector>

#include "app/App.Startup.h"
#include "os/OS.Timers.h"
#include "support/HeadlessFixture.h"

// The options the program's start read from its command line.
TEditorStartOptions& ProgramStartOptions();

class TProgramTest : public THeadlessTest {
 protected:
  TManualClock Clock;
  TEditorWindows Windows;
  std::vector<String> Modals;  // "<class> <caption>: <text of its labels>"

  void SetUp() override;
  void TearDown() override;
  // Creates the editor's windows as the program does with FileName on its command line, shows the
  // main window and runs the message loop until idle.
  void StartEditor(const String& FileName = String());
  // Runs the message loop until nothing is left to do.
  static void RunUntilIdle();

 private:
  void ModalBegin(TObject*);
};
