#include "run/progress_screen.h"

#include <string>

#include "console/colour.h"
#include "console/program_name.h"
#include "console/run_end.h"
#include "numbers/number_text.h"

namespace {

constexpr int kBannerRow = 18;
constexpr int kProgressRow = 20;
constexpr int kKeyHelpRow = 21;

// Columns of the progress line: the record number is drawn over the spaces
// after "Number", the record count follows " of ", and the percentage
// starts one blank after the count.
constexpr int kRecordNumberColumn = 24;
constexpr int kNumberWidth = ProgressFields::kRecordNumberWidth;
constexpr int kOfWidth = 4;  // " of "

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

// The column right after the record count, where "...Done." begins; the
// percentage starts one further on.
int CountEndColumn(const ProgressFields& fields) {
  return kRecordNumberColumn + fields.numberWidth + kOfWidth +
         static_cast<int>(fields.countText.size());
}

}  // namespace

ProgressFields::ProgressFields(std::int32_t recordCount)
    : recordNumber(kRecordNumberWidth),
      percentDone(recordCount),
      countText(IntegerFieldText(recordCount, kRecordNumberWidth)) {}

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
  console.WriteText(IntegerFieldText(recordCount, kNumberWidth));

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
  // left behind it.  A number that outgrows its columns moves the rest of
  // the line right, which is then written again from the number on.
  console.MoveCursor(kRecordNumberColumn, kProgressRow);
  console.SetColour(kLightCyan);
  const std::string_view number = fields.recordNumber.Text(recordNumber);
  console.WriteText(number);
  if (static_cast<int>(number.size()) > fields.numberWidth) {
    fields.numberWidth = static_cast<int>(number.size());
    console.SetColour(kWhite);
    console.WriteText(" of ");
    console.SetColour(kLightCyan);
    console.WriteText(fields.countText);
    console.WriteChar(' ');
    fields.percentShown.reset();
  }
  const int percentColumn = CountEndColumn(fields) + 1;
  const std::string_view percent = fields.percentDone.For(recordNumber);
  const int percentEnd = percentColumn + static_cast<int>(percent.size());
  if (fields.percentShown == fields.percentDone.Made()) {
    // The percentage and its sign stand there already, in their colours:
    // what is left of writing them again is the colour and the cursor they
    // leave, for whatever is written next.
    console.SetColour(kYellow);
    console.MoveCursor(percentEnd + 1, kProgressRow);
    return;
  }
  console.SetColour(kLightBlue);
  console.MoveCursor(percentColumn, kProgressRow);
  console.WriteText(percent);
  console.SetColour(kYellow);
  console.WriteChar('%');
  fields.percentShown = fields.percentDone.Made();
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

void ShowReadingDone(Console& console, const ProgressFields& fields) {
  // "...Done." covers the blank after the count, the percentage and its
  // sign (at most "100.0%").
  console.MoveCursor(CountEndColumn(fields), kProgressRow);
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
