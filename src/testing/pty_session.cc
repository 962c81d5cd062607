#include "testing/pty_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "testing/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Written by the session itself on the slave side once the program has
// ended: when it comes out of the master, everything the program wrote
// has come out before it.  An application string, so a terminal shows
// nothing of it anyway.
constexpr std::string_view kEndMark = "\x1b_vandrell-test-end\x1b\\";

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      ADD_FAILURE() << "write to the terminal: " << std::strerror(errno);
      return;
    } else {
      // The buffer is full or the call was interrupted: wait up to 10 ms for room, then try the
      // remaining bytes again.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
}

}  // namespace

PtySession::PtySession() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return;
  }
  const winsize size{25, 80, 0, 0};
  ioctl(master_, TIOCSWINSZ, &size);
  PrepareParentEnd(master_);
  // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal. Holding the
  // slave open also keeps the master from reporting a hang-up when the program's last descriptor
  // closes.
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slave_ < 0) ADD_FAILURE() << "slave side: " << std::strerror(errno);
  terminal_.SetAnswerHandler(
      [this](std::string_view bytes) { WriteAll(master_, bytes); });
}

PtySession::~PtySession() {
  // A child already reaped must not be signalled, since its pid may belong to another process by
  // now.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, stdoutPipe_, stderrPipe_}) {
    if (fd >= 0) close(fd);
  }
}

termios PtySession::Modes() const {
  termios modes{};
  if (tcgetattr(slave_, &modes) != 0) ADD_FAILURE() << "tcgetattr failed";
  return modes;
}

int PtySession::QueuedInput() const {
  int queued = 0;
  if (ioctl(slave_, TIOCINQ, &queued) != 0) ADD_FAILURE() << "TIOCINQ failed";
  return queued;
}

void PtySession::SetModes(const termios& modes) {
  if (tcsetattr(slave_, TCSANOW, &modes) != 0) {
    ADD_FAILURE() << "tcsetattr failed";
  }
}

void PtySession::Type(std::string_view bytes) {
  lastKnownUnread_ = Clock::now();
  WriteAll(master_, bytes);
  if (pid_ > 0 || bytes.empty()) return;
  // The terminal takes typed bytes in a moment later; wait for a sign of
  // that, so the program cannot start before they wait for it.
  const termios modes = Modes();
  const auto end = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < end) {
    if ((modes.c_lflag & ICANON) == 0) {
      int queued = 0;
      ioctl(slave_, TIOCINQ, &queued);
      if (static_cast<std::size_t>(queued) >= bytes.size()) return;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 1);
      continue;
    }
    if ((modes.c_lflag & ECHO) == 0) return;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      Pump(std::chrono::milliseconds(0));
      return;
    }
  }
}

void PtySession::Start(const ProgramRun& run, StandardOutput output,
                       const std::function<void()>& setUp) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if ((output == StandardOutput::Pipe && pipe(out) != 0) || pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  // Copied before the fork, because ptsname returns a static buffer.
  const std::string slaveName = ptsname(master_);
  pid_ = SpawnProgram(run, [&] {
    // The session leader's first terminal opened becomes its controlling
    // terminal, and its process group the foreground one.
    setsid();
    const int tty = open(slaveName.c_str(), O_RDWR);
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, 0);
    dup2(output == StandardOutput::Pipe ? out[1] : tty, 1);
    dup2(err[1], 2);
    // If the terminal itself landed on descriptor 0, 1 or 2, closing it would take away a standard
    // stream.
    if (tty > 2) close(tty);
    // Last, so that it can replace the streams set up above.
    if (setUp) setUp();
  });
  if (output == StandardOutput::Pipe) {
    // The parent gives up its write ends, or the pipes would never reach their end after the
    // program exits.
    close(out[1]);
    stdoutPipe_ = out[0];
    PrepareParentEnd(stdoutPipe_);
  }
  close(err[1]);
  stderrPipe_ = err[0];
  PrepareParentEnd(stderrPipe_);
}

void PtySession::DrainAt(int bytesPerSecond) {
  drainRate_ = bytesPerSecond;
  drainFrom_ = Clock::now();
  drained_ = 0;
}

bool PtySession::TakeTerminalOutput(std::string& into) {
  if (master_ < 0) return false;
  if (drainRate_ <= 0) return ReadWhatWaits(master_, into);
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      Clock::now() - drainFrom_);
  // The total allowed since DrainAt(), not a share per call, so late calls catch up. At 960 bytes
  // a second, 500,000 microseconds allow 480 bytes; with 400 already drained, at most 80 are read
  // now.
  const auto due =
      static_cast<std::size_t>(elapsed.count() * drainRate_ / 1'000'000);
  // Nothing is due yet, but more can still come, hence true.
  if (due <= drained_) return true;
  char buffer[4096];
  const ssize_t n =
      read(master_, buffer, std::min(sizeof buffer, due - drained_));
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    drained_ += static_cast<std::size_t>(n);
    return true;
  }
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

void PtySession::Resize(int rows, int columns) {
  // The emulator first: the program's frames at the new size must find it
  // there.
  terminal_.Resize(rows, columns);
  const winsize size{static_cast<unsigned short>(rows),
                     static_cast<unsigned short>(columns), 0, 0};
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) {
    ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
  }
}

void PtySession::Signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void PtySession::HangUp() {
  if (master_ >= 0) close(master_);
  // From here on poll skips the terminal and TakeTerminalOutput() returns false.
  master_ = -1;
}

