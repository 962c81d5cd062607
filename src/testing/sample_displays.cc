/*
 * Supplies two display files to test a viewer with, and what should be seen of each. The bulletin
 * comes from a program run in the constructor, the palette display from a string of CP437 bytes
 * and colour codes, while the expected rows of both are typed out here in UTF-8. The helpers lay
 * out such rows and read nothing from the displays, so a wrong file cannot make its own
 * expectation agree. A change to the users or the string therefore needs the same change in the
 * expected rows.
 */
#include "testing/sample_displays.h"

#include <gtest/gtest.h>

#include "testing/headless_run.h"
#include "testing/user_file_builder.h"

namespace {

constexpr int kFrame = 11;    // @X0B
constexpr int kHeading = 15;  // @X0F
constexpr int kName = 10;     // @X0A
constexpr int kValue = 14;    // @X0E
constexpr int kBlank = -1;

// Repeats a string and not a char, as "─" is three bytes in UTF-8 and the fill constructor of
// std::string takes a single char.
std::string Times(int n, const std::string& piece) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Three runs of 25 and four corner or joint glyphs make 79 columns, as wide as HeadingRow and
// BoardRow.
Row Rule(const char* left, const char* join, const char* right) {
  const std::string line = Times(25, "─");
  return {{left + line + join + line + join + line + right, kFrame}};
}

Row HeadingLine() {
  return {{std::string(13, ' '), kBlank}, {"Top 15 Users ", 15}, {"v2.0", 7}};
}

// A column heading: the bar and the spaces before the name in the frame's
// colour, the name and the spaces after it in the heading colour.
Row HeadingRow(const std::string (&names)[3]) {
  Row row;
  for (const std::string& name : names) {
    // Centred in 25 columns, the odd space on the right.
    const int before = (25 - static_cast<int>(name.size())) / 2;
    // For "Messages" this is 9 after 8 before, as 17 / 2 rounds down. A name over 25 bytes would
    // make it negative, and the cast below a huge length.
    const int after = 25 - before - static_cast<int>(name.size());
    row.push_back(
        {"│" + std::string(static_cast<std::size_t>(before), ' '), kFrame});
    row.push_back(
        {name + std::string(static_cast<std::size_t>(after), ' '), kHeading});
  }
  row.push_back({"│", kFrame});
  return row;
}

struct Entry {
  std::string name;
  std::string value;
};

Row BoardRow(const Entry (&cells)[3]) {
  Row row;
  for (std::size_t c = 0; c < 3; ++c) {
    row.push_back({c == 0 ? "│ " : " │ ", kFrame});
    row.push_back({cells[c].name, kName});
    // A cell has 18 columns for the name and 5 for the value. The subtraction is unsigned, so a
    // name must not exceed 18 bytes; one cut to 17 leaves a single blank.
    row.push_back({std::string(18 - cells[c].name.size(), ' '), kBlank});
    row.push_back({cells[c].value, kValue});
  }
  row.push_back({" │", kFrame});
  return row;
}

// A page of the bulletin: the heading line, the table with its headings
// and fifteen rows; the boards' entries best first, the rest empty.
std::vector<Row> BulletinPage(const std::string (&headings)[3],
                              const std::vector<Entry> (&boards)[3],
                              const std::string (&empty)[3]) {
  std::vector<Row> rows = {HeadingLine(), Rule("┌", "┬", "┐"),
                           HeadingRow(headings), Rule("├", "┼", "┤")};
  for (std::size_t k = 0; k < 15; ++k) {
    Entry cells[3];
    for (std::size_t c = 0; c < 3; ++c) {
      cells[c] = k < boards[c].size() ? boards[c][k] : Entry{"", empty[c]};
    }
    rows.push_back(BoardRow(cells));
  }
  rows.push_back(Rule("└", "┴", "┘"));
  return rows;
}

}  // namespace

std::string RowText(const Row& row) {
  std::string text = PlainText({row});
  text.pop_back();
  return text;
}

std::vector<Piece> CellsOf(const Row& row) {
  std::vector<Piece> cells;
  for (const Piece& piece : row) {
    for (std::size_t i = 0; i < piece.text.size();) {
      std::size_t length = 1;
      // Bytes of the form 10xxxxxx continue a UTF-8 character and join the byte before them: "█"
      // is three bytes and becomes one piece.
      while (i + length < piece.text.size() &&
             (static_cast<unsigned char>(piece.text[i + length]) & 0xC0) ==
                 0x80) {
        ++length;
      }
      cells.push_back(
          {piece.text.substr(i, length), piece.colour, piece.blink});
      i += length;
    }
  }
  return cells;
}

