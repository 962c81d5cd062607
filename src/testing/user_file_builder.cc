/*
 * Collects encoded records and raw bytes in one string, in the order of the calls, and writes them
 * out whole.
 */
#include "testing/user_file_builder.h"

#include <gtest/gtest.h>

#include <fstream>

UserFileBuilder& UserFileBuilder::Add(const TestUser& user) {
  bytes_ += EncodeTestUser(user);
  return *this;
}

UserFileBuilder& UserFileBuilder::AddRaw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

bool UserFileBuilder::WriteTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  // Closing flushes the buffer, so a late write error still shows in good().
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << path;
  return out.good();
}
