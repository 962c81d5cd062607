// vandrell --json FILE: the boards as JSON beside the bulletin.  Each file
// is held against the bulletin the same run wrote, the users the test
// made and the schema (a real validator); failures anywhere leave both
// old files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"
#include "testing/bbs_tree.h"
#include "testing/boards_schema.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/pty_session.h"
#include "testing/scratch_dir.h"

namespace {

using Json = nlohmann::json;

const std::string kOldBulletin = "@X0Fyesterday's bulletin\r\n@MOREON@";
const std::string kOldJson = "{\"yesterday\": true}\n";

// The keys and headings of the six boards in the bulletin's order.
const std::vector<std::pair<std::string, std::string>> kBoards = {
    {"calls", "Calls"},
    {"uploads", "Uploads"},
    {"downloads", "Downloads"},
    {"messages", "Messages"},
    {"megabytesUp", "Megs Uploaded"},
    {"megabytesDown", "Megs Downloaded"}};

ProgramRun WithJson(const BbsTree& bbs, const std::string& json) {
  ProgramRun run = bbs.Run();
  run.arguments.insert(run.arguments.begin(), {"--json", json});
  return run;
}

// One cell of a bulletin's board row: the name with its fill, and the
// value text.
struct Cell {
  std::string nameField;
  std::string value;
};

// The cells of the bulletin's board rows, by board key: fifteen each.
// Read by the configuration's colour codes (the names the tests make hold
// no '@'), so that a wide value that pushes its row right is read whole.
std::map<std::string, std::vector<Cell>> BulletinCells(
    const std::string& bulletin, const ConfigText& config) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= bulletin.size();) {
    const std::size_t end = bulletin.find("\r\n", at);
    lines.push_back(bulletin.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  std::map<std::string, std::vector<Cell>> cells;
  if (lines.size() != 44) return cells;
  for (const std::size_t first : {5u, 27u}) {
    for (std::size_t r = first; r < first + 15; ++r) {
      const std::string& line = lines[r];
      std::size_t at = 0;
      for (std::size_t column = 0; column < 3; ++column) {
        const std::size_t name = line.find(config.nameColour, at) + 4;
        const std::size_t value = line.find(config.valueColour, name);
        const std::size_t end = line.find(config.frameColour, value);
        const std::string& key = kBoards[(first == 5 ? 0 : 3) + column].first;
        cells[key].push_back({line.substr(name, value - name),
                              line.substr(value + 4, end - value - 4)});
        at = end;
      }
    }
  }
  return cells;
}

// A UTF-8 name back in CP437, each character to the byte that shows it.
std::string Cp437Of(const std::string& utf8) {
  std::string cp437;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = DecodeUtf8(std::string_view(utf8).substr(i));
    const int b = c.state == Utf8Char::kValid ? UnicodeToCp437(c.value) : -1;
    cp437 += static_cast<char>(b < 0 ? '?' : b);
    i += c.length;
  }
  return cp437;
}

std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start);
}

std::string Tenths(double megabytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", megabytes);
  return text;
}

// What is wrong with `json` as the boards of the bulletin `bulletin`: every
// board in its place, each row with the rank, the name (the first 17
// characters and their fill as the bulletin's cell) and the value of the
// bulletin's row of that rank, and the bulletin's rows below the last one
// empty.  Empty when nothing is.
std::string DifferencesFromBulletin(const Json& json,
                                    const std::string& bulletin,
                                    const ConfigText& config) {
  std::string differences;
  auto differ = [&](const std::string& what) { differences += what + "\n"; };
  const auto cells = BulletinCells(bulletin, config);
  if (cells.size() != 6) return "the bulletin has not 44 lines";
  for (std::size_t b = 0; b < kBoards.size(); ++b) {
    const auto& [key, heading] = kBoards[b];
    const Json& board = json["boards"][b];
    if (board["key"] != key || board["heading"] != heading) {
      differ("board " + std::to_string(b) + " is " + board.dump());
      continue;
    }
    const Json& rows = board["rows"];
    const bool megabytes = key.starts_with("megabytes");
    for (std::size_t k = 0; k < 15; ++k) {
      const Cell& cell = cells.at(key)[k];
      const std::string where = key + " row " + std::to_string(k + 1);
      if (k >= rows.size()) {
        if (cell.nameField != std::string(18, ' ') ||
            Trimmed(cell.value) != (megabytes ? "0.0" : "0")) {
          differ(where + " is in the bulletin, not in the JSON");
        }
        continue;
      }
      const Json& row = rows[k];
      if (row["rank"] != k + 1) differ(where + " has rank " + row.dump());
      std::string shown = Cp437Of(row["name"]).substr(0, 17);
      shown.resize(18, ' ');
      if (cell.nameField != shown) {
        differ(where + ": \"" + cell.nameField + "\" in the bulletin, " +
               row["name"].dump() + " in the JSON");
      }
      const std::string value = megabytes
                                    ? Tenths(row["value"].get<double>())
                                    : std::to_string(row["value"].get<long>());
      if (Trimmed(cell.value) != value) {
        differ(where + ": " + cell.value + " in the bulletin, " + value +
               " in the JSON");
      }
    }
  }
  return differences;
}

