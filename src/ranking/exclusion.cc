#include "ranking/exclusion.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "config/config_lines.h"
#include "config/runtime_failure.h"
#include "console/cp437.h"
#include "platform/ascii_case.h"
#include "platform/byte_words.h"

namespace {

// The settings take the first ten lines; the list is the rest.
constexpr int kSettingsLines = 10;

[[noreturn]] void FailOnList(Console& console, const Settings& settings,
                             int number) {
  ReportFileFailure(console, FailedIo::Reading, number,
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
    for (std::string& text : ListLineMatchTexts(lines.ReadLine())) {
      texts.insert(std::move(text));
    }
  }
  if (lines.error() != 0) FailOnList(console, settings, lines.error());
  const int closeError = lines.Close();
  if (closeError != 0) FailOnList(console, settings, closeError);
  return MatchTextSet(std::move(texts));
}

// A match text is made eight bytes at a time, from the text's 32 bytes
// with zeros after it (RecordText).
using MatchTextBuffer = RecordText::Bytes;
constexpr int kWords = sizeof(MatchTextBuffer) / 8;

// The place of the first of two spaces in a row that begins in words[i],
// the second perhaps in words[i + 1]; kNoPair when none does.
constexpr int kNoPair = 64;
int FirstPairIn(const std::uint64_t (&spaces)[kWords + 1], int i) {
  const std::uint64_t pairs =
      spaces[i] & ((spaces[i] >> 8) | (spaces[i + 1] << 56));
  return pairs == 0 ? kNoPair : 8 * i + FirstMarkedByte(pairs);
}

// The first eight bytes of the match text of `text`, as a word with zeros
// where it has no bytes: MatchTextSet::Head of it, made from the first two
// words of the text alone.
std::uint64_t MatchTextHead(const RecordText& text) {
  const char* const bytes = text.bytes().data();
  const std::uint64_t first = LoadWord(bytes);
  std::uint64_t spaces[kWords + 1] = {BytesEqual(first, ' '),
                                      BytesEqual(LoadWord(bytes + 8), ' ')};
  const int length =
      std::min({static_cast<int>(text.size()), FirstPairIn(spaces, 0), 8});
  return AsciiUpperBytes(first) & LowBytes(length);
}

// MakeMatchText into a buffer of the caller's: one per user, with nothing
// allocated.  The double spaces and the letters are found eight bytes at a
// time.
std::string_view MatchTextInto(const RecordText& text, MatchTextBuffer& into) {
  std::uint64_t words[kWords];
  std::uint64_t spaces[kWords + 1] = {};
  for (int i = 0; i < kWords; ++i) {
    words[i] = LoadWord(text.bytes().data() + 8 * i);
    spaces[i] = BytesEqual(words[i], ' ');
  }
  int length = static_cast<int>(text.size());
  for (int i = 0; i < kWords && 8 * i < length; ++i) {
    length = std::min(length, FirstPairIn(spaces, i));
  }
  for (int i = 0; i < kWords; ++i) {
    // What lies beyond the cut is zero, as beyond the text.
    const std::uint64_t kept = LowBytes(std::clamp(length - 8 * i, 0, 8));
    StoreWord(into.data() + 8 * i, AsciiUpperBytes(words[i]) & kept);
  }
  return std::string_view(into.data(), static_cast<std::size_t>(length));
}

}  // namespace

bool LevelExcludes(std::int16_t level, std::int16_t threshold) {
  return threshold != 0 && level >= threshold;
}

std::string MakeMatchText(std::string_view text) {
  MatchTextBuffer buffer;
  return std::string(MatchTextInto(RecordText(text), buffer));
}

std::optional<std::string> Cp437NameSpelled(std::string_view line) {
  if (std::ranges::none_of(line, [](char c) { return c & 0x80; })) {
    return std::nullopt;
  }
  return Utf8ToCp437(line, kUsedTextChars);
}

std::vector<std::string> ListLineMatchTexts(std::string_view line) {
  std::vector<std::string> texts{MakeMatchText(line)};
  if (const std::optional<std::string> cp437 = Cp437NameSpelled(line)) {
    texts.push_back(MakeMatchText(*cp437));
  }
  return texts;
}

bool ApplyExclusionRules(Console& console, const UserRecord& record,
                         const Settings& settings, ExclusionList& list) {
  if (LevelExcludes(record.securityLevel, settings.securityThreshold)) {
    return true;
  }
  if (!list.matchTexts) list.matchTexts = ReadMatchTexts(console, settings);
  // Almost every user's head alone shows it on no line.
  if (!list.matchTexts->MayHoldHead(MatchTextHead(record.name))) return false;
  MatchTextBuffer buffer;
  return list.matchTexts->Contains(MatchTextInto(record.name, buffer));
}
