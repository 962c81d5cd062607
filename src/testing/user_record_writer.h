#ifndef VANDRELL_TESTING_USER_RECORD_WRITER_H_
#define VANDRELL_TESTING_USER_RECORD_WRITER_H_

#include <cstdint>
#include <string>

// Writes user records the way the BBS stores them, for the tests, the
// benchmark BBS and the demo BBS.  It knows the record layout on its own,
// apart from the program's reader, so what it writes checks that reader.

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

#endif  // VANDRELL_TESTING_USER_RECORD_WRITER_H_
