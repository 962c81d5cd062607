#ifndef VANDRELL_VIEW_ANSI_RENDER_H_
#define VANDRELL_VIEW_ANSI_RENDER_H_

#include <string>

#include "console/locale_glyphs.h"
#include "view/display.h"

/// The rows of one page as bytes for an ANSI terminal: every row filled to
/// 80 columns on black, so that the page shows as the PC's screen on a
/// terminal of any theme, and ended by CR LF.  Colours go as absolute SGR
/// sequences (each row begins with one, later ones only where the colour
/// changes); glyphs in the terminal's character set.  The rendition is
/// left at the last row's colour: the caller resets it at the end.
std::string AnsiPage(const DisplayPage& page, const LocaleGlyphs& glyphs);

/// Every page one after the other, as a display goes on where nobody
/// presses a key, and the rendition reset at the end.
std::string AnsiDisplay(const Display& display, const LocaleGlyphs& glyphs);

#endif  // VANDRELL_VIEW_ANSI_RENDER_H_
