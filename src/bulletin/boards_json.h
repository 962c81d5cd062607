#ifndef VANDRELL_BULLETIN_BOARDS_JSON_H_
#define VANDRELL_BULLETIN_BOARDS_JSON_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "ranking/board.h"

/// What the boards' JSON says of the run besides the boards.
struct RunFacts {
  /// When the boards were made.
  std::chrono::system_clock::time_point made;
  /// The whole records in the user file, and how many of them were read
  /// (fewer when SPACE ended the walk early).
  std::int32_t recordsInFile = 0;
  std::int32_t recordsRead = 0;
  bool useAliases = false;
};

/// The six boards as one JSON document in UTF-8, for web sites and scripts
/// (docs/vandrell-boards.schema.json describes it):
///
///   {"program": "vandrell", "version": "2.0",
///    "made": "2026-12-25T04:30:00Z", "recordsInFile": 60,
///    "recordsRead": 60, "names": "aliases" (or "realNames"),
///    "boards": [{"key": "calls", "heading": "Calls",
///                "rows": [{"rank": 1, "name": "...", "value": 2081}, ...]},
///               ...,
///               {"key": "megabytesUp", "heading": "Megs Uploaded",
///                "rows": [{"rank": 1, "name": "...", "value": 446.0,
///                          "kilobytes": 446012}, ...]}, ...]}
///
/// The boards come in the bulletin's order, their rows in rank order, with
/// the rows that hold no user left out.  A name is the whole display name
/// (up to 30 characters, not cut to the bulletin's 17), its CP437 bytes as
/// the Unicode characters they show.  A count is the bulletin's; megabytes
/// are the bulletin's text of them, to the tenth, with the exact kilobytes
/// beside them.  `ranked` are the boards as the walk left them (whole
/// names, kilobytes), `finished` the same boards after FinishBoards.
std::string BoardsJson(const RunFacts& facts, const RankedBoards& ranked,
                       const Boards& finished);

/// `time` in UTC as ISO 8601 to the second: "2026-12-25T04:30:00Z".
std::string Iso8601Utc(std::chrono::system_clock::time_point time);

#endif  // VANDRELL_BULLETIN_BOARDS_JSON_H_
