#ifndef VANDRELL_CONSOLE_UTF8_H_
#define VANDRELL_CONSOLE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

/// Appends the UTF-8 bytes of `c` to `out`: one to four bytes for a
/// character up to U+10FFFF.  `c` must be a Unicode scalar value (no
/// surrogate).
void AppendUtf8(std::string& out, char32_t c);

/// What the bytes at the start of a text hold as UTF-8.
struct Utf8Char {
  /// A whole character, `value`, in `length` bytes.
  static constexpr int kValid = 0;
  /// No character: `length` bytes are to be skipped as one broken piece
  /// (a byte that cannot begin a character, a lead byte with too few
  /// continuation bytes, an overlong form, a surrogate, past U+10FFFF).
  static constexpr int kInvalid = 1;
  /// The text ends within the character after `length` bytes, all of
  /// them right so far.
  static constexpr int kIncomplete = 2;

  int state;
  std::size_t length;
  char32_t value;
};

/// The first character of `bytes`, which must not be empty.
Utf8Char DecodeUtf8(std::string_view bytes);

#endif  // VANDRELL_CONSOLE_UTF8_H_
