#ifndef VANDRELL_TESTING_CONFIG_TEXT_H_
#define VANDRELL_TESTING_CONFIG_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

/// A configuration file as a test writes it: the ten settings lines and
/// the exclusion list after them.  The defaults are a plain BBS tree's:
/// node 1 in "node1", the bulletin "TEXT\top15" (DOS-style, so it becomes
/// TEXT\TOP15.BBS in the directory "text"), real names, the example's
/// colour codes and no security threshold.  A case names only what it is
/// about:
///
///   ConfigText{.threshold = "100", .list = "GUEST USER\r\n"}.Text()
struct ConfigText {
  std::string node1 = "node1";
  std::string line2{};
  std::string line3{};
  std::string bulletin = "TEXT\\top15";
  std::string nameMode = "R";
  std::string frameColour = "@X0B";
  std::string headingColour = "@X0F";
  std::string nameColour = "@X0A";
  std::string valueColour = "@X0E";
  std::string threshold = "0";
  /// The bytes from line 11 on, as they stand: line ends and all.
  std::string list{};

  /// Lines 1 to 10, each ended by CR LF, then the list.
  std::string Text() const;
  /// Lines 1 to `count` (at most 10) only, each ended by CR LF.
  std::string FirstLines(int count) const;

  /// An exclusion list of `names`, each ended by CR LF.
  static std::string ListOf(const std::vector<std::string>& names);
};

#endif  // VANDRELL_TESTING_CONFIG_TEXT_H_
