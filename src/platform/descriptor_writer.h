#ifndef VANDRELL_PLATFORM_DESCRIPTOR_WRITER_H_
#define VANDRELL_PLATFORM_DESCRIPTOR_WRITER_H_

#include <cstddef>
#include <string_view>

#include "platform/failure.h"
#include "platform/shown_text.h"

/// Writes all of `bytes` to the descriptor `fd`, going on after a signal or
/// a partial write.  A write that takes nothing fails with EIO.
Failure WriteAllTo(int fd, std::string_view bytes);

/// Bytes for one descriptor, put together in a buffer of its own and
/// written in as few writes as it takes.  It allocates nothing: it may
/// carry the report that memory ran out.  What does not fit goes out in
/// pieces; what a failed write held is dropped, and the first failure is
/// kept.
class DescriptorWriter {
 public:
  explicit DescriptorWriter(int fd) : fd_(fd) {}
  DescriptorWriter(const DescriptorWriter&) = delete;
  DescriptorWriter& operator=(const DescriptorWriter&) = delete;

  void Put(char c) {
    if (size_ == sizeof buffer_) Send();
    buffer_[size_++] = c;
  }
  void Add(std::string_view text) {
    for (const char c : text) Put(c);
  }
  /// `text`, raw bytes, as the sysop is shown it (FirstShownPiece).
  void AddShown(std::string_view text);
  /// Writes what is held; the first failure.
  Failure Send();

 private:
  int fd_;
  char buffer_[4096];
  std::size_t size_ = 0;
  int error_ = 0;
};

#endif  // VANDRELL_PLATFORM_DESCRIPTOR_WRITER_H_
