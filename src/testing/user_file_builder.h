#ifndef VANDRELL_TESTING_USER_FILE_BUILDER_H_
#define VANDRELL_TESTING_USER_FILE_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <string>

/// One TriBBS user as a test states it: only the fields the program reads.
/// Everything not set is zero (texts empty).  Designated initialisers keep
/// a case down to what it is about: TestUser{.name = "JOHN DOE", .calls = 7}.
struct TestUser {
  std::string name{};
  std::string alias{};
  std::int16_t securityLevel = 0;
  std::int16_t calls = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t kbUploaded = 0;
  std::int32_t kbDownloaded = 0;
  std::int32_t messages = 0;
};

/// The 256 bytes of `user` as TriBBS stores them: the name at offset 0 and
/// the alias at 200, each followed by a NUL when the record has room for
/// one, and the numbers little-endian two's complement (security level at
/// 133, calls at 135, uploads 165, downloads 169, KB uploaded 173, KB
/// downloaded 177, messages 181).  Texts are written first and the numbers
/// over them, so a name longer than 132 bytes is overwritten where the
/// numbers lie; a test that needs such bytes builds the record raw.
std::string EncodeTestUser(const TestUser& user);

/// A user file built record by record, in file order.
///
///   UserFileBuilder users;
///   users.Add({.name = "ANNA", .calls = 3}).Add({.name = "BOB"});
///   users.WriteTo(dir + "/USERS.DAT");
class UserFileBuilder {
 public:
  /// Appends the record of `user`.
  UserFileBuilder& Add(const TestUser& user);
  /// Appends `count` records of users made by `make(i)` for i = 1..count.
  template <typename Make>
  UserFileBuilder& AddMany(int count, Make make) {
    for (int i = 1; i <= count; ++i) Add(make(i));
    return *this;
  }
  /// Appends raw bytes as they are: a record of 256 bytes built by hand
  /// (texts without a NUL, say) or a tail shorter than a record.
  UserFileBuilder& AddRaw(const std::string& bytes);
  /// Overwrites bytes of the file built so far, from `offset` on (which
  /// must lie within it), e.g. one field of the last record.
  UserFileBuilder& Patch(std::size_t offset, const std::string& bytes);

  const std::string& Bytes() const { return bytes_; }
  /// Creates or replaces the file at `path` with the bytes built so far.
  /// Fails the current test (and returns false) when it cannot.
  bool WriteTo(const std::string& path) const;

 private:
  std::string bytes_;
};

#endif  // VANDRELL_TESTING_USER_FILE_BUILDER_H_
