#include "run/percent_done.h"

#include <algorithm>
#include <limits>

#include "numbers/number_text.h"

namespace {

constexpr int kPercentWidth = 3;
constexpr int kPercentDecimals = 1;

// The field's digits as one whole number of tenths: "12.3" is 123.
std::int64_t ShownTenths(std::string_view text) {
  std::int64_t tenths = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') tenths = tenths * 10 + (c - '0');
  }
  return tenths;
}

// The first record whose exact percentage reaches half a tenth above the
// one shown, where rounding to one decimal would show the next tenth:
// 100 m / count >= (tenths + 1/2) / 10, so m >= (2 tenths + 1) count / 2000.
std::int64_t GuessNextText(std::int64_t tenths, std::int32_t recordCount) {
  const std::int64_t scaled = (2 * tenths + 1) * std::int64_t{recordCount};
  return (scaled + 1999) / 2000;
}

}  // namespace

Real PercentDone(std::int32_t recordNumber, std::int32_t recordCount) {
  const Real fraction =
      RealDivide(RealFromInteger(recordNumber), RealFromInteger(recordCount));
  return RealMultiply(fraction, RealFromInteger(100));
}

std::string PercentDoneField(std::int32_t recordNumber,
                             std::int32_t recordCount) {
  return RealFieldText(PercentDone(recordNumber, recordCount), kPercentWidth,
                       kPercentDecimals);
}

std::string_view PercentDoneText::For(std::int32_t recordNumber) {
  if (recordNumber < first_ || recordNumber >= end_) Start(recordNumber);
  return text_;
}

void PercentDoneText::Start(std::int32_t recordNumber) {
  text_ = recordNumber == end_ && !next_.empty()
              ? std::move(next_)
              : PercentDoneField(recordNumber, recordCount_);
  next_.clear();
  ++made_;
  first_ = recordNumber;
  end_ = std::int64_t{recordNumber} + 1;
  // Without a count above zero, or before the first record, there is no
  // run to speak of: each number is made on its own.
  if (recordCount_ <= 0 || recordNumber <= 0) return;
  const std::int64_t limit =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  const auto textOf = [&](std::int64_t n) {
    return PercentDoneField(static_cast<std::int32_t>(n), recordCount_);
  };
  std::int64_t end =
      std::clamp(GuessNextText(ShownTenths(text_), recordCount_), end_, limit);
  // Near a half-way tenth the Real arithmetic may round either way, so the
  // guess can be one record off in either direction.
  while (end > end_ && textOf(end - 1) != text_) --end;
  for (; end < limit; ++end) {
    std::string text = textOf(end);
    if (text != text_) {
      next_ = std::move(text);
      break;
    }
  }
  end_ = end;
}
