#ifndef VANDRELL_PLATFORM_FAILURE_H_
#define VANDRELL_PLATFORM_FAILURE_H_

#include <string>
#include <string_view>

/// Why something the program asked of the system was not done: the one
/// shape of a failure in platform/, whatever was asked (a walk to a file,
/// a file opened, read or replaced).  The words of every failure the
/// system gives are made here, from its error number.
struct Failure {
  /// The system's error number (ENOENT, EACCES, ENOSPC ...), EINVAL for a
  /// step the walk refuses, or 0 where the disk took only part of the
  /// bytes without saying why.
  int error = 0;
  /// What was being done, in plain words ("opening the directory",
  /// "writing").
  std::string step{};
  /// The file it was done to, or the entry of its path that stopped it,
  /// as found on disk (a link's target where the link was followed, never
  /// a temporary file's name); empty when the name means nothing on Linux
  /// (a drive letter), which `answer` then says.
  std::string path{};
  /// Words that tell the failure better than the system's for `error`:
  /// with anything more that tells why, a refused step and its mend; empty
  /// where the system's words say it.
  std::string answer{};
  /// The walk refused a step: another user could have chosen it (see
  /// WalkPath).  `answer` then says what the step is and how to mend it,
  /// as words that follow the path: "is a link of user nobody to a file of
  /// root: make the link yours (chown -h) or name the file itself".
  bool refused = false;
};

/// What a call gave and, where it failed, why: the Failure (error 0 when
/// it did not fail) and the value, which holds what was done before the
/// failure, if anything.
template <typename Value>
struct Given : Failure {
  Value value{};
};

/// The system's words for the error number `error` (strerror).
std::string SystemAnswer(int error);

/// Why `failure` came, in words that follow the file's name and a colon:
/// its answer, else the system's words for its error, or, for error 0,
/// that the disk took only part of the bytes.
std::string FailureAnswer(const Failure& failure);

/// What failed and why, with the file's name as `file` (the failure's own
/// path, or made whole for standard error): "<step> <file>: <answer>", or
/// for a refused step "<file> <answer>".
std::string FailureWords(const Failure& failure, std::string_view file);

#endif  // VANDRELL_PLATFORM_FAILURE_H_
