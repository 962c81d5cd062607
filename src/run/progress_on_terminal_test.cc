// The progress screen of a whole walk as a terminal emulator (libvterm)
// shows it, sent as frames: however often they go out, the terminal ends
// up showing the same cells, and each frame shows the model as it is then.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/frame.h"
#include "console/locale_glyphs.h"
#include "console/model_console.h"
#include "console/screen.h"
#include "run/progress_screen.h"
#include "testing/terminal_emulator.h"

namespace {

// A console on a screen model alone, whose frames go to an emulator when
// the test says so.  No key is ever typed.
class EmulatedConsole : public ModelConsole {
 public:
  EmulatedConsole() : shows_(TerminalScreen::AtStart(25, 80)) {
    // The shell's own text, which the run's clear wipes.
    terminal_.Write("$ vandrell BBS.CFG\r\n");
  }

  void Send() { Take(MakeFrame(shows_, model(), glyphs_)); }
  void Leave() { Take(MakeLastFrame(shows_, model(), glyphs_)); }

  const Screen& model() { return screen(); }
  const TerminalEmulator& terminal() const { return terminal_; }
  std::size_t sent() const { return sent_; }

 private:
  void Take(Frame frame) {
    shows_ = std::move(frame.shows);
    sent_ += frame.bytes.size();
    terminal_.Write(frame.bytes);
  }

  LocaleGlyphs glyphs_{"UTF-8"};
  TerminalScreen shows_;
  TerminalEmulator terminal_;
  std::size_t sent_ = 0;
};

// A walk over `count` records and the lines after it, a frame going out
// after every `sendEvery` records (0: only at the end).
void Walk(EmulatedConsole& console, std::int32_t count, int sendEvery) {
  DrawProgressScreen(console, count);
  ProgressLine line(console, count);
  for (std::int32_t n = 1; n <= count; ++n) {
    ShowRecordProgress(line, n);
    if (sendEvery > 0 && n % sendEvery == 0) {
      console.Send();
      // After every frame the terminal shows the model as it is.
      if (n % 97 == 0 || n == count) {
        ASSERT_EQ(DifferencesFrom(console.terminal(), console.model()), "")
            << "record " << n;
        ASSERT_EQ(console.terminal().CursorX(), console.model().CursorX());
        ASSERT_EQ(console.terminal().CursorY(), console.model().CursorY());
      }
    }
  }
  ShowReadingDone(console, line);
  ShowStatisticsStart(console);
  ShowStatisticsDone(console);
  console.SetColour(15);
  console.WriteText("Creating TOP15.BBS...");
  console.SetColour(13);
  console.WriteText("Done.");
  console.EndLine();
  console.Leave();
}

// Every cell of the two terminals as a person sees it: the glyph and the
// background, and the colour and blink of a glyph that is not a blank (a
// blank shows neither).
std::string CellsThatDiffer(const TerminalEmulator& a,
                            const TerminalEmulator& b) {
  std::string out;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const TerminalCell one = a.At(x, y);
      const TerminalCell other = b.At(x, y);
      const bool blank = one.ch == U' ' && other.ch == U' ';
      if (one.ch == other.ch && one.background == other.background &&
          (blank ||
           (one.palette == other.palette && one.blink == other.blink))) {
        continue;
      }
      out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
    }
  }
  return out;
}

TEST(ProgressOnTerminalTest, SentAfterEveryRecordOrOnlyAtTheEndTheCellsAgree) {
  for (const std::int32_t count : {1, 16, 999, 3000, 32767}) {
    SCOPED_TRACE(count);
    EmulatedConsole everyRecord;
    Walk(everyRecord, count, 1);
    EmulatedConsole atTheEnd;
    Walk(atTheEnd, count, 0);
    EmulatedConsole everyFewRecords;
    Walk(everyFewRecords, count, 37);
    EXPECT_EQ(CellsThatDiffer(everyRecord.terminal(), atTheEnd.terminal()), "");
    EXPECT_EQ(
        CellsThatDiffer(everyRecord.terminal(), everyFewRecords.terminal()),
        "");
    EXPECT_EQ(DifferencesFrom(atTheEnd.terminal(), atTheEnd.model()), "");
    for (const EmulatedConsole* console : {&everyRecord, &everyFewRecords}) {
      EXPECT_EQ(console->terminal().CursorX(), atTheEnd.terminal().CursorX());
      EXPECT_EQ(console->terminal().CursorY(), atTheEnd.terminal().CursorY());
    }
    EXPECT_EQ(atTheEnd.terminal().RowText(20).substr(0, 37),
              "Processing User Number " +
                  std::string(5 - std::to_string(count).size(), ' ') +
                  std::to_string(count) + " of " +
                  std::string(5 - std::to_string(count).size(), ' ') +
                  std::to_string(count));
    // The screen as it is at the end costs no more than the history.
    EXPECT_LE(atTheEnd.sent(), everyRecord.sent());
  }
}

}  // namespace
