#include "testing/held_terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The one-letter state of the process ('S' asleep, 'R' running, 'Z' ended
// but not yet waited for); '?' when it is gone.
char StateOf(pid_t pid) {
  const std::string stat = ProcFile(pid, "stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size()
             ? '?'
             : stat[close + 2];
}

bool NamesATerminal(pid_t pid, long fd) {
  std::array<char, 256> target{};
  const std::string link =
      "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (n <= 0) return false;
  const std::string path(target.data(), static_cast<std::size_t>(n));
  return path.starts_with("/dev/pts/") || path == "/dev/tty";
}

// The descriptors a poll(2) or ppoll(2) at `address` in the process waits
// on for output, read from its memory.
std::vector<long> PolledForOutput(pid_t pid, unsigned long address,
                                  unsigned long count) {
  std::vector<long> fds;
  const std::string memory = "/proc/" + std::to_string(pid) + "/mem";
  const int fd = ::open(memory.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fds;
  std::vector<pollfd> entries(std::min(count, 64ul));
  const std::size_t bytes = entries.size() * sizeof(pollfd);
  if (::pread(fd, entries.data(), bytes, static_cast<off_t>(address)) ==
      static_cast<ssize_t>(bytes)) {
    for (const pollfd& entry : entries) {
      if ((entry.events & POLLOUT) != 0) fds.push_back(entry.fd);
    }
  }
  ::close(fd);
  return fds;
}

// One look: asleep in write(2) or one of its kin on a terminal, or asleep
// in poll(2) waiting for a terminal to take output (a program that writes
// without blocking waits there instead).
bool BlockedOnTerminalNow(pid_t pid) {
  std::istringstream call(ProcFile(pid, "syscall"));
  long number = -1;
  std::string first;
  std::string second;
  if (!(call >> number >> first >> second)) return false;  // "running", gone
  const unsigned long arg0 = std::strtoul(first.c_str(), nullptr, 16);
  const unsigned long arg1 = std::strtoul(second.c_str(), nullptr, 16);
  std::vector<long> fds;
  if (number == SYS_write || number == SYS_writev || number == SYS_pwrite64) {
    fds.push_back(static_cast<long>(arg0));
  } else if (number == SYS_ppoll
#ifdef SYS_poll
             || number == SYS_poll
#endif
  ) {
    fds = PolledForOutput(pid, arg0, arg1);
  }
  if (StateOf(pid) != 'S') return false;
  return std::any_of(fds.begin(), fds.end(),
                     [pid](long fd) { return NamesATerminal(pid, fd); });
}

}  // namespace

HeldTerminalOutput::HeldTerminalOutput(pid_t pid) {
  const std::string input = "/proc/" + std::to_string(pid) + "/fd/0";
  terminal_ = ::open(input.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (terminal_ < 0 || ::tcflow(terminal_, TCOOFF) != 0) {
    ADD_FAILURE() << "cannot hold the terminal's output: "
                  << std::strerror(errno);
  }
}

HeldTerminalOutput::~HeldTerminalOutput() {
  Resume();
  if (terminal_ >= 0) ::close(terminal_);
}

void HeldTerminalOutput::Resume() {
  if (terminal_ >= 0) ::tcflow(terminal_, TCOON);
}

bool WaitUntilBlockedOnTerminal(pid_t pid, std::chrono::milliseconds timeout) {
  // Two looks a moment apart, so a write that was only passing through the
  // kernel is not taken for one that waits.
  const auto end = Clock::now() + timeout;
  int seen = 0;
  while (Clock::now() < end) {
    const char state = StateOf(pid);
    if (state == 'Z' || state == '?') return false;
    if (ProcFile(pid, "syscall").empty()) {
      ADD_FAILURE() << "cannot see from /proc/" << pid
                    << "/syscall where the program waits";
      return false;
    }
    seen = BlockedOnTerminalNow(pid) ? seen + 1 : 0;
    if (seen == 2) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
