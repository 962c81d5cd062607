#ifndef VANDRELL_CONSOLE_CP437_H_
#define VANDRELL_CONSOLE_CP437_H_

#include <string>

/// The Unicode character that shows CP437 byte b on the PC text screen.
/// Every byte has a glyph: 0x01-0x1F and 0x7F are the PC's symbols
/// (smileys, card suits, arrows), 0x00 shows as a blank.
char32_t Cp437ToUnicode(unsigned char b);

/// The same glyph as UTF-8 bytes, for a terminal or a text dump.
std::string Cp437ToUtf8(unsigned char b);

/// The CP437 byte that shows Unicode character c, or -1 when there is none.
int UnicodeToCp437(char32_t c);

#endif  // VANDRELL_CONSOLE_CP437_H_
