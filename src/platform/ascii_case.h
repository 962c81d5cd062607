#ifndef VANDRELL_PLATFORM_ASCII_CASE_H_
#define VANDRELL_PLATFORM_ASCII_CASE_H_

#include <algorithm>
#include <string>
#include <string_view>

// Letter case the way DOS knew it: only a-z and A-Z have a case, and every
// other byte (CP437's accented letters among them) stays as it is.  DOS
// names, configuration paths and the exclusion list's names all compare
// and upper-case this way.

/// `c` upper-cased: a-z become A-Z.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `text` with a-z upper-cased.
inline std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

/// Whether `a` and `b` are the same text but for the case of a-z.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

/// True when no byte of `text` has its high bit set: the text is ASCII.
inline bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c & 0x80) == 0; });
}

#endif  // VANDRELL_PLATFORM_ASCII_CASE_H_
