#ifndef VANDRELL_TESTING_PLANTED_LINK_H_
#define VANDRELL_TESTING_PLANTED_LINK_H_

#include <string>

/// Makes `link` a symbolic link to `target` the way another local user
/// would plant it: `ln -s` run as the unprivileged user 'nobody', so that
/// the link is nobody's.  The directory of `link` must let nobody in (a
/// sticky directory everyone may write, say).  Fails the current test when
/// the link cannot be made.
void PlantLinkAsNobody(const std::string& target, const std::string& link);

#endif  // VANDRELL_TESTING_PLANTED_LINK_H_
