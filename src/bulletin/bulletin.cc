#include "bulletin/bulletin.h"

#include <array>
#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/bulletin_boards.h"
#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "console/colour.h"
#include "console/program_name.h"
#include "console/run_end.h"
#include "numbers/number_text.h"
#include "platform/ascii_case.h"
#include "platform/dos_path.h"
#include "platform/path_walk.h"
#include "platform/replace_file.h"
#include "platform/same_entry.h"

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

// One board's cell texts: its heading, and the display name and the value
// text of each of its fifteen rows.
struct Column {
  std::string_view heading;
  std::array<std::string, kBoardRows> names;
  std::array<std::string, kBoardRows> values;
};

template <typename Value>
Column MakeColumn(std::string_view heading, const Board<Value>& board) {
  Column column{heading, {}, {}};
  for (std::size_t k = 0; k < board.size(); ++k) {
    column.names[k] = board[k].name;
    column.values[k] = ValueText(board[k].value);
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
  for (std::size_t k = 0; k < kBoardRows; ++k) {
    AppendBoardRow(out, s, columns, k);
  }
  AppendRuleLine(out, s, '\xC0', '\xC1', '\xD9');
}

}  // namespace

std::string FailureWords(const ReplaceResult& result) {
  return FailureWords(result, AbsolutePath(result.path));
}

std::string BulletinFailureWords(const Settings& settings,
                                 const ReplaceResult& result) {
  // Such a name is never looked up, so no system call has an answer.
  if (!SplitDosPath(settings.bulletinPath, settings.drives)) {
    return settings.bulletinPath + ": " + FailureAnswer(result);
  }
  return FailureWords(result);
}

std::string NotCreatedReason(const Settings& settings,
                             const ReplaceResult& result) {
  return "cannot create the bulletin: " +
         BulletinFailureWords(settings, result);
}

std::string ShownBoardsPath(const std::string& path) {
  return path == "-" ? std::string("/dev/stdout") : path;
}

std::string BoardsFileFailureWords(const std::string& path,
                                   const ReplaceResult& result) {
  if (result.refused) return FailureWords(result, AbsolutePath(result.path));
  // Where the walk stopped at the file itself, its name has been said.
  if (AbsolutePath(result.path) == AbsolutePath(ShownBoardsPath(path))) {
    return FailureAnswer(result);
  }
  return FailureWords(result);
}

std::string ValueText(std::int32_t count) {
  return IntegerFieldText(count, kValueWidth);
}

std::string ValueText(Real megabytes) {
  return RealFieldText(megabytes, kValueWidth, 1);
}

std::string BuildBulletin(const Settings& settings, const Boards& boards) {
  // The six columns in the bulletin's order, three a page.
  std::array<Column, 6> columns;
  std::size_t c = 0;
  ForEachBulletinBoard(
      [&](std::string_view, std::string_view heading, auto member, auto) {
        columns[c++] = MakeColumn(heading, boards.*member);
      });
  std::string out = "@MOREOFF@@BREAKON@\r\n";
  AppendPage(out, settings, {columns[0], columns[1], columns[2]});
  out += "@X0F\r\n@PAUSE@\r\n";
  AppendPage(out, settings, {columns[3], columns[4], columns[5]});
  out += "@MOREON@";
  return out;
}

