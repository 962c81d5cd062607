#include "ranking/match_text_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// Slots for each text: with one text in 32 slots, a text that is not in
// the set finds its bit set about one time in 32.
constexpr std::size_t kSlotsPerText = 32;
constexpr std::size_t kLeastSlots = 64;
constexpr int kBitsPerWord = 64;

// The text's bytes taken eight at a time, each word mixed in with a
// multiplication; the top bits of the result depend on every byte.  A
// match text is at most 30 bytes, four words.
std::uint64_t TextHash(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t h = (text.size() + 1) * kMultiplier;
  for (std::size_t at = 0; at < text.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at,
                std::min<std::size_t>(8, text.size() - at));
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  }
  return h * kMultiplier;
}

}  // namespace

MatchTextSet::MatchTextSet(Texts texts) : texts_(std::move(texts)) {
  const std::size_t slots =
      std::bit_ceil(std::max(kLeastSlots, texts_.size() * kSlotsPerText));
  shift_ = kBitsPerWord - std::countr_zero(slots);
  slotBits_.assign(slots / kBitsPerWord, 0);
  for (const std::string& text : texts_) {
    const std::size_t slot = Slot(TextHash(text));
    slotBits_[slot / kBitsPerWord] |= std::uint64_t{1} << (slot % kBitsPerWord);
  }
}

bool MatchTextSet::Contains(std::string_view text) const {
  if (texts_.empty()) return false;
  const std::size_t slot = Slot(TextHash(text));
  if ((slotBits_[slot / kBitsPerWord] >> (slot % kBitsPerWord) & 1) == 0) {
    return false;
  }
  return texts_.contains(text);
}
