#ifndef VANDRELL_NUMBERS_COUNTING_FIELD_H_
#define VANDRELL_NUMBERS_COUNTING_FIELD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// IntegerFieldText(n, w) for a number that mostly counts up by one, as the
/// record number of the walk does.  The text of n + 1 is stepped on from
/// the text of n, one digit and its carries, instead of being made anew;
/// any other number is made by IntegerFieldText.  The texts are the same
/// either way.
class CountingField {
 public:
  explicit CountingField(int w) : w_(w) {}

  /// IntegerFieldText(n, w); the view holds until the next call.
  std::string_view Text(std::int64_t n);

 private:
  // Steps text_ on from last_ to last_ + 1, or says that it cannot: the
  // carry would need a new column, or the number is negative.
  bool Step();

  int w_;
  std::optional<std::int64_t> last_;
  std::string text_;
};

#endif  // VANDRELL_NUMBERS_COUNTING_FIELD_H_
