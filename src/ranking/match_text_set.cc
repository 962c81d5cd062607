#include "ranking/match_text_set.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/byte_words.h"

namespace {

// Slots for each text: with one text in 32 slots, a head that none of the
// texts has finds its bit set about one time in 32.
constexpr std::size_t kSlotsPerText = 32;
constexpr std::size_t kLeastSlots = 64;
constexpr int kBitsPerWord = 64;

}  // namespace

std::uint64_t MatchTextSet::Head(std::string_view text) {
  char bytes[8] = {};
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 8), bytes);
  return LoadWord(bytes);
}

MatchTextSet::MatchTextSet(Texts texts) : texts_(std::move(texts)) {
  const std::size_t slots =
      std::bit_ceil(std::max(kLeastSlots, texts_.size() * kSlotsPerText));
  shift_ = kBitsPerWord - std::countr_zero(slots);
  slotBits_.assign(slots / kBitsPerWord, 0);
  for (const std::string& text : texts_) {
    const std::size_t slot = Slot(Head(text));
    slotBits_[slot / kBitsPerWord] |= std::uint64_t{1} << (slot % kBitsPerWord);
  }
}
