#include "console/locale_glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GlyphCase {
  unsigned char cp437;
  const char* bytes;
};

void ExpectGlyphs(const LocaleGlyphs& glyphs,
                  std::initializer_list<GlyphCase> cases) {
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(glyphs.Glyph(c.cp437), c.bytes)
        << "CP437 byte 0x" << std::hex << int{c.cp437};
  }
}

// A terminal of a single-byte set gets one byte a glyph, and never one that
// it would act on: no control character, no C1 byte 0x80-0x9F.
void ExpectOneShowableByteEach(const LocaleGlyphs& glyphs) {
  for (int b = 0; b < 256; ++b) {
    const std::string& bytes = glyphs.Glyph(static_cast<unsigned char>(b));
    ASSERT_EQ(bytes.size(), 1u) << "byte " << b;
    const unsigned char out = static_cast<unsigned char>(bytes[0]);
    EXPECT_TRUE(out >= 0x20 && out != 0x7F && !(out >= 0x80 && out <= 0x9F))
        << "CP437 byte " << b << " goes out as " << int{out};
  }
}

TEST(LocaleGlyphsTest, Utf8GivesEveryGlyphAsItself) {
  for (const char* name : {"UTF-8", "utf8", "UTF8"}) {
    const LocaleGlyphs glyphs(name);
    EXPECT_TRUE(glyphs.utf8());
    ExpectGlyphs(glyphs, {{'A', "A"},
                          {0x00, " "},
                          {0x01, "\u263A"},
                          {0x1B, "\u2190"},
                          {0x7F, "\u2302"},
                          {0x8E, "\u00C4"},
                          {0xB3, "\u2502"},
                          {0xC4, "\u2500"},
                          {0xDB, "\u2588"},
                          {0xE1, "\u00DF"},
                          {0xFF, "\u00A0"}});
  }
}

TEST(LocaleGlyphsTest, Latin1GetsItsOwnLettersAndLineArtForTheFrame) {
  const LocaleGlyphs glyphs("ISO-8859-1");
  EXPECT_FALSE(glyphs.utf8());
  ExpectOneShowableByteEach(glyphs);
  ExpectGlyphs(glyphs, {{'A', "A"},
                        {'@', "@"},
                        {0x8E, "\xC4"},  // Ä
                        {0x81, "\xFC"},  // ü
                        {0xE1, "\xDF"},  // ß, CP437's beta
                        {0xAB, "\xBD"},  // ½
                        {0xF8, "\xB0"},  // °
                        {0xC4, "-"},
                        {0xCD, "="},
                        {0xB3, "|"},
                        {0xBA, "|"},
                        {0xDA, "+"},
                        {0xC5, "+"},
                        {0xC9, "+"},
                        {0xB1, "#"},
                        {0xDB, "#"}});
  // The PC's symbols below the blank and the arrows of 0x1A and 0x1B have
  // no Latin-1 character and must not go out as controls.
  ExpectGlyphs(glyphs, {{0x00, " "}, {0x1B, "?"}});
}

TEST(LocaleGlyphsTest, AsciiAndUnknownSetsGetPrintableAsciiOnly) {
  for (const char* name : {"ANSI_X3.4-1968", "NO-SUCH-CHARACTER-SET"}) {
    const LocaleGlyphs glyphs(name);
    ExpectOneShowableByteEach(glyphs);
    for (int b = 0; b < 256; ++b) {
      EXPECT_LT(static_cast<unsigned char>(
                    glyphs.Glyph(static_cast<unsigned char>(b))[0]),
                0x80)
          << name << " byte " << b;
    }
    ExpectGlyphs(glyphs, {{'z', "z"}, {0xC4, "-"}, {0xB3, "|"}, {0xBF, "+"}});
  }
}

// KOI8-R has box drawing characters, but at 0x80-0x9F, where a terminal
// that is not UTF-8 must not be sent anything.
TEST(LocaleGlyphsTest, NoC1BytesEvenWhereTheSetPutsItsGraphics) {
  const LocaleGlyphs glyphs("KOI8-R");
  ExpectOneShowableByteEach(glyphs);
  ExpectGlyphs(glyphs, {{0xC4, "-"}, {0xB3, "|"}});
}

TEST(LocaleGlyphsTest, EncodeJoinsTheGlyphsOfAText) {
  EXPECT_EQ(LocaleGlyphs("UTF-8").Encode("\xDA\xC4 Ab"), "\u250C\u2500 Ab");
  EXPECT_EQ(LocaleGlyphs("ISO-8859-1").Encode("\xDA\xC4 \x8E"), "+- \xC4");
}

}  // namespace
