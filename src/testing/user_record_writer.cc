#include "testing/user_record_writer.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t kRecordBytes = 256;

void PutText(std::string& record, std::size_t offset, const std::string& s) {
  const std::size_t room = kRecordBytes - offset;
  record.replace(offset, std::min(s.size(), room), s, 0, room);
  // The rest of the record is zero already, so the NUL is there when the
  // text leaves room for it.
}

// Written byte by byte from the low end, so the file is little-endian on
// any machine.
void PutLittleEndian(std::string& record, std::size_t offset, int width,
                     std::uint32_t value) {
  for (int i = 0; i < width; ++i) {
    record[offset + static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (8 * i)) & 0xFFu);
  }
}

void Put16(std::string& record, std::size_t offset, std::int16_t value) {
  PutLittleEndian(record, offset, 2, static_cast<std::uint16_t>(value));
}

void Put32(std::string& record, std::size_t offset, std::int32_t value) {
  PutLittleEndian(record, offset, 4, static_cast<std::uint32_t>(value));
}

}  // namespace

std::string EncodeTestUser(const TestUser& user) {
  std::string record(kRecordBytes, '\0');
  PutText(record, 0, user.name);
  PutText(record, 200, user.alias);
  Put16(record, 133, user.securityLevel);
  Put16(record, 135, user.calls);
  Put32(record, 165, user.uploads);
  Put32(record, 169, user.downloads);
  Put32(record, 173, user.kbUploaded);
  Put32(record, 177, user.kbDownloaded);
  Put32(record, 181, user.messages);
  return record;
}
