#ifndef VANDRELL_BULLETIN_BULLETIN_H_
#define VANDRELL_BULLETIN_BULLETIN_H_

#include <string>
#include <string_view>

#include "console/console.h"
#include "ranking/board.h"
#include "run/settings.h"

/// The spaces that follow a display name in its 18-column field.
std::string NameFill(std::string_view name);

/// The whole bulletin, byte for byte: two pages of CP437 tables with the
/// configured colour codes, CR LF after every line but the last.
std::string BuildBulletin(const Settings& settings, const Boards& boards);

/// Announces, writes and reports the bulletin at settings.bulletinPath.
/// Ends the run with fatal error 5 when it cannot be created, or as a
/// runtime failure when a write fails.
void WriteBulletin(Console& console, const Settings& settings,
                   const Boards& boards);

#endif  // VANDRELL_BULLETIN_BULLETIN_H_
