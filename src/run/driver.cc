#include "run/driver.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "bulletin/boards_json.h"
#include "bulletin/bulletin.h"
#include "config/config_reading.h"
#include "config/config_traps.h"
#include "config/fatal_error.h"
#include "config/settings.h"
#include "platform/path_walk.h"
#include "platform/replace_plan.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "ranking/finishing.h"
#include "ranking/user_walk.h"
#include "run/progress_screen.h"
#include "users/user_file.h"
#include "users/user_record.h"

namespace {

// The run's part of each pass of the walk: the record's progress shown
// before it is read, and a key polled after it.
class RunPass {
 public:
  RunPass(Console& console, ProgressLine& progress)
      : console_(console), progress_(progress) {}
  void Before(std::int32_t record) { ShowRecordProgress(progress_, record); }
  // Polled after the last record too: an ESC typed by then still aborts.
  bool After() { return PollOperatorKey(console_) == KeyAction::FinishNow; }

 private:
  Console& console_;
  ProgressLine& progress_;
};

}  // namespace

std::string WarningLine(const Settings& settings, const ConfigTrap& trap) {
  return AbsolutePath(settings.configFile) + " line " +
         std::to_string(trap.line) + ": " + trap.says +
         "; see vandrell --check";
}

std::vector<std::string> ConfigWarnings(const Settings& settings,
                                        const ConfigReading& reading) {
  std::vector<std::string> warnings;
  for (const ConfigTrap& trap :
       FindConfigTraps(reading, FindListTraps(reading))) {
    warnings.push_back(WarningLine(settings, trap));
  }
  return warnings;
}

void RunVandrell(Console& console, const std::vector<std::string>& arguments,
                 std::vector<std::string>& warnings,
                 const std::optional<std::string>& jsonPath) {
  RequireOneName(console, arguments);
  // The configuration is read once, and everything it says is taken from
  // that reading.  The traps are told also when the settings they are in
  // end the run.
  ConfigReading reading;
  const Settings settings = LoadSettings(
      console, arguments[0], reading,
      [&warnings](const Settings& found, const ConfigReading& read) {
        warnings = ConfigWarnings(found, read);
      });
  // The files the run writes at its end are planned now, each through its
  // one walk; what is wrong with them is told at the end, as it is met.
  ReplacePlan bulletinPlan = PlanBulletin(settings);
  if (const std::optional<ConfigTrap> trap =
          BulletinDirectoryTrap(bulletinPlan)) {
    warnings.push_back(WarningLine(settings, *trap));
  }
  std::optional<BoardsFile> boardsFile;
  if (jsonPath) boardsFile = PlanBoardsFile(*jsonPath);
  UserFile userFile = OpenUserFile(console, settings);
  DrawProgressScreen(console, userFile.recordCount);
  // The progress line outlives the walk: "...Done." ends the line where it
  // says the line now ends.
  ProgressLine progress(console, userFile.recordCount);
  ExclusionList exclusionList(reading);  // made on first use, then kept
  RunPass pass(console, progress);
  const Walk walk =
      WalkUserFile(console, settings, exclusionList, userFile, pass);
  const auto walked = std::chrono::system_clock::now();
  ShowReadingDone(console, progress);
  ShowStatisticsStart(console);
  Boards boards = walk.boards;
  FinishBoards(boards);
  ShowStatisticsDone(console);
  if (boardsFile) {
    const RunFacts facts{walked, userFile.recordCount, walk.recordsRead,
                         settings.useAliases};
    boardsFile->bytes = BoardsJson(facts, walk.boards, boards);
  }
  WriteBulletin(console, settings, boards, std::move(bulletinPlan),
                std::move(boardsFile), userFile.entry);
}
