#ifndef VANDRELL_CONFIG_SETTINGS_H_
#define VANDRELL_CONFIG_SETTINGS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reading.h"
#include "console/console.h"
#include "platform/path_walk.h"

/// Everything the configuration file says, and the paths derived from it.
/// Texts are raw CP437 bytes; those read from a line hold at most 255
/// characters.  Written once by LoadSettings and only read afterwards.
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
  // Who may have chosen what the file says (its writers, and those who
  // controlled the walk to it): the paths it gives are walked as theirs.
  std::shared_ptr<const PathAuthors> configAuthors;
  // The file read, as its walk found it: a file the run writes must not
  // be it.
  std::shared_ptr<const struct stat> configEntry;
  // The DOS drives the command line maps (--drive), which every path of
  // the file may name; a path from the root is on drive C when C is mapped.
  DosDrives drives;
};

/// Whether `code` is a colour code: four characters, "@X0" and one more.
bool IsColourCode(std::string_view code);

/// The bulletin's path that line 4 gives: its letters a-z upper-cased and
/// ".BBS" added, whatever it ends with.
std::string BulletinPathOf(std::string_view line4);

/// A whole number as line 10 holds it: an optional sign, then decimal
/// digits or "$" and hexadecimal digits.  Decimal must fit a signed 32-bit
/// number; hexadecimal may use all 32 bits, as $FFFFFFFF for -1.  nullopt
/// for anything else.
std::optional<std::uint32_t> ParseWholeNumber(std::string_view word);

/// Fatal error 1 unless `arguments` (the command line's operands) is one
/// name, the configuration file's, with the reason for standard error.
void RequireOneName(Console& console,
                    const std::vector<std::string>& arguments);

/// Finds the configuration file named by the command-line argument, reads
/// it once into `reading`, and takes the settings from it.  Writes nothing
/// unless it ends the run with fatal error 3, 4 or 6 (it then throws
/// RunEnd through ReportFatalError), or with a runtime failure when the
/// medium fails while lines 1 to 5 are read or on close.  The four steps
/// below, in order.  `found`, when given, is called once the file is found
/// and read (configPath and configFile set), before its lines are looked
/// at: also when they then end the run.  `drives` become settings.drives.
Settings LoadSettings(
    Console& console, const std::string& argument, ConfigReading& reading,
    const std::function<void(const Settings&, const ConfigReading&)>& found =
        {},
    const DosDrives& drives = {});

/// Sets configPath (the argument upper-cased, with "." and "CFG" added when
/// the name as given does not exist), configFile, configAuthors and
/// configEntry, and reads the file.  Fatal error 3 when neither name
/// exists, 4 when the file cannot be opened.  An argument with a drive
/// letter is on settings.drives; one from the root is a Linux path.
ConfigReading LocateConfigFile(Console& console, const std::string& argument,
                               Settings& settings);

/// Takes lines 1 to 10 from `reading`.  Line 1 goes into node1Dir and line
/// 4 into bulletinPath as written, for DerivePaths to finish.  Needs
/// settings.configPath and configFile for its reports: fatal error 4 for a
/// failed read met in lines 6 to 10 or a line 10 that is not a whole
/// number; a runtime failure for a failed read met in lines 1 to 5 or a
/// failed close.
void ReadSettingsLines(Console& console, const ConfigReading& reading,
                       Settings& settings);

/// Fatal error 6 unless each colour code, in the order frame, heading,
/// name, value, is four characters starting with "@X0".
void ValidateColourCodes(Console& console, const Settings& settings);

/// Turns node1Dir and bulletinPath, as ReadSettingsLines left them, into
/// the paths the run uses, and sets userFilePath.  Call it once.
void DerivePaths(Settings& settings);

#endif  // VANDRELL_CONFIG_SETTINGS_H_
