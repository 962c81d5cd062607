#ifndef VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
#define VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/frame.h"
#include "console/key_decoder.h"
#include "console/locale_glyphs.h"
#include "console/screen.h"
#include "console/tty.h"

/// The operator's console on the controlling terminal (/dev/tty), or on the
/// screen model alone without one (cron, CI: no key ever waits) or when
/// neither standard output nor standard error is one (">log 2>&1"), or on a
/// terminal that cannot move its cursor (TERM=dumb: the final screen as
/// plain lines at the end).  Its operations change only the model; frames
/// bring the terminal to it at most every 100 ms during the walk, always
/// before a wait and at Flush(), and never while the terminal has not
/// taken the last one.  Follows Ctrl-Z, fg, bg and window resizes, at any
/// size; after Ctrl-C, SIGTERM, SIGHUP or SIGQUIT, or the terminal hanging
/// up, the next operation shows "^C" and ends the run with exit code 255
/// (RunEnd), until HoldStops().  The owner calls Restore() on every way
/// out; the destructor does too.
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
  void Tick() override;
  bool KeyWaiting() override;
  unsigned char NextKey() override;
  void WaitMilliseconds(int n) override;
  bool HoldStops() override;

  /// Shows the final screen and puts the terminal back as it was found.
  /// Safe to call more than once.
  void Restore();
  /// True when the run ended on the terminal, which then shows its final
  /// screen; false without a terminal or in the background.
  bool EndedOnTerminal() const { return endedOnTerminal_; }
  /// The final screen's rows as plain lines in the locale's character set
  /// (Screen::Text), for standard output.
  std::string ScreenText();

 protected:
  Screen& Model() override { return screen_; }

 private:
  /// The locale's glyphs.  Made on first use: a run without a terminal that
  /// ends well shows nothing, and needs neither them nor the locale.
  const LocaleGlyphs& Glyphs();
  /// Called first in every operation and after every wait: ends the run
  /// through Break() once a stop signal has come (unless it is breaking
  /// already), and follows job control and resizes.
  void FollowSignals();
  /// The model, once FollowSignals has run and what waits to be drawn is
  /// drawn: where every operation that writes writes.
  Screen& ModelToWriteOn();
  void FollowJobControl();
  /// Before a stop: the terminal's settings and modes given back, nothing
  /// drawn.
  void LeaveTerminal();
  /// When this job is in the foreground: the terminal taken (again) and
  /// the whole model drawn on it.
  void TakeUpWhenInFront();
  /// True while the terminal is the program's: there, in the foreground,
  /// its modes set.  A terminal that has hung up is nobody's: under nohup
  /// the run goes on as without one.
  bool InFront() const { return tty_ && tty_->Held() && !tty_->Gone(); }
  /// True while frames go to the terminal: in front, able to move its
  /// cursor, and not restored yet.
  bool Drawing() const { return InFront() && !dumb_ && !restored_; }
  /// A frame now, written whole (waiting for the terminal if need be).
  void Send();
  /// Writes what is left of the last frame and `frame` after it, waiting
  /// for the terminal to take them.
  void WriteWhole(Frame frame);
  /// At a tick: a frame when one is due and the terminal has taken the
  /// last one, written as far as the terminal takes it without waiting.
  void SendWhenDue(std::chrono::steady_clock::time_point now);
  void TakeTypedBytes();
  /// Waits for the rest of a key's sequence the decoder holds, then
  /// decides it as it stands (a lone ESC is the Escape key).
  void FinishSequence();
  /// Ends the run as Ctrl-C does: throws away the keys typed, shows "^C"
  /// and ends the line, restores the terminal, and throws RunEnd with
  /// kExitAborted.
  [[noreturn]] void Break();

  std::unique_ptr<Tty> tty_;
  bool dumb_;
  // The locale's glyphs, for the terminal and for standard output alike,
  // made when first needed (Glyphs()).
  std::optional<LocaleGlyphs> glyphs_;
  KeyDecoder keys_;
  Screen screen_;
  // What the terminal shows once `unsent_` has gone out.
  TerminalScreen shows_;
  // The part of the last frame the terminal has not taken yet.
  std::string unsent_;
  // No frame goes out before this during the walk.
  std::chrono::steady_clock::time_point nextFrame_{};
  // When the bytes held began a key's sequence that is not complete yet.
  std::optional<std::chrono::steady_clock::time_point> sequenceSince_;
  // A tick reads the terminal again no sooner than this.
  std::chrono::steady_clock::time_point nextKeyRead_{};
  // The next key code is the scan code of a key that gave 0 first.
  bool scanCodeNext_ = false;
  bool breaking_ = false;
  bool restored_ = false;
  bool endedOnTerminal_ = false;
};

#endif  // VANDRELL_CONSOLE_TERMINAL_CONSOLE_H_
