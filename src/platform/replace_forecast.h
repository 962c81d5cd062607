#ifndef VANDRELL_PLATFORM_REPLACE_FORECAST_H_
#define VANDRELL_PLATFORM_REPLACE_FORECAST_H_

#include <cstddef>
#include <optional>

#include "platform/path_walk.h"
#include "platform/replace_result.h"

/// What replacing the file `target` names would do, found by looking
/// only: nothing is made, written or removed.  It asks what a
/// FileReplacement's preparation asks before it makes its new file, and
/// whether that file could be made in the directory.  A descriptor
/// (WalkedPath::descriptor) is written in place.
struct ReplaceForecast {
  /// Outcome CannotCreate, with the error number, step and file a run
  /// would report, when the file cannot be replaced; else Replaced.
  ReplaceResult failure;
  /// The new bytes would go over the old file where it stands: it has
  /// several names or is no regular file, a sticky directory keeps it from
  /// being renamed over, or the directory refuses a new file
  /// (`directoryError`) but the file itself may be written.
  bool inPlace = false;
  /// Why no new file can be made in the directory (EACCES, EROFS ...),
  /// else 0.
  int directoryError = 0;
  /// The file is another user's in a sticky directory, which keeps it from
  /// being renamed over (WalkedPath::stickyKeepsEntry).
  bool stickyKeepsEntry = false;

  bool replaceable() const {
    return failure.outcome == ReplaceOutcome::Replaced;
  }
};

ReplaceForecast ForecastReplace(const WalkedPath& target);

/// Whether the new file of `bytes` bytes that replacing `target` makes
/// beside it (not one written in place) would find no room, by looking
/// only: outcome WriteFailed with ENOSPC and the step a run then reports
/// ("making a new file beside" when no file is left on the file system,
/// "writing" when fewer blocks are left for this user than the bytes
/// fill), or nullopt.  The quota and the file-size limit are not looked
/// at.  The blocks counted are those left to users other than root, for
/// root too: statvfs does not tell the blocks a file system keeps back for
/// root from those it keeps for itself, so a run as root may still find
/// room where this says there is none.
std::optional<ReplaceResult> ForecastNoRoom(const WalkedPath& target,
                                            std::size_t bytes);

#endif  // VANDRELL_PLATFORM_REPLACE_FORECAST_H_
