#ifndef VANDRELL_TESTING_HELD_TERMINAL_OUTPUT_H_
#define VANDRELL_TESTING_HELD_TERMINAL_OUTPUT_H_

#include <sys/types.h>

#include <chrono>

/// Holds back the output of the terminal a running program has as its
/// standard input, as an operator's Ctrl-S would, but whatever modes the
/// program has set (the terminal's output is suspended with tcflow, not by
/// the XOFF character).  From then on the program's next write to the
/// terminal blocks until Resume() or destruction.  That is how a test stops
/// the program in the middle of its walk at a place it can name: after the
/// last output it has seen, and before the program goes much further.
class HeldTerminalOutput {
 public:
  /// Suspends the output of `pid`'s terminal; fails the test if it cannot.
  explicit HeldTerminalOutput(pid_t pid);
  ~HeldTerminalOutput();
  HeldTerminalOutput(const HeldTerminalOutput&) = delete;
  HeldTerminalOutput& operator=(const HeldTerminalOutput&) = delete;

  /// Lets the output flow again.  Safe to call more than once.
  void Resume();

 private:
  int terminal_ = -1;
};

/// Waits until `pid` sits blocked on output to a terminal, seen from /proc:
/// asleep in write(2) on a descriptor that names a terminal, or in poll(2)
/// waiting for such a descriptor to take output.  False when the process
/// ends or time runs out first.
bool WaitUntilBlockedOnTerminal(
    pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(20));

#endif  // VANDRELL_TESTING_HELD_TERMINAL_OUTPUT_H_
