#include "view/html_render.h"

#include <array>
#include <vector>

#include "console/colour.h"
#include "console/cp437.h"
#include "console/utf8.h"

namespace {

// The PC's sixteen colours as the VGA shows them.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
    "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
    "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Fonts that draw the box drawing characters across the whole line, first
// the ones found on Linux, then on the other systems.  Their cells are at
// most 0.6025 of the font's size wide (DejaVu Sans Mono's 1233/2048 the
// widest), so 80 columns take at most 48.2 times the size: the screen is
// 16 pixels a row where that fits, and in a narrower window (a phone) as
// large as fits with 8 pixels to either side, measured in the width of
// <main> (container units) where the browser has them and of the window
// otherwise.  A row is 1.125 times the size high, less than the box
// drawing glyphs, which overlap a little and join at any size.  Phones
// are told not to enlarge the text on their own.  A word break for
// screen readers (.w) is a no-break space after the text, out of the
// flow, so that it takes no room and is never copied.
constexpr std::string_view kStyleHead = R"(
html {
  background: #202020;
  -webkit-text-size-adjust: 100%;
  text-size-adjust: 100%;
}
body { margin: 0; padding: 16px 0; }
main { container-type: inline-size; }
pre.screen {
  width: 80ch;
  max-width: 100%;
  margin: 0 auto 16px;
  padding: 0;
  background: #000000;
  color: #AAAAAA;
  font-family: "DejaVu Sans Mono", "Bitstream Vera Sans Mono",
    "Liberation Mono", "Noto Sans Mono", "Cascadia Mono", Consolas, Menlo,
    monospace;
  font-size: 16px;
  font-size: min(16px, calc((100vw - 16px) / 48.2));
  font-size: min(16px, calc((100cqw - 16px) / 48.2));
  line-height: 1.125;
  line-height: round(down, 1.125em, 1px);
  font-kerning: none;
  font-variant-ligatures: none;
  white-space: pre;
  overflow: hidden;
}
.w::after { content: "\a0"; position: absolute; }
.k { animation: blink 1.06s step-end infinite; }
@keyframes blink { 50% { color: transparent; } }
@media (prefers-reduced-motion: reduce) { .k { animation: none; } }
)";

void AppendEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// The rule of class `prefix` and colour c's digit: `property` in colour c.
void AppendColourRule(std::string& style, char prefix,
                      std::string_view property, std::size_t c) {
  style += '.';
  style += prefix;
  style += kHexDigits[c];
  style += " { ";
  style += property;
  style += ": ";
  style += kPalette[c];
  style += "; }\n";
}

std::string Style() {
  std::string style(kStyleHead);
  for (std::size_t c = 0; c < 16; ++c) AppendColourRule(style, 'f', "color", c);
  // Black is the screen's own background and needs no class.
  for (std::size_t c = 1; c < 8; ++c) {
    AppendColourRule(style, 'b', "background", c);
  }
  return style;
}

// The classes of a run of cells in `cell`'s colours; empty for the
// screen's own light grey on black.
std::string ClassesOf(const DisplayCell& cell) {
  std::string classes;
  auto add = [&classes](std::string_view name) {
    if (!classes.empty()) classes += ' ';
    classes += name;
  };
  if (cell.foreground != colour::kLightGrey)
    add(std::string{'f', kHexDigits[cell.foreground & 15]});
  if (cell.background != colour::kBlack)
    add(std::string{'b', kHexDigits[cell.background & 7]});
  if (cell.blink) add("k");
  return classes;
}

bool SameColours(const DisplayCell& a, const DisplayCell& b) {
  return a.foreground == b.foreground && a.background == b.background &&
         a.blink == b.blink;
}

bool IsBlank(const DisplayCell& cell) {
  return Cp437ToUnicode(cell.ch) == U' ';
}

// Box drawing and block glyphs draw the picture's lines and shades: a
// screen reader would name each one ("box drawings light horizontal"), so
// they are hidden from it and it reads the words and numbers alone.
bool IsDecoration(const DisplayCell& cell) {
  const char32_t c = Cp437ToUnicode(cell.ch);
  return c >= U'\u2500' && c <= U'\u259F';
}

