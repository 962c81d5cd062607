#ifndef VANDRELL_CONFIG_CONFIG_LINES_H_
#define VANDRELL_CONFIG_CONFIG_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/whole_file.h"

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

/// The bytes of the configuration file that `walked` (WalkPath with
/// PathUse::Read) opened, as ConfigLines::Open reads them.
WholeFile ReadConfigFile(WalkedPath walked);

/// Reads the configuration file by its line rules, written once for the
/// settings lines and the exclusion list alike:
///  - CR (0x0D) ends a line, and an LF directly after it belongs to that
///    line end; any other LF is an ordinary character of the line;
///  - but a content that holds no CR at all (a file saved by a Linux
///    editor) has LF (0x0A) as its line end;
///  - Ctrl-Z (0x1A) ends the content, as does the end of the file; after the
///    last line end there is no further (empty) line;
///  - a UTF-8 byte-order mark at the very start is passed over;
///  - nothing is trimmed: blanks are part of a line's value.
///
/// The file is read whole when it is opened and the reader then works on
/// its bytes alone.  A failed open or read is kept as its errno in error()
/// (the first failure only): a failed read shows where it happened, when
/// the reader gets past the bytes read before it.  The content then counts
/// as ended, so every loop stops, and the caller decides what the failure
/// means.  The exclusion list reads it as:
///
///   ConfigLines lines = ConfigLines::Open(settings.configFile);
///   for (int i = 0; i < 10; ++i) lines.SkipLine();
///   while (!lines.AtEnd()) names.push_back(lines.ReadLine(30));
///   if (lines.error() != 0) ReportRuntimeFailure(...lines.error()...);
///
/// Move-only.
class ConfigLines {
 public:
  /// Reads `file`, a Linux path (already resolved through the DOS name
  /// layer), walked to as WalkPath walks: a step it refuses is a failed
  /// open (EINVAL).  A directory counts as a failed open (EISDIR).  A
  /// regular file is read whole, however large; anything else (a device,
  /// a pipe) fails past its first 16 MiB (EFBIG).
  static ConfigLines Open(const std::string& file);
  /// Reads the bytes `whole` holds, failing where it failed.
  static ConfigLines FromWholeFile(WholeFile whole);
  /// Reads `content` from memory.  When `failure` is not 0, a read past the
  /// end of `content` fails with that errno instead of ending the content:
  /// the way a medium fails in the middle of a file.
  static ConfigLines FromBytes(std::string content, int failure = 0);

  /// True when no content is left: the end of the file, a Ctrl-Z, or a
  /// failure.  May read ahead.
  bool AtEnd();
  /// The current line's first `maxChars` characters, without its line end;
  /// the rest of the line and its line end are passed over.  At the end of
  /// the content the line is empty.
  std::string ReadLine(std::size_t maxChars = kMaxLineChars) {
    return std::string(NextLine(maxChars));
  }
  /// ReadLine's line as a view into the content the reader holds, valid
  /// while the reader lives: nothing is copied.
  std::string_view NextLine(std::size_t maxChars = kMaxLineChars);
  /// Passes over the current line and its line end.
  void SkipLine();
  /// A bound on the lines left to read, at most one above their number: one
  /// more than the line ends before the end of the content or a Ctrl-Z, and
  /// none at the end.
  std::size_t LinesLeft() const;
  /// The bytes read, as they are (a byte-order mark and all).
  std::string_view content() const { return content_; }
  /// Passes over blanks, control characters and line ends (onto later lines
  /// if need be), then takes the word up to the next blank or control
  /// character, at most `maxChars` long; what follows it is left unread.
  /// Empty when the content ends before a word starts.
  std::string ReadWord(std::size_t maxChars = kMaxWordChars);

  /// The number of the line the reader is in, from 1: one more than the
  /// line ends passed so far.
  int lineNumber() const { return lineNumber_; }
  /// The bytes that ended the line ReadLine last read: CR LF, CR, or LF;
  /// empty when the content ended it.
  std::string_view lineEnd() const { return lastEnd_; }
  /// True when lines end in LF alone: the content holds no CR.
  bool lineFeedEndsLines() const { return lineEnd_ == '\n'; }

  /// The errno of the first failed open or read, else 0.
  int error() const { return error_; }
  /// The words for error(): the system's (strerror), or for a failed open
  /// why it failed (WholeFile::openAnswer).
  std::string ErrorAnswer() const;
  /// Ends the content; returns the errno of the file's failed close, else
  /// 0.
  int Close();

 private:
  ConfigLines() = default;
  // The next byte without taking it; -1 at the end of the content.
  int Peek();
  void Take() { ++position_; }

  std::string content_;
  std::size_t position_ = 0;
  int failure_ = 0;  // the failure met past the end of content_
  int closeError_ = 0;
  int error_ = 0;
  std::string openAnswer_;
  bool ended_ = false;
  int lineEnd_ = 0x0D;  // CR, or LF in a content without any CR
  int lineNumber_ = 1;
  std::string_view lastEnd_;
};

#endif  // VANDRELL_CONFIG_CONFIG_LINES_H_
