#ifndef VANDRELL_CONSOLE_PROGRAM_NAME_H_
#define VANDRELL_CONSOLE_PROGRAM_NAME_H_

#include <string_view>

#include "console/console.h"

/// The version as the program shows it after its name: on the progress
/// screen, in the bulletin's headings, and for --version.
inline constexpr std::string_view kVersion = "v2.0";

/// Writes "Vandrell " as the program shows its name at the head of every
/// report: "V" in blue, "a" in light blue, "ndrell " in dark grey.
void WriteProgramName(Console& console);

#endif  // VANDRELL_CONSOLE_PROGRAM_NAME_H_
