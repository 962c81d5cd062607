// Runs one program once and reports what it cost, on one line:
//   wall_us=<microseconds> cpu_us=<user + system microseconds>
//   maxrss_kb=<peak resident kB> tty_bytes=<n> exit=<code>
//
//   timed_run [--pty] [--capture FILE] -- program [arguments...]
//
// Headless (the default) the program gets a session of its own with no
// controlling terminal and /dev/null as its standard streams, as under
// cron.  With --pty it gets a fresh 80x25 pseudo-terminal as its controlling
// terminal; everything it writes there is drained and counted (and kept in
// FILE with --capture), and a cursor-position query is answered as a
// terminal would: vandrell no longer asks, but builds before 3bf2733 did,
// and docs/performance.md times them beside it.  A run that takes more
// than two minutes is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

// Reads the terminal side until the program has closed it, answering
// "ESC [ 6 n" with a cursor report.  Returns the bytes drained.
long long DrainPty(int master, pid_t pid, std::FILE* capture,
                   Clock::time_point start) {
  long long total = 0;
  std::string tail;  // the last bytes seen, for a query split across reads
  char buffer[65536];
  for (;;) {
    if (Clock::now() - start > kDeadline) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: every slave descriptor is closed
    total += n;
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
  return total;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--pty") {
      options.pty = true;
    } else if (std::string_view(argv[i]) == "--capture" && i + 1 < argc) {
      options.capture = argv[++i];
    } else {
      break;
    }
  }
  if (i >= argc || std::string_view(argv[i]) != "--" || i + 1 >= argc) {
    std::fprintf(stderr,
                 "usage: timed_run [--pty] [--capture FILE] -- program "
                 "[arguments...]\n");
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
  long long ttyBytes = 0;
  if (options.pty) ttyBytes = DrainPty(master, pid, capture, start);

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Die("wait4");
  }
  const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
      Clock::now() - start);
  if (master >= 0) close(master);
  if (capture != nullptr) std::fclose(capture);

  const int exitCode =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // CPU time moves less than wall time when other work shares the machine.
  const auto micros = [](const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
  };
  std::printf("wall_us=%lld cpu_us=%lld maxrss_kb=%ld tty_bytes=%lld exit=%d\n",
              static_cast<long long>(wall.count()),
              micros(usage.ru_utime) + micros(usage.ru_stime), usage.ru_maxrss,
              ttyBytes, exitCode);
  return 0;
}
