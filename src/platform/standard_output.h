#ifndef VANDRELL_PLATFORM_STANDARD_OUTPUT_H_
#define VANDRELL_PLATFORM_STANDARD_OUTPUT_H_

#include <string_view>

#include "platform/failure.h"

/// Writes all of `bytes` to standard output, going on after a signal or a
/// partial write, and allocating nothing (it serves when memory has run
/// out too).  A write that takes nothing fails with EIO.
Failure WriteStandardOutput(std::string_view bytes);

/// Writes the program's own lines to standard output, each ended by a line
/// feed: the help, the final screen of a run without a terminal, the
/// account of --check.  When standard output is the journal's stream
/// (StandardOutputIsJournal), every line begins with "<6>", the priority
/// the journal gives a line of none, so that a line a file's text begins
/// (after a line feed in a path on the screen) is read as text, whatever
/// it starts with.  Allocates nothing, as WriteStandardOutput.
Failure WriteStandardOutputLines(std::string_view text);

/// True when standard input is a terminal.
bool StandardInputIsATerminal();
/// True when standard output is a terminal.
bool StandardOutputIsATerminal();

#endif  // VANDRELL_PLATFORM_STANDARD_OUTPUT_H_
