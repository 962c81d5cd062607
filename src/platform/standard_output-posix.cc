/*
 * Sends bytes straight to standard output with write, keeping no buffer, and asks isatty about
 * standard input and output.
 */
#include <errno.h>
#include <unistd.h>

#include "platform/standard_output.h"

int WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write returning 0 sets no errno, so EIO stands in for it.
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

bool StandardInputIsATerminal() { return ::isatty(STDIN_FILENO) != 0; }

bool StandardOutputIsATerminal() { return ::isatty(STDOUT_FILENO) != 0; }
