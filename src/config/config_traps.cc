#include "config/config_traps.h"

#include <algorithm>
#include <optional>

#include "config/settings.h"
#include "platform/failure.h"

namespace {

constexpr int kNodeLine = 1;
constexpr int kBulletinLine = 4;

// The file name line 4 gives the bulletin, as the run makes it.
std::string BulletinName(std::string_view line) {
  const std::string path = BulletinPathOf(line);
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
  if (line.length > kMaxLineChars) {
    traps.push_back(
        {line.number, "longer than " + std::to_string(kMaxLineChars) +
                          " characters: only the first " +
                          std::to_string(kMaxLineChars) + " count"});
  }
}

const char kLoneLineFeed[] =
    "a line feed without a carriage return, which is part of the line, not "
    "its end";

}  // namespace

std::optional<ConfigTrap> BulletinDirectoryTrap(const ReplacePlan& plan) {
  if (!plan.replaceable() || plan.way != ReplacePlan::Way::InPlace) {
    return std::nullopt;
  }
  std::string why;
  if (plan.directoryError != 0) {
    why = "the bulletin's directory cannot be written (" +
          SystemAnswer(plan.directoryError) + ")";
  } else if (plan.stickyKeepsEntry) {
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

std::vector<ConfigTrap> FindConfigTraps(const ConfigReading& reading,
                                        std::vector<ConfigTrap> listTraps) {
  std::vector<ConfigTrap> traps;
  if (reading.byteOrderMark) {
    traps.push_back({1,
                     "the file begins with a UTF-8 byte-order mark, which is "
                     "passed over"});
  }
  for (const ConfigLine& line : reading.lines) {
    if (line.lineFeed) traps.push_back({line.number, kLoneLineFeed});
    if (line.number == kNodeLine || line.number == kBulletinLine) {
      FindInPath(line, traps);
    }
  }
  for (const ListLine& line : reading.list) {
    if (line.lineFeed) traps.push_back({line.number, kLoneLineFeed});
  }
  // The list's own after the traps above of each line.
  traps.insert(traps.end(), std::make_move_iterator(listTraps.begin()),
               std::make_move_iterator(listTraps.end()));
  std::stable_sort(
      traps.begin(), traps.end(),
      [](const ConfigTrap& a, const ConfigTrap& b) { return a.line < b.line; });
  return traps;
}
