#include "users/user_record.h"

// Placeholder until the record layout lands.
UserRecord DecodeUserRecord(const unsigned char*) { return UserRecord{}; }
