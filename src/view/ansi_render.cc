#include "view/ansi_render.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/colour.h"
#include "console/sgr.h"
#include "view/display_search.h"

namespace {

// How much of a rendering is gathered before it goes to the sink.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Erases from the cursor to the end of the row, in the current background.
constexpr std::string_view kEraseRow = "\x1b[K";

// Writes a page's rows into `out`, handing it to `flush` whenever it has
// grown past a piece; false when flush stopped it.  A row is cut at
// `columns`; cells that `highlight` matches are drawn black on light grey.
class PageWriter {
 public:
  PageWriter(const LocaleGlyphs& glyphs, std::string& out,
             const std::function<bool()>& flush,
             std::size_t columns = DisplayPage::kColumns,
             std::string_view highlight = {})
      : glyphs_(glyphs),
        out_(out),
        flush_(flush),
        columns_(columns),
        highlight_(highlight) {}

  bool Write(const Display& display, const DisplayPage& page) {
    pen_.reset();
    for (std::size_t r = 0; r < page.RowCount(); ++r) {
      const auto row = display.Row(page, r);
      const std::size_t shown = std::min(row.size(), columns_);
      if (highlight_.empty()) {
        for (std::size_t x = 0; x < shown; ++x) Put(row[x]);
      } else {
        const std::vector<bool> matched = MatchedCells(row, highlight_);
        for (std::size_t x = 0; x < shown; ++x) {
          Put(matched[x] ? Highlighted(row[x]) : row[x]);
        }
      }
      // A full row needs no erase, which would take its last cell while
      // the terminal holds the wrap back.
      if (shown < columns_) {
        if (!pen_ || pen_->background != colour::kBlack) Pen(DisplayCell{});
        out_ += kEraseRow;
      }
      out_ += "\r\n";
      if (out_.size() >= kPieceBytes && !flush_()) return false;
    }
    return true;
  }

 private:
  static DisplayCell Highlighted(const DisplayCell& cell) {
    return {cell.ch, colour::kBlack, colour::kLightGrey, false};
  }
  void Pen(const DisplayCell& cell) {
    const DisplayCell colour{' ', cell.foreground, cell.background, cell.blink};
    if (pen_ == colour) return;
    out_ += SgrForColour(colour.foreground, colour.background, colour.blink);
    pen_ = colour;
  }
  void Put(const DisplayCell& cell) {
    Pen(cell);
    out_ += glyphs_.Glyph(cell.ch);
  }

  const LocaleGlyphs& glyphs_;
  std::string& out_;
  const std::function<bool()>& flush_;
  std::size_t columns_;
  std::string_view highlight_;
  std::optional<DisplayCell> pen_;
};

}  // namespace

std::string AnsiPage(const Display& display, const DisplayPage& page,
                     const LocaleGlyphs& glyphs) {
  std::string out;
  const std::function<bool()> keep = [] { return true; };
  PageWriter(glyphs, out, keep).Write(display, page);
  return out;
}

std::string AnsiRows(const Display& display, std::size_t from, std::size_t to,
                     const LocaleGlyphs& glyphs, std::size_t columns,
                     std::string_view highlight) {
  std::string out;
  const std::function<bool()> keep = [] { return true; };
  const DisplayPage rows{static_cast<std::uint32_t>(from),
                         static_cast<std::uint32_t>(to - from)};
  PageWriter(glyphs, out, keep, columns, highlight).Write(display, rows);
  return out;
}

std::string AnsiDisplay(const Display& display, const LocaleGlyphs& glyphs) {
  std::string out;
  StreamAnsiDisplay(display, glyphs, [&out](std::string_view bytes) {
    out += bytes;
    return true;
  });
  return out;
}

bool StreamAnsiDisplay(const Display& display, const LocaleGlyphs& glyphs,
                       const ByteSink& sink) {
  std::string piece;
  const std::function<bool()> flush = [&] {
    const bool going = sink(piece);
    piece.clear();
    return going;
  };
  PageWriter writer(glyphs, piece, flush);
  for (const DisplayPage& page : display.pages) {
    if (!writer.Write(display, page)) return false;
  }
  piece += kSgrReset;
  return flush();
}
