#include "check/config_check.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "bulletin/boards_json.h"
#include "bulletin/bulletin.h"
#include "config/config_reading.h"
#include "config/config_traps.h"
#include "config/exit_code_table.h"
#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "config/settings.h"
#include "console/model_console.h"
#include "console/run_end.h"
#include "console/tty.h"
#include "console/utf8.h"
#include "platform/path_walk.h"
#include "platform/replace_plan.h"
#include "platform/shown_text.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "ranking/finishing.h"
#include "ranking/ranking.h"
#include "users/user_file.h"
#include "users/user_record.h"

namespace {

namespace fs = std::filesystem;

// Users left out are listed up to this many of each kind and counted past
// them: a low threshold, or a list of guests, may leave out most of a
// large BBS.
constexpr std::size_t kMostListed = 50;

// The stages' console: the screen model alone, whose report a failed
// check prints.  Its waits are real, so that a locked user file is waited
// for as a run waits for it.
class CheckConsole : public ModelConsole {
 public:
  void WaitMilliseconds(int n) override { SleepMilliseconds(n); }
};

// The check writes its account here: CP437 text in the locale's glyphs,
// and the sentences that hold paths as standard error shows them.
class Account {
 public:
  explicit Account(const LocaleGlyphs& glyphs) : glyphs_(glyphs) {}

  void Line(std::string_view text = {}) {
    out_ += text;
    out_ += '\n';
  }
  // CP437 bytes between quotes, control characters as ^M, ^J, ^I.
  std::string Quoted(std::string_view cp437) const {
    return "\"" + Visible(cp437) + "\"";
  }
  std::string Visible(std::string_view cp437) const {
    std::string text;
    while (!cp437.empty()) {
      const ShownPiece piece = FirstShownPiece(cp437, TextKind::Cp437);
      text += piece.escape.empty()
                  ? glyphs_.Glyph(static_cast<unsigned char>(cp437[0]))
                  : std::string(piece.escape);
      cp437.remove_prefix(piece.length);
    }
    return text;
  }
  std::string& text() { return out_; }

 private:
  const LocaleGlyphs& glyphs_;
  std::string out_;
};

// What the run's end that a stage threw looks like in the account: its
// report as the screen shows it, and its reason.
struct StageEnd {
  RunEnd end;
  std::string report;
};

// Runs `stage` on a cleared screen; a failure is kept as the run would end.
template <typename Stage>
bool Try(CheckConsole& console, std::optional<StageEnd>& failure,
         const LocaleGlyphs& glyphs, Stage stage) {
  if (failure) return false;
  console.ClearScreen();
  try {
    stage();
    return true;
  } catch (RunEnd& end) {
    failure = StageEnd{std::move(end), console.screen().Text(glyphs)};
    return false;
  }
}

std::string ColourName(std::string_view code) {
  static constexpr const char* kNames[16] = {
      "black",     "blue",          "green",       "cyan",
      "red",       "magenta",       "brown",       "light grey",
      "dark grey", "light blue",    "light green", "light cyan",
      "light red", "light magenta", "yellow",      "white"};
  if (!IsColourCode(code)) {
    return "not a colour code: it is @X0 and one more character";
  }
  const char digit = code[3];
  int value = -1;
  if (digit >= '0' && digit <= '9') value = digit - '0';
  if (digit >= 'A' && digit <= 'F') value = digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') value = digit - 'a' + 10;
  if (value < 0) return "written as it stands; not a TriBBS colour digit";
  return kNames[value];
}

std::string Plural(std::uint64_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// What the bulletin's line means: the run's plan for it.
struct BulletinView {
  std::string says;
  std::optional<std::string> warning;
};

BulletinView ViewBulletin(const Settings& settings, const ReplacePlan& plan) {
  BulletinView view;
  // No new file for lack of room is the run's failure when it writes.
  if (plan.failure.outcome == ReplaceOutcome::CannotCreate) {
    view.says = "the bulletin cannot be made: " +
                BulletinFailureWords(settings, plan.failure);
    return view;
  }
  const WalkedPath& target = plan.target;
  view.says = "the bulletin " + AbsolutePath(target.path) +
              (target.exists ? ", replaced" : ", new");
  if (const std::optional<ConfigTrap> trap = BulletinDirectoryTrap(plan)) {
    view.warning = trap->says;
  }
  view.says += plan.directoryRefuses.error != 0
                   ? "; its directory cannot be written"
                   : "; its directory can be written";
  if (plan.way != ReplacePlan::Way::Renamed) view.says += "; written in place";
  return view;
}

// What the run's plan for the JSON file (--json) says.
std::string ViewBoardsFile(const BoardsFile& file) {
  const ReplacePlan& plan = file.plan;
  const std::string name = ShownBoardsPath(file.path);
  if (plan.failure.outcome == ReplaceOutcome::CannotCreate) {
    return "the JSON file " + AbsolutePath(name) + " cannot be made: " +
           BoardsFileFailureWords(file.path, plan.failure);
  }
  const WalkedPath& target = plan.target;
  std::string says = "the JSON file " + AbsolutePath(target.path);
  if (plan.way == ReplacePlan::Way::Descriptor) {
    return says + ", written to the descriptor as it stands";
  }
  says += target.exists ? ", replaced" : ", new";
  says += plan.directoryRefuses.error != 0 ? "; its directory cannot be written"
                                           : "; its directory can be written";
  if (plan.way != ReplacePlan::Way::Renamed) says += "; written in place";
  return says;
}

// What keeps `path` out of the drop-ins' lines: a control character or
// bytes that are not UTF-8 (a name copied from DOS in CP437), with which
// systemd ignores the line, or a C1 control in UTF-8, which systemd takes
// but a terminal shown the line would act on.  Empty when nothing does.
std::string_view UnitFileRefusal(std::string_view path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return "holds a control character, which a unit file cannot hold";
    }
  }
  for (std::string_view rest = path; !rest.empty();) {
    const Utf8Char next = DecodeUtf8(rest);
    if (next.state != Utf8Char::kValid) {
      return "is not UTF-8, which a unit file cannot hold";
    }
    if (next.value >= 0x80 && next.value <= 0x9F) {
      return "holds a control character, which a terminal would act on";
    }
    rest.remove_prefix(next.length);
  }
  return {};
}

