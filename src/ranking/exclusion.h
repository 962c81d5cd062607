#ifndef VANDRELL_RANKING_EXCLUSION_H_
#define VANDRELL_RANKING_EXCLUSION_H_

#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "console/console.h"
#include "ranking/match_text_set.h"
#include "users/user_record.h"

/// The configuration file's exclusion list as the set of its match texts,
/// read from the file the first time a user reaches the list and kept for
/// the run.  A user is excluded when its match text is one of them, so
/// lines that repeat one another count once.
struct ExclusionList {
  std::optional<MatchTextSet> matchTexts;
};

/// The text a name is compared by: its first 30 characters, cut at the
/// first double space, with a-z upper-cased.
std::string MakeMatchText(std::string_view text);

/// True when the security level or the exclusion list keeps the user off
/// the boards.  Reading the list may end the run as a runtime failure.
bool ApplyExclusionRules(Console& console, const UserRecord& record,
                         const Settings& settings, ExclusionList& list);

#endif  // VANDRELL_RANKING_EXCLUSION_H_