// A piece of a row: cells of one colour, hidden from screen readers or
// not.
struct Piece {
  std::size_t from;
  std::size_t to;
  bool hidden;
};

// The cells [from, to) of one colour as pieces.  A run of nothing but
// decoration and blanks is hidden whole, so that the page's text lies in
// the same runs as the picture's colours: a browser places each run's
// glyphs from where the run starts, and splitting a run could move a
// glyph by a pixel.  In a run that mixes decoration with text, each run
// of decoration is hidden by itself.
void AddPieces(std::span<const DisplayCell> row, std::size_t from,
               std::size_t to, std::vector<Piece>& pieces) {
  bool decoration = false;
  bool text = false;
  for (std::size_t i = from; i < to; ++i) {
    if (IsDecoration(row[i])) {
      decoration = true;
    } else if (!IsBlank(row[i])) {
      text = true;
    }
  }
  if (!decoration || !text) {
    pieces.push_back({from, to, decoration});
    return;
  }
  for (std::size_t x = from; x < to;) {
    const bool hidden = IsDecoration(row[x]);
    std::size_t end = x + 1;
    while (end < to && IsDecoration(row[end]) == hidden) ++end;
    pieces.push_back({x, end, hidden});
    x = end;
  }
}

// One row: runs of cells of one colour, a span each unless light grey on
// black, the decoration among them hidden from screen readers.  Text just
// before hidden cells ends in a word break for screen readers alone (.w),
// so that the words on either side of a line are not read as one.  Blanks
// on black at the end of the row are left out: they show nothing and
// would only be copied along.
void AppendRow(std::string& out, std::span<const DisplayCell> row) {
  std::size_t shown = row.size();
  while (shown > 0 && row[shown - 1].background == colour::kBlack &&
         IsBlank(row[shown - 1])) {
    --shown;
  }
  std::vector<Piece> pieces;
  for (std::size_t x = 0; x < shown;) {
    std::size_t end = x + 1;
    while (end < shown && SameColours(row[end], row[x])) ++end;
    AddPieces(row, x, end, pieces);
    x = end;
  }
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const Piece& piece = pieces[p];
    std::string classes = ClassesOf(row[piece.from]);
    if (!piece.hidden && p + 1 < pieces.size() && pieces[p + 1].hidden &&
        !IsBlank(row[piece.to - 1])) {
      classes += classes.empty() ? "w" : " w";
    }
    const bool span = !classes.empty() || piece.hidden;
    if (span) {
      out += "<span";
      if (!classes.empty()) out += " class=\"" + classes + "\"";
      if (piece.hidden) out += " aria-hidden=\"true\"";
      out += ">";
    }
    for (std::size_t i = piece.from; i < piece.to; ++i) {
      AppendEscaped(out, Cp437ToUtf8(row[i].ch));
    }
    if (span) out += "</span>";
  }
  out += '\n';
}

}  // namespace

bool IsUtf8Text(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.state != Utf8Char::kValid) return false;
    i += c.length;
  }
  return true;
}

std::string TitleFromPath(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos || path.size() == 1
                              ? path
                              : path.substr(slash + 1);
  if (IsUtf8Text(name)) return std::string(name);
  std::string title;
  for (const char c : name) title += Cp437ToUtf8(static_cast<unsigned char>(c));
  return title;
}

std::string DisplayHtml(const Display& display, std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>";
  AppendEscaped(out, title);
  out += "</title>\n<style>";
  out += Style();
  out += "</style>\n</head>\n<body>\n<main>\n";
  for (const DisplayPage& page : display.pages) {
    if (page.RowCount() == 0) continue;
    // A line break right after <pre> is dropped by every HTML parser, so
    // the first row, which may be empty, comes after one.
    out += "<pre class=\"screen\">\n";
    for (std::size_t r = 0; r < page.RowCount(); ++r) {
      AppendRow(out, display.Row(page, r));
    }
    out += "</pre>\n";
  }
  out += "</main>\n</body>\n</html>\n";
  return out;
}
