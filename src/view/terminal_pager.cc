#include "view/terminal_pager.h"

#include <optional>
#include <string>

#include "console/colour.h"
#include "console/key_decoder.h"
#include "console/sgr.h"
#include "view/ansi_render.h"
#include "view/display_search.h"
#include "view/pager_walk.h"

namespace {

// How long the rest of a key's escape sequence may take to arrive: the
// wait terminal libraries use, enough for a slow link.
constexpr int kSequenceWaitMs = 50;

// How often a job sent to the background looks whether it is in front
// again: the shell's fg sends no signal to a job that is running.
constexpr int kBackgroundLookMs = 100;

// How long a wait for a key goes before the signals are looked at again,
// so that a resize that came just before the wait began is drawn soon.
constexpr int kSignalLookMs = 200;

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kCtrlU = 21;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kDelete = 127;
// The PC's scan codes of the keys without a character.
constexpr unsigned char kHome = 71;
constexpr unsigned char kUp = 72;
constexpr unsigned char kPageUp = 73;
constexpr unsigned char kEnd = 79;

// Erases from the cursor to the end of the row, in the current background.
constexpr std::string_view kEraseRow = "\x1b[K";

// A key as the PC reports it: a character, or 0 and a scan code.
struct Key {
  unsigned char code = 0;
  unsigned char scan = 0;
};

enum class Act { Forward, Back, First, Last, Search, SearchAgain, Quit };

Act ActOf(Key key) {
  if (key.code == 0) {
    switch (key.scan) {
      case kUp:
      case kPageUp:
        return Act::Back;
      case kHome:
        return Act::First;
      case kEnd:
        return Act::Last;
      default:  // PgDn, Down and the rest
        return Act::Forward;
    }
  }
  switch (key.code) {
    case 'b':
    case 'B':
      return Act::Back;
    case 'g':
      return Act::First;
    case 'G':
      return Act::Last;
    case '/':
      return Act::Search;
    case 'n':
    case 'N':
      return Act::SearchAgain;
    case 'q':
    case 'Q':
    case kEscape:
      return Act::Quit;
    default:
      return Act::Forward;
  }
}

bool Interrupted(const Tty& tty) { return StopSignalled() || tty.Gone(); }

class Pager {
 public:
  Pager(const Display& display, const LocaleGlyphs& glyphs, Tty& tty)
      : display_(display), glyphs_(glyphs), tty_(tty), walk_(display) {}

  PagerEnd Run() {
    Measure();
    place_ = walk_.First(Lines());
    if (walk_.IsLast(place_)) {
      // One screen: drawn as it stands, with nothing to wait for.  The
      // row below it, which a line feed at the window's bottom scrolled in
      // in the last row's colours, is the shell's: in its own colours.
      tty_.Write((walk_.Cleared(place_) ? Clear() : "") + ScreenRows() +
                 std::string(kSgrReset) + std::string(kEraseRow));
      return Interrupted(tty_) ? PagerEnd::Interrupted : PagerEnd::Shown;
    }
    if (walk_.Cleared(place_)) {
      Redraw();
    } else {
      // The first screen goes on below what the terminal shows.
      tty_.Write(ScreenRows() + Prompt());
    }
    for (;;) {
      const std::optional<Key> key = WaitForKey();
      if (!key) return Leave(PagerEnd::Interrupted);
      note_.clear();
      switch (ActOf(*key)) {
        case Act::Quit:
          return Leave(PagerEnd::Stopped);
        case Act::Forward:
          if (const auto next = walk_.Next(place_, Lines())) {
            GoForward(*next);
          } else {
            return Leave(PagerEnd::Shown);
          }
          break;
        case Act::Back:
          if (const auto before = walk_.Previous(place_, Lines())) {
            GoTo(*before);
          } else {
            tty_.Write(Prompt());
          }
          break;
        case Act::First:
          GoTo(walk_.First(Lines()));
          break;
        case Act::Last:
          GoTo(walk_.Last());
          break;
        case Act::Search:
          if (!ReadPattern()) {
            if (Interrupted(tty_)) return Leave(PagerEnd::Interrupted);
            tty_.Write(Prompt());
            break;
          }
          [[fallthrough]];
        case Act::SearchAgain:
          Search();
          break;
      }
    }
  }

