#ifndef VANDRELL_RUN_PERCENT_DONE_H_
#define VANDRELL_RUN_PERCENT_DONE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/real.h"

/// How much of the walk is done at record n of count, in per cent:
/// n / count x 100 in Real arithmetic, divided first and multiplied second,
/// so that its last bits (and the tenth shown) are those of that order.
/// count must be above zero.
Real PercentDone(std::int32_t recordNumber, std::int32_t recordCount);

/// The text the progress line shows for PercentDone: one decimal, at least
/// three characters.
std::string PercentDoneField(std::int32_t recordNumber,
                             std::int32_t recordCount);

/// PercentDoneField(n, count) for the records of one walk.  The text
/// changes only once in count / 1000 records or so, and the walk asks for
/// it at every record; so each text is made once, in Real arithmetic, with
/// the run of record numbers that show it, and is handed out again for
/// every number in that run.  The run ends where the Real arithmetic says
/// the next text begins: a guess in whole numbers, checked (and moved where
/// it is wrong) by the Real texts of the two records around it.  That the
/// percentage never falls as n grows makes the texts in between the same.
class PercentDoneText {
 public:
  explicit PercentDoneText(std::int32_t recordCount)
      : recordCount_(recordCount) {}

  /// PercentDoneField(n, count); the view holds until the next call.
  std::string_view For(std::int32_t recordNumber);
  /// How many times the text has been made anew: the same number after
  /// two calls says that the second handed out the text of the first.
  std::uint64_t Made() const { return made_; }

 private:
  void Start(std::int32_t recordNumber);

  std::int32_t recordCount_;
  std::string text_;
  // text_ is the text of every record number n with first_ <= n < end_.
  std::int64_t first_ = 0;
  std::int64_t end_ = 0;
  // The text of record end_, once the search for the end has made it.
  std::string next_;
  std::uint64_t made_ = 0;
};

#endif  // VANDRELL_RUN_PERCENT_DONE_H_
