#include "ranking/exclusion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "config/runtime_failure.h"
#include "console/cp437.h"
#include "platform/ascii_case.h"
#include "platform/failure.h"

namespace {

[[noreturn]] void FailOnList(Console& console, const Settings& settings,
                             int number, std::string answer = {}) {
  ReportFileFailure(console, FailedIo::Reading,
                    {number, "reading the exclusion list from",
                     settings.configFile, std::move(answer)});
}

// The CP437 letters that have both cases, by their small letter: ü é ä å
// ç æ ö ñ, and the Greek σ and φ.  The rest (â à ê è ï î ì ô ò û ù ÿ á í
// ó ú, α ß π µ τ δ ...) have no capital in CP437, nor Γ Θ Ω a small one.
constexpr struct {
  unsigned char small;
  unsigned char capital;
} kCp437Cases[] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                   {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
                   {0xE5, 0xE4}, {0xED, 0xE8}};

char Cp437Upper(char c) {
  for (const auto& pair : kCp437Cases) {
    if (static_cast<unsigned char>(c) == pair.small) {
      return static_cast<char>(pair.capital);
    }
  }
  return AsciiUpper(c);
}

// The most traps of one kind the list's lines give each its own; the rest
// are told in one, so that a list of any length is told in a few lines.
constexpr int kMostTrapsOfAKind = 20;

// The traps of one kind of list line: the first kMostTrapsOfAKind each
// its own, the rest counted into one after them.
class TrapsOfAKind {
 public:
  TrapsOfAKind(std::string says, Told told)
      : says_(std::move(says)), told_(told) {}

  void At(const ListLine& line, std::vector<ConfigTrap>& traps) {
    if (each_ < kMostTrapsOfAKind) {
      ++each_;
      traps.push_back({line.number, says_ + RepeatsWords(line.repeats), told_});
      return;
    }
    more_ += 1 + std::uint64_t{line.repeats};
    last_ = line.number;
  }
  void End(std::vector<ConfigTrap>& traps) const {
    if (more_ == 0) return;
    traps.push_back({last_,
                     "and " + std::to_string(more_) +
                         " more lines up to this one the same: " + says_,
                     told_});
  }

 private:
  std::string says_;
  Told told_;
  int each_ = 0;
  std::uint64_t more_ = 0;
  int last_ = 0;
};

// Ends the run where the file the list was read from could not be opened
// (only a list made apart from a run: a run fails first) or read to its
// end.
void RequireWhole(Console& console, const Settings& settings,
                  const ConfigReading& reading) {
  if (reading.open.error != 0) {
    FailOnList(console, settings, reading.open.error, reading.open.answer);
  }
  if (reading.failure.error != 0) {
    FailOnList(console, settings, reading.failure.error);
  }
}

}  // namespace

bool LevelExcludes(std::int16_t level, std::int16_t threshold) {
  return threshold != 0 && level >= threshold;
}

namespace {

// Room for a text of kUsedTextChars bytes, zeros after it, in two whole
// vectors and one byte: the loops over it are made a few vector
// instructions without a branch.
using MatchBytes = char[33];

// The match text of the `size` bytes at the start of `bytes`, which are
// zeros past them, the letters upper-cased by `upper`.  A record's name
// takes this for every user that reaches the list.
template <typename Upper>
RecordText MatchTextBy(MatchBytes& bytes, std::size_t size, Upper upper) {
  unsigned char doubleSpace = 0;  // a bool's |= is not made vectors of
  for (std::size_t i = 0; i + 1 < sizeof(MatchBytes); ++i) {
    doubleSpace |= (bytes[i] == ' ') & (bytes[i + 1] == ' ');
  }
  if (doubleSpace) {
    size = std::string_view(bytes, size).find("  ");
    std::fill(bytes + size, std::end(bytes), '\0');
  }
  for (std::size_t i = 0; i + 1 < sizeof(MatchBytes); ++i) {
    bytes[i] = upper(bytes[i]);
  }
  RecordText match;
  match.SetFromZeroPadded(bytes, size);
  return match;
}

template <typename Upper>
RecordText MatchTextBy(std::string_view text, Upper upper) {
  MatchBytes bytes = {};
  const std::size_t size = std::min(text.size(), kUsedTextChars);
  std::memcpy(bytes, text.data(), size);
  return MatchTextBy(bytes, size, upper);
}

constexpr auto kAsciiUpper = [](char c) { return AsciiUpper(c); };

}  // namespace

RecordText MatchTextOf(std::string_view text) {
  return MatchTextBy(text, kAsciiUpper);
}

RecordText MatchTextOf(const RecordText& text) {
  // A record text is zeros past its end: copied whole, in a fixed size.
  MatchBytes bytes = {};
  std::memcpy(bytes, text.view().data(), kUsedTextChars);
  return MatchTextBy(bytes, text.size(), kAsciiUpper);
}

