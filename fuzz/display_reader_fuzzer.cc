// Any bytes as a display file.  The reader must give a display whatever
// they hold, and every output made of it must stay within its bounds: rows
// of at most 80 cells in the PC's colours; text that is UTF-8 without a
// control character but the line ends and form feeds; terminal bytes
// without a control character the viewer did not put there itself; one
// web page; a screen of two bytes a cell for the picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/locale_glyphs.h"
#include "view/ansi_render.h"
#include "view/display.h"
#include "view/html_render.h"
#include "view/picture.h"
#include "view/text_render.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::size_t CheckDisplay(const Display& display) {
  Require(!display.pages.empty(), "a display without a page");
  std::size_t rows = 0;
  for (std::size_t p = 0; p < display.pages.size(); ++p) {
    const DisplayPage& page = display.pages[p];
    const bool last = p + 1 == display.pages.size();
    Require((page.end == PageEnd::End) == last, "a page ending out of place");
    for (std::size_t r = 0; r < page.RowCount(); ++r) {
      const auto row = display.Row(page, r);
      Require(row.size() <= DisplayPage::kColumns, "a row wider than 80");
      for (const DisplayCell& cell : row) {
        Require(cell.foreground < 16 && cell.background < 8, "a colour");
      }
    }
    rows += page.RowCount();
  }
  return rows;
}

void CheckText(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    Require(b >= 0x20 || b == '\n' || b == '\f', "a control in the text");
    Require(b != 0x7F, "DEL in the text");
    if (b >= 0x80) {
      // CP437's glyphs all lie below U+10000: two or three bytes.
      const std::size_t length = b >= 0xE0 ? 3 : 2;
      Require(b >= 0xC2 && b <= 0xEF && i + length <= text.size(),
              "a broken UTF-8 lead byte");
      for (std::size_t k = 1; k < length; ++k) {
        Require((static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80,
                "a broken UTF-8 sequence");
      }
      i += length - 1;
    }
  }
}

// Only the viewer's own sequences: ESC [ digits and semicolons, then m;
// ESC [ K, which erases the rest of a row; and CR LF.
void CheckTerminalBytes(std::string_view bytes, bool ascii) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (ascii) Require(b < 0x80, "a byte above ASCII for an ASCII terminal");
    if (b == 0x1B) {
      Require(i + 1 < bytes.size() && bytes[i + 1] == '[', "a lone ESC");
      std::size_t end = i + 2;
      while (end < bytes.size() &&
             ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
        ++end;
      }
      Require(end < bytes.size() &&
                  (bytes[end] == 'm' || (bytes[end] == 'K' && end == i + 2)),
              "a sequence neither SGR nor the erase of a row's end");
      i = end;
      continue;
    }
    Require(b >= 0x20 || b == '\r' || b == '\n', "a control to the terminal");
    Require(b != 0x7F, "DEL to the terminal");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxDisplayBytes) return 0;
  const Display display =
      ReadDisplay(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t rows = CheckDisplay(display);

  CheckText(DisplayText(display));
  static const LocaleGlyphs utf8("UTF-8");
  static const LocaleGlyphs ascii("ANSI_X3.4-1968");
  CheckTerminalBytes(AnsiDisplay(display, utf8), false);
  CheckTerminalBytes(AnsiDisplay(display, ascii), true);

  const std::string page = DisplayHtml(display, "fuzz");
  Require(page.starts_with("<!DOCTYPE html>") && page.ends_with("</html>\n"),
          "a page without its frame");
  Require(page.find("<script") == std::string::npos, "a script in the page");

  const std::string screen = BinaryScreen(display);
  Require(screen.size() == (rows == 0 ? 1 : rows) * 160, "the screen's size");
  return 0;
}