// Megabytes as written: a number with exactly one decimal before each
// "kilobytes" (the JSON as the program wrote it, not as parsed).
std::size_t MegabytesWithOneDecimal(const std::string& written) {
  static const std::regex kValue(
      "\"value\": [0-9]+\\.[0-9],\\s*\"kilobytes\": [0-9]+");
  return static_cast<std::size_t>(std::distance(
      std::sregex_iterator(written.begin(), written.end(), kValue),
      std::sregex_iterator()));
}

class BoardsJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bbs_.dir().Path("web"));
  }

  // Runs the program in the BBS with --json, expects it to succeed (with
  // the warning of an empty user file, where it is) and gives the JSON it
  // wrote, checked against the schema.
  Json RunAndRead(const ConfigText& config) {
    bbs_.WriteConfig(config);
    const ProcessResult run = RunHeadless(WithJson(bbs_, JsonPath()));
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError,
              std::filesystem::file_size(bbs_.UsersPath()) == 0
                  ? "vandrell: warning: " + bbs_.UsersPath() +
                        ": the user file is empty: the boards are empty; see "
                        "vandrell --check\n"
                  : "");
    written_ = ReadFile(JsonPath());
    EXPECT_EQ(BoardsSchemaViolations(written_), "") << written_;
    return Json::parse(written_, nullptr, false);
  }

  std::string JsonPath() const { return bbs_.dir().Path("web/top15.json"); }

  BbsTree bbs_{"boards-json"};
  std::string written_;
};

// A generator of users as varied as a BBS's, the same on every run for a
// seed: names of every CP437 byte but NUL and '@', up to 35 bytes long,
// unique in their first 30 by a number in front; counts with ties, zeros
// and negatives; kilobytes from the ones whose tenths are hard to round.
class UserMaker {
 public:
  explicit UserMaker(std::uint32_t seed) : state_(seed) {}

  std::uint32_t Next(std::uint32_t below) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) % below;
  }

  std::string Name(int i) {
    std::string name = std::to_string(i) + " ";
    const std::uint32_t length = Next(36);
    while (name.size() < length) {
      char c;
      do {
        c = static_cast<char>(1 + Next(255));
      } while (c == '@');
      name += c;
    }
    return name;
  }

  std::int32_t Count() {
    switch (Next(8)) {
      case 0:
        return 0;
      case 1:
        return -static_cast<std::int32_t>(Next(50));
      case 2:
        return static_cast<std::int32_t>(Next(200000));
      default:
        return static_cast<std::int32_t>(Next(60));  // many ties
    }
  }

  std::int32_t Kilobytes() {
    static const std::int32_t kHard[] = {
        1, 50, 999, 1050, 1250, 10150, 64350, 99950, 12250, 999950, 2147483647};
    if (Next(3) == 0) return kHard[Next(std::size(kHard))];
    return Next(6) == 0 ? 0 : static_cast<std::int32_t>(Next(5000000));
  }

 private:
  std::uint32_t state_;
};

