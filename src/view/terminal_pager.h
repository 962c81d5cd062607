#ifndef VANDRELL_VIEW_TERMINAL_PAGER_H_
#define VANDRELL_VIEW_TERMINAL_PAGER_H_

#include "console/locale_glyphs.h"
#include "console/tty.h"
#include "view/display.h"

/// How a display shown on a terminal ended.
enum class PagerEnd {
  Shown,        // to its end
  Stopped,      // the caller pressed Q or ESC
  Interrupted,  // a stop signal (Ctrl-C, SIGTERM ...), or the terminal hung up
};

/// Shows the display on `tty` a screen at a time, as a caller whose screen
/// is the terminal's height sees it (PagerWalk): the screens stop at every
/// pause and within a taller page every screen, and a clear screen clears
/// the terminal.  Rows are cut at the terminal's width, never wrapped.  At
/// each stop a prompt on black in the last row waits for a key:
///   SPACE, Enter, PgDn, Down   the next screen (the rows scroll in below)
///   B, PgUp, Up                the screen before
///   Home or g, End or G        the first, the last screen
///   /TEXT Enter                the next screen holding TEXT (either case),
///                              its matches highlighted; N finds the next
///   Q, ESC                     the end
/// and any other key goes on as SPACE does.  Going on from the last
/// screen ends the display.  A display of one screen is drawn without a
/// prompt.  A resize draws the screen again at once at the new size, as
/// does `fg` after Ctrl-Z (the caller has taken the job signals,
/// CatchJobSignals); sent to the background it waits, reading no key,
/// until it is in front again.  The caller has taken the stop signals
/// (CatchStopSignals), which end the wait for a key at once.  Everything
/// is drawn on the normal screen; at the end the prompt is removed, the
/// rendition reset and the cursor left at the start of a row of its own,
/// the last screen standing above it.
PagerEnd PageOnTerminal(const Display& display, const LocaleGlyphs& glyphs,
                        Tty& tty);

#endif  // VANDRELL_VIEW_TERMINAL_PAGER_H_
