// The exit codes as the sysop reads them: the README's table, the man
// page's EXIT STATUS and the systemd unit's list of the codes it does not
// try again, each held against the program's own table.
#include "config/exit_code_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = VANDRELL_SOURCE_DIR;

std::set<int> CodesOf(ExitUse use) {
  std::set<int> codes;
  for (const ExitCodeMeaning& exit : ExitCodes()) {
    if (exit.use == use) codes.insert(exit.code);
  }
  return codes;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A whole decimal number, or -1.
int NumberIn(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != text.npos) {
    return -1;
  }
  return std::stoi(text);
}

// The codes of the rows of the table under "## Exit codes".
std::set<int> ReadmeCodes() {
  std::set<int> codes;
  bool inSection = false;
  for (const std::string& line : LinesOf(ReadFile(kSource / "README.md"))) {
    if (line.starts_with("## ")) inSection = line == "## Exit codes";
    if (!inSection || !line.starts_with("| ")) continue;
    const int code = NumberIn(line.substr(2, line.find(" |", 2) - 2));
    if (code >= 0) codes.insert(code);
  }
  return codes;
}

// The codes the man page's EXIT STATUS section gives a tagged paragraph
// (".TP" then ".B <code>").
std::set<int> ManPageCodes() {
  std::set<int> codes;
  bool inSection = false;
  bool tagNext = false;
  for (const std::string& line : LinesOf(ReadFile(kSource / "vandrell.1"))) {
    if (line.starts_with(".SH ")) inSection = line == ".SH EXIT STATUS";
    if (!inSection) continue;
    if (tagNext && line.starts_with(".B ")) {
      const int code = NumberIn(line.substr(3));
      if (code >= 0) codes.insert(code);
    }
    tagNext = line == ".TP";
  }
  return codes;
}

// The systemd service units in the source tree that run the program, found
// by name wherever the packaging keeps them (vandrell.service,
// vandrell@.service), build trees and hidden directories left out.  Others
// (vandrell-changed@.service) only start one of these.
std::vector<fs::path> ServiceUnits() {
  std::vector<fs::path> units;
  for (auto it = fs::recursive_directory_iterator(kSource);
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() &&
        (name.starts_with('.') || name.starts_with("build"))) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() &&
        (name.starts_with("vandrell.") || name.starts_with("vandrell@")) &&
        name.ends_with(".service")) {
      units.push_back(it->path());
    }
  }
  return units;
}

TEST(ExitCodesTest, TheReadmeAndTheManPageListEveryCodeTheProgramEndsWith) {
  std::set<int> codes = CodesOf(ExitUse::Run);
  codes.merge(CodesOf(ExitUse::Check));
  EXPECT_EQ(ReadmeCodes(), codes);
  EXPECT_EQ(ManPageCodes(), codes);
}

TEST(ExitCodesTest, TheServiceTriesAgainOnlyWhereALaterRunMaySucceed) {
  std::set<int> noRetry;
  for (const ExitCodeMeaning& exit : ExitCodes()) {
    if (exit.use == ExitUse::Run && !exit.retry && exit.code != 0) {
      noRetry.insert(exit.code);
    }
  }
  const std::vector<fs::path> units = ServiceUnits();
  ASSERT_FALSE(units.empty()) << "no vandrell*.service below " << kSource;
  for (const fs::path& unit : units) {
    SCOPED_TRACE(unit.string());
    // The start's own tries end at once on the codes of the shell's
    // "case $status in 0 | 2 | ... )"; systemd starts no failed run again.
    std::set<int> atOnce;
    bool found = false;
    for (const std::string& line : LinesOf(ReadFile(unit.string()))) {
      EXPECT_FALSE(line.starts_with("Restart=")) << line;
      constexpr std::string_view kKey = "case $$status in ";
      const std::size_t at = line.find(kKey);
      if (at == line.npos) continue;
      found = true;
      const std::size_t from = at + kKey.size();
      std::istringstream words(line.substr(from, line.find(')', from) - from));
      for (std::string word; words >> word;) {
        if (word != "|") atOnce.insert(NumberIn(word));
      }
    }
    EXPECT_TRUE(found);
    noRetry.insert(0);
    EXPECT_EQ(atOnce, noRetry);
  }
}

TEST(ExitCodesTest, TheTableIsInRisingOrderWithoutRepeats) {
  int last = -1;
  for (const ExitCodeMeaning& exit : ExitCodes()) {
    EXPECT_GT(exit.code, last);
    EXPECT_TRUE(IsOwnExitCode(exit.code));
    last = exit.code;
  }
  EXPECT_LE(last, 255);
  EXPECT_FALSE(IsOwnExitCode(12));  // ENOMEM keeps its number
}

}  // namespace
