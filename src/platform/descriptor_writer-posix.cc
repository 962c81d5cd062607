#include <errno.h>
#include <unistd.h>

#include "platform/descriptor_writer.h"

int WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void DescriptorWriter::AddShown(std::string_view text) {
  AddShownBytes(text, [this](std::string_view part) { Add(part); });
}

int DescriptorWriter::Send() {
  const int error = WriteAllTo(fd_, {buffer_, size_});
  size_ = 0;
  if (error_ == 0) error_ = error;
  return error_;
}