TEST_F(BoardsJsonTest, GeneratedBbsesGiveTheBulletinsBoardsWithWholeNames) {
  struct Bbs {
    std::uint32_t seed;
    int users;
    bool aliases;
  };
  for (const Bbs& made : {Bbs{1, 300, false}, Bbs{2, 40, true},
                          Bbs{3, 6, false}, Bbs{4, 0, true}}) {
    SCOPED_TRACE("seed " + std::to_string(made.seed));
    UserMaker maker(made.seed);
    UserFileBuilder users;
    std::map<std::string, TestUser> byName;  // by the display name
    for (int i = 1; i <= made.users; ++i) {
      TestUser user{.name = maker.Name(i), .alias = maker.Name(i)};
      user.calls = static_cast<std::int16_t>(maker.Count());
      user.uploads = maker.Count();
      user.downloads = maker.Count();
      user.messages = maker.Count();
      user.kbUploaded = maker.Kilobytes();
      user.kbDownloaded = maker.Kilobytes();
      users.Add(user);
      byName[(made.aliases ? user.alias : user.name).substr(0, 30)] = user;
    }
    bbs_.WriteUsers(users);
    const ConfigText config{.nameMode = made.aliases ? "A" : "R"};
    const Json json = RunAndRead(config);
    ASSERT_TRUE(json.is_object()) << written_;
    EXPECT_EQ(json["program"], "vandrell");
    EXPECT_EQ(json["version"], "2.0");
    EXPECT_EQ(json["recordsInFile"], made.users);
    EXPECT_EQ(json["recordsRead"], made.users);
    EXPECT_EQ(json["names"], made.aliases ? "aliases" : "realNames");
    EXPECT_EQ(
        DifferencesFromBulletin(json, ReadFile(bbs_.BulletinPath()), config),
        "");
    // Each row is a user the test made, by the whole name and the exact
    // kilobytes.
    std::size_t megabyteRows = 0;
    for (const Json& board : json["boards"]) {
      const std::string key = board["key"];
      for (const Json& row : board["rows"]) {
        const auto user = byName.find(Cp437Of(row["name"]));
        ASSERT_NE(user, byName.end()) << row.dump();
        if (key == "megabytesUp" || key == "megabytesDown") {
          ++megabyteRows;
          EXPECT_EQ(row["kilobytes"], key == "megabytesUp"
                                          ? user->second.kbUploaded
                                          : user->second.kbDownloaded)
              << row.dump();
        }
      }
    }
    EXPECT_EQ(MegabytesWithOneDecimal(written_), megabyteRows) << written_;
  }
}

TEST_F(BoardsJsonTest, StandardOutputInAPipeTakesTheJson) {
  // `vandrell --json /dev/stdout cfg | jq ...`: standard output is a pipe,
  // reached through /proc's link to it, which has no path to walk.
  bbs_.WriteUsers(UserFileBuilder()
                      .Add({.name = "ANNA", .calls = 12, .kbUploaded = 1250})
                      .Add({.name = "BERT", .calls = 7}));
  for (const char* path :
       {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(path);
    const ProcessResult run = RunHeadless(WithJson(bbs_, path));
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(BoardsSchemaViolations(run.standardOutput), "")
        << run.standardOutput;
    const Json json = Json::parse(run.standardOutput, nullptr, false);
    ASSERT_TRUE(json.is_object()) << run.standardOutput;
    EXPECT_EQ(json["recordsRead"], 2);
    EXPECT_EQ(DifferencesFromBulletin(json, ReadFile(bbs_.BulletinPath()), {}),
              "");
    EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
  }
}

// The bytes a descriptor of the test's own, open on a file the child
// wrote to, holds from its start.
std::string BytesOf(int fd) {
  std::string bytes;
  char buffer[4096];
  for (off_t at = 0;; at += static_cast<off_t>(sizeof buffer)) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < sizeof buffer) break;
  }
  return bytes;
}

