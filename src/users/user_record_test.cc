/*
 * Checks how a 256-byte user record turns into a UserRecord, and which records pass for a user's.
 * The input is a byte string, built by EncodeTestUser from named fields or laid out by hand where
 * the exact bytes matter. Decoding tests mostly go through Decode, which gives a fresh record, and
 * compare fields or texts; the reuse test calls the two-argument DecodeUserRecord itself, and the
 * plausibility test hands its bytes straight to LooksLikeAUsersRecord. Random input comes from
 * generators with fixed seeds, so a failure comes back on the next run.
 */
#include "users/user_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "testing/user_file_builder.h"

namespace {

UserRecord Decode(const std::string& bytes) {
  // EXPECT_EQ reports a wrong size but goes on, so the copy is padded or cut to 256 bytes before
  // DecodeUserRecord reads at fixed offsets. The result keeps its texts in place and outlives the
  // copy.
  EXPECT_EQ(bytes.size(), 256u);
  std::string record = bytes;
  record.resize(256);
  return DecodeUserRecord(
      reinterpret_cast<const unsigned char*>(record.data()));
}

// Texts are compared whole, so `want` must hold none longer than the 30 characters a RecordText
// keeps. EXPECT_EQ lets one run show every field that differs.
void ExpectFields(const UserRecord& got, const TestUser& want) {
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.alias, want.alias);
  EXPECT_EQ(got.securityLevel, want.securityLevel);
  EXPECT_EQ(got.calls, want.calls);
  EXPECT_EQ(got.uploads, want.uploads);
  EXPECT_EQ(got.downloads, want.downloads);
  EXPECT_EQ(got.kbUploaded, want.kbUploaded);
  EXPECT_EQ(got.kbDownloaded, want.kbDownloaded);
  EXPECT_EQ(got.messages, want.messages);
}

TEST(UserRecordTest, EveryFieldAtItsOffset) {
  // The first case gives each number a different value, so a field read at another's offset shows.
  // 70000 and 40000 also need more than 16 signed bits, and the second case takes fields to their
  // limits.
  const TestUser cases[] = {
      {.name = "JOHN DOE",
       .alias = "Night Owl",
       .securityLevel = 100,
       .calls = 1234,
       .uploads = 7,
       .downloads = 70000,
       .kbUploaded = 123456,
       .kbDownloaded = 2000000000,
       .messages = 40000},
      {.name = "min",
       .alias = "max",
       .securityLevel = -32768,
       .calls = 32767,
       .uploads = -2147483647 - 1,
       .downloads = 2147483647,
       .kbUploaded = -1,
       .kbDownloaded = -256,
       .messages = -65536},
      // CP437 letters, blanks at both ends and lower case, all kept as they
      // are.
      {.name = " Jos\x90 M\x9aller ", .alias = "\xaf x \xae", .calls = -1},
      {},
  };
  for (const TestUser& user : cases) {
    SCOPED_TRACE(user.name);
    ExpectFields(Decode(EncodeTestUser(user)), user);
  }
}

// Byte patterns written by hand: little-endian two's complement, whatever
// the host.
TEST(UserRecordTest, NumbersAreLittleEndianSigned) {
  std::string bytes(256, '\0');
  bytes.replace(133, 2, "\x34\x12");          // security level 0x1234
  // The length is needed because the pattern holds a NUL: as a plain C string it would be empty,
  // and replace would take two bytes out and shift every later field.
  bytes.replace(135, 2, "\x00\x80", 2);       // calls -32768
  bytes.replace(165, 4, "\x78\x56\x34\x12");  // uploads 0x12345678
  bytes.replace(169, 4, "\xff\xff\xff\xff");  // downloads -1
  // Only the top bit is set: 0x80000000, the least 32-bit value.
  bytes.replace(173, 4, "\x00\x00\x00\x80", 4);
  bytes.replace(177, 4, "\xfe\xff\xff\x7f");
  // 0x9C40 is 40000; read as a signed 16-bit number it would be -25536.
  bytes.replace(181, 4, "\x40\x9c\x00\x00", 4);  // messages 40000
  const UserRecord r = Decode(bytes);
  EXPECT_EQ(r.securityLevel, 0x1234);
  EXPECT_EQ(r.calls, -32768);
  EXPECT_EQ(r.uploads, 0x12345678);
  EXPECT_EQ(r.downloads, -1);
  EXPECT_EQ(r.kbUploaded, -2147483647 - 1);
  EXPECT_EQ(r.kbDownloaded, 2147483646);
  EXPECT_EQ(r.messages, 40000);
}

TEST(UserRecordTest, TextsEndAtTheirFirstNulOrAfterThirtyCharacters) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij";  // 36
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;
    std::string alias;
  };
  // With no NUL in the record, only the limit of 30 can end the texts. The alias starts at byte
  // 200.
  std::string noNul(256, 'x');
  noNul.replace(0, 36, letters);
  noNul.replace(200, 36, letters);
  std::string nulFirst(256, 'y');
  nulFirst[0] = '\0';
  nulFirst[200] = '\0';
  std::string fieldsRunOn(256, '\0');
  // Covers bytes 0 to 139, and so the security level and the calls too; only the texts are checked
  // here.
  fieldsRunOn.replace(0, 140, std::string(140, 'n'));  // over the numbers
  fieldsRunOn.replace(200, 56, std::string(56, 'a'));  // to the record's end
  const Case cases[] = {
      {"no NUL anywhere", noNul, letters.substr(0, 30), letters.substr(0, 30)},
      {"NUL at the start", nulFirst, "", ""},
      {"texts without an end", fieldsRunOn, std::string(30, 'n'),
       std::string(30, 'a')},
      {"exactly thirty",
       EncodeTestUser(
           {.name = letters.substr(0, 30), .alias = letters.substr(6, 30)}),
       letters.substr(0, 30), letters.substr(6, 30)},
      {"NUL inside", EncodeTestUser({.name = std::string("AB\0CD", 5)}), "AB",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UserRecord r = Decode(c.bytes);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.alias, c.alias);
  }
}

