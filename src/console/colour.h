#ifndef VANDRELL_CONSOLE_COLOUR_H_
#define VANDRELL_CONSOLE_COLOUR_H_

/// The console's sixteen colours in the PC's order (blue before red), as
/// Console::SetColour takes them.
namespace colour {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

/// Colour `c` (0-15) blinking: SetColour shows every value above 15 as its
/// colour mod 16, blinking.
constexpr int Blinking(int c) { return c + 16; }

}  // namespace colour

#endif  // VANDRELL_CONSOLE_COLOUR_H_
