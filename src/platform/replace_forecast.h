#ifndef VANDRELL_PLATFORM_REPLACE_FORECAST_H_
#define VANDRELL_PLATFORM_REPLACE_FORECAST_H_

#include "platform/replace_result.h"
#include "platform/replace_target.h"

/// What replacing the file `target` names would do, found by looking
/// only: nothing is made, written or removed.  It asks what a
/// FileReplacement's preparation asks before it makes its new file, and
/// whether that file could be made in the directory.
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

  bool replaceable() const {
    return failure.outcome == ReplaceOutcome::Replaced;
  }
};

ReplaceForecast ForecastReplace(const ReplaceTarget& target);

#endif  // VANDRELL_PLATFORM_REPLACE_FORECAST_H_
