/*
 * Builds failure messages in layers: FailureWords frames the text that FailureAnswer picks, with
 * strerror as the last resort.
 */
#include "platform/failure.h"

#include <cstring>

std::string SystemAnswer(int error) { return std::strerror(error); }

std::string FailureAnswer(const Failure& failure) {
  if (!failure.answer.empty()) return failure.answer;
  // Error 0 is caught before strerror, which would describe it as success.
  if (failure.error == 0) return "the disk took only part of the bytes";
  return SystemAnswer(failure.error);
}

std::string FailureWords(const Failure& failure, std::string_view file) {
  if (failure.refused) return std::string(file) + " " + failure.answer;
  return failure.step + " " + std::string(file) + ": " + FailureAnswer(failure);
}
