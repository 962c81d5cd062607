#include "run/driver.h"

#include "bulletin/bulletin.h"
#include "config/fatal_error.h"
#include "ranking/finishing.h"
#include "run/progress_screen.h"
#include "run/run_context.h"

namespace {

// One pass per record, in file order, until the last record or until the
// operator's SPACE.  A file without a whole record makes no pass.
void WalkUserFile(Console& console, RunContext& run) {
  run.recordNumber = 0;
  if (run.recordCount <= 0) return;
  for (;;) {
    ++run.recordNumber;
    run.excluded = false;
    ShowRecordProgress(console, run.recordNumber, run.recordCount);
    ReadUserRecord(console, run.userFile, run.recordNumber, run.currentRecord);
    run.excluded = ApplyExclusionRules(console, run.currentRecord, run.settings,
                                       run.exclusionList);
    if (!run.excluded) {
      OfferToBoards(run.boards, run.currentRecord, run.settings.useAliases);
    }
    const KeyAction action = PollOperatorKey(console);
    if (run.recordNumber == run.recordCount || action == KeyAction::FinishNow) {
      return;
    }
  }
}

}  // namespace

void RunVandrell(Console& console, const std::vector<std::string>& arguments) {
  RunContext run;
  if (arguments.size() != 1) {
    ReportFatalError(console, FatalError::BadCommandLine, run.settings);
  }
  run.settings = LoadSettings(console, arguments[0]);
  run.userFile = OpenUserFile(console, run.settings);
  run.recordCount = run.userFile.recordCount;
  DrawProgressScreen(console, run.recordCount);
  WalkUserFile(console, run);
  ShowReadingDone(console);
  ShowStatisticsStart(console);
  FinishBoards(run.boards);
  ShowStatisticsDone(console);
  WriteBulletin(console, run.settings, run.boards);
}
