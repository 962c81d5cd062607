#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <optional>

#include "console/tty.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t gStopSignal = 0;
// Set by every handler after its own flag: the one flag each console
// operation reads.
volatile std::sig_atomic_t gAnySignal = 0;

constexpr int kStopSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = static_cast<int>(std::size(kStopSignals));
// Once the run is being stopped, a terminal that holds output back gets
// this long to take the rest (the "^C" among it) before it is dropped.
constexpr auto kStopGrace = std::chrono::seconds(1);
struct sigaction gEarlier[kStopSignalCount];
bool gCaught[kStopSignalCount] = {};
bool gHeld = false;

extern "C" void NoteStopSignal(int) {
  gStopSignal = 1;
  gAnySignal = 1;
}

// The index of SIGHUP among the stop signals.
constexpr int kHangUp = 3;
static_assert(kStopSignals[kHangUp] == SIGHUP);

// A terminal found gone without a SIGHUP (its session leader ignores the
// signal, as a supervisor or a wrapper may) ends the run all the same,
// unless this program ignores SIGHUP itself or holds its stops.
void NoteHangUp() {
  if (gCaught[kHangUp] && !gHeld) NoteStopSignal(SIGHUP);
}

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kStopSignals) sigaddset(&set, sig);
  return set;
}

// True when two sets of modes agree in every flag and control character.
bool ModesAgree(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag ||
      a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

int MillisecondsLeft(Clock::time_point end) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

struct Tty::Modes {
  termios modes{};
};

Tty::Tty(int fd)
    : fd_(fd),
      saved_(std::make_unique<Modes>()),
      raw_(std::make_unique<Modes>()) {}

std::unique_ptr<Tty> Tty::Open() {
  std::unique_ptr<Tty> tty = OpenForJob();
  if (tty && !tty->Held()) return nullptr;
  return tty;
}

std::unique_ptr<Tty> Tty::OpenForJob() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  std::unique_ptr<Tty> tty(new Tty(fd));
  tty->TakeOver();
  return tty;
}

bool Tty::InForeground() const {
  return fd_ >= 0 && !gone_ && tcgetpgrp(fd_) == getpgrp();
}

bool Tty::TakeOver() {
  if (!InForeground()) return false;
  termios now{};
  if (tcgetattr(fd_, &now) != 0) return false;
  // Held already (a SIGCONT without our stop): the modes found at first
  // stay the ones to put back; the shell may have reset ours meanwhile.
  if (!held_) saved_->modes = now;
  termios raw = saved_->modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW: the keys typed ahead stay waiting.
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return held_;
  if (!held_) countTypedAhead_ = true;
  tcgetattr(fd_, &raw_->modes);
  held_ = true;
  return true;
}

void Tty::GiveBack() {
  if (!held_ || fd_ < 0) return;
  // A job put in the background meanwhile must not be stopped for
  // touching the terminal's modes on its way out.
  sigset_t block;
  sigset_t earlier;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &earlier);
  // A shell that took the terminal back from a stopped job before this
  // process got here has set its own modes, which stay.
  termios now{};
  if (tcgetattr(fd_, &now) != 0 || ModesAgree(now, raw_->modes)) {
    tcsetattr(fd_, TCSANOW, &saved_->modes);
  }
  sigprocmask(SIG_SETMASK, &earlier, nullptr);
  held_ = false;
}

Tty::~Tty() { Restore(); }

int Tty::Rows() const {
  winsize size{};
  if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    return size.ws_row;
  }
  return 25;
}

int Tty::Columns() const {
  winsize size{};
  if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

void Tty::MarkGone() {
  if (gone_) return;
  gone_ = true;
  NoteHangUp();
}

void Tty::Write(std::string_view bytes) {
  std::optional<std::chrono::steady_clock::time_point> dropAt;
  for (;;) {
    bytes.remove_prefix(WriteWithoutWaiting(bytes));
    if (bytes.empty() || gone_ || fd_ < 0) return;
    // The terminal holds output back; the program waits with it, as under
    // Ctrl-S, but a run being stopped drops what the terminal has not
    // taken within a moment.
    if (StopSignalled()) {
      const auto now = std::chrono::steady_clock::now();
      if (!dropAt) dropAt = now + kStopGrace;
      if (now >= *dropAt) return;
    }
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 100) > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0) {
      MarkGone();
    }
  }
}

void Tty::WriteSome(std::string& bytes) {
  const std::size_t written = WriteWithoutWaiting(bytes);
  // Nothing is kept for a terminal that has gone.
  bytes.erase(0, gone_ ? bytes.size() : written);
}

std::size_t Tty::WriteWithoutWaiting(std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size() && !gone_ && fd_ >= 0) {
    const ssize_t n =
        write(fd_, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else if (n >= 0 || errno != EINTR) {
      // EIO after a hang-up; nothing written can be shown any more.
      MarkGone();
    }
  }
  return written;
}

void Tty::LookForHangUp() {
  if (fd_ < 0 || gone_) return;
  pollfd p{fd_, POLLOUT, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    MarkGone();
  }
}

bool Tty::OutputWaiting() const {
  int queued = 0;
  return fd_ >= 0 && !gone_ && ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0;
}

