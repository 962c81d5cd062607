#ifndef VANDRELL_RANKING_MATCH_TEXT_SET_H_
#define VANDRELL_RANKING_MATCH_TEXT_SET_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// The exclusion list's match texts, asked once for every user whether it
/// holds the user's, which it almost never does.  A hash table indexes the
/// texts by a hash of the whole text, whatever the texts have in common.
/// Its slots come in groups of four, each slot a 16-bit tag of its text's
/// hash (0: empty), a group's tags one word kept apart from the texts: a
/// lookup compares the four tags of a group at once, and looks at a text
/// only where its tag matches.  The table is at most a quarter full, so
/// almost every lookup ends at its first group, which has an empty slot
/// and no tag that matches: that answer is made inline, with no
/// mispredicted branch.
class MatchTextSet {
 public:
  /// The longest text: a match text's.
  static constexpr std::size_t kLongest = 30;
  /// A text's bytes with zeros after them, as the set keeps it.
  using Padded = std::array<std::uint64_t, 4>;

  /// `text` (at most kLongest bytes) as the set keeps it.
  static Padded Pad(std::string_view text);

  /// Makes room for `count` texts in all, so that adding them grows nothing.
  void Reserve(std::size_t count);
  /// Adds the text whose first `length` bytes (at most kLongest) are
  /// `padded`, the rest of it zeros; nothing when it is there.
  void Insert(const Padded& padded, std::size_t length);
  void Insert(std::string_view text) {
    Insert(Pad(text), std::min(text.size(), kLongest));
  }
  /// True when the set holds the text whose first `length` bytes are
  /// `padded`, the rest of it zeros.
  bool Contains(const Padded& padded, std::size_t length) const {
    const std::uint64_t hash = Hash(padded, length);
    const std::uint64_t group = groups_[GroupOf(hash)];
    if (ZeroTags(group ^ Tags(hash)) == 0 && ZeroTags(group) != 0) {
      return false;
    }
    return Find(hash, padded, length).found;
  }
  bool Contains(std::string_view text) const {
    return text.size() <= kLongest && Contains(Pad(text), text.size());
  }
  /// What IndexOf says of a text the set does not hold.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  /// The text's place in the order the set was given its texts, from 0, or
  /// kNone.
  std::size_t IndexOf(const Padded& padded, std::size_t length) const {
    const std::uint64_t hash = Hash(padded, length);
    const std::uint64_t group = groups_[GroupOf(hash)];
    if (ZeroTags(group ^ Tags(hash)) == 0 && ZeroTags(group) != 0) {
      return kNone;
    }
    const Place place = Find(hash, padded, length);
    return place.found ? indices_[place.slot] : kNone;
  }
  std::size_t size() const { return texts_.size(); }

 private:
  static constexpr std::size_t kSlotsPerGroup = 4;
  static constexpr int kTagBits = 16;

  // The four words mixed by odd constants that spread nearby texts apart:
  // the top bits pick the group, the low 16 the tag.  A product's low bits
  // depend only on the factors' low bits, so the last step folds the well
  // mixed middle of the product into them: names alike in their first
  // bytes would otherwise share their tags.
  static std::uint64_t Hash(const Padded& w, std::size_t length) {
    std::uint64_t h =
        (w[0] * 0x9E3779B97F4A7C15u) ^ (w[1] * 0xC2B2AE3D27D4EB4Fu) ^
        (w[2] * 0x165667B19E3779F9u) ^ (w[3] * 0xD6E8FEB86659FD93u) ^ length;
    h = (h ^ (h >> 32)) * 0xBF58476D1CE4E5B9u;
    return h ^ (h >> 29);
  }
  // The hash's tag, never 0 (an empty slot), in all four slots of a group.
  static std::uint64_t Tags(std::uint64_t hash) {
    return ((hash & 0xFFFF) | 1) * 0x0001000100010001u;
  }
  // The slot of the lowest tag marked in group g.
  static std::size_t SlotOf(std::size_t g, std::uint64_t marks) {
    return kSlotsPerGroup * g +
           static_cast<std::size_t>(std::countr_zero(marks) / kTagBits);
  }
  // The high bit of each 16-bit tag of `group` that is zero, and no others.
  static constexpr std::uint64_t ZeroTags(std::uint64_t group) {
    constexpr std::uint64_t kHigh = 0x8000800080008000u;
    return ~(((group & ~kHigh) + ~kHigh) | group | ~kHigh);
  }

  struct Text {
    Padded words;
    std::size_t length;
    std::uint64_t hash;  // kept for the table's growth
  };
  // Where a text is or would go: its slot, and whether it is there.
  struct Place {
    std::size_t slot;
    bool found;
  };
  Place Find(std::uint64_t hash, const Padded& padded,
             std::size_t length) const;
  void Put(std::uint64_t hash, std::size_t slot, std::size_t index);
  void Grow();
  // The group of a hash: its top bits, fewer than a size_t holds even
  // where that is 32 bits wide, as they count the groups.
  std::size_t GroupOf(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash >> shift_);
  }

  // Each group's four tags, the first slot's lowest, and the shift that
  // takes a hash to its group; each slot's text, by its index in texts_,
  // where its tag is not 0.  Two empty groups for the empty set.
  std::vector<std::uint64_t> groups_ = std::vector<std::uint64_t>(2);
  int shift_ = 63;
  std::vector<std::uint32_t> indices_ = std::vector<std::uint32_t>(8);
  std::vector<Text> texts_;
};

#endif  // VANDRELL_RANKING_MATCH_TEXT_SET_H_
