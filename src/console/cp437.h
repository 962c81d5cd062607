#ifndef VANDRELL_CONSOLE_CP437_H_
#define VANDRELL_CONSOLE_CP437_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The Unicode character that shows CP437 byte b on the PC text screen.
/// Every byte has a glyph: 0x01-0x1F and 0x7F are the PC's symbols
/// (smileys, card suits, arrows), 0x00 shows as a blank.
char32_t Cp437ToUnicode(unsigned char b);

/// The same glyph as UTF-8 bytes, for a terminal or a text dump.
std::string Cp437ToUtf8(unsigned char b);

/// The CP437 byte that shows Unicode character c, or -1 when there is none.
int UnicodeToCp437(char32_t c);

/// The CP437 bytes that spell the first `maxChars` characters of the UTF-8
/// text `utf8` (a name typed in a Linux editor) as the screen shows them:
/// ASCII stays as it is, any other character becomes the byte whose glyph
/// it is.  nullopt when those characters are not valid UTF-8, or one of
/// them has no CP437 glyph.  What lies beyond them is not looked at.
std::optional<std::string> Utf8ToCp437(std::string_view utf8,
                                       std::size_t maxChars);

#endif  // VANDRELL_CONSOLE_CP437_H_
