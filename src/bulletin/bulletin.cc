#include "bulletin/bulletin.h"

#include <array>
#include <new>
#include <string>

#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "console/colour.h"
#include "console/program_name.h"
#include "console/run_end.h"
#include "numbers/number_text.h"
#include "platform/ascii_case.h"
#include "platform/path_reason.h"
#include "platform/replace_file.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kBar = '\xB3';
// Each of the three columns is this wide between its bars.
constexpr std::size_t kColumnWidth = 25;
// A name and its fill make this many columns; names have at most 17.
constexpr std::size_t kNameField = 18;
constexpr int kValueWidth = 5;

// The line above each page's table: 13 spaces, "Top 15 Users " and the
// version, in colour codes of its own, not the configured ones.
std::string HeadingLine() {
  std::string line = "             @X0FTop 15 Users @X07";
  line += kVersion;
  line += kLineEnd;
  return line;
}

// A rule across the three columns: 79 characters.
std::string Rule(char left, char join, char right) {
  const std::string line(kColumnWidth, '\xC4');
  return left + line + join + line + join + line + right;
}

// The spaces that follow a display name in its field.
std::string NameFill(std::string_view name) {
  return std::string(name.size() < kNameField ? kNameField - name.size() : 0,
                     ' ');
}

// One board's cell texts for a page: its heading, and the display name and
// the value text of each of its fifteen rows.
struct Column {
  std::string_view heading;
  std::array<std::string, 15> names;
  std::array<std::string, 15> values;
};

// The column of `board` under `heading`, each value as `valueText` gives
// it.
template <typename Value, typename ValueText>
Column MakeColumn(std::string_view heading, const Board<Value>& board,
                  ValueText valueText) {
  Column column{heading, {}, {}};
  for (std::size_t k = 0; k < board.size(); ++k) {
    column.names[k] = board[k].name;
    column.values[k] = valueText(board[k].value);
  }
  return column;
}

std::string CountText(std::int32_t count) {
  return IntegerFieldText(count, kValueWidth);
}

std::string MegabytesText(Real megabytes) {
  return RealFieldText(megabytes, kValueWidth, 1);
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
    // Centred in its column, the odd space on the right.
    const std::size_t left = (kColumnWidth - column.heading.size()) / 2;
    const std::size_t right = kColumnWidth - column.heading.size() - left;
    out += s.frameColour;
    out += kBar;
    out.append(left, ' ');
    out += s.headingColour;
    out += column.heading;
    out.append(right, ' ');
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
  out += HeadingLine();
  AppendRuleLine(out, s, '\xDA', '\xC2', '\xBF');
  AppendHeadingRow(out, s, columns);
  AppendRuleLine(out, s, '\xC3', '\xC5', '\xB4');
  for (std::size_t k = 0; k < 15; ++k) AppendBoardRow(out, s, columns, k);
  AppendRuleLine(out, s, '\xC0', '\xC1', '\xD9');
}

// What failed and why, for standard error: "creating
// /home/bbs/text/TOP15.BBS: Read-only file system".
std::string FailureWords(const ReplaceResult& result) {
  return result.step + " " + AbsolutePath(result.file) + ": " +
         FailureAnswer(result);
}

}  // namespace

std::string BuildBulletin(const Settings& settings, const Boards& boards) {
  std::string out = "@MOREOFF@@BREAKON@\r\n";
  AppendPage(out, settings,
             {MakeColumn("Calls", boards.calls, CountText),
              MakeColumn("Uploads", boards.uploads, CountText),
              MakeColumn("Downloads", boards.downloads, CountText)});
  out += "@X0F\r\n@PAUSE@\r\n";
  AppendPage(
      out, settings,
      {MakeColumn("Messages", boards.messages, CountText),
       MakeColumn("Megs Uploaded", boards.megsUploaded, MegabytesText),
       MakeColumn("Megs Downloaded", boards.megsDownloaded, MegabytesText)});
  out += "@MOREON@";
  return out;
}

namespace {

// Replaces the bulletin and says how it went.  `committed` is set at the
// point of no return.
void ReplaceAndReport(Console& console, const Settings& settings,
                      const Boards& boards, const WriteCall& write,
                      bool& committed) {
  // The rename is the commit: a stop before it abandons the run with the
  // old bulletin as it was, and after it the run goes on to its "Done.".
  const ReplaceResult result =
      ReplaceFile(FindDosReplaceTarget(settings.bulletinPath),
                  BuildBulletin(settings, boards), write, [&] {
                    committed = console.HoldStops();
                    return committed;
                  });
  switch (result.outcome) {
    case ReplaceOutcome::Replaced:
    case ReplaceOutcome::ReplacedNotFlushed:
      break;
    case ReplaceOutcome::CannotCreate:
      ReportFatalError(console, FatalError::BulletinNotCreated, settings,
                       "cannot create the bulletin: " + FailureWords(result));
    case ReplaceOutcome::WriteFailed:
      ReportFileFailure(console, FailedIo::kWriting,
                        result.diskFull || result.attributeLost
                            ? kDiskFullFailure
                            : result.error,
                        result.step, result.file, FailureAnswer(result));
    case ReplaceOutcome::Abandoned:
      // The console ends the stopped run at this operation.
      console.SetColour(colour::kLightGrey);
      throw RunEnd{kExitAborted};
  }

  console.SetColour(colour::kLightMagenta);
  console.WriteText("Done.");
  console.EndLine();
  const bool notFlushed = result.outcome == ReplaceOutcome::ReplacedNotFlushed;
  if (notFlushed) {
    // Not a failure of the run: the new bulletin is what the BBS shows.
    std::string what = result.step + " " + result.file +
                       " failed: " + FailureAnswer(result) + ".";
    what[0] = AsciiUpper(what[0]);
    console.SetColour(colour::kLightGrey);
    console.WriteText(what);
    console.EndLine();
    console.WriteText(
        "The new bulletin is in place; a crash before the disk catches up "
        "may undo it.");
    console.EndLine();
  }
  console.SetColour(colour::kLightGrey);
  console.WriteChar(' ');
  console.EndLine();
  if (notFlushed) {
    throw RunEnd{kExitBulletinWritten, true,
                 FailureWords(result) +
                     "; the new bulletin is in place, but a crash before the "
                     "disk catches up may undo it"};
  }
}

}  // namespace

void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards, const WriteCall& write) {
  console.SetColour(colour::kWhite);
  console.WriteText("Creating ");
  console.SetColour(colour::kLightCyan);
  console.WriteText(settings.bulletinPath);
  console.SetColour(colour::kWhite);
  console.WriteText("...");
  // On the screen before the disk is touched: a slow write or sync must
  // not leave the operator looking at the walk's last line.
  console.Flush();

  bool committed = false;
  try {
    ReplaceAndReport(console, settings, boards, write, committed);
  } catch (const std::bad_alloc&) {
    // Memory ran out.  Before the rename the old bulletin is as it was and
    // the run fails; after it the new bulletin is in place and the run has
    // done its work, whatever it could no longer show.
    if (!committed) throw;
    throw RunEnd{kExitBulletinWritten};
  }
}
