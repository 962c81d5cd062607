#include "users/user_file.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "console/colour.h"
#include "console/run_end.h"
#include "platform/path_walk.h"
#include "platform/shared_read.h"

namespace {

// A BBS node that has the file locked usually lets go within moments, so
// the open is tried this often, this far apart, before giving up.
constexpr int kOpenAttempts = 10;
constexpr int kRetryMilliseconds = 500;

[[noreturn]] void TimedOut(Console& console, const std::string& path) {
  console.SetColour(colour::Blinking(colour::kLightCyan));
  console.WriteText("Timed Out!");
  console.SetColour(colour::kLightGrey);
  console.WriteText(" ");
  console.EndLine();
  throw RunEnd{kExitTimedOut, false,
               "the user file " + AbsolutePath(path) +
                   " stayed locked by another process through " +
                   std::to_string(kOpenAttempts) + " tries in " +
                   std::to_string(kOpenAttempts * kRetryMilliseconds / 1000) +
                   " seconds"};
}

UserFileFound FoundBy(const WalkedPath& walked) {
  return {walked.spelled, walked.path, walked.missing(), walked.stop};
}

// The user file found as the name says: fatal error 2 when nothing has
// that name.
WalkedPath FindUserFile(Console& console, const Settings& settings,
                        UserFileFound* found = nullptr) {
  WalkedPath walked =
      WalkPath(settings.userFilePath, PathSyntax::Dos, PathUse::Read,
               settings.configAuthors, settings.drives);
  if (found != nullptr) *found = FoundBy(walked);
  if (walked.missing()) {
    ReportFatalError(console, FatalError::UserFileError, settings,
                     "cannot find the user file " + settings.userFilePath +
                         ": " + StopWords(*walked.stop));
  }
  return walked;
}

// Up to kOpenAttempts tries while the file is refused; the wait follows
// every refusal, the last one included.  Each try walks to the file
// again: a node may have saved a new one meanwhile.
FileHandle OpenWithRetry(Console& console, const Settings& settings,
                         WalkedPath walked, UserFile& userFile) {
  std::string& path = userFile.path;
  for (int attempt = 1;; ++attempt) {
    // A walk refused before it got to the name has found no file to name.
    path = walked.named ? walked.spelled : settings.userFilePath;
    userFile.entry = walked.entry;
    const std::string shown = walked.named ? AbsolutePath(path) : path;
    SharedOpenResult result = OpenSharedRead(std::move(walked));
    switch (result.outcome) {
      case SharedOpenOutcome::Opened:
        return std::move(result.file);
      case SharedOpenOutcome::Failed:
        ReportFatalError(console, FatalError::UserFileError, settings,
                         "cannot open the user file " + shown + ": " +
                             FailureAnswer(result));
      case SharedOpenOutcome::Locked:
        break;
    }
    if (attempt == 1) {
      console.SetColour(colour::kWhite);
      console.WriteText("Waiting for file access...");
    }
    console.WaitMilliseconds(kRetryMilliseconds);
    if (attempt == kOpenAttempts) TimedOut(console, path);
    walked = FindUserFile(console, settings);
  }
}

std::int32_t CountRecords(Console& console, UserFile& userFile) {
  const Given<std::int64_t> length = FileLength(userFile.file);
  if (length.error != 0) {
    ReportFileFailure(console, FailedIo::Reading,
                      {length.error, "taking the length of", userFile.path});
  }
  userFile.length = length.value;
  // Past 2^31 - 1 records (half a terabyte) the count stops growing.
  const std::int64_t records = length.value / kUserRecordSize;
  return static_cast<std::int32_t>(std::min<std::int64_t>(
      records, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t RecordOffset(std::int32_t recordNumber) {
  return std::int64_t{recordNumber - 1} * std::int64_t{kUserRecordSize};
}

// Reads `count` records from record `first` on into the block, which
// holds them when they all came.
Given<std::size_t> ReadBlock(UserFile& file, std::int32_t first,
                             std::int32_t count) {
  RecordsAhead& ahead = file.ahead;
  const std::size_t size = static_cast<std::size_t>(count) * kUserRecordSize;
  const Given<std::size_t> read =
      ReadAt(file.file, RecordOffset(first), ahead.bytes.data(), size);
  ahead.first = first;
  ahead.count = read.error == 0 && read.value == size ? count : 0;
  return read;
}

}  // namespace

std::vector<std::string> UserFileWarnings(std::int64_t length,
                                          std::int32_t recordsJudged,
                                          bool sawAUser) {
  std::vector<std::string> warnings;
  const std::int64_t stray = length % kUserRecordSize;
  if (length == 0) {
    warnings.emplace_back("the user file is empty: the boards are empty");
  } else if (length < kUserRecordSize) {
    warnings.push_back("the user file is " + std::to_string(length) +
                       " bytes, less than one record of " +
                       std::to_string(kUserRecordSize) +
                       ": no user is read, and the boards are empty");
  } else if (stray != 0) {
    warnings.push_back("the user file is " + std::to_string(length) +
                       " bytes, no whole number of records of " +
                       std::to_string(kUserRecordSize) + ": its last " +
                       std::to_string(stray) +
                       (stray == 1 ? " byte is" : " bytes are") +
                       " not read (a copy cut short, or not a user file)");
  }
  if (recordsJudged > 0 && !sawAUser) {
    // A run ended early (SPACE) has judged only the records it read.
    const std::int64_t records = length / kUserRecordSize;
    const std::string ofThem = recordsJudged < records
                                   ? " read of its " + std::to_string(records)
                                   : "";
    warnings.push_back(
        "the user file does not look like a TriBBS user file: " +
        (recordsJudged == 1
             ? (ofThem.empty() ? "its one record" : "the one record" + ofThem) +
                   " does not hold "
             : (ofThem.empty()
                    ? "none of its " + std::to_string(recordsJudged)
                    : "none of the " + std::to_string(recordsJudged)) +
                   " records" + ofThem + " holds ") +
        kUsersRecordWords);
  }
  return warnings;
}

UserFileFound LookForUserFile(const Settings& settings) {
  return FoundBy(WalkPath(settings.userFilePath, PathSyntax::Dos, PathUse::Look,
                          settings.configAuthors, settings.drives));
}

UserFile OpenUserFile(Console& console, const Settings& settings,
                      UserFileFound* found) {
  // Whatever the screen holds is shown before the directories are searched
  // and the file opened, which a slow disk can hold up; the waits between
  // the attempts show their own line.
  console.Flush();
  // Any kind of entry of that name counts as there; what it is shows at
  // the open.
  WalkedPath walked = FindUserFile(console, settings, found);
  UserFile userFile;
  userFile.file = OpenWithRetry(console, settings, std::move(walked), userFile);
  console.SetColour(colour::kLightMagenta);
  console.WriteText("Done.");
  console.EndLine();
  userFile.recordCount = CountRecords(console, userFile);
  return userFile;
}

void ReadUserRecord(Console& console, UserFile& file, std::int32_t recordNumber,
                    UserRecord& record) {
  DecodeUserRecord(ReadUserRecordBytes(console, file, recordNumber), record);
}

// Record n, not held: from the block read from n on, or from n's own read
// where a block could not be read whole.  A failed or short read of one
// record ends the run.
const unsigned char* ReadUserRecordBytesFromFile(Console& console,
                                                 UserFile& file,
                                                 std::int32_t n) {
  RecordsAhead& ahead = file.ahead;
  if (ahead.bytes.empty()) {
    ahead.bytes.resize(std::size_t{RecordsAhead::kBlockRecords} *
                       kUserRecordSize);
  }
  if (n >= ahead.oneByOneUntil) {
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(
        RecordsAhead::kBlockRecords, std::int64_t{file.recordCount} - n + 1));
    ReadBlock(file, n, count);
    if (ahead.count == count) return ahead.bytes.data();
    ahead.oneByOneUntil = n + count;
  }
  const Given<std::size_t> read = ReadBlock(file, n, 1);
  if (ahead.count == 0) {
    // The notice is put together only here: the walk reads every record
    // and should pay nothing for a failure that does not happen.
    // Error 0, a short read: the code is kShortReadFailure.
    ReportFileFailure(
        console, FailedIo::Reading,
        {read.error, "reading record " + std::to_string(n) + " of", file.path,
         read.error != 0 ? "" : "the file ends before the record does"});
  }
  return ahead.bytes.data();
}
