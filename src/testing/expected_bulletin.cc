/*
 * Builds the bulletin bytes that tests expect from pictures of its lines, and describes where
 * actual bytes depart from them. ExpectedEmptyLines lays out the whole bulletin with empty boards;
 * the two Calls builders replace rows of it by index and join the result. The pictures pass
 * through FromPicture, which puts in colour codes and CP437 bytes, so the row indexes and column
 * widths here must stay in step with the layout.
 */
#include "testing/expected_bulletin.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "testing/screen_rows.h"

namespace {

// The rules and heading rows of the two pages, as they look.
constexpr std::string_view kTopRule =
    "{F}┌─────────────────────────┬─────────────────────────┬────────────────"
    "─────────┐";
constexpr std::string_view kMiddleRule =
    "{F}├─────────────────────────┼─────────────────────────┼────────────────"
    "─────────┤";
constexpr std::string_view kBottomRule =
    "{F}└─────────────────────────┴─────────────────────────┴────────────────"
    "─────────┘";
constexpr std::string_view kHeadingsPage1 =
    "{F}│          {H}Calls          {F}│         {H}Uploads         "
    "{F}│        {H}Downloads        {F}│";
constexpr std::string_view kHeadingsPage2 =
    "{F}│        {H}Messages         {F}│      {H}Megs Uploaded      "
    "{F}│     {H}Megs Downloaded     {F}│";
// A cell is a space, 18 columns of name, 5 of value and a space: 25 columns, as wide as a segment
// of the rules. The marks take no columns on the screen.
constexpr std::string_view kEmptyRowPage1 =
    "{F}│ {N}                  {V}    0{F} │ {N}                  {V}    0"
    "{F} │ {N}                  {V}    0{F} │";
constexpr std::string_view kEmptyRowPage2 =
    "{F}│ {N}                  {V}    0{F} │ {N}                  {V}  0.0"
    "{F} │ {N}                  {V}  0.0{F} │";
// These colour codes are literal text, not marks, so the configured codes do not change this line.
constexpr std::string_view kHeadingLine =
    "             @X0FTop 15 Users @X07v2.0";

// Each picture character takes three bytes in UTF-8 and becomes a single CP437 byte.
const std::pair<std::string_view, char> kBoxBytes[] = {
    {"─", '\xC4'}, {"│", '\xB3'}, {"┌", '\xDA'}, {"┐", '\xBF'},
    {"└", '\xC0'}, {"┘", '\xD9'}, {"┬", '\xC2'}, {"┴", '\xC1'},
    {"├", '\xC3'}, {"┤", '\xB4'}, {"┼", '\xC5'},
};

std::string Line(std::string_view picture, const ExpectedCodes& codes) {
  return FromPicture(picture, codes) + "\r\n";
}

std::string Hex(std::string_view bytes, std::size_t from, std::size_t count) {
  std::string out;
  char piece[4];
  // The end is clamped to the bytes there are, so a dump near the end is shorter and one that
  // starts at the end is empty.
  for (std::size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
    // Two digits, a space and the NUL fill `piece`. Without the cast a byte such as C4 could be
    // sign-extended and print as more than two digits.
    std::snprintf(piece, sizeof piece, "%02X ",
                  static_cast<unsigned char>(bytes[i]));
    out += piece;
  }
  return out;
}

}  // namespace

std::string FromPicture(std::string_view picture, const ExpectedCodes& codes) {
  const std::pair<std::string_view, const std::string*> marks[] = {
      {"{F}", &codes.frame},
      {"{H}", &codes.heading},
      {"{N}", &codes.name},
      {"{V}", &codes.value}};
  std::string out;
  std::size_t i = 0;
  while (i < picture.size()) {
    bool matched = false;
    // The loop goes on after a match, so adjacent marks in this order, such as {F}{H}, can go in
    // one pass. `i` then is at most the picture's size, where substr still gives an empty view.
    for (const auto& [mark, code] : marks) {
      if (picture.substr(i, mark.size()) == mark) {
        out += *code;
        i += mark.size();
        matched = true;
      }
    }
    for (const auto& [glyph, byte] : kBoxBytes) {
      // A glyph right after a mark waits for the next pass, since `matched` is already set.
      if (!matched && picture.substr(i, glyph.size()) == glyph) {
        out += byte;
        i += glyph.size();
        matched = true;
      }
    }
    if (!matched) out += picture[i++];
  }
  return out;
}