namespace {

// Ends the run for a replacement that failed, of the bulletin or of the
// boards' file: fatal error 5 for a bulletin that cannot be created, a
// runtime failure for anything else.
[[noreturn]] void EndForFailure(Console& console, const Settings& settings,
                                const ReplaceResult& result, bool bulletin) {
  if (bulletin && result.outcome == ReplaceOutcome::CannotCreate) {
    ReportFatalError(console, FatalError::BulletinNotCreated, settings,
                     NotCreatedReason(settings, result));
  }
  ReportRuntimeFailure(
      console, FailedIo::Writing,
      result.diskFull || result.attributeLost ? kDiskFullFailure : result.error,
      FailureWords(result, result.path), FailureWords(result));
}

// Which of the files the run only reads `target` is, as their walks found
// them: the configuration file or the user file.  Null when neither.
const char* ReadFileAt(const Settings& settings, const WalkedPath& target,
                       const std::shared_ptr<const struct stat>& userFile) {
  if (!target.ended()) return nullptr;
  if (settings.configEntry && IsFileAt(target, *settings.configEntry)) {
    return "the configuration file";
  }
  if (userFile && IsFileAt(target, *userFile)) return "the user file";
  return nullptr;
}

// What the boards' file would overwrite that the run must not: the
// bulletin, whose rename would then replace the boards' file, or the files
// the run only reads (a slip of the command line).  Null when none.
const char* ProtectedFileAt(
    const Settings& settings, const WalkedPath& bulletin,
    const WalkedPath& boards,
    const std::shared_ptr<const struct stat>& userFile) {
  if (!boards.ended()) return nullptr;
  if (bulletin.ended() && SameEntry(bulletin, boards)) return "the bulletin";
  return ReadFileAt(settings, boards, userFile);
}

// Ends the run before anything is written where `target`, a file the run
// writes, is `file`, one it must not replace.
void RefuseProtected(Console& console, const WalkedPath& target,
                     const char* file) {
  if (file == nullptr) return;
  ReportFileFailure(
      console, FailedIo::Writing,
      {EINVAL, "writing", target.path,
       std::string("it is ") + file + ", which it cannot replace"});
}

// Ends the run when the boards' file is one the run must not replace.
void EndForProtectedFile(Console& console, const Settings& settings,
                         const WalkedPath& bulletin,
                         const BoardsFile& boardsFile,
                         const std::shared_ptr<const struct stat>& userFile) {
  if (const char* file = ProtectedFileAt(settings, bulletin,
                                         boardsFile.plan.target, userFile)) {
    ReportJsonNotCreated(
        console, ShownBoardsPath(boardsFile.path),
        std::string("it is ") + file + ", which it cannot replace");
  }
}

// Ends the run when the boards' file is not ready to be put in place: a
// file that cannot be created has a failure of its own, whatever else a
// runtime failure.
void EndForBoardsFileFailure(Console& console, const Settings& settings,
                             const std::string& path,
                             const ReplaceResult& ready) {
  if (ready.outcome == ReplaceOutcome::CannotCreate) {
    ReportJsonNotCreated(console, ShownBoardsPath(path),
                         BoardsFileFailureWords(path, ready));
  }
  if (ready.outcome != ReplaceOutcome::Replaced) {
    EndForFailure(console, settings, ready, false);
  }
}

// A file being put in place, and whether it is the bulletin.
struct Outgoing {
  FileReplacement* replacement;
  bool bulletin;
  // The boards' file as the command line named it.
  std::string jsonPath{};
};

// Ends the run for a file that failed on its way out: one that cannot be
// created there (a named pipe with no reader) as at the start.
[[noreturn]] void EndForOutgoing(Console& console, const Settings& settings,
                                 const Outgoing& file,
                                 const ReplaceResult& result) {
  if (!file.bulletin) {
    EndForBoardsFileFailure(console, settings, file.jsonPath, result);
  }
  EndForFailure(console, settings, result, file.bulletin);
}

// Replaces the bulletin, and the boards' file with it, and says how it
// went.  `committed` is set once both are in place.
void ReplaceAndReport(Console& console, const Settings& settings,
                      const Boards& boards, ReplacePlan bulletinPlan,
                      std::optional<BoardsFile>& boardsFile,
                      const std::shared_ptr<const struct stat>& userFile,
                      const WriteCall& write, bool& committed) {
  // A plan whose directory or file has changed since is made again.
  if (!bulletinPlan.StillHolds()) bulletinPlan = PlanBulletin(settings);
  if (boardsFile && !boardsFile->plan.StillHolds()) {
    boardsFile->plan = PlanBoardsFile(boardsFile->path).plan;
  }
  // Both files written and flushed, neither in place yet.
  const std::string bulletinBytes = BuildBulletin(settings, boards);
  // A line 4 that names the configuration file or the user file (through
  // a link, or a configuration named like a bulletin) must not cost it.
  RefuseProtected(console, bulletinPlan.target,
                  ReadFileAt(settings, bulletinPlan.target, userFile));
  if (boardsFile) {
    EndForProtectedFile(console, settings, bulletinPlan.target, *boardsFile,
                        userFile);
  }
  FileReplacement bulletin(std::move(bulletinPlan), bulletinBytes, write);
  if (bulletin.ready().outcome != ReplaceOutcome::Replaced) {
    EndForFailure(console, settings, bulletin.ready(), true);
  }
  std::optional<FileReplacement> boardsReplacement;
  std::vector<Outgoing> outgoing;
  if (boardsFile) {
    const std::string path = boardsFile->path;
    boardsReplacement.emplace(std::move(boardsFile->plan), boardsFile->bytes,
                              write);
    EndForBoardsFileFailure(console, settings, path,
                            boardsReplacement->ready());
    outgoing.push_back({&*boardsReplacement, false, path});
  }
  // The boards' file first and the bulletin last, however each is put in
  // place: a run that ends between the two leaves the new boards beside
  // the old bulletin, never the other way round.
  outgoing.push_back({&bulletin, true});

  // A stream (a pipe, a socket, a device) cannot be taken back once
  // written, and its reader may stop reading and never start again: it is
  // written before the point of no return, where a stop still ends the
  // run (at the console's next operation) with the files on disk as they
  // were.
  const WhileWaiting waiting = [&console] { console.Flush(); };
  std::vector<Outgoing> files;
  for (const Outgoing& file : outgoing) {
    if (!file.replacement->writesStream()) {
      files.push_back(file);
      continue;
    }
    const ReplaceResult result = file.replacement->Commit(waiting);
    if (result.outcome != ReplaceOutcome::Replaced) {
      EndForOutgoing(console, settings, file, result);
    }
  }
  committed = files.empty();

  // The point of no return: a stop before it abandons the run with the old
  // files as they were, and after it the run goes on to its "Done.".
  if (!console.HoldStops()) {
    // The console ends the stopped run at this operation.
    console.SetColour(colour::kLightGrey);
    throw RunEnd{kExitAborted};
  }
  // Every file written in place gets its room before any is committed, so
  // a full disk still stops the run with nothing changed.
  for (const Outgoing& file : files) {
    const ReplaceResult reserved = file.replacement->Reserve();
    if (reserved.outcome != ReplaceOutcome::Replaced) {
      EndForOutgoing(console, settings, file, reserved);
    }
  }
  std::optional<ReplaceResult> notFlushed;
  for (const Outgoing& file : files) {
    // The last commit puts the last file in place before it allocates
    // anything (it does only to say how it went), so memory running out
    // from its start on finds both files in place.
    committed = &file == &files.back();
    const ReplaceResult result = file.replacement->Commit();
    if (result.outcome == ReplaceOutcome::ReplacedNotFlushed) {
      if (!notFlushed) notFlushed = result;
    } else if (result.outcome != ReplaceOutcome::Replaced) {
      committed = false;
      EndForOutgoing(console, settings, file, result);
    }
  }

  console.SetColour(colour::kLightMagenta);
  console.WriteText("Done.");
  console.EndLine();
  if (notFlushed) {
    // Not a failure of the run: the new files are what readers see.
    std::string what = notFlushed->step + " " + notFlushed->path +
                       " failed: " + FailureAnswer(*notFlushed) + ".";
    what[0] = AsciiUpper(what[0]);
    console.SetColour(colour::kLightGrey);
    console.WriteText(what);
    console.EndLine();
    console.WriteText(
        boardsFile
            ? "The new files are in place; a crash before the disk catches "
              "up may undo them."
            : "The new bulletin is in place; a crash before the disk catches "
              "up may undo it.");
    console.EndLine();
  }
  console.SetColour(colour::kLightGrey);
  console.WriteChar(' ');
  console.EndLine();
  if (notFlushed) {
    throw RunEnd{kExitBulletinWritten, true,
                 FailureWords(*notFlushed) +
                     (boardsFile ? "; the new files are in place, but a crash "
                                   "before the disk catches up may undo them"
                                 : "; the new bulletin is in place, but a "
                                   "crash before the disk catches up may "
                                   "undo it")};
  }
}

}  // namespace

