#ifndef VANDRELL_CONFIG_CONFIG_TRAPS_H_
#define VANDRELL_CONFIG_CONFIG_TRAPS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_reading.h"
#include "platform/replace_plan.h"

/// How a trap is told.  A warning where the run's result is probably not
/// what the sysop meant, or a file looks damaged: on standard error in a
/// run, and `vandrell --check` ends with 7 for it.  A note where the
/// result is right but the file unusual: told by --check alone, which
/// still ends with 0.
enum class Told { Warning, Note };

/// Something a configuration file holds that a run takes exactly as it
/// stands, but that may not be what the sysop meant: a line feed an
/// editor added to a DOS file, a name typed in UTF-8, a blank at the end of
/// a path.  The run's result does not change for it; it is told.
struct ConfigTrap {
  int line;          // from 1
  std::string says;  // what it is and what it does, in a few words
  Told told = Told::Warning;
};

/// The traps of the file `reading` read, in the order of their lines:
///  - a note: a UTF-8 byte-order mark at the start (passed over);
///  - in a file that has carriage returns, a line feed without one (it is
///    part of its line);
///  - a blank at the end of line 1 or 4, where it is part of a path;
///  - line 1 or 4 longer than 255 characters, which cuts the path;
///  - line 4 ending in .BBS already, to which .BBS is added all the same;
///  - text after the Ctrl-Z that ends the content, which nothing reads;
/// and with them `listTraps`, those of the exclusion list's names (which
/// the exclusion rules find: ranking/exclusion.h), each after the traps
/// above of its line.  All but the note are warnings.
std::vector<ConfigTrap> FindConfigTraps(const ConfigReading& reading,
                                        std::vector<ConfigTrap> listTraps = {});

/// What a list line's trap adds for the `repeats` later lines that read the
/// same: nothing for none.
std::string RepeatsWords(std::uint32_t repeats);

/// The trap of the bulletin named on line 4, which lies on the disk rather
/// than in the file: a directory that refuses a new file, or another
/// user's bulletin in a sticky directory, so that the bulletin is written
/// over the old one where it stands.  nullopt when a new bulletin can be
/// renamed over the old one, or when the bulletin cannot be made at all,
/// which a run reports as its failure.
std::optional<ConfigTrap> BulletinDirectoryTrap(const ReplacePlan& plan);

/// The same for any file a run replaces, `file` naming it ("the JSON
/// file"): what makes `plan` write it in place, and what that does.
std::optional<std::string> InPlaceWarning(const ReplacePlan& plan,
                                          std::string_view file);

#endif  // VANDRELL_CONFIG_CONFIG_TRAPS_H_
