/*
 * Writes the display out page by page, converting each cell from CP437 to UTF-8.
 */
#include "view/text_render.h"

#include "console/cp437.h"

std::string DisplayText(const Display& display) {
  std::string out;
  bool first = true;
  for (const DisplayPage& page : display.pages) {
    if (page.RowCount() == 0) continue;
    if (!first) out += "\f\n";
    // Cleared only by a page with rows, so empty pages add no separator, even at the start.
    first = false;
    for (std::size_t r = 0; r < page.RowCount(); ++r) {
      const auto row = display.Row(page, r);
      std::size_t shown = row.size();
      while (shown > 0 && Cp437ToUnicode(row[shown - 1].ch) == U' ') --shown;
      for (std::size_t x = 0; x < shown; ++x) out += Cp437ToUtf8(row[x].ch);
      out += '\n';
    }
  }
  return out;
}
