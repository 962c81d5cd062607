#ifndef VANDRELL_USERS_USER_FILE_H_
#define VANDRELL_USERS_USER_FILE_H_

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "console/console.h"
#include "platform/file_handle.h"
#include "users/user_record.h"

/// USERS.DAT, open for shared reading until the process ends.
struct UserFile {
  FileHandle file;
  std::string path;              // as resolved on this system, for messages
  std::int32_t recordCount = 0;  // whole 256-byte records when opened
};

/// Opens settings.userFilePath for shared reading, waiting while a BBS node
/// holds it locked, and takes its record count.  Ends the run (RunEnd) with
/// fatal error 2 or the time-out.
UserFile OpenUserFile(Console& console, const Settings& settings);

/// Reads record `recordNumber` (from 1) into `record`.  A failed or short
/// read ends the run as a runtime failure.
void ReadUserRecord(Console& console, const UserFile& file,
                    std::int32_t recordNumber, UserRecord& record);

#endif  // VANDRELL_USERS_USER_FILE_H_
