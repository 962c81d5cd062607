#include "numbers/counting_field.h"

#include <limits>

#include "numbers/number_text.h"

std::string_view CountingField::Text(std::int64_t n) {
  const bool next = last_ &&
                    *last_ < std::numeric_limits<std::int64_t>::max() &&
                    n == *last_ + 1;
  if (!next || !Step()) text_ = IntegerFieldText(n, w_);
  last_ = n;
  return text_;
}

bool CountingField::Step() {
  // The digits of a negative number shrink as it counts up; those of zero
  // and above grow from the right, a 9 carrying into the column before.
  if (*last_ < 0) return false;
  for (auto i = text_.size(); i-- > 0;) {
    char& c = text_[i];
    if (c == '9') {
      c = '0';
    } else if (c == ' ') {
      c = '1';  // the carry takes one of the padding's spaces
      return true;
    } else {
      ++c;
      return true;
    }
  }
  // All nines with no space in front: the text grows by a column.  The
  // digits already turned to zeros are made anew with it.
  return false;
}