std::vector<std::string> ExpectedEmptyLines(const ExpectedCodes& codes) {
  std::vector<std::string> lines;
  // A page: the heading line, then the table with its headings and fifteen
  // empty rows.
  auto page = [&](std::string_view headings, std::string_view emptyRow) {
    lines.push_back(Line(kHeadingLine, codes));
    lines.push_back(Line(kTopRule, codes));
    lines.push_back(Line(headings, codes));
    lines.push_back(Line(kMiddleRule, codes));
    for (int k = 0; k < 15; ++k) lines.push_back(Line(emptyRow, codes));
    lines.push_back(Line(kBottomRule, codes));
  };
  // The indexes count from here: 0 is this line, 1 to 4 are the first page's heading line, top
  // rule, headings and middle rule, 5 to 19 its board rows and 20 its bottom rule. The second page
  // starts at 23 and this closing code is followed at the end by element 43.
  lines.push_back("@MOREOFF@@BREAKON@\r\n");
  page(kHeadingsPage1, kEmptyRowPage1);
  lines.push_back("@X0F\r\n");
  lines.push_back("@PAUSE@\r\n");
  page(kHeadingsPage2, kEmptyRowPage2);
  lines.push_back("@MOREON@");
  return lines;
}

std::string ExpectedCallsBulletin(int last) {
  std::vector<std::string> lines = ExpectedEmptyLines();
  for (int k = 0; k < 15; ++k) {
    // With `last` 20, element 5 becomes USER 20 with 20 calls and element 19 becomes USER 6 with
    // 6.
    lines[static_cast<std::size_t>(5 + k)] = ExpectedBoardRow(
        {"USER " + std::to_string(last - k), FiveColumns(last - k)},
        {"", "    0"}, {"", "    0"});
  }
  return Joined(lines);
}

std::string ExpectedBulletinWithCalls(const std::vector<ExpectedCell>& calls) {
  std::vector<std::string> lines = ExpectedEmptyLines();
  for (std::size_t k = 0; k < calls.size(); ++k) {
    // At most fifteen cells fit, because element 20 is the bottom rule.
    lines[5 + k] = ExpectedBoardRow(calls[k], {"", "    0"}, {"", "    0"});
  }
  return Joined(lines);
}

std::string ExpectedBoardRow(const ExpectedCell& first,
                             const ExpectedCell& second,
                             const ExpectedCell& third,
                             const ExpectedCodes& codes) {
  std::string picture = "{F}│";
  for (const ExpectedCell* cell : {&first, &second, &third}) {
    // printf pads the name to 18 columns and leaves a longer one whole.
    char name[64];
    std::snprintf(name, sizeof name, "%-18s", cell->name.c_str());
    // The name becomes part of the picture, so marks and box characters in it are converted too.
    picture += " {N}" + std::string(name) + "{V}" + cell->value + "{F} │";
  }
  return Line(picture, codes);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line;
  return bytes;
}

std::string HexDiff(std::string_view expected, std::string_view actual) {
  if (expected == actual) return "";
  // The four-iterator form stops at the end of the shorter text. When one text is the beginning of
  // the other, the difference is therefore at the shorter one's size.
  const auto e = std::mismatch(expected.begin(), expected.end(), actual.begin(),
                               actual.end())
                     .first;
  const std::size_t at = static_cast<std::size_t>(e - expected.begin());
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(expected.begin(), e, '\n'));
  // Both dumps start up to 16 bytes before the difference: at byte 100 they cover 84 to 131. At
  // byte 5 they start at 0, as the unsigned subtraction would wrap.
  const std::size_t from = at >= 16 ? at - 16 : 0;
  return "sizes " + std::to_string(expected.size()) + " and " +
         std::to_string(actual.size()) + "; first difference at byte " +
         std::to_string(at) + " (line " + std::to_string(line) + ")\n" +
         "expected from byte " + std::to_string(from) + ": " +
         Hex(expected, from, 48) + "\n" + "actual   from byte " +
         std::to_string(from) + ": " + Hex(actual, from, 48);
}
