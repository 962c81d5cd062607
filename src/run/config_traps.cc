#include "run/config_traps.h"

#include <cstring>
#include <optional>

#include "config/config_lines.h"
#include "console/utf8.h"
#include "platform/ascii_case.h"
#include "platform/byte_words.h"
#include "ranking/exclusion.h"

namespace {

constexpr int kNodeLine = 1;
constexpr int kBulletinLine = 4;
constexpr int kFirstListLine = 11;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// True when the text holds a byte above ASCII and is UTF-8 throughout.
bool IsUtf8Text(std::string_view text) {
  // Plain ASCII is valid UTF-8 too, but reads the same in CP437, so it is no trap.
  if (IsAscii(text)) {
    return false;
  }
  while (!text.empty()) {
    const Utf8Char c = DecodeUtf8(text);
    if (c.state != Utf8Char::kValid) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

// The file name line 4 gives the bulletin, as it is written.
std::string BulletinName(std::string_view line) {
  // Either slash ends the directory part. "TEXT\top15 " gives "TOP15 .BBS", with the blank before
  // the extension, where the sysop can see it.
  const std::size_t slash = line.find_last_of("\\/");
  if (slash != line.npos) line.remove_prefix(slash + 1);
  return AsciiUpperCase(line) + ".BBS";
}

void FindInPath(int number, std::string_view line,
                std::vector<ConfigTrap>& traps) {
  const bool bulletin = number == kBulletinLine;
  if (!line.empty() && IsBlank(line.back())) {
    traps.push_back(
        {number, bulletin ? "the bulletin's name ends in a blank, which is "
                            "part of it: it is written as '" +
                                BulletinName(line) + "'"
                          : std::string("the node-1 directory ends in a "
                                        "blank, which is part of its name")});
  }
  // The caller passes the line uncut, so its true length is measured: 255 characters are fine, 256
  // are told.
  if (line.size() > kMaxLineChars) {
    traps.push_back({number, "longer than " + std::to_string(kMaxLineChars) +
                                 " characters: only the first " +
                                 std::to_string(kMaxLineChars) + " count"});
  }
}

void FindInListLine(int number, std::string_view line,
                    std::vector<ConfigTrap>& traps) {
  // The blank and tab checks use the text that is matched, not the raw line, so blanks in front of
  // a comment raise no trap. The UTF-8 check below uses the raw line.
  const RecordText matchText = MatchTextOf(line);
  const std::string_view match = matchText.view();
  if (!match.empty() && match.back() == ' ') {
    traps.push_back({number,
                     "the name ends in a blank, so it matches only a user "
                     "whose name ends in one"});
  }
  if (match.find('\t') != match.npos) {
    traps.push_back({number,
                     "the name holds a tab, so it matches only a user whose "
                     "name has a tab there"});
  }
  if (IsUtf8Text(line)) {
    traps.push_back(
        {number, Cp437NameSpelled(line)
                     ? "UTF-8 text: it also matches the CP437 name it spells"
                     : "UTF-8 text with a letter CP437 does not have: it "
                       "matches only a name of the same bytes"});
  }
}

}  // namespace

std::optional<ConfigTrap> BulletinDirectoryTrap(
    const ReplaceForecast& forecast) {
  // A bulletin that cannot be made at all is a failure, not a trap, so nothing is told here.
  if (!forecast.replaceable()) return std::nullopt;
  std::string why;
  // The refusing directory is looked at first, so when both reasons hold, that one is told.
  if (forecast.directoryError != 0) {
    why = "the bulletin's directory cannot be written (" +
          std::string(std::strerror(forecast.directoryError)) + ")";
  } else if (forecast.stickyKeepsEntry) {
    why =
        "the bulletin is another user's in a sticky directory, which keeps "
        "it from being renamed over";
  } else {
    return std::nullopt;
  }
  return ConfigTrap{kBulletinLine,
                    why +
                        ": the bulletin is written over the old one where it "
                        "stands, and a run that fails half-way leaves it "
                        "mixed"};
}

std::vector<ConfigTrap> FindConfigTraps(std::string_view content) {
  std::vector<ConfigTrap> traps;
  if (content.starts_with(kByteOrderMark)) {
    traps.push_back({1,
                     "the file begins with a UTF-8 byte-order mark, which is "
                     "passed over"});
  }
  ConfigLines lines = ConfigLines::FromBytes(std::string(content));
  // A file without any carriage return has line feeds as its line ends.
  const bool carriageReturns = !lines.lineFeedEndsLines();
  for (int number = 1; !lines.AtEnd(); ++number) {
    const std::string_view line = lines.NextLine(std::string::npos);
    // Without carriage returns a line feed ends its line, so the search is made only in files that
    // have them. In "GUEST USER\r\nSTEVE GRANT\n" the last line keeps its line feed and is told.
    if (carriageReturns && line.find('\n') != line.npos) {
      traps.push_back({number,
                       "a line feed without a carriage return, which is part "
                       "of the line, not its end"});
    }
    if (number == kNodeLine || number == kBulletinLine) {
      FindInPath(number, line, traps);
    } else if (number >= kFirstListLine) {
      FindInListLine(number, line, traps);
    }
  }
  return traps;
}