 private:
  void Measure() {
    rows_ = static_cast<std::size_t>(tty_.Rows());
    columns_ = static_cast<std::size_t>(tty_.Columns());
  }
  // The display's rows a screen has: all of the window but the prompt's.
  std::size_t Lines() const { return rows_ > 1 ? rows_ - 1 : 1; }

  std::string Rows(std::size_t from, std::size_t to) const {
    return AnsiRows(display_, from, to, glyphs_, columns_, pattern_);
  }
  std::string ScreenRows() const {
    return Rows(walk_.Top(place_, Lines()), place_.end);
  }
  // Clears the window to black (terminals erase in the current
  // background), the cursor at its top.
  static std::string Clear() {
    return SgrForColour(colour::kLightGrey) + "\x1b[2J\x1b[H";
  }
  // `cp437` in white on black from the start of the cursor's row, the rest
  // of the row black.  One column is left free, where the cursor waits.
  std::string PromptRow(std::string_view cp437) const {
    const std::size_t room = columns_ > 1 ? columns_ - 1 : 1;
    return "\r" + SgrForColour(colour::kWhite) +
           glyphs_.Encode(cp437.substr(0, room)) + std::string(kEraseRow);
  }
  std::string Prompt() const {
    if (searching_) {
      // The end of a long text typed, where the typing goes on.
      const std::size_t room = columns_ > 2 ? columns_ - 2 : 1;
      const std::string_view typed = typed_;
      return PromptRow("/" + std::string(typed.substr(typed.size() > room
                                                          ? typed.size() - room
                                                          : 0)));
    }
    // The keys first, for a narrow window cuts the prompt.
    std::string text = note_.empty() ? "" : note_ + "  ";
    text += walk_.IsLast(place_) ? "END: B back, / search, Q quit"
                                 : "SPACE next, B back, / search, Q quit";
    const std::size_t top = walk_.Top(place_, Lines());
    text += "  (lines " + std::to_string(top + 1) + "-" +
            std::to_string(place_.end) + " of " +
            std::to_string(walk_.RowCount()) + ")";
    return PromptRow(text);
  }
  static std::string ErasePrompt() {
    return "\r" + SgrForColour(colour::kLightGrey) + std::string(kEraseRow);
  }

  void Redraw() { tty_.Write(Clear() + ScreenRows() + Prompt()); }

  void GoTo(PagerPlace place) {
    place_ = place;
    Redraw();
  }

  // The next screen's rows scroll in below the ones shown, as on a
  // caller's screen, unless the screen is cleared on the way.
  void GoForward(PagerPlace next) {
    if (walk_.ClearedBetween(place_, next)) {
      GoTo(next);
      return;
    }
    const std::size_t from = place_.end;
    place_ = next;
    tty_.Write(ErasePrompt() + Rows(from, next.end) + Prompt());
  }

  // The prompt's row is left to the shell in the terminal's own colours.
  // A pager ended while the shell has the terminal (stopped, or in the
  // background) gave its row back at the stop: the cursor's row is the
  // shell's now.
  PagerEnd Leave(PagerEnd end) {
    if (!tty_.Held()) return end;
    tty_.Write("\r" + std::string(kSgrReset) + std::string(kEraseRow));
    return end;
  }