std::size_t Tty::Read(std::string& into) {
  const std::size_t before = into.size();
  // The keys waiting at the first read came before the program read any
  // (before the walk, or while it was stopped), however far apart they
  // were typed.  Without line mode every byte typed is there to read.
  if (countTypedAhead_ && !gone_ && fd_ >= 0) {
    int waiting = 0;
    typedAhead_ = ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0
                      ? static_cast<std::size_t>(waiting)
                      : 0;
  }
  countTypedAhead_ = false;
  char buffer[256];
  while (!gone_ && fd_ >= 0) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else if (n < 0 && errno == EIO && tcgetpgrp(fd_) >= 0 &&
               !InForeground()) {
      // A read from the background, with SIGTTIN ignored: the terminal is
      // there, but its keys are the foreground job's.
      break;
    } else {
      // End of file or EIO: the terminal has hung up.
      MarkGone();
    }
  }
  const std::size_t ahead = std::min(typedAhead_, into.size() - before);
  typedAhead_ -= ahead;
  return ahead;
}

bool Tty::WaitForInput(int ms) {
  if (gone_ || fd_ < 0) return true;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

void Tty::DiscardInput() {
  if (fd_ >= 0 && !gone_) tcflush(fd_, TCIFLUSH);
  typedAhead_ = 0;
  countTypedAhead_ = false;
}

void Tty::Restore() {
  if (fd_ < 0) return;
  GiveBack();
  close(fd_);
  fd_ = -1;
}

bool StandardOutputOrErrorIsATerminal() {
  return isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
}

void CatchStopSignals() {
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (gCaught[i]) continue;
    struct sigaction earlier {};
    if (sigaction(kStopSignals[i], nullptr, &earlier) != 0 ||
        earlier.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction note {};
    note.sa_handler = NoteStopSignal;
    sigemptyset(&note.sa_mask);
    // Restarted calls keep file reads elsewhere free of EINTR; the waits
    // here use poll, which a signal always ends.
    note.sa_flags = SA_RESTART;
    if (sigaction(kStopSignals[i], &note, &gEarlier[i]) == 0) gCaught[i] = true;
  }
}

bool HoldStopSignals() {
  const sigset_t set = StopSignalSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  // Blocked first, then looked at: one arriving in between is seen here.
  if (StopSignalled()) {
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  gHeld = true;
  return true;
}

void ReleaseStopSignals() {
  if (gHeld) {
    // With the handlers still ours, a signal held back only sets the flag.
    const sigset_t set = StopSignalSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    gHeld = false;
  }
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (!gCaught[i]) continue;
    sigaction(kStopSignals[i], &gEarlier[i], nullptr);
    gCaught[i] = false;
  }
}

bool StopSignalled() { return gStopSignal != 0; }

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void IgnoreWriteSignals() {
  IgnoreFileSizeSignal();
  signal(SIGPIPE, SIG_IGN);
}

void SleepMilliseconds(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (int left = ms; left > 0 && !SignalArrived();
       left = MillisecondsLeft(end)) {
    poll(nullptr, 0, left);
  }
}

// ---- Job control ----------------------------------------------------------

namespace {

volatile std::sig_atomic_t gStopAsked = 0;
volatile std::sig_atomic_t gContinued = 0;
volatile std::sig_atomic_t gResized = 0;

constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGTTIN, SIGTTOU};
constexpr int kJobSignalCount = static_cast<int>(std::size(kJobSignals));
struct sigaction gJobEarlier[kJobSignalCount];
bool gJobCaught[kJobSignalCount] = {};

extern "C" void NoteJobSignal(int sig) {
  if (sig == SIGTSTP) {
    gStopAsked = 1;
  } else if (sig == SIGWINCH) {
    gResized = 1;
  } else {
    gContinued = 1;
  }
  gAnySignal = 1;
}

struct sigaction JobHandling(int sig) {
  struct sigaction handling {};
  handling.sa_handler =
      sig == SIGTTIN || sig == SIGTTOU ? SIG_IGN : NoteJobSignal;
  sigemptyset(&handling.sa_mask);
  handling.sa_flags = SA_RESTART;
  return handling;
}

}  // namespace

void CatchJobSignals() {
  for (int i = 0; i < kJobSignalCount; ++i) {
    const int sig = kJobSignals[i];
    if (gJobCaught[i]) continue;
    struct sigaction earlier {};
    if (sigaction(sig, nullptr, &earlier) != 0 ||
        (sig == SIGTSTP && earlier.sa_handler == SIG_IGN)) {
      continue;
    }
    const struct sigaction handling = JobHandling(sig);
    if (sigaction(sig, &handling, &gJobEarlier[i]) == 0) gJobCaught[i] = true;
  }
}

void ReleaseJobSignals() {
  for (int i = 0; i < kJobSignalCount; ++i) {
    if (!gJobCaught[i]) continue;
    sigaction(kJobSignals[i], &gJobEarlier[i], nullptr);
    gJobCaught[i] = false;
  }
}

bool SignalArrived() { return gAnySignal != 0; }

bool JobStopWaiting() { return gStopAsked != 0; }

JobSignal TakeJobSignal() {
  // Cleared before the flags are read, so that a signal arriving meanwhile
  // sets it again; a stop signal keeps it set for good.
  if (gStopSignal == 0) gAnySignal = 0;
  if (gStopAsked != 0) {
    gStopAsked = 0;
    return JobSignal::Stop;
  }
  if (gContinued != 0) {
    gContinued = 0;
    return JobSignal::Continued;
  }
  if (gResized != 0) {
    gResized = 0;
    return JobSignal::Resized;
  }
  return JobSignal::None;
}

void StopJob() {
  // SIGTSTP's own action, which stops the process now; the kernel drops
  // it in an orphaned process group.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  // The SIGCONT that ended the stop is this stop's end, not news.
  gContinued = 0;
}
