#ifndef VANDRELL_RUN_RUN_CONTEXT_H_
#define VANDRELL_RUN_RUN_CONTEXT_H_

#include <cstdint>

#include "config/settings.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "users/user_file.h"
#include "users/user_record.h"

/// The state of one run, owned by the driver from start to exit.  Stages
/// take from it what they need; nothing below the driver holds on to it.
struct RunContext {
  Settings settings;
  UserFile userFile;
  std::int32_t recordCount = 0;   // whole records in the user file
  std::int32_t recordNumber = 0;  // the record of this pass, from 1
  UserRecord currentRecord;
  bool excluded = false;
  Boards boards;
  ExclusionList exclusionList;  // read on first use, then kept
};

#endif  // VANDRELL_RUN_RUN_CONTEXT_H_
