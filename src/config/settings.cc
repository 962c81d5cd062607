/*
 * Turns a configuration file into the settings of a run. The file is found and read whole first;
 * its lines are then taken from that reading, the colour codes checked and the paths derived, all
 * in one Settings object that each step fills further. A step that cannot go on reports and
 * throws, so the steps after it may rely on what it left. The order of the checks also decides
 * which error is reported when a file has several.
 */
#include "config/settings.h"

#include <optional>
#include <string>
#include <string_view>

#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "platform/ascii_case.h"
#include "platform/failure.h"
#include "platform/path_walk.h"

namespace {

// Letters count as 10 to 15 whatever the base, so the caller has to refuse a digit that is too
// large: the "A" of "12A" gives 10 and fails in decimal.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Line 5: its first character, or the one after a single leading space.
bool SelectsAliases(std::string_view line) {
  // Only one space is dropped: " A" selects aliases, "  A" still starts with a space and does not.
  if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  return !line.empty() && (line[0] == 'A' || line[0] == 'a');
}

// Line 10 holds no whole number, or an empty line 10 let the first word of
// a later line be taken for it.
std::string BadThresholdReason(const Settings& settings, int line,
                               std::string_view word) {
  std::string reason = AbsolutePath(settings.configFile) + " line " +
                       std::to_string(line) + ": the security threshold '" +
                       std::string(word) +
                       "' is not a whole number of at most 32 bits";
  if (line != 10) {
    reason += " (line 10 holds no word, so the first word after it counts)";
  }
  return reason;
}

}  // namespace

bool IsColourCode(std::string_view code) {
  // The comparison is case-sensitive and the fourth byte is free: "@X0Z" passes, "@x0F" does not.
  return code.size() == 4 && code.substr(0, 3) == "@X0";
}

std::string BulletinPathOf(std::string_view line4) {
  return AsciiUpperCase(line4) + ".BBS";
}

// The sign is taken before the "$", so "-$FA" is -250, while "$-FA" fails at its "-".
std::optional<std::uint32_t> ParseWholeNumber(std::string_view word) {
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    word.remove_prefix(1);
  }
  const bool hex = !word.empty() && word[0] == '$';
  if (hex) word.remove_prefix(1);
  // Without this an empty word, a lone sign or a lone "$" would skip the loop and count as 0.
  if (word.empty()) return std::nullopt;
  const std::uint64_t base = hex ? 16 : 10;
  // The limit is on the magnitude. A negative decimal reaches one further than a positive one:
  // -2147483648 passes and 2147483648 does not. Hexadecimal has the same limit with either sign.
  const std::uint64_t limit =
      hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t value = 0;
  for (char c : word) {
    const int digit = DigitValue(c);
    if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) {
      return std::nullopt;
    }
    value = value * base + static_cast<std::uint64_t>(digit);
    // Checking after each digit keeps the value within 32 bits, so the next multiplication cannot
    // overflow 64 bits, however long the word is.
    if (value > limit) return std::nullopt;
  }
  const auto bits = static_cast<std::uint32_t>(value);
  // Unsigned subtraction wraps to the two's complement: 250 becomes 0xFFFFFF06, whose low 16 bits
  // read as -250.
  return negative ? 0u - bits : bits;
}

void RequireOneName(Console& console,
                    const std::vector<std::string>& arguments) {
  if (arguments.size() == 1) return;
  // An empty Settings will do, since the report of this code shows no path.
  ReportFatalError(console, FatalError::BadCommandLine, Settings{},
                   arguments.empty()
                       ? "no configuration file named; see vandrell --help"
                       : "expected one configuration file, got " +
                             std::to_string(arguments.size()) +
                             " names; see vandrell --help");
}

ConfigReading LocateConfigFile(Console& console, const std::string& argument,
                               Settings& settings) {
  settings.configPath = AsciiUpperCase(argument);
  // The name is looked up as typed: the case-blind match finds the
  // upper-cased name's file all the same, and where several names differ
  // only in case the one typed wins.
  // The command line's own "/etc/vandrell/main.cfg" stays where it is.
  DosDrives drives = settings.drives;
  // Only the copy is changed; settings.drives keeps its rule for the paths the file gives.
  drives.rootOnDriveC = false;
  WalkedPath walked =
      WalkPath(argument, PathSyntax::Dos, PathUse::Read, {}, drives);
  // Only a missing name gets the second try. Anything else found under it, a directory for
  // instance, is kept and fails on opening. "FOO." already has its dot, so just "CFG" is added.
  if (walked.missing()) {
    const std::string extension =
        argument.ends_with('.') ? std::string("CFG") : std::string(".CFG");
    settings.configPath += extension;
    walked = WalkPath(argument + extension, PathSyntax::Dos, PathUse::Read, {},
                      drives);
  }
  if (walked.missing()) {
    // Upper-casing keeps the length, so what follows argument.size() in configPath is the added
    // extension, here put behind the name as typed.
    const std::string extended =
        argument + settings.configPath.substr(argument.size());
    ReportFatalError(console, FatalError::ConfigNotFound, settings,
                     "cannot find the configuration file " + argument + " or " +
                         extended + ": " + StopWords(*walked.stop));
  }
  // A walk refused before it got to the name has found no file to name.
  settings.configFile =
      walked.named ? walked.spelled
                   : argument + settings.configPath.substr(argument.size());
  settings.configAuthors = walked.authors;
  settings.configEntry = walked.entry;
  // A pipe's writer may keep the run waiting: Ctrl-C and a stop end the
  // wait as they end any other.
  ConfigReading reading = ReadConfig(walked, [&console] { console.Flush(); });
  // Only a failed open ends the run here. A failure during the read stays in `reading`, because
  // the line it hit decides which report it gets.
  if (reading.open.error != 0) {
    ReportFatalError(console, FatalError::ConfigUnreadable, settings,
                     "cannot open the configuration file " +
                         AbsolutePath(settings.configFile) + ": " +
                         FailureAnswer(reading.open));
  }
  return reading;
}

