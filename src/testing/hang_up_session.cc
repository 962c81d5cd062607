/*
 * Runs one program on a pseudo-terminal that the test can hang up, and gathers its screen,
 * standard error and exit code. The constructor starts the child; after that, output moves only
 * while WaitForText or WaitForExit is looping, since both work by calling Pump. The flag exited_
 * records that the pid has been reaped, so no later kill or waitpid uses it.
 */
#include "testing/hang_up_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "testing/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

HangUpSession::HangUpSession(const ProgramRun& run) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return;
  }
  const winsize size{25, 80, 0, 0};
  ::ioctl(master_, TIOCSWINSZ, &size);
  PrepareParentEnd(master_);
  // Status reports the program asks for are answered, as a terminal would.
  terminal_.SetAnswerHandler([this](std::string_view bytes) {
    if (master_ >= 0) {
      [[maybe_unused]] const ssize_t n =
          ::write(master_, bytes.data(), bytes.size());
    }
  });
  int err[2] = {-1, -1};
  if (::pipe(err) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  const std::string slaveName = ::ptsname(master_);
  pid_ = SpawnProgram(run, [&] {
    ::setsid();
    // Opened in the child alone, so the parent holds no slave end. TIOCSCTTY needs a session
    // leader without a controlling terminal, which is why setsid comes first.
    const int tty = ::open(slaveName.c_str(), O_RDWR);
    ::ioctl(tty, TIOCSCTTY, 0);
    ::dup2(tty, 0);
    ::dup2(tty, 1);
    ::dup2(err[1], 2);
    // A descriptor from 0 to 2 is by now a standard stream, and closing it would take that stream
    // from the program.
    if (tty > 2) ::close(tty);
  });
  ::close(err[1]);
  stderrPipe_ = err[0];
  PrepareParentEnd(stderrPipe_);
}

HangUpSession::~HangUpSession() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, stderrPipe_}) {
    if (fd >= 0) ::close(fd);
  }
}

void HangUpSession::Pump(std::chrono::milliseconds wait) {
  // poll skips negative descriptors, so after HangUp this still waits on standard error alone.
  std::array<pollfd, 2> fds{{{master_, POLLIN, 0}, {stderrPipe_, POLLIN, 0}}};
  ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
  if (master_ >= 0) {
    std::string bytes;
    ReadWhatWaits(master_, bytes);
    if (!bytes.empty()) terminal_.Write(bytes);
  }
  if (stderrPipe_ >= 0) ReadWhatWaits(stderrPipe_, stderr_);
  int status = 0;
  if (pid_ > 0 && !exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    exitCode_ = ExitCodeOf(status);
  }
}

bool HangUpSession::WaitForText(std::string_view utf8,
                                std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // The screen is looked at before the exit and the clock, so text taken in by the last Pump
    // counts even if the program ended meanwhile.
    if (terminal_.Contains(utf8)) return true;
    if (exited_ || pid_ <= 0 || Clock::now() > end) return false;
    Pump(std::chrono::milliseconds(10));
  }
}

void HangUpSession::HangUp() {
  if (master_ >= 0) ::close(master_);
  // Keeps Pump, the answer handler and the destructor off a closed descriptor, and makes a second
  // HangUp do nothing.
  master_ = -1;
}

int HangUpSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (pid_ > 0 && !exited_) {
    if (Clock::now() > end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      // The destructor must not kill this pid again. exitCode_ stays -1, so a repeated call
      // returns -1 too.
      exited_ = true;
      ADD_FAILURE() << "the program did not end within " << timeout.count()
                    << " ms";
      return -1;
    }
    Pump(std::chrono::milliseconds(10));
  }
  // What the program wrote to standard error before it ended.
  while (stderrPipe_ >= 0 && ReadWhatWaits(stderrPipe_, stderr_) &&
         Clock::now() < end) {
    pollfd p{stderrPipe_, POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  return exitCode_;
}
