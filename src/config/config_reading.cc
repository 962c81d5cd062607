#include "config/config_reading.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "console/utf8.h"
#include "platform/ascii_case.h"
#include "platform/failure.h"
#include "platform/whole_file.h"

namespace {

constexpr char kCarriageReturn = '\x0D';
constexpr char kLineFeed = '\x0A';
constexpr char kEndOfContent = '\x1A';  // Ctrl-Z

// Blanks and control characters separate the words of line 10.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a text that comes in pieces holds a byte above ASCII and is
// UTF-8 throughout; a character may be split between two pieces.
class Utf8Check {
 public:
  void Feed(std::string_view piece) {
    if (broken_ || (pending_.empty() && IsAscii(piece))) return;
    above_ = true;
    while (!pending_.empty() && !piece.empty()) {
      pending_ += piece.front();
      piece.remove_prefix(1);
      const Utf8Char c = DecodeUtf8(pending_);
      if (c.state == Utf8Char::kInvalid) broken_ = true;
      if (c.state != Utf8Char::kIncomplete) pending_.clear();
      if (broken_) return;
    }
    while (!piece.empty()) {
      const Utf8Char c = DecodeUtf8(piece);
      if (c.state == Utf8Char::kInvalid) {
        broken_ = true;
        return;
      }
      if (c.state == Utf8Char::kIncomplete) {
        pending_ = piece;
        return;
      }
      piece.remove_prefix(c.length);
    }
  }
  bool Utf8() const { return above_ && !broken_ && pending_.empty(); }

 private:
  bool above_ = false;
  bool broken_ = false;
  std::string pending_;  // the start of a character split off
};

// A line as it is read: its first kMaxLineChars characters, and what is
// told of the whole of it.
struct LineInProgress {
  std::string kept;
  std::uint64_t length = 0;
  bool started = false;  // a character or its end has been read
  bool lineFeed = false;
  char last = 0;
  Utf8Check utf8;

  void Add(std::string_view piece, bool list) {
    if (piece.empty()) return;
    started = true;
    length += piece.size();
    if (kept.size() < kMaxLineChars) {
      kept += piece.substr(0, kMaxLineChars - kept.size());
    }
    if (!lineFeed && piece.find(kLineFeed) != piece.npos) lineFeed = true;
    last = piece.back();
    if (list) utf8.Feed(piece);
  }
};

// Line 10's word, read from the start of that line on, as the bytes come.
class WordFinder {
 public:
  explicit WordFinder(char lineEnd) : lineEnd_(lineEnd) {}

  void Feed(std::string_view piece) {
    for (const char c : piece) {
      if (state_ == State::Done) return;
      Take(c);
    }
  }
  bool done() const { return state_ == State::Done; }
  std::string& word() { return word_; }
  int line() const { return line_; }

 private:
  // Full: the word has its kMaxWordChars and the reader has yet to look at
  // the byte after them.
  enum class State { Skipping, InWord, Full, Done };

  void Take(char c) {
    switch (state_) {
      case State::Skipping:
        if (!IsSeparator(c)) {
          state_ = State::InWord;
          word_ += c;
        } else if (c == lineEnd_) {
          ++line_;
        }
        return;
      case State::InWord:
        if (IsSeparator(c)) {
          state_ = State::Done;
          return;
        }
        word_ += c;
        if (word_.size() == kMaxWordChars) state_ = State::Full;
        return;
      case State::Full:
      case State::Done:
        state_ = State::Done;
        return;
    }
  }

  const char lineEnd_;
  State state_ = State::Skipping;
  std::string word_;
  int line_ = kSettingsLines;
};

// The content split into lines at one line end, CR or LF, as it comes,
// into the reading.  A CR is known to end its line alone only once the
// byte after it is read.
class LineSplitter {
 public:
  LineSplitter(char lineEnd, ConfigReading& into)
      : lineEnd_(lineEnd), word_(lineEnd), into_(into) {}
  // Goes on from a first line already begun.
  LineSplitter(char lineEnd, ConfigReading& into, LineInProgress first)
      : LineSplitter(lineEnd, into) {
    current_ = std::move(first);
  }

  void Feed(std::string_view piece) {
    while (!piece.empty()) {
      if (pendingCr_) {
        pendingCr_ = false;
        if (piece.front() == kLineFeed) {
          Word(piece.substr(0, 1));
          piece.remove_prefix(1);
          FinishLine("\r\n");
          continue;
        }
        FinishLine("\r");
      }
      const std::size_t at = piece.find(lineEnd_);
      const std::string_view text = piece.substr(0, at);
      Word(text);
      current_.Add(text, number_ > kSettingsLines);
      if (at == piece.npos) return;
      Word(piece.substr(at, 1));
      current_.started = true;
      piece.remove_prefix(at + 1);
      if (lineEnd_ == kCarriageReturn) {
        pendingCr_ = true;
      } else {
        FinishLine("\n");
      }
    }
  }

