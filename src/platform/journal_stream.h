#ifndef VANDRELL_PLATFORM_JOURNAL_STREAM_H_
#define VANDRELL_PLATFORM_JOURNAL_STREAM_H_

#include <string_view>

/// True when standard output is the systemd journal's stream: systemd sets
/// JOURNAL_STREAM to "<device>:<inode>" for a service whose output goes
/// to the journal, and only a descriptor of that device and inode counts
/// (a child with its output redirected elsewhere inherits the variable).
/// The journal reads a line that begins "<N>" as one of priority N.
/// Decided once, at the first call.
bool StandardOutputIsJournal();
/// The same for standard error.
bool StandardErrorIsJournal();

/// The journal's priorities, as syslog numbers them.
inline constexpr std::string_view kJournalError = "<3>";
inline constexpr std::string_view kJournalWarning = "<4>";
/// The priority the journal gives a line without one of its own.
inline constexpr std::string_view kJournalInfo = "<6>";

#endif  // VANDRELL_PLATFORM_JOURNAL_STREAM_H_