TEST_F(BoardsJsonTest, StandardOutputNamedAsAFileIsWrittenWhereItStands) {
  // Whatever standard output is, the JSON goes to it as it stands, never
  // to a new file renamed over the name its link shows: after what a file
  // held (`>> app.log`, `{ echo HEADER; vandrell ...; } > mail.txt`), into
  // a file already removed, a socket (systemd's journal), or another
  // descriptor named by number.
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  const std::string log = bbs_.dir().Path("logs/app.log");
  std::filesystem::create_directories(bbs_.dir().Path("logs"));
  struct Case {
    const char* what;
    const char* json;
    std::function<ChildRestriction()> arrange;
    std::string before;  // what the file held before the JSON
  };
  int open = -1;
  int sockets[2] = {-1, -1};
  const Case cases[] = {
      {"a file that appends", "/dev/stdout",
       [&] {
         WriteFile(log, "earlier line\n");
         return Redirected(1, log, O_WRONLY | O_APPEND);
       },
       "earlier line\n"},
      {"a file written up to a header", "-",
       [&] {
         open = ::open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
         EXPECT_EQ(::write(open, "HEADER\n", 7), 7);
         return DescriptorAs(open, 1);
       },
       "HEADER\n"},
      {"a file already removed", "/proc/self/fd/1",
       [&] {
         open = ::open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
         std::filesystem::remove(log);
         return DescriptorAs(open, 1);
       },
       ""},
      {"a socket", "/dev/stdout",
       [&] {
         EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
         return DescriptorAs(sockets[1], 1);
       },
       ""},
      {"another descriptor", "/dev/fd/3",
       [&] {
         WriteFile(log, "earlier line\n");
         return Redirected(3, log, O_WRONLY | O_APPEND);
       },
       "earlier line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run =
        RunHeadlessRestricted(WithJson(bbs_, c.json), c.arrange());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    std::string written;
    if (sockets[0] >= 0) {
      ::close(sockets[1]);
      char buffer[65536];
      for (ssize_t n; (n = ::read(sockets[0], buffer, sizeof buffer)) > 0;) {
        written.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(sockets[0]);
      sockets[0] = -1;
    } else if (open >= 0) {
      written = BytesOf(open);
      ::close(open);
      open = -1;
    } else {
      written = ReadFile(log);
    }
    ASSERT_TRUE(written.starts_with(c.before)) << written;
    const std::string json = written.substr(c.before.size());
    EXPECT_EQ(BoardsSchemaViolations(json), "") << json;
    EXPECT_EQ(DifferencesFromBulletin(Json::parse(json, nullptr, false),
                                      ReadFile(bbs_.BulletinPath()), {}),
              "");
    // Nothing was made beside the file, nor under the name of its link.
    EXPECT_EQ(EntriesOf(bbs_.dir().Path("logs")),
              ReadFile(log).empty() && !std::filesystem::exists(log)
                  ? std::vector<std::string>{}
                  : std::vector<std::string>{"app.log"});
    std::filesystem::remove(log);
  }
}

TEST_F(BoardsJsonTest, ADescriptorOnAFileTheRunReadsOrWritesIsRefused) {
  // `vandrell --json /dev/fd/3 cfg 3>>text/TOP15.BBS`, and the same for the
  // configuration file and the user file: refused before anything is
  // written, as their names are.
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  struct Case {
    std::string file;
    std::string which;
  };
  const Case cases[] = {
      {bbs_.BulletinPath(), "the bulletin"},
      {bbs_.ConfigPath(), "the configuration file"},
      {bbs_.UsersPath(), "the user file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    const std::string before = ReadFile(c.file);
    const ProcessResult run =
        RunHeadlessRestricted(WithJson(bbs_, "/dev/fd/3"),
                              Redirected(3, c.file, O_WRONLY | O_APPEND));
    EXPECT_EQ(run.exitCode, 8) << run.standardOutput;
    EXPECT_EQ(run.standardError,
              "vandrell: cannot create the JSON file /dev/fd/3: it is " +
                  c.which + ", which it cannot replace\n");
    EXPECT_EQ(ReadFile(c.file), before);
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
  }
}

TEST_F(BoardsJsonTest, ADescriptorTheRunWasNotGivenIsNone) {
  // `vandrell --json /dev/fd/3 cfg` on a terminal, with no descriptor 3
  // given: the run's own descriptors (its terminal, the user file) are
  // not the one named, which is not there.  The child closes all it would
  // otherwise get from the test.
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  for (int fd = 3; fd <= 9; ++fd) {
    const std::string named = "/dev/fd/" + std::to_string(fd);
    SCOPED_TRACE(named);
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    PtySession session;
    session.Start(WithJson(bbs_, named), StandardOutput::Terminal, [] {
      for (int open = 3; open < 1024; ++open) ::close(open);
    });
    EXPECT_EQ(session.WaitForExit(), 8);
    EXPECT_EQ(session.standardError(),
              "vandrell: cannot create the JSON file " + named +
                  ": Bad file descriptor\n");
    EXPECT_EQ(session.terminalBytes().find("\"program\""), std::string::npos);
    EXPECT_TRUE(ReadFile(bbs_.BulletinPath()) == kOldBulletin);
  }
}

TEST_F(BoardsJsonTest, NamesAreTheUnicodeCharactersTheirCp437BytesShow) {
  const std::pair<std::string, std::string> names[] = {
      {"Jos\x82 M\x81ller", "José Müller"},
      {"\x9B\x9C\x9D \xE1\xE3\xEA \xAB\xAC", "¢£¥ ßπΩ ½¼"},
      {"\x01\x02\x03\x04\x05\x06 \x0E\x0F \x7F", "☺☻♥♦♣♠ ♫☼ ⌂"},
      {"\xB0\xB1\xB2\xDB \xC9\xCD\xBB \xFB\xFD\xFE", "░▒▓█ ╔═╗ √²■"},
      {"\xAF Phreak \xAE \x22quoted\x22 & <b>", "» Phreak « \"quoted\" & <b>"},
      {"A NAME OF THIRTY-TWO CHARACTERS!", "A NAME OF THIRTY-TWO CHARACTER"},
  };
  UserFileBuilder users;
  std::int16_t calls = 100;
  for (const auto& [cp437, unicode] : names) {
    users.Add({.name = cp437, .calls = calls--});
  }
  bbs_.WriteUsers(users);
  const Json json = RunAndRead({});
  const Json& rows = json["boards"][0]["rows"];
  ASSERT_EQ(rows.size(), std::size(names));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k]["name"], names[k].second);
  }
  // The file is UTF-8 as written, not \u escapes.
  EXPECT_NE(written_.find("José Müller"), std::string::npos);
}