  // The line the next byte of the content would stand on.
  int LineAt() const { return number_ + (pendingCr_ ? 1 : 0); }

  // The content has ended: the line in progress is its last.
  void End(int readError) {
    into_.failure.error = readError;
    if (readError != 0) {
      // The line being read meets the failure, or the one whose CR looks
      // on for an LF.
      into_.failure.line = number_;
      into_.failure.inWord = !word_.done();
    }
    if (pendingCr_) {
      FinishLine("\r");
    } else if (current_.started) {
      FinishLine("");
    }
    into_.thresholdWord = std::move(word_.word());
    into_.thresholdLine = word_.line();
  }

 private:
  void Word(std::string_view bytes) {
    if (number_ >= kSettingsLines && !word_.done()) word_.Feed(bytes);
  }

  void FinishLine(std::string_view end) {
    if (number_ <= kSettingsLines) {
      into_.lines.push_back(ConfigLine{number_, std::move(current_.kept), end,
                                       current_.length, current_.lineFeed,
                                       IsBlank(current_.last)});
    } else {
      into_.list.Add(current_.kept, current_.lineFeed, current_.utf8.Utf8());
    }
    ++number_;
    current_ = LineInProgress();
  }

  const char lineEnd_;
  WordFinder word_;
  ConfigReading& into_;
  LineInProgress current_;
  int number_ = 1;
  bool pendingCr_ = false;
};

// What follows the Ctrl-Z that ends the content, as it comes.
class HiddenScanner {
 public:
  explicit HiddenScanner(int zLine) : line_(static_cast<std::uint64_t>(zLine)) {
    hidden_.zLine = zLine;
  }

  void Feed(std::string_view piece) {
    for (const char c : piece) {
      const bool lineEnd =
          c == kCarriageReturn || (c == kLineFeed && last_ != kCarriageReturn);
      last_ = c;
      if (lineEnd) {
        EndLine();
      } else if (c != kLineFeed) {
        if (!IsBlank(c) && c != kEndOfContent && c != '\0') text_ = true;
        if (hidden_.lines == 0 && current_.size() < kMaxLineChars) {
          current_ += c;
        }
      }
    }
  }

  HiddenContent End() {
    EndLine();
    if (hidden_.lines == 0) hidden_.zLine = 0;
    return std::move(hidden_);
  }

 private:
  void EndLine() {
    if (text_) {
      if (hidden_.lines == 0) {
        hidden_.firstLine = line_;
        hidden_.first = std::move(current_);
      }
      hidden_.lastLine = line_;
      ++hidden_.lines;
    }
    current_.clear();
    text_ = false;
    ++line_;
  }

  HiddenContent hidden_;
  std::uint64_t line_;
  std::string current_;  // the line so far, while no line has held text
  bool text_ = false;
  char last_ = 0;
};

// The whole reading, fed the file's bytes as they come.  Until a CR turns
// up, the content may be one with LF line ends: it is split at LF, and
// line 1 is kept whole beside it, for a CR then makes all of it line 1.
class ConfigScanner {
 public:
  ConfigScanner() { lineFeedSplit_.emplace(kLineFeed, lineFeedReading_); }

  // What comes after the content has ended (a Ctrl-Z) is only looked at.
  void Feed(std::string_view piece) {
    if (hidden_) {
      hidden_->Feed(piece);
      return;
    }
    const std::size_t z = piece.find(kEndOfContent);
    const bool ended = z != piece.npos;
    const std::string_view after =
        ended ? piece.substr(z + 1) : std::string_view();
    piece = piece.substr(0, z);
    if (!headDone_) {
      // The first bytes wait until they tell whether they are the mark.
      const std::size_t take =
          std::min(piece.size(), kByteOrderMark.size() - head_.size());
      head_ += piece.substr(0, take);
      piece.remove_prefix(take);
      if (head_ == kByteOrderMark) {
        byteOrderMark_ = true;
        headDone_ = true;
      } else if (!kByteOrderMark.starts_with(head_) || ended) {
        EndHead();
      } else {
        return;
      }
    }
    Content(piece);
    if (ended) {
      hidden_.emplace(lineFeedSplit_ ? lineFeedSplit_->LineAt()
                                     : lineSplit_->LineAt());
      hidden_->Feed(after);
    }
  }

  // The content has ended at a Ctrl-Z: a failed read after it fails
  // nothing.
  bool ended() const { return hidden_.has_value(); }

