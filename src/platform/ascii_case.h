#ifndef VANDRELL_PLATFORM_ASCII_CASE_H_
#define VANDRELL_PLATFORM_ASCII_CASE_H_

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

#endif  // VANDRELL_PLATFORM_ASCII_CASE_H_