void ReadSettingsLines(Console& console, const ConfigReading& reading,
                       Settings& settings) {
  settings.node1Dir = reading.LineText(1);
  // Line 2 is passed over, line 3 read and not used.
  settings.bulletinPath = reading.LineText(4);
  settings.useAliases = SelectsAliases(reading.LineText(5));
  const ReadFailure& failure = reading.failure;
  if (failure.error != 0 && failure.line <= 5) {
    ReportFileFailure(console, FailedIo::Reading,
                      {failure.error, "reading", settings.configFile});
  }

  settings.frameColour = reading.LineText(6);
  settings.headingColour = reading.LineText(7);
  settings.nameColour = reading.LineText(8);
  settings.valueColour = reading.LineText(9);
  // Past the settings lines a failure counts only while inWord is set. Otherwise all that is
  // needed here has been read, and the run goes on.
  if (failure.error != 0 && (failure.line < kSettingsLines || failure.inWord)) {
    ReportFatalError(console, FatalError::ConfigUnreadable, settings,
                     "cannot read the configuration file " +
                         AbsolutePath(settings.configFile) + ": " +
                         SystemAnswer(failure.error));
  }
  // A file that ends before line 10 holds a word leaves the rule off.
  const std::string& word = reading.thresholdWord;
  settings.securityThreshold = 0;
  if (!word.empty()) {
    const std::optional<std::uint32_t> value = ParseWholeNumber(word);
    if (!value) {
      ReportFatalError(
          console, FatalError::ConfigUnreadable, settings,
          BadThresholdReason(settings, reading.thresholdLine, word));
    }
    // Only the low 16 bits are kept, as a signed number: 40000 (0x9C40) becomes -25536, and 65536
    // becomes 0, which turns the rule off.
    settings.securityThreshold = static_cast<std::int16_t>(*value & 0xFFFFu);
  }
  // Looked at last, so that a fault in the content is reported ahead of a failed close.
  if (reading.closeError != 0) {
    ReportFileFailure(console, FailedIo::Reading,
                      {reading.closeError, "closing", settings.configFile});
  }
}

void ValidateColourCodes(Console& console, const Settings& settings) {
  struct Code {
    const std::string& code;
    int line;
    const char* what;
  };
  // The first malformed code ends the run, so of two bad ones the lower line is named.
  for (const Code& c : {Code{settings.frameColour, 6, "frame"},
                        Code{settings.headingColour, 7, "heading"},
                        Code{settings.nameColour, 8, "name"},
                        Code{settings.valueColour, 9, "value"}}) {
    if (!IsColourCode(c.code)) {
      ReportFatalError(console, FatalError::BadColourCode, settings,
                       AbsolutePath(settings.configFile) + " line " +
                           std::to_string(c.line) + ": the " + c.what +
                           " colour code '" + c.code +
                           "' is not @X0 and one more character");
    }
  }
}

void DerivePaths(Settings& settings) {
  if (!settings.node1Dir.ends_with('\\')) settings.node1Dir += '\\';
  settings.userFilePath = settings.node1Dir + "MWORK\\USERS.DAT";
  settings.bulletinPath = BulletinPathOf(settings.bulletinPath);
}

Settings LoadSettings(
    Console& console, const std::string& argument, ConfigReading& reading,
    const std::function<void(const Settings&, const ConfigReading&)>& found,
    const DosDrives& drives) {
  Settings settings;
  settings.drives = drives;
  reading = LocateConfigFile(console, argument, settings);
  if (found) found(settings, reading);
  ReadSettingsLines(console, reading, settings);
  // Comes after the lines are read, so a bad threshold (4) wins over a bad colour code (6).
  ValidateColourCodes(console, settings);
  DerivePaths(settings);
  return settings;
}
