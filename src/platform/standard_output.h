#ifndef VANDRELL_PLATFORM_STANDARD_OUTPUT_H_
#define VANDRELL_PLATFORM_STANDARD_OUTPUT_H_

#include <string_view>

/// Writes all of `bytes` to standard output, going on after a signal or a
/// partial write, and allocating nothing (it serves when memory has run
/// out too).  The system's error number of a failure (EIO when nothing
/// could be written), or 0.
int WriteStandardOutput(std::string_view bytes);

/// True when standard input is a terminal.
bool StandardInputIsATerminal();
/// True when standard output is a terminal.
bool StandardOutputIsATerminal();

#endif  // VANDRELL_PLATFORM_STANDARD_OUTPUT_H_
