#pragma once
// The desktop's clipboard on X11 (the CLIPBOARD selection), served over a connection of its own:
// SDL offers text only, the program's clipboard also carries its registered formats, each as the
// selection target of its name. UI thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SdlX11 {

class TSelection {
 public:
  using TTargets = std::vector<std::pair<std::string, std::vector<unsigned char>>>;

  // Null when the display (that of DISPLAY, as SDL opens it) cannot be opened.
  static std::unique_ptr<TSelection> Open();
  ~TSelection();
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

  // The file descriptor the connection's events arrive on.
  int Fd() const;
  // Whether events wait in the connection's queue, which a wait on Fd does not see.
  bool Pending() const;
  // Whether only what arrives on Fd can give Pump work (see SdlX11::ConnectionQuiet).
  bool Quiet() const;
  // Answers the requests that arrived.
  void Pump();

  // Takes the clipboard: the text as UTF-8 (when HasText) and Targets, each under its name.
  void Own(bool HasText, const std::string& Text, TTargets Targets);
  // The clipboard of another program when it changed since the last call: its text (when it
  // offers one) and those of the targets named in Wanted that it offers. False while the
  // clipboard is ours, empty or unchanged.
  bool Fetch(const std::vector<std::string>& Wanted, bool& HasText, std::string& Text, TTargets& Targets);

 private:
  struct TState;
  explicit TSelection(std::unique_ptr<TState> State);
  std::unique_ptr<TState> F;
};

}  // namespace SdlX11
