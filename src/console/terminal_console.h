#ifndef VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
#define VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/locale_glyphs.h"
#include "console/terminal_output.h"
#include "console/tty.h"

/// The operator's console on the controlling terminal (/dev/tty, never the
/// standard streams), or on the screen model alone when the process has no
/// terminal (cron, CI) or when neither standard output nor standard error
/// is one (">log 2>&1", a pipe): then no key ever waits.  Glyphs go out in the
/// character set of the locale (LC_CTYPE), which main sets from the
/// environment before the console is made.  On a terminal that cannot
/// move its cursor (TERM=dumb) no escape sequence is sent at all: nothing
/// is drawn while the run works, keys are read as ever, and Restore()
/// writes the final screen's rows as plain lines.
///
/// Job control is followed as full-screen programs follow it.  On Ctrl-Z
/// (SIGTSTP) the next operation puts the terminal back (cursor below the
/// run's rows, its own colours, its modes) and stops the process.  Once
/// continued in the foreground it takes the terminal up again, raw, and
/// repaints the whole screen from the model.  A job in the background (at
/// the start, or continued there by bg) reads no key and draws nothing,
/// and takes the terminal up, repainted, once it is in the foreground
/// (fg).  The run's result does not depend on any of this.
///
/// Output is held back in a buffer and sent to the terminal at these
/// points only: Flush(), which the stages call before a file operation
/// that can block; every wait and key read; a stop and the end; and the
/// walk's key polls, once the output has waited there for 5 ms, so that
/// the progress line, rewritten every record, leaves a few hundred times a
/// second, not once a record.  Between two of them the terminal lags
/// behind the model for as long as the program computes.  After
/// Ctrl-C, SIGTERM, SIGHUP or SIGQUIT the next operation shows "^C", ends
/// the line, restores the terminal and ends the run with exit code 255
/// (RunEnd), until HoldStops().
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
  void Flush() override;
  bool KeyWaiting() override;
  unsigned char NextKey() override;
  void WaitMilliseconds(int n) override;
  bool HoldStops() override;

  /// Sends what is left and puts the terminal back as it was found.  Safe
  /// to call more than once.
  void Restore();
  /// True when the run ended on the terminal, which then shows its final
  /// screen; false without a terminal or in the background.
  bool ShownOnTerminal() const { return endShown_; }
  /// The final screen's rows as plain lines in the locale's character set
  /// (Screen::Text), for standard output.
  std::string ScreenText() const;

 private:
  /// Called first in every operation, and after every wait: once a stop
  /// signal has arrived, ends the run through Break() (unless it is
  /// breaking already); follows a job-control signal.
  void Operation();
  /// Stops the job for Ctrl-Z, and takes the terminal up again when it is
  /// continued in the foreground, for every job-control signal that came.
  void FollowJobControl();
  /// Before a stop: the terminal given back as the end leaves it (Leave),
  /// and only the model kept from then on.  Nothing unless it is held.
  void LeaveTerminal();
  /// When this job is in the foreground: the terminal taken (again) and
  /// the whole model repainted on it.
  void TakeUpWhenInFront();
  /// True while the terminal is the program's: there, in the foreground,
  /// its modes set.
  bool Showing() const { return tty_ && tty_->Held(); }
  /// Sends every byte produced so far, the cursor brought to the model's;
  /// nothing once restored or without a terminal.
  void Send();
  /// At a key poll at time `now`: sends once the terminal has been seen
  /// behind the model at the polls of the last 5 ms.
  void FlushWhenDue(std::chrono::steady_clock::time_point now);
  /// Feeds what was typed to the key decoder, without waiting, and notes
  /// when the bytes first stopped inside a key's sequence.  Needs the
  /// terminal.
  void TakeTypedBytes();
  /// Waits for the rest of the sequence the decoder holds, until the
  /// sequence wait after its first byte came, then decides it as it
  /// stands (a lone ESC is the Escape key).  Needs the terminal.
  void FinishSequence();
  /// Ends the run as Ctrl-C does: throws away the keys typed, shows "^C"
  /// and ends the line, restores the terminal, and throws RunEnd with
  /// kExitAborted.
  [[noreturn]] void Break();

  std::unique_ptr<Tty> tty_;
  // TERM=dumb: keys are read, but nothing is drawn until the end, which
  // shows the final screen as plain lines.
  bool dumb_;
  // The locale's glyphs, for the terminal and for standard output alike.
  LocaleGlyphs glyphs_;
  KeyDecoder keys_;
  TerminalOutput output_;
  // The first key poll that found the terminal behind since the last flush.
  std::optional<std::chrono::steady_clock::time_point> behindSince_;
  // When the bytes held began a key's sequence that is not complete yet.
  std::optional<std::chrono::steady_clock::time_point> sequenceSince_;
  // KeyWaiting reads the terminal again no sooner than this.
  std::chrono::steady_clock::time_point nextKeyRead_{};
  // Key polls since the clock was last read; the first poll reads it, so
  // that keys typed ahead count from the first record on.
  int pollsSinceClock_ = std::numeric_limits<int>::max() - 1;
  bool breaking_ = false;
  bool restored_ = false;
  bool endShown_ = false;
};

#endif  // VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
