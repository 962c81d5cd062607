#include "ranking/exclusion.h"

// Placeholders until the exclusion rules land.
std::string MakeMatchText(std::string_view text) { return std::string(text); }
bool ApplyExclusionRules(Console&, const UserRecord&, const Settings&,
                         ExclusionList&) {
  return false;
}
