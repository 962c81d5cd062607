#include "ranking/exclusion.h"

#include <algorithm>
#include <cstring>

#include "run/config_lines.h"
#include "run/runtime_failure.h"

namespace {

// The settings take the first ten lines; the list is the rest.
constexpr int kSettingsLines = 10;

bool LevelExcludes(std::int16_t level, std::int16_t threshold) {
  return threshold != 0 && level >= threshold;
}

[[noreturn]] void FailOnList(Console& console, const Settings& settings,
                             int number) {
  ReportRuntimeFailure(console, number,
                       "reading the exclusion list from " +
                           settings.configFile + ": " + std::strerror(number));
}

// The list's lines as match texts, read once by the configuration file's
// line rules.  The file is read as it stands when the list is first needed.
std::vector<std::string> ReadMatchTexts(Console& console,
                                        const Settings& settings) {
  ConfigLines lines = ConfigLines::Open(settings.configFile);
  for (int i = 0; i < kSettingsLines; ++i) lines.SkipLine();
  std::vector<std::string> texts;
  while (!lines.AtEnd()) {
    texts.push_back(MakeMatchText(lines.ReadLine(kUsedTextChars)));
  }
  if (lines.error() != 0) FailOnList(console, settings, lines.error());
  const int closeError = lines.Close();
  if (closeError != 0) FailOnList(console, settings, closeError);
  return texts;
}

}  // namespace

std::string MakeMatchText(std::string_view text) {
  std::string match(text.substr(0, kUsedTextChars));
  const std::size_t doubleSpace = match.find("  ");
  if (doubleSpace != std::string::npos) match.resize(doubleSpace);
  for (char& c : match) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return match;
}

bool ApplyExclusionRules(Console& console, const UserRecord& record,
                         const Settings& settings, ExclusionList& list) {
  if (LevelExcludes(record.securityLevel, settings.securityThreshold)) {
    return true;
  }
  if (!list.matchTexts) list.matchTexts = ReadMatchTexts(console, settings);
  const std::string name = MakeMatchText(record.name);
  return std::find(list.matchTexts->begin(), list.matchTexts->end(), name) !=
         list.matchTexts->end();
}
