#ifndef VANDRELL_CONSOLE_PROGRESS_SCREEN_H_
#define VANDRELL_CONSOLE_PROGRESS_SCREEN_H_

#include <cstdint>

#include "console/console.h"

/// What the operator's key asks of the walk.
enum class KeyAction { Continue, FinishNow };

/// Clears the screen and draws the banner, the progress line and the keys.
void DrawProgressScreen(Console& console, std::int32_t recordCount);
/// Shows the number of the record about to be read and the percentage.
void ShowRecordProgress(Console& console, std::int32_t recordNumber,
                        std::int32_t recordCount);
/// Takes at most one waiting key code, never waiting.  SPACE finishes the
/// walk after this record; ESC shows the abort message and ends the run
/// with exit code 255 (throws RunEnd).
KeyAction PollOperatorKey(Console& console);
void ShowReadingDone(Console& console);
void ShowStatisticsStart(Console& console);
void ShowStatisticsDone(Console& console);

#endif  // VANDRELL_CONSOLE_PROGRESS_SCREEN_H_
