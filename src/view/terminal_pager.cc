#include "view/terminal_pager.h"

#include <optional>
#include <string>

#include "console/colour.h"
#include "console/key_decoder.h"
#include "console/sgr.h"
#include "view/ansi_render.h"

namespace {

// How long the rest of a key's escape sequence may take to arrive: the
// wait terminal libraries use, enough for a slow link.
constexpr int kSequenceWaitMs = 50;

constexpr unsigned char kEscape = 27;

// How often a job sent to the background looks whether it is in front
// again: the shell's fg sends no signal to a job that is running.
constexpr int kBackgroundLookMs = 100;

bool Interrupted(const Tty& tty) { return StopSignalled() || tty.Gone(); }

// Follows Ctrl-Z, fg and bg while the display waits at a pause: stopped, it
// gives the terminal back with the cursor on a row of its own; continued,
// it takes the terminal up again once its job is in front and draws
// `screen` anew on a cleared screen.  True while the terminal is held.
bool FollowJobControl(Tty& tty, const std::string& screen) {
  for (JobSignal signal; (signal = TakeJobSignal()) != JobSignal::None;) {
    if (signal != JobSignal::Stop) continue;
    if (tty.Held()) {
      tty.Write(std::string(kSgrReset) + "\r\n");
      tty.GiveBack();
    }
    StopJob();
  }
  if (tty.Held()) return true;
  if (!tty.InForeground() || !tty.TakeOver()) return false;
  // Terminals that erase in the current background then fill black.
  tty.Write(SgrForColour(colour::kLightGrey) + "\x1b[2J\x1b[H" + screen);
  return true;
}

// The first key code of the next key pressed, or nothing when a signal or
// a hang-up came first.  The rest of the key (the scan code of a key
// without a character) goes with it.  `screen` is what the terminal shows,
// drawn again after the job was stopped and brought back.
std::optional<unsigned char> WaitForKey(Tty& tty, const std::string& screen) {
  KeyDecoder keys;
  std::string bytes;
  while (!Interrupted(tty)) {
    if (!FollowJobControl(tty, screen)) {
      // In the background: no key is read until the job is in front.
      keys.Clear();
      SleepMilliseconds(kBackgroundLookMs);
      continue;
    }
    if (const auto code = keys.Next()) return code;
    if (keys.NeedsMore()) {
      if (!tty.WaitForInput(kSequenceWaitMs)) keys.NothingMoreCame();
    } else {
      tty.WaitForInput(-1);
    }
    bytes.clear();
    tty.Read(bytes);
    keys.Feed(bytes);
  }
  return std::nullopt;
}

// Asks for a key at a pause below `page`, the page on the terminal; true
// when the display is to go on.
bool Pause(Tty& tty, const std::string& page) {
  const std::string prompt = SgrForColour(colour::kWhite) + kPausePrompt;
  tty.Write(prompt);
  const std::optional<unsigned char> key = WaitForKey(tty, page + prompt);
  // The prompt goes again, and the next page starts in its row.
  tty.Write("\r" + SgrForColour(colour::kLightGrey) +
            std::string(sizeof kPausePrompt - 1, ' ') + "\r");
  return key && *key != 'q' && *key != 'Q' && *key != kEscape;
}

}  // namespace

PagerEnd PageOnTerminal(const Display& display, const LocaleGlyphs& glyphs,
                        Tty& tty) {
  PagerEnd end = PagerEnd::Shown;
  for (std::size_t p = 0; p < display.pages.size(); ++p) {
    const DisplayPage& page = display.pages[p];
    const std::string shown = AnsiPage(display, page, glyphs);
    tty.Write(shown);
    if (Interrupted(tty)) {
      end = PagerEnd::Interrupted;
      break;
    }
    if (page.end == PageEnd::Pause) {
      if (!Pause(tty, shown)) {
        end = Interrupted(tty) ? PagerEnd::Interrupted : PagerEnd::Stopped;
        break;
      }
    } else if (page.end == PageEnd::Clear) {
      // Terminals that erase in the current background then fill black.
      tty.Write(SgrForColour(colour::kLightGrey) + "\x1b[2J\x1b[H");
    }
  }
  tty.Write(kSgrReset);
  return end;
}
