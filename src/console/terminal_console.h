#ifndef VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
#define VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_

#include <string_view>

#include "console/console.h"
#include "console/screen.h"

/// The operator's console on the controlling terminal, or on the screen
/// model alone when the process has no terminal (cron, CI, a pipe).
class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void SetColour(int v) override;
  void WriteText(std::string_view text) override;
  void WriteChar(char c) override;
  void EndLine() override;
  void ClearScreen() override;
  void MoveCursor(int x, int y) override;
  bool KeyWaiting() override;
  unsigned char NextKey() override;
  void WaitMilliseconds(int n) override;

  /// Puts the terminal back as it was found.  Safe to call more than once.
  void Restore();
  bool HasTerminal() const { return false; }
  const Screen& screen() const { return screen_; }

 private:
  Screen screen_;
};

#endif  // VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
