#ifndef VANDRELL_CHECK_CONFIG_CHECK_H_
#define VANDRELL_CHECK_CONFIG_CHECK_H_

#include <optional>
#include <string>
#include <vector>

#include "console/locale_glyphs.h"
#include "platform/dos_path.h"

/// vandrell --check: reads the configuration file named by `operands` (the
/// command line's one name) exactly as a run does, and the user file as a
/// run does, and plans the bulletin as a run does (ReplacePlan), but takes
/// no lock, leaves nothing on the disk and draws no screen: the new
/// bulletin it rehearses the writing of has no name and goes.  Into
/// `out`, in the character set of `glyphs`, it writes what a run would do:
/// lines 1 to 10 as read, with every blank, tab and control character to
/// be seen, and what each means (the paths as found on disk, the colours
/// by name, the threshold); the exclusion list, its lines that match no
/// user, and the users left out by level and by name; a warning for each
/// trap (config_traps.h) and for a bulletin whose directory cannot be
/// written; and the run's end.
///
/// Returns the exit code: 0 when a run would succeed without a warning,
/// the code a run would end with when it would fail (its report and its
/// reason in `out`), and kExitCheckWarnings when it would succeed with
/// warnings.  A locked user file is waited for as a run waits for it.
///
/// `jsonPath` and `drives` are the run's --json and --drive: the JSON's
/// plan is made and told as the run makes it, and the configuration's
/// paths may name the drives, each of which the account shows.
int CheckConfiguration(
    const std::vector<std::string>& operands, const LocaleGlyphs& glyphs,
    std::string& out, const std::optional<std::string>& jsonPath = std::nullopt,
    const DosDrives& drives = {});

#endif  // VANDRELL_CHECK_CONFIG_CHECK_H_
