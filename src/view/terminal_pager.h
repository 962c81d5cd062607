#ifndef VANDRELL_VIEW_TERMINAL_PAGER_H_
#define VANDRELL_VIEW_TERMINAL_PAGER_H_

#include "console/locale_glyphs.h"
#include "console/tty.h"
#include "view/display.h"

/// How a display shown on a terminal ended.
enum class PagerEnd {
  Shown,        // to its end
  Stopped,      // the caller pressed Q or ESC at a pause
  Interrupted,  // a stop signal (Ctrl-C, SIGTERM ...), or the terminal hung up
};

/// The prompt a pause shows, on its own row, until a key is pressed.
inline constexpr char kPausePrompt[] =
    "Press any key to continue (Q or ESC stops)";

/// Shows the display on `tty` as a caller sees it: page after page, and
/// between them what the page's end asks for.  At a pause the prompt
/// waits for a key and is then removed, and the next page goes on in its
/// row; Q or ESC ends the display there.  A clear screen clears it (to
/// black) and goes on at the top.  The rendition is reset at the end, with
/// the cursor at the start of a row of its own.  The caller has taken
/// the stop signals (CatchStopSignals); a stop signal ends the wait for a
/// key at once.  With the job signals taken too (CatchJobSignals), Ctrl-Z
/// at a pause gives the terminal back and stops; brought back to the front
/// the page and its prompt are drawn again and keys act at once, and sent
/// to the background it waits, reading no key, until it is in front again.
PagerEnd PageOnTerminal(const Display& display, const LocaleGlyphs& glyphs,
                        Tty& tty);

#endif  // VANDRELL_VIEW_TERMINAL_PAGER_H_
