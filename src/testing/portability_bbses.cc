// Writes the BBSes that a build for another architecture is held against
// the amd64 build on (scripts/cross-check):
//   make_portability_bbses DIR
// makes DIR/NAME/ for each BBS below, with VANDRELL.CFG naming node1/ and
// TEXT\top15 relative to it, and prints the names, one a line.  Every
// field the program reads takes the values that would show a byte-order or
// word-size fault: every byte in names, the smallest and largest numbers,
// the kilobytes whose megabytes lie close to half-way between two tenths,
// an exclusion list in UTF-8, a user file of over 2 GiB (sparse, its last
// users past the 2 GiB mark).  The users come from fixed numbers and a
// fixed seed: the same BBSes on every run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "testing/config_text.h"
#include "testing/user_record_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kShortMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kShortMax = std::numeric_limits<std::int16_t>::max();
constexpr std::int32_t kLongMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kLongMax = std::numeric_limits<std::int32_t>::max();

struct Bbs {
  std::string name;
  ConfigText config;
  std::vector<TestUser> users;
};

// A small linear congruential generator: the same numbers on every machine.
class Numbers {
 public:
  std::uint32_t Below(std::uint32_t range) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 8) % range;
  }
  std::int32_t Any() {
    return static_cast<std::int32_t>((Below(1u << 16) << 16) | Below(1u << 16));
  }

 private:
  std::uint32_t seed_ = 20270103;
};

// Fifteen users whose names hold every byte from 1 to 255, 17 to a name,
// so that the bulletin's 17 columns show them all; each name goes on with
// 13 more bytes, which only the JSON's 30 characters show.  The aliases
// hold the same bytes backwards.
std::vector<TestUser> EveryByteUsers() {
  std::vector<TestUser> users;
  for (int k = 0; k < 15; ++k) {
    TestUser u;
    for (int i = 0; i < 30; ++i) {
      u.name += static_cast<char>(1 + (17 * k + i) % 255);
    }
    u.alias.assign(u.name.rbegin(), u.name.rend());
    u.calls = static_cast<std::int16_t>(1000 - 7 * k);
    u.uploads = 40 + 3 * k;
    u.downloads = 900 - 11 * k;
    u.kbUploaded = 5000 + 1111 * k;
    u.kbDownloaded = 99999 - 777 * k;
    u.messages = 77 * k;
    users.push_back(u);
  }
  return users;
}

// The smallest and largest value of every field, and those beside them.
std::vector<TestUser> ExtremeUsers() {
  return {
      {"SHORT MIN", "a", kShortMin, kShortMin, kLongMin, kLongMin, kLongMin,
       kLongMin, kLongMin},
      {"SHORT MAX", "b", kShortMax, kShortMax, kLongMax, kLongMax, kLongMax,
       kLongMax, kLongMax},
      {"MINUS ONE", "c", -1, -1, -1, -1, -1, -1, -1},
      {"ZERO", "d", 0, 0, 0, 0, 0, 0, 0},
      {"ONE", "e", 1, 1, 1, 1, 1, 1, 1},
      {"BELOW MAX", "f", kShortMax - 1, kShortMax - 1, kLongMax - 1,
       kLongMax - 1, kLongMax - 1, kLongMax - 1, kLongMax - 1},
      {"ABOVE MIN", "g", kShortMin + 1, kShortMin + 1, kLongMin + 1,
       kLongMin + 1, kLongMin + 1, kLongMin + 1, kLongMin + 1},
      {"LEVEL 4463", "h", 4463, 300, 300, 300, 300, 300, 300},
      {"LEVEL 4464", "i", 4464, 400, 400, 400, 400, 400, 400},
      {"HIGH BYTES", "j", 0x100, 0x100, 0x1000000, 0x10000, 0x100, 0x1000000,
       0x10000},
      {"LOW BYTES", "k", 0x0FF, 0x0FF, 0x0FFFFFF, 0x0FFFF, 0x0FF, 0x0FFFFFF,
       0x0FFFF},
  };
}

// The kilobytes of the bulletin's rounding table, up and down.
std::vector<TestUser> RoundingUsers() {
  const std::int32_t kilobytes[] = {0,     1,      50,     999,    1050,
                                    1250,  2500,   10150,  12250,  64350,
                                    99950, 100000, 123456, 999950, kLongMax};
  std::vector<TestUser> users;
  for (int k = 0; k < 15; ++k) {
    TestUser u;
    u.name = "KILOBYTES " + std::to_string(kilobytes[k]);
    u.calls = static_cast<std::int16_t>(k);
    u.kbUploaded = kilobytes[k];
    u.kbDownloaded = kilobytes[14 - k];
    users.push_back(u);
  }
  return users;
}

// CP437 names with letters outside ASCII, for a list that spells them in
// UTF-8, and others that lines of every kind match or miss.
std::vector<TestUser> ListUsers() {
  const char* names[] = {"FRAN\x80OIS",
                         "J\x9aRGEN",
                         "M\x81LLER",
                         "\xe1"
                         "ETA",
                         "GUEST USER",
                         "guest user",
                         "STEVE GRANT",
                         "TAB\tNAME",
                         "TRAILING ",
                         "\xff\xfe",
                         "CAF\x90",
                         "NA\xa5"
                         "O",
                         "PLAIN USER",
                         "OTHER USER",
                         "LAST USER",
                         "SPARE USER"};
  std::vector<TestUser> users;
  int k = 0;
  for (const char* name : names) {
    TestUser u;
    u.name = name;
    u.alias = std::string("alias ") + name;
    u.calls = static_cast<std::int16_t>(50 + k);
    u.messages = 10 * k;
    u.kbUploaded = 1000 * k + 1;
    ++k;
    users.push_back(u);
  }
  return users;
}

