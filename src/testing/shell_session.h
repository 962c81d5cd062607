#ifndef VANDRELL_TESTING_SHELL_SESSION_H_
#define VANDRELL_TESTING_SHELL_SESSION_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "testing/pty_session.h"
#include "testing/terminal_emulator.h"

/// An interactive bash, with job control, on a pseudo-terminal in
/// `directory`: what a sysop types programs into.  Its prompt is
/// kShellPrompt; its echo and its own words ("Stopped") show on the
/// terminal; it keeps no history.  A program it still runs when the session
/// ends is killed with it.
class ShellSession {
 public:
  /// The shell's prompt, as a row shows it (its trailing blank is no text).
  static constexpr char kShellPrompt[] = "sysop$";

  /// Starts the shell; fails the current test unless its prompt comes.
  explicit ShellSession(const std::string& directory);
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  const TerminalEmulator& terminal() const { return session_.terminal(); }
  PtySession& pty() { return session_; }

  /// Sends bytes as typed keys.
  void Type(const std::string& keys) { session_.Type(keys); }
  /// Takes in the terminal's output until it shows `utf8`; false after 20
  /// seconds.
  bool WaitForText(const std::string& utf8) {
    return session_.WaitForText(utf8);
  }
  /// Takes in the terminal's output until `shown` holds for the terminal;
  /// false after 20 seconds.
  bool WaitUntil(const std::function<bool(const TerminalEmulator&)>& shown);
  /// Takes in the terminal's output until a fresh prompt stands alone on
  /// the cursor's row: the shell reads the next line now.  Keys typed
  /// before then are echoed by the terminal ahead of the prompt and again
  /// by the shell after it.  False after 20 seconds.
  bool WaitForPrompt();
  /// The process the shell runs in the foreground (its child), or -1.
  pid_t ChildOfTheShell() const;
  /// Types `waitFor` and an echo of the last job's exit status, and checks
  /// that the shell echoes `status`.
  void ExpectStatus(const std::string& waitFor, int status);

 private:
  PtySession session_;
};

#endif  // VANDRELL_TESTING_SHELL_SESSION_H_
