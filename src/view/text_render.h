#ifndef VANDRELL_VIEW_TEXT_RENDER_H_
#define VANDRELL_VIEW_TEXT_RENDER_H_

#include <string>

#include "view/display.h"

/// The display as plain UTF-8 text, for mail, grep and scripts: every row a
/// line ended by LF, without colours or codes and without trailing blanks;
/// the pages that have rows, separated by a line holding a form feed.
std::string DisplayText(const Display& display);

#endif  // VANDRELL_VIEW_TEXT_RENDER_H_
