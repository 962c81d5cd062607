// Writes the demo BBS's user file: make_demo_bbs <path of USERS.DAT>.
// The users are made up, from a fixed seed, so every build gets the same file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/user_record_writer.h"

namespace {

// A small linear congruential generator: the same numbers on every machine.
std::uint32_t seed = 20261222;
// The shared seed advances modulo 2^32. The low 8 bits are dropped because they repeat after short
// cycles in such a generator. The result is 0 to range - 1, so range must not be 0.
std::uint32_t Next(std::uint32_t range) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 8) % range;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_bbs <USERS.DAT>\n");
    return 1;
  }
  const char* first[] = {"JOHN",  "MARY",    "PETER", "ANNA", "BOB",   "LINDA",
                         "KARL",  "JOS\x90", "MARTA", "TOM",  "ELLEN", "FRANK",
                         "GRETA", "HANS",    "IVY",   "JACK", "KIM",   "LEA"};
  // GARC\xa1 and A are separate literals because a hex escape takes every hex digit after it, and
  // A would be one.
  const char* last[] = {"SMITH",
                        "M\x9aLLER",
                        "JONES",
                        "BROWN",
                        "NOVAK",
                        "GARC\xa1"
                        "A",
                        "LARSEN",
                        "WILSON",
                        "BAKER",
                        "DUPONT"};
  const char* handles[] = {"Night Owl",  "Modem Mike",  "Zmodem",
                           "Baud Rate",  "Sysop's Pal", "\xaf Phreak \xae",
                           "Door Gamer", "ANSI Artist", "Lurker",
                           "FidoFan",    "Packet",      "Dial Tone"};
  std::vector<TestUser> users;
  users.push_back(
      {"JOHN SYSOP", "The Sysop", 255, 4200, 900, 50, 900000, 20000, 3000});
  users.push_back({"GUEST USER", "Guest", 10, 999, 0, 400, 0, 64350, 0});
  // Every draw moves the one seed, so adding, removing or moving a Next call changes the users
  // after it. The ranges 18, 10 and 12 must match the lengths of the arrays above.
  for (int i = 0; i < 58; ++i) {
    TestUser u;
    u.name = std::string(first[Next(18)]) + " " + last[Next(10)];
    // The running number keeps aliases distinct when a handle is drawn twice.
    u.alias = std::string(handles[Next(12)]) + " " + std::to_string(i + 1);
    u.securityLevel = static_cast<std::int16_t>(10 + 10 * Next(5));
    // Most callers call a little; a few call a lot.
    const std::uint32_t heavy = Next(8) == 0 ? 40 : 1;
    // At most 1 + 59 * 40 = 2361, which fits 16 bits.
    u.calls = static_cast<std::int16_t>(1 + Next(60) * heavy);
    // Multiplying before dividing keeps small draws from vanishing early: a draw of 29 gives 7 for
    // a light caller and 290 for a heavy one.
    u.uploads = static_cast<std::int32_t>(Next(30) * heavy / 4);
    u.downloads = static_cast<std::int32_t>(Next(90) * heavy / 2);
    u.kbUploaded = static_cast<std::int32_t>(Next(4000) * heavy * 3);
    u.kbDownloaded = static_cast<std::int32_t>(Next(9000) * heavy * 2);
    u.messages = static_cast<std::int32_t>(Next(120) * heavy);
    users.push_back(u);
  }

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  for (const TestUser& u : users) {
    const std::string r = EncodeTestUser(u);
    std::fwrite(r.data(), 1, r.size(), out);
  }
  // Closing writes out what is still buffered, so a failure there also gives exit code 1.
  return std::fclose(out) == 0 ? 0 : 1;
}
