#ifndef VANDRELL_VIEW_HTML_RENDER_H_
#define VANDRELL_VIEW_HTML_RENDER_H_

#include <string>
#include <string_view>

#include "view/display.h"

/// The display as one self-contained HTML5 page in UTF-8, for a BBS's web
/// site: no script, no file of its own besides the page.  Each page of the
/// display that has rows is a screen of its own, 80 columns of the PC's
/// palette on black, one above the other on a dark grey page.  The text is
/// real text, selectable and copyable as the characters it shows; blinking
/// text blinks by a CSS animation that stops where the reader asks for less
/// motion.  The font is a monospace one that has the box drawing
/// characters, at a line height where they join.  Runs of box drawing and
/// block glyphs are hidden from screen readers (aria-hidden), which then
/// read the words and numbers; they show and copy as ever.  `title` is
/// UTF-8.
std::string DisplayHtml(const Display& display, std::string_view title);

/// Whether `text` is valid UTF-8 (a title must be).
bool IsUtf8Text(std::string_view text);

/// The page title for a display file: the last part of its path, as UTF-8.
/// A name that is not valid UTF-8 is taken as CP437, as a name from a DOS
/// machine would be.
std::string TitleFromPath(std::string_view path);

#endif  // VANDRELL_VIEW_HTML_RENDER_H_
