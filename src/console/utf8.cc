/*
 * Turns one code point into UTF-8 bytes and back, keeping no state between calls. The encoder
 * picks the length from the value's range. The decoder takes it from the lead byte, gathers six
 * bits from each continuation byte, then checks the finished value.
 */
#include "console/utf8.h"

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Utf8Char DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Char::kValid, 1, lead};
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (n == 0) return {Utf8Char::kInvalid, 1, 0};
  // The shifted mask leaves the lead's payload bits: 0x1F, 0x0F or 0x07. E2 94 80 builds up 0x2,
  // 0x94, then 0x2500.
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if (k >= bytes.size()) return {Utf8Char::kIncomplete, k, 0};
    const auto next = static_cast<unsigned char>(bytes[k]);
    // The wrong byte is left out of the length, since it may begin the next character.
    if ((next & 0xC0) != 0x80) return {Utf8Char::kInvalid, k, 0};
    c = (c << 6) | (next & 0x3F);
  }
  const char32_t smallest = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  // E0 80 AF gives 0x2F, below 0x800, so it is overlong.
  if (c < smallest || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    return {Utf8Char::kInvalid, n, 0};
  }
  return {Utf8Char::kValid, n, c};
}
