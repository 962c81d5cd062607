#ifndef VANDRELL_RANKING_EXCLUSION_H_
#define VANDRELL_RANKING_EXCLUSION_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "config/settings.h"
#include "console/console.h"
#include "users/user_record.h"

/// The configuration file's exclusion list as the set of its match texts,
/// read from the file the first time a user reaches the list and kept for
/// the run.  A user is excluded when its match text is one of them, so
/// lines that repeat one another count once.
struct ExclusionList {
  // Looked up by string_view, so that a user's match text needs no string
  // of its own.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using MatchTexts = std::unordered_set<std::string, Hash, std::equal_to<>>;

  std::optional<MatchTexts> matchTexts;
};

/// The text a name is compared by: its first 30 characters, cut at the
/// first double space, with a-z upper-cased.
std::string MakeMatchText(std::string_view text);

/// True when the security level or the exclusion list keeps the user off
/// the boards.  Reading the list may end the run as a runtime failure.
bool ApplyExclusionRules(Console& console, const UserRecord& record,
                         const Settings& settings, ExclusionList& list);

#endif  // VANDRELL_RANKING_EXCLUSION_H_
