/*
 * Compares the screen model with coloured pieces and flattens rows into plain text for tests.
 * ExpectRow leaves the written part to ExpectPieces and checks the blanks after it itself. The
 * text helpers differ in when they cut trailing blanks: PlainText and WrappedRows do it row by
 * row, ScreenLine once after joining.
 */
#include "testing/screen_rows.h"

#include <gtest/gtest.h>

#include <cstdio>

const Row kProgramName = {{"V", 1}, {"a", 9}, {"ndrell ", 8}};
const Row kBanner = {{"V", 1}, {"a", 9}, {"ndrell ", 8}, {"v2.0", 7}};

std::string FiveColumns(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%5d", n);
  return text;
}

int ShownRecordNumber(const std::string& progressRow) {
  // "Processing User Number " is 23 columns; the number takes 5.
  return std::stoi(progressRow.substr(23, 5));
}

void ExpectPieces(const Screen& screen, int x, int y, const Row& pieces) {
  SCOPED_TRACE("row " + std::to_string(y));
  for (const Piece& piece : pieces) {
    for (char c : piece.text) {
      // Each byte takes one column. A failed assertion leaves only this function, so ExpectRow
      // still goes on to its own loop.
      ASSERT_LE(x, Screen::kColumns) << "\"" << piece.text << "\"";
      const Cell& cell = screen.At(x, y);
      // The cast keeps bytes from 128 up from turning negative where char is signed.
      EXPECT_EQ(cell.ch, static_cast<unsigned char>(c))
          << "column " << x << " of \"" << piece.text << "\"";
      EXPECT_EQ(cell.colour, piece.colour) << "column " << x;
      EXPECT_EQ(cell.blink, piece.blink) << "column " << x;
      ++x;
    }
  }
}

void ExpectRow(const Screen& screen, int y, const Row& row) {
  ExpectPieces(screen, 1, y, row);
  int x = 1;
  for (const Piece& piece : row) x += static_cast<int>(piece.text.size());
  for (; x <= Screen::kColumns; ++x) {
    EXPECT_EQ(screen.At(x, y).ch, ' ') << "row " << y << ", column " << x;
  }
}

std::string PlainText(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (const Piece& piece : row) line += piece.text;
    // For a row of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + '\n';
  }
  return text;
}

std::string WrappedRows(const std::string& line) {
  std::string rows;
  // 85 characters make rows of 80 and 5; an empty line makes no row at all.
  for (std::size_t at = 0; at < line.size(); at += Screen::kColumns) {
    std::string row = line.substr(at, Screen::kColumns);
    row.erase(row.find_last_not_of(' ') + 1);
    rows += row + '\n';
  }
  return rows;
}

std::string ScreenLine(const Screen& screen, int y, int count) {
  std::string line;
  // Joining before trimming keeps blanks that fall at the end of a wrapped row inside the line.
  for (int i = 0; i < count; ++i) line += screen.RowBytes(y + i);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}
