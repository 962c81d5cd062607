#include "config/config_lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfContent = 0x1A;  // Ctrl-Z

// Blanks and control characters separate the words of line 10.
bool IsSeparator(int b) { return b <= ' '; }

}  // namespace

WholeFile ReadConfigFile(WalkedPath walked) {
  // A configuration file is a few kilobytes of text, but its exclusion list
  // may be as long as the sysop likes: a regular file is read whole.  What
  // has no size (a device, say) is read no further than the limit, well
  // before a file without end could fill the memory; the rest then reads
  // as a failed read.
  return ReadWholeFile(walked, kMaxConfigFileBytes,
                       FileLimit::NotRegularFiles);
}

ConfigLines ConfigLines::Open(const std::string& file) {
  return FromWholeFile(
      ReadConfigFile(WalkPath(file, PathSyntax::Linux, PathUse::Read)));
}

ConfigLines ConfigLines::FromWholeFile(WholeFile whole) {
  ConfigLines lines = FromBytes(std::move(whole.bytes), whole.readError);
  lines.closeError_ = whole.closeError;
  if (whole.openError != 0) {
    lines.error_ = whole.openError;
    lines.openAnswer_ = std::move(whole.openAnswer);
    lines.ended_ = true;
  }
  return lines;
}

std::string ConfigLines::ErrorAnswer() const {
  if (!openAnswer_.empty()) return openAnswer_;
  return std::strerror(error_);
}

ConfigLines ConfigLines::FromBytes(std::string content, int failure) {
  ConfigLines lines;
  lines.content_ = std::move(content);
  lines.failure_ = failure;
  // A Linux editor saving UTF-8 may put a byte-order mark first; it is no
  // part of line 1.
  if (lines.content_.starts_with(kByteOrderMark)) {
    lines.position_ = kByteOrderMark.size();
  }
  // A file saved by a Linux editor ends its lines with LF alone.  By the CR
  // rule it would be one long line and could never be a working file, so
  // a content without any CR takes LF as its line end instead.
  const std::string_view text = lines.content_;
  if (text.substr(0, text.find(static_cast<char>(kEndOfContent)))
          .find(static_cast<char>(kCarriageReturn)) == std::string_view::npos) {
    lines.lineEnd_ = kLineFeed;
  }
  return lines;
}

int ConfigLines::Peek() {
  if (ended_) return -1;
  if (position_ >= content_.size()) {
    if (failure_ != 0 && error_ == 0) error_ = failure_;
    ended_ = true;
    return -1;
  }
  const int b = static_cast<unsigned char>(content_[position_]);
  if (b == kEndOfContent) {
    ended_ = true;
    return -1;
  }
  return b;
}

bool ConfigLines::AtEnd() { return Peek() < 0; }

std::string_view ConfigLines::NextLine(std::size_t maxChars) {
  lastEnd_ = {};
  if (ended_) return {};
  // The line runs to its end or to a Ctrl-Z, whichever comes first.
  const std::string_view rest = std::string_view(content_).substr(position_);
  std::size_t length =
      std::min(rest.find(static_cast<char>(lineEnd_)), rest.size());
  length = std::min(
      length, rest.substr(0, length).find(static_cast<char>(kEndOfContent)));
  const std::string_view line = rest.substr(0, std::min(length, maxChars));
  position_ += length;
  // At the end of the content or a Ctrl-Z nothing more is read.
  if (Peek() < 0) return line;
  Take();
  lastEnd_ = lineEnd_ == kLineFeed ? "\n" : "\r";
  if (lineEnd_ == kCarriageReturn && Peek() == kLineFeed) {
    Take();
    lastEnd_ = "\r\n";
  }
  ++lineNumber_;
  return line;
}

void ConfigLines::SkipLine() { NextLine(0); }

std::size_t ConfigLines::LinesLeft() const {
  if (ended_ || position_ >= content_.size()) return 0;
  std::string_view rest = std::string_view(content_).substr(position_);
  rest = rest.substr(0, rest.find(static_cast<char>(kEndOfContent)));
  return static_cast<std::size_t>(std::count(rest.begin(), rest.end(),
                                             static_cast<char>(lineEnd_))) +
         1;
}

std::string ConfigLines::ReadWord(std::size_t maxChars) {
  int b = Peek();
  while (b >= 0 && IsSeparator(b)) {
    if (b == lineEnd_) ++lineNumber_;
    Take();
    b = Peek();
  }
  std::string word;
  while (b >= 0 && !IsSeparator(b) && word.size() < maxChars) {
    word += static_cast<char>(b);
    Take();
    b = Peek();
  }
  return word;
}

int ConfigLines::Close() {
  ended_ = true;
  return std::exchange(closeError_, 0);
}
