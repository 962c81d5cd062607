#include "console/key_decoder.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

constexpr unsigned char kEsc = 0x1B;

// What a terminal in bracketed paste mode sends after pasted text.
constexpr std::string_view kPasteEnd = "\x1b[201~";

// The PC's scan codes of the letter keys A to Z, which Alt+letter gives.
constexpr unsigned char kLetterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool IsLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsFinalByte(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// A key's PC scan code by the number or letter that names it in an escape
// sequence.
struct KeyName {
  int name;
  int scanCode;
};

// The keys a CSI or SS3 sequence names by its final letter, whatever
// modifiers its parameters add.
constexpr KeyName kFinalLetters[] = {
    {'A', 72}, {'B', 80}, {'C', 77}, {'D', 75},  // up, down, right, left
    {'H', 71}, {'F', 79},                        // Home, End
    {'P', 59}, {'Q', 60}, {'R', 61}, {'S', 62},  // F1-F4
    {'Z', 15},                                   // Shift+Tab
};

// The keys of "CSI n ~", by n.
constexpr KeyName kTildeNumbers[] = {
    {1, 71},   {7, 71},   {4, 79},  {8, 79},             // Home, End
    {2, 82},   {3, 83},   {5, 73},  {6, 81},             // Ins, Del, PgUp, PgDn
    {11, 59},  {12, 60},  {13, 61}, {14, 62}, {15, 63},  // F1-F5
    {17, 64},  {18, 65},  {19, 66}, {20, 67}, {21, 68},  // F6-F10
    {23, 133}, {24, 134},                                // F11, F12
};

template <std::size_t N>
int ScanCodeOf(const KeyName (&table)[N], int name) {
  for (const KeyName& k : table) {
    if (k.name == name) return k.scanCode;
  }
  return 0;
}

int ScanCodeOfFinal(unsigned char f) { return ScanCodeOf(kFinalLetters, f); }

// The first number of a parameter string such as "1;5", or -1 when it
// has none.
int FirstParameter(std::string_view params) {
  int value = -1;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    value = (value < 0 ? 0 : value) * 10 + (c - '0');
    if (value > 9999) return 9999;
  }
  return value;
}

int ScanCodeOfCsi(std::string_view params, unsigned char f) {
  for (char c : params) {
    // Private markers and intermediates belong to reports and mouse
    // events, never to a key.
    if (c == '<' || c == '=' || c == '>' || c == '?' || c < 0x30) return 0;
  }
  if (f == '~') return ScanCodeOf(kTildeNumbers, FirstParameter(params));
  return ScanCodeOfFinal(f);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) { Take(bytes, false); }

void KeyDecoder::FeedAtOnce(std::string_view bytes) { Take(bytes, true); }

void KeyDecoder::Take(std::string_view bytes, bool atOnce) {
  const bool held = NeedsMore();
  pending_.append(bytes);
  Decode(false, atOnce, held);
}

std::optional<unsigned char> KeyDecoder::Next() {
  if (codes_.empty()) return std::nullopt;
  const unsigned char code = codes_.front();
  codes_.pop_front();
  return code;
}

void KeyDecoder::NothingMoreCame() { Decode(true, false, NeedsMore()); }

void KeyDecoder::Clear() {
  pending_.clear();
  codes_.clear();
  skipping_ = false;
  pasting_ = false;
  burst_.clear();
  heldInBurst_ = false;
}

void KeyDecoder::Gather(std::size_t from, bool inBurst) {
  if (!inBurst || from == codes_.size()) return;
  const auto start = codes_.begin() + static_cast<std::ptrdiff_t>(from);
  burst_.emplace_back(start, codes_.end());
  codes_.erase(start, codes_.end());
}

// A press that gives no code (a sequence that names no key) is no press.
void KeyDecoder::JudgeBurst() {
  const bool oneKey = std::all_of(
      burst_.begin(), burst_.end(),
      [&](const std::string& press) { return press == burst_.front(); });
  if (!burst_.empty() && oneKey) {
    codes_.insert(codes_.end(), burst_.front().begin(), burst_.front().end());
  }
  burst_.clear();
}

void KeyDecoder::Scan(int scanCode) {
  codes_.push_back(0);
  codes_.push_back(static_cast<unsigned char>(scanCode));
}

// Decodes what can be decoded, the presses begun now into a burst when
// `atOnce`.  `held`: pending_ begins with a press an earlier read began,
// the first one to finish now, which belongs to that read's burst.  With
// `final`, an unfinished sequence is decided as it stands and nothing
// stays held.
void KeyDecoder::Decode(bool final, bool atOnce, bool held) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    if (pasting_) {
      at += SkipPasted(rest);
      // Held: the start of what may be the paste's end.
      if (pasting_) break;
      continue;
    }
    if (skipping_) {
      at += SkipJunk(rest);
      continue;
    }
    const std::size_t from = codes_.size();
    const std::size_t used = DecodeOne(rest, final);
    if (used == 0) break;
    at += used;
    if (held) {
      Gather(from, heldInBurst_);
      // The earlier burst is whole now; what follows is this read's.
      if (heldInBurst_) JudgeBurst();
      held = false;
    } else {
      Gather(from, atOnce);
    }
  }
  pending_.erase(0, at);
  if (final) skipping_ = false;
  if (!held) heldInBurst_ = atOnce && NeedsMore();
  // This read's burst is whole unless its last press waits for more.
  if (atOnce && !heldInBurst_) JudgeBurst();
}

