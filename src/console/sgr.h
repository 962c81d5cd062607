#ifndef VANDRELL_CONSOLE_SGR_H_
#define VANDRELL_CONSOLE_SGR_H_

#include <string>
#include <string_view>

/// The escape sequence that selects PC colour `foreground` (0-15, in the
/// PC's order: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
/// 7 light grey, 8 dark grey ... 15 white) on PC colour `background` (0-7),
/// steady or blinking, on an xterm-like terminal.
///
/// The sequence is absolute: it begins with 0, so that it means the same
/// whatever the terminal's rendition was before, and it always names the
/// background, so that light text stays on the PC's black on a terminal
/// whose own background is white.  The bright foregrounds are 90-97, not
/// bold, which many terminals draw in another font.  Examples:
///   light blue on black        ESC[0;94;40m
///   blinking light cyan        ESC[0;5;96;40m
///   white on blue              ESC[0;97;44m
/// Values out of range are taken modulo 16 (foreground) and 8 (background).
std::string SgrForColour(int foreground, int background = 0,
                         bool blink = false);

/// Puts the terminal's rendition back to its own default colours: the last
/// thing a program that coloured its output sends on every way out.
inline constexpr std::string_view kSgrReset = "\x1b[0m";

#endif  // VANDRELL_CONSOLE_SGR_H_
