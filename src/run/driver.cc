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
#include "ranking/ranking.h"
#include "run/progress_screen.h"
#include "users/user_file.h"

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
    // A note is for --check alone: the run's result is what the file says.
    if (trap.told == Told::Warning) {
      warnings.push_back(WarningLine(settings, trap));
    }
  }
  return warnings;
}

void RunVandrell(Console& console, const std::vector<std::string>& arguments,
                 std::vector<std::string>& warnings,
                 const std::optional<std::string>& jsonPath,
                 const DosDrives& drives) {
  RequireOneName(console, arguments);
  // The configuration is read once, and everything it says is taken from
  // that reading.  The traps are told also when the settings they are in
  // end the run.
  ConfigReading reading;
  const Settings settings = LoadSettings(
      console, arguments[0], reading,
      [&warnings](const Settings& found, const ConfigReading& read) {
        warnings = ConfigWarnings(found, read);
      },
      drives);
  // The files the run writes at its end are planned now, each through its
  // one walk; what is wrong with them is told at the end, as it is met.
  ReplacePlan bulletinPlan = PlanBulletin(settings);
  if (const std::optional<ConfigTrap> trap =
          BulletinDirectoryTrap(bulletinPlan)) {
    warnings.push_back(WarningLine(settings, *trap));
  }
  std::optional<BoardsFile> boardsFile;
  if (jsonPath) {
    boardsFile = PlanBoardsFile(*jsonPath);
    if (const std::optional<std::string> says =
            InPlaceWarning(boardsFile->plan, "the JSON file")) {
      warnings.push_back(AbsolutePath(boardsFile->plan.target.path) + ": " +
                         *says + "; see vandrell --check");
    }
  }
  UserFile userFile = OpenUserFile(console, settings);
  DrawProgressScreen(console, userFile.recordCount);
  // The progress line outlives the walk: "...Done." ends the line where it
  // says the line now ends.
  ProgressLine progress(console, userFile.recordCount);
  Ranking ranking(console, settings, reading);
  std::int32_t recordsRead = 0;
  // Keys come only at a Tick: after one, a code is taken a record at a
  // time until none waits.
  bool keysMayWait = false;
  // Counted in 64 bits, so that the step past the last record cannot
  // overflow, however many records there are.
  for (std::int64_t n = 1; n <= userFile.recordCount; ++n) {
    const auto record = static_cast<std::int32_t>(n);
    ShowRecordProgress(progress, record);
    // A record not read ahead is read now, from a disk that may be slow:
    // the screen shows the walk before the first read, and the screen and
    // the keys catch up after every read.
    const unsigned char* bytes = userFile.ahead.Held(record);
    if (bytes == nullptr) {
      if (record == 1) console.Flush();
      bytes = ReadUserRecordBytesFromFile(console, userFile, record);
      console.Tick();
      keysMayWait = true;
    }
    ranking.Take(record, bytes);
    recordsRead = record;
    // Polled after the last record too: an ESC typed by then still aborts.
    if (keysMayWait) {
      keysMayWait = console.KeyWaiting();
      if (keysMayWait && PollOperatorKey(console) == KeyAction::FinishNow) {
        break;
      }
    }
  }
  const auto walked = std::chrono::system_clock::now();
  ShowReadingDone(console, progress);
  ShowStatisticsStart(console);
  const Boards boards = FinishBoards(ranking.boards());
  ShowStatisticsDone(console);
  for (const std::string& says :
       UserFileWarnings(userFile.length, ranking.taken(), ranking.sawAUser())) {
    warnings.push_back(AbsolutePath(userFile.path) + ": " + says +
                       "; see vandrell --check");
  }
  if (boardsFile) {
    const RunFacts facts{walked, userFile.recordCount, recordsRead,
                         settings.useAliases};
    boardsFile->bytes = BoardsJson(facts, ranking.boards(), boards);
  }
  WriteBulletin(console, settings, boards, std::move(bulletinPlan),
                std::move(boardsFile), userFile.entry);
}
