#ifndef VANDRELL_USERS_USER_FILE_H_
#define VANDRELL_USERS_USER_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/console.h"
#include "platform/file_handle.h"
#include "users/user_record.h"

/// The records of a user file read ahead, a block of them with one
/// positioned read into one buffer of a fixed size.  The file is never
/// mapped into memory: a node that cut it short would end the run with
/// SIGBUS.
struct RecordsAhead {
  /// The most records one read takes: 64 KiB.
  static constexpr std::int32_t kBlockRecords = 256;

  std::vector<unsigned char> bytes;  // kBlockRecords records' room
  std::int32_t first = 0;            // the first record held
  std::int32_t count = 0;            // how many, from `first` on

  /// Record n's bytes if they are held, else null.
  const unsigned char* Held(std::int32_t n) const {
    if (n < first || n - first >= count) return nullptr;
    return bytes.data() + static_cast<std::size_t>(n - first) * kUserRecordSize;
  }
  /// A block read that came short or failed is read again record by
  /// record, up to here (not included), so that a failure is found at its
  /// own record.
  std::int32_t oneByOneUntil = 0;
};

/// USERS.DAT, open for shared reading until the process ends.
struct UserFile {
  FileHandle file;
  std::string path;  // as resolved on this system, for messages
  // The file opened, as its walk found it: a file the run writes must not
  // be it.
  std::shared_ptr<const struct stat> entry;
  std::int32_t recordCount = 0;  // whole 256-byte records when opened
  std::int64_t length = 0;       // in bytes, when opened
  RecordsAhead ahead;
};

/// What looks wrong with a user file of `length` bytes, as warnings (each
/// a sentence about "the user file"): that it is empty, or ends in bytes
/// that are no whole record, which are not read; and, where the walk has
/// judged `recordsJudged` records (LooksLikeAUsersRecord) and `sawAUser`
/// is false, that it does not look like a user file.  None for a file
/// TriBBS keeps.
std::vector<std::string> UserFileWarnings(std::int64_t length,
                                          std::int32_t recordsJudged,
                                          bool sawAUser);

/// What the walk to the user file found, for `vandrell --check` to tell.
struct UserFileFound {
  /// The name, each component as found on disk (WalkedPath::spelled).
  std::string spelled;
  /// The path as found on disk, links followed (WalkedPath::path).
  std::string path;
  /// Nothing of that name (WalkedPath::missing).
  bool missing = false;
  /// Where and why the walk stopped short of the file, if it did.
  std::optional<Failure> stop;
};

/// The walk to settings.userFilePath that opening it makes, as
/// UserFileFound tells it, with nothing opened (PathUse::Look).
UserFileFound LookForUserFile(const Settings& settings);

/// Opens settings.userFilePath for shared reading, waiting while a BBS node
/// holds it locked, and takes its record count.  Ends the run (RunEnd) with
/// fatal error 2 or the time-out.  `found`, when given, is told what the
/// first walk to the file found, also when the run then ends.
UserFile OpenUserFile(Console& console, const Settings& settings,
                      UserFileFound* found = nullptr);

/// Reads record `recordNumber` (from 1 to the record count) into `record`.
/// Records are read ahead a block at a time from the first one not held,
/// never past the record count; a block that cannot be read whole is read
/// record by record, so that a failed or short read ends the run as a
/// runtime failure at the record whose own read fails.
void ReadUserRecord(Console& console, UserFile& file, std::int32_t recordNumber,
                    UserRecord& record);

/// Reads record `recordNumber` as ReadUserRecord does and gives its
/// kUserRecordSize bytes, which stay valid until the next read.  Inline for
/// the walk's records that a block read has brought already; the rest are
/// read by ReadUserRecordBytesFromFile.
const unsigned char* ReadUserRecordBytesFromFile(Console& console,
                                                 UserFile& file,
                                                 std::int32_t recordNumber);
inline const unsigned char* ReadUserRecordBytes(Console& console,
                                                UserFile& file,
                                                std::int32_t recordNumber) {
  if (const unsigned char* held = file.ahead.Held(recordNumber)) return held;
  return ReadUserRecordBytesFromFile(console, file, recordNumber);
}

#endif  // VANDRELL_USERS_USER_FILE_H_