void PtySession::FeedTerminal(std::string_view bytes) {
  if (bytes.empty()) return;
  terminalBytes_ += bytes;
  terminal_.Write(bytes);
}

// Takes in what waits on the terminal and the pipes, waiting up to `wait`
// for something to arrive.  Returns false once the program has ended.
bool PtySession::Pump(std::chrono::milliseconds wait) {
  // A terminal drained slowly is read when its bytes are due, not when
  // they wait.
  std::array<pollfd, 3> fds{{{drainRate_ > 0 ? -1 : master_, POLLIN, 0},
                             {stdoutPipe_, POLLIN, 0},
                             {stderrPipe_, POLLIN, 0}}};
  // poll ignores negative descriptors, which covers pipes not in use, a terminal hung up and one
  // drained slowly.
  poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
  std::string bytes;
  TakeTerminalOutput(bytes);
  FeedTerminal(bytes);
  if (stdoutPipe_ >= 0) ReadWhatWaits(stdoutPipe_, stdout_);
  if (stderrPipe_ >= 0) ReadWhatWaits(stderrPipe_, stderr_);
  if (pid_ <= 0 || exited_) return false;
  int status = 0;
  // Checked after reading, so output written between the reads and the exit is left for
  // DrainAfterExit().
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    // Must be taken before the drain below adds the rest.
    terminalBytesAtExit_ = terminalBytes_.size();
    exitCode_ = ExitCodeOf(status);
    DrainAfterExit();
    return false;
  }
  return true;
}

void PtySession::DrainAfterExit() {
  // One deadline shared by the terminal and both pipes.
  const auto end = Clock::now() + std::chrono::seconds(5);
  // After a hang-up nothing more comes out of the terminal.
  if (master_ >= 0) {
    WriteAll(slave_, kEndMark);
    std::string pending;
    std::size_t mark = std::string::npos;
    // The whole of `pending` is searched each time, as the mark may arrive split over several
    // reads. Nothing reaches the emulator until the loop ends.
    while ((mark = pending.find(kEndMark)) == std::string::npos &&
           Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 10);
      TakeTerminalOutput(pending);
    }
    if (mark == std::string::npos) {
      ADD_FAILURE() << "the terminal's last output never arrived";
      // What did arrive is still shown, which helps in reading the failure.
      FeedTerminal(pending);
    } else {
      FeedTerminal(std::string_view(pending).substr(0, mark));
    }
  }
  for (auto [fd, into] :
       {std::pair{stdoutPipe_, &stdout_}, std::pair{stderrPipe_, &stderr_}}) {
    if (fd < 0) continue;
    // The deadline matters when another process still holds the pipe's write end, since its end
    // then does not come with the program's exit.
    while (ReadWhatWaits(fd, *into) && Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 10);
    }
  }
}

bool PtySession::WaitForText(std::string_view utf8,
                             std::chrono::milliseconds timeout) {
  return WaitUntil(
      [utf8](const TerminalEmulator& t) { return t.Contains(utf8); }, timeout);
}

bool PtySession::WaitUntil(
    const std::function<bool(const TerminalEmulator&)>& shown,
    std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // Tested before the exit check, so text that arrived only in the final drain still counts.
    if (shown(terminal_)) return true;
    if (exited_ || pid_ <= 0 || Clock::now() > end) return false;
    Pump(std::chrono::milliseconds(10));
  }
}

bool PtySession::WaitUntilTypedIsRead(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // Seen waiting after this moment, they were read after it too.
    const auto now = Clock::now();
    if (QueuedInput() == 0) return true;
    lastKnownUnread_ = now;
    if (exited_ || pid_ <= 0 || now > end) return false;
    Pump(std::chrono::milliseconds(1));
  }
}

std::optional<Clock::time_point> PtySession::TypeAndSeeThemCome(
    std::string_view bytes, std::chrono::milliseconds watch) {
  lastKnownUnread_ = Clock::now();
  // Put straight into the input queue, where the system lets a process
  // that is not in the terminal's session (root may), they are there for
  // the program when the call returns.
  std::size_t put = 0;
  while (put < bytes.size() && ioctl(slave_, TIOCSTI, &bytes[put]) == 0) ++put;
  if (put == bytes.size()) return Clock::now();
  // Else typed: the terminal takes them in a moment after the write, and
  // the program may read them at once, so they are looked for without a
  // pause.
  const int before = QueuedInput();
  WriteAll(master_, bytes.substr(put));
  const auto end = Clock::now() + watch;
  while (Clock::now() < end) {
    if (QueuedInput() >= before + static_cast<int>(bytes.size() - put)) {
      return Clock::now();
    }
  }
  return std::nullopt;
}

int PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  // A program never started skips the loop and gives the initial -1.
  while (pid_ > 0 && !exited_) {
    if (Clock::now() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      // Keeps the destructor from signalling the reaped pid, and makes a later call return -1 at
      // once.
      exited_ = true;
      ADD_FAILURE() << "the program did not end within " << timeout.count()
                    << " ms";
      return -1;
    }
    Pump(std::chrono::milliseconds(10));
  }
  return exitCode_;
}

bool SameModes(const termios& a, const termios& b) {
  // Compared field by field; the line speeds and the line discipline are left out.
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag ||
      a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

// Start() runs this after putting the pipe on descriptor 2, so the dup2 replaces the pipe.
std::function<void()> StandardErrorOnTheTerminal() {
  // Standard input is the terminal at set-up time.
  return [] { dup2(0, 2); };
}
