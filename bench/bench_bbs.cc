/*
 * Builds the synthetic callers, exclusion lines and configuration text that the benchmarks run on.
 * MakeBenchUser draws a name, alias and level through the helpers and derives the counts from one
 * activity figure; MakeExclusionLines then picks among the finished users, and its lines can go
 * through PrefixExclusionLines before MakeBenchConfig puts them in the configuration. The
 * generator is passed by reference and each draw moves its state on, so adding, dropping or
 * reordering a draw changes what the same seed gives from there on.
 */
#include "bench/bench_bbs.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "testing/config_text.h"

namespace {

// Plain ASCII names, and a few with CP437 letters (0x81 u-umlaut, 0x82
// e-acute, 0x87 c-cedilla, 0x90 E-acute, 0x94 o-umlaut, 0x9A U-umlaut,
// 0xA1 i-acute, 0xA4 n-tilde, 0xE1 sharp s) for about one caller in ten.
constexpr std::string_view kFirstNames[] = {
    "JOHN", "MARY",        "PETER", "ANNA",     "BOB",   "LINDA",
    "KARL", "MARTA",       "TOM",   "ELLEN",    "FRANK", "GRETA",
    "HANS", "IVY",         "JACK",  "KIM",      "LEA",   "Maximilian",
    "Al",   "Christopher", "Sue",   "Wolfgang", "Ed",    "Stephanie"};
constexpr std::string_view kAccentedFirstNames[] = {
    "JOS\x90", "Ren\x82", "J\x94rg", "Bj\x94rn", "Fran\x87ois", "Nu\xa4o"};
constexpr std::string_view kLastNames[] = {"SMITH",
                                           "JONES",
                                           "BROWN",
                                           "NOVAK",
                                           "LARSEN",
                                           "WILSON",
                                           "BAKER",
                                           "DUPONT",
                                           "O'Brien",
                                           "Van Der Berg",
                                           "Li",
                                           "Kowalczyk",
                                           "Nguyen",
                                           "Schmidt",
                                           "Featherstonehaugh",
                                           "Abernathy-Wolcott"};
// Two literals are split because a hex escape takes in every hex digit after it: the A of GARCIA
// and the last e of Strasse would otherwise become part of the escape.
constexpr std::string_view kAccentedLastNames[] = {"M\x9aLLER",
                                                   "GARC\xa1"
                                                   "A",
                                                   "Stra\xe1"
                                                   "e",
                                                   "M\x81ller"};
constexpr std::string_view kHandles[] = {"Night Owl",
                                         "Modem Mike",
                                         "Zmodem",
                                         "Baud Rate",
                                         "Sysop's Pal",
                                         "\xaf Phreak \xae",
                                         "Door Gamer",
                                         "ANSI Artist",
                                         "Lurker",
                                         "FidoFan",
                                         "Packet",
                                         "Dial Tone",
                                         "\xb0\xb1\xb2 Shadow \xb2\xb1\xb0",
                                         "X",
                                         "The Dark Knight Of The BBS Scene",
                                         "Carrier Lost",
                                         "R\x82sum\x82",
                                         "BlueWave",
                                         "QWK Reader",
                                         "NoCarrier"};

template <typename T, std::size_t N>
std::string_view Pick(BenchRandom& random, const T (&pool)[N]) {
  return pool[random.Below(static_cast<std::uint32_t>(N))];
}

std::string MakeName(BenchRandom& random) {
  std::string name(random.Below(10) == 0 ? Pick(random, kAccentedFirstNames)
                                         : Pick(random, kFirstNames));
  if (random.Below(5) == 0) {
    name += ' ';
    name += static_cast<char>('A' + random.Below(26));
    name += '.';
  }
  name += ' ';
  name += random.Below(10) == 0 ? Pick(random, kAccentedLastNames)
                                : Pick(random, kLastNames);
  // The suffix is 27 characters, so even the shortest name, "Al Li", goes past 30 with it.
  if (random.Below(50) == 0) name += " Jr. The Third Of That Name";
  return name;
}

// An empty alias costs one draw and any other costs three, so callers do not all use the same
// number of draws.
std::string MakeAlias(BenchRandom& random, int serial) {
  if (random.Below(10) == 0) return "";
  std::string alias(Pick(random, kHandles));
  if (random.Below(2) == 0) alias += " " + std::to_string(serial);
  return alias;
}

std::int16_t MakeSecurityLevel(BenchRandom& random) {
  const std::uint32_t roll = random.Below(100);
  if (roll < 70) return 10;
  // Gives 20, 30, 40 or 50.
  if (roll < 85) return static_cast<std::int16_t>(20 + 10 * random.Below(4));
  if (roll < 95) return 100;
  if (roll < 99) return 150;
  // One roll in a hundred, and the only level here above the threshold of 200 that MakeBenchConfig
  // writes.
  return 255;
}

// The minimum is taken while both values are unsigned, so a large count is cut to the cap before
// the cast could turn it negative.
std::int32_t Capped(std::uint32_t v, std::uint32_t cap) {
  return static_cast<std::int32_t>(std::min(v, cap));
}

// Works on its own copy, so the user's name stays as it was. One draw is spent on each character,
// letter or not; only A to Z can change, which leaves CP437 bytes alone.
std::string CaseVariant(BenchRandom& random, std::string name) {
  for (char& c : name) {
    if (random.Below(2) == 0) continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

// The state moves by an odd constant and wraps at 64 bits, so it passes through every value before
// it repeats; the shifts and multiplications mix a copy and never feed back into it.
std::uint64_t BenchRandom::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The remainder favours low results by a negligible amount, as n is tiny beside 2^64. Below(1)
// gives 0 but still uses up a draw.
std::uint32_t BenchRandom::Below(std::uint32_t n) {
  return static_cast<std::uint32_t>(Next() % n);
}

std::uint32_t BenchRandom::LongTail(int maxTier) {
  int tier = 0;
  while (tier < maxTier - 1 && (Next() & 1) == 0) ++tier;
  // Tier 0 gives 0, tier 1 gives 2 or 3, tier 3 gives 8 to 15. With maxTier 15 the last tier is
  // 14, which ends at 16384 + 16383 = 32767.
  const std::uint32_t low = tier == 0 ? 0 : 1u << tier;
  return low + Below(1u << tier);
}

TestUser MakeBenchUser(BenchRandom& random, int serial) {
  TestUser user;
  // The slot keeps TestUser's defaults; MakeExclusionLines tells it by its empty name.
  if (random.Below(100) == 0) return user;  // a deleted slot
  user.name = MakeName(random);
  user.alias = MakeAlias(random, serial);
  user.securityLevel = MakeSecurityLevel(random);
  // One activity figure drives every count, so that a heavy caller is
  // heavy on every board, as on a real BBS.
  const std::uint32_t activity = random.LongTail(15);
  // An activity of 100 gives 201 to 204 calls. The largest activity would give over 65,000, so the
  // cap is what makes the cast to 16 bits fit.
  user.calls = static_cast<std::int16_t>(
      Capped(1 + 2 * activity + random.Below(4), 32767));
  // The + 1 here and in the next two counts keeps Below's argument at least 1 when activity is 0.
  user.messages = Capped(random.Below(activity * 3 / 2 + 1), 32767);
  user.uploads = Capped(random.Below(activity / 4 + 1), 32767);
  user.downloads = Capped(random.Below(activity * 2 + 1), 32767);
  // Between 50 and 4049 kB a file; even 32767 files come to about 133 million, well inside 32
  // bits.
  user.kbUploaded = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(user.uploads) * (50 + random.Below(4000)));
  user.kbDownloaded = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(user.downloads) * (50 + random.Below(4000)));
  return user;
}

// Beats the earlier callers only when applied in rising order of serial, which must stay within
// 32767 for the 16-bit call count. The name and alias are untouched, so a deleted slot stays
// nameless.
void RiseToTheTop(TestUser& user, int serial) {
  user.securityLevel = 10;
  user.calls = static_cast<std::int16_t>(serial);
  user.messages = user.uploads = user.downloads = serial;
  user.kbUploaded = user.kbDownloaded = 1000 * serial;
}

std::vector<std::string> MakeExclusionLines(const std::vector<TestUser>& users,
                                            int count, BenchRandom& random) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    // Drawn for every line, even one that ends up naming nobody. `users` must not be empty when
    // count is above 0, since Below cannot take 0.
    const TestUser& user =
        users[random.Below(static_cast<std::uint32_t>(users.size()))];
    // Of 1,000 lines about ten are case variants and ten carry a comment; a deleted slot falls
    // through to the last branch.
    const std::uint32_t kind = random.Below(100);
    if (kind < 1 && !user.name.empty()) {
      lines.push_back(CaseVariant(random, user.name));
    } else if (kind < 2 && !user.name.empty()) {
      lines.push_back(user.name + "  banned for flaming");
    } else {
      // A name no caller has: the lists also carry the names of long-gone
      // troublemakers.
      lines.push_back("Former Caller " + std::to_string(i) + " " +
                      std::string(Pick(random, kLastNames)));
    }
  }
  return lines;
}

std::string MakeBenchConfig(const std::vector<std::string>& exclusionLines) {
  return ConfigText{.line2 = "Vandrell benchmark configuration",
                    .line3 = "Benchmark BBS",
                    .bulletin = "top15",
                    .nameMode = "A",
                    .threshold = "200",
                    .list = ConfigText::ListOf(exclusionLines)}
      .Text();
}

void PrefixExclusionLines(std::vector<std::string>& lines,
                          const std::string& prefix) {
  // Letters above 0x7F can be negative as char, which toupper does not accept, hence the cast.
  const auto upper = [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  for (std::string& line : lines) {
    // The length is checked first because std::equal reads prefix.size() characters of the line.
    // An empty prefix matches every line and changes none.
    const bool has =
        line.size() >= prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), line.begin(),
                   [&](char a, char b) { return upper(a) == upper(b); });
    if (!has) line.insert(0, prefix);
  }
}
