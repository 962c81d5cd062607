#include "users/user_file.h"

// Placeholders until the user file lands: no records.
UserFile OpenUserFile(Console&, const Settings&) { return UserFile{}; }

void ReadUserRecord(Console&, const UserFile&, std::int32_t,
                    UserRecord& record) {
  record = UserRecord{};
}
