#include "ranking/exclusion.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "config/runtime_failure.h"
#include "console/cp437.h"
#include "platform/ascii_case.h"
#include "platform/failure.h"

namespace {

[[noreturn]] void FailOnList(Console& console, const Settings& settings,
                             int number, std::string_view answer) {
  ReportFileFailure(console, FailedIo::Reading, number,
                    "reading the exclusion list from", settings.configFile,
                    answer);
}

// Calls `with` on each text a list line excludes by: the line's own
// bytes, and the CP437 name it spells in UTF-8, if it spells one (the user
// file holds CP437, Linux editors write UTF-8).
template <typename With>
void ForEachLineText(std::string_view line, With with) {
  with(line);
  if (const std::optional<std::string> cp437 = Cp437NameSpelled(line)) {
    with(*cp437);
  }
}

// Ends the run where the file the list was read from could not be opened
// (only a list made apart from a run: a run fails first) or read to its
// end.
void RequireWhole(Console& console, const Settings& settings,
                  const ConfigReading& reading) {
  if (reading.openError != 0) {
    FailOnList(console, settings, reading.openError, reading.openAnswer);
  }
  if (reading.failure.error != 0) {
    FailOnList(console, settings, reading.failure.error,
               SystemAnswer(reading.failure.error));
  }
}

}  // namespace

bool LevelExcludes(std::int16_t level, std::int16_t threshold) {
  return threshold != 0 && level >= threshold;
}

RecordText MatchTextOf(std::string_view text) {
  text = text.substr(0, kUsedTextChars);
  text = text.substr(0, text.find("  "));
  char upper[kUsedTextChars];
  std::transform(text.begin(), text.end(), upper, AsciiUpper);
  return RecordText(std::string_view(upper, text.size()));
}

std::string MakeMatchText(std::string_view text) {
  return std::string(MatchTextOf(text).view());
}

std::optional<std::string> Cp437NameSpelled(std::string_view line) {
  if (IsAscii(line)) {
    return std::nullopt;
  }
  return Utf8ToCp437(line, kUsedTextChars);
}

const ExclusionList::Entries& ExclusionList::Texts() {
  if (texts_) return *texts_;
  texts_.emplace();
  texts_->reserve(reading_->list.size());
  for (const ListLine& line : reading_->list) {
    ForEachLineText(line.text, [&](std::string_view text) {
      texts_->try_emplace(MatchTextOf(text), texts_->size());
    });
  }
  return *texts_;
}

void ExclusionList::Reach(Console& console, const Settings& settings) {
  if (reached_) return;
  RequireWhole(console, settings, *reading_);
  reached_ = true;
}

std::size_t ExclusionList::EntryOf(std::string_view name) {
  const Entries& texts = Texts();
  const auto found = texts.find(MatchTextOf(name));
  return found == texts.end() ? kNoEntry : found->second;
}

std::vector<std::size_t> ExclusionList::EntriesOfLine(std::string_view text) {
  std::vector<std::size_t> entries;
  ForEachLineText(
      text, [&](std::string_view piece) { entries.push_back(EntryOf(piece)); });
  return entries;
}

std::vector<ConfigTrap> FindListTraps(const ConfigReading& reading) {
  std::vector<ConfigTrap> traps;
  for (const ListLine& line : reading.list) {
    const RecordText matchText = MatchTextOf(line.text);
    const std::string_view match = matchText.view();
    if (!match.empty() && match.back() == ' ') {
      traps.push_back({line.number,
                       "the name ends in a blank, so it matches only a user "
                       "whose name ends in one"});
    }
    if (match.find('\t') != match.npos) {
      traps.push_back({line.number,
                       "the name holds a tab, so it matches only a user whose "
                       "name has a tab there"});
    }
    if (line.utf8) {
      traps.push_back(
          {line.number,
           Cp437NameSpelled(line.text)
               ? "UTF-8 text: it also matches the CP437 name it spells"
               : "UTF-8 text with a letter CP437 does not have: it matches "
                 "only a name of the same bytes"});
    }
  }
  return traps;
}

std::optional<LeftOutBy> ExclusionOf(Console& console, const UserRecord& record,
                                     const Settings& settings,
                                     ExclusionList& list, std::size_t* entry) {
  const bool byLevel =
      LevelExcludes(record.securityLevel, settings.securityThreshold);
  if (byLevel && entry == nullptr) return LeftOutBy::Level;
  if (!byLevel) list.Reach(console, settings);
  const std::size_t found = list.EntryOf(record.name);
  if (entry != nullptr) *entry = found;
  if (byLevel) return LeftOutBy::Level;
  if (found != ExclusionList::kNoEntry) return LeftOutBy::Name;
  return std::nullopt;
}
