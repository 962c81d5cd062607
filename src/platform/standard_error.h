#ifndef VANDRELL_PLATFORM_STANDARD_ERROR_H_
#define VANDRELL_PLATFORM_STANDARD_ERROR_H_

#include <string_view>

/// How a line on standard error counts: an error, or a warning about
/// something that is probably not what the sysop meant.
enum class ErrorLevel { Error, Warning };

/// Writes "<program>: <text>" (a warning: "<program>: warning: <text>") and
/// a line end to standard error, in one write.  When standard error is the
/// systemd journal's stream (JOURNAL_STREAM names its device and inode),
/// the line begins with the priority the journal reads, "<3>" for an error
/// and "<4>" for a warning, so that `journalctl -p err` finds it.  `text`
/// is shown as ShownBytes shows it (a line feed in a path as ^J, a C1
/// control as M-^[), so that every line on standard error begins with the
/// program's name and nothing of a file's acts on the terminal.  It
/// allocates nothing; a failed write changes nothing.
void WriteStandardErrorLine(std::string_view program, ErrorLevel level,
                            std::string_view text);

#endif  // VANDRELL_PLATFORM_STANDARD_ERROR_H_
