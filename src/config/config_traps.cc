#include "config/config_traps.h"

#include <algorithm>
#include <optional>

#include "config/settings.h"
#include "platform/ascii_case.h"
#include "platform/failure.h"

namespace {

constexpr int kNodeLine = 1;
constexpr int kBulletinLine = 4;

// The file name line 4 gives the bulletin, as the run makes it.
std::string BulletinName(std::string_view line) {
  const std::string path = BulletinPathOf(line);
  // Either separator ends the directory part. Without one, find_last_of gives npos, and npos + 1
  // wraps to 0, so the whole path is the name.
  return path.substr(path.find_last_of("\\/") + 1);
}

void FindInPath(const ConfigLine& line, std::vector<ConfigTrap>& traps) {
  const bool bulletin = line.number == kBulletinLine;
  if (line.endsInBlank) {
    traps.push_back(
        {line.number,
         bulletin ? "the bulletin's name ends in a blank, which is part of "
                    "it: it is written as '" +
                        BulletinName(line.text) + "'"
                  : std::string("the node-1 directory ends in a blank, which "
                                "is part of its name")});
  }
  // The length counts the whole line, while the text is already cut: a line of 300 characters has
  // length 300 and a text of 255. Testing text.size() here would find nothing.
  if (line.length > kMaxLineChars) {
    traps.push_back(
        {line.number, "longer than " + std::to_string(kMaxLineChars) +
                          " characters: only the first " +
                          std::to_string(kMaxLineChars) + " count"});
  }
}

// Line 4 that already ends in the extension the run adds, in any case.
void FindExtension(const ConfigLine& line, std::vector<ConfigTrap>& traps) {
  constexpr std::string_view kExtension = ".BBS";
  const std::string_view text = line.text;
  // In a cut line the text's last four characters are not the line's end. The size test keeps the
  // subtraction below from wrapping under zero.
  if (line.length != text.size() || text.size() < kExtension.size()) return;
  std::string end(text.substr(text.size() - kExtension.size()));
  for (char& c : end) c = AsciiUpper(c);
  if (end != kExtension) return;
  traps.push_back({line.number,
                   "the bulletin's name ends in .BBS already, and .BBS is "
                   "added all the same: it is written as '" +
                       BulletinName(text) + "'; leave the extension out"});
}

// Text after the Ctrl-Z that ends the content: a name appended to a file
// a DOS editor saved, say, which no run reads.
void FindHidden(const HiddenContent& hidden, std::vector<ConfigTrap>& traps) {
  // Counts only lines with text, so a Ctrl-Z followed by mere padding gives no trap.
  if (hidden.lines == 0) return;
  const std::string first = "\"" + hidden.first + "\"";
  const std::string which =
      hidden.lines == 1
          ? "line " + std::to_string(hidden.firstLine) + " " + first +
                " is not read; remove the Ctrl-Z to have it read"
          : "lines " + std::to_string(hidden.firstLine) + " to " +
                std::to_string(hidden.lastLine) + " are not read (" +
                std::to_string(hidden.lines) + " with text, the first " +
                first + "); remove the Ctrl-Z to have them read";
  traps.push_back({hidden.zLine,
                   "a Ctrl-Z ends the file's content here, and the text "
                   "after it is no part of it: " +
                       which});
}

const char kLoneLineFeed[] =
    "a line feed without a carriage return, which is part of the line, not "
    "its end";

}  // namespace

std::string RepeatsWords(std::uint32_t repeats) {
  // Empty for none, so that callers can append the result untested; otherwise it brings its own
  // leading space.
  if (repeats == 0) return {};
  return " (and " + std::to_string(repeats) +
         (repeats == 1 ? " later line" : " later lines") +
         " that read the same)";
}

std::optional<std::string> InPlaceWarning(const ReplacePlan& plan,
                                          std::string_view file) {
  if (!plan.replaceable() || plan.way != ReplacePlan::Way::InPlace) {
    return std::nullopt;
  }
  // The name is followed by "'s directory" and by "is written", so it has to be a singular phrase
  // such as "the bulletin".
  const std::string name(file);
  std::string why;
  // When both causes hold, only the directory's refusal is told.
  if (plan.directoryRefuses.error != 0) {
    why = name + "'s directory cannot be written (" +
          FailureAnswer(plan.directoryRefuses) + ")";
  } else if (plan.stickyKeepsEntry) {
    why = name +
          " is another user's in a sticky directory, which keeps it from "
          "being renamed over";
  } else {
    // Written in place for some other cause: no warning.
    return std::nullopt;
  }
  return why + ": " + name +
         " is written over the old one where it stands, and a run that fails "
         "half-way leaves it mixed";
}

std::optional<ConfigTrap> BulletinDirectoryTrap(const ReplacePlan& plan) {
  const std::optional<std::string> says = InPlaceWarning(plan, "the bulletin");
  if (!says) return std::nullopt;
  return ConfigTrap{kBulletinLine, *says};
}

std::vector<ConfigTrap> FindConfigTraps(const ConfigReading& reading,
                                        std::vector<ConfigTrap> listTraps) {
  std::vector<ConfigTrap> traps;
  if (reading.byteOrderMark) {
    traps.push_back({1,
                     "the file begins with a UTF-8 byte-order mark, which is "
                     "passed over",
                     Told::Note});
  }
  for (const ConfigLine& line : reading.lines) {
    if (line.lineFeed) traps.push_back({line.number, kLoneLineFeed});
    if (line.number == kNodeLine || line.number == kBulletinLine) {
      FindInPath(line, traps);
    }
    if (line.number == kBulletinLine) FindExtension(line, traps);
  }
  // Equal list lines are held once, under the first one's number, so one trap speaks for them all
  // and RepeatsWords counts the rest.
  for (const ListLine& line : reading.list) {
    if (line.lineFeed) {
      traps.push_back({line.number, std::string(kLoneLineFeed) +
                                        RepeatsWords(line.repeats)});
    }
  }
  FindHidden(reading.hidden, traps);
  // The list's own after the traps above of each line.
  traps.insert(traps.end(), std::make_move_iterator(listTraps.begin()),
               std::make_move_iterator(listTraps.end()));
  std::stable_sort(
      traps.begin(), traps.end(),
      [](const ConfigTrap& a, const ConfigTrap& b) { return a.line < b.line; });
  return traps;
}
