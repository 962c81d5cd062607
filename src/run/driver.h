#ifndef VANDRELL_RUN_DRIVER_H_
#define VANDRELL_RUN_DRIVER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reading.h"
#include "config/config_traps.h"
#include "config/settings.h"
#include "console/console.h"

/// A trap as a line for standard error: the file, the line, what it is.
std::string WarningLine(const Settings& settings, const ConfigTrap& trap);

/// One line for each warning among the traps of the configuration file
/// settings.configFile, as `reading` read it (config_traps.h), for
/// standard error; the notes are --check's alone.
std::vector<std::string> ConfigWarnings(const Settings& settings,
                                        const ConfigReading& reading);

/// One run from the command-line arguments (the operands, without the
/// program name and the options) to the written bulletin, and with
/// `jsonPath` the boards' JSON written there too (BoardsJson), both put in
/// place together (WriteBulletin).  Returns on a normal end (exit code 0);
/// every other way out throws RunEnd with its exit code.  The
/// configuration's traps go into `warnings`, one line each for standard
/// error, as soon as the configuration file is found.  The configuration's
/// paths may name the DOS drives of `drives`.
void RunVandrell(Console& console, const std::vector<std::string>& arguments,
                 std::vector<std::string>& warnings,
                 const std::optional<std::string>& jsonPath = std::nullopt,
                 const DosDrives& drives = {});

#endif  // VANDRELL_RUN_DRIVER_H_