  // Reads the text to search for in the prompt's row; false when it was
  // given up (ESC, or Backspace with nothing typed) or a signal came.
  // Enter alone searches again for the text before.
  bool ReadPattern() {
    searching_ = true;
    typed_.clear();
    tty_.Write(Prompt());
    for (;;) {
      const std::optional<Key> key = WaitForKey();
      if (!key || key->code == kEscape ||
          ((key->code == kBackspace || key->code == kDelete) &&
           typed_.empty())) {
        searching_ = false;
        return false;
      }
      if (key->code == kEnter) {
        searching_ = false;
        if (!typed_.empty()) pattern_ = typed_;
        return !pattern_.empty();
      }
      if (key->code == kBackspace || key->code == kDelete) {
        typed_.pop_back();
      } else if (key->code == kCtrlU) {
        typed_.clear();
      } else if (key->code >= ' ' && typed_.size() < DisplayPage::kColumns) {
        // No row holds more than its 80 columns.
        typed_ += static_cast<char>(key->code);
      }
      tty_.Write(Prompt());
    }
  }

  // Goes to the next screen that holds the text searched for, below the
  // one shown and then from the top, or says there is none.
  void Search() {
    if (pattern_.empty()) return;
    const std::optional<std::size_t> row =
        FindRow(display_, pattern_, place_.end);
    if (!row) {
      note_ = "Not found: " + pattern_;
      tty_.Write(Prompt());
      return;
    }
    GoTo(walk_.Showing(*row, Lines()));
  }

  // Follows Ctrl-Z, fg, bg and resizes: stopped, it gives the terminal
  // back with the cursor on a row of its own; continued, it takes the
  // terminal up again once its job is in front and draws the screen anew,
  // as it does after a resize.  True while the terminal is held.
  bool FollowJobControl() {
    bool resized = false;
    for (JobSignal signal; (signal = TakeJobSignal()) != JobSignal::None;) {
      if (signal == JobSignal::Resized) resized = true;
      if (signal != JobSignal::Stop) continue;
      if (tty_.Held()) {
        tty_.Write(std::string(kSgrReset) + "\r\n");
        tty_.GiveBack();
      }
      StopJob();
    }
    if (tty_.Held()) {
      if (resized) {
        Measure();
        Redraw();
      }
      return true;
    }
    if (!tty_.InForeground() || !tty_.TakeOver()) return false;
    Measure();
    Redraw();
    return true;
  }

  // The next key pressed, or nothing when a signal or a hang-up came
  // first.  Keys typed together are taken one by one.
  std::optional<Key> WaitForKey() {
    std::string bytes;
    while (!Interrupted(tty_)) {
      if (!FollowJobControl()) {
        // In the background: no key is read until the job is in front.
        // The terminal refuses the read, but one that has hung up fails
        // it, which no shell may signal (it left, or ignores the hang-up).
        keys_.Clear();
        SleepMilliseconds(kBackgroundLookMs);
        if (tty_.WaitForInput(0)) {
          bytes.clear();
          tty_.Read(bytes);
        }
        continue;
      }
      if (const auto code = keys_.Next()) {
        Key key{*code, 0};
        if (key.code == 0) key.scan = keys_.Next().value_or(0);
        return key;
      }
      if (keys_.NeedsMore()) {
        if (!tty_.WaitForInput(kSequenceWaitMs)) keys_.NothingMoreCame();
      } else {
        tty_.WaitForInput(kSignalLookMs);
      }
      bytes.clear();
      tty_.Read(bytes);
      keys_.Feed(bytes);
    }
    return std::nullopt;
  }

  const Display& display_;
  const LocaleGlyphs& glyphs_;
  Tty& tty_;
  const PagerWalk walk_;
  KeyDecoder keys_;
  PagerPlace place_;
  std::size_t rows_ = 25;
  std::size_t columns_ = DisplayPage::kColumns;
  // The text searched for, whose matches are highlighted (CP437), and
  // while one is being typed, what is typed so far.
  std::string pattern_;
  bool searching_ = false;
  std::string typed_;
  // Said in the prompt until the next key.
  std::string note_;
};

}  // namespace

PagerEnd PageOnTerminal(const Display& display, const LocaleGlyphs& glyphs,
                        Tty& tty) {
  return Pager(display, glyphs, tty).Run();
}
