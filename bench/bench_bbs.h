#ifndef VANDRELL_BENCH_BENCH_BBS_H_
#define VANDRELL_BENCH_BENCH_BBS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "testing/user_record_writer.h"

/// A deterministic source of numbers (splitmix64): the same seed gives the
/// same BBS on every machine, so figures from different runs compare.
class BenchRandom {
 public:
  explicit BenchRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  /// A number in [0, n); n must be at least 1.
  std::uint32_t Below(std::uint32_t n);
  /// A long-tailed count from 0 to 2^maxTier - 1: each doubling of the
  /// range is half as likely as the one before, as calls on a real board.
  std::uint32_t LongTail(int maxTier);

 private:
  std::uint64_t state_;
};

/// The next caller of a full-size BBS: most call a few times and post
/// little, a long tail calls thousands of times; names and aliases vary in
/// length (some longer than 30 characters, some aliases empty) and some
/// hold CP437 letters; one record in a hundred is a blank, deleted slot.
/// `serial` (from 1) numbers some of the aliases.
TestUser MakeBenchUser(BenchRandom& random, int serial);

/// Makes the caller of record `serial` (from 1) beat every row of every
/// board that the callers before it left: the count `serial` on every
/// board, `serial` thousand kilobytes, and a level below the threshold.
void RiseToTheTop(TestUser& user, int serial);

/// `count` exclusion-list lines: a few real users' names in other letter
/// cases or followed by a double-space comment, the rest names that match
/// nobody, so that most users are compared with every line.
std::vector<std::string> MakeExclusionLines(const std::vector<TestUser>& users,
                                            int count, BenchRandom& random);

/// A complete configuration file with CR LF line ends: the node-1
/// directory "node1", the bulletin "top15", aliases on the boards, the
/// security threshold 200 and the exclusion list.
std::string MakeBenchConfig(const std::vector<std::string>& exclusionLines);

/// `prefix` put before every line that does not begin with it in some
/// letter case (a user's name on the list has it already): for a BBS whose
/// names all begin alike, made by putting it before every user's name.
void PrefixExclusionLines(std::vector<std::string>& lines,
                          const std::string& prefix);

#endif  // VANDRELL_BENCH_BENCH_BBS_H_