TEST(UserRecordTest, EveryEndOfATextWithAnyBytesAroundIt) {
  // A NUL at every place of both fields, or none, among random bytes: each
  // text is its bytes up to the NUL, at most 30 of them, and the copy keeps
  // zeros after it (texts are compared and hashed with their padding).
  std::mt19937 random(256);
  // A NUL at 30 or 31 lies past the kept bytes and must change nothing; 32 stands for no NUL at
  // all.
  for (int nulAt = 0; nulAt <= 32; ++nulAt) {
    for (int i = 0; i < 200; ++i) {
      std::string bytes(256, ' ');
      // Gives 1 to 255, never 0, so the only NULs are those placed below.
      for (char& b : bytes) b = static_cast<char>(1 + random() % 255);
      if (nulAt < 32) {
        bytes[static_cast<std::size_t>(nulAt)] = '\0';
        bytes[static_cast<std::size_t>(200 + nulAt)] = '\0';
      }
      const auto length = static_cast<std::size_t>(std::min(nulAt, 30));
      const UserRecord r = Decode(bytes);
      ASSERT_EQ(r.name.view(), bytes.substr(0, length)) << nulAt;
      ASSERT_EQ(r.alias.view(), bytes.substr(200, length)) << nulAt;
      ASSERT_EQ(r.name, RecordText(bytes.substr(0, length))) << nulAt;
      ASSERT_EQ(r.alias, RecordText(bytes.substr(200, length))) << nulAt;
      // Equality compares only the text up to its size, while the hash takes in all 30 stored
      // bytes, so a stray byte after the end shows here.
      ASSERT_EQ(std::hash<RecordText>{}(r.name),
                std::hash<RecordText>{}(RecordText(bytes.substr(0, length))))
          << nulAt;
    }
  }
}

// The record read into is reused from one user to the next: nothing of a
// longer earlier text may stay behind.
// A user's record has a name of printable characters ended before the
// security level, and a level of 0 or more; random bytes, text and an
// empty record do not.
TEST(UserRecordTest, ARecordLooksLikeAUsersByItsNameAndLevel) {
  // Sixteen lines of 17 bytes make 272, cut to 256 below. They hold no NUL, which alone rules them
  // out.
  std::string text;
  while (text.size() < 256) text += "GUEST USER,10,5\r\n";
  std::mt19937 random(7);
  std::string noise(256, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Most refused cases break one rule each. The name of 132 characters puts its NUL at byte 132,
  // the last place searched, and the CP437 letter 0x9A must not be taken for a control character.
  const struct {
    const char* what;
    std::string bytes;
    bool looks;
  } cases[] = {
      {"a user", EncodeTestUser({.name = "ANNA", .securityLevel = 10}), true},
      {"CP437 letters, level 0", EncodeTestUser({.name = "J\x9aRGEN"}), true},
      {"a name of 132 characters",
       EncodeTestUser({.name = std::string(132, 'N'), .securityLevel = 1}),
       true},
      {"an empty name", EncodeTestUser({.securityLevel = 10}), false},
      {"a control character",
       EncodeTestUser({.name = "AN\x01NA", .securityLevel = 10}), false},
      {"a tab", EncodeTestUser({.name = "ANNA\tB", .securityLevel = 10}),
       false},
      {"DEL", EncodeTestUser({.name = "ANNA\x7F", .securityLevel = 10}), false},
      {"a negative level",
       EncodeTestUser({.name = "ANNA", .securityLevel = -1}), false},
      {"no NUL before the level", std::string(256, 'A'), false},
      {"all zeros", std::string(256, '\0'), false},
      {"lines of text", text.substr(0, 256), false},
      {"random bytes", noise, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stops the test before a short string is read past its end, as these bytes do not go through
    // Decode.
    ASSERT_EQ(c.bytes.size(), 256u);
    EXPECT_EQ(LooksLikeAUsersRecord(
                  reinterpret_cast<const unsigned char*>(c.bytes.data())),
              c.looks);
  }
}

TEST(UserRecordTest, DecodingIntoAUsedRecordReplacesEverything) {
  UserRecord record;
  // The first name fills all 30 bytes and the second only one, so anything left of the longer
  // name, the alias or the numbers would differ from what `second` holds.
  const std::string first = EncodeTestUser({.name = std::string(30, 'L'),
                                            .alias = "LONG ALIAS",
                                            .calls = 9,
                                            .messages = 9});
  const std::string second = EncodeTestUser({.name = "B"});
  DecodeUserRecord(reinterpret_cast<const unsigned char*>(first.data()),
                   record);
  DecodeUserRecord(reinterpret_cast<const unsigned char*>(second.data()),
                   record);
  ExpectFields(record, {.name = "B"});
}

}  // namespace