GeneratedBulletin::GeneratedBulletin() {
  bbs_.WriteConfig({});
  UserFileBuilder users;
  // A user whose field is left out is missing from that board in the expected rows: the first has
  // no messages. The third name is longer than the 17 characters shown, and 2500 kilobytes read as
  // 2.5.
  users
      .Add({.name = "ALICE ANDERSON",
            .calls = 30,
            .uploads = 4,
            .downloads = 9,
            .kbUploaded = 2500,
            .kbDownloaded = 10000})
      .Add({.name = "BOB BAKER",
            .calls = 12,
            .uploads = 7,
            .downloads = 1,
            .kbDownloaded = 2500,
            .messages = 40})
      .Add({.name = "CAROLINE CHRISTIANSEN",
            .calls = 5,
            .downloads = 5,
            .kbUploaded = 100000,
            .messages = 3});
  bbs_.WriteUsers(users);
  const ProcessResult run = RunHeadless(bbs_.Run());
  EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
}

std::vector<Row> ExpectedBulletinRows() {
  const std::string alice = "ALICE ANDERSON";
  const std::string bob = "BOB BAKER";
  const std::string caroline = "CAROLINE CHRISTIA";  // cut to 17
  std::vector<Row> rows = {{}};  // the line of the prompt switches
  for (Row& row :
       BulletinPage({"Calls", "Uploads", "Downloads"},
                    {{{alice, "   30"}, {bob, "   12"}, {caroline, "    5"}},
                     {{bob, "    7"}, {alice, "    4"}},
                     {{alice, "    9"}, {caroline, "    5"}, {bob, "    1"}}},
                    {"    0", "    0", "    0"})) {
    rows.push_back(std::move(row));
  }
  rows.push_back({});  // the line of the closing colour code
  for (Row& row : BulletinPage({"Messages", "Megs Uploaded", "Megs Downloaded"},
                               {{{bob, "   40"}, {caroline, "    3"}},
                                {{caroline, "100.0"}, {alice, "  2.5"}},
                                {{alice, " 10.0"}, {bob, "  2.5"}}},
                               {"    0", "  0.0", "  0.0"})) {
    rows.push_back(std::move(row));
  }
  return rows;
}

const std::string kPaletteDisplay = [] {
  const char* hex = "0123456789ABCDEF";
  std::string file = "@X07Palette\r\n";
  // The first digit after @X is the background, the second the foreground: c = 10 gives @X0A
  // before two full blocks (0xDB).
  for (int c = 0; c < 16; ++c) file += std::string("@X0") + hex[c] + "\xDB\xDB";
  file += "\r\n";
  // Backgrounds stop at 7, as the high bit of this digit means blink: @X8E on the next line is
  // blinking yellow.
  for (int c = 0; c < 8; ++c) file += std::string("@X") + hex[c] + "7  ";
  file += "\r\n@X8E\xDB\xDB@X07 blinks\r\n";
  file += "<&> \x01\x02\x03 \xB0\xB1\xB2 \x8E\x81\xE1 \xFF|\r\n";
  file += "@PAUSE@\r\n@X1FSecond page on blue\r\n";
  return file;
}();

std::vector<Row> ExpectedPaletteRows() {
  Row foregrounds;
  for (int c = 0; c < 16; ++c) foregrounds.push_back({"██", c});
  return {{{"Palette", 7}},
          foregrounds,
          {{std::string(16, ' '), kBlank}},
          {{"██", 14, true}, {" blinks", 7}},
          {{"<&> ☺☻♥ ░▒▓ Äüß \u00A0|", 7}},
          {{"Second page on blue", 15}}};
}

// Colour 6 is brown, 0xAA5500, where the pattern of the others would give 0xAAAA00.
const unsigned kVgaPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                                  0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::string TextOfPages(const std::vector<Row>& rows, int pageOneRows) {
  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows count from 0, so with pageOneRows 5 the form feed goes before the sixth row.
    if (r == static_cast<std::size_t>(pageOneRows)) text += "\f\n";
    text += RowText(rows[r]) + "\n";
  }
  return text;
}
