#ifndef VANDRELL_RANKING_EXCLUSION_H_
#define VANDRELL_RANKING_EXCLUSION_H_

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config_reading.h"
#include "config/config_traps.h"
#include "config/settings.h"
#include "console/console.h"
#include "users/user_record.h"

/// The list's entries a user's name matches: at most one of its own match
/// texts, and one of its UTF-8 lines' CP437 names (ExclusionList).
struct ListEntries {
  /// What an entry that matches nothing holds.
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  std::size_t exact = kNoEntry;
  std::size_t spelled = kNoEntry;
  bool any() const { return exact != kNoEntry || spelled != kNoEntry; }
};

/// The configuration file's exclusion list as the set of its match texts,
/// made from the lines the file was read with (ConfigReading) the first
/// time a user reaches the list, and kept for the run.  A user is excluded
/// when its match text is one of them, so lines that repeat one another
/// count once.  A list line in UTF-8 (from a Linux editor; the user file
/// holds CP437) also excludes the user whose CP437 name it spells, in
/// either case of the letters CP437 has in both (SpelledMatchTextOf).  A
/// file that could not be read to its end ends the run there, at the first
/// user the level rule lets through, as a list read when it is first
/// needed would.
class ExclusionList {
 public:
  static constexpr std::size_t kNoEntry = ListEntries::kNoEntry;

  /// The list of the file `reading` read, which must outlive it.
  explicit ExclusionList(const ConfigReading& reading) : reading_(&reading) {}
  // The tables hold their pool's address.
  ExclusionList(const ExclusionList&) = delete;
  ExclusionList& operator=(const ExclusionList&) = delete;

  /// A user has reached the list.
  bool made() const { return reached_; }
  /// A user reaches the list: the first time, it ends the run as a runtime
  /// failure where the file could not be read to its end.
  void Reach(Console& console, const Settings& settings);

  /// The list's entries that the user's `name` matches: an entry for each
  /// match text, numbered from 0 up to their number.  It is no use of the
  /// list, and ends no run.
  ListEntries EntriesOf(std::string_view name);
  ListEntries EntriesOf(const RecordText& name);
  /// The entries that the list line `line` gives: its own match text's,
  /// and for a line in UTF-8 that of the CP437 name it spells, if it
  /// spells one.
  ListEntries EntriesOfLine(const ListLine& line);

 private:
  // Each match text and its entry.
  using Entries = std::pmr::unordered_map<RecordText, std::size_t>;
  // The tables, made at the first look (MakeTexts) and kept for the run.
  void Make() {
    if (!madeTexts_) MakeTexts();
  }
  void MakeTexts();
  void Sift(const RecordText& matchText);
  // Whether some match text of the list may hash as `matchText` does: a
  // bit for each hash's low bits, so that most names that match nothing
  // are told so without a look in either table.
  bool MayHold(const RecordText& matchText) const;

  std::vector<std::uint64_t> sieve_;
  const ConfigReading* reading_;
  bool madeTexts_ = false;
  // The tables are made once and kept for the run: their entries come
  // from one pool, a few allocations in all rather than one an entry.
  std::pmr::monotonic_buffer_resource pool_;
  Entries exact_{&pool_};
  Entries spelled_{&pool_};
  bool reached_ = false;
};

/// The security-level rule: a threshold of 0 leaves everyone in, any other
/// leaves out the levels from it up.
bool LevelExcludes(std::int16_t level, std::int16_t threshold);

/// The text a name is compared by: its first 30 characters, cut at the
/// first double space, with a-z upper-cased.
std::string MakeMatchText(std::string_view text);
/// The same kept in place, with nothing allocated.
RecordText MatchTextOf(std::string_view text);
RecordText MatchTextOf(const RecordText& text);

/// The text a name is compared by with a UTF-8 list line's CP437 name:
/// MatchTextOf, and the CP437 letters that have both cases (é, ü, ñ, ç,
/// ä, å, æ, ö, σ, φ) upper-cased too.
RecordText SpelledMatchTextOf(std::string_view text);

/// The CP437 name that a list line written in UTF-8 (by a Linux editor)
/// spells, its first 30 characters: nullopt for a line that holds ASCII
/// only, that is not UTF-8, or that holds a character CP437 has not.
std::optional<std::string> Cp437NameSpelled(std::string_view line);

/// The traps of the exclusion list's lines (config_traps.h), in the order
/// of their lines: a name that ends in a blank, a name with a tab, a line
/// in UTF-8 with a character CP437 has not (warnings), and a line in UTF-8
/// that spells a CP437 name (a note).  Past the first few of a kind, the
/// rest of that kind are counted in one.
std::vector<ConfigTrap> FindListTraps(const ConfigReading& reading);

/// Why the exclusion rules leave a user off the boards.
enum class LeftOutBy { Level, Name };

/// Why the security level or the exclusion list keeps the user off the
/// boards, or nullopt when neither does.  The first user who reaches the
/// list may end the run as a runtime failure (ExclusionList).  With
/// `entries` the list's entries the user's name matches (EntriesOf) are
/// told too, for a user left out by level as well, whom the rules alone
/// never look up.
std::optional<LeftOutBy> ExclusionOf(Console& console, const UserRecord& record,
                                     const Settings& settings,
                                     ExclusionList& list,
                                     ListEntries* entries = nullptr);

/// True when the security level or the exclusion list keeps the user off
/// the boards (ExclusionOf).
inline bool ApplyExclusionRules(Console& console, const UserRecord& record,
                                const Settings& settings, ExclusionList& list) {
  return ExclusionOf(console, record, settings, list).has_value();
}

#endif  // VANDRELL_RANKING_EXCLUSION_H_