// The whole `path` without "." and "..", which systemd refuses in a path
// ("not normalized").  The walk's paths hold no links, so each ".." is
// the directory before it, as the kernel took it.
std::string Normalized(std::string_view path) {
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

// `path`, whole and normalized, as the value of a unit file's setting:
// "%" starts a specifier there, and with `quoted` (ReadWritePaths=, a
// list of paths) a path with a blank, a quote or a backslash goes between
// double quotes.  PathChanged= takes the rest of its line as it stands: a
// quote there would be part of the path.
std::string UnitFileValue(std::string_view path, bool quoted) {
  const bool quote =
      quoted && path.find_first_of(" \"'\\") != std::string_view::npos;
  std::string value;
  for (const char c : path) {
    if (c == '%') value += '%';
    if (quote && (c == '"' || c == '\\')) value += '\\';
    value += c;
  }
  return quote ? "\"" + value + "\"" : value;
}

// The directory of a file at `path`, a whole path as the walk found it.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The instance of vandrell@.service that reads the configuration file at
// `file`: NAME for /etc/vandrell/NAME.cfg, else "NAME".
std::string InstanceOf(const std::string& file) {
  constexpr std::string_view kUnitDirectory = "/etc/vandrell/";
  std::string name = "NAME";
  if (file.starts_with(kUnitDirectory) &&
      file.size() > kUnitDirectory.size() + 4 &&
      file.find('/', kUnitDirectory.size()) == std::string::npos &&
      file.ends_with(".cfg")) {
    name = file.substr(kUnitDirectory.size(),
                       file.size() - kUnitDirectory.size() - 4);
  }
  return name;
}

// The lines of the instance's drop-ins for the paths as they are on disk:
// systemd matches no letter case, and a path in ReadWritePaths= that does
// not exist fails the start (226/NAMESPACE).
// The directories the plans write in, as the walks found them.
std::vector<std::string> WrittenDirectories(const ReplacePlan& bulletin,
                                            const BoardsFile* json) {
  std::vector<std::string> writable;
  for (const ReplacePlan* plan : {&bulletin, json ? &json->plan : nullptr}) {
    if (plan == nullptr || !plan->replaceable() ||
        plan->way == ReplacePlan::Way::Descriptor) {
      continue;
    }
    const std::string directory =
        Normalized(DirectoryOf(AbsolutePath(plan->target.path)));
    if (std::find(writable.begin(), writable.end(), directory) ==
        writable.end()) {
      writable.push_back(directory);
    }
  }
  return writable;
}

// Whether the DOS-style `path` starts at the working directory.
bool IsRelative(std::string_view path, const DosDrives& drives) {
  const std::optional<DosComponents> split = SplitDosPath(path, drives);
  return split && !split->absolute;
}

void TellSystemdLines(Account& account, const Settings& settings,
                      const std::optional<std::string>& jsonPath,
                      const std::vector<std::string>& writable,
                      const UserFileFound& found) {
  const bool userFile = !found.stop && !found.path.empty();
  if (writable.empty() && !userFile) return;
  const std::string instance = InstanceOf(AbsolutePath(settings.configFile));
  account.Line();
  account.Line("For systemd, the paths as they are on disk:");
  const auto setting = [&](std::string_view key, const std::string& whole,
                           bool quoted) {
    const std::string path = Normalized(whole);
    const std::string_view refusal = UnitFileRefusal(path);
    account.Line(refusal.empty() ? "        " + std::string(key) + "=" +
                                       UnitFileValue(path, quoted)
                                 : "        (" + ShownBytes(path) + " " +
                                       std::string(refusal) + ": rename it)");
  };
  if (!writable.empty()) {
    account.Line("    in vandrell@" + instance +
                 ".service (sudo systemctl edit vandrell@" + instance +
                 ".service):");
    for (const std::string& directory : writable) {
      setting("ReadWritePaths", directory, true);
    }
  }
  if (userFile) {
    account.Line("    in vandrell@" + instance +
                 ".path (sudo systemctl edit vandrell@" + instance + ".path):");
    setting("PathChanged", AbsolutePath(found.path), false);
  }
  // The units start in the BBS user's home directory, which need not be
  // where the check runs.
  if (settings.drives.fromWorkingDirectory ||
      IsRelative(settings.node1Dir, settings.drives) ||
      IsRelative(settings.bulletinPath, settings.drives) ||
      (jsonPath && *jsonPath != "-" && !jsonPath->starts_with('/'))) {
    account.Line("    (relative paths taken from " +
                 ShownBytes(AbsolutePath(".")) +
                 "; the units start in the BBS user's home directory, or "
                 "the drop-in's WorkingDirectory=)");
  }
}

// Line 10's whole number as the run reads it, and the line it stands on
// (a later one after an empty line 10); nullopt when it is none.
struct Threshold {
  std::string word;
  std::optional<std::uint32_t> value;
  int line = kSettingsLines;
};

Threshold ThresholdOf(const ConfigReading& reading) {
  if (reading.thresholdWord.empty()) return {"", 0, kSettingsLines};
  return {reading.thresholdWord, ParseWholeNumber(reading.thresholdWord),
          reading.thresholdLine};
}

// The meaning of setting line `number`; `found` is what the walk to the
// user file found.
std::string Meaning(int number, const Settings& settings,
                    const Threshold& threshold, const UserFileFound& found) {
  switch (number) {
    case 1:
      if (found.missing) {
        return "the node-1 directory; no user file " + settings.userFilePath +
               ": " + StopWords(*found.stop);
      }
      if (found.stop && found.stop->refused) {
        return "the node-1 directory; the user file cannot be read: " +
               StopWords(*found.stop);
      }
      return "the node-1 directory; the user file is " +
             AbsolutePath(found.spelled);
    case 2:
    case 3:
      return "not used";
    case 5:
      return settings.useAliases ? "the boards show aliases"
                                 : "the boards show real names";
    case 6:
      return "frame colour: " + ColourName(settings.frameColour);
    case 7:
      return "heading colour: " + ColourName(settings.headingColour);
    case 8:
      return "name colour: " + ColourName(settings.nameColour);
    case 9:
      return "value colour: " + ColourName(settings.valueColour);
    case 10: {
      const std::string from =
          threshold.line == kSettingsLines
              ? ""
              : " (line 10 holds no word: the first word after it, on line " +
                    std::to_string(threshold.line) + ", counts)";
      if (!threshold.value) {
        return "the security threshold '" + threshold.word +
               "' is not a whole number" + from;
      }
      const std::int16_t value = settings.securityThreshold;
      const auto whole = static_cast<std::int32_t>(*threshold.value);
      std::string says = "security threshold " + std::to_string(whole) + from;
      if (whole != value) {
        says += ", as a 16-bit value " + std::to_string(value);
      }
      if (value == 0) return says + ": no one is left out by level";
      return says + ": users of level " + std::to_string(value) +
             " and above are left out";
    }
  }
  return {};
}

// Users of one kind left out, as the account lists them: the first
// kMostListed, and how many in all.
struct LeftOutUsers {
  struct User {
    std::int32_t record;
    std::string name;
    std::string why;
  };
  std::vector<User> first;
  std::size_t count = 0;
};

// What the walk tells of the users it leaves out, kept in the room of the
// first few whatever their number, and the list's entries their names
// match.
class LeftOutAccount : public LeftOutObserver {
 public:
  // The list's entries of the lines `reading` read, before the walk.
  void NumberLines(const ConfigReading& reading, ExclusionList& list) {
    for (const ListLine& line : reading.list) {
      const ListEntries entries = list.EntriesOfLine(line);
      for (const std::size_t entry : {entries.exact, entries.spelled}) {
        if (entry == ListEntries::kNoEntry) continue;
        if (entry >= firstLine_.size()) firstLine_.resize(entry + 1, 0);
        if (firstLine_[entry] == 0) firstLine_[entry] = line.number;
      }
    }
    matched_.assign(firstLine_.size(), false);
  }

  void LeftOut(std::int32_t record, const UserRecord& user, LeftOutBy by,
               const ListEntries& entries) override {
    int line = 0;
    for (const std::size_t entry : {entries.exact, entries.spelled}) {
      if (entry == ListEntries::kNoEntry) continue;
      matched_[entry] = true;
      if (line == 0 || firstLine_[entry] < line) line = firstLine_[entry];
    }
    LeftOutUsers& users = by == LeftOutBy::Level ? byLevel : byName;
    if (users.count++ >= kMostListed) return;
    std::string why =
        by == LeftOutBy::Level
            ? "level " + std::to_string(user.securityLevel)
            : (line == 0 ? std::string() : "line " + std::to_string(line));
    users.first.push_back(
        {record, std::string(user.name.view()), std::move(why)});
  }

  // Whether some user's name matches a match text the list line gives.
  bool Matched(ExclusionList& list, const ListLine& line) const {
    const ListEntries entries = list.EntriesOfLine(line);
    for (const std::size_t entry : {entries.exact, entries.spelled}) {
      if (entry != ListEntries::kNoEntry && matched_[entry]) return true;
    }
    return false;
  }

  LeftOutUsers byLevel;
  LeftOutUsers byName;

 private:
  std::vector<int> firstLine_;  // by entry, the first line that gives it
  std::vector<bool> matched_;   // by entry
};

void ListUsers(Account& account, std::string_view heading,
               const LeftOutUsers& users) {
  account.Line(
      "    " + std::string(heading) + ": " +
      (users.count == 0 ? std::string("none") : Plural(users.count, "user")));
  for (const LeftOutUsers::User& user : users.first) {
    account.Line("      record " + std::to_string(user.record) + ": " +
                 account.Quoted(user.name) +
                 (user.why.empty() ? "" : " (" + user.why + ")"));
  }
  if (users.count > users.first.size()) {
    account.Line("      and " +
                 std::to_string(users.count - users.first.size()) + " more");
  }
}

// A line as read, its blanks, tabs and control characters to be seen, and
// what of it a run passes over.
std::string Shown(const Account& account, const ConfigLine& line) {
  std::string shown = account.Quoted(line.text);
  if (line.length > line.text.size()) {
    shown += " and " + std::to_string(line.length - line.text.size()) +
             " more characters";
  }
  return shown + account.Visible(line.end);
}

std::string LineEndName(const std::vector<ConfigLine>& lines) {
  if (lines.empty()) return "";
  const std::string_view end = lines.front().end;
  if (end == "\r\n") return ", lines ending in CR LF";
  if (end == "\r") return ", lines ending in CR";
  if (end == "\n") return ", lines ending in LF";
  return "";
}

// Lines 1 to 10 as read, and what each means.
void TellSettingsLines(Account& account, const ConfigReading& reading,
                       const Settings& settings, const std::string& bulletin,
                       const UserFileFound& found) {
  const std::vector<ConfigLine>& lines = reading.lines;
  account.Line("Configuration file " +
               ShownBytes(AbsolutePath(settings.configFile)) +
               LineEndName(lines));
  for (const auto& [letter, directory] : settings.drives.directories) {
    account.Line("Drive " + std::string{letter} + ": is " +
                 ShownBytes(directory));
  }
  account.Line();
  const Threshold threshold = ThresholdOf(reading);
  for (int number = 1; number <= kSettingsLines; ++number) {
    // A file that ends early leaves its last settings empty.
    const auto index = static_cast<std::size_t>(number - 1);
    const std::string shown =
        index < lines.size() ? Shown(account, lines[index])
                             : std::string("(not in the file: read as empty)");
    account.Line((number < 10 ? " " : "") + std::to_string(number) + "  " +
                 shown);
    const std::string meaning =
        number == 4 ? bulletin : Meaning(number, settings, threshold, found);
    if (!meaning.empty()) account.Line("    " + ShownBytes(meaning));
  }
}

// The exclusion list, and once the walk is done its lines that match no
// user and the users left out.
void TellList(Account& account, const ConfigReading& reading,
              ExclusionList& list, const LeftOutAccount& leftOut, bool walked,
              std::int32_t records) {
  const std::uint64_t listLines = reading.list.size();
  account.Line();
  account.Line(listLines == 0
                   ? std::string("Exclusion list: empty")
                   : "Exclusion list: " + Plural(listLines, "line") +
                         (listLines == 1
                              ? std::string(" (line 11)")
                              : " (lines 11 to " +
                                    std::to_string(10 + listLines) + ")"));
  if (!walked) return;
  // Like the users left out, the first few are listed and the rest
  // counted: a list of any length is told in a few lines.
  std::size_t listed = 0;
  std::uint64_t more = 0;
  for (const ListLine& line : reading.list) {
    if (leftOut.Matched(list, line)) continue;
    if (listed == kMostListed) {
      more += 1 + std::uint64_t{line.repeats};
      continue;
    }
    ++listed;
    // A line in UTF-8 is shown as it was typed; any other in CP437, as the
    // rules read it.
    const std::string shown = line.utf8 ? "\"" + ShownBytes(line.text) + "\""
                                        : account.Quoted(line.text);
    account.Line("    line " + std::to_string(line.number) +
                 " matches no user: " + shown + RepeatsWords(line.repeats));
  }
  if (more > 0) {
    account.Line("    and " + std::to_string(more) +
                 (more == 1 ? " more line matches" : " more lines match") +
                 " no user");
  }
  account.Line();
  account.Line("Users: " + Plural(static_cast<std::size_t>(records), "record"));
  ListUsers(account, "left out by level", leftOut.byLevel);
  ListUsers(account, "left out by name", leftOut.byName);
}

// What the check tells besides the run's end: warnings, which a run
// gives on standard error too, and notes, which only the check gives.
struct WarningsAndNotes {
  std::vector<std::string> warnings;
  std::vector<std::string> notes;

  void Add(const ConfigTrap& trap) {
    (trap.told == Told::Note ? notes : warnings)
        .push_back("line " + std::to_string(trap.line) + ": " + trap.says);
  }
};

void TellEach(Account& account, std::string_view heading,
              const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  account.Line();
  account.Line(heading);
  for (const std::string& line : lines) account.Line("    " + ShownBytes(line));
}

int Verdict(Account& account, const std::optional<StageEnd>& failure,
            const WarningsAndNotes& told) {
  const std::vector<std::string>& warnings = told.warnings;
  TellEach(account, "Warnings:", warnings);
  TellEach(account, "Notes:", told.notes);
  account.Line();
  if (failure) {
    account.Line("A run would end with exit status " +
                 std::to_string(failure->end.exitCode) + ":");
    account.Line();
    account.text() += failure->report;
    if (!failure->end.reason.empty()) {
      account.Line("vandrell: " + ShownBytes(failure->end.reason));
    }
    return failure->end.exitCode;
  }
  if (warnings.empty()) {
    account.Line(told.notes.empty()
                     ? std::string("A run would succeed (exit status 0).")
                     : "A run would succeed, with " +
                           Plural(told.notes.size(), "note") +
                           " (exit status 0).");
    return kExitBulletinWritten;
  }
  account.Line("A run would succeed, with " +
               Plural(warnings.size(), "warning") + " (exit status " +
               std::to_string(kExitCheckWarnings) + ").");
  return kExitCheckWarnings;
}

}  // namespace

