#ifndef VANDRELL_TESTING_PTY_SESSION_H_
#define VANDRELL_TESTING_PTY_SESSION_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "testing/program_run.h"
#include "testing/terminal_emulator.h"

/// Where the program's standard output goes under a pseudo-terminal.
enum class StandardOutput { Terminal, Pipe };

/// A pseudo-terminal (80x25 to begin with) whose output feeds a
/// TerminalEmulator, with
/// the program under test as the session leader on its slave side.  The
/// session keeps the slave open too, so the terminal's modes can be read
/// before and after the run.  Standard error goes to a pipe, unless the
/// set-up puts it elsewhere (StandardErrorOnTheTerminal).  One session runs
/// the program once.
class PtySession {
 public:
  PtySession();
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// The terminal's modes now.
  termios Modes() const;
  /// How many typed bytes wait in the terminal's input queue, unread: what
  /// the shell would read next once the program has ended.
  int QueuedInput() const;
  void SetModes(const termios& modes);

  /// Sends bytes as typed keys.  Before Start they are typed ahead: the
  /// session waits until the terminal has taken them in (by their echo, or
  /// by the input queue when line mode is off), so the program finds them
  /// waiting when it starts.
  void Type(std::string_view bytes);

  /// Starts the program.  `setUp`, when given, runs in the child just
  /// before the exec, once its terminal and standard streams are in place
  /// (a limit lowered, the environment changed).
  void Start(const ProgramRun& run,
             StandardOutput output = StandardOutput::Terminal,
             const std::function<void()>& setUp = {});
  /// From now on the terminal takes the program's output no faster than
  /// `bytesPerSecond`, as a slow serial line or a congested link would.
  void DrainAt(int bytesPerSecond);
  /// Makes the terminal `rows` rows high and `columns` wide, as a sysop
  /// resizes the window: the program is told by SIGWINCH.
  void Resize(int rows, int columns = 80);
  /// Sends signal sig to the program.
  void Signal(int sig);
  /// Closes the terminal's master side, as when a terminal window is shut
  /// or a modem line drops: the program's terminal hangs up.
  void HangUp();

  /// Feeds the program's output to the emulator until the screen shows
  /// utf8 somewhere.  False when the program ends or time runs out first.
  bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout =
                                              std::chrono::seconds(20));
  /// Feeds the program's output to the emulator until `shown` says yes.
  /// False when the program ends or time runs out first.
  bool WaitUntil(const std::function<bool(const TerminalEmulator&)>& shown,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// Feeds the program's output to the emulator until the program has read
  /// every byte typed so far.  False when it ends or time runs out first.
  bool WaitUntilTypedIsRead(
      std::chrono::milliseconds timeout = std::chrono::seconds(20));
  /// The last moment the bytes typed so far were known to be unread: when
  /// WaitUntilTypedIsRead last saw some waiting, or else when the last of
  /// them were typed.  The program read them after it.
  std::chrono::steady_clock::time_point LastKnownUnread() const {
    return lastKnownUnread_;
  }
  /// Types bytes while the program runs, and tells by when they had come
  /// to the terminal's input queue: put there directly (TIOCSTI, for root),
  /// they have when the call returns; else typed, the moment they were
  /// seen waiting there, within `watch`.  Nothing when they were not seen:
  /// the program may have read them first, or they are still on their way.
  std::optional<std::chrono::steady_clock::time_point> TypeAndSeeThemCome(
      std::string_view bytes,
      std::chrono::milliseconds watch = std::chrono::milliseconds(200));
  /// Waits for the end of the program and takes in all it wrote.  Returns
  /// the exit code (128 + n for signal n); on time-out kills it, fails the
  /// test and returns -1.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  const TerminalEmulator& terminal() const { return terminal_; }
  TerminalEmulator& terminal() { return terminal_; }
  /// With StandardOutput::Pipe: everything the program wrote there.
  const std::string& standardOutput() const { return stdout_; }
  /// Every byte the program wrote to the terminal, as it came.
  const std::string& terminalBytes() const { return terminalBytes_; }
  /// How many of them the terminal had taken when the program ended: the
  /// rest was still on its way.
  std::size_t terminalBytesAtExit() const { return terminalBytesAtExit_; }
  const std::string& standardError() const { return stderr_; }
  pid_t pid() const { return pid_; }

 private:
  bool Pump(std::chrono::milliseconds wait);
  // Adds what the terminal takes now (all that waits, unless drained
  // slowly) to `into`; false once nothing more can come.
  bool TakeTerminalOutput(std::string& into);
  void DrainAfterExit();
  void FeedTerminal(std::string_view bytes);

  TerminalEmulator terminal_;
  int master_ = -1;
  int slave_ = -1;
  int stdoutPipe_ = -1;
  int stderrPipe_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  std::string stdout_;
  std::string terminalBytes_;
  std::size_t terminalBytesAtExit_ = 0;
  int drainRate_ = 0;  // bytes a second; 0 for as fast as they come
  std::chrono::steady_clock::time_point drainFrom_;
  std::size_t drained_ = 0;  // since drainFrom_
  std::chrono::steady_clock::time_point lastKnownUnread_;
  std::string stderr_;
};

/// A set-up for PtySession::Start: standard error on the terminal too, as a
/// shell leaves it for `vandrell cfg >out`.  What the program writes there
/// then shows on the screen, and the session's standardError() stays
/// empty.
std::function<void()> StandardErrorOnTheTerminal();

/// True when two sets of terminal modes agree in every flag and in the
/// control characters.
bool SameModes(const termios& a, const termios& b);

#endif  // VANDRELL_TESTING_PTY_SESSION_H_
