#include "testing/user_file_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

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

UserFileBuilder& UserFileBuilder::Add(const TestUser& user) {
  bytes_ += EncodeTestUser(user);
  return *this;
}

UserFileBuilder& UserFileBuilder::AddRaw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

UserFileBuilder& UserFileBuilder::Patch(std::size_t offset,
                                        const std::string& bytes) {
  EXPECT_LE(offset + bytes.size(), bytes_.size()) << "patch past the end";
  if (offset <= bytes_.size()) bytes_.replace(offset, bytes.size(), bytes);
  return *this;
}

bool UserFileBuilder::WriteTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << path;
  return out.good();
}
