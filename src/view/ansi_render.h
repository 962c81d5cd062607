#ifndef VANDRELL_VIEW_ANSI_RENDER_H_
#define VANDRELL_VIEW_ANSI_RENDER_H_

#include <functional>
#include <string>
#include <string_view>

#include "console/locale_glyphs.h"
#include "view/display.h"

/// Takes the bytes of a rendering piece by piece, in order; false stops
/// the rendering (the sink keeps why).
using ByteSink = std::function<bool(std::string_view bytes)>;

/// The rows of the page `page` of `display` as bytes for an ANSI terminal, each
/// ended by CR LF, every row showing 80 columns on black, so that the page
/// shows as the PC's screen on a terminal of any theme: the columns after a
/// row's last cell are erased (ESC [ K) on black, which terminals paint in the
/// current background, rather than written as blanks.  Colours go as absolute
/// SGR sequences, the page's first cell and then only where the colour changes;
/// glyphs in the terminal's character set.  The rendition is left at the
/// last colour: the caller resets it at the end.  A page of n cells in r
/// rows takes some 3 n + 5 r bytes, and a colour sequence per change.
std::string AnsiPage(const Display& display, const DisplayPage& page,
                     const LocaleGlyphs& glyphs);

/// The display's rows `from` to `to` (not included, counted over all its
/// pages) as AnsiPage writes them, for a terminal `columns` wide: a row is
/// cut at its edge, never wrapped, and a shorter one erased on black to
/// it.  Cells that `highlight` (CP437) matches, ASCII letters in either
/// case, are drawn black on light grey.
std::string AnsiRows(const Display& display, std::size_t from, std::size_t to,
                     const LocaleGlyphs& glyphs, std::size_t columns,
                     std::string_view highlight = {});

/// Every page one after the other, as a display goes on where nobody
/// presses a key, and the rendition reset at the end.
std::string AnsiDisplay(const Display& display, const LocaleGlyphs& glyphs);

/// AnsiDisplay handed to `sink` in pieces of some 64 KiB, so that the whole
/// output is never held.  False when the sink stopped it.
bool StreamAnsiDisplay(const Display& display, const LocaleGlyphs& glyphs,
                       const ByteSink& sink);

#endif  // VANDRELL_VIEW_ANSI_RENDER_H_