TEST_F(BoardsJsonTest, AnEarlySpaceWritesTheRecordsReadSoFar) {
  UserFileBuilder users;
  users.AddMany(8, [](int i) {
    return TestUser{.name = "USER " + std::to_string(i),
                    .calls = static_cast<std::int16_t>(10 * i),
                    .kbDownloaded = 1000 * i};
  });
  bbs_.WriteUsers(users);
  // Three letters, then SPACE: the walk ends after record 4.
  PtySession session;
  session.Type("abc ");
  session.Start(WithJson(bbs_, JsonPath()));
  ASSERT_EQ(session.WaitForExit(), 0);
  const std::string written = ReadFile(JsonPath());
  EXPECT_EQ(BoardsSchemaViolations(written), "");
  const Json json = Json::parse(written);
  EXPECT_EQ(json["recordsInFile"], 8);
  EXPECT_EQ(json["recordsRead"], 4);
  EXPECT_EQ(json["boards"][0]["rows"],
            Json::parse(R"([{"rank": 1, "name": "USER 4", "value": 40},
                            {"rank": 2, "name": "USER 3", "value": 30},
                            {"rank": 3, "name": "USER 2", "value": 20},
                            {"rank": 4, "name": "USER 1", "value": 10}])"));
  EXPECT_EQ(json["boards"][5]["rows"][0],
            Json::parse(R"({"rank": 1, "name": "USER 4", "value": 4.0,
                            "kilobytes": 4000})"));
  EXPECT_EQ(DifferencesFromBulletin(json, ReadFile(bbs_.BulletinPath()), {}),
            "");
}

TEST_F(BoardsJsonTest, MadeIsTheTimeOfTheRunInUtc) {
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 3}));
  const auto before = std::chrono::floor<std::chrono::seconds>(
      std::chrono::system_clock::now());
  const Json json = RunAndRead({});
  const auto after = std::chrono::system_clock::now();
  std::istringstream made(json["made"].get<std::string>());
  std::tm utc{};
  made >> std::get_time(&utc, "%Y-%m-%dT%H:%M:%SZ");
  ASSERT_FALSE(made.fail()) << json["made"];
  const auto time = std::chrono::system_clock::from_time_t(timegm(&utc));
  EXPECT_GE(time, before);
  EXPECT_LE(time, after);
}