// A byte-order mark, then lines in UTF-8 and in CP437, a line feed without
// its carriage return, a comment, a name cut at 30 characters, and a line
// that is no UTF-8.
std::string UnicodeList() {
  return "FRAN\xc3\x87OIS\r\n"          // Ç
         "J\xc3\x9cRGEN  in UTF-8\r\n"  // Ü, and a comment
         "m\xc3\xbcller\r\n"            // ü, in lower case
         "\xc3\x9f"
         "ETA\r\n"          // ß, CP437's beta
         "CAF\xc3\x89\r\n"  // É
         "GUEST USER\n"     // no carriage return
         "STEVE GRANT\r\n"
         "\xff\xfe\r\n"  // no UTF-8: matched as its bytes
         "NA\xc3\x91O THIS NAME IS LONGER THAN THIRTY CHARACTERS\r\n"
         "TRAILING \r\n";
}

// 2,000 users of any bytes and any numbers, some of them listed.
Bbs RandomBbs() {
  Numbers numbers;
  Bbs bbs{"random-2000", {}, {}};
  std::vector<std::string> listed;
  for (int k = 0; k < 2000; ++k) {
    TestUser u;
    const std::uint32_t length = numbers.Below(36);
    for (std::uint32_t i = 0; i < length; ++i) {
      u.name += static_cast<char>(1 + numbers.Below(255));
    }
    for (std::uint32_t i = numbers.Below(36); i > 0; --i) {
      u.alias += static_cast<char>(1 + numbers.Below(255));
    }
    u.securityLevel = static_cast<std::int16_t>(numbers.Any());
    u.calls = static_cast<std::int16_t>(numbers.Any());
    u.uploads = numbers.Any();
    u.downloads = numbers.Any() >> numbers.Below(32);
    u.kbUploaded = numbers.Any() >> numbers.Below(32);
    u.kbDownloaded = numbers.Any();
    u.messages = numbers.Any() >> numbers.Below(32);
    // Line ends and blanks would change what a list line says.
    if (numbers.Below(10) == 0 &&
        u.name.find_first_of("\r\n\x1a ") == std::string::npos) {
      listed.push_back(u.name);
    }
    bbs.users.push_back(u);
  }
  bbs.config.nameMode = "A";
  bbs.config.threshold = "$3000";
  bbs.config.list = ConfigText::ListOf(listed);
  return bbs;
}

std::vector<Bbs> AllBbses() {
  std::vector<Bbs> bbses;
  bbses.push_back({"every-byte-names", {}, EveryByteUsers()});
  Bbs aliases{"every-byte-aliases", {}, EveryByteUsers()};
  aliases.config.nameMode = "A";
  // Colour codes of other digits.
  aliases.config.frameColour = "@X0C";
  aliases.config.headingColour = "@X0D";
  aliases.config.nameColour = "@X09";
  aliases.config.valueColour = "@X07";
  bbses.push_back(aliases);
  Bbs extremes{"extreme-values", {}, ExtremeUsers()};
  // 70000 is 4464 as a 16-bit number.
  extremes.config.threshold = "70000";
  bbses.push_back(extremes);
  bbses.push_back({"rounding-table", {}, RoundingUsers()});
  Bbs list{"utf8-list", {}, ListUsers()};
  list.config.list = UnicodeList();
  bbses.push_back(list);
  bbses.push_back(RandomBbs());
  return bbses;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

bool Write(const fs::path& dir, const Bbs& bbs) {
  fs::create_directories(dir / bbs.name / "node1" / "MWORK");
  fs::create_directories(dir / bbs.name / "text");
  std::string records;
  for (const TestUser& u : bbs.users) records += EncodeTestUser(u);
  std::string config = bbs.config.Text();
  if (bbs.name == "utf8-list") config = "\xef\xbb\xbf" + config;
  return WriteFile(dir / bbs.name / "node1" / "MWORK" / "USERS.DAT", records) &&
         WriteFile(dir / bbs.name / "VANDRELL.CFG", config);
}

// Over 2 GiB, holes but for a few users at the start and past the 2 GiB
// mark, the very last record among them.
bool WriteLarge(const fs::path& dir) {
  const Bbs bbs{"large-file", {}, {}};
  if (!Write(dir, bbs)) return false;
  const fs::path path = dir / bbs.name / "node1" / "MWORK" / "USERS.DAT";
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  constexpr std::int64_t kRecords = (std::int64_t{1} << 31) / 256 + 20;
  const std::vector<TestUser> users = ExtremeUsers();
  for (std::size_t k = 0; k < users.size(); ++k) {
    const std::int64_t record =
        k < 3 ? static_cast<std::int64_t>(k)
              : kRecords - 1 - static_cast<std::int64_t>(k);
    out.seekp(record * 256);
    out << EncodeTestUser(users[k]);
  }
  out.seekp(kRecords * 256 - 1);
  out.put('\0');
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_portability_bbses DIR\n");
    return 1;
  }
  const fs::path dir = argv[1];
  for (const Bbs& bbs : AllBbses()) {
    if (!Write(dir, bbs)) return 1;
    std::printf("%s\n", bbs.name.c_str());
  }
  if (!WriteLarge(dir)) return 1;
  std::printf("large-file\n");
  return 0;
}
