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
/// table of bits, one for each of 32 times as many slots as texts, with
/// the bit of each text's slot set: a text whose bit is clear is not in the
/// set, and only the few others (about one in 32 of the texts not there)
/// are looked up among the texts themselves.  The table is a few kB where
/// the set's nodes lie all over the heap.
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

  /// The empty set.
  MatchTextSet() = default;
  explicit MatchTextSet(Texts texts);

  bool Contains(std::string_view text) const;
  std::size_t size() const { return texts_.size(); }

 private:
  // The slot of a text with hash h: its top bits.
  std::size_t Slot(std::uint64_t h) const {
    return static_cast<std::size_t>(h >> shift_);
  }

  Texts texts_;
  std::vector<std::uint64_t> slotBits_;
  int shift_ = 63;
};

#endif  // VANDRELL_RANKING_MATCH_TEXT_SET_H_
