#include "users/user_record.h"

#include <algorithm>
#include <cstring>

namespace {

// Field offsets within a record.
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kSecurityLevelOffset = 133;
constexpr std::size_t kCallsOffset = 135;
constexpr std::size_t kUploadsOffset = 165;
constexpr std::size_t kDownloadsOffset = 169;
constexpr std::size_t kKbUploadedOffset = 173;
constexpr std::size_t kKbDownloadedOffset = 177;
constexpr std::size_t kMessagesOffset = 181;
constexpr std::size_t kAliasOffset = 200;

// Little-endian two's complement, assembled with shifts so that the host's
// byte order and alignment never matter.
std::int16_t Signed16(const unsigned char* p) {
  const auto bits = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  return static_cast<std::int16_t>(bits);
}

std::int32_t Signed32(const unsigned char* p) {
  const std::uint32_t bits = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                             (std::uint32_t{p[2]} << 16) |
                             (std::uint32_t{p[3]} << 24);
  return static_cast<std::int32_t>(bits);
}

// A text runs to its first NUL; one without a NUL runs to the end of the
// record.  Only its first kUsedTextChars bytes are kept.
void TakeText(const unsigned char* record, std::size_t offset,
              std::string& text) {
  const char* const start = reinterpret_cast<const char*>(record + offset);
  const std::size_t room =
      std::min(kUsedTextChars, std::size_t{kUserRecordSize} - offset);
  const void* const nul = std::memchr(start, 0, room);
  const std::size_t length =
      nul == nullptr
          ? room
          : static_cast<std::size_t>(static_cast<const char*>(nul) - start);
  // Assigned from chars: from any other iterator the string first builds a
  // temporary copy.  Once a long text was taken, the storage holds any other.
  text.assign(start, length);
}

}  // namespace

void DecodeUserRecord(const unsigned char* bytes, UserRecord& record) {
  TakeText(bytes, kNameOffset, record.name);
  record.securityLevel = Signed16(bytes + kSecurityLevelOffset);
  record.calls = Signed16(bytes + kCallsOffset);
  record.uploads = Signed32(bytes + kUploadsOffset);
  record.downloads = Signed32(bytes + kDownloadsOffset);
  record.kbUploaded = Signed32(bytes + kKbUploadedOffset);
  record.kbDownloaded = Signed32(bytes + kKbDownloadedOffset);
  record.messages = Signed32(bytes + kMessagesOffset);
  TakeText(bytes, kAliasOffset, record.alias);
}

UserRecord DecodeUserRecord(const unsigned char* bytes) {
  UserRecord record;
  DecodeUserRecord(bytes, record);
  return record;
}
