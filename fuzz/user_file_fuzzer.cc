// Any bytes as a user file.  The file is opened as a run opens it and each
// whole 256-byte record is read and ranked as a run ranks it, with a fixed
// exclusion list, in both name modes; the boards are
// finished and the bulletin is built.  The record count must be the whole
// records of the file, the boards must keep their order and their name
// lengths, and the bulletin its frame, whatever the records hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bulletin/bulletin.h"
#include "config/config_reading.h"
#include "config/settings.h"
#include "console/model_console.h"
#include "console/run_end.h"
#include "fuzz/scratch_dir.h"
#include "numbers/number_text.h"
#include "ranking/board.h"
#include "ranking/exclusion.h"
#include "ranking/finishing.h"
#include "ranking/ranking.h"
#include "testing/config_text.h"
#include "users/user_file.h"
#include "users/user_record.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// The configuration of every run, and its reading.
const std::string& FixedConfig() {
  static const std::string config =
      ConfigText{
          .bulletin = "top15",
          .nameMode = "A",
          .threshold = "100",
          .list = "JOHN DOE\r\n\r\nA\r\nSYSOP  the sysop\r\n\xff\xfe\r\n \r\n"}
          .Text();
  return config;
}

const ConfigReading& FixedReading() {
  static const ConfigReading reading = ReadConfigBytes(FixedConfig());
  return reading;
}

Settings FixedSettings(bool useAliases) {
  static const std::string configFile =
      WriteScratchFile("LIST.CFG", FixedConfig());
  Settings settings;
  settings.configPath = "LIST.CFG";
  settings.configFile = configFile;
  settings.bulletinPath = "TOP15.BBS";
  settings.useAliases = useAliases;
  settings.frameColour = "@X0B";
  settings.headingColour = "@X0F";
  settings.nameColour = "@X0A";
  settings.valueColour = "@X0E";
  settings.securityThreshold = 100;
  return settings;
}

bool Above(std::int32_t a, std::int32_t b) { return a > b; }
bool Above(Real a, Real b) { return RealGreater(a, b); }

std::string_view NameOf(const RankedRow& row) { return row.name; }
std::int32_t ValueOf(const RankedRow& row) { return row.value; }
template <typename Value>
std::string_view NameOf(const BoardEntry<Value>& entry) {
  return entry.name;
}
template <typename Value>
Value ValueOf(const BoardEntry<Value>& entry) {
  return entry.value;
}

// Values never rise down a board and are never negative; a row of value 0
// holds no user, has no name, and only such rows follow it.
template <typename Board>
void CheckBoard(const Board& board, std::size_t maxName) {
  using Value = decltype(ValueOf(board[0]));
  bool seenEmpty = false;
  for (std::size_t k = 0; k < board.size(); ++k) {
    Require(NameOf(board[k]).size() <= maxName, "name too long on a board");
    Require(!Above(Value{}, ValueOf(board[k])), "negative value on a board");
    if (k > 0) {
      Require(!Above(ValueOf(board[k]), ValueOf(board[k - 1])), "board order");
    }
    if (ValueOf(board[k]) == Value{}) {
      Require(NameOf(board[k]).empty(), "a name on a row without a user");
      seenEmpty = true;
    } else {
      Require(!seenEmpty, "a user below a row without one");
    }
  }
}

void CheckBoards(const RankedBoards& b) {
  for (const RankedBoard* board :
       {&b.calls, &b.messages, &b.uploads, &b.downloads, &b.kbUploaded,
        &b.kbDownloaded}) {
    CheckBoard(*board, kUsedTextChars);
  }
}

void CheckBoards(const Boards& b) {
  CheckBoard(b.calls, 17);
  CheckBoard(b.messages, 17);
  CheckBoard(b.uploads, 17);
  CheckBoard(b.downloads, 17);
  CheckBoard(b.megsUploaded, 17);
  CheckBoard(b.megsDownloaded, 17);
}

// How far the value texts stretch the rows beyond their five columns.
std::size_t Excess(std::size_t length) { return length > 5 ? length - 5 : 0; }
std::size_t IntegerLength(std::int32_t v) {
  std::int64_t magnitude = v < 0 ? -static_cast<std::int64_t>(v) : v;
  std::size_t digits = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++digits;
  }
  return digits + (v < 0 ? 1 : 0);
}
std::size_t ValueExcess(const Boards& b) {
  std::size_t excess = 0;
  for (std::size_t k = 0; k < 15; ++k) {
    for (const auto* board :
         {&b.calls, &b.messages, &b.uploads, &b.downloads}) {
      excess += Excess(IntegerLength((*board)[k].value));
    }
    for (const auto* board : {&b.megsUploaded, &b.megsDownloaded}) {
      excess += Excess(RealFieldText((*board)[k].value, 5, 1).size());
    }
  }
  return excess;
}

void CheckBulletin(const std::string& bulletin, const Boards& boards) {
  Require(bulletin.starts_with("@MOREOFF@@BREAKON@\r\n"), "bulletin start");
  Require(bulletin.ends_with("\r\n@MOREON@"), "bulletin end");
  // With four-character colour codes the empty bulletin has 4,481 bytes;
  // names always fill 18 columns, so only long value texts add to it.
  Require(bulletin.size() == 4481 + ValueExcess(boards), "bulletin size");
}

void RunBoards(const std::string& userFilePath, std::size_t fileSize,
               bool useAliases) {
  Settings settings = FixedSettings(useAliases);
  settings.userFilePath = userFilePath;
  ModelConsole console;
  try {
    UserFile file = OpenUserFile(console, settings);
    Require(static_cast<std::size_t>(file.recordCount) ==
                fileSize / kUserRecordSize,
            "record count");
    Ranking ranking(console, settings, FixedReading());
    for (std::int32_t n = 1; n <= file.recordCount; ++n) {
      const unsigned char* bytes = ReadUserRecordBytes(console, file, n);
      const UserRecord record = DecodeUserRecord(bytes);
      Require(record.name.size() <= kUsedTextChars &&
                  record.alias.size() <= kUsedTextChars,
              "a text longer than anything uses");
      ranking.Take(n, bytes);
    }
    const RankedBoards& ranked = ranking.boards();
    CheckBoards(ranked);
    const Boards boards = FinishBoards(ranked);
    CheckBoards(boards);
    CheckBulletin(BuildBulletin(settings, boards), boards);
  } catch (const RunEnd&) {
    Require(false, "a readable user file ended the run");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string path = WriteScratchFile(
      "USERS.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  RunBoards(path, size, false);
  RunBoards(path, size, true);
  return 0;
}
