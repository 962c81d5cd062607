#include "ranking/exclusion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

#include "config/runtime_failure.h"
#include "console/cp437.h"
#include "platform/ascii_case.h"
#include "platform/byte_words.h"

namespace {

// Room is made in the set for this many of the list's lines at most before
// they are read (each a text, the usual case): a list of empty or repeated
// lines, however long, takes no more than this room beforehand.
constexpr std::size_t kLinesMadeRoomFor = 1 << 16;

[[noreturn]] void FailOnList(Console& console, const Settings& settings,
                             int number, std::string_view answer) {
  ReportFileFailure(console, FailedIo::Reading, number,
                    "reading the exclusion list from", settings.configFile,
                    answer);
}

// A match text is made eight bytes at a time, from the text's 32 bytes
// with zeros after it (RecordText).
constexpr int kWords = sizeof(RecordText::Bytes) / 8;
static_assert(kWords == std::tuple_size_v<MatchTextSet::Padded>);

// The match text of `text` as the set keeps it, and its length: the first
// double space and the letters are found eight bytes at a time, with
// nothing allocated.  After the text its bytes are zero, so no space, and
// upper-casing leaves them zero; only a name cut short is masked again.
std::size_t MatchTextWords(const RecordText& text, MatchTextSet::Padded& into) {
  std::uint64_t spaces[kWords + 1] = {};
  for (int i = 0; i < kWords; ++i) {
    const std::uint64_t word = LoadWord(text.bytes().data() + 8 * i);
    into[static_cast<std::size_t>(i)] = AsciiUpperBytes(word);
    spaces[i] = BytesEqual(word, ' ');
  }
  for (int i = 0; i < kWords; ++i) {
    // A space followed by a space, the second perhaps in the next word.
    const std::uint64_t pairs =
        spaces[i] & ((spaces[i] >> 8) | (spaces[i + 1] << 56));
    if (pairs != 0) [[unlikely]] {
      const int length = 8 * i + FirstMarkedByte(pairs);
      for (int k = 0; k < kWords; ++k) {
        into[static_cast<std::size_t>(k)] &= LowBytesOf32(length, k);
      }
      return static_cast<std::size_t>(length);
    }
  }
  return text.size();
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
               std::strerror(reading.failure.error));
  }
}

}  // namespace

bool LevelExcludes(std::int16_t level, std::int16_t threshold) {
  return threshold != 0 && level >= threshold;
}

RecordText MatchTextOf(std::string_view text) {
  MatchTextSet::Padded padded;
  const std::size_t length = MatchTextWords(RecordText(text), padded);
  char bytes[sizeof padded];
  for (std::size_t i = 0; i < padded.size(); ++i) {
    StoreWord(bytes + 8 * i, padded[i]);
  }
  return RecordText(std::string_view(bytes, length));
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

const MatchTextSet& ExclusionList::Texts() {
  if (texts_) return *texts_;
  texts_.emplace();
  texts_->Reserve(std::min(reading_->list.size(), kLinesMadeRoomFor));
  for (const ListLine& line : reading_->list) {
    ForEachLineText(line.text, [&](std::string_view text) {
      MatchTextSet::Padded padded;
      texts_->Insert(padded, MatchTextWords(RecordText(text), padded));
    });
  }
  return *texts_;
}

void ExclusionList::Reach(Console& console, const Settings& settings) {
  if (reached_) return;
  RequireWhole(console, settings, *reading_);
  reached_ = true;
}

bool ExclusionList::Holds(Console& console, const Settings& settings,
                          const RecordText& name) {
  Reach(console, settings);
  MatchTextSet::Padded padded;
  const std::size_t length = MatchTextWords(name, padded);
  return Texts().Contains(padded, length);
}

std::size_t ExclusionList::EntryOf(const RecordText& name) {
  MatchTextSet::Padded padded;
  const std::size_t length = MatchTextWords(name, padded);
  return Texts().IndexOf(padded, length);
}

std::vector<std::size_t> ExclusionList::EntriesOfLine(std::string_view text) {
  std::vector<std::size_t> entries;
  ForEachLineText(text, [&](std::string_view piece) {
    MatchTextSet::Padded padded;
    const std::size_t length = MatchTextWords(RecordText(piece), padded);
    entries.push_back(Texts().IndexOf(padded, length));
  });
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

bool ApplyExclusionRules(Console& console, const UserRecord& record,
                         const Settings& settings, ExclusionList& list) {
  if (LevelExcludes(record.securityLevel, settings.securityThreshold)) {
    return true;
  }
  return list.Holds(console, settings, record.name);
}
