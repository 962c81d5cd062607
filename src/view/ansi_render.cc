#include "view/ansi_render.h"

#include <optional>

#include "console/sgr.h"

namespace {

std::string SgrFor(const DisplayCell& cell) {
  return SgrForColour(cell.foreground, cell.background, cell.blink);
}

}  // namespace

std::string AnsiPage(const DisplayPage& page, const LocaleGlyphs& glyphs) {
  std::string out;
  // The blank that fills a row: light grey on black, as the screen starts.
  const DisplayCell filler{};
  for (std::size_t r = 0; r < page.RowCount(); ++r) {
    const auto row = page.Row(r);
    std::optional<DisplayCell> pen;
    auto put = [&](const DisplayCell& cell) {
      const DisplayCell colour{' ', cell.foreground, cell.background,
                               cell.blink};
      if (pen != colour) out += SgrFor(colour);
      pen = colour;
      out += glyphs.Glyph(cell.ch);
    };
    for (const DisplayCell& cell : row) put(cell);
    for (std::size_t x = row.size(); x < DisplayPage::kColumns; ++x) {
      put(filler);
    }
    out += "\r\n";
  }
  return out;
}

std::string AnsiDisplay(const Display& display, const LocaleGlyphs& glyphs) {
  std::string out;
  for (const DisplayPage& page : display.pages) out += AnsiPage(page, glyphs);
  out += kSgrReset;
  return out;
}
