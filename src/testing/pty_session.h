#ifndef VANDRELL_TESTING_PTY_SESSION_H_
#define VANDRELL_TESTING_PTY_SESSION_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

/// How to start the program under test.  Tests take the path from the
/// VANDRELL_BINARY compile definition.
struct ProgramRun {
  std::string program;
  std::vector<std::string> arguments;
  /// Where the program runs; empty for the test's own directory.
  std::string workingDirectory;
};

/// What a finished run left behind.
struct ProcessResult {
  /// The exit status, or 128 + n when signal n killed the process.
  int exitCode = -1;
  /// The run did not end in time and was killed (the test has failed).
  bool timedOut = false;
  std::string standardOutput;
  std::string standardError;
};

/// Runs the program with no controlling terminal (a new session), standard
/// input from /dev/null, and standard output and error captured apart.  A
/// run that outlives the time-out is killed and fails the current test.
ProcessResult RunHeadless(
    const ProgramRun& run,
    std::chrono::milliseconds timeout = std::chrono::seconds(30));

/// One cell as the terminal emulator shows it.  `palette` is the index the
/// SGR colour selected, in ANSI order (30-37 give 0-7: black, red, green,
/// yellow, blue, magenta, cyan, white; 90-97 give 8-15), or -1 for the
/// terminal's default colour.
struct TerminalCell {
  char32_t ch = U' ';
  int palette = -1;
  bool blink = false;
  bool operator==(const TerminalCell&) const = default;
};

/// An 80-column xterm-like terminal (libvterm) in memory, 25 rows unless
/// told otherwise, fed with the bytes a program writes.  Columns and rows
/// count from 1, as on the console.
class TerminalEmulator {
 public:
  explicit TerminalEmulator(int rows = 25);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  void Write(std::string_view bytes);
  /// Called with the bytes the terminal answers with (status reports).
  void SetAnswerHandler(std::function<void(std::string_view)> handler);

  TerminalCell At(int x, int y) const;
  int CursorX() const;
  int CursorY() const;
  /// How often the bell has sounded.
  int Bells() const;
  int Rows() const;
  /// Row y as UTF-8, without trailing blanks.
  std::string RowText(int y) const;
  /// The rows from the first non-blank one to the last, each ended by LF.
  std::string Text() const;
  bool Contains(std::string_view utf8) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

/// Compares the emulator with the console's screen model cell by cell:
/// model row y against terminal row y + rowOffset (for output that began
/// below text already on the terminal), for the rows both have.  Glyphs
/// must match; colour and blink must match for every non-blank glyph (a
/// blank's foreground never shows).  Returns "" when they agree, else a
/// description of the first few differences.
std::string DifferencesFrom(const TerminalEmulator& terminal,
                            const Screen& screen, int rowOffset = 0);

/// Where the program's standard output goes under a pseudo-terminal.
enum class StandardOutput { kTerminal, kPipe };

/// A pseudo-terminal (80x25) whose output feeds a TerminalEmulator, with
/// the program under test as the session leader on its slave side.  The
/// session keeps the slave open too, so the terminal's modes can be read
/// before and after the run.  Standard error always goes to a pipe.  One
/// session runs the program once.
class PtySession {
 public:
  PtySession();
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// The terminal's modes now.
  termios Modes() const;
  void SetModes(const termios& modes);

  /// Sends bytes as typed keys.  Before Start they are typed ahead: the
  /// session waits until the terminal has taken them in (by their echo, or
  /// by the input queue when line mode is off), so the program finds them
  /// waiting when it starts.
  void Type(std::string_view bytes);

  void Start(const ProgramRun& run,
             StandardOutput output = StandardOutput::kTerminal);
  /// Sends signal sig to the program.
  void Signal(int sig);
  /// Closes the terminal's master side, as when a terminal window is shut
  /// or a modem line drops: the program's terminal hangs up.
  void HangUp();

  /// Feeds the program's output to the emulator until the screen shows
  /// utf8 somewhere.  False when the program ends or time runs out first.
  bool WaitForText(std::string_view utf8, std::chrono::milliseconds timeout =
                                              std::chrono::seconds(20));
  /// Waits for the end of the program and takes in all it wrote.  Returns
  /// the exit code (128 + n for signal n); on time-out kills it, fails the
  /// test and returns -1.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  const TerminalEmulator& terminal() const { return terminal_; }
  TerminalEmulator& terminal() { return terminal_; }
  /// With StandardOutput::kPipe: everything the program wrote there.
  const std::string& standardOutput() const { return stdout_; }
  const std::string& standardError() const { return stderr_; }
  pid_t pid() const { return pid_; }

 private:
  bool Pump(std::chrono::milliseconds wait);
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
  std::string stderr_;
};

/// True when two sets of terminal modes agree in every flag and in the
/// control characters.
bool SameModes(const termios& a, const termios& b);

#endif  // VANDRELL_TESTING_PTY_SESSION_H_
