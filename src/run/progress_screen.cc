#include "run/progress_screen.h"

#include <string>

#include "console/colour.h"
#include "console/program_name.h"
#include "console/run_end.h"
#include "run/write_number.h"

namespace {

constexpr int kBannerRow = 18;
constexpr int kProgressRow = 20;
constexpr int kKeyHelpRow = 21;

// Columns of the progress line: the record number is drawn over the spaces
// after "Number", the percentage starts one blank after the record count.
constexpr int kRecordNumberColumn = 24;
constexpr int kPercentColumn = 39;
constexpr int kDoneColumn = 38;
constexpr int kNumberWidth = ProgressFields::kRecordNumberWidth;

constexpr unsigned char kSpaceKey = 32;
constexpr unsigned char kEscapeKey = 27;

using colour::kLightBlue;
using colour::kLightCyan;
using colour::kLightGrey;
using colour::kLightMagenta;
using colour::kWhite;
using colour::kYellow;

// One key name in angle brackets, as the key help shows it: "<SPACE>".
void WriteKeyName(Console& console, const char* name) {
  console.SetColour(kLightBlue);
  console.WriteChar('<');
  console.SetColour(kWhite);
  console.WriteText(name);
  console.SetColour(kLightBlue);
  console.WriteChar('>');
}

// Blanks the first `width` columns of the key help row in white and leaves
// the cursor at its start.
void BlankKeyHelpRow(Console& console, int width) {
  console.SetColour(kWhite);
  console.MoveCursor(1, kKeyHelpRow);
  console.WriteText(std::string(static_cast<std::size_t>(width), ' '));
  console.MoveCursor(1, kKeyHelpRow);
}

[[noreturn]] void AbortWalk(Console& console) {
  console.EndLine();
  BlankKeyHelpRow(console, 64);
  console.WriteText("User Break Signaled...");
  console.SetColour(colour::Blinking(kLightMagenta));
  console.WriteText("User Abort");
  console.SetColour(kWhite);
  console.WriteChar('.');
  console.SetColour(kLightGrey);
  console.WriteChar(' ');
  console.EndLine();
  throw RunEnd{kExitAborted};
}

}  // namespace

void DrawProgressScreen(Console& console, std::int32_t recordCount) {
  console.SetColour(kWhite);
  console.ClearScreen();

  console.MoveCursor(1, kBannerRow);
  WriteProgramName(console);
  console.SetColour(kLightGrey);
  console.WriteText(kVersion);
  console.EndLine();
  console.EndLine();

  console.SetColour(kWhite);
  console.WriteText("Processing User Number       of ");
  console.SetColour(kLightCyan);
  WriteNumber(console, recordCount, kNumberWidth);

  console.MoveCursor(1, kKeyHelpRow);
  WriteKeyName(console, "SPACE");
  console.SetColour(kLightMagenta);
  console.WriteText(" to force screen generation, ");
  WriteKeyName(console, "ESC");
  console.SetColour(kLightMagenta);
  console.WriteText(" to abort.");
}

void ShowRecordProgress(Console& console, ProgressFields& fields,
                        std::int32_t recordNumber) {
  // Only the number and the percentage are rewritten: the rest of the line
  // stands, so each record costs a few bytes on a slow terminal.  The
  // percentage text never shrinks during the walk, so nothing stale is
  // left behind it.
  console.MoveCursor(kRecordNumberColumn, kProgressRow);
  console.SetColour(kLightCyan);
  console.WriteText(fields.recordNumber.Text(recordNumber));
  const std::string_view percent = fields.percentDone.For(recordNumber);
  const int percentEnd = kPercentColumn + static_cast<int>(percent.size());
  if (percent == fields.percentShown) {
    // The percentage and its sign stand there already, in their colours:
    // what is left of writing them again is the colour and the cursor they
    // leave, for whatever is written next.
    console.SetColour(kYellow);
    console.MoveCursor(percentEnd + 1, kProgressRow);
    return;
  }
  console.SetColour(kLightBlue);
  console.MoveCursor(kPercentColumn, kProgressRow);
  console.WriteText(percent);
  console.SetColour(kYellow);
  console.WriteChar('%');
  fields.percentShown = percent;
}

KeyAction PollOperatorKey(Console& console) {
  if (!console.KeyWaiting()) return KeyAction::Continue;
  // One code per record: the second code of a two-code key waits for the
  // next record and is judged there like any other.
  switch (console.NextKey()) {
    case kSpaceKey:
      return KeyAction::FinishNow;
    case kEscapeKey:
      AbortWalk(console);
    default:
      return KeyAction::Continue;
  }
}

void ShowReadingDone(Console& console) {
  // "...Done." covers the percentage and its sign, which end by column 44.
  console.MoveCursor(kDoneColumn, kProgressRow);
  console.SetColour(kWhite);
  console.WriteText("...");
  console.SetColour(kLightMagenta);
  console.WriteText("Done.");
  console.EndLine();
}

void ShowStatisticsStart(Console& console) {
  BlankKeyHelpRow(console, 79);
  console.WriteText("Processing User Statistics...");
}

void ShowStatisticsDone(Console& console) {
  console.SetColour(kLightMagenta);
  console.WriteText("Done.");
  console.EndLine();
}