// Consumes the rest of an overlong sequence, up to and with its final byte.
std::size_t KeyDecoder::SkipJunk(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c <= 0x3F) {
      ++i;
      continue;
    }
    skipping_ = false;
    return IsFinalByte(c) ? i + 1 : i;
  }
  return i;
}

// Drops pasted text up to and with its end; without the end in sight,
// all but a last few bytes that may begin it.
std::size_t KeyDecoder::SkipPasted(std::string_view bytes) {
  if (const std::size_t end = bytes.find(kPasteEnd);
      end != std::string_view::npos) {
    pasting_ = false;
    return end + kPasteEnd.size();
  }
  for (std::size_t keep = std::min(bytes.size(), kPasteEnd.size() - 1);
       keep > 0; --keep) {
    if (kPasteEnd.starts_with(bytes.substr(bytes.size() - keep))) {
      return bytes.size() - keep;
    }
  }
  return bytes.size();
}

// Decodes the key at the front of bytes; returns the bytes used, or 0 when
// the key is not complete yet (never with `final`).
std::size_t KeyDecoder::DecodeOne(std::string_view bytes, bool final) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == kEsc) return DecodeEscape(bytes, final);
  if (b >= 0x80) return DecodeUtf8(bytes, final);
  if (b == 0) {
    Scan(3);  // Ctrl+@, which the PC reports as a key without a character
  } else {
    codes_.push_back(b == 0x7F ? 8 : b);
  }
  return 1;
}

std::size_t KeyDecoder::DecodeEscape(std::string_view bytes, bool final) {
  if (bytes.size() < 2) {
    if (!final) return 0;
    codes_.push_back(27);
    return 1;
  }
  const auto c = static_cast<unsigned char>(bytes[1]);
  if (c == '[') return DecodeCsi(bytes, final);
  if (c == 'O') return DecodeSs3(bytes, final);
  if (IsLetter(c)) {
    Scan(kLetterScanCodes[(c | 0x20) - 'a']);
    return 2;
  }
  if (c >= '0' && c <= '9') {
    Scan(c == '0' ? 129 : 120 + (c - '1'));
    return 2;
  }
  // The Escape key, followed by a key of its own.
  codes_.push_back(27);
  return 1;
}

std::size_t KeyDecoder::DecodeCsi(std::string_view bytes, bool final) {
  // The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return final ? 3 : 0;
    const auto f = static_cast<unsigned char>(bytes[3]);
    if (!IsFinalByte(f)) return 3;
    if (f >= 'A' && f <= 'E') Scan(59 + (f - 'A'));
    return 4;
  }
  std::size_t i = 2;
  while (i < bytes.size() && i < kLongestSequence && bytes[i] >= 0x20 &&
         bytes[i] <= 0x3F) {
    ++i;
  }
  // Longer than any key, however its bytes arrive: the rest is junk.
  if (i == kLongestSequence) {
    skipping_ = true;
    return i;
  }
  if (i == bytes.size()) return final ? i : 0;
  const auto f = static_cast<unsigned char>(bytes[i]);
  // A sequence broken off by another byte is dropped; that byte starts
  // afresh.
  if (!IsFinalByte(f)) return i;
  const std::string_view params = bytes.substr(2, i - 2);
  if (f == '~' && params == "200") {
    pasting_ = true;
  } else if (const int scanCode = ScanCodeOfCsi(params, f); scanCode != 0) {
    Scan(scanCode);
  }
  return i + 1;
}

std::size_t KeyDecoder::DecodeSs3(std::string_view bytes, bool final) {
  std::size_t i = 2;
  while (i < bytes.size() && i < kLongestSequence &&
         ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
    ++i;
  }
  if (i == kLongestSequence) {
    skipping_ = true;
    return i;
  }
  if (i == bytes.size()) {
    if (!final) return 0;
    if (i == 2) Scan(kLetterScanCodes['o' - 'a']);  // ESC O alone: Alt+O
    return i;
  }
  const auto f = static_cast<unsigned char>(bytes[i]);
  if (!IsFinalByte(f)) {
    if (i == 2) Scan(kLetterScanCodes['o' - 'a']);
    return i;
  }
  const int scanCode = ScanCodeOfFinal(f);
  if (scanCode != 0) Scan(scanCode);
  return i + 1;
}

std::size_t KeyDecoder::DecodeUtf8(std::string_view bytes, bool final) {
  const Utf8Char c = ::DecodeUtf8(bytes);
  if (c.state == Utf8Char::kIncomplete) return final ? c.length : 0;
  // Only the upper half: a pasted arrow or heart is the glyph of a control
  // byte, not the Escape key or Ctrl-C.
  if (c.state == Utf8Char::kValid) {
    const int b = UnicodeToCp437(c.value);
    if (b >= 0x80) codes_.push_back(static_cast<unsigned char>(b));
  }
  return c.length;
}