int CheckConfiguration(const std::vector<std::string>& operands,
                       const LocaleGlyphs& glyphs, std::string& out,
                       const std::optional<std::string>& jsonPath,
                       const DosDrives& drives) {
  Account account(glyphs);
  CheckConsole console;
  std::optional<StageEnd> failure;
  WarningsAndNotes told;
  Settings settings;
  settings.drives = drives;
  std::optional<ConfigReading> reading;
  Try(console, failure, glyphs, [&] {
    RequireOneName(console, operands);
    reading = LocateConfigFile(console, operands[0], settings);
  });
  if (!reading) {
    const int code = Verdict(account, failure, told);
    out = std::move(account.text());
    return code;
  }
  // The settings as LoadSettings takes them, step by step, so that what
  // was read is there to show when a step ends the run.
  Try(console, failure, glyphs, [&] {
    ReadSettingsLines(console, *reading, settings);
    ValidateColourCodes(console, settings);
  });
  DerivePaths(settings);

  // The run's own stages from here, as far as a run would get: the plan
  // for the bulletin, the user file opened and walked, the bulletin's
  // writing rehearsed.  The account then tells what they decided.
  ReplacePlan bulletinPlan = PlanBulletin(settings);
  const BulletinView bulletin = ViewBulletin(settings, bulletinPlan);
  std::optional<BoardsFile> boardsFile;
  if (jsonPath) boardsFile = PlanBoardsFile(*jsonPath);
  const std::string boardsView =
      boardsFile ? ViewBoardsFile(*boardsFile) : std::string();
  const std::optional<std::string> boardsWarning =
      boardsFile ? InPlaceWarning(boardsFile->plan, "the JSON file")
                 : std::nullopt;
  const std::vector<std::string> written =
      WrittenDirectories(bulletinPlan, boardsFile ? &*boardsFile : nullptr);
  LeftOutAccount leftOut;
  Ranking ranking(console, settings, *reading, &leftOut);
  leftOut.NumberLines(*reading, ranking.list());
  UserFileFound found;
  const bool opens = !failure;
  std::optional<Boards> boards;
  std::int32_t records = 0;
  std::shared_ptr<const struct stat> userEntry;
  std::int64_t userLength = 0;
  Try(console, failure, glyphs, [&] {
    UserFile file = OpenUserFile(console, settings, &found);
    userEntry = file.entry;
    userLength = file.length;
    // The report of a failure in the walk is the run's from here on.
    console.ClearScreen();
    records = file.recordCount;
    // The walk as a run makes it, but that no progress is shown and no
    // key read.
    for (std::int64_t n = 1; n <= records; ++n) {
      const auto record = static_cast<std::int32_t>(n);
      ranking.Take(record, ReadUserRecordBytes(console, file, record));
    }
    boards = FinishBoards(ranking.boards());
    if (boardsFile) {
      boardsFile->bytes = BoardsJson({std::chrono::system_clock::now(), records,
                                      records, settings.useAliases},
                                     ranking.boards(), *boards);
    }
  });
  // A run that ends on its settings never looks for the user file; the
  // account still says where it is.
  if (!opens) found = LookForUserFile(settings);
  // The bulletin comes last in a run: only a run that got so far fails
  // there, as it would.
  Try(console, failure, glyphs, [&] {
    RehearseBulletin(console, settings, *boards, std::move(bulletinPlan),
                     userEntry, std::move(boardsFile));
  });

  TellSettingsLines(account, *reading, settings, bulletin.says, found);
  if (!boardsView.empty()) {
    account.Line();
    account.Line("--json " + ShownBytes(*jsonPath));
    account.Line("    " + ShownBytes(boardsView));
  }
  TellList(account, *reading, ranking.list(), leftOut, boards.has_value(),
           records);
  TellSystemdLines(account, settings, jsonPath, written, found);
  for (const ConfigTrap& trap :
       FindConfigTraps(*reading, FindListTraps(*reading))) {
    told.Add(trap);
  }
  if (bulletin.warning) {
    told.warnings.push_back("line 4: " + *bulletin.warning);
  }
  if (boardsWarning) told.warnings.push_back("--json: " + *boardsWarning);
  // What the walk found of the user file, which line 1 names, as a run
  // that walked it tells it.
  if (boards) {
    for (const std::string& says :
         UserFileWarnings(userLength, ranking.taken(), ranking.sawAUser())) {
      told.warnings.push_back("line 1: " + says);
    }
  }
  const int code = Verdict(account, failure, told);
  out = std::move(account.text());
  return code;
}
