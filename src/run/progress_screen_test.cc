#include "run/progress_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/model_console.h"
#include "console/screen.h"
#include "testing/run_end_of.h"
#include "testing/screen_rows.h"

namespace {

// Colours as the operator sees them.
constexpr int kLightGrey = 7;
constexpr int kLightBlue = 9;
constexpr int kLightCyan = 11;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

// The screen a test expects, painted cell by cell from the layout of the
// progress screen.  It starts as a screen cleared in white.
class ExpectedScreen {
 public:
  ExpectedScreen() { cells_.fill(Cell{' ', kWhite, false}); }

  ExpectedScreen& Paint(int x, int y, std::string_view text, int colour,
                        bool blink = false) {
    for (char c : text) {
      cells_[Index(x++, y)] = Cell{static_cast<unsigned char>(c),
                                   static_cast<std::uint8_t>(colour), blink};
    }
    return *this;
  }
  ExpectedScreen& Paint(int x, int y, const Row& pieces) {
    for (const Piece& piece : pieces) {
      Paint(x, y, piece.text, piece.colour, piece.blink);
      x += static_cast<int>(piece.text.size());
    }
    return *this;
  }
  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>((y - 1) * 80 + (x - 1));
  }
  std::array<Cell, 80 * 25> cells_{};
};

// A row as three lines: its characters, each cell's colour as a hex digit,
// and "^" under the blinking cells.
std::string DescribeRow(int y, auto cellAt) {
  std::string chars, colours, blinks;
  for (int x = 1; x <= 80; ++x) {
    const Cell c = cellAt(x, y);
    chars += static_cast<char>(c.ch);
    colours += "0123456789abcdef"[c.colour & 15];
    blinks += c.blink ? '^' : ' ';
  }
  return chars + "\n" + colours + "\n" + blinks + "\n";
}

// Every row in which two screens differ, shown as each has it.
template <typename First, typename Second>
std::string RowsThatDiffer(const First& first, const char* firstName,
                           const Second& second, const char* secondName) {
  std::string out;
  for (int y = 1; y <= 25; ++y) {
    bool same = true;
    for (int x = 1; x <= 80; ++x)
      same = same && first.At(x, y) == second.At(x, y);
    if (same) continue;
    out += "row " + std::to_string(y) + " " + firstName + ":\n" +
           DescribeRow(y, [&](int x, int r) { return first.At(x, r); }) +
           secondName + ":\n" +
           DescribeRow(y, [&](int x, int r) { return second.At(x, r); });
  }
  return out;
}

// Every row that differs, shown as the program drew it and as expected.
std::string ScreenDifferences(const Screen& actual,
                              const ExpectedScreen& expected) {
  return RowsThatDiffer(actual, "drawn", expected, "expected");
}

// Rows 18 to 21 of the screen during the walk; the number, the count and the
// percentage are given as the fields show them.
ExpectedScreen WalkScreen(std::string_view count, std::string_view number,
                          std::string_view percent) {
  ExpectedScreen e;
  e.Paint(1, 18, kBanner);
  e.Paint(1, 20, "Processing User Number       of ", kWhite)
      .Paint(33, 20, count, kLightCyan);
  if (!number.empty()) {
    e.Paint(24, 20, number, kLightCyan)
        .Paint(39, 20, percent, kLightBlue)
        .Paint(39 + static_cast<int>(percent.size()), 20, "%", kYellow);
  }
  e.Paint(1, 21, "<", kLightBlue)
      .Paint(2, 21, "SPACE", kWhite)
      .Paint(7, 21, ">", kLightBlue)
      .Paint(8, 21, " to force screen generation, ", kLightMagenta)
      .Paint(37, 21, "<", kLightBlue)
      .Paint(38, 21, "ESC", kWhite)
      .Paint(41, 21, ">", kLightBlue)
      .Paint(42, 21, " to abort.", kLightMagenta);
  return e;
}

