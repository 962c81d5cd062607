#ifndef VANDRELL_TESTING_PLANTED_LINK_H_
#define VANDRELL_TESTING_PLANTED_LINK_H_

#include <string>

/// Makes `link` a symbolic link to `target` the way another local user
/// would plant it: `ln -s` run as the unprivileged user 'nobody', so that
/// the link is nobody's.  The directory of `link` must let nobody in (a
/// sticky directory everyone may write, say).  Fails the current test when
/// the link cannot be made.
void PlantLinkAsNobody(const std::string& target, const std::string& link);

/// Makes `link` a second name (a hard link) of `target`, as another local
/// user can where fs.protected_hardlinks=0: `ln` run as 'nobody' where the
/// kernel lets it, else made by the test itself (a name keeps no trace of
/// who made it).  Fails the current test when the link cannot be made.
void PlantHardLinkAsNobody(const std::string& target, const std::string& link);

/// Runs `script` with /bin/sh in `dir` as 'nobody', as another local user
/// would: what it makes is nobody's.  Fails the current test when the
/// script fails.
void AsNobody(const std::string& dir, const std::string& script);

#endif  // VANDRELL_TESTING_PLANTED_LINK_H_