  ConfigReading End(int readError, int closeError) {
    // Fewer bytes than the mark, all of them its first ones.
    if (!headDone_) EndHead();
    if (hidden_) readError = 0;
    ConfigReading reading;
    if (lineFeedSplit_) {
      lineFeedSplit_->End(readError);
      reading = std::move(lineFeedReading_);
      reading.lineFeedEndsLines = true;
    } else {
      lineSplit_->End(readError);
      reading = std::move(reading_);
    }
    reading.byteOrderMark = byteOrderMark_;
    reading.closeError = closeError;
    if (hidden_) reading.hidden = hidden_->End();
    return reading;
  }

 private:
  void Content(std::string_view bytes) {
    if (lineFeedSplit_) {
      const std::size_t cr = bytes.find(kCarriageReturn);
      const std::string_view before = bytes.substr(0, cr);
      lineFeedSplit_->Feed(before);
      firstLine_.Add(before, false);
      if (cr == bytes.npos) return;
      // A CR: LF ends no line, and everything so far is line 1.
      lineFeedSplit_.reset();
      lineFeedReading_ = ConfigReading();
      lineSplit_.emplace(kCarriageReturn, reading_, std::move(firstLine_));
      bytes.remove_prefix(cr);
    }
    lineSplit_->Feed(bytes);
  }

  // The first bytes, no mark after all, are the content's.
  void EndHead() {
    headDone_ = true;
    Content(head_);
  }

  std::string head_;
  bool headDone_ = false;
  bool byteOrderMark_ = false;
  ConfigReading lineFeedReading_;
  std::optional<LineSplitter> lineFeedSplit_;
  LineInProgress firstLine_;
  ConfigReading reading_;
  std::optional<LineSplitter> lineSplit_;
  std::optional<HiddenScanner> hidden_;
};

}  // namespace

void ListLines::Add(std::string_view text, bool lineFeed, bool utf8) {
  const auto number = static_cast<std::int32_t>(kSettingsLines + 1 + count_);
  ++count_;
  const auto flags = static_cast<std::uint8_t>((lineFeed ? kLineFeed : 0) |
                                               (utf8 ? kUtf8 : 0));
  const std::size_t hash = std::hash<std::string_view>{}(text) ^ flags;
  if (!index_) index_ = std::make_unique<Index>();
  auto& byHash = index_->byHash;
  const auto [first, last] = byHash.equal_range(hash);
  for (auto at = first; at != last; ++at) {
    Line& line = lines_[at->second];
    if (line.flags == flags &&
        std::string_view(bytes_).substr(line.offset, line.length) == text) {
      // Counted up to where a count of lines could go in a file at all.
      if (line.repeats != UINT32_MAX) ++line.repeats;
      return;
    }
  }
  byHash.emplace(hash, static_cast<std::uint32_t>(lines_.size()));
  lines_.push_back({bytes_.size(), number, 0,
                    static_cast<std::uint8_t>(text.size()), flags});
  bytes_ += text;
}

ListLine ListLines::Iterator::operator*() const {
  const Line& line = lines_->lines_[index_];
  return ListLine{
      line.number,
      std::string_view(lines_->bytes_).substr(line.offset, line.length),
      (line.flags & kLineFeed) != 0, (line.flags & kUtf8) != 0, line.repeats};
}

std::string_view ConfigReading::LineText(int number) const {
  const auto index = static_cast<std::size_t>(number - 1);
  return number >= 1 && index < lines.size()
             ? std::string_view(lines[index].text)
             : std::string_view();
}

ConfigReading ReadConfig(WalkedPath& walked, const WhileWaiting& waiting) {
  ConfigScanner scanner;
  // A configuration file is a few kilobytes of text, but its exclusion list
  // may be as long as the sysop likes: a regular file is read to its end.
  // What has no size (a device, say) is read no further than the limit,
  // well before a file without end could keep the run reading; the rest
  // then reads as a failed read.
  const WholeFile file = ReadFilePieces(
      walked, kMaxConfigFileBytes, FileLimit::NotRegularFiles,
      [&](std::string_view piece) {
        scanner.Feed(piece);
        return true;
      },
      waiting);
  if (file.end == FileRead::NotOpened) {
    ConfigReading reading;
    reading.open = file;
    return reading;
  }
  return scanner.End(file.end == FileRead::ReadFailed ? file.error : 0,
                     file.end == FileRead::NotClosed ? file.error : 0);
}

ConfigReading ReadConfigBytes(std::string_view content, int readError,
                              int closeError) {
  ConfigScanner scanner;
  scanner.Feed(content);
  return scanner.End(readError, closeError);
}
