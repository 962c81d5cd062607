#ifndef VANDRELL_CONFIG_CONFIG_TRAPS_H_
#define VANDRELL_CONFIG_CONFIG_TRAPS_H_

#include <optional>
#include <string>
#include <vector>

#include "config/config_reading.h"
#include "platform/replace_plan.h"

/// Something a configuration file holds that a run takes exactly as it
/// stands, but that is probably not what the sysop meant: a line feed an
/// editor added to a DOS file, a name typed in UTF-8, a blank at the end of
/// a path.  The run's result does not change for it; it is told.
struct ConfigTrap {
  int line;          // from 1
  std::string says;  // what it is and what it does, in a few words
};

/// The traps of the file `reading` read, in the order of their lines:
///  - a UTF-8 byte-order mark at the start (passed over);
///  - in a file that has carriage returns, a line feed without one (it is
///    part of its line);
///  - a blank at the end of line 1 or 4, where it is part of a path;
///  - line 1 or 4 longer than 255 characters, which cuts the path;
/// and with them `listTraps`, those of the exclusion list's names (which
/// the exclusion rules find: ranking/exclusion.h), each after the traps
/// above of its line.
std::vector<ConfigTrap> FindConfigTraps(const ConfigReading& reading,
                                        std::vector<ConfigTrap> listTraps = {});

/// The trap of the bulletin named on line 4, which lies on the disk rather
/// than in the file: a directory that refuses a new file, or another
/// user's bulletin in a sticky directory, so that the bulletin is written
/// over the old one where it stands.  nullopt when a new bulletin can be
/// renamed over the old one, or when the bulletin cannot be made at all,
/// which a run reports as its failure.
std::optional<ConfigTrap> BulletinDirectoryTrap(const ReplacePlan& plan);

#endif  // VANDRELL_CONFIG_CONFIG_TRAPS_H_
