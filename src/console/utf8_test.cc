/*
 * Checks the decoder against a table of written-out byte strings, then the encoder and decoder
 * against each other. The table holds the broken and cut-off input that the round trip, which
 * decodes only what AppendUtf8 made, does not reach. The round trip in turn crosses every boundary
 * between encoded lengths.
 */
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Test, DecodesTheFirstCharacterOrSaysHowMuchIsBroken) {
  constexpr int kValid = Utf8Char::kValid;
  constexpr int kInvalid = Utf8Char::kInvalid;
  constexpr int kIncomplete = Utf8Char::kIncomplete;
  const struct {
    std::string bytes;
    int state;
    std::size_t length;
    char32_t value;
  } cases[] = {
      {"A rest", kValid, 1, U'A'},
      {std::string(1, '\0'), kValid, 1, 0},
      {"\xC3\x84x", kValid, 2, U'Ä'},
      {"\xE2\x94\x80", kValid, 3, U'─'},
      {"\xEF\xBF\xBF", kValid, 3, 0xFFFF},
      {"\xF0\x9F\x98\x80", kValid, 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", kValid, 4, 0x10FFFF},
      // Bytes that cannot begin a character.
      {"\x80", kInvalid, 1, 0},
      {"\xBF\x80", kInvalid, 1, 0},
      {"\xC0\x80", kInvalid, 1, 0},
      {"\xC1\xBF", kInvalid, 1, 0},
      {"\xF5\x80\x80\x80", kInvalid, 1, 0},
      {"\xFF", kInvalid, 1, 0},
      // A continuation byte missing: the lead and what came right.
      {"\xC3x", kInvalid, 1, 0},
      {"\xE2\x94x", kInvalid, 2, 0},
      {"\xF0\x9F\x98\xC3", kInvalid, 3, 0},
      // Overlong forms, surrogates, past U+10FFFF: the whole form.
      {"\xE0\x80\xAF", kInvalid, 3, 0},
      {"\xF0\x8F\xBF\xBF", kInvalid, 4, 0},
      {"\xED\xA0\x80", kInvalid, 3, 0},
      {"\xED\xBF\xBF", kInvalid, 3, 0},
      {"\xF4\x90\x80\x80", kInvalid, 4, 0},
      // The text ends within a character.
      {"\xC3", kIncomplete, 1, 0},
      {"\xE2\x94", kIncomplete, 2, 0},
      {"\xF0\x9F\x98", kIncomplete, 3, 0},
  };
  for (const auto& c : cases) {
    // Despite its name this holds decimal numbers: C3 84 is traced as "195 132". The cast keeps
    // bytes from 0x80 up from printing as negative where char is signed.
    std::string hex;
    for (const char b : c.bytes) {
      hex += std::to_string(static_cast<unsigned char>(b)) + " ";
    }
    SCOPED_TRACE(hex);
    const Utf8Char got = DecodeUtf8(c.bytes);
    EXPECT_EQ(got.state, c.state);
    EXPECT_EQ(got.length, c.length);
    // Without a whole character only the state and length matter to a caller, so the value is not
    // compared.
    if (c.state == kValid) {
      EXPECT_EQ(got.value, c.value);
    }
  }
}

TEST(Utf8Test, EncodingAndDecodingAgreeOnEveryScalarValue) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // AppendUtf8 would write U+D800 as ED A0 80, which the decoder rejects as a surrogate.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string bytes;
    AppendUtf8(bytes, c);
    const Utf8Char got = DecodeUtf8(bytes);
    // ASSERT ends the test at the first mismatch; EXPECT could report over a million. The cast
    // makes the message show the code point as a number.
    ASSERT_EQ(got.state, Utf8Char::kValid) << static_cast<unsigned>(c);
    ASSERT_EQ(got.length, bytes.size()) << static_cast<unsigned>(c);
    ASSERT_EQ(got.value, c);
  }
}

}  // namespace
