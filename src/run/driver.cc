#include "run/driver.h"

#include <cstdint>
#include <string>

#include "bulletin/bulletin.h"
#include "config/fatal_error.h"
#include "config/settings.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "ranking/finishing.h"
#include "run/progress_screen.h"
#include "users/user_file.h"
#include "users/user_record.h"

namespace {

// One pass per record, in file order, until the last record or until the
// operator's SPACE: the record is shown, read, judged by the exclusion
// rules and offered to the boards.  A file without a whole record makes no
// pass and leaves the boards empty.
Boards WalkUserFile(Console& console, const Settings& settings,
                    const UserFile& userFile, ProgressFields& progress) {
  Boards boards;
  ExclusionList exclusionList;  // read on first use, then kept
  UserRecord record;            // its texts' storage serves every record
  // Counted in 64 bits, so that the step past the last record cannot
  // overflow, however many records there are.
  for (std::int64_t n = 1; n <= userFile.recordCount; ++n) {
    const auto recordNumber = static_cast<std::int32_t>(n);
    ShowRecordProgress(console, progress, recordNumber);
    ReadUserRecord(console, userFile, recordNumber, record);
    if (!ApplyExclusionRules(console, record, settings, exclusionList)) {
      OfferToBoards(boards, record, settings.useAliases);
    }
    // Polled after the last record too: an ESC typed by then still aborts.
    if (PollOperatorKey(console) == KeyAction::FinishNow) break;
  }
  return boards;
}

}  // namespace

void RunVandrell(Console& console, const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) {
    ReportFatalError(console, FatalError::BadCommandLine, Settings{},
                     arguments.empty()
                         ? "no configuration file named; see vandrell --help"
                         : "expected one configuration file, got " +
                               std::to_string(arguments.size()) +
                               " names; see vandrell --help");
  }
  const Settings settings = LoadSettings(console, arguments[0]);
  const UserFile userFile = OpenUserFile(console, settings);
  DrawProgressScreen(console, userFile.recordCount);
  // The progress line's fields outlive the walk: "...Done." ends the line
  // where they say it now ends.
  ProgressFields progress(userFile.recordCount);
  Boards boards = WalkUserFile(console, settings, userFile, progress);
  ShowReadingDone(console, progress);
  ShowStatisticsStart(console);
  FinishBoards(boards);
  ShowStatisticsDone(console);
  WriteBulletin(console, settings, boards);
}