ReplacePlan PlanBulletin(const Settings& settings) {
  return PlanReplacement(WalkPath(settings.bulletinPath, PathSyntax::Dos,
                                  PathUse::Replace, settings.configAuthors,
                                  settings.drives));
}

BoardsFile PlanBoardsFile(const std::string& path) {
  return BoardsFile{path, PlanReplacement(WalkToOutput(path)), {}};
}

void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards, ReplacePlan bulletinPlan,
                   std::optional<BoardsFile> boardsFile,
                   const std::shared_ptr<const struct stat>& userFile,
                   const WriteCall& write) {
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
    ReplaceAndReport(console, settings, boards, std::move(bulletinPlan),
                     boardsFile, userFile, write, committed);
  } catch (const std::bad_alloc&) {
    // Memory ran out.  Before the files are in place the run fails, with
    // the old ones as they were (but for the window between the renames);
    // after it the run has done its work, whatever it could no longer
    // show.
    if (!committed) throw;
    throw RunEnd{kExitBulletinWritten};
  }
}

void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards, const WriteCall& write) {
  WriteBulletin(console, settings, boards, PlanBulletin(settings), std::nullopt,
                nullptr, write);
}

void RehearseBulletin(Console& console, const Settings& settings,
                      const Boards& boards, ReplacePlan plan,
                      const std::shared_ptr<const struct stat>& userFile,
                      std::optional<BoardsFile> boardsFile) {
  RefuseProtected(console, plan.target,
                  ReadFileAt(settings, plan.target, userFile));
  if (boardsFile) {
    EndForProtectedFile(console, settings, plan.target, *boardsFile, userFile);
  }
  const std::string bytes = BuildBulletin(settings, boards);
  const FileReplacement bulletin(std::move(plan), bytes, SystemWrite(),
                                 Preparation::Rehearsal);
  if (bulletin.ready().outcome != ReplaceOutcome::Replaced) {
    EndForFailure(console, settings, bulletin.ready(), true);
  }
  if (boardsFile) {
    const FileReplacement json(std::move(boardsFile->plan), boardsFile->bytes,
                               SystemWrite(), Preparation::Rehearsal);
    EndForBoardsFileFailure(console, settings, boardsFile->path, json.ready());
  }
}
