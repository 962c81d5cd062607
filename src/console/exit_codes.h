#ifndef VANDRELL_CONSOLE_EXIT_CODES_H_
#define VANDRELL_CONSOLE_EXIT_CODES_H_

// Every exit code of the two programs, in one place.  vandrell's are told
// to the sysop by --help, the README, the man page and the systemd unit,
// all made from or held against the table of config/exit_code_table.h; any
// other code of vandrell's is the system's error number of an unexpected
// failure (config/runtime_failure.h).

/// The bulletin was written: all users read, or SPACE pressed.
inline constexpr int kExitBulletinWritten = 0;
/// The user file stayed locked by the BBS ("Timed Out!"); also the report
/// of a bad command line (FatalError::BadCommandLine).
inline constexpr int kExitTimedOut = 1;
/// The reports of config/fatal_error.h end with their own code: the user
/// file (2), the configuration file not found (3) or unreadable (4), a bad
/// colour code (6).  The bulletin's report shows code 5 and ends with 2.
inline constexpr int kExitUnusableFile = 2;
/// --check: a run would succeed, but the configuration file holds
/// something that is probably not what the sysop meant.
inline constexpr int kExitCheckWarnings = 7;
/// The JSON file of --json cannot be created: its directory is missing or
/// refuses it, its name is a directory, or it is a file the run reads or
/// the bulletin.  No error number a file's failure gives (ENOEXEC).
inline constexpr int kJsonNotCreatedFailure = 8;
/// A read that returned fewer bytes than asked for, and every read that
/// fails with an error number already taken.
inline constexpr int kShortReadFailure = 100;
/// A write that the disk took only in part, and every write that fails
/// with an error number already taken.
inline constexpr int kDiskFullFailure = 101;
/// ESC, Ctrl-C, or the process was told to stop (SIGTERM, SIGHUP,
/// SIGQUIT) before the point of no return.
inline constexpr int kExitAborted = 255;

// vandrell-view's: 0 shown, and these.
inline constexpr int kViewWrongCommandLine = 1;
/// A file that cannot be read or written.
inline constexpr int kViewFileFailed = 2;
/// Ctrl-C in the pager (128 + SIGINT, as a shell reports it).
inline constexpr int kViewInterrupted = 130;

#endif  // VANDRELL_CONSOLE_EXIT_CODES_H_
