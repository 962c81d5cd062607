#ifndef VANDRELL_CONFIG_CONFIG_READING_H_
#define VANDRELL_CONFIG_CONFIG_READING_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/path_walk.h"
#include "platform/whole_file.h"

/// Lines 1 to 10 hold the settings; the exclusion list is the rest.
inline constexpr int kSettingsLines = 10;
/// Longest value a configuration line gives; the rest of the line is
/// passed over.
inline constexpr std::size_t kMaxLineChars = 255;
/// Longest word the whole-number reading of line 10 takes.
inline constexpr std::size_t kMaxWordChars = 32;
/// The most of a configuration file without a size (a device, a pipe)
/// that is read; a regular file is read whole.
inline constexpr std::size_t kMaxConfigFileBytes = 16 * 1024 * 1024;
/// The UTF-8 byte-order mark, which a file may begin with.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// One of lines 1 to 10 as read: its first kMaxLineChars characters, and
/// what the warnings need to know of the whole line.
struct ConfigLine {
  int number = 0;
  std::string text;
  /// The bytes that ended it: CR LF, CR or LF; empty where the content
  /// ended it.
  std::string_view end;
  /// The characters of the whole line, its end not counted.
  std::uint64_t length = 0;
  /// It holds a line feed that does not end it (a file with carriage
  /// returns).
  bool lineFeed = false;
  /// The whole line's last character is a blank or a tab.
  bool endsInBlank = false;
};

/// A line of the exclusion list as read: its first kMaxLineChars
/// characters, valid while the list lives, and how many later lines are
/// the same.
struct ListLine {
  /// The first line that reads so.
  int number = 0;
  std::string_view text;
  /// It holds a line feed that does not end it.
  bool lineFeed = false;
  /// The whole line holds a byte above ASCII and is UTF-8 throughout.
  bool utf8 = false;
  /// Later lines that read the same (their kept characters and marks).
  std::uint32_t repeats = 0;
};

/// The exclusion list's lines, from line 11 on, each different line once,
/// in the order of its first line: their kept characters one after
/// another in one string, and a few bytes more for each.  A line that
/// reads like an earlier one (an empty line, a name listed twice) only
/// counts, so that a list of any length takes little more room than its
/// different lines' text.
class ListLines {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ListLine;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ListLine;

    ListLine operator*() const;
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return index_ == other.index_;
    }

   private:
    friend class ListLines;
    Iterator(const ListLines* lines, std::size_t index)
        : lines_(lines), index_(index) {}
    const ListLines* lines_;
    std::size_t index_;
  };

  /// Adds the next line: its text (at most kMaxLineChars) and marks.
  void Add(std::string_view text, bool lineFeed, bool utf8);

  /// The different lines, in the order of their first lines.
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, lines_.size()}; }
  /// All the lines, those that repeat others too.
  std::uint64_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  struct Line {
    std::size_t offset;  // of its text in bytes_
    std::int32_t number;
    std::uint32_t repeats;
    std::uint8_t length;
    std::uint8_t flags;
  };
  static constexpr std::uint8_t kLineFeed = 1;
  static constexpr std::uint8_t kUtf8 = 2;

  // The different lines by the hash of their text and marks, their
  // entries from one pool rather than one allocation each: the two are
  // made at the first line and move as one.
  struct Index {
    std::pmr::monotonic_buffer_resource pool;
    std::pmr::unordered_multimap<std::size_t, std::uint32_t> byHash{&pool};
  };

  std::string bytes_;
  std::vector<Line> lines_;
  std::unique_ptr<Index> index_;
  std::uint64_t count_ = 0;
};

/// Where a failed read of the file is first met by the readers of its
/// lines, which read it as though from the start each: the settings lines
/// one by one, the word of line 10 from that line on, the list after line
/// 10.  What the failure means depends on which of them meets it.
struct ReadFailure {
  /// The system's error number of the failed read (EFBIG past the limit
  /// of a file without a size), or 0.
  int error = 0;
  /// The line whose reading comes to the failure: the line it falls in,
  /// or the one a lone CR just before it ends, which looks on for an LF.
  int line = 0;
  /// The word of line 10, read from the start of that line on, comes to
  /// the failure before it ends.
  bool inWord = false;
};

