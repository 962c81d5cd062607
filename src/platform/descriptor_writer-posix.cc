/*
 * Loops on write until a descriptor has taken all the bytes, and sends the writer's buffer that
 * way.
 */
#include <errno.h>
#include <unistd.h>

#include "platform/descriptor_writer.h"

Failure WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so EIO keeps it from passing as success.
    if (n <= 0) return {n < 0 ? errno : EIO, "writing"};
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void DescriptorWriter::AddShown(std::string_view text) {
  AddShownBytes(text, [this](std::string_view part) { Add(part); });
}

Failure DescriptorWriter::Send() {
  const Failure sent = WriteAllTo(fd_, {buffer_, size_});
  // Emptied even after a failure: Put stores its byte right after Send and needs the room.
  size_ = 0;
  if (error_ == 0) error_ = sent.error;
  return {error_, "writing"};
}
