// Runs one program once and reports what it cost, on one line:
//   wall_us=<microseconds> cpu_us=<user + system microseconds>
//   maxrss_kb=<peak resident kB> tty_bytes=<n> tail_ms=<n> exit=<code>
//
//   timed_run [--pty [--drain N]] [--capture FILE] -- program [arguments...]
//
// Headless (the default) the program gets a session of its own with no
// controlling terminal and /dev/null as its standard streams, as under
// cron.  With --pty it gets a fresh 80x25 pseudo-terminal as its controlling
// terminal; everything it writes there is drained and counted (and kept in
// FILE with --capture), and a cursor-position query is answered as a
// terminal would: vandrell no longer asks, but builds before 3bf2733 did,
// and docs/performance.md times them beside it.  With --drain the terminal
// takes no more than N bytes a second, as a serial line at 9600 baud takes
// 960, and tail_ms says how long after the program's end its last byte was
// taken.  A run that takes more than two minutes is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::minutes(2);

struct Options {
  bool pty = false;
  long long drain = 0;  // bytes a second; 0 for as fast as they come
  const char* capture = nullptr;
  std::vector<char*> command;  // ends with nullptr
};

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::exit(125);
}

[[noreturn]] void ExecCommand(const Options& options) {
  execvp(options.command[0], options.command.data());
  std::perror(options.command[0]);
  _exit(127);
}

pid_t StartHeadless(const Options& options) {
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);
    ExecCommand(options);
  }
  return pid;
}

pid_t StartOnPty(const Options& options, int& master) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    Die("pseudo-terminal");
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  const std::string slaveName = ptsname(master);
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    close(master);
    ExecCommand(options);
  }
  return pid;
}

// True once `pid` has ended; it is left to be waited for.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

struct Drained {
  long long bytes = 0;
  // When the program ended, if the terminal was still being read then.
  Clock::time_point ended{};
  // From the program's end to the last byte taken; 0 when that came first.
  long long tailMs = 0;
};

// Reads the terminal side until the program has closed it, no faster than
// `drain` bytes a second when it is above 0, answering "ESC [ 6 n" with a
// cursor report.
Drained DrainPty(int master, pid_t pid, long long drain, std::FILE* capture,
                 Clock::time_point start) {
  Drained drained;
  std::string tail;  // the last bytes seen, for a query split across reads
  char buffer[65536];
  Clock::time_point lastByte = start;
  Clock::time_point ended{};
  for (;;) {
    const auto now = Clock::now();
    if (now - start > kDeadline) {
      kill(pid, SIGKILL);
      break;
    }
    if (ended == Clock::time_point{} && HasEnded(pid)) ended = now;
    std::size_t room = sizeof buffer;
    if (drain > 0) {
      const long long due =
          std::chrono::duration_cast<std::chrono::microseconds>(now - start)
              .count() *
          drain / 1000000;
      if (due <= drained.bytes) {
        poll(nullptr, 0, 10);
        continue;
      }
      room = std::min<std::size_t>(
          room, static_cast<std::size_t>(due - drained.bytes));
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, drain > 0 ? 10 : 1000) <= 0) continue;
    const ssize_t n = read(master, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: every slave descriptor is closed
    drained.bytes += n;
    lastByte = Clock::now();
    if (capture != nullptr) {
      std::fwrite(buffer, 1, static_cast<std::size_t>(n), capture);
    }
    tail.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at; (at = tail.find("\x1b[6n")) != std::string::npos;) {
      constexpr std::string_view kReport = "\x1b[24;1R";
      if (write(master, kReport.data(), kReport.size()) < 0) break;
      tail.erase(0, at + 4);
    }
    if (tail.size() > 3) tail.erase(0, tail.size() - 3);
  }
  drained.ended = ended;
  if (ended != Clock::time_point{} && lastByte > ended) {
    drained.tailMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastByte - ended)
            .count();
  }
  return drained;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--pty") {
      options.pty = true;
    } else if (std::string_view(argv[i]) == "--drain" && i + 1 < argc) {
      options.drain = std::atoll(argv[++i]);
    } else if (std::string_view(argv[i]) == "--capture" && i + 1 < argc) {
      options.capture = argv[++i];
    } else {
      break;
    }
  }
  if (i >= argc || std::string_view(argv[i]) != "--" || i + 1 >= argc) {
    std::fprintf(stderr,
                 "usage: timed_run [--pty [--drain N]] [--capture FILE] -- "
                 "program [arguments...]\n");
    std::exit(125);
  }
  options.command.assign(argv + i + 1, argv + argc);
  options.command.push_back(nullptr);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::FILE* capture = nullptr;
  if (options.capture != nullptr) {
    capture = std::fopen(options.capture, "wb");
    if (capture == nullptr) Die(options.capture);
  }

  const Clock::time_point start = Clock::now();
  int master = -1;
  const pid_t pid =
      options.pty ? StartOnPty(options, master) : StartHeadless(options);
  Drained drained;
  if (options.pty) {
    drained = DrainPty(master, pid, options.drain, capture, start);
  }

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Die("wait4");
  }
  // The program's own time: a terminal drained slowly may still be taking
  // its output long after it ended.
  const Clock::time_point end =
      drained.ended != Clock::time_point{} ? drained.ended : Clock::now();
  const auto wall =
      std::chrono::duration_cast<std::chrono::microseconds>(end - start);
  if (master >= 0) close(master);
  if (capture != nullptr) std::fclose(capture);

  const int exitCode =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // CPU time moves less than wall time when other work shares the machine.
  const auto micros = [](const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
  };
  std::printf(
      "wall_us=%lld cpu_us=%lld maxrss_kb=%ld tty_bytes=%lld tail_ms=%lld "
      "exit=%d\n",
      static_cast<long long>(wall.count()),
      micros(usage.ru_utime) + micros(usage.ru_stime), usage.ru_maxrss,
      drained.bytes, drained.tailMs, exitCode);
  return 0;
}
