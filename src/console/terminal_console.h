#ifndef VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
#define VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/terminal_output.h"
#include "console/tty.h"

/// The operator's console on the controlling terminal (/dev/tty, never the
/// standard streams), or on the screen model alone when the process has no
/// terminal (cron, CI, a background job): then no key ever waits.
///
/// Output is held back and sent at the latest a few milliseconds after it
/// was produced, and always before a wait, a key read and the end.  After
/// Ctrl-C, SIGTERM or SIGHUP the next operation shows "^C", ends the line,
/// restores the terminal and ends the run with exit code 255 (RunEnd).
/// The owner calls Restore() on every way out; the destructor does too.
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

  /// Sends what is left and puts the terminal back as it was found.  Safe
  /// to call more than once.
  void Restore();
  bool HasTerminal() const { return hasTerminal_; }
  const Screen& screen() const { return output_.screen(); }

 private:
  /// Called first and last in every operation: once a stop signal has
  /// arrived, ends the run through Break() (unless it is breaking already).
  void Operation();
  /// Called after an operation that may have changed the model.  Notes
  /// when the terminal fell behind the model and flushes once it has been
  /// behind for the flush delay; while it is, the clock is read only at
  /// every few operations.  Nothing at all without a terminal.
  void Produced();
  /// Produced() with the clock read: `now` is the time.
  void ProducedAt(std::chrono::steady_clock::time_point now);
  /// Sends every byte produced so far, the cursor brought to the model's;
  /// nothing once restored or without a terminal.
  void Flush();
  /// Feeds what was typed to the key decoder.  When the bytes stop inside
  /// a key's sequence, waits a moment for the rest, then decides them as
  /// they are (a lone ESC is the Escape key).  Needs the terminal.
  void TakeTypedBytes();
  /// Ends the run as Ctrl-C does: throws away the keys typed, shows "^C"
  /// and ends the line, restores the terminal, and throws RunEnd with
  /// kExitAborted.
  [[noreturn]] void Break();

  std::unique_ptr<Tty> tty_;
  bool hasTerminal_;
  KeyDecoder keys_;
  TerminalOutput output_;
  std::optional<std::chrono::steady_clock::time_point> behindSince_;
  // Operations since the clock was last read while output waits.
  int unclockedOperations_ = 0;
  // KeyWaiting reads the terminal again no sooner than this.
  std::chrono::steady_clock::time_point nextKeyRead_{};
  bool breaking_ = false;
  bool restored_ = false;
};

#endif  // VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