/// What a file holds after the Ctrl-Z that ends its content, where that is
/// more than further Ctrl-Z bytes, blanks, line ends and NUL bytes (with
/// which DOS editors and file transfers fill the file's last sector or
/// block): text no rule reads, most likely
/// added to the file by a Linux tool.  Its lines are counted on from the
/// Ctrl-Z's own, at CR LF, CR or LF alike.
struct HiddenContent {
  /// The line the Ctrl-Z stands on; 0 when nothing is hidden.
  int zLine = 0;
  /// How many lines hold hidden text, the first and the last of them.
  std::uint64_t lines = 0;
  std::uint64_t firstLine = 0;
  std::uint64_t lastLine = 0;
  /// The first of them, its first kMaxLineChars characters (blanks and
  /// Ctrl-Z bytes included, the line end not).
  std::string first;
};

/// The configuration file read once, by its line rules, into everything
/// that anything takes from it: the settings lines, the word of line 10,
/// the exclusion list, and what the warnings and `vandrell --check` tell.
/// Only what the rules use is kept, so that any file, one endless line or
/// a device without end included, is read in little room.  The rules:
///  - CR (0x0D) ends a line, and an LF directly after it belongs to that
///    line end; any other LF is an ordinary character of the line;
///  - but a content that holds no CR at all (a file saved by a Linux
///    editor) has LF (0x0A) as its line end;
///  - Ctrl-Z (0x1A) ends the content, as does the end of the file or a
///    failed read; after the last line end there is no further (empty)
///    line;
///  - a UTF-8 byte-order mark at the very start is passed over;
///  - nothing is trimmed: blanks are part of a line's value;
///  - the word of line 10 is found by passing over blanks, control
///    characters and line ends (onto later lines if need be), and runs up
///    to the next blank or control character, at most kMaxWordChars long.
struct ConfigReading {
  /// Why the open failed (EINVAL for a step of the walk refused, EISDIR
  /// for a directory), when its error is not 0: nothing was read.
  Failure open;
  /// The content begins with a UTF-8 byte-order mark.
  bool byteOrderMark = false;
  /// Lines end in LF alone: the content holds no CR.
  bool lineFeedEndsLines = false;
  /// Lines 1 to 10, as far as the content has them.
  std::vector<ConfigLine> lines;
  /// Line 10's word, empty when the content ends before one starts, and
  /// the line it stands on (a later one after an empty line 10).
  std::string thresholdWord;
  int thresholdLine = kSettingsLines;
  /// Lines 11 to the end.
  ListLines list;
  /// After the Ctrl-Z that ends the content, if any.
  HiddenContent hidden;
  ReadFailure failure;
  /// Closing the file failed: its errno, else 0.
  int closeError = 0;

  /// The text of line `number` (1 to 10); empty for a line the content
  /// does not have.
  std::string_view LineText(int number) const;
};

/// Reads the file that `walked` (WalkPath with PathUse::Read) opened, once,
/// from its first byte to its end, the content up to its first Ctrl-Z and
/// what follows for HiddenContent (whose failed read fails nothing): a regular
/// file whole however long, anything else (a device, a pipe) no further than
/// kMaxConfigFileBytes, where a read that goes on fails with EFBIG.  A
/// pipe, a FIFO and /dev/stdin are read like any file, as their writer
/// sends, with `waiting` called while nothing comes (WhileWaiting).  A walk
/// that stopped is a failed open.
ConfigReading ReadConfig(WalkedPath& walked, const WhileWaiting& waiting = {});

/// Reads `content` from memory as ReadConfig reads a file: a read past its
/// end fails with `readError` when that is not 0, the way a medium fails in
/// the middle of a file, and the close with `closeError`.
ConfigReading ReadConfigBytes(std::string_view content, int readError = 0,
                              int closeError = 0);

#endif  // VANDRELL_CONFIG_CONFIG_READING_H_
