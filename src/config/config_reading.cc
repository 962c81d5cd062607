#include "config/config_reading.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "console/utf8.h"
#include "platform/ascii_case.h"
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

// The whole reading, fed the file's bytes as they come.  Until a CR turns
// up, the content may be one with LF line ends: it is split at LF, and
// line 1 is kept whole beside it, for a CR then makes all of it line 1.
class ConfigScanner {
 public:
  ConfigScanner() { lineFeedSplit_.emplace(kLineFeed, lineFeedReading_); }

  // False once the content has ended (a Ctrl-Z): nothing more is read.
  bool Feed(std::string_view piece) {
    const std::size_t z = piece.find(kEndOfContent);
    const bool ended = z != piece.npos;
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
        return true;
      }
    }
    Content(piece);
    return !ended;
  }

  ConfigReading End(int readError, int closeError) {
    // Fewer bytes than the mark, all of them its first ones.
    if (!headDone_) EndHead();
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
};

}  // namespace

void ListLines::Add(std::string_view text, bool lineFeed, bool utf8) {
  bytes_ += text;
  marks_.push_back({static_cast<std::uint8_t>(text.size()),
                    static_cast<std::uint8_t>((lineFeed ? kLineFeed : 0) |
                                              (utf8 ? kUtf8 : 0))});
}

ListLine ListLines::Iterator::operator*() const {
  const Marks marks = lines_->marks_[index_];
  return ListLine{
      static_cast<int>(kSettingsLines + 1 + index_),
      std::string_view(lines_->bytes_).substr(offset_, marks.length),
      (marks.flags & kLineFeed) != 0, (marks.flags & kUtf8) != 0};
}

ListLines::Iterator& ListLines::Iterator::operator++() {
  offset_ += lines_->marks_[index_].length;
  ++index_;
  return *this;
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
      [&](std::string_view piece) { return scanner.Feed(piece); }, waiting);
  if (file.openError != 0) {
    ConfigReading reading;
    reading.openError = file.openError;
    reading.openAnswer = file.openAnswer;
    return reading;
  }
  return scanner.End(file.readError, file.closeError);
}

ConfigReading ReadConfigBytes(std::string_view content, int readError,
                              int closeError) {
  ConfigScanner scanner;
  const bool ended = !scanner.Feed(content);
  return scanner.End(ended ? 0 : readError, closeError);
}