// Whatever stops the JSON from being written, the old bulletin and the old
// JSON stay as they were, and nothing new is left beside either; --check
// with the same --json meets the same failure and ends with the same code.
TEST_F(BoardsJsonTest, AFailureToWriteTheJsonLeavesBothOldFiles) {
  // Fifteen users on every board: a JSON of some 7 KB.
  UserFileBuilder users;
  users.AddMany(15, [](int i) {
    return TestUser{.name = "USER " + std::to_string(i),
                    .calls = static_cast<std::int16_t>(i),
                    .uploads = i,
                    .downloads = i,
                    .kbUploaded = i,
                    .kbDownloaded = i,
                    .messages = i};
  });
  bbs_.WriteUsers(users);
  const std::string web = bbs_.dir().Path("web");
  struct Case {
    const char* what;
    std::string json;
    ChildRestriction restriction;
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      // The bulletin's 4,481 bytes fit below the limit, the JSON does not.
      {"no room for the JSON", JsonPath(), UlimitFileSize(5000), 101,
       "writing " + JsonPath() + ": File too large"},
      // A JSON that cannot be made has a code of its own, which a disk
      // full (101) or a system's error number does not take.
      {"a directory that does not exist", web + "/no/top15.json", nullptr, 8,
       "cannot create the JSON file " + web +
           "/no/top15.json: opening the "
           "directory " +
           web + "/no: No such file or directory"},
      {"a directory at the name", web, nullptr, 8,
       "cannot create the JSON file " + web + ": Is a directory"},
      {"the bulletin itself", bbs_.BulletinPath(), nullptr, 8,
       "cannot create the JSON file " + bbs_.BulletinPath() +
           ": it is the bulletin, which it cannot replace"},
      // A slip of the command line never overwrites what the run reads.
      {"the configuration file", bbs_.ConfigPath(), nullptr, 8,
       "cannot create the JSON file " + bbs_.ConfigPath() +
           ": it is the configuration file, which it cannot replace"},
      {"the user file", bbs_.UsersPath(), nullptr, 8,
       "cannot create the JSON file " + bbs_.UsersPath() +
           ": it is the user file, which it cannot replace"},
  };
  const std::string config = ReadFile(bbs_.ConfigPath());
  const std::string userFile = ReadFile(bbs_.UsersPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    WriteFile(JsonPath(), kOldJson);
    for (const bool check : {true, false}) {
      SCOPED_TRACE(check ? "--check" : "a run");
      ProgramRun run = WithJson(bbs_, c.json);
      if (check) run.arguments.insert(run.arguments.begin(), "--check");
      const ProcessResult result =
          c.restriction ? RunHeadlessRestricted(run, c.restriction)
                        : RunHeadless(run);
      EXPECT_EQ(result.exitCode, c.exitCode) << result.standardOutput;
      // The screen's line, cut at 80 columns in a run, and the reason.
      const std::string text =
          check ? result.standardOutput
                : result.standardOutput + result.standardError;
      std::string joined;
      for (const char ch : text) {
        if (ch != '\n') joined += ch;
      }
      EXPECT_NE(joined.find("Runtime error " + std::to_string(c.exitCode) +
                            ": " + c.says.substr(0, 20)),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("vandrell: " + c.says), std::string::npos) << text;
      EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
      EXPECT_EQ(ReadFile(JsonPath()), kOldJson);
      EXPECT_EQ(EntriesOf(bbs_.TextDir()),
                std::vector<std::string>{"TOP15.BBS"});
      EXPECT_EQ(EntriesOf(web), std::vector<std::string>{"top15.json"});
      EXPECT_EQ(ReadFile(bbs_.ConfigPath()), config);
      EXPECT_EQ(ReadFile(bbs_.UsersPath()), userFile);
    }
  }
}

TEST_F(BoardsJsonTest, ABulletinThatCannotBeMadeLeavesTheOldJson) {
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 3}));
  WriteFile(JsonPath(), kOldJson);
  std::filesystem::remove_all(bbs_.TextDir());
  const ProcessResult result = RunHeadless(WithJson(bbs_, JsonPath()));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.standardOutput.ends_with(kBulletinNotCreatedReport))
      << result.standardOutput;
  EXPECT_EQ(ReadFile(JsonPath()), kOldJson);
  EXPECT_EQ(EntriesOf(bbs_.dir().Path("web")),
            std::vector<std::string>{"top15.json"});
}

