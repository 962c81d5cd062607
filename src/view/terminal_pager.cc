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

bool Interrupted(const Tty& tty) { return StopSignalled() || tty.Gone(); }

// The first key code of the next key pressed, or nothing when a signal or
// a hang-up came first.  The rest of the key (the scan code of a key
// without a character) goes with it.
std::optional<unsigned char> WaitForKey(Tty& tty) {
  KeyDecoder keys;
  std::string bytes;
  while (!Interrupted(tty)) {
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

// Asks for a key at a pause; true when the display is to go on.
bool Pause(Tty& tty) {
  const std::string prompt = kPausePrompt;
  tty.Write(SgrForColour(colour::kWhite) + prompt);
  const std::optional<unsigned char> key = WaitForKey(tty);
  // The prompt goes again, and the next page starts in its row.
  tty.Write("\r" + SgrForColour(colour::kLightGrey) +
            std::string(prompt.size(), ' ') + "\r");
  return key && *key != 'q' && *key != 'Q' && *key != kEscape;
}

}  // namespace

PagerEnd ShowOnTerminal(const Display& display, const LocaleGlyphs& glyphs,
                        Tty& tty) {
  PagerEnd end = PagerEnd::kShown;
  for (std::size_t p = 0; p < display.pages.size(); ++p) {
    const DisplayPage& page = display.pages[p];
    tty.Write(AnsiPage(page, glyphs));
    if (Interrupted(tty)) {
      end = PagerEnd::kInterrupted;
      break;
    }
    if (page.end == PageEnd::kPause) {
      if (!Pause(tty)) {
        end = Interrupted(tty) ? PagerEnd::kInterrupted : PagerEnd::kStopped;
        break;
      }
    } else if (page.end == PageEnd::kClear) {
      // Terminals that erase in the current background then fill black.
      tty.Write(SgrForColour(colour::kLightGrey) + "\x1b[2J\x1b[H");
    }
  }
  tty.Write(kSgrReset);
  return end;
}
