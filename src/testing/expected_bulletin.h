#ifndef VANDRELL_TESTING_EXPECTED_BULLETIN_H_
#define VANDRELL_TESTING_EXPECTED_BULLETIN_H_

#include <string>
#include <string_view>
#include <vector>

// Test support: bulletins written out the way a sysop would describe them,
// as pictures of their lines, kept apart from the writer so that the tests
// compare its output with something it did not make.

/// The four configured colour codes; by default those of the example
/// configuration (frame, heading, name, value).
struct ExpectedCodes {
  std::string frame = "@X0B";
  std::string heading = "@X0F";
  std::string name = "@X0A";
  std::string value = "@X0E";
};

/// One table cell: the display name and the value text as they should read.
struct ExpectedCell {
  std::string name;
  std::string value;
};

/// A picture line made real: the box-drawing characters written in UTF-8
/// become their CP437 bytes, and {F}, {H}, {N} and {V} become the codes.
/// Every other byte stays as it is.
std::string FromPicture(std::string_view picture, const ExpectedCodes& codes);

/// The 44 lines of a bulletin whose boards are all empty, each with its
/// CR LF except the last.  Line n is element n - 1.
std::vector<std::string> ExpectedEmptyLines(const ExpectedCodes& codes = {});

/// A board row with its CR LF: each name left-aligned in 18 columns (a
/// longer one whole), each value as given.
std::string ExpectedBoardRow(const ExpectedCell& first,
                             const ExpectedCell& second,
                             const ExpectedCell& third,
                             const ExpectedCodes& codes = {});

/// The bulletin of a user file whose record n is "USER n" with n calls and
/// nothing else, after a walk that ended at record `last` (15 or more):
/// the Calls board holds records `last` down to `last` - 14, the other
/// boards of page one only empty names with 0, page two is empty.
std::string ExpectedCallsBulletin(int last);

/// The bulletin whose Calls board holds `calls` from the top and whose
/// other boards are empty.
std::string ExpectedBulletinWithCalls(const std::vector<ExpectedCell>& calls);

/// The lines joined into the file's bytes.
std::string Joined(const std::vector<std::string>& lines);

/// "" when the two agree; else where they first differ (offset and line)
/// and a hex dump of both around that place.
std::string HexDiff(std::string_view expected, std::string_view actual);

#endif  // VANDRELL_TESTING_EXPECTED_BULLETIN_H_
