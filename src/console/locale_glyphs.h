#ifndef VANDRELL_CONSOLE_LOCALE_GLYPHS_H_
#define VANDRELL_CONSOLE_LOCALE_GLYPHS_H_

#include <array>
#include <string>
#include <string_view>

/// The bytes that show each CP437 glyph in a terminal's character set, one
/// terminal column per glyph.
///
/// In UTF-8 every glyph goes out as itself (the PC's symbols for 0x01-0x1F
/// and 0x7F included).  In any other set each glyph becomes one byte: the
/// character itself where the set has it, else the nearest one iconv's
/// transliteration finds (é as e in ASCII), else ASCII line art for the box
/// drawing and block characters (- = | + #), else '?'.  Such a terminal is
/// never sent a byte 0x80-0x9F, which an ISO 8859 terminal takes as a C1
/// control, nor a control character or a run of several characters, which
/// would shift the columns after it.
///
/// The table is made once, on construction; transliteration follows the
/// LC_CTYPE locale in force then.
class LocaleGlyphs {
 public:
  /// For the character set named `codeset`, as nl_langinfo(CODESET) names
  /// it ("UTF-8", "ANSI_X3.4-1968", "ISO-8859-1" ...).  A set that iconv
  /// does not know is treated as ASCII.
  explicit LocaleGlyphs(std::string_view codeset);
  /// For the character set of the locale the environment names (LC_ALL,
  /// LC_CTYPE, LANG), which this puts in force for LC_CTYPE.
  static LocaleGlyphs ForLocale();

  /// The bytes that show CP437 byte b.
  const std::string& Glyph(unsigned char b) const { return glyphs_[b]; }
  /// Glyph() for each byte of `cp437`.
  std::string Encode(std::string_view cp437) const;
  bool utf8() const { return utf8_; }

 private:
  std::array<std::string, 256> glyphs_;
  bool utf8_ = false;
};

#endif  // VANDRELL_CONSOLE_LOCALE_GLYPHS_H_
