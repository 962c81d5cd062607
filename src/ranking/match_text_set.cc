#include "ranking/match_text_set.h"

#include <bit>
#include <cstring>

#include "platform/byte_words.h"

MatchTextSet::Padded MatchTextSet::Pad(std::string_view text) {
  char bytes[sizeof(Padded)] = {};
  std::memcpy(bytes, text.data(), std::min(text.size(), kLongest));
  Padded padded;
  for (std::size_t i = 0; i < padded.size(); ++i) {
    padded[i] = LoadWord(bytes + 8 * i);
  }
  return padded;
}

MatchTextSet::Place MatchTextSet::Find(std::uint64_t hash, const Padded& padded,
                                       std::size_t length) const {
  const std::size_t mask = groups_.size() - 1;
  for (std::size_t g = GroupOf(hash);; g = (g + 1) & mask) {
    const std::uint64_t group = groups_[g];
    for (std::uint64_t same = ZeroTags(group ^ Tags(hash)); same != 0;
         same &= same - 1) {
      const Text& text = texts_[indices_[SlotOf(g, same)]];
      if (text.length == length && text.words == padded) {
        return {SlotOf(g, same), true};
      }
    }
    if (const std::uint64_t empty = ZeroTags(group); empty != 0) {
      return {SlotOf(g, empty), false};
    }
  }
}

void MatchTextSet::Put(std::uint64_t hash, std::size_t slot,
                       std::size_t index) {
  const int lane = kTagBits * static_cast<int>(slot % kSlotsPerGroup);
  groups_[slot / kSlotsPerGroup] |= (Tags(hash) & 0xFFFF) << lane;
  indices_[slot] = static_cast<std::uint32_t>(index);
}

void MatchTextSet::Insert(const Padded& padded, std::size_t length) {
  // At most one text for each group, a quarter of the slots: about one
  // group in fifty is full, where at half the slots one in six was.
  if (texts_.size() + 1 > groups_.size()) Grow();
  const std::uint64_t hash = Hash(padded, length);
  const Place place = Find(hash, padded, length);
  if (place.found) return;
  Put(hash, place.slot, texts_.size());
  texts_.push_back(Text{padded, length, hash});
}

void MatchTextSet::Reserve(std::size_t count) {
  if (!texts_.empty()) {
    while (groups_.size() < count) Grow();
    return;
  }
  // An empty table is simply made at its size: one group for each text.
  std::size_t groups = groups_.size();
  while (groups < count) {
    groups *= 2;
    --shift_;
  }
  groups_.assign(groups, 0);
  indices_.assign(kSlotsPerGroup * groups, 0);
  texts_.reserve(count);
}

void MatchTextSet::Grow() {
  groups_.assign(2 * groups_.size(), 0);
  --shift_;
  indices_.assign(kSlotsPerGroup * groups_.size(), 0);
  // The texts differ from one another: each goes to the first empty slot
  // from its hash's group on.
  const std::size_t mask = groups_.size() - 1;
  for (std::size_t k = 0; k < texts_.size(); ++k) {
    const std::uint64_t hash = texts_[k].hash;
    std::size_t g = GroupOf(hash);
    while (ZeroTags(groups_[g]) == 0) g = (g + 1) & mask;
    Put(hash, SlotOf(g, ZeroTags(groups_[g])), k);
  }
}