// A model console that counts the characters written to it and fails the
// test when a key is read that is not waiting: on a real terminal that read
// would stop the walk until the operator pressed something.
class ProbeConsole : public ModelConsole {
 public:
  void WriteText(std::string_view text) override {
    written += text.size();
    ModelConsole::WriteText(text);
  }
  void WriteChar(char c) override {
    ++written;
    ModelConsole::WriteChar(c);
  }
  void ClearScreen() override {
    ++clears;
    ModelConsole::ClearScreen();
  }
  unsigned char NextKey() override {
    if (!KeyWaiting()) ADD_FAILURE() << "NextKey with no key waiting";
    return ModelConsole::NextKey();
  }
  std::size_t written = 0;
  int clears = 0;
};

TEST(ProgressScreenTest, DrawClearsTheScreenAndDrawsBannerCountAndKeys) {
  ProbeConsole console;
  // What the user file's opening left on the screen must go.
  console.SetColour(12);
  console.MoveCursor(5, 3);
  console.WriteText("Waiting for the user file");
  console.SetColour(3);

  DrawProgressScreen(console, 3000);

  const ExpectedScreen expected = WalkScreen(" 3000", "", "");
  EXPECT_EQ(ScreenDifferences(console.screen(), expected), "");
  EXPECT_EQ(console.screen().CursorX(), 52);  // no line end after the help
  EXPECT_EQ(console.screen().CursorY(), 21);
}

TEST(ProgressScreenTest, RecordCountsTakeTheirFieldOfFive) {
  struct Case {
    std::int32_t count;
    std::string_view field;
  };
  const Case cases[] = {{1, "    1"}, {16, "   16"}, {32767, "32767"}};
  for (const Case& c : cases) {
    ModelConsole console;
    DrawProgressScreen(console, c.count);
    EXPECT_EQ(ScreenDifferences(console.screen(), WalkScreen(c.field, "", "")),
              "")
        << "count " << c.count;
  }
}

TEST(ProgressScreenTest, ProgressLineShowsNumberAndRoundedPercentage) {
  struct Case {
    std::int32_t number, count;
    std::string_view countField, numberField, percent;
  };
  const Case cases[] = {
      {1, 1, "    1", "    1", "100.0"},
      {1, 16, "   16", "    1", "6.3"},  // 6.25: the dropped 5 rounds up
      {2, 3, "    3", "    2", "66.7"},
      {3, 3, "    3", "    3", "100.0"},
      {1, 3000, " 3000", "    1", "0.0"},
      {1, 8, "    8", "    1", "12.5"},
      // 21/80 lies just below 0.2625 as a Real, so the percentage divided
      // first lies just below 26.25; multiplied first it would be exact.
      {21, 80, "   80", "   21", "26.2"},
      {47, 80, "   80", "   47", "58.7"},
      {1, 32767, "32767", "    1", "0.0"},
      {16384, 32767, "32767", "16384", "50.0"},
      {32766, 32767, "32767", "32766", "100.0"},  // 99.997 shows as 100.0
      {32767, 32767, "32767", "32767", "100.0"},
  };
  for (const Case& c : cases) {
    ModelConsole console;
    DrawProgressScreen(console, c.count);
    ProgressLine line(console, c.count);
    ShowRecordProgress(line, c.number);
    const ExpectedScreen expected =
        WalkScreen(c.countField, c.numberField, c.percent);
    EXPECT_EQ(ScreenDifferences(console.screen(), expected), "")
        << "record " << c.number << " of " << c.count;
  }
}

TEST(ProgressScreenTest, EveryRecordShowsItsNumberAndPercentage) {
  // A walk over 16 records, looked at after each: the percentage grows
  // from three characters to five and nothing stale is left behind it.
  const std::string_view percents[] = {
      "6.3",  "12.5", "18.8", "25.0", "31.3", "37.5", "43.8", "50.0",
      "56.3", "62.5", "68.8", "75.0", "81.3", "87.5", "93.8", "100.0"};
  ProbeConsole console;
  DrawProgressScreen(console, 16);
  ProgressLine line(console, 16);
  for (std::int32_t n = 1; n <= 16; ++n) {
    ShowRecordProgress(line, n);
    EXPECT_EQ(
        ScreenDifferences(console.screen(),
                          WalkScreen("   16", FiveColumns(n), percents[n - 1])),
        "")
        << "record " << n;
  }
  EXPECT_EQ(console.clears, 1);
}

