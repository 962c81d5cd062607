#include "bulletin/bulletin.h"

#include <array>
#include <cstring>
#include <optional>

#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "numbers/number_text.h"
#include "platform/dos_path.h"
#include "platform/replace_file.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kBar = '\xB3';
// A name and its fill make this many columns; names have at most 17.
constexpr std::size_t kNameField = 18;
constexpr int kValueWidth = 5;

// The 13 spaces, "Top 15 Users " and "v2.0" above each page's table; its
// colour codes are fixed, not configured.
constexpr std::string_view kHeadingLine =
    "             @X0FTop 15 Users @X07v2.0\r\n";

// A rule across the three columns: 79 characters, each column 25 wide.
std::string Rule(char left, char join, char right) {
  const std::string line(25, '\xC4');
  return left + line + join + line + join + line + right;
}

// One board's cell texts for a page: the display name and the value text of
// each of its fifteen rows.
struct Column {
  std::size_t barSpaces;
  std::string_view heading;
  std::size_t headingSpaces;  // after the heading, to fill its 26 columns
  std::array<std::string, 15> names;
  std::array<std::string, 15> values;
};

Column CountColumn(std::size_t barSpaces, std::string_view heading,
                   std::size_t headingSpaces,
                   const Board<std::int32_t>& board) {
  Column column{barSpaces, heading, headingSpaces, {}, {}};
  for (std::size_t k = 0; k < board.size(); ++k) {
    column.names[k] = board[k].name;
    column.values[k] = IntegerFieldText(board[k].value, kValueWidth);
  }
  return column;
}

Column MegsColumn(std::size_t barSpaces, std::string_view heading,
                  std::size_t headingSpaces, const Board<Real>& board) {
  Column column{barSpaces, heading, headingSpaces, {}, {}};
  for (std::size_t k = 0; k < board.size(); ++k) {
    column.names[k] = board[k].name;
    column.values[k] = RealFieldText(board[k].value, kValueWidth, 1);
  }
  return column;
}

void AppendRuleLine(std::string& out, const Settings& s, char left, char join,
                    char right) {
  out += s.frameColour;
  out += Rule(left, join, right);
  out += kLineEnd;
}

void AppendHeadingRow(std::string& out, const Settings& s,
                      const std::array<Column, 3>& columns) {
  for (const Column& column : columns) {
    out += s.frameColour;
    out += kBar;
    out.append(column.barSpaces, ' ');
    out += s.headingColour;
    out += column.heading;
    out.append(column.headingSpaces, ' ');
  }
  out += s.frameColour;
  out += kBar;
  out += kLineEnd;
}

void AppendBoardRow(std::string& out, const Settings& s,
                    const std::array<Column, 3>& columns, std::size_t k) {
  out += s.frameColour;
  out += kBar;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) {
      out += s.frameColour;
      out += " \xB3";
    }
    out += ' ';
    out += s.nameColour;
    out += columns[c].names[k];
    out += NameFill(columns[c].names[k]);
    out += s.valueColour;
    out += columns[c].values[k];
  }
  out += s.frameColour;
  out += " \xB3";
  out += kLineEnd;
}

// The heading line, the table and its rules of one page.
void AppendPage(std::string& out, const Settings& s,
                const std::array<Column, 3>& columns) {
  out += kHeadingLine;
  AppendRuleLine(out, s, '\xDA', '\xC2', '\xBF');
  AppendHeadingRow(out, s, columns);
  AppendRuleLine(out, s, '\xC3', '\xC5', '\xB4');
  for (std::size_t k = 0; k < 15; ++k) AppendBoardRow(out, s, columns, k);
  AppendRuleLine(out, s, '\xC0', '\xC1', '\xD9');
}

// "Runtime error" words for a write that failed: what was done, to which
// file, and what the system said.
std::string FailureWords(const ReplaceResult& result) {
  std::string words = result.step + " " + result.file + ": ";
  if (result.error != 0) return words + std::strerror(result.error);
  return words + "the disk took only part of the bytes";
}

}  // namespace

std::string NameFill(std::string_view name) {
  return std::string(name.size() < kNameField ? kNameField - name.size() : 0,
                     ' ');
}

std::string BuildBulletin(const Settings& settings, const Boards& boards) {
  std::string out = "@MOREOFF@@BREAKON@\r\n";
  AppendPage(out, settings,
             {CountColumn(10, "Calls", 10, boards.calls),
              CountColumn(9, "Uploads", 9, boards.uploads),
              CountColumn(8, "Downloads", 8, boards.downloads)});
  out += "@X0F\r\n@PAUSE@\r\n";
  AppendPage(out, settings,
             {CountColumn(8, "Messages", 9, boards.messages),
              MegsColumn(6, "Megs Uploaded", 6, boards.megsUploaded),
              MegsColumn(5, "Megs Downloaded", 5, boards.megsDownloaded)});
  out += "@MOREON@";
  return out;
}

void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards, const WriteCall& write) {
  console.SetColour(15);
  console.WriteText("Creating ");
  console.SetColour(11);
  console.WriteText(settings.bulletinPath);
  console.SetColour(15);
  console.WriteText("...");

  const std::optional<std::string> file =
      ResolveForCreate(settings.bulletinPath);
  if (!file) {
    ReportFatalError(console, FatalError::BulletinNotCreated, settings);
  }
  const ReplaceResult result =
      ReplaceFile(*file, BuildBulletin(settings, boards), write);
  if (result.outcome == ReplaceOutcome::CannotCreate) {
    ReportFatalError(console, FatalError::BulletinNotCreated, settings);
  }
  if (result.outcome == ReplaceOutcome::WriteFailed) {
    ReportRuntimeFailure(console,
                         result.diskFull ? kDiskFullFailure : result.error,
                         FailureWords(result));
  }

  console.SetColour(13);
  console.WriteText("Done.");
  console.EndLine();
  console.SetColour(7);
  console.WriteChar(' ');
  console.EndLine();
}
