#include "users/user_record.h"

#include <algorithm>
#include <cstdint>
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

}  // namespace

RecordText& RecordText::operator=(std::string_view text) {
  size_ = static_cast<std::uint8_t>(std::min(text.size(), kUsedTextChars));
  bytes_.fill(0);
  std::memcpy(bytes_.data(), text.data(), size_);
  return *this;
}

void RecordText::SetFromZeroPadded(const char* bytes, std::size_t size) {
  size_ = static_cast<std::uint8_t>(std::min(size, kUsedTextChars));
  std::memcpy(bytes_.data(), bytes, kUsedTextChars);
}

std::size_t std::hash<RecordText>::operator()(
    const RecordText& text) const noexcept {
  // The bytes after the text's end are zeros, so that the words hash the
  // text alone; each word is mixed in by a multiplication, and the high
  // bits, which the multiplications mix best, folded onto the low ones
  // that pick the table's bucket.
  std::uint64_t words[4] = {};
  std::memcpy(words, text.bytes_.data(), kUsedTextChars);
  std::uint64_t mixed = text.size();
  for (const std::uint64_t word : words) {
    mixed = (mixed ^ word) * 0x9E3779B97F4A7C15u;
  }
  return static_cast<std::size_t>(mixed ^ (mixed >> 32));
}

void RecordText::SetFromField(const unsigned char* field) {
  // Only the first kUsedTextChars bytes matter: the NUL is looked for
  // there, and a text without one in them is cut there.  They are copied
  // in fixed-size moves and the bytes from the NUL on cleared by a loop
  // over two whole vectors, which the compiler makes without a branch.
  unsigned char text[32] = {};
  std::memcpy(text, field, kUsedTextChars);
  const void* end = std::memchr(text, 0, kUsedTextChars);
  const auto size = static_cast<std::uint8_t>(
      end != nullptr ? static_cast<std::size_t>(
                           static_cast<const unsigned char*>(end) - text)
                     : kUsedTextChars);
  for (std::uint8_t i = 0; i < sizeof text; ++i) {
    text[i] = static_cast<unsigned char>(text[i] & (i < size ? 0xFF : 0));
  }
  std::memcpy(bytes_.data(), text, kUsedTextChars);
  size_ = size;
}

void DecodeUserRecord(const unsigned char* bytes, UserRecord& record) {
  DecodeUserNumbers(bytes, record);
  DecodeUserTexts(bytes, record);
}

void DecodeUserNumbers(const unsigned char* bytes, UserRecord& record) {
  record.securityLevel = Signed16(bytes + kSecurityLevelOffset);
  record.calls = Signed16(bytes + kCallsOffset);
  record.uploads = Signed32(bytes + kUploadsOffset);
  record.downloads = Signed32(bytes + kDownloadsOffset);
  record.kbUploaded = Signed32(bytes + kKbUploadedOffset);
  record.kbDownloaded = Signed32(bytes + kKbDownloadedOffset);
  record.messages = Signed32(bytes + kMessagesOffset);
}

bool LooksLikeAUsersRecord(const unsigned char* bytes) {
  const auto* end = static_cast<const unsigned char*>(
      std::memchr(bytes + kNameOffset, 0, kSecurityLevelOffset - kNameOffset));
  if (end == nullptr || end == bytes + kNameOffset) return false;
  for (const unsigned char* c = bytes + kNameOffset; c != end; ++c) {
    if (*c < 0x20 || *c == 0x7F) return false;
  }
  return Signed16(bytes + kSecurityLevelOffset) >= 0;
}

void DecodeUserTexts(const unsigned char* bytes, UserRecord& record) {
  record.name.SetFromField(bytes + kNameOffset);
  record.alias.SetFromField(bytes + kAliasOffset);
}

UserRecord DecodeUserRecord(const unsigned char* bytes) {
  UserRecord record;
  DecodeUserRecord(bytes, record);
  return record;
}
