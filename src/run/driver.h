#ifndef VANDRELL_RUN_DRIVER_H_
#define VANDRELL_RUN_DRIVER_H_

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"

/// One run from the command-line arguments (the operands, without the
/// program name and the options) to the written bulletin, and with
/// `jsonPath` the boards' JSON written there too (BoardsJson), both put in
/// place together (WriteBulletin).  Returns on a normal end (exit code 0);
/// every other way out throws RunEnd with its exit code.  The
/// configuration's traps go into `warnings`, one line each for standard
/// error, as soon as the configuration file is found.
void RunVandrell(Console& console, const std::vector<std::string>& arguments,
                 std::vector<std::string>& warnings,
                 const std::optional<std::string>& jsonPath = std::nullopt);

#endif  // VANDRELL_RUN_DRIVER_H_
