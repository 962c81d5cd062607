#include "ranking/user_walk.h"

bool JudgeEveryUser(Console& console, const Settings& settings,
                    ExclusionList& list, std::int32_t record,
                    const UserRecord& user, LeftOutObserver& observer) {
  // The lines a name matches are told for a user the level leaves out too,
  // though the run never looks at them for that user.
  const std::size_t entry = list.EntryOf(user.name);
  if (LevelExcludes(user.securityLevel, settings.securityThreshold)) {
    observer.LeftOut(record, user, LeftOutBy::Level, entry);
    return true;
  }
  list.Reach(console, settings);
  if (entry == ExclusionList::kNoEntry) return false;
  observer.LeftOut(record, user, LeftOutBy::Name, entry);
  return true;
}
