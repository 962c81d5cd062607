#include "bulletin/boards_json.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "bulletin/bulletin_boards.h"
#include "console/cp437.h"
#include "console/program_name.h"
#include "numbers/number_text.h"

namespace {

// Keys stay in the order written, as the schema lists them.
using Json = nlohmann::ordered_json;

std::string Utf8Name(std::string_view cp437) {
  std::string name;
  for (const char c : cp437) name += Cp437ToUtf8(static_cast<unsigned char>(c));
  return name;
}

// A row of a counting board: its count.
void AddValue(Json& row, std::int32_t count, std::int32_t) {
  row["value"] = count;
}

// A row of a transfer board: the megabytes as the bulletin writes them (a
// decimal with one digit after the point, read as the JSON number it is)
// and the kilobytes the walk ranked by.
void AddValue(Json& row, Real megabytes, std::int32_t kilobytes) {
  const std::string shown = ValueText(megabytes);
  row["value"] = Json::parse(shown.substr(shown.find_first_not_of(' ')));
  row["kilobytes"] = kilobytes;
}

template <typename Value>
Json BoardRows(const RankedBoard& ranked, const Board<Value>& finished) {
  Json rows = Json::array();
  for (std::size_t k = 0; k < ranked.size(); ++k) {
    // Every user entered with a value above 0, so a row of 0 holds none;
    // those rows are all below the others.
    if (ranked[k].value == 0) break;
    Json row;
    row["rank"] = k + 1;
    row["name"] = Utf8Name(ranked[k].name);
    AddValue(row, finished[k].value, ranked[k].value);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The version as a number of parts, without the "v" the screens show.
std::string_view VersionNumber() {
  return kVersion.starts_with('v') ? kVersion.substr(1) : kVersion;
}

}  // namespace

std::string Iso8601Utc(std::chrono::system_clock::time_point time) {
  namespace chrono = std::chrono;
  const chrono::sys_seconds second = chrono::floor<chrono::seconds>(time);
  const chrono::sys_days day = chrono::floor<chrono::days>(second);
  const chrono::year_month_day date(day);
  const chrono::hh_mm_ss clock(second - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::string BoardsJson(const RunFacts& facts, const RankedBoards& ranked,
                       const Boards& finished) {
  Json json;
  json["program"] = "vandrell";
  json["version"] = VersionNumber();
  json["made"] = Iso8601Utc(facts.made);
  json["recordsInFile"] = facts.recordsInFile;
  json["recordsRead"] = facts.recordsRead;
  json["names"] = facts.useAliases ? "aliases" : "realNames";
  Json boards = Json::array();
  ForEachBulletinBoard([&](std::string_view key, std::string_view heading,
                           auto member, auto rankedMember) {
    Json board;
    board["key"] = key;
    board["heading"] = heading;
    board["rows"] = BoardRows(ranked.*rankedMember, finished.*member);
    boards.push_back(std::move(board));
  });
  json["boards"] = std::move(boards);
  return json.dump(2) + "\n";
}