RecordText SpelledMatchTextOf(std::string_view text) {
  return MatchTextBy(text, Cp437Upper);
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

void ExclusionList::MakeTexts() {
  madeTexts_ = true;
  for (const ListLine& line : reading_->list) {
    exact_.try_emplace(MatchTextOf(line.text), exact_.size() + spelled_.size());
    if (!line.utf8) continue;
    if (const std::optional<std::string> cp437 = Cp437NameSpelled(line.text)) {
      spelled_.try_emplace(SpelledMatchTextOf(*cp437),
                           exact_.size() + spelled_.size());
    }
  }
  // About 32 bits for each match text, from 64 up to 2^20 (128 KiB): one
  // name in thirty that matches nothing goes on to the tables.
  std::size_t words = 1;
  while (words < (1u << 14) && words * 2 < exact_.size() + spelled_.size()) {
    words *= 2;
  }
  sieve_.assign(words, 0);
  for (const Entries* entries : {&exact_, &spelled_}) {
    for (const auto& [matchText, entry] : *entries) Sift(matchText);
  }
}

void ExclusionList::Sift(const RecordText& matchText) {
  const std::size_t bit =
      std::hash<RecordText>{}(matchText) & (sieve_.size() * 64 - 1);
  sieve_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

bool ExclusionList::MayHold(const RecordText& matchText) const {
  const std::size_t bit =
      std::hash<RecordText>{}(matchText) & (sieve_.size() * 64 - 1);
  return (sieve_[bit / 64] >> (bit % 64) & 1) != 0;
}

void ExclusionList::Reach(Console& console, const Settings& settings) {
  if (reached_) return;
  RequireWhole(console, settings, *reading_);
  reached_ = true;
}

ListEntries ExclusionList::EntriesOf(std::string_view name) {
  return EntriesOf(RecordText(name));
}

ListEntries ExclusionList::EntriesOf(const RecordText& name) {
  Make();
  ListEntries entries;
  if (exact_.empty()) return entries;  // nor any spelled: an empty list
  if (const RecordText match = MatchTextOf(name); MayHold(match)) {
    if (const auto found = exact_.find(match); found != exact_.end()) {
      entries.exact = found->second;
    }
  }
  if (!spelled_.empty()) {
    if (const RecordText match = SpelledMatchTextOf(name); MayHold(match)) {
      const auto found = spelled_.find(match);
      if (found != spelled_.end()) entries.spelled = found->second;
    }
  }
  return entries;
}

ListEntries ExclusionList::EntriesOfLine(const ListLine& line) {
  Make();
  ListEntries entries;
  entries.exact = exact_.at(MatchTextOf(line.text));
  if (line.utf8) {
    if (const std::optional<std::string> cp437 = Cp437NameSpelled(line.text)) {
      entries.spelled = spelled_.at(SpelledMatchTextOf(*cp437));
    }
  }
  return entries;
}

std::vector<ConfigTrap> FindListTraps(const ConfigReading& reading) {
  std::vector<ConfigTrap> traps;
  TrapsOfAKind blank(
      "the name ends in a blank, so it matches only a user whose name ends "
      "in one",
      Told::Warning);
  TrapsOfAKind tab(
      "the name holds a tab, so it matches only a user whose name has a tab "
      "there",
      Told::Warning);
  TrapsOfAKind spelled(
      "written in UTF-8: it matches the CP437 name it spells, in either "
      "case",
      Told::Note);
  TrapsOfAKind unspelled(
      "UTF-8 text with a letter CP437 does not have: it matches only a name "
      "of the same bytes",
      Told::Warning);
  for (const ListLine& line : reading.list) {
    const RecordText matchText = MatchTextOf(line.text);
    const std::string_view match = matchText.view();
    if (!match.empty() && match.back() == ' ') blank.At(line, traps);
    if (match.find('\t') != match.npos) tab.At(line, traps);
    if (line.utf8) {
      (Cp437NameSpelled(line.text) ? spelled : unspelled).At(line, traps);
    }
  }
  for (const TrapsOfAKind* kind : {&blank, &tab, &spelled, &unspelled}) {
    kind->End(traps);
  }
  std::stable_sort(
      traps.begin(), traps.end(),
      [](const ConfigTrap& a, const ConfigTrap& b) { return a.line < b.line; });
  return traps;
}

std::optional<LeftOutBy> ExclusionOf(Console& console, const UserRecord& record,
                                     const Settings& settings,
                                     ExclusionList& list,
                                     ListEntries* entries) {
  const bool byLevel =
      LevelExcludes(record.securityLevel, settings.securityThreshold);
  if (byLevel && entries == nullptr) return LeftOutBy::Level;
  if (!byLevel) list.Reach(console, settings);
  const ListEntries found = list.EntriesOf(record.name);
  if (entries != nullptr) *entries = found;
  if (byLevel) return LeftOutBy::Level;
  if (found.any()) return LeftOutBy::Name;
  return std::nullopt;
}
