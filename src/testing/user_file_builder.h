#ifndef VANDRELL_TESTING_USER_FILE_BUILDER_H_
#define VANDRELL_TESTING_USER_FILE_BUILDER_H_

#include <string>

#include "testing/user_record_writer.h"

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

  const std::string& Bytes() const { return bytes_; }
  /// Creates or replaces the file at `path` with the bytes built so far.
  /// Fails the current test (and returns false) when it cannot.
  bool WriteTo(const std::string& path) const;

 private:
  std::string bytes_;
};

#endif  // VANDRELL_TESTING_USER_FILE_BUILDER_H_
