#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <optional>

#include "console/cp437.h"
#include "console/locale_glyphs.h"

namespace {

bool IsUtf8Name(std::string_view codeset) {
  std::string folded;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return folded == "UTF8";
}

// One byte that a terminal of a single-byte set shows in one column: no
// control character, nothing a C1-reading terminal acts on.
bool Showable(unsigned char b) {
  return b >= 0x20 && b != 0x7F && !(b >= 0x80 && b <= 0x9F);
}

// An iconv conversion from UTF-8 into one terminal character set, with
// transliteration; closed with the object.
class Converter {
 public:
  explicit Converter(std::string_view codeset) {
    const std::string to = std::string(codeset) + "//TRANSLIT";
    cd_ = iconv_open(to.c_str(), "UTF-8");
  }
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const {
    return cd_ != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  }

  // The bytes iconv makes of one character, or nothing when it refuses.
  std::optional<std::string> Convert(const std::string& utf8) {
    std::string in = utf8;
    char out[16];
    char* inp = in.data();
    std::size_t inLeft = in.size();
    char* outp = out;
    std::size_t outLeft = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t done = iconv(cd_, &inp, &inLeft, &outp, &outLeft);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0)
      return std::nullopt;
    // Stateful sets may need a closing shift sequence.
    iconv(cd_, nullptr, nullptr, &outp, &outLeft);
    return std::string(out, static_cast<std::size_t>(outp - out));
  }

 private:
  iconv_t cd_;
};

// ASCII line art for the box drawing and block characters, which few
// single-byte sets have: a frame stays a frame.
std::optional<char> LineArt(char32_t c) {
  switch (c) {
    case 0x2500:  // single horizontal line
      return '-';
    case 0x2550:  // double horizontal line
      return '=';
    case 0x2502:  // single vertical line
    case 0x2551:  // double vertical line
      return '|';
    default:
      break;
  }
  // Every other box drawing character is a corner, a join or a cross.
  if (c >= 0x2500 && c <= 0x257F) return '+';
  // Shades, halves, the full block and the small square.
  if ((c >= 0x2580 && c <= 0x259F) || c == 0x25A0) return '#';
  return std::nullopt;
}

std::string SingleByteGlyph(Converter& converter, unsigned char b) {
  const char32_t c = Cp437ToUnicode(b);
  if (c < 0x80) {
    // CP437's ASCII half is ASCII, and 0x00 shows as a blank.
    if (Showable(static_cast<unsigned char>(c))) {
      return std::string(1, static_cast<char>(c));
    }
  } else if (converter.ok()) {
    if (const auto bytes = converter.Convert(Cp437ToUtf8(b))) {
      // Transliteration writes '?' where it finds nothing.
      if (bytes->size() == 1 && *bytes != "?" &&
          Showable(static_cast<unsigned char>((*bytes)[0]))) {
        return *bytes;
      }
    }
  }
  if (const auto art = LineArt(c)) return std::string(1, *art);
  return "?";
}

}  // namespace

LocaleGlyphs::LocaleGlyphs(std::string_view codeset)
    : utf8_(IsUtf8Name(codeset)) {
  if (utf8_) {
    for (int b = 0; b < 256; ++b) {
      glyphs_[static_cast<std::size_t>(b)] =
          Cp437ToUtf8(static_cast<unsigned char>(b));
    }
    return;
  }
  Converter converter(codeset);
  for (int b = 0; b < 256; ++b) {
    glyphs_[static_cast<std::size_t>(b)] =
        SingleByteGlyph(converter, static_cast<unsigned char>(b));
  }
}

LocaleGlyphs LocaleGlyphs::ForLocale() {
  std::setlocale(LC_CTYPE, "");
  return LocaleGlyphs(nl_langinfo(CODESET));
}

std::string LocaleGlyphs::Encode(std::string_view cp437) const {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) out += Glyph(static_cast<unsigned char>(c));
  return out;
}