TEST(ProgressScreenTest, ALineLookedAtNowAndThenShowsTheRecordOfThatMoment) {
  // The walk's records are drawn only when the screen is looked at, here
  // at every 97th record and the last: each look finds the screen, its
  // cursor and its colour as drawing that record's line alone leaves them.
  for (const std::int32_t count : {1, 16, 999, 3000, 32767}) {
    ModelConsole walk;
    DrawProgressScreen(walk, count);
    ModelConsole drawn = walk;
    ProgressLine line(walk, count);
    for (std::int32_t n = 1; n <= count; ++n) {
      ShowRecordProgress(line, n);
      if (n % 97 != 0 && n != count) continue;
      ModelConsole alone = drawn;
      ProgressLine fresh(alone, count);
      ShowRecordProgress(fresh, n);
      if (!(walk.screen() == alone.screen())) {
        ADD_FAILURE() << "record " << n << " of " << count << ":\n"
                      << RowsThatDiffer(walk.screen(), "walked", alone.screen(),
                                        "drawn alone")
                      << "cursor " << walk.screen().CursorX() << ","
                      << walk.screen().CursorY() << " colour "
                      << walk.screen().Colour();
        break;
      }
    }
  }
}

TEST(ProgressScreenTest, ProgressLineStaysLegiblePastFiveDigits) {
  // More records than a TriBBS user file holds: once a number outgrows its
  // field of five, the rest of the line moves right and stays readable.
  struct Step {
    std::int32_t number;  // 0: the screen as drawn
    std::string_view row;
  };
  const Step steps[] = {
      {0, "Processing User Number       of 1000000"},
      {1, "Processing User Number     1 of 1000000 0.0%"},
      {99999, "Processing User Number 99999 of 1000000 10.0%"},
      {100000, "Processing User Number 100000 of 1000000 10.0%"},
      {100001, "Processing User Number 100001 of 1000000 10.0%"},
      {999999, "Processing User Number 999999 of 1000000 100.0%"},
      {1000000, "Processing User Number 1000000 of 1000000 100.0%"},
  };
  const auto row = [](ModelConsole& console) {
    std::string text = console.screen().RowBytes(20);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  ModelConsole console;
  ProgressLine line(console, 1000000);
  for (const Step& step : steps) {
    if (step.number == 0) {
      DrawProgressScreen(console, 1000000);
    } else {
      ShowRecordProgress(line, step.number);
    }
    EXPECT_EQ(row(console), step.row) << "record " << step.number;
  }
  // " of " in white and the count in light cyan where they now stand.
  EXPECT_EQ(console.screen().At(32, 20).colour, kWhite);
  EXPECT_EQ(console.screen().At(35, 20).colour, kLightCyan);
  ShowReadingDone(console, line);
  EXPECT_EQ(row(console), "Processing User Number 1000000 of 1000000...Done.");

  // SPACE early in a walk over a six-digit count.
  ModelConsole early;
  ProgressLine earlyLine(early, 100000);
  DrawProgressScreen(early, 100000);
  ShowRecordProgress(earlyLine, 5);
  EXPECT_EQ(row(early), "Processing User Number     5 of 100000 0.0%");
  ShowReadingDone(early, earlyLine);
  EXPECT_EQ(row(early), "Processing User Number     5 of 100000...Done.");
}

TEST(ProgressScreenTest, KeysAreTakenOneCodePerRecord) {
  using enum KeyAction;
  struct Case {
    const char* name;
    std::string typed;
    std::vector<KeyAction> polls;  // one per record, in order
  };
  const Case cases[] = {
      {"no key", "", {Continue, Continue}},
      {"letters and Enter", "aZ\r", {Continue, Continue, Continue, Continue}},
      {"space", " ", {FinishNow}},
      {"letters then space", "xy ", {Continue, Continue, FinishNow}},
      {"space leaves later keys waiting", " q", {FinishNow}},
      {"cursor up takes two records",
       std::string("\0H", 2),
       {Continue, Continue, Continue}},
      {"F1 then space",
       std::string("\0; ", 3),
       {Continue, Continue, FinishNow}},
      {"Alt+D acts as space on its second code",
       std::string("\0 ", 2),
       {Continue, FinishNow}},
  };
  for (const Case& c : cases) {
    ProbeConsole console;
    console.TypeKeys(c.typed);
    std::size_t left = c.typed.size();
    for (std::size_t i = 0; i < c.polls.size(); ++i) {
      EXPECT_EQ(PollOperatorKey(console), c.polls[i])
          << c.name << ", poll " << i + 1;
      if (left > 0) --left;
      EXPECT_EQ(console.KeysLeft(), left) << c.name << ", poll " << i + 1;
    }
    EXPECT_EQ(console.WaitedMilliseconds(), 0) << c.name;
    EXPECT_EQ(console.written, 0u) << c.name;
  }
}

// The screen after ESC during record 5 of 10: the key help gives way to the
// abort message; the progress line keeps the record that was being handled.
ExpectedScreen AbortScreen() {
  ExpectedScreen e = WalkScreen("   10", "    5", "50.0");
  e.Paint(1, 21, std::string(64, ' '), kWhite)
      .Paint(1, 21, "User Break Signaled...", kWhite)
      .Paint(23, 21, "User Abort", kLightMagenta, true)
      .Paint(33, 21, ".", kWhite)
      .Paint(34, 21, " ", kLightGrey);
  return e;
}

TEST(ProgressScreenTest, EscapeShowsTheAbortAndEndsWith255) {
  struct Case {
    const char* name;
    std::string typed;
    int pollsBeforeEscape;
  };
  const Case cases[] = {
      {"escape", "\x1b", 0},
      {"a letter, then escape", "k\x1b", 1},
      {"a two-code key whose second code is 27", std::string("\0\x1b", 2), 1},
  };
  for (const Case& c : cases) {
    ProbeConsole console;
    DrawProgressScreen(console, 10);
    ProgressLine line(console, 10);
    ShowRecordProgress(line, 5);
    console.TypeKeys(c.typed);
    for (int i = 0; i < c.pollsBeforeEscape; ++i) {
      EXPECT_EQ(PollOperatorKey(console), KeyAction::Continue) << c.name;
    }
    const int exitCode = RunEndOf([&] { PollOperatorKey(console); });
    EXPECT_EQ(exitCode, 255) << c.name;
    EXPECT_EQ(ScreenDifferences(console.screen(), AbortScreen()), "") << c.name;
    // The run's last character is light grey and the line is ended.
    EXPECT_EQ(console.screen().CursorX(), 1) << c.name;
    EXPECT_EQ(console.screen().CursorY(), 22) << c.name;
    EXPECT_EQ(console.screen().Colour(), kLightGrey) << c.name;
    EXPECT_FALSE(console.screen().Blink()) << c.name;
  }
}

TEST(ProgressScreenTest, DoneLinesCoverThePercentageAndTheKeyHelp) {
  // SPACE at the first record of many leaves the shortest percentage on the
  // line, the last record the longest; "...Done." covers both.
  struct Case {
    std::int32_t lastRecord, count;
    std::string_view countField, numberField;
  };
  const Case cases[] = {
      {1, 3000, " 3000", "    1"},
      {3, 3, "    3", "    3"},
      {32767, 32767, "32767", "32767"},
  };
  for (const Case& c : cases) {
    ModelConsole console;
    DrawProgressScreen(console, c.count);
    ProgressLine line(console, c.count);
    ShowRecordProgress(line, c.lastRecord);
    ShowReadingDone(console, line);
    EXPECT_EQ(console.screen().CursorX(), 1);
    EXPECT_EQ(console.screen().CursorY(), 21);
    ShowStatisticsStart(console);
    ShowStatisticsDone(console);

    ExpectedScreen expected = WalkScreen(c.countField, c.numberField, "");
    expected.Paint(38, 20, "...", kWhite)
        .Paint(41, 20, "Done.", kLightMagenta)
        .Paint(1, 21, std::string(79, ' '), kWhite)
        .Paint(1, 21, "Processing User Statistics...", kWhite)
        .Paint(30, 21, "Done.", kLightMagenta);
    EXPECT_EQ(ScreenDifferences(console.screen(), expected), "")
        << "record " << c.lastRecord << " of " << c.count;
    // The bulletin's messages continue at the start of row 22.
    EXPECT_EQ(console.screen().CursorX(), 1);
    EXPECT_EQ(console.screen().CursorY(), 22);
  }
}

}  // namespace
