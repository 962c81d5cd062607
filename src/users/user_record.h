#ifndef VANDRELL_USERS_USER_RECORD_H_
#define VANDRELL_USERS_USER_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

/// Every TriBBS user record is this many bytes; record n (from 1) starts at
/// byte (n - 1) * 256 of USERS.DAT.
inline constexpr int kUserRecordSize = 256;

/// The longest part of a name or alias that anything looks at.
inline constexpr std::size_t kUsedTextChars = 30;

/// A name or alias of a user record: its first kUsedTextChars bytes at most,
/// kept in place rather than on the heap.  Copied and compared as a value.
class RecordText {
 public:
  RecordText() = default;
  /// `text`'s first kUsedTextChars bytes.
  explicit RecordText(std::string_view text) { *this = text; }
  RecordText& operator=(std::string_view text);

  /// Becomes the text of the record field at `field`: up to its first NUL,
  /// of which the first kUsedTextChars bytes are kept.  The field must
  /// have kUsedTextChars bytes.
  void SetFromField(const unsigned char* field);
  /// Becomes the first `size` (at most kUsedTextChars) of the
  /// kUsedTextChars bytes at `bytes`, which must be zeros after them.
  void SetFromZeroPadded(const char* bytes, std::size_t size);

  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const RecordText& a, const RecordText& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const RecordText& a, std::string_view b) {
    return a.view() == b;
  }

 private:
  friend struct std::hash<RecordText>;
  // The bytes past the text's end are zeros, so that the whole array can
  // be copied and hashed in fixed-size moves.
  std::array<char, kUsedTextChars> bytes_{};
  std::uint8_t size_ = 0;
};

/// RecordText as the key of a hash table: the hash of its bytes, taken
/// eight at a time (the text is at most 30 bytes).
template <>
struct std::hash<RecordText> {
  std::size_t operator()(const RecordText& text) const noexcept;
};

/// The fields of a user record that the boards and the exclusion rules use.
/// Numbers are little-endian two's complement.  Texts are CP437 bytes up to
/// the first NUL (or the end of the record when there is none), unchanged,
/// of which at most the first kUsedTextChars are kept: nothing uses more.
///
///   offset  width  field
///        0  text   name (real name)
///      133     2   securityLevel
///      135     2   calls
///      165     4   uploads (files)
///      169     4   downloads (files)
///      173     4   kbUploaded
///      177     4   kbDownloaded
///      181     4   messages
///      200  text   alias
struct UserRecord {
  RecordText name;
  std::int16_t securityLevel = 0;
  std::int16_t calls = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t kbUploaded = 0;
  std::int32_t kbDownloaded = 0;
  std::int32_t messages = 0;
  RecordText alias;
};

/// Decodes the kUserRecordSize bytes at `bytes` into `record`, replacing
/// every field.
void DecodeUserRecord(const unsigned char* bytes, UserRecord& record);

/// The two halves of DecodeUserRecord: the security level and the six
/// numbers the boards rank, and the name and the alias.  The walk decodes a
/// user's texts only when one of the numbers can put the user on a board.
void DecodeUserNumbers(const unsigned char* bytes, UserRecord& record);
void DecodeUserTexts(const unsigned char* bytes, UserRecord& record);

/// Decodes the kUserRecordSize bytes at `bytes`.
UserRecord DecodeUserRecord(const unsigned char* bytes);

/// Whether the record at `bytes` looks like a user's, as any TriBBS user
/// file holds some: a name that is not empty, ends in a NUL before the
/// security level (byte 133) and holds no control character (0x00-0x1F,
/// 0x7F), and a security level of 0 or more.  Random bytes or lines of
/// text almost never pass, a real user's record always does; a file none
/// of whose records passes is not a user file, or one badly damaged.
bool LooksLikeAUsersRecord(const unsigned char* bytes);

/// What LooksLikeAUsersRecord asks of a record, in words.
inline constexpr const char* kUsersRecordWords =
    "a name that is not empty, ends in a NUL before byte 133 and holds no "
    "control character, and a security level of 0 or more";

#endif  // VANDRELL_USERS_USER_RECORD_H_
