#ifndef VANDRELL_RUN_SETTINGS_H_
#define VANDRELL_RUN_SETTINGS_H_

#include <cstdint>
#include <string>

#include "console/console.h"

/// Everything the configuration file says, and the paths derived from it.
/// Texts are raw CP437 bytes of at most 255 characters.  Written once by
/// LoadSettings and only read afterwards.
struct Settings {
  std::string configPath;    // the argument upper-cased, ".CFG" added if needed
  std::string configFile;    // the Linux path configPath was found at; the
                             // exclusion list reopens this one
  std::string node1Dir;      // line 1, ending in a backslash
  std::string bulletinPath;  // line 4 upper-cased, ".BBS" added
  bool useAliases = false;   // line 5 is "A": boards show aliases
  std::string frameColour;   // lines 6 to 9: "@X0" and one more character
  std::string headingColour;
  std::string nameColour;
  std::string valueColour;
  std::int16_t securityThreshold = 0;  // line 10; 0 turns the level rule off
  std::string userFilePath;            // node1Dir + "MWORK\USERS.DAT"
};

/// Finds and reads the configuration file named by the command-line
/// argument.  Writes nothing unless it ends the run with fatal error 3, 4
/// or 6 (it then throws RunEnd through ReportFatalError).
Settings LoadSettings(Console& console, const std::string& argument);

#endif  // VANDRELL_RUN_SETTINGS_H_
