/*
 * Builds configuration file text from the fields: the settings lines in their fixed order, then
 * the list unchanged.
 */
#include "testing/config_text.h"

#include <algorithm>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string ConfigText::FirstLines(int count) const {
  const std::string* const lines[] = {
      &node1,       &line2,         &line3,      &bulletin,    &nameMode,
      &frameColour, &headingColour, &nameColour, &valueColour, &threshold,
  };
  std::string text;
  // A count above 10 stops at the array's end; zero or less gives empty text.
  for (int i = 0; i < std::min(count, 10); ++i) {
    text += *lines[i];
    text += kLineEnd;
  }
  return text;
}

std::string ConfigText::Text() const { return FirstLines(10) + list; }

std::string ConfigText::ListOf(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += name;
    text += kLineEnd;
  }
  return text;
}
