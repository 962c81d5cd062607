#include "run/progress_screen.h"

#include <algorithm>
#include <string>
#include <string_view>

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
constexpr int kNumberWidth = ProgressLine::kNumberWidth;
constexpr std::string_view kOf = " of ";
constexpr int kPercentWidth = 3;
constexpr int kPercentDecimals = 1;

constexpr unsigned char kSpaceKey = 32;
constexpr unsigned char kEscapeKey = 27;

using colour::kLightBlue;
using colour::kLightCyan;
using colour::kLightGrey;
using colour::kLightMagenta;
using colour::kWhite;
using colour::kYellow;

// The key help row's pieces: key names in angle brackets, and the words.
constexpr std::string_view kSpaceName = "SPACE";
constexpr std::string_view kSpaceWords = " to force screen generation, ";
constexpr std::string_view kEscapeName = "ESC";
constexpr std::string_view kEscapeWords = " to abort.";
// The columns the key help takes, which the lines that take its place
// blank first.
constexpr int kKeyHelpWidth =
    static_cast<int>(kSpaceName.size() + kSpaceWords.size() +
                     kEscapeName.size() + kEscapeWords.size()) +
    4;  // the two pairs of angle brackets

// One key name in angle brackets, as the key help shows it: "<SPACE>".
void WriteKeyName(Console& console, std::string_view name) {
  console.SetColour(kLightBlue);
  console.WriteChar('<');
  console.SetColour(kWhite);
  console.WriteText(name);
  console.SetColour(kLightBlue);
  console.WriteChar('>');
}

// Blanks the key help in white and leaves the cursor at the row's start.
void BlankKeyHelpRow(Console& console) {
  console.SetColour(kWhite);
  console.MoveCursor(1, kKeyHelpRow);
  console.WriteText(std::string(kKeyHelpWidth, ' '));
  console.MoveCursor(1, kKeyHelpRow);
}

[[noreturn]] void AbortWalk(Console& console) {
  console.EndLine();
  BlankKeyHelpRow(console);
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

Real PercentDone(std::int32_t recordNumber, std::int32_t recordCount) {
  const Real fraction =
      RealDivide(RealFromInteger(recordNumber), RealFromInteger(recordCount));
  return RealMultiply(fraction, RealFromInteger(100));
}

std::string PercentDoneField(std::int32_t recordNumber,
                             std::int32_t recordCount) {
  return RealFieldText(PercentDone(recordNumber, recordCount), kPercentWidth,
                       kPercentDecimals);
}

ProgressLine::ProgressLine(Console& console, std::int32_t recordCount)
    : console_(console),
      recordCount_(recordCount),
      countText_(IntegerFieldText(recordCount, kNumberWidth)) {}

// The texts are short enough to stay within their strings: drawing, here
// too, allocates nothing and cannot throw.
ProgressLine::~ProgressLine() { console_.DrawNow(*this); }

int ProgressLine::CountEnd() const {
  const int numberWidth = std::max(
      kNumberWidth,
      static_cast<int>(IntegerFieldText(recordNumber_, kNumberWidth).size()));
  return kRecordNumberColumn + numberWidth + static_cast<int>(kOf.size()) +
         static_cast<int>(countText_.size());
}

void ProgressLine::Draw(Screen& screen) const {
  screen.MoveCursor(kRecordNumberColumn, kProgressRow);
  screen.SetColour(kLightCyan);
  const std::string number = IntegerFieldText(recordNumber_, kNumberWidth);
  screen.Write(number);
  // A number that outgrows its columns moves the rest of the line right.
  if (number.size() > static_cast<std::size_t>(kNumberWidth)) {
    screen.SetColour(kWhite);
    screen.Write(kOf);
    screen.SetColour(kLightCyan);
    screen.Write(countText_);
    screen.Put(' ');
  }
  // The percentage's text only grows during the walk (3 characters up to
  // 9.9, 4 up to 99.9, 5 for 100.0), so nothing stale is left behind it.
  screen.SetColour(kLightBlue);
  screen.MoveCursor(CountEnd() + 1, kProgressRow);
  screen.Write(PercentDoneField(recordNumber_, recordCount_));
  screen.SetColour(kYellow);
  screen.Put('%');
}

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
  WriteKeyName(console, kSpaceName);
  console.SetColour(kLightMagenta);
  console.WriteText(kSpaceWords);
  WriteKeyName(console, kEscapeName);
  console.SetColour(kLightMagenta);
  console.WriteText(kEscapeWords);
}

void ShowRecordProgress(ProgressLine& line, std::int32_t recordNumber) {
  line.Show(recordNumber);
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

void ShowReadingDone(Console& console, const ProgressLine& line) {
  // "...Done." covers the blank after the count, the percentage and its
  // sign (at most "100.0%"); the line is drawn for its last record first.
  console.MoveCursor(line.CountEnd(), kProgressRow);
  console.SetColour(kWhite);
  console.WriteText("...");
  console.SetColour(kLightMagenta);
  console.WriteText("Done.");
  console.EndLine();
}

void ShowStatisticsStart(Console& console) {
  BlankKeyHelpRow(console);
  console.WriteText("Processing User Statistics...");
}

void ShowStatisticsDone(Console& console) {
  console.SetColour(kLightMagenta);
  console.WriteText("Done.");
  console.EndLine();
}
