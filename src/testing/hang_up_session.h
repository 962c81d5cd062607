#ifndef VANDRELL_TESTING_HANG_UP_SESSION_H_
#define VANDRELL_TESTING_HANG_UP_SESSION_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "testing/pty_session.h"

/// The program as the session leader of a pseudo-terminal (80x25) that the
/// test can hang up, as a dropped modem line or ssh connection would:
/// HangUp() closes the master side, the kernel sends SIGHUP to the program,
/// and every later read or write of the terminal fails.  Unlike PtySession
/// the test keeps no end of the slave side open.  Standard error goes to a
/// pipe.  One session runs the program once.
class HangUpSession {
 public:
  explicit HangUpSession(const ProgramRun& run);
  ~HangUpSession();
  HangUpSession(const HangUpSession&) = delete;
  HangUpSession& operator=(const HangUpSession&) = delete;

  /// Feeds the program's output to the emulator until the screen shows
  /// utf8.  False when the program ends or time runs out first.
  bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout =
                                              std::chrono::seconds(20));
  /// Closes the master side.
  void HangUp();
  /// Waits for the end of the program.  Returns the exit code (128 + n for
  /// signal n); on time-out kills it, fails the test and returns -1.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  pid_t pid() const { return pid_; }
  const TerminalEmulator& terminal() const { return terminal_; }
  const std::string& standardError() const { return stderr_; }

 private:
  void Pump(std::chrono::milliseconds wait);

  TerminalEmulator terminal_;
  int master_ = -1;
  int stderrPipe_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  std::string stderr_;
};

#endif  // VANDRELL_TESTING_HANG_UP_SESSION_H_
