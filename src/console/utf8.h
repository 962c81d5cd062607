#ifndef VANDRELL_CONSOLE_UTF8_H_
#define VANDRELL_CONSOLE_UTF8_H_

#include <string>

/// Appends the UTF-8 bytes of `c` to `out`: one to four bytes for a
/// character up to U+10FFFF.  `c` must be a Unicode scalar value (no
/// surrogate).
void AppendUtf8(std::string& out, char32_t c);

#endif  // VANDRELL_CONSOLE_UTF8_H_
