#ifndef VANDRELL_CONSOLE_TTY_H_
#define VANDRELL_CONSOLE_TTY_H_

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

/// The process's controlling terminal, taken over for the run: opened
/// apart from the standard streams, in raw mode (no echo, no line editing,
/// Enter as CR) with the interrupt keys still signalling, and keys typed
/// ahead kept.  A terminal that hangs up is noticed and written to no more;
/// nothing here ever fails the run.  Restore() puts the modes back; the
/// destructor calls it too.
class Tty {
 public:
  /// The terminal, or nullptr when the process has none (cron, CI, setsid)
  /// or runs as a background job of it.
  static std::unique_ptr<Tty> Open();
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  /// The terminal's height in rows (25 when it does not say).
  int Rows() const;
  /// Writes every byte, waiting while the terminal holds output back
  /// (Ctrl-S) unless a stop signal is pending.  Bytes for a terminal that
  /// has gone away are dropped.
  void Write(std::string_view bytes);
  /// Adds the bytes typed so far to `into`, without waiting.
  void Read(std::string& into);
  /// Waits up to `ms` milliseconds for typed bytes; true when some wait
  /// (or the terminal has gone, which Read then finds out).  A signal ends
  /// the wait early.
  bool WaitForInput(int ms);
  /// Throws away keys typed and not yet read.
  void DiscardInput();
  /// True once the terminal has hung up.
  bool Gone() const { return gone_; }
  /// Puts the terminal's modes back as they were found.  Safe to call
  /// more than once.
  void Restore();

 private:
  Tty(int fd, const termios& saved) : fd_(fd), saved_(saved) {}

  int fd_;
  termios saved_;
  bool gone_ = false;
};

/// Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM and SIGHUP set a flag and do
/// nothing else; the console ends the run at its next operation.  A signal
/// that was ignored when the program started (nohup) stays ignored.
void CatchStopSignals();
/// Blocks the stop signals from now until ReleaseStopSignals(), so that
/// none arriving can end the run any more.  False, and nothing blocked,
/// when one has arrived already.
bool HoldStopSignals();
/// Gives the stop signals back their earlier handling.  Ones held back
/// meanwhile are taken in first, and count for nothing.
void ReleaseStopSignals();
/// True once one of the stop signals has arrived; it stays true.
bool StopSignalled();
/// A write past the file-size limit (SIGXFSZ) or into a pipe nobody reads
/// (SIGPIPE) fails with EFBIG or EPIPE instead of killing the process,
/// for the rest of its life.
void IgnoreWriteSignals();
/// Sleeps `ms` milliseconds, or less when a stop signal arrives.
void SleepMilliseconds(int ms);

#endif  // VANDRELL_CONSOLE_TTY_H_
