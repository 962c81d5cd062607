#include <algorithm>
#include <array>
#include <optional>

#include "console/colour.h"
#include "view/display.h"

namespace {

// The display codes that show nothing; "@PAUSE@" and "@CLS@" end a page.
constexpr std::array<std::string_view, 4> kSilentCodes = {
    "@MOREON@", "@MOREOFF@", "@BREAKON@", "@BREAKOFF@"};

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// Builds the display as a terminal would draw it: a cursor that writes
// cells into the current row and moves on.
class DisplayBuilder {
 public:
  void Glyph(unsigned char ch) {
    if (column_ == DisplayPage::kColumns) {
      // The row is full: the wrap held back happens now.
      EndRow();
      column_ = 0;
    }
    OpenRow();
    // The row's cells reach up to the column written, blanks filling any
    // gap a tab left.
    const std::size_t at = display_.rowStarts.back() + column_;
    if (at >= display_.cells.size()) display_.cells.resize(at + 1);
    display_.cells[at] = DisplayCell{ch, foreground_, background_, blink_};
    ++column_;
  }

  void LineFeed() {
    OpenRow();
    EndRow();
  }
  void CarriageReturn() { column_ = 0; }
  void Backspace() {
    const std::size_t at = std::min(column_, DisplayPage::kColumns - 1);
    column_ = at > 0 ? at - 1 : 0;
  }
  // A TAB never wraps: it stops in the last column, as on a terminal,
  // where it also takes back a wrap held after that column.
  void Tab() {
    const std::size_t at = std::min(column_, DisplayPage::kColumns - 1);
    column_ = std::min((at / 8 + 1) * 8, DisplayPage::kColumns - 1);
  }

  void SetColour(int code) {
    background_ = static_cast<std::uint8_t>((code >> 4) & 7);
    blink_ = (code & 0x80) != 0;
    foreground_ = static_cast<std::uint8_t>(code & 15);
  }

  void EndPage(PageEnd end) {
    EndRow();
    column_ = 0;
    const auto rows = static_cast<std::uint32_t>(display_.rowStarts.size());
    // Clearing a screen just cleared changes nothing: a file of form feeds
    // is one empty page, not millions.
    if (end == PageEnd::Clear && rows == firstRow_ && !display_.pages.empty() &&
        display_.pages.back().end == PageEnd::Clear) {
      return;
    }
    display_.pages.push_back({firstRow_, rows - firstRow_, end});
    firstRow_ = rows;
  }

  Display Finish() {
    EndPage(PageEnd::End);
    return std::move(display_);
  }

 private:
  void OpenRow() {
    if (rowOpen_) return;
    display_.rowStarts.push_back(
        static_cast<std::uint32_t>(display_.cells.size()));
    rowOpen_ = true;
  }
  // The next glyph or line end starts a new row.
  void EndRow() {
    rowOpen_ = false;
    column_ = 0;
  }

  Display display_;
  // The first row of the page being read.
  std::uint32_t firstRow_ = 0;
  bool rowOpen_ = false;
  // 0-79; 80 once the last column is written and the wrap is held back.
  std::size_t column_ = 0;
  // The display starts in light grey on black.
  std::uint8_t foreground_ = colour::kLightGrey;
  std::uint8_t background_ = colour::kBlack;
  bool blink_ = false;
};

// The length of the line end at the start of `rest`: CR LF, LF, or none.
std::size_t LineEndAt(std::string_view rest) {
  if (rest.starts_with("\r\n")) return 2;
  if (rest.starts_with('\n')) return 1;
  return 0;
}

// Acts on the display code at the start of `rest` (which starts with '@')
// and returns its length, or 0 when the '@' starts no code.
std::size_t TakeCode(std::string_view rest, DisplayBuilder& out) {
  if (rest.size() >= 4 && rest[1] == 'X') {
    const auto high = HexDigit(rest[2]);
    const auto low = HexDigit(rest[3]);
    if (high && low) {
      out.SetColour(*high * 16 + *low);
      return 4;
    }
    return 0;
  }
  for (const std::string_view code : kSilentCodes) {
    if (rest.starts_with(code)) return code.size();
  }
  for (const auto& [code, end] :
       {std::pair{std::string_view("@PAUSE@"), PageEnd::Pause},
        std::pair{std::string_view("@CLS@"), PageEnd::Clear}}) {
    if (rest.starts_with(code)) {
      out.EndPage(end);
      return code.size() + LineEndAt(rest.substr(code.size()));
    }
  }
  return 0;
}

}  // namespace

Display ReadDisplay(std::string_view bytes) {
  DisplayBuilder out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '@') {
      if (const std::size_t taken = TakeCode(bytes.substr(i), out)) {
        i += taken;
        continue;
      }
    }
    ++i;
    switch (b) {
      case 0x07:  // BEL sounds; nothing shows
        break;
      case 0x08:
        out.Backspace();
        break;
      case 0x09:
        out.Tab();
        break;
      case 0x0A:
        out.LineFeed();
        break;
      case 0x0C:  // a form feed clears the screen, as @CLS@ does
        out.EndPage(PageEnd::Clear);
        i += LineEndAt(bytes.substr(i));
        break;
      case 0x0D:
        out.CarriageReturn();
        break;
      case 0x1A:  // DOS's end-of-file mark: what follows is not shown
        return out.Finish();
      default:
        out.Glyph(b);
        break;
    }
  }
  return out.Finish();
}
