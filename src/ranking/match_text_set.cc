#include "ranking/match_text_set.h"

#include <bit>
#include <cstring>
#include <utility>

#include "platform/byte_words.h"

namespace {

constexpr std::size_t kLeastSlots = 64;

// The four words mixed by odd constants that spread nearby texts apart:
// the top bits pick the slot, the low 16 the tag.
std::uint64_t Hash(const MatchTextSet::Padded& w, std::size_t length) {
  const std::uint64_t h =
      (w[0] * 0x9E3779B97F4A7C15u) ^ (w[1] * 0xC2B2AE3D27D4EB4Fu) ^
      (w[2] * 0x165667B19E3779F9u) ^ (w[3] * 0xD6E8FEB86659FD93u) ^ length;
  return (h ^ (h >> 32)) * 0xBF58476D1CE4E5B9u;
}

// Never 0, which marks an empty slot.
std::uint16_t Tag(std::uint64_t hash) {
  return static_cast<std::uint16_t>(hash | 1);
}

}  // namespace

MatchTextSet::Padded MatchTextSet::Pad(std::string_view text) {
  char bytes[sizeof(Padded)] = {};
  std::memcpy(bytes, text.data(), std::min(text.size(), kLongest));
  Padded padded;
  for (std::size_t i = 0; i < padded.size(); ++i) {
    padded[i] = LoadWord(bytes + 8 * i);
  }
  return padded;
}

// The table is never more than half full, so an empty slot comes soon.
std::size_t MatchTextSet::Place(std::uint64_t hash, const Padded& padded,
                                std::size_t length) const {
  const std::size_t mask = tags_.size() - 1;
  const int shift = 64 - std::countr_zero(tags_.size());
  const std::uint16_t tag = Tag(hash);
  for (std::size_t i = hash >> shift;; i = (i + 1) & mask) {
    if (tags_[i] == 0) return i;
    if (tags_[i] == tag) {
      const Text& text = texts_[indices_[i]];
      if (text.length == length && text.words == padded) return i;
    }
  }
}

bool MatchTextSet::Contains(const Padded& padded, std::size_t length) const {
  return !texts_.empty() &&
         tags_[Place(Hash(padded, length), padded, length)] != 0;
}

void MatchTextSet::Insert(const Padded& padded, std::size_t length) {
  if (2 * (texts_.size() + 1) > tags_.size()) Grow();
  const std::uint64_t hash = Hash(padded, length);
  const std::size_t slot = Place(hash, padded, length);
  if (tags_[slot] != 0) return;
  tags_[slot] = Tag(hash);
  indices_[slot] = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(Text{padded, length});
}

void MatchTextSet::Grow() {
  const std::size_t slots = std::max(kLeastSlots, 2 * tags_.size());
  tags_.assign(slots, 0);
  indices_.assign(slots, 0);
  for (std::size_t k = 0; k < texts_.size(); ++k) {
    const Text& text = texts_[k];
    const std::uint64_t hash = Hash(text.words, text.length);
    const std::size_t slot = Place(hash, text.words, text.length);
    tags_[slot] = Tag(hash);
    indices_[slot] = static_cast<std::uint32_t>(k);
  }
}
