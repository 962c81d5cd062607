/*
 * Leaves the console untouched: every function ignores its arguments, and the key poll answers
 * Continue without taking a key.
 */
#include "console/progress_screen.h"

// Placeholders until the progress screen lands.
void DrawProgressScreen(Console&, std::int32_t) {}
void ShowRecordProgress(Console&, std::int32_t, std::int32_t) {}
KeyAction PollOperatorKey(Console&) { return KeyAction::Continue; }
void ShowReadingDone(Console&) {}
void ShowStatisticsStart(Console&) {}
void ShowStatisticsDone(Console&) {}
