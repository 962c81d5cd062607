#ifndef VANDRELL_CONSOLE_PROGRAM_NAME_H_
#define VANDRELL_CONSOLE_PROGRAM_NAME_H_

#include "console/console.h"

/// Writes "Vandrell " as the program shows its name at the head of every
/// report: "V" in blue, "a" in light blue, "ndrell " in dark grey.
void WriteProgramName(Console& console);

#endif  // VANDRELL_CONSOLE_PROGRAM_NAME_H_
