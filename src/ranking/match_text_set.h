#ifndef VANDRELL_RANKING_MATCH_TEXT_SET_H_
#define VANDRELL_RANKING_MATCH_TEXT_SET_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

/// A set of texts asked, once for every user, whether it holds the user's
/// match text, which it almost never does.  Beside the texts it keeps a
/// table of bits, one for each of 32 times as many slots as texts, with the
/// bit set at the slot of each text's first eight bytes (its Head()).  A
/// text whose head finds its bit clear is not in the set; so the caller
/// can ask with the head alone, which costs far less to make than the
/// whole text, and look among the texts themselves only when the bit is
/// set.  The table is a few kB where the set's nodes lie all over the heap.
class MatchTextSet {
 public:
  /// Looked up by string_view, so that a text asked for needs no string
  /// of its own.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Texts = std::unordered_set<std::string, Hash, std::equal_to<>>;

  /// A text's first eight bytes as a word, the first byte lowest, with
  /// zeros for the bytes a shorter text does not have.
  static std::uint64_t Head(std::string_view text);

  /// The empty set.
  MatchTextSet() = default;
  explicit MatchTextSet(Texts texts);

  /// False when no text of the set has this head; true when one may.
  bool MayHoldHead(std::uint64_t head) const {
    const std::size_t slot = Slot(head);
    return (slotBits_[slot / 64] >> (slot % 64) & 1) != 0;
  }
  bool Contains(std::string_view text) const {
    return MayHoldHead(Head(text)) && texts_.contains(text);
  }
  std::size_t size() const { return texts_.size(); }

 private:
  // The slot of a head: the top bits of its product with an odd constant
  // close to 2^64 / phi, which spreads nearby heads apart.
  std::size_t Slot(std::uint64_t head) const {
    return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15u) >> shift_);
  }

  Texts texts_;
  // One word, all clear, for the empty set.
  std::vector<std::uint64_t> slotBits_ = std::vector<std::uint64_t>(1);
  int shift_ = 58;
};

#endif  // VANDRELL_RANKING_MATCH_TEXT_SET_H_
