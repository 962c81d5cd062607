#ifndef VANDRELL_RUN_PROGRESS_SCREEN_H_
#define VANDRELL_RUN_PROGRESS_SCREEN_H_

#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "numbers/counting_field.h"
#include "run/percent_done.h"

/// What the operator's key asks of the walk.
enum class KeyAction { Continue, FinishNow };

// The progress screen lives in rows 18 to 21 of a cleared screen:
//   row 18  the banner, "Vandrell v2.0" (the name and kVersion)
//   row 20  "Processing User Number nnnnn of ccccc ppp.p%"
//   row 21  the key help, later the abort message or the statistics line
// The calls come in this order: DrawProgressScreen once; per record
// ShowRecordProgress, then PollOperatorKey; after the walk ShowReadingDone,
// ShowStatisticsStart and ShowStatisticsDone, leaving the cursor at (1, 22).

/// The two fields of the progress line for the records of one walk: the
/// record number and the percentage.  The driver keeps them from record to
/// record, so that a text is worked out again only when it changes, and a
/// percentage the line already shows is not written again.  Between two
/// records nothing else may write on the progress line; in the walk only
/// what ends the run writes anything at all.
struct ProgressFields {
  explicit ProgressFields(std::int32_t recordCount);

  /// The record number and the record count take five columns each, or
  /// more in a file of more records than a TriBBS user file holds.
  static constexpr int kRecordNumberWidth = 5;

  CountingField recordNumber;
  PercentDoneText percentDone;
  /// The record count as the line shows it.
  std::string countText;
  /// The columns the record number takes on the line: five, until a
  /// number outgrows them and the rest of the line moves right.
  int numberWidth = kRecordNumberWidth;
  /// percentDone.Made() when the line last showed its text; none before
  /// the first record, or when the line must show it again.
  std::optional<std::uint64_t> percentShown;
};

/// Clears the screen and draws the banner, the progress line with the record
/// count, and the key help.
void DrawProgressScreen(Console& console, std::int32_t recordCount);
/// Shows the number of the record about to be read and the percentage done,
/// rewriting only the number and the percentage, and the rest of the line
/// from the number on when the number has just outgrown its columns.  `fields`
/// are those of the walk's record count, which must be above zero: the caller
/// makes no pass over a file without records.
void ShowRecordProgress(Console& console, ProgressFields& fields,
                        std::int32_t recordNumber);
/// Takes at most one waiting key code, never waiting for one.  SPACE asks to
/// finish after this record; ESC shows the abort message and ends the run
/// with exit code 255 (throws RunEnd); any other code is consumed and
/// ignored.  A key that gives two codes is therefore taken over two calls.
KeyAction PollOperatorKey(Console& console);
/// Ends the progress line with "...Done.", right after the record count
/// wherever `fields` (those of the walk) say it stands.
void ShowReadingDone(Console& console, const ProgressFields& fields);
/// Replaces the key help with "Processing User Statistics...".
void ShowStatisticsStart(Console& console);
/// Ends the statistics line with "Done.".
void ShowStatisticsDone(Console& console);

#endif  // VANDRELL_RUN_PROGRESS_SCREEN_H_
