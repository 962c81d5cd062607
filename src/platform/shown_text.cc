#include "platform/shown_text.h"

#include <array>

namespace {

// "^@^A...^_": the caret form of each C0 control, two characters each.
constexpr std::array<char, 64> kCaretForms = [] {
  std::array<char, 64> forms{};
  for (std::size_t i = 0; i < 32; ++i) {
    forms[2 * i] = '^';
    forms[2 * i + 1] = static_cast<char>(0x40 + i);
  }
  return forms;
}();

// "M-^@M-^A...M-^_": the same for the C1 controls, four characters each.
constexpr std::array<char, 128> kMetaCaretForms = [] {
  std::array<char, 128> forms{};
  for (std::size_t i = 0; i < 32; ++i) {
    forms[4 * i] = 'M';
    forms[4 * i + 1] = '-';
    forms[4 * i + 2] = '^';
    forms[4 * i + 3] = static_cast<char>(0x40 + i);
  }
  return forms;
}();

std::string_view CaretForm(unsigned char b) {
  return {kCaretForms.data() + 2 * b, 2};
}

std::string_view MetaCaretForm(unsigned char b) {
  return {kMetaCaretForms.data() + 4 * (b - 0x80), 4};
}

// The length of the well-formed UTF-8 character `text` begins with (no
// overlong form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view text) {
  const auto at = [text](std::size_t i) -> unsigned char {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

ShownPiece FirstShownPiece(std::string_view text, TextKind kind) {
  const auto b = static_cast<unsigned char>(text[0]);
  if (b < 0x20) return {1, CaretForm(b)};
  if (b == 0x7F) return {1, "^?"};
  if (kind == TextKind::Cp437 || b < 0x80) return {1, {}};
  if (b <= 0x9F) return {1, MetaCaretForm(b)};
  const std::size_t length = Utf8Length(text);
  if (length == 0) return {1, {}};
  // U+0080-U+009F, the C1 controls, are C2 80 to C2 9F.
  const auto second = static_cast<unsigned char>(text[1]);
  if (b == 0xC2 && second <= 0x9F) return {2, MetaCaretForm(second)};
  return {length, {}};
}

std::string ShownBytes(std::string_view text) {
  std::string shown;
  AddShownBytes(text, [&shown](std::string_view part) { shown += part; });
  return shown;
}
