#ifndef VANDRELL_USERS_USER_RECORD_H_
#define VANDRELL_USERS_USER_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>

/// Every TriBBS user record is this many bytes; record n (from 1) starts at
/// byte (n - 1) * 256 of USERS.DAT.
inline constexpr int kUserRecordSize = 256;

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
  std::string name;
  std::int16_t securityLevel = 0;
  std::int16_t calls = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t kbUploaded = 0;
  std::int32_t kbDownloaded = 0;
  std::int32_t messages = 0;
  std::string alias;
};

/// The longest part of a name or alias that anything looks at.
inline constexpr std::size_t kUsedTextChars = 30;

/// Decodes the kUserRecordSize bytes at `bytes` into `record`, replacing
/// every field; the texts reuse the record's storage from earlier reads.
void DecodeUserRecord(const unsigned char* bytes, UserRecord& record);

/// Decodes the kUserRecordSize bytes at `bytes`.
UserRecord DecodeUserRecord(const unsigned char* bytes);

#endif  // VANDRELL_USERS_USER_RECORD_H_
