#include "ranking/exclusion.h"

#include <algorithm>
#include <array>
#include <utility>

#include "config/config_lines.h"
#include "config/runtime_failure.h"
#include "platform/ascii_case.h"

namespace {

// The settings take the first ten lines; the list is the rest.
constexpr int kSettingsLines = 10;

bool LevelExcludes(std::int16_t level, std::int16_t threshold) {
  return threshold != 0 && level >= threshold;
}

[[noreturn]] void FailOnList(Console& console, const Settings& settings,
                             int number) {
  ReportFileFailure(console, FailedIo::kReading, number,
                    "reading the exclusion list from", settings.configFile);
}

// The list's lines as match texts, read once by the configuration file's
// line rules.  The file is read as it stands when the list is first needed.
MatchTextSet ReadMatchTexts(Console& console, const Settings& settings) {
  // The first record's progress is shown before a slow disk can hold the
  // read up.
  console.Flush();
  ConfigLines lines = ConfigLines::Open(settings.configFile);
  for (int i = 0; i < kSettingsLines; ++i) lines.SkipLine();
  MatchTextSet::Texts texts;
  while (!lines.AtEnd()) {
    texts.insert(MakeMatchText(lines.ReadLine(kUsedTextChars)));
  }
  if (lines.error() != 0) FailOnList(console, settings, lines.error());
  const int closeError = lines.Close();
  if (closeError != 0) FailOnList(console, settings, closeError);
  return MatchTextSet(std::move(texts));
}

// MakeMatchText into a buffer of the caller's: one per user, with nothing
// allocated.  One pass over the first 30 characters finds the first double
// space and upper-cases what comes before it.
std::string_view MatchTextInto(std::string_view text,
                               std::array<char, kUsedTextChars>& into) {
  const std::size_t limit = std::min(text.size(), kUsedTextChars);
  std::size_t length = 0;
  for (; length < limit; ++length) {
    const char c = text[length];
    if (c == ' ' && length + 1 < limit && text[length + 1] == ' ') break;
    into[length] = AsciiUpper(c);
  }
  return std::string_view(into.data(), length);
}

}  // namespace

std::string MakeMatchText(std::string_view text) {
  std::array<char, kUsedTextChars> buffer;
  return std::string(MatchTextInto(text, buffer));
}

bool ApplyExclusionRules(Console& console, const UserRecord& record,
                         const Settings& settings, ExclusionList& list) {
  if (LevelExcludes(record.securityLevel, settings.securityThreshold)) {
    return true;
  }
  if (!list.matchTexts) list.matchTexts = ReadMatchTexts(console, settings);
  std::array<char, kUsedTextChars> buffer;
  return list.matchTexts->Contains(MatchTextInto(record.name, buffer));
}