// A named pipe no process reads cannot take the JSON: it is found only
// when the run opens it, and is a JSON that cannot be made all the same,
// never a full disk; the old bulletin stays.
TEST_F(BoardsJsonTest, ANamedPipeWithoutAReaderIsAJsonThatCannotBeMade) {
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 3}));
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  std::filesystem::create_directories(bbs_.dir().Path("web"));
  ASSERT_EQ(::mkfifo(JsonPath().c_str(), 0644), 0);
  const ProcessResult result = RunHeadless(WithJson(bbs_, JsonPath()));
  EXPECT_EQ(result.exitCode, 8) << result.standardOutput;
  EXPECT_NE(
      result.standardError.find("vandrell: cannot create the JSON file " +
                                JsonPath() + ": No such device or address"),
      std::string::npos)
      << result.standardError;
  EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
}

// Both files are written before either is put in place: a stop that comes
// while they are written ends the run with both old files.  The renames
// follow, the JSON's first: a run killed between the two leaves the new
// JSON beside the old bulletin, the one window that mixes them.
TEST_F(BoardsJsonTest, BothAreWrittenBeforeEitherIsPutInPlace) {
  bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 3}));
  {
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    WriteFile(JsonPath(), kOldJson);
    FaultInjection faults({.pause = PausePoint::FirstFileWrite});
    HeadlessRun run(WithJson(bbs_, JsonPath()), faults.Restriction());
    ASSERT_TRUE(faults.WaitUntilPaused());
    run.Signal(SIGTERM);
    faults.Resume();
    EXPECT_EQ(run.Wait().exitCode, 255);
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(ReadFile(JsonPath()), kOldJson);
    EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
    EXPECT_EQ(EntriesOf(bbs_.dir().Path("web")),
              std::vector<std::string>{"top15.json"});
  }
  {
    FaultInjection faults({.pause = PausePoint::AfterRename});
    HeadlessRun run(WithJson(bbs_, JsonPath()), faults.Restriction());
    ASSERT_TRUE(faults.WaitUntilPaused());
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(BoardsSchemaViolations(ReadFile(JsonPath())), "");
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait().exitCode, 128 + SIGKILL);
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
  }
  // The next run puts both right.
  const Json json = RunAndRead({});
  EXPECT_EQ(json["boards"][0]["rows"][0]["name"], "ANNA");
  EXPECT_NE(ReadFile(bbs_.BulletinPath()), kOldBulletin);
}

// The four ways the two files are put in place: each renamed, or written
// in place because it has a second name.
struct CommitMode {
  const char* what;
  bool bulletinInPlace;
  bool jsonInPlace;
};
constexpr CommitMode kCommitModes[] = {
    {"both renamed", false, false},
    {"the bulletin in place", true, false},
    {"the JSON in place", false, true},
    {"both in place", true, true},
};

// A JSON as a run writes it, but for the time it was made.
Json WithoutTime(const std::string& text) {
  Json json = Json::parse(text, nullptr, false);
  if (json.is_object()) json.erase("made");
  return json;
}

class CommitOrderTest : public BoardsJsonTest {
 protected:
  void SetUp() override {
    BoardsJsonTest::SetUp();
    bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 3}));
  }
  // Both old files, with their second names where `mode` wants them.
  void Arrange(const CommitMode& mode) const {
    for (const std::string& copy :
         {Copy(bbs_.BulletinPath()), Copy(JsonPath())}) {
      std::filesystem::remove(copy);
    }
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    WriteFile(JsonPath(), kOldJson);
    if (mode.bulletinInPlace) Link(bbs_.BulletinPath());
    if (mode.jsonInPlace) Link(JsonPath());
  }
  static std::string Copy(const std::string& path) { return path + ".copy"; }
  static void Link(const std::string& path) {
    ASSERT_EQ(::link(path.c_str(), Copy(path).c_str()), 0);
  }
};

