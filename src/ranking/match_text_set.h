#ifndef VANDRELL_RANKING_MATCH_TEXT_SET_H_
#define VANDRELL_RANKING_MATCH_TEXT_SET_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// The exclusion list's match texts, asked once for every user whether it
/// holds the user's, which it almost never does.  A hash table indexes the
/// texts by a hash of the whole text, whatever the texts have in common:
/// each slot a 16-bit tag of the hash, kept apart from the texts, so that
/// the table a lookup walks stays a few kB for a list of thousands, and a
/// text is compared only where its tag matches.
class MatchTextSet {
 public:
  /// The longest text: a match text's.
  static constexpr std::size_t kLongest = 30;
  /// A text's bytes with zeros after them, as the set keeps it.
  using Padded = std::array<std::uint64_t, 4>;

  /// `text` (at most kLongest bytes) as the set keeps it.
  static Padded Pad(std::string_view text);

  /// Adds the text whose first `length` bytes (at most kLongest) are
  /// `padded`, the rest of it zeros; nothing when it is there.
  void Insert(const Padded& padded, std::size_t length);
  void Insert(std::string_view text) {
    Insert(Pad(text), std::min(text.size(), kLongest));
  }
  /// True when the set holds the text whose first `length` bytes are
  /// `padded`, the rest of it zeros.
  bool Contains(const Padded& padded, std::size_t length) const;
  bool Contains(std::string_view text) const {
    return text.size() <= kLongest && Contains(Pad(text), text.size());
  }
  std::size_t size() const { return texts_.size(); }

 private:
  struct Text {
    Padded words;
    std::size_t length;
  };
  // The slot that holds the text, or the empty one where it would go.
  std::size_t Place(std::uint64_t hash, const Padded& padded,
                    std::size_t length) const;
  void Grow();

  // A slot's tag (0: empty) and, when it has one, its text's index.
  std::vector<std::uint16_t> tags_;
  std::vector<std::uint32_t> indices_;
  std::vector<Text> texts_;
};

#endif  // VANDRELL_RANKING_MATCH_TEXT_SET_H_
