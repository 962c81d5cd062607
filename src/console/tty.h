#ifndef VANDRELL_CONSOLE_TTY_H_
#define VANDRELL_CONSOLE_TTY_H_

#include <memory>
#include <string>
#include <string_view>

/// The process's controlling terminal, taken over for the run: opened
/// apart from the standard streams, in raw mode (no echo, no line editing,
/// Enter as CR) with the interrupt keys still signalling, and keys typed
/// ahead kept.  A terminal that hangs up is noticed and written to no more;
/// nothing here ever fails the run.  A hang-up noticed so (a read or write
/// failing with EIO, or end of file) counts as SIGHUP: it ends the run as
/// the signal would, unless SIGHUP was ignored at the start (nohup), when
/// the run goes on without the terminal.  Restore() puts the modes back;
/// the destructor calls it too.
///
/// A job in the background must leave the terminal to the job in front:
/// it is taken over only while this process's group is the terminal's
/// foreground group, and given back before the job stops.
class Tty {
 public:
  /// The terminal taken over, or nullptr when the process has none (cron,
  /// CI, setsid) or runs as a background job of it.
  static std::unique_ptr<Tty> Open();
  /// The controlling terminal, taken over when this job is in the
  /// foreground, else only opened; nullptr when the process has none.
  static std::unique_ptr<Tty> OpenForJob();
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  /// The terminal's height in rows (25 when it does not say).
  int Rows() const;
  /// The terminal's width in columns (80 when it does not say).
  int Columns() const;
  /// Writes every byte, waiting while the terminal holds output back
  /// (Ctrl-S) unless a stop signal is pending.  Bytes for a terminal that
  /// has gone away are dropped.
  void Write(std::string_view bytes);
  /// Writes as much of `bytes` as the terminal takes without waiting and
  /// removes that from their front.
  void WriteSome(std::string& bytes);
  /// Finds out, without reading or writing, whether the terminal has hung
  /// up, as a read or write would, for a moment when neither comes.
  void LookForHangUp();
  /// True when bytes written wait in the terminal's output queue, not yet
  /// sent down the line.  A serial line knows; a pseudo-terminal always
  /// says no.
  bool OutputWaiting() const;
  /// Adds the bytes typed so far to `into`, without waiting.  Returns how
  /// many of them, at their front, were waiting at the first read since
  /// the terminal was last taken over (at the start, or back in the
  /// foreground): keys typed ahead, which waited for the program.
  std::size_t Read(std::string& into);
  /// Waits up to `ms` milliseconds for typed bytes; true when some wait
  /// (or the terminal has gone, which Read then finds out).  A signal ends
  /// the wait early.
  bool WaitForInput(int ms);
  /// Throws away keys typed and not yet read.
  void DiscardInput();
  /// True once the terminal has hung up.
  bool Gone() const { return gone_; }
  /// True when this process's group is the terminal's foreground group.
  bool InForeground() const;
  /// When this job is in the foreground: keeps the modes as they are now
  /// (unless it holds the terminal already) and sets raw mode, again if
  /// need be.  True when the terminal is held then.
  bool TakeOver();
  /// Puts the modes back as TakeOver found them, unless another program
  /// has set modes of its own since (a shell that took the terminal back
  /// from a stopped job first); the terminal stays open.
  void GiveBack();
  /// True between TakeOver and GiveBack: the modes are the program's.
  bool Held() const { return held_; }
  /// Gives the terminal back and closes it.  Safe to call more than once.
  void Restore();

 private:
  // The terminal's modes, as the system keeps them.
  struct Modes;

  explicit Tty(int fd);
  // Writes what the terminal takes now; how many bytes that was.
  std::size_t WriteWithoutWaiting(std::string_view bytes);
  // The terminal has hung up: told as a hang-up is.
  void MarkGone();

  int fd_;
  // As TakeOver found them, and as it set them.
  std::unique_ptr<Modes> saved_;
  std::unique_ptr<Modes> raw_;
  // Bytes that waited for the first read since the last TakeOver, not
  // read yet, and whether that read is still to come.
  std::size_t typedAhead_ = 0;
  bool countTypedAhead_ = false;
  bool held_ = false;
  bool gone_ = false;
};

/// True when standard output or standard error is a terminal.
bool StandardOutputOrErrorIsATerminal();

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
/// A write past the file-size limit (SIGXFSZ) fails with EFBIG instead of
/// killing the process, for the rest of its life.
void IgnoreFileSizeSignal();
/// IgnoreFileSizeSignal, and a write into a pipe nobody reads (SIGPIPE)
/// fails with EPIPE.
void IgnoreWriteSignals();
/// Sleeps `ms` milliseconds, or less when a stop signal or a job-control
/// signal arrives.
void SleepMilliseconds(int ms);

/// What job control or the terminal's window asked of the run, once.
enum class JobSignal {
  None,
  Stop,       // Ctrl-Z or SIGTSTP: give the terminal back, then StopJob()
  Continued,  // SIGCONT: take the terminal up again if in the foreground
  Resized,    // SIGWINCH: the terminal has another size
};
/// SIGTSTP, SIGCONT and SIGWINCH set a flag and do nothing else; the
/// console acts at its next operation.  SIGTTIN and SIGTTOU are ignored
/// meanwhile, so that a job sent to the background is never stopped for
/// touching the terminal (which it does not mean to do).  A SIGTSTP ignored
/// when the program started stays ignored.
void CatchJobSignals();
/// Gives those signals back their earlier handling.
void ReleaseJobSignals();
/// True when a stop signal or a job-control signal has arrived: one flag
/// read for every console operation.
bool SignalArrived();
/// The job-control signal that came since the last call, a stop first.
JobSignal TakeJobSignal();
/// True while a Ctrl-Z (SIGTSTP) waits to be taken by TakeJobSignal: from
/// then on no frame is drawn.
bool JobStopWaiting();
/// Stops the process as Ctrl-Z stops a program that does not catch it,
/// and returns once it is continued (at once in an orphaned process
/// group, which no shell could continue).
void StopJob();

#endif  // VANDRELL_CONSOLE_TTY_H_