TEST_F(CommitOrderTest, AKillAtAnyCallOfTheCommitLeavesNoNewBulletinAlone) {
  // The JSON is committed first and the bulletin last, however each goes
  // in place, and every file written in place has its room before either.
  // The run is killed at each system call of the commit in turn: the
  // bulletin changes only once the new JSON is whole, and only a file
  // written in place, killed during its own write, is half-written.
  for (const CommitMode& mode : kCommitModes) {
    SCOPED_TRACE(mode.what);
    ASSERT_NO_FATAL_FAILURE(Arrange(mode));
    FaultInjection traced({});
    const ProcessResult clean =
        RunHeadlessRestricted(WithJson(bbs_, JsonPath()), traced.Restriction());
    ASSERT_EQ(clean.exitCode, 0) << clean.standardOutput;
    const std::string newBulletin = ReadFile(bbs_.BulletinPath());
    const Json newJson = WithoutTime(ReadFile(JsonPath()));
    ASSERT_TRUE(newJson.is_object());
    const std::size_t calls = traced.CommitCalls().size();
    ASSERT_GT(calls, 2u);
    for (std::size_t k = 1; k <= calls; ++k) {
      ASSERT_NO_FATAL_FAILURE(Arrange(mode));
      FaultInjection faults({.killAtCommitCall = static_cast<int>(k)});
      const ProcessResult run = RunHeadlessRestricted(
          WithJson(bbs_, JsonPath()), faults.Restriction());
      const std::vector<std::string> made = faults.CommitCalls();
      SCOPED_TRACE("killed at call " + std::to_string(k) + ", " +
                   (made.empty() ? std::string("none") : made.back()));
      EXPECT_EQ(run.exitCode, 128 + SIGKILL);
      const std::string bulletin = ReadFile(bbs_.BulletinPath());
      const std::string json = ReadFile(JsonPath());
      const bool oldBulletin = bulletin == kOldBulletin;
      const bool newBulletinThere = bulletin == newBulletin;
      const bool oldJson = json == kOldJson;
      const bool newJsonThere = WithoutTime(json) == newJson;
      EXPECT_TRUE(oldJson || newJsonThere || mode.jsonInPlace) << json;
      EXPECT_TRUE(oldBulletin || newBulletinThere || mode.bulletinInPlace);
      EXPECT_TRUE(oldBulletin || newJsonThere)
          << "the bulletin changed beside the old JSON: " << json;
      if (mode.bulletinInPlace) {
        EXPECT_EQ(ReadFile(Copy(bbs_.BulletinPath())), bulletin);
      }
    }
    // The next run puts both right, and leaves nothing beside them.
    const ProcessResult after = RunHeadless(WithJson(bbs_, JsonPath()));
    EXPECT_EQ(after.exitCode, 0) << after.standardOutput;
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), newBulletin);
    EXPECT_EQ(WithoutTime(ReadFile(JsonPath())), newJson);
    EXPECT_EQ(EntriesOf(bbs_.TextDir()).size(), mode.bulletinInPlace ? 2u : 1u);
    EXPECT_EQ(EntriesOf(bbs_.dir().Path("web")).size(),
              mode.jsonInPlace ? 2u : 1u);
  }
}

TEST_F(CommitOrderTest, AFailureOnTheWayLeavesNoNewBulletinBesideTheOldJson) {
  // A bulletin written in place beside a JSON whose rename then fails, and
  // two files written in place where the bulletin's room cannot be had
  // once the JSON's was: both old files stay, and the run says why.
  struct Case {
    const char* what;
    CommitMode mode;
    Faults faults;
    std::string says;
  };
  const Case cases[] = {
      {"the JSON's rename fails",
       kCommitModes[1],
       {.renameError = EIO},
       "Runtime error 101: renaming "},
      {"no room for the bulletin",
       kCommitModes[3],
       {.failReservation = 2},
       "Runtime error 101: making room for "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Arrange(c.mode));
    FaultInjection faults(c.faults);
    const ProcessResult run =
        RunHeadlessRestricted(WithJson(bbs_, JsonPath()), faults.Restriction());
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_NE(run.standardOutput.find(c.says), std::string::npos)
        << run.standardOutput;
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_EQ(ReadFile(JsonPath()), kOldJson);
  }
}

}  // namespace
