#ifndef VANDRELL_RUN_PROGRESS_SCREEN_H_
#define VANDRELL_RUN_PROGRESS_SCREEN_H_

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "numbers/real.h"

/// How much of the walk is done at record n of count, in per cent:
/// n / count x 100 in Real arithmetic, divided first and multiplied second,
/// so that its last bits (and the tenth shown) are those of that order.
/// count must be above zero.
Real PercentDone(std::int32_t recordNumber, std::int32_t recordCount);
/// The text the progress line shows for PercentDone: one decimal, at least
/// three characters.
std::string PercentDoneField(std::int32_t recordNumber,
                             std::int32_t recordCount);

/// What the operator's key asks of the walk.
enum class KeyAction { Continue, FinishNow };

// The progress screen lives in rows 18 to 21 of a cleared screen:
//   row 18  the banner, "Vandrell v2.0" (the name and kVersion)
//   row 20  "Processing User Number nnnnn of ccccc ppp.p%"
//   row 21  the key help, later the abort message or the statistics line
// The calls come in this order: DrawProgressScreen once; per record
// ShowRecordProgress, then PollOperatorKey; after the walk ShowReadingDone,
// ShowStatisticsStart and ShowStatisticsDone, leaving the cursor at (1, 22).

/// The progress line of one walk: the record number and the percentage
/// done, kept as numbers and drawn into the screen only when the screen is
/// looked at (a frame, the next report, the end), as the record they stand
/// at then gives them.  It lives as long as the walk's screen: ending, it
/// draws what it holds, so that the final screen is the last record's.
class ProgressLine : public LateDrawing {
 public:
  ProgressLine(Console& console, std::int32_t recordCount);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// Record `recordNumber` (above zero) is the one to show from now on.
  void Show(std::int32_t recordNumber) {
    recordNumber_ = recordNumber;
    console_.DrawLater(*this);
  }
  /// Row 20 from the record number on, for the record last shown: the
  /// number, the percentage and its sign, in their colours.
  void Draw(Screen& screen) const override;
  /// The column right after the record count, where "...Done." begins.
  int CountEnd() const;

  /// The record number and the record count take five columns each, or
  /// more in a file of more records than a TriBBS user file holds.
  static constexpr int kNumberWidth = 5;

 private:
  Console& console_;
  std::int32_t recordCount_;
  std::string countText_;
  std::int32_t recordNumber_ = 0;
};

/// Clears the screen and draws the banner, the progress line with the record
/// count, and the key help.
void DrawProgressScreen(Console& console, std::int32_t recordCount);
/// Shows the number of the record about to be read, which must be above
/// zero, and the percentage done, as numbers that `line` draws when the
/// screen is next looked at.
void ShowRecordProgress(ProgressLine& line, std::int32_t recordNumber);
/// Takes at most one waiting key code, never waiting for one.  SPACE asks to
/// finish after this record; ESC shows the abort message and ends the run
/// with exit code 255 (throws RunEnd); any other code is consumed and
/// ignored.  A key that gives two codes is therefore taken over two calls.
KeyAction PollOperatorKey(Console& console);
/// Ends the progress line with "...Done.", right after the record count
/// wherever `line` (that of the walk) has it stand.
void ShowReadingDone(Console& console, const ProgressLine& line);
/// Replaces the key help with "Processing User Statistics...".
void ShowStatisticsStart(Console& console);
/// Ends the statistics line with "Done.".
void ShowStatisticsDone(Console& console);

#endif  // VANDRELL_RUN_PROGRESS_SCREEN_H_
